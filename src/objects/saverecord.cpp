/*
 * Encodes graphic objects into fixed-size byte records, decodes them again and turns a stored
 * record back into an object. Setters write fields at fixed offsets after a range or value check,
 * and those that cut a value also raise a flag on the record. For reading, a kind byte and a few
 * other fields select a record class, and that class indexes a process-wide table of factories,
 * one of which builds the object. A class's factory must therefore be registered before a record
 * of that class is turned into an object.
 */
#include "objects/saverecord.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/errors.h"
#include "foundation/geometry/rounding.h"
#include "foundation/storage/bytes.h"
#include "objects/grobj.h"
#include "platform/files/codepage.h"

namespace {

// Relies on WysKatSymbol being the last enumerator: None is 0 and WysKatSymbol 14, giving 15
// slots. A class added after it would be refused by ClassSlot.
constexpr std::size_t kClassCount = static_cast<std::size_t>(TRecordClass::WysKatSymbol) + 1;

// The virtual constructors, indexed by class; filled at start-up.
std::array<TRecordFactory, kClassCount>& Registry() {
  // Constructed on the first call, so it is ready however early a registration runs. No lock
  // guards the entries.
  static std::array<TRecordFactory, kClassCount> registry;
  return registry;
}

// Turns a class into a table index and throws for a value outside the enum. None passes as slot 0,
// so callers that must not look it up test for it first.
std::size_t ClassSlot(TRecordClass C) {
  const auto slot = static_cast<std::size_t>(C);
  if (slot >= kClassCount) throw EInternalError(FormatMessage("Nieznana klasa obiektu %zu", slot));
  return slot;
}

}  // namespace

ObjectSaveRecord ObjectSaveRecord::FromBytes(std::span<const std::uint8_t> Bytes) {
  if (Bytes.size() != kSize)
    throw EInternalError(FormatMessage("Zapis obiektu: %zu bajtów zamiast %zu", Bytes.size(), kSize));
  ObjectSaveRecord rec;
  std::memcpy(rec.bytes_.data(), Bytes.data(), kSize);
  return rec;
}

void ObjectSaveRecord::Clear() {
  bytes_.fill(0);
  truncated_ = false;
}

void ObjectSaveRecord::FieldOutside(std::size_t Off, std::size_t Size) {
  throw EInternalError(FormatMessage("Zapis obiektu: pole %zu+%zu poza rekordem", Off, Size));
}

void ObjectSaveRecord::SetByte(std::size_t Off, std::uint8_t V) {
  CheckRange(Off, 1);
  bytes_[Off] = V;
}

void ObjectSaveRecord::SetWord(std::size_t Off, std::uint16_t V) {
  // The check precedes the write, so a call that throws leaves the record as it was.
  CheckRange(Off, 2);
  PutU16(bytes_.data() + Off, V);
}

void ObjectSaveRecord::SetLong(std::size_t Off, std::uint32_t V) {
  CheckRange(Off, 4);
  PutU32(bytes_.data() + Off, V);
}

void ObjectSaveRecord::SetSingle(std::size_t Off, float V) { SetLong(Off, std::bit_cast<std::uint32_t>(V)); }

void ObjectSaveRecord::SetDouble(std::size_t Off, double V) {
  CheckRange(Off, 8);
  PutU64(bytes_.data() + Off, std::bit_cast<std::uint64_t>(V));
}

void ObjectSaveRecord::SetIndex(std::uint32_t I) { SetLong(kRecIndex, I & 0x07FFFFFF); }

void ObjectSaveRecord::SetLineKind(std::uint8_t Kind, std::uint8_t Thickness) {
  // Both values must fit their bits, or the thickness would spill into bits 5-7 and the kind into
  // the thickness. The whole byte is replaced: kind 1 with thickness 2 gives 1 | (2 << 3) = 0x11.
  if (Kind > kLineKindMask || Thickness > (kThicknessMask >> kThicknessShift))
    throw EInternalError(FormatMessage("Zapis obiektu: rodzaj %u, grubość %u", Kind, Thickness));
  bytes_[kRecKind] = static_cast<std::uint8_t>(Kind | (Thickness << kThicknessShift));
}

