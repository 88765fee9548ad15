// The header and block lines of the multi-layer file: the export type line
// (any case, a number that does not convert), the layer line and what the
// layer codes say, read and written.
#include <gtest/gtest.h>

#include <string>

#include "exchange/text/multilayerlines.h"

namespace multilayerlines_test {

// A line counts as the type line by its name, whatever the case and the spaces around it. A number
// that is absent or does not convert gives type 0 but still true.
TEST(MultiLayerLinesTest, ExportTypeLine) {
  EXPECT_EQ(ExportTypeLine(1), "mtTypExportu=1");
  const struct {
    const char* line;
    bool isTypeLine;
    int type;  // from 0
  } cases[] = {
      {"mtTypExportu=2", true, 2},
      {"MTTYPEXPORTU=1", true, 1},
      {"  mttypexportu=2  ", true, 2},
      {"mtTypExportu=x", true, 0},
      {"mtTypExportu=", true, 0},
      {"mtTypExportu", true, 0},
      {"mtTypExport=1", false, 0},
      {"****", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Starts again for each line, so a type read from the line before cannot pass.
    int type = 0;
    EXPECT_EQ(ReadExportTypeLine(c.line, type), c.isTypeLine);
    EXPECT_EQ(type, c.type);
  }
}

TEST(MultiLayerLinesTest, LayerLinesAndCodes) {
  std::string name;
  std::int32_t code = 0;
  // Name and code must both be present and the code must be a number, or the line is refused.
  EXPECT_TRUE(ParseLayerLine("DROGI 150", name, code));
  EXPECT_EQ(name, "DROGI");
  EXPECT_EQ(code, 150);
  EXPECT_FALSE(ParseLayerLine("DROGI", name, code));
  EXPECT_FALSE(ParseLayerLine("DROGI x", name, code));
  EXPECT_FALSE(ParseLayerLine("", name, code));

  // The codes pair up, differing in the second flag alone: 22 with 12, 23 with 13, 121 with 111.
  // 150 and 0 are not valid, and their other flags are false too.
  const struct {
    int code;
    TLayerCode expected;
  } codes[] = {
      {22, {true, true, true, true}},    {23, {true, true, false, true}},   {121, {true, true, false, false}},
      {12, {true, false, true, true}},   {13, {true, false, false, true}},  {111, {true, false, false, false}},
      {150, {false, false, false, false}}, {0, {false, false, false, false}},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(c.code);
    const TLayerCode got = DecodeLayerCode(c.code);
    EXPECT_EQ(got.Valid, c.expected.Valid);
    EXPECT_EQ(got.NewFormat, c.expected.NewFormat);
    EXPECT_EQ(got.ThreeD, c.expected.ThreeD);
    EXPECT_EQ(got.LineLayer, c.expected.LineLayer);
  }
  // The way back, from flags to a code.
  EXPECT_EQ(LayerCodeFor(true, true, false), 22);
  EXPECT_EQ(LayerCodeFor(true, false, true), 151);
  EXPECT_EQ(LayerCodeFor(false, false, true), 249);
}

}  // namespace multilayerlines_test
