// Writing hatched-area sets to a fill file with its companion list.
#include <optional>
#include <vector>

#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "fills/store/fillreplace.h"
#include "foundation/storage/fileopener.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// The palette of a save being built: the entries, and which colour slot of
// which set each entry was added for.
class TPaletteBuilder {
 public:
  explicit TPaletteBuilder(bool Unify) : unify_(Unify) {}

  // The palette index of colour slot S of set I (Add: added when missing);
  // -1 when missing and not added.
  int Find(std::span<TFilledArea* const> sets, std::size_t i, std::size_t s, bool add) {
    const TFillColourSlot& slot = sets[i]->ColourSlots[s];
    if (slot.Colour < 0) return -1;
    const std::string description = platform::TruncateCp1250(slot.Description, kFillColourDescriptionLength);
    if (unify_) {
      for (std::size_t k = 0; k < Entries.size(); ++k)
        if (Entries[k].Colour == static_cast<std::uint32_t>(slot.Colour) && Entries[k].Description == description)
          return static_cast<int>(k);
    } else {
      for (const TPal& p : pals_)
        if (p.Area == i && p.Slot == s) return p.Index;
    }
    if (!add) return -1;
    if (Entries.size() >= static_cast<std::size_t>(kFillColourSlots))
      throw Exception("Przepełnienie podczas tworzenia palety kolorów");
    Entries.push_back({static_cast<std::uint32_t>(slot.Colour), description});
    pals_.push_back({i, s, static_cast<int>(Entries.size() - 1)});
    return static_cast<int>(Entries.size() - 1);
  }

  std::vector<TFillPaletteEntry> Entries;

 private:
  struct TPal {
    std::size_t Area;
    std::size_t Slot;
    int Index;
  };
  bool unify_;
  std::vector<TPal> pals_;
};

int FindStyle(const std::vector<std::int32_t>& styles, std::int32_t style) {
  for (std::size_t k = 0; k < styles.size(); ++k)
    if (styles[k] == style) return static_cast<int>(k);
  return -1;
}

}  // namespace

std::vector<std::string> TFilledArea::CompanionValues(const std::string& Name) {
  if (Name.empty()) return {};
  try {
    platform::File f = FileOpener().FileOpen(Name, fmOpenRead | fmShareDenyWrite);
    std::string bytes;
    if (!f.IsOpen() || !ReadWholeFile(f, bytes)) return {};
    return ReadDfaValues(bytes);
  } catch (const std::exception&) {
    return {};
  }
}

bool TFilledObjects::WriteSets(std::span<TFilledArea* const> Sets, const std::string& FileName,
                               std::string_view Title, bool UnifyPalettes, bool InPlace, TExtent* HeaderExtent) {
  // The sets change only on this thread (the GUI thread), so they are read
  // here without their locks.
  TPaletteBuilder palette(UnifyPalettes);
  for (std::size_t i = 0; i < Sets.size(); ++i)
    for (std::size_t s = 0; s < static_cast<std::size_t>(kFillColourSlots); ++s) palette.Find(Sets, i, s, true);
  std::vector<std::int32_t> styles;
  for (TFilledArea* set : Sets)
    for (std::int32_t style : set->StyleSlots) {
      if (style < 0 || FindStyle(styles, style) >= 0) continue;
      if (styles.size() >= static_cast<std::size_t>(kFillStyleSlots))
        throw Exception("Błąd podczas tworzenia palety stylów");
      styles.push_back(style);
    }

  // A set without polygons widens the header's extent by nothing.
  TExtent extent;
  ClearExtent(extent);
  for (TFilledArea* set : Sets) {
    set->RecalcExtent();
    if (!set->Polygons.empty()) UnionExtent(extent, set->Extent);
  }

  // The whole file is made in memory, every lookup done, before anything
  // on disk changes.
  TFillFileWriter writer;
  writer.Begin(Title, extent, palette.Entries, styles);
  std::vector<std::string> interfaces;
  for (std::size_t i = 0; i < Sets.size(); ++i) {
    TFilledArea& set = *Sets[i];
    for (const auto& p : set.Polygons) {
      const int colour = p->ColourSlot < kFillColourSlots ? palette.Find(Sets, i, p->ColourSlot, false) : -1;
      if (colour < 0) throw Exception("Błąd podczas odczytu z palety kolorów");
      const int style = p->StyleSlot < kFillStyleSlots ? FindStyle(styles, set.StyleSlots[p->StyleSlot]) : -1;
      if (style < 0 || set.StyleSlots[p->StyleSlot] < 0) throw Exception("Błąd podczas odczytu z palety stylów");
      writer.AddPolygon(static_cast<std::uint16_t>(colour), static_cast<std::uint16_t>(style), p->Extent, p->Points,
                        p->Description);
    }
    if (!InPlace && set.HasFile)
      for (std::string& v : TFilledArea::CompanionValues(set.GetDfaFileName())) interfaces.push_back(std::move(v));
  }
  std::optional<TDfaReplacement> companion;
  if (!InPlace) companion = TDfaReplacement{DfaFileName(FileName), WriteDfaValues(interfaces)};

  if (!ReplaceFillFiles(FileName, writer.Bytes(), companion)) {
    platform::MessageBox("Nie można utworzyć pliku ze szrafurą", "", platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  for (TFilledArea* set : Sets) set->Modified = false;
  if (InPlace && !Sets.empty()) Sets[0]->Rewritten = true;
  if (HeaderExtent != nullptr) *HeaderExtent = extent;
  return true;
}
