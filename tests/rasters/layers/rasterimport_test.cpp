// The old raster's import from a graphic file through the graphic-file
// library (a fake one here), with its generalization and description
// windows answered by the responder.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "controls/edits/numedit.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/trackbar.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/layers/raster.h"
#include "rasters/windows/generalizationwnd.h"
#include "rasters/windows/rasdescrwnd.h"

namespace rasterimport_test {
namespace {

using namespace platform;
using graphfiles::TGraphEntry;
constexpr unsigned kStopBox = MB_OK | MB_ICONERROR;

// What the fake library was asked, shared by the test and the libraries the
// factory makes (each command loads its own).
struct TLibraryLog {
  // Loaded counts libraries made, Opened just the successful opens and Closed the close calls, so
  // a refused file leaves Opened and Closed unchanged.
  int Loaded = 0, Opened = 0, Closed = 0;
  std::string Name;
  bool Invert = false;
};

// A two-colour file of W x H: a diagonal line; rows in Missing are not
// delivered. Entries in Absent do not exist; OpenFails refuses the file.
class TFakeLibrary : public graphfiles::TGraphLibrary {
public:
  // The log is held by reference and belongs to the fixture, so its counts can still be read after
  // the import has destroyed the library.
  explicit TFakeLibrary(TLibraryLog& Log) : log_(Log) { ++log_.Loaded; }
  bool HasEntry(TGraphEntry Entry) const override { return Absent.count(Entry) == 0; }
  bool OpenGraphFile(const std::string& Name, bool Invert, std::int32_t& Width, std::int32_t& Height,
                     std::uint8_t& RowOrder) override {
    // The arguments are noted before the refusal, the open is counted after it.
    log_.Name = Name;
    log_.Invert = Invert;
    if (OpenFails) return false;
    ++log_.Opened;
    Width = W;
    Height = H;
    RowOrder = 1;
    return true;
  }
  // Rows count from 1, and row 1 is the top one. The buffer is cleared first because a single bit
  // is then set: row 11 gives x = 10, so byte 1 gets 0x80 >> 2 = 0x20. W must not be 0 by the time
  // a line is asked for, because of the modulo.
  bool GetLine(std::int32_t Row, std::span<std::uint8_t> Buffer) override {
    if (Missing.count(Row) != 0) return false;
    std::fill(Buffer.begin(), Buffer.end(), std::uint8_t{0});
    const std::int32_t x = (Row - 1) % W;
    Buffer[static_cast<std::size_t>(x / 8)] = static_cast<std::uint8_t>(0x80 >> (x % 8));
    return true;
  }
  bool CloseGraphFile() override {
    ++log_.Closed;
    return true;
  }

  std::int32_t W = 64, H = 48;
  std::set<TGraphEntry> Absent;
  std::set<std::int32_t> Missing;
  bool OpenFails = false;

private:
  TLibraryLog& log_;
};

struct RasterImportTest : ::testing::Test {
  RasterImportTest() {
    SetRasterDescriptionWindow(&RasterDescriptionWindow());
    // The factory runs at the import's request and reads NoLibrary and Shape at that moment, so a
    // test may set them up to the call. Shape changes the new library before the import sees it.
    graphfiles::SetGraphLibraryFactory([this]() -> std::unique_ptr<graphfiles::TGraphLibrary> {
      if (NoLibrary) return nullptr;
      auto library = std::make_unique<TFakeLibrary>(log);
      if (Shape) Shape(*library);
      return library;
    });
    // The content is no picture. The fake ignores it, but the file must exist for the import to go
    // on, and its date ends up in the header.
    file = folder.Put("ARKUSZ.BMP", "obraz");
  }
  ~RasterImportTest() override {
    // The factory captured this fixture, so it must be dropped before the fixture's members are
    // destroyed.
    graphfiles::SetGraphLibraryFactory({});
    SetRasterDescriptionWindow(nullptr);
  }

