// Programs the editor starts and watches: an outside program started with an
// argument list (never split at blanks, no shell), the editor's environment
// with some variables set or replaced, the editor's current directory, and a
// process group of its own, so that stopping it stops whatever it started.
//
// Whether the program has ended is asked of the process, never read from an
// exit code: Ended reaps the process the first time it finds it ended and
// keeps the answer, so a program that ends leaves no zombie once someone
// asks, and a second question neither waits nor reaps anything else.
//
// Threads: a TProcess belongs to the thread that started it (the GUI
// thread); several owners on that thread share one through shared_ptr. The
// destructor neither waits for nor stops the program: a program left running
// when the editor ends goes on by itself.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class TProcess {
 public:
  // Name and value of an environment variable set for the program only.
  using TVariable = std::pair<std::string, std::string>;

  // Starts Program with Arguments as its argv[1..] and Variables added to
  // (or replacing those of) the editor's environment, in a new process
  // group. Null, with the reason in Polish in Error, when the program cannot
  // be started (no such file, not executable, not a program).
  static std::shared_ptr<TProcess> Start(const std::string& Program, const std::vector<std::string>& Arguments,
                                         const std::vector<TVariable>& Variables, std::string& Error);

  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  ~TProcess() = default;

  // The process identifier (also the identifier of its process group).
  long long Id() const { return id_; }
  // True once the program has ended, with any exit code or by a signal. The
  // first true answer reaps the process; later calls only repeat it.
  bool Ended();
  // The exit code once Ended said true: the program's own code, or 128 plus
  // the signal that ended it; -1 before.
  int ExitCode() const { return exitCode_; }
  // Kills the program's whole process group at once (SIGKILL). False when
  // the group is already gone or cannot be signalled; nothing is sent after
  // the process was reaped (its identifier may belong to another by then).
  bool KillGroup();

 private:
  explicit TProcess(long long Id) : id_(Id) {}

  long long id_ = 0;
  bool ended_ = false;
  int exitCode_ = -1;
};

}  // namespace platform
