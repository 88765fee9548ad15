/*
 * Checks the text size picked for a drawing scale and the display text made from parcel and point
 * numbers. Each test walks a table of inputs and expected results, and its failure message names
 * the case.
 */
#include "cadastre/group/numbertexts.h"

#include <gtest/gtest.h>

#include <string>

TEST(NumberTexts, ValueForScaleTakesTheNearestStandardScaleAndTheSmallerOnATie) {
  // One value per standard scale, in order: 750 is halfway between 500 and 1000 and still gives
  // 0.5, while 751 gives 0.4.
  const std::array<float, 4> values{0.5f, 0.4f, 0.3f, 0.2f};
  const struct {
    double Denominator;
    float Value;
  } cases[] = {{1, 0.5f},    {500, 0.5f},  {750, 0.5f},  {751, 0.4f},  {1500, 0.4f}, {1501, 0.3f},
               {3500, 0.3f}, {3600, 0.2f}, {5000, 0.2f}, {1e9, 0.2f}};
  // Exact float comparison works because the result is one of the array's own values, not a
  // computed one.
  for (const auto& c : cases) EXPECT_EQ(ValueForScale(values, c.Denominator), c.Value) << c.Denominator;
}

TEST(NumberTexts, ParcelNumbersByKindAndMode) {
  const struct {
    const char* Number;
    int Kind;
    // A code point, not a char, so a replacement such as ł may take several bytes in the UTF-8
    // result.
    char32_t Slash;
    int Mode;
    const char* Shown;
  } cases[] = {
      {"12/R/II", 1, U'_', kShowWhole, "12/R_II"},
      {"12/R/II", 1, U'_', kShowDesignation, "R_II"},
      {"12/R/II", 3, U'ł', kShowWhole, "12/RłII"},
      // A main base without codes and an extra base keep their slashes.
      {"12/R/II", 0, U'_', kShowWhole, "12/R/II"},
      {"12/R/II", 2, U'_', kShowWhole, "12/R/II"},
      {"3.4-12/5", 0, U' ', kShowProper, "12/5"},
      {"3.4-12/5", 0, U' ', kShowCut, "12/5"},
      {"12", 0, U' ', kShowProper, "12"},
      {"12", 0, U' ', kShowDesignation, "12"},
      // The replacement may lengthen nothing past the record's 25 characters.
      {"1234567890123456789012/a/b", 1, U'_', kShowWhole, "1234567890123456789012/a_"},
  };
  for (const auto& c : cases) {
    std::string shown = "?";
    LotDisplayText(c.Number, c.Kind, c.Slash, c.Mode, "3.4-", shown);
    EXPECT_EQ(shown, c.Shown) << c.Number << " kind " << c.Kind << " mode " << c.Mode;
  }
}

TEST(NumberTexts, PointNumbersAndModesOutsideTheTableLeaveTheTextAlone) {
  const struct {
    const char* Number;
    int Mode;
    const char* Shown;
  } cases[] = {
      {"3.4-105", kShowWhole, "3.4-105"}, {"3.4-105", kShowProper, "105"}, {"3.4-105", kShowCut, "105"},
      {"5.4-105", kShowCut, "5.4-105"},   {"3.4-105", kShowDesignation, "?"}, {"3.4-105", -1, "?"},
      {"12345678901234567890123", kShowWhole, "1234567890123456789"},
  };
  for (const auto& c : cases) {
    // The marker survives only if the call writes nothing, which is how rejected modes show up.
    std::string shown = "?";
    PointDisplayText(c.Number, c.Mode, "3.4-", shown);
    EXPECT_EQ(shown, c.Shown) << c.Number << " mode " << c.Mode;
  }
  std::string shown = "?";
  // Mode 4 lies past the table's upper end, as -1 lies below it for points.
  LotDisplayText("12", 0, U' ', 4, "", shown);
  EXPECT_EQ(shown, "?");
}
