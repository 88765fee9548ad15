/*
 * Runs a tablet driver on a reader thread and keeps the settings that go with it. The constructor
 * resolves the driver's entry points and starts the thread, which opens the port, lets the driver
 * name the line settings, then repeats question, answer and decoding until it is stopped or fails.
 * Decoded readings become button or movement messages, queued so that the window handles them on
 * the GUI thread. The stop flag, the finished flag and the calibration, under its mutex, are
 * shared between the threads. The settings group moves the same set of values between the
 * configuration file, the dialog pages and its copies.
 */
#include "view/fit/digitizer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>

#include "foundation/settings/configdialogi.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/files/serialport.h"
#include "platform/files/sharedlib.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "view/tools/krzyzconf.h"

namespace {

// The exported names are looked up by these exact strings, both when a driver is started and when
// the drivers are listed.
constexpr char kEntryInit[] = "Init";
constexpr char kEntryWriteQuestion[] = "WriteQuestion";
constexpr char kEntryReadAnswer[] = "ReadAnswer";
constexpr char kEntryDriverInfo[] = "DriverInfo";
constexpr char kEntryDone[] = "Done";

// A read waits this long for the tablet's first byte, a write for the
// tablet to take the question.
constexpr int kPortTimeoutMs = 10000;
// After each movement message: at most some 40 movements a second.
constexpr std::chrono::milliseconds kMovementPause{25};
// Only the low 16 buttons are reported.
constexpr std::uint32_t kButtonMask = 0xFFFF;
// The info buffer is larger than the text it may hold, so that a driver
// writing its full text and a closing zero stays inside.
constexpr std::size_t kInfoBufferSize = 256;

constexpr char kSection[] = "Digitizer";
constexpr char kKeyDriver[] = "Driver";
constexpr char kKeyPort[] = "Port";
constexpr char kKeyScreenSave[] = "ScreenSave";
constexpr char kKeySound[] = "Sound";
// The button number is appended to form the key, so button 2 is kept under "Button2".
constexpr char kKeyButton[] = "Button";
// The device path of port N is kept under "COM<N>".
constexpr char kKeyDevice[] = "COM";
constexpr char kDefaultKeys[] = "{ESC}";
constexpr std::int32_t kDefaultPort = 2;
constexpr std::uint32_t kBeepFrequency = 500;
constexpr std::uint32_t kBeepDuration = 10;

// The string is created on first use and returned by reference, so SetDigitizerDriverFolder
// assigns to the very object that DigitizerDriverFolder reads.
std::string& DriverFolderOverride() {
  static std::string folder;
  return folder;
}

// COM ports count from 1 and the ttyS devices from 0: port 2 gives /dev/ttyS1.
std::string DefaultDevice(std::int32_t PortNumber) { return "/dev/ttyS" + std::to_string(PortNumber - 1); }

// Whether Name can only be a file of the driver folder: a hand-edited name
// that leads out of it (or names the folder itself) is never loaded.
bool DriverFileName(const std::string& Name) {
  return !Name.empty() && Name != "." && Name != ".." && Name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

// The reader thread runs the digitizer's body.
class TDigitizer::TReader : public platform::TThread {
public:
  explicit TReader(TDigitizer& Owner) : owner_(Owner) {}
  // The wait belongs in this destructor: Execute is overridden here and uses owner_, so the thread
  // has to be over before this part of the object goes.
  ~TReader() override {
    Terminate();
    WaitFor();
  }

protected:
  void Execute() override { owner_.Execute(); }

private:
  TDigitizer& owner_;
};

TDigitizer::TDigitizer(const std::string& DriverName, std::int32_t PortNumber, const std::string& Device,
                       platform::HWND Window, std::function<void(TDigitizer*)> OnTerminate)
    : driverPath_(DigitizerDriverFolder() + DriverName),
      driverName_(DriverName),
      portNumber_(PortNumber),
      device_(Device),
      window_(Window),
      onTerminate_(std::move(OnTerminate)),
      port_(std::make_unique<platform::TSerialPort>()),
      alive_(std::make_shared<bool>(true)) {
  // A refused name leaves library_ null and so ends in the same error as a library that does not
  // load.
  if (DriverFileName(DriverName)) library_ = platform::TSharedLibrary::Load(driverPath_);
  if (library_) {
    init_ = library_->Entry<TInit>(kEntryInit);
    writeQuestion_ = library_->Entry<TWriteQuestion>(kEntryWriteQuestion);
    readAnswer_ = library_->Entry<TReadAnswer>(kEntryReadAnswer);
    driverInfo_ = library_->Entry<TDriverInfo>(kEntryDriverInfo);
    done_ = library_->Entry<TDone>(kEntryDone);
  }
  // A library without one of the entry points is no driver: the thread
  // would call through a null pointer.
  if (!library_ || init_ == nullptr || writeQuestion_ == nullptr || readAnswer_ == nullptr ||
      driverInfo_ == nullptr || done_ == nullptr)
    throw EDriverError(FormatMessage("Zła nazwa drivera: %s", driverPath_.c_str()));
  // Started last, because the thread may enter Execute before this constructor returns and needs
  // the entry points, the port and the calibration in place.
  reader_ = std::make_unique<TReader>(*this);
  reader_->Start();
}

TDigitizer::~TDigitizer() {
  *alive_ = false;
  // The thread calls into both the port and the driver, so it is stopped and waited for before
  // either is released. The driver goes last: unloading it earlier would leave the thread's
  // function pointers aimed at unmapped code.
  Stop();
  WaitFor();
  reader_.reset();
  port_.reset();
  library_.reset();
}

void TDigitizer::SetCalibration(const TAffineMatrix& Rec) {
  // The matrix has several coefficients; without the lock the reader thread could transform a
  // point with a mix of old and new ones.
  std::lock_guard lock(calibrationMutex_);
  calibration_ = Rec;
}

TAffineMatrix TDigitizer::Calibration() const {
  std::lock_guard lock(calibrationMutex_);
  return calibration_;
}

void TDigitizer::Stop() {
  // The flag is set before the wake-up, so that a read returning because of Wake already finds the
  // request.
  stop_ = true;
  if (reader_) reader_->Terminate();
  port_->Wake();
  port_->Flush();
}

void TDigitizer::WaitFor() {
  if (reader_) reader_->WaitFor();
}

bool TDigitizer::Finished() const { return finished_; }

bool TDigitizer::StopRequested() const { return stop_; }

void TDigitizer::Execute() {
  std::uint32_t code = kDigitizerEndNormal;
  bool postEnd = true;
  bool opened = false;
  try {
    // ReadLoop sets opened through its reference parameter, so the cleanup below knows about the
    // open port even when the loop leaves by an exception and returns nothing.
    postEnd = ReadLoop(opened);
  } catch (const EAbort&) {
    code = kDigitizerEndAborted;
  } catch (...) {
    code = kDigitizerEndError;
    // Shown by the GUI thread; the thread waits until the user has read it.
    const std::exception_ptr error = std::current_exception();
    try {
      platform::Synchronize([error] { platform::Application().HandleException(error); });
    } catch (...) {
      // The message could not be shown: the end code still says so.
    }
  }
  // Init is called directly after the port opens, so an open port also means Done is due. This
  // holds on error paths too, such as an Init that returned an unusable length.
  if (opened) {
    port_->Close();
    done_();
  }
  // Kind in the high word, end code in the low one: an error gives (4 << 16) | 2 = 0x40002.
  if (postEnd) platform::PostMessage(window_, WM_DIGITIZER, (kDigitizerEnded << 16) | code, 0);
  // Set before the report is queued, so the owner's handler finds Finished() true.
  finished_ = true;
  // The owner may destroy this object in the report: the report carries its
  // own copy of the handler and does nothing for an object already gone.
  std::shared_ptr<bool> alive = alive_;
  std::function<void(TDigitizer*)> report = onTerminate_;
  TDigitizer* self = this;
  platform::QueueCall([alive, report, self] {
    if (*alive && report) report(self);
  });
}

void TDigitizer::RaisePortError(const char* What) {
  throw ETolvikaError(FormatMessage("%s portu COM%d (%s): %s", What, static_cast<int>(portNumber_), device_.c_str(),
                                    platform::SerialErrorText(port_->SystemError()).c_str()));
}

bool TDigitizer::ReadLoop(bool& PortOpened) {
  if (!port_->Open(device_)) {
    if (port_->Failure() == platform::TSerialFailure::Busy)
      throw ETolvikaError(
          FormatMessage("Port COM%d zajęty przez inne urządzenie/aplikację", static_cast<int>(portNumber_)));
    RaisePortError("Nie można otworzyć");
  }
  // From here on Execute closes the port and calls Done, whatever happens below.
  PortOpened = true;

  // Zeroed beforehand, so a field that the driver leaves alone reads as 0 and not as stack
  // contents.
  std::uint8_t settings[kDigitizerSettingsSize + 1] = {};
  // The port must be open already, since the driver is given its descriptor; the line settings can
  // be applied only afterwards, because this call supplies them. The return value is the length of
  // one tablet answer in bytes.
  const std::int32_t length = init_(port_->Descriptor(), settings);
  // An answer of no bytes would make the loop below ask the driver for ever
  // without consuming anything; one longer than the buffer cannot be read.
  if (length < 1 || length > kDigitizerBufferSize)
    throw ETolvikaError(FormatMessage("Sterownik digitizera %s podał niepoprawną długość odpowiedzi tabletu: %d "
                                      "(dozwolone od 1 do %d)",
                                      driverName_.c_str(), static_cast<int>(length),
                                      static_cast<int>(kDigitizerBufferSize)));
  platform::TSerialSettings line;
  // Copied bytewise because the byte array need not be aligned for a 32-bit read.
  std::memcpy(&line.BaudRate, settings, sizeof line.BaudRate);
  line.ByteSize = settings[4];
  line.Parity = settings[5];
  line.StopBits = settings[6];
  if (!port_->Apply(line)) {
    if (port_->Failure() == platform::TSerialFailure::BadSetting)
      throw ETolvikaError(FormatMessage("Sterownik digitizera %s podał ustawienia, których port COM%d nie przyjmuje: "
                                        "%u b/s, bity danych %d, parzystość %d, bity stopu %d",
                                        driverName_.c_str(), static_cast<int>(portNumber_), line.BaudRate,
                                        line.ByteSize, line.Parity, line.StopBits));
    RaisePortError("Nie można ustawić");
  }

  const auto answerLength = static_cast<std::size_t>(length);
  std::uint8_t buffer[kDigitizerBufferSize];
  std::uint8_t question[kDigitizerBufferSize];
  // Bytes 0 to filled - 1 of buffer are received but not yet consumed. The count lives outside the
  // loop, so the start of an answer left over from one round is completed in the next.
  std::size_t filled = 0;
  while (!StopRequested()) {
    std::memset(question, 0, sizeof question);
    const std::int32_t asked = writeQuestion_(question);
    if (asked > 0) {
      // A driver claiming more than the buffer holds is cut to the buffer: 600 becomes 512. Zero
      // or a negative count means there is nothing to ask, and the round goes straight to reading.
      const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(asked), sizeof question);
      if (port_->Write(question, size, kPortTimeoutMs) == platform::TSerialPort::kError)
        RaisePortError("Błąd zapisu do");
    }

    while (filled < answerLength) {
      // Reads as much as there is room for, so several answers may arrive at once. The room is
      // never zero here: filled is below answerLength, which is at most the buffer size. A read
      // that brings no bytes and no error just goes round again, so a silent tablet does not end
      // the thread.
      const long got = port_->Read(buffer + filled, sizeof buffer - filled, kPortTimeoutMs);
      if (StopRequested() || got == platform::TSerialPort::kWoken) return false;
      if (got == platform::TSerialPort::kError) RaisePortError("Błąd odczytu z");
      if (got > 0) filled += static_cast<std::size_t>(got);
    }

    std::size_t pos = 0;
    // With answers of 5 bytes and 12 received, two readings that use 5 each bring pos to 10; the 2
    // bytes left are too few for a third and stay for the next round.
    while (filled - pos >= answerLength) {
      if (StopRequested()) return false;
      TDigitizerReading reading;
      const std::size_t remaining = filled - pos;
      const std::int32_t used = readAnswer_(buffer + pos, static_cast<std::int32_t>(remaining), &reading);
      // A driver that consumes nothing would be given the same bytes for
      // ever.
      if (used == 0)
        throw ETolvikaError(FormatMessage("Sterownik digitizera %s nie przyjął żadnego bajtu odpowiedzi tabletu",
                                          driverName_.c_str()));
      // A negative result skips that many bytes without giving a reading, so -1 drops one byte and
      // tries again from the next. The value is widened before negation because the smallest
      // 32-bit integer has no positive counterpart, and the step is limited to the bytes present
      // so that pos cannot pass filled.
      const std::int64_t magnitude = used < 0 ? -static_cast<std::int64_t>(used) : used;
      pos += std::min<std::size_t>(static_cast<std::size_t>(magnitude), remaining);
      // The second argument tells whether another complete answer is already waiting in the
      // buffer.
      if (used > 0) HandleReading(reading, filled - pos >= answerLength);
    }
    // The ranges may overlap, which memmove allows and memcpy does not.
    std::memmove(buffer, buffer + pos, filled - pos);
    filled -= pos;
  }
  return true;
}

void TDigitizer::HandleReading(const TDigitizerReading& R, bool More) {
  const TRealPoint point{R.X, R.Y};
  const bool same = More || SameRealPoint(point, TRealPoint{last_.X, last_.Y});
  // anyPoint_ makes the first reading go through the calibration even when it equals the zero
  // position that last_ starts with.
  if (!same || !anyPoint_) {
    lastPoint_ = AffineTransformPoint(Calibration(), point);
    anyPoint_ = true;
  }
  const std::uint32_t before = static_cast<std::uint32_t>(last_.Buttons) & kButtonMask;
  const std::uint32_t now = static_cast<std::uint32_t>(R.Buttons) & kButtonMask;
  // The changed bits are split by their former state. With before = 0011 and now = 0110 the
  // changes are 0101: released is 0001, pressed is 0100, and button 2, held throughout, is in
  // neither.
  const std::uint32_t released = (now ^ before) & before;
  const std::uint32_t pressed = (now ^ before) & now;
  bool sent = false;
  // One reading can give both messages, and the release goes first. Each carries just the buttons
  // that changed, whereas a movement carries those held.
  if (released != 0) {
    Send((kDigitizerReleased << 16) | released, lastPoint_);
    sent = true;
  }
  if (pressed != 0) {
    Send((kDigitizerPressed << 16) | pressed, lastPoint_);
    sent = true;
  }
  // A movement is reported only when no button message went out for this reading, the position
  // differs and no further answer is waiting; a backlog therefore does not flood the window with
  // movements. The pause follows movements alone, so button messages are not slowed by it.
  if (!sent && !same) {
    Send((kDigitizerMoved << 16) | now, lastPoint_);
    std::this_thread::sleep_for(kMovementPause);
  }
  last_ = R;
}

void TDigitizer::Send(std::uint32_t WParam, const TRealPoint& P) {
  // Each message carries its own copy of the point: however long the GUI
  // thread is busy, no later reading overwrites it.
  const platform::HWND window = window_;
  // The queued call holds the point by value, since the reader may have moved on by the time it
  // runs. The address passed on is that of a local, so a handler that needs the point later must
  // copy it.
  platform::QueueCall([window, WParam, P] {
    TRealPoint copy = P;
    platform::SendMessage(window, WM_DIGITIZER, WParam, reinterpret_cast<std::intptr_t>(&copy));
  });
}

std::string DigitizerDriverFolder() {
  const std::string& folder = DriverFolderOverride();
  // The result ends in a slash on each path because callers append the file name directly.
  if (!folder.empty()) return folder.back() == '/' ? folder : folder + "/";
  return platform::JoinPath(platform::ProgramFolder(), "drivers") + "/";
}

void SetDigitizerDriverFolder(const std::string& Folder) { DriverFolderOverride() = Folder; }

void ListDigitizerDrivers(std::vector<TDigitizerDriverInfo>& List) {
  List.clear();
  const std::string folder = DigitizerDriverFolder();
  std::vector<platform::FolderEntry> entries;
  platform::ListFolder(folder, "*.so", entries);
  for (const platform::FolderEntry& entry : entries) {
    if (entry.isDirectory) continue;
    // The library is held for one pass of the loop only, so the description has to be copied into
    // a string before the pass ends.
    std::unique_ptr<platform::TSharedLibrary> library = platform::TSharedLibrary::Load(folder + entry.name);
    if (!library) continue;
    auto* info = library->Entry<void(std::uint8_t*)>(kEntryDriverInfo);
    // The same five names the constructor insists on, checked before the driver's code is called.
    if (info == nullptr || library->Symbol(kEntryInit) == nullptr || library->Symbol(kEntryWriteQuestion) == nullptr ||
        library->Symbol(kEntryReadAnswer) == nullptr || library->Symbol(kEntryDone) == nullptr)
      continue;
    std::uint8_t text[kInfoBufferSize] = {};
    info(text);
    // The length byte can say up to 255, so it is limited to the text's maximum: 200 is read as
    // 152 characters.
    const std::size_t size = std::min<std::size_t>(text[0], kDigitizerInfoChars);
    List.push_back({platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(text + 1), size)),
                    entry.name});
  }
  if (List.empty())
    throw EDriverError(FormatMessage("Nie znaleziono driver`ów digitizera. Katalog %s", folder.c_str()));
}

