/*
 * Turns the DXF export window into an import window and runs the import with the choices made
 * there. ScanDXF fills four tables (symbols, line types, layers holding lines, layers holding
 * texts) keyed by upper-case DXF name. The "Twórz" handlers scan first, start a table from the
 * file named in its field and open it in an editor; a changed DXF name empties all four. OK turns
 * the layer assignment into descriptors, which ImportLayersFromDxf hands to the importer, so that
 * function has to run after a successful OK, while the window still exists.
 */
#include "exchange/windows/dxfimportwnd.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "controls/edits/kbedit.h"
#include "controls/edits/numedit.h"
#include "exchange/dxf/dxfreader.h"
#include "exchange/dxf/letters.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/dxfimport/dxfimporter.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/windows/runcontext.h"
#include "exchange/windows/symboltranswnd.h"
#include "exchange/windows/windowparts.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/text/tokenizer.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace dxfimportwnd {

constexpr int kListWidth = 220;
constexpr int kLeftWidth = kListWidth + 16;
constexpr int kRight = 8;
constexpr int kRightWidth = 410;
// A file field with its open-and-edit buttons and "Twórz".
constexpr int kCreateWidth = 64;
constexpr int kOpenEditWidth = 148;
// The 12 is two gaps of 6: the field gets 410 - 148 - 64 - 12 = 186, so a row runs field 8 to 194,
// open-and-edit 200 to 348, "Twórz" 354 to 418. A wider button therefore narrows the field and the
// row keeps its right edge.
constexpr int kFieldWidth = kRightWidth - kOpenEditWidth - kCreateWidth - 12;
constexpr int kButtonsRight = kLeftWidth + kRight + kRightWidth;

// Captions without their "&" (controls the window hides keep no letter).
std::string Plain(const std::string& Caption) {
  std::string plain;
  for (std::size_t i = 0; i < Caption.size(); ++i) {
    // Drops an "&" that marks a letter: "&Eksport" gives "Eksport". Of a doubled "&&" the first
    // stays and the second goes, so "A && B" gives "A & B"; an "&" at the very end stays, having
    // no letter to mark.
    if (Caption[i] == '&' && i + 1 < Caption.size() && Caption[i + 1] != '&') continue;
    plain += Caption[i];
  }
  return plain;
}

TCheckBox* Box(TComponent& Owner, TWinControl& Parent, const char* Name, const char* Caption, bool Checked) {
  auto* box = Owner.Create<TCheckBox>(&Parent, Name);
  box->SetCaption(Caption);
  box->SetChecked(Checked);
  return box;
}

// The counts of a scan by upper-case name (the import compares names so),
// names that differ only in letter case added together.
std::map<std::string, std::int32_t> ByUpperName(const std::map<std::string, std::int32_t>& Found) {
  std::map<std::string, std::int32_t> names;
  for (const auto& [name, count] : Found) {
    std::int32_t& sum = names[UpperCase(name)];
    // Stops at INT32_MAX instead of overflowing, which would be undefined for a signed type. The
    // test subtracts rather than adds for the same reason: with sum 2147483640 and count 10, 10 >
    // 7 holds and the sum becomes 2147483647.
    sum = count > INT32_MAX - sum ? INT32_MAX : sum + count;
  }
  return names;
}

}  // namespace dxfimportwnd

void ApplyTransFile(TStrSOList& Table, const std::string& FileName) {
  // Emptied before the file is opened, so names left from an earlier start or edit do not survive
  // beside those of the file.
  for (std::int32_t i = 0; i < Table.Count(); ++i) static_cast<TTransEntry*>(Table.Items(i))->Value.clear();
  TNameFile file(FileName);
  if (!file.Open()) return;
  std::string line;
  while (file.NextLine(line)) {
    TTokenizer t;
    t.Init(line);
    std::string program;
    std::string dxf;
    if (!t.NextToken(program) || !t.NextToken(dxf)) continue;
    // The table is sorted with one entry per name.
    std::int32_t at = 0;
    // The key is put in upper case because ScanDXF stores the names so. A DXF name the scan did
    // not meet is passed over, and when two lines give the same DXF name the later one wins,
    // unlike in ApplyDescrFile.
    if (Table.Find(UpperCase(dxf), at)) static_cast<TTransEntry*>(Table.Items(at))->Value = UpperCase(program);
  }
  file.Close();
}

