/*
 * Walks the reservation indexes for grids of jobs, of one job's points and of reserved points, and
 * carries out the adding, editing, deleting, searching and printing started there. The base
 * manager moves by key and passes records through Take, which fills one shared buffer; the derived
 * managers supply keys and column texts, and the one for a single job narrows the walk. Changes
 * run under write holds on pairs, with a record lock on a job being shown, edited or deleted.
 * Engine calls report through the shared DBErrorCode and DBOk, so a result must be read before the
 * next call replaces it.
 */
#include "parcels/reservations/resbrowsers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cadastre/windows/pointwnd.h"
#include "cadbase/services/keywalk.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdiprint.h"

using namespace platform;

namespace resbrowsers {
namespace {

constexpr unsigned kStopBox = MB_OK | MB_ICONERROR;
constexpr char kErrorCaption[] = "Błąd";

// The lowest and highest keys of a whole index: the single character 0 and
// the single character 255 (in the engine's in-memory form).
std::string LowestKey() { return std::string(1, '\0'); }
std::string HighestKey() { return Cp1250ToUtf8(std::string(1, '\xff')); }

// The engine's code when it reports one, else Otherwise.
std::int32_t EngineCode(std::int32_t Otherwise) { return DBErrorCode != DBErrNone ? DBErrorCode : Otherwise; }

// A null record gives a default job, so callers for whom an empty row matters test the pointer
// first.
TResJobRecord DecodeJob(const void* Record) {
  TResJobRecord job;
  if (Record != nullptr) DecodeResJobRecord(static_cast<const std::uint8_t*>(Record), job);
  return job;
}

TResPointRecord DecodePoint(const void* Record) {
  TResPointRecord point;
  if (Record != nullptr) DecodeResPointRecord(static_cast<const std::uint8_t*>(Record), point);
  return point;
}

// The point key field at the end of a job-point key (its last 19
// code-page characters).
std::string PointKeyOfJobPointKey(const std::string& JobPointKey) {
  // The cut is made in code-page characters because one UTF-8 character can take several bytes.
  // The first 4 characters are the job part: a key of 23 characters leaves 19, and one of 4 or
  // fewer has no point field and gives an empty string.
  const std::string cp = Utf8ToCp1250(JobPointKey);
  if (cp.size() <= 4) return {};
  return Cp1250ToUtf8(cp.substr(4));
}

}  // namespace

// The engine's record lock of a job record, released when the scope ends.
class TResRecordLock {
 public:
  TResRecordLock(TDataFile& File, std::int32_t RecNo) : file_(File), recNo_(RecNo) {
    // Cleared first, so that a refused lock keeps its own code and not one left by an earlier
    // call.
    DBErrorCode = DBErrNone;
    held_ = LockRecord(file_, recNo_);
    error_ = held_ ? 0 : DBErrorCode;
  }
  ~TResRecordLock() { Release(); }
  TResRecordLock(const TResRecordLock&) = delete;
  TResRecordLock& operator=(const TResRecordLock&) = delete;
  bool Held() const { return held_; }
  // Another workstation holds the record (not an engine failure).
  bool HeldElsewhere() const { return error_ == platform::kErrorLockViolation; }
  std::int32_t Error() const { return error_; }
  // False when the engine reported a failure of the release.
  bool Release() {
    // A second call does nothing and reports success, so callers may release early and still let
    // the destructor run.
    if (!held_) return true;
    held_ = false;
    // A release that succeeds puts back the code found here, so an error the caller has not read
    // yet survives it. A release that fails leaves its own code instead.
    const std::uint16_t before = DBErrorCode;
    DBErrorCode = DBErrNone;
    UnlockRecord(file_, recNo_);
    const bool ok = DBErrorCode == DBErrNone;
    if (ok) DBErrorCode = before;
    return ok;
  }

 private:
  TDataFile& file_;
  std::int32_t recNo_;
  bool held_ = false;
  std::int32_t error_ = 0;
};

}  // namespace resbrowsers

using namespace resbrowsers;

// --- The dialogs -------------------------------------------------------------------

TResDialogs& ReservationDialogs() {
  // Built once, on the first call, and then shared. FindJob, EditJob, ShowJobPoints and AskPoints
  // are not filled in here, which is why the managers test a dialog before calling it.
  static TResDialogs dialogs = [] {
    TResDialogs d;
    d.AskPointNumber = [](const TNumberFormat& Format, std::string& Number) {
      auto window = MakeForm<TPointNameWnd>(Format);
      // A cancelled window leaves Number as the caller passed it.
      if (window->ShowModal() != mrOk) return false;
      Number = window->Point->Text();
      return true;
    };
    d.PrintJob = [](TReservationStore& Store, const TResJobRecord& Job, TResPrnConfig& Settings,
                    platform::TPrinter& Printer) { return PrintReservationJob(Store, Job, Settings, Printer); };
    return d;
  }();
  return dialogs;
}

// --- TResBrowserManager ---------------------------------------------------------------

TResBrowserManager::TResBrowserManager(TViewer* Grid, TReservationStore& Store, TResPair Walk,
                                       std::vector<std::string> Titles, std::int32_t HeaderRows,
                                       std::size_t RecordSize)
    : TViewerManager(Grid, !Store.Writable(), HeaderRows, RecordSize),
      Dialogs(ReservationDialogs()),
      store_(Store),
      walk_(Walk),
      titles_(std::move(Titles)),
      recordSize_(RecordSize) {}

TResBrowserManager::~TResBrowserManager() = default;

// The lower bound of the walk. GetFirst searches from it, and GetRelative uses it while the window
// has no first key.
std::string TResBrowserManager::LowKey() const { return LowestKey(); }

// The upper bound, used by GetLast. It is exclusive: the step back after the search passes over a
// key equal to it.
std::string TResBrowserManager::HighKey() const { return HighestKey(); }

