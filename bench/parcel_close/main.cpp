// Closing the parcel editor's edit set: a grid of N x N parcels of about
// 20 m in national-grid coordinates (N = 25, 50 and 100; at 100 the size
// the example precinct has, 10,000 parcels, 101 x 101 points, 20,200
// connections), every parcel locked, loaded into a main parcels group over
// an empty base. The points lie up to 3 m off the exact grid, in
// centimetres, as surveyed points do: on an exact 20 m grid every X and Y
// would leave the same few remainders
// by 100 m, which is what the end-point table's key is made of.
//
// - TraceWithEndTable: every ring traced, the connections at each point
//   found through the end-point table.
// - TraceWithPass: the same with a pass over all connections at every step
//   of the walk, as when the table cannot be had.
//
// - ProbeWithEndTable, ProbeWithPass: the lookup alone, the connections at
//   every point of the grid found through the table and by a pass.
//
// - WriteUnchanged: the closed grid written into a base holding it
//   (WriteClosedLots, every parcel locked, state 1): each parcel's stored
//   version and ring read and found the same, nothing of it rewritten, all
//   in one write transaction; then the connections settled and every name
//   lock given back.
// - WriteMovedNumbers: the same after every parcel's point and number were
//   moved 1 m, so that every parcel's record is rewritten in place.
// - WriteNewLots: the grid drawn anew over a base holding its points alone
//   (every point locked, every connection added, every parcel new with its
//   number locked) and written: each parcel added whole (ring, point links,
//   key and record).
//
// The writes run on a copy of a base built once per grid through the
// points and parcels services (the same points; the parcels with their
// rings, or none), copied, loaded, edited through the editor and traced
// before the timing, one write per repetition (Iterations(1)), and checked
// after it (every parcel active with its cell's ring and its point as
// written, every connection settled, no point name left locked). The
// editor is made on its own, with editing not switched on: the group's
// end of editing after the write has nothing to do.
//
// Both tracings also find each ring's start connection by a pass over the
// list, as the tracing does; the difference is what the table saves at the
// steps. Each grid is built before anything is timed (one at a time, when
// its first case starts); after its timing each case checks its last
// result (every ring its cell's four corners and every inner connection
// used twice; every point's connections found, two per connection) and
// fails on a wrong one.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/benchmain.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "parcels/editor/closing.h"
#include "parcels/editor/editset.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/locking.h"
#include "parcels/editor/writing.h"
#include "shell/config/config.h"

