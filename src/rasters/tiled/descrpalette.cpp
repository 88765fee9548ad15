/*
 * Turns the sections of a palette file into interval lists and each list into one colour table
 * shared by the rasters that show it. Load finds or reads a palette, moves the raster from its old
 * palette to the new one, and then BuildColorTable takes the common value range, computes the
 * table and installs it in each attached raster. The list and the palettes hold raw pointers in
 * both directions, so joining and leaving change the palette's raster list and the raster's
 * reference together under the reader's KindLock. BuildColorTable takes that lock itself, so
 * callers release it first.
 */
#include "rasters/tiled/descrpalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>

#include "drawing/fillpatterns.h"
#include "foundation/errors.h"
#include "foundation/containers/objlist.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textsplit.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/rasterreader.h"

namespace {

// Each character a hexadecimal digit, any other one 0; the colour's three
// bytes.
std::uint32_t ColourOfText(std::string_view Text) {
  std::uint32_t value = 0;
  for (const char c : Text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    // Digits shift in from the right, so only the last six count and a bad character still holds
    // its place: "GG00FF" gives 0x0000FF. Empty text gives 0, black.
    value = (value << 4) | digit;
  }
  return value & 0xFFFFFFu;
}

std::string ColourText(std::uint32_t Colour) {
  // Six digits and the terminating zero need seven bytes; the mask keeps a value with a high byte
  // from growing past six digits.
  char text[8];
  std::snprintf(text, sizeof text, "%06X", Colour & 0xFFFFFFu);
  return text;
}

// The fields of a line split at every comma; at least five, missing ones
// empty.
std::vector<std::string> SplitFields(std::string_view Line) {
  TStrList list;
  SplitText(Line, list, 5, false);
  std::vector<std::string> fields;
  for (std::int32_t i = 0; i < list.Count(); ++i) fields.push_back(list.Get(i));
  // The interval constructor indexes fields 0 to 4 without a check, so a short line must be padded
  // here.
  if (fields.size() < 5) fields.resize(5);
  return fields;
}

std::uint8_t Channel(std::uint32_t Colour, int Shift) { return static_cast<std::uint8_t>((Colour >> Shift) & 0xFF); }

// A bound of the file: a finite number (an infinite one could not be
// written back).
double BoundOf(std::string_view Text) {
  const double value = StrToReal(Text);
  if (!std::isfinite(value)) throw EConvertError("Błąd konwersji: " + std::string(Text));
  return value;
}

void Erase(std::vector<TDescriptiveRaster*>& Rasters, const TDescriptiveRaster* Raster) {
  // Matches by pointer identity, keeps the order of the others and does nothing when the raster is
  // absent, so callers need not test for membership.
  Rasters.erase(std::remove(Rasters.begin(), Rasters.end(), Raster), Rasters.end());
}

}  // namespace

// --- TDescriptivePaletteItem ---

TDescriptivePaletteItem::TDescriptivePaletteItem(std::string_view Line) {
  const std::vector<std::string> f = SplitFields(Line);
  // The open flags outlive the bounds: ComputeColorTable later overwrites Lower and Upper of an
  // open interval with the data range, while the flags let ToLine still write an empty field.
  OpenLower = f[0].empty();
  Lower = OpenLower ? -kOpenBound : BoundOf(f[0]);
  OpenUpper = f[1].empty();
  Upper = OpenUpper ? kOpenBound : BoundOf(f[1]);
  // Equal bounds pass; such an interval has zero width and gets Scale 0 in ComputeColorTable.
  if (Lower > Upper) throw ETvError("Wartość minimalna większa od maksymalnej: " + std::string(Line));
  StartColour = ColourOfText(f[2]);
  EndColour = ColourOfText(f[3]);
  Style = 1;
  if (!f[4].empty()) {
    std::int32_t style = 0;
    if (!TryStrToInt(f[4], style)) throw EConvertError("Błąd konwersji: " + std::string(f[4]));
    // A number outside 0 to 24 falls back to style 1 without an error, so 30 becomes 1, whereas
    // text that is no number has already thrown above.
    Style = style >= 0 && style <= kMaxPaletteStyle ? style : 1;
  }
}

std::unique_ptr<TDescriptivePaletteItem> TDescriptivePaletteItem::CreateDefault() {
  return std::make_unique<TDescriptivePaletteItem>();
}

std::string TDescriptivePaletteItem::ToLine() const {
  std::string line = OpenLower ? std::string() : RealToTextSignificant(Lower);
  line += ',';
  if (!OpenUpper) line += RealToTextSignificant(Upper);
  line += ',' + ColourText(StartColour) + ',' + ColourText(EndColour) + ',' + std::to_string(Style);
  return line;
}

