/*
 * Opens or creates the data files, key indexes and two link files of one base and runs the
 * transactions over them. The constructor takes the opening or the creating path and goes on to
 * the lock manager, reservations and feature lists only while Error is still 0. Engine calls
 * report through the global DBErrorCode; the opening steps copy it into Error, where a later
 * failure replaces an earlier one, while OpenFailure keeps the first file that could not be
 * opened. A Lock call must be paired with the Unlock call of the same name and Write flag.
 */
#include "cadbase/database.h"

#include <string_view>
#include <utility>

#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/storage/fileopener.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/forms.h"

namespace {

// The bar moves at record numbers divisible by this, such as 100 and 200 but not 250, so a large
// base does not repaint it for each record.
constexpr std::int32_t kProgressStep = 100;

// Ends a transaction and frees the progress window also when a step raises.
template <typename F>
class TScopeExit {
public:
  explicit TScopeExit(F f) : f_(std::move(f)) {}
  // Runs on returns and exceptions alike. A destructor is implicitly noexcept, so an action that
  // let an exception out would end the program.
  ~TScopeExit() { f_(); }
  // A copy would run the action a second time, for instance unlock the same transaction twice.
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

private:
  F f_;
};

// Adds to Index the key of every record of Data that has one: KeyOf(Bytes,
// Key) answers whether the record image has a key and puts it in Key. The
// records are read in blocks. Answers 0, or the error that stopped it.
template <typename TKeyOf>
std::int32_t IndexRecords(TDataFile& Data, TIndexFile& Index, TProgressWnd& Wnd, TKeyOf&& KeyOf) {
  std::int32_t error = 0;
  std::string key;
  ForEachRecordImage(Data, [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
    if (RecNo % kProgressStep == 0) Wnd.Bar->SetPosition(RecNo);
    if (!Bytes) {
      // A null image is a failed read. DBErrRead stands in when the engine left no code, so the
      // failure is not answered as 0.
      error = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
      return false;
    }
    // A record without a key is skipped, not an error; the walk goes on with the next one.
    if (!KeyOf(Bytes, key)) return true;
    AddKey(Index, RecNo, key);
    error = DBErrorCode;
    return error == DBErrNone;
  });
  return error;
}

// File paths are made by plain concatenation with Directory, so "base" becomes "base/" while
// "base/" and "base\" stay as they are.
std::string WithSeparator(const std::string& Directory) {
  if (!Directory.empty() && (Directory.back() == '/' || Directory.back() == '\\')) return Directory;
  return Directory + "/";
}

}  // namespace

// --- Reservation service without files ----------------------------------------

bool TNullReservationService::IsNumberAvailable(const std::string& Key) {
  std::int32_t recNo = 0;
  std::string key = Key;
  Base_.LockPointFiles(false);
  FindKey(Base_.PointIndex, recNo, key);
  // Worked out before the unlock, because CloseHold can put the unlock's own failure into
  // DBErrorCode.
  const bool found = DBOk && DBErrorCode == DBErrNone && recNo > 0;
  Base_.UnlockPointFiles(false);
  return !found;
}

// The service made here works on the base's own point index and keeps no files, so it ignores the
// directory and both flags. It refers to Base and must not outlive it.
TReservationFactory NullReservationFactory() {
  return [](const std::string&, TDataBase& Base, bool, bool) -> std::unique_ptr<TReservationService> {
    return std::make_unique<TNullReservationService>(Base);
  };
}

// --- Base ----------------------------------------------------------------------

TDataBase::TDataBase(const std::string& Dir, std::uint16_t Client, bool IsShared, bool OpenExisting,
                     bool WithServices, const TNumberFormat& NewLotFormat,
                     const TNumberFormat& NewPointFormat, TDataBaseNeighbours Neighbours)
    : Shared(IsShared), Directory(WithSeparator(Dir)), ClientId(Client),
      Symbols_(std::move(Neighbours.Symbols)),
      ProgressShown_(std::move(Neighbours.ProgressShown)),
      MessageBox_(std::move(Neighbours.MessageBox)),
      KnownCheck_(Neighbours.KnownCheck) {
  // Multi-user locking stays on for the whole program once a shared base
  // was opened.
  if (Shared) DBMultiUser = true;
  if (OpenExisting) {
    OpenFiles();
  } else {
    CreateFiles(NewLotFormat, NewPointFormat);
  }
  // The caller's kept check serves this open alone.
  KnownCheck_ = nullptr;
  // After a failed open LockManager and Reservations stay null, so users of a base must look at
  // Error first.
  if (Error != 0) return;
  if (!ReadOnly && WithServices) {
    // A read-only base gets no lock manager. The manager is given the address of the Lots handle,
    // so Lots has to be open before this and stay open until the manager is gone.
    LockManager = std::make_unique<TLockManager>(Directory, ClientId, &Lots.Handle);
    if (LockManager->Error() == 0) LockManager->Register();
    Error = LockManager->Error();
    if (OpenFailure.empty()) OpenFailure = LockManager->Failure();
  }
  if (WithServices) {
    TReservationFactory make =
        Neighbours.Reservations ? std::move(Neighbours.Reservations) : NullReservationFactory();
    // The factory receives this base while its constructor is still running: files and indexes are
    // ready, but control classes and feature names are read only afterwards.
    Reservations = make(Directory, *this, Shared, ReadOnly);
    if (Reservations) Reservations->OpenFiles(false);
  }
  ReadControlClasses();
  ReadFeatures();
}

