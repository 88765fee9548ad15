/*
 * Lays out the two multi-layer exchange dialogs and turns their choices into an exporter or
 * importer run. A protected constructor builds the controls both windows share; the export then
 * places its buttons at once, the import after adding its own fields. Pressing OK turns a
 * description file or the checked catalogues into TEIDescr objects, and a failed build takes back
 * the modal result so that the dialog stays. ExportManyLayers and ImportManyLayers later read the
 * window through its getters and borrow its descriptors as raw pointers, so the window must live
 * until the run ends.
 */
#include "exchange/windows/multilayerwnd.h"

#include <algorithm>
#include <exception>

#include "controls/edits/kbedit.h"
#include "exchange/multilayer/eidescr.h"
#include "exchange/multilayer/multiexporter.h"
#include "exchange/multilayer/multiimporter.h"
#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/windows/remembered.h"
#include "exchange/windows/runcontext.h"
#include "exchange/windows/windowparts.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/panel/dateswnd.h"
#include "view/core/tvview.h"

using namespace platform;

namespace multilayerwnd {

constexpr int kListWidth = 220;
// The right column's controls lie on a panel of their own, so that Tab goes
// through the list first and then down the column.
constexpr int kLeftWidth = kListWidth + 16;
// Measured inside the right panel, not on the form. The buttons lie on the form itself, so their
// right edge adds the left column: 236 + 8 + 320 = 564.
constexpr int kMultiRight = 8;
constexpr int kMultiRightWidth = 320;
// The right edge of the buttons on the form.
constexpr int kMultiButtonsRight = kLeftWidth + kMultiRight + kMultiRightWidth;

// An edit with a "Zmień" button on its right.
TEdit* FileEdit(TComponent& Owner, TWinControl& Parent, const char* Name, int Top, TButton*& Button,
               const char* ButtonName) {
  // With the 320-wide column the edit spans 8 to 238 and the button 244 to 328, a gap of 6. The
  // button is 4 taller than the edit, so it starts 2 higher to keep both centred on one line.
  auto* edit = Owner.Create<TEdit>(&Parent, Name);
  edit->SetBounds(kMultiRight, Top, kMultiRightWidth - 90, 21);
  Button = Owner.Create<TButton>(&Parent, ButtonName);
  Button->SetBounds(kMultiRight + kMultiRightWidth - 84, Top - 2, 84, 25);
  Button->SetCaption("Zmień");
  return edit;
}

// Does the catalogue hold a line or a text layer?
bool HoldsVectorLayers(TKatalogWarstw& Catalogue) {
  // Bits 1 and 2 of the type mask stand for text and line layers, so a mask of 4 alone does not
  // count. Items that are not a TWarstwa fail the cast and are passed over; an empty catalogue
  // gives false.
  for (int i = 0; i < Catalogue.GetCount(); ++i)
    if (auto* layer = dynamic_cast<TWarstwa*>(Catalogue.GetItem(i)); layer != nullptr && (layer->GetTypeMask() & 3) != 0)
      return true;
  return false;
}

// The results after which the window may close.
bool Closes(int Result) { return Result == kDescrFound || Result == kDescrMissing || Result == kDescrMissingQuiet; }

}  // namespace multilayerwnd

using exchangewindows::ChooseFile;
using exchangewindows::kAllFiles;
using exchangewindows::LabelFor;
using multilayerwnd::Closes;
using multilayerwnd::FileEdit;
using multilayerwnd::HoldsVectorLayers;
using multilayerwnd::kLeftWidth;
using multilayerwnd::kListWidth;
using multilayerwnd::kMultiButtonsRight;
using multilayerwnd::kMultiRight;
using multilayerwnd::kMultiRightWidth;

// The shared constructor leaves the buttons out, so they are placed here, below the radio group
// ending at 158 + 110 = 268 and the list ending at 26 + 274 = 300.
TMultiLayerExportWnd::TMultiLayerExportWnd(TTvView& View) : TMultiLayerExportWnd(View, false) { PlaceButtons(310); }

