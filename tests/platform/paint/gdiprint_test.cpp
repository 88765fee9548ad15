#include "platform/paint/gdiprint.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/fail.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"

using namespace platform;

namespace {

TEST(GdiPrinterFile, PdfFileWithoutPrinterMeasuresTheWholePaperAt600Dpi) {
  TPrinterSettings settings;
  EXPECT_EQ(settings.Resolution, 600);
  TPrinter printer(settings);
  EXPECT_EQ(printer.DpiX(), 600);
  EXPECT_EQ(printer.DpiY(), 600);
  // A4 (595 x 842 points in the file) at 600 dots per inch, no edge the
  // file cannot reach.
  EXPECT_EQ(printer.PageWidth(), 4958);
  EXPECT_EQ(printer.PageHeight(), 7017);
  EXPECT_EQ(printer.PaperWidth(), 4958);
  EXPECT_EQ(printer.PaperHeight(), 7017);
  EXPECT_EQ(printer.PhysicalOffsetX(), 0);
  EXPECT_EQ(printer.PhysicalOffsetY(), 0);
  EXPECT_EQ(printer.DisplayName(), "Plik PDF");
  // Text lines keep a quarter inch (150 dots) of the paper clear all round:
  // the file has no edge of its own, the printer it goes to has.
  EXPECT_EQ(printer.TextArea(), (TGdiRect{150, 150, 4958 - 150, 7017 - 150}));

  settings.Landscape = true;
  settings.Resolution = 300;
  settings.OutputFile = "/tmp/mapy/wyrys.pdf";
  ASSERT_TRUE(printer.SetSettings(settings));
  EXPECT_EQ(printer.PageWidth(), 3508);
  EXPECT_EQ(printer.PageHeight(), 2479);
  EXPECT_EQ(printer.DpiX(), 300);
  EXPECT_EQ(printer.DisplayName(), "Plik PDF wyrys.pdf");

  // Back to the defaults: A4 portrait at 600, the file's name kept.
  ASSERT_TRUE(printer.ResetToDefaults());
  EXPECT_EQ(printer.Settings().Resolution, 600);
  EXPECT_FALSE(printer.Settings().Landscape);
  EXPECT_EQ(printer.Settings().OutputFile, "/tmp/mapy/wyrys.pdf");
  EXPECT_EQ(printer.PageWidth(), 4958);
}

// Each job asks for its file: a name given once must not let the next
// printout replace that file unasked. The dialog offers the last name and
// confirms a replacement; the printer's settings keep no file.
TEST(GdiPrinterFile, EveryJobAsksForItsFileOfferingTheLastAndCancellingPrintsNothing) {
  ScratchFolder dir;
  const std::string file = dir / "zapytany.pdf";
  const std::string second = dir / "drugi.pdf";
  {
    TScriptedResponder responder(Fail);
    responder.AnswerFileName(file);
    std::string offered = "-";
    responder.AnswerDialog([&](TCommonDialog& d) {
      auto& save = dynamic_cast<TSaveDialog&>(d);
      offered = save.FileName();
      EXPECT_NE(save.Options() & ofOverwritePrompt, 0u);
      save.SetFileName(second);
      return true;
    });
    TPrinter printer(TPrinterSettings{});
    ASSERT_TRUE(printer.BeginDoc()) << printer.ErrorText();
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].caption, "Zapisz wydruk jako");
    EXPECT_EQ(printer.JobFile(), file);
    EXPECT_EQ(printer.Settings().OutputFile, "");
    EXPECT_EQ(printer.DisplayName(), "Plik PDF");
    printer.Canvas().Rectangle({10, 10, 200, 200});
    ASSERT_TRUE(printer.EndDoc()) << printer.ErrorText();
    ASSERT_TRUE(printer.BeginDoc());
    EXPECT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(offered, file);
    EXPECT_EQ(printer.JobFile(), second);
    ASSERT_TRUE(printer.EndDoc());
  }
  EXPECT_EQ(pdftest::Pages(file), 1);
  EXPECT_EQ(pdftest::Pages(second), 1);
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"drugi.pdf", "zapytany.pdf"}));

  TScriptedResponder responder(Fail);
  responder.AnswerCancel();
  TPrinter cancelled(TPrinterSettings{});
  SetLastError(0);
  EXPECT_FALSE(cancelled.BeginDoc());
  EXPECT_EQ(LastError(), kErrorCancelled);
  EXPECT_EQ(cancelled.ErrorText(), "Drukowanie anulowane");
  EXPECT_FALSE(cancelled.Printing());
}

