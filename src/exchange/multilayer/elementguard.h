// Whether a modifying import may move an element to the archive: not when
// the topographic objects database of its layer's catalogue lists the
// element (layer number, element index) in an object. Elements of layers
// without a number or outside a catalogue always may go. The objects
// manager opens the databases for the question when they are closed, and
// the guard closes what it opened when it goes.
//
// GUI thread. The guard does not own the manager, which belongs to the view.
#pragma once

#include <cstdint>

class TObjectsI;
class TWarstwa;

class TElementGuard {
 public:
  // Objects: the view's manager; null: every element may go.
  explicit TElementGuard(TObjectsI* Objects) : objects_(Objects) {}
  ~TElementGuard();
  TElementGuard(const TElementGuard&) = delete;
  TElementGuard& operator=(const TElementGuard&) = delete;

  bool MayRemove(TWarstwa& Layer, std::uint32_t Index);

 private:
  TObjectsI* objects_;
  bool opened_ = false;
};
