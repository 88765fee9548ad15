// The layer panel "Eksplorator": the non-modal window in which the user sees
// the layer tree of the active map document, ticks nodes, shows and hides
// them, edits their colours, line kinds, widths, italics and grid scales,
// makes a sublayer the active one, reorders nodes by dragging and starts the
// operations on whole layers (load, unload, restore, save, re-index,
// statistics, archive, default order, marking, emptying, listing; their
// bodies are in layerpanelops.cpp).
//
// Ticked mode: while at least one node is ticked (bit 31 of the ticked kind
// mask), every property change and every operation applies to the ticked
// nodes walked from the root instead of the selected node.
//
// The panel holds no layer data: changes go to the layer nodes through their
// operations and the walkers of the layer model, redraws are asked of the
// view. There is at most one panel; the main frame creates it, points it at
// the active document's view and forgets it when it goes.
//
// Also here: the view-background source of the header dialogs over the view
// settings (TViewBackground).
//
// GUI thread only. The panel owns its controls and the walkers it runs; it
// does not own the view or the layer nodes its tree items point at.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "layerui/treeform.h"
#include "layers/dialogs/sublayerdlg.h"
#include "layers/tree/treehost.h"

namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TLabel;
class TPageControl;
class TPanel;
class TRadioButton;
class TSaveDialog;
class TSpeedButton;
class TTabSheet;
class TTreeNode;
enum class TCloseAction;
}  // namespace platform
class TKrzyz;
class TToolbarButton;
class TSpecialLine;
class TTvView;
class TUpdateWarstwaI;
class TWarstwaOgolna;

// The view's background colour and the change notice of the view settings,
// over the global view settings group.
class TViewBackground : public TViewBackgroundI {
 public:
  std::uint32_t KolorTla() const override;
  int Subscribe(std::function<void()> Changed) override;
  void Unsubscribe(int Token) override;
};

// Bits of the ticked kind mask and of the nodes' kind masks the pages follow.
inline constexpr std::uint32_t kTickedBit = 0x80000000u;

// The pages of the panel, in their order.
enum class TPanelPage { Linie, Text, Connections, Points, Texts, Info, Grid, Names, Raster, FilledArea, Count };
// Whether the page is shown for a kind mask (bit 31 set: ticked mode).
bool PanelPageShown(TPanelPage Page, std::uint32_t Mask);

class TWarstwyControl : public TTreeForm, public TLayerPanelI {
 public:
  TWarstwyControl();
  ~TWarstwyControl() override;

  // --- Called by the main frame ---
  // Switches the panel to View (none: an empty tree); the old view keeps the
  // selected node for next time.
  void SetView(TTvView* View);
  TTvView* View() const { return view_; }
  // Rebuilds the tree of the current view.
  void RefreshTree();
  // Repaints the tree and refreshes the controls for the selected node.
  void UpdateControls();
  // Starts the "Ustal warstwę" tool; Button shows pressed while it runs
  // (none: the panel's own).
  void FindWarstwaClick(TToolbarButton* Button);
  // Called when the panel goes (freed or closed for good).
  std::function<void()> OnGone;

  // --- TLayerPanelI ---
  void NodeChanged(TWarstwaOgolna* Node, bool Queue) override;

  // --- State ---
  TWarstwaOgolna* SelectedNode() const;
  std::uint32_t TickedMask() const { return tickedMask_; }
  bool Ticked() const { return (tickedMask_ & kTickedBit) != 0; }
  bool RedrawPending() const { return redrawPending_; }
  bool Updating() const { return updating_; }
  bool PickToolRunning() const { return pickTool_; }
  bool StateOnDate() const { return stateOnDate_; }
  std::uint32_t Date() const { return date_; }
  void SetStateOnDate(bool On) { stateOnDate_ = On; }
  void SetDate(std::uint32_t Date) { date_ = Date; }
  void SetPickToolRunning(bool On) { pickTool_ = On; }
  void SetRedrawPending(bool On) { redrawPending_ = On; }

  // --- Shown node and ticks ---
  // Fills the controls from the selected node (nothing without one).
  void ShowSelected();
  // Ticks or unticks Item as the right button and Insert do.
  void TickItem(platform::TTreeNode* Item);
  // Insert on the selected item: ticks it and moves to the next visible one.
  void TickSelectedAndMove();
  // The controls that follow the ticked mode: the grayed visibility box, the
  // pages and "Usuń zaznaczenie".
  void UpdateTickedControls();
  // Clears the ticked kind mask and updates the ticked-state controls.
  void ClearTickedMask();
  // Recomputes the ticked kind mask from the view's root.
  void RecomputeTickedMask();
  // Which pages show now.
  bool PageShown(TPanelPage Page) const;

