/*
 * Keeps one pointer to the registered editors, null until set, and turns its absence into an
 * exception for callers that need them.
 */
#include "objects/interfaces/edittoolsi.h"

#include "foundation/errors.h"

namespace {
IObjectEditors* gEditors = nullptr;
}  // namespace

IObjectEditors* ObjectEditors() { return gEditors; }

void SetObjectEditors(IObjectEditors* Editors) { gEditors = Editors; }

IObjectEditors& RequireObjectEditors(const char* Operation) {
  if (gEditors == nullptr) throw ENotImplemented(Operation);
  return *gEditors;
}
