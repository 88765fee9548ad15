/*
 * Shows the descriptive fields of a raster as read-only text. InfoOf copies them from the header
 * of either raster kind into one TInfo, and the constructor lays out the rows, turns codes and
 * numbers into words through the small naming functions, and sets the labels. Everything is read
 * once while the window is built, so later changes of the raster do not appear in it. The raster
 * itself is never modified.
 */
#include "rasters/windows/rasterinfownd.h"

#include <cmath>
#include <string>

#include "controls/dialogbuttons.h"
#include "foundation/text/datetime.h"
#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "rasters/layers/raster.h"
#include "rasters/tiled/newraster.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterinfownd {

// Lengths in characters of the one-byte code page, not in UTF-8 bytes; the constructor cuts the
// title by them.
constexpr std::size_t kDesignationLength = 13;
constexpr std::size_t kTitleRestLength = 100;
constexpr int kCaptionWidth = 120;
constexpr int kValueLeft = 8 + kCaptionWidth + 8;
constexpr int kValueWidth = 340;
constexpr int kRow = 22;

// Indexed directly by the fit kind, from 0. FitKindName repeats the last index as a literal 6, so
// a longer table needs that bound raised too.
const char* const kFitKinds[] = {"brak",      "narożniki sekcji",  "dowolne punkty",
                                 "precyzyjne", "afiniczne",        "ortofotograficzne",
                                 "ortofotograficzne uproszczone"};
// Codes start at 1 here, so entry 0 belongs to code 1; AcquisitionName does the shift and holds
// the bound 5.
const char* const kAcquisitions[] = {"z pierworysu", "z odbitki, skaner stołowy", "z odbitki, skaner bębnowy",
                                     "z innego, skaner stołowy", "z innego, skaner bębnowy"};

// A caption on the left of row Top and its value label on the right.
TLabel* Row(TForm& Form, const char* Name, const char* Text, int Top) {
  auto* caption = Form.Create<TLabel>(&Form, std::string(Name) + "Label");
  caption->SetBounds(8, Top, kCaptionWidth, 16);
  caption->SetCaption(Text);
  auto* value = Form.Create<TLabel>(&Form, Name);
  value->SetBounds(kValueLeft, Top, kValueWidth, 16);
  return value;
}

// The fields the window shows, of either raster kind.
struct TInfo {
  std::string Format, Title, Date, Remarks;
  std::int32_t Resolution = 0, Acquisition = 0, FitKind = -1;
  // The starting -1 values stand for nothing known: a fit kind of -1 is named by an empty text and
  // a negative accuracy reads "nieokreslona".
  double Accuracy = -1;
};

// False for a raster that is neither kind, with Info left at its defaults. The two headers name
// some fields differently (Title and Name, MeanError and Quality) and pack their dates
// differently, hence a separate date function for each.
bool InfoOf(TRasterBase& Raster, TInfo& Info) {
  if (auto* old = dynamic_cast<TRaster*>(&Raster)) {
    const tvr::TTvrHeader& h = old->Header();
    Info.Format = "TVR";
    Info.Title = h.Title;
    Info.Date = h.Date == 0 ? std::string() : tvr::DateWordToText(h.Date);
    Info.Remarks = h.Remarks;
    Info.Resolution = h.Resolution;
    Info.Acquisition = h.Acquisition;
    Info.FitKind = h.FitKind;
    Info.Accuracy = h.MeanError;
    return true;
  }
  if (auto* tiled = dynamic_cast<TNewRaster*>(&Raster)) {
    const tvn::TTvnHeader& h = tiled->Header;
    Info.Format = TiledFormatName(h.BitsPerPixel);
    Info.Title = h.Name;
    // 0 is no date (as for an old raster), not the first day of 1980.
    Info.Date = h.Date == 0 ? std::string() : PackedDateToStr(h.Date);
    Info.Remarks = h.Remarks;
    Info.Resolution = h.Resolution;
    Info.Acquisition = h.Acquisition;
    Info.FitKind = h.FitKind;
    Info.Accuracy = h.Quality;
    return true;
  }
  return false;
}

}  // namespace rasterinfownd

