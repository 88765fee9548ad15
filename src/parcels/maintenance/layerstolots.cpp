/*
 * Lets the user choose drawn sublayers and options for new points, then passes them to an
 * installed extraction function. TLayersToLotsWnd reuses the layer tree and some choices of
 * TLotsToLayersWnd and refuses OK until Confirmable accepts the input. RunLayersToLots copies the
 * choices into a TLayersToLotsJob, asks for a report file, saves the sublayers and runs the
 * extraction inside a TChangeScope. The extraction must be installed through
 * SetLayersToLotsExtraction beforehand, or the command returns at once.
 */
#include "parcels/maintenance/layerstolots.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/pointsservice.h"
#include "controls/edits/combodesc.h"
#include "controls/edits/kbedit.h"
#include "foundation/text/numtext.h"
#include "layers/tree/sublayer.h"
#include "parcels/maintenance/featurecombo.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/cadastral.h"

using namespace platform;

namespace layerstolots {
namespace {

constexpr unsigned kStop = MB_OK | MB_ICONERROR;
constexpr char kErrorCaption[] = "Błąd";
constexpr std::int32_t kMaxFeature = 99;

// The function-local static is built on first use, so installing works whatever the order in which
// other static objects start. Until then it holds an empty function, which tests false.
TLayersToLotsExtraction& Installed() {
  static TLayersToLotsExtraction extraction;
  return extraction;
}

}  // namespace
}  // namespace layerstolots

void SetLayersToLotsExtraction(TLayersToLotsExtraction Extraction) {
  layerstolots::Installed() = std::move(Extraction);
}

bool LayersToLotsOffered() { return static_cast<bool>(layerstolots::Installed()); }

// --- The window ----------------------------------------------------------------------------

TLayersToLotsWnd::TLayersToLotsWnd(TTvView& View, TConfig& Settings, TPointsService& Points)
    : TLotsToLayersWnd(View, Settings, nullptr), points_(Points) {
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  // Of the dump's window only the tree and three choices stay.
  for (TControl* c : std::initializer_list<TControl*>{
           PointsButton, PointsLayer, CutLotNumbers, CutPointNumbers, CutLandLotNumbers, MoveAllConnections,
           MoveAllConnectionsLabel, ChangePointsCoord, ChangePointsCoordLabel, CutConnections, DefLineType,
           SymbolsButton})
    c->SetVisible(false);

  constexpr int kInner = 328;
  FirstPointLabel = Create<TLabel>(RightPanel, "FirstPointLabel");
  FirstPointLabel->SetBounds(8, 180, kInner, 16);
  FirstPointLabel->SetCaption("Po&czątkowy numer punktu:");
  FirstPoint = Create<TEdit>(RightPanel, "FirstPoint");
  FirstPoint->SetBounds(8, 198, 180, 21);
  FirstPointLabel->SetFocusControl(FirstPoint);
  FeatureLabel = Create<TLabel>(RightPanel, "FeatureLabel");
  FeatureLabel->SetBounds(8, 230, kInner, 16);
  FeatureLabel->SetCaption("Cec&hy dodawanych punktów:");
  Feature = Create<TMyComboBox>(RightPanel, "Feature");
  Feature->SetBounds(8, 248, 180, 21);
  // A starting text that FeatureCode accepts, so OK does not force a choice of feature.
  Feature->SetText("0");
  FillFeatureCombo(*Feature, Points.Base);
  FeatureLabel->SetFocusControl(Feature);
  Stab = Create<TCheckBox>(RightPanel, "Stab");
  Stab->SetBounds(8, 282, kInner, 20);
  Stab->SetCaption("Dodane punkty będą stab&ilizowane");

  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = Confirmable();
  };
}

// Parses the text, so typed and picked values are treated alike. "0" and "99" pass; "100", "-1"
// and "abc" fail and leave Code unchanged.
bool TLayersToLotsWnd::FeatureCode(std::int32_t& Code) const {
  std::int32_t code = 0;
  if (!TryStrToInt(Feature->Text(), code) || code < 0 || code > layerstolots::kMaxFeature) return false;
  Code = code;
  return true;
}

