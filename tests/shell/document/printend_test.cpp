// Printing from the document window as the user does it, offscreen and for
// real: the example set opened, "&Mapa" > "&Wyrysy" > "W&prowadzony
// obszar" answered with an area of the set and a designation, the dialog
// "Drukuj" at 1:500 with the example sheet frame and its user field filled,
// the preview accepted, and the printout written by the program's printer
// to a PDF file, then to a print queue of the test's own print server. The
// PDF is read with the tools of poppler-utils and its page compared with the
// preview's recording played at the same resolution.
#include "shell/document/mdichild.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/pdf_pages.h"
#include "common/print_server.h"
#include "common/scratch_folder.h"
#include "foundation/settings/printcfg.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "printing/frames/formatka.h"
#include "printing/frames/formatkaparams.h"
#include "printing/preview/preview.h"
#include "printing/dialog/printdlg.h"
#include "shell/document/coordinatewnd.h"
#include "view/core/tvview.h"

namespace {

using namespace platform;

// The resolution of the printout and of its rendered pages: small pictures,
// lines still a few pixels wide.
constexpr int kDpi = 100;
constexpr const char* kQueueVariable = "TOLVIKA_TEST_PRINT_QUEUE";
constexpr const char* kSpoolVariable = "TOLVIKA_TEST_PRINT_SPOOL";

// A page in dark and light pixels.
struct TDarkPage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Dark;
  bool At(int X, int Y) const {
    return X >= 0 && Y >= 0 && X < Width && Y < Height && Dark[static_cast<std::size_t>(Y) * Width + X] != 0;
  }
  // The top left corner of the dark pixels' bounds ((-1, -1) for none).
  std::pair<int, int> Corner() const {
    int left = Width;
    int top = Height;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x)
        if (At(x, y)) {
          left = std::min(left, x);
          top = std::min(top, y);
        }
    return left == Width ? std::pair{-1, -1} : std::pair{left, top};
  }
  int Count() const { return static_cast<int>(std::count(Dark.begin(), Dark.end(), std::uint8_t{1})); }
};

TDarkPage FromGrey(const pdftest::TGreyPage& Page) {
  TDarkPage page{Page.Width, Page.Height, {}};
  page.Dark.resize(Page.Pixels.size());
  for (std::size_t i = 0; i < Page.Pixels.size(); ++i) page.Dark[i] = Page.Pixels[i] < 128 ? 1 : 0;
  return page;
}

TDarkPage FromBitmap(const TBitmap& Bitmap) {
  TDarkPage page{Bitmap.Width(), Bitmap.Height(), {}};
  page.Dark.resize(static_cast<std::size_t>(page.Width) * page.Height);
  for (int y = 0; y < page.Height; ++y)
    for (int x = 0; x < page.Width; ++x) {
      const TColor c = Bitmap.Pixel(x, y);
      const unsigned grey = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
      page.Dark[static_cast<std::size_t>(y) * page.Width + x] = grey < 128 ? 1 : 0;
    }
  return page;
}

// The share of A's dark pixels that have a dark pixel of B within Reach,
// B shifted by (Dx, Dy).
double ShareNear(const TDarkPage& A, const TDarkPage& B, int Dx, int Dy, int Reach) {
  int dark = 0;
  int near = 0;
  for (int y = 0; y < A.Height; ++y)
    for (int x = 0; x < A.Width; ++x) {
      if (!A.At(x, y)) continue;
      ++dark;
      bool found = false;
      for (int v = -Reach; v <= Reach && !found; ++v)
        for (int u = -Reach; u <= Reach && !found; ++u) found = B.At(x + u - Dx, y + v - Dy);
      near += found ? 1 : 0;
    }
  return dark == 0 ? 0.0 : static_cast<double>(near) / dark;
}

