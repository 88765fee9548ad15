// The view's runs of visibility-menu actions over a small tree of recording
// sublayers: what a run asks, walks, redraws and posts; the one save
// question of a run and its three answers; the cancel window; the rectangle
// dragged for loading; the fit of the first run after a base was attached.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "foundation/threads/cancel.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "common/scratch_folder.h"
#include "ui/usermenu.h"
#include "view/tools/hinttools.h"
#include "view/tools/krzyzconf.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"

namespace {

using Strings = std::vector<std::string>;
using Actions = std::vector<std::unique_ptr<TVItem>>;

constexpr char kUnloadQuestion[] = "Warstwy, które zostaną usuniete z pamięci zostały zmienione. Zapisać?";
constexpr char kLoadQuestion[] = "Warstwy, które zostaną doczytane, zostały zmienione. Zapisać przed doczytaniem?";

// What the tree and the document saw, in order.
struct RunLog {
  Strings events;
  std::vector<TRealRect> windows;  // of the loads in a window
  int freed = 0;                   // continuations freed without running
};

// "layer/number".
std::string Label(const TWarstwaOgolna& Node) {
  return (Node.Owner != nullptr ? Node.Owner->Name : std::string("-")) + "/" + Node.GetIdent();
}

// A sublayer without a file: it holds objects until it is unloaded, its
// saves, unloads and loads are recorded, and its extent is fixed.
template <class Base>
class TracedSublayer : public Base {
 public:
  TracedSublayer(int Number, RunLog& Log, TDefRealCanvas* Canvas) : Base(nullptr, nullptr, Number, Canvas), log_(Log) {}

  bool held = true;
  TRealRect extent = RealRect(10.0, 20.0, 60.0, 120.0);
  // Runs inside a whole load with the run's cancel window.
  std::function<void(TCancel*)> onLoad;

  // Set: a save fails with this text.
  std::string saveFailure;

  // Only a changed sublayer writes.
  void Save() override {
    if (!this->HasFlag(kNodeChanged)) return;
    if (!saveFailure.empty()) throw EInOutError(saveFailure);
    log_.events.push_back("zapis " + Label(*this));
    this->ClearFlag(kNodeChanged);
  }
  void Unload() override {
    log_.events.push_back("usunięcie " + Label(*this));
    held = false;
    this->ClearFlag(kNodeChanged | kNodeLoaded);
  }
  bool IsEmpty() override { return !held; }
  void Load(TWarQuery*, TCancel* Cancel) override {
    log_.events.push_back("wczytanie " + Label(*this));
    held = true;
    if (onLoad) onLoad(Cancel);
  }
  void LoadInWindow(const TRealRect& Window, TCancel*) override {
    log_.events.push_back("wczytanie w oknie " + Label(*this));
    log_.windows.push_back(Window);
    held = true;
  }
  TRealRect GetObszar() override { return extent; }

 private:
  RunLog& log_;
};

using LineSub = TracedSublayer<TPodwarstwaLiniowa>;
using TextSub = TracedSublayer<TPodwarstwaTextowa>;

// The menu's continuation: counts its freeing when it never ran.
class Continuation : public TDeferredOperation {
 public:
  explicit Continuation(RunLog& Log) : log_(Log) {}
  ~Continuation() override {
    if (!ran_) ++log_.freed;
  }
  void Run() override { ran_ = true; }

