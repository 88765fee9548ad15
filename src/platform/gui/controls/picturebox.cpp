/*
 * Draws a list of recordings into one scrolled viewport and finds which of them a mouse press
 * hits. The box's methods change the places kept by its window, then recompute the scroll ranges
 * when the extent of the contents may have changed, or only repaint. Places are stored in content
 * coordinates: the scroll values are subtracted for drawing and added for hit tests. The order of
 * the list is the stacking order, so drawing runs forward and hit tests run backward. The paint
 * event and PixelAt share one drawing routine.
 */
#include "platform/gui/controls/picturebox.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_impl.h"
#include "platform/paint/gdiimpl.h"
#include "platform/paint/gdiprint.h"

namespace platform {

// The box's window: a scroll area whose viewport draws the pictures in view.
class TPictureArea : public QAbstractScrollArea {
 public:
  struct TPlace {
    const TMetafile* picture = nullptr;
    QRect bounds;
    bool visible = true;
    int cursor = crDefault;
    bool takesMouse = true;
  };

  explicit TPictureArea(TPictureScrollBox& box) : box_(box) {
    // Without tracking, moves would arrive only while a button is held, and the cursor would not
    // change over a picture.
    viewport()->setMouseTracking(true);
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }

  std::vector<TPlace> places;

  // The reference points into the vector, so it must not be kept across a call that adds a place.
  TPlace& Place(int index) {
    if (index < 0 || index >= static_cast<int>(places.size()))
      throw std::out_of_range("TPictureScrollBox: no picture " + std::to_string(index));
    return places[static_cast<size_t>(index)];
  }

  // The scroll ranges after the contents or the viewport changed.
  void UpdateRanges() {
    int w = 0;
    int h = 0;
    for (const TPlace& p : places) {
      if (!p.visible) continue;
      // QRect's right() is the last pixel inside, hence the + 1: left 10 and width 100 give 109
      // and an extent of 110. An empty place at the origin adds nothing.
      w = std::max(w, p.bounds.right() + 1);
      h = std::max(h, p.bounds.bottom() + 1);
    }
    // The bars take room from the viewport: settle them with the policy's
    // own layout before reading the viewport's size.
    for (int pass = 0; pass < 2; ++pass) {
      // Contents of 200 x 100 in a 150 x 100 view first get ranges 50 and 0. If the horizontal bar
      // then leaves a height of 84, the second pass sets the vertical range to 16.
      const QSize view = viewport()->size();
      horizontalScrollBar()->setRange(0, std::max(0, w - view.width()));
      horizontalScrollBar()->setPageStep(std::max(1, view.width()));
      verticalScrollBar()->setRange(0, std::max(0, h - view.height()));
      verticalScrollBar()->setPageStep(std::max(1, view.height()));
    }
    viewport()->update();
  }

  // The topmost shown picture taking presses under a viewport point, or -1.
  int PictureAt(const QPoint& at) const {
    // With the bar at 50, viewport x 10 is content x 60. A place without a recording can still be
    // hit, as only its flags and bounds count.
    const QPoint content = at + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (int i = static_cast<int>(places.size()) - 1; i >= 0; --i) {
      const TPlace& p = places[static_cast<size_t>(i)];
      if (p.visible && p.takesMouse && p.bounds.contains(content)) return i;
    }
    return -1;
  }

  // Draws the viewport's rectangle area into image (the same size).
  void Render(QImage& image, const QRect& area) const {
    const QColor background =
        box_.Color() != clDefault ? ToQColor(box_.Color()) : palette().color(QPalette::Window);
    // A new QImage holds undefined pixels, so the fill must come before the pictures, and it shows
    // wherever none of them draws.
    image.fill(background);
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (const TPlace& p : places) {
      if (!p.visible || p.picture == nullptr || p.bounds.isEmpty()) continue;
      const QRect target = p.bounds.translated(-scroll);
      // Pictures wholly outside the area are skipped before a canvas is made, which keeps
      // scrolling past many of them cheap.
      const QRect clip = target.intersected(area);
      if (clip.isEmpty()) continue;
      std::unique_ptr<TCanvas> canvas = MakeCanvas(&image, &image, TCanvasTarget::Image);
      {
        // The inner block closes the paint session before EndCanvas is called on the same canvas.
        TPaintSession session(*canvas);
        if (session.Painter() != nullptr) {
          session.Painter()->setClipRect(clip);
          // The full target goes in, not the clipped part, so the scale stays the same whichever
          // part is repainted. The + 1 turns QRect's inclusive edges into exclusive ones.
          p.picture->PlayStretched(*canvas, TGdiRect{target.left(), target.top(), target.right() + 1,
                                                     target.bottom() + 1});
        }
      }
      EndCanvas(*canvas);
    }
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    GuardCall([&] {
      const QSize size = viewport()->size();
      if (size.isEmpty()) return;
      // The image is as large as the viewport, so one rectangle serves as source and target; only
      // the exposed part is drawn and copied.
      QImage image(size, QImage::Format_RGB32);
      Render(image, e->rect());
      QPainter painter(viewport());
      painter.drawImage(e->rect(), image, e->rect());
    });
  }
  void resizeEvent(QResizeEvent* e) override {
    QAbstractScrollArea::resizeEvent(e);
    // The ranges depend on the viewport's size, so every resize has to recompute them.
    UpdateRanges();
  }
  void scrollContentsBy(int, int) override { viewport()->update(); }
  // Presses reach the box through its event filter on the viewport; taken
  // here, they go no further up.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    // The cursor is chosen on moves only, so a changed picture cursor shows at the next one.
    // Pictures that take no presses are passed over here too.
    const int hit = PictureAt(e->position().toPoint());
    const int cursor = hit >= 0 ? places[static_cast<size_t>(hit)].cursor : crDefault;
    if (cursor != crDefault)
      viewport()->setCursor(ToQCursor(cursor));
    else
      viewport()->unsetCursor();
    e->accept();
  }

