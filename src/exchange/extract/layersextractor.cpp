#include "exchange/extract/layersextractor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "exchange/sublayer/exchangefile.h"
#include "exchange/text/textnumbers.h"
#include "foundation/errors.h"
#include "foundation/geometry/realgeom.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"

namespace closedarea_search {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The search point lies this far north-east of the point asked, so that the
// ray stays off exactly stored vertices.
constexpr double kRayOffset = 0.0000123456;
// Chords per full turn: √(|R| × k) + 5, at most kMaxChords; coarse for the
// ray test, fine for the area of an arc.
constexpr double kCoarseChords = 400.0;
constexpr double kFineChords = 8100.0;
constexpr double kMaxChords = 2000.0;
// Node-index slots per entry, and the entries the table is sized beyond
// what was loaded.
constexpr double kSlotsPerEntry = 2.4;
constexpr std::size_t kSpareEntries = 100;
// The most entries a header count reserves room for ahead of loading (a
// hostile count must not allocate the memory of the machine).
constexpr std::int64_t kMaxReserve = 1 << 20;
// A probe sequence longer than this many rounds of the table meets no
// empty slot: the index is full.
constexpr std::size_t kProbeRounds = 16;

// Width of the text field of a report line, and of its coordinates.
constexpr std::size_t kReportTextWidth = 15;
constexpr int kReportCoordWidth = 4;

struct TPt {
  double X = 0;
  double Y = 0;
};

bool Same(const TPt& A, const TPt& B) { return A.X == B.X && A.Y == B.Y; }
TPt First(const TSegment& S) { return TPt{S.X1, S.Y1}; }
TPt Second(const TSegment& S) { return TPt{S.X2, S.Y2}; }

bool FitsCoordinate(double V) { return std::isfinite(V) && std::fabs(V) <= kMaxRecordCoordinate; }

// The centre of an arc: left of the chord P1 → P2 for R > 0, right of it
// otherwise; the arc runs counterclockwise from P1 to P2 about it. False
// for coincident points or a chord longer than the widened diameter.
bool ArcCentre(const TSegment& S, TPt& C) {
  TRealPoint centre{};
  const TRealPoint p1{S.X1, S.Y1};
  const TRealPoint p2{S.X2, S.Y2};
  const bool ok = S.R > 0 ? CircleCenterThroughTwoPoints(p2, p1, S.R, centre)
                          : CircleCenterThroughTwoPoints(p1, p2, -S.R, centre);
  if (ok) C = TPt{centre.X, centre.Y};
  return ok;
}

// Polar angle of P about C from the +Y direction towards +X, in [0, 2π).
double PolarAngle(const TPt& C, const TPt& P) {
  double a = std::atan2(P.X - C.X, P.Y - C.Y);
  if (a < 0) a += kTwoPi;
  return a;
}

TPt OnCircle(const TPt& C, double R, double A) { return TPt{C.X + R * std::sin(A), C.Y + R * std::cos(A)}; }

double ChordStep(double R, double K) { return kTwoPi / std::min(std::sqrt(std::fabs(R) * K) + 5.0, kMaxChords); }

// The two angles of an arc, the start unwrapped below the end.
void ArcAngles(const TSegment& S, const TPt& C, double& A1, double& A2) {
  A1 = PolarAngle(C, First(S));
  A2 = PolarAngle(C, Second(S));
  if (A1 > A2) A1 -= kTwoPi;
}

// The chords of an arc from its stored first point to the point computed
// for the end angle.
template <class TVisit>
void ArcChords(const TSegment& S, const TPt& C, double K, TVisit Visit) {
  const double r = std::fabs(S.R);
  const double step = ChordStep(S.R, K);
  double a1 = 0;
  double a2 = 0;
  ArcAngles(S, C, a1, a2);
  TPt prev = First(S);
  double a = a1;
  do {
    a = std::min(a + step, a2);
    const TPt next = OnCircle(C, r, a);
    Visit(prev, next);
    prev = next;
  } while (a != a2);
}

// The coarse chords of a whole circle from the point at angle 0.
template <class TVisit>
void CircleChords(const TSegment& S, TVisit Visit) {
  const TPt c = First(S);
  const double step = ChordStep(S.R, kCoarseChords);
  TPt prev{c.X, c.Y + S.R};
  double a = 0;
  do {
    a = std::min(a + step, kTwoPi);
    const TPt next = OnCircle(c, S.R, a);
    Visit(prev, next);
    prev = next;
  } while (a != kTwoPi);
}

TPt ArcMidpoint(const TSegment& S, const TPt& C) {
  double a1 = 0;
  double a2 = 0;
  ArcAngles(S, C, a1, a2);
  return OnCircle(C, std::fabs(S.R), (a1 + a2) / 2.0);
}

// Whether the ray from P towards growing Y may meet the circle of C and R.
bool ArcBoxHit(const TPt& P, const TPt& C, double R) { return C.X - R <= P.X && P.X <= C.X + R && C.Y + R >= P.Y; }

// The other end of S than End.
TPt OtherEnd(const TSegment& S, const TPt& End) { return Same(First(S), End) ? Second(S) : First(S); }

// Twice the signed area term of an arc walked from Q: the fine chords from
// P1 to P2 (X shifted by X1 for precision), forwards when Q is P1.
double ArcAreaTerm(const TSegment& D, const TPt& C, const TPt& Q) {
  double acc = 0;
  ArcChords(D, C, kFineChords, [&](const TPt& A, const TPt& B) { acc += (A.Y - B.Y) * ((A.X - D.X1) + (B.X - D.X1)); });
  acc += 2.0 * D.X1 * (D.Y1 - D.Y2);
  return Same(Q, First(D)) ? acc : -acc;
}

// The turn classes at a node, in the order of the angle from the candidate
// counterclockwise to the edge back.
enum class TTurn : std::uint8_t { None, Acute, Right, Obtuse, Reflex, Wide };

double TurnAngle(TTurn Class, double Value) {
  switch (Class) {
    case TTurn::Acute:
      return std::atan(Value);
    case TTurn::Right:
      return kPi / 2.0;
    case TTurn::Obtuse:
      return kPi + std::atan(Value);
    case TTurn::Reflex:
      return 3.0 * kPi / 2.0;
    case TTurn::Wide:
      return kTwoPi + std::atan(Value);
    case TTurn::None:
      break;
  }
  return 0;
}

}  // namespace closedarea_search

