// The print run through a print queue: the test starts a print server of its
// own (configuration, socket, spool and logs in its scratch folder, one raw
// queue, job files kept), prints a two-page map on that queue from a child
// process whose environment names the server before the toolkit's print
// support starts (the client library keeps the server it read first), and
// reads the job's document from the spool. The server is ended by its
// process id. Skipped where no print server is installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/pdf_pages.h"
#include "platform/files/files.h"
#include "printing/printrun_fixture.h"

extern char** environ;

namespace {

using printtest::PrintRunFixture;

constexpr const char* kQueue = "tolvika";

pid_t Spawn(const std::vector<std::string>& Args, const std::vector<std::string>& ExtraEnv,
            const std::string& Output) {
  std::vector<char*> argv;
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& e : ExtraEnv) env.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t Pid) {
  int status = 0;
  if (::waitpid(Pid, &status, 0) != Pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A print server of the test's own, ended with the test.
class TPrintServer {
public:
  explicit TPrintServer(const std::string& Root) : root_(Root) {
    for (const char* d : {"spool", "cache", "state", "log", "tmp"}) platform::ForceDirectories(Root + "/" + d);
    std::ofstream(Root + "/cupsd.conf") << "Listen " << Socket() << "\nLogLevel warn\nPreserveJobFiles Yes\n"
                                        << "PreserveJobHistory Yes\n<Location />\n  Order allow,deny\n"
                                        << "  Allow all\n</Location>\n<Location /admin>\n  Order allow,deny\n"
                                        << "  Allow all\n</Location>\n";
    std::ofstream(Root + "/cups-files.conf")
        << "ServerRoot " << Root << "\nRequestRoot " << Root << "/spool\nCacheDir " << Root << "/cache\n"
        << "StateDir " << Root << "/state\nTempDir " << Root << "/tmp\nAccessLog " << Root << "/log/access_log\n"
        << "ErrorLog " << Root << "/log/error_log\nPageLog " << Root << "/log/page_log\nFileDevice Yes\n";
    pid_ = Spawn({"/usr/sbin/cupsd", "-f", "-c", Root + "/cupsd.conf", "-s", Root + "/cups-files.conf"}, {},
                 Root + "/log/cupsd.out");
  }
  ~TPrintServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait(pid_);
    }
  }
  std::string Socket() const { return root_ + "/cups.sock"; }
  std::string Spool() const { return root_ + "/spool"; }
  bool Started() const { return pid_ > 0; }

private:
  std::string root_;
  pid_t pid_ = -1;
};

bool WaitFor(const std::function<bool()>& Done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(PrintRunCups, ATwoPageMapReachesTheQueuesSpoolAsAPdf) {
  if (!platform::FileExists("/usr/sbin/cupsd") || !platform::FileExists("/usr/sbin/lpadmin"))
    GTEST_SKIP() << "no print server installed";
  ScratchFolder scratch;
  TPrintServer server(scratch.Path());
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(WaitFor([&] { return ::access(server.Socket().c_str(), F_OK) == 0; }));
  const std::string env = "CUPS_SERVER=" + server.Socket();
  int rc = -1;
  ASSERT_TRUE(WaitFor([&] {
    rc = Wait(Spawn({"/usr/sbin/lpadmin", "-p", kQueue, "-E", "-v", "file:/dev/null", "-m", "raw"}, {env},
                    scratch / "lpadmin.out"));
    return rc == 0;
  })) << ScratchFolder::Get(scratch / "lpadmin.out");

  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  rc = Wait(Spawn({self, "--gtest_filter=PrintRunCupsChild.*"}, {env, std::string("TOLVIKA_TEST_QUEUE=") + kQueue},
                  scratch / "child.out"));
  ASSERT_EQ(rc, 0) << ScratchFolder::Get(scratch / "child.out");

  // The raw queue's file device writes nothing: the document is read from
  // the spool, where the server keeps it.
  const std::string document = server.Spool() + "/d00001-001";
  ASSERT_TRUE(WaitFor([&] { return platform::FileSizeByName(document) > 0; }));
  EXPECT_EQ(pdftest::Pages(document), 2);
  EXPECT_NE(pdftest::Text(document).find("Zażółć gęślą jaźń"), std::string::npos);

  // A queue that refuses jobs: the run fails with the printer's word, and
  // no job reaches the spool.
  ASSERT_EQ(Wait(Spawn({"/usr/sbin/cupsreject", kQueue}, {env}, scratch / "reject.out")), 0)
      << ScratchFolder::Get(scratch / "reject.out");
  rc = Wait(Spawn({self, "--gtest_filter=PrintRunCupsChild.*"},
                  {env, std::string("TOLVIKA_TEST_QUEUE=") + kQueue, "TOLVIKA_TEST_REFUSED=1"},
                  scratch / "child2.out"));
  EXPECT_EQ(rc, 0) << ScratchFolder::Get(scratch / "child2.out");
  EXPECT_FALSE(platform::FileExists(server.Spool() + "/d00002-001"));
}

class PrintRunCupsChild : public PrintRunFixture {};

// Runs only as the child of the test above.
TEST_F(PrintRunCupsChild, PrintsTwoPagesOnTheQueue) {
  const char* queue = std::getenv("TOLVIKA_TEST_QUEUE");
  if (queue == nullptr) GTEST_SKIP() << "only in the print server test's child";
  const std::vector<std::string> printers = platform::InstalledPrinters();
  ASSERT_NE(std::find(printers.begin(), printers.end(), queue), printers.end());
  platform::TPrinterSettings s = platform::PrinterDefaults(queue);
  ASSERT_EQ(s.PrinterName, queue);
  s.Resolution = 300;
  s.PaperWidthMm = 210;
  s.PaperHeightMm = 297;
  s.Landscape = false;
  s.Title = "Mapa";
  printer = std::make_unique<platform::TPrinter>(s);
  TPrinterGeometry g{static_cast<double>(printer->DpiX()), static_cast<double>(printer->DpiY()),
                     printer->PageWidth(), printer->PageHeight()};
  canvas = std::make_unique<TPrintRealCanvasPr>(dims, konf, *printer, g);
  canvas->SetPrintScale(0.25);
  canvas->SetReferencePoint(TRealPoint{50.0, 50.0});
  // 1:250: 100 m across take two pages, 50 m down one.
  choices.AreaSize = TRealPoint{50.0, 100.0};
  choices.Frame = frame.get();
  choices.OffsetH = 5.0;
  choices.OffsetV = 5.0;
  if (std::getenv("TOLVIKA_TEST_REFUSED") == nullptr) {
    PrintWindow(*view, *canvas, choices);
    return;
  }
  try {
    PrintWindow(*view, *canvas, choices);
    ADD_FAILURE() << "the refused job printed";
  } catch (const EPrintError& e) {
    EXPECT_EQ(printer->ErrorText(), std::string("Drukarka \"") + queue + "\" nie przyjmuje zadań") << e.what();
  }
  EXPECT_FALSE(printer->Printing());
}

}  // namespace