// Copies the engine's code to lastError_ and leaves DBErrorCode itself alone. Without an error
// lastError_ keeps its earlier value, so it tells of the last failure and not of the last call.
bool TResBrowserManager::Failed() {
  if (DBErrorCode == DBErrNone) return false;
  lastError_ = DBErrorCode;
  return true;
}

void TResBrowserManager::ShowWriteError(std::int32_t Code) {
  // With the code 0 the message is still shown, but the failure recorded earlier stays in
  // lastError_.
  if (Code != 0) lastError_ = Code;
  MessageBox(kResWriteErrorText, "", kStopBox);
}

void TResBrowserManager::FillHeader() {
  // Stops at the shorter of the two, so a grid with fewer columns than titles is not written past
  // its edge.
  for (int c = 0; c < static_cast<int>(titles_.size()) && c < Grid()->ColCount(); ++c)
    Grid()->SetCells(c, 0, titles_[static_cast<std::size_t>(c)]);
}

void TResBrowserManager::BeginRead() {
  // Remembers whether the store was open here, so that EndRead does nothing after a BeginRead that
  // had no files to lock.
  readLocked_ = store_.IsOpen();
  if (readLocked_ && !store_.Lock(walk_, false)) Failed();
}

void TResBrowserManager::EndRead() {
  if (!readLocked_) return;
  readLocked_ = false;
  if (!store_.Unlock(walk_, false)) Failed();
}

void* TResBrowserManager::Take(std::int32_t RecNo, const std::string& Key) {
  // The engine reads whole records of the file's size into the buffer.
  if (RecNo < 1 || Data().RecSize != recordSize_) return nullptr;
  // The buffer is shared and can be overwritten even when null is returned, while bufferKey_
  // changes on success alone. That is why InWalk saves both and GetLast reads its starting record
  // again.
  std::uint8_t* buffer = RecordBuffer();
  DBErrorCode = DBErrNone;
  GetRec(Data(), RecNo, buffer);
  if (Failed()) return nullptr;
  // A record another workstation holds locked is read all the same.
  if (buffer[0] == DBRecLockedElsewhere) buffer[0] = DBRecInUse;
  // The engine may hand over a record that is no longer in use, or one its key range let through
  // but the walk does not own; either one counts as no record.
  if (buffer[0] != DBRecInUse || !Belongs(buffer)) return nullptr;
  bufferKey_ = Key;
  return buffer;
}

void* TResBrowserManager::GetFirst() {
  if (!store_.IsOpen()) return nullptr;
  TResPairHold read(store_, walk_, false);
  if (!read.Taken()) return nullptr;
  std::string key = LowKey();
  std::int32_t recNo = 0;
  // Lands on the first key at or after the bound, so the bound itself need not be in the index.
  SearchKey(Index(), recNo, key);
  if (!KeyFound()) return nullptr;
  return Take(recNo, key);
}

void* TResBrowserManager::GetLast() {
  if (!store_.IsOpen()) return nullptr;
  TResPairHold read(store_, walk_, false);
  if (!read.Taken()) return nullptr;
  std::string key = HighKey();
  std::int32_t recNo = 0;
  // Positions the index at or after the upper bound; the PrevKey below then gives the last key
  // before it.
  SearchKey(Index(), recNo, key);
  if (DBErrorCode != DBErrNone) return nullptr;
  if (!DBOk) Index().PathDepth = 0;  // nothing at or after it: from the end
  PrevKey(Index(), recNo, key);
  if (!KeyFound()) return nullptr;
  // The window at the end starts a page before the last record.
  const std::int32_t rows = Grid() != nullptr ? std::max(1, Grid()->RowCount() - HeaderRows()) : 1;
  // With 21 grid rows and 1 header row, rows is 20 and the loop steps back at most 19 times, so
  // the last record falls in the twentieth data row. A shorter walk ends the loop early and the
  // window starts at its first record.
  std::string start = key;
  std::int32_t startRec = recNo;
  for (std::int32_t i = 1; i < rows; ++i) {
    // The step works on copies, so a failed one leaves start and startRec at the last record that
    // was accepted.
    std::string k = start;
    std::int32_t r = startRec;
    PrevKey(Index(), r, k);
    if (!KeyFound()) break;
    // Only records of the walk: one outside it ends the step back.
    if (Take(r, k) == nullptr) break;
    start = k;
    startRec = r;
  }
  // Running out of keys while stepping back is the normal end of a short walk, not a failure to
  // report.
  DBErrorCode = DBErrNone;
  return Take(startRec, start);
}

// Moves Offset keys from the window's first record. An Offset of 0 reads that record again, or the
// nearest one the seek finds if its key is gone. Null means the step could not be made or led
// outside the walk, which Take checks.
void* TResBrowserManager::GetRelative(std::int32_t Offset) {
  if (!store_.IsOpen()) return nullptr;
  TResPairHold read(store_, walk_, false);
  if (!read.Taken()) return nullptr;
  std::string key = FirstKey().empty() ? LowKey() : FirstKey();
  std::int32_t recNo = 0;
  if (!SeekKeyAtOrLast(Index(), key, recNo)) return nullptr;
  if (Offset != 0 && !StepKeys(Index(), Offset, key, recNo)) return nullptr;
  return Take(recNo, key);
}

void* TResBrowserManager::FindByKey(const TViewerKey& Key) {
  if (!store_.IsOpen() || Key.empty()) return nullptr;
  TResPairHold read(store_, walk_, false);
  if (!read.Taken()) return nullptr;
  std::string key = Key;
  std::int32_t recNo = 0;
  // An exact match is wanted here, unlike the SearchKey of the other moves, which accepts the
  // following key.
  FindKey(Index(), recNo, key);
  if (!KeyFound()) return nullptr;
  return Take(recNo, key);
}

