// A screen-saver service for the tests: takes a well-known name on the bus
// given and answers Inhibit (a new cookie each time) and UnInhibit, writing
// one line per call to the log file ("Inhibit <application> <reason>
// <cookie>", "UnInhibit <cookie>"). Writes "ready" first, once the name is
// taken. Runs until it is killed.
//
// fakescreensaver BUS-ADDRESS SERVICE-NAME LOG-FILE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <cstdio>
#include <string>

namespace {

class TFakeScreenSaver : public QDBusVirtualObject {
 public:
  explicit TFakeScreenSaver(std::FILE* Log) : log_(Log) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& Message, const QDBusConnection& Connection) override {
    if (Message.type() != QDBusMessage::MethodCallMessage) return false;
    const QList<QVariant> args = Message.arguments();
    if (Message.member() == QLatin1String("Inhibit") && args.size() == 2) {
      const uint cookie = ++cookie_;
      std::fprintf(log_, "Inhibit %s %s %u\n", args[0].toString().toStdString().c_str(),
                   args[1].toString().toStdString().c_str(), cookie);
      std::fflush(log_);
      Connection.send(Message.createReply(QVariant::fromValue(cookie)));
      return true;
    }
    if (Message.member() == QLatin1String("UnInhibit") && args.size() == 1) {
      std::fprintf(log_, "UnInhibit %u\n", args[0].toUInt());
      std::fflush(log_);
      Connection.send(Message.createReply());
      return true;
    }
    Connection.send(Message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("unknown")));
    return true;
  }

 private:
  std::FILE* log_;
  uint cookie_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  QCoreApplication app(argc, argv);
  std::FILE* log = std::fopen(argv[3], "w");
  if (log == nullptr) return 3;
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(argv[1]), QStringLiteral("fake"));
  if (!bus.isConnected()) return 4;
  TFakeScreenSaver object(log);
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &object)) return 5;
  if (!bus.registerService(QString::fromUtf8(argv[2]))) return 6;
  std::fprintf(log, "ready\n");
  std::fflush(log);
  return app.exec();
}
