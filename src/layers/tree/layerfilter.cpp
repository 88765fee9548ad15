/*
 * Decides object by object whether the elements of a sublayer pass a filter. One shared record
 * carries the data: SetSublayer writes the element's place in the tree into it, FillRecord adds
 * the attributes of the current object, and Match judges the result. ApplyFilter runs this over a
 * whole sublayer through Test, which also colours what passes, while Apply only answers. Start has
 * to come first, because the field mask that Edit works on decides what FillRecord reads.
 */
#include "layers/tree/layerfilter.h"

#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/kinds/linear.h"
#include "objects/saverecord.h"

bool TLayerFiltrI::Start() { return Edit(FieldMask, Kind); }

void TLayerFiltrI::SetSublayer(TPodwarstwa* Sublayer) {
  // FillRecord reads this flag: while a sublayer is known it keeps the two kind flags set below,
  // otherwise it derives them from each object.
  sublayerKnown_ = Sublayer != nullptr;
  record_.LineLayer = record_.TextLayer = false;
  record_.Catalogue.clear();
  record_.LayerName.clear();
  record_.SublayerNumber = 0;
  record_.SublayerName.clear();
  if (Sublayer == nullptr) return;
  const std::uint32_t mask = Sublayer->GetTypeMask();
  record_.LineLayer = (mask & kMaskLine) != 0;
  record_.TextLayer = (mask & kMaskText) != 0;
  record_.SublayerNumber = Sublayer->Number;
  record_.SublayerName = Sublayer->Name;
  TWarstwa* layer = Sublayer->Layer();
  if (layer == nullptr) return;
  record_.LayerName = layer->Name;
  // The catalogue is the nearest one above the layer (groups may lie
  // between them).
  for (TGrupaWarstw* node = layer->Owner; node != nullptr; node = node->Owner) {
    if (auto* catalogue = dynamic_cast<TKatalogWarstw*>(node)) {
      record_.Catalogue = catalogue->Name;
      break;
    }
  }
}

void TLayerFiltrI::FillRecord(const TEGraphObj& Obj) {
  record_.Ident = Obj.GetIdent();
  if ((FieldMask & (kFilterStartPoint | kFilterBothPoints)) != 0) record_.Start = Obj.GetStartPoint3();
  if ((FieldMask & (kFilterEndPoint | kFilterBothPoints)) != 0) record_.End = Obj.GetEndPoint3();
  const bool linear = dynamic_cast<const TLiniowyObj*>(&Obj) != nullptr;
  if (!sublayerKnown_) {
    record_.LineLayer = linear;
    record_.TextLayer = !linear;
  }
  const bool linearFields = linear && (FieldMask & kFilterLinearFields) != 0;
  const bool textFields = !linear && (FieldMask & kFilterTextFields) != 0;
  // Saving the object to a record is skipped when nothing from it is wanted: a mask of 0x100 needs
  // only the start point read above.
  if (!linearFields && !textFields) return;
  ObjectSaveRecord rec;
  Obj.SaveToRecord(rec);
  if (linearFields) {
    record_.LinearKind = rec.GetLineKind();
    record_.LinearSubKind = rec.GetThickness();
    record_.Radius = rec.GetRadius();
    record_.StyleNumber = rec.GetStyleNumber();
    record_.StyleScale = rec.GetWord(kRecMultiplier);
    return;
  }
  record_.TextKind = rec.GetKindByte();
  record_.Text = rec.GetText();
  record_.Height = rec.GetHeight();
  record_.Angle = rec.GetAngle();
  // Two values share the flags: 0x52 gives justification 2 here and decorations 5 below.
  record_.Justification = rec.GetTextFlags() & 0x0F;
  record_.Decorations = rec.GetTextFlags() >> 4;
  if ((FieldMask & kFilterRefPoint) != 0) {
    const TRealPoint anchor = rec.GetAnchor();
    const TSingleVector offset = rec.GetRefOffset();
    record_.RefX = anchor.X + offset.X;
    record_.RefY = anchor.Y + offset.Y;
  }
}

bool TLayerFiltrI::Test(TEGraphObj& Obj) {
  FillRecord(Obj);
  std::uint32_t colour = 0;
  if (!Match(record_, colour)) return false;
  Obj.SetKolor(colour);
  // With "Dodatkowe oznaczenie" the element's start point would join the
  // view's current marker set; the view keeps no marker set yet.
  return true;
}

bool TLayerFiltrI::Apply(TEGraphObj& Obj) {
  FillRecord(Obj);
  std::uint32_t colour = 0;
  return Match(record_, colour);
}

std::uint32_t TLayerFiltrI::GetKindMask() const {
  return static_cast<std::uint32_t>(Kind) & (kMaskText | kMaskLine);
}

bool TLayerFiltrI::ApplyFilter(TPodwarstwa& Sublayer) {
  TGrObjList* list = Sublayer.Objects();
  if (list == nullptr) return false;
  SetSublayer(&Sublayer);
  bool any = false;
  // Test stands left of the || so that it runs, and colours, for each object; with the operands
  // swapped, the first pass would end the testing.
  for (int i = 0; i < list->Count(); ++i)
    if (TEGraphObj* obj = list->Get(i)) any = Test(*obj) || any;
  // Elements tested later on their own are not taken for this sublayer's.
  SetSublayer(nullptr);
  return any;
}
