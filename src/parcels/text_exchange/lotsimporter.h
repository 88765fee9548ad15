// The parcel import's importer: one TLotsImporter per run of the "Import
// działek" command. It holds the two input files (read whole into memory
// once, so that every pass of the import runs over the same bytes, however
// the files change on disk meanwhile), the report file with its numbered
// messages, the error state those messages set, and the batches of numbers
// awaiting the test against other workstations' edit locks. The check,
// replacement and writing passes work through it.
//
// Report: a text file in code page 1250 with CR LF line ends, one message
// per line (11001, 11015 and 11021 take two lines, 11012 to 11014 add lines of
// their own). It is created empty with the importer: under the name the user
// chose or, when the report dialog was cancelled, as a temporary file of a
// unique name made exclusively in the program's temporary folder. It is
// deleted at the end when no message was written (FreeTempFiles); a
// temporary report with messages stays for the user to view and is deleted
// with the importer (or by DiscardTemporaryReport).
//
// A report name that names one of the input files is refused (10002), so
// that no input is emptied by the report made over it.
//
// Error state: 0; 11999 once any message but -11002 was written (for good);
// -11999 after a -11002 warning while it was 0. At creation also 10002 (an
// input cannot be read or the report cannot be created; nothing stays open)
// or 11000 (no secondary file named; nothing opened).
//
// A report write that fails is remembered (ReportWriteFailed, with the first
// error code): the report then lacks lines, and the command says so when it
// offers the report.
//
// GUI thread only, as the base services it works with. The importer owns its
// file handle, the input bytes, the batch and conflict lists; the parcels
// group, the document references and the conversion list are the caller's
// and outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/objlist.h"
#include "parcels/text_exchange/lotblocks.h"
#include "parcels/text_exchange/lotsimporttemp.h"
#include "platform/files/files.h"

class TLotsDB;
class TOldLandsNumbersConvert;
class TOperatRefs;

// The error states of the importer.
inline constexpr std::int32_t kLotsImportOk = 0;
inline constexpr std::int32_t kLotsImportErrors = 11999;
inline constexpr std::int32_t kLotsImportWarnings = -11999;
inline constexpr std::int32_t kLotsImportCannotOpen = 10002;
inline constexpr std::int32_t kLotsImportNoInput = 11000;

// The report's messages beside those of the block reader (lotblocks.h),
// with the text each takes.
inline constexpr std::int32_t kLotMsgNoMemory = 10001;               // empty
inline constexpr std::int32_t kLotMsgPointProtected = 11006;         // the point number
inline constexpr std::int32_t kLotMsgStoredRingUnreadable = 11007;   // the parcel number
inline constexpr std::int32_t kLotMsgChangedNotInPrimary = 11010;    // the parcel number
inline constexpr std::int32_t kLotMsgPrimaryNotInBase = 11011;       // the parcel number
inline constexpr std::int32_t kLotMsgPerimetersDiffer = 11012;       // empty; edge lines follow
inline constexpr std::int32_t kLotMsgLotsLocked = 11013;             // empty; the lock table follows
inline constexpr std::int32_t kLotMsgPointsLocked = 11014;           // empty; the lock table follows
inline constexpr std::int32_t kLotMsgCannotAddLot = 11015;           // the parcel number
inline constexpr std::int32_t kLotMsgNoTempFiles = 11016;            // empty
inline constexpr std::int32_t kLotMsgPointReserved = 11017;          // the point number
inline constexpr std::int32_t kLotMsgPointJustification = 11018;     // the point number
inline constexpr std::int32_t kLotMsgLotJustification = 11019;       // the parcel number
inline constexpr std::int32_t kLotMsgRingCountDiffers = -11000;      // the parcel number
inline constexpr std::int32_t kLotMsgRingChainDiffers = -11001;      // the parcel number
inline constexpr std::int32_t kLotMsgCheckNumberPoint = -11002;      // the parcel number (a warning)

