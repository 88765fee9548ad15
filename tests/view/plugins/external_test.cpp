// The plug-in layer containers and their manager: the C table and its
// refusals, the plug-in's menu, its layers in the view's tree, the redraw
// requests (a steady clock injected), the tools' events, objects added to the
// view's sublayers, deactivation against a running redraw, the close question,
// and the manager loading the plug-in folder (the test plug-ins of
// tests/view/helpers/layerplugins/, copied into a scratch folder). The suite
// ViewRedrawExternal* runs once more under ThreadSanitizer (scripts/test).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "layers/tree/externallayer.h"
#include "layers/tree/objectlist.h"
#include "layers/tvplugin.h"
#include "objects/saverecord.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/paint/gdiimage.h"
#include "view/patience.h"
#include "view/small_map_fixture.h"
#include "view/plugins/external.h"
#include "view/snap/latch.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// --- An in-process plug-in: C tables over C++ objects that log what they see ---

struct TFakeLayer {
  // Must stay the first member: LayerOf casts a pointer to Base straight back to the whole fake,
  // which holds only while both have the same address.
  IExternalWarstwa Base;
  // Starts at 1 for the test's own reference, so a node holding the layer makes it 2 and letting
  // go brings it back to 1. Nothing is freed at 0, as the fakes are members of the fixture.
  std::atomic<int> Refs{1};
  // Draw raises Entered before it waits at the gate and Left after it, so the two are equal
  // exactly when no Draw is running. They are atomic because the redraw thread counts while the
  // test thread reads.
  std::atomic<int> Entered{0};
  std::atomic<int> Left{0};
  // While closed, Draw waits (bounded) for it to open.
  std::atomic<bool> Gate{true};
};

// Valid only for a Base that sits inside a TFakeLayer; any other interface pointer would be read
// as one.
TFakeLayer& LayerOf(IExternalWarstwa* Self) { return *reinterpret_cast<TFakeLayer*>(Self); }

