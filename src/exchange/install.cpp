/*
 * Builds the table of layer exchange commands and puts it into the document window's command
 * table, or empties those entries again. Commands() pairs each item name with a flow, made by Flow
 * from the right, the export folder, the report mode and functions for one window class. When a
 * command is chosen, RunLayerExchange gets the document window and the flow, whose Make gives a
 * fresh TWindowRun. That object keeps the exchange window from ShowWindow on, so that Run and
 * ReportFile can read what was entered there. Installing, removing and listing all go through
 * Commands(), so their names cannot drift apart.
 */
#include "exchange/install.h"

#include <functional>
#include <memory>
#include <utility>

#include "cadastre/view/ntvview.h"
#include "cadbase/operats/operatservice.h"
#include "exchange/windows/buildingareawnd.h"
#include "exchange/windows/dxfexportwnd.h"
#include "exchange/windows/dxfimportwnd.h"
#include "exchange/windows/layerexportwnd.h"
#include "exchange/windows/layerimportwnd.h"
#include "exchange/windows/multilayerwnd.h"
#include "exchange/windows/runcontext.h"
#include "platform/gui/forms/forms.h"
#include "shell/document/cadastral.h"
#include "shell/document/layerexchange.h"
#include "shell/document/nmdichild.h"

using namespace platform;

namespace {

// What a run hands the exchange from the document window: its decimals,
// the survey-document service, the view and its objects manager.
TExchangeRunContext ContextOf(TNMDIChild& Window) {
  // Filled anew for each run, from the settings as they stand at that moment. The context holds
  // plain pointers into the document window's own services, so it must not be kept after the run.
  TExchangeRunContext context;
  context.Decimals = ExchangeDecimals(Window.WindowConfig.Decimals);
  context.DxfLetters = Window.WindowConfig.DxfLetters;
  TCadastralViewI& cadastral = Window.Cadastral();
  context.Documents = &cadastral.Operats();
  context.View = &Window.View();
  context.Objects = &cadastral.Objects();
  return context;
}

// Whether the view's survey-document base is open ("Importuj operaty").
bool DocumentsOpen(TNMDIChild& Window) {
  // The cast gives null for a view of another class, which then counts as having no open base
  // instead of failing.
  auto* view = dynamic_cast<TNTvView*>(&Window.View());
  return view != nullptr && view->OperatService().Opened;
}

// One run over an exchange window of class TWnd: the window made over the
// document window, shown modally, and its run function.
template <class TWnd>
class TWindowRun : public TLayerExchangeRun {
 public:
  using TMake = std::function<std::unique_ptr<TWnd>(TNMDIChild&)>;
  using TRun = std::function<bool(const TWnd&, const std::string& File, const TExchangeRunContext&)>;
  using TReport = std::function<std::string(const TWnd&)>;

  // Report may be an empty function, for a command without a result file; Make and Run are called
  // unchecked and must be set.
  TWindowRun(TMake Make, TRun Run, TReport Report)
      : make_(std::move(Make)), run_(std::move(Run)), report_(std::move(Report)) {}

  // Must come before Run, which uses the window made here. A second call replaces the earlier
  // window. True only when the window was closed with OK.
  bool ShowWindow(TNMDIChild& Window) override {
    window_ = make_(Window);
    return window_->ShowModal() == mrOk;
  }
  // Dereferences window_ without a test, so ShowWindow has to have been called on this same
  // object. The context is taken here, after the modal window has closed, not when it was made.
  bool Run(TNMDIChild& Window, const std::string& ExportFile) override {
    return run_(*window_, ExportFile, ContextOf(Window));
  }
  // Empty before ShowWindow and for a command given no report function, so it can be asked at any
  // time.
  std::string ReportFile() const override { return window_ && report_ ? report_(*window_) : std::string(); }

