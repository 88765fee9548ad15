// Closing the parcel editor's edit set: the closing list and parcels
// collected, the end-point table built over the connection ends, one ring
// traced per parcel from its inner point, the unused connections checked,
// and the question whether to write.
//
// Nothing here changes the group's lists or the states kept on them: the
// tracing reads the loaded lists on the GUI thread, which alone changes
// them, so no lock is taken. GUI thread only.
#include "parcels/editor/closing.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/services/lotmodel.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/containers/objlist.h"
#include "parcels/editor/etobject.h"
#include "parcels/editor/writing.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "view/core/tvview.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace closing {

constexpr char kQuestion[] = "Działki zostały poprawnie zamknięte. Zaktualizować dane ?";
constexpr char kQuestionCaption[] = "Potwierdź";
constexpr char kErrorCaption[] = "Błąd";
constexpr char kNoMemory[] = "Brak pamięci";
constexpr char kProgressCaption[] = "Zamykanie działek...";

// The closing list starts with room for this many connections.
constexpr std::size_t kListCapacity = 1000;
// The progress bar moves at every this many parcels.
constexpr std::int32_t kProgressStep = 10;
// The search point lies this far right of the inner point, so that the ray
// up from it misses points lying exactly above or below the inner point.
constexpr double kRayShift = 0.000123456;
// The probe steps of the end-point table are drawn from 0 to this less one.
constexpr std::uint32_t kProbeSpread = 200;
constexpr double kPi = 3.14159265358979323846;

// The connections the rings are traced over, and the parcels traced.
bool Closing(std::uint8_t State) {
  using namespace editstate;
  return State == kEdited || State == kEditedSame || State == kBorder || State == kBorderSame || State == kNew;
}
bool ClosingLot(std::uint8_t State) { return State == editstate::kLotLocked || State == editstate::kLotNew; }

// The fractional part with the sign of X (0 for a value that is not finite).
double Frac(double X) { return std::isfinite(X) ? X - std::trunc(X) : 0.0; }

// The home slot of the key (X, Y) in a table of Size slots.
std::size_t HomeSlot(double X, double Y, std::size_t Size) {
  const auto y = static_cast<std::int64_t>(std::floor(Frac(Y * 0.01) * 10000.0));
  const auto x = static_cast<std::int64_t>(std::floor(Frac(X * 0.01) * 100000000.0));
  const std::int64_t sum = x + y;
  return static_cast<std::size_t>(sum < 0 ? -sum : sum) % Size;
}

// The probe sequence of one key: the same for every insertion and lookup.
// The steps are drawn from a generator seeded with the home slot; after as
// many draws as the table has slots it goes on slot by slot, so that a
// sequence always meets an empty slot within a bounded number of probes.
class TProbe {
 public:
  TProbe(std::size_t Home, std::size_t Size)
      : size_(Size), slot_(Home), random_(static_cast<std::uint_fast32_t>(Home)) {}
  std::size_t Slot() const { return slot_; }
  void Next() {
    const std::size_t step = draws_ < size_ ? random_() % kProbeSpread : 1;
    ++draws_;
    slot_ = (slot_ + step) % size_;
  }
  // Every slot met at least once since the random draws ended.
  bool Exhausted() const { return draws_ > 2 * size_; }

 private:
  std::size_t size_;
  std::size_t slot_;
  std::size_t draws_ = 0;
  std::minstd_rand random_;
};

// Whether closing-list entry I has an end exactly at (X, Y).
bool EndAt(const std::vector<double>& Ends, std::size_t I, double X, double Y) {
  return (Ends[4 * I] == X && Ends[4 * I + 1] == Y) || (Ends[4 * I + 2] == X && Ends[4 * I + 3] == Y);
}

void AddOnce(std::vector<std::int32_t>& Found, std::int32_t I) {
  for (const std::int32_t f : Found)
    if (f == I) return;
  Found.push_back(I);
}

// The loaded lists the tracing reads.
struct TLists {
  const TObjList& Points;
  const TObjList& Lots;
  const TObjList& Connections;
};

const TMPointG& PointOf(const TLists& L, std::int32_t I) { return *L.Points.ItemAs<TMPointG>(I); }