// The entries are matched to the table's slots by position, so their order must follow the
// declaration of IExternalWarstwaVtbl. The lambdas capture nothing, which lets them convert to
// plain function pointers; whatever state they need they reach through Self.
const IExternalWarstwaVtbl kFakeLayerTable = {
    [](IExternalWarstwa*, const void*, void** Object) -> std::int32_t {
      *Object = nullptr;
      return TV_E_NOINTERFACE;
    },
    [](IExternalWarstwa* Self) -> std::uint32_t { return static_cast<std::uint32_t>(++LayerOf(Self).Refs); },
    [](IExternalWarstwa* Self) -> std::uint32_t { return static_cast<std::uint32_t>(--LayerOf(Self).Refs); },
    [](IExternalWarstwa*, TvRealRect* Extent) { *Extent = TvRealRect{}; },
    [](IExternalWarstwa*, const TvCanvasOutput*) {},
    [](IExternalWarstwa* Self, const TvCanvasOutput*) {
      TFakeLayer& layer = LayerOf(Self);
      ++layer.Entered;
      // The limit keeps a test that fails before opening the gate from hanging the redraw thread
      // for good: after kPatience the drawing goes on as if the gate were open.
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      while (!layer.Gate.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
      ++layer.Left;
    },
    [](IExternalWarstwa*, TvRealPoint, double, const TvSearchData*, unsigned char*) -> std::int32_t { return 0; },
    [](IExternalWarstwa*, TvRealPoint, double, const TvSearchData*, unsigned char*) -> std::int32_t { return 0; },
    [](IExternalWarstwa*) -> std::uint32_t { return 0x000000FF; },
};

// Unlike the layer's counters, Refs, Log and Entries are plain members without a lock, so the
// plug-in's table must not be entered from two threads at once.
struct TFakePlugin {
  // First member for the same reason as in TFakeLayer: PluginOf relies on the shared address.
  IExternalPlugin Base;
  // The one reference that FakeStart hands over with the pointer. The container gives it back when
  // it goes, which takes the count to 0.
  int Refs = 1;
  bool AllowClose = true;
  bool AllowActivate = true;
  IExternalContainer* Container = nullptr;
  std::vector<std::string> Log;
  // Run on Initialize and Activate (the plug-in's calls back).
  std::function<void(IExternalContainer*)> OnInitialize;
  std::function<void(IExternalContainer*)> OnActivate;
  std::vector<std::pair<TvPointEntry, TvPointEntry>> Entries;
};

TFakePlugin& PluginOf(IExternalPlugin* Self) { return *reinterpret_cast<TFakePlugin*>(Self); }

// Nearly each call leaves a line in Log, and the tests compare whole sequences of them, so a new
// or reworded line here changes what they must expect. AddRef and QueryInterface stay silent.
const IExternalPluginVtbl kFakePluginTable = {
    [](IExternalPlugin*, const void*, void** Object) -> std::int32_t {
      *Object = nullptr;
      return TV_E_NOINTERFACE;
    },
    [](IExternalPlugin* Self) -> std::uint32_t { return static_cast<std::uint32_t>(++PluginOf(Self).Refs); },
    [](IExternalPlugin* Self) -> std::uint32_t {
      PluginOf(Self).Log.push_back("release");
      return static_cast<std::uint32_t>(--PluginOf(Self).Refs);
    },
    [](IExternalPlugin* Self) -> std::int32_t {
      PluginOf(Self).Log.push_back("canclose");
      return PluginOf(Self).AllowClose ? 1 : 0;
    },
    [](IExternalPlugin* Self) {
      TFakePlugin& p = PluginOf(Self);
      // Logged before the callback runs, so that whatever the callback causes comes after
      // "initialize" in the log.
      p.Log.push_back("initialize");
      if (p.OnInitialize) p.OnInitialize(p.Container);
    },
    [](IExternalPlugin* Self) -> std::int32_t {
      TFakePlugin& p = PluginOf(Self);
      p.Log.push_back("activate");
      // The callback runs before the answer is given. With AllowActivate false the plug-in has
      // therefore already added its layers and menu items when it refuses, a case the activation
      // test relies on.
      if (p.OnActivate) p.OnActivate(p.Container);
      return p.AllowActivate ? 1 : 0;
    },
    [](IExternalPlugin* Self) { PluginOf(Self).Log.push_back("deactivate"); },
    [](IExternalPlugin* Self) { PluginOf(Self).Log.push_back("afterdeactivate"); },
    [](IExternalPlugin* Self, std::int32_t Id) { PluginOf(Self).Log.push_back("menu " + std::to_string(Id)); },
    [](IExternalPlugin* Self, const TvPointEntry* A, const TvPointEntry* B, std::int32_t Data, std::int32_t End) {
      TFakePlugin& p = PluginOf(Self);
      // Data is the number the tool was created with. A tool made with 7 logs "tool 7" for a point
      // and "tool 7 end" when End is not zero.
      p.Log.push_back("tool " + std::to_string(Data) + (End != 0 ? " end" : ""));
      // Both entries are copied, since the pointers belong to the caller. An end event adds a pair
      // too, so Entries grows with it as well.
      p.Entries.emplace_back(*A, *B);
    },
    [](IExternalPlugin* Self) { PluginOf(Self).Log.push_back("done"); },
};

// The plug-in the next start hands out.
TFakePlugin* g_nextPlugin = nullptr;
// The start function has no parameter for the test's own data, so the plug-in comes through
// g_nextPlugin, which must be set before a container is built. Container is stored here so that
// OnInitialize and OnActivate have it to call back.
void FakeStart(IExternalPlugin** Plugin, IExternalContainer* Container) {
  g_nextPlugin->Container = Container;
  *Plugin = &g_nextPlugin->Base;
}

// A steady clock the test sets.
std::atomic<std::uint32_t> g_now{50000};
// Passed as a plain function pointer, hence the global behind it. Time stands still until a test
// writes g_now, which makes the thinning of redraw requests repeatable.
std::uint32_t TestTicks() { return g_now.load(); }

// Joins the captions of the direct children with "|" and marks a checked one with a star: a
// checked "Pięć" before an unchecked "Zamknij" gives "Pięć*|Zamknij". One string thus checks
// order, number and check marks together.
std::string SubCaptions(const platform::TMenuItem& Item) {
  std::string out;
  for (int i = 0; i < Item.Count(); ++i) {
    if (i > 0) out += "|";
    out += Item.Items(i)->Caption();
    if (Item.Items(i)->Checked()) out += "*";
  }
  return out;
}

// The view services of the tests: message 1033 and the close question go to
// the manager under test.
class TPluginServices : public TViewServicesI {
public:
  // Null while no manager is loaded: plug-in messages are then dropped and the view may close
  // without a question.
  TExternalManager* Manager = nullptr;
  void HandlePluginMessage(TTvView&, std::intptr_t Container, std::uintptr_t Request) override {
    if (Manager != nullptr) Manager->HandleMessage(Container, Request);
  }
  bool PluginsCanClose(TTvView&) override { return Manager == nullptr || Manager->CanClose(); }
};

// Builds a container by hand around the in-process plug-in, without a library or a manager. The
// fakes, the menu and the services live in the fixture and have to outlast the container, which
// calls into them while it is being destroyed.
class ExternalTest : public SmallMapTest {
protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    plugin_.Base.Vtbl = &kFakePluginTable;
    // The fakes are created with empty tables, so these must be set before any container or node
    // can call them.
    for (TFakeLayer* layer : {&layerA_, &layerB_}) layer->Base.Vtbl = &kFakeLayerTable;
    SetViewServices(&services_);
    // The clock is a global and keeps the value of the test before, so each test sets it back.
    g_now = 50000;
  }
  // Both hooks are reached from outside the fixture and may point into it, the handler through a
  // captured this in the manager tests, so they must be cleared before the fixture goes.
  void ReleaseMore() override {
    SetViewServices(nullptr);
    platform::Application().OnException = nullptr;
  }
  void TearDown() override {
    // The container was built on the view and gives its node back on the way out, so it goes
    // before the base class takes the view down.
    container_.reset();
    SmallMapTest::TearDown();
  }

  // A container of the in-process plug-in under menu_.
  TExternalContainer& Make() {
    g_nextPlugin = &plugin_;
    // The plug-in's Initialize already runs inside this constructor, while container_ is not yet
    // set. An OnInitialize callback must therefore use the pointer it is given and not C(). The
    // assignment destroys a previous container only after the new one is built, so a test that
    // wants a second one resets the first beforehand.
    container_ = std::make_unique<TExternalContainer>(FakeStart, nullptr, *view, &menu_, TestTicks);
    return *container_;
  }
  IExternalContainer* C() { return container_->Interface(); }
  std::string Error() { return container_->LastError(); }
  // Takes the messages out of the queue as it counts them, so a second call in a row gives 0. It
  // also serves to empty the queue before a measurement.
  int Posted() { return static_cast<int>(platform::TakePostedMessages(view->Handle(), kMsgPluginRequest).size()); }
  // Compares addresses and does not follow Node, so it can also be asked about a node that has
  // already been destroyed.
  bool InRoot(const TWarstwaOgolna* Node) const {
    for (int i = 0; i < view->Root()->GetCount(); ++i)
      if (view->Root()->GetItem(i) == Node) return true;
    return false;
  }

  platform::TMenuItem menu_;
  TFakePlugin plugin_;
  TFakeLayer layerA_;
  TFakeLayer layerB_;
  TPluginServices services_;
  std::unique_ptr<TExternalContainer> container_;
};

// --- The container ------------------------------------------------------------