// TDigitizerCfg

TDigitizerCfg::TDigitizerCfg() {
  // The arrays are indexed by the button or port number itself, which leaves Buttons[0],
  // Buttons[1] and Devices[0] unused and empty.
  for (std::int32_t n = kFirstButton; n <= kLastButton; ++n) Buttons[static_cast<std::size_t>(n)] = kDefaultKeys;
  for (std::int32_t n = 1; n <= kPorts; ++n) Devices[static_cast<std::size_t>(n)] = DefaultDevice(n);
}

// The values are listed by hand here and in AssignFrom. A new setting left out here would fall
// back to its default in each clone, and one left out there would be neither compared nor copied.
TDigitizerCfg::TDigitizerCfg(const TDigitizerCfg& Source)
    : TParametryConf(Source),
      Buttons(Source.Buttons),
      Driver(Source.Driver),
      Port(Source.Port),
      ScreenSave(Source.ScreenSave),
      Sound(Source.Sound),
      Devices(Source.Devices) {}

std::unique_ptr<TParametryConf> TDigitizerCfg::Clone() const { return std::make_unique<TDigitizerCfg>(*this); }

bool TDigitizerCfg::AssignFrom(TParametryConf* Source) {
  // The cast gives null for a group of another type as well as for a null Source; both leave this
  // group untouched.
  auto* source = dynamic_cast<TDigitizerCfg*>(Source);
  if (source == nullptr || source == this) return false;
  // Compared before the assignments, after which the two groups would no longer differ.
  const bool changed = Buttons != source->Buttons || Driver != source->Driver || Port != source->Port ||
                       ScreenSave != source->ScreenSave || Sound != source->Sound || Devices != source->Devices;
  Buttons = source->Buttons;
  Driver = source->Driver;
  Port = source->Port;
  ScreenSave = source->ScreenSave;
  Sound = source->Sound;
  Devices = source->Devices;
  return changed;
}

