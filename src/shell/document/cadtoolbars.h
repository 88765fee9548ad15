// The main form's cadastral toolbars: nine toolbars in the top dock (hidden
// at start, each with its docking row) and four buttons added to the frame's
// main toolbar. Every one of their buttons has the same click handler
// (ButtonClick), told apart by its Tag, which turns a click into a command
// of the active document window's cadastral view (cadastral.h). Around the
// dispatch: the button groups by index that the document windows save and
// restore, the enabling of the buttons for the active document
// (UpdateSpeedButtons), the showing and hiding of the toolbars a document
// window asks for (ArrangeToolbars), the query-interface list with the hints
// of its two buttons, the right-button pop-ups of three buttons, the
// active-survey-document panel and the record of an interface program that
// announced itself (message 1104).
//
// TMainForm derives from this class besides the frame: the names of the
// toolbars and buttons are the main form's. GUI thread only. The frame owns
// every toolbar, button and list made here (as its components); this part
// owns the interface glyphs' image list. Not owned: the frame, the
// interface descriptors the list items refer to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "interfaces/interfdescr.h"
#include "interfaces/interfindescr.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/imagelist.h"
#include "shell/document/cadastral.h"

class TMainFormImp;
class TProcesses;
class TTvView;

// How a cadastral button behaves: push (no group), toggle (its group may be
// all up) or choice (one of its group is down).
enum class TCadButtonKind { Push, Toggle, Choice };

// One button of the cadastral tables.
struct TCadButtonDef {
  const char* Name;
  int Tag;
  TCadButtonKind Kind;
  int Group;  // group index (0 for a push button)
  const char* Hint;
};
// One cadastral toolbar: name, caption, docking row at start, its buttons.
struct TCadToolbarDef {
  TCadToolbar Which;
  const char* Name;
  const char* Caption;
  int Row;
  std::vector<TCadButtonDef> Buttons;
};
// The nine toolbars, in the order of TCadToolbar.
const std::vector<TCadToolbarDef>& CadToolbarDefs();
// The four buttons of the main toolbar (501-504).
const std::vector<TCadButtonDef>& MainToolbarCadButtons();

// Tags whose button becomes the view's current tool button (Enter in the
// idle view presses it again).
bool IsRememberedToolTag(int Tag);

// The hint suffix of the interface button.
inline constexpr const char* kInterHintSuffix = " (Prawy przycisk myszy - zmiana sposobu zaznaczania)";
// The hints of the two interface buttons for an item kind (1 parcels, 2
// points, 3 texts); false for any other kind.
bool InterfaceHints(int Kind, std::string& InterHint, std::string& InterFinishHint);

class TCadToolbars : public TCadastralToolsI {
 public:
  // Builds the toolbars and buttons on Frame (its top dock and main
  // toolbar); all buttons disabled, the three "whole numbers" choices down.
  explicit TCadToolbars(TMainFormImp& Frame);
  ~TCadToolbars() override;
  TCadToolbars(const TCadToolbars&) = delete;
  TCadToolbars& operator=(const TCadToolbars&) = delete;

  // --- Button groups (1-based; null outside the group) ---
  TToolbarButton* PointButton(int Index) const override;
  TToolbarButton* LotButton(int Index) const override;
  TToolbarButton* LotEditButton(int Index) const override;
  TToolbarButton* LandButton(int Index) const override;
  TToolbarButton* ObjectButton(int Index) const override;
  TToolbarButton* CoordButton(int Index) const override;
  TToolbarButton* LotNameButton(int Index) const override;
  TToolbarButton* DscrRasterButton() const override { return DscrRasterShowValues; }
  void SetDscrRasterEditEnabled(bool Enabled) override;
  std::string DscrRasterReferenceText() const override;
  void ShowDscrRasterValues(const std::string& Value, const std::string& Difference) override;
  TToolbar* CadToolbar(TCadToolbar Which) const override;
  platform::TComboBox* InterfacesList() const override { return Interfaces; }
  TToolbarButton* InterButton() const override { return Inter; }
  TToolbarButton* InterFinishButton() const override { return InterFinish; }
  void SetActiveOperatCaption(const std::string& Caption) override;
  // The button with Tag among the cadastral ones (null: none).
  TToolbarButton* CadButtonByTag(int Tag) const;