TEST_F(ExternalTest, StartInitializesAndTheTableCountsNothing) {
  bool calledBack = false;
  plugin_.OnInitialize = [&](IExternalContainer* C) { calledBack = C->Vtbl->AddRef(C) == 0 && C->Vtbl->Release(C) == 0; };
  Make();
  EXPECT_TRUE(calledBack) << "the container's AddRef and Release count nothing";
  EXPECT_EQ(plugin_.Log, std::vector<std::string>{"initialize"});
  EXPECT_EQ(plugin_.Refs, 1) << "the start's reference is the one kept";
  // Starts as a non-null pointer, so that the check below shows QueryInterface clearing it and not
  // merely leaving it alone.
  void* object = &plugin_;
  EXPECT_EQ(C()->Vtbl->QueryInterface(C(), nullptr, &object), TV_E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(C()->Vtbl->LastError(C()), nullptr);

  // Destruction tells the plug-in "done" first and gives the reference back after that, since the
  // plug-in may not be called once it is released.
  container_.reset();
  EXPECT_EQ(plugin_.Log, (std::vector<std::string>{"initialize", "done", "release"}));
  EXPECT_EQ(plugin_.Refs, 0);
}

TEST_F(ExternalTest, ForeignInterfaceIsRefused) {
  Make();
  // A structure with the container's table but not made by it.
  struct {
    IExternalContainer Base;
    std::uint32_t Garbage[4];
  } forged{{C()->Vtbl}, {1, 2, 3, 4}};
  // The table pointer is the right one here, so a test of the table alone would accept this
  // structure. The container has to know its own interfaces by something more, and must answer -1
  // instead of treating the garbage as its fields.
  EXPECT_EQ(C()->Vtbl->SetMenuItem(&forged.Base, 2, "x", nullptr, 0), -1);
  EXPECT_EQ(C()->Vtbl->SetMenuItem(nullptr, 2, "x", nullptr, 0), -1);
  EXPECT_EQ(C()->Vtbl->LastError(nullptr), nullptr);
}

TEST_F(ExternalTest, MenuItemsKeepCloseLast) {
  Make();
  EXPECT_EQ(C()->Vtbl->SetMenuItem(C(), 5, "Pi\xEA\xE6", nullptr, 1), -1) << "before SetMenu";
  EXPECT_EQ(Error(), "TExternalContainer.SetMenuItem");
  EXPECT_STREQ(C()->Vtbl->LastError(C()), "TExternalContainer.SetMenuItem");
  EXPECT_EQ(menu_.Count(), 0);

  // Texts come in as single bytes of code page 1250 and are kept as UTF-8: 0x9F turns into the "ź"
  // expected below. SetMenu has to come first, as SetMenuItem has no item to put its entries under
  // until then.
  C()->Vtbl->SetMenu(C(), "Wtyczka", "Podpowied\x9F");
  ASSERT_EQ(menu_.Count(), 1);
  platform::TMenuItem* own = menu_.Items(0);
  EXPECT_EQ(container_->MenuItem(), own);
  EXPECT_EQ(own->Caption(), "Wtyczka");
  EXPECT_EQ(own->Hint(), "Podpowiedź");
  // A null hint means no change, so the earlier hint survives the new caption.
  C()->Vtbl->SetMenu(C(), "Inna", nullptr);
  EXPECT_EQ(menu_.Count(), 1) << "one item, its caption changed";
  EXPECT_EQ(own->Caption(), "Inna");
  EXPECT_EQ(own->Hint(), "Podpowiedź");

  // Id 5 with flag 1 makes a checked item, and the first item added brings "Zamknij" with it.
  // Later ids are inserted before that one, which keeps the close item last.
  EXPECT_EQ(C()->Vtbl->SetMenuItem(C(), 5, "Pi\xEA\xE6", nullptr, 1), 0);
  EXPECT_EQ(SubCaptions(*own), "Pięć*|Zamknij");
  EXPECT_EQ(own->Items(0)->Hint(), "");
  C()->Vtbl->SetMenuItem(C(), 7, "Siedem", "S", 0);
  EXPECT_EQ(SubCaptions(*own), "Pięć*|Siedem|Zamknij");
  // An existing id: the texts given, the check from the flags.
  C()->Vtbl->SetMenuItem(C(), 5, nullptr, "P", 0);
  EXPECT_EQ(SubCaptions(*own), "Pięć|Siedem|Zamknij");
  EXPECT_EQ(own->Items(0)->Hint(), "P");
  // Id 1 names the close item itself: its text and check change, its place at the end does not,
  // and no fourth item appears.
  C()->Vtbl->SetMenuItem(C(), 1, "Koniec", nullptr, 1);
  EXPECT_EQ(SubCaptions(*own), "Pięć|Siedem|Koniec*");

  // The click reports the id and not the position: the item at index 1 was added with id 7.
  own->Items(1)->Click();
  EXPECT_EQ(plugin_.Log.back(), "menu 7");
}

TEST_F(ExternalTest, TopItemActivatesAndCloseDeactivates) {
  plugin_.OnInitialize = [](IExternalContainer* C) { C->Vtbl->SetMenu(C, "Wtyczka", nullptr); };
  plugin_.OnActivate = [this](IExternalContainer* C) {
    C->Vtbl->AddWarstwa(C, &layerA_.Base, "A");
    C->Vtbl->SetMenuItem(C, 2, "Dwa", nullptr, 0);
  };
  Make();
  platform::TMenuItem* own = menu_.Items(0);

  plugin_.AllowActivate = false;
  own->Click();
  EXPECT_FALSE(container_->Active());
  EXPECT_FALSE(own->Checked());
  // The layer the refused activation added stays until the plug-in goes.
  container_->Reset();
  EXPECT_EQ(container_->Node(), nullptr);
  EXPECT_EQ(layerA_.Refs.load(), 1);
  // Removes the entries left by the refused activation, so that the captions checked next come
  // from the second activation alone.
  own->Clear();

  plugin_.AllowActivate = true;
  own->Click();
  ASSERT_TRUE(container_->Active());
  EXPECT_TRUE(own->Checked());
  ASSERT_NE(container_->Node(), nullptr);
  EXPECT_TRUE(InRoot(container_->Node()));
  EXPECT_EQ(layerA_.Refs.load(), 2) << "the node holds a reference";
  EXPECT_EQ(SubCaptions(*own), "Dwa|Zamknij");

  // A refused close keeps everything.
  plugin_.AllowClose = false;
  own->Items(1)->Click();
  EXPECT_TRUE(container_->Active());
  EXPECT_FALSE(container_->CanClose());

  plugin_.AllowClose = true;
  // Cleared after the refused close, so the log compared below holds just the calls of the
  // accepted one, in their order.
  plugin_.Log.clear();
  const int redraws = view->FullRedraws();
  own->Items(1)->Click();
  EXPECT_FALSE(container_->Active());
  EXPECT_FALSE(own->Checked());
  EXPECT_EQ(own->Count(), 0);
  EXPECT_EQ(container_->Node(), nullptr);
  EXPECT_EQ(layerA_.Refs.load(), 1);
  EXPECT_EQ(view->FullRedraws(), redraws + 1);
  EXPECT_EQ(plugin_.Log, (std::vector<std::string>{"canclose", "deactivate", "afterdeactivate"}));
  EXPECT_TRUE(container_->CanClose()) << "an inactive plug-in is not asked";
  // The last entry is still the one of the deactivation, which shows that CanClose answered
  // without calling the plug-in.
  EXPECT_EQ(plugin_.Log.back(), "afterdeactivate");
}

TEST_F(ExternalTest, GroupAndLayersAsThePluginAddsThem) {
  Make();
  EXPECT_EQ(C()->Vtbl->SetGrupaWarstw(C(), "Grupa"), 0);
  EXPECT_EQ(C()->Vtbl->SetGrupaWarstw(C(), "Druga"), -1);
  EXPECT_EQ(Error(), "TExternalContainer.SetGrupaWarstw");
  auto* group = dynamic_cast<TExternalGrupaWarstw*>(container_->Node());
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(InRoot(group));
  EXPECT_EQ(group->Name, "Grupa");
  EXPECT_EQ(C()->Vtbl->AddWarstwa(C(), &layerA_.Base, "A"), 0);
  EXPECT_EQ(C()->Vtbl->AddWarstwa(C(), &layerB_.Base, "Ko\xB3o"), 0);
  ASSERT_EQ(group->GetCount(), 2);
  // The lookup goes by interface pointer, the one identity that the plug-in and the tree share.
  // The name again shows the conversion: byte 0xB3 became "ł".
  EXPECT_EQ(group->FindByInterface(&layerB_.Base)->Name, "Koło");
  EXPECT_EQ(C()->Vtbl->AddWarstwa(C(), nullptr, "X"), -1);

  // Without a group: one layer, and a second one is refused.
  container_.reset();
  // group dangles at this point; InRoot merely compares its address.
  EXPECT_FALSE(InRoot(group)) << "the plug-in's node went with it";
  EXPECT_EQ(layerA_.Refs.load(), 1);
  const int queued = view->QueuedRedraws();
  Make();
  EXPECT_EQ(C()->Vtbl->AddWarstwa(C(), &layerA_.Base, "A"), 0);
  EXPECT_EQ(view->QueuedRedraws(), queued + 1) << "queued for drawing";
  auto* single = dynamic_cast<TExternalWarstwa*>(container_->Node());
  ASSERT_NE(single, nullptr);
  EXPECT_TRUE(InRoot(single));
  EXPECT_EQ(C()->Vtbl->AddWarstwa(C(), &layerB_.Base, "B"), -1);
  EXPECT_EQ(Error(), "TExternalContainer.AddWarstwa");
  EXPECT_EQ(layerB_.Refs.load(), 1) << "nothing held of the refused layer";
  // The single layer already takes the container's one place in the tree, so a group can no longer
  // be set, just as a second layer could not be added.
  EXPECT_EQ(C()->Vtbl->SetGrupaWarstw(C(), "Grupa"), -1);
}

TEST_F(ExternalTest, RedrawRequestsAreThinnedBySteadyClock) {
  Make();
  // Throws away what the start may have posted, so the counts below belong to the steps alone.
  Posted();
  // Answer is checked twice: as the result of RedrawWarstwa and as the number of messages found in
  // the queue.
  struct TStep {
    std::uint32_t At;
    int Force;
    int Answer;
  };
  // Within 1000 ms of the last post a request is dropped unless forced; the
  // difference is signed, so the clock wrapping round changes nothing.
  const TStep steps[] = {{50000, 0, 1}, {50999, 0, 0}, {51000, 0, 1}, {51001, 1, 1}, {51002, 1, 1},
                         {51500, 0, 0}, {52002, 0, 1}, {0xFFFFFC00u, 1, 1}, {0xFFFFFF00u, 0, 0},
                         {0x000001E8u, 0, 1}};
  // 50999 is 999 ms after the post at 50000 and is dropped; 51000 passes, so a dropped request
  // does not move the mark. Forced posts do move it: 51500 is 498 ms after 51002 and is dropped,
  // 52002 is 1000 ms after and passes. Across the wrap, 0xFFFFFF00 is 768 ms after 0xFFFFFC00, and
  // 0x1E8 is 1512 ms after it.
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.At);
    g_now = s.At;
    EXPECT_EQ(C()->Vtbl->RedrawWarstwa(C(), &layerA_.Base, s.Force), s.Answer);
    const auto queued = platform::TakePostedMessages(view->Handle(), kMsgPluginRequest);
    ASSERT_EQ(static_cast<int>(queued.size()), s.Answer);
    if (s.Answer == 1) {
      // The message carries the layer in wParam and the container's address in lParam; the manager
      // needs the latter to find whose request it is.
      EXPECT_EQ(queued[0].wParam, reinterpret_cast<std::uintptr_t>(&layerA_.Base));
      EXPECT_EQ(queued[0].lParam, reinterpret_cast<std::intptr_t>(container_.get()));
    }
  }
  // PostRedraw asks for the whole view and counts as a post.
  g_now = 60000;
  C()->Vtbl->PostRedraw(C());
  const auto whole = platform::TakePostedMessages(view->Handle(), kMsgPluginRequest);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].wParam, 0u);
  EXPECT_EQ(whole[0].lParam, 0);
  // The clock has not moved since PostRedraw, so the difference is 0 and the unforced request is
  // dropped.
  EXPECT_EQ(C()->Vtbl->RedrawWarstwa(C(), &layerA_.Base, 0), 0);
}

