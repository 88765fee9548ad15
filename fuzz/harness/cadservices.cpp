// The points and parcels services (cadbase/services/pointsservice.h, lotsservice.h)
// over a hostile parcel base. The input lays out the six files of a base:
// Dzialki.dat and Punkty.dat with their headers and records, Polaczen.dat
// rings and PunktDz.dat chains, and the two indexes, with counts, offsets and
// record numbers pointing anywhere. The base is opened shared with its
// services, then the input drives the lookups, the readers of rings, links,
// isolated points and history, the ring geometry (area, point in parcel, the
// parcel numbers of texts), and the changes. A damaged ring, chain, record
// or index must end as a failed read or a refused change: never a crash, a
// raise (but the read error of the numbering of texts), a sanitizer report,
// an endless walk or a large allocation.
//
// Oracles: the open ends with Error 0 or one of the base's own codes; a read
// that succeeds gives as many items as its record counts, and the ring modes
// agree with one another; the isolated points and the history are active
// points without links and archived versions of the number; a change answers
// one of its results, a failed one (5) with Error set, and a refused one
// (numbers that exist, are invalid or missing, an unreadable old ring) leaves
// every file as it was (the record files' engine headers aside); a parcel
// added is found under its number with its ring whole and linked from every
// ring point; a parcel or point deleted is archived, a parcel's ring points
// keep no link to it. With indexes of the input's own bytes (a tree that
// may break the index's invariants) only the checks that need no sound tree
// are made.
//
// Then the loading service (cadbase/loading/dataservice.h) loads from the
// same base into a group of its own: everything, a region, and the name
// expressions "*", "1:9" and "1*" for parcels and points. Oracles: it ends
// with 0 or one of its codes; in layer mode every loaded point and parcel is
// a record of its file and the tables point at it, every connection joins
// loaded points and parcels and is in the connection table once; in a
// choice every record number is a record of its file, chosen once.
//
// Input: one choice byte (bits 0-1 Punkty.idx, bits 2-3 Dzialki.idx: 0 or 3
// keys listed by the input, 1 missing and made anew by the open, 2 the
// input's bytes; bit 4 the record files' record sizes as given, not put
// right; bit 5 the changes check the lock file; bits 6-7 the loading mode:
// layer, parcel choice, point choice, layer at an archive date), then six
// parts, each a u16
// length and its bytes: Dzialki.dat, Punkty.dat, Polaczen.dat, PunktDz.dat,
// Dzialki.idx, Punkty.idx. An index of listed keys is a run of entries: i32
// record number, a length byte, a number text (code page 1250), made into
// the key of the base's format (the text itself cut to the key's length
// when it makes none). The rest: operations, an operation byte each and the
// bytes it takes (see Run).
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/services/changescope.h"
#include "cadbase/database.h"
#include "cadbase/files/links.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/nearpoints.h"
#include "cadbase/services/renumber.h"
#include "cadbase/files/numbers.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/loadgroup.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/errors.h"
#include "foundation/geometry/clip.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "foundation/text/datetime.h"
#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "store_common.h"

namespace {

constexpr int kMaxOperations = 48;
// Entries of a listed index; a part of at most 65,535 bytes holds fewer.
constexpr int kMaxIndexEntries = 4096;
constexpr std::uint16_t kClient = 3;

const char* const kFiles[] = {LotsDataFileName, PointsDataFileName, RingFileName,
                              LinkFileName,     LotsIndexFileName,  PointsIndexFileName};

enum class TIndexKind { Listed, Missing, Image };

TIndexKind IndexKind(std::uint8_t Bits) {
  switch (Bits & 3) {
    case 1: return TIndexKind::Missing;
    case 2: return TIndexKind::Image;
    default: return TIndexKind::Listed;
  }
}

bool KnownOpenError(std::int32_t Error) {
  static const std::int32_t known[] = {0,    2,    100,  101,  1000,  1001,  1002,  1003,
                                       1004, 1005, 10001, 10002, 10004, 10005, 10009};
  return std::find(std::begin(known), std::end(known), Error) != std::end(known);
}

std::string Text(const std::uint8_t* Bytes, std::size_t Size) {
  return platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(Bytes), Size));
}