bool TResBrowserManager::HasNext(const TViewerKey& Key) {
  if (!store_.IsOpen()) return false;
  TResPairHold read(store_, walk_, false);
  if (!read.Taken()) return false;
  std::string key = Key;
  std::int32_t recNo = 0;
  SearchKey(Index(), recNo, key);
  if (!KeyFound()) return false;
  // Key may have been deleted since it was shown. With the keys A and C, a search for A finds A
  // itself and must step on to C, but a search for B already stands on C, and a further step would
  // skip it.
  if (key == Key) {
    NextKey(Index(), recNo, key);
    if (!KeyFound()) return false;
  }
  return InWalk(recNo, key);
}

bool TResBrowserManager::HasPrev(const TViewerKey& Key) {
  if (!store_.IsOpen()) return false;
  TResPairHold read(store_, walk_, false);
  if (!read.Taken()) return false;
  std::string key = Key;
  std::int32_t recNo = 0;
  SearchKey(Index(), recNo, key);
  if (DBErrorCode != DBErrNone) return false;
  if (!DBOk) Index().PathDepth = 0;
  // No comparison with Key is needed: the search stands at or after it, so one step back comes
  // before it whether or not Key still exists.
  PrevKey(Index(), recNo, key);
  if (!KeyFound()) return false;
  return InWalk(recNo, key);
}

bool TResBrowserManager::InWalk(std::int32_t RecNo, const std::string& Key) {
  // The buffer keeps the record of the window: it is read into a copy.
  const std::vector<std::uint8_t> kept(RecordBuffer(), RecordBuffer() + recordSize_);
  const std::string keptKey = bufferKey_;
  // Take is called for its tests alone. It fills the shared buffer and sets bufferKey_, so both
  // are put back afterwards, or the window's current record would change under the caller.
  const bool belongs = Take(RecNo, Key) != nullptr;
  std::memcpy(RecordBuffer(), kept.data(), kept.size());
  bufferKey_ = keptKey;
  return belongs;
}

bool TResBrowserManager::ReadJob(std::int32_t RecNo, TResJobRecord& Job) {
  if (RecNo < 1) return false;
  // A local image keeps the shared buffer free for the grid's record, which matters when a points
  // row looks up its job. Job is filled only when the result is true. A deleted record gives false
  // without setting lastError_, so callers supply a code of their own for that case.
  TResJobImage image{};
  DBErrorCode = DBErrNone;
  GetRec(store_.JobFile(), RecNo, image.data());
  if (Failed()) return false;
  if (image[0] == DBRecLockedElsewhere) image[0] = DBRecInUse;
  if (image[0] != DBRecInUse) return false;
  DecodeResJobRecord(image.data(), Job);
  return true;
}

bool TResBrowserManager::WriteJob(std::int32_t RecNo, const TResJobRecord& Job) {
  TResJobRecord stored = Job;
  // The status is forced whatever Job carries: ReadJob and Take accept no record that is not in
  // use, so any other value would make the job vanish from the lists.
  stored.Status = DBRecInUse;
  TResJobImage image{};
  EncodeResJobRecord(stored, image.data());
  DBErrorCode = DBErrNone;
  PutRec(store_.JobFile(), RecNo, image.data());
  if (Failed()) return false;
  // Written now, not kept back to the end of the hold: a failure must be
  // known while the keys can still be put back.
  if (!WriteOutKeptBack(store_.JobFile())) {
    KeepError(EngineCode(DBErrWrite));
    return false;
  }
  return true;
}

// Returns 0 when the job has no key or the search failed. The read hold ends with the call, so the
// number can be out of date by the time it is used; callers about to show or change the job lock
// the record and read it again.
std::int32_t TResBrowserManager::FindJob(const TResJobRecord& Job) {
  if (!store_.IsOpen()) return 0;
  TResPairHold read(store_, TResPair::Jobs, false);
  if (!read.Taken()) {
    KeepError(read.Code());
    return 0;
  }
  std::string key = TReservationStore::JobKey(Job);
  std::int32_t recNo = 0;
  FindKey(store_.JobIndex(), recNo, key);
  if (!KeyFound()) {
    Failed();
    return 0;
  }
  return recNo;
}

bool TResBrowserManager::ReadJobNow(std::int32_t RecNo, TResJobRecord& Job) {
  TResPairHold read(store_, TResPair::Jobs, false);
  const bool done = read.Taken() && ReadJob(RecNo, Job);
  // Evaluated before the release, which may change the engine's code. A record that is merely gone
  // gives false with no message, and only a failed hold or read is reported.
  const bool failed = !read.Taken() || Failed();
  // No message is shown while the pair is held.
  read.Release();
  if (!done && failed) ShowWriteError(read.Taken() ? LastError() : read.Code());
  return done;
}

// True means the caller must stop, and the user has already been told why. BlockedText is used
// only when another workstation has the record; other failures get the general lock text.
bool TResBrowserManager::LockRefused(const TResRecordLock& Lock, const char* BlockedText) {
  if (Lock.Held()) return false;
  if (Lock.HeldElsewhere()) {
    MessageBox(BlockedText, kBlockedCaption, kStopBox);
  } else {
    KeepError(Lock.Error());
    MessageBox(kLockFailedText, kErrorCaption, kStopBox);
  }
  return true;
}

// --- TResKERGBrowserManager ----------------------------------------------------------

TResKERGBrowserManager::TResKERGBrowserManager(TViewer* Grid, TReservationStore& Store,
                                               std::function<void()> SuspensionEnded, std::int32_t HeaderRows,
                                               const THalmeraLibrary* Library)
    : TResBrowserManager(Grid, Store, TResPair::Jobs, {"Numer KERG", "Il. pkt.", "Uwagi"}, HeaderRows,
                         kResJobRecSize),
      suspensionEnded_(std::move(SuspensionEnded)),
      library_(Library) {
  // Called from the derived constructor because a virtual call made during the base constructor
  // would not reach this class's overrides.
  Start();
}

