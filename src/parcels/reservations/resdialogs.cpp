#include "parcels/reservations/resdialogs.h"

#include <functional>
#include <utility>

#include "cadastre/operats/halmera.h"
#include "cadbase/services/reservationstore.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace resdialogs {
namespace {

constexpr unsigned kStop = MB_OK | MB_ICONERROR;
constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION;

// The masks of the KERG number's fields: letters or digits, digits. The
// blank is a space, so that a value written right-aligned ("%4s") shows as
// written and the typed text comes back without the blanks.
constexpr char kSekMask[] = "aaaa;0; ";
constexpr char kNrMask[] = "9999;0; ";
constexpr char kLpMask[] = "999;0; ";

// The four fields of a KERG number in a row: a label, Sek, "-", Nr, "/",
// Year and Lp, at Top. The label's accelerator goes to Sek.
struct TKergFields {
  TMaskEdit* Sek = nullptr;
  TMaskEdit* Nr = nullptr;
  TMaskEdit* Year = nullptr;
  TMaskEdit* Lp = nullptr;
};

// The fields are made into the dialog's members Sek, Nr, Year and Lp.
TKergFields MakeKergFields(TForm& Form, const char* Prompt, int Top, TMaskEdit*& Sek, TMaskEdit*& Nr,
                           TMaskEdit*& Year, TMaskEdit*& Lp) {
  TKergFields f;
  auto* label = Form.Create<TLabel>(&Form, "KergLabel");
  label->SetBounds(8, Top + 3, 96, 16);
  label->SetCaption(Prompt);
  auto edit = [&Form, Top](const char* Name, const char* Mask, int Left, int Width) {
    auto* e = Form.Create<TMaskEdit>(&Form, Name);
    e->SetBounds(Left, Top, Width, 22);
    e->SetEditMask(Mask);
    return e;
  };
  auto separator = [&Form, Top](const char* Name, const char* Text, int Left) {
    auto* l = Form.Create<TLabel>(&Form, Name);
    l->SetBounds(Left, Top + 3, 10, 16);
    l->SetAlignment(TAlignment::Center);
    l->SetCaption(Text);
  };
  f.Sek = edit("Sek", kSekMask, 108, 48);
  separator("DashLabel", "-", 158);
  f.Nr = edit("Nr", kNrMask, 170, 48);
  separator("SlashLabel", "/", 220);
  f.Year = edit("Year", kNrMask, 232, 48);
  f.Lp = edit("Lp", kLpMask, 288, 40);
  label->SetFocusControl(f.Sek);
  Sek = f.Sek;
  Nr = f.Nr;
  Year = f.Year;
  Lp = f.Lp;
  return f;
}

// The three numbers of a KERG number shown right-aligned in their fields.
void ShowKergNumbers(const TKergFields& F, std::uint16_t Nr, std::uint16_t Year, std::uint16_t Lp) {
  F.Nr->SetText(PadLeft(std::to_string(Nr), 4));
  F.Year->SetText(PadLeft(std::to_string(Year), 4));
  F.Lp->SetText(PadLeft(std::to_string(Lp), 3));
}

// OK closes the dialog only when Query allows it; anything else closes it
// at once.
void AskOnOk(TForm& Form, std::function<bool()> Query) {
  Form.OnCloseQuery = [&Form, Query = std::move(Query)](TComponent&, bool& CanClose) {
    if (Form.ModalResult() == mrOk) CanClose = Query();
  };
}

// The OK and "Anuluj" pair centred on a form ClientWidth wide, at Top.
void MakeOkCancel(TForm& Form, int Top, TButton*& Ok, TButton*& Cancel) {
  const int left = (Form.ClientWidth() - 2 * 88 - 12) / 2;
  Ok = Form.Create<TButton>(&Form, "OkBtn");
  Ok->SetBounds(left, Top, 88, 25);
  Ok->SetCaption("OK");
  Ok->SetDefault(true);
  Ok->SetModalResult(mrOk);
  Cancel = Form.Create<TButton>(&Form, "CancelBtn");
  Cancel->SetBounds(left + 100, Top, 88, 25);
  Cancel->SetCaption("Anuluj");
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
}

void DialogFrame(TForm& Form, const char* Caption, int Width, int Height) {
  Form.SetCaption(Caption);
  Form.SetBorderStyle(TFormBorderStyle::Dialog);
  Form.SetPosition(TPosition::ScreenCenter);
  Form.SetClientWidth(Width);
  Form.SetClientHeight(Height);
}

// One number of a KERG field: an integer that fits the record's 16 bits.
bool FieldValue(const TMaskEdit& Edit, std::uint16_t& Value) {
  std::int32_t n = 0;
  if (!TryStrToInt(Edit.Text(), n) || n < 0 || n > 0xFFFF) return false;
  Value = static_cast<std::uint16_t>(n);
  return true;
}

// The prefix and the three numbers typed, into Record; false (after the
// message) when a number is not an integer, or when PrefixRequired and the
// prefix is blank (a job's KERG number has all four parts). The prefix is
// taken first either way.
bool TakeKergNumber(const TKergFields& F, TResJobRecord& Record, bool PrefixRequired) {
  Record.Sek = TReservationStore::SekField(F.Sek->Text());
  if (PrefixRequired && TrimBlanks(F.Sek->Text()).empty()) {
    MessageBox(kResBadNumbers, "", kStop);
    F.Sek->SetFocus();
    return false;
  }
  std::uint16_t nr = 0, year = 0, lp = 0;
  if (!FieldValue(*F.Nr, nr) || !FieldValue(*F.Year, year) || !FieldValue(*F.Lp, lp)) {
    MessageBox(kResBadNumbers, "", kStop);
    return false;
  }
  Record.Nr = nr;
  Record.Year = year;
  Record.Lp = lp;
  return true;
}

}  // namespace
}  // namespace resdialogs

