// The layers-to-parcels extraction: a line sublayer of parcel boundaries
// (the connections), a text sublayer of parcel numbers and optionally a
// text sublayer of point numbers become new parcels with their boundary
// rings and new points in a parcels base. Every parcel-number text must lie
// inside a closed outline of connections (the parcel-mode search of
// TLayersExtractor); the outline becomes the parcel's ring, and every ring
// vertex a point: a point of the base at the vertex, a point whose number
// text lies at the vertex, or a new point numbered from the start number
// past reserved and used numbers. Every error, and every number another
// workstation holds in the base's lock file, goes to the report
// ("WarBledy.rap", text in code page 1250); nothing is stored unless the
// whole run is free of errors.
//
// Phases of one run (Run): the parcel numbers with their outlines into the
// parcel and vertex work files (lotsworkfiles.h), the duplicate check, the
// point-number check, the point index (base points and point texts by
// exact coordinates), the numbering of the vertices, and the storing:
// every ring checked first, then the points, then the parcels. A base file
// error while storing writes the numbers stored so far into the report
// before the error is raised to the caller. The work files are deleted on
// every path.
//
// The extraction runs under the base's lock guard and write transaction
// that its caller holds (RunLayersToLots of parcels/maintenance). GUI
// thread only. The extractor owns its tables, work files and report; the
// base, its services, the layer files and the window interface are the
// caller's and outlive the run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "exchange/extract/layersextractor.h"
#include "exchange/extract/lotsindexes.h"
#include "exchange/extract/lotsworkfiles.h"
#include "exchange/sublayer/exchangetarget.h"
#include "foundation/errors.h"

class TDataBase;
class TExchangeUi;
class TLotsService;
class TPointsService;
class ObjectSaveRecord;
struct TLayersToLotsJob;

// The report file cannot be created.
class EErFileException : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr char kLotsReportNotCreated[] = "Nie można utworzyć pliku z raportem o błądach";
// Progress captions of the phases.
inline constexpr char kLotNumbersProgress[] = "Odczyt numerów działek";
inline constexpr char kPointNumbersProgress[] = "Kontrola poprawności numeracji punktów";
inline constexpr char kAssignProgress[] = "Przypisanie numerów punktów połączeniom";
inline constexpr char kSaveProgress[] = "Zapisanie działek i punktów do bazy";
// Locked-items blocks of the report.
inline constexpr char kLockedLotsTitle[] = "Poniższe działki są zablokowane";
inline constexpr char kLockedLotsNumber[] = "Działka";
inline constexpr char kLockedLotsUser[] = "Użytkownik blokujący działkę";
inline constexpr char kLockedPointsTitle[] = "Poniższe punkty są zablokowane";
inline constexpr char kLockedPointsNumber[] = "Punkt";
inline constexpr char kLockedPointsUser[] = "Użytkownik blokujący punkt";
// A ring vertex without a point, found before anything is stored.
inline constexpr char kRingVertexWithoutPoint[] = "Błąd 1123";
// What a base error while storing leaves in the report.
inline constexpr char kStoreInterrupted[] = "Zapis do bazy przerwany błędem: ";
inline constexpr char kStoredPoints[] = "Punkty zapisane w bazie przed błędem:";
inline constexpr char kStoredLots[] = "Działki zapisane w bazie przed błędem:";
inline constexpr char kStoredListInReport[] = "Punkty i działki zapisane przed błędem wymienia raport ";
inline constexpr char kPointNotStored[] = "Nie można zapisać w bazie punktu ";
inline constexpr char kLotNotStored[] = "Nie można zapisać w bazie działki ";

// Names checked against the lock file at a time.
inline constexpr std::size_t kLockBatch = 1000;

// What one run is given: the base with its services, the three sublayers
// (PointNumbers.Store null: none), the survey document, feature code and
// stabilisation of the new points, the first point number as typed (empty:
// none), the report file and the settings of section "Działki".
struct TLotsExtractionJob {
  TDataBase* Base = nullptr;
  TPointsService* Points = nullptr;
  TLotsService* Lots = nullptr;
  TExchangeTarget LotNumbers;
  TExchangeTarget PointNumbers;
  TExchangeTarget Connections;
  std::uint32_t Document = 0;
  std::int32_t Feature = 0;
  bool Stab = false;
  std::string FirstPoint;
  std::string ReportFile;
  int Decimals = 2;                       // "Ilość cyfr po przecinku" (0..6)
  bool AllowJustification = false;        // "Zezwolenie na zmianę justyfikacji"
  std::int8_t DefaultJustification = 7;   // "Domyślna justyfikacja"
};

