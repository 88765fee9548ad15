/*
 * Builds the program's MDI frame window, with its menus, docked toolbars and status bar, and
 * supplies the services that the drawing views call back into. The constructor creates the
 * controls, FormCreate then hooks the frame into process-wide handlers and makes the markers, and
 * the destructor undoes those hooks before the controls are freed. At run time a change of the
 * active form runs UpdateControls, which calls WMRefreshTools; the same refresh also arrives as a
 * posted message. Both ask the active document, through TFrameDocumentI, for its layers and edit
 * state and enable the buttons from the answers. Toolbars and their popup menu items find each
 * other through their Tag values.
 */
#include "shell/frame/mainformimp.h"

#include <algorithm>
#include <utility>

#include "foundation/settings/settings.h"
#include "foundation/users/users.h"
#include "controls/toolbars/toolpictures.h"
#include "interfaces/plugins.h"
#include "layerui/treeform.h"
#include "layers/tree/treehost.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/syscolors.h"
#include "platform/paint/gdiimage.h"
#include "shell/config/configdialog.h"
#include "shell/config/configwnd.h"
#include "shell/panel/layerpanel.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"
#include "shell/document/nmdichild.h"
#include "shell/startup/pictures.h"
#include "shell/frame/programsections.h"
#include "view/blocks/blocks.h"
#include "view/plugins/external.h"
#include "view/tools/krzyz.h"
#include "view/markers/markers.h"
#include "view/markers/pointmarkers.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

using namespace platform;

namespace {

// Fallback object, so that FrameBlocks() can hand out a reference even when nothing has been set.
TFrameBlocksI nullBlocks;
// Not owned. Whoever passes an object to SetFrameBlocks must keep it alive until it is replaced;
// passing nullptr goes back to nullBlocks.
TFrameBlocksI* frameBlocks = nullptr;

// Panel indexes of the status bar. They also index panelWidths_, from which the constructor adds
// the panels in the same order, so the two must be changed together.
constexpr int kPanelHint = 0;
constexpr int kPanelTool = 1;
constexpr int kPanelLamp = 2;

// The group of the buttons bound to the documents' tools.
constexpr int kToolButtonGroup = 3;
// The digitizer's activation button, a group of its own.
constexpr int kDigitizerButtonGroup = 4;

// Measures on the canvas of a 1 x 1 bitmap, so no window has to exist yet. The bitmap is made at
// the first call and kept for the later ones.
int MeasureInDefaultFont(const std::string& Text) {
  static TBitmap measure(1, 1);
  return measure.Canvas().TextExtent(Text).X;
}

// The modes one button can take. Names are in mode order and Base is the picture number of mode 0,
// so mode m shows picture Base + m. In kModifyModes "Modyfikacja węzła" is mode 1, hence picture
// 128 + 1 = 129. Reordering the names would part each text from its picture.
struct TModeNames {
  int Base;
  std::vector<const char*> Names;
};
const TModeNames kPrintModes{16, {"Drukuj wskazany obszar", "Drukuj wprowadzony obszar"}};
const TModeNames kAreaModes{32, {"Podwarstwa", "Warstwa", "Wszystko"}};
const TModeNames kAddBlockModes{
    48,
    {"Dodaj elementy ze wskazanego obszaru do bloku", "Dodaj aktywny obiekt do bloku",
     "Dodaj zamknięty obszar leżący na podwarstwie do bloku",
     "Dodaj zamknięty obszar leżący na warstwie do bloku", "Dodaj zamknięty obszar do bloku",
     "Dodaj zawartość obszaru ograniczonego markerem typu wielokąt do bloku",
     "Dodaj elementy do bloku przez filtr"}};
const TModeNames kDelBlockModes{
    80,
    {"Usuń elementy ze wskazanego obszaru z bloku", "Usuń aktywny obiekt z bloku",
     "Usuń zamknięty obszar z bloku", "Usuń zawartość obszaru ograniczonego markerem typu wielokąt z bloku",
     "Usuń elementy z bloku przez filtr"}};
const TModeNames kCopyModes{112,
                            {"Kopiuj elementy na warstwę aktywną bez zmiany położenia",
                             "Kopiuj elementy na warstwę aktywną w nowe miejsce"}};
const TModeNames kModifyModes{128, {"Modyfikacja pozycji linii lub tekstu", "Modyfikacja węzła"}};
const TModeNames kFindLayerModes{144, {"Ustal warstwę", "Aktywuj warstwę"}};
const TModeNames kCzolowkaModes{160, {"Wprowadź czołówkę", "Wskaż czołówkę"}};

// The mode's name; a mode the button does not have keeps the first one.
const char* ModeName(const TModeNames& Modes, int Mode) {
  // The fallback to index 0 needs at least one name in the table; each table above has two or
  // more.
  if (Mode < 0 || Mode >= static_cast<int>(Modes.Names.size())) Mode = 0;
  return Modes.Names[static_cast<std::size_t>(Mode)];
}

}  // namespace

std::int32_t TFrameBlocksI::StateCode(TTvView* View) {
  // Never makes the manager: none (before the frame's creation, after its
  // destruction) means block work is off.
  const TBlockManager* manager = ExistingBlockManager();
  // Zero clears the bits 1, 2, 4, 8 and 16 that WMRefreshTools tests, so the buttons that depend
  // on them alone come out disabled.
  return manager != nullptr ? manager->StateCode(View) : 0;
}

void SetFrameBlocks(TFrameBlocksI* Blocks) { frameBlocks = Blocks; }
TFrameBlocksI& FrameBlocks() { return frameBlocks != nullptr ? *frameBlocks : nullBlocks; }

// Rounds up to a multiple of 16 that is strictly greater than the text, which leaves 1 to 16 spare
// pixels: 0 gives 16, 20 gives 32 and 32 gives 48. The coarse steps let SetStatusPanel keep the
// layout for small changes of the text.
int StatusPanelWidthFor(int TextWidth) { return (TextWidth + 16) / 16 * 16; }

void TMainFormImp::TFrameViewServices::ShowRulerScale(double PixelsPerMetre) {
  if (frame_.Ruler != nullptr) frame_.Ruler->SetSkala(PixelsPerMetre);
}

// Hands back a factory and not a dialog: a new TConfigDialog is made each time the caller invokes
// it.
TConfigDialogClass TMainFormImp::TFrameViewServices::LocalConfigDialog() {
  return [] { return MakeForm<TConfigDialog>(); };
}

// The marker looks exist only from FormCreate until the destructor frees them. Outside that time
// the view gets nullptr, meaning no marker.
std::unique_ptr<TPaintItem> TMainFormImp::TFrameViewServices::CreateRectMarker(TTvView& View) {
  if (!frame_.RectMarker) return nullptr;
  return frame_.RectMarker->CreateViewMarker(View);
}

std::unique_ptr<TPaintItem> TMainFormImp::TFrameViewServices::CreatePolygonMarker(TTvView& View) {
  if (!frame_.PolygonMarker) return nullptr;
  return frame_.PolygonMarker->CreateViewMarker(View);
}

