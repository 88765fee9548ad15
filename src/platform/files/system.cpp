/*
 * Finds the user's name, the folders and the time from the environment, the account database,
 * /proc and the system clocks. For the login name and the home folder the environment goes first
 * and the account database second; an empty variable counts as unset, because Env returns the same
 * empty string for both. The machine-wide folder reverses this, looking at the fixed place before
 * the environment. Nothing is kept between calls.
 */
#include "platform/files/system.h"

#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/files/paths.h"

namespace platform {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// A field of the current user's entry in the account database; nothing
// when there is no entry or the field is missing.
std::optional<std::string> OwnAccountField(char* passwd::*field) {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* result = nullptr;
  // A user without an entry gives a return of 0 and a null result, so both are tested. The entry's
  // strings lie in buffer, hence the copy before it goes out of scope.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
      result != nullptr && result->*field != nullptr)
    return std::string(result->*field);
  return std::nullopt;
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  return OwnAccountField(&passwd::pw_dir).value_or("/");
}

}  // namespace

std::string LoginName() {
  std::string name = Env("LOGNAME");
  if (!name.empty()) return name;
  return OwnAccountField(&passwd::pw_name).value_or(std::string());
}

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink does not report truncation, so a result that fills the buffer may be cut: 4095
    // bytes are accepted on the first pass, while 4096 double the buffer and read again.
    if (static_cast<std::size_t>(n) < buffer.size())
      return ExtractFileDir(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    buffer.resize(buffer.size() * 2);
  }
}

std::string SystemConfigFolder() {
  const std::string fixed(kFixedSystemConfigFolder);
  // Any entry counts, a link whose target is missing too: the switch file
  // the administrator placed is then unreadable, which the users file's
  // reader reports, rather than a reason to look elsewhere.
  struct stat st;
  if (::lstat(ResolvePath(JoinPath(fixed, kUsersSwitchFileName)).c_str(), &st) == 0) return fixed;
  std::string dir = Env("TOLVIKA_SYSDIR");
  return dir.empty() ? fixed : dir;
}

std::string UserConfigFolder() {
  std::string base = Env("XDG_CONFIG_HOME");
  if (base.empty()) base = JoinPath(HomeFolder(), ".config");
  return JoinPath(base, "tolvika");
}

std::uint32_t TickCount() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
                     static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
  // Narrowing keeps the low 32 bits, which makes the wrap: 4294968 seconds are 4294968000 ms and
  // come out as 704.
  return static_cast<std::uint32_t>(ms);
}

void Sleep(std::uint32_t ms) {
  if (ms == 0) {
    ::sched_yield();
    return;
  }
  // nanosleep requires the nanoseconds to be below one billion, so 1500 ms is split into 1 s and
  // 500000000 ns.
  timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  // A signal ends the sleep early and leaves the unslept time in remaining, so the loop sleeps
  // only the rest; any other error ends it.
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

LocalTime ToLocalTime(std::int64_t seconds) {
  LocalTime local;
  const time_t value = static_cast<time_t>(seconds);
  tm parts{};
  if (::localtime_r(&value, &parts) == nullptr) return local;
  // tm counts years from 1900 and months from 0: 124 and 0 mean January 2024.
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.second = parts.tm_sec;
  return local;
}

LocalTime Now() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  LocalTime now = ToLocalTime(ts.tv_sec);
  // Taken from the same clock reading as the seconds, so the two cannot straddle a change of
  // second.
  now.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return now;
}

}  // namespace platform
