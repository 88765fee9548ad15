// A scratch catalogue directory for the objects store tests, a message box
// that records what was shown and answers from a queue, and the keys an
// index holds, in order.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/store/objectstore.h"

// Tests build a store through Make, which hands it callbacks writing into the fixture's own
// members, so a test can script answers beforehand and check messages and progress captions
// afterwards. Created and Opened both go through Make, and the latter asks nothing in advance. The
// callbacks hold the fixture's address, so a store must not call them once the fixture is gone.
struct ShownMessage {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
};

class ObjectStoreTest : public ::testing::Test {
protected:
  // The database status is global, so a failure left by one test would otherwise show in the next.
  void SetUp() override {
    platform::EnsureApplication();
    DBErrorCode = 0;
    DBOk = true;
  }

  std::string Dir() const { return folder_.Path() + "/"; }
  std::string PathOf(const char* name) const { return folder_ / name; }

  TObjectStoreNeighbours Neighbours() {
    TObjectStoreNeighbours n;
    n.MessageBox = [this](const std::string& text, const std::string& caption, unsigned flags) {
      shown_.push_back({text, caption, flags});
      // An unscripted question is answered no: with only IDYES queued, the first box gets IDYES
      // and the second IDNO.
      if (answers_.empty()) return platform::IDNO;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    n.ProgressShown = [this](TProgressWnd& wnd) { phases_.push_back(wnd.Caption()); };
    return n;
  }

  std::unique_ptr<TObjectStore> Make(bool multiUser = false) {
    return std::make_unique<TObjectStore>(Dir(), "Sytuacja", multiUser, Neighbours());
  }

  // A new store made through the creation question.
  std::unique_ptr<TObjectStore> Created(bool multiUser = false) {
    // Goes to the back of the queue, so answers a test queued earlier are used first.
    answers_.push_back(platform::IDYES);
    auto store = Make(multiUser);
    EXPECT_EQ(store->Open(), 0);
    // Drops what creation recorded, so tests see only later messages and phases.
    shown_.clear();
    phases_.clear();
    return store;
  }

  // The result of Open is not checked here, which lets a test open a store that fails.
  std::unique_ptr<TObjectStore> Opened(bool multiUser = false) {
    auto store = Make(multiUser);
    store->Open();
    return store;
  }

  static TObjectRecord Object(const std::string& code, const std::string& baseType, const std::string& id) {
    TObjectRecord r;
    r.Code = code;
    r.BaseType = baseType;
    r.Identifier = id;
    r.ObjectType = ObjectArea;
    r.Modified = 0x5021;
    return r;
  }

  // Every (key bytes, record) pair of an index, in index order.
  static std::vector<std::pair<std::string, std::int32_t>> Keys(TIndexFile& index) {
    std::vector<std::pair<std::string, std::int32_t>> keys;
    // Depth zero makes the walk start from the first key, wherever the index stood.
    index.PathDepth = 0;
    std::string key;
    std::int32_t rec = 0;
    for (;;) {
      NextKey(index, rec, key);
      // The end of the index and an error both stop the walk, so an error yields a shorter list;
      // the status stays set for the caller.
      if (!DBOk || DBErrorCode != 0) break;
      keys.emplace_back(KeyBytes(key), rec);
    }
    return keys;
  }

  ScratchFolder folder_;
  std::deque<int> answers_;
  std::vector<ShownMessage> shown_;
  std::vector<std::string> phases_;
};
