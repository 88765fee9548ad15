/*
 * Builds the settings dialogs in code and carries values between their controls and the callers.
 * TConfigDialog creates the display and object panels with its constructor; TConfigDialogI adds
 * the window, general, file, print and digitizer panels to them. FormCreate then completes the
 * set-up, setters fill the controls, and the OK handler parses the texts, refusing the first bad
 * field and keeping the dialog open. Numbers that have a value field are read back from that
 * field, so they change on OK and not while the user types; check boxes, colours and most texts
 * are read straight from their controls.
 */
#include "shell/config/configdialog.h"

#include <cmath>
#include <string_view>
#include <tuple>
#include <utility>

#include "foundation/errors.h"
#include "foundation/geometry/rounding.h"
#include "foundation/text/textutil.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/files.h"
#include "view/fit/digitizer.h"

using namespace platform;

namespace {

// The key filters receive Backspace as a character, so they have to let it through by name or the
// user could not delete what was typed.
constexpr char32_t kBackspace = 0x08;
constexpr double kMillimetresPerInch = 25.4;

const char* const kThickLineNotReal = "Warunek wyświetlania grubych linii nie jest liczbą rzeczywistą";
const char* const kScreenDpmNotReal = "Rozdzielczość ekranu nie jest liczbą rzeczywistą";
const char* const kBadNumber = "Niepoprawna liczba";
// The ranges the drawing can work with: a scale denominator of 0 makes every
// scaled text and symbol vanish, a resolution of 0 divides by nothing.
constexpr std::int32_t kMinSkala = 1;
constexpr std::int32_t kMaxSkala = 1000000;
const char* const kBadSkala = "Skala musi być liczbą całkowitą od 1 do 1000000";
constexpr double kMinScreenDpi = 1.0;
constexpr double kMaxScreenDpi = 25400.0;
const char* const kBadScreenDpi = "Rozdzielczość ekranu musi leżeć w przedziale od 1 do 25400 DPI";
// The libraries' own messages for a file they cannot open.
const char* const kNoSymbolFile = "Brak pliku z symbolami:";
const char* const kNoLineFile = "Brak pliku z liniami:";
const char* const kNoGeneratorFile = "Brak pliku z generatorami:";
const char* const kErrorCaption = "Błąd";
// Starts with a bar because ChangeOpenBtnClick appends it to a field's own filter: "Definicje
// linii|*.lin" becomes "Definicje linii|*.lin|Wszystkie pliki|*.*".
const char* const kAllFilesFilter = "|Wszystkie pliki|*.*";
const char* const kFramePrefix = "Formatka_";
const char* const kBadFrameId = "Niepoprawny identyfikator formatki";
const char* const kFrameIdTaken = "Identyfikator formatki już istnieje";

// The lister lives in a function-local static, so it is constructed on first use and can be set
// from start-up code in another unit whatever the initialisation order. It is empty until
// SetDigitizerDriverLister assigns it, which is why FormCreate tests it before calling.
TDigitizerDriverLister& DriverLister() {
  static TDigitizerDriverLister lister;
  return lister;
}

// Hundredths rounded to the nearest whole hundredth, as text ("75", "10",
// "0.33"). A value too large for the rounding is shown unrounded rather than
// failing the dialog; one that is not a number shows nothing.
std::string HundredthsText(double Hundredths) {
  // The order of the tests matters: infinities and NaN must be gone before the size test, and the
  // size test must come before Round, whose result has to fit an integer. For an ordinary value
  // such as 33.333, Round gives 33 and the text is that of 0.33.
  if (!std::isfinite(Hundredths)) return "";
  if (std::fabs(Hundredths) >= 9.0e15) return FloatToText(Hundredths * 0.01);
  return FloatToText(static_cast<double>(Round(Hundredths)) * 0.01);
}

// The width is estimated from the caption at 4 pixels a byte plus 40, so "X:" gets 8 * 2 / 2 + 40
// = 48. Caption.size() counts bytes, so a letter stored in several bytes widens the label a little
// more.
TLabel* MakeLabel(TComponent& Owner, TWinControl* Parent, const std::string& Name,
                  const std::string& Caption, int X, int Y) {
  auto* label = Owner.Create<TLabel>(Parent, Name);
  label->SetCaption(Caption);
  label->SetBounds(X, Y, 8 * static_cast<int>(Caption.size()) / 2 + 40, 16);
  return label;
}

// Creates a control of any type on Parent under the ownership of Owner. An empty Caption means
// that the control's caption is left as Create set it, which suits edits, combo boxes and colour
// panels.
template <class T>
T* MakeControl(TComponent& Owner, TWinControl* Parent, const std::string& Name,
               const std::string& Caption, int X, int Y, int W, int H) {
  auto* control = Owner.Create<T>(Parent, Name);
  if (!Caption.empty()) control->SetCaption(Caption);
  control->SetBounds(X, Y, W, H);
  return control;
}

// DesignText is not meant for the user: TConfigDialogI::FormCreate takes a non-empty text out of
// the edit and keeps it as the open-file filter of that field. Pass it only for fields that name a
// file.
TEdit* MakeEdit(TComponent& Owner, TWinControl* Parent, const std::string& Name, int X, int Y,
                int W, const std::string& DesignText = {}) {
  auto* edit = Owner.Create<TEdit>(Parent, Name);
  edit->SetBounds(X, Y, W, 21);
  if (!DesignText.empty()) edit->SetText(DesignText);
  return edit;
}

// The panel is placed at the top left corner of its parent, without a bevel, so that it looks the
// same on a sheet and when FormCreate moves it onto the form.
TPanel* MakePanel(TComponent& Owner, TWinControl* Parent, const std::string& Name, int W, int H) {
  auto* panel = Owner.Create<TPanel>(Parent, Name);
  panel->SetBevelOuter(TBevelCut::None);
  panel->SetBounds(0, 0, W, H);
  return panel;
}

TTabSheet* MakeSheet(TComponent& Owner, TPageControl* Pages, const std::string& Name) {
  return Owner.Create<TTabSheet>(Pages, Name);
}

void GiveHint(TControl& Control, const std::string& Hint) {
  Control.SetHint(Hint);
  Control.SetShowHint(true);
}

}  // namespace

// Replaces the lister for dialogs created from now on. A dialog asks for the drivers once, in its
// FormCreate, so one that already exists keeps the list it has.
void SetDigitizerDriverLister(TDigitizerDriverLister Lister) { DriverLister() = std::move(Lister); }

// Adapts the digitizer module's driver list to the dialog's own record type. The strings are moved
// out of the local vector, which is discarded afterwards.
void InstallDigitizerDriverLister() {
  SetDigitizerDriverLister([](std::vector<TDigitizerDriver>& Drivers) {
    std::vector<TDigitizerDriverInfo> found;
    ListDigitizerDrivers(found);
    for (TDigitizerDriverInfo& driver : found)
      Drivers.push_back({std::move(driver.Description), std::move(driver.FileName)});
  });
}

// TConfigDialog

