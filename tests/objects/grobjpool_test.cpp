// Graphic objects in their pool: made and freed by their owners in any
// order, on any thread, through the classes' own operator new and delete.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/containers/slabpool.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/point.h"
#include "objects/kinds/texts.h"

namespace {

// A line whose constructor fails on request: the memory taken for it must
// go back (the class's operator delete with the same size).
class TFailingLine : public TLinia {
 public:
  explicit TFailingLine(bool Fail) {
    if (Fail) throw std::runtime_error("konstruktor");
  }
  std::unique_ptr<TEGraphObj> CreateNew() const override { return std::make_unique<TFailingLine>(false); }
};

// One object of several classes (and sizes), with what it must still hold.
struct TMade {
  TEGraphObj* obj;
  int i;
};

TEGraphObj* Make(int I) {
  const double x = I, y = 2.0 * I;
  switch (I % 5) {
    case 0:
      return new TLinia(TRealPoint{x, y}, TRealPoint{x + 1, y + 1});
    case 1:
      return new TLuk(TPointRec{x, y, 0}, TPointRec{x + 2, y, 0}, 3.0);
    case 2:
      return new TOkrag(TPointRec{x, y, 0}, 1.5);
    case 3:
      // A text longer than a string keeps in place: its own heap block.
      return new TWysKatNapis(TRealPoint{x, y}, "Działka ewidencyjna nr " + std::to_string(I), 2.5, 0, false, 0.5f);
    default:
      return new TPunkt(TRealPoint{x, y});
  }
}

void ExpectIntact(const TMade& M) {
  const double x = M.i, y = 2.0 * M.i;
  switch (M.i % 5) {
    case 0: {
      auto* l = dynamic_cast<TLinia*>(M.obj);
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->P1.X, x);
      EXPECT_EQ(l->P2.Y, y + 1);
      break;
    }
    case 1: {
      auto* a = dynamic_cast<TLuk*>(M.obj);
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->P2.X, x + 2);
      EXPECT_EQ(a->Radius, 3.0);
      break;
    }
    case 2: {
      auto* c = dynamic_cast<TOkrag*>(M.obj);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->Centre.Y, y);
      break;
    }
    case 3: {
      auto* t = dynamic_cast<TWysKatNapis*>(M.obj);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->Text, "Działka ewidencyjna nr " + std::to_string(M.i));
      EXPECT_EQ(t->Angle, 0.5f);
      break;
    }
    default: {
      auto* p = dynamic_cast<TPunkt*>(M.obj);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->Position.X, x);
      break;
    }
  }
}

std::vector<std::size_t> Sizes() {
  return {sizeof(TLinia), sizeof(TLuk), sizeof(TOkrag), sizeof(TWysKatNapis), sizeof(TPunkt)};
}

std::vector<std::size_t> LiveBySize() {
  std::vector<std::size_t> live;
  for (std::size_t s : Sizes()) live.push_back(GraphObjPool().LiveSlots(s));
  return live;
}

