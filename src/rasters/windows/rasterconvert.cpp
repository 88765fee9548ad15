/*
 * Gathers the conversion parameters in a fixed-size modal form and lets it close with OK only on a
 * usable reduction. The constructor turns the two extension lists into dialog filters, lays the
 * controls out from top to bottom, picks a raster kind that can be made and then runs the kind
 * handler once to bring the dependent controls into line. The filters live in the form, and the
 * last folder in a function-level static that outlasts it. Nothing is converted here: the controls
 * are the result.
 */
#include "rasters/windows/rasterconvert.h"

#include <string_view>

#include "controls/dialogbuttons.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "platform/files/paths.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterconvert {

constexpr char kOpenTitle[] = "Podaj nazwę pliku do konwersji";
constexpr int kWidth = 420;
constexpr int kMargin = 8;
constexpr int kMaxReduction = 99;

}  // namespace rasterconvert

// Cuts the list at each comma and builds two strings side by side: the joined patterns for the
// first entry and one entry per extension. For " bmp,,tif" the pieces are "bmp", an empty one that
// is skipped, and "tif", giving the patterns "*.bmp;*.tif".
std::string GraphicFilesFilter(const std::string& Extensions) {
  std::string patterns, items;
  std::string_view rest = Extensions;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view extension = TrimBlanks(rest.substr(0, comma));
    // Without a comma the last piece was the whole rest, so an empty view ends the loop. The views
    // point into Extensions and hold no copy.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (extension.empty()) continue;
    const std::string pattern = "*." + std::string(extension);
    if (!patterns.empty()) patterns += ';';
    patterns += pattern;
    items += '|' + std::string(extension) + '|' + pattern;
  }
  if (patterns.empty()) return {};
  return "Pliki graficzne|" + patterns + items;
}

// Returned by reference because InFileViewClick assigns through it; it is empty until the first
// file is chosen.
std::string& RasterConvertFolder() {
  static std::string folder;
  return folder;
}

