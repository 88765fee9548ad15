/*
 * Builds the cadastral side of a document window: it adds point, parcel, layer-exchange and object
 * commands to the menus of TMDIChild and passes them to the view's cadastral operations. Many
 * items are twins of buttons on the frame, tied to them by tag numbers: a click on the item
 * presses the button, and the button's state is copied back. The windows share these buttons, so a
 * window saves their state when it is left and restores it when it becomes active. Query
 * interfaces run through three builders owned by the window and picked by the interface's kind.
 */
#include "shell/document/nmdichild.h"

#include <exception>
#include <set>
#include <utility>

#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/keys.h"
#include "platform/files/inifile.h"
#include "interfaces/builders.h"
#include "interfaces/processes.h"
#include "shell/document/layerexchange.h"
#include "shell/frame/interfacehost.h"
#include "shell/frame/mainform.h"
#include "shell/frame/menutoolbar.h"
#include "view/markers/markers.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

// Message 1025 without an item: runs nothing.
class TNullOperation : public TDeferredOperation {
public:
  void Run() override {}
};

// The layer-exchange commands by item name, and the windows whose items
// follow them.
std::map<std::string, TNMDIChild::TLayerCommand>& LayerCommands() {
  // A function-local static is built at the first call, so a command can be installed before a
  // window is open. The table serves the whole program: an exchange item looks its command up by
  // name at the click and keeps no copy of it between clicks.
  static std::map<std::string, TNMDIChild::TLayerCommand> commands;
  return commands;
}

std::set<TNMDIChild*>& OpenWindows() {
  // Plain pointers, not owners. The constructor puts a window in once its menus are built and the
  // destructor takes it out as its first step, so SetLayerCommand does not reach a window that is
  // being taken apart.
  static std::set<TNMDIChild*> windows;
  return windows;
}

// Null is accepted because callers pass the result of Item() or Twin() straight in. The price is
// that a misspelt item name is passed over in silence.
void EnableItem(TMenuItem* Item, bool Enabled) {
  if (Item != nullptr) Item->SetEnabled(Enabled);
}

// Twins whose check mark follows their button's Down.
bool CheckFollowsButton(int Tag) {
  switch (Tag) {
    case 261:  // OpenObjects
    case 262:  // ActiveObject
    case 271:  // ActiveAreaObject
    case 273:  // EditObject
    case 275:  // AddObject
    case 276:  // CanRunInterface
      return true;
    default:
      // The point, parcel and contour twins, tags 101 to 258, show their button's Down as a check
      // mark; among the object twins just the six above do. Tag 263, for example, gets no check
      // mark from its button, though its enabled state is still copied.
      return Tag < 261;
  }
}

}  // namespace

// Hands back a separate record: a window works on its own copy, and the main form's settings
// change when ConfigEdited copies the active window's record back.
TConfig CopyConfig(const TConfig& Source) { return Source; }

// The order of the steps matters. The base constructor has made the menus that BuildCadastralMenus
// extends; the items must exist before the toolbar check marks, RebuildUserMenus and
// UpdateInterfaceTools touch them; and the host must exist before the three builders, which are
// given a reference to it.
TNMDIChild::TNMDIChild(TMainForm& Main) : TMDIChild(Main), main_(Main) {
  // One state for each numbered button of a group. Buttons count from 1 and the vector from 0, so
  // button n sits at n - 1: the coordinate button of tag 504 is group 5, button 4, kept in
  // snapshot_[5][3].
  for (int group = 0; group < kSnapshotGroups; ++group)
    snapshot_[static_cast<std::size_t>(group)].assign(static_cast<std::size_t>(kGroupSizes[group]), TButtonState{});
  BuildCadastralMenus();
  BuildCadastralPopups();
  OpenWindows().insert(this);
  ExportDialog = Create<TSaveDialog>(this, "ExportDialog");
  ExportDialog->SetFileName(kExportDialogFileName);
  ExportDialog->SetTitle(kExportDialogTitle);
  ExportDialog->SetOptions(ofOverwritePrompt | ofHideReadOnly | ofPathMustExist);

  // The settings copies, the main form's record left as it is.
  WindowConfig = CopyConfig(Main.Settings.Config);
  CoordPrnConfig = Main.Settings.CoordPrn();
  AreaPrnConfig = Main.Settings.AreaPrn();
  LPPrnConfig = Main.Settings.LPPrn();

  // A new window starts with its items checked as the toolbars are shown at this moment. Where the
  // frame gives no bar, the item keeps the mark it was built with.
  for (const auto& [item, bar] : ToolbarItems())
    if (bar != nullptr) item->SetChecked(bar->Visible());
  // Only the coordinate button is usable before the window was ever left.
  snapshot_[5][3].Enabled = true;
  if (TCadastralToolsI* tools = Tools()) tools->UpdateUserMenus(true);
  RebuildUserMenus();
  askHost_ = std::make_unique<TDocumentAskHost>(*this);
  LotsAsk = std::make_unique<TInterfaceQLAsk>(*askHost_);
  PointsAsk = std::make_unique<TInterfaceQPAsk>(*askHost_);
  LayerAsk = std::make_unique<TInterfaceQLayerAsk>(*askHost_);
  // With KeepAsker true this sets just the visibility of the neighbours mode and the picture on
  // the interface button. No builder is started and CheckInterfaceRunnable is not called; for a
  // parcel or point interface that call would put up an error box while no parcel database is open
  // yet.
  UpdateInterfaceTools(nullptr, true);
}

// The window leaves the set first, since SetLayerCommand walks it and would otherwise use a
// pointer to a dying window. ResetKrzyz may throw, and an exception that left a destructor would
// end the program, so it is caught and the builders are still freed in their turn.
TNMDIChild::~TNMDIChild() {
  OpenWindows().erase(this);
  // A picking tool calls its builder when it ends: end it while the
  // builders are here (an open query is abandoned, its files deleted).
  try {
    View().ResetKrzyz();
  } catch (const std::exception&) {
    // The window goes either way.
  }
  // The builders go while their host is here.
  LayerAsk.reset();
  PointsAsk.reset();
  LotsAsk.reset();
}

TCadastralViewI& TNMDIChild::Cadastral() { return CadastralOf(&View()); }

TCadastralToolsI* TNMDIChild::Tools() const { return CadastralToolsOf(&main_); }

// Null on a frame without the cadastral tools. Callers test for it, which lets the same window
// work on either sort of frame.
TToolbar* TNMDIChild::CadBar(TCadToolbar Which) const {
  TCadastralToolsI* tools = Tools();
  return tools != nullptr ? tools->CadToolbar(Which) : nullptr;
}

// Names the item and files it for Item(). Names must be unique in the window: a second item of the
// same name would take the first one's place in the map, and code that looks items up by name,
// such as EnableLotsMenus, would reach the later one.
TMenuItem* TNMDIChild::Register(TMenuItem* Item, const std::string& Name) {
  Item->SetName(Name);
  named_[Name] = Item;
  return Item;
}

// Gives null for an unknown name. The map holds plain pointers, so a registered item must not be
// freed while the window may still look it up.
TMenuItem* TNMDIChild::Item(const std::string& Name) const {
  auto found = named_.find(Name);
  return found == named_.end() ? nullptr : found->second;
}

// An empty Command removes the entry instead of storing it. The open windows are brought into line
// at once, so an item is enabled even when its command is installed after its window was built,
// and disabled when the command is taken away.
void TNMDIChild::SetLayerCommand(const std::string& ItemName, TLayerCommand Command) {
  if (Command)
    LayerCommands()[ItemName] = std::move(Command);
  else
    LayerCommands().erase(ItemName);
  for (TNMDIChild* window : OpenWindows()) window->SyncLayerCommandItems();
}

bool TNMDIChild::LayerCommandInstalled(const std::string& ItemName) {
  auto found = LayerCommands().find(ItemName);
  return found != LayerCommands().end() && static_cast<bool>(found->second);
}

void TNMDIChild::SyncLayerCommandItems() {
  for (const std::string& name : layerCommandItems_) EnableItem(Item(name), LayerCommandInstalled(name));
}

