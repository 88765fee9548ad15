#include "cadastre/view/ntvview.h"

#include <exception>
#include <utility>

#include "foundation/storage/fileopener.h"
#include "cadastre/dialogs/newlots.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/operats/operatwnd.h"
#include "cadbase/database.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/scalecorrection.h"
#include "cadbase/services/reservationstore.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/objlist.h"
#include "foundation/text/textsplit.h"
#include "interfaces/processes.h"
#include "layers/tree/layertree.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/files/system.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/config/configwnd.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"
#include "shell/frame/menutoolbar.h"
#include "ui/usermenu.h"
#include "view/sheets/sections.h"

namespace ntvview {
namespace {

constexpr char kMainKey[] = "Dzialki";
constexpr char kExtraPrefix[] = "Dodatkowe dzialki";
constexpr char kContourPrefix[] = "Kontury klasyfikacyjne";
constexpr char kOpenCaption[] = "Błąd przy otwieraniu bazy działek";

// A message about a base that did not open, followed by the file that
// failed and why when the base knows it.
std::string WithFailure(std::string_view Text, const std::string& Failure) {
  std::string text(Text);
  if (!Failure.empty()) text += ": " + Failure;
  return text;
}

// Text with a path separator at its end (an empty text stays empty).
std::string WithSeparator(std::string Text) {
  if (!Text.empty() && Text.back() != '\\' && Text.back() != '/') Text += '/';
  return Text;
}

// Text split at its commas into Count fields (missing ones empty).
std::vector<std::string> Fields(const std::string& Text, int Count) {
  TStrList list;
  SplitText(Text, list, Count, false);
  std::vector<std::string> fields;
  for (std::int32_t i = 0; i < list.Count(); ++i) fields.push_back(list.Get(i));
  fields.resize(static_cast<std::size_t>(Count));
  return fields;
}

// Key starts with Prefix, letters compared without regard to case.
bool HasPrefix(const std::string& Key, std::string_view Prefix) {
  return Key.size() >= Prefix.size() && platform::SameText(std::string_view(Key).substr(0, Prefix.size()), Prefix);
}

// What the program's bases ask of their neighbours: the symbols of the
// control-network classes.
TDataBaseNeighbours ProgramNeighbours() {
  TDataBaseNeighbours n;
  n.Symbols = [](std::string_view Name) { return SymbolManager().GetSymbolByName(Name); };
  // Every base keeps its point-number reservations in its own files.
  n.Reservations = ReservationStoreFactory();
  return n;
}

TCadastralToolsI* ToolsOf(TNMDIChild* Window) { return Window != nullptr ? Window->Tools() : nullptr; }

}  // namespace
}  // namespace ntvview

using namespace ntvview;

// The survey-document service as the shell and the groups ask for it.
class TNTvView::TOperatsAdapter : public TOperatServiceI {
 public:
  explicit TOperatsAdapter(TOperatService& Service) : service_(Service) {}
  void ChooseOperat() override { service_.ChooseOperat(); }
  void RefreshActiveCaption() override { service_.RefreshActiveCaption(); }
  int GetActiveOperat() override { return service_.GetActiveOperat(); }
  std::string OperatRefText(int Number) override { return service_.OperatRefText(Number); }
  int FindOrAddOperatByRef(const std::string& Ref) override { return service_.FindOrAddOperatByRef(Ref); }
  std::string OperatDesignation(int Number) override {
    TOperatRec record;
    return service_.ReadOperat(Number, record) ? record.Base : std::to_string(Number);
  }
  bool ReadOperatDesignation(int Number, std::string& Designation) override {
    TOperatRec record;
    if (!service_.ReadOperat(Number, record)) return false;
    Designation = record.Base;
    return true;
  }

 private:
  TOperatService& service_;
};

