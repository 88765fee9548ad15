// The icon operations of the menu editor, shared by its "Podmenu" page (the
// icon of a popup) and its definition pages (the icon of an item): assigning
// an icon file from the menu's folder ("Przypisz"), attaching an icon kept
// inside the menu file ("Dołącz"), exporting such an icon to a file
// ("Eksportuj") and removing the icon ("Usuń"); also the editor's two file
// dialogs, and the drawing of an icon with its top-left colour transparent.
//
// GUI thread only. The menu owns its icons: an operation that lets go of an
// icon may free it (TAVMenu::ReleaseBitmap), so the caller keeps no pointer
// to the old icon. The slots, edits and dialogs are the caller's.
#pragma once

#include <string>

#include "platform/paint/gdi.h"

namespace platform {
class TBitmap;
class TComponent;
class TEdit;
class TOpenDialog;
class TSaveDialog;
}  // namespace platform
class TAVMenu;
class TMenuBitmap;

// slot: the icon field of the popup or item; null when no item is selected
// (then only the edit changes where that is allowed). Each returns true when
// the slot's icon changed (the caller then refreshes the glyph or redraws the list).
//
// "Przypisz": the dialog; on OK the edit shows the chosen file's name without
// its folder, and the slot gets the outside icon of that name from the
// menu's folder (none when the file is not there; the old icon is let go).
// A file there that holds no picture is reported and changes nothing.
bool MenuIconAssign(TAVMenu& menu, TMenuBitmap** slot, platform::TEdit& edit, platform::TOpenDialog& dialog);
// "Dołącz": the import window modally (nothing without a slot); on OK the
// chosen imported icon takes the slot's place unless it is there already.
bool MenuIconImport(TAVMenu& menu, TMenuBitmap** slot, platform::TEdit& edit, platform::TComponent* owner);
// "Eksportuj": an imported icon only; the dialog, then the kept bytes written
// unchanged to the chosen file (a failure is shown as a message).
void MenuIconExport(const TMenuBitmap* icon, platform::TSaveDialog& dialog);
// "Usuń": the edit emptied, the slot's icon let go.
bool MenuIconRemove(TAVMenu& menu, TMenuBitmap** slot, platform::TEdit& edit);
// The dialogs with the titles and filters of the editor; the open dialog
// starts in folder.
void SetupMenuIconOpenDialog(platform::TOpenDialog& dialog, const std::string& folder);
void SetupMenuIconSaveDialog(platform::TSaveDialog& dialog);

// Writes the icon's kept bytes to fileName, replacing it only when the whole
// content was written; false with a Polish message in error otherwise (also
// for an outside icon, which keeps no bytes).
bool WriteMenuIconFile(const TMenuBitmap& icon, const std::string& fileName, std::string& error);

// Draws bitmap into rect (stretched when the sizes differ) with every pixel
// of the colour transparent left out, so the canvas shows through.
void DrawBitmapTransparent(platform::TCanvas& canvas, const platform::TBitmap& bitmap,
                           const platform::TGdiRect& rect, platform::TColor transparent);
// The same with the colour of the bitmap's top-left pixel transparent (how
// menu icons are drawn).
void DrawMenuIconTransparent(platform::TCanvas& canvas, const platform::TBitmap& bitmap,
                             const platform::TGdiRect& rect);