// A record file of the input: at least its header record, its record size
// put right unless the input asks for it as given.
std::vector<std::uint8_t> RecordFile(const std::uint8_t* Bytes, std::size_t Size, std::uint16_t RecSize,
                                     bool AsGiven) {
  std::vector<std::uint8_t> file(Bytes, Bytes + Size);
  if (AsGiven) return file;
  if (file.size() < RecSize) file.resize(RecSize);
  PutU16(file.data() + 12, RecSize);
  return file;
}

// The number format a record file's user header holds (the default one when
// it holds none, which the open refuses anyway).
TNumberFormat FormatOf(const std::vector<std::uint8_t>& File, TBaseFileKind Kind) {
  TNumberFormat format = DefaultWidths(Kind);
  if (File.size() >= 16 + NumberFormatHeaderSize) DecodeNumberFormatHeader(Kind, File.data() + 16, format);
  return format;
}

// Makes an index of the listed entries (an entry cut short ends the list).
void ListedIndex(const std::string& Name, const std::uint8_t* Bytes, std::size_t Size, bool Points,
                 const TNumberFormat& Format) {
  const std::size_t keyLength = Points ? kPointKeyLength : kLotKeyLength;
  TIndexFile index;
  MakeIndex(index, nullptr, fuzz::PathOf(Name), static_cast<int>(keyLength), false, false);
  fuzz::Check(index.IsOpen, fuzz::Describe("an index could not be made"));
  std::size_t at = 0;
  for (int n = 0; n < kMaxIndexEntries && at + 5 <= Size; ++n) {
    const auto recNo = static_cast<std::int32_t>(GetU32(Bytes + at));
    const std::size_t length = std::min<std::size_t>(Bytes[at + 4], Size - at - 5);
    const std::string text = Text(Bytes + at + 5, length);
    at += 5 + length;
    std::string key;
    const bool made = Points ? FormatNumberFieldEx(text, Format, key) : FormatNumberField(text, Format, key);
    if (!made) {
      std::string bytes = platform::Utf8ToCp1250(text);
      if (bytes.size() > keyLength) bytes.resize(keyLength);
      key = platform::Cp1250ToUtf8(bytes);
    }
    AddKey(index, recNo, key);
    fuzz::Check(DBErrorCode == DBErrNone, fuzz::Describe("a key could not be added"));
  }
  CloseIndex(index);
  fuzz::Check(DBErrorCode == DBErrNone, fuzz::Describe("a made index could not be closed"));
}

// The six files as they stand: the record files and indexes without their
// engine headers (the end of every writer transaction rewrites them).
std::vector<std::vector<std::uint8_t>> Snapshot() {
  std::vector<std::vector<std::uint8_t>> files;
  for (const char* name : kFiles) {
    std::vector<std::uint8_t> bytes = fuzz::ReadFile(fuzz::PathOf(name));
    const bool records = std::string(name) != RingFileName && std::string(name) != LinkFileName;
    if (records) bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(16, bytes.size())));
    files.push_back(std::move(bytes));
  }
  return files;
}

class Session {
 public:
  Session(TDataBase& Base, fuzz::Choices& Input, bool SoundIndexes, bool Check)
      : base_(Base), in_(Input), sound_(SoundIndexes), check_(Check), points_(Base), lots_(Base) {}

  void Run() {
    for (int n = 0; n < kMaxOperations && in_.RestSize() > 0; ++n) {
      const std::uint8_t op = in_.Byte();
      const std::uint8_t variant = op >> 4;
      switch (op & 15) {
        case 0: FindPoint(variant); break;
        case 1: FindLot(variant); break;
        case 2: Ends(variant); break;
        case 3: Steps(variant); break;
        case 4: PointLots(); break;
        case 5: LotRing(variant); break;
        case 6: Isolated(); break;
        case 7: History(); break;
        case 8: ModifyPoint(true, variant); break;
        case 9: ModifyPoint(false, variant); break;
        case 10: DeleteLot(); break;
        case 11: AddLot(); break;
        case 12: DeletePoint(); break;
        case 13: ModifyLot(variant); break;
        case 14: Neighbours(); break;
        default: Flush(); break;
      }
    }
  }

 private:
  std::int32_t PointRecs() const { return FileLen(base_.Points); }
  std::int32_t LotRecs() const { return FileLen(base_.Lots); }

