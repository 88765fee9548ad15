// The line clean-up commands of the view: joining close line ends of the
// active block ("Połącz łamaną") and building its topology ("Topologia"),
// with their parameter windows.
#include "view/tools/topocmds.h"

#include <memory>
#include <utility>

#include "foundation/errors.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/text/numtext.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/undo.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "view/blocks/blocks.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

constexpr int kConnectHelp = 4054;
constexpr int kTopologyHelp = 4055;

// The distance fields: digits, the full stop and Backspace only.
void DistanceKeys(char32_t& Key) {
  const bool allowed = Key == 8 || Key == U'.' || (Key >= U'0' && Key <= U'9');
  if (!allowed) Key = 0;
}

void ShowDistanceError(const char* Text) { MessageBox(Text, kTopoErrorCaption, MB_OK | MB_ICONERROR); }

}  // namespace

// Returns one shared object by reference, built with the defaults of TTopologyValues on the first
// call. The windows fill their controls from it and write it on OK; the commands read it after the
// window closes, so no values are passed between them directly.
TTopologyValues& TopologyValues() {
  static TTopologyValues values;
  return values;
}

// --- "Połącz łamaną" -------------------------------------------------------------

TConnectPolyLineD::TConnectPolyLineD() {
  SetName("ConnectPolyLineD");
  SetCaption("Połącz łamaną");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(264);
  SetClientHeight(149);
  SetHelpContext(kConnectHelp);

  label1_ = Create<TLabel>(this, "Label1");
  label1_->SetBounds(8, 8, 248, 14);
  label1_->SetCaption("Maksymalna odległość między łączonymi końcami");
  radiusE_ = Create<TEdit>(this, "RadiusE");
  radiusE_->SetBounds(8, 26, 248, 21);
  radiusE_->OnKeyPress = [](TComponent&, char32_t& Key) { DistanceKeys(Key); };
  label1_->SetFocusControl(radiusE_);

  connectType_ = Create<TRadioGroup>(this, "ConnectType");
  connectType_->SetBounds(8, 54, 248, 56);
  connectType_->SetCaption("Łączyć");
  connectType_->SetColumns(2);
  // The order of the items must match kJoinByAverage, kJoinAtCrossing and kJoinStar (0, 1, 2),
  // because the item index is stored as the join type without translation.
  for (const char* item : {"Do średniej", "Do przecięcia", "Gwiazda"}) connectType_->Items().Add(item);

  // OK closes the window only once the distance has been read.
  bitBtn1_ = Create<TBitBtn>(this, "BitBtn1");
  bitBtn1_->SetBounds(48, 118, 75, 25);
  bitBtn1_->SetCaption("OK");
  bitBtn1_->SetDefault(true);
  bitBtn1_->OnClick = [this](TComponent&) { BitBtn1Click(); };
  bitBtn2_ = Create<TBitBtn>(this, "BitBtn2");
  bitBtn2_->SetBounds(140, 118, 75, 25);
  bitBtn2_->SetCaption("Anuluj");
  bitBtn2_->SetCancel(true);
  // Cancel carries its modal result itself and has no click handler, so it writes nothing to the
  // kept values.
  bitBtn2_->SetModalResult(mrCancel);
  SetActiveControl(radiusE_);

  OnCreate = [this](TComponent&) { FormCreate(); };
}

TConnectPolyLineD::~TConnectPolyLineD() = default;

// Fills the controls from the kept values, so a new window starts from the last stored settings,
// or from distance 0 and joining by average when nothing has been stored.
void TConnectPolyLineD::FormCreate() {
  const TTopologyValues& kept = TopologyValues();
  connectType_->SetItemIndex(kept.JoinType);
  radiusE_->SetText(FloatToText(kept.JoinDistance));
}

// Parses before storing: a text that is no number leaves both kept values as they were. Zero is
// accepted here, unlike in the topology window with averaging ticked.
void TConnectPolyLineD::BitBtn1Click() {
  double distance = 0.0;
  if (!TryStrToReal(radiusE_->Text(), distance)) {
    ShowDistanceError(kTopoDistanceNotNumber);
    // mrNone keeps the modal window open for a correction.
    SetModalResult(mrNone);
    return;
  }
  TTopologyValues& kept = TopologyValues();
  kept.JoinDistance = distance;
  // A negative index means no item is selected; it falls back to joining by average, so the kept
  // type stays a usable index.
  kept.JoinType = connectType_->ItemIndex() < 0 ? kJoinByAverage : connectType_->ItemIndex();
  SetModalResult(mrOk);
}

// --- "Topologia" -----------------------------------------------------------------

