// The windows "Generalizacja" and "Modyfikacja opisu" offscreen: what they
// show, what OK writes and Cancel leaves, their keys and tab order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/form_focus.h"
#include "rasters/common/tiledkind.h"
#include "controls/edits/numedit.h"
#include "foundation/text/datetime.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/trackbar.h"
#include "rasters/layers/raster.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/windows/generalizationwnd.h"
#include "rasters/windows/rasdescrwnd.h"

namespace rasterwindows_test {
namespace {

using namespace platform;

// An old raster of W x H (a blank image) in State.
std::unique_ptr<TModRaster> OldRaster(std::uint32_t W, std::uint32_t H, std::uint8_t State) {
  // The pixel buffer takes tvr::RowBytes(W) bytes for each of the H rows, so it fits the size
  // given to SetImage.
  auto r = std::make_unique<TModRaster>("arkusz.tvr", 0, nullptr);
  r->SetImage(W, H, std::vector<std::uint8_t>(tvr::RowBytes(W) * H, 0));
  tvr::TTvrHeader& h = r->Header();
  h.State = State;
  h.Title = "7.125.30.01  Opis arkusza";
  h.Remarks = "Uwagi";
  h.Resolution = 400;
  h.FitKind = 1;
  h.Date = tvr::TextToDateWord("98.5.3");
  h.MeanError = 1.234;
  // In a 1000 x 500 image these corners make square pixels: Y spans 800 over 1000 columns and X
  // spans 400 over 500 rows, 0.8 a pixel both ways.
  h.PlaceY1 = 100;
  h.PlaceX1 = 200;
  h.PlaceY2 = 900;
  h.PlaceX2 = 600;
  return r;
}

// The description window is registered for the length of one test and cleared afterwards, so no
// test depends on what an earlier one left. Whatever the responder reports becomes a test failure.
struct RasterWindowsTest : ::testing::Test {
  RasterWindowsTest() { SetRasterDescriptionWindow(&RasterDescriptionWindow()); }
  ~RasterWindowsTest() override { SetRasterDescriptionWindow(nullptr); }
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
};

TEST_F(RasterWindowsTest, TheGeneralizationWindowOffersFifteenLevelsFromFive) {
  auto w = MakeForm<TGeneralizationWnd>();
  EXPECT_EQ(w->Caption(), "Generalizacja");
  EXPECT_EQ(w->LevelLabel->Caption(), "Poziom &kwantowania:");
  EXPECT_EQ(w->Level->Min(), 1);
  EXPECT_EQ(w->Level->Max(), 15);
  EXPECT_EQ(w->Level->Position(), 5);
  std::vector<std::string> ticks;
  // The labels go up by 3 from 1 to 13; the last one marks the maximum, 15, instead of the next
  // step.
  for (const int v : {1, 4, 7, 10, 13, 15}) {
    // The labels are found by component name. The assertion must come before the caption is read,
    // as a missing name gives null.
    auto* tick = dynamic_cast<TLabel*>(w->FindComponent("Tick" + std::to_string(v)));
    ASSERT_NE(tick, nullptr) << v;
    ticks.push_back(tick->Caption());
  }
  EXPECT_EQ(ticks, (std::vector<std::string>{"1", "4", "7", "10", "13", "15"}));
  EXPECT_EQ(w->CancelBtn->Caption(), "Anuluj");
  EXPECT_EQ(w->HelpBtn->Caption(), "&Pomoc");
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "Level");
  // Four steps lead from Level through the three buttons and back to Level, so the tab order is a
  // closed ring.
  EXPECT_EQ(TabThrough(*w, 4), (std::vector<std::string>{"OkBtn", "CancelBtn", "HelpBtn", "Level"}));

  // Asked through the responder: the start, the move, OK or Cancel.
  struct {
    // Start is the degree handed in, Shown the slider's first position, Move where the user drags
    // it, After the degree left behind. Starts outside 1 to 15, here 0 and 20, show the default 5.
    // In the third case the slider goes to 15, but Cancel leaves the 3.
    std::int32_t Start, Shown, Move;
    bool Ok;
    std::int32_t After;
  } cases[] = {{0, 5, 9, true, 9}, {12, 12, 1, true, 1}, {3, 3, 15, false, 3}, {20, 5, 15, true, 15}};
  for (const auto& c : cases) {
    int shown = 0;
    // The answer is queued before the question is asked, since AskGeneralizationDegree returns
    // only when its window has closed.
    responder.AnswerForm(
        [&](TForm& f) {
          auto& g = dynamic_cast<TGeneralizationWnd&>(f);
          shown = g.Level->Position();
          g.Level->UserMove(c.Move);
          (c.Ok ? g.OkBtn : g.CancelBtn)->Click();
        },
        "Generalizacja");
    std::int32_t degree = c.Start;
    EXPECT_EQ(AskGeneralizationDegree(degree), c.Ok);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(degree, c.After);
  }
  // Enter takes the default button, Escape the cancel button.
  std::int32_t degree = 4;
  // The key goes to the focused control and not to a button, so the form itself has to route it.
  // The slider is not moved, so Enter gives back the 4 it started with.
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_RETURN); }, "Generalizacja");
  EXPECT_TRUE(AskGeneralizationDegree(degree));
  EXPECT_EQ(degree, 4);
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_ESCAPE); }, "Generalizacja");
  EXPECT_FALSE(AskGeneralizationDegree(degree));
}

