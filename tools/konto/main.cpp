// tolvika-konto: the account helper. The program starts it for a program
// user bound to a local account, with one end of a socket pair as its
// descriptor 3 (src/platform/files/accountproto.h has the protocol). It is
// the only part of the system that may hold a privilege: installed setuid
// root (chown root:root, chmod 4755) it
//   1. takes requests only from the person who started it (the socket's
//      SO_PEERCRED uid must be its real uid);
//   2. reads the account name and password, refuses root and every account
//      below the first ordinary user's id (UID_MIN of /etc/login.defs,
//      1000 when not set), and checks the password through PAM, service
//      "tolvika" (PAM takes "other" when /etc/pam.d/tolvika is missing):
//      pam_authenticate and pam_acct_mgmt, with a fail delay;
//   3. logs the outcome with the caller's uid (LOG_AUTHPRIV);
//   4. drops to the account for good (initgroups, setresgid, setresuid,
//      then checks that root cannot be taken back) before it serves a
//      single request: open (the descriptor handed back), stat, unlink,
//      rename, mkdir, rmdir.
// It ends when the socket closes or a message breaks the protocol. Without
// its rights (not setuid root) it answers the logon with kLogonPowerless.
// Single-threaded; it owns nothing but the socket and the descriptors it
// opens, which it closes once they are sent.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/accountproto.h"

