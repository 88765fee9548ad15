/*
 * Checks the conversions between a document record in memory and its three outside forms: the
 * fixed 135-byte record, the "kind#designation" reference text and the quoted export line. Texts
 * are UTF-8 in a TOperatRec and code page 1250 in the record and the export line, so the limits
 * are counted in code page characters rather than UTF-8 bytes. The tests share no state and each
 * builds its own records. The index key is covered too, as its order and length depend on the same
 * designation.
 */
#include "cadbase/operats/operatfiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/file_bytes.h"
#include "platform/files/codepage.h"

// The record layout of Operat.dat, the reference texts of documents and the
// lines of the export, without files.

namespace operatfiles_tests {

// Stores a text as a length byte at the offset followed by its characters. Nothing is bounded
// here, so the text must already be in code page 1250 and fit its field.
void PutText(Bytes& b, std::size_t at, const std::string& cp) {
  b[at] = static_cast<std::uint8_t>(cp.size());
  std::copy(cp.begin(), cp.end(), b.begin() + static_cast<std::ptrdiff_t>(at) + 1);
}

TEST(OperatRecord, FieldsSitAtTheirOffsetsInCodePage1250) {
  Bytes image(OperatRecSize, 0);
  image[0] = 2;
  image[1] = 4;
  PutText(image, 2, platform::Utf8ToCp1250("Szkic Łąki 12"));
  PutText(image, 28, platform::Utf8ToCp1250("Pomiar żółwia"));
  // 65 characters fill the last field exactly: the length byte at 69, then 70 to 134, the record's
  // final byte.
  PutText(image, 69, std::string(65, 'u'));

  TOperatRec r;
  DecodeOperatRec(image.data(), r);
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Kind, 4);
  EXPECT_EQ(r.Base, "Szkic Łąki 12");
  EXPECT_EQ(r.Descr, "Pomiar żółwia");
  EXPECT_EQ(r.Remark, std::string(65, 'u'));

  // The 0xEE filling makes any byte the encoder skips differ from the zeros of the image.
  Bytes written(OperatRecSize, 0xEE);
  EncodeOperatRec(r, written.data());
  EXPECT_EQ(written, image) << "every byte written, those after each text zero";
}

TEST(OperatRecord, LengthsBeyondTheirFieldsAreBounded) {
  // A hostile length byte reads the whole field and no further.
  Bytes image(OperatRecSize, 'x');
  image[2] = 200;
  // One more than the field's 40 characters, the smallest length that has to be bounded.
  image[28] = 41;
  image[69] = 255;
  TOperatRec r;
  DecodeOperatRec(image.data(), r);
  EXPECT_EQ(r.Base, std::string(25, 'x'));
  EXPECT_EQ(r.Descr, std::string(40, 'x'));
  EXPECT_EQ(r.Remark, std::string(65, 'x'));

  // Texts longer than their fields are cut on writing.
  TOperatRec longer;
  longer.Kind = 1;
  // 24 letters and "ą" make 25 characters, so only "ę" is dropped. A cut at 25 UTF-8 bytes would
  // split the "ą".
  longer.Base = std::string(24, 'b') + "ąę";
  longer.Descr = std::string(50, 'd');
  Bytes written(OperatRecSize, 0);
  EncodeOperatRec(longer, written.data());
  TOperatRec back;
  DecodeOperatRec(written.data(), back);
  EXPECT_EQ(back.Base, std::string(24, 'b') + "ą");
  EXPECT_EQ(back.Descr, std::string(40, 'd'));
}

TEST(OperatReference, TextsParseAsTheKindAndTheStoredDesignation) {
  struct Case {
    const char* ref;
    bool ok;
    int kind;
    const char* designation;
  };
  // The kind is a single digit from 1 to 5 and only the first "#" separates, so "3#a#b" keeps
  // "a#b".
  const Case cases[] = {
      {"1#ZM_5_2001", true, 1, "ZM 5 2001"},
      {"1#ZM 5 2001", true, 1, "ZM 5 2001"},
      {"5#", true, 5, ""},
      {"3#a#b", true, 3, "a#b"},
      {"2#Łódź_1", true, 2, "Łódź 1"},
      // Characters code page 1250 cannot hold are stored as "?".
      {"4#a✓b", true, 4, "a?b"},
      // The designation is cut to 25 characters.
      {"1#ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", true, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {"6#ZM_5_2001", false, 0, ""},
      {"0#ZM_5_2001", false, 0, ""},
      {"12#X", false, 0, ""},
      {"#X", false, 0, ""},
      {"x#X", false, 0, ""},
      {"_", false, 0, ""},
      {"1", false, 0, ""},
      {"", false, 0, ""},
      {"ą#X", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    std::uint8_t kind = 0;
    // The prior text shows that "5#" really sets an empty designation.
    std::string designation = "unchanged";
    ASSERT_EQ(ParseOperatRef(c.ref, kind, designation), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(designation, c.designation);
  }
}

TEST(OperatReference, BlanksBecomeUnderscoresAndComeBackAsBlanks) {
  TOperatRec r;
  r.Kind = 2;
  r.Base = "P 12/3";
  EXPECT_EQ(FormatOperatRef(r), "2#P_12/3");
  // An underscore of a designation reads back as a blank.
  r.Base = "A_B C";
  std::uint8_t kind = 0;
  std::string designation;
  ASSERT_TRUE(ParseOperatRef(FormatOperatRef(r), kind, designation));
  EXPECT_EQ(designation, "A B C");
}

TEST(OperatKey, KindLeadsSoThatEachKindIsOneRunOfKeys) {
  // The literal is split because "\x03B" would be read as the single character 0x3B.
  EXPECT_EQ(MakeOperatKey(3, "B-17/96"), "\x03" "B-17/96");
  // A kind's keys all sort before the next kind's, whatever the designation.
  EXPECT_LT(platform::CompareOrdinal(MakeOperatKey(1, "\xC5\xBB" "ZZZ"), MakeOperatKey(2, "")), 0);
  // 25 characters of designation fit whole.
  std::string polish;
  for (int i = 0; i < 25; ++i) polish += "ł";
  // The 25 letters take 50 bytes in UTF-8 but 25 characters in the code page, plus one for the
  // kind.
  EXPECT_EQ(platform::Cp1250Length(MakeOperatKey(5, polish)), 26u);
}

TEST(OperatExport, LinesPadTheQuotedDesignationTo25Characters) {
  struct Case {
    const char* base;
    const char* descr;
    const char* remark;
    std::string line;  // code page 1250
  };
  // Padding counts the quotes and doubled quotes: "B-17/96" takes 9 characters and gets 16 blanks,
  // while 25 letters take 27 and get none.
  const Case cases[] = {
      {"B-17/96", "Pomiar", "", std::string(16, ' ') + "\"B-17/96\" \"Pomiar\" \"\""},
      {"ABCDE", "", "", std::string(18, ' ') + "\"ABCDE\" \"\" \"\""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "d", "r", "\"ABCDEFGHIJKLMNOPQRSTUVWXY\" \"d\" \"r\""},
      {"A\"B", "x \"y\"", "", std::string(19, ' ') + "\"A\"\"B\" \"x \"\"y\"\"\" \"\""},
      {"Łąka", "żwir", "Ś", std::string(19, ' ') + "\"\xA3\xB9ka\" \"\xBFwir\" \"\x8C\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    TOperatRec r;
    r.Base = c.base;
    r.Descr = c.descr;
    r.Remark = c.remark;
    EXPECT_EQ(OperatExportLine(r), c.line);
  }
}

}  // namespace operatfiles_tests
