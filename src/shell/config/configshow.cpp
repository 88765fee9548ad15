/*
 * Fills three option pages of its own and adds controls to three panels the dialog already has,
 * then copies values between these controls and a TConfig record. The constructor creates the
 * controls; afterwards the Load methods show a record and the Save methods read it back, one group
 * of settings at a time. A grid scale or JPEG priority that isn't on offer comes up unselected on
 * load and is left as stored on save. The scales offered depend on the sheet sections of the
 * active document or, without one, of the program.
 */
#include "shell/config/configshow.h"

#include <algorithm>
#include <initializer_list>

#include "controls/edits/kbedit.h"
#include "foundation/text/numtext.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/trackbar.h"
#include "shell/config/configdialog.h"
#include "shell/frame/mainform.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/programsections.h"
#include "view/sheets/sections.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

// The kit sizes a label for a short caption; a page's label reaches to the
// control beside it (Right) so that its whole caption shows.
TLabel* Fit(TLabel* Label, int Right) {
  // A label at 8 with Right 336 becomes 328 wide. Right counts in the coordinates of the label's
  // parent and has to lie beyond its left edge.
  Label->SetWidth(Right - Label->Left());
  return Label;
}

constexpr int kMaxDecimals = 6;  // what start-up keeps of a stored value
// Highest zone the edit takes. LoadShowGeneral and SaveShowGeneral cap to the same constant, so
// the limit is changed here alone.
constexpr int kMaxZone = 5;

// The grid's line styles: the named style, else style number 1 (the grid
// has no "GDE" step).
TLineRef SaveGridLine(const TConfigPageKit::TLineChooser& Chooser) {
  const TConfigLibraries& libraries = ProgramLibraries();
  const TLine* line = libraries.LineByName(Chooser.List->Text());
  if (line == nullptr) line = libraries.LineByNumber(1);
  TLineRef ref;
  ref.Line = line;
  // The name comes from the line found, not from the list's text, so after the fallback it is that
  // of style 1. If style 1 is missing too, Line is null and Name keeps its default.
  if (line != nullptr) ref.Name = libraries.LineName(*line);
  return ref;
}

// Has to give the same text as the entries of the scale list, since LoadScaleList finds the stored
// scale by comparing texts: 500.0 must become "500".
std::string ScaleText(double Scale) { return RealToStr(Scale, 0); }

// Fills a scale list (texts without decimals) and selects the stored scale
// when it is offered.
void LoadScaleList(TComboBox& List, const std::vector<std::string>& Scales, double Stored) {
  // Cleared first because the page can be loaded again with other scales; without this the entries
  // would pile up.
  List.Items().Clear();
  for (const std::string& scale : Scales) List.Items().Add(scale);
  List.SetItemIndex(List.Items().IndexOf(ScaleText(Stored)));
}

// The selected scale; with none selected the stored one stays.
void SaveScaleList(TComboBox& List, double& Stored) {
  const int index = List.ItemIndex();
  if (index < 0) return;
  double value = 0;
  // Parsed into a local first, so an entry that isn't a number leaves Stored untouched.
  if (TryStrToReal(List.Items()[index], value)) Stored = value;
}

// The order of Items fixes the indices that the loaders and savers work with, so reordering the
// captions at a call changes what a stored choice means. Page can be a group box as well as a page
// panel.
TRadioGroup* RadioGroup(const TConfigPageKit& Kit, TWinControl& Page, const std::string& Name,
                        const std::string& Caption, std::initializer_list<const char*> Items, int Columns, int X,
                        int Y, int W, int H) {
  auto* group = Kit.Owner().Create<TRadioGroup>(&Page, Name);
  group->SetCaption(Caption);
  group->SetBounds(X, Y, W, H);
  group->SetColumns(Columns);
  for (const char* item : Items) group->Items().Add(item);
  return group;
}

