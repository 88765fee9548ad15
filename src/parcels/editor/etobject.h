// The parcel editor of a main parcels group: the edit set (the parcels and
// points locked for editing, as bit sets over the group's loaded lists), the
// edit states it keeps on the group's loaded points, parcels and
// connections, the edit toolbar's buttons ("Edycja połączeń", tags 301 to
// 321), releasing everything on demand or when the document closes, and the
// immediate drawing of edited items.
//
// Edit states. Points: 0 outside the edit set, 1 in it and met by more than
// one live connection, 2 in it and met by one or none (PointStateFor).
// Parcels: 0 untouched, 1 locked for editing, 2 new, 3 deleted in the
// editor, 4 discarded. Connections: 0/1 ordinary (0: the same parcel on
// both sides), 2/3 edited, 4/5 border, 6/7 deleted in the editor, 8 new,
// 9 new and deleted again, 10 removed. 6, 7, 9 and 10 are not live. A slot
// of the group's connection table holding v <= -2 stands for the connection
// -v-2 taken out of the table while it is deleted in the editor. The
// numbers are named once, in editstate (cadbase/services/lotmodel.h).
//
// The edit toolbar's buttons: a button whose command the program has is
// enabled by the rules of EnableEditButtons and UpdateEditButtons; a button
// whose command is missing from WorkingEditTools stays disabled, so that no
// button does nothing when pressed. The switch (313) is never
// touched by the editor. The buttons are the main form's and are touched only
// while the group's view is the active document window.
//
// Threads: GUI thread only. The group's loaded lists are changed under the
// group's model lock held exclusively (the redraw thread reads them).
//
// Ownership: the group owns the editor and outlives it; the editor keeps a
// reference to the group and owns its bit sets, degrees, snapshots, the new
// numbers and its view adapter. LastDeleted points into the group's
// connection list (not owned).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/containers/bitarray.h"
#include "parcels/editor/editview.h"
#include "parcels/editor/newpoint.h"
#include "shell/document/cadastral.h"
#include "view/tools/pointtools.h"

class TIntList;
class TLotsDB;
class TMConnection;
class TMLot;
class TNTvView;
class TObjList;
class TToolbarButton;
struct TExtent;
class TKrzyz;
class TWskNapisKrzyz;
class TWskNapisKrzyzImpl;
struct TDivisionEnd;
struct TGetNapisRes;
struct TGetPunktRes;
struct TRealPoint;
struct TRealRect;

// A snapshot of what moving a parcel's number changes, taken before the
// change: the parcel point, the number's position and its justification.
class TMovedLot {
 public:
  TMovedLot(const TMLot& Lot, std::int32_t LotIndex);
  // Copies the snapshot back into the parcel at LotIndex of Lots (nothing
  // when that index is outside the list).
  void Restore(TObjList& Lots) const;

  std::int32_t LotIndex = -1;
  double InnerX = 0;
  double InnerY = 0;
  double NumberX = 0;
  double NumberY = 0;
  std::int8_t Justification = 0;
};

class TETObject final : public TETObjectI {
 public:
  // The editor of Group drawing through View (MakeEditView(Group) when
  // null): empty edit sets sized to the group's lists, nothing grabbed,
  // nothing modified, no degrees.
  explicit TETObject(TLotsDB& Group, std::unique_ptr<TEditViewI> View = nullptr);
  ~TETObject() override;

  TLotsDB& Group() const { return group_; }
  TEditViewI& View() const { return *view_; }

  // --- The edit toolbar (tags) ------------------------------------------------------
  // 301, 302, 317 and 318: see the locking block below.
  // ReleaseLocks(true).
  void ReleaseLocks(TToolbarButton& Button) override;               // 303
  // Defined in closing.cpp (304), division.cpp (320), connections.cpp (the
  // connection tools) and lotedit.cpp (the parcel tools).
  void CloseLots(TToolbarButton& Button) override;                   // 304
  void StartAddLot(TToolbarButton& Button) override;                 // 305
  void StartDeleteLot(TToolbarButton& Button) override;              // 306
  void StartMoveLotNumber(TToolbarButton& Button) override;          // 307
  void AddConnectionsByNumbers(TToolbarButton& Button) override;     // 308
  void DeleteConnectionsByNumbers(TToolbarButton& Button) override;  // 309
  void StartAddConnection(TToolbarButton& Button) override;          // 310
  void StartDeleteConnection(TToolbarButton& Button) override;       // 311
  void StartAddConnectionChain(TToolbarButton& Button) override;     // 312
  void StartCheckArea(TToolbarButton& Button) override;              // 314
  void StartModifyConnection(TToolbarButton& Button) override;       // 315
  void RemoveConnection(TToolbarButton& Button) override;            // 316
  void StartSplitConnection(TToolbarButton& Button) override;        // 319
  void ShowDivideLotWnd(TToolbarButton& Button) override;            // 320
  void StartReplaceLot(TToolbarButton& Button) override;             // 321

