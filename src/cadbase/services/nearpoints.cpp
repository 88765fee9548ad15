#include "cadbase/services/nearpoints.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/services/changescope.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "platform/gui/forms/forms.h"

namespace nearpoints {

// Records of Punkty.dat read at a time.
constexpr std::int32_t kBlock = 1000;
// The progress bar moves at every record number (list position) divisible
// by this.
constexpr std::int32_t kProgressStep = 200;
// Table size: the points it may hold times kSlotsPerPoint (whole base) or
// plus kSpareSlots, never fewer than kMinSlots.
constexpr std::int64_t kMinSlots = 1000000;
constexpr std::int64_t kSlotsPerPoint = 9;
constexpr std::int64_t kSpareSlots = 100;
// Cells of a row in the cell hash.
constexpr std::int64_t kCellRow = 1000;
constexpr std::int32_t kCandidateStep = 100;

// Byte offsets of the fields read straight from a point record.
constexpr std::size_t kXByte = 20;
constexpr std::size_t kYByte = 28;
constexpr std::size_t kArchiveByte = 62;

constexpr char kReadingCaption[] = "Odczyt punktów";
constexpr char kSearchingCaption[] = "Wyszukiwanie punktów";

// The least prime at or above N (N >= 2): a table of a prime number of
// slots lets every step of a probe walk reach every slot.
std::int64_t PrimeAtOrAbove(std::int64_t N) {
  auto prime = [](std::int64_t V) {
    if (V < 4) return V >= 2;
    if (V % 2 == 0 || V % 3 == 0) return false;
    for (std::int64_t f = 5; f * f <= V; f += 6)
      if (V % f == 0 || V % (f + 2) == 0) return false;
    return true;
  };
  while (!prime(N)) ++N;
  return N;
}

// A well-mixed 64-bit value of V (the finaliser of SplitMix64).
std::uint64_t Mix(std::uint64_t V) {
  V += 0x9E3779B97F4A7C15ull;
  V = (V ^ (V >> 30)) * 0xBF58476D1CE4E5B9ull;
  V = (V ^ (V >> 27)) * 0x94D049BB133111EBull;
  return V ^ (V >> 31);
}

// The hash of a position for the distance 0, from every bit of both
// coordinates (-0 taken as +0, which it equals), so that only equal
// positions share a walk. A hash of the decimals of X and Y within their
// kilometre alone would put every point of a grid that repeats each
// kilometre on a few walks: a 100 m grid of 500,000 points on 500 hashes,
// each point then reading the 999 others of its walk.
std::int64_t ExactHash(double X, double Y) {
  const auto bits = [](double V) { return std::bit_cast<std::uint64_t>(V == 0 ? 0.0 : V); };
  return static_cast<std::int64_t>(Mix(bits(X) ^ Mix(bits(Y))) >> 1);
}

// The cell index of a coordinate: V / D cut towards zero; false when the
// quotient is beyond the signed 32-bit range or not a number.
bool CellOf(double V, double D, std::int64_t& Cell) {
  const double q = V / D;
  if (!(q > -2147483649.0 && q < 2147483648.0)) return false;
  Cell = static_cast<std::int64_t>(q);
  return true;
}

// |cx + 1000 cy| of cell indexes within the 32-bit range (and one cell
// beyond): at most about 2.2e12, well inside 64 bits.
std::int64_t CellHash(std::int64_t Cx, std::int64_t Cy) {
  const std::int64_t h = Cx + kCellRow * Cy;
  return h < 0 ? -h : h;
}

// The open-addressing table of the points put in (their entry numbers, from
// 1; 0 an empty slot). The probe walk of a hash h visits the slots from a
// start drawn from h mod S with a step drawn from it as well; S is prime, so
// S steps visit every slot once, and one hash always sees the same walk.
class TTable {
public:
  explicit TTable(std::int64_t Wanted)
      : size_(static_cast<std::uint64_t>(PrimeAtOrAbove(std::max(Wanted, kMinSlots)))),
        slots_(static_cast<std::size_t>(size_), 0) {}

  // False only when every slot is taken (the size leaves more slots than
  // points are put in, so it does not happen).
  bool Insert(std::int64_t Hash, std::uint32_t Entry) {
    std::uint64_t slot = 0;
    std::uint64_t step = 0;
    Start(Hash, slot, step);
    for (std::uint64_t n = 0; n < size_; ++n) {
      std::uint32_t& s = slots_[static_cast<std::size_t>(slot)];
      if (s == 0) {
        s = Entry;
        return true;
      }
      slot = Next(slot, step);
    }
    return false;
  }