// Runs a modal tree dialog for the view. Node and Path are written only when it closes with OK and
// a node was chosen; otherwise the caller's values stay as they were and the result is false.
bool TMainFormImp::TFrameViewServices::BrowseLayerNode(TTvView& View, TWarstwaOgolna*& Node, std::string& Path) {
  const auto browse = MakeForm<TWarstwyBrowse>();
  browse->FillTree(View, false);
  if (browse->ShowModal() != mrOk || browse->ChosenNode == nullptr) return false;
  Node = browse->ChosenNode;
  Path = browse->ChosenPath;
  return true;
}

void TMainFormImp::TFrameViewServices::CreateViewMarkers(TTvView& View,
                                                         std::vector<std::unique_ptr<TViewMarkerI>>& Markers) {
  if (frame_.PointMarkers) frame_.PointMarkers->CreateViewMarkers(View, Markers);
}

TMainFormImp::TFrameViewServices::TFrameViewServices(TMainFormImp& Frame) : frame_(Frame) {}
TMainFormImp::TFrameViewServices::~TFrameViewServices() = default;

// Managers are kept by the address of the view. FreePlugins must therefore run before a view goes,
// or a later view at the same address would be taken for one that already has its plug-ins.
void TMainFormImp::TFrameViewServices::LoadPlugins(TTvView& View, platform::TMenuItem* LayersItem) {
  // A view started twice keeps the plug-ins it has.
  if (plugins_.count(&View) != 0) return;
  // The right side of an assignment is evaluated first (C++17), so the map has no entry for the
  // view while its manager is being built, and an exception there leaves no empty entry behind.
  plugins_[&View] = std::make_unique<TExternalManager>(View, LayersItem, PluginFolder());
}

void TMainFormImp::TFrameViewServices::ResetPlugins(TTvView& View) {
  if (auto it = plugins_.find(&View); it != plugins_.end()) it->second->ResetAll();
}

void TMainFormImp::TFrameViewServices::FreePlugins(TTvView& View) {
  auto it = plugins_.find(&View);
  if (it == plugins_.end()) return;
  // Out of the map first: a plug-in that asks for the view's services while
  // it goes finds no manager.
  std::unique_ptr<TExternalManager> manager = std::move(it->second);
  // From here on the iterator is invalid. The manager itself is destroyed when the local pointer
  // leaves scope, after the entry is gone.
  plugins_.erase(it);
}

// A message for a view without a manager, such as one whose plug-ins are just being freed, is
// dropped.
void TMainFormImp::TFrameViewServices::HandlePluginMessage(TTvView& View, std::intptr_t Container,
                                                           std::uintptr_t Request) {
  if (auto it = plugins_.find(&View); it != plugins_.end()) it->second->HandleMessage(Container, Request);
}

// Only a TMainForm has a configuration to take the decimals from; a frame of another class uses
// the default of the base interface.
std::int32_t TMainFormImp::TFrameViewServices::CoordinateDecimals() {
  if (auto* main = dynamic_cast<TMainForm*>(&frame_)) return EditedConfig(*main).Decimals;
  return TViewServicesI::CoordinateDecimals();
}

std::uint32_t TMainFormImp::TFrameViewServices::ActiveSurveyDocument() {
  TNMDIChild* document = ActiveNMDIChild();
  if (document == nullptr) return 0;
  const int number = document->Cadastral().Operats().GetActiveOperat();
  // The result is unsigned and 0 stands for "none", so zero and negative numbers both become 0.
  // Cast directly, -1 would turn into 4294967295.
  return number > 0 ? static_cast<std::uint32_t>(number) : 0;
}

std::string TMainFormImp::TFrameViewServices::SurveyDocumentName(std::uint32_t Number) {
  TNMDIChild* document = ActiveNMDIChild();
  if (document == nullptr) return TViewServicesI::SurveyDocumentName(Number);
  return document->Cadastral().Operats().OperatDesignation(static_cast<int>(Number));
}

// A view without a manager has no plug-in to object, so it may close.
bool TMainFormImp::TFrameViewServices::PluginsCanClose(TTvView& View) {
  auto it = plugins_.find(&View);
  return it == plugins_.end() || it->second->CanClose();
}

