/*
 * Checks the fixed-width number keys of parcels and points: four right-aligned fields joined by a
 * dot, a dash and a slash, with widths taken from a format. FormatNumberKey builds a key from a
 * number's text; other functions turn keys back into short text, raise them to upper bounds for
 * searching, or read and write field 3. Widths count code page 1250 characters while keys are held
 * in UTF-8, so the tests convert wherever length or byte values matter. The last tests cover small
 * text helpers and the mapping of Mazovia letters.
 */
#include "cadbase/files/numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/errors.h"
#include "platform/files/codepage.h"

namespace {

// A full key is as long as its widths plus three separators: 4 + 2 + 6 + 10 + 3 = 25 characters
// here, and 4 + 4 + 6 + 2 + 3 = 19 for points.
const TNumberFormat kLot = kDefaultLotNumberFormat;      // 4, 2, 6, 10
const TNumberFormat kPoint = kDefaultPointNumberFormat;  // 4, 4, 6, 2
// Its keys have 1 + 1 + 2 + 1 + 3 = 8 characters, so short texts already overflow a field, and the
// results show that the widths come from the format.
const TNumberFormat kNarrow{1, 1, 2, 1};

std::string RightAligned(const std::string& Text, std::size_t Width) {
  // Counted in code page characters, so "łó" is 2 and not 4. Text must fit in Width, because the
  // subtraction below is unsigned and would wrap round.
  const std::size_t length = platform::Cp1250Length(Text);
  return std::string(Width - length, ' ') + Text;
}

// The key of the four fields under a format, written out field by field.
std::string KeyOf(const TNumberFormat& F, const std::string& F1, const std::string& F2,
                  const std::string& F3, const std::string& F4) {
  return RightAligned(F1, F[0]) + "." + RightAligned(F2, F[1]) + "-" + RightAligned(F3, F[2]) +
         "/" + RightAligned(F4, F[3]);
}

// A text of code-page bytes as it stands in memory (UTF-8).
std::string FromBytes(const std::string& Bytes) { return platform::Cp1250ToUtf8(Bytes); }

std::string Key(std::string_view Text, const TNumberFormat& F) {
  std::string key = "stale";
  // A refused text is reported here, and the key is still returned, so the caller's own comparison
  // runs as well.
  EXPECT_TRUE(FormatNumberKey(Text, F, key)) << Text;
  return key;
}

struct KeyCase {
  const char* Name;
  TNumberFormat Format;
  std::string Text;
  bool Ok;
  std::string Expected;  // UTF-8; empty on failure
};

}  // namespace

TEST(NumberKey, ParcelKeyOfTheCommonNumberIsExact) {
  std::string key;
  ASSERT_TRUE(FormatNumberField("12-345/6", kLot, key));
  EXPECT_EQ(key, "  12.  -   345/         6");
  EXPECT_EQ(key.size(), kLotKeyLength);
}

