// The hatched-areas manager window "Szrafury" of one cadastral view
// (TFillWnd). It lists the loaded sets of the view's group layer "Szrafury"
// (title, "Widoczność", "Edytowana") and works on them: a new set from the
// chosen source ("[Szrafury]" opens a fill file, "[Pusta szrafura]" makes an
// empty set under a typed title), removing, showing and hiding a set, its
// colours, styles and legend, editing it on the map, drawing it over the
// others, saving one set in place (Shift) or several into a new file, and
// redrawing the map. Ctrl+1 to Ctrl+7 work as the buttons Add, Remove,
// Save, Visible, Color, Style and Legend.
//
// A set made here has no file and holds changes nobody saved: it is marked
// modified when it is made, so that removing it and closing the document
// ask before it is lost.
//
// GUI thread only. The window refers to the group layer, which outlives it
// (the view's hatched-areas part frees the window before the group), and to
// the sets of the group, which it looks up again after every change of the
// tree. The window owns its controls; whoever made it owns it (the view's
// part) and hears of its closing through TFillWndHooks::Closed, after which
// the window is hidden and may be freed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

class TFilledArea;
class TFilledObjects;
struct TFillInterfaceEntry;
class TLotsDB;
class TNTvView;
class TViewer;
namespace platform {
class TComboBox;
class TPanel;
class TSpeedButton;
}  // namespace platform

inline constexpr char kFillWndCaption[] = "Szrafury";
// The fixed sources of Interfaces and their values.
inline constexpr char kFillSourceFiles[] = "[Szrafury]";
inline constexpr char kFillSourceEmpty[] = "[Pusta szrafura]";
inline constexpr std::intptr_t kFillSourceFilesCode = -5;
inline constexpr std::intptr_t kFillSourceEmptyCode = -6;

// The source index last chosen in any manager window, kept for the run
// (0 at start, never written to the settings).
int& LastFillSourceIndex();

// What the window asks of its view and of the main form; an empty function
// does nothing.
struct TFillWndHooks {
  // A full redraw of the view's map.
  std::function<void()> Redraw;
  // The main form's layer panel: refreshed, or freed at once (before the
  // tree's order changes).
  std::function<void()> UpdateLayersControl;
  std::function<void()> FreeLayersControl;
  // The map view the colour window, the legend and the edit window work on
  // (null: none; the edit window is then not shown).
  TNTvView* View = nullptr;
  // The window has closed: the view forgets it (it is hidden and may be
  // freed once the events in progress have returned).
  std::function<void()> Closed;
};

class TFillWnd : public platform::TForm {
 public:
  static constexpr int kHelpContext = 64;
  // The grid's columns.
  static constexpr int kColTitle = 0;
  static constexpr int kColVisible = 1;
  static constexpr int kColModified = 2;

  // Group: the view's group layer (not owned, outlives the window).
  TFillWnd(TFilledObjects& Group, TFillWndHooks Hooks);
  ~TFillWnd() override;

  // Rebuilds the rows from the loaded sets of the group layer, in child
  // order (a directory group's loaded sets in its order); one blank row
  // when there is none. The selection stays on its row number.
  void FillList();
  // The group layer's sets changed (one removed, unloaded, loaded or
  // saved): FillList, except while ToTop moves a set (the rows keep their
  // order until the next rebuild).
  void GroupChanged();
  // Rebuilds Interfaces and selects the remembered index (entry 0 when it
  // is beyond the list).
  void AddGroupRows();
  // A set made by the window: loaded, modified (it has no file), added under
  // the group layer itself with its title as caption, its row selected.
  void AddNewArea(std::unique_ptr<TFilledArea> Set);
  // "[Szrafury]": the open window, then the chosen file loaded
  // (LoadFillFile).
  void OpenFillFile();
  // A set of a fill directory whose file is Name (letter case ignored):
  // loaded, or "Wybrana szrafura jest już odczytana" when it is. Any other
  // file beginning with the magic: a new set under the group layer, loaded
  // and selected. "Nie można otworzyć pliku: " + Name or "Plik: " + Name +
  // " nie jest plikiem ze szrafurą" change nothing; a file shorter than 8
  // bytes raises EInOutError.
  void LoadFillFile(const std::string& Name);
  // "[Pusta szrafura]": a title asked for, then an empty set.
  void NewEmptyArea();
  // The sources "(Działki)" to "(Obiekty)" (codes -1 to -4): made with the
  // fills from the databases; here nothing is made.
  void FillFromDatabase(std::intptr_t Code);
  // --- Outside hatching interfaces ---
  // Adds to Interfaces the view's configured return interfaces, then the
  // interface lines of type 5 of its open objects databases (each only when
  // there is one).
  void AddInterfaceRows();
  // Starts the outside hatching interface of Interfaces' entry Index with a
  // query file and a run window (owned by this window). Refused with the
  // signal sound while an interface started here runs (Busy); a parcel
  // interface that does not choose its base is refused, before any file is
  // made, when the view has no main parcel base.
  void StartInterface(int Index);
  // The run's completion: the answer file read into a new set, added and
  // shown at once; the run window then erases the answer and the query.
  void ReadAnswerFile(const std::string& Name);
  // The interface entry of Interfaces whose text is Name (null: none).
  const TFillInterfaceEntry* FindInterfaceEntry(const std::string& Name) const;
  // The answer file of the run in progress (empty: none).
  const std::string& AnswerFileName() const { return answerFile_; }