  // A record number from 0 to one past the end of the file.
  std::int32_t RecNo(std::int32_t Records) { return static_cast<std::int32_t>(in_.Byte() % (Records + 2)); }

  // A number: the input's text (selector 0xF0 and above, its low bits the
  // length), or the number of a record (empty when it cannot be read).
  std::string Number(bool Points) {
    const std::uint8_t selector = in_.Byte();
    if (selector >= 0xF0) {
      std::string bytes;
      for (int i = 0; i < (selector & 15); ++i) bytes += static_cast<char>(in_.Byte());
      return platform::Cp1250ToUtf8(bytes);
    }
    const std::int32_t records = Points ? PointRecs() : LotRecs();
    const auto recNo = static_cast<std::int32_t>(selector % (records + 1));
    return Points ? points_.ReadPointNumber(recNo) : lots_.ReadLotNumber(recNo);
  }

  void FindPoint(std::uint8_t Variant) {
    TPointGClass point;
    if (points_.FindPointEx(Number(true), point, (Variant & 1) != 0))
      fuzz::Check(point.RecNo >= 1 && point.RecNo < PointRecs(), "a point found outside Punkty.dat");
  }

  void FindLot(std::uint8_t Variant) {
    TLotClass lot;
    const std::string number = Number(false);
    if (lots_.FindLotEx(number, lot, (Variant & 1) != 0))
      fuzz::Check(lot.RecNo >= 1 && lot.RecNo < LotRecs(), "a parcel found outside Dzialki.dat");
    (void)lots_.FindLot(number);
  }

  void Ends(std::uint8_t Variant) {
    TPointGClass point;
    TLotClass lot;
    switch (Variant & 3) {
      case 0: points_.FirstPoint(point); break;
      case 1: points_.LastPoint(point); break;
      case 2: lots_.FirstLot(lot); break;
      default: lots_.LastLot(lot); break;
    }
  }

  void Steps(std::uint8_t Variant) {
    const std::string number = Number((Variant & 1) == 0);
    const auto steps = static_cast<std::int32_t>(static_cast<std::int8_t>(in_.Byte()));
    if ((Variant & 1) == 0) {
      TPointGClass point;
      points_.StepPoint(number, steps, point);
    } else {
      TLotClass lot;
      lots_.StepLot(number, steps, lot);
    }
  }

  void Neighbours() {
    const std::string number = Number(true);
    (void)points_.HasNextPoint(number);
    (void)points_.HasPreviousPoint(number);
    (void)points_.NextFreePointNumber(number);
    const std::string lot = Number(false);
    (void)lots_.HasNextLot(lot);
    (void)lots_.HasPreviousLot(lot);
  }

  void PointLots() {
    TPointRecord point;
    if (!points_.ReadPoint(RecNo(PointRecs()), point)) return;
    TObjList lots;
    const bool whole = points_.ReadPointLots(point, lots);
    if (whole)
      fuzz::Check(lots.Count() == point.LinkCount, "the parcels of a point read whole are not its link count");
    else
      fuzz::Check(lots.Count() < point.LinkCount, "a chain read in part gave its whole count");
  }