using namespace closedarea_search;

std::string ExtractionMessage(int Code) {
  switch (Code) {
    case kNoContinuation:
    case kNoCrossing:
      return "Brak kontynuacji połączenia";
    case kOverlappingElements:
      return "Połączenia się nakładają";
    case kAngleSumMismatch:
      return "Niezgodna suma kątów";
    case kElementUsedThrice:
      return "Błędne ułożenie obrysu";
    case kSegmentOfThreeLots:
      return "Połączenie należy do więcej niż 2 działek";
    case kBadLotNumber:
      return "Błędny numer działki";
    case kRepeatedLotNumber:
      return "Powtarzający się numer działki";
    case kRepeatedPointNumber:
      return "Powtarzający się numer punktu";
    case kBadPointNumber:
      return "Błędny numer punktu";
    case kPointElsewhere:
      return "Punkt taki istnieje w bazie i ma inne współrzędne";
    case kNoPointNumber:
      return "Brak numeru punktu";
    case kReservedPointNumber:
      return "Zarezerwowany numeru punktu";
    case kOutOfMemory:
      return "Brak pamięci";
    case kJustificationOrPointer:
      return "Niedozwolona justyfikacja lub odnośnik";
    default:
      return {};
  }
}

// --- TEntryIndex ---

void TEntryIndex::Allocate(std::size_t Slots) { slots_.assign(Slots, -1); }

void TEntryIndex::Empty() { std::fill(slots_.begin(), slots_.end(), -1); }

void TEntryIndex::Free() {
  slots_.clear();
  slots_.shrink_to_fit();
}

void TEntryIndex::Insert(std::uint32_t Home, std::int32_t Entry) {
  if (slots_.empty()) throw EInternalError("TEntryIndex.Insert: brak miejsca w indeksie");
  const auto size = static_cast<std::uint32_t>(slots_.size());
  std::uint32_t slot = Home % size;
  TProbeSequence probe(Home, size);
  const std::size_t limit = slots_.size() * kProbeRounds + 64;
  for (std::size_t n = 0; slots_[slot] != -1; ++n) {
    if (n >= limit) throw EInternalError("TEntryIndex.Insert: brak miejsca w indeksie");
    slot = probe.Next();
  }
  slots_[slot] = Entry;
}