TLayerDXFImportWnd::TLayerDXFImportWnd(TTvView& View) : TLayerDXFImportWnd(View, nullptr, nullptr) {}

TLayerDXFImportWnd::TLayerDXFImportWnd(TTvView& View, TStrSOList& Symbols, TStrSOList& LineTypes)
    : TLayerDXFImportWnd(View, &Symbols, &LineTypes) {}

// Both public constructors end here, a null table meaning that the window makes its own. The base
// constructor has already built the shared controls, so the body only hides, renames, rewires and
// adds.
TLayerDXFImportWnd::TLayerDXFImportWnd(TTvView& View, TStrSOList* Symbols, TStrSOList* LineTypes)
    : TLayerDXFExportWnd(View), view_(View) {
  using namespace dxfimportwnd;
  if (Symbols == nullptr) {
    ownSymbols_ = std::make_unique<TStrSOList>(100);
    Symbols = ownSymbols_.get();
  }
  if (LineTypes == nullptr) {
    ownLineTypes_ = std::make_unique<TStrSOList>(100);
    LineTypes = ownLineTypes_.get();
  }
  // The rest of the class goes through these two pointers and need not know who owns the tables;
  // the unique_ptr members serve only to free the window's own.
  symbols_ = Symbols;
  lineTypes_ = LineTypes;
  SetCaption(kImportCaption);
  SetHelpContext(kImportHelpContext);

  // The export's own choices are not asked; the transcription fields are
  // open (no definitions are written on import).
  for (TControl* control :
       {static_cast<TControl*>(FromArea), static_cast<TControl*>(ExportFile), static_cast<TControl*>(ExportFileLabel),
        static_cast<TControl*>(Button2), static_cast<TControl*>(ExportSymbol), static_cast<TControl*>(ExportLine),
        static_cast<TControl*>(EliminationLine), static_cast<TControl*>(ExportSymbolsDef),
        static_cast<TControl*>(ExportLinesDef)}) {
    control->SetVisible(false);
    control->SetCaption(Plain(control->Caption()));
  }
  ExportSymbolsDef->SetChecked(false);
  ExportLinesDef->SetChecked(false);
  ExportSymbolsDefClick();
  ExportLinesDefClick();

  ListLabel->SetCaption("&Import do katalogów:");
  PrimaryFileLabel->SetCaption("Nazwa importowa&nego pliku:");
  LineFileLabel->SetCaption("Nazwa pliku do transkrypcji t&ypów linii:");
  PrimaryFileBtn->OnClick = [this](TComponent&) { ImportFileBtnClick(); };

  // Click is captured by value because the handler is called long after the constructor's
  // parameters are gone. Passing a member pointer lets one lambda make all three buttons.
  auto createButton = [this](const char* Name, void (TLayerDXFImportWnd::*Click)()) {
    auto* button = Create<TButton>(RightPanel, Name);
    button->SetCaption("Twórz");
    button->OnClick = [this, Click](TComponent&) { (this->*Click)(); };
    return button;
  };
  CreateBtnLay = createButton("CreateBtnLay", &TLayerDXFImportWnd::CreateBtnLayClick);
  CreateBtnSym = createButton("CreateBtnSym", &TLayerDXFImportWnd::CreateBtnSymClick);
  CreateBtnLin = createButton("CreateBtnLin", &TLayerDXFImportWnd::CreateBtnLinClick);
  TextCoord = Box(*this, *RightPanel, "TextCoord", "Import &justyfikacji", true);
  CheckElem = Box(*this, *RightPanel, "CheckElem", "Nie &dodawaj elementów już istniejących", false);
  OverwriteElem = Box(*this, *RightPanel, "OverwriteElem", "&Uaktualnij istniejące elementy", false);
  // Disabled at first because CheckElem starts unticked; the handler below then keeps the two in
  // step.
  OverwriteElem->SetEnabled(false);
  CheckElem->OnClick = [this](TComponent&) { OverwriteElem->SetEnabled(CheckElem->Checked()); };
  CanImportAttrib = Box(*this, *RightPanel, "CanImportAttrib", "Import tekstów z &atrybutów", true);

  // A field showing the temporary settings has no file to open or edit.
  for (auto [edit, button] : {std::pair{DescrFile, DescrOE}, std::pair{SymFile, SymOE}, std::pair{LineFile, LineOE}}) {
    // Plain local copies, since a lambda cannot capture structured bindings before C++20. They are
    // captured by value, as the handler outlives the loop.
    TEdit* field = edit;
    TOpenEditButton* openEdit = button;
    field->OnChange = [field, openEdit](TComponent&) { openEdit->SetEnabled(field->Text() != kTemporary); };
  }
  // Connected only after symbols_ and lineTypes_ are set, because ForgetScan goes through both
  // pointers.
  PrimaryFile->OnChange = [this](TComponent&) { ForgetScan(); };
  PrimaryFile->SetText("");
  OkButton->OnClick = [this](TComponent&) { ImportOkClick(); };
  // Comes after the last Create: Arrange places the added controls as well as the inherited ones
  // and would meet null pointers earlier.
  Arrange();
  SetActiveControl(List);
}

