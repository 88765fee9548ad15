/*
 * Asks the objects manager whether an element is free, opening its databases when a question finds
 * them closed; the destructor closes them only if they were opened here.
 */
#include "exchange/multilayer/elementguard.h"

#include "layers/tree/layertree.h"
#include "shell/document/cadastral.h"
#include "topo/manager/objects.h"

TElementGuard::~TElementGuard() {
  if (!opened_) return;
  try {
    objects_->CloseDatabases(true);
  } catch (...) {
    // The databases close on their own with the view; nothing to add here.
  }
}

bool TElementGuard::MayRemove(TWarstwa& Layer, std::uint32_t Index) {
  if (objects_ == nullptr || Layer.LayerNumber == 0) return true;
  auto* catalogue = dynamic_cast<TKatalogWarstw*>(Layer.Owner);
  if (catalogue == nullptr) return true;
  if (!objects_->DatabasesOpen()) {
    if (auto* manager = dynamic_cast<TObjects*>(objects_)) {
      manager->OpenDatabase();
      // Taken from the state after the call, so an open that failed leaves the destructor nothing
      // to close.
      opened_ = manager->DatabasesOpen();
    }
  }
  return objects_->IsElementFree(catalogue, Layer.LayerNumber, Index);
}