// The text of message Id with its Text (UTF-8, without the line end that
// ends it in the report); "Nieznany błąd" for an identifier not in the table.
std::string LotImportMessage(std::int32_t Id, std::string_view Text);

// Largest input file taken whole into memory; a larger one cannot be read
// (10002), so that no file makes the program hold more than this.
inline constexpr std::uint64_t kLotsImportMaxInputBytes = std::uint64_t{1} << 30;

// Prefix and extension of a report made when the report dialog was
// cancelled (in the program's temporary folder).
inline constexpr char kLotsImportTempReportPrefix[] = "tv_";
inline constexpr char kLotsImportTempReportExt[] = ".rap";

// What the command hands the importer: the window's choices and the base's
// settings.
struct TLotsImportOptions {
  std::string PrimaryName;    // empty: no primary file
  std::string SecondaryName;  // required
  std::string ReportName;     // empty: the report dialog was cancelled
  // "Modyfikacja punktów": what an existing point may change.
  bool Feature = false;
  bool Stabilization = false;
  bool Coordinates = false;
  bool NCoordinates = true;  // number position
  bool Align = false;        // leader and justification
  bool Operat = false;       // survey document
  // Largest move of an existing point, in metres (with Coordinates).
  double Displacement = 0;
  // Feature and stabilisation of points given by number and coordinates.
  std::int32_t DefaultFeature = 0;
  bool DefaultStab = false;
  // The survey document that stamps what is written.
  std::int32_t ActiveOperat = 0;
  // "Ilość cyfr po przecinku" of the document window as stored.
  int Decimals = 2;
  // Number lines in the old contour notation: the loaded conversion list.
  const TOldLandsNumbersConvert* OldNumbers = nullptr;
  // The survey documents, when the input files carry them ("Importować
  // operaty"); none otherwise.
  TOperatRefs* Operats = nullptr;
};

// Which lock table: parcels (11013) or points (11014).
enum class TLockTableKind { Lots, Points };

// One edge of an outer boundary, by its two point numbers (UTF-8, at most
// 19 code-page characters each); equal to another edge when the numbers
// agree in the same or in the opposite order.
struct TRingElem {
  std::string First;
  std::string Second;
  bool SameEdge(const TRingElem& Other) const {
    return (First == Other.First && Second == Other.Second) || (First == Other.Second && Second == Other.First);
  }
};

// The writing pass's progress window ("Import działek trwa..."): shown with
// its maximum, moved, gone again (also when the pass ends early or raises).
// Implementations must not raise from Hide.
class TLotsImportProgress {
 public:
  virtual ~TLotsImportProgress() = default;
  virtual void Show(const std::string& Caption, std::int32_t Maximum) = 0;
  virtual void Position(std::int32_t Position) = 0;
  virtual void Hide() = 0;
};

inline constexpr char kLotsImportProgressCaption[] = "Import działek trwa...";

class TLotsImporter : public TLotImportReport {
 public:
  // Reads the secondary file and the primary file (when named) whole and
  // creates the report. Never raises for a file: ErrorState tells the
  // outcome (11000, 10002 or 0).
  TLotsImporter(TLotsImportOptions Options, TLotsDB& Group);
  // FreeTempFiles when it has not run; then the temporary report, when one
  // was made, is deleted.
  ~TLotsImporter() override;
  TLotsImporter(const TLotsImporter&) = delete;
  TLotsImporter& operator=(const TLotsImporter&) = delete;

  std::int32_t ErrorState() const { return errorState_; }
  const TLotsImportOptions& Options() const { return options_; }
  TLotsDB& Group() const { return group_; }
  bool HasPrimary() const { return hasPrimary_; }
  // 10 to the power of the document window's decimals (1 .. 1,000,000).
  std::int32_t Resolution() const { return resolution_; }

  // The input files as read at creation (code page 1250 bytes); empty
  // after FreeTempFiles.
  std::string_view SecondaryBytes() const { return secondary_; }
  std::string_view PrimaryBytes() const { return primary_; }

