// The archive removal and the conversion of a parcel base:
// TDataBase::DeleteArchive and TDataBase::ConvertBase with their inner
// steps. The files of the base are read as hostile: every ring and chain is
// taken from an image of its file inside its bounds, and every record
// number is checked against its file before it is used; anything that does
// not fit fails the archive removal rather than being followed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "foundation/storage/fileopener.h"
#include "cadbase/maintenance/basereplace.h"
#include "cadbase/maintenance/baserewrite.h"
#include "cadbase/maintenance/committedkeys.h"
#include "cadbase/database.h"
#include "cadbase/files/links.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/geometry/extent.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/storage/bytes.h"
#include "foundation/text/datetime.h"
#include "foundation/threads/cancel.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

// Working state of one archive removal, shared by its inner steps.
struct TArchiveRun : TNewBaseSet {
  TPackedDateTime Limit = 0;
  std::int32_t LotRecs = 0;
  std::int32_t PointRecs = 0;
  std::vector<std::uint8_t> RingImage;
  std::vector<std::uint8_t> LinkImage;
  // Per old parcel record: its new record number, 0 left out.
  std::vector<std::int32_t> LotMap;
  // Per old point record: first 1 when the ring of a kept parcel uses it,
  // then its new record number; 0 left out.
  std::vector<std::int32_t> PointMap;
  std::vector<std::uint32_t> Entries;  // one ring or one point's links
  TRingAppender Rings{NewRings};
  // What the indexes say was committed: the remains of killed changes are
  // archived at Now (and kept or left out by that time), and the rings of
  // the parcels that stay active name a remain point's stand-in instead.
  TCommittedState Committed;
  TPackedDateTime Now = 0;
};

namespace {

constexpr char kArchiveCaption[] = "Usuwanie archiwum";
constexpr char kCopyFailed[] = "Błąd podczas tworzenia nowej bazy działek";
constexpr char kNoNewBase[] = "Nie można utworzyć nowej bazy działek";
constexpr std::int32_t kLotStep = 100;
constexpr std::int32_t kPointStep = 200;
constexpr std::int32_t kBlock = 1000;

// Point record fields moved by a conversion.
constexpr std::size_t kPointXAt = 20;
constexpr std::size_t kPointNumberXAt = 36;
// Parcel record fields moved by a conversion.
constexpr std::size_t kLotXAt = 26;
constexpr std::size_t kLotNumberXAt = 42;

// Whether a record number names a record of a file of Recs records
// (record 0 is the header).
bool RecordInFile(std::uint32_t RecNo, std::int32_t Recs) {
  return RecNo >= 1 && RecNo < kNegativeOffset && RecNo < static_cast<std::uint32_t>(std::max(Recs, 0));
}

void MovePair(const TAffineMatrix& Transform, std::uint8_t* Bytes, std::size_t At, TRealPoint* Moved = nullptr) {
  const TRealPoint p = AffineTransformPoint(Transform, TRealPoint{GetF64(Bytes + At), GetF64(Bytes + At + 8)});
  PutF64(Bytes + At, p.X);
  PutF64(Bytes + At + 8, p.Y);
  if (Moved) *Moved = p;
}

// The extent of a converted parcel: made anew from its moved ring points;
// a ring that cannot be followed (outside its file, a point beyond
// Punkty.dat) moves the four corners of the stored extent instead, and an
// empty stored extent stays as it is.
void MoveExtent(const TAffineMatrix& Transform, std::uint8_t* Bytes, std::span<const std::uint8_t> RingImage,
                const std::vector<TRealPoint>& Moved) {
  const std::uint32_t offset = GetU32(Bytes + kLotRingOffsetAt);
  const std::uint16_t count = GetU16(Bytes + kLotRingCountAt);
  TExtent extent;
  ClearExtent(extent);
  bool followed = count > 0 && RingInsideImage(offset, count, RingImage.size());
  for (std::uint32_t i = 0; followed && i < count; ++i) {
    const std::uint32_t p = GetU32(RingImage.data() + offset + i * RingEntrySize);
    if (p < 1 || p >= Moved.size()) {
      followed = false;
      break;
    }
    ExtentAddPoint(extent, Moved[p].X, Moved[p].Y);
  }
  if (!followed) {
    const TExtent old = GetLotExtent(Bytes);
    if (!(old.MinX <= old.MaxX && old.MinY <= old.MaxY)) return;
    ClearExtent(extent);
    for (const TRealPoint& corner : {TRealPoint{old.MinX, old.MinY}, TRealPoint{old.MaxX, old.MinY},
                                     TRealPoint{old.MinX, old.MaxY}, TRealPoint{old.MaxX, old.MaxY}}) {
      const TRealPoint p = AffineTransformPoint(Transform, corner);
      ExtentAddPoint(extent, p.X, p.Y);
    }
  }
  PutLotExtent(Bytes, extent);
}

// Copies a whole file through its handle into Path, replacing it.
bool CopyWholeFile(platform::File& From, const std::string& Path) {
  const std::int64_t size = From.Size();
  if (size < 0) return false;
  platform::File target = FileOpener().FileCreate(Path);
  if (!target.IsOpen()) return false;
  const bool copied = platform::CopyFileBlocks(From, 0, target, 0, static_cast<std::uint64_t>(size));
  const bool flushed = copied && target.Flush();
  return target.Close() && flushed;
}

}  // namespace

