/*
 * Shows and edits the header of one raster, of either of two kinds, in a single dialog. FieldsOf
 * turns both kinds of header into one TFields whose pointers lead into the live header, so Fill
 * and FormClose need no code per kind. Titles pass through SplitRasterTitle and JoinRasterTitle,
 * which count in code page 1250 characters. The constructor fills the controls before it hooks the
 * change handlers, and the edits reach the header only on OK. RasterDescriptionWindow offers the
 * dialog to other code through an interface.
 */
#include "rasters/windows/rasdescrwnd.h"

#include <string>

#include "controls/dialogbuttons.h"
#include "controls/edits/numedit.h"
#include "foundation/errors.h"
#include "foundation/text/datetime.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "rasters/layers/raster.h"
#include "rasters/tiled/newraster.h"
#include "rasters/windows/rasterinfownd.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rasdescrwnd {

constexpr std::size_t kDesignationLength = 13;
constexpr std::size_t kTitleLength = 50;
constexpr std::size_t kRemarksLength = 70;
constexpr int kValueLeft = 200;

// The header fields the window shows and edits, of either raster kind.
struct TFields {
  bool Tiled = false;
  // These pointers lead into the raster's own header: a write through them changes the raster at
  // once, and they are good only while that header exists.
  std::string* Title = nullptr;
  std::string* Remarks = nullptr;
  std::uint8_t* Acquisition = nullptr;
  std::uint16_t* Resolution = nullptr;
  double* X1 = nullptr;
  double* Y1 = nullptr;
  double* X2 = nullptr;
  double* Y2 = nullptr;
  double* Error = nullptr;
  // From here on the fields are copies, for display and arithmetic; changing them does not reach
  // the raster.
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::string Format, Stage, FitKind, Date;
};

// Tries the two raster kinds in turn and throws for anything else, so in a TFields that is
// returned every pointer is set and callers may dereference without a test.
TFields FieldsOf(TRasterBase& Raster) {
  TFields f;
  if (auto* old = dynamic_cast<TRaster*>(&Raster)) {
    tvr::TTvrHeader& h = old->Header();
    f.Title = &h.Title;
    f.Remarks = &h.Remarks;
    f.Acquisition = &h.Acquisition;
    f.Resolution = &h.Resolution;
    f.X1 = &h.PlaceX1;
    f.Y1 = &h.PlaceY1;
    f.X2 = &h.PlaceX2;
    f.Y2 = &h.PlaceY2;
    f.Error = &h.MeanError;
    f.Width = h.Width;
    f.Height = h.Height;
    f.Format = "TVR";
    static const char* const stages[] = {"odczytany", "wpasowany", "po generalizacji"};
    // State counts from 1: 2 picks stages[1], "wpasowany". A state of 0 or above 3 gives an empty
    // text instead of an index outside the array.
    f.Stage = h.State >= 1 && h.State <= 3 ? stages[h.State - 1] : "";
    f.FitKind = h.FitKind <= 3 ? FitKindName(h.FitKind) : "";
    f.Date = tvr::DateWordToText(h.Date);
    return f;
  }
  if (auto* tiled = dynamic_cast<TNewRaster*>(&Raster)) {
    tvn::TTvnHeader& h = tiled->Header;
    f.Tiled = true;
    f.Title = &h.Name;
    f.Remarks = &h.Remarks;
    f.Acquisition = &h.Acquisition;
    f.Resolution = &h.Resolution;
    f.X1 = &h.RealX1;
    f.Y1 = &h.RealY1;
    f.X2 = &h.RealX2;
    f.Y2 = &h.RealY2;
    f.Error = &h.Quality;
    f.Width = h.Width;
    f.Height = h.Height;
    f.Format = TiledFormatName(h.BitsPerPixel);
    f.Stage = h.Quality < 0 ? "po generalizacji" : "wpasowany";
    f.FitKind = FitKindName(h.FitKind);
    f.Date = PackedDateToStr(h.Date);
    return f;
  }
  throw EInternalError("TRasDescrWnd: nieznany rodzaj rastra");
}

