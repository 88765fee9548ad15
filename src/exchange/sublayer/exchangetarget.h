// The sublayer an exporter or importer works on, as the layer-file
// interface sees it: the registry, the layer handle, the sublayer's number,
// its kind and type mask, and how its pending changes are saved. Made from
// a sublayer of the layer tree by ExchangeTargetOf; the tests, fuzz
// harnesses and benchmarks fill it over layer files of their own.
//
// A plain value; it owns nothing (the registry and the layer belong to the
// layer tree or to the caller, and must outlive the exchange).
#pragma once

#include <cstdint>
#include <functional>

class TLayerStore;
class TPodwarstwa;
class TWarstwaFile;

struct TExchangeTarget {
  TLayerStore* Store = nullptr;
  TWarstwaFile* Layer = nullptr;
  int Number = 0;
  // A line sublayer (TPodwarstwaLiniowa); otherwise a text sublayer.
  bool Linear = true;
  // What an area tests of a record (the sublayer's GetTypeMask).
  std::uint32_t TypeMask = 0;
  // Saves the sublayer's pending changes into its layer file; none when
  // there is nothing held in memory.
  std::function<void()> Save;
};

// The target of a sublayer of the layer tree (GUI thread).
TExchangeTarget ExchangeTargetOf(TPodwarstwa& Sublayer);
