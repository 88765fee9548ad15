/*
 * Runs the print dialog: it gathers scale, corrections, offsets, switches, palette and a frame,
 * counts the pages they give and shows them as a sketch or as a recorded preview. UpdateLayout is
 * the hub: it measures the area on the container's canvas and stores the page counts that
 * OKBtnClick later checks. A frame goes through LoadFormatka, which may change the dialog's own
 * choices, and then FillFormatka, which asks for its parameters. Choices gathers the state for
 * PrintWindow. The controls' last values live in PrintSettings between dialogs, and a container
 * must be set before any page can be counted.
 */
#include "printing/dialog/printdlg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/geometry/rounding.h"
#include "foundation/settings/printcfg.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_custom.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/controls/numberkeys.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "printing/frames/formatka.h"
#include "printing/frames/formatkainter.h"
#include "printing/frames/formatkaparams.h"
#include "printing/preview/metacanvas.h"
#include "printing/preview/preview.h"
#include "printing/run/printcanvas.h"
#include "printing/run/printcontainer.h"
#include "printing/run/printdims.h"
#include "printing/dialog/printtool.h"
#include "view/markers/markers.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

constexpr const char* kFrameFilter = "Formatki|*.for|Interfejsy|*.exe;*.bat;*.sh|Wszystkie pliki|*.*";
// The figure is written out in the text, while OKBtnClick tests kMaxPagesOneWay and kMaxPages, so
// a change of those limits has to be made here as well.
constexpr const char* kTooManyPages =
    "Próbujesz wydrukować więcej niż 10000 stron. Zmień skalę lub drukowany obszar.";
// Begins with a blank because the page count is put directly in front of it.
constexpr const char* kPagesQuestion = " stron zostanie wydrukowanych. Kontynuować?";
constexpr const char* kAreaTooLarge = "Za duży obszar. Podgląd niemożliwy";
constexpr const char* kTooComplex = "Zbyt skomplikowany obraz. Podgląd niemożliwy. Drukować?";
constexpr const char* kNoPolygonMarker = "Brak markera typu wielokąt";
// The range is spelled out here but tested through kMinScale and kMaxScale; keep the three in
// step.
constexpr const char* kBadScale = "Skala wydruku musi być liczbą od 1 do 1000000";
// Device sizes of an area beyond the 32-bit range are taken as this.
constexpr std::int64_t kHugeExtent = 1073741823;
// The largest signed 32-bit value. UpdateLayout compares the scaled area with it before handing
// the area to the dimensions, whose device sizes are 32-bit.
constexpr double kDeviceLimit = 2147483647.0;
// Sketch: the grey of the area and the inset of its rectangle in pixels.
constexpr TColor kAreaGrey = 0x808080;
constexpr int kAreaInset = 2;

// The frame's remembered parameter values and the frame path they were
// filled for, for the program's run.
struct TFrameMemory {
  // The path as found through the configured list, before a frame program's answer replaces it.
  // Values entered for a program's frame therefore survive even if the program answers with a
  // different file next time.
  std::string Path;
  std::vector<std::string> Values;
};

// One object for all dialogs, built at the first call. LoadFormatka empties the values when the
// path changes, and FillFormatka reads and rewrites them.
TFrameMemory& FrameMemory() {
  static TFrameMemory memory;
  return memory;
}

// A number as the dialog shows it: ten decimals, trailing zeros and the
// point removed ("1000", "0.5").
std::string NumberText(double V) {
  std::string text = RealToStr(V, 10);
  // Zeros are stripped only behind a decimal point; without this test "1000" would shrink to "1".
  // With it, "250.0000000000" loses its zeros and then its point and becomes "250".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // A tiny negative value rounded to ten decimals can end up as a zero with a sign.
  if (text == "-0") text = "0";
  return text;
}