// Objects of five classes made in turn and let go in a shuffled order, some
// by the list alone, some by the list and then the undo history (the last
// owner frees): the others keep their fields, and every slot goes back.
TEST(GraphObjPoolTest, ObjectsOfSeveralClassesFreedByTheirLastOwnerInAnyOrder) {
  const std::vector<std::size_t> before = LiveBySize();
  std::vector<TMade> made;
  for (int i = 0; i < 5000; ++i) {
    TEGraphObj* obj = Make(i);
    obj->MarkInList();
    if (i % 3 == 0) obj->MarkUndoRef(true);
    made.push_back({obj, i});
  }
  if constexpr (kGraphObjPooled) {
    const std::vector<std::size_t> during = LiveBySize();
    // Classes of one size share their slots: count by size.
    std::vector<std::size_t> expected = before;
    const std::vector<std::size_t> sizes = Sizes();
    for (int k = 0; k < 5; ++k)
      for (std::size_t j = 0; j < sizes.size(); ++j)
        if (sizes[j] == sizes[static_cast<std::size_t>(k)]) expected[j] += 1000;
    EXPECT_EQ(during, expected);
  }

  std::mt19937 rng(38);
  std::shuffle(made.begin(), made.end(), rng);
  const std::size_t half = made.size() / 2;
  // The list lets go of the first half: those the undo history holds stay.
  std::vector<TMade> held;
  for (std::size_t k = 0; k < half; ++k) {
    TEGraphObj::UnmarkInList(made[k].obj);
    if (made[k].i % 3 == 0) held.push_back(made[k]);
    FreeGraphObj(made[k].obj);
  }
  made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(half));
  for (const TMade& m : held) ExpectIntact(m);
  for (const TMade& m : made) ExpectIntact(m);

  // New objects take freed slots without disturbing anything.
  std::vector<TMade> fresh;
  for (int i = 5000; i < 6000; ++i) fresh.push_back({Make(i), i});
  for (const TMade& m : held) ExpectIntact(m);
  for (const TMade& m : made) ExpectIntact(m);
  for (const TMade& m : fresh) ExpectIntact(m);

  // The undo history lets go last.
  for (const TMade& m : held) {
    TEGraphObj::UnmarkUndoRef(m.obj, true);
    FreeGraphObj(m.obj);
  }
  for (const TMade& m : made) {
    TEGraphObj::UnmarkInList(m.obj);
    TEGraphObj::UnmarkUndoRef(m.obj, true);
    FreeGraphObj(m.obj);
  }
  for (const TMade& m : fresh) FreeGraphObj(m.obj);
  if constexpr (kGraphObjPooled) {
    EXPECT_EQ(LiveBySize(), before);
  }
}

TEST(GraphObjPoolTest, AFreedObjectsSlotServesTheNextObjectOfItsSize) {
  if constexpr (!kGraphObjPooled) {
    GTEST_SKIP() << "objects on the heap in this build";
  }
  auto first = std::make_unique<TLinia>(TRealPoint{1, 2}, TRealPoint{3, 4});
  const void* slot = first.get();
  first.reset();
  // Another class of the same size takes the same slot.
  static_assert(sizeof(TDefSpecLinia) == sizeof(TLinia));
  auto next = std::make_unique<TDefSpecLinia>(TRealPoint{5, 6}, TRealPoint{7, 8});
  EXPECT_EQ(static_cast<const void*>(next.get()), slot);
  EXPECT_EQ(next->P1.X, 5.0);
}

TEST(GraphObjPoolTest, AConstructorThatFailsGivesItsMemoryBack) {
  const std::size_t before = GraphObjPool().LiveSlots(sizeof(TFailingLine));
  EXPECT_THROW(std::make_unique<TFailingLine>(true), std::runtime_error);
  EXPECT_EQ(GraphObjPool().LiveSlots(sizeof(TFailingLine)), before);
  auto ok = std::make_unique<TFailingLine>(false);
  if constexpr (kGraphObjPooled) {
    EXPECT_EQ(GraphObjPool().LiveSlots(sizeof(TFailingLine)), before + 1);
  }
}

// A worker thread makes copies (as a drawing makes its variants) while the
// main thread makes and frees its own; the main thread frees the worker's.
TEST(GraphObjPoolTest, ObjectsMadeOnOneThreadAreFreedOnAnother) {
  const std::vector<std::size_t> before = LiveBySize();
  TLinia prototype(TRealPoint{1, 1}, TRealPoint{2, 2});
  std::vector<std::unique_ptr<TEGraphObj>> copies;
  std::thread worker([&] {
    for (int i = 0; i < 20000; ++i) copies.push_back(prototype.Clone());
  });
  for (int i = 0; i < 20000; ++i) {
    std::unique_ptr<TEGraphObj> own(Make(i));
    TMade m{own.get(), i};
    ExpectIntact(m);
  }
  worker.join();
  for (const auto& c : copies) EXPECT_EQ(c->GetStartPoint().X, 1.0);
  copies.clear();
  if constexpr (kGraphObjPooled) {
    EXPECT_EQ(LiveBySize(), before);
  }
}

}  // namespace
