/*
 * Runs a terminal device as a raw serial line with time limits and a wake-up that can break them,
 * and makes pseudo-terminal pairs. Open readies a local descriptor and stores it in fd_ only once
 * the device is set up; Apply, Read and Write then fetch it through Descriptor. Read and Write
 * wait in WaitReady, which polls the device together with wakeFd_, an event counter that outlives
 * any one open. The mutex covers fd_ alone, so that Flush on another thread cannot meet a
 * descriptor that Close is giving up.
 */
#include "platform/files/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace platform {
namespace {

// The speeds the terminal settings know by name.
struct TSpeed {
  std::uint32_t Rate;
  speed_t Code;
};
// The B constants need not equal the rate, and a rate must match a row exactly: 9600 gives B9600,
// while 14400 matches none and SetSerialLine refuses it.
constexpr TSpeed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Device-control block codes.
constexpr std::uint8_t kNoParity = 0;
constexpr std::uint8_t kOddParity = 1;
constexpr std::uint8_t kEvenParity = 2;
constexpr std::uint8_t kMarkParity = 3;
constexpr std::uint8_t kSpaceParity = 4;
constexpr std::uint8_t kOneStopBit = 0;
constexpr std::uint8_t kOne5StopBits = 1;
constexpr std::uint8_t kTwoStopBits = 2;

// Milliseconds left of a time limit that ends at Deadline (0 when past).
int Remaining(std::chrono::steady_clock::time_point Deadline) {
  // Cut to whole milliseconds: 12.7 ms left gives 12, and 0.4 ms gives 0. Never negative, since
  // poll takes a negative limit as a wait without end.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for Events on Fd or for the wake-up; 1 when Fd is ready, 0 when the
// time ran out, kWoken, or -1 with errno.
int WaitReady(int Fd, int WakeFd, short Events, int TimeoutMs, int& Revents) {
  // Fixed once, so a poll that a signal interrupts goes on with the time that is left instead of
  // starting the limit afresh.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    pollfd fds[2] = {{Fd, Events, 0}, {WakeFd, POLLIN, 0}};
    const int n = ::poll(fds, 2, Remaining(deadline));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // Looked at before the device: a wake-up wins even when bytes are waiting. The counter is not
    // read here, so it stays readable and ends the next wait too.
    if (fds[1].revents != 0) return static_cast<int>(TSerialPort::kWoken);
    if (n == 0) return 0;
    Revents = fds[0].revents;
    return 1;
  }
}

}  // namespace

std::string SerialErrorText(int Error) {
  switch (Error) {
    case ENOENT: return "Nie ma takiego urządzenia";
    case ENXIO:
    case ENODEV: return "Urządzenie nie istnieje lub nie odpowiada";
    case EACCES:
    case EPERM: return "Brak uprawnień do urządzenia";
    case EBUSY: return "Urządzenie jest zajęte";
    case ENOTTY: return "To nie jest port szeregowy";
    case EIO: return "Błąd wejścia/wyjścia urządzenia";
    case EINVAL: return "Nieprawidłowy parametr";
    case EISDIR: return "To jest katalog";
    case ENOTDIR: return "Nie znaleziono ścieżki";
    case EMFILE:
    case ENFILE: return "Zbyt wiele otwartych plików";
    case EAGAIN: return "Urządzenie chwilowo niedostępne";
    default: return "błąd systemu numer " + std::to_string(Error);
  }
}

