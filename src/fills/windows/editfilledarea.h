// "Edycja szrafury <title>" (TEditFilledArea): the edit window of one
// hatched-area set, a window that stays on top of the map. It shows the
// set's palette (one row per used colour slot), adds, recolours, renames and
// removes colours, and drives picking tools on the map view: a polygon is
// added around a picked point (the closed area of the sublayer, the layer or
// all layers, as the button's menu says) or from the points of the view's
// own marker, its parameters set in TPolygonParamWnd; polygons are found,
// modified, removed and restored (the removed ones stay restorable until the
// window closes or their colour goes).
//
// Tools: the four toggle buttons Find, ModifyPolygonBtn, AddPolygonBtn and
// RemovePolygonBtn are one group, at most one down. A button put down
// installs a point-picking tool on the view; the tool keeps picking until
// it ends, and its end (another tool, a cancelled pick, the view's reset)
// puts the button up. Putting a button up, another button down, or the
// window's close resets the view's tool, so no tool of the window outlives
// its button.
//
// Threads and drawing: GUI thread only. The set's slots and polygon list are
// changed under the set's draw lock (never while a drawing of it runs);
// every change of what is drawn marks the view's back buffer stale and asks
// the view for a redraw (the set's queued redraw, or a full one where a
// polygon leaves the map or a hatch changes).
//
// Ownership: ShowEditWindow makes the window, owned by the application's
// forms (ApplicationForms); it frees itself when closed. The set and the
// view are not owned: the set's EditWindow field points at the window while
// it lives, and CloseEditWindow (the set's group layer before the set goes,
// or the set itself as it goes) closes it. The window owns its removed
// polygons.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "platform/gui/forms/forms.h"

class TFilledArea;
class TFilledPolygon;
class TKrzyz;
class TTvView;
class TFillColourViewer;
namespace platform {
class TColorDialog;
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
}  // namespace platform

inline constexpr char kEditFilledAreaCaption[] = "Edycja szrafury ";
inline constexpr int kEditFilledAreaHelp = 6451;
inline constexpr char kNoMoreColours[] = "Nie można dodawać więcej kolorów";
inline constexpr char kColourInUse[] = "Nie można usunąć tego koloru ponieważ jest używany";
inline constexpr char kPickPolygonPrompt[] = "Wskaż zaszrafurowany obszar";
inline constexpr char kPickRemovePrompt[] = "Wskaż zaszrafurowany obszar do usunięcia";
inline constexpr char kPickAreaPrompt[] = "Wskaż obszar do zaszrafurowania";
inline constexpr char kSearchingArea[] = "Szukanie zamkniętej powierzchni";

class TEditFilledArea : public platform::TForm {
 public:
  // Caption "Edycja szrafury " and the set's title; the rows of the used
  // colours; AddPolygonBtn enabled when there is a row.
  TEditFilledArea(TFilledArea& Set, TTvView& View);
  ~TEditFilledArea() override;

  // One row per used colour slot in slot order (row 1 at least, empty when
  // none is used); HasRows tells whether there is one.
  void FillColorRows();
  // A closed ring of the n world points (the first repeated at the end),
  // with the selected row's colour, given its parameters in the dialog; on
  // OK appended to the set and drawn.
  void AddPolygonFromPoints(const std::vector<TRealPoint>& Points);

  // --- Colours ---
  void AddClick();
  void RemoveClick();
  void ColorClick();
  void DescrClick();
  // --- Polygons ---
  void FindClick();
  void ModifyPolygonBtnClick();
  void AddPolygonBtnClick();
  // The right button: MarkerAdd enabled when the view's marker holds
  // points, then the menu under the pointer.
  void AddPolygonBtnMouseDown(platform::TMouseButton Button, int X, int Y);
  void PolygonMenuClick(platform::TMenuItem& Item);
  void RemovePolygonBtnClick();
  void UndoBtnClick();
  void HelpBtnClick();

  // The picks of the tools, at world point P (what the tools call).
  void FindAt(const TRealPoint& P);
  void ModifyAt(const TRealPoint& P);
  void RemoveAt(const TRealPoint& P);
  void AddAt(const TRealPoint& P);

  // The colour slot of the selected row (-1: none).
  int SelectedSlot() const;
  // Selects the row of Slot (nothing when it has none).
  void SelectSlot(int Slot);
  // The points of the view's own marker, in order (none: empty).
  std::vector<TRealPoint> MarkerPoints() const;

  // The set or its view goes: the window lets go of both (resetting no
  // tool of a view that is going) and frees itself later.
  void Detach();

  TFilledArea* Set() const { return set_; }
  TTvView* View() const { return view_; }

  platform::TSpeedButton* Add = nullptr;
  platform::TSpeedButton* Remove = nullptr;
  platform::TSpeedButton* Color = nullptr;
  platform::TSpeedButton* Descr = nullptr;
  platform::TSpeedButton* Find = nullptr;
  platform::TSpeedButton* ModifyPolygonBtn = nullptr;
  platform::TSpeedButton* AddPolygonBtn = nullptr;
  platform::TSpeedButton* RemovePolygonBtn = nullptr;
  platform::TSpeedButton* UndoBtn = nullptr;
  platform::TSpeedButton* HelpBtn = nullptr;
  TFillColourViewer* Viewer = nullptr;
  platform::TColorDialog* ColorDialog = nullptr;
  platform::TPopupMenu* AddPolygonMenu = nullptr;
  platform::TMenuItem* SubLayerAdd = nullptr;
  platform::TMenuItem* LayerAdd = nullptr;
  platform::TMenuItem* AllLayerAdd = nullptr;
  platform::TMenuItem* MarkerAdd = nullptr;

  bool HasRows = false;
  // Picks that found no polygon for Find, each answered by the sound
  // signal.
  int Signals = 0;
  // The removed polygons, newest last.
  std::vector<std::unique_ptr<TFilledPolygon>> Removed;

 protected:
  void DoClose(platform::TCloseAction& Action) override;

 private:
  // Installs the picking tool of Button (down) with Prompt and Pick.
  void StartPicking(platform::TSpeedButton& Button, const char* Prompt,
                    void (TEditFilledArea::*Pick)(const TRealPoint&));
  // The view's tool reset when one of the window's buttons is down.
  void ReleaseTools();
  // Back buffer stale, then the set's queued redraw (or a full one).
  void Redraw(bool Full);
  void SelectRow(int Row);
  // The tool's end: the button it holds goes up (the tool does it), the
  // window forgets the tool.
  void ToolEnded(TKrzyz* Tool);

  TFilledArea* set_;
  TTvView* view_;
  // The tool the window installed (the view owns it), null when none.
  TKrzyz* tool_ = nullptr;
  // Alive while the window is: the tools' callbacks check it.
  std::shared_ptr<TEditFilledArea*> self_ = std::make_shared<TEditFilledArea*>(this);
};

// The set's edit window, made when it has none (on View) and shown.
TEditFilledArea& ShowEditWindow(TFilledArea& Set, TTvView& View);
// Closes the set's edit window when it has one (its tools released).
void CloseEditWindow(TFilledArea& Set);
