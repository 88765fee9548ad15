/*
 * Reads and changes the frame of a raster through edit texts, and offers the choice of a corner to
 * pick. In the first window the numbers go from the raster's header through ReadFrame into the
 * four edits, may be replaced there from a sheet designation, and come back through StoredValue
 * when the window closes with OK. Until then the raster is untouched, since both the typing and
 * SetCoordinatesClick alter only text. The second window holds no raster at all: its caller reads
 * the modal result and then Corner().
 */
#include "rasters/windows/rasterfitwnd.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/errors.h"
#include "foundation/geometry/extent.h"
#include "foundation/storage/real48.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/layers/raster.h"
#include "rasters/tiled/newraster.h"
#include "shell/document/mdichild.h"
#include "shell/frame/mainform.h"
#include "shell/frame/programsections.h"
#include "view/core/tvview.h"
#include "view/fit/pointsfit.h"
#include "view/sheets/sections.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterfitwnd {

// One box style for both error messages, the unknown designation and the value that cannot be
// kept.
constexpr unsigned kStop = MB_OK | MB_ICONERROR;

// The frame of the raster as minimum and maximum X and Y; false for a kind
// without a frame of its own.
bool ReadFrame(TRasterBase& Raster, TExtent& Frame) {
  // The header may hold its two corners in either order, so each axis is sorted here: FrameX1 =
  // 500 and FrameX2 = 200 give MinX 200 and MaxX 500. TExtent is filled by position, as MinX,
  // MaxX, MinY, MaxY; swapping the middle two would mix the axes.
  if (auto* old = dynamic_cast<TRaster*>(&Raster)) {
    const tvr::TTvrHeader& h = old->Header();
    Frame = TExtent{std::min(h.FrameX1, h.FrameX2), std::max(h.FrameX1, h.FrameX2), std::min(h.FrameY1, h.FrameY2),
                    std::max(h.FrameY1, h.FrameY2)};
    return true;
  }
  if (auto* tiled = dynamic_cast<TNewRaster*>(&Raster)) {
    const tvn::TTvnHeader& h = tiled->Header;
    Frame = TExtent{std::min(h.X1, h.X2), std::max(h.X1, h.X2), std::min(h.Y1, h.Y2), std::max(h.Y1, h.Y2)};
    return true;
  }
  // Frame is left as the caller passed it, so the answer must be tested before it is used.
  return false;
}

// The value as the raster keeps it: an old raster's 6-byte real (the value
// it will be saved as), a tiled raster's double. False when the text is no
// number or the value cannot be kept (not finite, beyond a 6-byte real).
bool StoredValue(TRasterBase& Raster, const std::string& Text, double& Value) {
  // The finiteness test comes before the raster kind is looked at, so infinity and NaN are refused
  // for a tiled raster as well. Value may already be overwritten when the answer is false.
  if (!TryStrToReal(Text, Value) || !std::isfinite(Value)) return false;
  if (dynamic_cast<TRaster*>(&Raster) == nullptr) return true;
  try {
    // Going to six bytes and back drops the digits the short form cannot hold, so the header in
    // memory has the same number as a saved one. A value such as 1e39 is beyond the range of that
    // form (about 1.7e38): the conversion throws, and the catch turns this into a plain refusal. A
    // tiled raster would keep the same value.
    Value = Real48ToDouble(DoubleToReal48(Value));
  } catch (const EConvertError&) {
    return false;
  }
  return true;
}

// Makes one labelled edit inside Parent and hands the label back through Label. The edit starts 30
// to the right of the label, whose width of 28 leaves a gap of 2. Tying the label to the edit
// makes the "&" key of the caption move the focus there.
TEdit* Coordinate(TWinControl& Parent, const char* Name, const char* Caption, int Left, int Top, TLabel*& Label) {
  auto* edit = Parent.Create<TEdit>(&Parent, Name);
  edit->SetBounds(Left + 30, Top, 150, 22);
  Label = Parent.Create<TLabel>(&Parent, (std::string(Name) + "Label").c_str());
  Label->SetBounds(Left, Top + 3, 28, 16);
  Label->SetCaption(Caption);
  Label->SetFocusControl(edit);
  return edit;
}

}  // namespace rasterfitwnd

