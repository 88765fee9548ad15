/*
 * Keeps one program-wide window maker in a function-local static, empty until set; the setter
 * replaces it whole.
 */
#include "view/tools/eleminfo.h"

#include <utility>

#include "objects/infownd.h"

namespace eleminfo {

TElementInfoMaker& Maker() {
  static TElementInfoMaker maker;
  return maker;
}

}  // namespace eleminfo

const TElementInfoMaker& ElementInfoMaker() { return eleminfo::Maker(); }

void SetElementInfoMaker(TElementInfoMaker Maker) { eleminfo::Maker() = std::move(Maker); }
