// The generalization of an old raster: level 2 built from level 1, each
// 4 x 4 block of level-1 pixels one level-2 pixel, inked when at least
// Degree (1 to 15) of its 16 pixels are ink.
//
// Level 2 is W1 div 4 x H1 div 4 (at least one pixel each way, so that a
// raster of fewer than four rows or columns keeps a readable level 2): rows
// after the last whole band of four and columns after the last whole group
// of four do not reach it. Each level-1 row is decoded once (an empty coded
// row counts as a blank row); the counters of one band, two per level-1
// byte, are the only work memory; the row data grows in steps of 256 KiB
// and is shrunk to its size at the end. Any level 2 held before is
// replaced; the state becomes 3 (generalized) and the header's degree the
// one used.
//
// Plain code: any thread may run it on its own raster file.
#pragma once

#include <cstdint>
#include <functional>

#include "rasters/formats/tvrformat.h"

namespace tvr {

// Builds level 2 of File (which holds level 1) coded by Encoder, Degree
// taken within 1 to 15. Progress,
// when set, hears the level-1 row reached every 100 rows. EInternalError
// when File has no level 1 or a row of it does not decode to its length.
void GeneralizeLevels(TTvrFile& File, const TRunEncoder& Encoder, int Degree,
                      const std::function<void(std::uint32_t Row)>& Progress = {});

}  // namespace tvr
