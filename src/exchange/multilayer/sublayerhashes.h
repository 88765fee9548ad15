// The element hashes of a whole layer, one per sublayer (up to 256), that
// the multi-layer and object-layer importers match their lines against.
//
// Threads: the thread of the import. The caller owns the hashes; the
// registry and the layer are the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "exchange/text/elemhash.h"
#include "foundation/geometry/extent.h"

class TLayerStore;
class TWarstwaFile;

using TSublayerHashes = std::array<std::unique_ptr<TElemHash>, 256>;

// Empties Hashes, then sizes one for every sublayer with lines (Lines[s]
// element lines to come; its limit the live count of its header, at most
// the records the file can hold, plus 100; room for both) and fills it with the layer's records inside Extent
// widened by 1 on every side. Raises EHashTableOverflow when a sublayer
// holds more elements there than its limit (a stale header count). The
// layer file is open.
void BuildSublayerHashes(TLayerStore& Store, TWarstwaFile* Layer, const TExtent& Extent,
                         const std::vector<std::int64_t>& Lines, std::int32_t RoundingMultiplier, bool Linear,
                         TSublayerHashes& Hashes);
