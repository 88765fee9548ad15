/*
 * Keeps the point numbers reserved for survey jobs in a job file and a point file with three
 * indexes, and answers whether a number is reserved or free. OpenFiles leads the way in: it may
 * create the data files, has OpenAll rebuild a missing index, and leaves the store open, closed or
 * marked as failed. The tests then look a key up under a read lock on one index and its data file.
 * The storage engine reports through the global DBErrorCode, so the code clears it before a step
 * and copies it before the next one overwrites it. A failed open or lookup is answered as
 * "reserved" and "not free". The job chosen by ToggleSuspension counts as the current one, whose
 * own reservations do not block it.
 */
#include "cadbase/services/reservationstore.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/keywalk.h"
#include "cadbase/services/pointsservice.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/textutil.h"
#include "foundation/users/users.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

namespace reservationstore {
namespace {

// The progress bar moves only at record numbers divisible by this (10, 20, 30), so a long scan
// spends little time on the window.
constexpr std::int32_t kProgressStep = 10;

// Puts the high byte first, so that keys compared byte by byte sort as their numbers do: 255 gives
// 00 FF and 258 gives 01 02. With the low byte first, 258 would sort before 255.
void PutHighFirst16(std::string& Key, std::uint16_t Value) {
  Key.push_back(static_cast<char>(Value >> 8));
  Key.push_back(static_cast<char>(Value & 0xFF));
}

// Closes a descriptor that an open may have left with its handle open.
void CloseData(TDataFile& File) {
  if (File.IsOpen) {
    CloseFile(File);
  } else if (File.Handle.IsOpen()) {
    CloseFileHandle(File);
  }
}

// Does nothing for an index that was never opened, which lets CloseAll and RebuildIndex call it at
// whatever stage they stopped.
void CloseIndexFile(TIndexFile& Index) {
  if (Index.IsOpen) {
    CloseIndex(Index);
  } else if (Index.Handle.IsOpen()) {
    CloseFileHandle(Index);
  }
}

}  // namespace
}  // namespace reservationstore


// --- Records -------------------------------------------------------------------

void DecodeResJobRecord(const std::uint8_t* Bytes, TResJobRecord& R) {
  R.Status = Bytes[kResJobStatus];
  R.Sek = GetStringField(Bytes + kResJobSek, kResSekChars);
  R.Nr = GetU16(Bytes + kResJobNr);
  R.Year = GetU16(Bytes + kResJobYear);
  R.Lp = GetU16(Bytes + kResJobLp);
  R.PointCount = GetU16(Bytes + kResJobPointCount);
  R.Description = GetStringField(Bytes + kResJobDescription, kResDescriptionChars);
}

// Mirrors DecodeResJobRecord: an offset or width changed in one must change in the other, or
// records already on disk are misread. Only these fields are written; other bytes of the image
// keep what the caller had there.
void EncodeResJobRecord(const TResJobRecord& R, std::uint8_t* Bytes) {
  Bytes[kResJobStatus] = R.Status;
  PutStringField(Bytes + kResJobSek, kResSekChars, R.Sek);
  PutU16(Bytes + kResJobNr, R.Nr);
  PutU16(Bytes + kResJobYear, R.Year);
  PutU16(Bytes + kResJobLp, R.Lp);
  PutU16(Bytes + kResJobPointCount, R.PointCount);
  PutStringField(Bytes + kResJobDescription, kResDescriptionChars, R.Description);
}

void DecodeResPointRecord(const std::uint8_t* Bytes, TResPointRecord& R) {
  R.Status = Bytes[kResPointStatus];
  R.PointNumber = GetStringField(Bytes + kResPointNumber, kResPointNumberChars);
  // The job is held as its record number in the job file, the same number ToggleSuspension finds
  // through the job index. A job record that moved to another number would lose its points.
  R.Job = GetU32(Bytes + kResPointJob);
}

void EncodeResPointRecord(const TResPointRecord& R, std::uint8_t* Bytes) {
  Bytes[kResPointStatus] = R.Status;
  PutStringField(Bytes + kResPointNumber, kResPointNumberChars, R.PointNumber);
  PutU32(Bytes + kResPointJob, R.Job);
}

// --- Keys and texts ---------------------------------------------------------------

std::string TReservationStore::SekField(std::string_view Typed) {
  // Pads on the left first and cuts afterwards, so a short prefix is right-aligned and a long one
  // loses its end. The width is counted in cp1250 characters, where a Polish letter is one byte.
  return platform::TruncateCp1250(PadLeft(std::string(Typed), kResSekChars), kResSekChars);
}