TEST(GdiPrinterFile, PdfIntoAReadOnlyFolderFailsWithTheReasonAndLeavesNoFile) {
  ScratchFolder dir;
  const std::string file = dir / "wyrys.pdf";
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  EnsureApplication();
  int rc = RunUnprivileged(
      [&] {
        TPrinterSettings settings;
        settings.OutputFile = file;
        TPrinter printer(settings);
        if (printer.BeginDoc()) return 1;
        if (LastError() != kErrorAccessDenied) return 2;
        if (printer.ErrorText() != "Nie można utworzyć pliku \"" + file + "\": Odmowa dostępu") return 3;
        return printer.Printing() ? 4 : 0;
      },
      true);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

TEST(GdiPrinterFile, AnUnwrittenOrAbortedJobKeepsTheEarlierFileAndLeavesNoTemporary) {
  ScratchFolder dir;
  const std::string file = dir.Put("mapa.pdf", "poprzedni wydruk");
  TPrinterSettings settings;
  settings.OutputFile = file;
  settings.Resolution = 300;

  // Aborted: the earlier file stays as it was.
  {
    TPrinter printer(settings);
    ASSERT_TRUE(printer.BeginDoc());
    printer.Canvas().Rectangle({0, 0, 100, 100});
    printer.Abort();
  }
  EXPECT_EQ(ScratchFolder::Get(file), "poprzedni wydruk");
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"mapa.pdf"});

  // The disk refuses the rest of the file: the end of the job says so, and
  // neither a half file nor the temporary stays; the earlier file does.
  EnsureApplication();
  int rc = RunUnprivileged(
      [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        TPrinter printer(settings);
        if (!printer.BeginDoc()) return 1;
        TFont font;
        font.Height = -40;
        printer.Canvas().SetFont(font);
        for (int i = 0; i < 300; ++i) printer.Canvas().TextOut(50, 20 + i * 10, "Działka " + std::to_string(i));
        if (printer.EndDoc()) return 2;
        if (printer.ErrorText().rfind("Nie można zapisać pliku \"" + file + "\": ", 0) != 0) return 3;
        return 0;
      },
      false);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(ScratchFolder::Get(file), "poprzedni wydruk");
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"mapa.pdf"});

  // Written: the new file takes the name.
  TPrinter printer(settings);
  ASSERT_TRUE(printer.BeginDoc());
  ASSERT_TRUE(printer.EndDoc()) << printer.ErrorText();
  EXPECT_EQ(ScratchFolder::Get(file).substr(0, 5), "%PDF-");
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"mapa.pdf"});
}

TEST(GdiPrinterFile, PenWidthZeroIsTheDevicesThinnestLine) {
  ScratchFolder dir;
  TPrinterSettings settings;
  settings.OutputFile = dir / "kreski.pdf";
  TPrinter printer(settings);  // 600 dots per inch
  ASSERT_TRUE(printer.BeginDoc());
  TCanvas& c = printer.Canvas();
  for (int width : {0, 24}) {
    TPen pen;
    pen.Width = width;
    c.SetPen(pen);
    const int y = width == 0 ? 600 : 1200;
    c.MoveTo(600, y);
    c.LineTo(3000, y);
  }
  ASSERT_TRUE(printer.EndDoc());
  pdftest::TGreyPage page = pdftest::Render(settings.OutputFile, 1, 600, dir / "strona");
  auto thickness = [&](int x, int y) {
    int n = 0;
    for (int dy = -40; dy <= 40; ++dy) n += page.Dark(x, y + dy) ? 1 : 0;
    return n;
  };
  EXPECT_GE(thickness(1800, 600), 1);
  EXPECT_LE(thickness(1800, 600), 2);
  EXPECT_NEAR(thickness(1800, 1200), 24, 2);
}

