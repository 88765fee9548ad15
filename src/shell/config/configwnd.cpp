/*
 * Builds the settings window and runs it: a tree on the left picks one of many panels stacked on
 * the same page area. The constructor makes the controls and the page sets. FormCreate then lists
 * all pages in entries_, fits the inherited ones to the area and hides everything until a node is
 * chosen. From then on entries_ is the shared table that links a panel to its tree node and help
 * context. Settings pass through LoadFromConfig and SaveToConfig, which only hand on to the page
 * sets, while the description-file buttons edit files at once and leave request flags for the
 * caller.
 */
#include "shell/config/configwnd.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "controls/edits/kbedit.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "shell/document/cadastral.h"
#include "shell/config/configinterf.h"
#include "shell/config/configlots.h"
#include "shell/config/configmenus.h"
#include "shell/config/configprint.h"
#include "shell/config/configshow.h"
#include "shell/frame/mainform.h"
#include "shell/document/nmdichild.h"
#include "shell/document/windowareas.h"

using namespace platform;

namespace {

// The controls are placed by fixed coordinates inside this area: the right-most button ends at 544
// + 90 = 634 and the lowest one at 371 + 28 = 399, so a smaller area would cut them off.
constexpr int kClientWidth = 651;
constexpr int kClientHeight = 411;

// The help contexts the editor opens the description files with.
constexpr int kControlClassesHelp = 329;
constexpr int kFeaturesHelp = 3221;
constexpr int kRastersHelp = 61;
constexpr int kWindowLayoutHelp = 312;
constexpr int kLocalSystemHelp = 861;

const char* const kControlClassesFile = "osnowy.cnf";
const char* const kFeaturesFile = "cechy.cnf";
const char* const kRastersFile = "rastry.cnf";

// Name in Folder.
std::string PathIn(const std::string& Folder, const std::string& Name) {
  // A folder that already ends in a slash gets no second one: "a/" and "b" give "a/b", as do "a"
  // and "b". An empty folder gives the bare name, not "/b".
  if (Folder.empty() || Folder.back() == '/') return Folder + Name;
  return Folder + "/" + Name;
}

// The answer of Service for View, "" when the service is not there.
std::string Ask(const std::function<std::string(TCadastralViewI&)>& Service, TCadastralViewI& View) {
  // Calling an empty std::function throws, hence the test. Callers see the same "" for a service
  // that is not set and for one that knows no answer, and treat both alike.
  return Service ? Service(View) : std::string();
}

// Owner and Parent differ on the page buttons: the window owns them while the page panel shows
// them. The pointer returned is for use only and is not to be deleted.
TButton* MakeButton(TComponent& Owner, TWinControl* Parent, const std::string& Name, const std::string& Caption,
                    int X, int Y, int W, int H) {
  auto* button = Owner.Create<TButton>(Parent, Name);
  button->SetCaption(Caption);
  button->SetBounds(X, Y, W, H);
  return button;
}

// Left, Top, Width and Height of Control and of everything on it scaled by
// Factor.
void Scale(TControl& Control, double Factor) {
  // Adding 0.5 before the cut rounds values from zero up to the nearest pixel: 33 at a factor of
  // 0.9 is 29.7, then 30.2, so 30.
  auto scaled = [Factor](int Value) { return static_cast<int>(Value * Factor + 0.5); };
  Control.SetBounds(scaled(Control.Left()), scaled(Control.Top()), scaled(Control.Width()),
                    scaled(Control.Height()));
  // Containers pass the same factor down, so a group box and its contents shrink together. Only
  // bounds are changed here; fonts are left as they are.
  if (auto* parent = dynamic_cast<TWinControl*>(&Control))
    for (int i = 0; i < parent->ControlCount(); ++i) Scale(*parent->Controls(i), Factor);
}

// A page of the base dialogs, laid out for their wider tab sheets, made to
// fit the page area: when its controls reach beyond it, they are moved and
// sized closer together, all alike, so that none is cut off and the reading
// order stays.
void FitOnPage(TWinControl& Page) {
  constexpr int kMargin = 4;
  int right = 0;
  int bottom = 0;
  // Only the direct children are measured, hidden ones included; what lies deeper is taken to fit
  // inside its container.
  for (int i = 0; i < Page.ControlCount(); ++i) {
    const TControl& control = *Page.Controls(i);
    right = std::max(right, control.Left() + control.Width());
    bottom = std::max(bottom, control.Top() + control.Height());
  }
  // The tighter direction decides for both, which keeps the proportions. If the page were 400 wide
  // and a control ended at 496, the factor would be 400 / (496 + 4) = 0.8 and that edge would move
  // to 397. The margin also keeps the divisor above zero on a page without controls.
  const double factor = std::min({1.0, static_cast<double>(TConfigPageKit::kPageWidth) / (right + kMargin),
                                   static_cast<double>(TConfigPageKit::kPageHeight) / (bottom + kMargin)});
  // Pages that fit already are left alone; nothing is ever enlarged.
  if (factor >= 1.0) return;
  for (int i = 0; i < Page.ControlCount(); ++i) Scale(*Page.Controls(i), factor);
}

}  // namespace