  // --- Property changes ---
  // Runs Walker in ticked mode over the root, otherwise on the selected node;
  // frees it, flushes a pending redraw when "Przerysuj natychmiast" is
  // ticked, and clears the ticks when the walker asked for it and the panel
  // setting "UsuwajSelekcje" is on.
  void RunWalker(std::unique_ptr<TUpdateWarstwaI> Walker);
  // Starts a pending full redraw when "Przerysuj natychmiast" is ticked.
  void FlushRedraw();
  void WWidocznaClick();
  void SetActClick();
  void WEditLClick();
  // Colour of a kind (TTypKolorUpdate with KindMask; 0: TKolorUpdate).
  void ApplyColour(std::uint32_t Colour, std::uint32_t KindMask);
  void LineTypeChange(platform::TComboBox& Combo);
  void WidthClick(std::uint8_t Width);
  void LotsThickClick(bool Thick);
  // The sample label gains or loses italics (while the panel is being
  // filled only when WhileUpdating), then the ticked nodes follow.
  void ItalicClick(platform::TLabel& Sample, bool Italic, bool WhileUpdating);
  void GridScaleChange(int Index);
  // The colour a colour control starts at: the sample's outside ticked
  // mode, the last chosen in ticked mode.
  std::uint32_t StartColour(std::uint32_t Sample) const;
  // Asks the colour dialog; false when cancelled.
  bool PickColour(std::uint32_t Start, std::uint32_t& Colour);

  // --- Tree events ---
  // Whether Dragged may be dropped on Target: on its parent or a sibling.
  static bool CanDrop(const platform::TTreeNode* Dragged, const platform::TTreeNode* Target);
  // Drops Dragged on Target: on the parent to the end of the siblings, on a
  // sibling before it; the layer node moves in its group. False: refused.
  bool DropNode(platform::TTreeNode* Dragged, platform::TTreeNode* Target);
  // The hint for the item under the mouse (empty for none).
  static std::string HintFor(const platform::TTreeNode* Item);

  // --- "Ustal warstwę" ---
  // Starts the view's pick tool in the pick-tool mode, its hint saying what
  // to point at, with OnPoint as its point callback (the button's click and
  // its right button alike).
  void StartPickTool(bool (TWarstwyControl::*OnPoint)(TKrzyz& Tool));
  // The point callbacks of the pick tool: true ends the tool.
  bool SelectPickedLayer(TKrzyz& Tool);
  bool TickPickedLayer(TKrzyz& Tool);
  void PickEnded();
  // Selects the item of Node, showing and repainting the panel.
  void SelectNodeItem(TWarstwaOgolna* Node);

  // --- Operations on whole layers (layerpanelops.cpp) ---
  // Asks to save the chosen layers first when one of them changed (Loading:
  // the load question with OK and Cancel, else the unload one with Yes, No
  // and Cancel). False: cancelled, the operation ends without a message.
  bool AskSaveFirst(bool Loading);
  void LoadAllClick();          // SpeedButton2 "Odczytaj całość"
  void LoadExtentClick();       // SpeedButton3 "Odczytaj według pierwotnego"
  void LoadPickedClick();       // SpeedButton4 "Odczytaj według wskazanego"
  bool LoadInPickedRect(TKrzyz& Tool);
  void RectPickEnded();
  void UnloadClick();           // SpeedButton1 "Wyrzuć z pamięci"
  void RestoreOriginalClick();  // SpeedButton5 "Przywróć wartości początkowe"
  void DelSelectionsClick();    // DelSelections "Usuń zaznaczenie"
  void SaveClick();             // SaveSB "Zachowaj"
  void SaveAllClick();          // SpeedButton6 "Zachowaj wszystkie warstwy"
  void ReIndexClick();          // ReIndex "Indeksowanie"
  void ArchiwumClick();         // ArchiwumSB "Stan na dzień"
  void DeleteArchiveClick();    // SpeedButton10 "Usuń z archiwum"
  void StatLoadedClick();       // SpeedButton8 "Statystyka elementów odczytanych"
  void StatAllClick();          // SpeedButton9 "Statystyka wszystkich elementów"
  void DefaultOrderClick();     // SpeedButton11 "Przywróć domyślną kolejność"
  void HelpClick();             // SpeedButton7 "Pomoc"
  void MarkElementsClick();     // SpeedButton12 "Zaznacz elementy na warstwach"
  void UnmarkElementsClick();   // SpeedButton13 "Usuń zaznaczenie na warstwach"
  void ClearLayersClick();      // SpeedButton14 "Usuń zawartość warstw"
  void ListLayersClick();       // SpeedButton15 "Lista warstw"
  void TransformClick();        // TransformSB "Transformacja współrzędnych"
  // The finish of every load: ticks cleared when configured, the document
  // told, the pending redraw dropped on the view's first zoom to all data and
  // flushed otherwise, the tree repainted.
  void FinishLoad();