  // --- What the group, the display switches and the view ask -------------------------
  // The buttons following the display switches: the four number buttons
  // (305, 306, 307, 321) on parcel numbers shown while editing; the
  // connection buttons on connections and (points or stabilised points)
  // shown while editing; UndoDelete besides only with LastDeleted. UnSel
  // and the switch are not touched.
  void UpdateEditButtons() override;
  // Every button but the switch enabled or disabled (UndoDelete only with
  // LastDeleted), then, when enabled, UpdateEditButtons.
  void EnableEditButtons(bool Enable) override;
  // ConfirmCancelLotEdit; refused: false. Else the default tool, the
  // right-click hook cleared, ReleaseLocks(true) and true.
  bool CancelEdit() override;
  // With Modified: "Zamknięcie edycji spowoduje anulowanie wszystkich zmian.
  // Kontynuować ?" (Yes: Modified cleared, allowed; No: refused). Else
  // allowed without asking.
  void ConfirmCancelLotEdit(bool& Allowed) override;
  // The document (or the program) closes: the default tool, the right-click
  // hook cleared, the edit set given back without asking (states as on
  // release, moved numbers back) and, for a writable base, every parcel and
  // point name lock of this client released; a failed release is said.
  void EndEdit() override;

  // --- Operations ----------------------------------------------------------------------
  // Releases the edit set: with Modified first the question (Yes, No,
  // Cancel; anything but Yes: false, nothing changed). The states back as
  // loaded, hidden connection slots restored, with RestoreMoved the moved
  // numbers back, the sets cleared, the degrees dropped, the points this
  // edit added and no parcel uses taken back from the base, every name lock of
  // this client released (a writable base; a failed release said, the set
  // cleared all the same), a full redraw. True when released.
  bool ReleaseLocks(bool RestoreMoved);
  // The default tool back and the toggle tool buttons raised.
  void ResetLotEditButtons();
  // The bit sets grown (or shrunk) to the group's counts, new bits cleared;
  // the degrees rebuilt when the point count changed or they are absent.
  void AdjustEditSets();
  // The degrees counted again from the live connections.
  void RebuildPointDegrees();
  // Draws point PointIndex at once in its edit state (set from its degree
  // first). Nothing for an index outside the list.
  void DrawPoint(std::int32_t PointIndex);
  // Draws the segment between points PointA and PointB at once in Colour
  // (the view's background colour erases it).
  void DrawConnection(std::int32_t PointA, std::int32_t PointB, std::uint32_t Colour);
  // The degree of point Index (0 when the degrees are absent or the index
  // is outside them).
  std::uint32_t Degree(std::int32_t Index) const;

  // --- The editor's data ----------------------------------------------------------------
  TBit EditPoints;
  TBit EditLots;
  // Live connections meeting at each loaded point; absent until built.
  std::optional<std::vector<std::uint32_t>> PointDegrees;
  std::string NewLotNumber;
  std::int8_t NewLotJustification = 0;
  std::int32_t GrabbedLot = -1;
  std::uint8_t GrabbedLotState = 0;
  bool Modified = false;
  std::vector<TMovedLot> MovedLots;
  std::int32_t ModifiedConnection = -1;
  std::int32_t ModifiedConnectionSlot = -1;
  std::int32_t ModifiedConnectionState = 0;
  TMConnection* LastDeleted = nullptr;
  std::int32_t LastDeletedSlot = -1;
  std::int32_t LastDeletedState = 0;
  std::vector<std::string> NewLotNumbers;
  // The points this edit wrote to the base (the new ends of a division
  // line), in order. Throwing the changes away takes back those no parcel
  // uses; writing the parcels keeps them and empties the list.
  std::vector<TAddedPoint> AddedPoints;

