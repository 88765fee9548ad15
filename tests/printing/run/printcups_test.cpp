// The print run through a print queue: the test starts a print server of its
// own (configuration, socket, spool and logs in its scratch folder, one raw
// queue, job files kept), prints a two-page map on that queue from a child
// process whose environment names the server before the toolkit's print
// support starts (the client library keeps the server it read first), and
// reads the job's document from the spool. The server is ended by its
// process id. Skipped where no print server is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/pdf_pages.h"
#include "common/print_server.h"
#include "platform/files/files.h"
#include "printing/run/printrun_fixture.h"

namespace {

using printtest::PrintRunFixture;

constexpr const char* kQueue = "tolvika";

using printtest::RunSelf;
using printtest::Spawn;
using printtest::TPrintServer;
using printtest::Wait;
using printtest::WaitFor;

TEST(PrintRunCups, ATwoPageMapReachesTheQueuesSpoolAsAPdf) {
  if (!TPrintServer::Installed()) GTEST_SKIP() << "no print server installed";
  ScratchFolder scratch;
  TPrintServer server(scratch.Path());
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(server.AddRawQueue(kQueue)) << server.LastOutput();
  const std::string env = server.Environment();
  int rc = RunSelf("PrintRunCupsChild.*", {env, std::string("TOLVIKA_TEST_QUEUE=") + kQueue}, scratch / "child.out");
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
  rc = RunSelf("PrintRunCupsChild.*", {env, std::string("TOLVIKA_TEST_QUEUE=") + kQueue, "TOLVIKA_TEST_REFUSED=1"},
               scratch / "child2.out");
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
