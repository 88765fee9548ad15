// The parcel-number pieces the parcel editor and the toolbar tools of a
// main parcels group share: the searches of a number under the cursor, the
// label of a held number, drawing a number at once and the settlement of a
// tool that is freed.
//
// GUI thread only. Nothing here owns the group, the view or the canvas it
// is given; TToolSettlement owns its callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/containers/object.h"

class TEditViewI;
class TLotsDB;
class TMLot;
class TRealCanvas;
struct TGetNapisRes;
struct TRealPoint;

// The canvas the number hit tests of Group use: the group's label canvas,
// else its map view's (null: none).
TRealCanvas* LotLabelCanvas(const TLotsDB& Group);

// The loaded parcel of Group whose number is hit at P within Step (half
// the pick box in X and in Y), among those Candidate accepts (by index into
// the loaded list and parcel; empty: all): a number with a leader is tried
// first by its parcel point (both offsets below Step), then by its label as
// the group draws it on Canvas (null: labels are not tried); the nearest
// wins, ties keep the first in list order. Index and InnerPoint (the parcel
// point was hit); false when none.
bool FindLotNumberAt(const TLotsDB& Group, TRealCanvas* Canvas, const TRealPoint& P, const TRealPoint& Step,
                     const std::function<bool(std::int32_t Index, const TMLot& Lot)>& Candidate, std::int32_t& Index,
                     bool& InnerPoint);

// The same over a group's inserted numbers (TMLotP), with the same rules;
// Index into Group.InsertedNumbers(). Best carries the distance to beat in
// and the found one out, so that several groups are searched in turn.
bool FindInsertedNumberAt(const TLotsDB& Group, TRealCanvas* Canvas, const TRealPoint& P, const TRealPoint& Step,
                          double& Best, std::int32_t& Index, bool& InnerPoint);

// Label of a parcel's number as a move tool takes it: the shown text (the
// whole number when the display leaves none), the places, the leader flags
// and the absolute justification; Inner: held by the parcel point.
void FillLotLabel(const TLotsDB& Group, const std::string& Number, double X, double Y, double NumberX,
                  double NumberY, std::int8_t Justification, bool Inner, TGetNapisRes& Label);

// Loaded parcel Index's number drawn at once on View in Colour, with its
// leader when Leader and it has one (else justified by the absolute value);
// nothing for an index out of the list or a view without a canvas.
void DrawLotNumber(TEditViewI& View, const TLotsDB& Group, std::int32_t Index, std::uint32_t Colour, bool Leader);

// What a tool holds, settled once when the tool is freed (it lives in the
// tool's Data): Settle runs only while the owner's token lives and answers
// whether every name lock it had to give back went back. A tool is freed
// while another takes its place, where no box may open: a false answer (or
// an exception) is said from the event loop once the swap is over, as
// parcel name locks (or point ones, with PointNames) not given back.
class TToolSettlement final : public TObject {
 public:
  TToolSettlement(std::weak_ptr<void> Owner, std::function<bool()> Settle, bool PointNames = false)
      : owner_(std::move(Owner)), settle_(std::move(Settle)), pointNames_(PointNames) {}
  ~TToolSettlement() override;

 private:
  std::weak_ptr<void> owner_;
  std::function<bool()> settle_;
  bool pointNames_;
};