TEST_F(ExternalTest, ToolsHandTheirPointsToThePlugin) {
  Make();
  void* handle = C()->Vtbl->CreatePointTool(C(), "Wska\xBF", 7);
  auto* point = dynamic_cast<TLWskPunktKrzyz*>(view->Krzyz());
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(handle, static_cast<void*>(view->Krzyz()));
  EXPECT_EQ(point->Hint(), "Wskaż");
  const TRealPoint at[] = {{30, 40}, {60, 150}};
  for (const TRealPoint& p : at) {
    point->HandleMove(p);
    // Set between the move and the click, because the click is what sends the current entry to the
    // plug-in.
    point->CurrentEntry().Z = 2.5f;
    EXPECT_FALSE(point->HandleClick(p)) << "the tool stays";
  }
  ASSERT_EQ(plugin_.Entries.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const auto& [a, b] = plugin_.Entries[static_cast<std::size_t>(i)];
    // The unary plus hands the macro a copy of the value and not a reference to the field.
    EXPECT_EQ(+a.Point.X, at[i].X);
    EXPECT_EQ(+a.Point.Y, at[i].Y);
    float z;
    // The height travels as the raw bits of a float in an integer word, so it is read back byte
    // for byte; a cast would convert the number instead.
    std::memcpy(&z, &a.Word, 4);
    EXPECT_EQ(z, 2.5f) << "the word of the entry";
    // The step: the sight's half-size (5 pixels, a unit each).
    EXPECT_DOUBLE_EQ(+b.Point.X, 5);
    EXPECT_DOUBLE_EQ(+b.Point.Y, 5);
    EXPECT_EQ(+b.Word, 0);
  }

  // A line tool replaces it: the point tool's end goes first.
  C()->Vtbl->CreateLineTool(C(), nullptr, 8);
  auto* line = dynamic_cast<TLWskLineKrzyz*>(view->Krzyz());
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(plugin_.Log.back(), "tool 7 end");
  // The end event brings zero points, so a plug-in must look at the end flag before it uses the
  // coordinates.
  EXPECT_EQ(+plugin_.Entries.back().first.Point.X, 0);
  EXPECT_EQ(+plugin_.Entries.back().second.Point.Y, 0);
  plugin_.Entries.clear();
  // The first click just fixes the start, (30, 40). The second sends one event with the start in
  // the first entry and the end, (60, 150), in the second.
  for (const TRealPoint& p : at) {
    line->HandleMove(p);
    line->HandleClick(p);
  }
  ASSERT_EQ(plugin_.Entries.size(), 1u) << "one event for the two points of the line";
  EXPECT_EQ(plugin_.Log.back(), "tool 8");
  EXPECT_EQ(+plugin_.Entries[0].first.Point.X, 30);
  EXPECT_EQ(+plugin_.Entries[0].first.Point.Y, 40);
  EXPECT_EQ(+plugin_.Entries[0].second.Point.X, 60);
  EXPECT_EQ(+plugin_.Entries[0].second.Point.Y, 150);

  // The container going ends nothing more through the tool left behind.
  view->ResetKrzyz();
  EXPECT_EQ(plugin_.Log.back(), "tool 8 end");
  C()->Vtbl->CreatePointTool(C(), nullptr, 9);
  // The view keeps the tool, so it outlives the container that made it. Its later moves, clicks
  // and end must find the link to the container cut, or they would reach a destroyed object.
  TKrzyz* left = view->Krzyz();
  container_.reset();
  // Counted after the container went, so its own closing lines are already included and any growth
  // from here on would come from the tool.
  const std::size_t logged = plugin_.Log.size();
  left->HandleMove(at[0]);
  left->HandleClick(at[0]);
  view->ResetKrzyz();
  EXPECT_EQ(plugin_.Log.size(), logged);
}