std::string FitKindName(std::int32_t Kind) {
  using namespace rasterinfownd;
  // The range is checked first because the kind comes from the raster's header and may be any
  // number; 7 or -1 gives an empty text instead of a read outside the table.
  return Kind >= 0 && Kind <= 6 ? kFitKinds[Kind] : "";
}

std::string AcquisitionName(std::int32_t Code) {
  using namespace rasterinfownd;
  // Code 2 gives entry 1, "z odbitki, skaner stołowy"; code 0 gives an empty text.
  return Code >= 1 && Code <= 5 ? kAcquisitions[Code - 1] : "";
}

std::string AccuracyText(double Accuracy) {
  // NaN needs its own test, since comparing it with 0 is false and it would go on to be formatted
  // as a number.
  if (Accuracy < 0 || std::isnan(Accuracy)) return "nieokreslona";
  // Two decimals: never narrower than the width 4 of the stored form.
  return RealToStr(Accuracy, 2);
}

// A depth outside the three listed still gets the plain format name, so the row is not left empty.
std::string TiledFormatName(std::int32_t BitsPerPixel) {
  switch (BitsPerPixel) {
    case 1:
      return "TVN (2 kolory)";
    case 8:
      return "TVN (256 kolorów)";
    case 24:
      return "TVN (16M kolorów)";
    default:
      return "TVN";
  }
}

TRasterInfoWnd::TRasterInfoWnd(TRasterBase& Raster) {
  using namespace rasterinfownd;
  SetCaption(kRasterInfoCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kValueLeft + kValueWidth + 8);

  // Each row advances top before using it, so rows follow the order of these statements: 8, 30, 52
  // and so on to 206 for the description. A row put in between moves the ones below it, the button
  // and the window's height along.
  int top = 8;
  Fmt = Row(*this, "Fmt", "Format pliku:", top);
  Title1 = Row(*this, "Title1", "Tytuł:", top += kRow);
  // The second title line has no caption of its own, so it is made without Row and only lines up
  // with the value column.
  Title2 = Create<TLabel>(this, "Title2");
  Title2->SetBounds(kValueLeft, top += kRow, kValueWidth, 16);
  FileName = Row(*this, "FileName", "Nazwa pliku:", top += kRow);
  Date = Row(*this, "Date", "Data skaningu:", top += kRow);
  DPI = Row(*this, "DPI", "DPI:", top += kRow);
  From = Row(*this, "From", "Pozyskanie:", top += kRow);
  Wpas = Row(*this, "Wpas", "Wpasowanie:", top += kRow);
  Accuracy = Row(*this, "Accuracy", "Dokładność [m]:", top += kRow);
  Description = Row(*this, "Description", "Opis:", top += kRow);
  top += kRow + 8;
  OkBtn = MakeOkButton(*this, (ClientWidth() - 88) / 2, top, 88);
  // The only button: Escape closes the window too.
  OkBtn->SetCancel(true);
  SetClientHeight(top + 25 + 8);

  TInfo info;
  if (InfoOf(Raster, info)) {
    Fmt->SetCaption(info.Format);
    // The designation and the rest counted in stored characters.
    const std::string title = Utf8ToCp1250(info.Title);
    // Cutting in the one-byte code page keeps a letter such as "ł", two bytes in UTF-8, from being
    // split. A title of 20 characters shows 13 here and 7 on the next line; characters after the
    // 113th are not shown.
    Title1->SetCaption(Cp1250ToUtf8(title.substr(0, std::min(title.size(), kDesignationLength))));
    Title2->SetCaption(title.size() > kDesignationLength
                           ? Cp1250ToUtf8(title.substr(kDesignationLength, kTitleRestLength))
                           : std::string());
    Date->SetCaption(info.Date);
    DPI->SetCaption(std::to_string(info.Resolution));
    From->SetCaption(AcquisitionName(info.Acquisition));
    Wpas->SetCaption(FitKindName(info.FitKind));
    Accuracy->SetCaption(AccuracyText(info.Accuracy));
    Description->SetCaption(info.Remarks);
  }
  // Outside the condition, because the file name comes from the base class: for another kind of
  // raster it is the one value filled in.
  FileName->SetCaption(Raster.FileName);
  SetActiveControl(OkBtn);
}

void ShowRasterInfoWnd(TRasterBase& Raster) { MakeForm<TRasterInfoWnd>(Raster)->ShowModal(); }
