/*
 * Decides whether a bulk change of a base may start, and itself tells the user why not, so a
 * caller only has to stop on false.
 */
#include "parcels/maintenance/baserights.h"

#include "cadbase/database.h"
#include "foundation/users/users.h"
#include "platform/gui/forms/dialogs.h"

bool MayChangeBase(const TDataBase& Base, const char* ReadOnlyCaption, TBaseRights Needed) {
  const auto refuse = [](const char* Text, const char* Caption) {
    platform::MessageBox(Text, Caption, platform::MB_OK | platform::MB_ICONERROR);
    return false;
  };
  if (Base.ReadOnly) return refuse(kBaseReadOnlyText, ReadOnlyCaption);
  if (!UserManager().UserHasRight(Base.ClientId, kRightModifyParcelBase)) return refuse(kNoModifyBaseRightText, "");
  // The special right is looked up only when Needed asks for it; Modify alone skips this test.
  if (Needed == TBaseRights::ModifyAndSpecial && !UserManager().UserHasRight(Base.ClientId, kRightSpecialParcelBase))
    return refuse(kNoSpecialBaseRightText, "");
  return true;
}
