// Shared by the layer-file tests: a scratch folder per test, a database
// stand-in with a chosen user and rights, save records of lines and texts,
// a file's bytes in memory and the layout check of a closed line file.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/storage/bytes.h"
#include "layers/store/bazai.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerfiles.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"

class TestBase : public ILayerBase {
public:
  std::uint16_t UserNumber() const override { return user; }
  bool IsReadOnly() const override { return readOnly; }
  bool CanExport() const override { return true; }
  std::uint16_t user = 7;
  bool readOnly = false;
};

inline ObjectSaveRecord LineRec(double x1, double y1, double x2, double y2, std::uint8_t kind = 0,
                                std::uint8_t sublayer = 0, double radius = 0) {
  ObjectSaveRecord r;
  r.SetKindByte(kind);
  r.SetSublayer(sublayer);
  r.SetDouble(kRecP1X, x1);
  r.SetDouble(kRecP1Y, y1);
  r.SetDouble(kRecP2X, x2);
  r.SetDouble(kRecP2Y, y2);
  r.SetDouble(kRecRadius, radius);
  r.SetIdentifier(1234);
  return r;
}

inline ObjectSaveRecord TextRec(double x, double y, const std::string& text, std::uint8_t kind = 2,
                                std::uint8_t sublayer = 0, std::uint8_t flags = 5) {
  ObjectSaveRecord r;
  r.SetKindByte(kind);
  r.SetSublayer(sublayer);
  r.SetDouble(kRecAnchorX, x);
  r.SetDouble(kRecAnchorY, y);
  r.SetByte(kRecText, static_cast<std::uint8_t>(text.size()));
  for (std::size_t i = 0; i < text.size() && i < 47; ++i)
    r.SetByte(kRecText + 1 + i, static_cast<std::uint8_t>(text[i]));
  r.SetSingle(kRecHeight, 2.5f);
  r.SetSingle(kRecAngle, 0.25f);
  r.SetByte(kRecTextFlags, flags);
  r.SetIdentifier(1234);
  return r;
}

inline std::string TextOf(const ObjectSaveRecord& r) {
  std::string s;
  for (int i = 0; i < r.GetByte(kRecText); ++i) s += static_cast<char>(r.GetByte(kRecText + 1 + i));
  return s;
}

class LayerTest : public ::testing::Test {
protected:
  void SetUp() override { SetDefaultLayerLockWait(nullptr); }
  std::string Dir() const { return scratch_.Path() + "/"; }
  std::string PathOf(const std::string& name) const { return scratch_ / name; }

  std::unique_ptr<TNewLinWarstwaFile> NewLine(const std::string& name = "linie-----.-l",
                                              int slots = 10) {
    TMainWarstwaHeader h;
    h.Kind = 1;
    h.Slots = static_cast<std::uint8_t>(slots);
    return TNewLinWarstwaFile::CreateNew(&base_, Dir(), h, name);
  }
  std::unique_ptr<TNewTextWarstwaFile> NewText(const std::string& name = "teksty----.-t") {
    TMainWarstwaHeader h;
    h.Kind = 0;
    h.Slots = 10;
    return TNewTextWarstwaFile::CreateNew(&base_, Dir(), h, name);
  }
  static void OpenRW(TNewTextLinWarstwaFile& f) {
    std::uint8_t mode = kOpenWrite;
    ASSERT_EQ(f.Open(mode), 0);
  }
  static void OpenR(TNewTextLinWarstwaFile& f) {
    std::uint8_t mode = kOpenRead;
    ASSERT_EQ(f.Open(mode), 0);
  }

  ScratchFolder scratch_;
  TestBase base_;
};

// The indices of the records a scan of rectangle r finds, in the order the
// scan gives them; the scan must end with kDBEnd.
inline std::vector<std::uint32_t> RectScan(TNewTextLinWarstwaFile& f, const TLayerRect& r) {
  std::vector<std::uint32_t> got;
  ObjectSaveRecord rec;
  int rc = f.SeekFirst(r, rec);
  for (; rc == 0; rc = f.ReadNext(rec)) got.push_back(rec.GetLong(kRecIndex));
  EXPECT_EQ(rc, kDBEnd);
  return got;
}

