#include "exchange/text/elemhash.h"

#include <cmath>
#include <cstdlib>

#include "objects/saverecord.h"

namespace {

// A lookup gives up after this many probes per slot of the table: with at
// most two thirds of the slots taken an empty one comes long before, so the
// limit only bounds a table that was filled beyond its size.
constexpr std::int64_t kProbesPerSlot = 8;

std::int64_t ProbeLimit(std::size_t TableSize) {
  return static_cast<std::int64_t>(TableSize) * kProbesPerSlot + 64;
}

// round(frac(V) · Scale) as a 32-bit integer; 0 for a value that is not
// finite.
std::int32_t FracPart(double V, double Scale) {
  if (!std::isfinite(V)) return 0;
  double Whole = 0;
  const double F = std::modf(V, &Whole);
  return static_cast<std::int32_t>(std::lround(F * Scale));
}

}  // namespace

bool TElemC::Same(const TElemC& O) const {
  if (Kind != O.Kind || X1 != O.X1 || Y1 != O.Y1) return false;
  switch (Kind) {
    case 0:
      return X2 == O.X2 && Y2 == O.Y2;
    case 1:
      return X2 == O.X2 && Y2 == O.Y2 && Radius == O.Radius;
    case 2:
      return Radius == O.Radius;
    case kElemText:
      return Angle == O.Angle && Symbol == O.Symbol;
    default:
      return true;
  }
}

std::uint32_t TProbeSequence::Next() {
  state_ = state_ * 134775813u + 1u;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * size_) >> 32);
}

TElemHash::TElemHash(std::int64_t Capacity, std::int32_t N, bool Line) : n_(N < 1 ? 1 : N), line_(Line) {
  if (Capacity < 1) Capacity = 1;
  const std::int64_t Size = Capacity + Capacity / 2;
  table_.assign(static_cast<std::size_t>(Size), -1);
  elements_.reserve(static_cast<std::size_t>(Capacity < 10000 ? Capacity : 10000));
}

double TElemHash::Round(double X) const {
  const double Scaled = X * n_;
  return (X > 0 ? std::trunc(Scaled + 0.5) : std::trunc(Scaled - 0.5)) / n_;
}

std::uint32_t TElemHash::HomeSlot(double X1r, double Y1r) const {
  // The sum is a 32-bit integer as the key always was: both parts stay
  // below 10^8 in magnitude.
  const std::int32_t Sum = FracPart(0.01 * X1r, 10000.0) + FracPart(0.01 * Y1r, 100000000.0);
  const std::uint32_t Magnitude = Sum < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(Sum))
                                          : static_cast<std::uint32_t>(Sum);
  return static_cast<std::uint32_t>(Magnitude % table_.size());
}

TElemC TElemHash::ElementOf(const ObjectSaveRecord& Rec) const {
  TElemC E;
  E.Kind = line_ ? static_cast<std::uint8_t>(Rec.GetKindByte() & 7) : kElemText;
  E.Index = static_cast<std::int32_t>(Rec.GetIndex());
  E.X1 = Round(Rec.GetDouble(kRecP1X));
  E.Y1 = Round(Rec.GetDouble(kRecP1Y));
  if (E.Kind == 0 || E.Kind == 1) {
    E.X2 = Round(Rec.GetDouble(kRecP2X));
    E.Y2 = Round(Rec.GetDouble(kRecP2Y));
  }
  if (E.Kind == 0 && (E.X1 < E.X2 || (E.X1 == E.X2 && E.Y1 < E.Y2))) {
    std::swap(E.X1, E.X2);
    std::swap(E.Y1, E.Y2);
  }
  if (E.Kind == 1 || E.Kind == 2) E.Radius = Round(Rec.GetRadius());
  if (E.Kind == kElemText) {
    E.Angle = static_cast<float>(Round(Rec.GetAngle()));
    E.Symbol = Rec.GetKindByte() == kTextKindSymbol;
  }
  return E;
}

std::int64_t TElemHash::FindSlot(const TElemC& E) const {
  const std::uint32_t Size = static_cast<std::uint32_t>(table_.size());
  std::uint32_t Slot = HomeSlot(E.X1, E.Y1);
  TProbeSequence Probes(Slot, Size);
  const std::int64_t Limit = ProbeLimit(table_.size());
  for (std::int64_t I = 0; I < Limit; ++I) {
    const std::int32_t V = table_[Slot];
    if (V == -1) return -1;
    if (V >= 0 && elements_[static_cast<std::size_t>(V)].Same(E)) return Slot;
    Slot = Probes.Next();
  }
  return -1;
}

void TElemHash::Insert(const ObjectSaveRecord& Rec) {
  // One slot stays empty, so that every lookup ends.
  if (elements_.size() + 1 >= table_.size()) throw EHashTableOverflow(kHashOverflowMessage);
  const TElemC E = ElementOf(Rec);
  const std::uint32_t Size = static_cast<std::uint32_t>(table_.size());
  std::uint32_t Slot = HomeSlot(E.X1, E.Y1);
  TProbeSequence Probes(Slot, Size);
  const std::int64_t Limit = ProbeLimit(table_.size());
  for (std::int64_t I = 0; I < Limit; ++I) {
    if (table_[Slot] < 0) {
      table_[Slot] = static_cast<std::int32_t>(elements_.size());
      elements_.push_back(E);
      return;
    }
    Slot = Probes.Next();
  }
  throw EHashTableOverflow(kHashOverflowMessage);
}

std::int32_t TElemHash::Lookup(const ObjectSaveRecord& Rec) const {
  const std::int64_t Slot = FindSlot(ElementOf(Rec));
  return Slot < 0 ? -1 : elements_[static_cast<std::size_t>(table_[static_cast<std::size_t>(Slot)])].Index;
}

std::int32_t TElemHash::Take(const ObjectSaveRecord& Rec) {
  const std::int64_t Slot = FindSlot(ElementOf(Rec));
  if (Slot < 0) return -1;
  const std::int32_t Index = elements_[static_cast<std::size_t>(table_[static_cast<std::size_t>(Slot)])].Index;
  table_[static_cast<std::size_t>(Slot)] = -2;
  return Index;
}