// Non-blocking, so Wake cannot hang on a full counter. When none can be made, wakeFd_ is -1 and
// Open refuses.
TSerialPort::TSerialPort() { wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

TSerialPort::~TSerialPort() {
  Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Open and Apply report through here. Read, Write and Close set systemError_ alone, so Failure()
// keeps what Open or Apply left in it.
void TSerialPort::Fail(TSerialFailure Failure, int Error) {
  failure_ = Failure;
  systemError_ = Error;
}

bool TSerialPort::Open(const std::string& Device) {
  Close();
  failure_ = TSerialFailure::None;
  systemError_ = 0;
  if (wakeFd_ < 0) {
    Fail(TSerialFailure::Failed, EMFILE);
    return false;
  }
  int fd;
  do {
    // O_NONBLOCK keeps the open from waiting for a carrier and makes later reads and writes return
    // instead of blocking; O_NOCTTY keeps the device from becoming the controlling terminal of the
    // process.
    fd = ::open(Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    Fail(err == EBUSY ? TSerialFailure::Busy : TSerialFailure::Failed, err);
    return false;
  }
  // Alone on the device: a lock every open of this program takes (and
  // well-behaved programs too), and the terminal's exclusive mode against
  // the others.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Taken before close, which may set errno itself.
    const int err = errno;
    ::close(fd);
    Fail(err == EWOULDBLOCK ? TSerialFailure::Busy : TSerialFailure::Failed, err);
    return false;
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(TSerialFailure::Failed, err);
    return false;
  }
  ::cfmakeraw(&tio);
  // CLOCAL ignores the modem status lines and CREAD turns the receiver on. With flow control off
  // below, no received byte is swallowed as a stop or start signal.
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // With both at 0 a read does not wait for more bytes; the waiting is left to poll.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    const int err = errno;
    ::close(fd);
    Fail(TSerialFailure::Failed, err);
    return false;
  }
  ::ioctl(fd, TIOCEXCL);
  std::lock_guard lock(mutex_);
  fd_ = fd;
  return true;
}

bool TSerialPort::IsOpen() const { return Descriptor() >= 0; }

int TSerialPort::Descriptor() const {
  std::lock_guard lock(mutex_);
  return fd_;
}

bool SetSerialLine(termios& Tio, const TSerialSettings& Settings) {
  const TSpeed* speed = nullptr;
  for (const TSpeed& s : kSpeeds)
    if (s.Rate == Settings.BaudRate) speed = &s;
  tcflag_t size = 0;
  switch (Settings.ByteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
  }
  // Every value is checked before Tio is touched, which is what leaves it unchanged on false.
  if (speed == nullptr || Settings.Parity > kSpaceParity || Settings.StopBits > kTwoStopBits) return false;
  ::cfsetispeed(&Tio, speed->Code);
  ::cfsetospeed(&Tio, speed->Code);
  // Old bits go first, since the new ones are only ORed in. For 7 data bits, even parity and stop
  // code 2 the result is CS7, PARENB and CSTOPB.
  Tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  Tio.c_cflag |= size;
  switch (Settings.Parity) {
    case kOddParity: Tio.c_cflag |= PARENB | PARODD; break;
    case kEvenParity: Tio.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is constant, and PARODD picks 1 (mark) over 0 (space).
    case kMarkParity: Tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case kSpaceParity: Tio.c_cflag |= PARENB | CMSPAR; break;
    default: static_assert(kNoParity == 0); break;
  }
  // One and a half stop bits exist only with five data bits; the line
  // sends two, as a serial controller does for that code.
  static_assert(kOneStopBit == 0);
  if (Settings.StopBits == kOne5StopBits || Settings.StopBits == kTwoStopBits) Tio.c_cflag |= CSTOPB;
  return true;
}

bool TSerialPort::Apply(const TSerialSettings& Settings) {
  const int fd = Descriptor();
  if (fd < 0) {
    Fail(TSerialFailure::Failed, EBADF);
    return false;
  }
  // Starts from the device's present settings, so the raw mode set by Open survives a change of
  // speed or framing.
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    Fail(TSerialFailure::Failed, errno);
    return false;
  }
  if (!SetSerialLine(tio, Settings)) {
    Fail(TSerialFailure::BadSetting, EINVAL);
    return false;
  }
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    Fail(TSerialFailure::Failed, errno);
    return false;
  }
  return true;
}

long TSerialPort::Read(void* Buffer, std::size_t Size, int TimeoutMs) {
  const int fd = Descriptor();
  if (fd < 0) {
    systemError_ = EBADF;
    return kError;
  }
  if (Size == 0) return 0;
  int revents = 0;
  const int ready = WaitReady(fd, wakeFd_, POLLIN, TimeoutMs, revents);
  if (ready == kWoken) return kWoken;
  if (ready < 0) {
    systemError_ = errno;
    return kError;
  }
  if (ready == 0) return kTimeout;
  for (;;) {
    const ssize_t n = ::read(fd, Buffer, Size);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && errno == EINTR) continue;
    // The bytes can be gone between poll and read, for instance through Flush; this counts as
    // nothing arrived, without waiting out the rest of the limit.
    if (n < 0 && errno == EAGAIN) return kTimeout;
    // Nothing to read although the device said so: it hung up.
    systemError_ = n < 0 ? errno : EIO;
    if ((revents & (POLLHUP | POLLERR)) != 0 && n == 0) systemError_ = EIO;
    return kError;
  }
}

