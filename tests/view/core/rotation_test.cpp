// The view's rotation (typed and by a drawn line), its zoom-rectangle
// tools, the pointer driven from outside, the question before its document
// closes with the plug-ins' consent, and its undo and redo steps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "common/scratch_config.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "common/recording_tool.h"
#include "common/wait_until.h"
#include "controls/smallwnd.h"
#include "drawing/realcanvas.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "platform/files/inifile.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "view/tools/hinttools.h"
#include "view/tools/krzyz.h"
#include "view/snap/latch.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kScratchConfig =
    ::testing::AddGlobalTestEnvironment(new ScratchConfigEnvironment);


// The document window as the view sees it: what it was asked.
class RotationDocument : public TViewDocumentI {
public:
  int rotationCaptions = 0;
  int focusMainForm = 0;
  void SetRotationCaption() override { ++rotationCaptions; }
  void FocusMainForm() override { ++focusMainForm; }
};

// The plug-ins' consent and the active block's refreshes.
class ConsentServices : public TViewServicesI {
public:
  bool consent = true;
  int asked = 0;
  int blockRefreshes = 0;
  bool PluginsCanClose(TTvView&) override {
    ++asked;
    return consent;
  }
  void RefreshActiveBlock(TTvView&) override { ++blockRefreshes; }
};

// A shown node that keeps drawing until the redraw is stopped.
class HoldingNode : public TWarstwaImp {
public:
  HoldingNode() {
    Name = "trzyma";
    SetFlag(kNodeLoaded);
    UpdateShownFlag();
    SetVisible(true);
  }
  void Draw(TRealCanvas& Canvas) override {
    drawing = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
      Canvas.TestAbort();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void SetVisibleAll(bool B) override { SetVisible(B); }
  void AddObject(TEGraphObj*) override {}
  std::atomic<bool> drawing{false};
};

// Notes while a redraw thread is inside HoldingNode's drawing.
class InsideDraw : public HoldingNode {
public:
  void Draw(TRealCanvas& Canvas) override {
    inside = true;
    try {
      HoldingNode::Draw(Canvas);
    } catch (...) {
      inside = false;
      throw;
    }
    inside = false;
  }
  std::atomic<bool> inside{false};
};

// An undo step that notes whether a redraw thread was alive when it ran.
class NotingOperation : public TUndoOperationImp {
public:
  NotingOperation(const std::atomic<bool>& Drawing, std::vector<std::string>& Log)
      : TUndoOperationImp(kUndoAdd), drawing_(Drawing), log_(Log) {}
  void Undo() override { log_.push_back(std::string("undo") + (drawing_ ? " while drawing" : "")); }
  void Redo() override { log_.push_back(std::string("redo") + (drawing_ ? " while drawing" : "")); }
  std::uint8_t RefersTo(const TEGraphObj*) const override { return 0; }

private:
  const std::atomic<bool>& drawing_;
  std::vector<std::string>& log_;
};

// A sublayer without a file whose saves are counted.
class CountedSublayer : public TPodwarstwaLiniowa {
public:
  explicit CountedSublayer(int& Saves) : TPodwarstwaLiniowa(nullptr, nullptr, 0, nullptr), saves_(Saves) {}
  void Save() override {
    ++saves_;
    ClearFlag(kNodeChanged);
  }

private:
  int& saves_;
};

TRealRect RotatedWindow(const TTvView& View) {
  const TWindowDim& d = *View.Dims();
  return RealRect(d.X1, d.Y1, d.X2, d.Y2);
}

TRealPoint Centre(const TRealRect& R) { return RealPoint((R.Left + R.Right) / 2.0, (R.Top + R.Bottom) / 2.0); }

// Moves and clicks the view's current tool at each point, as the view
// hands the pointer on (the outside pointer stands at the point).
void Drive(TTvView& View, const std::vector<TRealPoint>& Clicks) {
  for (const TRealPoint& p : Clicks) {
    View.ExternalPoint = p;
    View.HandleExternalPointer({0, TTvView::TExternalPointerEvent::kMoved, p});
    View.HandleExternalPointer({1, TTvView::TExternalPointerEvent::kButton, p});
  }
}

class RotationTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string ini = scratch_ / "tolvika.ini";
    {
      platform::TIniFile file(ini);
      file.WriteInteger("Okno", "RozmiarX", 160);
      file.WriteInteger("Okno", "RozmiarY", 120);
      file.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(ini));
    SetViewServices(&services);
    form = platform::MakeForm<platform::TForm>();
    form->SetBounds(10, 10, 320, 240);
    form->Show();
    view = std::make_unique<TTvView>(&document);
    view->Start(form.get());
    view->ExternalPoint = RealPoint(1500.0, 2500.0);
    view->SetExternalPointer(true);
    ASSERT_TRUE(view->ApplyWindow(RealRect(1000.0, 2000.0, 2000.0, 3000.0)));
    view->WaitForRedraw(false);
  }
  void TearDown() override {
    view.reset();
    form.reset();
    platform::PumpPostedMessages();
    SetViewServices(nullptr);
    FreeGlobalnaKonfiguracja();
  }

  ScratchFolder scratch_;
  RotationDocument document;
  ConsentServices services;
  std::unique_ptr<platform::TForm> form;
  std::unique_ptr<TTvView> view;
};

