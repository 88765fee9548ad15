/*
 * Builds the export window's controls, turns its choices into layer descriptors when OK is pressed
 * and hands both to the DXF exporter. The constructor fills the list by walking the layer tree,
 * and each list item carries the catalogue pointer that CheckedCatalogues reads back. OK runs
 * BuildDescriptors, which picks one of three sources and lets the last status decide whether the
 * window closes. ExportLayersToDxf comes after that, while the window still lives, because the
 * exporter gets bare pointers to descriptors the window owns.
 */
#include "exchange/windows/dxfexportwnd.h"

#include <exception>
#include <set>

#include "controls/edits/kbedit.h"
#include "controls/edits/numedit.h"
#include "exchange/dxf/letters.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/dxfexport/dxfexporter.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/windows/remembered.h"
#include "exchange/windows/runcontext.h"
#include "exchange/windows/windowparts.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "view/core/tvview.h"

using namespace platform;

namespace dxfexportwnd {

constexpr int kListWidth = 220;
constexpr int kLeftWidth = kListWidth + 16;
// Left margin inside RightPanel, not a form coordinate: the panel itself starts at kLeftWidth.
constexpr int kRight = 8;
constexpr int kRightWidth = 340;
// Right edge of the fields in form coordinates, 236 + 8 + 340 = 584, which the buttons line up
// with: Cancel spans 489 to 584 and OK 388 to 483.
constexpr int kButtonsRight = kLeftWidth + kRight + kRightWidth;
constexpr int kButtonsTop = 436;

// Lays an edit and its button on one row: the edit from 8 to 258, the button from 264 to 348,
// where the full-width fields end too. The button comes back through the reference so that the
// caller can keep it and attach its click.
TEdit* FileEdit(TComponent& Owner, TWinControl& Parent, const char* Name, int Top, TButton*& Button,
                const char* ButtonName) {
  auto* edit = Owner.Create<TEdit>(&Parent, Name);
  edit->SetBounds(kRight, Top, kRightWidth - 90, 21);
  Button = Owner.Create<TButton>(&Parent, ButtonName);
  Button->SetBounds(kRight + kRightWidth - 84, Top - 2, 84, 25);
  Button->SetCaption("Zmień");
  return edit;
}

// An edit with the open and edit buttons of a file it names; the open
// dialog keeps its folder for the run when Folder is given.
TEdit* OpenEdit(TForm& Owner, TWinControl& Parent, const char* Name, int Top, TOpenEditButton*& Button,
                const char* ButtonName, const char* Title, const TExchangeFolder* Folder) {
  auto* edit = Owner.Create<TEdit>(&Parent, Name);
  // The wider button takes its room from the edit: 340 - 154 = 186, so the edit ends at 194 and
  // the button starts at 200.
  edit->SetBounds(kRight, Top, kRightWidth - 154, 21);
  edit->SetText("");
  Button = Owner.Create<TOpenEditButton>(&Parent, ButtonName);
  Button->SetBounds(kRight + kRightWidth - 148, Top - 2, 148, 25);
  auto* dialog = Owner.Create<TOpenDialog>(&Owner, std::string(ButtonName) + "Dialog");
  dialog->SetTitle(Title);
  dialog->SetFilter(exchangewindows::kAllFiles);
  dialog->SetOptions(ofHideReadOnly | ofFileMustExist | ofPathMustExist);
  Button->SetEditLine(edit);
  Button->SetOpenDialog(dialog);
  if (Folder != nullptr) {
    // Folder points at a local of the constructor, so the value is copied here; the handler below
    // runs after that local is gone.
    const TExchangeFolder which = *Folder;
    dialog->SetInitialDir(RememberedFolder(which));
    // The bare dialog pointer may be captured because the form owns the dialog as well as the
    // button. What is remembered is the dialog's InitialDir at the change, not the folder part of
    // the edit's text.
    Button->OnChange = [dialog, which](TComponent&) { RememberFolder(which, dialog->InitialDir()); };
  }
  return edit;
}

TCheckBox* Box(TComponent& Owner, TWinControl& Parent, const char* Name, const char* Caption, int Left, int Top,
               int Width, bool Checked) {
  auto* box = Owner.Create<TCheckBox>(&Parent, Name);
  box->SetBounds(Left, Top, Width, 20);
  box->SetCaption(Caption);
  // The state is set before the caller can attach an OnClick, so a starting value runs no handler;
  // the constructor calls those it needs itself.
  box->SetChecked(Checked);
  return box;
}

// A layer counts when either of the two lowest bits of its type mask is set: a mask of 6 gives 6 &
// 3 = 2 and counts, a mask of 4 gives 0 and does not. DescriptorsFromCatalogues uses the same
// test, and the two must agree, or a listed catalogue could yield no descriptor.
bool HoldsVectorLayers(TKatalogWarstw& Catalogue) {
  for (int i = 0; i < Catalogue.GetCount(); ++i)
    if (auto* layer = dynamic_cast<TWarstwa*>(Catalogue.GetItem(i)); layer != nullptr && (layer->GetTypeMask() & 3) != 0)
      return true;
  return false;
}

// The statuses after which the window may close.
bool Closes(int Status) { return Status == kDxfDescrFound || Status == kDxfDescrSkip || Status == kDxfDescrSkipQuiet; }

}  // namespace dxfexportwnd