// Import is passed as a flag because the derived window does not exist yet while this runs:
// captions, help context and layout must be chosen here without virtual calls.
TMultiLayerExportWnd::TMultiLayerExportWnd(TTvView& View, bool Import) : area_(&View), import_(Import) {
  SetCaption(Import ? TMultiLayerImportWnd::kCaption : kCaption);
  SetHelpContext(Import ? TMultiLayerImportWnd::kHelpContext : kHelpContext);
  SetPosition(TPosition::ScreenCenter);
  SetBorderStyle(TFormBorderStyle::Dialog);
  // Starting from the remembered date matters later: when it is not 0, cancelling the date dialog
  // keeps "stan na dzień" with this date instead of putting the choice back.
  date_ = RememberedOnDate();

  LeftPanel = Create<TPanel>(this, "LeftPanel");
  LeftPanel->SetBevelOuter(TBevelCut::None);
  LeftPanel->SetCaption("");
  // The height is provisional; PlaceButtons sets both panels again once the position of the
  // buttons is known.
  LeftPanel->SetBounds(0, 0, kLeftWidth, 330);
  RightPanel = Create<TPanel>(this, "RightPanel");
  RightPanel->SetBevelOuter(TBevelCut::None);
  RightPanel->SetCaption("");
  RightPanel->SetBounds(kLeftWidth, 0, kMultiRightWidth + 16, 330);
  List = Create<TListBox>(LeftPanel, "List");
  ListLabel = LabelFor(*this, *LeftPanel, "ListLabel", Import ? "Import do &katalogów:" : "&Eksportowane katalogi :", 8, 8,
                       kListWidth, List);
  // The two heights go with the two button rows: the import's list ends at 328 above buttons at
  // 338, the export's at 300 above buttons at 310.
  List->SetBounds(8, 26, kListWidth, Import ? 302 : 274);
  List->SetCheckable(true);
  // A view without a layer tree leaves the list empty; the window still works with a description
  // file.
  if (View.Root() != nullptr) FillList(*View.Root());

  DescrFile = Create<TEdit>(RightPanel, "DescrFile");
  DescrFileLabel = LabelFor(*this, *RightPanel, "DescrFileLabel", "Nazwa pliku z opisem &warstw:", kMultiRight, 8, kMultiRightWidth, DescrFile);
  DescrFile->SetBounds(kMultiRight, 26, kMultiRightWidth - 154, 21);
  DescrFile->SetText("");
  DescrBtn = Create<TOpenEditButton>(RightPanel, "DescrBtn");
  DescrBtn->SetBounds(kMultiRight + kMultiRightWidth - 148, 24, 148, 25);
  auto* descrDialog = Create<TOpenDialog>(this, "DescrDialog");
  descrDialog->SetTitle(kDescrDialog);
  descrDialog->SetFilter(kAllFiles);
  descrDialog->SetOptions(ofHideReadOnly | ofFileMustExist | ofPathMustExist);
  // The start folder is the one remembered for descriptions; the handler below writes it back, so
  // the next window opens where this one was left.
  descrDialog->SetInitialDir(RememberedFolder(TExchangeFolder::LayersDescription));
  DescrBtn->SetEditLine(DescrFile);
  DescrBtn->SetOpenDialog(descrDialog);
  // The dialog keeps the folder it was last left in, for the whole run.
  DescrBtn->OnChange = [descrDialog](TComponent&) {
    RememberFolder(TExchangeFolder::LayersDescription, descrDialog->InitialDir());
  };

  // The export controls are made for the import as well and then hidden, so that members such as
  // FromArea and ExportFile, which the inherited getters dereference, are not null there.
  ExportFile = FileEdit(*this, *RightPanel, "ExportFile", 76, Button2, "Button2");
  ExportFileLabel = LabelFor(*this, *RightPanel, "ExportFileLabel", "Nazwa pliku gdzie będą eksportowane &dane:", kMultiRight, 58,
                             kMultiRightWidth, ExportFile);
  ExportFile->SetText(kDefaultExportFile);
  Button2->OnClick = [this](TComponent&) { Button2Click(); };
  FromArea = Create<TCheckBox>(RightPanel, "FromArea");
  FromArea->SetBounds(kMultiRight, 108, kMultiRightWidth, 20);
  FromArea->SetCaption("Eksport z podanego o&bszaru");
  FromArea->OnClick = [this](TComponent&) { FromAreaClick(); };
  OldFormat = Create<TCheckBox>(RightPanel, "OldFormat");
  OldFormat->SetBounds(kMultiRight, 130, kMultiRightWidth, 20);
  OldFormat->SetCaption("&Format zgodny z Tolviką w wersji DOS-owej");
  for (TControl* control : {static_cast<TControl*>(ExportFileLabel), static_cast<TControl*>(ExportFile),
                            static_cast<TControl*>(Button2), static_cast<TControl*>(FromArea),
                            static_cast<TControl*>(OldFormat)})
    control->SetVisible(!Import);

  // The order of the items is the meaning of the choice: ExchangeType returns the index as the
  // kind of exchange, so an entry inserted or moved here must match the kExchange constants.
  ExportMainType = Create<TRadioGroup>(RightPanel, "ExportMainType");
  ExportMainType->SetCaption(Import ? "Rodzaj importu" : "Rodzaj eksportu");
  ExportMainType->Items().Add("pod&stawowy");
  ExportMainType->Items().Add("do &modyfikacji");
  ExportMainType->Items().Add("mod&yfikujący");
  if (Import) {
    ExportMainType->SetColumns(3);
    ExportMainType->SetBounds(kMultiRight, 58, kMultiRightWidth, 46);
  } else {
    // Added for the export alone and last, so the first three indices mean the same in both
    // windows.
    ExportMainType->Items().Add("stan na d&zień");
    ExportMainType->SetBounds(kMultiRight, 158, kMultiRightWidth, 110);
  }
  // Chosen before OnClick is attached, so that setting the first choice does not run the handler.
  ExportMainType->SetItemIndex(kExchangeBasic);
  ExportMainType->OnClick = [this](TComponent&) { ExportMainTypeClick(); };

  SetActiveControl(List);
}

