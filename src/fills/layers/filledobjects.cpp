#include "fills/layers/filledobjects.h"

#include "fills/layers/filledarea.h"

// --- TFilledAreasGroup ---

TFilledAreasGroup::TFilledAreasGroup(std::string Directory, std::string Caption)
    : TGrupaWarstw(std::move(Caption)), Directory(std::move(Directory)) {}

std::uint32_t TFilledAreasGroup::GetTypeMask() { return kMaskFilledArea; }

std::string TFilledAreasGroup::GetSortName() const { return "1" + Name; }

void TFilledAreasGroup::RemoveArea(TFilledArea& Set) {
  if (auto* objects = dynamic_cast<TFilledObjects*>(Owner); objects != nullptr && objects->ForgetActive)
    objects->ForgetActive(Set);
  std::unique_ptr<TWarstwaOgolna> taken = RemoveChild(&Set);
}

// --- TFilledObjects ---

TFilledObjects::TFilledObjects() : TGrupaWarstw("Szrafury") {}

std::uint32_t TFilledObjects::GetTypeMask() { return kMaskFilledArea; }

std::string TFilledObjects::GetSortName() const { return std::string(1, '\x01'); }

void TFilledObjects::CloseAreaWindows(TFilledArea& Set, bool Remove) {
  if (!Set.Loaded && !Remove) return;
  TGrupaWarstw* owner = Set.Owner;
  if (Set.HasFile && !Remove) {
    Set.Empty();
  } else if (Set.Owner == this) {
    if (ForgetActive) ForgetActive(Set);
    std::unique_ptr<TWarstwaOgolna> taken = RemoveChild(&Set);
  } else if (auto* group = dynamic_cast<TFilledAreasGroup*>(Set.Owner)) {
    group->RemoveArea(Set);
  }
  // The extent of what is left in the tree (Set may be gone).
  if (owner != nullptr) owner->RecalcExtent();
  FillWindowList();
}
