/*
 * Keeps the screen saver off through a D-Bus service. Inhibit connects on first use, asks the
 * service and keeps the cookie it answers with; Release hands that cookie back, and the destructor
 * calls it. The inhibited_ flag ties the two together, so repeated calls of either do nothing
 * more. Both calls block the calling thread, for at most kCallTimeoutMs each.
 */
#include "platform/gui/desktop/screensaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

#include <atomic>
#include <utility>

#include "platform/gui/desktop/automation.h"

namespace platform {

namespace {

// How long a call to the service may take before it counts as failed: the
// program's window waits meanwhile.
constexpr int kCallTimeoutMs = 2000;

// Qt keeps connections by name within the process, and connecting under a name in use returns the
// existing one. The counter gives each inhibitor its own, so closing one does not cut off another.
std::atomic<int> saverConnectionCounter{0};

QString QText(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

struct TScreenSaverInhibitor::TImpl {
  QString name;
  QDBusConnection connection{QString()};
  bool connected = false;

  ~TImpl() {
    // The name is empty when no bus address was found, and then there is nothing to close.
    if (!name.isEmpty()) QDBusConnection::disconnectFromBus(name);
  }
};

TScreenSaverInhibitor::TScreenSaverInhibitor(std::string BusAddress, std::string Service)
    : busAddress_(std::move(BusAddress)), service_(std::move(Service)) {}

TScreenSaverInhibitor::~TScreenSaverInhibitor() { Release(); }

bool TScreenSaverInhibitor::Inhibit(const std::string& Reason) {
  if (inhibited_) return true;
  // The connection is attempted once per object and its outcome kept: after a failure, later calls
  // return false at the check below.
  if (!impl_) {
    impl_ = std::make_unique<TImpl>();
    const std::string address = busAddress_.empty() ? SessionBusAddress() : busAddress_;
    if (!address.empty()) {
      impl_->name = QStringLiteral("tolvika-screensaver-%1").arg(++saverConnectionCounter);
      impl_->connection = QDBusConnection::connectToBus(QText(address), impl_->name);
      impl_->connected = impl_->connection.isConnected();
    }
  }
  if (!impl_->connected) return false;
  // Asked only when the service is there: a missing one is no error.
  QDBusConnectionInterface* bus = impl_->connection.interface();
  if (bus == nullptr || !bus->isServiceRegistered(QText(service_)).value()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(QText(service_), QLatin1String(kScreenSaverPath),
                                                     QLatin1String(kScreenSaverInterface), QStringLiteral("Inhibit"));
  call << QLatin1String(kScreenSaverApplication) << QText(Reason);
  const QDBusMessage reply = impl_->connection.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return false;
  bool ok = false;
  const uint cookie = reply.arguments().at(0).toUInt(&ok);
  // The flag, not the value, tells a bad answer apart, so a cookie of 0 is accepted.
  if (!ok) return false;
  cookie_ = cookie;
  inhibited_ = true;
  return true;
}

void TScreenSaverInhibitor::Release() {
  if (!inhibited_) return;
  // Cleared before the call, so the inhibition counts as ended here whatever the service answers.
  inhibited_ = false;
  if (!impl_ || !impl_->connected) return;
  QDBusMessage call = QDBusMessage::createMethodCall(QText(service_), QLatin1String(kScreenSaverPath),
                                                     QLatin1String(kScreenSaverInterface), QStringLiteral("UnInhibit"));
  // D-Bus arguments are typed; the cast sends the cookie as an unsigned 32-bit value, the type it
  // was read as.
  call << static_cast<uint>(cookie_);
  // A service that went meanwhile has dropped the inhibition already.
  impl_->connection.call(call, QDBus::Block, kCallTimeoutMs);
}

}  // namespace platform