TEntryIndex::TCursor::TCursor(const TEntryIndex& Index, std::uint32_t Home)
    : index_(Index),
      probe_(Home, static_cast<std::uint32_t>(Index.slots_.size())),
      slot_(Index.slots_.empty() ? 0 : Home % static_cast<std::uint32_t>(Index.slots_.size())),
      ended_(Index.slots_.empty()) {}

std::int32_t TEntryIndex::TCursor::Next() {
  if (ended_) return -1;
  if (first_) {
    first_ = false;
  } else {
    slot_ = probe_.Next();
  }
  const std::int32_t entry = index_.slots_[slot_];
  // A sequence that meets no empty slot in many rounds of a full index ends
  // there, as an empty slot would end it.
  if (entry == -1 || ++visited_ > index_.slots_.size() * kProbeRounds + 64) {
    ended_ = true;
    return -1;
  }
  return entry;
}

// --- TLayersExtractor ---

// The state of one search: the ray and the walk.
struct TLayersExtractor::TSearch {
  TPt P;
  double Nearest = 0;
  bool NoCrossing = true;
  std::size_t NearestEntry = 0;
  std::size_t Tested = 0;
  bool Upwards = false;

  // Whether the piece A → B crosses the line X = P.X at or beyond P; the
  // nearest crossing is kept, exact ties keeping the earlier candidate.
  void RayHit(const TPt& A, const TPt& B) {
    if (!((A.X <= P.X && B.X >= P.X) || (A.X >= P.X && B.X <= P.X)) || A.X == B.X) return;
    const double t = ((B.Y - P.Y) * (A.X - P.X) - (A.Y - P.Y) * (B.X - P.X)) / (A.X - B.X);
    if (t >= 0 && (NoCrossing || t < Nearest)) {
      Nearest = t;
      NoCrossing = false;
      NearestEntry = Tested;
      Upwards = A.X < B.X;
    }
  }
};

TLayersExtractor::TLayersExtractor() = default;

TLayersExtractor::~TLayersExtractor() { AbandonErrorReport(); }

std::uint32_t TLayersExtractor::NodeHome(double X, double Y, std::size_t Slots) {
  if (Slots == 0) return 0;
  double whole = 0;
  const double fx = std::modf(X * 0.01, &whole);
  const double fy = std::modf(Y * 0.01, &whole);
  // Finite coordinates within the record bounds give fractions below one:
  // both rounded terms fit 64 bits; anything else counts as 0.
  const auto term = [](double F, double Scale) -> std::int64_t {
    const double v = std::nearbyint(F * Scale);
    return std::isfinite(v) ? static_cast<std::int64_t>(v) : 0;
  };
  const std::int64_t h = std::llabs(term(fx, 10000.0) + term(fy, 100000000.0));
  return static_cast<std::uint32_t>(h % static_cast<std::int64_t>(Slots));
}

std::size_t TLayersExtractor::NodeSlotsFor(std::size_t Entries) {
  return static_cast<std::size_t>(std::floor(static_cast<double>(Entries + kSpareEntries) * kSlotsPerEntry));
}

double TLayersExtractor::Key(const TSegment& S, TSearchMode Mode) const {
  if (Mode == TSearchMode::Building && S.Kind == kLineKindCircle) return S.X1 - S.R;
  return std::min(S.X1, S.X2);
}

