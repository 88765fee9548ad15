// The four numbered point markers. Each pins a set of map points so that
// the user finds them again: the points picked by hand, the texts found by
// a text search, or what the cadastral searches found. A marker's look (a
// colour and one of five shapes) and its toolbar button are shared by every
// view (TMarker, four of them in the one TMarkerSet); each view has its own
// points, caption and extent (TViewMarker), drawn over the map as small
// pictures (TWidocznyMarker). A view marker can zoom the view to its points
// and make them flash (TFlashMarker: a shrinking circle around each point).
//
// Colours are 0x00BBGGRR. The looks' settings live in section "Markers" of
// the profile ini file, keys "Color0".."Color3" and "Picture0".."Picture3".
//
// GUI thread only (the flash timer fires on it too). The main form owns the
// set; the set owns its markers and uses the main form's pop-up menu and
// buttons without owning them. A view owns its view markers; a view marker
// owns its points and its flashes. A marker knows its view markers and a
// view marker its marker: whichever goes first unbinds itself from the
// other.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "view/core/viewhost.h"

namespace platform {
class TBitmap;
class TCanvas;
class TIniFile;
class TMenuItem;
class TPopupMenu;
class TTimer;
}  // namespace platform
class TFlashMarker;
class TMarker;
class TMarkerSet;
class TToolbarButton;
class TTvView;
class TViewMarker;

// The pictures: 1999 the buttons' background (20 x 20), 2000..2004 the five
// shapes (upright cross, diagonal cross, ring, ring with a cross, larger
// ring with a cross), each 40 x 20: the left half the fill mask, the right
// half the outline mask, black where painted and white elsewhere.
inline constexpr int kMarkerButtonPicture = 1999;
inline constexpr int kFirstMarkerPicture = 2000;
inline constexpr int kLastMarkerPicture = 2004;
inline constexpr int kMarkerPictureSide = 20;
// Picture Id drawn in code; null for a number without a picture.
std::unique_ptr<platform::TBitmap> LoadMarkerPicture(int Id);

// The commands of the markers' menus, by the items' tags.
inline constexpr std::int32_t kMarkerShowAll = 1;
inline constexpr std::int32_t kMarkerHideAll = 2;
inline constexpr std::int32_t kMarkerClear = 3;
inline constexpr std::int32_t kMarkerAppearance = 5;
inline constexpr std::int32_t kMarkerPick = 6;
inline constexpr std::int32_t kMarkerFlash = 7;
inline constexpr std::int32_t kMarkerZoom = 8;
inline constexpr std::int32_t kMarkerSearchLot = 9;
inline constexpr std::int32_t kMarkerSearchPoint = 10;
inline constexpr std::int32_t kMarkerSearchControl = 11;
inline constexpr std::int32_t kMarkerSearchText = 12;
inline constexpr std::int32_t kMarkerSearchInterface = 13;

// The items of a marker's menu in their order: caption, tag, hint.
struct TMarkerMenuItem {
  const char* Caption;
  std::int32_t Tag;
  const char* Hint;
};
inline constexpr TMarkerMenuItem kMarkerMenuItems[] = {
    {"Wy&gląd", kMarkerAppearance, ""},
    {"Pokaż &marker", kMarkerFlash, ""},
    {"Pokaż &wszystkie markery", kMarkerZoom, "Zmienia powiększenie tak aby wszystkie markery były widoczne"},
    {"&Usuń", kMarkerClear, ""},
    {"W&skaż", kMarkerPick, ""},
    {"Szukaj &tekstu", kMarkerSearchText, ""},
    {"Szukaj &działki", kMarkerSearchLot, ""},
    {"Szukaj &punktu", kMarkerSearchPoint, ""},
    {"Szukaj &osnowy", kMarkerSearchControl, ""},
    {"Szukaj poprzez &interfejs", kMarkerSearchInterface, ""},
};
// Adds the items above to Menu, each with its tag and hint (no handler).
void AddMarkerMenuItems(platform::TMenuItem& Menu);

// The four markers made at start-up: buttons Mark1..Mark4.
inline constexpr int kPointMarkerCount = 4;
inline constexpr std::uint32_t kPointMarkerColors[kPointMarkerCount] = {0x0000FF, 0x008000, 0xFF0000, 0xFFFFFF};
inline constexpr int kPointMarkerPictures[kPointMarkerCount] = {2000, 2001, 2002, 2003};

