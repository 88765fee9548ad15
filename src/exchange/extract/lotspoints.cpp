// The point phases of the layers-to-parcels extraction: the check of the
// point-number texts, the point index, the numbering of the ring vertices
// and the storing of the points and parcels.
#include <algorithm>
#include <limits>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservation.h"
#include "exchange/extract/lotsextractor.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "layers/store/layerapi.h"
#include "platform/files/codepage.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotspoints {

constexpr std::int32_t kPointBlock = 1000;
// Byte offsets inside one raw point record; BuildPointIndex reads these fields straight from the
// block, so they must follow the record layout.
constexpr std::size_t kArchiveByte = 62;
constexpr std::size_t kXByte = 20;
constexpr std::size_t kYByte = 28;
constexpr std::int64_t kVertexProgressStep = 100;
constexpr std::int8_t kPlainJustification = 7;
// Values of TPointEntry::State. An entry made from a text turns from kFromText to kToStore when a
// ring vertex meets it.
constexpr std::int32_t kToStore = -2;
constexpr std::int32_t kFromText = -1;
constexpr std::size_t kTableReserve = 100;
// Three corners and the repeated first one: A, B, C, A passes, while A, B, A is too short.
constexpr std::size_t kLeastRingEntries = 4;
constexpr int kNumberColumn = 12;
constexpr std::size_t kReservedTextWidth = 15;
constexpr char kBaseReadError[] = "Błąd podczas odczytu danych";

}  // namespace lotspoints

namespace lp = lotspoints;

// The typed number is only the base of the count: NextFreePointNumber begins one above it, so the
// first new point does not get this number itself.
bool TLayersExtractorToLots::StartNumber(const std::string& FirstPoint, std::string& Start) const {
  std::string number = FirstPoint;
  if (number.find('-') == std::string::npos) number += "-0";
  return FormatNumberFieldEx(number, job_->Base->PointFormat, Start);
}

// Needs a point-number sublayer, since Store is used without a null test. Each text passes the
// checks in turn and leaves at the first one that settles it, so a text gets at most one error
// line from these checks.
bool TLayersExtractorToLots::CheckPointNumbers() {
  const TLotsExtractionJob& job = *job_;
  if (ErrorFlag) WriteReportLine(" ");
  TNumberIndex numbers;
  {
    TLayerSession layer(*job.PointNumbers.Store, job.PointNumbers.Layer);
    layer.Open(true);
    TWarstwaHeader header;
    job.PointNumbers.Store->ReadPodwarstwaHeader(job.PointNumbers.Layer, job.PointNumbers.Number, header);
    layer.Close();
    // Sized from the base's points plus the live texts, though only texts are inserted; the
    // session is closed again before ForEachText reads the sublayer.
    numbers.Allocate(static_cast<std::size_t>(std::max(job.Base->PointCount(), 0)) +
                     static_cast<std::size_t>(std::max(header.Live, 0)) + lp::kTableReserve);
  }
  std::vector<std::string> names;
  TReservationService* reservations = job.Base->Reservations.get();
  ForEachText(job.PointNumbers, kPointNumbersProgress, [&](const TText& t) {
    std::string key;
    if (!FormatNumberFieldEx(t.Text, job.Base->PointFormat, key)) {
      WriteErrorLine(t.Text, t.X, t.Y, kBadPointNumber);
      return;
    }
    const std::string number = platform::Utf8ToCp1250(t.Text);
    if (numbers.Contains(number)) {
      WriteErrorLine(t.Text, t.X, t.Y, kRepeatedPointNumber);
      return;
    }
    // Entered before the remaining checks, so a second text with the same number counts as
    // repeated even when the first one is refused below.
    numbers.Insert(number);
    if (JustificationRefused(t)) {
      WriteErrorLine(t.Text, t.RX, t.RY, kJustificationOrPointer);
      return;
    }
    TPointGClass point;
    if (job.Points->FindPointEx(t.Text, point, true)) {
      // A number already in the base is accepted only at exactly the same coordinates. Such a
      // point is not going to be added, so the reservation and lock checks are passed over.
      if (point.Rec.X != t.LabelX || point.Rec.Y != t.LabelY) WriteErrorLine(t.Text, t.LabelX, t.LabelY, kPointElsewhere);
      return;
    }
    if (reservations != nullptr && reservations->IsReservedForOther(key, false))
      WriteReportLine(PadLeft(t.Text, lp::kReservedTextWidth) + " " + ExtractionMessage(kReservedPointNumber));
    names.push_back(t.Text);
    if (names.size() >= kLockBatch) ReportLockedItems(names, TLockKind::Points);
  });
  // Takes the names left over from the last batch, which may be fewer than kLockBatch.
  ReportLockedItems(names, TLockKind::Points);
  return !ErrorFlag;
}

