/*
 * Builds a small modal dialog that shows the caller's message above a drop-down of the users
 * holding the conflicting locks. The constructor does all the work: it lays out the controls top
 * to bottom, then walks the conflict list once and turns client ids into names. After that nothing
 * refers to the list, and the dialog's result is not passed back to the caller.
 */
#include "parcels/windows/lockwnd.h"

#include <cstdint>

#include "cadbase/services/lotmodel.h"
#include "foundation/containers/objlist.h"
#include "foundation/users/users.h"
#include "platform/gui/controls/controls_std.h"

using namespace platform;

namespace lockwnd {

constexpr int kWidth = 320;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// Above every 16-bit user id: the first element always starts a run.
constexpr std::int32_t kNoHolder = 0x10000;

}  // namespace lockwnd

TLockWindow::TLockWindow(const std::string& Message, const TObjList& Conflicts) {
  using namespace lockwnd;
  SetName("LockWindow");
  SetCaption(kLockWindowCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);

  const int inner = kWidth - 2 * kMargin;
  Info = Create<TLabel>(this, "Info");
  Info->SetBounds(kMargin, 8, inner, 34);
  Info->SetWordWrap(true);
  Info->SetCaption(Message);

  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetBounds(kMargin, 50, inner, 16);
  Label1->SetCaption(kLockWindowHolders);

  Users = Create<TComboBox>(this, "Users");
  Users->SetBounds(kMargin, 68, inner, 22);
  Users->SetStyle(TComboBoxStyle::DropDownList);
  Users->SetSorted(true);
  Label1->SetFocusControl(Users);

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds((kWidth - kButtonWidth) / 2, 102, kButtonWidth, kButtonHeight);
  // The only button: Escape closes the window as well.
  BitBtn1->SetCancel(true);
  SetClientHeight(102 + kButtonHeight + kMargin);

  // The lock manager lists each holder's names together: one entry a run.
  std::int32_t previous = kNoHolder;
  for (std::int32_t i = 0; i < Conflicts.Count(); ++i) {
    const auto* conflict = dynamic_cast<const TErrorElem*>(Conflicts.Items(i));
    // Items of another type are skipped without ending a run. Client ids 5, 5, 7, 5 give three
    // entries, with the name of 5 in twice, because only the previous id is compared.
    if (conflict == nullptr || conflict->ClientId == previous) continue;
    previous = conflict->ClientId;
    Users->Items().Add(UserManager().GetUserName(conflict->ClientId));
  }
  // Selected after the loop because the box is sorted: index 0 is the first name in sort order,
  // not the holder of the first conflict. An empty box is left without a selection.
  if (Users->Items().Count() > 0) Users->SetItemIndex(0);
  SetActiveControl(BitBtn1);
}

void ShowLockWindow(const std::string& Message, const TObjList& Conflicts) {
  auto window = MakeForm<TLockWindow>(Message, Conflicts);
  window->ShowModal();
}
