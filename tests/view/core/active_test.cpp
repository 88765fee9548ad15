// The view's active sublayers (activation, release, the read-only refusal,
// the notices to the main window, the caption, the presets and the type
// mask), the layer panel's tree, the overlay painter, the marker entry
// points and the measurement window.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/example_set_folder.h"
#include "common/layer_classes.h"
#include "drawing/canvascfg.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfile.h"
#include "layers/tree/objectlist.h"
#include "layers/store/warstwafile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "objects/saverecord.h"
#include "objects/interfaces/scalecorri.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/files/faultinject.h"
#include "platform/paint/gdiimage.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "common/scratch_folder.h"
#include "view/measure/measure.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"

namespace {

using platform::TColor;

// The view's device size in pixels. World X runs over the height and world Y over the width, so in
// this fixture X spans 0..100 and Y spans 0..200.
constexpr int kWidth = 200;
constexpr int kHeight = 100;
// Grey, so it equals neither kRed nor kBlue. Count compares exact colours, and the background must
// not add to either line's pixels.
constexpr TColor kBackground = 0x00E0E0E0;
constexpr TColor kRed = platform::clRed;
constexpr TColor kBlue = platform::clBlue;

// What the neighbours of the view were asked.
struct Calls {
  std::vector<std::string> captions;
  std::vector<std::string> markers;  // "<marker>:<call>"
  int rulers = 0;
};

// Holds only a reference to the fixture's Calls, so the record can still be read after the view
// and the fakes have been used. The Calls object must outlive it.
class FakeDocument : public TViewDocumentI {
 public:
  explicit FakeDocument(Calls& C) : calls(C) {}
  void SetDocumentCaption(const std::string& Caption) override { calls.captions.push_back(Caption); }
  Calls& calls;
};

// Each call becomes one text "<name>:<call>" in a list shared with the other markers, so comparing
// that list checks which marker was reached and in what order.
class FakeMarker : public TViewMarkerI {
 public:
  FakeMarker(Calls& C, std::string Name) : calls(C), name(std::move(Name)) {}
  void Clear() override { Log("Clear"); }
  void AddPoint(double X, double Y) override {
    // std::to_string of a double writes six decimals. The cast to int cuts them off, so (10, 20)
    // is logged as "AddPoint 10 20". Fractions are lost here, so tests should pass whole numbers.
    Log("AddPoint " + std::to_string(static_cast<int>(X)) + " " + std::to_string(static_cast<int>(Y)));
  }
  void SelectVisible(const TWindowDim& Window) override { Log("SelectVisible"); }
  void ResetVisible() override { Log("ResetVisible"); }
  void MakeCurrent() override { Log("MakeCurrent"); }
  void Command(std::int32_t Tag) override { Log("Command " + std::to_string(Tag)); }
  void Log(const std::string& What) { calls.markers.push_back(name + ":" + What); }
  Calls& calls;
  std::string name;
};

class FakeMarkerItem : public TPaintItem {
 public:
  FakeMarkerItem(Calls& C, std::string Name) : calls(C), name(std::move(Name)) {}
  void MakeCurrent() override { calls.markers.push_back(name + ":MakeCurrent"); }
  Calls& calls;
  std::string name;
};

// Supplies a view with its markers. It has to be registered with SetViewServices before the view
// is constructed: a view built without services has an empty ViewMarkers list.
class FakeServices : public TViewServicesI {
 public:
  explicit FakeServices(Calls& C) : calls(C) {}
  std::unique_ptr<TPaintItem> CreateRectMarker(TTvView&) override {
    return std::make_unique<FakeMarkerItem>(calls, "rect");
  }
  std::unique_ptr<TPaintItem> CreatePolygonMarker(TTvView&) override {
    return std::make_unique<FakeMarkerItem>(calls, "polygon");
  }
  void CreateViewMarkers(TTvView&, std::vector<std::unique_ptr<TViewMarkerI>>& Markers) override {
    // The tests rely on exactly four markers named m1 to m4: the last one is m4, index 1 is m2,
    // and index 4 is the first one out of range.
    for (int i = 1; i <= 4; ++i) Markers.push_back(std::make_unique<FakeMarker>(calls, "m" + std::to_string(i)));
  }
  void ShowRulerScale(double) override { ++calls.rulers; }
  Calls& calls;
};

// Counts the repaints the view asks for.
class CountingView : public TTvView {
 public:
  using TTvView::TTvView;
  // Counts first and then forwards, so the view still repaints as usual. Tests set the counter to
  // 0 before the step they measure, because earlier steps may have asked for repaints too.
  void Invalidate() override {
    ++invalidations;
    TTvView::Invalidate();
  }
  int invalidations = 0;
};

// A line sublayer whose save fails, and a text sublayer that counts its saves.
class FailingLines : public TPodwarstwaLiniowa {
 public:
  using TPodwarstwaLiniowa::TPodwarstwaLiniowa;
  void Save() override {
    // Counted before the throw, so a test can tell a save that was tried and failed from one that
    // was not tried at all.
    ++saves;
    throw EInOutError("Błąd zapisu warstwy");
  }
  int saves = 0;
};
class CountingTexts : public TPodwarstwaTextowa {
 public:
  using TPodwarstwaTextowa::TPodwarstwaTextowa;
  // Does not call the base Save, so the sublayer needs no layer file and the call leaves only its
  // count.
  void Save() override { ++saves; }
  int saves = 0;
};

// Reports its own destruction through a flag outside itself, since the object cannot be asked
// anything once the view has freed it. The flag must outlive the view, which owns the probe.
class OverlayProbe : public TOverlayPainter {
 public:
  explicit OverlayProbe(bool& Freed) : freed(Freed) {}
  ~OverlayProbe() override { freed = true; }
  bool& freed;
};

// A view over a small tree: root "Przyklad", catalogue "Katalog" with the
// line layer "LINIE" (sublayer 0 shown, 1 hidden) and the text layer
// "OPISY" (sublayer 0). The main window's notices are recorded.
class ActiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch_ / "tolvika.ini"));
    // The size and background are put into the configuration before the view is constructed
    // further down, so that the view starts with them.
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = kWidth;
    cfg.RozmiarY = kHeight;
    cfg.KolorTla = kBackground;
    // A message passed to this handler fails the running test, so an unexpected dialog or error
    // box does not go by unnoticed.
    responder_ = std::make_unique<platform::TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
    RegisterLayerObjectClasses();
    SetLibraryErrorBox([](const std::string&) {});
    // Stands in for the main window. Notices are posted, not sent, so they reach this handler only
    // when PumpPostedMessages runs; TakeNotices does that before it reads the list.
    notices_ = platform::RegisterWindow([this](std::uint32_t msg, std::uintptr_t w, std::intptr_t) -> std::intptr_t {
      // Only the notices of the active sublayers: the lists that the
      // sublayers make and drop post theirs too.
      if (msg == kMsgMainFormNotify && w == TTvView::kMainFormActiveChanged) notices.push_back(w);
      return 0;
    });
    SetMainFormWindow(notices_);
    // Must come before the view is made, because the view gets its markers from the services while
    // it is constructed.
    SetViewServices(&services_);

    view_ = std::make_unique<CountingView>(&document_);
    // One pixel a unit, X up: world (X, Y) is pixel (Y, 100 - X).
    TWindowDim& d = *view_->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    // The height goes to X and the width to Y: 100 units on 100 pixels and 200 units on 200 pixels
    // give the scale of one. Pixel counts in the tests depend on it.
    d.X2 = kHeight;
    d.Y2 = kWidth;
    d.SetDeviceSize(kWidth, kHeight);

    TDefRealCanvas* canvas = view_->GetCanvas();
    view_->Root()->Name = "Przyklad";
    auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Katalog", nullptr, "", "", canvas);
    // The raw pointer is taken before ownership moves into the tree. It stays valid only while the
    // tree holds the node, and the same goes for the layers and sublayers below.
    catalogue_ = catalogue.get();
    view_->Root()->AddChild(std::move(catalogue));
    TMainWarstwaHeader header;
    // Kind 1 makes a layer whose sublayer 0 holds lines, and kind 0, set further down, one whose
    // sublayer 0 holds texts. The casts after the tree is built check this.
    header.Kind = 1;
    auto lines = std::make_unique<TWarstwa>(nullptr, nullptr, header, "LINIE", canvas);
    lines_ = lines.get();
    catalogue_->AddChild(std::move(lines));
    header.Kind = 0;
    auto texts = std::make_unique<TWarstwa>(nullptr, nullptr, header, "OPISY", canvas);
    textLayer_ = texts.get();
    catalogue_->AddChild(std::move(texts));

    // Sublayer 0 comes with the layer and is not added here. Only sublayer 1 of the line layer is
    // made by hand.
    line_ = dynamic_cast<TPodwarstwaLiniowa*>(lines_->Sublayer(0));
    text_ = dynamic_cast<TPodwarstwaTextowa*>(textLayer_->Sublayer(0));
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use these
    // pointers without checking them again.
    ASSERT_NE(line_, nullptr);
    ASSERT_NE(text_, nullptr);
    auto second = std::make_unique<TPodwarstwaLiniowa>(nullptr, nullptr, 1, canvas);
    hidden_ = second.get();
    lines_->AddChild(std::move(second));
    // The two line sublayers get different colours so that Count can tell from the bitmap which of
    // them was drawn.
    line_->Colour = kBlue;
    hidden_->Colour = kRed;
    line_->LineStyle = LineManager().GetLine(1);
    hidden_->LineStyle = LineManager().GetLine(1);
    // At one pixel a unit this line lies on pixel row 100 - 50 = 50 from column 20 towards 180.
    // The hidden one at X 30 lies on row 70, so the two do not cover each other.
    line_->AddObject(line_->CreateObjectFromRecord(LineRecord(50, 20, 50, 180)).release());
    hidden_->AddObject(hidden_->CreateObjectFromRecord(LineRecord(30, 20, 30, 180)).release());
    hidden_->MarkLoaded();
    line_->MarkLoaded();
    lines_->SetVisible(true);
    line_->SetVisible(true);
    // The layer itself is visible and only this sublayer is off, so activating the sublayer has
    // just its own visibility to turn on.
    hidden_->SetVisible(false);
  }

  void TearDown() override {
    // The view goes first, while the document, services, main window and line styles it uses still
    // exist. The pump after it handles what was posted on the way, before the handler is
    // unregistered.
    view_.reset();
    platform::PumpPostedMessages();
    SetViewServices(nullptr);
    SetMainFormWindow(0);
    // The handler captures the fixture, so it has to be gone before the fixture is.
    platform::UnregisterWindow(notices_);
    ReleaseLineManager();
    SetLibraryErrorBox(nullptr);
    UnregisterLayerObjectClasses();
    responder_.reset();
    FreeGlobalnaKonfiguracja();
  }

  // The notices posted since the last call.
  std::vector<std::uintptr_t> TakeNotices() {
    platform::PumpPostedMessages();
    // Returns the collected notices and leaves the list empty, so a second call in a row gives
    // only what was posted in between.
    return std::exchange(notices, {});
  }

  // Waits until no redraw is counted any more. Call it before reading pixels and after steps that
  // start a redraw. The ASSERT at its end leaves only this helper; the test body goes on after a
  // failure.
  void Settle() {
    view_->WaitForRedraw(false);
    // The threads' end notices come through the message queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waiting for the threads is not enough, because RedrawCount falls only when their end notices
    // are handled. The deadline turns a lost notice into a failed check instead of an endless
    // loop.
    while (view_->RedrawCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      platform::PumpPostedMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(view_->RedrawCount(), 0);
  }

  // Counts the back bitmap's pixels of exactly this colour. Call Settle first, or a redraw still
  // under way may be counted half done.
  int Count(TColor C) const {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (view_->BackBitmap()->Pixel(x, y) == C) ++n;
    return n;
  }

  ScratchFolder scratch_;
  std::unique_ptr<platform::TScriptedResponder> responder_;
  // Declared before the two fakes that keep references to it. Members are destroyed in reverse
  // order, so it also outlives them and the view.
  Calls calls_;
  FakeDocument document_{calls_};
  FakeServices services_{calls_};
  platform::HWND notices_ = 0;
  std::vector<std::uintptr_t> notices;
  // What the overlay probes report; they live as long as the view.
  bool freed_[2] = {false, false};
  int paints_ = 0;
  int markerSeen_ = 0;  // 1: the tree stood when a marker went, -1: gone
  // Stands after the flags and counters that painters and markers write to, so these still exist
  // if the view is destroyed with the fixture and not in TearDown.
  std::unique_ptr<CountingView> view_;
  TKatalogWarstw* catalogue_ = nullptr;
  TWarstwa* lines_ = nullptr;
  TWarstwa* textLayer_ = nullptr;
  TPodwarstwaLiniowa* line_ = nullptr;
  TPodwarstwaLiniowa* hidden_ = nullptr;
  TPodwarstwaTextowa* text_ = nullptr;
};