// --- TRasterFit ------------------------------------------------------------------

TRasterFit::TRasterFit(TComponent* Owner, TRasterBase& Raster, TLocalSections* Sections)
    : raster_(Raster), sections_(Sections), decimals_(FitPointDecimals()) {
  using namespace rasterfitwnd;
  (void)Owner;
  SetCaption(kRasterFitCaption);
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(410);

  GroupBox1 = Create<TGroupBox>(this, "GroupBox1");
  GroupBox1->SetBounds(8, 8, 394, 86);
  GroupBox1->SetCaption("Współrzędne (lewy dolny i prawy górny narożnik)");
  XX1 = Coordinate(*GroupBox1, "XX1", "X&1:", 10, 22, XX1Label);
  YY1 = Coordinate(*GroupBox1, "YY1", "&Y1:", 200, 22, YY1Label);
  XX2 = Coordinate(*GroupBox1, "XX2", "&X2:", 10, 54, XX2Label);
  YY2 = Coordinate(*GroupBox1, "YY2", "Y&2:", 200, 54, YY2Label);

  SectionLabel = Create<TLabel>(this, "SectionLabel");
  SectionLabel->SetBounds(8, 107, 130, 16);
  SectionLabel->SetCaption("na podstawie &godła:");
  Section = Create<TEdit>(this, "Section");
  Section->SetBounds(138, 104, 120, 22);
  SectionLabel->SetFocusControl(Section);
  SetCoordinates = Create<TButton>(this, "SetCoordinates");
  SetCoordinates->SetBounds(266, 102, 136, 26);
  SetCoordinates->SetCaption("U&stal współrzędne");
  SetCoordinates->OnClick = [this](TComponent&) { SetCoordinatesClick(); };

  OkBtn = Create<TBitBtn>(this, "OkBtn");
  OkBtn->SetKind(TBitBtnKind::OK);
  OkBtn->SetBounds(8, 140, 120, 27);
  CancelBtn = Create<TBitBtn>(this, "CancelBtn");
  CancelBtn->SetKind(TBitBtnKind::Cancel);
  CancelBtn->SetBounds(145, 140, 120, 27);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetCaption("&Pomoc");
  HelpBtn->SetBounds(282, 140, 120, 27);
  SetClientHeight(176);

  TExtent frame;
  // For a raster of another kind the four edits are simply not filled in.
  if (ReadFrame(Raster, frame)) {
    XX1->SetText(RealToStr(frame.MinX, decimals_));
    XX2->SetText(RealToStr(frame.MaxX, decimals_));
    YY1->SetText(RealToStr(frame.MinY, decimals_));
    YY2->SetText(RealToStr(frame.MaxY, decimals_));
  }
  // The raster's name is only a first proposal for the designation; nothing is looked up until the
  // button is pressed.
  Section->SetText(std::string(TrimBlanks(Raster.GetName())));

  // The check hangs on closing rather than on the OK button, because only the close action can
  // still keep the window open.
  OnClose = [this](TComponent&, TCloseAction& Action) { FormClose(Action); };
  SetActiveControl(XX1);
}

// Defined here, where TSections is a complete type: the header only declares that class, and the
// unique_ptr to it could not be destroyed there.
TRasterFit::~TRasterFit() = default;