  // Locking parcels for editing
 public:
  // Locks the parcels and points of the request (an extent, parcel
  // records, point records) all or nothing and adds them to the edit set
  // (locking.cpp).
  bool LockLotsAndPoints(const TExtent* Extent, const TIntList* LotRecords, const TIntList* PointRecords);
  void LockSelectedLots(TToolbarButton& Button) override;            // 301
  void StartLockLotsByRect(TToolbarButton& Button) override;         // 302
  void LockLotsInSelectionWindow(TToolbarButton& Button) override;   // 317
  void StartLockLot(TToolbarButton& Button) override;                // 318
  // (end of the locking block)

  // Connection editing (connections.cpp)
 public:
  // Only connections in state 2, 3, 4, 5 or 8 are picked, deleted or
  // split; only points of EditPoints are picked as ends.
  //
  // A connection between points PointA and PointB (indices in the group's
  // point list): Modified set; nothing more for equal indices, an index
  // outside the list, or a live connection already joining them. Else a
  // new connection in state 8 (one side, no parcel), the degrees of its
  // ends up, drawn at once; a connection deleted in the editor is never
  // revived. A full table ("Zbyt dużo połączeń") or no memory ("Brak
  // pamięci") is said under "Błąd" and leaves the list as it was.
  void AddConnection(std::int32_t PointA, std::int32_t PointB);
  // Deletes Connection, whose index is held by table slot Slot (when it is
  // not, the first slot holding it is taken): 2 and 4 with one parcel
  // become 6, 3 and 5 with one parcel 7, 8 becomes 9; the slot is hidden,
  // the degrees of the ends go down, the deletion waits in LastDeleted for
  // the undo. Any other state (a border shared with a parcel outside the
  // edit set, a connection not edited or already dead) is refused: false,
  // everything as it was, the waiting undo kept. Modified is set.
  bool DeleteConnection(TMConnection& Connection, std::int32_t Slot);
  // Deletes the pickable connection whose segment meets Box and whose line
  // runs nearest to P (the earlier one on a tie). Connection and
  // PreviousState: the connection found and its state (-1: none); Slot:
  // its table slot when it was deleted, else -1.
  void DeleteConnectionAt(const TRealPoint& P, const TRealRect& Box, std::int32_t& Connection,
                          std::int32_t& Slot, std::int32_t& PreviousState);
  // The last deletion undone (the connection back in its state and in the
  // table, the degrees up, drawn); nothing when none waits, or when a live
  // connection joins the same points meanwhile (the undo is then dropped).
  // The buttons follow.
  void UndoDeleteConnection();
  // Lays the dividing line from Start to End: an end that lies on no point
  // gets one (an edit-set point exactly there, else a new point added
  // through the point-adding window, loaded and locked into the edit set)
  // and splits the connection it lies on; then the connection from start
  // to end. Nothing happens when an end point cannot be had.
  void ApplyDivisionLine(const TDivisionEnd& Start, const TDivisionEnd& End);
  // The point of End when no point lies there by the record: X, Y of an
  // edit-set point exactly at End, else of the point the user adds there
  // (loaded and locked into the edit set). False when there is none.
  bool EnsureDivisionPoint(const TDivisionEnd& End, double& X, double& Y);
  // The last point of EditPoints exactly at (X, Y); -1 when none.
  std::int32_t FindLockedPointAt(double X, double Y) const;
  // Replaces the first pickable connection whose ends lie exactly at
  // End's (X1, Y1) and (X2, Y2), in either order, by two joining its ends
  // to Point; a refused deletion is said and nothing is split.
  void SplitConnection(const TDivisionEnd& End, std::int32_t Point);
  // The distance within which a picked point lies on a connection for a
  // split: 2 / 10^d, d the document's decimals (0 to 6).
  double SplitTolerance() const;

