// The recording of the preview: the recording's page set-ups, its hair
// margins, the 16-bit limit of a printer's recording, the empty recording,
// "Od góry" off, the metafile handed over and recording again, an error in
// the middle of a recording, and the fidelity of the recording to a printed
// page: the same print run on a bitmap-backed printer canvas and on the
// preview canvas with that bitmap's resolution as reference, the recording
// played at 1:1 pixel for pixel the printed page.
#include "printing/preview/metacanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "foundation/errors.h"
#include "platform/paint/gdi.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "printing/run/printrun_fixture.h"

namespace {

using printtest::PrintRunFixture;

// A printer whose page is a bitmap at Resolution pixels a millimetre.
class TBitmapPrintCanvas : public TPrintRealcanvas {
public:
  TBitmapPrintCanvas(TPrintWindowDimImp& Dims, TKonfiguracja& Konf, platform::TBitmap& Page, double Resolution)
      : TPrintRealcanvas(Dims, Konf, nullptr), page_(Page), resolution_(Resolution) {
    SetupDevice();
  }
  void SetupDevice() override {
    PrintDims().SetScales(resolution_, resolution_);
    PrintDims().SetDivisorMode(true);
    PrintDims().Width = page_.Width();
    PrintDims().Height = page_.Height();
  }
  void BeginDocument() override { BindCanvas(&page_.Canvas()); }
  void EndDocument() override {
    FlushLines();
    BindCanvas(nullptr);
  }
  void AbortDocument() override {
    ClearLines();
    BindCanvas(nullptr);
  }
  void NewPage() override { ++Pages; }
  int Pages = 1;

private:
  platform::TBitmap& page_;
  double resolution_;
};

TPrinterGeometry Reference(double DotsPerMm) {
  return TPrinterGeometry{DotsPerMm * 25.4, DotsPerMm * 25.4, 0, 0};
}

int DarkCount(const platform::TBitmap& B) {
  int n = 0;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) n += B.Pixel(x, y) != platform::clWhite ? 1 : 0;
  return n;
}

int TopmostDark(const platform::TBitmap& B) {
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (B.Pixel(x, y) != platform::clWhite) return y;
  return -1;
}

// The view's square (100 m from world (0, 0)) as the area to print at 1:1000
// (a metre a millimetre), its centre the reference point.
class MetaCanvasTest : public PrintRunFixture {
protected:
  void Area(TPrintWindowDimImp& D, TPrintRealcanvas& C) {
    C.SetPrintScale(1.0);
    D.Recalc(TRealRect{0.0, 0.0, 100.0, 100.0});
    C.SetReferencePoint(TRealPoint{50.0, 50.0});
    choices.AreaSize = TRealPoint{100.0, 100.0};
  }
  // The recording played at 1:1 on a white bitmap of its frame.
  static std::unique_ptr<platform::TBitmap> Played(const platform::TMetafile& M) {
    auto b = std::make_unique<platform::TBitmap>(M.Width(), M.Height());
    EXPECT_TRUE(M.Play(b->Canvas(), 0, 0));
    return b;
  }
};