class PrintEndTest : public ::testing::Test {
protected:
  void SetUp() override {
    exampleSet_.emplace(scratch_ / "set");
    {
      TIniFile ini("tolvika.ini");
      ini.WriteInteger("Okno", "RozmiarX", 300);
      ini.WriteInteger("Okno", "RozmiarY", 200);
      ini.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    ResetPrintSettings();
    TFormatka::ResetLastTypeface();
    PrintConf().Formatki.clear();
    PrintConf().DetailPreview = true;
    savedPrinter_ = Printer().Settings();
    store_ = std::make_unique<TLayerStore>("baza.ini");
    frame_ = MakeForm<TMainFormImp>();
    frame_->FormCreate();
    frame_->HasRight = [](std::uint16_t, std::uint32_t) { return true; };
    Application().SetMainForm(frame_.get());
    frame_->Show();
    Application().ProcessMessages();
    window_ = MakeForm<TMDIChild>(*frame_);
    window_->Show();
    Application().ProcessMessages();
    window_->OpenDatabase(*store_, DBInt::OpenBase(*store_, 0, "Przyklad"));
    window_->LoadAllLayers();
    Application().ProcessMessages();
    window_->UpdateMenus(3, 3);
  }

  void TearDown() override {
    EXPECT_TRUE(Printer().SetSettings(savedPrinter_));
    if (window_) window_->View().ResetKrzyz();
    window_.reset();
    Application().SetMainForm(nullptr);
    frame_.reset();
    PumpPostedMessages();
    store_.reset();
    PrintConf().Formatki.clear();
    ResetPrintSettings();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }

  // What the dialog and the preview showed of one job.
  struct TJob {
    std::int64_t Pages = 0;
    std::unique_ptr<TBitmap> Preview;
    std::vector<std::string> Shown;
  };

  // "W&prowadzony obszar" answered as the user does, printing on the
  // program's printer as Settings say.
  TJob PrintEnteredArea(const TPrinterSettings& Settings) {
    EXPECT_TRUE(Printer().SetSettings(Settings));
    TJob job;
    TRealRect extent{};
    window_->View().GetDataExtent(extent);
    // 60 m square at the data's centre: 120 mm of paper at 1:500, one A4
    // page with the frame's margins.
    const double cx = (extent.Left + extent.Right) / 2.0;
    const double cy = (extent.Top + extent.Bottom) / 2.0;
    TScriptedResponder responder(Fail);
    responder.AnswerForm(
        [&](TForm& Form) {
          auto& ask = dynamic_cast<TCoordinateWnd&>(Form);
          ask.SetCoordinates(cx - 30.0, cy - 30.0, cx + 30.0, cy + 30.0);
          ask.Ident->SetText("ABC 123");
          ask.BitBtn1->Click();
        },
        "Współrzędne okna");
    responder.AnswerForm(
        [&](TForm& Form) {
          auto& dialog = dynamic_cast<TPrintDlg&>(Form);
          dialog.SkalaE->SetText("");
          dialog.SkalaE->SendText("500");
          dialog.Formatka->SetText(std::string(TOLVIKA_EXAMPLE_MENUS) + "/../ramka.for");
          dialog.DetailedPreview->SetChecked(true);
          dialog.OKBtn->Click();
          job.Pages = dialog.PagesAcross() * dialog.PagesDown();
        },
        "Drukuj");
    responder.AnswerForm(
        [&](TForm& Form) {
          auto& params = dynamic_cast<TFormatkaParams&>(Form);
          bool found = false;
          for (int row = 1; row < params.StringGrid1->RowCount(); ++row)
            if (params.StringGrid1->Cells(0, row) == "Wykonał") {
              params.StringGrid1->SetCells(1, row, "Łukasz Żółć");
              found = true;
            }
          EXPECT_TRUE(found) << "no field \"Wykonał\"";
          params.SetModalResult(mrOk);
        },
        "Parametry formatki");
    responder.AnswerForm(
        [&](TForm& Form) {
          auto& preview = dynamic_cast<TPreviewForm&>(Form);
          const TMetafile& printout = preview.Printout();
          job.Preview = std::make_unique<TBitmap>(printout.Width(), printout.Height());
          EXPECT_TRUE(printout.Play(job.Preview->Canvas(), 0, 0));
          preview.SetModalResult(mrOk);
        },
        "Podgląd");
    window_->Wyrysy->Items(1)->Click();
    Application().ProcessMessages();
    EXPECT_EQ(responder.Pending(), 0);
    for (const TShownModal& shown : responder.Shown()) job.Shown.push_back(shown.caption + ": " + shown.text);
    return job;
  }

  // The document checked as the user reads it: its pages as the dialog
  // counted, the frame's texts, and page 1 matching the preview.
  void CheckDocument(const std::string& Pdf, const TJob& Job) {
    ASSERT_NE(Job.Preview, nullptr) << "no preview";
    EXPECT_EQ(Job.Pages, 1);
    EXPECT_EQ(pdftest::Pages(Pdf), Job.Pages);
    const std::string text = pdftest::Text(Pdf);
    for (const char* expected : {"Skala 1:500", "Arkusz ABC 123", "Łukasz Żółć"})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in: " << text;

    const TDarkPage page = FromGrey(pdftest::Render(Pdf, 1, kDpi, scratch_ / "strona"));
    const TDarkPage preview = FromBitmap(*Job.Preview);
    ASSERT_GT(page.Count(), 100);
    ASSERT_GT(preview.Count(), 100);
    // The printout lies on the page where the page's offsets put it: both
    // pictures are set at the corner of their dark bounds, the frame's.
    const auto [px, py] = page.Corner();
    const auto [qx, qy] = preview.Corner();
    const int dx = px - qx;
    const int dy = py - qy;
    EXPECT_GE(ShareNear(page, preview, dx, dy, 2), 0.98);
    EXPECT_GE(ShareNear(preview, page, -dx, -dy, 2), 0.98);
  }

  TPrinterSettings PdfSettings(const std::string& Path) const {
    TPrinterSettings s;
    s.OutputFile = Path;
    s.Resolution = kDpi;
    s.Title = "Mapa";
    return s;
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  TPrinterSettings savedPrinter_;
  std::unique_ptr<TLayerStore> store_;
  std::unique_ptr<TMainFormImp> frame_;
  std::unique_ptr<TMDIChild> window_;
};

TEST_F(PrintEndTest, EnteredAreaPrintsToAPdfFileAsPreviewed) {
  const std::string pdf = scratch_ / "wydruk.pdf";
  const TJob job = PrintEnteredArea(PdfSettings(pdf));
  EXPECT_EQ(job.Shown.size(), 4u) << ::testing::PrintToString(job.Shown);
  ASSERT_TRUE(FileExists(pdf));
  CheckDocument(pdf, job);
  // The program's printer is the test's only while it runs.
  EXPECT_EQ(Printer().Settings().OutputFile, pdf);
}

// The area window opens with its four edits at "0"; "Anuluj" there prints
// nothing and shows no dialog.
TEST_F(PrintEndTest, EnteredAreaRefusedPrintsNothing) {
  const std::string pdf = scratch_ / "wydruk.pdf";
  EXPECT_TRUE(Printer().SetSettings(PdfSettings(pdf)));
  TScriptedResponder responder(Fail);
  std::vector<std::string> edits;
  responder.AnswerForm(
      [&](TForm& Form) {
        auto& ask = dynamic_cast<TCoordinateWnd&>(Form);
        for (TEdit* edit : {ask.X1, ask.Y1, ask.X2, ask.Y2}) edits.push_back(edit->Text());
        ask.BitBtn2->Click();
      },
      "Współrzędne okna");
  window_->Wyrysy->Items(1)->Click();
  Application().ProcessMessages();
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(edits, std::vector<std::string>(4, "0"));
  EXPECT_FALSE(FileExists(pdf));
}

// The same job on a print queue of the test's own print server. The job is
// printed, and its document read from the spool and checked, by a child
// process whose environment names the server before the toolkit's print
// support starts.
TEST_F(PrintEndTest, EnteredAreaPrintsOnAPrintQueueAsPreviewed) {
  if (!printtest::TPrintServer::Installed()) GTEST_SKIP() << "no print server installed";
  printtest::TPrintServer server(scratch_ / "serwer");
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(server.AddRawQueue("tolvika")) << server.LastOutput();
  const std::string out = scratch_ / "child.out";
  const int rc = printtest::RunSelf(
      "PrintEndChild.*",
      {server.Environment(), std::string(kQueueVariable) + "=tolvika", std::string(kSpoolVariable) + "=" + server.Spool()},
      out);
  EXPECT_EQ(rc, 0) << ScratchFolder::Get(out);
  EXPECT_NE(ScratchFolder::Get(out).find("[  PASSED  ] 1 test"), std::string::npos) << ScratchFolder::Get(out);
}

class PrintEndChild : public PrintEndTest {};

// Runs only as the child of the test above.
TEST_F(PrintEndChild, PrintsOnTheQueue) {
  const char* queue = std::getenv(kQueueVariable);
  const char* spool = std::getenv(kSpoolVariable);
  if (queue == nullptr || spool == nullptr) GTEST_SKIP() << "only in the print queue test's child";
  TPrinterSettings s = PrinterDefaults(queue);
  ASSERT_EQ(s.PrinterName, queue);
  s.Resolution = kDpi;
  s.PaperWidthMm = 210;
  s.PaperHeightMm = 297;
  s.Landscape = false;
  s.Title = "Mapa";
  const TJob job = PrintEnteredArea(s);
  // The raw queue's device writes nothing: the document is read from the
  // spool, where the server keeps it.
  const std::string document = std::string(spool) + "/d00001-001";
  ASSERT_TRUE(printtest::WaitFor([&] { return FileSizeByName(document) > 0; }));
  CheckDocument(document, job);
}

}  // namespace
