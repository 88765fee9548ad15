/*
 * Builds the import dialogs, reads the choices back from their controls and runs a sublayer import
 * from them. The base constructor lays out the tree and the sublayer choice; the concrete
 * constructors then add rows downwards, with nextTop_ carrying the next free row from step to
 * step, and place the buttons last. Click handlers store the chosen sublayers and keep dependent
 * boxes in step, while OK goes through the virtual Check, which can hold the window open. The
 * getters read the live controls, so ImportSublayer needs a window that still exists after
 * closing. It picks the importer by the window's text form and hands back its result.
 */
#include "exchange/windows/layerimportwnd.h"

#include <algorithm>
#include <memory>

#include "controls/edits/numedit.h"
#include "controls/justifypicker.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/importer.h"
#include "exchange/windows/runcontext.h"
#include "exchange/windows/windowparts.h"
#include "foundation/errors.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace importwnd {

// Lower edge of the tree and least height of the content: PlaceButtons never puts the buttons
// higher than this, and the tree keeps its size when the right column grows longer.
constexpr int kTreeBottom = 346;
constexpr int kLeftWidth = 276;
// The right edge of the buttons on the form.
constexpr int kButtonsRight = kLeftWidth + 8 + 300;

// Makes a number field with six decimals of precision and a starting value. Owner goes unused
// here; the field is created under Parent. Reading Value() throws EConvertError when the text is
// no number, so the windows' Check methods read such fields once before OK is let through.
TFloatEdit* NumberEdit(TComponent& Owner, TWinControl& Parent, const char* Name, int Left, int Top, int Width,
                       double Value) {
  auto* edit = Owner.Create<TFloatEdit>(&Parent, Name);
  edit->SetBounds(Left, Top, Width, 21);
  edit->SetPrecision(6);
  edit->SetValue(Value);
  return edit;
}

}  // namespace importwnd

using exchangewindows::ChooseFile;
using exchangewindows::LabelFor;
using importwnd::NumberEdit;

// --- The shared part ---

TImportWndBase::TImportWndBase(TTvView& View, const char* Caption, int HelpContext, const char* LayerCaption,
                               const char* SelectCaption, TExchangeFolder ImportFolder)
    : importFolder_(ImportFolder) {
  SetCaption(Caption);
  SetHelpContext(HelpContext);
  SetPosition(TPosition::ScreenCenter);
  SetBorderStyle(TFormBorderStyle::Dialog);
  LeftPanel = Create<TPanel>(this, "LeftPanel");
  LeftPanel->SetBevelOuter(TBevelCut::None);
  LeftPanel->SetCaption("");
  LeftPanel->SetBounds(0, 0, importwnd::kLeftWidth, importwnd::kTreeBottom);
  // The inherited panel and tree move into the left column, so their bounds count from LeftPanel.
  // With a width of 276 both become 260 wide, leaving 8 on either side.
  Panel3->SetParent(LeftPanel);
  Panel3->SetBounds(8, 8, importwnd::kLeftWidth - 16, 28);
  WarstwyTree->SetParent(LeftPanel);
  WarstwyTree->SetBounds(8, 38, importwnd::kLeftWidth - 16, importwnd::kTreeBottom - 38);
  RightPanel = Create<TPanel>(this, "RightPanel");
  RightPanel->SetBevelOuter(TBevelCut::None);
  RightPanel->SetCaption("");
  RightPanel->SetBounds(importwnd::kLeftWidth, 0, kRightWidth + 16, importwnd::kTreeBottom);
  WarstwyTree->SetShowStateImages(false);

  // No control is passed to this label, because the name below it is a display panel that only
  // SetSublayer fills and the user can't type into.
  LayerLabel = LabelFor(*this, *RightPanel, "LayerLabel", LayerCaption, kRight, 8, kRightWidth, nullptr);
  LayerName = Create<TPanel>(RightPanel, "LayerName");
  LayerName->SetBounds(kRight, 26, kRightWidth, 21);
  LayerName->SetBevelOuter(TBevelCut::Lowered);
  LayerName->SetAlignment(TAlignment::LeftJustify);
  LayerName->SetCaption("");
  SelectLayer = Create<TButton>(RightPanel, "SelectLayer");
  SelectLayer->SetBounds(kRight, 52, kRightWidth, 25);
  SelectLayer->SetCaption(SelectCaption);
  SelectLayer->OnClick = [this](TComponent&) { SelectLayerClick(); };
  // First free row under the choose button, which ends at 52 + 25 = 77. The Add methods start
  // here, and each moves it on by the height it used.
  nextTop_ = 84;

  FillTree(View, false);
  SetActiveControl(WarstwyTree);
}