// Null when no item carries the tag; SyncMenuEnabled passes over such a tag.
TMenuItem* TNMDIChild::Twin(int Tag) const {
  auto found = twins_.find(Tag);
  return found == twins_.end() ? nullptr : found->second;
}

// Shows a std::exception to the user instead of letting it out of a handler. What Command did
// before it threw stays done, and the statements after Guarded still run, as ToolClick needs for
// its closing SyncMenuEnabled. Calls may nest: the inner one catches and the outer sees a normal
// return.
void TNMDIChild::Guarded(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
}

// --- Menus -------------------------------------------------------------------------

void TNMDIChild::BuildCadastralMenus() {
  // Extends menus the base class has made (the bar itself, Warstwy1, ObiektyMenu, ListwyMenu and
  // MapaMenu), so it must run after the base constructor and once for a window; a second run would
  // add the items again.
  TMenuItem& bar = MainMenu->Items();
  // A plain command: Name, Caption, starting disabled or not, the
  // operation of the cadastral side.
  auto command = [this](TMenuItem* Menu, const char* Caption, const char* Name, bool Disabled,
                        std::function<void(TNMDIChild&)> Run) {
    // A command that starts disabled waits for code that finds it by Name, such as
    // EnableLotsMenus. When a name changes here it has to change there too, because EnableItem
    // ignores a name it cannot find.
    TMenuItem* item = Register(Menu->Add(Caption), Name);
    item->SetEnabled(!Disabled);
    if (Run) item->OnClick = [this, Run](TComponent&) { Guarded([&] { Run(*this); }); };
    return item;
  };
  // Turns a pointer to a member function into a menu action. The cadastral view is asked for at
  // the click, not while the menu is built, so the item holds no reference to it.
  auto view = [](void (TCadastralViewI::*Operation)()) {
    return [Operation](TNMDIChild& Window) { (Window.Cadastral().*Operation)(); };
  };
  auto objects = [](void (TObjectsI::*Operation)()) {
    return [Operation](TNMDIChild& Window) { (Window.Cadastral().Objects().*Operation)(); };
  };
  auto twin = [this](TMenuItem* Menu, const char* Caption, int Tag, const char* Name, bool Disabled = true) {
    TMenuItem* item = Register(Menu->Add(Caption), Name);
    // The tag is the button's address: a base for its toolbar plus the button's number from 1. Tag
    // 112 is point button 12, tag 204 parcel button 4. ToolClick takes the number apart again, so
    // a new twin needs a tag inside one of its ranges, and an unused one, since twins_ keeps one
    // item for a tag.
    item->SetTag(Tag);
    item->SetEnabled(!Disabled);
    item->OnClick = [this, item](TComponent&) { ToolClick(*item); };
    twins_[Tag] = item;
    return item;
  };
  auto toolbarItem = [this](TMenuItem* Menu, const char* Caption, const char* Name) {
    TMenuItem* item = Register(Menu->Add(Caption), Name);
    item->OnClick = [this, item](TComponent&) { CadastralToolbarItemClick(*item); };
    return item;
  };
  // Commands of the layer exchange: run from the program's table, enabled
  // while their command is installed.
  auto exchange = [this](TMenuItem* Menu, const char* Caption, const char* Name) {
    TMenuItem* item = Register(Menu->Add(Caption), Name);
    item->SetEnabled(LayerCommandInstalled(Name));
    item->OnClick = [this, name = std::string(Name)](TComponent&) {
      // A copy: the command may be replaced while it runs.
      auto found = LayerCommands().find(name);
      if (found == LayerCommands().end() || !found->second) return;
      const TLayerCommand command = found->second;
      Guarded([&] { command(*this); });
    };
    // SyncLayerCommandItems goes through this list. An exchange item missing from it would keep
    // the enabled state it had when the window was built, whatever is installed later.
    layerCommandItems_.emplace_back(Name);
    return item;
  };

  // "P&unkty".
  // Added last; on the frame's bar the group index puts them before
  // "&Warstwy".
  Dziaki1 = Register(bar.Add("P&unkty"), "Dziaki1");
  Dziaki1->SetGroupIndex(kGroupPunkty);
  TMenuItem* pointTools = Register(Dziaki1->Add("Lista &narzędziowa dla punktów"), "PointTools");
  PointToolBar = toolbarItem(pointTools, "Pokaż &listwę", "PointToolBar");
  pointTools->Add("-");
  twin(pointTools, "Wyświetl &punkty", 101, "ShowPoint");
  twin(pointTools, "Wyświetl &numery punktów", 103, "ShowPointName");
  twin(pointTools, "Wyświetl punkty &stabilizowane", 102, "ShowStabPoint");
  twin(pointTools, "Wyświetl numery punktów &osnowy", 104, "ShowOsnowaName");
  twin(pointTools, "&Informacja o wskazanym punkcie", 108, "InfoPoint");
  twin(pointTools, "&Modyfikacja parametrów wskazanego punktu", 109, "PointEdit");
  twin(pointTools, "Modyfikacja &współrzędnych wskazanego punktu", 112, "PointEditWsp");
  twin(pointTools, "&Dodaj nowy punkt", 110, "AddPoint");
  twin(pointTools, "Pr&zesuń numer punktu, dodaj odnośnik, zmień sposób justyfikacji", 111, "MovePointName");
  twin(pointTools, "Pokaż &całe numery punktów", 105, "WholePointName");
  twin(pointTools, "Pokaż &tylko właściwe numery punktów", 106, "PointNumber");
  twin(pointTools, "O&betnij początek numerów punktów według podanego wzorca ", 107, "CutPointNumber");
  command(Dziaki1, "&Przęglądanie punktów", "ViewPoints", true, view(&TCadastralViewI::ShowPointViewer));
  command(Dziaki1, "&Eksport punktów", "PointsExport", true, view(&TCadastralViewI::ExportPoints));
  command(Dziaki1, "&Import punktów", "PointsImport", true, view(&TCadastralViewI::ImportPoints));
  command(Dziaki1, "Doczytanie &osnowy przez wskazanie", "ReadOsnowa", true, view(&TCadastralViewI::ReadOsnowa));
  command(Dziaki1, "&Rezerwacja punktów", "Reservation", true, view(&TCadastralViewI::ShowReservations));
  command(Dziaki1, "&Wydruk współrzędnych", "PrintPointCoord", true, view(&TCadastralViewI::PrintPointCoords));
  command(Dziaki1, "&Usuwanie punktów izolowanych", "DelPoints", true,
          view(&TCadastralViewI::DeleteIsolatedPoints));
  command(Dziaki1, "&Lista punktów bliskoleżących", "NearPointsList", true, view(&TCadastralViewI::NearPointsList));
  command(Dziaki1, "Unifi&kacja punktów", "PointUnification", true, view(&TCadastralViewI::PointUnification));
  Dziaki1->Add("-");
  command(Dziaki1, "Do&czytanie osnowy z dodatkowych baz", "ReadExtraOsnowa", true,
          view(&TCadastralViewI::ReadExtraOsnowaByMouse));
  // Point locks: letters no other item of the menu has.
  command(Dziaki1, "&Zablokuj punkty...", "MarkPoints", true, [](TNMDIChild& Window) { Window.MarkPointsClick(); });
  command(Dziaki1, "O&dblokuj punkty tego stanowiska", "RemoveMarkPoints", true,
          [](TNMDIChild& Window) { Window.RemoveMarkPointsClick(); });

  // "&Działki".
  Dziaki2 = Register(bar.Add("&Działki"), "Dziaki2");
  Dziaki2->SetGroupIndex(kGroupDzialki);
  command(Dziaki2, "&Wybieranie działek", "Selection", true, [](TNMDIChild& Window) { Window.SelectionClick(); });
  command(Dziaki2, "Wybór przez w&skazanie", "SelectionByMouse", true, view(&TCadastralViewI::SelectionByMouse));
  EditConnectionsToolbar = toolbarItem(Dziaki2, "Pokaż listwę do edy&cji połączeń", "EditConnectionsToolbar");
  TMenuItem* lotTools = Register(Dziaki2->Add("&Lista narzędziowa dla działek"), "LotTools");
  // "Pokaż &listwę" as in the other tool lists: "&p" is "Wyświetl
  // &połączenia"'s.
  LotToolBar = toolbarItem(lotTools, "Pokaż &listwę", "LotToolBar");
  lotTools->Add("-");
  twin(lotTools, "Wyświetl &połączenia", 201, "ShowConnections");
  twin(lotTools, "Wyświetl &numery działek", 202, "ShowLotName");
  twin(lotTools, "&Informacja o wskazanej działce", 206, "InfoLot");
  twin(lotTools, "Prze&suń numer działki, dodaj odnośnik, zmień sposób justyfikacji", 207, "MoveLotName");
  twin(lotTools, "Pokaż &całe numery działek", 203, "WholeLotName");
  twin(lotTools, "Po&każ tylko właściwe numery działek", 204, "LotNumber");
  twin(lotTools, "&Obetnij początek numerów działek według podanego wzorca", 205, "CutLotNumber");
  twin(lotTools, "Pok&aż tylko oznaczenie konturu", 208, "LandLotName");
  command(Dziaki2, "&Przęglądanie działek", "ViewLots", true, view(&TCadastralViewI::ShowLotViewer));
  command(Dziaki2, "&Eksport działek", "LotsExport", true, view(&TCadastralViewI::ExportLots));
  command(Dziaki2, "&Import działek", "LotsImport", true, view(&TCadastralViewI::ImportLots));
  command(Dziaki2, "&Analiza małych kątów", "SmallAngle", true, view(&TCadastralViewI::SmallAngles));
  TMenuItem* prints = Register(Dziaki2->Add("Wy&druki"), "Wydruki1");
  command(prints, "Wydruk &pól działek", "PrintLotArea", true,
          [](TNMDIChild& Window) { Window.Cadastral().PrintLotAreas(true); });
  command(prints, "Wydruk &działek, punktów i czołówek", "PrintLP", true, view(&TCadastralViewI::PrintLotsPoints));
  // "Przenoszenie danyc&h": "&p" is "&Przęglądanie działek"'s.
  TMenuItem* transfer = Register(Dziaki2->Add("Przenoszenie danyc&h"), "Przenoszenie1");
  command(transfer, "&Obliczanie przecięcia", "CrossCompute", true, view(&TCadastralViewI::CrossCompute));
  // The same view operation as the printing of parcel areas above, with the flag false instead of
  // true, so a change to PrintLotAreas touches both commands.
  command(transfer, "&Przenoszenie pól", "ExportArea", true,
          [](TNMDIChild& Window) { Window.Cadastral().PrintLotAreas(false); });
  command(Dziaki2, "&Zrzut na warstwy", "LotsToLayers", true, view(&TCadastralViewI::LotsToLayers));
  command(Dziaki2, "P&rzeniesienie z warstw", "LayersToLots", true, view(&TCadastralViewI::LayersToLots));
  command(Dziaki2, "Zmiana &numerów", "ChangeNumbers", true, view(&TCadastralViewI::ChangeNumbers));
  command(Dziaki2, "&Usuwanie archiwum", "DelArchive", true, view(&TCadastralViewI::DeleteArchive));
  command(Dziaki2, "&Modyfikacja oznaczeń konturów", "ModifyLandCode", true,
          view(&TCadastralViewI::ModifyLandCodes));
  command(Dziaki2, "&Kontrola danych", "LotsControl", true, view(&TCadastralViewI::LotsControl));
  NewLotsDB = command(Dziaki2, "Nowa  &baza", "NewLotsDB", true, [](TNMDIChild& Window) { Window.NewLotsDBClick(); });
  Dziaki2->Add("-");
  command(Dziaki2, "W&ybór działek z dodatkowych baz", "SelectionExtra", true,
          view(&TCadastralViewI::SelectExtraLots));
  command(Dziaki2, "Wybór z doda&tkowych baz przez wskazanie", "SelectionExtraByMouse", true,
          view(&TCadastralViewI::SelectExtraLotsByMouse));
  command(Dziaki2, "Wybór konturów klasy&fikacyjnych przez wskazanie", "SelectionLand", true,
          view(&TCadastralViewI::SelectContoursByMouse));
  TMenuItem* landTools = Register(Dziaki2->Add("Lista narzędzi&owa dla konturów klasyfikacyjnych"), "LandTools");
  LandToolbar = toolbarItem(landTools, "Pokaż &listwę", "LandToolbar");
  landTools->Add("-");
  twin(landTools, "Wyświetl &połączenia", 251, "ShowLandConnections");
  twin(landTools, "Wyświetl &numery konturów klasyfikacyjnych", 252, "ShowLandLotName");
  twin(landTools, "Wyświetl punkty &konturów klasyfikacyjnych", 253, "ShowLandPoint");
  twin(landTools, "W&yświetl numery punktów dla konturów klasyfikacyjnych", 254, "ShowLandPointName");
  twin(landTools, "&Informacja o wskazanym konturze klasyfikacyjnym", 258, "InfoLand");
  twin(landTools, "Pokaż &całe numery konturów klasyfikacyjnych", 255, "WholeLandLotName");
  twin(landTools, "P&okaż tylko właściwe numery konturów klasyfikacyjnych", 256, "CutLandLotNumber");
  twin(landTools, "Pok&aż tylko oznaczenie konturów klasyfikacyjnych", 257, "LandLandLotName");
  // Parcel locks: "j" and "g" are the only letters the menu has left.
  command(Dziaki2, "Zabloku&j działki...", "MarkLots", true, [](TNMDIChild& Window) { Window.MarkLotsClick(); });
  command(Dziaki2, "Odblokuj działki te&go stanowiska", "RemoveMarkLots", true,
          [](TNMDIChild& Window) { Window.RemoveMarkLotsClick(); });

  // "&Warstwy": the layer exchange, the coordinates and the user menus.
  Warstwy1->Add("-");
  TMenuItem* exports = Register(Warstwy1->Add("E&ksport"), "Eksport1");
  exchange(exports, "Eksport do formatu &tekstowego", "ExportText");
  exchange(exports, "Eksport do formatu tekstowego &2", "ExportText2");
  exchange(exports, "Eksport z &wielu warstw do formatu tekstowego", "ExportManyText");
  exchange(exports, "Eksport do formatu &DXF", "ExportDXF");
  exchange(exports, "Eksport &pikiet", "ExportPikiety");
  exchange(exports, "Eksport tekstów z działkami na których &leżą ", "ExportTextsWithLots");
  TMenuItem* imports = Register(Warstwy1->Add("&Import"), "Import1");
  exchange(imports, "Import z formatu &tekstowego", "ImportText");
  exchange(imports, "Import z formatu tekstowego &2", "ImportText2");
  exchange(imports, "Import dla &wielu warstw z formatu tekstowego", "ImportManyText");
  exchange(imports, "Import z formatu &DXF", "ImportDXF");
  exchange(imports, "Import tekstów lub &symboli", "ImportTextsSymbols");
  exchange(imports, "Import &pikiet", "ImportPikiety");
  exchange(Warstwy1, "&Obliczanie powierzchni budynków", "BuildingAreas");
  // One of the two twins that start enabled; the other is 261. SyncMenuEnabled has no loop for the
  // tags from 501, so this item's enabled state does not follow its button.
  twin(Warstwy1, "&Pobieranie współrzędnych", 504, "GetCoordinate", false);
  // Both user submenus stay empty and disabled here. RebuildUserMenus fills them from the frame's
  // lists, and FillToolbarMenu enables a submenu when its list holds at least one bar.
  ViewMenu = Register(Warstwy1->Add("Menu &widoczności"), "ViewMenu");
  ViewMenu->SetEnabled(false);
  ActiveMenu = Register(Warstwy1->Add("Menu &aktywności"), "ActiveMenu");
  ActiveMenu->SetEnabled(false);

  // "&Obiekty".
  ObiektyMenu->SetVisible(true);
  TMenuItem* objectTools = Register(ObiektyMenu->Add("Lista &narzędziowa"), "ObjectTools");
  ObjectToolbar = toolbarItem(objectTools, "Pokaż &listwę", "ObjectToolbar");
  objectTools->Add("-");
  // The lambda returns the item, so the shortcut can be set in the same statement. F6 then takes
  // the path of a click: ToolClick turns tag 261 into object button 1 and presses it.
  twin(objectTools, "&Otwórz bazy z obiektami", 261, "OpenObjects", false)->SetShortCut(VK_F6);
  twin(objectTools, "&Poziom wyświetlania podobiektów", 266, "DeepSubObject");
  twin(objectTools, "&Uaktywnij obiekt przez wskazanie", 262, "ActiveObject");
  twin(objectTools, "U&aktywnij obiekt powierzchniowy przez wskazanie", 271, "ActiveAreaObject");
  twin(objectTools, "Ua&ktywnij obiekt ", 268, "ActiveObjectByNumber");
  twin(objectTools, "U&suń aktywacje obiektu", 267, "DeactiveObject");
  twin(objectTools, "&Informacja o obiekcie", 263, "InfoObject");
  twin(objectTools, "&Następny obiekt", 264, "NextObject");
  twin(objectTools, "Pop&rzedni obiekt", 265, "PrevObject");
  twin(objectTools, "Uak&tywnij przodka aktywnego obiektu", 272, "AncestorObject");
  twin(objectTools, "&Zaznaczanie obiektów", 269, "MarkObject");
  twin(objectTools, "Zazna&czanie obiektów poprzez interfejs", 270, "IntMarkObject");
  twin(objectTools, "W&ybór obiektów dla interfejsu", 277, "SelectObject");
  twin(objectTools, "Z&ezwolenie na uruchomienie interfejsu po aktywacji", 276, "CanRunInterface");
  twin(objectTools, "E&dycja obiektów", 273, "EditObject");
  twin(objectTools, "Dodawanie o&biektów", 275, "AddObject");
  twin(objectTools, "Usu&wanie obiektów", 274, "DeleteObject");
  // The object commands start enabled and EnableLotsMenus leaves them alone, so they do not depend
  // on an open parcel database.
  command(ObiektyMenu, "&Lista obiektów", "ObjectsList", false, objects(&TObjectsI::ListObjectsToFile));
  command(ObiektyMenu, "&Eksport do formatu tekstowego", "ObjectsExport", false, objects(&TObjectsI::ExportObjects));
  command(ObiektyMenu, "&Import z formatu tekstowego", "ObjectsImport", false, objects(&TObjectsI::ImportObjects));
  exchange(ObiektyMenu, "&Budowa obiektów", "BuildingAreaObjects");
  command(ObiektyMenu, "&Przeniesienie do obiektów", "MakeAreaObjects", false,
          objects(&TObjectsI::MakeAreaObjects));
  command(ObiektyMenu, "&Konfiguracja obiektów", "ConfigObjects", false, objects(&TObjectsI::ConfigureDatabase));

  // "&Mapa": four more toolbars, then the raster, hatching and survey
  // documents.
  InterToolbar = toolbarItem(ListwyMenu, "Pokaż listwę &interfejsów", "InterToolbar");
  ShowActiveOperat = toolbarItem(ListwyMenu, "Pokaż aktywny &operat", "ShowActiveOperat");
  DscrRaster = toolbarItem(ListwyMenu, "Pokaż listwę &rastra opisowego", "DscrRaster");
  LotNamesToolbar = toolbarItem(ListwyMenu, "Pokaż listwę przygotowania do &wydruku", "LotNamesToolbar");
  command(MapaMenu, "&Raster", "Raster1", false, [](TNMDIChild& Window) { Window.DrawRasterClick(); });
  command(MapaMenu, "S&zrafury", "Szrafury1", false, [](TNMDIChild& Window) { Window.FilledAreaClick(); });
  command(MapaMenu, "&Operaty", "Operats", false,
          [](TNMDIChild& Window) { Window.Cadastral().Operats().ChooseOperat(); });
}