TNTvView::TNTvView(TViewDocumentI& Document) : TTvView(&Document) {
  zoneCorrection_ = std::make_unique<TZoneScaleCorrection>(kNoScaleZone);
  DistanceParam = zoneCorrection_.get();
  if (ViewPartFactories().Objects) objects_ = ViewPartFactories().Objects(*this);
  TOperatHooks hooks;
  // The caption of the main window's panel follows the active document of
  // the active document window.
  hooks.ActiveCaption = [this](const std::string& Caption) {
    TNMDIChild* window = Window();
    if (window == nullptr || (ActiveNMDIChild() != nullptr && ActiveNMDIChild() != window)) return;
    if (TCadastralToolsI* tools = ToolsOf(window)) tools->SetActiveOperatCaption(Caption);
  };
  // Survey-document windows: the directory the documentation centre is told
  // and the check mode of this view's document window.
  hooks.ChooseWindow = [this](TOperatService& Service) {
    auto wnd = platform::MakeForm<TOperatWnd>(Service, TOperatWndContext{interfaceDir_, Settings().OperatCheck, {}});
    wnd->ShowModal();
  };
  hooks.InfoWindow = [this](TOperatService& Service, std::int32_t Number, const TOperatRec& Record) {
    auto wnd = platform::MakeForm<TOperatInfoWnd>(Number, Record, Service,
                                                  TOperatWndContext{interfaceDir_, Settings().OperatCheck, {}});
    wnd->ShowModal();
  };
  operatService_ = std::make_unique<TOperatService>(std::move(hooks));
  operats_ = std::make_unique<TOperatsAdapter>(*operatService_);
}

TNTvView::~TNTvView() {
  // No redraw thread may read the groups (or this view's answers to them)
  // while they go.
  WaitForRedraw(true);
  // The objects databases, the parcel-number tool and the parts first
  // (their catalogues and groups are still in the tree), then the cadastral
  // nodes while this view still answers what they ask of it.
  if (objects_) objects_->CloseDatabases(false);
  lotNumbers_.reset();
  FreeParts();
  FreeNodes();
  DistanceParam = nullptr;
  objects_.reset();
  operats_.reset();
  operatService_.reset();
}

// The maker of the parcel-number tool (the parcel operations install it).
TNTvView::TLotNumbersMaker& LotNumbersMakerSlot() {
  static TNTvView::TLotNumbersMaker maker;
  return maker;
}

TNMDIChild* TNTvView::Window() const { return dynamic_cast<TNMDIChild*>(&Document()); }

std::string TNTvView::BazaIniPath() const {
  TNMDIChild* window = Window();
  return window != nullptr ? window->Main().BazaFile : std::string();
}

std::uint16_t TNTvView::UserNumber() const {
  TNMDIChild* window = Window();
  return window != nullptr ? window->Main().LoggedUserNo : 0;
}

TConfig& TNTvView::Settings() {
  if (TNMDIChild* window = Window()) return window->WindowConfig;
  if (!ownSettings_) ownSettings_ = std::make_unique<TConfig>();
  return *ownSettings_;
}

// --- The attach ----------------------------------------------------------------------------

void TNTvView::FreeParts() {
  // The parts' groups are still in the tree: a part may take its group out.
  // The parts go in the reverse order of their making.
  rasterPart_ = nullptr;
  fillPart_ = nullptr;
  while (!parts_.empty()) parts_.pop_back();
  extraBases_.clear();
  contourBases_.clear();
}

void TNTvView::FreeLayerGroups() {
  // An interface search's answer that comes after this belongs to the old set.
  ++attaches_;
  // The objects databases refer to the old catalogues: they close (their
  // locks released, the object buttons disabled) before the tree goes.
  Objects().CloseDatabases(false);
  // A parcel edit ends with its set, as when the window closes.
  EndLotEditOnClose();
  lotNumbers_.reset();
  FreeParts();
  // The tree goes next with the groups and their bases. An attach cancelled
  // while the new set's layers load makes no new ones: nothing may still
  // point at the old.
  mainGroup_ = nullptr;
  mainBase_ = nullptr;
  extraNode_ = nullptr;
  contourNode_ = nullptr;
  grid_ = nullptr;
}

void TNTvView::FreeNodes() {
  TWarstwaOgolna* nodes[] = {grid_, contourNode_, extraNode_, mainGroup_};
  grid_ = nullptr;
  contourNode_ = nullptr;
  extraNode_ = nullptr;
  mainGroup_ = nullptr;
  mainBase_ = nullptr;
  for (TWarstwaOgolna* node : nodes)
    if (node != nullptr) RemoveWarstwa(node).reset();
}

