/*
 * Puts two recorded pictures, a blue one and a red one over it, into a scroll box on a shown form,
 * and checks what is painted, how far the box scrolls and who gets a mouse press. The fixture adds
 * the pictures without places, so a test that paints or presses sets their bounds first. Presses
 * on a picture and on the box itself go into one list in order of arrival, which lets a test
 * compare the whole sequence at the end.
 */
#include "platform/gui/controls/picturebox.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdiprint.h"

using namespace platform;

namespace {

// A recording of one colour all over.
std::unique_ptr<TMetafile> Plain(int w, int h, TColor color) {
  auto meta = std::make_unique<TMetafile>(w, h);
  // The fill covers the whole w by h frame, so once stretched the picture shows this color at any
  // point of its place.
  meta->BeginRecording().FillRect(TGdiRect{0, 0, w, h}, TBrush{color});
  meta->EndRecording();
  return meta;
}

// One press as a handler got it. X and Y count from the picture's corner when Index names a
// picture, and from the view's corner when Index is -1, the box itself.
struct TPress {
  int Index;
  TMouseButton Button;
  int X, Y;
};

class PictureScrollBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    form_ = MakeForm<TForm>();
    form_->SetBounds(0, 0, 300, 300);
    box_ = form_->Create<TPictureScrollBox>(form_.get(), "Box");
    box_->SetBounds(0, 0, 200, 150);
    box_->SetColor(clWhite);
    under_ = box_->AddPicture(blue_.get());
    over_ = box_->AddPicture(red_.get());
    box_->OnPictureMouseDown = [this](TComponent&, int Index, TMouseButton Button, TShiftState, int X, int Y) {
      presses_.push_back({Index, Button, X, Y});
    };
    box_->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
      presses_.push_back({-1, Button, X, Y});
    };
    form_->Show();
  }

  // Members are destroyed in reverse order, so the form and its box go before the recordings whose
  // bare pointers AddPicture was given.
  std::unique_ptr<TMetafile> blue_ = Plain(10, 10, RGB(0, 0, 255));
  std::unique_ptr<TMetafile> red_ = Plain(10, 10, RGB(255, 0, 0));
  std::unique_ptr<TForm> form_;
  TPictureScrollBox* box_ = nullptr;
  int under_ = -1;
  int over_ = -1;
  std::vector<TPress> presses_;
};

TEST_F(PictureScrollBoxTest, PicturesAreStretchedOverTheirPlacesAndScrollWithTheContents) {
  EXPECT_EQ(box_->PictureCount(), 2);
  box_->SetPictureBounds(under_, TGdiRect{0, 0, 1000, 600});
  box_->SetPictureBounds(over_, TGdiRect{100, 50, 300, 250});
  EXPECT_EQ(box_->PictureBounds(over_), (TGdiRect{100, 50, 300, 250}));
  // The contents reach the pictures' far edges.
  EXPECT_EQ(box_->HorzRange(), 1000 - box_->VisibleWidth());
  // A range is the contents' size less the visible part, so the largest position brings the far
  // edge to the view's edge.
  EXPECT_EQ(box_->VertRange(), 600 - box_->VisibleHeight());
  EXPECT_EQ(box_->PixelAt(10, 10), RGB(0, 0, 255));
  EXPECT_EQ(box_->PixelAt(110, 60), RGB(255, 0, 0));

  box_->ScrollTo(150, 100);
  EXPECT_EQ(box_->HorzPosition(), 150);
  EXPECT_EQ(box_->VertPosition(), 100);
  // The view's corner is the contents' (150, 100): red; (310, 110) is blue.
  EXPECT_EQ(box_->PixelAt(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(box_->PixelAt(160, 10), RGB(0, 0, 255));

  // Positions are kept within the ranges; hiding a picture shrinks them.
  box_->ScrollTo(5000, -20);
  EXPECT_EQ(box_->HorzPosition(), box_->HorzRange());
  EXPECT_EQ(box_->VertPosition(), 0);
  box_->SetPictureVisible(under_, false);
  EXPECT_FALSE(box_->PictureVisible(under_));
  // With the blue picture hidden, the red one's right edge at 300 is the farthest.
  EXPECT_EQ(box_->HorzRange(), 300 - box_->VisibleWidth());
  box_->ScrollTo(0, 0);
  EXPECT_EQ(box_->PixelAt(10, 10), clWhite);

  // A place without a recording draws nothing.
  box_->SetPicture(over_, nullptr);
  EXPECT_EQ(box_->PixelAt(110, 60), clWhite);
  EXPECT_THROW(box_->SetPictureVisible(2, true), std::out_of_range);
}

TEST_F(PictureScrollBoxTest, PressesGoToTheTopmostPictureTakingThemOrToTheBox) {
  box_->SetPictureBounds(under_, TGdiRect{0, 0, 1000, 600});
  box_->SetPictureBounds(over_, TGdiRect{100, 50, 300, 250});
  box_->ScrollTo(40, 30);
  box_->MouseDownAt(TMouseButton::Left, 70, 30);    // content (110, 60): the red picture
  box_->MouseDownAt(TMouseButton::Right, 20, 10);   // content (60, 40): the blue one
  box_->SetPictureTakesMouse(under_, false);
  box_->MouseDownAt(TMouseButton::Middle, 20, 10);  // through the blue one to the box
  box_->SetPictureVisible(over_, false);
  // The blue picture covers this point too but no longer takes the mouse, so the press ends at the
  // box.
  box_->MouseDownAt(TMouseButton::Left, 70, 30);    // a hidden picture takes nothing
  ASSERT_EQ(presses_.size(), 4u);
  // View (70, 30) plus the scroll (40, 30) is content (110, 60); less the red corner (100, 50)
  // that gives (10, 10). The box gets the view point unchanged.
  const std::vector<TPress> expected{{over_, TMouseButton::Left, 10, 10},
                                     {under_, TMouseButton::Right, 60, 40},
                                     {-1, TMouseButton::Middle, 20, 10},
                                     {-1, TMouseButton::Left, 70, 30}};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(presses_[i].Index, expected[i].Index);
    EXPECT_EQ(presses_[i].Button, expected[i].Button);
    EXPECT_EQ(presses_[i].X, expected[i].X);
    EXPECT_EQ(presses_[i].Y, expected[i].Y);
  }
}

TEST_F(PictureScrollBoxTest, TrackingAndCursorsAreThePicturesOwn) {
  EXPECT_TRUE(box_->Tracking());
  box_->SetTracking(false);
  EXPECT_FALSE(box_->Tracking());
  box_->SetTracking(true);
  EXPECT_TRUE(box_->Tracking());
  EXPECT_EQ(box_->PictureCursor(over_), crDefault);
  box_->SetPictureCursor(over_, crCross);
  EXPECT_EQ(box_->PictureCursor(over_), crCross);
  EXPECT_TRUE(box_->PictureTakesMouse(over_));
}

}  // namespace