// The box becomes the parent of further controls, whose coordinates then count from the box and
// not from the page.
TGroupBox* Box(const TConfigPageKit& Kit, TWinControl& Page, const std::string& Name, const std::string& Caption,
               int X, int Y, int W, int H) {
  auto* box = Kit.Owner().Create<TGroupBox>(&Page, Name);
  box->SetCaption(Caption);
  box->SetBounds(X, Y, W, H);
  return box;
}

}  // namespace

// The three pages must exist before the builders dereference them. BuildObjects and BuildMisc also
// use the dialog's Obiekty, OgolneP and OknoP panels, so those must be set before this object is
// constructed.
TConfigShowPages::TConfigShowPages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  ShowGeneral = kit_.Page("ShowGeneral");
  ShowRaster = kit_.Page("ShowRaster");
  Grid = kit_.Page("Grid");
  BuildShowGeneral();
  BuildShowRaster();
  BuildObjects();
  BuildGrid();
  BuildMisc();
}

void TConfigShowPages::BuildShowGeneral() {
  TPanel& page = *ShowGeneral;
  // The edit precedes its label because the label call takes the edit's pointer. The label ends at
  // 336, 4 short of the edit.
  ShowGeneralDecimals = kit_.IntEdit(page, "ShowGeneralDecimals", 340, 8, 1, 40);
  ShowGeneralDecimals->SetMin(0);
  ShowGeneralDecimals->SetMax(kMaxDecimals);
  Fit(kit_.Label(page, "ShowGeneralDecimalsL", "&Ilość cyfr po przecinku dla danych zmiennoprzecinkowych:", 8, 12,
             ShowGeneralDecimals), 336);
  ShowGeneralZone = kit_.IntEdit(page, "ShowGeneralZone", 340, 36, 1, 40);
  ShowGeneralZone->SetMin(0);
  ShowGeneralZone->SetMax(kMaxZone);
  Fit(kit_.Label(page, "ShowGeneralZoneL", "&Strefa odwzorowawcza:", 8, 40, ShowGeneralZone), 336);
  // "stopnie" is item 0 and "grady" item 1; LoadShowGeneral and DegreesChosen rely on this order.
  ShowGeneralAngle = RadioGroup(kit_, page, "ShowGeneralAngle", "Miara kątów", {"stopnie", "grady"}, 2, 8, 68, 385,
                                46);
}