bool TDataBase::KeepLotRecord(const TLotRecord& Lot, TPackedDateTime Limit) {
  return Lot.Archive == RecordActive || Lot.Archived >= Limit;
}

bool TDataBase::KeepPointRecord(const TPointRecord& Point, TPackedDateTime Limit) {
  return Point.Archive == RecordActive || Point.Archived >= Limit;
}

bool TDataBase::CheckPointLinks(TArchiveRun& Run, const std::uint8_t* PointBytes) {
  TPointRecord point;
  DecodePointRecord(PointBytes, point);
  // Walked inside the image, link count times, loops refused.
  if (!ReadPointLinks(point, std::span<const std::uint8_t>(Run.LinkImage), Run.Entries)) return false;
  for (std::uint32_t lot : Run.Entries)
    if (lot >= kNegativeOffset || lot >= static_cast<std::uint32_t>(Run.LotMap.size())) return false;
  return true;
}

bool TDataBase::CopyLotRing(TArchiveRun& Run, std::uint8_t* LotBytes, std::int32_t NewRecNo, bool StaysActive) {
  const std::uint32_t offset = GetU32(LotBytes + kLotRingOffsetAt);
  const std::uint16_t count = GetU16(LotBytes + kLotRingCountAt);
  if (!RingInsideImage(offset, count, Run.RingImage.size())) return false;
  Run.Entries.clear();
  bool standIn = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t p = GetU32(Run.RingImage.data() + offset + i * RingEntrySize);
    if (!RecordInFile(p, Run.PointRecs)) return false;
    if (StaysActive && Run.Committed.RingPoint(p) != p) {
      p = Run.Committed.RingPoint(p);
      standIn = true;
    }
    const std::int32_t m = Run.PointMap[p];
    if (m > 0) Run.Entries.push_back(static_cast<std::uint32_t>(m));
  }
  if (StaysActive) {
    TExtent extent;
    if (!RelinkRingPoints(Run, Run.Entries, static_cast<std::uint32_t>(NewRecNo), extent)) return false;
    // A ring that names a stand-in now gets the extent of its points.
    if (standIn) PutLotExtent(LotBytes, extent);
  }
  std::uint32_t newOffset = 0;
  if (!Run.Rings.Append(Run.Entries, newOffset)) return false;
  PutU32(LotBytes + kLotRingOffsetAt, newOffset);
  PutU16(LotBytes + kLotRingCountAt, static_cast<std::uint16_t>(Run.Entries.size()));
  return true;
}