void TResKERGBrowserManager::FormatRecord(const void* Record, std::vector<std::string>& Texts) {
  const TResJobRecord job = DecodeJob(Record);
  Texts.push_back(TReservationStore::FormatKERG(job));
  Texts.push_back(std::to_string(job.PointCount));
  Texts.push_back(job.Description);
}

void TResKERGBrowserManager::GetKey(const void* Record, TViewerKey& Key) {
  if (Record == nullptr) return;
  Key = TReservationStore::JobKey(DecodeJob(Record));
}

bool TResKERGBrowserManager::Search(void*& Record) {
  TResJobRecord job;
  // False means the user gave up or there is no dialog. True with a null Record means the job was
  // asked for and not found.
  if (!Dialogs.FindJob || !Dialogs.FindJob(job)) return false;
  const std::int32_t recNo = FindJob(job);
  Record = recNo > 0 ? Take(recNo, TReservationStore::JobKey(job)) : nullptr;
  return true;
}

void TResKERGBrowserManager::ShowRecord(void* Record) {
  if (Record == nullptr || !Store().IsOpen()) return;
  const std::int32_t recNo = FindJob(DecodeJob(Record));
  if (recNo <= 0) return;
  {
    TResRecordLock lock(Store().JobFile(), recNo);
    if (LockRefused(lock, kCannotOpen)) return;
    TResJobRecord job;
    // The row in the grid may be old, so the dialog gets the job as stored now that the lock is
    // held.
    if (!ReadJobNow(recNo, job)) return;
    if (Dialogs.ShowJobPoints) Dialogs.ShowJobPoints(Store(), recNo, job);
    if (!lock.Release()) Failed();
  }
  // Runs after the block has given up the record lock, and redraws because the job may have
  // changed while its points were open.
  Refresh();
}

void* TResKERGBrowserManager::AddRecord() {
  TResJobRecord job;
  job.Sek.clear();
  // The dialog runs before the hold is taken, so the jobs pair is not kept from other workstations
  // while the user types.
  if (!Dialogs.EditJob || !Dialogs.EditJob(job, std::string(), library_)) return nullptr;
  if (!Store().IsOpen()) return nullptr;
  job.Status = DBRecInUse;
  job.PointCount = 0;
  std::string key = TReservationStore::JobKey(job);
  TResPairHold jobs(Store(), TResPair::Jobs, true);
  if (!jobs.Taken()) {
    jobs.Release();
    ShowWriteError(jobs.Code());
    return nullptr;
  }
  std::int32_t found = 0;
  // The engine gets copies, so key stays as built for the AddKey and SetBufferKey that follow. The
  // search shares one write hold with the adding, so the answer still stands when the key goes in.
  std::string probe = key;
  FindKey(Store().JobIndex(), found, probe);
  if (DBErrorCode != DBErrNone) {
    // Saved before the release, which works through the same global code.
    const std::int32_t code = DBErrorCode;
    jobs.Release();
    ShowWriteError(code);
    return nullptr;
  }
  if (DBOk) {
    jobs.Release();
    MessageBox(kExists, "", kStopBox);
    return nullptr;
  }
  TResJobImage image{};
  EncodeResJobRecord(job, image.data());
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  AddRec(Store().JobFile(), recNo, image.data());
  std::int32_t code = DBErrorCode;
  // The record is in the file before a key names it.
  if (code == DBErrNone && !WriteOutKeptBack(Store().JobFile())) code = DBErrWrite;
  if (code == DBErrNone && recNo > 0) {
    std::string added = key;
    AddKey(Store().JobIndex(), recNo, added);
    if (!KeyFound()) {
      code = EngineCode(DBErrWrite);
      // The record without its key would be lost: it goes back.
      DeleteRec(Store().JobFile(), recNo);
    }
  } else if (code == DBErrNone) {
    // No error but also no record number: no key can be added for it, so this counts as a failed
    // write.
    code = DBErrWrite;
  }
  const bool released = jobs.Release();
  // A hold that does not end properly makes the whole operation a failure, even if each step
  // before it succeeded.
  if (code == DBErrNone && !released) code = EngineCode(DBErrWrite);
  if (code != DBErrNone) {
    ShowWriteError(code);
    return nullptr;
  }
  // The new record goes into the shared buffer with its key, as Take would leave it, so the caller
  // can treat it like one that was read.
  std::memcpy(RecordBuffer(), image.data(), image.size());
  SetBufferKey(key);
  return RecordBuffer();
}