// Builds the key as prefix, year, number, Lp, so jobs sort by prefix and then by year. Year 2024,
// Nr 5 and Lp 1 add the bytes 07 E8 00 05 00 01. The bytes are raw, so the key is assembled in
// cp1250 and turned into UTF-8 only at the end; the conversion has to carry every byte value there
// and back.
std::string TReservationStore::JobKey(const TResJobRecord& Job) {
  // A prefix shorter than its field (a record not written by this program)
  // is right-aligned as a typed one would be, so that every key has 10
  // characters.
  std::string key = platform::Utf8ToCp1250(SekField(Job.Sek));
  reservationstore::PutHighFirst16(key, Job.Year);
  reservationstore::PutHighFirst16(key, Job.Nr);
  reservationstore::PutHighFirst16(key, Job.Lp);
  return platform::Cp1250ToUtf8(key);
}

// The job's record number leads, high byte first, so the points of one job lie side by side in the
// index, ordered by point key. Record 70000 gives the prefix 00 01 11 70. The point key is cut
// after conversion to cp1250, so that characters are counted and not UTF-8 bytes.
std::string TReservationStore::JobPointKey(std::uint32_t JobRecNo, std::string_view PointKey) {
  std::string key;
  reservationstore::PutHighFirst16(key, static_cast<std::uint16_t>(JobRecNo >> 16));
  reservationstore::PutHighFirst16(key, static_cast<std::uint16_t>(JobRecNo & 0xFFFF));
  std::string cp = platform::Utf8ToCp1250(PointKey);
  if (cp.size() > kResPointKeyChars) cp.resize(kResPointKeyChars);
  return platform::Cp1250ToUtf8(key + cp);
}

// Lower bound for walking one job's points: the job prefix followed by 00. For job 3 that is 00 00
// 00 03 00, which lies above the bare prefix and below keys whose point part starts with a
// printable character.
std::string TReservationStore::FirstJobPointKey(std::uint32_t JobRecNo) {
  std::string key = platform::Utf8ToCp1250(JobPointKey(JobRecNo, ""));
  key.push_back('\0');
  return platform::Cp1250ToUtf8(key);
}

// Upper bound to go with FirstJobPointKey: for job 3 it is 00 00 00 03 FF, still below the keys of
// job 4, which begin with 00 00 00 04.
std::string TReservationStore::LastJobPointKey(std::uint32_t JobRecNo) {
  std::string key = platform::Utf8ToCp1250(JobPointKey(JobRecNo, ""));
  key.push_back(static_cast<char>(0xFF));
  return platform::Cp1250ToUtf8(key);
}

// Pads the numbers to fixed widths so that listed jobs line up: Nr 12, Year 2024, Lp 3 gives "-
// 12/2024   3" after the prefix. A value of five digits widens the text instead of being cut; even
// three of them make 18 characters, well within the buffer.
std::string TReservationStore::FormatKERG(const TResJobRecord& Job) {
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, "-%4u/%4u %3u", static_cast<unsigned>(Job.Nr),
                static_cast<unsigned>(Job.Year), static_cast<unsigned>(Job.Lp));
  return PadLeft(Job.Sek, kResSekChars) + numbers;
}

// Uses the base's own number format, so that reserved numbers are compared with points under the
// same kind of key. The result is false when the number makes no key in that format, and Key must
// not be used then.
bool TReservationStore::PointKeyField(std::string_view Number, std::string& Key) const {
  return FormatNumberFieldEx(Number, Base_.PointFormat, Key);
}

const TNumberFormat& TReservationStore::PointFormat() const { return Base_.PointFormat; }

// --- Life --------------------------------------------------------------------------

TReservationStore::TReservationStore(const std::string& Directory, TDataBase& Base, bool Shared,
                                     bool ReadOnly, TBaseMessageBox MessageBox,
                                     std::function<void(TProgressWnd& Window)> ProgressShown)
    : Base_(Base),
      Directory_(Directory),
      Shared_(Shared),
      ReadOnly_(ReadOnly),
      MessageBox_(std::move(MessageBox)),
      ProgressShown_(std::move(ProgressShown)),
      Points_(std::make_unique<TPointsService>(Base)) {
  // The separator lets a file name be appended directly. An empty directory stays empty, since a
  // lone "/" would point at the root instead of the current directory.
  if (!Directory_.empty() && Directory_.back() != '/' && Directory_.back() != '\\') Directory_ += '/';
}

