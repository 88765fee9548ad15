// Blocks of a map view and their operations over a large tree, against a
// plain loop that clones and transforms the same objects.
//
// The tree, built once per process before anything is timed: one catalogue
// with a line layer of 18 sublayers of 50,000 segments (up to 50 m each way)
// and a text layer of 2 sublayers of 50,000 texts ("Dz. 123/4", 3 m high),
// 1,000,000 elements over 10 km by 10 km, each with its record number as a
// loaded layer has them; and two empty layers whose first sublayers are the
// active line and text sublayers. The view shows the whole map in a
// 1920 x 1080 image on the offscreen platform. The block takes every tenth
// element of every sublayer: 90,000 lines and 10,000 texts.
//
// Timed:
//   - AddToActiveBlock: the 100,000 members added one by one through the
//     manager (the duplicate test and each member's redraw included), in
//     the order of the tree, and in a shuffled order (sublayers interleaved,
//     as single picks come);
//   - TBlock::AddMember alone (the duplicate test and the member list,
//     without the redraw of each member), in the order of the tree;
//   - ModifyWithUndo: a shift of the whole block (the members replaced by
//     shifted clones in their sublayers, one undo operation);
//   - the undo of that operation (its Undo, which the view's undo manager
//     calls);
//   - CopyToActiveLayer: shifted copies onto the active sublayers;
// and the yardsticks: the same 100,000 objects cloned and shifted in a plain
// loop, kept in a vector, or added to the active sublayers as the copy adds
// them. Then the window selection: TWindowToBlock over a square holding
// about a tenth of the elements, into an empty block, against the plain
// window search over the same square (the same node walk and window test,
// each accepted object kept in a vector with its sublayer). Last, apart from the block: the view's undo manager freeing an
// undone copy of 2,500 to 10,000 members when it takes a second copy.
//
// Each case checks its result (member count, positions moved or put back,
// copies present) and fails otherwise. What one iteration changes is put
// back outside the timed part (the block rebuilt, the operation undone).
// At the end the program prints each operation's ratio to the yardsticks
// (best iterations).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/benchmain.h"
#include "common/examplefolder.h"
#include "drawing/drawparams.h"
#include "foundation/errors.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/grobj.h"
#include "objects/layerobjects.h"
#include "objects/saverecord.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/messages.h"
#include "view/blocks/blockops.h"
#include "view/blocks/blocks.h"
#include "view/blocks/blockselect.h"
#include "view/tools/krzyzconf.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kWorld = 10000.0;
constexpr int kLineSublayers = 18;
constexpr int kTextSublayers = 2;
constexpr int kPerSublayer = 50'000;
// Every kEvery-th element of a sublayer joins the block.
constexpr int kEvery = 10;
constexpr int kMembers = (kLineSublayers + kTextSublayers) * kPerSublayer / kEvery;
constexpr double kShiftX = 12.5;
constexpr double kShiftY = -7.25;

// Best time of each case (seconds), for the ratios at the end.
std::map<std::string, double> g_best;

void KeepBest(const std::string& Name, double Seconds) {
  auto it = g_best.find(Name);
  if (it == g_best.end() || Seconds < it->second) g_best[Name] = Seconds;
}

TAffineMatrix Shift() {
  TAffineMatrix m;
  m.c = kShiftX;
  m.f = kShiftY;
  return m;
}

bool Near(const TRealPoint& A, double X, double Y) { return std::abs(A.X - X) < 1e-6 && std::abs(A.Y - Y) < 1e-6; }

ObjectSaveRecord LineRecord(std::uint32_t Index, std::mt19937_64& Rng) {
  std::uniform_real_distribution<double> place(0, kWorld), d(-50, 50);
  ObjectSaveRecord rec;
  rec.SetLineKind(kLineKindLine);
  const double x = place(Rng), y = place(Rng);
  rec.SetDouble(kRecP1X, x);
  rec.SetDouble(kRecP1Y, y);
  rec.SetDouble(kRecP2X, x + d(Rng));
  rec.SetDouble(kRecP2Y, y + d(Rng));
  rec.SetIndex(Index);
  return rec;
}