TConfigDialog::TConfigDialog() {
  // The order of creation matters here: a parent has to exist before its children, and the derived
  // constructor relies on the panels and labels made by this one.
  SetCaption("Ustawienia");
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetBounds(0, 0, 440, 520);

  // The page control stays hidden and serves as a host for the sheets. A panel becomes visible to
  // the user only when it is given another parent, as FormCreate does with WyswietlanieP and
  // Obiekty.
  Pages = Create<TPageControl>(this, "Pages");
  Pages->SetBounds(0, 0, 440, 440);
  Pages->Hide();
  WyswietlanieS = MakeSheet(*this, Pages, "WyswietlanieS");
  ObiektyS = MakeSheet(*this, Pages, "ObiektyS");

  WyswietlanieP = MakePanel(*this, WyswietlanieS, "WyswietlanieP", 440, 380);
  TPanel* p = WyswietlanieP;

  // Each set of radio buttons gets a group box of its own as parent, since checking one button
  // clears the others that share its parent.
  auto* wyswTekst = MakeControl<TGroupBox>(*this, p, "WyswTekstuG", "Wyświetlanie tekstu", 8, 4, 136, 92);
  WTR = MakeControl<TRadioButton>(*this, wyswTekst, "WTR", "&Rastrowe", 10, 18, 116, 20);
  WTW = MakeControl<TRadioButton>(*this, wyswTekst, "WTW", "&Wektorowe", 10, 40, 116, 20);
  WTP = MakeControl<TRadioButton>(*this, wyswTekst, "WTP", "&Precyzyjne", 10, 62, 116, 20);

  auto* skalowac = MakeControl<TGroupBox>(*this, p, "SkalowacG", "Skalować", 152, 4, 120, 92);
  WsText = MakeControl<TCheckBox>(*this, skalowac, "WsText", "&Teksty", 10, 18, 100, 20);
  WsLine = MakeControl<TCheckBox>(*this, skalowac, "WsLine", "&Linie", 10, 40, 100, 20);
  WsSymbol = MakeControl<TCheckBox>(*this, skalowac, "WsSymbol", "S&ymbole", 10, 62, 100, 20);

  TLabel* skalaL = MakeLabel(*this, p, "SkalaL", "&Skala", 284, 12);
  MakeLabel(*this, p, "SkalaPrefixL", "1:", 284, 38);
  WsSkala = MakeControl<TComboBox>(*this, p, "WsSkala", "", 300, 34, 110, 24);
  // A label cannot take the focus, so its access key is passed on to the combo box named here.
  skalaL->SetFocusControl(WsSkala);
  // These are suggestions only. Another scale can be typed, which is why the box has a key filter
  // and BitBtn1Click checks the range.
  for (const char* scale : {"250", "500", "1000", "2000", "5000", "10000"}) WsSkala->Items().Add(scale);
  WsSkala->OnKeyPress = WsSkalaKeyPress;

  WyrKolorG = MakeControl<TGroupBox>(*this, p, "WyrKolorG", "Wyróżniające kolory", 8, 100, 200, 52);
  MakeLabel(*this, WyrKolorG, "WyrC3L", "Wybrany element:", 10, 22);
  WyrC3 = MakeControl<TPanel>(*this, WyrKolorG, "WyrC3", "", 140, 18, 48, 24);
  WyrC3->OnClick = [this](TComponent& Sender) { WyrC1Click(Sender); };

  auto* wyswietlac = MakeControl<TGroupBox>(*this, p, "WyswietlacG", "Wyświetlać", 216, 100, 200, 70);
  MarkTextOrigin = MakeControl<TCheckBox>(*this, wyswietlac, "MarkTextOrigin", "P&unkt wstawienia", 10, 18, 180, 20);
  GiveHint(*MarkTextOrigin, "Punkt wstawienia tekstu");
  MarkLineEnds = MakeControl<TCheckBox>(*this, wyswietlac, "MarkLineEnds", "&Końce odcinków", 10, 42, 180, 20);

  DymWysw = MakeControl<TCheckBox>(*this, p, "DymWysw", "Dy&namiczne wyświetlanie", 8, 176, 200, 20);
  DynWyswGL = MakeControl<TCheckBox>(*this, p, "DynWyswGL", "Dyn. wyświ&etlanie grubych linii", 8, 198, 220, 20);
  WindowsThickLinesCB = MakeControl<TCheckBox>(*this, p, "WindowsThickLinesCB", "&Grube linie windows", 8, 220, 200, 20);
  GiveHint(*WindowsThickLinesCB,
          "Grube linie zostaną wyświetlone procedurą Windows. Uwaga: Wyświetlanie może przebiegać wolniej");
  DrCFlagCB = MakeControl<TCheckBox>(*this, p, "DrCFlagCB", "Szybkie wyświetlanie", 8, 242, 200, 20);
  GiveHint(*DrCFlagCB, "Szybkie wyświetlanie dużych obszarów");
  ActPrio = MakeControl<TCheckBox>(*this, p, "ActPrio", "Priorytet warstwy &aktywnej", 8, 264, 220, 20);

  WarWyswL = MakeLabel(*this, p, "WarWyswL", "Warunek wyśw&ietlania grubych linii:", 8, 292);
  WarWysw = MakeEdit(*this, p, "WarWysw", 240, 288, 80);
  WarWysw->OnKeyPress = WarWyswKeyPress;
  WarWyswL->SetFocusControl(WarWysw);

  RozdzielczoscL = MakeLabel(*this, p, "RozdzielczoscL", "Rozdzielczość ekranu", 8, 322);
  GiveHint(*RozdzielczoscL, "Rozdzielczość ekranu - DPI");
  MakeLabel(*this, p, "ScreenDPMXL", "X:", 8, 346);
  ScreenDPMX = MakeEdit(*this, p, "ScreenDPMX", 28, 342, 70);
  MakeLabel(*this, p, "ScreenDPMYL", "Y:", 110, 346);
  ScreenDPMY = MakeEdit(*this, p, "ScreenDPMY", 130, 342, 70);
  for (TEdit* edit : {ScreenDPMX, ScreenDPMY}) {
    edit->OnKeyPress = WarWyswKeyPress;
    GiveHint(*edit, "Rozdzielczość ekranu - DPI");
  }

  Obiekty = MakePanel(*this, ObiektyS, "Obiekty", 440, 40);
  // On the form this panel stands right below WyswietlanieP, which is 380 high; it ends at 380 +
  // 40 = 420, above the buttons at 440.
  Obiekty->SetTop(380);
  MakeLabel(*this, Obiekty, "WyrC1L", "Wybrany obiekt:", 16, 10);
  WyrC1 = MakeControl<TPanel>(*this, Obiekty, "WyrC1", "", 130, 6, 48, 24);
  MakeLabel(*this, Obiekty, "WyrC2L", "Wybrany podobiekt:", 216, 10);
  WyrC2 = MakeControl<TPanel>(*this, Obiekty, "WyrC2", "", 340, 6, 48, 24);
  // The panels share one handler that works on its Sender, so a further colour panel needs no
  // handler of its own.
  for (TPanel* panel : {WyrC1, WyrC2}) panel->OnClick = [this](TComponent& Sender) { WyrC1Click(Sender); };
  // The colour panels take the focus too: Tab reaches them and the space
  // bar opens the colour dialog.
  for (TPanel* panel : {WyrC1, WyrC2, WyrC3}) panel->SetTabStop(true);

  BitBtn1 = MakeControl<TBitBtn>(*this, this, "BitBtn1", "", 110, 440, 90, 28);
  BitBtn1->SetKind(TBitBtnKind::OK);
  // The OK button carries its modal result as well as this handler. The handler runs while the
  // dialog is still open, which lets RefuseField take the result back.
  BitBtn1->OnClick = [this](TComponent&) { BitBtn1Click(); };
  BitBtn2 = MakeControl<TBitBtn>(*this, this, "BitBtn2", "", 210, 440, 90, 28);
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetCaption("Anuluj");
  HelpLocCfg = MakeControl<TBitBtn>(*this, this, "HelpLocCfg", "", 310, 440, 90, 28);
  HelpLocCfg->SetKind(TBitBtnKind::Help);
  HelpLocCfg->SetCaption("Pomoc");

  ColorD = Create<TColorDialog>(nullptr, "ColorD");
  ColorD->SetFullOpen(true);

  // FormCreate is left to the OnCreate event and not called here, because the derived constructor
  // runs after this one and has yet to create the controls that its FormCreate works on.
  OnCreate = [this](TComponent&) { FormCreate(); };
}