void TNMDIChild::BuildCadastralPopups() {
  auto popup = [this](const char* Name) { return Create<TPopupMenu>(this, Name); };
  auto item = [](TPopupMenu* Menu, const char* Caption, int Tag, std::function<void(TMenuItem&)> Click) {
    TMenuItem* made = Menu->Items().Add(Caption);
    // A separator gets neither tag nor handler. This is why the calls for "-" can pass a null
    // Click: the empty function is not stored in a handler.
    if (made->IsLine()) return made;
    made->SetTag(Tag);
    made->OnClick = [made, Click](TComponent&) { Click(*made); };
    return made;
  };
  // The clicked item itself is handed on to EditObjectCommand, tag included. The two edit pop-ups
  // give the same caption the same tag (10, 19 and 18), so a change in one has to be made in the
  // other.
  auto editObject = [this](TMenuItem& Sender) { Guarded([&] { EditObjectClick(Sender); }); };
  EditObjectMenu = popup("EditObjectMenu");
  item(EditObjectMenu, "Dodawanie elementów", 1, editObject);
  item(EditObjectMenu, "Dodawanie podobiektów", 2, editObject);
  item(EditObjectMenu, "Dodawanie zamkniętych elementów", 3, editObject);
  item(EditObjectMenu, "Usuwanie elementów i podobiektów", 9, editObject);
  item(EditObjectMenu, "-", 0, nullptr);
  item(EditObjectMenu, "Kasuj wybrane elementy", 10, editObject);
  item(EditObjectMenu, "Przerwij edycje obiektów", 19, editObject);
  item(EditObjectMenu, "-", 0, nullptr);
  item(EditObjectMenu, "Zapisz obiekt", 18, editObject);
  EditAreaObjectMenu = popup("EditAreaObjectMenu");
  item(EditAreaObjectMenu, "Kasuj wybrane elementy", 10, editObject);
  item(EditAreaObjectMenu, "Przerwij edycje obiektów", 19, editObject);
  item(EditAreaObjectMenu, "-", 0, nullptr);
  item(EditAreaObjectMenu, "Zapisz obiekt", 18, editObject);

  // Picking modes of the query interfaces.
  SelToInterface = popup("SelToInterface");
  // The check mark is not moved here. IntSelClick reaches UpdateInterfaceTools, which checks the
  // item after the interface has been found runnable, so a refused click leaves the old mode
  // standing.
  auto interfaceMode = [this](TMenuItem& Sender) { Guarded([&] { IntSelClick(Sender); }); };
  struct TModeItem {
    const char* Caption;
    int Tag;
    const char* Name;
  };
  for (const TModeItem& m : {TModeItem{"Wskazanie", 0, "IntSelByClick"},
                             TModeItem{"Wskazanie z działkami sąsiednimi", 1, "IntSelLots"},
                             TModeItem{"Obszar", 2, "IntSelByWindow"}}) {
    // The three picking modes form one radio group and start at tag 0. The two marker items added
    // after the loop are not radio items: choosing one makes a single pick by that marker and
    // leaves the checked mode as it was.
    TMenuItem* mode = Register(item(SelToInterface, m.Caption, m.Tag, interfaceMode), m.Name);
    mode->SetRadioItem(true);
    mode->SetGroupIndex(1);
    mode->SetChecked(m.Tag == 0);
  }
  Register(item(SelToInterface, "Marker prostokątny", 3, interfaceMode), "IntSelByMarker1");
  Register(item(SelToInterface, "Marker dowolnego obszaru", 4, interfaceMode), "IntSelByMarker2");

  SelectObjects = popup("SelectObjects");
  auto selectMode = [this](TMenuItem& Sender) {
    // The mark moves before the objects side is told, so it stays moved even when
    // SetInterfaceSelectionMode throws and Guarded shows the error.
    Sender.SetChecked(true);
    Guarded([&] { Cadastral().Objects().SetInterfaceSelectionMode(Sender); });
  };
  // The tag is the caption's position, 0 to 4, so the order of the list is part of what the
  // objects side is told. A caption put in the middle would renumber those after it and run into
  // the 5 given to the parameters item below.
  int tag = 0;
  for (const char* caption : {"Wszystkie obiekty", "Obiekt aktywny", "Obszar", "Marker prostokątny",
                              "Marker dowolnego obszaru"}) {
    TMenuItem* mode = item(SelectObjects, caption, tag, selectMode);
    mode->SetRadioItem(true);
    mode->SetGroupIndex(1);
    mode->SetChecked(tag == 0);
    ++tag;
  }
  item(SelectObjects, "-", 0, nullptr);
  item(SelectObjects, "Pokaż okno z parametrami", 5,
       [this](TMenuItem& Sender) { Guarded([&] { Cadastral().Objects().SetInterfaceSelectionMode(Sender); }); });

  GetCoordMenu = popup("GetCoordMenu");
  tag = 0;
  for (const char* caption : {"Przez wskazanie", "Z bloku"}) {
    TMenuItem* mode = item(GetCoordMenu, caption, tag, [this](TMenuItem& Sender) {
      Sender.SetChecked(true);
      Guarded([&] { Cadastral().GetCoordSelect(Sender); });
    });
    mode->SetRadioItem(true);
    mode->SetGroupIndex(1);
    mode->SetChecked(tag == 0);
    ++tag;
  }
  NamesPopup = popup("NamesPopup");
}

