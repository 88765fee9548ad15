// One line of a DXF layers-description file resolved against the layer
// catalogues chosen in a DXF window (TDXFEIDescr): the program layer's name,
// the DXF layer's name, the line layer and the text layer of that name, the
// sublayer, and what the import counts for it.
//
// GUI thread (ReadDXFLayersDescr may ask the user). The caller owns a
// descriptor; a descriptor does not own its layers, which belong to the
// view's tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/dxf/namefiles.h"

class TKatalogWarstw;
class TWarstwa;

// Statuses of ReadDXFLayersDescr.
inline constexpr int kDxfDescrFound = 0;        // keep the descriptor
inline constexpr int kDxfDescrBadLine = 1;      // no token: an error in the file, stop
inline constexpr int kDxfDescrStop = 2;         // the user cancelled: stop
inline constexpr int kDxfDescrSkip = 3;         // "-" line or layer not found: go on
inline constexpr int kDxfDescrSkipQuiet = 4;    // not found, go on without further questions

class TDXFEIDescr {
 public:
  std::string Name;     // program layer, upper case
  std::string DxfName;  // upper case
  TWarstwa* LineLayer = nullptr;
  TWarstwa* TextLayer = nullptr;
  // -1: all sublayers on export, sublayer 0 on import.
  std::int32_t Sublayer = -1;
  // The import's extents and counts of the elements read for this line.
  TDxfExtent TextExtent;
  TDxfExtent LineExtent;
  std::int32_t TextCount = 0;
  std::int32_t LineCount = 0;
};

// Whether Layer is bound as a descriptor's line layer (its kind mask has
// the line value), else as its text layer; the layer assignment table of
// the import sorts its layers by the same rule.
bool IsDxfLineLayer(TWarstwa& Layer);

// The descriptor of Line, or none; Status says why (the constants above).
// Quiet is 0 at the start of a file; once it is not 0 no error question is
// asked any more ("Podwarstwa: ... nie istnieje." answered No sets it to
// 4). The layer is looked up in Catalogues in order (a line layer and a
// text layer of the name may both be bound); a name in two catalogues is
// reported and the first catalogue's layer kept.
std::unique_ptr<TDXFEIDescr> ReadDXFLayersDescr(std::string_view Line, const std::vector<TKatalogWarstw*>& Catalogues,
                                                int& Status, int& Quiet);