 private:
  TPictureScrollBox& box_;
};

TPictureScrollBox::TPictureScrollBox() {
  EnsureApplication();
  auto* area = new TPictureArea(*this);
  // Area() reaches the window through the box's widget, so it must be attached before a picture
  // method is used.
  AttachWidget(*this, area);
  SetBounds(0, 0, 185, 41);
}

TPictureScrollBox::~TPictureScrollBox() = default;

TPictureArea& TPictureScrollBox::Area() const { return *As<TPictureArea>(*this); }

int TPictureScrollBox::AddPicture(const TMetafile* picture) {
  // The new place has empty bounds, so it is neither drawn nor hit until SetPictureBounds gives it
  // a size.
  Area().places.push_back(TPictureArea::TPlace{picture, QRect(), true, crDefault, true});
  Area().UpdateRanges();
  return PictureCount() - 1;
}

int TPictureScrollBox::PictureCount() const { return static_cast<int>(Area().places.size()); }

void TPictureScrollBox::SetPicture(int index, const TMetafile* picture) {
  Area().Place(index).picture = picture;
  // The extent comes from the bounds and not from the recording, so a repaint is enough.
  Area().viewport()->update();
}

TGdiRect TPictureScrollBox::PictureBounds(int index) const {
  const QRect r = Area().Place(index).bounds;
  // Left plus width gives the exclusive right edge, so the result matches what SetPictureBounds
  // was given, unless that had a negative size.
  return TGdiRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void TPictureScrollBox::SetPictureBounds(int index, const TGdiRect& bounds) {
  // A reversed rectangle, such as left 50 and right 30, becomes width 0: an empty place that is
  // not drawn or hit.
  Area().Place(index).bounds =
      QRect(bounds.Left, bounds.Top, std::max(0, bounds.Width()), std::max(0, bounds.Height()));
  Area().UpdateRanges();
}

bool TPictureScrollBox::PictureVisible(int index) const { return Area().Place(index).visible; }

void TPictureScrollBox::SetPictureVisible(int index, bool visible) {
  Area().Place(index).visible = visible;
  // Hiding the farthest picture can shrink the ranges, and the bars then pull their positions back
  // into them.
  Area().UpdateRanges();
}

int TPictureScrollBox::PictureCursor(int index) const { return Area().Place(index).cursor; }

void TPictureScrollBox::SetPictureCursor(int index, int cursor) { Area().Place(index).cursor = cursor; }

bool TPictureScrollBox::PictureTakesMouse(int index) const { return Area().Place(index).takesMouse; }

void TPictureScrollBox::SetPictureTakesMouse(int index, bool takes) { Area().Place(index).takesMouse = takes; }

int TPictureScrollBox::HorzPosition() const { return Area().horizontalScrollBar()->value(); }
int TPictureScrollBox::VertPosition() const { return Area().verticalScrollBar()->value(); }

void TPictureScrollBox::ScrollTo(int x, int y) {
  // The bars cut a value to their present range, so picture bounds must be set before scrolling to
  // them.
  Area().horizontalScrollBar()->setValue(x);
  Area().verticalScrollBar()->setValue(y);
}

int TPictureScrollBox::HorzRange() const { return Area().horizontalScrollBar()->maximum(); }
int TPictureScrollBox::VertRange() const { return Area().verticalScrollBar()->maximum(); }
int TPictureScrollBox::VisibleWidth() const { return Area().viewport()->width(); }
int TPictureScrollBox::VisibleHeight() const { return Area().viewport()->height(); }

bool TPictureScrollBox::Tracking() const { return Area().horizontalScrollBar()->hasTracking(); }

void TPictureScrollBox::SetTracking(bool tracking) {
  Area().horizontalScrollBar()->setTracking(tracking);
  Area().verticalScrollBar()->setTracking(tracking);
}

TColor TPictureScrollBox::PixelAt(int x, int y) const {
  const QSize size = Area().viewport()->size();
  if (x < 0 || y < 0 || x >= size.width() || y >= size.height()) return 0xFFFFFFFFu;
  QImage image(size, QImage::Format_RGB32);
  // The whole visible area is drawn for each call, so reading many pixels this way is slow.
  Area().Render(image, QRect(QPoint(0, 0), size));
  return PixelOf(image, x, y);
}

void TPictureScrollBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  const int hit = Area().PictureAt(QPoint(x, y));
  if (hit < 0) {
    // Only a press that hits no picture takes the ordinary path, with its viewport coordinates
    // unchanged.
    TWinControl::MouseDown(button, shift, x, y);
    return;
  }
  const QRect bounds = Area().places[static_cast<size_t>(hit)].bounds;
  // A hit press ends here even when no handler is set. With x 30, scroll position 100 and a
  // picture at left 80, the handler gets 50.
  if (OnPictureMouseDown)
    OnPictureMouseDown(*this, hit, button, shift, x + HorzPosition() - bounds.left(),
                       y + VertPosition() - bounds.top());
}

}  // namespace platform