TLayerDXFExportWnd::TLayerDXFExportWnd(TTvView& View) : area_(&View) {
  using namespace dxfexportwnd;
  using exchangewindows::LabelFor;
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetPosition(TPosition::ScreenCenter);
  SetBorderStyle(TFormBorderStyle::Dialog);

  LeftPanel = Create<TPanel>(this, "LeftPanel");
  LeftPanel->SetBevelOuter(TBevelCut::None);
  LeftPanel->SetCaption("");
  LeftPanel->SetBounds(0, 0, kLeftWidth, kButtonsTop - 4);
  RightPanel = Create<TPanel>(this, "RightPanel");
  RightPanel->SetBevelOuter(TBevelCut::None);
  RightPanel->SetCaption("");
  RightPanel->SetBounds(kLeftWidth, 0, kRightWidth + 16, kButtonsTop - 4);
  List = Create<TListBox>(LeftPanel, "List");
  ListLabel = LabelFor(*this, *LeftPanel, "ListLabel", "&Eksportowane katalogi :", 8, 8, kListWidth, List);
  List->SetBounds(8, 26, kListWidth, kButtonsTop - 38);
  List->SetCheckable(true);
  // A view without a root leaves the list empty; the window still opens.
  if (View.Root() != nullptr) FillList(*View.Root());

  const TExchangeFolder descrFolder = TExchangeFolder::DxfLayersDescription;
  DescrFile = OpenEdit(*this, *RightPanel, "DescrFile", 26, DescrOE, "DescrOE", kDescrDialog, &descrFolder);
  DescrFileLabel = LabelFor(*this, *RightPanel, "DescrFileLabel", "Nazwa pliku z opisem &warstw:", kRight, 8,
                            kRightWidth, DescrFile);

  ExportFile = FileEdit(*this, *RightPanel, "ExportFile", 76, Button2, "Button2");
  ExportFileLabel = LabelFor(*this, *RightPanel, "ExportFileLabel", "Nazwa pliku gdzie będą eksportowane &dane:",
                             kRight, 58, kRightWidth, ExportFile);
  ExportFile->SetText(kDefaultExportFile);
  Button2->OnClick = [this](TComponent&) { Button2Click(); };

  PrimaryFile = FileEdit(*this, *RightPanel, "PrimaryFile", 126, PrimaryFileBtn, "PrimaryFileBtn");
  PrimaryFileLabel = LabelFor(*this, *RightPanel, "PrimaryFileLabel", "Nazwa pie&rwotnego pliku:", kRight, 108,
                              kRightWidth, PrimaryFile);
  PrimaryFile->SetText(kDefaultPrimaryFile);
  PrimaryFileBtn->OnClick = [this](TComponent&) { PrimaryFileBtnClick(); };

  Scale = Create<TIntegerEdit>(RightPanel, "Scale");
  Scale->SetMin(1);
  Scale->SetMax(100000000);
  Scale->SetBounds(kRight + 70, 156, 90, 21);
  Scale->SetValue(kDefaultScale);
  ScaleLabel = LabelFor(*this, *RightPanel, "ScaleLabel", "S&kala  1:", kRight, 159, 60, Scale);

  ExportSymbolsDef = Box(*this, *RightPanel, "ExportSymbolsDef", "Eksportować definicje &symboli", kRight, 188, 200,
                         true);
  ExportLinesDef = Box(*this, *RightPanel, "ExportLinesDef", "definicje &linii", kRight + 210, 188,
                       kRightWidth - 210, true);
  ExportSymbol = Box(*this, *RightPanel, "ExportSymbol", "Eksportować s&ymbole", kRight, 214, kRightWidth, true);
  const TExchangeFolder symFolder = TExchangeFolder::DxfSymbolTrans;
  SymFile = OpenEdit(*this, *RightPanel, "SymFile", 254, SymOE, "SymOE", kSymDialog, &symFolder);
  SymFileLabel = LabelFor(*this, *RightPanel, "SymFileLabel", "Nazwa pliku do &transkrypcji nazw symboli:", kRight,
                          236, kRightWidth, SymFile);
  EliminationSymbol = Box(*this, *RightPanel, "EliminationSymbol", "Eliminacja sy&mboli", kRight, 282, kRightWidth,
                          false);
  ExportLine = Box(*this, *RightPanel, "ExportLine", "Eksportować typy li&nii", kRight, 310, kRightWidth, true);
  LineFile = OpenEdit(*this, *RightPanel, "LineFile", 350, LineOE, "LineOE", kLineDialog, nullptr);
  LineFileLabel = LabelFor(*this, *RightPanel, "LineFileLabel", "Nazwa pliku do transkrypcji typów l&inii:", kRight,
                           332, kRightWidth, LineFile);
  EliminationLine = Box(*this, *RightPanel, "EliminationLine", "Elimin&acja typów linii", kRight, 378, kRightWidth,
                        true);
  FromArea = Box(*this, *RightPanel, "FromArea", "Eksport z podanego o&bszaru", kRight, 404, kRightWidth, false);
  FromArea->OnClick = [this](TComponent&) { FromAreaClick(); };
  ExportSymbolsDef->OnClick = [this](TComponent&) { ExportSymbolsDefClick(); };
  ExportLinesDef->OnClick = [this](TComponent&) { ExportLinesDefClick(); };
  // Both definition boxes start checked, so these calls grey the name options from the start. They
  // must come after every control they touch has been created.
  ExportSymbolsDefClick();
  ExportLinesDefClick();

  HelpButton = Create<TBitBtn>(this, "HelpButton");
  HelpButton->SetKind(TBitBtnKind::Help);
  HelpButton->SetCaption("&Pomoc");
  HelpButton->SetBounds(8, kButtonsTop, 90, 25);
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(kButtonsRight - 196, kButtonsTop, 95, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  // OK asks to close by default; OkClick takes that back with mrNone when the descriptors could
  // not be built.
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TComponent&) { OkClick(); };
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(kButtonsRight - 95, kButtonsTop, 95, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetClientWidth(kButtonsRight + 8);
  SetClientHeight(kButtonsTop + 33);
  SetActiveControl(List);
}

TLayerDXFExportWnd::~TLayerDXFExportWnd() = default;

// Walks the tree depth first, so the list keeps tree order. A catalogue is tested for before a
// group and is not descended into, and a layer that is also a group is passed over as well.
void TLayerDXFExportWnd::FillList(TGrupaWarstw& Group) {
  for (int i = 0; i < Group.GetCount(); ++i) {
    TWarstwaOgolna* node = Group.GetItem(i);
    if (auto* catalogue = dynamic_cast<TKatalogWarstw*>(node)) {
      if (dxfexportwnd::HoldsVectorLayers(*catalogue)) List->Items().Add(catalogue->Name, catalogue);
    } else if (auto* group = dynamic_cast<TGrupaWarstw*>(node);
               group != nullptr && dynamic_cast<TWarstwa*>(node) == nullptr) {
      FillList(*group);
    }
  }
}

// The unchecked cast relies on FillList, which stores a TKatalogWarstw with every item. Other code
// adding items to the list must store the same type.
std::vector<TKatalogWarstw*> TLayerDXFExportWnd::CheckedCatalogues() const {
  std::vector<TKatalogWarstw*> checked;
  for (int i = 0; i < List->Items().Count(); ++i)
    if (List->Checked(i)) checked.push_back(static_cast<TKatalogWarstw*>(List->Items().Objects(i)));
  return checked;
}

// The pointers stay the window's: they are valid until the next BuildDescriptors clears the list
// or the window is destroyed.
std::vector<TDXFEIDescr*> TLayerDXFExportWnd::DescriptorList() const {
  std::vector<TDXFEIDescr*> list;
  list.reserve(descriptors_.size());
  for (const auto& d : descriptors_) list.push_back(d.get());
  return list;
}

const TClip* TLayerDXFExportWnd::Area() const { return area_.AreaFor(*FromArea); }
std::string TLayerDXFExportWnd::ExportFileName() const { return ExportFile->Text(); }
std::string TLayerDXFExportWnd::PrimaryFileName() const { return PrimaryFile->Text(); }
std::string TLayerDXFExportWnd::SymFileName() const { return SymFile->Text(); }
std::string TLayerDXFExportWnd::LineFileName() const { return LineFile->Text(); }

// Reading the field can throw on text that is no number, and zero or a negative number is refused
// too, so callers get a positive denominator: 500 gives 500, while 0 or an empty field gives 1000.
std::int32_t TLayerDXFExportWnd::ScaleValue() const {
  try {
    const std::int32_t value = Scale->Value();
    return value > 0 ? value : kDefaultScale;
  } catch (const std::exception&) {
    return kDefaultScale;
  }
}

bool TLayerDXFExportWnd::ExportSymbols() const { return ExportSymbol->Checked(); }
bool TLayerDXFExportWnd::EliminateSymbols() const { return EliminationSymbol->Checked(); }
bool TLayerDXFExportWnd::ExportLines() const { return ExportLine->Checked(); }
bool TLayerDXFExportWnd::EliminateLines() const { return EliminationLine->Checked(); }
bool TLayerDXFExportWnd::ExportSymbolsDefinitions() const { return ExportSymbolsDef->Checked(); }
bool TLayerDXFExportWnd::ExportLinesDefinitions() const { return ExportLinesDef->Checked(); }

void TLayerDXFExportWnd::FromAreaClick() { area_.BoxClicked(*FromArea); }

void TLayerDXFExportWnd::Button2Click() {
  TSaveDialog dialog;
  // The output file may be new, so only its path must exist, and an existing file is asked about
  // before it is chosen.
  dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | ofPathMustExist);
  exchangewindows::ChooseFile(dialog, kExportDialog, *ExportFile, TExchangeFolder::DxfExportFile);
}

