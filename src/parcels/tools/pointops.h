// The cursor tools of the point toolbar on single points of a main parcels
// group (information 108, parameters 109, adding 110, moving 112), the
// options of point-number moving with the window that sets them, and the
// placement of many point numbers at once (automatic, away from the
// boundary connections at each point, or back onto the points).
//
// Every tool that changes the base first tests the user's right to modify
// parcels and then a read-only base, in this order, before it locks
// anything. The move tool takes the point's name lock at its first click
// (under the lock manager's guard and the base's write transaction, held
// only for the checks) and gives back a lock it took itself on every path:
// the second click, a cancel, the tool replaced by another one, an error. A
// lock this workstation already held (the parcel editor's) stays.
//
// The placement of one number (PlaceNumber) is a plain function of the
// point, the other ends of its connections and the text's measures, so that
// it can be checked without a view.
//
// Threads: GUI thread only. The loaded points are changed under the group's
// model lock held exclusively (the redraw thread reads them).
//
// Ownership: the point tool object of the group (lottools.cpp) owns one
// TPointTools; it keeps a reference to the group, which outlives it. The
// tools it installs belong to the map view; what they call back reaches the
// object through a weak handle, so a tool freed after the object leaves it
// alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "foundation/geometry/realgeom.h"

class TKrzyz;
class TLotsDB;
class TMPointG;
class TNTvView;
class TToolbarButton;

// --- Placement of one number -------------------------------------------------------

// The four quarters around a point in which its connections may leave it
// (X grows north, Y east).
inline constexpr unsigned kQuarterNE = 1;
inline constexpr unsigned kQuarterNW = 2;
inline constexpr unsigned kQuarterSW = 4;
inline constexpr unsigned kQuarterSE = 8;

// The quarter of the connection from Point to End: NE for dx > 0 and dy > 0,
// NW for dx > 0 and dy <= 0, SW for dx <= 0 and dy <= 0, SE for dx <= 0 and
// dy > 0 (dx, dy: End minus Point).
unsigned QuarterOf(const TRealPoint& Point, const TRealPoint& End);
// The place code (1 above right, 2 above left, 3 below left, 4 below right,
// 5 above centred, 6 below centred) for the occupied quarters: the first row
// of the placement table that the occupied set contains.
int PlaceCodeOf(unsigned Occupied);

struct TNumberPlace {
  int Code = 4;
  double X = 0;  // the number's reference point
  double Y = 0;
  std::int8_t Justification = 7;
};

// The number of a point at Point with connections to Ends: H and W the
// height and width of its text, Gap the distance kept from the point
// (NumberGap). Without ModAlign the justification is 7 and the text is
// shifted by its size; with it the shifts are 0 and the justification
// follows the place code.
TNumberPlace PlaceNumber(const TRealPoint& Point, const std::vector<TRealPoint>& Ends, double H, double W,
                         double Gap, bool ModAlign);
// The gap between a point and its number: a quarter of the text height and
// half the diagonal of the point's symbol (size SymbolSize at the canvas's
// drawing scale Scale).
double NumberGap(double H, double SymbolSize, double Scale);

// --- The tools ------------------------------------------------------------------------

// How a placement run ended.
struct TPlaceRun {
  int Candidates = 0;
  int Placed = 0;
  bool Refused = false;  // nothing placed: a question answered No, locks, changes or an error
  bool Aborted = false;
  // The points whose position could not be written to the base (their
  // loaded copies kept as they were).
  std::vector<std::string> Failed;
};

class TPointTools {
 public:
  // Prompts of the tools.
  static constexpr char kInfoPrompt[] = "Wskaż punkt, o którym chcesz uzyskać informację";
  static constexpr char kEditPrompt[] = "Wskaż punkt, którego parametry chcesz edytować";
  static constexpr char kAddPrompt[] = "Wskaż miejsce gdzie chcesz wstawić nowy punkt";
  static constexpr char kMovePrompt[] = "Wskaż punkt, którego współrzędne chcesz zmienić";
  static constexpr char kMoveToPrompt[] = "Wskaż miejsce gdzie chcesz przesunąć punkt";
  static constexpr char kAreaPrompt[] =
      "Wskaż pierwszy punkt obszaru z punktami|Wskaż drugi punkt obszaru z punktami";
  // Refusals.
  static constexpr char kNoRight[] = "Użytkownik nie posiada praw modyfikacji działek";
  static constexpr char kReadOnly[] = "Baza otwarta tylko do odczytu";
  static constexpr char kCannotEditCaption[] = "Nie można edytować parametrów punktów";
  static constexpr char kCannotAddCaption[] = "Nie można dodawać punktów";
  static constexpr char kCannotEdit[] = "Nie można edytować tego punktu";
  static constexpr char kCannotModify[] = "Nie można modyfikować tego punktu";
  static constexpr char kTooManyLocks[] = "Zbyt dużo punktów do zablokowania";
  static constexpr char kErrorCaption[] = "Błąd";
  // Placement.
  static constexpr char kPrimaryQuestion[] =
      "Współrzędnym numerów punktów zostaną przypisane współrzędne punktów. Kontynuować ?";
  static constexpr char kPlaceProgress[] = "Rozmieszczanie numerów punktów";
  static constexpr char kLockedSuffix[] = " punktów było już wcześniej zablokowane";
  // "Nie zapisano położenia numerów 2 punktów: 1-1, 1-2" (at most 20 named).
  static constexpr char kNotWritten[] = "Nie zapisano położenia numerów ";
  static constexpr char kNotWrittenCount[] = " punktów: ";

