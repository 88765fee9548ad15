// The record browsers of the point-number reservations: three managers of
// the record-browser grid (TViewerManager) over the files of a base's
// reservation store, with the operations that change them.
//
//   TResKERGBrowserManager       the survey jobs in KERG order (RezKERG.idx):
//                                search a KERG number, open the points of a
//                                job, add, edit and delete a job (with all
//                                its points), print a job.
//   TResPointKERGBrowserManager  the numbers reserved for one job in number
//                                order (RezKP.idx): reserve one number or a
//                                run of numbers, delete one number.
//   TResPointsBrowserManager     every reserved number of the base with its
//                                job (RezPunkt.idx): search a number.
//
// Locks. A refresh reads inside the read pair of its grid's index. Changes
// take the write pairs (job points before points) and, where they change one
// job, the engine's one-byte record lock of the job record, held only for
// the operation (for the points of a job: while its points window is open),
// so that one workstation at a time changes a job. Reserving numbers tests
// the points base inside its reservation locks: it takes the base's
// point-file read transaction first (guard, base, reservations: the one
// order of docs/formats.md). Every engine failure of a change is shown
// ("Błąd podczas zapisu na dysk") and what the change had done is put back
// where the engine still lets it.
//
// The dialogs of the operations are reached through TResDialogs, so that
// the windows file installs them and the tests answer them without windows.
//
// GUI thread only. A manager lives as long as its window, which owns it and
// its grid; the store is the base's and outlives every manager. A manager
// holds no lock between operations.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cadbase/files/numbers.h"
#include "cadbase/services/reservationstore.h"
#include "parcels/reservations/resprint.h"
#include "ui/viewer.h"

class THalmeraLibrary;
namespace platform {
class TPrinter;
}
namespace resbrowsers {
class TResRecordLock;
}

// The windows the managers open. An empty hook counts as a cancelled window
// (or, for ShowJobPoints, a window closed at once).
struct TResDialogs {
  // The job dialog (TEditResWnd) on Job: Caption empty for a new job (the
  // dialog's own caption), else the caption to show. Library: the loaded
  // documentation-centre library, or null. True on OK, Job then as entered.
  std::function<bool(TResJobRecord& Job, const std::string& Caption, const THalmeraLibrary* Library)> EditJob;
  // The search dialog (TFindKERG): true on OK, Job then holding Sek, Nr,
  // Year and Lp as typed.
  std::function<bool(TResJobRecord& Job)> FindJob;
  // The reservation dialog (TAddPointsResWnd): true on OK with the number
  // or pattern and the count.
  std::function<bool(const TNumberFormat& Format, std::string& Number, std::int32_t& Count)> AskPoints;
  // The points window of a job (TReservedKERGPoints), modal; it shows
  // Job.PointCount first.
  std::function<void(TReservationStore& Store, std::int32_t JobRecNo, const TResJobRecord& Job)> ShowJobPoints;
  // "Szukaj punktu" (TPointNameWnd): true on OK with the typed number.
  std::function<bool(const TNumberFormat& Format, std::string& Number)> AskPointNumber;
  // The printout of a job's numbers.
  std::function<TResPrintResult(TReservationStore& Store, const TResJobRecord& Job, TResPrnConfig& Settings,
                                platform::TPrinter& Printer)>
      PrintJob;
};

// The process-wide defaults that every manager copies into its Dialogs when
// it is made: AskPointNumber (the point-number window) and PrintJob (the
// printout) are set from the start; the windows file installs the others.
TResDialogs& ReservationDialogs();

// What the three managers share: the store, the dialogs, the column titles,
// the record cursor over one lock pair's index and its data file, and the
// engine error of the last operation.
class TResBrowserManager : public TViewerManager {
 public:
  static constexpr char kBlockedCaption[] = "Blokada";
  // A record lock the engine failed to take for another reason than a
  // holder elsewhere (caption "Błąd").
  static constexpr char kLockFailedText[] = "Nie można zablokować rezerwacji";

  ~TResBrowserManager() override;

  TReservationStore& Store() { return store_; }
  // The engine's code of the last failure met (0: none).
  std::int32_t LastError() const { return lastError_; }

  TResDialogs Dialogs;

 protected:
  // Walk: the pair whose index the cursor walks (read inside its read
  // pair). Titles: the column titles of the grid's fixed row.
  TResBrowserManager(TViewer* Grid, TReservationStore& Store, TResPair Walk, std::vector<std::string> Titles,
                     std::int32_t HeaderRows, std::size_t RecordSize);

  // The index the cursor walks and the data file its record numbers name.
  TIndexFile& Index() { return store_.IndexOf(walk_); }
  TDataFile& Data() { return store_.DataOf(walk_); }
  // The bounds of the walk: the lowest and highest key it may visit.
  virtual std::string LowKey() const;
  virtual std::string HighKey() const;
  // Whether a record read (its image) belongs to the walk.
  virtual bool Belongs(const std::uint8_t* Image) const { return true; }

  void FillHeader() override;
  void BeginRead() override;
  void EndRead() override;
  void* GetFirst() override;
  void* GetLast() override;
  void* GetRelative(std::int32_t Offset) override;
  void* FindByKey(const TViewerKey& Key) override;
  bool HasNext(const TViewerKey& Key) override;
  bool HasPrev(const TViewerKey& Key) override;

