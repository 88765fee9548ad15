/*
 * Edits the database configuration as a tree of sets, groups and entries, with one panel at a time
 * showing the selected node's values. The constructor builds the controls, loads the file into the
 * tree and gives the nodes their panels. Each selection change runs TreeChange, which reads the
 * old panel back into its node's data before it fills and shows the new one. FCurrent points to
 * the data on show, FUpdating marks values written by the program, and FModified records what the
 * user changed. The tree goes back to the file only through OkClose, when the window is closed
 * with "Ok".
 */
#include "shell/database/iniconfwnd.h"

#include <cstddef>
#include <typeinfo>
#include <utility>

#include "controls/edits/kbedit.h"
#include "controls/edits/numedit.h"
#include "controls/treeview.h"
#include "platform/files/inifile.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/database/baseconfig.h"

using namespace platform;

namespace {

// The elements a set can have, in the order of the list "BaseElems".
enum class TBaseElem { MainLots, ExtraLots, Lands, Layers, FilledAreas, Other };
// The entries of "Inne", in the order of the list "OtherList".
enum class TOtherElem { Operat, Rasters, Remote, Local, Zone, IdInterf, InterfDir };

// The panels share this one rectangle and take turns in it, so controls placed on a panel have to
// fit 376 by 320.
constexpr int kPanelLeft = 256;
constexpr int kPanelTop = 8;
constexpr int kPanelWidth = 376;
constexpr int kPanelHeight = 320;
constexpr int kRowHeight = 23;
constexpr int kEditWidth = 268;
constexpr int kRemoveTop = 284;

constexpr const char* kSpecialAccessInfo =
    "Opcja ta umożliwia specjalny dostęp do ukrytych danych podczas pracy w środowisku Windows NT. Żeby "
    "działała poprawnie w konfiguracji musi zostać podany plik z użytkownikami w którym są określeni "
    "użytkownicy sieciowi mający prawa dostępu do danych w wymienionym katalogu. W przeciwnym wypadku "
    "załączenie tej opcji spowoduje błąd podczas otwierania baz danych";
constexpr const char* kCommaRefused =
    "Nazwa nie może zawierać przecinka: w pliku \"baza.ini\" przecinek oddziela pola wpisu.";

// True for an empty text too, as the search then finds nothing: "" and " \t" are blank, " a" is
// not.
bool BlankText(const std::string& Text) { return Text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

// One object made at the first call and kept until the program ends. The reference lets
// FolderClick write a chosen folder straight into it, so that the next window starts there.
TIniConfFolders& IniConfFolders() {
  static TIniConfFolders folders;
  return folders;
}

// The order matters: the dialogs come before BuildPanels, which hands two of them to buttons, and
// the panels before the load, because PrepareNodes stores pointers to them in the node data.
TIniConfigurationWnd::TIniConfigurationWnd(TComponent* AOwner, const std::string& FileName,
                                           std::int32_t DefaultZone)
    : fileName_(FileName), defaultZone_(DefaultZone) {
  (void)AOwner;  // the window is modal over whichever window is active
  SetCaption("Konfiguracja baz");
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  // 256 + 376 + 8 = 640: the tree's column, the panel and a right margin.
  SetClientWidth(kPanelLeft + kPanelWidth + 8);
  SetClientHeight(372);

  Tree = Create<THETreeView>(this, "Tree");
  Tree->SetBounds(8, kPanelTop, kPanelLeft - 16, kPanelHeight);
  Tree->SetShowStateImages(false);
  OwnNodeData(*Tree);
  Tree->OnChange = [this](TComponent&, TTreeNode* Node) { TreeChange(Node); };
  Tree->OnEdited = [this](TComponent&, TTreeNode* Node, std::string& Text) { TreeEdited(Node, Text); };
  // The same comparison is used by TreeEdited when it sorts the siblings of a renamed node, so
  // both orders agree.
  Tree->OnCompare = [](TComponent&, TTreeNode* A, TTreeNode* B, std::intptr_t, int& Compare) {
    Compare = TreeCompare(*A, *B);
  };

  LayerDialog = Create<TFolderDialog>(nullptr, "LayerDialog");
  LayerDialog->SetTitle("Wybierz katalog z warstwami");
  LotsDialog = Create<TFolderDialog>(nullptr, "LotsDialog");
  LotsDialog->SetTitle("Katalog z działkami");
  InterfDialog = Create<TFolderDialog>(nullptr, "InterfDialog");
  InterfDialog->SetTitle("Katalog z danymi dla interfejsów");
  DirDialog = Create<TFolderDialog>(nullptr, "DirDialog");
  DirDialog->SetTitle("Wybierz katalog");
  ObjInterfDialog = Create<TOpenDialog>(nullptr, "ObjInterfDialog");
  ObjInterfDialog->SetTitle("Wybierz katalog z konfiguracją interfejsów dla obiektów");
  ObjInterfDialog->SetOptions(ofHideReadOnly | ofPathMustExist);
  ConfigFileDialog = Create<TOpenDialog>(nullptr, "ConfigFileDialog");
  ConfigFileDialog->SetTitle("Podaj nazwę pliku konfiguracyjnego");
  ConfigFileDialog->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);
  ConfigFileDialog->SetInitialDir(IniConfFolders().ConfigFile);
  // The object-interface dialog has no remembered folder of its own; it starts in the one last
  // chosen for layers.
  ObjInterfDialog->SetInitialDir(IniConfFolders().Layer);

  BuildPanels();

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetCaption("Ok");
  BitBtn1->SetBounds(kPanelLeft + 24, 336, 100, 27);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetBounds(kPanelLeft + 136, 336, 100, 27);
  BitBtn3 = Create<TBitBtn>(this, "BitBtn3");
  BitBtn3->SetKind(TBitBtnKind::Help);
  BitBtn3->SetHelpContext(kHelpContext);
  BitBtn3->SetBounds(kPanelLeft + 248, 336, 100, 27);

  OnCloseQuery = [this](TComponent&, bool& CanClose) { FormCloseQuery(CanClose); };

  // Filling the tree and the first panel must not count as the user's change, or closing an
  // untouched window would ask about lost changes.
  FUpdating = true;
  {
    // The block ends the file object's life as soon as the tree is filled. Saving does not need
    // it: SaveBaseConfig gets the file name.
    TIniFile ini(fileName_);
    root_ = LoadBaseConfig(ini, *Tree, defaultZone_);
  }
  PrepareNodes(root_);
  SortDataTree(*Tree);
  if (root_ != nullptr) root_->Expand();
  FUpdating = false;
  SetActiveControl(Tree);
}

// Hands the configuration-file dialog's folder back to the shared folders, where the next window's
// constructor picks it up. The other remembered folders were already stored by FolderClick.
TIniConfigurationWnd::~TIniConfigurationWnd() {
  IniConfFolders().ConfigFile = ConfigFileDialog->InitialDir();
  // The panels go before the tree: nothing of the tree reaches them now.
  Tree->OnChange = nullptr;
  Tree->OnEdited = nullptr;
  // With no current data LeavePanel returns at once, so a late call cannot read controls that are
  // being destroyed.
  FCurrent = nullptr;
}

// Makes the panels, hidden, with their controls; TreeChange shows them later. The local helpers
// below live only during this call, so the handlers stored in the controls capture just this
// window, and for a check box the box itself, and no helper.
void TIniConfigurationWnd::BuildPanels() {
  auto panel = [this](const char* Name) {
    auto* p = Create<TPanel>(this, Name);
    p->SetBevelOuter(TBevelCut::None);
    p->SetCaption("");
    p->SetBounds(kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
    p->Hide();
    return p;
  };
  // Without a Hint the button keeps its hint settings untouched.
  auto button = [this](TPanel* Parent, const char* Name, const char* Caption, int X, int Y, int W,
                       const char* Hint = nullptr) {
    auto* b = Create<TButton>(Parent, Name);
    b->SetCaption(Caption);
    b->SetBounds(X, Y, W, kRowHeight + 2);
    if (Hint != nullptr) {
      b->SetHint(Hint);
      b->SetShowHint(true);
    }
    return b;
  };
  // The label needs the control it leads to, so that control is made first; the & key in the
  // caption then moves the focus there.
  auto label = [this](TPanel* Parent, const std::string& Name, const char* Caption, int Y, TWinControl* Focus) {
    auto* l = Create<TLabel>(Parent, Name);
    l->SetCaption(Caption);
    l->SetBounds(8, Y, kPanelWidth - 16, 16);
    l->SetFocusControl(Focus);
    return l;
  };
  // An edit of a node value with its label above it.
  auto edit = [this, &label](TPanel* Parent, const char* Name, const char* Caption, int Y, int W = kEditWidth) {
    auto* e = Create<TEdit>(Parent, Name);
    // The edit lies 18 below its label: with Y = 4 it is at 22, which is why the buttons beside
    // such edits are also placed at 22. It ends at 8 + 268 = 276, leaving 8 before a button at
    // 284.
    e->SetBounds(8, Y + 18, W, kRowHeight);
    e->OnChange = [this](TComponent&) { ConfigChange(); };
    label(Parent, std::string(Name) + "Label", Caption, Y, e);
    return e;
  };
  // For panels of single entries: the same place at the foot of each, ending at 284 + 25 = 309
  // within the panel's 320.
  auto remove = [this, &button](TPanel* Parent, const char* Name, const char* Caption) {
    auto* b = button(Parent, Name, Caption, 8, kRemoveTop, 140);
    b->OnClick = [this](TComponent&) { RemoveNodeClick(); };
    return b;
  };
  // The handler captures the box because NetClick serves both the layer and the parcel panel and
  // has to know which one was clicked.
  auto net = [this](TPanel* Parent, const char* Name, int Y) {
    auto* box = Create<TCheckBox>(Parent, Name);
    box->SetCaption("&Specjalny tryb dostępu do danych");
    box->SetBounds(8, Y, kPanelWidth - 16, 20);
    box->OnClick = [this, box](TComponent&) { NetClick(*box); };
    return box;
  };

  RootPanel = panel("RootPanel");
  AddNewBase = button(RootPanel, "AddNewBase", "&Dodaj nową bazę", 8, 8, 200, "Dodaj nową bazę");
  AddNewBase->OnClick = [this](TComponent&) { AddNewBaseClick(); };
  Creator = button(RootPanel, "Creator", "&Kreator nowej bazy", 8, 40, 200, "Kreator nowej bazy");
  Creator->OnClick = [this](TComponent&) { CreatorClick(); };

  BasePanel = panel("BasePanel");
  BaseElems = Create<TComboBox>(BasePanel, "BaseElems");
  BaseElems->SetStyle(TComboBoxStyle::DropDownList);
  BaseElems->SetBounds(8, 26, 220, kRowHeight);
  // AddNewInBaseClick casts the item index to TBaseElem, so an element inserted here needs its
  // enumerator at the same position, and the list must stay unsorted.
  for (const char* item : {TLotsData::Caption, TExtraLotsGroupData::Caption, TLandsGroupData::Caption,
                           TLayersGroupData::Caption, TFilledAreasGroupData::Caption, TOtherGroupData::Caption})
    BaseElems->Items().Add(item);
  label(BasePanel, "BaseElemsLabel", "&Element bazy:", 8, BaseElems);
  AddNewInBase = button(BasePanel, "AddNewInBase", "Do&daj element", 236, 26, 132, "Dodaj wybrany element do bazy");
  AddNewInBase->OnClick = [this](TComponent&) { AddNewInBaseClick(); };
  RemoveBase = button(BasePanel, "RemoveBase", "&Usuń bazę", 8, 64, 140, "Usuń bazę");
  RemoveBase->OnClick = [this](TComponent&) { RemoveBaseClick(); };

  GroupPanel = panel("GroupPanel");
  AddToGroup = button(GroupPanel, "AddToGroup", "&Dodaj nowy element", 8, 8, 200, "Dodaj nowy element do grupy");
  AddToGroup->OnClick = [this](TComponent&) { AddToGroupClick(); };
  RemoveGroup = button(GroupPanel, "RemoveGroup", "&Usuń grupę", 8, 40, 200, "Usuń grupę");
  RemoveGroup->OnClick = [this](TComponent&) { RemoveGroupClick(); };

  OtherGroupPanel = panel("OtherGroupPanel");
  OtherList = Create<TComboBox>(OtherGroupPanel, "OtherList");
  OtherList->SetStyle(TComboBoxStyle::DropDownList);
  OtherList->SetBounds(8, 26, 220, kRowHeight);
  for (const char* item : {TOperatData::Caption, TRastersData::Caption, TRemoteData::Caption,
                           TLocalData::Caption, TZoneData::Caption})
    OtherList->Items().Add(item);
  // These two follow the five of the loop at positions 5 and 6, matching TOtherElem::IdInterf and
  // TOtherElem::InterfDir.
  OtherList->Items().Add(TIdInterfData::Caption);
  OtherList->Items().Add(TInterfDirData::Caption);
  label(OtherGroupPanel, "OtherListLabel", "&Element grupy:", 8, OtherList);
  AddToOtherGroup =
      button(OtherGroupPanel, "AddToOtherGroup", "Do&daj element", 236, 26, 132, "Dodaj wybrany element do grupy");
  AddToOtherGroup->OnClick = [this](TComponent&) { AddToOtherGroupClick(); };
  RemoveOtherGroup = button(OtherGroupPanel, "RemoveOtherGroup", "&Usuń grupę", 8, 64, 140, "Usuń grupę");
  RemoveOtherGroup->OnClick = [this](TComponent&) { RemoveGroupClick(); };

  LayerPanel = panel("LayerPanel");
  LayerDir = edit(LayerPanel, "LayerDir", "&Katalog z warstwami:", 4);
  LeyerBtn = button(LayerPanel, "LeyerBtn", "&Zmień", 284, 22, 80);
  LeyerBtn->OnClick = [this](TComponent&) { FolderClick(*LayerDir, *LayerDialog, IniConfFolders().Layer); };
  LayerNet = net(LayerPanel, "LayerNet", 52);
  LayerId = edit(LayerPanel, "LayerId", "&Identyfikator bazy dla interfejsów:", 78);
  LayerList = Create<TListBox>(LayerPanel, "LayerList");
  LayerList->SetBounds(8, 144, 180, 72);
  // The helper's label would be 360 wide and run under the neighbouring one at 196; cut to 180 it
  // ends at 188.
  label(LayerPanel, "LayerListLabel", "&Wzorce:", 126, LayerList)->SetWidth(180);
  // Made without the edit helper and so without ConfigChange: text typed here is no part of the
  // configuration until LayerAddWzrClick puts it into the list.
  LayerWzr = Create<TEdit>(LayerPanel, "LayerWzr");
  LayerWzr->SetBounds(196, 144, 100, kRowHeight);
  auto* wzrLabel = label(LayerPanel, "LayerWzrLabel", "&Nowy wzorzec:", 126, LayerWzr);
  wzrLabel->SetBounds(196, 126, 170, 16);
  LayerAddWzr = button(LayerPanel, "LayerAddWzr", "Do&daj", 300, 144, 68);
  LayerAddWzr->OnClick = [this](TComponent&) { LayerAddWzrClick(); };
  LayerDelWzr = button(LayerPanel, "LayerDelWzr", "&Usuń", 300, 174, 68);
  LayerDelWzr->OnClick = [this](TComponent&) { LayerDelWzrClick(); };
  LayerObjInterfCfg = edit(LayerPanel, "LayerObjInterfCfg", "Katalog z konfig. interfejsów dla &obiektów:", 224);
  LayerObjInterfBtn = Create<TOpenEditButton>(LayerPanel, "LayerObjInterfBtn");
  LayerObjInterfBtn->SetBounds(284, 242, 84, kRowHeight + 2);
  LayerObjInterfBtn->SetEditLine(LayerObjInterfCfg);
  LayerObjInterfBtn->SetOpenDialog(ObjInterfDialog);
  LayerObjInterfBtn->SetNoEdit(true);
  LayerObjInterfBtn->SetSelectDirectory(true);
  RemoveLayersNode = remove(LayerPanel, "RemoveLayersNode", "Usuń &pozycje");

  LotsPanel = panel("LotsPanel");
  LotsDir = edit(LotsPanel, "LotsDir", "&Katalog z danymi:", 4);
  LotsBtn = button(LotsPanel, "LotsBtn", "&Zmień", 284, 22, 80);
  LotsBtn->OnClick = [this](TComponent&) { FolderClick(*LotsDir, *LotsDialog, IniConfFolders().Lots); };
  LotsNet = net(LotsPanel, "LotsNet", 52);
  LotsId = edit(LotsPanel, "LotsId", "&Identyfikator bazy dla interfejsów:", 78);
  LotsInterfDir = edit(LotsPanel, "LotsInterfDir", "K&atalog z danymi dla interfejsów:", 126);
  LotsInterfBtn = button(LotsPanel, "LotsInterfBtn", "Z&mień", 284, 144, 80);
  LotsInterfBtn->OnClick = [this](TComponent&) {
    FolderClick(*LotsInterfDir, *InterfDialog, IniConfFolders().InterfaceData);
  };
  LotsSubstLayer = edit(LotsPanel, "LotsSubstLayer", "Zastępcza &warstwa:", 174);
  RemoveLotsNode = remove(LotsPanel, "RemoveLotsNode", "Usuń &pozycje");

  IdPanel = panel("IdPanel");
  OtherId = edit(IdPanel, "OtherId", "&Podaj identyfikator:", 4);
  RemoveIdNode = remove(IdPanel, "RemoveIdNode", "&Usuń pozycje");

  DirPanel = panel("DirPanel");
  OtherDir = edit(DirPanel, "OtherDir", "&Podaj katalog:", 4);
  OtherBtn = button(DirPanel, "OtherBtn", "&Zmień", 284, 22, 80);
  OtherBtn->OnClick = [this](TComponent&) { FolderClick(*OtherDir, *DirDialog, IniConfFolders().General); };
  RemoveDirNode = remove(DirPanel, "RemoveDirNode", "&Usuń pozycje");

  FileNamePanel = panel("FileNamePanel");
  // Narrower than the other edits, as its button is wider: the edit ends at 228, the button runs
  // from 236 to 368.
  ConfigFileName = edit(FileNamePanel, "ConfigFileName", "&Podaj nazwę pliku konfiguracyjnego:", 4, 220);
  ConfigFileBtn = Create<TOpenEditButton>(FileNamePanel, "ConfigFileBtn");
  ConfigFileBtn->SetBounds(236, 22, 132, kRowHeight + 2);
  ConfigFileBtn->SetEditLine(ConfigFileName);
  ConfigFileBtn->SetOpenDialog(ConfigFileDialog);
  Button1 = remove(FileNamePanel, "Button1", "&Usuń pozycje");

  ZonePanel = panel("ZonePanel");
  ZoneZone = Create<TIntegerEdit>(ZonePanel, "ZoneZone");
  ZoneZone->SetBounds(8, 22, 60, kRowHeight);
  ZoneZone->SetMin(0);
  ZoneZone->SetMax(5);
  ZoneZone->OnChange = [this](TComponent&) { ConfigChange(); };
  label(ZonePanel, "ZoneZoneLabel", "&Strefa odwzorowawcza:", 4, ZoneZone);
  RemoveZone = remove(ZonePanel, "RemoveZone", "&Usuń pozycje");
}

// The first cast that succeeds decides, so a derived class has to be tested before its base. A
// class not named here gets a panel only through a base that is; otherwise the result is null and
// the node shows nothing.
TPanel* TIniConfigurationWnd::PanelOf(const TDataNode& Data) const {
  if (dynamic_cast<const TRootData*>(&Data) != nullptr) return RootPanel;
  if (dynamic_cast<const TBaseData*>(&Data) != nullptr) return BasePanel;
  if (dynamic_cast<const TOtherGroupData*>(&Data) != nullptr) return OtherGroupPanel;
  if (dynamic_cast<const TGroupData*>(&Data) != nullptr) return GroupPanel;
  if (dynamic_cast<const TLayersData*>(&Data) != nullptr) return LayerPanel;
  if (dynamic_cast<const TLotsData*>(&Data) != nullptr) return LotsPanel;
  if (dynamic_cast<const TRemoteData*>(&Data) != nullptr) return IdPanel;
  if (dynamic_cast<const TOperatData*>(&Data) != nullptr) return DirPanel;
  if (dynamic_cast<const TLocalData*>(&Data) != nullptr) return FileNamePanel;
  if (dynamic_cast<const TZoneData*>(&Data) != nullptr) return ZonePanel;
  return nullptr;
}

// Prepares Node and everything below it. The walk stops at the first node after that subtree: the
// next sibling, or else the next sibling of the nearest ancestor that has one. If a2 is the last
// child of A and B follows A, a walk from a2 ends at B and visits a2 alone. From a root without
// siblings the end is null and the whole tree is visited.
void TIniConfigurationWnd::PrepareNodes(TTreeNode* Node) {
  if (Node == nullptr) return;
  const TTreeNode* end = Node->GetNextSibling();
  for (const TTreeNode* p = Node->Parent(); end == nullptr && p != nullptr; p = p->Parent())
    end = p->GetNextSibling();
  for (TTreeNode* n = Node; n != nullptr && n != end; n = n->GetNext()) {
    TDataNode* data = NodeData(n);
    // A node without data has nothing to edit, so its name is locked as well.
    if (data == nullptr) {
      n->SetReadOnly(true);
      continue;
    }
    // A panel already assigned is kept, so the walk can be repeated over the whole tree, as
    // CreatorClick does.
    if (data->Panel == nullptr) data->Panel = PanelOf(*data);
    n->SetReadOnly(data->ReadOnlyName);
  }
}

// Takes over Data and selects the new node. The panel is assigned before the selection, because
// selecting leads to TreeChange, which shows it. Values the node should start with must therefore
// be in Data before the call.
TTreeNode* TIniConfigurationWnd::AddNode(TTreeNode* Parent, const std::string& Text,
                                         std::unique_ptr<TDataNode> Data) {
  TTreeNode* node = AddDataNode(*Tree, Parent, Text, std::move(Data));
  PrepareNodes(node);
  FModified = true;
  if (Parent != nullptr) Parent->Expand();
  Tree->SetSelected(node);
  FocusTree();
  return node;
}

void TIniConfigurationWnd::FocusTree() {
  // The button that was pressed may have gone with its panel.
  if (Tree->CanFocus()) Tree->SetFocus();
}

// Selects the node first, so that the panel shown belongs to the name being edited. The typed name
// arrives in TreeEdited.
void TIniConfigurationWnd::StartRename(TTreeNode* Node) {
  if (Node == nullptr) return;
  FocusTree();
  Tree->SetSelected(Node);
  Node->EditText();
}

// The old panel is read before the new data is written, since two nodes of one kind share a panel:
// going from one parcel base to another would otherwise store the second one's values in the
// first. FUpdating covers the whole exchange, so filling the edits does not mark the configuration
// as changed. Without data no panel is shown.
void TIniConfigurationWnd::TreeChange(TTreeNode* Node) {
  FUpdating = true;
  LeavePanel();
  TDataNode* data = NodeData(Node);
  if (data != nullptr) {
    if (data->Panel == nullptr) PrepareNodes(Node);
    FCurrent = data;
    data->DataToPanel();
    // A set and the group "Inne" offer their first element to add.
    if (data->Panel == BasePanel) BaseElems->SetItemIndex(0);
    if (data->Panel == OtherGroupPanel) OtherList->SetItemIndex(0);
    if (data->Panel != nullptr) data->Panel->Show();
  }
  FUpdating = false;
}

// Reads the visible panel into its node's data and hides it. FCurrent is cleared first, so a
// nested call finds nothing left to do. FModified is not touched: the edits reported their changes
// while the user typed.
void TIniConfigurationWnd::LeavePanel() {
  if (FCurrent == nullptr) return;
  TDataNode* current = FCurrent;
  FCurrent = nullptr;
  current->PanelToData();
  if (current->Panel != nullptr) current->Panel->Hide();
}

// Text is both input and result: writing the node's old name into it undoes the edit. A comma is
// refused only for nodes whose name is stored as a field of a list.
void TIniConfigurationWnd::TreeEdited(TTreeNode* Node, std::string& Text) {
  if (Node == nullptr) return;
  if (Text.find(',') != std::string::npos && NameIsListField(*Node)) {
    MessageBox(kCommaRefused, "", MB_OK | MB_ICONERROR);
    Text = Node->Text();
    return;
  }
  // An unchanged name neither counts as a modification nor causes a sort.
  if (Text == Node->Text()) return;
  if (!FUpdating) FModified = true;
  // The siblings are sorted by the new text.
  Node->SetText(Text);
  // Only the level of the renamed node is sorted; its children and the other branches keep their
  // order.
  Tree->SortChildren(Node->Parent(), TreeCompare);
}

void TIniConfigurationWnd::ConfigChange() {
  if (!FUpdating) FModified = true;
}

// Filling a panel can raise the click as well, so the FUpdating test comes first; without it the
// information would pop up whenever a node with the box ticked was selected. Unticking is recorded
// without a message.
void TIniConfigurationWnd::NetClick(TCheckBox& Box) {
  if (FUpdating) return;
  FModified = true;
  if (Box.Checked()) MessageBox(kSpecialAccessInfo, "", MB_OK | MB_ICONINFORMATION);
}

// The set starts empty under a provisional name, with the name editor open. A name left blank is
// caught later by OkClose.
void TIniConfigurationWnd::AddNewBaseClick() {
  TTreeNode* node = AddNode(root_, kNewBase, std::make_unique<TBaseData>());
  StartRename(node);
}

// The creator makes its files on disk before it returns, so closing this window with "Cancel"
// afterwards drops the new nodes but does not remove the files.
void TIniConfigurationWnd::CreatorClick() {
  if (!RunCreator(this, *Tree, root_, CreatorServices)) return;
  FModified = true;
  PrepareNodes(root_);
  // The creator selected the new set before its nodes had their panels.
  if (TTreeNode* selected = Tree->Selected(); selected != nullptr && NodeData(selected) != FCurrent)
    TreeChange(selected);
  FocusTree();
}

// Each kind of element can be added to a set once; choosing one that is already there does
// nothing.
void TIniConfigurationWnd::AddNewInBaseClick() {
  TTreeNode* set = Tree->Selected();
  if (set == nullptr || dynamic_cast<TBaseData*>(NodeData(set)) == nullptr) return;
  // With nothing selected the index is -1, which matches no enumerator and ends in the default
  // branch.
  switch (static_cast<TBaseElem>(BaseElems->ItemIndex())) {
    case TBaseElem::MainLots:
      if (FindDataChild<TLotsData>(set) == nullptr)
        AddNode(set, TLotsData::Caption, std::make_unique<TLotsData>());
      break;
    case TBaseElem::ExtraLots:
      if (FindDataChild<TExtraLotsGroupData>(set) == nullptr)
        AddNode(set, TExtraLotsGroupData::Caption, std::make_unique<TExtraLotsGroupData>());
      break;
    case TBaseElem::Lands:
      if (FindDataChild<TLandsGroupData>(set) == nullptr)
        AddNode(set, TLandsGroupData::Caption, std::make_unique<TLandsGroupData>());
      break;
    case TBaseElem::Layers:
      if (FindDataChild<TLayersGroupData>(set) == nullptr)
        AddNode(set, TLayersGroupData::Caption, std::make_unique<TLayersGroupData>());
      break;
    case TBaseElem::FilledAreas:
      if (FindDataChild<TFilledAreasGroupData>(set) == nullptr)
        AddNode(set, TFilledAreasGroupData::Caption, std::make_unique<TFilledAreasGroupData>());
      break;
    case TBaseElem::Other:
      if (FindDataChild<TOtherGroupData>(set) == nullptr)
        AddNode(set, TOtherGroupData::Caption, std::make_unique<TOtherGroupData>());
      break;
    default:
      break;
  }
}

// The group's class decides the element's class; additional parcel bases and contour bases use the
// same one. Unlike the fixed elements of a set, these may repeat, so each new one goes straight
// into renaming.
void TIniConfigurationWnd::AddToGroupClick() {
  TTreeNode* group = Tree->Selected();
  TDataNode* data = NodeData(group);
  if (data == nullptr) return;
  std::unique_ptr<TDataNode> element;
  if (dynamic_cast<TExtraLotsGroupData*>(data) != nullptr || dynamic_cast<TLandsGroupData*>(data) != nullptr)
    element = std::make_unique<TExtraLotsData>();
  else if (dynamic_cast<TLayersGroupData*>(data) != nullptr)
    element = std::make_unique<TLayersData>();
  else if (dynamic_cast<TFilledAreasGroupData*>(data) != nullptr)
    element = std::make_unique<TFilledAreasData>();
  if (element == nullptr) return;
  StartRename(AddNode(group, kNewElement, std::move(element)));
}

void TIniConfigurationWnd::AddToOtherGroupClick() {
  TTreeNode* group = Tree->Selected();
  if (group == nullptr || dynamic_cast<TOtherGroupData*>(NodeData(group)) == nullptr) return;
  // The entry's class is taken from the pointer passed in, so one helper serves the whole list. If
  // the group already has such an entry, the new one is freed on return and the tree stays as it
  // was.
  auto add = [&](auto Entry, const char* Caption) {
    using T = typename decltype(Entry)::element_type;
    if (FindDataChild<T>(group) != nullptr) return;
    AddNode(group, Caption, std::move(Entry));
  };
  switch (static_cast<TOtherElem>(OtherList->ItemIndex())) {
    case TOtherElem::Operat:
      add(std::make_unique<TOperatData>(), TOperatData::Caption);
      break;
    case TOtherElem::Rasters:
      add(std::make_unique<TRastersData>(), TRastersData::Caption);
      break;
    case TOtherElem::Remote: {
      auto entry = std::make_unique<TRemoteData>();
      // Set before the node is added: AddNode selects it and its data is copied to the panel then.
      // A value written later would be overwritten by the old panel text in LeavePanel.
      entry->Value = kIdentifier;
      add(std::move(entry), TRemoteData::Caption);
      break;
    }
    case TOtherElem::Local:
      add(std::make_unique<TLocalData>(), TLocalData::Caption);
      break;
    case TOtherElem::Zone: {
      auto entry = std::make_unique<TZoneData>();
      // The zone the window was made with, which is also what LoadBaseConfig received.
      entry->Zone = defaultZone_;
      add(std::move(entry), TZoneData::Caption);
      break;
    }
    case TOtherElem::IdInterf: {
      auto entry = std::make_unique<TIdInterfData>();
      entry->Value = kIdentifier;
      add(std::move(entry), TIdInterfData::Caption);
      break;
    }
    case TOtherElem::InterfDir:
      add(std::make_unique<TInterfDirData>(), TInterfDirData::Caption);
      break;
    default:
      break;
  }
}

// Deletes the selected node with everything below it. The panel is left first, so that FCurrent no
// longer points to the node's data when the deletion moves the selection and TreeChange runs.
void TIniConfigurationWnd::DeleteSelected() {
  TTreeNode* node = Tree->Selected();
  if (node == nullptr) return;
  FUpdating = true;
  LeavePanel();
  FUpdating = false;
  Tree->Delete(node);
  FModified = true;
  FocusTree();
}

bool TIniConfigurationWnd::AskRemove(const std::string& Question) {
  return MessageBox(Question, "", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TIniConfigurationWnd::RemoveBaseClick() {
  TTreeNode* node = Tree->Selected();
  if (node == nullptr || dynamic_cast<TBaseData*>(NodeData(node)) == nullptr) return;
  if (AskRemove("Usunąć bazę " + node->Text() + " ?")) DeleteSelected();
}

// Serves the buttons of both group panels. The question is asked because the group's elements go
// with it.
void TIniConfigurationWnd::RemoveGroupClick() {
  TTreeNode* node = Tree->Selected();
  if (node == nullptr || dynamic_cast<TGroupData*>(NodeData(node)) == nullptr) return;
  if (AskRemove("Usunąć grupę " + node->Text() + " ?")) DeleteSelected();
}

// Asks nothing and checks no class: its buttons are only on the panels of single entries.
void TIniConfigurationWnd::RemoveNodeClick() { DeleteSelected(); }

// Changes only the list control; the node's Templates follow when PanelToData next reads the
// panel. The list has no change handler, so FModified is set here.
void TIniConfigurationWnd::LayerAddWzrClick() {
  const std::string mask = LayerWzr->Text();
  if (mask.empty()) return;
  LayerList->Items().Add(mask);
  FModified = true;
}

void TIniConfigurationWnd::LayerDelWzrClick() {
  const int index = LayerList->ItemIndex();
  // No selection gives -1, and then nothing is deleted or marked as changed.
  if (index < 0 || index >= LayerList->Items().Count()) return;
  LayerList->Items().Delete(index);
  FModified = true;
}

// Starts in the folder typed in the edit, or in the remembered one when the edit is empty.
// Cancelling changes neither. Setting the edit's text goes through its change handler, which marks
// the configuration as modified.
void TIniConfigurationWnd::FolderClick(TEdit& Edit, TFolderDialog& Dialog, std::string& Remembered) {
  const std::string start = Edit.Text();
  Dialog.SetDirectory(start.empty() ? Remembered : start);
  if (!Dialog.Execute()) return;
  Edit.SetText(Dialog.Directory());
  Remembered = Edit.Text();
}

// Checks and saves; false keeps the window open. The visible panel is read but not left, so after
// a refusal the user goes on with the same node and values.
bool TIniConfigurationWnd::OkClose() {
  {
    TDataNode* current = FCurrent;
    if (current != nullptr) current->PanelToData();
  }
  if (root_ != nullptr)
    for (TTreeNode* set = root_->GetFirstChild(); set != nullptr; set = set->GetNextSibling()) {
      // Only the sets directly under the root are checked. The first blank one stops the closing
      // and is opened for renaming.
      if (!BlankText(set->Text())) continue;
      MessageBox("Nie określono nazwy bazy", "", MB_OK | MB_ICONERROR);
      StartRename(set);
      return false;
    }
  // The null test comes first, so a tree that was not loaded is reported as a failed save and
  // nothing is written.
  if (root_ == nullptr || !SaveBaseConfig(*root_, fileName_)) {
    // Nothing typed is lost: the window stays open with the tree as it is.
    MessageBox("Błąd podczas zapisu konfiguracji", "", MB_OK | MB_ICONERROR);
    return false;
  }
  saved_ = true;
  return true;
}

// "Ok" saves whether or not anything was changed, and the result of OkClose decides about closing.
// Any other way out asks only after a modification.
void TIniConfigurationWnd::FormCloseQuery(bool& CanClose) {
  if (ModalResult() == mrOk) {
    CanClose = OkClose();
    return;
  }
  // FModified is not cleared when a value is typed back to what it was, so the question comes in
  // that case too.
  if (!FModified) return;
  // Only "Yes" closes and discards; "No" and "Cancel" both return to the window with the tree
  // intact.
  CanClose = MessageBox(
                 "Konfiguracja została zmieniona. Kontynuacja spowoduje utratę wszystkich dokonanych zmian. "
                 "Kontynuować ?",
                 "", MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES;
}