// Text as code page 1250 characters (the stored form), and back.
std::string Chars(const std::string& Utf8) { return Utf8ToCp1250(Utf8); }
std::string Utf8(const std::string& Cp1250) { return Cp1250ToUtf8(Cp1250); }
// Length counts stored characters, one byte each in code page 1250, so the cut is made there.
// Cutting the UTF-8 text could split a letter: "ą" takes two bytes in UTF-8 but one in the stored
// form.
std::string Cut(const std::string& Utf8Text, std::size_t Length) {
  std::string c = Chars(Utf8Text);
  if (c.size() > Length) c.resize(Length);
  return Utf8(c);
}

TLabel* MakeCaption(TWinControl& Parent, const char* Name, const char* Text, int Left, int Top, int Width) {
  auto* label = Parent.Create<TLabel>(&Parent, Name);
  label->SetBounds(Left, Top + 3, Width, 16);
  label->SetCaption(Text);
  return label;
}

TLabel* Value(TWinControl& Parent, const char* Name, int Left, int Top, int Width) {
  auto* label = Parent.Create<TLabel>(&Parent, Name);
  label->SetBounds(Left, Top + 3, Width, 16);
  return label;
}

// Left and Top are relative to Parent, here the group box. The edit starts 30 to the right of
// Left, which leaves room for its label of width 28.
TFloatEdit* Coordinate(TWinControl& Parent, const char* Name, const char* Text, int Left, int Top) {
  auto* edit = Parent.Create<TFloatEdit>(&Parent, Name);
  edit->SetBounds(Left + 30, Top, 140, 22);
  edit->SetPrecision(2);
  MakeCaption(Parent, (std::string(Name) + "Label").c_str(), Text, Left, Top, 28)->SetFocusControl(edit);
  return edit;
}

}  // namespace rasdescrwnd