// Creates the controls first, then gives the mode buttons their first mode, lays out the toolbars
// and calls BindCommands last, when all the buttons exist. Apart from the work area source, the
// process-wide hooks wait for FormCreate.
TMainFormImp::TMainFormImp() {
  SetFormStyle(TFormStyle::MDIForm);
  SetCaption("Tolvika");
  SetBounds(0, 0, 800, 600);
  // Held in a replaceable function object; SetStatusPanel counts an empty one as width 0.
  MeasureStatusText = MeasureInDefaultFont;

  MainMenu = Create<TMainMenu>(nullptr, "MainMenu");
  // The frame's menus stand at groups 1 and 250, the active document's
  // between them.
  BazaMenu = MainMenu->Items().Add("&Baza");
  BazaMenu->SetGroupIndex(1);
  OpenDatabase = BazaMenu->Add("&Otwórz bazę");
  OpenDatabase->SetName("OpenDatabase");
  CloseBase = BazaMenu->Add("&Zamknij bazę");
  CloseBase->SetName("CloseBase");
  BazaMenu->Add("-");
  Konfiguracja1 = BazaMenu->Add("&Konfiguracja");
  Konfiguracja1->SetName("Konfiguracja1");
  Konfiguracja1->SetShortCut(static_cast<std::uint16_t>(VK_F7 | scShift));
  BazaMenu->Add("-");
  CascadeM = BazaMenu->Add("K&askada");
  CascadeM->OnClick = [this](TComponent&) { Cascade(); };
  TileM = BazaMenu->Add("&Sąsiadująco");
  TileM->OnClick = [this](TComponent&) { Tile(); };
  HorzTileM = BazaMenu->Add("Sąsiadująco w &poziomie");
  HorzTileM->OnClick = [this](TComponent&) { HorzTileClick(); };
  AllToIc = BazaMenu->Add("&Minimalizuj wszystkie");
  AllToIc->OnClick = [this](TComponent&) { MinimizeAllClick(); };
  BazaMenu->Add("-");
  Wyjscie = BazaMenu->Add("&Wyjście");
  Wyjscie->OnClick = [this](TComponent&) { Close(); };
  PomocMenu = MainMenu->Items().Add("&Pomoc");
  PomocMenu->SetGroupIndex(250);
  SpisTresci = PomocMenu->Add("&Spis treści");
  SetMenu(MainMenu);
  // "&Baza" ends with the list of the document windows.
  SetWindowMenu(BazaMenu);

  DockPopup = Create<TPopupMenu>(nullptr, "DockPopup");
  // The status bar is placed first, so that it lies below the bottom dock.
  StatusBar = Create<TStatusBar>(this, "StatusBar");
  for (int width : panelWidths_) StatusBar->AddPanel(width);
  DockTop = Create<TDock>(this, "DockTop");
  DockTop->SetPosition(TDockPosition::dpTop);
  DockBottom = Create<TDock>(this, "DockBottom");
  DockBottom->SetPosition(TDockPosition::dpBottom);
  DockLeft = Create<TDock>(this, "DockLeft");
  DockLeft->SetPosition(TDockPosition::dpLeft);
  DockRight = Create<TDock>(this, "DockRight");
  DockRight->SetPosition(TDockPosition::dpRight);
  for (TDock* dock : {DockTop, DockBottom, DockLeft, DockRight}) dock->SetPopupMenu(DockPopup);

  StatusBar->SetPanelAlignment(kPanelTool, TAlignment::RightJustify);
  StatusBar->SetPanelDrawer(kPanelLamp,
                            [this](TCanvas& canvas, const TGdiRect& rect) { StatusBarDrawPanel(canvas, rect); });
  OnResize = [this](TComponent&) {
    StatusBarResize();
    WorkAreaResized();
  };
  // The views' automatic image size is the documents' area of this frame.
  TTvViewCfg::SetWorkAreaSource([this] { return std::pair<int, int>{GetWorkAreaWidth(), GetWorkAreaHeight()}; });

  ZoomToolbar = MakeToolbar("ZoomToolbar", "Skala", DockTop, true);
  ZoomOut = MakeButton(ZoomToolbar, "ZoomOut", "-", "Pomniejsz");
  ZoomOut->SetTag(1);
  ZoomIn = MakeButton(ZoomToolbar, "ZoomIn", "+", "Powiększ");
  ZoomIn->SetTag(-1);
  ZoomRect = MakeButton(ZoomToolbar, "ZoomRect", "[+]", "Powiększ obszar");
  ZoomAll = MakeButton(ZoomToolbar, "ZoomAll", "[ ]", "Całość");
  ZoomMove = MakeButton(ZoomToolbar, "ZoomMove", "<>", "Przesuń");
  ZoomPrev = MakeButton(ZoomToolbar, "ZoomPrev", "<<", "Poprzedni");
  Redraw = MakeButton(ZoomToolbar, "Redraw", "R", "Przerysuj");

  Toolbar = MakeToolbar("Toolbar", "Narzędzia", DockTop, true);
  WarstwyControlSB = MakeButton(Toolbar, "WarstwyControlSB", "E", "Eksplorator");
  // MakeButton leaves an empty hint unset. This button and PrintSB get theirs from
  // SetFindLayerMode and SetPrintButtonMode at the end of the constructor, since the text depends
  // on the mode.
  FindWarstwaSB = MakeButton(Toolbar, "FindWarstwaSB", "W", "");
  LocalCfgSB = MakeButton(Toolbar, "LocalCfgSB", "U", "Ustawienia");
  PrintSB = MakeButton(Toolbar, "PrintSB", "D", "");

  Markery = MakeToolbar("Markery", "Markery", DockTop, true);
  Mark1 = MakeButton(Markery, "Mark1", "1", "");
  Mark2 = MakeButton(Markery, "Mark2", "2", "");
  Mark3 = MakeButton(Markery, "Mark3", "3", "");
  Mark4 = MakeButton(Markery, "Mark4", "4", "");
  MarkRect = MakeButton(Markery, "MarkRect", "[]", "");
  PolygonMarkerSB = MakeButton(Markery, "PolygonMarkerSB", "/\\", "");
  // The point markers' menu: the button that opens it names the marker.
  MarkerPopUp = Create<TPopupMenu>(nullptr, "MarkerPopUp");
  AddMarkerMenuItems(MarkerPopUp->Items());

  PomiaryToolbar = MakeToolbar("PomiaryToolbar", "Pomiary", DockTop, false);
  LengthPom = MakeButton(PomiaryToolbar, "LengthPom", "L", "Pomiar długości");
  DistPom = MakeButton(PomiaryToolbar, "DistPom", "O", "Pomiar odległości");
  AreaPom = MakeButton(PomiaryToolbar, "AreaPom", "P", "");

  Podzialka = MakeToolbar("Podzialka", "Podziałka", DockTop, false);
  Ruler = Create<TRuler>(Podzialka, "Ruler");

  EdycjaToolbar = MakeToolbar("EdycjaToolbar", "Operacje na warstwach", DockTop, false);
  UndoSB = MakeButton(EdycjaToolbar, "UndoSB", "Cof", "");
  RedoSB = MakeButton(EdycjaToolbar, "RedoSB", "Pon", "");
  InfoSB = MakeButton(EdycjaToolbar, "InfoSB", "i", "Informacja");
  AddLineB = MakeButton(EdycjaToolbar, "AddLineB", "/", "Wstaw linię");
  AddLineSB = MakeButton(EdycjaToolbar, "AddLineSB", "//", "Wstaw ciąg linii");
  Circle = MakeButton(EdycjaToolbar, "Circle", "O", "Wstaw okrąg");
  GeneratorSB = MakeButton(EdycjaToolbar, "GeneratorSB", "G", "Generator");
  Newtext = MakeButton(EdycjaToolbar, "Newtext", "T", "Wstaw tekst");
  NewSymbol = MakeButton(EdycjaToolbar, "NewSymbol", "S", "Wstaw symbol");
  CzolowkaSB = MakeButton(EdycjaToolbar, "CzolowkaSB", "Cz", "");
  ModifyParams = MakeButton(EdycjaToolbar, "ModifyParams", "MP", "Modyfikacja parametrów linii lub tekstu");
  ModifyPosition = MakeButton(EdycjaToolbar, "ModifyPosition", "M", "");
  MoveObj = MakeButton(EdycjaToolbar, "MoveObj", "->", "Przenieś na warstwę aktywną");
  SetOperatSB = MakeButton(EdycjaToolbar, "SetOperatSB", "Op", "Przypisuj aktualny operat podczas modyfikacji");
  // The group number is shared with no other button here, so pressing this one releases nothing
  // else, and AllowAllUp lets it come up again: a plain on/off switch. ActFlag below is set up the
  // same way with group 1.
  SetOperatSB->SetAllowAllUp(true);
  SetOperatSB->SetGroupIndex(2);
  CopySB = MakeButton(EdycjaToolbar, "CopySB", "K", "");
  DelSB = MakeButton(EdycjaToolbar, "DelSB", "X", "Usuń");
  DelRectSB = MakeButton(EdycjaToolbar, "DelRectSB", "[X]", "Usuń ze wskazanego obszaru");
  ActFlag = MakeButton(EdycjaToolbar, "ActFlag", "A", "Operacje na warstwie aktywnej/wszystkich warstwach");
  ActFlag->SetAllowAllUp(true);
  ActFlag->SetGroupIndex(1);
  // Only the starting state: as soon as there is an active document, WMRefreshTools sets the
  // button from its IsEditMode().
  ActFlag->SetDown(true);

  BlokToolbar = MakeToolbar("BlokToolbar", "Operacje blokowe", DockTop, false);
  AddBlockSB = MakeButton(BlokToolbar, "AddBlockSB", "+B", "Dodaj element do bloku");
  AddAreaBlockSB = MakeButton(BlokToolbar, "AddAreaBlockSB", "+[B]", "");
  DelBlockSB = MakeButton(BlokToolbar, "DelBlockSB", "-B", "Usuń element z bloku");
  DelAreaBlockSB = MakeButton(BlokToolbar, "DelAreaBlockSB", "-[B]", "");
  NewBlockSB = MakeButton(BlokToolbar, "NewBlockSB", "NB", "Nowy blok");
  BlockDelSB = MakeButton(BlokToolbar, "BlockDelSB", "OB", "Odznacz blok");
  BlockOriginSB = MakeButton(BlokToolbar, "BlockOriginSB", "WB", "Określ wektor bazowy bloku");
  BlocksList = Create<TComboBox>(BlokToolbar, "BlocksList");
  BlocksList->SetStyle(TComboBoxStyle::DropDownList);
  BlocksList->SetWidth(120);
  // WMRefreshTools enables the list when bit 16 of the block state code is set.
  BlocksList->SetEnabled(false);
  BlockChName = Create<TPopupMenu>(nullptr, "BlockChName");
  ZmienNazwe = BlockChName->Items().Add("Zmień nazwę");
  ZmienNazwe->SetName("ZmienNazwe");
  BlocksList->SetPopupMenu(BlockChName);
  ConnectSB = MakeButton(BlokToolbar, "ConnectSB", "PŁ", "Połącz łamaną");

  DigitizerToolbar = MakeToolbar("DigitizerToolbar", "Digitizer", DockTop, false);
  DigitizerSB = MakeButton(DigitizerToolbar, "DigitizerSB", "Dg", "Aktywacja digitizera");
  DigitCalibrSB = MakeButton(DigitizerToolbar, "DigitCalibrSB", "Kal", "Kalibracja digitizera");
  // The digitizer's buttons need no document: the activation button stays
  // down while the tablet drives the pointer.
  DigitizerSB->SetGroupIndex(kDigitizerButtonGroup);
  DigitizerSB->SetAllowAllUp(true);
  DigitizerSB->SetEnabled(true);
  DigitCalibrSB->SetEnabled(true);

  // The buttons a command binds to its tool stay down while the tool runs,
  // one at a time, and come up when it ends.
  for (TToolbarButton* b : {ZoomRect, ZoomMove, FindWarstwaSB, PrintSB, LengthPom, DistPom, AreaPom, InfoSB,
                            AddLineB, AddLineSB, Circle, GeneratorSB, Newtext, NewSymbol, CzolowkaSB, ModifyParams,
                            ModifyPosition, MoveObj, CopySB, DelSB, DelRectSB, AddBlockSB, AddAreaBlockSB, DelBlockSB,
                            DelAreaBlockSB, BlockOriginSB}) {
    b->SetGroupIndex(kToolButtonGroup);
    b->SetAllowAllUp(true);
  }

  // The buttons that keep a mode start with their first one.
  SetPrintButtonMode(0);
  SetAreaMeasureMode(0);
  SetAddBlockButtonMode(0);
  SetDelBlockButtonMode(0);
  SetCopyButtonMode(0);
  SetModifyPositionMode(0);
  SetFindLayerMode(0);
  SetCzolowkaMode(0);

  // Off until the first-show refresh calls SetAutoSaveTimer, which replaces this interval by the
  // configured one or leaves the timer off.
  autoSaveTimer_.SetEnabled(false);
  autoSaveTimer_.SetInterval(60000);
  autoSaveTimer_.OnTimer = [this] { AutoSaveTimerTimer(); };

  // Default places: the top dock's toolbars side by side in one row, in the
  // order above, each after the room the one before takes (saved positions,
  // read later, take over). Placed together: placing them one by one lets
  // the dock push the others about while their sizes are still changing.
  DockTop->BeginArrange();
  // Running left edge of the next toolbar. With widths of 100 and 60 the first three bars are
  // placed at 0, 100 and 160. Hidden toolbars are counted too, so they have a place of their own
  // when shown.
  int dockPos = 0;
  for (TToolbar* bar : {ZoomToolbar, Toolbar, Markery, PomiaryToolbar, Podzialka, EdycjaToolbar, BlokToolbar,
                        DigitizerToolbar}) {
    bar->SetDockRow(0);
    bar->SetDockPos(dockPos);
    dockPos += bar->Width();
  }
  DockTop->EndArrange();
  DockTop->ArrangeToolbars();
  BindCommands();
}