// Defined here and not in the header because destroying descriptors_ needs the complete TEIDescr,
// which the header only declares.
TMultiLayerExportWnd::~TMultiLayerExportWnd() = default;

// To be called once, as the last step of construction: it creates the buttons and sizes panels and
// form. With Top 310 the panels are 306 high and the client area is 572 by 343.
void TMultiLayerExportWnd::PlaceButtons(int Top) {
  LeftPanel->SetBounds(0, 0, kLeftWidth, Top - 4);
  RightPanel->SetBounds(kLeftWidth, 0, kMultiRightWidth + 16, Top - 4);
  HelpButton = Create<TBitBtn>(this, "HelpButton");
  HelpButton->SetKind(TBitBtnKind::Help);
  HelpButton->SetCaption("&Pomoc");
  HelpButton->SetBounds(8, Top, 90, 25);
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(kMultiButtonsRight - 196, Top, 95, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  // The button carries mrOk and also has a handler: the handler can keep the window open by
  // setting the form's result back to mrNone.
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TComponent&) { OkClick(); };
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(kMultiButtonsRight - 95, Top, 95, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetClientWidth(kMultiButtonsRight + 8);
  SetClientHeight(Top + 33);
}

// Walks the tree depth first, so the list keeps tree order. A catalogue is tested first and its
// contents are not descended into; a group that is also a TWarstwa is not entered either. Each
// entry carries its catalogue pointer, which CheckedCatalogues reads back.
void TMultiLayerExportWnd::FillList(TGrupaWarstw& Group) {
  for (int i = 0; i < Group.GetCount(); ++i) {
    TWarstwaOgolna* node = Group.GetItem(i);
    if (auto* catalogue = dynamic_cast<TKatalogWarstw*>(node)) {
      if (HoldsVectorLayers(*catalogue)) List->Items().Add(catalogue->Name, catalogue);
    } else if (auto* group = dynamic_cast<TGrupaWarstw*>(node); group != nullptr && dynamic_cast<TWarstwa*>(node) == nullptr) {
      FillList(*group);
    }
  }
}

std::vector<TKatalogWarstw*> TMultiLayerExportWnd::CheckedCatalogues() const {
  // The cast back is unchecked and relies on FillList storing nothing but TKatalogWarstw pointers
  // with the entries.
  std::vector<TKatalogWarstw*> checked;
  for (int i = 0; i < List->Items().Count(); ++i)
    if (List->Checked(i)) checked.push_back(static_cast<TKatalogWarstw*>(List->Items().Objects(i)));
  return checked;
}

// Lends the descriptors without giving up ownership: the pointers become invalid when
// BuildDescriptors runs again or the window is destroyed.
std::vector<TEIDescr*> TMultiLayerExportWnd::DescriptorList() const {
  std::vector<TEIDescr*> list;
  list.reserve(descriptors_.size());
  for (const auto& d : descriptors_) list.push_back(d.get());
  return list;
}

const TClip* TMultiLayerExportWnd::Area() const { return area_.AreaFor(*FromArea); }

// False for an import whatever the hidden box holds.
bool TMultiLayerExportWnd::DosCompatible() const { return !import_ && OldFormat->Checked(); }

std::string TMultiLayerExportWnd::ExportFileName() const { return ExportFile->Text(); }

// With no item chosen the index is -1; the maximum turns that into kExchangeBasic.
int TMultiLayerExportWnd::ExchangeType() const { return std::max(ExportMainType->ItemIndex(), kExchangeBasic); }

void TMultiLayerExportWnd::FromAreaClick() { area_.BoxClicked(*FromArea); }

void TMultiLayerExportWnd::Button2Click() {
  TSaveDialog dialog;
  dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | ofPathMustExist);
  ChooseFile(dialog, kExportDialog, *ExportFile, TExchangeFolder::MultiExportFile);
}

