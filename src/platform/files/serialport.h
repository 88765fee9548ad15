// Serial ports over the terminal settings of the system, and pseudo-terminal
// pairs that stand in for a serial line in the tests.
//
// A TSerialPort opens a terminal device by path for reading and writing,
// alone: a device another open of this program or of another one holds (an
// exclusive lock on it, or the terminal's exclusive mode) is refused as busy.
// The port is raw (no line editing, echo or character translation). Its
// line settings come in the codes of the Windows device-control block that
// the digitizer drivers fill (TSerialSettings). A read returns what has
// arrived, or waits for the first byte up to a time limit; a wake-up, which
// any thread may give, ends a waiting read at once and every later one: a
// woken port stays woken (one port object serves one reader's life).
//
// Threads: Open, Apply, Read, Write and Close belong to one thread (the
// reader); Wake and Flush may be called from any thread at any time, also
// before Open and after Close. The port owns its device descriptor and its
// wake-up descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct termios;

namespace platform {

// The line settings: bits per second, and the data bits (5 to 8), the parity
// (0 none, 1 odd, 2 even, 3 mark, 4 space) and the stop bits (0 one, 1 one
// and a half, 2 two) in the codes of the Windows device-control block.
struct TSerialSettings {
  std::uint32_t BaudRate = 9600;
  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = 0;
  std::uint8_t StopBits = 0;
};

// Why an open or a setting failed.
enum class TSerialFailure {
  None,
  Busy,       // the device is held by another open
  Failed,     // any other reason: SystemError holds the system's error number
  BadSetting  // a value of TSerialSettings the line cannot take
};

class TSerialPort {
 public:
  // Read results besides a byte count.
  static constexpr long kTimeout = 0;
  static constexpr long kWoken = -2;
  static constexpr long kError = -1;

  TSerialPort();
  // Closes the device.
  ~TSerialPort();
  TSerialPort(const TSerialPort&) = delete;
  TSerialPort& operator=(const TSerialPort&) = delete;

  // Opens Device (closing what the port held before) and makes it raw; a
  // wake-up given before stays. False with Failure() and SystemError() set
  // when it cannot be had.
  bool Open(const std::string& Device);
  bool IsOpen() const;
  // The device's descriptor (-1 when closed), for the driver that talks to
  // the device itself.
  int Descriptor() const;
  // Sets the line settings. False (Failure() BadSetting or Failed) when the
  // device refuses them or a value is none of the codes above.
  bool Apply(const TSerialSettings& Settings);

  // Reads up to Size bytes into Buffer: what has arrived, at once; when
  // nothing has, waits up to TimeoutMs for the first byte. Returns the byte
  // count, kTimeout when nothing came in time, kWoken after Wake, kError
  // (SystemError() set) when the device failed or hung up.
  long Read(void* Buffer, std::size_t Size, int TimeoutMs);
  // Writes Size bytes, waiting up to TimeoutMs in all for the device to take
  // them. Returns the bytes written (fewer when the time ran out or after
  // Wake), kError (SystemError() set) when the device failed.
  long Write(const void* Buffer, std::size_t Size, int TimeoutMs);

  // Any thread. Ends a waiting read or write at once, and makes every later
  // one return kWoken (or what it wrote so far) for the port's life.
  void Wake();
  // Any thread. Drops what was received and not read and what was written
  // and not sent; false (SystemError() untouched) when the device refused.
  // Nothing, and true, when the port is closed.
  bool Flush();

  // Closes the device (its exclusive hold released); true when closed
  // cleanly, false with SystemError() set when closing reported an error.
  bool Close();

  TSerialFailure Failure() const { return failure_; }
  int SystemError() const { return systemError_; }

 private:
  void Fail(TSerialFailure Failure, int Error);

  // Guards fd_ against Flush from another thread while the reader opens or
  // closes the device.
  mutable std::mutex mutex_;
  int fd_ = -1;
  int wakeFd_ = -1;
  TSerialFailure failure_ = TSerialFailure::None;
  int systemError_ = 0;
};

// Puts Settings into the terminal settings Tio (speed, data bits, parity,
// stop bits; nothing else); false, Tio unchanged, when a value is none of
// the codes above or a speed the system has no name for.
bool SetSerialLine(termios& Tio, const TSerialSettings& Settings);

// A Polish one-line text for a system error number of a serial device
// ("Nie ma takiego urządzenia", ...); others "błąd systemu numer <n>".
std::string SerialErrorText(int Error);

// A pseudo-terminal pair: the master end, which plays the device at the far
// end of a serial line, and the path of the slave end, which a TSerialPort
// opens like any serial device. The pair holds the slave open itself, raw,
// so that the line stays up between the ports that open it and nothing the
// master writes is echoed or edited. One thread uses a pair at a time; it
// owns its descriptors.
class TPseudoTerminal {
 public:
  TPseudoTerminal() = default;
  ~TPseudoTerminal();
  TPseudoTerminal(const TPseudoTerminal&) = delete;
  TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

  // Creates the pair; false (Error() set) when the system has none to give.
  bool Open();
  const std::string& SlavePath() const { return slavePath_; }
  int MasterDescriptor() const { return master_; }
  // Writes all of Text to the master end; false when it could not.
  bool WriteMaster(const std::string& Text);
  // What the master end received within TimeoutMs (all that is there, or
  // "" when nothing came).
  std::string ReadMaster(int TimeoutMs);
  // The bytes the master wrote that wait at the slave end to be read.
  int PendingInput() const;
  // Closes both ends.
  void Close();
  int Error() const { return error_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  int error_ = 0;
};

}  // namespace platform