// The order matters: what uses a control goes before the control, and the components are freed
// last. Hooks that another frame may have taken over in the meantime, such as the view services
// and the main window handle, are cleared only if they still belong to this frame.
TMainFormImp::~TMainFormImp() {
  // Set first, so that a resize arriving during the teardown makes WorkAreaResized return without
  // touching the settings.
  destroying_ = true;
  // The registered source captured this frame, so it must be gone before the frame is.
  TTvViewCfg::SetWorkAreaSource(nullptr);
  *alive_ = false;
  // The tablet's thread ends before the window it reports to; the
  // calibration and the screen saver's inhibition go with it.
  Digitizer.reset();
  calibrationTool_ = false;
  CalibrationWnd.reset();
  calibrationPoints_.reset();
  ScreenSaver.reset();
  // Undoes the subscription made in FormCreate. The lookups only find what exists, so a
  // configuration that is already gone is not made again just to drop a handler.
  if (digitizerCfgSubscribed_)
    if (TGlobalnaKonfiguracja* configuration = ExistingGlobalnaKonfiguracja())
      if (auto* group = configuration->FindGroup<TDigitizerCfg>())
        group->RemoveChangeHandler(TConfNotify(this, &TMainFormImp::DigitizerSettingsChanged));
  // A frame whose program wrote its settings back has written the looks'
  // colours already (and shown a failure); any other frame has nobody to
  // tell at its destruction.
  try {
    // An exception leaving a destructor would end the program, so a failed write of the ini file
    // is stopped here.
    SaveMarkerSettings();
  } catch (const std::exception&) {
  }
  // The looks go while their buttons exist (they unhook them).
  RectMarker.reset();
  PolygonMarker.reset();
  PointMarkers.reset();
  // The blocks go with the frame; the manager is freed while BlocksList,
  // whose items it writes, still exists.
  FreeBlockManager();
  // After this a change of the active form no longer runs UpdateControls, which would reach for
  // controls about to be freed.
  StopFollowingActiveForm();
  Application().OnHint = nullptr;
  if (KrzyzStatusProc()) SetKrzyzStatusProc({});
  // services_ owns the object and the registry only refers to it, so it is unregistered before the
  // member is destroyed.
  if (services_ != nullptr && &ViewServices() == services_.get()) SetViewServices(nullptr);
  if (MainFormWindow() == Handle()) SetMainFormWindow(0);
  if (LayerPanelOwner() == this) SetLayerPanelOwner(nullptr);
  FreeLayersControl();
  // The flag is set only by the first-show refresh. A frame that was never shown skips this and
  // does not touch the settings group.
  if (viewCfgSubscribed_) TvViewCfg().RemoveChangeHandler(TConfNotify(this, &TMainFormImp::SetAutoSaveTimer));
  // Frees the controls while this class's members still exist, since their handlers capture this
  // frame and use those members.
  DestroyComponents();
}