  // --- Dispatch ---
  void ButtonClick(TToolbarButton& Button) override;

  // --- Tool states ---
  void UpdateSpeedButtons(bool Closing) override;
  // Records Bar as to be shown (Checked) or hidden; the frame's
  // SetMenuItemChecked override calls it after the check mark.
  void RecordToolbar(TToolbar& Bar, bool Checked);
  void ArrangeToolbars() override;
  // The toolbars recorded and not yet arranged.
  const std::vector<TToolbar*>& ToolbarsToShow() const { return toShow_; }
  const std::vector<TToolbar*>& ToolbarsToHide() const { return toHide_; }
  // The part of the frame's rules for the main toolbar's four buttons, and
  // Inter and InterFinish (usable with an active document).
  void UpdateCadastralControls();

  // --- Interfaces ---
  // Refills the list: the interface libraries of class 1, then the
  // configured query interfaces, the first one chosen; Inter and
  // InterFinish enabled with a non-empty list and an active document.
  void FillInterfacesCombo(const std::vector<std::unique_ptr<TInterfInDescr>>& Dlls,
                           const TInterfaceQList& Queries);
  // Item kind of the chosen interface (0: none chosen).
  int ChosenInterfaceKind() const;
  // Inter and InterFinish are usable: an active document (not closing) and
  // a chosen interface of a kind a document window can run.
  bool InterfaceButtonsUsable(bool Closing) const;
  // Enables or disables Inter and InterFinish together by
  // InterfaceButtonsUsable.
  void EnableInterfaceButtons(bool Closing);
  // The hints of Inter and InterFinish for the chosen interface's kind
  // (kept for a kind no builder serves).
  void UpdateInterfaceHints();
  void InterfacesChange();
  void InterToolbarRecreating();
  void InterToolbarRecreated();
  // The image list of the picking modes shown on Inter (0 pointing, 1 with
  // neighbours, 2 area).
  const platform::TImageList& InterfQImList() const { return *interfQImList_; }
  // Inter shows image Index of that list.
  void SetInterGlyph(int Index) override;
  // The image list of the ways of choosing objects for an object interface
  // (SelObjectImList: 0 all objects, 1 the active object, 2 an area, 3 the
  // rectangle marker, 4 the any-area marker), shown on SelectObject.
  const platform::TImageList& SelObjectImList() const { return *selObjectImList_; }
  void SetSelObjectGlyph(int Index) override;

  // --- Right-button pop-ups, the survey-document panel ---
  void InterMouseDown(platform::TMouseButton Button, int X, int Y);
  void SelectObjectMouseDown(platform::TMouseButton Button, int X, int Y);
  void GetCoordBtnMouseDown(platform::TMouseButton Button, int X, int Y);
  void ActiveOperatClick();


