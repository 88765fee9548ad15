/*
 * Tests the serial port against a pseudo-terminal, so no real device is needed. The fixture opens
 * a fresh pair for each of its tests: a TSerialPort opens the slave path, while the test plays the
 * far end through the master side. Reads give a byte count or one of the codes for timeout,
 * wake-up and error, and a wake-up, once given, outlasts both Flush and Open. The last test needs
 * no port and checks how settings turn into terminal flags.
 */
#include "platform/files/serialport.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

using platform::TPseudoTerminal;
using platform::TSerialFailure;
using platform::TSerialPort;
using platform::TSerialSettings;
using Clock = std::chrono::steady_clock;

class SerialPortTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp makes the framework skip the test body, so no test runs without a
  // terminal pair.
  void SetUp() override { ASSERT_TRUE(line.Open()) << "no pseudo-terminal: error " << line.Error(); }

  // Reads until Size bytes came or the port said anything but data.
  std::string ReadAll(TSerialPort& Port, std::size_t Size) {
    // One read may bring only part of what was sent, so the pieces are gathered here. The 2000 ms
    // limit holds for each read, not for the sum, and a port that falls silent gives a short text,
    // which fails the comparison instead of hanging the test.
    std::string text;
    char buffer[64];
    while (text.size() < Size) {
      const long n = Port.Read(buffer, sizeof buffer, 2000);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

  TPseudoTerminal line;
};

TEST_F(SerialPortTest, ReadGivesWhatArrivedAndWaitsOnlyForTheFirstByte) {
  TSerialPort port;
  ASSERT_TRUE(port.Open(line.SlavePath()));
  ASSERT_TRUE(line.WriteMaster("12 34 1\n"));
  EXPECT_EQ(ReadAll(port, 8), "12 34 1\n");

  char buffer[16];
  const auto start = Clock::now();
  // The 8 bytes sent were all taken above, so nothing is left and the read must run out its time.
  EXPECT_EQ(port.Read(buffer, sizeof buffer, 100), TSerialPort::kTimeout);
  // 10 ms less than the timeout asked for, as slack between the clocks.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));

  // A byte that comes while the read waits ends the wait with that byte.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    line.WriteMaster("x");
  });
  // Returns after about 50 ms with a single byte, neither filling the 16-byte buffer nor using up
  // the 5 seconds.
  EXPECT_EQ(port.Read(buffer, sizeof buffer, 5000), 1);
  EXPECT_EQ(buffer[0], 'x');
  // A thread still joinable when destroyed ends the program, so the checks above are EXPECTs,
  // which do not leave the test early.
  later.join();
}

TEST_F(SerialPortTest, WriteReachesTheFarEndUnedited) {
  TSerialPort port;
  ASSERT_TRUE(port.Open(line.SlavePath()));
  // The usual terminal output translation turns "\n" into "\r\n", which would deliver four bytes
  // here instead of three.
  EXPECT_EQ(port.Write("?\r\n", 3, 1000), 3);
  EXPECT_EQ(line.ReadMaster(1000), "?\r\n");
}

TEST_F(SerialPortTest, WakeEndsAWaitingReadAtOnceAndEveryLaterOne) {
  TSerialPort port;
  ASSERT_TRUE(port.Open(line.SlavePath()));
  auto read = std::async(std::launch::async, [&] {
    char buffer[8];
    return port.Read(buffer, sizeof buffer, 10000);
  });
  // Gives the other thread time to get into its wait. Should it be slower, the read still ends, as
  // a wake-up also counts for reads begun later.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = Clock::now();
  port.Wake();
  // Emptying the port must not swallow the wake-up just given.
  EXPECT_TRUE(port.Flush());
  // Two seconds are far below the read's own 10, so a read that merely timed out cannot pass for a
  // woken one.
  ASSERT_EQ(read.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_EQ(read.get(), TSerialPort::kWoken);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));

  // Data waiting does not hide the wake-up.
  line.WriteMaster("abc");
  char buffer[8];
  EXPECT_EQ(port.Read(buffer, sizeof buffer, 10000), TSerialPort::kWoken);
}

TEST_F(SerialPortTest, WakeAndFlushBeforeOpenAndAfterClose) {
  TSerialPort port;
  EXPECT_TRUE(port.Flush());
  // Given before there is a device, the wake-up must survive Open and end the first read after it.
  port.Wake();
  ASSERT_TRUE(port.Open(line.SlavePath()));
  char buffer[8];
  EXPECT_EQ(port.Read(buffer, sizeof buffer, 10000), TSerialPort::kWoken);
  EXPECT_TRUE(port.Close());
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(port.Flush());
  // Once closed, the port reports an error, not the wake-up that is still on record from before.
  EXPECT_EQ(port.Read(buffer, sizeof buffer, 10), TSerialPort::kError);
}

