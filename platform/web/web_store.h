// The save folder in the browser: an in-memory folder mirrored to the page's IndexedDB.
// Opening copies the stored files in; every file the game saves is copied back out.
#pragma once

#include <string>

namespace engine {

class WebStore {
 public:
  using Ready = void (*)();
  // Mounts `folder` over the browser's store, reads what it holds and then calls `ready`
  // (later, from the browser's event loop). A store that cannot be opened (private mode,
  // storage switched off) leaves the folder in memory only, with one warning line.
  static void Open(const std::string& folder, Ready ready);
  // Copies the folder out to the store. Saves from the same moment go out in one
  // transaction, so the store holds either the old or the new file, never part of one.
  static void Flush();
  // The store is kept across page loads (false when opening or a flush failed).
  static bool Persistent();
};

}  // namespace engine