// Base points go in first, then the texts, so a base point takes precedence over a text at the
// same place. Next stays one above the size of PointTable, which makes the number given to
// AddEntry the 1-based position of the entry.
void TLayersExtractorToLots::BuildPointIndex(std::int32_t& Next) {
  const TLotsExtractionJob& job = *job_;
  TDataBase& base = *job.Base;
  PointTable.clear();
  PointTable.reserve(VertexFile.Count() + lp::kTableReserve);
  points_.Allocate(static_cast<std::size_t>(std::max(base.PointCount(), 0)) + VertexFile.Count() + lp::kTableReserve);
  // The active points of the base, a block of records at a time; a block
  // that comes back short is the last.
  if (base.Points.RecSize != PointRecSize) throw Exception(lp::kBaseReadError);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(lp::kPointBlock) * PointRecSize);
  const std::int32_t records = FileLen(base.Points);
  // Record 0 is not read. With a file length of 2500 the blocks start at 1, 1001 and 2001, and the
  // last asks for 499 records.
  for (std::int32_t first = 1; first < records; first += lp::kPointBlock) {
    const std::int32_t want = std::min(lp::kPointBlock, records - first);
    // Cleared before the read, so that an error code left by an earlier call is not taken for a
    // failure of this one.
    DBErrorCode = DBErrNone;
    const std::int32_t got = GetRecBlock(base.Points, first, want, block.data());
    if (DBErrorCode != DBErrNone || got < 0 || got > want) throw Exception(lp::kBaseReadError);
    for (std::int32_t i = 0; i < got; ++i) {
      const std::uint8_t* bytes = block.data() + static_cast<std::size_t>(i) * PointRecSize;
      // Archived points are left out, so a vertex at such a place counts as having no point in the
      // base.
      if (bytes[lp::kArchiveByte] != RecordArchived) points_.AddBase(first + i, GetF64(bytes + lp::kXByte), GetF64(bytes + lp::kYByte));
    }
    if (got < want) break;
  }
  Next = 1;
  if (job.PointNumbers.Store == nullptr) return;
  ForEachText(job.PointNumbers, nullptr, [&](const TText& t) {
    // A place already taken by a base point or an earlier text gets no second entry, and this
    // text's number is not added to textKeys_.
    if (points_.Find(t.LabelX, t.LabelY).Value >= 0) return;
    TPointEntry entry;
    entry.Number = platform::TruncateCp1250(t.Text, PointNumberLength);
    entry.X = t.LabelX;
    entry.Y = t.LabelY;
    entry.TextX = t.RX;
    entry.TextY = t.RY;
    entry.Justification = t.Stored();
    entry.State = lp::kFromText;
    PointTable.push_back(entry);
    points_.AddEntry(Next, t.LabelX, t.LabelY);
    ++Next;
    // The numbering passes over the numbers the texts give.
    std::string key;
    // The key is made from the shortened number, the one that would be stored, so the generated
    // numbers are compared with that.
    if (FormatNumberFieldEx(entry.Number, job.Base->PointFormat, key)) textKeys_.insert(key);
  });
}