// Thin zigzag polylines of 20 points, running left and right, up and down,
// printed once as polylines and once split into their segments: on paper
// both give the same picture, and the polylines write each inner point
// once, so their file is much the smaller. Segment by segment, every inner
// point was written twice (and each end moved by a fraction of a dot when
// the segment ran leftwards or upwards), whichever way the lines were given.
TEST(GdiPrinterFile, ThinPolylinesGoToThePrinterWhole) {
  ScratchFolder dir;
  constexpr int kLines = 4000;
  constexpr int kPoints = 20;
  std::vector<TGdiPoint> points;
  for (int i = 0; i < kLines; ++i) {
    const int x0 = 300 + (i % 40) * 110, y0 = 300 + (i / 40) * 65;
    const int way = i % 2 == 0 ? 1 : -1;
    for (int k = 0; k < kPoints; ++k) points.push_back({x0 + way * k * 5 + (way < 0 ? 100 : 0), y0 + (k % 2) * 37});
  }
  const std::vector<std::int32_t> whole(kLines, kPoints);
  std::vector<TGdiPoint> split;
  for (int i = 0; i < kLines; ++i)
    for (int k = 1; k < kPoints; ++k) {
      split.push_back(points[static_cast<size_t>(i * kPoints + k - 1)]);
      split.push_back(points[static_cast<size_t>(i * kPoints + k)]);
    }
  const std::vector<std::int32_t> pairs(split.size() / 2, 2);

  auto print = [&](const std::string& name, const std::vector<TGdiPoint>& p, const std::vector<std::int32_t>& n) {
    TPrinterSettings settings;
    settings.OutputFile = dir / name;
    TPrinter printer(settings);
    EXPECT_TRUE(printer.BeginDoc()) << printer.ErrorText();
    if (!printer.Printing()) return std::string();
    TPen pen;
    pen.Width = 0;
    printer.Canvas().SetPen(pen);
    EXPECT_TRUE(printer.Canvas().PolyPolyline(p.data(), n.data(), static_cast<int>(n.size())));
    EXPECT_TRUE(printer.EndDoc()) << printer.ErrorText();
    return settings.OutputFile;
  };
  const std::string polylines = print("linie.pdf", points, whole);
  const std::string segments = print("odcinki.pdf", split, pairs);
  ASSERT_FALSE(polylines.empty());
  ASSERT_FALSE(segments.empty());
  const size_t wholeSize = ScratchFolder::Get(polylines).size();
  const size_t splitSize = ScratchFolder::Get(segments).size();
  EXPECT_LT(wholeSize * 4, splitSize * 3) << wholeSize << " against " << splitSize;

  const pdftest::TGreyPage a = pdftest::Render(polylines, 1, 150, dir / "linie");
  const pdftest::TGreyPage b = pdftest::Render(segments, 1, 150, dir / "odcinki");
  ASSERT_EQ(a.Width, b.Width);
  ASSERT_EQ(a.Height, b.Height);
  int dark = 0, differing = 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      dark += a.Dark(x, y) ? 1 : 0;
      differing += a.Dark(x, y) != b.Dark(x, y) ? 1 : 0;
    }
  EXPECT_GT(dark, 10000);
  EXPECT_EQ(differing, 0);
}