TEST_F(ExternalTest, DeactivationEndsThePluginsTool) {
  plugin_.OnInitialize = [](IExternalContainer* C) { C->Vtbl->SetMenu(C, "Wtyczka", nullptr); };
  Make();
  menu_.Items(0)->Click();
  ASSERT_TRUE(container_->Active());
  C()->Vtbl->CreatePointTool(C(), nullptr, 3);
  plugin_.Log.clear();
  container_->Deactivate();
  // The tool ends before "deactivate", so the plug-in hears of it while it still counts as active.
  EXPECT_EQ(plugin_.Log, (std::vector<std::string>{"tool 3 end", "deactivate", "afterdeactivate"}));
  EXPECT_EQ(dynamic_cast<TLWskPunktKrzyz*>(view->Krzyz()), nullptr) << "the idle tool is back";
}

// A record of one object: layer kind Sub (1 text, 2 line), kind 0 (a line
// of a line layer, a text of a text layer).
std::vector<unsigned char> ObjectRecord(std::uint8_t Sub) {
  ObjectSaveRecord r;
  r.SetByte(kRecSublayer, Sub);
  r.SetByte(kRecKind, 0);
  r.SetLong(kRecIndex, 1234);
  // Four doubles in a row, eight bytes apart, at offsets 12 to 36. The tests look at whether the
  // record is accepted and not at these coordinates.
  r.SetDouble(12, 20);
  r.SetDouble(20, 30);
  r.SetDouble(28, 40);
  r.SetDouble(36, 50);
  return std::vector<unsigned char>(r.Bytes().begin(), r.Bytes().end());
}