TDataBase::~TDataBase() {
  // The services go first because they work on the open files; CloseFiles comes last.
  Reservations.reset();
  LockManager.reset();
  ControlClasses.reset();
  CloseFiles();
}

void TDataBase::KeepEngineError() {
  // Success leaves Error alone, so a good step cannot wipe out the failure of an earlier one.
  if (DBErrorCode != DBErrNone) Error = DBErrorCode;
}

void TDataBase::CreateFiles(const TNumberFormat& NewLotFormat, const TNumberFormat& NewPointFormat) {
  Error = 0;
  OpenFailure.clear();
  ReadOnly = false;
  const std::string lotsPath = Directory + LotsDataFileName;
  // Every step runs even after an earlier one failed; Error keeps the code
  // of the last step that failed, OpenFailure the first file that failed.
  MakeFile(Lots, nullptr, lotsPath, LotRecSize, Shared, true);
  if (DBErrorCode == DBErrNone) {
    SetLotNumberFormat(NewLotFormat);
  } else {
    NoteEngineFailure(lotsPath);
    KeepEngineError();
  }
  // LockAnchor is a second handle on the parcel data file, which has to exist first. So Lots is
  // made without an anchor, closed, and opened again below with it; the files made after it take
  // the anchor from the start.
  if (Lots.IsOpen) {
    CloseFile(Lots);
    KeepEngineError();
  }

  OpenFileShared(LockAnchor, lotsPath, LotRecSize);
  NoteEngineFailure(lotsPath);
  KeepEngineError();
  OpenFile(Lots, &LockAnchor, lotsPath, LotRecSize, Shared, true, false);
  NoteEngineFailure(lotsPath);
  KeepEngineError();

  const std::string pointsPath = Directory + PointsDataFileName;
  MakeFile(Points, &LockAnchor, pointsPath, PointRecSize, Shared, true);
  if (DBErrorCode == DBErrNone) {
    SetPointNumberFormat(NewPointFormat);
  } else {
    NoteEngineFailure(pointsPath);
    KeepEngineError();
  }

  for (const bool points : {true, false}) {
    const std::string path = Directory + (points ? PointsIndexFileName : LotsIndexFileName);
    MakeIndex(points ? PointIndex : LotIndex, &LockAnchor, path,
              static_cast<int>(points ? kPointKeyLength : kLotKeyLength), false, Shared);
    NoteEngineFailure(path);
    KeepEngineError();
  }

  MakeLinkFile(RingFile, RingFileName);
  MakeLinkFile(LinkFile, LinkFileName);
}

void TDataBase::NoteFailure(const std::string& Path) {
  // The system's last error is read here, so call this straight after the failed open, before
  // another system call can replace it.
  if (OpenFailure.empty()) OpenFailure = BaseFileFailure(Path, platform::LastError());
}

void TDataBase::NoteEngineFailure(const std::string& Path) {
  // Only a failure to open names a file; other engine errors reach the caller through Error alone.
  if (DBErrorCode == DBErrOpen) NoteFailure(Path);
}

// On failure the file stays closed and Error becomes kBaseErrLinkFile, whatever the system's
// reason was; the reason goes into OpenFailure.
bool TDataBase::OpenLinkFile(platform::File& File, const std::string& Name, std::uint32_t Mode) {
  const std::string path = Directory + Name;
  File = FileOpener().FileOpen(path, Mode | fmShareDenyNone);
  if (File.IsOpen()) return true;
  NoteFailure(path);
  Error = kBaseErrLinkFile;
  return false;
}

