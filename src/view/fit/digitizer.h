// The digitizing tablet: its reader thread, its drivers and its settings.
//
// A TDigitizer reads a tablet on a serial port through a driver, a shared
// object of the folder "drivers/" beside the program that exports five C
// functions (docs/digitizer.md): Init, WriteQuestion, ReadAnswer, DriverInfo
// and Done. Its thread opens the port, asks the tablet, decodes its answers
// with the driver, turns each reading into map coordinates with the
// calibration and sends it to the target window as message WM_DIGITIZER;
// when it ends it sends the end message and reports to its owner.
//
// Threads: the object is made, stopped and destroyed on the GUI thread, which
// owns it; its reader thread only reads and writes the port, calls the
// driver, queues the readings for the GUI thread and shows its error there.
// SetCalibration and Calibration may be called from any thread. The object
// owns the loaded driver and the port; the driver stays loaded until the
// object is destroyed.
//
// TDigitizerCfg is the settings group of section "Digitizer"; one global
// group (DigitizerCfg()) is registered with the global configuration. GUI
// thread only, like every settings group.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/settings/settings.h"
#include "platform/gui/app/messages.h"

namespace platform {
class TSharedLibrary;
class TSerialPort;
}  // namespace platform

// Message WM_DIGITIZER to the target window: wParam = (Kind << 16) | Buttons.
// Kinds 1 (moved: the buttons held), 2 (pressed: the buttons newly pressed)
// and 3 (released: the buttons released) carry in lParam the address of a
// TRealPoint, the reading in map units, valid while the handler runs (each
// message carries its own copy of the point). Kind 4 (the thread ended):
// lParam 0, low word the end code (kDigitizerEnd...).
inline constexpr std::uint32_t WM_DIGITIZER = platform::WM_USER + 10;
inline constexpr std::uint32_t kDigitizerMoved = 1;
inline constexpr std::uint32_t kDigitizerPressed = 2;
inline constexpr std::uint32_t kDigitizerReleased = 3;
inline constexpr std::uint32_t kDigitizerEnded = 4;
// End codes: a normal end, an aborted one, an error (already shown).
inline constexpr std::uint32_t kDigitizerEndNormal = 0;
inline constexpr std::uint32_t kDigitizerEndAborted = 1;
inline constexpr std::uint32_t kDigitizerEndError = 2;

// The driver's records as they cross its entry points.
// Port settings, filled by Init: 7 bytes, the baud rate (unsigned 32-bit,
// the machine's byte order), then data bits, parity and stop bits in the
// codes of the Windows device-control block.
inline constexpr std::size_t kDigitizerSettingsSize = 7;
// A reading, filled by ReadAnswer: X and Y (doubles, tablet units) and the
// buttons (32-bit, bit i for button i + 1); 20 bytes.
struct TDigitizerReading {
  double X = 0.0;
  double Y = 0.0;
  std::int32_t Buttons = 0;
};
// The question buffer of WriteQuestion, and the most bytes one answer may be.
inline constexpr std::int32_t kDigitizerBufferSize = 512;
// DriverInfo's text: a length byte and up to 152 characters (code page 1250).
inline constexpr std::size_t kDigitizerInfoChars = 152;

class TDigitizer {
public:
  // Loads DriverName from DigitizerDriverFolder() (raises EDriverError "Zła
  // nazwa drivera: %s" with the full path when it does not load or lacks an
  // entry point, and, without loading anything, when it is empty, "." or ".."
  // or has a path separator: only the driver folder's libraries are ever
  // loaded), starts the reader thread for port PortNumber (COM1..COM4 of
  // the settings) on Device, its device path. Readings go to Window.
  // OnTerminate runs on the GUI thread, queued, after the thread ended, with
  // this object's address (not when the object was destroyed before); it may
  // destroy the object. The calibration starts as the identity.
  TDigitizer(const std::string& DriverName, std::int32_t PortNumber, const std::string& Device,
             platform::HWND Window, std::function<void(TDigitizer*)> OnTerminate);
  // Stop, then waits for the thread; unloads the driver.
  ~TDigitizer();
  TDigitizer(const TDigitizer&) = delete;
  TDigitizer& operator=(const TDigitizer&) = delete;

  // Any thread. The tablet-to-map transformation of the following readings.
  void SetCalibration(const TAffineMatrix& Rec);
  TAffineMatrix Calibration() const;
  // Asks the thread to end and wakes a read waiting for the tablet at once
  // (the port is flushed). Does not wait.
  void Stop();
  // Waits for the thread to end (serving the thread's calls to the GUI thread
  // meanwhile when called there).
  void WaitFor();
  // True once the thread has ended.
  bool Finished() const;