TEST_F(RasterWindowsTest, TheDescriptionShowsTheOldRastersHeader) {
  auto raster = OldRaster(1000, 500, 2);
  // Acquisition counts from 1 and the list from 0, so 3 selects item 2.
  raster->Header().Acquisition = 3;
  auto w = MakeForm<TRasDescrWnd>(*raster);
  EXPECT_EQ(w->Caption(), "Modyfikacja opisu");
  EXPECT_EQ(w->HelpContext(), 633);
  EXPECT_EQ(w->Fmt->Caption(), "TVR");
  EXPECT_EQ(w->Etp->Caption(), "wpasowany");
  EXPECT_EQ(w->PicWidth->Caption(), "1000");
  EXPECT_EQ(w->PicHeight->Caption(), "500");
  EXPECT_EQ(w->Title1->Text(), "7.125.30.01");
  EXPECT_EQ(w->Title2->Text(), "Opis arkusza");
  EXPECT_EQ(w->From->Items().ToVector(),
            (std::vector<std::string>{"z pierworysu", "z odbitki, skaner stołowy", "z odbitki, skaner bębnowy",
                                      "z innego, skaner stołowy", "z innego, skaner bębnowy"}));
  EXPECT_EQ(w->From->ItemIndex(), 2);
  EXPECT_EQ(w->Wpas->Caption(), "narożniki sekcji");
  EXPECT_EQ(w->DPI->Text(), "400");
  EXPECT_EQ(w->Err->Caption(), "1.23");
  EXPECT_EQ(w->Date->Caption(), "98.05.03");
  EXPECT_EQ(w->Descr->Text(), "Uwagi");
  EXPECT_EQ(w->Coords->Caption(), "Współrzędne rzeczywiste (lewy dolny i prawy górny narożnik)");
  EXPECT_EQ(w->RX1->Text(), "200.00");
  EXPECT_EQ(w->RY1->Text(), "100.00");
  EXPECT_EQ(w->RX2->Text(), "600.00");
  EXPECT_EQ(w->RY2->Text(), "900.00");
  // RX2 follows from the other three values and the image size, so it cannot be typed into; it is
  // also missing from the tab order below.
  EXPECT_FALSE(w->RX2->Enabled());
  // Filling the edits from the header must not count as a change by the user, or a plain OK would
  // discard the mean error.
  EXPECT_FALSE(w->PlacementChanged());
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "Title1");
  EXPECT_EQ(TabThrough(*w, 11), (std::vector<std::string>{"Title2", "From", "DPI", "Descr", "RX1", "RY1", "RY2",
                                                          "OkBtn", "CancelBtn", "HelpBtn", "Title1"}));

  // The state is the index here: 1 to 3 have a name, while 0 and 4, just outside, show an empty
  // caption.
  const char* stages[] = {"", "odczytany", "wpasowany", "po generalizacji", ""};
  for (std::uint8_t state = 0; state <= 4; ++state) {
    raster->Header().State = state;
    EXPECT_EQ(MakeForm<TRasDescrWnd>(*raster)->Etp->Caption(), stages[state]) << int(state);
  }
}

TEST_F(RasterWindowsTest, TheDescriptionShowsATiledRastersHeader) {
  // The reader stands outside the loop so that it outlives the rasters built on it.
  TRasterReader reader;
  struct {
    // The one-bit raster counts as generalized, the deeper ones as fitted. A Quality of -1 means
    // no known error, whereas 0 is a real value and shows as "0.00".
    std::uint8_t Bits;
    double Quality;
    const char* Format;
    const char* Stage;
    const char* Error;
  } cases[] = {{1, -1, "TVN (2 kolory)", "po generalizacji", "nieokreślony"},
               {8, 0.5, "TVN (256 kolorów)", "wpasowany", "0.50"},
               {24, 0, "TVN (16M kolorów)", "wpasowany", "0.00"}};
  for (const auto& c : cases) {
    tvn::TTvnHeader h = SmallHeader(c.Bits, 40, 20);
    h.Quality = c.Quality;
    h.FitKind = 6;
    TPackedDateTime date = 0;
    PackDateTime(date, TDateTimeRec{2003, 5, 7, 0, 0, 0});
    h.Date = date;
    TMonoRaster raster("a.tvn", 0, h, reader);
    auto w = MakeForm<TRasDescrWnd>(raster);
    EXPECT_EQ(w->Fmt->Caption(), c.Format);
    EXPECT_EQ(w->Etp->Caption(), c.Stage);
    EXPECT_EQ(w->Err->Caption(), c.Error);
    EXPECT_EQ(w->Wpas->Caption(), "ortofotograficzne uproszczone");
    // The tiled raster's date shows four digits of the year, the old raster's only two.
    EXPECT_EQ(w->Date->Caption(), "2003.05.07");
    EXPECT_EQ(w->Title1->Text(), "arkusz");
  }
}

