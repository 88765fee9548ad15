// The icon-choice window of the menu editor ("Dołącz ikonę"): one row per
// icon imported into the edited menu, drawn at its own size with its
// top-left colour transparent, and "Z pliku" to import a new icon from a
// bitmap file, which closes the window at once with the new icon chosen.
// OK without a chosen icon is refused with a message.
//
// GUI thread only. The window owns its controls; the menu (and its icons) is
// the caller's and must outlive the window. Shown modally once, then freed.
#pragma once

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TButton;
class TCanvas;
class TLabel;
class TOpenDialog;
struct TGdiRect;
}  // namespace platform
class TAVMenu;
class TInBitmap;
class TOwnerDrawList;

class TImportMenuBitmapWnd : public platform::TForm {
 public:
  TImportMenuBitmapWnd(platform::TComponent* owner, TAVMenu& menu);
  ~TImportMenuBitmapWnd() override;

  // After mrOk: the menu's imported icon at the selected row, or null.
  TInBitmap* ChosenBitmap() const;

  platform::TLabel* InBitmapsLabel;
  TOwnerDrawList* InBitmaps;  // Variable rows, one per imported icon
  platform::TBitBtn* OKBtn;
  platform::TBitBtn* CancelBtn;
  platform::TButton* NewBtn;  // "Z pliku"
  platform::TOpenDialog* OpenDialog;

  void InBitmapsMeasureItem(TOwnerDrawList& list, int index, int& height);
  void InBitmapsDrawItem(TOwnerDrawList& list, platform::TCanvas& canvas, int index,
                         const platform::TGdiRect& rect, bool selected);
  void NewBtnClick(platform::TComponent& sender);
  // Refuses mrOk without a selection: "Nie wybrano żadnej ikony".
  void FormClose(platform::TComponent& sender, bool& canClose);

 private:
  TAVMenu& menu_;
};
