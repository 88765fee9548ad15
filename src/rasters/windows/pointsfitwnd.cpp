/*
 * Extends the fit-point window with a button that closes it for fitting and, for the orthophoto
 * kind, with a source of terrain heights. The raster supplies the error value, and the enabling of
 * fitting ends at the Fit button. In the orthophoto window the terrain controls drop land_ when
 * they change, and CheckLandDescription builds it again when heights or a fit are asked for. The
 * inputs pass from one window to the next through a single static record. Each constructor must
 * finish its controls before it calls Start.
 */
#include "rasters/windows/pointsfitwnd.h"

#include <iterator>
#include <utility>

#include "controls/edits/numedit.h"
#include "foundation/errors.h"
#include "foundation/storage/headerreader.h"
#include "foundation/text/numtext.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/fit/terrain.h"
#include "rasters/layers/rasterbase.h"
#include "rasters/windows/rasterdescriptivewnd.h"
#include "ui/viewer.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace pointsfitwnd {

constexpr char kOpenTitle[] = "Podaj nazwę pliku z opisem terenu";

// The caption and help context of a points fit of Kind; false: the base's.
bool KindCaption(std::uint8_t Kind, const char*& Caption, int& HelpContext) {
  switch (Kind) {
    case kPointsFitAffine: Caption = "Wpasowanie afiniczne"; HelpContext = 63521; return true;
    case kPointsFitSimpleOrtho: Caption = "Wpasowanie ortofotograficzne uproszczone"; HelpContext = 63532; return true;
    case kPointsFitShift: Caption = "Przesunięcie rastra"; HelpContext = 63531; return true;
    default: return false;
  }
}

// The terrain description of the file Name by its header's "Typ"; a value
// that is no type number is a wrong type.
std::unique_ptr<TOrtoLandDescr> ReadTerrainFile(const std::string& Name) {
  const std::string path = ResolvePath(Name);
  const TTextHeaderReader header(path);
  std::string text;
  if (!header.GetValue("Typ", text)) throw Exception(kOrthoNoFileType);
  std::int32_t type = 0;
  // Type 0 matches no case below, so unreadable text ends in the wrong-type error, while a missing
  // entry has its own message above.
  if (!TryStrToInt(text, type)) type = 0;
  switch (type) {
    // The header reader lives only until this function returns, so a description may use it only
    // while being constructed.
    case 1: return std::make_unique<TOrtoSquare1>(header, path);
    case 2: return std::make_unique<TOrtoSquare2>(header, path);
    case 3: return std::make_unique<TOrtoSquare3>(path);
    case 4: return std::make_unique<TOrtoTriangle>(path);
    default: throw Exception(kOrthoBadFileType);
  }
}

// The orthophoto table: the columns and their widths.
constexpr int kColName = 0;
constexpr int kColX = 1;
constexpr int kColY = 2;
constexpr int kColZ = 3;
constexpr int kColActive = 4;
constexpr int kColPointed = 5;
constexpr int kColResidual = 6;
// Titles and widths follow the kCol numbers. A new column needs an entry in both arrays and a cell
// in FillRow; the column count is taken from the widths.
constexpr const char* kOrthoTitles[] = {"Opis", "Wsp. X", "Wsp. Y", "Wsp. Z", "Wybr.", "Wskaz.", "Delta L"};
constexpr int kOrthoWidths[] = {104, 106, 106, 72, 44, 48, 54};

// The terrain choices as remembered.
constexpr std::int32_t kChoicePermanent = 0;
constexpr std::int32_t kChoiceFile = 1;
constexpr std::int32_t kChoiceContours = 2;

}  // namespace pointsfitwnd

// --- TPointsFitWnd -----------------------------------------------------------------

TPointsFitWnd::TPointsFitWnd(TComponent* Owner, TPointFitList& Points, std::uint8_t Kind, TRasterBase& Raster)
    : TPointsFitWnd(Owner, Points, Kind, Raster, TNoStart{}) {
  // Comes after the delegated constructor because EnableAccept dereferences Fit, which has to
  // exist by then.
  Start();
}

