/*
 * Carries out the icon commands on a slot, which is the address of the icon pointer kept by a
 * popup or item. Where a new icon replaces an old one, the order is the same: obtain the new one,
 * leave if it equals the old, release the old one to the menu, then store the new pointer. The
 * returned flag speaks only of the slot, so an edit may have changed although the result is false.
 * Export only reads the icon, and the drawing functions keep nothing between calls.
 */
#include "layerui/menuicons.h"

#include <memory>
#include <optional>
#include <string_view>

#include "foundation/errors.h"
#include "layerui/menuiconwnd.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/textfile.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/imagelist.h"
#include "ui/usermenu.h"

namespace {

constexpr char kOpenTitle[] = "Podaj nazwę pliku z bitmapą dla wybranej pozycji";
constexpr char kSaveTitle[] = "Podaj nazwę pliku do eksportu bitmapy";
constexpr char kFilter[] = "Bitmapy (*.bmp)|*.bmp|Wszystkie pliki (*.*)|*.*";

void ShowStop(const std::string& text) { platform::MessageBox(text, "", platform::MB_ICONERROR); }

}  // namespace

void SetupMenuIconOpenDialog(platform::TOpenDialog& dialog, const std::string& folder) {
  dialog.SetTitle(kOpenTitle);
  dialog.SetFilter(kFilter);
  dialog.SetFilterIndex(1);
  dialog.SetInitialDir(folder);
  // Adding the flag to the current options keeps those the dialog already has.
  dialog.SetOptions(dialog.Options() | platform::ofFileMustExist);
}

void SetupMenuIconSaveDialog(platform::TSaveDialog& dialog) {
  dialog.SetTitle(kSaveTitle);
  dialog.SetFilter(kFilter);
  dialog.SetFilterIndex(1);
  dialog.SetDefaultExt("bmp");
  dialog.SetOptions(dialog.Options() | platform::ofOverwritePrompt);
}

bool MenuIconAssign(TAVMenu& menu, TMenuBitmap** slot, platform::TEdit& edit,
                    platform::TOpenDialog& dialog) {
  if (!dialog.Execute()) return false;
  // Only the bare name goes on to the menu, so picking "D:\art\save.bmp" looks up "save.bmp" in
  // the menu's folder, not in D:\art.
  const std::string name = platform::ExtractFileName(dialog.FileName());
  if (slot == nullptr) {
    edit.SetText(name);
    return false;
  }
  // The icon is looked up (or loaded) before the old one is let go: the old
  // one may be the very icon of that name, and a failed load leaves the slot
  // as it was.
  TMenuBitmap* icon = nullptr;
  try {
    icon = menu.AddBitmap(name);
  } catch (const ETvError& e) {
    ShowStop(e.what());
    return false;
  }
  // A file that is not in the menu's folder gives no icon; the edit still
  // shows what was chosen.
  edit.SetText(name);
  TMenuBitmap* old = *slot;
  // Equal pointers cover both the same icon picked again and no icon before or after. Leaving here
  // matters in the first case: the release below could free the icon the slot still uses.
  if (icon == old) return false;
  menu.ReleaseBitmap(old);
  *slot = icon;
  return true;
}

bool MenuIconImport(TAVMenu& menu, TMenuBitmap** slot, platform::TEdit& edit,
                    platform::TComponent* owner) {
  if (slot == nullptr) return false;
  // The inner block destroys the window before the slot is touched. The chosen pointer stays good
  // because the menu, not the window, owns the icon.
  TInBitmap* chosen = nullptr;
  {
    auto wnd = platform::MakeForm<TImportMenuBitmapWnd>(owner, menu);
    if (wnd->ShowModal() != platform::mrOk) return false;
    chosen = wnd->ChosenBitmap();
  }
  if (chosen == nullptr || chosen == *slot) return false;
  menu.ReleaseBitmap(*slot);
  *slot = chosen;
  edit.SetText(chosen->DisplayName());
  return true;
}

bool WriteMenuIconFile(const TMenuBitmap& icon, const std::string& fileName, std::string& error) {
  const auto* imported = dynamic_cast<const TInBitmap*>(&icon);
  // The cast yields null for an outside icon, so that case and an imported icon without bytes
  // share one message.
  if (imported == nullptr || imported->Data().empty()) {
    error = "Ikona nie ma zapamiętanych danych do zapisania";
    return false;
  }
  const auto& data = imported->Data();
  std::uint32_t code = 0;
  // The view carries an explicit length, so zero bytes inside the picture data do not cut it
  // short.
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  if (!platform::ReplaceFileContent(fileName, bytes, ".ikona", std::nullopt, code)) {
    error = "Nie można zapisać pliku: " + fileName + "\n" + platform::ErrorText(code);
    return false;
  }
  return true;
}

// An imported icon without data still gets as far as the dialog; WriteMenuIconFile then refuses it
// and the message appears.
void MenuIconExport(const TMenuBitmap* icon, platform::TSaveDialog& dialog) {
  // An outside icon is a file already.
  if (icon == nullptr || !icon->IsImported()) return;
  if (!dialog.Execute()) return;
  std::string error;
  if (!WriteMenuIconFile(*icon, dialog.FileName(), error)) ShowStop(error);
}

bool MenuIconRemove(TAVMenu& menu, TMenuBitmap** slot, platform::TEdit& edit) {
  edit.SetText("");
  if (slot == nullptr || *slot == nullptr) return false;
  menu.ReleaseBitmap(*slot);
  *slot = nullptr;
  return true;
}

void DrawMenuIconTransparent(platform::TCanvas& canvas, const platform::TBitmap& bitmap,
                             const platform::TGdiRect& rect) {
  // The colour is matched over the whole picture: if pixel (0, 0) is white, white pixels inside
  // the drawing vanish too.
  DrawBitmapTransparent(canvas, bitmap, rect, bitmap.Pixel(0, 0));
}

void DrawBitmapTransparent(platform::TCanvas& canvas, const platform::TBitmap& bitmap,
                           const platform::TGdiRect& rect, platform::TColor transparent) {
  const int w = rect.Width();
  const int h = rect.Height();
  // An empty or inverted rectangle leaves before an image list of no size is made.
  if (w <= 0 || h <= 0) return;
  // The list takes pictures of exactly w by h. A 16x16 icon for a 32x32 rectangle is therefore
  // stretched into a temporary bitmap first, and only then masked.
  platform::TImageList list(w, h);
  if (w == bitmap.Width() && h == bitmap.Height()) {
    list.AddMasked(bitmap, transparent);
  } else {
    platform::TBitmap stretched(w, h);
    stretched.Canvas().StretchDraw({0, 0, w, h}, bitmap);
    list.AddMasked(stretched, transparent);
  }
  list.Draw(canvas, 0, rect.Left, rect.Top);
}