bool TDataBase::CopyWithoutOldArchive(TArchiveRun& Run) {
  Run.LotRecs = FileLen(Lots);
  Run.PointRecs = FileLen(Points);
  Run.LotMap.assign(static_cast<std::size_t>(std::max(Run.LotRecs, 1)), 0);
  Run.PointMap.assign(static_cast<std::size_t>(std::max(Run.PointRecs, 1)), 0);
  auto wnd = platform::MakeForm<TProgressWnd>("Usuwanie archiwalnych działek", Run.LotRecs);
  wnd->Show();
  if (ProgressShown_) ProgressShown_(*wnd);
  const auto fail = [&] {
    wnd.reset();
    ShowBaseMessage(MessageBox_, kCopyFailed, kArchiveCaption, platform::MB_OK | platform::MB_ICONERROR);
    return false;
  };
  if (!ReadFileImage(RingFile, Run.RingImage) || !ReadFileImage(LinkFile, Run.LinkImage)) return fail();
  ReadCommittedState(Directory, Lots, Points, LotFormat, PointFormat, Run.RingImage, Run.Committed);
  NowPackedDateTime(Run.Now);
  TCombinedWrites writes(Run);

  // The parcels kept, numbered in their order, and the points their rings
  // use; the parcels are written after the points are numbered, with their
  // rings renumbered and the links made anew from the rings of those that
  // stay active, and the points last, with those links.
  TLotRecord lot;
  std::int32_t keptLots = 0;
  std::int32_t archived = 0;
  const bool lotsRead = ForEachRecordImage(Lots, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kLotStep == 0) wnd->Bar->SetPosition(n);
    if (!bytes) return false;
    DecodeLotRecord(bytes, lot);
    if (Run.Committed.IsLotRemain(static_cast<std::uint32_t>(n))) {
      lot.Archive = RecordArchived;
      lot.Archived = Run.Now;
    }
    if (!KeepLotRecord(lot, Run.Limit)) return true;
    if (!RingInsideImage(lot.RingOffset, lot.RingCount, Run.RingImage.size())) return false;
    for (std::uint32_t i = 0; i < lot.RingCount; ++i) {
      const std::uint32_t p = GetU32(Run.RingImage.data() + lot.RingOffset + i * RingEntrySize);
      if (!RecordInFile(p, Run.PointRecs)) return false;
      Run.PointMap[lot.Archive == RecordActive ? Run.Committed.RingPoint(p) : p] = 1;
    }
    Run.LotMap[static_cast<std::size_t>(n)] = ++keptLots;
    if (lot.Archive != RecordActive) ++archived;
    return true;
  });
  if (!lotsRead) return fail();

  wnd->Reset("Usuwanie archiwalnym punktów", Run.PointRecs);
  TPointRecord point;
  std::int32_t archivedPoints = 0;
  const bool pointsRead = ForEachRecordImage(Points, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kPointStep == 0) wnd->Bar->SetPosition(n);
    if (!bytes) return false;
    DecodePointRecord(bytes, point);
    if (Run.Committed.IsPointRemain(static_cast<std::uint32_t>(n))) {
      point.Archive = RecordArchived;
      point.Archived = Run.Now;
    }
    std::int32_t& entry = Run.PointMap[static_cast<std::size_t>(n)];
    if (entry != 1 && !KeepPointRecord(point, Run.Limit)) return true;
    entry = static_cast<std::int32_t>(Run.KeptPoints.size());
    Run.KeptPoints.push_back({point.X, point.Y});
    if (point.Archive != RecordActive) ++archivedPoints;
    return true;
  });
  if (!pointsRead) return fail();

  wnd->Reset("Odtworzenie połączeń", Run.LotRecs);
  std::array<std::uint8_t, LotRecSize> lotBytes{};
  const bool lotsCopied = ForEachRecordImage(Lots, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kLotStep == 0) wnd->Bar->SetPosition(n);
    const std::int32_t newRecNo = Run.LotMap[static_cast<std::size_t>(n)];
    if (newRecNo == 0) return true;
    if (!bytes) return false;
    std::copy(bytes, bytes + LotRecSize, lotBytes.begin());
    if (Run.Committed.IsLotRemain(static_cast<std::uint32_t>(n)))
      PutRecordArchived(lotBytes.data(), TBaseFileKind::Lots, Run.Now, ClientId);
    DecodeLotRecord(lotBytes.data(), lot);
    if (!CopyLotRing(Run, lotBytes.data(), newRecNo, lot.Archive == RecordActive)) return false;
    std::int32_t m = -1;
    DBErrorCode = DBErrNone;
    AddRec(Run.NewLots, m, lotBytes.data());
    // The points' links name the parcel by the number it was given.
    return DBErrorCode == DBErrNone && m == newRecNo;
  });
  if (!lotsCopied || !Run.Rings.Flush()) return fail();
  DBErrorCode = DBErrNone;
  if (archived > 0) AddToFreeCount(Run.NewLots, archived);
  if (DBErrorCode != DBErrNone) return fail();

  wnd->Reset("Usuwanie archiwalnym punktów", Run.PointRecs);
  std::array<std::uint8_t, PointRecSize> pointBytes{};
  const bool pointsCopied = ForEachRecordImage(Points, [&](std::int32_t n, const std::uint8_t* bytes) {
    if (n % kPointStep == 0) wnd->Bar->SetPosition(n);
    const std::int32_t newRecNo = Run.PointMap[static_cast<std::size_t>(n)];
    if (newRecNo == 0) return true;
    if (!bytes) return false;
    std::copy(bytes, bytes + PointRecSize, pointBytes.begin());
    const bool remain = Run.Committed.IsPointRemain(static_cast<std::uint32_t>(n));
    if (!remain && !CheckPointLinks(Run, pointBytes.data())) return false;
    return AppendKeptPoint(Run, pointBytes.data(), newRecNo, remain, Run.Now, ClientId);
  });
  if (!pointsCopied) return fail();
  DBErrorCode = DBErrNone;
  if (archivedPoints > 0) AddToFreeCount(Run.NewPoints, archivedPoints);
  if (DBErrorCode != DBErrNone || !writes.End()) return fail();
  return true;
}

