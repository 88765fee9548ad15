// The layer panel's walkers over whole layers: loading (all, within a
// rectangle, or through a record filter such as the state on a date),
// unloading, restoring the initial parameters and writing the layers'
// descriptions into a text file. Each is run from the view's root (ticked
// mode) and reports the nodes it changed to the panel.
//
// Loading: an unticked node passes the walk on to its children; a ticked
// node is loaded (a loaded group is not walked further). The redraw of the
// first ticked sublayer reached below a node is put off to that node, which
// is reported once after its children; every further one is reported at
// once. A handled node is unticked when "UsuwajSelekcje" is on.
//
// GUI thread only. A walker owns its cancel window, its record filter and
// its file; it does not own the panel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/geometry/realgeom.h"
#include "layers/tree/walkers.h"

class TCancel;
class TWarQuery;

// Any node kind.
inline constexpr std::uint32_t kWalkAllKinds = 0xFFFFFFFFu;

class TLoadSelectedAll : public TUpdateWarstwaI {
 public:
  // The cancel window "Odczyt" shows when the work lasts longer.
  static constexpr std::uint32_t kCancelDelay = 250;
  static constexpr char kCancelCaption[] = "Odczyt";

  explicit TLoadSelectedAll(TLayerPanelI* Panel);
  ~TLoadSelectedAll() override;

  TLayerPanelI* Panel;  // not owned

  void Update(TWarstwaOgolna& Node) override;

 protected:
  // The loading operation: the node's Load without a record filter.
  virtual void LoadNode(TWarstwaOgolna& Node);
  TCancel* Cancel() const { return cancel_.get(); }

 private:
  std::unique_ptr<TCancel> cancel_;
  bool deferred_ = false;
};

class TLoadSelectedRect : public TLoadSelectedAll {
 public:
  TLoadSelectedRect(TLayerPanelI* Panel, const TRealRect& Rect) : TLoadSelectedAll(Panel), Rect(Rect) {}
  TRealRect Rect;

 protected:
  void LoadNode(TWarstwaOgolna& Node) override;
};

class TLoadSelectedQuery : public TLoadSelectedAll {
 public:
  TLoadSelectedQuery(TLayerPanelI* Panel, std::unique_ptr<TWarQuery> Query);
  ~TLoadSelectedQuery() override;

 protected:
  void LoadNode(TWarstwaOgolna& Node) override;

 private:
  std::unique_ptr<TWarQuery> query_;
};

// Unloads each ticked node; each is reported with NodeChanged(node, false).
class TUsunSelected : public TUpdateWarstwaI {
 public:
  explicit TUsunSelected(TLayerPanelI* Panel) : TUpdateWarstwaI(kWalkAllKinds), Panel(Panel) {}
  TLayerPanelI* Panel;  // not owned

  void Update(TWarstwaOgolna& Node) override;

 protected:
  // True when the node changed (Unload: always).
  virtual bool Operate(TWarstwaOgolna& Node);
};

class TPrzywrocPierwotneSelected : public TUsunSelected {
 public:
  using TUsunSelected::TUsunSelected;

 protected:
  // The node's RestoreOriginal.
  bool Operate(TWarstwaOgolna& Node) override;
};

// Unticks every node, children first.
class TDelSelections : public TUpdateWarstwa {
 public:
  TDelSelections() : TUpdateWarstwa(0) {}
  void Update(TWarstwaOgolna& Node) override;
};

// Writes the description of each ticked node into a text file (code page
// 1250). The file is created (or emptied) when the walker is made; Close
// writes what was gathered and raises EInOutError when it cannot.
class TPrintParams : public TUsunSelected {
 public:
  // Raises EInOutError when the file cannot be created.
  explicit TPrintParams(std::string FileName);
  ~TPrintParams() override;

  // Adds the description of Node (also an unticked one).
  void Describe(TWarstwaOgolna& Node);
  void Close();

 protected:
  bool Operate(TWarstwaOgolna& Node) override;

 private:
  std::string fileName_;
  std::string text_;
  bool closed_ = false;
};