void TDigitizerCfg::Read(const platform::TIniFile& Ini) {
  // Kept as written, whatever it names: the digitizer's start says what is
  // wrong with it rather than the setting vanishing unseen.
  Driver = Ini.ReadString(kSection, kKeyDriver, "");
  // The number is not checked against kPorts. A 7 in the file stays 7: the dialog shows no
  // selection for it, FromDialog keeps it if none is made, and PortDevice gives it /dev/ttyS6.
  Port = Ini.ReadInteger(kSection, kKeyPort, kDefaultPort);
  ScreenSave = Ini.ReadBool(kSection, kKeyScreenSave, true);
  Sound = Ini.ReadBool(kSection, kKeySound, true);
  for (std::int32_t n = kFirstButton; n <= kLastButton; ++n)
    Buttons[static_cast<std::size_t>(n)] = Ini.ReadString(kSection, kKeyButton + std::to_string(n), kDefaultKeys);
  // An empty device path would name no serial line to open: it reads as
  // the port's default, as a missing key does.
  for (std::int32_t n = 1; n <= kPorts; ++n) {
    std::string device = Ini.ReadString(kSection, kKeyDevice + std::to_string(n), DefaultDevice(n));
    Devices[static_cast<std::size_t>(n)] = device.empty() ? DefaultDevice(n) : std::move(device);
  }
}

