/*
 * Lets the user name a fill file by typing it, browsing for it, or picking a set that is not
 * loaded. All three ways end in the FName edit, which is what the caller reads after OK. Sets and
 * the list box are filled together in one order, so a list index is also an index into Sets. The
 * open dialog's folder is taken from FillOpenFolder at construction and put back at destruction.
 */
#include "fills/windows/fillopenwnd.h"

#include "controls/edits/kbedit.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "fills/windows/savefilledarea.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace fillopenwnd {

constexpr int kMargin = 8;
constexpr int kWidth = 360;

constexpr char kOpenTitle[] = "Podaj nazwę pliku ze szrafurą";

}  // namespace fillopenwnd

// Returned by reference so that the constructor reads and the destructor writes the same string;
// it is empty until a first window has gone.
std::string& FillOpenFolder() {
  static std::string folder;
  return folder;
}

TFillOpenWnd::TFillOpenWnd(TFilledObjects& Group) {
  using namespace fillopenwnd;
  SetName("FillOpenWnd");
  SetCaption(kFillOpenCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kFillDialogsHelp);

  // The inner width is 360 - 16 = 344, so the edit spans 8 to 292 and the browse button starts at
  // 296, a gap of 4.
  const int inner = kWidth - 2 * kMargin;
  int top = kMargin;
  FNameLabel = Create<TLabel>(this, "FNameLabel");
  FNameLabel->SetCaption("Podaj nazwę pliku ze szrafurą:");
  FNameLabel->SetBounds(kMargin, top, inner, 16);
  FName = Create<TEdit>(this, "FName");
  FName->SetBounds(kMargin, top + 18, inner - 60, 21);
  FNameLabel->SetFocusControl(FName);
  OpenDialog = Create<TOpenDialog>(nullptr, "OpenDialog");
  OpenDialog->SetFilter(kFillFileFilter);
  OpenDialog->SetTitle(kOpenTitle);
  OpenDialog->SetOptions(ofFileMustExist | ofHideReadOnly);
  OpenDialog->SetInitialDir(FillOpenFolder());
  OpenEditButton1 = Create<TOpenEditButton>(this, "OpenEditButton1");
  OpenEditButton1->SetEditLine(FName);
  OpenEditButton1->SetOpenDialog(OpenDialog);
  OpenEditButton1->SetNoEdit(true);
  OpenEditButton1->SetBounds(kMargin + inner - 56, top + 16, 56, 25);
  top += 18 + 21 + kMargin;
  FilledListLabel = Create<TLabel>(this, "FilledListLabel");
  FilledListLabel->SetCaption("Wybierz szrafurę:");
  FilledListLabel->SetBounds(kMargin, top, inner, 16);
  FilledList = Create<TListBox>(this, "FilledList");
  FilledList->SetBounds(kMargin, top + 18, inner, 180);
  FilledListLabel->SetFocusControl(FilledList);
  FilledList->OnClick = [this](TComponent&) { FilledListClick(); };
  FilledList->OnDblClick = [this](TComponent&) { FilledListDblClick(); };
  top += 18 + 180 + 2 * kMargin;
  AddFillDialogButtons(*this, top, kWidth, OkBtn, CancelBtn, HelpBtn);

  // Items are added straight from Sets, unsorted here; FilledListClick relies on item i being
  // Sets[i].
  ListFillSets(Group, false, Sets);
  for (TFilledArea* set : Sets) FilledList->Items().Add(set->Title);
  SetActiveControl(FName);
}

// Runs after OK and after cancel alike, so the folder is kept in both cases.
TFillOpenWnd::~TFillOpenWnd() { FillOpenFolder() = OpenDialog->InitialDir(); }

void TFillOpenWnd::FilledListClick() {
  // With no selection the index is -1 and the name already in FName stays.
  const int index = FilledList->ItemIndex();
  if (index >= 0 && index < static_cast<int>(Sets.size()))
    FName->SetText(Sets[static_cast<std::size_t>(index)]->FileName);
}

// Only ends the dialog; the file name is whatever FName holds at that moment.
void TFillOpenWnd::FilledListDblClick() { SetModalResult(mrOk); }