// Compared with the whole list, so a second notice for the same step fails the test just as a
// missing one does.
const std::vector<std::uintptr_t> kOneNotice{TTvView::kMainFormActiveChanged};

// --- Activation and release -------------------------------------------------------

TEST_F(ActiveTest, EachKindGoesToItsOwnSideAndTheSelectedMarkFollows) {
  // The side is chosen by the kind of the sublayer: a line sublayer replaces only ActiveLine and a
  // text sublayer only ActiveText. The steps build on each other, so their order matters.
  view_->SetActivePodwarstwa(line_);
  EXPECT_EQ(view_->ActiveLine, line_);
  EXPECT_EQ(view_->ActiveText, nullptr);
  EXPECT_TRUE(line_->IsActive());
  EXPECT_EQ(TakeNotices(), kOneNotice);

  view_->SetActivePodwarstwa(text_);
  EXPECT_EQ(view_->ActiveLine, line_);
  EXPECT_EQ(view_->ActiveText, text_);
  EXPECT_TRUE(text_->IsActive());
  EXPECT_EQ(TakeNotices(), kOneNotice);

  // Another line sublayer takes the line side; the old one loses its mark.
  view_->SetActivePodwarstwa(hidden_);
  EXPECT_EQ(view_->ActiveLine, hidden_);
  EXPECT_FALSE(line_->IsActive());
  EXPECT_TRUE(hidden_->IsActive());
  EXPECT_EQ(view_->ActiveText, text_);
  EXPECT_EQ(TakeNotices(), kOneNotice);

  // A node of another kind is not kept, but the notice still goes.
  view_->SetActivePodwarstwa(lines_);
  EXPECT_EQ(view_->ActiveLine, hidden_);
  EXPECT_EQ(view_->ActiveText, text_);
  EXPECT_EQ(TakeNotices(), kOneNotice);
  // Activating hidden_ made it visible and started a redraw, which has to end before the view is
  // taken down.
  Settle();
}

