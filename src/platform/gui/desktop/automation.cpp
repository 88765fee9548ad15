/*
 * Offers two lot queries as a D-Bus object, calls them as a client, and writes or removes the
 * service file that lets the bus start the program. A call passes handleMessage, which checks it
 * and queues it under the mutex, then ServeQueue and Answer on the object's thread, where the
 * service is asked and the reply sent. Start connects, registers the object and then the name;
 * destruction undoes this and answers the calls still waiting. Server and client share the bus
 * address lookup, the error names and the connection counter.
 */
#include "platform/gui/desktop/automation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "platform/files/files.h"

namespace platform {

namespace {

// Both directions go through UTF-8, so the length of the std::string counts bytes, not characters.
QString Q(const std::string& Text) { return QString::fromStdString(Text); }
std::string S(const QString& Text) { return Text.toStdString(); }

const std::string kNoSessionBus = "Brak magistrali sesji D-Bus";

// A value of a bus address: bytes other than ASCII letters and digits and
// the characters -_/.\* as "%" and two hex digits.
std::string EscapeBusAddressValue(const std::string& Value) {
  static const char kHex[] = "0123456789abcdef";
  std::string escaped;
  for (const char c : Value) {
    const auto byte = static_cast<unsigned char>(c);
    // The test for zero is needed because strchr also finds the terminating zero. A space, byte
    // 0x20, becomes %20; the two UTF-8 bytes of "ą", 0xC4 0x85, become %c4%85.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       (c != '\0' && std::strchr("-_/.\\*", c) != nullptr);
    if (plain) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    }
  }
  return escaped;
}

// The interface as the object describes itself, the identifiers of the
// library, its enumeration, the interface and the class as annotations.
QString InterfaceXml() {
  // Qt does not check a virtual object against its description, so this text has to be kept in
  // step by hand: the in arguments spell the ssb and ssbdd of handleMessage, the out ones the i
  // and idd that Answer sends and the client expects.
  return QStringLiteral(
             "  <interface name=\"%1\">\n"
             "    <annotation name=\"Tlvk.Library\" value=\"Tlvk\"/>\n"
             "    <annotation name=\"Tlvk.LibraryHelp\" value=\"Tlvk Library\"/>\n"
             "    <annotation name=\"Tlvk.LibraryVersion\" value=\"1.0\"/>\n"
             "    <annotation name=\"Tlvk.LibraryId\" value=\"%2\"/>\n"
             "    <annotation name=\"Tlvk.InterfaceName\" value=\"IInfo\"/>\n"
             "    <annotation name=\"Tlvk.InterfaceId\" value=\"%3\"/>\n"
             "    <annotation name=\"Tlvk.ClassName\" value=\"Info\"/>\n"
             "    <annotation name=\"Tlvk.ClassId\" value=\"%4\"/>\n"
             "    <annotation name=\"Tlvk.ProgId\" value=\"%5\"/>\n"
             "    <annotation name=\"Tlvk.EnumName\" value=\"TLotExists\"/>\n"
             "    <annotation name=\"Tlvk.EnumId\" value=\"%6\"/>\n"
             "    <annotation name=\"Tlvk.EnumValues\" value=\"exLotNotExists=0 exMainLot=1 exExtraLot=2\"/>\n"
             "    <method name=\"LotExists\">\n"
             "      <annotation name=\"Tlvk.DispId\" value=\"1\"/>\n"
             "      <arg name=\"BaseId\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"LotName\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"OnlyMain\" type=\"b\" direction=\"in\"/>\n"
             "      <arg name=\"Value\" type=\"i\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"LotArea\">\n"
             "      <annotation name=\"Tlvk.DispId\" value=\"2\"/>\n"
             "      <arg name=\"BaseId\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"LotName\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"OnlyMain\" type=\"b\" direction=\"in\"/>\n"
             "      <arg name=\"Area\" type=\"d\" direction=\"in\"/>\n"
             "      <arg name=\"AreaP\" type=\"d\" direction=\"in\"/>\n"
             "      <arg name=\"Value\" type=\"i\" direction=\"out\"/>\n"
             "      <arg name=\"Area\" type=\"d\" direction=\"out\"/>\n"
             "      <arg name=\"AreaP\" type=\"d\" direction=\"out\"/>\n"
             "    </method>\n"
             "  </interface>\n")
      .arg(QLatin1String(kAutomationInterface), QLatin1String(kAutomationLibraryId),
           QLatin1String(kAutomationInterfaceId), QLatin1String(kAutomationClassId),
           QLatin1String(kAutomationService), QLatin1String(kAutomationEnumId));
}

// Qt finds connections by name within the process, so a reused name could hand out an existing
// connection. Server and client draw from this one counter, and being atomic it gives concurrent
// callers different numbers.
std::atomic<int> connectionCounter{0};

QDBusMessage ErrorFor(const QDBusMessage& Message, const TAutomationReply& Reply) {
  return Message.createErrorReply(
      QLatin1String(Reply.Status == TAutomationStatus::Refused ? kAutomationRefused : kAutomationFailed),
      Q(Reply.Message));
}

}  // namespace

