#include "platform/files/account.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/files/accountproto.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/system.h"

namespace platform {

namespace {

namespace ap = accountproto;

// The helper's descriptor of its end of the socket pair.
constexpr int kHelperSocket = 3;
// How long the logon may take (PAM's fail delay included) before the helper
// counts as gone.
constexpr int kLogonWaitMs = 60000;

// A session over a running helper. The socket and the helper's process
// belong to the session; the mutex keeps one request on the socket at a time.
class HelperAccountSession final : public AccountSession {
 public:
  ~HelperAccountSession() override { Logoff(); }

  bool Supported() const override { return true; }

  std::uint32_t Logon(std::string_view account, std::string_view password) override {
    Logoff();
    std::lock_guard<std::mutex> lock(mutex_);
    if (account.empty() || account.size() > ap::kMaxAccount || password.size() > ap::kMaxPassword ||
        account.find('\0') != std::string_view::npos || password.find('\0') != std::string_view::npos)
      return Fail(kErrorLogonFailure);
    const std::string helper = AccountHelperPath();
    if (::access(helper.c_str(), X_OK) != 0) return Fail(kErrorPrivilegeNotHeld);
    if (!Start(helper)) return Fail(kErrorPrivilegeNotHeld);

    ap::Writer request;
    request.U8(ap::kLogonRequest);
    request.Text8(account);
    request.Text8(password);
    const bool sent = SendAll(request.Bytes());
    request.Wipe();
    std::string answer;
    int fd = -1;
    if (!sent || !Receive(answer, fd, kLogonWaitMs) || answer.size() != 1) {
      Stop();
      return Fail(kErrorPrivilegeNotHeld);
    }
    switch (static_cast<std::uint8_t>(answer[0])) {
      case ap::kLogonOk:
        return 0;
      case ap::kLogonRefused:
        Stop();
        return Fail(kErrorLogonFailure);
      default:
        Stop();
        return Fail(kErrorPrivilegeNotHeld);
    }
  }

  void Logoff() override {
    std::lock_guard<std::mutex> lock(mutex_);
    Stop();
  }

  bool LoggedOn() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return socket_ >= 0;
  }

  int Open(const std::string& path, int flags, unsigned mode, int& fd) override {
    fd = -1;
    std::string answer;
    const int err = Request(ap::kOpOpen, static_cast<std::uint32_t>(flags), mode, path, {}, answer, &fd);
    if (err == 0 && fd < 0) return EIO;
    return err;
  }

  int Stat(const std::string& path, PathStatus& status) override {
    std::string answer;
    const int err = Request(ap::kOpStat, 0, 0, path, {}, answer, nullptr);
    if (err != 0) return err;
    ap::Reader r(answer.data(), answer.size());
    r.U32();
    const std::uint32_t mode = r.U32();
    const std::uint64_t size = r.U64();
    const std::uint64_t modified = r.U64();
    const std::uint32_t uid = r.U32();
    r.U32();
    if (!r.AtEnd()) return EIO;
    status.isDirectory = S_ISDIR(mode);
    status.isRegular = S_ISREG(mode);
    status.size = static_cast<std::int64_t>(size);
    status.modified = static_cast<std::int64_t>(modified);
    status.uid = uid;
    return 0;
  }

  int Unlink(const std::string& path) override { return Simple(ap::kOpUnlink, 0, path, {}); }
  int Rename(const std::string& from, const std::string& to) override {
    return Simple(ap::kOpRename, 0, from, to);
  }
  int MakeDirectory(const std::string& path, unsigned mode) override {
    return Simple(ap::kOpMkdir, mode, path, {});
  }
  int RemoveDirectory(const std::string& path) override { return Simple(ap::kOpRmdir, 0, path, {}); }

 private:
  static std::uint32_t Fail(std::uint32_t code) {
    SetLastError(code);
    return code;
  }