bool TResKERGBrowserManager::EditRecord(void* Record) {
  if (Record == nullptr || !Store().IsOpen()) return false;
  const TResJobRecord listed = DecodeJob(Record);
  const std::string oldKey = TReservationStore::JobKey(listed);
  const std::int32_t recNo = FindJob(listed);
  if (recNo <= 0) return false;
  // Held across the dialog, so another workstation cannot lock the same job while the user is
  // editing it.
  TResRecordLock lock(Store().JobFile(), recNo);
  if (LockRefused(lock, kCannotEdit)) return false;
  // The record as stored now (its count may have changed since listed).
  TResJobRecord job;
  if (!ReadJobNow(recNo, job)) return false;
  // The record number was found before the lock was taken, and by now the record may belong to a
  // different job. Editing then would change the wrong one.
  if (TReservationStore::JobKey(job) != oldKey) return false;
  if (!Dialogs.EditJob || !Dialogs.EditJob(job, kEditCaption, library_)) return false;
  const std::string newKey = TReservationStore::JobKey(job);
  TResPairHold jobs(Store(), TResPair::Jobs, true);
  if (!jobs.Taken()) {
    jobs.Release();
    ShowWriteError(jobs.Code());
    return false;
  }
  // Every step is checked; a failed one puts back what was done before it.
  std::int32_t code = DBErrNone;
  // An unchanged key skips the duplicate test, which would find the job itself, and leaves the
  // index alone.
  const bool moved = newKey != oldKey;
  if (moved) {
    std::string probe = newKey;
    std::int32_t other = 0;
    FindKey(Store().JobIndex(), other, probe);
    if (DBErrorCode != DBErrNone) {
      code = DBErrorCode;
    } else if (DBOk) {
      jobs.Release();
      lock.Release();
      MessageBox(kExists, "", kStopBox);
      return false;
    }
  }
  bool oldKeyGone = false;
  bool newKeyIn = false;
  // The old key goes first and the new one comes next, each marked as done, and the record is
  // written last. The flags tell the undo below exactly how far the work got.
  if (code == DBErrNone && moved) {
    std::string k = oldKey;
    std::int32_t held = 0;
    DeleteKey(Store().JobIndex(), held, k);
    if (!KeyFound()) {
      code = EngineCode(DBErrWrite);
    } else {
      oldKeyGone = true;
      std::string n = newKey;
      AddKey(Store().JobIndex(), recNo, n);
      if (!KeyFound()) {
        code = EngineCode(DBErrWrite);
      } else {
        newKeyIn = true;
      }
    }
  }
  if (code == DBErrNone && !WriteJob(recNo, job)) code = LastError() != 0 ? LastError() : DBErrWrite;
  if (code != DBErrNone) {
    // Undone in reverse order. If the record could not be written, both flags are set: the new key
    // is removed and the old one added again. If adding the new key failed, only the old key comes
    // back.
    if (newKeyIn) {
      std::string n = newKey;
      std::int32_t held = 0;
      DeleteKey(Store().JobIndex(), held, n);
    }
    if (oldKeyGone) {
      std::string k = oldKey;
      AddKey(Store().JobIndex(), recNo, k);
    }
  }
  const bool released = jobs.Release();
  if (code == DBErrNone && !released) code = EngineCode(DBErrWrite);
  if (!lock.Release() && code == DBErrNone) Failed();
  if (code != DBErrNone) {
    ShowWriteError(code);
    return false;
  }
  TResJobImage image{};
  EncodeResJobRecord(job, image.data());
  // The caller's record is brought up to date in place, so Record must have room for a whole job
  // image.
  std::memcpy(Record, image.data(), image.size());
  SetBufferKey(newKey);
  return true;
}

bool TResKERGBrowserManager::DeleteJobPoints(std::int32_t RecNo, std::int32_t& Deleted) {
  // Counts records as they go, also on a run that fails, so that DeleteRecord can correct the
  // job's count. The caller must hold the write pairs of both point indexes.
  Deleted = 0;
  TResPointImage image{};
  // Each turn removes one record: never more turns than the file has records.
  const std::int32_t limit = std::max<std::int32_t>(0, Store().PointFile().RecCount) + 1;
  for (std::int32_t turn = 0; turn <= limit; ++turn) {
    // Each turn searches from the job's first key again, because the previous turn removed the key
    // found there. With 3 points, turns 0 to 2 delete one each and turn 3 finds none of this job's
    // and ends.
    std::string key = TReservationStore::FirstJobPointKey(static_cast<std::uint32_t>(RecNo));
    std::int32_t pointRec = 0;
    SearchKey(Store().JobPointIndex(), pointRec, key);
    // Failed is true here and keeps the code, so the result is false.
    if (DBErrorCode != DBErrNone) return !Failed();
    if (!DBOk) return true;
    DBErrorCode = DBErrNone;
    GetRec(Store().PointFile(), pointRec, image.data());
    if (Failed()) return false;
    if (image[0] == DBRecLockedElsewhere) image[0] = DBRecInUse;
    TResPointRecord point;
    DecodeResPointRecord(image.data(), point);
    // The search also accepts a later key, so after the job's last point it can land on the next
    // job's first one. Without this test that job's points would be deleted too.
    if (image[0] != DBRecInUse || point.Job != static_cast<std::uint32_t>(RecNo)) return true;
    std::string field;
    // A number the current format refuses cannot be turned back into its key, so the field is cut
    // from the key the point was found by.
    if (!Store().PointKeyField(point.PointNumber, field)) field = PointKeyOfJobPointKey(key);
    std::int32_t held = 0;
    DeleteKey(Store().JobPointIndex(), held, key);
    if (!KeyFound()) {
      if (!Failed()) return true;
      return false;
    }
    DeleteKey(Store().PointIndex(), held, field);
    // A key already missing from RezPunkt.idx is no failure.
    if (Failed()) return false;
    DBErrorCode = DBErrNone;
    // The record goes after its keys, so no key is left naming a deleted record.
    DeleteRec(Store().PointFile(), pointRec);
    if (Failed()) return false;
    ++Deleted;
  }
  return true;
}