void TMultiLayerExportWnd::ExportMainTypeClick() {
  // Putting the choice back below comes here again.
  if (typeClick_) return;
  // Set before anything can change the radio group and released at the end, so that SetItemIndex
  // below does not start a second round with another date dialog.
  typeClick_ = true;
  int type = ExportMainType->ItemIndex();
  if (type == kExchangeOnDate) {
    auto dialog = MakeForm<TDatesWindow>();
    // The dialog opens on the date remembered for the run, or on the present moment when there is
    // none.
    TPackedDateTime start = RememberedOnDate();
    if (start == 0) NowPackedDateTime(start);
    dialog->SetDateTime(start);
    // A date of 0 counts as none, so OK with 0 is treated like Cancel. An accepted date goes both
    // to this window and to the run's memory, for the next window.
    if (dialog->ShowModal() == mrOk && dialog->GetDateTime() != 0) {
      date_ = dialog->GetDateTime();
      RememberOnDate(date_);
    } else if (date_ == 0) {
      // No date to export the state on: the choice goes back.
      type = lastType_;
      // Example: "modyfikujący" was chosen, then "stan na dzień" is cancelled with no earlier
      // date. The type returns to kExchangeModifying, and the test below then works on that value
      // and leaves OldFormat disabled.
      ExportMainType->SetItemIndex(type);
    }
  }
  if (type == kExchangeForModify || type == kExchangeModifying) {
    // The tick is removed as well as the box disabled, since DosCompatible looks at the tick
    // alone.
    OldFormat->SetChecked(false);
    OldFormat->SetEnabled(false);
  } else {
    OldFormat->SetEnabled(true);
  }
  lastType_ = type;
  typeClick_ = false;
}

// Every line overwrites the result, so what is returned belongs to the last line read. A file
// without lines gives kDescrFound and no descriptors, which lets the window close.
int TMultiLayerExportWnd::DescriptorsFromFile(const std::string& FileName,
                                              const std::vector<TKatalogWarstw*>& Checked) {
  TExchangeInFile file(FileName);
  if (!file.Open()) {
    MessageBox(kNoDescrFile, "", MB_ICONERROR);
    // Not one of the results Closes accepts, so the window stays open after the message.
    return kDescrStop;
  }
  int result = kDescrFound;
  std::string_view line;
  bool overlong = false;
  while (file.NextLine(line, overlong)) {
    // The file is in code page 1250 while the program's strings are UTF-8. The converted copy also
    // serves the error message below.
    const std::string text = Cp1250ToUtf8(line);
    // A line cut at the bound is not the line written: it is an error.
    std::unique_ptr<TEIDescr> d;
    if (overlong)
      result = kDescrBadLine;
    else
      d = TEIDescr::Create(text, Checked, result, result == kDescrMissingQuiet);
    // Results for a missing layer add no descriptor and fall through both tests below, so reading
    // goes on with the next line. The last argument of Create tells it whether the line before
    // ended in kDescrMissingQuiet.
    if (result == kDescrFound && d != nullptr) {
      descriptors_.push_back(std::move(d));
      continue;
    }
    if (result == kDescrBadLine) {
      MessageBox("Błąd w pliku: " + FileName + "\r\nLinia: " + text, "", MB_ICONERROR);
      break;
    }
    // Ends the reading with no message from here, unlike a bad line, which is shown with the file
    // name.
    if (result == kDescrStop) break;
  }
  file.Close();
  return result;
}

