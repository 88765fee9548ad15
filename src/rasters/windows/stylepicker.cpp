/*
 * Keeps one program-wide picker pointer and answers with a local null picker while it is null.
 */
#include "rasters/windows/stylepicker.h"

namespace {

TFillStylePickerI* installedPicker = nullptr;

}  // namespace

void SetFillStylePicker(TFillStylePickerI* Picker) { installedPicker = Picker; }

TFillStylePickerI& FillStylePicker() {
  static TNullFillStylePicker none;
  return installedPicker != nullptr ? *installedPicker : none;
}
