#include "exchange/sublayer/sessions.h"

#include "layers/store/layerapi.h"

TLayerSession::~TLayerSession() {
  if (!open_) return;
  try {
    DBInt::CloseWarstwa(store_, layer_);
  } catch (...) {
    // Leaving on an error already: that one reaches the caller.
  }
}

void TLayerSession::Open(bool ReadOnly) {
  DBInt::OpenWarstwa(store_, layer_, ReadOnly);
  open_ = true;
}

void TLayerSession::Close() {
  open_ = false;
  DBInt::CloseWarstwa(store_, layer_);
}
