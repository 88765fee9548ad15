/*
 * Checks which records the element hash takes for the same element and how its table behaves as it
 * fills. Insert stores a record, Lookup returns the index of a matching record or -1, and Take
 * returns the index and removes the element. Stored records carry a nonzero index and the records
 * asked for carry 0, so a hit cannot be confused with the question. A separate test covers the
 * probe sequence.
 */
#include "exchange/text/elemhash.h"

#include <gtest/gtest.h>

#include <vector>

#include "exchange/text/sublayertext.h"
#include "objects/saverecord.h"

namespace {

ObjectSaveRecord Linear(std::uint8_t Kind, double X1, double Y1, double X2, double Y2, double R, std::uint32_t Index) {
  ObjectSaveRecord r;
  r.SetKindByte(Kind);
  r.SetDouble(kRecP1X, X1);
  r.SetDouble(kRecP1Y, Y1);
  r.SetDouble(kRecP2X, X2);
  r.SetDouble(kRecP2Y, Y2);
  r.SetRadius(R);
  r.SetIndex(Index);
  return r;
}

ObjectSaveRecord Text(std::uint8_t Kind, double X, double Y, float Angle, std::string_view T, std::uint32_t Index) {
  ObjectSaveRecord r;
  r.SetKindByte(Kind);
  r.SetDouble(kRecAnchorX, X);
  r.SetDouble(kRecAnchorY, Y);
  r.SetAngle(Angle);
  SetRecordTextBytes(r, T);
  r.SetIndex(Index);
  return r;
}

TEST(ElemHash, WhatMatchesAnExistingElement) {
  struct Case {
    const char* Name;
    bool Line;  // line sublayer
    ObjectSaveRecord Existing;
    ObjectSaveRecord Asked;
    bool Matches;
  };
  // Coordinates of linear elements are compared in hundredths: 1.004 becomes 100, 1.006 becomes
  // 101, and -1.006 and -1.014 both become -101. Swapped ends still match for a line but not for
  // an arc. A circle's second point is ignored, and so is the variant in the kind byte: 8 and 16
  // are both kind 0. For a text the content is ignored, but the angle counts.
  const Case cases[] = {
      {"same line", true, Linear(0, 1, 2, 3, 4, 0, 5), Linear(0, 1, 2, 3, 4, 0, 0), true},
      {"reversed line", true, Linear(0, 1, 2, 3, 4, 0, 5), Linear(0, 3, 4, 1, 2, 0, 0), true},
      {"reversed arc", true, Linear(1, 1, 2, 3, 4, 2, 5), Linear(1, 3, 4, 1, 2, 2, 0), false},
      {"arc of another radius", true, Linear(1, 1, 2, 3, 4, 2, 5), Linear(1, 1, 2, 3, 4, 2.5, 0), false},
      {"circle", true, Linear(2, 1, 2, 0, 0, 2, 5), Linear(2, 1, 2, 7, 7, 2, 0), true},
      {"line and circle at one point", true, Linear(0, 1, 2, 1, 2, 0, 5), Linear(2, 1, 2, 0, 0, 0, 0), false},
      {"style variant not compared", true, Linear(8, 1, 2, 3, 4, 0, 5), Linear(16, 1, 2, 3, 4, 0, 0), true},
      {"rounding 1.004 to 1.00", true, Linear(0, 1.00, 2, 3, 4, 0, 5), Linear(0, 1.004, 2, 3, 4, 0, 0), true},
      {"rounding 0.996 to 1.00", true, Linear(0, 1.00, 2, 3, 4, 0, 5), Linear(0, 0.996, 2, 3, 4, 0, 0), true},
      {"1.004 and 1.006 apart", true, Linear(0, 1.004, 2, 3, 4, 0, 5), Linear(0, 1.006, 2, 3, 4, 0, 0), false},
      {"negative values round away from zero", true, Linear(0, -1.006, 2, 3, 4, 0, 5), Linear(0, -1.014, 2, 3, 4, 0, 0),
       true},
      {"text of another content", false, Text(2, 10, 20, 0.5f, "a", 5), Text(2, 10, 20, 0.5f, "b", 0), true},
      {"text at another angle", false, Text(2, 10, 20, 0.5f, "a", 5), Text(2, 10, 20, 0.6f, "a", 0), false},
      {"text and symbol at one place", false, Text(4, 10, 20, 0, "s", 5), Text(2, 10, 20, 0, "s", 0), false},
      {"symbol and symbol", false, Text(4, 10, 20, 0, "s", 5), Text(4, 10, 20, 0, "t", 0), true},
  };
  for (const Case& c : cases) {
    // A new hash for each case, so the existing record is its sole element and a hit can only be
    // index 5.
    TElemHash hash(10, 100, c.Line);
    hash.Insert(c.Existing);
    EXPECT_EQ(hash.Lookup(c.Asked), c.Matches ? 5 : -1) << c.Name;
  }
}

TEST(ElemHash, ManyElementsTakeAndOverflow) {
  const int n = 5000;
  TElemHash hash(n, 1000, true);
  for (int i = 0; i < n; ++i) {
    // Many share a home slot: the key takes only the fraction of X / 100.
    hash.Insert(Linear(0, 100.0 * (i % 50), 3.0 * (i / 50), 1, 1, 0, static_cast<std::uint32_t>(i + 1)));
  }
  EXPECT_EQ(hash.Count(), static_cast<std::size_t>(n));
  // Half as many slots again as elements asked for: 5000 + 2500 = 7500.
  EXPECT_EQ(hash.TableSize(), static_cast<std::size_t>(n + n / 2));
  // Taking an element must not hide those that share its home slot. i = 0 and i = 7 differ only in
  // X, 0 against 700, and 7 must still be found after 0 is gone.
  for (int i = 0; i < n; i += 7) {
    const ObjectSaveRecord r = Linear(0, 100.0 * (i % 50), 3.0 * (i / 50), 1, 1, 0, 0);
    ASSERT_EQ(hash.Lookup(r), i + 1) << i;
    ASSERT_EQ(hash.Take(r), i + 1) << i;
    ASSERT_EQ(hash.Lookup(r), -1) << i;
  }
  EXPECT_EQ(hash.Lookup(Linear(0, 100.5, 3, 1, 1, 0, 0)), -1);
  // A hash kept beyond its size refuses more elements instead of looping.
  TElemHash small(2, 100, true);
  small.Insert(Linear(0, 1, 1, 0, 0, 0, 1));
  small.Insert(Linear(0, 2, 2, 0, 0, 0, 2));
  EXPECT_THROW(small.Insert(Linear(0, 3, 3, 0, 0, 0, 3)), EHashTableOverflow);
}

// Inserting and searching can only meet if equal seeds give equal sequences. The values stay below
// the 1000 given.
TEST(ElemHash, ProbeSequenceDependsOnlyOnItsSeed) {
  TProbeSequence a(12345, 1000), b(12345, 1000), c(12346, 1000);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t x = a.Next();
    ASSERT_EQ(x, b.Next());
    ASSERT_LT(x, 1000u);
    // Once a difference is seen, c is no longer advanced; until then it keeps step with a.
    differs = differs || x != c.Next();
  }
  EXPECT_TRUE(differs);
}

}  // namespace
