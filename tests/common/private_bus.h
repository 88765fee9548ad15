// A session bus of the test's own: dbus-daemon started with a configuration
// written into a scratch folder (no service folders, so nothing is started
// by the bus), its address read from its output; the daemon is ended when
// the object goes. Started() is false when dbus-daemon is not installed (the
// test skips) or did not start (the test fails).
//
// RunWhilePumping runs a program to its end with extra environment values,
// keeping its output and error stream, and calls Pump meanwhile (the test's
// event loop, which serves the program's calls).
//
// Test thread only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/child_env.h"
#include "common/scratch_folder.h"

extern char** environ;

class PrivateBus {
 public:
  static bool DaemonInstalled() { return ::access(kDaemon, X_OK) == 0; }

  // SocketNamedBus: the bus listens on the socket "bus" in Folder(), as a
  // user's session bus does in the runtime folder.
  explicit PrivateBus(bool SocketNamedBus = false) {
    if (!DaemonInstalled()) return;
    const std::string listen = SocketNamedBus ? "unix:path=" + (folder_ / "bus") : "unix:dir=" + folder_.Path();
    const std::string config = folder_.Put("bus.conf",
                                           "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                           "<busconfig>\n"
                                           "  <type>session</type>\n"
                                           "  <listen>" + listen + "</listen>\n"
                                           "  <auth>EXTERNAL</auth>\n"
                                           "  <policy context=\"default\">\n"
                                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                           "    <allow eavesdrop=\"true\"/>\n"
                                           "    <allow own=\"*\"/>\n"
                                           "  </policy>\n"
                                           "</busconfig>\n");
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string configArg = "--config-file=" + config;
    std::vector<char*> argv = {const_cast<char*>(kDaemon), const_cast<char*>(configArg.c_str()),
                               const_cast<char*>("--nofork"), const_cast<char*>("--print-address"), nullptr};
    const int spawned = ::posix_spawn(&pid_, kDaemon, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(out[0]);
      return;
    }
    // The address is the first line of its output.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string line;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char buffer[256];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (line.find('\n') != std::string::npos) address_ = line.substr(0, line.find('\n'));
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Started() const { return !address_.empty(); }
  const std::string& Address() const { return address_; }
  const std::string& Folder() const { return folder_.Path(); }

 private:
  static constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
  ScratchFolder folder_;
  pid_t pid_ = -1;
  std::string address_;
};

struct ProgramRun {
  int ExitCode = -1;  // -1: killed, or did not end in time
  std::string Output;
  std::string Errors;
};

inline ProgramRun RunWhilePumping(const std::vector<std::string>& Args,
                                  const std::map<std::string, std::string>& Environment,
                                  const std::function<void()>& Pump, int TimeoutSeconds = 60) {
  ProgramRun run;
  ScratchFolder folder;
  const std::string outFile = folder / "out.txt";
  const std::string errFile = folder / "err.txt";
  // Everything the child needs is made before the fork (child_env.h).
  ChildEnvironment env;
  for (const auto& [name, value] : Environment) env.Set(name, value);
  env.Set("ASAN_OPTIONS", "detect_leaks=0");
  char** const envp = env.Pointers();
  std::vector<char*> argv;
  for (const std::string& arg : Args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) ::_exit(126);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(argv[0], argv.data(), envp);
    ::_exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
  bool ended = false;
  while (!ended) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ended = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    if (Pump) Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended && WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  run.Output = ScratchFolder::Get(outFile);
  run.Errors = ScratchFolder::Get(errFile);
  return run;
}
