/*
 * Pins down how TTextHeaderReader parses a text header of key=value lines. Each test writes raw
 * code page 1250 bytes to a scratch file, builds a reader on it and checks what the getters
 * return. Parsing errors come out of the constructor, while number conversion errors wait until
 * GetInt or GetReal asks for the value. The files share one name, so a reader has to be built
 * before the next Write.
 */
#include "foundation/storage/headerreader.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "common/scratch_folder.h"

namespace {

class HeaderReader : public ::testing::Test {
 protected:
  // Writes the bytes as they stand (code page 1250) and returns the path.
  std::string Write(const std::string& bytes) const { return scratch_.Put("naglowek.txt", bytes); }

  // Runs f and hands back the message of the Exception it throws. When nothing is thrown, the
  // placeholder text fails the caller's comparison, so a missing error shows up as a mismatch.
  template <typename F>
  static std::string ErrorOf(F f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(no error)";
  }

  ScratchFolder scratch_;
};

TEST_F(HeaderReader, ReadsKeysAndValues) {
  const TTextHeaderReader r(Write(
      "Nazwa = Mapa zasadnicza \r\n\r\n   Skala=500\r\nX0 =  5512345.25\n"
      "opis=\xA3\xB9ka = 2\r\nSKALA=1000\r\npusty=\r\n**\r\nPo=koncu\r\n"));
  std::string v;
  ASSERT_TRUE(r.GetValue("nazwa", v));
  EXPECT_EQ(v, "Mapa zasadnicza");
  ASSERT_TRUE(r.GetValue("OPIS", v));
  EXPECT_EQ(v, "Łąka = 2");              // code page 1250 converted, first '=' splits
  ASSERT_TRUE(r.GetValue("pusty", v));
  EXPECT_EQ(v, "");
  // The reader also skips blank lines and trims the blanks around keys and values. Lookups ignore
  // case.
  EXPECT_FALSE(r.GetValue("Po", v));     // after "**"
  std::int32_t n = -1;
  ASSERT_TRUE(r.GetInt("skala", n));
  EXPECT_EQ(n, 500);                     // the first occurrence wins
  double x = 0;
  ASSERT_TRUE(r.GetReal("x0", x));
  EXPECT_DOUBLE_EQ(x, 5512345.25);
}

TEST_F(HeaderReader, MissingKeysLeaveOutputs) {
  const TTextHeaderReader r(Write("a=1\r\n"));
  // Start values that no lookup would produce by accident, so an output overwritten on a miss is
  // noticed.
  std::int32_t n = 7;
  double x = 2.5;
  std::string v = "x";
  EXPECT_FALSE(r.GetInt("b", n));
  EXPECT_FALSE(r.GetReal("b", x));
  EXPECT_FALSE(r.GetValue("b", v));
  EXPECT_EQ(n, 7);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(v, "x");
}

TEST_F(HeaderReader, EndMarksAndEmptyFiles) {
  std::string v;
  EXPECT_FALSE(TTextHeaderReader(Write("**\r\na=1\r\n")).GetValue("a", v));
  // The mark still counts with blanks before it and text after it.
  EXPECT_FALSE(TTextHeaderReader(Write("  ** koniec\r\na=1\r\n")).GetValue("a", v));
  EXPECT_FALSE(TTextHeaderReader(Write("")).GetValue("a", v));
  EXPECT_FALSE(TTextHeaderReader(Write(" \r\n\t\r\n")).GetValue("a", v));
  // A DOS end-of-text mark ends the file.
  const TTextHeaderReader dos(Write("a=1\r\n\x1A" "b\r\n"));
  // The "b" behind the mark has no '=', so reading past the mark would already have thrown in the
  // constructor.
  EXPECT_TRUE(dos.GetValue("a", v));
  // A last line without a line end is read.
  EXPECT_TRUE(TTextHeaderReader(Write("a=1\r\nb=2")).GetValue("b", v));
  EXPECT_EQ(v, "2");
}

TEST_F(HeaderReader, LongValueIsCutTo300Characters) {
  // Each 0xB9 byte becomes a two-byte UTF-8 letter. The limit counts characters, so the 300 that
  // are kept take 600 bytes.
  const TTextHeaderReader r(Write("k=" + std::string(350, '\xB9') + "\r\n"));
  std::string v;
  ASSERT_TRUE(r.GetValue("k", v));
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "ą";
  EXPECT_EQ(v, expected);
}

TEST_F(HeaderReader, Errors) {
  const std::string missing = scratch_ / "brak.txt";
  EXPECT_EQ(ErrorOf([&] { TTextHeaderReader r(missing); }), "Nie można otworzyć pliku: " + missing);

  // The literal is split after \x9C because the following "c" would otherwise be read as another
  // hex digit.
  const std::string path = Write("a=1\r\nbez znaku r\xF3wno\x9C" "ci\r\n");
  EXPECT_EQ(ErrorOf([&] { TTextHeaderReader r(path); }),
            "Błąd w pliku: " + path + "\r\nLinia: bez znaku równości");

  const TTextHeaderReader r(Write("n=12a\r\nx=1,5\r\n"));
  std::int32_t n = 0;
  double x = 0;
  EXPECT_THROW(r.GetInt("n", n), EConvertError);
  // GetInt reports the key as the caller spelled it (N, though the file has n), whereas GetReal
  // below reports the text that failed to convert.
  EXPECT_EQ(ErrorOf([&] { r.GetInt("N", n); }), "Błąd konwersji: N");
  EXPECT_EQ(ErrorOf([&] { r.GetReal("x", x); }), "Błąd konwersji: 1,5");
}

}  // namespace
