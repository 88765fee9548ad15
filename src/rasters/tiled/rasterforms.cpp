/*
 * Keeps one atomic pointer to the installed forms; while it is null, callers get the null object.
 */
#include "rasters/tiled/rasterforms.h"

#include <atomic>

namespace {

TNullRasterForms gNullForms;
std::atomic<TRasterFormsI*> gForms{nullptr};

}  // namespace

void SetRasterForms(TRasterFormsI* Forms) { gForms.store(Forms); }

TRasterFormsI& RasterForms() {
  TRasterFormsI* forms = gForms.load();
  return forms != nullptr ? *forms : gNullForms;
}