// Defined here, where TStrSOList is a complete type: the header forward-declares it, and the
// unique_ptr members need its full definition to delete it.
TLayerDXFImportWnd::~TLayerDXFImportWnd() = default;

// Gives the kept and the added controls their places from the top down, so the window's height
// follows from the rows. It replaces the bounds the export window had set.
void TLayerDXFImportWnd::Arrange() {
  using namespace dxfimportwnd;
  PrimaryFileLabel->SetBounds(kRight, 8, kRightWidth, 16);
  PrimaryFile->SetBounds(kRight, 26, kRightWidth - 90, 21);
  PrimaryFileBtn->SetBounds(kRight + kRightWidth - 84, 24, 84, 25);
  // The running top of the next row. Three rows of 50 take it from 58 to 208, and the scale row to
  // 240, where the boxes begin; the buttons then lie at 366 and the client area is 399 high.
  int top = 58;
  for (auto [label, edit, openEdit, create] :
       {std::tuple{DescrFileLabel, DescrFile, DescrOE, CreateBtnLay},
        std::tuple{SymFileLabel, SymFile, SymOE, CreateBtnSym},
        std::tuple{LineFileLabel, LineFile, LineOE, CreateBtnLin}}) {
    label->SetBounds(kRight, top, kRightWidth, 16);
    edit->SetBounds(kRight, top + 18, kFieldWidth, 21);
    openEdit->SetBounds(kRight + kFieldWidth + 6, top + 16, kOpenEditWidth, 25);
    create->SetBounds(kRight + kRightWidth - kCreateWidth, top + 16, kCreateWidth, 25);
    top += 50;
  }
  ScaleLabel->SetBounds(kRight, top + 5, 60, 16);
  Scale->SetBounds(kRight + 70, top + 2, 90, 21);
  top += 32;
  EliminationSymbol->SetBounds(kRight, top, kRightWidth, 20);
  TextCoord->SetBounds(kRight, top + 24, kRightWidth, 20);
  CheckElem->SetBounds(kRight, top + 48, kRightWidth, 20);
  // Set in by 16 to show that it depends on the box above it.
  OverwriteElem->SetBounds(kRight + 16, top + 70, kRightWidth - 16, 20);
  CanImportAttrib->SetBounds(kRight, top + 94, kRightWidth, 20);
  const int buttonsTop = top + 126;
  LeftPanel->SetBounds(0, 0, kLeftWidth, buttonsTop - 4);
  List->SetBounds(8, 26, kListWidth, buttonsTop - 38);
  RightPanel->SetBounds(kLeftWidth, 0, kRightWidth + 16, buttonsTop - 4);
  HelpButton->SetBounds(8, buttonsTop, 90, 25);
  OkButton->SetBounds(kButtonsRight - 196, buttonsTop, 95, 25);
  CancelButton->SetBounds(kButtonsRight - 95, buttonsTop, 95, 25);
  SetClientWidth(kButtonsRight + 8);
  SetClientHeight(buttonsTop + 33);
}

