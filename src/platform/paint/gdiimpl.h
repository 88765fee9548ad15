// Internal to the platform layer: how the painting targets (bitmaps, window
// surfaces, printers, metafiles) make and finish their canvases. Only
// forward declarations of the toolkit's classes, no toolkit header.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/paint/gdi.h"

class QPaintDevice;
class QPainter;
class QImage;
class QSvgRenderer;

namespace platform {

// What a target allows: raster operations and pixel reads (bitmaps and window
// surfaces), recorded raster operations (metafiles), neither (printers).
enum class TCanvasTarget { Image, Metafile, Printer };

// Starts painting on device (not owned; it must outlive the canvas). image is
// the same device when its pixels can be read, else null. A width and height
// above 0 give the drawing area when the device does not know it (metafiles).
std::unique_ptr<TCanvas> MakeCanvas(QPaintDevice* device, QImage* image, TCanvasTarget target,
                                    int width = 0, int height = 0);

// A canvas over a window's surface: source gives the image to paint on at
// every drawing call, and drawn (when set) is told after every drawing call,
// so that the window shows what was drawn at once, as drawing on a window
// does.
std::unique_ptr<TCanvas> MakeSurfaceCanvas(std::function<QImage*()> source,
                                           std::function<void()> drawn = {});

// The canvas's painter, active for the session's lifetime (a surface canvas
// begins and ends painting around each call; other canvases paint from
// creation until EndCanvas).
class TPaintSession {
 public:
  explicit TPaintSession(TCanvas& canvas);
  ~TPaintSession();
  TPaintSession(const TPaintSession&) = delete;
  TPaintSession& operator=(const TPaintSession&) = delete;
  // Null when the canvas cannot be drawn on (ended).
  QPainter* Painter() const;

 private:
  TCanvas& canvas_;
  bool owns_ = false;
};

// From here on the canvas draws on rows top .. top + height - 1 of its device
// only, whatever clip region it is given: the rest of the device belongs to
// other canvases, drawing at the same time.
void LimitCanvasToRows(TCanvas& canvas, int top, int height);

// The canvas's readable image, or null.
QImage* CanvasImage(const TCanvas& canvas);
// Ends painting: every later drawing call fails with kErrorInvalidHandle.
void EndCanvas(TCanvas& canvas);
// Starts painting again on the same device (a printer's next page keeps the
// same painter; a window surface resized gets a new image).
void RestartCanvas(TCanvas& canvas, QPaintDevice* device, QImage* image);

// The image a bitmap paints into.
const QImage* BitmapImage(const TBitmap& bitmap);
// The colour of a pixel of image; 0xFFFFFFFF outside it.
TColor PixelOf(const QImage& image, int x, int y);
// A new 32-bit RGB image of width by height (at least 1 by 1), its pixels not
// yet set; one of several megabytes (a window's) lies in a heap block whose
// interior is advised as large pages (largepages.h), since it is written
// whole at its first drawing. A null image when there is no memory for it.
QImage NewRgbImage(int width, int height);

// SVG drawings, as pictures (picture.h), button glyphs and list images
// (svgglyph.h, imagelist.h) draw them. LoadSvg gives renderer the drawing
// svg: false when the bytes are no SVG drawing. RenderSvg draws svg once,
// stretched over the rectangle at x, y of width by height (the painter's
// units), antialiased, at opacity (0 to 1); false, with nothing drawn, when
// the bytes are no SVG drawing. The painter's state is left as it was.
bool LoadSvg(QSvgRenderer& renderer, std::string_view svg);
bool RenderSvg(QPainter& painter, std::string_view svg, double x, double y, double width, double height,
               double opacity = 1.0);

}  // namespace platform
