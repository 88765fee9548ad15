/*
 * Builds generated lines, circles and arcs and converts each into the matching styled layer object
 * through ConvertToClass.
 */
#include "objects/kinds/genelements.h"

#include "objects/kinds/layerline.h"

TGLinia::TGLinia(const TRealPoint& A, const TRealPoint& B) {
  SetPoint1(TPointRec{A.X, A.Y, 0.0f});
  SetPoint2(TPointRec{B.X, B.Y, 0.0f});
}

std::unique_ptr<TEGraphObj> TGLinia::CreateNew() const { return std::make_unique<TGLinia>(); }

// The result is a separate object owned by the caller; the generated element itself stays
// unchanged, as the method is const.
std::unique_ptr<TEGraphObj> TGLinia::CreateBaseCopy() const { return ConvertToClass<TDefSpecLinia>(); }

std::unique_ptr<TEGraphObj> TGOkrag::CreateNew() const { return std::make_unique<TGOkrag>(); }

std::unique_ptr<TEGraphObj> TGOkrag::CreateBaseCopy() const { return ConvertToClass<TDefSpecOkrag>(); }

std::unique_ptr<TEGraphObj> TGLuk::CreateNew() const { return std::make_unique<TGLuk>(); }

std::unique_ptr<TEGraphObj> TGLuk::CreateBaseCopy() const { return ConvertToClass<TDefSpecLuk>(); }