// Does everything but Start, which is left to the derived constructor. During this constructor
// virtual calls still resolve to this class, so the orthophoto window's own titles, rows and
// minimum would not be used.
TPointsFitWnd::TPointsFitWnd(TComponent* Owner, TPointFitList& Points, std::uint8_t Kind, TRasterBase& Raster,
                             TNoStart)
    : TPointsFitWndBase(Owner, Points, Kind), raster_(Raster) {
  const char* caption = nullptr;
  int help = 0;
  if (pointsfitwnd::KindCaption(Kind, caption, help)) {
    SetCaption(caption);
    SetHelpContext(help);
  }
  // Picking the points on the raster is always offered.
  BitBtn1->SetEnabled(true);

  // In the room the base leaves after its own buttons.
  Fit = Create<TSpeedButton>(Panel1, "Fit");
  // Six places of 30 pixels lie to the left, which puts the button at 184.
  Fit->SetBounds(4 + 6 * 30, 4, 28, 28);
  Fit->SetCaption("&W");
  Fit->SetHint("Wpasuj");
  Fit->SetShowHint(true);
  // Stays off until EnableAccept turns it on.
  Fit->SetEnabled(false);
  // FitClick is virtual, so in the orthophoto window this click prepares the terrain first.
  Fit->OnClick = [this](TComponent&) { FitClick(); };
}

TPointsFitWnd::~TPointsFitWnd() = default;

void TPointsFitWnd::FitClick() { SetModalResult(kMrFit); }

// Null tells the caller that this kind of fit has no terrain.
TOrtoLandDescr* TPointsFitWnd::LandDescription() { return nullptr; }

std::unique_ptr<TOrtoLandDescr> TPointsFitWnd::TakeLandDescription() { return nullptr; }

double TPointsFitWnd::Evaluate() { return raster_.ApplyFit(Points(), Kind()); }

void TPointsFitWnd::EnableAccept(bool Enabled) { Fit->SetEnabled(Enabled); }

// --- TPointsOrtoFitWnd ---------------------------------------------------------------

TOrthoTerrainInputs& LastOrthoTerrainInputs() {
  static TOrthoTerrainInputs inputs;
  return inputs;
}

// The check is read once, when the window is made; the contour choice is not enabled or disabled
// again while the window is open.
TOrthoFitSources ProgramOrthoFitSources() { return TOrthoFitSources{GetTrojkatyCheck()}; }

TPointsOrtoFitWnd::TPointsOrtoFitWnd(TComponent* Owner, TPointFitList& Points, TRasterBase& Raster)
    : TPointsOrtoFitWnd(Owner, Points, Raster, ProgramOrthoFitSources()) {}