ObjectSaveRecord TextRecord(std::uint32_t Index, std::mt19937_64& Rng) {
  std::uniform_real_distribution<double> place(0, kWorld), a(0, 6.283);
  std::uniform_int_distribution<int> pick(0, 1 << 20);
  ObjectSaveRecord rec;
  rec.SetKindByte(kTextKindText);
  rec.SetAnchor(TRealPoint{place(Rng), place(Rng)});
  rec.SetText("Dz. " + std::to_string(pick(Rng) % 1000) + "/" + std::to_string(pick(Rng) % 20));
  rec.SetHeight(3.0f);
  rec.SetAngle(static_cast<float>(a(Rng)));
  rec.SetIndex(Index);
  return rec;
}

// The settings over the example set (its stroke fonts draw the texts), the
// view, its tree and the block's candidates, made once for the whole run.
class TBench {
public:
  TBench() {
    RegisterLayerObjectClasses();
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = kWidth;
    cfg.RozmiarY = kHeight;
    KrzyzConf();
    view_ = std::make_unique<TTvView>();
    view_->SetBufferSize(kWidth, kHeight);
    TWindowDim& d = *view_->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = kWorld;
    d.Y2 = kWorld * kWidth / kHeight;
    d.SetDeviceSize(kWidth, kHeight);
    BuildTree();
    BlockManager().NewBlock("", view_.get());
  }

  ~TBench() {
    FreeBlockManager();
    view_.reset();
    platform::PumpPostedMessages();
  }

  TTvView& View() { return *view_; }
  TBlock& Block() { return *BlockManager().ActiveBlock(); }
  TPodwarstwa* ActiveLine() const { return activeLine_; }
  TPodwarstwa* ActiveText() const { return activeText_; }
  // The candidates in the order of the tree (sublayer by sublayer).
  const std::vector<std::pair<TEGraphObj*, TPodwarstwa*>>& Candidates() const { return candidates_; }
  const std::vector<std::pair<TEGraphObj*, TPodwarstwa*>>& Shuffled() const { return shuffled_; }

  // A fresh empty active block.
  void NewBlock() {
    TBlockManager& m = BlockManager();
    m.DeleteActiveBlock();
    m.NewBlock("", view_.get());
    full_ = false;
  }

  // The block of every candidate, in the order of the tree, when it is not
  // that already.
  void FullBlock() {
    if (full_) return;
    NewBlock();
    for (const auto& [obj, sub] : candidates_) BlockManager().AddToActiveBlock(obj, sub);
    if (Block().Count() != kMembers) throw EInternalError("bench_blocks: the block is incomplete");
    full_ = true;
    view_->WaitForRedraw(false);
    platform::PumpPostedMessages();
  }

  // The start points of the members, to check moves against.
  std::vector<TRealPoint> MemberStarts() {
    std::vector<TRealPoint> starts;
    starts.reserve(static_cast<std::size_t>(Block().Count()));
    for (std::int32_t i = 0; i < Block().Count(); ++i) starts.push_back(Block().Member(i)->GetStartPoint());
    return starts;
  }

  // Every member's start point is Starts' shifted by (Dx, Dy).
  bool MembersAt(const std::vector<TRealPoint>& Starts, double Dx, double Dy) {
    if (Block().Count() != static_cast<std::int32_t>(Starts.size())) return false;
    for (std::int32_t i = 0; i < Block().Count(); ++i) {
      const TRealPoint& s = Starts[static_cast<std::size_t>(i)];
      if (!Near(Block().Member(i)->GetStartPoint(), s.X + Dx, s.Y + Dy)) return false;
    }
    return true;
  }

