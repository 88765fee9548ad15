/*
 * Checks how one comma-separated interface line becomes a TFilledInterface and back, and how the
 * bytes of a companion become a list of such lines and back. None of the lines tried is refused: a
 * missing or unreadable field takes a default instead. The tests work on strings in memory, so no
 * file is needed.
 */
#include "fills/store/dfafile.h"

#include <gtest/gtest.h>

namespace {

TEST(FilledInterface, LinesReadByTheirRules) {
  struct Case {
    const char* Line;
    TFilledInterface Expected;
  };
  // The default arguments are the font values expected when fields 7 to 9 are absent or unusable,
  // so a case names a font only where its line sets one.
  auto make = [](std::uint8_t kind, std::string name, std::string program, std::uint8_t info, std::string dir,
                 std::string id, std::string font = "Courier New", int size = 10, int charset = 238) {
    TFilledInterface f;
    f.OriginKind = kind;
    f.Name = std::move(name);
    f.Program = std::move(program);
    f.ReturnsInfo = info;
    f.DataDirectory = std::move(dir);
    f.Identifier = std::move(id);
    f.FontName = std::move(font);
    f.FontSize = size;
    f.FontCharset = charset;
    return f;
  };
  // 257 is 256 + 1 and 513 is 2 * 256 + 1, so both keep 1 as their low byte. The size "big" falls
  // back to 10 and the empty charset to 238.
  const Case cases[] = {
      // Six fields with the flag 0: the font defaults.
      {"0,Użytki,C:\\prog.exe,0,C:\\dane\\,ID7", make(0, "Użytki", "C:\\prog.exe", 0, "C:\\dane\\", "ID7")},
      // A first field that is no number gives kind 1; an empty fourth the
      // flag 1; a directory without its final backslash gets one.
      {"x,N,P,,C:\\dane,I", make(1, "N", "P", 1, "C:\\dane\\", "I")},
      {",N,P,1,,I", make(1, "N", "P", 1, "", "I")},
      // The low byte of a number; fields 7 to 9 as written.
      {"257,N,P,513,D\\,I,Arial,12,0", make(1, "N", "P", 1, "D\\", "I", "Arial", 12, 0)},
      {"0,N,P,1,D\\,I,,big,", make(0, "N", "P", 1, "D\\", "I")},
      {"", make(1, "", "", 1, "", "")},
  };
  for (const Case& c : cases) EXPECT_EQ(TFilledInterface::FromLine(c.Line), c.Expected) << c.Line;
  // Made without a line.
  EXPECT_EQ(TFilledInterface{}, make(1, "", "", 0, "", ""));
}

// The font is read even when the flag is 0 and stays in the object, so raising the flag later
// brings Arial back into the line.
TEST(FilledInterface, FontFieldsAreWrittenOnlyWithTheFlag) {
  TFilledInterface f = TFilledInterface::FromLine("0,N,P,0,D\\,I,Arial,12,0");
  EXPECT_EQ(f.ToLine(), "0,N,P,0,D\\,I");
  f.ReturnsInfo = 1;
  EXPECT_EQ(f.ToLine(), "0,N,P,1,D\\,I,Arial,12,0");
  EXPECT_EQ(TFilledInterface::FromLine(f.ToLine()), f);
}

TEST(FilledInterface, CompanionKeysAreReadInFileOrderAndWrittenNumbered) {
  const std::string bytes =
      "[Inne]\r\n1=nie\r\n[Interfejsy]\r\nzzz=1,A,a.exe,0,,\r\n2=0,B,b.exe,1,d,x\r\nabc=1,C\r\n";
  // The keys zzz, 2 and abc do not sort the values, and the entry under [Inne] is left out.
  const std::vector<std::string> values = ReadDfaValues(bytes);
  EXPECT_EQ(values, (std::vector<std::string>{"1,A,a.exe,0,,", "0,B,b.exe,1,d,x", "1,C"}));
  // The raw value keeps "d"; the backslash is added only when the value is parsed into an
  // interface.
  EXPECT_EQ(ReadDfaInterfaces(bytes)[1].DataDirectory, "d\\");
  const std::string written = WriteDfaValues(values);
  EXPECT_EQ(written, "[Interfejsy]\r\n1=1,A,a.exe,0,,\r\n2=0,B,b.exe,1,d,x\r\n3=1,C\r\n");
  EXPECT_EQ(ReadDfaValues(written), values);
  // An empty list gives no section heading either.
  EXPECT_EQ(WriteDfaValues({}), "");
  EXPECT_TRUE(ReadDfaValues("").empty());
}

}  // namespace