TToolbar* TMainFormImp::MakeToolbar(const char* Name, const char* Caption, TDock* Dock, bool Visible) {
  auto* bar = Create<TToolbar>(nullptr, Name);
  bar->SetCaption(Caption);
  bar->SetDockedTo(Dock);
  bar->SetDefaultDock(Dock);
  bar->SetVisible(Visible);
  // Closing a toolbar directly does not pass through its menu item, so this handler takes the
  // check mark off.
  bar->OnClose = [this, bar](TComponent&) { ToolbarClose(*bar); };
  return bar;
}

// Hint must not be null, because its first character is read. A button that works without a
// document has to be enabled by the caller afterwards, as the constructor does for the two
// digitizer buttons.
TToolbarButton* TMainFormImp::MakeButton(TToolbar* Bar, const char* Name, const char* Caption,
                                         const char* Hint) {
  auto* button = Create<TToolbarButton>(Bar, Name);
  button->SetCaption(Caption);
  // The button's picture in place of the caption (a mode button takes its
  // mode's picture later).
  if (const char* picture = ButtonPictureRef(Name)) SetButtonPicture(*button, picture);
  if (*Hint != '\0') button->SetHint(Hint);
  button->SetShowHint(true);
  // Every document button starts disabled; the notification enables it.
  button->SetEnabled(false);
  return button;
}

// Runs after the constructor, whose controls it hands to the markers and the block manager. The
// markers are made before the view services are registered, so a view that asks the frame for a
// marker finds them.
void TMainFormImp::FormCreate() {
  Application().OnHint = [this] { SetStatusText(); };
  // A change of the active form (a document window activated, opened or
  // closed among them) re-enables the frame's controls.
  SetActiveFormChangeHandler([this] { UpdateControls(); });
  activeFormHandlerBound_ = true;
  // The rectangle and polygon markers, read from the profile ini file.
  RectMarker = std::make_unique<TRectMarker>(MarkRect, kRectMarkerColor);
  PolygonMarker = std::make_unique<TPolygonMarker>(PolygonMarkerSB, kPolygonMarkerColor);
  // The numbered point markers, read from the same file.
  PointMarkers = std::make_unique<TMarkerSet>(MarkerPopUp);
  {
    // The order is tied to kPointMarkerColors and kPointMarkerPictures: button i takes colour i
    // and picture i.
    TToolbarButton* const buttons[kPointMarkerCount] = {Mark1, Mark2, Mark3, Mark4};
    for (int i = 0; i < kPointMarkerCount; ++i)
      PointMarkers->AddMarker(buttons[i], kPointMarkerColors[i], kPointMarkerPictures[i]);
  }
  {
    const platform::TIniFile& ini = GlobalnaKonfiguracja().Ini();
    PointMarkers->LoadAll(ini);
    RectMarker->LoadSettings(ini);
    PolygonMarker->LoadSettings(ini);
  }
  SetKrzyzStatusProc([this](const std::string& text) { ShowToolStatus(text); });
  // The drop-down list always shows the blocks.
  BlockManager().SetNameList(&BlocksList->Items());
  // A negative active index selects row 0 instead: -1 becomes 0, while 3 stays 3.
  BlocksList->SetItemIndex(std::max(BlockManager().ActiveIndex(), 0));
  // The frame keeps ownership; the call below passes on a bare pointer, which the destructor
  // withdraws.
  services_ = std::make_unique<TFrameViewServices>(*this);
  SetViewServices(services_.get());
  // The configuration window asks the documents' sheet sections.
  SetSheetSectionServices(ConfigFileServices());
  SetMainFormWindow(Handle());
  SetLayerPanelOwner(this);
  // Static, so the pointer given to the layer tree host stays valid after this frame is gone.
  static TViewBackground background;
  LayerTreeHost().Background = &background;
  // The digitizer's settings, registered with the others; a change of
  // "ScreenSave" takes effect on a running thread at once.
  ::DigitizerCfg().AddChangeHandler(TConfNotify(this, &TMainFormImp::DigitizerSettingsChanged));
  digitizerCfgSubscribed_ = true;
  // An inhibitor that is already there is kept.
  if (!ScreenSaver) ScreenSaver = std::make_unique<TScreenSaverInhibitor>();
  StatusBarResize();
}

// Called from the destructor as a last chance; it does nothing once WriteMarkerSettings is false
// or when none of the three marker objects exists.
void TMainFormImp::SaveMarkerSettings() {
  if (!WriteMarkerSettings || (!RectMarker && !PolygonMarker && !PointMarkers)) return;
  // Never a configuration of its own at the end: only the one in use.
  TGlobalnaKonfiguracja* configuration = ExistingGlobalnaKonfiguracja();
  if (configuration == nullptr) return;
  platform::TIniFile& ini = configuration->Ini();
  if (PointMarkers) PointMarkers->SaveAll(ini);
  if (RectMarker) RectMarker->SaveSettings(ini);
  if (PolygonMarker) PolygonMarker->SaveSettings(ini);
  // If this throws, the flag below stays true, so the call from the destructor tries the write
  // once more.
  ini.UpdateFile();
  // Written once: the frame's destruction does not write them again.
  WriteMarkerSettings = false;
}

// A HasRight callback, when set, decides alone; the user manager is asked only without one. Both
// judge the user in LoggedUserNo.
bool TMainFormImp::Right(std::uint32_t Mask) const {
  if (HasRight) return HasRight(LoggedUserNo, Mask);
  return UserManager().UserHasRight(LoggedUserNo, Mask);
}

// Counts visible windows only, in line with ActiveDocument: with three children of which one is
// already hidden for closing, the result is 2.
int TMainFormImp::DocumentCount() const {
  int shown = 0;
  for (int i = 0; i < MDIChildCount(); ++i)
    if (const TForm* child = MDIChildren(i); child != nullptr && child->Visible()) ++shown;
  return shown;
}

TFrameDocumentI* TMainFormImp::ActiveDocument() const {
  // A document window being closed is hidden first and goes later: from
  // then on the frame's buttons have no document to act on.
  TForm* child = ActiveMDIChild();
  if (child == nullptr || !child->Visible()) return nullptr;
  // Gives nullptr as well for a child window that does not implement TFrameDocumentI.
  // DocumentCount() can thus be above zero while there is no active document, and callers must
  // test the pointer.
  return dynamic_cast<TFrameDocumentI*>(child);
}

void TMainFormImp::DoShow() {
  TForm::DoShow();
  // Posted, not called: the one-time setup in WMRefreshTools runs from the message loop, after
  // this call has returned.
  PostMessage(Handle(), kMsgRefreshTools, kRefreshFirstShow);
}