  explicit TPointTools(TLotsDB& Group);
  ~TPointTools();
  TPointTools(const TPointTools&) = delete;
  TPointTools& operator=(const TPointTools&) = delete;

  // --- Toolbar operations (the pressed button) ---
  // Down: the tool installed on the group's map view; up: the view's tool
  // ended. 109, 110 and 112 check first (MayModify), whichever way the
  // button went; a refusal raises it.
  void StartPointInfo(TToolbarButton& Button);
  void StartEditPoint(TToolbarButton& Button);
  void StartAddPoint(TToolbarButton& Button);
  void StartEditPointCoords(TToolbarButton& Button);

  // The right to modify parcels, then a writable base; a refusal is said
  // (ReadOnlyCaption captions the second) and false answered.
  bool MayModify(const char* ReadOnlyCaption) const;

  // --- The clicks, with the picked point P and the pick step (half the
  // pick box in X and Y) ---
  // The nearest point of the main group in the box in its short
  // information window; none there: the first extra base (in the view's
  // order) that has one, with that base's name. True when one was shown.
  bool PointInfoAt(const TRealPoint& P, const TRealPoint& Step);
  // The point under the box edited in the point window (the browser's
  // edit: lock, window, reservations, write); a change of a point loaded on
  // the map redraws it. True when a point was found.
  bool EditPointAt(const TRealPoint& P, const TRealPoint& Step);
  // A point added at (X, Y) through the point window, its number on it;
  // loaded into the group and drawn. True when added.
  bool AddPointAt(double X, double Y);
  // Moving, first click: the point under the box read into EditedPoint,
  // checked unchanged since loading and its name locked (EditLockTaken
  // when taken here). True: the point is held for the second click.
  bool PickPointToMove(const TRealPoint& P, const TRealPoint& Step);
  // Moving, second click: the held point written at (X, Y), its number
  // moved by the same vector, the loaded copy following; a failed write
  // leaves the loaded point as it was and is said. The lock taken here is
  // given back in every case. True when written.
  bool MovePointTo(double X, double Y);
  // The nested entry of the move ended (placed or cancelled): a lock taken
  // here is given back (a second call does nothing).
  void EndMovePoint();

  // The point held between the two clicks of the move tool.
  TPointRecord EditedPoint;
  bool EditLockTaken = false;
  bool Holding = false;

  // --- Number moving options and placement ---
  bool WriteOnDisk = false;
  bool ModAllOption = false;
  bool PrimaryOption = false;
  bool ModAlignOption = false;

  // The moving tool's right-click handler while it holds no number (the
  // view's OnToolPopup): the settings window; Cancel ends the view's tool,
  // OK keeps the options, the placement button keeps them and places the
  // numbers, of the points in a rectangle drawn inside Tool when asked (the
  // hook taken away meanwhile; Tool null: all points).
  void NumberSettings(TKrzyz* Tool);
  // The numbers of the chosen loaded points placed (Area: only the points
  // inside it, bounds included; null: all), then a full redraw (not after a
  // refusal). With WriteOnDisk the lock manager's guard is held from the
  // check to the last write, each write in a transaction of its own: points
  // held or changed by another workstation stop the run before anything is
  // placed; a point whose write fails keeps its loaded place and time, and
  // the failed ones are named in one box after the run. The progress window
  // offers to abort; what was placed stays.
  TPlaceRun PlacePointNumbers(const TRealRect* Area);
  // The default justification of point numbers: the settings' when a
  // change of justification is allowed, else 7.
  std::int8_t DefaultJustification() const;
  // The loaded points whose numbers a run places now, in list order.
  std::vector<TMPointG*> PlacementCandidates(const TRealRect* Area) const;
  // The height and width of a point number's shown text as the map draws
  // it; tests may replace it.
  std::function<TRealPoint(const TMPointG& Point)> MeasureNumber;

 private:
  // The group's map view; null when it has none (a group of a test).
  TNTvView* MapView() const;
  // The view a tool of Button goes on: null (the view's tool ended) when
  // Button was raised or there is no map view (then Button raised too).
  TNTvView* ToolView(TToolbarButton& Button);
  // The new place of one number; the drawn size of its symbol and the
  // canvas's scale come from the view.
  TNumberPlace PlaceOf(const TMPointG& Point, std::int32_t Index, const std::vector<std::vector<std::int32_t>>& Ends,
                       std::int8_t Default) const;
  void NumberSettingsArea(TKrzyz& Tool);
  TRealPoint DefaultMeasure(const TMPointG& Point) const;

  TLotsDB& group_;
  // What the tools' callbacks reach; emptied when the object goes.
  std::shared_ptr<TPointTools*> self_ = std::make_shared<TPointTools*>(this);
};
