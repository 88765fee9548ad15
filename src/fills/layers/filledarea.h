// A hatched-area set: one node of the view's layer tree holding filled
// polygons with their own palette (1001 colour slots with descriptions),
// 32 style slots of fill style numbers, the outside hatching interfaces of
// its companion list and, when it was read from or written to a fill file,
// that file. TFilledPolygon is one filled ring. Polygon points are kept
// easting first (Y, X) and a polygon's extent as min Y, max Y, min X, max X,
// as the fill file keeps them; the set's extent and everything handed to the
// layer tree are in the tree's order (X bounds first).
//
// Threads: a set is built, loaded, unloaded, saved and changed on the GUI
// thread; the view's redraw thread only draws it (Draw), reading the flags
// (atomic), the slots and the polygons. Every change of the slots or of the
// polygon list holds the set's DrawLock exclusively and Draw holds it
// shared for the whole set, so a drawing never sees a set half changed.
// Code that changes the public fields directly (the set's windows) takes
// the lock the same way.
//
// Ownership: the hatched-areas group layer, or one of its directory groups
// (the set's Owner), owns the set. The set owns its title, its polygons (and
// through them their points), its colour descriptions and its interfaces;
// the edit window is the window's own and clears the field when it closes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fills/store/dfafile.h"
#include "fills/store/fillfile.h"
#include "foundation/geometry/extent.h"
#include "layers/tree/layernode.h"

class TEditFilledArea;
class TFilledObjects;

// The type mask bit of hatched areas (the layer panel's "Szrafura" page, the
// visibility menus' kind 6).
inline constexpr std::uint32_t kMaskFilledArea = 0x40000;

// The length of an object record of the topographic objects database and
// the places of the fields a set reads from it: the 4-character text at 5,
// the 24-character identifier at 10, the 11-character code at 35 (each a
// length byte and its characters, code page 1250).
inline constexpr std::size_t kObjectRecordLength = 75;

// The origin kinds of a polygon's description.
enum TDescriptionKind : int {
  dkParcel = 0,  // a parcel designation: the whole text
  dkObject = 1,  // object code, the character 1, object identifier
  dkOther = 2,   // a blank, then the text
  dkNone = 3,    // empty
};

struct TDescriptionParts {
  int Kind = dkNone;
  std::string First;   // the object code of kind 1
  std::string Second;  // the designation, identifier or text
};

class TFilledPolygon : public TObject {
 public:
  TFilledPolygon(std::uint16_t ColourSlot, std::uint16_t StyleSlot, const TPolygonExtent& Extent,
                 std::vector<TFillPoint> Points, std::string Description);

  // The kind and the parts of the description; the text after the separator
  // or the blank is cut to 36 characters.
  TDescriptionParts SplitDescription() const;
  // World point X (northing), Y (easting): inside the extent (bounds
  // included) and an odd number of crossings of the listed edges (no edge
  // closes the ring from its last point to the first) to the right of the
  // point along the northing X + 0.00012345.
  bool ContainsPoint(double X, double Y) const;
  // The point count n.
  std::int32_t Count() const { return static_cast<std::int32_t>(Points.size()); }

  // --- Fields, in declared order ---
  std::uint16_t ColourSlot;
  std::uint16_t StyleSlot;
  TPolygonExtent Extent;
  // The ring in order (its size is the point count).
  std::vector<TFillPoint> Points;
  // UTF-8; at most 36 characters are stored.
  std::string Description;
};

// A colour slot: Colour -1 is unused.
struct TFillColourSlot {
  std::int32_t Colour = -1;
  std::string Description;  // UTF-8, empty for none
};

// A pair of integers the topographic objects database lists an object's
// elements with.
class TElement : public TObject {
 public:
  TElement(std::int32_t First, std::int32_t Second) : First(First), Second(Second) {}
  std::int32_t First;
  std::int32_t Second;
};

class TFilledArea : public TWarstwaOgolna {
 public:
  // Title copied; every slot unused, visible, the other flags false, no
  // polygons and no interfaces.
  explicit TFilledArea(std::string Title);
  ~TFilledArea() override;

