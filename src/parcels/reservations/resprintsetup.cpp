/*
 * Builds the settings dialog of the reservation printout and moves the values between its controls
 * and the caller's record. The constructor lays out the controls and fills them from the record.
 * While the window is open the edits live in the controls and in the font dialog, which holds the
 * chosen font. DoClose writes everything back in one go, and only when the window closes with OK
 * and both numbers can be read. The printer setup works on the program's printer, not on this
 * record, so its outcome does not pass through DoClose.
 */
#include "parcels/reservations/resprintsetup.h"

#include <string>
#include <string_view>

#include "foundation/text/numtext.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/gdiprint.h"

using namespace platform;

namespace {

// A null Caption leaves the control's text as it was created. The edits and the font label use
// this, as their text is set from the record later.
template <class T>
T* SetupPlaced(TForm& Form, const char* Name, const char* Caption, int Left, int Top, int Width, int Height) {
  T* control = Form.Create<T>(&Form, Name);
  if (Caption != nullptr) control->SetCaption(Caption);
  control->SetBounds(Left, Top, Width, Height);
  return control;
}

// A whole number in a text: blanks around it allowed.
bool SetupWholeNumber(const std::string& Text, std::int32_t& Value) {
  // Only blanks at the end are cut here, so "12 " is read as "12"; blanks in front reach
  // TryStrToInt as typed.
  std::string_view t = Text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return TryStrToInt(t, Value);
}

}  // namespace

TResPrintSetup::TResPrintSetup(TResPrnConfig& Settings) : settings_(Settings) {
  SetCaption("Ustawienia drukowania");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(404);
  SetClientHeight(218);

  auto* titleLabel = SetupPlaced<TLabel>(*this, "TitleLabel", "&Tytuł:", 8, 12, 60, 16);
  Title = SetupPlaced<TEdit>(*this, "Title", nullptr, 72, 8, 324, 21);
  // A label cannot take the focus, so its Alt key is passed on to the edit beside it.
  titleLabel->SetFocusControl(Title);
  PageNumbered = SetupPlaced<TCheckBox>(*this, "PageNumbered", "&Numeruj strony", 8, 38, 200, 20);
  auto* pageLabel =
      SetupPlaced<TLabel>(*this, "PageNumberTextLabel", "T&ext poprzedzający numer strony:", 8, 70, 224, 16);
  PageNumberText = SetupPlaced<TEdit>(*this, "PageNumberText", nullptr, 236, 66, 160, 21);
  pageLabel->SetFocusControl(PageNumberText);
  auto* margLabel = SetupPlaced<TLabel>(*this, "MargLabel", "&Margines:", 8, 100, 100, 16);
  Marg = SetupPlaced<TEdit>(*this, "Marg", nullptr, 112, 96, 60, 21);
  margLabel->SetFocusControl(Marg);
  SetupPlaced<TLabel>(*this, "MmLabel", "mm", 178, 100, 30, 16);
  auto* columnLabel = SetupPlaced<TLabel>(*this, "ColumnCountLabel", "&Ilość kolumn:", 8, 130, 100, 16);
  ColumnCount = SetupPlaced<TEdit>(*this, "ColumnCount", nullptr, 112, 126, 60, 21);
  columnLabel->SetFocusControl(ColumnCount);
  SetupPlaced<TLabel>(*this, "FontLabel", "Font:", 8, 158, 40, 16);
  Font = SetupPlaced<TLabel>(*this, "Font", nullptr, 52, 158, 240, 16);
  Button2 = SetupPlaced<TButton>(*this, "Button2", "&Font", 316, 152, 80, 25);

  Button1 = SetupPlaced<TButton>(*this, "Button1", "&Drukarka", 8, 186, 90, 25);
  OkBtn = SetupPlaced<TButton>(*this, "OkBtn", "Ok", 226, 186, 80, 25);
  OkBtn->SetDefault(true);
  // OK has no click handler: the modal result starts the closing, and DoClose does the checking.
  OkBtn->SetModalResult(mrOk);
  CancelBtn = SetupPlaced<TButton>(*this, "CancelBtn", "Anuluj", 316, 186, 80, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  FontDialog = Create<TFontDialog>(nullptr, "FontDialog");

  Button1->OnClick = [this](TComponent&) { Button1Click(); };
  Button2->OnClick = [this](TComponent&) { Button2Click(); };

  Title->SetText(settings_.Title);
  PageNumbered->SetChecked(settings_.NumberPages);
  PageNumberText->SetText(settings_.PageNumberText);
  Marg->SetText(std::to_string(settings_.LeftMargin));
  ColumnCount->SetText(std::to_string(settings_.Columns));
  // The font dialog is the working copy of the font. It must be filled before ShowFont, which
  // reads the label's text from it.
  TFontChoice& font = FontDialog->Font();
  font.name = settings_.Font.Name;
  font.size = settings_.Font.Size;
  // The record keeps bold and italic as numbers: nonzero counts as set, and DoClose writes back 1
  // or 0.
  font.bold = settings_.Font.Bold != 0;
  font.italic = settings_.Font.Italic != 0;
  font.charset = settings_.Font.Charset;
  ShowFont();
  SetActiveControl(Title);
}

void TResPrintSetup::ShowFont() {
  const TFontChoice& font = FontDialog->Font();
  // Name and size only, so Arial at size 10 shows as "Arial,10"; bold and italic do not appear.
  Font->SetCaption(font.name + "," + std::to_string(font.size));
}

void TResPrintSetup::Button1Click() {
  TPrinterSetupDialog dialog;
  dialog.ExecuteFor(Printer());
}

void TResPrintSetup::Button2Click() {
  if (FontDialog->Execute()) ShowFont();
}

void TResPrintSetup::DoClose(TCloseAction& Action) {
  // The base class runs first, so that if it refuses the closing (Action is None) the record stays
  // untouched.
  TForm::DoClose(Action);
  if (ModalResult() != mrOk || Action == TCloseAction::None) return;
  // Both numbers are checked before anything is taken, so that a window
  // left open by a bad number and then cancelled changes nothing.
  std::int32_t margin = 0;
  std::int32_t columns = 0;
  TEdit* bad = nullptr;
  // The margin is tested first. With "10" and "2x" the focus goes to the column count; with both
  // bad it goes to the margin.
  if (!SetupWholeNumber(Marg->Text(), margin)) {
    bad = Marg;
  } else if (!SetupWholeNumber(ColumnCount->Text(), columns)) {
    bad = ColumnCount;
  }
  if (bad != nullptr) {
    MessageBox("Niepoprawna postać liczby", "", MB_OK);
    Action = TCloseAction::None;
    bad->SetFocus();
    return;
  }
  const TFontChoice& font = FontDialog->Font();
  // Both numbers are whole from here on, but their range is not limited: 0 columns is stored as 0,
  // and the printout raises it to 1.
  settings_.Title = Title->Text();
  settings_.NumberPages = PageNumbered->Checked();
  settings_.PageNumberText = PageNumberText->Text();
  settings_.Font.Name = font.name;
  settings_.Font.Size = font.size;
  settings_.Font.Charset = font.charset;
  settings_.Font.Bold = font.bold ? 1 : 0;
  settings_.Font.Italic = font.italic ? 1 : 0;
  settings_.LeftMargin = margin;
  settings_.Columns = columns;
}
