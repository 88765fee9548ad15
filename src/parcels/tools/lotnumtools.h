// The cursor tools of the parcel toolbar of a main parcels group: parcel
// information (206), contour information (258) and moving a parcel's number
// with its leader and justification (207), written to the base or kept on
// the map only; and the point member of number moving (111,
// TPointNumberTools). The parcel command object (TLTObject, lottools.cpp)
// owns one TLotTools and hands it its three buttons; the point command
// object (TPTObject) owns one TPointNumberTools beside its point tools,
// whose write option and settings window it shares. The number searches,
// the label of a held number, the drawing of a number and the settlement
// of a freed tool are the editor's (parcels/editor/lotlabels.h), shared
// with the parcel-number tool (lotnames.h).
//
// Moving a number: the pick takes a loaded parcel of the base (not archived,
// state 0) by its number label or, for a number with a leader, by its
// parcel point; with WriteOnDisk the parcel's name is locked for this
// workstation (if it is unchanged since loading) before the number is held.
// While held the parcel has state 4 and is left out of the redraws. The
// place step refuses a parcel point outside the parcel's boundary (the
// number goes back), writes the record when WriteOnDisk is on and, only
// when that write went through, takes the new place into the loaded parcel;
// a failed write puts the number back and says the service's message. The
// name lock the tool took is given back on every way out: the place step,
// the step back, the tool's end, the leader window's cancel and the tool
// freed when another tool takes its place (TToolSettlement).
//
// Drawing at once (the number erased and drawn again) goes through the
// editor's view adapter (parcels/editor/editview.h): on the GUI thread,
// after a running redraw has ended.
//
// GUI thread only. The group owns the command objects and through them
// these tools, and outlives them; the tools keep references to the group
// and own their view adapter. The tools installed on the view call back
// only while these objects live (a weak token). The locks and write frames
// are held only inside one call, never across a click.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "parcels/editor/editview.h"
#include "parcels/editor/lotlabels.h"

class TKrzyz;
class TLotsDB;
class TMLot;
class TMLotP;
class TMPointG;
class TNTvView;
class TObjList;
class TToolbarButton;
class TWskNapisKrzyzImpl;
struct TGetNapisRes;
struct TLotRecord;
struct TRealPoint;

// The point member of number moving (111), the parcel member's steps with
// these differences: the point-number settings; every loaded point that is
// not archived is taken, by its number label only; the point's name is
// locked unless this workstation holds it already (then PointLocked stays
// false and that lock is never given back here); state 3 while held; the
// leader window forces the leader on a stabilised point; the new number
// position is rounded to the document's resolution; no reference check;
// the write goes through ModifyPoint with that resolution and no survey
// document, then the base's ring and link files are flushed. The right
// click with nothing held (and after a place or a step back) opens the
// point tools' settings window (Settings); WriteOnDisk is the point tools'
// option, shared with that window.
class TPointNumberTools {
 public:
  TPointNumberTools(TLotsDB& Group, bool& WriteOnDisk, std::function<void(TKrzyz* Tool)> Settings,
                    std::unique_ptr<TEditViewI> View = nullptr);
  ~TPointNumberTools();
  TPointNumberTools(const TPointNumberTools&) = delete;
  TPointNumberTools& operator=(const TPointNumberTools&) = delete;

  void StartMovePointNumber(TToolbarButton& Button);  // 111

  // WriteOnDisk := the user's right, then a writable base; PickedPoint := -1.
  void ResetMove();
  void PickPointNumber(const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label);
  bool PlacePointNumber(TWskNapisKrzyzImpl& Tool);
  void RestorePickedPoint(std::int32_t Result);
  void MoveRightClick(TKrzyz* Tool);
  void WriteOnDiskWanted(bool& Wanted);

  std::int32_t PickedPoint = -1;
  bool PointLocked = false;
  std::uint8_t SavedPointState = 0;
  bool PickedStabilised = false;
  bool& WriteOnDisk;

 private:
  TNTvView* MapView() const;
  bool LockPicked(const TMPointG& Point, bool& Taken);
  bool UnlockPicked(const std::string& Number);
  void DrawPoint(std::int32_t Index, std::uint32_t Colour);
  std::uint32_t NumberColour(std::int32_t Index) const;
  bool MayWrite() const;
  // The right-click handler of the view: the leader window while a number
  // is held, else the settings window.
  void SetRightClick();

  TLotsDB& group_;
  std::function<void(TKrzyz* Tool)> settings_;
  std::unique_ptr<TEditViewI> view_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class TLotTools {
 public:
  // The tools of Group drawing through View (MakeEditView(Group) when null).
  explicit TLotTools(TLotsDB& Group, std::unique_ptr<TEditViewI> View = nullptr);
  ~TLotTools();
  TLotTools(const TLotTools&) = delete;
  TLotTools& operator=(const TLotTools&) = delete;

  // --- The buttons: down starts the tool, up ends the view's tool ---
  void StartLotInfo(TToolbarButton& Button);        // 206
  void StartContourInfo(TToolbarButton& Button);    // 258
  void StartMoveLotNumber(TToolbarButton& Button);  // 207

  // --- Information: the click at P with the pick step; true when a parcel
  // (contour) was found and shown ---
  bool LotInfoAt(const TRealPoint& P, const TRealPoint& Step);
  bool ContourInfoAt(const TRealPoint& P, const TRealPoint& Step);

  // --- Moving a number (the steps of the move tool) ---
  // WriteOnDisk := a writable base and the user's right to modify parcels
  // (the right asked first); PickedLot := -1.
  void ResetMove();
  // The pick: the parcel found becomes PickedLot (locked first with
  // WriteOnDisk), Label its number as drawn; nothing held: Label empty.
  void PickLotNumber(const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label);
  // The place: the held parcel takes the tool's position, leader and
  // justification (refused outside the parcel, or when the write fails);
  // false, the tool stays.
  bool PlaceLotNumber(TWskNapisKrzyzImpl& Tool);
  // With Result 1 the held number drawn again at its old place, its state
  // back and the name lock the tool took given back; nothing held after.
  void RestorePickedLot(std::int32_t Result);
  // The right click while a number is held: the leader window on Tool; OK
  // keeps its choices, any other close cancels the tool.
  void MoveRightClick(TKrzyz* Tool);
  // The leader window's "Zapis na dysk": ticking locks the held parcel
  // (Wanted cleared again when refused), clearing gives back the lock the
  // tool took; WriteOnDisk := Wanted.
  void WriteOnDiskWanted(bool& Wanted);

  std::int32_t PickedLot = -1;
  bool WriteOnDisk = false;
  bool LotLocked = false;
  std::uint8_t SavedLotState = 0;

 private:
  // The group's map view; null when it has none.
  TNTvView* MapView() const;
  // Locks the held parcel's name when it is unchanged since loading; each
  // refusal said. True when locked.
  bool LockPicked(const TMLot& Lot);
  // Gives back the held parcel's name when the tool took it; false when
  // that failed (the caller says it).
  bool UnlockPicked(const std::string& Number);
  // The parcel-number colour of loaded parcel Index.
  std::uint32_t LotColour(std::int32_t Index) const;
  // Whether the user may write the base: the right, then a writable base.
  bool MayWrite() const;
  // Writes the held parcel's new placing (a copy of Stored with the new
  // items) inside the base's write frame; the service's result (5 also for
  // a frame that could not be taken or ended badly). Written: the record as
  // stored now.
  int WritePlacing(const TLotRecord& Stored, TLotRecord& Written);

  TLotsDB& group_;
  std::unique_ptr<TEditViewI> view_;
  // Lets a tool freed later find that these tools are gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
