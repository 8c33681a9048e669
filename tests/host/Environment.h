// An environment variable set (or unset) for the length of a scope and restored on every path
// out of it, also when the test's call throws.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace hosttest {

class TEnvironment {
public:
  // Sets Name to Value, or unsets it when Value is empty.
  TEnvironment(const char* Name, std::optional<std::string> Value) : Name_(Name) {
    if (const char* before = std::getenv(Name))
      Saved_ = before;
    Set(Value);
  }
  ~TEnvironment() { Set(Saved_); }
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

private:
  void Set(const std::optional<std::string>& Value) const {
    if (Value)
      ::setenv(Name_, Value->c_str(), 1);
    else
      ::unsetenv(Name_);
  }

  const char* Name_;
  std::optional<std::string> Saved_; // the value before; none when it was unset
};

} // namespace hosttest