// The number of the first point of the edit set, in list order, lying
// exactly at (X, Y); empty when none does.
std::string EditPointAt(const TETObject& Editor, const TLists& L, double X, double Y) {
  const std::int32_t bits = Editor.EditPoints.BitCount();
  for (std::int32_t i = 0; i < L.Points.Count() && i < bits; ++i) {
    if (Editor.EditPoints.Get(i) == 0) continue;
    const TMPointG& p = PointOf(L, i);
    if (p.X == X && p.Y == Y) return p.Number;
  }
  return {};
}

// The tracing of one closing.
class TTracer {
 public:
  TTracer(const TETObject& Editor, const TLists& Lists, TCloseData& Data, TCloseError& Error)
      : editor_(Editor), l_(Lists), d_(Data), e_(Error) {}

  // The closing list, the parcels, the usage, the ends and (with
  // EndTable) the table.
  bool Prepare(bool EndTable);
  bool TraceRing(std::int32_t K);
  bool CheckUnused();

 private:
  bool Fail(int Code, std::string Message) {
    e_.Code = Code;
    e_.Message = std::move(Message);
    return false;
  }
  void Mark(double X, double Y) {
    e_.Marked.push_back(X);
    e_.Marked.push_back(Y);
  }
  const TMLot& LotOf(std::int32_t K) const { return *l_.Lots.ItemAs<TMLot>(d_.Lots[static_cast<std::size_t>(K)]); }
  // Error at the inner point of closing parcel K.
  bool FailAtLot(int Code, const std::string& Head, std::int32_t K, const std::string& Tail) {
    const TMLot& lot = LotOf(K);
    Mark(lot.X, lot.Y);
    return Fail(Code, Head + lot.Number + Tail);
  }
  // A connection needed a third time, or the ring of an earlier parcel.
  bool FailTwoNumbers(std::int32_t K) {
    return FailAtLot(TCloseError::kTwoNumbers, "Istnieją dwa numery w tych samych granicach (", K, ")");
  }
  // Two connections lie over each other: closing-list entry I is the one
  // under test, named by the edit-set points at its ends.
  bool FailOverlap(std::size_t I) {
    const double* e = &ends_[4 * I];
    Mark(e[0], e[1]);
    Mark(e[2], e[3]);
    return Fail(TCloseError::kOverlap, "Połączenia się nakładają (" + EditPointAt(editor_, l_, e[0], e[1]) + "_" +
                                           EditPointAt(editor_, l_, e[2], e[3]) + ")");
  }
  // Closing-list entry I has both ends at one place: it fits no direction,
  // so which way the walk goes would be left to chance. Named by its own
  // end points, which the edit set's first point there would not tell
  // apart.
  bool FailZeroLength(std::size_t I) {
    const double* e = &ends_[4 * I];
    Mark(e[0], e[1]);
    Mark(e[2], e[3]);
    return Fail(TCloseError::kOverlap, "Połączenia się nakładają (" + PointOf(l_, endPoints_[2 * I]).Number + "_" +
                                           PointOf(l_, endPoints_[2 * I + 1]).Number + ")");
  }

  const TETObject& editor_;
  const TLists& l_;
  TCloseData& d_;
  TCloseError& e_;
  std::vector<double> ends_;
  std::vector<std::int32_t> endPoints_;
  TEndTable table_;
  std::vector<std::int32_t> found_;
};

bool TTracer::Prepare(bool EndTable) {
  try {
    d_.Connections.reserve(kListCapacity);
    const std::int32_t points = l_.Points.Count();
    for (std::int32_t i = 0; i < l_.Connections.Count(); ++i) {
      const TMConnection& c = *l_.Connections.ItemAs<TMConnection>(i);
      // A connection whose ends are not loaded points cannot be traced;
      // the loading never makes one.
      if (!Closing(c.State()) || c.PointLo < 0 || c.PointHi < 0 || c.PointLo >= points || c.PointHi >= points)
        continue;
      d_.Connections.push_back(i);
    }
    for (std::int32_t i = 0; i < l_.Lots.Count(); ++i)
      if (ClosingLot(l_.Lots.ItemAs<TMLot>(i)->State)) d_.Lots.push_back(i);
    d_.Usage.assign(d_.Connections.size(), -1);
    d_.RingStarts.reserve(d_.Lots.size());
    LoadConnectionEnds(editor_, d_, ends_, endPoints_);
  } catch (const std::bad_alloc&) {
    return Fail(TCloseError::kNoMemory, kNoMemory);
  }
  // Without the table the lookups pass over the whole list: slower only.
  if (!EndTable) return true;
  try {
    EndTableBuild(table_, ends_);
  } catch (const std::bad_alloc&) {
    table_.Slots.clear();
  }
  return true;
}

