// Restores an environment variable when the test ends, whatever the test set it to.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  EnvGuard(const char* name, const std::string& value) : EnvGuard(name) { setenv(name, value.c_str(), 1); }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};
