#include "cadbase/files/links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "foundation/storage/bytes.h"
#include "platform/files/files.h"

namespace {

class LinksTest : public ::testing::Test {
protected:
  void SetUp() override {
    path = dir / LinkFileName;
    ASSERT_TRUE(file.Open(path, platform::FileAccess::ReadWrite, platform::FileShare::DenyNone,
                          platform::FileCreation::CreateAlways));
  }
  // Nodes written one after another from offset 0.
  void PutNodes(const std::vector<TLinkNode>& nodes) {
    Bytes bytes(nodes.size() * LinkNodeSize);
    for (std::size_t i = 0; i < nodes.size(); ++i) EncodeLinkNode(nodes[i], &bytes[i * LinkNodeSize]);
    ASSERT_EQ(file.WriteAt(0, bytes.data(), bytes.size()), static_cast<std::int64_t>(bytes.size()));
  }
  std::vector<std::uint32_t> LinksOf(const TPointRecord& point) {
    std::vector<std::uint32_t> lots;
    EXPECT_TRUE(ReadPointLinks(point, file, lots));
    return lots;
  }

  ScratchFolder dir;
  std::string path;
  platform::File file;
};

TEST_F(LinksTest, AddingAndRemovingRoundTripsThroughTheChain) {
  TPointRecord point;
  for (std::uint32_t lot = 1; lot <= 7; ++lot) ASSERT_EQ(AddPointLink(point, lot, file), TLinkResult::Done);
  EXPECT_EQ(point.LinkCount, 7);
  EXPECT_EQ(LinksOf(point), (std::vector<std::uint32_t>{7, 6, 5, 4, 3, 2, 1}));

  // Inside the chain: the nodes before it are appended anew, and nothing the
  // stored record names changes, so a copy never written leaves the point's
  // links whole.
  const TPointRecord stored = point;
  const Bytes before = ReadBytes(path);
  ASSERT_EQ(RemovePointLink(point, 4, file), TLinkResult::Done);
  EXPECT_EQ(LinksOf(point), (std::vector<std::uint32_t>{7, 6, 5, 3, 2, 1}));
  const Bytes after = ReadBytes(path);
  ASSERT_EQ(after.size(), before.size() + 3 * LinkNodeSize) << "copies of 7, 6 and 5";
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "no node rewritten";
  EXPECT_EQ(LinksOf(stored), (std::vector<std::uint32_t>{7, 6, 5, 4, 3, 2, 1}));
  // At the head: the head moves, nothing is appended.
  ASSERT_EQ(RemovePointLink(point, 7, file), TLinkResult::Done);
  EXPECT_EQ(ReadBytes(path).size(), after.size());
  EXPECT_EQ(LinksOf(point), (std::vector<std::uint32_t>{6, 5, 3, 2, 1}));
  // From five back inline, oldest first.
  ASSERT_EQ(RemovePointLink(point, 2, file), TLinkResult::Done);
  EXPECT_EQ(point.LinkCount, 4);
  EXPECT_EQ(point.Links, (std::array<std::uint32_t, 4>{1, 3, 5, 6}));
  ASSERT_EQ(RemovePointLink(point, 3, file), TLinkResult::Done);
  EXPECT_EQ(point.Links, (std::array<std::uint32_t, 4>{1, 5, 6, 0}));
  EXPECT_EQ(RemovePointLink(point, 9, file), TLinkResult::NotFound);
  EXPECT_EQ(point.LinkCount, 3);
}

TEST_F(LinksTest, DamagedChainsFailWithTheCopyAndTheFileUnchanged) {
  // Nodes 0 and 8 point at each other; 16 ends its chain at once.
  PutNodes({{1, 8}, {2, 0}, {3, LinkChainEnd}});
  const Bytes before = ReadBytes(path);
  struct Case {
    const char* what;
    std::uint32_t head;
    std::uint16_t count;
  };
  const std::vector<Case> cases{
      {"head outside the file", 4000, 6},
      {"head past the reach of offsets", LinkChainEnd, 6},
      {"a loop", 0, 6},
      {"a count beyond the chain", 16, 6},
  };
  for (const Case& c : cases) {
    TPointRecord point;
    point.LinkCount = c.count;
    point.Links = {c.head, 0, 0, 0};
    const TPointRecord copy = point;
    EXPECT_EQ(RemovePointLink(point, 3, file), TLinkResult::Unreadable) << c.what;
    EXPECT_EQ(point, copy) << c.what;
    EXPECT_EQ(RemoveAllPointLinks(point, 3, file), TLinkResult::Unreadable) << c.what;
    // A link added to a damaged chain could never be read again.
    EXPECT_EQ(AddPointLink(point, 9, file), TLinkResult::Unreadable) << c.what;
    EXPECT_EQ(point, copy) << c.what;
    std::uint32_t count = 0;
    EXPECT_FALSE(CountPointLinks(point, 3, file, count)) << c.what;
  }
  EXPECT_EQ(ReadBytes(path), before);
}

// Removing every link to a parcel in one walk ends as removing them one at
// a time would: the same links in the same order, inline from four on.
TEST_F(LinksTest, RemovingAllLinksOfAParcelMatchesRemovingThemOneByOne) {
  const std::vector<std::vector<std::uint32_t>> cases{
      {1, 9, 2, 9, 3, 4, 9, 5},  // stays a chain
      {9, 1, 9, 2, 3, 9},        // back inline
      {9, 9, 9, 9, 9, 9},        // nothing left
      {1, 9, 2},                 // inline only
  };
  for (const auto& added : cases) {
    SCOPED_TRACE(::testing::PrintToString(added));
    TPointRecord one;
    TPointRecord all;
    for (std::uint32_t lot : added) {
      ASSERT_EQ(AddPointLink(one, lot, file), TLinkResult::Done);
      ASSERT_EQ(AddPointLink(all, lot, file), TLinkResult::Done);
    }
    while (RemovePointLink(one, 9, file) == TLinkResult::Done) {
    }
    ASSERT_EQ(RemoveAllPointLinks(all, 9, file), TLinkResult::Done);
    EXPECT_EQ(all.LinkCount, one.LinkCount);
    EXPECT_EQ(LinksOf(all), LinksOf(one));
    if (all.LinkCount <= 4) {
      EXPECT_EQ(all.Links, one.Links);
    }
    EXPECT_EQ(RemoveAllPointLinks(all, 9, file), TLinkResult::NotFound);
  }
}

TEST_F(LinksTest, AFullCountTakesNoMoreLinks) {
  TPointRecord point;
  point.LinkCount = 65535;
  point.Links = {0, 0, 0, 0};
  const TPointRecord copy = point;
  EXPECT_EQ(AddPointLink(point, 1, file), TLinkResult::WriteFailed);
  EXPECT_EQ(point, copy);
  EXPECT_EQ(ReadBytes(path).size(), 0u);
}

}  // namespace