bool TTracer::TraceRing(std::int32_t K) {
  const std::size_t k = static_cast<std::size_t>(K);
  const std::size_t start = d_.RingPoints.size();
  d_.RingStarts.push_back(static_cast<std::int32_t>(start));
  const TMLot& lot = LotOf(K);
  const double cx = lot.X + kRayShift;
  const double cy = lot.Y;

  // The start: the connection cut first by the ray up from the search
  // point.
  std::size_t first = 0;
  double best = 0;
  bool found = false;
  for (std::size_t i = 0; i < d_.Connections.size(); ++i) {
    const double* e = &ends_[4 * i];
    const double x1 = e[0] - cx;
    const double x2 = e[2] - cx;
    if (x1 * x2 > 0 || (x1 == 0 && x2 == 0)) continue;
    const double t = e[1] + (e[3] - e[1]) * (cx - e[0]) / (e[2] - e[0]) - cy;
    if (!(t >= 0)) continue;
    if (!found || t < best) {
      first = i;
      best = t;
      found = true;
    } else if (t == best) {
      return FailOverlap(i);
    }
  }
  if (!found)
    return FailAtLot(TCloseError::kNotClosed, "Działka: ", K, " nie jest domknięta lub jej numer leży poza nią");

  const std::int32_t remembered = d_.Usage[first];
  if (remembered == -2) return FailTwoNumbers(K);
  bool sameRing = remembered >= 0;

  // The walk from the start connection's end of smaller X.
  const bool loFirst = ends_[4 * first] < ends_[4 * first + 2];
  std::int32_t previous = endPoints_[2 * first + (loFirst ? 0 : 1)];
  std::int32_t current = endPoints_[2 * first + (loFirst ? 1 : 0)];
  d_.RingPoints.push_back(previous);
  double angles = 0;
  std::size_t walked = first;
  for (;;) {
    const TMPointG& here = PointOf(l_, current);
    const TMPointG& back = PointOf(l_, previous);
    const double ux = back.X - here.X;
    const double uy = back.Y - here.Y;
    EndTableProbe(table_, ends_, here.X, here.Y, found_);
    std::size_t winner = 0;
    int winnerSector = 0;
    double winnerRatio = 0;
    for (const std::int32_t f : found_) {
      const std::size_t c = static_cast<std::size_t>(f);
      if (c == walked) continue;
      const double* e = &ends_[4 * c];
      const bool atFirst = e[0] == here.X && e[1] == here.Y;
      const bool atSecond = e[2] == here.X && e[3] == here.Y;
      if (atFirst && atSecond) return FailZeroLength(c);
      const double vx = (atFirst ? e[2] : e[0]) - here.X;
      const double vy = (atFirst ? e[3] : e[1]) - here.Y;
      const double cross = ux * vy - uy * vx;
      const double dot = ux * vx + uy * vy;
      // Running back along the connection just walked (or from a walked
      // connection of no length, which the walk never takes).
      if (cross == 0 && dot >= 0) return FailOverlap(c);
      int sector = 0;
      double ratio = 0;
      if (dot < 0) {
        sector = 3;
        ratio = cross / dot;
      } else if (cross > 0) {
        sector = dot > 0 ? 1 : 2;
        ratio = dot > 0 ? cross / dot : 0;
      } else {
        sector = dot > 0 ? 5 : 4;
        ratio = dot > 0 ? cross / dot : 0;
      }
      if (winnerSector == 0 || sector < winnerSector || (sector == winnerSector && ratio < winnerRatio)) {
        winner = c;
        winnerSector = sector;
        winnerRatio = ratio;
      }
    }
    if (winnerSector == 0) return FailAtLot(TCloseError::kDeadEnd, "Brak kontynuacji połączenia (", K, ")");
    switch (winnerSector) {
      case 1: angles += std::atan(winnerRatio); break;
      case 2: angles += kPi / 2; break;
      case 3: angles += std::atan(winnerRatio) + kPi; break;
      case 4: angles += 3 * kPi / 2; break;
      default: angles += std::atan(winnerRatio) + 2 * kPi; break;
    }

    std::int32_t& usage = d_.Usage[winner];
    if (usage != remembered) sameRing = false;
    if (usage == -2) return FailTwoNumbers(K);
    usage = usage == -1 ? K : -2;

    const double* e = &ends_[4 * winner];
    const bool atFirst = e[0] == here.X && e[1] == here.Y;
    const std::int32_t end = endPoints_[2 * winner + (atFirst ? 0 : 1)];
    if (end != current) {
      Mark(here.X, here.Y);
      return Fail(TCloseError::kTwoPoints, "Połączenia dochodzą do różnych punktów (" + here.Number + ")");
    }
    d_.RingPoints.push_back(current);
    if (winner == first) break;
    previous = current;
    current = endPoints_[2 * winner + (atFirst ? 1 : 0)];
    walked = winner;
  }

  const std::int32_t length = d_.RingLength(k);
  if (sameRing && d_.RingLength(static_cast<std::size_t>(remembered)) == length) return FailTwoNumbers(K);
  // A simple ring walked with the parcel on the right turns by its inner
  // angles, (n - 3) pi in all for n entries.
  if (std::fabs(angles - (length - 3) * kPi) > kPi / 3)
    return FailAtLot(TCloseError::kAngleSum, "Niezgodna suma kątów (", K, ")");
  return true;
}