void TLayersExtractor::SortSegments(TSearchMode Mode) {
  keys_.resize(segments_.size());
  for (std::size_t i = 0; i < segments_.size(); ++i) keys_[i] = Key(segments_[i], Mode);
  // A quicksort with the middle entry as pivot. The smaller part is sorted
  // by recursion and the larger by the loop, which leaves the same order as
  // recursing into both and keeps the depth logarithmic.
  const auto swapAt = [this](std::ptrdiff_t I, std::ptrdiff_t J) {
    std::swap(keys_[static_cast<std::size_t>(I)], keys_[static_cast<std::size_t>(J)]);
    std::swap(segments_[static_cast<std::size_t>(I)], segments_[static_cast<std::size_t>(J)]);
  };
  const auto sort = [this, &swapAt](auto& Self, std::ptrdiff_t L, std::ptrdiff_t R) -> void {
    while (L < R) {
      std::ptrdiff_t i = L;
      std::ptrdiff_t j = R;
      const double pivot = keys_[static_cast<std::size_t>(L + (R - L) / 2)];
      do {
        while (keys_[static_cast<std::size_t>(i)] < pivot) ++i;
        while (keys_[static_cast<std::size_t>(j)] > pivot) --j;
        if (i <= j) {
          swapAt(i, j);
          ++i;
          --j;
        }
      } while (i <= j);
      if (j - L < R - i) {
        if (L < j) Self(Self, L, j);
        L = i;
      } else {
        if (i < R) Self(Self, i, R);
        R = j;
      }
    }
  };
  if (!segments_.empty()) sort(sort, 0, static_cast<std::ptrdiff_t>(segments_.size()) - 1);
}

void TLayersExtractor::LoadSegments(TLayerStore& Store, TWarstwaFile* Layer, TSearchMode Mode, int Sublayer) {
  FreeSegments();
  TWarstwaHeader header;
  if (Sublayer != kAllSublayers) Store.ReadPodwarstwaHeader(Layer, Sublayer, header);
  // The header's count only reserves room: the table grows with what the
  // file yields, so a stale count loses nothing.
  const std::int64_t expected = std::clamp<std::int64_t>(header.Live, 0, kMaxReserve);
  segments_.reserve(static_cast<std::size_t>(expected) + kSpareEntries);

  ObjectSaveRecord rec;
  for (int rc = DBInt::ReadCurrent(Store, Layer, rec); rc == kDBOk; rc = DBInt::ReadRecord(Store, Layer, rec)) {
    const bool sublayerOk = Sublayer == kAllSublayers || rec.GetSublayer() == static_cast<std::uint8_t>(Sublayer);
    TSegment s;
    s.X1 = rec.GetDouble(kRecP1X);
    s.Y1 = rec.GetDouble(kRecP1Y);
    s.X2 = rec.GetDouble(kRecP2X);
    s.Y2 = rec.GetDouble(kRecP2Y);
    const double r = rec.GetDouble(kRecRadius);
    const std::uint8_t kind = rec.GetKindByte() % 8;
    // A damaged record (a coordinate or radius that is not a number or lies
    // beyond any map) is passed over like the other loaders do.
    const bool fits = FitsCoordinate(s.X1) && FitsCoordinate(s.Y1) && FitsCoordinate(s.X2) && FitsCoordinate(s.Y2) &&
                      FitsCoordinate(r);
    if (sublayerOk && fits && !(s.X1 == s.X2 && s.Y1 == s.Y2)) {
      s.Element = rec.GetIndex();
      if (Mode == TSearchMode::Building) {
        s.R = r;
        s.Kind = kind;
      }
      segments_.push_back(s);
      largestExtent_ = std::max(largestExtent_, kind == kLineKindLine ? std::fabs(s.X1 - s.X2) : 2.0 * std::fabs(r));
    }
    rec.Clear();
  }

  SortSegments(Mode);
  nodes_.Allocate(NodeSlotsFor(segments_.size()));
  const std::size_t slots = nodes_.Slots();
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    const TSegment& s = segments_[i];
    const auto entry = static_cast<std::int32_t>(i + 1);
    nodes_.Insert(NodeHome(s.X1, s.Y1, slots), entry);
    nodes_.Insert(NodeHome(s.X2, s.Y2, slots), entry);
  }
}

void TLayersExtractor::FreeSegments() {
  segments_.clear();
  segments_.shrink_to_fit();
  keys_.clear();
  keys_.shrink_to_fit();
  nodes_.Free();
  largestExtent_ = 0;
}

void TLayersExtractor::CandidateRange(double X, std::size_t& Lo, std::size_t& Hi) const {
  // The 1-based position of the last key below V (0 when none).
  const auto lastBelow = [this](double V) {
    return static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), V) - keys_.begin());
  };
  const std::size_t a = lastBelow(X - largestExtent_);
  Lo = a > 2 ? a - 1 : 1;
  Hi = std::min(segments_.size(), lastBelow(X) + 2);
}