// True only when the dialog was closed with OK. After any other result the value fields should not
// be taken as the user's choice.
bool TConfigDialog::ExecuteModal() { return ShowModal() == mrOk; }

// Takes the two panels off the sheets of the hidden page control and puts them on the form itself.
// TConfigDialogI::FormCreate calls this first and hides both panels again at its end.
void TConfigDialog::FormCreate() {
  WyswietlanieP->SetParent(this);
  Obiekty->SetParent(this);
}

// The field holds the reciprocal of what the user sees: V = 0.5 gives 100 / 0.5 = 200 hundredths,
// shown as "2". Zero has no reciprocal, so it is shown as "1"; BitBtn1Click applies the inverse
// conversion when it reads the text.
void TConfigDialog::SetSingleValue(float V) {
  thickLineCondition_ = V;
  WarWysw->SetText(V == 0.0f ? std::string("1") : HundredthsText(100.0 / V));
}

void TConfigDialog::SetRealPair(const TRealPoint& P) {
  screenDpm_ = P;
  ScreenDPMX->SetText(HundredthsText(100.0 * kMillimetresPerInch * P.X));
  ScreenDPMY->SetText(HundredthsText(100.0 * kMillimetresPerInch * P.Y));
}

// Every check of the OK handlers ends here when it fails, and the caller must return at once so
// that the user gets one message per press. Setting mrNone cancels the mrOk that the button has
// already given the form; without it the dialog would close with the bad text in place. The sheet
// is brought forward before SetFocus, as a control on a covered sheet cannot take the focus.
void TConfigDialog::RefuseField(TWinControl& Edit, const std::string& Text) {
  refused_ = true;
  MessageBox(Text, kErrorCaption, MB_OK);
  ShowPageOf(Edit);
  Edit.SetFocus();
  SetModalResult(mrNone);
}

// Climbs through all parents and does not stop at the first sheet, so nested page controls would
// each turn to the right page. For a field whose panel stands directly on the form the loop finds
// no sheet and changes nothing.
void TConfigDialog::ShowPageOf(TWinControl& Edit) {
  // A field on a sheet of a page control: that sheet is brought to the
  // front, so that the focus lands where the user can see it.
  for (TWinControl* up = Edit.Parent(); up != nullptr; up = up->Parent()) {
    auto* sheet = dynamic_cast<TTabSheet*>(up);
    if (sheet == nullptr || sheet->PageControl() == nullptr) continue;
    sheet->PageControl()->SetActivePage(sheet);
  }
}

// Checks the fields in a fixed order and stops at the first bad one, leaving refused_ set for the
// derived handler to see. Each value is stored as soon as its own field passes, so the value
// fields form a complete set only after a press that refused nothing.
void TConfigDialog::BitBtn1Click() {
  refused_ = false;
  std::int32_t skala = 0;
  // The number is needed only for the range check. The scale itself is handed out as text by
  // SkalaText, so blanks around it are still there for the caller.
  if (!TryStrToInt(TrimBlanks(WsSkala->Text()), skala) || skala < kMinSkala || skala > kMaxSkala) {
    RefuseField(*WsSkala, kBadSkala);
    return;
  }
  double value = 0.0;
  if (!TryStrToReal(WarWysw->Text(), value)) {
    RefuseField(*WarWysw, kThickLineNotReal);
    return;
  }
  // Inverse of SetSingleValue: a typed 4 is stored as 0.25. A typed 0 would divide by zero and is
  // stored as 1, the same as a typed 1.
  thickLineCondition_ = value == 0.0 ? 1.0f : static_cast<float>(1.0 / value);
  // Each edit is paired with the address of the member it fills, so both directions go through the
  // same checks and the assignment at the end of the loop writes straight into screenDpm_.
  for (auto [edit, field] : {std::pair{ScreenDPMX, &screenDpm_.X}, std::pair{ScreenDPMY, &screenDpm_.Y}}) {
    if (!TryStrToReal(edit->Text(), value)) {
      RefuseField(*edit, kScreenDpmNotReal);
      return;
    }
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. Both limits are accepted, and the test is made in DPI, before the conversion to
    // dots per millimetre.
    if (!(value >= kMinScreenDpi && value <= kMaxScreenDpi)) {
      RefuseField(*edit, kBadScreenDpi);
      return;
    }
    *field = value / kMillimetresPerInch;
  }
}

// Lets digits and Backspace through; setting Key to 0 discards the character. The filter sees
// single keys and not the whole text, so an empty box is still possible and the OK handler has to
// parse the result.
void TConfigDialog::WsSkalaKeyPress(TComponent&, char32_t& Key) {
  if (Key != kBackspace && !(Key >= U'0' && Key <= U'9')) Key = 0;
}

// Like WsSkalaKeyPress, with the decimal point added. It does not count the points, so "1..2" can
// be typed and is left to the parsing on OK. A minus sign is dropped.
void TConfigDialog::WarWyswKeyPress(TComponent&, char32_t& Key) {
  if (Key != kBackspace && Key != U'.' && !(Key >= U'0' && Key <= U'9')) Key = 0;
}

// Sender must be a TControl: the cast is to a reference, so any other component raises
// std::bad_cast. The colour dialog opens on the panel's present colour, and cancelling it leaves
// the panel as it was.
void TConfigDialog::WyrC1Click(TComponent& Sender) {
  auto& panel = dynamic_cast<TControl&>(Sender);
  ColorD->SetColor(panel.Color());
  if (ColorD->Execute()) panel.SetColor(ColorD->Color());
}

// Maps the check boxes only. The three radio buttons are of another type, so Checked and
// SetChecked deal with them first and treat a null from here as an unknown value. A new check box
// value needs a case here and nothing in those two.
TCheckBox* TConfigDialog::CheckBoxOf(TDisplayCheck Box) const {
  switch (Box) {
    case dcWsText: return WsText;
    case dcWsLine: return WsLine;
    case dcWsSymbol: return WsSymbol;
    case dcDymWysw: return DymWysw;
    case dcMarkTextOrigin: return MarkTextOrigin;
    case dcMarkLineEnds: return MarkLineEnds;
    case dcDynWyswGL: return DynWyswGL;
    case dcWindowsThickLines: return WindowsThickLinesCB;
    case dcDrCFlagCB: return DrCFlagCB;
    default: return nullptr;
  }
}