void TConfigShowPages::BuildShowRaster() {
  TPanel& page = *ShowRaster;
  ShowRasterColor = kit_.ColorPanel(page, "ShowRasterColor", 300, 8);
  Fit(kit_.Label(page, "ShowRasterColorL", "Domyślny kolor rastrów monochromatycznych:", 8, 12), 296);
  ShowRasterFast = kit_.Check(page, "ShowRasterFast", "&Wyświetlanie szybkie rastrów w formacie TVR", 8, 36, 385);
  ShowRasterDotPrint = kit_.Check(page, "ShowRasterDotPrint", "Wy&druk metodą \"punkt po punkcie\"", 8, 58, 385);

  // The controls from here on are placed relative to this box. Its height of 258 has to cover the
  // last row, at 208.
  TGroupBox& box = *Box(kit_, page, "RasterTVN", "Rastry TVN", 4, 84, 393, 258);
  RasterCacheSize = kit_.RealEdit(box, "RasterCacheSize", 120, 18, 1, 60);
  RasterCacheSize->SetMin(0);
  RasterCacheSize->SetMax(1e6);
  Fit(kit_.Label(box, "RasterCacheSizeL", "Wielkość &cache'u:", 8, 22, RasterCacheSize), 116);
  Fit(kit_.Label(box, "RasterCacheSizeMB", "MB", 186, 22), 230);
  Fit(kit_.Label(box, "RasterMaxDataSizeL", "Max. rozmiar pamięci na jeden raster po załadowaniu [KB]:", 8, 48), 385);
  // Three edits share one line at 52, 184 and 316, a step of 132. The first ends at 52 + 66 = 118,
  // which leaves 8 before the next label at 126.
  RasterMonoMaxDataSize = kit_.IntEdit(box, "RasterMonoMaxDataSize", 52, 66, 9, 66);
  Fit(kit_.Label(box, "RasterMonoMaxDataSizeL", "&mono:", 8, 70, RasterMonoMaxDataSize), 50);
  RasterColorMaxDataSize = kit_.IntEdit(box, "RasterColorMaxDataSize", 184, 66, 9, 66);
  Fit(kit_.Label(box, "RasterColorMaxDataSizeL", "&256 kol.:", 126, 70, RasterColorMaxDataSize), 182);
  RasterTrueColorMaxDataSize = kit_.IntEdit(box, "RasterTrueColorMaxDataSize", 316, 66, 9, 66);
  Fit(kit_.Label(box, "RasterTrueColorMaxDataSizeL", "16M &kol.:", 258, 70, RasterTrueColorMaxDataSize), 314);

  RasterJPEGCompressionQuality = kit_.Owner().Create<TTrackBar>(&box, "RasterJPEGCompressionQuality");
  RasterJPEGCompressionQuality->SetBounds(44, 116, 300, 32);
  // The position is stored as JpegQuality without conversion, so this range is also the range of
  // values SaveRaster can write.
  RasterJPEGCompressionQuality->SetRange(1, 100);
  RasterJPEGCompressionQuality->SetFrequency(10);
  RasterJPEGCompressionQuality->SetHint(
      "Jakość jest odwrotnie proporcjonalna do stopnia kompresji rastra od czego zależy jego wielkość");
  RasterJPEGCompressionQuality->SetShowHint(true);
  Fit(kit_.Label(box, "RasterJPEGQualityL", "&Jakość rastrów 16M kolorów:", 8, 98, RasterJPEGCompressionQuality), 385);
  Fit(kit_.Label(box, "RasterJPEGQualityLow", "mała", 8, 124), 42);
  Fit(kit_.Label(box, "RasterJPEGQualityHigh", "duża", 350, 124), 385);
  // The item index is what JpegPriority holds: 0 for better quality, 1 for better speed.
  RasterJPEGPerformance = RadioGroup(kit_, box, "RasterJPEGPerformance", "Dekompresja rastrów 16M kolorów",
                                     {"lepsza jakość", "lepsza prędkość"}, 2, 8, 154, 377, 46);
  RasterJPEGSmoothing =
      kit_.Check(box, "RasterJPEGSmoothing", "Wy&gładzanie podczas dekompresji rastrów 16M kolorów", 8, 208, 377);
}

void TConfigShowPages::BuildObjects() {
  TPanel& page = *dialog_.Obiekty;
  // Raises the panel to at least 100 so that the rows added here, the last at 72, have room; a
  // taller panel keeps its height.
  page.SetHeight(std::max(page.Height(), 100));
  ObjectsNew = kit_.ColorPanel(page, "ObjectsNew", 340, 40, 48, 24);
  Fit(kit_.Label(page, "ObjectsNewL", "Kolor obiektów nowo dodanych lub zmienionych:", 16, 44), 336);
  ObjectsNewChange =
      kit_.Check(page, "ObjectsNewChange", "Z&mieniać kolor obiektów nowo dodanych lub zmienionych", 16, 72, 380);
}