long TSerialPort::Write(const void* Buffer, std::size_t Size, int TimeoutMs) {
  const int fd = Descriptor();
  if (fd < 0) {
    systemError_ = EBADF;
    return kError;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  const auto* bytes = static_cast<const unsigned char*>(Buffer);
  std::size_t done = 0;
  while (done < Size) {
    // Tried before any wait, so a woken port still sends what the device takes at once. If 6 of 10
    // bytes go, done is 6 and the next round offers the remaining 4.
    const ssize_t n = ::write(fd, bytes + done, Size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      systemError_ = errno;
      return kError;
    }
    int revents = 0;
    const int ready = WaitReady(fd, wakeFd_, POLLOUT, Remaining(deadline), revents);
    if (ready == kWoken || ready == 0) break;
    if (ready < 0) {
      systemError_ = errno;
      return kError;
    }
    if ((revents & (POLLHUP | POLLERR)) != 0 && (revents & POLLOUT) == 0) {
      systemError_ = EIO;
      return kError;
    }
  }
  return static_cast<long>(done);
}

void TSerialPort::Wake() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  // A counter that cannot take more is woken already.
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

bool TSerialPort::Flush() {
  // Held through tcflush as well: otherwise Close could release the descriptor meanwhile, and its
  // number could already belong to another file.
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return true;
  return ::tcflush(fd_, TCIOFLUSH) == 0;
}

bool TSerialPort::Close() {
  int fd;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock and closed outside it: from here Flush finds -1, and a second Close
    // returns true at once.
    fd = fd_;
    fd_ = -1;
  }
  if (fd < 0) return true;
  // The exclusive mode stays with the terminal, not with this open: it is
  // cleared for whoever opens the device next.
  ::ioctl(fd, TIOCNXCL);
  // EINTR counts as closed and is not retried, because Linux has released the descriptor by then
  // and a second close could hit another file.
  if (::close(fd) != 0 && errno != EINTR) {
    systemError_ = errno;
    return false;
  }
  return true;
}

TPseudoTerminal::~TPseudoTerminal() { Close(); }

bool TPseudoTerminal::Open() {
  Close();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    error_ = errno;
    return false;
  }
  char name[128];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
    error_ = errno;
    Close();
    return false;
  }
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) {
    error_ = errno;
    Close();
    return false;
  }
  ::cfmakeraw(&tio);
  if (::tcsetattr(slave_, TCSANOW, &tio) != 0) {
    error_ = errno;
    Close();
    return false;
  }
  // The master end too: nothing the port writes comes back edited.
  if (::tcgetattr(master_, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(master_, TCSANOW, &tio);
  }
  return true;
}

bool TPseudoTerminal::WriteMaster(const std::string& Text) {
  std::size_t done = 0;
  while (done < Text.size()) {
    const ssize_t n = ::write(master_, Text.data() + done, Text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string TPseudoTerminal::ReadMaster(int TimeoutMs) {
  std::string text;
  pollfd fd{master_, POLLIN, 0};
  int timeout = TimeoutMs;
  // Only the first poll waits; once something came, timeout is 0 and the loop takes what is
  // already there, up to 256 bytes at a time. Polling first matters because the master is opened
  // without O_NONBLOCK, so a bare read could block.
  while (::poll(&fd, 1, timeout) > 0 && (fd.revents & POLLIN) != 0) {
    char buffer[256];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    timeout = 0;
  }
  return text;
}

int TPseudoTerminal::PendingInput() const {
  int count = 0;
  if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &count) != 0) return 0;
  return count;
}

// Also the clean-up after a failed Open, so either end may be missing; error_ is left alone for
// the caller to read.
void TPseudoTerminal::Close() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  slave_ = -1;
  master_ = -1;
  slavePath_.clear();
}

}  // namespace platform
