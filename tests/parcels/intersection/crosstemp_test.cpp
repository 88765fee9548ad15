#include "parcels/intersection/crosstemp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "parcels/intersection/cross_fixture.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"

namespace {

// A record of RecSize bytes that tells its number: every byte from it.
std::vector<std::uint8_t> CrossTempRecord(std::uint16_t RecSize, std::int32_t N) {
  std::vector<std::uint8_t> rec(RecSize);
  for (std::size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<std::uint8_t>(N * 7 + static_cast<int>(i));
  return rec;
}

class CrossTempTest : public ::testing::Test {
 protected:
  CrossBases bases;  // its own temporary folder
};

// --- Records -------------------------------------------------------------------------------

TEST_F(CrossTempTest, AppendsReadBackAcrossTheBufferAndTheDisk) {
  // 16-byte records: 10,000 of them are several blocks on disk and a tail
  // still in the buffer; reads and rewrites see both alike.
  for (std::uint16_t recSize : {std::uint16_t{16}, std::uint16_t{59}}) {
    SCOPED_TRACE(recSize);
    TCrossRecords file(recSize);
    ASSERT_TRUE(file.Create("prz1"));
    const std::int32_t count = 10000;
    for (std::int32_t n = 0; n < count; ++n) {
      std::int32_t recNo = -1;
      ASSERT_TRUE(file.Append(CrossTempRecord(recSize, n).data(), recNo));
      ASSERT_EQ(recNo, n);
    }
    EXPECT_EQ(file.Count(), count);
    // Some of it is on disk already, some not.
    const std::int64_t onDisk = platform::FileSizeByName(file.Path());
    EXPECT_GT(onDisk, 0);
    EXPECT_LT(onDisk, static_cast<std::int64_t>(count) * recSize);

    // One read over the whole file, records 0-based.
    std::vector<std::uint8_t> all(static_cast<std::size_t>(count) * recSize);
    ASSERT_TRUE(file.Read(0, all.data(), count));
    for (std::int32_t n : {0, 1, 4095, 4096, count / 2, count - 1}) {
      EXPECT_EQ(std::memcmp(all.data() + static_cast<std::size_t>(n) * recSize, CrossTempRecord(recSize, n).data(),
                            recSize),
                0)
          << n;
    }
    // Rewrites of a record on disk and of one in the buffer.
    for (std::int32_t n : {3, count - 2}) {
      ASSERT_TRUE(file.Write(n, CrossTempRecord(recSize, n + 100000).data()));
      std::vector<std::uint8_t> rec(recSize);
      ASSERT_TRUE(file.Read(n, rec.data()));
      EXPECT_EQ(rec, CrossTempRecord(recSize, n + 100000)) << n;
    }
    // After a flush everything is on disk and reads the same.
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(platform::FileSizeByName(file.Path()), static_cast<std::int64_t>(count) * recSize);
    std::vector<std::uint8_t> rec(recSize);
    ASSERT_TRUE(file.Read(count - 2, rec.data()));
    EXPECT_EQ(rec, CrossTempRecord(recSize, count - 2 + 100000));
    EXPECT_FALSE(file.Failed());
  }
}

TEST_F(CrossTempTest, SingleReadsThroughKeptBlocksSeeRewritesAndLaterAppends) {
  // Trapezoid-sized records: a kept block does not end on a record boundary
  // of the 4 KiB, and blocks 32 apart share a slot.
  const std::uint16_t recSize = kCrossTrapRecSize;
  TCrossRecords file(recSize);
  ASSERT_TRUE(file.Create("prz6"));
  std::int32_t count = 5000;
  for (std::int32_t n = 0; n < count; ++n) {
    std::int32_t recNo = -1;
    ASSERT_TRUE(file.Append(CrossTempRecord(recSize, n).data(), recNo));
  }
  ASSERT_TRUE(file.Flush());
  std::vector<std::int32_t> value(static_cast<std::size_t>(count));
  for (std::int32_t n = 0; n < count; ++n) value[static_cast<std::size_t>(n)] = n;
  auto readsAsWritten = [&](std::int32_t N) {
    std::vector<std::uint8_t> rec(recSize);
    return file.Read(N, rec.data()) && rec == CrossTempRecord(recSize, value[static_cast<std::size_t>(N)]);
  };
  // Scattered single reads, rewrites between them.
  for (std::int32_t k = 0; k < 3 * count; ++k) {
    const std::int32_t n = static_cast<std::int32_t>((static_cast<std::int64_t>(k) * 7919) % count);
    ASSERT_TRUE(readsAsWritten(n)) << n;
    if (k % 11 == 0) {
      const std::int32_t m = (n + 1) % count;  // mostly in the block just read
      value[static_cast<std::size_t>(m)] = m + 100000 + k;
      ASSERT_TRUE(file.Write(m, CrossTempRecord(recSize, value[static_cast<std::size_t>(m)]).data()));
      ASSERT_TRUE(readsAsWritten(m)) << m;
    }
  }
  // The last block read while only part of it is on disk, then appended to.
  ASSERT_TRUE(readsAsWritten(count - 1));
  for (std::int32_t n = count; n < count + 50; ++n) {
    std::int32_t recNo = -1;
    ASSERT_TRUE(file.Append(CrossTempRecord(recSize, n).data(), recNo));
    value.push_back(n);
  }
  count += 50;
  ASSERT_TRUE(readsAsWritten(count - 50));  // still in the buffer
  ASSERT_TRUE(file.Flush());
  for (std::int32_t n = count - 60; n < count; ++n) EXPECT_TRUE(readsAsWritten(n)) << n;
  // A whole read agrees with the single ones.
  std::vector<std::uint8_t> all(static_cast<std::size_t>(count) * recSize);
  ASSERT_TRUE(file.Read(0, all.data(), count));
  for (std::int32_t n = 0; n < count; ++n)
    ASSERT_EQ(std::memcmp(all.data() + static_cast<std::size_t>(n) * recSize,
                          CrossTempRecord(recSize, value[static_cast<std::size_t>(n)]).data(), recSize),
              0)
        << n;
  EXPECT_FALSE(file.Failed());
}

TEST_F(CrossTempTest, BlocksFollowTheBufferedAppends) {
  TCrossRecords file(32);
  ASSERT_TRUE(file.Create("prz6"));
  std::int32_t recNo = 0;
  ASSERT_TRUE(file.Append(CrossTempRecord(32, 0).data(), recNo));
  std::vector<std::uint8_t> block;
  for (std::int32_t n = 1; n <= 2031; ++n) {
    const auto rec = CrossTempRecord(32, n);
    block.insert(block.end(), rec.begin(), rec.end());
  }
  ASSERT_TRUE(file.AppendBlock(block.data(), 2031));
  ASSERT_TRUE(file.Append(CrossTempRecord(32, 2032).data(), recNo));
  EXPECT_EQ(recNo, 2032);
  for (std::int32_t n : {0, 1, 2031, 2032}) {
    std::vector<std::uint8_t> rec(32);
    ASSERT_TRUE(file.Read(n, rec.data()));
    EXPECT_EQ(rec, CrossTempRecord(32, n)) << n;
  }
}

// A block written over records on the disk, in the buffer, or both: the
// single reads through kept blocks and a whole read see it, and so do the
// appends that follow.
TEST_F(CrossTempTest, BlockWritesReachTheDiskTheBufferAndTheKeptBlocks) {
  const std::uint16_t recSize = kCrossSlabRecSize;
  struct TCase {
    const char* What;
    std::int32_t First, Count;
  };
  // 5000 records of 16 bytes: 4096 go to the disk when the buffer fills,
  // the rest wait.
  const std::vector<TCase> cases = {
      {"on the disk only", 100, 300},
      {"across the disk and the buffer", 4000, 200},
      {"in the buffer only", 4500, 500},
      {"the whole file", 0, 5000},
      {"nothing", 10, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TCrossRecords file(recSize);
    ASSERT_TRUE(file.Create("prz5"));
    std::vector<std::int32_t> value;
    for (std::int32_t n = 0; n < 5000; ++n) {
      std::int32_t recNo = -1;
      ASSERT_TRUE(file.Append(CrossTempRecord(recSize, n).data(), recNo));
      value.push_back(n);
    }
    // Blocks kept from single reads on both sides of the block's ends.
    std::vector<std::uint8_t> rec(recSize);
    for (std::int32_t n : {0, 99, 100, 399, 400, 3999, 4095}) ASSERT_TRUE(file.Read(n, rec.data())) << n;
    std::vector<std::uint8_t> block;
    for (std::int32_t n = c.First; n < c.First + c.Count; ++n) {
      value[static_cast<std::size_t>(n)] = 20000 + n;
      const auto r = CrossTempRecord(recSize, 20000 + n);
      block.insert(block.end(), r.begin(), r.end());
    }
    ASSERT_TRUE(file.WriteBlock(c.First, block.data(), c.Count));
    for (std::int32_t n = 0; n < 5000; ++n) {
      ASSERT_TRUE(file.Read(n, rec.data())) << n;
      ASSERT_EQ(rec, CrossTempRecord(recSize, value[static_cast<std::size_t>(n)])) << n;
    }
    std::int32_t recNo = -1;
    ASSERT_TRUE(file.Append(CrossTempRecord(recSize, 5000).data(), recNo));
    value.push_back(5000);
    ASSERT_TRUE(file.Flush());
    std::vector<std::uint8_t> all(value.size() * recSize);
    ASSERT_TRUE(file.Read(0, all.data(), static_cast<std::int32_t>(value.size())));
    for (std::size_t n = 0; n < value.size(); ++n)
      ASSERT_EQ(std::memcmp(all.data() + n * recSize, CrossTempRecord(recSize, value[n]).data(), recSize), 0) << n;
    EXPECT_FALSE(file.Failed());
  }
}

TEST_F(CrossTempTest, NumbersOutsideTheFileAreRefused) {
  TCrossRecords file(16);
  ASSERT_TRUE(file.Create("prz5"));
  std::int32_t recNo = 0;
  for (int n = 0; n < 3; ++n) ASSERT_TRUE(file.Append(CrossTempRecord(16, n).data(), recNo));
  std::vector<std::uint8_t> rec(16 * 4);
  EXPECT_FALSE(file.Read(3, rec.data()));
  EXPECT_FALSE(file.Read(-1, rec.data()));
  EXPECT_FALSE(file.Read(1, rec.data(), 3));
  EXPECT_FALSE(file.Read(0, rec.data(), -1));
  EXPECT_FALSE(file.Write(3, rec.data()));
  EXPECT_FALSE(file.Write(-1, rec.data()));
  EXPECT_FALSE(file.AppendBlock(rec.data(), -1));
  EXPECT_FALSE(file.WriteBlock(1, rec.data(), 3));
  EXPECT_FALSE(file.WriteBlock(-1, rec.data(), 1));
  EXPECT_FALSE(file.WriteBlock(0, rec.data(), -1));
  // A refused number is no failure of the file.
  EXPECT_FALSE(file.Failed());
  EXPECT_TRUE(file.Read(0, rec.data(), 3));
}

TEST_F(CrossTempTest, AFailedWriteIsReportedAndKept) {
  TCrossRecords file(16);
  ASSERT_TRUE(file.Create("prz3"));
  std::int32_t recNo = 0;
  bool appended = true;
  {
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, file.Path()});
    // Appends reach the disk once the buffer is full: one of them fails.
    for (std::int32_t n = 0; n < 10000 && appended; ++n) appended = file.Append(CrossTempRecord(16, n).data(), recNo);
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_FALSE(appended);
  EXPECT_TRUE(file.Failed());
  // The file is of no further use, and says so.
  EXPECT_FALSE(file.Append(CrossTempRecord(16, 0).data(), recNo));
  EXPECT_FALSE(file.Flush());
  std::vector<std::uint8_t> rec(16);
  EXPECT_FALSE(file.Read(0, rec.data()));
  EXPECT_TRUE(file.Remove());
}

TEST_F(CrossTempTest, AFailedFlushAndBlockWriteAreReported) {
  {
    TCrossRecords file(16);
    ASSERT_TRUE(file.Create("prz7"));
    std::int32_t recNo = 0;
    ASSERT_TRUE(file.Append(CrossTempRecord(16, 0).data(), recNo));
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, file.Path()});
    EXPECT_FALSE(file.Flush());
    EXPECT_TRUE(file.Failed());
  }
  {
    TCrossRecords file(32);
    ASSERT_TRUE(file.Create("prz6"));
    std::vector<std::uint8_t> block(32 * 10);
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, file.Path()});
    EXPECT_FALSE(file.AppendBlock(block.data(), 10));
    EXPECT_TRUE(file.Failed());
  }
  {
    // A block written over records on the disk.
    TCrossRecords file(16);
    ASSERT_TRUE(file.Create("prz5"));
    std::int32_t recNo = 0;
    for (std::int32_t n = 0; n < 10; ++n) ASSERT_TRUE(file.Append(CrossTempRecord(16, n).data(), recNo));
    ASSERT_TRUE(file.Flush());
    std::vector<std::uint8_t> block(16 * 10);
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, file.Path()});
    EXPECT_FALSE(file.WriteBlock(0, block.data(), 10));
    EXPECT_TRUE(platform::FaultStruck());
    EXPECT_TRUE(file.Failed());
  }
}