  // The tools' callbacks, with the picked point P and the pick step (half
  // the pick box in X and in Y).
  //
  // The edit-set point under the pick box: one is taken; two to five are
  // offered in the point chooser (none on Cancel); six or more refuse the
  // pick at once. Result: the point's X, Y, index (-1: none) and the hint
  // naming it.
  void PickEditPoint(const TRealPoint& P, const TRealPoint& Step, std::int32_t Shot, TGetPunktRes& Result);
  // The pair of the two-point and chain tools: the taken connection of the
  // modify tool stays deleted, the connection from PointA to PointB added.
  void AddPickedConnection(std::int32_t PointA, std::int32_t PointB);
  // The deleting tool's click: the connection nearest to P in the pick box
  // deleted.
  void DeleteConnectionDone(const TRealPoint& P, const TRealPoint& Step);
  // The modify tool's picks. First: the connection under the box taken
  // away, its end farther from P the fixed start (none taken: no start).
  // Second: PickEditPoint.
  void ModifyConnectionDone(const TRealPoint& P, const TRealPoint& Step, std::int32_t Shot, TGetPunktRes& Result);
  // The modify tool ends: its button (Button, may be null) up and a taken
  // connection that was not replaced put back.
  void EndModifyConnection(TToolbarButton* Button);
  // A connection taken away by the modify tool and not replaced goes back
  // in its old state (also the tool's step back after the first pick).
  void RestoreModifiedConnection();
  // The splitting tool's click: the single edit-set point in the box splits
  // the first pickable connection through the box that passes within
  // SplitTolerance of it ("Wskazano dwa punkty" for two points, "Wskazany
  // punkt nie znajduje się na wskazanym połączeniu" when none passes near).
  void SplitConnectionDone(const TRealPoint& P, const TRealPoint& Step);
  // A connection tool ends: the button that started it (may be null)
  // raised.
  void ReleaseConnectionButtons(TToolbarButton* Button);

 private:
  // The adding tools' callbacks: a pair picked adds its connection and the
  // tool goes on; the search picks edit-set points.
  TKrzyzPointEvent AddPickedPair();
  TShotSearchEvent PickEditPointSearch();
  // Tool ends by raising Button (ReleaseConnectionButtons), which leaving
  // it raises too.
  void BindConnectionTool(TKrzyz& Tool, TToolbarButton& Button);

 public:
  // (end of the connection block)

  // Parcel tools of the editor (lotedit.cpp)
 public:
  // The parcel of the edit set (neither deleted nor discarded) picked at P
  // with the pick step Step (half-widths in X and Y): a parcel whose number
  // has a leader line by its inner point first, any by its number label as
  // the group draws it; the nearest wins. Index and InnerPoint (the inner
  // point was hit) set; false when none.
  bool FindEditedLotAt(const TRealPoint& P, const TRealPoint& Step, std::int32_t& Index, bool& InnerPoint);
  // Whether Number is taken for a new parcel of Group: the latest loaded
  // parcel of that number (by key) decides when the editor holds it (locked
  // or new: taken; deleted in the editor: free); otherwise the base does.
  // The adding command and the window of new numbers ask the same.
  static bool LotNumberTaken(TLotsDB& Group, const std::string& Number);
  // Whether a parcel of the edit set carries Number (locked, new or deleted
  // in the editor), other than the parcel Except: this client then holds
  // the number's name lock for it.
  bool LotNumberHeld(const std::string& Number, std::int32_t Except = -1) const;

  // Adding (305): the text-placement tool with the number window; the tool
  // is installed with the number locked, or nothing happens.
  // AskNewLot: the window shown for a new tool, the number checked and
  // locked (TakeNewLotNumber); the tool ready to install, null after a
  // cancel or a refusal.
  std::unique_ptr<TWskNapisKrzyz> AskNewLot();
  // The typed number: format, land-use code, existence, name lock; each
  // refusal said and nothing changed. True with NewLotNumber set and its
  // name held by this client.
  bool TakeNewLotNumber(const std::string& Typed);
  // A new parcel (state 2) of NewLotNumber with NewLotJustification at the
  // tool's point (inner point and number position), in the edit set, drawn
  // at once; Modified set. True: the placement is done.
  bool AddLot(TWskNapisKrzyzImpl& Tool);
  // The name lock of a number that was never placed given back, unless a
  // parcel of the edit set still carries it. False: the release failed (the
  // caller says so).
  bool UnlockNewLotNumber(const std::string& Number);