  static int Count(TPodwarstwa* Sub) { return Sub->Objects() == nullptr ? 0 : Sub->Objects()->Count(); }

private:
  void BuildTree() {
    TBazaWarstw& root = *view_->Root();
    TDefRealCanvas* canvas = view_->GetCanvas();
    auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Katalog", nullptr, "", "", canvas);
    TKatalogWarstw* cat = catalogue.get();
    root.AddChild(std::move(catalogue));
    const auto layer = [&](std::uint32_t Kind, const std::string& Name) {
      TMainWarstwaHeader header;
      header.Kind = Kind;
      auto made = std::make_unique<TWarstwa>(nullptr, nullptr, header, Name, canvas);
      TWarstwa* l = made.get();
      cat->AddChild(std::move(made));
      l->SetVisible(true);
      return l;
    };
    TWarstwa* lines = layer(1, "LINIE");
    TWarstwa* texts = layer(0, "OPISY");
    TWarstwa* activeLines = layer(1, "NOWE_LINIE");
    TWarstwa* activeTexts = layer(0, "NOWE_OPISY");

    std::mt19937_64 rng(20261213);
    const auto fill = [&](TWarstwa& Layer, int Number, bool Text) {
      TPodwarstwa* sub = nullptr;
      if (Number == 0) {
        sub = Layer.Sublayer(0);
      } else {
        std::unique_ptr<TPodwarstwa> made;
        if (Text)
          made = std::make_unique<TPodwarstwaTextowa>(nullptr, nullptr, Number, canvas);
        else
          made = std::make_unique<TPodwarstwaLiniowa>(nullptr, nullptr, Number, canvas);
        sub = made.get();
        Layer.AddChild(std::move(made));
      }
      sub->ReserveObjects(kPerSublayer);
      for (int i = 0; i < kPerSublayer; ++i) {
        const auto index = static_cast<std::uint32_t>(i + 1);
        sub->AddFromRecord(Text ? TextRecord(index, rng) : LineRecord(index, rng));
      }
      sub->MarkLoaded();
      sub->SetVisible(true);
      sub->SetFlag(kNodeDrawn);
      if (Count(sub) != kPerSublayer) throw EInternalError("bench_blocks: a sublayer is incomplete");
      for (int i = 0; i < kPerSublayer; i += kEvery) candidates_.emplace_back(sub->GetObjectAt(i), sub);
    };
    for (int n = 0; n < kLineSublayers; ++n) fill(*lines, n, false);
    for (int n = 0; n < kTextSublayers; ++n) fill(*texts, n, true);
    activeLine_ = activeLines->Sublayer(0);
    activeText_ = activeTexts->Sublayer(0);
    for (TPodwarstwa* s : {activeLine_, activeText_}) {
      s->MarkLoaded();
      s->SetVisible(true);
    }
    shuffled_ = candidates_;
    std::shuffle(shuffled_.begin(), shuffled_.end(), rng);
  }

  TExampleSetFolder folder_{"tolvika-blocks-bench-"};
  std::unique_ptr<TTvView> view_;
  TPodwarstwa* activeLine_ = nullptr;
  TPodwarstwa* activeText_ = nullptr;
  std::vector<std::pair<TEGraphObj*, TPodwarstwa*>> candidates_;
  std::vector<std::pair<TEGraphObj*, TPodwarstwa*>> shuffled_;
  bool full_ = false;
};

std::unique_ptr<TBench> g_bench;

TBench& Bench() {
  if (!g_bench) g_bench = std::make_unique<TBench>();
  return *g_bench;
}

double Seconds(benchmark::State& State, std::chrono::steady_clock::time_point T0) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  State.SetIterationTime(s);
  return s;
}

// --- Adding members ---