class TLayersExtractorToLots : public TLayersExtractor {
 public:
  explicit TLayersExtractorToLots(TExchangeUi& Ui);
  ~TLayersExtractorToLots();

  // The run of the command (RunLayersToLots): the job's group, base,
  // services and settings, the program's windows; true when errors were
  // written to the report.
  static bool Execute(const TLayersToLotsJob& Job);

  // One whole run; true when errors were written. A report that cannot be
  // created raises EErFileException; layer-file and base errors raise
  // (after the report names what was stored, when storing had begun).
  bool Run(const TLotsExtractionJob& Job);

  // --- The phases, in their order (public for the tests) ------------------
  // Before them: Begin (the report created, the job taken); after them:
  // Finish (tables freed, work files deleted, the report closed).
  void Begin(const TLotsExtractionJob& Job);
  void Finish();
  // 0 when no error was reported so far, 1 otherwise.
  int ReadLotNumbers();
  void CheckDuplicateLotNumbers();
  // True when the error flag is still clear afterwards.
  bool CheckPointNumbers();
  // Next: one past the last point-table entry made.
  void BuildPointIndex(std::int32_t& Next);
  bool AssignPointNumbers(bool HaveStart, std::string& Start, std::int32_t& Next);
  void SaveToDatabase(std::int32_t Next);
  // The start number of a first point number as typed ("-0" appended when
  // it has no "-"); false when it is no point number of the base.
  bool StartNumber(const std::string& FirstPoint, std::string& Start) const;
  // Advances Number (a point key) to the next free number above it.
  void NextFreePointNumber(std::string& Number);

  // The work files (the tests fill and read them).
  TWorkFile LotFile{kLotWorkRecordSize};
  TWorkFile VertexFile{kVertexWorkRecordSize};

  // The point table: 1-based entries of the texts and of the new points.
  struct TPointEntry {
    std::string Number;  // UTF-8, at most 19 code-page characters
    double X = 0, Y = 0;
    double TextX = 0, TextY = 0;
    std::int8_t Justification = 7;
    std::int32_t State = -1;  // -1 a text's point not met yet, -2 to be stored
  };
  std::vector<TPointEntry> PointTable;
  // What SaveToDatabase stored, in order.
  std::vector<std::string> StoredPoints;
  std::vector<std::string> StoredLots;

 private:
  // A text of a number sublayer as the extraction reads it.
  struct TText {
    std::string Text;                 // UTF-8; a fraction's parts joined by "/"
    double X = 0, Y = 0;              // the position as stored
    double RX = 0, RY = 0;            // the position, rounded
    double LabelX = 0, LabelY = 0;    // the label position (the pointer's end), rounded
    bool Pointer = false;
    std::uint8_t Justification = 0;  // as stored (low four bits)
    // Of a parcel or point made from the text: 0 taken as 7, negated with
    // a pointer.
    std::int8_t Stored() const;
  };
  enum class TLockKind { Lots, Points };

  double Round(double V) const;
  // Calls Visit for every text record of Target, in file order, with the
  // progress window Caption (none when null) moved every 100 records.
  void ForEachText(const TExchangeTarget& Target, const char* Caption,
                   const std::function<void(const TText&)>& Visit);
  TText TextOf(const ObjectSaveRecord& Rec) const;
  bool JustificationRefused(const TText& Text) const;
  void ReportLockedItems(std::vector<std::string>& Names, TLockKind Kind);
  // Right-aligned in Width code-page characters (longer texts whole).
  static std::string PadLeft(const std::string& Text, std::size_t Width);
  std::string Fixed(double V, int Width) const;
  void WriteStoredSoFar(const std::string& Failure);

  TExchangeUi& ui_;
  const TLotsExtractionJob* job_ = nullptr;
  double factor_ = 100;
  TPointIndex points_;
  // Keys of the numbers the point texts give, passed over by the numbering.
  std::set<std::string> textKeys_;
};

// Installs TLayersExtractorToLots::Execute as the extraction of the command
// "Przeniesienie warstw do postaci działek" (switching the command on);
// Remove takes it out again.
void InstallLayersToLotsExtraction();
void RemoveLayersToLotsExtraction();