// Deletes the job's points first and the job itself only when they have all gone, so that no point
// is left belonging to a missing job.
void TResKERGBrowserManager::DeleteRecord(void* Record) {
  if (Record == nullptr || !Store().IsOpen()) return;
  if (Confirm && MessageBox(kDeleteQuestion, "", MB_YESNO) != IDYES) return;
  const TResJobRecord listed = DecodeJob(Record);
  std::string key = TReservationStore::JobKey(listed);
  const std::int32_t recNo = FindJob(listed);
  if (recNo <= 0) return;
  TResRecordLock lock(Store().JobFile(), recNo);
  if (LockRefused(lock, kCannotDelete)) return;
  std::int32_t code = DBErrNone;
  std::int32_t deleted = 0;
  {
    // Job points before points, the same order as when points are reserved or deleted singly, so
    // two workstations do not each hold one pair while waiting for the other.
    TResPairHold jobPoints(Store(), TResPair::JobPoints, true);
    TResPairHold points(Store(), TResPair::Points, true);
    if (!jobPoints.Taken() || !points.Taken()) {
      code = !jobPoints.Taken() ? jobPoints.Code() : points.Code();
    } else if (!DeleteJobPoints(recNo, deleted)) {
      code = LastError() != 0 ? LastError() : DBErrWrite;
    }
    const bool pointsOut = points.Release();
    const bool jobPointsOut = jobPoints.Release();
    if (code == DBErrNone && !(pointsOut && jobPointsOut)) code = EngineCode(DBErrWrite);
  }
  // The job goes under the jobs' write pair, as adding and editing take it.
  TResPairHold jobs(Store(), TResPair::Jobs, true);
  if (!jobs.Taken()) {
    if (code == DBErrNone) code = jobs.Code();
  } else if (code != DBErrNone) {
    // Points that could not all go: the job stays, counting those left.
    TResJobRecord job;
    if (deleted > 0 && ReadJob(recNo, job)) {
      // The count follows what was really removed: 10 points with 4 deleted leaves 6. The floor of
      // 0 keeps a stored count that was too low from wrapping round in the unsigned field.
      job.PointCount = static_cast<std::uint16_t>(std::max(0, job.PointCount - deleted));
      WriteJob(recNo, job);
    }
  } else {
    DBErrorCode = DBErrNone;
    DeleteRec(Store().JobFile(), recNo);
    if (Failed()) {
      code = DBErrorCode;
    } else {
      // The record is gone: its lock goes with it, before its key.
      if (!lock.Release()) Failed();
      std::int32_t held = 0;
      DeleteKey(Store().JobIndex(), held, key);
      if (!KeyFound() && DBErrorCode != DBErrNone) code = DBErrorCode;
    }
  }
  const bool released = jobs.Release();
  if (code == DBErrNone && !released) code = EngineCode(DBErrWrite);
  // After a successful delete the lock is already released, and this call simply returns true. On
  // the other paths it ends the lock before any message is shown.
  if (!lock.Release() && code == DBErrNone) Failed();
  if (code != DBErrNone) {
    ShowWriteError(code);
    return;
  }
  // Reached only after a complete delete. A suspension pointing at this record number would
  // otherwise outlive its job.
  if (Store().SuspendedJob() == recNo) {
    Store().EndSuspension();
    if (suspensionEnded_) suspensionEnded_();
  }
}

std::optional<TResPrintResult> TResKERGBrowserManager::PrintJob(TResPrnConfig& Settings, platform::TPrinter& Printer) {
  void* record = FindAndShow();
  // No value means nothing was printed because no job was chosen or there is no print dialog; a
  // print that was started gives its own result.
  if (record == nullptr || !Dialogs.PrintJob) return std::nullopt;
  const TResJobRecord job = DecodeJob(record);
  return Dialogs.PrintJob(Store(), job, Settings, Printer);
}

// --- TResPointKERGBrowserManager ------------------------------------------------------

TResPointKERGBrowserManager::TResPointKERGBrowserManager(TViewer* Grid, TReservationStore& Store,
                                                         std::function<void(std::uint16_t Count)> CountChanged,
                                                         std::int32_t JobRecNo, std::int32_t HeaderRows)
    : TResBrowserManager(Grid, Store, TResPair::JobPoints, {"Numer punktu"}, HeaderRows, kResPointRecSize),
      countChanged_(std::move(CountChanged)),
      job_(JobRecNo) {
  // Must come after job_ is set, since the bounds and the membership test of this walk depend on
  // it.
  Start();
}

std::string TResPointKERGBrowserManager::LowKey() const {
  return TReservationStore::FirstJobPointKey(static_cast<std::uint32_t>(job_));
}

std::string TResPointKERGBrowserManager::HighKey() const {
  return TReservationStore::LastJobPointKey(static_cast<std::uint32_t>(job_));
}

bool TResPointKERGBrowserManager::Belongs(const std::uint8_t* Image) const {
  TResPointRecord point;
  DecodeResPointRecord(Image, point);
  // The index holds the points of many jobs, so the record itself must confirm that it belongs to
  // this one.
  return point.Job == static_cast<std::uint32_t>(job_);
}

void TResPointKERGBrowserManager::FormatRecord(const void* Record, std::vector<std::string>& Texts) {
  Texts.push_back(DecodePoint(Record).PointNumber);
}

void TResPointKERGBrowserManager::GetKey(const void* Record, TViewerKey& Key) {
  if (Record == nullptr) return;
  const TResPointRecord point = DecodePoint(Record);
  std::string field;
  if (Store().PointKeyField(point.PointNumber, field)) {
    Key = TReservationStore::JobPointKey(point.Job, field);
  } else if (Record == RecordBuffer()) {
    // A number the base's format no longer takes: the key it is indexed by.
    Key = BufferKey();
  }
}