TRasterConvert::TRasterConvert(const std::string& NewExtensions, const std::string& OldExtensions)
    : NewFilter(GraphicFilesFilter(NewExtensions)), OldFilter(GraphicFilesFilter(OldExtensions)) {
  using namespace rasterconvert;
  SetCaption(kRasterConvertCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kRasterConvertHelpContext);
  SetClientWidth(kWidth);
  const int inner = kWidth - 2 * kMargin;

  // top is the running upper edge of the next row: the file row starts at 8, the check boxes at 56
  // and the reduction row at 104.
  int top = kMargin;
  InFileLabel = Create<TLabel>(this, "InFileLabel");
  InFileLabel->SetBounds(kMargin, top, inner, 16);
  InFileLabel->SetCaption("Plik &wejściowy:");
  InFile = Create<TEdit>(this, "InFile");
  InFile->SetBounds(kMargin, top + 18, inner - 104, 22);
  InFileLabel->SetFocusControl(InFile);
  InFileView = Create<TButton>(this, "InFileView");
  InFileView->SetBounds(kMargin + inner - 96, top + 17, 96, 25);
  InFileView->SetCaption("Prze&glądaj...");
  InFileView->OnClick = [this](TComponent&) { InFileViewClick(); };
  top += 18 + 22 + kMargin;

  Inversion = Create<TCheckBox>(this, "Inversion");
  Inversion->SetBounds(kMargin, top, inner, 20);
  Inversion->SetCaption("&Inwersja barw");
  FromFile = Create<TCheckBox>(this, "FromFile");
  FromFile->SetBounds(kMargin, top += 22, inner, 20);
  FromFile->SetCaption("Wpasowanie &na podstawie pliku");
  top += 22 + 4;

  ReductionLabel = Create<TLabel>(this, "ReductionLabel");
  ReductionLabel->SetBounds(kMargin, top + 3, 260, 16);
  ReductionLabel->SetCaption("&Dodatkowa redukcja rozdzielczości o:");
  Reduction = Create<TEdit>(this, "Reduction");
  Reduction->SetBounds(kMargin + 264, top, 48, 22);
  Reduction->SetText("0");
  ReductionLabel->SetFocusControl(Reduction);
  PercentLabel = Create<TLabel>(this, "PercentLabel");
  PercentLabel->SetBounds(kMargin + 316, top + 3, 20, 16);
  PercentLabel->SetCaption("%");
  top += 22 + kMargin;

  RasterType = Create<TRadioGroup>(this, "RasterType");
  RasterType->SetBounds(kMargin, top, inner, 48);
  RasterType->SetCaption("Rodzaj rastra");
  RasterType->SetColumns(2);
  RasterType->Items().Add("w n&owym formacie (TVN)");
  RasterType->Items().Add("w &starym formacie (TVR)");
  top += 48 + kMargin;

  Force256 = Create<TCheckBox>(this, "Force256");
  Force256->SetBounds(kMargin, top, inner, 20);
  Force256->SetCaption("Konwertuj raster 16M kolorów na &256 kolorów");
  Force16M = Create<TCheckBox>(this, "Force16M");
  Force16M->SetBounds(kMargin, top += 22, inner, 20);
  Force16M->SetCaption("Konwertuj raster 256 kolorów na &16M kolorów");
  top += 22 + kMargin;

  // Three columns of 96 with buttons 88 wide: the lefts are 132, 228 and 324, so the last ends at
  // 412, one margin short of the window's edge.
  OkBtn = MakeOkButton(*this, kWidth - 3 * 96, top, 88);
  CancelBtn = MakeCancelButton(*this, kWidth - 2 * 96, top, 88);
  HelpBtn = MakeHelpButton(*this, kWidth - 96, top, 88);
  SetClientHeight(top + 25 + kMargin);

  OpenDialog = Create<TOpenDialog>(this, "OpenDialog");
  OpenDialog->SetTitle(kOpenTitle);
  OpenDialog->SetOptions(ofFileMustExist | ofHideReadOnly);

  // A kind without extensions cannot be made: no choice then.
  RasterType->SetItemIndex(NewFilter.empty() ? kConvertToOld : kConvertToNew);
  RasterType->SetEnabled(!NewFilter.empty() && !OldFilter.empty());
  RasterType->OnClick = [this](TComponent&) { RasterTypeClick(); };
  // Called by hand to set the filter and the boxes for the initial kind. It uses OpenDialog,
  // Force256 and Force16M, so it must stay after their creation.
  RasterTypeClick();

  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = CheckReduction();
  };
  SetActiveControl(InFile);
}

void TRasterConvert::RasterTypeClick() {
  const bool toNew = RasterType->ItemIndex() == kConvertToNew;
  OpenDialog->SetFilter(toNew ? NewFilter : OldFilter);
  for (TCheckBox* box : {Force256, Force16M}) {
    box->SetEnabled(toNew);
    // Unchecking as well as disabling keeps a caller that reads only the check marks from seeing a
    // forced depth for the old kind.
    if (!toNew) box->SetChecked(false);
  }
}

void TRasterConvert::InFileViewClick() {
  OpenDialog->SetInitialDir(RasterConvertFolder());
  OpenDialog->SetFileName({});
  // A cancelled dialog leaves both the edit and the remembered folder as they were.
  if (!OpenDialog->Execute()) return;
  InFile->SetText(OpenDialog->FileName());
  RasterConvertFolder() = ExtractFileDir(OpenDialog->FileName());
}

bool TRasterConvert::CheckReduction() {
  using namespace rasterconvert;
  std::int32_t value = 0;
  // The range is tested only after the text has parsed: " 25 " passes, while "", "2.5" and "100"
  // go on to the message.
  if (TryStrToInt(TrimBlanks(Reduction->Text()), value) && value >= 0 && value <= kMaxReduction) return true;
  MessageBox(kInvalidValue, "", MB_OK | MB_ICONERROR);
  SetActiveControl(Reduction);
  Reduction->SetFocus();
  Reduction->SelectAll();
  return false;
}