  // Reads record RecNo of Data() into the record buffer and remembers Key
  // as its index key: the buffer, or null when it cannot be read, is not
  // live or does not belong to the walk.
  void* Take(std::int32_t RecNo, const std::string& Key);
  // The index key of the record last read into the buffer.
  const std::string& BufferKey() const { return bufferKey_; }
  void SetBufferKey(std::string Key) { bufferKey_ = std::move(Key); }
  // Keeps the engine's code when it reports one; true when it does.
  bool Failed();
  void KeepError(std::int32_t Code) { lastError_ = Code; }
  // Keeps Code (not 0) and shows "Błąd podczas zapisu na dysk".
  void ShowWriteError(std::int32_t Code);
  // The job record RecNo read into Job; false on a failure (kept).
  bool ReadJob(std::int32_t RecNo, TResJobRecord& Job);
  // Writes Job over record RecNo of RezKERG.dat (status 0).
  bool WriteJob(std::int32_t RecNo, const TResJobRecord& Job);
  // The record number under the job key of Job (jobs read pair), or 0.
  std::int32_t FindJob(const TResJobRecord& Job);
  // The job record RecNo read into Job inside the jobs' read pair; false
  // after a failure (kept and shown) or when the record is not live.
  bool ReadJobNow(std::int32_t RecNo, TResJobRecord& Job);
  // Whether a job's record lock was refused; when it was, says why: another
  // workstation holds it (BlockedText, caption "Blokada") or the engine
  // failed (kLockFailedText, kept).
  bool LockRefused(const resbrowsers::TResRecordLock& Lock, const char* BlockedText);

 private:
  // Whether record RecNo (under Key) belongs to the walk; the buffer and
  // its key stay those of the record already in it.
  bool InWalk(std::int32_t RecNo, const std::string& Key);

  TReservationStore& store_;
  TResPair walk_;
  std::vector<std::string> titles_;
  std::string bufferKey_;
  std::size_t recordSize_;
  std::int32_t lastError_ = 0;
  bool readLocked_ = false;
};

class TResKERGBrowserManager : public TResBrowserManager {
 public:
  static constexpr char kExists[] = "Taka rezerwacja już istnieje";
  static constexpr char kEditCaption[] = "Modyfikacja rezerwacji";
  static constexpr char kDeleteQuestion[] = "Usunąć rezerwację ?";
  static constexpr char kCannotOpen[] = "Nie można teraz modyfikować tej rezerwacji";
  static constexpr char kCannotEdit[] = "Nie można teraz edytować tej rezerwacji";
  static constexpr char kCannotDelete[] = "Nie można teraz usunąć tej rezerwacji";

  // SuspensionEnded: called when the deleted job was the suspended one (may
  // be empty). Library: the documentation-centre library for the job
  // dialog, null when not loaded. Read-only unless the store is writable.
  TResKERGBrowserManager(TViewer* Grid, TReservationStore& Store, std::function<void()> SuspensionEnded,
                         std::int32_t HeaderRows, const THalmeraLibrary* Library);

  // The printout of the selected job (located again; nullopt when there is
  // none) through Dialogs.PrintJob.
  std::optional<TResPrintResult> PrintJob(TResPrnConfig& Settings, platform::TPrinter& Printer);

 protected:
  void FormatRecord(const void* Record, std::vector<std::string>& Texts) override;
  bool Search(void*& Record) override;
  // The points window of the job, with the job record-locked meanwhile.
  void ShowRecord(void* Record) override;
  void* AddRecord() override;
  void DeleteRecord(void* Record) override;
  bool EditRecord(void* Record) override;
  void GetKey(const void* Record, TViewerKey& Key) override;

 private:
  // Deletes the reserved points of job RecNo (both point pairs held);
  // Deleted counts them. False on an engine failure (kept).
  bool DeleteJobPoints(std::int32_t RecNo, std::int32_t& Deleted);

  std::function<void()> suspensionEnded_;
  const THalmeraLibrary* library_;
};

class TResPointKERGBrowserManager : public TResBrowserManager {
 public:
  static constexpr char kTaken[] = "Ten punkt istnieje lub jest już zarezerwowany";
  static constexpr char kBadNumber[] = "Niepoprawny format numeru punktu";

  // JobRecNo: the job's record number in RezKERG.dat. CountChanged: told
  // the job's new PointCount after a change (may be empty).
  TResPointKERGBrowserManager(TViewer* Grid, TReservationStore& Store,
                              std::function<void(std::uint16_t Count)> CountChanged, std::int32_t JobRecNo,
                              std::int32_t HeaderRows);

  std::int32_t JobRecNo() const { return job_; }

 protected:
  std::string LowKey() const override;
  std::string HighKey() const override;
  bool Belongs(const std::uint8_t* Image) const override;
  void FormatRecord(const void* Record, std::vector<std::string>& Texts) override;
  // Reserves numbers (one, a run from a number or from a pattern).
  void* AddRecord() override;
  // Deletes one number, without a question.
  void DeleteRecord(void* Record) override;
  void GetKey(const void* Record, TViewerKey& Key) override;

 private:
  // Adds the reservation of Key for the job (both point pairs held): the
  // record and its two keys; the first one added becomes the buffer. False
  // on an engine failure (kept; what was added of this one put back).
  bool Reserve(const std::string& Key, bool First);
  // PointCount of the job changed by Delta (clamped to 0..65535), written
  // back and told; false on a failure (shown).
  bool ChangeCount(std::int32_t Delta);

  std::function<void(std::uint16_t)> countChanged_;
  std::int32_t job_;
};

class TResPointsBrowserManager : public TResBrowserManager {
 public:
  TResPointsBrowserManager(TViewer* Grid, TReservationStore& Store, std::int32_t HeaderRows);

 protected:
  void FormatRecord(const void* Record, std::vector<std::string>& Texts) override;
  bool Search(void*& Record) override;
  void GetKey(const void* Record, TViewerKey& Key) override;
};