  // --- Controls (the layer nodes' ShowInfo writes some of them) ---
  platform::TCheckBox* WWidoczna = nullptr;
  platform::TCheckBox* ImmRedraw = nullptr;
  platform::TPanel* WarstwaKolor = nullptr;
  platform::TLabel* KolorL = nullptr;
  platform::TPageControl* Pages = nullptr;
  platform::TTabSheet* ShLinie = nullptr;
  platform::TTabSheet* ShText = nullptr;
  platform::TTabSheet* JnConnections = nullptr;
  platform::TTabSheet* JnPoints = nullptr;
  platform::TTabSheet* JnTexts = nullptr;
  platform::TTabSheet* Info = nullptr;
  platform::TTabSheet* grdGrid = nullptr;
  platform::TTabSheet* grdNames = nullptr;
  platform::TTabSheet* Raster = nullptr;
  platform::TTabSheet* FilledArea = nullptr;
  // "Liniowa"
  platform::TPanel* WTypLiniP = nullptr;
  TSpecialLine* WTypLini = nullptr;
  platform::TComboBox* WTypLiniNazwa = nullptr;
  platform::TRadioButton *WWidthC = nullptr, *WWidthD = nullptr, *WWidthG = nullptr;
  // "Tekstowa"
  platform::TPanel* WTypTextuP = nullptr;
  platform::TLabel* WTypTextu = nullptr;
  platform::TCheckBox* WTextItalic = nullptr;
  // "Połączenia"
  platform::TPanel* JnTypLiniP = nullptr;
  TSpecialLine* JnTypLini = nullptr;
  platform::TComboBox* JnTypLiniNazwa = nullptr;
  platform::TRadioButton *JnWidthC = nullptr, *JnWidthG = nullptr;
  // "Punkty"
  platform::TPanel* Panel4 = nullptr;
  platform::TPanel* JnTypPunktu = nullptr;
  // "Opisy"
  platform::TPanel* Panel2 = nullptr;
  platform::TLabel* JnTypTextu = nullptr;
  platform::TCheckBox* JnTextItalic = nullptr;
  // "Info"
  platform::TLabel* FullName = nullptr;
  platform::TLabel *I1c = nullptr, *I1v = nullptr, *I2c = nullptr, *I2v = nullptr, *I3c = nullptr,
                   *I3v = nullptr;
  platform::TButton* WEditL = nullptr;
  // "Sekcje/Krzyże"
  platform::TPanel* grdLineP = nullptr;
  TSpecialLine* grdLine = nullptr;
  platform::TComboBox* grdLineName = nullptr;
  platform::TRadioButton *grdLineC = nullptr, *grdLineG = nullptr;
  platform::TComboBox* grdScale = nullptr;
  // "Godła"
  platform::TPanel* grdNameP = nullptr;
  platform::TLabel* grdName = nullptr;
  platform::TCheckBox* grdNameItalic = nullptr;
  platform::TComboBox* grdGodloScale = nullptr;
  // "Raster"
  platform::TPanel* RasterColorP = nullptr;
  platform::TPanel* RasterColor = nullptr;
  // The button panel.
  platform::TPanel* ButtonPanel = nullptr;
  platform::TSpeedButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
                         *SpeedButton4 = nullptr, *SpeedButton5 = nullptr, *SpeedButton6 = nullptr,
                         *SpeedButton7 = nullptr, *SpeedButton8 = nullptr, *SpeedButton9 = nullptr,
                         *SpeedButton10 = nullptr, *SpeedButton11 = nullptr, *SpeedButton12 = nullptr,
                         *SpeedButton13 = nullptr, *SpeedButton14 = nullptr, *SpeedButton15 = nullptr;
  platform::TSpeedButton *SaveSB = nullptr, *ReIndex = nullptr, *ArchiwumSB = nullptr,
                         *TransformSB = nullptr, *SetAct = nullptr, *DelSelections = nullptr;
  TToolbarButton* FindWarstwa = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TColorDialog* ColorDialog = nullptr;
  platform::TSaveDialog* PrintWarstwyparamsD = nullptr;

  // Refused while the pick tool waits for a point.
  bool CloseQuery() override;

 protected:
  void DoClose(platform::TCloseAction& Action) override;

 private:
  void BuildControls();
  void BuildPages();
  void BuildButtons();
  void PaintSamples();
  void ShowInfoRecord(const TLayerInfo& Info);
  // The scales of the sheet sections in Box, the node's selected.
  void ShowGridScales(platform::TComboBox& Box, const TLayerInfo& I);
  void ApplyPages(std::uint32_t Mask);
  void Gone();

  TTvView* view_ = nullptr;
  std::uint32_t tickedMask_ = 0;
  bool redrawPending_ = false;
  bool updating_ = false;
  bool visGrayed_ = false;  // the visibility box shows a visible group
  bool pickTool_ = false;
  bool stateOnDate_ = false;
  std::uint32_t date_ = 0;
  std::uint32_t lastColour_ = 0;
  int cfgToken_ = -1;
  bool gone_ = false;
};

// Carried from one panel to the next within a run of the program.
struct TLayerPanelCarry {
  bool ImmRedraw = true;
  bool StateOnDate = false;
  std::uint32_t Date = 0;  // 0: the moment of program start, taken at first use
};
TLayerPanelCarry& LayerPanelCarry();