// The local static is made on the first call, so a subsystem can register its services at any
// point of the start-up. The reference is to the one shared set, and changes through it are seen
// by the next reader.
TConfigFileServices& ConfigFileServices() {
  static TConfigFileServices services;
  return services;
}

// Replaces the whole set: functions left empty in Services drop the ones set before. To add a
// single function, assign to its member through ConfigFileServices().
void SetConfigFileServices(TConfigFileServices Services) { ConfigFileServices() = std::move(Services); }

// Only makes the controls; the tree stays empty until FormCreate, because its nodes need the
// panels of all page sets.
TConfigWnd::TConfigWnd() {
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetBounds(0, 0, kClientWidth, kClientHeight);
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);

  Tree = Create<TTreeView>(this, "Tree");
  Tree->SetBounds(10, 15, 221, 346);
  Tree->SetReadOnly(true);
  Tree->OnChange = [this](TComponent&, TTreeNode* Node) { TreeChange(Node); };

  MainPanel = Create<TPanel>(this, "MainPanel");
  MainPanel->SetBevelOuter(TBevelCut::None);
  MainPanel->SetBounds(240, 15, TConfigPageKit::kPageWidth, TConfigPageKit::kPageHeight);

  ExpandBtn = MakeButton(*this, this, "ExpandBtn", "Rozwiń listę", 15, 373, 120, 25);
  ExpandBtn->OnClick = [this](TComponent&) {
    for (int i = 0; i < Tree->TopCount(); ++i) Tree->TopItems(i)->Expand(true);
  };
  CollapseBtn = MakeButton(*this, this, "CollapseBtn", "Zwiń listę", 145, 373, 100, 25);
  CollapseBtn->OnClick = [this](TComponent&) {
    for (int i = 0; i < Tree->TopCount(); ++i) Tree->TopItems(i)->Collapse(true);
  };

  // The buttons along the bottom show with every page: they carry no
  // accelerator letter that a page's controls might need.
  BitBtn1->SetBounds(259, 371, 90, 28);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetCaption("Pomoc");
  HelpBtn->SetBounds(405, 370, 90, 28);
  BitBtn2->SetBounds(544, 370, 90, 28);
  // The inherited help button stays hidden (the base dialog hides it).
  HelpLocCfg->Hide();

  // The page sets and the configuration-files page exist before the base
  // dialog's creation step, which sees every edit of the window.
  kit_ = std::make_unique<TConfigPageKit>(*this, *MainPanel);
  // Each set is given the kit by reference, so the kit has to be made first. It is also declared
  // first in the class and therefore destroyed after the sets.
  lots_ = std::make_unique<TConfigLotsPages>(*kit_, *this);
  print_ = std::make_unique<TConfigPrintPages>(*kit_, *this);
  show_ = std::make_unique<TConfigShowPages>(*kit_, *this);
  interf_ = std::make_unique<TConfigInterfacePages>(*kit_, *this);
  menus_ = std::make_unique<TConfigMenuPages>(*kit_, *this);
  BuildDescrPage();
}

// The members, entries_ among them, are gone before the base class is destroyed; a late tree event
// would make TreeChange read them.
TConfigWnd::~TConfigWnd() {
  // The tree's nodes point at the pages: no page change while the controls
  // go.
  Tree->OnChange = nullptr;
}