TEST_F(ActiveTest, ReadOnlySublayerIsRefusedAndNothingChanges) {
  view_->SetActivePodwarstwa(line_);
  // Drops the notice of the first activation, and the captions go next, so the empty lists at the
  // end speak only of the refused call.
  TakeNotices();
  calls_.captions.clear();
  text_->SetFlag(kNodeReadOnly);
  try {
    view_->SetActivePodwarstwa(text_);
    // Reached only when the call above did not throw. The try block is used instead of
    // EXPECT_THROW because the message is compared too.
    ADD_FAILURE() << "no error";
  } catch (const ETolvikaError& e) {
    EXPECT_EQ(e.Message(), "Próba uaktywnienia warstwy tylko do odczytu");
  }
  EXPECT_EQ(view_->ActiveLine, line_);
  EXPECT_EQ(view_->ActiveText, nullptr);
  EXPECT_FALSE(text_->IsActive());
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_TRUE(calls_.captions.empty());
}

TEST_F(ActiveTest, TheActiveSublayerAgainOrReleasingAnotherPostsNothing) {
  view_->SetActivePodwarstwa(line_);
  view_->SetActivePodwarstwa(text_);
  TakeNotices();
  calls_.captions.clear();

  view_->SetActivePodwarstwa(line_);
  view_->SetActivePodwarstwa(text_);
  // hidden_ is of the same kind as the active line_ but is not the active one. The release
  // therefore has to compare the sublayer itself, not its kind.
  view_->ReleaseActiveWarstwa(hidden_);
  view_->ReleaseActiveWarstwa(nullptr);
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_TRUE(calls_.captions.empty());
  EXPECT_EQ(view_->ActiveLine, line_);
  EXPECT_EQ(view_->ActiveText, text_);
}

