// A sheet frame printed around a map, end to end: a template with fields
// (one filled from the predefined parameters, one prefilled with the sheet
// designation, one typed into the parameters grid), a text in a platform
// font with Polish letters and an SVG picture named beside the template,
// printed through the print run into a PDF file and read back with the PDF
// tools; then the same printout recorded by the preview canvas of a print
// canvas container and the recording played.
#include "printing/frames/formatka.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/pdf_pages.h"
#include "objects/defbytes.h"
#include "objects/libraries/libcfg.h"
#include "objects/libraries/linestylelib.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "printing/preview/metacanvas.h"
#include "printing/run/printcontainer.h"
#include "printing/run/printrun_fixture.h"

namespace {

// The template: a black pen 1 mm wide, margins top 20, left 15, bottom 10,
// right 40 mm with the frame anchored at the area's top left corner, the
// frame line, a text 12 mm above the frame and a picture 20 mm down and
// 130 mm across from the anchor, 30 mm down and 20 mm across.
const char* kTemplate =
    "8 Formatka próbna: ramka wokół wyrysu, napis z polami i znak\n"
    "0 1 1 x x 1\n"
    "5 7 20 15 10 40\n"
    "6 1\n"
    "3 1 12 0 4 0 n 1 \"Skala 1:@~S@, arkusz @Arkusz;~G@, wykonał: @Wykonawca@\" \"Liberation Sans\"\n"
    "4 -20 130 znak.svg 30 20\n";

// The picture: its left half black, its right half empty, so that a picture
// drawn turned or mirrored shows.
const char* kPicture =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\" viewBox=\"0 0 100 100\">"
    "<rect x=\"0\" y=\"0\" width=\"50\" height=\"100\" fill=\"black\"/></svg>";

const char* kShownText = "Skala 1:1000, arkusz 6.155.27.13.4, wykonał: Józef Bączyński";

// A picture of the printed sheet: whether a pixel is dark, and pixels a
// millimetre of paper (paper's top left corner at pixel 0, 0).
struct TSheet {
  std::function<bool(int, int)> Dark;
  double PxPerMm = 1.0;
  int Px(double Mm) const { return static_cast<int>(std::lround(Mm * PxPerMm)); }
};

// How far a line may lie from where the arithmetic puts it, in pixels.
constexpr int kTolerance = 2;

// A line crossing row Y at X (millimetres), HalfWidth millimetres each side:
// dark within the tolerance, light just beyond its width on both sides.
void ExpectLineAcrossRow(const TSheet& S, double X, double Y, double HalfWidth, const char* What) {
  SCOPED_TRACE(What);
  const int x = S.Px(X);
  const int y = S.Px(Y);
  bool dark = false;
  for (int d = -kTolerance; d <= kTolerance; ++d) dark = dark || S.Dark(x + d, y);
  EXPECT_TRUE(dark) << "no line at x " << x << " on row " << y;
  const int clear = S.Px(HalfWidth) + kTolerance + 1;
  EXPECT_FALSE(S.Dark(x - clear, y)) << "line wider than expected or moved left";
  EXPECT_FALSE(S.Dark(x + clear, y)) << "line wider than expected or moved right";
}

void ExpectLineDownColumn(const TSheet& S, double X, double Y, double HalfWidth, const char* What) {
  SCOPED_TRACE(What);
  const int x = S.Px(X);
  const int y = S.Px(Y);
  bool dark = false;
  for (int d = -kTolerance; d <= kTolerance; ++d) dark = dark || S.Dark(x, y + d);
  EXPECT_TRUE(dark) << "no line at y " << y << " in column " << x;
  const int clear = S.Px(HalfWidth) + kTolerance + 1;
  EXPECT_FALSE(S.Dark(x, y - clear)) << "line wider than expected or moved up";
  EXPECT_FALSE(S.Dark(x, y + clear)) << "line wider than expected or moved down";
}

// The dark pixels within millimetres [X1, X2) x [Y1, Y2): their bounding box
// in pixels (left, top, right, bottom inclusive) and their count.
struct TDarkBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  int Count = 0;
};