void AddAll(benchmark::State& State, bool ShuffledOrder, const char* Name) {
  TBench& b = Bench();
  const auto& candidates = ShuffledOrder ? b.Shuffled() : b.Candidates();
  for (auto _ : State) {
    b.NewBlock();
    const auto t0 = std::chrono::steady_clock::now();
    TBlockManager& m = BlockManager();
    for (const auto& [obj, sub] : candidates) m.AddToActiveBlock(obj, sub);
    b.View().WaitForRedraw(false);
    KeepBest(Name, Seconds(State, t0));
    if (b.Block().Count() != kMembers) {
      State.SkipWithError("the block does not hold every candidate");
      break;
    }
    // Some candidates once more: the duplicate test refuses every one.
    for (int i = 0; i < kMembers; i += 997) m.AddToActiveBlock(candidates[static_cast<std::size_t>(i)].first,
                                                                 candidates[static_cast<std::size_t>(i)].second);
    if (b.Block().Count() != kMembers) {
      State.SkipWithError("a duplicate was added");
      break;
    }
    platform::PumpPostedMessages();
  }
  State.counters["members"] = b.Block().Count();
}

// The block's own part of the adding: TBlock::AddMember (the duplicate test,
// the pair stored in its run, the subscription), without the redraw of each
// member that AddToActiveBlock adds.
void BM_AddMember(benchmark::State& State) {
  TBench& b = Bench();
  const auto& candidates = b.Candidates();
  for (auto _ : State) {
    b.NewBlock();
    TBlock& block = b.Block();
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& [obj, sub] : candidates) block.AddMember(obj, sub);
    KeepBest("addmember", Seconds(State, t0));
    bool added = block.Count() == kMembers;
    for (int i = 0; added && i < kMembers; i += 997)
      added = block.AddMember(candidates[static_cast<std::size_t>(i)].first,
                              candidates[static_cast<std::size_t>(i)].second) < 0;
    if (!added || block.Count() != kMembers) {
      State.SkipWithError("the block does not hold every candidate once");
      break;
    }
  }
  State.counters["members"] = b.Block().Count();
}

void BM_AddToActiveBlock(benchmark::State& State) { AddAll(State, false, "add"); }
void BM_AddToActiveBlockShuffled(benchmark::State& State) { AddAll(State, true, "add/shuffled"); }

// --- Transform, its undo, copy ---

void BM_ModifyWithUndo(benchmark::State& State) {
  TBench& b = Bench();
  b.FullBlock();
  const std::vector<TRealPoint> starts = b.MemberStarts();
  const TAffineMatrix m = Shift();
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<TBlockUndo> op = b.Block().ModifyWithUndo(-1, m);
    KeepBest("modify", Seconds(State, t0));
    if (!op || !b.MembersAt(starts, kShiftX, kShiftY)) {
      State.SkipWithError("the members did not move");
      break;
    }
    op->Undo();
    op.reset();
    if (!b.MembersAt(starts, 0, 0)) {
      State.SkipWithError("the undo did not put the members back");
      break;
    }
  }
  State.counters["members"] = b.Block().Count();
}

void BM_UndoModify(benchmark::State& State) {
  TBench& b = Bench();
  b.FullBlock();
  const std::vector<TRealPoint> starts = b.MemberStarts();
  const TAffineMatrix m = Shift();
  for (auto _ : State) {
    std::unique_ptr<TBlockUndo> op = b.Block().ModifyWithUndo(-1, m);
    if (!op || !b.MembersAt(starts, kShiftX, kShiftY)) {
      State.SkipWithError("the members did not move");
      break;
    }
    const auto t0 = std::chrono::steady_clock::now();
    op->Undo();
    KeepBest("undo", Seconds(State, t0));
    op.reset();
    if (!b.MembersAt(starts, 0, 0)) {
      State.SkipWithError("the undo did not put the members back");
      break;
    }
  }
  State.counters["members"] = b.Block().Count();
}

