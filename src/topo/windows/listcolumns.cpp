/*
 * Turns the check boxes of the object list window into the column choices of a list, one box for
 * each column.
 */
#include "topo/windows/listcolumns.h"

#include "platform/gui/controls/controls_std.h"
#include "topo/windows/objectlistwnd.h"

TObjectListColumns ListColumnsOf(const TObjectListWnd& Window) {
  // The null test comes first, so a box the window lacks counts as unchecked.
  const auto on = [](const platform::TCheckBox* Box) { return Box != nullptr && Box->Checked(); };
  TObjectListColumns c;
  c.Code = on(Window.Code);
  c.BaseType = on(Window.DBType);
  c.Identifier = on(Window.IDf);
  c.Source = on(Window.From);
  c.Created = on(Window.CreateDate);
  c.Modified = on(Window.ModyficationDate);
  c.ObjectType = on(Window.ObjType);
  c.Area = on(Window.Area);
  c.Volume = on(Window.Kub);
  c.Param1 = on(Window.Param1);
  c.Param2 = on(Window.Param2);
  c.Param3 = on(Window.Param3);
  c.ParamNames = on(Window.ParamName);
  return c;
}