void TDescriptivePaletteItem::BuildMask(std::uint32_t Side) {
  // Style is a public field that may hold anything, so it is checked again before it indexes the
  // pattern table.
  const std::size_t style = Style >= 0 && Style <= kMaxPaletteStyle ? static_cast<std::size_t>(Style) : 1;
  const TFillPattern& pattern = kFillPatterns[style];
  Mask.assign(std::size_t{Side} * Side, 0);
  for (std::uint32_t y = 0; y < Side; ++y) {
    // The row's eight cells, repeated across.
    std::uint8_t cells[8];
    // The leftmost cell comes from bit 7, and a clear bit gives 1. A pattern row of 0x80 thus
    // gives 0 for the first cell and 1 for the other seven.
    for (std::uint32_t x = 0; x < 8; ++x) cells[x] = ((pattern[y % 8] >> (7 - x)) & 1) == 0 ? 1 : 0;
    std::uint8_t* row = Mask.data() + std::size_t{y} * Side;
    for (std::uint32_t x = 0; x < Side; ++x) row[x] = cells[x % 8];
  }
  MaskSide = Side;
}

void TDescriptivePaletteItem::FreeMask() {
  // Swapping with an empty temporary gives the memory back, which clear() need not do. An empty
  // mask makes HasMask false, so the next user has to build it again.
  std::vector<std::uint8_t>().swap(Mask);
  MaskSide = 0;
}

// --- TDescriptivePalette ---

TDescriptivePalette::TDescriptivePalette(std::string FileName, std::string PaletteName)
    : FileName(std::move(FileName)), PaletteName(std::move(PaletteName)) {}

TDescriptivePalette::~TDescriptivePalette() = default;

void TDescriptivePalette::Validate() const {
  if (Items.empty()) throw ETvError("Zadeklarowana paleta nie istnieje");
  if (Items.size() > kMaxPaletteIntervals) throw ETvError("Za dużo przedziałów w palecie");
}

void TDescriptivePalette::CommonRange(double& Low, double& High) const {
  // The range starts inverted so that the first raster replaces both ends. Without rasters it
  // stays inverted, which is why BuildColorTable returns early in that case.
  Low = kOpenBound;
  High = -kOpenBound;
  for (const TDescriptiveRaster* r : Rasters) {
    Low = std::min(Low, r->Block.Smallest);
    if (r->Block.Largest > High) {
      High = r->Block.Largest + r->Block.ValueResolution * 0.5;
      // At a resolution of 0 the largest value itself must stay below the
      // upper bound of an interval open upwards.
      if (!(High > r->Block.Largest)) High = std::nextafter(r->Block.Largest, kOpenBound);
    }
  }
}

TDescriptiveColorTable TDescriptivePalette::ComputeColorTable(double Low, double High) {
  TDescriptiveColorTable table;
  std::size_t singles = 0;
  for (const auto& item : Items) {
    // Open bounds are taken anew on each call, so the same intervals follow the range as rasters
    // join or leave.
    if (item->OpenLower) item->Lower = Low;
    if (item->OpenUpper) item->Upper = High;
    if (item->SingleColour()) ++singles;
  }
  const std::size_t count = Items.size();
  // Single colours take one index each and the gradients share the rest of the 255 equally,
  // rounded down. With three intervals, one of them single, g is 254 / 2 = 127. With no gradients
  // g is 0, which also avoids dividing by zero.
  const std::int32_t g =
      count > singles && singles < 255 ? static_cast<std::int32_t>((255 - singles) / (count - singles)) : 0;
  table.Colours.Set(0, 0, true);
  std::int32_t k = 1;
  for (const auto& item : Items) {
    TDescriptivePaletteItem& it = *item;
    it.Scale = 0;
    if (k > 255) {
      // Past the table (a palette that was not validated): index 0.
      it.FirstIndex = it.LastIndex = 0;
      continue;
    }
    // A gradient left with one index or none shows its start colour only; this also keeps g - 1
    // below from being 0.
    if (it.SingleColour() || g <= 1) {
      table.Display[static_cast<std::size_t>(k)] = it.StartColour;
      table.Colours.Set(static_cast<std::size_t>(k), it.StartColour, false);
      it.FirstIndex = it.LastIndex = k;
      ++k;
      continue;
    }
    const double width = it.Upper - it.Lower;
    // Width can be zero or negative once an open bound takes the data range: an interval open
    // below with upper bound 0, over data starting at 5, has width -5. It can also overflow to
    // infinity. Scale is 0 in these cases; otherwise 255 indices over a width of 10 give 25.5 per
    // unit.
    it.Scale = width > 0 && std::isfinite(width) ? g / width : 0;
    it.FirstIndex = k;
    it.LastIndex = std::min(k + g - 1, 255);
    for (std::int32_t j = it.FirstIndex; j <= it.LastIndex; ++j) {
      auto channel = [&](int Shift) {
        const double a = Channel(it.StartColour, Shift);
        const double b = Channel(it.EndColour, Shift);
        // Dividing by g - 1 makes the first index exactly the start colour and the last exactly
        // the end colour. For black to white over 255 indices, step 127 gives 127 * 255 / 254 =
        // 127.5, rounded to 128 in the default rounding mode.
        return static_cast<std::uint32_t>(std::nearbyint(a + (j - it.FirstIndex) * (b - a) / (g - 1))) << Shift;
      };
      const std::uint32_t colour = channel(0) | channel(8) | channel(16);
      table.Display[static_cast<std::size_t>(j)] = colour;
      table.Colours.Set(static_cast<std::size_t>(j), colour, false);
    }
    k += g;
  }
  // Count includes index 0, so two single colours give 3.
  table.Count = std::min(k, 256);
  return table;
}

