/*
 * Builds two modal search forms that share one base choice and one remembered number text. The
 * base constructor makes the controls and loads the remembered text and the base list; the derived
 * one then hides the number row and puts class boxes in its place. SearchAllClick and ListChange
 * keep the box and the list exclusive, so that using one clears the other. OK stores the number
 * text for the next dialog.
 */
#include "cadastre/dialogs/searchlp.h"

#include "platform/gui/controls/controls_std.h"

using namespace platform;

namespace {

constexpr int kSearchWidth = 320;
constexpr int kSearchInner = kSearchWidth - 16;

}  // namespace

std::string& LastSearchText() {
  static std::string text;
  return text;
}

// --- TSearchLP ------------------------------------------------------------------

TSearchLP::TSearchLP(const TLotsBaseList& Bases) {
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kSearchWidth);
  LabelTitle = Create<TLabel>(this, "LabelTitle");
  LabelTitle->SetBounds(8, 10, kSearchInner, 16);
  LabelTitle->SetCaption("Podaj &numer działki:");
  Name = Create<TEdit>(this, "Name");
  Name->SetBounds(8, 28, kSearchInner, 22);
  LabelTitle->SetFocusControl(Name);
  SearchAll = Create<TCheckBox>(this, "SearchAll");
  SearchAll->SetCaption("&Szukaj wśród wszystkich baz");
  SearchAll->OnClick = [this](TComponent&) { SearchAllClick(); };
  List = Create<TComboBox>(this, "List");
  List->SetStyle(TComboBoxStyle::DropDownList);
  List->OnChange = [this](TComponent&) { ListChange(); };
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  // Cancelling leaves the remembered text alone. In TSearchOsnowa the hidden Name still holds the
  // text loaded at construction, so OK there writes the same text back unless a caller changed it.
  OkButton->OnClick = [this](TComponent&) { LastSearchText() = Name->Text(); };
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  ArrangeFrom(60);

  Name->SetText(LastSearchText());
  FillBaseItems(List->Items(), Bases);
  List->SetItemIndex(-1);
  SearchAll->SetChecked(true);
  SetActiveControl(Name);
}

// Works from offsets, so a derived form with a taller top part can call it again with a larger
// Top: 60 gives a client height of 156, 66 gives 162.
void TSearchLP::ArrangeFrom(int Top) {
  SearchAll->SetBounds(8, Top, kSearchInner, 20);
  List->SetBounds(8, Top + 26, kSearchInner, 24);
  OkButton->SetBounds(74, Top + 62, 75, 25);
  CancelButton->SetBounds(171, Top + 62, 75, 25);
  SetClientHeight(Top + 96);
}

int TSearchLP::SelectedIndex() const { return List->ItemIndex(); }

TLotsDB* TSearchLP::SelectedBase() const { return BaseOfItem(List->Items(), List->ItemIndex()); }

void TSearchLP::SearchAllClick() {
  // An untick must leave the list alone, or the base whose choice unticked the box in ListChange
  // would be lost.
  if (!SearchAll->Checked()) return;
  SearchAll->SetEnabled(false);
  List->SetItemIndex(-1);
}

void TSearchLP::ListChange() {
  if (List->ItemIndex() < 0) return;
  SearchAll->SetEnabled(true);
  SearchAll->SetChecked(false);
}

// --- TSearchOsnowa --------------------------------------------------------------

TSearchOsnowa::TSearchOsnowa(const TLotsBaseList& Bases) : TSearchLP(Bases) {
  SetCaption(kCaption);
  LabelTitle->SetVisible(false);
  Name->SetVisible(false);
  Classes = Create<TGroupBox>(this, "Classes");
  Classes->SetBounds(8, 6, kSearchInner, 52);
  Classes->SetCaption("Szukaj punktów osnowy");
  // One row, in the order of the classes.
  const struct {
    const char* Name;
    const char* Caption;
    TCheckBox** Box;
  } classes[] = {
      {"Cat1", "&klasy I", &Cat1},
      {"Cat2", "k&lasy II", &Cat2},
      {"Cat3", "kl&asy III", &Cat3},
      {"Cat4", "&pomiarowej", &Cat4},
  };
  // The boxes start at 10, 82, 154 and 226.
  int left = 10;
  for (const auto& c : classes) {
    // Box points at the form's own member, so the new control is stored there as well as in the
    // local.
    TCheckBox* box = *c.Box = Create<TCheckBox>(Classes, c.Name);
    box->SetBounds(left, 22, 68, 20);
    box->SetCaption(c.Caption);
    left += 72;
  }
  Cat4->SetWidth(84);
  // The group ends at 6 + 52 = 58, so 66 leaves 8 pixels under it.
  ArrangeFrom(66);
  SetActiveControl(Cat1);
}
