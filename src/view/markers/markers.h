// The rectangle and polygon markers. Each outlines one area of the map in
// every view: a look (TRectMarker, TPolygonMarker) shared by all views, with
// its colour and its toolbar button, and one paint item per view
// (TViewRectMarker, TViewPolygonMarker) that keeps the area and draws it over
// the map. The area can be shown (the view's window set to it) and serves as
// a clip for the commands that select what lies inside. The polygon is drawn
// vertex by vertex (TCreatePolygonKrzyz), edited by dragging, inserting and
// deleting vertices (TModifyPolygonKrzyz) or taken from a closed area.
//
// Colours are 0x00BBGGRR. The looks' settings live in section "Markers" of
// the profile ini file, key "Rect Color" or "Polygon color".
//
// GUI thread only. The main form owns the looks; a look owns neither its
// button (the form's) nor its pop-up menu (the active document window's).
// A view owns its view markers (as paint items); a view marker owns its
// rectangle or polygon and its clip. A look knows its view markers and a
// view marker its look: whichever goes first unbinds itself from the other.
// The drawing and modify tools work on the polygon of their view marker,
// which outlives them while they are the view's tool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/clip.h"
#include "foundation/geometry/polygon.h"
#include "foundation/geometry/realgeom.h"
#include "view/snap/latch.h"
#include "view/core/viewhost.h"

namespace platform {
class TCanvas;
class TIniFile;
class TPopupMenu;
}  // namespace platform
class TToolbarButton;
class TTvView;
class TViewRectMarker;

// The settings section and the default colours of the two looks.
inline constexpr const char* kMarkersSection = "Markers";
inline constexpr std::uint32_t kRectMarkerColor = 0x00FFFF;
inline constexpr std::uint32_t kPolygonMarkerColor = 0x008000;
// The side of a marker button's glyph in pixels.
inline constexpr int kMarkerGlyphSize = 20;

// Makes Button a marker's button: it stays down while its marker shows and
// comes up alone (a group of its own).
void PrepareMarkerButton(TToolbarButton& Button);
// The small mark in a marker glyph's lower right corner: the button has a
// menu.
void DrawMarkerMenuMark(platform::TCanvas& Canvas);

// The look of the rectangle marker and its toolbar button.
class TRectMarker {
public:
  // Keeps the button's hint as DefaultHint, hooks its right-button press
  // (Popup opens there, knowing the button) and builds the glyph. Button
  // may be null (no button).
  TRectMarker(TToolbarButton* Button, std::uint32_t Color);
  // Every view marker forgets the look; the button's handlers go.
  virtual ~TRectMarker();
  TRectMarker(const TRectMarker&) = delete;
  TRectMarker& operator=(const TRectMarker&) = delete;

  // A 20 x 20 glyph: the shape in Color (width 2, inside frame), then a
  // small black mark in the lower right corner.
  void UpdateGlyph();
  // The colour from the settings (default: the colour given at creation),
  // then the glyph.
  void LoadSettings(const platform::TIniFile& Ini);
  // The colour into Ini's image (the caller writes the file).
  void SaveSettings(platform::TIniFile& Ini) const;
  // The document window that becomes active gives its pop-up menu.
  void SetOwner(platform::TPopupMenu* Menu) { Popup = Menu; }
  // ViewMarker becomes the current one: the button's down state follows
  // it and the button's click goes to its ButtonClick. Null: none.
  void SetCurrent(TViewRectMarker* ViewMarker);
  // The button's hint: Text, or DefaultHint when Text is empty.
  void SetButtonHint(const std::string& Text);
  // With a current view marker, the button is down exactly when it shows.
  void SyncButton();
  // "Wygląd markera": a colour chosen there becomes Color; the glyph is
  // rebuilt and every view showing the marker repainted. Nothing changes
  // when cancelled or when the same cell is confirmed.
  void EditAppearance();

  // The shape on the glyph. Base: a rectangle (2, 2)-(18, 18).
  virtual void DrawGlyphShape(platform::TCanvas& Canvas);
  // The settings key. Base: "Rect Color".
  virtual std::string GetSettingsKey() const;
  // The marker of a new view. Base: a TViewRectMarker.
  virtual std::unique_ptr<TViewRectMarker> CreateViewMarker(TTvView& View);

