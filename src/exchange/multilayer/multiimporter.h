// The multi-layer importer: a multi-layer file (multiexporter.h) read back
// into the layers of a list of layer descriptors (eidescr.h), and the two
// imports of the modification protocol: "do modyfikacji" (type 1) stamps
// every record it writes with the pseudo-user 65534 (the layer databases
// have their user back on every path, exceptions included), and
// "modyfikujący" (type 2) moves the elements marked removed ("0 ") to the
// archive, found by the element hash, and adds the others; with "view
// modifications" it adds everything instead, removed lines in line style 10
// and removed texts underlined.
//
// The whole file is checked first (the pre-pass): a type line that is not
// the import's, a layer line without a name or a number (the pre-pass ends)
// or with an unknown code, and the parser errors of the element lines are
// errors, and nothing is imported from a file with any error. A block of a
// layer that no descriptor names, and a sublayer number that no sublayer
// of the descriptor takes, are warnings: report lines that do not stop the
// import. So is a removed element that the import cannot archive (not
// found, or held by an object of the topographic objects database): it
// stays in its layer and the report says so. In type 1 a layer that is not
// empty is imported only when the user says so; no ends the import without
// a word.
//
// Each block opens its layer file for writing and closes it on every path;
// the progress window is freed on every path. A failure of the layer-file
// interface in the main pass reaches the caller with the line reached and
// the count of elements added (the blocks and elements before it stay).
//
// Threads: GUI thread. The importer serves one import; it owns its files,
// report and hashes. The descriptors, the objects manager, the document
// service and the window interface are the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/multilayer/multiexporter.h"
#include "exchange/multilayer/sublayerhashes.h"
#include "exchange/sublayer/importer.h"
#include "exchange/text/multilayerlines.h"
#include "foundation/geometry/extent.h"

class TEIDescr;
class TElementGuard;
class TObjectsI;

// The questions after an import with a report.
inline constexpr char kAskReportAfterErrors[] = "Wykryto błędy. Wyświetlić plik z raportem ?";
inline constexpr char kAskReportAfterErrorsCaption[] = "Import nie może zostać przeprowadzony";
inline constexpr char kAskReportAfterWarnings[] = "Wyświetlić plik z raportem ?";
inline constexpr char kAskReportAfterWarningsCaption[] = "Import został przeprowadzony";

class TMultiLayerImporter : public TSubLayerImporter2 {
 public:
  // ImportType: 0 "podstawowy", 1 "do modyfikacji", 2 "modyfikujący".
  // Objects: the view's objects manager, asked whether a removed element
  // may be archived (null: every element may).
  TMultiLayerImporter(std::vector<TEIDescr*> Descriptors, const std::string& ImportFileName,
                      const std::string& ReportFileName, bool SkipExisting, bool UpdateExisting,
                      std::int32_t ActiveDocument, std::int32_t RoundingMultiplier, int ImportType,
                      bool ViewModifications, TObjectsI* Objects, TOperatServiceI* DocumentService,
                      bool TakeDocuments, TExchangeUi& Ui);
  ~TMultiLayerImporter() override;

  bool ParseLinear(std::string_view Line, ObjectSaveRecord& Rec) override;
  bool ParseText(std::string_view Line, ObjectSaveRecord& Rec) override;
  // False when the caller is to show the report (the user said yes to the
  // question after errors or warnings); true otherwise.
  bool Import() override;

  // Asks the user (text, caption, message-box flags; the ID of the answer):
  // the platform's message box; harnesses without windows put their own.
  std::function<int(const std::string&, const std::string&, unsigned)> Ask;

  // Warning lines written by the last Import.
  int WarningCount() const { return warnings_; }
  // Elements moved to the archive by the last Import.
  std::int64_t Archived() const { return archived_; }

 private:
  // One block of the file as the pre-pass found it.
  struct TBlock {
    TEIDescr* Descr = nullptr;  // none: a layer no descriptor names
    std::vector<std::int64_t> Lines;  // element lines per target sublayer
    std::vector<char> ZRequired;      // per sublayer of the layer
    TExtent Extent{};
  };

  // False: the user declined a non-empty layer (the import ends quietly).
  bool PrePassBlocks();
  void MainPass();
  void ImportBlock(TBlock& Block);
  // Reads the next block's layer line: its name (UTF-8) and format; false
  // at the end of the file or on a bad line (reported).
  bool ReadLayerLine(std::string& Name);
  void SkipBlock();
  void Warn(const std::string& Text);
  TEIDescr* FindDescriptor(const std::string& Name) const;
  void SetBlock(const TBlock& Block);
  bool ParseElement(std::string_view Line, ObjectSaveRecord& Rec);

  std::vector<TEIDescr*> descriptors_;
  int importType_;
  bool viewModifications_;
  TObjectsI* objects_;
  // The format of the block being read.
  TLayerCode code_;
  TSublayerZ zOf_{};
  const TEIDescr* current_ = nullptr;
  // The sublayer number of the element line parsed last.
  std::int32_t lineSublayer_ = 0;
  std::vector<TBlock> blocks_;
  TSublayerHashes hashes_;
  std::unique_ptr<TElementGuard> guard_;
  int warnings_ = 0;
  std::int64_t archived_ = 0;
};
