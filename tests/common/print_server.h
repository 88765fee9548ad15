// A print server of a test's own, for printing on a real print queue: its
// configuration, socket, spool and logs in a scratch folder, queues added
// raw with job files kept, so that a job's document is read from the spool.
// The client library keeps the server it read first, so the printing itself
// runs in a child process (RunSelf) whose environment names the server
// before the toolkit's print support starts. The server is ended by its
// process id. Test machinery; one thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/wait_until.h"
#include "platform/files/files.h"

extern char** environ;

namespace printtest {

// Args started with the test's environment and ExtraEnv, standard output
// and errors into the file Output; the process id, or -1.
inline pid_t Spawn(const std::vector<std::string>& Args, const std::vector<std::string>& ExtraEnv,
                   const std::string& Output) {
  std::vector<char*> argv;
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& e : ExtraEnv) env.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit code of Pid (128 + the signal that ended it; -1 for none).
inline int Wait(pid_t Pid) {
  int status = 0;
  if (Pid <= 0 || ::waitpid(Pid, &status, 0) != Pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Done polled every 50 ms for up to 20 seconds.
inline bool WaitFor(const std::function<bool()>& Done) {
  return WaitUntil(Done, std::chrono::seconds(20), std::chrono::milliseconds(50));
}

// The running test program's own file ("" when unknown).
inline std::string SelfExe() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  return self;
}

// The test program run again for the tests of Filter, with ExtraEnv, its
// output into Output; its exit code.
inline int RunSelf(const std::string& Filter, const std::vector<std::string>& ExtraEnv, const std::string& Output) {
  return Wait(Spawn({SelfExe(), "--gtest_filter=" + Filter}, ExtraEnv, Output));
}

// A print server of the test's own, ended with the object.
class TPrintServer {
public:
  // Whether the server and its administration tool are installed.
  static bool Installed() {
    return platform::FileExists("/usr/sbin/cupsd") && platform::FileExists("/usr/sbin/lpadmin");
  }
  explicit TPrintServer(const std::string& Root) : root_(Root) {
    for (const char* d : {"spool", "cache", "state", "log", "tmp"}) platform::ForceDirectories(Root + "/" + d);
    std::ofstream(Root + "/cupsd.conf") << "Listen " << Socket() << "\nLogLevel warn\nPreserveJobFiles Yes\n"
                                        << "PreserveJobHistory Yes\n<Location />\n  Order allow,deny\n"
                                        << "  Allow all\n</Location>\n<Location /admin>\n  Order allow,deny\n"
                                        << "  Allow all\n</Location>\n";
    std::ofstream(Root + "/cups-files.conf")
        << "ServerRoot " << Root << "\nRequestRoot " << Root << "/spool\nCacheDir " << Root << "/cache\n"
        << "StateDir " << Root << "/state\nTempDir " << Root << "/tmp\nAccessLog " << Root << "/log/access_log\n"
        << "ErrorLog " << Root << "/log/error_log\nPageLog " << Root << "/log/page_log\nFileDevice Yes\n";
    pid_ = Spawn({"/usr/sbin/cupsd", "-f", "-c", Root + "/cupsd.conf", "-s", Root + "/cups-files.conf"}, {},
                 Root + "/log/cupsd.out");
  }
  ~TPrintServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait(pid_);
    }
  }
  TPrintServer(const TPrintServer&) = delete;
  TPrintServer& operator=(const TPrintServer&) = delete;

  std::string Socket() const { return root_ + "/cups.sock"; }
  std::string Spool() const { return root_ + "/spool"; }
  // The environment entry that sends a client to this server.
  std::string Environment() const { return "CUPS_SERVER=" + Socket(); }
  bool Started() const { return pid_ > 0; }
  // Waits for the server's socket, then adds the raw queue Queue, enabled
  // and accepting, whose device writes nothing (the spool keeps the
  // document); false with the tool's words in LastOutput.
  bool AddRawQueue(const std::string& Queue) {
    if (!WaitFor([&] { return ::access(Socket().c_str(), F_OK) == 0; })) return false;
    const std::string out = root_ + "/log/lpadmin.out";
    const bool added = WaitFor([&] {
      return Wait(Spawn({"/usr/sbin/lpadmin", "-p", Queue, "-E", "-v", "file:/dev/null", "-m", "raw"},
                        {Environment()}, out)) == 0;
    });
    std::ifstream in(out);
    lastOutput_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return added;
  }
  const std::string& LastOutput() const { return lastOutput_; }

private:
  std::string root_;
  pid_t pid_ = -1;
  std::string lastOutput_;
};

}  // namespace printtest