TEST(NumberKey, BuildsFieldsOrFailsWithAnEmptyKey) {
  // The part before a dot goes to field 1 even when a dash comes first: "7-8.9" puts 8 in field 1,
  // 7 in field 2 and 9 in field 3. Without a dot the part before the dash is field 1, and a bare
  // number is field 3. Inside the text a blank is accepted right after the dot or after the slash,
  // but not before a separator or within fields 1 to 3. After the slash commas, Polish letters and
  // further slashes are accepted too, and only the length limits field 4.
  const std::vector<KeyCase> cases = {
      // Parcel default.
      {"dash splits precinct and number", kLot, "12-345/6", true,
       KeyOf(kLot, "12", "", "345", "6")},
      {"dot, dash and number", kLot, "12.3-45", true, KeyOf(kLot, "12", "3", "45", "")},
      {"bare number", kLot, "5", true, KeyOf(kLot, "", "", "5", "")},
      {"letter and digit", kLot, "A1", true, KeyOf(kLot, "", "", "A1", "")},
      {"denominator", kLot, "123/4", true, KeyOf(kLot, "", "", "123", "4")},
      {"precinct only", kLot, "12-", true, KeyOf(kLot, "12", "", "", "")},
      {"number after a leading dash", kLot, "-12", true, KeyOf(kLot, "", "", "12", "")},
      {"dot then dash", kLot, "12.-5", true, KeyOf(kLot, "12", "", "5", "")},
      {"blank after the dot", kLot, "12. 3", true, KeyOf(kLot, "12", "3", "", "")},
      {"dot without dash", kLot, "12.3", true, KeyOf(kLot, "12", "3", "", "")},
      {"dash before the dot fills field 2", kLot, "7-8.9", true, KeyOf(kLot, "8", "7", "9", "")},
      {"later slashes belong to field 4", kLot, "12/ab/c", true, KeyOf(kLot, "", "", "12", "ab/c")},
      {"control characters and blanks cut at both ends", kLot, " \t12-5\r\n", true,
       KeyOf(kLot, "12", "", "5", "")},
      {"letter case kept", kLot, "aB-Cd", true, KeyOf(kLot, "aB", "", "Cd", "")},
      {"every field full", kLot, "1234.56-123456/1234567890", true, "1234.56-123456/1234567890"},
      {"empty text gives the separators", kLot, "", true, KeyOf(kLot, "", "", "", "")},
      {"anything after the slash", kLot, "1/a,ą b", true, KeyOf(kLot, "", "", "1", "a,ą b")},
      {"blank before the dot", kLot, "12 .3", false, ""},
      {"blank before the dash", kLot, "12 -5", false, ""},
      {"blank inside a field", kLot, "1 2", false, ""},
      {"tab inside a field", kLot, "1\t2", false, ""},
      {"dot repeated", kLot, "1.2.3", false, ""},
      {"dash repeated", kLot, "1-2-3", false, ""},
      {"seven characters in field 3", kLot, "12-1234567", false, ""},
      {"five characters in field 1", kLot, "12345-1", false, ""},
      {"three characters in field 2", kLot, "1.123-5", false, ""},
      {"Polish letter before the slash", kLot, "ą1", false, ""},
      {"comma before the slash", kLot, "12,5", false, ""},
      {"eleven characters after the slash", kLot, "1/12345678901", false, ""},
      {"character outside the code page", kLot, "1中", false, ""},
      // Point default.
      {"point: every field full", kPoint, "1234.5678-123456/12", true, "1234.5678-123456/12"},
      {"point: common number", kPoint, "12-345/6", true, "  12.    -   345/ 6"},
      {"point: zeros kept", kPoint, "12-000123", true, KeyOf(kPoint, "12", "", "000123", "")},
      {"point: Polish letters count one each", kPoint, "1/łó", true,
       KeyOf(kPoint, "", "", "1", "łó")},
      {"point: three Polish letters after the slash", kPoint, "1/łóż", false, ""},
      {"point: three characters after the slash", kPoint, "1/123", false, ""},
      {"point: five characters in field 2", kPoint, "1.12345-1", false, ""},
      // Narrow format 1, 1, 2, 1.
      {"narrow: every field full", kNarrow, "1.2-34/5", true, "1.2-34/5"},
      {"narrow: bare number", kNarrow, "5", true, " . - 5/ "},
      {"narrow: Polish letter after the slash", kNarrow, "5/ł", true, " . - 5/ł"},
      {"narrow: two characters in field 1", kNarrow, "12-5", false, ""},
      {"narrow: two characters in field 2", kNarrow, "1.23-4", false, ""},
      {"narrow: three characters in field 3", kNarrow, "123", false, ""},
      {"narrow: two characters after the slash", kNarrow, "5/ab", false, ""},
  };
  for (const KeyCase& c : cases) {
    // Filled beforehand, so a failing case has to clear the key and not merely leave it alone.
    std::string key = "stale";
    EXPECT_EQ(FormatNumberKey(c.Text, c.Format, key), c.Ok) << c.Name;
    EXPECT_EQ(key, c.Expected) << c.Name;
  }
}

