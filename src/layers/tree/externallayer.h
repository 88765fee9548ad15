// The layer nodes of layer plug-ins. A plug-in's layer object
// (IExternalWarstwa of layers/tvplugin.h) stands in the view's layer tree as
// a TExternalWarstwa: the plug-in gives its extent, draws it on the view's
// canvas through a table of drawing calls in map units (TvCanvasOutput) and
// answers the searches with objects described as 122-byte save records, which
// the node turns into graphic objects. A plug-in may gather its layers under
// one TExternalGrupaWarstw. Otherwise the nodes behave like any layer: the
// layer panel shows and switches them, the redraw thread draws them, the
// searches visit them.
//
// A search hit names a sublayer; a plug-in layer has none, so each node keeps
// a sublayer of its own that stands for the node in its hits (HitSublayer):
// it holds no objects, is read-only and lies in no tree, so every command
// treats a plug-in's object as one it may look at and snap to but not change.
//
// Threads: the nodes are made, changed, searched and freed on the GUI thread.
// The view's redraw thread calls Draw (and through it PrepareCanvas), which
// reads the visible flag and the colour (both atomic) and calls the
// plug-in's PrepareCanvas and Draw there. Freeing a node waits for a Draw of
// it that is running; the container takes a node out of the tree only after
// the view's redraw has ended, so no drawing can reach it afterwards. The
// drawing calls the plug-in makes are served only during its PrepareCanvas
// and Draw, on the redraw thread.
//
// Ownership: a TExternalWarstwa holds one reference to its layer interface
// for its whole life and releases it when it goes; it owns its hit sublayer.
// A group owns its children, as every group. Objects made from a plug-in's
// records are unowned; a search hit frees them with the hit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "layers/tree/layernode.h"
#include "layers/tvplugin.h"

class TEGraphObj;
class TPodwarstwa;

// The type mask of a plug-in layer.
inline constexpr std::uint32_t kMaskExternal = 0x40;

// The images of the layer panel.
inline constexpr int kImageExternalVisible = 25;
inline constexpr int kImageExternalHidden = 26;
inline constexpr int kImageExternalGroup = 27;

// The bytes of a plug-in's save record that decide its object (the rest is
// the object save record of objects/saverecord.h): byte 2 the layer kind.
inline constexpr std::size_t kPluginRecLayerKind = 2;
inline constexpr std::uint8_t kPluginLayerText = 1;
inline constexpr std::uint8_t kPluginLayerLine = 2;

class TExternalWarstwa : public TWarstwaOgolna {
 public:
  // Takes a reference to Layer (AddRef) for the node's life; the colour is
  // Layer's GetColor. Raises EInternalError without a layer interface.
  TExternalWarstwa(IExternalWarstwa* Layer, std::string Name);
  // Waits for a Draw that is running, then releases the layer interface.
  ~TExternalWarstwa() override;

  bool HasInterface(const IExternalWarstwa* Layer) const { return Layer != nullptr && Layer == layer_; }
  IExternalWarstwa* Interface() const { return layer_; }

  // The object of a plug-in's 122-byte save record, or none: layer kind 1
  // (byte 2) a text, a text with a reference point, a symbol or a fraction
  // by the kind byte; any other layer kind a point, a line, an arc or a
  // circle by the low three bits of the kind byte, plain when the style word
  // and the thickness bits are clear, else special. The record is hostile:
  // coordinates, radius, heights and angles that are not finite or lie
  // beyond kMaxRecordCoordinate, and a text length byte above 47, give no
  // object. Any thread; the symbol and line-style libraries must be loaded
  // (they are, while a view runs).
  static std::unique_ptr<TEGraphObj> ObjectFromRecord(const std::uint8_t* Record);

  // The sublayer that stands for this node in search hits.
  TPodwarstwa* HitSublayer() const;
  // The plug-in layer whose hit sublayer Sublayer is, or none.
  static TExternalWarstwa* OfHitSublayer(const TPodwarstwa* Sublayer);

  // --- Node operations ---
  // The plug-in's GetExtent, ordered; an extent with a value that is not
  // finite is empty.
  TRealRect GetObszar() override;
  bool IsVisible() const override { return visible_.load(std::memory_order_relaxed); }
  bool IsShown() const override { return IsVisible(); }
  // A changed flag is stored and told to the owning group.
  void SetVisible(bool B) override;
  void SetVisibleAll(bool B) override { SetVisible(B); }
  std::uint32_t GetColor() const override { return colour_.load(std::memory_order_relaxed); }
  // Stores Colour; true when it changed.
  bool SetColor(std::uint32_t Colour) override;
  std::uint32_t GetTypeMask() override { return kMaskExternal; }
  int GetImageIndex() const override { return IsVisible() ? kImageExternalVisible : kImageExternalHidden; }
  // A new last child of Parent captioned with the name ("___" when empty),
  // carrying the node as its data, and attached.
  platform::TTreeNode* AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) override;
  // Redraw thread: the pen in copy mode and the layer's colour, the
  // plug-in's PrepareCanvas, then the canvas saves its state.
  void PrepareCanvas(TRealCanvas& Canvas) override;
  // Redraw thread: nothing when hidden; else PrepareCanvas and the plug-in's
  // Draw. An error of a drawing call (EAbortDraw when the canvas is aborted)
  // ends the plug-in's drawing calls and is raised when its Draw returns.
  void Draw(TRealCanvas& Canvas) override;
  // The plug-in's SearchNearest (SearchPoint: its SearchPoint) while
  // visible; its object, when the search accepts it, becomes the hit with
  // the object's distance to the point (SearchPoint: DistanceIfNear; an
  // object not near the point makes no hit) and the type mask 0x40.
  void Search(TDoSearch& S, TSearchHit& Hit) override;
  void SearchPoint(TDoSearch& S, TSearchHit& Hit) override;
  // Holds no objects: raises EInternalError.
  void AddObject(TEGraphObj* Obj) override;

 private:
  class THitSublayer;
  void RunSearch(TDoSearch& S, TSearchHit& Hit, bool Nearest);
  void PrepareWith(TRealCanvas& Canvas, const TvCanvasOutput& Output);

  IExternalWarstwa* const layer_;
  std::atomic<bool> visible_{true};
  std::atomic<std::uint32_t> colour_{0};
  std::unique_ptr<THitSublayer> hitSublayer_;
  // Held by Draw; the destructor waits for it.
  std::mutex drawing_;
};

class TExternalGrupaWarstw : public TGrupaWarstw {
 public:
  // Loaded and visible from the start.
  explicit TExternalGrupaWarstw(std::string Name);

  // The first child whose layer interface is Layer, or none. GUI thread.
  TExternalWarstwa* FindByInterface(const IExternalWarstwa* Layer) const;

  int GetImageIndex() const override { return kImageExternalGroup; }
};