// A turn keeps the window and draws the map anew; back to 0 the window
// keeps its centre and takes the control's size at the scale it has.
// Every turn leaves the window after it as the previous window.
TEST_F(RotationTest, TurningAndBackToNorthUp) {
  // The control's proportions (120 high, 160 wide): one scale both ways.
  ASSERT_TRUE(view->ApplyWindow(RealRect(1000.0, 2000.0, 1750.0, 3000.0)));
  const TRealRect start = RotatedWindow(*view);
  const int redraws = view->FullRedraws();
  view->SetRotation(std::numbers::pi / 2.0);
  EXPECT_DOUBLE_EQ(view->GetRotation(), std::numbers::pi / 2.0);
  EXPECT_EQ(view->FullRedraws(), redraws + 1);
  EXPECT_EQ(view->PreviousWindow, RotatedWindow(*view));
  EXPECT_NEAR(Centre(RotatedWindow(*view)).X, Centre(start).X, 1e-6);
  EXPECT_NEAR(Centre(RotatedWindow(*view)).Y, Centre(start).Y, 1e-6);

  const double scaleX = view->Dims()->ScaleX;
  const double scaleY = view->Dims()->ScaleY;
  view->SetRotation(0.0);
  EXPECT_EQ(view->GetRotation(), 0.0);
  EXPECT_FALSE(view->Dims()->Rotated());
  EXPECT_EQ(view->FullRedraws(), redraws + 2);
  const TRealRect back = RotatedWindow(*view);
  EXPECT_NEAR(Centre(back).X, Centre(start).X, 1e-6);
  EXPECT_NEAR(Centre(back).Y, Centre(start).Y, 1e-6);
  // The control's size at the scale: X along its height, Y along its width.
  EXPECT_NEAR(back.Right - back.Left, view->ClientHeight() / scaleX, 0.02 * (back.Right - back.Left));
  EXPECT_NEAR(back.Bottom - back.Top, view->ClientWidth() / scaleY, 0.02 * (back.Bottom - back.Top));
  EXPECT_EQ(view->PreviousWindow, back);

  // North up when it already is: the map is still drawn anew.
  view->SetRotation(0.0);
  EXPECT_EQ(view->FullRedraws(), redraws + 3);
}

// The rotation tool turns the map by the clockwise angle of the drawn line
// and ends after one turn; the document window is told each time. A line
// without length turns nothing and the tool waits for another.
TEST_F(RotationTest, DrawnLineTurnsTheMapOnceAndTheToolEnds) {
  const struct {
    const char* name;
    TRealPoint from;
    TRealPoint to;
    double angle;
  } cases[] = {
      {"west to east", RealPoint(1500.0, 2200.0), RealPoint(1500.0, 2700.0), 3.0 * std::numbers::pi / 2.0},
      {"north to south", RealPoint(1800.0, 2500.0), RealPoint(1200.0, 2500.0), std::numbers::pi},
      {"south to north", RealPoint(1200.0, 2500.0), RealPoint(1800.0, 2500.0), 0.0},
      {"east to west", RealPoint(1500.0, 2700.0), RealPoint(1500.0, 2200.0), std::numbers::pi / 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->SetRotation(0.0);
    const int captions = document.rotationCaptions;
    view->CmdRotate();
    auto* tool = dynamic_cast<TLWskLineKrzyz*>(view->Krzyz());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Hint(), "Wprowadź skręcenie");
    Drive(*view, {c.from, c.to});
    EXPECT_NEAR(view->GetRotation(), c.angle, 1e-9);
    EXPECT_EQ(document.rotationCaptions, captions + 1);
    EXPECT_EQ(dynamic_cast<TLWskLineKrzyz*>(view->Krzyz()), nullptr);
  }

  view->SetRotation(std::numbers::pi);
  view->CmdRotate();
  const int captions = document.rotationCaptions;
  Drive(*view, {RealPoint(1500.0, 2500.0), RealPoint(1500.0, 2500.0)});
  EXPECT_EQ(view->GetRotation(), std::numbers::pi);
  EXPECT_EQ(document.rotationCaptions, captions);
  EXPECT_NE(dynamic_cast<TLWskLineKrzyz*>(view->Krzyz()), nullptr);
}

