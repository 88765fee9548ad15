// Sets (or, with a null value, unsets) an environment variable for one
// scope and puts the old value back when the scope ends. Test thread only.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class EnvValue {
 public:
  EnvValue(const char* Name, const char* Value) : name_(Name) {
    if (const char* old = std::getenv(Name)) old_ = old;
    if (Value != nullptr)
      ::setenv(Name, Value, 1);
    else
      ::unsetenv(Name);
  }
  EnvValue(const char* Name, const std::string& Value) : EnvValue(Name, Value.c_str()) {}
  ~EnvValue() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  EnvValue(const EnvValue&) = delete;
  EnvValue& operator=(const EnvValue&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};