void BM_CopyToActiveLayer(benchmark::State& State) {
  TBench& b = Bench();
  b.FullBlock();
  const std::vector<TRealPoint> starts = b.MemberStarts();
  const TAffineMatrix m = Shift();
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<TBlockUndoOperation> op = b.Block().CopyToActiveLayer(b.ActiveLine(), b.ActiveText(), m);
    KeepBest("copy", Seconds(State, t0));
    const int lines = TBench::Count(b.ActiveLine());
    const int texts = TBench::Count(b.ActiveText());
    // The copies lie in member order, lines and texts apart; the members
    // stay where they were.
    bool placed = op != nullptr && lines == kMembers * kLineSublayers / (kLineSublayers + kTextSublayers) &&
                  lines + texts == kMembers && b.MembersAt(starts, 0, 0);
    for (int i = 0, l = 0, t = 0; placed && i < kMembers; ++i) {
      TEGraphObj* copy = b.Block().Member(i)->IsLinearObj() ? b.ActiveLine()->GetObjectAt(l++) : b.ActiveText()->GetObjectAt(t++);
      const TRealPoint& s = starts[static_cast<std::size_t>(i)];
      placed = copy != nullptr && Near(copy->GetStartPoint(), s.X + kShiftX, s.Y + kShiftY);
    }
    if (!placed) {
      State.SkipWithError("the copies are not where they belong");
      break;
    }
    op->Undo();
    op.reset();
    if (TBench::Count(b.ActiveLine()) != 0 || TBench::Count(b.ActiveText()) != 0) {
      State.SkipWithError("the undo left copies behind");
      break;
    }
  }
  State.counters["members"] = b.Block().Count();
}

// --- Yardsticks: the same objects cloned and shifted in a plain loop ---

void BM_PlainCloneTransform(benchmark::State& State) {
  TBench& b = Bench();
  b.FullBlock();
  const std::vector<TEGraphObj*> members = b.Block().MemberList();
  const TAffineMatrix m = Shift();
  for (auto _ : State) {
    std::vector<std::unique_ptr<TEGraphObj>> clones;
    const auto t0 = std::chrono::steady_clock::now();
    clones.reserve(members.size());
    for (TEGraphObj* obj : members) {
      std::unique_ptr<TEGraphObj> c = obj->Clone();
      c->Transform(m);
      clones.push_back(std::move(c));
    }
    KeepBest("plain", Seconds(State, t0));
    bool placed = clones.size() == members.size();
    for (std::size_t i = 0; placed && i < clones.size(); ++i) {
      const TRealPoint s = members[i]->GetStartPoint();
      placed = Near(clones[i]->GetStartPoint(), s.X + kShiftX, s.Y + kShiftY);
    }
    if (!placed) {
      State.SkipWithError("the clones are not where they belong");
      break;
    }
  }
  State.counters["members"] = static_cast<double>(members.size());
}

void BM_PlainCloneTransformAdd(benchmark::State& State) {
  TBench& b = Bench();
  b.FullBlock();
  const std::vector<TEGraphObj*> members = b.Block().MemberList();
  const TAffineMatrix m = Shift();
  TPodwarstwa* lineSub = b.ActiveLine();
  TPodwarstwa* textSub = b.ActiveText();
  for (auto _ : State) {
    std::vector<std::pair<TEGraphObj*, TPodwarstwa*>> added;
    added.reserve(members.size());
    const auto t0 = std::chrono::steady_clock::now();
    for (TEGraphObj* obj : members) {
      std::unique_ptr<TEGraphObj> c = obj->Clone();
      c->Transform(m);
      TPodwarstwa* target = c->IsLinearObj() ? lineSub : textSub;
      target->AddObject(c.get());
      added.emplace_back(c.release(), target);
    }
    KeepBest("plain+add", Seconds(State, t0));
    if (TBench::Count(lineSub) + TBench::Count(textSub) != static_cast<int>(members.size())) {
      State.SkipWithError("the clones are not in the sublayers");
      break;
    }
    // Taken out again, the last first (each is at its list's end).
    for (auto it = added.rbegin(); it != added.rend(); ++it) it->second->DeleteObject(it->first);
    if (TBench::Count(lineSub) + TBench::Count(textSub) != 0) {
      State.SkipWithError("the clones did not go");
      break;
    }
  }
  State.counters["members"] = static_cast<double>(members.size());
}

