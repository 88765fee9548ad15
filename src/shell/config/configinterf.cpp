/*
 * Builds four pages of the settings window and moves their values between the controls and a
 * TConfig. The two interface pages edit a list of descriptors through one set of controls: the
 * list's change handler stores the controls into the entry shown before, then shows the selected
 * one, so the Current pointer must name the entry whose values are on screen. CommitEdits has to
 * run before SaveInterfaceQ and SaveInterfaces, which take the entries from the lists and not from
 * the edits. The batch control page keeps its paths as plain list items and on saving passes them
 * to the main form, or to the list set in RemoteControls. The last page holds two check levels
 * stored as button indexes.
 */
#include "shell/config/configinterf.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "controls/smallwnd.h"
#include "platform/gui/app/application.h"
#include "shell/config/configdialog.h"
#include "shell/frame/mainform.h"

using namespace platform;

namespace {

// The kit sizes a label for a short caption; a page's label reaches to the
// control beside it (Right) so that its whole caption shows.
TLabel* FitLabel(TLabel* Label, int Right) {
  // Right is a coordinate, not a width: a label whose left edge is at 8, with Right 200, becomes
  // 192 wide.
  Label->SetWidth(Right - Label->Left());
  return Label;
}

// Several added entries can carry this same name until they are renamed, so the handlers identify
// an entry by its pointer and not by its name.
const char* const kNewInterface = "Nowy interfejs";
const char* const kRenameCaption = "Zmiana nazwy interfejsu";
const char* const kRenamePrompt = "Podaj nową nazwę";
const char* const kCommaInName =
    "Nazwa interfejsu nie może zawierać przecinka: w pliku ustawień przecinek oddziela pola interfejsu.";
const char* const kInterfErrorCaption = "Błąd";
// ItemKind counts from 1 while the radio group counts from 0: "warstw" is the third button, index
// 2, so its kind is 3. Changing the order of the buttons in BuildInterfaceQ changes what the
// stored kinds mean.
constexpr int kLayerKind = 3;

// The default width fits the row of three buttons beside a list: they start at 224, 280 and 336,
// so a width of 52 leaves a gap of 4 between them.
TButton* Button(const TConfigPageKit& Kit, TWinControl& Page, const std::string& Name, const std::string& Caption,
                int X, int Y, int W = 52) {
  auto* button = Kit.Owner().Create<TButton>(&Page, Name);
  button->SetCaption(Caption);
  button->SetBounds(X, Y, W, 25);
  return button;
}

// The drop-down list style lets the user pick an item but not type one, so the handlers can work
// from ItemIndex alone, with -1 for no selection.
TComboBox* List(const TConfigPageKit& Kit, TWinControl& Page, const std::string& Name, int X, int Y, int W) {
  auto* list = Kit.Owner().Create<TComboBox>(&Page, Name);
  list->SetStyle(TComboBoxStyle::DropDownList);
  list->SetBounds(X, Y, W, 24);
  return list;
}

// The order of Items matters to the callers, because the index of the chosen button is what gets
// stored, directly or plus one.
TRadioGroup* RadioGroup(const TConfigPageKit& Kit, TWinControl& Page, const std::string& Name,
                        const std::string& Caption, std::initializer_list<const char*> Items, int Y) {
  auto* group = Kit.Owner().Create<TRadioGroup>(&Page, Name);
  group->SetCaption(Caption);
  group->SetBounds(8, Y, 385, 46);
  // One column per item puts the buttons side by side in a single row, which the fixed height of
  // 46 is meant for.
  group->SetColumns(static_cast<int>(Items.size()));
  for (const char* item : Items) group->Items().Add(item);
  return group;
}

// The index to select after removing the item at Index (the one before it,
// or the first), -1 when the list is empty.
int AfterRemoval(int Index, int Count) {
  // Count is the number left after the deletion. Removing index 2 of three items leaves 2 and
  // selects 1; removing index 0 of three gives max(0, -1) = 0; removing the last remaining item
  // gives -1.
  if (Count == 0) return -1;
  return std::max(0, Index - 1);
}

}  // namespace

