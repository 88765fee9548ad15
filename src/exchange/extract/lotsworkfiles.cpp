/*
 * Keeps fixed-size records in a temporary file, so that parcels and vertices need not all stay in
 * memory. Records are numbered from 0 and found by multiplying the number by the record size; the
 * count lives only in the object. Create must come before the first append, and Remove deletes the
 * file and makes the object ready for another Create. The parcel and vertex methods turn values
 * into bytes and pass them to the shared Append and Read.
 */
#include "exchange/extract/lotsworkfiles.h"

#include <algorithm>

#include "cadbase/files/basefiles.h"
#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "foundation/text/filenames.h"

namespace lotsworkfiles {

constexpr std::size_t kNumber = 0;
// The fields follow one another without padding; the last starts at 61 and takes 4 bytes, so a
// record needs at least 65.
constexpr std::size_t kLabelX = 26;
constexpr std::size_t kLabelY = 34;
constexpr std::size_t kTextX = 42;
constexpr std::size_t kTextY = 50;
constexpr std::size_t kJustification = 58;
constexpr std::size_t kVertexCount = 59;
constexpr std::size_t kFirstVertex = 61;

constexpr char kWriteError[] = "Błąd zapisu pliku: ";
constexpr char kReadError[] = "Błąd odczytu pliku: ";
constexpr char kCreateError[] = "Nie można utworzyć pliku tymczasowego";

}  // namespace lotsworkfiles

namespace lw = lotsworkfiles;

void EncodeLotWorkRecord(const TLotWorkRecord& R, std::uint8_t* Bytes) {
  // Bytes that no field writes are thus zero in the file.
  std::fill(Bytes, Bytes + kLotWorkRecordSize, std::uint8_t{0});
  PutStringField(Bytes + lw::kNumber, kLotWorkNumberChars, R.Number);
  PutF64(Bytes + lw::kLabelX, R.LabelX);
  PutF64(Bytes + lw::kLabelY, R.LabelY);
  PutF64(Bytes + lw::kTextX, R.TextX);
  PutF64(Bytes + lw::kTextY, R.TextY);
  Bytes[lw::kJustification] = static_cast<std::uint8_t>(R.Justification);
  // Two bytes hold at most 65535 vertices for one ring.
  PutU16(Bytes + lw::kVertexCount, R.VertexCount);
  PutU32(Bytes + lw::kFirstVertex, R.FirstVertex);
}

void DecodeLotWorkRecord(const std::uint8_t* Bytes, TLotWorkRecord& R) {
  R.Number = GetStringField(Bytes + lw::kNumber, kLotWorkNumberChars);
  R.LabelX = GetF64(Bytes + lw::kLabelX);
  R.LabelY = GetF64(Bytes + lw::kLabelY);
  R.TextX = GetF64(Bytes + lw::kTextX);
  R.TextY = GetF64(Bytes + lw::kTextY);
  R.Justification = static_cast<std::int8_t>(Bytes[lw::kJustification]);
  R.VertexCount = GetU16(Bytes + lw::kVertexCount);
  R.FirstVertex = GetU32(Bytes + lw::kFirstVertex);
}

void TWorkFile::Create() {
  // Drops the file of an earlier run, whose name would otherwise be lost.
  Remove();
  std::string name;
  if (!CreateTempFile("tv_", ".tmp", name)) throw EInOutError(lw::kCreateError);
  // Kept before opening, so that Remove can delete the file when the open fails.
  name_ = name;
  if (!file_.Open(name_, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                  platform::FileCreation::OpenExisting)) {
    Remove();
    throw EInOutError(lw::kCreateError);
  }
}

void TWorkFile::Append(const std::uint8_t* Bytes) {
  const std::uint64_t at = static_cast<std::uint64_t>(count_) * size_;
  if (!file_.IsOpen() || file_.WriteAt(at, Bytes, size_) != static_cast<std::int64_t>(size_))
    throw EInOutError(lw::kWriteError + name_);
  // Counted only after a full write; a failed append leaves the count, and a later one writes to
  // the same place.
  ++count_;
}

void TWorkFile::Truncate(std::uint32_t Count) {
  // Only the count drops, the file keeps its length: after Truncate(7) of 10 records, the next
  // append overwrites record 7. A larger Count is ignored.
  if (Count < count_) count_ = Count;
}

void TWorkFile::Read(std::uint32_t RecNo, std::uint8_t* Bytes) {
  const std::uint64_t at = static_cast<std::uint64_t>(RecNo) * size_;
  // Tested against the count, since records cut off by Truncate can still be present in the file.
  if (RecNo >= count_ || !file_.IsOpen() || file_.ReadAt(at, Bytes, size_) != static_cast<std::int64_t>(size_))
    throw EInOutError(lw::kReadError + name_);
}

void TWorkFile::Remove() noexcept {
  // Closed first, as the exclusive handle would stand in the way of the deletion.
  if (file_.IsOpen()) file_.Close();
  if (!name_.empty()) platform::DeleteFile(name_);
  name_.clear();
  count_ = 0;
}

void TWorkFile::AppendLot(const TLotWorkRecord& R) {
  std::array<std::uint8_t, kLotWorkRecordSize> bytes{};
  EncodeLotWorkRecord(R, bytes.data());
  // Append takes size_ bytes from this buffer, so the object must have been made with
  // kLotWorkRecordSize.
  Append(bytes.data());
}

TLotWorkRecord TWorkFile::ReadLot(std::uint32_t RecNo) {
  std::array<std::uint8_t, kLotWorkRecordSize> bytes{};
  Read(RecNo, bytes.data());
  TLotWorkRecord r;
  DecodeLotWorkRecord(bytes.data(), r);
  return r;
}

void TWorkFile::AppendVertex(double X, double Y) {
  std::array<std::uint8_t, kVertexWorkRecordSize> bytes{};
  PutF64(bytes.data(), X);
  PutF64(bytes.data() + 8, Y);
  Append(bytes.data());
}

void TWorkFile::ReadVertex(std::uint32_t RecNo, double& X, double& Y) {
  std::array<std::uint8_t, kVertexWorkRecordSize> bytes{};
  Read(RecNo, bytes.data());
  X = GetF64(bytes.data());
  Y = GetF64(bytes.data() + 8);
}