// Writes for each line or text layer the line a description file would hold and passes it to the
// same TEIDescr::Create, so both sources share one parser.
int TMultiLayerExportWnd::DescriptorsFromCatalogues(const std::vector<TKatalogWarstw*>& Checked) {
  int result = kDescrFound;
  for (TKatalogWarstw* catalogue : Checked) {
    for (int i = 0; i < catalogue->GetCount(); ++i) {
      auto* layer = dynamic_cast<TWarstwa*>(catalogue->GetItem(i));
      if (layer == nullptr || (layer->GetTypeMask() & 3) == 0) continue;
      // The line bit wins: masks 2 and 3 give "l " and the layer's name, mask 1 gives "t " and the
      // name.
      const std::string line = std::string((layer->GetTypeMask() & 2) != 0 ? "l " : "t ") + layer->Name;
      std::unique_ptr<TEIDescr> d = TEIDescr::Create(line, Checked, result, false);
      if (result != kDescrFound || d == nullptr) return result;
      descriptors_.push_back(std::move(d));
    }
  }
  return result;
}

bool TMultiLayerExportWnd::BuildDescriptors() {
  // OK can be pressed again after a failed try, so each build starts from an empty list.
  descriptors_.clear();
  const std::vector<TKatalogWarstw*> checked = CheckedCatalogues();
  const std::string descrFile = DescrFile->Text();
  int result = kDescrFound;
  try {
    // A named description file takes the place of the one-per-layer list; the checked catalogues
    // are still passed, for its lines to be matched against.
    result = descrFile.empty() ? DescriptorsFromCatalogues(checked) : DescriptorsFromFile(descrFile, checked);
  } catch (const std::exception& e) {
    // A layer file or the description file could not be read.
    descriptors_.clear();
    MessageBox(e.what(), "", MB_ICONERROR);
    return false;
  }
  if (Closes(result)) return true;
  // Lines before the failing one may already have added descriptors; they are dropped so that no
  // partial list is left.
  descriptors_.clear();
  return false;
}

void TMultiLayerExportWnd::OkClick() {
  // Resets the form's result, not the button's, so the next press of OK can close the window.
  if (!BuildDescriptors()) SetModalResult(mrNone);
}

// --- Import ---

TMultiLayerImportWnd::TMultiLayerImportWnd(TTvView& View, bool DocumentsOpen) : TMultiLayerExportWnd(View, true) {
  // The base constructor has already made the shared controls but no buttons. This box fits under
  // the import's flatter radio group, which ends at 58 + 46 = 104.
  ViewModify = Create<TCheckBox>(RightPanel, "ViewModify");
  ViewModify->SetBounds(kMultiRight, 110, kMultiRightWidth, 20);
  ViewModify->SetCaption("Import w &celu przeglądnięcia modyfikacji");
  ViewModify->SetEnabled(false);
  // Replaces the handler set by the base constructor, whose date dialog and OldFormat handling
  // concern the export.
  ExportMainType->OnClick = [this](TComponent&) { ImportTypeClick(); };

  ImportFile = FileEdit(*this, *RightPanel, "ImportFile", 158, ImpBtn, "ImpBtn");
  ImportFileLabel = LabelFor(*this, *RightPanel, "ImportFileLabel", "Nazwa &importowanego pliku", kMultiRight, 140, kMultiRightWidth, ImportFile);
  ImportFile->SetText("");
  ImpBtn->OnClick = [this](TComponent&) { ImpBtnClick(); };
  RaportFile = FileEdit(*this, *RightPanel, "RaportFile", 206, RapBtn, "RapBtn");
  RaportFileLabel = LabelFor(*this, *RightPanel, "RaportFileLabel", "Plik z &raportem:", kMultiRight, 188, kMultiRightWidth, RaportFile);
  RaportFile->SetText(kDefaultReport);
  RapBtn->OnClick = [this](TComponent&) { RapBtnClick(); };
  CheckElem = Create<TCheckBox>(RightPanel, "CheckElem");
  CheckElem->SetBounds(kMultiRight, 238, kMultiRightWidth, 20);
  CheckElem->SetCaption("&Nie dodawaj elementów już istniejących");
  CheckElem->OnClick = [this](TComponent&) { CheckElemClick(); };
  OverwriteElem = Create<TCheckBox>(RightPanel, "OverwriteElem");
  OverwriteElem->SetBounds(kMultiRight + 16, 260, kMultiRightWidth - 16, 20);
  OverwriteElem->SetCaption("&Uaktualnij istniejące elementy");
  // Follows CheckElem, which starts unticked; CheckElemClick enables it.
  OverwriteElem->SetEnabled(false);
  ImpOperat = Create<TCheckBox>(RightPanel, "ImpOperat");
  ImpOperat->SetBounds(kMultiRight, 286, kMultiRightWidth, 20);
  ImpOperat->SetCaption("Importuj &operaty");
  ImpOperat->SetEnabled(DocumentsOpen);
  // Comes after all the import's own controls; the panels grow to 334 so that the last box, ending
  // at 306, and the list, ending at 328, fit.
  PlaceButtons(338);
}