TEST_F(ExternalTest, ObjectsGoToTheActiveOrTheFoundSublayer) {
  auto* lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
  ASSERT_NE(lines, nullptr);
  Make();
  const std::vector<unsigned char> line = ObjectRecord(2);
  const std::vector<unsigned char> text = ObjectRecord(1);
  // The sublayer may have no object list yet, which counts as 0 objects.
  const auto count = [&] { return lines->Objects() != nullptr ? lines->Objects()->Count() : 0; };

  // No active sublayer.
  EXPECT_EQ(C()->Vtbl->AddObject(C(), nullptr, line.data()), -1);
  EXPECT_EQ(Error(), "TTvView.AddToWarstwa: Brak warstwy aktywnej");
  view->SetActivePodwarstwa(lines);
  EXPECT_EQ(C()->Vtbl->AddObject(C(), nullptr, line.data()), 0) << Error();
  EXPECT_EQ(count(), 1);
  // The active sublayer is looked up for the kind of the record. With a line sublayer active, a
  // text finds none and gets the same error as when nothing is active; with an explicit handle the
  // same record fails for its type instead.
  EXPECT_EQ(C()->Vtbl->AddObject(C(), nullptr, text.data()), -1) << "no active text sublayer";
  EXPECT_EQ(Error(), "TTvView.AddToWarstwa: Brak warstwy aktywnej");

  // The sublayer found by its path.
  void* found = C()->Vtbl->FindWarstwa(C(), "Katalog\\LINIE", "*");
  ASSERT_NE(found, nullptr);
  // Goes through the base class first: a void pointer is compared as a bare address, and the
  // handle is the address of the TWarstwaOgolna part.
  EXPECT_EQ(found, static_cast<void*>(static_cast<TWarstwaOgolna*>(lines)));
  EXPECT_EQ(C()->Vtbl->FindWarstwa(C(), "Katalog\\BRAK", nullptr), nullptr);
  EXPECT_EQ(C()->Vtbl->AddObject(C(), found, line.data()), 0);
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(C()->Vtbl->AddObject(C(), found, text.data()), -1);
  EXPECT_EQ(Error(), "TTvView.AddToWarstwa: Zły typ");
  // A handle the container never gave, or that lost its sublayer, is refused
  // without being followed.
  int stranger = 0;
  EXPECT_EQ(C()->Vtbl->AddObject(C(), &stranger, line.data()), -1);
  EXPECT_EQ(Error(), "TExternalContainer.AddObject: Nieznana podwarstwa");
  EXPECT_EQ(C()->Vtbl->AddObject(C(), found, nullptr), -1) << "no record";
  EXPECT_EQ(count(), 2);
  view->WaitForRedraw(true);
  // RemoveWarstwa hands over ownership of the branch that holds the line sublayer, so the reset
  // below destroys that sublayer and leaves found pointing at nothing alive.
  std::unique_ptr<TWarstwaOgolna> gone = view->RemoveWarstwa(view->Root()->GetItem(0));
  gone.reset();
  EXPECT_EQ(C()->Vtbl->AddObject(C(), found, line.data()), -1);
  EXPECT_EQ(Error(), "TExternalContainer.AddObject: Nieznana podwarstwa");
}

TEST_F(ExternalTest, ClipSegmentToRectangle) {
  struct TCase {
    TvRealPoint A, B;
    bool Inside;
    TvRealPoint ClippedA, ClippedB;
  };
  const TvRealRect rect{0, 0, 10, 20};
  // For the crossing case, (-5, 10) to (15, 10) is cut at x = 0 and x = 10. The last case runs
  // along x + y = 0 and meets the rectangle in (0, 0) alone: a touch counts as inside, and both
  // ends fall together.
  const TCase cases[] = {
      {{1, 1}, {9, 19}, true, {1, 1}, {9, 19}},          // inside
      {{-5, 10}, {15, 10}, true, {0, 10}, {10, 10}},     // across
      {{5, -10}, {5, 5}, true, {5, 0}, {5, 5}},          // one end out
      {{-5, -5}, {-1, 30}, false, {}, {}},               // beside
      {{11, 0}, {30, 10}, false, {}, {}},                // beyond
      {{-10, 10}, {10, -10}, true, {0, 0}, {0, 0}},      // touching a corner
  };
  Make();
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.A.X << "," << c.A.Y << " " << c.B.X << "," << c.B.Y);
    // A copy, as ClipSegment writes the clipped ends over the ones it was given.
    TvRealPoint segment[2] = {c.A, c.B};
    ASSERT_EQ(C()->Vtbl->ClipSegment(C(), segment, &rect), c.Inside ? 1 : 0);
    // For a segment outside only the answer 0 is checked; what the array holds then is left open.
    if (!c.Inside) continue;
    EXPECT_NEAR(segment[0].X, c.ClippedA.X, 1e-9);
    EXPECT_NEAR(segment[0].Y, c.ClippedA.Y, 1e-9);
    EXPECT_NEAR(segment[1].X, c.ClippedB.X, 1e-9);
    EXPECT_NEAR(segment[1].Y, c.ClippedB.Y, 1e-9);
  }
}

TEST_F(ExternalTest, WaitForHandleReturnsOnceThePipeIsWrittenAndClosesIt) {
  Make();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The writer marks the moment it writes; a wait that returned before the
  // write would find the mark unset, however the threads were scheduled.
  std::atomic<bool> written = false;
  std::thread writer([w = fds[1], &written] {
    std::this_thread::sleep_for(50ms);
    written = true;
    const char byte = 1;
    EXPECT_EQ(write(w, &byte, 1), 1);
  });
  C()->Vtbl->WaitForHandle(C(), fds[0]);
  EXPECT_TRUE(written.load()) << "the wait returned before the pipe was written";
  writer.join();
  // fcntl fails on a closed descriptor. Nothing may open a file between the wait and this check,
  // as the system could hand out the same number again. The read end belongs to the wait, which is
  // why the test closes just the write end.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1) << "the descriptor is closed";
  close(fds[1]);
}

// --- Deactivation against the redraw thread ---

// The suites whose tests the ThreadSanitizer run takes.
class ViewRedrawExternalTest : public ExternalTest {};

