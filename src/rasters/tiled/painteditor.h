// The paint editor of a fragment of a tiled raster (TRasterDrawWnd): shown
// modally over the bitmap file image of the fragment's tiles
// (TNewRaster::FragmentToBitmap); on OK the image holds the edited bitmap,
// padded to whole tiles, for TNewRaster::BitmapToTiles. The raster windows'
// library installs the real editor (SetRasterPaintEditor); until then the
// null editor answers Cancel, and the tests install fakes.
//
// Threads: GUI thread only. The installed editor is not owned; it outlives
// every call. The image belongs to the caller.
#pragma once

#include <cstdint>
#include <vector>

class TNewRaster;
struct TTileRect;

class TRasterPaintEditorI {
public:
  virtual ~TRasterPaintEditorI() = default;
  // Shows the editor over Stream, the image of the tiles Tiles of Raster's
  // level 0; true (OK) when Stream holds the edited image.
  virtual bool Edit(std::vector<std::uint8_t>& Stream, TNewRaster& Raster, const TTileRect& Tiles) = 0;
};

// Answers Cancel and leaves the image alone.
class TNullRasterPaintEditor : public TRasterPaintEditorI {
public:
  bool Edit(std::vector<std::uint8_t>&, TNewRaster&, const TTileRect&) override { return false; }
};

// Installs Editor (not owned; null: the null editor) for the whole program.
void SetRasterPaintEditor(TRasterPaintEditorI* Editor);
// The installed editor, or the null editor.
TRasterPaintEditorI& RasterPaintEditor();
