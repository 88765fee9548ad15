#include "fills/sources/fillbyobjects.h"

#include <utility>

#include "fills/layers/filledarea.h"
#include "fills/sources/fillbyfilter.h"
#include "foundation/geometry/extent.h"
#include "platform/gui/forms/dialogs.h"

namespace fillbyobjects {

// One object's polygon with the given slots (TFillWnd's AddObjectPolygon).
void AddObjectPolygon(TObjectsFillSourceI& Source, std::int32_t Number, std::uint16_t ColourSlot,
                      std::uint16_t StyleSlot, TFilledArea& Set) {
  std::vector<TRealPoint> outline;
  std::string code;
  std::string ident;
  if (!Source.ObjectOutline(Number, outline, code, ident)) return;
  std::vector<TFillPoint> points;
  points.reserve(outline.size());
  TExtent extent;
  ClearExtent(extent);
  for (const TRealPoint& p : outline) {
    points.push_back({p.Y, p.X});
    ExtentAddPoint(extent, p.X, p.Y);
  }
  const TPolygonExtent polygonExtent{extent.MinY, extent.MaxY, extent.MinX, extent.MaxX};
  Set.AddPolygon(ColourSlot, StyleSlot, polygonExtent, std::move(points), {}, code + '\x01' + ident);
}

// A selected object checked first (TFillWnd's CheckObjectForFill): with a
// filter its element record must exist and the filter let it through; then
// every area object of its tree gets its polygon with the object's slots.
void CheckObjectForFill(TObjectsFillSourceI& Source, TFillFilterI* Filter, std::int32_t Number, TFilledArea& Set) {
  std::string text;
  if (Filter != nullptr && (!Source.ElementExists(Number) || !Source.ObjectText(Number, Filter->Mask, text))) return;
  std::uint16_t colourSlot = 0;
  std::uint16_t styleSlot = 0;
  if (!RecordSlots(Set, Filter, text, colourSlot, styleSlot)) return;
  Source.ReadObjectTree(Number, [&](std::int32_t Node) { AddObjectPolygon(Source, Node, colourSlot, styleSlot, Set); });
}

}  // namespace fillbyobjects

bool FillObjects(const std::vector<TObjectsFillSourceI*>& Sources, const TObjectsFillChoice& Choice,
                 TFillFilterI* Filter, std::int32_t Style, std::uint32_t Colour, TFilledArea& Set) {
  std::vector<TObjectsFillSourceI*> chosen;
  for (TObjectsFillSourceI* source : Sources)
    if (source != nullptr && (Choice.Name.empty() || source->Name() == Choice.Name)) chosen.push_back(source);
  if (!Choice.Name.empty() && chosen.empty()) return false;
  if (!StartFill(Set, Filter, Colour, Style)) return false;
  // Without a filter and with neither code nor type every object selected
  // is taken as it is.
  const bool direct = Filter == nullptr && Choice.Code.empty() && Choice.Type.empty();
  bool selected = true;
  for (TObjectsFillSourceI* source : chosen) {
    selected = source->SelectObjects(Choice.Code, Choice.Type, Choice.Id, [&](std::int32_t Number) {
      if (direct)
        fillbyobjects::AddObjectPolygon(*source, Number, kFillDialogColourSlot, kFillDialogStyleSlot, Set);
      else
        fillbyobjects::CheckObjectForFill(*source, Filter, Number, Set);
    }) && selected;
  }
  if (!selected) platform::MessageBox(kObjectsLockFailedText, "", platform::MB_OK | platform::MB_ICONERROR);
  return selected;
}