void TMultiLayerImportWnd::ImportTypeClick() {
  const bool modifying = ExportMainType->ItemIndex() == kExchangeModifying;
  ViewModify->SetEnabled(modifying);
  // Clearing the tick keeps it from coming back by itself when "modyfikujący" is chosen again.
  if (!modifying) ViewModify->SetChecked(false);
}

void TMultiLayerImportWnd::ImpBtnClick() {
  TOpenDialog dialog;
  dialog.SetOptions(ofHideReadOnly | ofFileMustExist | ofPathMustExist);
  ChooseFile(dialog, kImportDialog, *ImportFile, TExchangeFolder::MultiImportFile);
}

void TMultiLayerImportWnd::RapBtnClick() {
  TSaveDialog dialog;
  dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | ofPathMustExist);
  ChooseFile(dialog, kReportDialog, *RaportFile, TExchangeFolder::MultiReportFile);
}

void TMultiLayerImportWnd::CheckElemClick() {
  OverwriteElem->SetEnabled(CheckElem->Checked());
  // Updating existing elements has a meaning only while existing ones are looked for, so it loses
  // its tick together with CheckElem.
  if (!CheckElem->Checked()) OverwriteElem->SetChecked(false);
}

std::string TMultiLayerImportWnd::ImportFileName() const { return ImportFile->Text(); }

std::string TMultiLayerImportWnd::ReportFileName() const { return RaportFile->Text(); }

bool TMultiLayerImportWnd::SkipExisting() const { return CheckElem->Checked(); }

// Tests both boxes, so the answer holds even if the second was ticked from code without its
// handler running.
bool TMultiLayerImportWnd::UpdateExisting() const { return CheckElem->Checked() && OverwriteElem->Checked(); }

bool TMultiLayerImportWnd::ViewModifications() const {
  return ExportMainType->ItemIndex() == kExchangeModifying && ViewModify->Checked();
}

// The box is disabled when the document base is not open; a tick on a disabled box then does not
// count.
bool TMultiLayerImportWnd::TakeDocuments() const { return ImpOperat->Enabled() && ImpOperat->Checked(); }

// --- What the commands run ---

void ExportManyLayers(const TMultiLayerExportWnd& Window, const TExchangeRunContext& Context) {
  // Declared before the exporter so that a user interface ExchangeUiOf places in it is destroyed
  // after the exporter using it.
  std::unique_ptr<TExchangeUi> ownUi;
  TMultiLayerExporter exporter(Window.DescriptorList(), Window.Area(), Window.DosCompatible(),
                               Window.ExportFileName(), ExchangeDecimals(Context.Decimals), Window.ExchangeType(),
                               Window.Date(), Context.Documents, ExchangeUiOf(Context, ownUi));
  exporter.Export();
}

bool ImportManyLayers(const TMultiLayerImportWnd& Window, const TExchangeRunContext& Context) {
  std::unique_ptr<TExchangeUi> ownUi;
  TExchangeUi& ui = ExchangeUiOf(Context, ownUi);
  TMultiLayerImporter importer(Window.DescriptorList(), Window.ImportFileName(), Window.ReportFileName(),
                               Window.SkipExisting(), Window.UpdateExisting(), ActiveDocumentOf(Context),
                               RoundingMultiplier(Context.Decimals), Window.ExchangeType(),
                               Window.ViewModifications(), Context.Objects, Context.Documents,
                               Window.TakeDocuments(), ui);
  // Replaced only when the caller gives one; otherwise the importer keeps the Ask it was made
  // with.
  if (Context.Ask) importer.Ask = Context.Ask;
  // Every sublayer of the described layers may receive elements or lose
  // them to the archive: the loaded ones are read again afterwards, so
  // that the map shows what the import wrote.
  std::vector<TPodwarstwa*> sublayers;
  for (const TEIDescr* descr : Window.DescriptorList())
    if (descr != nullptr && descr->Layer != nullptr)
      for (int i = 0; i < descr->Layer->GetCount(); ++i) sublayers.push_back(descr->Layer->Sublayer(i));
  // The lambda refers to the local importer, so the import has to run inside this call.
  // ImportIntoSublayers wraps it with the list of sublayers, and its answer is the function's
  // result.
  return ImportIntoSublayers(Context.View, sublayers, [&] { return importer.Import(); });
}