TEST_F(ViewRedrawExternalTest, DeactivationWaitsForTheDrawingLayer) {
  plugin_.OnInitialize = [](IExternalContainer* C) { C->Vtbl->SetMenu(C, "Wtyczka", nullptr); };
  plugin_.OnActivate = [this](IExternalContainer* C) {
    C->Vtbl->SetGrupaWarstw(C, "G");
    C->Vtbl->AddWarstwa(C, &layerA_.Base, "A");
  };
  Make();
  menu_.Items(0)->Click();
  // Lets the redraw caused by the activation finish before Entered is read and the gate is shut;
  // otherwise that drawing could be taken for the one started below.
  view->WaitForRedraw(false);
  const int entered = layerA_.Entered;
  layerA_.Gate = false;
  view->StartRedraw();
  ASSERT_TRUE(PumpUntil([&] { return layerA_.Entered > entered; }));
  // Deactivate blocks the test thread until the layer has drawn, so another thread has to open the
  // gate. Without it the drawing would stand there until kPatience ran out.
  std::thread opener([this] {
    std::this_thread::sleep_for(100ms);
    layerA_.Gate = true;
  });
  container_->Deactivate();
  opener.join();
  EXPECT_EQ(layerA_.Left.load(), layerA_.Entered.load()) << "the drawing ended before the node went";
  EXPECT_EQ(container_->Node(), nullptr);
  EXPECT_EQ(layerA_.Refs.load(), 1);
}

// --- The manager and the test plug-ins ---

class ExternalManagerTest : public ExternalTest {
protected:
  // The base class goes first, as scratch_ comes from there. The trace variable must be set before
  // a manager loads any library, since the plug-ins write their load lines through it.
  void SetUp() override {
    ExternalTest::SetUp();
    folder_ = fs::path(scratch_ / "plugins");
    fs::create_directories(folder_);
    trace_ = fs::path(scratch_ / "trace.txt");
    setenv("LAYERPLUGIN_TRACE", trace_.c_str(), 1);
    platform::Application().OnException = [this](const std::exception& e) { shown_.push_back(e.what()); };
  }
  // The services let go of the manager before it is destroyed, and the manager goes while the view
  // still exists. The trace variable is removed last, because unloading a library still writes to
  // the trace.
  void TearDown() override {
    services_.Manager = nullptr;
    manager_.reset();
    own_.reset();
    ExternalTest::TearDown();
    unsetenv("LAYERPLUGIN_TRACE");
  }
  void Put(const std::string& Variant) {
    fs::copy_file(fs::path(TEST_LAYER_PLUGIN_DIR) / (Variant + ".so"), folder_ / (Variant + ".so"));
  }
  // The folder is read in the manager's constructor, so the plug-ins must be in place through Put
  // before this call.
  TExternalManager& Load() {
    manager_ = std::make_unique<TExternalManager>(*view, &menu_, folder_.string(), TestTicks);
    services_.Manager = manager_.get();
    return *manager_;
  }
  std::string Trace() {
    std::ifstream in(trace_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The plug-in's own exports, through the library opened once more.
  template <class F>
  F* Export(const char* Name) {
    // Opening the same path again gives the library already loaded, so the exports see the
    // plug-in's live state. own_ then keeps it loaded until TearDown, even past the manager, so a
    // test that checks for "unload layers" must not call Export.
    if (!own_) own_ = platform::TSharedLibrary::Load((folder_ / "layers.so").string());
    return own_ ? own_->Entry<F>(Name) : nullptr;
  }
  std::string PluginLog() { return Export<const char*()>("LayerPluginLog")(); }

  fs::path folder_;
  fs::path trace_;
  std::vector<std::string> shown_;
  std::unique_ptr<TExternalManager> manager_;
  std::unique_ptr<platform::TSharedLibrary> own_;
};

TEST_F(ExternalManagerTest, SeparatorEvenWithoutPlugins) {
  for (const std::string& folder : {folder_.string(), scratch_ / "missing", std::string()}) {
    SCOPED_TRACE(folder);
    // Lives for one round, so its separator is gone before the next manager adds its own and each
    // round sees exactly "-".
    TExternalManager manager(*view, &menu_, folder, TestTicks);
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(SubCaptions(menu_), "-");
  }
  EXPECT_EQ(menu_.Count(), 0) << "the separator goes with its manager";
}

TEST_F(ExternalManagerTest, OnlySharedObjectsWithTheEntryStay) {
  Put("nostart");
  Put("layers");
  std::ofstream(folder_ / "notes.txt") << "no library";
  std::ofstream(folder_ / "broken.so") << "no library either";
  // A directory with the right ending must be passed over like the text files, and like them
  // without a message in shown_.
  fs::create_directories(folder_ / "folder.so");
  TExternalManager& manager = Load();
  ASSERT_EQ(manager.Count(), 1);
  EXPECT_EQ(manager.Container(0).LibraryPath(), (folder_ / "layers.so").string()) << "by its full path";
  EXPECT_EQ(SubCaptions(menu_), "-|Wtyczka &testowa");
  EXPECT_TRUE(shown_.empty());
  const std::string trace = Trace();
  EXPECT_NE(trace.find("load nostart\nunload nostart\n"), std::string::npos) << trace;

  manager_.reset();
  services_.Manager = nullptr;
  EXPECT_EQ(menu_.Count(), 0);
  EXPECT_NE(Trace().find("unload layers"), std::string::npos);
}

TEST_F(ExternalManagerTest, FailedStartIsReportedAndTheLibraryFreed) {
  for (const std::string variant : {"nullstart", "throwstart"}) {
    SCOPED_TRACE(variant);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::remove(trace_);
    shown_.clear();
    Put(variant);
    TExternalManager& manager = Load();
    EXPECT_EQ(manager.Count(), 0);
    EXPECT_EQ(SubCaptions(menu_), "-");
    ASSERT_EQ(shown_.size(), 1u);
    // rfind from position 0 tests for a prefix, so the reason that follows the library's name may
    // vary.
    EXPECT_EQ(shown_[0].rfind("Nie uruchomiono wtyczki " + variant + ".so", 0), 0u) << shown_[0];
    EXPECT_EQ(Trace(), "load " + variant + "\nunload " + variant + "\n");
    services_.Manager = nullptr;
    // The manager must go before the next round, which empties the folder and expects a menu with
    // a single separator.
    manager_.reset();
  }
}

TEST_F(ExternalManagerTest, PluginDrawsItsLayersAndTakesPointsFromItsMenu) {
  Put("layers");
  TExternalManager& manager = Load();
  ASSERT_EQ(manager.Count(), 1);
  TExternalContainer& container = manager.Container(0);
  // Index 0 is the manager's separator.
  platform::TMenuItem* own = menu_.Items(1);
  EXPECT_EQ(own->Hint(), "Warstwy wtyczki testowej");

  own->Click();
  ASSERT_TRUE(container.Active());
  EXPECT_EQ(SubCaptions(*own), "&Punkt|&Linia|Zamknij");
  auto* group = dynamic_cast<TExternalGrupaWarstw*>(container.Node());
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetCount(), 2);
  EXPECT_EQ(group->GetItem(1)->Name, "Koło");

  // Drawn in its colour.
  view->StartRedraw();
  view->WaitForRedraw(false);
  ASSERT_TRUE(PumpUntil([&] { return view->RedrawCount() == 0; }));
  int magenta = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (view->BackBitmap()->Pixel(x, y) == 0x00FF00FF) ++magenta;
  EXPECT_GE(magenta, 100);

  // Its redraw request reaches the view's drain and queues its layer; a
  // message for a container the manager does not have is dropped.
  IExternalContainer* c = container.Interface();
  const int queued = view->QueuedRedraws();
  // Moves the clock well past the 1000 ms limit, so the unforced request below cannot be thinned
  // out.
  g_now = g_now + 5000;
  IExternalWarstwa* second = dynamic_cast<TExternalWarstwa*>(group->GetItem(1))->Interface();
  ASSERT_EQ(c->Vtbl->RedrawWarstwa(c, second, 0), 1);
  platform::PostMessage(view->Handle(), kMsgPluginRequest, 0, 12345);
  ASSERT_TRUE(PumpUntil([&] { return view->QueuedRedraws() > queued; }));
  // One more round, so that the message with the unknown container 12345 has been taken too before
  // the count is compared: exactly one layer may have been queued.
  platform::PumpPostedMessages();
  EXPECT_EQ(view->QueuedRedraws(), queued + 1);

  // "Punkt": its point tool, whose points the plug-in receives.
  own->Items(0)->Click();
  auto* tool = dynamic_cast<TLWskPunktKrzyz*>(view->Krzyz());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Hint(), "Wskaż punkt wtyczki");
  tool->HandleMove(TRealPoint{30, 40});
  tool->HandleClick(TRealPoint{30, 40});
  // The clicked point followed by the step, the same pair the in-process plug-in received.
  EXPECT_NE(PluginLog().find("tool 7 30,40 5,5\n"), std::string::npos) << PluginLog();