bool TTracer::CheckUnused() {
  for (std::size_t i = 0; i < d_.Connections.size(); ++i) {
    if (d_.Usage[i] != -1) continue;
    const TMConnection& c = *l_.Connections.ItemAs<TMConnection>(d_.Connections[i]);
    // A border shared with a parcel outside the edit set that no ring
    // needed.
    if ((c.State() == editstate::kBorder || c.State() == editstate::kBorderSame) && c.Users() == 2) continue;
    const TMPointG& a = PointOf(l_, endPoints_[2 * i]);
    const TMPointG& b = PointOf(l_, endPoints_[2 * i + 1]);
    Mark(a.X, a.Y);
    Mark(b.X, b.Y);
    return Fail(TCloseError::kFree, "Połączenie " + a.Number + "_" + b.Number + " jest wolne");
  }
  return true;
}

}  // namespace closing

// --- The working data -------------------------------------------------------------------------------

std::int32_t TCloseData::RingLength(std::size_t K) const {
  if (K >= RingStarts.size()) return 0;
  const std::size_t end = K + 1 < RingStarts.size() ? static_cast<std::size_t>(RingStarts[K + 1]) : RingPoints.size();
  return static_cast<std::int32_t>(end) - RingStarts[K];
}

void FreeCloseData(TCloseData& Data) { Data = TCloseData{}; }

// --- The end-point table ---------------------------------------------------------------------------

std::size_t EndTableSize(std::size_t Count) { return (Count * 40 + 50) / 100 + 2 * Count + 50; }

void EndTableBuild(TEndTable& Table, const std::vector<double>& Ends) {
  const std::size_t count = Ends.size() / 4;
  Table.Slots.assign(EndTableSize(count), -1);
  const std::size_t size = Table.Slots.size();
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t end = 0; end < 2; ++end) {
      closing::TProbe probe(closing::HomeSlot(Ends[4 * i + 2 * end], Ends[4 * i + 2 * end + 1], size), size);
      // More than twice as many slots as entries: an empty one is met.
      while (Table.Slots[probe.Slot()] != -1) probe.Next();
      Table.Slots[probe.Slot()] = static_cast<std::int32_t>(i);
    }
  }
}

void EndTableProbe(const TEndTable& Table, const std::vector<double>& Ends, double X, double Y,
                   std::vector<std::int32_t>& Found) {
  Found.clear();
  const std::size_t count = Ends.size() / 4;
  if (Table.Slots.empty()) {
    for (std::size_t i = 0; i < count; ++i)
      if (closing::EndAt(Ends, i, X, Y)) Found.push_back(static_cast<std::int32_t>(i));
    return;
  }
  const std::size_t size = Table.Slots.size();
  closing::TProbe probe(closing::HomeSlot(X, Y, size), size);
  for (;;) {
    const std::int32_t entry = Table.Slots[probe.Slot()];
    if (entry < 0) return;
    const auto i = static_cast<std::size_t>(entry);
    if (i < count && closing::EndAt(Ends, i, X, Y)) closing::AddOnce(Found, entry);
    if (probe.Exhausted()) return;
    probe.Next();
  }
}