namespace {

namespace ap = accountproto;

constexpr int kSocket = 3;
constexpr unsigned kFailDelayMicroseconds = 1000000;

// The first ordinary user's id: UID_MIN of /etc/login.defs, else 1000.
uid_t FirstOrdinaryUid() {
  uid_t first = 1000;
  FILE* defs = std::fopen("/etc/login.defs", "re");
  if (defs == nullptr) return first;
  char line[512];
  for (int lines = 0; lines < 10000 && std::fgets(line, sizeof line, defs) != nullptr; ++lines) {
    unsigned long value = 0;
    char rest = 0;
    if (std::sscanf(line, " UID_MIN %lu %c", &value, &rest) == 1 && value > 0 && value < 0x7FFFFFFF)
      first = static_cast<uid_t>(value);
  }
  std::fclose(defs);
  return first;
}

bool Send(const std::string& bytes, int fd = -1) { return ap::SendMessage(kSocket, bytes, fd); }

// One whole message; false at the end of the socket, on an error and for a
// message longer than the protocol allows or carrying descriptors (which
// are closed).
bool Receive(std::string& buffer) {
  std::vector<int> fds;
  const bool received = ap::ReceiveMessage(kSocket, buffer, fds);
  const bool clean = fds.empty();
  ap::CloseAll(fds);
  return received && clean;
}

bool Answer(std::uint8_t status) {
  ap::Writer w;
  w.U8(status);
  return Send(w.Bytes());
}

// The PAM conversation: the password for every hidden prompt, nothing else.
int Converse(int count, const struct pam_message** messages, struct pam_response** responses,
             void* data) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  auto* answers = static_cast<struct pam_response*>(std::calloc(static_cast<std::size_t>(count),
                                                                sizeof(struct pam_response)));
  if (answers == nullptr) return PAM_BUF_ERR;
  const std::string& password = *static_cast<const std::string*>(data);
  for (int i = 0; i < count; ++i) {
    if (messages[i]->msg_style != PAM_PROMPT_ECHO_OFF) continue;
    answers[i].resp = ::strdup(password.c_str());
    if (answers[i].resp == nullptr) {
      for (int k = 0; k < i; ++k) std::free(answers[k].resp);
      std::free(answers);
      return PAM_BUF_ERR;
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

bool PasswordAccepted(const std::string& account, std::string& password) {
  struct pam_conv conversation {};
  conversation.conv = Converse;
  conversation.appdata_ptr = &password;
  pam_handle_t* handle = nullptr;
  if (::pam_start("tolvika", account.c_str(), &conversation, &handle) != PAM_SUCCESS) return false;
  ::pam_fail_delay(handle, kFailDelayMicroseconds);
  int result = ::pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
  if (result == PAM_SUCCESS) result = ::pam_acct_mgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);
  ::pam_end(handle, result);
  return result == PAM_SUCCESS;
}

// Becomes the account for good; false when anything is left over.
bool DropTo(const struct passwd& pw) {
  if (::initgroups(pw.pw_name, pw.pw_gid) != 0) return false;
  if (::setresgid(pw.pw_gid, pw.pw_gid, pw.pw_gid) != 0) return false;
  if (::setresuid(pw.pw_uid, pw.pw_uid, pw.pw_uid) != 0) return false;
  uid_t r, e, s;
  gid_t gr, ge, gs;
  if (::getresuid(&r, &e, &s) != 0 || r != pw.pw_uid || e != pw.pw_uid || s != pw.pw_uid) return false;
  if (::getresgid(&gr, &ge, &gs) != 0 || gr != pw.pw_gid || ge != pw.pw_gid || gs != pw.pw_gid)
    return false;
  // Root must be out of reach now.
  if (::setuid(0) == 0 || ::seteuid(0) == 0 || ::setgid(0) == 0) return false;
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  return ::geteuid() == pw.pw_uid && ::geteuid() != 0;
}

// The logon: false ends the helper.
bool Logon(uid_t caller) {
  std::string buffer;
  if (!Receive(buffer)) return false;
  ap::Reader r(buffer.data(), buffer.size());
  const std::uint8_t kind = r.U8();
  const std::string account = r.Text8(ap::kMaxAccount);
  std::string password = r.Text8(ap::kMaxPassword);
  ::explicit_bzero(buffer.data(), buffer.size());
  if (!r.AtEnd() || kind != ap::kLogonRequest || account.empty()) {
    ap::WipeText(password);
    return false;
  }
  if (::geteuid() != 0) {
    ap::WipeText(password);
    Answer(ap::kLogonPowerless);
    return false;
  }

  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> pwBuffer(16384);
  const bool known = ::getpwnam_r(account.c_str(), &pw, pwBuffer.data(), pwBuffer.size(), &found) == 0 &&
                     found != nullptr;
  // Root and the system accounts are refused before PAM is asked: which
  // accounts they are is no secret (the account list is readable by all).
  const bool ordinary = known && pw.pw_uid != 0 && pw.pw_uid >= FirstOrdinaryUid();
  const bool accepted = ordinary && PasswordAccepted(account, password);
  ap::WipeText(password);
  if (!accepted) {
    ::syslog(LOG_AUTHPRIV | LOG_WARNING, "odmowa logowania na konto %s dla uid %u%s", account.c_str(),
             static_cast<unsigned>(caller), known && !ordinary ? " (konto systemowe)" : "");
    Answer(ap::kLogonRefused);
    return false;
  }
  if (!DropTo(pw)) {
    ::syslog(LOG_AUTHPRIV | LOG_ERR, "nie można przejść na konto %s dla uid %u", account.c_str(),
             static_cast<unsigned>(caller));
    Answer(ap::kLogonPowerless);
    return false;
  }
  ::syslog(LOG_AUTHPRIV | LOG_NOTICE, "logowanie na konto %s dla uid %u", account.c_str(),
           static_cast<unsigned>(caller));
  return Answer(ap::kLogonOk);
}

// Serves one request; false ends the helper.
bool Serve() {
  std::string buffer;
  if (!Receive(buffer)) return false;
  ap::Reader r(buffer.data(), buffer.size());
  const std::uint8_t op = r.U8();
  const std::uint32_t flags = r.U32();
  const std::uint32_t mode = r.U32() & 0777;
  const std::string path = r.Text16(ap::kMaxPath);
  const std::string second = r.Text16(ap::kMaxPath);
  if (!r.AtEnd() || path.empty()) return false;
  // Never as root: the drop above is checked, and this is the last guard.
  if (::geteuid() == 0 || ::getuid() == 0) return false;

  ap::Writer w;
  int err = 0;
  int fd = -1;
  ap::Status status;
  switch (op) {
    case ap::kOpOpen:
      if ((flags & ~ap::kOpenFlagsAllowed) != 0) return false;
      fd = ::open(path.c_str(), static_cast<int>(flags) | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
      if (fd < 0) err = errno;
      break;
    case ap::kOpStat: {
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0) {
        err = errno;
      } else {
        status.mode = st.st_mode;
        status.size = static_cast<std::uint64_t>(st.st_size);
        status.modified = st.st_mtime;
        status.uid = st.st_uid;
        status.gid = st.st_gid;
      }
      break;
    }
    case ap::kOpUnlink:
      if (::unlink(path.c_str()) != 0) err = errno;
      break;
    case ap::kOpRename:
      if (second.empty()) return false;
      if (::rename(path.c_str(), second.c_str()) != 0) err = errno;
      break;
    case ap::kOpMkdir:
      if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) err = errno;
      break;
    case ap::kOpRmdir:
      if (::rmdir(path.c_str()) != 0) err = errno;
      break;
    default:
      return false;
  }
  w.U32(static_cast<std::uint32_t>(err));
  if (op == ap::kOpStat && err == 0) {
    w.U32(status.mode);
    w.U64(status.size);
    w.U64(static_cast<std::uint64_t>(status.modified));
    w.U32(status.uid);
    w.U32(status.gid);
  }
  const bool sent = Send(w.Bytes(), fd);
  if (fd >= 0) ::close(fd);
  return sent;
}

}  // namespace

// The sanitized test build: the leak check at the end cannot look at a
// process that changed its user (it is no longer dumpable), and its report
// would reach the caller's error stream.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main() {
  // Descriptors 0 to 2 stay taken, so that nothing opened later lands there.
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd) return 1;
  }
  // Descriptor 3 must be the socket pair's end: a local packet socket.
  int type = 0, domain = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(kSocket, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET)
    return 1;
  length = sizeof domain;
  if (::getsockopt(kSocket, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || domain != AF_UNIX)
    return 1;
  // Nothing else the caller left open stays reachable; the umask stays his.
  ::close_range(kSocket + 1, ~0U, 0);

  ::openlog("tolvika-konto", LOG_PID, LOG_AUTHPRIV);
  struct ucred peer {};
  length = sizeof peer;
  const uid_t caller = ::getuid();
  if (::getsockopt(kSocket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != caller) {
    ::syslog(LOG_AUTHPRIV | LOG_WARNING, "wywołanie z obcego gniazda (uid %u)", static_cast<unsigned>(caller));
    Answer(ap::kLogonBadCaller);
    return 1;
  }
  if (!Logon(caller)) return 1;
  while (Serve()) {
  }
  return 0;
}
