/*
 * Lets the user pick one of the menu's imported icons or import another. Row n of the list stands
 * for element n of the menu's InBitmaps: measuring, drawing and ChosenBitmap all look the icon up
 * by row number, so rows and elements must keep the same order. Both OK and a successful import
 * end with mrOk, and FormClose checks the selection before the window may go. The caller reads
 * ChosenBitmap while the window still exists.
 */
#include "layerui/menuiconwnd.h"

#include "controls/ownerdrawlist.h"
#include "foundation/errors.h"
#include "layerui/menuicons.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "ui/usermenu.h"

using namespace platform;

namespace {

constexpr TColor kHighlight = RGB(0, 0, 128);

void ShowIconStop(const std::string& text) { MessageBox(text, "", MB_ICONERROR); }

}  // namespace

TImportMenuBitmapWnd::TImportMenuBitmapWnd(TComponent* /*owner*/, TAVMenu& menu) : menu_(menu) {
  SetCaption("Dołącz ikonę");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(272);
  SetClientHeight(248);

  InBitmaps = Create<TOwnerDrawList>(this, "InBitmaps");
  InBitmaps->SetBounds(8, 26, 168, 214);
  InBitmaps->SetStyle(TListDrawStyle::Variable);
  // The measuring and drawing handlers are in place before the constructor adds the first row, so
  // no row exists without them.
  InBitmaps->OnMeasureItem = [this](TOwnerDrawList& list, int index, int& height) {
    InBitmapsMeasureItem(list, index, height);
  };
  InBitmaps->OnDrawItem = [this](TOwnerDrawList& list, TCanvas& canvas, int index, const TGdiRect& rect,
                                 bool selected) { InBitmapsDrawItem(list, canvas, index, rect, selected); };

  InBitmapsLabel = Create<TLabel>(this, "InBitmapsLabel");
  InBitmapsLabel->SetBounds(8, 8, 256, 16);
  InBitmapsLabel->SetCaption("&Spośród dołączonych wcześniej:");
  InBitmapsLabel->SetFocusControl(InBitmaps);

  OKBtn = Create<TBitBtn>(this, "OKBtn");
  OKBtn->SetKind(TBitBtnKind::OK);
  OKBtn->SetBounds(184, 26, 80, 25);
  CancelBtn = Create<TBitBtn>(this, "CancelBtn");
  CancelBtn->SetKind(TBitBtnKind::Cancel);
  CancelBtn->SetBounds(184, 58, 80, 25);
  NewBtn = Create<TButton>(this, "NewBtn");
  NewBtn->SetCaption("&Z pliku");
  NewBtn->SetBounds(184, 98, 80, 25);
  NewBtn->OnClick = [this](TComponent& sender) { NewBtnClick(sender); };

  OpenDialog = Create<TOpenDialog>(nullptr, "OpenDialog");
  SetupMenuIconOpenDialog(*OpenDialog, menu_.Folder);

  OnCloseQuery = [this](TComponent& sender, bool& canClose) { FormClose(sender, canClose); };

  for (std::size_t i = 0; i < menu_.InBitmaps.size(); ++i) InBitmaps->Add("", menu_.InBitmaps[i].get());
  // Preselecting the first row lets OK succeed at once. With no imported icons nothing is
  // selected, and OK is refused until a file is imported.
  if (InBitmaps->Count() > 0) InBitmaps->SetItemIndex(0);
  SetActiveControl(InBitmaps);
}

TImportMenuBitmapWnd::~TImportMenuBitmapWnd() = default;

TInBitmap* TImportMenuBitmapWnd::ChosenBitmap() const {
  const int index = InBitmaps->ItemIndex();
  // The negative test comes first because casting -1 to an unsigned type would give a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= menu_.InBitmaps.size()) return nullptr;
  return menu_.InBitmaps[static_cast<std::size_t>(index)].get();
}

// For a bad index or an icon without a bitmap, height is left untouched and the list's own value
// stands.
void TImportMenuBitmapWnd::InBitmapsMeasureItem(TOwnerDrawList& /*list*/, int index, int& height) {
  if (index < 0 || static_cast<std::size_t>(index) >= menu_.InBitmaps.size()) return;
  if (const TBitmap* bitmap = menu_.InBitmaps[static_cast<std::size_t>(index)]->Bitmap())
    height = bitmap->Height();
}

void TImportMenuBitmapWnd::InBitmapsDrawItem(TOwnerDrawList& list, TCanvas& canvas, int index,
                                             const TGdiRect& rect, bool selected) {
  // The background is painted before the checks, so a row without a picture still shows its
  // selection, and the icon's transparent pixels reveal this colour.
  canvas.FillRect(rect, TBrush{selected ? kHighlight : list.Color()});
  if (index < 0 || static_cast<std::size_t>(index) >= menu_.InBitmaps.size()) return;
  const TBitmap* bitmap = menu_.InBitmaps[static_cast<std::size_t>(index)]->Bitmap();
  if (bitmap == nullptr) return;
  // The rectangle takes the bitmap's own size, so nothing is stretched: a 16x16 icon in a row at
  // left 0, top 40 is drawn into {0, 40, 16, 56}.
  DrawMenuIconTransparent(
      canvas, *bitmap, {rect.Left, rect.Top, rect.Left + bitmap->Width(), rect.Top + bitmap->Height()});
}

void TImportMenuBitmapWnd::NewBtnClick(TComponent& /*sender*/) {
  if (!OpenDialog->Execute()) return;
  TMenuBitmap* icon = nullptr;
  try {
    // The full path is passed here, unlike in MenuIconAssign, so the file may lie in any folder.
    // Both kinds of failure, exception and null, leave the window open with its rows and selection
    // unchanged.
    icon = menu_.ImportBitmap(OpenDialog->FileName());
  } catch (const ETvError& e) {
    // A file that can be read but holds no bitmap.
    ShowIconStop(e.what());
    return;
  }
  if (icon == nullptr) {
    ShowIconStop("Błąd podczas dołączania ikony");
    return;
  }
  // The new row is selected before mrOk is set, because FormClose turns down mrOk while no row is
  // selected.
  InBitmaps->SetItemIndex(InBitmaps->Add("", icon));
  SetModalResult(mrOk);
}

void TImportMenuBitmapWnd::FormClose(TComponent& /*sender*/, bool& canClose) {
  // Only mrOk is checked, so cancelling closes the window even with nothing selected. After a
  // refusal the window stays open for another choice.
  if (ModalResult() == mrOk && InBitmaps->ItemIndex() < 0) {
    ShowIconStop("Nie wybrano żadnej ikony");
    canClose = false;
  }
}
