/*
 * Lets the user choose the options of a point import, runs it and shows its messages.
 * ImportPointsCommand tests the user's rights, takes the options out of TPointsImportWnd, asks for
 * the file and passes both to ImportPointFile, with TPointImportScreenUi turning the calls of the
 * import into message boxes, a progress window and the cursor. Afterwards it can load the imported
 * points into the view. The window only gathers choices: its click handlers enable dependent
 * controls, and Options settles which ticks count.
 */
#include "parcels/text_exchange/pointimportwnd.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/pointsservice.h"
#include "controls/edits/numedit.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/containers/objlist.h"
#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "foundation/users/users.h"
#include "parcels/text_exchange/exchangedir.h"
#include "parcels/text_exchange/pointlines.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

using namespace platform;

namespace pointimportwnd {
namespace {

constexpr unsigned kStop = MB_OK | MB_ICONERROR;

// Parent is both the owner and the control the box is placed in, so Left and Top count from the
// group box or from the window, whichever is passed.
TCheckBox* Box(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
  auto* box = Parent->Create<TCheckBox>(Parent, Name);
  box->SetBounds(Left, Top, Width, 20);
  box->SetCaption(Caption);
  return box;
}

// The limit of a move as typed: a finite real number of at least 0.
bool DisplacementValue(const std::string& Text, double& Value) {
  // The finiteness test matters because an infinite limit would pass the comparison with 0. The
  // limit 0 is accepted, -1 is not.
  return TryStrToReal(Text, Value) && std::isfinite(Value) && Value >= 0;
}

bool HasRight(const TDataBase& Base, std::uint32_t Right) { return UserManager().UserHasRight(Base.ClientId, Right); }

}  // namespace
}  // namespace pointimportwnd

// --- TPointsImportWnd -----------------------------------------------------------------

TPointsImportWnd::TPointsImportWnd(bool DocumentsOpen, bool AlignAllowed) {
  using pointimportwnd::Box;
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  constexpr int width = 420;
  SetClientWidth(width);

  ModifyBox = Create<TGroupBox>(this, "ModifyBox");
  ModifyBox->SetBounds(8, 8, width - 16, 190);
  ModifyBox->SetCaption("Modyfikacja punktów");
  Coordinates = Box(ModifyBox, "Coordinates", "&Współrzędnych punktu", 12, 20, 380);
  Feature = Box(ModifyBox, "Feature", "&Cechy", 12, 42, 380);
  Stabilization = Box(ModifyBox, "Stabilization", "&Stabilizacji", 12, 64, 380);
  NCoordinates = Box(ModifyBox, "NCoordinates", "Współrzędnych &numeru punktu", 12, 86, 380);
  Align = Box(ModifyBox, "Align", "&Odnośnika i justyfikacji", 12, 108, 380);
  Operat = Box(ModifyBox, "Operat", "Ope&ratu", 12, 130, 380);
  DisplacementLabel = ModifyBox->Create<TLabel>(ModifyBox, "DisplacementLabel");
  DisplacementLabel->SetBounds(12, 161, 230, 16);
  DisplacementLabel->SetCaption("&Graniczne przesunięcie współrzędnych:");
  Displacement = ModifyBox->Create<TEdit>(ModifyBox, "Displacement");
  Displacement->SetBounds(246, 158, 110, 22);
  DisplacementLabel->SetFocusControl(Displacement);
  DisplacementUnit = ModifyBox->Create<TLabel>(ModifyBox, "DisplacementUnit");
  DisplacementUnit->SetBounds(362, 161, 20, 16);
  DisplacementUnit->SetCaption("m");

  DefaultFeatureLabel = Create<TLabel>(this, "DefaultFeatureLabel");
  DefaultFeatureLabel->SetBounds(20, 211, 120, 16);
  DefaultFeatureLabel->SetCaption("&Domyślna cecha:");
  DefaultFeature = Create<TIntegerEdit>(this, "DefaultFeature");
  DefaultFeature->SetBounds(144, 208, 40, 22);
  DefaultFeature->SetMin(0);
  DefaultFeature->SetMax(99);
  DefaultFeature->SetMaxLength(2);
  DefaultFeature->SetValue(0);
  DefaultFeatureLabel->SetFocusControl(DefaultFeature);
  DefaultStab = Box(this, "DefaultStab", "Domyślna s&tabilizacja", 20, 238, 380);
  ImpOperat = Box(this, "ImpOperat", "&Importować operaty", 20, 260, 380);
  SelectPoints = Box(this, "SelectPoints", "Odczytaj &zaimportowane punkty do wizualizacji", 20, 282, 380);
  SelectiveImport =
      Box(this, "SelectiveImport", "Importuj tylko pola zaznaczone w oknie &modyfikacja punktów", 20, 304, 390);

  const int top = 338;
  // Centres three buttons of 88 with gaps of 12: (420 - 264 - 24) / 2 = 66. The later buttons
  // stand 100 and 200 further right, at 166 and 266, and the last ends at 354, again 66 from the
  // edge.
  const int left = (width - 3 * 88 - 2 * 12) / 2;
  OkBtn = Create<TButton>(this, "OkBtn");
  OkBtn->SetBounds(left, top, 88, 25);
  OkBtn->SetCaption("OK");
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  auto* help = Create<TBitBtn>(this, "HelpBtn");
  help->SetKind(TBitBtnKind::Help);
  help->SetBounds(left + 100, top, 88, 25);
  help->SetCaption("&Pomoc");
  HelpBtn = help;
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetBounds(left + 200, top, 88, 25);
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  SetClientHeight(top + 25 + 10);

  // The start state.
  NCoordinates->SetChecked(true);
  // A disabled box can still report its tick, so Options tests the enabled state of this box and
  // of ImpOperat as well.
  Align->SetEnabled(AlignAllowed);
  ImpOperat->SetEnabled(DocumentsOpen);
  Coordinates->OnClick = [this](TComponent&) { CoordinatesClick(); };
  // Shares the handler of Coordinates, because the limit of the move depends on both boxes.
  SelectiveImport->OnClick = [this](TComponent&) { CoordinatesClick(); };
  ImpOperat->OnClick = [this](TComponent&) { ImpOperatClick(); };
  // Both handlers are run once by hand, so that the dependent controls match the start state
  // before any click.
  CoordinatesClick();
  ImpOperatClick();
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // Only OK is held back by a bad limit; Cancel closes the window whatever has been typed.
    if (ModalResult() == mrOk) CanClose = FormCloseQuery();
  };
  SetActiveControl(Coordinates);
}

