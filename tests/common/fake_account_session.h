// Stands in for the account helper: does each operation itself, in this
// process and under its own identity, and records what the opener asked
// (the account and password of the logon, how many operations ran). The
// state belongs to the test; the session only points at it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/account.h"

class FakeAccountSession : public platform::AccountSession {
 public:
  struct State {
    bool supported = true;
    std::uint32_t logonResult = 0;
    std::string loggedAccount;
    std::string password;  // the password of the last logon
    int operations = 0;
  };
  explicit FakeAccountSession(State& state) : s_(state) {}

  bool Supported() const override { return s_.supported; }
  std::uint32_t Logon(std::string_view account, std::string_view password) override {
    Logoff();
    s_.password = password;
    if (s_.logonResult != 0) return s_.logonResult;
    s_.loggedAccount = account;
    return 0;
  }
  void Logoff() override { s_.loggedAccount.clear(); }
  bool LoggedOn() const override { return !s_.loggedAccount.empty(); }

  int Open(const std::string& path, int flags, unsigned mode, int& fd) override {
    fd = Counted() ? ::open(path.c_str(), flags | O_CLOEXEC, mode) : -1;
    return fd >= 0 ? 0 : Err();
  }
  int Stat(const std::string& path, platform::PathStatus& status) override {
    struct stat st {};
    if (!Counted() || ::stat(path.c_str(), &st) != 0) return Err();
    status.isDirectory = S_ISDIR(st.st_mode);
    status.isRegular = S_ISREG(st.st_mode);
    status.size = st.st_size;
    status.modified = st.st_mtime;
    status.uid = st.st_uid;
    return 0;
  }
  int Unlink(const std::string& path) override { return Done(Counted() && ::unlink(path.c_str()) == 0); }
  int Rename(const std::string& from, const std::string& to) override {
    return Done(Counted() && ::rename(from.c_str(), to.c_str()) == 0);
  }
  int MakeDirectory(const std::string& path, unsigned mode) override {
    return Done(Counted() && ::mkdir(path.c_str(), mode) == 0);
  }
  int RemoveDirectory(const std::string& path) override { return Done(Counted() && ::rmdir(path.c_str()) == 0); }

 private:
  // An operation without a logon is a fault of the opener: it fails.
  bool Counted() {
    if (!LoggedOn()) {
      errno = EIO;
      return false;
    }
    ++s_.operations;
    return true;
  }
  static int Err() { return errno != 0 ? errno : EIO; }
  static int Done(bool ok) { return ok ? 0 : Err(); }
  State& s_;
};