  // Every mode over one parcel; the modes agree on whether the ring reads,
  // and the ring's area with them. Variant bit 0: also the parcel numbers
  // of texts at the ring's corners over the whole parcel file.
  void LotRing(std::uint8_t Variant) {
    TLotRecord lot;
    if (!lots_.ReadLot(RecNo(LotRecs()), lot)) return;
    TObjList coords;
    TObjList points;
    TStrList numbers;
    TIntList recNos;
    TObjList other;
    const bool byCoords = lots_.ReadLotRing(lot, kRingCoords, coords);
    const bool byPoints = lots_.ReadLotRing(lot, kRingPoints, points);
    const bool byNumbers = lots_.ReadLotRing(lot, kRingNumbers, numbers);
    const bool byRecNos = lots_.ReadLotRing(lot, recNos);
    fuzz::Check(!lots_.ReadLotRing(lot, kRingRecNos, other) && other.Count() == 0,
                "mode 2 read into an object list");
    TObjList untyped;
    fuzz::Check(!lots_.ReadLotRing(lot, kRingNumbers, untyped), "mode 3 read into a list of no texts");
    const bool checked = lots_.ReadLotRing(lot, 7, other);
    fuzz::Check(other.Count() == 0, "an unknown mode filled the list");
    fuzz::Check(byCoords == byPoints && byPoints == byNumbers, "the ring modes disagree");
    fuzz::Check(!byPoints || byRecNos, "a ring read with its points but not as record numbers");
    fuzz::Check(checked == byRecNos, "the ring check disagrees with the record numbers");
    if (byPoints) {
      fuzz::Check(coords.Count() == lot.RingCount && points.Count() == lot.RingCount &&
                      numbers.Count() == lot.RingCount,
                  "a ring read whole holds another count of entries");
      if (lot.RingCount > 0)
        fuzz::Check(points.ItemAs<TPointGClass>(0)->RecNo == points.ItemAs<TPointGClass>(lot.RingCount - 1)->RecNo,
                    "a ring read whole is not closed");
    }
    if (byRecNos) {
      fuzz::Check(recNos.Count() == lot.RingCount, "a ring of record numbers holds another count");
      if (lot.RingCount > 0) fuzz::Check(recNos.Get(0) == recNos.Get(lot.RingCount - 1), "a ring read is not closed");
    }
    double area = -1;
    double corrected = -1;
    const bool hasArea = lots_.LotArea(lot, area, corrected);
    fuzz::Check(hasArea == (byCoords && lot.RingCount >= 2), "an area without a ring of two entries read");
    if (!hasArea) fuzz::Check(area == -1 && corrected == -1, "an area that failed changed its values");
    (void)lots_.LotContainsPoint(lot, lot.X, lot.Y);
    if (byCoords && (Variant & 1) != 0) AssignNumbers(coords);
  }

  // Texts at the (finite) corners of Corners, numbered from every parcel
  // record: a text gets a tag only with a hit, and a block that cannot be
  // read raises the read error, nothing else.
  void AssignNumbers(const TObjList& Corners) {
    constexpr std::int32_t kTexts = 8;
    constexpr std::int32_t kTag = 5;
    TSortedObjList texts(kTexts, [](const TObject* A, const TObject* B) {
      const double a = static_cast<const TTextElem*>(A)->X;
      const double b = static_cast<const TTextElem*>(B)->X;
      return a < b ? -1 : (b < a ? 1 : 0);
    });
    for (std::int32_t i = 0; i < Corners.Count() && texts.Count() < kTexts; ++i) {
      const TPointGCoord& corner = *Corners.ItemAs<TPointGCoord>(i);
      if (!std::isfinite(corner.X) || !std::isfinite(corner.Y)) continue;
      auto text = std::make_unique<TTextElem>();
      text->X = corner.X;
      text->Y = corner.Y;
      texts.Add(std::move(text));
    }
    texts.Sort();
    std::int32_t hits = 0;
    try {
      hits = lots_.AssignLotNumbers(texts, kTag, nullptr);
    } catch (const Exception& e) {
      fuzz::Check(e.Message() == kLotsReadErrorText, "the numbering of texts raised " + e.Message());
      fuzz::Check(lots_.Error != 0, "a read error without an error code");
      return;
    }
    std::int32_t tagged = 0;
    for (std::int32_t i = 0; i < texts.Count(); ++i) {
      const TTextElem& text = *texts.ItemAs<TTextElem>(i);
      if (text.Tag == kTag) ++tagged;
      else fuzz::Check(text.Tag == 0 && text.LotNumber.empty(), "a text not hit was changed");
    }
    fuzz::Check(tagged <= hits, "more texts numbered than hits");
  }

  void Isolated() {
    TIntList recNos;
    if (!points_.ListIsolatedPoints(recNos)) return;
    std::int32_t before = 0;
    for (std::int32_t i = 0; i < recNos.Count(); ++i) {
      const std::int32_t recNo = recNos.Get(i);
      fuzz::Check(recNo > before && recNo < PointRecs(), "isolated points out of order or outside the file");
      before = recNo;
      TPointRecord point;
      fuzz::Check(points_.ReadPoint(recNo, point), "an isolated point cannot be read");
      // An archive flag other than 0 and 1 counts as not archived here.
      fuzz::Check(point.Archive != RecordArchived && point.LinkCount == 0, "an isolated point has links or is archived");
    }
  }

