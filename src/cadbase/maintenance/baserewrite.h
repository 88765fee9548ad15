// What the maintenance commands that rewrite a parcel base into new files
// (the repair of basecheck.cpp, the archive removal of basearchive.cpp)
// share: the set of four new files, the offsets of the record fields they
// change in place, and the readers of records and whole files they use.
//
// GUI thread only (the record engine and the base object). A run owns its
// set of new files; the names stay valid until the files are put in place
// or deleted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/maintenance/basereplace.h"
#include "foundation/geometry/extent.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/files.h"

// A point of a rewrite under its new record number: its place, and its
// links to the parcels that stay active, made anew from their rings.
struct TRelinkedPoint {
  double X = 0;
  double Y = 0;
  std::uint16_t LinkCount = 0;
  std::array<std::uint32_t, MaxInlineLinks> Links{};
  std::uint32_t LinkedBy = 0;  // the new parcel record its links last named
};

// The four new files of one rewrite, made in the base folder under
// temporary names (TDataBase::MakeNewBaseSet), and the points the rewrite
// keeps, by their new record numbers (index 0 unused): every point is
// written once, after the parcels, with the links their rings made.
struct TNewBaseSet {
  TNewBaseFiles NewNames;  // in the order of TNewBaseFiles
  TDataFile NewLots;
  TDataFile NewPoints;
  platform::File NewRings;
  platform::File NewLinks;
  std::vector<TRelinkedPoint> KeptPoints = std::vector<TRelinkedPoint>(1);
};

// Links each point of Ring (new point records of Set.KeptPoints, as the
// parcel's new ring names them) to the parcel's new record LotRecNo, as the
// writers of the base do (inline up to four, then a chain whose nodes are
// appended to Set.NewLinks); the closing repeat and any point met twice are
// linked once. Extent becomes the extent of those points. False when a
// node could not be written. The repair and the archive removal link every
// parcel that stays active so, whatever links the old files held.
bool RelinkRingPoints(TNewBaseSet& Set, std::span<const std::uint32_t> Ring, std::uint32_t LotRecNo, TExtent& Extent);

// Closes those of the four that are open; false when a close reported a
// failure (the engine's error word is cleared afterwards).
bool CloseNewBaseSet(TNewBaseSet& Set);

// Offsets in the record images (layouts in basefiles.h): a rewrite copies
// the records byte for byte and changes only these fields (the extent
// through GetLotExtent and PutLotExtent).
inline constexpr std::size_t kPointLinkCountAt = 65;
inline constexpr std::size_t kPointLinksAt = 67;
inline constexpr std::size_t kLotRingOffsetAt = 101;
inline constexpr std::size_t kLotRingCountAt = 105;

// Offsets and record numbers are signed 32-bit in the base's own code: the
// upper half counts as negative.
inline constexpr std::uint32_t kNegativeOffset = 0x80000000u;

// Reads a whole file into Image; false when fewer bytes than its size came.
bool ReadFileImage(platform::File& File, std::vector<std::uint8_t>& Image);

// Whether a ring of Count entries at Offset lies whole inside a ring file
// of ImageSize bytes and starts at a multiple of 4 (a ring that does not is
// no ring any reader of the base would find).
bool RingInsideImage(std::uint32_t Offset, std::uint32_t Count, std::size_t ImageSize);

// Stores the links of Point (count and the four slots) in a point record image.
void PutPointLinks(std::uint8_t* Bytes, std::uint16_t LinkCount, const std::uint32_t* Links);

// Appends the image Bytes of a point the rewrite keeps to the new point
// file, with the links the rings made for its new record NewRecNo; a remain
// of a killed change is archived first (at Now, by ClientId). False when
// the engine failed or the record did not land as NewRecNo.
bool AppendKeptPoint(TNewBaseSet& Set, std::uint8_t* Bytes, std::int32_t NewRecNo, bool Remain,
                     TPackedDateTime Now, std::uint16_t ClientId);

// Holds the two new record files in combining writer holds, so that the
// records a rewrite appends one after another reach their files in pieces
// of 64 KiB (see LockDataFile). End closes the holds and answers whether
// every record kept back was written; dropped without End (a rewrite that
// failed, whose files are deleted) it closes them all the same.
class TCombinedWrites {
 public:
  explicit TCombinedWrites(TNewBaseSet& Set);
  ~TCombinedWrites();
  TCombinedWrites(const TCombinedWrites&) = delete;
  TCombinedWrites& operator=(const TCombinedWrites&) = delete;
  bool End();

 private:
  TNewBaseSet& Set_;
  bool Open_ = true;
};