void ObjectSaveRecord::SetPoint1(const TPointRec& P) {
  SetDouble(kRecP1X, P.X);
  SetDouble(kRecP1Y, P.Y);
  SetSingle(kRecZ1, P.Z);
}

void ObjectSaveRecord::SetPoint2(const TPointRec& P) {
  SetDouble(kRecP2X, P.X);
  SetDouble(kRecP2Y, P.Y);
  SetSingle(kRecZ2, P.Z);
}

bool ObjectSaveRecord::MultiplierFits(double M) {
  if (!std::isfinite(M)) return false;
  const long double scaled = static_cast<long double>(M) * 1000.0L;
  // This coarse test keeps a huge M away from the integer conversion. The test after rounding then
  // settles the borders: 65.5352 scales to 65535.2 and fits as 65535, while 65.536 scales to 65536
  // and is refused here.
  if (scaled < -0.5L || scaled > 65535.5L) return false;
  const std::int64_t v = Round(scaled);
  return v >= 0 && v <= 0xFFFF;
}

TStoreResult ObjectSaveRecord::SetMultiplier(double M) {
  if (MultiplierFits(M)) {
    SetWord(kRecMultiplier, static_cast<std::uint16_t>(Round(static_cast<long double>(M) * 1000.0L)));
    return TStoreResult::Whole;
  }
  // Saturate rather than keep the low 16 bits: 70.0 must not come back as 4.464.
  SetWord(kRecMultiplier, (std::isnan(M) || M < 0.0) ? 0 : 0xFFFF);
  // The flag stays set even if a later call stores a value that fits; SetText shares it.
  truncated_ = true;
  return TStoreResult::Truncated;
}

bool ObjectSaveRecord::IsSpecial() const {
  return GetStyleNumber() != 0 || (bytes_[kRecKind] & kThicknessMask) != 0;
}

// Uses the same bytes 12-27 as X and Y of SetPoint1, so one record can hold either a line-layer or
// a text-layer object, not both.
void ObjectSaveRecord::SetAnchor(const TRealPoint& P) {
  SetDouble(kRecAnchorX, P.X);
  SetDouble(kRecAnchorY, P.Y);
}

std::string ObjectSaveRecord::GetText() const {
  const std::uint8_t length = bytes_[kRecText];
  // The characters occupy bytes 29-75. A length of 48 would already take in byte 76, the first
  // byte of the height.
  if (length > kRecTextMax)
    throw EWarstwaError(FormatMessage("Uszkodzony zapis obiektu %u: długość tekstu %u ponad %zu",
                                      GetIndex(), length, kRecTextMax));
  const auto* first = reinterpret_cast<const char*>(bytes_.data() + kRecText + 1);
  return platform::Cp1250ToUtf8(std::string_view(first, length));
}

TStoreResult ObjectSaveRecord::SetText(const std::string& Text) {
  std::string bytes = platform::Utf8ToCp1250(Text);
  TStoreResult result = TStoreResult::Whole;
  // The length is measured after conversion, where each character is one byte, so the cut cannot
  // split a character. A Polish letter that takes two bytes in UTF-8 counts as one.
  if (bytes.size() > kRecTextMax) {
    bytes.resize(kRecTextMax);
    truncated_ = true;
    result = TStoreResult::Truncated;
  }
  // Clears the length byte and all 47 character bytes first, so that a shorter text leaves no
  // remains of a longer one.
  std::fill(bytes_.begin() + kRecText, bytes_.begin() + kRecText + 1 + kRecTextMax, 0);
  bytes_[kRecText] = static_cast<std::uint8_t>(bytes.size());
  std::memcpy(bytes_.data() + kRecText + 1, bytes.data(), bytes.size());
  return result;
}

// The NUL takes one of the 47 places. A numerator of 40 and a denominator of 10 make 51
// characters, so the denominator loses its last 4. A numerator of 47 or more pushes out the NUL
// too, and GetFraction then returns an empty denominator.
TStoreResult ObjectSaveRecord::SetFraction(const std::string& Numerator, const std::string& Denominator) {
  std::string text = Numerator;
  text.push_back('\0');
  text += Denominator;
  return SetText(text);
}