TImportWndBase::~TImportWndBase() = default;

// Adds the file row and moves the next row down by 48. Must run before ImportFileName or
// ImpBtnClick is used, since both dereference ImportFile, which is null until then.
void TImportWndBase::AddImportFile() {
  const int top = nextTop_;
  ImportFile = Create<TEdit>(RightPanel, "ImportFile");
  // The edit is created before its label because the label takes it as the control it belongs to.
  ImportFileLabel = LabelFor(*this, *RightPanel, "ImportFileLabel", "&Importowany plik:", kRight, top, kRightWidth, ImportFile);
  // Edit and button share the 300 wide column: the edit spans 8 to 222 and the button 228 to 308,
  // leaving a gap of 6.
  ImportFile->SetBounds(kRight, top + 18, kRightWidth - 86, 21);
  ImportFile->SetText("");
  ImpBtn = Create<TButton>(RightPanel, "ImpBtn");
  ImpBtn->SetBounds(kRight + kRightWidth - 80, top + 16, 80, 25);
  ImpBtn->SetCaption("Zmień");
  ImpBtn->OnClick = [this](TComponent&) { ImpBtnClick(); };
  nextTop_ = top + 48;
}

// Adds the two boxes for existing elements. SkipExisting and UpdateExisting dereference them, so a
// window offering those getters must call this in its constructor.
void TImportWndBase::AddExistingBoxes() {
  CheckElem = Create<TCheckBox>(RightPanel, "CheckElem");
  CheckElem->SetBounds(kRight, nextTop_, kRightWidth, 20);
  CheckElem->SetCaption("&Nie dodawaj elementów już istniejących");
  CheckElem->OnClick = [this](TComponent&) { CheckElemClick(); };
  OverwriteElem = Create<TCheckBox>(RightPanel, "OverwriteElem");
  OverwriteElem->SetBounds(kRight + 16, nextTop_ + 22, kRightWidth - 16, 20);
  OverwriteElem->SetCaption("&Uaktualnij istniejące elementy");
  // Starts disabled to match the unchecked box above it; CheckElemClick enables it later.
  OverwriteElem->SetEnabled(false);
  nextTop_ += 48;
}

