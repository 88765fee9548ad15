// The sheet grid: a node of a map view's layer tree that draws over the map
// the division into map sheets at two chosen scales (the primary and the
// secondary division), crosses at a regular spacing and the designation of
// every sheet. TGGrid ("Podział sekcyjny") is a layer group with four
// elements (TGGridElem): "Podział podstawowy", "Podział dodatkowy",
// "Krzyże" and "Godła"; each is shown, hidden and restyled on its own in
// the layer panel, drawn by the redraw thread and searched by the pointing
// and snapping tools, which may pick a grid line, a grid node, a cross or a
// designation as a temporary object.
//
// The sheets come from the view's sheet sections (TTvView::SheetSections):
// a local system, the state grid of a zone, or nothing (no scale: the grid
// draws and finds nothing). After the view's sections were replaced or
// reloaded the owner calls ReapplyScales.
//
// A division is drawn only while its sheets span enough pixels: 7 for the
// lines and the designations, 20 (of the primary sheets) for the crosses.
// A lattice whose period is not a positive, finite number, or spans less
// than one pixel, is neither walked nor drawn nor searched: a sections
// object may answer with sizes that would never let a walk end.
//
// Threads: made, changed, searched and freed on the GUI thread; the view's
// redraw thread calls Draw. No lock guards the fields: every change stops
// the view's redraw first (TTvView::WaitForRedraw) and starts a full redraw
// again afterwards when one was stopped, so no drawing reads a field while
// it changes. The settings record is read at every drawing; its owner
// changes it only while the view's redraw is stopped.
//
// Ownership: the view owns the grid through its tree, the grid its four
// elements, each element the sublayer that stands for it in search hits. The
// view, its sections and the settings record are not owned and outlive the
// grid. A search hit's object belongs to the hit (ClearSearchHit frees it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "layers/tree/layernode.h"
#include "view/sheets/sections.h"

class TDrawParamsImp;
class TLine;
class TPodwarstwa;
class TTvView;
class TWindowDim;

// The grid settings of a document window ("Siatka kwadratów"), as its
// owner fills them from the configuration: colours 0x00BBGGRR, line styles
// of the line-style library (none: a plain line), scale denominators, and
// the printer colours and widths (millimetres).
struct TGridSettings {
  std::uint32_t PrimaryColor = 0;
  std::uint32_t SecondaryColor = 0;
  std::uint32_t CrossColor = 0;
  std::uint32_t NameColor = 0;
  const TLine* PrimaryLineStyle = nullptr;
  const TLine* SecondaryLineStyle = nullptr;
  const TLine* CrossLineStyle = nullptr;
  bool PrimaryThick = false;
  bool SecondaryThick = true;
  bool CrossThick = false;
  bool NamesItalic = false;
  // The designations' text height in world units and their justification
  // (1 to 9, keypad layout); read at every drawing.
  double NameHeight = 10;
  std::int32_t NameJustification = 7;
  double PrimaryScale = 500;
  double SecondaryScale = 2000;
  bool ShowPrimary = false;
  bool ShowSecondary = false;
  bool ShowCrosses = false;
  bool ShowNames = false;
  std::uint32_t PrintPrimaryColor = 0;
  std::uint32_t PrintSecondaryColor = 0;
  std::uint32_t PrintCrossColor = 0;
  std::uint32_t PrintNameColor = 0;
  float PrintPrimaryWidth = 0;
  float PrintSecondaryWidth = 0.5f;
  float PrintCrossWidth = 0;
  float PrintNameWidth = 0;
};

// The kinds of the grid's elements.
enum class TGridKind : std::int32_t {
  Primary = 1,    // "Podział podstawowy": the primary division's lines
  Crosses = 2,    // "Krzyże"
  Names = 3,      // "Godła": the designations of the primary sheets
  Secondary = 4,  // "Podział dodatkowy": the secondary division's lines
};

// Type masks of the elements.
inline constexpr std::uint32_t kMaskGridLines = 0x4000;
inline constexpr std::uint32_t kMaskGridCrosses = 0x8000;
inline constexpr std::uint32_t kMaskGridNames = 0x10000;

// Images of the layer panel.
inline constexpr int kImageGridVisible = 17;
inline constexpr int kImageGridHidden = 18;
inline constexpr int kImageGridLineVisible = 8;
inline constexpr int kImageGridLineHidden = 7;
inline constexpr int kImageGridNamesVisible = 4;
inline constexpr int kImageGridNamesHidden = 3;

// The size test: a division is drawn while its sheet's height spans at
// least this many pixels.
inline constexpr double kGridMinLinePixels = 7;
inline constexpr double kGridMinCrossPixels = 20;

class TGGridElem;

class TGGrid : public TGrupaWarstw {
 public:
  static constexpr const char* kName = "Podział sekcyjny";

  // The group on View's sheet sections with Settings: the visibility
  // flags, colours, line styles, thick flags and italic flag copied from
  // Settings, the configured scales applied (SetScale), and the four
  // elements added. The caller adds the grid to View's tree.
  TGGrid(TTvView& View, const TGridSettings& Settings);
  ~TGGrid() override;

  // Primary: the primary division (with the crosses and designations),
  // else the secondary one. A Scale of 0 is replaced by the configured one;
  // the sections object normalises it (0 when it knows no scale) and gives
  // its sheet grid record (a failed answer keeps the previous record) and,
  // for the primary scale, the cross sizes.
  void SetScale(bool Primary, double Scale);
  // SetScale with both scales again (after the sections were reloaded).
  void ReapplyScales();