TEST_F(CrossTempTest, FilesAreMadeInTheTemporaryFolderAndRemoved) {
  std::string path;
  {
    TCrossRecords file(16);
    ASSERT_TRUE(file.Create("prz1"));
    path = file.Path();
    EXPECT_TRUE(platform::FileExists(path));
    EXPECT_EQ(path.rfind(bases.TempDir(), 0), 0u) << path;
    EXPECT_NE(path.find("prz1"), std::string::npos);
    EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
    // Two files of one prefix get two names.
    TCrossRecords other(16);
    ASSERT_TRUE(other.Create("prz1"));
    EXPECT_NE(other.Path(), path);
    std::int32_t recNo = 0;
    ASSERT_TRUE(file.Append(CrossTempRecord(16, 1).data(), recNo));
    EXPECT_TRUE(file.Remove());
    EXPECT_FALSE(platform::FileExists(path));
    EXPECT_TRUE(file.Remove());  // nothing left to remove
  }
  // The destructor removes what Remove did not.
  {
    TCrossRecords file(16);
    ASSERT_TRUE(file.Create("prz3"));
    TCrossIndex index;
    ASSERT_TRUE(index.Create("prz4", 11, false));
    bool added = false;
    ASSERT_TRUE(index.Add("k", 1, added));
    EXPECT_EQ(bases.TempFiles().size(), 2u);
  }
  EXPECT_TRUE(bases.TempFiles().empty());
}