bool TLayersToLotsWnd::Confirmable() {
  using layerstolots::kStop;
  const std::string first = FirstPoint->Text();
  if (LotNumbersSub == nullptr || ConnectionsSub == nullptr || (PointNumbersSub == nullptr && first.empty())) {
    MessageBox(kLayersToLotsNoLayers, "", kStop);
    return false;
  }
  // Checked even when a point-number sublayer is chosen, because the text goes into the job either
  // way.
  if (!first.empty()) {
    // A precinct alone stands for its point 0.
    const std::string number = first.find('-') != std::string::npos ? first : first + "-0";
    // The key itself is discarded; the call serves as a validity test. "12" is tested as "12-0",
    // yet the job later receives "12" as typed.
    std::string key;
    if (!FormatNumberKey(number, points_.Base.PointFormat, key)) {
      MessageBox(kLayersToLotsBadPoint, "", kStop);
      FirstPoint->SetFocus();
      return false;
    }
  }
  std::int32_t feature = 0;
  if (!FeatureCode(feature)) {
    MessageBox(kLayersToLotsBadFeature, "", kStop);
    Feature->SetFocus();
    return false;
  }
  return true;
}

// --- The command ---------------------------------------------------------------------------

void RunLayersToLots(TTvView& View, TConfig& Settings, TLotsDB& Group) {
  using namespace layerstolots;
  // A copy, so replacing the installed function while the window is open does not affect this run.
  const TLayersToLotsExtraction extraction = Installed();
  if (!extraction) return;
  TLayersToLotsJob job;
  job.Group = &Group;
  {
    // The block destroys the window before the file dialog opens. The sublayer pointers copied out
    // stay valid because the view owns them.
    auto window = MakeForm<TLayersToLotsWnd>(View, Settings, Group.PointsService());
    if (window->ShowModal() != mrOk) return;
    job.LotNumbers = window->LotNumbersSub;
    job.PointNumbers = window->PointNumbersSub;
    job.Connections = window->ConnectionsSub;
    // The result can be ignored: Confirmable accepted this same text before mrOk was possible.
    window->FeatureCode(job.Feature);
    job.Stab = window->Stab->Checked();
    job.FirstPoint = window->FirstPoint->Text();
  }
  {
    TSaveDialog dialog;
    dialog.SetTitle(kLayersToLotsReportTitle);
    dialog.SetFileName(kLayersToLotsReportName);
    dialog.SetOptions(dialog.Options() | ofOverwritePrompt | ofPathMustExist);
    // Cancelling here ends the command before any sublayer is saved.
    if (!dialog.Execute() || dialog.FileName().empty()) return;
    job.ReportFile = dialog.FileName();
  }
  TOperatServiceI* documents = Group.View().SurveyDocuments();
  job.Operat = documents != nullptr ? documents->GetActiveOperat() : 0;
  try {
    // The casts give the list one element type. PointNumbers may be null when a first point number
    // was typed, so null is skipped.
    for (TPodwarstwa* sublayer : {static_cast<TPodwarstwa*>(job.LotNumbers), static_cast<TPodwarstwa*>(job.Connections),
                                  static_cast<TPodwarstwa*>(job.PointNumbers)})
      if (sublayer != nullptr) sublayer->Save();
  } catch (const std::exception& e) {
    MessageBox(e.what(), kErrorCaption, kStop);
    return;
  }

  // Declared outside the scope so that messages appear after it has ended, and the base is not
  // kept locked while a dialog waits for the user.
  bool errors = false;
  std::string failure;
  {
    // The guard and the write transaction for the whole extraction, left
    // in reverse order on every way out.
    TChangeScope scope(Group.Base(), TChangeScope::TFiles::All);
    if (!scope.Held()) {
      failure = kChangeWriteFailedText;
    } else {
      try {
        errors = extraction(job);
      } catch (const std::exception& e) {
        failure = e.what();
        // An empty text would pass for success below, since failure.empty() is the only sign of an
        // error.
        if (failure.empty()) failure = kChangeWriteFailedText;
      }
      // Also reached after a caught exception. The first failure's text is kept, as it is nearer
      // the cause.
      if (!scope.End() && failure.empty()) failure = kChangeWriteFailedText;
    }
  }
  if (!failure.empty()) MessageBox(failure, kErrorCaption, kStop);
  // If the extraction threw, errors is still false, so no report is offered.
  if (!errors) return;
  if (MessageBox(kLayersToLotsErrors, kLayersToLotsErrorsCaption, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  const std::unique_ptr<TkbeditForm> editor = TkbeditForm::EditFile(job.ReportFile, true, 0);
  editor->ShowModal();
}

void LayersToLotsCommand(TNTvView& View, TLotsDB& Group) { RunLayersToLots(View, View.Settings(), Group); }