TEST_F(SerialPortTest, ASecondOpenOfTheDeviceIsBusyUntilTheFirstCloses) {
  TSerialPort first;
  ASSERT_TRUE(first.Open(line.SlavePath()));
  TSerialPort second;
  EXPECT_FALSE(second.Open(line.SlavePath()));
  EXPECT_EQ(second.Failure(), TSerialFailure::Busy);
  // A refused open leaves the object closed and reusable: the same one succeeds below once the
  // first port lets go.
  EXPECT_FALSE(second.IsOpen());
  ASSERT_TRUE(first.Close());
  EXPECT_TRUE(second.Open(line.SlavePath()));
}

TEST_F(SerialPortTest, MissingDeviceFailsWithTheSystemsReason) {
  TSerialPort port;
  EXPECT_FALSE(port.Open("/dev/nie-ma-takiego-portu"));
  EXPECT_EQ(port.Failure(), TSerialFailure::Failed);
  EXPECT_EQ(port.SystemError(), ENOENT);
  EXPECT_EQ(platform::SerialErrorText(ENOENT), "Nie ma takiego urządzenia");
  // A number without a text of its own is put into the message, so the reason is not lost.
  EXPECT_EQ(platform::SerialErrorText(123456), "błąd systemu numer 123456");
  // A file is no terminal.
  EXPECT_FALSE(port.Open("/dev/null"));
  // The null device exists, so this failure comes from its not being a terminal; it is reported as
  // Failed, not Busy.
  EXPECT_EQ(port.Failure(), TSerialFailure::Failed);
}

TEST_F(SerialPortTest, FarEndHangingUpIsAReadError) {
  TSerialPort port;
  ASSERT_TRUE(port.Open(line.SlavePath()));
  // Closing the master side hangs up the slave, and the waiting side must see an error rather than
  // a plain timeout.
  line.Close();
  char buffer[8];
  EXPECT_EQ(port.Read(buffer, sizeof buffer, 2000), TSerialPort::kError);
}

TEST_F(SerialPortTest, ApplySetsTheSpeedAndRefusesCodesItDoesNotKnow) {
  TSerialPort port;
  ASSERT_TRUE(port.Open(line.SlavePath()));
  // The values are speed, data bits, parity code and stop-bit code; code 2 is what sets CSTOPB
  // below.
  ASSERT_TRUE(port.Apply(TSerialSettings{19200, 8, 0, 2}));
  termios tio{};
  // Asks the terminal itself, through the port's descriptor, so the check covers what took effect
  // and not what the object remembers.
  ASSERT_EQ(::tcgetattr(port.Descriptor(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B19200));
  EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
  // Raw: no line editing, echo or translation.
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);

  // Each entry has one value out of range and the rest valid: the speed 12345, 9 data bits, parity
  // code 5, stop code 3. Every field is thus refused on its own account.
  for (const TSerialSettings& bad : {TSerialSettings{12345, 8, 0, 0}, TSerialSettings{9600, 9, 0, 0},
                                     TSerialSettings{9600, 8, 5, 0}, TSerialSettings{9600, 8, 0, 3}}) {
    EXPECT_FALSE(port.Apply(bad)) << bad.BaudRate << " " << int(bad.ByteSize);
    EXPECT_EQ(port.Failure(), TSerialFailure::BadSetting);
  }
}

// The device-control block's codes as terminal settings.
TEST(SerialLine, ControlBlockCodesBecomeTerminalFlags) {
  struct Case {
    TSerialSettings settings;
    speed_t speed;
    tcflag_t flags;
  };
  // The parity codes run 0 none, 1 odd, 2 even, 3 mark and 4 space; mark and space are odd and
  // even with CMSPAR added. Stop codes 1 and 2 both give CSTOPB.
  const Case cases[] = {
      {{9600, 8, 0, 0}, B9600, CS8},
      {{19200, 7, 2, 2}, B19200, CS7 | PARENB | CSTOPB},
      {{4800, 5, 1, 1}, B4800, CS5 | PARENB | PARODD | CSTOPB},
      {{1200, 8, 3, 0}, B1200, CS8 | PARENB | PARODD | CMSPAR},
      {{115200, 6, 4, 0}, B115200, CS6 | PARENB | CMSPAR},
  };
  const tcflag_t checked = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  for (const Case& c : cases) {
    termios tio{};
    // Starts with the parity and stop flags set, so the first case, plain CS8, passes only if old
    // flags are cleared and not just new ones added. CLOCAL is outside the checked mask and must
    // survive.
    tio.c_cflag = CS5 | PARENB | PARODD | CMSPAR | CSTOPB | CLOCAL;
    ASSERT_TRUE(platform::SetSerialLine(tio, c.settings)) << c.settings.BaudRate;
    EXPECT_EQ(tio.c_cflag & checked, c.flags) << c.settings.BaudRate;
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u) << "other flags stay";
    EXPECT_EQ(::cfgetispeed(&tio), c.speed);
  }
  termios tio{};
  tio.c_cflag = CS7;
  EXPECT_FALSE(platform::SetSerialLine(tio, TSerialSettings{9600, 4, 0, 0}));
  // Four data bits are refused, and the flags that were there before the call must remain as they
  // were.
  EXPECT_EQ(tio.c_cflag, static_cast<tcflag_t>(CS7));
}

}  // namespace