void ObjectSaveRecord::GetFraction(std::string& Numerator, std::string& Denominator) const {
  const std::string text = GetText();
  const std::size_t nul = text.find('\0');
  if (nul == std::string::npos) {
    Numerator = text;
    Denominator.clear();
  } else {
    Numerator = text.substr(0, nul);
    Denominator = text.substr(nul + 1);
  }
}

TSingleVector ObjectSaveRecord::GetRefOffset() const {
  return TSingleVector{GetSingle(kRecRefX), GetSingle(kRecRefY)};
}

void ObjectSaveRecord::SetRefOffset(const TSingleVector& D) {
  SetSingle(kRecRefX, D.X);
  SetSingle(kRecRefY, D.Y);
}

bool ObjectSaveRecord::TextFits(const std::string& Text, std::size_t MaxChars) {
  return platform::Cp1250Length(Text) <= MaxChars;
}

TRealPoint ObjectSaveRecord::FirstPoint() const {
  return TRealPoint{GetDouble(kRecP1X), GetDouble(kRecP1Y)};
}

TRealPoint ObjectSaveRecord::SecondPoint() const {
  return TRealPoint{GetDouble(kRecP2X), GetDouble(kRecP2Y)};
}

// The switch has no default, which lets a compiler warn about an enumerator without a name; the
// last return serves values outside the enum.
const char* RecordClassName(TRecordClass C) {
  switch (C) {
    case TRecordClass::None: return "";
    case TRecordClass::Punkt: return "TPunkt";
    case TRecordClass::DefSpecLinia: return "TDefSpecLinia";
    case TRecordClass::LiniaSpecjalna: return "TLiniaSpecjalna";
    case TRecordClass::DefSpecLuk: return "TDefSpecLuk";
    case TRecordClass::LukSpecjalny: return "TLukSpecjalny";
    case TRecordClass::DefSpecOkrag: return "TDefSpecOkrag";
    case TRecordClass::OkragSpecjalny: return "TOkragSpecjalny";
    case TRecordClass::NapisT: return "TNapisT";
    case TRecordClass::WysNapis: return "TWysNapis";
    case TRecordClass::WysKatNapis: return "TWysKatNapis";
    case TRecordClass::WysKatOdnNapis: return "TWysKatOdnNapis";
    case TRecordClass::LicznikMianownik: return "TLicznikMianownik";
    case TRecordClass::GrSymbol: return "TGrSymbol";
    case TRecordClass::WysKatSymbol: return "TWysKatSymbol";
  }
  return "";
}

TRecordClass ChooseLineRecordClass(const ObjectSaveRecord& Rec) {
  const bool special = Rec.IsSpecial();
  switch (Rec.GetLineKind()) {
    case kLineKindLine:
      // Tested before the style, so a record whose two points coincide becomes a point even when
      // IsSpecial is true.
      if (SameRealPoint(Rec.FirstPoint(), Rec.SecondPoint())) return TRecordClass::Punkt;
      return special ? TRecordClass::LiniaSpecjalna : TRecordClass::DefSpecLinia;
    case kLineKindArc:
      return special ? TRecordClass::LukSpecjalny : TRecordClass::DefSpecLuk;
    case kLineKindCircle:
      return special ? TRecordClass::OkragSpecjalny : TRecordClass::DefSpecOkrag;
    default:
      return TRecordClass::None;
  }
}