bool TLayerDXFImportWnd::ImportJustification() const { return TextCoord->Checked(); }
bool TLayerDXFImportWnd::SkipExisting() const { return CheckElem->Checked(); }
// Asks for both boxes, because a disabled OverwriteElem can still carry a tick from before
// CheckElem was cleared.
bool TLayerDXFImportWnd::UpdateExisting() const { return CheckElem->Checked() && OverwriteElem->Checked(); }
bool TLayerDXFImportWnd::ImportAttributes() const { return CanImportAttrib->Checked(); }

// Also empties tables that belong to the caller, since symbols_ and lineTypes_ may point to those.
// Fields naming a real file keep it, so the same transcription can serve the next DXF file; only
// the temporary mark goes, as the settings it stood for were keyed by the old file's names.
void TLayerDXFImportWnd::ForgetScan() {
  scanned_ = false;
  symbols_->Clear();
  lineTypes_->Clear();
  linear_.clear();
  texts_.clear();
  for (TEdit* field : {DescrFile, SymFile, LineFile})
    if (field->Text() == kTemporary) field->SetText("");
}

void TLayerDXFImportWnd::ImportFileBtnClick() {
  TOpenDialog dialog;
  dialog.SetOptions(ofHideReadOnly | ofFileMustExist | ofPathMustExist);
  exchangewindows::ChooseFile(dialog, kImportFileDialog, *PrimaryFile, TExchangeFolder::DxfPrimaryFile,
                              kPrimaryFilter);
}

bool TLayerDXFImportWnd::ScanDXF() {
  // Later calls cost nothing and, more importantly, leave the tables alone, so edits made in one
  // editor are still there when another is opened.
  if (scanned_) return true;
  const std::string name = PrimaryFile->Text();
  if (name.empty()) {
    MessageBox(kNoFile, "", MB_ICONERROR);
    return false;
  }
  // The scan goes into a local result, and the tables are touched only once it has succeeded.
  // After a failure scanned_ stays false and the next call reads the file again.
  TDxfScanResult found;
  {
    // The inner block ends the hourglass before a message box can appear.
    THourGlassScope hourglass;
    found = ScanDxfFile(name, ImportAttributes());
  }
  if (!found.Ok()) {
    MessageBox(found.Message, "", MB_ICONERROR);
    return false;
  }
  symbols_->Clear();
  lineTypes_->Clear();
  linear_.clear();
  texts_.clear();
  // Every program name starts empty. Line types "Dash" with 3 uses and "DASH" with 4 become one
  // entry "DASH" with 7.
  for (const auto& [type, count] : dxfimportwnd::ByUpperName(found.LineTypes))
    lineTypes_->Add(std::make_unique<TLineTrans>(type, "", count));
  for (const auto& [symbol, count] : dxfimportwnd::ByUpperName(found.Symbols))
    symbols_->Add(std::make_unique<TSymbolTrans>(symbol, "", count));
  // Sorted before anyone searches them: ApplyTransFile looks names up with Find, which relies on
  // the order.
  lineTypes_->Sort();
  symbols_->Sort();
  // An empty Layer means "not assigned yet", the state ApplyDescrFile and FillTemporaryLines test
  // for. The flag tells the line role from the text role; a DXF layer with both kinds of element
  // gets an entry in each list and can be assigned separately.
  for (const auto& [layer, count] : dxfimportwnd::ByUpperName(found.LinearLayers))
    linear_[layer] = {true, "", 0, count};
  for (const auto& [layer, count] : dxfimportwnd::ByUpperName(found.TextLayers)) texts_[layer] = {false, "", 0, count};
  scanned_ = true;
  return true;
}

