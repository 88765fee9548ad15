// The sublayer importers: TSubLayerImporter reads a file of the
// numbers-only form into one sublayer, TSubLayerImporter2 one of the
// current form (exchange/text/sublayertext.h). They are the base of the
// importer family (the multi-layer and object-layer importers derive from
// TSubLayerImporter2, the point-list and DXF importers from
// TSubLayerImporter): the virtual operations are ParseLinear, ParseText and
// Import; PrePass, BuildHash, FindElem, ImportLines and ReportError serve
// derived classes.
//
// Import checks the whole file first (the pre-pass), writing one report
// line per problem, at most 101 error lines followed by "Zbyt dużo
// błędów"; only a file without errors is imported, in a second pass that
// writes each element straight into the layer file. With skip existing an
// element that matches one of the sublayer (the element hash,
// exchange/text/elemhash.h) is not added, or with update existing
// overwrites it. The report file is deleted when no error was found.
//
// The layer file is open for writing from the pre-pass to the end, the
// progress window shown; both are closed on every path, as are the input and
// report files. The main pass adds inside a bulk-add scope of the layer
// file (layers/store/layerapi.h: the elements written in large writes). A
// failure of the layer-file interface in the main pass reaches the caller
// with the line reached and the count of elements added put into its
// message: the elements in the layer file, which are those of the lines
// before it (a failed write of held elements drops them, and the line
// reached is then the line of the first of them).
// A line that no longer parses in the main pass (the file changed between
// the passes) is reported and not added.
//
// Threads: GUI thread. An importer serves one import and is freed by its
// creator; it owns its files, element hash and report. The target's
// registry and layer, the document service and the window interface are the
// caller's and must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/sublayer/exchangetarget.h"
#include "exchange/text/sublayertext.h"

class ObjectSaveRecord;
class TElemHash;
class TExchangeInFile;
class TExchangeOutFile;
class TExchangeUi;
class TOperatServiceI;

inline constexpr char kImportProgress[] = "Import trwa...";
// The report's lines, by code (0 writes nothing; others only count).
inline constexpr char kReportTooMany[] = "Zbyt dużo błędów";
inline constexpr char kReportMalformed[] = "Błędny format linii: ";
inline constexpr char kReportBadText[] = "Niepoprawny napis: ";
inline constexpr char kReportWrongKind[] = "Niepoprawny typ elementu liniowego w linii: ";
inline constexpr char kReportMissingZ[] = "Dla importowanej podwarstwy wymagane są współrzędne XYZ. Linia: ";
inline constexpr char kReportNoSublayer[] = "Podwarstwa nie istnieje, linia: ";
inline constexpr char kReportBadImportKind[] =
    "Błędny sposób importu warstwy (dozwolony: 12, 13, 22, 23, 111, 121) w linii: ";
inline constexpr char kReportWrongFile[] = "Wskazany plik nie może być zaimportowany dla podanego rodzaju importu";
// Put after the message of a layer-file failure in the main pass.
inline constexpr char kImportStoppedAt[] = "Import przerwany w linii %lld; dodane elementy: %lld.";
// More errors than this stop the pre-pass.
inline constexpr int kImportMaxErrors = 100;

// FindElem modes.
inline constexpr int kFindLookup = 0;
inline constexpr int kFindInsert = 1;
inline constexpr int kFindTake = 2;

class TSubLayerImporter {
 public:
  // ReportFileName "*": no report file (derived importers that run their
  // own import). RoundingMultiplier: N = 10 to the power of the decimals.
  TSubLayerImporter(const TExchangeTarget& Sublayer, const std::string& ImportFileName,
                    const std::string& ReportFileName, bool SkipExisting, bool UpdateExisting,
                    std::int32_t ActiveDocument, std::int32_t RoundingMultiplier, TExchangeUi& Ui);
  virtual ~TSubLayerImporter();
  TSubLayerImporter(const TSubLayerImporter&) = delete;
  TSubLayerImporter& operator=(const TSubLayerImporter&) = delete;

  // Fill Rec from a line; a problem is reported (ReportError). True when
  // the importer is to take the record: here always, the error count
  // decides.
  virtual bool ParseLinear(std::string_view Line, ObjectSaveRecord& Rec);
  virtual bool ParseText(std::string_view Line, ObjectSaveRecord& Rec);
  // False when errors were found (nothing imported, the report holds them);
  // true otherwise, also when the input could not be opened or the report
  // not created (told in a stop box).
  virtual bool Import();

  int ErrorCount() const { return errorCount_; }
  // Elements added by the main pass.
  std::int64_t Added() const { return added_; }
  const std::string& ReportFileName() const { return reportName_; }

 protected:
  void PrePass(bool IsLinear, std::int64_t& LineCount);
  // Sizes the hash for Capacity elements and fills it with the target's
  // elements inside the extent of the pre-pass widened by 1 (all of them
  // when the extent is all 0). Raises EHashTableOverflow when they are more
  // than the element limit.
  void BuildHash(std::int64_t Capacity);
  // Mode kFindLookup, kFindInsert or kFindTake; the index found, or −1.
  std::int32_t FindElem(const ObjectSaveRecord& Rec, int Mode);
  void ImportLines(bool IsLinear);
  void ReportError(int Code, std::string_view Line);
  // Reports a failed parse (Result.Code) and tells whether one was.
  bool ReportParse(const TParseResult& Result);
  // Opens the input and makes the report file; false after the error was
  // shown (nothing is left open then).
  bool OpenInputAndReport();

  std::unique_ptr<TExchangeInFile> input_;
  std::unique_ptr<TExchangeOutFile> report_;
  std::string reportName_;
  std::int32_t activeDocument_;
  std::int32_t rounding_;
  TExchangeTarget sublayer_;
  TParseContext ctx_;
  bool skipExisting_;
  bool updateExisting_;
  int errorCount_ = 0;
  std::unique_ptr<TElemHash> hash_;
  std::int64_t elementLimit_ = 0;
  // The extent of the pre-pass: MinX, MaxX, MinY, MaxY; all 0 until a
  // pre-pass ran.
  double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  bool prePass_ = false;
  TExchangeUi& ui_;
  std::int64_t added_ = 0;
  std::int64_t lineNumber_ = 0;

 private:
  void EmptyExtent();
  void Widen(double X, double Y);
};

class TSubLayerImporter2 : public TSubLayerImporter {
 public:
  // TakeDocuments: lines end with a document reference, turned into the
  // element's document by DocumentService (which adds missing documents).
  TSubLayerImporter2(const TExchangeTarget& Sublayer, const std::string& ImportFileName,
                     const std::string& ReportFileName, bool SkipExisting, bool UpdateExisting,
                     std::int32_t ActiveDocument, std::int32_t RoundingMultiplier, TOperatServiceI* DocumentService,
                     bool TakeDocuments, TExchangeUi& Ui);

  bool ParseLinear(std::string_view Line, ObjectSaveRecord& Rec) override;
  bool ParseText(std::string_view Line, ObjectSaveRecord& Rec) override;

 protected:
  // Outside the pre-pass: the document of a reference read into Rec.
  void TakeDocument(const TParseResult& Result, ObjectSaveRecord& Rec);

  bool takeDocuments_;
  TOperatServiceI* documents_;
};