void TDigitizerCfg::Write(platform::TIniFile& Ini) const {
  TWriteSteps steps;
  steps.Run([&] { Ini.WriteString(kSection, kKeyDriver, Driver); });
  steps.Run([&] { Ini.WriteInteger(kSection, kKeyPort, Port); });
  steps.Run([&] { Ini.WriteBool(kSection, kKeyScreenSave, ScreenSave); });
  steps.Run([&] { Ini.WriteBool(kSection, kKeySound, Sound); });
  for (std::int32_t n = kFirstButton; n <= kLastButton; ++n)
    steps.Run([&] { Ini.WriteString(kSection, kKeyButton + std::to_string(n), Buttons[static_cast<std::size_t>(n)]); });
  for (std::int32_t n = 1; n <= kPorts; ++n)
    steps.Run([&] { Ini.WriteString(kSection, kKeyDevice + std::to_string(n), Devices[static_cast<std::size_t>(n)]); });
  steps.Finish();
}

void TDigitizerCfg::ToDialog(TConfigDialogBase& Dialog) const {
  auto* page = dynamic_cast<TDigitizerPageI*>(&Dialog);
  if (page == nullptr) return;
  page->SelectDriver(Driver);
  // The list counts from 0: port 2 selects entry 1, and a port outside 1 to 4 selects nothing
  // (-1).
  page->SetPortIndex(Port >= 1 && Port <= kPorts ? Port - 1 : -1);
  page->SetScreenSaveChecked(ScreenSave);
  page->SetSoundChecked(Sound);
  for (std::int32_t n = kFirstButton; n <= kLastButton; ++n)
    page->SetButtonKeysText(n, Buttons[static_cast<std::size_t>(n)]);
}

