// Runs a check in a forked child process that is no superuser, so that file
// and folder permission bits bind it as they bind a surveyor's account: when
// the tests run as root the child takes the unprivileged user and group
// 65534 first (RunUnprivileged), or the numeric identity of one person of
// an office (RunAs: user, primary group, supplementary groups and umask; no
// account is needed for the kernel's permission checks).
//
// Fn returns the child's exit code (0 for success). The answer is that code,
// kNoUnprivilegedUser when the child could not take its identity, and
// kChildDidNotExit when it ended by a signal. Only the calling test's thread
// forks; Fn must not return into the test framework (it runs in the child).
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

inline constexpr int kNoUnprivilegedUser = 90;
inline constexpr int kChildDidNotExit = 99;

// One person as the kernel sees him.
struct ChildIdentity {
  uid_t Uid = 65534;
  gid_t Gid = 65534;
  std::vector<gid_t> Groups;  // supplementary groups
  mode_t Umask = 022;
};

// The exit code of a forked child: kChildDidNotExit when it ended by a
// signal, was never started (Pid -1) or cannot be waited for.
inline int WaitChild(pid_t Pid) {
  if (Pid < 0) return kChildDidNotExit;
  int status = 0;
  if (::waitpid(Pid, &status, 0) != Pid || !WIFEXITED(status)) return kChildDidNotExit;
  return WEXITSTATUS(status);
}

namespace unprivileged_detail {

// Forks; the child runs Become (false: kNoUnprivilegedUser), then Fn. The
// child's pid, -1 when fork failed.
template <typename B, typename F>
pid_t StartInChild(B&& Become, F&& Fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!Become()) ::_exit(kNoUnprivilegedUser);
    ::_exit(Fn());
  }
  return pid;
}

// Takes Who's identity (needs root).
inline bool Become(const ChildIdentity& Who) {
  ::umask(Who.Umask);
  return ::setgroups(Who.Groups.size(), Who.Groups.data()) == 0 && ::setresgid(Who.Gid, Who.Gid, Who.Gid) == 0 &&
         ::setresuid(Who.Uid, Who.Uid, Who.Uid) == 0;
}

}  // namespace unprivileged_detail

template <typename F>
int RunUnprivileged(F&& Fn, bool Unprivileged = true) {
  return WaitChild(unprivileged_detail::StartInChild(
      [Unprivileged] {
        return !Unprivileged || ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
      },
      Fn));
}

// RunAs without waiting: the child's pid (-1 when fork failed), for
// WaitChild, so that several children run at once. Needs root.
template <typename F>
pid_t StartAs(const ChildIdentity& Who, F&& Fn) {
  return unprivileged_detail::StartInChild([&Who] { return unprivileged_detail::Become(Who); }, Fn);
}

// Needs root (only root may take another identity).
template <typename F>
int RunAs(const ChildIdentity& Who, F&& Fn) {
  return WaitChild(StartAs(Who, Fn));
}

// RunAs with a step first, still as root in the child (a private mount
// namespace, say); its false ends the child with kNoUnprivilegedUser.
template <typename P, typename F>
int RunAs(const ChildIdentity& Who, P&& Prepare, F&& Fn) {
  return WaitChild(
      unprivileged_detail::StartInChild([&] { return Prepare() && unprivileged_detail::Become(Who); }, Fn));
}

// Forks, runs Body in the child as it is (no change of identity) and waits:
// Body's answer, or kChildDidNotExit.
template <typename B>
int RunInChild(B&& Body) {
  return WaitChild(unprivileged_detail::StartInChild([] { return true; }, Body));
}

// A person of no account (numeric ids unlikely to exist) with his own group.
inline const ChildIdentity kOtherPerson{61001, 61501, {61501}, 022};