void TMainFormImp::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
}

std::intptr_t TMainFormImp::HandleMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  if (Msg == kMsgRefreshTools) {
    WMRefreshTools(WParam);
    return 0;
  }
  // When the digitizer holds off the screen saver, the command ends here with 0; handing it on to
  // the base class would let the screen saver start.
  if (Msg == kMsgSysCommand && WMSysCommand(WParam)) return 0;
  if (Msg == WM_DIGITIZER) return WMDigitizer(WParam, LParam);
  return TForm::HandleMessage(Msg, WParam, LParam);
}

// The flag makes a second call harmless, and a frame that never ran FormCreate does not clear a
// handler it did not set.
void TMainFormImp::StopFollowingActiveForm() {
  if (!activeFormHandlerBound_) return;
  SetActiveFormChangeHandler(nullptr);
  activeFormHandlerBound_ = false;
}

bool TMainFormImp::WMSysCommand(std::uintptr_t Command) {
  // Windows uses the low four bits of a system command internally, so they are masked off before
  // comparing: 0xF143 counts as 0xF140.
  return (Command & 0xFFF0) == kScScreenSave && DigitizerBlocksScreenSaver();
}

// Sets what depends on the number of open documents and leaves what depends on their content to
// WMRefreshTools. The buttons in the loop below are not touched by that method, so neither undoes
// the work of the other.
void TMainFormImp::UpdateControls() {
  const int documents = DocumentCount();
  const bool editable = Right(kRightEditLayers) && documents > 0;
  ActFlag->SetEnabled(editable);
  SetOperatSB->SetEnabled(editable);
  WMRefreshTools(kRefreshAll);
  const bool any = documents > 0;
  for (TToolbarButton* b : {ZoomIn, ZoomOut, ZoomRect, ZoomAll, ZoomMove, ZoomPrev, Redraw, WarstwyControlSB,
                            Mark1, Mark2, Mark3, Mark4, MarkRect, PolygonMarkerSB, DistPom, LocalCfgSB})
    b->SetEnabled(any);
  CloseBase->SetEnabled(any);
  AllToIc->SetEnabled(any);
  Ruler->SetVisible(any);
  if (!any) ClearStatusLine();
  const bool several = documents > 1;
  CascadeM->SetEnabled(several);
  TileM->SetEnabled(several);
  HorzTileM->SetEnabled(several);
  FollowActiveDocument();
}

// Brings the tool buttons into line with the active document. WParam tells how much to do: the
// first-show code runs only the one-time setup, any other code updates the tool buttons, and the
// undo and block parts run only for the codes tested further down. It is reached both from
// HandleMessage and directly from UpdateControls.
void TMainFormImp::WMRefreshTools(std::uintptr_t WParam) {
  ++refreshCount_;
  if (WParam == kRefreshFirstShow) {
    // DoShow posts this code each time the frame is shown; the flag keeps the menu items and the
    // change handler from being added twice.
    if (!setupDone_) {
      // Walks the components at this moment, so toolbars created between construction and the
      // first show get a menu item too.
      BuildToolbarMenu();
      TTvViewCfg& cfg = TvViewCfgCreate();
      cfg.AddChangeHandler(TConfNotify(this, &TMainFormImp::SetAutoSaveTimer));
      viewCfgSubscribed_ = true;
      // The handler just added reports later changes only, so the current interval is applied by
      // hand.
      SetAutoSaveTimer(&cfg);
      setupDone_ = true;
    }
    DropQueuedDuplicates(WParam);
    return;
  }
  TFrameDocumentI* document = ActiveDocument();
  bool allowed = false;
  if (document != nullptr) {
    // The document's state goes into the button first, because the delete rule below reads it back
    // through ActFlag->Down().
    ActFlag->SetDown(document->IsEditMode());
    SetOperatSB->SetDown(document->ViewStateQuery());
    PrintSB->SetEnabled(Right(kRightPrint));
    allowed = document->HasLayers();
  } else {
    PrintSB->SetEnabled(false);
  }
  for (TToolbarButton* b : {FindWarstwaSB, LengthPom, AreaPom, InfoSB}) b->SetEnabled(allowed);

  // Bit 2 allows lines and bit 1 texts on the active layers. A mask of 2 enables AddLineB but not
  // Newtext, a mask of 1 the reverse, and either is enough for MoveObj and CopySB. Without a
  // document the mask is 0 and all of them are off.
  const std::uint32_t mask = (DocumentCount() > 0 && document != nullptr) ? document->ActiveWarstwyQuery() : 0;
  const bool lines = (mask & 2) != 0;
  const bool texts = (mask & 1) != 0;
  for (TToolbarButton* b : {AddLineB, AddLineSB, Circle, GeneratorSB}) b->SetEnabled(lines);
  for (TToolbarButton* b : {Newtext, NewSymbol, CzolowkaSB}) b->SetEnabled(texts);
  MoveObj->SetEnabled(lines || texts);
  CopySB->SetEnabled(lines || texts);
  if (document != nullptr)
    document->UpdateMenus(mask, (allowed ? 1u : 0u) | (PrintSB->Enabled() ? 2u : 0u));

  // From here on "allowed" has a narrower meaning. With ActFlag down the work is limited to the
  // active layer, so a mask of 0 forbids it even though the document has layers; with ActFlag up
  // HasLayers() still decides. FindWarstwaSB and the measuring buttons were set above from the
  // wider value, so this line must stay below them.
  if (ActFlag->Down()) allowed = mask != 0;
  DelSB->SetEnabled(allowed);
  DelRectSB->SetEnabled(allowed);

  if ((WParam == kRefreshAll || WParam == kRefreshUndo) && document != nullptr)
    document->UpdateUndoRedo(*UndoSB, *RedoSB);
  if (WParam == kRefreshAll || WParam == kRefreshActiveLayer || WParam == kRefreshContents ||
      WParam == kRefreshBlocks) {
    // Stays 0 without a document, which switches off the buttons that depend on the block bits
    // alone.
    std::int32_t state = 0;
    if (document != nullptr) {
      state = FrameBlocks().StateCode(document->DocumentView());
      document->UpdateEditMenu(state, allowed);
    }
    // An existing block is enough for modifying, even where the layer does not allow it. With
    // state 2 and allowed false, both modify buttons and the block delete buttons are on, while
    // the two add buttons, which need bit 1 and allowed together, are off.
    ModifyPosition->SetEnabled(allowed || (state & 2) != 0);
    ModifyParams->SetEnabled(allowed || (state & 2) != 0);
    AddBlockSB->SetEnabled((state & 1) != 0 && allowed);
    AddAreaBlockSB->SetEnabled((state & 1) != 0 && allowed);
    for (TToolbarButton* b : {DelBlockSB, DelAreaBlockSB, BlockOriginSB, ConnectSB}) b->SetEnabled((state & 2) != 0);
    NewBlockSB->SetEnabled((state & 4) != 0);
    BlockDelSB->SetEnabled((state & 8) != 0);
    BlocksList->SetEnabled((state & 16) != 0);
    // The list shows the active block, whoever changed it ("Brak" for none).
    if (const TBlockManager* manager = ExistingBlockManager();
        manager != nullptr && manager->NameList() == &BlocksList->Items())
      BlocksList->SetItemIndex(std::max(manager->ActiveIndex(), 0));
  }
  // Done last, so equal requests that queued up before or during this pass, which has just
  // answered them, are not worked through again.
  DropQueuedDuplicates(WParam);
}

