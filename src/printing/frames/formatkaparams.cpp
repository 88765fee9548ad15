#include "printing/frames/formatkaparams.h"

#include <algorithm>

#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"

using namespace platform;

TFormatkaParams::TFormatkaParams() {
  SetCaption("Parametry formatki");
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(331);
  SetClientHeight(321);

  // The grid across the top, the buttons in one row below it, so that Tab
  // goes as they stand: the grid, OK, "Anuluj", "Wstecz", "&Pomoc".
  StringGrid1 = Create<TStringGrid>(this, "StringGrid1");
  StringGrid1->SetBounds(8, 8, 315, 265);
  StringGrid1->SetColCount(2);
  StringGrid1->SetRowCount(2);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetFixedCols(1);
  StringGrid1->SetDefaultColWidth(150);
  StringGrid1->SetDefaultRowHeight(24);
  StringGrid1->SetOptions(goEditing);

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetCaption("OK");
  BitBtn1->SetBounds(8, 286, 75, 25);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetCaption("Anuluj");
  BitBtn2->SetBounds(88, 286, 75, 25);
  BitBtn4 = Create<TBitBtn>(this, "BitBtn4");
  BitBtn4->SetCaption("Wstecz");
  BitBtn4->SetModalResult(kWsteczResult);
  BitBtn4->SetBounds(168, 286, 75, 25);
  BitBtn3 = Create<TBitBtn>(this, "BitBtn3");
  BitBtn3->SetKind(TBitBtnKind::Help);
  BitBtn3->SetCaption("&Pomoc");
  BitBtn3->SetHelpContext(kHelpContext);
  BitBtn3->SetBounds(248, 286, 75, 25);

  SetActiveControl(StringGrid1);
  OnCreate = [this](TComponent&) { FormCreate(); };
}

TFormatkaParams::~TFormatkaParams() = default;

void TFormatkaParams::FormCreate() {
  StringGrid1->SetCells(0, 0, "Parametry:");
  StringGrid1->SetCells(1, 0, "Wartości:");
  // The value column takes what the name column leaves of the grid.
  StringGrid1->SetColWidths(1, std::max(StringGrid1->DefaultColWidth(),
                                        StringGrid1->ClientWidth() - StringGrid1->ColWidths(0) - 4));
}
