// The sublayers of a parcels group: six light nodes of the layer tree, one
// per aspect of the group's data (points, stabilised points, point numbers,
// control-point numbers, connections, parcel or contour numbers), through
// which the layer panel, visibility, colours, drawing jobs, object searches
// and the restore of default colours reach each aspect on its own. A
// sublayer holds nothing of its own beyond its kind: every answer comes from
// its group's model and display state when asked.
//
// Search hits name a sublayer (TPodwarstwa) of the layer tree; each parcel
// sublayer keeps one object-less stand-in for that (HitSublayer), and
// OfHitSublayer finds the parcel sublayer a hit names.
//
// Threads: GUI thread, except Draw (the redraw thread). The searches and
// Draw hold the group's lock shared while they read the group; the setters
// change the group's state through its setters (which take the lock
// exclusively) and never while holding it. A search's Accept runs while the
// lock is held shared: it must not load, clear or restyle the group, nor
// wait for anything that does.
// Ownership: the group owns its sublayers; a sublayer owns its hit stand-in.
// A search hit's object belongs to the hit (ClearSearchHit frees it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "layers/tree/layernode.h"

class TLotsDB;
class TPodwarstwa;

class TLotSubLayer : public TWarstwaOgolna {
 public:
  // Kind 0..5 (kSubPoints .. kSubLotNumbers of lotsdb.h); another kind
  // raises EInternalError. The owner is set when the group adds the node.
  TLotSubLayer(std::string Name, int Kind);
  ~TLotSubLayer() override;

  int Kind() const { return kind_; }
  // The owning group; EInternalError when no parcels group owns the node.
  TLotsDB& Group() const;
  // The sublayer that stands for this node in search hits.
  TPodwarstwa* HitSublayer() const;
  // The parcel sublayer whose stand-in Sublayer is, or none.
  static TLotSubLayer* OfHitSublayer(const TPodwarstwa* Sublayer);

  // All four bounds 0: the group answers for the extent.
  TRealRect GetObszar() override;
  // The group's shown flag of this kind.
  bool IsVisible() const override;
  // Stores the shown flag (in a contours group the points also set the
  // stabilised points and the point numbers the control-point numbers),
  // brings the view's display buttons in step and, when the flag changed,
  // tells the owner.
  void SetVisible(bool B) override;
  bool IsLoaded() const override;
  // The colour of this kind's colour slot.
  std::uint32_t GetColor() const override;
  // Redraw thread: the drawing pass of this kind when its flags allow.
  void Draw(TRealCanvas& Canvas) override;
  platform::TTreeNode* AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) override;
  // The panel's page of this kind with its colour, style, width or italic.
  void ShowInfo(TLayerInfo& Panel) override;
  int GetImageIndex() const override;
  void SetVisibleAll(bool B) override;
  // 256 shifted left by the kind (with the ticked bit for GetTypeMaskEx).
  std::uint32_t GetTypeMask() override;
  std::uint32_t GetTypeMaskEx() override;
  // Passed to the group: loading always concerns the whole base.
  void Unload() override;
  void Load(TWarQuery* Filter, TCancel* Cancel) override;
  void LoadInWindow(const TRealRect& Window, TCancel* Cancel) override;
  // The nearest object of this aspect (Search with the connections,
  // SearchPoint without); the hit names the sublayer the object belongs to
  // and carries this node's mask with bit 30.
  void Search(TDoSearch& S, TSearchHit& Hit) override;
  void SearchPoint(TDoSearch& S, TSearchHit& Hit) override;
  // Connections only: the one the search ray meets first (the area search).
  void SearchField(TDoSearch& S, TSearchHit& Hit) override;
  // Connections only: every pickable connection offered to the search; the
  // hit holds a copy of the last one taken.
  void SearchMatching(TDoSearch& S, TSearchHit& Hit) override;
  // "1" to "6": connections, numbers, points, stabilised points, point
  // numbers, control-point numbers.
  std::string GetSortName() const override;
  // The defaults of the group kind for this kind's settings; true when
  // something changed.
  bool RestoreOriginal() override;
  // Each true when the stored value changed; false for a kind without it.
  bool SetItalic(bool B) override;
  bool SetColor(std::uint32_t Colour) override;
  bool SetLineType(const TLine* Style) override;
  bool SetLotsThick(double Value) override;
  // Holds no objects: raises EInternalError.
  void AddObject(TEGraphObj* Obj) override;

 private:
  // The owning group, or none.
  TLotsDB* OwnerGroup() const;
  // The group's child of sublayer kind Kind; this node when there is none
  // (a contours group has no stabilised-points or control-number node).
  TLotSubLayer& SiblingOfKind(TLotsDB& Group, int Kind);
  void NearestSearch(TDoSearch& S, TSearchHit& Hit, bool WithConnections);

  int kind_;
  std::unique_ptr<TPodwarstwa> hitSublayer_;
};