  // The generalization window answered at Degree (OK) or cancelled.
  void AnswerGeneralization(int Degree, bool Ok = true, int* Shown = nullptr) {
    responder.AnswerForm(
        [=](TForm& f) {
          auto& w = dynamic_cast<TGeneralizationWnd&>(f);
          // The position is read before the slider is moved, so Shown receives the degree the
          // window opened with. The lambda runs after this helper has returned: it copies the
          // pointer, and the caller's int must live until the window has been shown.
          if (Shown != nullptr) *Shown = w.Level->Position();
          w.Level->UserMove(Degree);
          (Ok ? w.OkBtn : w.CancelBtn)->Click();
        },
        kGeneralizationCaption);
  }
  void AnswerDescription(bool Ok = true) {
    responder.AnswerForm(
        [=](TForm& f) {
          auto& w = dynamic_cast<TRasDescrWnd&>(f);
          // The text is entered even when the window is then cancelled, which lets a test show
          // that Cancel discards it.
          w.Title1->SetText("7.125.30.01");
          (Ok ? w.OkBtn : w.CancelBtn)->Click();
        },
        kRasDescrCaption);
  }

  ScratchFolder folder;
  std::string file;
  TLibraryLog log;
  bool NoLibrary = false;
  std::function<void(TFakeLibrary&)> Shape;
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  TModRaster raster{"Raster.tvr", 0x0000FF, nullptr};
};

TEST_F(RasterImportTest, AFileBecomesAGeneralizedDescribedRaster) {
  // Answers are queued in the order the windows open: generalization first, then description.
  AnswerGeneralization(7);
  AnswerDescription();
  ASSERT_TRUE(raster.ImportGraphicFile(file, true, 0, false));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(log.Name, file);
  EXPECT_TRUE(log.Invert);
  EXPECT_EQ(log.Opened, 1);
  EXPECT_EQ(log.Closed, 1);
  EXPECT_TRUE(raster.Changed);
  const tvr::TTvrHeader& h = raster.Header();
  EXPECT_EQ(h.State, 3);
  EXPECT_EQ(h.Generalization, 7);
  // The 11 characters typed are padded to 13.
  EXPECT_EQ(h.Title, "7.125.30.01  ");
  EXPECT_EQ(h.Acquisition, 1);
  EXPECT_NE(h.Date, 0) << "the file's date";
  ASSERT_EQ(raster.LevelCount(), 2);
  // Level 2 is a quarter of level 1 each way: 64 / 4 = 16 and 48 / 4 = 12.
  EXPECT_EQ(raster.Level(1).Width, 16u);
  EXPECT_EQ(raster.Level(1).Height, 12u);
  std::vector<std::uint8_t> row(8);
  raster.ReadRow(0, 10, row);
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 0x20, 0, 0, 0, 0, 0, 0}));
  // A raster the encoder extends: saved and read back.
  ASSERT_TRUE(raster.SaveToFile(folder / "arkusz.tvr"));
  TModRaster back(folder / "arkusz.tvr", 0, nullptr);
  EXPECT_EQ(back.ReadFile(), tvr::TTvrFault::None);
}

TEST_F(RasterImportTest, ReductionAndMissingRowsAreToldAndTheImportGoesOn) {
  // At 50 percent the 48 rows become 24, and file rows 47 and 48 make the last of them, so two
  // undelivered rows are reported as a height difference of 1.
  Shape = [](TFakeLibrary& L) { L.Missing = {47, 48}; };
  responder.AnswerMessageBox(IDOK);
  AnswerGeneralization(5);
  AnswerDescription();
  ASSERT_TRUE(raster.ImportGraphicFile(file, false, 50, false));
  // One message box and the two windows.
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[0].text, "Różnica wysokosci: 1");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags, kStopBox);
  EXPECT_EQ(raster.Width(), 32u);
  EXPECT_EQ(raster.Height(), 24u);
  EXPECT_TRUE(raster.Level(0).CodedRow(23).empty());
  // The buffer starts as 0xAA so that a read which left it untouched would be noticed; a row with
  // no coded bytes must still clear its 4 bytes.
  std::vector<std::uint8_t> row(4, 0xAA);
  EXPECT_EQ(raster.ReadRow(0, 23, row), 4u);
  EXPECT_EQ(row, std::vector<std::uint8_t>(4, 0)) << "an empty row reads blank";
}