void TLayerDXFImportWnd::EditTransTable(bool LineTypes) {
  // The scan comes first because it clears and refills the table; a transcription applied before
  // it would be lost.
  if (!ScanDXF()) return;
  TEdit& field = LineTypes ? *LineFile : *SymFile;
  TStrSOList& table = LineTypes ? *lineTypes_ : *symbols_;
  const std::string fileName = field.Text();
  // A named file is read again at each opening and replaces the program names in the table. With
  // an empty or temporary field the table keeps what the last edit left.
  if (!fileName.empty() && fileName != kTemporary) ApplyTransFile(table, fileName);
  if (table.Count() == 0) {
    MessageBox(LineTypes ? kNoLineTypes : kNoSymbols, "", MB_ICONINFORMATION);
    return;
  }
  auto editor = MakeForm<TSymbolTransWnd>(table, fileName);
  if (LineTypes)
    editor->ShowLineTypes(LineManager());
  else
    editor->ShowSymbols(SymbolManager());
  // The mark is set only after OK and only in an empty field, so a file name is not overwritten.
  if (editor->ShowModal() == mrOk && field.Text().empty()) field.SetText(kTemporary);
}

void TLayerDXFImportWnd::CreateBtnSymClick() { EditTransTable(false); }

void TLayerDXFImportWnd::CreateBtnLinClick() { EditTransTable(true); }

// A line holds a program layer, a DXF layer and optionally a sublayer number. Earlier assignments
// are dropped first, then lines are taken in file order, and for each role the first one that fits
// wins.
void TLayerDXFImportWnd::ApplyDescrFile(const std::string& FileName, const std::vector<TKatalogWarstw*>& Checked) {
  for (TDxfLayerList* list : {&linear_, &texts_})
    for (auto& [name, descr] : *list) {
      descr.Layer.clear();
      descr.Sublayer = 0;
    }
  TNameFile file(FileName);
  if (!file.Open()) return;
  // "-" kept the DXF layer out when the table was saved, and still does;
  // the line does not say which role it kept out, so it takes the roles no
  // layer of the file was given to.
  std::vector<std::pair<std::string, std::int32_t>> keptOut;
  std::string line;
  while (file.NextLine(line)) {
    TTokenizer t;
    t.Init(line);
    std::string program;
    std::string dxf;
    if (!t.NextToken(program) || !t.NextToken(dxf)) continue;
    std::int32_t number = 0;
    // A missing, unreadable or negative number counts as sublayer 0.
    if (!t.NextInt(number) || number < 0) number = 0;
    const std::string key = UpperCase(dxf);
    if (program == kDxfKeepOut) {
      keptOut.emplace_back(key, number);
      continue;
    }
    for (TDxfLayerList* list : {&linear_, &texts_}) {
      // One line may serve either role or both, depending on what the program layer is among the
      // checked catalogues. If ROADS holds lines and texts and "DROGI ROADS 2" names a line layer
      // only, the line role gets DROGI with sublayer 2 and the text role stays open for another
      // line.
      auto at = list->find(key);
      if (at == list->end() || !at->second.Layer.empty()) continue;
      if (DxfLayerOfKind(Checked, program, at->second.Linear) != nullptr) {
        at->second.Layer = UpperCase(program);
        at->second.Sublayer = number;
      }
    }
  }
  file.Close();
  // Done after the whole file, so the place of a "-" line does not matter: in the example above "-
  // ROADS" would keep out only the texts, even if it stood first.
  for (const auto& [key, number] : keptOut)
    for (TDxfLayerList* list : {&linear_, &texts_})
      if (auto at = list->find(key); at != list->end() && at->second.Layer.empty()) {
        at->second.Layer = kDxfKeepOut;
        at->second.Sublayer = number;
      }
}