void TNTvView::CreateLayerGroups() {
  TNMDIChild* window = Window();
  // Running interface programs hear of the new set.
  if (window != nullptr && window->Main().Processes != nullptr) window->Main().Processes->NotifyAllChanged();
  if (TCadastralToolsI* tools = ToolsOf(window))
    if (TToolbarButton* open = tools->ObjectButton(1)) open->SetDown(false);

  // The old tree, and with it the groups of the old set, is gone already.
  failedBaseDir_.clear();
  extraBases_.clear();
  contourBases_.clear();
  mainGroup_ = nullptr;
  mainBase_ = nullptr;
  extraNode_ = nullptr;
  contourNode_ = nullptr;
  grid_ = nullptr;
  rasterPart_ = nullptr;
  fillPart_ = nullptr;
  parts_.clear();

  const platform::TIniFile ini(BazaIniPath());
  interfaceDir_.clear();
  ReadDatabaseSettings(ini);

  const bool lots = OpenLotsDatabase(&ini, true, nullptr, nullptr);
  if (window != nullptr) window->EnableLotsMenus(lots);

  const TViewPartContext context{ini, Baza(), rasterDir_};
  if (const TViewPartFactory& make = ViewPartFactories().Rasters) {
    parts_.push_back(make(*this, context));
    rasterPart_ = parts_.back().get();
  }
  if (const TViewPartFactory& make = ViewPartFactories().Fills) {
    parts_.push_back(make(*this, context));
    fillPart_ = parts_.back().get();
  }

  OpenOperats(ini);
  CreateSectionsForDB(ini);

  FillGridSettings();
  auto grid = std::make_unique<TGGrid>(*this, gridSettings_);
  grid_ = grid.get();
  AddWarstwa(std::move(grid));
  if (const TLotNumbersMaker& make = LotNumbersMakerSlot()) lotNumbers_ = make(*this);
}

TLNTObjectI& TNTvView::LotNumbers() { return lotNumbers_ ? *lotNumbers_ : NullCadastralView().LotNumbers(); }

void TNTvView::SetLotNumbersMaker(TLotNumbersMaker Maker) { LotNumbersMakerSlot() = std::move(Maker); }

void TNTvView::ReadDatabaseSettings(const platform::TIniFile& Ini) {
  const std::string& set = Baza();
  std::string rasters = Ini.ReadString(set, "Rastry", "");
  if (rasters.empty()) rasters = platform::ProgramFolder();
  rasterDir_ = WithSeparator(rasters);
  const std::string interfaces = Ini.ReadString(set, "Kartoteka z danymi dla interfejsow", "");
  if (!interfaces.empty()) interfaceDir_ = WithSeparator(interfaces);
  interfaceBaseId_ = Ini.ReadString(set, "Identyfikator bazy dla interfejsow", "");
  zone_ = Ini.ReadInteger(set, "Strefa odwzorowawcza", -1);
  if (zone_ == -1) zone_ = Settings().Zone;
  // The lengths measured in the view are corrected for the set's zone.
  auto correction = std::make_unique<TZoneScaleCorrection>(zone_);
  DistanceParam = correction.get();
  zoneCorrection_ = std::move(correction);
}

