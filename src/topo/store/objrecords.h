// The records of a topographic objects database and the keys of its four
// indexes. The database lies in a layer catalogue's directory as two record
// files of the record engine (foundation/storage/recordfile.h) and four
// B-tree indexes (btree.h) that accept duplicate keys:
//
//   OBIEKTY.DAN   object records, 75 bytes
//   ELEMENTY.DAN  element records, 67 bytes
//   OBIEKTY.2     key 35: base type (or code) prefix of 11, then identifier
//   OBIEKTY.3     key 11: object code
//   ELEMENTY.1    key 4: owning object number, big-endian
//   ELEMENTY.2    key 6: layer (2 bytes), identifier (4 bytes), big-endian
//
// Record 0 of each record file is the engine's header; byte 0 of a data
// record is its status (0 in use, 1 free, 2 as read: locked by another
// workstation). Little-endian numbers; string[N] is a length byte and room
// for N characters of code page 1250. The byte tables are in docs/formats.md
// ("Topographic objects database").
//
// Object record:
//    0 u8 status;  1 i32 parent object number (0 none);  5 string[4] base
//   type ("~" alone: none);  10 string[24] identifier;  35 string[11] code;
//   47 u16 creation date;  49 u16 modification date;  51 u8 data source;
//   52 u16 user;  54 u8 object type;  55 u8 field type (0..6);  56 u8
//   volume kind;  57 18 bytes value area by the field type (Real48 at 57,
//   63, 69; or string[17] at 57 (type 6), string[11] at 63 (type 5),
//   string[5] at 69 (type 4)).
// Element record:
//    0 u8 status;  1 i32 owner;  5 u8 kind (1, 2, 21, 3, 31);  6 u8 entry
//   count (1..8);  7 8 x 7-byte entries (entry i at 7*i): u16 layer
//   (0xFFFF: a sub-object), u32 identifier (the sub-object's number), u8
//   label number;  63 i32 next record of a chain (0: end).
//
// Keys here are the code-page bytes stored in the index. The index engine
// takes its keys as UTF-8 in memory: IndexKey and KeyBytes convert between
// the two without loss (every byte value has its character).
//
// Plain values and free functions without state: any thread may call them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/datetime.h"

inline constexpr char ObjectFileName[] = "OBIEKTY.DAN";
inline constexpr char ElementFileName[] = "ELEMENTY.DAN";
inline constexpr char ObjectIndex2Name[] = "OBIEKTY.2";
inline constexpr char ObjectIndex3Name[] = "OBIEKTY.3";
inline constexpr char ElementIndex1Name[] = "ELEMENTY.1";
inline constexpr char ElementIndex2Name[] = "ELEMENTY.2";

inline constexpr std::uint16_t ObjectRecSize = 75;
inline constexpr std::uint16_t ElementRecSize = 67;
inline constexpr int ObjectIdKeyLength = 35;
inline constexpr int ObjectCodeKeyLength = 11;
inline constexpr int ObjectNumberKeyLength = 4;
inline constexpr int ElementKeyLength = 6;
// The prefix of an OBIEKTY.2 key: base type or code, zero-padded.
inline constexpr std::size_t ObjectIdPrefixLength = 11;

// Widths of the string fields (characters of code page 1250).
inline constexpr std::size_t BaseTypeLength = 4;
inline constexpr std::size_t IdentifierLength = 24;
inline constexpr std::size_t CodeLength = 11;
inline constexpr std::size_t ValueText6Length = 17;
inline constexpr std::size_t ValueText5Length = 11;
inline constexpr std::size_t ValueText4Length = 5;

// The base type of a code that has none.
inline constexpr char NoBaseType[] = "~";

// Object types.
inline constexpr std::uint8_t ObjectDamaged = 0;
inline constexpr std::uint8_t ObjectComplex = 1;
inline constexpr std::uint8_t ObjectPolyline = 2;
inline constexpr std::uint8_t ObjectArea = 3;

// Element record kinds.
inline constexpr std::uint8_t ElementList = 1;
inline constexpr std::uint8_t ElementChainFirst = 2;
inline constexpr std::uint8_t ElementChainNext = 21;
inline constexpr std::uint8_t ElementOutlineFirst = 3;
inline constexpr std::uint8_t ElementOutlineNext = 31;

inline constexpr int ElementEntriesPerRecord = 8;
inline constexpr std::size_t ElementEntrySize = 7;
// Layer number of an entry that names a sub-object.
inline constexpr std::uint16_t SubObjectLayer = 0xFFFF;

