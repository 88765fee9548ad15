/*
 * Asks for the numbers of the parcels that a divided parcel turns into, and accepts them only when
 * each row passes the checks. The rows start with a prefix taken from the divided parcel's number
 * and follow the chosen type until the user types, when Typed stops GenerTypeClick from
 * overwriting them. OK passes through OnCloseQuery to CheckNumbers, which either fills Numbers and
 * lets the window close or stops at the first bad row and keeps it open.
 */
#include "parcels/windows/generlotnamewnd.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "controls/grid/datagrid.h"
#include "controls/grid/gridedit.h"
#include "parcels/editor/etobject.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"

using namespace platform;

namespace generlotnamewnd {

constexpr int kWidth = 260;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 25;
constexpr int kTypeTop = 30;
constexpr int kTypeHeight = 82;
// 30 + 82 + 8 = 120: the grid follows the radio group when that is moved or resized.
constexpr int kGridTop = kTypeTop + kTypeHeight + 8;
constexpr int kGridHeight = 150;
constexpr int kSpeedSize = 25;
constexpr int kGridPpi = 96;

constexpr char kBadFormat[] = "Zły format numeru działki: ";
constexpr char kBadDenominator[] = "Niedozwolony mianownik dla numeru konturu: ";
// Opens two messages, one for a number already in the database and one for a number repeated in
// the list.
constexpr char kExistsBefore[] = "Działka: ";
constexpr char kExistsAfter[] = " już istnieje";
constexpr char kRepeatedAfter[] = " występuje na liście wielokrotnie";

// The type last accepted with OK, for every window of the run.
int& SharedGenerType() {
  static int type = 0;
  return type;
}

}  // namespace generlotnamewnd

int TGenerLotNameWnd::LastGenerType() { return generlotnamewnd::SharedGenerType(); }

// Stores any value unchecked; the constructor tests the range when it reads it.
void TGenerLotNameWnd::SetLastGenerType(int Type) { generlotnamewnd::SharedGenerType() = Type; }

// For "3-15/2" type 1 gives "3-" and type 2 gives "3-15/"; any other type gives no prefix.
std::string TGenerLotNameWnd::PrefixOf(int Type, const std::string& Number) {
  if (Type == 1) return TextBeforeDash(Number) + "-";
  if (Type == 2) return TextBeforeSlash(Number) + "/";
  return "";
}

TGenerLotNameWnd::TGenerLotNameWnd(TLotsDB& LotsDB, const std::string& Number, std::vector<std::string>& Numbers)
    : Numbers(Numbers), LotsDB(LotsDB) {
  using namespace generlotnamewnd;
  SetName("GenerLotNameWnd");
  SetCaption(kGenerLotNameCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetShowHint(true);
  SetClientWidth(kWidth);
  // Cut to the same length as the rows in CheckNumbers, before the label and the prefixes use it.
  DividedLotName = TruncateCp1250(Number, LotNumberLength);

  const int inner = kWidth - 2 * kMargin;
  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetBounds(kMargin, 8, 110, 16);
  Label1->SetCaption("Dzielona działka:");
  Lab = Create<TLabel>(this, "Lab");
  Lab->SetBounds(kMargin + 112, 8, inner - 112, 16);
  // A copy of the font: the change takes effect only through SetFont.
  TLabelFont bold = Lab->Font();
  bold.Bold = true;
  Lab->SetFont(bold);
  Lab->SetCaption(DividedLotName);

  GenerType = Create<TRadioGroup>(this, "GenerType");
  GenerType->SetBounds(kMargin, kTypeTop, inner, kTypeHeight);
  GenerType->SetCaption("&Generuj automatycznie");
  // The order of the items is the type that PrefixOf expects: 0, 1, 2.
  GenerType->Items().Add("nic");
  GenerType->Items().Add("obręb");
  GenerType->Items().Add("obręb z licznikiem działki");

  // 244 - 25 - 6 = 213, which leaves a column for the two small buttons; they end at 252, just at
  // the right margin.
  const int gridWidth = inner - kSpeedSize - 6;
  Grid = Create<TDataGrid>(this, "Grid");
  Grid->SetPixelsPerInch(kGridPpi);
  Grid->SetBounds(kMargin, kGridTop, gridWidth, kGridHeight);
  Grid->SetColCount(1);
  // One heading row and two rows for numbers, as a plain division yields two parcels; the user may
  // add or delete rows.
  Grid->SetRowCount(3);
  Grid->SetFixedRows(1);
  Grid->SetFixedCols(0);
  Grid->SetDefaultRowHeight(18);
  Grid->SetOptions(goEditing);
  Grid->SetDataGridOptions(dgoAppendRow | dgoInsertRow | dgoDeleteRow);
  Grid->Columns().Items(0).Title().SetCaption("Nowe numery działek");
  Grid->SetColWidths(0, gridWidth - 24);
  Grid->SetRow(1);
  Grid->AfterInsert = [this](TComponent&, int Row) { GridAfterInsert(Row); };
  // A character typed on the grid, in its cell editor, or a cell the user
  // changed: from then on the rows are the user's.
  Grid->OnKeyPress = [this](TComponent&, char32_t&) { Typed = true; };
  Grid->InplaceEditor().OnKeyPress = [this](TComponent&, char32_t&) { Typed = true; };
  Grid->OnUserChanged = [this](TComponent&) { Typed = true; };

  const int speedLeft = kMargin + gridWidth + 6;
  Add = Create<TSpeedButton>(this, "Add");
  Add->SetBounds(speedLeft, kGridTop, kSpeedSize, kSpeedSize);
  Add->SetCaption("+");
  Add->SetHint("Dodaj nowy numer działki (Ctrl-Ins)");
  Add->OnClick = [this](TComponent&) { AddClick(); };
  Delete = Create<TSpeedButton>(this, "Delete");
  Delete->SetBounds(speedLeft, kGridTop + kSpeedSize + 4, kSpeedSize, kSpeedSize);
  Delete->SetCaption("-");
  Delete->SetHint("Usuń wybrany numer (Ctrl-Del)");
  Delete->OnClick = [this](TComponent&) { DeleteClick(); };

  const int top = kGridTop + kGridHeight + 10;
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(kMargin, top, kButtonWidth, kButtonHeight);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetBounds(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight);
  SetClientHeight(top + kButtonHeight + kMargin);

  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // Only OK is checked. A cancel after a refused OK leaves in Numbers the rows that passed, so
    // the list counts only with mrOk.
    if (ModalResult() != mrOk) return;
    if (!CheckNumbers()) {
      CanClose = false;
      return;
    }
    // Remembered only after the checks, so a cancelled or refused window does not change the type
    // offered next time.
    SetLastGenerType(GenerType->ItemIndex());
  };

  // Enter on the grid, or in its cell editor, is OK as anywhere else in the
  // window (the cell being edited is taken as it stands); F2 or a typed
  // character opens the editor.
  OnDialogKey = [this](TComponent&, std::uint16_t& Key, TShiftState Shift) {
    if (Key != VK_RETURN || Shift != 0) return;
    TWinControl* focused = ActiveControl();
    if (focused != Grid && focused != &Grid->InplaceEditor()) return;
    // Marks the key as handled before the click, so that the grid does not act on the same Enter.
    Key = 0;
    BitBtn1->Click();
  };

  const int last = LastGenerType();
  // A stored type outside 0 to 2 falls back to 0, which fills in nothing.
  GenerType->SetItemIndex(last >= 0 && last <= 2 ? last : 0);
  GenerTypeClick();
  // Attached after the first choice, with GenerTypeClick called directly above, so the rows are
  // filled once whatever setting the index triggers.
  GenerType->OnClick = [this](TComponent&) { GenerTypeClick(); };
  SetActiveControl(Grid);
}