  void History() {
    const std::string number = Number(true);
    TObjList history;
    points_.ReadPointHistory(number, history);
    fuzz::Check(history.Count() < PointRecs(), "more versions than records");
    for (std::int32_t i = 0; i < history.Count(); ++i) {
      const TPointGClass* version = history.ItemAs<TPointGClass>(i);
      fuzz::Check(version->Rec.Archive == RecordArchived && version->Rec.Number == number,
                  "a version of another number or not archived");
    }
  }

  // A refused change leaves every file as it was.
  void Unchanged(const std::vector<std::vector<std::uint8_t>>& Before, const char* What) {
    fuzz::Check(Snapshot() == Before, std::string(What) + " was refused but wrote");
  }

  void PointResult(int Result, const char* What) {
    fuzz::Check(Result == kPointWritten || Result == kPointNumberExists || Result == kPointNumberLocked ||
                    Result == kChangeWriteFailed || Result == kPointNumberInvalid,
                std::string(What) + " answered " + std::to_string(Result));
    if (Result == kChangeWriteFailed) fuzz::Check(points_.Error != 0, std::string(What) + " failed without an error");
  }

  void LotResult(int Result, const char* What) {
    fuzz::Check(Result >= kLotWritten && Result <= kChangeWriteFailed, std::string(What) + " answered " + std::to_string(Result));
    if (Result == kChangeWriteFailed) fuzz::Check(lots_.Error != 0, std::string(What) + " failed without an error");
  }

  void ModifyPoint(bool Significant, std::uint8_t Variant) {
    TPointRecord old;
    if (!points_.ReadPoint(RecNo(PointRecs()), old)) return;
    TPointRecord changed = old;
    const std::uint8_t shift = in_.Byte();
    if (Significant) {
      changed.X += 1 + shift;
      if (Variant & 1) changed.Number = Number(true);
      if (Variant & 2) changed.Feature = static_cast<std::uint8_t>(changed.Feature + 1);
    } else {
      changed.NumberX += 1 + shift;
      changed.Justification = static_cast<std::int8_t>(shift);
    }
    const auto before = Snapshot();
    TObjList conflicts;
    const int result = points_.ModifyPoint(changed, old, check_, &conflicts, (Variant & 4) ? 2 : -1,
                                           (Variant & 8) ? 9 : -1);
    PointResult(result, "ModifyPoint");
    if (result == kPointNumberExists || result == kPointNumberInvalid) Unchanged(before, "ModifyPoint");
  }

  void DeletePoint() {
    const std::string number = Number(true);
    TPointGClass found;
    const bool existed = sound_ && points_.FindPointEx(number, found, true);
    TObjList conflicts;
    const int result = points_.DeletePoint(number, 11, check_, &conflicts);
    PointResult(result, "DeletePoint");
    fuzz::Check(result == kPointWritten || result == kChangeWriteFailed, "DeletePoint answered a refusal");
    if (result != kPointWritten || !existed) return;
    TPointRecord point;
    fuzz::Check(points_.ReadPoint(found.RecNo, point) && point.Archive == RecordArchived,
                "a point deleted stays active");
  }

  // The names of up to seven corners of the base (or the input), closed.
  std::vector<std::string> RingNames() {
    const int corners = 2 + in_.Byte() % 6;
    std::vector<std::string> ring;
    for (int i = 0; i < corners; ++i) ring.push_back(Number(true));
    ring.push_back(ring.front());
    return ring;
  }

  // After a parcel was written under Number: its ring reads whole and every
  // ring point links to it.
  void CheckWritten(const std::string& Number, std::size_t Entries) {
    const std::int32_t recNo = lots_.FindLot(Number);
    fuzz::Check(recNo >= 1, "a parcel written is not found under its number");
    TLotRecord lot;
    fuzz::Check(lots_.ReadLot(recNo, lot) && lot.Archive == RecordActive, "a parcel written cannot be read");
    TIntList ring;
    fuzz::Check(lots_.ReadLotRing(lot, ring) && static_cast<std::size_t>(ring.Count()) == Entries,
                "the ring of a parcel written does not read whole");
    for (std::int32_t i = 0; i < ring.Count(); ++i) {
      TPointRecord point;
      fuzz::Check(points_.ReadPoint(ring.Get(i), point), "a ring point of a parcel written cannot be read");
      std::uint32_t links = 0;
      fuzz::Check(CountPointLinks(point, static_cast<std::uint32_t>(recNo), base_.LinkFile, links),
                  "the links of a ring point of a parcel written cannot be read (point " +
                      std::to_string(ring.Get(i)) + ")");
      fuzz::Check(links >= 1, "a ring point does not link to the parcel written");
    }
  }

