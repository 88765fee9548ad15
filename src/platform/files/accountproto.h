// The protocol between the program and its account helper (tolvika-konto):
// one socket pair of the SOCK_SEQPACKET kind, one request and one answer per
// message, integers little-endian. Plain C++ without the toolkit: the helper
// includes it too.
//
// The first request is the logon, [u8 'L'][u8 n][n bytes account name]
// [u8 m][m bytes password], answered by [u8 status] (kLogon...). After a
// logon the helper serves requests [u8 operation][u32 flags][u32 mode]
// [u16 n][n bytes path][u16 m][m bytes second path (rename only)], each
// answered by [i32 errno (0 success)] followed for kOpStat by the status
// fields; kOpOpen hands the opened descriptor back with SCM_RIGHTS in the
// answer of a success. Every count is checked against the message it stands
// in; a message that breaks the layout ends the helper.
//
// Writer and Reader belong to their user, one thread each; the functions
// keep no state and may be called from any thread.
#pragma once

#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace accountproto {

// Overwrites a text that held a password (the compiler may not drop the
// stores, as it may a plain memset of memory about to be freed), then
// empties it.
inline void WipeText(std::string& text) {
  ::explicit_bzero(text.data(), text.size());
  text.clear();
}

// The longest message either side sends or takes.
inline constexpr std::size_t kMaxMessage = 8320;
inline constexpr std::size_t kMaxAccount = 32;
inline constexpr std::size_t kMaxPassword = 255;
inline constexpr std::size_t kMaxPath = 4095;

inline constexpr std::uint8_t kLogonRequest = 'L';
// Answers of the logon.
inline constexpr std::uint8_t kLogonOk = 0;
inline constexpr std::uint8_t kLogonRefused = 1;     // no such account, refused account or wrong password
inline constexpr std::uint8_t kLogonPowerless = 2;   // the helper was not started with its rights
inline constexpr std::uint8_t kLogonBadCaller = 3;   // the socket's other end is not who started it

// Operations after the logon.
inline constexpr std::uint8_t kOpOpen = 'o';
inline constexpr std::uint8_t kOpStat = 's';
inline constexpr std::uint8_t kOpUnlink = 'u';
inline constexpr std::uint8_t kOpRename = 'r';
inline constexpr std::uint8_t kOpMkdir = 'm';
inline constexpr std::uint8_t kOpRmdir = 'd';

// The only open flags the helper passes on (it adds O_CLOEXEC and O_NOCTTY).
inline constexpr std::uint32_t kOpenFlagsAllowed =
    O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND | O_DIRECTORY | O_NOFOLLOW;

// What kOpStat answers beside its errno.
struct Status {
  std::uint32_t mode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970-01-01 UTC
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};
inline constexpr std::size_t kStatusSize = 4 + 8 + 8 + 4 + 4;

// Appends little-endian values and counted texts to a message.
class Writer {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) { Put(v, 2); }
  void U32(std::uint32_t v) { Put(v, 4); }
  void U64(std::uint64_t v) { Put(v, 8); }
  void Text8(std::string_view t) {
    U8(static_cast<std::uint8_t>(t.size()));
    bytes_.append(t);
  }
  void Text16(std::string_view t) {
    U16(static_cast<std::uint16_t>(t.size()));
    bytes_.append(t);
  }
  std::string& Bytes() { return bytes_; }
  // Overwrites what the message held (it may have carried a password).
  void Wipe() { WipeText(bytes_); }

 private:
  void Put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::string bytes_;
};

// Reads a message; every read fails (and stays failed) past its end.
class Reader {
 public:
  Reader(const char* data, std::size_t size) : data_(data), size_(size) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return ok_ && pos_ == size_; }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Get(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Get(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Get(4)); }
  std::uint64_t U64() { return Get(8); }
  // A counted text no longer than max and without a NUL byte.
  std::string Text8(std::size_t max) { return Text(U8(), max); }
  std::string Text16(std::size_t max) { return Text(U16(), max); }

 private:
  std::uint64_t Get(std::size_t n) {
    if (!ok_ || size_ - pos_ < n) {
      ok_ = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += n;
    return v;
  }
  std::string Text(std::size_t n, std::size_t max) {
    if (!ok_ || n > max || size_ - pos_ < n || std::memchr(data_ + pos_, 0, n) != nullptr) {
      ok_ = false;
      return {};
    }
    std::string t(data_ + pos_, n);
    pos_ += n;
    return t;
  }
  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Sends one message, with the descriptor fd beside it when fd >= 0.
inline bool SendMessage(int socket, const std::string& bytes, int fd = -1) {
  struct iovec iov {};
  iov.iov_base = const_cast<char*>(bytes.data());
  iov.iov_len = bytes.size();
  struct msghdr msg {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
  }
  for (;;) {
    const ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<std::size_t>(n) == bytes.size();
    if (errno != EINTR) return false;
  }
}

// Receives one message into bytes, the descriptors that came with it into
// fds (close-on-exec; the caller owns them, also on failure). False at the
// end of the socket, on an error, and for a message cut short or longer
// than kMaxMessage.
inline bool ReceiveMessage(int socket, std::string& bytes, std::vector<int>& fds) {
  fds.clear();
  bytes.assign(kMaxMessage + 1, '\0');
  struct iovec iov {};
  iov.iov_base = bytes.data();
  iov.iov_len = bytes.size();
  struct msghdr msg {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) {
    for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
        fds.push_back(fd);
      }
    }
  }
  if (n <= 0 || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || static_cast<std::size_t>(n) > kMaxMessage)
    return false;
  bytes.resize(static_cast<std::size_t>(n));
  return true;
}

// Closes every descriptor of fds and empties it.
inline void CloseAll(std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
  fds.clear();
}

}  // namespace accountproto