TReservationStore::~TReservationStore() {
  CloseAll();
  Points_.reset();
}

bool TReservationStore::UserMayModify() const {
  return UserManager().UserHasRight(Base_.ClientId, kResRightModifyBase);
}

int TReservationStore::Message(const std::string& Text, const std::string& Caption, unsigned Flags) {
  return ShowBaseMessage(MessageBox_, Text, Caption, Flags);
}

// --- Opening ---------------------------------------------------------------------

void TReservationStore::OpenFiles(bool AskToCreate) {
  // Repeated calls are harmless once the store is open. After a failure Opened_ is still false, so
  // a later call tries again from the start.
  if (Opened_) return;
  TFileOpener& opener = FileOpener();
  bool jobs = opener.FileExists(Path(kResJobFileName));
  bool points = opener.FileExists(Path(kResPointFileName));
  if (!jobs && !points && AskToCreate) {
    if (!CreateFiles()) return;
    // CreateFiles returns true only when both files exist under their names, made here or by
    // another workstation, so they need not be looked for again.
    jobs = points = true;
  }
  if (!jobs || !points) {
    // No reservations in this base: the tests answer from the points alone.
    Failed_ = false;
    OpenError_ = 0;
    return;
  }
  if (OpenAll()) {
    Opened_ = true;
    Failed_ = false;
    OpenError_ = 0;
    TestError_ = 0;
    return;
  }
  // Both files are there, so numbers may be reserved in them: the service
  // must not answer "free" for any number now.
  Failed_ = true;
  // OpenAll has already put its code into OpenError_, so the closing here may overwrite
  // DBErrorCode without losing the cause.
  CloseAll();
}

bool TReservationStore::OpenAll() {
  // Every step keeps the first engine error; CloseAll undoes what was opened.
  auto failed = [this] {
    OpenError_ = DBErrorCode != DBErrNone ? DBErrorCode : DBErrOpen;
    return false;
  };
  // The group file comes first because the other files are opened with it and take their locks on
  // it; RebuildIndex also refuses to run without it.
  OpenFileShared(GroupFile_, Path(kResJobFileName), kResJobRecSize);
  if (DBErrorCode != DBErrNone) return failed();
  TFileOpener& opener = FileOpener();
  // Missing indexes are built before the data files are opened for use, because RebuildIndex opens
  // and closes the same JobFile_, PointFile_ and index descriptors. It stores engine errors in
  // OpenError_ itself, so failed() is not called here; a refusal for a missing right or a
  // read-only base leaves OpenError_ as it was.
  if (!opener.FileExists(Path(kResJobIndexName)) && !RebuildJobIndex()) return false;
  if (!opener.FileExists(Path(kResJobPointIndexName)) && !RebuildJobPointIndex()) return false;
  if (!opener.FileExists(Path(kResPointIndexName)) && !RebuildPointIndex()) return false;
  OpenFile(JobFile_, &GroupFile_, Path(kResJobFileName), kResJobRecSize, Shared_, false, false);
  if (DBErrorCode != DBErrNone) return failed();
  OpenIndex(JobIndex_, &GroupFile_, Path(kResJobIndexName), kResJobKeyLength, false, Shared_);
  if (DBErrorCode != DBErrNone) return failed();
  OpenFile(PointFile_, &GroupFile_, Path(kResPointFileName), kResPointRecSize, Shared_, false, false);
  if (DBErrorCode != DBErrNone) return failed();
  OpenIndex(JobPointIndex_, &GroupFile_, Path(kResJobPointIndexName), kResJobPointKeyLength, false,
            Shared_);
  if (DBErrorCode != DBErrNone) return failed();
  OpenIndex(PointIndex_, &GroupFile_, Path(kResPointIndexName), kResPointKeyLength, false, Shared_);
  if (DBErrorCode != DBErrNone) return failed();
  return true;
}

