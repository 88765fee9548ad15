/*
 * Keeps one maker for the whole program and calls it for each block filter; a maker not installed,
 * or one returning null, raises EInternalError.
 */
#include "view/blocks/blockfilter.h"

#include <utility>

#include "foundation/errors.h"

namespace {

TLayerFiltrBlockMaker& Maker() {
  static TLayerFiltrBlockMaker maker;
  return maker;
}

}  // namespace

void SetLayerFiltrBlockMaker(TLayerFiltrBlockMaker Value) { Maker() = std::move(Value); }

std::unique_ptr<TLayerFiltrI> MakeLayerFiltrBlock() {
  if (!Maker()) throw EInternalError("Brak filtra warstw bloku");
  std::unique_ptr<TLayerFiltrI> filter = Maker()();
  if (!filter) throw EInternalError("Brak filtra warstw bloku");
  return filter;
}
