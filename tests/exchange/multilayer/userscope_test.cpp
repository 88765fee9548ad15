// The user a database stamps its records with, changed for a while by a
// scope object: records written meanwhile carry the scope's user, and the
// database has its own user back when the scope ends, whether it ends
// normally or by an exception; a base that keeps a fixed user is refused.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/scratch_folder.h"
#include "exchange/multilayer/multilayer_fixture.h"
#include "layers/store/bazai.h"

namespace userscope_test {

using multilayer_fixture::Linear;
using multilayer_fixture::TScratchDatabase;

TEST(LayerUserScopeTest, StampsWhileItLivesAndRestoresOnEveryPath) {
  ScratchFolder scratch;
  TScratchDatabase db(scratch.Path(), 7);
  ILayerBase& base = db.Base();
  std::int64_t stamped = 0;
  {
    TLayerUserScope scope(65534);
    EXPECT_TRUE(scope.Add(base));
    EXPECT_TRUE(scope.Add(base));  // once only: the restore gives 7, not 65534
    stamped = db.Add(db.Drogi(), Linear(0, 1, 1, 2, 2));
  }
  EXPECT_EQ(base.UserNumber(), 7);
  EXPECT_EQ(db.UsersOf(db.Drogi(), stamped).Creator, 65534);
  EXPECT_EQ(db.UsersOf(db.Drogi(), db.Add(db.Drogi(), Linear(0, 3, 3, 4, 4))).Creator, 7);

  try {
    TLayerUserScope scope(65534);
    scope.Add(base);
    throw std::runtime_error("przerwane");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(base.UserNumber(), 7);
}

TEST(LayerUserScopeTest, FixedUserIsRefused) {
  class TFixed : public ILayerBase {
   public:
    std::uint16_t UserNumber() const override { return 3; }
    bool IsReadOnly() const override { return false; }
    bool CanExport() const override { return true; }
  } fixed;
  TLayerUserScope scope(65534);
  EXPECT_FALSE(scope.Add(fixed));
  EXPECT_EQ(fixed.UserNumber(), 3);
}

}  // namespace userscope_test