void TLayerDXFExportWnd::PrimaryFileBtnClick() {
  TOpenDialog dialog;
  dialog.SetOptions(ofHideReadOnly | ofFileMustExist | ofPathMustExist);
  exchangewindows::ChooseFile(dialog, kPrimaryDialog, *PrimaryFile, TExchangeFolder::DxfPrimaryFile, kPrimaryFilter);
}

// Only the enabling changes; checks and texts stay. ExportSymbols() can therefore be true while
// its box is greyed, as it is when the window opens, and the exporter receives both settings.
void TLayerDXFExportWnd::ExportSymbolsDefClick() {
  const bool on = !ExportSymbolsDef->Checked();
  for (TControl* control : {static_cast<TControl*>(ExportSymbol), static_cast<TControl*>(EliminationSymbol),
                            static_cast<TControl*>(SymFile), static_cast<TControl*>(SymOE)})
    control->SetEnabled(on);
}

void TLayerDXFExportWnd::ExportLinesDefClick() {
  const bool on = !ExportLinesDef->Checked();
  for (TControl* control : {static_cast<TControl*>(ExportLine), static_cast<TControl*>(EliminationLine),
                            static_cast<TControl*>(LineFile), static_cast<TControl*>(LineOE)})
    control->SetEnabled(on);
}