bool TDataBase::MakeLinkFile(platform::File& File, const std::string& Name) {
  // Made empty (the opener makes it for this handle alone), then opened
  // again for sharing with the other workstations.
  File = FileOpener().FileCreate(Directory + Name);
  if (!File.IsOpen()) {
    NoteFailure(Directory + Name);
    Error = kBaseErrLinkFile;
    return false;
  }
  File.Close();
  return OpenLinkFile(File, Name, fmOpenReadWrite);
}

void TDataBase::OpenFiles() {
  Error = 0;
  OpenFailure.clear();
  // Lets CloseFiles work again after an earlier closing.
  FilesClosed_ = false;
  const std::string lotsPath = Directory + LotsDataFileName;
  OpenFileShared(LockAnchor, lotsPath, LotRecSize);
  NoteEngineFailure(lotsPath);
  KeepEngineError();

  OpenFile(Lots, &LockAnchor, lotsPath, LotRecSize, Shared, true, false);
  if (DBErrorCode == DBErrNone) {
    ReadLotNumberFormat();
  } else {
    NoteEngineFailure(lotsPath);
    KeepEngineError();
  }
  const std::string pointsPath = Directory + PointsDataFileName;
  OpenFile(Points, &LockAnchor, pointsPath, PointRecSize, Shared, true, false);
  if (DBErrorCode == DBErrNone) {
    ReadPointNumberFormat();
  } else {
    NoteEngineFailure(pointsPath);
    KeepEngineError();
  }
  // Both data files are tried even when the first fails, but link files and indexes are opened
  // only over two good data files with readable formats, since the rebuilding of an index needs
  // both.
  if (Error != 0) return;

  RingFile = FileOpener().FileOpen(Directory + RingFileName, fmOpenReadWrite | fmShareDenyNone);
  if (!RingFile.IsOpen()) {
    // The ring file decides the mode of the base: if it opens only for reading, the base is
    // read-only and not an error. The link file then follows that mode, and in a writable base its
    // refusal is an error.
    ReadOnly = true;
    if (!OpenLinkFile(RingFile, RingFileName, fmOpenRead)) return;
  }
  if (!OpenLinkFile(LinkFile, LinkFileName, ReadOnly ? fmOpenRead : fmOpenReadWrite)) return;

  if (!OpenOrRebuildIndex(true)) return;
  if (!OpenOrRebuildIndex(false)) return;
  CheckAtOpening();
}

// Error is 0 on entry, which OpenFiles has made sure of; the closing test therefore speaks of this
// index alone.
bool TDataBase::OpenOrRebuildIndex(bool ForPoints) {
  TIndexFile& index = ForPoints ? PointIndex : LotIndex;
  const std::string path = Directory + (ForPoints ? PointsIndexFileName : LotsIndexFileName);
  const int keyLength = static_cast<int>(ForPoints ? kPointKeyLength : kLotKeyLength);
  OpenIndex(index, &LockAnchor, path, keyLength, false, Shared);
  if (DBErrorCode == DBErrNone) return true;
  // Another workstation may be making the same index: decide under the
  // base's write transaction, and make the index only when it is still
  // missing once that transaction is granted.
  TDataFile& data = ForPoints ? Points : Lots;
  LockDataFile(data, true, true);
  {
    // Covers each way out of the block. The erasing of a failed index happens before it, so a
    // waiting workstation finds the index missing, not half filled.
    TScopeExit unlock([&data] { LockDataFile(data, false, true); });
    OpenIndex(index, &LockAnchor, path, keyLength, false, Shared);
    if (DBErrorCode == DBErrNone) return true;
    MakeIndex(index, &LockAnchor, path, keyLength, false, Shared);
    if (DBErrorCode != DBErrNone) {
      NoteEngineFailure(path);
      Error = DBErrorCode;
      return false;
    }
    if (ForPoints) {
      IndexPoints();
    } else {
      IndexLots();
    }
    // An index left half filled would be taken for a whole one at the next
    // open: remove it, so that it is made again.
    if (Error != 0) EraseIndex(index);
  }
  return Error == 0;
}