bool TDataBase::DeleteArchive(TPackedDateTime Limit, bool Backup) {
  // Rewritten from a damaged base, the new files would hold what could be
  // read of it as the whole base.
  if (RefuseDamagedWrite()) return false;
  TArchiveRun run;
  run.Limit = Limit;
  CloseFiles();
  const bool opened = OpenForExclusiveUse();
  bool copied = false;
  if (opened) {
    if (MakeNewBaseSet(run)) copied = CopyWithoutOldArchive(run);
    if (!CloseNewBaseSet(run) && copied) {
      copied = false;
      ShowBaseMessage(MessageBox_, kCopyFailed, kArchiveCaption, platform::MB_OK | platform::MB_ICONERROR);
    }
  }
  run.RingImage = {};
  run.LinkImage = {};
  // The old files are only read: their handles close without writing.
  CloseFileHandle(Points);
  RingFile.Close();
  LinkFile.Close();

  bool replaced = false;
  if (!opened) {
    ShowBaseMessage(MessageBox_,
                    "Nie można otworzyć bazy działek w trybie wyłącznym, prawdopodnie z powodu używania bazy przez "
                    "inną osobę",
                    "Usuwanie archiwum nie jest możliwe", platform::MB_OK | platform::MB_ICONERROR);
  } else if (copied) {
    // Dzialki.dat stays held until every new file is in place.
    TReplaceOptions options;
    options.Backup = Backup;
    options.FailureCaption = kArchiveCaption;
    options.FailureText = kCopyFailed;
    options.MessageBox = MessageBox_;
    replaced = PutNewBaseFiles(Directory, run.NewNames, Lots.Handle, options) == TReplaceResult::Replaced;
  } else {
    DeleteNewBaseFiles(run.NewNames);
  }
  CloseFileHandle(Lots);
  DBErrorCode = DBErrNone;

  OpenFiles();
  if (Error != 0) {
    ShowBaseMessage(MessageBox_, "Ponowne otwarcie bazy działek się nie powiodło", "Błąd krytyczny",
                    platform::MB_OK | platform::MB_ICONERROR);
  }
  return replaced;
}

