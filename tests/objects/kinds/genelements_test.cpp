// Generated elements become the layer objects that draw in their sublayer's
// style, keeping their geometry and identifier.
#include "objects/kinds/genelements.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/dynamic_type.h"
#include "objects/kinds/layerline.h"

namespace {

// Builds elements from hand-filled records, from points and by default construction, then checks
// two ways of copying them: CreateBaseCopy has to change the class, Clone has to keep it. Rec sets
// the record field by field, and the element's class decides what the numbers mean: a line reads
// two points, a circle takes X1, Y1 as centre and R as radius, an arc uses both points and a
// signed R.
TElementRecord Rec(double X1, double Y1, double X2, double Y2, double R, std::uint8_t Type) {
  TElementRecord rec;
  rec.X1 = X1;
  rec.Y1 = Y1;
  rec.X2 = X2;
  rec.Y2 = Y2;
  rec.R = R;
  rec.Type = Type;
  return rec;
}

TEST(GeneratedElements, BaseCopyIsTheSublayerStyledObjectWithTheSameGeometryAndIdent) {
  TGLinia line(Rec(1, 2, 3, 4, 0, kElemLine));
  TGOkrag circle(Rec(5, 6, 0, 0, 7, kElemCircle));
  TGLuk arc(Rec(1, 1, 3, 1, -2, kElemArc));
  line.SetIdent(11);
  circle.SetIdent(12);
  arc.SetIdent(13);

  const std::unique_ptr<TEGraphObj> l = line.CreateBaseCopy();
  const std::unique_ptr<TEGraphObj> c = circle.CreateBaseCopy();
  const std::unique_ptr<TEGraphObj> a = arc.CreateBaseCopy();

  // Exactly the plain styled classes: not the elements, not special lines.
  EXPECT_EQ(DynamicType(l), typeid(TDefSpecLinia));
  EXPECT_EQ(DynamicType(c), typeid(TDefSpecOkrag));
  EXPECT_EQ(DynamicType(a), typeid(TDefSpecLuk));

  // These static_casts rely on the exact dynamic types compared above.
  const auto& ll = static_cast<const TDefSpecLinia&>(*l);
  EXPECT_EQ(ll.Point1(), (TPointRec{1, 2, 0}));
  EXPECT_EQ(ll.Point2(), (TPointRec{3, 4, 0}));
  const auto& cc = static_cast<const TDefSpecOkrag&>(*c);
  EXPECT_EQ(cc.Centre, (TPointRec{5, 6, 0}));
  EXPECT_EQ(cc.Radius, 7);
  const auto& aa = static_cast<const TDefSpecLuk&>(*a);
  EXPECT_EQ(aa.Point1(), (TPointRec{1, 1, 0}));
  EXPECT_EQ(aa.Point2(), (TPointRec{3, 1, 0}));
  // The sign of an arc's radius is part of its geometry, so -2 has to come through as -2, not 2.
  EXPECT_EQ(aa.Radius, -2);

  EXPECT_EQ(l->GetIdent(), 11u);
  EXPECT_EQ(c->GetIdent(), 12u);
  EXPECT_EQ(a->GetIdent(), 13u);
  // New layer objects: never stored, owned by nobody yet.
  for (const TEGraphObj* o : {l.get(), c.get(), a.get()}) {
    EXPECT_EQ(o->GetIndex(), 0u);
    EXPECT_TRUE(o->IsUnowned());
  }
}

TEST(GeneratedElements, ClonesStayGeneratedElements) {
  TGLinia line(TRealPoint{0, 0}, TRealPoint{0, 5});
  const std::unique_ptr<TEGraphObj> copy = line.Clone();
  EXPECT_EQ(DynamicType(copy), typeid(TGLinia));
  EXPECT_EQ(static_cast<const TGLinia&>(*copy).Point2(), (TPointRec{0, 5, 0}));
  // The source elements here are temporaries, so the clones are checked as independent objects of
  // default-constructed elements.
  EXPECT_EQ(DynamicType(TGOkrag().Clone()), typeid(TGOkrag));
  EXPECT_EQ(DynamicType(TGLuk().Clone()), typeid(TGLuk));
}

}  // namespace