// The object on the bus. The bus may hand messages over on its own thread:
// they are queued under the lock and taken off the queue on the GUI thread
// (the object lives there), one at a time.
struct TAutomationServer::TImpl : public QDBusVirtualObject {
  explicit TImpl(TAutomationService& AService) : service(AService) {}
  ~TImpl() override {
    // A server that never started has nothing to undo here, since a failed Start has already
    // dropped its connection.
    if (!started) return;
    // No call is taken any more; those still waiting are answered.
    connection.unregisterObject(QLatin1String(kAutomationPath));
    connection.unregisterService(QLatin1String(kAutomationService));
    std::deque<QDBusMessage> left;
    {
      // The queue is swapped out under the lock and answered without it, so sending does not hold
      // up a thread that needs the lock.
      std::lock_guard<std::mutex> lock(mutex);
      left.swap(queue);
    }
    TAutomationReply closing;
    closing.Status = TAutomationStatus::Failed;
    closing.Message = "Program kończy pracę";
    for (const QDBusMessage& message : left) connection.send(ErrorFor(message, closing));
    watcher.reset();
    QDBusConnection::disconnectFromBus(connectionName);
  }

  QString introspect(const QString& path) const override {
    if (path != QLatin1String(kAutomationPath)) return {};
    return InterfaceXml();
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& /*bus*/) override {
    // False leaves the message to Qt, which handles introspection and answers what nobody took
    // with an error; true means a reply was sent here or will follow from the queue.
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    if (message.path() != QLatin1String(kAutomationPath)) return false;
    const QString interface = message.interface();
    if (!interface.isEmpty() && interface != QLatin1String(kAutomationInterface)) return false;
    const QString member = message.member();
    if (member != QLatin1String("LotExists") && member != QLatin1String("LotArea")) {
      connection.send(message.createErrorReply(
          QDBusError::UnknownMethod,
          QStringLiteral("Nieznana metoda %1 interfejsu %2").arg(member, QLatin1String(kAutomationInterface))));
      return true;
    }
    const QString signature = message.signature();
    const bool area = member == QLatin1String("LotArea");
    // An exact match, which Answer relies on when it reads arguments by position: LotExists called
    // with ssbdd is turned down, not cut short.
    if (signature != (area ? QLatin1String("ssbdd") : QLatin1String("ssb"))) {
      connection.send(message.createErrorReply(
          QDBusError::InvalidArgs,
          QStringLiteral("Złe argumenty wywołania %1: oczekiwano (%2), otrzymano (%3)")
              .arg(member, area ? QLatin1String("ssbdd") : QLatin1String("ssb"), signature)));
      return true;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Size check and push share one lock, so calls arriving together cannot take the queue past
      // the limit. A call over it gets an error at once instead of waiting.
      if (queue.size() >= kMaxQueuedAutomationCalls) {
        TAutomationReply busy;
        busy.Status = TAutomationStatus::Failed;
        busy.Message = "Zbyt wiele oczekujących wywołań";
        connection.send(ErrorFor(message, busy));
        return true;
      }
      queue.push_back(message);
    }
    // Queued even when already on the object's thread, so the service does not run inside the bus
    // callback. Each accepted call posts one ServeQueue; if an earlier run has emptied the queue,
    // the later one finds nothing and ends.
    QMetaObject::invokeMethod(this, [this] { ServeQueue(); }, Qt::QueuedConnection);
    return true;
  }