TEST(NumberKey, SameKeyForEquivalentSpellings) {
  // An empty field 2 gives the same key whether or not its dot is written.
  EXPECT_EQ(Key("12.-5", kLot), Key("12-5", kLot));
  EXPECT_EQ(Key("12. 3", kLot), Key("12.3", kLot));
  EXPECT_EQ(Key("12-345/6", kPoint), Key(" 12-345/6 ", kPoint));
}

TEST(NumberKey, WidthsCountCodePageCharacters) {
  std::string key;
  ASSERT_TRUE(FormatNumberFieldEx("1/łó", kPoint, key));
  EXPECT_EQ(platform::Cp1250Length(key), kPointKeyLength);
  EXPECT_EQ(key.size(), kPointKeyLength + 2);  // two letters of two UTF-8 bytes
  // Field 4 starts at 4 + 1 + 4 + 1 + 6 + 1 = 17. The offset is taken after conversion, where one
  // character is one byte; B3 and F3 are ł and ó.
  EXPECT_EQ(platform::Utf8ToCp1250(key).substr(17), "\xB3\xF3");

  // Ten Polish letters fill the parcel field 4; eleven do not fit.
  ASSERT_TRUE(FormatNumberField("1/żżżżżżżżżż", kLot, key));
  EXPECT_EQ(platform::Cp1250Length(key), kLotKeyLength);
  EXPECT_FALSE(FormatNumberField("1/żżżżżżżżżżż", kLot, key));
  EXPECT_EQ(key, "");
}

TEST(NumberKey, KeysOrderAsTheIndexComparesThem) {
  // A shorter number sorts first within a field, digits before letters,
  // upper case before lower case.
  const std::vector<std::string> ascending = {"9", "10", "A1", "a1"};
  for (std::size_t i = 1; i < ascending.size(); ++i)
    EXPECT_LT(platform::CompareOrdinal(Key(ascending[i - 1], kLot), Key(ascending[i], kLot)), 0)
        << ascending[i - 1] << " < " << ascending[i];
}

TEST(NumberKey, FieldResultsAreCutToTheIndexKeyLength) {
  std::string key;
  // A format wider than the point sum: the point key keeps its first 19
  // characters, as the index would.
  ASSERT_TRUE(FormatNumberFieldEx("12-345/6", kLot, key));
  // The slash ends at character 4 + 1 + 2 + 1 + 6 + 1 = 15, so only four of the nine blanks before
  // the 6 remain. The 6 is lost, yet the call still succeeds.
  EXPECT_EQ(key, std::string("  12.  -   345/         6").substr(0, kPointKeyLength));
  EXPECT_FALSE(FormatNumberFieldEx("1.2.3", kPoint, key));
  EXPECT_EQ(key, "");
  EXPECT_FALSE(FormatNumberField("12,5", kLot, key));
  EXPECT_EQ(key, "");
}

TEST(NumberKey, FieldWiderThanSixtyIsCutAndItsTailCannotOverrunIt) {
  // Field 4 holds at most 60 characters even though the format asks for 200. Sixty fill it without
  // padding; sixty-one must fail instead of being cut.
  const TNumberFormat wide{1, 1, 1, 200};
  std::string key;
  ASSERT_TRUE(FormatNumberKey("1/" + std::string(60, 'x'), wide, key));
  EXPECT_EQ(key, " . -1/" + std::string(60, 'x'));
  // 61 characters are fewer than the width byte but more than the field.
  EXPECT_FALSE(FormatNumberKey("1/" + std::string(61, 'x'), wide, key));
  EXPECT_EQ(key, "");
}

