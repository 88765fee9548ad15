// "Przypisywanie warstw" (TDescrLayerWnd): the table of the DXF import that
// assigns every DXF layer, separately for its linear elements and for its
// texts and blocks, to a program layer and sublayer. Each DXF layer in each
// role (TLayerDescr) is a row: "DXF", "Typ warstwy" ("liniowa" or
// "tekstowa"), "Ilość" (entities of that role), "TOLVIKA" (the program
// layer: empty means the layer of the DXF layer's name, "-" keeps the DXF
// layer out of the import) and "Podw." (the sublayer number); only the last
// two columns can be selected and typed in. A DXF layer holding both roles
// gives two adjacent rows, linear first; a name written into one of them
// fills the other when it names a layer of the other's kind (or is "-").
// DXF names without a layer of the row's kind in the chosen catalogues are
// drawn red.
//
// The layer tree beside it (the active document's) writes the selected
// layer, or the selected sublayer's layer and number, into the current row
// by a double click or "Przepisz nazwę warstwy do tabeli"; a layer of a
// catalogue not chosen for the import is refused with "Ten katalog warstw
// nie został zaznaczony do importu".
//
// At OK every "Podw." cell must hold a sublayer number ("Nie prawidłowy
// numer podwarstwy w wierszu: " and the row keeps the window open); the
// entries take the table's cells and, unless the file name is empty or
// "<ustawienia tymczasowe>", the table is saved as a DXF layers-description
// file (one line per row: program layer, DXF layer and, with a program
// layer, the sublayer number).
//
// GUI thread only. The two DXF-layer lists and the catalogues are the
// caller's and outlive the window; the window owns its controls, the view's
// layer nodes are lent to its tree as to every tree form.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "layerui/treeform.h"

class TKatalogWarstw;
class TTvView;
class TWarstwa;
namespace platform {
class TButton;
class TLabel;
class TPanel;
class TStringGrid;
}  // namespace platform

// One DXF layer in one role.
struct TLayerDescr {
  bool Linear = true;
  // The program layer; "-" keeps the DXF layer out, empty means the layer
  // of the DXF layer's name.
  std::string Layer;
  std::int32_t Sublayer = 0;
  // Entities of this role on the DXF layer.
  std::int32_t Count = 0;
};

// DXF layer names (as the file spells them) and their descriptions, sorted
// by name.
using TDxfLayerList = std::map<std::string, TLayerDescr>;

inline constexpr char kDxfKeepOut[] = "-";

// The layer of Catalogues named Name (letter case aside) of the kind Linear
// asks for (a line layer, else a text layer); none when there is none.
TWarstwa* DxfLayerOfKind(const std::vector<TKatalogWarstw*>& Catalogues, const std::string& Name, bool Linear);

class TDescrLayerWnd : public TWarstwyTreeForm {
 public:
  static constexpr char kCaption[] = "Przypisywanie warstw";
  static constexpr char kTreeHint[] =
      "Podwójne kliknięcie powoduje przepisanie nazwy warstwy do tabeli (Katalog pochodzenia warstwy nie jest "
      "pamiętany !)";
  static constexpr char kNotChecked[] = "Ten katalog warstw nie został zaznaczony do importu";
  static constexpr char kBadSublayer[] = "Nie prawidłowy numer podwarstwy w wierszu: ";
  static constexpr char kTemporary[] = "<ustawienia tymczasowe>";

  // Columns of the grid.
  static constexpr int kDxfColumn = 0;
  static constexpr int kKindColumn = 1;
  static constexpr int kCountColumn = 2;
  static constexpr int kLayerColumn = 3;
  static constexpr int kSublayerColumn = 4;

  TDescrLayerWnd(TTvView& View, std::vector<TKatalogWarstw*> Checked, TDxfLayerList& Linear, TDxfLayerList& Texts,
                 std::string FileName);
  ~TDescrLayerWnd() override;

  // The description of a grid row (from 1).
  TLayerDescr* RowDescr(int Row) const;
  // What leaving an edited row does: the row of the same DXF name above or
  // below takes its "TOLVIKA" cell and number when the cell is "-" or names
  // a layer of that row's kind.
  void MatchRow(int Row);
  // A double click on the tree, "Przepisz nazwę warstwy do tabeli".
  void SelectLayerClick();
  // OK: the cells into the entries and the file written; false (the window
  // stays) after a bad number or a file that could not be written.
  bool SaveTable();
  void OkClick();

  platform::TPanel* LeftPanel = nullptr;
  platform::TStringGrid* Viewer = nullptr;
  platform::TButton* SelectBtn = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

 private:
  class TGrid;
  struct TRow {
    std::string DxfName;
    TLayerDescr* Descr = nullptr;
  };
  // Whether a layer of the row's kind bears the row's DXF name.
  bool HasOwnLayer(int Row) const;
  // The row's first cells from a description.
  void ShowRow(int Row);
  // The partner row (same DXF name) above and below; 0 when none.
  int Partner(int Row, int Step) const;
  // Whether Cell, trimmed, names a layer of Row's kind.
  bool NamesLayerFor(const std::string& Cell, int Row) const;
  bool WriteFile();

  std::vector<TKatalogWarstw*> checked_;
  std::string fileName_;
  std::vector<TRow> rows_;
  // The row whose cells were typed in last (0: none).
  int edited_ = 0;
};
