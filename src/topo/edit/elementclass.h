// The classes of map elements that the edit of an object tells apart: a
// symbol, a text, a line, anything else. A symbol is tested before a text,
// since a symbol is a kind of text.
//
// Plain functions without state; the element belongs to its sublayer. GUI
// thread, like the layer tree the elements come from.
#pragma once

#include "objects/grobj.h"
#include "objects/kinds/linear.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"

enum class TElementClass { Symbol, Text, Line, Other };

inline TElementClass ElementClassOf(const TEGraphObj& Object) {
  if (dynamic_cast<const TGrSymbol*>(&Object) != nullptr) return TElementClass::Symbol;
  if (dynamic_cast<const TNapis*>(&Object) != nullptr) return TElementClass::Text;
  if (dynamic_cast<const TLiniowyObj*>(&Object) != nullptr) return TElementClass::Line;
  return TElementClass::Other;
}
