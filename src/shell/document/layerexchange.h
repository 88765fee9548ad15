// The common flow of the layer-exchange commands of the cadastral document
// window ("&Warstwy" > "E&ksport" and "&Import", and the building-area
// commands): the user's right checked, the parameter window shown modally,
// for the single-sublayer text exports a file chosen in the window's
// ExportDialog from the folder last chosen, the worker run, and the report
// of a failed run offered or shown in the text-file editor. After an
// import the map is drawn again (also when the run failed or raised: what
// it added before stays in the layer), so that the user sees what came in.
//
// The exchange subsystem supplies the parameter window and the worker of
// each command (TLayerExchangeRun) and installs the command under its menu
// item's name (TNMDIChild::SetLayerCommand); the shell only drives them.
//
// GUI thread only. RunLayerExchange owns the run it makes and frees it (the
// window with it) on every path, a raised error included, before the error
// goes on to the caller. The two export folders live while the program
// runs and start empty.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TNMDIChild;

// Rights masks of the layer exchange.
inline constexpr std::uint32_t kRightImportLayers = 0x20000;
inline constexpr std::uint32_t kRightExportLayers = 0x40000;

inline constexpr char kNoExportRight[] = "Użytkownik nie posiada prawa eksportu warstw";
inline constexpr char kNoImportRight[] = "Użytkownik nie posiada prawa importu warstw";
inline constexpr char kReportQuestion[] = "Wykryto błędy. Wyświetlić plik z raportem ?";
inline constexpr char kImportFailedCaption[] = "Import nie może zostać przeprowadzony";
inline constexpr char kExportDialogTitle[] = "Podaj nazwę pliku gdzie będą eksportowane dane";
inline constexpr char kExportDialogFileName[] = "Warstwa";

// The right a command needs.
enum class TExchangeRight { None, Export, Import };

// The folder an export offers in ExportDialog and remembers (None: the
// command takes no file from ExportDialog).
enum class TExportFolder { None, Layer, Layer2 };

// What follows a run that reports failure.
enum class TExchangeReport {
  None,              // nothing
  Question,          // the import question, then the report on Yes
  AtOnce,            // the report without asking
  QuestionOnErrors,  // the question with an empty caption, then the error file on Yes
};

// The folders last chosen in ExportDialog: ExportLayerDir for the
// numbers-only text export ("Eksport do formatu tekstowego"), the spot
// heights and the texts with their parcels, ExportLayer2Dir for the
// current-form text export ("Eksport do formatu tekstowego 2").
std::string& ExportLayerDir();
std::string& ExportLayer2Dir();

// One run of a command: its parameter window and its worker.
class TLayerExchangeRun {
 public:
  virtual ~TLayerExchangeRun() = default;
  // Makes the parameter window owned by Window and shows it modally; true
  // when it was closed with OK.
  virtual bool ShowWindow(TNMDIChild& Window) = 0;
  // Runs the worker with the window's choices. ExportFile: the file chosen
  // in ExportDialog (empty for a command that takes none). False: the run
  // reports failure.
  virtual bool Run(TNMDIChild& Window, const std::string& ExportFile) = 0;
  // The file a failed run's report is in (the report file, or the error
  // file of the building areas). Base: none.
  virtual std::string ReportFile() const { return {}; }
};

// One command: its right, its export folder, what follows a failure and the
// maker of its runs.
struct TLayerExchangeFlow {
  TExchangeRight Right = TExchangeRight::None;
  TExportFolder Folder = TExportFolder::None;
  TExchangeReport Report = TExchangeReport::None;
  // The map drawn again once the worker ran (the imports).
  bool Redraw = false;
  std::function<std::unique_ptr<TLayerExchangeRun>()> Make;
};

// Whether the logged-on user holds Right; without it the stop box says so
// (an empty caption) and false is answered.
bool CheckExchangeRight(TNMDIChild& Window, TExchangeRight Right);

// The window's ExportDialog offered in the folder of Folder with the name
// of the last file chosen (no folder); on OK the folder of the chosen file
// is remembered and File set. False: cancelled, nothing remembered.
bool ChooseExportFile(TNMDIChild& Window, TExportFolder Folder, std::string& File);

// The question after a failed run (Caption: that of the import question,
// or empty); the report in the text-file editor on Yes. True when shown.
bool OfferReport(const std::string& ReportFile, const std::string& Caption);
// The report in the text-file editor, modally.
void ShowReport(const std::string& ReportFile);

// The whole flow of one command over Window.
void RunLayerExchange(TNMDIChild& Window, const TLayerExchangeFlow& Flow);