void TConfigShowPages::BuildGrid() {
  TPanel& page = *Grid;
  constexpr int kBoxW = 393;
  constexpr int kLineX = 84;
  constexpr int kLineW = 150;
  // Shared by the four boxes. The prefix makes the control names, "GridCross" giving
  // GridCrossColor and GridCrossColorL, so it must differ from box to box.
  auto colourRow = [this](TGroupBox& box, const std::string& prefix) {
    TPanel* panel = kit_.ColorPanel(box, prefix + "Color", 52, 16, 40, 21);
    Fit(kit_.Label(box, prefix + "ColorL", "Kolor:", 8, 19), 48);
    return panel;
  };
  auto lineRow = [this](TGroupBox& box, const std::string& prefix) {
    TConfigPageKit::TLineChooser chooser =
        kit_.LineChooser(box, prefix + "LineType", prefix + "LineTypeView", kLineX, 44, kLineW);
    // The preview takes the width the list leaves: it starts at 84 + 150 + 8 = 242 and is 393 -
    // 242 - 10 = 141 wide, ending 10 before the box's right edge.
    chooser.Preview->SetBounds(kLineX + kLineW + 8, 44, kBoxW - (kLineX + kLineW + 8) - 10, 24);
    Fit(kit_.Label(box, prefix + "LineTypeL", "Rodzaj linii:", 8, 48, chooser.List), 80);
    return chooser;
  };

  // The boxes stand at 0, 80, 160 and 240 with gaps of 4, so making one taller means moving those
  // below it.
  TGroupBox& primary = *Box(kit_, page, "GridPrimaryBox", "Siatka podstawowa:", 4, 0, kBoxW, 76);
  GridPrimaryColor = colourRow(primary, "GridPrimary");
  GridPrimaryLineThick = kit_.Check(primary, "GridPrimaryLineThick", "Grube linie", 98, 17, 88);
  GridPrimaryVisibility = kit_.Check(primary, "GridPrimaryVisibility", "Widoczna", 188, 17, 76);
  GridPrimaryScale = kit_.Owner().Create<TComboBox>(&primary, "GridPrimaryScale");
  // A pure drop-down: the user can pick an entry but not type one, so the selection is an offered
  // scale or none. It stays empty until LoadGrid fills it.
  GridPrimaryScale->SetStyle(TComboBoxStyle::DropDownList);
  GridPrimaryScale->SetBounds(324, 15, 62, 24);
  Fit(kit_.Label(primary, "GridPrimaryScaleL", "Skala: 1:", 266, 19, GridPrimaryScale), 322);
  GridPrimaryLineType = lineRow(primary, "GridPrimary");

  TGroupBox& secondary = *Box(kit_, page, "GridSecondaryBox", "Siatka dodatkowa:", 4, 80, kBoxW, 76);
  GridSecondaryColor = colourRow(secondary, "GridSecondary");
  GridSecondaryLineThick = kit_.Check(secondary, "GridSecondaryLineThick", "Grube linie", 98, 17, 88);
  GridSecondaryVisibility = kit_.Check(secondary, "GridSecondaryVisibility", "Widoczna", 188, 17, 76);
  GridSecondaryScale = kit_.Owner().Create<TComboBox>(&secondary, "GridSecondaryScale");
  GridSecondaryScale->SetStyle(TComboBoxStyle::DropDownList);
  GridSecondaryScale->SetBounds(324, 15, 62, 24);
  Fit(kit_.Label(secondary, "GridSecondaryScaleL", "Skala: 1:", 266, 19, GridSecondaryScale), 322);
  GridSecondaryLineType = lineRow(secondary, "GridSecondary");

  // Crosses have a colour, a thickness and a line style like the two grids, but no scale of their
  // own.
  TGroupBox& cross = *Box(kit_, page, "GridCrossBox", "Krzyże:", 4, 160, kBoxW, 76);
  GridCrossColor = colourRow(cross, "GridCross");
  GridCrossThick = kit_.Check(cross, "GridCrossThick", "Grube linie", 98, 17, 88);
  GridCrossVisibility = kit_.Check(cross, "GridCrossVisibility", "Widoczne", 188, 17, 76);
  GridCrossLineType = lineRow(cross, "GridCross");

  // Taller than the others, 104 instead of 76, because the alignment control reaches down to 44 +
  // 50 = 94.
  TGroupBox& names = *Box(kit_, page, "GridNameBox", "Numery sekcji:", 4, 240, kBoxW, 104);
  GridNameColor = colourRow(names, "GridName");
  GridNameItalic = kit_.Check(names, "GridNameItalic", "Pochylenie", 98, 17, 88);
  GridNameVisibility = kit_.Check(names, "GridNameVisibility", "Widoczne", 188, 17, 76);
  GridNameHeight = kit_.RealEdit(names, "GridNameHeight", 84, 44, 3, 70);
  GridNameHeight->SetMin(0);
  GridNameHeight->SetMax(1e6);
  Fit(kit_.Label(names, "GridNameHeightL", "Wysokość:", 8, 48, GridNameHeight), 80);
  GridNameAlign = kit_.Owner().Create<TJustyfikacja>(&names, "GridNameAlign");
  GridNameAlign->SetBounds(280, 44, 100, 50);
  Fit(kit_.Label(names, "GridNameAlignL", "Justyfikacja:", 190, 48, GridNameAlign), 276);
}

