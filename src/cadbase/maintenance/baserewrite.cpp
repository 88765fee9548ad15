// The steps shared by the rewrites of a parcel base (repair, archive
// removal): taking the base for exclusive use and making the new files.
#include "cadbase/maintenance/baserewrite.h"

#include <string>

#include "cadbase/files/basefiles.h"
#include "cadbase/database.h"
#include "cadbase/files/links.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/fileopener.h"
#include "platform/gui/forms/dialogs.h"

bool ReadFileImage(platform::File& File, std::vector<std::uint8_t>& Image) {
  Image.clear();
  const std::int64_t size = File.Size();
  if (size < 0) return false;
  Image.resize(static_cast<std::size_t>(size));
  // An empty file is a success with an empty image; no read is tried.
  if (size == 0) return true;
  const std::int64_t read = File.ReadAt(0, Image.data(), Image.size());
  if (read == size) return true;
  // After a short read the image is cut to the bytes that came, so the zeros resize filled in are
  // not taken for file content; a failed read leaves it empty.
  Image.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
  return false;
}

bool RingInsideImage(std::uint32_t Offset, std::uint32_t Count, std::size_t ImageSize) {
  // Summed in 64 bits: with 4-byte entries, Offset 8 and Count 0x40000000 would wrap to an end of
  // 8 in 32 bits and pass. Offset 8 with Count 3 ends at 20 and fits an image of exactly 20 bytes.
  const std::uint64_t end = std::uint64_t{Offset} + std::uint64_t{Count} * RingEntrySize;
  return Offset < kNegativeOffset && Offset % RingEntrySize == 0 && end <= ImageSize;
}

// Writes all the inline slots whatever LinkCount says, so Links must point to MaxInlineLinks
// values.
void PutPointLinks(std::uint8_t* Bytes, std::uint16_t LinkCount, const std::uint32_t* Links) {
  PutU16(Bytes + kPointLinkCountAt, LinkCount);
  for (std::size_t i = 0; i < MaxInlineLinks; ++i) PutU32(Bytes + kPointLinksAt + 4 * i, Links[i]);
}

// The numbers in Ring index KeptPoints unchecked, so the caller must have added every point under
// its new number before.
bool RelinkRingPoints(TNewBaseSet& Set, std::span<const std::uint32_t> Ring, std::uint32_t LotRecNo, TExtent& Extent) {
  ClearExtent(Extent);
  TPointRecord point;
  for (const std::uint32_t p : Ring) {
    TRelinkedPoint& kept = Set.KeptPoints[p];
    // LinkedBy marks the points this parcel has already linked: in the ring 5, 7, 9, 5 the last 5
    // is skipped. LotRecNo must not be 0, the mark of a point not linked yet, or every point would
    // be skipped.
    if (kept.LinkedBy == LotRecNo) continue;
    kept.LinkedBy = LotRecNo;
    ExtentAddPoint(Extent, kept.X, kept.Y);
    point.LinkCount = kept.LinkCount;
    point.Links = kept.Links;
    if (AddPointLink(point, LotRecNo, Set.NewLinks) != TLinkResult::Done) return false;
    // AddPointLink works on a point record, so the count and slots are carried back; the next
    // parcel that shares this point continues from them.
    kept.LinkCount = point.LinkCount;
    kept.Links = point.Links;
  }
  return true;
}

bool AppendKeptPoint(TNewBaseSet& Set, std::uint8_t* Bytes, std::int32_t NewRecNo, bool Remain,
                     TPackedDateTime Now, std::uint16_t ClientId) {
  // A remain is linked by no ring that stays active: archived as a deletion
  // archives, without links.
  if (Remain) PutRecordArchived(Bytes, TBaseFileKind::Points, Now, ClientId);
  // The links in Bytes are always overwritten by those gathered in KeptPoints, so this must run
  // after every parcel has been relinked; a point no ring named gets a count of 0.
  const TRelinkedPoint& kept = Set.KeptPoints[static_cast<std::size_t>(NewRecNo)];
  PutPointLinks(Bytes, kept.LinkCount, kept.Links.data());
  std::int32_t m = -1;
  DBErrorCode = DBErrNone;
  AddRec(Set.NewPoints, m, Bytes);
  // Rings and links name the point by the number it was given.
  return DBErrorCode == DBErrNone && m == NewRecNo;
}

TCombinedWrites::TCombinedWrites(TNewBaseSet& Set) : Set_(Set) {
  LockDataFile(Set_.NewLots, true, true);
  LockDataFile(Set_.NewPoints, true, true);
}