TPointsOrtoFitWnd::TPointsOrtoFitWnd(TComponent* Owner, TPointFitList& Points, TRasterBase& Raster,
                                     const TOrthoFitSources& Sources)
    : TPointsFitWnd(Owner, Points, kPointsFitOrtho, Raster, TNoStart{}) {
  using namespace pointsfitwnd;
  SetCaption("Wpasowanie ortofotograficzne");
  SetHelpContext(kHelpContextOrtho);

  Viewer->SetColCount(static_cast<int>(std::size(kOrthoWidths)));
  for (int c = 0; c < static_cast<int>(std::size(kOrthoWidths)); ++c) Viewer->SetColWidths(c, kOrthoWidths[c]);

  // The terrain between the point buttons and the window's buttons.
  constexpr int kTerrainTop = 280;
  constexpr int kTerrainHeight = 108;
  TerrainBox = Create<TGroupBox>(this, "TerrainBox");
  TerrainBox->SetBounds(8, kTerrainTop, 544, kTerrainHeight);
  TerrainBox->SetCaption("Opis terenu");
  PermanentZ = Create<TRadioButton>(TerrainBox, "PermanentZ");
  PermanentZ->SetBounds(10, 22, 150, 20);
  PermanentZ->SetCaption("&Stała wysokość");
  Z = Create<TFloatEdit>(TerrainBox, "Z");
  Z->SetBounds(164, 21, 100, 22);
  Z->SetPrecision(2);
  Z->SetValue(0);
  SetZBtn = Create<TButton>(TerrainBox, "SetZBtn");
  SetZBtn->SetBounds(334, 19, 200, 26);
  SetZBtn->SetCaption("&Ustal wys. punktów wpas.");
  VariableZ = Create<TRadioButton>(TerrainBox, "VariableZ");
  VariableZ->SetBounds(10, 52, 150, 20);
  VariableZ->SetCaption("Opis wysokości z p&liku:");
  DescrFile = Create<TEdit>(TerrainBox, "DescrFile");
  DescrFile->SetBounds(164, 51, 270, 22);
  DescrFileButton = Create<TButton>(TerrainBox, "DescrFileButton");
  DescrFileButton->SetBounds(438, 49, 96, 26);
  DescrFileButton->SetCaption("Prze&glądaj...");
  ContourLineZ = Create<TRadioButton>(TerrainBox, "ContourLineZ");
  ContourLineZ->SetBounds(10, 80, 524, 20);
  ContourLineZ->SetCaption("Opis wysokości z ostatnio wygenerowanych wa&rstwic");

  constexpr int kButtonsTop = kTerrainTop + kTerrainHeight + 10;
  // The base's buttons keep their left edge and size and only move below the terrain box, to 280 +
  // 108 + 10 = 398.
  for (TBitBtn* b : {BitBtn1, BitBtn2, BitBtn4}) b->SetBounds(b->Left(), kButtonsTop, b->Width(), b->Height());
  SetClientHeight(kButtonsTop + 27 + 9);

  DescrDialog = Create<TOpenDialog>(this, "DescrDialog");
  DescrDialog->SetTitle(kOpenTitle);
  DescrDialog->SetFilter(kTerrainFileFilter);
  DescrDialog->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);

  // The remembered inputs; the contour lines only while the library has
  // triangles.
  const TOrthoTerrainInputs& last = LastOrthoTerrainInputs();
  ContourLineZ->SetEnabled(Sources.TriangulationCheck != 0);
  std::int32_t choice = last.Choice;
  // Only the local choice falls back to the constant height. The remembered one still says contour
  // lines until this window closes with a result other than Cancel.
  if (choice == kChoiceContours && !ContourLineZ->Enabled()) choice = kChoicePermanent;
  Z->SetValue(last.Z);
  DescrFile->SetText(last.FileName);
  for (TRadioButton* b : {PermanentZ, VariableZ, ContourLineZ}) b->OnClick = [this](TComponent&) { TerrainClick(); };
  switch (choice) {
    case kChoiceFile: VariableZ->SetChecked(true); break;
    case kChoiceContours: ContourLineZ->SetChecked(true); break;
    default: PermanentZ->SetChecked(true); break;
  }
  // Called directly so that the enabled inputs match the restored choice, whether or not
  // SetChecked raises a click.
  TerrainClick();

  // The height and the file name feed the description, so an edit of either makes the old one
  // stale.
  Z->OnChange = [this](TComponent&) { land_.reset(); };
  DescrFile->OnChange = [this](TComponent&) { land_.reset(); };
  DescrFileButton->OnClick = [this](TComponent&) { DescrFileButtonClick(); };
  SetZBtn->OnClick = [this](TComponent&) { SetZBtnClick(); };
  OnClose = [this](TComponent&, TCloseAction& Action) { FormClose(Action); };

  // Last, when the controls and the seven columns exist and the virtual calls already reach this
  // class.
  Start();
}

// Defined here because the header only declares TOrtoLandDescr, and destroying land_ needs the
// complete type.
TPointsOrtoFitWnd::~TPointsOrtoFitWnd() = default;

void TPointsOrtoFitWnd::SetTitles() {
  for (int c = 0; c < static_cast<int>(std::size(pointsfitwnd::kOrthoTitles)); ++c)
    Viewer->SetCells(c, 0, pointsfitwnd::kOrthoTitles[c]);
}

std::int32_t TPointsOrtoFitWnd::MinPoints() const { return 6; }

