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
// -v-2 taken out of the table while it is deleted in the editor.
//
// The edit toolbar's buttons: a button whose command the program has is
// enabled by the rules of EnableEditButtons and UpdateEditButtons; a button
// whose tool is still to come (adding, deleting and splitting connections,
// parcel numbers, closing, the area check, the division window) stays
// disabled, so that no button does nothing when pressed (WorkingEditTools;
// the work that brings a tool adds its tag). The switch (313) is never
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
#include "shell/document/cadastral.h"

class TIntList;
class TLotsDB;
class TMConnection;
class TMLot;
class TObjList;
class TToolbarButton;
struct TExtent;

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
  // The tools of the connections, the parcel numbers, closing and division:
  // not in the program yet; their buttons stay disabled and these do
  // nothing.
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
  // numbers back, the sets cleared, the degrees dropped, every name lock of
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

 private:
  // The button of the edit toolbar with Tag while the view's window is the
  // active one; null otherwise (and for the switch, 313).
  TToolbarButton* EditButton(int Tag) const;
  // Button Tag enabled by Rule, and only while its command is in the
  // program.
  void EnableEdit(int Tag, bool Rule) const;
  // Every parcel and point name lock of this client given back (writable
  // base); a failed release is said.
  void UnlockNames();
  // The states, slots, moved numbers and sets back as loaded (steps of the
  // release without the question and the redraw).
  void RestoreLoaded(bool RestoreMoved);
  // RestoreLoaded, then UnlockNames, the names released also when the
  // first throws.
  void GiveBack(bool RestoreMoved);

  TLotsDB& group_;
  std::unique_ptr<TEditViewI> view_;
};

// The editor of Group (the maker installed into the main groups).
std::unique_ptr<TETObjectI> MakeEditor(TLotsDB& Group);

// The edit toolbar's tags whose commands the program has: 301, 302, 303,
// 317 and 318 (the switch, 313, is never touched). Tests set their own to
// see the enabling the coming tools will get, and put the old list back.
const std::vector<int>& WorkingEditTools();
void SetWorkingEditTools(std::vector<int> Tags);
