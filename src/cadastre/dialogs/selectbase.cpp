/*
 * Shows a list with two buttons and hands back the index or the attached object of the chosen
 * entry. The base class does the choosing; the derived forms set a caption, and one of them also
 * fills the list with bases.
 */
#include "cadastre/dialogs/selectbase.h"

#include "platform/gui/controls/controls_std.h"

using namespace platform;

TListChoiceWnd::TListChoiceWnd(const char* Caption) {
  SetCaption(Caption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(280);
  SetClientHeight(244);
  List = Create<TListBox>(this, "List");
  List->SetBounds(8, 8, 264, 192);
  List->OnDblClick = [this](TComponent&) { ListDblClick(); };
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(56, 210, 75, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(149, 210, 75, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetActiveControl(List);
}

int TListChoiceWnd::SelectedIndex() const { return List->ItemIndex(); }

// The range check answers null both for no selection and for an empty list. The pointer is
// untyped, so the caller must know what kind of object the entries carry.
void* TListChoiceWnd::SelectedObject() const {
  const int index = List->ItemIndex();
  if (index < 0 || index >= List->Items().Count()) return nullptr;
  return List->Items().Objects(index);
}

void TListChoiceWnd::ListDblClick() {
  // Goes through the button, so that a double click ends the dialog just as OK does.
  if (List->ItemIndex() >= 0) OkButton->Click();
}

TSelDBWnd::TSelDBWnd() : TListChoiceWnd(kCaption) {}

TSelectLotsToFillWnd::TSelectLotsToFillWnd(const TLotsBaseList& Bases) : TListChoiceWnd(kCaption) {
  FillBaseItems(List->Items(), Bases);
  List->SetItemIndex(-1);
}

TLotsDB* TSelectLotsToFillWnd::SelectedBase() const { return BaseOfItem(List->Items(), List->ItemIndex()); }
