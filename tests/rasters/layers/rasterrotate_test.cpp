// The old raster's turn commands and its export to a graphic file through
// a fake graphic-file library that records what it is given and fails
// where a test asks it to.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/formats/danfile.h"
#include "rasters/formats/tvrrotate.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/layers/raster.h"

namespace rasterrotate_test {
namespace {

using graphfiles::TGraphEntry;

// A raster whose generalization is recorded (the degree it was asked for).
class TTurnRaster : public TModRaster {
public:
  TTurnRaster() : TModRaster("arkusz.tvr", 0x0000FF, nullptr) {}
  // The override records the degree and leaves the levels as they are, so the tests see what the
  // turn did by itself. It does not set the header's degree either.
  bool Generalize(float Param) override {
    Degrees.push_back(Param);
    return true;
  }
  std::vector<float> Degrees;
};

// W x H pixels: a diagonal stroke, a frame on the left and top edges.
std::vector<std::uint8_t> Picture(std::uint32_t W, std::uint32_t H) {
  // Pixels are packed with the leftmost in the highest bit: x = 9 is bit 0x40 of byte 1.
  const std::size_t n = tvr::RowBytes(W);
  std::vector<std::uint8_t> bits(n * H, 0);
  // The solid left and top edges and the uneven speckle keep the picture from looking the same
  // after a turn or a mirror. The modulo in y % W keeps the diagonal inside pictures taller than
  // wide.
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      if (x == 0 || y == 0 || x == y % W || (x * 7 + y * 3) % 11 == 0)
        bits[y * n + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
  return bits;
}

std::string FileText(const std::string& Path) {
  // Binary mode keeps line ends as they are in the file, which a byte-for-byte comparison with the
  // control text needs.
  std::ifstream in(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::unique_ptr<TTurnRaster> Sheet(std::uint32_t W, std::uint32_t H) {
  auto r = std::make_unique<TTurnRaster>();
  r->SetImage(W, H, Picture(W, H));
  // Y runs along the columns and X along the rows, one map unit a pixel, so a quarter turn has to
  // exchange the two extents.
  r->Header().PlaceY1 = 10;
  r->Header().PlaceX1 = 20;
  r->Header().PlaceY2 = 10 + W;
  r->Header().PlaceX2 = 20 + H;
  r->Header().Resolution = 300;
  return r;
}

// Level 1 of R decoded, row after row.
std::vector<std::uint8_t> Rows(const TModRaster& R) {
  const std::size_t n = tvr::RowBytes(R.Width());
  std::vector<std::uint8_t> out(n * R.Height());
  // The index 0 passed to ReadRow is level 1. The return value is the number of bytes filled and
  // must be the full row.
  for (std::uint32_t y = 0; y < R.Height(); ++y)
    EXPECT_EQ(R.ReadRow(0, y, std::span<std::uint8_t>(out.data() + y * n, n)), n);
  return out;
}

// Each command turns level 1 as the plain turn does, drops the old level 2
// and generalizes at the raster's degree, 5 when it had none.
TEST(OldRasterTurns, EachCommandTurnsLevelOneAndGeneralizesAtItsDegree) {
  struct TCase {
    const char* Name;
    void (TModRaster::*Command)();
    void (*Plain)(tvr::TTvrFile&);
    // The degree in the header before the command; Want is the one expected afterwards, 5 where
    // this is 0.
    std::uint8_t Degree;
    float Want;
  };
  const TCase cases[] = {
      {"Rotate90", &TModRaster::Rotate90, [](tvr::TTvrFile& F) { tvr::TurnQuarter(F, false); }, 0, 5.0f},
      {"Rotate180", &TModRaster::Rotate180, [](tvr::TTvrFile& F) { tvr::TurnHalf(F, false); }, 9, 9.0f},
      {"Rotate270", &TModRaster::Rotate270, [](tvr::TTvrFile& F) { tvr::TurnQuarter(F, true); }, 1, 1.0f},
      {"Mirror", &TModRaster::Mirror, [](tvr::TTvrFile& F) { tvr::TurnHalf(F, true); }, 0, 5.0f},
  };
  for (const TCase& c : cases) {
    // Neither side is a multiple of 8: 1001 = 125 * 8 + 1 and 75 = 9 * 8 + 3, so the turns have to
    // deal with partly used bytes in both directions.
    const auto raster = Sheet(1001, 75);
    raster->Header().Generalization = c.Degree;
    // The expected result is built from copies of the header and level 1, taken before the command
    // changes the raster in place.
    tvr::TTvrFile plain;
    plain.Header = raster->Header();
    plain.Levels = {raster->Level(0)};
    c.Plain(plain);
    (raster.get()->*c.Command)();
    EXPECT_EQ(raster->Width(), plain.Header.Width) << c.Name;
    EXPECT_EQ(raster->Height(), plain.Header.Height) << c.Name;
    EXPECT_EQ(raster->Level(0).Data, plain.Levels[0].Data) << c.Name;
    EXPECT_EQ(raster->Header().PlaceY2, plain.Header.PlaceY2) << c.Name;
    EXPECT_EQ(raster->Header().PlaceX2, plain.Header.PlaceX2) << c.Name;
    // Comparing the whole list also proves that the command generalized once.
    EXPECT_EQ(raster->Degrees, std::vector<float>{c.Want}) << c.Name;
    // The recording override leaves the header alone, so the degree found here was stored by the
    // turn command itself. For Rotate90 that means 0 has become 5.
    EXPECT_EQ(raster->Header().Generalization, static_cast<std::uint8_t>(c.Want)) << c.Name;
  }
}

// Four clockwise turns and two mirrors of a raster with sides multiples of
// 8 give its rows back.
TEST(OldRasterTurns, FourQuarterTurnsOrTwoMirrorsGiveTheRowsBack) {
  for (const bool mirrors : {false, true}) {
    const auto raster = Sheet(96, 40);
    const std::vector<std::uint8_t> before = Rows(*raster);
    // Both branches return void, so the conditional can stand as a statement. An even number of
    // quarter turns brings the sides back to 96 x 40.
    for (int i = 0; i < (mirrors ? 2 : 4); ++i) mirrors ? raster->Mirror() : raster->Rotate90();
    EXPECT_EQ(raster->Width(), 96u);
    // Decoded pixels are compared, not coded bytes, so the result does not depend on how the rows
    // were packed.
    EXPECT_EQ(Rows(*raster), before) << (mirrors ? "mirrors" : "quarter turns");
  }
}

// After any turn the raster has its two levels again, level 2 a quarter of
// the turned level 1 each way, generalized (state 3) at degree 5 when it
// had none.
TEST(OldRasterTurns, AfterEachTurnTheRasterIsGeneralizedWithTwoLevels) {
  for (void (TModRaster::*command)() :
       {&TModRaster::Rotate90, &TModRaster::Rotate180, &TModRaster::Rotate270, &TModRaster::Mirror}) {
    // A plain TModRaster is used here, because the recording subclass would not build level 2.
    TModRaster raster("arkusz.tvr", 0x0000FF, nullptr);
    raster.SetImage(1001, 75, Picture(1001, 75));
    // State 1 and degree 0 are set so that the 3 and the 5 found below must come from the turn.
    raster.Header().State = 1;
    raster.Header().Generalization = 0;
    (raster.*command)();
    ASSERT_EQ(raster.LevelCount(), 2);
    EXPECT_EQ(raster.Header().LevelCount, 2);
    EXPECT_EQ(raster.Header().State, 3);
    EXPECT_EQ(raster.Header().Generalization, 5);
    // The division drops the remainder: a side of 1001 gives 250.
    EXPECT_EQ(raster.Level(1).Width, raster.Width() / 4);
    EXPECT_EQ(raster.Level(1).Height, raster.Height() / 4);
    std::vector<std::uint8_t> row(tvr::RowBytes(raster.Level(1).Width));
    // Reading the last row at full length shows that level 2 is complete down to its bottom.
    EXPECT_EQ(raster.ReadRow(1, raster.Level(1).Height - 1, row), row.size());
  }
}

// --- Export ------------------------------------------------------------------------

// What the fake library was given.
struct TWritten {
  std::string Name;
  std::int32_t Bits = 0, Width = 0, Height = 0, Dpi = 0;
  std::vector<std::vector<std::uint8_t>> Rows;  // rows offered, the failing one too
  int Closes = 0;
};

class TFakeLibrary : public graphfiles::TGraphLibrary {
public:
  TFakeLibrary(TWritten& Out, std::optional<TGraphEntry> Missing, bool OpenFails, int FailingRow, bool CloseFails)
      : out_(Out), missing_(Missing), openFails_(OpenFails), failingRow_(FailingRow), closeFails_(CloseFails) {}
  // An empty optional compares unequal to an entry, so without Missing the library has them all.
  bool HasEntry(TGraphEntry Entry) const override { return Entry != missing_; }
  // The order matters: the dialog's filter is built from this list, and TIF is its third entry.
  std::string GetWriteGraphInfo() override { return "BMP,PNG,TIF"; }
  bool OpenWriteGraphFile(const std::string& Name, std::int32_t Bits, std::int32_t Width, std::int32_t Height,
                          std::int32_t Dpi) override {
    // The arguments are recorded before a refusal, so the case that fails to open can check them
    // too.
    out_.Name = Name;
    out_.Bits = Bits;
    out_.Width = Width;
    out_.Height = Height;
    out_.Dpi = Dpi;
    return !openFails_;
  }
  bool WriteLine(std::span<const std::uint8_t> Row) override {
    out_.Rows.emplace_back(Row.begin(), Row.end());
    // The row is stored first, so size - 1 is its index from 0. With FailingRow 3 the fourth call
    // fails and four rows are kept; the default -1 matches no row.
    return static_cast<int>(out_.Rows.size()) - 1 != failingRow_;
  }
  bool CloseGraphFile() override {
    // Counted even when the close reports failure, so the test can tell a failed close from a
    // missing one.
    ++out_.Closes;
    return !closeFails_;
  }

private:
  TWritten& out_;
  std::optional<TGraphEntry> missing_;
  bool openFails_;
  int failingRow_;
  bool closeFails_;
};

class OldRasterExport : public ::testing::Test {
protected:
  // The factory refers to locals of the test body, so it must not outlive the test.
  void TearDown() override { graphfiles::SetGraphLibraryFactory({}); }
  ScratchFolder scratch;
};

// Every way the export ends: the messages in order, the rows written, the
// file closed once opened, and the control file question asked once the
// file was opened, whether its rows were written or not.
TEST_F(OldRasterExport, EndsAsTheLibraryAnswers) {
  constexpr std::uint32_t kW = 1001, kH = 7;
  // The expected name shows what the export does with the typed one: the file name is cut at its
  // first dot, put in upper case and given the extension of the chosen filter, while the folder
  // part stays as it is.
  const std::string chosen = scratch.Path() + "/arkusz.x.y";
  const std::string name = scratch.Path() + "/ARKUSZ.TIF";
  const std::string kQuestion = "Utworzyć plik sterujący ?";
  const std::string kWriteFailed = "Błąd podczas zapisu eksportowanego pliku";
  struct TCase {
    const char* Name;
    bool NoLibrary = false;
    std::optional<TGraphEntry> Missing{};
    bool Cancel = false;
    bool OpenFails = false;
    int FailingRow = -1;
    bool CloseFails = false;
    // Used twice: to queue one answer for each message and then as the exact list of texts that
    // must have been shown.
    std::vector<std::string> Messages{};
    std::size_t RowsOffered = 0;
    bool ControlFile = false;  // the question answered yes
  };
  const TCase cases[] = {
      {.Name = "written", .Messages = {kQuestion}, .RowsOffered = kH, .ControlFile = true},
      {.Name = "written, no control file", .Messages = {kQuestion}, .RowsOffered = kH},
      {.Name = "no library", .NoLibrary = true, .Messages = {"Nie znaleziono pliku: RasGraph.dll"}},
      {.Name = "no WriteLine", .Missing = TGraphEntry::WriteLine, .Messages = {"Błędny plik: RasGraph.dll"}},
      {.Name = "no close", .Missing = TGraphEntry::CloseGraphFile, .Messages = {"Błędny plik: RasGraph.dll"}},
      {.Name = "cancelled", .Cancel = true},
      {.Name = "not opened", .OpenFails = true, .Messages = {"Błąd podczas otwierania pliku: " + name}},
      {.Name = "row 3 fails",
       .FailingRow = 3,
       .Messages = {kWriteFailed, kQuestion},
       .RowsOffered = 4,
       .ControlFile = true},
      {.Name = "first row fails", .FailingRow = 0, .Messages = {kWriteFailed, kQuestion}, .RowsOffered = 1},
      {.Name = "close fails", .CloseFails = true, .Messages = {kWriteFailed, kQuestion}, .RowsOffered = kH},
  };
  const auto raster = Sheet(kW, kH);
  // Decoded once, as the cases export the same raster.
  const std::vector<std::uint8_t> rows = Rows(*raster);
  for (const TCase& c : cases) {
    TWritten written;
    graphfiles::SetGraphLibraryFactory([&]() -> std::unique_ptr<graphfiles::TGraphLibrary> {
      if (c.NoLibrary) return nullptr;
      return std::make_unique<TFakeLibrary>(written, c.Missing, c.OpenFails, c.FailingRow, c.CloseFails);
    });
    platform::TScriptedResponder responder([&](const std::string& m) { ADD_FAILURE() << c.Name << ": " << m; });
    // The library and its entries are checked before the file name is asked for, so without them
    // no dialog may be expected.
    const bool asks = !c.NoLibrary && !c.Missing;
    if (asks)
      responder.AnswerDialog([&](platform::TCommonDialog& Dialog) {
        // The cast to a reference throws if the export opens another kind of dialog.
        auto& save = dynamic_cast<platform::TSaveDialog&>(Dialog);
        EXPECT_EQ(save.Title(), "Podaj nazwę pliku do którego eksportować raster");
        EXPECT_EQ(save.Filter(), "BMP|*.BMP|PNG|*.PNG|TIF|*.TIF");
        EXPECT_EQ(save.Options(), platform::ofHideReadOnly | platform::ofPathMustExist);
        save.SetFileName(chosen);
        // Filters count from 1, so 3 is TIF.
        save.SetFilterIndex(3);
        // The name is filled in even when the answer is cancel, and the export must then ignore
        // it.
        return !c.Cancel;
      });
    // Answers are queued in the order of the messages: OK for an error, yes or no for the control
    // file question.
    for (const std::string& m : c.Messages)
      responder.AnswerMessageBox(m != kQuestion ? platform::IDOK : c.ControlFile ? platform::IDYES : platform::IDNO);
    raster->ExportToGraphicFile();

    std::vector<std::string> shown;
    // The save dialog is listed among the shown modals too, so just the message boxes are kept for
    // the comparison.
    for (const platform::TShownModal& s : responder.Shown()) {
      if (s.kind != platform::TModalKind::MessageBox) continue;
      shown.push_back(s.text);
      EXPECT_EQ(s.caption, "") << c.Name;
      EXPECT_EQ(s.flags, s.text == kQuestion ? platform::MB_YESNO | platform::MB_ICONQUESTION
                                             : platform::MB_OK | platform::MB_ICONERROR)
          << c.Name;
    }
    EXPECT_EQ(shown, c.Messages) << c.Name;
    // The count is asserted before the rows are compared, because the loop below slices the source
    // by row number. A refused row must also have held the right pixels.
    ASSERT_EQ(written.Rows.size(), c.RowsOffered) << c.Name;
    const std::size_t n = tvr::RowBytes(kW);
    for (std::size_t r = 0; r < written.Rows.size(); ++r)
      EXPECT_EQ(written.Rows[r], std::vector<std::uint8_t>(rows.begin() + static_cast<std::ptrdiff_t>(r * n),
                                                           rows.begin() + static_cast<std::ptrdiff_t>((r + 1) * n)))
          << c.Name << " row " << r;
    // True as soon as the library was asked to open the file, even if it refused.
    const bool opened = asks && !c.Cancel;
    if (opened) {
      EXPECT_EQ(written.Name, name) << c.Name;
      EXPECT_EQ(written.Bits, 1) << c.Name;
      EXPECT_EQ(written.Width, static_cast<std::int32_t>(kW)) << c.Name;
      EXPECT_EQ(written.Height, static_cast<std::int32_t>(kH)) << c.Name;
      EXPECT_EQ(written.Dpi, 300) << c.Name;
    }
    // One close for one successful open, also after a row has failed; a refused open must not be
    // closed.
    EXPECT_EQ(written.Closes, opened && !c.OpenFails ? 1 : 0) << c.Name;
    // The control file beside the exported file, as the raster's header
    // writes it.
    const std::string control = scratch.Path() + "/ARKUSZ.dan";
    // Existence is checked in both directions, so a case answered no, or one that did not reach
    // the question, must leave no control file.
    ASSERT_EQ(std::filesystem::exists(control), c.ControlFile) << c.Name;
    if (c.ControlFile) {
      EXPECT_EQ(FileText(control), tvr::DanText(raster->Header())) << c.Name;
      // The next case uses the same folder and would otherwise find this file.
      std::filesystem::remove(control);
    }
  }
}

// Through the real library: the picture read back from each writable
// format, row for row, at an odd width.
TEST_F(OldRasterExport, ThePictureReadsBackFromEachFormat) {
  constexpr std::uint32_t kW = 1001, kH = 9;
  const auto raster = Sheet(kW, kH);
  const std::vector<std::uint8_t> rows = Rows(*raster);
  const std::size_t n = tvr::RowBytes(kW);
  const std::vector<std::string> formats = tvr::SplitExtensions(graphfiles::LoadGraphLibrary()->GetWriteGraphInfo());
  // With an empty list the loop below would run no times and the test would pass without checking
  // a format.
  ASSERT_FALSE(formats.empty());
  for (std::size_t i = 0; i < formats.size(); ++i) {
    platform::TScriptedResponder responder([&](const std::string& m) { ADD_FAILURE() << formats[i] << ": " << m; });
    responder.AnswerDialog([&](platform::TCommonDialog& Dialog) {
      auto& save = dynamic_cast<platform::TSaveDialog&>(Dialog);
      // The name has no extension here; the export adds that of the chosen filter and puts the
      // name in upper case, giving SZKIC.BMP for BMP.
      save.SetFileName(scratch.Path() + "/szkic");
      save.SetFilterIndex(static_cast<int>(i) + 1);
      return true;
    });
    responder.AnswerMessageBox(platform::IDNO);
    raster->ExportToGraphicFile();
    EXPECT_EQ(responder.Shown().back().text, "Utworzyć plik sterujący ?") << formats[i];

    const std::string file = scratch.Path() + "/SZKIC." + formats[i];
    // A second library reads the file back, separate from the one the export loaded for itself.
    const auto library = graphfiles::LoadGraphLibrary();
    std::int32_t w = 0, h = 0;
    std::uint8_t order = 0;
    ASSERT_TRUE(library->OpenGraphFile(file, false, w, h, order)) << file;
    EXPECT_EQ(w, static_cast<std::int32_t>(kW)) << file;
    ASSERT_EQ(h, static_cast<std::int32_t>(kH)) << file;
    std::vector<std::uint8_t> row(n);
    for (std::int32_t r = 1; r <= h; ++r) {
      const std::int32_t top = order != 0 ? r - 1 : h - r;  // the raster's row
      ASSERT_TRUE(library->GetLine(r, row)) << file << " row " << r;
      EXPECT_EQ(row, std::vector<std::uint8_t>(rows.begin() + static_cast<std::ptrdiff_t>(top * n),
                                               rows.begin() + static_cast<std::ptrdiff_t>((top + 1) * n)))
          << file << " row " << top;
    }
    library->CloseGraphFile();
  }
}

}  // namespace
}  // namespace rasterrotate_test
