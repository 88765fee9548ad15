/*
 * Builds and arms the edit tool for a graphic object and passes style, text and symbol edits on to
 * the modal dialogs. MakeEditTool picks the tool class, hands it the object if that is to be
 * owned, then binds sublayer, drawing parameters and template; the point callback later sends the
 * object back through ReinsertAtIndex. That callback keeps a plain pointer to the object, so one
 * that is not owned must outlive the tool.
 */
#include "objtools/dialogs/objeditors.h"

#include <utility>

#include "drawing/drawparams.h"
#include "drawing/realcanvas.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/linear.h"
#include "objtools/tools/edittools.h"
#include "objtools/dialogs/objdialogs.h"
#include "objtools/tools/textedit.h"

namespace {

// OnPoint moves into the one tool that is made. A Kind outside the cases gives null, which
// MakeEditTool passes on as an empty result.
std::unique_ptr<TEditGraphObjKrzyz> MakeTool(TEditToolKind Kind, TKrzyzPointEvent OnPoint) {
  switch (Kind) {
    case TEditToolKind::Line: return std::make_unique<TEditLine>(0, std::move(OnPoint));
    case TEditToolKind::Arc: return std::make_unique<TEditLuk>(0, std::move(OnPoint));
    case TEditToolKind::Circle: return std::make_unique<TEditOkrag>(0, std::move(OnPoint));
    case TEditToolKind::Point: return std::make_unique<TEditPunkt>(0, std::move(OnPoint));
    case TEditToolKind::Text:
    case TEditToolKind::Fraction:
    case TEditToolKind::Symbol:
      return MakeTextEditTool(Kind, std::move(OnPoint));
  }
  return nullptr;
}

}  // namespace

TEditToolPtr TObjectEditors::MakeEditTool(TEditToolKind Kind, TLinTextObj& Obj,
                                          IPodwarstwa* Sublayer, int Index,
                                          TRealCanvas& Canvas, std::int32_t Colour,
                                          bool OwnObject) {
  TLinTextObj* obj = &Obj;
  // The object puts itself back with the tool as its site; from then on the
  // sublayer holds it, so the tool must not free it any more.
  TKrzyzPointEvent onPoint = [obj](TKrzyz* Sender) {
    auto* tool = dynamic_cast<TEditGraphObjKrzyz*>(Sender);
    if (tool == nullptr) return false;
    const bool r = obj->ReinsertAtIndex(*tool);
    // Ownership is dropped only when the edit index is -2 after the reinsertion and the tool still
    // owns this very object; otherwise it stays as it was.
    if (tool->EditIndex() == -2 && tool->OwnedObject() == obj) tool->OwnObject(nullptr);
    return r;
  };
  std::unique_ptr<TEditGraphObjKrzyz> tool;
  try {
    tool = MakeTool(Kind, std::move(onPoint));
  } catch (...) {
    // No tool owns the object yet, so an owned one is freed here before the error goes on.
    if (OwnObject) FreeGraphObj(obj);
    throw;
  }
  if (!tool) {
    if (OwnObject) FreeGraphObj(obj);
    return nullptr;
  }
  // From here the tool frees an owned object, also when a step below raises.
  if (OwnObject) tool->OwnObject(obj);
  tool->OnBackspace = [](TKrzyz*, std::int32_t) {};
  tool->SetEditIndex(Index);
  tool->EditLayer = Sublayer;
  tool->Sublayer = dynamic_cast<TWarstwaOgolna*>(Sublayer);
  tool->Params = Canvas.CreateDrawParams();
  // Without a TWarstwaOgolna sublayer the parameters stay as the canvas made them.
  if (tool->Sublayer != nullptr && tool->Params) tool->Sublayer->PrepareTextParams(tool->Params.get());
  tool->SetTemplate(obj);
  if (auto* sub = dynamic_cast<TPodwarstwa*>(Sublayer); sub != nullptr) sub->ConfigureNewObjectTool(*tool);
  obj->SetKolor(static_cast<std::uint32_t>(Colour));
  obj->SetDefaultColor(true);
  return EditToolOwner(std::move(tool));
}

bool TObjectEditors::EditLineStyle(TLineStyleEditValues& V, IPodwarstwa* Sublayer) {
  // A null Sublayer, or one of another kind, gives a null node; both sublayer fields of V are
  // overwritten in either case.
  const auto* node = dynamic_cast<const TWarstwaOgolna*>(Sublayer);
  V.SublayerLineDef = SublayerLineDefOf(node);
  V.SublayerThick = SublayerDrawsThick(node);
  return RunLiniaEditD(V);
}

bool TObjectEditors::EditText(bool Fraction, TTextEditValues& V) { return RunNapisEditD(Fraction, V); }

bool TObjectEditors::EditSymbol(TSymbolEditValues& V) { return RunSymbolEditD(V); }

void RegisterObjectEditors() {
  static TObjectEditors editors;
  SetObjectEditors(&editors);
}