// f must raise E with message (and, for a layer error, with code unless
// code is -1000).
template <class E, class F>
void ExpectRaise(F f, const std::string& message, int code = -1000) {
  try {
    f();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const E& e) {
    EXPECT_EQ(std::string(e.what()), message);
    if constexpr (std::is_base_of_v<EDBError, E>) {
      if (code != -1000) {
        EXPECT_EQ(e.Code, code);
      }
    }
  }
}

// A file's bytes read whole in one read (ReadBytes takes a character at a
// time, which the checks of files of thousands of records feel).
inline Bytes ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes b(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  b.resize(static_cast<std::size_t>(in.gcount()));
  return b;
}

// Checks the layout invariants of a closed line file and answers its live
// records by number with their first X.
inline std::map<std::int64_t, double> CheckLineFile(const std::string& path) {
  std::map<std::int64_t, double> live;
  const Bytes b = ReadWhole(path);
  using namespace layerfmt;
  const std::int64_t R = layerfmt::kLineRecordSize;
  EXPECT_GE(b.size(), 512u);
  if (b.size() < 512) return live;
  const int slots = b[159];
  const int highest = b[158];
  const int packets = GetU16(&b[72]);
  std::int64_t end = DataStart(slots);
  std::int64_t used = 0;
  for (int p = 0; p < packets; ++p) {
    const std::int64_t start = DataStart(slots) + p * PacketSize(R);
    EXPECT_LE(start + kPacketOverhead, static_cast<std::int64_t>(b.size())) << "packet " << p;
    if (start + kPacketOverhead > static_cast<std::int64_t>(b.size())) return live;
    const std::uint16_t count = GetU16(&b[static_cast<std::size_t>(start + 2)]);
    const bool full = (GetU32(&b[static_cast<std::size_t>(start + 4)]) & kPacketFull) || count == 4096;
    if (p + 1 < packets) {
      EXPECT_TRUE(full) << "packet " << p << " is not the last and not full";
    }
    used = full ? 4096 : count;
    end = start + kPacketOverhead + used * R;
  }
  EXPECT_EQ(static_cast<std::int64_t>(b.size()), end) << "the file does not end at its last used slot";
  // Counters against the records.
  std::vector<std::pair<int, int>> counted(static_cast<std::size_t>(highest + 1));
  std::set<std::int64_t> freeSlots;
  const std::int64_t records = packets == 0 ? 0 : (packets - 1) * 4096 + used;
  for (std::int64_t n = 1; n <= records; ++n) {
    const std::size_t at = static_cast<std::size_t>(RecordAddress(n, slots, R));
    if (at + R > b.size()) break;
    const std::uint32_t state = GetU32(&b[at]);
    if ((state & kRecInUse) == 0) {
      freeSlots.insert(static_cast<std::int64_t>(at));
      continue;
    }
    const int sub = b[at + 16] > highest ? -1 : b[at + 16];
    if (state & kRecArchivedBit) {
      if (sub >= 0) ++counted[static_cast<std::size_t>(sub)].second;
    } else {
      if (sub >= 0) ++counted[static_cast<std::size_t>(sub)].first;
      live[n] = GetF64(&b[at + 24]);
    }
  }
  for (int i = 0; i <= highest; ++i) {
    const std::size_t at = static_cast<std::size_t>(SlotOffset(i) + kCountersOffset);
    EXPECT_EQ(GetI32(&b[at]), counted[static_cast<std::size_t>(i)].first) << "live count of " << i;
    EXPECT_EQ(GetI32(&b[at + 4]), counted[static_cast<std::size_t>(i)].second) << "archived count of " << i;
  }
  // The free list: free slots of the file, each once, as many as counted.
  std::set<std::int64_t> listed;
  for (std::int64_t at = GetU32(&b[162]); at != 0; at = GetU32(&b[static_cast<std::size_t>(at)])) {
    EXPECT_TRUE(freeSlots.count(at)) << "free list names a slot in use or outside the file: " << at;
    if (!freeSlots.count(at) || !listed.insert(at).second) break;
  }
  EXPECT_EQ(listed.size(), GetU32(&b[170]));
  return live;
}
