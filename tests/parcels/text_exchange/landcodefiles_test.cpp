// The land-use code files "kody_uz" and "kody_uz1": the lines taken and
// skipped, the Mazovia letters, the file names, and contour numbers turned
// into the old notation and back (two-digit code numbers under "kody_uz").
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/text/polishletters.h"
#include "parcels/text_exchange/landcodefiles.h"

namespace landcodefiles_test {

TEST(LandCodeFile, LinesTakenAndSkippedSortedByCode) {
  const TOldLandsNumbersConvert list(
      "12 R extra fields\r\n"
      "x Ps\r\n"          // first field not an integer
      "13\r\n"            // no second field
      "1.5 Lz\r\n"        // not an integer either
      "\r\n"
      "  7\tPs\n"         // LF only, a tab between the fields
      "-3 B\r"            // CR only
      "99999999999 W\r\n" // beyond 32 bits
      "6 a\x01" "b\r\n"     // a control character in the code
      "4 ps\r\n",
      TLandCodeFileKind::Plain);
  const std::vector<TLandCodePair> expected = {{"B", -3}, {"Ps", 7}, {"ps", 4}, {"R", 12}};
  EXPECT_EQ(list.Pairs(), expected);
  // Letter case aside, the first in code order answers.
  ASSERT_NE(list.FindCode("PS"), nullptr);
  EXPECT_EQ(list.FindCode("PS")->Number, 7);
  EXPECT_EQ(list.FindCode("Lz"), nullptr);
}

TEST(LandCodeFile, EighteenMazoviaLetters) {
  std::string mazovia = "5 ";
  std::string expected;
  for (int k = 0; k < kPolishLetterCount; ++k) mazovia += static_cast<char>(PolishLetterByte(pcMazovia, k));
  mazovia += "\r\n";
  const TOldLandsNumbersConvert list(mazovia, TLandCodeFileKind::Plain);
  ASSERT_EQ(list.Pairs().size(), 1u);
  EXPECT_EQ(list.Pairs()[0].Code, "ĄĆĘŁŃÓŚŹŻąćęłńóśźż");
  EXPECT_EQ(list.ConvertBack("1/5"), "1/ĄĆĘŁŃÓŚŹŻąćęłńóśźż");
  // Lookups ignore the case of Polish letters too.
  EXPECT_EQ(list.Convert("1/ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"), "1/5");
}

TEST(LandCodeFile, KindByNameWithoutCase) {
  EXPECT_EQ(LandCodeFileKind("/data/kody_uz"), TLandCodeFileKind::Detailed);
  EXPECT_EQ(LandCodeFileKind("C:\\DANE\\KODY_UZ"), TLandCodeFileKind::Detailed);
  EXPECT_EQ(LandCodeFileKind("/data/Kody_Uz1"), TLandCodeFileKind::Plain);
  EXPECT_EQ(LandCodeFileKind("/data/kody_uz2"), std::nullopt);
  EXPECT_EQ(LandCodeFileKind("/kody_uz/codes"), std::nullopt);
}

TEST(LandCodeFile, Loading) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("landcodefiles_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "KODY_UZ1").string();
  std::ofstream(path, std::ios::binary) << "7 Ps\r\n";
  std::string error;
  const auto list = LoadOldLandsNumbers(path, error);
  ASSERT_NE(list, nullptr) << error;
  EXPECT_EQ(list->Kind(), TLandCodeFileKind::Plain);
  EXPECT_EQ(list->Convert("15/Ps"), "15/7");

  EXPECT_EQ(LoadOldLandsNumbers((folder / "codes.txt").string(), error), nullptr);
  EXPECT_EQ(error, kLandCodeFileNameError);
  EXPECT_EQ(LoadOldLandsNumbers((folder / "kody_uz").string(), error), nullptr);
  EXPECT_EQ(error, kLandCodeFileReadError + (folder / "kody_uz").string());
  std::filesystem::remove_all(folder);
}

TEST(LandCodeConvert, NumbersBothWays) {
  // "\x9c" is "Ł" in the Mazovia code page.
  const TOldLandsNumbersConvert detailed("12 R\r\n7 Ps\r\n3 \x9c\r\n", TLandCodeFileKind::Detailed);
  const TOldLandsNumbersConvert plain("7 Ps\r\n", TLandCodeFileKind::Plain);
  struct Case {
    const TOldLandsNumbersConvert& List;
    const char* Current;  // converted to Old
    const char* Old;      // converted back to Back
    const char* Back;
  };
  const std::vector<Case> cases = {
      // "kody_uz": the number in two digits, the class in one, "a" = "1".
      {detailed, "123/RIVa", "123/1241", "123/RIVa"},
      {detailed, "123/RVIII", "123/128", "123/RVIII"},
      {detailed, "123/R", "123/12", "123/R"},
      {detailed, "123/RIIII", "123/12", "123/R"},     // no class of that run
      {detailed, "123/XY", "123/XY", "123/XY"},       // no such code
      {detailed, "12-3", "12-3", "12-3"},             // no contour part
      {detailed, "15/PsIIIb", "15/0732", "15/PsIIIb"},  // a code numbered below 10
      {detailed, "15/Ps", "15/07", "15/Ps"},
      {detailed, "15/psI", "15/071", "15/PsI"},        // the code as the file writes it
      {detailed, "1/ŁV", "1/035", "1/ŁV"},
      {detailed, "1.2-3/R/x", "1.2-3/R/x", "1.2-3/R/x"},  // "R/x" is no code
      // Back only: "0" gives no class, "9" gives IX, a letter none.
      {detailed, "9/1204", "9/1204", "9/Rd"},
      {detailed, "9/129", "9/129", "9/RIX"},
      {detailed, "9/12x1", "9/12x1", "9/Ra"},
      {detailed, "9/1211zz", "9/1211zz", "9/RIa"},      // characters after the fourth dropped
      {detailed, "9/7", "9/7", "9/Ps"},                // one digit read as its number
      {detailed, "9/x7", "9/x7", "9/x7"},
      // "kody_uz1": the number as it is.
      {plain, "15/Ps", "15/7", "15/Ps"},
      {plain, "15/PS", "15/7", "15/Ps"},
      {plain, "15/7a", "15/7a", "15/7a"},
      {plain, "15/8", "15/8", "15/8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Current);
    EXPECT_EQ(c.List.Convert(c.Current), c.Old);
    EXPECT_EQ(c.List.ConvertBack(c.Old), c.Back);
  }
}

}  // namespace landcodefiles_test