// Adds one point record and both its keys, and takes back what was done if a step fails. The
// caller must hold both write pairs and have tested that the number is free. The job's count is
// not touched here; AddRecord changes it once for the whole run.
bool TResPointKERGBrowserManager::Reserve(const std::string& Key, bool First) {
  TResPointRecord point;
  // The stored number is made from the key, not from the typed text, so the record and its index
  // entries come from the same value.
  point.PointNumber = NormalizeNumberText(Key);
  point.Job = static_cast<std::uint32_t>(job_);
  TResPointImage image{};
  EncodeResPointRecord(point, image.data());
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  AddRec(Store().PointFile(), recNo, image.data());
  if (Failed()) return false;
  // The record is in the file before its keys name it.
  if (!WriteOutKeptBack(Store().PointFile())) {
    KeepError(EngineCode(DBErrWrite));
    return false;
  }
  if (recNo < 1) {
    KeepError(DBErrWrite);
    return false;
  }
  const std::string jobPointKey = TReservationStore::JobPointKey(static_cast<std::uint32_t>(job_), Key);
  std::string k1 = jobPointKey;
  AddKey(Store().JobPointIndex(), recNo, k1);
  if (!KeyFound()) {
    KeepError(EngineCode(DBErrWrite));
    DeleteRec(Store().PointFile(), recNo);
    return false;
  }
  std::string k2 = Key;
  AddKey(Store().PointIndex(), recNo, k2);
  if (!KeyFound()) {
    KeepError(EngineCode(DBErrWrite));
    // The first key is already in, so it must go before the record it names.
    std::string back = jobPointKey;
    std::int32_t held = 0;
    DeleteKey(Store().JobPointIndex(), held, back);
    DeleteRec(Store().PointFile(), recNo);
    return false;
  }
  // Only the first point of a run stays in the buffer, and AddRecord returns that one for the grid
  // to show.
  if (First) {
    std::memcpy(RecordBuffer(), image.data(), image.size());
    SetBufferKey(jobPointKey);
  }
  return true;
}

bool TResPointKERGBrowserManager::ChangeCount(std::int32_t Delta) {
  // The count is read, changed and written under one write hold, so it builds on the stored value
  // and not on the one listed. Callers give up their point pairs before coming here.
  TResPairHold jobs(Store(), TResPair::Jobs, true);
  TResJobRecord job;
  std::int32_t code = DBErrNone;
  if (!jobs.Taken()) {
    code = jobs.Code();
  } else if (!ReadJob(job_, job)) {
    code = LastError() != 0 ? LastError() : DBErrRead;
  } else {
    // Kept within 16 bits: 65530 plus 10 gives 65535, where a bare cast would give 4, and 0 minus
    // 1 stays 0.
    job.PointCount = static_cast<std::uint16_t>(std::clamp<std::int32_t>(job.PointCount + Delta, 0, 0xFFFF));
    if (!WriteJob(job_, job)) code = LastError() != 0 ? LastError() : DBErrWrite;
  }
  const bool released = jobs.Release();
  if (code == DBErrNone && !released) code = EngineCode(DBErrWrite);
  if (code != DBErrNone) {
    ShowWriteError(code);
    return false;
  }
  if (countChanged_) countChanged_(job.PointCount);
  return true;
}

void* TResPointKERGBrowserManager::AddRecord() {
  std::string text;
  std::int32_t count = 0;
  // A count of 0 asks for exactly the typed number, while a greater count asks for that many free
  // numbers in a row of candidates.
  if (!Dialogs.AskPoints || !Dialogs.AskPoints(Store().PointFormat(), text, count)) return nullptr;
  if (!Store().IsOpen() || count < 0) return nullptr;
  const TNumberFormat& format = Store().PointFormat();
  const bool pattern = text.find('?') != std::string::npos;
  // A pattern names no single number: with the count 0 nothing is reserved.
  if (pattern && count == 0) return nullptr;
  // "12-?" passes and becomes "12-0", while "1?-?" is refused because its first question mark is
  // not the last character. The 0 only holds the place, so that a key can be built.
  if (pattern) {
    // Only a last "?" stands for the running number.
    if (text.back() != '?' || text.find('?') + 1 != text.size()) {
      MessageBox(kBadNumber, "", kStopBox);
      return nullptr;
    }
    text.back() = '0';
  }
  // An unfinished "12-" is read as "12-1".
  if (!text.empty() && text.back() == '-') text += '1';
  std::string key;
  if (!Store().PointKeyField(text, key)) {
    MessageBox(kBadNumber, "", kStopBox);
    return nullptr;
  }

  std::int32_t added = 0;
  std::int32_t code = DBErrNone;
  bool taken = false;
  bool checkFailed = false;
  std::string outOfRange;
  // The points base is read inside the reservation locks: its read
  // transaction comes first, as the point import takes the base before the
  // reservation files.
  Store().Points().LockFiles(false);
  {
    TResPairHold jobPoints(Store(), TResPair::JobPoints, true);
    TResPairHold points(Store(), TResPair::Points, true);
    if (!jobPoints.Taken() || !points.Taken()) {
      code = !jobPoints.Taken() ? jobPoints.Code() : points.Code();
    } else {
      // A number that cannot be tested stops the run: it is neither skipped
      // as taken nor reserved as free.
      auto tryReserve = [&](const std::string& Candidate) {
        if (Store().IsNumberAvailable(Candidate)) {
          if (!Reserve(Candidate, added == 0)) {
            code = LastError() != 0 ? LastError() : DBErrWrite;
            return false;
          }
          ++added;
          return true;
        }
        if (Store().CannotCheck()) {
          checkFailed = true;
          return false;
        }
        // A taken number is passed over without being counted, and true lets the run go on to the
        // next candidate.
        return true;
      };
      try {
        if (count == 0) {
          tryReserve(key);
          // For a single number, nothing added and nothing failed can only mean that it was
          // already taken.
          taken = added == 0 && code == DBErrNone && !checkFailed;
        } else {
          // A pattern asks the points base for its next free number; a plain number starts from
          // its own running part. A negative start reserves nothing, and 0 becomes 1.
          const std::int32_t start =
              pattern ? Store().Points().NextFreePointNumber(key) : NumberPartToInt(key, format);
          if (start >= 0) {
            // Counts successes, not attempts: 3 numbers from 5 with 6 taken reserve 5, 7 and 8.
            // The 64-bit counter can step past INT32_MAX and end the loop, where a 32-bit one
            // would overflow.
            for (std::int64_t candidate = start > 0 ? start : 1; added < count && candidate <= INT32_MAX;
                 ++candidate) {
              GeneratePointNumber(key, static_cast<std::int32_t>(candidate), format);
              if (!tryReserve(key)) break;
            }
          }
        }
      } catch (const Exception& e) {
        // The width of the running number is used up: the run ends, what it
        // reserved stays reserved and counted.
        outOfRange = e.Message();
      }
    }
    const bool jobPointsOut = jobPoints.Release();
    const bool pointsOut = points.Release();
    if (code == DBErrNone && !(jobPointsOut && pointsOut)) code = EngineCode(DBErrWrite);
  }
  // The points base is let go last, the reverse of the order in which the locks were taken.
  if (!Store().Points().UnlockFiles(false) && code == DBErrNone) KeepError(Store().Points().Error);

  if (taken) MessageBox(kTaken, "", kStopBox);
  // Done even when the run stopped early, because the points reserved so far stay. It waits until
  // the point pairs are released, since it takes the jobs pair itself.
  if (added > 0) ChangeCount(added);
  if (checkFailed) MessageBox(kReservationCheckFailedText, kReservationCaption, kStopBox);
  if (code != DBErrNone) ShowWriteError(code);
  if (!outOfRange.empty()) MessageBox(outOfRange, kErrorCaption, kStopBox);
  return added > 0 ? RecordBuffer() : nullptr;
}

