#include "view/core/viewhost.h"

#include "view/blocks/blocks.h"
#include "view/tools/krzyzconf.h"

namespace {

// The services a view uses while the program has installed none: nothing
// is created, kept or handled.
TViewServicesI& NullServices() {
  static TViewServicesI services;
  return services;
}

TViewServicesI* installed = nullptr;

}  // namespace

TViewServicesI& ViewServices() { return installed != nullptr ? *installed : NullServices(); }

void SetViewServices(TViewServicesI* Services) { installed = Services; }

void TViewServicesI::RemoveViewBlocks(TTvView& View) {
  if (TBlockManager* manager = ExistingBlockManager()) manager->RemoveBlocksOfView(View);
}

void TViewServicesI::RefreshActiveBlock(TTvView& View) {
  if (TBlockManager* manager = ExistingBlockManager()) manager->RefreshActiveBlock();
}

std::int32_t TViewServicesI::CoordinateDecimals() { return KrzyzConf().Decimals; }