bool TConfigDialog::Checked(TDisplayCheck Box) const {
  switch (Box) {
    case dcWTR: return WTR->Checked();
    case dcWTW: return WTW->Checked();
    case dcWTP: return WTP->Checked();
    default: break;
  }
  TCheckBox* box = CheckBoxOf(Box);
  if (box == nullptr) throw EInternalError("TConfigDialog: nieznane pole wyboru");
  return box->Checked();
}

// For the radio buttons it is enough to set the chosen one to true, as that clears its neighbours
// in the group. An unknown value raises EInternalError and changes no control.
void TConfigDialog::SetChecked(TDisplayCheck Box, bool Value) {
  switch (Box) {
    case dcWTR: WTR->SetChecked(Value); return;
    case dcWTW: WTW->SetChecked(Value); return;
    case dcWTP: WTP->SetChecked(Value); return;
    default: break;
  }
  TCheckBox* box = CheckBoxOf(Box);
  if (box == nullptr) throw EInternalError("TConfigDialog: nieznane pole wyboru");
  box->SetChecked(Value);
}

std::string TConfigDialog::SkalaText() const { return WsSkala->Text(); }

void TConfigDialog::SetSkalaText(const std::string& Text) { WsSkala->SetText(Text); }

// N is the number in the panel's name, 1 to 3; anything else is an error in the calling code and
// raises EInternalError. SetPanelColor uses the same numbering.
std::uint32_t TConfigDialog::PanelColor(int N) const {
  switch (N) {
    case 1: return WyrC1->Color();
    case 2: return WyrC2->Color();
    case 3: return WyrC3->Color();
    default: throw EInternalError(FormatMessage("TConfigDialog: kolor %d poza zakresem", N));
  }
}

void TConfigDialog::SetPanelColor(int N, std::uint32_t Color) {
  switch (N) {
    case 1: WyrC1->SetColor(Color); return;
    case 2: WyrC2->SetColor(Color); return;
    case 3: WyrC3->SetColor(Color); return;
    default: throw EInternalError(FormatMessage("TConfigDialog: kolor %d poza zakresem", N));
  }
}

// Returns dots per millimetre, not the DPI shown in the edits. The values are those of the last
// SetRealPair or of the last text accepted on OK.
void TConfigDialog::GetScreenDpm(double& X, double& Y) const {
  X = screenDpm_.X;
  Y = screenDpm_.Y;
}

// TConfigDialogI

