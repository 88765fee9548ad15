// "Transkrypcja symboli" / "Transkrypcja linii" (TSymbolTransWnd): the
// editor of one transcription table of the DXF import. The grid "Viewer"
// shows a header row ("DXF", "Ilość", "TOLVIKA") and one row per entry: the
// DXF name (red when the list of the program's names lacks it), the number
// of its occurrences in the DXF file, and the program name, the only column
// that can be selected and typed in. The list "AllList" holds the program's
// names (every symbol of the symbol library, or every line style of the
// line-style library and "0 - Domyślny dla warstwy"); a double click on it
// or "Przepisz nazwę do tabeli" writes the chosen name into the current
// cell ("0" for the layer's default line type).
//
// At OK the program names go into the entries as typed and, unless the
// file name is empty or "<ustawienia tymczasowe>", the table is saved as a
// transcription file: one line per entry, the program name, a blank, the
// DXF name. A file that cannot be created or written keeps the window open
// after a stop box.
//
// GUI thread only. The entries (TTransEntry: DXF name as key, program name
// as value) are the caller's and must outlive the window; the window owns
// its controls.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

class TLineManager;
class TStrSOList;
class TSymbolManager;
namespace platform {
class TButton;
class TLabel;
class TListBox;
class TStringGrid;
}  // namespace platform

class TSymbolTransWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Transkrypcja symboli";
  static constexpr char kLineCaption[] = "Transkrypcja linii";
  static constexpr char kSymbolsLabel[] = "&Symbole TOLVIKY:";
  static constexpr char kLinesLabel[] = "&Typy linii TOLVIKY:";
  static constexpr char kTemporary[] = "<ustawienia tymczasowe>";
  static constexpr char kLayerDefault[] = "0 - Domyślny dla warstwy";
  static constexpr char kListHint[] = "Podwójne kliknięcie powoduje przepisanie nazwy do tabeli";
  static constexpr char kCannotCreate[] = "Nie można utworzyć pliku: ";

  // Columns of the grid.
  static constexpr int kDxfColumn = 0;
  static constexpr int kCountColumn = 1;
  static constexpr int kProgramColumn = 2;

  TSymbolTransWnd(TStrSOList& Entries, std::string FileName);
  ~TSymbolTransWnd() override;

  // The list filled with the symbol library's names; the caption and label
  // of the symbols.
  void ShowSymbols(const TSymbolManager& Library);
  // The list filled with the line-style library's names and the layer's
  // default; the caption and label of the line types.
  void ShowLineTypes(const TLineManager& Library);
  // The same from names (tests, libraries held elsewhere).
  void ShowNames(const std::vector<std::string>& Names, bool LineTypes);

  // Whether AllList holds Name, letter case aside (a DXF name shown black).
  bool KnownName(const std::string& Name) const;
  // The chosen name of AllList into the grid's current cell.
  void SelectName();
  // OK: the names into the entries and the file written; the window stays
  // open when the file could not be written.
  void OkClick();
  bool SaveTable();

  platform::TStringGrid* Viewer = nullptr;
  platform::TLabel* Lab = nullptr;
  platform::TListBox* AllList = nullptr;
  platform::TButton* SelectBtn = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

 private:
  class TGrid;
  TStrSOList& entries_;
  std::string fileName_;
};
