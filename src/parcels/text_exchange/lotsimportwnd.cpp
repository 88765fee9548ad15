/*
 * Builds the dialog that asks for the parcel import's files and options, and turns its typed
 * fields into numbers. The constructor lays out the controls by the context it is given and ties
 * their events to the methods below; FormCreate then enables what depends on the open data.
 * Ticking Coordinates or ImpOperat switches the controls that depend on them, and FormCloseQuery
 * keeps the form open while a needed displacement is invalid. The value methods parse the text
 * anew at each call and fall back to 0. The last folder browsed is shared by all instances and
 * outlives each of them.
 */
#include "parcels/text_exchange/lotsimportwnd.h"

#include <cmath>

#include "foundation/text/numtext.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace lotsimportwnd {
namespace {

// One string for the whole process, made at first use. It is returned by reference so that Browse
// can replace it and ResetImportFolder can empty it.
std::string& Folder() {
  static std::string folder;
  return folder;
}

// The folder of a chosen file; the root keeps its slash.
std::string FolderOf(const std::string& Path) {
  // "/data/a.txt" gives "/data", "/a.txt" gives "/", and a name without a slash gives an empty
  // string.
  const std::string::size_type slash = Path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : Path.substr(0, slash);
}

// The move as typed: a finite real number of 0 or more.
bool ParseDisplacement(const std::string& Text, double& Value) {
  // The text must parse before Value is looked at. 0 is accepted; a negative number, an infinity
  // or a NaN is not.
  return TryStrToReal(Text, Value) && std::isfinite(Value) && Value >= 0;
}

}  // namespace
}  // namespace lotsimportwnd

// A reference to the shared string itself, so a later Browse or reset shows through it.
const std::string& TLotsImportWnd::ImportFolder() { return lotsimportwnd::Folder(); }

void TLotsImportWnd::ResetImportFolder() { lotsimportwnd::Folder().clear(); }

TLotsImportWnd::TLotsImportWnd(TLotsImportWndContext Context) : context_(Context) {
  SetCaption(kLotsImportCaption);
  SetHelpContext(kLotsImportHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(440);
  // Without the old contour numbers' box the buttons take its row.
  const int spare = context_.OldLandsNumbers ? 0 : 24;
  // The height is 366 with the box and 342 without. The buttons move by the same 24, from 330 to
  // 306, which leaves 11 below them either way.
  SetClientHeight(366 - spare);

  auto label = [this](TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
    auto* l = Create<TLabel>(Parent, Name);
    l->SetBounds(Left, Top, Width, 16);
    l->SetCaption(Caption);
    return l;
  };
  auto edit = [this](const char* Name, int Left, int Top, int Width) {
    auto* e = Create<TEdit>(this, Name);
    e->SetBounds(Left, Top, Width, 22);
    return e;
  };
  // The right edge is 338 + 94 = 432, in line with the points group (8 + 424).
  auto button = [this](const char* Name, const char* Caption, int Top) {
    auto* b = Create<TButton>(this, Name);
    b->SetBounds(338, Top, 94, 25);
    b->SetCaption(Caption);
    return b;
  };
  // The width of 200 suits the group's two columns, which start at 10 and 216. The boxes outside
  // the group are widened to 300 afterwards.
  auto check = [this](TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top) {
    auto* c = Create<TCheckBox>(Parent, Name);
    c->SetBounds(Left, Top, 200, 20);
    c->SetCaption(Caption);
    return c;
  };

  // The files: an edit and its "Przeglądaj..." on one line each.
  Label1 = label(this, "Label1", "Plik pie&rwotny:", 8, 13, 108);
  Primary = edit("Primary", 120, 10, 210);
  // Lets the label's shortcut letter move the focus to the edit. The letters marked with & differ
  // throughout the form, so a new caption needs one that is still free.
  Label1->SetFocusControl(Primary);
  Button1 = button("Button1", "Pr&zeglądaj...", 8);
  Button1->OnClick = [this](TComponent&) { Button1Click(); };
  Label2 = label(this, "Label2", "Plik &wtórny:", 8, 45, 108);
  Secondary = edit("Secondary", 120, 42, 210);
  Label2->SetFocusControl(Secondary);
  Button2 = button("Button2", "Przeglą&daj...", 40);
  Button2->OnClick = [this](TComponent&) { Button2Click(); };

  // "Modyfikacja punktów": two columns, read row by row.
  PointsGroup = Create<TGroupBox>(this, "PointsGroup");
  PointsGroup->SetBounds(8, 76, 424, 96);
  PointsGroup->SetCaption("Modyfikacja punktów");
  Coordinates = check(PointsGroup, "Coordinates", "Współrzędnych p&unktu", 10, 20);
  Feature = check(PointsGroup, "Feature", "&Cechy", 216, 20);
  Stabilization = check(PointsGroup, "Stabilization", "&Stabilizacji", 10, 44);
  NCoordinates = check(PointsGroup, "NCoordinates", "Współrzędnych &numeru punktu", 216, 44);
  Align = check(PointsGroup, "Align", "&Odnośnika i justyfikacji", 10, 68);
  Operat = check(PointsGroup, "Operat", "Opera&tu", 216, 68);
  // The only box ticked from the start.
  NCoordinates->SetChecked(true);
  Align->SetEnabled(context_.AllowAlign);
  // Stays off until ImpOperat is ticked, and that box in turn waits for FormCreate to see whether
  // the context allows it.
  Operat->SetEnabled(false);

  ImpOperat = check(this, "ImpOperat", "&Importować operaty", 16, 180);
  ImpOperat->SetWidth(300);
  ImpOperat->SetEnabled(false);

  Label3 = label(this, "Label3", "&Graniczne przesunięcie współrzędnych:", 8, 211, 250);
  Displacement = edit("Displacement", 262, 208, 100);
  Label3->SetFocusControl(Displacement);
  Label4 = label(this, "Label4", "m", 368, 211, 20);
  Label5 = label(this, "Label5", "Domyślna c&echa dla punktów:", 8, 243, 250);
  DefaultFeature = Create<TMaskEdit>(this, "DefaultFeature");
  DefaultFeature->SetBounds(262, 240, 40, 22);
  // Two digits: 0 .. 99.
  DefaultFeature->SetEditMask("99;0; ");
  DefaultFeature->SetText("0");
  Label5->SetFocusControl(DefaultFeature);
  DefaultStab = check(this, "DefaultStab", "Domyślna st&abilizacja dla punktów", 16, 272);
  DefaultStab->SetWidth(300);
  OldLandsNumbers = check(this, "OldLandsNumbers", "Numery &konturów w starym formacie", 16, 296);
  OldLandsNumbers->SetWidth(300);
  // The box is created in either case and merely hidden, so code may use the pointer without a
  // null test.
  OldLandsNumbers->SetVisible(context_.OldLandsNumbers);

  OkBtn = Create<TButton>(this, "OkBtn");
  OkBtn->SetBounds(136, 330 - spare, 94, 25);
  OkBtn->SetCaption("OK");
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetCaption("&Pomoc");
  HelpBtn->SetBounds(238, 330 - spare, 94, 25);
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetBounds(338, 330 - spare, 94, 25);
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  OpenDialog = Create<TOpenDialog>(nullptr, "OpenDialog");
  OpenDialog->SetTitle(kLotsImportCaption);
  OpenDialog->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);
  SaveDialog = Create<TSaveDialog>(nullptr, "SaveDialog");
  SaveDialog->SetTitle("Raport o imporcie działek");
  SaveDialog->SetFileName("ImpDzial");
  SaveDialog->SetDefaultExt("rap");
  SaveDialog->SetOptions(ofHideReadOnly | ofOverwritePrompt | ofPathMustExist);

  Coordinates->OnClick = [this](TComponent&) { CoordinatesClick(); };
  ImpOperat->OnClick = [this](TComponent&) { ImpOperatClick(); };
  // Called once by hand, because no click has happened yet and the displacement controls must
  // already match the unticked box.
  CoordinatesClick();
  OnCreate = [this](TComponent&) { FormCreate(); };
  OnCloseQuery = [this](TComponent&, bool& CanClose) { CanClose = FormCloseQuery(); };
  SetActiveControl(Primary);
}