 private:
  RunLog& log_;
  bool ran_ = false;
};

class VisibilityDocument : public TViewDocumentI {
 public:
  std::vector<std::unique_ptr<TDeferredOperation>> posted;
  void PostDeferred(std::unique_ptr<TDeferredOperation> Operation) override {
    posted.push_back(std::move(Operation));
  }
};

// One action as the menu file gives it: kind, layer kind 0 (all), path.
std::unique_ptr<TVItem> Item(std::uint8_t Kind, const std::string& Path) {
  return std::make_unique<TVItem>(Kind, vkAll, Path, false);
}

Actions List(std::vector<std::pair<std::uint8_t, std::string>> Items) {
  Actions list;
  for (auto& [kind, path] : Items) list.push_back(Item(kind, path));
  return list;
}

// A started view on a shown form, showing world X 0..100 (up) and Y 0..200
// on 200 x 100 pixels, its window already fitted to the data. Root
// "Przyklad", catalogue "Mapa": line layer DROGI (sublayers 0 and 1), text
// layer OPISY (0), line layer DOMY (0); every sublayer holds objects and is
// shown. Modal windows are answered by the responder.
class VisibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch_ / "tolvika.ini"));
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = 200;
    cfg.RozmiarY = 100;
    SetKrzyzErrorDisplay([this](const std::string& Text) { errors.push_back(Text); });
    KrzyzConf().Signal = false;
    form = platform::MakeForm<platform::TForm>();
    form->SetBounds(10, 10, 320, 240);
    form->Show();
    view = std::make_unique<TTvView>(&document);
    view->Start(form.get());
    ResetWindow();

    TDefRealCanvas* canvas = view->GetCanvas();
    auto mapa = std::make_unique<TKatalogWarstw>(nullptr, "Mapa", nullptr, "", "", canvas);
    drogi0 = AddSub<LineSub>(*AddLayer(*mapa, "DROGI", true, 1), 0);
    drogi1 = AddSub<LineSub>(*drogi0->Owner, 1);
    opisy0 = AddSub<TextSub>(*AddLayer(*mapa, "OPISY", false, 2), 0);
    domy0 = AddSub<LineSub>(*AddLayer(*mapa, "DOMY", true, 3), 0);
    view->Root()->Name = "Przyklad";
    view->Root()->AddChild(std::move(mapa));
    view->State |= TTvView::kFitted;
  }

  void TearDown() override {
    view.reset();
    form.reset();
    platform::PumpPostedMessages();
    responder.reset();
    SetKrzyzErrorDisplay({});
    FreeGlobalnaKonfiguracja();
  }

  void ResetWindow() {
    TWindowDim& d = *view->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = 100;
    d.Y2 = 200;
    d.SetDeviceSize(200, 100);
  }

  TWarstwa* AddLayer(TKatalogWarstw& Catalogue, const std::string& Name, bool Lines, std::uint16_t Number) {
    TMainWarstwaHeader header;
    header.Kind = Lines ? 1 : 0;
    auto layer = std::make_unique<TWarstwa>(nullptr, nullptr, header, Name, view->GetCanvas());
    layer->LayerNumber = Number;
    while (layer->GetCount() > 0) layer->RemoveChild(layer->GetItem(0));
    layer->SetFlag(kNodeVisible);
    TWarstwa* raw = layer.get();
    Catalogue.AddChild(std::move(layer));
    return raw;
  }

  template <class T>
  T* AddSub(TWarstwaOgolna& Layer, int Number) {
    auto sub = std::make_unique<T>(Number, log, view->GetCanvas());
    sub->SetFlag(kNodeVisible | kNodeLoaded);
    T* raw = sub.get();
    dynamic_cast<TGrupaWarstw&>(Layer).AddChild(std::move(sub));
    return raw;
  }

  // Runs List with a continuation; the run's full redraws.
  int Run(const Actions& List) {
    const int before = view->FullRedraws();
    view->RunVisibilityActions(List, std::make_unique<Continuation>(log));
    return view->FullRedraws() - before;
  }

  TRealRect Window() const {
    const TWindowDim& d = *view->Dims();
    return RealRect(d.X1, d.Y1, d.X2, d.Y2);
  }

  // A click of the left button at a client point, the pointer moved there
  // first.
  void ClickAt(int X, int Y) {
    view->MouseMoveTo(X, Y);
    view->MouseDownAt(platform::TMouseButton::Left, X, Y);
    view->MouseUpAt(platform::TMouseButton::Left, X, Y);
  }

  ScratchFolder scratch_;
  std::unique_ptr<platform::TScriptedResponder> responder =
      std::make_unique<platform::TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
  RunLog log;
  VisibilityDocument document;
  std::unique_ptr<platform::TForm> form;
  std::unique_ptr<TTvView> view;
  Strings errors;
  LineSub* drogi0 = nullptr;
  LineSub* drogi1 = nullptr;
  TextSub* opisy0 = nullptr;
  LineSub* domy0 = nullptr;
};