TEST_F(MetaCanvasTest, PageSetUpsPlaceTheAreaBelowTheTopMarginMirroredOrNot) {
  // 10 pixels a millimetre; margins 1, 2, 3, 4 mm (top, left, bottom,
  // right) are 10, 20, 30, 40 pixels; the area 100 x 50 pixels.
  struct Case {
    const char* Name;
    bool Mirror;
    bool FromTop;
    TRect MapClip;
  };
  for (const Case& c : {Case{"plain", false, true, TRect{19, 9, 121, 61}},
                        Case{"rows from the bottom", false, false, TRect{19, 9, 121, 61}},
                        Case{"mirrored", true, true, TRect{39, 9, 141, 61}}}) {
    SCOPED_TRACE(c.Name);
    TMetafileWindowDim d;
    d.SetScales(10.0, 10.0);
    d.SetMargins(1.0, 2.0, 3.0, 4.0);
    d.AreaWidth = 100;
    d.AreaHeight = 50;
    d.Width = 160;
    d.Height = 90;
    d.Mirror = c.Mirror;
    d.FromTop = c.FromTop;
    d.SetScaleDivisor(0.5f);
    d.ReferencePoint = TRealPoint{1000.0, 2000.0};
    d.Recalc(TRealRect{995.0, 1990.0, 1005.0, 2010.0});
    platform::TBitmap page(160, 90);
    // The page offset is not used: the recording is one page.
    d.BeginMapPage(TPageOffset{5000, 7000}, &page.Canvas());
    EXPECT_EQ(d.DeviceOriginX, 70);
    EXPECT_EQ(d.DeviceOriginY, 35);
    EXPECT_TRUE(d.GetDivisorMode());
    EXPECT_EQ(d.ClipRect(), c.MapClip);
    const platform::TGdiRect box = page.Canvas().ClipBox();
    EXPECT_EQ(box.Left, c.MapClip.Left);
    EXPECT_EQ(box.Right, c.MapClip.Right);
    EXPECT_EQ(d.X1, 995.0);
    EXPECT_EQ(d.Y2, 2010.0);
    // The reference point is the area's centre on the device.
    const TPoint centre = d.WorldToDevicePt(TRealPoint{1000.0, 2000.0});
    EXPECT_EQ(centre.X, c.Mirror ? 90 : 70);
    EXPECT_EQ(centre.Y, 35);

    // The frame: millimetres from the anchor's point of the area; the clip
    // the whole recording.
    d.BeginFramePage(TPageOffset{5000, 7000}, 3, &page.Canvas());
    EXPECT_FALSE(d.GetDivisorMode());
    EXPECT_EQ(d.DeviceOriginX, 120);
    EXPECT_EQ(d.DeviceOriginY, 60);
    EXPECT_EQ(d.ClipRect(), (TRect{0, 0, 160, 90}));
    const TPoint mm = d.WorldToDevicePt(TRealPoint{-1.0, -2.0});  // 1 mm down, 2 mm left
    EXPECT_EQ(mm.X, c.Mirror ? 160 - 100 : 100);
    EXPECT_EQ(mm.Y, 70);
  }
}

TEST_F(MetaCanvasTest, TurnedViewWindowCoversTheTurnedArea) {
  TSkrMetafileWindowDim d(std::numbers::pi / 6);
  d.SetScales(10.0, 10.0);
  d.SetScaleDivisor(1.0f);
  d.ReferencePoint = TRealPoint{50.0, 50.0};
  d.Recalc(TRealRect{40.0, 30.0, 60.0, 70.0});  // 20 x 40 about the reference
  d.BeginMapPage(TPageOffset{}, nullptr);
  EXPECT_TRUE(d.Rotated());
  const double r = std::hypot(20.0, 40.0) / 20.0;
  EXPECT_DOUBLE_EQ(d.X2 - d.X1, 20.0 * r);
  EXPECT_DOUBLE_EQ(d.Y2 - d.Y1, 40.0 * r);
  EXPECT_DOUBLE_EQ((d.X1 + d.X2) / 2, 50.0);
  // Conversions turn about the reference point, as a turned printer page's.
  TSkrPrintWindowDim p(std::numbers::pi / 6);
  p.SetScales(10.0, 10.0);
  p.SetScaleDivisor(1.0f);
  p.SetDivisorMode(true);
  p.WorldOrigin = d.WorldOrigin;
  p.DeviceOriginX = d.DeviceOriginX;
  p.DeviceOriginY = d.DeviceOriginY;
  for (const TRealPoint& w : {TRealPoint{40.0, 30.0}, TRealPoint{60.0, 70.0}, TRealPoint{12.5, -3.0}}) {
    const TPoint q = d.WorldToDevicePt(w);
    EXPECT_EQ(q, p.WorldToDevicePt(w));
    EXPECT_EQ(d.DeviceToWorldPt(q), p.DeviceToWorldPt(q));
    EXPECT_NEAR(d.DeviceToWorldPt(q).X, w.X, 0.1);
  }
  // The frame is never turned.
  d.BeginFramePage(TPageOffset{}, 7, nullptr);
  EXPECT_FALSE(d.Rotated());
}

