// Runs a check in a forked child process that is no superuser, so that file
// and folder permission bits bind it as they bind a surveyor's account: when
// the tests run as root the child takes the unprivileged user and group
// 65534 first.
//
// Fn returns the child's exit code (0 for success). The answer is that code,
// kNoUnprivilegedUser when the child could not drop its rights, and
// kChildDidNotExit when it ended by a signal. Only the calling test's thread
// forks; Fn must not return into the test framework (it runs in the child).
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr int kNoUnprivilegedUser = 90;
inline constexpr int kChildDidNotExit = 99;

template <typename F>
int RunUnprivileged(F&& Fn, bool Unprivileged = true) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (Unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(kNoUnprivilegedUser);
    ::_exit(Fn());
  }
  if (pid < 0) return kChildDidNotExit;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return kChildDidNotExit;
  return WEXITSTATUS(status);
}

// The exit code of a forked child: kChildDidNotExit when it ended by a
// signal or cannot be waited for.
inline int WaitChild(pid_t Pid) {
  if (Pid < 0) return kChildDidNotExit;
  int status = 0;
  if (::waitpid(Pid, &status, 0) != Pid || !WIFEXITED(status)) return kChildDidNotExit;
  return WEXITSTATUS(status);
}

// Starts Fn in a forked child that runs as user Uid and group Gid (real,
// effective and saved ids, no supplementary group; coming from root it
// keeps no capability): its pid, for WaitChild. Several children may run at
// once. kNoUnprivilegedUser is the exit code when the ids could not be
// taken. Only the calling test's thread forks.
template <typename F>
pid_t StartAs(uid_t Uid, gid_t Gid, F&& Fn) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(Gid, Gid, Gid) != 0 || ::setresuid(Uid, Uid, Uid) != 0)
      ::_exit(kNoUnprivilegedUser);
    ::_exit(Fn());
  }
  return pid;
}