// The four panels are fetched first because the Build methods dereference them. The event handlers
// set there capture this object, so it must stay alive and at the same address for as long as the
// controls can raise events.
TConfigInterfacePages::TConfigInterfacePages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  ShowRemote = kit_.Page("ShowRemote");
  InterfaceQ = kit_.Page("InterfaceQ");
  Interfaces = kit_.Page("Interfaces");
  InterfHalmera = kit_.Page("InterfHalmera");
  BuildShowRemote();
  BuildInterfaceQ();
  BuildInterfaces();
  BuildInterfHalmera();
}

// --- Building the pages -----------------------------------------------------

void TConfigInterfacePages::BuildInterfaceQ() {
  TPanel& page = *InterfaceQ;
  InterfaceQList = List(kit_, page, "InterfaceQList", 8, 26, 210);
  // The label is given the control it belongs to, so that control has to be created before it,
  // here and for the other labels.
  FitLabel(kit_.Label(page, "InterfaceQListL", "&Interfejs:", 8, 8, InterfaceQList), 200);
  InterfaceQAddBtn = Button(kit_, page, "InterfaceQAddBtn", "&Dodaj", 224, 25);
  InterfaceQRemoveBtn = Button(kit_, page, "InterfaceQRemoveBtn", "&Usuń", 280, 25);
  InterafceQChangeBtn = Button(kit_, page, "InterafceQChangeBtn", "&Zmień", 336, 25);
  INterfaceQPath = kit_.Edit(page, "INterfaceQPath", 8, 74, 322);
  FitLabel(kit_.Label(page, "INterfaceQPathL", "&Program:", 8, 56, INterfaceQPath), 200);
  InterfaceQChangePathBtn = Button(kit_, page, "InterfaceQChangePathBtn", "Z&mień", 336, 72);
  // The position of a caption plus one is the ItemKind stored in the descriptor: 1 for "działek",
  // 2 for "punktów", 3 for "warstw".
  InterfaceQType = RadioGroup(kit_, page, "InterfaceQType", "Interfejs dla:", {"działek", "punktów", "warstw"}, 104);
  InterfaceQOption = kit_.IntEdit(page, "InterfaceQOption", 60, 158, 9, 80);
  FitLabel(kit_.Label(page, "InterfaceQOptionL", "&Opcja:", 8, 162, InterfaceQOption), 56);
  InterfaceQWait = kit_.Check(page, "InterfaceQWait", "Interfejs zwraca informacje do &Tolviky", 8, 186, 385);
  InterfaceQFont = kit_.FontPanel(page, "InterfaceQFont", 8, 212, 200, 40);
  InterfaceQLayer = kit_.Edit(page, "InterfaceQLayer", 130, 262, 200);
  // This label and the one for the sublayer are kept in members, unlike the others, because
  // EnableLayerControls switches them together with their edits.
  InterfaceQLayerL = FitLabel(kit_.Label(page, "InterfaceQLayerL", "&Nazwa warstwy:", 8, 266, InterfaceQLayer), 126);
  InterfaceQSubLayer = kit_.IntEdit(page, "InterfaceQSubLayer", 130, 290, 5, 80);
  InterfaceQSubLayerL = FitLabel(kit_.Label(page, "InterfaceQSubLayerL", "Numer podwar&stwy:", 8, 294, InterfaceQSubLayer), 126);

  // Handlers are attached after the page's controls exist, since they read and write nearly the
  // whole page.
  InterfaceQList->OnChange = [this](TComponent&) { InterfaceQListChange(); };
  InterfaceQAddBtn->OnClick = [this](TComponent&) { InterfaceQAddBtnClick(); };
  InterfaceQRemoveBtn->OnClick = [this](TComponent&) { InterfaceQRemoveBtnClick(); };
  InterafceQChangeBtn->OnClick = [this](TComponent&) { InterafceQChangeBtnClick(); };
  InterfaceQChangePathBtn->OnClick = [this](TComponent&) { ChoosePath(*INterfaceQPath); };
  InterfaceQType->OnClick = [this](TComponent&) { InterfaceQTypeClick(); };
}

