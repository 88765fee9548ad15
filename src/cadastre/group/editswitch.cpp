// Parcel editing switched on and off from the edit toolbar, and ended when
// the document window closes.
#include <cstdint>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/users/users.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace editswitch {

// The right to modify parcels and points of the base.
constexpr std::uint32_t kRightModifyLots = 0x0100;
constexpr int kOpenEditTag = 313;

// The switch of the edit toolbar (the toolbar keeps it by no index).
TToolbarButton* OpenEditButton(TCadastralToolsI& Tools) {
  TToolbar* bar = Tools.CadToolbar(TCadToolbar::EditLot);
  if (bar == nullptr) return nullptr;
  for (int i = 0; i < bar->ControlCount(); ++i) {
    auto* button = dynamic_cast<TToolbarButton*>(bar->Controls(i));
    if (button != nullptr && button->Tag() == kOpenEditTag) return button;
  }
  return nullptr;
}

// The refusals of switching editing on, in their order; true when allowed
// (nothing said), else the reason was said.
bool MayEdit(const TLotsDB& Group) {
  using namespace platform;
  const TDataBase& base = Group.Base();
  if (!UserManager().UserHasRight(base.ClientId, kRightModifyLots)) {
    MessageBox("Użytkownik nie posiada praw modyfikacji działek", "", MB_OK | MB_ICONERROR);
    return false;
  }
  if (base.ReadOnly) {
    MessageBox("Baza otwarta tylko do odczytu", "Nie można dokonać modyfikacji działek", MB_OK | MB_ICONERROR);
    return false;
  }
  if (Group.Analysis()) {
    MessageBox("Nie można modyfikować działek podczas analizy przylegania", "", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (Group.ArchiveState()) {
    MessageBox("Nie można dokonywać modyfikacji po wybraniu działek archiwalnych", "", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

}  // namespace editswitch

void TLotsDB::ToggleEditWithoutSaving(TToolbarButton& Button) {
  const bool on = Button.Down();
  // Switching off is never refused by those checks: the edit's names must
  // be given back whatever changed meanwhile.
  if ((on || !editingOn_) && !editswitch::MayEdit(*this)) {
    Button.ForceDown(false);
    return;
  }
  if (!on && !editor_->CancelEdit()) {
    Button.ForceDown(true);
    return;
  }
  editingOn_ = on;
  editor_->EnableEditButtons(editingOn_);
}

void TLotsDB::EndLotEdit() {
  if (!editingOn_) return;
  // Off first: whatever the editor meets, the group no longer edits.
  editingOn_ = false;
  editor_->EndEdit();
  if (TCadastralToolsI* tools = view_.ActiveTools())
    if (TToolbarButton* button = editswitch::OpenEditButton(*tools)) button->ForceDown(false);
  editor_->EnableEditButtons(false);
}