bool TNTvView::OpenLotsDatabase(const platform::TIniFile* Ini, bool OpenExisting, const TNumberFormat* LotFormat,
                                const TNumberFormat* PointFormat) {
  std::unique_ptr<platform::TIniFile> own;
  if (Ini == nullptr) {
    own = std::make_unique<platform::TIniFile>(BazaIniPath());
    Ini = own.get();
  }
  const std::vector<std::string> f = Fields(Ini->ReadString(Baza(), kMainKey, ""), 4);
  if (f[0].empty()) return false;

  auto base = std::make_unique<TDataBase>(f[0], UserNumber(), true, OpenExisting, true,
                                          LotFormat != nullptr ? *LotFormat : kDefaultLotNumberFormat,
                                          PointFormat != nullptr ? *PointFormat : kDefaultPointNumberFormat,
                                          ProgramNeighbours());
  if (base->Error != 0) {
    const std::int32_t error = base->Error;
    const std::string failure = base->OpenFailure;
    base.reset();
    if (OpenExisting) {
      if (error == 1003 || error == 1004)
        platform::MessageBox("Nieodpowiedni format plików bazy", kOpenCaption, platform::MB_OK | platform::MB_ICONERROR);
      else if (error == kBaseErrFormat)
        platform::MessageBox("Nieodpowiedni dodatkowy nagłówek w plikach bazy", kOpenCaption,
                    platform::MB_OK | platform::MB_ICONERROR);
      else
        platform::MessageBox(WithFailure(kOpenCaption, failure), "", platform::MB_OK | platform::MB_ICONERROR);
      failedBaseDir_ = f[0];
    } else {
      platform::MessageBox("Baza działek nie została utworzona", kOpenCaption, platform::MB_OK | platform::MB_ICONERROR);
    }
    return false;
  }
  TDataBase* raw = base.get();
  // A damaged base is shown, so that it can be repaired, but the user
  // learns at once that what the map shows is not the whole base.
  if (raw->Damaged())
    platform::MessageBox(raw->DamageText(), kDamagedBaseCaption, platform::MB_OK | platform::MB_ICONERROR);
  const bool codes = FileOpener().FileExists(raw->Directory + "Kody_U.ini");
  auto group = std::make_unique<TLotsDB>(std::move(base), codes ? kLotsMainWithCodes : kLotsMain, f[1], f[2], *this,
                                         Settings(), "Główna baza", f[3]);
  // The groups are complete before any redraw sees them: a running one
  // stops while the tree grows.
  WaitForRedraw(true);
  mainGroup_ = group.get();
  mainBase_ = raw;
  failedBaseDir_.clear();
  AddWarstwa(std::move(group));
  if (interfaceDir_.empty()) interfaceDir_ = raw->Directory;
  OpenExtraLotsDatabases(*Ini);
  OpenContourDatabases(*Ini);
  // The caller enables the parcel menus, which brings the buttons along.
  return true;
}

void TNTvView::OpenExtraLotsDatabases(const platform::TIniFile& Ini) { OpenExtraBases(Ini, false); }

void TNTvView::OpenContourDatabases(const platform::TIniFile& Ini) { OpenExtraBases(Ini, true); }

void TNTvView::OpenExtraBases(const platform::TIniFile& Ini, bool Contours) {
  const std::string_view prefix = Contours ? kContourPrefix : kExtraPrefix;
  std::vector<TExtraLotsDB>& list = Contours ? contourBases_ : extraBases_;
  TLotsGroup*& node = Contours ? contourNode_ : extraNode_;
  bool failed = false;
  std::string failure;
  for (const std::string& key : Ini.ReadSection(Baza())) {
    if (!HasPrefix(key, prefix)) continue;
    const std::vector<std::string> f = Fields(Ini.ReadString(Baza(), key, ""), 5);
    if (f[0].empty()) continue;
    auto base = std::make_unique<TDataBase>(f[0], UserNumber(), true, true, false, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat, ProgramNeighbours());
    if (base->Error != 0) {
      if (!failed) failure = base->OpenFailure;
      failed = true;
      continue;
    }
    if (base->Damaged())
      platform::MessageBox(base->DamageText(), kDamagedBaseCaption, platform::MB_OK | platform::MB_ICONERROR);
    const std::string interfaceDir = f[1].empty() ? f[0] : f[1];
    const std::string caption = f[2].empty() ? f[0] : f[2];
    if (node == nullptr) {
      auto made = std::make_unique<TLotsGroup>(Contours ? "Kontury klasyfikacyjne" : "Dodatkowe działki",
                                               Contours ? 1u : 0u, *this);
      node = made.get();
      WaitForRedraw(true);
      AddWarstwa(std::move(made));
    }
    auto group = std::make_unique<TLotsDB>(std::move(base), Contours ? kLotsContours : kLotsExtra, interfaceDir,
                                           f[3], *this, Settings(), caption, f[4]);
    list.push_back(TExtraLotsDB{caption, group.get()});
    WaitForRedraw(true);
    node->AddChild(std::move(group));
  }
  if (failed)
    platform::MessageBox(WithFailure(Contours ? "Błąd przy otwieraniu conajmniej jednej z baz konturów klasyfikacyjnych"
                                              : "Błąd przy otwieraniu conajmniej jednej z dodatkowych baz działek",
                                     failure),
                         "", platform::MB_OK | platform::MB_ICONERROR);
  if (list.empty()) return;
  if (TNMDIChild* window = Window()) {
    const std::vector<const char*> items =
        Contours ? std::vector<const char*>{"SelectionLand"}
                 : std::vector<const char*>{"SelectionExtraByMouse", "SelectionExtra", "ReadExtraOsnowa"};
    for (const char* name : items)
      if (platform::TMenuItem* item = window->Item(name)) item->SetEnabled(true);
  }
}