void TResPointKERGBrowserManager::DeleteRecord(void* Record) {
  if (Record == nullptr || !Store().IsOpen()) return;
  const TResPointRecord point = DecodePoint(Record);
  std::string field;
  if (!Store().PointKeyField(point.PointNumber, field)) return;
  std::int32_t code = DBErrNone;
  bool deleted = false;
  {
    // The write pairs that reserving takes, in the same order.
    TResPairHold jobPoints(Store(), TResPair::JobPoints, true);
    TResPairHold points(Store(), TResPair::Points, true);
    if (!jobPoints.Taken() || !points.Taken()) {
      code = !jobPoints.Taken() ? jobPoints.Code() : points.Code();
    } else {
      const std::string jobPointKey = TReservationStore::JobPointKey(static_cast<std::uint32_t>(job_), field);
      std::string k = jobPointKey;
      std::int32_t recNo = 0;
      // The deleted key also yields the record number, which is what DeleteRec uses further down.
      DeleteKey(Store().JobPointIndex(), recNo, k);
      if (DBErrorCode != DBErrNone) {
        code = DBErrorCode;
      } else if (DBOk) {
        std::string f = field;
        std::int32_t held = 0;
        DeleteKey(Store().PointIndex(), held, f);
        if (DBErrorCode != DBErrNone) {
          code = DBErrorCode;
          // The point would otherwise be missing from its job's list while still holding its
          // number in the other index.
          std::string back = jobPointKey;
          AddKey(Store().JobPointIndex(), recNo, back);
        } else {
          DBErrorCode = DBErrNone;
          DeleteRec(Store().PointFile(), recNo);
          if (DBErrorCode != DBErrNone) code = DBErrorCode;
          // Both keys are gone: the number is free whatever the record says.
          deleted = true;
        }
      }
    }
    const bool jobPointsOut = jobPoints.Release();
    const bool pointsOut = points.Release();
    if (code == DBErrNone && !(jobPointsOut && pointsOut)) code = EngineCode(DBErrWrite);
  }
  if (code != DBErrNone) ShowWriteError(code);
  // Follows the release of the point pairs, and runs only if both index steps went through, so a
  // point that was not found does not lower the count.
  if (deleted) ChangeCount(-1);
}

// --- TResPointsBrowserManager ------------------------------------------------------------

TResPointsBrowserManager::TResPointsBrowserManager(TViewer* Grid, TReservationStore& Store, std::int32_t HeaderRows)
    : TResBrowserManager(Grid, Store, TResPair::Points, {"Numer punktu", "Numer KERG", "Uwagi"}, HeaderRows,
                         kResPointRecSize) {
  Start();
}

void TResPointsBrowserManager::FormatRecord(const void* Record, std::vector<std::string>& Texts) {
  const TResPointRecord point = DecodePoint(Record);
  Texts.push_back(point.PointNumber);
  TResJobRecord job;
  // A job number too large for a record number becomes 0, which ReadJob refuses. The row then
  // shows the point number alone.
  const std::int32_t jobRec = point.Job <= static_cast<std::uint32_t>(INT32_MAX) ? static_cast<std::int32_t>(point.Job) : 0;
  if (ReadJob(jobRec, job)) {
    Texts.push_back(TReservationStore::FormatKERG(job));
    Texts.push_back(job.Description);
  }
}

void TResPointsBrowserManager::GetKey(const void* Record, TViewerKey& Key) {
  if (Record == nullptr) return;
  if (Store().PointKeyField(DecodePoint(Record).PointNumber, Key)) return;
  // A refused conversion must not leave part of a key behind. The key the record was read by
  // serves instead, but only for the record in the shared buffer, as bufferKey_ describes no
  // other.
  Key.clear();
  if (Record == RecordBuffer()) Key = BufferKey();
}

bool TResPointsBrowserManager::Search(void*& Record) {
  std::string number;
  if (!Dialogs.AskPointNumber || !Dialogs.AskPointNumber(Store().PointFormat(), number)) return false;
  std::string key;
  // Set before the search, so a number that is badly formed, not reserved or unreadable gives true
  // with a null record, while false is kept for a cancelled dialog.
  Record = nullptr;
  if (Store().IsOpen() && Store().PointKeyField(number, key)) {
    std::string found = key;
    // The hold covers both the key search and the reading of the record, so the number found still
    // fits when Take uses it.
    TResPairHold read(Store(), TResPair::Points, false);
    std::int32_t recNo = 0;
    if (read.Taken()) {
      FindKey(Index(), recNo, found);
      if (KeyFound()) Record = Take(recNo, found);
    }
  }
  return true;
}
