/*
 * Checks that a track bar keeps its position within its range, and that keys and user moves fire
 * its change event while positions and ranges set from code do not, by counting the events in the
 * fixture.
 */
#include "platform/gui/controls/trackbar.h"

#include <gtest/gtest.h>

#include "platform/gui/forms/forms.h"
#include "platform/gui/controls/controls.h"

namespace {

using namespace platform;

struct TrackBarTest : ::testing::Test {
  std::unique_ptr<TForm> form = MakeForm<TForm>();
  // Initialized after form, which it needs; the form owns the bar.
  TTrackBar* bar = form->Create<TTrackBar>(form.get(), "Bar");
  int changes = 0;
  void SetUp() override {
    bar->SetRange(1, 100);
    bar->SetFrequency(10);
    bar->OnChange = [this](TComponent&) { ++changes; };
  }
};

TEST_F(TrackBarTest, CodeKeepsThePositionInRangeAndFiresNothing) {
  bar->SetPosition(150);
  EXPECT_EQ(bar->Position(), 100);
  bar->SetPosition(-3);
  EXPECT_EQ(bar->Position(), 1);
  bar->SetPosition(80);
  bar->SetRange(1, 50);
  EXPECT_EQ(bar->Position(), 50);
  bar->SetRange(20, 10);  // an upside-down range shrinks to its minimum
  EXPECT_EQ(bar->Max(), 20);
  EXPECT_EQ(bar->Position(), 20);
  bar->SetFrequency(0);
  EXPECT_EQ(bar->Frequency(), 1);
  EXPECT_EQ(changes, 0);
}

TEST_F(TrackBarTest, KeysAndUserMovesFireChange) {
  bar->SetPosition(50);
  bar->SendKey(VK_RIGHT);
  EXPECT_EQ(bar->Position(), 51);
  bar->SendKey(VK_END);
  EXPECT_EQ(bar->Position(), 100);
  bar->SendKey(VK_RIGHT);  // already at the end: no move, no change
  EXPECT_EQ(changes, 2);
  // Zero lies below the minimum, so the bar stops at 1, and moving there from 100 counts as one
  // change.
  bar->UserMove(0);
  EXPECT_EQ(bar->Position(), 1);
  EXPECT_EQ(changes, 3);
}

}  // namespace
