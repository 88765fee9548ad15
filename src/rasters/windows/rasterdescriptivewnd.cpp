/*
 * Collects the parameters of a descriptive raster, with defaults and enabled controls that depend
 * on what the program can offer at that moment. ProgramDescriptiveSources gathers the marking
 * rectangle, its glyph and the triangulation check; the constructor takes them as a plain struct,
 * so the form can also be made with other sources. The click handlers copy the rectangle into the
 * corner fields, switch the file controls and fill in the file name. Closing with OK passes
 * through CheckParameters. The last folder travels from a static into the open dialog and back in
 * the destructor.
 */
#include "rasters/windows/rasterdescriptivewnd.h"

#include "controls/dialogbuttons.h"
#include "controls/edits/numedit.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/errors.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/fit/terrain.h"
#include "shell/document/mdichild.h"
#include "shell/frame/mainformimp.h"
#include "view/core/tvview.h"
#include "view/markers/markers.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterdescriptivewnd {

constexpr char kOpenTitle[] = "Podaj nazwę pliku z opisem terenu";
constexpr int kWidth = 440;
constexpr int kMargin = 8;

TFloatEdit* Number(TWinControl& Parent, const char* Name, int Left, int Top, int Width, int Decimals,
                   double Value) {
  auto* edit = Parent.Create<TFloatEdit>(&Parent, Name);
  edit->SetBounds(Left, Top, Width, 22);
  edit->SetPrecision(Decimals);
  edit->SetValue(Value);
  return edit;
}

// The 3 pixels centre a label 16 high beside an edit 22 high whose top is Top: (22 - 16) / 2.
TLabel* MakeCaption(TWinControl& Parent, const char* Name, const char* Text, int Left, int Top, int Width) {
  auto* label = Parent.Create<TLabel>(&Parent, Name);
  label->SetBounds(Left, Top + 3, Width, 16);
  label->SetCaption(Text);
  return label;
}

// Makes a labelled corner field: for Left 8 the label covers 8 to 36 and the edit 38 to 178, which
// leaves the second column free to start at 200. The label is named after the edit, "RX1" giving
// "RX1Label".
TFloatEdit* Coordinate(TWinControl& Parent, const char* Name, const char* Text, int Left, int Top) {
  auto* edit = Number(Parent, Name, Left + 30, Top, 140, 2, 0);
  MakeCaption(Parent, (std::string(Name) + "Label").c_str(), Text, Left, Top, 28)->SetFocusControl(edit);
  return edit;
}

}  // namespace rasterdescriptivewnd

// Each source is filled in on its own, so a missing main form or active document leaves null
// pointers, which the window accepts, while the triangulation check is still passed on.
TRasterDescriptiveSources ProgramDescriptiveSources() {
  TRasterDescriptiveSources sources;
  sources.TriangulationCheck = GetTrojkatyCheck();
  auto* main = dynamic_cast<TMainFormImp*>(Application().MainForm());
  if (main == nullptr) return sources;
  if (TMDIChild* document = main->ActiveMDIDocument()) sources.RectMarker = document->View().RectMarker();
  if (main->MarkRect != nullptr) sources.RectGlyph = main->MarkRect->Glyph();
  return sources;
}

std::string& RasterDescriptiveFolder() {
  static std::string folder;
  return folder;
}

TRasterDescriptiveWnd::TRasterDescriptiveWnd() : TRasterDescriptiveWnd(ProgramDescriptiveSources()) {}