TDarkBox DarkIn(const TSheet& S, double X1, double Y1, double X2, double Y2) {
  TDarkBox b;
  for (int y = S.Px(Y1); y < S.Px(Y2); ++y)
    for (int x = S.Px(X1); x < S.Px(X2); ++x)
      if (S.Dark(x, y)) {
        b.Left = std::min(b.Left, x);
        b.Right = std::max(b.Right, x);
        b.Top = std::min(b.Top, y);
        b.Bottom = std::max(b.Bottom, y);
        ++b.Count;
      }
  return b;
}

// Where the template and the print run put everything, in millimetres of
// paper. The area at 1:1000 is the world (10, -10) .. (90, 110): 80 mm down
// and 120 mm across, below the top margin of 20 and right of the left one
// of 15. The view's square (world 0 .. 100 each way, its pen about a
// millimetre at 300 dots an inch) shows its two sides of constant Y at 10 and
// 110 mm into the area; its sides of constant X lie outside the area and
// its diagonals stop at the area's edges.
void ExpectSheet(const TSheet& S) {
  // The frame around the area.
  ExpectLineAcrossRow(S, 15.0, 60.0, 0.5, "frame left");
  ExpectLineAcrossRow(S, 135.0, 60.0, 0.5, "frame right");
  ExpectLineDownColumn(S, 20.0, 20.0, 0.5, "frame top");
  ExpectLineDownColumn(S, 20.0, 100.0, 0.5, "frame bottom");
  // The map inside it.
  ExpectLineAcrossRow(S, 25.0, 60.0, 0.6, "square side Y 0");
  ExpectLineAcrossRow(S, 125.0, 60.0, 0.6, "square side Y 100");
  EXPECT_EQ(DarkIn(S, 27.0, 17.5, 123.0, 18.0).Count, 0) << "map above the frame";
  EXPECT_EQ(DarkIn(S, 27.0, 102.0, 123.0, 102.5).Count, 0) << "map below the frame";
  // The picture's black half: 10 mm across and 30 mm down from (145, 40).
  const TDarkBox p = DarkIn(S, 140.0, 30.0, 174.0, 80.0);
  EXPECT_NEAR(p.Left, S.Px(145.0), kTolerance);
  EXPECT_NEAR(p.Right + 1, S.Px(155.0), kTolerance);
  EXPECT_NEAR(p.Top, S.Px(40.0), kTolerance);
  EXPECT_NEAR(p.Bottom + 1, S.Px(70.0), kTolerance);
  // Filled, not an outline.
  EXPECT_TRUE(S.Dark(S.Px(150.0), S.Px(55.0)));
  // The text above the frame, from its left edge on.
  const TDarkBox t = DarkIn(S, 10.0, 0.0, 174.0, 19.0);
  EXPECT_GT(t.Count, 0);
  EXPECT_NEAR(t.Left, S.Px(15.0), S.Px(1.0));
  EXPECT_GT(t.Right, S.Px(80.0));
}

class FormatkaPrintTest : public printtest::PrintRunFixture {
protected:
  // The template's pens look their line styles up in the program's line
  // library: the test's own file, so that no message about a missing one
  // comes up.
  void SetUp() override {
    PrintRunFixture::SetUp();
    TFormatka::ResetLastTypeface();
    ReleaseLineManager();
    SymbolLineManagerCfg().LineDefs = scratch.Put("program.lin", defbytes::DashAndSolidStyles());
  }
  void TearDown() override {
    ReleaseLineManager();
    PrintRunFixture::TearDown();
  }