int TLayersExtractor::FindClosedAreas(double& Area, TSearchMode Mode, double X, double Y, bool Collect,
                                      std::vector<std::uint32_t>& Elements) {
  Area = 0;
  bool arcMet = false;
  double angleSum = 0;
  std::int64_t edges = 0;
  if (!std::isfinite(X) || !std::isfinite(Y)) return kNoCrossing;
  const bool building = Mode == TSearchMode::Building;
  const auto isArc = [building](const TSegment& S) { return building && S.Kind == kLineKindArc; };
  const auto isCircle = [building](const TSegment& S) { return building && S.Kind == kLineKindCircle; };

  // The ray.
  TSearch ray;
  ray.P = TPt{X + kRayOffset, Y + kRayOffset};
  std::size_t lo = 0;
  std::size_t hi = 0;
  CandidateRange(ray.P.X, lo, hi);
  for (std::size_t e = lo; e <= hi; ++e) {
    const TSegment& s = segments_[e - 1];
    ray.Tested = e;
    const auto hit = [&ray](const TPt& A, const TPt& B) { ray.RayHit(A, B); };
    if (isArc(s)) {
      TPt c;
      if (ArcCentre(s, c) && ArcBoxHit(ray.P, c, std::fabs(s.R))) ArcChords(s, c, kCoarseChords, hit);
    } else if (isCircle(s)) {
      if (ArcBoxHit(ray.P, First(s), s.R)) CircleChords(s, hit);
    } else if (!building || s.Kind == kLineKindLine) {
      ray.RayHit(First(s), Second(s));
    }
  }
  if (ray.NoCrossing) return kNoCrossing;

  // The start element and the first edge; the walk keeps P on its left.
  const std::size_t start = ray.NearestEntry;
  const TSegment& first = segments_[start - 1];
  if (isCircle(first)) {
    Area = kPi * first.R * first.R;
    return kAreaFound;
  }
  TPt q = ray.Upwards ? First(first) : Second(first);
  TPt a = q;
  TPt b = OtherEnd(first, q);
  TPt centre;
  if (isArc(first) && ArcCentre(first, centre)) {
    arcMet = true;
    a = ArcMidpoint(first, centre);
  }
  std::size_t current = start;
  if (!building && WriteVertex) WriteVertex(q.X, q.Y);
  // Building mode: uses of each entry in this search (the use list).
  std::vector<std::pair<std::size_t, std::uint8_t>> uses;
  const auto useOf = [&uses](std::size_t Entry) -> std::uint8_t& {
    for (auto& u : uses)
      if (u.first == Entry) return u.second;
    uses.emplace_back(Entry, 0);
    return uses.back().second;
  };

  for (;;) {
    // The sharpest left turn at B among the elements that meet there.
    std::size_t choice = 0;
    TTurn bestClass = TTurn::None;
    double bestValue = 0;
    TEntryIndex::TCursor cursor(nodes_, NodeHome(b.X, b.Y, nodes_.Slots()));
    for (std::int32_t n = cursor.Next(); n != -1; n = cursor.Next()) {
      if (n < 1 || static_cast<std::size_t>(n) > segments_.size()) continue;
      const auto entry = static_cast<std::size_t>(n);
      const TSegment& e = segments_[entry - 1];
      TPt e1 = First(e);
      TPt e2 = Second(e);
      if (!Same(e1, b) && !Same(e2, b)) continue;
      if (isCircle(e)) continue;
      TPt c1 = e1;
      TPt c2 = e2;
      TPt ec;
      const bool arc = isArc(e) && ArcCentre(e, ec);
      TPt m;
      if (arc) {
        m = ArcMidpoint(e, ec);
        if (Same(e1, q) || Same(e2, q)) {
          c2 = Same(e1, q) ? e2 : e1;
          c1 = m;
        }
      }
      if ((Same(c1, a) && Same(c2, b)) || (Same(c1, b) && Same(c2, a))) continue;
      if (arc) {
        if (Same(e1, b))
          e2 = m;
        else
          e1 = m;
      }
      if (entry == current) continue;
      for (int end = 0; end < 2; ++end) {
        if (!Same(end == 0 ? e1 : e2, b)) continue;
        const TPt nEnd = end == 0 ? e2 : e1;
        const double ux = a.X - b.X;
        const double uy = a.Y - b.Y;
        const double vx = nEnd.X - b.X;
        const double vy = nEnd.Y - b.Y;
        const double cross = vy * ux - uy * vx;
        const double dot = uy * vy + ux * vx;
        if (cross == 0 && dot > 0) return kOverlappingElements;
        TTurn cls = TTurn::None;
        double value = 0;
        if (cross > 0 && dot > 0) {
          cls = TTurn::Acute;
          value = cross / dot;
        } else if (cross > 0 && dot == 0) {
          cls = TTurn::Right;
        } else if (dot < 0) {
          cls = TTurn::Obtuse;
          value = cross / dot;
        } else if (cross < 0 && dot == 0) {
          cls = TTurn::Reflex;
        } else if (cross < 0 && dot > 0) {
          cls = TTurn::Wide;
          value = cross / dot;
        }
        if (cls == TTurn::None) continue;
        if (choice == 0 || cls < bestClass || (cls == bestClass && value < bestValue)) {
          choice = entry;
          bestClass = cls;
          bestValue = value;
        }
      }
    }
    if (choice == 0) return kNoContinuation;
    angleSum += TurnAngle(bestClass, bestValue);

    TSegment& chosen = segments_[choice - 1];
    if (building) {
      std::uint8_t& used = useOf(choice);
      if (used >= 2) return kElementUsedThrice;
      ++used;
    } else {
      if (chosen.Uses > 1) return kSegmentOfThreeLots;
      ++chosen.Uses;
    }
    if (Collect) Elements.push_back(chosen.Element);

    // Advance along the choice; B' is the node just left.
    const TPt left = b;
    TPt cc;
    if (isArc(chosen) && ArcCentre(chosen, cc)) {
      arcMet = true;
      a = ArcMidpoint(chosen, cc);
      b = OtherEnd(chosen, left);
    } else {
      a = left;
      b = OtherEnd(chosen, left);
    }
    // The area term of the element just walked, begun at Q.
    const TSegment& walked = segments_[current - 1];
    TPt dc;
    if (isArc(walked) && ArcCentre(walked, dc))
      Area += ArcAreaTerm(walked, dc, q);
    else
      Area += (q.Y - left.Y) * (q.X + left.X);
    ++edges;
    current = choice;
    q = left;
    if (!building && WriteVertex) WriteVertex(q.X, q.Y);
    if (choice == start) break;
  }

  if (std::fabs(angleSum - kPi * static_cast<double>(edges - 2)) <= kPi / 3.0 || arcMet) {
    Area = std::fabs(Area) * 0.5;
    return kAreaFound;
  }
  return kAngleSumMismatch;
}

