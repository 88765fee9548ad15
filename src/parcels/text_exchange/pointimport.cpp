/*
 * Turns the bytes of a point text file into changed and added points of a base. ImportPointFile
 * loads the bytes and RunPointImport hands them to one TRun, which splits them into lines once and
 * walks that list twice: CheckPass, then ImportPass. Both passes use the same lookup, blank-line
 * test and conversion to UTF-8, so their line counts agree. A pass that fails releases the locks
 * itself and leaves its outcome in the shared state; RunPasses releases them only when the status
 * is still Done after the import pass.
 */
#include "parcels/text_exchange/pointimport.h"

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/locks/lockerrors.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/services/reservation.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "parcels/text_exchange/importlocks.h"
#include "parcels/text_exchange/pointlines.h"
#include "parcels/text_exchange/pointchanges.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/textfile.h"

namespace pointimport {
namespace {

// The hook sits in a function static, so it is built on first use whatever the order of other
// globals. It is handed out by reference: SetPointImportPassHook assigns through it, RunPasses
// tests and calls it.
std::function<void()>& PassHook() {
  static std::function<void()> hook;
  return hook;
}

// Text with its first "%s" replaced by Value.
std::string Fill(const char* Text, const std::string& Value) {
  std::string s = Text;
  const auto at = s.find("%s");
  // Value is not searched again, so a "%s" inside an imported line is shown as it stands. "Punkt
  // %s jest zablokowany" with "12" gives "Punkt 12 jest zablokowany"; a text without "%s" comes
  // back unchanged.
  if (at != std::string::npos) s.replace(at, 2, Value);
  return s;
}

// A line of platform::SplitLines, which has dropped the CR of its CR LF,
// in memory (UTF-8); a further CR stays part of the line.
std::string LineText(std::string_view Bytes) { return platform::Cp1250ToUtf8(Bytes); }

// Works on the stored bytes before conversion; an empty line is blank too. CR is in the set
// because a line may keep a further CR.
bool IsBlank(std::string_view Line) {
  for (char c : Line)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

// The progress window and the hourglass, gone on every path.
class TUiScope {
 public:
  explicit TUiScope(TPointImportUi& Ui) : ui_(Ui) {}
  ~TUiScope() {
    EndProgress();
    Hourglass(false);
  }
  TUiScope(const TUiScope&) = delete;
  TUiScope& operator=(const TUiScope&) = delete;
  void Hourglass(bool On) {
    // A repeated call with the same state does nothing, so the explicit calls and the destructor
    // can overlap.
    if (On == hourglass_) return;
    hourglass_ = On;
    ui_.Hourglass(On);
  }
  void StartProgress(std::int64_t Maximum) {
    ui_.ProgressStart(kPointImportProgress, Maximum);
    // Set only after ProgressStart has returned: a start that throws is not followed by a
    // ProgressEnd.
    progress_ = true;
  }
  void EndProgress() {
    if (!progress_) return;
    // Cleared before the call, so the destructor does not end a window that was already ended
    // explicitly.
    progress_ = false;
    ui_.ProgressEnd();
  }

 private:
  TPointImportUi& ui_;
  bool hourglass_ = false;
  bool progress_ = false;
};

// One run of the import. The result, the failure mark, the batch and the set of new keys are never
// reset as a whole, so an object serves a single call of Run.
class TRun {
 public:
  TRun(TPointImportServices& Services, const TPointImportOptions& Options, std::string_view Bytes,
       std::int32_t StampDocument, TPointImportUi& Ui)
      : s_(Services),
        o_(Options),
        rights_(PointChangeRights(Options, Options.ImpOperat, Options.Resolution)),
        bytes_(Bytes),
        stamp_(StampDocument < 0 ? 0 : StampDocument),
        ui_(Ui),
        scope_(Ui),
        lookup_(Services.Points, Services.Base.PointFormat) {
    TOperatService* docs = Services.Documents;
    // Without an open document base, or with ImpOperat off, refs_ and lockedDocs_ stay null: lines
    // are then parsed without document references and the locks are built without documents.
    if (docs != nullptr && docs->Opened) {
      if (o_.ImpOperat) {
        refs_ = std::make_unique<TOperatServiceRefs>(*docs);
        lockedDocs_ = docs;
      }
    }
    locks_ = std::make_unique<TImportLocks>(Services.Base, lockedDocs_);
  }

  // Only a lack of memory is turned into a result here; any other exception passes to the caller
  // and the destructors clean up.
  TPointImportResult Run() {
    try {
      return RunPasses();
    } catch (const std::bad_alloc&) {
      // Whatever was taken goes back before the message.
      const bool released = locks_->Release();
      // Keeps a failed release that Fail may already have recorded.
      result_.ReleaseFailed = result_.ReleaseFailed || !released;
      scope_.EndProgress();
      scope_.Hourglass(false);
      ui_.Error(kPointImportNoMemory, kPointImportErrorCaption);
      if (!released) ui_.Error(kPointImportUnlockFailed, kPointImportErrorCaption);
      result_.Status = TPointImportStatus::NoMemory;
      return result_;
    }
  }

 private:
  TPointImportResult RunPasses() {
    // The views point into bytes_, so the caller's buffer must stay unchanged until both passes
    // are over.
    const std::vector<std::string_view> lines = platform::SplitLines(bytes_);
    batch_.reserve(kPointImportBatch);
    std::int32_t lockError = 0;
    scope_.Hourglass(true);
    if (!locks_->Take(lockError)) {
      scope_.Hourglass(false);
      ui_.Error(LockServiceErrorText(lockError), kPointImportErrorCaption);
      result_.Status = TPointImportStatus::LockFailed;
      return result_;
    }
    CheckPass(lines);
    scope_.Hourglass(false);
    if (failed_) {
      ui_.Information(kPointImportCheckFailed, "");
      result_.Status = TPointImportStatus::CheckFailed;
      return result_;
    }
    if (PassHook()) PassHook()();
    ImportPass(lines);
    scope_.EndProgress();
    // The end of the write transaction writes what it kept back (index
    // pages, headers, the link files): its failure is the import's too.
    if (result_.Status == TPointImportStatus::Done && !locks_->Release()) {
      // Added and Modified keep their counts although the status turns to WriteFailed, and
      // FailedPoint stays empty, since no single point caused this failure.
      result_.ReleaseFailed = true;
      ui_.Error(kPointImportEndFailed, kPointImportWriteCaption);
      result_.Status = TPointImportStatus::WriteFailed;
    }
    return result_;
  }

  TPointLineOptions LineOptions(bool AddDocuments) const {
    TPointLineOptions options;
    options.Resolution = o_.Resolution;
    options.DefaultFeature = o_.DefaultFeature;
    options.DefaultStabilised = o_.DefaultStab;
    options.AllowExisting = false;
    // The one setting that differs between the passes: false while checking, so that no survey
    // document is added for a file that may yet be refused; true while importing.
    options.AddDocuments = AddDocuments;
    options.Documents = refs_.get();
    return options;
  }

  // A failure of the check pass: every lock released at once (before any
  // message), the import marked failed.
  void Fail() {
    // Reached again for each further bad line once the user chooses to go on; only the first
    // failure releases the locks.
    if (failed_) return;
    failed_ = true;
    if (!locks_->Release()) {
      result_.ReleaseFailed = true;
      ui_.Error(kPointImportUnlockFailed, kPointImportErrorCaption);
    }
  }

  std::string KeyOf(const std::string& Number) const {
    std::string key;
    // A number the base's format cannot take is used as it stands, so the caller still gets a key
    // to compare.
    if (!FormatNumberFieldEx(Number, s_.Base.PointFormat, key)) return Number;
    return key;
  }

  void CheckPass(const std::vector<std::string_view>& Lines) {
    const TPointLineOptions options = LineOptions(false);
    for (std::string_view bytes : Lines) {
      if (IsBlank(bytes)) continue;
      // Counted before parsing, so refused lines count too. The total later serves as the maximum
      // of the progress window.
      ++result_.Lines;
      const std::string line = LineText(bytes);
      TPointRecord point;
      std::int32_t document = 0;
      const TPointLineRead read = ReadPointLine(lookup_, line, point, options, &document);
      if (read != TPointLineRead::Read) {
        Fail();
        const char* text = read == TPointLineRead::OutOfRange ? kPointImportOutOfRangeAsk : kPointImportBadLineAsk;
        if (ui_.Ask(Fill(text, line), kPointImportErrorCaption)) return;
        continue;
      }
      // After a failure the locks are gone, so the remaining lines are only parsed, to show
      // further bad ones; no test against the base or the locks is made.
      if (failed_) continue;
      if (!CheckLine(point, document)) return;
      batch_.push_back(point.Number);
      // TestBatch empties the batch when it passes. With exactly 1000 accepted lines the test runs
      // here and the one after the loop finds nothing left.
      if (static_cast<std::int32_t>(batch_.size()) >= kPointImportBatch && !TestBatch()) return;
    }
    // The returned value is not needed: a failed test has set failed_, which RunPasses reads.
    if (!failed_ && !batch_.empty()) TestBatch();
  }

  // The tests of one accepted line; false (the import failed, the message
  // shown) when it may not be imported.
  bool CheckLine(const TPointRecord& Point, std::int32_t Document) {
    TPointRecord stored;
    if (lookup_.FindPoint(Point.Number, stored)) {
      // A selective import needs no test of the unticked fields, because ImportLine puts the
      // stored values back into them.
      if (o_.SelectiveImport || MayModifyPoint(rights_, Point, Document, stored)) return true;
      Fail();
      ui_.Error(Fill(kPointImportProtected, Point.Number), kPointImportErrorCaption);
      return false;
    }
    // Duplicates are compared by key, so two spellings that format to the same key count as one
    // number.
    const std::string key = KeyOf(Point.Number);
    // A new number met twice: the second line could not be added.
    if (!newKeys_.insert(key).second) {
      Fail();
      ui_.Error(Fill(kPointImportProtected, Point.Number), kPointImportErrorCaption);
      return false;
    }
    TReservationService* reservations = s_.Base.Reservations.get();
    if (reservations != nullptr && reservations->IsReservedForOther(key, false)) {
      Fail();
      // IsReservedForOther gives true also when the store could not answer; CannotCheck tells the
      // two cases apart for the message.
      if (reservations->CannotCheck())
        ui_.Error(kReservationCheckFailedText, kReservationCaption);
      else
        ui_.Error(Fill(kPointImportReserved, Point.Number), kPointImportErrorCaption);
      return false;
    }
    return true;
  }

  // The numbers of the batch against the name locks of the other
  // workstations (this one's own names do not count); false (the import
  // failed, the message or the lock window shown) when one is held or the
  // lock file failed.
  bool TestBatch() {
    // Noted before the manager is looked at, so a base without a lock manager lists its batches as
    // well.
    result_.LockBatches.push_back(static_cast<std::int32_t>(batch_.size()));
    TLockManager* manager = s_.Base.LockManager.get();
    if (manager == nullptr) {
      batch_.clear();
      return true;
    }
    TObjList found;
    std::vector<std::int32_t> own;
    if (!manager->FindLockedPoints(batch_, found, &own)) {
      // Read before Fail, so that releasing the locks cannot replace the error to be shown.
      const std::int32_t error = manager->Error();
      Fail();
      ui_.Error(error == kLockErrMemory || error == 0 ? std::string(kPointImportNoMemory) : LockServiceErrorText(error),
                kPointImportErrorCaption);
      return false;
    }
    // One counter per number of the batch: entries in found raise it, entries in own lower it, and
    // a rest above 0 is a foreign holder. Two entries for number 3 with one own leave 2 - 1 = 1
    // and stop the import; a single own entry leaves 1 - 1 = 0 and passes.
    std::vector<std::int32_t> holders(batch_.size(), 0);
    for (std::int32_t i = 0; i < found.Count(); ++i) {
      const auto* e = static_cast<const TErrorElem*>(found.Get(i));
      if (e->Index >= 0 && static_cast<std::size_t>(e->Index) < holders.size()) ++holders[e->Index];
    }
    for (std::int32_t k : own)
      if (k >= 0 && static_cast<std::size_t>(k) < holders.size()) --holders[k];
    for (std::size_t k = 0; k < holders.size(); ++k) {
      if (holders[k] <= 0) continue;
      // The lock window lists the other holders of this one point.
      const bool ownHit = std::find(own.begin(), own.end(), static_cast<std::int32_t>(k)) != own.end();
      // Starts true without an own hit, so nothing is left out. With one, only the first entry
      // bearing this ClientId is dropped; a second one under the same ClientId is still listed.
      bool ownSkipped = !ownHit;
      TObjList conflicts;
      for (std::int32_t i = 0; i < found.Count(); ++i) {
        const auto* e = static_cast<const TErrorElem*>(found.Get(i));
        if (e->Index != static_cast<std::int32_t>(k)) continue;
        if (!ownSkipped && e->ClientId == s_.Base.ClientId) {
          ownSkipped = true;
          continue;
        }
        conflicts.Add(std::make_unique<TErrorElem>(0, e->ClientId));
      }
      Fail();
      ui_.Locked(Fill(kPointImportLocked, batch_[k]), conflicts);
      return false;
    }
    batch_.clear();
    return true;
  }

  // Makes the records of the change just made reach their files now, so
  // that the points before a failure are on disk and the failure belongs
  // to the point that made it. An added point whose record did not reach
  // its file loses its key again, so no key names a record the file lacks.
  bool WrittenOut(const std::string& Number, bool Added) {
    // Both files are written out before either result is tested, so a failure in the points does
    // not keep the lots back.
    const bool points = WriteOutKeptBack(s_.Base.Points);
    const bool lots = WriteOutKeptBack(s_.Base.Lots);
    if (points && lots) return true;
    if (Added && !points) {
      std::string key = KeyOf(Number);
      std::int32_t recNo = 0;
      // The search gets a copy, so that the key passed to DeleteKey is still the one that was
      // formatted.
      std::string probe = key;
      FindKey(s_.Base.PointIndex, recNo, probe);
      // The key goes only if the search succeeded and its record lies past the end of the file:
      // with a FileLen of 500, record 500 is missing while 499 is there.
      if (DBOk && DBErrorCode == DBErrNone && recNo >= FileLen(s_.Base.Points))
        DeleteKey(s_.Base.PointIndex, recNo, key);
    }
    return false;
  }

  void StopWriting(const std::string& Number) {
    // The status must leave Done here, or RunPasses would release the locks a second time.
    result_.Status = TPointImportStatus::WriteFailed;
    result_.FailedPoint = Number;
    // A failed write-out fails the end of the transaction too: that is
    // the same failure, which the message below tells.
    result_.ReleaseFailed = !locks_->Release();
    scope_.EndProgress();
    ui_.Error(Fill(kPointImportWriteFailed, Number), kPointImportWriteCaption);
  }

  void ImportPass(const std::vector<std::string_view>& Lines) {
    const TPointLineOptions options = LineOptions(true);
    scope_.StartProgress(result_.Lines);
    std::int64_t counted = 0;
    for (std::string_view bytes : Lines) {
      if (IsBlank(bytes)) continue;
      // Moves the bar once per hundred lines: 250 lines give the positions 0, 100 and 200.
      if (counted % 100 == 0) ui_.ProgressPosition(counted);
      ++counted;
      const std::string line = LineText(bytes);
      TPointRecord point;
      std::int32_t document = 0;
      if (!ParsePointLine(lookup_, line, point, options, &document)) {
        // Only a survey document that could not be added refuses a line the
        // check pass took.
        result_.Status = TPointImportStatus::WriteFailed;
        result_.FailedPoint = point.Number;
        const bool released = locks_->Release();
        result_.ReleaseFailed = !released;
        scope_.EndProgress();
        ui_.Error(Fill(kPointImportBadLine, line), kPointImportWriteCaption);
        if (!released) ui_.Error(kPointImportEndFailed, kPointImportWriteCaption);
        return;
      }
      if (!ImportLine(point, document)) return;
      // Points left unchanged are listed too, since ImportLine returns true for them.
      if (o_.SelectPoints) result_.Imported.push_back(point.Number);
    }
  }

  bool ImportLine(TPointRecord& Point, std::int32_t Document) {
    TPointRecord stored;
    if (lookup_.FindPoint(Point.Number, stored)) {
      // -1 means that the stored document reference is to be left alone; the comparison below then
      // skips it.
      std::int32_t document = o_.ImpOperat ? Document : -1;
      TPointRecord changed = Point;
      changed.Number = stored.Number;
      // Each unticked field takes its stored value back. With only Feature ticked, a line with a
      // new X and feature 5 over a stored 3 changes the feature and keeps the X. Without
      // SelectiveImport the whole line applies, the check pass having refused forbidden changes.
      if (o_.SelectiveImport) {
        if (!o_.Feature) changed.Feature = stored.Feature;
        if (!o_.Stabilization) changed.Stabilised = stored.Stabilised;
        if (!o_.Coordinates) {
          changed.X = stored.X;
          changed.Y = stored.Y;
        }
        if (!o_.NCoordinates) {
          changed.NumberX = stored.NumberX;
          changed.NumberY = stored.NumberY;
        }
        if (!o_.Align) changed.Justification = stored.Justification;
        if (!o_.Operat) document = -1;
      }
      const bool same = changed.NumberX == stored.NumberX && changed.NumberY == stored.NumberY &&
                        changed.Justification == stored.Justification && changed.Feature == stored.Feature &&
                        changed.Stabilised == stored.Stabilised && changed.X == stored.X && changed.Y == stored.Y &&
                        (document < 0 || static_cast<std::uint32_t>(document) == stored.Document);
      if (same) {
        ++result_.Unchanged;
        return true;
      }
      const int written = s_.Points.ModifyPoint(changed, stored, false, nullptr, o_.Resolution, document);
      // WrittenOut runs only after a successful change; false tells it that no key was added which
      // might have to go.
      if (written != kPointWritten || !WrittenOut(changed.Number, false)) {
        StopWriting(Point.Number);
        return false;
      }
      ++result_.Modified;
      return true;
    }
    // A negative Document, no reference, becomes 0 before the cast to unsigned, where -1 would
    // turn into 4294967295.
    const std::int32_t stamp = o_.ImpOperat ? std::max(Document, 0) : stamp_;
    const int written = s_.Points.AddPoint(Point, static_cast<std::uint32_t>(stamp), false, nullptr, o_.Resolution);
    if (written != kPointWritten || !WrittenOut(Point.Number, true)) {
      StopWriting(Point.Number);
      return false;
    }
    ++result_.Added;
    return true;
  }

  TPointImportServices& s_;
  const TPointImportOptions& o_;
  const TPointChangeRights rights_;
  std::string_view bytes_;
  std::int32_t stamp_;
  TPointImportUi& ui_;
  TUiScope scope_;
  TPointsServiceLookup lookup_;
  std::unique_ptr<TOperatServiceRefs> refs_;
  TOperatService* lockedDocs_ = nullptr;
  // Declared after scope_, lookup_ and refs_, and therefore destroyed before them when an
  // exception leaves the run.
  std::unique_ptr<TImportLocks> locks_;
  TPointImportResult result_;
  bool failed_ = false;
  std::vector<std::string> batch_;
  // Keys of the new numbers met by the check pass. Existing points do not enter it, so their
  // numbers may occur in several lines.
  std::set<std::string> newKeys_;
};

}  // namespace
}  // namespace pointimport

TPointImportResult RunPointImport(TPointImportServices& Services, const TPointImportOptions& Options,
                                  std::string_view Bytes, std::int32_t StampDocument, TPointImportUi& Ui) {
  pointimport::TRun run(Services, Options, Bytes, StampDocument, Ui);
  return run.Run();
}

bool ReadPointImportFile(const std::string& Path, std::string& Bytes, bool& NoMemory) {
  NoMemory = false;
  Bytes.clear();
  platform::File file;
  // Other programs may keep the file open, even for writing, while it is read.
  if (!file.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyNone)) return false;
  const std::int64_t size = file.Size();
  if (size < 0) return false;
  try {
    Bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    NoMemory = true;
    return false;
  } catch (const std::length_error&) {
    NoMemory = true;
    return false;
  }
  // A short read counts as a failure and leaves Bytes empty. An empty file skips the read and
  // succeeds, giving an import of no lines.
  if (size > 0 && file.ReadAt(0, Bytes.data(), Bytes.size()) != size) {
    Bytes.clear();
    return false;
  }
  return true;
}

TPointImportResult ImportPointFile(TPointImportServices& Services, const TPointImportOptions& Options,
                                   const std::string& Path, std::int32_t StampDocument, TPointImportUi& Ui) {
  std::string bytes;
  bool noMemory = false;
  if (!ReadPointImportFile(Path, bytes, noMemory)) {
    TPointImportResult result;
    result.Status = noMemory ? TPointImportStatus::NoMemory : TPointImportStatus::FileFailed;
    Ui.Error(noMemory ? kPointImportNoMemory : kPointImportOpenFailed, kPointImportErrorCaption);
    return result;
  }
  return RunPointImport(Services, Options, bytes, StampDocument, Ui);
}

// The hook stays in force for every later run until it is replaced; an empty function removes it.
void SetPointImportPassHook(std::function<void()> Hook) { pointimport::PassHook() = std::move(Hook); }
