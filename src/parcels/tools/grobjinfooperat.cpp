/*
 * Extends the element information window with two buttons that act on the survey document behind
 * the element. The factory functions read the document first and hand the service over only when
 * that succeeds, which is what enables the buttons; the click handlers then use the number and
 * record kept in the form. The service is held as a plain pointer, so it must outlive the window.
 */
#include "parcels/tools/grobjinfooperat.h"

#include <string>

#include "cadastre/view/ntvview.h"
#include "cadbase/operats/operatservice.h"
#include "platform/gui/controls/controls_std.h"
#include "view/tools/eleminfo.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace grobjinfooperat {

constexpr int kOkWidth = 75;
constexpr int kButtonWidth = 130;
constexpr int kButtonHeight = 25;
constexpr int kGap = 8;

}  // namespace grobjinfooperat

TGrObjInfoOperat::TGrObjInfoOperat() {
  SetName("GrObjInfoOperat");
  OperatInfo = Create<TButton>(this, "OperatInfo");
  OperatInfo->SetCaption("&Operat - Informacja");
  OperatInfo->SetEnabled(false);
  OperatInfo->OnClick = [this](TComponent&) { OperatInfoClick(); };
  OperatSet = Create<TButton>(this, "OperatSet");
  OperatSet->SetCaption("&Uaktywnij operat");
  OperatSet->SetEnabled(false);
  OperatSet->OnClick = [this](TComponent&) { OperatSetClick(); };
  PlaceButtons();
}

void TGrObjInfoOperat::PlaceButtons() {
  using namespace grobjinfooperat;
  const int width = Info().Width();
  const int top = Info().Height() + 5;
  // Centres the row of three buttons, 351 wide with its gaps: for a width of 400, left is 49 / 2 =
  // 24 and the buttons start at 24, 107 and 245.
  const int left = (width - kOkWidth - 2 * kButtonWidth - 2 * kGap) / 2;
  Ok().SetBounds(left, top, kOkWidth, kButtonHeight);
  OperatInfo->SetBounds(left + kOkWidth + kGap, top, kButtonWidth, kButtonHeight);
  OperatSet->SetBounds(left + kOkWidth + kButtonWidth + 2 * kGap, top, kButtonWidth, kButtonHeight);
}

void TGrObjInfoOperat::DoShow() {
  TGrObjInfo::DoShow();
  // Placed again after the base's DoShow, so that the row follows the size Info() has by then.
  PlaceButtons();
}

void TGrObjInfoOperat::SetOperat(TOperatService* Service) {
  // A null service changes nothing, so the buttons stay disabled in a new window.
  if (Service == nullptr) return;
  Operats = Service;
  OperatInfo->SetEnabled(true);
  OperatSet->SetEnabled(true);
}

void TGrObjInfoOperat::OperatInfoClick() {
  if (Operats != nullptr) Operats->ShowOperatInfo(static_cast<std::int32_t>(OperatNumber), &OperatRecord);
}

void TGrObjInfoOperat::OperatSetClick() {
  if (Operats != nullptr) Operats->SetActiveOperat(static_cast<std::int32_t>(OperatNumber));
}

std::unique_ptr<TGrObjInfoOperat> MakeElementInfoWithOperat(TOperatService* Operats, std::uint32_t Ident) {
  auto info = MakeForm<TGrObjInfoOperat>();
  if (Ident == 0) return info;
  info->OperatNumber = Ident;
  info->SetLabel(kElementInfoOperatRow, 1, "Podstawa zmian");
  // Only a document that reads can be shown or made active: an identifier
  // the base does not hold would stamp later changes with no document.
  TOperatRec record;
  // The range test comes before the cast: 0x80000000 would turn into a negative document number.
  if (Operats != nullptr && Ident <= 0x7FFFFFFFu && Operats->ReadOperat(static_cast<std::int32_t>(Ident), record)) {
    // Copied into the form because OperatInfoClick passes its address after this function has
    // returned.
    info->OperatRecord = record;
    info->SetOperat(Operats);
    info->SetValue(kElementInfoOperatRow, 1, record.Base);
  } else {
    info->SetValue(kElementInfoOperatRow, 1, std::to_string(Ident));
  }
  return info;
}

// Returns null when View is not a TNTvView, so the caller must test the result.
std::unique_ptr<TGrObjInfo> MakeCadastralElementInfo(TTvView& View, std::uint32_t Ident) {
  auto* view = dynamic_cast<TNTvView*>(&View);
  if (view == nullptr) return nullptr;
  return MakeElementInfoWithOperat(&view->OperatService(), Ident);
}