// Compares the whole kind byte, so a stray high bit, as in 0x22, gives None.
TRecordClass ChooseTextRecordClass(const ObjectSaveRecord& Rec, const TTextSublayerState& Sublayer) {
  const std::uint8_t kind = Rec.GetKindByte();
  switch (kind) {
    case 1:
    case kTextKindRefText:
      return TRecordClass::WysKatOdnNapis;
    case kTextKindSymbol:
      if (Rec.GetHeight() != 0.0f || Rec.GetAngle() != 0.0f) return TRecordClass::WysKatSymbol;
      return TRecordClass::GrSymbol;
    case 0x10:
    case 0x11:
    case kTextKindFraction:
    case kTextKindRefFraction:
      return TRecordClass::LicznikMianownik;
    case 0:
    case kTextKindText: {
      // The angle is tested before the height, so a text with both becomes WysKatNapis.
      if (Rec.GetAngle() != 0.0f) return TRecordClass::WysKatNapis;
      if (Rec.GetHeight() != 0.0f) return TRecordClass::WysNapis;
      // Drops the underline and overline bits, which do not affect the class. With flags 0x17, j
      // is 7: in a read-only sublayer whose default is 7 the text is NapisT, otherwise WysNapis.
      const std::uint8_t j = Rec.GetTextFlags() & kTextFlagJustMask;
      if (j != 0 && !(Sublayer.ReadOnly && j == Sublayer.DefaultJustification))
        return TRecordClass::WysNapis;
      return TRecordClass::NapisT;
    }
    default:
      return TRecordClass::None;
  }
}

namespace {

bool FitsCoordinate(double V) { return std::isfinite(V) && std::fabs(V) <= kMaxRecordCoordinate; }

}  // namespace

bool RecordFitsLayer(const ObjectSaveRecord& Rec, bool LineLayer) {
  if (LineLayer) {
    if (ChooseLineRecordClass(Rec) == TRecordClass::None) return false;
    // These fields are checked for each kind, including those that do not use them; an unused
    // field passes because it is stored as 0.
    for (const std::size_t off : {kRecP1X, kRecP1Y, kRecP2X, kRecP2Y, kRecRadius})
      if (!FitsCoordinate(Rec.GetDouble(off))) return false;
    return std::isfinite(Rec.GetSingle(kRecZ1)) && std::isfinite(Rec.GetSingle(kRecZ2));
  }
  // A default sublayer state is enough here, because the sublayer only decides between NapisT and
  // WysNapis, never whether there is a class.
  if (ChooseTextRecordClass(Rec, TTextSublayerState()) == TRecordClass::None) return false;
  if (!FitsCoordinate(Rec.GetDouble(kRecAnchorX)) || !FitsCoordinate(Rec.GetDouble(kRecAnchorY))) return false;
  // Reads the raw length byte, since GetText would throw on a damaged one instead of letting this
  // function answer false.
  if (Rec.GetByte(kRecText) > kRecTextMax) return false;
  if (!FitsCoordinate(Rec.GetSingle(kRecHeight)) || !std::isfinite(Rec.GetSingle(kRecAngle))) return false;
  return std::isfinite(Rec.GetSingle(kRecRefX)) && std::isfinite(Rec.GetSingle(kRecRefY));
}

// Takes over the factory and replaces an earlier one. An empty function leaves the class
// unregistered, as UnregisterRecordClass does.
void RegisterRecordClass(TRecordClass C, TRecordFactory Factory) {
  Registry()[ClassSlot(C)] = std::move(Factory);
}

void UnregisterRecordClass(TRecordClass C) { Registry()[ClassSlot(C)] = nullptr; }

bool IsRecordClassRegistered(TRecordClass C) { return static_cast<bool>(Registry()[ClassSlot(C)]); }

std::unique_ptr<TEGraphObj> CreateObjectFromRecord(TRecordClass C, const ObjectSaveRecord& Rec) {
  // Must come before the lookup: None has a slot of its own, and with no factory there it would
  // raise ENotImplemented instead of giving nullptr.
  if (C == TRecordClass::None) return nullptr;
  const TRecordFactory& factory = Registry()[ClassSlot(C)];
  if (!factory) throw ENotImplemented(std::string(RecordClassName(C)) + ".CreateFromRecord");
  return factory(Rec);
}

std::unique_ptr<TEGraphObj> CreateLineObjectFromRecord(const ObjectSaveRecord& Rec) {
  return CreateObjectFromRecord(ChooseLineRecordClass(Rec), Rec);
}

// The sublayer state only influences the choice of class; the factory receives the record alone.
std::unique_ptr<TEGraphObj> CreateTextObjectFromRecord(const ObjectSaveRecord& Rec,
                                                       const TTextSublayerState& Sublayer) {
  return CreateObjectFromRecord(ChooseTextRecordClass(Rec, Sublayer), Rec);
}