  bool Start(const std::string& helper) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
    // The child's end must not sit on the number it is moved to: dup2 onto
    // itself would keep its close-on-exec flag.
    if (pair[1] == kHelperSocket) {
      const int moved = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kHelperSocket + 1);
      ::close(pair[1]);
      pair[1] = moved;
      if (moved < 0) {
        ::close(pair[0]);
        return false;
      }
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pair[1], kHelperSocket);
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>("tolvika-konto"), nullptr};
    char* envp[] = {nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv, envp);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (spawned != 0) {
      ::close(pair[0]);
      return false;
    }
    socket_ = pair[0];
    pid_ = pid;
    return true;
  }

  // Closes the socket (the helper ends at that) and reaps the helper.
  void Stop() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    if (pid_ > 0) {
      while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }

  bool SendAll(const std::string& bytes) { return ap::SendMessage(socket_, bytes); }

  // One answer, waited for at most waitMs (-1: no limit); a descriptor that
  // came with it goes to fd. False when the helper is gone, took too long or
  // sent what the protocol does not allow (more than one descriptor).
  bool Receive(std::string& answer, int& fd, int waitMs) {
    fd = -1;
    struct pollfd p {};
    p.fd = socket_;
    p.events = POLLIN;
    int ready;
    do {
      ready = ::poll(&p, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    std::vector<int> fds;
    if (!ap::ReceiveMessage(socket_, answer, fds) || fds.size() > 1) {
      ap::CloseAll(fds);
      return false;
    }
    if (!fds.empty()) fd = fds.front();
    return true;
  }

  // One request: 0 or its errno; EIO (and the session dropped) when the
  // helper is gone or answers out of the protocol.
  int Request(std::uint8_t op, std::uint32_t flags, unsigned mode, const std::string& path,
              const std::string& second, std::string& answer, int* fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (socket_ < 0) return EIO;
    if (path.empty() || path.size() > ap::kMaxPath || second.size() > ap::kMaxPath ||
        path.find('\0') != std::string::npos || second.find('\0') != std::string::npos)
      return ENAMETOOLONG;
    if (op == ap::kOpOpen && (flags & ~ap::kOpenFlagsAllowed) != 0) return EINVAL;
    ap::Writer request;
    request.U8(op);
    request.U32(flags);
    request.U32(mode);
    request.Text16(path);
    request.Text16(second);
    int received = -1;
    if (!SendAll(request.Bytes()) || !Receive(answer, received, -1) || answer.size() < 4) {
      if (received >= 0) ::close(received);
      Stop();
      return EIO;
    }
    ap::Reader r(answer.data(), answer.size());
    const int err = static_cast<int>(r.U32());
    // A descriptor belongs only to a successful open.
    if (received >= 0 && (op != ap::kOpOpen || err != 0)) {
      ::close(received);
      received = -1;
    }
    if (err < 0 || err > 4095 || (op != ap::kOpStat && answer.size() != 4)) {
      if (received >= 0) ::close(received);
      Stop();
      return EIO;
    }
    if (fd != nullptr) *fd = received;
    return err;
  }

  int Simple(std::uint8_t op, unsigned mode, const std::string& path, const std::string& second) {
    std::string answer;
    return Request(op, 0, mode, path, second, answer, nullptr);
  }

  mutable std::mutex mutex_;
  int socket_ = -1;
  pid_t pid_ = -1;
};

}  // namespace

std::string LogonErrorText(std::uint32_t code) {
  switch (code) {
    case kErrorPrivilegeNotHeld:
      return "Program pomocniczy tolvika-konto nie jest zainstalowany z uprawnieniami "
             "potrzebnymi do pracy na innym koncie systemu";
    case kErrorLogonFailure:
      return "Konto systemu nie przyjęło hasła albo nie jest kontem zwykłego użytkownika";
    default:
      return ErrorText(code);
  }
}

std::unique_ptr<AccountSession> MakeAccountSession() {
  return std::make_unique<HelperAccountSession>();
}

std::string AccountHelperPath() {
  const char* named = std::getenv("TOLVIKA_KONTO");
  if (named != nullptr && *named != '\0') return named;
  return JoinPath(ProgramFolder(), "tolvika-konto");
}

bool RaisedPrivileges() {
  if (::getauxval(AT_SECURE) != 0) return true;
  if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) return true;
  if (::getuid() == 0) return false;
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[2]{};
  // Unanswered, the question counts as raised: the program would rather not
  // start than run with powers it cannot see.
  if (::syscall(SYS_capget, &header, data) != 0) return true;
  // A permitted capability counts too: the process could make it effective.
  return data[0].effective != 0 || data[1].effective != 0 || data[0].permitted != 0 ||
         data[1].permitted != 0;
}

std::string AccountNameOfUid(std::uint32_t uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(static_cast<uid_t>(uid), &pw, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr)
    return {};
  return pw.pw_name;
}

std::int64_t FileOwnerUid(std::string_view path) {
  struct stat st {};
  if (stat(ResolvePath(path).c_str(), &st) != 0) return -1;
  return st.st_uid;
}

}  // namespace platform