// --- Showing and hiding ---

TEST_F(VisibilityTest, ShowAndHideAskNothingAndRedrawAtMostOnce) {
  struct Case {
    const char* name;
    bool drogiShown;
    bool opisyShown;
    std::vector<std::pair<std::uint8_t, std::string>> items;
    int fullRedraws;
    bool drogiAfter;
    bool opisyAfter;
  };
  const std::vector<Case> cases = {
      {"one shows, one hides", true, false, {{vaShow, "Mapa\\Opisy"}, {vaHide, "Mapa\\Drogi"}}, 1, false, true},
      {"hiding twice", true, true, {{vaHide, "Mapa\\Opisy"}, {vaHide, "Mapa\\Drogi"}}, 1, false, false},
      {"nothing changes", true, false, {{vaShow, "Mapa\\Drogi"}, {vaHide, "Mapa\\Opisy"}}, 0, true, false},
      // A shown layer is drawn alone, over the image.
      {"only showing", false, false, {{vaShow, "Mapa\\Drogi"}}, 0, true, false},
      {"kind 6 over shown layers", true, true, {{vaShowRedraw, "Mapa\\Drogi"}}, 1, true, true},
      {"kind 6 and a hide", true, true, {{vaShowRedraw, "Mapa\\Drogi"}, {vaHide, "Mapa\\Opisy"}}, 1, true, false},
      // The keystrokes were typed by the item: the passes pass them by.
      {"keystrokes", false, true, {{vaKeys, "MAPA\\DROGI"}}, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (LineSub* s : {drogi0, drogi1}) s->SetVisible(c.drogiShown);
    opisy0->SetVisible(c.opisyShown);
    document.posted.clear();
    EXPECT_EQ(Run(List(c.items)), c.fullRedraws);
    EXPECT_EQ(drogi0->IsVisible(), c.drogiAfter);
    EXPECT_EQ(drogi1->IsVisible(), c.drogiAfter);
    EXPECT_EQ(opisy0->IsVisible(), c.opisyAfter);
    EXPECT_EQ(document.posted.size(), 1u);
  }
  EXPECT_TRUE(responder->Shown().empty());
  EXPECT_TRUE(log.events.empty());
}

// --- The save question ---

// Unloads of DROGI and OPISY, both changed, then a whole load of DOMY,
// changed too: one question, whose answer serves both passes.
TEST_F(VisibilityTest, TwoUnloadsOverChangedLayersAskOnceForTheWholeRun) {
  struct Case {
    int answer;
    Strings events;
  };
  const Case cases[] = {
      {platform::IDYES,
       {"zapis DROGI/0", "zapis DROGI/1", "usunięcie DROGI/0", "usunięcie DROGI/1", "zapis OPISY/0",
        "usunięcie OPISY/0", "zapis DOMY/0", "wczytanie DOMY/0"}},
      {platform::IDNO, {"usunięcie DROGI/0", "usunięcie DROGI/1", "usunięcie OPISY/0", "wczytanie DOMY/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    for (TPodwarstwa* s : {static_cast<TPodwarstwa*>(drogi0), static_cast<TPodwarstwa*>(drogi1),
                           static_cast<TPodwarstwa*>(opisy0), static_cast<TPodwarstwa*>(domy0)})
      s->SetFlag(kNodeChanged | kNodeLoaded);
    drogi0->held = drogi1->held = opisy0->held = true;
    log.events.clear();
    document.posted.clear();
    const std::size_t asked = responder->Shown().size();
    responder->AnswerMessageBox(c.answer);
    // The load comes first in the list: the passes keep their order.
    EXPECT_EQ(Run(List({{vaLoadWhole, "Mapa\\Domy"}, {vaUnload, "Mapa\\Drogi"}, {vaUnload, "Mapa\\Opisy"}})), 1);
    EXPECT_EQ(log.events, c.events);
    ASSERT_EQ(responder->Shown().size(), asked + 1);
    const platform::TShownModal& shown = responder->Shown().back();
    EXPECT_EQ(shown.caption, "Potwierdz");
    EXPECT_EQ(shown.text, kUnloadQuestion);
    EXPECT_EQ(shown.flags & 0xF, platform::MB_YESNOCANCEL);
    EXPECT_EQ(document.posted.size(), 1u);
  }
}

TEST_F(VisibilityTest, UnchangedLayersAskNothing) {
  EXPECT_EQ(Run(List({{vaUnload, "Mapa\\Drogi"}, {vaLoadWhole, "Mapa\\Opisy"}})), 1);
  EXPECT_EQ(log.events, (Strings{"usunięcie DROGI/0", "usunięcie DROGI/1", "wczytanie OPISY/0"}));
  EXPECT_TRUE(responder->Shown().empty());
}

TEST_F(VisibilityTest, CancelEndsTheRunWithNothingRedrawnAndNothingPosted) {
  drogi0->SetFlag(kNodeChanged);
  responder->AnswerMessageBox(platform::IDCANCEL);
  const int before = view->FullRedraws();
  const Actions list = List({{vaHide, "Mapa\\Opisy"}, {vaUnload, "Mapa\\Drogi"}});
  EXPECT_THROW(view->RunVisibilityActions(list, std::make_unique<Continuation>(log)), EAbort);
  EXPECT_EQ(responder->Shown().size(), 1u);
  EXPECT_TRUE(log.events.empty());
  EXPECT_TRUE(drogi0->held);
  EXPECT_TRUE(opisy0->IsVisible());
  EXPECT_EQ(view->FullRedraws(), before);
  EXPECT_TRUE(document.posted.empty());
  EXPECT_EQ(log.freed, 1);
}

// OPISY left memory before the question of the loading pass was cancelled:
// the image must not go on showing it.
TEST_F(VisibilityTest, CancelAfterAnUnloadRedrawsWhatLeftMemory) {
  domy0->SetFlag(kNodeChanged);
  responder->AnswerMessageBox(platform::IDCANCEL);
  const int before = view->FullRedraws();
  const Actions list = List({{vaUnload, "Mapa\\Opisy"}, {vaLoadWhole, "Mapa\\Domy"}, {vaHide, "Mapa\\Drogi"}});
  EXPECT_THROW(view->RunVisibilityActions(list, std::make_unique<Continuation>(log)), EAbort);
  ASSERT_EQ(responder->Shown().size(), 1u);
  EXPECT_EQ(responder->Shown()[0].text, kLoadQuestion);
  EXPECT_EQ(log.events, Strings{"usunięcie OPISY/0"});
  EXPECT_TRUE(drogi0->IsVisible());
  EXPECT_EQ(view->FullRedraws(), before + 1);
  EXPECT_TRUE(document.posted.empty());
}

// The user cancels in the cancel window while DROGI/0 loads: DROGI/1 is
// passed by and the run ends after that walk.
TEST_F(VisibilityTest, CancelWindowEndsTheRunAfterItsWalk) {
  std::string caption;
  std::uint32_t delay = 0;
  drogi0->onLoad = [&](TCancel* Cancel) {
    ASSERT_NE(Cancel, nullptr);
    caption = Cancel->Caption();
    delay = Cancel->Delay();
    Cancel->SetCanceled();
  };
  opisy0->SetVisible(false);
  const int before = view->FullRedraws();
  const Actions list = List({{vaLoadWhole, "Mapa\\Drogi"}, {vaShow, "Mapa\\Opisy"}});
  EXPECT_THROW(view->RunVisibilityActions(list, std::make_unique<Continuation>(log)), ECanceled);
  EXPECT_EQ(caption, "Akcja menu widoczności");
  EXPECT_EQ(delay, 2000u);
  EXPECT_EQ(log.events, Strings{"wczytanie DROGI/0"});
  EXPECT_FALSE(opisy0->IsVisible());
  EXPECT_EQ(view->FullRedraws(), before);
  EXPECT_TRUE(document.posted.empty());
  EXPECT_EQ(log.freed, 1);
}

// A layer whose save fails stays in memory, changed; the error reaches the
// caller of the run, or the user through the rectangle tool that ran it.
TEST_F(VisibilityTest, FailedSaveKeepsTheLayersInMemory) {
  drogi0->SetFlag(kNodeChanged);
  drogi0->saveFailure = "Błąd zapisu pliku DROGI";
  responder->AnswerMessageBox(platform::IDYES);
  const int before = view->FullRedraws();
  const Actions unload = List({{vaUnload, "Mapa\\Drogi"}});
  EXPECT_THROW(view->RunVisibilityActions(unload, std::make_unique<Continuation>(log)), EInOutError);
  EXPECT_TRUE(log.events.empty());
  EXPECT_TRUE(drogi0->held);
  EXPECT_TRUE(drogi0->HasFlag(kNodeChanged));
  EXPECT_EQ(view->FullRedraws(), before);
  EXPECT_TRUE(document.posted.empty());

  responder->AnswerMessageBox(platform::IDYES);
  view->RunVisibilityActions(List({{vaUnload, "Mapa\\Drogi"}, {vaLoadRect, "Mapa\\Opisy"}}),
                             std::make_unique<Continuation>(log));
  ClickAt(20, 30);
  ClickAt(60, 80);
  EXPECT_EQ(errors, Strings{"Błąd w krzyżu: Błąd zapisu pliku DROGI"});
  EXPECT_TRUE(drogi0->held);
  EXPECT_TRUE(log.events.empty());
  EXPECT_TRUE(document.posted.empty());
  EXPECT_EQ(log.freed, 2);
  EXPECT_NE(dynamic_cast<TNullKrzyz*>(view->Krzyz()), nullptr);
}

// --- Loading in a dragged rectangle ---

TEST_F(VisibilityTest, LoadInRectangleWaitsForTheDraggedRectangle) {
  {
    // The menu's list goes before the rectangle comes (a rebuilt menu):
    // the tool runs its own copy.
    const Actions list = List({{vaLoadRect, "Mapa\\Drogi"}, {vaHide, "Mapa\\Opisy"}});
    view->RunVisibilityActions(list, std::make_unique<Continuation>(log));
  }
  ASSERT_NE(dynamic_cast<TZoomRect*>(view->Krzyz()), nullptr);
  EXPECT_TRUE(log.events.empty());
  EXPECT_TRUE(opisy0->IsVisible());
  EXPECT_TRUE(document.posted.empty());

  const int before = view->FullRedraws();
  ClickAt(20, 30);
  EXPECT_TRUE(document.posted.empty());
  ClickAt(60, 80);
  TRealPoint a;
  TRealPoint b;
  view->ClientToWorld(TPoint{20, 30}, a);
  view->ClientToWorld(TPoint{60, 80}, b);
  TRealRect dragged = RealRect(a.X, a.Y, b.X, b.Y);
  NormalizeRealRect(dragged);
  EXPECT_EQ(log.events, (Strings{"wczytanie w oknie DROGI/0", "wczytanie w oknie DROGI/1"}));
  ASSERT_EQ(log.windows.size(), 2u);
  EXPECT_EQ(log.windows[0], dragged);
  EXPECT_FALSE(opisy0->IsVisible());
  EXPECT_EQ(view->FullRedraws(), before + 1);
  EXPECT_EQ(document.posted.size(), 1u);
  EXPECT_EQ(log.freed, 0);
  // The command is complete: the idle tool is back.
  EXPECT_NE(dynamic_cast<TNullKrzyz*>(view->Krzyz()), nullptr);
  EXPECT_TRUE(errors.empty());
}

TEST_F(VisibilityTest, EscapeWhileTheRectangleIsDraggedRunsNothing) {
  const int before = view->FullRedraws();
  view->RunVisibilityActions(List({{vaLoadRect, "Mapa\\Drogi"}, {vaHide, "Mapa\\Opisy"}}),
                             std::make_unique<Continuation>(log));
  ClickAt(20, 30);
  view->MouseMoveTo(60, 80);
  // The first Escape takes the first corner back, the second ends the tool.
  view->SendKey(platform::VK_ESCAPE);
  ASSERT_NE(dynamic_cast<TZoomRect*>(view->Krzyz()), nullptr);
  view->SendKey(platform::VK_ESCAPE);
  EXPECT_NE(dynamic_cast<TNullKrzyz*>(view->Krzyz()), nullptr);
  EXPECT_TRUE(log.events.empty());
  EXPECT_TRUE(opisy0->IsVisible());
  EXPECT_EQ(view->FullRedraws(), before);
  EXPECT_TRUE(document.posted.empty());
  EXPECT_EQ(log.freed, 1);
}

// --- The first run after a base was attached ---

TEST_F(VisibilityTest, FirstRunAfterAttachFitsTheWindowAndRedrawsOnce) {
  struct Case {
    const char* name;
    std::pair<std::uint8_t, std::string> item;
    bool empty;  // the tree holds no data: the fit leaves the window
    int fullRedraws;
  };
  const Case cases[] = {
      {"a show that changes nothing", {vaShow, "Mapa\\Drogi"}, false, 1},
      // The shown layer is drawn by the fit's redraw.
      {"showing a hidden layer", {vaShow, "Mapa\\Opisy"}, false, 1},
      {"a whole load", {vaLoadWhole, "Mapa\\Domy"}, false, 1},
      // The fit left the window: the run's own redraw draws the change.
      {"a show over no data", {vaShow, "Mapa\\Opisy"}, true, 1},
      // The fit's redraw may have drawn the layer before it was hidden.
      {"a hide", {vaHide, "Mapa\\Drogi"}, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWindow();
    view->State &= static_cast<std::uint8_t>(~TTvView::kFitted);
    for (auto* s : {drogi0, drogi1, domy0}) {
      s->extent = c.empty ? TRealRect{} : RealRect(10.0, 20.0, 60.0, 120.0);
      s->SetVisible(true);
    }
    opisy0->extent = c.empty ? TRealRect{} : RealRect(10.0, 20.0, 60.0, 120.0);
    opisy0->SetVisible(false);
    const TRealRect start = Window();
    EXPECT_EQ(Run(List({c.item})), c.fullRedraws);
    EXPECT_NE(view->State & TTvView::kFitted, 0);
    if (c.empty) {
      EXPECT_EQ(Window(), start);
    } else {
      const TRealRect w = Window();
      EXPECT_NE(w, start);
      EXPECT_LE(w.Left, 10.0);
      EXPECT_LE(w.Top, 20.0);
      EXPECT_GE(w.Right, 60.0);
      EXPECT_GE(w.Bottom, 120.0);
    }
  }
  // Fitted once: the next run leaves the window alone.
  const TRealRect fitted = Window();
  EXPECT_EQ(Run(List({{vaShow, "Mapa\\Drogi"}})), 0);
  EXPECT_EQ(Window(), fitted);
  EXPECT_TRUE(responder->Shown().empty());
}

}  // namespace