void TDataBase::IndexPoints() {
  const std::int32_t count = FileLen(Points);
  auto wnd = platform::MakeForm<TProgressWnd>("Indeksowanie bazy punktów", count);
  wnd->Show();
  if (ProgressShown_) ProgressShown_(*wnd);
  // Nests inside the write transaction that OpenOrRebuildIndex already holds on the data file.
  LockPointFiles(true);
  // The unlock comes before the window is freed. If it fails, CloseHold sets Error before this
  // method returns, so the caller still sees it and erases the index.
  TScopeExit done([this, &wnd] {
    UnlockPointFiles(true);
    wnd.reset();
  });
  TPointRecord record;
  const std::int32_t error = IndexRecords(Points, PointIndex, *wnd, [&](const std::uint8_t* Bytes, std::string& Key) {
    DecodePointRecord(Bytes, record);
    // Archived records and numbers that do not fit PointFormat get no key. PointFormat must
    // already have been read from the file, or the keys would not match later searches.
    return record.Archive == RecordActive && FormatNumberFieldEx(record.Number, PointFormat, Key);
  });
  if (error != 0) Error = error;
}

// The parcel counterpart of IndexPoints, with the same order of unlocking and freeing;
// LockLotFiles also raises LotHolds_, and the guard lowers it again.
void TDataBase::IndexLots() {
  const std::int32_t count = FileLen(Lots);
  auto wnd = platform::MakeForm<TProgressWnd>("Indeksowanie bazy działek", count);
  wnd->Show();
  if (ProgressShown_) ProgressShown_(*wnd);
  LockLotFiles(true);
  TScopeExit done([this, &wnd] {
    UnlockLotFiles(true);
    wnd.reset();
  });
  TLotRecord record;
  const std::int32_t error = IndexRecords(Lots, LotIndex, *wnd, [&](const std::uint8_t* Bytes, std::string& Key) {
    DecodeLotRecord(Bytes, record);
    return record.Archive == RecordActive && FormatNumberField(record.Number, LotFormat, Key);
  });
  if (error != 0) Error = error;
}

// --- Number formats ------------------------------------------------------------

void TDataBase::SetLotNumberFormat(const TNumberFormat& Format) {
  // The format in memory changes before the write, so it stays changed even when the write fails;
  // only Error tells.
  LotFormat = Format;
  switch (WriteNumberFormat(Lots, TBaseFileKind::Lots, Format)) {
    case TFormatResult::Ok: break;
    case TFormatResult::Failed: KeepEngineError(); break;
    // Widths that no file could be read with again are refused at once.
    case TFormatResult::Invalid: Error = kBaseErrFormat; break;
  }
}

void TDataBase::SetPointNumberFormat(const TNumberFormat& Format) {
  PointFormat = Format;
  switch (WriteNumberFormat(Points, TBaseFileKind::Points, Format)) {
    case TFormatResult::Ok: break;
    case TFormatResult::Failed: KeepEngineError(); break;
    case TFormatResult::Invalid: Error = kBaseErrFormat; break;
  }
}

void TDataBase::ReadLotNumberFormat() {
  // Lots must be open. An unreadable format makes the whole open fail, because index keys are
  // built from it.
  switch (ReadNumberFormat(Lots, TBaseFileKind::Lots, LotFormat)) {
    case TFormatResult::Ok: break;
    case TFormatResult::Failed: KeepEngineError(); break;
    case TFormatResult::Invalid: Error = kBaseErrFormat; break;
  }
}

void TDataBase::ReadPointNumberFormat() {
  switch (ReadNumberFormat(Points, TBaseFileKind::Points, PointFormat)) {
    case TFormatResult::Ok: break;
    case TFormatResult::Failed: KeepEngineError(); break;
    case TFormatResult::Invalid: Error = kBaseErrFormat; break;
  }
}

// --- Counts and transactions ---------------------------------------------------

std::int32_t TDataBase::LotCount() const { return UsedRecs(Lots); }
std::int32_t TDataBase::PointCount() const { return UsedRecs(Points); }

// Order is Lots, Points, LotIndex, PointIndex. The narrower locks below take their files in the
// same order; keep it, or two holders could wait for each other.
void TDataBase::LockFiles(bool Write) {
  LockDataFile(Lots, true, Write);
  LockDataFile(Points, true, Write);
  LockIndexFile(LotIndex, true, Write);
  LockIndexFile(PointIndex, true, Write);
  ++LotHolds_;
}

// Closes one hold and answers for that step alone. If DBErrorCode was 0 and the close fails with
// code E, both DBErrorCode and Error become E; if it already held P, it stays P and only Error
// becomes E.
bool TDataBase::CloseHold(TDataFile& File, bool Write) {
  // The word is cleared so that what the close reports is its own; an
  // earlier failure nobody has looked at yet stays in it.
  const std::uint16_t before = DBErrorCode;
  DBErrorCode = DBErrNone;
  LockDataFile(File, false, Write);
  const std::uint16_t failure = DBErrorCode;
  DBErrorCode = before != DBErrNone ? before : failure;
  if (failure == DBErrNone) return true;
  Error = failure;
  return false;
}

