/*
 * Builds a map window around one view and turns menu, pop-up and toolbar commands into calls on
 * that view. Many commands pass through RunToolCommand, which shows errors and ties the frame's
 * button to the tool the view then holds. Commands with variants keep their mode as the checked
 * item of a pop-up; the frame's buttons are told the mode when it is used and again when the
 * window is activated. Work that must wait is queued by PostDeferred and run by HandleMessage, one
 * entry for each posted message.
 */
#include "shell/document/mdichild.h"

#include <exception>
#include <string>
#include <utility>

#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "layers/dialogs/convdlg.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerenum.h"
#include "layers/store/warstwafile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/undo.h"
#include "layers/tree/walkers.h"
#include "objtools/tools/newcmds.h"
#include "platform/files/sysinfo.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/keys.h"
#include "printing/dialog/viewprint.h"
#include "shell/document/cadastral.h"
#include "shell/document/coordinatewnd.h"
#include "shell/panel/layerpanel.h"
#include "shell/document/skrecenie.h"
#include "ui/activityrecord.h"
#include "view/tools/krzyz.h"
#include "view/tools/krzyzconf.h"
#include "view/markers/markers.h"
#include "view/markers/pointmarkers.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

// The factory is built on first use, so it can be set during start-up without depending on the
// order of static initialisation. It starts empty, and MakeDocumentView tests for that.
TViewFactory& Factory() {
  static TViewFactory factory;
  return factory;
}

// User-menu flags of a drawing action.
constexpr std::uint32_t kFlagStartTool = 0x2000;
// The symbol and generator flags count only together with kFlagStartTool: ExecuteMenuCommand looks
// at the generator flag for a line record and at the symbol flag for the others.
constexpr std::uint32_t kFlagSymbol = 0x4000;
constexpr std::uint32_t kFlagGenerator = 0x8000;
constexpr std::uint8_t kItemLine = 1;

// The view's first fit made again for the size the window has after a
// resize has been laid out (the shown part of the view is known only then).
class TFitToShownSize : public TDeferredOperation {
public:
  explicit TFitToShownSize(TMDIChild& Window) : window_(Window) {}
  void Run() override {
    // The view is asked for when the operation runs, not when it is queued, and may be missing by
    // then. The window reference holds because the operation waits in that window's own queue.
    if (TTvView* view = window_.DocumentView()) view->FitToShownSize();
  }

private:
  TMDIChild& window_;
};

// A user-menu item run later on a document window, unless its menu went.
class TMenuItemRun : public TDeferredOperation {
public:
  TMenuItemRun(TUserMenuTarget& Target, TAVMenuItemBase& Item)
      : target_(Target), item_(Item), life_(Item.LifeToken()) {}
  void Run() override {
    // The token is tested first because item_ is a plain reference, which dangles once the menu
    // that owned the item has been rebuilt or freed.
    if (!life_.expired()) item_.Execute(target_);
  }

private:
  TUserMenuTarget& target_;
  TAVMenuItemBase& item_;
  std::weak_ptr<const void> life_;
};

void Enable(TMenuItem* Item, bool Enabled) {
  // A null item is accepted, so the update methods can pass their whole lists without testing each
  // pointer.
  if (Item != nullptr) Item->SetEnabled(Enabled);
}

}  // namespace

// Takes effect for windows opened afterwards; a window already open keeps the view it was built
// with. Setting an empty factory brings back the plain TTvView.
void SetViewFactory(TViewFactory NewFactory) { Factory() = std::move(NewFactory); }

std::unique_ptr<TTvView> MakeDocumentView(TViewDocumentI& Document) {
  if (Factory()) return Factory()(Document);
  return std::make_unique<TTvView>(&Document);
}

// The one table of commands still waiting for their view operation: each
// piece of work that brings one switches it on here.
bool DocumentCommandReady(TDocCommand Command) {
  switch (Command) {
    case TDocCommand::Eksplorator:            // the layer panel
      return true;
    case TDocCommand::UstalWarstwe:           // the frame's layer finding
    case TDocCommand::AktywujWarstwe:         // pointing a layer
    case TDocCommand::Informacja:             // object information
    case TDocCommand::Usun:                   // deleting
    case TDocCommand::UsunObszar:
    case TDocCommand::ModyfikacjaParametrow:  // editing
    case TDocCommand::ModyfikacjaPozycji:
    case TDocCommand::Przenies:               // moving and copying
    case TDocCommand::Kopiuj:
    case TDocCommand::Powiel:
      return true;
    case TDocCommand::Markery:                // the rectangle and polygon markers
    case TDocCommand::Dlugosc:                // measuring
    case TDocCommand::Odleglosc:
    case TDocCommand::Powierzchnia:
      return true;
    case TDocCommand::Generator:              // line generators
    case TDocCommand::Punkt:                  // point entry
      return true;
    case TDocCommand::ModyfikacjaWezla:       // node editing
    case TDocCommand::Bloki:                  // filling blocks
      return true;
    case TDocCommand::Wyrysy:                 // printing
      return true;
    case TDocCommand::Digitizer:              // the digitizer
      return true;
  }
  // Reached by a value that has no case above. A command added to the enumeration but not to the
  // switch therefore counts as not ready, and ApplyReadiness keeps its menu item grey.
  return false;
}

// The menus and pop-ups come first, since the toolbar ticks and ApplyReadiness below need their
// items and the guarded_ table. Their handlers use view_ only when clicked, so they can be bound
// before the view exists. The view must exist before UpdateMenusForEmpty, which asks it for
// layers.
TMDIChild::TMDIChild(TMainFormImp& Frame) : frame_(Frame), alive_(std::make_shared<bool>(true)) {
  SetFormStyle(TFormStyle::MDIChild);
  SetHelpContext(kHelpContext);
  SetCaption("Mapa");
  BuildMenus();
  BuildPopups();
  SetMenu(MainMenu);

  Box = Create<TScrollBox>(this, "Box");
  Box->SetAlign(TAlign::Client);
  view_ = MakeDocumentView(*this);
  view_->Start(Box);
  view_->SetLeft(0);
  view_->SetTop(0);
  view_->SetTabStop(true);
  SetActiveControl(view_.get());

  // The toolbar items show whether the frame's toolbars are shown.
  for (TToolbar* bar : {frame_.ZoomToolbar, frame_.PomiaryToolbar, frame_.Markery, frame_.Podzialka,
                        frame_.Toolbar, frame_.EdycjaToolbar, frame_.BlokToolbar, frame_.DigitizerToolbar})
    if (bar != nullptr)
      if (TMenuItem* item = ToolbarItemFor(*bar)) item->SetChecked(bar->Visible());
  ApplyReadiness();
  UpdateMenusForEmpty();
  SetWindowState(TWindowState::Maximized);
  // A set opened while the frame was hidden at its first size (the logon
  // at start opens it before the frame shows) is fitted again once the
  // window shows at its size.
  OnResize = [this](TComponent&) {
    // The view is tested because the destructor resets it while the form itself still exists.
    if (view_) PostDeferred(std::make_unique<TFitToShownSize>(*this));
  };
}

// Pointers that the frame and the layer panel hold into this window are withdrawn first, then the
// view is freed. In the other order the panel could still reach a view that is gone.
TMDIChild::~TMDIChild() {
  *alive_ = false;
  // The frame's marker buttons no longer open this window's menus.
  if (frame_.RectMarker && frame_.RectMarker->Popup == RectMarkerPopUp) frame_.RectMarker->SetOwner(nullptr);
  // The menu is taken off the button only if it is still this window's. Another window activated
  // meanwhile has put its own menu there, and that one must stay.
  if (frame_.PolygonMarker && frame_.PolygonMarker->Popup == PolygonMarkerPopup)
    frame_.PolygonMarker->SetOwner(nullptr);
  // A layer panel showing this view lets go of it first.
  if (TWarstwyControl* panel = frame_.LayersControl(); panel != nullptr && panel->View() == view_.get())
    panel->SetView(nullptr);
  // The view (and with it every redraw thread) goes before the box.
  view_.reset();
}

