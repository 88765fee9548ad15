// The point import: a point text file (pointlines.h) brought into a parcels
// base in two passes over one copy of the file's bytes, read once, so that
// the import pass writes exactly the lines the check pass tested even when
// the file changes meanwhile.
//
// Check pass: blank lines are skipped; every other line is counted and
// parsed (a refused line is shown with the question whether to stop
// reading; "Nie" goes on so that every further bad line is shown too; a
// line with a coordinate the base's check would call damaged is refused so,
// with its own text). An
// accepted line of an existing point must keep every field whose box in the
// options is unticked (unless SelectiveImport), and with Coordinates its move
// must not exceed Displacement (a move equal to it passes). A new number must
// not appear twice in the file, must not be reserved for another survey job,
// and the reservation store must be able to answer. Every 1000 accepted lines,
// and for the rest at the end, the numbers are tested against the name locks
// of other workstations. Any failure marks the import failed, releases every
// lock before its message, and nothing is written.
//
// Import pass: each existing point that differs from its stored record is
// modified, each new point added, and every result is examined; the first
// change that fails stops the import with a message that names the point
// and says that the points before it were written.
//
// Locks: the lock manager's guard, then the base's write transaction over
// its four files, then (documents imported, document base open) the survey
// documents' write sequence (a read sequence for a document base that may
// only be read) are held from the start of the check pass to the end of the
// import pass and released in reverse order on every path: a failure, the
// user's "Tak", and an exception thrown through the run (the sink's
// ProgressEnd and Hourglass must not throw). Every release's result is told
// (TPointImportResult::ReleaseFailed, and a message unless a write failure
// was told already).
//
// Each change of the import pass is made to reach the base's files at once,
// so that the points before a failed one are on disk when the message says
// so.
//
// Threads: GUI thread only, as the base and services it drives. The caller
// owns the services, the options and the sink, which must outlive the call;
// nothing here keeps any of them after it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TDataBase;
class TObjList;
class TOperatService;
class TPointsService;

// Texts of the import, used byte for byte.
inline constexpr char kPointImportCaption[] = "Import punktów";
inline constexpr char kPointImportErrorCaption[] = "Błąd";
inline constexpr char kPointImportWriteCaption[] = "Błąd podczas importu";
inline constexpr char kPointImportProgress[] = "Import punktów trwa...";
inline constexpr char kPointImportOpenFailed[] = "Nie można otworzyć zbioru";
inline constexpr char kPointImportNoMemory[] = "Brak pamięci";
inline constexpr char kPointImportBadLineAsk[] = "Błędna linia: %s\n\rPrzerwać odczyt kolejnych linii ?";
inline constexpr char kPointImportBadLine[] = "Błędna linia: %s";
// A line whose coordinate lies outside the range the base takes.
inline constexpr char kPointImportOutOfRangeAsk[] =
    "Współrzędna poza dopuszczalnym zakresem w linii: %s\n\rPrzerwać odczyt kolejnych linii ?";
inline constexpr char kPointImportProtected[] = "Punkt %s istnieje i nie można go zmodyfikować";
inline constexpr char kPointImportReserved[] = "Punkt %s jest zarezerwowany";
inline constexpr char kPointImportLocked[] = "Punkt %s jest zablokowany";
inline constexpr char kPointImportCheckFailed[] = "Import nie może zostać przeprowadzony z powodu błędów";
inline constexpr char kPointImportWriteFailed[] = "Nie można zapisać punktu %s. Punkty przed nim zostały zapisane.";
inline constexpr char kPointImportEndFailed[] =
    "Nie można dokończyć zapisu do bazy. Zaimportowane punkty mogą nie zostać zapisane.";
inline constexpr char kPointImportUnlockFailed[] = "Nie można zwolnić blokad bazy po imporcie punktów.";

// How many accepted lines are tested against the name locks at once.
inline constexpr std::int32_t kPointImportBatch = 1000;