  TToolbarButton* Button = nullptr;
  std::uint32_t Color = 0;
  TViewRectMarker* Current = nullptr;
  platform::TPopupMenu* Popup = nullptr;
  std::string DefaultHint;

private:
  friend class TViewRectMarker;
  void Register(TViewRectMarker* ViewMarker);
  void Unregister(TViewRectMarker* ViewMarker);
  std::vector<TViewRectMarker*> viewMarkers_;
};

// The look of the polygon marker.
class TPolygonMarker : public TRectMarker {
public:
  using TRectMarker::TRectMarker;

  // A closed polyline (1, 1), (13, 6), (19, 1), (18, 19), (2, 18), (6, 10).
  void DrawGlyphShape(platform::TCanvas& Canvas) override;
  // "Polygon color".
  std::string GetSettingsKey() const override;
  // A TViewPolygonMarker.
  std::unique_ptr<TViewRectMarker> CreateViewMarker(TTvView& View) override;
};

// The rectangle marker of one view: hidden and empty at first.
class TViewRectMarker : public TOverlayPainter {
public:
  // Marker may be null (a marker without a look draws nothing).
  TViewRectMarker(TRectMarker* Marker, TTvView& View);
  ~TViewRectMarker() override;
  TViewRectMarker(const TViewRectMarker&) = delete;
  TViewRectMarker& operator=(const TViewRectMarker&) = delete;

  // When shown: the frame of Rect in white, width 4, then in the look's
  // colour, width 2.
  void Paint(TDefRealCanvas& Canvas) override;
  // Rect has no width or no height.
  virtual bool IsEmpty() const;
  virtual void GetRect(TRealRect& R);
  TRealRect GetRect() {
    TRealRect r;
    GetRect(r);
    return r;
  }
  // Installs the two-corner snapping tool whose rectangle becomes the
  // marker ("Wskazane"); an empty one leaves the marker hidden.
  virtual void StartPick();
  // The polygon marker's; nothing here.
  virtual void StartModify() {}
  virtual void StartClosedArea() {}
  // The clip of the area (made on first use, kept up to date, owned here).
  virtual TClip& GetClip();

  // Rect := R normalised; shown when not empty, and then the view's window
  // is set to it; the button follows.
  void SetRect(const TRealRect& R);
  // "Szukaj &obszaru": the view's typed-area hook gives the rectangle.
  void Refresh();
  // "&Pokaż okno": the view's window is set to the area.
  void Show();
  // The name is the button's hint while the marker is current.
  void SetName(const std::string& Text);
  // Becomes its look's current view marker, the hint its name.
  void MakeCurrent() override;
  // The button was pressed: an empty marker puts it back up, else the
  // marker shows as the button says.
  void ButtonClick(TToolbarButton& Button);
  // "Wy&gląd": the look's dialog.
  void EditAppearance();
  // Shows or hides the marker (the view repainted when it changes).
  void SetVisible(bool Value);
  bool IsCurrent() const { return Marker != nullptr && Marker->Current == this; }
  TTvView& MapView() const { return View; }

  TRectMarker* Marker = nullptr;
  TTvView& View;
  std::string Name;
  std::unique_ptr<TClip> Clip;

protected:
  // The look's colour (yellow without a look).
  std::uint32_t LookColor() const;
};

// The polygon marker of one view.
class TViewPolygonMarker : public TViewRectMarker {
public:
  using TViewRectMarker::GetRect;
  using TViewRectMarker::TViewRectMarker;
  ~TViewPolygonMarker() override;

  // When shown: the closed outline in white, width 4, then in the look's
  // colour, width 2; while modified, a handle at every vertex.
  void Paint(TDefRealCanvas& Canvas) override;
  // No polygon.
  bool IsEmpty() const override;
  // The polygon's bounds (recomputed), the zero rectangle when empty.
  void GetRect(TRealRect& R) override;
  // Hides the marker and installs the drawing tool on a new polygon, which
  // replaces the old one; fewer than 3 vertices at the end empty the
  // marker, otherwise the polygon is oriented.
  void StartPick() override;
  // The modify tool on the polygon (nothing when empty).
  void StartModify() override;
  // A pointing tool ("Wskaż zamknięty obszar"): a click inside a closed
  // area of at least 3 elements takes its vertices as the polygon and ends
  // the command; elsewhere the tool waits.
  void StartClosedArea() override;
  // The polygon pushed outwards by 10^-d (d the decimals of the cursor
  // settings), so that what lies on the outline is inside. EInternalError
  // "TViewPolygonMarker.CreateClip: FPolygon=nil" when empty.
  TClip& GetClip() override;