TEST(NormalizeNumberText, CompactsTextsAndKeys) {
  // Blanks go, and so do separators with nothing to separate: " -12--34/ " loses its leading dash,
  // one of the doubled dashes and the trailing slash. The round trip is not exact: the key of
  // "12-" becomes "12", which would be formatted into field 3 instead of field 1.
  const struct {
    std::string Text;
    std::string Expected;
  } cases[] = {
      {" -12--34/ ", "12-34"},
      {"1./2", "1/2"},
      {"12,5", "12,5"},
      {"a ; b", "a;b"},
      {"ą-Ł", "ą-Ł"},
      {"", ""},
      {" - / ", ""},
      {Key("12-345/6", kLot), "12-345/6"},
      {Key("12-", kLot), "12"},
      {Key("12.3-45", kLot), "12.3-45"},
      {Key("1234.5678-123456/12", kPoint), "1234.5678-123456/12"},
      {Key("5", kNarrow), "5"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeNumberText(c.Text), c.Expected) << c.Text;
}

TEST(MakeUpperBoundKey, TurnsBlanksAndUpToNZerosIntoTheHighestByte) {
  const std::string ff(1, static_cast<char>(kUpperBoundByte));
  // The walk runs from the end of the key towards its start. Blanks turn into the highest byte,
  // separators are passed over, and zeros turn while the count N lasts. With N = 2 the key of
  // 12-100 gets ten raised blanks, then two raised zeros, and the digit 1 ends the walk, so the
  // blanks at the front stay.
  const struct {
    const char* Name;
    std::string Key;  // code-page bytes
    int N;
    std::string Expected;  // code-page bytes
  } cases[] = {
      {"two zeros", "  12.  -   100/          ", 2,
       "  12.  -   1" + ff + ff + "/" + std::string(10, '\xFF')},
      {"no zeros", "  12.  -   100/          ", 0, "  12.  -   100/" + std::string(10, '\xFF')},
      {"more count than zeros", "  12.  -   100/          ", 5,
       "  12.  -   1" + ff + ff + "/" + std::string(10, '\xFF')},
      {"last character a digit", "1234.5678-123000/12", 3, "1234.5678-123000/12"},
      {"point key, one zero", "  12.    -   300/  ", 1, "  12.    -   30" + ff + "/" + ff + ff},
      {"letter ends the walk", "  A0", 2, "  A" + ff},
      {"Polish letter ends the walk", "  \xB9" "0", 2, "  \xB9" + ff},
      {"separator with no count left", "1-0/", 1, "1-" + ff + "/"},
  };
  for (const auto& c : cases) {
    // The cases are written as code-page bytes but the function works on UTF-8 text, so both ends
    // are converted. The raised character is one byte in the code page and two in UTF-8.
    std::string key = FromBytes(c.Key);
    MakeUpperBoundKey(key, c.N);
    EXPECT_EQ(platform::Utf8ToCp1250(key), c.Expected) << c.Name;
  }

  // The bound sorts after every key that begins the same way.
  std::string bound = Key("12-100", kLot);
  // Field 3 becomes 1 followed by two highest bytes, and field 4 is all highest bytes. 12-199/zz
  // and 12-1ZZ therefore stay below the bound, while 12-200 is above it from its first digit on.
  MakeUpperBoundLotKey(bound, 2);
  for (const char* inside : {"12-100", "12-199/zz", "12-1ZZ"})
    EXPECT_LT(platform::CompareOrdinal(Key(inside, kLot), bound), 0) << inside;
  EXPECT_GT(platform::CompareOrdinal(Key("12-200", kLot), bound), 0);
}

TEST(MakeUpperBoundKey, PointAndLotVariantsCutTheirLength) {
  // A parcel key has 25 characters, so the point variant has to drop six.
  std::string key = Key("12-345/6", kLot);
  MakeUpperBoundPointKey(key, 0);
  EXPECT_EQ(platform::Cp1250Length(key), kPointKeyLength);
  // The two extra blanks make 27 characters. They are cut off, and as the key then ends in the
  // digit 6, nothing in it is raised.
  key = Key("12-345/6", kLot) + "  ";
  MakeUpperBoundLotKey(key, 0);
  EXPECT_EQ(platform::Cp1250Length(key), kLotKeyLength);
  EXPECT_EQ(platform::Utf8ToCp1250(key), "  12.  -   345/         6");
}

TEST(NumberPartToInt, ReadsField3OrGivesZero) {
  // Twelve characters in field 3 make room for numbers beyond 32 bits; six could not go past
  // 999999.
  const TNumberFormat wide3{1, 1, 12, 1};
  // Zero stands for an empty field, for letters, for a value above 2147483647 and for a key too
  // short to hold field 3, so a caller cannot tell these apart from a written 0.
  const struct {
    std::string Key;
    TNumberFormat Format;
    std::int32_t Expected;
  } cases[] = {
      {Key("12-", kPoint), kPoint, 0},
      {Key("12-000123", kPoint), kPoint, 123},
      {Key("12-345/6", kPoint), kPoint, 345},
      {Key("12-A1", kPoint), kPoint, 0},
      {Key("999999", kLot), kLot, 999999},
      {Key("1.2-34", kNarrow), kNarrow, 34},
      {Key("2147483647", wide3), wide3, 2147483647},
      {Key("2147483648", wide3), wide3, 0},
      {"", kPoint, 0},
      {"  12.    -", kPoint, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberPartToInt(c.Key, c.Format), c.Expected) << c.Key;
}

TEST(GeneratePointNumber, WritesField3AndRaisesWhenTheNumberDoesNotFit) {
  std::string key = Key("12-345/6", kPoint);
  // The 345 gives way to 7, padded with blanks and not zeros, while fields 1 and 4 stay as they
  // are.
  GeneratePointNumber(key, 7, kPoint);
  EXPECT_EQ(key, "  12.    -     7/ 6");
  GeneratePointNumber(key, 999999, kPoint);
  EXPECT_EQ(key, "  12.    -999999/ 6");
  EXPECT_EQ(NumberPartToInt(key, kPoint), 999999);

  try {
    GeneratePointNumber(key, 1000000, kPoint);
    FAIL() << "1000000 fits no field of six";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Generowany numer punktu przekroczył górny zakres");
  }
  // The range is checked before anything is written, so the key still holds 999999 after the
  // exception.
  EXPECT_EQ(key, "  12.    -999999/ 6");

  key = Key("5", kNarrow);
  // Field 3 of this format has two characters, so 99 is the largest number that fits and 100
  // raises.
  GeneratePointNumber(key, 99, kNarrow);
  EXPECT_EQ(key, " . -99/ ");
  EXPECT_THROW(GeneratePointNumber(key, 100, kNarrow), Exception);
}

TEST(GeneratePointNumber, NumberNeverRunsOverTheSeparators) {
  // A field 3 of no width holds not even 0.
  const TNumberFormat none{4, 4, 0, 8};
  std::string key = Key("12-", none);
  EXPECT_THROW(GeneratePointNumber(key, 0, none), Exception);
  EXPECT_EQ(key, Key("12-", none));
  // A negative number is told apart from one that is too large: it raises EInternalError.
  EXPECT_THROW(GeneratePointNumber(key, -1, kPoint), EInternalError);
  // A key too short for field 3 is padded first.
  key = "  12.    -";
  GeneratePointNumber(key, 42, kPoint);
  // Padding stops where field 3 ends, at 4 + 1 + 4 + 1 + 6 = 16 characters; no slash and no field
  // 4 are added.
  EXPECT_EQ(key, "  12.    -    42");
}

TEST(NumberTextHelpers, CutAtSeparatorsAndBlanks) {
  // Nineteen characters is the longest result that the dash, slash and prefix helpers give in
  // these cases; longer rests are cut to it, counted in characters and not in UTF-8 bytes.
  const std::string long19 = "abcdefghijklmnopqrs";
  const std::string polish20 = "ąąąąąąąąąąąąąąąąąąąą";
  EXPECT_EQ(TextAfterDash("12-345"), "345");
  EXPECT_EQ(TextAfterDash("345"), "345");
  EXPECT_EQ(TextAfterDash("1-2-3"), "2-3");
  EXPECT_EQ(TextAfterDash("1-" + long19 + "tu"), long19);
  EXPECT_EQ(TextAfterDash("1-" + polish20), polish20.substr(0, 38));  // 19 letters
  // Without a dash this gives an empty text, whereas TextAfterDash and both slash helpers give the
  // whole text back.
  EXPECT_EQ(TextBeforeDash("345"), "");
  EXPECT_EQ(TextBeforeDash("12-345"), "12");
  EXPECT_EQ(TextBeforeDash("-5"), "");
  EXPECT_EQ(TextBeforeSlash("123/4"), "123");
  EXPECT_EQ(TextBeforeSlash("123"), "123");
  EXPECT_EQ(TextBeforeSlash("1/2/3"), "1");
  EXPECT_EQ(TextAfterSlash("123/4"), "4");
  EXPECT_EQ(TextAfterSlash("123"), "123");
  EXPECT_EQ(TextAfterSlash("1/2/3"), "2/3");
  EXPECT_EQ(TextAfterSlash("1/" + long19 + "x"), long19);

  EXPECT_EQ(StripNumberPrefix("0012-7", "0012-"), "7");
  // A prefix that does not match leaves the text whole, and so does an empty one.
  EXPECT_EQ(StripNumberPrefix("0012-7", "0013-"), "0012-7");
  EXPECT_EQ(StripNumberPrefix("0012-7", ""), "0012-7");
  EXPECT_EQ(StripNumberPrefix("P-" + long19 + "xyz", "P-"), long19);

  // The first slash stays and each later one is replaced. The replacement may take more bytes than
  // the slash, as ł does in UTF-8.
  EXPECT_EQ(ReplaceExtraSlashes("1/2/3/4", U'-'), "1/2-3-4");
  EXPECT_EQ(ReplaceExtraSlashes("1/2/3", U'ł'), "1/2ł3");
  EXPECT_EQ(ReplaceExtraSlashes("12-3", U'-'), "12-3");
  EXPECT_EQ(ReplaceExtraSlashes("/", U'-'), "/");

  EXPECT_EQ(TrimLeadingBlanks(" \t x "), "x ");
  EXPECT_EQ(TrimLeadingBlanks(" \t "), "");
  // The result is also cut to 100 characters, counted after the leading blanks are gone.
  EXPECT_EQ(TrimLeadingBlanks("  " + std::string(150, 'z')), std::string(100, 'z'));
  EXPECT_EQ(TrimTrailingBlanks(" x \t "), " x");
  EXPECT_EQ(TrimTrailingBlanks("\t"), "");
}

TEST(MapCharsByTable, MapsEachMazoviaLetterOnceAndNothingElse) {
  // Mazovia code -> code page 1250 code: Ą Ć Ę Ł Ń Ó Ś Ź Ż ą ć ę ł ń ó ś ź ż.
  const unsigned char pairs[18][2] = {
      {143, 165}, {149, 198}, {144, 202}, {156, 163}, {165, 209}, {163, 211},
      {152, 140}, {160, 143}, {161, 175}, {134, 185}, {141, 230}, {145, 234},
      {146, 179}, {164, 241}, {162, 243}, {158, 156}, {166, 159}, {167, 191}};
  int expected[256];
  // Starts as the identity, so a byte outside the eighteen pairs has to come through unchanged.
  for (int b = 0; b < 256; ++b) expected[b] = b;
  for (const auto& p : pairs) expected[p[0]] = p[1];

  std::string all;
  // Byte 0 comes first, so the size check below also shows that a zero byte does not end the text.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string mapped = MapCharsByTable(all);
  ASSERT_EQ(mapped.size(), 256u);
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(static_cast<unsigned char>(mapped[b]), expected[b]) << "byte " << b;

  // 143 becomes 165 and stays there, though 165 is itself a Mazovia letter.
  EXPECT_EQ(MapCharsByTable("\x8F\xA5"), "\xA5\xD1");
  // Bytes 9C, A2 and A6 are 156, 162 and 166, which map to Ł, ó and ź. The literal is split before
  // the d because d is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(platform::Cp1250ToUtf8(MapCharsByTable("\x9C\xA2" "d\xA6")), "Łódź");
}