TEST_F(CrossTempTest, AFileThatCannotBeMadeIsSaid) {
  // The temporary folder cannot be made: a file stands where its parent
  // folder should be.
  const std::string blocked = bases.Dir().Put("blocked", "x");
  ::setenv("TMPDIR", (blocked + "/tmp").c_str(), 1);
  TCrossRecords file(16);
  EXPECT_FALSE(file.Create("prz1"));
  std::int32_t recNo = 0;
  std::vector<std::uint8_t> rec(16);
  EXPECT_FALSE(file.Append(rec.data(), recNo));
  TCrossIndex index;
  EXPECT_FALSE(index.Create("prz2", 12, true));
  bool added = true;
  EXPECT_FALSE(index.Add("k", 0, added));
  ::setenv("TMPDIR", bases.TempDir().c_str(), 1);
}

// --- Indexes -------------------------------------------------------------------------------

TEST_F(CrossTempTest, UniqueIndexFindsSearchesAndScansInKeyOrder) {
  TCrossIndex index;
  ASSERT_TRUE(index.Create("prz4", 11, false));
  const std::vector<std::pair<std::string, std::int32_t>> keys = {{"  300.00", 3}, {"  100.00", 1}, {"  200.00", 2}};
  for (const auto& [key, rec] : keys) {
    bool added = false;
    ASSERT_TRUE(index.Add(key, rec, added));
    EXPECT_TRUE(added);
  }
  // A key that is there already keeps its record.
  bool added = true;
  ASSERT_TRUE(index.Add("  200.00", 9, added));
  EXPECT_FALSE(added);

  std::int32_t recNo = -1;
  bool found = false;
  ASSERT_TRUE(index.Find("  200.00", recNo, found));
  EXPECT_TRUE(found);
  EXPECT_EQ(recNo, 2);
  ASSERT_TRUE(index.Find("  250.00", recNo, found));
  EXPECT_FALSE(found);

  std::string key;
  ASSERT_TRUE(index.Search("  150.00", key, recNo));
  EXPECT_EQ(key, "  200.00");
  EXPECT_EQ(recNo, 2);
  ASSERT_TRUE(index.Next(key, recNo));
  EXPECT_EQ(key, "  300.00");
  // The end stays the end: no step starts again from the first key.
  EXPECT_FALSE(index.Next(key, recNo));
  EXPECT_FALSE(index.Next(key, recNo));
  EXPECT_FALSE(index.Error());
  EXPECT_FALSE(index.Search("  400.00", key, recNo));
  EXPECT_FALSE(index.Next(key, recNo));

  std::vector<std::int32_t> order;
  for (bool more = index.First(key, recNo); more; more = index.Next(key, recNo)) order.push_back(recNo);
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_FALSE(index.Error());
}