void TPointsImportWnd::CoordinatesClick() {
  // The limit is used only when coordinates may change and the import is not selective, so the
  // field, its label and its unit are open in that case alone.
  const bool on = Coordinates->Checked() && !SelectiveImport->Checked();
  Displacement->SetEnabled(on);
  DisplacementLabel->SetEnabled(on);
  DisplacementUnit->SetEnabled(on);
}

// Changes only whether the box can be used. A tick already set in it stays, which is why Options
// also requires ImpOperat.
void TPointsImportWnd::ImpOperatClick() { Operat->SetEnabled(ImpOperat->Checked()); }

bool TPointsImportWnd::FormCloseQuery() {
  double value = 0;
  // A closed field is not examined, so unusable text left in it does not keep the window open.
  if (!Displacement->Enabled() || pointimportwnd::DisplacementValue(Displacement->Text(), value)) return true;
  MessageBox(kBadDisplacementText, "", MB_OK);
  Displacement->SetFocus();
  return false;
}

// Reads the controls into plain values. It shows no message: a text that cannot be used leaves the
// default of its option.
TPointImportOptions TPointsImportWnd::Options() const {
  TPointImportOptions o;
  o.Coordinates = Coordinates->Checked();
  o.Feature = Feature->Checked();
  o.Stabilization = Stabilization->Checked();
  o.NCoordinates = NCoordinates->Checked();
  o.Align = Align->Checked() && Align->Enabled();
  o.ImpOperat = ImpOperat->Checked() && ImpOperat->Enabled();
  // Uses the value settled just above, so a tick for the document counts only when documents are
  // really imported.
  o.Operat = Operat->Checked() && o.ImpOperat;
  double displacement = 0;
  // Unusable text leaves the limit at 0. After OK that can happen only with the field closed, when
  // the limit is not used.
  if (pointimportwnd::DisplacementValue(Displacement->Text(), displacement)) o.Displacement = displacement;
  std::int32_t feature = 0;
  // Tested again although the edit has its own limits, because the value is narrowed to one byte:
  // 256 would otherwise become 0.
  if (TryStrToInt(DefaultFeature->Text(), feature) && feature >= 0 && feature <= 99)
    o.DefaultFeature = static_cast<std::uint8_t>(feature);
  o.DefaultStab = DefaultStab->Checked();
  o.SelectPoints = SelectPoints->Checked();
  o.SelectiveImport = SelectiveImport->Checked();
  return o;
}

// --- TPointImportScreenUi ------------------------------------------------------------------

TPointImportScreenUi::TPointImportScreenUi() = default;
TPointImportScreenUi::~TPointImportScreenUi() = default;

void TPointImportScreenUi::Error(const std::string& Text, const std::string& Caption) {
  MessageBox(Text, Caption, pointimportwnd::kStop);
}

void TPointImportScreenUi::Information(const std::string& Text, const std::string& Caption) {
  MessageBox(Text, Caption, MB_OK | MB_ICONINFORMATION);
}

