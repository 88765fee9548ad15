// The tiled raster kinds of this library in the raster reader's kind
// table: the two-colour, 256-colour, descriptive and true-colour kinds.
#pragma once

// Registers the makers of the four kinds with the reader's table (again:
// the same makers). The raster group calls it before it opens tiled
// rasters. Any thread.
void RegisterTiledRasterKinds();
