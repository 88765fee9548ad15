// The two temporary work files of the layers-to-parcels extraction, named
// "tv_" + number + ".tmp" in the person's own temporary folder (made
// exclusively, owner-only), written field by field, little-endian, in
// records of a fixed size (docs/formats.md):
//
// Parcel work file, 65 bytes a record, one per parcel-number text whose
// outline was found, in the order of the texts:
//    0  26  parcel number: length byte and up to 25 code-page characters
//   26   8  label X (double)        34   8  label Y (double)
//   42   8  text X (double)         50   8  text Y (double)
//   58   1  justification (signed: negative for a text with a pointer)
//   59   2  number of vertices in the vertex work file (unsigned)
//   61   4  record number of the first vertex (unsigned, from 0)
// Vertex work file, 16 bytes a record: X (double), Y (double). Each
// parcel's vertices are contiguous, the ring closed (first = last), in
// walking order (the parcel on the left).
//
// A work file is deleted when its object goes (and by Remove), on every
// path. Reads check the record number against the records written, so a
// reader never leaves the file. Threads: one thread uses a file at a time;
// the object owns its handle and its file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/files.h"

inline constexpr std::size_t kLotWorkRecordSize = 65;
inline constexpr std::size_t kVertexWorkRecordSize = 16;
// Characters of the parcel number in a parcel record.
inline constexpr std::size_t kLotWorkNumberChars = 25;

struct TLotWorkRecord {
  std::string Number;  // UTF-8; cut to 25 code-page characters when written
  double LabelX = 0, LabelY = 0;
  double TextX = 0, TextY = 0;
  std::int8_t Justification = 0;
  std::uint16_t VertexCount = 0;
  std::uint32_t FirstVertex = 0;
};

void EncodeLotWorkRecord(const TLotWorkRecord& R, std::uint8_t* Bytes);
void DecodeLotWorkRecord(const std::uint8_t* Bytes, TLotWorkRecord& R);

// A temporary file of records of one size, appended and read by record
// number (from 0). Failures raise EInOutError with the file's name.
class TWorkFile {
 public:
  explicit TWorkFile(std::size_t RecordSize) : size_(RecordSize) {}
  ~TWorkFile() { Remove(); }
  TWorkFile(const TWorkFile&) = delete;
  TWorkFile& operator=(const TWorkFile&) = delete;

  // Makes a new empty file "tv_" + number + ".tmp" (a file made before by
  // this object is deleted first).
  void Create();
  // Appends one record of the record size.
  void Append(const std::uint8_t* Bytes);
  // Forgets the records from Count on (their bytes are written over later).
  void Truncate(std::uint32_t Count);
  // Reads record RecNo (below Count()).
  void Read(std::uint32_t RecNo, std::uint8_t* Bytes);
  std::uint32_t Count() const { return count_; }
  const std::string& Name() const { return name_; }
  // Closes and deletes the file; failures are not raised.
  void Remove() noexcept;

  // Typed helpers of the two files.
  void AppendLot(const TLotWorkRecord& R);
  TLotWorkRecord ReadLot(std::uint32_t RecNo);
  void AppendVertex(double X, double Y);
  void ReadVertex(std::uint32_t RecNo, double& X, double& Y);

 private:
  std::size_t size_;
  platform::File file_;
  std::string name_;
  std::uint32_t count_ = 0;
};