void TConfigWnd::BuildDescrPage() {
  Descr = kit_->Page("Descr");
  // Field points at the window's own pointer member, so one loop can both make the button and
  // store it. DescrButtonClick tells the buttons apart by these members.
  struct Button {
    TButton** Field;
    const char* Name;
    const char* Caption;
  };
  // The letters after the ampersands (o, c, r, T, b, D) all differ; a new button needs one that is
  // still free on this page.
  const Button buttons[] = {
      {&PointDescrOsnowy, "PointDescrOsnowy", "Edytuj plik z opisem &osnów"},
      {&PointDescrFeature, "PointDescrFeature", "Edytuj plik z opisem &cech"},
      {&RasterCfgBtn, "RasterCfgBtn", "Edytuj plik z opisem &rastrów"},
      {&RasterCreateCfgBtn, "RasterCreateCfgBtn", "&Twórz plik z opisem rastrów"},
      {&WndCfgBtn, "WndCfgBtn", "Edytuj plik z opisem o&bszarów"},
      {&LocalCfgBtn, "LocalCfgBtn", "&Definicja układu lokalnego"},
  };
  int top = 16;
  for (const Button& b : buttons) {
    *b.Field = MakeButton(*this, Descr, b.Name, b.Caption, 40, top, 320, 28);
    (*b.Field)->OnClick = [this](TComponent& Sender) { DescrButtonClick(Sender); };
    // A 28-pixel button and a 16-pixel gap: the tops run 16, 60, 104 and so on to 236.
    top += 44;
  }
}

void TConfigWnd::FormCreate() {
  TConfigDialogI::FormCreate();
  // Has to be known before BuildTree, which drops the users page by it; loading and saving skip
  // that page by the same flag. Without a main form of this type the flag stays false and the page
  // is offered.
  if (auto* main = dynamic_cast<TMainForm*>(Application().MainForm())) usersLeftOut_ = main->UsersFromSwitchFile;
  BuildTree();
  EnableDescrButtons();
  // Every page lies on the page area, hidden until chosen; the base
  // dialogs' page control stays hidden.
  for (TPanel* page : {WyswietlanieP, Obiekty, OknoP, OgolneP, InneP, PrintP, DigitizerP, DigitizerkeysP})
    FitOnPage(*page);
  // The inherited pages change their parent here, from the base dialog's page control to the page
  // area. All pages get the same rectangle, so at most one may be visible at a time; TreeChange
  // keeps to that.
  for (const TPageEntry& entry : entries_) {
    if (entry.Page == nullptr) continue;
    entry.Page->SetParent(MainPanel);
    entry.Page->SetBounds(0, 0, TConfigPageKit::kPageWidth, TConfigPageKit::kPageHeight);
    entry.Page->Hide();
  }
  // Hidden separately because a left-out users page is no longer in entries_, and the loop above
  // does not reach it.
  menus_->Users->Hide();
  // The angle unit is chosen on the general display page; the display
  // page's own choice of the start-up window would be a second one.
  KatStopnie->Parent()->Hide();
  Pages->Hide();
  // Forgets any page a tree event may have picked while the tree was filled; the loop has hidden
  // it, and the window starts with none shown.
  currentPage_ = nullptr;
  SetHelpContext(kHelpContext);
}