TEST_F(MetaCanvasTest, ZeroMarginsLeaveAHairInThePreviewAndNoneOnThePrinter) {
  MakePrinter("marginesy.pdf", 1000.0, 254);
  TMetafileWindowDim metaDims;
  TPreviewRealCanvas preview(metaDims, Reference(10.0), konf);
  choices.OffsetH = 3.0;  // left; top, bottom and right are 0
  choices.OffsetV = 0.0;
  for (TPrintRealcanvas* c : {static_cast<TPrintRealcanvas*>(canvas.get()), static_cast<TPrintRealcanvas*>(&preview)}) {
    Area(c->PrintDims(), *c);
    PrintWindow(*view, *c, choices);
  }
  EXPECT_EQ(dims.Margins(), (std::array<double, 4>{0.0, 3.0, 0.0, 0.0}));
  EXPECT_EQ(dims.MarginTop, 0);
  EXPECT_EQ(dims.MarginRight, 0);
  EXPECT_EQ(metaDims.Margins(), (std::array<double, 4>{0.2, 3.0, 0.2, 0.2}));
  EXPECT_EQ(metaDims.MarginTop, 2);
  EXPECT_EQ(metaDims.MarginLeft, 30);
  // 100 mm at 10 pixels a millimetre with its margins.
  EXPECT_EQ(preview.Metafile().Width(), 1000 + 30 + 2);
  EXPECT_EQ(preview.Metafile().Height(), 1000 + 2 + 2);
  // A frame's zero margins too.
  frame->Margins_ = std::array<double, 4>{0.0, 0.0, 7.0, 0.0};
  choices.Frame = frame.get();
  PrintWindow(*view, preview, choices);
  EXPECT_EQ(metaDims.Margins(), (std::array<double, 4>{0.2, 0.2, 7.0, 0.2}));
  EXPECT_EQ(preview.Metafile().Height(), 1000 + 2 + 70);
}

TEST_F(MetaCanvasTest, ExtentBeyondSixteenBitsRaisesZadużyObszar) {
  struct Case {
    const char* Name;
    std::int32_t Width;  // total extent wanted
    std::int32_t Height;
    bool Raises;
  };
  TMetafileWindowDim metaDims;
  TPreviewRealCanvas preview(metaDims, Reference(10.0), konf);
  metaDims.SetMargins(0, 0, 0, 0);  // 2 pixels each
  for (const Case& c : {Case{"widest kept", 32767, 40, false}, Case{"tallest kept", 40, 32767, false},
                        Case{"a pixel too wide", 32768, 40, true}, Case{"a pixel too tall", 40, 32768, true}}) {
    SCOPED_TRACE(c.Name);
    metaDims.AreaWidth = c.Width - 4;
    metaDims.AreaHeight = c.Height - 4;
    if (c.Raises) {
      try {
        preview.BeginDocument();
        ADD_FAILURE() << "no error";
      } catch (const EBeginDocError& e) {
        EXPECT_STREQ(e.what(), "Zaduży obszar");
      }
      EXPECT_FALSE(preview.Recording());
      continue;
    }
    preview.BeginDocument();
    EXPECT_TRUE(preview.Recording());
    EXPECT_EQ(metaDims.Width, c.Width);
    EXPECT_EQ(metaDims.Height, c.Height);
    preview.EndDocument();
    EXPECT_EQ(preview.Metafile().Width(), c.Width);
    EXPECT_EQ(preview.Metafile().Height(), c.Height);
  }
}