// Assume the queue holds A, A, B, A while code A is being handled: the first two are removed and
// the loop stops at B. The last A stays, because B may change what it has to show.
void TMainFormImp::DropQueuedDuplicates(std::uintptr_t WParam) {
  // Only the run at the head of the queued notifications: a queued one of
  // another code ends it, so that code and everything behind it is handled.
  const HWND wnd = Handle();
  TPostedMessage first;
  while (PeekPostedMessage(wnd, kMsgRefreshTools, first) && first.wParam == WParam) {
    // If the message seen by the peek could not be removed, the next peek would find it again and
    // the loop would never end.
    if (!RemoveFirstPostedMessage(wnd, kMsgRefreshTools, WParam)) break;
  }
}

void TMainFormImp::SetStatusText() {
  // The application's hint is already the long part of a "short|long" hint.
  StatusBar->SetPanelText(kPanelHint, Application().Hint());
}

// The layout is recalculated only when the rounded width changes. Texts of 50 and 60 pixels both
// need 64, so going from one to the other replaces the text and moves nothing.
void TMainFormImp::SetStatusPanel(const std::string& Text) {
  const int width = StatusPanelWidthFor(MeasureStatusText ? MeasureStatusText(Text) : 0);
  if (width != panelWidths_[kPanelTool]) {
    panelWidths_[kPanelTool] = width;
    StatusBar->SetPanelWidth(kPanelTool, width);
    StatusBarResize();
  }
  StatusBar->SetPanelText(kPanelTool, Text);
}

void TMainFormImp::ShowToolStatus(const std::string& Text) {
  // A tool's status belongs to the document shown: a view going with its
  // closed window (its tool reset as it goes) leaves the line empty.
  if (ActiveDocument() != nullptr)
    SetStatusPanel(Text);
  else
    ClearStatusLine();
}

// An empty text measures 0, so the tool panel shrinks to its smallest width of 16 and the hint
// panel takes up the room.
void TMainFormImp::ClearStatusLine() {
  SetStatusPanel("");
  Application().SetHint("");
}

void TMainFormImp::WorkAreaResized() {
  // Only a group already in use follows: a frame without settings makes none.
  if (destroying_) return;
  if (TGlobalnaKonfiguracja* configuration = ExistingGlobalnaKonfiguracja())
    if (auto* group = configuration->FindGroup<TTvViewCfg>()) group->FollowWorkArea();
}

void TMainFormImp::StatusBarResize() {
  // The hint panel gets what the other two leave over. With a client width of 800, a tool panel of
  // 64 and a lamp panel of 36 that is 700; in a window narrower than those two it is 0 and not
  // negative.
  panelWidths_[kPanelHint] = std::max(0, ClientWidth() - panelWidths_[kPanelTool] - panelWidths_[kPanelLamp]);
  StatusBar->SetPanelWidth(kPanelHint, panelWidths_[kPanelHint]);
}

void TMainFormImp::SetStatusFlag(std::uint8_t State) {
  // The lamp is drawn only on demand, so an unchanged state causes no repaint.
  if (State == statusLamp_) return;
  statusLamp_ = State;
  StatusBar->InvalidatePanel(kPanelLamp);
}

void TMainFormImp::StatusBarDrawPanel(TCanvas& Canvas, const TGdiRect& Rect) const {
  // The background is filled in each state, so that switching the lamp to 0 wipes the old circle.
  Canvas.FillRect(Rect, TBrush{SystemColor(kSysColorButtonFace)});
  if (statusLamp_ == 0) return;
  Canvas.SetPen(TPen{clBlack, psInsideFrame, 1, pmCopy});
  // State 1 is green and any other non-zero state red: the low byte of a TColor is the red part,
  // so 0x0000FF is pure red.
  Canvas.SetBrush(TBrush{statusLamp_ == 1 ? TColor{0x008000} : TColor{0x0000FF}});
  Canvas.Ellipse(TGdiRect{Rect.Left + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2});
}

// The part before the bar is the short hint, the part after it the long one for the status bar.
// "Ustal warstwę" thus becomes "Ustal warstwę|Ustal warstwę. Prawy przycisk myszy - rozwinięcie
// menu".
std::string TMainFormImp::DropDownButtonHint(const std::string& Name) {
  return Name + "|" + Name + ". Prawy przycisk myszy - rozwinięcie menu";
}

// Keeps one entry per button in modeGlyphs_ and overwrites it at the next change. The number is
// stored before the picture is looked up, so ModeGlyph reports the right mode even for a button
// that still shows its caption. Mode must already be within the table, since it is added to Base
// unchecked.
void TMainFormImp::SetModeButton(TToolbarButton* Button, int Base, int Mode, const std::string& Hint) {
  const int glyph = Base + Mode;
  auto it = std::find_if(modeGlyphs_.begin(), modeGlyphs_.end(), [&](const auto& p) { return p.first == Button; });
  if (it == modeGlyphs_.end())
    modeGlyphs_.emplace_back(Button, glyph);
  else
    it->second = glyph;
  // The mode's picture in place of the caption; a number without one keeps
  // the caption.
  const TPictureBytes picture = ModeGlyphPicture(glyph);
  if (std::unique_ptr<TBitmap> bitmap = BitmapFromData(picture.Data, picture.Size)) {
    Button->SetGlyph(bitmap.get());
    Button->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
  }
  Button->SetHint(Hint);
  Button->Repaint();
}

// Returns 0 for a button without modes. No mode can have that number, as the lowest base is 16;
// subtracting the button's base from any other result gives its mode.
int TMainFormImp::ModeGlyph(const TToolbarButton& Button) const {
  for (const auto& [button, glyph] : modeGlyphs_)
    if (button == &Button) return glyph;
  return 0;
}