  // Toolbars.
  TToolbar *ObjectToolbar = nullptr, *LotToolbar = nullptr, *InterToolbar = nullptr, *PointToolbar = nullptr,
           *LandToolbar = nullptr, *ActiveOperatToolbar = nullptr, *DscrRasterToolbar = nullptr,
           *EditLotToolbar = nullptr, *LotNamesToolbar = nullptr;
  // Points.
  TToolbarButton *ShowPoint = nullptr, *ShowStabPoint = nullptr, *ShowPointName = nullptr,
                 *ShowOsnowaName = nullptr, *WholePointName = nullptr, *PointNumber = nullptr,
                 *CutPointNumber = nullptr, *InfoPoint = nullptr, *PointEdit = nullptr, *AddPoint = nullptr,
                 *MovePointName = nullptr, *PointEditWsp = nullptr;
  // Parcels.
  TToolbarButton *ShowConnections = nullptr, *ShowLotName = nullptr, *WholeLotName = nullptr,
                 *LotNumber = nullptr, *CutLotNumber = nullptr, *InfoLot = nullptr, *MoveLotName = nullptr,
                 *LandLotName = nullptr;
  // Contours.
  TToolbarButton *ShowLandConnections = nullptr, *ShowLandLotName = nullptr, *ShowLandPoint = nullptr,
                 *ShowLandPointName = nullptr, *WholeLandLotName = nullptr, *CutLandLotNumber = nullptr,
                 *LandLandLotName = nullptr, *InfoLand = nullptr;
  // Objects.
  TToolbarButton *OpenObjects = nullptr, *ActiveObject = nullptr, *InfoObject = nullptr, *NextObject = nullptr,
                 *PrevObject = nullptr, *DeepSubObject = nullptr, *DeactiveObject = nullptr,
                 *ActiveObjectByNumber = nullptr, *MarkObject = nullptr, *IntMarkObject = nullptr,
                 *ActiveAreaObject = nullptr, *AncestorObject = nullptr, *EditObject = nullptr,
                 *DeleteObject = nullptr, *AddObject = nullptr, *CanRunInterface = nullptr,
                 *SelectObject = nullptr;
  // Parcel editing.
  TToolbarButton *SelAll = nullptr, *SelRect = nullptr, *UnSel = nullptr, *CloseEdit = nullptr,
                 *AddLotName = nullptr, *DelLotName = nullptr, *MoveEditLotName = nullptr,
                 *AddByNumbers = nullptr, *DeleteByNumbers = nullptr, *AddByMouse = nullptr,
                 *DeleteByMouse = nullptr, *AddChainByMouse = nullptr, *OpenEdit = nullptr, *CheckArea = nullptr,
                 *ModifyConnection = nullptr, *UndoDelete = nullptr, *SelByWindow = nullptr,
                 *SelByMouse = nullptr, *DivideConnection = nullptr, *DivideLot = nullptr,
                 *ReplaceLotName = nullptr;
  // Placed parcel numbers.
  TToolbarButton *AddLotNameP = nullptr, *MoveLotNameP = nullptr, *DelLotNameP = nullptr,
                 *DelAllLotNamesP = nullptr, *ShowLotNamesP = nullptr, *SelectBase = nullptr;
  // Interfaces, descriptive raster, main toolbar.
  TToolbarButton *Inter = nullptr, *InterFinish = nullptr, *DscrRasterShowValues = nullptr;
  TToolbarButton *SelectLot = nullptr, *Raster = nullptr, *FilledArea = nullptr, *GetCoordBtn = nullptr;
  platform::TComboBox* Interfaces = nullptr;
  platform::TPanel* ActiveOperat = nullptr;
  platform::TEdit* DscrRasterValueDiffEdit = nullptr;
  // The value of the descriptive raster under the cursor, and that value
  // less the reference height of DscrRasterValueDiffEdit.
  platform::TPanel *DscrRasterValue = nullptr, *DscrRasterValueDiff = nullptr;

 protected:
  // The active document's map view and cadastral window (null: none).
  TTvView* ActiveView() const;
  TCadastralWindowI* ActiveCadastralWindow() const;
  // The active document's cadastral side (the null stand-in without one).
  TCadastralViewI& ActiveCadastral() const;
  bool HasActiveDocument() const;

 private:
  TToolbarButton* MakeCadButton(TToolbar* Bar, const TCadButtonDef& Def);
  void RunCommand(TToolbarButton& Button, TCadastralViewI& View);
  void EnableParcelButtons(bool Value, bool Closing, bool HasContours);
  platform::TGdiPoint ScreenPoint(const TToolbarButton& Button, int X, int Y) const;

  TMainFormImp& frame_;
  std::vector<TToolbarButton*> byTag_;  // index Tag - 100, up to 504
  std::vector<TToolbar*> toShow_;
  std::vector<TToolbar*> toHide_;
  int rememberedInterface_ = -1;
  std::unique_ptr<platform::TImageList> interfQImList_;
  std::unique_ptr<platform::TImageList> selObjectImList_;
  // What the interface list's items refer to.
  std::vector<std::unique_ptr<TInterfaceChoice>> choices_;
};