bool TPointImportScreenUi::Ask(const std::string& Text, const std::string& Caption) {
  // True makes the check pass stop reading; any other answer lets it go on to the next line.
  return MessageBox(Text, Caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TPointImportScreenUi::Locked(const std::string& Message, const TObjList& Conflicts) {
  TLotsDB::ReportLocks(Message, {}, Conflicts);
}

void TPointImportScreenUi::ProgressStart(const std::string& Caption, std::int64_t Maximum) {
  // The bar takes 32 bits while the import counts in 64, so 3,000,000,000 lines are cut to
  // 2,147,483,647 instead of wrapping to a negative maximum. ProgressPosition cuts its value in
  // the same way.
  progress_ = MakeForm<TProgressWnd>(Caption, static_cast<std::int32_t>(std::min<std::int64_t>(Maximum, INT32_MAX)));
  progress_->Show();
}

void TPointImportScreenUi::ProgressPosition(std::int64_t Position) {
  if (progress_) progress_->Bar->SetPosition(static_cast<std::int32_t>(std::min<std::int64_t>(Position, INT32_MAX)));
}

void TPointImportScreenUi::ProgressEnd() { progress_.reset(); }

void TPointImportScreenUi::Hourglass(bool On) { Application().SetScreenCursor(On ? crHourGlass : crDefault); }

// --- The command ----------------------------------------------------------------------------

void ImportPointsCommand(TNTvView& View, TLotsDB& Group) {
  using pointimportwnd::HasRight;
  using pointimportwnd::kStop;
  TDataBase& base = Group.Base();
  // The two rights and the read-only state are tested before any window opens, as they do not
  // depend on the user's choices.
  if (!HasRight(base, kRightImportPoints)) {
    MessageBox(kNoImportRightText, "", kStop);
    return;
  }
  if (!HasRight(base, kRightModifyParcelBase)) {
    MessageBox(kNoModifyBaseRightText, "", kStop);
    return;
  }
  if (base.ReadOnly) {
    MessageBox(kBaseReadOnlyText, kImportReadOnlyCaption, kStop);
    return;
  }
  TOperatService& documents = View.OperatService();
  TPointImportOptions options;
  {
    auto window = MakeForm<TPointsImportWnd>(documents.Opened, Group.Settings().AllowJustificationChange);
    if (window->ShowModal() != mrOk) return;
    // Copied out while the window still exists; the block then destroys it before the file dialog
    // appears.
    options = window->Options();
  }
  // This right is needed only for changing coordinates, so it can be tested only once the options
  // are known.
  if (options.Coordinates && !HasRight(base, kRightSpecialParcelBase)) {
    MessageBox(kNoSpecialBaseRightText, "", kStop);
    return;
  }
  std::string path;
  {
    TOpenDialog dialog;
    dialog.SetTitle(kPointImportCaption);
    dialog.SetInitialDir(ExchangeDirectory());
    dialog.SetOptions(dialog.Options() | ofFileMustExist | ofPathMustExist);
    if (!dialog.Execute()) return;
    path = dialog.FileName();
  }
  // Done before the import, so the directory is remembered even if the import fails.
  SetExchangeDirectoryFromFile(path);
  options.Resolution = PointLineResolution(Group.Settings().Decimals);
  // Without documents in the file the active one stamps the new points.
  const std::int32_t stamp = options.ImpOperat ? 0 : documents.GetActiveOperat();

  TPointImportScreenUi ui;
  TPointImportServices services{base, Group.PointsService(), &documents};
  TPointImportResult result;
  // TRun turns a lack of memory during its passes into a status; what arrives here is any other
  // exception, and the view is then left as it was.
  try {
    result = ImportPointFile(services, options, path, stamp, ui);
  } catch (const std::exception& e) {
    // The locks went back on the way out of the import.
    MessageBox(e.what(), kPointImportWriteCaption, kStop);
    return;
  }
  // A stopped import counts as well, since the points before the failed one were written and are
  // worth showing. After the other statuses there is nothing new to load.
  const bool wrote = result.Status == TPointImportStatus::Done || result.Status == TPointImportStatus::WriteFailed;
  // Without lists to load into, or with no number imported, the command ends without touching the
  // view.
  if (!options.SelectPoints || !wrote || result.Imported.empty() || !Group.HasLists()) return;
  TStrList numbers;
  for (const std::string& n : result.Imported) numbers.Add(n);
  bool analysis = Group.Analysis();
  // An empty pointer: the load is given no cancel object.
  std::unique_ptr<TCancel> none;
  Group.Service().SelectAndLoad(*Group.LoadedLots(), *Group.LoadedPoints(), *Group.LoadedConnections(),
                                *Group.ChosenLots(), *Group.ChosenPoints(), kModeLayer, analysis,
                                TLoadArg(static_cast<const TStrList*>(&numbers)), kHowList, none);
  // Every error is reported, but only a positive one also makes the service drop what was loaded.
  if (const std::int32_t error = Group.GetLoadError(); error != 0) {
    Group.ReportLoadError();
    if (error > 0) Group.Service().DropAfterLoadError();
  }
  // Reached after a load error too, so the view shows whatever state the lists were left in.
  View.QueueRedraw(&Group);
}