void TConfigInterfacePages::BuildInterfaces() {
  TPanel& page = *Interfaces;
  InterfacesList = List(kit_, page, "InterfacesList", 8, 26, 210);
  FitLabel(kit_.Label(page, "InterfacesListL", "&Interfejs:", 8, 8, InterfacesList), 200);
  InterfacesAddBtn = Button(kit_, page, "InterfacesAddBtn", "&Dodaj", 224, 25);
  InterfacesRemoveBtn = Button(kit_, page, "InterfacesRemoveBtn", "&Usuń", 280, 25);
  InterfacesChangeBtn = Button(kit_, page, "InterfacesChangeBtn", "&Zmień", 336, 25);
  InterfacesPath = kit_.Edit(page, "InterfacesPath", 8, 74, 322);
  FitLabel(kit_.Label(page, "InterfacesPathL", "&Program:", 8, 56, InterfacesPath), 200);
  InterfacesChangePathBtn = Button(kit_, page, "InterfacesChangePathBtn", "Z&mień", 336, 72);
  // Check boxes are used instead of a radio group because the kinds can be combined. They are
  // children of the group box, so their positions count from its corner: 10, 18 inside a box at 8,
  // 104.
  auto* kinds = kit_.Owner().Create<TGroupBox>(&page, "InterfacesType");
  kinds->SetCaption("Rodzaj interfejsu");
  kinds->SetBounds(8, 104, 385, 46);
  InterfacesTypeSel = kit_.Check(*kinds, "InterfacesTypeSel", "dla okna wy&boru", 10, 18, 130);
  InterfacesTypeFill = kit_.Check(*kinds, "InterfacesTypeFill", "zwrot&ny", 150, 18, 100);
  InterfacesTypeSearch = kit_.Check(*kinds, "InterfacesTypeSearch", "&szukający", 260, 18, 110);
  InterfacesFilterLot =
      kit_.Check(page, "InterfacesFilterLot", "&Filtrowanie odpowiedzi interfejsu zwrotnego dla działek", 8, 158, 385);
  InterfacesSelectLots =
      kit_.Check(page, "InterfacesSelectLots", "Wybór bazy działek przed wy&wołaniem interfejsu", 8, 182, 385);
  // The line separates the settings of the selected interface above it from the one below, which
  // belongs to the configuration as a whole and does not change with the selection.
  auto* line = kit_.Owner().Create<TBevel>(&page, "InterfacesBevel");
  line->SetShape(TBevelShape::TopLine);
  line->SetBounds(8, 212, 385, 4);
  InterfacesFilterObject = kit_.Check(page, "InterfacesFilterObject",
                                      "Filtrowanie odpowiedzi interfejsów zwrotnych dla &obiektów", 8, 222, 385);

  InterfacesList->OnChange = [this](TComponent&) { InterfacesListChange(); };
  InterfacesAddBtn->OnClick = [this](TComponent&) { InterfacesAddBtnClick(); };
  InterfacesRemoveBtn->OnClick = [this](TComponent&) { InterfacesRemoveBtnClick(); };
  InterfacesChangeBtn->OnClick = [this](TComponent&) { InterfacesChangeBtnClick(); };
  InterfacesChangePathBtn->OnClick = [this](TComponent&) { ChoosePath(*InterfacesPath); };
}