TConfigDialogI::TConfigDialogI() {
  // The base constructor has already built the common controls, so this one may rename them and
  // add its own to WyswietlanieP. Nothing here depends on stored settings; the values arrive later
  // through the setters.
  SetCaption("Konfiguracja");
  SetHelpContext(kHelpContext);
  SetBorderIcons(biSystemMenu);
  HelpLocCfg->Hide();

  // Shorter labels of the display panel.
  WarWyswL->SetCaption("Warunek wyśw grubych linii:");
  DynWyswGL->SetCaption("Dyn. wyśw. grubych linii");
  WindowsThickLinesCB->SetCaption("Grube linie Windows");
  WyrKolorG->SetCaption("Wyróżniający kolor");

  TPanel* p = WyswietlanieP;
  auto* celownik = MakeControl<TGroupBox>(*this, p, "CelownikG", "Celownik", 240, 176, 176, 76);
  MakeLabel(*this, celownik, "CelownikWL", "Szerokość: ", 10, 22);
  CelownikWE = MakeEdit(*this, celownik, "CelownikWE", 96, 18, 64);
  MakeLabel(*this, celownik, "CelownikHL", "Wysokość:", 10, 48);
  CelownikHE = MakeEdit(*this, celownik, "CelownikHE", 96, 44, 64);
  // The crosshair size is in whole numbers, so these edits share the digits-only filter of the
  // scale box.
  for (TEdit* edit : {CelownikWE, CelownikHE}) edit->OnKeyPress = WsSkalaKeyPress;
  AreaActPrio = MakeControl<TCheckBox>(*this, p, "AreaActPrio", "Powierzchnia-aktywna war", 240, 264, 190, 20);
  GiveHint(*AreaActPrio, "Pomiar powierzchni uwzględnia przełącznik 'Operacje na warstwie aktywnej'");
  auto* katy = MakeControl<TGroupBox>(*this, p, "MiaraKatowG", "Miara kątów", 216, 316, 200, 46);
  KatStopnie = MakeControl<TRadioButton>(*this, katy, "KatStopnie", "st&opnie", 10, 18, 86, 20);
  KatGrady = MakeControl<TRadioButton>(*this, katy, "KatGrady", "gra&dy", 104, 18, 86, 20);
  // One button has to be on from the start, since DegreesChecked reports grads whenever KatStopnie
  // is not checked.
  KatStopnie->SetChecked(true);

  // Window panel.
  OknoS = MakeSheet(*this, Pages, "OknoS");
  OknoS->SetHelpContext(kOknoHelpContext);
  OknoP = MakePanel(*this, OknoS, "OknoP", 440, 200);
  auto* rozmiar = MakeControl<TGroupBox>(*this, OknoP, "RozmiarG", "Rozmiar", 8, 4, 200, 106);
  MakeLabel(*this, rozmiar, "WndSizeXL", "X:", 10, 22);
  WndSizeX = MakeControl<TMaskEdit>(*this, rozmiar, "WndSizeX", "", 30, 18, 70, 21);
  MakeLabel(*this, rozmiar, "WndSizeYL", "Y:", 10, 48);
  WndSizeY = MakeControl<TMaskEdit>(*this, rozmiar, "WndSizeY", "", 30, 44, 70, 21);
  // The mask accepts up to five optional digits and uses a space as its blank. The text can
  // therefore end in spaces, which BitBtn1Click strips before it parses the number.
  for (TMaskEdit* edit : {WndSizeX, WndSizeY}) edit->SetEditMask("!99999;1; ");
  WndSDefault = MakeControl<TCheckBox>(*this, rozmiar, "WndSDefault", "Domyślny", 10, 74, 120, 20);
  WndSDefault->OnClick = [this](TComponent&) { WndSDefaultClick(); };
  auto* kolor = MakeControl<TGroupBox>(*this, OknoP, "KolorG", "Kolor", 216, 4, 200, 106);
  WndKolor = MakeControl<TPanel>(*this, kolor, "WndKolor", "Kolor", 10, 18, 100, 40);
  WndKolor->OnClick = [this](TComponent&) { WndKolorClick(); };
  WndKolor->SetTabStop(true);
  WndKDefault = MakeControl<TCheckBox>(*this, kolor, "WndKDefault", "Domyślny", 10, 74, 120, 20);
  WndKDefault->OnClick = [this](TComponent&) { WndKDefaultClick(); };

  // General panel.
  OgolneS = MakeSheet(*this, Pages, "OgolneS");
  OgolneS->SetHelpContext(kOgolneHelpContext);
  OgolneP = MakePanel(*this, OgolneS, "OgolneP", 440, 60);
  MakeLabel(*this, OgolneP, "AutoSaveIntervalL", "Automatyczny zapis warstw [minuty]:", 8, 12);
  AutoSaveInterval = MakeEdit(*this, OgolneP, "AutoSaveInterval", 270, 8, 60);
  AutoSaveInterval->OnKeyPress = WsSkalaKeyPress;

  // Other panel.
  InneS = MakeSheet(*this, Pages, "InneS");
  InneS->SetHelpContext(kInneHelpContext);
  InneP = MakePanel(*this, InneS, "InneP", 440, 200);
  MakeLabel(*this, InneP, "SymbolDefsL", "Definicje symboli:", 8, 12);
  SymbolDefs = MakeEdit(*this, InneP, "SymbolDefs", 150, 8, 190, "Definicje symboli|*.sym");
  SymbolDefsChange = MakeControl<TButton>(*this, InneP, "SymbolDefsChange", "Zmień", 348, 6, 70, 25);
  MakeLabel(*this, InneP, "LineDefsL", "Definicje linii:", 8, 44);
  LineDefs = MakeEdit(*this, InneP, "LineDefs", 150, 40, 190, "Definicje linii|*.lin");
  LineDefsChange = MakeControl<TButton>(*this, InneP, "LineDefsChange", "Zmień", 348, 38, 70, 25);
  MakeLabel(*this, InneP, "GeneratorFileL", "Definicje generatorów:", 8, 76);
  GeneratorFile = MakeEdit(*this, InneP, "GeneratorFile", 150, 72, 190, "Definicje generatorów|*.gen");
  GenerDefsChange = MakeControl<TButton>(*this, InneP, "GenerDefsChange", "Zmień", 348, 70, 70, 25);
  LocalEnabledCB = MakeControl<TCheckBox>(*this, InneP, "LocalEnabledCB", "Definicje z baz", 8, 106, 200, 20);

  // Print panel.
  PrintS = MakeSheet(*this, Pages, "PrintS");
  PrintP = MakePanel(*this, PrintS, "PrintP", 440, 200);
  MakeLabel(*this, PrintP, "prnFormatkaIdL", "Identyfikator", 8, 12);
  prnFormatkaId = MakeControl<TComboBox>(*this, PrintP, "prnFormatkaId", "", 130, 8, 200, 24);
  // A pure drop-down list: identifiers cannot be typed into the box. They change only through the
  // three buttons below, which check for duplicates.
  prnFormatkaId->SetStyle(TComboBoxStyle::DropDownList);
  prnFormatkaId->OnChange = [this](TComponent&) { prnFormatkaIdChange(); };
  MakeLabel(*this, PrintP, "prnFormatkaNameL", "Formatka/Interfejs", 8, 44);
  prnFormatkaName = MakeEdit(*this, PrintP, "prnFormatkaName", 130, 40, 200,
                             "Formatka (*.for)|*.for|Interfejs (*.exe, *.bat)|*.exe;*.bat");
  FormatkaNameChange = MakeControl<TButton>(*this, PrintP, "FormatkaNameChange", "Zmień", 338, 38, 70, 25);
  Button1 = MakeControl<TButton>(*this, PrintP, "Button1", "Dodaj", 130, 72, 70, 25);
  Button1->OnClick = [this](TComponent&) { Button1Click(); };
  Button2 = MakeControl<TButton>(*this, PrintP, "Button2", "Usuń", 206, 72, 70, 25);
  Button2->OnClick = [this](TComponent&) { Button2Click(); };
  Button3 = MakeControl<TButton>(*this, PrintP, "Button3", "Zmień", 282, 72, 70, 25);
  Button3->OnClick = [this](TComponent&) { Button3Click(); };
  DetailPreviewCB = MakeControl<TCheckBox>(*this, PrintP, "DetailPreviewCB", "Dokładny podgląd", 8, 108, 300, 20);
  ForceArcDACB = MakeControl<TCheckBox>(*this, PrintP, "ForceArcDACB", "Rozkładać łuki i okręgi na odcinki",
                                        8, 132, 300, 20);

  // Digitizer panel.
  Digitizer = MakeSheet(*this, Pages, "Digitizer");
  Digitizer->SetHelpContext(kDigitizerHelpContext);
  DigitizerP = MakePanel(*this, Digitizer, "DigitizerP", 440, 200);
  MakeLabel(*this, DigitizerP, "DriverDL", "Driver:", 8, 12);
  DriverD = MakeControl<TComboBox>(*this, DigitizerP, "DriverD", "", 70, 8, 260, 24);
  DriverD->SetStyle(TComboBoxStyle::DropDownList);
  MakeLabel(*this, DigitizerP, "COMDL", "Port:", 8, 44);
  COMD = MakeControl<TComboBox>(*this, DigitizerP, "COMD", "", 70, 40, 100, 24);
  COMD->SetStyle(TComboBoxStyle::DropDownList);
  for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) COMD->Items().Add(port);
  MakeLabel(*this, DigitizerP, "CelownikRL", "Celownik: ", 8, 76);
  MakeLabel(*this, DigitizerP, "XRealCelownikL", "X:", 80, 76);
  XRealCelownikE = MakeEdit(*this, DigitizerP, "XRealCelownikE", 100, 72, 70);
  MakeLabel(*this, DigitizerP, "YRealCelownikL", "Y:", 180, 76);
  YRealCelownikE = MakeEdit(*this, DigitizerP, "YRealCelownikE", 200, 72, 70);
  MakeLabel(*this, DigitizerP, "CelownikML", "[m]", 278, 76);
  for (TEdit* edit : {XRealCelownikE, YRealCelownikE}) edit->OnKeyPress = WarWyswKeyPress;
  ScreenSaveD = MakeControl<TCheckBox>(*this, DigitizerP, "ScreenSaveD", "Wygaszacz ekranu", 8, 106, 200, 20);
  SoundD = MakeControl<TCheckBox>(*this, DigitizerP, "SoundD", "Dźwięk", 8, 130, 200, 20);

  // Digitizer keys panel.
  DigitizerKeys = MakeSheet(*this, Pages, "DigitizerKeys");
  DigitizerKeys->SetHelpContext(kDigitizerKeysHelpContext);
  DigitizerkeysP = MakePanel(*this, DigitizerKeys, "DigitizerkeysP", 440, 380);
  MakeLabel(*this, DigitizerkeysP, "KeysDL", "Przyciski:", 8, 8);
  KeysD = MakeControl<TStringGrid>(*this, DigitizerkeysP, "KeysD", "", 8, 28, 420, 340);
  // Column 0 holds the button numbers and row 0 the headings, both fixed; the user edits column 1.
  // With 16 rows there is room for 15 buttons, numbered 2 to 16.
  KeysD->SetColCount(2);
  KeysD->SetRowCount(16);
  KeysD->SetFixedCols(1);
  KeysD->SetFixedRows(1);
  KeysD->SetOptions(goEditing);

  // The filter set here is only a starting value, as ChangeOpenBtnClick sets the filter and the
  // file name anew before each use.
  OpenDialog = Create<TOpenDialog>(nullptr, "OpenDialog");
  OpenDialog->SetFilter("Wszystkie pliki|*.*");
}