  void AddLot() {
    TLotRecord lot;
    lot.Number = "7-" + std::to_string(in_.Byte());
    lot.X = 5;
    lot.Y = 6;
    const std::vector<std::string> ring = RingNames();
    const auto before = Snapshot();
    TObjList conflicts;
    const int result = lots_.AddLot(lot, ring, check_, &conflicts, 4);
    LotResult(result, "AddLot");
    if (result == kLotNumberExists || result == kLotRingPointMissing || result == kLotOldRingUnreadable)
      Unchanged(before, "AddLot");
    if (result == kLotWritten && sound_) CheckWritten(lot.Number, ring.size());
  }

  void ModifyLot(std::uint8_t Variant) {
    TLotRecord old;
    if (!lots_.ReadLot(RecNo(LotRecs()), old)) return;
    TLotRecord changed = old;
    changed.NumberX += 1;
    if (Variant & 1) changed.Number = "8-" + std::to_string(in_.Byte());
    std::vector<std::string> ring;
    if (Variant & 2) {
      ring = RingNames();
    } else {
      TStrList numbers;
      lots_.ReadLotRing(old, kRingNumbers, numbers);
      for (std::int32_t i = 0; i < numbers.Count(); ++i) ring.push_back(numbers.Get(i));
    }
    const auto before = Snapshot();
    TObjList conflicts;
    const int result = lots_.ModifyLot(changed, old, check_, &conflicts, (Variant & 4) ? 12 : -1, ring);
    LotResult(result, "ModifyLot");
    if (result == kLotNumberExists || result == kLotRingPointMissing || result == kLotOldRingUnreadable)
      Unchanged(before, "ModifyLot");
  }

  void DeleteLot() {
    const std::string number = Number(false);
    std::int32_t recNo = lots_.FindLot(number);
    TLotRecord lot;
    TObjList ring;
    const bool existed = recNo >= 1 && lots_.ReadLot(recNo, lot);
    const bool ringRead = existed && lots_.ReadLotRing(lot, kRingPoints, ring);
    TObjList conflicts;
    const int result = lots_.DeleteLot(number, 13, check_, &conflicts);
    LotResult(result, "DeleteLot");
    fuzz::Check(result == kLotWritten || result == kChangeWriteFailed, "DeleteLot answered a refusal");
    if (result != kLotWritten || !existed) return;
    TLotRecord after;
    fuzz::Check(lots_.ReadLot(recNo, after) && after.Archive == RecordArchived, "a parcel deleted stays active");
    if (sound_) fuzz::Check(lots_.FindLot(number) != recNo, "a parcel deleted keeps its key");
    if (!ringRead) return;
    for (std::int32_t i = 0; i < ring.Count(); ++i) {
      TPointRecord point;
      if (!points_.ReadPoint(ring.ItemAs<TPointGClass>(i)->RecNo, point) || point.Archive != RecordActive) continue;
      std::uint32_t links = 0;
      fuzz::Check(CountPointLinks(point, static_cast<std::uint32_t>(recNo), base_.LinkFile, links) && links == 0,
                  "a ring point keeps a link to a parcel deleted");
    }
  }

  void Flush() {
    base_.LockFiles(true);
    base_.UnlockFiles(true);
  }

  TDataBase& base_;
  fuzz::Choices& in_;
  bool sound_;
  bool check_;
  TPointsService points_;
  TLotsService lots_;
};

// One load into a group's lists of its own, then the oracles.
class LoadRun {
 public:
  LoadRun(TDataBase& Base, std::int32_t Mode, TPackedDateTime Date)
      : base_(Base), service_(Base, colours_, indexes_, group_) {
    service_.ShowMessages = false;
    service_.ArchiveDate = Date;
    service_.Attach(lots_, points_, connections_, lotRecords_, pointRecords_, Mode);
    service_.PrepareTables();
    if (Mode != kModeLayer) service_.ResetChoice();
  }