// --- Toolbars and user menus ---------------------------------------------------------

std::vector<std::pair<TMenuItem*, TToolbar*>> TNMDIChild::ToolbarItems() const {
  // Asked for afresh at each call, and a bar in it may be null. The pairs are read both ways, from
  // item to bar when the user clicks and from bar to item in SyncToolbarChecks, so an item paired
  // with the wrong bar would go wrong in both directions.
  return {{PointToolBar, CadBar(TCadToolbar::Point)},
          {LotToolBar, CadBar(TCadToolbar::Lot)},
          {EditConnectionsToolbar, CadBar(TCadToolbar::EditLot)},
          {InterToolbar, CadBar(TCadToolbar::Inter)},
          {LandToolbar, CadBar(TCadToolbar::Land)},
          {ObjectToolbar, CadBar(TCadToolbar::Object)},
          {ShowActiveOperat, CadBar(TCadToolbar::ActiveOperat)},
          {DscrRaster, CadBar(TCadToolbar::DscrRaster)},
          {LotNamesToolbar, CadBar(TCadToolbar::LotNames)}};
}

void TNMDIChild::CadastralToolbarItemClick(TMenuItem& Item) {
  // The click first flips the item's own mark, then carries the new state to the bar and to the
  // frame. The qualified name calls the version of TMainFormImp directly, past an override in
  // TMainForm; MDIActivated makes the plain call instead.
  Item.SetChecked(!Item.Checked());
  for (const auto& [item, bar] : ToolbarItems())
    if (item == &Item && bar != nullptr) {
      bar->SetVisible(Item.Checked());
      main_.TMainFormImp::SetMenuItemChecked(*bar, Item.Checked());
    }
}