bool TDataBase::CloseHold(TIndexFile& Index, bool Write) {
  const std::uint16_t before = DBErrorCode;
  DBErrorCode = DBErrNone;
  LockIndexFile(Index, false, Write);
  const std::uint16_t failure = DBErrorCode;
  DBErrorCode = before != DBErrNone ? before : failure;
  if (failure == DBErrNone) return true;
  Error = failure;
  return false;
}

bool TDataBase::UnlockFiles(bool Write) {
  bool ok = CloseHold(Lots, Write);
  // CloseHold stands left of && so that it runs even after an earlier failure; the other way
  // round, a failed close of Lots would leave the remaining files locked.
  ok = CloseHold(Points, Write) && ok;
  ok = CloseHold(LotIndex, Write) && ok;
  ok = CloseHold(PointIndex, Write) && ok;
  if (LotHolds_ > 0) --LotHolds_;
  // A shared base goes by the engine's depth on Lots, another by LotHolds_. With two nested write
  // holds the first unlock takes the count from 2 to 1 and flushes nothing; the second reaches 0
  // and flushes, even if a close failed.
  const bool outermost = Lots.Shared ? Lots.LockDepth == 0 : LotHolds_ == 0;
  return (!(Write && outermost) || Flush()) && ok;
}

void TDataBase::LockDataFiles(bool Write) {
  LockDataFile(Lots, true, Write);
  LockDataFile(Points, true, Write);
  ++LotHolds_;
}

// Unlike UnlockFiles this does not flush the link files, even when it ends the outermost write
// hold.
bool TDataBase::UnlockDataFiles(bool Write) {
  bool ok = CloseHold(Lots, Write);
  ok = CloseHold(Points, Write) && ok;
  if (LotHolds_ > 0) --LotHolds_;
  return ok;
}

void TDataBase::LockIndexFiles(bool Write) {
  LockIndexFile(LotIndex, true, Write);
  LockIndexFile(PointIndex, true, Write);
}

bool TDataBase::UnlockIndexFiles(bool Write) {
  bool ok = CloseHold(LotIndex, Write);
  return CloseHold(PointIndex, Write) && ok;
}

// Leaves LotHolds_ alone, since that counts only the holds that include Lots.
void TDataBase::LockPointFiles(bool Write) {
  LockDataFile(Points, true, Write);
  LockIndexFile(PointIndex, true, Write);
}

bool TDataBase::UnlockPointFiles(bool Write) {
  bool ok = CloseHold(Points, Write);
  return CloseHold(PointIndex, Write) && ok;
}

// Holds the records without their index, so keys must not be changed under this lock alone.
void TDataBase::LockPointRecords(bool Write) { LockDataFile(Points, true, Write); }

bool TDataBase::UnlockPointRecords(bool Write) { return CloseHold(Points, Write); }

void TDataBase::LockLotFiles(bool Write) {
  LockDataFile(Lots, true, Write);
  LockIndexFile(LotIndex, true, Write);
  ++LotHolds_;
}

bool TDataBase::UnlockLotFiles(bool Write) {
  bool ok = CloseHold(Lots, Write);
  ok = CloseHold(LotIndex, Write) && ok;
  if (LotHolds_ > 0) --LotHolds_;
  return ok;
}

bool TDataBase::Flush() {
  // Each file is flushed on its own line so that a failure of the first does not skip the second.
  // A file that is not open counts as flushed.
  const bool ring = !RingFile.IsOpen() || RingFile.Flush();
  const bool links = !LinkFile.IsOpen() || LinkFile.Flush();
  if (ring && links) return true;
  Error = DBErrWrite;
  return false;
}

// The leading :: picks the free function; without it the name would mean this method.
void TDataBase::ReadControlClasses() { ::ReadControlClasses(Directory, Symbols_, ControlClasses); }

void TDataBase::ReadFeatures() { ::ReadFeatures(Directory, FeatureNames); }

void TDataBase::CloseFiles() {
  // Makes a second call harmless: the destructor calls this too, after a caller may have closed
  // the files already.
  if (FilesClosed_) return;
  FilesClosed_ = true;
  CloseFile(Points);
  CloseIndex(PointIndex);
  CloseIndex(LotIndex);
  CloseFile(Lots);
  // The anchor goes after the data files and indexes that were opened with it.
  CloseFileHandle(LockAnchor);
  RingFile.Close();
  LinkFile.Close();
}