// The marker pointer is kept for the life of the window, so the view that owns it must outlive the
// window. The glyph pointer is used only inside this constructor.
TRasterDescriptiveWnd::TRasterDescriptiveWnd(const TRasterDescriptiveSources& Sources)
    : rectMarker_(Sources.RectMarker) {
  using namespace rasterdescriptivewnd;
  SetCaption(kRasterDescriptiveCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kRasterDescriptiveHelpContext);
  SetClientWidth(kWidth);
  const int inner = kWidth - 2 * kMargin;

  int top = kMargin;
  PixelSizeLabel = MakeCaption(*this, "PixelSizeLabel", "&Wielkość kwadratu jednostkowego [m]:", kMargin, top, 280);
  PixelSize = Number(*this, "PixelSize", kMargin + 290, top, inner - 290, 2, 1.0);
  PixelSizeLabel->SetFocusControl(PixelSize);
  top += 22 + 6;
  PrecisionLabel = MakeCaption(*this, "PrecisionLabel", "&Rozdzielczość wielkości opisującej", kMargin, top, 280);
  Precision = Number(*this, "Precision", kMargin + 290, top, inner - 290, 6, 0.01);
  PrecisionLabel->SetFocusControl(Precision);
  top += 22 + kMargin;

  Coords = Create<TGroupBox>(this, "Coords");
  Coords->SetBounds(kMargin, top, inner, 86);
  Coords->SetCaption("Współrzędne rzeczywiste rastra (lewy dolny i prawy górny narożnik)");
  RX1 = Coordinate(*Coords, "RX1", "X&1:", 8, 22);
  RY1 = Coordinate(*Coords, "RY1", "&Y1:", 200, 22);
  RX2 = Coordinate(*Coords, "RX2", "&X2:", 8, 52);
  RY2 = Coordinate(*Coords, "RY2", "Y&2:", 200, 52);
  RectMarkCoord = Create<TSpeedButton>(Coords, "RectMarkCoord");
  // Placed at the right edge of the group, from 36 to 62 in height, so it stands midway beside the
  // two rows of fields, which span 22 to 74.
  RectMarkCoord->SetBounds(inner - 8 - 26, 36, 26, 26);
  RectMarkCoord->SetHint("Pobierz współrzędne z prostokąta zaznaczającego");
  RectMarkCoord->SetShowHint(true);
  RectMarkCoord->OnClick = [this](TComponent&) { RectMarkCoordClick(); };
  top += 86 + kMargin;

  Terrain = Create<TGroupBox>(this, "Terrain");
  Terrain->SetBounds(kMargin, top, inner, 104);
  Terrain->SetCaption("Opis terenu");
  FileZ = Terrain->Create<TRadioButton>(Terrain, "FileZ");
  FileZ->SetBounds(8, 20, inner - 16, 20);
  FileZ->SetCaption("&Opis wysokości z pliku:");
  LandFile = Terrain->Create<TEdit>(Terrain, "LandFile");
  LandFile->SetBounds(28, 44, inner - 28 - 8 - 104, 22);
  LandFileView = Terrain->Create<TButton>(Terrain, "LandFileView");
  LandFileView->SetBounds(inner - 8 - 96, 43, 96, 25);
  LandFileView->SetCaption("Przeglą&daj...");
  LandFileView->OnClick = [this](TComponent&) { LandFileViewClick(); };
  ContourLineZ = Terrain->Create<TRadioButton>(Terrain, "ContourLineZ");
  ContourLineZ->SetBounds(8, 74, inner - 16, 20);
  ContourLineZ->SetCaption("Opis wysokości z ostatnio wy&generowanych warstwic");
  top += 104 + kMargin;

  OkBtn = MakeOkButton(*this, kWidth - 3 * 96, top, 88);
  CancelBtn = MakeCancelButton(*this, kWidth - 2 * 96, top, 88);
  HelpBtn = MakeHelpButton(*this, kWidth - 96, top, 88);
  SetClientHeight(top + 25 + kMargin);

  OpenDialog = Create<TOpenDialog>(this, "OpenDialog");
  OpenDialog->SetTitle(kOpenTitle);
  OpenDialog->SetFilter(kTerrainFileFilter);
  OpenDialog->SetOptions(ofFileMustExist | ofHideReadOnly);
  // From here on the dialog's own InitialDir carries the folder; the shared one is not touched
  // again until the destructor.
  OpenDialog->SetInitialDir(RasterDescriptiveFolder());

  // The button serves only a view whose rectangle marks an area.
  const bool marked = rectMarker_ != nullptr && !rectMarker_->IsEmpty();
  if (marked && Sources.RectGlyph != nullptr) RectMarkCoord->SetGlyph(Sources.RectGlyph);
  RectMarkCoord->SetEnabled(marked);
  // Generated contour lines count as available only for a check above 0; at 0 or below the file
  // remains the one choice.
  ContourLineZ->SetEnabled(Sources.TriangulationCheck > 0);

  FileZ->OnClick = [this](TComponent&) { TerrainClick(); };
  ContourLineZ->OnClick = [this](TComponent&) { TerrainClick(); };
  FileZ->SetChecked(true);
  // The explicit call sets the file controls for the starting choice without relying on SetChecked
  // to raise OnClick.
  TerrainClick();

  // Only OK needs the values: Cancel leaves whatever was typed.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = CheckParameters();
  };
  SetActiveControl(PixelSize);
}

// Runs after Cancel too, so a folder browsed to is kept however the window was closed. With no
// file chosen it writes back the folder the constructor read. OpenDialog still exists here, as the
// form's base releases its controls after this body.
TRasterDescriptiveWnd::~TRasterDescriptiveWnd() { RasterDescriptiveFolder() = OpenDialog->InitialDir(); }

void TRasterDescriptiveWnd::RectMarkCoordClick() {
  // Tested again because the button's state was fixed at construction, while the marker is a live
  // object that may have become empty since.
  if (rectMarker_ == nullptr || rectMarker_->IsEmpty()) return;
  const TRealRect r = rectMarker_->GetRect();
  RX1->SetValue(r.Left);
  RY1->SetValue(r.Top);
  RX2->SetValue(r.Right);
  RY2->SetValue(r.Bottom);
}

void TRasterDescriptiveWnd::TerrainClick() {
  const bool fromFile = FileZ->Checked();
  LandFile->SetEnabled(fromFile);
  LandFileView->SetEnabled(fromFile);
}

void TRasterDescriptiveWnd::LandFileViewClick() {
  OpenDialog->SetFileName({});
  if (!OpenDialog->Execute()) return;
  LandFile->SetText(OpenDialog->FileName());
  // Makes the next browse in this window start in the same folder; the text in LandFile is not
  // consulted for it.
  OpenDialog->SetInitialDir(ExtractFileDir(OpenDialog->FileName()));
}

// Both values start at 0, so a text that does not convert fails the same test as a zero. With
// PixelSize "1" and an unreadable Precision, pixel is 1, precision stays 0 and the message
// appears.
bool TRasterDescriptiveWnd::CheckParameters() {
  double pixel = 0, precision = 0;
  try {
    pixel = PixelSize->Value();
    precision = Precision->Value();
  } catch (const EConvertError&) {
    // A text that is no number counts as no positive value.
  }
  if (pixel > 0 && precision > 0) return true;
  MessageBox(kNonPositiveParameter, "", MB_OK | MB_ICONERROR);
  return false;
}
