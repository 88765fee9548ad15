/*
 * Shows the fill styles as painted samples in a grid and wraps that grid in a modal picker. The
 * grid asks its row-to-style function what a row shows, paints the sample once per style and look,
 * and hands the cached bitmap to the cell painter. The dialog maps row r to style r - 1, so its
 * selected row alone carries the choice.
 */
#include "fills/windows/styledialog.h"

#include <utility>

#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/paint/gdiimage.h"

using namespace platform;

// --- TStyleGrid ---

TStyleGrid::TStyleGrid(std::function<std::int32_t(int Row)> StyleOfRow) : styleOfRow_(std::move(StyleOfRow)) {
  SetColCount(1);
  SetFixedCols(0);
  SetFixedRows(1);
  SetOptions(Options() | goRowSelect);
  PixelsPerInch = 96;
}

// Defined here because destroying the cached samples needs the full TBitmap type, which the header
// only declares.
TStyleGrid::~TStyleGrid() = default;

const TBitmap* TStyleGrid::SampleOf(int Row, bool Selected) {
  if (Row < FixedRows() || Row >= RowCount()) return nullptr;
  const std::int32_t style = styleOfRow_ ? styleOfRow_(Row) : -1;
  if (style < 0 || style >= kFillStyleCount) return nullptr;
  std::unique_ptr<TBitmap>& sample = samples_[Selected ? 1 : 0][static_cast<std::size_t>(style)];
  const int width = ColWidths(0);
  const int height = RowHeights(Row);
  // A cached sample is redrawn only when the cell size has changed. That replaces the bitmap, so a
  // pointer returned earlier for this style and look must not be kept.
  if (!sample || sample->Width() != width || sample->Height() != height) {
    sample = std::make_unique<TBitmap>(width, height);
    TStyleView::DrawStyle(sample->Canvas(), style + 1, {0, 0, width, height}, Selected);
  }
  return sample.get();
}

void TStyleGrid::GetCellLook(int Col, int Row, bool Selected, bool Focused, TGridCellLook& Look) {
  TViewer::GetCellLook(Col, Row, Selected, Focused, Look);
  if (Row < FixedRows()) return;
  // The current row takes the selected sample even when Selected is false. The parameter hides the
  // Row method, hence this->.
  Look.Picture = SampleOf(Row, Selected || Row == this->Row());
}

// --- TStyleDialog ---

TStyleDialog::TStyleDialog(std::int32_t Style) {
  SetCaption("Wybierz styl");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(180);
  SetClientHeight(300);
  // The header row 0 maps to -1, which SampleOf treats as no sample.
  Viewer = Create<TStyleGrid>(this, "Viewer", [](int Row) { return Row - 1; });
  Viewer->SetBounds(8, 8, 164, 244);
  Viewer->SetRowCount(kFillStyleCount + 1);
  Viewer->SetColWidths(0, 140);
  Viewer->SetCells(0, 0, "Styl wypełniania");
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(8, 264, 75, 25);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetCaption("Anuluj");
  // Only the width follows the screen density: at 120 pixels per inch a width of 200 becomes 250.
  // It must be set before the cancel button is placed from ClientWidth.
  SetWidth(MulDivRound(Width(), ScreenPixelsPerInch(), 96));
  // The cancel button mirrors the OK button.
  BitBtn2->SetBounds(ClientWidth() - BitBtn1->Left() - 75, 264, 75, 25);
  SelectStyle(Style);
  SetActiveControl(Viewer);
}

TStyleDialog::~TStyleDialog() = default;

std::int32_t TStyleDialog::ChosenStyle() const { return Viewer->Row() - 1; }

void TStyleDialog::SelectStyle(std::int32_t Style) {
  if (Style < 0 || Style >= kFillStyleCount) Style = 0;
  // Selecting the row brings it into view.
  Viewer->SetRow(Style + 1);
}

std::optional<std::int32_t> ChooseFillStyle(std::int32_t Style) {
  auto d = MakeForm<TStyleDialog>(Style);
  if (d->ShowModal() != mrOk) return std::nullopt;
  return d->ChosenStyle();
}