TEST_F(RasterImportTest, FailuresAreToldAndLeaveTheFileClosed) {
  struct {
    const char* Case;
    std::function<void(RasterImportTest&)> Set;
    // Empty stands for the message that names the file, which is put together in the loop because
    // the path is known just at run time.
    std::string Message;
    // The closes this case adds: 1 for the empty picture, which was opened before it was refused,
    // and 0 where no open succeeded.
    int Closed;
  } cases[] = {
      {"no library", [](RasterImportTest& T) { T.NoLibrary = true; }, "Nie znaleziono pliku: RasGraph.dll", 0},
      {"no file", [](RasterImportTest& T) { T.file = T.folder / "BRAK.BMP"; }, "", 0},
      {"no entry", [](RasterImportTest& T) { T.Shape = [](TFakeLibrary& L) { L.Absent = {TGraphEntry::GetLine}; }; },
       "Błędny plik: RasGraph.dll", 0},
      {"refused", [](RasterImportTest& T) { T.Shape = [](TFakeLibrary& L) { L.OpenFails = true; }; },
       "Brak lub błędny plik rastra", 0},
      {"empty", [](RasterImportTest& T) { T.Shape = [](TFakeLibrary& L) { L.W = 0; }; },
       "Brak lub błędny plik rastra", 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Case);
    RasterImportTest& t = *this;
    // The cases share one fixture, so what an earlier case set is undone before Set makes its own
    // change.
    t.NoLibrary = false;
    t.Shape = nullptr;
    t.file = folder / "ARKUSZ.BMP";
    c.Set(t);
    const int closed = log.Closed;
    const std::size_t shown = responder.Shown().size();
    responder.AnswerMessageBox(IDOK);
    TModRaster fresh("Raster.tvr", 0, nullptr);
    EXPECT_FALSE(fresh.ImportGraphicFile(file, false, 0, false));
    // Exactly one more modal: after a failure neither the generalization nor the description
    // window opens.
    ASSERT_EQ(responder.Shown().size(), shown + 1);
    const std::string want = c.Message.empty() ? "Nie można otworzyć pliku: " + file : c.Message;
    EXPECT_EQ(responder.Shown().back().text, want);
    EXPECT_EQ(responder.Shown().back().flags, kStopBox);
    EXPECT_EQ(log.Closed - closed, c.Closed);
    EXPECT_EQ(fresh.LevelCount(), 0);
  }
}

TEST_F(RasterImportTest, CancellingTheGeneralizationOrTheDescriptionDiscardsTheImport) {
  AnswerGeneralization(5, false);
  EXPECT_FALSE(raster.ImportGraphicFile(file, false, 0, false));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(responder.Shown().size(), 1u) << "no description after a cancelled generalization";
  // The file is closed even though the import was given up.
  EXPECT_EQ(log.Closed, 1);

  TModRaster second("Raster.tvr", 0, nullptr);
  AnswerGeneralization(5);
  AnswerDescription(false);
  EXPECT_FALSE(second.ImportGraphicFile(file, false, 0, false));
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(second.Header().Title, "") << "a cancelled description writes nothing";
}

TEST_F(RasterImportTest, GeneralizeAsksOnlyForDegreeZeroStartingAtTheRastersDegree) {
  AnswerGeneralization(9);
  AnswerDescription();
  ASSERT_TRUE(raster.ImportGraphicFile(file, false, 0, false));
  // A given degree is truncated and taken without the window.
  EXPECT_TRUE(raster.Generalize(3.7f));
  // No answer is queued for this call, so a window opening here would fail the test; 3.7 becomes
  // 3.
  EXPECT_EQ(raster.Header().Generalization, 3);
  EXPECT_EQ(raster.LevelCount(), 2);
  int shown = 0;
  // A value different from the last degree, 3, proves that the window starts from the header.
  raster.Header().Generalization = 12;
  AnswerGeneralization(2, true, &shown);
  EXPECT_TRUE(raster.Generalize(0));
  EXPECT_EQ(shown, 12);
  EXPECT_EQ(raster.Header().Generalization, 2);
  // A copy is taken, since the comparison below must not see the level itself. The cancelled
  // window has its slider moved to 15 first, so moving alone must not generalize.
  const auto before = raster.Level(1).Data;
  AnswerGeneralization(15, false);
  EXPECT_FALSE(raster.Generalize(0));
  EXPECT_EQ(raster.Header().Generalization, 2);
  EXPECT_EQ(raster.Level(1).Data, before) << "a cancelled window changes nothing";
  EXPECT_EQ(responder.Pending(), 0);
}

}  // namespace
}  // namespace rasterimport_test
