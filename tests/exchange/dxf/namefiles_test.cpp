#include "exchange/dxf/namefiles.h"

#include <gtest/gtest.h>

TEST(DxfNameFiles, EmptyNameGivesEmptyTable) {
  TStrSOList table;
  EXPECT_TRUE(TSymbolTrans::LoadFile(table, ""));
  EXPECT_EQ(table.Count(), 0);
}
