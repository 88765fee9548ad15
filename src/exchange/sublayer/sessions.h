// The scopes of one export or import: the layer file opened through the
// layer-file interface and closed when the scope ends, and the progress
// window freed when it ends, on every path, exceptions included.
//
// Threads: the thread of the export or import. Each scope owns nothing but
// its state; the registry, layer and window interface are the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "exchange/sublayer/exchangeui.h"
#include "layers/store/layerfile.h"

class TLayerStore;
class TWarstwaFile;

// The dimension field of a sublayer header: bits 16 and 17 of its type
// word (0 two-dimensional; 1 Z required).
inline int SublayerDimension(const TWarstwaHeader& H) { return static_cast<int>((H.Type >> 16) & 3u); }

class TLayerSession {
 public:
  TLayerSession(TLayerStore& Store, TWarstwaFile* Layer) : store_(Store), layer_(Layer) {}
  // Closes a file still open; a failure then is not raised (the scope is
  // left on an error already, which reaches the caller).
  ~TLayerSession();
  TLayerSession(const TLayerSession&) = delete;
  TLayerSession& operator=(const TLayerSession&) = delete;
  // The checked open of the layer-file interface.
  void Open(bool ReadOnly);
  // The checked close: its failure is raised.
  void Close();

 private:
  TLayerStore& store_;
  TWarstwaFile* layer_;
  bool open_ = false;
};

class TProgressSession {
 public:
  TProgressSession(TExchangeUi& Ui, const std::string& Caption, std::int64_t Maximum) : ui_(Ui) {
    ui_.ProgressStart(Caption, Maximum);
  }
  ~TProgressSession() { ui_.ProgressEnd(); }
  TProgressSession(const TProgressSession&) = delete;
  TProgressSession& operator=(const TProgressSession&) = delete;

 private:
  TExchangeUi& ui_;
};