  // The buttons' handlers.
  void AddClick();
  void RemoveClick();
  void SaveClick();
  void VisibleClick();
  void ToTopClick();
  void ColorClick();
  void StyleClick();
  void LegendClick();
  void EditBtnClick();
  void RefreshClick();
  void HelpBtnClick();
  // Shift held when Save was pressed (a key press of Ctrl+3 counts too).
  void SaveMouseDown(platform::TShiftState Shift);
  // The hint of Save: with the selected set's file, Shift's meaning too.
  void SaveMouseMove();
  // Ctrl with 1 to 7 presses the buttons; other keys pass on.
  void FormKeyDown(std::uint16_t& Key, platform::TShiftState Shift);

  // The set of the grid's current row (null: none, the list is empty).
  TFilledArea* Selected() const;
  // The row of Set selected (nothing when it has none).
  void SelectSet(const TFilledArea* Set);
  // The sets of the rows, in row order.
  const std::vector<TFilledArea*>& Rows() const { return rows_; }
  // Set while an outside hatching interface started here runs; only the
  // close is refused meanwhile.
  bool Busy = false;
  // A command changed what the map shows; cleared by a redraw started here.
  bool NeedsRedraw() const { return needsRedraw_; }

  platform::TPanel* Panel = nullptr;
  platform::TSpeedButton* Add = nullptr;
  platform::TComboBox* Interfaces = nullptr;
  platform::TSpeedButton* Remove = nullptr;
  platform::TSpeedButton* Save = nullptr;
  platform::TSpeedButton* Visible = nullptr;
  platform::TSpeedButton* ToTop = nullptr;
  platform::TSpeedButton* Color = nullptr;
  platform::TSpeedButton* Style = nullptr;
  platform::TSpeedButton* Legend = nullptr;
  platform::TSpeedButton* EditBtn = nullptr;
  platform::TSpeedButton* Refresh = nullptr;
  platform::TSpeedButton* HelpBtn = nullptr;
  TViewer* Viewer = nullptr;

  // Refused while Busy.
  bool CloseQuery() override;

 protected:
  // Redraws the map when a command asked for it, remembers the source
  // index and tells Closed; the window hides.
  void DoClose(platform::TCloseAction& Action) override;

 private:
  // Row r's texts from its set.
  void ShowRow(int Row);
  void Redraw();
  void UpdateLayers();
  // The other windows of the sets, each shown modally (the legend without
  // blocking). ShowOpenWindow: false when cancelled, else Name is the
  // chosen file.
  bool ShowOpenWindow(std::string& Name);
  void ShowSaveWindow();
  void ShowColourWindow(TFilledArea& Set);
  void ShowStyleWindow(TFilledArea& Set);
  void OpenLegend(TFilledArea& Set);
  // Nothing without a view.
  void ShowEditWindow(TFilledArea& Set);

  TFilledObjects& group_;
  TFillWndHooks hooks_;
  std::vector<TFilledArea*> rows_;
  bool needsRedraw_ = false;
  // Shift was held at the last press of Save.
  bool saveShift_ = false;
  // Set while ToTop moves a set: GroupChanged leaves the rows.
  bool refillHeld_ = false;
  // The interface entries of Interfaces, and the run in progress: its
  // answer file, the parcel base chosen for it and its record-filter flag.
  std::vector<std::unique_ptr<TFillInterfaceEntry>> interfaceEntries_;
  std::string answerFile_;
  TLotsDB* answerBase_ = nullptr;
  bool answerFilterLots_ = false;
};
