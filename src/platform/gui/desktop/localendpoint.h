// The program's local (Unix-domain) socket endpoint, through which programs
// it starts talk to it in place of window messages: each short connection
// carries one text line, "<message number> <first value> <second value>",
// and the line reaches OnLine on the GUI thread. The endpoint listens at a
// path in $XDG_RUNTIME_DIR named for the program and its process
// (EndpointPath); the program hands that path to the programs it starts in
// the environment variable kEndpointVariable.
//
// A peer is not trusted: a line longer than kMaxEndpointLine, a connection
// that sends nothing for kEndpointIdleMs, or more than kMaxEndpointPeers
// connections at once are dropped without a word; what the line says is
// checked by ParseEndpointRecord.
//
// GUI thread only (construction, Listen, Close and the events). The
// endpoint owns its socket and its connections; the socket file is removed
// when it closes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kEndpointVariable = "TOLVIKA_ENDPOINT";
inline constexpr std::size_t kMaxEndpointLine = 4096;
inline constexpr int kEndpointIdleMs = 5000;
inline constexpr int kMaxEndpointPeers = 32;

// "<XDG_RUNTIME_DIR>/<Program>-<pid>"; empty when $XDG_RUNTIME_DIR is not
// set or is not an absolute path.
std::string EndpointPath(const std::string& Program);

// One record line: the message number and its two values. The line is the
// number in decimal (at most 4294967295), a blank, the first value, a
// blank, the second value (the text after the last blank), optionally ended
// by LF or CR LF; neither value may be empty, and no control character may
// appear. False for anything else (Out is then unspecified).
struct TEndpointRecord {
  std::uint32_t Message = 0;
  std::string First;
  std::string Second;
};
bool ParseEndpointRecord(std::string_view Line, TEndpointRecord& Out);
// The line ParseEndpointRecord reads back as Record (ended by LF).
std::string FormatEndpointRecord(const TEndpointRecord& Record);

class TLocalEndpoint {
 public:
  TLocalEndpoint();
  ~TLocalEndpoint();
  TLocalEndpoint(const TLocalEndpoint&) = delete;
  TLocalEndpoint& operator=(const TLocalEndpoint&) = delete;

  // Listens at Path (a socket file left behind by a program that ended is
  // replaced). False, with the reason in Polish in Error, when it cannot.
  bool Listen(const std::string& Path, std::string& Error);
  // Stops listening, drops the open connections, removes the socket file.
  void Close();
  bool Listening() const;
  const std::string& Path() const { return path_; }

  // One line of a connection, without its line end. The handler may Close
  // the endpoint, but must not destroy it (the connection's event is still
  // running).
  std::function<void(const std::string& Line)> OnLine;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  std::string path_;
};

// Sends Line (a line end is added when missing) to the endpoint at Path in
// one short connection, waiting at most TimeoutMs for each step; false when
// it could not be delivered. For programs talking to an endpoint, and tests.
bool SendEndpointLine(const std::string& Path, const std::string& Line, int TimeoutMs = 2000);

// Posts Line (a line end is added when missing) to the endpoint at Path
// without waiting: a non-blocking connection that either takes the whole
// line at once or is dropped. False when the endpoint is gone, refuses, or
// its queue is full; the caller goes on either way. For the messages the
// program sends to the programs it started.
bool PostEndpointLine(const std::string& Path, const std::string& Line);

// Puts Name=Value into the program's environment, which the programs it
// starts inherit. False when it could not.
bool SetEnvironmentValue(const std::string& Name, const std::string& Value);

}  // namespace platform