TEST_F(CrossTempTest, IndexWithDuplicatesKeepsEveryRecordOfAKey) {
  TCrossIndex index;
  ASSERT_TRUE(index.Create("prz2", 12, true));
  for (std::int32_t rec : {5, 1, 3}) {
    bool added = false;
    ASSERT_TRUE(index.Add(std::string("\x01") + "   10.00", rec, added));
    EXPECT_TRUE(added);
  }
  bool added = false;
  ASSERT_TRUE(index.Add(std::string("\x02") + "    5.00", 0, added));
  std::string key;
  std::int32_t recNo = -1;
  std::vector<std::int32_t> order;
  for (bool more = index.First(key, recNo); more; more = index.Next(key, recNo)) order.push_back(recNo);
  // Kind 1 before kind 2 whatever the value; equal keys by record number.
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 3, 5, 0}));
  TCrossIndex empty;
  ASSERT_TRUE(empty.Create("prz8", 12, false));
  EXPECT_FALSE(empty.First(key, recNo));
  EXPECT_FALSE(empty.Error());
}

// --- Key values ----------------------------------------------------------------------------

TEST(CrossKeyValueTest, KeysOfValuesCompareAsTheValues) {
  const std::vector<std::uint32_t> values = {0, 1, 63, 64, 4095, 4096, 262143, 262144, 1000000, kCrossKeyMaxValue};
  std::string before;
  for (std::uint32_t v : values) {
    std::string key;
    AppendCrossKeyValue(key, v);
    ASSERT_EQ(key.size(), static_cast<std::size_t>(kCrossKeyDigits)) << v;
    // Plain ASCII: the engine keeps the bytes as they are.
    for (char c : key) EXPECT_TRUE(c >= '0' && c <= 'o') << v;
    EXPECT_EQ(CrossKeyValue(key, 0), v);
    EXPECT_LT(before, key) << v;
    before = key;
  }
  // A combination: values one after another, each read from its place.
  std::string combo;
  for (std::uint32_t v : {7u, 300000u, 0u}) AppendCrossKeyValue(combo, v);
  EXPECT_EQ(CrossKeyValue(combo, 0), 7u);
  EXPECT_EQ(CrossKeyValue(combo, 4), 300000u);
  EXPECT_EQ(CrossKeyValue(combo, 8), 0u);
  // Reading past the key's end gives no more digits, not bytes beyond it.
  EXPECT_EQ(CrossKeyValue(combo, 12), 0u);
}

}  // namespace