void TRasterFit::SetCoordinatesClick() {
  // The sections are looked for on the first press and kept for later ones. ownSections_ is handed
  // over so that sections made just for this window live as long as it does. Without a main form
  // the pointer stays null and the press ends in the same message as an unknown designation.
  if (sections_ == nullptr) {
    // The active document's view's sections, else the program's.
    auto* main = dynamic_cast<TMainForm*>(Application().MainForm());
    TMDIChild* document = main != nullptr ? main->ActiveMDIDocument() : nullptr;
    if (main != nullptr) sections_ = &SectionsFor(*main, document != nullptr ? &document->View() : nullptr, ownSections_);
  }
  TExtent extent;
  if (sections_ == nullptr || !sections_->GetSectionExtent(Section->Text(), extent)) {
    MessageBox(kBadDesignation, "", rasterfitwnd::kStop);
    return;
  }
  XX1->SetText(RealToStr(extent.MinX, decimals_));
  XX2->SetText(RealToStr(extent.MaxX, decimals_));
  YY1->SetText(RealToStr(extent.MinY, decimals_));
  YY2->SetText(RealToStr(extent.MaxY, decimals_));
}

void TRasterFit::FormClose(TCloseAction& Action) {
  // Cancel and every other way of closing skip the checks, so a faulty text never stops the user
  // from leaving.
  if (ModalResult() != mrOk) return;
  double values[4] = {};
  // The order X1, X2, Y1, Y2 is shared with the indices of values below; change both together.
  TEdit* const edits[4] = {XX1, XX2, YY1, YY2};
  for (int i = 0; i < 4; ++i) {
    if (rasterfitwnd::StoredValue(raster_, edits[i]->Text(), values[i])) continue;
    MessageBox(kBadFitValue, "", rasterfitwnd::kStop);
    edits[i]->SelectAll();
    SetActiveControl(edits[i]);
    Action = TCloseAction::None;
    return;
  }
  // Reached only after all four conversions, so a bad last value cannot leave the frame half
  // changed. The numbers go in as typed, without the sorting that ReadFrame does.
  if (auto* old = dynamic_cast<TRaster*>(&raster_)) {
    tvr::TTvrHeader& h = old->Header();
    h.FrameX1 = values[0];
    h.FrameX2 = values[1];
    h.FrameY1 = values[2];
    h.FrameY2 = values[3];
  } else if (auto* tiled = dynamic_cast<TNewRaster*>(&raster_)) {
    tvn::TTvnHeader& h = tiled->Header;
    h.X1 = values[0];
    h.X2 = values[1];
    h.Y1 = values[2];
    h.Y2 = values[3];
  }
}

// --- TRasterFitCorners -------------------------------------------------------------

TRasterFitCorners::TRasterFitCorners(TComponent* Owner, bool FitAllowed) {
  (void)Owner;
  SetCaption(kRasterFitCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(300);

  Corners = Create<TRadioGroup>(this, "Corners");
  Corners->SetBounds(8, 8, 284, 76);
  Corners->SetCaption("Wskaż narożnik");
  Corners->SetColumns(2);
  // Corner() derives its number from the position in this list, so a new order here would silently
  // change which corner is meant.
  for (const char* item : {"&Lewy dolny", "L&ewy górny", "&Prawy górny", "P&rawy dolny"}) Corners->Items().Add(item);
  Corners->SetItemIndex(0);

  OkBtn = Create<TBitBtn>(this, "OkBtn");
  OkBtn->SetKind(TBitBtnKind::OK);
  OkBtn->SetBounds(8, 94, 88, 27);
  CancelBtn = Create<TBitBtn>(this, "CancelBtn");
  CancelBtn->SetKind(TBitBtnKind::Cancel);
  CancelBtn->SetBounds(106, 94, 88, 27);
  Fit = Create<TBitBtn>(this, "Fit");
  Fit->SetCaption("&Wpasuj");
  // A result of its own lets the caller tell this button from OK and from Cancel after the modal
  // run.
  Fit->SetModalResult(kMrFit);
  Fit->SetBounds(204, 94, 88, 27);
  Fit->SetEnabled(FitAllowed);
  SetClientHeight(130);
  SetActiveControl(Corners);
}

// The list counts from 0 and the corners from 1: item 2, the upper right, gives 3. The clamp turns
// an index of -1, no item selected, into corner 1.
int TRasterFitCorners::Corner() const { return std::clamp(Corners->ItemIndex(), 0, 3) + 1; }