// The choices of the import window; the names are those of its controls.
struct TPointImportOptions {
  // "Modyfikacja punktów": the fields of an existing point that may change.
  bool Coordinates = false;
  bool Feature = false;
  bool Stabilization = false;
  bool NCoordinates = true;
  bool Align = false;
  bool Operat = false;
  // The largest move of an existing point's X, Y in metres; used while
  // Coordinates is ticked and SelectiveImport is not.
  double Displacement = 0;
  // Form-1 lines take these.
  std::uint8_t DefaultFeature = 0;
  bool DefaultStab = false;
  // Lines end with a survey-document reference (document base open only).
  bool ImpOperat = false;
  // The imported numbers are listed (TPointImportResult::Imported) for the
  // caller to load into the view.
  bool SelectPoints = false;
  // Existing points take only the ticked fields from the file.
  bool SelectiveImport = false;
  // Coordinates rounded to 1/Resolution (PointLineResolution).
  std::int32_t Resolution = 100;
};

// What the import shows. The window part gives message boxes, the lock
// window and a progress window; the tests record the calls.
class TPointImportUi {
 public:
  virtual ~TPointImportUi() = default;
  // A stop box.
  virtual void Error(const std::string& Text, const std::string& Caption) = 0;
  // An information box.
  virtual void Information(const std::string& Text, const std::string& Caption) = 0;
  // A yes/no question (question icon); true for "Tak".
  virtual bool Ask(const std::string& Text, const std::string& Caption) = 0;
  // The lock window: Message above the holders of Conflicts (TErrorElem).
  virtual void Locked(const std::string& Message, const TObjList& Conflicts) = 0;
  // The progress window of the import pass: shown with its caption and
  // maximum, moved, freed.
  virtual void ProgressStart(const std::string& Caption, std::int64_t Maximum) = 0;
  virtual void ProgressPosition(std::int64_t Position) = 0;
  virtual void ProgressEnd() = 0;
  // The hourglass cursor on from the locks' taking to the end of the check
  // pass.
  virtual void Hourglass(bool On) {}
};

// The services one import runs over.
struct TPointImportServices {
  TDataBase& Base;
  TPointsService& Points;
  // The survey-document base; null or closed: none.
  TOperatService* Documents = nullptr;
};

enum class TPointImportStatus {
  Done,         // every line imported
  CheckFailed,  // the check pass found an error or was stopped; nothing written
  WriteFailed,  // the import pass stopped at a change (or the end of the write) that failed
  NoMemory,     // the buffers could not be had (message shown)
  FileFailed,   // the file could not be opened or read; nothing written
  LockFailed,   // the guard could not be taken; nothing written
};

struct TPointImportResult {
  TPointImportStatus Status = TPointImportStatus::Done;
  std::int64_t Lines = 0;      // non-blank lines counted by the check pass
  std::int64_t Added = 0;      // new points written
  std::int64_t Modified = 0;   // existing points rewritten
  std::int64_t Unchanged = 0;  // existing points equal to their line, left alone
  // The batches of numbers tested against the name locks, their sizes in
  // order (2,500 lines: 1000, 1000, 500).
  std::vector<std::int32_t> LockBatches;
  // The point the import pass stopped at (WriteFailed), else empty.
  std::string FailedPoint;
  // A release of the locks reported a failure (after a write failure it
  // is not told again: the message of the failure covers it).
  bool ReleaseFailed = false;
  // With SelectPoints: every number imported, in file order.
  std::vector<std::string> Imported;
};

// Runs the two passes over Bytes (the file as stored: code page 1250,
// lines ended by LF or CR LF). StampDocument stamps the new points when
// documents are not imported (the active survey document, 0 none).
TPointImportResult RunPointImport(TPointImportServices& Services, const TPointImportOptions& Options,
                                  std::string_view Bytes, std::int32_t StampDocument, TPointImportUi& Ui);

// Reads a whole file into Bytes; false when it cannot be opened or read
// (kPointImportOpenFailed), or, with NoMemory set, when it does not fit in
// memory (kPointImportNoMemory).
bool ReadPointImportFile(const std::string& Path, std::string& Bytes, bool& NoMemory);

// The command's run: Path read once (a failure told with its message,
// caption "Błąd"), then RunPointImport over those bytes.
TPointImportResult ImportPointFile(TPointImportServices& Services, const TPointImportOptions& Options,
                                   const std::string& Path, std::int32_t StampDocument, TPointImportUi& Ui);

// Called between the check pass and the import pass of a run whose check
// passed, with the locks still held (the tests rewrite the file there, or
// look at the lock state). Empty: nothing. GUI thread only.
void SetPointImportPassHook(std::function<void()> Hook);