  // Replacing (321): the parcel picked by Pick replaced by the numbers of
  // the window of new numbers, placed one after another by a placement tool
  // nested in Pick (its Extra: the replaced parcel's index).
  void ReplaceLotDone(TKrzyz& Pick, const TRealPoint& P, const TRealPoint& Step);
  // One number placed (AddLot) and taken off NewLotNumbers; after the last
  // the replaced parcel is marked deleted and true (done) is answered.
  bool PlaceNewLotNumbers(TWskNapisKrzyzImpl& Tool);
  // The justification palette on the placement tool: OK keeps placing,
  // anything else gives back the numbers not placed and ends the placement.
  std::int32_t ReplaceLotRightClick(TWskNapisKrzyzImpl& Tool);
  // The numbers not placed given back (those no parcel of the edit set
  // carries) and the list emptied; the placed ones keep their locks. False:
  // the release failed (the caller says so).
  bool UnlockNewLotNumbers();

  // Deleting (306): the parcel picked deleted; Modified set.
  void DeleteLotDone(const TRealPoint& P, const TRealPoint& Step);
  // Parcel Index erased on the screen; an existing one (state 1) becomes
  // deleted (3) and keeps its name lock until writing or release, a new one
  // (2) is discarded (4) and its number given back.
  void MarkLotDeleted(std::int32_t Index);

  // Moving a number or an inner point (307).
  // The tool's search: the parcel picked becomes GrabbedLot (state 4 while
  // held, its state kept in GrabbedLotState) and Label its number as
  // drawn; nothing picked: Label's text empty.
  void GrabLotNumber(const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label);
  // The drop: the held parcel takes the tool's position, leader and
  // justification (a parcel of the base snapshotted first); false, the tool
  // stays.
  bool MoveLotNumberDone(TWskNapisKrzyzImpl& Tool);
  // With Result 1 the held parcel gets its state back unchanged and is drawn
  // again; nothing is held afterwards.
  void RestoreGrabbedLotNumber(std::int32_t Result);
  // The right-click hook while a number is held: the palette on the tool;
  // any close but OK steps the tool back.
  void MoveLotNumberRightClick(TKrzyz* Tool);
  // The finish handler of the delete, replace and move tools.
  void EndLotPickTool(TKrzyz* Sender, std::int32_t Result);

 private:
  // The placement tool of the new numbers with Text and Prompt.
  std::unique_ptr<TWskNapisKrzyz> MakeLotNumberTool(const std::string& Text, const std::string& Prompt);
  // The editor as the ends of its tools reach it: gone with the editor, so
  // that a tool freed later leaves it alone.
  std::shared_ptr<TETObject*> lotToolsOwner_ = std::make_shared<TETObject*>(this);
  // (end of the parcel block)

 private:
  // The button of the edit toolbar with Tag while the view's window is the
  // active one; null otherwise (and for the switch, 313).
  TToolbarButton* EditButton(int Tag) const;
  // The group's map view; null when it has none (a group of a test).
  TNTvView* MapView() const;
  // The map view a toolbar tool started by Button goes on: null, with the
  // default tool back, when Button was raised; null, with Button raised,
  // when the group has no map view.
  TNTvView* ToolView(TToolbarButton& Button);
  // Button Tag enabled by Rule, and only while its command is in the
  // program.
  void EnableEdit(int Tag, bool Rule) const;
  // Every parcel and point name lock of this client given back (writable
  // base); a failed release is said.
  void UnlockNames();
 public:
  // The box that tells the user which name locks could not be given back
  // (both flags false: nothing is said). Other workstations may stay locked
  // out of those items until this client ends.
  static void SayUnlockFailed(bool LotsFailed, bool PointsFailed);
 private:
  // The states, slots, moved numbers and sets back as loaded (steps of the
  // release without the question and the redraw).
  void RestoreLoaded(bool RestoreMoved);
  // RestoreLoaded, TakeBackAddedPoints, then UnlockNames, the names
  // released also when the first two throw.
  void GiveBack(bool RestoreMoved);
  // The points of AddedPoints that no parcel uses taken back from the base
  // while this client still holds their names (RemoveAddedPoints); a
  // failure is said, naming the points that stay. The list emptied.
  void TakeBackAddedPoints();

  TLotsDB& group_;
  std::unique_ptr<TEditViewI> view_;
};

// The editor of Group (the maker installed into the main groups).
std::unique_ptr<TETObjectI> MakeEditor(TLotsDB& Group);

// The edit toolbar's tags whose commands the program has: all of them but
// the switch, 313, which is never touched. Tests set their own to see the
// enabling a list gives, and put the old list back.
const std::vector<int>& WorkingEditTools();
void SetWorkingEditTools(std::vector<int> Tags);