// Fills the main menu, binds each command to its method and ends with the guarded_ table. It runs
// once, from the constructor, before anything enables or disables an item.
void TMDIChild::BuildMenus() {
  MainMenu = Create<TMainMenu>(nullptr, "MainMenu");
  TMenuItem& bar = MainMenu->Items();
  // The click function is copied into the item's handler, since the parameter is gone when add
  // returns. Submenus, and items whose handler is bound later in a loop, are added with Menu->Add
  // directly.
  auto add = [](TMenuItem* Menu, const char* Caption, std::function<void()> Click) {
    TMenuItem* item = Menu->Add(Caption);
    if (Click) item->OnClick = [Click](TComponent&) { Click(); };
    return item;
  };

  Warstwy1 = bar.Add("&Warstwy");
  Warstwy1->SetGroupIndex(kGroupWarstwy);
  Eksplorator = add(Warstwy1, "Ek&splorator", [this] { EksploratorClick(); });
  Eksplorator->SetShortCut(VK_F4);
  UstalWarstwe = add(Warstwy1, "&Ustal warstwę", [this] { UstalWarstweClick(); });
  UstalWarstwe->SetShortCut(VK_F5);
  AktywujWarstwe = add(Warstwy1, "Akt&ywuj warstwę", [this] { AktywujWarstweClick(); });

  // The edit menus are submenus of "&Warstwy": on the bar "Operacje
  // &blokowe" would share its letter with the frame's "&Baza".
  Warstwy1->Add("-");
  EdycjaMenu = Warstwy1->Add("&Edycja ");
  Cofnij = add(EdycjaMenu, "&Cofnij", [this] { UndoClick(); });
  Ponow = add(EdycjaMenu, "&Ponów", [this] { RedoClick(); });
  EdycjaMenu->Add("-");
  Informacja = add(EdycjaMenu, "&Informacja", [this] { InformacjaClick(); });
  EdycjaMenu->Add("-");
  Linia = add(EdycjaMenu, "&Linia", [this] { NewLineClick(); });
  Linia->SetHelpContext(442);
  LiniaCiagla = add(EdycjaMenu, "Li&nia ciągła", [this] { NewLineLoopClick(); });
  LiniaCiagla->SetHelpContext(442);
  Okrag = add(EdycjaMenu, "&Okrąg", [this] { NewCircleClick(); });
  Okrag->SetHelpContext(443);
  Tekst = add(EdycjaMenu, "&Tekst", [this] { NewTextClick(); });
  Tekst->SetHelpContext(444);
  Symbol = add(EdycjaMenu, "&Symbol", [this] { NewSymbolClick(); });
  Symbol->SetHelpContext(445);
  Generator = add(EdycjaMenu, "&Generator", [this] { GeneratorClick(); });
  Generator->SetHelpContext(48);
  Punkt = add(EdycjaMenu, "P&unkt", [this] { EnterPointClick(); });
  Czolowka = add(EdycjaMenu, "C&zołówka", [this] { CzolowkaClick(); });
  CzolowkaWskaz = add(EdycjaMenu, "Czołówka - wsk&aż", [this] { CzolowkaPickClick(); });
  EdycjaMenu->Add("-");
  Usun = add(EdycjaMenu, "Usu&ń", [this] { DeleteClick(); });
  Usun->SetHelpContext(45);
  UsunObszar = add(EdycjaMenu, "Usuń ze wskazanego o&bszaru", [this] { DeleteAreaClick(); });
  UsunObszar->SetHelpContext(45);
  ModyfikacjaParametrow = add(EdycjaMenu, "Mo&dyfikacja parametrów", [this] { ModifyParamsClick(); });
  ModyfikacjaParametrow->SetHelpContext(46);
  ModyfikacjaPozycji = add(EdycjaMenu, "&Modyfikacja pozycji", [this] { ModifyPositionClick(); });
  ModyfikacjaPozycji->SetHelpContext(46);
  ModyfikacjaWezla = add(EdycjaMenu, "Modyfikacja &węzła", [this] { EditNodeClick(); });
  Przenies = add(EdycjaMenu, "P&rzenieś", [this] { MoveClick(); });
  Kopiuj = add(EdycjaMenu, "&Kopiuj", [this] { CopyClick(); });
  Kopiuj->SetHelpContext(462);
  Powiel = add(EdycjaMenu, "Powi&el", [this] { DuplicateClick(); });
  EdycjaMenu->Add("-");
  // No handler yet: the items that show a toolbar get theirs together in the loop near the end of
  // this method.
  ShowEdycjaToolbar = EdycjaMenu->Add("Poka&ż listwę");
  // Last: Up from the first item reaches it.
  TestKonwersji = add(EdycjaMenu, "Test konwers&ji", [this] { ConvTestClick(); });

  BlokMenu = Warstwy1->Add("Operacje &blokowe");
  BlokDodaj = add(BlokMenu, "&Dodaj", [this] { AddBlockElementClick(); });
  // The kAdd constants are also item positions in BlockAddPopUp, because AddToBlockClick passes
  // the same number to SetMode. Captions, constants and frame modes must keep one order.
  BlokDodajObszar = add(BlokMenu, "Dodaj &obszar", [this] { AddToBlockClick(kAddRect); });
  BlokDodajAktywny = add(BlokMenu, "Dodaj &aktywny obiekt", [this] { AddToBlockClick(kAddObject); });
  BlokDodajZamkniety = BlokMenu->Add("Dodaj &zamkniety obszar");
  add(BlokDodajZamkniety, "&Podwarstwa", [this] { AddToBlockClick(kAddAreaOfSublayer); });
  add(BlokDodajZamkniety, "&Warstwa", [this] { AddToBlockClick(kAddAreaOfLayer); });
  add(BlokDodajZamkniety, "W&szystko", [this] { AddToBlockClick(kAddArea); });
  BlokDodajWielokat = add(BlokMenu, "Dodaj zawartość &wielokąta", [this] { AddToBlockClick(kAddPolygon); });
  BlokDodajFiltr = add(BlokMenu, "Dodaj przez &filtr", [this] { AddToBlockClick(kAddFilter); });
  for (TMenuItem* item : {BlokDodaj, BlokDodajObszar, BlokDodajAktywny}) item->SetHelpContext(4051);
  BlokMenu->Add("-");
  BlokUsun = add(BlokMenu, "&Usuń", [this] { RemoveBlockElementClick(); });
  // The kRemove constants match the item positions of BlockDelPopUp in the same way. That menu has
  // a single closed-area entry where adding has three, so the two sets of numbers are not
  // interchangeable.
  BlokUsunObszar = add(BlokMenu, "U&suń obszar", [this] { RemoveFromBlockClick(kRemoveRect); });
  BlokUsunAktywny = add(BlokMenu, "Usuń a&ktywny obiekt", [this] { RemoveFromBlockClick(kRemoveObject); });
  BlokUsunZamkniety = add(BlokMenu, "Usuń za&mknięty obszar", [this] { RemoveFromBlockClick(kRemoveArea); });
  BlokUsunWielokat = add(BlokMenu, "Usuń zawartość wi&elokąta", [this] { RemoveFromBlockClick(kRemovePolygon); });
  BlokUsunFiltr = add(BlokMenu, "Usuń przez filt&r", [this] { RemoveFromBlockClick(kRemoveFilter); });
  for (TMenuItem* item : {BlokUsun, BlokUsunObszar, BlokUsunAktywny}) item->SetHelpContext(4051);
  BlokMenu->Add("-");
  BlokPunkt = add(BlokMenu, "&Punkt charakterystyczny", [this] { BlockReferencePointClick(); });
  BlokPolacz = add(BlokMenu, "Połą&cz", [this] { ConnectClick(); });
  BlokPolacz->SetHelpContext(4054);
  BlokTopologia = add(BlokMenu, "&Topologia", [this] { TopologyClick(); });
  BlokMenu->Add("-");
  ShowBlockToolbar = BlokMenu->Add("Pokaż &listwę");

  ObiektyMenu = bar.Add("&Obiekty");
  ObiektyMenu->SetGroupIndex(kGroupObiekty);
  // Empty here: the cadastral window fills it.
  ObiektyMenu->SetVisible(false);

  SkalaMenu = bar.Add("&Skala");
  SkalaMenu->SetGroupIndex(kGroupSkala);
  SkalaMenu->SetHelpContext(571);
  PowiekszObszar = add(SkalaMenu, "Powiększ &obszar", [this] { ZoomRectClick(); });
  PowiekszObszar->SetShortCut(static_cast<std::uint16_t>(VK_F3 | scCtrl));
  Calosc = add(SkalaMenu, "&Całość", [this] { ZoomAllClick(); });
  Calosc->SetShortCut(static_cast<std::uint16_t>(VK_F2 | scCtrl));
  Poprzedni = add(SkalaMenu, "&Poprzedni", [this] { ZoomPrevClick(); });
  Przesun = add(SkalaMenu, "Prze&suń", [this] { PanClick(); });
  Przesun->SetShortCut(static_cast<std::uint16_t>(VK_F5 | scCtrl));
  Zbliz = add(SkalaMenu, "&Zbliż", [this] { ZoomInCrosshairClick(); });
  Oddal = add(SkalaMenu, "O&ddal", [this] { ZoomOutClick(); });
  Oddal->SetShortCut(static_cast<std::uint16_t>(VK_F6 | scCtrl));
  // A negative step enlarges and a positive one reduces; the number goes unchanged to the view's
  // ZoomByStep.
  Powieksz = add(SkalaMenu, "Po&większ", [this] { Zoom(-1); });
  Powieksz->SetShortCut(VK_PRIOR);
  Pomniejsz = add(SkalaMenu, "Po&mniejsz", [this] { Zoom(1); });
  Pomniejsz->SetShortCut(VK_NEXT);
  SkalaMenu->Add("-");
  ShowZoomToolbar = SkalaMenu->Add("Pokaż &listwę");

  PomiaryMenu = bar.Add("Pom&iary");
  PomiaryMenu->SetGroupIndex(kGroupPomiary);
  Dlugosc = add(PomiaryMenu, "&Długość", [this] { LengthClick(); });
  Dlugosc->SetHelpContext(582);
  Odleglosc = add(PomiaryMenu, "&Odległość", [this] { DistanceClick(); });
  Odleglosc->SetHelpContext(583);
  Odleglosc->SetShortCut(static_cast<std::uint16_t>(VK_F8 | scAlt));
  Powierzchnia = add(PomiaryMenu, "&Powierzchnia", [this] { AreaClick(); });
  Powierzchnia->SetHelpContext(581);
  Powierzchnia->SetShortCut(static_cast<std::uint16_t>(VK_F6 | scAlt));
  PomiaryMenu->Add("-");
  ShowPomiaryToolBar = PomiaryMenu->Add("Pokaż &listwę");

  MapaMenu = bar.Add("&Mapa");
  MapaMenu->SetGroupIndex(kGroupMapa);
  MapaMenu->SetHelpContext(643);
  Ustawienia = add(MapaMenu, "&Ustawienia", [this] { SettingsClick(); });
  Wyrysy = MapaMenu->Add("&Wyrysy");
  Wyrysy->SetHelpContext(67);
  add(Wyrysy, "W&skazany obszar", [this] { PrintClick(); });
  add(Wyrysy, "W&prowadzony obszar", [this] { PrintEnteredAreaClick(); });
  Markery = MapaMenu->Add("&Markery");
  // Captions count from 1 and marker indexes from 0: the item "Marker &1" drives marker 0, and
  // "Marker &4" drives marker 3.
  for (int i = 0; i < 4; ++i) {
    MarkerMenus[i] = Markery->Add("Marker &" + std::to_string(i + 1));
    FillPointMarkerMenu(*MarkerMenus[i], i);
  }
  ProstokatMenu = Markery->Add("&Prostokąt");
  FillRectMarkerMenu(*ProstokatMenu);
  WielokatMenu = Markery->Add("&Wielokąt");
  FillPolygonMarkerMenu(*WielokatMenu);
  DigitizerMenu = MapaMenu->Add("&Digitizer");
  // The frame's digitizer buttons' commands; "&Aktywacja" presses the
  // activation button as a click on it would.
  add(DigitizerMenu, "&Kalibracja", [this] { frame_.DigitCalibrSBClick(); });
  add(DigitizerMenu, "&Aktywacja", [this] { frame_.ToggleDigitizer(); });
  Skrecenie = add(MapaMenu, "&Skręcenie", [this] { SkrecenieClick(); });
  ListwyMenu = MapaMenu->Add("&Listwy narzędziowe");
  ShowRulerToolbar = ListwyMenu->Add("Pokaż &podziałkę");
  ShowRulerToolbar->SetShortCut(static_cast<std::uint16_t>(VK_F5 | scAlt));
  ShowMarkersToolbar = ListwyMenu->Add("Pokaż listwę &markerów");
  ShowToolbar = ListwyMenu->Add("Pokaż listwę &narzędzi");
  PokalistwDigitizer1 = ListwyMenu->Add("Pokaż listwę &Digitizer");
  // F12 without an item to show: the shortcut of a hidden item.
  WaitRedraw = add(MapaMenu, "Czekaj na &rysowanie", [this] { WaitRedrawClick(); });
  WaitRedraw->SetShortCut(VK_F12);
  WaitRedraw->SetVisible(false);

  // One handler serves all these items. The toolbar is looked up at click time through ToolbarFor,
  // so an item added to this list also needs a row in ToolbarFor and in ToolbarItemFor.
  for (TMenuItem* item : {ShowZoomToolbar, ShowPomiaryToolBar, ShowMarkersToolbar, ShowRulerToolbar, ShowToolbar,
                          ShowEdycjaToolbar, ShowBlockToolbar, PokalistwDigitizer1})
    item->OnClick = [this, item](TComponent&) { ToolbarItemClick(*item, ToolbarFor(*item)); };

  // Pairs items with the command whose readiness decides over them. Several items may share a
  // command: all the block items hang on Bloki, so one answer greys or frees them together. Items
  // left out, such as the zoom items or Linia, are not touched by ApplyReadiness.
  guarded_ = {{Eksplorator, TDocCommand::Eksplorator},
              {UstalWarstwe, TDocCommand::UstalWarstwe},
              {AktywujWarstwe, TDocCommand::AktywujWarstwe},
              {Informacja, TDocCommand::Informacja},
              {Generator, TDocCommand::Generator},
              {Punkt, TDocCommand::Punkt},
              {Usun, TDocCommand::Usun},
              {UsunObszar, TDocCommand::UsunObszar},
              {ModyfikacjaParametrow, TDocCommand::ModyfikacjaParametrow},
              {ModyfikacjaPozycji, TDocCommand::ModyfikacjaPozycji},
              {ModyfikacjaWezla, TDocCommand::ModyfikacjaWezla},
              {Przenies, TDocCommand::Przenies},
              {Kopiuj, TDocCommand::Kopiuj},
              {Powiel, TDocCommand::Powiel},
              {BlokDodaj, TDocCommand::Bloki},
              {BlokDodajObszar, TDocCommand::Bloki},
              {BlokDodajAktywny, TDocCommand::Bloki},
              {BlokDodajZamkniety, TDocCommand::Bloki},
              {BlokDodajWielokat, TDocCommand::Bloki},
              {BlokDodajFiltr, TDocCommand::Bloki},
              {BlokUsun, TDocCommand::Bloki},
              {BlokUsunObszar, TDocCommand::Bloki},
              {BlokUsunAktywny, TDocCommand::Bloki},
              {BlokUsunZamkniety, TDocCommand::Bloki},
              {BlokUsunWielokat, TDocCommand::Bloki},
              {BlokUsunFiltr, TDocCommand::Bloki},
              {BlokPunkt, TDocCommand::Bloki},
              {BlokPolacz, TDocCommand::Bloki},
              {BlokTopologia, TDocCommand::Bloki},
              {Markery, TDocCommand::Markery},
              {Dlugosc, TDocCommand::Dlugosc},
              {Odleglosc, TDocCommand::Odleglosc},
              {Powierzchnia, TDocCommand::Powierzchnia},
              {Wyrysy, TDocCommand::Wyrysy},
              {DigitizerMenu, TDocCommand::Digitizer}};
}

