// The writer of the user-menu files (".mnu"): the passes that make a menu
// model readable by the one-pass reader (menufile.cpp), the text of the file
// and its saving. The layout written is described in docs/formats.md.
//
// The passes change the model for good (dropped submenus are freed, cleared
// links and next items stay cleared, assigned identifiers stay assigned),
// also when the writing then fails. Written names never hold a ",": the
// field separator of the file is written as ";" in popup and item names,
// submenu links, next-item names and icon identifiers alike, so every
// reference still meets its target when the file is read back.
//
// Any thread that alone uses the menu (the menu editor calls them on the GUI
// thread). Nothing here keeps or owns anything; the menu owns what it holds.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "ui/usermenu.h"

// The width of toolbar buttons as the menu keeps it: the value when its box
// is ticked and it is above 0, else -1 (not applied).
std::int32_t EffectiveButtonWidth(bool apply, std::int32_t value);

// The passes that make the model readable by the one-pass reader; each
// changes the model for good. rng draws the identifiers.
//
// Every submenu moves (keeping the order otherwise) before the popups whose
// items link it; a link that would close a circle of submenus, a link to an
// item's own popup and a link to a popup that is no submenu of the menu are
// cleared.
void OrderSubMenusFirst(TAVMenu& menu);
// Drops (and frees) every submenu that no item of a kept popup standing after
// it links; next-item links to the dropped items are cleared.
void RemoveUnusedSubMenus(TAVMenu& menu);
// Gives every popup without a name, and every submenu whose name a submenu
// before it already has (as the reader compares them), a new name "M"
// followed by a number that no other popup's name takes.
void AssignSubMenuIds(TAVMenu& menu, std::mt19937& rng);
// Clears every next-item name that the reader would not find among the
// items before it that open no submenu (and the next item of every item that
// opens a submenu); the next-item links are set to what the reader finds.
void ClearInvalidNextItems(TAVMenu& menu);
// Gives every imported icon without an identifier, and every one whose
// identifier an icon before it already has, a new identifier "I" followed by
// a number that no other icon takes.
void AssignIconIds(TAVMenu& menu, std::mt19937& rng);
// All of them in order (OrderSubMenusFirst first), rng seeded from the clock.
void PrepareMenuForSave(TAVMenu& menu);

// The whole file as it is written (UTF-8 in memory, lines ended by CR LF),
// with the given header values (the caller already turned the widths into
// EffectiveButtonWidth values).
std::string MenuFileText(const TAVMenu& menu, std::int32_t margin, std::int32_t sizeH, std::int32_t sizeV);

// Writes MenuFileText (in code page 1250) to a new file in the same folder,
// flushed, then renamed over fileName, so the old file stays whole on any
// failure. Raises ETvError "Nie można utworzyć pliku: " + fileName when the
// file cannot be created, and an ETvError with the system's Polish text for
// a failed write/flush/rename (the temporary file removed).
void SaveMenuFile(const TAVMenu& menu, const std::string& fileName, std::int32_t margin,
                  std::int32_t sizeH, std::int32_t sizeV);