// Runs after both constructors. The steps depend on their order: filters are taken from the edits
// first, then the lists are filled, then the numeric fields get their zeros, and the panels are
// hidden last.
void TConfigDialogI::FormCreate() {
  TConfigDialog::FormCreate();

  // A plain edit's design text is its open-file filter; masked edits keep
  // theirs.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* edit = dynamic_cast<TEdit*>(Components(i));
    if (edit == nullptr) continue;
    const std::string text = edit->Text();
    if (!text.empty()) {
      filters_[edit] = text;
      edit->SetText("");
    } else {
      filters_.erase(edit);
    }
  }

  // Ties each button to the edit it fills, so that one handler serves all four. A new file field
  // needs an entry here, its button in the loop below and a design text for its filter.
  changeEdits_[SymbolDefsChange] = SymbolDefs;
  changeEdits_[LineDefsChange] = LineDefs;
  changeEdits_[GenerDefsChange] = GeneratorFile;
  changeEdits_[FormatkaNameChange] = prnFormatkaName;
  for (TButton* button : {SymbolDefsChange, LineDefsChange, GenerDefsChange, FormatkaNameChange})
    button->OnClick = [this](TComponent& Sender) { ChangeOpenBtnClick(Sender); };

  std::vector<TDigitizerDriver> drivers;
  if (DriverLister()) {
    try {
      // The lister appends to a local vector, so drivers found before an EDriverError are kept.
      // Other exceptions are not caught here.
      DriverLister()(drivers);
    } catch (const EDriverError&) {
      // No drivers: the list stays as far as it got.
    }
  }
  // The list must be in its final place before the next line takes addresses into it: the combo
  // box items point at the FileName strings inside drivers_. Adding to or reassigning drivers_
  // later would leave those pointers dangling.
  drivers_ = std::move(drivers);
  for (TDigitizerDriver& driver : drivers_) DriverD->Items().Add(driver.Description, &driver.FileName);

  KeysD->SetCells(0, 0, "Przycisk");
  KeysD->SetCells(1, 0, "Akcja");
  // Row 1 is labelled "2" and row 15 "16", which matches the row arithmetic in ButtonKeysText and
  // SetButtonKeysText.
  for (int row = 1; row < KeysD->RowCount(); ++row) KeysD->SetCells(0, row, std::to_string(row + 1));

  // No frame's path is on show yet. With -1 here StoreFramePath does nothing, so the empty path
  // field cannot be written to the first frame by mistake.
  currentFrame_ = -1;

  // The groups of the numbers below fill them; until one does, they show
  // the value fields' zeros, so that OK does not refuse a field nobody
  // filled.
  ShowIntValue(0);
  ShowIntPair(TIntPair{});
  ShowRealPair(TRealPoint{});
  SetSizeTexts("0", "0");

  for (TPanel* panel : {WyswietlanieP, Obiekty, OknoP, OgolneP, InneP, PrintP, DigitizerP, DigitizerkeysP})
    panel->Hide();
}

// Sets the value field and its edit together, as the two functions below do for their pairs.
// Writing to the edit alone would leave the getter returning the old number until the next OK.
void TConfigDialogI::ShowIntValue(std::int32_t V) {
  autoSave_ = V;
  AutoSaveInterval->SetText(std::to_string(V));
}

void TConfigDialogI::ShowIntPair(const TIntPair& P) {
  crosshairSize_ = P;
  CelownikWE->SetText(std::to_string(P.X));
  CelownikHE->SetText(std::to_string(P.Y));
}

void TConfigDialogI::ShowRealPair(const TRealPoint& P) {
  digitizerCrosshair_ = P;
  XRealCelownikE->SetText(FloatToText(P.X));
  YRealCelownikE->SetText(FloatToText(P.Y));
}

// Any index outside the list, including the -1 of an empty selection, gives an empty name. The
// item's object is a pointer to a string owned by drivers_, and a copy of it is returned.
std::string TConfigDialogI::DriverFileName(int Index) const {
  if (Index < 0 || Index >= DriverD->Items().Count()) return "";
  const auto* name = static_cast<const std::string*>(DriverD->Items().Objects(Index));
  return name != nullptr ? *name : std::string();
}

std::string TConfigDialogI::SelectedDriver() const { return DriverFileName(DriverD->ItemIndex()); }

// Position i in drivers_ is also position i in the combo box, because FormCreate fills the box in
// that order. The first match wins, and an empty or unknown name clears the selection. The
// comparison is exact, letter case included.
void TConfigDialogI::SelectDriver(const std::string& FileName) {
  int found = -1;
  for (std::size_t i = 0; i < drivers_.size() && !FileName.empty(); ++i)
    if (drivers_[i].FileName == FileName) {
      found = static_cast<int>(i);
      break;
    }
  DriverD->SetItemIndex(found);
}

int TConfigDialogI::PortIndex() const { return COMD->ItemIndex(); }

// An index outside the list clears the selection: with the four ports 0 to 3 are accepted, and 4
// becomes -1.
void TConfigDialogI::SetPortIndex(int Index) {
  COMD->SetItemIndex(Index >= 0 && Index < COMD->Items().Count() ? Index : -1);
}

bool TConfigDialogI::ScreenSaveChecked() const { return ScreenSaveD->Checked(); }

void TConfigDialogI::SetScreenSaveChecked(bool Checked) { ScreenSaveD->SetChecked(Checked); }

bool TConfigDialogI::SoundChecked() const { return SoundD->Checked(); }

void TConfigDialogI::SetSoundChecked(bool Checked) { SoundD->SetChecked(Checked); }

std::string TConfigDialogI::ButtonKeysText(std::int32_t Button) const {
  // Button N stands in row N - 1.
  if (Button < 2 || Button > KeysD->RowCount()) return "";
  return KeysD->Cells(1, Button - 1);
}

// Buttons the grid has no row for are ignored without an error, so a caller may pass on every
// button number it finds.
void TConfigDialogI::SetButtonKeysText(std::int32_t Button, const std::string& Keys) {
  if (Button < 2 || Button > KeysD->RowCount()) return;
  KeysD->SetCells(1, Button - 1, Keys);
}

std::string TConfigDialogI::FilterOf(const TCustomEdit& Edit) const {
  auto found = filters_.find(&Edit);
  return found != filters_.end() ? found->second : std::string();
}