// Tries the values above Number one by one and changes Number only on success. New points reach
// the base only in SaveToDatabase, so it is this steady advance that keeps two new points of one
// run from sharing a number. With value 0, 1 given by a text and 2 used in the base, the result is
// 3.
void TLayersExtractorToLots::NextFreePointNumber(std::string& Number) {
  const TLotsExtractionJob& job = *job_;
  const TNumberFormat& format = job.Base->PointFormat;
  const std::int64_t value = NumberPartToInt(Number, format);
  TReservationService* reservations = job.Base->Reservations.get();
  for (std::int64_t i = 1;; ++i) {
    // The sum is formed in 64 bits, so the limit is noticed before the cast to 32 bits below could
    // wrap.
    if (value + i > std::numeric_limits<std::int32_t>::max()) throw Exception(kGeneratedNumberOutOfRange);
    std::string key = Number;
    GeneratePointNumber(key, static_cast<std::int32_t>(value + i), format);
    if (textKeys_.contains(key)) continue;
    bool free = false;
    if (reservations != nullptr) {
      free = reservations->IsNumberAvailable(key);
      // A failed check also answers "not available"; without this test the loop would go on
      // through number after number instead of reporting the failure.
      if (!free && reservations->CannotCheck()) throw Exception(kReservationCheckFailedText);
    } else {
      free = job.Points->FindPoint(key) < 0;
    }
    if (free) {
      Number = key;
      return;
    }
  }
}

// Start is both input and output: each new point moves it forward, and the next vertex continues
// from there. The point index must be built first, with Next as BuildPointIndex left it.
bool TLayersExtractorToLots::AssignPointNumbers(bool HaveStart, std::string& Start, std::int32_t& Next) {
  const TLotsExtractionJob& job = *job_;
  if (ErrorFlag) WriteReportLine(" ");
  const std::int8_t justification = job.AllowJustification ? job.DefaultJustification : lp::kPlainJustification;
  TProgressSession progress(ui_, kAssignProgress, VertexFile.Count());
  for (std::uint32_t i = 0; i < VertexFile.Count(); ++i) {
    if ((i + 1) % lp::kVertexProgressStep == 0) ui_.ProgressPosition(i + 1);
    double x = 0, y = 0;
    VertexFile.ReadVertex(i, x, y);
    // The same rounding as in SaveToDatabase; the exact lookup there would otherwise miss the
    // points entered here.
    x = Round(x);
    y = Round(y);
    const TPointIndex::TFound found = points_.Find(x, y);
    if (found.Value < 0) {
      if (!HaveStart) {
        WriteReportLine(Fixed(x, lp::kNumberColumn) + Fixed(y, lp::kNumberColumn) + "   " + ExtractionMessage(kNoPointNumber));
        // Goes on without a point, so one run lists every vertex that lacks a number.
        continue;
      }
      NextFreePointNumber(Start);
      TPointEntry entry;
      entry.Number = platform::TruncateCp1250(NormalizeNumberText(Start), PointNumberLength);
      entry.X = entry.TextX = x;
      entry.Y = entry.TextY = y;
      entry.Justification = justification;
      entry.State = lp::kToStore;
      PointTable.push_back(entry);
      // Entered at once, so a neighbouring parcel's vertex at this place, or the closing vertex of
      // the same ring, finds this entry and uses no further number.
      points_.AddEntry(Next, x, y);
      ++Next;
    } else if (!found.Base) {
      // A text's point is stored only if some ring uses it; setting the state again for a later
      // vertex changes nothing.
      PointTable[static_cast<std::size_t>(found.Value) - 1].State = lp::kToStore;
    }
  }
  return !ErrorFlag;
}

// Lists only items whose storing was confirmed, as the names are added after the result is
// checked; the item that failed is not among them.
void TLayersExtractorToLots::WriteStoredSoFar(const std::string& Failure) {
  WriteReportLine(kStoreInterrupted + Failure);
  WriteReportLine(kStoredPoints);
  for (const std::string& number : StoredPoints) WriteReportLine(number);
  WriteReportLine(kStoredLots);
  for (const std::string& number : StoredLots) WriteReportLine(number);
}