  // Visit(entry number) for every entry met on Hash's walk up to the first
  // empty slot.
  template <typename TVisit>
  void Walk(std::int64_t Hash, TVisit&& Visit) const {
    std::uint64_t slot = 0;
    std::uint64_t step = 0;
    Start(Hash, slot, step);
    for (std::uint64_t n = 0; n < size_; ++n) {
      const std::uint32_t s = slots_[static_cast<std::size_t>(slot)];
      if (s == 0) return;
      Visit(s);
      slot = Next(slot, step);
    }
  }

  // The seed of Hash's walk: two walks of one seed are the same walk.
  std::uint64_t Seed(std::int64_t Hash) const { return static_cast<std::uint64_t>(Hash) % size_; }

private:
  void Start(std::int64_t Hash, std::uint64_t& Slot, std::uint64_t& Step) const {
    const std::uint64_t seed = Seed(Hash);
    Slot = Mix(seed) % size_;
    Step = 1 + Mix(seed ^ 0x5851F42D4C957F2Dull) % (size_ - 1);
  }
  std::uint64_t Next(std::uint64_t Slot, std::uint64_t Step) const {
    // Both below size_ (< 2^35): the sum does not overflow.
    const std::uint64_t next = Slot + Step;
    return next >= size_ ? next - size_ : next;
  }

  std::uint64_t size_;
  std::vector<std::uint32_t> slots_;
};

// One call's table, the points put in it, the candidate list and the
// distance. Each point is kept with the coordinates the first pass read, so
// that the walks of the second read no record: the read transaction keeps
// the file as it was, so a record read again would give the same
// coordinates (a read costs a system call, some microseconds, and at 5 cm a
// point meets two other points on its nine walks).
class TSearch {
public:
  TSearch(double Distance, std::int64_t Slots, std::int64_t Points)
      : distance_(Distance), exact_(Distance == 0), table_(Slots) {
    recNos_.reserve(static_cast<std::size_t>(Points));
    places_.reserve(static_cast<std::size_t>(Points));
  }

  void Insert(std::int32_t RecNo, double X, double Y) {
    std::int64_t hash = 0;
    if (exact_) {
      hash = ExactHash(X, Y);
    } else {
      std::int64_t cx = 0;
      std::int64_t cy = 0;
      if (!CellOf(X, distance_, cx) || !CellOf(Y, distance_, cy)) throw Exception(kNearPointsDistanceTooSmallText);
      hash = CellHash(cx, cy);
    }
    recNos_.push_back(RecNo);
    places_.push_back({X, Y});
    table_.Insert(hash, static_cast<std::uint32_t>(recNos_.size()));
  }

  // Appends RecNo's group to Result when a point is near (X, Y).
  void AddGroup(std::int32_t RecNo, double X, double Y, TIntList& Result) {
    candidates_.Clear();
    if (exact_) {
      Probe(ExactHash(X, Y), RecNo, X, Y);
    } else {
      std::int64_t cx = 0;
      std::int64_t cy = 0;
      if (!CellOf(X, distance_, cx) || !CellOf(Y, distance_, cy)) throw Exception(kNearPointsDistanceTooSmallText);
      // Cells whose hashes fall on one seed share their walk: it is made once.
      std::uint64_t seeds[9];
      int walked = 0;
      for (std::int64_t i = -1; i <= 1; ++i) {
        for (std::int64_t j = -1; j <= 1; ++j) {
          const std::int64_t hash = CellHash(cx + i, cy + j);
          const std::uint64_t seed = table_.Seed(hash);
          if (std::find(seeds, seeds + walked, seed) != seeds + walked) continue;
          seeds[walked++] = seed;
          Probe(hash, RecNo, X, Y);
        }
      }
    }
    if (candidates_.Count() == 0) return;
    Result.Add(RecNo);
    for (std::int32_t k = 0; k < candidates_.Count(); ++k) Result.Add(candidates_.Get(k));
    Result.Add(0);
  }

private:
  struct TPlace {
    double X;
    double Y;
  };

  void Probe(std::int64_t Hash, std::int32_t RecNo, double X, double Y) {
    table_.Walk(Hash, [&](std::uint32_t Entry) {
      const std::size_t k = Entry - 1;
      const std::int32_t other = recNos_[k];
      if (other == RecNo) return;
      const TPlace& place = places_[k];
      if (exact_) {
        if (place.X == X && place.Y == Y) candidates_.Add(other);
        return;
      }
      const double dx = place.X - X;
      const double dy = place.Y - Y;
      if (std::sqrt(dx * dx + dy * dy) < distance_ && candidates_.IndexOf(other) < 0) candidates_.Add(other);
    });
  }