void TConfigDialogI::BitBtn1Click() {
  // One box per press: a field the display check refused keeps the focus,
  // the checks below wait for the next press.
  TConfigDialog::BitBtn1Click();
  if (Refused()) return;

  std::int32_t number = 0;
  // An emptied box is refused here as not a number, which the key filter cannot prevent.
  if (!TryStrToInt(AutoSaveInterval->Text(), number)) {
    RefuseField(*AutoSaveInterval, kBadNumber);
    return;
  }
  autoSave_ = number;
  // As with the screen resolution, each edit is paired with the member it fills, so the first
  // coordinate is already stored when the second one is refused.
  for (auto [edit, field] : {std::pair{CelownikWE, &crosshairSize_.X}, std::pair{CelownikHE, &crosshairSize_.Y}}) {
    if (!TryStrToInt(edit->Text(), number)) {
      RefuseField(*edit, kBadNumber);
      return;
    }
    *field = number;
  }
  double value = 0.0;
  for (auto [edit, field] :
       {std::pair{XRealCelownikE, &digitizerCrosshair_.X}, std::pair{YRealCelownikE, &digitizerCrosshair_.Y}}) {
    if (!TryStrToReal(edit->Text(), value)) {
      RefuseField(*edit, kBadNumber);
      return;
    }
    *field = value;
  }
  // The window sizes, unless the work area is chosen: a size field left
  // without digits is refused here rather than failing the settings group
  // after the dialog has closed.
  if (!WndSDefault->Checked()) {
    for (TMaskEdit* edit : {WndSizeX, WndSizeY}) {
      const std::string whole = edit->Text();
      // The view refers to the characters of whole, which has to outlive it; a view made directly
      // from Edit->Text() would dangle if that returns a temporary.
      std::string_view text = whole;
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      if (!TryStrToInt(text, number)) {
        RefuseField(*edit, kBadNumber);
        return;
      }
    }
  }

  // A definition file the user has just named must open, as its library
  // will open it; one left as it was shown is not checked again (it was
  // reported when its library was read). The message is the library's own:
  // the text with the file's name right after its colon.
  for (auto [edit, shown, message] : {std::tuple{SymbolDefs, &shownSymbolDefs_, kNoSymbolFile},
                                      std::tuple{LineDefs, &shownLineDefs_, kNoLineFile},
                                      std::tuple{GeneratorFile, &shownGeneratorFile_, kNoGeneratorFile}}) {
    const std::string name = edit->Text();
    // The comparison is with the text given to the setter, so an unchanged empty name passes as
    // well, while a name the user has cleared is refused below.
    if (name == *shown) continue;
    File file;
    if (name.empty() || !file.Open(LibraryFilePath(name), FileAccess::Read, FileShare::DenyNone)) {
      RefuseField(*edit, std::string(message).append(name));
      return;
    }
  }

  // The path typed for the frame now selected has not been stored so far, since
  // prnFormatkaIdChange does that only on a move to another frame. Without these two lines that
  // last edit would be lost.
  currentFrame_ = prnFormatkaId->ItemIndex();
  StoreFramePath();
}

void TConfigDialogI::AutoSaveIntervalKeyPress(TComponent& Sender, char32_t& Key) { WsSkalaKeyPress(Sender, Key); }

// A sender without an entry in changeEdits_ is ignored. The dialog starts from the name now in the
// edit, and cancelling leaves that name untouched. The chosen file is not opened here;
// BitBtn1Click tests it.
void TConfigDialogI::ChangeOpenBtnClick(TComponent& Sender) {
  auto bound = changeEdits_.find(&Sender);
  if (bound == changeEdits_.end()) return;
  TEdit& edit = *bound->second;
  OpenDialog->SetFileName(edit.Text());
  OpenDialog->SetFilter(FilterOf(edit) + kAllFilesFilter);
  if (OpenDialog->Execute()) edit.SetText(OpenDialog->FileName());
}

// The size edits are usable only while the default is off. Their texts are kept when they are
// disabled, so clearing the box brings the earlier numbers back into use.
void TConfigDialogI::WndSDefaultClick() {
  const bool own = !WndSDefault->Checked();
  WndSizeX->SetEnabled(own);
  WndSizeY->SetEnabled(own);
}

void TConfigDialogI::WndKDefaultClick() { WndKolor->SetEnabled(!WndKDefault->Checked()); }

// Reuses the handler of the colour panels, with this panel as the sender.
void TConfigDialogI::WndKolorClick() { WyrC1Click(*WndKolor); }

// Index must be a valid row. The result is null for a frame that has not been given a path object,
// and the pointer still belongs to frameEntries_, so the caller must not delete it.
TFormatkaPath* TConfigDialogI::EntryAt(int Index) const {
  return static_cast<TFormatkaPath*>(prnFormatkaId->Items().Objects(Index));
}

// Writes the path field back to the frame numbered currentFrame_, which is the frame the text
// belongs to and may differ from the one just selected in the box. An index outside the list makes
// it a no-op.
void TConfigDialogI::StoreFramePath() {
  TStrings& items = prnFormatkaId->Items();
  if (currentFrame_ < 0 || currentFrame_ >= items.Count()) return;
  if (TFormatkaPath* entry = EntryAt(currentFrame_)) {
    entry->Path = prnFormatkaName->Text();
    return;
  }
  // A frame added by Button1Click has no path object until this point. The item keeps a raw
  // pointer to the new one; growth of frameEntries_ moves only the unique_ptrs, so that pointer
  // stays valid.
  frameEntries_.push_back(std::make_unique<TFormatkaPath>(prnFormatkaName->Text()));
  items.SetObject(currentFrame_, frameEntries_.back().get());
}

// The box already shows the new selection when this runs, but the path field still holds the old
// frame's text, so storing must come before currentFrame_ changes. Going from frame 0 to frame 2,
// the text is written to 0 and then the path of 2 is shown; in the other order frame 2 would get
// the path of frame 0.
void TConfigDialogI::prnFormatkaIdChange() {
  StoreFramePath();
  currentFrame_ = prnFormatkaId->ItemIndex();
  const TFormatkaPath* entry = currentFrame_ >= 0 ? EntryAt(currentFrame_) : nullptr;
  prnFormatkaName->SetText(entry != nullptr ? entry->Path : std::string());
}

void TConfigDialogI::Button1Click() {
  TStrings& items = prnFormatkaId->Items();
  std::string id;
  // Takes the lowest free number: with Formatka_1 and Formatka_3 in the list the new frame is
  // Formatka_2. The loop ends because the list is finite.
  for (int n = 1;; ++n) {
    id = kFramePrefix + std::to_string(n);
    if (items.IndexOf(id) < 0) break;
  }
  prnFormatkaId->SetItemIndex(items.Add(id));
  // Setting ItemIndex from code does not raise OnChange, so the handler is called by hand. It
  // saves the path of the frame shown before and makes the new one current.
  prnFormatkaIdChange();
  prnFormatkaName->SetText("");
}

void TConfigDialogI::Button2Click() {
  TStrings& items = prnFormatkaId->Items();
  const int index = prnFormatkaId->ItemIndex();
  // Nothing selected (an empty list, say): nothing to delete.
  if (index < 0 || index >= items.Count()) return;
  // Only the list item goes. Its path object, if it has one, stays in frameEntries_, unused, until
  // SetFormatki or TakeFormatki clears that vector.
  items.Delete(index);
  // The next frame moves into the freed row and is selected; after the last row the one before it
  // is. Deleting row 2 of three selects row 1, and deleting the only row gives -1, no selection.
  prnFormatkaId->SetItemIndex(index < items.Count() ? index : items.Count() - 1);
  // The path field still shows the deleted frame's text. Without this reset prnFormatkaIdChange
  // would store it in the frame that has moved into the same row.
  currentFrame_ = -1;
  prnFormatkaIdChange();
}

void TConfigDialogI::Button3Click() {
  const int index = prnFormatkaId->ItemIndex();
  if (index < 0) return;
  TStrings& items = prnFormatkaId->Items();
  std::string id = items.Strings(index);
  if (!InputQuery("Zmiana identyfikatora formatki", "Podaj nowy identyfikator", id)) return;
  // The identifier is a key of the settings file: one the file cannot hold,
  // or one that another frame has (letter case ignored, as the file does),
  // would lose a sheet frame when the settings are saved.
  id = std::string(TrimBlanks(id));
  if (id.empty() || id.find('=') != std::string::npos || id.front() == '[' || id.front() == ';') {
    MessageBox(kBadFrameId, kErrorCaption, MB_OK);
    return;
  }
  const int other = items.IndexOf(id);
  // A match on the frame's own row is allowed, so an identifier can be confirmed unchanged or
  // altered in letter case only.
  if (other >= 0 && other != index) {
    MessageBox(kFrameIdTaken, kErrorCaption, MB_OK);
    return;
  }
  items.SetString(index, id);
  // Selects the same row again after its text was replaced. The row number is unchanged, so
  // currentFrame_ and the path on show still belong together.
  prnFormatkaId->SetItemIndex(index);
}