void TConfigShowPages::BuildMisc() {
  TPanel& general = *dialog_.OgolneP;
  // The same minimum as for the objects panel; here the lowest control, the button, reaches 58 +
  // 25 = 83.
  general.SetHeight(std::max(general.Height(), 100));
  EmptyLayerDir = kit_.Edit(general, "EmptyLayerDir", 8, 60, 300);
  Fit(kit_.Label(general, "EmptyLayerDirL", "&Katalog ze wzorcowymi warstwami:", 8, 42, EmptyLayerDir), 390);
  OpenEditButton1 = kit_.Owner().Create<TOpenEditButton>(&general, "OpenEditButton1");
  OpenEditButton1->SetBounds(314, 58, 80, 25);
  // The edit must exist by now. It is also where the folder is kept: SaveMisc reads the edit, not
  // the button.
  OpenEditButton1->SetEditLine(EmptyLayerDir);
  // A dialog of its own: the window's shared one changes its filter and
  // title for other buttons.
  auto* folderDialog = kit_.Owner().Create<TOpenDialog>(nullptr, "EmptyLayerDirDialog");
  folderDialog->SetTitle("Wskaż katalog");
  // The local pointer may lapse after this: the dialog was created through the kit's owner, with
  // no parent control.
  OpenEditButton1->SetOpenDialog(folderDialog);
  OpenEditButton1->SetNoEdit(true);
  OpenEditButton1->SetSelectDirectory(true);

  TPanel& window = *dialog_.OknoP;
  MiscExitConfirm = kit_.Check(window, "MiscExitConfirm", "&Potwierdzanie zamknięcia okna", 8, 118, 300);
}

std::vector<std::string> TConfigShowPages::SheetScales(const TConfig& C) {
  std::vector<std::string> scales;
  // Null both when there is no main form and when it is of another type, which leads to the else
  // branch. Only that branch reads C, so inside the program a zone held in C doesn't influence the
  // list.
  if (auto* main = dynamic_cast<TMainForm*>(Application().MainForm())) {
    // The active document's sections, else the program's for the main
    // settings' zone (made for this list only).
    TNMDIChild* document = ActiveNMDIChild();
    // Holds the sections SectionsFor may have to create. Declared outside the call so that such an
    // object is still alive while ListScales reads it.
    std::unique_ptr<TSections> temporary;
    SectionsFor(*main, document != nullptr ? &document->View() : nullptr, temporary).ListScales(scales);
  } else {
    // The pages without the program around them: the record's zone.
    TSections(std::string(), C.Zone, nullptr).ListScales(scales);
  }
  return scales;
}

// Larger stored values are capped for display: 9 decimals show as 6, and the next SaveShowGeneral
// writes the 6 back. The explicit int lets std::min compare field and constant as one type.
void TConfigShowPages::LoadShowGeneral(const TConfig& C) {
  ShowGeneralDecimals->SetValue(std::min<int>(C.Decimals, kMaxDecimals));
  ShowGeneralZone->SetValue(std::min<int>(C.Zone, kMaxZone));
  ShowGeneralAngle->SetItemIndex(C.Degrees ? 0 : 1);
}