TRasDescrWnd::TRasDescrWnd(TRasterBase& Raster) : raster_(Raster) {
  using namespace rasdescrwnd;
  SetCaption(kRasDescrCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kRasDescrHelpContext);
  SetClientWidth(520);
  SetClientHeight(404);

  MakeCaption(*this, "FmtLabel", "Format pliku:", 8, 8, 180);
  Fmt = Value(*this, "Fmt", kValueLeft, 8, 312);
  MakeCaption(*this, "EtpLabel", "Etap:", 8, 30, 180);
  Etp = Value(*this, "Etp", kValueLeft, 30, 312);
  MakeCaption(*this, "PicWidthLabel", "Szerokość obrazu:", 8, 52, 180);
  PicWidth = Value(*this, "PicWidth", kValueLeft, 52, 312);
  MakeCaption(*this, "PicHeightLabel", "Wysokość obrazu:", 8, 74, 180);
  PicHeight = Value(*this, "PicHeight", kValueLeft, 74, 312);

  Title1 = Create<TEdit>(this, "Title1");
  Title1->SetBounds(kValueLeft, 98, 110, 22);
  Title1->SetMaxLength(static_cast<int>(kDesignationLength));
  MakeCaption(*this, "TitleLabel", "&Tytuł:", 8, 98, 180)->SetFocusControl(Title1);
  Title2 = Create<TEdit>(this, "Title2");
  Title2->SetBounds(kValueLeft + 116, 98, 196, 22);
  // What the designation leaves of the title: 50 - 13 = 37 characters.
  Title2->SetMaxLength(static_cast<int>(kTitleLength - kDesignationLength));

  From = Create<TComboBox>(this, "From");
  From->SetBounds(kValueLeft, 126, 312, 22);
  From->SetStyle(TComboBoxStyle::DropDownList);
  // The order of the items is part of the stored format: the header keeps the item's index plus 1,
  // so "z pierworysu" is code 1 and the last item code 5. Reordering them would change the meaning
  // of rasters already described.
  for (const char* item : {"z pierworysu", "z odbitki, skaner stołowy", "z odbitki, skaner bębnowy",
                           "z innego, skaner stołowy", "z innego, skaner bębnowy"})
    From->Items().Add(item);
  MakeCaption(*this, "FromLabel", "Po&zyskanie:", 8, 126, 180)->SetFocusControl(From);

  MakeCaption(*this, "WpasLabel", "Typ wpasowania:", 8, 152, 180);
  Wpas = Value(*this, "Wpas", kValueLeft, 152, 312);

  DPI = Create<TIntegerEdit>(this, "DPI");
  DPI->SetBounds(kValueLeft, 176, 80, 22);
  DPI->SetMin(0);
  // The largest value of the 16-bit header field into which FormClose narrows the number.
  DPI->SetMax(65535);
  MakeCaption(*this, "DPILabel", "&Rozdzielczość skanowania (DPI):", 8, 176, 190)->SetFocusControl(DPI);

  MakeCaption(*this, "ErrLabel", "Średni błąd [m]:", 8, 202, 180);
  Err = Value(*this, "Err", kValueLeft, 202, 312);
  MakeCaption(*this, "DateLabel", "Data skanowania:", 8, 224, 180);
  Date = Value(*this, "Date", kValueLeft, 224, 312);

  Descr = Create<TEdit>(this, "Descr");
  Descr->SetBounds(kValueLeft, 248, 312, 22);
  Descr->SetMaxLength(static_cast<int>(kRemarksLength));
  MakeCaption(*this, "DescrLabel", "&Opis:", 8, 248, 180)->SetFocusControl(Descr);

  Coords = Create<TGroupBox>(this, "Coords");
  Coords->SetBounds(8, 278, 504, 82);
  Coords->SetCaption("Współrzędne rzeczywiste (lewy dolny i prawy górny narożnik)");
  RX1 = Coordinate(*Coords, "RX1", "&X1:", 8, 22);
  RY1 = Coordinate(*Coords, "RY1", "&Y1:", 256, 22);
  RX2 = Coordinate(*Coords, "RX2", "X2:", 8, 50);
  RX2->SetEnabled(false);
  RY2 = Coordinate(*Coords, "RY2", "Y&2:", 256, 50);

  OkBtn = MakeOkButton(*this, 228, 370, 88);
  CancelBtn = MakeCancelButton(*this, 326, 370, 88);
  HelpBtn = MakeHelpButton(*this, 424, 370, 88);

  // Must run before the OnChange handlers are set. Otherwise setting the values here could count
  // as an edit, and OK would then recompute X2 and drop the fit error.
  Fill();
  // Only the user's edits count as a changed placement.
  const TNotifyEvent changed = [this](TComponent&) { placementChanged_ = true; };
  RX1->OnChange = changed;
  RY1->OnChange = changed;
  RY2->OnChange = changed;
  OnClose = [this](TComponent&, TCloseAction&) {
    if (ModalResult() == mrOk) FormClose();
  };
  SetActiveControl(Title1);
}

void TRasDescrWnd::Fill() {
  using namespace rasdescrwnd;
  TFields f = FieldsOf(raster_);
  Fmt->SetCaption(f.Format);
  Etp->SetCaption(f.Stage);
  PicWidth->SetCaption(std::to_string(f.Width));
  PicHeight->SetCaption(std::to_string(f.Height));
  const TRasterTitleParts title = SplitRasterTitle(*f.Title);
  Title1->SetText(title.Designation);
  Title2->SetText(title.Description);
  if (*f.Acquisition == 0) *f.Acquisition = 1;
  // Codes 1 to 5 select items 0 to 4. A higher code selects nothing (-1), and FormClose then
  // leaves it in the header as it was.
  From->SetItemIndex(*f.Acquisition <= 5 ? *f.Acquisition - 1 : -1);
  Wpas->SetCaption(f.FitKind);
  DPI->SetValue(*f.Resolution);
  Err->SetCaption(*f.Error < 0 ? std::string("nieokreślony") : RealToStr(*f.Error, 2));
  Date->SetCaption(f.Date);
  Descr->SetText(*f.Remarks);
  RX1->SetValue(*f.X1);
  RY1->SetValue(*f.Y1);
  RX2->SetValue(*f.X2);
  RY2->SetValue(*f.Y2);
}