  // The report's path: the chosen name, or the temporary file's; empty when
  // no report was created.
  const std::string& ReportPath() const { return reportPath_; }
  bool ReportIsTemporary() const { return reportTemporary_; }
  // Whether the report file exists as the importer left it: created and not
  // deleted (by FreeTempFiles at the state 0, or as a temporary one).
  bool ReportKept() const { return reportCreated_ && !reportDeleted_; }
  // A write (or the closing) of the report failed; the first failure's
  // platform error code.
  bool ReportWriteFailed() const { return reportFailed_; }
  std::uint32_t ReportErrorCode() const { return reportError_; }

  // Writes message Id with Text as one line (LotImportMessage) and updates
  // the error state.
  void ReportError(std::int32_t Id, std::string_view Text) override;
  // Writes Text as a line of its own (the lines that follow 11012).
  void WriteReportLine(std::string_view Text);
  // Writes Text as a line of its own that tells of a failure (one the
  // message table has no text for) and sets the error state as an error
  // message does.
  void ReportFailureLine(std::string_view Text);
  // 11013 (Lots) or 11014 (Points), then the lock table: a header line and
  // one line per entry of Found (TErrorElem: the index of the number in Batch and
  // the holder's user number), the number right-aligned in 20 characters
  // and the holder's name (the program's user manager) in 40. A conflict
  // whose index lies outside Batch is written with an empty number.
  void ReportLocked(TLockTableKind Kind, const std::vector<std::string>& Batch, const TObjList& Found);

  // Releases the input bytes, closes the report and deletes it when the
  // error state is 0, then frees the passes' temporary files. Runs once;
  // false when closing or deleting the report failed (ReportWriteFailed
  // tells a failed close).
  bool FreeTempFiles();
  // Deletes a temporary report after it was offered; false when it could
  // not be deleted. A report the user named is left alone (true).
  bool DiscardTemporaryReport();

  // --- The stages, run in this order while each answers true and the error
  // state is 0 (the command runs them; the tests call them one by one). Each
  // result 0 / 1 / 2 below: nothing found / an error reported (checking
  // goes on) / an error reported that stops the stage.

  // The parcel block reader over the secondary or primary bytes, with the
  // base's number format, land-code check, the conversion list and the
  // point-line options of this import (lotsimport_check.cpp).
  std::unique_ptr<TLotBlockReader> MakeReader(TImportSide Side, TPointLookup& Points);

  // Check pass (lotsimport_check.cpp): creates the temporary files (11016
  // when it cannot), reads every block of the secondary file, checks its
  // ring's points and compares the parcel with the base, and lays the
  // results down in the temporary files; true when the file was read to its
  // end without any error.
  bool Run();
  int CheckRingPoints(std::span<const TRingEntry> Ring);
  // Status 0 / 1 / 2 of the parcel (TTempLotRecord); Reported: an error was
  // written for it.
  std::uint8_t CompareWithBase(const TLotRecord& Lot, std::span<const TRingEntry> Ring, bool& Reported);
  int WriteParcelTemp(const TLotRecord& Lot, std::uint8_t Status, TImportSide Side);
  int AddToLotBatch(TImportSide Side, const std::string& Number);
  // Tests the three remaining batches (all three even after a failure).
  bool CheckRemainingLocks();

  // Replacement by the primary file (lotsimport_replace.cpp).
  void AddRingEdges(std::vector<TRingElem>& List, std::span<const TRingEntry> Ring);
  bool CheckPerimeters();
  std::uint8_t KeptBySecondary(const std::string& Number);
  // 0: the stored ring of Number is now in BaseRing; 1: reported (11011,
  // 11007).
  int LoadBaseRing(const std::string& Number);
  bool CheckChangedInPrimary();
  bool ComparePerimeters();
  // Archives the primary parcels of status 0; every result examined: false
  // at the first failure, which is reported with what was archived before
  // it (PartialChanges).
  bool ArchiveReplacedLots();