// Can be called after an open that stopped halfway, as each descriptor is tested before it is
// closed. OpenFiles relies on this after a failure, and so does the destructor.
void TReservationStore::CloseAll() {
  // Reverse order of opening; the group handle last, so that no lock of the
  // process on RezKERG.dat is dropped by an earlier close of another of its
  // descriptors while a hold is open (none is open here).
  reservationstore::CloseIndexFile(PointIndex_);
  reservationstore::CloseIndexFile(JobPointIndex_);
  reservationstore::CloseData(PointFile_);
  reservationstore::CloseIndexFile(JobIndex_);
  reservationstore::CloseData(JobFile_);
  if (GroupFile_.Handle.IsOpen() || GroupFile_.IsOpen) CloseFileHandle(GroupFile_);
  Opened_ = false;
}

bool TReservationStore::CreateFiles() {
  if (Message(kResCreateQuestion, kReservationCaption, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION) != platform::IDYES)
    return false;
  if (!UserMayModify()) {
    Message(kResNoRightText, "", platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  if (ReadOnly_) {
    Message(kResReadOnlyCreateText, kReservationCaption, platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  // Each file is made whole under a name of its own and then given its name
  // only when no file has that name yet: of two workstations making the
  // files at once one wins, the other opens what the winner made.
  auto make = [this](const char* Name, std::uint16_t RecSize) {
    const std::string target = Path(Name);
    std::string temporary;
    TFileOpener& opener = FileOpener();
    // The temporary file is made in the target directory, so that giving it its final name is a
    // rename within one volume and not a copy others could see half done.
    if (opener.GetTempFileName(Directory_, "Rez", 0, temporary) == 0) return false;
    TDataFile file;
    MakeFile(file, nullptr, temporary, RecSize, Shared_, false);
    bool made = DBErrorCode == DBErrNone;
    reservationstore::CloseData(file);
    // The file is closed before it gets its name, and an error of the close counts as a failure
    // too, so that no incomplete file appears under the final name.
    made = made && DBErrorCode == DBErrNone;
    if (made && platform::MoveFileNoReplace(temporary, target)) return true;
    // Reached when the file could not be made or when the name was already taken; the temporary
    // file is of no use in either case.
    opener.DeleteFile(temporary);
    // Lost to another workstation: its file is complete under the name.
    return made && opener.FileExists(target);
  };
  return make(kResJobFileName, kResJobRecSize) && make(kResPointFileName, kResPointRecSize);
}

// --- Rebuilding an index -------------------------------------------------------------

bool TReservationStore::RebuildJobIndex() { return RebuildIndex(TResPair::Jobs); }
bool TReservationStore::RebuildJobPointIndex() { return RebuildIndex(TResPair::JobPoints); }
bool TReservationStore::RebuildPointIndex() { return RebuildIndex(TResPair::Points); }

// Opens the data file, makes the index if it is still missing, and closes both again, so that
// OpenAll can open them normally. The job file feeds one index and the point file the other two. A
// false result stops the whole opening.
bool TReservationStore::RebuildIndex(TResPair Kind) {
  const char* indexName = Kind == TResPair::Jobs        ? kResJobIndexName
                          : Kind == TResPair::JobPoints ? kResJobPointIndexName
                                                          : kResPointIndexName;
  const int keyLength = Kind == TResPair::Jobs        ? kResJobKeyLength
                        : Kind == TResPair::JobPoints ? kResJobPointKeyLength
                                                        : kResPointKeyLength;
  const bool jobs = Kind == TResPair::Jobs;
  if (!UserMayModify()) {
    Message(kResNoRightText, kReservationCaption, platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  if (ReadOnly_) {
    Message(std::string("Baza otwarta tylko do odczytu. Nie można utworzyć pliku ") + indexName,
            kReservationCaption, platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  if (!GroupFile_.IsOpen) return false;
  TDataFile& data = DataOf(Kind);
  TIndexFile& index = IndexOf(Kind);
  OpenFile(data, &GroupFile_, Path(jobs ? kResJobFileName : kResPointFileName),
           jobs ? kResJobRecSize : kResPointRecSize, Shared_, false, false);
  if (DBErrorCode != DBErrNone) {
    OpenError_ = DBErrorCode;
    reservationstore::CloseData(data);
    return false;
  }
  // Decide under the group's write lock (every file of the group locks on
  // the group file): another workstation may be making the same index, and
  // it is made and filled here only when it is still missing then.
  DBErrorCode = DBErrNone;
  // The data file is opened and locked before the index is looked for again. If another
  // workstation finished the index while this one waited for the lock, the block below is skipped
  // and the call succeeds without building anything.
  LockDataFile(data, true, true);
  std::int32_t error = DBErrorCode;
  if (error == DBErrNone && !FileOpener().FileExists(Path(indexName))) {
    MakeIndex(index, &GroupFile_, Path(indexName), keyLength, false, Shared_);
    error = DBErrorCode;
    // FillIndex leaves its code in DBErrorCode; the fallback keeps a failure without a code from
    // passing as success, because the rest of the method judges by error alone.
    if (error == DBErrNone && !FillIndex(Kind, data, index))
      error = DBErrorCode != DBErrNone ? DBErrorCode : DBErrWrite;
    // The index's pages reach the file before the group's lock is given up
    // (its own file holds no lock of the process).
    if (error == DBErrNone) {
      CloseIndex(index);
      error = DBErrorCode;
    }
    if (error != DBErrNone) {
      // A partly built index would serve as a whole one: remove it, so that
      // the next opening builds it again.
      reservationstore::CloseIndexFile(index);
      FileOpener().DeleteFile(Path(indexName));
      Message(kResWriteErrorText, "", platform::MB_OK | platform::MB_ICONERROR);
    }
  }
  // The lock is given up on the failure path as well. Clearing the code first makes the test below
  // see only the unlocking, and an earlier error is kept in preference to it.
  DBErrorCode = DBErrNone;
  LockDataFile(data, false, true);
  if (error == DBErrNone && DBErrorCode != DBErrNone) error = DBErrorCode;
  // After a good build the index is already closed, and when another workstation made it, it was
  // never opened here; this call then has nothing to do.
  reservationstore::CloseIndexFile(index);
  reservationstore::CloseData(data);
  if (error == DBErrNone && DBErrorCode != DBErrNone) error = DBErrorCode;
  if (error != DBErrNone) OpenError_ = error;
  return error == DBErrNone;
}

bool TReservationStore::FillIndex(TResPair Kind, TDataFile& Data, TIndexFile& Index) {
  const std::int32_t count = FileLen(Data);
  auto wnd = platform::MakeForm<TProgressWnd>(kResIndexingCaption, count);
  wnd->Show();
  if (ProgressShown_) ProgressShown_(*wnd);
  bool locked = LockPair(Index, Data, true);
  // A failed lock that set no code becomes a read error, since a zero here would be returned as a
  // complete index.
  std::int32_t error = locked ? DBErrNone : (DBErrorCode ? DBErrorCode : DBErrRead);
  if (locked) {
    std::string key;
    std::string field;
    // The callback returns true to go on with the next record and false to end the scan. A null
    // image means that the record could not be read, and the scan ends with an error, because an
    // index lacking that record would make its number look free.
    ForEachRecordImage(Data, [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
      if (RecNo % reservationstore::kProgressStep == 0) wnd->Bar->SetPosition(RecNo);
      if (Bytes == nullptr) {
        error = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
        return false;
      }
      // Records not in use are passed over, so that released reservations get no key.
      if (Bytes[0] != DBRecInUse) return true;
      if (Kind == TResPair::Jobs) {
        TResJobRecord job;
        DecodeResJobRecord(Bytes, job);
        key = JobKey(job);
      } else {
        TResPointRecord point;
        DecodeResPointRecord(Bytes, point);
        // A number that makes no key in the base's format cannot be looked up by key either, so it
        // is skipped without failing the build.
        if (!PointKeyField(point.PointNumber, field)) return true;
        key = Kind == TResPair::JobPoints ? JobPointKey(point.Job, field) : field;
      }
      AddKey(Index, RecNo, key);
      // A duplicate key (a damaged file) is left out; only errors stop.
      error = DBErrorCode;
      return error == DBErrNone;
    });
  }
  // UnlockPair overwrites DBErrorCode, so the code of the scan is held in error and put back on
  // the next line, where RebuildIndex reads it. The unlocking counts only if nothing failed before
  // it.
  if (!UnlockPair(Index, Data, true) && error == DBErrNone) error = DBErrorCode;
  DBErrorCode = static_cast<std::uint16_t>(error);
  wnd.reset();
  return error == DBErrNone;
}

// --- Lock pairs ----------------------------------------------------------------------

bool TReservationStore::LockPair(TIndexFile& Index, TDataFile& Data, bool Write) {
  // Tries both locks even if the first fails, and reports the first error: if the index lock fails
  // and the data lock succeeds, DBErrorCode ends with the index's code and the result is false.
  // One lock may then still be held, which is why the callers in this file call the unlock after a
  // failed lock too.
  DBErrorCode = DBErrNone;
  LockIndexFile(Index, true, Write);
  const std::uint16_t first = DBErrorCode;
  DBErrorCode = DBErrNone;
  LockDataFile(Data, true, Write);
  if (first != DBErrNone) DBErrorCode = first;
  return DBErrorCode == DBErrNone;
}

// Releases both parts even if the first release fails. It clears DBErrorCode at the start, so a
// caller that still needs the code of its own work must copy it before calling.
bool TReservationStore::UnlockPair(TIndexFile& Index, TDataFile& Data, bool Write) {
  DBErrorCode = DBErrNone;
  LockIndexFile(Index, false, Write);
  const std::uint16_t first = DBErrorCode;
  DBErrorCode = DBErrNone;
  LockDataFile(Data, false, Write);
  if (first != DBErrNone) DBErrorCode = first;
  return DBErrorCode == DBErrNone;
}

TIndexFile& TReservationStore::IndexOf(TResPair Pair) {
  switch (Pair) {
    case TResPair::Jobs: return JobIndex_;
    case TResPair::JobPoints: return JobPointIndex_;
    case TResPair::Points: break;
  }
  return PointIndex_;
}

// The JobPoints and Points pairs share one data file and differ only in the index.
TDataFile& TReservationStore::DataOf(TResPair Pair) { return Pair == TResPair::Jobs ? JobFile_ : PointFile_; }

// On a closed store this returns false without touching DBErrorCode, so a caller can see a failure
// with no code; the DBErrRead fallbacks cover that. FillIndex calls LockPair directly because
// Opened_ is not yet set while an index is being built.
bool TReservationStore::Lock(TResPair Pair, bool Write) {
  return Opened_ && LockPair(IndexOf(Pair), DataOf(Pair), Write);
}
bool TReservationStore::Unlock(TResPair Pair, bool Write) {
  return Opened_ && UnlockPair(IndexOf(Pair), DataOf(Pair), Write);
}
bool TReservationStore::LockJobs(bool Write) { return Lock(TResPair::Jobs, Write); }
bool TReservationStore::UnlockJobs(bool Write) { return Unlock(TResPair::Jobs, Write); }
bool TReservationStore::LockJobPoints(bool Write) { return Lock(TResPair::JobPoints, Write); }
bool TReservationStore::UnlockJobPoints(bool Write) { return Unlock(TResPair::JobPoints, Write); }
bool TReservationStore::LockPoints(bool Write) { return Lock(TResPair::Points, Write); }
bool TReservationStore::UnlockPoints(bool Write) { return Unlock(TResPair::Points, Write); }

// Takes the pair for the life of the object. A failed lock is recorded in taken_ and code_, not
// thrown, so the caller has to check before using the files.
TResPairHold::TResPairHold(TReservationStore& Store, TResPair Pair, bool Write)
    : store_(Store), pair_(Pair), write_(Write) {
  DBErrorCode = DBErrNone;
  taken_ = store_.Lock(pair_, write_);
  if (!taken_) code_ = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
}

// Saves DBErrorCode and DBOk around the release, so that leaving a scope does not replace the
// error of the work done in it. A caller that needs the result of the unlocking must call Release
// itself.
TResPairHold::~TResPairHold() {
  if (!held_) return;
  const std::uint16_t error = DBErrorCode;
  const bool ok = DBOk;
  Release();
  DBErrorCode = error;
  DBOk = ok;
}

// held_ is cleared before the unlocking, so a failed release is not repeated by the destructor. A
// second call does nothing and returns true.
bool TResPairHold::Release() {
  if (!held_) return true;
  held_ = false;
  return store_.Unlock(pair_, write_);
}

// --- The tests ----------------------------------------------------------------------

bool TReservationStore::IsReservedForOther(const std::string& Key, bool AnyJob) {
  // Cleared on each call, so that TestError_ speaks of the latest test only; a failed opening is
  // remembered separately in Failed_.
  TestError_ = 0;
  if (Failed_) return true;
  if (!Opened_) return false;
  std::string key = platform::TruncateCp1250(Key, kResPointKeyChars);
  bool reserved = false;
  bool ok = LockPoints(false);
  std::int32_t error = ok ? DBErrNone : DBErrorCode;
  if (ok) {
    std::int32_t recNo = 0;
    FindKey(PointIndex_, recNo, key);
    if (DBErrorCode != DBErrNone) {
      error = DBErrorCode;
    } else if (KeyFound()) {
      reserved = true;
      // The record is read only when its owner matters. With SuspendedJob_ 7, a number reserved
      // for job 7 gives false and one reserved for job 8 gives true. With no current job (0) or
      // with AnyJob set, finding the key is enough.
      if (!AnyJob && SuspendedJob_ != 0) {
        TResPointImage image{};
        DBErrorCode = DBErrNone;
        GetRec(PointFile_, recNo, image.data());
        if (DBErrorCode != DBErrNone) {
          error = DBErrorCode;
        } else {
          TResPointRecord point;
          DecodeResPointRecord(image.data(), point);
          reserved = point.Job != static_cast<std::uint32_t>(SuspendedJob_);
        }
      }
    }
  }
  // Called even when the lock failed, as half of the pair may be held. An error found earlier
  // takes precedence over one from the unlocking.
  if (!UnlockPoints(false) && error == DBErrNone) error = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
  if (!ok && error == DBErrNone) error = DBErrRead;
  if (error != DBErrNone) {
    // An answer that could not be checked must not read as "free".
    TestError_ = error;
    return true;
  }
  return reserved;
}

bool TReservationStore::IsNumberAvailable(const std::string& Key) {
  // AnyJob is set, so a number reserved for the current job is not free either. A reservation test
  // that failed also answers true and ends here, with its code left in TestError_.
  if (IsReservedForOther(Key, true)) return false;
  std::string key = platform::TruncateCp1250(Key, kPointKeyLength);
  std::int32_t recNo = 0;
  // The locks of the reservation pair are already released at this point, so this test never waits
  // for the base while holding the store.
  TReadScope scope(Base_, TChangeScope::TFiles::Points);
  DBErrorCode = DBErrNone;
  FindKey(Base_.PointIndex, recNo, key);
  std::int32_t error = DBErrorCode;
  // The search result and its code are copied before the transaction ends, as ending it may run
  // further engine calls. End is called explicitly so that its failure makes the answer "not
  // free".
  const bool found = KeyFound();
  if (!scope.End() && error == DBErrNone) error = Base_.Error != 0 ? Base_.Error : DBErrRead;
  if (error != DBErrNone) {
    TestError_ = error;
    return false;
  }
  return !found;
}

// --- Suspension ---------------------------------------------------------------------

bool TReservationStore::ToggleSuspension(const TResJobRecord& Job) {
  // False is returned only for an engine error. A closed store or a job that is not in the index
  // gives true and changes nothing, so true does not mean that the job became current.
  if (!Opened_) return true;
  std::string key = JobKey(Job);
  std::int32_t recNo = 0;
  bool ok = LockJobs(false);
  std::int32_t error = ok ? DBErrNone : DBErrorCode;
  bool found = false;
  if (ok) {
    FindKey(JobIndex_, recNo, key);
    error = DBErrorCode;
    // Record number 0 stands for "no current job" in SuspendedJob_, so only a positive number may
    // be accepted as a job.
    found = KeyFound() && recNo > 0;
  }
  if (!UnlockJobs(false) && error == DBErrNone) error = DBErrorCode != DBErrNone ? DBErrorCode : DBErrRead;
  if (!ok && error == DBErrNone) error = DBErrRead;
  if (error != DBErrNone) {
    TestError_ = error;
    return false;
  }
  if (!found) return true;
  // With record 4 current, choosing it again ends the suspension, while choosing record 9 makes 9
  // current directly. SuspendedRecord_ keeps the caller's copy of the job, not one read from the
  // file.
  if (recNo == SuspendedJob_) {
    EndSuspension();
  } else {
    SuspendedJob_ = recNo;
    SuspendedRecord_ = Job;
  }
  return true;
}

// --- Factory ------------------------------------------------------------------------

TReservationFactory ReservationStoreFactory(TBaseMessageBox MessageBox,
                                            std::function<void(TProgressWnd& Window)> ProgressShown) {
  // The callbacks are moved into the factory once and copied into each store it makes, so the
  // factory can be called for several bases. The base is held by reference and has to outlive its
  // store.
  return [MessageBox = std::move(MessageBox), ProgressShown = std::move(ProgressShown)](
             const std::string& Directory, TDataBase& Base, bool Shared,
             bool ReadOnly) -> std::unique_ptr<TReservationService> {
    return std::make_unique<TReservationStore>(Directory, Base, Shared, ReadOnly, MessageBox, ProgressShown);
  };
}