// A failure to write is not reported on this path; a caller that needs the answer calls End
// itself.
TCombinedWrites::~TCombinedWrites() {
  if (Open_) End();
}

bool TCombinedWrites::End() {
  // Cleared first, so that the destructor does not release the holds a second time.
  Open_ = false;
  DBErrorCode = DBErrNone;
  LockDataFile(Set_.NewLots, false, true);
  bool written = DBErrorCode == DBErrNone;
  // Cleared between the two so that each release is judged by its own error; the second hold is
  // released even when the first failed.
  DBErrorCode = DBErrNone;
  LockDataFile(Set_.NewPoints, false, true);
  written = DBErrorCode == DBErrNone && written;
  DBErrorCode = DBErrNone;
  return written;
}

bool CloseNewBaseSet(TNewBaseSet& Set) {
  DBErrorCode = DBErrNone;
  CloseFile(Set.NewLots);
  bool closed = DBErrorCode == DBErrNone;
  CloseFile(Set.NewPoints);
  closed = DBErrorCode == DBErrNone && closed;
  // Each close has its own result, so a failure in one does not keep the other file from being
  // closed.
  const bool ringsClosed = !Set.NewRings.IsOpen() || Set.NewRings.Close();
  const bool linksClosed = !Set.NewLinks.IsOpen() || Set.NewLinks.Close();
  DBErrorCode = DBErrNone;
  return closed && ringsClosed && linksClosed;
}

// Dzialki.dat comes first as the lock anchor, and each further file is tried only when those
// before it opened. On false, the files already opened stay open in the object.
bool TDataBase::OpenForExclusiveUse() {
  DBErrorCode = DBErrNone;
  OpenFile(Lots, nullptr, Directory + LotsDataFileName, LotRecSize, false, true, true);
  bool opened = DBErrorCode == DBErrNone;
  if (opened) {
    OpenFile(Points, nullptr, Directory + PointsDataFileName, PointRecSize, false, true, true);
    opened = DBErrorCode == DBErrNone;
  }
  if (opened) RingFile = FileOpener().FileOpen(Directory + RingFileName, fmOpenRead | fmShareExclusive);
  opened = opened && RingFile.IsOpen();
  if (opened) LinkFile = FileOpener().FileOpen(Directory + LinkFileName, fmOpenRead | fmShareExclusive);
  opened = opened && LinkFile.IsOpen();
  return opened;
}

bool TDataBase::MakeNewBaseSet(TNewBaseSet& Set) {
  DBErrorCode = DBErrNone;
  bool made = true;
  for (std::string& name : Set.NewNames) {
    if (FileOpener().GetTempFileName(Directory, "tlk", 0, name) == 0) {
      // An empty name is what DeleteNewBaseFiles skips; the names made before this one stay in the
      // set for it to delete.
      name.clear();
      made = false;
      break;
    }
  }
  if (made) {
    MakeFile(Set.NewLots, nullptr, Set.NewNames[0], LotRecSize, false, true);
    // The base's own number format goes into the new file before any record, so that numbers
    // copied byte for byte keep their meaning.
    made = DBErrorCode == DBErrNone &&
           WriteNumberFormat(Set.NewLots, TBaseFileKind::Lots, LotFormat) == TFormatResult::Ok;
  }
  if (made) {
    MakeFile(Set.NewPoints, nullptr, Set.NewNames[1], PointRecSize, false, true);
    made = DBErrorCode == DBErrNone &&
           WriteNumberFormat(Set.NewPoints, TBaseFileKind::Points, PointFormat) == TFormatResult::Ok;
  }
  if (made) Set.NewRings = FileOpener().FileCreate(Set.NewNames[2]);
  made = made && Set.NewRings.IsOpen();
  if (made) Set.NewLinks = FileOpener().FileCreate(Set.NewNames[3]);
  made = made && Set.NewLinks.IsOpen();
  if (made && DBErrorCode == DBErrNone && Set.NewLots.IsOpen && Set.NewPoints.IsOpen) return true;
  // Nothing is closed or deleted here: the set still holds the handles and names made so far, for
  // the caller to pass to CloseNewBaseSet and then DeleteNewBaseFiles.
  ShowBaseMessage(MessageBox_, "Utworzenie nowych baz działek nie powiodło się", "",
                  platform::MB_OK | platform::MB_ICONERROR);
  return false;
}
