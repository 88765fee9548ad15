/*
 * Checks how a control file of KEY=value lines fills a TTvnHeader, and which message comes back
 * when a line or a value is refused. One test feeds a table of texts straight to ParseDanText. The
 * other goes through ReadNewDanFile, which finds the .dan file from the raster's name and shows a
 * failure in a message box. BitsPerPixel has to be in the header before the parse, because the
 * accepted GENERALIZACJA values depend on it. The boxes are answered by a scripted responder, so
 * the answers are queued before the calls that open them.
 */
#include "rasters/formats/danfile.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "foundation/text/datetime.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// The lines every accepted case needs: a real extent in increasing order.
const std::string kExtent = "RZECZY1=0\r\nRZECZY2=800\r\nRZECZX1=0\r\nRZECZX2=500\r\n";

// One row of the table. An empty message is also the verdict "accepted"; check may be nullptr and
// runs only for accepted rows.
struct DanCase {
  const char* name;
  std::string text;
  std::uint8_t bits;
  std::string message;  // empty: accepted
  std::function<void(const tvn::TTvnHeader&)> check;
};

TEST(DanFile, ControlFileLines) {
  // The numbers sit on the limits. 65664 is 65536 + 128, so a side narrowed to 16 bits before its
  // check would pass as 128. A name is 13 + 37 = 50 characters. The JAKOSC value is 99 blanks and
  // "12", 101 characters; cut to 100 it ends in "1", hence 1.0.
  const std::vector<DanCase> cases = {
      {"KWADRAT missing: 128", kExtent, 24, "", [](const auto& h) { EXPECT_EQ(h.TileSide, 128); }},
      {"KWADRAT 0: 128", kExtent + "KWADRAT=0", 24, "", [](const auto& h) { EXPECT_EQ(h.TileSide, 128); }},
      {"KWADRAT 256", kExtent + "KWADRAT=256\n", 24, "", [](const auto& h) { EXPECT_EQ(h.TileSide, 256); }},
      {"KWADRAT 100", kExtent + "KWADRAT=100\n", 24, "Błędna wielkość kwadratu", nullptr},
      // The faults mended: sides no tile can have.
      {"KWADRAT 8", kExtent + "KWADRAT=8\n", 1, "Błędna wielkość kwadratu", nullptr},
      {"KWADRAT 32768", kExtent + "KWADRAT=32768\n", 24, "Błędna wielkość kwadratu", nullptr},
      {"KWADRAT 65664, 128 in its low word", kExtent + "KWADRAT=65664\n", 24, "Błędna wielkość kwadratu", nullptr},
      {"KWADRAT -128", kExtent + "KWADRAT=-128\n", 24, "Błędna wielkość kwadratu", nullptr},
      {"a line without =", kExtent + "GODLO 7.1\r\nKWADRAT=128\r\n", 24, "Błędna linia: GODLO 7.1", nullptr},
      {"a real that does not convert", kExtent + "X1=1,5\n", 24, "Błędna linia: X1=1,5", nullptr},
      {"an integer that does not convert", kExtent + "POZYSKANIE=dwa\n", 24, "Błędna linia: POZYSKANIE=dwa",
       nullptr},
      {"a date that does not convert", kExtent + "DATA=wczoraj\n", 24, "Błędna linia: DATA=wczoraj", nullptr},
      {"GODLO padded to 13, then OPIS", kExtent + "GODLO=7.125\nOPIS=Śródmieście\n", 24, "",
       [](const auto& h) { EXPECT_EQ(h.Name, "7.125        Śródmieście"); }},
      {"GODLO of 15 characters: no padding", kExtent + "GODLO=123456789012345\nOPIS=x\n", 24, "",
       [](const auto& h) { EXPECT_EQ(h.Name, "123456789012345x"); }},
      {"name cut at 50", kExtent + "GODLO=A\nOPIS=" + std::string(60, 'b') + "\n", 24, "",
       [](const auto& h) { EXPECT_EQ(h.Name, "A" + std::string(12, ' ') + std::string(37, 'b')); }},
      {"keys in any case, blanks around", " rzeczy1 = 1.5 \n Rzeczy2=2\nrzeczx1=-3\nRZECZx2 =4\n\n  \nwpasowanie=6\n",
       24, "",
       [](const auto& h) {
         // This row brings its own extent instead of kExtent: -3 to 4 shows that a negative bound
         // passes while the first stays below the second.
         EXPECT_EQ(h.RealY1, 1.5);
         EXPECT_EQ(h.RealX1, -3.0);
         EXPECT_EQ(h.FitKind, 6);
       }},
      {"values cut at 100 characters", kExtent + "UWAGI=" + std::string(100, 'u') + "XYZ\n", 24, "",
       [](const auto& h) { EXPECT_EQ(h.Remarks, std::string(70, 'u')); }},
      {"value of 100 characters cut before its number ends", kExtent + "JAKOSC=" + std::string(99, ' ') + "12\n",
       24, "", [](const auto& h) { EXPECT_EQ(h.Quality, 1.0); }},
      {"unknown keys and KOMPRESJA ignored", kExtent + "COS=1\nKOMPRESJA=99\n", 24, "",
       [](const auto& h) { EXPECT_EQ(h.Compression, 2); }},
      {"fields of every kind",
       kExtent + "X1=1.25\nY1=2\nX2=3\nY2=4\nPOZYSKANIE=261\nROZDZIELCZOSC=400\nDATA=2004.03.02\nJAKOSC=-1\n", 24,
       "",
       [](const auto& h) {
         EXPECT_EQ(h.X1, 1.25);
         EXPECT_EQ(h.Y2, 4.0);
         // 261 is 256 + 5: the line is accepted and the upper part dropped, unlike KWADRAT, which
         // is refused when too large.
         EXPECT_EQ(h.Acquisition, 5);  // the low byte
         EXPECT_EQ(h.Resolution, 400);
         EXPECT_EQ(PackedDateToStr(h.Date), "2004.03.02");
         EXPECT_EQ(h.Quality, -1.0);
       }},
      {"no RZECZ keys", "GODLO=A\n", 24, "Błędne określenie RZECZY1 i RZECZY2", nullptr},
      {"RZECZY1 equal to RZECZY2", "RZECZY1=5\nRZECZY2=5\nRZECZX1=0\nRZECZX2=1\n", 24,
       "Błędne określenie RZECZY1 i RZECZY2", nullptr},
      {"RZECZX1 above RZECZX2", "RZECZY1=0\nRZECZY2=5\nRZECZX1=2\nRZECZX2=1\n", 24,
       "Błędne określenie RZECZX1 i RZECZX2", nullptr},
      {"fit kind 7", kExtent + "WPASOWANIE=7\n", 24, "Błędny numer wpasowania", nullptr},
      {"generalization 0.25 at 24 bits", kExtent + "GENERALIZACJA=0.25\n", 24, "", nullptr},
      {"generalization 1.0 at 1 bit", kExtent + "GENERALIZACJA=1\n", 1, "", nullptr},
      {"generalization 0.2", kExtent + "GENERALIZACJA=0.2\n", 24, "Błędny numer generalizacji", nullptr},
      {"generalization 1.5 at 24 bits", kExtent + "GENERALIZACJA=1.5\n", 24, "Błędny numer generalizacji", nullptr},
      {"generalization -1 at 24 bits", kExtent + "GENERALIZACJA=-1\n", 24, "Błędny numer generalizacji", nullptr},
      {"generalization 1.5 at 8 bits", kExtent + "GENERALIZACJA=1.5\n", 8, "", nullptr},
      {"generalization 2.0 at 8 bits", kExtent + "GENERALIZACJA=2\n", 8, "", nullptr},
      {"generalization -1 at 8 bits", kExtent + "GENERALIZACJA=-1\n", 8, "", nullptr},
      {"generalization 1.1 at 8 bits", kExtent + "GENERALIZACJA=1.1\n", 8, "Błędny numer generalizacji", nullptr},
      {"generalization 2.5 at 8 bits", kExtent + "GENERALIZACJA=2.5\n", 8, "Błędny numer generalizacji", nullptr},
  };
  for (const DanCase& c : cases) {
    SCOPED_TRACE(c.name);
    tvn::TTvnHeader h;
    // The depth selects the allowed generalizations: 1.5 passes at 8 bits and fails at 24. The
    // compression of 2 is there for the KOMPRESJA=99 row, which must leave it as it was.
    h.BitsPerPixel = c.bits;
    h.Compression = 2;
    std::string message;
    // The text goes in as code page 1250, while the message and the header's texts are compared
    // with UTF-8 literals, so the conversion is under test too.
    const bool ok = tvn::ParseDanText(platform::Utf8ToCp1250(c.text), h, message);
    EXPECT_EQ(ok, c.message.empty());
    EXPECT_EQ(message, c.message);
    // Calling an empty std::function throws, so rows with nullptr must be passed over.
    if (ok && c.check) c.check(h);
  }
}