void TNMDIChild::FillToolbarMenu(const std::vector<std::unique_ptr<TMenuToolbar>>& List, TMenuItem& Parent,
                                 bool Visibility) {
  // Tags are indexes into List: three bars give 0, 1 and 2. They hold as long as the list keeps
  // its order, so the submenus must be rebuilt after a bar is added, removed or moved. Visibility
  // tells the click handler which of the two lists the index belongs to.
  Parent.SetEnabled(!List.empty());
  for (std::size_t i = 0; i < List.size(); ++i) {
    TToolbar& bar = List[i]->MenuBar();
    TMenuItem* item = Parent.Add(bar.Caption());
    item->SetChecked(bar.Visible());
    item->SetTag(static_cast<std::intptr_t>(i));
    item->OnClick = [this, item, Visibility](TComponent&) {
      if (Visibility)
        ViewMenuItemClick(*item);
      else
        ActiveMenuItemClick(*item);
    };
    main_.TMainFormImp::SetMenuItemChecked(bar, bar.Visible());
  }
}

// Both submenus are emptied first; without that a second run would add the bars again below the
// old items.
void TNMDIChild::RebuildUserMenus() {
  ViewMenu->Clear();
  ActiveMenu->Clear();
  FillToolbarMenu(main_.VMenus, *ViewMenu, true);
  FillToolbarMenu(main_.AMenus, *ActiveMenu, false);
}

namespace {
void UserMenuItemClick(TMainForm& Main, TMenuItem& Item, const std::vector<std::unique_ptr<TMenuToolbar>>& List) {
  Item.SetChecked(!Item.Checked());
  const auto index = static_cast<std::size_t>(Item.Tag());
  // An index outside the list, as after the list has shrunk, stops here: the item's mark has
  // changed, but no bar is touched and the list is not read past its end.
  if (Item.Tag() < 0 || index >= List.size()) return;
  TToolbar& bar = List[index]->MenuBar();
  bar.SetVisible(Item.Checked());
  Main.TMainFormImp::SetMenuItemChecked(bar, Item.Checked());
}
}  // namespace

void TNMDIChild::ViewMenuItemClick(TMenuItem& Item) { UserMenuItemClick(main_, Item, main_.VMenus); }
void TNMDIChild::ActiveMenuItemClick(TMenuItem& Item) { UserMenuItemClick(main_, Item, main_.AMenus); }

// Carries a bar's new state to the item that stands for it. The base window looks first, then the
// cadastral items are searched, then the two user submenus, stopping at the first match there.
// Checked comes back unchanged on every path, so the result does not tell whether an item was
// found.
bool TNMDIChild::SyncToolbarChecks(TToolbar& Bar, bool Checked) {
  TMDIChild::SyncToolbarChecks(Bar, Checked);
  for (const auto& [item, bar] : ToolbarItems())
    if (bar == &Bar) {
      item->SetChecked(Checked);
      return Checked;
    }
  for (std::size_t i = 0; i < main_.VMenus.size(); ++i)
    if (&main_.VMenus[i]->MenuBar() == &Bar) {
      // The submenu can be shorter than the list when a bar was added after the last
      // RebuildUserMenus, so the index is held against the item count too.
      if (static_cast<int>(i) < ViewMenu->Count()) ViewMenu->Items(static_cast<int>(i))->SetChecked(Checked);
      return Checked;
    }
  for (std::size_t i = 0; i < main_.AMenus.size(); ++i)
    if (&main_.AMenus[i]->MenuBar() == &Bar) {
      if (static_cast<int>(i) < ActiveMenu->Count()) ActiveMenu->Items(static_cast<int>(i))->SetChecked(Checked);
      return Checked;
    }
  return Checked;
}

// The opposite direction of SyncToolbarChecks: the marks kept in this window's items are reported
// to the frame when the window becomes active. Items and bars are paired by position, and the
// loops stop at the shorter of the two.
void TNMDIChild::ReportToolbarMenuChecks() {
  for (int i = 0; i < ViewMenu->Count() && i < static_cast<int>(main_.VMenus.size()); ++i)
    main_.SetMenuItemChecked(main_.VMenus[static_cast<std::size_t>(i)]->MenuBar(), ViewMenu->Items(i)->Checked());
  for (int i = 0; i < ActiveMenu->Count() && i < static_cast<int>(main_.AMenus.size()); ++i)
    main_.SetMenuItemChecked(main_.AMenus[static_cast<std::size_t>(i)]->MenuBar(), ActiveMenu->Items(i)->Checked());
}

// --- Button snapshot and twins ---------------------------------------------------------

TToolbarButton* TNMDIChild::GroupButton(int Group, int Index) const {
  // Index counts from 1. The group numbers are those of kGroupSizes and snapshot_, so a new group
  // needs a case here, a size there and a higher kSnapshotGroups. Null is an ordinary answer that
  // callers skip.
  TCadastralToolsI* tools = Tools();
  if (tools == nullptr) return nullptr;
  switch (Group) {
    case 0:
      return tools->PointButton(Index);
    case 1:
      return tools->LotButton(Index);
    case 2:
      return tools->LotEditButton(Index);
    case 3:
      return tools->LandButton(Index);
    case 4:
      return tools->ObjectButton(Index);
    case 5:
      return tools->CoordButton(Index);
    case 6:
      return tools->LotNameButton(Index);
    default:
      return nullptr;
  }
}