void TConfigInterfacePages::BuildShowRemote() {
  TPanel& page = *ShowRemote;
  ShowRemoteList = List(kit_, page, "ShowRemoteList", 8, 26, 210);
  // Turns on the hint that ShowRemoteListChange fills with the selected path, which may be too
  // long for a list 210 wide.
  ShowRemoteList->SetShowHint(true);
  FitLabel(kit_.Label(page, "ShowRemoteListL", "&Sterowanie wsadowe poprzez pliki:", 8, 8, ShowRemoteList), 380);
  ShowRemoteAdd = Button(kit_, page, "ShowRemoteAdd", "&Dodaj", 224, 25);
  ShowRemoteRemove = Button(kit_, page, "ShowRemoteRemove", "&Usuń", 280, 25);
  ShowRemoteChange = Button(kit_, page, "ShowRemoteChange", "&Zmień", 336, 25);
  ShowRemoteNeighbour = kit_.Check(page, "ShowRemoteNeighbour", "&Pokazuj działki sąsiednie", 8, 64, 385);
  ShowRemoteActive = kit_.Check(page, "ShowRemoteActive", "&Aktywacja TOLVIKY", 8, 88, 385);
  ShowRemoteMark = kit_.Check(page, "ShowRemoteMark", "Zaznaczaj &wybierane działki", 8, 112, 385);
  ShowRemoteDeleteAll =
      kit_.Check(page, "ShowRemoteDeleteAll", "Usuwaj zawartość &mapy przed odczytaniem działek", 8, 136, 385);
  ShowRemoteDefaultRemote = kit_.Check(page, "ShowRemoteDefaultRemote",
                                       "W&łącz sterowanie wsadowe przy uruchamianiu TOLVIKY", 8, 160, 385);

  ShowRemoteList->OnChange = [this](TComponent&) { ShowRemoteListChange(); };
  ShowRemoteAdd->OnClick = [this](TComponent&) { ShowRemoteAddClick(); };
  ShowRemoteRemove->OnClick = [this](TComponent&) { ShowRemoteRemoveClick(); };
  ShowRemoteChange->OnClick = [this](TComponent&) { ShowRemoteChangeClick(); };
}

void TConfigInterfacePages::BuildInterfHalmera() {
  TPanel& page = *InterfHalmera;
  // The button index is itself the stored level, without an offset: 0 is "bez kontroli" and 2 is
  // "kontrola ścisła". LoadInterfHalmera relies on there being exactly three levels in both
  // groups.
  InterfHalmeraKerg = RadioGroup(kit_, page, "InterfHalmeraKerg", "Kontrola numeru KERG",
                                 {"bez kontroli", "sprawdzenie", "kontrola ścisła"}, 8);
  InterfHalmeraOperat = RadioGroup(kit_, page, "InterfHalmeraOperat", "Kontrola numeru operatu",
                                   {"bez kontroli", "sprawdzenie", "kontrola ścisła"}, 62);
}

// --- Shared helpers ---------------------------------------------------------

bool TConfigInterfacePages::AskInterfaceName(std::string& Name) {
  // The loop works on a copy, so a refused text is offered again for correction, while cancelling
  // after a refusal still leaves the caller's name as it was.
  std::string typed = Name;
  for (;;) {
    if (!TInputWnd::ExecuteOk(kRenameCaption, kRenamePrompt, typed)) return false;
    if (typed.find(',') == std::string::npos) break;
    MessageBox(kCommaInName, kInterfErrorCaption, MB_OK | MB_ICONERROR);
  }
  Name = std::move(typed);
  return true;
}

// Name gives the file the dialog starts with and receives the chosen one; on cancel it keeps its
// value and the result is false.
bool TConfigInterfacePages::AskFile(std::string& Name) {
  TOpenDialog& dialog = *dialog_.OpenDialog;
  // The dialog is shared with the window's other "Zmień" buttons, which
  // set filters of their own.
  dialog.SetFilter("Wszystkie pliki|*.*");
  // Filter indexes count from 1. It is set again because an earlier use of the shared dialog may
  // have left an index that belongs to a longer filter.
  dialog.SetFilterIndex(1);
  dialog.SetFileName(Name);
  if (!dialog.Execute()) return false;
  Name = dialog.FileName();
  return true;
}

// Changes only the edit's text. The path reaches the descriptor the next time the list's change
// handler stores the controls.
void TConfigInterfacePages::ChoosePath(TEdit& Edit) {
  std::string name = Edit.Text();
  if (AskFile(name)) Edit.SetText(name);
}

// Returns the list set in RemoteControls if there is one, otherwise the main form's own. The
// result is null when the application's main form is absent or is not a TMainForm, so callers test
// it.
TRemoteControls* TConfigInterfacePages::Entries() const {
  if (RemoteControls != nullptr) return RemoteControls;
  auto* main = dynamic_cast<TMainForm*>(Application().MainForm());
  return main != nullptr ? &main->Settings.RemoteControls : nullptr;
}