TDCTopologiaD::TDCTopologiaD() {
  SetName("DCTopologiaD");
  SetCaption("Topologia");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(264);
  SetClientHeight(158);
  SetHelpContext(kTopologyHelp);

  label1_ = Create<TLabel>(this, "Label1");
  label1_->SetBounds(8, 6, 248, 28);
  // The caption is longer than one line: the height of 28 gives it twice the 14 of a one-line
  // label.
  label1_->SetWordWrap(true);
  label1_->SetCaption("Maksymalna odległość na jaką mogą być przesuwane końce");
  radiusE_ = Create<TEdit>(this, "RadiusE");
  radiusE_->SetBounds(8, 38, 200, 21);
  radiusE_->OnKeyPress = [](TComponent&, char32_t& Key) { DistanceKeys(Key); };
  label1_->SetFocusControl(radiusE_);
  unitL_ = Create<TLabel>(this, "Label2");
  unitL_->SetBounds(214, 42, 40, 14);
  unitL_->SetCaption("[m]");

  breakCB_ = Create<TCheckBox>(this, "BreakCB");
  breakCB_->SetBounds(8, 68, 248, 17);
  breakCB_->SetCaption("Punkty przecięcia dzielą ");
  avCB_ = Create<TCheckBox>(this, "AvCB");
  avCB_->SetBounds(8, 92, 248, 17);
  avCB_->SetCaption("Uśredniać blisko leżące punkty przecięcia");

  bitBtn1_ = Create<TBitBtn>(this, "BitBtn1");
  bitBtn1_->SetBounds(8, 124, 75, 25);
  bitBtn1_->SetCaption("OK");
  bitBtn1_->SetDefault(true);
  bitBtn1_->OnClick = [this](TComponent&) { BitBtn1Click(); };
  bitBtn2_ = Create<TBitBtn>(this, "BitBtn2");
  bitBtn2_->SetBounds(94, 124, 75, 25);
  bitBtn2_->SetCaption("Anuluj");
  bitBtn2_->SetCancel(true);
  bitBtn2_->SetModalResult(mrCancel);
  bitBtn3_ = Create<TBitBtn>(this, "BitBtn3");
  bitBtn3_->SetKind(TBitBtnKind::Help);
  bitBtn3_->SetCaption("&Pomoc");
  bitBtn3_->SetBounds(180, 124, 75, 25);
  SetActiveControl(radiusE_);

  OnCreate = [this](TComponent&) { FormCreate(); };
}

TDCTopologiaD::~TDCTopologiaD() = default;

void TDCTopologiaD::FormCreate() {
  const TTopologyValues& kept = TopologyValues();
  breakCB_->SetChecked(kept.Split);
  radiusE_->SetText(FloatToText(kept.TopologyDistance));
  avCB_->SetChecked(kept.Average);
}

// Works in three steps: parse, store, then check the distance against averaging. A text that is no
// number stops before anything is stored. With "0" and averaging ticked, the 0 is stored and the
// window stays open; with averaging unticked, the same "0" is accepted.
void TDCTopologiaD::BitBtn1Click() {
  double distance = 0.0;
  if (!TryStrToReal(radiusE_->Text(), distance)) {
    ShowDistanceError(kTopoDistanceNotNumber);
    radiusE_->SetFocus();
    SetModalResult(mrNone);
    return;
  }
  TTopologyValues& kept = TopologyValues();
  kept.TopologyDistance = distance;
  kept.Split = breakCB_->Checked();
  kept.Average = avCB_->Checked();
  // Averaging needs a distance to average within; the values stay kept, so
  // the next opening shows what was typed.
  if (kept.Average && !(distance > 0.0)) {
    ShowDistanceError(kTopoDistanceNotPositive);
    radiusE_->SetFocus();
    SetModalResult(mrNone);
    return;
  }
  SetModalResult(mrOk);
}

// --- The commands ----------------------------------------------------------------

void TTvView::CheckBlockForLineWork() {
  // Both checks come before any window opens. The active block is dereferenced without a null
  // test, so callers must check HasActiveBlock() first. The exception for a member belonging to an
  // object ends the calling command too, as neither command catches it.
  CheckBlockWritable();
  if (BlockManager().ActiveBlock()->HasObjectMember()) throw ETvError(kTopoObjectMember);
}

void TTvView::CmdConnectPolylines() {
  if (!HasActiveBlock()) return;
  // The join replaces members in their sublayers as the topology does: the
  // same members are refused, before anything is asked.
  CheckBlockForLineWork();
  auto dialog = MakeForm<TConnectPolyLineD>();
  if (dialog->ShowModal() != mrOk) return;
  // Read only after mrOk, when the OK handler has already stored the new distance and type.
  const TTopologyValues& kept = TopologyValues();
  const std::int32_t stamp = BlockStamp();
  TBlock* block = BlockManager().ActiveBlock();
  // The star type has a method of its own; the other two share ConnectPolylines, whose first
  // argument is true for averaging and false for the crossing. Type 1, for example, calls it with
  // false.
  std::unique_ptr<TBlockUndoOperation> join =
      kept.JoinType == kJoinStar ? block->ConnectPolylinesAll(stamp, kept.JoinDistance)
                                 : block->ConnectPolylines(kept.JoinType == kJoinByAverage, stamp, kept.JoinDistance);
  // A null result ends the command with no undo entry and no redraw.
  if (!join) return;
  // The undo manager takes over the operation; join is empty after the move.
  GetUndoManager()->Add(std::move(join));
  StartRedraw();
}

void TTvView::CmdBuildTopology() {
  if (!HasActiveBlock()) return;
  CheckBlockForLineWork();
  auto dialog = MakeForm<TDCTopologiaD>();
  if (dialog->ShowModal() != mrOk) return;
  const TTopologyValues& kept = TopologyValues();
  // Created after the window is accepted, so the time the user spends in the window is not part of
  // its life. It is a local passed by address and outlives the BuildTopology call.
  TCancel cancel(kTopoCancelDelay, kTopoCancelCaption);
  cancel.SetMessage(kTopoCancelText);
  std::unique_ptr<TBlockUndoOperation> topology = BlockManager().ActiveBlock()->BuildTopology(
      kept.Split, kept.Average, &cancel, BlockStamp(), kept.TopologyDistance);
  // Only a non-null operation is handed to the undo manager, but the redraw below is started
  // either way, unlike in CmdConnectPolylines.
  if (topology) GetUndoManager()->Add(std::move(topology));
  StartRedraw();
}