void TConfigWnd::BuildTree() {
  const char* const lots = "Działki i punkty";
  const char* const show = "Wyświetlanie";
  const char* const interfaces = "Interfejsy";
  const char* const digitizer = "Digitizer";
  const char* const other = "Inne";
  // A row without a page opens a group, and the rows after it belong to that group until the next
  // such row, so the order matters. There are 8 group rows and 32 pages; readers of PageEntries
  // get the group rows too. The last value is the help context TreeChange sets for the page.
  entries_ = {
      {lots, "", nullptr, kHelpContext},
      {lots, "Ustawienia ogólne", lots_->LotsGeneral, 701},
      {lots, "Działki", lots_->LotsLot, 702},
      {lots, "Punkty", lots_->LotsPoint, 703},
      {lots, "Osnowa", lots_->LotsOsnowa, 704},
      {lots, "Edycja", lots_->LotsEdit, 705},
      {lots, "Kontury - połączenia, numery", lots_->LotsLandL, 706},
      {lots, "Kontury - punkty", lots_->LotsLandP, 707},
      {lots, "Dodatkowe bazy działek", lots_->LotsExtra, 708},
      {lots, "Wydruki - działki", print_->LotsPrintLot, 709},
      {lots, "Wydruki - kontury", print_->LotsPrintLand, 710},
      {lots, "Wydruki - dodatkowe działki", print_->LotsPrintExtra, 711},
      {"Obiekty", "", nullptr, kHelpContext},
      {"Obiekty", "Ustawienia ogólne", Obiekty, 721},
      {"Warstwy", "", nullptr, kHelpContext},
      {"Warstwy", "Menu widoczności", menus_->VMenu, 731},
      {"Warstwy", "Menu aktywności", menus_->AMenu, 732},
      {"Warstwy", "Inne", OgolneP, 733},
      {show, "", nullptr, kHelpContext},
      {show, "Ustawienia ogólne", show_->ShowGeneral, 741},
      {show, "Wyświetlanie", WyswietlanieP, 742},
      {show, "Okno", OknoP, 743},
      {show, "Linie i symbole", InneP, 744},
      {show, "Raster", show_->ShowRaster, 745},
      {show, "Sterowanie wsadowe", interf_->ShowRemote, 747},
      {show, "Podział sekcyjny", show_->Grid, 748},
      {show, "Podział sekcyjny - wydruki", print_->PrintGrid, 749},
      {"Wydruki", "", nullptr, kHelpContext},
      {"Wydruki", "Wydruki tekstowe", print_->PrintGeneral, 751},
      {"Wydruki", "Wyrysy", PrintP, 0},
      {interfaces, "", nullptr, kHelpContext},
      {interfaces, "Interfejsy pytające", interf_->InterfaceQ, 761},
      {interfaces, "Pozostałe interfejsy", interf_->Interfaces, 762},
      {interfaces, "Halmera", interf_->InterfHalmera, 763},
      {digitizer, "", nullptr, kHelpContext},
      {digitizer, "Sterownik", DigitizerP, 7681},
      {digitizer, "Ustawienia przycisków", DigitizerkeysP, 7682},
      {other, "", nullptr, kHelpContext},
      {other, "Autoryzacja", menus_->Users, 771},
      {other, "Konfiguracja cech, osnów, rastrów, obszarów i układu lokalnego", Descr, 772},
  };
  // Group rows have a null page and cannot match. The group "Inne" still keeps the
  // configuration-files page, so no empty group is left.
  if (usersLeftOut_)
    std::erase_if(entries_, [this](const TPageEntry& Entry) { return Entry.Page == menus_->Users; });

  // Holds back the tree's updates until the function returns, not just for the next statement.
  TTreeView::TUpdateLock lock(*Tree);
  TTreeNode* group = nullptr;
  for (const TPageEntry& entry : entries_) {
    // A page's node carries its panel as data, a group's node carries none; TreeChange and
    // ShowPage rely on this difference.
    if (entry.Page == nullptr)
      group = Tree->AddChild(nullptr, entry.Group);
    else
      Tree->AddChild(group, entry.Caption, entry.Page);
  }
}

// Called once, from FormCreate: the buttons reflect the document that is active at that moment.
void TConfigWnd::EnableDescrButtons() {
  // Everything that needs a document is switched off first, so the early return leaves it off. The
  // named-areas button is not in the list, since its file can come from the program folder.
  for (TButton* button : {PointDescrOsnowy, PointDescrFeature, RasterCfgBtn, RasterCreateCfgBtn, LocalCfgBtn})
    button->SetEnabled(false);
  WndCfgBtn->SetEnabled(true);
  TNMDIChild* document = ActiveNMDIChild();
  if (document == nullptr) return;
  TCadastralViewI& view = document->Cadastral();
  const TConfigFileServices& services = ConfigFileServices();
  // The view must have a parcels base and its folder must be known; without a base the service is
  // not asked at all.
  const bool base = view.LotsDB() != nullptr && !Ask(services.BaseDirectory, view).empty();
  PointDescrOsnowy->SetEnabled(base);
  PointDescrFeature->SetEnabled(base);
  RasterCfgBtn->SetEnabled(!Ask(services.RasterDirectory, view).empty());
  // Only the presence of the function is tested here, because calling it would already build a
  // catalogue.
  RasterCreateCfgBtn->SetEnabled(static_cast<bool>(services.CreateRasterCatalogue));
  LocalCfgBtn->SetEnabled(!Ask(services.LocalSystemFile, view).empty());
}