void TNTvView::OpenOperats(const platform::TIniFile& Ini) {
  const std::string dir = Ini.ReadString(Baza(), "Operaty", "");
  if (!dir.empty())
    operatService_->Open(dir);
  else
    operatService_->Close();
  if (TNMDIChild* window = Window())
    if (platform::TMenuItem* item = window->Item("Operats")) item->SetEnabled(operatService_->Opened);
  operatService_->RefreshActiveCaption();
}

void TNTvView::CreateSectionsForDB(const platform::TIniFile& Ini) {
  const std::string name = Ini.ReadString(Baza(), "Uklad lokalny", "");
  TNMDIChild* window = Window();
  const std::vector<TIdent> none;
  const std::vector<TIdent>& areas = window != nullptr ? window->Main().WindowAreas : none;
  SetSheetSections(std::make_unique<TSections>(name, zone_, areas));
}

void TNTvView::FillGridSettings() {
  const TConfig& c = Settings();
  TGridSettings& g = gridSettings_;
  g.PrimaryColor = c.GridPrimaryColour;
  g.SecondaryColor = c.GridSecondaryColour;
  g.CrossColor = c.GridCrossColour;
  g.NameColor = c.GridCodeColour;
  g.PrimaryLineStyle = c.GridPrimaryLine.Line;
  g.SecondaryLineStyle = c.GridSecondaryLine.Line;
  g.CrossLineStyle = c.GridCrossLine.Line;
  g.PrimaryThick = c.GridPrimaryThick;
  g.SecondaryThick = c.GridSecondaryThick;
  g.CrossThick = c.GridCrossThick;
  g.NamesItalic = c.GridCodeItalic;
  g.NameHeight = c.GridCodeHeight;
  g.NameJustification = c.GridCodeJustification;
  g.PrimaryScale = c.GridPrimaryScale;
  g.SecondaryScale = c.GridSecondaryScale;
  g.ShowPrimary = c.GridPrimaryVisible;
  g.ShowSecondary = c.GridSecondaryVisible;
  g.ShowCrosses = c.GridCrossVisible;
  g.ShowNames = c.GridCodeVisible;
  g.PrintPrimaryColor = c.PrintGridPrimaryColour;
  g.PrintSecondaryColor = c.PrintGridSecondaryColour;
  g.PrintCrossColor = c.PrintGridCrossColour;
  g.PrintNameColor = c.PrintGridCodeColour;
  g.PrintPrimaryWidth = c.PrintGridPrimaryWidth;
  g.PrintSecondaryWidth = c.PrintGridSecondaryWidth;
  g.PrintCrossWidth = c.PrintGridCrossWidth;
  g.PrintNameWidth = c.PrintGridCodeWidth;
}

void TNTvView::ApplySettingsToGroups() {
  if (mainGroup_ != nullptr) {
    mainGroup_->ApplyConfig();
    for (const TExtraLotsDB& extra : extraBases_) extra.Group->ApplyConfig();
    for (const TExtraLotsDB& contour : contourBases_) contour.Group->ApplyConfig();
  }
  for (const auto& part : parts_) part->ApplySettings();
  if (grid_ != nullptr) {
    // The grid reads its record while it draws: the record changes only
    // while no redraw runs.
    const bool stopped = WaitForRedraw(true);
    FillGridSettings();
    grid_->ReapplyScales();
    if (stopped) StartRedraw();
  }
}

void TNTvView::RunAutoStartMenus() {
  TNMDIChild* window = Window();
  if (window == nullptr) return;
  for (const auto& menu : window->Main().VMenus) {
    if (!menu) continue;
    if (TAVMenuItemBase* item = menu->UserMenu().GetAutoStartItem(Baza())) item->Execute(*window);
  }
}

// --- Closing --------------------------------------------------------------------------------

void TNTvView::CanClose(bool& CanClose) {
  CanClose = true;
  if (rasterPart_ != nullptr) rasterPart_->CanClose(CanClose);
  if (CanClose && fillPart_ != nullptr) fillPart_->CanClose(CanClose);
  // A parcel edit with changes asks before they are thrown away.
  if (CanClose && mainGroup_ != nullptr) mainGroup_->Editor().ConfirmCancelLotEdit(CanClose);
}

