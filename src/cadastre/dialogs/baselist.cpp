/*
 * Carries group pointers through a dialog's item list: captions and groups go in as pairs, and a
 * selected index comes back out as a group.
 */
#include "cadastre/dialogs/baselist.h"

#include "cadastre/group/lotsdb.h"
#include "platform/gui/controls/controls_strings.h"

TLotsBaseList LotsBaseList(TLotsDB* Main, const std::vector<TLotsDB*>& Extra, const std::vector<TLotsDB*>& Contours) {
  TLotsBaseList list;
  if (Main != nullptr) list.push_back({kMainBaseCaption, Main});
  for (const std::vector<TLotsDB*>* kind : {&Extra, &Contours})
    for (TLotsDB* group : *kind)
      if (group != nullptr) list.push_back({group->GroupName(), group});
  return list;
}

void FillBaseItems(platform::TStrings& Items, const TLotsBaseList& List) {
  Items.Clear();
  for (const TLotsBaseEntry& entry : List) Items.Add(entry.Caption, entry.Group);
}

TLotsDB* BaseOfItem(const platform::TStrings& Items, int Index) {
  if (Index < 0 || Index >= Items.Count()) return nullptr;
  // The cast is unchecked, so Items must have been filled by FillBaseItems, which stores TLotsDB
  // pointers as the objects.
  return static_cast<TLotsDB*>(Items.Objects(Index));
}