// --- TEditResWnd ---------------------------------------------------------------------

TEditResWnd::TEditResWnd(TResJobRecord& Record, const THalmeraLibrary* Library, TResWndContext Context)
    : record_(Record), library_(Library), context_(std::move(Context)) {
  resdialogs::DialogFrame(*this, kCaption, 400, 112);
  const resdialogs::TKergFields f = resdialogs::MakeKergFields(*this, "&Numer KERG:", 10, Sek, Nr, Year, Lp);
  auto* label = Create<TLabel>(this, "DescriptionLabel");
  label->SetBounds(8, 45, 96, 16);
  label->SetCaption("&Uwagi:");
  Description = Create<TEdit>(this, "Description");
  Description->SetBounds(108, 42, 284, 22);
  Description->SetMaxLength(static_cast<int>(kResDescriptionChars));
  label->SetFocusControl(Description);
  resdialogs::MakeOkCancel(*this, 78, OkBtn, CancelBtn);

  Sek->SetText(PadLeft(record_.Sek, kResSekChars));
  resdialogs::ShowKergNumbers(f, record_.Nr, record_.Year, record_.Lp);
  Description->SetText(record_.Description);

  resdialogs::AskOnOk(*this, [this] { return FormCloseQuery(); });
  SetActiveControl(Sek);
}

bool TEditResWnd::FormCloseQuery() {
  if (!resdialogs::TakeKergNumber({Sek, Nr, Year, Lp}, record_, true)) return false;
  record_.Description = TruncateCp1250(Description->Text(), kResDescriptionChars);
  const int mode = context_.KergCheck;
  if (mode != 1 && mode != 2) return true;
  if (library_ == nullptr || !library_->HasCheckKerg())
    return MessageBox(kResNoLibrary, "", resdialogs::kQuestion) == IDYES;
  if (library_->CheckKerg(context_.DataDir, record_.Sek, record_.Nr, record_.Year, record_.Lp)) return true;
  if (mode == 1)
    return MessageBox(std::string(kResKergUnknown) + "\r\n" + kResKergAccept, "", resdialogs::kQuestion) == IDYES;
  MessageBox(kResKergUnknown, "", resdialogs::kStop);
  return false;
}

// --- TFindKERG -----------------------------------------------------------------------

TFindKERG::TFindKERG(TResJobRecord& Record) : record_(Record) {
  resdialogs::DialogFrame(*this, kCaption, 340, 80);
  const resdialogs::TKergFields f = resdialogs::MakeKergFields(*this, "&Podaj KERG:", 10, Sek, Nr, Year, Lp);
  resdialogs::MakeOkCancel(*this, 46, OkBtn, CancelBtn);
  Sek->SetText("");
  resdialogs::ShowKergNumbers(f, 0, 0, 0);
  resdialogs::AskOnOk(*this, [this] { return FormCloseQuery(); });
  SetActiveControl(Sek);
}

bool TFindKERG::FormCloseQuery() { return resdialogs::TakeKergNumber({Sek, Nr, Year, Lp}, record_, false); }

// --- TAddPointsResWnd ----------------------------------------------------------------

TAddPointsResWnd::TAddPointsResWnd(const TNumberFormat& Format) : format_(Format) {
  resdialogs::DialogFrame(*this, kCaption, 300, 112);
  auto* nameLabel = Create<TLabel>(this, "NameLabel");
  nameLabel->SetBounds(8, 13, 120, 16);
  nameLabel->SetCaption("&Punkt (od punktu):");
  Name = Create<TEdit>(this, "Name");
  Name->SetBounds(132, 10, 160, 22);
  nameLabel->SetFocusControl(Name);
  auto* countLabel = Create<TLabel>(this, "CountLabel");
  countLabel->SetBounds(8, 45, 120, 16);
  countLabel->SetCaption("&Ilość:");
  Count = Create<TEdit>(this, "Count");
  Count->SetBounds(132, 42, 80, 22);
  countLabel->SetFocusControl(Count);
  resdialogs::MakeOkCancel(*this, 78, OkBtn, CancelBtn);
  OnCreate = [this](TComponent&) { FormCreate(); };
  resdialogs::AskOnOk(*this, [this] { return FormCloseQuery(); });
  SetActiveControl(Name);
}

void TAddPointsResWnd::FormCreate() { Count->SetText("0"); }

std::string TAddPointsResWnd::Number() const { return Name->Text(); }

bool TAddPointsResWnd::FormCloseQuery() {
  std::int32_t count = 0;
  if (!TryStrToInt(Count->Text(), count)) {
    MessageBox(kResBadCount, "", resdialogs::kStop);
    Count->SetFocus();
    return false;
  }
  count_ = count;
  const std::string text = Name->Text();
  const std::size_t mark = text.find('?');
  bool valid = false;
  std::string key;
  if (mark == std::string::npos) {
    // A text without a letter or a digit would make the blank key.
    valid = FormatNumberFieldEx(text, format_, key) && !NormalizeNumberText(text).empty();
  } else {
    // A pattern: its one "?" ends it, after a "-". The reservation formats
    // it with the "?" as "0", so that form must be a number too.
    valid = mark + 1 == text.size() && text.find("-?") != std::string::npos &&
            FormatNumberFieldEx(text.substr(0, mark) + "0", format_, key);
    if (valid && count == 0) {
      SetModalResult(mrCancel);
      return true;
    }
  }
  if (!valid) {
    MessageBox(kResBadPointNumber, "", resdialogs::kStop);
    Name->SetFocus();
    return false;
  }
  return true;
}
