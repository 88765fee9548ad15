// The old raster's control file beside a graphic file: read for an import
// with its messages, written after an export, whole or not at all.
#include <string>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/layers/raster.h"

namespace rasterdan_test {
namespace {

// Control-file text goes through ReadDanFile into ControlRecord, and ApplyControlFile then carries
// it into the header; WriteDanFile takes the header back out to a file. Both file methods are
// given the graphic file's path and work on the .dan file of the same name beside it. Message
// boxes are answered from a queue that must be filled before the call that shows them.
const std::string kPlace = "RZECZY1=0\r\nRZECZY2=800\r\nRZECZX1=0\r\nRZECZX2=500\r\n";

TEST(RasterDan, ReadShowsItsMessages) {
  ScratchFolder folder;
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  TModRaster raster("", 0, nullptr);

  // Two dots in the name check that just the last extension is replaced: arkusz.x.tif leads to
  // arkusz.x.dan. The bytes are Windows-1250 and come back as UTF-8. The literal is split before d
  // because d is a hex digit and would otherwise join the \xF3 escape.
  folder.Put("arkusz.x.dan", kPlace + "GODLO=\xA3\xF3""d\x9F\r\nWPASOWANIE=1\r\n");  // "Łódź"
  ASSERT_TRUE(raster.ReadDanFile(folder / "arkusz.x.tif"));
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(raster.ControlRecord.Designation, "Łódź");
  raster.Header().State = 1;
  raster.ApplyControlFile();
  // The designation is padded to 13 characters, not bytes: 4 letters and 9 spaces, although the
  // letters take 7 bytes in UTF-8.
  EXPECT_EQ(raster.Header().Title, "Łódź" + std::string(9, ' '));
  EXPECT_EQ(raster.Header().PlaceY2, 800.0);
  EXPECT_EQ(raster.Header().State, 2);

  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerMessageBox(platform::IDOK);
  folder.Put("zly.dan", kPlace + "WPASOWANIE=4\r\n");
  EXPECT_FALSE(raster.ReadDanFile(folder / "zly.bmp"));
  EXPECT_FALSE(raster.ReadDanFile(folder / "brak.png"));
  // The first read succeeded, so this also shows that a failed read does not leave the flag set
  // from an earlier one.
  EXPECT_FALSE(raster.ControlRecord.Read);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[0].text, "Błędny numer wpasowania");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags, platform::MB_ICONERROR);
  EXPECT_EQ(responder.Shown()[1].text, "Nie mozna otworzyć pliku: " + (folder / "brak.dan"));
}

// Written beside the exported file and read back into another raster.
TEST(RasterDan, WriteReadRoundTrip) {
  ScratchFolder folder;
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  TModRaster raster("", 0, nullptr);
  tvr::TTvrHeader& h = raster.Header();
  h.State = 3;
  h.Title = "4.1          Wola";
  h.PlaceY1 = 100;
  h.PlaceX1 = 200;
  h.PlaceY2 = 900.5;
  h.PlaceX2 = 700.25;
  h.FitKind = 1;
  h.Generalization = 0;
  // The day is in the low five bits, the month in the next four and the year count above them:
  // 13312 + 384 + 18 = 13714.
  h.Date = (26 << 9) | (12 << 5) | 18;
  // An older control file is already there, so the write has to replace it; the folder listing
  // below shows that no temporary file stays behind.
  folder.Put("eksport.dan", "stary");
  ASSERT_TRUE(raster.WriteDanFile(folder / "eksport.tif"));
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"eksport.dan"});

  TModRaster back("", 0, nullptr);
  ASSERT_TRUE(back.ReadDanFile(folder / "eksport.tif"));
  back.Header().State = 1;
  back.ApplyControlFile();
  EXPECT_EQ(back.Header().Title, h.Title);
  EXPECT_EQ(back.Header().PlaceY2, 900.5);
  EXPECT_EQ(back.Header().PlaceX2, 700.25);
  EXPECT_EQ(back.Header().Date, h.Date);
  EXPECT_EQ(back.Header().State, 2);
  // The degree was 0 when written, and applying the file gives 5 instead.
  EXPECT_EQ(back.Header().Generalization, 5);
  EXPECT_TRUE(responder.Shown().empty());
}

// A failed write leaves the control file that was there, and says so.
TEST(RasterDan, WriteFailureKeepsTheOldFile) {
  ScratchFolder folder;
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  TModRaster raster("", 0, nullptr);
  raster.Header().PlaceY2 = 1;
  raster.Header().PlaceX2 = 1;
  const std::string old = kPlace + "GODLO=stary\r\n";
  folder.Put("eksport.dan", old);
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerMessageBox(platform::IDOK);
  {
    // The fault lasts to the end of this block, so the second write below fails for another
    // reason: its folder does not exist.
    platform::FaultScope fault({.Op = platform::FaultOp::Write, .PathContains = folder.Path()});
    EXPECT_FALSE(raster.WriteDanFile(folder / "eksport.bmp"));
  }
  EXPECT_EQ(ScratchFolder::Get(folder / "eksport.dan"), old);
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"eksport.dan"});
  EXPECT_FALSE(raster.WriteDanFile(folder / "brak/eksport.bmp"));
  ASSERT_EQ(responder.Shown().size(), 2u);
  for (const auto& shown : responder.Shown()) {
    EXPECT_EQ(shown.text, "Błąd podczas zapisu pliku sterującego");
    EXPECT_EQ(shown.caption, "");
    EXPECT_EQ(shown.flags, platform::MB_ICONERROR);
  }
}

}  // namespace
}  // namespace rasterdan_test