// A number typed into an edit: finite, blanks around it allowed.
bool ReadNumber(const std::string& Text, double& Value) {
  // Value is written only on success, so a caller's variable keeps what it held when the text is
  // empty, malformed or not finite.
  double v = 0.0;
  if (!TryStrToReal(TrimBlanks(Text), v) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// The single-precision scale divisor of the dimensions as the decimal it
// was set from (0.3f as 0.3, not 0.30000001192...).
double DivisorValue(float Divisor) {
  char buffer[32];
  // Called without a precision, to_chars writes the shortest decimal that reads back as the same
  // float. Without this detour a divisor of 0.3f would show in the scale box as 300.0000119209
  // instead of 300.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, Divisor);
  double value = 0.0;
  if (result.ec != std::errc{} || !TryStrToReal(std::string_view(buffer, result.ptr - buffer), value))
    return static_cast<double>(Divisor);
  return value;
}

// Guards scales and corrections that come from stored settings or a frame: zero, negative,
// infinite and NaN values all fail, so they never reach a division or a scaling.
bool UsableFactor(double V) { return std::isfinite(V) && V > 0.0; }

// The dimensions' divisor mode and resolution, put back when the scope
// ends: the dialog measures at the corrected print scale and leaves the
// canvas as it found it.
class TDimsKeeper {
public:
  explicit TDimsKeeper(TPrintWindowDimImp& Dims)
      : dims_(Dims), divisorMode_(Dims.GetDivisorMode()), resolutionV_(Dims.ResolutionV()),
        resolutionH_(Dims.ResolutionH()) {}
  ~TDimsKeeper() {
    // Resolutions that were not positive when the keeper was made are not written back; the
    // divisor mode is restored in either case. Margins, area extent and FromTop are outside the
    // keeper's care, and UpdateLayout sets them itself when it measures.
    if (resolutionV_ > 0.0 && resolutionH_ > 0.0) dims_.SetScales(resolutionV_, resolutionH_);
    dims_.SetDivisorMode(divisorMode_);
  }
  TDimsKeeper(const TDimsKeeper&) = delete;
  TDimsKeeper& operator=(const TDimsKeeper&) = delete;

private:
  TPrintWindowDimImp& dims_;
  bool divisorMode_;
  double resolutionV_;
  double resolutionH_;
};

// L * N / D for the sketch's scaling, in 64 bits.
std::int32_t Scaled(std::int64_t L, std::int64_t N, std::int64_t D) {
  if (D <= 0) return 0;
  // Widened before multiplying, so that a large L times N cannot overflow 64 bits. The result is
  // rounded down and held within 0 to 1e9, which makes the cast to 32 bits fit: 2970 * 144 / 4200
  // is 101.8 and gives 101.
  const long double v = static_cast<long double>(L) * N / D;
  return static_cast<std::int32_t>(std::clamp<long double>(std::floor(v), 0.0L, 1e9L));
}

// A picture of Width x Height with the outline and the dotted page
// separators every PageW across and PageH down (lengths through Scale).
template <class F>
void DrawPageGrid(TCanvas& C, std::int64_t Across, std::int64_t Down, std::int64_t PageW, std::int64_t PageH,
                  const F& Scale) {
  // The outline itself is the caller's, drawn beforehand to this same width and height. The loops
  // start at 1 and so draw inner separators alone: 3 pages across and 2 down give two vertical
  // lines and one horizontal. Each position is scaled from the origin rather than by adding up
  // scaled pages, which keeps rounding from accumulating.
  const std::int32_t width = Scale(Across * PageW);
  const std::int32_t height = Scale(Down * PageH);
  TPen dotted{clBlack, psDot, 0, pmCopy};
  C.SetPen(dotted);
  for (std::int64_t i = 1; i < Across; ++i) {
    const std::int32_t x = Scale(i * PageW);
    C.MoveTo(x, 0);
    C.LineTo(x, height);
  }
  for (std::int64_t j = 1; j < Down; ++j) {
    const std::int32_t y = Scale(j * PageH);
    C.MoveTo(0, y);
    C.LineTo(width, y);
  }
}

}  // namespace

// Read when a dialog receives its container and written when a dialog is destroyed, which is how
// choices pass from one dialog to the next.
TPrintSettings& PrintSettings() {
  static TPrintSettings settings;
  return settings;
}

// Meant for a time when no dialog is alive: a living one writes its own choices back in its
// destructor and would undo the reset.
void ResetPrintSettings() {
  PrintSettings() = TPrintSettings{};
  FrameMemory() = TFrameMemory{};
}

// --- TPrintDlg ---

TPrintDlg::TPrintDlg(TTvView* View, std::string Designation)
    : view_(View), designation_(std::move(Designation)) {
  // The controls come first because the handlers and LoadSettings use their pointers without
  // testing them.
  BuildControls();
  OnCreate = [this](TComponent&) { FormCreate(); };
  OnShow = [this](TComponent&) { FormShow(); };
  OnHide = [this](TComponent&) { FormHide(); };
}

TPrintDlg::~TPrintDlg() {
  // Saved before anything is released: the scale is read from the container's canvas and the
  // frame's name from its box.
  SaveSettings(PrintSettings());
  frame_.reset();
  // The link is cleared before the call, so the dialog no longer holds the tool while the tool is
  // forgetting the dialog.
  if (TPrintWskKrzyz* tool = std::exchange(tool_, nullptr)) tool->SetPrintDlg(nullptr);
  sketch_.reset();
  container_.reset();
}

void TPrintDlg::BuildControls() {
  SetCaption("Drukuj");
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(488);
  SetClientHeight(336);

  // Controls stand in rows, so that Tab goes through them as they are
  // read: the scale, the corrections, the frame, the offsets, the page
  // switches, the palette, then the buttons.
  auto label = [this](const char* Name, const char* Caption, int Left, int Top, int Width) {
    auto* l = Create<TLabel>(this, Name);
    l->SetCaption(Caption);
    l->SetBounds(Left, Top, Width, 16);
    return l;
  };
  auto edit = [this](const char* Name, int Left, int Top, int Width) {
    auto* e = Create<TEdit>(this, Name);
    e->SetBounds(Left, Top, Width, 21);
    e->OnKeyPress = DecimalKeyPress;
    return e;
  };
  auto check = [this](const char* Name, const char* Caption, int Left, int Top) {
    auto* c = Create<TCheckBox>(this, Name);
    c->SetCaption(Caption);
    c->SetBounds(Left, Top, 150, 20);
    return c;
  };

  PrinterLabel = label("PrinterLabel", "Drukarka:", 8, 12, 64);
  PrinterName = label("PrinterName", "", 76, 12, 306);
  // The printer's reset says in words what it does: a lone mark at the
  // window's corner reads as a close button.
  SpeedButton1 = Create<TSpeedButton>(this, "SpeedButton1");
  SpeedButton1->SetCaption("Domyślne");
  SpeedButton1->SetHint("Domyślne ustawienia drukarki");
  SpeedButton1->SetShowHint(true);
  SpeedButton1->SetBounds(392, 8, 88, 22);
  SpeedButton1->OnClick = [this](TComponent&) { SpeedButton1Click(); };

  SkalaLabel = label("SkalaLabel", "&Skala:", 8, 44, 48);
  label("SkalaPrefix", "1:", 76, 44, 14);
  SkalaE = Create<TComboBox>(this, "SkalaE");
  SkalaE->SetStyle(TComboBoxStyle::DropDown);
  SkalaE->SetBounds(92, 40, 110, 21);
  // These are scale denominators; the canvas takes a thousandth of them, so "500" sets a divisor
  // of 0.5. The box is editable, so other values can be typed.
  for (const char* scale : {"250", "500", "1000", "2000", "5000", "10000"}) SkalaE->Items().Add(scale);
  SkalaE->OnKeyPress = DecimalKeyPress;
  SkalaE->OnChange = [this](TComponent&) { SkalaEChange(); };
  SkalaLabel->SetFocusControl(SkalaE);

  auto* adjXLabel = label("AdjXLabel", "Korekta &X :", 8, 72, 80);
  // The corrections and offsets have no change handler. What is typed there counts from the moment
  // OKBtnClick has read and accepted it; until then the page count uses the values held in the
  // members.
  AdjX = edit("AdjX", 92, 68, 60);
  adjXLabel->SetFocusControl(AdjX);
  auto* adjYLabel = label("AdjYLabel", "&Y:", 162, 72, 20);
  AdjY = edit("AdjY", 184, 68, 60);
  adjYLabel->SetFocusControl(AdjY);

  auto* formatkaLabel = label("FormatkaLabel", "&Formatka:", 8, 100, 80);
  Formatka = Create<TComboBox>(this, "Formatka");
  Formatka->SetStyle(TComboBoxStyle::DropDown);
  Formatka->SetBounds(92, 96, 150, 21);
  // Loading waits until the focus leaves the box, because a half-typed name would otherwise be
  // looked up at every key.
  Formatka->OnExit = [this](TComponent&) { FrameChosen(); };
  formatkaLabel->SetFocusControl(Formatka);
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetCaption("&Zmień");
  BitBtn1->SetBounds(248, 95, 64, 24);
  BitBtn1->OnClick = [this](TComponent&) { BitBtn1Click(); };
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetCaption("&Wyczyść");
  BitBtn2->SetBounds(248, 95, 64, 24);
  BitBtn2->SetVisible(false);
  BitBtn2->OnClick = [this](TComponent&) { BitBtn2Click(); };

  label("OfsLabel", "Przesunięcie:", 8, 130, 80);
  auto* ofsXLabel = label("OfsXLabel", "P&ion.:", 92, 130, 34);
  ofsXLabel->SetHint("Pionowe");
  ofsXLabel->SetShowHint(true);
  // X runs down the page in this dialog and Y across it, so OfsX feeds offsetV_ and OfsY feeds
  // offsetH_.
  OfsX = edit("OfsX", 128, 126, 50);
  OfsX->SetHint("Przesunięcie pionowe");
  OfsX->SetShowHint(true);
  ofsXLabel->SetFocusControl(OfsX);
  auto* ofsYLabel = label("OfsYLabel", "P&oz.:", 192, 130, 34);
  ofsYLabel->SetHint("Poziome");
  ofsYLabel->SetShowHint(true);
  OfsY = edit("OfsY", 228, 126, 50);
  OfsY->SetHint("Przesunięcie poziome");
  OfsY->SetShowHint(true);
  ofsYLabel->SetFocusControl(OfsY);

  ObciecieCheck = check("Obciecie", "O&bcięcie", 8, 160);
  ObciecieCheck->SetHint("Obcięcie do strony");
  ObciecieCheck->SetShowHint(true);
  FormOnly = check("FormOnly", "&Tylko form.", 164, 160);
  FormOnly->SetHint("Drukuj tylko formatkę");
  FormOnly->SetShowHint(true);
  Mirror = check("Mirror", "Odbicie &lustrzane", 8, 184);
  Opaque = check("Opaque", "P&rzesłanianie", 164, 184);
  Opaque->SetHint("Teksty przesłaniają linie");
  Opaque->SetShowHint(true);
  FromTopCheck = check("FromTop", "Od &góry", 8, 208);
  ClippingPolygon = check("ClippingPolygon", "R&egion", 164, 208);
  DetailedPreview = check("DetailedPreview", "Dokł&adny podgląd", 8, 232);
  DetailedPreview->SetChecked(true);
  // These two switches alter the page count or the sketch and so lay out at once. The other check
  // boxes are read when Choices or OKBtnClick needs them.
  ObciecieCheck->OnClick = [this](TComponent&) { AllClick(); };
  FromTopCheck->OnClick = [this](TComponent&) { FromTopClick(); };

  // The sketch's box stands level with the scale's row: a box above it
  // would take the rows beside it for one and Tab would go down the
  // columns.
  Preview = Create<TGroupBox>(this, "Preview");
  Preview->SetCaption("Podgląd");
  Preview->SetBounds(320, 40, 160, 146);
  PreviewImage = Create<TPaintBox>(Preview, "PreviewImage");
  PreviewImage->SetBounds(8, 18, 144, 104);
  PagesLabel = Create<TLabel>(Preview, "PagesLabel");
  PagesLabel->SetBounds(8, 124, 144, 16);
  PreviewImage->OnPaint = [this](TComponent&) {
    // There is no sketch until a layout has succeeded. Painting replays the stored recording and
    // measures nothing, so repaints are cheap.
    if (sketch_ == nullptr || sketch_->Width() <= 0 || sketch_->Height() <= 0) return;
    TSurfaceCanvas canvas(PreviewImage->Surface());
    sketch_->Play(canvas.Canvas(), 0, 0);
  };

  PrintColors = Create<TRadioGroup>(this, "PrintColors");
  PrintColors->SetCaption("Paleta &kolorów");
  PrintColors->SetHelpContext(kPaletteHelpContext);
  PrintColors->SetBounds(320, 192, 160, 88);
  // The order is the stored palette number, and PrintColorsClick tests for 1 and 2 by position, so
  // a new item may only go at the end.
  for (const char* item : {"Ekranowa", "Dla wyrysu", "Monochrom."}) PrintColors->Items().Add(item);
  PrintColors->SetItemIndex(0);
  PrintColors->OnClick = [this](TComponent&) { PrintColorsClick(); };

  OKBtn = Create<TButton>(this, "OKBtn");
  OKBtn->SetCaption("OK");
  OKBtn->SetBounds(8, 300, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->OnClick = [this](TComponent&) { OKBtnClick(); };
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetBounds(90, 300, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  SetupBtn = Create<TButton>(this, "SetupBtn");
  SetupBtn->SetCaption("&Drukarka");
  SetupBtn->SetBounds(172, 300, 75, 25);
  SetupBtn->OnClick = [this](TComponent&) { SetupBtnClick(); };
  BitBtn3 = Create<TBitBtn>(this, "BitBtn3");
  BitBtn3->SetKind(TBitBtnKind::Help);
  BitBtn3->SetCaption("&Pomoc");
  BitBtn3->SetHelpContext(kHelpContext);
  BitBtn3->SetBounds(405, 300, 75, 25);

  AdjX->SetText("1");
  AdjY->SetText("1");
  OfsX->SetText("0");
  OfsY->SetText("0");
  SetActiveControl(SkalaE);
}

// --- The container and the area ---

void TPrintDlg::SetCanvasContainer(std::unique_ptr<TPrintCanvasContainer> Container) {
  // Takes ownership; null is accepted and leaves a dialog that counts nothing. The canvas has to
  // exist before LoadSettings, which sets the scale and palette on it, and UpdateLayout comes last
  // because it measures with those settings.
  container_ = std::move(Container);
  if (container_ != nullptr && container_->Canvas() == nullptr) container_->CreatePrinterCanvas();
  ShowPrinterName();
  LoadSettings(PrintSettings());
  UpdateLayout();
}

void TPrintDlg::SetAreaSize(const TRealPoint& Size) {
  areaSize_ = Size;
  UpdateLayout();
}

TPrintRealcanvas* TPrintDlg::GetPrintCanvas() const {
  // The canvas stays owned by the container. While PrintOrPreview has its clone swapped in, this
  // returns the recording canvas, and so do the methods built on it, such as ScaleDivisor.
  return container_ != nullptr ? container_->Canvas() : nullptr;
}

TRealRect TPrintDlg::GetAreaWindow() const { return container_ != nullptr ? container_->Window() : TRealRect{}; }

void TPrintDlg::SetAreaWindow(const TRealPoint& Size, const TRealRect& Window) {
  areaSize_ = Size;
  if (container_ != nullptr) container_->SetWindow(Window);
  UpdateLayout();
}

double TPrintDlg::ScaleDivisor() const {
  const TPrintRealcanvas* canvas = GetPrintCanvas();
  // Zero stands for "no canvas"; callers test for a positive value before dividing by it.
  return canvas != nullptr ? DivisorValue(canvas->PrintDims().GetScaleDivisor()) : 0.0;
}

TRealPoint TPrintDlg::AreaOnPaper() const {
  const TPrintRealcanvas* canvas = GetPrintCanvas();
  const double divisor = ScaleDivisor();
  if (canvas == nullptr || !(divisor > 0.0)) return {};
  // The world size turned as the printed page is, at one world unit per
  // millimetre divided by the scale divisor; no pixel rounding on the way.
  TExtPoint v{areaSize_.X, areaSize_.Y};
  const TPrintWindowDimImp& dims = canvas->PrintDims();
  if (dims.Rotated()) dims.Rotate(v, +1, v);
  // An unrotated area of 200 by 100 units at 1:500, divisor 0.5, gives 400 by 200 mm, X being the
  // height. The absolute value drops a sign that the rotation may bring in.
  return TRealPoint{static_cast<double>(std::fabs(v.X) / divisor), static_cast<double>(std::fabs(v.Y) / divisor)};
}

// --- Settings ---

void TPrintDlg::LoadSettings(const TPrintSettings& Settings) {
  const std::uint8_t f = Settings.Flags;
  ObciecieCheck->SetChecked((f & psfObciecie) != 0);
  Mirror->SetChecked((f & psfMirror) != 0);
  FromTopCheck->SetChecked((f & psfFromTop) != 0);
  FormOnly->SetChecked((f & psfFormOnly) != 0);
  Opaque->SetChecked((f & psfOpaque) != 0);
  ClippingPolygon->SetChecked((f & psfRegion) != 0);
  // With psfPreviewFromSettings the configuration decides about the preview. SaveSettings does not
  // write that bit, so once a dialog has saved its state the box's own tick is what counts.
  DetailedPreview->SetChecked((f & psfPreviewFromSettings) != 0 ? PrintConf().DetailPreview
                                                                  : (f & psfDetailedPreview) != 0);
  if (TPrintRealcanvas* canvas = GetPrintCanvas()) {
    // A usable stored divisor goes to both canvas and box, 0.5 showing as "500". Otherwise the
    // canvas keeps its scale and the box shows that. Without a canvas the box is left as it is.
    if (UsableFactor(Settings.ScaleDivisor)) {
      canvas->SetPrintScale(Settings.ScaleDivisor);
      SkalaE->SetText(NumberText(Settings.ScaleDivisor * 1000.0));
    } else {
      SkalaE->SetText(NumberText(ScaleDivisor() * 1000.0));
    }
  }
  PrintColors->SetItemIndex(Settings.Palette >= 0 && Settings.Palette <= 2 ? Settings.Palette : 0);
  // Called directly so that the canvas gets the palette whether or not setting the index raises a
  // click.
  PrintColorsClick();
  // Unusable stored numbers fall back to the neutral ones: no offset, and a correction of 1.
  offsetV_ = std::isfinite(Settings.OffsetV) ? Settings.OffsetV : 0.0;
  offsetH_ = std::isfinite(Settings.OffsetH) ? Settings.OffsetH : 0.0;
  correctionX_ = UsableFactor(Settings.CorrectionX) ? Settings.CorrectionX : 1.0;
  correctionY_ = UsableFactor(Settings.CorrectionY) ? Settings.CorrectionY : 1.0;
  OfsX->SetText(NumberText(offsetV_));
  OfsY->SetText(NumberText(offsetH_));
  AdjX->SetText(NumberText(correctionX_));
  AdjY->SetText(NumberText(correctionY_));
  // Marks the name as seen although nothing is loaded yet. FrameChosen also looks at frame_, so a
  // name without a loaded frame still counts as new.
  lastFrameText_ = Settings.Formatka;
  SetFrameText(Settings.Formatka);
  // Must follow the check boxes above: it unticks the region again when the view has no polygon
  // marked.
  UpdateRegion();
}

void TPrintDlg::SaveSettings(TPrintSettings& Settings) const {
  std::uint8_t f = 0;
  if (ObciecieCheck->Checked()) f |= psfObciecie;
  if (Mirror->Checked()) f |= psfMirror;
  if (FromTopCheck->Checked()) f |= psfFromTop;
  if (FormOnly->Checked()) f |= psfFormOnly;
  if (Opaque->Checked()) f |= psfOpaque;
  if (ClippingPolygon->Checked()) f |= psfRegion;
  if (DetailedPreview->Checked()) f |= psfDetailedPreview;
  Settings.Flags = f;
  Settings.Palette = std::max(0, PrintColors->ItemIndex());
  // Without a canvas the scale saved earlier is kept instead of being overwritten with zero.
  if (GetPrintCanvas() != nullptr) Settings.ScaleDivisor = ScaleDivisor();
  // The members hold accepted values; text typed into the boxes but never confirmed is not saved.
  Settings.CorrectionX = correctionX_;
  Settings.CorrectionY = correctionY_;
  Settings.OffsetV = offsetV_;
  Settings.OffsetH = offsetH_;
  Settings.Formatka = FrameText();
}

std::string TPrintDlg::FrameText() const {
  const std::string shown(TrimBlanks(Formatka->Text()));
  // The box shows a bare file name while framePath_ keeps the whole path. With "forms/a3.for"
  // remembered and "a3.for" shown, the whole path is returned; once the user types "a4.for" the
  // names differ and the typed text is taken as it stands.
  if (!framePath_.empty() && shown == ExtractFileName(framePath_)) return framePath_;
  return shown;
}

void TPrintDlg::SetFrameText(const std::string& Text) {
  const std::string name = ExtractFileName(Text);
  // A name that differs from the text means the text has a directory part: the box gets the short
  // name and the hint the full path. A configured identifier without a directory is shown
  // unchanged, and any remembered path is dropped.
  if (!name.empty() && name != Text) {
    framePath_ = Text;
    Formatka->SetText(name);
    Formatka->SetHint(Text);
    Formatka->SetShowHint(true);
  } else {
    framePath_.clear();
    Formatka->SetText(Text);
    Formatka->SetHint("");
    Formatka->SetShowHint(false);
  }
}

void TPrintDlg::ApplyFrameOptions(const TFormatkaOptions& Options, std::uint16_t Mask) {
  // The order is the bit order of the options, from bit 0 for ObciecieCheck to bit 6 for
  // DetailedPreview. The mask picks the boxes and Values gives their state: mask 5 with values 4
  // unticks ObciecieCheck, ticks FromTopCheck and leaves the other five alone.
  const std::array<TCheckBox*, 7> boxes{ObciecieCheck, Mirror,          FromTopCheck,   FormOnly,
                                        Opaque,        ClippingPolygon, DetailedPreview};
  for (std::size_t n = 0; n < boxes.size(); ++n)
    if ((Mask & (1u << n)) != 0) boxes[n]->SetChecked((Options.Values & (1u << n)) != 0);
  if ((Mask & foPaleta) != 0) {
    PrintColors->SetItemIndex(Options.Palette <= 2 ? static_cast<int>(Options.Palette) : 0);
    PrintColorsClick();
  }
  if ((Mask & foSkala) != 0 && UsableFactor(Options.Scale)) {
    if (TPrintRealcanvas* canvas = GetPrintCanvas()) canvas->SetPrintScale(Options.Scale);
    SkalaE->SetText(NumberText(Options.Scale * 1000.0));
  }
  // The two corrections are taken as a pair: if either is unusable, both keep their present
  // values.
  if ((Mask & foKorekta) != 0 && UsableFactor(Options.CorrectionX) && UsableFactor(Options.CorrectionY)) {
    correctionX_ = Options.CorrectionX;
    correctionY_ = Options.CorrectionY;
    AdjX->SetText(NumberText(correctionX_));
    AdjY->SetText(NumberText(correctionY_));
  }
  UpdateRegion();
}

void TPrintDlg::UpdateRegion() {
  const TViewPolygonMarker* marker = view_ != nullptr ? view_->PolygonMarker() : nullptr;
  // An absent view, an absent or empty marker and a marker without a polygon all count as nothing
  // marked. The box is then unticked as well as disabled, since Choices throws for a ticked region
  // that has no polygon.
  const bool marked = marker != nullptr && !marker->IsEmpty() && marker->GetPolygon() != nullptr;
  ClippingPolygon->SetEnabled(marked);
  if (!marked) ClippingPolygon->SetChecked(false);
}

TPrintChoices TPrintDlg::Choices() const {
  // Built from the members and check boxes, not from the text in the edits. Region and Frame are
  // borrowed pointers: the frame is valid until LoadFormatka or a failed load resets it, so a set
  // of choices should be used at once and not stored.
  TPrintChoices c;
  c.CorrectionX = correctionX_;
  c.CorrectionY = correctionY_;
  c.Mirror = Mirror->Checked();
  c.FromTop = FromTopCheck->Checked();
  c.Occlusion = Opaque->Checked();
  if (ClippingPolygon->Checked()) {
    // The marker may have gone since the box was ticked (the print-area
    // tool keeps its dialog while the user works on the map).
    const TViewPolygonMarker* marker = view_ != nullptr ? view_->PolygonMarker() : nullptr;
    if (marker == nullptr || marker->IsEmpty() || marker->GetPolygon() == nullptr)
      throw EPrintError(kNoPolygonMarker);
    c.Region = marker->GetPolygon();
  }
  c.OffsetV = offsetV_;
  c.OffsetH = offsetH_;
  c.AreaSize = areaSize_;
  c.Obciecie = ObciecieCheck->Checked();
  c.TylkoForm = FormOnly->Checked();
  c.Frame = frame_.get();
  return c;
}

// --- The tool's view ---

bool TPrintDlg::Obciecie() const { return ObciecieCheck->Checked(); }

bool TPrintDlg::FromTop() const { return FromTopCheck->Checked(); }

void TPrintDlg::SetQuiet(bool Silent, bool NoParamsWindow) {
  // Silent suppresses the preview, the page limit and the page question in OKBtnClick;
  // NoParamsWindow makes FillFormatka skip its window. FormHide clears both, so they have to be
  // set again before each quiet run.
  silent_ = Silent;
  noParamsWindow_ = NoParamsWindow;
}

int TPrintDlg::ShowModal() { return TForm::ShowModal(); }

void TPrintDlg::SetTool(TPrintWskKrzyz* Tool) { tool_ = Tool; }

TRealPoint TPrintDlg::GetFramePrintSize() const {
  // A frame that prescribes no size gives the same (0,0) as no frame at all.
  if (frame_ == nullptr || (frame_->Options().Present & foRozmiar) == 0) return {};
  return TRealPoint{frame_->Options().SizeX, frame_->Options().SizeY};
}

bool TPrintDlg::IsFrameFitted() const { return frame_ != nullptr && frame_->Anchored(); }

// --- Layout ---

void TPrintDlg::UpdateLayout() {
  TPrintRealcanvas* canvas = GetPrintCanvas();
  if (canvas == nullptr) return;
  TPrintWindowDimImp& dims = canvas->PrintDims();
  // Without a page size and positive scales nothing can be measured; the counts, the caption and
  // the sketch keep their last state.
  if (dims.Width <= 0 || dims.Height <= 0 || !(dims.ScaleX > 0.0) || !(dims.ScaleY > 0.0)) return;
  // The device pixels' aspect, across over down, in 1024ths.
  const std::int64_t ratio = std::max<std::int64_t>(1, Round(static_cast<long double>(dims.ScaleY) / dims.ScaleX * 1024));
  const std::int64_t pageH = dims.Height;
  const std::int64_t pageW = dims.Width;

  std::int64_t w = 0;
  std::int64_t h = 0;
  // The pages that print something (the empty part of a frame's margins
  // prints no page), counted as the run counts them.
  TPageSpan inked{};
  std::int64_t inkedPages = 0;
  bool huge = false;
  {
    // Measured as the print run will print: the corrections applied.
    TDimsKeeper keeper(dims);
    dims.SetDivisorMode(true);
    dims.ScaleBy(correctionX_, correctionY_);
    if (frame_ != nullptr) {
      const std::array<double, 4> m = frame_->Margins();
      dims.SetMargins(m[0], m[1], m[2], m[3]);
    } else {
      // The margins are zeroed explicitly because the dimensions may still carry those of a frame
      // that has since been dropped.
      dims.SetMargins(0.0, 0.0, 0.0, 0.0);
    }
    // Tested in floating point before SetAreaExtent, as an area past the limit could not be
    // expressed in device pixels. Such an area is counted from kHugeExtent and has no ink
    // information.
    if (std::fabs(dims.ScaleX * areaSize_.X) < kDeviceLimit && std::fabs(dims.ScaleY * areaSize_.Y) < kDeviceLimit) {
      dims.SetAreaExtent(areaSize_);
      w = dims.AreaWidth;
      h = dims.AreaHeight;
      // Set before the inputs are taken from the dimensions, so that they describe the layout now
      // chosen.
      dims.FromTop = FromTopCheck->Checked();
      // Worked out again only when what it depends on changed: a frame
      // with many pages takes a walk over every page.
      TPageInk::TInputs inputs = TPageInk::InputsOf(dims, frame_.get());
      if (!ink_ || !(ink_->Inputs() == inputs)) {
        ink_.emplace(std::move(inputs));
        ++inkCounts_;
      }
      inked = ink_->Span();
      inkedPages = ink_->Pages();
    } else {
      w = h = kHugeExtent;
      huge = true;
    }
    // Added while the keeper is still in scope, so that area and margins are measured at the same
    // corrected scale. The first term is widened to 64 bits, which keeps the sum from overflowing.
    w += static_cast<std::int64_t>(dims.MarginLeft) + dims.MarginRight;
    h += static_cast<std::int64_t>(dims.MarginTop) + dims.MarginBottom;
  }

  // Cutting to the page limits the size to one page and fixes all three counts at 1, whatever was
  // measured above.
  if (ObciecieCheck->Checked()) {
    w = std::min(w, pageW);
    h = std::min(h, pageH);
    across_ = 1;
    down_ = 1;
    printed_ = 1;
  } else {
    across_ = PageCount(w, pageW);
    down_ = PageCount(h, pageH);
    // Margins alone may reach onto further pages. If the full size spans 4 pages across but ink
    // covers 3 columns, the grid shrinks to 3.
    if (!huge && frame_ != nullptr && inked.Columns > 0 && inked.Rows > 0) {
      across_ = std::min(across_, inked.Columns);
      down_ = std::min(down_, inked.Rows);
    }
    // May be less than the grid: a 3 x 2 block with one blank page prints 5. For a huge area the
    // ink is unknown, so the whole block is assumed.
    printed_ = huge ? across_ * down_ : inkedPages;
  }
  PagesLabel->SetCaption("Strony: " + std::to_string(across_) + " x " + std::to_string(down_));
  // The caption already shows the new counts; past this limit the earlier sketch stays.
  if (across_ > kMaxSketchPages || down_ > kMaxSketchPages) return;
  // The sketch in pixels of the page's height: widths through the aspect.
  const std::int64_t sketchPageW = std::max<std::int64_t>(1, pageW * 1024 / ratio);
  // With twice as many device pixels per millimetre across as down, the ratio is 2048 and a page
  // 2400 pixels wide becomes 1200. The page width is cut down to a whole number while the area is
  // rounded, so the area is held to the width of its pages to keep it from sticking out.
  const std::int64_t sketchW = std::min(Round(static_cast<long double>(w) / ratio * 1024), across_ * sketchPageW);
  DrawSketch(sketchW, h, sketchPageW, pageH);
}

void TPrintDlg::DrawSketch(std::int64_t AreaW, std::int64_t AreaH, std::int64_t PageW, std::int64_t PageH) {
  const std::int64_t viewW = std::max(1, PreviewImage->ClientWidth());
  const std::int64_t viewH = std::max(1, PreviewImage->ClientHeight());
  const std::int64_t fullW = across_ * PageW;
  const std::int64_t fullH = down_ * PageH;
  // n / d: the smaller of viewW / fullW and viewH / fullH.
  std::int64_t n = viewW;
  // Starts with fitting the width and switches to the height if that is tighter, comparing by
  // cross-multiplication. For a view of 144 x 104 and a grid of 4200 x 2970, 104 * 4200 is not
  // below 144 * 2970, so the width decides and the sketch is 144 x 101.
  std::int64_t d = fullW;
  if (static_cast<long double>(viewH) * fullW < static_cast<long double>(viewW) * fullH) {
    n = viewH;
    d = fullH;
  }
  const auto scale = [n, d](std::int64_t L) { return Scaled(L, n, d); };
  const std::int32_t width = scale(fullW);
  const std::int32_t height = scale(fullH);
  auto sketch = std::make_unique<TMetafile>(width, height);
  {
    TCanvas& c = sketch->BeginRecording();
    c.SetPen(TPen{clBlack, psSolid, 0, pmCopy});
    c.SetBrush(TBrush{clWhite, bsSolid, {}});
    c.Rectangle(TGdiRect{0, 0, width, height});
    c.SetBrush(TBrush{kAreaGrey, bsSolid, {}});
    // The grey area hangs from the top edge or stands on the bottom one. In a sketch 101 high, an
    // area 60 high that stands on the bottom runs from 43 to 99, inset included.
    const std::int32_t w = scale(AreaW);
    const std::int32_t h = scale(AreaH);
    if (FromTopCheck->Checked())
      c.Rectangle(TGdiRect{kAreaInset, kAreaInset, w - kAreaInset, h - kAreaInset});
    else
      c.Rectangle(TGdiRect{kAreaInset, height - h + kAreaInset, w - kAreaInset, height - kAreaInset});
    // Drawn after the grey rectangle so that the separators stay visible across it.
    DrawPageGrid(c, across_, down_, PageW, PageH, scale);
    sketch->EndRecording();
  }
  // The finished recording replaces the old one in a single step, so a paint finds a complete
  // sketch or none.
  sketch_ = std::move(sketch);
  PreviewImage->Invalidate();
}

std::unique_ptr<TMetafile> TPrintDlg::PageOutline(const TPrintCanvasContainer& Clone, const TMetafile& Printout,
                                                  const TPrinterGeometry& Page, double Aspect) const {
  const TPrintWindowDimImp* dims = Clone.PrintDims();
  // Returning null means there is no outline to show; the preview form is then given a null
  // pointer for the pages. The same happens for a page without size and for more pages than a
  // sketch may have.
  if (dims == nullptr || !(Aspect > 0.0) || !std::isfinite(Aspect)) return nullptr;
  const TPrinterGeometry& page = Page;
  const std::int64_t pageH = page.Height;
  // Widths are divided by the aspect to express them in the page's vertical pixels: 4800 pixels
  // across at an aspect of 2 become 2400. Heights stay as they are.
  const std::int64_t pageW = Round(static_cast<long double>(page.Width) / Aspect);
  if (pageW <= 0 || pageH <= 0) return nullptr;
  // A fitted frame lies around the area: only the area's pages count;
  // otherwise the whole recording (area and margins).
  std::int64_t w = IsFrameFitted() ? dims->AreaWidth : Printout.Width();
  std::int64_t h = IsFrameFitted() ? dims->AreaHeight : Printout.Height();
  w = Round(static_cast<long double>(w) / Aspect);
  std::int64_t across = 1;
  std::int64_t down = 1;
  if (!ObciecieCheck->Checked()) {
    across = PageCount(w, pageW);
    down = PageCount(h, pageH);
  }
  if (across > kMaxSketchPages || down > kMaxSketchPages) return nullptr;
  // Stands where DrawPageGrid expects a scaling function: lengths pass through unscaled and are
  // capped so that they fit 32 bits.
  const auto same = [](std::int64_t L) { return static_cast<std::int32_t>(std::min<std::int64_t>(L, 1000000000)); };
  auto outline = std::make_unique<TMetafile>(same(across * pageW), same(down * pageH));
  outline->SetReferenceResolution(Printout.ReferenceDotsPerMmX(), Printout.ReferenceDotsPerMmY());
  TCanvas& c = outline->BeginRecording();
  c.SetPen(TPen{clBlack, psSolid, 0, pmCopy});
  // A clear brush leaves the inside of the pages unpainted, so this recording holds nothing but
  // lines.
  c.SetBrush(TBrush{clWhite, bsClear, {}});
  c.Rectangle(TGdiRect{0, 0, same(across * pageW), same(down * pageH)});
  DrawPageGrid(c, across, down, pageW, pageH, same);
  outline->EndRecording();
  return outline;
}

// --- Frame ---

int TPrintDlg::RunFormatka() {
  // Loading and filling are separate steps so that OKBtnClick can fill a frame that FrameChosen
  // has just loaded without reading it again.
  const int result = LoadFormatka();
  if (result != kGoOn) return result;
  return FillFormatka();
}

int TPrintDlg::LoadFormatka() {
  // Dropped first, so that an empty name, a cancelled program or a failed load leaves no frame
  // behind. Since frame_ is then null, FrameChosen will try the same name again.
  frame_.reset();
  const std::string text = FrameText();
  lastFrameText_ = text;
  if (text.empty()) return kGoOn;
  std::string path = text;
  const TPrintConf& conf = PrintConf();
  // The text may be an identifier from the configured list, which stands for its entry's path;
  // anything else is taken as a path itself.
  const int index = conf.IndexOfFormatka(text);
  if (index >= 0 && conf.Formatki[static_cast<std::size_t>(index)].Entry != nullptr)
    path = conf.Formatki[static_cast<std::size_t>(index)].Entry->Path;
  const TRealPoint paper = AreaOnPaper();
  const double divisor = ScaleDivisor();

  TFrameMemory& memory = FrameMemory();
  if (path != memory.Path) {
    memory.Values.clear();
    memory.Path = path;
  }

  if (IsFrameProgram(path)) {
    TFrameQuery query;
    // The paper's X is its height and Y its width, hence the crossing.
    query.PaperWidth = paper.Y;
    query.PaperHeight = paper.X;
    query.Area = GetAreaWindow();
    query.Designation = designation_;
    query.ScaleDivisor = divisor;
    std::string answer;
    RunFrameProgram(path, query, answer);
    // An empty answer is treated as a cancelled choice: the name is cleared and the caller gets
    // kCancel.
    if (answer.empty()) {
      SetFrameText("");
      return kCancel;
    }
    path = answer;
  }

  frame_ = TFormatka::LoadFromFile(path, divisor, paper);
  // The paper size and divisor the frame was laid out for are recorded before its options are
  // applied. If those options change the scale, OKBtnClick sees the difference and loads the frame
  // again.
  framePaper_ = paper;
  frameDivisor_ = divisor;
  // A path typed in shows by its file name from now on.
  if (Formatka->Text() != ExtractFileName(text) || framePath_ != text) SetFrameText(text);
  const TFormatkaOptions options = frame_->Options();
  if (options.Present != 0) ApplyFrameOptions(options, options.Present);
  return kGoOn;
}

int TPrintDlg::FillFormatka() {
  if (frame_ == nullptr || noParamsWindow_) {
    UpdateLayout();
    return kGoOn;
  }
  const TRealPoint paper = framePaper_;
  TFrameMemory& memory = FrameMemory();
  TPreDefParams params;
  params.Add("MMSize.x", paper.X);
  params.Add("MMSize.y", paper.Y);
  const TRealRect window = GetAreaWindow();
  params.Add("X1", window.Left);
  params.Add("Y1", window.Top);
  params.Add("X2", window.Right);
  params.Add("Y2", window.Bottom);
  params.Add("G", designation_);
  // The scale is passed as its denominator, rounded to a whole number: a divisor of 0.5 gives 500.
  params.Add("S", static_cast<std::int64_t>(Round(static_cast<long double>(ScaleDivisor()) * 1000)));
  auto paramsWindow = MakeForm<TFormatkaParams>();
  if (frame_->FillParamsGrid(*paramsWindow->StringGrid1, params, memory.Values) <= 1) {
    UpdateLayout();
    return kGoOn;
  }
  // Confirming stores the values and tries the preview. A refusal there brings the parameter
  // window back with the values just typed still in the grid, while a cancelled preview or a
  // parameter window closed without OK ends the loop.
  for (;;) {
    const int result = paramsWindow->ShowModal();
    if (result != mrOk) return result;
    frame_->ReadParamsGrid(*paramsWindow->StringGrid1, memory.Values);
    const int preview = PrintOrPreview();
    if (preview == kGoOn) {
      UpdateLayout();
      return kGoOn;
    }
    if (preview == kCancel) return kCancel;
  }
}

// --- Preview ---

int TPrintDlg::PrintOrPreview() {
  // The wish is used up by the first call, so one press of OK shows the preview at most once. The
  // call in OKBtnClick passes straight through if FillFormatka has already shown it.
  const bool wanted = std::exchange(previewWanted_, false);
  if (!wanted || view_ == nullptr || container_ == nullptr || container_->Canvas() == nullptr) return kGoOn;
  // Bound to the canvas and not looked up again, because container_ will point to the clone
  // further down. The printer's geometry is read before the swap for the same reason.
  TPrintRealcanvas& own = *container_->Canvas();
  const TPrinterGeometry reference = ReadPrinterGeometry(CurrentPrinter());

  // The clone stands in for the dialog's container while the printout is
  // recorded; the dialog's own comes back in every case.
  std::unique_ptr<TPrintCanvasContainer> clone = container_->Clone();
  clone->CreatePreviewCanvas(reference);
  auto* recorder = dynamic_cast<TMetafileRealCanvas*>(clone->Canvas());
  if (recorder == nullptr) return kGoOn;
  // Takes over just the two palette bits; the recorder's other flags stay its own.
  recorder->PrintFlags = static_cast<std::uint8_t>((recorder->PrintFlags & ~(pfPrintColors | pfMonochrome)) |
                                                   (own.PrintFlags & (pfPrintColors | pfMonochrome)));
  recorder->SetPrintScale(ScaleDivisor());
  struct TSwap {
    std::unique_ptr<TPrintCanvasContainer>& a;
    std::unique_ptr<TPrintCanvasContainer>& b;
    TSwap(std::unique_ptr<TPrintCanvasContainer>& A, std::unique_ptr<TPrintCanvasContainer>& B) : a(A), b(B) {
      std::swap(a, b);
    }
    // Runs on the early returns and on exceptions too, so the dialog cannot be left holding the
    // preview's container.
    ~TSwap() { std::swap(a, b); }
  };

  std::unique_ptr<TMetafile> printout;
  std::unique_ptr<TMetafile> pages;
  double aspect = 1.0;
  {
    TSwap swap(container_, clone);
    try {
      // An area too large to record is reported and printing goes on without a preview. A drawing
      // that fails asks the user: Yes goes on to print, No returns kDontPrint and leaves the
      // dialog open.
      PrintWindow(*view_, *recorder, Choices());
    } catch (const EBeginDocError&) {
      MessageBox(kAreaTooLarge, "Informacja", MB_OK);
      return kGoOn;
    } catch (const EDrawError&) {
      return MessageBox(kTooComplex, "Potwierdzenie", MB_YESNO | MB_ICONQUESTION) == IDYES ? kGoOn : kDontPrint;
    }
    printout = recorder->DetachMetafile();
    const TPrintWindowDimImp& dims = *container_->PrintDims();
    if (dims.ScaleX > 0.0 && dims.ScaleY > 0.0) aspect = dims.ScaleY / dims.ScaleX;
    pages = PageOutline(*container_, *printout, reference, aspect);
  }
  clone.reset();

  // The form works from the two recordings, which are declared before it and so outlive it. The
  // clone can go earlier because the printout was detached from its recorder.
  auto form = MakeForm<TPreviewForm>(*printout, pages.get());
  form->Setup(FromTopCheck->Checked(), Mirror->Checked(), aspect);
  return form->ShowModal();
}

// --- Event handlers ---

void TPrintDlg::FormCreate() {
  // Kept aside while the list is rebuilt, since clearing the items may disturb the box's text.
  // PrinterChanged calls this method as well, to refresh the printer's name and the layout.
  const std::string text = FrameText();
  Formatka->Items().Clear();
  for (const TFormatkaItem& item : PrintConf().Formatki) Formatka->Items().Add(item.Id);
  SetFrameText(text);
  ShowPrinterName();
  UpdateLayout();
}

void TPrintDlg::FormShow() {
  UpdateRegion();
  // The frame named is loaded (its program run) without questions, so
  // that its margins and options shape the layout.
  LoadFrameQuietly(true);
}

bool TPrintDlg::LoadFrameQuietly(bool ShowErrors) {
  // Both flags are saved and put back on either path, as the dialog may itself have been started
  // quietly by the tool.
  const bool silent = std::exchange(silent_, true);
  const bool noParams = std::exchange(noParamsWindow_, true);
  bool loaded = true;
  try {
    RunFormatka();
  } catch (const std::exception& e) {
    loaded = false;
    // A failed frame counts as none, and the pages are counted again without its margins.
    frame_.reset();
    UpdateLayout();
    if (ShowErrors) {
      // Restored before the error is shown, so that the dialog is back in its normal mode while
      // the message is open.
      silent_ = silent;
      noParamsWindow_ = noParams;
      Application().ShowException(e);
      return false;
    }
  }
  silent_ = silent;
  noParamsWindow_ = noParams;
  return loaded;
}

bool TPrintDlg::FrameChosen() {
  // A template named anew shapes the page count at once (its margins); a
  // frame program runs only at OK. A template that does not load counts
  // as none here: OK says why.
  const std::string text = FrameText();
  // Returns true when the loading was carried out here without an error, which is also the case
  // for a name just cleared. An unchanged name returns false if its frame is loaded or the name is
  // empty.
  if (text == lastFrameText_ && (frame_ != nullptr || text.empty())) return false;
  std::string path = text;
  const int index = PrintConf().IndexOfFormatka(text);
  if (index >= 0 && PrintConf().Formatki[static_cast<std::size_t>(index)].Entry != nullptr)
    path = PrintConf().Formatki[static_cast<std::size_t>(index)].Entry->Path;
  if (IsFrameProgram(path)) return false;
  return LoadFrameQuietly(false);
}

void TPrintDlg::FormHide() {
  silent_ = false;
  noParamsWindow_ = false;
}

void TPrintDlg::OKBtnClick() {
  // Withdraws the button's own result: the dialog stays open at every early return below, and mrOk
  // is set again at the very end.
  SetModalResult(mrNone);
  previewWanted_ = !silent_ && DetailedPreview->Checked();

  // A scale no map can be printed at (0, or so small a map that nothing of
  // it reaches the paper) is refused with a word, not in silence.
  double scale = 0.0;
  if (!ReadNumber(SkalaE->Text(), scale) || !(scale >= kMinScale && scale <= kMaxScale)) {
    MessageBox(kBadScale, "Błąd", MB_OK | MB_ICONERROR);
    SkalaE->SetFocus();
    return;
  }
  // Set on the canvas at once, so the new scale stays even if a later field is refused.
  if (TPrintRealcanvas* canvas = GetPrintCanvas()) canvas->SetPrintScale(scale * 0.001);

  // Both offsets are read before either is stored, so a bad second one leaves the old pair intact.
  // The corrections below follow the same rule.
  double vertical = 0.0;
  if (!ReadNumber(OfsX->Text(), vertical)) {
    OfsX->SetFocus();
    return;
  }
  double horizontal = 0.0;
  if (!ReadNumber(OfsY->Text(), horizontal)) {
    OfsY->SetFocus();
    return;
  }
  offsetV_ = vertical;
  offsetH_ = horizontal;

  double correctionX = 0.0;
  if (!ReadNumber(AdjX->Text(), correctionX) || correctionX < 0.0) {
    AdjX->SetFocus();
    return;
  }
  double correctionY = 0.0;
  if (!ReadNumber(AdjY->Text(), correctionY) || correctionY < 0.0) {
    AdjY->SetFocus();
    return;
  }
  // Zero is accepted as "no correction" and replaced by 1, in the box too; negative values were
  // turned away above.
  if (correctionX == 0.0) {
    correctionX = 1.0;
    AdjX->SetText("1");
  }
  if (correctionY == 0.0) {
    correctionY = 1.0;
    AdjY->SetText("1");
  }
  correctionX_ = correctionX;
  correctionY_ = correctionY;
  // The pages counted as they will print: the corrections and the scale
  // just read applied, and the margins of a frame named since the last
  // count (typed and confirmed with Enter at once). A frame loaded here is
  // the one that prints: it is not read a second time below.
  const bool frameLoaded = FrameChosen();
  // Needed even after FrameChosen, which does no layout for an unchanged name or a frame program.
  UpdateLayout();

  // Each direction is tested before the product, so the multiplication is reached with small
  // factors and cannot overflow.
  if (!silent_ && (across_ > kMaxPagesOneWay || down_ > kMaxPagesOneWay || across_ * down_ > kMaxPages)) {
    MessageBox(kTooManyPages, "Ostrzeżenie", MB_OK | MB_ICONWARNING);
    return;
  }

  try {
    // A frame whose options changed the scale or the area on paper is laid
    // out again for them, as it prints.
    const bool laidOut = frameLoaded && frameDivisor_ == ScaleDivisor() && framePaper_ == AreaOnPaper();
    int result = laidOut ? FillFormatka() : RunFormatka();
    if (result == kCancel) {
      SetModalResult(mrCancel);
      return;
    }
    // Any result other than going on or cancelling, such as kDontPrint, returns to the open dialog
    // so that the choices can be changed.
    if (result != kGoOn) return;
    result = PrintOrPreview();
    if (result == kCancel) {
      SetModalResult(mrCancel);
      return;
    }
    if (result != kGoOn) return;
    // The pages the run prints, not the whole block of the grid: a page
    // that nothing prints on is not printed.
    const std::int64_t pages = printed_;
    // Yes prints, No keeps the dialog open and Cancel closes it; the second button, No, is the
    // default, so a hasty Enter prints nothing.
    if (!silent_ && pages > kPagesWithoutQuestion) {
      const int answer = MessageBox(std::to_string(pages) + kPagesQuestion, "Potwierdź",
                                    MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
      if (answer == IDCANCEL) {
        SetModalResult(mrCancel);
        return;
      }
      if (answer != IDYES) return;
    }
  } catch (const EFormatkaError& e) {
    // A bad template: said, and the user may choose another.
    Application().ShowException(e);
    return;
  }
  SetModalResult(mrOk);
}

TPrinter& TPrintDlg::CurrentPrinter() const {
  // The canvas's own printer comes first; the application's is the fallback for a dialog without a
  // canvas or a canvas without a printer.
  const TPrintRealcanvas* canvas = GetPrintCanvas();
  if (canvas != nullptr && canvas->Printer() != nullptr) return *canvas->Printer();
  return Printer();
}

void TPrintDlg::ShowPrinterName() { PrinterName->SetCaption(CurrentPrinter().DisplayName()); }

void TPrintDlg::PrinterChanged() {
  if (container_ != nullptr && container_->Canvas() != nullptr) {
    // The new canvas starts with its own scale and palette, so both are read from the old one
    // before CreatePrinterCanvas replaces it and are then put onto the new.
    const double divisor = ScaleDivisor();
    const std::uint8_t palette = container_->Canvas()->PrintFlags & (pfPrintColors | pfMonochrome);
    TPrinter& printer = CurrentPrinter();
    container_->CreatePrinterCanvas(printer);
    TPrintRealcanvas& canvas = *container_->Canvas();
    if (divisor > 0.0) canvas.SetPrintScale(divisor);
    canvas.PrintFlags = static_cast<std::uint8_t>((canvas.PrintFlags & ~(pfPrintColors | pfMonochrome)) | palette);
  }
  FormCreate();
}

void TPrintDlg::SetupBtnClick() {
  TPrinterSetupDialog dialog;
  if (dialog.ExecuteFor(CurrentPrinter())) PrinterChanged();
}

void TPrintDlg::SpeedButton1Click() {
  CurrentPrinter().ResetToDefaults();
  PrinterChanged();
}

void TPrintDlg::BitBtn1Click() {
  TOpenDialog dialog;
  dialog.SetFilter(kFrameFilter);
  dialog.SetDefaultExt("for");
  // The browse window opens at the frame last taken up, or at the text in the box if there is
  // none. An identifier is turned into its path first, as the file window needs a real location.
  std::string start = lastFrameText_.empty() ? FrameText() : lastFrameText_;
  const int index = PrintConf().IndexOfFormatka(start);
  if (index >= 0 && PrintConf().Formatki[static_cast<std::size_t>(index)].Entry != nullptr)
    start = PrintConf().Formatki[static_cast<std::size_t>(index)].Entry->Path;
  if (!start.empty()) {
    dialog.SetFileName(start);
    dialog.SetInitialDir(ExtractFileDir(start));
  }
  if (dialog.Execute()) {
    SetFrameText(dialog.FileName());
    // Called directly because the box's exit handler answers to the focus and not to a text set by
    // code.
    FrameChosen();
  }
}

void TPrintDlg::BitBtn2Click() {
  // An empty name goes through the same path as any other, which drops the frame and counts the
  // pages without its margins.
  SetFrameText("");
  FrameChosen();
}

void TPrintDlg::AllClick() { UpdateLayout(); }

void TPrintDlg::FromTopClick() { UpdateLayout(); }

void TPrintDlg::PrintColorsClick() {
  TPrintRealcanvas* canvas = GetPrintCanvas();
  if (canvas == nullptr) return;
  // The two flags exclude each other; item 0 switches both off.
  canvas->SetPrintColors(PrintColors->ItemIndex() == 1);
  canvas->SetMonochrome(PrintColors->ItemIndex() == 2);
}

void TPrintDlg::SkalaEChange() {
  double value = 0.0;
  // Text that is empty or out of range while being typed is passed over without a message, and the
  // canvas keeps its last good scale. Typing 500 passes through 5 and 50, and each accepted step
  // lays the pages out anew.
  if (!ReadNumber(SkalaE->Text(), value) || !(value >= kMinScale && value <= kMaxScale)) return;
  TPrintRealcanvas* canvas = GetPrintCanvas();
  if (canvas == nullptr) return;
  canvas->SetPrintScale(value * 0.001);
  UpdateLayout();
}
