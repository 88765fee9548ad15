// The dynamic type of what a pointer (plain or smart) points to, for tests
// that check which class a factory or a clone made. typeid(*p) on a smart
// pointer calls its operator* inside typeid, which evaluates the call and
// makes the expression look as if it might not be; the reference taken here
// first keeps typeid to an object.
#pragma once

#include <typeinfo>

template <class Pointer>
const std::type_info& DynamicType(const Pointer& P) {
  const auto& object = *P;
  return typeid(object);
}