TNMDIChild::TButtonState TNMDIChild::Snapshot(int Group, int Index) const {
  // Index counts from 1 here as well. An Index of 0, one beyond the group's size or an unknown
  // group gives a default state instead of reading outside the vectors.
  if (Group < 0 || Group >= kSnapshotGroups || Index < 1 || Index > kGroupSizes[Group]) return {};
  return snapshot_[static_cast<std::size_t>(Group)][static_cast<std::size_t>(Index - 1)];
}

// Runs when the window is left. A button the frame does not provide is skipped and its entry keeps
// the value it had. The raster button belongs to none of the numbered groups, hence its separate
// flag.
void TNMDIChild::SaveToolButtons() {
  for (int group = 0; group < kSnapshotGroups; ++group)
    for (int index = 1; index <= kGroupSizes[group]; ++index)
      if (TToolbarButton* button = GroupButton(group, index))
        snapshot_[static_cast<std::size_t>(group)][static_cast<std::size_t>(index - 1)] = {button->Down(),
                                                                                            button->Enabled()};
  if (TCadastralToolsI* tools = Tools())
    if (TToolbarButton* raster = tools->DscrRasterButton()) rasterValuesDown_ = raster->Down();
}

// Puts back what SaveToolButtons recorded; a window that has not been left yet applies the
// constructor's starting values. The twins are synchronised last because they copy the buttons,
// and done earlier they would show the state of the window that was active before.
void TNMDIChild::RestoreToolButtons() {
  for (int group = 0; group < kSnapshotGroups; ++group)
    for (int index = 1; index <= kGroupSizes[group]; ++index)
      if (TToolbarButton* button = GroupButton(group, index)) {
        const TButtonState& state = snapshot_[static_cast<std::size_t>(group)][static_cast<std::size_t>(index - 1)];
        button->SetDown(state.Down);
        button->SetEnabled(state.Enabled);
      }
  if (TCadastralToolsI* tools = Tools()) {
    if (TToolbarButton* raster = tools->DscrRasterButton()) raster->SetDown(rasterValuesDown_);
    tools->SetDscrRasterEditEnabled(rasterValuesDown_);
  }
  SyncMenuEnabled();
}

void TNMDIChild::SyncMenuEnabled() {
  TCadastralToolsI* tools = Tools();
  if (tools == nullptr) return;
  // Copies in one direction, from button to item. The loop limits below match the twins in the
  // menus: 12 for points, 8 for parcels, 8 for contours and 17 for objects. Object button 13, for
  // instance, goes to tag 273, whose check mark follows the button too.
  auto copy = [&](int Tag, TToolbarButton* Button) {
    TMenuItem* item = Twin(Tag);
    if (item == nullptr || Button == nullptr) return;
    item->SetEnabled(Button->Enabled());
    if (CheckFollowsButton(Tag)) item->SetChecked(Button->Down());
  };
  for (int i = 1; i <= 12; ++i) copy(100 + i, tools->PointButton(i));
  for (int i = 1; i <= 8; ++i) copy(200 + i, tools->LotButton(i));
  for (int i = 1; i <= 8; ++i) copy(250 + i, tools->LandButton(i));
  for (int i = 1; i <= 17; ++i) copy(260 + i, tools->ObjectButton(i));
}

void TNMDIChild::ToolClick(TMenuItem& Item) {
  TCadastralToolsI* tools = Tools();
  if (tools == nullptr) return;
  // Subtracting the base gives the button's number: 504 lies between 501 and 519, so it is
  // coordinate button 4. The ranges are wider than the menus use, so a button lookup may come back
  // null, and the click then does nothing.
  const auto tag = static_cast<int>(Item.Tag());
  TToolbarButton* button = nullptr;
  if (tag >= 101 && tag <= 119)
    button = tools->PointButton(tag - 100);
  else if (tag >= 201 && tag <= 219)
    button = tools->LotButton(tag - 200);
  else if (tag >= 251 && tag <= 259)
    button = tools->LandButton(tag - 250);
  else if (tag >= 261 && tag <= 279)
    button = tools->ObjectButton(tag - 260);
  else if (tag >= 501 && tag <= 519)
    button = tools->CoordButton(tag - 500);
  if (button == nullptr) return;
  // The button is flipped before ButtonClick, so the handler finds it in its new state, as after a
  // press. The handler may raise it again or change other buttons; the twins are therefore copied
  // afterwards, also when the handler threw.
  button->SetDown(!button->Down());
  Guarded([&] { tools->ButtonClick(*button); });
  SyncMenuEnabled();
}

// --- Parcel menus ------------------------------------------------------------------------

void TNMDIChild::EnableLotsMenus(bool Enabled) {
  // A broad pass by name, with the exceptions made after it, so the order counts. "LayersToLots"
  // is switched here with the rest and then narrowed by LayersToLotsOffered; "ModifyLandCode" is
  // not in the list because an open parcel base is not enough for it.
  for (const char* name : {"Selection", "SelectionByMouse", "ViewPoints", "ViewLots", "PointsExport", "LotsExport",
                           "PointsImport", "LotsImport", "SmallAngle", "ReadOsnowa", "Reservation", "PrintLotArea",
                           "PrintLP", "PrintPointCoord", "CrossCompute", "ExportArea", "LotsToLayers",
                           "LayersToLots", "DelPoints", "ChangeNumbers", "DelArchive", "NearPointsList",
                           "PointUnification", "LotsControl", "MarkPoints", "RemoveMarkPoints", "MarkLots",
                           "RemoveMarkLots"})
    EnableItem(Item(name), Enabled);
  TCadastralViewI& cadastral = Cadastral();
  // A new base is offered when the parcel menus are off and the view reports a failed base
  // directory. As soon as the menus go on, this item goes off.
  NewLotsDB->SetEnabled(!Enabled && !cadastral.FailedBaseDirectory().empty());
  // These items are switched off together with the parcel menus, but Enabled true does not switch
  // them on here. Where the frame has the cadastral tools, the contour twins 251 to 258 get their
  // final state from their buttons in SyncMenuEnabled below.
  if (!Enabled) {
    for (const char* name : {"SelectionExtraByMouse", "SelectionExtra", "ReadExtraOsnowa", "SelectionLand"})
      EnableItem(Item(name), false);
    for (int tag = 251; tag <= 258; ++tag) EnableItem(Twin(tag), false);
  }
  TLotsDBI* lots = cadastral.LotsDB();
  // The pointer is tested before Kind is asked, since Enabled comes from the caller and does not
  // prove that LotsDB gives a database.
  EnableItem(Item("ModifyLandCode"), Enabled && lots != nullptr && lots->Kind() == TLotsDBI::kMainBaseWithCodes);
  EnableItem(Item("LayersToLots"), Enabled && cadastral.LayersToLotsOffered());
  // The buttons are updated before the twins copy them; the other way round the menu would show
  // the state from before the update.
  if (TCadastralToolsI* tools = Tools()) tools->UpdateSpeedButtons(false);
  SyncMenuEnabled();
}

void TNMDIChild::NewLotsDBClick() {
  // Runs the full switch, which also turns this command's own item off. When the view answers
  // false, the menus stay as they were.
  if (Cadastral().NewLotsDatabase()) EnableLotsMenus(true);
}

void TNMDIChild::EditObjectClick(TMenuItem& Sender) {
  // The pop-ups show only in the active window; the command is the active
  // window's all the same.
  if (TNMDIChild* active = ActiveNMDIChild()) active->Cadastral().Objects().EditObjectCommand(Sender);
}

// These commands guard themselves although the menu items already run inside Guarded. The inner
// guard reports the error, so it is shown once, and a direct caller gets no exception either.
void TNMDIChild::SelectionClick() { Guarded([this] { Cadastral().Selection(); }); }
void TNMDIChild::MarkPointsClick() { Guarded([this] { Cadastral().LockPoints(); }); }
void TNMDIChild::MarkLotsClick() { Guarded([this] { Cadastral().LockLots(); }); }
void TNMDIChild::RemoveMarkPointsClick() { Guarded([this] { Cadastral().UnlockPoints(); }); }
void TNMDIChild::RemoveMarkLotsClick() { Guarded([this] { Cadastral().UnlockLots(); }); }
void TNMDIChild::DrawRasterClick() { Guarded([this] { Cadastral().ShowRasterWnd(); }); }
void TNMDIChild::FilledAreaClick() { Guarded([this] { Cadastral().ShowFillWnd(); }); }