  TDataBaseService& Service() { return service_; }

  void Check(const std::string& What) {
    static const std::int32_t known[] = {0, kLoadErrTableFull, kLoadErrMemory, kLoadErrDisk, kLoadErrRing,
                                         kLoadErrRecord};
    fuzz::Check(std::find(std::begin(known), std::end(known), service_.ErrorCode) != std::end(known),
                What + " ended with " + std::to_string(service_.ErrorCode));
    if (service_.Mode == kModeLayer) {
      CheckLayer(What);
    } else {
      CheckChoice(lotRecords_, base_.Lots, What + ": chosen parcels");
      CheckChoice(pointRecords_, base_.Points, What + ": chosen points");
    }
  }

 private:
  static bool InFile(const TDataFile& File, std::int32_t RecNo) { return RecNo >= 1 && RecNo < FileLen(File); }

  void CheckLayer(const std::string& What) {
    const TInt* map = service_.PointMap.get();
    const TBit* loaded = service_.LoadedLots.get();
    fuzz::Check(map != nullptr && loaded != nullptr && service_.ConnectionTable != nullptr,
                What + " left no tables");
    for (std::int32_t i = 0; i < points_.Count(); ++i) {
      const std::int32_t recNo = points_.ItemAs<TMPointG>(i)->RecNo;
      fuzz::Check(InFile(base_.Points, recNo), What + ": a point outside Punkty.dat");
      fuzz::Check(map->Get(recNo) == i, What + ": the point map misses a loaded point");
    }
    for (std::int32_t i = 0; i < lots_.Count(); ++i) {
      const std::int32_t recNo = lots_.ItemAs<TMLot>(i)->RecNo;
      fuzz::Check(InFile(base_.Lots, recNo), What + ": a parcel outside Dzialki.dat");
      fuzz::Check(loaded->Get(recNo) != 0, What + ": a loaded parcel is not marked");
    }
    fuzz::Check(lotRecords_.Count() == lots_.Count() && pointRecords_.Count() == points_.Count(),
                What + ": the record lists differ from the loaded lists");
    std::set<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::int32_t i = 0; i < connections_.Count(); ++i) {
      const TMConnection& c = *connections_.ItemAs<TMConnection>(i);
      fuzz::Check(c.PointLo >= 0 && c.PointLo <= c.PointHi && c.PointHi < points_.Count(),
                  What + ": a connection of points not loaded");
      fuzz::Check(c.LotA >= 0 && c.LotA < lots_.Count() && c.LotB < lots_.Count(),
                  What + ": a connection of parcels not loaded");
      fuzz::Check(pairs.insert({c.PointLo, c.PointHi}).second, What + ": a segment loaded twice");
    }
    fuzz::Check(service_.ConnectionTable->Count == connections_.Count(),
                What + ": the connection table differs from the connections");
  }

  void CheckChoice(const TIntList& Records, const TDataFile& File, const std::string& What) {
    std::set<std::int32_t> seen;
    for (std::int32_t i = 0; i < Records.Count(); ++i) {
      fuzz::Check(InFile(File, Records.Get(i)), What + " outside the file");
      fuzz::Check(seen.insert(Records.Get(i)).second, What + " twice");
    }
  }

  TDataBase& base_;
  TObjList lots_;
  TObjList points_;
  TObjList connections_;
  TIntList lotRecords_;
  TIntList pointRecords_;
  TColorMng colours_;
  std::uint8_t indexes_[4] = {1, 2, 3, 4};
  TBareLoadGroup group_;
  TDataBaseService service_;
};

