// The list window's check boxes as the columns of the object list.
#include <gtest/gtest.h>

#include "platform/gui/controls/controls_std.h"
#include "topo/database/objectdb_fixture.h"
#include "topo/windows/listcolumns.h"
#include "topo/windows/objectlistwnd.h"

namespace listcolumns_test {

// Builds the list window without showing it and reads its check boxes through ListColumnsOf twice,
// first as the window opens, then with each box inverted, so every column flag is seen both on and
// off.
TEST_F(ObjectDbTest, ListColumnsFollowTheCheckBoxes) {
  Open();
  ObjectListFolder().clear();
  auto window = platform::MakeForm<TObjectListWnd>(*objects);
  TObjectListColumns c = ListColumnsOf(*window);
  EXPECT_TRUE(c.Code && c.Identifier);
  // Joined with ||, so a single one of these eleven flags being set fails the check.
  EXPECT_FALSE(c.BaseType || c.Source || c.Created || c.Modified || c.ObjectType || c.Area || c.Volume || c.Param1 ||
               c.Param2 || c.Param3 || c.ParamNames);
  for (platform::TCheckBox* box : {window->Code, window->IDf}) box->SetChecked(false);
  for (platform::TCheckBox* box : {window->DBType, window->From, window->CreateDate, window->ModyficationDate,
                                   window->ObjType, window->Area, window->Kub, window->Param1, window->Param2,
                                   window->Param3, window->ParamName})
    box->SetChecked(true);
  // The boxes have changed since the first reading, so the columns are taken from the window
  // again.
  c = ListColumnsOf(*window);
  EXPECT_FALSE(c.Code || c.Identifier);
  // Joined with && this time: one flag left unset is enough to fail.
  EXPECT_TRUE(c.BaseType && c.Source && c.Created && c.Modified && c.ObjectType && c.Area && c.Volume && c.Param1 &&
              c.Param2 && c.Param3 && c.ParamNames);
}

}  // namespace listcolumns_test
