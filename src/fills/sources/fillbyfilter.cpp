/*
 * Puts an optional plug-in filter between a fill's records and the slots of the set. StartFill
 * opens the filter, has it refresh Mask and writes its palette; after that RecordSlots is asked
 * once per record. TPluginFillFilter only carries the calls to the plug-in, so the range checks on
 * its slots sit in the two functions that write to the set.
 */
#include "fills/sources/fillbyfilter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cadastre/filters/filterdescr.h"
#include "cadastre/filters/filterplugin.h"
#include "fills/layers/filledarea.h"
#include "foundation/text/numtext.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/forms/dialogs.h"

// The legend array is sized by the plug-in interface's constant, while the room announced is this
// program's own; the two must stay equal or the announced room might not match the array.
static_assert(kFillPaletteSize == TOLVIKA_FILTER_LEGEND_SIZE && kFillPaletteRoom == TOLVIKA_FILTER_LEGEND_ROOM);

bool TPluginFillFilter::OpenFill(std::vector<TFilterPaletteEntry>& Entries) {
  Entries.clear();
  auto* open = descr_.Library().Library().Entry<TolvikaOpenFillFilter>("OpenFillFilter");
  if (open == nullptr) return false;
  std::array<TolvikaFilterLegendEntry, TOLVIKA_FILTER_LEGEND_SIZE> legend{};
  // The count goes in as the room offered and comes back as the number filled: an answer of 1200
  // is cut to 983, and -5 becomes 0, which gives an empty palette but still counts as opened.
  std::int32_t count = kFillPaletteRoom;
  if (open(legend.data(), &count) == 0) return false;
  // The count is the plug-in's answer: never past the room it was given.
  count = std::clamp<std::int32_t>(count, 0, kFillPaletteRoom);
  Entries.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    const TolvikaFilterLegendEntry& e = legend[static_cast<std::size_t>(i)];
    TFilterPaletteEntry entry;
    entry.Index = e.PaletteIndex;
    entry.Colour = e.Colour;
    if (e.Description != nullptr) entry.Description = platform::TextOfBuffer(e.Description, kFilterTextSize);
    Entries.push_back(std::move(entry));
  }
  return true;
}

// Stores the answer in Mask as well as returning it, because the fills read Filter->Mask when they
// build each record's text.
std::uint32_t TPluginFillFilter::FilterInfo() { return Mask = descr_.GetFilterInfo(); }

bool TPluginFillFilter::PassFill(std::string_view Text, std::int32_t& Colour, std::int32_t& Style) {
  return descr_.PassFillFilter(Text, Colour, Style);
}

void TPluginFillFilter::CloseFill() { descr_.CloseFillFilter(); }

bool StartFill(TFilledArea& Set, TFillFilterI* Filter, std::uint32_t Colour, std::int32_t Style) {
  if (Filter != nullptr) {
    std::vector<TFilterPaletteEntry> palette;
    if (!Filter->OpenFill(palette)) return false;
    Filter->FilterInfo();
    // The whole palette is checked before anything is written: with indexes 5 and 1000 the fill
    // stops and slot 5 keeps its old colour.
    for (const TFilterPaletteEntry& entry : palette) {
      // Every slot is checked before it indexes the set; a negative one is
      // as far out of the palette as one above 999.
      if (entry.Index < 0 || entry.Index > kFillPaletteMaxIndex) {
        platform::MessageBox(kFillPaletteIndexText, "Błąd", platform::MB_OK | platform::MB_ICONERROR);
        return false;
      }
    }
    for (const TFilterPaletteEntry& entry : palette) {
      const int slot = static_cast<int>(entry.Index);
      // Only the low 24 bits are kept, so 0xFF102030 is stored as 0x102030 and never turns
      // negative.
      Set.SetColor(slot, static_cast<std::int32_t>(entry.Colour & 0xFFFFFFu));
      if (entry.Description) Set.SetColorDescription(slot, *entry.Description);
    }
  }
  // Palette indexes end at 999, so no filter entry can take this slot.
  Set.SetColor(kFillDialogColourSlot, static_cast<std::int32_t>(Colour & 0xFFFFFFu));
  Set.SetStyleSlot(kFillDialogStyleSlot, Style);
  return true;
}

bool RecordSlots(TFilledArea& Set, TFillFilterI* Filter, std::string_view Text, std::uint16_t& ColourSlot,
                 std::uint16_t& StyleSlot) {
  std::int32_t colour = kFillDialogColourSlot;
  std::int32_t style = kFillDialogStyleSlot;
  if (Filter != nullptr) {
    if (!Filter->PassFill(Text, colour, style)) return false;
    // The answers are the plug-in's: a slot outside the set is the
    // dialog's.
    if (colour < 0 || colour > kFillDialogColourSlot) colour = kFillDialogColourSlot;
    if (style < 0 || style > kFillDialogStyleSlot) style = kFillDialogStyleSlot;
    // This replaces whatever palette colour StartFill put in the slot: an answer of 3 resets slot
    // 3 to its standard colour, while 16 to 999 keep the palette's.
    if (colour < 16) Set.SetColor(colour, static_cast<std::int32_t>(StdColor(static_cast<std::uint16_t>(colour))));
    // Slot 31 keeps the dialog's fill style.
    if (style < kFillDialogStyleSlot) Set.SetStyleSlot(style, style);
  }
  ColourSlot = static_cast<std::uint16_t>(colour);
  StyleSlot = static_cast<std::uint16_t>(style);
  return true;
}