namespace {

constexpr double kStep = 20.0;
constexpr double kX0 = 5571234.56;
constexpr double kY0 = 4712345.78;

// -3 m to 3 m in whole centimetres.
double Jitter(std::minstd_rand& Random) { return static_cast<double>(static_cast<int>(Random() % 601) - 300) / 100.0; }

template <int Side>
struct Setup {
  Setup() {
    dir = (std::filesystem::temp_directory_path() / "tolvika_bench_parcel_close").string() + "/";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    { TDataBase made(dir, 7, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat); }
    auto base = std::make_unique<TDataBase>(dir, 7, true, true, true, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    group = std::make_unique<TLotsDB>(std::move(base), kLotsMain, "", "ID", view, config, "Główna baza", "");
    group->Load(nullptr, nullptr);
    if (!group->HasLists()) {
      std::fprintf(stderr, "the group has no loaded lists\n");
      return;
    }
    TObjList& points = *group->LoadedPoints();
    TObjList& lots = *group->LoadedLots();
    TObjList& connections = *group->LoadedConnections();
    {
      std::unique_lock lock(group->Lock());
      auto at = [](int I, int J) { return J * (Side + 1) + I; };
      std::minstd_rand random(1234);
      for (int j = 0; j <= Side; ++j)
        for (int i = 0; i <= Side; ++i) {
          TPointRecord rec;
          rec.Number = "1-" + std::to_string(at(i, j) + 1);
          rec.X = kX0 + i * kStep + Jitter(random);
          rec.Y = kY0 + j * kStep + Jitter(random);
          points.Add(std::make_unique<TMPointG>(rec, 0, 0, 0));
        }
      for (int j = 0; j <= Side; ++j)
        for (int i = 0; i <= Side; ++i) {
          // The sides of the grid border one parcel, the inner ones two.
          if (i < Side) {
            auto c = std::make_unique<TMConnection>(at(i, j), at(i + 1, j), TMConnection::kNoLot, 0);
            c->SetState(2);
            c->SetUsers(j == 0 || j == Side ? 1 : 2);
            connections.Add(std::move(c));
          }
          if (j < Side) {
            auto c = std::make_unique<TMConnection>(at(i, j), at(i, j + 1), TMConnection::kNoLot, 0);
            c->SetState(2);
            c->SetUsers(i == 0 || i == Side ? 1 : 2);
            connections.Add(std::move(c));
          }
        }
      for (int j = 0; j < Side; ++j)
        for (int i = 0; i < Side; ++i) {
          const double x = kX0 + (i + 0.5) * kStep;
          const double y = kY0 + (j + 0.5) * kStep;
          lots.Add(std::make_unique<TMLot>("2-" + std::to_string(j * Side + i + 1), std::uint8_t{1}, x, y, x, y,
                                           std::int8_t{5}, std::uint8_t{0}));
        }
    }
    editor = std::make_unique<TETObject>(*group);
    editor->AdjustEditSets();
    editor->EditPoints.FillFrom(0, true);
    editor->EditLots.FillFrom(0, true);
  }
  ~Setup() {
    editor.reset();
    group.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string dir;
  TConfig config;
  TNullLotsView view;
  std::unique_ptr<TLotsDB> group;
  std::unique_ptr<TETObject> editor;
};

template <int Side>
Setup<Side>& Shared() {
  return benchmain::Fixture<Setup<Side>>();
}

// What is wrong with the closing of the grid (empty when nothing is): parcel
// k is the cell of column k % Side and row k / Side, so its ring must be
// its cell's four corners with the first repeated, and every connection
// used, the inner ones by two rings.
template <int Side>
std::string CheckRings(const TCloseData& Data) {
  constexpr int kLots = Side * Side;
  if (Data.Lots.size() != kLots || Data.RingStarts.size() != kLots) return "not every parcel was traced";
  auto at = [](int I, int J) { return J * (Side + 1) + I; };
  for (int k = 0; k < kLots; ++k) {
    const auto K = static_cast<std::size_t>(k);
    if (Data.RingLength(K) != 5) return "parcel " + std::to_string(k + 1) + ": a ring not of four sides";
    const int i = k % Side;
    const int j = k / Side;
    const int corners[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
    const std::int32_t* ring = &Data.RingPoints[static_cast<std::size_t>(Data.RingStarts[K])];
    if (ring[4] != ring[0]) return "parcel " + std::to_string(k + 1) + ": the ring is not closed";
    for (int c = 0; c < 4; ++c)
      if (std::count(ring, ring + 4, corners[c]) != 1)
        return "parcel " + std::to_string(k + 1) + ": the ring misses a corner of its cell";
  }
  const auto twice = std::count(Data.Usage.begin(), Data.Usage.end(), -2);
  const auto unused = std::count(Data.Usage.begin(), Data.Usage.end(), -1);
  // 2 * Side * (Side + 1) connections, 4 * Side of them on the sides.
  if (unused != 0 || twice != 2 * Side * (Side + 1) - 4 * Side) return "connections used the wrong number of times";
  return {};
}

template <int Side>
void Trace(benchmark::State& state, bool EndTable) {
  Setup<Side>& s = Shared<Side>();
  if (!s.editor) {
    state.SkipWithError("no edit set");
    return;
  }
  // The last closing is kept for the check after the timing; the move
  // frees what the one before held, as its going out of scope would.
  TCloseData last;
  for (auto _ : state) {
    TCloseData data;
    TCloseError error;
    if (!TraceLots(*s.editor, data, error, nullptr, EndTable)) {
      state.SkipWithError(error.Message.c_str());
      return;
    }
    benchmark::DoNotOptimize(data.RingPoints.data());
    last = std::move(data);
  }
  if (const std::string wrong = CheckRings<Side>(last); !wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  state.counters["parcels"] = Side * Side;
}

// The connections at every point of the grid looked up, through the table
// or by a pass over the closing list; the counter probe is the time of one
// lookup.
template <int Side>
void Probe(benchmark::State& state, bool EndTable) {
  Setup<Side>& s = Shared<Side>();
  if (!s.editor) {
    state.SkipWithError("no edit set");
    return;
  }
  // The closing list as the tracing makes it, its ends and their table,
  // and the places of the points, all before the timing.
  TCloseData data;
  TCloseError error;
  if (!TraceLots(*s.editor, data, error)) {
    state.SkipWithError(error.Message.c_str());
    return;
  }
  std::vector<double> ends;
  std::vector<std::int32_t> endPoints;
  LoadConnectionEnds(*s.editor, data, ends, endPoints);
  TEndTable table;
  if (EndTable) EndTableBuild(table, ends);
  const TObjList& points = *s.group->LoadedPoints();
  std::vector<double> places;
  for (std::int32_t i = 0; i < points.Count(); ++i) {
    places.push_back(points.ItemAs<TMPointG>(i)->X);
    places.push_back(points.ItemAs<TMPointG>(i)->Y);
  }
  std::vector<std::int32_t> found;
  std::size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (std::size_t i = 0; i + 1 < places.size(); i += 2) {
      EndTableProbe(table, ends, places[i], places[i + 1], found);
      total += found.size();
    }
    benchmark::DoNotOptimize(total);
  }
  if (total != 2 * data.Connections.size()) {
    state.SkipWithError("a lookup missed a connection or found one too many");
    return;
  }
  state.counters["probe"] = benchmark::Counter(static_cast<double>(places.size() / 2),
                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// --- Writing ---------------------------------------------------------------------------------

// The grid as a base: every point and every parcel (its ring the cell's four
// corners) added through the points and parcels services, in one outer
// write transaction, to a base opened without services (no lock manager:
// a bulk load takes no guard). Built once per grid into Template; each
// write starts from a copy of it.
template <int Side>
struct WriteSetup {
  WriteSetup() {
    root = std::filesystem::temp_directory_path() / ("tolvika_bench_parcel_write_" + std::to_string(Side));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root / "template", ec);
    const std::string dir = (root / "template").string() + "/";
    {
      TDataBase made(dir, 7, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
      if (made.Error != 0) {
        Why = "base not made";
        return;
      }
    }
    TDataBase base(dir, 7, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    if (base.Error != 0) {
      Why = "base does not open";
      return;
    }
    TPointsService points(base);
    TLotsService lots(base);
    auto at = [](int I, int J) { return J * (Side + 1) + I; };
    auto name = [](int Point) { return "1-" + std::to_string(Point + 1); };
    base.LockFiles(true);
    std::minstd_rand random(1234);
    for (int j = 0; j <= Side && Why.empty(); ++j)
      for (int i = 0; i <= Side && Why.empty(); ++i) {
        TPointRecord rec;
        rec.Number = name(at(i, j));
        rec.X = kX0 + i * kStep + Jitter(random);
        rec.Y = kY0 + j * kStep + Jitter(random);
        if (const int result = points.AddPoint(rec, 0, false, nullptr, -1); result != kPointWritten)
          Why = "AddPoint " + rec.Number + ": " + std::to_string(result);
      }
    // The points' writes go out at the end of the transaction; the copy
    // follows it.
    if (!base.UnlockFiles(true) && Why.empty()) Why = "the base's transaction did not end";
    if (Why.empty()) CopyPoints(dir);
    base.LockFiles(true);
    for (int j = 0; j < Side && Why.empty(); ++j)
      for (int i = 0; i < Side && Why.empty(); ++i) {
        TLotRecord lot;
        lot.Number = "2-" + std::to_string(j * Side + i + 1);
        lot.X = lot.NumberX = kX0 + (i + 0.5) * kStep;
        lot.Y = lot.NumberY = kY0 + (j + 0.5) * kStep;
        lot.Justification = 5;
        const std::vector<std::string> ring = {name(at(i, j)), name(at(i + 1, j)), name(at(i + 1, j + 1)),
                                               name(at(i, j + 1)), name(at(i, j))};
        if (const int result = lots.AddLot(lot, ring, false, nullptr, 0); result != kLotWritten)
          Why = "AddLot " + lot.Number + ": " + std::to_string(result);
      }
    if (!base.UnlockFiles(true) && Why.empty()) Why = "the base's transaction did not end";
    if (Why.empty() && (base.PointCount() != (Side + 1) * (Side + 1) || base.LotCount() != Side * Side))
      Why = "the base holds " + std::to_string(base.PointCount()) + " points and " +
            std::to_string(base.LotCount()) + " parcels";
  }
  // The base of the points alone (for the new parcels), copied from the
  // template's folder after the points went in and before the parcels do.
  void CopyPoints(const std::string& Dir) {
    std::error_code ec;
    std::filesystem::copy(Dir, root / "points", std::filesystem::copy_options::recursive, ec);
    if (ec) Why = "the points' base was not copied: " + ec.message();
  }
  ~WriteSetup() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::filesystem::path root;
  // Empty when the template was built, else what went wrong.
  std::string Why;
};

// What is done to the grid before it is closed and written.
enum class TWriteEdit { Nothing, MoveNumbers, NewLots };

// One write's base: the template (for new parcels the points' base)
// copied, opened as a workstation opens it (client 7, with the lock
// manager), loaded whole into a main parcels group, the edit of Prepare's
// TWriteEdit made through the editor (the lock file gets the name of every
// parcel and point), and the edit set traced. Prepare and Check answer what
// went wrong, or an empty text.
struct TWriteRun {
  template <int Side>
  std::string Prepare(const std::filesystem::path& Root, TWriteEdit Edit) {
    const std::int32_t connections = 2 * Side * (Side + 1);
    const std::filesystem::path work = Root / "work";
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    std::filesystem::copy(Root / (Edit == TWriteEdit::NewLots ? "points" : "template"), work,
                          std::filesystem::copy_options::recursive, ec);
    if (ec) return "the base was not copied: " + ec.message();
    auto base = std::make_unique<TDataBase>(work.string() + "/", 7, true, true, true, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    if (base->Error != 0) return "the base does not open";
    // The connection table's length by default is one and a half times
    // the points, fewer than the grid's connections (two per point): the
    // setting gives it room for twice them.
    config.HashTableLength = 2 * connections;
    group = std::make_unique<TLotsDB>(std::move(base), kLotsMain, "", "ID", view, config, "Główna baza", "");
    group->Load(nullptr, nullptr);
    if (!group->HasLists()) return "the group has no loaded lists";
    if (group->GetLoadError() != 0) return "the load failed: " + std::to_string(group->GetLoadError());
    if (group->LoadedLots()->Count() != group->Base().LotCount() ||
        group->LoadedPoints()->Count() != group->Base().PointCount() ||
        group->LoadedConnections()->Count() != (Edit == TWriteEdit::NewLots ? 0 : connections))
      return "the grid was not loaded whole";
    editor = std::make_unique<TETObject>(*group);
    editor->AdjustEditSets();
    if (Edit == TWriteEdit::NewLots) {
      const std::string why = NewGrid<Side>();
      if (!why.empty()) return why;
    } else {
      const std::string why = LockGrid(Edit == TWriteEdit::MoveNumbers);
      if (!why.empty()) return why;
    }
    TCloseError error;
    if (!TraceLots(*editor, data, error)) return "closing: " + error.Message;
    return {};
  }

  // Every point locked for editing, then the grid drawn as the editor's
  // tools draw it: each connection added between two points of the edit
  // set, each parcel added as new at its cell's middle, its number locked.
  template <int Side>
  std::string NewGrid() {
    TObjList& points = *group->LoadedPoints();
    TIntList records;
    std::map<std::string, std::int32_t> index;
    for (std::int32_t i = 0; i < points.Count(); ++i) {
      records.Add(points.ItemAs<TMPointG>(i)->RecNo);
      index[points.ItemAs<TMPointG>(i)->Number] = i;
    }
    records.Sort();
    TEditRequest request;
    request.PointRecords = &records;
    if (!LockForEditing(*editor, request)) return "the points were not locked";
    auto at = [&index](int I, int J) {
      const auto it = index.find("1-" + std::to_string(J * (Side + 1) + I + 1));
      return it == index.end() ? -1 : it->second;
    };
    TObjList& connections = *group->LoadedConnections();
    for (int j = 0; j <= Side; ++j)
      for (int i = 0; i <= Side; ++i) {
        if (i < Side) editor->AddConnection(at(i, j), at(i + 1, j));
        if (j < Side) editor->AddConnection(at(i, j), at(i, j + 1));
      }
    if (connections.Count() != 2 * Side * (Side + 1)) return "the connections were not all added";
    TStrList numbers;
    for (int k = 0; k < Side * Side; ++k) numbers.Add("2-" + std::to_string(k + 1));
    TObjList conflicts;
    if (!group->LotsService().LockLotNamesList(numbers, conflicts)) return "the new numbers were not locked";
    TObjList& lots = *group->LoadedLots();
    {
      std::unique_lock lock(group->Lock());
      for (int j = 0; j < Side; ++j)
        for (int i = 0; i < Side; ++i) {
          const double x = kX0 + (i + 0.5) * kStep;
          const double y = kY0 + (j + 0.5) * kStep;
          lots.Add(std::make_unique<TMLot>("2-" + std::to_string(j * Side + i + 1), TMLot::kStateNew, x, y, x, y,
                                           std::int8_t{5}, std::uint8_t{0}));
        }
    }
    editor->AdjustEditSets();
    for (std::int32_t i = 0; i < lots.Count(); ++i) editor->EditLots.Put(i, 1);
    editor->Modified = true;
    return {};
  }
  // Every parcel of the base locked for editing through the editor's
  // locking; with MoveNumbers every parcel's point and number then moved.
  std::string LockGrid(bool MoveNumbers) {
    TObjList& lots = *group->LoadedLots();
    TIntList records;
    for (std::int32_t i = 0; i < lots.Count(); ++i) records.Add(lots.ItemAs<TMLot>(i)->RecNo);
    records.Sort();
    TEditRequest request;
    request.LotRecords = &records;
    if (!LockForEditing(*editor, request)) return "the grid was not locked";
    for (std::int32_t i = 0; i < lots.Count(); ++i)
      if (lots.ItemAs<TMLot>(i)->State != editstate::kLotLocked) return "a parcel is not locked";
    if (MoveNumbers) {
      std::unique_lock lock(group->Lock());
      for (std::int32_t i = 0; i < lots.Count(); ++i) {
        TMLot& lot = *lots.ItemAs<TMLot>(i);
        lot.X += 1.0;
        lot.NumberX += 1.0;
      }
      editor->Modified = true;
    }
    return {};
  }

  // What is wrong with the base and the lists after the write (empty when
  // nothing is): every parcel active with its cell's corners for a ring
  // and, with MoveNumbers, its moved point; every connection settled with
  // the parcel list's two sides of the inner ones.
  template <int Side>
  std::string Check(TWriteEdit Edit) const {
    TLotsService& service = group->LotsService();
    if (group->Base().LotCount() < Side * Side) return "parcels are missing from the base";
    auto at = [](int I, int J) { return J * (Side + 1) + I; };
    for (int k = 0; k < Side * Side; ++k) {
      const std::string number = "2-" + std::to_string(k + 1);
      const int i = k % Side;
      const int j = k / Side;
      TLotRecord lot;
      TStrList names;
      if (!service.ReadLot(service.FindLot(number), lot) || lot.Number != number)
        return number + " not in the base";
      if (!service.ReadLotRing(lot, kRingNumbers, names) || names.Count() != 5 || names.Get(0) != names.Get(4))
        return number + ": not a ring of four sides";
      for (const int corner : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}) {
        int found = 0;
        for (std::int32_t n = 0; n < 4; ++n) found += names.Get(n) == "1-" + std::to_string(corner + 1);
        if (found != 1) return number + ": the ring misses a corner of its cell";
      }
      const double x = kX0 + (i + 0.5) * kStep + (Edit == TWriteEdit::MoveNumbers ? 1.0 : 0.0);
      if (std::fabs(lot.X - x) > 1e-6 || std::fabs(lot.NumberX - x) > 1e-6)
        return number + ": the parcel's point is not the one written";
    }
    const TObjList& connections = *group->LoadedConnections();
    if (connections.Count() != 2 * Side * (Side + 1)) return "connections were added or lost";
    for (std::int32_t c = 0; c < connections.Count(); ++c) {
      const std::uint8_t state = connections.ItemAs<TMConnection>(c)->State();
      if (state != 0 && state != 1) return "a connection not settled";
    }
    if (group->Base().LockManager == nullptr) return "no lock manager";
    std::vector<std::string> points;
    if (!group->Base().LockManager->ReadPointLocks(points) || !points.empty()) return "point names still locked";
    return {};
  }

  TConfig config;
  TNullLotsView view;
  std::unique_ptr<TLotsDB> group;
  std::unique_ptr<TETObject> editor;
  TCloseData data;
};

// One write per repetition (Iterations(1)): the base copied, loaded,
// locked and traced before the timing, checked after it; only
// WriteClosedLots is timed.
template <int Side>
void Write(benchmark::State& state, TWriteEdit Edit) {
  WriteSetup<Side>& s = benchmain::Fixture<WriteSetup<Side>>();
  if (!s.Why.empty()) {
    state.SkipWithError(s.Why.c_str());
    return;
  }
  auto run = std::make_unique<TWriteRun>();
  if (const std::string why = run->Prepare<Side>(s.root, Edit); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  bool written = false;
  for (auto _ : state) written = WriteClosedLots(*run->editor, run->data);
  if (!written) {
    state.SkipWithError("WriteClosedLots failed");
    return;
  }
  if (const std::string wrong = run->Check<Side>(Edit); !wrong.empty()) {
    state.SkipWithError(wrong.c_str());
    return;
  }
  run.reset();
  std::error_code ec;
  std::filesystem::remove_all(s.root / "work", ec);
  state.counters["parcels"] = Side * Side;
}

template <int Side>
void WriteUnchanged(benchmark::State& state) {
  Write<Side>(state, TWriteEdit::Nothing);
}
template <int Side>
void WriteMovedNumbers(benchmark::State& state) {
  Write<Side>(state, TWriteEdit::MoveNumbers);
}
template <int Side>
void WriteNewLots(benchmark::State& state) {
  Write<Side>(state, TWriteEdit::NewLots);
}

template <int Side>
void TraceWithEndTable(benchmark::State& state) {
  Trace<Side>(state, true);
}
template <int Side>
void TraceWithPass(benchmark::State& state) {
  Trace<Side>(state, false);
}
template <int Side>
void ProbeWithEndTable(benchmark::State& state) {
  Probe<Side>(state, true);
}
template <int Side>
void ProbeWithPass(benchmark::State& state) {
  Probe<Side>(state, false);
}

// The cases of one grid run one after another, so each grid is built once.
#define CLOSE_CASES(N)                                                                                   \
  BENCHMARK_TEMPLATE(TraceWithEndTable, N)->Unit(benchmark::kMillisecond)->UseRealTime();                \
  BENCHMARK_TEMPLATE(TraceWithPass, N)->Unit(benchmark::kMillisecond)->UseRealTime();                    \
  BENCHMARK_TEMPLATE(ProbeWithEndTable, N)->Unit(benchmark::kMillisecond)->UseRealTime();                \
  BENCHMARK_TEMPLATE(ProbeWithPass, N)->Unit(benchmark::kMillisecond)->UseRealTime();                    \
  BENCHMARK_TEMPLATE(WriteUnchanged, N)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);    \
  BENCHMARK_TEMPLATE(WriteMovedNumbers, N)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1); \
  BENCHMARK_TEMPLATE(WriteNewLots, N)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)

CLOSE_CASES(25);
CLOSE_CASES(50);
CLOSE_CASES(100);

}  // namespace

int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }
