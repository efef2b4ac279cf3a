// A list of callbacks run in the order they were added: what buttons, sliders, input fields
// and drag items announce. Listeners may be added or removed while the event runs; the
// change takes effect from the next Invoke.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
 public:
  using Callback = std::function<void(Args...)>;
  using ListenerId = uint32_t;

  // Returns an id for RemoveListener; an empty callback is ignored (id 0).
  ListenerId AddListener(Callback callback) {
    if (!callback) return 0;
    listeners_.push_back({++lastId_, std::move(callback)});
    return lastId_;
  }
  void RemoveListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t ListenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) const {
    if (listeners_.empty()) return;
    // A snapshot: a callback that edits the list (or destroys the list's owner's
    // listeners) does not disturb this run.
    std::vector<Entry> snapshot = listeners_;
    for (const Entry& e : snapshot) e.callback(args...);
  }

 private:
  struct Entry {
    ListenerId id;
    Callback callback;
  };
  std::vector<Entry> listeners_;
  ListenerId lastId_ = 0;
};

}  // namespace engine