// Makes the drop-down menus whose checked item is the current mode of a button, then the marker
// menus and the zoom menu, which run commands and hold no mode. The frame opens the mode menus on
// a right press and runs the checked variant on a click.
void TMDIChild::BuildPopups() {
  // Checked is the position ticked at the start, and Dispatch is shared by all items: it gets no
  // argument and finds the chosen variant by reading the tick.
  auto popup = [this](const char* Name, std::initializer_list<const char*> Items, int Checked,
                      std::function<void()> Dispatch) {
    auto* menu = Create<TPopupMenu>(nullptr, Name);
    int i = 0;
    for (const char* caption : Items) {
      TMenuItem* item = menu->Items().Add(caption);
      item->SetRadioItem(true);
      // As radio items of one group they are meant to have one tick between them. CheckedItemIndex
      // relies on that, as it returns the first ticked item it meets.
      item->SetGroupIndex(1);
      item->SetChecked(i == Checked);
      if (Dispatch)
        item->OnClick = [item, Dispatch](TComponent&) {
          // The tick must move before Dispatch runs; otherwise Dispatch would read the previous
          // mode and start the wrong command.
          item->SetChecked(true);
          Dispatch();
        };
      ++i;
    }
    return menu;
  };
  PrintPopup = popup("PrintPopup", {"&Wskazany obszar", "W&prowadzony obszar"}, 0, [this] {
    frame_.SetPrintButtonMode(CheckedItemIndex(*PrintPopup));
    PrintByMode();
  });
  PowierzchniaPop = popup("PowierzchniaPop", {"&Podwarstwa", "&Warstwa", "Wszy&stko"}, 0, [this] {
    // Positions 0, 1 and 2 stand for sublayer, layer and everything. The number is stored in the
    // view and shown on the frame's button before AreaClick starts the measuring, so the tool
    // begins with the new scope.
    view_->AreaScope = static_cast<std::uint8_t>(GetAreaMeasureMode());
    frame_.SetAreaMeasureMode(GetAreaMeasureMode());
    AreaClick();
  });
  // The position of a caption is passed on as the mode, so this list must follow the order of the
  // kAdd constants, from kAddRect for the first to kAddFilter for the last.
  BlockAddPopUp = popup("BlockAddPopUp",
                        {"Wskazany &obszar", "&Aktywny obiekt", "Zamknięty obszar z &podwarstwy",
                         "Zamknięty obszar z wa&rstwy", "&Zamknięty obszar", "Zawartość &wielokąta", "&Filtr"},
                        0, [this] { AddToBlockByMode(); });
  BlockDelPopUp = popup("BlockDelPopUp",
                        {"Wskazany &obszar", "&Aktywny obiekt", "&Zamknięty obszar", "Zawartość &wielokąta", "&Filtr"}, 0,
                        [this] { RemoveFromBlockByMode(); });
  // Starts with position 1 ticked, so until the user chooses otherwise the copy button runs
  // DuplicateClick and not CopyClick.
  CopyPopup = popup("CopyPopup", {"&Kopiuj", "&Powiel"}, 1, [this] {
    frame_.SetCopyButtonMode(CheckedItemIndex(*CopyPopup));
    CopyByMode();
  });
  ModifyPositionPopup = popup("ModifyPositionPopup", {"Modyfikacja &pozycji", "Modyfikacja &węzła"}, 0,
                              [this] { ModifyPositionByMode(); });
  UstalWarstwePopup =
      popup("UstalWarstwePopup", {"&Ustal warstwę", "Akt&ywuj warstwę"}, 0, [this] { FindLayerByMode(); });
  czolowkaPopUp =
      popup("czolowkaPopUp", {"&Wprowadź czołówkę", "Ws&każ czołówkę"}, 0, [this] { CzolowkaByMode(); });
  // The marker pop-ups are filled by the same methods as the submenus of "&Markery", so both
  // places offer the same commands. MDIActivated hands these two to the frame's marker buttons.
  RectMarkerPopUp = Create<TPopupMenu>(nullptr, "RectMarkerPopUp");
  FillRectMarkerMenu(RectMarkerPopUp->Items());
  PolygonMarkerPopup = Create<TPopupMenu>(nullptr, "PolygonMarkerPopup");
  FillPolygonMarkerMenu(PolygonMarkerPopup->Items());

  SkalaPopUpMenu = Create<TPopupMenu>(nullptr, "SkalaPopUp");
  TMenuItem& items = SkalaPopUpMenu->Items();
  const struct {
    const char* caption;
    void (TMDIChild::*click)();
  } zoom[] = {{"Powiększ &obszar", &TMDIChild::ZoomRectClick}, {"&Całość", &TMDIChild::ZoomAllClick},
              {"&Poprzedni", &TMDIChild::ZoomPrevClick},       {"Prze&suń", &TMDIChild::PanClick},
              {"&Zbliż", &TMDIChild::ZoomInCrosshairClick},    {"O&ddal", &TMDIChild::ZoomOutClick}};
  for (const auto& z : zoom) {
    // The member pointer is copied into a local and captured by value, because the table it comes
    // from ends with this method while the handler lives on.
    auto click = z.click;
    items.Add(z.caption)->OnClick = [this, click](TComponent&) { (this->*click)(); };
  }
}