  // The template read for a print at 1:1000 of the area, its fields filled:
  // the predefined ones by the print's values, the user's in the grid.
  std::unique_ptr<TFormatka> LoadFilled() {
    scratch.Put("znak.svg", kPicture);
    auto f = TFormatka::LoadFromFile(scratch.Put("ramka.for", platform::Utf8ToCp1250(kTemplate)), 1.0, kAreaMm);
    TPreDefParams params;
    params.Add("MMSize.x", kAreaMm.X);
    params.Add("MMSize.y", kAreaMm.Y);
    params.Add("S", std::int64_t{1000});
    params.Add("G", std::string("6.155.27.13.4"));
    platform::TStringGrid grid;
    grid.SetColCount(2);
    EXPECT_EQ(f->FillParamsGrid(grid, params, {}), 3);
    EXPECT_EQ(grid.Cols(0), (std::vector<std::string>{"", "Arkusz", "Wykonawca"}));
    EXPECT_EQ(grid.Cols(1), (std::vector<std::string>{"", "6.155.27.13.4", ""}));
    grid.SetCells(1, 2, "Józef Bączyński");
    std::vector<std::string> last;
    f->ReadParamsGrid(grid, last);
    return f;
  }

  const TRealPoint kAreaMm{80.0, 120.0};
  const TRealRect kWindow{10.0, -10.0, 90.0, 110.0};
};

TEST_F(FormatkaPrintTest, FramePrintsAroundTheMapIntoPdf) {
  auto f = LoadFilled();
  MakePrinter("formatka.pdf", 1000.0);
  choices.AreaSize = kAreaMm;
  choices.OffsetH = 5.0;  // the template's margins replace the offsets
  choices.OffsetV = 5.0;
  choices.Frame = f.get();
  PrintWindow(*view, *canvas, choices);

  const std::string pdf = File("formatka.pdf");
  ASSERT_EQ(pdftest::Pages(pdf), 1);
  // The frame's text with its fields expanded, its Polish letters intact.
  const std::string text = pdftest::Text(pdf);
  EXPECT_NE(text.find(kShownText), std::string::npos) << text;
  EXPECT_EQ(text.find('@'), std::string::npos) << text;

  const pdftest::TGreyPage page = pdftest::Render(pdf, 1, 50, File("formatka-png"));
  ASSERT_EQ(page.Width, 414);
  ExpectSheet(TSheet{[&](int X, int Y) { return page.Dark(X, Y); }, 50 / 25.4});
}

// The preview's recording of the same printout, at the printer's
// resolution: as large as the area with the template's margins, and
// holding the frame, the map, the picture and the text where the printer
// gets them.
TEST_F(FormatkaPrintTest, PreviewRecordsTheFramedPrintoutThroughTheContainer) {
  auto f = LoadFilled();
  MakePrinter("podglad.pdf", 1000.0);
  TPrintCanvasContainer container(*view->Dims(), konf);
  container.SetWindow(kWindow);
  container.CreatePreviewCanvas(ReadPrinterGeometry(*printer));
  ASSERT_NE(container.Canvas(), nullptr);
  container.Canvas()->SetPrintScale(1.0);
  choices.AreaSize = kAreaMm;
  choices.Frame = f.get();
  PrintWindow(*view, *container.Canvas(), choices);

  auto& preview = dynamic_cast<TPreviewRealCanvas&>(*container.Canvas());
  const platform::TMetafile& m = preview.Metafile();
  const double dpmm = 300 / 25.4;
  // 15 + 120 + 40 mm across, 20 + 80 + 10 mm down, each part rounded to
  // whole pixels on its own.
  EXPECT_NEAR(m.Width(), 175 * dpmm, 1.5);
  EXPECT_NEAR(m.Height(), 110 * dpmm, 1.5);
  EXPECT_EQ(m.Width(), container.PrintDims()->GetTotalExtent().Width);
  EXPECT_EQ(m.Height(), container.PrintDims()->GetTotalExtent().Height);
  // Its paper size, in hundredths of a millimetre, within a pixel.
  EXPECT_NEAR(m.PhysicalWidth(), 17500, 100 / dpmm + 1);
  EXPECT_NEAR(m.PhysicalHeight(), 11000, 100 / dpmm + 1);

  platform::TBitmap played(m.Width(), m.Height());
  ASSERT_TRUE(m.Play(played.Canvas(), 0, 0));
  ExpectSheet(TSheet{[&](int X, int Y) {
                       const platform::TColor c = played.Pixel(X, Y);
                       if (c == 0xFFFFFFFF) return false;  // outside the recording
                       return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128;
                     },
                     dpmm});
}

}  // namespace