// Replaces the whole list and takes over the path objects. The items are cleared before
// frameEntries_ because they hold raw pointers into it. An item may come without an entry; it gets
// one when a path is first stored for it.
void TConfigDialogI::SetFormatki(std::vector<TFormatkaItem> Items) {
  prnFormatkaId->Items().Clear();
  frameEntries_.clear();
  for (TFormatkaItem& item : Items) {
    // The raw pointer has to be fetched before the move on the next line, which leaves item.Entry
    // null.
    TFormatkaPath* entry = item.Entry.get();
    if (item.Entry) frameEntries_.push_back(std::move(item.Entry));
    prnFormatkaId->Items().Add(item.Id, entry);
  }
  currentFrame_ = -1;
  prnFormatkaName->SetText("");
}

// Hands the frames and their path objects to the caller and leaves the dialog's list empty, so a
// second call returns an empty vector. The path on show is stored first, so it is included even if
// the user never left that frame.
std::vector<TFormatkaItem> TConfigDialogI::TakeFormatki() {
  currentFrame_ = prnFormatkaId->ItemIndex();
  StoreFramePath();
  TStrings& items = prnFormatkaId->Items();
  std::vector<TFormatkaItem> taken;
  taken.reserve(static_cast<std::size_t>(items.Count()));
  for (int i = 0; i < items.Count(); ++i) {
    TFormatkaItem item;
    item.Id = items.Strings(i);
    // Finds the owner of the item's raw pointer and moves it out. Entries already handed over are
    // null and are skipped by the first test. An item without a path object matches none and is
    // returned with a null Entry.
    for (auto& owned : frameEntries_)
      if (owned && owned.get() == items.Objects(i)) item.Entry = std::move(owned);
    taken.push_back(std::move(item));
  }
  items.Clear();
  // What is left here belongs to frames the user deleted, and it is freed now.
  frameEntries_.clear();
  currentFrame_ = -1;
  prnFormatkaName->SetText("");
  return taken;
}

// Goes through the change handler so that the path field follows the selection; an Index of -1
// clears both.
void TConfigDialogI::SelectFormatka(int Index) {
  prnFormatkaId->SetItemIndex(Index);
  prnFormatkaIdChange();
}

bool TConfigDialogI::DetailPreviewChecked() const { return DetailPreviewCB->Checked(); }
void TConfigDialogI::SetDetailPreviewChecked(bool Checked) { DetailPreviewCB->SetChecked(Checked); }
bool TConfigDialogI::ForceArcDAChecked() const { return ForceArcDACB->Checked(); }
void TConfigDialogI::SetForceArcDAChecked(bool Checked) { ForceArcDACB->SetChecked(Checked); }

std::string TConfigDialogI::LineDefsText() const { return LineDefs->Text(); }
// Remembers the text as the one shown, and BitBtn1Click checks the file only if the edit differs
// from it. Setting the edit without this would make an untouched name count as the user's change.
// The symbol and generator setters work the same way.
void TConfigDialogI::SetLineDefsText(const std::string& Text) {
  shownLineDefs_ = Text;
  LineDefs->SetText(Text);
}
std::string TConfigDialogI::SymbolDefsText() const { return SymbolDefs->Text(); }
void TConfigDialogI::SetSymbolDefsText(const std::string& Text) {
  shownSymbolDefs_ = Text;
  SymbolDefs->SetText(Text);
}
std::string TConfigDialogI::GeneratorFileText() const { return GeneratorFile->Text(); }
void TConfigDialogI::SetGeneratorFileText(const std::string& Text) {
  shownGeneratorFile_ = Text;
  GeneratorFile->SetText(Text);
}
bool TConfigDialogI::LocalEnabledChecked() const { return LocalEnabledCB->Checked(); }
void TConfigDialogI::SetLocalEnabledChecked(bool Checked) { LocalEnabledCB->SetChecked(Checked); }

void TConfigDialogI::ShowCelownik(std::int32_t W, std::int32_t H) { ShowIntPair(MakeIntPair(W, H)); }

// Returns the numbers accepted on OK or last shown, not the text now in the edits; GetCelownikMm
// does the same for its pair.
void TConfigDialogI::GetCelownik(std::int32_t& W, std::int32_t& H) const {
  W = crosshairSize_.X;
  H = crosshairSize_.Y;
}

void TConfigDialogI::ShowCelownikMm(double W, double H) { ShowRealPair(TRealPoint{W, H}); }

void TConfigDialogI::GetCelownikMm(double& W, double& H) const {
  W = digitizerCrosshair_.X;
  H = digitizerCrosshair_.Y;
}

bool TConfigDialogI::DegreesChecked() const { return KatStopnie->Checked(); }

// Checks the wanted button instead of unchecking the other, since clearing one radio button would
// not turn its neighbour on.
void TConfigDialogI::SetDegreesChecked(bool Degrees) { (Degrees ? KatStopnie : KatGrady)->SetChecked(true); }

bool TConfigDialogI::ActivePriorityChecked() const { return ActPrio->Checked(); }
void TConfigDialogI::SetActivePriorityChecked(bool Checked) { ActPrio->SetChecked(Checked); }

std::string TConfigDialogI::SizeXText() const { return WndSizeX->Text(); }
std::string TConfigDialogI::SizeYText() const { return WndSizeY->Text(); }

// The window sizes have no value fields: they are kept as text in the masked edits, and the caller
// converts what SizeXText and SizeYText return.
void TConfigDialogI::SetSizeTexts(const std::string& X, const std::string& Y) {
  WndSizeX->SetText(X);
  WndSizeY->SetText(Y);
}

bool TConfigDialogI::SizeDefaultChecked() const { return WndSDefault->Checked(); }

// Calls the click handler itself, so the edits are enabled or disabled to match even when the box
// already had this state and raises no click. SetColorDefaultChecked does the same for the colour
// panel.
void TConfigDialogI::SetSizeDefaultChecked(bool Checked) {
  WndSDefault->SetChecked(Checked);
  WndSDefaultClick();
}

bool TConfigDialogI::ColorDefaultChecked() const { return WndKDefault->Checked(); }

void TConfigDialogI::SetColorDefaultChecked(bool Checked) {
  WndKDefault->SetChecked(Checked);
  WndKDefaultClick();
}

std::uint32_t TConfigDialogI::BackgroundColor() const { return WndKolor->Color(); }
void TConfigDialogI::SetBackgroundColor(std::uint32_t Color) { WndKolor->SetColor(Color); }
std::int32_t TConfigDialogI::AutoSaveMinutes() const { return autoSave_; }
void TConfigDialogI::SetAutoSaveMinutes(std::int32_t Minutes) { ShowIntValue(Minutes); }
bool TConfigDialogI::AreaActiveChecked() const { return AreaActPrio->Checked(); }
void TConfigDialogI::SetAreaActiveChecked(bool Checked) { AreaActPrio->SetChecked(Checked); }
