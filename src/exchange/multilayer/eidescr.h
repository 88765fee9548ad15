// One layer of a multi-layer exchange (TEIDescr), made from one line of a
// layers-description file against the catalogues chosen in the exchange
// window: the layer found, its name in the file and the number each of its
// sublayers has there.
//
// GUI thread (Create may ask the user). The caller owns a descriptor; a
// descriptor does not own its layer, which belongs to the view's tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/text/multilayerlines.h"

class TKatalogWarstw;
class TWarstwa;

// Results of TEIDescr::Create.
inline constexpr int kDescrFound = 0;     // the layer was found and described
inline constexpr int kDescrBadLine = 1;   // empty or malformed line
inline constexpr int kDescrStop = 2;      // stop the whole operation
inline constexpr int kDescrMissing = 3;   // not found, go on
inline constexpr int kDescrMissingQuiet = 4;  // not found, go on without further messages

class TEIDescr {
 public:
  // The descriptor of Line, or none; Result says why (the constants above).
  // Quiet: a layer not found gives kDescrMissingQuiet without a question.
  // The layer's pending changes are saved and its header read (its file
  // opened and closed) to learn the sublayer count; a layer-file failure
  // reaches the caller.
  static std::unique_ptr<TEIDescr> Create(std::string_view Line, const std::vector<TKatalogWarstw*>& Catalogues,
                                          int& Result, bool Quiet);

  int Kind = kDescrLineLayer;  // 1 text layer, 2 line layer
  std::string Name;            // upper case
  std::string NameInFile;      // upper case
  TWarstwa* Layer = nullptr;
  // Per sublayer: its number in the file, -1 when not exchanged.
  std::vector<std::int32_t> Map;
  int SublayerCount = 0;

  bool IsLineLayer() const { return Kind == kDescrLineLayer; }
  // The first sublayer whose number in the file is N; -1 when none.
  int TargetOf(std::int32_t N) const;
};