// The view's zoom rectangle shows the rectangle and ends; one with the
// caller's callbacks runs them and gives the focus to the main form.
TEST_F(RotationTest, ZoomRectangleTools) {
  view->CmdZoomRect();
  ASSERT_NE(dynamic_cast<TZoomRect*>(view->Krzyz()), nullptr);
  const TRealRect start = RotatedWindow(*view);
  const int redraws = view->FullRedraws();
  Drive(*view, {RealPoint(1600.0, 2600.0), RealPoint(1200.0, 2200.0)});
  const TRealRect w = RotatedWindow(*view);
  EXPECT_LE(w.Left, 1200.0);
  EXPECT_GE(w.Right, 1600.0);
  EXPECT_LT(w.Right - w.Left, start.Right - start.Left);
  EXPECT_EQ(view->PreviousWindow, start);
  EXPECT_GT(view->FullRedraws(), redraws);
  EXPECT_EQ(dynamic_cast<TZoomRect*>(view->Krzyz()), nullptr);

  std::vector<TRealRect> rects;
  std::vector<std::int32_t> finishes;
  view->StartZoomRectTool(
      [&rects](TKrzyz* Sender) {
        rects.push_back(static_cast<TZoomKrzyz*>(Sender)->Rect());
        return true;
      },
      [&finishes](TKrzyz*, std::int32_t Result) { finishes.push_back(Result); });
  EXPECT_EQ(document.focusMainForm, 1);
  ASSERT_NE(dynamic_cast<TZoomRect*>(view->Krzyz()), nullptr);
  Drive(*view, {RealPoint(1300.0, 2300.0), RealPoint(1400.0, 2450.0)});
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], RealRect(1300.0, 2300.0, 1400.0, 2450.0));
  EXPECT_EQ(dynamic_cast<TZoomRect*>(view->Krzyz()), nullptr);
  // Given up before its rectangle: the caller hears that it ended.
  EXPECT_TRUE(finishes.empty());
  view->StartZoomRectTool([](TKrzyz*) { return true; },
                          [&finishes](TKrzyz*, std::int32_t Result) { finishes.push_back(Result); });
  view->ResetKrzyz();
  EXPECT_EQ(finishes.size(), 1u);
}

