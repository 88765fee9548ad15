// The drawing of a hatched-area set.
#include <mutex>
#include <shared_mutex>

#include "fills/layers/filledarea.h"
#include "fills/layers/fillsession.h"

void TFilledArea::Draw(TRealCanvas& Canvas) {
  if (!Visible.load() || !Loaded.load()) return;
  // No change of the slots or the polygons while the set is drawn.
  std::shared_lock lock(drawLock_);
  TFillDrawing drawing(Canvas);
  if (!drawing.Ready()) return;
  for (const auto& p : Polygons) {
    if (!drawing.MayShow(p->Extent)) continue;
    // Slots come from files: one outside the tables is an unused slot.
    const std::int64_t colour = p->ColourSlot < ColourSlots.size() ? ColourSlots[p->ColourSlot].Colour : -1;
    const std::int32_t style = p->StyleSlot < StyleSlots.size() ? StyleSlots[p->StyleSlot] : -1;
    drawing.Polygon(colour, style, p->Extent, p->Points);
  }
}
