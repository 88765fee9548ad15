// The first layer of a layer group, depth first: the tests of the windows
// that open a database set look at the layer a set's first catalogue holds.
// Any thread that owns the tree.
#pragma once

#include "layers/tree/layertree.h"

inline TWarstwa* FirstLayer(TGrupaWarstw& Group) {
  for (int i = 0; i < Group.GetCount(); ++i) {
    if (auto* layer = dynamic_cast<TWarstwa*>(Group.GetItem(i))) return layer;
    if (auto* inner = dynamic_cast<TGrupaWarstw*>(Group.GetItem(i)))
      if (TWarstwa* found = FirstLayer(*inner)) return found;
  }
  return nullptr;
}
