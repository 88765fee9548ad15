#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "rasters/graphfiles/graphlibrary.h"

namespace {

using graphfiles::TColorGraphInfo;
using graphfiles::TGraphLibrary;

std::size_t LineBytes(int Bits, int Width) {
  return Bits == 1 ? (Width + 7) / 8 : Bits == 8 ? Width : 3 * Width;
}

// A test picture's line: ink runs and lone pixels for 1 bit, indices for 8,
// colours for 24.
std::vector<std::uint8_t> PictureLine(int Bits, int Width, int Y, int Colors) {
  std::vector<std::uint8_t> line(LineBytes(Bits, Width), 0);
  for (int x = 0; x < Width; ++x) {
    if (Bits == 1) {
      if ((x + Y) % 3 == 0 || x == Width - 1) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    } else if (Bits == 8) {
      line[x] = static_cast<std::uint8_t>((x * 7 + Y * 3) % Colors);
    } else {
      line[3 * x] = static_cast<std::uint8_t>(x * 11 + Y);
      line[3 * x + 1] = static_cast<std::uint8_t>(255 - x * 5);
      line[3 * x + 2] = static_cast<std::uint8_t>(Y * 29 + x);
    }
  }
  return line;
}

std::vector<std::uint32_t> PicturePalette(int Bits, int Colors) {
  std::vector<std::uint32_t> palette;
  if (Bits == 24) return palette;
  for (int i = 0; i < Colors; ++i) palette.push_back(static_cast<std::uint32_t>(i * 0x0A1B2C + 0x102030) & 0xFFFFFF);
  return palette;
}

// The colours (red in the low byte) of a delivered line.
std::vector<std::uint32_t> LineColors(const std::vector<std::uint8_t>& Line, int Bits, int Width,
                                      const std::uint32_t* Palette) {
  std::vector<std::uint32_t> colors;
  for (int x = 0; x < Width; ++x) {
    if (Bits == 1) {
      colors.push_back(Palette[(Line[x / 8] >> (7 - x % 8)) & 1] & 0xFFFFFF);
    } else if (Bits == 8) {
      colors.push_back(Palette[Line[x]] & 0xFFFFFF);
    } else {
      colors.push_back(Line[3 * x + 2] | (Line[3 * x + 1] << 8) | (static_cast<std::uint32_t>(Line[3 * x]) << 16));
    }
  }
  return colors;
}

std::unique_ptr<TGraphLibrary> Library() { return graphfiles::MakeGraphFilesLibrary(); }

bool WriteColorPicture(TGraphLibrary& Lib, const std::string& Path, int Bits, int Width, int Height, int Colors) {
  const std::vector<std::uint32_t> palette = PicturePalette(Bits, Colors);
  if (!Lib.OpenWriteColorGraphFile(Path, Bits, Width, Height, 300, palette)) return false;
  bool ok = true;
  for (int y = 0; y < Height && ok; ++y) ok = Lib.ColorWriteLine(y, PictureLine(Bits, Width, y, Colors));
  return Lib.CloseColorGraphFile() && ok;
}

bool WriteTwoColourPicture(TGraphLibrary& Lib, const std::string& Path, int Width, int Height) {
  if (!Lib.OpenWriteGraphFile(Path, 1, Width, Height, 400)) return false;
  bool ok = true;
  for (int y = 0; y < Height && ok; ++y) ok = Lib.WriteLine(PictureLine(1, Width, y, 2));
  return Lib.CloseGraphFile() && ok;
}

struct RoundTrip {
  const char* Ext;
  int Bits;
  int Width;
  int Colors;  // palette colours written (1 and 8 bits)
};

class ColorRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Written from the top and read back: the same size, and pixel for pixel the
// same colours, whatever layout the format stores (bottom-up BMP is read
// from its last stored line).
TEST_P(ColorRoundTrip, ReadsBackEveryPixel) {
  const RoundTrip p = GetParam();
  ScratchFolder dir;
  const std::string path = dir / (std::string("obraz.") + p.Ext);
  auto lib = Library();
  const int height = 9;
  ASSERT_TRUE(WriteColorPicture(*lib, path, p.Bits, p.Width, height, p.Colors));
  TColorGraphInfo info;
  ASSERT_TRUE(lib->OpenColorGraphFile(path, false, info));
  EXPECT_EQ(info.Width, p.Width);
  EXPECT_EQ(info.Height, height);
  EXPECT_EQ(info.BitsPerPixel, p.Bits);
  // TIFF colour maps hold 2^bits colours.
  if (p.Bits == 8) {
    EXPECT_EQ(info.ColorCount, std::string(p.Ext).starts_with("ti") ? 256 : p.Colors);
  }
  const std::vector<std::uint32_t> palette = PicturePalette(p.Bits, p.Colors);
  std::vector<std::uint32_t> wanted(palette);
  wanted.resize(256, 0);
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> buffer(3 * p.Width + 3, 0xEE);
    const int stored = info.TopDown ? y : height - 1 - y;
    ASSERT_TRUE(lib->GetColorLine(stored, buffer)) << y;
    EXPECT_EQ(LineColors(buffer, info.BitsPerPixel, p.Width, info.Palette),
              LineColors(PictureLine(p.Bits, p.Width, y, p.Colors), p.Bits, p.Width, wanted.data()))
        << "line " << y;
  }
  std::vector<std::uint8_t> past(3 * p.Width + 3);
  EXPECT_FALSE(lib->GetColorLine(height, past));
  EXPECT_TRUE(lib->CloseColorGraphFile());
}