// Not an operation of the block: the view's undo manager taking a second
// copy of N members while its redo side holds the first one, undone (the
// user copied, undid the copy and copied again). The undone group is freed
// inside Add; timed is that Add.
void BM_DropUndoneCopy(benchmark::State& State) {
  TBench& b = Bench();
  const auto n = static_cast<std::size_t>(State.range(0));
  TUndoManager& undo = *b.View().GetUndoManager();
  for (auto _ : State) {
    b.NewBlock();
    for (std::size_t i = 0; i < n; ++i) b.Block().AddMember(b.Candidates()[i].first, b.Candidates()[i].second);
    undo.Add(b.Block().CopyToActiveLayer(b.ActiveLine(), b.ActiveText(), Shift()));
    undo.Undo(1);
    if (TBench::Count(b.ActiveLine()) + TBench::Count(b.ActiveText()) != 0 || !undo.CanRedo()) {
      State.SkipWithError("the copy was not undone");
      break;
    }
    std::unique_ptr<TBlockUndoOperation> next = b.Block().CopyToActiveLayer(b.ActiveLine(), b.ActiveText(), Shift());
    const auto t0 = std::chrono::steady_clock::now();
    undo.Add(std::move(next));
    Seconds(State, t0);
    if (undo.CanRedo() || TBench::Count(b.ActiveLine()) + TBench::Count(b.ActiveText()) != static_cast<int>(n)) {
      State.SkipWithError("the undone copy is still there or the second copy is missing");
      break;
    }
    undo.Undo(1);
  }
  State.counters["members"] = static_cast<double>(n);
}

// --- Window selection into a block, against the plain window search ---

// The square of the selection: a tenth of the map's area in its middle.
constexpr double kWindowHalf = 1581.14;  // sqrt(0.1) * 10 km / 2
const TRealPoint kWindowCentre{kWorld / 2, kWorld / 2};
const TRealPoint kWindowHalfSize{kWindowHalf, kWindowHalf};

// The plain window search: the walk and the window test of TWindowToBlock
// (the sublayers' window search, then IsNear), each accepted object kept
// with its sublayer in a vector.
class TPlainWindowSearch : public TSubSetSearch {
public:
  TPlainWindowSearch() : TSubSetSearch(kWindowCentre, kWindowHalfSize, kBlockSelectMask) {}
  void Search(TWarstwaOgolna& Node, TSearchHit& Hit) override {
    if (auto* sub = dynamic_cast<TPodwarstwa*>(&Node)) current_ = sub;
    Node.SearchInRect(*this, Hit);
    Hit.Sublayer = nullptr;
  }
  bool Accept(TEGraphObj* Obj) override {
    if (!Obj->IsNear(Point, Tolerance, DrawParams.get())) return false;
    found.emplace_back(Obj, current_);
    return true;
  }
  std::vector<std::pair<TEGraphObj*, TPodwarstwa*>> found;

private:
  TPodwarstwa* current_ = nullptr;
};

// What the plain search finds, once (the reference for both cases).
const std::set<std::pair<TEGraphObj*, TPodwarstwa*>>& WindowReference() {
  static const std::set<std::pair<TEGraphObj*, TPodwarstwa*>> reference = [] {
    TPlainWindowSearch s;
    s.DrawParams = Bench().View().GetCanvas()->CreateDrawParams();
    s.Check(*Bench().View().Root());
    return std::set<std::pair<TEGraphObj*, TPodwarstwa*>>(s.found.begin(), s.found.end());
  }();
  return reference;
}