// Must come last in a constructor, because it fixes the window's height from the rows used so far.
// Layer import ends at row 254, so the buttons sit at 346 + 10 = 356 and the client height is 389.
// Spot heights end at row 428, which gives 438 and 471.
void TImportWndBase::PlaceButtons() {
  const int top = std::max(importwnd::kTreeBottom, nextTop_) + 10;
  LeftPanel->SetBounds(0, 0, importwnd::kLeftWidth, top - 4);
  RightPanel->SetBounds(importwnd::kLeftWidth, 0, kRightWidth + 16, top - 4);
  HelpButton = Create<TBitBtn>(this, "HelpButton");
  HelpButton->SetKind(TBitBtnKind::Help);
  HelpButton->SetCaption("&Pomoc");
  HelpButton->SetBounds(8, top, 90, 25);
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(importwnd::kButtonsRight - 196, top, 95, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  // The button carries mrOk by itself, so OkClick has nothing to do on success and only withdraws
  // the result on refusal.
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TComponent&) { OkClick(); };
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(importwnd::kButtonsRight - 95, top, 95, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetClientWidth(importwnd::kButtonsRight + 8);
  SetClientHeight(top + 33);
}

// Keeps the stored pointer and the shown name together. Null clears both. The pointer is not
// owned.
void TImportWndBase::SetSublayer(TPodwarstwa* Sublayer) {
  sublayer_ = Sublayer;
  LayerName->SetCaption(Sublayer != nullptr ? TLayerExportWnd::SublayerCaption(*Sublayer) : std::string());
}

// A node that is no sublayer, or that the window's Accepts rejects, leaves the earlier choice and
// its caption untouched.
void TImportWndBase::SelectLayerClick() {
  auto* sublayer = dynamic_cast<TPodwarstwa*>(NodeOf(WarstwyTree->Selected()));
  if (sublayer == nullptr || !Accepts(*sublayer)) return;
  SetSublayer(sublayer);
}

// The existence options bind only the dialog. A name typed straight into the edit is returned by
// ImportFileName as it stands.
void TImportWndBase::ImpBtnClick() {
  TOpenDialog dialog;
  dialog.SetOptions(ofHideReadOnly | ofFileMustExist | ofPathMustExist);
  ChooseFile(dialog, kImportFileDialog, *ImportFile, importFolder_);
}

// Unchecking the first box also clears the second, so that checking the first again does not bring
// back an old update choice.
void TImportWndBase::CheckElemClick() {
  OverwriteElem->SetEnabled(CheckElem->Checked());
  if (!CheckElem->Checked()) OverwriteElem->SetChecked(false);
}

// Base rule for OK: a sublayer must be chosen. Overrides that need further conditions add them,
// and the spot-height window replaces this rule.
bool TImportWndBase::Check() {
  if (sublayer_ != nullptr) return true;
  MessageBox(kNoLayer, "", MB_ICONERROR);
  return false;
}

void TImportWndBase::OkClick() {
  // Resetting the modal result is what keeps the window open; Check has already shown the message.
  if (!Check()) SetModalResult(mrNone);
}

std::string TImportWndBase::ImportFileName() const { return ImportFile->Text(); }

bool TImportWndBase::SkipExisting() const { return CheckElem->Checked(); }

// Tests both boxes, so the answer is false without SkipExisting even if the second box was set
// from code without a click.
bool TImportWndBase::UpdateExisting() const { return CheckElem->Checked() && OverwriteElem->Checked(); }

// --- Layer import ---

TLayerImportWnd::TLayerImportWnd(TTvView& View, TTextExchangeForm Form, bool DocumentsOpen)
    : TImportWndBase(View, kCaption, Form == TTextExchangeForm::NumbersOnly ? kHelpNumbersOnly : kHelpCurrent,
                     "Import na podwarstwę:", "&Wybierz podwarstwę", TExchangeFolder::ImportFile),
      form_(Form) {
  AddImportFile();
  const int top = NextTop();
  RaportFile = Create<TEdit>(RightPanel, "RaportFile");
  RaportFileLabel = LabelFor(*this, *RightPanel, "RaportFileLabel", "Plik z &raportem:", kRight, top, kRightWidth, RaportFile);
  RaportFile->SetBounds(kRight, top + 18, kRightWidth - 86, 21);
  RaportFile->SetText(kDefaultReport);
  RapBtn = Create<TButton>(RightPanel, "RapBtn");
  RapBtn->SetBounds(kRight + kRightWidth - 80, top + 16, 80, 25);
  RapBtn->SetCaption("Zmień");
  RapBtn->OnClick = [this](TComponent&) { RapBtnClick(); };
  SetNextTop(top + 48);
  AddExistingBoxes();
  ImpOperat = Create<TCheckBox>(RightPanel, "ImpOperat");
  ImpOperat->SetBounds(kRight, NextTop(), kRightWidth, 20);
  ImpOperat->SetCaption("Importuj &operaty");
  ImpOperat->SetEnabled(DocumentsOpen);
  // The box is hidden, not left out, in the numbers-only form. Its 26 high row is reserved either
  // way, so both forms have the same layout.
  ImpOperat->SetVisible(Form == TTextExchangeForm::Current);
  SetNextTop(NextTop() + 26);
  PlaceButtons();
}

// Line and text sublayers are taken; any other kind of sublayer is ignored by SelectLayerClick.
bool TLayerImportWnd::Accepts(const TPodwarstwa& Sublayer) const {
  return dynamic_cast<const TPodwarstwaLiniowa*>(&Sublayer) != nullptr ||
         dynamic_cast<const TPodwarstwaTextowa*>(&Sublayer) != nullptr;
}

bool TLayerImportWnd::Check() { return TImportWndBase::Check(); }

// Uses its own folder kind, apart from the import file's, and asks before an existing file is
// chosen for overwriting.
void TLayerImportWnd::RapBtnClick() {
  TSaveDialog dialog;
  dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | ofPathMustExist);
  ChooseFile(dialog, kReportDialog, *RaportFile, TExchangeFolder::ReportFile);
}