INSTANTIATE_TEST_SUITE_P(Formats, ColorRoundTrip,
                         testing::Values(RoundTrip{"bmp", 1, 13, 2}, RoundTrip{"bmp", 8, 70, 200},
                                         RoundTrip{"BMP", 24, 33, 0}, RoundTrip{"png", 1, 13, 2},
                                         RoundTrip{"png", 8, 70, 200}, RoundTrip{"png", 8, 5, 256},
                                         RoundTrip{"PNG", 24, 33, 0}, RoundTrip{"tif", 1, 13, 2},
                                         RoundTrip{"tif", 8, 70, 200}, RoundTrip{"TIF", 24, 33, 0},
                                         RoundTrip{"tiff", 8, 9, 256}));

class TwoColourRoundTrip : public testing::TestWithParam<const char*> {};

// Two-colour rows written from the top come back as the same ink bits, in
// the row order the file reports (1 to H from the top, or H down to 1), the
// bits after the last pixel 0; Invert swaps ink and paper.
TEST_P(TwoColourRoundTrip, SameInkInTheReportedOrder) {
  ScratchFolder dir;
  const std::string path = dir / (std::string("arkusz.") + GetParam());
  auto lib = Library();
  for (const int width : {1, 13, 64, 70}) {
    const int height = 11;
    ASSERT_TRUE(WriteTwoColourPicture(*lib, path, width, height)) << width;
    for (const bool invert : {false, true}) {
      std::int32_t w = 0, h = 0;
      std::uint8_t order = 7;
      ASSERT_TRUE(lib->OpenGraphFile(path, invert, w, h, order));
      EXPECT_EQ(w, width);
      EXPECT_EQ(h, height);
      EXPECT_EQ(order, std::string(GetParam()) == "bmp" ? 0 : 1);
      for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row(LineBytes(1, width) + 4, 0xEE);
        ASSERT_TRUE(lib->GetLine(order == 0 ? height - y : y + 1, row));
        std::vector<std::uint8_t> want = PictureLine(1, width, y, 2);
        if (invert) {
          for (auto& b : want) b = static_cast<std::uint8_t>(~b);
          if (width % 8 != 0) want.back() &= static_cast<std::uint8_t>(0xFF00 >> (width % 8));
        }
        row.resize(want.size());
        EXPECT_EQ(row, want) << "width " << width << " row " << y << " invert " << invert;
      }
      std::vector<std::uint8_t> outside(16);
      EXPECT_FALSE(lib->GetLine(0, outside));
      EXPECT_FALSE(lib->GetLine(height + 1, outside));
      EXPECT_TRUE(lib->CloseGraphFile());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, TwoColourRoundTrip, testing::Values("bmp", "png", "tif"));

// Colour and grey files read as two colours: luminance below 128 is ink.
TEST(GraphFilesTwoColour, ThresholdsLuminance) {
  ScratchFolder dir;
  auto lib = Library();
  for (const char* ext : {"bmp", "png", "tif"}) {
    const std::string path = dir / (std::string("kolor.") + ext);
    // Pixels (blue, green, red): black, white, pure green (light), pure blue
    // (dark), mid grey 127 (ink) and 128 (paper).
    const std::vector<std::uint8_t> line = {0, 0, 0, 255, 255, 255, 0, 255, 0, 255, 0, 0, 127, 127, 127, 128, 128, 128};
    ASSERT_TRUE(lib->OpenWriteColorGraphFile(path, 24, 6, 1, 0, {}));
    ASSERT_TRUE(lib->ColorWriteLine(0, line));
    ASSERT_TRUE(lib->CloseColorGraphFile());
    std::int32_t w = 0, h = 0;
    std::uint8_t order = 0;
    ASSERT_TRUE(lib->OpenGraphFile(path, false, w, h, order)) << ext;
    std::vector<std::uint8_t> row(1);
    ASSERT_TRUE(lib->GetLine(1, row));
    EXPECT_EQ(row[0], 0b10011000) << ext;
    ASSERT_TRUE(lib->CloseGraphFile());
    ASSERT_TRUE(lib->OpenGraphFile(path, true, w, h, order));
    ASSERT_TRUE(lib->GetLine(1, row));
    EXPECT_EQ(row[0], 0b01100100) << ext;
    lib->CloseGraphFile();
    // 8-bit files through their palette; colour reading inverts the palette.
    const std::string indexed = dir / (std::string("paleta.") + ext);
    const std::vector<std::uint32_t> palette = {0xFFFFFF, 0x000000, 0x00FF00, 0xFF0000};
    ASSERT_TRUE(lib->OpenWriteColorGraphFile(indexed, 8, 4, 1, 0, palette));
    ASSERT_TRUE(lib->ColorWriteLine(0, std::vector<std::uint8_t>{0, 1, 2, 3}));
    ASSERT_TRUE(lib->CloseColorGraphFile());
    ASSERT_TRUE(lib->OpenGraphFile(indexed, false, w, h, order));
    ASSERT_TRUE(lib->GetLine(1, row));
    EXPECT_EQ(row[0], 0b01010000) << ext;
    lib->CloseGraphFile();
    TColorGraphInfo info;
    ASSERT_TRUE(lib->OpenColorGraphFile(indexed, true, info));
    EXPECT_EQ(info.Palette[0], 0x000000u);
    EXPECT_EQ(info.Palette[2], 0xFF00FFu);
    lib->CloseColorGraphFile();
  }
}

// Rows asked out of order, and earlier rows after later ones, come back the
// same (a sequential decoder starts again), as the import reads a file twice.
TEST(GraphFilesTwoColour, EarlierRowsAfterLaterOnes) {
  ScratchFolder dir;
  auto lib = Library();
  for (const char* ext : {"bmp", "png", "tif"}) {
    const std::string path = dir / (std::string("dwa.") + ext);
    ASSERT_TRUE(WriteTwoColourPicture(*lib, path, 21, 30));
    std::int32_t w = 0, h = 0;
    std::uint8_t order = 0;
    ASSERT_TRUE(lib->OpenGraphFile(path, false, w, h, order));
    for (const int y : {0, 29, 4, 4, 17, 1, 0, 29}) {
      std::vector<std::uint8_t> row(3);
      ASSERT_TRUE(lib->GetLine(order == 0 ? h - y : y + 1, row)) << ext << " " << y;
      EXPECT_EQ(row, PictureLine(1, 21, y, 2)) << ext << " row " << y;
    }
    lib->CloseGraphFile();
  }
}

// A BMP file stored from the top (negative height) reports row order 1.
TEST(GraphFilesBmp, TopDownFileReportsItsOrder) {
  ScratchFolder dir;
  auto lib = Library();
  const std::string path = dir / "a.bmp";
  ASSERT_TRUE(WriteTwoColourPicture(*lib, path, 16, 3));
  Bytes bytes = ReadBytes(path);
  // Height -3, the rows reversed.
  bytes[22] = 0xFD;
  bytes[23] = bytes[24] = bytes[25] = 0xFF;
  const std::size_t off = bytes[10], stride = 4;
  for (std::size_t i = 0; i < stride; ++i) std::swap(bytes[off + i], bytes[off + 2 * stride + i]);
  WriteBytes(path, bytes);
  std::int32_t w = 0, h = 0;
  std::uint8_t order = 0;
  ASSERT_TRUE(lib->OpenGraphFile(path, false, w, h, order));
  EXPECT_EQ(order, 1);
  std::vector<std::uint8_t> row(2);
  for (int y = 0; y < 3; ++y) {
    ASSERT_TRUE(lib->GetLine(y + 1, row));
    EXPECT_EQ(row, PictureLine(1, 16, y, 2));
  }
}

// Files that are damaged, lie about their size or ask for too much are
// refused, at open or at the row, never read past or trusted; nothing is
// printed.
TEST(GraphFilesRefusal, DamagedAndHostileFiles) {
  ScratchFolder dir;
  auto lib = Library();
  const std::string good = dir / "g.bmp";
  ASSERT_TRUE(WriteColorPicture(*lib, good, 8, 40, 20, 16));
  const Bytes bmp = ReadBytes(good);
  const std::string goodPng = dir / "g.png";
  ASSERT_TRUE(WriteColorPicture(*lib, goodPng, 24, 40, 20, 0));
  const Bytes png = ReadBytes(goodPng);
  const auto put32 = [](Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
  };
  const auto putBe32 = [](Bytes b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    return b;
  };
  struct Case {
    const char* Name;
    Bytes File;
    bool OpensButRowsFail;
  };
  const std::vector<Case> cases = {
      {"bmp cut inside the rows", Bytes(bmp.begin(), bmp.end() - 10), false},
      {"bmp cut inside the palette", Bytes(bmp.begin(), bmp.begin() + 70), false},
      {"bmp 2,000,000 wide", put32(bmp, 18, 2000000), false},
      {"bmp height -2^31", put32(bmp, 22, 0x80000000u), false},
      {"bmp run-length compressed", put32(bmp, 30, 1), false},
      {"bmp header of 200 bytes", put32(bmp, 14, 200), false},
      {"bmp data offset past the end", put32(bmp, 10, 0x7FFFFFFF), false},
      {"bmp 0 wide", put32(bmp, 18, 0), false},
      {"png 2,000,000 wide", putBe32(png, 16, 2000000), false},
      {"png header only", Bytes(png.begin(), png.begin() + 40), false},
      {"png cut inside the data", Bytes(png.begin(), png.begin() + png.size() / 2), true},
      {"empty", Bytes{}, false},
      {"unknown", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, false},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    const std::string path = dir / "zly.plik";
    WriteBytes(path, c.File);
    std::int32_t w = 0, h = 0;
    std::uint8_t order = 0;
    const bool opened = lib->OpenGraphFile(path, false, w, h, order);
    EXPECT_EQ(opened, c.OpensButRowsFail) << c.Name;
    if (opened) {
      bool all = true;
      std::vector<std::uint8_t> row(LineBytes(1, w));
      for (int y = 1; y <= h; ++y) all = lib->GetLine(y, row) && all;
      EXPECT_FALSE(all) << c.Name;
      // Asked again from the start after the failure: the same answer.
      EXPECT_FALSE(lib->GetLine(1, row)) << c.Name;
    }
    lib->CloseGraphFile();
    TColorGraphInfo info;
    EXPECT_EQ(lib->OpenColorGraphFile(path, false, info), c.OpensButRowsFail) << c.Name;
    lib->CloseColorGraphFile();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Writes that cannot be completed are reported: a folder that does not
// exist at open, a full device at the latest at close, rows out of order or
// missing at close.
TEST(GraphFilesWrite, FailuresReachTheCaller) {
  ScratchFolder dir;
  auto lib = Library();
  testing::internal::CaptureStderr();
  for (const char* ext : {"bmp", "png", "tif"}) {
    EXPECT_FALSE(lib->OpenWriteGraphFile(dir / (std::string("brak/a.") + ext), 1, 10, 10, 300)) << ext;
    EXPECT_FALSE(lib->OpenWriteColorGraphFile(dir / (std::string("brak/a.") + ext), 24, 10, 10, 300, {})) << ext;
    if (::access("/dev/full", W_OK) == 0) {
      // /dev/full takes the name's extension from a link.
      const std::string full = dir / (std::string("pelny.") + ext);
      ASSERT_EQ(::symlink("/dev/full", full.c_str()), 0);
      if (lib->OpenWriteColorGraphFile(full, 24, 300, 300, 300, {})) {
        for (int y = 0; y < 300; ++y) lib->ColorWriteLine(y, std::vector<std::uint8_t>(900, 7));
        EXPECT_FALSE(lib->CloseColorGraphFile()) << ext;
      }
    }
    const std::string path = dir / (std::string("b.") + ext);
    ASSERT_TRUE(lib->OpenWriteColorGraphFile(path, 8, 10, 3, 300, {}));
    EXPECT_FALSE(lib->ColorWriteLine(1, std::vector<std::uint8_t>(10))) << ext;
    EXPECT_TRUE(lib->ColorWriteLine(0, std::vector<std::uint8_t>(10))) << ext;
    EXPECT_FALSE(lib->ColorWriteLine(1, std::vector<std::uint8_t>(9))) << ext;
    EXPECT_FALSE(lib->CloseColorGraphFile()) << ext;
    ASSERT_TRUE(lib->OpenWriteGraphFile(path, 1, 10, 2, 300));
    EXPECT_TRUE(lib->WriteLine(std::vector<std::uint8_t>(2)));
    EXPECT_TRUE(lib->WriteLine(std::vector<std::uint8_t>(2)));
    EXPECT_FALSE(lib->WriteLine(std::vector<std::uint8_t>(2))) << ext << ": a row past the last";
    EXPECT_TRUE(lib->CloseGraphFile()) << ext;
    // Arguments out of range.
    EXPECT_FALSE(lib->OpenWriteGraphFile(path, 8, 10, 2, 300));
    EXPECT_FALSE(lib->OpenWriteColorGraphFile(path, 4, 10, 2, 300, {}));
    EXPECT_FALSE(lib->OpenWriteColorGraphFile(path, 8, 0, 2, 300, {}));
    EXPECT_FALSE(lib->OpenWriteColorGraphFile(path, 24, 2000000, 2, 300, {}));
    EXPECT_FALSE(lib->OpenWriteColorGraphFile(path, 1, 10, 2, 300, std::vector<std::uint32_t>(3)));
  }
  EXPECT_FALSE(lib->OpenWriteColorGraphFile(dir / "a.gif", 24, 10, 10, 300, {}));
  EXPECT_FALSE(lib->OpenWriteGraphFile(dir / "a", 1, 10, 10, 300));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(GraphFilesFormats, ListsForTheWindows) {
  auto lib = Library();
  EXPECT_EQ(lib->GetWriteGraphInfo(), "BMP,PNG,TIF");
  EXPECT_EQ(lib->GetWriteColorGraphInfo(), "BMP,PNG,TIF");
  const std::string read = lib->GetGraphInfo();
  EXPECT_LE(read.size(), 1000u);
  EXPECT_EQ(read.rfind("Pliki graficzne (", 0), 0u);
  for (const char* pattern : {"*.bmp", "*.png", "*.tif", "*.tiff", "*.jpg", "*.jpeg"}) {
    EXPECT_NE(read.find(pattern), std::string::npos) << pattern;
  }
  EXPECT_EQ(lib->GetColorGraphInfo(), read);
  EXPECT_TRUE(lib->HasEntry(graphfiles::TGraphEntry::GetColorLine));
}

}  // namespace

namespace {

// The peak resident size of the process so far, in bytes.
std::int64_t PeakResident() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

// A 30,000 × 40,000 sheet (150 MB of rows) in group 4 TIFF, and a quarter
// of it in PNG (its compression is the slow part), is written and read
// twice, as the import reads it, a row at a time: the process grows by far
// less than the image.
TEST(GraphFilesSheet, LargeSheetInBoundedMemory) {
  ScratchFolder dir;
  auto lib = Library();
  const int width = 30000;
  for (const char* ext : {"tif", "png"}) {
    const int height = std::string(ext) == "tif" ? 40000 : 10000;
    const std::string path = dir / (std::string("sekcja.") + ext);
    const std::int64_t before = PeakResident();
    ASSERT_TRUE(lib->OpenWriteGraphFile(path, 1, width, height, 400));
    std::vector<std::uint8_t> row(LineBytes(1, width), 0);
    for (int y = 0; y < height; ++y) {
      row[(y / 8) % row.size()] = static_cast<std::uint8_t>(0x80 >> (y % 8));
      ASSERT_TRUE(lib->WriteLine(row));
      row[(y / 8) % row.size()] = 0;
    }
    ASSERT_TRUE(lib->CloseGraphFile());
    std::int32_t w = 0, h = 0;
    std::uint8_t order = 0;
    ASSERT_TRUE(lib->OpenGraphFile(path, false, w, h, order));
    ASSERT_EQ(h, height);
    for (int pass = 0; pass < 2; ++pass) {
      for (int y = 1; y <= height; ++y) {
        ASSERT_TRUE(lib->GetLine(y, row));
        ASSERT_EQ(row[((y - 1) / 8) % row.size()], 0x80 >> ((y - 1) % 8)) << ext << " row " << y;
      }
    }
    lib->CloseGraphFile();
    EXPECT_LT(PeakResident() - before, std::int64_t{64} << 20) << ext;
  }
}

}  // namespace
