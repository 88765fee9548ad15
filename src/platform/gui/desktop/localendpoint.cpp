/*
 * Carries single text lines between processes over Unix-domain sockets. On the listening side the
 * constructor's connection handler gives each accepted socket its own buffer and idle timer,
 * TakeLine gathers bytes until a line ends, and Deliver passes the line to OnLine. At most one
 * line is taken from a connection. The endpoint itself does not parse: an OnLine handler that
 * expects a record has to call ParseEndpointRecord. Of the two senders, SendEndpointLine blocks
 * and PostEndpointLine does not.
 */
#include "platform/gui/desktop/localendpoint.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

#include "platform/gui/app/application.h"

namespace platform {

std::string EndpointPath(const std::string& Program) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return {};
  std::string path = runtime;
  if (path.back() != '/') path += '/';
  // With "/run/user/1000", program "prog" and process 4321 this gives "/run/user/1000/prog-4321".
  return path + Program + "-" + std::to_string(static_cast<long long>(::getpid()));
}

// Splits at the first and the last blank, so only the first value may contain blanks: "7 a b 12"
// gives Message 7, First "a b" and Second "12".
bool ParseEndpointRecord(std::string_view Line, TEndpointRecord& Out) {
  if (Line.size() > kMaxEndpointLine) return false;
  if (!Line.empty() && Line.back() == '\n') {
    Line.remove_suffix(1);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
  }
  // Only one line end was stripped above, so a line feed further inside is refused here. The cast
  // keeps UTF-8 bytes from 0x80 up from counting as negative, and so as control characters.
  for (char c : Line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  const std::size_t first = Line.find(' ');
  const std::size_t last = Line.rfind(' ');
  // No blank at all, or just one, cannot separate three fields.
  if (first == std::string_view::npos || first == last) return false;
  const std::string_view number = Line.substr(0, first);
  // Ten digits cannot overflow the 64-bit sum. 4294967296 passes this test and is refused by the
  // range check after the loop.
  if (number.empty() || number.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return false;
  const std::string_view firstValue = Line.substr(first + 1, last - first - 1);
  const std::string_view secondValue = Line.substr(last + 1);
  if (firstValue.empty() || secondValue.empty()) return false;
  Out.Message = static_cast<std::uint32_t>(value);
  Out.First.assign(firstValue);
  Out.Second.assign(secondValue);
  return true;
}

// Checks nothing: the line reads back as the same record only if both values are non-empty and
// free of control characters, the second holds no blank, and the line stays within
// kMaxEndpointLine.
std::string FormatEndpointRecord(const TEndpointRecord& Record) {
  return std::to_string(Record.Message) + " " + Record.First + " " + Record.Second + "\n";
}

struct TLocalEndpoint::TImpl {
  QLocalServer server;
};

namespace {

// The handler runs inside the socket's event: an error it raises is shown
// like any other error of an event, never let through the event loop.
void Deliver(const std::function<void(const std::string&)>& Handler, const std::string& Line) {
  if (!Handler) return;
  try {
    Handler(Line);
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
}

enum class TTake { Pending, Line, Dropped };

// Reads what Socket has: a full line into Line (Line), a line grown too
// long (Dropped), or nothing yet (Pending).
TTake TakeLine(QLocalSocket& Socket, QByteArray& Buffer, std::string& Line) {
  Buffer.append(Socket.readAll());
  const qsizetype end = Buffer.indexOf('\n');
  if (end >= 0) {
    // The limit applies to a finished line too, since one read may bring in the excess and the
    // line end together. Bytes after the first line end are ignored.
    if (static_cast<std::size_t>(end) > kMaxEndpointLine) return TTake::Dropped;
    QByteArray line = Buffer.left(end);
    if (line.endsWith('\r')) line.chop(1);
    Line.assign(line.constData(), static_cast<std::size_t>(line.size()));
    return TTake::Line;
  }
  return static_cast<std::size_t>(Buffer.size()) > kMaxEndpointLine ? TTake::Dropped : TTake::Pending;
}

}  // namespace

TLocalEndpoint::TLocalEndpoint() : impl_(std::make_unique<TImpl>()) {
  Application();  // the event loop the connections are served by
  impl_->server.setMaxPendingConnections(kMaxEndpointPeers);
  QObject::connect(&impl_->server, &QLocalServer::newConnection, [this] {
    // Drained in a loop, because several connections may be waiting by the time the signal is
    // handled.
    while (QLocalSocket* socket = impl_->server.nextPendingConnection()) {
      // Too many at once: the newest goes.
      if (impl_->server.findChildren<QLocalSocket*>().size() > kMaxEndpointPeers) {
        // Accepted sockets are children of the server and the count includes this one, so with a
        // limit of 32 the 33rd is dropped.
        socket->abort();
        socket->deleteLater();
        continue;
      }
      auto buffer = std::make_shared<QByteArray>();
      // The running timer doubles as the mark that this connection is still undecided; both
      // handlers below do nothing with the data once it has stopped.
      auto* idle = new QTimer(socket);
      idle->setSingleShot(true);
      idle->start(kEndpointIdleMs);
      // A single-shot timer is already inactive when it fires, so the disconnected handler
      // discards the partial line instead of delivering it.
      QObject::connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
      auto read = [this, socket, buffer, idle] {
        if (!idle->isActive()) return;
        // A line without its end counts when the peer closes after it.
        std::string line;
        const TTake take = TakeLine(*socket, *buffer, line);
        if (take == TTake::Pending) {
          // Each piece that arrives restarts the wait, so the limit is on silence, not on the
          // connection's total time.
          idle->start(kEndpointIdleMs);
          return;
        }
        // The connection is done with before the line is delivered, and
        // nothing of it is touched after: the handler may close the endpoint.
        idle->stop();
        socket->disconnectFromServer();
        if (take == TTake::Line) Deliver(OnLine, line);
      };
      QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
      QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket, buffer, idle] {
        // Still undecided, so the peer closed without a line end: what remains, such as "7 a b",
        // is taken as the line.
        if (idle->isActive()) {
          idle->stop();
          buffer->append(socket->readAll());
          if (!buffer->isEmpty() && static_cast<std::size_t>(buffer->size()) <= kMaxEndpointLine) {
            QByteArray line = *buffer;
            if (line.endsWith('\r')) line.chop(1);
            Deliver(OnLine, std::string(line.constData(), static_cast<std::size_t>(line.size())));
          }
        }
        // Deferred, because the socket is still emitting its signal; the timer goes with it as its
        // child.
        socket->deleteLater();
      });
      // Data that came in before readyRead was connected may raise no further signal, so it is
      // read now.
      if (socket->bytesAvailable() > 0) read();
    }
  });
}

TLocalEndpoint::~TLocalEndpoint() { Close(); }

bool TLocalEndpoint::Listen(const std::string& Path, std::string& Error) {
  Close();
  if (Path.empty()) {
    Error = "Brak katalogu na gniazdo lokalne (zmienna XDG_RUNTIME_DIR nie jest ustawiona)";
    return false;
  }
  // Must be set before listen(), which creates the socket file with these access rights.
  impl_->server.setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = QString::fromStdString(Path);
  if (!impl_->server.listen(name)) {
    // A socket file left by a program that ended is taken over.
    QLocalServer::removeServer(name);
    if (!impl_->server.listen(name)) {
      Error = "Nie można utworzyć gniazda lokalnego " + Path + ": " + impl_->server.errorString().toStdString();
      return false;
    }
  }
  path_ = Path;
  return true;
}

void TLocalEndpoint::Close() {
  if (!impl_->server.isListening()) return;
  for (QLocalSocket* socket : impl_->server.findChildren<QLocalSocket*>()) {
    socket->abort();
    // Deferred deletion lets an OnLine handler call Close from within a socket's own event.
    socket->deleteLater();
  }
  impl_->server.close();
  path_.clear();
}

bool TLocalEndpoint::Listening() const { return impl_->server.isListening(); }

bool SendEndpointLine(const std::string& Path, const std::string& Line, int TimeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(Path));
  if (!socket.waitForConnected(TimeoutMs)) return false;
  std::string text = Line;
  if (text.empty() || text.back() != '\n') text += '\n';
  if (socket.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) return false;
  // The wait also returns false when nothing was left to write, so only bytes still pending count
  // as a failure.
  if (!socket.waitForBytesWritten(TimeoutMs) && socket.bytesToWrite() > 0) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(TimeoutMs);
  return true;
}

bool PostEndpointLine(const std::string& Path, const std::string& Line) {
  sockaddr_un address{};
  // The path must leave room for the closing zero byte, which the zeroed address supplies.
  if (Path.empty() || Path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, Path.data(), Path.size());
  std::string text = Line;
  if (text.empty() || text.back() != '\n') text += '\n';
  // The extra byte is the line end, matching the limit that TakeLine applies to the text before
  // it.
  if (text.size() > kMaxEndpointLine + 1) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A Unix-domain connection is made at once or refused (EAGAIN: the
  // listener's queue is full); a short line fits the socket's buffer.
  bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  if (sent) {
    ssize_t n;
    do {
      // MSG_NOSIGNAL turns a peer that has closed into an error return; otherwise SIGPIPE could
      // end the program.
      n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // A partly sent line counts as not sent; the rest is not tried again.
    sent = n == static_cast<ssize_t>(text.size());
  }
  ::close(fd);
  return sent;
}

bool SetEnvironmentValue(const std::string& Name, const std::string& Value) {
  return ::setenv(Name.c_str(), Value.c_str(), 1) == 0;
}

}  // namespace platform