// --- Query interfaces ---------------------------------------------------------------------

const TInterfaceChoice* TNMDIChild::ChosenInterfaceChoice() const {
  // The result may be null, for instance on a frame without a list of interfaces, so callers test
  // it before they ask Runnable().
  TCadastralToolsI* tools = Tools();
  if (tools == nullptr || tools->InterfacesList() == nullptr) return nullptr;
  return ChosenInterface(*tools->InterfacesList());
}

// Needed when a press cannot be carried out: the button is already down by then and would look as
// if a selection were running.
void TNMDIChild::RaiseInterfaceButtons() {
  TCadastralToolsI* tools = Tools();
  if (tools == nullptr) return;
  for (TToolbarButton* button : {tools->InterButton(), tools->InterFinishButton()})
    if (button != nullptr) button->SetDown(false);
}

// Kind 1 is served by the parcel builder, 2 by the point builder and 3 by the layer builder; the
// first two need a parcel database, the third does not. Null means the refusal has been dealt
// with, with the message shown where there is one and the buttons up, so callers just return. The
// builder stays owned by the window.
TInterfaceQAsk* TNMDIChild::CheckInterfaceRunnable(int Kind) {
  switch (Kind) {
    case 1:
    case 2:
      if (Cadastral().LotsDB() == nullptr) {
        Application().MessageBox(Kind == 1 ? "Nie można uruchomić interfejsu dla działek"
                                           : "Nie można uruchomić interfejsu dla punktów",
                                 "Brak działek", MB_OK | MB_ICONERROR);
        RaiseInterfaceButtons();
        return nullptr;
      }
      if (Kind == 1) return LotsAsk.get();
      return PointsAsk.get();
    case 3:
      return LayerAsk.get();
    default:
      // No builder serves another kind; its buttons are disabled, so only a
      // press in code comes here.
      RaiseInterfaceButtons();
      return nullptr;
  }
}

void TNMDIChild::InterfaceButtonClick(bool Finish) {
  const TInterfaceChoice* choice = ChosenInterfaceChoice();
  if (choice == nullptr || !choice->Runnable()) {
    RaiseInterfaceButtons();
    return;
  }
  // This comes before the builder is looked for, so the interface programs are notified even when
  // the selection is then refused. An interface that returns information skips it.
  if (!choice->ReturnsInformation() && main_.Processes != nullptr) main_.Processes->NotifyAllChanged();
  TInterfaceQAsk* asker = CheckInterfaceRunnable(choice->Kind());
  if (asker == nullptr) return;
  if (Finish)
    asker->FinishSelection(choice->DllMode());
  else
    asker->StartSelection(choice->DllMode());
}

void TNMDIChild::InterButtonClick() { InterfaceButtonClick(false); }
void TNMDIChild::InterFinishClick() { InterfaceButtonClick(true); }

void TNMDIChild::EnableInterfaceMenu(int ScreenX, int ScreenY) {
  const TInterfaceChoice* choice = ChosenInterfaceChoice();
  // The menu stays inert for an interface no builder serves.
  if (choice == nullptr || !choice->Runnable()) return;
  TViewRectMarker* rect = View().RectMarker();
  TViewRectMarker* polygon = View().PolygonMarker();
  // Set at each opening, because the markers may have changed since the last one. An absent or
  // empty marker offers no area, and PickByMarker would return without picking anything.
  EnableItem(Item("IntSelByMarker1"), rect != nullptr && !rect->IsEmpty());
  EnableItem(Item("IntSelByMarker2"), polygon != nullptr && !polygon->IsEmpty());
  SelToInterface->Popup(ScreenX, ScreenY);
}

void TNMDIChild::PickByMarker(TViewRectMarker* Marker) {
  if (Marker == nullptr || Marker->IsEmpty()) return;
  TCadastralToolsI* tools = Tools();
  if (tools == nullptr || tools->InterButton() == nullptr) return;
  TToolbarButton& inter = *tools->InterButton();
  // Picking needs a running selection, so a raised button is pressed first. One that is already
  // down is left alone, and what the marker covers is passed to the selection in progress.
  if (!inter.Down()) {
    inter.SetDown(true);
    tools->ButtonClick(inter);
  }
  // The press may have been refused (no files, a library saying no).
  if (!inter.Down()) return;
  // Read after the press, since the press has run the frame's handler. In the call below the
  // marker's clip gives the area, and the two points stay at their default values.
  const TInterfaceChoice* choice = ChosenInterfaceChoice();
  if (choice == nullptr) return;
  if (TInterfaceQAsk* asker = CheckInterfaceRunnable(choice->Kind()))
    asker->AddItemsAt(TRealPoint{}, TRealPoint{}, &Marker->GetClip());
}

void TNMDIChild::IntSelClick(TMenuItem& Sender) {
  const TInterfaceChoice* choice = ChosenInterfaceChoice();
  if (choice == nullptr || !choice->Runnable()) return;
  // UpdateInterfaceTools makes the same check, but a refusal here ends the click after one message
  // and before the mode changes.
  if (CheckInterfaceRunnable(choice->Kind()) == nullptr) return;
  TCadastralToolsI* tools = Tools();
  switch (Sender.Tag()) {
    case 0:
    case 1:
    case 2:
      // The mode is set before the button is pressed, so a selection started by the press begins
      // in the new mode. When the button is already down, the restart inside UpdateInterfaceTools
      // is enough and a second press is left out.
      UpdateInterfaceTools(&Sender, false);
      if (tools != nullptr && tools->InterButton() != nullptr && !tools->InterButton()->Down()) {
        tools->InterButton()->SetDown(true);
        tools->ButtonClick(*tools->InterButton());
      }
      return;
    case 3:
      PickByMarker(View().RectMarker());
      return;
    case 4:
      PickByMarker(View().PolygonMarker());
      return;
    default:
      return;
  }
}

// Brings the mode items, the builder and the picture on the interface button into agreement. A
// null Item stands for the mode now checked. With KeepAsker true the builder and the check marks
// are left alone, and asker stays null, so it may be used just inside the branches for KeepAsker
// false.
void TNMDIChild::UpdateInterfaceTools(TMenuItem* Item, bool KeepAsker) {
  TCadastralToolsI* tools = Tools();
  if (tools == nullptr || tools->InterfacesList() == nullptr || tools->InterfacesList()->ItemIndex() < 0) return;
  const TInterfaceChoice* choice = ChosenInterfaceChoice();
  if (choice == nullptr || !choice->Runnable()) return;
  const int kind = choice->Kind();
  TInterfaceQAsk* asker = nullptr;
  if (!KeepAsker) {
    asker = CheckInterfaceRunnable(kind);
    if (asker == nullptr) return;
  }
  // The parameter Item hides the method of that name, so the lookups need this->.
  TMenuItem* byClick = this->Item("IntSelByClick");
  TMenuItem* withLots = this->Item("IntSelLots");
  TMenuItem* byWindow = this->Item("IntSelByWindow");
  if (Item == nullptr) Item = byClick->Checked() ? byClick : withLots->Checked() ? withLots : byWindow;
  withLots->SetVisible(kind == 1);
  // Picking with neighbours exists for parcels alone. If tag 1 is checked when an interface of
  // kind 2 is chosen, the item is hidden and Item becomes byClick; the picture is then set for tag
  // 0 and, with KeepAsker false, the selection restarts in click mode.
  if (kind != 1 && Item == withLots) Item = byClick;
  if (!KeepAsker) {
    Item->SetChecked(true);
    // Cleared whatever the kind, so leaving mode 1 switches the neighbours off. In case 1 the kind
    // must be 1 because of the replacement above, so asker and LotsAsk are the same builder there;
    // the flag is set again after the restart.
    LotsAsk->WithNeighbours = false;
    switch (Item->Tag()) {
      case 0:
        asker->RestartSelection(false);
        break;
      case 1:
        asker->RestartSelection(false);
        LotsAsk->WithNeighbours = true;
        break;
      case 2:
        asker->RestartSelection(true);
        break;
      default:
        break;
    }
  }
  tools->SetInterGlyph(static_cast<int>(Item->Tag()));
}