void TPointsOrtoFitWnd::FillRow(std::int32_t Row, const TPointFit& Point, bool ResidualOnly) {
  using namespace pointsfitwnd;
  const std::int32_t decimals = Decimals();
  // Rewrites the one cell that depends on the fit and leaves the point's own data as shown.
  if (ResidualOnly) {
    Viewer->SetCells(kColResidual, Row, RealToStr(Point.Residual, decimals));
    return;
  }
  Viewer->SetCells(kColName, Row, Point.Name);
  Viewer->SetCells(kColX, Row, RealToStr(Point.X, decimals));
  Viewer->SetCells(kColY, Row, RealToStr(Point.Y, decimals));
  Viewer->SetCells(kColZ, Row, RealToStr(Point.Z, decimals));
  Viewer->SetCells(kColActive, Row, Point.Active ? "Tak" : "Nie");
  Viewer->SetCells(kColPointed, Row, Point.Pointed ? "Tak" : "Nie");
  // A full fill shows 0 and not Point.Residual; the real value appears with a ResidualOnly call.
  Viewer->SetCells(kColResidual, Row, "0");
}

// With the contour lines chosen, both the height and the file inputs are disabled, as that choice
// needs neither.
void TPointsOrtoFitWnd::TerrainClick() {
  const bool fromFile = VariableZ->Checked();
  DescrFile->SetEnabled(fromFile);
  DescrFileButton->SetEnabled(fromFile);
  Z->SetEnabled(PermanentZ->Checked());
  land_.reset();
}

void TPointsOrtoFitWnd::DescrFileButtonClick() {
  DescrDialog->SetInitialDir(ExtractFileDir(DescrFile->Text()));
  DescrDialog->SetFileName({});
  // Cancelling the dialog keeps both the file name and a description already made.
  if (!DescrDialog->Execute()) return;
  DescrFile->SetText(DescrDialog->FileName());
  // Needed when the same name is chosen again: the text may not change, yet the file should be
  // read anew.
  land_.reset();
}

void TPointsOrtoFitWnd::CheckLandDescription() {
  // An existing description is reused as it is, so a terrain file changed on disk is not read
  // again until an input drops land_.
  if (land_ != nullptr) return;
  const THourGlassScope hourglass;
  if (PermanentZ->Checked()) {
    land_ = std::make_unique<TOrtoPermanentZ>(Z->Value());
  } else if (VariableZ->Checked()) {
    const std::string name = DescrFile->Text();
    if (name.empty()) throw Exception(kOrthoNoFileName);
    // If reading throws, land_ stays null and the next click tries again.
    land_ = pointsfitwnd::ReadTerrainFile(name);
  } else {
    // The contour lines generated last.
    land_ = std::make_unique<TOrtoTriangle>(std::string_view());
  }
}

void TPointsOrtoFitWnd::FitClick() {
  // Comes first so that a window closed with kMrFit has a description for the caller to take.
  CheckLandDescription();
  SetModalResult(kMrFit);
}

void TPointsOrtoFitWnd::SetZBtnClick() {
  CheckLandDescription();
  // GetZ is given Y before X; keep that order. The heights are written into the points themselves,
  // not only into the table.
  for (auto& point : Points()) point->Z = land_->GetZ(point->Y, point->X);
  ShowPoints();
}

void TPointsOrtoFitWnd::FormClose(TCloseAction& Action) {
  (void)Action;
  // Cancel leaves the remembered inputs as the previous window stored them.
  if (ModalResult() == mrCancel) return;
  TOrthoTerrainInputs& last = LastOrthoTerrainInputs();
  last.Choice = VariableZ->Checked() ? pointsfitwnd::kChoiceFile
                : ContourLineZ->Checked() ? pointsfitwnd::kChoiceContours
                                          : pointsfitwnd::kChoicePermanent;
  double z = 0;
  // Text that is no number keeps the height remembered before, while the choice and the file name
  // are still stored.
  if (TryStrToReal(Z->Text(), z)) last.Z = z;
  last.FileName = DescrFile->Text();
}

// The pointer is borrowed: it ends with the next change of a terrain input, with
// TakeLandDescription followed by the new owner's release, or with the window.
TOrtoLandDescr* TPointsOrtoFitWnd::LandDescription() { return land_.get(); }

// Leaves land_ null, so LandDescription then returns null and a later CheckLandDescription would
// build a new one.
std::unique_ptr<TOrtoLandDescr> TPointsOrtoFitWnd::TakeLandDescription() { return std::move(land_); }