TEST_F(ActiveTest, ReleaseClearsOnlyItsSide) {
  view_->SetActivePodwarstwa(line_);
  view_->SetActivePodwarstwa(text_);
  TakeNotices();
  view_->ReleaseActiveWarstwa(text_);
  EXPECT_EQ(view_->ActiveLine, line_);
  EXPECT_EQ(view_->ActiveText, nullptr);
  EXPECT_FALSE(text_->IsActive());
  EXPECT_EQ(TakeNotices(), kOneNotice);
  view_->ReleaseActiveWarstwa(line_);
  EXPECT_EQ(view_->ActiveLine, nullptr);
  EXPECT_FALSE(line_->IsActive());
  EXPECT_EQ(TakeNotices(), kOneNotice);
  // With both sides released the caption falls back to the root's name alone.
  EXPECT_EQ(calls_.captions.back(), "Przyklad");
}

TEST_F(ActiveTest, RemovingABranchLetsGoOfTheActiveSublayersInsideIt) {
  view_->SetActivePodwarstwa(line_);
  view_->SetActivePodwarstwa(text_);
  // A node that is neither of the two active sublayers, to show that the panel's remembered node
  // is dropped too when it lies inside the removed branch.
  view_->ActiveNode = hidden_;
  // A node outside the view's top level changes nothing.
  EXPECT_EQ(view_->RemoveWarstwa(lines_), nullptr);
  EXPECT_EQ(view_->ActiveLine, line_);
  // The removed branch is handed to the caller and is still alive here, so the marks of line_ and
  // text_ can be read below.
  std::unique_ptr<TWarstwaOgolna> branch = view_->RemoveWarstwa(catalogue_);
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(view_->ActiveLine, nullptr);
  EXPECT_EQ(view_->ActiveText, nullptr);
  EXPECT_EQ(view_->ActiveNode, nullptr);
  EXPECT_FALSE(line_->IsActive());
  EXPECT_FALSE(text_->IsActive());
  // From here on catalogue_, lines_, line_ and the other raw pointers into the branch dangle and
  // must not be used.
  branch.reset();
  Settle();
}

TEST_F(ActiveTest, NoneIsPostedOnceWhateverWasActive) {
  struct Case {
    const char* name;
    bool line, text;
  };
  for (const Case& c : {Case{"nothing", false, false}, Case{"line", true, false}, Case{"both", true, true}}) {
    SCOPED_TRACE(c.name);
    if (c.line) view_->SetActivePodwarstwa(line_);
    if (c.text) view_->SetActivePodwarstwa(text_);
    // Removes the notices of the activations above. What is counted next comes from the call with
    // nullptr alone, which posts one notice even when nothing was active;
    // ReleaseActiveWarstwa(nullptr) posts none.
    TakeNotices();
    view_->SetActivePodwarstwa(nullptr);
    EXPECT_EQ(TakeNotices(), kOneNotice);
    EXPECT_EQ(view_->ActiveLine, nullptr);
    EXPECT_EQ(view_->ActiveText, nullptr);
    EXPECT_FALSE(line_->IsActive());
    EXPECT_FALSE(text_->IsActive());
    EXPECT_EQ(calls_.captions.back(), "Przyklad");
  }
}