// --- Message 1025, closing, activation ----------------------------------------------------

void TNMDIChild::PostMenuItem(TAVMenuItemBase* MenuItem) {
  // A null item still gets an operation of its own in the queue, one that does nothing, so the
  // posted message has something to run.
  if (MenuItem == nullptr)
    PostDeferred(std::make_unique<TNullOperation>());
  else
    TMDIChild::PostMenuItem(MenuItem);
}

bool TNMDIChild::CloseQuery() {
  // The base query comes first because it deals with changed layers; its refusal ends the matter
  // before the cadastral side is asked. The confirmation is the last step, so the user is not
  // asked to confirm a closing that something else would refuse.
  if (!TMDIChild::CloseQuery()) return false;
  bool canClose = true;
  try {
    // canClose starts true, so a CanClose that leaves it untouched agrees to the closing. An
    // exception counts as a refusal: it is shown and the window stays open.
    Cadastral().CanClose(canClose);
  } catch (const std::exception& error) {
    Application().ShowException(error);
    return false;
  }
  if (!canClose) return false;
  // Read from this window's own copy of the settings, so two open windows may differ in whether
  // they ask.
  if (!WindowConfig.ConfirmClose) return true;
  return Application().MessageBox("Zamknąć okno z bazą: " + View().GetBaseName(), "",
                                  MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TNMDIChild::DoClose(TCloseAction& Action) {
  // The base part runs first. The two clean-up steps after it are guarded one by one, so an error
  // at the end of a parcel edit is shown and the object databases are still closed.
  TMDIChild::DoClose(Action);
  Guarded([this] { Cadastral().EndLotEditOnClose(); });
  // The objects databases close with their window, its buttons with them.
  Guarded([this] { Cadastral().Objects().CloseDatabases(false); });
  // The last document goes: nothing for the cadastral and user-menu buttons
  // to act on.
  int others = 0;
  // This window may still be in the frame's list while it closes, so it is left out of the count.
  // With two windows open others is 1 and the frame's controls are left alone; for the last window
  // it is 0 and they are updated.
  for (TMDIChild* document : main_.Documents())
    if (document != this) ++others;
  if (others == 0)
    if (TCadastralToolsI* tools = Tools()) {
      tools->UpdateSpeedButtons(true);
      tools->UpdateUserMenus(false);
    }
}

TInterfaceKeys ReadInterfaceKeys(const TIniFile& Ini, const std::string& BaseId) {
  TInterfaceKeys keys;
  keys.Id = Ini.ReadString(BaseId, "Identyfikator bazy dla interfejsow", "");
  keys.DataDir = Ini.ReadString(BaseId, "Kartoteka z danymi dla interfejsow", "");
  return keys;
}

void TNMDIChild::ReadInterfaceKeys(const std::string& IniPath, const std::string& BaseId) {
  // Keys supplied by the view win: when it answers true, the two members are taken as it left them
  // and the ini file is not opened.
  if (Cadastral().InterfaceKeys(InterfaceId, InterfaceDataDir)) return;
  const TIniFile ini(IniPath);
  // The leading :: names the free function above; inside the class the plain name would find this
  // member.
  TInterfaceKeys keys = ::ReadInterfaceKeys(ini, BaseId);
  InterfaceId = std::move(keys.Id);
  InterfaceDataDir = std::move(keys.DataDir);
}

void TNMDIChild::MDIActivated(TForm* Previous, TForm* Current) {
  // The frame must tell the window being left before the one being entered. Otherwise the newcomer
  // would restore its buttons first, and SaveToolButtons of the old window would record the wrong
  // states.
  TMDIChild::MDIActivated(Previous, Current);
  TCadastralToolsI* tools = Tools();
  // The second test leaves out an activation in which this window was already the active one, so
  // the interface programs are not notified without a change of document.
  if (Current == this && Previous != this && main_.Processes != nullptr) {
    // Another document's context for the interface programs.
    main_.Processes->NotifyAllChanged();
  }
  if (Current == this) {
    // This window's marks reach the frame before ArrangeToolbars runs, so the bars are arranged by
    // this window's choice and not by that of the window before. The sequence is its own: here
    // Land comes before Inter, in ToolbarItems() after it.
    const std::pair<TMenuItem*, TCadToolbar> order[] = {
        {PointToolBar, TCadToolbar::Point},          {LotToolBar, TCadToolbar::Lot},
        {EditConnectionsToolbar, TCadToolbar::EditLot}, {LandToolbar, TCadToolbar::Land},
        {InterToolbar, TCadToolbar::Inter},          {ObjectToolbar, TCadToolbar::Object},
        {ShowActiveOperat, TCadToolbar::ActiveOperat}, {DscrRaster, TCadToolbar::DscrRaster},
        {LotNamesToolbar, TCadToolbar::LotNames}};
    for (const auto& [item, which] : order)
      if (TToolbar* bar = CadBar(which)) main_.SetMenuItemChecked(*bar, item->Checked());
    ReportToolbarMenuChecks();
    RestoreToolButtons();
    // The interface buttons serve this document now.
    main_.UpdateCadastralControls();
    if (tools != nullptr) {
      tools->ArrangeToolbars();
    } else {
      // A frame without the cadastral toolbars records nothing to arrange:
      // the user-menu toolbars follow this window's items at once.
      for (auto [list, menu] : {std::pair{&main_.VMenus, ViewMenu}, std::pair{&main_.AMenus, ActiveMenu}})
        for (int i = 0; i < menu->Count() && i < static_cast<int>(list->size()); ++i)
          (*list)[static_cast<std::size_t>(i)]->MenuBar().SetVisible(menu->Items(i)->Checked());
    }
    Guarded([this] {
      Cadastral().Objects().RefreshObjectInfo(true);
      Cadastral().Objects().DocumentActivationChanged(true);
      Cadastral().Operats().RefreshActiveCaption();
    });
    // The settings come from the window's own copy, so they are handed over again at each
    // activation. Just the low eight bits of the quality are used: 75 stays 75, while 300 would
    // become 44.
    InitJpeg(static_cast<std::uint8_t>(WindowConfig.JpegQuality & 0xFF), WindowConfig.JpegPriority,
             WindowConfig.JpegSmoothing);
  } else if (Previous == this) {
    if (tools != nullptr) tools->SetActiveOperatCaption("");
    // The objects side hears of the change before the buttons are recorded, so the snapshot holds
    // whatever that call leaves in them.
    Guarded([this] { Cadastral().Objects().DocumentActivationChanged(false); });
    SaveToolButtons();
  }
}

TNMDIChild* ActiveNMDIChild() {
  // The cast gives null both for a missing main form and for one of another class. The second cast
  // does the same for the active child, so callers have a single test to make.
  auto* main = dynamic_cast<TMainForm*>(Application().MainForm());
  if (main == nullptr) return nullptr;
  return dynamic_cast<TNMDIChild*>(main->ActiveMDIChild());
}

// Gives a reference, not a copy: what the caller changes goes straight into the active window's
// record, or into the main form's when no such window is active. The reference must not be kept
// beyond the window's life.
TConfig& EditedConfig(TMainForm& Main) {
  if (auto* active = dynamic_cast<TNMDIChild*>(Main.ActiveMDIChild())) return active->WindowConfig;
  return Main.Settings.Config;
}

// The second half of an edit begun with EditedConfig: the active window's record becomes the main
// form's, from which later windows take their copy. With no such window active there is nothing to
// copy, because the main record was edited directly. Other open windows keep their own settings.
void ConfigEdited(TMainForm& Main) {
  if (auto* active = dynamic_cast<TNMDIChild*>(Main.ActiveMDIChild()))
    Main.Settings.Config = CopyConfig(active->WindowConfig);
}
