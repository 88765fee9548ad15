// The map-document window: an MDI child of the main frame that makes and
// owns one map view of one database set. Its menus ("&Warstwy", "&Edycja ",
// "Operacje &blokowe", "&Skala", "Pom&iary", "&Mapa") stand on the frame's
// menu bar while it is the active child; its pop-up menus keep the modes of
// the frame's drop-down buttons. Almost every command starts a command of
// the view, which installs a cursor tool; the window then binds the frame's
// matching button to the tool, so that the button stays down while the tool
// runs and comes up when it ends.
//
// The commands whose view operation is not there yet stay disabled: one
// table (DocumentCommandReady) says which, and each later piece of work
// switches its own on there.
//
// GUI thread only. The window owns its view (freed first, so every redraw
// thread has ended before the window goes), its menus and its pop-ups. The
// frame is not owned and must outlive the window; so must the layer store
// whose database set the view shows (the view closes the set when it goes
// or is given another one).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "shell/frame/mainformimp.h"
#include "ui/usermenu.h"
#include "view/core/viewhost.h"

class TBaza;
class TGrupaWarstw;
class TLayerStore;
class TToolbar;
class TToolbarButton;
class TTvView;
struct TActivityRecord;

// Makes the view of a new document window (the window is its document).
// The shell calls it for every window; a later view class takes the plain
// map view's place by installing its own maker.
using TViewFactory = std::function<std::unique_ptr<TTvView>(TViewDocumentI& Document)>;
// Installs Factory; an empty one brings back the plain map view.
void SetViewFactory(TViewFactory Factory);
std::unique_ptr<TTvView> MakeDocumentView(TViewDocumentI& Document);

// The document-window commands whose view operation exists. A command
// answered false keeps its menu item disabled and does nothing when run.
enum class TDocCommand {
  Eksplorator,
  UstalWarstwe,
  AktywujWarstwe,
  Informacja,
  Generator,
  Punkt,
  Usun,
  UsunObszar,
  ModyfikacjaParametrow,
  ModyfikacjaPozycji,
  ModyfikacjaWezla,
  Przenies,
  Kopiuj,
  Powiel,
  Bloki,
  Markery,
  Dlugosc,
  Odleglosc,
  Powierzchnia,
  Wyrysy,
  Digitizer,
};
bool DocumentCommandReady(TDocCommand Command);