void TConfigShowPages::SaveShowGeneral(TConfig& C) {
  // The edits refuse anything outside their ranges as it is typed; an empty
  // edit reads as its minimum.
  C.Decimals = static_cast<std::uint8_t>(std::clamp(ShowGeneralDecimals->Value(), 0, kMaxDecimals));
  // The importers take the factor from the record: it follows the value.
  C.DecimalFactor = 1;
  // Reads the Decimals just stored, so it must come after that assignment. With 3 decimals the
  // factor is 10 * 10 * 10 = 1000; with 0 the loop doesn't run and it stays 1.
  for (int i = 0; i < C.Decimals; ++i) C.DecimalFactor *= 10;
  // Clamped as an int before narrowing; the cast alone would turn 300 into 44.
  C.Zone = static_cast<std::uint8_t>(std::clamp(ShowGeneralZone->Value(), 0, kMaxZone));
  C.Degrees = DegreesChosen();
}

// Only index 0 means degrees, so a group with nothing selected counts as grads.
bool TConfigShowPages::DegreesChosen() const { return ShowGeneralAngle->ItemIndex() == 0; }

void TConfigShowPages::LoadRaster(const TConfig& C) {
  TConfigPageKit::SetColorOf(*ShowRasterColor, C.RasterColour);
  ShowRasterFast->SetChecked(C.FastRasters);
  ShowRasterDotPrint->SetChecked(C.PointRasterPrint);
  RasterCacheSize->SetValue(C.RasterCacheSize);
  RasterMonoMaxDataSize->SetValue(C.MaxMonoRaster);
  RasterColorMaxDataSize->SetValue(C.Max256Raster);
  RasterTrueColorMaxDataSize->SetValue(C.Max16MRaster);
  RasterJPEGCompressionQuality->SetPosition(C.JpegQuality);
  // With two items, 0 and 1 are selected as they are, while a stored 2 or more gives -1, no
  // selection, which SaveRaster takes as "keep the old value".
  RasterJPEGPerformance->SetItemIndex(C.JpegPriority < RasterJPEGPerformance->Items().Count() ? C.JpegPriority : -1);
  RasterJPEGSmoothing->SetChecked(C.JpegSmoothing);
}

void TConfigShowPages::SaveRaster(TConfig& C) {
  C.RasterColour = TConfigPageKit::ColorOf(*ShowRasterColor);
  C.FastRasters = ShowRasterFast->Checked();
  C.PointRasterPrint = ShowRasterDotPrint->Checked();
  C.RasterCacheSize = RasterCacheSize->Value();
  C.MaxMonoRaster = RasterMonoMaxDataSize->Value();
  C.Max256Raster = RasterColorMaxDataSize->Value();
  C.Max16MRaster = RasterTrueColorMaxDataSize->Value();
  C.JpegQuality = RasterJPEGCompressionQuality->Position();
  // A stored priority the group does not offer stays as it was.
  if (RasterJPEGPerformance->ItemIndex() >= 0)
    C.JpegPriority = static_cast<std::uint8_t>(RasterJPEGPerformance->ItemIndex());
  C.JpegSmoothing = RasterJPEGSmoothing->Checked();
}

// The colour is shown whether or not recolouring is on, and SaveObjects stores both, so switching
// the option off doesn't lose the chosen colour.
void TConfigShowPages::LoadObjects(const TConfig& C) {
  TConfigPageKit::SetColorOf(*ObjectsNew, C.ChangedObjectColour);
  ObjectsNewChange->SetChecked(C.RecolourChangedObjects);
}

void TConfigShowPages::SaveObjects(TConfig& C) {
  C.ChangedObjectColour = TConfigPageKit::ColorOf(*ObjectsNew);
  C.RecolourChangedObjects = ObjectsNewChange->Checked();
}