void TDigitizerCfg::FromDialog(TConfigDialogBase& Dialog) {
  auto* page = dynamic_cast<TDigitizerPageI*>(&Dialog);
  if (page == nullptr) return;
  bool changed = false;
  // Assigns only on a difference and records it, so confirming an untouched page leaves changed
  // false.
  auto take = [&changed](auto& Field, auto Value) {
    if (Field != Value) {
      Field = std::move(Value);
      changed = true;
    }
  };
  // A list without a selection (no driver installed, a port number the list
  // does not show) keeps the setting rather than losing it.
  std::string driver = page->SelectedDriver();
  if (!driver.empty()) take(Driver, std::move(driver));
  const int portIndex = page->PortIndex();
  if (portIndex >= 0 && portIndex < kPorts) take(Port, static_cast<std::int32_t>(portIndex + 1));
  take(ScreenSave, page->ScreenSaveChecked());
  take(Sound, page->SoundChecked());
  for (std::int32_t n = kFirstButton; n <= kLastButton; ++n)
    take(Buttons[static_cast<std::size_t>(n)], page->ButtonKeysText(n));
  // Notified once, after the last field is taken, so a listener sees the complete new settings.
  if (changed) NotifyChanged();
}

const std::string& TDigitizerCfg::GetButtonKeys(std::int32_t N) const {
  // Static because the function returns a reference, which must outlive the call for an invalid
  // number too.
  static const std::string kNone;
  if (N < kFirstButton || N > kLastButton) return kNone;
  return Buttons[static_cast<std::size_t>(N)];
}

std::string TDigitizerCfg::PortDevice(std::int32_t PortNumber) const {
  if (PortNumber < 1) return "";
  if (PortNumber <= kPorts) return Devices[static_cast<std::size_t>(PortNumber)];
  return DefaultDevice(PortNumber);
}

void TDigitizerCfg::Signal() const {
  if (Sound) StartBeep(kBeepFrequency, kBeepDuration);
}

TDigitizerCfg& DigitizerCfg() {
  TGlobalnaKonfiguracja& global = GlobalnaKonfiguracja();
  // The lookup comes first, so a group already registered, with its values, is used; a new one
  // with default values is handed over only when none is found.
  if (auto* group = global.FindGroup<TDigitizerCfg>()) return *group;
  return *global.GetGroup(std::make_unique<TDigitizerCfg>());
}