// A printer has no raster operations: a one-bit picture in the brush colour
// (DSPDXAX), mirrored by a negative width, and an image through a mask (DSNA
// then SRCPAINT onto the same rectangle) print what the screen shows.
TEST(GdiPrinterFile, OneBitPicturesAndMaskedImagesPrintAsOnTheScreen) {
  ScratchFolder dir;
  TPrinterSettings settings;
  settings.OutputFile = dir / "rastry.pdf";
  TPrinter printer(settings);  // 600 dots per inch
  ASSERT_TRUE(printer.BeginDoc());
  TCanvas& c = printer.Canvas();
  const std::uint8_t setLeft[] = {0x80, 0, 0, 0};  // 2 x 1: the left pixel set
  TDibInfo mono;
  mono.Width = 2;
  mono.Height = 1;
  mono.BitCount = 1;
  mono.Palette = {clBlack, clWhite};
  c.SetBrush(TBrush{clBlack});
  EXPECT_TRUE(c.StretchDIBits(600, 600, 1200, 600, 0, 0, 2, 1, setLeft, sizeof setLeft, mono, DSPDXAX));
  EXPECT_TRUE(c.StretchDIBits(1799, 1500, -1200, 600, 0, 0, 2, 1, setLeft, sizeof setLeft, mono, DSPDXAX));
  // Black ground; the mask opens its left half, where the white image shows.
  EXPECT_TRUE(c.FillRect({600, 2400, 1800, 3000}, TBrush{clBlack}));
  EXPECT_TRUE(c.StretchDIBits(600, 2400, 1200, 600, 0, 0, 2, 1, setLeft, sizeof setLeft, mono, DSNA));
  EXPECT_TRUE(c.StretchDIBits(600, 2400, 1200, 600, 0, 0, 2, 1, setLeft, sizeof setLeft, mono, SRCPAINT));
  ASSERT_TRUE(printer.EndDoc());
  pdftest::TGreyPage page = pdftest::Render(settings.OutputFile, 1, 150, dir / "strona");
  // 150 dots per inch: a quarter of the printer's dots.
  EXPECT_TRUE(page.Dark(225, 225));
  EXPECT_FALSE(page.Dark(375, 225));
  EXPECT_FALSE(page.Dark(225, 450));
  EXPECT_TRUE(page.Dark(375, 450)) << "mirrored";
  EXPECT_FALSE(page.Dark(225, 675)) << "the image through the mask";
  EXPECT_TRUE(page.Dark(375, 675)) << "the ground kept outside the mask";
}

TEST(GdiPrinterQueues, WithoutAPrintServerThereIsNoPrinterAndAQueueNameFails) {
  EXPECT_TRUE(DefaultPrinterName().empty());
  EXPECT_TRUE(InstalledPrinters().empty());
  TPrinterSettings pdf = PrinterDefaults("Nieznana");
  EXPECT_TRUE(pdf.PrinterName.empty());
  EXPECT_EQ(pdf.Resolution, kPdfResolution);
  EXPECT_TRUE(Printer().Settings().PrinterName.empty());
  EXPECT_EQ(Printer().DisplayName().rfind("Plik PDF", 0), 0u);

  TPrinterSettings settings;
  settings.PrinterName = "Nieznana";
  TPrinter printer(settings);
  EXPECT_EQ(printer.DisplayName(), "Nieznana");
  SetLastError(0);
  EXPECT_FALSE(printer.BeginDoc());
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  EXPECT_EQ(printer.ErrorText(), "Drukarka \"Nieznana\" nie jest zainstalowana");
}

TEST(GdiPrinterSetup, ThePrinterTakesAConfirmedChoiceOnly) {
  TPrinterSettings settings;
  settings.OutputFile = "/tmp/a.pdf";
  settings.Title = "Mapa";
  TPrinter printer(settings);
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& d) {
    auto& setup = dynamic_cast<TPrinterSetupDialog&>(d);
    EXPECT_EQ(setup.Settings().OutputFile, "/tmp/a.pdf");
    setup.Settings().OutputFile = "/tmp/b.pdf";
    setup.SetOrientation(TPrinterOrientation::Landscape);
    setup.SetCopies(3);
    return true;
  });
  responder.AnswerCancel();
  TPrinterSetupDialog dialog;
  ASSERT_TRUE(dialog.ExecuteFor(printer));
  EXPECT_EQ(responder.Shown()[0].caption, "Ustawienia wydruku");
  EXPECT_EQ(printer.Settings().OutputFile, "/tmp/b.pdf");
  EXPECT_TRUE(printer.Settings().Landscape);
  EXPECT_EQ(printer.Settings().Copies, 3);
  EXPECT_EQ(printer.Settings().Title, "Mapa");

  TPrinterSetupDialog cancelled;
  EXPECT_FALSE(cancelled.ExecuteFor(printer));
  EXPECT_EQ(printer.Settings().OutputFile, "/tmp/b.pdf");

  // The toolkit's print dialog speaks Polish.
  EXPECT_EQ(ToolkitText("QPrintDialog", "Print"), "Drukowanie");
}

}  // namespace
