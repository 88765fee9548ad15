// Palette files of descriptive rasters (rasters/tiled/descrpalette.h): every
// section of the input read as a palette as the raster's palette list reads
// it, validated, its colour table built and its masks made; a palette read
// is written back as the palette window writes the file, and read again to
// the same interval lines.
//
// Input: the palette file.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "rasters/tiled/descrpalette.h"

namespace {

// A hostile file may hold any number of sections; a few show the rest.
constexpr std::size_t kMaxSections = 16;

bool StartsWith(const std::string& Text, const char* Head) { return Text.rfind(Head, 0) == 0; }

std::vector<std::string> Lines(const TDescriptivePalette& Palette) {
  std::vector<std::string> lines;
  for (const auto& item : Palette.Items) lines.push_back(item->ToLine());
  return lines;
}

void CheckTable(TDescriptivePalette& Palette) {
  const TDescriptiveColorTable table = Palette.ComputeColorTable(-1000, 1000);
  fuzz::Check(table.Count >= 1 && table.Count <= 256, "a colour table of " + std::to_string(table.Count));
  fuzz::Check(table.Colours.Transparent[0], "index 0 not transparent");
  std::int32_t next = 1;
  int masks = 8;  // the masks of a few intervals show those of all
  for (const auto& item : Palette.Items) {
    fuzz::Check(item->FirstIndex == next && item->LastIndex >= item->FirstIndex && item->LastIndex <= 255,
                "interval indices out of order");
    if (!item->OpenLower && !item->OpenUpper) fuzz::Check(item->Lower <= item->Upper, "an interval's bounds reversed");
    next = item->LastIndex + 1;
    if (masks-- > 0) {
      item->BuildMask(16);
      fuzz::Check(item->Mask.size() == 256 && item->HasMask(16), "a mask of another size");
      item->FreeMask();
    }
  }
  fuzz::Check(next == table.Count, "the table's count is not the indices given");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::TIniFile ini(platform::TIniFile::InMemory,
                               std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::unique_ptr<TDescriptivePalette>> read;
  std::vector<std::string> sections = ini.ReadSections();
  if (sections.size() > kMaxSections) sections.resize(kMaxSections);
  for (const std::string& name : sections) {
    std::unique_ptr<TDescriptivePalette> palette;
    try {
      palette = ReadPaletteSection(ini, "p.rcd", name);
    } catch (const ETvError& e) {
      fuzz::Check(StartsWith(e.Message(), "Błąd podczas odczytu z palety: "), "an interval's error: " + e.Message());
      continue;
    }
    fuzz::Check(palette->Items.size() <= kMaxPaletteIntervals + 1, "more intervals read than needed");
    try {
      palette->Validate();
    } catch (const ETvError& e) {
      fuzz::Check(e.Message() == "Zadeklarowana paleta nie istnieje" || e.Message() == "Za dużo przedziałów w palecie",
                  "a validation's error: " + e.Message());
      continue;
    }
    const std::vector<std::string> lines = Lines(*palette);
    CheckTable(*palette);
    fuzz::Check(Lines(*palette) == lines, "building the table changed the lines");
    // A name the file reads once (any case) and that can be written back.
    const bool unique = std::none_of(read.begin(), read.end(), [&](const auto& p) {
      return platform::SameText(p->PaletteName, name);
    });
    if (!name.empty() && unique) read.push_back(std::move(palette));
  }

  // Written as the palette window writes the file, and read again.
  platform::TIniFile out(platform::TIniFile::InMemory, "");
  std::vector<const TDescriptivePalette*> kept;
  for (const auto& p : read) {
    try {
      platform::TIniFile probe(platform::TIniFile::InMemory, "");
      probe.WriteString(p->PaletteName, "Paleta0", "0,1,000000,000000,1");
    } catch (const platform::EIniFileError&) {
      continue;  // a name the format cannot hold
    }
    kept.push_back(p.get());
  }
  WritePaletteSections(out, kept);
  const platform::TIniFile again(platform::TIniFile::InMemory, out.Text());
  for (const TDescriptivePalette* p : kept) {
    std::unique_ptr<TDescriptivePalette> back;
    try {
      back = ReadPaletteSection(again, "p.rcd", p->PaletteName);
    } catch (const ETvError& e) {
      fuzz::Check(false, "a written palette read with an error: " + e.Message());
    }
    fuzz::Check(Lines(*back) == Lines(*p), "a palette written and read again differs: " + p->PaletteName);
  }
  return 0;
}
