// The colour window of a hatched-area set, "Kolory szrafury": one row per
// colour slot in use (its colour painted, its description), both
// changeable. The same window is the set's legend: opened beside the map
// (kept above the other windows, not blocking), it reads the set again
// whenever it is activated, finds the polygon under a pointed place, shows
// what it is in the pointing tool's hint and, when allowed, runs one of the
// set's hatching interfaces for the parcel or object found.
//
// Query files of the legend (code page 1250, CR LF, each created new in the
// temporary folder as the exchange with interface programs makes them,
// interfaces/protocol.h):
//   answered, "tv_q<n>.n" with the answer "tv_a<m>.n":
//     "1 0 50 1" (parcel) or "4 0 50 1" (object), the answer's full path,
//     the entry's data directory ("xxx" when empty), "**", the parcel
//     number or the object code, a blank and the identifier;
//   told, not asked (an object entry that returns no information),
//   "tv_q<n>.ip": "0 3 0", "nul", the data directory ("xxx" when empty),
//     "**", " 2 " and the code, " 5 " and the identifier, "99 0", "**".
// When they cannot be made or written, "Nie można utworzyć pliku - zapytania
// lub odpowiedzi" or "Nie można utworzyć pliku zapytania" (caption "Błąd")
// is shown, the files made are deleted and nothing runs.
//
// Threads: GUI thread only. A colour or description is changed under the
// set's draw lock, so the redraw thread never meets a slot half written.
//
// Ownership: the window does not own the set. Colour mode: whoever shows it
// owns it (ShowColorWindow makes, shows and frees it). Legend mode: the
// TLegend record in the set's group layer owns the window (OpenLegend makes
// both); the window closing by itself takes its record out of the group
// layer and frees itself once its events have returned; the record freed
// first (the set removed) frees the window with it. The pointing tool the
// window starts belongs to the view; the window ends it when it closes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/forms/forms.h"

namespace platform {
class TComboBox;
class TSpeedButton;
}  // namespace platform
class TFilledArea;
class TKrzyz;
class TLegend;
class TNTvView;
class TFillColourViewer;
struct TFilledInterface;

// The help topic of the window.
inline constexpr int kChangeColorHelp = 645;

class TChangeColor : public platform::TForm {
 public:
  // View: the map view whose tools and redraws the window uses (null: no
  // redraw and no pointing). LegendMode: the legend (see the file comment),
  // else the colour window shown modally.
  TChangeColor(TNTvView* View, bool LegendMode, TFilledArea& Set);
  ~TChangeColor() override;

  // --- Rows ---
  // One row per colour slot in use, slots 0 to 1000 in order; with none,
  // one empty row.
  void FillRows();
  // The interface entries' names of the set into InterfaceList.
  void FillInterfaceList();
  // The colour slot shown in grid row Row (from 1); -1 for none.
  int SlotOfRow(int Row) const;
  // The rows showing a slot (0 for the one empty row of an unused palette).
  int RowCount() const;
  // The grid's selected data row (1 for the first).
  int SelectedRow() const;
  void SelectRow(int Row);

  // --- Commands (the buttons' handlers) ---
  // The full colour dialog preset with the selected slot's colour; on OK
  // the slot takes the colour and the set is marked modified.
  void ColorClick();
  // "Zmiana opisu" / "Podaj nowy opis": on OK the slot's description and
  // the set marked modified.
  void DescrClick();
  void OKClick();
  // A full redraw of the view; the colours count as shown.
  void RefreshClick();
  void HelpBtnClick();
  // The view's pointing tool with the prompt "Wskaż zaszrafurowany obszar";
  // each point picked is looked up (PointPicked) until the user ends the
  // tool, which releases Find.
  void FindClick();
  // The point of the pointing tool: the topmost polygon of the set there
  // (none: the signal), its row selected, the hint set ("Działka: ",
  // "Obiekt: ... nr: ...", "Szrafura: " or empty) and, for a parcel or an
  // object, RunInterfaceFor. Answers false: picking goes on.
  bool PointPicked(TKrzyz* Tool);
  // Tells the running interface programs that the context changed.
  void CanRunInterfaceClick();
  // The set's interface configuration shown modally; on OK the list
  // filled again with entry 0 chosen.
  void ConfigureInterfClick();

  // --- The interface run (public for the tests' sake) ---
  // Nothing unless CanRunInterface is down, an entry is chosen and its
  // origin kind fits (1 parcels, 0 objects); an object without identifier
  // says "Obiekt nie posiada identyfikatora". Otherwise the running
  // programs are told of the change and the query written and run.
  void RunInterfaceFor(bool IsParcel, const std::string& Code, const std::string& Number);

  // The legend activated: the rows read again (the set may have changed
  // meanwhile) and the remembered row selected again. The row is
  // remembered whenever the selection moves.
  void FormActivate();

  // Gives the legend window its record in the group layer (OpenLegend).
  void SetLegend(TLegend* Legend) { legend_ = Legend; }
  bool LegendMode() const { return legendMode_; }
  TFilledArea& Set() const { return set_; }
  // Colours changed since the last redraw; the pointing tool is active.
  bool ColoursChanged() const { return coloursChanged_; }
  bool FindActive() const { return findActive_; }

  // --- Controls ---
  platform::TSpeedButton* Color = nullptr;
  platform::TSpeedButton* Descr = nullptr;
  platform::TSpeedButton* OK = nullptr;
  platform::TSpeedButton* Find = nullptr;
  platform::TSpeedButton* Refresh = nullptr;
  platform::TSpeedButton* CanRunInterface = nullptr;
  platform::TComboBox* InterfaceList = nullptr;
  platform::TSpeedButton* ConfigureInterf = nullptr;
  platform::TSpeedButton* HelpBtn = nullptr;
  TFillColourViewer* Viewer = nullptr;

 protected:
  void DoClose(platform::TCloseAction& Action) override;

 private:
  // The entry of InterfaceList chosen, or null.
  const TFilledInterface* ChosenInterface() const;
  void RunAnswerInterface(const TFilledInterface& Entry, bool IsParcel, const std::string& Code,
                          const std::string& Number);
  void RunObjectInterface(const TFilledInterface& Entry, const std::string& Code, const std::string& Number);
  void FindFinished();
  // What closing does once (the close or the destruction, whichever comes
  // first): the pointing tool ended, the map redrawn when a legend changed
  // colours, the interface programs told when they may run.
  void CloseDuties();

  TNTvView* view_;
  TFilledArea& set_;
  bool legendMode_;
  // At least one colour slot is in use.
  bool hasRows_ = false;
  int rememberedRow_ = 1;
  bool coloursChanged_ = false;
  bool findActive_ = false;
  bool closed_ = false;
  TLegend* legend_ = nullptr;
  // Cleared when the window goes: a tool's late callback then does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The colour window of Set shown modally (the manager's colour button) and
// freed.
void ShowColorWindow(TNTvView* View, TFilledArea& Set);

// Opens a legend of Set beside the map: the window is made, kept above the
// other windows and shown without blocking, its first interface entry
// chosen; a TLegend of Set and the window joins the legends of Set's group
// layer. The window, or null (nothing made) for a set outside a group
// layer.
TChangeColor* OpenLegend(TNTvView* View, TFilledArea& Set);