void TLayerDXFImportWnd::CreateBtnLayClick() {
  // Asked before the scan, so that a forgotten tick is reported without reading the DXF file. The
  // list also limits which program layers ApplyDescrFile accepts.
  const std::vector<TKatalogWarstw*> checked = CheckedCatalogues();
  if (checked.empty()) {
    MessageBox(kNoCatalogues, "", MB_ICONINFORMATION);
    return;
  }
  if (!ScanDXF()) return;
  if (linear_.empty() && texts_.empty()) {
    MessageBox(kNoElements, "", MB_ICONINFORMATION);
    return;
  }
  const std::string fileName = DescrFile->Text();
  if (!fileName.empty() && fileName != kTemporary) ApplyDescrFile(fileName, checked);
  auto editor = MakeForm<TDescrLayerWnd>(view_, checked, linear_, texts_, fileName);
  if (editor->ShowModal() == mrOk && DescrFile->Text().empty()) DescrFile->SetText(kTemporary);
}

void TLayerDXFImportWnd::FillTemporaryLines() {
  // Cleared first, because OK can be pressed again after a failed attempt and the lines would
  // double. Line roles come before text roles; an unassigned DXF layer is written as its bare
  // name, with no program layer.
  TemporaryLines.clear();
  for (const TDxfLayerList* list : {&linear_, &texts_})
    for (const auto& [name, descr] : *list)
      TemporaryLines.push_back(descr.Layer.empty() ? name : DxfDescrLineText(descr.Layer, name, descr.Sublayer));
}

void TLayerDXFImportWnd::ImportOkClick() {
  // Nothing would be imported: said now rather than after the window.
  if (PrimaryFile->Text().empty()) {
    MessageBox(kNoFile, "", MB_ICONERROR);
    // mrNone withdraws the OK result, which keeps the window open for another try.
    SetModalResult(mrNone);
    return;
  }
  if (CheckedCatalogues().empty()) {
    MessageBox(kNoCatalogues, "", MB_ICONERROR);
    SetModalResult(mrNone);
    return;
  }
  // Has to precede BuildDescriptors, which would otherwise work without the current state of the
  // edited table.
  if (DescrFile->Text() == kTemporary) FillTemporaryLines();
  if (!BuildDescriptors()) SetModalResult(mrNone);
}

bool ImportLayersFromDxf(const TLayerDXFImportWnd& Window, const TExchangeRunContext& Context) {
  TDxfImportSettings settings;
  settings.DxfFile = Window.PrimaryFileName();
  settings.SymbolTransFile = Window.SymFileName();
  settings.LineTransFile = Window.LineFileName();
  settings.Scale = Window.ScaleValue();
  settings.EliminateSymbols = Window.EliminateSymbols();
  settings.ImportJustification = Window.ImportJustification();
  settings.SkipExisting = Window.SkipExisting();
  settings.UpdateExisting = Window.UpdateExisting();
  settings.ActiveDocument = ActiveDocumentOf(Context);
  settings.RoundingMultiplier = RoundingMultiplier(Context.Decimals);
  settings.Letters = DxfLettersStandard(Context.DxfLetters);
  settings.ImportAttributes = Window.ImportAttributes();
  // Declared before the importer, so it is destroyed after it and a user interface held here stays
  // valid for the whole import.
  std::unique_ptr<TExchangeUi> ownUi;
  TDXFLayerImporter importer(Window.DescriptorList(), settings, Window.Symbols(), Window.LineTypes(),
                             ExchangeUiOf(Context, ownUi));
  // Every sublayer of the described layers may receive elements: the
  // loaded ones are read again afterwards, so that the map shows them.
  std::vector<TPodwarstwa*> sublayers;
  // Gathered before the import runs. A descriptor may lack a line layer or a text layer, hence the
  // null test.
  for (const TDXFEIDescr* descr : Window.DescriptorList())
    for (TWarstwa* layer : {descr->LineLayer, descr->TextLayer})
      if (layer != nullptr)
        for (int i = 0; i < layer->GetCount(); ++i) sublayers.push_back(layer->Sublayer(i));
  // The import is passed as a callback so that ImportIntoSublayers can surround it with the work
  // on the loaded sublayers. Capturing by reference is enough, since the result is returned from
  // this very call.
  return ImportIntoSublayers(Context.View, sublayers, [&] { return importer.Import(); });
}