// Handles one description line by the status its reader returns. Status leaves with the latest
// result, which the callers return in the end, and Quiet must be the same variable for all lines
// of one run.
bool TLayerDXFExportWnd::TakeLine(const std::string& Line, const std::string& FileName,
                                  const std::vector<TKatalogWarstw*>& Checked, int& Status, int& Quiet) {
  std::unique_ptr<TDXFEIDescr> d = ReadDXFLayersDescr(Line, Checked, Status, Quiet);
  switch (Status) {
    case kDxfDescrFound:
      // The descriptor joins the list at once, even if a later line fails; BuildDescriptors then
      // clears the whole list.
      descriptors_.push_back(std::move(d));
      return true;
    case kDxfDescrBadLine:
      MessageBox((FileName.empty() ? std::string("Błąd w opisie warstw.") : "Błąd w pliku: " + FileName) +
                     "\r\nLinia: " + Line,
                 "", MB_ICONERROR);
      return false;
    case kDxfDescrSkipQuiet:
      // Kept in the caller's variable, so the reader gets it back with every later line of this
      // run.
      Quiet = kDxfDescrSkipQuiet;
      return true;
    case kDxfDescrSkip:
      return true;
    default:
      return false;
  }
}

// Returns the status of the last line read, not the worst one. A file that yields no lines keeps
// the starting kDxfDescrFound, so the window closes without descriptors.
int TLayerDXFExportWnd::DescriptorsFromFile(const std::string& FileName, const std::vector<TKatalogWarstw*>& Checked) {
  TNameFile file(FileName);
  if (!file.Open()) {
    MessageBox(kNoDescrFile, "", MB_ICONERROR);
    return kDxfDescrStop;
  }
  int status = kDxfDescrFound;
  int quiet = 0;
  std::string line;
  while (file.NextLine(line))
    if (!TakeLine(line, FileName, Checked, status, quiet)) break;
  // Asked before Close, and it overrides the line status: NextLine also ends the loop when reading
  // breaks off, and a part of the file must not pass for the whole.
  const bool failed = file.Failed();
  file.Close();
  if (failed) {
    MessageBox(kDxfReadError + FileName, "", MB_ICONERROR);
    return kDxfDescrStop;
  }
  return status;
}

