/*
 * Converts object and element records between their fixed-size byte images and structs in memory,
 * checks them for damage, and derives the index keys and the two-byte object dates. The field type
 * governs the value area: FieldTypeNumbers and TextSlotOf together tell decoder and encoder which
 * bytes are numbers and which are text. Raw value bytes travel along with the typed fields, so a
 * record that is read and written back keeps the bytes its type does not use. Keys are built from
 * code-page bytes, whereas record texts in memory are UTF-8.
 */
#include "topo/store/objrecords.h"

#include <cstring>

#include "cadbase/files/basefiles.h"
#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/real48.h"
#include "platform/files/codepage.h"

namespace {

// Object record offsets.
constexpr std::size_t kObjStatus = 0;
constexpr std::size_t kObjParent = 1;
constexpr std::size_t kObjBaseType = 5;
// A string field takes its width plus a length byte: the identifier runs over 1 + 24 bytes from
// 10, which puts the code at 35, and the code's 1 + 11 bytes end at 47.
constexpr std::size_t kObjIdentifier = 10;
constexpr std::size_t kObjCode = 35;
constexpr std::size_t kObjCreated = 47;
constexpr std::size_t kObjModified = 49;
constexpr std::size_t kObjSource = 51;
constexpr std::size_t kObjUser = 52;
constexpr std::size_t kObjType = 54;
constexpr std::size_t kObjFieldType = 55;
constexpr std::size_t kObjVolumeKind = 56;
// The 18 value bytes from here end the record at 75, which is ObjectRecSize.
constexpr std::size_t kObjValues = 57;
// Offsets of the three values inside the value area.
constexpr std::size_t kValueAt[3] = {0, 6, 12};

// Element record offsets.
constexpr std::size_t kElStatus = 0;
constexpr std::size_t kElOwner = 1;
constexpr std::size_t kElKind = 5;
constexpr std::size_t kElCount = 6;
constexpr std::size_t kElEntries = 7;
// Eight entries of 7 bytes from offset 7 end at 63; the four bytes of the link complete the 67 of
// ElementRecSize.
constexpr std::size_t kElNext = 63;

// The text of a field type: its value slot and width; width 0: none.
struct TTextSlot {
  int Slot = 0;
  std::size_t Width = 0;
};

// The slot equals the count from FieldTypeNumbers, so the text begins right behind the last number
// and fills the rest of the 18 bytes: 12 + 1 + 5, 6 + 1 + 11 and 0 + 1 + 17. A change to one
// function needs the same change in the other, or text and numbers would overlap.
TTextSlot TextSlotOf(std::uint8_t FieldType) {
  switch (FieldType) {
    case 4: return {2, ValueText4Length};
    case 5: return {1, ValueText5Length};
    case 6: return {0, ValueText6Length};
    default: return {};
  }
}

// The year offset between the packed date-time (from 1980) and the stored
// object date (from 1900).
constexpr int kObjectYearShift = 80;
constexpr int kFirstPackedYear = 1980;
// 1900 + 127, the highest value seven bits can hold.
constexpr int kLastSevenBitYear = 2027;  // 127 in the year field

}  // namespace

// Counts the Real48 numbers at the start of the value area, 6 bytes each; type 4 has two before
// its text, type 5 one, and type 6 none.
int FieldTypeNumbers(std::uint8_t FieldType) {
  switch (FieldType) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 2;
    case 5: return 1;
    default: return 0;
  }
}

void DecodeObjectRecord(const std::uint8_t* p, TObjectRecord& R) {
  R.Status = p[kObjStatus];
  R.Parent = GetI32(p + kObjParent);
  R.BaseType = GetStringField(p + kObjBaseType, BaseTypeLength);
  R.Identifier = GetStringField(p + kObjIdentifier, IdentifierLength);
  R.Code = GetStringField(p + kObjCode, CodeLength);
  R.Created = GetU16(p + kObjCreated);
  R.Modified = GetU16(p + kObjModified);
  R.Source = p[kObjSource];
  R.User = GetU16(p + kObjUser);
  R.ObjectType = p[kObjType];
  R.FieldType = p[kObjFieldType];
  R.VolumeKind = p[kObjVolumeKind];
  // The raw area is kept beside the decoded values because EncodeObjectRecord starts from it.
  std::memcpy(R.ValueArea.data(), p + kObjValues, R.ValueArea.size());
  // R may still hold an earlier record, so numbers and text that this field type lacks must be
  // cleared.
  R.Values = {};
  R.Text.clear();
  const int numbers = FieldTypeNumbers(R.FieldType);
  for (int i = 0; i < numbers; ++i) R.Values[i] = Real48ToDouble(R.ValueArea.data() + kValueAt[i]);
  const TTextSlot text = TextSlotOf(R.FieldType);
  if (text.Width > 0) R.Text = GetStringField(R.ValueArea.data() + kValueAt[text.Slot], text.Width);
}