// --- The error report ---

bool TLayersExtractor::CreateErrorReport(const std::string& Path) {
  AbandonErrorReport();
  report_ = std::make_unique<TExchangeOutFile>(Path);
  if (report_->Create()) return true;
  report_.reset();
  return false;
}

void TLayersExtractor::CloseErrorReport() {
  if (!report_) return;
  std::unique_ptr<TExchangeOutFile> report = std::move(report_);
  report->Close();
}

void TLayersExtractor::AbandonErrorReport() noexcept {
  if (report_) report_->Abandon();
  report_.reset();
}

void TLayersExtractor::WriteReportLine(const std::string& Line) {
  ErrorFlag = true;
  if (!report_) throw EInternalError("TLayersExtractor: raport nie jest otwarty");
  report_->WriteLine(platform::Utf8ToCp1250(Line));
}

void TLayersExtractor::WriteErrorMessage(int Code) { WriteReportLine(ExtractionMessage(Code)); }

void TLayersExtractor::WriteErrorLine(const std::string& Text, double X, double Y, int Code) {
  std::string line = platform::Utf8ToCp1250(Text);
  if (line.size() < kReportTextWidth) line.insert(0, kReportTextWidth - line.size(), ' ');
  line += " X:";
  AppendFixed(line, X, kReportCoordWidth, Decimals);
  line += " Y:";
  AppendFixed(line, Y, kReportCoordWidth, Decimals);
  line += "  ";
  line += platform::Utf8ToCp1250(ExtractionMessage(Code));
  ErrorFlag = true;
  if (!report_) throw EInternalError("TLayersExtractor: raport nie jest otwarty");
  report_->WriteLine(line);
}