// Calling the change handlers without a change of selection stores the controls into the shown
// entries and then shows the same entries again. Without this step, edits made since the last
// selection change would be absent from the lists that the Save methods hand over.
void TConfigInterfacePages::CommitEdits() {
  InterfaceQListChange();
  InterfacesListChange();
}

// --- Query interfaces -------------------------------------------------------

void TConfigInterfacePages::EnableLayerControls(bool Enabled) {
  for (TControl* control : std::initializer_list<TControl*>{InterfaceQLayerL, InterfaceQLayer,
                                                            InterfaceQSubLayerL, InterfaceQSubLayer})
    control->SetEnabled(Enabled);
}

void TConfigInterfacePages::LoadInterfaceQ(const TConfig& C) {
  // Cleared before the list is replaced: otherwise InterfaceQListChange below would store the old
  // controls through a pointer to an entry that may no longer exist.
  CurrentQueryInterface = nullptr;
  InterfaceQList->Items().Clear();
  QueryInterfaces = C.QueryInterfaceList;
  // The item carries a raw pointer to its descriptor, which QueryInterfaces holds. A list item
  // must therefore not outlive its descriptor.
  for (const auto& descr : QueryInterfaces) InterfaceQList->Items().Add(descr->Name, descr.get());
  InterfaceQList->SetItemIndex(InterfaceQList->Items().Count() > 0 ? 0 : -1);
  InterfaceQListChange();
}

// Stores the old entry, then shows the new one. When the event arrives, ItemIndex already gives
// the new selection, while CurrentQueryInterface still names the entry whose values are in the
// controls; the store must come first or the new values would overwrite them.
void TConfigInterfacePages::InterfaceQListChange() {
  if (TInterfaceQDescr* shown = CurrentQueryInterface) {
    // A kind the group does not offer (read from a damaged file) stays.
    if (InterfaceQType->ItemIndex() >= 0) shown->ItemKind = InterfaceQType->ItemIndex() + 1;
    shown->Option = InterfaceQOption->Value();
    shown->Wait = InterfaceQWait->Checked();
    const TFontSpec font = kit_.SaveFont(*InterfaceQFont);
    shown->FontName = font.Name;
    shown->FontSize = font.Size;
    shown->FontCharset = font.Charset;
    shown->LayerName = InterfaceQLayer->Text();
    shown->SublayerNo = InterfaceQSubLayer->Value();
    shown->Program = INterfaceQPath->Text();
  }
  const int index = InterfaceQList->ItemIndex();
  if (index < 0) {
    // With nothing selected the pointer becomes null, so the next call has no entry to store the
    // controls into.
    CurrentQueryInterface = nullptr;
  } else {
    auto* descr = static_cast<TInterfaceQDescr*>(InterfaceQList->Items().Objects(index));
    CurrentQueryInterface = descr;
    // The reverse of the offset used when storing: kind 1 selects button 0 and kind 3 selects
    // button 2.
    InterfaceQType->SetItemIndex(descr->ItemKind - 1);
    InterfaceQOption->SetValue(descr->Option);
    InterfaceQWait->SetChecked(descr->Wait);
    TFontSpec font;
    font.Name = descr->FontName;
    font.Size = descr->FontSize;
    font.Charset = descr->FontCharset;
    kit_.LoadFont(*InterfaceQFont, font);
    InterfaceQLayer->SetText(descr->LayerName);
    InterfaceQSubLayer->SetValue(descr->SublayerNo);
    INterfaceQPath->SetText(descr->Program);
  }
  // Decided from the stored kind of the entry now shown. With an empty list the layer controls are
  // disabled.
  EnableLayerControls(CurrentQueryInterface != nullptr && CurrentQueryInterface->ItemKind == kLayerKind);
}

// Follows the button only to enable or disable the layer controls; the descriptor's kind is
// written later by InterfaceQListChange. With no button chosen, -1 + 1 = 0 is not the layer kind,
// so they are disabled.
void TConfigInterfacePages::InterfaceQTypeClick() {
  EnableLayerControls(InterfaceQType->ItemIndex() + 1 == kLayerKind);
}

