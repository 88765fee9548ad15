// The environment of a program a test starts, made in the parent before it
// forks. A test process has threads (the toolkit's, the bus's); a child of it
// may call between fork and exec only what is safe after a fork, never
// setenv or anything that allocates, or it can wait for ever on a lock that
// another thread held at the fork. So the child gets this list and calls
// execve. Test thread only; the pointers live as long as the object.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

class ChildEnvironment {
 public:
  // The test process's own environment.
  ChildEnvironment() {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries_.emplace_back(*entry);
  }

  ChildEnvironment& Set(const std::string& Name, const std::string& Value) {
    Unset(Name);
    entries_.push_back(Name + "=" + Value);
    return *this;
  }

  ChildEnvironment& Unset(const std::string& Name) {
    const std::string prefix = Name + "=";
    std::erase_if(entries_, [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    return *this;
  }

  // The list execve takes, ending with a null pointer.
  char** Pointers() {
    pointers_.clear();
    for (std::string& e : entries_) pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
    return pointers_.data();
  }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};