// Mode is corrected here and not only in ModeName, because it also forms the picture number. Mode
// 5 becomes 0 and shows picture 16 with "Drukuj wskazany obszar"; without this line the text would
// be right but the picture would be 21. The setters below follow the same pattern.
void TMainFormImp::SetPrintButtonMode(int Mode) {
  if (Mode < 0 || Mode >= static_cast<int>(kPrintModes.Names.size())) Mode = 0;
  SetModeButton(PrintSB, kPrintModes.Base, Mode, DropDownButtonHint(ModeName(kPrintModes, Mode)));
}
// The names in kAreaModes are only the kinds of area, so the hint is put together here with the
// measurement in front. Mode 1 gives picture 33 and "Pomiar powierzchni - Warstwa".
void TMainFormImp::SetAreaMeasureMode(int Mode) {
  if (Mode < 0 || Mode >= static_cast<int>(kAreaModes.Names.size())) Mode = 0;
  const std::string name = ModeName(kAreaModes, Mode);
  SetModeButton(AreaPom, kAreaModes.Base, Mode,
                "Pomiar powierzchni - " + name + "|Pomiar powierzchni - " + name + ". Prawy przycisk - zmiana typu");
}
// Seven modes, pictures 48 to 54: mode 6 is the filter with picture 54, and 7 falls back to 0.
void TMainFormImp::SetAddBlockButtonMode(int Mode) {
  if (Mode < 0 || Mode >= static_cast<int>(kAddBlockModes.Names.size())) Mode = 0;
  SetModeButton(AddAreaBlockSB, kAddBlockModes.Base, Mode, DropDownButtonHint(ModeName(kAddBlockModes, Mode)));
}
// These modes are not numbered like those for adding: the polygon marker is 3 here and 5 there,
// the filter 4 here and 6 there. A mode must not be carried over from one button to the other.
void TMainFormImp::SetDelBlockButtonMode(int Mode) {
  if (Mode < 0 || Mode >= static_cast<int>(kDelBlockModes.Names.size())) Mode = 0;
  SetModeButton(DelAreaBlockSB, kDelBlockModes.Base, Mode, DropDownButtonHint(ModeName(kDelBlockModes, Mode)));
}
void TMainFormImp::SetCopyButtonMode(int Mode) {
  if (Mode < 0 || Mode >= static_cast<int>(kCopyModes.Names.size())) Mode = 0;
  SetModeButton(CopySB, kCopyModes.Base, Mode, DropDownButtonHint(ModeName(kCopyModes, Mode)));
}
void TMainFormImp::SetModifyPositionMode(int Mode) {
  if (Mode < 0 || Mode >= static_cast<int>(kModifyModes.Names.size())) Mode = 0;
  SetModeButton(ModifyPosition, kModifyModes.Base, Mode, DropDownButtonHint(ModeName(kModifyModes, Mode)));
}
void TMainFormImp::SetFindLayerMode(int Mode) {
  if (Mode < 0 || Mode >= static_cast<int>(kFindLayerModes.Names.size())) Mode = 0;
  SetModeButton(FindWarstwaSB, kFindLayerModes.Base, Mode, DropDownButtonHint(ModeName(kFindLayerModes, Mode)));
}
void TMainFormImp::SetCzolowkaMode(int Mode) {
  if (Mode < 0 || Mode >= static_cast<int>(kCzolowkaModes.Names.size())) Mode = 0;
  SetModeButton(CzolowkaSB, kCzolowkaModes.Base, Mode, DropDownButtonHint(ModeName(kCzolowkaModes, Mode)));
}

void TMainFormImp::BuildToolbarMenu() {
  // The loop adds components to the list it is walking. That does no harm: the new ones are menu
  // items, which the toolbar test below skips, so the loop ends once it has passed them.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* bar = dynamic_cast<TToolbar*>(Components(i));
    if (bar == nullptr) continue;
    auto item = std::make_unique<TMenuItem>();
    // The form owns the item and the popup menu only lists it, which is why RebuildToolbarMenu
    // removes it in two steps.
    TMenuItem* raw = InsertComponent(std::move(item));
    raw->SetCaption(bar->Caption());
    raw->SetChecked(bar->Visible());
    // The two tags link the pair both ways: ToolbarMenuClick goes from item to toolbar,
    // SetMenuItemChecked from toolbar to item.
    bar->SetTag(reinterpret_cast<std::intptr_t>(raw));
    raw->SetTag(reinterpret_cast<std::intptr_t>(bar));
    raw->OnClick = [this, raw](TComponent&) { ToolbarMenuClick(*raw); };
    DockPopup->Items().Add(raw);
  }
}

// BuildToolbarMenu only adds, so the old items must go first or each toolbar would be listed
// twice. The first item is taken each time, because the rest move up after a deletion.
void TMainFormImp::RebuildToolbarMenu() {
  TMenuItem& items = DockPopup->Items();
  while (items.Count() > 0) {
    TMenuItem* item = items.Items(0);
    items.Delete(0);
    // The toolbar behind the tag may have been freed since the menu was built. Its address is
    // therefore compared with the living components, and the pointer is used only after a match.
    if (auto* bar = reinterpret_cast<TToolbar*>(item->Tag()); bar != nullptr)
      for (int i = 0; i < ComponentCount(); ++i)
        if (Components(i) == bar) bar->SetTag(0);
    RemoveComponent(item);  // frees the item
  }
  BuildToolbarMenu();
}

void TMainFormImp::ToolbarMenuClick(TMenuItem& Item) {
  auto* bar = reinterpret_cast<TToolbar*>(Item.Tag());
  if (bar == nullptr) return;
  bool visible = !Item.Checked();
  // The document has the last word: the value it returns, not the one clicked, goes to both the
  // toolbar and the check mark, so the two cannot differ.
  if (TFrameDocumentI* document = ActiveDocument()) visible = document->SyncToolbarChecks(*bar, visible);
  bar->SetVisible(visible);
  Item.SetChecked(visible);
}

void TMainFormImp::ToolbarClose(TToolbar& Bar) {
  // The document is told so that its own check marks follow; its answer is not used, as the
  // toolbar is already closing.
  if (TFrameDocumentI* document = ActiveDocument()) document->SyncToolbarChecks(Bar, false);
  SetMenuItemChecked(Bar, false);
}

void TMainFormImp::SetMenuItemChecked(TToolbar& Bar, bool Checked) {
  // Zero means that no menu item is linked, as before the first-show setup has built the menu.
  if (Bar.Tag() == 0) return;
  // The tag holds a menu item only when it is one of this form's items.
  for (int i = 0; i < DockPopup->Items().Count(); ++i) {
    TMenuItem* item = DockPopup->Items().Items(i);
    if (reinterpret_cast<std::intptr_t>(item) == Bar.Tag()) item->SetChecked(Checked);
  }
}

// The argument is ignored and the current setting is read, so the method serves both as a change
// handler and as a direct call at the first show. A value of zero or less switches automatic
// saving off, which also makes the cast to unsigned harmless.
void TMainFormImp::SetAutoSaveTimer(TParametryConf*) {
  const std::int32_t interval = TvViewCfg().AutoSaveInterval;
  if (interval > 0) {
    autoSaveTimer_.SetInterval(static_cast<std::uint32_t>(interval));
    autoSaveTimer_.SetEnabled(true);
  } else {
    autoSaveTimer_.SetEnabled(false);
  }
}

void TMainFormImp::AutoSaveTimerTimer() {
  // Visits each child window and not just the active one, hidden ones included, unlike
  // DocumentCount(). Children that are not frame documents are passed over.
  for (int i = 0; i < MDIChildCount(); ++i)
    if (auto* document = dynamic_cast<TFrameDocumentI*>(MDIChildren(i))) document->AutoSave();
}