// The control file beside the raster, in code page 1250; its messages in a
// box with the stop icon and an empty caption.
TEST(DanFile, ReadNewDanFileShowsItsMessages) {
  ScratchFolder folder;
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });

  // The literal is split before the d because a hex escape takes in every hex digit that follows:
  // \xF3d would be read as one character out of range.
  folder.Put("Arkusz.dan", kExtent + "GODLO=\xA3\xF3""d\x9F\r\nKWADRAT=64\r\n");  // "Łódź"
  tvn::TTvnHeader h;
  h.BitsPerPixel = 24;
  EXPECT_TRUE(tvn::ReadNewDanFile(h, folder / "Arkusz.tvn"));
  // Padding counts characters, not UTF-8 bytes: four letters and nine blanks make 13, though the
  // four letters take seven bytes.
  EXPECT_EQ(h.Name, "Łódź" + std::string(9, ' '));
  EXPECT_EQ(h.TileSide, 64);
  EXPECT_TRUE(responder.Shown().empty());

  // One answer for each of the two failing calls below: a bad tile side, then a file that does not
  // exist.
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerMessageBox(platform::IDOK);
  folder.Put("Zly.dan", kExtent + "KWADRAT=100\n");
  EXPECT_FALSE(tvn::ReadNewDanFile(h, folder / "Zly.TVN"));
  EXPECT_FALSE(tvn::ReadNewDanFile(h, folder / "Brak.tvn"));
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[0].text, "Błędna wielkość kwadratu");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags, platform::MB_ICONERROR);
  EXPECT_EQ(responder.Shown()[1].text, "Nie mozna otworzyć pliku: " + (folder / "Brak.dan"));
  // The dot in the folder name does not count as the start of an extension, so .dan is appended at
  // the end.
  EXPECT_EQ(tvn::DanFileName("C:\\a.b\\raster"), "C:\\a.b\\raster.dan");
}

}  // namespace
