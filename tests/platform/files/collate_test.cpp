// The keys of texts in Polish order: made once, they order texts as the
// text comparison does.
#include "platform/files/collate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Reduces the text comparison to -1, 0 or 1, since the test requires exactly these values from a
// key's Compare and leaves the size of the other result open.
int Sign(int Value) { return Value < 0 ? -1 : (Value > 0 ? 1 : 0); }

TEST(LocaleKeyTest, KeysOrderTextsAsTheComparisonDoes) {
  const std::vector<std::string> texts = {"a",    "ą",    "Ą",  "b",     "c",    "ć",     "Ł",   "l",
                                          "ł",    "z",    "ź",  "ż",     "Ż",    "Łąka",  "łąka", "Łąki",
                                          "12/3", "12/10", "5", "ul. 3", "ul.3", "",      "Zet", "zet"};
  std::vector<platform::TLocaleKey> keys;
  for (const std::string& text : texts) keys.emplace_back(text);
  // Goes through all ordered pairs, 24 × 24 = 576, so each two texts are compared both ways round
  // and each text with itself.
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = 0; j < texts.size(); ++j) {
      SCOPED_TRACE(texts[i] + " " + texts[j]);
      EXPECT_EQ(keys[i].Compare(keys[j]), Sign(platform::CompareLocaleText(texts[i], texts[j])));
    }
}

}  // namespace
