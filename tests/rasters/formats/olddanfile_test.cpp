// The old raster's control file: its lines read into the description
// record, the record put into the header, and the header written back.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/codepage.h"
#include "rasters/formats/danfile.h"

namespace olddanfile_test {
namespace {

// The lines every accepted case needs: a placement in increasing order.
const std::string kPlace = "RZECZY1=0\r\nRZECZY2=800\r\nRZECZX1=0\r\nRZECZX2=500\r\n";

// One row of the table. An empty message doubles as the verdict "accepted", and check, which may
// be nullptr, is used only then.
struct OldDanCase {
  const char* name;
  std::string text;     // UTF-8, given to the reader in code page 1250
  std::string message;  // empty: accepted
  std::function<void(const tvr::TDanRecord&)> check;
};

TEST(OldDanFile, ControlFileLines) {
  // Each line in this text is one the reader accepts, so a refusal in the rows that use it comes
  // from the lines they append.
  const std::string kTiled =
      "GODLO=7.125\r\nOPIS=\r\nX1=0.00\r\nY1=0.00\r\nX2=0.00\r\nY2=0.00\r\n" + kPlace +
      "POZYSKANIE=0\r\nROZDZIELCZOSC=0\r\nDATA=2004.03.02\r\nUWAGI=\r\nJAKOSC=-1.00\r\nWPASOWANIE=1\r\n";
  const std::string hundredth = "0." + std::string(98, '0');  // 100 characters of a number
  // Several rows turn on exact numbers. The JAKOSC value is 98 blanks and "123", 101 characters;
  // cut to 100 it leaves "12", hence 12.0, whereas dropping the blanks first would give 123. 261
  // is 256 + 5 and 65936 is 65536 + 400, and both are narrowed without a message. 259 is 256 + 3
  // and 271 is 256 + 15: narrowed first, they would pass as 3 and 15, so these two keys are
  // checked before narrowing. 1e39 is above the largest 6-byte real, about 1.7e38.
  const std::vector<OldDanCase> cases = {
      {"a key in lower case", kPlace + "x1=100\r\n", "", [](const auto& r) { EXPECT_EQ(r.FrameX1, 100.0); }},
      {"a blank before the sign names another key", kPlace + "X1 = 100\r\n", "Błędna linia: X1 = 100", nullptr},
      {"blanks after the sign", kPlace + "X1=  100\r\n", "", [](const auto& r) { EXPECT_EQ(r.FrameX1, 100.0); }},
      {"blanks before the line, blank lines", "\r\n   \r\n  " + kPlace + "\t\r\n  Y2=7\n", "",
       [](const auto& r) { EXPECT_EQ(r.FrameY2, 7.0); }},
      {"a blank after a number", kPlace + "X1=100 \r\n", "Błędna linia: X1=100 ", nullptr},
      {"a value of 120 characters cut to 100", kPlace + "X1=" + hundredth + std::string(20, 'A') + "\r\n", "",
       [](const auto& r) { EXPECT_EQ(r.FrameX1, 0.0); }},
      {"the cut comes before the blanks go", kPlace + "JAKOSC=" + std::string(98, ' ') + "123\r\n", "",
       [](const auto& r) { EXPECT_EQ(r.MeanError, 12.0); }},
      {"GODLO of 20 keeps 13, OPIS of 40 keeps 37",
       kPlace + "GODLO=" + std::string(20, 'G') + "\r\nOPIS=" + std::string(40, 'o') + "\r\n", "",
       [](const auto& r) {
         // The two limits add up to 50, so both texts at full length fit the title that
         // ApplyDanRecord joins from them.
         EXPECT_EQ(r.Designation, std::string(13, 'G'));
         EXPECT_EQ(r.Description, std::string(37, 'o'));
       }},
      {"texts with Polish letters, UWAGI of 80 keeps 70",
       kPlace + "OPIS=Łódź Śródmieście\r\nUWAGI=" + std::string(80, 'u') + "\r\n", "",
       [](const auto& r) {
         EXPECT_EQ(r.Description, "Łódź Śródmieście");
         EXPECT_EQ(r.Remarks, std::string(70, 'u'));
       }},
      {"DATA 98.5.3 kept as text", kPlace + "DATA=98.5.3\r\n", "", [](const auto& r) { EXPECT_EQ(r.Date, "98.5.3"); }},
      {"DATA without digits kept as text", kPlace + "DATA=brak\r\n", "",
       [](const auto& r) { EXPECT_EQ(r.Date, "brak"); }},
      {"DATA cut at 8", kPlace + "DATA=1998.05.03\r\n", "", [](const auto& r) { EXPECT_EQ(r.Date, "1998.05."); }},
      {"integers: low byte, low 16 bits, checked whole",
       kPlace + "POZYSKANIE=261\r\nROZDZIELCZOSC=65936\r\nWPASOWANIE=3\r\nGENERALIZACJA=15\r\n", "",
       [](const auto& r) {
         // Four integer keys, two treatments: the first two keep only their low bits, while 3 and
         // 15 are the highest values accepted for the other two.
         EXPECT_EQ(r.Acquisition, 5);
         EXPECT_EQ(r.Resolution, 400);
         EXPECT_EQ(r.FitKind, 3);
         EXPECT_EQ(r.Generalization, 15);
         EXPECT_TRUE(r.Read);
       }},
      {"a key twice keeps the last value", kPlace + "Y1=1\r\nY1=2.5\r\n", "",
       [](const auto& r) { EXPECT_EQ(r.FrameY1, 2.5); }},
      {"a line without the sign", kPlace + "GODLO 7.1\r\n", "Błędna linia: GODLO 7.1", nullptr},
      {"an unknown key", kPlace + "COS=1\r\n", "Błędna linia: COS=1", nullptr},
      {"a comma in a real", kPlace + "X1=1,5\r\n", "Błędna linia: X1=1,5", nullptr},
      {"an integer that is a real", kPlace + "POZYSKANIE=1.0\r\n", "Błędna linia: POZYSKANIE=1.0", nullptr},
      {"a real no 6-byte real holds", kPlace + "RZECZX2=1e39\r\n", "Błędna linia: RZECZX2=1e39", nullptr},
      {"a bad line shown in its first 255 characters", kPlace + std::string(2000, 'Q') + "\r\n",
       "Błędna linia: " + std::string(255, 'Q'), nullptr},
      {"no RZECZ keys", "GODLO=A\r\n", "Błędne określenie RZECZY1 i RZECZY2", nullptr},
      {"RZECZY1 equal to RZECZY2", "RZECZY1=5\r\nRZECZY2=5\r\nRZECZX1=0\r\nRZECZX2=1\r\n",
       "Błędne określenie RZECZY1 i RZECZY2", nullptr},
      {"both pairs wrong: one message", "RZECZY1=5\r\nRZECZY2=4\r\nRZECZX1=3\r\nRZECZX2=1\r\n",
       "Błędne określenie RZECZY1 i RZECZY2", nullptr},
      {"RZECZX1 above RZECZX2", "RZECZY1=0\r\nRZECZY2=5\r\nRZECZX1=2\r\nRZECZX2=1\r\n",
       "Błędne określenie RZECZX1 i RZECZX2", nullptr},
      {"WPASOWANIE=4", kPlace + "WPASOWANIE=4\r\n", "Błędny numer wpasowania", nullptr},
      {"WPASOWANIE=259, 3 in its low byte", kPlace + "WPASOWANIE=259\r\n", "Błędny numer wpasowania", nullptr},
      {"WPASOWANIE=-1", kPlace + "WPASOWANIE=-1\r\n", "Błędny numer wpasowania", nullptr},
      {"GENERALIZACJA=16", kPlace + "GENERALIZACJA=16\r\n", "Błędny numer generalizacji", nullptr},
      {"GENERALIZACJA=271, 15 in its low byte", kPlace + "GENERALIZACJA=271\r\n", "Błędny numer generalizacji",
       nullptr},
      {"the placement is checked before the fit kind", "WPASOWANIE=9\r\n", "Błędne określenie RZECZY1 i RZECZY2",
       nullptr},
      // A tiled raster's file as its writer writes it is refused at its
      // real GENERALIZACJA; with a whole degree there, at KOMPRESJA.
      {"a tiled raster's file", kTiled + "GENERALIZACJA=1.00\r\nKOMPRESJA=2\r\nKWADRAT=128\r\n",
       "Błędna linia: GENERALIZACJA=1.00", nullptr},
      {"a tiled raster's file, refused at KOMPRESJA", kTiled + "GENERALIZACJA=1\r\nKOMPRESJA=2\r\nKWADRAT=128\r\n",
       "Błędna linia: KOMPRESJA=2", nullptr},
      {"KWADRAT alone", kPlace + "KWADRAT=128\r\n", "Błędna linia: KWADRAT=128", nullptr},
  };
  for (const OldDanCase& c : cases) {
    SCOPED_TRACE(c.name);
    tvr::TDanRecord r;
    r.FrameX1 = 99;  // the reader starts from an empty record
    std::string message;
    // The input is code page 1250, but the record's texts and the message come back as UTF-8, as
    // the literals they are compared with.
    const bool ok = tvr::ParseDanText(platform::Utf8ToCp1250(c.text), r, message);
    EXPECT_EQ(ok, c.message.empty());
    EXPECT_EQ(message, c.message);
    // Read must agree with the returned value, also after a refusal, so that a record left half
    // filled cannot pass for one that was read.
    EXPECT_EQ(r.Read, ok);
    // A row with nullptr has nothing more to check, and calling an empty std::function would
    // throw.
    if (ok && c.check) c.check(r);
  }
}

// The record goes into the header of the raster being imported.
TEST(OldDanFile, RecordIntoHeader) {
  tvr::TDanRecord r;
  r.Designation = "7.125";
  r.Description = "Śródmieście";
  // The coordinates run from 1 to 8 without a repeat, so a swapped axis or corner shows up in the
  // values checked below.
  r.FrameY1 = 1;
  r.FrameX1 = 2;
  r.FrameY2 = 3;
  r.FrameX2 = 4;
  r.PlaceY1 = 5;
  r.PlaceX1 = 6;
  r.PlaceY2 = 7;
  r.PlaceX2 = 8;
  r.Acquisition = 2;
  r.Resolution = 400;
  // The reader keeps the date as plain text; turning it into a date word is left to
  // ApplyDanRecord.
  r.Date = "98.5.3";
  r.Remarks = "uwagi";
  r.MeanError = -1;
  r.FitKind = 1;

  tvr::TTvrHeader h;
  // State 1 and degree 7 are set beforehand to show what the record changes (the state) and what
  // it leaves alone (the degree).
  h.State = 1;
  h.Generalization = 7;
  tvr::ApplyDanRecord(r, h);
  // The designation is padded to 13 characters, here with 8 blanks, so that the description starts
  // at a fixed place.
  EXPECT_EQ(h.Title, "7.125        Śródmieście");
  // Year above bit 9, month in bits 5 to 8, day in the low 5 bits: 50176 + 160 + 3 = 50339. The
  // text form pads month and day to two digits.
  EXPECT_EQ(h.Date, (98 << 9) | (5 << 5) | 3);
  EXPECT_EQ(tvr::DateWordToText(h.Date), "98.05.03");
  EXPECT_EQ(h.FrameY1, 1.0);
  EXPECT_EQ(h.FrameX2, 4.0);
  EXPECT_EQ(h.PlaceY1, 5.0);
  EXPECT_EQ(h.PlaceX2, 8.0);
  EXPECT_EQ(h.Acquisition, 2);
  EXPECT_EQ(h.Resolution, 400);
  EXPECT_EQ(h.Remarks, "uwagi");
  EXPECT_EQ(h.MeanError, -1.0);
  EXPECT_EQ(h.FitKind, 1);
  EXPECT_EQ(h.Generalization, 7);  // 0 in the record leaves it
  EXPECT_EQ(h.State, 2);           // fitted

  // Second pass over the same header. At full length the two texts meet without padding, and a
  // date that cannot be read must replace the earlier word with 0.
  r.Designation = std::string(13, 'G');
  r.Description = std::string(37, 'o');
  r.Date = "brak";
  r.FitKind = 0;
  r.Generalization = 3;
  // The first pass raised the state to 2; without putting it back, the check that fit kind 0
  // leaves it at 1 would fail.
  h.State = 1;
  tvr::ApplyDanRecord(r, h);
  EXPECT_EQ(h.Title, std::string(13, 'G') + std::string(37, 'o'));
  EXPECT_EQ(h.Date, 0);
  EXPECT_EQ(h.Generalization, 3);
  EXPECT_EQ(h.State, 1);  // not fitted
}

// A filled header for the writer tests. State decides which of the last lines are written, Degree
// is the generalization.
tvr::TTvrHeader DescribedHeader(std::uint8_t State, std::uint8_t Degree) {
  tvr::TTvrHeader h;
  h.State = State;
  // Five characters and 8 blanks fill the 13 of the designation; the rest is the description. The
  // writer splits the title there.
  h.Title = "7.125        Łódź";
  h.FrameY1 = 1.5;
  h.FrameX1 = -2;
  h.FrameY2 = 1000;
  // A third decimal, to show that the writer rounds to two: 2000.126 is written as 2000.13.
  h.FrameX2 = 2000.126;
  h.PlaceY1 = 10;
  h.PlaceX1 = 20;
  h.PlaceY2 = 30;
  h.PlaceX2 = 40;
  h.Acquisition = 3;
  h.Resolution = 300;
  h.Date = (4 << 9) | (3 << 5) | 2;
  h.Remarks = "skan";
  h.MeanError = -1;
  h.FitKind = 2;
  h.Generalization = Degree;
  return h;
}

// The writer: every line in order; WPASOWANIE from state 2, GENERALIZACJA
// in state 3 only, 5 for a degree not set.
TEST(OldDanFile, WriterLines) {
  // The designation keeps its padding blanks when written, and in each pair X comes before Y,
  // although the header is filled with Y first.
  const std::string common =
      "GODLO=7.125        \r\nOPIS=Łódź\r\nX1=-2.00\r\nY1=1.50\r\nX2=2000.13\r\nY2=1000.00\r\n"
      "RZECZX1=20.00\r\nRZECZY1=10.00\r\nRZECZX2=40.00\r\nRZECZY2=30.00\r\nPOZYSKANIE=3\r\n"
      "ROZDZIELCZOSC=300\r\nDATA=04.03.02\r\nUWAGI=skan\r\nJAKOSC=-1.00\r\n";
  // Degree 9 is passed for states 1 and 2 to show that a degree that is set still gives no
  // GENERALIZACJA line below state 3.
  EXPECT_EQ(platform::Cp1250ToUtf8(tvr::DanText(DescribedHeader(1, 9))), common);
  EXPECT_EQ(platform::Cp1250ToUtf8(tvr::DanText(DescribedHeader(2, 9))), common + "WPASOWANIE=2\r\n");
  EXPECT_EQ(platform::Cp1250ToUtf8(tvr::DanText(DescribedHeader(3, 0))),
            common + "WPASOWANIE=2\r\nGENERALIZACJA=5\r\n");
  EXPECT_EQ(platform::Cp1250ToUtf8(tvr::DanText(DescribedHeader(3, 12))),
            common + "WPASOWANIE=2\r\nGENERALIZACJA=12\r\n");

  // No date, a short title, a line break in the remarks: one line each.
  tvr::TTvrHeader h = DescribedHeader(1, 0);
  h.Title = "A";
  h.Date = 0;
  h.Remarks = "a\r\nb";
  const std::string text = platform::Cp1250ToUtf8(tvr::DanText(h));
  // A title shorter than 13 characters is all designation: no blanks are added and the description
  // is empty.
  EXPECT_NE(text.find("GODLO=A\r\nOPIS=\r\n"), std::string::npos);
  EXPECT_NE(text.find("DATA=\r\n"), std::string::npos);
  // Each of the two line break characters becomes a blank. Left as they were, "b" would stand on a
  // line of its own without the sign, which the reader refuses.
  EXPECT_NE(text.find("UWAGI=a  b\r\n"), std::string::npos);
}

// What the writer writes, the reader takes back into the same header.
TEST(OldDanFile, WriteReadRoundTrip) {
  for (const std::uint8_t state : {1, 2, 3}) {
    SCOPED_TRACE(state);
    // Degree 0 means not set, so in state 3 the writer puts 5, and 5 is what comes back.
    const tvr::TTvrHeader h = DescribedHeader(state, 0);
    tvr::TDanRecord r;
    std::string message;
    // The writer's bytes go to the reader as they are, since both work in code page 1250.
    ASSERT_TRUE(tvr::ParseDanText(tvr::DanText(h), r, message)) << message;
    tvr::TTvrHeader back;
    // The header starts unfitted, so a later state can come only from the WPASOWANIE line that was
    // read.
    back.State = 1;
    tvr::ApplyDanRecord(r, back);
    EXPECT_EQ(back.Title, h.Title);
    EXPECT_EQ(back.Date, h.Date);
    EXPECT_EQ(back.FrameX1, h.FrameX1);
    EXPECT_EQ(back.FrameX2, 2000.13);  // two decimals written
    EXPECT_EQ(back.PlaceY2, h.PlaceY2);
    EXPECT_EQ(back.Acquisition, h.Acquisition);
    EXPECT_EQ(back.Resolution, h.Resolution);
    EXPECT_EQ(back.Remarks, h.Remarks);
    EXPECT_EQ(back.MeanError, h.MeanError);
    EXPECT_EQ(back.FitKind, state >= 2 ? 2 : 0);
    // The file does not carry the state itself: a fit kind raises it to 2, so a header written in
    // state 3 comes back in state 2.
    EXPECT_EQ(back.State, state >= 2 ? 2 : 1);
    // In states 1 and 2 no degree is written; the record then holds 0, which leaves the new
    // header's own 0 in place.
    EXPECT_EQ(back.Generalization, state == 3 ? 5 : 0);
  }
}

}  // namespace
}  // namespace olddanfile_test