  // Answers the queued calls in turn; a call made while one is answered
  // (a nested event loop) waits for it.
  void ServeQueue() {
    // The flag is used on the object's thread alone and needs no lock. A nested run returns here
    // and leaves its calls to the outer loop, which looks at the queue again after each answer.
    if (serving) return;
    serving = true;
    for (;;) {
      QDBusMessage message;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) break;
        message = queue.front();
        queue.pop_front();
      }
      Answer(message);
    }
    serving = false;
  }

  void Answer(const QDBusMessage& message) {
    const QString caller = message.service();
    // insert reports true only for a new name, so a caller is watched once however many calls it
    // makes, until CallerLeft forgets it.
    if (!caller.isEmpty() && watched.insert(S(caller)).second && watcher) watcher->addWatchedService(caller);
    const QVariantList args = message.arguments();
    TAutomationReply reply;
    const std::string base = S(args.value(0).toString());
    const std::string lot = S(args.value(1).toString());
    // The limit counts UTF-8 bytes and is inclusive. An oversized argument does not reach the
    // service.
    if (base.size() > kMaxAutomationArgument || lot.size() > kMaxAutomationArgument) {
      reply.Status = TAutomationStatus::Failed;
      reply.Message = "Zbyt długi argument wywołania";
    } else {
      const bool onlyMain = args.value(2).toBool();
      const bool area = message.member() == QLatin1String("LotArea");
      // Exceptions of the service become error replies here, as none may escape into Qt's event
      // loop. The handlers reset the reply first, so nothing half-filled is left in it.
      try {
        if (area)
          reply = service.LotArea(S(caller), base, lot, onlyMain, args.value(3).toDouble(), args.value(4).toDouble());
        else
          reply = service.LotExists(S(caller), base, lot, onlyMain);
      } catch (const std::exception& error) {
        reply = {};
        reply.Status = TAutomationStatus::Failed;
        reply.Message = error.what();
      } catch (...) {
        reply = {};
        reply.Status = TAutomationStatus::Failed;
        reply.Message = "Nieznany błąd";
      }
      if (reply.Status == TAutomationStatus::Done) {
        QVariantList out;
        // The types fix the signature the client checks: a 32-bit integer is i and a double is d,
        // so LotArea answers idd.
        out << QVariant::fromValue<qint32>(reply.Value);
        if (area) out << QVariant(reply.Area) << QVariant(reply.AreaP);
        connection.send(message.createReply(out));
        return;
      }
    }
    connection.send(ErrorFor(message, reply));
  }

  void CallerLeft(const QString& Caller) {
    // Runs when a caller's bus name disappears. Forgetting the name keeps the set from growing
    // with clients long gone; the service is told last.
    watched.erase(S(Caller));
    if (watcher) watcher->removeWatchedService(Caller);
    service.CallerGone(S(Caller));
  }

  TAutomationService& service;
  QString connectionName;
  QDBusConnection connection{QString()};
  std::unique_ptr<QDBusServiceWatcher> watcher;
  std::set<std::string> watched;
  // Set as the last step of Start, so it means that connection, object, name and watcher are all
  // in place; the destructor and UniqueName depend on that.
  bool started = false;
  bool serving = false;
  std::mutex mutex;
  std::deque<QDBusMessage> queue;
};

TAutomationServer::TAutomationServer(TAutomationService& Service) : impl_(std::make_unique<TImpl>(Service)) {}

TAutomationServer::~TAutomationServer() = default;

// A call after success changes nothing and returns true. A failure undoes the steps already taken,
// leaves the reason in Error and allows another try, which uses a new connection name.
bool TAutomationServer::Start(std::string& Error, const std::string& BusAddress) {
  TImpl& d = *impl_;
  if (d.started) return true;
  d.connectionName = QStringLiteral("tolvika-automation-%1").arg(++connectionCounter);
  const std::string address = BusAddress.empty() ? SessionBusAddress() : BusAddress;
  if (address.empty()) {
    Error = kNoSessionBus;
    return false;
  }
  d.connection = QDBusConnection::connectToBus(Q(address), d.connectionName);
  if (!d.connection.isConnected()) {
    const QString why = d.connection.lastError().message();
    Error = kNoSessionBus + (why.isEmpty() ? std::string() : ": " + S(why));
    QDBusConnection::disconnectFromBus(d.connectionName);
    return false;
  }
  // The object goes before the name, so a caller who can find the name also finds the object
  // behind it.
  if (!d.connection.registerVirtualObject(QLatin1String(kAutomationPath), &d)) {
    Error = "Nie można zarejestrować obiektu " + std::string(kAutomationPath) + " na magistrali D-Bus";
    QDBusConnection::disconnectFromBus(d.connectionName);
    return false;
  }
  if (!d.connection.registerService(QLatin1String(kAutomationService))) {
    Error = "Nazwa " + std::string(kAutomationService) + " na magistrali D-Bus jest zajęta przez inny program";
    d.connection.unregisterObject(QLatin1String(kAutomationPath));
    QDBusConnection::disconnectFromBus(d.connectionName);
    return false;
  }
  d.watcher = std::make_unique<QDBusServiceWatcher>();
  d.watcher->setConnection(d.connection);
  d.watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(d.watcher.get(), &QDBusServiceWatcher::serviceUnregistered, &d,
                   [&d](const QString& Caller) { d.CallerLeft(Caller); });
  d.started = true;
  return true;
}

