// Runs a check in a forked child process that is no superuser, so that file
// and folder permission bits bind it as they bind a surveyor's account: when
// the tests run as root the child takes the unprivileged user and group
// 65534 first.
//
// Fn returns the child's exit code (0 for success). The answer is that code,
// kNoUnprivilegedUser when the child could not drop its rights, and
// kChildDidNotExit when it ended by a signal. RunAs takes a numeric identity
// of its own instead. Only the calling test's thread
// forks; Fn must not return into the test framework (it runs in the child).
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr int kNoUnprivilegedUser = 90;
inline constexpr int kChildDidNotExit = 99;

inline constexpr int kChildNotPrepared = 91;

// Forks, runs Body in the child (which ends with Body's answer) and waits:
// the child's exit code, or kChildDidNotExit.
template <typename B>
int RunInChild(B&& Body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(Body());
  if (pid < 0) return kChildDidNotExit;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return kChildDidNotExit;
  return WEXITSTATUS(status);
}

template <typename F>
int RunUnprivileged(F&& Fn, bool Unprivileged = true) {
  return RunInChild([&] {
    if (Unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      return kNoUnprivilegedUser;
    return Fn();
  });
}

// A system identity without an account: numeric ids unlikely to exist, which
// the permission checks need no password entry for.
struct TChildIdentity {
  uid_t Uid;
  gid_t Gid;
};
inline constexpr TChildIdentity kOtherPerson{61001, 61501};

// Runs Fn in a forked child as Who, with Who's group as its only group. The
// caller must be root (else the child ends with kNoUnprivilegedUser).
// Prepare runs in the child first, still as root (a private mount
// namespace, say); its false ends the child with kChildNotPrepared.
template <typename P, typename F>
int RunAs(const TChildIdentity& Who, P&& Prepare, F&& Fn) {
  return RunInChild([&] {
    if (!Prepare()) return kChildNotPrepared;
    const gid_t group = Who.Gid;
    if (::geteuid() != 0 || ::setgroups(1, &group) != 0 || ::setresgid(Who.Gid, Who.Gid, Who.Gid) != 0 ||
        ::setresuid(Who.Uid, Who.Uid, Who.Uid) != 0)
      return kNoUnprivilegedUser;
    return Fn();
  });
}