std::string TLayerImportWnd::ReportFileName() const { return RaportFile->Text(); }

// The form is tested as well as the box, because in the numbers-only form the box is merely hidden
// and can still be enabled when the document base is open.
bool TLayerImportWnd::TakeDocuments() const {
  return form_ == TTextExchangeForm::Current && ImpOperat->Enabled() && ImpOperat->Checked();
}

// --- Texts or symbols ---

TImportTextWnd::TImportTextWnd(TTvView& View) : TImportTextWnd(View, kCaption, kHelpContext, "Wy&sokość:") {
  const int top = NextTop();
  ImportSymb = Create<TCheckBox>(RightPanel, "ImportSymb");
  ImportSymb->SetBounds(kRight, top, kRightWidth, 20);
  ImportSymb->SetCaption("&Traktuj teksty jako nazwy symboli");
  ImportSymb->OnClick = [this](TComponent&) { ImportSymbClick(); };
  ImportAllSymb = Create<TCheckBox>(RightPanel, "ImportAllSymb");
  ImportAllSymb->SetBounds(kRight + 16, top + 22, kRightWidth - 16, 20);
  ImportAllSymb->SetCaption("Importuj nieistniejące sym&bole");
  ImportAllSymb->SetEnabled(false);
  SetNextTop(top + 48);
  AddExistingBoxes();
  PlaceButtons();
}

// Shared start of the text and spot-height windows. It deliberately stops before the
// existing-element boxes and the buttons, so that the derived rows can go in between; the calling
// constructor must add both.
TImportTextWnd::TImportTextWnd(TTvView& View, const char* Caption, int HelpContext, const char* HeightCaption)
    : TImportWndBase(View, Caption, HelpContext, "Import na podwarstwę tekstową:", "&Wybierz podwarstwę tekstową",
                     TExchangeFolder::TextImportFile) {
  AddImportFile();
  const int top = NextTop();
  TextAlign = Create<TJustyfikacja>(RightPanel, "TextAlign");
  TextAlignLabel = LabelFor(*this, *RightPanel, "TextAlignLabel", "&Justyfikacja:", kRight, top, 110, TextAlign);
  TextAlign->SetBounds(kRight, top + 18, 100, 50);
  // Starts at 0, a valid number, so an untouched field passes Check.
  TextHeight = NumberEdit(*this, *RightPanel, "TextHeight", kRight + 130, top + 18, 110, 0);
  TextHeightLabel = LabelFor(*this, *RightPanel, "TextHeightLabel", HeightCaption, kRight + 130, top, 170, TextHeight);
  TextUnderline = Create<TCheckBox>(RightPanel, "TextUnderline");
  TextUnderline->SetBounds(kRight + 130, top + 46, 170, 20);
  TextUnderline->SetCaption("Po&dkreślenie");
  SetNextTop(top + 76);
}

bool TImportTextWnd::Accepts(const TPodwarstwa& Sublayer) const {
  return dynamic_cast<const TPodwarstwaTextowa*>(&Sublayer) != nullptr;
}

// Symbols take neither justification nor underline from this window, so those controls are
// disabled, while the height stays editable in both modes. The underline box keeps its tick and
// Underline() masks it; the missing-symbols box is cleared instead.
void TImportTextWnd::ImportSymbClick() {
  const bool symbols = ImportSymb->Checked();
  ImportAllSymb->SetEnabled(symbols);
  if (!symbols) ImportAllSymb->SetChecked(false);
  TextAlign->SetEnabled(!symbols);
  TextUnderline->SetEnabled(!symbols);
}