void TMDIChild::FillRectMarkerMenu(TMenuItem& Menu) {
  const struct {
    const char* caption;
    void (TMDIChild::*click)();
  } items[] = {{"Wy&gląd", &TMDIChild::RectMarkerAppearanceClick},
               {"&Pokaż okno", &TMDIChild::RectMarkerShowClick},
               {"W&skaż", &TMDIChild::RectMarkerPickClick},
               {"Szukaj &obszaru", &TMDIChild::RectMarkerRefreshClick},
               {"&Ustal obszar", &TMDIChild::RectMarkerSectionClick}};
  for (const auto& item : items) {
    auto click = item.click;
    Menu.Add(item.caption)->OnClick = [this, click](TComponent&) { (this->*click)(); };
  }
}

// AddMarkerMenuItems supplies the items and their tags; here each gets a handler that sends its
// tag, with the marker's index, to the view. The tag is read once now, so changing it later would
// not change what the item does.
void TMDIChild::FillPointMarkerMenu(TMenuItem& Menu, int Index) {
  AddMarkerMenuItems(Menu);
  for (int i = 0; i < Menu.Count(); ++i) {
    const auto tag = static_cast<std::int32_t>(Menu.Items(i)->Tag());
    Menu.Items(i)->OnClick = [this, Index, tag](TComponent&) {
      // Run as a tool command with no button, so an error is shown and the focus goes back to the
      // view afterwards.
      RunToolCommand([this, Index, tag] { view_->ViewMarkerCommand(Index, tag); }, nullptr, false);
    };
  }
  Menu.OnPopup = [this, Index](TComponent& Sender) {
    // The view may hold fewer markers than the menu has entries. With two markers, indexes 2 and 3
    // return here and the submenu opens without being updated.
    if (static_cast<std::size_t>(Index) >= view_->ViewMarkers.size()) return;
    if (auto* marker = dynamic_cast<TViewMarker*>(view_->ViewMarkers[static_cast<std::size_t>(Index)].get()))
      marker->UpdateMenu(static_cast<TMenuItem&>(Sender));
  };
}

void TMDIChild::FillPolygonMarkerMenu(TMenuItem& Menu) {
  const struct {
    const char* caption;
    void (TMDIChild::*click)();
  } items[] = {{"Wy&gląd", &TMDIChild::PolygonMarkerAppearanceClick},
               {"&Pokaż okno", &TMDIChild::PolygonMarkerShowClick},
               {"W&skaż", &TMDIChild::PolygonMarkerPickClick},
               {"&Modyfikuj", &TMDIChild::PolygonMarkerModifyClick},
               {"&Zamknięty obszar", &TMDIChild::PolygonMarkerClosedAreaClick},
               {"Zapisz na &warstwę", &TMDIChild::PolygonMarkerSaveClick},
               {"P&owierzchnia", &TMDIChild::PolygonMarkerAreaClick}};
  for (const auto& item : items) {
    auto click = item.click;
    Menu.Add(item.caption)->OnClick = [this, click](TComponent&) { (this->*click)(); };
  }
}

// Only ever disables, never enables. It therefore has to come after the code that enables items by
// state, which is why the update methods call it last.
void TMDIChild::ApplyReadiness() {
  for (const auto& [item, command] : guarded_)
    if (!DocumentCommandReady(command)) item->SetEnabled(false);
}

// --- Opening ---------------------------------------------------------------------

void TMDIChild::OpenDatabase(TLayerStore& Store, TBaza* Handle) {
  const std::string id = DBInt::GetBaseName(Store, Handle);
  // An empty caption after GetBaseNames means the set has no description, and its id is shown
  // instead.
  std::string caption;
  Store.GetBaseNames(id, caption);
  SetCaption(caption.empty() ? id : caption);
  // The set is attached first, then the layer order is read, and only then do the automatic menu
  // items run, so that they find the view with its layers in place.
  view_->AttachBaza(&Store, Handle);
  view_->LoadLayerOrder();
  CadastralOf(view_.get()).RunAutoStartMenus();
  // The view's caption hook may have renamed the window: the description
  // wins, as the set is known by it.
  SetCaption(caption.empty() ? id : caption);
  UpdateMenusForEmpty();
}

// Reads every layer of the attached set, fits the view to the result and reports what could not be
// read whole. The problems gather in loadProblems_ from the store, from the layers left out and
// from LoadLayers, and appear in one message at the end.
void TMDIChild::LoadAllLayers() {
  loadProblems_.clear();
  // Without an attached set there is no tree to load. The list has already been cleared, so
  // problems of an earlier load do not linger.
  if (view_->Root() == nullptr) return;
  // The redraw the attaching started stops first: no thread may draw the
  // tree while its layers are read and its extent is worked out.
  view_->WaitForRedraw(true);
  if (TLayerStore* store = view_->Store()) loadProblems_ = store->PassedOver(view_->BaseHandle());
  // On a screen the user answered the question naming each of these.
  if (IsHeadless())
    loadProblems_.insert(loadProblems_.end(), view_->LayersLeftOut.begin(), view_->LayersLeftOut.end());
  LoadLayers(*view_->Root());
  const TWindowDim& dims = *view_->Dims();
  // The extent is kept to tell whether the fit changed it. If it did not, the redraw is started
  // here, since the one stopped above would otherwise leave the newly read layers undrawn.
  const TRealRect before = RealRect(dims.X1, dims.Y1, dims.X2, dims.Y2);
  view_->ZoomAllOnce();
  if (RealRect(dims.X1, dims.Y1, dims.X2, dims.Y2) == before) view_->StartRedraw();
  CenterScrollBars();
  UpdateMenusForEmpty();
  if (!loadProblems_.empty()) {
    std::string text = "Nie wszystkie warstwy bazy " + view_->Baza() + " zostały wczytane w całości:\n";
    for (const std::string& line : loadProblems_) text += "\n" + line;
    MessageBox(text, kDamageCaption, MB_OK | MB_ICONWARNING);
  }
}

void TMDIChild::LoadLayers(TGrupaWarstw& Group) {
  // The layer files are read on threads of their own, a few at a time. A
  // layer that cannot be read is named and left out, one whose damaged
  // records were passed over is named and shown.
  LoadWholeLayers(
      LayersBelow(Group), platform::WorkerThreads(),
      [&](TWarstwa& Layer) {
        // A layer read with damage is still made visible; its damage text is only added to the
        // list. A layer whose reading threw goes to the other function and is not switched on
        // here.
        Layer.SetVisible(true);
        if (!Layer.LoadDamage().empty()) loadProblems_.push_back(Layer.LoadDamage());
      },
      [&](TWarstwa& Layer, const std::exception& Error) {
        // A layer may have no open file, in which case the message carries an empty path but still
        // names the layer.
        const std::string path = Layer.FileHandle != nullptr ? ShownPath(Layer.FileHandle->Path()) : std::string();
        loadProblems_.push_back("Plik " + path + " (warstwa " + Layer.Name + "): " + Error.what() +
                                " - odczyt warstwy przerwany");
      });
}

