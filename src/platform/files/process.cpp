/*
 * Starts a program with posix_spawn and then follows it by its process id. Start builds the
 * argument and environment lists, sets up the spawn attributes and hands back a TProcess only when
 * the spawn succeeded. Ended polls with waitpid and, once the process is gone, stores the exit
 * code and sets ended_. KillGroup reads that flag first, so it depends on what Ended has already
 * found out.
 */
#include "platform/files/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

std::string StartErrorText(int Code) {
  switch (Code) {
    case ENOENT:
    case ENOTDIR: return "Nie znaleziono programu";
    case EACCES:
    case EPERM: return "Brak prawa do uruchomienia programu";
    case ENOEXEC: return "Plik nie jest programem";
    case ENOMEM:
    case EAGAIN: return "Brak zasobów do uruchomienia programu";
    default: return "Nie można uruchomić programu (błąd " + std::to_string(Code) + ")";
  }
}

// The editor's environment with Variables set over it, as "NAME=value".
std::vector<std::string> Environment(const std::vector<TProcess::TVariable>& Variables) {
  std::vector<std::string> result;
  // An inherited variable that is also in Variables is left out here, so the old and the new entry
  // do not both reach the program: with PATH=/a inherited and PATH given as /b, only PATH=/b is
  // passed.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t eq = text.find('=');
    const std::string_view name = text.substr(0, eq);
    bool replaced = false;
    for (const auto& variable : Variables) replaced = replaced || variable.first == name;
    if (!replaced) result.emplace_back(text);
  }
  for (const auto& variable : Variables) result.push_back(variable.first + "=" + variable.second);
  return result;
}

// Spawn attributes and file actions released on every path.
struct TSpawnSetup {
  posix_spawnattr_t Attr;
  posix_spawn_file_actions_t Actions;
  // Each flag is set only after its init succeeded, because destroying an object that was never
  // initialised is undefined.
  bool AttrMade = false, ActionsMade = false;
  ~TSpawnSetup() {
    if (AttrMade) posix_spawnattr_destroy(&Attr);
    if (ActionsMade) posix_spawn_file_actions_destroy(&Actions);
  }
};

}  // namespace

std::shared_ptr<TProcess> TProcess::Start(const std::string& Program, const std::vector<std::string>& Arguments,
                                          const std::vector<TVariable>& Variables, std::string& Error) {
  Error.clear();
  if (Program.empty()) {
    Error = StartErrorText(ENOENT);
    return nullptr;
  }
  std::vector<std::string> arguments;
  arguments.reserve(Arguments.size() + 1);
  arguments.push_back(Program);
  arguments.insert(arguments.end(), Arguments.begin(), Arguments.end());
  // argv holds pointers into the strings of arguments, so that vector must not change or go away
  // before posix_spawn returns. envp depends on environment in the same way.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = Environment(Variables);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  TSpawnSetup setup;
  // The posix_spawn functions return the error number instead of setting errno. Each step runs
  // only while rc is 0, so the first failure skips the rest and its number reaches StartErrorText.
  int rc = posix_spawnattr_init(&setup.Attr);
  setup.AttrMade = rc == 0;
  if (rc == 0) {
    // A group of its own; no signal blocked, and the signals the editor may
    // have set aside back to their defaults.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) sigaddset(&defaults, signal);
    rc = posix_spawnattr_setflags(&setup.Attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child's own id the group id, which is why KillGroup can use id_.
    if (rc == 0) rc = posix_spawnattr_setpgroup(&setup.Attr, 0);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.Attr, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.Attr, &defaults);
  }
  if (rc == 0) {
    rc = posix_spawn_file_actions_init(&setup.Actions);
    setup.ActionsMade = rc == 0;
  }
  // Only the standard streams go to the program: a descriptor of a lock
  // file left open in it would keep the editor's locks alive.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.Actions, 3);
  pid_t pid = 0;
  if (rc == 0) rc = posix_spawn(&pid, Program.c_str(), &setup.Actions, &setup.Attr, argv.data(), envp.data());
  if (rc != 0) {
    Error = StartErrorText(rc);
    return nullptr;
  }
  return std::shared_ptr<TProcess>(new TProcess(pid));
}

bool TProcess::Ended() {
  if (ended_) return true;
  int status = 0;
  pid_t rc;
  do {
    rc = ::waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
  } while (rc < 0 && errno == EINTR);
  // With WNOHANG, 0 means that the child is still running.
  if (rc == 0) return false;
  ended_ = true;
  if (rc < 0) {
    // Reaped elsewhere or not our child any more: gone all the same.
    exitCode_ = 0;
  } else if (WIFEXITED(status)) {
    exitCode_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // A program ended by SIGKILL, which is 9, gives 128 + 9 = 137.
    exitCode_ = 128 + WTERMSIG(status);
  } else {
    exitCode_ = 0;
  }
  return true;
}

bool TProcess::KillGroup() {
  if (ended_) return false;
  // A negative id addresses the whole process group.
  return ::kill(-static_cast<pid_t>(id_), SIGKILL) == 0;
}

}  // namespace platform