// The outside pointer's events: a move moves the tool; a button event
// with button 1 clicks, without it only the pointer's place changes; other
// codes click nothing. A move the program asked for comes first.
TEST_F(RotationTest, OutsidePointerMovesAndClicksOnlyWithButtonOne) {
  using E = TTvView::TExternalPointerEvent;
  std::vector<TRealPoint> moves;
  std::vector<TRealPoint> clicks;
  view->SetKrzyz(std::make_unique<RecordingTool>(moves, clicks));
  const TRealPoint p = RealPoint(1400.0, 2400.0);
  const struct {
    std::uint16_t buttons;
    std::uint16_t code;
    int moves;
    int clicks;
  } cases[] = {
      {0, E::kMoved, 1, 0},    {1, E::kMoved, 1, 0},    {1, E::kButton, 0, 1}, {0, E::kButton, 0, 0},
      {2, E::kButton, 0, 0},   {1, E::kReleased, 0, 0}, {1, E::kEnded, 0, 0},  {1, 9, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("buttons " + std::to_string(c.buttons) + ", code " + std::to_string(c.code));
    moves.clear();
    clicks.clear();
    view->ExternalPoint = RealPoint(1100.0, 2100.0);
    EXPECT_EQ(view->HandleExternalPointer({c.buttons, c.code, p}), 0);
    EXPECT_EQ(view->ExternalPoint, p);
    EXPECT_EQ(static_cast<int>(moves.size()), c.moves);
    EXPECT_EQ(static_cast<int>(clicks.size()), c.clicks);
  }

  moves.clear();
  view->MoveCursorTo(RealPoint(1700.0, 2700.0));
  moves.clear();
  view->HandleExternalPointer({0, E::kMoved, p});
  EXPECT_EQ(moves, (std::vector<TRealPoint>{RealPoint(1700.0, 2700.0), p}));
  EXPECT_EQ(view->State & TTvView::kStoredPoint, 0);
}

// Before the document closes: a cancelled question keeps it (the plug-ins
// are not asked); otherwise the plug-ins' consent decides.
TEST_F(RotationTest, QuerySaveAllAsksThePluginsAfterTheLayers) {
  int saves = 0;
  TMainWarstwaHeader header;
  header.Kind = 1;
  auto layer = std::make_unique<TWarstwa>(nullptr, nullptr, header, "DROGI", nullptr);
  while (layer->GetCount() > 0) layer->RemoveChild(layer->GetItem(0));
  auto sublayer = std::make_unique<CountedSublayer>(saves);
  CountedSublayer* changed = sublayer.get();
  layer->AddChild(std::move(sublayer));
  view->AddWarstwa(std::move(layer));

  const struct {
    const char* name;
    bool changed;
    const char* answer;  // button of the question, none when not asked
    bool consent;
    bool result;
    int asked;
  } cases[] = {
      {"nothing changed, consent", false, nullptr, true, true, 1},
      {"nothing changed, refused", false, nullptr, false, false, 1},
      {"cancelled", true, "Anuluj", true, false, 0},
      {"saved, refused", true, "&Tak", false, false, 1},
      {"not saved, consent", true, "&Nie", true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services.asked = 0;
    services.consent = c.consent;
    if (c.changed) changed->SetFlag(kNodeChanged);
    platform::TScriptedResponder responder(Fail);
    if (c.answer != nullptr) {
      const std::string answer = c.answer;
      responder.AnswerForm(
          [answer](platform::TForm& form) {
            auto& query = dynamic_cast<TYesNoAll&>(form);
            for (platform::TButton* b : {query.YesBtn, query.NoBtn, query.CancelBtn})
              if (b->Caption() == answer) b->Click();
          },
          "Potwierdź");
    }
    EXPECT_EQ(view->QuerySaveAll(), c.result);
    EXPECT_EQ(services.asked, c.asked);
    EXPECT_EQ(responder.Pending(), 0);
    changed->ClearFlag(kNodeChanged);
  }
}

// Undo (1) and Redo (1): one step each, never while a redraw thread draws,
// the active block refreshed and one full redraw after each.
TEST_F(RotationTest, UndoAndRedoStepThenRedrawOnce) {
  auto holding = std::make_unique<InsideDraw>();
  InsideDraw* node = holding.get();
  view->AddWarstwa(std::move(holding));
  std::vector<std::string> log;
  view->GetUndoManager()->Add(std::make_unique<NotingOperation>(node->inside, log));
  view->GetUndoManager()->Add(std::make_unique<NotingOperation>(node->inside, log));

  const struct {
    const char* name;
    void (TTvView::*step)(std::int32_t);
    std::int32_t position;
  } steps[] = {
      {"undo", &TTvView::Undo, 1},
      {"redo", &TTvView::Redo, 2},
      {"undo", &TTvView::Undo, 1},
  };
  int refreshes = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    view->StartRedraw();
    ASSERT_TRUE(WaitUntil([&] { return node->drawing.load(); }));
    log.clear();
    const int redraws = view->FullRedraws();
    (view.get()->*s.step)(1);
    EXPECT_EQ(log, std::vector<std::string>{s.name});
    EXPECT_EQ(view->GetUndoManager()->Position(), s.position);
    EXPECT_EQ(view->FullRedraws(), redraws + 1);
    EXPECT_EQ(services.blockRefreshes, ++refreshes);
    view->WaitForRedraw(true);
    node->drawing = false;
  }
}

}  // namespace