TEST_F(MetaCanvasTest, RecordingWithoutWidthOrHeightRaises) {
  // At 50 dots an inch the hair margin of 0.2 mm is under half a pixel: an
  // area without width or height records nothing that can be shown. One
  // side of 0 is as empty as both.
  struct Case {
    const char* Name;
    TRealPoint Size;  // world (dX, dY) at 1:1000
    bool Raises;
  };
  TMetafileWindowDim metaDims;
  TPreviewRealCanvas preview(metaDims, TPrinterGeometry{50.0, 50.0, 0, 0}, konf);
  Area(metaDims, preview);
  for (const Case& c : {Case{"no area", {0.0, 0.0}, true}, Case{"no width", {40.0, 0.0}, true},
                        Case{"no height", {0.0, 40.0}, true}, Case{"some area", {1.0, 1.0}, false}}) {
    SCOPED_TRACE(c.Name);
    choices.AreaSize = c.Size;
    if (c.Raises) {
      try {
        PrintWindow(*view, preview, choices);
        ADD_FAILURE() << "no error";
      } catch (const EDrawError& e) {
        EXPECT_STREQ(e.what(), "Metafile width or height =0");
      }
    } else {
      PrintWindow(*view, preview, choices);
    }
    EXPECT_FALSE(preview.Recording());
  }
}

TEST_F(MetaCanvasTest, MetafileCanvasRecordsAtTenPixelsAMillimetreWithItsPaperSize) {
  TMetafileWindowDim metaDims;
  TMetafileRealCanvas meta(metaDims, konf);
  Area(metaDims, meta);
  choices.OffsetV = 5.0;
  choices.OffsetH = 5.0;
  choices.CorrectionX = 2.0;  // the vertical resolution doubled for the run
  PrintWindow(*view, meta, choices);
  // 100 mm across with 5 and 0.2 mm of margins; down twice the pixels.
  EXPECT_EQ(meta.Metafile().Width(), 1000 + 50 + 2);
  EXPECT_EQ(meta.Metafile().Height(), 2000 + 100 + 4);
  // The paper size in hundredths of a millimetre at the run's resolution.
  EXPECT_EQ(meta.Metafile().PhysicalWidth(), 10520);
  EXPECT_EQ(meta.Metafile().PhysicalHeight(), 10520);
  EXPECT_EQ(meta.Metafile().ReferenceDotsPerMmX(), 10.0);
  EXPECT_GT(DarkCount(*Played(meta.Metafile())), 4000);
}

TEST_F(MetaCanvasTest, FromTopOffStillPutsTheAreaAtTheTop) {
  TMetafileWindowDim metaDims;
  TPreviewRealCanvas preview(metaDims, Reference(4.0), konf);
  Area(metaDims, preview);
  choices.FromTop = false;
  choices.OffsetV = 10.0;  // below the area
  square->PenWidth = 1;
  PrintWindow(*view, preview, choices);
  EXPECT_EQ(metaDims.MarginTop, 1);  // 0.2 mm at 4 pixels a millimetre
  EXPECT_EQ(metaDims.MarginBottom, 40);
  const auto played = Played(preview.Metafile());
  // The square's top edge on the first row of the area.
  EXPECT_EQ(TopmostDark(*played), metaDims.MarginTop);
  EXPECT_EQ(preview.Metafile().Height(), 400 + 1 + 40);
}

TEST_F(MetaCanvasTest, DetachedMetafileKeepsTheRecordingAndTheCanvasRecordsAgain) {
  TMetafileWindowDim metaDims;
  TPreviewRealCanvas preview(metaDims, Reference(4.0), konf);
  Area(metaDims, preview);
  PrintWindow(*view, preview, choices);
  std::unique_ptr<platform::TMetafile> first = preview.DetachMetafile();
  ASSERT_NE(first, nullptr);
  const int dark = DarkCount(*Played(*first));
  EXPECT_GT(dark, 1000);
  // The new metafile is empty, at the same reference.
  EXPECT_TRUE(preview.Metafile().Empty());
  EXPECT_EQ(preview.Metafile().ReferenceDotsPerMmX(), first->ReferenceDotsPerMmX());

  PrintWindow(*view, preview, choices);
  EXPECT_EQ(DarkCount(*Played(preview.Metafile())), dark);
  EXPECT_EQ(DarkCount(*Played(*first)), dark);

  // Detached in the middle of a recording: the recording is completed and
  // the canvas draws on its scratch bitmap again.
  preview.BeginDocument();
  platform::TCanvas* recording = preview.Canvas;
  std::unique_ptr<platform::TMetafile> open = preview.DetachMetafile();
  EXPECT_FALSE(open->Recording());
  EXPECT_FALSE(preview.Recording());
  EXPECT_NE(preview.Canvas, recording);
  preview.Line(0, 0, 100, 100);
  preview.FlushLines();
}

