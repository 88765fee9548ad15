// The element records a save writes, read back by the database as an object.
#include <algorithm>

#include <gtest/gtest.h>

#include "topo/database/colourmode.h"
#include "topo/database/objectdb_fixture.h"

// Nine parts: two records (kind 31 or 21 and the head, or two of kind 1),
// all parts read back, none lost or doubled.
TEST_F(ObjectDbTest, NinePartsWrittenAsTwoRecordsReadBackWhole) {
  struct Case {
    std::uint8_t Type;
    std::vector<std::uint8_t> Kinds;
  };
  const Case cases[] = {{ObjectArea, {ElementOutlineNext, ElementOutlineFirst}},
                        {ObjectPolyline, {ElementChainNext, ElementChainFirst}},
                        {ObjectComplex, {ElementList, ElementList}}};
  std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> written;
  std::int32_t record = 0;
  for (const Case& c : cases) {
    std::vector<TElementEntry> entries;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 1; i <= 9; ++i) {
      const std::uint32_t id = c.Type * 100 + i;
      Line(id);
      entries.push_back(Element(id));
      ids.push_back(id);
    }
    const std::int32_t n = AddObject("BUD", "~XY", std::to_string(c.Type), c.Type);
    std::int32_t head = 0;
    ASSERT_TRUE(builder->WriteElementRecords(n, c.Type, entries, &head));
    for (const std::uint8_t kind : c.Kinds) {
      TObjectElementRecord r;
      ASSERT_TRUE(builder->ReadElements(++record, r));
      EXPECT_EQ(r.Kind, kind) << int(c.Type);
      EXPECT_EQ(r.Owner, n);
    }
    EXPECT_EQ(head, record);
    written.emplace_back(n, ids);
  }
  TObjectDatabase& db = Open();
  for (auto& [n, ids] : written) {
    EXPECT_EQ(db.ReadObject(n, kColourModeHighlight1, 0, 0, true), TReadStatus::Done);
    auto shown = ShownIds();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, ids) << "object " << n;
  }
  // An area's chain is followed from its head: the parts come in reverse.
  db.ReadObject(written[0].first, kColourModeHighlight1, 0, 0, true);
  EXPECT_EQ(ShownIds(), std::vector<std::uint32_t>(written[0].second.rbegin(), written[0].second.rend()));
}
