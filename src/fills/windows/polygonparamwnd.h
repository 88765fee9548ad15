// "Parametry zaszrafurowanego obszaru" (TPolygonParamWnd): the modal dialog
// in which one polygon of a hatched-area set gets its colour (a row of the
// set's used colour slots), its fill style (one of the 31 styles) and its
// origin ("działka", "obiekt", "inne", "brak") with the object code (at most
// 11 characters) and the identifier (at most 24). A new polygon starts with
// the values last confirmed in the dialog during the program run (never
// written to the settings); an existing one shows its own.
//
// OK writes the polygon: its colour slot, its style slot (the slot holding
// the chosen style, else the first unused one; with all 32 slots holding
// other styles "Brak miejsca w palecie na wybrany styl szrafury" and the
// dialog stays open) and its description. A style slot is taken under the
// set's draw lock; the caller sets the modified flag and redraws.
//
// GUI thread only. Whoever makes the dialog owns it (MakeForm); it owns its
// controls. The set and the polygon are not owned and outlive the dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"
#include "ui/viewer.h"

class TStyleGrid;

class TFilledArea;
class TFilledPolygon;
namespace platform {
class TBitBtn;
class TEdit;
class TLabel;
class TRadioGroup;
}  // namespace platform

inline constexpr char kPolygonParamCaption[] = "Parametry zaszrafurowanego obszaru";
inline constexpr char kNoStyleSlot[] = "Brak miejsca w palecie na wybrany styl szrafury";
inline constexpr int kObjectCodeLength = 11;
inline constexpr int kObjectIdLength = 24;

// What a new polygon starts with: the values last confirmed, for the
// program run.
struct TPolygonParamMemory {
  std::string Code;
  std::string Id;
  int Origin = 3;  // "brak"
  int Style = 1;   // solid
};
TPolygonParamMemory& PolygonParamMemory();

// A grid of a set's used colours: column "Kolor" painted in the slot's
// colour, "Opis" its description.
class TFillColourViewer : public TViewer {
 public:
  // The rows of the used colour slots of Set in slot order (row 1 at least,
  // empty when none is used); RowSlots[row] the slot of a row, -1 where
  // none. True when a slot is used.
  bool Fill(const TFilledArea& Set);
  // The slot of Row (-1: none).
  int SlotOf(int Row) const;
  // The first row of Slot (-1: none).
  int RowOf(int Slot) const;

  std::vector<int> RowSlots;
  // The colours of the rows (-1: none), kept with the rows.
  std::vector<std::int32_t> RowColours;

 protected:
  void GetCellLook(int Col, int Row, bool Selected, bool Focused, platform::TGridCellLook& Look) override;
};


// The description of an origin (0 parcel, 1 object, 2 other, 3 none) with
// Code and Id: Id; Code, the character 1, Id; a blank and Id; empty.
std::string PolygonDescription(int Origin, const std::string& Code, const std::string& Id);

class TPolygonParamWnd : public platform::TForm {
 public:
  // Editing: the polygon's own values shown, else the remembered ones.
  TPolygonParamWnd(TFilledArea& Set, TFilledPolygon& Polygon, bool Editing);

  // The code edit and its label enabled for "obiekt" only, the identifier
  // and its label for every origin but "brak".
  void FromClick();
  // What OK does: false (the message shown, the dialog to stay open) when
  // no style slot is left; else the polygon written, the values remembered.
  bool Store();

  // The colour slot of the selected colour row (-1: none).
  int SelectedSlot() const;
  // The style of the selected style row (row - 1).
  int SelectedStyle() const;

  TFillColourViewer* ViewerC = nullptr;  // "Kolor", "Opis"
  TStyleGrid* ViewerS = nullptr;  // "Styl wypełniania", styles 0..30 in rows 1..31
  platform::TRadioGroup* From = nullptr;
  platform::TLabel* CodeLabel = nullptr;
  platform::TEdit* Code = nullptr;
  platform::TLabel* IdLabel = nullptr;
  platform::TEdit* Id = nullptr;
  platform::TBitBtn* OkBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;

 private:
  TFilledArea& set_;
  TFilledPolygon& polygon_;
};