  // Writing pass (lotsimport_write.cpp): the points of ".im1", then the
  // parcels of the secondary bytes; false at the first change that failed
  // (11015, or a failed point or parcel write), reported with what was
  // written before it.
  bool ImportAll();
  // Inner point of the ring Ring for the new parcel Number (-11002 with
  // Number when it cannot be placed).
  void ComputeNumberPoint(std::span<const TRingEntry> Ring, const std::string& Number, double& X, double& Y);

  // The temporary files of the passes.
  TLotsImportTemp Temp;
  // The outer-boundary lists (with a primary file): the secondary file's
  // and the stored rings of the replaced parcels.
  std::vector<TRingElem> SecondaryPerimeter;
  std::vector<TRingElem> PrimaryPerimeter;
  // The stored ring LoadBaseRing read last.
  std::vector<TRingEntry> BaseRing;
  // What the base holds of this import when a change failed half-way:
  // parcels archived, points and parcels written, in order. Empty unless
  // something was changed.
  struct TPartialChanges {
    std::vector<std::string> Archived;
    std::vector<std::string> Points;
    std::vector<std::string> Lots;
    bool Any() const { return !Archived.empty() || !Points.empty() || !Lots.empty(); }
  };
  TPartialChanges PartialChanges;
  // A change failed after the base was changed in part.
  bool ChangedInPart = false;
  // After a failure: ChangedInPart set when PartialChanges holds anything,
  // and the report lines that list it ("Działki przeniesione do archiwum
  // przed błędem:", "Punkty zapisane przed błędem:", "Działki zapisane
  // przed błędem:", each list non-empty only, a number a line after two
  // blanks) (lotsimport_write.cpp).
  void ReportPartialChanges();

  // The writing pass's progress window; null: none. The caller's.
  TLotsImportProgress* Progress = nullptr;

  // The passes' counter of parcel blocks (and, while writing, of points and
  // parcels).
  std::int32_t Counter = 0;

  // Numbers awaiting the lock test, each tested and emptied at
  // kLockBatchSize entries: secondary parcels, points, primary parcels.
  static constexpr std::size_t kLockBatchSize = 2000;
  std::vector<std::string> LotBatch;
  std::vector<std::string> PointBatch;
  std::vector<std::string> PrimaryLotBatch;
  // The lock manager's answer for the batch being reported (TErrorElem).
  TObjList Conflicts;
  // The size of every batch put to the lock manager, in order.
  std::vector<std::size_t> LockBatchSizes;

 private:
  // Tests Batch against the other workstations' edit locks and empties it:
  // 0 none held, 1 held (11013 / 11014 with the table), 2 the lock manager
  // failed (10001).
  int TestLockBatch(TLockTableKind Kind, std::vector<std::string>& Batch);
  bool OpenFiles();
  void WriteReportBytes(const std::string& Bytes);
  void NoteReportFailure();

  TLotsImportOptions options_;
  TLotsDB& group_;
  std::int32_t errorState_ = kLotsImportOk;
  std::int32_t resolution_ = 100;
  bool hasPrimary_ = false;

  std::string secondary_;
  std::string primary_;

  platform::File report_;
  std::string reportPath_;
  std::uint64_t reportSize_ = 0;
  bool reportTemporary_ = false;
  bool reportCreated_ = false;
  bool reportDeleted_ = false;
  bool reportFailed_ = false;
  std::uint32_t reportError_ = 0;
  bool freed_ = false;
};

// --- The command's messages ----------------------------------------------------------

// A message box of the command: text, caption and message box flags.
struct TLotsImportNotice {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
};

// The message of a creation error state (10002, 11000; stop icon, caption
// "Nie można dokonać importu"); none for any other state.
std::optional<TLotsImportNotice> LotsImportCreateNotice(std::int32_t State);

// The question that offers the report at the end (yes, no and cancel,
// question icon): errors (11999) and warnings only (-11999); none for the
// state 0. ReportWriteFailed: lines of the report could not be written,
// which the question says first.
std::optional<TLotsImportNotice> LotsImportEndQuestion(std::int32_t State, bool ReportWriteFailed = false);