void TDataBase::ConvertBase(const TAffineMatrix& Transform, const std::string& TargetDir, TCancel& Cancel) {
  const std::array<std::string, 4> names = {
      platform::JoinPath(TargetDir, LotsDataFileName), platform::JoinPath(TargetDir, PointsDataFileName),
      platform::JoinPath(TargetDir, RingFileName), platform::JoinPath(TargetDir, LinkFileName)};
  // The base's own folder (however written), or a file of the target that
  // is a file of the base: making the new files would replace the open
  // base's own.
  bool own = platform::SameFile(TargetDir, Directory);
  for (const std::string& name : names)
    own = own || platform::SameFile(name, Directory + platform::ExtractFileName(name));
  if (own) throw Exception(kNoNewBase);
  // A copy of a damaged base would pass what could be read of it for the
  // whole base.
  if (Damaged()) throw Exception(DamageText());

  LockFiles(false);
  TDataFile newLots;
  TDataFile newPoints;
  std::exception_ptr failure;
  try {
    DBErrorCode = DBErrNone;
    MakeFile(newLots, nullptr, names[0], LotRecSize, false, true);
    if (DBErrorCode != DBErrNone || !newLots.IsOpen ||
        WriteNumberFormat(newLots, TBaseFileKind::Lots, LotFormat) != TFormatResult::Ok)
      throw Exception(kNoNewBase);
    MakeFile(newPoints, nullptr, names[1], PointRecSize, false, true);
    if (DBErrorCode != DBErrNone || !newPoints.IsOpen ||
        WriteNumberFormat(newPoints, TBaseFileKind::Points, PointFormat) != TFormatResult::Ok)
      throw Exception(kNoNewBase);

    // Points first: their moved places make the parcels' extents.
    Cancel.SetMessage("Punkty graniczne");
    const std::int32_t pointRecs = std::max(FileLen(Points), 1);
    std::vector<TRealPoint> moved(static_cast<std::size_t>(pointRecs));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kBlock) * PointRecSize);
    for (std::int32_t recNo = 1; recNo < pointRecs;) {
      const std::int32_t want = std::min(kBlock, pointRecs - recNo);
      DBErrorCode = DBErrNone;
      const std::int32_t got = GetRecBlock(Points, recNo, want, buffer.data());
      if (DBErrorCode != DBErrNone || got != want) throw Exception("Błąd odczytu punktów");
      for (std::int32_t i = 0; i < got; ++i) {
        std::uint8_t* bytes = buffer.data() + static_cast<std::size_t>(i) * PointRecSize;
        MovePair(Transform, bytes, kPointXAt, &moved[static_cast<std::size_t>(recNo + i)]);
        MovePair(Transform, bytes, kPointNumberXAt);
        std::int32_t m = -1;
        AddRec(newPoints, m, bytes);
        // Rings and links name the records by number: each must keep its own.
        if (DBErrorCode != DBErrNone || m != recNo + i) throw Exception("Błąd zapisu nowych punktów");
        Cancel.CheckCanceled();
      }
      recNo += got;
    }
    DBErrorCode = DBErrNone;
    if (Points.Header.FreeCount != 0) AddToFreeCount(newPoints, Points.Header.FreeCount);
    if (DBErrorCode != DBErrNone) throw Exception("Błąd zapisu nowych punktów");

    Cancel.SetMessage("Działki");
    std::vector<std::uint8_t> rings;
    if (!ReadFileImage(RingFile, rings)) throw Exception("Błąd odczytu działek");
    const std::int32_t lotRecs = std::max(FileLen(Lots), 1);
    buffer.assign(static_cast<std::size_t>(kBlock) * LotRecSize, 0);
    for (std::int32_t recNo = 1; recNo < lotRecs;) {
      const std::int32_t want = std::min(kBlock, lotRecs - recNo);
      DBErrorCode = DBErrNone;
      const std::int32_t got = GetRecBlock(Lots, recNo, want, buffer.data());
      if (DBErrorCode != DBErrNone || got != want) throw Exception("Błąd odczytu działek");
      for (std::int32_t i = 0; i < got; ++i) {
        std::uint8_t* bytes = buffer.data() + static_cast<std::size_t>(i) * LotRecSize;
        MovePair(Transform, bytes, kLotXAt);
        MovePair(Transform, bytes, kLotNumberXAt);
        MoveExtent(Transform, bytes, rings, moved);
        std::int32_t m = -1;
        AddRec(newLots, m, bytes);
        if (DBErrorCode != DBErrNone || m != recNo + i) throw Exception("Błąd zapisu nowych działek");
        Cancel.CheckCanceled();
      }
      recNo += got;
    }
    DBErrorCode = DBErrNone;
    if (Lots.Header.FreeCount != 0) AddToFreeCount(newLots, Lots.Header.FreeCount);
    if (DBErrorCode != DBErrNone) throw Exception("Błąd zapisu nowych działek");

    if (!CopyWholeFile(RingFile, names[2]) || !CopyWholeFile(LinkFile, names[3]))
      throw Exception("Błąd kopiowania danych");
  } catch (...) {
    failure = std::current_exception();
  }

  const bool unlocked = UnlockFiles(false);
  DBErrorCode = DBErrNone;
  CloseFile(newPoints);
  const bool pointsClosed = DBErrorCode == DBErrNone;
  DBErrorCode = DBErrNone;
  CloseFile(newLots);
  const bool lotsClosed = DBErrorCode == DBErrNone;
  DBErrorCode = DBErrNone;
  if (!failure) {
    // The headers are written at the close; a read transaction that could
    // not be ended leaves a copy that may not match what was read.
    if (!pointsClosed) failure = std::make_exception_ptr(Exception("Błąd zapisu nowych punktów"));
    else if (!lotsClosed) failure = std::make_exception_ptr(Exception("Błąd zapisu nowych działek"));
    else if (!unlocked) failure = std::make_exception_ptr(Exception("Błąd odczytu działek"));
  }
  if (!failure) return;
  for (const std::string& name : names)
    if (FileOpener().FileExists(name)) FileOpener().DeleteFile(name);
  std::rethrow_exception(failure);
}