  const std::string& DriverPath() const { return driverPath_; }
  std::int32_t PortNumber() const { return portNumber_; }

private:
  class TReader;
  using TInit = std::int32_t(std::int32_t Port, std::uint8_t* Settings);
  using TWriteQuestion = std::int32_t(std::uint8_t* Buffer);
  using TReadAnswer = std::int32_t(const std::uint8_t* Data, std::int32_t Count, TDigitizerReading* Reading);
  using TDriverInfo = void(std::uint8_t* Info);
  using TDone = void();

  // The thread's body; posts the end message unless the end request was seen
  // while reading, and queues the end report.
  void Execute();
  // Opens and sets up the port, then reads until the end request: false when
  // the request was seen while reading (the thread ends at once, without the
  // end message). Raises on errors.
  bool ReadLoop(bool& PortOpened);
  void HandleReading(const TDigitizerReading& R, bool More);
  void Send(std::uint32_t WParam, const TRealPoint& P);
  [[noreturn]] void RaisePortError(const char* What);
  bool StopRequested() const;

  std::unique_ptr<platform::TSharedLibrary> library_;
  std::string driverPath_;
  std::string driverName_;
  TInit* init_ = nullptr;
  TWriteQuestion* writeQuestion_ = nullptr;
  TReadAnswer* readAnswer_ = nullptr;
  TDriverInfo* driverInfo_ = nullptr;
  TDone* done_ = nullptr;
  std::int32_t portNumber_;
  std::string device_;
  platform::HWND window_;
  std::function<void(TDigitizer*)> onTerminate_;
  std::unique_ptr<platform::TSerialPort> port_;

  // The reader thread's own state.
  TDigitizerReading last_;
  TRealPoint lastPoint_;
  bool anyPoint_ = false;
  std::atomic<bool> finished_{false};
  // Set by Stop (any thread), read by the reader thread.
  std::atomic<bool> stop_{false};

  mutable std::mutex calibrationMutex_;
  TAffineMatrix calibration_;

  // Cleared by the destructor (GUI thread), read by the queued end report
  // (GUI thread): a report queued for a destroyed object is dropped.
  std::shared_ptr<bool> alive_;
  std::unique_ptr<TReader> reader_;
};

// The folder "drivers" beside the program, with a final '/'; the folder set
// by SetDigitizerDriverFolder when there is one.
std::string DigitizerDriverFolder();
// Another folder in place of "drivers/" (the tests' drivers); "" restores the
// folder beside the program. GUI thread.
void SetDigitizerDriverFolder(const std::string& Folder);

struct TDigitizerDriverInfo {
  std::string Description;
  std::string FileName;
};
// The drivers of DigitizerDriverFolder(): every "*.so" there that loads and
// exports all five entry points, with its DriverInfo text, by file name.
// Each is loaded, asked and unloaded. Raises EDriverError "Nie znaleziono
// driver`ów digitizera. Katalog %s" when none is found. GUI thread.
void ListDigitizerDrivers(std::vector<TDigitizerDriverInfo>& List);

// Section "Digitizer": "Driver", "Port", "ScreenSave", "Sound", "Button2" to
// "Button16", and the device paths of the ports, "COM1" to "COM4".
class TDigitizerCfg : public TParametryConf {
public:
  static constexpr std::int32_t kFirstButton = 2;
  static constexpr std::int32_t kLastButton = 16;
  static constexpr std::int32_t kPorts = 4;

  TDigitizerCfg();
  TDigitizerCfg(const TDigitizerCfg& Source);

  std::unique_ptr<TParametryConf> Clone() const override;
  // Copies every value; true when any changed.
  bool AssignFrom(TParametryConf* Source) override;
  // Section "Digitizer" whatever the configuration names. The driver name
  // is kept as written, one the driver folder does not hold among them: the
  // digitizer refuses it when started, with its error. An empty device path
  // reads as the port's default one.
  void Read(const platform::TIniFile& Ini) override;
  void Write(platform::TIniFile& Ini) const override;
  // The digitizer pages (TDigitizerPageI); other dialogs are left alone.
  void ToDialog(TConfigDialogBase& Dialog) const override;
  // From the digitizer pages; a driver or port list without a selection
  // keeps the value it had. Notifies the change when anything changed.
  void FromDialog(TConfigDialogBase& Dialog) override;

  // Buttons[N], N from 2 to 16; "" for any other N.
  const std::string& GetButtonKeys(std::int32_t N) const;
  // The device path of COM<PortNumber>: Devices[1..4], and /dev/ttyS<N-1>
  // for a higher number; "" below 1.
  std::string PortDevice(std::int32_t PortNumber) const;
  // When Sound is set, a beep of 500 Hz for 10 ms (on a thread of its own).
  void Signal() const;

  std::array<std::string, 17> Buttons;  // [2..16]
  std::string Driver;
  std::int32_t Port = 2;
  bool ScreenSave = true;
  bool Sound = true;
  std::array<std::string, 5> Devices;  // [1..4]
};

// The registered global group.
TDigitizerCfg& DigitizerCfg();