void TDescriptivePalette::BuildColorTable() {
  if (Rasters.empty()) return;
  // The first raster stands for all: rasters sharing a palette are taken to belong to the same
  // reader.
  TRasterReader& reader = Rasters.front()->Reader();
  std::vector<TDescriptiveRaster*> rasters;
  {
    std::lock_guard guard(reader.KindLock());
    double low = 0, high = 0;
    CommonRange(low, high);
    const TDescriptiveColorTable table = ComputeColorTable(low, high);
    for (TDescriptiveRaster* r : Rasters) r->InstallColorTable(table);
    // Copied under the lock because the forgetting below runs after the lock is released.
    rasters = Rasters;
  }
  // Tiles cached with the old indices are converted again.
  for (TDescriptiveRaster* r : rasters) reader.ForgetRaster(*r);
}

// --- The palette file ---

std::unique_ptr<TDescriptivePalette> ReadPaletteSection(const platform::TIniFile& Ini, const std::string& FileName,
                                                        const std::string& PaletteName) {
  auto palette = std::make_unique<TDescriptivePalette>(FileName, PaletteName);
  for (const auto& [key, value] : Ini.ReadSectionKeyValues(PaletteName)) {
    // Any key with the prefix counts and its number is ignored, so the order of keys in the
    // section decides the order of intervals. Keys with an empty value are skipped.
    if (key.size() < 6 || !platform::SameText(std::string_view(key).substr(0, 6), "Paleta") || value.empty())
      continue;
    try {
      palette->Items.push_back(std::make_unique<TDescriptivePaletteItem>(value));
    } catch (const Exception& e) {
      // The wrapped message names the palette and the offending line; Load catches it and shows it
      // to the user.
      throw ETvError("Błąd podczas odczytu z palety: " + PaletteName + "\r\nLinia: " + value + "\r\n" + e.Message());
    }
    // One more than allowed is enough for the validation to refuse it.
    if (palette->Items.size() > kMaxPaletteIntervals) break;
  }
  return palette;
}

void WritePaletteSections(platform::TIniFile& Ini, const std::vector<const TDescriptivePalette*>& Palettes) {
  // Without erasing first, palettes dropped by the caller and surplus keys of a palette that
  // became shorter would stay in the file.
  for (const std::string& section : Ini.ReadSections()) Ini.EraseSection(section);
  for (const TDescriptivePalette* p : Palettes) {
    if (p == nullptr || p->PaletteName.empty()) continue;
    for (std::size_t i = 0; i < p->Items.size(); ++i)
      Ini.WriteString(p->PaletteName, "Paleta" + std::to_string(i), p->Items[i]->ToLine());
  }
}

// --- TDescriptivePalettes ---

TDescriptivePalettes::TDescriptivePalettes(TRasterReader& Reader) : reader_(Reader) {
  // The default palette must stay at index 0: Load falls back to the front item and ReloadFile
  // never removes it.
  auto standard = std::make_unique<TDescriptivePalette>("", "");
  standard->Items.push_back(TDescriptivePaletteItem::CreateDefault());
  palettes_.push_back(std::move(standard));
}

TDescriptivePalettes::~TDescriptivePalettes() = default;

std::size_t TDescriptivePalettes::Count() const { return palettes_.size(); }

TDescriptivePalette& TDescriptivePalettes::Item(std::size_t Index) const { return *palettes_.at(Index); }