// Runs for every change of the selected node. The old page is hidden first, since both lie on the
// same spot.
void TConfigWnd::TreeChange(TTreeNode* Node) {
  if (currentPage_ != nullptr) currentPage_->Hide();
  // The data was stored from a TPanel pointer and has to be cast back to exactly that type; a node
  // holding any other type would break this.
  currentPage_ = Node != nullptr ? static_cast<TPanel*>(Node->Data()) : nullptr;
  if (currentPage_ == nullptr) {
    // A group node or no node leaves the page area empty, and help falls back to the window's own
    // context.
    SetHelpContext(kHelpContext);
    return;
  }
  currentPage_->Show();
  for (const TPageEntry& entry : entries_)
    if (entry.Page == currentPage_) SetHelpContext(entry.HelpContext);
}

// Only moves the selection; the panel itself is switched by TreeChange through the tree's change
// event. A page without a node, such as a left-out users page, changes nothing.
void TConfigWnd::ShowPage(TPanel* Page) {
  for (int i = 0; i < Tree->Count(); ++i) {
    TTreeNode* node = Tree->Items(i);
    if (node->Data() != Page) continue;
    if (node->Parent() != nullptr) node->Parent()->Expand();
    Tree->SetSelected(node);
    return;
  }
}

// Climbs from the field through its containers, so a field inside a group box still finds its
// page. A field on no listed page is left to the inherited way.
void TConfigWnd::ShowPageOf(TWinControl& Edit) {
  for (TWinControl* up = Edit.Parent(); up != nullptr; up = up->Parent()) {
    for (const TPageEntry& entry : entries_) {
      if (entry.Page != nullptr && entry.Page == up) {
        ShowPage(entry.Page);
        return;
      }
    }
  }
  TConfigDialogI::ShowPageOf(Edit);
}

bool TConfigWnd::MenusChanged() const { return menus_->MenusChanged(); }

// Goes through the sets in the same order as SaveToConfig. A new page needs its call in both, or
// its controls would show values not taken from Config or lose what the user entered.
void TConfigWnd::LoadFromConfig(const TConfig& Config) {
  lots_->LoadLotsGeneral(Config);
  lots_->LoadLotsEdit(Config);
  lots_->LoadLotsLot(Config);
  lots_->LoadLotsPoint(Config);
  lots_->LoadLotsOsnowa(Config);
  lots_->LoadLotsLandL(Config);
  lots_->LoadLotsLandP(Config);
  lots_->LoadLotsExtra(Config);
  print_->LoadLotsPrintLot(Config);
  print_->LoadLotsPrintLand(Config);
  print_->LoadLotsPrintExtra(Config);
  print_->LoadPrintGeneral(Config);
  show_->LoadRaster(Config);
  show_->LoadObjects(Config);
  show_->LoadShowGeneral(Config);
  interf_->LoadShowRemote(Config);
  interf_->LoadInterfaceQ(Config);
  interf_->LoadInterfaces(Config);
  menus_->LoadVMenu(Config);
  menus_->LoadAMenu(Config);
  // Loading the menus is no change of them.
  menus_->ClearMenusChanged();
  if (!usersLeftOut_) menus_->LoadUsers(Config);
  show_->LoadGrid(Config);
  print_->LoadGridPrn(Config);
  show_->LoadMisc(Config);
  interf_->LoadInterfHalmera(Config);
}