// --- What the frame asks -----------------------------------------------------------

bool TMDIChild::IsEditMode() { return (view_->State & TTvView::kEditMode) != 0; }

// Sets or clears one bit of the view's state and leaves the others alone. The complement is
// computed as an int, so the cast brings it back to the width of a byte.
void TMDIChild::ToggleActFlag(bool Value) {
  if (Value)
    view_->State |= TTvView::kEditMode;
  else
    view_->State &= static_cast<std::uint8_t>(~TTvView::kEditMode);
  // The refresh is posted, not called, so the frame updates its tools after the current click has
  // been dealt with.
  PostMessage(frame_.Handle(), kMsgRefreshTools, kRefreshAll);
}

bool TMDIChild::ViewStateQuery() { return (view_->State & TTvView::kSurveyMode) != 0; }

// Changes only the survey bit. Unlike ToggleActFlag it asks for no refresh of the frame's tools.
void TMDIChild::SetOperat(bool Value) {
  if (Value)
    view_->State |= TTvView::kSurveyMode;
  else
    view_->State &= static_cast<std::uint8_t>(~TTvView::kSurveyMode);
}

bool TMDIChild::HasLayers() { return view_->HasLayers(); }

// Other type bits of the view's mask are dropped, so callers see line, text, both or zero.
std::uint32_t TMDIChild::ActiveWarstwyQuery() { return view_->ActiveTypeMask() & (kMaskLine | kMaskText); }

// Mask tells which types are active, bit 0 of Flags frees measuring and bit 1 printing. With Mask
// 0 and Flags 1 outside edit mode, deleting and modifying are enabled while moving, copying and
// printing stay grey. In edit mode the same input also greys deleting and modifying, because then
// an active line or text type is required.
void TMDIChild::UpdateMenus(std::uint32_t Mask, std::uint32_t Flags) {
  const bool lines = (Mask & kMaskLine) != 0;
  const bool texts = (Mask & kMaskText) != 0;
  const bool all = (Flags & 1) != 0 && !IsEditMode();
  for (TMenuItem* item : {Linia, LiniaCiagla, Okrag, Punkt, Generator}) Enable(item, lines);
  for (TMenuItem* item : {Tekst, Symbol, Czolowka, CzolowkaWskaz}) Enable(item, texts);
  for (TMenuItem* item : {Usun, UsunObszar, ModyfikacjaParametrow, ModyfikacjaPozycji, ModyfikacjaWezla})
    Enable(item, all || lines || texts);
  for (TMenuItem* item : {Przenies, Kopiuj, Powiel}) Enable(item, lines || texts);
  Enable(Dlugosc, (Flags & 1) != 0);
  Enable(Powierzchnia, (Flags & 1) != 0);
  Enable(Wyrysy, (Flags & 2) != 0);
  // Must stay last: the calls above may have enabled an item whose command is not ready.
  ApplyReadiness();
}

// Bit 0 of BlockState frees the adding items and bit 1 the removing ones. State 1 with Allowed set
// offers adding only; state 3 offers both. Adding the active object depends on bit 0 alone and
// ignores Allowed.
void TMDIChild::UpdateEditMenu(std::int32_t BlockState, bool Allowed) {
  const bool own = (BlockState & 1) != 0;
  const bool members = (BlockState & 2) != 0;
  for (TMenuItem* item : {BlokDodaj, BlokDodajObszar, BlokDodajZamkniety, BlokDodajWielokat, BlokDodajFiltr})
    Enable(item, own && Allowed);
  Enable(BlokDodajAktywny, own);
  for (TMenuItem* item : {BlokUsun, BlokUsunObszar, BlokUsunZamkniety, BlokUsunWielokat, BlokUsunFiltr, BlokPunkt,
                          BlokUsunAktywny, BlokPolacz, BlokTopologia})
    Enable(item, members);
  // Widens what UpdateMenus decided and never narrows it. Called before UpdateMenus, this would be
  // lost again when no line or text type is active.
  if (members) {
    Enable(ModyfikacjaParametrow, true);
    Enable(ModyfikacjaPozycji, true);
  }
  ApplyReadiness();
}

// The frame's buttons are set from the view's undo manager, with the name of the next step in the
// hint. Without a manager both are greyed and the hints carry no name.
void TMDIChild::UpdateUndoRedo(TToolbarButton& UndoButton, TToolbarButton& RedoButton) {
  if (TUndoManager* undo = view_->GetUndoManager()) {
    UndoButton.SetEnabled(undo->CanUndo());
    RedoButton.SetEnabled(undo->CanRedo());
    UndoButton.SetHint("Cofnij " + undo->GetUndoName());
    RedoButton.SetHint("Ponów " + undo->GetRedoName());
  } else {
    UndoButton.SetEnabled(false);
    RedoButton.SetEnabled(false);
    UndoButton.SetHint("Cofnij");
    RedoButton.SetHint("Ponów");
  }
  // The menu items copy the buttons' state, so menu and toolbar cannot disagree whichever branch
  // ran.
  Cofnij->SetEnabled(UndoButton.Enabled());
  Ponow->SetEnabled(RedoButton.Enabled());
}

void TMDIChild::UpdateMenusForEmpty() {
  const bool layers = view_->HasLayers();
  Enable(Dlugosc, layers);
  Enable(Powierzchnia, layers);
  ApplyReadiness();
}

// The reverse of ToolbarFor. The two tables hold the same pairs and must be changed together; null
// means the bar has no item in this window.
TMenuItem* TMDIChild::ToolbarItemFor(const TToolbar& Bar) const {
  const std::pair<const TToolbar*, TMenuItem*> table[] = {
      {frame_.ZoomToolbar, ShowZoomToolbar}, {frame_.PomiaryToolbar, ShowPomiaryToolBar},
      {frame_.Markery, ShowMarkersToolbar},  {frame_.Podzialka, ShowRulerToolbar},
      {frame_.Toolbar, ShowToolbar},         {frame_.EdycjaToolbar, ShowEdycjaToolbar},
      {frame_.BlokToolbar, ShowBlockToolbar}, {frame_.DigitizerToolbar, PokalistwDigitizer1}};
  for (const auto& [bar, item] : table)
    if (bar == &Bar) return item;
  return nullptr;
}

TToolbar* TMDIChild::ToolbarFor(const TMenuItem& Item) const {
  const std::pair<const TMenuItem*, TToolbar*> table[] = {
      {ShowZoomToolbar, frame_.ZoomToolbar}, {ShowPomiaryToolBar, frame_.PomiaryToolbar},
      {ShowMarkersToolbar, frame_.Markery},  {ShowRulerToolbar, frame_.Podzialka},
      {ShowToolbar, frame_.Toolbar},         {ShowEdycjaToolbar, frame_.EdycjaToolbar},
      {ShowBlockToolbar, frame_.BlokToolbar}, {PokalistwDigitizer1, frame_.DigitizerToolbar}};
  for (const auto& [item, bar] : table)
    if (item == &Item) return bar;
  return nullptr;
}

// Called for a change made elsewhere: it only moves the tick and does not touch the bar. Checked
// is handed back unchanged.
bool TMDIChild::SyncToolbarChecks(TToolbar& Bar, bool Checked) {
  if (TMenuItem* item = ToolbarItemFor(Bar)) item->SetChecked(Checked);
  return Checked;
}

// The tick flips first and the bar follows it, so the new state is read from the item from there
// on. The frame is told last, to bring its own item into line.
void TMDIChild::ToolbarItemClick(TMenuItem& Item, TToolbar* Bar) {
  Item.SetChecked(!Item.Checked());
  if (Bar == nullptr) return;
  Bar->SetVisible(Item.Checked());
  frame_.SetMenuItemChecked(*Bar, Item.Checked());
}

void TMDIChild::AutoSave() {
  try {
    view_->SaveAll();
  } catch (const std::exception& error) {
    // The changes stay in the window; the next tick tries again.
    Application().ShowException(error);
  }
}

void TMDIChild::Zoom(int Steps) { view_->ZoomByStep(Steps); }

// The layer is activated before any tool starts, so the drawing goes into the layer named by the
// record. Flags 0xA000 with a line record start the generator, 0x2000 with a line record the
// continuous line, 0x6000 with another type the symbol, and 0x2000 with another type the text.
void TMDIChild::ExecuteMenuCommand(std::uint32_t Flags, const TActivityRecord& Item,
                                   std::unique_ptr<TDeferredOperation> Deferred) {
  // Ownership of the deferred operation passes to the view here; it is not available to this
  // method afterwards.
  view_->FindAndActivatePodwarstwa(Flags, Item, std::move(Deferred));
  // The activation above has been done even when this returns: only the start of a tool needs both
  // the flag and the record's Wstaw.
  if ((Flags & kFlagStartTool) == 0 || !Item.Wstaw) return;
  if (Item.Typ == kItemLine) {
    if ((Flags & kFlagGenerator) != 0)
      GeneratorClick();
    else
      NewLineLoopClick();
  } else if ((Flags & kFlagSymbol) != 0) {
    NewSymbolClick();
  } else {
    NewTextClick();
  }
}

