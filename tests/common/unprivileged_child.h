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