class TMDIChild : public platform::TForm,
                  public TViewDocumentI,
                  public TFrameDocumentI,
                  public TUserMenuTarget {
public:
  static constexpr int kHelpContext = 10;
  // Menu groups on the frame's bar (the frame's own are 1 and 250).
  static constexpr int kGroupWarstwy = 30;
  static constexpr int kGroupObiekty = 40;
  static constexpr int kGroupSkala = 50;
  static constexpr int kGroupPomiary = 60;
  static constexpr int kGroupMapa = 70;

  // A maximised MDI child of Frame, with its view started and focused.
  explicit TMDIChild(TMainFormImp& Frame);
  ~TMDIChild() override;

  TTvView& View() const { return *view_; }
  TMainFormImp& Frame() const { return frame_; }

  // Shows the opened set Handle of Store in this window: the caption is its
  // description in "baza.ini" (the identifier when that is empty), the view
  // attaches it (closing the set it showed before) and restores the layer
  // order.
  void OpenDatabase(TLayerStore& Store, TBaza* Handle);
  // Until the layer panel loads layers: every layer of the set read whole
  // and shown, and the view's window fitted to them. A layer that cannot be
  // read is left out; what could not be read is told once, in one message
  // box (kDamageCaption), a line a file (LoadProblems). Without a screen the
  // layers the damage question left out are listed too.
  void LoadAllLayers();
  const std::vector<std::string>& LoadProblems() const { return loadProblems_; }
  static constexpr const char* kDamageCaption = "Uszkodzone warstwy";

  // --- What the frame asks (TFrameDocumentI) ---
  bool IsEditMode() override;
  void ToggleActFlag(bool Value);
  bool ViewStateQuery() override;
  void SetOperat(bool Value);
  bool HasLayers() override;
  std::uint32_t ActiveWarstwyQuery() override;
  void UpdateMenus(std::uint32_t Mask, std::uint32_t Flags) override;
  void UpdateEditMenu(std::int32_t BlockState, bool Allowed) override;
  void UpdateUndoRedo(TToolbarButton& UndoButton, TToolbarButton& RedoButton) override;
  // "&Długość" and "&Powierzchnia" only with layers.
  void UpdateMenusForEmpty();
  bool SyncToolbarChecks(TToolbar& Bar, bool Checked) override;
  void AutoSave() override;
  TTvView* DocumentView() override { return view_.get(); }

  // The view's window by 1.6 to the power Steps (-1 in, +1 out).
  void Zoom(int Steps);
  // A drawing action of a user menu: the item's sublayer activated, then,
  // when asked (0x2000) and the item starts a tool, the continuous line
  // (the generator with 0x8000) or the text (the symbol with 0x4000).
  void ExecuteMenuCommand(std::uint32_t Flags, const TActivityRecord& Item,
                          std::unique_ptr<TDeferredOperation> Deferred);

  // --- The user menus' target while this window is the active one ---
  void RunVisibilityActions(const std::vector<std::unique_ptr<TVItem>>& Actions, TAVMenuItemBase* Next) override;
  void ExecuteMenuCommand(std::uint32_t Given, const TActivityRecord& Record, TAVMenuItemBase* Next) override;
  // Runs Item later (message 1025), unless its menu was freed meanwhile.
  void PostMenuItem(TAVMenuItemBase* Item) override;

  // --- The commands (menu items, the frame's buttons) ---
  void EksploratorClick();
  void UstalWarstweClick();
  void AktywujWarstweClick();
  void UndoClick();
  void RedoClick();
  void InformacjaClick();
  void NewLineClick();
  void NewLineLoopClick();
  void NewCircleClick();
  void NewTextClick();
  void NewSymbolClick();
  void GeneratorClick();
  void EnterPointClick();
  void CzolowkaClick();
  void CzolowkaPickClick();
  void DeleteClick();
  void DeleteAreaClick();
  void ModifyParamsClick();
  void ModifyPositionClick();
  void EditNodeClick();
  // The block menu: "&Dodaj" and "&Usuń" (one element), the add and remove
  // modes of the drop-down buttons (each sets its mode on the frame's
  // button and checks its pop-up item), the reference points, the join and
  // the topology.
  void AddBlockElementClick();
  void RemoveBlockElementClick();
  void AddToBlockClick(int Mode);
  void RemoveFromBlockClick(int Mode);
  void BlockReferencePointClick();
  void ConnectClick();
  void TopologyClick();
  // Add modes (the order of BlockAddPopUp).
  static constexpr int kAddRect = 0, kAddObject = 1, kAddAreaOfSublayer = 2, kAddAreaOfLayer = 3, kAddArea = 4,
                       kAddPolygon = 5, kAddFilter = 6;
  // Remove modes (the order of BlockDelPopUp).
  static constexpr int kRemoveRect = 0, kRemoveObject = 1, kRemoveArea = 2, kRemovePolygon = 3, kRemoveFilter = 4;
  void MoveClick();
  void CopyClick();
  void DuplicateClick();
  void ZoomRectClick();
  void ZoomAllClick();
  void ZoomPrevClick();
  void PanClick();
  void ZoomInCrosshairClick();
  void ZoomOutClick();
  void LengthClick();
  void DistanceClick();
  void AreaClick();
  void SettingsClick();
  void PrintClick();
  void PrintEnteredAreaClick();
  // "&Skręcenie": the rotation dialog over the view's angle; OK turns the
  // view and renames the item, "Wskaż" starts the view's rotation tool (one
  // rotation; its end renames the item).
  void SkrecenieClick();
  // "Test konwersji": the layer conversion window, modally.
  void ConvTestClick();
  // F12: waits for the running redraw to end, without stopping it.
  void WaitRedrawClick();

  // --- The rectangle and polygon markers ("&Prostokąt", "&Wielokąt" and
  // the pop-ups the frame's marker buttons open); each acts on this
  // window's view's marker ---
  void RectMarkerAppearanceClick();
  void RectMarkerShowClick();
  void RectMarkerPickClick();
  void RectMarkerRefreshClick();
  // "&Ustal obszar": the view's section pick; a rectangle it gives becomes
  // the marker's.
  void RectMarkerSectionClick();
  void PolygonMarkerAppearanceClick();
  void PolygonMarkerShowClick();
  void PolygonMarkerPickClick();
  void PolygonMarkerModifyClick();
  void PolygonMarkerClosedAreaClick();
  void PolygonMarkerSaveClick();
  void PolygonMarkerAreaClick();

  // --- The drop-down buttons' modes ---
  // The position of the first checked item of Popup, -1 when none is.
  static int CheckedItemIndex(platform::TPopupMenu& Popup);
  // 0 "Podwarstwa", 1 "Warstwa", else 2.
  int GetAreaMeasureMode();
  void PrintByMode();
  void AddToBlockByMode();
  void RemoveFromBlockByMode();
  void CopyByMode();
  void ModifyPositionByMode();
  void FindLayerByMode();
  void CzolowkaByMode();

  // The rotation item reads "&Skręcenie  " and the view's angle.
  void SetRotationCaption() override;

  // --- The view's document (TViewDocumentI) ---
  void CenterScrollBars() override;
  void ChildNotify() override;
  void SetDocumentCaption(const std::string& Caption) override;
  platform::TPopupMenu* SkalaPopUp() override { return SkalaPopUpMenu; }
  platform::TMenuItem* LayersMenuItem() override { return Warstwy1; }
  void PostDeferred(std::unique_ptr<TDeferredOperation> Operation) override;
  void FocusMainForm() override;
  TScrollBarState HorzScrollBar() override;
  TScrollBarState VertScrollBar() override;
  void SetHorzScrollPosition(int Position) override;
  void SetVertScrollPosition(int Position) override;
  int VisibleWidth() override;
  int VisibleHeight() override;
  void SuspendDrawing() override;
  void ResumeDrawing() override;

  // Closing asks the view about every changed layer (and the plug-ins);
  // "Anuluj", or a layer that could not be written (shown), keeps the
  // window. When it may close, the view's tool is reset.
  bool CloseQuery() override;
  // Closes the window whose close query has already agreed, without asking
  // again (a logout asks every window first, then closes them all): its
  // closing handlers run and it is freed.
  void CloseAgreed();

  // The frame activated Current after Previous (either may be another
  // window or null): this window's view takes over the markers and its
  // tool's button, its modes reach the frame's buttons and its toolbar
  // check marks the frame's menu; a deactivated window's tool button comes
  // up.
  virtual void MDIActivated(platform::TForm* Previous, platform::TForm* Current);

  // The box whose scroll bars move over the view.
  platform::TScrollBox* Box = nullptr;
  // Menus and items (names as the frame and tests use them).
  platform::TMainMenu* MainMenu = nullptr;
  platform::TMenuItem *Warstwy1 = nullptr, *Eksplorator = nullptr, *UstalWarstwe = nullptr,
                      *AktywujWarstwe = nullptr;
  platform::TMenuItem *EdycjaMenu = nullptr, *Cofnij = nullptr, *Ponow = nullptr, *Informacja = nullptr,
                      *Linia = nullptr, *LiniaCiagla = nullptr, *Okrag = nullptr, *Tekst = nullptr,
                      *Symbol = nullptr, *Generator = nullptr, *Punkt = nullptr, *Czolowka = nullptr,
                      *CzolowkaWskaz = nullptr, *Usun = nullptr, *UsunObszar = nullptr,
                      *ModyfikacjaParametrow = nullptr, *ModyfikacjaPozycji = nullptr,
                      *ModyfikacjaWezla = nullptr, *Przenies = nullptr, *Kopiuj = nullptr, *Powiel = nullptr,
                      *TestKonwersji = nullptr, *ShowEdycjaToolbar = nullptr;
  platform::TMenuItem *BlokMenu = nullptr, *BlokDodaj = nullptr, *BlokDodajObszar = nullptr,
                      *BlokDodajAktywny = nullptr, *BlokDodajZamkniety = nullptr,
                      *BlokDodajWielokat = nullptr, *BlokDodajFiltr = nullptr, *BlokUsun = nullptr,
                      *BlokUsunObszar = nullptr, *BlokUsunAktywny = nullptr, *BlokUsunZamkniety = nullptr,
                      *BlokUsunWielokat = nullptr, *BlokUsunFiltr = nullptr, *BlokPunkt = nullptr,
                      *BlokPolacz = nullptr, *BlokTopologia = nullptr, *ShowBlockToolbar = nullptr;
  platform::TMenuItem* ObiektyMenu = nullptr;
  platform::TMenuItem *SkalaMenu = nullptr, *PowiekszObszar = nullptr, *Calosc = nullptr, *Poprzedni = nullptr,
                      *Przesun = nullptr, *Zbliz = nullptr, *Oddal = nullptr, *Powieksz = nullptr,
                      *Pomniejsz = nullptr, *ShowZoomToolbar = nullptr;
  platform::TMenuItem *PomiaryMenu = nullptr, *Dlugosc = nullptr, *Odleglosc = nullptr, *Powierzchnia = nullptr,
                      *ShowPomiaryToolBar = nullptr;
  platform::TMenuItem *MapaMenu = nullptr, *Ustawienia = nullptr, *Wyrysy = nullptr, *Skrecenie = nullptr,
                      *Markery = nullptr, *DigitizerMenu = nullptr, *ListwyMenu = nullptr,
                      *ShowRulerToolbar = nullptr, *ShowMarkersToolbar = nullptr, *ShowToolbar = nullptr,
                      *PokalistwDigitizer1 = nullptr, *WaitRedraw = nullptr;
  platform::TMenuItem *ProstokatMenu = nullptr, *WielokatMenu = nullptr;
  // "Marker &1" .. "Marker &4": the commands of the view's point markers.
  platform::TMenuItem* MarkerMenus[4] = {};

  // The mode pop-ups (radio items; the checked one is the mode).
  platform::TPopupMenu *PrintPopup = nullptr, *PowierzchniaPop = nullptr, *BlockAddPopUp = nullptr,
                       *BlockDelPopUp = nullptr, *CopyPopup = nullptr, *ModifyPositionPopup = nullptr,
                       *UstalWarstwePopup = nullptr, *czolowkaPopUp = nullptr;
  platform::TPopupMenu *RectMarkerPopUp = nullptr, *PolygonMarkerPopup = nullptr, *SkalaPopUpMenu = nullptr;

protected:
  std::intptr_t HandleMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) override;
  void DoClose(platform::TCloseAction& Action) override;
  // A closed window is hidden before it is freed: the frame's controls
  // follow at once.
  void DoHide() override;