  // "Zamknij": the plug-in agrees, its layers and items go.
  view->WaitForRedraw(true);
  own->Items(2)->Click();
  EXPECT_FALSE(container.Active());
  EXPECT_EQ(own->Count(), 0);
  EXPECT_EQ(container.Node(), nullptr);
  EXPECT_EQ(Export<int()>("LayerPluginLayersAlive")(), 0) << "every layer released";
  const std::string log = PluginLog();
  // The plug-in is asked first; once it agrees, its tool ends, and the deactivation follows.
  EXPECT_NE(log.find("canclose\ntool 7 0,0 0,0 end\ndeactivate\nafterdeactivate\n"), std::string::npos) << log;
}

TEST_F(ExternalManagerTest, RefusingPluginKeepsTheDocumentOpen) {
  Put("refuse");
  TExternalManager& manager = Load();
  ASSERT_EQ(manager.Count(), 1);
  EXPECT_TRUE(manager.CanClose()) << "an inactive plug-in is not asked";
  EXPECT_TRUE(view->QuerySaveAll());
  platform::TMenuItem* own = menu_.Items(1);
  own->Click();
  ASSERT_TRUE(manager.Container(0).Active());
  EXPECT_FALSE(manager.CanClose());
  // The view reaches the manager through the services' PluginsCanClose, so this checks the whole
  // path and not just the manager's own answer.
  EXPECT_FALSE(view->QuerySaveAll()) << "the close question asks the plug-in";
  own->Items(own->Count() - 1)->Click();
  EXPECT_TRUE(manager.Container(0).Active()) << "\"Zamknij\" refused";

  // A new layer base deactivates it without asking.
  manager.ResetAll();
  EXPECT_FALSE(manager.Container(0).Active());
  EXPECT_EQ(manager.Container(0).Node(), nullptr);
  EXPECT_TRUE(manager.CanClose());
}

class ViewRedrawExternalManagerTest : public ExternalManagerTest {};

TEST_F(ViewRedrawExternalManagerTest, PluginDrawsWhileTheGuiThreadDeactivatesIt) {
  Put("layers");
  TExternalManager& manager = Load();
  ASSERT_EQ(manager.Count(), 1);
  auto slow = Export<void(int)>("LayerPluginSetSlowDraw");
  auto draws = Export<int()>("LayerPluginDraws");
  auto drawing = Export<int()>("LayerPluginDrawing");
  ASSERT_NE(slow, nullptr);
  platform::TMenuItem* own = menu_.Items(1);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    own->Click();
    ASSERT_TRUE(manager.Container(0).Active());
    // The drawing of the activation has to be over before the delay is set and draws() is read, so
    // that the count can grow only through the redraw started below.
    view->WaitForRedraw(false);
    slow(200);
    const int before = draws();
    view->StartRedraw();
    // The second condition covers a drawing that began and ended between two looks of PumpUntil,
    // which checks about once a millisecond.
    ASSERT_TRUE(PumpUntil([&] { return drawing() > 0 || draws() > before; }));
    // "Zamknij" while the layer draws on the redraw thread.
    own->Items(own->Count() - 1)->Click();
    EXPECT_FALSE(manager.Container(0).Active());
    EXPECT_EQ(drawing(), 0) << "no drawing outlives the deactivation";
    EXPECT_EQ(Export<int()>("LayerPluginLayersAlive")(), 0);
    // Taken back before the next round, whose activation draws the layers again and would
    // otherwise be slowed as well.
    slow(0);
    view->WaitForRedraw(true);
  }
}

}  // namespace