// Checks the sublayer first, then the height. The value is read only for its exception: bad text
// shows the conversion message, puts the focus in the field and refuses OK, so that Height() does
// not throw later during the import.
bool TImportTextWnd::Check() {
  if (!TImportWndBase::Check()) return false;
  try {
    (void)TextHeight->Value();
  } catch (const EConvertError& e) {
    MessageBox(e.what(), "", MB_ICONERROR);
    TextHeight->SetFocus();
    return false;
  }
  return true;
}

// Accepts lets only text sublayers through, so this is null just when nothing was chosen.
TPodwarstwaTextowa* TImportTextWnd::TextSublayer() const { return dynamic_cast<TPodwarstwaTextowa*>(Sublayer()); }

std::uint8_t TImportTextWnd::Justification() const { return TextAlign->Justyfikacja(); }

double TImportTextWnd::Height() const { return TextHeight->Value(); }

// A disabled box counts as off, which drops a tick left over from before the switch to symbols.
bool TImportTextWnd::Underline() const { return TextUnderline->Enabled() && TextUnderline->Checked(); }

// The null test is needed for the spot-height window, where the symbol boxes are not created.
// AddMissingSymbols relies on it too: its && stops before touching the other null pointer.
bool TImportTextWnd::AsSymbols() const { return ImportSymb != nullptr && ImportSymb->Checked(); }

bool TImportTextWnd::AddMissingSymbols() const { return AsSymbols() && ImportAllSymb->Checked(); }

// --- Spot heights ---

TImportPikietWnd::TImportPikietWnd(TTvView& View)
    : TImportTextWnd(View, kCaption, kHelpContext, "Wy&sokość tekstów:") {
  // Counts rows locally from 208: symbol sublayer to 284, shift to 332, symbol name and size to
  // 380. The total goes back through SetNextTop before the shared boxes are added.
  int top = NextTop();
  SymbolLayerLabel = LabelFor(*this, *RightPanel, "SymbolLayerLabel", "Import na podwarstwę z symbolami:", kRight, top,
                              kRightWidth, nullptr);
  SymbolLayerName = Create<TPanel>(RightPanel, "SymbolLayerName");
  SymbolLayerName->SetBounds(kRight, top + 18, kRightWidth, 21);
  SymbolLayerName->SetBevelOuter(TBevelCut::Lowered);
  SymbolLayerName->SetAlignment(TAlignment::LeftJustify);
  SymbolLayerName->SetCaption("");
  SelectSymbolLayer = Create<TButton>(RightPanel, "SelectSymbolLayer");
  SelectSymbolLayer->SetBounds(kRight, top + 44, kRightWidth, 25);
  SelectSymbolLayer->SetCaption("Wybierz podwarstwę z symbo&lami");
  SelectSymbolLayer->OnClick = [this](TComponent&) { SelectSymbolLayerClick(); };
  top += 76;

  ShiftLabel = LabelFor(*this, *RightPanel, "ShiftLabel", "Dodatkowe przesunięcie tekstów:", kRight, top, kRightWidth, nullptr);
  DX = NumberEdit(*this, *RightPanel, "DX", kRight + 28, top + 18, 110, 0);
  DXLabel = LabelFor(*this, *RightPanel, "DXLabel", "D&X:", kRight, top + 21, 26, DX);
  DY = NumberEdit(*this, *RightPanel, "DY", kRight + 180, top + 18, 110, 0);
  DYLabel = LabelFor(*this, *RightPanel, "DYLabel", "D&Y:", kRight + 152, top + 21, 26, DY);
  top += 48;

  SymbolName = Create<TEdit>(RightPanel, "SymbolName");
  SymbolNameLabel = LabelFor(*this, *RightPanel, "SymbolNameLabel", "Na&zwa symbolu:", kRight, top, 140, SymbolName);
  SymbolName->SetBounds(kRight, top + 18, 130, 21);
  SymbolName->SetText(kDefaultSymbol);
  // Starts at 1, unlike the other number fields, which start at 0.
  SymbolHeight = NumberEdit(*this, *RightPanel, "SymbolHeight", kRight + 150, top + 18, 110, 1);
  SymbolHeightLabel =
      LabelFor(*this, *RightPanel, "SymbolHeightLabel", "Wi&elkość symbolu:", kRight + 150, top, 150, SymbolHeight);
  SetNextTop(top + 48);

  AddExistingBoxes();
  PlaceButtons();
}