void TConfigInterfacePages::InterfaceQAddBtnClick() {
  auto descr = std::make_unique<TInterfaceQDescr>();
  descr->Name = kNewInterface;
  // The plain pointer is taken before the move, which leaves descr empty. The descriptor itself
  // stays at its address when the vector grows, so the pointer kept in the list item remains
  // valid.
  TInterfaceQDescr* added = descr.get();
  QueryInterfaces.push_back(std::move(descr));
  InterfaceQList->SetItemIndex(InterfaceQList->Items().Add(added->Name, added));
  // CurrentQueryInterface still names the previous entry here, so this call saves its edits before
  // showing the new, default-filled one.
  InterfaceQListChange();
}

void TConfigInterfacePages::InterfaceQRemoveBtnClick() {
  const int index = InterfaceQList->ItemIndex();
  if (index < 0) return;
  // Nothing may be written into the copy about to go.
  CurrentQueryInterface = nullptr;
  // The pointer is read before the item is deleted, as it is the only link from the list position
  // to the descriptor. Matching by pointer removes just this entry even when others have the same
  // name.
  auto* descr = InterfaceQList->Items().Objects(index);
  InterfaceQList->Items().Delete(index);
  std::erase_if(QueryInterfaces, [descr](const auto& item) { return item.get() == descr; });
  InterfaceQList->SetItemIndex(AfterRemoval(index, InterfaceQList->Items().Count()));
  // As the current pointer is null, this call stores nothing and only shows the neighbouring
  // entry, or disables the layer controls when the list is empty.
  InterfaceQListChange();
}

// Renames the entry in both places that hold the name, the descriptor and the list item. The other
// controls are not touched, so unsaved edits of the entry stay on screen.
void TConfigInterfacePages::InterafceQChangeBtnClick() {
  const int index = InterfaceQList->ItemIndex();
  if (index < 0 || CurrentQueryInterface == nullptr) return;
  std::string name = CurrentQueryInterface->Name;
  if (!AskInterfaceName(name)) return;
  CurrentQueryInterface->Name = name;
  InterfaceQList->Items().SetString(index, name);
  // The position has not changed, so selecting the same index keeps the renamed entry current
  // whatever replacing its text did to the selection.
  InterfaceQList->SetItemIndex(index);
}

// Takes the descriptors as they stand; CommitEdits must have stored the shown entry before.
void TConfigInterfacePages::SaveInterfaceQ(TConfig& C) { C.QueryInterfaceList = QueryInterfaces; }

// --- Other interfaces -------------------------------------------------------

void TConfigInterfacePages::LoadInterfaces(const TConfig& C) {
  // Cleared first for the same reason as on the query page: the handler called below must not
  // store old control values into an entry of the replaced list.
  CurrentOtherInterface = nullptr;
  InterfacesList->Items().Clear();
  OtherInterfaces = C.OtherInterfaceList;
  for (const auto& descr : OtherInterfaces) InterfacesList->Items().Add(descr->Name, descr.get());
  InterfacesList->SetItemIndex(InterfacesList->Items().Count() > 0 ? 0 : -1);
  InterfacesListChange();
  // This value belongs to the configuration and not to an entry, so it is set here once and
  // InterfacesListChange leaves it alone.
  InterfacesFilterObject->SetChecked(C.FilterObjectAnswers);
}