TEST_F(RasterWindowsTest, OkWritesTheEditsAndAChangedCornerKeepsThePixelsSquare) {
  auto raster = OldRaster(1000, 500, 3);
  // With the first corner at the origin, the second corner equals the spans, which makes the
  // derived X2 easy to follow.
  raster->Header().PlaceY1 = 0;
  raster->Header().PlaceX1 = 0;
  responder.AnswerForm(
      [](TForm& f) {
        auto& w = dynamic_cast<TRasDescrWnd&>(f);
        w.Title1->SetText("ABCDE");
        w.Title2->SetText("Zażółć");
        w.From->UserSelect(4);
        w.DPI->SetText("600");
        w.Descr->SetText("Nowe uwagi");
        // Y now spans 1000 over 1000 columns, one unit a pixel. To keep the pixels square, the 500
        // rows need an X span of 500, so PlaceX2 becomes 500 without being typed.
        w.RY2->SetText("1000");
        EXPECT_TRUE(w.PlacementChanged());
        w.OkBtn->Click();
      },
      kRasDescrCaption);
  EXPECT_TRUE(RasterDescriptionWindow().Edit(*raster));
  // This is a reference to the live header, so the checks after the second Edit read the new
  // values through it too.
  const tvr::TTvrHeader& h = raster->Header();
  // "ABCDE" is padded with 8 blanks to the 13 characters of the designation.
  EXPECT_EQ(h.Title, "ABCDE        Zażółć");
  EXPECT_EQ(h.Acquisition, 5);
  EXPECT_EQ(h.Resolution, 600);
  EXPECT_EQ(h.Remarks, "Nowe uwagi");
  EXPECT_EQ(h.PlaceY1, 0);
  EXPECT_EQ(h.PlaceX1, 0);
  EXPECT_EQ(h.PlaceY2, 1000);
  EXPECT_EQ(h.PlaceX2, 500);
  // A moved corner makes the old fitting error meaningless, so it is set to -1, the mark for
  // undefined.
  EXPECT_EQ(h.MeanError, -1);
  // Shown again: the error is undefined.
  EXPECT_EQ(MakeForm<TRasDescrWnd>(*raster)->Err->Caption(), "nieokreślony");

  // An empty designation is 13 blanks; long texts are cut; the placement
  // untouched keeps the error.
  raster->Header().MeanError = 0.5;
  responder.AnswerForm(
      [](TForm& f) {
        auto& w = dynamic_cast<TRasDescrWnd&>(f);
        w.Title1->SetText("");
        // The whole title holds 50 characters: 13 for the designation leave 37 of these 45. The
        // remarks keep 70 of their 80.
        w.Title2->SetText(std::string(45, 'x'));
        w.Descr->SetText(std::string(80, 'u'));
        w.OkBtn->Click();
      },
      kRasDescrCaption);
  EXPECT_TRUE(RasterDescriptionWindow().Edit(*raster));
  EXPECT_EQ(h.Title, std::string(13, ' ') + std::string(37, 'x'));
  EXPECT_EQ(h.Remarks, std::string(70, 'u'));
  EXPECT_EQ(h.MeanError, 0.5);
  EXPECT_EQ(h.PlaceX2, 500);
}

TEST_F(RasterWindowsTest, CancelLeavesTheHeaderButAMissingAcquisitionBecomesOne) {
  auto raster = OldRaster(64, 32, 3);
  raster->Header().Acquisition = 0;
  // A copy, not a reference, as the raster's own header is about to be edited.
  const tvr::TTvrHeader before = raster->Header();
  responder.AnswerForm(
      [](TForm& f) {
        auto& w = dynamic_cast<TRasDescrWnd&>(f);
        EXPECT_EQ(w.From->ItemIndex(), 0);
        w.Title1->SetText("INNE");
        // Typing here also derives a new X2 in the window, so both coordinates are compared after
        // Cancel.
        w.RY2->SetText("5000");
        w.CancelBtn->Click();
      },
      kRasDescrCaption);
  EXPECT_FALSE(RasterDescriptionWindow().Edit(*raster));
  tvr::TTvrHeader want = before;
  want.Acquisition = 1;
  const tvr::TTvrHeader& h = raster->Header();
  EXPECT_EQ(h.Acquisition, 1);
  EXPECT_EQ(h.Title, want.Title);
  EXPECT_EQ(h.PlaceY2, want.PlaceY2);
  EXPECT_EQ(h.PlaceX2, want.PlaceX2);
  EXPECT_EQ(h.MeanError, want.MeanError);
  // Through the raster: Escape cancels, the raster stays unchanged.
  raster->Changed = false;
  responder.AnswerForm([](TForm& f) { f.ActiveControl()->SendKey(VK_ESCAPE); }, kRasDescrCaption);
  EXPECT_FALSE(raster->EditDescription());
  // Changed was cleared just before, so the check speaks of this one call.
  EXPECT_FALSE(raster->Changed);
}

}  // namespace
}  // namespace rasterwindows_test