  // --- Building and editing (GUI thread) ---
  // Replaces the title (not the tree caption).
  void SetTitle(std::string Text);
  // Store the colour (-1: unused) or replace the description of a colour
  // slot; false, nothing changed, for a slot outside 0..1000.
  bool SetColor(int Slot, std::int32_t Colour);
  using TWarstwaOgolna::SetColor;
  bool SetColorDescription(int Slot, std::string Text);
  // A slot above 31 is taken as 0, a style above 30 as 1 and a negative
  // style as -1 (unused); false, nothing changed, for a negative slot.
  bool SetStyleSlot(int Slot, std::int32_t Style);
  // Appends a polygon taking over Points and copying Extent. Its
  // description: Description when given; else from ObjectRecord when given
  // (kObjectRecordLength bytes, EInternalError when shorter): the code when
  // the 4-character field is exactly "~", else that field, the character 1
  // and the identifier; else empty. The modified flag is the caller's.
  TFilledPolygon& AddPolygon(std::uint16_t ColourSlot, std::uint16_t StyleSlot, const TPolygonExtent& Extent,
                             std::vector<TFillPoint> Points, std::span<const std::uint8_t> ObjectRecord = {},
                             const std::optional<std::string>& Description = std::nullopt);
  // Every colour slot unused (descriptions dropped), every style slot -1.
  void ClearPalette();
  // The extent: 0, 0, 0, 0 without polygons, else the union of the
  // polygons' extents in the tree's order.
  void RecalcExtent();
  // The last polygon (the topmost drawn) containing world point X, Y; none.
  TFilledPolygon* FindPolygonAt(double X, double Y) const;
  // True when unmodified; else asks "Usuwana szrafura: <title> nie została
  // zapisana. Usunąć ?" and answers whether Yes was chosen.
  bool ConfirmDeleteArea();
  // The companion's name of the set's file, empty without a file.
  std::string GetDfaFileName() const;
  // The values of the section "Interfejsy" of the companion Name on disk;
  // none when there is no name or it cannot be read (a set whose companion
  // is missing has no interface).
  static std::vector<std::string> CompanionValues(const std::string& Name);
  // The group layer the set belongs to: its owner, or the owner's owner
  // when the owner is a directory group; none outside a group layer.
  TFilledObjects* GetFilledObjects() const;
  // Reads the header, the palette and the style slots of the set's file
  // again (polygons untouched); false, nothing changed, when the file
  // cannot be read.
  bool ReloadPalette();
  // The palette and the style table of a fill file's bytes into the slots
  // (all slots unused first): palette entry k is colour slot k, style entry
  // k style slot k. EFillFileError for a file that is no fill file.
  void ReadHeader(std::span<const std::uint8_t> Bytes);
  // Empties the polygon list: not loaded, not modified (the set stays in
  // the tree).
  void Empty();

  // --- The layer tree's operations ---
  // Visible and loaded: RecalcExtent, then the extent as a rectangle; else
  // the zero rectangle.
  TRealRect GetObszar() override;
  bool IsVisible() const override;
  // On a change: stored, the owner hears of it (visible B, shown) and the
  // group layer refreshes its window's list.
  void SetVisible(bool B) override;
  // Always true (a set's own state is Loaded).
  bool IsLoaded() const override;
  // Draws the polygons with their colours and fill styles (filldraw.cpp).
  // Redraw thread.
  void Draw(TRealCanvas& Canvas) override;
  platform::TTreeNode* AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) override;
  // The panel's "Szrafura" page.
  void ShowInfo(TLayerInfo& Panel) override;
  // 21 visible and loaded, 23 visible not loaded, 22 hidden loaded, 24
  // hidden not loaded.
  int GetImageIndex() const override;
  // A set takes neither: ENotImplemented.
  void SetVisibleAll(bool B) override;
  void AddObject(TEGraphObj* Obj) override;
  std::uint32_t GetTypeMask() override;
  // Confirmed (ConfirmDeleteArea): a set with a file is emptied and stays,
  // one without is removed from the tree and freed (through the group
  // layer's CloseAreaWindows).
  void Unload() override;
  // Reads the set's file when not loaded: header, palette, style slots,
  // polygons, then the companion's interfaces. Never reports an error: a
  // file that cannot be read or is refused leaves the set not loaded and
  // empty; a companion that cannot be read leaves the interface list empty.
  void Load(TWarQuery* Filter, TCancel* Cancel) override;
  // Load when not loaded and the extent overlaps Window (touching is not
  // overlapping).
  void LoadInWindow(const TRealRect& Window, TCancel* Cancel) override;
  // "2" followed by the caption.
  std::string GetSortName() const override;
  // Discards the edits of a loaded set with a file once confirmed: reloads
  // it when rewritten or modified, else only its palette. False, nothing
  // changed, otherwise.
  bool RestoreOriginal() override;

  // The lock that keeps drawing and changes apart (see the file comment).
  std::shared_mutex& DrawLock() const { return drawLock_; }

  // --- Fields, in declared order ---
  std::string Title;
  // Full path of the fill file (may carry the account mark); empty: none.
  std::string FileName;
  bool Modified = false;
  std::atomic<bool> Visible{true};
  std::atomic<bool> Loaded{false};
  bool HasFile = false;
  bool Rewritten = false;
  std::array<TFillColourSlot, kFillColourSlots> ColourSlots;
  std::array<std::int32_t, kFillStyleSlots> StyleSlots;
  std::vector<std::unique_ptr<TFilledPolygon>> Polygons;
  // min X, max X, min Y, max Y.
  TExtent Extent{};
  std::vector<TFilledInterface> Interfaces;
  TEditFilledArea* EditWindow = nullptr;

 private:
  mutable std::shared_mutex drawLock_;
};