// Above this many points a view marker repaints the whole view instead of
// each point's square; above the thinning limit of points in the window
// only some are drawn; the flash is offered up to the flash limit.
inline constexpr std::size_t kMarkerLocalInvalidateLimit = 128;
inline constexpr std::int32_t kMarkerThinningLimit = 64;
inline constexpr std::size_t kMarkerFlashLimit = 16;
// Half the side in pixels of the square repainted around a point.
inline constexpr std::int32_t kMarkerPointHalf = 20;
// The margin in map units around a single point (or a line of points)
// when the view zooms to it.
inline constexpr double kMarkerExtentMargin = 50.0;

// The set of the numbered markers; one at a time (Instance).
class TMarkerSet {
public:
  // Every item of Popup (not owned; may be null) with a tag 1..13 runs its
  // command on the marker whose button opened the menu.
  explicit TMarkerSet(platform::TPopupMenu* Popup);
  ~TMarkerSet();
  TMarkerSet(const TMarkerSet&) = delete;
  TMarkerSet& operator=(const TMarkerSet&) = delete;

  // The set alive now (null: none).
  static TMarkerSet* Instance();

  // A new marker numbered by its position; Button (may be null) gets the
  // number as its tag and opens Popup with the right mouse button.
  TMarker& AddMarker(TToolbarButton* Button, std::uint32_t Color, std::int32_t PictureId);
  void LoadAll(const platform::TIniFile& Ini);
  // Into Ini's image; the caller writes the file.
  void SaveAll(platform::TIniFile& Ini) const;
  // One new view marker per marker, in marker order, appended to List.
  void CreateViewMarkers(TTvView& View, std::vector<std::unique_ptr<TViewMarkerI>>& List);

  platform::TPopupMenu* Popup = nullptr;
  std::vector<std::unique_ptr<TMarker>> Markers;

private:
  // Action on every item of Popup that names a marker command (tags 1..13).
  void ForEachCommandItem(const std::function<void(platform::TMenuItem&, std::int32_t)>& Action);
};

// One numbered marker: its look, its button and its view markers.
class TMarker {
public:
  // Keeps the button's hint as DefaultHint and builds the glyph.
  TMarker(TToolbarButton* Button, std::uint32_t Color, std::int32_t PictureId, int Number);
  // Every view marker forgets the marker; the button's handlers go.
  ~TMarker();
  TMarker(const TMarker&) = delete;
  TMarker& operator=(const TMarker&) = delete;

  // Black for a colour with a channel above 128, white otherwise.
  static std::uint32_t OutlineFor(std::uint32_t Color);

  // The picture from PictureId, and the button's glyph: the background
  // with the marker drawn at its centre.
  void UpdateGlyph();
  // The picture centred at device point (X, Y): the fill mask in Color,
  // then the outline mask in OutlineColor.
  void DrawAt(platform::TCanvas& Canvas, std::int32_t X, std::int32_t Y) const;
  // "Color<n>" and "Picture<n>" (defaults: the look given at creation);
  // a picture number outside 2000..2004 keeps the current one.
  void LoadSettings(const platform::TIniFile& Ini);
  void SaveSettings(platform::TIniFile& Ini) const;
  // ViewMarker becomes the current one: the button's down state follows
  // it and the button's click goes to it. Null: none.
  void SetCurrent(TViewMarker* ViewMarker);
  // The button's hint: Text, or DefaultHint when Text is empty.
  void SetButtonHint(const std::string& Text);
  // The button is down exactly when the current view marker shows.
  void SyncButton();
  // A menu command on the current view marker (none: nothing).
  void Command(std::int32_t Tag);
  // A menu command on Target, one of this marker's view markers.
  void CommandOn(TViewMarker& Target, std::int32_t Tag);
  // What the parcel, point and control-point searches (Tag) say in a view
  // without a parcels group.
  static std::string NoParcelsGroupText(std::int32_t Tag);
  // "Wygląd markera": shape and colour; a change rebuilds the glyph and
  // repaints the views showing the marker.
  void EditAppearance();
  // Sets the look (the picture number kept within 2000..2004).
  void SetLook(std::uint32_t Color, std::int32_t PictureId);

  std::vector<TViewMarker*> ViewMarkers;
  TToolbarButton* Button = nullptr;
  std::uint32_t Color = 0;
  std::uint32_t OutlineColor = 0;
  std::unique_ptr<platform::TBitmap> Picture;
  std::int32_t PictureId = kFirstMarkerPicture;
  TViewMarker* Current = nullptr;
  std::string DefaultHint;
  // 0..3: the settings keys' suffix.
  int Number = 0;

private:
  friend class TViewMarker;
  void Unregister(TViewMarker* ViewMarker);
};

// One marked point.
class TWidocznyMarker {
public:
  // Visible; repaints its square.
  TWidocznyMarker(const TRealPoint& Point, TViewMarker& Owner);
  // Repaints its square when it was drawn.
  ~TWidocznyMarker();
  TWidocznyMarker(const TWidocznyMarker&) = delete;
  TWidocznyMarker& operator=(const TWidocznyMarker&) = delete;