// The cast alone filters the node here, without Accepts, and a wrong node keeps the earlier
// choice. Nothing compares it with the height sublayer, so the same one may serve for both.
void TImportPikietWnd::SelectSymbolLayerClick() {
  auto* sublayer = dynamic_cast<TPodwarstwaTextowa*>(NodeOf(WarstwyTree->Selected()));
  if (sublayer == nullptr) return;
  symbolSublayer_ = sublayer;
  SymbolLayerName->SetCaption(TLayerExportWnd::SublayerCaption(*sublayer));
}

// Does not call the inherited Check, which would refuse a window where only the symbol sublayer is
// chosen. It therefore has to repeat the test of TextHeight itself.
bool TImportPikietWnd::Check() {
  // One of the two sublayers is enough.
  if (Sublayer() == nullptr && symbolSublayer_ == nullptr) {
    MessageBox(kNoLayer, "", MB_ICONERROR);
    return false;
  }
  // Stops at the first field that doesn't parse, so one OK shows one message and the focus lands
  // on that field. All four are tested even when only one of the sublayers is chosen.
  for (TFloatEdit* edit : {TextHeight, DX, DY, SymbolHeight}) {
    try {
      (void)edit->Value();
    } catch (const EConvertError& e) {
      MessageBox(e.what(), "", MB_ICONERROR);
      edit->SetFocus();
      return false;
    }
  }
  return true;
}

double TImportPikietWnd::ShiftX() const { return DX->Value(); }

double TImportPikietWnd::ShiftY() const { return DY->Value(); }

std::string TImportPikietWnd::SymbolText() const { return SymbolName->Text(); }

double TImportPikietWnd::SymbolSize() const { return SymbolHeight->Value(); }

// --- What the commands run ---

bool ImportSublayer(const TLayerImportWnd& Window, const TExchangeRunContext& Context) {
  // Without a sublayer nothing is run and the answer is true, the same as for an import without
  // errors.
  TPodwarstwa* sublayer = Window.Sublayer();
  if (sublayer == nullptr) return true;
  // Declared before the importer so that it is destroyed after it: the importer is given ui, which
  // may refer to an object held here.
  std::unique_ptr<TExchangeUi> ownUi;
  TExchangeUi& ui = ExchangeUiOf(Context, ownUi);
  const TExchangeTarget target = ExchangeTargetOf(*sublayer);
  const std::int32_t document = ActiveDocumentOf(Context);
  const std::int32_t multiplier = RoundingMultiplier(Context.Decimals);
  std::unique_ptr<TSubLayerImporter> importer;
  // Both importers share the target, files, boxes, document and multiplier. Only the current form
  // also gets the document service and the choice to import documents.
  if (Window.Form() == TTextExchangeForm::NumbersOnly)
    importer = std::make_unique<TSubLayerImporter>(target, Window.ImportFileName(), Window.ReportFileName(),
                                                   Window.SkipExisting(), Window.UpdateExisting(), document,
                                                   multiplier, ui);
  else
    importer = std::make_unique<TSubLayerImporter2>(target, Window.ImportFileName(), Window.ReportFileName(),
                                                    Window.SkipExisting(), Window.UpdateExisting(), document,
                                                    multiplier, Context.Documents, Window.TakeDocuments(), ui);
  // The import is passed as a callback together with the view and a list holding just this
  // sublayer. The callback captures the local importer by reference, so it must not be kept beyond
  // this call.
  return ImportIntoSublayers(Context.View, {sublayer}, [&] { return importer->Import(); });
}