void BM_WindowToBlock(benchmark::State& State) {
  TBench& b = Bench();
  const auto& reference = WindowReference();
  for (auto _ : State) {
    b.NewBlock();
    // The view's redraw of the block just freed must not run under the timer
    // (it holds the member list's lock while it draws).
    b.View().WaitForRedraw(false);
    platform::PumpPostedMessages();
    std::unique_ptr<TDrawParamsImp> params = b.View().GetCanvas()->CreateDrawParams();
    const auto t0 = std::chrono::steady_clock::now();
    TWindowToBlock search(kWindowCentre, kWindowHalfSize, b.Block());
    search.DrawParams = std::move(params);
    search.Check(*b.View().Root());
    KeepBest("window", Seconds(State, t0));
    bool same = b.Block().Count() == static_cast<std::int32_t>(reference.size()) && !search.Found();
    for (std::int32_t i = 0; same && i < b.Block().Count(); ++i)
      same = reference.count({b.Block().Member(i), b.Block().MemberSublayer(i)}) == 1;
    if (!same) {
      State.SkipWithError("the block does not hold exactly what the plain search finds");
      break;
    }
  }
  State.counters["members"] = b.Block().Count();
  b.NewBlock();
}

void BM_PlainWindowSearch(benchmark::State& State) {
  TBench& b = Bench();
  const auto& reference = WindowReference();
  for (auto _ : State) {
    b.View().WaitForRedraw(false);
    platform::PumpPostedMessages();
    std::unique_ptr<TDrawParamsImp> params = b.View().GetCanvas()->CreateDrawParams();
    const auto t0 = std::chrono::steady_clock::now();
    TPlainWindowSearch search;
    search.DrawParams = std::move(params);
    search.Check(*b.View().Root());
    KeepBest("plainwindow", Seconds(State, t0));
    bool same = search.found.size() == reference.size();
    for (std::size_t i = 0; same && i < search.found.size(); ++i) same = reference.count(search.found[i]) == 1;
    if (!same) {
      State.SkipWithError("the plain search found something else");
      break;
    }
    State.counters["found"] = static_cast<double>(search.found.size());
  }
}

BENCHMARK(BM_AddToActiveBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddMember)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddToActiveBlockShuffled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ModifyWithUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoModify)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyToActiveLayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainCloneTransform)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainCloneTransformAdd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WindowToBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainWindowSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DropUndoneCopy)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(100000);

void Ratio(const char* Label, const std::string& Case) {
  if (!g_best.count(Case) || !g_best.count("plain") || !g_best.count("plain+add")) return;
  std::printf("%-40s %8.1f ms  %5.2f x plain  %5.2f x plain+add\n", Label, g_best[Case] * 1e3,
              g_best[Case] / g_best["plain"], g_best[Case] / g_best["plain+add"]);
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = benchmain::RunBenchmarks(argc, argv); code != 0) return code;
  g_bench.reset();
  std::printf("Best iterations against the yardsticks (target: under 2 x plain):\n");
  Ratio("AddToActiveBlock, tree order", "add");
  Ratio("AddToActiveBlock, shuffled order", "add/shuffled");
  Ratio("TBlock::AddMember, tree order", "addmember");
  Ratio("ModifyWithUndo", "modify");
  Ratio("Undo of ModifyWithUndo", "undo");
  Ratio("CopyToActiveLayer", "copy");
  if (g_best.count("window") && g_best.count("plainwindow"))
    std::printf("TWindowToBlock %.1f ms, plain window search %.1f ms: %.2f x (target: under 1.5 x)\n",
                g_best["window"] * 1e3, g_best["plainwindow"] * 1e3, g_best["window"] / g_best["plainwindow"]);
  if (g_best.count("plain") && g_best.count("plain+add"))
    std::printf("Yardsticks: clone+shift into a vector %.1f ms, into the active sublayers %.1f ms\n",
                g_best["plain"] * 1e3, g_best["plain+add"] * 1e3);
  return 0;
}