bool EncodeObjectRecord(const TObjectRecord& R, std::uint8_t* p) {
  // Every check that can fail runs before the first write to p, which is what leaves the caller's
  // buffer untouched on a false result.
  if (!FitsStringField(R.BaseType, BaseTypeLength) || !FitsStringField(R.Identifier, IdentifierLength) ||
      !FitsStringField(R.Code, CodeLength))
    return false;
  // Numbers and text are laid over a copy of the stored area, so R stays unchanged and unused
  // bytes survive.
  std::array<std::uint8_t, 18> values = R.ValueArea;
  const int numbers = FieldTypeNumbers(R.FieldType);
  try {
    for (int i = 0; i < numbers; ++i) WriteReal48(values.data() + kValueAt[i], R.Values[i]);
  } catch (const EConvertError&) {
    return false;  // NaN, an infinity or beyond the 6-byte real's range
  }
  const TTextSlot text = TextSlotOf(R.FieldType);
  if (text.Width > 0) {
    if (!FitsStringField(R.Text, text.Width)) return false;
    PutStringField(values.data() + kValueAt[text.Slot], text.Width, R.Text);
  }
  // Clears the whole image first, so no earlier content of the buffer can end up in the record.
  std::memset(p, 0, ObjectRecSize);
  p[kObjStatus] = R.Status;
  PutI32(p + kObjParent, R.Parent);
  PutStringField(p + kObjBaseType, BaseTypeLength, R.BaseType);
  PutStringField(p + kObjIdentifier, IdentifierLength, R.Identifier);
  PutStringField(p + kObjCode, CodeLength, R.Code);
  PutU16(p + kObjCreated, R.Created);
  PutU16(p + kObjModified, R.Modified);
  p[kObjSource] = R.Source;
  PutU16(p + kObjUser, R.User);
  p[kObjType] = R.ObjectType;
  p[kObjFieldType] = R.FieldType;
  p[kObjVolumeKind] = R.VolumeKind;
  std::memcpy(p + kObjValues, values.data(), values.size());
  return true;
}

void DecodeElementRecord(const std::uint8_t* p, TObjectElementRecord& R) {
  R.Status = p[kElStatus];
  R.Owner = GetI32(p + kElOwner);
  R.Kind = p[kElKind];
  R.Count = p[kElCount];
  // Reads all eight entries whatever Count says, so a damaged count cannot lead past the record
  // and unused entries are kept for writing back.
  for (int i = 0; i < ElementEntriesPerRecord; ++i) {
    const std::uint8_t* e = p + kElEntries + ElementEntrySize * static_cast<std::size_t>(i);
    // Inside an entry the layer is at 0, the identifier at 2 and the label at 6.
    R.Entries[i] = {GetU16(e), GetU32(e + 2), e[6]};
  }
  R.Next = GetI32(p + kElNext);
}

void EncodeElementRecord(const TObjectElementRecord& R, std::uint8_t* p) {
  std::memset(p, 0, ElementRecSize);
  p[kElStatus] = R.Status;
  PutI32(p + kElOwner, R.Owner);
  p[kElKind] = R.Kind;
  p[kElCount] = R.Count;
  for (int i = 0; i < ElementEntriesPerRecord; ++i) {
    std::uint8_t* e = p + kElEntries + ElementEntrySize * static_cast<std::size_t>(i);
    PutU16(e, R.Entries[i].Layer);
    PutU32(e + 2, R.Entries[i].Id);
    e[6] = R.Entries[i].Label;
  }
  PutI32(p + kElNext, R.Next);
}

bool IsBadObjectRecord(const TObjectRecord& R) {
  // Status 2 is accepted because it marks a lock and not damage. Object type 255 passes, as the
  // refused range ends at 254.
  return (R.Status != 0 && R.Status != 2) || R.Parent < 0 || R.Source >= 246 ||
         (R.ObjectType >= 246 && R.ObjectType <= 254);
}

bool IsBadElementRecord(const TObjectElementRecord& R) {
  return (R.Status != 0 && R.Status != 2) || R.Owner < 0 || R.Count == 0 ||
         R.Count > ElementEntriesPerRecord;
}