// An object record in memory; texts UTF-8.
struct TObjectRecord {
  std::uint8_t Status = 0;
  std::int32_t Parent = 0;
  std::string BaseType = NoBaseType;
  std::string Identifier;
  std::string Code;
  std::uint16_t Created = 0;   // object dates (ObjectDateFromPacked)
  std::uint16_t Modified = 0;
  std::uint8_t Source = 0;
  std::uint16_t User = 0;
  std::uint8_t ObjectType = ObjectDamaged;
  std::uint8_t FieldType = 0;
  std::uint8_t VolumeKind = 0;
  // The value area as stored; the typed fields below are read from it and
  // written over it, so bytes a field type does not use are kept.
  std::array<std::uint8_t, 18> ValueArea{};
  std::array<double, 3> Values{};  // the numbers the field type has
  std::string Text;                // its text (types 4, 5, 6)

  friend bool operator==(const TObjectRecord&, const TObjectRecord&) = default;
};

struct TElementEntry {
  std::uint16_t Layer = 0;
  std::uint32_t Id = 0;
  std::uint8_t Label = 0;
  friend bool operator==(const TElementEntry&, const TElementEntry&) = default;
};

struct TObjectElementRecord {
  std::uint8_t Status = 0;
  std::int32_t Owner = 0;
  std::uint8_t Kind = ElementList;
  std::uint8_t Count = 0;  // as stored: 1..8 in a sound record
  std::array<TElementEntry, ElementEntriesPerRecord> Entries{};
  std::int32_t Next = 0;
  friend bool operator==(const TObjectElementRecord&, const TObjectElementRecord&) = default;
};

// How many numbers and which text a field type holds (0 for types above 6).
int FieldTypeNumbers(std::uint8_t FieldType);

// Record images of ObjectRecSize and ElementRecSize bytes. The decoders take
// any bytes (a string's length byte above its width reads the whole field;
// the numbers of the value area as the field type says, none for a type
// above 6). The object encoder writes every byte and answers false, writing
// nothing, when a text does not fit its field in code page 1250 or a value
// cannot be held by a 6-byte real.
void DecodeObjectRecord(const std::uint8_t* Bytes, TObjectRecord& R);
bool EncodeObjectRecord(const TObjectRecord& R, std::uint8_t* Bytes);
void DecodeElementRecord(const std::uint8_t* Bytes, TObjectElementRecord& R);
void EncodeElementRecord(const TObjectElementRecord& R, std::uint8_t* Bytes);

// Structural checks of the re-indexing. An object record is bad when its
// status is neither 0 nor 2, its parent is negative, its data source is 246
// or more or its object type is 246 to 254; an element record when its status
// is neither 0 nor 2, its owner is negative or its entry count is 0 or above 8.
bool IsBadObjectRecord(const TObjectRecord& R);
bool IsBadElementRecord(const TObjectElementRecord& R);
// An object record left blank (in use, no code, no modification date): the
// re-indexing frees it silently.
bool IsBlankObjectRecord(const TObjectRecord& R);

// Keys, as code-page bytes.
// OBIEKTY.2: 11 bytes of prefix (the base type, or the code when the base
// type is exactly "~"; cut at 11, zero-padded), then the identifier, the
// whole cut at 35 bytes.
std::string ObjectIdKey(std::string_view Code, std::string_view BaseType, std::string_view Identifier);
std::string ObjectRecordIdKey(const TObjectRecord& R);
// OBIEKTY.3: the code, at most 11 bytes.
std::string ObjectCodeKey(const TObjectRecord& R);
// ELEMENTY.1: the four bytes of N, most significant first.
std::string ObjectNumberKey(std::uint32_t N);
// ELEMENTY.2: layer then identifier, most significant bytes first.
std::string ElementKey(std::uint16_t Layer, std::uint32_t Id);
std::string ElementEntryKey(const TElementEntry& E);

// A key of code-page bytes in the form the index engine takes (UTF-8), and
// back.
std::string IndexKey(std::string_view KeyBytes);
std::string KeyBytes(std::string_view IndexKeyText);

// Object dates: the date half of a packed date-time of the same day with the
// year raised by 80, so that the 7-bit year field holds year - 1900 (1980 to
// 2027 as 80 to 127, as every workstation writes them). A year from 2028 on
// (which that field cannot hold) is stored as year - 2000 (28 to 79), which
// the reading rule takes back to the same year; later years are not held
// (2080 and on read as 1980 and on). 0 for the packed value 0.
std::uint16_t ObjectDateFromPacked(TPackedDateTime Packed);
// The calendar date of an object date: a year field below 80 is 2000 to 2079.
// 0 for the date 0.
TPackedDateTime ObjectDateToPacked(std::uint16_t Date);
// "YYYY.MM.DD", or "" for the date 0 (not set).
std::string ObjectDateToStr(std::uint16_t Date);