void TLotsImportWnd::FormCreate() {
  OpenDialog->SetInitialDir(ImportFolder());
  ImpOperat->SetEnabled(context_.OperatsOpen);
}

void TLotsImportWnd::Browse(TEdit& Target) {
  // Set again at each use, since the shared folder may have changed since the form was created.
  OpenDialog->SetInitialDir(ImportFolder());
  // Both buttons share one dialog, and the name picked for one file should not be offered for the
  // other.
  OpenDialog->SetFileName("");
  // Cancelling leaves both the edit and the remembered folder as they were.
  if (!OpenDialog->Execute()) return;
  const std::string chosen = OpenDialog->FileName();
  if (chosen.empty()) return;
  Target.SetText(chosen);
  const std::string folder = lotsimportwnd::FolderOf(chosen);
  // A name without a folder part does not wipe out the folder remembered before.
  if (!folder.empty()) lotsimportwnd::Folder() = folder;
}

void TLotsImportWnd::Button1Click() { Browse(*Primary); }

void TLotsImportWnd::Button2Click() { Browse(*Secondary); }

// The limit matters only when coordinates are to be changed, so its edit and both labels follow
// the box.
void TLotsImportWnd::CoordinatesClick() {
  const bool on = Coordinates->Checked();
  Displacement->SetEnabled(on);
  Label3->SetEnabled(on);
  Label4->SetEnabled(on);
}

// Only the enabled state follows ImpOperat; the tick in Operat is not touched here.
void TLotsImportWnd::ImpOperatClick() { Operat->SetEnabled(ImpOperat->Checked()); }

bool TLotsImportWnd::FormCloseQuery() {
  // With the box unticked the displacement is not used, so whatever its edit holds must not stop
  // the form from closing.
  if (!Coordinates->Checked()) return true;
  double value = 0;
  if (lotsimportwnd::ParseDisplacement(Displacement->Text(), value)) return true;
  MessageBox(kLotsImportBadValue, "", MB_OK);
  // Puts the user back in the field to correct; the false result then keeps the form open.
  Displacement->SetFocus();
  return false;
}

// A typed 2 gives 2 with Coordinates ticked and 0 without. As 0 is also a valid entry, the result
// alone does not tell whether coordinates are to be changed.
double TLotsImportWnd::DisplacementValue() const {
  double value = 0;
  if (!Coordinates->Checked() || !lotsimportwnd::ParseDisplacement(Displacement->Text(), value)) return 0;
  return value;
}

std::int32_t TLotsImportWnd::DefaultFeatureValue() const {
  std::int32_t value = 0;
  // Text that is no whole number, or one outside 0 to 99, gives 0, the value the field starts
  // with.
  if (!TryStrToInt(DefaultFeature->Text(), value) || value < 0 || value > 99) return 0;
  return value;
}

std::string TLotsImportWnd::AskReportName() {
  // Each question starts from the standard name, not from the one chosen the time before.
  SaveDialog->SetFileName("ImpDzial");
  // An empty result means that the user cancelled.
  if (!SaveDialog->Execute()) return {};
  return SaveDialog->FileName();
}
