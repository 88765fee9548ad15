// The library of interface programs (tools/interfkit): the start read from
// the command line and the environment, the records over real local
// sockets with the editor's own sender and parser on the other side, the
// answer path read from hostile query files, the code page, and the fake
// interface program the editor's tests start, run as a real process.
#include "interfkit.h"

#include <gtest/gtest.h>

#include "common/env_value.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/files/codepage.h"
#include "platform/gui/desktop/localendpoint.h"

// Drives the ifk_ functions from the program's side, while hand-made sockets or the editor's own
// sender and parser play the other. The socket tests run in one thread: a listening socket queues
// connections in the kernel, so a test sends first and reads afterwards, one line per connection.
// Environment settings must stand before an endpoint is opened or the fake is started, since the
// folder, mode and endpoint are taken from them. The last tests run a real child through
// FakeProcess and wait for its 1106 record or its exit before they look at the files it wrote.
extern char** environ;

namespace {


// The struct starts zeroed and at most one byte less than sun_path is copied, so the path stays
// zero-terminated. A longer path is cut without an error, so callers pass short ones.
sockaddr_un AddressOf(const std::string& Path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, Path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// The editor's side of an endpoint, by hand: a listening socket whose
// connections are read one line each.
class RawListener {
 public:
  // bind creates the socket file, and the backlog of 8 lets peers connect and send before Next is
  // called. A failure is recorded but does not stop the test, as a constructor cannot use ASSERT.
  explicit RawListener(const std::string& Path) : path_(Path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(Path);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0)
      ADD_FAILURE() << "cannot listen at " << Path;
  }
  // Closing the descriptor leaves the socket file in place, so it is unlinked as well.
  ~RawListener() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  // A copy would close the same descriptor and unlink the same path a second time.
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  const std::string& Path() const { return path_; }

  // The bytes of the next connection, up to its close; nullopt when none
  // connects within Ms.
  std::optional<std::string> Next(int Ms = 10000) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout gives 0 and an error gives -1; both count as no connection. Ms limits only this
    // wait, not the reading below.
    if (::poll(&p, 1, Ms) != 1) return std::nullopt;
    const int connection = ::accept(fd_, nullptr, nullptr);
    if (connection < 0) return std::nullopt;
    std::string bytes;
    char chunk[512];
    for (;;) {
      pollfd c{connection, POLLIN, 0};
      // Each further piece may take up to 5 s. A peer that stays connected but silent ends the
      // loop, and the bytes gathered so far are returned.
      if (::poll(&c, 1, 5000) != 1) break;
      const ssize_t n = ::read(connection, chunk, sizeof chunk);
      // 0 is the peer's close, the normal end of a record; a read error ends it the same way.
      if (n <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(connection);
    return bytes;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Sends Bytes as they are to the endpoint at Path in one connection.
bool SendRaw(const std::string& Path, const std::string& Bytes) {
  // Connecting succeeds as soon as the listener's queue takes the connection, so the same thread
  // can read the record afterwards.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(Path);
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // Empty Bytes means connect and close without sending, which is the "nothing sent" case below.
  // MSG_NOSIGNAL turns a peer that has already closed into a failed send instead of a SIGPIPE that
  // would end the test program. A partial send counts as a failure.
  if (ok && !Bytes.empty()) ok = ::send(fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Bytes.size());
  ::close(fd);
  return ok;
}

// Endpoint files are named after the program and its process id, so the tests need the id as text
// to work out the expected path.
std::string Pid() { return std::to_string(static_cast<long long>(::getpid())); }

// ---- the start ----

struct StartCase {
  const char* Name;
  std::vector<const char*> Args;  // after argv[0]
  const char* Endpoint;           // TOLVIKA_ENDPOINT, nullptr: unset
  const char* Show;               // TOLVIKA_SHOW, nullptr: unset
  int Result;
  const char* QueryPath;
  // An identifier left out and one passed empty both come out as "", never as a null pointer.
  const char* DatabaseId;
  const char* ExpectedEndpoint;  // nullptr: none
  int Minimized;
};

// Three arguments after the program name are refused: an unquoted "/tmp/a b/tv_q1.n" arrives as
// two, and taking the first would give a wrong query path. TOLVIKA_SHOW is compared with its case,
// so "Minimized" leaves minimized at 0.
TEST(InterfkitStart, CommandLineAndEnvironmentAreReadAsTheEditorPassesThem) {
  const StartCase cases[] = {
      {"query and identifier", {"/tmp/a b/tv_q1.n", "BAZA 1"}, "/run/ep", "normal", IFK_OK, "/tmp/a b/tv_q1.n",
       "BAZA 1", "/run/ep", 0},
      {"empty identifier left out", {"/tmp/tv_q1.n"}, "/run/ep", "minimized", IFK_OK, "/tmp/tv_q1.n", "", "/run/ep", 1},
      {"empty identifier passed", {"/tmp/tv_q1.n", ""}, nullptr, nullptr, IFK_OK, "/tmp/tv_q1.n", "", nullptr, 0},
      {"empty endpoint is none", {"/tmp/tv_q1.n"}, "", "Minimized", IFK_OK, "/tmp/tv_q1.n", "", nullptr, 0},
      {"no query file", {}, "/run/ep", nullptr, IFK_EINVAL, nullptr, nullptr, nullptr, 0},
      {"empty query file", {"", "BAZA"}, "/run/ep", nullptr, IFK_EINVAL, nullptr, nullptr, nullptr, 0},
      {"a path split at its blank", {"/tmp/a", "b/tv_q1.n", "BAZA"}, "/run/ep", nullptr, IFK_EINVAL, nullptr,
       nullptr, nullptr, 0},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EnvValue endpoint("TOLVIKA_ENDPOINT", c.Endpoint);
    EnvValue show("TOLVIKA_SHOW", c.Show);
    std::vector<char*> argv{const_cast<char*>("prog")};
    for (const char* a : c.Args) argv.push_back(const_cast<char*>(a));
    // Counted before the closing null pointer is added, as main gets it: two arguments give argc 3
    // and argv[3] null.
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    ifk_start start{};
    ASSERT_EQ(ifk_read_start(argc, argv.data(), &start), c.Result);
    // For a refused start only the result code is checked; the table's other expected values are
    // then placeholders.
    if (c.Result != IFK_OK) continue;
    EXPECT_STREQ(start.query_path, c.QueryPath);
    EXPECT_STREQ(start.database_id, c.DatabaseId);
    // An empty TOLVIKA_ENDPOINT has to come out as a null pointer, not as an empty string.
    if (c.ExpectedEndpoint == nullptr) {
      EXPECT_EQ(start.endpoint, nullptr);
    } else {
      EXPECT_STREQ(start.endpoint, c.ExpectedEndpoint);
    }
    EXPECT_EQ(start.minimized, c.Minimized);
  }
}

// ---- the endpoint ----

TEST(InterfkitEndpoint, ListensInTheFirstUsableFolderOwnerOnlyAndRemovesItsFile) {
  ScratchFolder runtime, temp;
  // The folders are tried in the order XDG_RUNTIME_DIR, TMPDIR, /tmp. A relative one such as "run"
  // is passed over, because it would mean different places to two processes with different current
  // folders.
  struct {
    const char* Name;
    const char* Runtime;
    const char* Temp;
    std::string Folder;
  } cases[] = {
      {"runtime folder", runtime.Path().c_str(), temp.Path().c_str(), runtime.Path()},
      {"no runtime folder", nullptr, temp.Path().c_str(), temp.Path()},
      {"relative runtime folder", "run", temp.Path().c_str(), temp.Path()},
      {"neither", nullptr, nullptr, "/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EnvValue xdg("XDG_RUNTIME_DIR", c.Runtime);
    EnvValue tmp("TMPDIR", c.Temp);
    ifk_endpoint endpoint;
    ASSERT_EQ(ifk_endpoint_open(&endpoint, "prog"), IFK_OK);
    // With process id 4242 and no folder set this is /tmp/prog-4242.
    const std::string expected = c.Folder + "/prog-" + Pid();
    EXPECT_EQ(std::string(endpoint.path), expected);
    struct stat st {};
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // On Linux connecting to a socket file needs write permission on it, so 0600 keeps other
    // ordinary users from sending records.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ifk_endpoint_close(&endpoint), IFK_OK);
    EXPECT_EQ(endpoint.fd, -1);
    EXPECT_NE(::lstat(expected.c_str(), &st), 0) << "the socket file stays";
    // The first close set fd to -1, and closing in that state succeeds without doing anything, so
    // cleanup code need not track whether it already ran.
    EXPECT_EQ(ifk_endpoint_close(&endpoint), IFK_OK) << "closing twice";
  }
}

TEST(InterfkitEndpoint, TakesOverTheSocketFileOfAnEndedProcessAndRefusesBadNames) {
  ScratchFolder runtime;
  EnvValue xdg("XDG_RUNTIME_DIR", runtime.Path().c_str());
  // A socket file left behind at the path of this pid.
  const std::string stale = runtime / ("prog-" + Pid());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = AddressOf(stale);
  // bind creates the file and the close after it leaves it behind with nobody listening, just as a
  // process that ended without cleaning up would.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ifk_endpoint endpoint;
  ASSERT_EQ(ifk_endpoint_open(&endpoint, "prog"), IFK_OK);
  EXPECT_EQ(std::string(endpoint.path), stale);
  EXPECT_EQ(ifk_endpoint_close(&endpoint), IFK_OK);

  // A plain file there is not a socket: not removed.
  runtime.Put("plik-" + Pid(), "dane");
  // Opening has to fail rather than clear the way, since the file may be somebody's data; its
  // content is compared afterwards.
  EXPECT_EQ(ifk_endpoint_open(&endpoint, "plik"), IFK_ESYSTEM);
  EXPECT_EQ(ScratchFolder::Get(runtime / ("plik-" + Pid())), "dane");

  // The endpoint's path travels as the first value of record 1104, which ends at the next blank,
  // so a blank in the name would split the record; a line break would end it early.
  for (const char* name : {"", "a b", "a/b", "zażółć", "a\n"}) {
    EXPECT_EQ(ifk_endpoint_open(&endpoint, name), IFK_EINVAL) << name;
    EXPECT_EQ(endpoint.fd, -1);
  }
  // A folder with no room for the name in a socket address.
  const std::string deep = "/" + std::string(IFK_MAX_ENDPOINT, 'd');
  // The folder alone is one byte over IFK_MAX_ENDPOINT. Both variables are set to it, so that only
  // /tmp is left to fall back to.
  EnvValue xdgDeep("XDG_RUNTIME_DIR", deep.c_str());
  EnvValue tmpDeep("TMPDIR", deep.c_str());
  ASSERT_EQ(ifk_endpoint_open(&endpoint, "prog"), IFK_OK) << "falls back to /tmp";
  EXPECT_EQ(std::string(endpoint.path), "/tmp/prog-" + Pid());
  EXPECT_EQ(ifk_endpoint_close(&endpoint), IFK_OK);
}

// ---- records ----

class InterfkitRecords : public ::testing::Test {
 protected:
  // When this fails, the test body is skipped but TearDown still runs.
  void SetUp() override {
    ASSERT_EQ(ifk_endpoint_open(&own_, "prog"), IFK_OK);
  }
  // Runs before the members are destroyed, so the socket file is removed while its folder still
  // exists.
  void TearDown() override { ifk_endpoint_close(&own_); }

  // Must stay declared before xdg_, whose initialiser takes this folder's path. Both are ready
  // before SetUp opens the endpoint, which therefore lands in the scratch folder.
  ScratchFolder runtime_;
  EnvValue xdg_{"XDG_RUNTIME_DIR", runtime_.Path().c_str()};
  // Starts as a closed endpoint, so TearDown may close it even if it never opened.
  ifk_endpoint own_{-1, {}};
};

TEST_F(InterfkitRecords, OneExchangeWithTheEditorsSenderAndParser) {
  RawListener editor(runtime_ / "tolvika-1");
  RawListener run(runtime_ / "run-1");

  // 1104: read by the editor's parser as its endpoint and our pid.
  ASSERT_EQ(ifk_announce(editor.Path().c_str(), &own_, 2000), IFK_OK);
  // The announcement was queued by the listener while ifk_announce ran, and sending waits for no
  // reply; that is why reading it only now works.
  const std::optional<std::string> announced = editor.Next();
  ASSERT_TRUE(announced);
  EXPECT_EQ(*announced, "1104 " + std::string(own_.path) + " " + Pid() + "\n");
  platform::TEndpointRecord parsed;
  ASSERT_TRUE(platform::ParseEndpointRecord(*announced, parsed));
  EXPECT_EQ(parsed.Message, 1104u);
  EXPECT_EQ(parsed.First, own_.path);
  EXPECT_EQ(parsed.Second, Pid());

  // 1105 by the editor's own sender, its query path holding blanks.
  const std::string query = runtime_.Path() + "/Moje dane/tv_q 17.n";
  // Only the first two blanks divide the line: the number, the endpoint up to the next blank, then
  // everything to the line's end as the query path. The blank in "Moje dane" therefore stays in
  // the path.
  ASSERT_TRUE(platform::SendEndpointLine(own_.path, "1105 " + run.Path() + " " + query));
  ifk_record record;
  ASSERT_EQ(ifk_wait_record(&own_, 5000, &record), IFK_OK);
  EXPECT_EQ(record.message, static_cast<unsigned>(IFK_MSG_QUERY));
  EXPECT_EQ(std::string(record.endpoint), run.Path());
  EXPECT_EQ(std::string(record.query_path), query);

  // 1106 to the run window named there.
  ASSERT_EQ(ifk_report_done(record.endpoint, 2000), IFK_OK);
  EXPECT_EQ(run.Next(), std::optional<std::string>("1106 0 0\n"));

  // 1108 and 1107, CR LF accepted; both values empty in the record.
  ASSERT_TRUE(SendRaw(own_.path, "1108 0 0\r\n"));
  // On the wire "0" stands for no value, because an empty value is refused; the record turns it
  // back into an empty string.
  ASSERT_EQ(ifk_wait_record(&own_, 5000, &record), IFK_OK);
  EXPECT_EQ(record.message, static_cast<unsigned>(IFK_MSG_CONTEXT));
  EXPECT_STREQ(record.endpoint, "");
  EXPECT_STREQ(record.query_path, "");
  ASSERT_TRUE(platform::SendEndpointLine(own_.path, "1107 0 0"));
  ASSERT_EQ(ifk_wait_record(&own_, 5000, &record), IFK_OK);
  EXPECT_EQ(record.message, static_cast<unsigned>(IFK_MSG_CLOSING));
}

TEST_F(InterfkitRecords, WaitEndsAtItsTimeoutWhenNothingComes) {
  ifk_record record;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ifk_wait_record(&own_, 100, &record), IFK_ETIMEOUT);
  // A generous upper limit for a wait of 100 ms, so that a busy machine does not fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // A peer that connects and says nothing is let go after IFK_READ_MS.
  const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(own_.path);
  ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The 100 ms cover only the wait for a connection. Once a peer is connected, its silence is a
  // bad record, IFK_EFORMAT, and not IFK_ETIMEOUT.
  EXPECT_EQ(ifk_wait_record(&own_, 100, &record), IFK_EFORMAT);
  ::close(silent);
}

TEST_F(InterfkitRecords, MalformedLinesAreRefusedAndTheEndpointGoesOn) {
  // Already longer than the limit before the number and endpoint are put in front of it.
  const std::string longPath = "/" + std::string(IFK_MAX_LINE, 'q');
  const std::string longEndpoint = "/" + std::string(IFK_MAX_ENDPOINT, 'e');
  // 4294968403 is 2^32 + 1107, so a parser that let the number wrap would take it for 1107. The
  // eleven-digit number does have the value 1107 and is refused for its length. The case with a
  // zero byte gives its length, 16, because the string would otherwise end at that byte.
  const std::pair<const char*, std::string> cases[] = {
      {"nothing sent", ""},
      {"an empty line", "\n"},
      {"one value", "1105 /run\n"},
      {"an empty first value", "1105  /q\n"},
      {"an empty second value", "1107 0 \n"},
      {"number only", "1107\n"},
      {"relative endpoint", "1105 run /tmp/q.n\n"},
      {"relative query path", "1105 /run tv_q1.n\n"},
      {"endpoint too long for an address", "1105 " + longEndpoint + " /q\n"},
      {"a record for the editor", "1104 /ep 12\n"},
      {"1106 sent to a program", "1106 0 0\n"},
      {"not a number", "x1107 0 0\n"},
      {"a sign", "+1107 0 0\n"},
      {"eleven digits", "00000001107 0 0\n"},
      {"above 32 bits", "4294968403 0 0\n"},
      {"a leading blank", " 1107 0 0\n"},
      {"a tab", "1107 0\t0\n"},
      {"a control character", "1105 /run /a\x01.n\n"},
      {"a zero byte", std::string("1105 /run /a\0.n\n", 16)},
      {"DEL", "1107 0 0\x7f\n"},
      {"a line over the limit", "1105 /run " + longPath + "\n"},
  };
  ifk_record record;
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // Each case is one connection, and the wait below takes exactly one, so a result belongs to
    // the line just sent. The same endpoint serves the whole table, which shows that a refused
    // line does not stop it.
    ASSERT_TRUE(SendRaw(own_.path, bytes));
    EXPECT_EQ(ifk_wait_record(&own_, 5000, &record), IFK_EFORMAT);
  }
  // Accepted at the edges: a line of exactly the limit, a line ended by
  // the peer's close, a path with trailing blanks.
  const std::string fill = "1105 /r /";
  // The text is exactly IFK_MAX_LINE bytes and CR LF comes on top, so the line end does not count
  // towards the limit. "1105 /r " takes 8 bytes, so the expected path starts at index 8.
  const std::string full = fill + std::string(IFK_MAX_LINE - fill.size(), 'p');
  const std::pair<std::string, std::string> good[] = {
      {full + "\r\n", full.substr(8)},
      {"1105 /r /tmp/q.n", "/tmp/q.n"},
      {"1105 /r /tmp/a  b.n \n", "/tmp/a  b.n "},
  };
  for (const auto& [bytes, path] : good) {
    ASSERT_TRUE(SendRaw(own_.path, bytes));
    ASSERT_EQ(ifk_wait_record(&own_, 5000, &record), IFK_OK) << bytes.substr(0, 40);
    EXPECT_EQ(record.message, static_cast<unsigned>(IFK_MSG_QUERY));
    EXPECT_STREQ(record.endpoint, "/r");
    EXPECT_EQ(std::string(record.query_path), path);
  }
}

TEST_F(InterfkitRecords, SendingRefusesBadValuesAndTellsAnEndpointThatIsGone) {
  RawListener editor(runtime_ / "ed");
  // The value alone just reaches the limit; the number, the first value and the blanks take the
  // line over it.
  const std::string tooLong = std::string(IFK_MAX_LINE, 'v');
  const std::string farPath = "/" + std::string(IFK_MAX_ENDPOINT, 'p');
  const std::string plain = runtime_.Put("zwykly", "x");
  // IFK_EINVAL means that the arguments could never make a record or an address; IFK_EGONE means
  // that the path is well formed but nobody listens there, as with a missing file or a plain one.
  struct {
    const char* Name;
    std::string Path;
    const char* First;
    std::string Second;
    int Result;
  } cases[] = {
      {"a blank in the first value", editor.Path(), "a b", "0", IFK_EINVAL},
      {"an empty value", editor.Path(), "0", "", IFK_EINVAL},
      {"a control character", editor.Path(), "0", "a\nb", IFK_EINVAL},
      {"a line over the limit", editor.Path(), "0", tooLong, IFK_EINVAL},
      {"a path too long for an address", farPath, "0", "0", IFK_EINVAL},
      {"an empty path", "", "0", "0", IFK_EINVAL},
      {"nobody listens", runtime_ / "gone", "0", "0", IFK_EGONE},
      {"not a socket", plain, "0", "0", IFK_EGONE},
      {"blanks in the second value", editor.Path(), "/ep", "/a b c", IFK_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ifk_send_record(c.Path.c_str(), 1105, c.First, c.Second.c_str(), 1000), c.Result);
  }
  // The good record was sent last. Had a refused one gone out, it would be first in the queue and
  // show up here.
  EXPECT_EQ(editor.Next(), std::optional<std::string>("1105 /ep /a b c\n"));
  EXPECT_EQ(editor.Next(100), std::nullopt) << "a refused record went out";
  // A closed endpoint announces nothing.
  ifk_endpoint closed{-1, {}};
  EXPECT_EQ(ifk_announce(editor.Path().c_str(), &closed, 1000), IFK_EINVAL);
}

// ---- the answer path ----

TEST(InterfkitAnswerPath, HostileQueryFilesGiveAnErrorNeverAWrongPath) {
  ScratchFolder folder;
  const std::string line1 = "1 0 50 1\r\n";
  const std::string max(IFK_MAX_LINE - 1, 'a');
  // Both lines must be complete, so a file still being written gives an error and not a shortened
  // path. The path is converted from code page 1250 to UTF-8: bytes F3, B3 and B9 become ó, ł and
  // ą.
  struct {
    const char* Name;
    std::string Bytes;
    int Result;
    std::string Path;
  } cases[] = {
      {"a parcel query", line1 + "/tmp/tv_a12.n\r\nxxx\r\n**\r\n12/3\r\n", IFK_OK, "/tmp/tv_a12.n"},
      {"LF line ends", "1 0 50 1\n/tmp/tv_a12.n\n**\n", IFK_OK, "/tmp/tv_a12.n"},
      {"no answer expected", "0 3 0\r\nnul\r\nxxx\r\n**\r\n", IFK_OK, "nul"},
      {"blanks and Polish letters", line1 + "/tmp/M\xf3j \xb3\xb9g/tv_a1.n\r\n", IFK_OK, "/tmp/Mój łąg/tv_a1.n"},
      {"a frame of two lines", line1 + "/tmp/tv_a1.n\r\n", IFK_OK, "/tmp/tv_a1.n"},
      {"line 1 at the limit", std::string(IFK_MAX_LINE, '1') + "\r\n/a\r\n", IFK_OK, "/a"},
      {"line 2 at the limit", line1 + "/" + max + "\r\n", IFK_OK, "/" + max},
      {"an empty file", "", IFK_EFORMAT, ""},
      {"no line 2", line1, IFK_EFORMAT, ""},
      {"line 1 not ended", "1 0 50 1", IFK_EFORMAT, ""},
      {"line 2 not ended", line1 + "/tmp/tv_a1.n", IFK_EFORMAT, ""},
      {"line 2 empty", line1 + "\r\n/tmp/tv_a1.n\r\n", IFK_EFORMAT, ""},
      {"line 1 over the limit", std::string(IFK_MAX_LINE + 1, '1') + "\r\n/a\r\n", IFK_EFORMAT, ""},
      {"a megabyte without a line end", std::string(1 << 20, 'x'), IFK_EFORMAT, ""},
      {"line 2 over the limit", line1 + "/" + max + "a\r\n", IFK_EFORMAT, ""},
      {"line 2 a megabyte long", line1 + std::string(1 << 20, 'x') + "\r\n", IFK_EFORMAT, ""},
      {"a zero byte", line1 + std::string("/tmp/a\0b\r\n", 10), IFK_EFORMAT, ""},
      {"a CR inside", line1 + "/tmp/a\rb\r\n", IFK_EFORMAT, ""},
      {"a tab", line1 + "/tmp/a\tb\r\n", IFK_EFORMAT, ""},
      {"a byte the code page leaves undefined", line1 + "/tmp/a\x81.n\r\n", IFK_EFORMAT, ""},
  };
  // One byte of the code page becomes at most three in UTF-8, as the euro sign does; the last byte
  // is for the zero.
  char out[IFK_MAX_LINE * 3 + 1];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = folder.Put("tv_q1.n", c.Bytes);
    // The filler makes a missing closing zero visible and wipes the path left by the case before.
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(ifk_answer_path(file.c_str(), out, sizeof out), c.Result);
    if (c.Result == IFK_OK) {
      EXPECT_EQ(std::string(out), c.Path);
    }
  }
  const std::string file = folder.Put("tv_q2.n", line1 + "/tmp/tv_a12.n\r\n");
  // "/tmp/tv_a12.n" has 13 characters and needs 14 bytes with its zero, so this buffer is one too
  // small and the next one just fits.
  char small[13];
  EXPECT_EQ(ifk_answer_path(file.c_str(), small, sizeof small), IFK_EINVAL) << "no room for the zero";
  char exact[14];
  EXPECT_EQ(ifk_answer_path(file.c_str(), exact, sizeof exact), IFK_OK);
  EXPECT_EQ(ifk_answer_path((folder / "brak.n").c_str(), out, sizeof out), IFK_ESYSTEM);
  EXPECT_EQ(ifk_answer_path(folder.Path().c_str(), out, sizeof out), IFK_EFORMAT) << "a folder";
  const std::string fifo = folder / "fifo.n";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A plain blocking open of a pipe for reading waits until somebody writes, so the call must
  // notice what it was given and return instead of hanging.
  EXPECT_EQ(ifk_answer_path(fifo.c_str(), out, sizeof out), IFK_EFORMAT) << "a pipe nobody writes";
}

TEST(InterfkitCodePage, AgreesWithTheEditorsCodePageBothWays) {
  for (int b = 0x20; b <= 0xFF; b++) {
    const char byte = static_cast<char>(b);
    char utf8[8];
    const char32_t code = platform::Cp1250ToUnicode(static_cast<unsigned char>(b));
    // The editor's table maps an undefined byte to the control code of the same number, as 0x81 to
    // U+0081. Defined bytes in that range map elsewhere, 0x80 to U+20AC for instance, so this test
    // picks out only the undefined ones.
    if (code >= 0x80 && code < 0xA0) {
      // The five undefined positions.
      EXPECT_EQ(ifk_cp1250_to_utf8(&byte, 1, utf8, sizeof utf8), IFK_EFORMAT) << b;
      continue;
    }
    ASSERT_EQ(ifk_cp1250_to_utf8(&byte, 1, utf8, sizeof utf8), IFK_OK) << b;
    EXPECT_EQ(std::string(utf8), platform::Cp1250ToUtf8(std::string(1, byte))) << b;
    char back[2];
    ASSERT_EQ(ifk_utf8_to_cp1250(utf8, std::strlen(utf8), back, sizeof back), IFK_OK) << b;
    EXPECT_EQ(back[0], byte) << b;
  }
  // C0 AF would be a slash written in two bytes, ED A0 80 is U+D800 and F4 90 80 80 is U+110000,
  // one past the last code point. The cut sequence ends right after its lead byte.
  const std::pair<const char*, std::string> refused[] = {
      {"a letter the code page lacks", "\xd0\xb6"},
      {"an overlong form", "\xc0\xaf"},
      {"a lone continuation byte", "\x80"},
      {"a surrogate", "\xed\xa0\x80"},
      {"a cut sequence", "a\xc5"},
      {"beyond the last code point", "\xf4\x90\x80\x80"},
  };
  char out[16];
  for (const auto& [name, text] : refused)
    EXPECT_EQ(ifk_utf8_to_cp1250(text.data(), text.size(), out, sizeof out), IFK_EFORMAT) << name;
  EXPECT_EQ(ifk_utf8_to_cp1250("abc", 3, out, 3), IFK_EINVAL) << "no room for the zero";
  // The letter ł takes two bytes in UTF-8, so with the zero three would be needed.
  EXPECT_EQ(ifk_cp1250_to_utf8("\xb3", 1, out, 2), IFK_EINVAL) << "no room for a two-byte character";
}

// ---- the fake interface program ----

// Starts the fake with Args and the test's environment plus Env, and waits
// for it (at most 30 s); its exit status, or -1.
class FakeProcess {
 public:
  FakeProcess(const std::vector<std::string>& Args, const std::vector<std::string>& Env) {
    // Env goes in front of the inherited variables, so a FAKEINTERF_MODE already set in the test's
    // own environment does not win.
    std::vector<std::string> env = Env;
    for (char** e = environ; *e != nullptr; e++) env.push_back(*e);  // the first of a name counts
    std::vector<char*> argv{const_cast<char*>(HELPER_FAKEINTERF)};
    for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Pointers are taken only now that env is complete: a later push_back could move the strings
    // and leave the pointers dangling.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawn returns its error directly and may leave the pid undefined, so it is set to -1,
    // which the other methods read as no child.
    if (::posix_spawn(&pid_, HELPER_FAKEINTERF, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  }
  ~FakeProcess() {
    // The check matters: kill with -1 would signal every process the user may signal. A child
    // still running here is killed and reaped, so a test that stops early leaves nothing behind.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  FakeProcess(const FakeProcess&) = delete;
  FakeProcess& operator=(const FakeProcess&) = delete;

  pid_t Pid() const { return pid_; }
  int Wait() {
    // 3000 rounds of 10 ms make the 30 s. Without a child the loop is skipped and the result is
    // -1.
    for (int i = 0; i < 3000 && pid_ > 0; i++) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Once reaped, the number may be given to another process, so it is forgotten and the
        // destructor will not signal it. Pid() gives -1 from here on.
        pid_ = -1;
        // An end by signal gives -1, the same as a timeout.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(FakeInterface, AnswersAQueryInEachOneShotMode) {
  ScratchFolder folder;
  const std::string dir = folder / "Dane interfejsu";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string answer = dir + "/tv_a82.n";
  const std::string query = dir + "/tv_q4711.n";
  const std::string log = folder / "log";
  // The fake repeats the query's objects in its answer. In select mode the answer only names a
  // list file, and the objects go there. The log shows "-" where no identifier was passed.
  struct {
    const char* Mode;
    std::vector<std::string> Args;
    int Status;
    std::string Answer;
    std::string Log;
  } cases[] = {
      {"answer", {query, "BAZA1"}, 0, "0 0 40 10\r\n**\r\n1 Odpowiedz\r\n12/3\r\n\xb3\xb9ka 7\r\n**\r\n",
       query + " BAZA1"},
      {"exit3", {query}, 3, "0 0 40 10\r\n**\r\n1 Odpowiedz\r\n12/3\r\n\xb3\xb9ka 7\r\n**\r\n", query + " -"},
      {"select", {query, "BAZA1"}, 0, "0\r\n" + answer + ".lst\r\n", query + " BAZA1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    // The query is written afresh and the answer file emptied each round, so an answer left from
    // the previous mode cannot pass for this one.
    folder.Put("Dane interfejsu/tv_q4711.n", "1 0 50 1\r\n" + answer + "\r\nxxx\r\n**\r\n12/3\r\n\xb3\xb9ka 7\r\n");
    folder.Put("Dane interfejsu/tv_a82.n", "");
    std::filesystem::remove(log);
    FakeProcess fake(c.Args, {std::string("FAKEINTERF_MODE=") + c.Mode, "FAKEINTERF_LOG=" + log});
    ASSERT_GT(fake.Pid(), 0);
    // Copied before Wait, which resets the stored id; the log line below needs it.
    const pid_t pid = fake.Pid();
    EXPECT_EQ(fake.Wait(), c.Status);
    EXPECT_EQ(ScratchFolder::Get(answer), c.Answer);
    EXPECT_EQ(ScratchFolder::Get(log), "start " + std::to_string(pid) + " " + c.Log + "\n");
  }
  // The list file comes from the select case and holds the bare object lines, without the frame of
  // an answer.
  EXPECT_EQ(ScratchFolder::Get(answer + ".lst"), "12/3\r\n\xb3\xb9ka 7\r\n");

  // An answer path "nul": nothing is written.
  folder.Put("Dane interfejsu/tv_q4711.n", "0 3 0\r\nnul\r\nxxx\r\n**\r\n1\r\n99\r\n**\r\n");
  folder.Put("Dane interfejsu/tv_a82.n", "");
  FakeProcess fake({query}, {"FAKEINTERF_MODE=answer"});
  EXPECT_EQ(fake.Wait(), 0);
  EXPECT_EQ(ScratchFolder::Get(answer), "");
}

TEST(FakeInterface, StaysResidentForQueriesUntilTheEditorCloses) {
  ScratchFolder folder;
  // Set in the test's own environment, which FakeProcess passes on, so the fake opens its endpoint
  // in the scratch folder.
  EnvValue xdg("XDG_RUNTIME_DIR", folder.Path().c_str());
  RawListener editor(folder / "tolvika-1");
  RawListener run(folder / "run-2");
  const std::string log = folder / "log";
  const std::string query1 = folder / "tv_q1.n", answer1 = folder / "tv_a1.n";
  const std::string query2 = folder / "a b/tv_q2.n", answer2 = folder / "a b/tv_a2.n";
  ASSERT_TRUE(std::filesystem::create_directory(folder / "a b"));
  folder.Put("tv_q1.n", "2 0 50 1\r\n" + answer1 + "\r\nxxx\r\n**\r\n101\r\n");
  folder.Put("a b/tv_q2.n", "2 0 50 1\r\n" + answer2 + "\r\nxxx\r\n**\r\n102\r\n103\r\n");
  FakeProcess fake({query1, "B"}, {"FAKEINTERF_MODE=resident", "FAKEINTERF_LOG=" + log,
                                   "TOLVIKA_ENDPOINT=" + editor.Path()});
  ASSERT_GT(fake.Pid(), 0);
  const std::string pid = std::to_string(fake.Pid());

  const std::optional<std::string> announced = editor.Next();
  ASSERT_TRUE(announced);
  platform::TEndpointRecord record;
  ASSERT_TRUE(platform::ParseEndpointRecord(*announced, record));
  EXPECT_EQ(record.Message, 1104u);
  EXPECT_EQ(record.First, folder / ("fakeinterf-" + pid));
  EXPECT_EQ(record.Second, pid);
  // The order is fixed: the fake announces itself first and then reports the query from its
  // command line as done.
  EXPECT_EQ(editor.Next(), std::optional<std::string>("1106 0 0\n"));
  // Read only after the 1106 record, which tells that the answer is written; an earlier look could
  // find it missing or half done.
  EXPECT_EQ(ScratchFolder::Get(answer1), "0 0 40 10\r\n**\r\n1 Odpowiedz\r\n101\r\n**\r\n");

  const std::string own = record.First;
  ASSERT_TRUE(platform::SendEndpointLine(own, "1105 " + run.Path() + " " + query2));
  EXPECT_EQ(run.Next(), std::optional<std::string>("1106 0 0\n"));
  EXPECT_EQ(ScratchFolder::Get(answer2), "0 0 40 10\r\n**\r\n1 Odpowiedz\r\n102\r\n103\r\n**\r\n");

  // A record with one value is refused by the parser. The fake has to go on past it, and it leaves
  // no line in the log compared below.
  ASSERT_TRUE(platform::SendEndpointLine(own, "1105 broken"));
  ASSERT_TRUE(platform::SendEndpointLine(own, "1108 0 0"));
  ASSERT_TRUE(platform::SendEndpointLine(own, "1107 0 0"));
  EXPECT_EQ(fake.Wait(), 0);
  // Compared after the exit, so every line is there. The second query is logged with its whole
  // path, blank included, and 1107 comes last because it ends the program.
  EXPECT_EQ(ScratchFolder::Get(log),
            "start " + pid + " " + query1 + " B\nquery " + query2 + "\n1108\n1107\n");
  EXPECT_FALSE(std::filesystem::exists(own)) << "its socket file stays";
}

}  // namespace