int TLayerDXFExportWnd::DescriptorsFromLines(const std::vector<std::string>& Lines,
                                             const std::vector<TKatalogWarstw*>& Checked) {
  int status = kDxfDescrFound;
  int quiet = 0;
  for (const std::string& line : Lines) {
    // Blank lines are passed over as in a file.
    if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    // The empty file name makes TakeLine word its message for the temporary lines instead of a
    // file.
    if (!TakeLine(line, "", Checked, status, quiet)) break;
  }
  return status;
}

// Feeds each distinct layer name to the line reader as if it were a description line holding
// nothing else. No checked catalogue gives kDxfDescrFound and no descriptors.
int TLayerDXFExportWnd::DescriptorsFromCatalogues(const std::vector<TKatalogWarstw*>& Checked) {
  int status = kDxfDescrFound;
  // A name already described binds its line and text layers of every
  // checked catalogue at once; describing it again would export them twice.
  std::set<std::string> described;
  for (TKatalogWarstw* catalogue : Checked) {
    for (int i = 0; i < catalogue->GetCount(); ++i) {
      auto* layer = dynamic_cast<TWarstwa*>(catalogue->GetItem(i));
      if (layer == nullptr || (layer->GetTypeMask() & 3) == 0) continue;
      // Names are compared in upper case: "Woda" in one catalogue and "WODA" in another give one
      // descriptor, made from the first spelling met.
      if (!described.insert(UpperCase(layer->Name)).second) continue;
      int quiet = 0;
      std::unique_ptr<TDXFEIDescr> d = ReadDXFLayersDescr(layer->Name, Checked, status, quiet);
      // Unlike TakeLine, which goes on after a skipped line, this ends the whole walk at the first
      // status other than found.
      if (status != kDxfDescrFound) return status;
      descriptors_.push_back(std::move(d));
    }
  }
  return status;
}

