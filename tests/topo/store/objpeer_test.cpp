// Two workstations on one objects database: the second is the helper
// program objpeer (helpers/objpeer.cpp).
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "common/peer_process.h"
#include "store_fixture.h"

namespace {

// The events of a lock wait, recorded from whichever thread meets them.
std::mutex gEventGuard;
std::vector<std::string> gEvents;

void Record(const std::string& event) {
  std::lock_guard<std::mutex> lock(gEventGuard);
  gEvents.push_back(event);
}

bool Seen(const std::string& event) {
  std::lock_guard<std::mutex> lock(gEventGuard);
  return std::find(gEvents.begin(), gEvents.end(), event) != gEvents.end();
}

void AddObjects(TObjectStore& store, int count) {
  for (int i = 1; i <= count; ++i) {
    TObjectRecord r;
    r.Code = i % 2 ? "DOM" : "DROGA";
    r.BaseType = i % 2 ? "~BUD" : "~";
    r.Identifier = std::to_string(i);
    r.Modified = 0x5021;
    std::int32_t n = 0;
    ASSERT_TRUE(store.AddObject(r, n));
    const TElementEntry e[] = {{1, static_cast<std::uint32_t>(i), 0}};
    ASSERT_TRUE(store.AddElements(n, ElementList, e));
  }
}

}  // namespace

class ObjectPeerTest : public ObjectStoreTest {};

// A record the other workstation holds locked reads with status 2, and a
// rebuilt index still holds it: it is being edited, not gone.
TEST_F(ObjectPeerTest, ARecordLockedElsewhereReadsStatusTwoAndStaysIndexed) {
  {
    auto store = Created(true);
    AddObjects(*store, 3);
  }
  PeerProcess peer(HELPER_OBJPEER);
  ASSERT_EQ(peer.Ask("open " + Dir()), "ok 0");
  ASSERT_EQ(peer.Ask("lockrecord 2"), "ok 1");
  ASSERT_TRUE(platform::DeleteFile(PathOf(ObjectIndex3Name)));
  auto store = Opened(true);
  ASSERT_EQ(store->Error, 0);
  EXPECT_EQ(phases_, std::vector<std::string>{"Indeksowanie bazy obiektów (2/4)..."});
  TObjectRecord r;
  ASSERT_TRUE(store->ReadObject(2, r));
  EXPECT_EQ(r.Status, DBRecLockedElsewhere);
  EXPECT_EQ(r.Identifier, "2");
  ASSERT_TRUE(store->ReadObject(1, r));
  EXPECT_EQ(r.Status, DBRecInUse);
  const auto keys = Keys(store->ObjectIndex3);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[2], (std::pair<std::string, std::int32_t>{"DROGA", 2}));
}

// The peer holds the whole region through ELEMENTY.1: a read of OBIEKTY.3
// here waits for it (the engine's wait begins), then proceeds once the peer
// releases.
TEST_F(ObjectPeerTest, AHoldThroughElements1MakesAReadOfObjects3Wait) {
  {
    auto store = Created(true);
    AddObjects(*store, 4);
  }
  PeerProcess peer(HELPER_OBJPEER);
  ASSERT_EQ(peer.Ask("open " + Dir()), "ok 0");
  auto store = Opened(true);
  ASSERT_EQ(store->Error, 0);
  ASSERT_EQ(peer.Ask("hold-elements"), "ok 0");
  {
    std::lock_guard<std::mutex> lock(gEventGuard);
    gEvents.clear();
  }
  DBWaitCursor = [](bool show) { Record(show ? "wait" : "granted"); };
  std::int32_t rec = 0;
  std::thread reader([&] {
    std::string key = IndexKey("DROGA");
    SearchKey(store->ObjectIndex3, rec, key);
    Record("read");
  });
  // Bounded: the reader meets the held region at once on a sound build.
  for (int i = 0; i < 30000 && !Seen("wait") && !Seen("read"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Record("release");
  EXPECT_EQ(peer.Ask("release-elements"), "ok 0");
  reader.join();
  DBWaitCursor = nullptr;
  EXPECT_EQ(gEvents, (std::vector<std::string>{"wait", "release", "granted", "read"}));
  EXPECT_EQ(rec, 2);
}

// A workstation killed while rebuilding OBIEKTY.2 leaves no index of that
// name: the next opening rebuilds it and finds every record.
TEST_F(ObjectPeerTest, APeerKilledWhileReindexingLeavesTheIndexToBeRebuilt) {
  {
    auto store = Created(false);  // written alone: no flush at every transaction
    AddObjects(*store, 300);
  }
  ASSERT_TRUE(platform::DeleteFile(PathOf(ObjectIndex2Name)));
  {
    PeerProcess peer(HELPER_OBJPEER);
    peer.Send("reindex-die 2 " + Dir());
    EXPECT_EQ(peer.Read(), "eof");
  }
  EXPECT_FALSE(platform::FileExists(PathOf(ObjectIndex2Name)));
  EXPECT_TRUE(platform::FileExists(PathOf(ObjectIndex2Name) + ObjRebuildSuffix)) << "died while building";
  auto store = Opened(true);
  ASSERT_EQ(store->Error, 0);
  EXPECT_EQ(phases_, std::vector<std::string>{"Indeksowanie bazy obiektów (1/4)..."});
  EXPECT_EQ(Keys(store->ObjectIndex2).size(), 300u);
  EXPECT_FALSE(platform::FileExists(PathOf(ObjectIndex2Name) + ObjRebuildSuffix));
}