void TConfigWnd::SaveToConfig(TConfig& Config) {
  lots_->SaveLotsGeneral(Config);
  lots_->SaveLotsEdit(Config);
  lots_->SaveLotsLot(Config);
  lots_->SaveLotsPoint(Config);
  lots_->SaveLotsOsnowa(Config);
  lots_->SaveLotsLandL(Config);
  lots_->SaveLotsLandP(Config);
  lots_->SaveLotsExtra(Config);
  print_->SaveLotsPrintLot(Config);
  print_->SaveLotsPrintLand(Config);
  print_->SaveLotsPrintExtra(Config);
  print_->SavePrintGeneral(Config);
  show_->SaveRaster(Config);
  show_->SaveObjects(Config);
  show_->SaveShowGeneral(Config);
  interf_->SaveShowRemote(Config);
  interf_->SaveInterfaceQ(Config);
  interf_->SaveInterfaces(Config);
  menus_->SaveVMenu(Config);
  menus_->SaveAMenu(Config);
  // A left-out users page was never filled by LoadUsers, so saving it would write back controls
  // that hold no loaded data.
  if (!usersLeftOut_) menus_->SaveUsers(Config);
  show_->SaveGrid(Config);
  print_->SaveGridPrn(Config);
  show_->SaveMisc(Config);
  interf_->SaveInterfHalmera(Config);
}

// The inherited step comes first because it runs the number checks. After a refusal the degrees
// flag is left untouched, and the user can correct the field and press again.
void TConfigWnd::BitBtn1Click() {
  TConfigDialogI::BitBtn1Click();
  if (Refused()) return;
  // The cursor tools take their full circle from this flag.
  SetDegreesChecked(show_->DegreesChosen());
}

// The commit comes before the inherited step, so that entries still open in an editor are already
// in the working copies when the closing goes on.
void TConfigWnd::DoClose(TCloseAction& Action) {
  interf_->CommitEdits();
  menus_->CommitEdits();
  TConfigDialogI::DoClose(Action);
}

// False stands for a cancelled editor, for no editor and for an error, which is shown to the user
// here instead of leaving the click handler. Callers raise their request only on true, and the
// editor is freed on every path.
bool TConfigWnd::EditDescriptionFile(const std::string& File, int HelpContext) {
  try {
    std::unique_ptr<TkbeditForm> editor = TkbeditForm::EditFile(File, true, HelpContext);
    return editor != nullptr && editor->ShowModal() == mrOk;
  } catch (const std::exception& error) {
    Application().ShowException(error);
    return false;
  }
}

// Folders and files are asked for again at the click, not remembered from when the buttons were
// enabled.
void TConfigWnd::DescrButtonClick(TComponent& Sender) {
  const TConfigFileServices& services = ConfigFileServices();
  TNMDIChild* document = ActiveNMDIChild();
  TCadastralViewI* view = document != nullptr ? &document->Cadastral() : nullptr;
  if (&Sender == WndCfgBtn) {
    // The base's own folder wins when there is one; with no document, no service or an empty
    // answer the file in the program folder is edited.
    const std::string own = view != nullptr ? Ask(services.WindowLayoutDirectory, *view) : std::string();
    const std::string file = PathIn(own.empty() ? ProgramFolder() : own, kWindowAreasFile);
    // The request flags are only ever raised: cancelling a second edit does not withdraw the
    // request of a first one that was saved.
    if (EditDescriptionFile(file, kWindowLayoutHelp)) windowLayoutEdited_ = true;
    return;
  }
  // The other buttons are enabled only with a document.
  if (view == nullptr) return;
  if (&Sender == PointDescrOsnowy) {
    if (EditDescriptionFile(PathIn(Ask(services.BaseDirectory, *view), kControlClassesFile), kControlClassesHelp))
      controlClassesEdited_ = true;
  } else if (&Sender == PointDescrFeature) {
    if (EditDescriptionFile(PathIn(Ask(services.BaseDirectory, *view), kFeaturesFile), kFeaturesHelp))
      featuresEdited_ = true;
  } else if (&Sender == RasterCfgBtn) {
    if (EditDescriptionFile(PathIn(Ask(services.RasterDirectory, *view), kRastersFile), kRastersHelp))
      rasterCatalogueEdited_ = true;
  } else if (&Sender == RasterCreateCfgBtn) {
    // No editor is opened here; the service's own answer decides whether a reread is requested.
    if (services.CreateRasterCatalogue && services.CreateRasterCatalogue(*view)) rasterCatalogueEdited_ = true;
  } else if (&Sender == LocalCfgBtn) {
    // This service names the complete file, not a folder, so PathIn is not used.
    const std::string file = Ask(services.LocalSystemFile, *view);
    if (!file.empty() && EditDescriptionFile(file, kLocalSystemHelp)) localSystemEdited_ = true;
  }
}
