// The program's automation object on the user's session bus, in place of an
// out-of-process automation server: outside programs call the interface
// kAutomationInterface of the object kAutomationPath under the well-known
// name kAutomationService, and each call is answered by a service the
// program implements (TAutomationService).
//
// The interface has two methods:
//   LotExists(s BaseId, s LotName, b OnlyMain) -> i Value
//   LotArea(s BaseId, s LotName, b OnlyMain, d Area, d AreaP)
//     -> (i Value, d Area, d AreaP)
// with Value one of TLotExists. A refusal reaches the caller as the error
// kAutomationRefused, any other failure as kAutomationFailed; both carry the
// Polish message as the error text. The library, enumeration, interface and
// class identifiers are published as annotations of the interface in the
// object's introspection data.
//
// The server (TAutomationServer) takes every call off the bus, queues it and
// hands the calls to the service one at a time on the GUI thread through
// its event loop; a call that arrives while another is being answered (the
// answer runs a nested loop: a message box, a window opening) waits until
// that one is done. The caller's unique bus name travels with every call,
// and the service is told when a caller leaves the bus.
//
// Besides, the command-line switches of an automation server
// (FindServerSwitch) and the service file that lets the bus start the
// program for a client (RegisterAutomationServer / UnregisterAutomationServer),
// and a client (CallAutomation) for the program's own command-line tool.
//
// Threads: TAutomationServer and its service on the GUI thread only; the
// server does not own the service (the service outlives it). The switches,
// the service file and the client may be used from any one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

inline constexpr char kAutomationService[] = "Tlvk.Info";
inline constexpr char kAutomationPath[] = "/Info";
inline constexpr char kAutomationInterface[] = "Tlvk.IInfo";
inline constexpr char kAutomationRefused[] = "Tlvk.Error.ServerDisabled";
inline constexpr char kAutomationFailed[] = "Tlvk.Error.Failed";

// The identifiers of the automation library and its members.
inline constexpr char kAutomationLibraryId[] = "{77213287-075D-488B-A76D-0D9254813B77}";
inline constexpr char kAutomationEnumId[] = "{7721328A-075D-488B-A76D-0D9254813B77}";
inline constexpr char kAutomationInterfaceId[] = "{77213288-075D-488B-A76D-0D9254813B77}";
inline constexpr char kAutomationClassId[] = "{77213289-075D-488B-A76D-0D9254813B77}";

// A string argument longer than this (in bytes) is refused before the
// service sees it.
inline constexpr std::size_t kMaxAutomationArgument = 65536;
// Calls waiting beyond this many are answered with kAutomationFailed at
// once.
inline constexpr std::size_t kMaxQueuedAutomationCalls = 64;

// The answer values of both methods.
enum TLotExists : std::int32_t {
  exLotNotExists = 0,
  exMainLot = 1,
  exExtraLot = 2,
};

enum class TAutomationStatus {
  Done,     // Value (and the areas) answer the call
  Refused,  // the program is not ready; Message says why
  Failed,   // anything else that went wrong; Message says what
};

struct TAutomationReply {
  TAutomationStatus Status = TAutomationStatus::Done;
  std::int32_t Value = exLotNotExists;
  double Area = 0;
  double AreaP = 0;
  std::string Message;
};

// What the program answers. Caller is the caller's unique bus name (any
// text that tells callers apart). Called on the GUI thread, one call at a
// time; an exception that leaves a method becomes kAutomationFailed with
// its text.
class TAutomationService {
 public:
  virtual ~TAutomationService() = default;
  virtual TAutomationReply LotExists(const std::string& Caller, const std::string& BaseId,
                                     const std::string& LotName, bool OnlyMain) = 0;
  // Area and AreaP are the caller's values of the two in/out arguments.
  virtual TAutomationReply LotArea(const std::string& Caller, const std::string& BaseId,
                                   const std::string& LotName, bool OnlyMain, double Area, double AreaP) = 0;
  // Caller left the bus; what was kept for it may go. The base does
  // nothing.
  virtual void CallerGone(const std::string& Caller) {}
};

class TAutomationServer {
 public:
  explicit TAutomationServer(TAutomationService& Service);
  // Gives the name and the object up; calls still queued get
  // kAutomationFailed.
  ~TAutomationServer();
  TAutomationServer(const TAutomationServer&) = delete;
  TAutomationServer& operator=(const TAutomationServer&) = delete;

  // Connects to the bus at BusAddress (empty: SessionBusAddress()),
  // registers the object and takes the well-known name.
  // False with Error (Polish) when there is no bus, the object cannot be
  // registered or another program holds the name; the server then serves
  // nothing. Needs the application object (EnsureApplication).
  bool Start(std::string& Error, const std::string& BusAddress = {});
  bool Started() const;
  // The unique bus name of the server's own connection ("" before Start).
  std::string UniqueName() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The address of the user's session bus: DBUS_SESSION_BUS_ADDRESS when it
// is set, else the socket "$XDG_RUNTIME_DIR/bus" when there is one; empty
// when neither names a bus. No bus is ever launched for the program: a
// launch helper can keep the caller waiting without end (the GUI thread,
// at start) and leaves a bus daemon of its own behind.
std::string SessionBusAddress();

// The automation switches of a command line: "/REGSERVER", "/UNREGSERVER",
// "/AUTOMATION" and "/EMBEDDING", with "/" or "-" before them, in any
// letter case. The first of them among the arguments counts.
enum class TServerSwitch { None, RegServer, UnregServer, Automation };
TServerSwitch FindServerSwitch(int argc, const char* const* argv);

// The bus's service file for kAutomationService in the user's data folder:
// "$XDG_DATA_HOME/dbus-1/services/Tlvk.Info.service", with
// "~/.local/share" when XDG_DATA_HOME is not set or not an absolute path.
// Empty when neither that nor HOME gives an absolute folder.
std::string AutomationServiceFile();
// The text of the service file: the name, and the command Program
// "/AUTOMATION" (the program quoted when it holds anything but letters,
// digits and "/._+-").
std::string AutomationServiceText(const std::string& Program);
// Writes the service file (folders made as needed; written under another
// name, then renamed over it). False with Error (Polish) when it cannot be
// written; a file already there is then left as it was.
bool RegisterAutomationServer(const std::string& Program, std::string& Error);
// Removes the service file; a file that is not there is no error. False
// with Error (Polish) when it cannot be removed.
bool UnregisterAutomationServer(std::string& Error);

// The program's own file ("/proc/self/exe" resolved); empty when unknown.
std::string ProgramFile();

// One call of the client: Method "LotExists" or "LotArea", the arguments,
// and for LotArea the two in/out values.
struct TAutomationCall {
  std::string Method;
  std::string BaseId;
  std::string LotName;
  bool OnlyMain = false;
  double Area = 0;
  double AreaP = 0;
};

// Calls the object on the bus at BusAddress (empty: the session bus) and
// waits up to TimeoutMs for the answer. A refusal comes back as Refused,
// an error of the object as Failed, and a bus that cannot be reached, a
// program that does not answer or a wrong answer as Failed with a Polish
// message. Without an application object it makes one for the call; a
// program that makes its own later calls it only after that.
TAutomationReply CallAutomation(const TAutomationCall& Call, const std::string& BusAddress = {},
                                int TimeoutMs = 25000);

}  // namespace platform