void TNTvView::EndLotEditOnClose() {
  // Every name lock of the edit goes with the window.
  if (mainGroup_ != nullptr) mainGroup_->EndLotEdit();
}

// --- A new base -------------------------------------------------------------------------------

bool TNTvView::NewLotsDatabase() {
  if (mainGroup_ != nullptr) return false;
  const std::string dir = WithSeparator(failedBaseDir_);
  bool all = true;
  for (const char* name : kBaseFiles)
    if (!FileOpener().FileExists(dir + name)) {
      all = false;
      break;
    }
  if (all &&
      platform::MessageBox("W katalogu " + dir + " istnieje już baza działek. Utworzyć nową bazę na podstawie istniejących plików ?",
                  "", platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES) {
    // Adding the group stopped the redraw: the view is drawn again with it.
    const bool opened = OpenLotsDatabase(nullptr, true, nullptr, nullptr);
    if (opened) StartRedraw();
    return opened;
  }
  return CreateLotsDatabase(dir);
}

bool TNTvView::CreateLotsDatabase(const std::string& Dir) {
  for (const char* name : kBaseFiles) {
    if (!FileOpener().FileExists(Dir + name)) continue;
    if (platform::MessageBox("Plik " + Dir + name + " istnieje. Kontynuacja spowoduje utratę danych w nim zawartych. Kontynuować ?",
                    "", platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION) != platform::IDYES)
      return false;
  }
  if (!Dir.empty() && !platform::ForceDirectories(Dir)) {
    platform::MessageBox("Nie można utworzyć katalogu " + Dir, "", platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  auto dialog = platform::MakeForm<TNewLotsWnd>();
  if (dialog->ShowModal() != platform::mrOk) return false;
  const std::string program = WithSeparator(platform::ProgramFolder());
  if (dialog->BaseKind() == TNewLotsWnd::kLotsBase) {
    platform::CopyFileByName(program + "cechy.wzr", Dir + "cechy.cnf", true);
  } else if (!platform::CopyFileByName(program + "kody_u.wzr", Dir + "Kody_U.ini", true)) {
    platform::MessageBox("Błąd podczas kopiowania pliku: kody_u.wzr", "", platform::MB_OK | platform::MB_ICONERROR);
  }
  const TNumberFormat lotFormat = dialog->LotFormat();
  const TNumberFormat pointFormat = dialog->PointFormat();
  const bool opened = OpenLotsDatabase(nullptr, false, &lotFormat, &pointFormat);
  if (opened) StartRedraw();
  return opened;
}

// --- TCadastralViewI --------------------------------------------------------------------------

TLotsDBI* TNTvView::LotsDB() { return mainGroup_; }

bool TNTvView::InterfaceKeys(std::string& Id, std::string& DataDir) {
  Id = interfaceBaseId_;
  DataDir = interfaceDir_;
  return true;
}

std::vector<TLotsDBI*> TNTvView::ExtraLots() {
  std::vector<TLotsDBI*> list;
  for (const TExtraLotsDB& extra : extraBases_) list.push_back(extra.Group);
  return list;
}

std::vector<TLotsDBI*> TNTvView::ContourLots() {
  std::vector<TLotsDBI*> list;
  for (const TExtraLotsDB& contour : contourBases_) list.push_back(contour.Group);
  return list;
}

TObjectsI& TNTvView::Objects() { return objects_ ? *objects_ : NullCadastralView().Objects(); }

void TNTvView::OpenObjectsIfClosed() {
  if (!objects_ || objects_->DatabasesOpen()) return;
  TCadastralToolsI* tools = ToolsOf(Window());
  TToolbarButton* open = tools != nullptr ? tools->ObjectButton(1) : nullptr;
  if (open == nullptr) return;
  // As the user's F6: the button down, the databases opened, the other
  // object buttons and the menu enabled with them.
  open->SetDown(true);
  objects_->OpenDatabases(*open);
}

bool TNTvView::ElementIsFree(TKatalogWarstw* Catalogue, std::int32_t LayerNumber, std::int32_t Index) {
  OpenObjectsIfClosed();
  return Objects().IsElementFree(Catalogue, LayerNumber, static_cast<std::uint32_t>(Index));
}

bool TNTvView::LayerHasObjects(TKatalogWarstw* Catalogue, std::int32_t LayerNumber) {
  OpenObjectsIfClosed();
  return Objects().LayerHasObjectElements(Catalogue, LayerNumber);
}

bool TNTvView::ListActiveObjectElements(std::vector<std::pair<std::int32_t, std::uint32_t>>& Keys,
                                        TWarstwaOgolna*& Node) {
  TKatalogWarstw* catalogue = nullptr;
  if (!Objects().ListActiveObjectElements(Keys, catalogue)) return false;
  Node = catalogue;
  return true;
}

TOperatServiceI& TNTvView::Operats() { return *operats_; }

void TNTvView::Selection() {
  if (mainGroup_ == nullptr) return;
  mainGroup_->Selection();
  if (ZoomAllOnce()) mainGroup_->ShowSelection();
  StartRedraw();
}

void TNTvView::SelectionByMouse() {
  if (mainGroup_ == nullptr) return;
  StartZoomRect(
      false,
      [this](TKrzyz* Sender) {
        // The group may have gone with an attach while the tool waited.
        if (mainGroup_ == nullptr) return true;
        return mainGroup_->LoadAreaPicked(static_cast<TZoomRect*>(Sender)->Rect());
      },
      "Wskaż obszar z którego będą odczytane działki");
}

void TNTvView::LockPoints() {
  if (mainGroup_ != nullptr) mainGroup_->LockPoints();
}

void TNTvView::LockLots() {
  if (mainGroup_ != nullptr) mainGroup_->LockLots();
}

void TNTvView::UnlockPoints() {
  if (mainGroup_ != nullptr) mainGroup_->UnlockPoints();
}

void TNTvView::UnlockLots() {
  if (mainGroup_ != nullptr) mainGroup_->UnlockLots();
}

void TNTvView::ShowRasterWnd() {
  if (rasterPart_ != nullptr) rasterPart_->ShowWindow();
}

void TNTvView::ShowFillWnd() {
  if (fillPart_ != nullptr) fillPart_->ShowWindow();
}

void TNTvView::ShowRasterValueAt(const TRealPoint& Point) {
  if (rasterPart_ == nullptr) return;
  TCadastralToolsI* tools = ToolsOf(Window());
  TToolbarButton* values = tools != nullptr ? tools->DscrRasterButton() : nullptr;
  if (values != nullptr && values->Down()) rasterPart_->ShowValueAt(Point);
}

// --- TLotsViewI -------------------------------------------------------------------------------

double TNTvView::ScaleDenominator() const {
  // The canvas exists once the view has drawn; the drawing thread only
  // reads it.
  TDefRealCanvas* canvas = const_cast<TNTvView*>(this)->GetCanvas();
  return canvas != nullptr ? canvas->GetCfgScale() * 1000 : 1000;
}

void TNTvView::SyncLotDisplayButtons(int Kind) {
  if (Kind < 0 || Kind > 5) return;
  TCadastralToolsI* tools = ToolsOf(Window());
  if (tools == nullptr) return;
  int shown = mainGroup_ != nullptr && mainGroup_->Shown(Kind) ? 1 : 0;
  for (const TExtraLotsDB& extra : extraBases_)
    if (extra.Group->Shown(Kind)) ++shown;
  // ShowPoint, ShowStabPoint, ShowPointName, ShowOsnowaName, then
  // ShowConnections and ShowLotName.
  TToolbarButton* button = Kind <= 3 ? tools->PointButton(Kind + 1) : tools->LotButton(Kind - 3);
  if (button != nullptr) button->SetDown(shown > 0);
  // Tool button enabling: the tools, the editor's buttons (where points,
  // connections or parcel numbers come and go, as the toolbar's switch has
  // it) and the inserted numbers' buttons follow the display just changed,
  // whichever way it was changed (the toolbars or the layer tree).
  if (mainGroup_ != nullptr) {
    mainGroup_->Points().UpdateButtons();
    mainGroup_->Lots().UpdateButtons();
    if (Kind != kSubPointNumbers && Kind != kSubControlNumbers) mainGroup_->Editor().UpdateEditButtons();
  }
  LotNumbers().UpdateButtons();
  if (TNMDIChild* window = Window()) window->SyncMenuEnabled();
}

void TNTvView::SyncContourButtons(int Kind) {
  TCadastralToolsI* tools = ToolsOf(Window());
  if (tools == nullptr) return;
  int shown = 0;
  for (const TExtraLotsDB& contour : contourBases_)
    if (contour.Group->Shown(Kind)) ++shown;
  // ShowLandPoint, ShowLandPointName, ShowLandConnections, ShowLandLotName.
  int index = 0;
  switch (Kind) {
    case kSubPoints: index = 3; break;
    case kSubPointNumbers: index = 4; break;
    case kSubConnections: index = 1; break;
    case kSubLotNumbers: index = 2; break;
    default: break;
  }
  if (index != 0)
    if (TToolbarButton* button = tools->LandButton(index)) button->SetDown(shown > 0);
  // The contour information follows the contours' connections button by
  // the rule of the main group's parcel tools.
  if (mainGroup_ != nullptr) mainGroup_->Lots().UpdateButtons();
  LotNumbers().UpdateButtons();
  if (TNMDIChild* window = Window()) window->SyncMenuEnabled();
}

namespace ntvview {
namespace {

void GroupsState(const std::vector<TExtraLotsDB>& List, bool& Shown, bool& Loaded) {
  Shown = false;
  Loaded = false;
  for (const TExtraLotsDB& entry : List) {
    for (int kind = 0; kind < 6; ++kind)
      if (entry.Group->Shown(kind)) Shown = true;
    const TObjList* points = entry.Group->LoadedPoints();
    const TObjList* lots = entry.Group->LoadedLots();
    if ((points != nullptr && points->Count() > 0) || (lots != nullptr && lots->Count() > 0)) Loaded = true;
  }
}

}  // namespace
}  // namespace ntvview

void TNTvView::ExtraLotsState(bool& Shown, bool& Loaded) { GroupsState(extraBases_, Shown, Loaded); }

void TNTvView::ContoursState(bool& Shown, bool& Loaded) { GroupsState(contourBases_, Shown, Loaded); }

TGrupaWarstw* TNTvView::LayerRoot() { return Root(); }

void TNTvView::QueueRedraw(TWarstwaOgolna* Node) {
  if (Node == nullptr)
    StartRedraw();
  else
    TTvView::QueueRedraw(Node);
}

// Tool button enabling.
TCadastralToolsI* TNTvView::ActiveTools() {
  TNMDIChild* window = Window();
  if (window == nullptr || (ActiveNMDIChild() != nullptr && ActiveNMDIChild() != window)) return nullptr;
  return ToolsOf(window);
}

// --- Installation -------------------------------------------------------------------------------

void InstallCadastralView() {
  SetViewFactory([](TViewDocumentI& Document) -> std::unique_ptr<TTvView> {
    return std::make_unique<TNTvView>(Document);
  });
  TConfigFileServices& services = ConfigFileServices();
  const auto mainBase = [](TCadastralViewI& Cadastral) -> TDataBase* {
    auto* view = dynamic_cast<TNTvView*>(&Cadastral);
    return view != nullptr ? view->MainBase() : nullptr;
  };
  services.BaseDirectory = [mainBase](TCadastralViewI& Cadastral) {
    TDataBase* base = mainBase(Cadastral);
    return base != nullptr ? base->Directory : std::string();
  };
  services.WindowLayoutDirectory = [mainBase](TCadastralViewI& Cadastral) {
    TDataBase* base = mainBase(Cadastral);
    return base != nullptr && FileOpener().FileExists(base->Directory + "okno.inf") ? base->Directory : std::string();
  };
  // The rereads change what the drawing reads: the group's model waits.
  services.ReloadFeatures = [](TCadastralViewI& Cadastral) {
    auto* view = dynamic_cast<TNTvView*>(&Cadastral);
    if (view == nullptr || view->MainGroup() == nullptr) return;
    TModelLock::TStyleHold hold(view->MainGroup()->Lock());
    view->MainBase()->ReadFeatures();
  };
  services.ReloadControlClasses = [](TCadastralViewI& Cadastral) {
    auto* view = dynamic_cast<TNTvView*>(&Cadastral);
    if (view == nullptr || view->MainGroup() == nullptr) return;
    TModelLock::TStyleHold hold(view->MainGroup()->Lock());
    view->MainBase()->ReadControlClasses();
  };
}

TViewPartFactories& ViewPartFactories() {
  static TViewPartFactories factories;
  return factories;
}