  void SetModifying(bool Value);
  // "Zapisz na &warstwę": the view writes the polygon to its active line
  // sublayer (nothing when empty).
  void SaveToLayer();
  const TRealPolygon* GetPolygon() const { return Polygon.get(); }
  bool IsModifying() const { return Modifying; }

  std::unique_ptr<TRealPolygon> Polygon;
  bool Modifying = false;
};

// The text of the closed-area command's hint and cancel window.
inline constexpr const char* kClosedAreaHint = "Wskaż zamknięty obszar";
inline constexpr const char* kClosedAreaMessage = "Zamknięty obszar";
// Kinds of object a closed area of the polygon marker is made of.
inline constexpr std::uint32_t kClosedAreaMask = 0xD342;

// Draws a polygon vertex by vertex; every point arrives snapped. The last
// vertex follows the pointer; a click fixes it and appends a new follower,
// unless the fixed edge has no length or crosses an earlier edge (the
// click then has no lasting effect). Backspace takes the last vertex back.
// The view marker makes the right button end the drawing.
class TCreatePolygonKrzyz : public TLWskPunktKrzyz {
public:
  // Polygon is the view marker's; it outlives the tool.
  TCreatePolygonKrzyz(std::uint32_t Status, TKrzyzPointEvent OnPoint, TRealPolygon& Polygon);

  std::int32_t Move(const TRealPoint& Point) override;
  bool AddPoint(const TLatchEntry& Entry) override;
  // 1 after a vertex was taken back (the tool goes on); 0 without any.
  std::int32_t Backspace() override;
  std::unique_ptr<TKrzyz> Clone() const override;

  TRealPolygon* Polygon;

private:
  // Repaints the surroundings of the last vertex and its neighbours.
  void InvalidateLast();
};

// Edits a polygon: a click on a vertex picks it up and the next click drops
// it (refused with the error signal when the outline would cross itself);
// a click on an edge inserts a vertex there and picks it up; Delete over a
// vertex removes it while more than 3 remain. Backspace undoes a drag.
class TModifyPolygonKrzyz : public TLatchKrzyz {
public:
  // What lies under the pointer.
  static constexpr std::uint8_t kHitNothing = 0;
  static constexpr std::uint8_t kHitVertex = 1;
  static constexpr std::uint8_t kHitEdge = 2;
  // State.
  static constexpr std::int32_t kIdle = 0;
  static constexpr std::int32_t kDragging = 1;
  // The program's cursors over nothing and over a vertex.
  static constexpr int kCursorNothing = 3;
  static constexpr int kCursorVertex = 4;
  // The key that deletes a vertex.
  static constexpr std::int32_t kKeyDelete = 46;

  TModifyPolygonKrzyz(std::uint32_t Status, TKrzyzPointEvent OnPoint, TRealPolygon& Polygon);

  std::int32_t Move(const TRealPoint& Point) override;
  bool AddPoint(const TLatchEntry& Entry) override;
  std::int32_t Backspace() override;
  std::int32_t KeyDown(std::int32_t Key) override;
  // A drag in progress is undone first.
  std::int32_t GetResult() override;
  void SetViewCursor() override;
  void DrawMarker() override;
  std::unique_ptr<TKrzyz> Clone() const override;

  // The hit test at the current entry with the sight as the tolerance.
  void HitTest();

  TRealPolygon* Polygon;
  std::int32_t State = kIdle;
  std::int32_t VertexIndex = -1;
  std::uint8_t HitKind = kHitNothing;
  TRealPoint SavedPoint;
  // The dragged vertex was inserted by this drag.
  bool Inserted = false;

private:
  void UndoDrag();
  void InvalidateAround(std::int32_t Index);
};