void TConfigInterfacePages::InterfacesListChange() {
  if (TInterfaceDescr* shown = CurrentOtherInterface) {
    shown->Program = InterfacesPath->Text();
    // The kind is rebuilt from zero so that clearing a box also clears its flag. The flags
    // combine: with "zwrotny" and "szukający" checked, Kind becomes kReturn | kSearch.
    shown->Kind = 0;
    if (InterfacesTypeSel->Checked()) shown->Kind |= TInterfaceDescr::kSelection;
    if (InterfacesTypeFill->Checked()) shown->Kind |= TInterfaceDescr::kReturn;
    if (InterfacesTypeSearch->Checked()) shown->Kind |= TInterfaceDescr::kSearch;
    shown->FilterParcelAnswers = InterfacesFilterLot->Checked();
    shown->ChooseParcelBase = InterfacesSelectLots->Checked();
  }
  const int index = InterfacesList->ItemIndex();
  if (index < 0) {
    CurrentOtherInterface = nullptr;
    // No page control depends on the selection for being enabled, so with an empty list there is
    // nothing more to do than forget the entry.
    return;
  }
  auto* descr = static_cast<TInterfaceDescr*>(InterfacesList->Items().Objects(index));
  CurrentOtherInterface = descr;
  InterfacesPath->SetText(descr->Program);
  InterfacesTypeSel->SetChecked((descr->Kind & TInterfaceDescr::kSelection) != 0);
  InterfacesTypeFill->SetChecked((descr->Kind & TInterfaceDescr::kReturn) != 0);
  InterfacesTypeSearch->SetChecked((descr->Kind & TInterfaceDescr::kSearch) != 0);
  InterfacesFilterLot->SetChecked(descr->FilterParcelAnswers);
  InterfacesSelectLots->SetChecked(descr->ChooseParcelBase);
}

void TConfigInterfacePages::InterfacesAddBtnClick() {
  auto descr = std::make_unique<TInterfaceDescr>();
  descr->Name = kNewInterface;
  TInterfaceDescr* added = descr.get();
  OtherInterfaces.push_back(std::move(descr));
  InterfacesList->SetItemIndex(InterfacesList->Items().Add(added->Name, added));
  // Stores the edits of the entry shown until now, then loads the controls from the new one.
  InterfacesListChange();
}

void TConfigInterfacePages::InterfacesRemoveBtnClick() {
  const int index = InterfacesList->ItemIndex();
  if (index < 0) return;
  // Must precede the call at the end, which would otherwise write the controls into the descriptor
  // that erase_if has just dropped.
  CurrentOtherInterface = nullptr;
  auto* descr = InterfacesList->Items().Objects(index);
  InterfacesList->Items().Delete(index);
  std::erase_if(OtherInterfaces, [descr](const auto& item) { return item.get() == descr; });
  InterfacesList->SetItemIndex(AfterRemoval(index, InterfacesList->Items().Count()));
  InterfacesListChange();
}

void TConfigInterfacePages::InterfacesChangeBtnClick() {
  const int index = InterfacesList->ItemIndex();
  if (index < 0 || CurrentOtherInterface == nullptr) return;
  std::string name = CurrentOtherInterface->Name;
  if (!AskInterfaceName(name)) return;
  CurrentOtherInterface->Name = name;
  // Only the text is replaced. InterfacesListChange later casts the item's object back to a
  // descriptor, so the item must keep its pointer.
  InterfacesList->Items().SetString(index, name);
  InterfacesList->SetItemIndex(index);
}

void TConfigInterfacePages::SaveInterfaces(TConfig& C) {
  C.OtherInterfaceList = OtherInterfaces;
  // Read straight from its check box, as no change handler stores it.
  C.FilterObjectAnswers = InterfacesFilterObject->Checked();
}

// --- Batch control ----------------------------------------------------------

void TConfigInterfacePages::LoadShowRemote(const TConfig& C) {
  ShowRemoteList->Items().Clear();
  // Only the paths are copied into the list, without objects. Adding and removing on the page thus
  // leaves the entries themselves alone until SaveShowRemote. Without an entry list the page
  // starts empty.
  if (const TRemoteControls* entries = Entries())
    for (const auto& entry : *entries) ShowRemoteList->Items().Add(entry->Path);
  ShowRemoteList->SetItemIndex(ShowRemoteList->Items().Count() > 0 ? 0 : -1);
  ShowRemoteListChange();
  ShowRemoteNeighbour->SetChecked(C.ShowNeighbours);
  ShowRemoteActive->SetChecked(C.ActivateProgram);
  ShowRemoteMark->SetChecked(C.MarkChosen);
  ShowRemoteDeleteAll->SetChecked(C.ClearMap);
  ShowRemoteDefaultRemote->SetChecked(C.DefaultBatchControl);
}