TEST_F(ActiveTest, PresetsNeverCarryOverToAnotherSublayer) {
  struct Case {
    const char* name;
    std::function<void(TTvView&)> step;
    std::uint32_t line, text;  // flags words after the step
  };
  // A second text sublayer, so that the text side can also change from one sublayer to another and
  // not only to none.
  auto second = std::make_unique<TPodwarstwaTextowa>(nullptr, nullptr, 1, view_->GetCanvas());
  TPodwarstwaTextowa* otherText = second.get();
  textLayer_->AddChild(std::move(second));
  const std::vector<Case> cases = {
      {"another line", [&](TTvView& v) { v.SetActivePodwarstwa(hidden_); }, 0, 7},
      {"another text", [&](TTvView& v) { v.SetActivePodwarstwa(otherText); }, 5, 0},
      {"the same line again", [&](TTvView& v) { v.SetActivePodwarstwa(line_); }, 5, 7},
      {"line released", [&](TTvView& v) { v.ReleaseActiveWarstwa(line_); }, 0, 7},
      {"text released", [&](TTvView& v) { v.ReleaseActiveWarstwa(text_); }, 5, 0},
      {"a sublayer not active released", [&](TTvView& v) { v.ReleaseActiveWarstwa(hidden_); }, 5, 7},
      {"none", [&](TTvView& v) { v.SetActivePodwarstwa(nullptr); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from none so that the two activations below are real changes, whatever the previous
    // case left active. The presets are filled after them, because a change of sublayer clears the
    // flags of its side.
    view_->SetActivePodwarstwa(nullptr);
    view_->SetActivePodwarstwa(line_);
    view_->SetActivePodwarstwa(text_);
    // Different values on the two sides, 5 for lines and 7 for texts, so clearing the wrong side
    // shows up. After "another line" the expected pair is 0 and 7.
    view_->LinePresets.Flags = 5;
    view_->LinePresets.Scale = 2.5f;
    view_->TextPresets.Flags = 7;
    c.step(*view_);
    EXPECT_EQ(view_->LinePresets.Flags, c.line);
    EXPECT_EQ(view_->TextPresets.Flags, c.text);
    // Only the flags word goes: the values stay for the next item to fill.
    EXPECT_EQ(view_->LinePresets.Scale, 2.5f);
  }
  // The case "another line" made hidden_ visible and so started a redraw; it must end before
  // tear-down.
  Settle();
}

TEST_F(ActiveTest, HiddenLineSublayerIsShownAndDrawnAlone) {
  view_->StartRedraw();
  Settle();
  ASSERT_EQ(Count(kRed), 0);
  // Kept as the reference for the end of the test: the blue line must come out with the same
  // number of pixels after the red one is drawn.
  const int blue = Count(kBlue);
  ASSERT_GT(blue, 0);

  // Activating a shown sublayer draws nothing.
  view_->SetActivePodwarstwa(line_);
  // Read before messages are pumped. A started redraw stays counted until its end notice is
  // handled, so 0 means that none was started.
  EXPECT_EQ(view_->RedrawCount(), 0);

  view_->SetActivePodwarstwa(hidden_);
  EXPECT_TRUE(hidden_->IsVisible());
  EXPECT_TRUE(hidden_->IsShown());
  EXPECT_EQ(view_->RedrawCount(), 1);
  // One redraw runs and no further one waits behind it.
  EXPECT_FALSE(view_->RedrawPending());
  Settle();
  // Drawn over the image as it was: not a full redraw.
  EXPECT_EQ(Count(kRed), 160);
  // The red line adds its own 160 pixels, one for each unit from Y 20 to 180, and the blue pixels
  // stay as they were.
  EXPECT_EQ(Count(kBlue), blue);
}

TEST_F(ActiveTest, CaptionNamesTheActiveSublayers) {
  struct Case {
    const char* name;
    bool line, text;
    std::string caption;
  };
  const std::vector<Case> cases = {
      {"none", false, false, "Przyklad"},
      {"text only", false, true, "Przyklad - OPISY ( 0)"},
      {"line only", true, false, "Przyklad - LINIE ( 0)"},
      {"both", true, true, "Przyklad - LINIE ( 0), OPISY ( 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The call with nullptr sets the caption as well, so in the case "none" the last caption is
    // its result. In the others, the last activation writes the final one, with the line sublayer
    // named before the text one.
    view_->SetActivePodwarstwa(nullptr);
    if (c.line) view_->SetActivePodwarstwa(line_);
    if (c.text) view_->SetActivePodwarstwa(text_);
    ASSERT_FALSE(calls_.captions.empty());
    EXPECT_EQ(calls_.captions.back(), c.caption);
  }
}

TEST_F(ActiveTest, TypeMaskLeavesReadOnlySublayersOut) {
  struct Case {
    const char* name;
    bool line, text, lineReadOnly, textReadOnly;
    std::uint32_t mask;
  };
  const std::vector<Case> cases = {
      {"none", false, false, false, false, 0},
      {"line", true, false, false, false, kMaskLine | kMaskSublayer},
      {"text", false, true, false, false, kMaskText | kMaskSublayer},
      {"both", true, true, false, false, kMaskLine | kMaskText | kMaskSublayer},
      {"line read-only", true, true, true, false, kMaskText | kMaskSublayer},
      {"both read-only", true, true, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags of the previous case have to go before the activations, because a read-only
    // sublayer is refused with an exception.
    line_->ClearFlag(kNodeReadOnly);
    text_->ClearFlag(kNodeReadOnly);
    view_->SetActivePodwarstwa(nullptr);
    if (c.line) view_->SetActivePodwarstwa(line_);
    if (c.text) view_->SetActivePodwarstwa(text_);
    // A sublayer may turn read-only while it is active (its file was
    // reopened for reading).
    line_->SetFlag(kNodeReadOnly, c.lineReadOnly);
    text_->SetFlag(kNodeReadOnly, c.textReadOnly);
    // kMaskSublayer comes only with at least one writable active sublayer. With the line read-only
    // the text still gives kMaskText | kMaskSublayer; with both read-only the mask is 0.
    EXPECT_EQ(view_->ActiveTypeMask(), c.mask);
  }
}

TEST_F(ActiveTest, TextsAreSavedWhenTheLinesFailAndTheFailureReachesTheCaller) {
  TDefRealCanvas* canvas = view_->GetCanvas();
  auto failing = std::make_unique<FailingLines>(nullptr, nullptr, 2, canvas);
  auto counting = std::make_unique<CountingTexts>(nullptr, nullptr, 1, canvas);
  FailingLines* lines = failing.get();
  CountingTexts* texts = counting.get();
  lines_->AddChild(std::move(failing));
  textLayer_->AddChild(std::move(counting));
  view_->SetActivePodwarstwa(lines);
  view_->SetActivePodwarstwa(texts);
  // The lines throw, and the texts must still get their turn before the error leaves the call. The
  // two counts below show that each save was tried once.
  EXPECT_THROW(view_->SaveActiveWarstwy(), EInOutError);
  EXPECT_EQ(lines->saves, 1);
  EXPECT_EQ(texts->saves, 1);

  // Only what is active is saved.
  view_->ReleaseActiveWarstwa(lines);
  view_->SaveActiveWarstwy();
  EXPECT_EQ(lines->saves, 1);
  EXPECT_EQ(texts->saves, 2);
  view_->SetActivePodwarstwa(nullptr);
  view_->SaveActiveWarstwy();
  EXPECT_EQ(texts->saves, 2);
}

// --- The layer panel's tree ----------------------------------------------------

TEST_F(ActiveTest, LayerTreeSelectsTheRememberedNodeElseTheRoot) {
  platform::TTreeView tree;
  view_->FillLayerTree(tree);
  ASSERT_NE(tree.Selected(), nullptr);
  EXPECT_EQ(tree.Selected(), view_->Root()->GetTreeNode());
  EXPECT_EQ(tree.Selected()->Text(), "Przyklad");
  EXPECT_EQ(tree.Count(), 1 + 1 + 2 + 2 + 1);  // root, catalogue, two layers, their sublayers

  // The panel remembers its node, clears its tree and fills it again.
  view_->SetActiveWarstwa(textLayer_);
  EXPECT_EQ(view_->ActiveNode, textLayer_);
  // SetActiveWarstwa has already cut the nodes from their items, before the tree is cleared.
  // Otherwise they would keep pointers to items that Clear destroys.
  EXPECT_EQ(view_->Root()->GetTreeNode(), nullptr);
  EXPECT_EQ(text_->GetTreeNode(), nullptr);
  tree.Clear();
  view_->FillLayerTree(tree);
  ASSERT_NE(tree.Selected(), nullptr);
  EXPECT_EQ(tree.Selected(), textLayer_->GetTreeNode());
  // The inner cast matters: an item's data is a TWarstwaOgolna pointer kept as void*, so the
  // expected address must be taken through the same base type.
  EXPECT_EQ(tree.Selected()->Data(), static_cast<void*>(static_cast<TWarstwaOgolna*>(textLayer_)));

  // A node that has no item in this tree (taken out of the tree meanwhile)
  // gives the root's.
  auto detached = std::make_unique<TGrupaWarstw>("Poza");
  view_->SetActiveWarstwa(detached.get());
  tree.Clear();
  view_->FillLayerTree(tree);
  EXPECT_EQ(tree.Selected(), view_->Root()->GetTreeNode());
  // The view outlives both locals. This drops its pointer to the detached node and cuts the tree's
  // nodes from their items before either is destroyed.
  view_->SetActiveWarstwa(nullptr);
  tree.Clear();
}

TEST_F(ActiveTest, LayerTreeByTypeListsTheMatchingTopNodes) {
  // A catalogue without layers matches no mask, so it must not appear among the top items in any
  // case.
  auto other = std::make_unique<TKatalogWarstw>(nullptr, "Puste", nullptr, "", "", view_->GetCanvas());
  view_->Root()->AddChild(std::move(other));
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::vector<std::string> tops;
  };
  const std::vector<Case> cases = {
      {"lines", kMaskLine, {"Katalog"}},
      {"texts", kMaskText, {"Katalog"}},
      {"rasters", 0x20000, {}},
      {"nothing", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TTreeView tree;
    view_->FillLayerTreeByType(tree, c.mask);
    std::vector<std::string> tops;
    for (int i = 0; i < tree.TopCount(); ++i) tops.push_back(tree.TopItems(i)->Text());
    EXPECT_EQ(tops, c.tops);
    // The matching catalogue brings everything below it: 1 catalogue, 2 layers and 3 sublayers
    // make 6 items, the layer of the other kind included.
    if (!tops.empty()) {
      // The subtree comes with it.
      EXPECT_EQ(tree.Count(), 1 + 2 + 3);
    }
    // The tree is destroyed at the end of each round while the nodes live on, so their links to
    // its items have to be cut first.
    view_->Root()->DetachTreeNode();
  }
}

// --- Overlay ---------------------------------------------------------------------

TEST_F(ActiveTest, ReplacingTheOverlayFreesTheOldOne) {
  // The view already has paint items of its own from the services, so the overlay is counted
  // relative to them.
  const std::size_t items = view_->PaintItems.size();
  bool& firstFreed = freed_[0];
  bool& secondFreed = freed_[1];
  auto first = std::make_unique<OverlayProbe>(firstFreed);
  TOverlayPainter* firstRaw = first.get();
  view_->invalidations = 0;
  view_->SetPaintInPaint(std::move(first));
  EXPECT_EQ(view_->OverlayPainter(), firstRaw);
  EXPECT_EQ(view_->PaintItems.size(), items + 1);
  EXPECT_EQ(view_->PaintItems.back().get(), firstRaw);
  EXPECT_EQ(view_->invalidations, 1);

  view_->SetPaintInPaint(std::make_unique<OverlayProbe>(secondFreed));
  EXPECT_TRUE(firstFreed);
  EXPECT_FALSE(secondFreed);
  EXPECT_EQ(view_->PaintItems.size(), items + 1);
  // Replacing costs two repaints, one for the overlay taken out and one for the new one: 1 + 2 =
  // 3. Removing without a successor then adds one more, and removing nothing adds none.
  EXPECT_EQ(view_->invalidations, 3);

  view_->SetPaintInPaint(nullptr);
  EXPECT_TRUE(secondFreed);
  EXPECT_EQ(view_->OverlayPainter(), nullptr);
  EXPECT_EQ(view_->PaintItems.size(), items);
  EXPECT_EQ(view_->invalidations, 4);
  // The marker items stay.
  view_->SetPaintInPaint(nullptr);
  EXPECT_EQ(view_->PaintItems.size(), items);
  EXPECT_EQ(view_->invalidations, 4);
}

TEST_F(ActiveTest, OverlayVisibilityRepaintsOnlyOnAChange) {
  EXPECT_FALSE(view_->OverlayVisible());
  view_->SetOverlayVisible(true);  // no overlay: nothing
  EXPECT_FALSE(view_->OverlayVisible());

  view_->SetPaintInPaint(std::make_unique<OverlayProbe>(freed_[0]));
  struct Case {
    bool set;
    bool visible;
    int repaints;
  };
  // The rounds follow one another on the same overlay: it starts hidden, so false changes nothing;
  // true repaints once, true again does not, and false repaints once more.
  for (const Case& c : {Case{false, false, 0}, Case{true, true, 1}, Case{true, true, 0}, Case{false, false, 1}}) {
    SCOPED_TRACE(c.set);
    view_->invalidations = 0;
    view_->SetOverlayVisible(c.set);
    EXPECT_EQ(view_->OverlayVisible(), c.visible);
    EXPECT_EQ(view_->OverlayPainter()->Visible(), c.visible);
    EXPECT_EQ(view_->invalidations, c.repaints);
  }
  view_->invalidations = 0;
  // The overlay is hidden by now, yet the explicit request still repaints once.
  view_->InvalidateOverlay();
  EXPECT_EQ(view_->invalidations, 1);
}

TEST_F(ActiveTest, ViewIsPaintedWithTheVisibleOverlay) {
  class Filler : public TOverlayPainter {
   public:
    explicit Filler(int& P) : paints(P) {}
    void Paint(TDefRealCanvas&) override { ++paints; }
    int& paints;
  };
  // The counter is a fixture member because the view keeps the painter after the test body has
  // returned.
  view_->SetPaintInPaint(std::make_unique<Filler>(paints_));
  view_->PaintNow();
  EXPECT_EQ(paints_, 0);
  view_->SetOverlayVisible(true);
  view_->PaintNow();
  EXPECT_EQ(paints_, 1);
}

// --- Markers and the measurement window ------------------------------------------------

TEST_F(ActiveTest, MarkerEntryPointsReachTheLastViewMarker) {
  ASSERT_EQ(view_->ViewMarkers.size(), 4u);
  // The last marker is m4, at index 3. The list compared below starts empty, so building the view
  // must not have called the markers either.
  view_->ClearLastViewMarker();
  view_->AddToLastViewMarker(10, 20);
  view_->ShowLastViewMarker();
  // The index counts from 0, so 1 reaches m2, and the tag 7 is passed on unchanged.
  view_->ViewMarkerCommand(1, 7);
  view_->ViewMarkerCommand(4, 7);   // out of range: nothing
  view_->ViewMarkerCommand(-1, 7);  // nothing
  EXPECT_EQ(calls_.markers, (std::vector<std::string>{"m4:Clear", "m4:AddPoint 10 20", "m4:SelectVisible",
                                                      "m4:ResetVisible", "m2:Command 7"}));
}

TEST_F(ActiveTest, MakingMarkersCurrentReachesEveryMarkerTheRulerAndTheToolButton) {
  platform::TSpeedButton button;
  button.SetGroupIndex(1);
  button.SetAllowAllUp(true);
  view_->Krzyz()->Button = &button;
  view_->MakeMarkersCurrent();
  EXPECT_EQ(calls_.markers, (std::vector<std::string>{"m1:MakeCurrent", "m2:MakeCurrent", "m3:MakeCurrent",
                                                      "m4:MakeCurrent", "rect:MakeCurrent",
                                                      "polygon:MakeCurrent"}));
  EXPECT_EQ(calls_.rulers, 1);
  EXPECT_TRUE(button.Down());
  // The button is a local of this test and the tool lives on in the view, so the pointer must not
  // stay behind.
  view_->Krzyz()->Button = nullptr;
}

TEST_F(ActiveTest, MarkersGoBeforeTheViewTakesItsTreeDown) {
  // A marker may still look at its view while it goes (a marker set that
  // forgets the view's points).
  class WatchingMarker : public TViewMarkerI {
   public:
    WatchingMarker(TTvView& V, int& Seen) : view(V), seen(Seen) {}
    // Writes 1 when the root still stands and -1 when it is gone. The fixture starts with 0, so a
    // marker that was not destroyed is told apart from both.
    ~WatchingMarker() override { seen = view.Root() != nullptr ? 1 : -1; }
    TTvView& view;
    int& seen;
  };
  view_->ViewMarkers.push_back(std::make_unique<WatchingMarker>(*view_, markerSeen_));
  // Destroys the view inside the test so that the result can be checked; the reset in TearDown
  // then finds it empty.
  view_.reset();
  EXPECT_EQ(markerSeen_, 1);
}

TEST_F(ActiveTest, ViewWithoutMarkersIgnoresTheEntryPoints) {
  // Services are read when a view is constructed, so this affects only the view made next; view_
  // keeps the markers it has.
  SetViewServices(nullptr);
  CountingView bare;
  EXPECT_TRUE(bare.ViewMarkers.empty());
  bare.ClearLastViewMarker();
  bare.AddToLastViewMarker(1, 2);
  bare.ShowLastViewMarker();
  bare.ViewMarkerCommand(0, 1);
  bare.MakeMarkersCurrent();
  SetViewServices(&services_);
}

// One per cent a unit of X: the correction tells where it was asked.
class SlopedCorrection : public IScaleCorrection {
 public:
  // The correction is in millionths of the length and is subtracted. At X = 4 it is 40000, which
  // is 4 per cent, so a length of 10 becomes 9.60.
  double GetCorrectionAt(const TRealPoint& P) const override { return P.X * 10000.0; }
};

TEST_F(ActiveTest, MeasurementShowsTheLengthCorrectedAtTheMidpointAndAnswersCancel) {
  std::vector<std::vector<std::string>> shown;
  // Queues the answer for the next window with this title, so it must be called before
  // ShowMeasureResult. Result is captured by value because the inner function runs after this one
  // has returned.
  const auto answer = [&](platform::TModalResult Result) {
    responder_->AnswerForm(
        [&shown, Result](platform::TForm& Form) {
          auto& d = dynamic_cast<TPomiarD&>(Form);
          shown.push_back({d.DistP->Caption(), d.PoprDistP->Caption(), d.DeltaXP->Caption(), d.DeltaYP->Caption()});
          Form.SetModalResult(Result);
        },
        "Pomiar długości");
  };
  // No correction: the corrected length is the length. The length is
  // shown as given (an arc's is longer than its chord D).
  answer(platform::mrOk);
  // The second argument is the difference from start to end, not the end point, and its parts are
  // shown without sign: (-3, 4) gives "3.00" and "4.00".
  EXPECT_FALSE(view_->ShowMeasureResult(TRealPoint{1, 1}, TRealPoint{-3, 4}, 12.5));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (std::vector<std::string>{"12.50", "12.50", "3.00", "4.00"}));
  TPomiarD* window = view_->MeasureDialog();
  ASSERT_NE(window, nullptr);

  // Corrected at the midpoint (4, -3) of the segment: 4 per cent off.
  SlopedCorrection correction;
  view_->DistanceParam = &correction;
  answer(platform::mrCancel);
  // The segment runs from (1, 1) by (6, -8), so its middle is at 1 + 6 / 2 = 4 and 1 - 8 / 2 = -3.
  // Asking at the start would give 9.90 and at the end, X = 7, 9.30.
  EXPECT_TRUE(view_->ShowMeasureResult(TRealPoint{1, 1}, TRealPoint{6, -8}, 10));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], (std::vector<std::string>{"10.00", "9.60", "6.00", "8.00"}));
  // One window for the view's measurements.
  EXPECT_EQ(view_->MeasureDialog(), window);
  // The correction is a local of this test and the view outlives it.
  view_->DistanceParam = nullptr;
}

// --- Saving to the layer files -------------------------------------------------------

// The example set attached to a view: real layer files behind the sublayers.
class ActiveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    // Comes before the configuration and the store, which are opened by relative names and need
    // the set in place.
    exampleSet_.emplace(scratch_ / "set");
    SetLibraryErrorBox([](const std::string&) {});
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    responder_ = std::make_unique<platform::TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
    store_ = std::make_unique<TLayerStore>("baza.ini");
    base_ = DBInt::OpenBase(*store_, 0, "Przyklad");
    view_ = std::make_unique<TTvView>();
    view_->AttachBaza(store_.get(), base_);
    view_->WaitForRedraw(false);
    platform::PumpPostedMessages();
  }
  void TearDown() override {
    // The view is attached to the store and its base, so it goes before the store. The example
    // folder goes last, after everything that works on its files.
    view_.reset();
    platform::PumpPostedMessages();
    store_.reset();
    responder_.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    SetLibraryErrorBox(nullptr);
    exampleSet_.reset();
  }

  // The first sublayer of kind T that holds objects once its layer is read.
  template <class T>
  T* FirstWithObjects() {
    // Walks the tree level by level: groups put their children at the end of the queue, and other
    // nodes are tested for kind T. Sublayers without a file are passed over, so LocalPath can be
    // used on the result. Returns nullptr when none holds objects.
    std::vector<TWarstwaOgolna*> pending{view_->Root()};
    while (!pending.empty()) {
      TWarstwaOgolna* node = pending.front();
      pending.erase(pending.begin());
      if (auto* group = dynamic_cast<TGrupaWarstw*>(node)) {
        for (int i = 0; i < group->GetCount(); ++i) pending.push_back(group->GetItem(i));
      } else if (auto* sub = dynamic_cast<T*>(node); sub != nullptr && sub->FileHandle != nullptr) {
        // Objects are there only after loading, so the sublayers of kind T met on the way are read
        // as well, even those that turn out empty.
        sub->Load(nullptr, nullptr);
        if (sub->Objects() != nullptr && sub->Objects()->Count() > 0) return sub;
      }
    }
    return nullptr;
  }

  static std::string Bytes(const std::string& Path) {
    // Binary mode keeps line ends as they are, so the comparison is byte for byte. A file that
    // cannot be opened gives an empty string, which the test rules out before relying on it.
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static std::string LocalPath(const TPodwarstwa& Sub) {
    std::string path = Sub.FileHandle->Path();
    // With forward slashes the path can be opened by Bytes, and the file name can be cut off after
    // the last slash.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  std::unique_ptr<platform::TScriptedResponder> responder_;
  std::unique_ptr<TLayerStore> store_;
  TBaza* base_ = nullptr;
  std::unique_ptr<TTvView> view_;
};

TEST_F(ActiveFileTest, FailedWriteOfTheLinesStillSavesTheTextsAndLeavesTheLineFileAlone) {
  TPodwarstwaLiniowa* lines = FirstWithObjects<TPodwarstwaLiniowa>();
  TPodwarstwaTextowa* texts = FirstWithObjects<TPodwarstwaTextowa>();
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(texts, nullptr);
  const std::string linePath = LocalPath(*lines);
  // The fault is chosen by file name, so the lines and the texts must lie in different files, or
  // the texts would fail too.
  ASSERT_NE(linePath, LocalPath(*texts));
  view_->SetActivePodwarstwa(lines);
  view_->SetActivePodwarstwa(texts);

  TEGraphObj* line = lines->Objects()->Get(0);
  TEGraphObj* text = texts->Objects()->Get(0);
  // Marking alone is enough to have the objects written; their content stays the same.
  line->MarkChanged();
  text->MarkChanged();
  const std::string before = Bytes(linePath);
  ASSERT_FALSE(before.empty());
  {
    const std::string name = linePath.substr(linePath.find_last_of('/') + 1);
    // Acts only on writes to the line file and ends with this block, so the second save below runs
    // without it.
    platform::FaultScope fault({platform::FaultOp::Write, 1, true, name});
    EXPECT_THROW(view_->SaveActiveWarstwy(), Exception);
    // Shows that the injected fault really took place and the exception had not some other cause.
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_EQ(Bytes(linePath), before);
  // The line stays changed for the next save; the text was written.
  EXPECT_TRUE(line->IsChanged());
  EXPECT_FALSE(text->IsChanged());

  // The same objects are saved again with the fault gone. The line was still marked as changed, so
  // this time it is written and loses the mark.
  view_->SaveActiveWarstwy();
  EXPECT_FALSE(line->IsChanged());
  view_->WaitForRedraw(false);
}

}  // namespace