bool TAutomationServer::Started() const { return impl_->started; }

std::string TAutomationServer::UniqueName() const {
  return impl_->started ? S(impl_->connection.baseService()) : std::string();
}

std::string SessionBusAddress() {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A variable that is set is taken as it is. Otherwise the socket in the runtime folder is used
  // if it exists: XDG_RUNTIME_DIR=/run/user/1000 gives unix:path=/run/user/1000/bus. An empty
  // result means that no bus was found.
  if (named != nullptr && *named != '\0') return named;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime != '/') return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
  return "unix:path=" + EscapeBusAddressValue(socket);
}

// --- Switches and the service file --------------------------------------------

TServerSwitch FindServerSwitch(int argc, const char* const* argv) {
  // Starts after the program name and stops at the first known switch; case does not matter and
  // other arguments are skipped. One leading character is removed, so -automation matches while
  // --automation does not.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr || (arg[0] != '/' && arg[0] != '-')) continue;
    const char* name = arg + 1;
    if (::strcasecmp(name, "REGSERVER") == 0) return TServerSwitch::RegServer;
    if (::strcasecmp(name, "UNREGSERVER") == 0) return TServerSwitch::UnregServer;
    if (::strcasecmp(name, "AUTOMATION") == 0 || ::strcasecmp(name, "EMBEDDING") == 0)
      return TServerSwitch::Automation;
  }
  return TServerSwitch::None;
}

std::string AutomationServiceFile() {
  std::string data;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME counts as unset, and a relative HOME gives no path at all, so the
  // result does not depend on the current folder.
  if (xdg != nullptr && xdg[0] == '/') {
    data = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    data = std::string(home) + "/.local/share";
  }
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  return data + "/dbus-1/services/" + kAutomationService + ".service";
}

std::string AutomationServiceText(const std::string& Program) {
  bool plain = !Program.empty();
  // isalnum needs a value from 0 to 255, hence the unsigned char. One character outside the set
  // sends the whole path to quoting, as does an empty path.
  for (unsigned char c : Program)
    if (!(std::isalnum(c) || std::strchr("/._+-", c) != nullptr)) plain = false;
  std::string command;
  if (plain) {
    command = Program;
  } else {
    // Single quotes keep everything; a quote itself ends them, is escaped
    // and opens them again.
    command = "'";
    // The path /opt/my app/x becomes '/opt/my app/x', and a name like it's becomes 'it'\''s'.
    for (char c : Program) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
  }
  return std::string("[D-BUS Service]\nName=") + kAutomationService + "\nExec=" + command + " /AUTOMATION\n";
}