void TGenerLotNameWnd::GenerTypeClick() {
  if (Typed) return;
  const std::string prefix = PrefixOf(GenerType->ItemIndex(), DividedLotName);
  // Overwrites all number rows, which is why it must not run once the user has typed.
  for (int r = Grid->FixedRows(); r < Grid->RowCount(); ++r) Grid->SetCells(0, r, prefix);
}

void TGenerLotNameWnd::GridAfterInsert(int Row) {
  // Does not look at Typed: a new row has no text of the user's yet, so it gets the prefix of the
  // type now chosen.
  Grid->SetCells(0, Row, PrefixOf(GenerType->ItemIndex(), DividedLotName));
}

void TGenerLotNameWnd::AddClick() { Grid->InsertRow(Grid->Row()); }

void TGenerLotNameWnd::DeleteClick() { Grid->MoveOrDeleteRow(Grid->Row()); }

bool TGenerLotNameWnd::LotExists(const std::string& Number) {
  // The same test as adding a parcel by its number in the editor.
  return TETObject::LotNumberTaken(LotsDB, Number);
}

void TGenerLotNameWnd::Refuse(int Row, const std::string& Message) {
  // The row is selected before the message, so the user is back on it when the box closes. The
  // exception is only shown, not thrown: CheckNumbers goes on to return false.
  SetActiveControl(Grid);
  Grid->SetRow(Row);
  Application().ShowException(std::runtime_error(Message));
}

bool TGenerLotNameWnd::CheckNumbers() {
  using namespace generlotnamewnd;
  // Ends the cell editing first, so that text still in the editor is among the cells read below.
  Grid->HideEditor();
  // Built anew at each OK; otherwise a second try would append to the rows of the refused one.
  Numbers.clear();
  const TNumberFormat& format = LotsDB.Base().LotFormat;
  std::vector<std::string> keys;
  for (int r = Grid->FixedRows(); r < Grid->RowCount(); ++r) {
    std::string s = TruncateCp1250(Grid->Cells(0, r), LotNumberLength);
    std::string key;
    // An empty row is refused, not skipped, so a row that is not wanted has to be deleted.
    if (s.empty() || !FormatNumberField(s, format, key)) {
      Refuse(r, kBadFormat + s);
      return false;
    }
    if (!LotsDB.CheckLandCode(s)) {
      Refuse(r, kBadDenominator + s);
      return false;
    }
    if (LotExists(s)) {
      Refuse(r, kExistsBefore + s + kExistsAfter);
      return false;
    }
    // Two rows giving one key would make two parcels of one number.
    FormatNumberField(s, format, key);
    bool repeated = false;
    // Compares keys, not texts, so two spellings that format to the same key count as one number.
    // With 12/1, 12/2, 12/1 the third row is the one refused.
    for (const std::string& k : keys) repeated = repeated || k == key;
    if (repeated) {
      Refuse(r, kExistsBefore + s + kRepeatedAfter);
      return false;
    }
    // Reached only by a row that passed all checks, which keeps keys and Numbers in step.
    keys.push_back(key);
    Numbers.push_back(s);
  }
  return true;
}