bool TLayerDXFExportWnd::BuildDescriptors() {
  // OK can be pressed again after a failed try, and leftovers of that try would be exported twice.
  descriptors_.clear();
  const std::vector<TKatalogWarstw*> checked = CheckedCatalogues();
  const std::string descrFile = DescrFile->Text();
  int status = kDxfDescrFound;
  try {
    // The field's text selects the source: empty means the checked catalogues, exactly kTemporary
    // means TemporaryLines, and other text is taken as a file name.
    if (descrFile.empty())
      status = DescriptorsFromCatalogues(checked);
    else if (descrFile == kTemporary)
      status = DescriptorsFromLines(TemporaryLines, checked);
    else
      status = DescriptorsFromFile(descrFile, checked);
  } catch (const std::exception& e) {
    // Descriptors added before the exception are dropped, so a window that stays open holds none.
    descriptors_.clear();
    MessageBox(e.what(), "", MB_ICONERROR);
    return false;
  }
  // A skip on the last line closes the window just as a found layer does; a bad line or a stop
  // falls through to the clearing below.
  if (dxfexportwnd::Closes(status)) return true;
  descriptors_.clear();
  return false;
}

void TLayerDXFExportWnd::OkClick() {
  if (!BuildDescriptors()) SetModalResult(mrNone);
}

// Call it with a window whose OK succeeded, and keep that window alive until this returns: the
// descriptors are borrowed from it. Errors of the exporter are not caught here.
void ExportLayersToDxf(const TLayerDXFExportWnd& Window, const TExchangeRunContext& Context) {
  TDxfExportSettings settings;
  settings.OutputFile = Window.ExportFileName();
  settings.PrimaryFile = Window.PrimaryFileName();
  settings.SymbolTransFile = Window.SymFileName();
  settings.LineTransFile = Window.LineFileName();
  settings.ExportSymbols = Window.ExportSymbols();
  settings.EliminateSymbols = Window.EliminateSymbols();
  settings.ExportLineTypes = Window.ExportLines();
  settings.EliminateLineTypes = Window.EliminateLines();
  settings.Scale = Window.ScaleValue();
  settings.Decimals = ExchangeDecimals(Context.Decimals);
  settings.Letters = DxfLettersStandard(Context.DxfLetters);
  settings.SymbolDefinitions = Window.ExportSymbolsDefinitions();
  settings.LineDefinitions = Window.ExportLinesDefinitions();
  // Declared before the exporter so that it is destroyed after it: whatever interface ExchangeUiOf
  // places here has to outlast the exporter using it.
  std::unique_ptr<TExchangeUi> ownUi;
  TDXFLayerExporter exporter(Window.DescriptorList(), Window.Area(), settings, ExchangeUiOf(Context, ownUi));
  exporter.Export();
}