 private:
  TMake make_;
  TRun run_;
  TReport report_;
  // Outlives the modal loop: the closed window still holds the choices that the worker and the
  // report function read.
  std::unique_ptr<TWnd> window_;
};

// TWnd cannot be deduced from the lambdas and is named at each call. Leaving out ReportFile gives
// an empty function, and with it an empty report name.
template <class TWnd>
TLayerExchangeFlow Flow(TExchangeRight Right, TExportFolder Folder, TExchangeReport Report,
                        typename TWindowRun<TWnd>::TMake Make, typename TWindowRun<TWnd>::TRun Run,
                        typename TWindowRun<TWnd>::TReport ReportFile = {}) {
  TLayerExchangeFlow flow;
  flow.Right = Right;
  flow.Folder = Folder;
  flow.Report = Report;
  // What an import added shows on the map.
  flow.Redraw = Right == TExchangeRight::Import;
  // The functions are moved into the closure once but copied into each run on the next line, so
  // one installed flow can serve any number of runs.
  flow.Make = [Make = std::move(Make), Run = std::move(Run), ReportFile = std::move(ReportFile)] {
    return std::make_unique<TWindowRun<TWnd>>(Make, Run, ReportFile);
  };
  return flow;
}

constexpr TExchangeRight kExport = TExchangeRight::Export;
constexpr TExchangeRight kImport = TExchangeRight::Import;

// The order of the entries is the order LayerExchangeItems reports. Building the table makes no
// window; the functions in it do that when a command runs.
std::vector<std::pair<std::string, TLayerExchangeFlow>> Commands() {
  std::vector<std::pair<std::string, TLayerExchangeFlow>> commands;
  // Form is captured by value because the returned function lives on in the command table long
  // after this call has ended.
  auto sublayerExport = [](TTextExchangeForm Form) {
    return [Form](TNMDIChild& Window) { return MakeForm<TLayerExportWnd>(Window.View(), Form); };
  };
  // An export run answers true once its worker returns; a failure can leave here only as an
  // exception.
  auto exportSublayer = [](const TLayerExportWnd& Wnd, const std::string& File, const TExchangeRunContext& Context) {
    ExportSublayer(Wnd, File, Context);
    return true;
  };
  commands.emplace_back("ExportText", Flow<TLayerExportWnd>(kExport, TExportFolder::Layer, TExchangeReport::None,
                                                            sublayerExport(TTextExchangeForm::NumbersOnly),
                                                            exportSublayer));
  // Differs from ExportText in two things: the folder kind, Layer2, and the text form, Current.
  commands.emplace_back("ExportText2", Flow<TLayerExportWnd>(kExport, TExportFolder::Layer2, TExchangeReport::None,
                                                             sublayerExport(TTextExchangeForm::Current),
                                                             exportSublayer));
  // With no export folder the run's file name is ignored: the worker gets only the window and the
  // context.
  commands.emplace_back(
      "ExportManyText",
      Flow<TMultiLayerExportWnd>(
          kExport, TExportFolder::None, TExchangeReport::None,
          [](TNMDIChild& Window) { return MakeForm<TMultiLayerExportWnd>(Window.View()); },
          [](const TMultiLayerExportWnd& Wnd, const std::string&, const TExchangeRunContext& Context) {
            ExportManyLayers(Wnd, Context);
            return true;
          }));
  commands.emplace_back(
      "ExportDXF",
      Flow<TLayerDXFExportWnd>(
          kExport, TExportFolder::None, TExchangeReport::None,
          [](TNMDIChild& Window) { return MakeForm<TLayerDXFExportWnd>(Window.View()); },
          [](const TLayerDXFExportWnd& Wnd, const std::string&, const TExchangeRunContext& Context) {
            ExportLayersToDxf(Wnd, Context);
            return true;
          }));
  commands.emplace_back(
      "ExportPikiety",
      Flow<TExportPikietWnd>(
          kExport, TExportFolder::Layer, TExchangeReport::None,
          [](TNMDIChild& Window) { return MakeForm<TExportPikietWnd>(Window.View()); },
          [](const TExportPikietWnd& Wnd, const std::string& File, const TExchangeRunContext& Context) {
            ExportSpotHeights(Wnd, File, Context);
            return true;
          }));
  commands.emplace_back(
      "ExportTextsWithLots",
      Flow<TExportTextAndLotWnd>(
          kExport, TExportFolder::Layer, TExchangeReport::None,
          [](TNMDIChild& Window) { return MakeForm<TExportTextAndLotWnd>(Window.View()); },
          [](const TExportTextAndLotWnd& Wnd, const std::string& File, const TExchangeRunContext& Context) {
            ExportTextsWithParcels(Wnd, File, Context);
            return true;
          }));
  // DocumentsOpen is asked each time a window is made, not at install, so the window follows the
  // base's present state.
  auto sublayerImport = [](TTextExchangeForm Form) {
    return [Form](TNMDIChild& Window) {
      return MakeForm<TLayerImportWnd>(Window.View(), Form, DocumentsOpen(Window));
    };
  };
  // Unlike the exports, the worker's own answer is passed on as the result of the run.
  auto importSublayer = [](const TLayerImportWnd& Wnd, const std::string&, const TExchangeRunContext& Context) {
    return ImportSublayer(Wnd, Context);
  };
  auto importReport = [](const TLayerImportWnd& Wnd) { return Wnd.ReportFileName(); };
  commands.emplace_back("ImportText", Flow<TLayerImportWnd>(kImport, TExportFolder::None, TExchangeReport::Question,
                                                            sublayerImport(TTextExchangeForm::NumbersOnly),
                                                            importSublayer, importReport));
  commands.emplace_back("ImportText2", Flow<TLayerImportWnd>(kImport, TExportFolder::None, TExchangeReport::Question,
                                                             sublayerImport(TTextExchangeForm::Current),
                                                             importSublayer, importReport));
  // Takes the report mode AtOnce, where the two single-sublayer imports take Question; the file
  // name again comes from the window.
  commands.emplace_back(
      "ImportManyText",
      Flow<TMultiLayerImportWnd>(
          kImport, TExportFolder::None, TExchangeReport::AtOnce,
          [](TNMDIChild& Window) { return MakeForm<TMultiLayerImportWnd>(Window.View(), DocumentsOpen(Window)); },
          [](const TMultiLayerImportWnd& Wnd, const std::string&, const TExchangeRunContext& Context) {
            return ImportManyLayers(Wnd, Context);
          },
          [](const TMultiLayerImportWnd& Wnd) { return Wnd.ReportFileName(); }));
  // The DXF import reports through its own messages.
  commands.emplace_back(
      "ImportDXF",
      Flow<TLayerDXFImportWnd>(
          kImport, TExportFolder::None, TExchangeReport::None,
          [](TNMDIChild& Window) { return MakeForm<TLayerDXFImportWnd>(Window.View()); },
          [](const TLayerDXFImportWnd& Wnd, const std::string&, const TExchangeRunContext& Context) {
            return ImportLayersFromDxf(Wnd, Context);
          }));
  // The text and spot-height imports' results are not offered: they
  // report through their own messages.
  commands.emplace_back(
      "ImportTextsSymbols",
      Flow<TImportTextWnd>(
          kImport, TExportFolder::None, TExchangeReport::None,
          [](TNMDIChild& Window) { return MakeForm<TImportTextWnd>(Window.View()); },
          [](const TImportTextWnd& Wnd, const std::string&, const TExchangeRunContext& Context) {
            return ImportTextsOrSymbols(Wnd, Context);
          }));
  commands.emplace_back(
      "ImportPikiety",
      Flow<TImportPikietWnd>(
          kImport, TExportFolder::None, TExchangeReport::None,
          [](TNMDIChild& Window) { return MakeForm<TImportPikietWnd>(Window.View()); },
          [](const TImportPikietWnd& Wnd, const std::string&, const TExchangeRunContext& Context) {
            return ImportSpotHeights(Wnd, Context);
          }));
  // The building commands need no right; a run with failed texts offers
  // its error file.
  for (const bool outlines : {false, true}) {
    // The first pass, outlines false, adds BuildingAreas, the second BuildingAreaObjects; both
    // share one window class and worker. The window function copies outlines, since the loop
    // variable is gone when the command runs. As the right is None and not Import, Flow leaves
    // Redraw false.
    commands.emplace_back(
        outlines ? "BuildingAreaObjects" : "BuildingAreas",
        Flow<TBuildingAreaWnd>(
            TExchangeRight::None, TExportFolder::None, TExchangeReport::QuestionOnErrors,
            [outlines](TNMDIChild& Window) { return MakeForm<TBuildingAreaWnd>(Window.View(), outlines); },
            [](const TBuildingAreaWnd& Wnd, const std::string&, const TExchangeRunContext& Context) {
              return BuildingAreas(Wnd, Context);
            },
            [](const TBuildingAreaWnd& Wnd) { return Wnd.ErrorFileName(); }));
  }
  return commands;
}

}  // namespace

// Builds the whole table just for its names: six exports, six imports, then the two building
// commands.
std::vector<std::string> LayerExchangeItems() {
  std::vector<std::string> names;
  for (const auto& [name, flow] : Commands()) names.push_back(name);
  return names;
}

void InstallLayerExchange() {
  // The temporary table lives until the loop ends, so each flow can be moved out of it into its
  // command. The closure then owns the flow, and nothing refers back to the table.
  for (auto& [name, flow] : Commands())
    TNMDIChild::SetLayerCommand(name, [flow = std::move(flow)](TNMDIChild& Window) { RunLayerExchange(Window, flow); });
}

void RemoveLayerExchange() {
  // An empty function in place of the command clears the entry under the same name that the
  // install filled.
  for (const std::string& name : LayerExchangeItems()) TNMDIChild::SetLayerCommand(name, {});
}
