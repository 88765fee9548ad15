/*
 * Adapts the hatched areas' style dialog and sample painter to the raster windows' picker
 * interface. Styles count from 0 here, while DrawStyle and the dialog's rows count from 1, hence
 * the + 1 steps.
 */
#include "fills/windows/rasterstylepicker.h"

#include "fills/layers/styles.h"
#include "fills/windows/styledialog.h"

bool TRasterStylePicker::PickStyle(std::int32_t& Style, std::int32_t Count) {
  if (Count < 1 || Count > kFillStyleCount) Count = kFillStyleCount;
  const std::int32_t start = Style >= 0 && Style < Count ? Style : 0;
  auto dialog = platform::MakeForm<TStyleDialog>(start);
  // The rows past the styles offered go; the start row stays selected.
  dialog->Viewer->SetRowCount(Count + 1);
  dialog->SelectStyle(start);
  if (dialog->ShowModal() != platform::mrOk) return false;
  const std::int32_t chosen = dialog->ChosenStyle();
  if (chosen < 0 || chosen >= Count) return false;
  // Written only after OK on a listed style, so the caller's value survives a cancel.
  Style = chosen;
  return true;
}

bool TRasterStylePicker::PaintStyle(platform::TCanvas& Canvas, std::int32_t Style, const platform::TGdiRect& Rect,
                                    bool Selected) {
  if (Style < 0 || Style >= kFillStyleCount) return false;
  TStyleView::DrawStyle(Canvas, Style + 1, Rect, Selected);
  return true;
}