void LoadConnectionEnds(const TETObject& Editor, const TCloseData& Data, std::vector<double>& Ends,
                        std::vector<std::int32_t>& EndPoints) {
  const TLotsDB& group = Editor.Group();
  const TObjList& points = *group.LoadedPoints();
  const TObjList& connections = *group.LoadedConnections();
  Ends.clear();
  EndPoints.clear();
  Ends.reserve(4 * Data.Connections.size());
  EndPoints.reserve(2 * Data.Connections.size());
  for (const std::int32_t index : Data.Connections) {
    const TMConnection& c = *connections.ItemAs<TMConnection>(index);
    for (const std::int32_t p : {c.PointLo, c.PointHi}) {
      const TMPointG& point = *points.ItemAs<TMPointG>(p);
      Ends.push_back(point.X);
      Ends.push_back(point.Y);
      EndPoints.push_back(p);
    }
  }
}

// --- Tracing ---------------------------------------------------------------------------------------

bool TraceLots(const TETObject& Editor, TCloseData& Data, TCloseError& Error,
               const std::function<void(std::int32_t)>& Step, bool EndTable) {
  FreeCloseData(Data);
  Error = TCloseError{};
  const TLotsDB& group = Editor.Group();
  if (group.LoadedPoints() == nullptr || group.LoadedLots() == nullptr || group.LoadedConnections() == nullptr)
    return true;
  const closing::TLists lists{*group.LoadedPoints(), *group.LoadedLots(), *group.LoadedConnections()};
  closing::TTracer tracer(Editor, lists, Data, Error);
  if (!tracer.Prepare(EndTable)) return false;
  try {
    for (std::size_t k = 0; k < Data.Lots.size(); ++k) {
      if (Step) Step(static_cast<std::int32_t>(k));
      if (!tracer.TraceRing(static_cast<std::int32_t>(k))) return false;
    }
  } catch (const std::bad_alloc&) {
    Error.Code = TCloseError::kNoMemory;
    Error.Message = closing::kNoMemory;
    return false;
  }
  return tracer.CheckUnused();
}

void ShowCloseError(TETObject& Editor, const TCloseError& Error) {
  if (auto* view = dynamic_cast<TTvView*>(&Editor.Group().View()); view != nullptr && !Error.Marked.empty()) {
    for (std::size_t i = 0; i + 1 < Error.Marked.size(); i += 2)
      view->AddToLastViewMarker(Error.Marked[i], Error.Marked[i + 1]);
    view->ShowLastViewMarker();
  }
  platform::MessageBox(Error.Message, closing::kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
}

bool TraceEditedLots(TETObject& Editor, TCloseData& Data) {
  TCloseError error;
  bool closed = false;
  {
    const std::int32_t count = [&] {
      std::int32_t n = 0;
      if (const TObjList* lots = Editor.Group().LoadedLots())
        for (std::int32_t i = 0; i < lots->Count(); ++i)
          n += closing::ClosingLot(lots->ItemAs<TMLot>(i)->State) ? 1 : 0;
      return n;
    }();
    const auto progress = platform::MakeForm<TProgressWnd>(closing::kProgressCaption, count);
    progress->Show();
    closed = TraceLots(Editor, Data, error, [&](std::int32_t K) {
      if (K % closing::kProgressStep == 0) progress->Bar->SetPosition(K);
    });
  }
  if (closed) return true;
  // The progress window is gone before the error is said; the working data
  // goes with the error.
  FreeCloseData(Data);
  ShowCloseError(Editor, error);
  return false;
}

// --- The command ---------------------------------------------------------------------------------

void TETObject::CloseLots(TToolbarButton& /*Button*/) {
  ResetLotEditButtons();
  TCloseData data;
  if (!TraceEditedLots(*this, data)) return;
  const int answer = platform::MessageBox(closing::kQuestion, closing::kQuestionCaption,
                                          platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
  if (answer == platform::IDYES) (void)WriteClosedLots(*this, data);
  FreeCloseData(data);
}