bool IsBlankObjectRecord(const TObjectRecord& R) {
  // A locked record (status 2) is not taken for blank, even without a code and a date.
  return R.Status == 0 && R.Code.empty() && R.Modified == 0;
}

std::string ObjectIdKey(std::string_view Code, std::string_view BaseType, std::string_view Identifier) {
  // Converted first, so that the lengths below count code-page bytes and not UTF-8 bytes.
  std::string key = platform::Utf8ToCp1250(BaseType == NoBaseType ? Code : BaseType);
  // Both cuts and pads: a code "ABC" gets eight zero bytes, so the identifier starts at byte 11 in
  // each key. With an identifier of 24 the key is just 35 long.
  key.resize(ObjectIdPrefixLength, '\0');
  key += platform::Utf8ToCp1250(Identifier);
  if (key.size() > static_cast<std::size_t>(ObjectIdKeyLength)) key.resize(ObjectIdKeyLength);
  return key;
}

std::string ObjectRecordIdKey(const TObjectRecord& R) {
  return ObjectIdKey(R.Code, R.BaseType, R.Identifier);
}

std::string ObjectCodeKey(const TObjectRecord& R) {
  // Unlike the prefix in ObjectIdKey, a short code is not padded here.
  std::string key = platform::Utf8ToCp1250(R.Code);
  if (key.size() > static_cast<std::size_t>(ObjectCodeKeyLength)) key.resize(ObjectCodeKeyLength);
  return key;
}

std::string ObjectNumberKey(std::uint32_t N) {
  // With the high byte first, comparing unsigned bytes gives numeric order: 255 (00 00 00 FF)
  // comes before 256 (00 00 01 00). The braces list characters, so zero bytes count and the key is
  // four bytes long in every case.
  return {static_cast<char>(N >> 24), static_cast<char>(N >> 16), static_cast<char>(N >> 8),
          static_cast<char>(N)};
}

std::string ElementKey(std::uint16_t Layer, std::uint32_t Id) {
  // Entries of one layer share the first two bytes, so they sort together, and sub-objects, with
  // layer 0xFFFF, come last.
  return {static_cast<char>(Layer >> 8), static_cast<char>(Layer), static_cast<char>(Id >> 24),
          static_cast<char>(Id >> 16),   static_cast<char>(Id >> 8), static_cast<char>(Id)};
}

std::string ElementEntryKey(const TElementEntry& E) { return ElementKey(E.Layer, E.Id); }

std::string IndexKey(std::string_view Bytes) { return platform::Cp1250ToUtf8(Bytes); }

// Lengths such as ObjectIdKeyLength apply to this form; in the UTF-8 form a character outside
// ASCII takes more than one byte.
std::string KeyBytes(std::string_view IndexKeyText) { return platform::Utf8ToCp1250(IndexKeyText); }

std::uint16_t ObjectDateFromPacked(TPackedDateTime Packed) {
  if (Packed == 0) return 0;
  TDateTimeRec r;
  UnpackDateTime(Packed, r);
  // The year field holds year - 1900 up to 2027; later years, which would
  // overflow its seven bits, year - 2000.
  const int field = r.Year <= kLastSevenBitYear ? r.Year - 1900 : (r.Year - 1900) % 100;
  // PackDateTime stores the year less 1980, so adding 1980 puts the wanted field into the seven
  // bits: 2024 gives 124 and is packed as 2104, 2030 gives 30 and is packed as 2010.
  r.Year = static_cast<std::uint16_t>(kFirstPackedYear + field);
  TPackedDateTime shifted = 0;
  PackDateTime(shifted, r);
  // The upper 16 bits are the date; the time of day is dropped.
  return static_cast<std::uint16_t>(shifted >> 16);
}

TPackedDateTime ObjectDateToPacked(std::uint16_t Date) {
  if (Date == 0) return 0;
  TDateTimeRec r;
  // The date goes back into the upper half with a time of 0, so the result is midnight of that
  // day.
  UnpackDateTime(static_cast<TPackedDateTime>(Date) << 16, r);
  int year = r.Year - kObjectYearShift;
  // Field 124 unpacks as 2104 and less 80 is 2024. Field 30 unpacks as 2010 and less 80 is 1930,
  // which is before 1980 and so becomes 2030.
  if (year < kFirstPackedYear) year += 100;
  r.Year = static_cast<std::uint16_t>(year);
  TPackedDateTime packed = 0;
  PackDateTime(packed, r);
  return packed;
}

std::string ObjectDateToStr(std::uint16_t Date) {
  if (Date == 0) return {};
  return PackedDateToStr(ObjectDateToPacked(Date));
}