// No next item gives a null operation, which PostDeferred accepts and ignores. The item itself is
// not owned; TMenuItemRun notices if it goes before its turn.
std::unique_ptr<TDeferredOperation> TMDIChild::NextItemRun(TAVMenuItemBase* Next) {
  if (Next == nullptr) return nullptr;
  return std::make_unique<TMenuItemRun>(*this, *Next);
}

void TMDIChild::RunVisibilityActions(const std::vector<std::unique_ptr<TVItem>>& Actions, TAVMenuItemBase* Next) {
  try {
    view_->RunVisibilityActions(Actions, NextItemRun(Next));
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
  // Done after an error too, since part of the actions may already have changed which layers there
  // are.
  UpdateMenusForEmpty();
}

// Only wraps the next item as a deferred operation and hands over to the overload that does the
// work.
void TMDIChild::ExecuteMenuCommand(std::uint32_t Given, const TActivityRecord& Record, TAVMenuItemBase* Next) {
  ExecuteMenuCommand(Given, Record, NextItemRun(Next));
}

void TMDIChild::PostMenuItem(TAVMenuItemBase* Item) {
  if (Item != nullptr) PostDeferred(std::make_unique<TMenuItemRun>(*this, *Item));
}

// --- Commands ----------------------------------------------------------------------

void TMDIChild::RunToolCommand(const std::function<void()>& Command, TToolbarButton* Button, bool ToolButton) {
  // Runs the command, then settles the button by its outcome. After an error the button is
  // released and the method ends. Otherwise the button is tied to the tool the view now holds, or
  // released when there is none, so it never stays down without a tool. A null Button skips all of
  // this.
  try {
    Command();
  } catch (const std::exception& error) {
    Application().ShowException(error);
    if (Button != nullptr) Button->SetDown(false);
    return;
  }
  if (Button != nullptr) {
    // The view is asked after the command ran, because the command may have installed, replaced or
    // ended the tool.
    TKrzyz* tool = view_->Krzyz();
    if (tool != nullptr) {
      tool->SetButton(Button);
      // Commands that edit or pick pass true, so that the view also remembers the button; zooming
      // and measuring pass false and leave the remembered one as it was.
      if (ToolButton) view_->ToolButton = Button;
    } else {
      Button->SetDown(false);
    }
  }
  // A toolbar or menu click may have taken the focus; the view needs it back for keys to reach the
  // tool.
  if (view_->CanFocus()) view_->SetFocus();
}

void TMDIChild::SetMode(TPopupMenu* Popup, int Mode) {
  // A mode outside the menu leaves the tick where it is. This covers -1, the answer of
  // CheckedItemIndex when nothing is ticked.
  if (Popup != nullptr && Mode >= 0 && Mode < Popup->Items().Count()) Popup->Items().Items(Mode)->SetChecked(true);
}

void TMDIChild::EksploratorClick() { frame_.ShowLayersControl(true); }
void TMDIChild::UstalWarstweClick() {
  if (!DocumentCommandReady(TDocCommand::UstalWarstwe)) return;
  // The frame's button and the pop-up both get the mode, so a later plain click on the button
  // repeats this variant even when it was started from the menu.
  frame_.SetFindLayerMode(0);
  SetMode(UstalWarstwePopup, 0);
  frame_.FindWarstwa();
  if (view_->CanFocus()) view_->SetFocus();
}

void TMDIChild::AktywujWarstweClick() {
  if (!DocumentCommandReady(TDocCommand::AktywujWarstwe)) return;
  frame_.SetFindLayerMode(1);
  SetMode(UstalWarstwePopup, 1);
  RunToolCommand([this] { view_->CmdActivateByElement(); }, frame_.FindWarstwaSB, true);
}

void TMDIChild::UndoClick() {
  try {
    view_->Undo(1);
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
}

void TMDIChild::RedoClick() {
  try {
    view_->Redo(1);
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
}

void TMDIChild::InformacjaClick() {
  RunToolCommand([this] { view_->CmdInfo(); }, frame_.InfoSB, true);
}

void TMDIChild::NewLineClick() {
  RunToolCommand([this] { CmdNewSpecialLinia(*view_); }, frame_.AddLineB, true);
}

void TMDIChild::NewLineLoopClick() {
  RunToolCommand([this] { CmdNewSpecialLiniaLoop(*view_); }, frame_.AddLineSB, true);
}

void TMDIChild::NewCircleClick() {
  RunToolCommand([this] { CmdNewOkrag(*view_); }, frame_.Circle, true);
}

void TMDIChild::NewTextClick() {
  RunToolCommand([this] { CmdNewText(*view_); }, frame_.Newtext, true);
}

void TMDIChild::NewSymbolClick() {
  RunToolCommand([this] { CmdNewSymbol(*view_); }, frame_.NewSymbol, true);
}

void TMDIChild::GeneratorClick() {
  RunToolCommand([this] { CmdGenerator(*view_); }, frame_.GeneratorSB, true);
}

void TMDIChild::EnterPointClick() {
  // No frame button stands for this command, so null is passed and none is tied or released.
  RunToolCommand([this] { view_->CmdEnterPoint(); }, nullptr, false);
}

void TMDIChild::CzolowkaClick() {
  frame_.SetCzolowkaMode(0);
  SetMode(czolowkaPopUp, 0);
  RunToolCommand([this] { CmdAddCzolowka(*view_); }, frame_.CzolowkaSB, true);
}

void TMDIChild::CzolowkaPickClick() {
  frame_.SetCzolowkaMode(1);
  SetMode(czolowkaPopUp, 1);
  RunToolCommand([this] { CmdPickCzolowka(*view_); }, frame_.CzolowkaSB, true);
}

// Delete and the parameter edit bind their button to their tool themselves
// (the view releases it when the active block is handled at once).
void TMDIChild::DeleteClick() {
  RunToolCommand([this] { view_->CmdDelete(frame_.DelSB); }, frame_.DelSB, false);
}

void TMDIChild::DeleteAreaClick() {
  RunToolCommand([this] { view_->CmdDeleteArea(); }, frame_.DelRectSB, true);
}

void TMDIChild::ModifyParamsClick() {
  RunToolCommand([this] { view_->CmdEditParameters(frame_.ModifyParams); }, frame_.ModifyParams, false);
}

void TMDIChild::ModifyPositionClick() {
  if (!DocumentCommandReady(TDocCommand::ModyfikacjaPozycji)) return;
  frame_.SetModifyPositionMode(0);
  SetMode(ModifyPositionPopup, 0);
  RunToolCommand([this] { view_->CmdModifyPosition(); }, frame_.ModifyPosition, true);
}

void TMDIChild::EditNodeClick() {
  if (!DocumentCommandReady(TDocCommand::ModyfikacjaWezla)) return;
  frame_.SetModifyPositionMode(1);
  SetMode(ModifyPositionPopup, 1);
  RunToolCommand([this] { view_->CmdEditNode(); }, frame_.ModifyPosition, true);
}

// --- Blocks -------------------------------------------------------------------------

void TMDIChild::RunAtOnce(const std::function<void()>& Command, TToolbarButton* Button) {
  // For block commands that finish within the call. The button is kept from RunToolCommand, which
  // would otherwise tie it to whatever tool the view still holds; it is then released after
  // success and failure alike.
  RunToolCommand(Command, nullptr, false);
  if (Button != nullptr) Button->SetDown(false);
}

void TMDIChild::AddBlockElementClick() {
  RunToolCommand([this] { view_->CmdAddToBlock(); }, frame_.AddBlockSB, true);
}

void TMDIChild::RemoveBlockElementClick() {
  RunToolCommand([this] { view_->CmdRemoveFromBlock(); }, frame_.DelBlockSB, true);
}

void TMDIChild::AddToBlockClick(int Mode) {
  // The mode is recorded before the command starts, so the button shows the chosen variant even if
  // the command fails.
  frame_.SetAddBlockButtonMode(Mode);
  SetMode(BlockAddPopUp, Mode);
  TToolbarButton* button = frame_.AddAreaBlockSB;
  switch (Mode) {
    case kAddRect:
      RunToolCommand([this] { view_->CmdAddRectToBlock(); }, button, true);
      break;
    case kAddObject:
      RunAtOnce([this] { view_->CmdAddObjectToBlock(); }, button);
      break;
    case kAddAreaOfSublayer:
    case kAddAreaOfLayer:
    case kAddArea: {
      // Turns the three closed-area modes into a scope counted from 0. By their positions in the
      // pop-up, 2, 3 and 4 become 0 for the sublayer, 1 for the layer and 2 for everything, the
      // order the area measuring uses as well.
      const auto scope = static_cast<std::uint8_t>(Mode - kAddAreaOfSublayer);
      RunToolCommand([this, scope] { view_->CmdAddAreaToBlock(scope); }, button, true);
      break;
    }
    case kAddPolygon:
      RunAtOnce([this] { view_->CmdAddPolygonToBlock(); }, button);
      break;
    case kAddFilter:
      RunAtOnce([this] { view_->CmdAddLayerToBlock(); }, button);
      break;
    default:
      break;
  }
}

void TMDIChild::RemoveFromBlockClick(int Mode) {
  frame_.SetDelBlockButtonMode(Mode);
  SetMode(BlockDelPopUp, Mode);
  TToolbarButton* button = frame_.DelAreaBlockSB;
  switch (Mode) {
    case kRemoveRect:
      // The rectangle and the closed area need a pick on the map and keep the button down with
      // their tool; the other variants are done at once through RunAtOnce.
      RunToolCommand([this] { view_->CmdRemoveRectFromBlock(); }, button, true);
      break;
    case kRemoveObject:
      RunAtOnce([this] { view_->CmdRemoveObjectFromBlock(); }, button);
      break;
    case kRemoveArea:
      RunToolCommand([this] { view_->CmdRemoveAreaFromBlock(); }, button, true);
      break;
    case kRemovePolygon:
      RunAtOnce([this] { view_->CmdRemovePolygonFromBlock(); }, button);
      break;
    case kRemoveFilter:
      RunAtOnce([this] { view_->CmdRemoveFilteredFromBlock(); }, button);
      break;
    default:
      break;
  }
}

void TMDIChild::BlockReferencePointClick() {
  RunToolCommand([this] { view_->CmdBlockReferencePoint(); }, frame_.BlockOriginSB, true);
}

void TMDIChild::ConnectClick() { RunToolCommand([this] { view_->CmdConnectPolylines(); }, nullptr, false); }
void TMDIChild::TopologyClick() { RunToolCommand([this] { view_->CmdBuildTopology(); }, nullptr, false); }

// The move binds its button only when it installed its tool; a block moved
// at once (or the question refused) releases it.
void TMDIChild::MoveClick() {
  // Stays false if the command throws, as RunToolCommand catches the error, so the button is
  // released on that path too. The capture by reference is sound because the command runs before
  // RunToolCommand returns.
  bool toolInstalled = false;
  RunToolCommand([this, &toolInstalled] { toolInstalled = view_->CmdMoveToActive(); }, nullptr, false);
  if (toolInstalled && view_->Krzyz() != nullptr) {
    view_->Krzyz()->SetButton(frame_.MoveObj);
    view_->ToolButton = frame_.MoveObj;
  } else {
    frame_.MoveObj->SetDown(false);
  }
}

void TMDIChild::CopyClick() {
  if (!DocumentCommandReady(TDocCommand::Kopiuj)) return;
  frame_.SetCopyButtonMode(0);
  SetMode(CopyPopup, 0);
  // The argument is what separates the two commands at the view: true here, false in
  // DuplicateClick.
  RunToolCommand([this] { view_->CmdCopyToActive(true); }, frame_.CopySB, true);
}

void TMDIChild::DuplicateClick() {
  if (!DocumentCommandReady(TDocCommand::Powiel)) return;
  frame_.SetCopyButtonMode(1);
  SetMode(CopyPopup, 1);
  RunToolCommand([this] { view_->CmdCopyToActive(false); }, frame_.CopySB, true);
}

void TMDIChild::ZoomRectClick() { RunToolCommand([this] { view_->CmdZoomIn(); }, frame_.ZoomRect, false); }
void TMDIChild::ZoomAllClick() { view_->ZoomAll(); }
void TMDIChild::ZoomPrevClick() { view_->RestoreWindow(); }
void TMDIChild::PanClick() { RunToolCommand([this] { view_->CmdPan(); }, frame_.ZoomMove, false); }
void TMDIChild::ZoomInCrosshairClick() { RunToolCommand([this] { view_->CmdZoomInCrosshair(); }, nullptr, false); }
void TMDIChild::ZoomOutClick() { RunToolCommand([this] { view_->CmdZoomOut(); }, nullptr, false); }
void TMDIChild::LengthClick() { RunToolCommand([this] { view_->CmdMeasureLength(); }, frame_.LengthPom, false); }
void TMDIChild::DistanceClick() { RunToolCommand([this] { view_->CmdMeasureDistance(); }, frame_.DistPom, false); }
void TMDIChild::AreaClick() { RunToolCommand([this] { view_->CmdPickClosedArea2(); }, frame_.AreaPom, false); }
void TMDIChild::SettingsClick() { view_->ConfigDialog(); }

void TMDIChild::PrintClick() {
  if (!DocumentCommandReady(TDocCommand::Wyrysy)) return;
  frame_.SetPrintButtonMode(0);
  SetMode(PrintPopup, 0);
  RunToolCommand([this] { CmdPrint(*view_); }, frame_.PrintSB, true);
}

void TMDIChild::PrintEnteredAreaClick() {
  if (!DocumentCommandReady(TDocCommand::Wyrysy)) return;
  frame_.SetPrintButtonMode(1);
  SetMode(PrintPopup, 1);
  // Released by hand because the call below gets no button: printing by entered coordinates asks
  // in a window and has no pick on the map to keep the button down for.
  if (frame_.PrintSB != nullptr) frame_.PrintSB->SetDown(false);
  RunToolCommand(
      [this] {
        // The object that asks for the area lives only during this call, so the print command must
        // be finished with it on return.
        TCoordinatePrintArea ask;
        CmdPrintByCoordinates(*view_, ask);
      },
      nullptr, false);
}

// The dialog ends in one of three ways: OK applies the typed angle and updates the menu caption,
// the point result starts turning by a line drawn on the map, and any other result changes
// nothing. The view gets the focus back each time.
void TMDIChild::SkrecenieClick() {
  auto dialog = MakeForm<TSkrecenieD>();
  dialog->SetAngle(view_->GetRotation());
  switch (dialog->ShowModal()) {
    case mrOk:
      view_->SetRotation(dialog->Angle());
      SetRotationCaption();
      break;
    case TSkrecenieD::kPointResult:
      // One rotation: the tool renames the item once the line is drawn.
      view_->CmdRotate();
      break;
    default:
      break;
  }
  if (view_->CanFocus()) view_->SetFocus();
}

void TMDIChild::ConvTestClick() {
  try {
    auto dialog = MakeForm<TConvDialog>();
    dialog->ShowModal();
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
}

// Passes false, whereas LoadAllLayers passes true to stop the drawing.
void TMDIChild::WaitRedrawClick() { view_->WaitForRedraw(false); }

// --- Markers -------------------------------------------------------------------------

namespace {

// Runs Command on Marker when the view has one; an error is shown.
template <class M, class F>
void OnMarker(M* Marker, F&& Command) {
  // Used for marker commands that act at once. Those that start a tool on the map go through
  // RunToolCommand, which also returns the focus to the view.
  if (Marker == nullptr) return;
  try {
    Command(*Marker);
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
}

}  // namespace

void TMDIChild::RectMarkerAppearanceClick() {
  OnMarker(view_->RectMarker(), [](TViewRectMarker& m) { m.EditAppearance(); });
}
void TMDIChild::RectMarkerShowClick() {
  OnMarker(view_->RectMarker(), [](TViewRectMarker& m) { m.Show(); });
}
void TMDIChild::RectMarkerPickClick() {
  // The marker pointer can be captured as it is, because RunToolCommand runs the command before it
  // returns and does not keep it.
  if (TViewRectMarker* marker = view_->RectMarker())
    RunToolCommand([marker] { marker->StartPick(); }, nullptr, false);
}
void TMDIChild::RectMarkerRefreshClick() {
  OnMarker(view_->RectMarker(), [](TViewRectMarker& m) { m.Refresh(); });
}
void TMDIChild::RectMarkerSectionClick() {
  OnMarker(view_->RectMarker(), [this](TViewRectMarker& m) {
    // The rectangle starts empty and PickSection fills it. If it is still empty afterwards the
    // marker keeps the area it had.
    TRealRect r{};
    view_->PickSection(r);
    if (!IsEmptyRealRect(r)) m.SetRect(r);
  });
}
void TMDIChild::PolygonMarkerAppearanceClick() {
  OnMarker(view_->PolygonMarker(), [](TViewPolygonMarker& m) { m.EditAppearance(); });
}
void TMDIChild::PolygonMarkerShowClick() {
  OnMarker(view_->PolygonMarker(), [](TViewPolygonMarker& m) { m.Show(); });
}
void TMDIChild::PolygonMarkerPickClick() {
  if (TViewPolygonMarker* marker = view_->PolygonMarker())
    RunToolCommand([marker] { marker->StartPick(); }, nullptr, false);
}
void TMDIChild::PolygonMarkerModifyClick() {
  if (TViewPolygonMarker* marker = view_->PolygonMarker())
    RunToolCommand([marker] { marker->StartModify(); }, nullptr, false);
}
void TMDIChild::PolygonMarkerClosedAreaClick() {
  if (TViewPolygonMarker* marker = view_->PolygonMarker())
    RunToolCommand([marker] { marker->StartClosedArea(); }, nullptr, false);
}
void TMDIChild::PolygonMarkerSaveClick() {
  OnMarker(view_->PolygonMarker(), [](TViewPolygonMarker& m) { m.SaveToLayer(); });
}
void TMDIChild::PolygonMarkerAreaClick() {
  try {
    // This goes to the view and not to the marker, so it cannot use OnMarker and catches its
    // errors itself.
    view_->CmdAreaResult();
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
}

// --- Modes -------------------------------------------------------------------------

int TMDIChild::CheckedItemIndex(TPopupMenu& Popup) {
  // Gives the position of the first ticked item, or -1 if none is ticked; the ByMode methods and
  // MDIActivated use it as the mode.
  for (int i = 0; i < Popup.Items().Count(); ++i)
    if (Popup.Items().Items(i)->Checked()) return i;
  return -1;
}

int TMDIChild::GetAreaMeasureMode() {
  if (PowierzchniaPop->Items().Items(0)->Checked()) return 0;
  if (PowierzchniaPop->Items().Items(1)->Checked()) return 1;
  // Everything is the fallback: it is the answer for the third item and also when no item is
  // ticked.
  return 2;
}

void TMDIChild::PrintByMode() {
  // Position 1 prints the entered area; anything else, -1 included, prints the pointed one.
  if (CheckedItemIndex(*PrintPopup) == 1)
    PrintEnteredAreaClick();
  else
    PrintClick();
}

void TMDIChild::AddToBlockByMode() {
  const int mode = CheckedItemIndex(*BlockAddPopUp);
  // The range test drops -1, so without a ticked item nothing is added. It relies on kAddRect
  // being the lowest constant and kAddFilter the highest.
  if (mode >= kAddRect && mode <= kAddFilter) AddToBlockClick(mode);
}

void TMDIChild::RemoveFromBlockByMode() {
  const int mode = CheckedItemIndex(*BlockDelPopUp);
  if (mode >= kRemoveRect && mode <= kRemoveFilter) RemoveFromBlockClick(mode);
}

void TMDIChild::CopyByMode() {
  // Without a ticked item neither case fits and nothing is run, unlike printing, which has a
  // fallback.
  switch (CheckedItemIndex(*CopyPopup)) {
    case 0:
      CopyClick();
      break;
    case 1:
      DuplicateClick();
      break;
    default:
      break;
  }
}

void TMDIChild::ModifyPositionByMode() {
  switch (CheckedItemIndex(*ModifyPositionPopup)) {
    case 0:
      ModifyPositionClick();
      break;
    case 1:
      EditNodeClick();
      break;
    default:
      break;
  }
}

// Reached from the frame's button and from the pop-up itself. The command it calls sets the same
// mode again, which changes nothing here but is needed when that command comes from the main menu.
void TMDIChild::FindLayerByMode() {
  switch (CheckedItemIndex(*UstalWarstwePopup)) {
    case 0:
      UstalWarstweClick();
      break;
    case 1:
      AktywujWarstweClick();
      break;
    default:
      break;
  }
}

void TMDIChild::CzolowkaByMode() {
  switch (CheckedItemIndex(*czolowkaPopUp)) {
    case 0:
      CzolowkaClick();
      break;
    case 1:
      CzolowkaPickClick();
      break;
    default:
      break;
  }
}

void TMDIChild::SetRotationCaption() {
  // The item keeps its letter: Alt+M, S reaches it after a turn too.
  Skrecenie->SetCaption("&Skręcenie  " + ::KrzyzConf().FormatAngle(view_->GetRotation()));
}

// --- The view's document -------------------------------------------------------------

void TMDIChild::CenterScrollBars() {
  // Half of what does not fit is scrolled away on each side: a view 1000 wide in a box showing 600
  // scrolls to 200. A view of 500 gives -50, which the last line turns into 0.
  const int x = (view_->Width() - Box->VisibleWidth()) / 2;
  const int y = (view_->Height() - Box->VisibleHeight()) / 2;
  Box->ScrollTo(x > 0 ? x : 0, y > 0 ? y : 0);
}

// Posted like the refresh in ToggleActFlag, so the view can report a change in the middle of its
// work without the frame calling back into it at once.
void TMDIChild::ChildNotify() { PostMessage(frame_.Handle(), kMsgRefreshTools, kRefreshAll); }

void TMDIChild::SetDocumentCaption(const std::string& Caption) { SetCaption(Caption); }

// Takes ownership and ignores null. Each stored operation gets one message, and HandleMessage
// takes one operation per message in the order of posting, so the two must stay paired.
void TMDIChild::PostDeferred(std::unique_ptr<TDeferredOperation> Operation) {
  if (!Operation) return;
  deferred_.push_back(std::move(Operation));
  PostMessage(Handle(), kMsgDeferred);
}

void TMDIChild::FocusMainForm() {
  if (frame_.CanFocus()) frame_.SetFocus();
}

// The size is that of the whole view, not the visible part; the position is the box's current
// scroll offset.
TViewDocumentI::TScrollBarState TMDIChild::HorzScrollBar() { return {view_->Width(), Box->HorzPosition()}; }
TViewDocumentI::TScrollBarState TMDIChild::VertScrollBar() { return {view_->Height(), Box->VertPosition()}; }
// The box scrolls on both axes at once, so the other axis is given its present position to keep it
// still.
void TMDIChild::SetHorzScrollPosition(int Position) { Box->ScrollTo(Position, Box->VertPosition()); }
void TMDIChild::SetVertScrollPosition(int Position) { Box->ScrollTo(Box->HorzPosition(), Position); }
int TMDIChild::VisibleWidth() { return Box->VisibleWidth(); }
int TMDIChild::VisibleHeight() { return Box->VisibleHeight(); }
void TMDIChild::SuspendDrawing() { Box->SuspendDrawing(); }
void TMDIChild::ResumeDrawing() { Box->ResumeDrawing(); }

std::intptr_t TMDIChild::HandleMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  if (Msg == kMsgDeferred) {
    // A message that finds the queue empty is simply taken as handled.
    if (!deferred_.empty()) {
      // The operation leaves the queue before it runs. It may post further operations or open a
      // modal window that handles messages, and the next kMsgDeferred must not meet the same entry
      // again.
      std::unique_ptr<TDeferredOperation> operation = std::move(deferred_.front());
      deferred_.pop_front();
      // An error is shown here and does not reach the message loop. Later operations are not
      // affected, since each has its own message.
      try {
        operation->Run();
      } catch (const std::exception& error) {
        Application().ShowException(error);
      }
    }
    return 0;
  }
  return TForm::HandleMessage(Msg, WParam, LParam);
}

// The base class is asked first, then the user about unsaved changes; a refusal or a failed save
// keeps the window open. The tool is dropped only after everything has agreed, so a cancelled
// close leaves the user's current tool working.
bool TMDIChild::CloseQuery() {
  if (!TForm::CloseQuery()) return false;
  try {
    if (!view_->QuerySaveAll()) return false;
  } catch (const std::exception& error) {
    // The changes that could not be written stay in the window.
    Application().ShowException(error);
    return false;
  }
  view_->ResetKrzyz();
  return true;
}

// Closes without asking CloseQuery, so the caller must already have its consent. Unsaved changes
// are not looked at again here.
void TMDIChild::CloseAgreed() {
  TCloseAction action = TCloseAction::Free;
  DoClose(action);
  Release();
}

void TMDIChild::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Set after the base class has run, so closing frees the window whatever action was chosen
  // before.
  Action = TCloseAction::Free;
}

void TMDIChild::DoHide() {
  TForm::DoHide();
  // Comes after the base class has hidden the window, so the frame updates its controls for the
  // new state.
  frame_.UpdateControls();
}

// The frame's buttons are shared by all documents, so the window coming to the front loads its own
// menus, modes and toolbar ticks into them. The window being left only releases its tool's button,
// which the next window may need.
void TMDIChild::MDIActivated(TForm* Previous, TForm* Current) {
  if (Current == this) {
    view_->MakeMarkersCurrent();
    // The frame's marker buttons open this window's marker menus.
    if (frame_.RectMarker) frame_.RectMarker->SetOwner(RectMarkerPopUp);
    if (frame_.PolygonMarker) frame_.PolygonMarker->SetOwner(PolygonMarkerPopup);
    // Each mode is read from this window's pop-ups, which keep it while another document is
    // active; the frame holds just a copy for display.
    frame_.SetAreaMeasureMode(GetAreaMeasureMode());
    frame_.SetPrintButtonMode(CheckedItemIndex(*PrintPopup));
    frame_.SetAddBlockButtonMode(CheckedItemIndex(*BlockAddPopUp));
    frame_.SetDelBlockButtonMode(CheckedItemIndex(*BlockDelPopUp));
    frame_.SetCopyButtonMode(CheckedItemIndex(*CopyPopup));
    frame_.SetModifyPositionMode(CheckedItemIndex(*ModifyPositionPopup));
    frame_.SetFindLayerMode(CheckedItemIndex(*UstalWarstwePopup));
    frame_.SetCzolowkaMode(CheckedItemIndex(*czolowkaPopUp));
    for (TToolbar* bar : {frame_.ZoomToolbar, frame_.PomiaryToolbar, frame_.Markery, frame_.Podzialka, frame_.Toolbar,
                          frame_.EdycjaToolbar, frame_.BlokToolbar})
      if (bar != nullptr)
        if (TMenuItem* item = ToolbarItemFor(*bar)) frame_.SetMenuItemChecked(*bar, item->Checked());
  } else if (Previous == this) {
    // Reached only when this window is the one being left, as the first branch has already handled
    // its own activation.
    view_->ReleaseToolButton();
  }
}