// Unlike the change handlers of the interface pages, this one stores nothing, because the item
// texts are themselves the data. It only keeps the hint equal to the selected path, or empty when
// none is selected.
void TConfigInterfacePages::ShowRemoteListChange() {
  const int index = ShowRemoteList->ItemIndex();
  ShowRemoteList->SetHint(index >= 0 ? ShowRemoteList->Items()[index] : std::string());
}

void TConfigInterfacePages::ShowRemoteAddClick() {
  std::string name;
  if (!AskFile(name)) return;
  ShowRemoteList->SetItemIndex(ShowRemoteList->Items().Add(name));
  ShowRemoteListChange();
}

void TConfigInterfacePages::ShowRemoteRemoveClick() {
  const int index = ShowRemoteList->ItemIndex();
  if (index < 0) return;
  ShowRemoteList->Items().Delete(index);
  // Selects the first remaining path, not the neighbour of the removed one as the interface pages
  // do.
  ShowRemoteList->SetItemIndex(ShowRemoteList->Items().Count() > 0 ? 0 : -1);
  ShowRemoteListChange();
}

void TConfigInterfacePages::ShowRemoteChangeClick() {
  const int index = ShowRemoteList->ItemIndex();
  if (index < 0) return;
  std::string name = ShowRemoteList->Items()[index];
  // The deletion waits until a file has been chosen, so cancelling leaves the list and its order
  // unchanged.
  if (!AskFile(name)) return;
  // The changed path goes to the end of the list.
  ShowRemoteList->Items().Delete(index);
  // Add returns the new position, which keeps the changed path selected: changing index 0 of three
  // paths leaves two after the deletion, and the new one is selected at index 2.
  ShowRemoteList->SetItemIndex(ShowRemoteList->Items().Add(name));
  ShowRemoteListChange();
}

void TConfigInterfacePages::SaveShowRemote(TConfig& C) {
  C.ShowNeighbours = ShowRemoteNeighbour->Checked();
  C.ActivateProgram = ShowRemoteActive->Checked();
  C.MarkChosen = ShowRemoteMark->Checked();
  C.ClearMap = ShowRemoteDeleteAll->Checked();
  C.DefaultBatchControl = ShowRemoteDefaultRemote->Checked();
  const std::vector<std::string> paths = ShowRemoteList->Items().ToVector();
  // The main form's own entries go through the form, which records the
  // times of the files already there while batch control runs (else they
  // would all run at the next poll).
  auto* main = RemoteControls == nullptr ? dynamic_cast<TMainForm*>(Application().MainForm()) : nullptr;
  // The main form is used only when RemoteControls is not set. The other branch is then reached
  // with that substitute list, and with neither one available the paths are not stored, though the
  // check boxes above already are.
  if (main != nullptr)
    main->LoadRemoteControls(paths);
  else if (TRemoteControls* entries = Entries())
    LoadRemoteControls(*entries, paths);
}

// --- Documentation centre ---------------------------------------------------

void TConfigInterfacePages::LoadInterfHalmera(const TConfig& C) {
  // Levels 0 to 2 select the button of the same index; another value gives -1, no button. A stored
  // 5 therefore shows an empty group, and SaveInterfHalmera leaves the 5 in place unless the user
  // picks a button.
  auto index = [](std::int32_t Value) { return Value >= 0 && Value <= 2 ? Value : -1; };
  InterfHalmeraKerg->SetItemIndex(index(C.KergCheck));
  InterfHalmeraOperat->SetItemIndex(index(C.OperatCheck));
}

void TConfigInterfacePages::SaveInterfHalmera(TConfig& C) {
  // A stored level the groups do not offer stays as it was.
  if (InterfHalmeraKerg->ItemIndex() >= 0) C.KergCheck = InterfHalmeraKerg->ItemIndex();
  // Tested separately from the first group, so an unknown level in one does not stop the other
  // from being saved.
  if (InterfHalmeraOperat->ItemIndex() >= 0) C.OperatCheck = InterfHalmeraOperat->ItemIndex();
}