private:
  // A tool command: the mode (Popup's item Mode and the frame's setter,
  // when given), the view command, then Button bound to the new tool (and
  // recorded as the view's tool button when ToolButton).
  void RunToolCommand(const std::function<void()>& Command, TToolbarButton* Button, bool ToolButton);
  // A command that does its work at once: Button (may be none) comes up.
  void RunAtOnce(const std::function<void()>& Command, TToolbarButton* Button);
  void SetMode(platform::TPopupMenu* Popup, int Mode);
  // A toolbar item toggled by the user.
  void ToolbarItemClick(platform::TMenuItem& Item, TToolbar* Bar);
  platform::TMenuItem* ToolbarItemFor(const TToolbar& Bar) const;
  TToolbar* ToolbarFor(const platform::TMenuItem& Item) const;
  void BuildMenus();
  void BuildPopups();
  // The marker commands into Menu (the submenu or a pop-up's items).
  void FillRectMarkerMenu(platform::TMenuItem& Menu);
  void FillPolygonMarkerMenu(platform::TMenuItem& Menu);
  // The items of "Marker &<Index + 1>": each sends its tag as the command to
  // the view's point marker Index; the items are enabled as the marker
  // allows when the menu opens.
  void FillPointMarkerMenu(platform::TMenuItem& Menu, int Index);
  void ApplyReadiness();
  void LoadLayers(TGrupaWarstw& Group);
  // Next, posted to run later (none: null).
  std::unique_ptr<TDeferredOperation> NextItemRun(TAVMenuItemBase* Next);

  TMainFormImp& frame_;
  std::unique_ptr<TTvView> view_;
  std::vector<std::pair<platform::TMenuItem*, TDocCommand>> guarded_;
  std::deque<std::unique_ptr<TDeferredOperation>> deferred_;
  std::vector<std::string> loadProblems_;
  std::shared_ptr<bool> alive_;
};

// The message a view posts to its window with a deferred operation (1025).
inline constexpr std::uint32_t kMsgDeferred = platform::WM_USER + 1;
