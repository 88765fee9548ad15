// The layer model's side of the layer filter: the attribute record filled
// by the field mask, the decision asked and a passing object coloured.
#include "layers/tree/layerfilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/layerline.h"
#include "objects/saverecord.h"
#include "objects/kinds/texts.h"

namespace {

// A decision that accepts objects whose identifier is odd, in its colour,
// and records every record it was asked about.
class FakeFiltr : public TLayerFiltrI {
 public:
  explicit FakeFiltr(std::uint32_t Mask, bool Accept = true) : mask_(Mask), accept_(Accept) {}
  std::vector<TLayerFilterRecord> asked;

  bool Edit(std::uint32_t& Mask, int& K) override {
    Mask = mask_;
    K = static_cast<int>(kMaskLine);
    return accept_;
  }
  bool Match(const TLayerFilterRecord& Record, std::uint32_t& Colour) override {
    asked.push_back(Record);
    Colour = 0x00FF00;
    return (Record.Ident & 1) != 0;
  }
  void Apply() override {}
  using TLayerFiltrI::Apply;
  bool MarkOption() const override { return false; }

 private:
  std::uint32_t mask_;
  bool accept_;
};

std::unique_ptr<TWysKatOdnNapis> RefText() {
  auto text = std::make_unique<TWysKatOdnNapis>(TRealPoint{100, 200}, "Ab", 2.5, 7, false, 0.5f,
                                                TRealPoint{102, 205});
  text->SetIdent(3);
  return text;
}

// What each mask fills of a line and of a referenced text: the text fields
// never reach the line's record nor the line fields a text's, and a mask
// without the point bits leaves the points as they were (zero).
TEST(LayerFiltrI, RecordFilledByTheMask) {
  TLinia line({1, 2}, {4, 6});
  line.SetIdent(5);
  auto text = RefText();

  FakeFiltr textOnly(0x20);
  ASSERT_TRUE(textOnly.Start());
  textOnly.FillRecord(line);
  textOnly.FillRecord(*text);
  EXPECT_EQ(textOnly.Record().Ident, 3u);
  EXPECT_EQ(textOnly.Record().Start, TPointRec{});
  EXPECT_EQ(textOnly.Record().End, TPointRec{});
  EXPECT_EQ(textOnly.Record().Text, "Ab");
  EXPECT_EQ(textOnly.Record().Justification, 7);
  EXPECT_FLOAT_EQ(textOnly.Record().Height, 2.5f);
  EXPECT_EQ(textOnly.Record().RefX, 0.0);  // 0x80000 not asked

  FakeFiltr withRef(0x20 | kFilterRefPoint);
  ASSERT_TRUE(withRef.Start());
  withRef.FillRecord(*text);
  EXPECT_DOUBLE_EQ(withRef.Record().RefX, 102.0);
  EXPECT_DOUBLE_EQ(withRef.Record().RefY, 205.0);

  FakeFiltr lines(kFilterBothPoints | 0x40);
  ASSERT_TRUE(lines.Start());
  lines.FillRecord(line);
  EXPECT_EQ(lines.Record().Ident, 5u);
  EXPECT_EQ(lines.Record().Start.X, 1.0);
  EXPECT_EQ(lines.Record().End.Y, 6.0);
  EXPECT_EQ(lines.Record().LinearKind, kLineKindLine);
  lines.FillRecord(*text);  // a text: the linear fields stay, no text fields
  EXPECT_EQ(lines.Record().Ident, 3u);
  EXPECT_EQ(lines.Record().Text, "");
  EXPECT_EQ(lines.Record().Start.X, 100.0);
}

// Over a sublayer: the passing objects take the decision's colour, the
// others keep theirs; Apply decides without colouring.
TEST(LayerFiltrI, PassingObjectsColoured) {
  TPodwarstwaLiniowa sublayer(nullptr, nullptr, 0, nullptr);
  auto* odd = new TLinia({0, 0}, {1, 1});
  odd->SetIdent(7);
  auto* even = new TLinia({0, 0}, {2, 2});
  even->SetIdent(8);
  sublayer.AddObject(odd);
  sublayer.AddObject(even);
  const std::uint32_t evenColour = even->ColourWord;

  FakeFiltr filter(0);
  ASSERT_TRUE(filter.Start());
  EXPECT_EQ(filter.GetKindMask(), kMaskLine);
  EXPECT_TRUE(filter.ApplyFilter(sublayer));
  EXPECT_EQ(odd->ColourWord & 0xFFFFFF, 0x00FF00u);
  EXPECT_FALSE(odd->HasDefaultColor());
  EXPECT_EQ(even->ColourWord, evenColour);
  EXPECT_EQ(filter.asked.size(), 2u);

  odd->SetKolor(0x123456);
  EXPECT_TRUE(filter.Apply(*odd));
  EXPECT_EQ(odd->ColourWord & 0xFFFFFF, 0x123456u);
}

TEST(LayerFiltrI, KindAndFlagBits) {
  const struct {
    std::uint32_t mask;
    bool kind, flag;
  } cases[] = {{0, false, false}, {0x8, true, false}, {0x10, false, false}, {0x100000, false, true},
               {0x800000, false, true}, {0x1000000, false, false}};
  for (const auto& c : cases) {
    FakeFiltr filter(c.mask);
    ASSERT_TRUE(filter.Start());
    EXPECT_EQ(filter.GetKind(), c.kind) << c.mask;
    EXPECT_EQ(filter.GetFlag(), c.flag) << c.mask;
  }
  FakeFiltr cancelled(0, false);
  EXPECT_FALSE(cancelled.Start());
}

}  // namespace