void TConfigShowPages::LoadGrid(const TConfig& C) {
  TConfigPageKit::SetColorOf(*GridPrimaryColor, C.GridPrimaryColour);
  GridPrimaryLineThick->SetChecked(C.GridPrimaryThick);
  TConfigPageKit::LoadLine(GridPrimaryLineType, C.GridPrimaryLine);
  GridPrimaryVisibility->SetChecked(C.GridPrimaryVisible);
  TConfigPageKit::SetColorOf(*GridSecondaryColor, C.GridSecondaryColour);
  GridSecondaryLineThick->SetChecked(C.GridSecondaryThick);
  TConfigPageKit::LoadLine(GridSecondaryLineType, C.GridSecondaryLine);
  GridSecondaryVisibility->SetChecked(C.GridSecondaryVisible);
  TConfigPageKit::SetColorOf(*GridCrossColor, C.GridCrossColour);
  GridCrossThick->SetChecked(C.GridCrossThick);
  TConfigPageKit::LoadLine(GridCrossLineType, C.GridCrossLine);
  GridCrossVisibility->SetChecked(C.GridCrossVisible);
  // The controls called GridName belong to the fields called GridCode, here and in SaveGrid.
  TConfigPageKit::SetColorOf(*GridNameColor, C.GridCodeColour);
  GridNameItalic->SetChecked(C.GridCodeItalic);
  GridNameHeight->SetValue(C.GridCodeHeight);
  GridNameAlign->SetJustyfikacja(C.GridCodeJustification);
  GridNameVisibility->SetChecked(C.GridCodeVisible);
  // Asked once for both lists, but anew at each load, since another document may have become
  // active in the meantime.
  const std::vector<std::string> scales = SheetScales(C);
  LoadScaleList(*GridPrimaryScale, scales, C.GridPrimaryScale);
  LoadScaleList(*GridSecondaryScale, scales, C.GridSecondaryScale);
}

void TConfigShowPages::SaveGrid(TConfig& C) {
  C.GridPrimaryColour = TConfigPageKit::ColorOf(*GridPrimaryColor);
  C.GridPrimaryThick = GridPrimaryLineThick->Checked();
  // Unlike the scales below, a line style that can't be found by name isn't kept as stored:
  // SaveGridLine replaces it with style 1.
  C.GridPrimaryLine = SaveGridLine(GridPrimaryLineType);
  C.GridPrimaryVisible = GridPrimaryVisibility->Checked();
  C.GridSecondaryColour = TConfigPageKit::ColorOf(*GridSecondaryColor);
  C.GridSecondaryThick = GridSecondaryLineThick->Checked();
  C.GridSecondaryLine = SaveGridLine(GridSecondaryLineType);
  C.GridSecondaryVisible = GridSecondaryVisibility->Checked();
  C.GridCrossColour = TConfigPageKit::ColorOf(*GridCrossColor);
  C.GridCrossThick = GridCrossThick->Checked();
  C.GridCrossLine = SaveGridLine(GridCrossLineType);
  C.GridCrossVisible = GridCrossVisibility->Checked();
  C.GridCodeColour = TConfigPageKit::ColorOf(*GridNameColor);
  C.GridCodeItalic = GridNameItalic->Checked();
  C.GridCodeHeight = GridNameHeight->Value();
  C.GridCodeJustification = GridNameAlign->Justyfikacja();
  C.GridCodeVisible = GridNameVisibility->Checked();
  // Passed by reference: the field changes only when an entry is selected and its text parses as a
  // number.
  SaveScaleList(*GridPrimaryScale, C.GridPrimaryScale);
  SaveScaleList(*GridSecondaryScale, C.GridSecondaryScale);
}

// The two settings sit on different panels of the dialog, the folder on OgolneP and the
// confirmation on OknoP, but are loaded and saved together.
void TConfigShowPages::LoadMisc(const TConfig& C) {
  EmptyLayerDir->SetText(C.TemplateLayerFolder);
  MiscExitConfirm->SetChecked(C.ConfirmClose);
}

// The folder is stored exactly as the edit holds it, an empty text included.
void TConfigShowPages::SaveMisc(TConfig& C) {
  C.TemplateLayerFolder = EmptyLayerDir->Text();
  C.ConfirmClose = MiscExitConfirm->Checked();
}