bool RegisterAutomationServer(const std::string& Program, std::string& Error) {
  const std::string path = AutomationServiceFile();
  if (path.empty()) {
    Error = "Nie ustalono folderu danych użytkownika (brak HOME i XDG_DATA_HOME)";
    return false;
  }
  if (Program.empty()) {
    Error = "Nie ustalono ścieżki programu";
    return false;
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // Reads LastError at the moment it is called, so it has to run before Close or DeleteFile, which
  // may replace the error.
  const auto failed = [&Error](const std::string& What, const std::string& Where) {
    Error = What + " " + Where + ": " + ErrorText(LastError());
    return false;
  };
  if (!ForceDirectories(folder) || !DirectoryExists(folder)) return failed("Nie można utworzyć folderu", folder);
  const std::string text = AutomationServiceText(Program);
  // Written beside its target and renamed at the end, so the final path does not hold a
  // half-written service file. The process number keeps two programs registering at once from
  // sharing the temporary file.
  const std::string temporary = path + ".tmp" + std::to_string(static_cast<long long>(::getpid()));
  {
    File file;
    if (!file.Open(temporary, FileAccess::Write, FileShare::Exclusive, FileCreation::CreateAlways))
      return failed("Nie można utworzyć pliku", temporary);
    const std::int64_t written = file.WriteAt(0, text.data(), text.size());
    if (written != static_cast<std::int64_t>(text.size()) || !file.Flush()) {
      failed("Nie można zapisać pliku", temporary);
      file.Close();
      DeleteFile(temporary);
      return false;
    }
    // Some write errors appear only on closing, so a failed Close counts as a failed write and the
    // temporary file is removed.
    if (!file.Close()) {
      failed("Nie można zapisać pliku", temporary);
      DeleteFile(temporary);
      return false;
    }
  }
  if (!RenameFile(temporary, path)) {
    failed("Nie można zapisać pliku", path);
    DeleteFile(temporary);
    return false;
  }
  return true;
}

bool UnregisterAutomationServer(std::string& Error) {
  const std::string path = AutomationServiceFile();
  if (path.empty()) {
    Error = "Nie ustalono folderu danych użytkownika (brak HOME i XDG_DATA_HOME)";
    return false;
  }
  std::error_code ec;
  // symlink_status does not follow links, so a link to a missing file still counts as present and
  // is removed. A file already gone is success.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::exists(status)) return true;
  if (!DeleteFile(path)) {
    Error = "Nie można usunąć pliku " + path + ": " + ErrorText(LastError());
    return false;
  }
  return true;
}

std::string ProgramFile() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

// --- The client --------------------------------------------------------------------

namespace {

// The bus module needs an application object for its own thread; the
// command-line client has none of its own. One made here lives for the
// call only, so that it goes before the toolkit's own globals at exit.
std::unique_ptr<QCoreApplication> CoreApplicationForCall() {
  if (QCoreApplication::instance() != nullptr) return nullptr;
  // QCoreApplication keeps references to argc and argv, so they must outlive it; hence the
  // statics.
  static int argc = 1;
  static char name[] = "tolvika-info";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QCoreApplication>(argc, argv);
}

TAutomationReply Failure(std::string Message) {
  TAutomationReply reply;
  reply.Status = TAutomationStatus::Failed;
  reply.Message = std::move(Message);
  return reply;
}

}  // namespace

TAutomationReply CallAutomation(const TAutomationCall& Call, const std::string& BusAddress, int TimeoutMs) {
  const bool area = Call.Method == "LotArea";
  if (!area && Call.Method != "LotExists") return Failure("Nieznana metoda: " + Call.Method);
  // Null when the program already has an application. Declared before the connection is made, so
  // that one created here is destroyed after it.
  const std::unique_ptr<QCoreApplication> application = CoreApplicationForCall();
  const QString name = QStringLiteral("tolvika-client-%1").arg(++connectionCounter);
  TAutomationReply reply;
  {
    const std::string address = BusAddress.empty() ? SessionBusAddress() : BusAddress;
    // With no address, looking up a fresh name gives an unconnected handle, so both failures take
    // the branch below, the first without a bus error to add.
    QDBusConnection bus = address.empty() ? QDBusConnection(name) : QDBusConnection::connectToBus(Q(address), name);
    if (!bus.isConnected()) {
      const QString why = address.empty() ? QString() : bus.lastError().message();
      reply = Failure(kNoSessionBus + (why.isEmpty() ? std::string() : ": " + S(why)));
    } else {
      QDBusMessage message =
          QDBusMessage::createMethodCall(QLatin1String(kAutomationService), QLatin1String(kAutomationPath),
                                         QLatin1String(kAutomationInterface), Q(Call.Method));
      QVariantList args;
      args << Q(Call.BaseId) << Q(Call.LotName) << Call.OnlyMain;
      if (area) args << Call.Area << Call.AreaP;
      message.setArguments(args);
      // Blocks without running an event loop. The call may make the bus start the program from its
      // service file, and that time counts against TimeoutMs; running out of it arrives as an
      // error message.
      const QDBusMessage answer = bus.call(message, QDBus::Block, TimeoutMs);
      if (answer.type() == QDBusMessage::ErrorMessage) {
        // Only the server's own refusal becomes Refused. An absent server, a timeout or a failure
        // inside the service all become Failed, and the error name stands in when no text came.
        reply.Status = answer.errorName() == QLatin1String(kAutomationRefused) ? TAutomationStatus::Refused
                                                                               : TAutomationStatus::Failed;
        reply.Message = S(answer.errorMessage());
        if (reply.Message.empty()) reply.Message = S(answer.errorName());
      } else if (answer.type() != QDBusMessage::ReplyMessage ||
                 answer.signature() != (area ? QLatin1String("idd") : QLatin1String("i"))) {
        reply = Failure("Nieoczekiwana odpowiedź obiektu " + std::string(kAutomationService));
      } else {
        const QVariantList out = answer.arguments();
        reply.Value = out.value(0).toInt();
        if (area) {
          reply.Area = out.value(1).toDouble();
          reply.AreaP = out.value(2).toDouble();
        }
      }
    }
  }
  // The block above has ended, so its handle no longer holds the connection open when the name is
  // dropped.
  QDBusConnection::disconnectFromBus(name);
  return reply;
}

}  // namespace platform
