// What the rasters install at start: the raster part of every cadastral
// view (through the view's registry of per-view parts), which adds the
// view's raster group "Rastry" for the set's raster folder, opens the
// view's raster window "Rastry" and answers the view's close question, the
// descriptive value under the cursor and the settings; the JPEG defaults of the rasters' coder; the configuration
// window's raster buttons (the catalogue's folder, its scan and its
// reread); the tiled raster kinds; and the paint editor of their
// fragments. The program calls it once before its
// first document window; tests that need it call it in their set-up. GUI
// thread only.
#pragma once

void InstallRasters();

class TNTvView;
class TRasterWnd;
// The raster window of View's raster part (null: none is open).
TRasterWnd* RasterWindowOf(TNTvView& View);