  double distance_;
  bool exact_;
  TTable table_;
  // By entry number - 1.
  std::vector<std::int32_t> recNos_;
  std::vector<TPlace> places_;
  TIntList candidates_{kCandidateStep};
};

// Visit(record number, X, Y) for every record of Punkty.dat whose archive
// flag is 0, read kBlock records at a time; the bar follows the record
// numbers. A block that cannot be read raises the read error; one that
// comes back short is the last.
template <typename TVisit>
void ScanActivePoints(TDataFile& File, TProgressWnd& Window, TVisit&& Visit) {
  if (File.RecSize != PointRecSize) throw Exception(kNearPointsReadErrorText);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlock) * PointRecSize);
  const std::int32_t records = FileLen(File);
  for (std::int32_t first = 1; first < records; first += kBlock) {
    const std::int32_t want = std::min(kBlock, records - first);
    DBErrorCode = DBErrNone;
    const std::int32_t got = GetRecBlock(File, first, want, block.data());
    if (DBErrorCode != DBErrNone || got < 0 || got > want) throw Exception(kNearPointsReadErrorText);
    for (std::int32_t i = 0; i < got; ++i) {
      const std::int32_t recNo = first + i;
      if (recNo % kProgressStep == 0) Window.Bar->SetPosition(recNo);
      const std::uint8_t* bytes = block.data() + static_cast<std::size_t>(i) * PointRecSize;
      if (bytes[kArchiveByte] == RecordActive) Visit(recNo, GetF64(bytes + kXByte), GetF64(bytes + kYByte));
    }
    if (got < want) break;
  }
}

// Visit(record number, X, Y) for every entry of Subset that names a record
// of Punkty.dat, each record once (at its first entry: a point listed twice,
// as the corner of two parcels, would else have two groups and be listed
// twice in its neighbours' groups); the bar follows the positions in the
// list. An entry outside the file is left out; a record of the file that
// cannot be read raises the read error.
template <typename TVisit>
void ScanSubset(TPointsService& Points, const TIntList& Subset, TProgressWnd& Window, TVisit&& Visit) {
  const std::int32_t records = FileLen(Points.Base.Points);
  std::vector<bool> taken(static_cast<std::size_t>(std::max(records, 0)), false);
  for (std::int32_t i = 0; i < Subset.Count(); ++i) {
    if (i % kProgressStep == 0) Window.Bar->SetPosition(i);
    const std::int32_t recNo = Subset.Get(i);
    if (recNo < 1 || recNo >= records || taken[static_cast<std::size_t>(recNo)]) continue;
    taken[static_cast<std::size_t>(recNo)] = true;
    TPointRecord point;
    if (!Points.ReadPoint(recNo, point)) throw Exception(kNearPointsReadErrorText);
    Visit(recNo, point.X, point.Y);
  }
}

}  // namespace nearpoints

TNearPointsService::TNearPointsService(TPointsService& Points) : points_(Points) {}

void TNearPointsService::FindNearPoints(const TIntList* Subset, TIntList& Result, double Distance) {
  using namespace nearpoints;
  TDataBase& base = points_.Base;
  TReadScope transaction(base, TChangeScope::TFiles::Points);
  TDataFile& file = base.Points;

  // The table has room for more points than a pass can put in: for the
  // whole base at least one slot more than the file has records, whatever
  // its header says of the records not in use.
  const std::int32_t maximum = Subset != nullptr ? Subset->Count() : FileLen(file);
  std::int64_t slots = 0;
  std::int64_t points = 0;
  if (Subset != nullptr) {
    points = Subset->Count();
    slots = points + kSpareSlots;
  } else {
    const std::int64_t records = std::max<std::int64_t>(FileLen(file), 0);
    points = std::clamp<std::int64_t>(UsedRecs(file), 0, records);
    slots = std::max(points * kSlotsPerPoint + kSpareSlots, records + kSpareSlots);
  }
  TSearch search(Distance, slots, points);

  auto window = platform::MakeForm<TProgressWnd>(kReadingCaption, maximum);
  window->Show();
  if (ProgressShown) ProgressShown(*window);
  auto scan = [&](auto&& Visit) {
    if (Subset != nullptr) {
      ScanSubset(points_, *Subset, *window, Visit);
    } else {
      ScanActivePoints(file, *window, Visit);
    }
  };

  scan([&](std::int32_t RecNo, double X, double Y) { search.Insert(RecNo, X, Y); });

  window->Reset(kSearchingCaption, maximum);
  window->Bar->SetPosition(0);
  if (ProgressShown) ProgressShown(*window);

  scan([&](std::int32_t RecNo, double X, double Y) { search.AddGroup(RecNo, X, Y, Result); });
}