// Works in two passes: the first turns every ring into a list of point numbers without writing to
// the base, the second stores. It relies on the index and table left by AssignPointNumbers.
void TLayersExtractorToLots::SaveToDatabase(std::int32_t Next) {
  const TLotsExtractionJob& job = *job_;
  TProgressSession progress(ui_, kSaveProgress, 0);
  // Every ring first: a vertex without a point stops the run before
  // anything is stored.
  std::vector<std::vector<std::string>> rings(LotFile.Count());
  for (std::uint32_t l = 0; l < LotFile.Count(); ++l) {
    const TLotWorkRecord lot = LotFile.ReadLot(l);
    std::vector<std::string>& ring = rings[l];
    ring.reserve(lot.VertexCount);
    for (std::uint32_t v = 0; v < lot.VertexCount; ++v) {
      double x = 0, y = 0;
      VertexFile.ReadVertex(lot.FirstVertex + v, x, y);
      x = Round(x);
      y = Round(y);
      const TPointIndex::TFound found = points_.Find(x, y);
      if (found.Value < 0) {
        WriteReportLine(PadLeft(kRingVertexWithoutPoint, 15) + " X:" + Fixed(x, 4) + " Y:" + Fixed(y, 4));
        // The ring is now shorter than VertexCount, which also keeps the closing check below from
        // reporting this parcel a second time.
        continue;
      }
      if (found.Base) {
        const std::string number = job.Points->ReadPointNumber(found.Value);
        // Raised outside the try block: nothing has been stored yet, so there is no list of stored
        // items to write.
        if (number.empty()) throw Exception(lp::kBaseReadError);
        ring.push_back(number);
      } else {
        ring.push_back(PointTable[static_cast<std::size_t>(found.Value) - 1].Number);
      }
    }
    // The base takes a closed ring of three corners at least.
    if (ring.size() == lot.VertexCount && (ring.size() < lp::kLeastRingEntries || ring.front() != ring.back()))
      WriteErrorLine(lot.Number, lot.LabelX, lot.LabelY, kNoContinuation);
  }
  // The last point at which the run can stop without having changed the base.
  if (ErrorFlag) return;

  try {
    const auto factor = static_cast<std::int32_t>(factor_);
    // Points come before parcels because the rings refer to them by number.
    for (std::int32_t e = 1; e < Next && static_cast<std::size_t>(e) <= PointTable.size(); ++e) {
      const TPointEntry& entry = PointTable[static_cast<std::size_t>(e) - 1];
      // Passes over the texts that no ring vertex met.
      if (entry.State != lp::kToStore) continue;
      TPointRecord point;
      point.Number = entry.Number;
      point.X = entry.X;
      point.Y = entry.Y;
      point.NumberX = entry.TextX;
      point.NumberY = entry.TextY;
      point.Justification = entry.Justification;
      point.Stabilised = job.Stab ? 1 : 0;
      // Only the low eight bits are kept: 300 would be stored as 44.
      point.Feature = static_cast<std::uint8_t>(job.Feature & 0xFF);
      const int result = job.Points->AddPoint(point, job.Document, false, nullptr, factor);
      if (result == kChangeWriteFailed) throw Exception(kChangeWriteFailedText);
      if (result != kPointWritten) throw Exception(kPointNotStored + entry.Number);
      StoredPoints.push_back(entry.Number);
    }
    for (std::uint32_t l = 0; l < LotFile.Count(); ++l) {
      const TLotWorkRecord work = LotFile.ReadLot(l);
      TLotRecord lot;
      lot.Number = work.Number;
      lot.X = work.LabelX;
      lot.Y = work.LabelY;
      lot.NumberX = work.TextX;
      lot.NumberY = work.TextY;
      lot.Justification = work.Justification;
      // Includes the closing entry, so a triangle counts 4; the first pass has made sure that it
      // equals the size of rings[l].
      lot.RingCount = work.VertexCount;
      const int result = job.Lots->AddLot(lot, rings[l], false, nullptr, job.Document);
      if (result == kChangeWriteFailed) throw Exception(kChangeWriteFailedText);
      if (result != kLotWritten) throw Exception(kLotNotStored + work.Number);
      StoredLots.push_back(work.Number);
    }
  } catch (const std::exception& e) {
    // The user learns from the report which points and parcels the base
    // holds now; a report that cannot take them leaves the error alone.
    std::string note;
    try {
      WriteStoredSoFar(e.what());
      // Closed before the message names the file, so that the list is complete when the user is
      // sent to it.
      CloseErrorReport();
      note = std::string("\n") + kStoredListInReport + job.ReportFile;
    } catch (const std::exception&) {
      AbandonErrorReport();
    }
    // Leaves as a plain Exception whatever type was caught; the note is empty when the report
    // could not be written.
    throw Exception(e.what() + note);
  }
}