  // True when any of the four elements is shown.
  bool IsVisible() const override;
  // One redraw stop around the four elements' changes.
  void SetVisible(bool B) override;
  bool IsLoaded() const override { return true; }
  bool IsShown() const override { return true; }
  // The colour of the first child.
  std::uint32_t GetColor() const override;
  // Redraw thread: nothing while a walk over the group runs; otherwise
  // every child whose visibility flag is set draws its kind, in the order
  // of the children.
  void Draw(TRealCanvas& Canvas) override;
  int GetImageIndex() const override { return IsVisible() ? kImageGridVisible : kImageGridHidden; }
  // The one character of code 255: after every sibling of equal order key.
  std::string GetSortName() const override;

  // The element of Kind (one always exists).
  TGGridElem& Element(TGridKind Kind) const;

  // The state, as the drawing and the searches use it.
  double PrimaryScale() const { return primaryScale_; }
  double SecondaryScale() const { return secondaryScale_; }
  const TSheetGrid& PrimarySheets() const { return primarySheets_; }
  const TSheetGrid& SecondarySheets() const { return secondarySheets_; }
  double CrossArm() const { return crossArm_; }
  double CrossSpacing() const { return crossSpacing_; }
  bool CrossesAvailable() const { return crossesAvailable_; }
  const TGridSettings& Settings() const { return settings_; }
  TTvView& View() const { return view_; }

 private:
  friend class TGGridElem;

  // What the elements change, per kind.
  struct TLook {
    bool Show = false;
    std::uint32_t Color = 0;
    const TLine* Style = nullptr;
    bool Thick = false;
  };
  TLook& Look(TGridKind Kind);
  const TLook& Look(TGridKind Kind) const;

  // Stops the view's redraw before the first of nested changes; the last
  // one's end starts a full redraw again when one was stopped.
  void BeginChange();
  void EndChange();
  // Runs Apply between BeginChange and EndChange.
  void Change(const std::function<void()>& Apply);
  // SetScale without stopping the redraw.
  void ApplyScale(bool Primary, double Scale);
  // The view's sections, or none.
  const TSections* Sections() const;

  TTvView& view_;
  const TGridSettings& settings_;
  double primaryScale_ = 0;
  double secondaryScale_ = 0;
  TSheetGrid primarySheets_{};
  TSheetGrid secondarySheets_{};
  double crossArm_ = 0;
  double crossSpacing_ = 0;
  bool crossesAvailable_ = false;
  TLook primary_;
  TLook secondary_;
  TLook crosses_;
  TLook names_;  // Style and Thick unused
  bool namesItalic_ = false;
  int changeDepth_ = 0;
  bool redrawStopped_ = false;
};

class TGGridElem : public TWarstwaOgolna {
 public:
  // A node of Kind named Name; its owner (the grid) is set when the grid
  // adds it.
  TGGridElem(TGridKind Kind, std::string Name);
  ~TGGridElem() override;

  TGridKind Kind() const { return kind_; }
  // The sublayer that stands for this element in search hits.
  TPodwarstwa* HitSublayer() const;
  // The element whose hit sublayer Sublayer is, or none.
  static TGGridElem* OfHitSublayer(const TPodwarstwa* Sublayer);

  // All four bounds 0: the elements never widen the tree's extent.
  TRealRect GetObszar() override { return TRealRect{0, 0, 0, 0}; }
  // The visibility flag of the kind.
  bool IsVisible() const override;
  // Stores B; when it changed, the owner hears of it (B visible, shown).
  void SetVisible(bool B) override;
  void SetVisibleAll(bool B) override { SetVisible(B); }
  bool IsLoaded() const override { return true; }
  std::uint32_t GetColor() const override;
  // Redraw thread: the kind's drawing while its flag is set.
  void Draw(TRealCanvas& Canvas) override;
  // A child item captioned with the name, carrying the element, attached.
  platform::TTreeNode* AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) override;
  // The page "Sekcje/Krzyże" (lines and crosses) or "Godła".
  void ShowInfo(TLayerInfo& Panel) override;
  int GetImageIndex() const override;
  std::uint32_t GetTypeMask() override;
  // The nearest-object search: line elements answer with special lines.
  void Search(TDoSearch& S, TSearchHit& Hit) override;
  // The point search: line elements answer with grid nodes.
  void SearchPoint(TDoSearch& S, TSearchHit& Hit) override;
  std::string GetSortName() const override { return Name; }
  // Both configured scales again, and the kind's own values from the
  // settings. True.
  bool RestoreOriginal() override;
  // Each true when the stored value changed (SetColor: always true); false
  // for a kind without the value.
  bool SetItalic(bool B) override;
  bool SetColor(std::uint32_t Colour) override;
  bool SetLineType(const TLine* Style) override;
  bool SetLotsThick(double Value) override;
  // The scale at list index Index of the sections becomes the primary scale
  // (the secondary one for the secondary lines). True.
  bool SetGridScale(double Index) override;
  // Holds no objects: raises EInternalError.
  void AddObject(TEGraphObj* Obj) override;

  // Drawing the kind on Canvas, whatever the flag (the grid's Draw).
  void DrawKind(TRealCanvas& Canvas);

 private:
  class THitSublayer;
  // The owning grid, or none.
  TGGrid* Grid() const;
  void RunSearch(TDoSearch& S, TSearchHit& Hit, bool Nearest);

  TGridKind kind_;
  std::unique_ptr<THitSublayer> hitSublayer_;
};