// The loaders over the base as the session left it. The archive date is
// the last change of point record 1 (so the input steers it to a version's
// edge), or the middle of 2030 when that record has none.
void Loads(TDataBase& Base, std::uint8_t Choice) {
  static const std::int32_t modes[] = {kModeLayer, kModeLotChoice, kModePointChoice, kModeLayer};
  const std::int32_t mode = modes[Choice >> 6];
  TPackedDateTime date = 0;
  if ((Choice >> 6) == 3) {
    TPointRecord first;
    if (ReadPointRecord(Base.Points, 1, first)) date = first.Changed;
    if (date == 0) PackDateTime(date, TDateTimeRec{2030, 6, 15, 12, 0, 0});
  }
  {
    LoadRun run(Base, mode, date);
    std::unique_ptr<TCancel> none;
    run.Service().LoadAll(none);
    run.Check("LoadAll");
  }
  {
    LoadRun run(Base, mode, date);
    run.Service().LoadInRegion(TRectClip(-1e12, -1e12, 1e12, 1e12), true, nullptr);
    run.Check("LoadInRegion");
  }
  for (const char* name : {"*", "1:9", "1*"}) {
    for (const bool isLot : {true, false}) {
      LoadRun run(Base, mode, date);
      std::unique_ptr<TCancel> none;
      run.Service().ParseName(name, isLot, none, true);
      run.Check(std::string("ParseName ") + name + (isLot ? " (parcels)" : " (points)"));
    }
  }
}

// The near-point search over the whole damaged base (a refusal is a raised
// message, never a crash or a group of a record outside the file), then a
// precinct renumbering over it (any answer, the base still opened after).
void NearAndRenumber(TDataBase& Base, fuzz::Choices& In) {
  TPointsService points(Base);
  const std::int32_t records = FileLen(Base.Points);
  for (const double distance : {0.0, 0.05}) {
    TIntList groups;
    try {
      TNearPointsService(points).FindNearPoints(nullptr, groups, distance);
    } catch (const Exception&) {
      continue;
    }
    for (std::int32_t i = 0; i < groups.Count(); ++i)
      fuzz::Check(groups.Get(i) >= 0 && groups.Get(i) <= records, "a near-point group names a record outside the file");
  }
  TObjList pointConflicts, lotConflicts;
  std::int32_t error = 0;
  const bool withPoints = (In.Byte() & 1) != 0;
  RenumberPrecinct(Base, "1-0", "2-0", withPoints, true, pointConflicts, lotConflicts, error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  const TIndexKind pointIndex = IndexKind(choice);
  const TIndexKind lotIndex = IndexKind(choice >> 2);
  const bool asGiven = (choice & 16) != 0;
  const bool check = (choice & 32) != 0;

  const auto parts = fuzz::TakeParts<6>(in);

  // A clean folder: the base's files, its lock file and its features.
  fuzz::EmptyScratch();
  fuzz::ResetEngine(false);

  const auto lots = RecordFile(parts[0].data(), parts[0].size(), LotRecSize, asGiven);
  const auto points = RecordFile(parts[1].data(), parts[1].size(), PointRecSize, asGiven);
  fuzz::PutFile(LotsDataFileName, lots.data(), lots.size());
  fuzz::PutFile(PointsDataFileName, points.data(), points.size());
  fuzz::PutFile(RingFileName, parts[2].data(), parts[2].size());
  fuzz::PutFile(LinkFileName, parts[3].data(), parts[3].size());
  const struct {
    TIndexKind Kind;
    const char* Name;
    const std::vector<std::uint8_t>& Part;
    bool Points;
    TNumberFormat Format;
  } indexes[] = {{lotIndex, LotsIndexFileName, parts[4], false, FormatOf(lots, TBaseFileKind::Lots)},
                 {pointIndex, PointsIndexFileName, parts[5], true, FormatOf(points, TBaseFileKind::Points)}};
  for (const auto& index : indexes) {
    if (index.Kind == TIndexKind::Image) fuzz::PutFile(index.Name, index.Part.data(), index.Part.size());
    if (index.Kind == TIndexKind::Listed)
      ListedIndex(index.Name, index.Part.data(), index.Part.size(), index.Points, index.Format);
  }

  auto base = std::make_unique<TDataBase>(fuzz::Scratch(), kClient, true, true, true, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  fuzz::Check(KnownOpenError(base->Error), "an error code of no table: " + std::to_string(base->Error));
  if (base->Error != 0) return 0;
  const bool sound = pointIndex != TIndexKind::Image && lotIndex != TIndexKind::Image;
  Session(*base, in, sound, check).Run();
  Loads(*base, choice);
  NearAndRenumber(*base, in);
  return 0;
}