// X runs along the image height and Y along its width, which is why X2 is scaled by Height /
// Width. With Width 400, Height 600, X1 100, Y1 200 and Y2 500 a pixel is 300 / 400 = 0.75 wide,
// and X2 becomes 100 + 300 * 600 / 400 = 550. A zero Width would divide by zero, so X2 then equals
// X1.
void TRasDescrWnd::FormClose() {
  using namespace rasdescrwnd;
  // Fetches the pointers afresh, so none are kept while the window is open.
  TFields f = FieldsOf(raster_);
  *f.Title = JoinRasterTitle(Title1->Text(), Title2->Text());
  *f.Remarks = Cut(Descr->Text(), kRemarksLength);
  if (From->ItemIndex() >= 0) *f.Acquisition = static_cast<std::uint8_t>(From->ItemIndex() + 1);
  *f.Resolution = static_cast<std::uint16_t>(DPI->Value());
  // The title, remarks, acquisition and resolution are already stored here. With no coordinate
  // edited, the placement and the fit error keep their exact stored values and are not replaced by
  // what the edits show with two decimals.
  if (!placementChanged_) return;
  *f.X1 = RX1->Value();
  *f.Y1 = RY1->Value();
  *f.Y2 = RY2->Value();
  // Square pixels: the height in world units follows the width.
  *f.X2 = f.Width > 0 ? *f.X1 + (*f.Y2 - *f.Y1) * f.Height / f.Width : *f.X1;
  *f.Error = -1;
}

// Splits by position, not by a separator: "ABC", ten blanks and "Opis" give "ABC" and "Opis". Only
// the designation is trimmed; blanks within the description stay.
TRasterTitleParts SplitRasterTitle(const std::string& Title) {
  using namespace rasdescrwnd;
  const std::string title = Chars(Title);
  TRasterTitleParts parts;
  parts.Designation = Utf8(std::string(TrimBlanks(title.substr(0, std::min(title.size(), kDesignationLength)))));
  // A title of 13 characters or fewer is all designation, and the description stays empty.
  if (title.size() > kDesignationLength) parts.Description = Utf8(title.substr(kDesignationLength));
  return parts;
}

std::string JoinRasterTitle(const std::string& Designation, const std::string& Description) {
  using namespace rasdescrwnd;
  std::string designation = Chars(Designation);
  // The padding fixes where the description starts: a designation of 7 characters gets 6 blanks. A
  // longer one is not cut here, so callers must keep it within 13 characters for SplitRasterTitle
  // to find the same parts again; Title1 has that as its maximum length.
  if (designation.size() < kDesignationLength) designation.resize(kDesignationLength, ' ');
  return Cut(Utf8(designation) + Description, kTitleLength);
}

namespace rasdescrwnd {

class TDescriptionWindow final : public TRasterDescriptionWindowI {
public:
  // Each call makes a form of its own, so nothing carries over from one raster to the next.
  bool Edit(TRasterBase& Raster) override { return MakeForm<TRasDescrWnd>(Raster)->ShowModal() == mrOk; }
};

}  // namespace rasdescrwnd

TRasterDescriptionWindowI& RasterDescriptionWindow() {
  // Made on the first call, so it does not depend on the order in which static objects of
  // different source files are initialised. It holds no state, so one object serves all callers.
  static rasdescrwnd::TDescriptionWindow window;
  return window;
}