  // When Visible and inside Window: the marker's picture, then the flash.
  void Paint(platform::TCanvas& Canvas, const TWindowDim& Window) const;
  void InvalidateSquare() const;

  TRealPoint Point;
  bool Visible = true;
  TViewMarker* Owner;
  TFlashMarker* Flash = nullptr;
};

// One numbered marker in one view.
class TViewMarker : public TViewMarkerI {
public:
  // Marker may be null (nothing is drawn then).
  TViewMarker(TMarker* Marker, TTvView& View);
  // Stops the flashes, frees the points, leaves the marker.
  ~TViewMarker() override;
  TViewMarker(const TViewMarker&) = delete;
  TViewMarker& operator=(const TViewMarker&) = delete;

  // --- TViewMarkerI ---
  // Repaints the points' squares, empties the marker, hides it.
  void Clear() override;
  // A point at (X, Y); the visibility stays as it is.
  void AddPoint(double X, double Y) override;
  void SetExtent(double X1, double Y1, double X2, double Y2) override;
  void SetCaption(const std::string& Text) override;
  void ZoomToExtent() override;
  void Paint(platform::TCanvas& Canvas, const TWindowDim& Window) override;
  // Only the points inside Window are drawn, and of more than 64 only
  // every (count div 256 + 2)-th of the list keeps its state.
  void SelectVisible(const TWindowDim& Window) override;
  // Shown exactly when it has points.
  void ResetVisible() override;
  void MakeCurrent() override;
  void Command(std::int32_t Tag) override;

  void AddPointMarker(std::unique_ptr<TWidocznyMarker> Point);
  void SetVisible(bool Value);
  // Repaints the points: each one's square, or the whole view above 128.
  void Invalidate();
  // Installs the snapping point tool "Wstaw marker."; every point given
  // is added (PickPoint).
  void StartPick();
  // Adds Point, shows the marker with caption "Wskazane"; a hidden marker
  // with points has the whole view repainted first.
  void PickPoint(const TRealPoint& Point);
  // When shown: a flash around the points.
  void Flash();
  // The button was pressed: an empty marker puts it back up, else the
  // marker shows as the button says.
  void ButtonClick(TToolbarButton& Button);
  // Enables the items of Menu by tag: "Pokaż &marker" with 1..16 points,
  // "&Usuń" and "Pokaż &wszystkie markery" with any.
  void UpdateMenu(platform::TMenuItem& Menu) const;
  // The same on the set's pop-up menu.
  void UpdateMenu() const;
  // A flash that ended: freed (later, outside its timer's handler).
  void RemoveFlash(TFlashMarker* Flash);

  bool IsEmpty() const { return Points.empty(); }
  bool IsCurrent() const { return Marker != nullptr && Marker->Current == this; }

  std::vector<std::unique_ptr<TWidocznyMarker>> Points;
  bool Visible = false;
  std::vector<std::unique_ptr<TFlashMarker>> Flashes;
  TMarker* Marker = nullptr;
  TTvView& View;
  TRealRect Extent{};
  std::string Caption;

private:
  friend class TFlashMarker;
  // Lets a queued freeing of a flash know the marker is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One flash: a circle of radius 50 - 4 * Step pixels around every point of
// its view marker, shrinking every 100 ms; after eleven frames it is gone.
class TFlashMarker {
public:
  static constexpr std::int32_t kLastStep = 10;
  static constexpr std::uint32_t kIntervalMs = 100;

  // Marks every point with this flash, repaints their rings and starts the
  // timer. View: the points' view (null: every point).
  TFlashMarker(TViewMarker& ViewMarker, TTvView* View);
  // Unmarks the points it still marks.
  ~TFlashMarker();
  TFlashMarker(const TFlashMarker&) = delete;
  TFlashMarker& operator=(const TFlashMarker&) = delete;

  // One frame: marks (unmarks after the last) and repaints the rings, then
  // the next step; past the last the flash asks its view marker to free it.
  void Tick();
  // The circle around device point (X, Y) in the marker's colour.
  void Paint(platform::TCanvas& Canvas, std::int32_t X, std::int32_t Y) const;
  std::int32_t Radius() const { return 50 - 4 * Step; }
  // The ring of the current radius around every point repainted: the
  // square of half-size r without the square inscribed in the circle.
  void InvalidateRings() const;
  bool Ended() const { return ended_; }

  std::unique_ptr<platform::TTimer> Timer;
  std::int32_t Step = 0;
  TTvView* View = nullptr;
  TViewMarker& Owner;

private:
  void Mark(bool On);
  bool ended_ = false;
};