TEST_F(MetaCanvasTest, ErrorInTheMiddleEndsTheRecordingAndTheNextRunWorks) {
  TMetafileWindowDim metaDims;
  TPreviewRealCanvas preview(metaDims, Reference(4.0), konf);
  Area(metaDims, preview);
  square->FailAt = 1;
  EXPECT_THROW(PrintWindow(*view, preview, choices), EPrintError);
  // Not left drawing on a recording the metafile has ended.
  EXPECT_FALSE(preview.Recording());
  EXPECT_FALSE(preview.Metafile().Recording());
  square->FailAt = 0;
  PrintWindow(*view, preview, choices);
  EXPECT_GT(DarkCount(*Played(preview.Metafile())), 1000);
}

// The printout on a bitmap-backed printer and its recording with the
// bitmap's resolution as reference: played at 1:1, the same pixels.
TEST_F(MetaCanvasTest, RecordingPlayedIsThePrintedPage) {
  struct Case {
    const char* Name;
    bool Mirror;
    double Angle;
    int Anchor;
  };
  constexpr double kRes = 4.0;  // pixels a millimetre
  frame->Margins_ = std::array<double, 4>{5.0, 6.0, 7.0, 8.0};
  choices.Frame = frame.get();
  // The frame's text must end inside the recording, which stops at the
  // margins where the printer's paper goes on.
  frame->Text = "Obręb 12";
  for (const Case& c : {Case{"plain", false, 0.0, 7}, Case{"mirrored", true, 0.0, 5},
                        Case{"turned view", false, 0.4, 5}, Case{"turned and mirrored", true, -0.9, 7}}) {
    SCOPED_TRACE(c.Name);
    choices.Mirror = c.Mirror;
    frame->Anchor = c.Anchor;
    platform::TBitmap page(700, 700);
    std::unique_ptr<TPrintWindowDimImp> printDims;
    std::unique_ptr<TMetafileWindowDim> metaDims;
    if (c.Angle != 0.0) {
      printDims = std::make_unique<TSkrPrintWindowDim>(c.Angle);
      metaDims = std::make_unique<TSkrMetafileWindowDim>(c.Angle);
    } else {
      printDims = std::make_unique<TPrintWindowDim>();
      metaDims = std::make_unique<TMetafileWindowDim>();
    }
    TBitmapPrintCanvas printer(*printDims, konf, page, kRes);
    Area(*printDims, printer);
    PrintWindow(*view, printer, choices);
    EXPECT_EQ(printer.Pages, 1);

    TPreviewRealCanvas preview(*metaDims, Reference(kRes), konf);
    Area(*metaDims, preview);
    PrintWindow(*view, preview, choices);
    const platform::TMetafile& m = preview.Metafile();
    const TPrintExtent total = printDims->GetTotalExtent();
    ASSERT_EQ(m.Width(), total.Width);
    ASSERT_EQ(m.Height(), total.Height);
    ASSERT_LE(total.Width, page.Width());
    // Mirrored, the printer page puts the area at the right of its page.
    const int shift = c.Mirror ? page.Width() - m.Width() : 0;
    platform::TBitmap played(page.Width(), page.Height());
    ASSERT_TRUE(m.Play(played.Canvas(), shift, 0));
    int differ = 0;
    for (int y = 0; y < page.Height(); ++y)
      for (int x = 0; x < page.Width(); ++x) differ += played.Pixel(x, y) != page.Pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    EXPECT_GT(DarkCount(page), 2000);
  }
}

}  // namespace