TDescriptivePalette* TDescriptivePalettes::Load(TDescriptiveRaster& Raster) {
  const std::string path = Raster.FullRcdPath();
  TDescriptivePalette* result = nullptr;
  // Reusing a listed palette is what makes rasters with the same file and palette name share
  // colours. A palette that failed to load is not listed, so the next Load tries the file again.
  for (const auto& p : palettes_)
    if (platform::SameText(p->FileName, path) && platform::SameText(p->PaletteName, Raster.PaletteName)) {
      result = p.get();
      break;
    }
  if (result == nullptr) {
    result = palettes_.front().get();
    std::unique_ptr<TDescriptivePalette> read;
    if (path.empty()) {
      // No palette file declared: the default palette, without a word.
    } else if (!platform::FileExists(path)) {
      reader_.ShowKindMessage("Zadeklarowany plik: " + path + " z paletą nie istnieje");
    } else if (Raster.PaletteName.empty()) {
      reader_.ShowKindMessage("Brak domyślnej palety");
    } else {
      std::string error;
      try {
        const platform::TIniFile ini(path);
        read = ReadPaletteSection(ini, path, Raster.PaletteName);
      } catch (const std::exception& e) {
        error = e.what();
        read.reset();
      }
      if (read != nullptr) {
        try {
          read->Validate();
        } catch (const std::exception& e) {
          error = "Błąd podczas odczytu palety: " + Raster.PaletteName + "\r\n" + e.what();
          read.reset();
        }
      }
      if (read != nullptr) {
        result = read.get();
        // The lock covers only the list change; reading the file and showing messages happen
        // outside it. The result pointer stays valid because moving the unique_ptr does not move
        // the palette.
        std::lock_guard guard(reader_.KindLock());
        palettes_.push_back(std::move(read));
      } else {
        reader_.ShowKindMessage(error);
      }
    }
  }
  // Attach: leave the palette used before, join the result.
  TDescriptivePalette* before = Raster.DescrPalette();
  {
    std::lock_guard guard(reader_.KindLock());
    if (before != nullptr) Erase(before->Rasters, &Raster);
    // Removing the raster from the result as well keeps it from being listed twice.
    Erase(result->Rasters, &Raster);
    result->Rasters.push_back(&Raster);
    Raster.SetDescrPalette(result);
  }
  // The old palette's common range may have changed with the raster gone, so its remaining rasters
  // need a new table. When both palettes are the same, the one rebuild below is enough.
  if (before != nullptr && before != result) before->BuildColorTable();
  result->BuildColorTable();
  return result;
}

bool TDescriptivePalettes::ReloadFile(const std::string& FileName, TDescriptiveRaster& Raster) {
  std::vector<std::unique_ptr<TDescriptivePalette>> taken;
  {
    std::lock_guard guard(reader_.KindLock());
    // Item 0, the default palette, never came from a file.
    for (std::size_t i = palettes_.size(); i-- > 1;)
      if (platform::SameText(palettes_[i]->FileName, FileName)) {
        taken.push_back(std::move(palettes_[i]));
        palettes_.erase(palettes_.begin() + static_cast<std::ptrdiff_t>(i));
      }
  }
  bool seen = false;
  for (const auto& p : taken) {
    // A copy, since the loop removes entries from the palette's own list.
    const std::vector<TDescriptiveRaster*> users = p->Rasters;
    for (TDescriptiveRaster* r : users) {
      if (r == &Raster) seen = true;
      {
        std::lock_guard guard(reader_.KindLock());
        Erase(p->Rasters, r);
        // With the reference cleared, Load sees no previous palette and does not rebuild the one
        // taken out. The first raster's Load reads the file again, and later ones with the same
        // palette name find the new object in the list.
        r->SetDescrPalette(nullptr);
      }
      Load(*r);
    }
  }
  // No raster refers to the palettes taken out any more.
  return seen;
}

void TDescriptivePalettes::Detach(TDescriptiveRaster& Raster) {
  TDescriptivePalette* palette = Raster.DescrPalette();
  if (palette == nullptr) return;
  {
    std::lock_guard guard(reader_.KindLock());
    Erase(palette->Rasters, &Raster);
    Raster.SetDescrPalette(nullptr);
  }
  // Called after the lock is released, because it takes the lock itself; it does nothing when no
  // raster is left.
  palette->BuildColorTable();
}

void TDescriptivePalettes::RenameFile(const std::string& OldName, const std::string& NewName) {
  std::lock_guard guard(reader_.KindLock());
  // Only the stored name changes, so attached rasters keep their palette and a later Load with the
  // new path still finds it. The default palette's empty name is left alone.
  for (const auto& p : palettes_)
    if (!p->FileName.empty() && platform::SameText(p->FileName, OldName)) p->FileName = NewName;
}
