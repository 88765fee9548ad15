/*
 * Lists the rasters of one group in a grid, where row r shows raster r - 1, and runs the button
 * commands on the selected row. Commands that need the map hide the window and pass callbacks to
 * the hooks; picks come back through them while Target names the raster being worked on. The fits
 * share CurrentCorner, PickedCorners and FitPoints between picks, and a right click opens the
 * dialog that continues, fits or ends. Changes to rasters mostly just set MapChanged, and the map
 * is redrawn on Refresh, on closing or in the destructor.
 */
#include "rasters/windows/rasterwnd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/geometry/extent.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/forms/dialogs.h"
#include "controls/edits/numedit.h"
#include "controls/toolbars/mymenu.h"
#include "foundation/storage/headerreader.h"
#include "foundation/text/numtext.h"
#include "rasters/fit/terrain.h"
#include "rasters/formats/rastercatalogue.h"
#include "rasters/layers/raster.h"
#include "rasters/layers/rasters.h"
#include "rasters/tiled/colorraster.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rastercreate.h"
#include "rasters/tiled/truecolorraster.h"
#include "rasters/windows/rasterconvert.h"
#include "rasters/windows/rasterdescriptivewnd.h"
#include "rasters/windows/pointsfitwnd.h"
#include "rasters/windows/precparamwnd.h"
#include "rasters/windows/rasterfitwnd.h"
#include "rasters/windows/rasterinfownd.h"
#include "rasters/windows/selrasterwnd.h"
#include "shell/config/config.h"
#include "ui/viewer.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterwnd {

constexpr char kYes[] = "tak";
constexpr char kNo[] = "nie";
// The number of entries is also the grid's column count, so a new column needs a width here as
// well as a heading. The widths add up to 430, which leaves 20 of the designed 450 beside them.
constexpr int kColumnWidths[] = {140, 80, 90, 50, 70};
// The window's width at 96 pixels per inch.
constexpr int kDesignedWidth = 450;
// With the gap of 2 the buttons of a row stand 30 apart: 2, 32, 62 and so on.
constexpr int kButtonSize = 28;

constexpr char kPointPrompt[] = "Wskaż miejsce w obszarze w którym ma być odczytany raster";
constexpr char kAreaPrompt[] = "Wskaż obszar z którego mają być odczytane rastry";
constexpr char kNoRasterAtPoint[] = "Dla tego punktu nie jest określony żaden raster";
constexpr char kSaveUnchanged[] = "W rastrze nie dokonano żadnych zmian. Na pewno chcesz go zapisać ?";
constexpr char kAddTitle[] = "Dodaj raster";
constexpr char kAddFilter[] = "Rastry (*.tvr;*tvn)|*.tvr;*tvn|Wszystkie pliki (*.*)|*.*";

const char* YesNo(bool Value) { return Value ? kYes : kNo; }

// Shows the window when the command that hid it ends, however it ends.
struct TShowAtEnd {
  // Held by reference, so the window must outlive this object; declare it after Hide(), in the
  // scope that must end with the window visible.
  TForm& Window;
  ~TShowAtEnd() { Window.Show(); }
};

// Takes the window out of the top layer while a command runs and puts it
// back when the command ends, however it ends: the dialogs, questions and
// progress windows the command opens are ordinary windows, which would
// otherwise lie under this one.
struct TBelowDialogs {
  // The old state is read in the initializer list, before the body changes it. Guards may be
  // nested: an inner one saves false and restores false, and the outermost brings the window back
  // to the top.
  explicit TBelowDialogs(TForm& Form) : Window(Form), TopMost(Form.TopMost()) { Form.SetTopMost(false); }
  ~TBelowDialogs() { Window.SetTopMost(TopMost); }
  // A copy would restore the state a second time, at the end of its own life.
  TBelowDialogs(const TBelowDialogs&) = delete;
  TBelowDialogs& operator=(const TBelowDialogs&) = delete;
  TForm& Window;
  bool TopMost;
};

// Whether the raster's colour cell shows its drawing colour (two-colour
// rasters).
bool IsTwoColour(const TRasterBase& Raster) {
  return dynamic_cast<const TModRaster*>(&Raster) != nullptr || dynamic_cast<const TMonoRaster*>(&Raster) != nullptr;
}

// The colour cell's text: "256" of a 256-colour raster (a descriptive one
// too), "16M" of a true-colour one, else empty.
const char* ColourText(const TRasterBase& Raster) {
  if (dynamic_cast<const TTrueColorRaster*>(&Raster) != nullptr) return "16M";
  if (dynamic_cast<const TColorRaster*>(&Raster) != nullptr) return "256";
  return "";
}

}  // namespace rasterwnd

// The folder of the file last picked in AddClick, shared by all raster windows of one program run.
// It is returned by reference because AddClick assigns through it; it is empty until a file has
// been picked.
std::string& LastRasterFolder() {
  static std::string folder;
  return folder;
}

// The inherited look is taken first and then changed just for the colour column below the fixed
// rows. When RowColour is unset or returns false the inherited look stands, so the text "256" or
// "16M" stays visible. Otherwise the cell is a plain patch of the drawing colour, on the selected
// row too.
void TRasterGrid::GetCellLook(int Col, int Row, bool Selected, bool Focused, TGridCellLook& Look) {
  TStringGrid::GetCellLook(Col, Row, Selected, Focused, Look);
  std::uint32_t colour = 0;
  if (Col == TRasterWnd::kColColour && Row >= FixedRows() && RowColour && RowColour(Row, colour)) {
    Look.HasBrush = true;
    Look.Brush = static_cast<TColor>(colour);
    Look.Text.clear();
  }
}

// Builds the controls first, then connects the handlers, and fills the grid last, because FillGrid
// and ApplyCommandMask use the grid and the buttons made before them.
TRasterWnd::TRasterWnd(TRasters& Group, std::string RasterDir, TRasterWndHooks Hooks)
    : group_(Group), rasterDir_(std::move(RasterDir)), hooks_(std::move(Hooks)) {
  SetCaption(kRasterWndCaption);
  SetHelpContext(kHelpContext);
  SetFormStyle(TFormStyle::StayOnTop);
  SetPosition(TPosition::ScreenCenter);
  SetKeyPreview(true);
  CloseOnEscape(*this);
  // Multiplied before dividing, so the integer division loses less than one pixel: at 120 pixels
  // per inch 450 * 120 / 96 gives 562.
  SetClientWidth(rasterwnd::kDesignedWidth * ScreenPixelsPerInch() / 96);
  SetClientHeight(240);

  Panel = Create<TPanel>(this, "Panel");
  Panel->SetAlign(TAlign::Top);
  // Tall enough for the first button row alone. The second row is created below this edge and
  // appears when OpenEditClick doubles the height.
  Panel->SetHeight(kButtonRowHeight + 2);
  Panel->SetCaption("");
  int left = 2;
  int top = 2;
  // Places a button at the running position and moves that position on, so the order of the calls
  // below is the order on the screen.
  auto button = [this, &left, &top](const char* Name, const char* Glyph, const char* Hint) {
    auto* b = Create<TSpeedButton>(Panel, Name);
    b->SetFlat(true);
    b->SetBounds(left, top, rasterwnd::kButtonSize, rasterwnd::kButtonSize);
    b->SetCaption(Glyph);
    b->SetHint(Hint);
    b->SetShowHint(true);
    left += rasterwnd::kButtonSize + 2;
    return b;
  };
  Add = button("Add", "+", "Dodaj nowy raster poprzez podanie nazwy pliku");
  AddByMouse = button("AddByMouse", "P", "Dodaj nowy raster poprzez wskazanie na mapie");
  AddByWnd = button("AddByWnd", "O", "Dodaj nowe rastry we wskazanym na mapie obszarze");
  Delete = button("Delete", "−", "Usuń raster");
  Visible = button("Visible", "W", "Zmień widoczność rastra");
  ShowRaster = button("ShowRaster", "S", "Zmień sposób wyświetlania rastra");
  Color = button("Color", "K", "Zmień kolor rastra");
  Info = button("Info", "i", "Informacja o rastrze");
  View = button("View", "L", "Pokaż wybrany raster");
  Refresh = button("Refresh", "R", "Odśwież zawartość mapy");
  OpenEdit = button("OpenEdit", "E", "Wejdź do trybu edycji rastra");
  // A group of its own that may be all up makes the button a toggle: it stays down after a click
  // and comes up at the next. OpenEditClick reads that state.
  OpenEdit->SetGroupIndex(1);
  OpenEdit->SetAllowAllUp(true);
  HelpBtn = button("HelpBtn", "?", "Wyświetl pomoc");
  // Back to the left edge for the second row, the editing commands.
  left = 2;
  top += kButtonRowHeight;
  CreateRaster = button("CreateRaster", "N", "Twórz nowy raster");
  CreateDescrRaster = button("CreateDescrRaster", "D", "Twórz nowy raster opisowy");
  Save = button("Save", "Z", "Zapisz raster na dysku");
  ChangeDescr = button("ChangeDescr", "M", "Zmień opis i parametry rastra");
  Gener = button("Gener", "G", "Generalizacja");
  Rotate = button("Rotate", "↻", "Obroty rastra");
  SavePicture = button("SavePicture", "X", "Zapisz raster w postaci pliku graficznego");
  Fit = button("Fit", "F", "Wpasowanie");
  OrtoFit = button("OrtoFit", "T", "Wpasowanie ortofotograficzne");
  CutBtn = button("CutBtn", "C", "Obcięcie rastra");
  DrawBtn = button("DrawBtn", "B", "Rysowanie na rastrze");

  // The floating panels, hidden until their button shows them.
  auto menu = [this](const char* Name) {
    auto* m = Create<TMyMenu>(this, Name);
    m->SetOdstepZ(2);
    m->SetOdstepW(2);
    m->SetUklad(1);
    return m;
  };
  auto item = [this](TMyMenu* Menu, const char* Name, int Tag, const char* Caption,
                     void (TRasterWnd::*Handler)(int)) {
    auto* b = Create<TSpeedButton>(Menu, Name);
    b->SetTag(Tag);
    b->SetFlat(true);
    b->SetBounds(0, 0, 170, 24);
    b->SetCaption(Caption);
    b->SetHint(Caption);
    // Tag and Handler are captured by value because the click comes long after this constructor
    // and its locals are gone.
    if (Handler != nullptr) b->OnClick = [this, Tag, Handler](TComponent&) { (this->*Handler)(Tag); };
    return b;
  };
  RotateMenu = menu("RotateMenu");
  // The tags 1 to 4 select the operation in RotateBtnClick, which ignores other values.
  item(RotateMenu, "Rotate90", 1, "Obrót o 90 stopni", &TRasterWnd::RotateBtnClick);
  item(RotateMenu, "Rotate180", 2, "Obrót o 180 stopni", &TRasterWnd::RotateBtnClick);
  item(RotateMenu, "Rotate270", 3, "Obrót o 270 stopni", &TRasterWnd::RotateBtnClick);
  item(RotateMenu, "Mirror", 4, "Odbicie lustrzane", &TRasterWnd::RotateBtnClick);
  // The fit menus and the cut menu; each item runs its command.
  auto command = [this, &item](TMyMenu* Menu, const char* Name, int Tag, const char* Caption,
                               void (TRasterWnd::*Handler)()) {
    // Made without a handler, since the handlers of these commands take no tag; the click is
    // connected on the next line.
    auto* b = item(Menu, Name, Tag, Caption, nullptr);
    b->OnClick = [this, Handler](TComponent&) { (this->*Handler)(); };
    return b;
  };
  FitMenu = menu("FitMenu");
  SimpleFitBtn = command(FitMenu, "SimpleFitBtn", 0, "Wpasowanie proste", &TRasterWnd::SimpleFitBtnClick);
  PointsFitBtn =
      command(FitMenu, "PointsFitBtn", 1, "Wpasowanie proste (wiele punktów)", &TRasterWnd::PointsFitBtnClick);
  AfiFitBtn = command(FitMenu, "AfiFitBtn", 2, "Wpasowanie afiniczne", &TRasterWnd::AfiFitBtnClick);
  MoveFitBtn = command(FitMenu, "MoveFitBtn", 3, "Przesunięcie rastra", &TRasterWnd::MoveFitBtnClick);
  PrecisionFitBtn =
      command(FitMenu, "PrecisionFitBtn", 4, "Wpasowanie precyzyjne", &TRasterWnd::PrecisionFitBtnClick);
  OrtoFitMenu = menu("OrtoFitMenu");
  OrtoFitBtn = command(OrtoFitMenu, "OrtoFitBtn", 0, "Wpasowanie ortofotograficzne", &TRasterWnd::OrtoFitBtnClick);
  OrtoSimpleFitBtn = command(OrtoFitMenu, "OrtoSimpleFitBtn", 1, "Wpasowanie ortofotograficzne uproszczone",
                             &TRasterWnd::OrtoSimpleFitBtnClick);
  CutMenu = menu("CutMenu");
  CutByCross = command(CutMenu, "CutByCross", 0, "Obcięcie rastra przez wskazanie", &TRasterWnd::CutByCrossClick);
  CutByWnd = command(CutMenu, "CutByWnd", 1, "Obcięcie rastra przez podanie współrzędnych",
                     &TRasterWnd::CutByWndClick);
  ColorMenu = menu("ColorMenu");
  // These tags are passed on unchanged to ShowRasterEffects by EffectsBtnClick.
  item(ColorMenu, "Brightness", 0, "Jasność", &TRasterWnd::EffectsBtnClick);
  item(ColorMenu, "Contrast", 1, "Kontrast", &TRasterWnd::EffectsBtnClick);
  item(ColorMenu, "Gamma", 2, "Korekcja gamma", &TRasterWnd::EffectsBtnClick);
  item(ColorMenu, "RestoreColors", 3, "Przywróć pierwotne kolory", &TRasterWnd::EffectsBtnClick);

  Viewer = Create<TRasterGrid>(this, "Viewer");
  Viewer->SetAlign(TAlign::Client);
  Viewer->SetColCount(static_cast<int>(std::size(rasterwnd::kColumnWidths)));
  // One heading row and one data row. FillGrid keeps this minimum for an empty group, so a row
  // below the heading exists even when no raster does.
  Viewer->SetRowCount(2);
  Viewer->SetFixedRows(1);
  Viewer->SetFixedCols(0);
  Viewer->SetOptions(goRowSelect);
  for (int c = 0; c < static_cast<int>(std::size(rasterwnd::kColumnWidths)); ++c)
    Viewer->SetColWidths(c, rasterwnd::kColumnWidths[c]);
  Viewer->SetCells(kColTitle, 0, "Tytuł");
  Viewer->SetCells(kColVisible, 0, "Widoczność");
  Viewer->SetCells(kColDisplay, 0, "Wyświetlanie");
  Viewer->SetCells(kColColour, 0, "Kolor");
  Viewer->SetCells(kColEdited, 0, "Edytowany");
  // Asked while cells are being drawn, so the row is checked against the group: row 1 exists even
  // when there is no raster. False leaves the cell's text in place.
  Viewer->RowColour = [this](int Row, std::uint32_t& Colour) {
    TRasterBase* raster = Row >= 1 && Row <= group_.GetCount() ? group_.GetRaster(Row - 1) : nullptr;
    if (raster == nullptr || !rasterwnd::IsTwoColour(*raster)) return false;
    Colour = raster->GetColor();
    return true;
  };
  // Works from the Row passed in, the row about to be selected, and not from Viewer->Row(), which
  // need not have moved yet.
  Viewer->OnSelectCell = [this](TComponent&, int, int Row, bool& CanSelect) {
    CanSelect = true;
    ApplyCommandMask(Row);
  };

  Add->OnClick = [this](TComponent&) { AddClick(); };
  AddByMouse->OnClick = [this](TComponent&) { AddByMouseClick(); };
  AddByWnd->OnClick = [this](TComponent&) { AddByWndClick(); };
  Delete->OnClick = [this](TComponent&) { DeleteClick(); };
  Visible->OnClick = [this](TComponent&) { VisibleClick(); };
  ShowRaster->OnClick = [this](TComponent&) { ShowRasterClick(); };
  Color->OnClick = [this](TComponent&) { ColorClick(); };
  Info->OnClick = [this](TComponent&) { InfoClick(); };
  View->OnClick = [this](TComponent&) { ViewClick(); };
  Refresh->OnClick = [this](TComponent&) { RefreshClick(); };
  OpenEdit->OnClick = [this](TComponent&) { OpenEditClick(); };
  HelpBtn->OnClick = [this](TComponent&) { HelpBtnClick(); };
  CreateRaster->OnClick = [this](TComponent&) { CreateRasterClick(); };
  CreateDescrRaster->OnClick = [this](TComponent&) { CreateDescrRasterClick(); };
  Save->OnClick = [this](TComponent&) { SaveClick(); };
  ChangeDescr->OnClick = [this](TComponent&) { ChangeDescrClick(); };
  Gener->OnClick = [this](TComponent&) { GenerClick(); };
  Rotate->OnClick = [this](TComponent&) { RotateClick(); };
  SavePicture->OnClick = [this](TComponent&) { SavePictureClick(); };
  Fit->OnClick = [this](TComponent&) { FitClick(); };
  OrtoFit->OnClick = [this](TComponent&) { OrtoFitClick(); };
  CutBtn->OnClick = [this](TComponent&) { CutBtnClick(); };
  DrawBtn->OnClick = [this](TComponent&) { DrawBtnClick(); };
  // Key goes by reference so that FormKeyDown can set it to 0 once it has used it.
  OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnResize = [this](TComponent&) { Viewer->Invalidate(); };

  // The catalogue commands need the catalogue.
  AddByMouse->SetEnabled(group_.HasCatalogue());
  // ApplyCommandMask does not touch these two buttons, so what is set here holds whichever raster
  // is selected.
  AddByWnd->SetEnabled(group_.HasCatalogue());
  FillGrid();
  ApplyCommandMask(Viewer->Row());
  SetActiveControl(Viewer);
}

TRasterWnd::~TRasterWnd() {
  *self_ = nullptr;
  // The pointer behind self_ is cleared before this, so a map callback that runs later, or during
  // this redraw, finds no window. A weak pointer alone would not do, as a callback in progress
  // holds the shared pointer. The hooks are still alive here, since members are destroyed after
  // the body.
  if (MapChanged) Redraw();
}

// --- The grid ----------------------------------------------------------------------

void TRasterWnd::FillGrid() {
  // Rewrites all rows from the group and keeps the selected row number where it can. With 5
  // rasters and row 5 selected, removing one leaves 5 grid rows counting the heading, and the
  // selection is clamped to row 4.
  const int count = group_.GetCount();
  const int row = Viewer->Row();
  Viewer->SetRowCount(std::max(2, count + 1));
  // Clears the texts of the raster that was last in the group, because the blank row stays.
  if (count == 0) {
    for (int c = 0; c < Viewer->ColCount(); ++c) Viewer->SetCells(c, 1, "");
  } else {
    for (int r = 1; r <= count; ++r) ShowRow(r);
  }
  Viewer->SetRow(std::clamp(row, 1, Viewer->RowCount() - 1));
  Viewer->Invalidate();
}

void TRasterWnd::CellText(int Row, TRasterBase& Raster) {
  Viewer->SetCells(kColTitle, Row, Raster.GetName());
  Viewer->SetCells(kColVisible, Row, rasterwnd::YesNo(Raster.IsVisible()));
  Viewer->SetCells(kColDisplay, Row, Raster.FastDisplay ? "szybkie" : "precyzyjne");
  // Empty for a two-colour raster; RowColour paints its cell instead.
  Viewer->SetCells(kColColour, Row, rasterwnd::ColourText(Raster));
  Viewer->SetCells(kColEdited, Row, rasterwnd::YesNo(Raster.Changed));
}

void TRasterWnd::ShowRow(int Row) {
  // Row 0 is the heading and has no raster, so it is skipped, as is a null raster.
  if (TRasterBase* raster = Row >= 1 ? group_.GetRaster(Row - 1) : nullptr) CellText(Row, *raster);
}

TRasterBase* TRasterWnd::Selected() const {
  // The bounds are needed for an empty group: its blank row 1 can be selected and yields null
  // here. Commands therefore test the result before using it.
  const int row = Viewer->Row();
  if (row < 1 || row > group_.GetCount()) return nullptr;
  return group_.GetRaster(row - 1);
}

// Enables each button in the table according to the raster's answer for that command's bit.
// Without a raster in the row the buttons keep their state, so the click handlers check the
// selection, and mostly the bit too, for themselves.
void TRasterWnd::ApplyCommandMask(int Row) {
  if (group_.GetCount() == 0) return;
  TRasterBase* raster = Row >= 1 && Row <= group_.GetCount() ? group_.GetRaster(Row - 1) : nullptr;
  if (raster == nullptr) return;
  const std::pair<TSpeedButton*, std::uint16_t> buttons[] = {
      {ShowRaster, rcShowRaster}, {Color, rcColor},         {Rotate, rcRotate},       {SavePicture, rcSavePicture},
      {Fit, rcFit},               {AfiFitBtn, rcAfiFit},    {MoveFitBtn, rcMoveFit},  {OrtoFit, rcOrtoFit},
      {CutBtn, rcCut},            {DrawBtn, rcDraw}};
  for (const auto& [b, bit] : buttons) b->SetEnabled(raster->Offers(bit));
}

bool TRasterWnd::ForgetRaster(TRasterBase& Raster) {
  // A later raster at the same address is another raster.
  if (&Raster == lastPointsRaster_) lastPointsRaster_ = nullptr;
  if (&Raster == resumeRaster_) resumeRaster_ = nullptr;
  if (&Raster == Target) {
    // The tool's end shows the window and clears the fitting flag.
    if (hooks_.ResetTool) hooks_.ResetTool();
    // Cleared here as well, because without a ResetTool hook no end handler has run to do it.
    Target = nullptr;
  }
  return true;
}

// --- Helpers -----------------------------------------------------------------------

std::uint32_t TRasterWnd::DefaultColour() const {
  // Dark grey when the host gives no colour.
  return hooks_.DefaultColour ? hooks_.DefaultColour() : 0x404040;
}

void TRasterWnd::Redraw() {
  if (hooks_.Redraw) hooks_.Redraw();
  // Cleared even without a hook, so that closing and then destroying the window does not redraw
  // the map twice for the same change.
  MapChanged = false;
}

void TRasterWnd::UpdateLayers() {
  if (hooks_.UpdateLayersControl) hooks_.UpdateLayersControl();
}

void TRasterWnd::StopRedraw() {
  if (hooks_.StopRedraw) hooks_.StopRedraw();
}

// Takes over the raster and passes it on to the group. The grid is refilled before the selection
// moves, because the new row must exist first; the group's index counts from 0, the rows from 1.
void TRasterWnd::AddNewRaster(std::unique_ptr<TRasterBase> Raster) {
  const int index = group_.AddRaster(std::move(Raster));
  FillGrid();
  Viewer->SetRow(index + 1);
  ApplyCommandMask(index + 1);
  MapChanged = true;
}

// --- Adding rasters ----------------------------------------------------------------

void TRasterWnd::AddRasterFile(const std::string& FileName) {
  int index = 0;
  // On false nothing was added and index means nothing, so the grid and the selection stay as they
  // are.
  if (!group_.LoadRasterFile(FileName, DefaultColour(), index)) return;
  FillGrid();
  Viewer->SetRow(index + 1);
  // The drawing is queued for the group, so MapChanged is not set for a raster loaded from a file.
  if (hooks_.QueueGroupDraw) hooks_.QueueGroupDraw();
  ApplyCommandMask(index + 1);
}

void TRasterWnd::AddClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TOpenDialog dialog;
  dialog.SetTitle(rasterwnd::kAddTitle);
  dialog.SetFilter(rasterwnd::kAddFilter);
  dialog.SetOptions(ofPathMustExist | ofFileMustExist);
  // Starts in the folder of the last pick, or in the raster directory before the first one.
  dialog.SetInitialDir(ResolvePath(LastRasterFolder().empty() ? rasterDir_ : LastRasterFolder()));
  if (!dialog.Execute()) return;
  const std::string name = dialog.FileName();
  AddRasterFile(name);
  // Remembered after loading, so an exception from AddRasterFile keeps the earlier folder, while a
  // load that just returned false still updates it.
  LastRasterFolder() = ExtractFileDir(name);
}

// Runs one pick for AddByMouseClick and AddByWndClick. The window is hidden and Start gets three
// things: the prompt, a callback that passes the picked value to Take, and a callback for a pick
// that was given up. Without a catalogue or a Start hook nothing happens and the window stays
// visible.
template <class TPicked>
void TRasterWnd::PickOnMap(const TPickStarter<TPicked>& Start, const char* Prompt,
                           void (TRasterWnd::*Take)(const TPicked&)) {
  if (!group_.HasCatalogue() || !Start) return;
  // The callbacks may outlive the window, so they hold a weak pointer to a cell containing its
  // address and test both: an expired pointer or a null address means the window is gone.
  std::weak_ptr<TRasterWnd*> self = self_;
  Hide();
  const bool started = Start(
      Prompt,
      [self, Take](const TPicked& Picked) {
        const auto alive = self.lock();
        if (!alive || *alive == nullptr) return;
        // Shown again whatever the loading does (a message, an error).
        const rasterwnd::TShowAtEnd show{**alive};
        ((*alive)->*Take)(Picked);
      },
      [self] {
        const auto alive = self.lock();
        if (alive && *alive != nullptr) (*alive)->Show();
      });
  // No pick is under way, so the window is brought back here instead of by a callback.
  if (!started) Show();
}

void TRasterWnd::AddByMouseClick() { PickOnMap(hooks_.PickPoint, rasterwnd::kPointPrompt, &TRasterWnd::AddByPoint); }

// Collects the catalogue entries whose extent contains the point. None gives a message, one is
// loaded at once, and several are offered by title in ChooseCatalogueRaster. The pointers lead
// into the catalogue, which must not be changed while they are in use.
void TRasterWnd::AddByPoint(const TRealPoint& Point) {
  std::vector<const TRasterConfig*> found;
  for (const TRasterConfig& entry : group_.Catalogue())
    if (ExtentContainsPoint(entry.Extent, Point.X, Point.Y)) found.push_back(&entry);
  if (found.empty()) {
    MessageBox(rasterwnd::kNoRasterAtPoint, "", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (found.size() == 1) {
    AddRasterFile(found.front()->Path);
    return;
  }
  std::string chosen;
  if (ChooseCatalogueRaster(found, chosen)) AddRasterFile(chosen);
}

void TRasterWnd::AddByWndClick() { PickOnMap(hooks_.PickRect, rasterwnd::kAreaPrompt, &TRasterWnd::AddByArea); }

void TRasterWnd::AddByArea(const TRealRect& Area) {
  // Tested again because the pick arrives some time after PickOnMap made the same check.
  if (!group_.HasCatalogue()) return;
  group_.LoadInWindow(Area, nullptr);
  if (hooks_.QueueGroupDraw) hooks_.QueueGroupDraw();
}

// --- Working on the selected raster ------------------------------------------------

void TRasterWnd::DeleteClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  // The group may refuse; this is asked before drawing is stopped, so a refusal disturbs nothing.
  if (!group_.MayRemoveRaster(*raster)) return;
  StopRedraw();
  // The raster variable must not be used after this call. The selected row may now stand for
  // another raster, hence the new command mask below.
  group_.RemoveRaster(*raster);
  UpdateLayers();
  MapChanged = true;
  ApplyCommandMask(Viewer->Row());
}

void TRasterWnd::VisibleClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  raster->SetVisible(!raster->IsVisible());
  // Just this row changes, so the grid is not refilled.
  ShowRow(Viewer->Row());
  UpdateLayers();
  MapChanged = true;
}

void TRasterWnd::ShowRasterClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcShowRaster)) return;
  StopRedraw();
  raster->FastDisplay = !raster->FastDisplay;
  ShowRow(Viewer->Row());
  MapChanged = true;
}

void TRasterWnd::ColorClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcColor)) return;
  // A true-colour raster has no single colour or palette to choose here; its corrections are
  // picked from a menu, and EffectsBtnClick carries them out.
  if (dynamic_cast<TTrueColorRaster*>(raster) != nullptr) {
    ShowColorMenu();
    return;
  }
  const rasterwnd::TBelowDialogs below{*this};
  StopRedraw();
  if (!raster->ChangeColors()) return;
  UpdateLayers();
  ShowRow(Viewer->Row());
  MapChanged = true;
  // The colour patch of a two-colour raster is not cell text: its text stays empty, so the grid
  // must be told to repaint.
  Viewer->Invalidate();
}

// Hides the window while the correction runs, instead of just lowering it as most commands do, and
// shows it again on each way out. The cast covers both no selection and a raster of another kind.
void TRasterWnd::EffectsBtnClick(int Tag) {
  auto* raster = dynamic_cast<TTrueColorRaster*>(Selected());
  if (raster == nullptr) return;
  const int row = Viewer->Row();
  Hide();
  const rasterwnd::TShowAtEnd show{*this};
  StopRedraw();
  if (!raster->ShowRasterEffects(Tag)) return;
  raster->Changed = true;
  ShowRow(row);
}

void TRasterWnd::ViewClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  if (hooks_.ZoomTo) hooks_.ZoomTo(raster->GetObszar());
}

void TRasterWnd::RefreshClick() { Redraw(); }

void TRasterWnd::OpenEditClick() {
  // Two rows of buttons while OpenEdit is down, one otherwise. The grid fills the rest of the
  // client area and gives way by itself.
  Panel->SetHeight(OpenEdit->Down() ? 2 * kButtonRowHeight + 2 : kButtonRowHeight + 2);
}

void TRasterWnd::HelpBtnClick() { ShowHelp(HelpFile(), kHelpContext); }

void TRasterWnd::ChangeDescrClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  StopRedraw();
  // The title may have changed, so the row is written again.
  if (raster->EditDescription()) ShowRow(Viewer->Row());
}

void TRasterWnd::GenerClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  StopRedraw();
  if (!raster->Generalize(0)) return;
  raster->Changed = true;
  ShowRow(Viewer->Row());
}

void TRasterWnd::RotateBtnClick(int Tag) {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  // The bit is tested here too, because the menu may still be open or the button may not have been
  // masked for this raster.
  if (raster == nullptr || !raster->Offers(rcRotate) || Tag < 1 || Tag > 4) return;
  StopRedraw();
  // The pixel positions picked for a fit no longer hold, whatever the
  // outcome.
  struct TAfter {
    TRasterWnd& Window;
    TRasterBase& Raster;
    // A destructor, so that it also runs when the operation throws: the pixels may be partly
    // turned by then, so the raster counts as changed and the old picks are dropped. MapChanged,
    // in contrast, is set just on normal completion.
    ~TAfter() {
      Raster.Changed = true;
      Window.PickedCorners = 0;
      for (auto& point : Window.FitPoints) point->Pointed = false;
      Window.ShowRow(Window.Viewer->Row());
    }
  } after{*this, *raster};
  switch (Tag) {
    case 1: raster->Rotate90(); break;
    case 2: raster->Rotate180(); break;
    case 3: raster->Rotate270(); break;
    case 4: raster->Mirror(); break;
  }
  MapChanged = true;
}

void TRasterWnd::SavePictureClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcSavePicture)) return;
  raster->ExportToGraphicFile();
}

// --- The windows of the other dialogs ---
void TRasterWnd::ShowColorMenu() {
  if (group_.GetCount() > 0) ColorMenu->ShowAt(Color);
}

void TRasterWnd::RotateClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcRotate)) return;
  RotateMenu->ShowAt(Rotate);
}

// Offers the entries by the title read from each raster's own file and returns the path of the
// chosen one. False means the user cancelled or no valid row was chosen; Path is then untouched.
bool TRasterWnd::ChooseCatalogueRaster(const std::vector<const TRasterConfig*>& Entries, std::string& Path) {
  std::vector<std::string> names;
  std::vector<const TRasterConfig*> listed;
  for (const TRasterConfig* entry : Entries) {
    rastercat::TRasterSummary summary;
    // An entry whose file cannot be read is left out, so the dialog's index counts in listed and
    // not in Entries. If B of A, B and C is unreadable, index 1 means C.
    if (!TRasters::ReadRasterExtent(entry->Path, summary)) continue;
    names.push_back(summary.Title);
    listed.push_back(entry);
  }
  std::int32_t index = 0;
  if (!RunSelRasterWnd(names, index) || index < 0 || index >= static_cast<std::int32_t>(listed.size())) return false;
  Path = listed[static_cast<std::size_t>(index)]->Path;
  return true;
}

void TRasterWnd::InfoClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  auto window = MakeForm<TRasterInfoWnd>(*raster);
  window->ShowModal();
}

void TRasterWnd::CreateRasterClick() {
  const rasterwnd::TBelowDialogs below{*this};
  if (group_.GraphFormats().empty() && group_.ColorGraphFormats().empty()) {
    MessageBox("Nie znaleziono biblioteki do tworzenia rastrów: RasGraph.dll", "", MB_OK | MB_ICONERROR);
    return;
  }
  // The new kind reads the colour formats, the old two-colour kind the
  // two-colour ones.
  auto dialog = MakeForm<TRasterConvert>(group_.ColorGraphFormats(), group_.GraphFormats());
  if (dialog->ShowModal() != mrOk) return;
  // The name as the user typed it upper-cased, found on disk whatever its
  // letter case there.
  const std::string input = ResolvePath(UpperCase(dialog->InFile->Text()));
  // The window has checked it on OK.
  std::int32_t reduction = 0;
  if (!TryStrToInt(dialog->Reduction->Text(), reduction)) reduction = 0;
  std::unique_ptr<TRasterBase> made;
  // The new kind is built by the conversion function, which returns null when nothing was made.
  // The old kind is created empty and then imports the file, and it is handed on if the import
  // succeeds; otherwise it is freed at the end of the branch.
  if (dialog->RasterType->ItemIndex() == kConvertToNew) {
    made = ConvertGraphicFileToTvn(group_.Reader(), input, dialog->Inversion->Checked(), dialog->FromFile->Checked(),
                                   reduction, dialog->Force256->Checked(), dialog->Force16M->Checked(), "Raster.tvn",
                                   DefaultColour());
  } else {
    auto old = std::make_unique<TModRaster>("Raster.tvr", DefaultColour(), hooks_.Settings);
    if (old->ImportGraphicFile(input, dialog->Inversion->Checked(), reduction, dialog->FromFile->Checked()))
      made = std::move(old);
  }
  if (made == nullptr) return;
  AddNewRaster(std::move(made));
}

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterwnd {

// A terrain description as the values of a new descriptive raster.
class TTerrainValues final : public TValueSource {
public:
  // Keeps a reference, so the terrain must live as long as this object is asked for values.
  explicit TTerrainValues(TOrtoLandDescr& Land) : land_(Land) {}
  // Y comes first in both calls; swapping the arguments would mirror the terrain.
  double ValueAt(double Y, double X) override { return land_.GetZ(Y, X); }

private:
  TOrtoLandDescr& land_;
};

// The terrain description of the file Name by its header's "Typ".
std::unique_ptr<TOrtoLandDescr> ReadTerrainFile(const std::string& Name) {
  // Types 1 and 2 continue from the header already read, while 3 and 4 are given just the file
  // name. A missing or unknown type throws, so the function never returns null.
  const TTextHeaderReader header(Name);
  std::int32_t type = 0;
  if (!header.GetInt("Typ", type)) throw Exception("Nie określono typu pliku z opisem terenu");
  switch (type) {
    case 1: return std::make_unique<TOrtoSquare1>(header, Name);
    case 2: return std::make_unique<TOrtoSquare2>(header, Name);
    case 3: return std::make_unique<TOrtoSquare3>(Name);
    case 4: return std::make_unique<TOrtoTriangle>(Name);
    default: throw Exception("Podano błędny typ pliku z opisem terenu");
  }
}

}  // namespace rasterwnd

void TRasterWnd::CreateDescrRasterClick() {
  const rasterwnd::TBelowDialogs below{*this};
  auto dialog = MakeForm<TRasterDescriptiveWnd>();
  if (dialog->ShowModal() != mrOk) return;
  std::unique_ptr<TOrtoLandDescr> land;
  if (dialog->FileZ->Checked()) {
    const std::string name = dialog->LandFile->Text();
    if (name.empty()) {
      MessageBox("Nie podano nazwy pliku z opisem terenu", "", MB_OK | MB_ICONERROR);
      return;
    }
    land = rasterwnd::ReadTerrainFile(name);
  } else {
    // The contour lines generated last.
    land = std::make_unique<TOrtoTriangle>(std::string_view());
  }
  // The corners may be typed in any order; they are put in order before the raster is created.
  TExtent extent = MakeExtent(dialog->RX1->Value(), dialog->RY1->Value(), dialog->RX2->Value(), dialog->RY2->Value());
  NormalizeExtent(extent);
  rasterwnd::TTerrainValues values(*land);
  std::unique_ptr<TRasterBase> made = CreateDescriptiveRaster(
      group_.Reader(), values, extent, dialog->PixelSize->Value(), dialog->Precision->Value(), DefaultColour());
  // The terrain is no longer needed once the raster is made, and is released before the raster
  // joins the group. The values object refers to it and must not be used from here on.
  land.reset();
  if (made == nullptr) return;
  AddNewRaster(std::move(made));
}
// --- End of the windows of the other dialogs ---

// --- The map commands ---------------------------------------------------------------

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterwnd {

constexpr char kCutPrompt[] = "Wskaż obszar do którego zostanie przycięty wybrany raster";
constexpr char kDrawPrompt[] = "Wskaż obszar na rastrze do rysowania";
constexpr char kAddFitPointPrompt[] = "Wskaż punkt, który będzie dodany do listy punktów do wpasowania";
constexpr char kGridPointPrompt[] = "Wskaż punkt";
constexpr char kTooManyPoints[] = "Zbyt wiele punktów";
constexpr char kAbortFit[] = "Przerwać wpasowanie ?";
// All four corners picked.
constexpr std::int32_t kAllCorners = 15;
// The grid counts the precision fit starts from: 9 points across, 6 down.
constexpr std::int32_t kDefaultIntervalsV = 5;
constexpr std::int32_t kDefaultIntervalsH = 8;
// Half the side of the map square the view shows around a predicted grid
// point.
constexpr double kGridViewHalfSide = 8.0;

// Rounds halves to the even neighbour (the mode the program keeps).
std::int64_t RoundEven(double Value) { return static_cast<std::int64_t>(std::nearbyint(Value)); }

// Clamped into the pixel coordinates' range.
std::int32_t ToPixel(double Value) {
  // Infinity and NaN become 0 and other values are clamped, because casting a double outside the
  // integer's range is undefined.
  if (!std::isfinite(Value)) return 0;
  return static_cast<std::int32_t>(std::clamp(Value, -2147483648.0, 2147483647.0));
}

// The raster's size in pixels (false: it has none).
bool RasterSize(TRasterBase& Raster, double& W, double& H) {
  if (auto* old = dynamic_cast<TRaster*>(&Raster)) {
    W = old->Width();
    H = old->Height();
  } else if (auto* tiled = dynamic_cast<TNewRaster*>(&Raster)) {
    W = tiled->Header.Width;
    H = tiled->Header.Height;
  } else {
    return false;
  }
  // Callers divide by these sizes, so an empty raster counts as having none.
  return W > 0 && H > 0;
}

// The map rectangle of Raster's pixels as a map rectangle of the raster
// operations (Y east, X north).
TMapRect MapRectOf(const TRealRect& R) { return TMapRect{R.Top, R.Left, R.Bottom, R.Right}; }

double Distance(const TPoint& A, const TPoint& B) {
  // Converted to double before subtracting, so distant pixel positions cannot overflow the integer
  // type.
  return std::hypot(static_cast<double>(A.X) - B.X, static_cast<double>(A.Y) - B.Y);
}

}  // namespace rasterwnd

// Map Y runs along the columns and map X up the rows, so the row is counted back from the height.
// For 1000 by 800 pixels covering Y 0 to 500 and X 0 to 400, the point X 100, Y 250 gives column
// 500 and row 800 - 200 = 600. A point outside the raster gives a pixel outside it; a raster
// without size or area gives 0, 0.
TPoint TRasterWnd::WorldToRasterPixel(TRasterBase& Raster, const TRealPoint& P) {
  double w = 0, h = 0;
  if (!rasterwnd::RasterSize(Raster, w, h)) return TPoint{};
  const TRealRect r = Raster.GetObszar();
  const double width = std::abs(r.Bottom - r.Top);
  const double height = std::abs(r.Right - r.Left);
  if (width <= 0.0 || height <= 0.0) return TPoint{};
  const double column = static_cast<double>(rasterwnd::RoundEven((P.Y - r.Top) * w / width));
  const double row = h - static_cast<double>(rasterwnd::RoundEven((P.X - r.Left) * h / height));
  return TPoint{rasterwnd::ToPixel(column), rasterwnd::ToPixel(row)};
}

// Corners are numbered from 1, clockwise from the lower left, and corner n is kept in
// CornerPixels[n - 1]. PrecisionPointPicked and MeanCornerAngle rely on this order.
const char* TRasterWnd::CornerPrompt(int Corner) {
  switch (Corner) {
    case 1: return "Wskaż lewy dolny narożnik";
    case 2: return "Wskaż lewy górny narożnik";
    case 3: return "Wskaż prawy górny narożnik";
    default: return "Wskaż prawy dolny narożnik";
  }
}

std::string TRasterWnd::PromptFitPoint(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FitPoints.size())) return {};
  const TPointFit& p = *FitPoints[static_cast<std::size_t>(Index)];
  // Two decimals when the host supplies no settings.
  const int decimals = hooks_.Settings != nullptr ? hooks_.Settings->Decimals : 2;
  std::string text = "Wskaż punkt nr " + std::to_string(Index + 1) + ": " + RealToStr(p.X, decimals) + ", " +
                     RealToStr(p.Y, decimals);
  // The height matters to the full orthophoto fit, so it is shown for that kind alone.
  if (FitKind == kPointsFitOrtho) text += ", " + RealToStr(p.Z, decimals);
  if (!p.Name.empty()) text += " (" + p.Name + ")";
  return text;
}

// --- Tools ---

bool TRasterWnd::RunMapTool(TMapTool Kind, const std::string& Prompt, bool (TRasterWnd::*OnPick)(const TMapPick&),
                            void (TRasterWnd::*OnEnd)(), void (TRasterWnd::*RightClick)()) {
  // Hides the window and starts a map tool. OnPick handles each pick and returns true to end the
  // tool or false to wait for another; OnEnd runs once the tool has ended. A points fit waiting to
  // be resumed is dropped, since this tool takes its place.
  resumeRaster_ = nullptr;
  if (!hooks_.StartMapTool) {
    Target = nullptr;
    return false;
  }
  std::weak_ptr<TRasterWnd*> self = self_;
  // Tells this tool's end from that of an earlier one. If tool 3 is still running, the number
  // becomes 4 before the new tool starts, so an end reported by tool 3 no longer matches and
  // cannot clear the new Target.
  const std::uint32_t serial = ++toolSerial_;
  Hide();
  const bool started = hooks_.StartMapTool(
      Kind, Prompt,
      [self, OnPick](const TMapPick& Pick) {
        const auto alive = self.lock();
        // The window went: the tool ends.
        if (!alive || *alive == nullptr) return true;
        return ((*alive)->*OnPick)(Pick);
      },
      [self, OnEnd, serial] {
        const auto alive = self.lock();
        if (!alive || *alive == nullptr || (*alive)->toolSerial_ != serial) return;
        (*alive)->toolRunning_ = false;
        ((*alive)->*OnEnd)();
      });
  if (!started) {
    // Raised once more, so that an end reported by the failed start is ignored. Callers need no
    // cleanup of their own, as Target is cleared and the window shown here.
    ++toolSerial_;
    Target = nullptr;
    Show();
    return false;
  }
  toolRunning_ = true;
  // The tools with a right-click dialog are the fits, so they switch the fitting flag on. Adding
  // points has no such dialog, and RunPointsFit sets the flag itself.
  if (RightClick != nullptr) {
    if (hooks_.SetRightClick) {
      hooks_.SetRightClick([self, RightClick] {
        const auto alive = self.lock();
        if (alive && *alive != nullptr) ((*alive)->*RightClick)();
      });
    }
    SetFitting(true);
  }
  return true;
}

void TRasterWnd::SetFitting(bool Value) {
  // The hook is called on a real change and not on repeated calls, so ending a tool that never set
  // the flag stays silent.
  if (Fitting == Value) return;
  Fitting = Value;
  if (hooks_.FittingChanged) hooks_.FittingChanged();
}

void TRasterWnd::SetHint(const std::string& Hint) {
  if (hooks_.SetToolHint) hooks_.SetToolHint(Hint);
}

void TRasterWnd::ResetTool() {
  if (hooks_.ResetTool) hooks_.ResetTool();
}

void TRasterWnd::Signal() {
  if (hooks_.Signal) hooks_.Signal();
}

void TRasterWnd::EndFitTool() {
  // An empty function removes the handler, so a right click after the tool has ended cannot reach
  // the fit dialogs.
  if (hooks_.SetRightClick) hooks_.SetRightClick({});
  // A walk ended early leaves no marker behind.
  if (markerShown_) HideMarker();
  Show();
  SetFitting(false);
}

void TRasterWnd::PickToolFinished() {
  EndFitTool();
  // Cleared last; until then the raster is still the one being worked on.
  Target = nullptr;
}

void TRasterWnd::HideMarker() {
  // Cleared first, so that ending the tool during the redraw does not hide the marker again.
  markerShown_ = false;
  StopRedraw();
  group_.SetMarker(TRealPoint{0, 0}, false);
  // The hook is called directly and not through Redraw(), which would clear MapChanged.
  if (hooks_.Redraw) hooks_.Redraw();
}

// Returns the grid row, or 0 when the raster is not in the group. As 0 is the heading, callers can
// test the result as a condition.
int TRasterWnd::RowOf(const TRasterBase& Raster) const {
  for (int i = 0; i < group_.GetCount(); ++i)
    if (group_.GetRaster(i) == &Raster) return i + 1;
  return 0;
}

void TRasterWnd::FitDone(TRasterBase& Raster) {
  Raster.Changed = true;
  // The points stay in the list with their map coordinates, but each must be pointed at again
  // before it counts for another fit.
  for (auto& point : FitPoints) point->Pointed = false;
  MapChanged = true;
  FillGrid();
}

// --- The menus ---

void TRasterWnd::FitClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcFit)) return;
  FitMenu->ShowAt(Fit);
}

void TRasterWnd::OrtoFitClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcOrtoFit)) return;
  OrtoFitMenu->ShowAt(OrtoFit);
}

void TRasterWnd::CutBtnClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcCut)) return;
  CutMenu->ShowAt(CutBtn);
}

// --- The corner fit ---

void TRasterWnd::SimpleFitBtnClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcFit)) return;
  Target = raster;
  StartFitPicking();
}

void TRasterWnd::StartFitPicking() {
  if (Target == nullptr) return;
  {
    // The guard ends with this block, before RunMapTool hides the window, so the window returns
    // later in its usual layer.
    const rasterwnd::TBelowDialogs below{*this};
    auto dialog = MakeForm<TRasterFit>(nullptr, *Target);
    if (dialog->ShowModal() != mrOk) {
      Target = nullptr;
      return;
    }
  }
  // Picks from an earlier fit do not count: all four corners must be picked anew, starting at the
  // lower left.
  PickedCorners = 0;
  CurrentCorner = 1;
  RunMapTool(TMapTool::Point, CornerPrompt(CurrentCorner), &TRasterWnd::CornerPicked, &TRasterWnd::PickToolFinished,
             &TRasterWnd::CornersRightClick);
}

// Records the current corner and moves to the next, wrapping from 4 to 1. Corner 3 goes to index
// 2, sets bit 4 and leads to corner 4; after all four the bits make 1 + 2 + 4 + 8 = 15. Picking a
// corner again replaces its position and leaves the bits alone.
void TRasterWnd::StoreCorner(const TPoint& Pixel) {
  const int corner = std::clamp(CurrentCorner, 1, 4);
  Target->CornerPixels[static_cast<std::size_t>(corner - 1)] = Pixel;
  PickedCorners |= 1 << (corner - 1);
  CurrentCorner = corner % 4 + 1;
}

bool TRasterWnd::CornerPicked(const TMapPick& Pick) {
  if (Target == nullptr) return true;
  Signal();
  StoreCorner(WorldToRasterPixel(*Target, Pick.Point));
  SetHint(CornerPrompt(CurrentCorner));
  // The tool goes on even after the fourth corner, so that corners can be corrected; the fit is
  // started from the right-click dialog.
  return false;
}

int TRasterWnd::AskCorner(bool FitShown) {
  // The second argument tells the dialog whether a fit is possible yet. The precision fit passes
  // FitShown as false, because it fits at the end of its walk and not from here.
  auto dialog = MakeForm<TRasterFitCorners>(nullptr, PickedCorners == rasterwnd::kAllCorners);
  if (!FitShown) dialog->Fit->SetVisible(false);
  dialog->Corners->SetItemIndex(std::clamp(CurrentCorner, 1, 4) - 1);
  const int result = dialog->ShowModal();
  if (result == mrOk) {
    // OK means that picking goes on with the corner chosen in the dialog, so the prompt on the map
    // changes with it.
    CurrentCorner = std::clamp(dialog->Corner(), 1, 4);
    SetHint(CornerPrompt(CurrentCorner));
  }
  return result;
}

void TRasterWnd::CornersRightClick() {
  if (Target == nullptr) {
    ResetTool();
    return;
  }
  const int result = AskCorner(true);
  if (result == mrOk) return;
  // Target is tested again because ForgetRaster may have cleared it while the dialog was open.
  if (result == TRasterFitCorners::kMrFit && PickedCorners == rasterwnd::kAllCorners && Target != nullptr) {
    StopRedraw();
    if (Target->FitByCorners()) FitDone(*Target);
  }
  // Comes after the fit, because ending the tool runs PickToolFinished, which clears Target.
  ResetTool();
}

// --- The points fits ---

void TRasterWnd::PointsFit(std::uint8_t Kind) {
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  // Each kind of points fit asks for its own command bit; the two orthophoto kinds share one, and
  // the similarity fit falls to the plain fit bit.
  const std::uint16_t command = Kind == kPointsFitAffine          ? rcAfiFit
                                : Kind == kPointsFitShift         ? rcMoveFit
                                : Kind == kPointsFitOrtho         ? rcOrtoFit
                                : Kind == kPointsFitSimpleOrtho   ? rcOrtoFit
                                                                  : rcFit;
  if (!raster->Offers(command)) return;
  FitKind = Kind;
  Target = raster;
  RunPointsFit();
}

void TRasterWnd::PointsFitBtnClick() { PointsFit(kPointsFitSimilarity); }
void TRasterWnd::AfiFitBtnClick() { PointsFit(kPointsFitAffine); }
void TRasterWnd::OrtoFitBtnClick() { PointsFit(kPointsFitOrtho); }
void TRasterWnd::OrtoSimpleFitBtnClick() { PointsFit(kPointsFitSimpleOrtho); }
void TRasterWnd::MoveFitBtnClick() { PointsFit(kPointsFitShift); }

int TRasterWnd::ShowPointsWindow(int Row, bool AddPoints, int& SelectedIndex) {
  std::unique_ptr<TPointsFitWnd> window;
  if (FitKind == kPointsFitOrtho)
    window = MakeForm<TPointsOrtoFitWnd>(nullptr, FitPoints, *Target);
  else
    window = MakeForm<TPointsFitWnd>(nullptr, FitPoints, FitKind, *Target);
  window->AddPoints->SetEnabled(AddPoints);
  // Row is a grid row, so 0 is the heading and means that no row is asked for.
  if (Row > 0 && Row < window->Viewer->RowCount()) window->Viewer->SetRow(Row);
  const int result = window->ShowModal();
  // Back from a grid row to an index in FitPoints. It may be out of range when the list is empty,
  // so callers check for that and clamp it.
  SelectedIndex = window->Viewer->Row() - 1;
  // The fit runs while the window still exists, since the terrain description is taken from it.
  if (result == TPointsFitWnd::kMrFit && Target != nullptr) {
    StopRedraw();
    if (Target->FitByPoints(FitPoints, FitKind, window->LandDescription())) FitDone(*Target);
  }
  return result;
}

void TRasterWnd::RunPointsFit() {
  if (Target == nullptr) return;
  // The points are kept from one fit to the next on the same raster and discarded when another
  // raster is chosen.
  if (Target != lastPointsRaster_) {
    FitPoints.clear();
    lastPointsRaster_ = Target;
  }
  int selected = 0;
  int result = mrCancel;
  {
    const rasterwnd::TBelowDialogs below{*this};
    result = ShowPointsWindow(0, true, selected);
  }
  // OK starts pointing at the listed points, beginning with the selected one. With an empty list
  // there is nothing to point at, and the command ends below as after a cancel or a finished fit.
  if (result == mrOk && !FitPoints.empty()) {
    CurrentCorner = std::clamp(selected, 0, static_cast<int>(FitPoints.size()) - 1);
    RunMapTool(TMapTool::Point, PromptFitPoint(CurrentCorner), &TRasterWnd::FitPointPicked,
               &TRasterWnd::PickToolFinished, &TRasterWnd::PointsRightClick);
    return;
  }
  if (result == TPointsFitWnd::kMrAddPoints) {
    if (RunMapTool(TMapTool::SnapPoint, rasterwnd::kAddFitPointPrompt, &TRasterWnd::NewPointPicked,
                   &TRasterWnd::AddPointsFinished, nullptr))
      SetFitting(true);
    return;
  }
  Target = nullptr;
}

bool TRasterWnd::FitPointPicked(const TMapPick& Pick) {
  if (Target == nullptr || FitPoints.empty()) return true;
  Signal();
  const int count = static_cast<int>(FitPoints.size());
  // The list can shrink in the points window, so the index is brought back into range before use.
  const int index = std::clamp(CurrentCorner, 0, count - 1);
  TPointFit& point = *FitPoints[static_cast<std::size_t>(index)];
  // The raster fits read the column from PointedY and the row from
  // PointedX (rasters/fit/fitdata.h).
  const TPoint pixel = WorldToRasterPixel(*Target, Pick.Point);
  point.PointedY = pixel.X;
  point.PointedX = pixel.Y;
  point.Pointed = true;
  // Goes round the list: with 3 points, index 2 is followed by 0. A point can thus be picked
  // again, and the fit waits for the right-click window.
  CurrentCorner = (index + 1) % count;
  SetHint(PromptFitPoint(CurrentCorner));
  return false;
}

void TRasterWnd::PointsRightClick() {
  if (Target == nullptr) {
    ResetTool();
    return;
  }
  int selected = 0;
  // The row is one more than the index because of the heading. Adding points is disabled here, as
  // it would need a second map tool while this one runs.
  const int result = ShowPointsWindow(CurrentCorner + 1, false, selected);
  if (result == mrOk && !FitPoints.empty()) {
    CurrentCorner = std::clamp(selected, 0, static_cast<int>(FitPoints.size()) - 1);
    SetHint(PromptFitPoint(CurrentCorner));
    return;
  }
  ResetTool();
}

bool TRasterWnd::NewPointPicked(const TMapPick& Pick) {
  auto point = std::make_unique<TPointFit>(std::string(), Pick.Point.X, Pick.Point.Y, 0.0);
  auto dialog = MakeForm<TAddFitPoint>(nullptr, *point, FitKind);
  // The dialog edits the point in place through a reference. It joins the list on OK and is freed
  // otherwise; in both cases the tool stays on for more points.
  if (dialog->ShowModal() == mrOk) FitPoints.push_back(std::move(point));
  return false;
}

void TRasterWnd::AddPointsFinished() {
  EndFitTool();
  resumeRaster_ = Target;
  Target = nullptr;
  // The points window is opened by a posted message, not from here, because this runs inside the
  // tool's own end callback and the next step may start a new tool.
  if (resumeRaster_ != nullptr) PostMessageOnce(Handle(), kMsgResumePointsFit);
}

void TRasterWnd::WMResumePointsFit() {
  // By the time the message arrives the raster may have been forgotten or another tool started;
  // the points window is then not reopened.
  if (resumeRaster_ == nullptr || toolRunning_) return;
  Target = resumeRaster_;
  resumeRaster_ = nullptr;
  RunPointsFit();
}

std::intptr_t TRasterWnd::HandleMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  if (Msg == kMsgResumePointsFit) {
    WMResumePointsFit();
    return 0;
  }
  return TForm::HandleMessage(Msg, WParam, LParam);
}

// --- The precision fit ---

void TRasterWnd::PrecisionFitBtnClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcFit)) return;
  Target = raster;
  StartPrecisionFit();
}

void TRasterWnd::StartPrecisionFit() {
  if (Target == nullptr) return;
  {
    const rasterwnd::TBelowDialogs below{*this};
    // The grid's first index runs across (nH), its second down (nV).
    Target->Grid.LastColumn = rasterwnd::kDefaultIntervalsV;
    Target->Grid.LastRow = rasterwnd::kDefaultIntervalsH;
    auto counts = MakeForm<TPrecParamWnd>();
    // The field V holds the count of points across and H the count down, each one more than its
    // number of intervals.
    counts->V->SetText(std::to_string(rasterwnd::kDefaultIntervalsH + 1));
    counts->H->SetText(std::to_string(rasterwnd::kDefaultIntervalsV + 1));
    if (counts->ShowModal() != mrOk) {
      Target = nullptr;
      return;
    }
    // The grid keeps a ring one step outside the crossings picked: more
    // than kMaxMeasured intervals a side would be refused by the fit after
    // the whole walk.
    const std::int32_t across = counts->PointsV - 1;
    // Intervals, not points: the starting counts 9 and 6 give 8 across and 5 down, which go into
    // LastRow and LastColumn below.
    const std::int32_t down = counts->PointsH - 1;
    if (across > TPrecisionGrid::kMaxMeasured || down > TPrecisionGrid::kMaxMeasured) {
      MessageBox(rasterwnd::kTooManyPoints, "", MB_OK | MB_ICONERROR);
      Target = nullptr;
      return;
    }
    // The counts window refuses fewer than three points a side.
    if (across < 2 || down < 2) {
      Target = nullptr;
      return;
    }
    Target->Grid.LastRow = across;
    Target->Grid.LastColumn = down;
    auto dialog = MakeForm<TRasterFit>(nullptr, *Target);
    if (dialog->ShowModal() != mrOk) {
      Target = nullptr;
      return;
    }
  }
  PickedCorners = 0;
  CurrentCorner = 1;
  RunMapTool(TMapTool::Point, CornerPrompt(CurrentCorner), &TRasterWnd::PrecisionPointPicked,
             &TRasterWnd::PickToolFinished, &TRasterWnd::AskAbortFit);
}

// Works in two phases. The first picks fill the four corners; the later ones go through the
// remaining crossings row by row, each at the place PredictGridPoint shows. After the last
// crossing the fit runs and true ends the tool.
bool TRasterWnd::PrecisionPointPicked(const TMapPick& Pick) {
  if (Target == nullptr) return true;
  Signal();
  const TPoint pixel = WorldToRasterPixel(*Target, Pick.Point);
  TPrecisionGrid& grid = Target->Grid;
  const std::int32_t nH = grid.LastRow;
  const std::int32_t nV = grid.LastColumn;
  if (PickedCorners != rasterwnd::kAllCorners) {
    StoreCorner(pixel);
    if (PickedCorners != rasterwnd::kAllCorners) {
      SetHint(CornerPrompt(CurrentCorner));
      return false;
    }
    const auto& c = Target->CornerPixels;
    // Corner 2, the upper left, is the grid's origin; corner 1 lies below it, corner 3 across from
    // it and corner 4 opposite.
    grid.At(0, 0) = c[1];
    grid.At(0, nV) = c[0];
    grid.At(nH, 0) = c[2];
    grid.At(nH, nV) = c[3];
    GridRow = 0;
    // Column 0 of the first row is a corner and already known, so the walk starts at column 1.
    GridCol = 1;
    PredictGridPoint();
    SetHint(rasterwnd::kGridPointPrompt);
    return false;
  }
  grid.At(GridCol, GridRow) = pixel;
  ++GridCol;
  // The first and last rows skip both their ends, which are corners. With 8 intervals across and 5
  // down, the two edge rows take 7 picks each and the four inner rows 9 each: 50 picks, which with
  // the 4 corners fill the 54 crossings.
  const bool edgeRow = GridRow == 0 || GridRow == nV;
  if (edgeRow ? GridCol >= nH : GridCol > nH) {
    ++GridRow;
    GridCol = GridRow == nV ? 1 : 0;
  }
  if (GridRow <= nV) {
    PredictGridPoint();
    return false;
  }
  // The walk is complete.
  TRasterBase& raster = *Target;
  StopRedraw();
  if (raster.PrecisionFit()) FitDone(raster);
  // The marker goes whether or not the fit succeeded.
  HideMarker();
  return true;
}

// Averages the directions of the four sides, each measured so that an upright raster gives 0; the
// angle is positive when the top side rises to the right. Using all four evens out small errors in
// the picked corners.
double TRasterWnd::MeanCornerAngle(const std::array<TPoint, 4>& Corners) {
  const double x1 = Corners[0].X, y1 = Corners[0].Y;
  const double x2 = Corners[1].X, y2 = Corners[1].Y;
  const double x3 = Corners[2].X, y3 = Corners[2].Y;
  const double x4 = Corners[3].X, y4 = Corners[3].Y;
  double angles[] = {std::atan2(x1 - x2, y1 - y2), std::atan2(y2 - y3, x3 - x2), std::atan2(x4 - x3, y4 - y3),
                     std::atan2(y1 - y4, x4 - x1)};
  // Angles near +pi and -pi are one direction: they must not cancel.
  double sum = 0.0;
  for (double& a : angles) {
    // Sides at 179 and -179 degrees point almost the same way: the second becomes 181, and the
    // mean is 180 instead of 0.
    if (a < -std::numbers::pi / 2) a += 2 * std::numbers::pi;
    sum += a;
  }
  return 0.25 * sum;
}

// Estimates where the next crossing lies from the corners alone, then marks that place and moves
// the view there. The estimate just guides the user; the position stored is the one picked.
void TRasterWnd::PredictGridPoint() {
  if (Target == nullptr) return;
  const auto& c = Target->CornerPixels;
  const double nH = Target->Grid.LastRow;
  const double nV = Target->Grid.LastColumn;
  if (nH <= 0 || nV <= 0) return;
  // One spacing serves both directions: the mean over the four sides, rounded to whole pixels.
  // Sides of 800 and 500 pixels with 8 and 5 intervals give 100, so in an upright raster column 3
  // of row 2 lies 300 right of and 200 below the upper left corner.
  const double step = static_cast<double>(rasterwnd::RoundEven(
      0.25 * (rasterwnd::Distance(c[0], c[1]) / nV + rasterwnd::Distance(c[1], c[2]) / nH +
              rasterwnd::Distance(c[2], c[3]) / nV + rasterwnd::Distance(c[3], c[0]) / nH)));
  const double a = MeanCornerAngle(c);
  const double j = GridCol;
  const double i = GridRow;
  const double column = c[1].X + std::trunc(j * step * std::cos(a) + i * step * std::sin(a));
  const double row = c[1].Y + std::trunc(-j * step * std::sin(a) + i * step * std::cos(a));
  double w = 0, h = 0;
  if (!rasterwnd::RasterSize(*Target, w, h)) return;
  const TRealRect r = Target->GetObszar();
  // The reverse of WorldToRasterPixel: columns become map Y, and rows, counted from the bottom,
  // become map X.
  const double y = r.Top + column * std::abs(r.Bottom - r.Top) / w;
  const double x = r.Left + (h - row) * std::abs(r.Right - r.Left) / h;
  StopRedraw();
  // Set before the zoom, so that the view drawn at the new place already has the marker.
  group_.SetMarker(TRealPoint{x, y}, true);
  markerShown_ = true;
  if (hooks_.ZoomTo)
    hooks_.ZoomTo(RealRect(x - rasterwnd::kGridViewHalfSide, y - rasterwnd::kGridViewHalfSide,
                           x + rasterwnd::kGridViewHalfSide, y + rasterwnd::kGridViewHalfSide));
}

void TRasterWnd::AskAbortFit() {
  if (Target == nullptr) {
    ResetTool();
    return;
  }
  if (PickedCorners != rasterwnd::kAllCorners) {
    // While corners are being picked, the right click offers a choice of the next corner; leaving
    // that dialog without OK gives up the fit.
    if (AskCorner(false) != mrOk) ResetTool();
    return;
  }
  if (MessageBox(rasterwnd::kAbortFit, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  ResetTool();
  // Hidden by the tool's end already; again for a view that reset nothing.
  if (markerShown_) HideMarker();
}

// --- Cutting and painting ---

void TRasterWnd::CutByCrossClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcCut)) return;
  Target = raster;
  RunMapTool(TMapTool::Rect, rasterwnd::kCutPrompt, &TRasterWnd::CutPicked, &TRasterWnd::PickToolFinished, nullptr);
}

bool TRasterWnd::CutPicked(const TMapPick& Pick) {
  // Shown before cutting, as the tool's end, which also shows the window, comes after this handler
  // returns.
  Show();
  CutRaster(Pick.Rect);
  return true;
}

void TRasterWnd::CutByWndClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcCut) || !hooks_.AskArea) return;
  const rasterwnd::TBelowDialogs below{*this};
  TRealRect area;
  Target = raster;
  // Target is set during the question so that ForgetRaster can clear it if the raster goes away
  // meanwhile; hence the second test.
  if (hooks_.AskArea(area) && Target != nullptr) CutRaster(area);
  Target = nullptr;
}

void TRasterWnd::CutRaster(const TRealRect& Area) {
  if (Target == nullptr) return;
  TRasterBase& raster = *Target;
  StopRedraw();
  if (!raster.Cut(rasterwnd::MapRectOf(RealRect(Area.Left, Area.Top, Area.Right, Area.Bottom)))) return;
  raster.Changed = true;
  // The row is looked up by raster because the selection may not be on it any more; 0 means it has
  // left the group.
  if (const int row = RowOf(raster)) ShowRow(row);
  MapChanged = true;
}

void TRasterWnd::DrawBtnClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr || !raster->Offers(rcDraw)) return;
  Target = raster;
  RunMapTool(TMapTool::Rect, rasterwnd::kDrawPrompt, &TRasterWnd::DrawRectPicked, &TRasterWnd::PickToolFinished,
             nullptr);
}

bool TRasterWnd::DrawRectPicked(const TMapPick& Pick) {
  Show();
  if (Target == nullptr) return true;
  TRasterBase& raster = *Target;
  const TRealRect r = RealRect(Pick.Rect.Left, Pick.Rect.Top, Pick.Rect.Right, Pick.Rect.Bottom);
  StopRedraw();
  // The paint editor is an ordinary window: this one, shown again above,
  // would cover it.
  bool edited = false;
  {
    const rasterwnd::TBelowDialogs below{*this};
    edited = raster.EditFragment(rasterwnd::MapRectOf(r));
  }
  // Leaving the editor without a change marks nothing.
  if (edited) {
    raster.Changed = true;
    if (const int row = RowOf(raster)) ShowRow(row);
    MapChanged = true;
  }
  return true;
}

// --- Saving and the catalogue --------------------------------------------------------

void TRasterWnd::SaveClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  if (!raster->Changed && MessageBox(rasterwnd::kSaveUnchanged, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  StopRedraw();
  // When saving is refused or cancelled, the catalogue must not be given an extent that no file
  // has.
  if (!raster->SaveAs()) return;
  ShowRow(Viewer->Row());
  UpdateCatalogue(*raster);
}

// Brings the catalogue in memory up to date first and then its file. A known raster gets a new
// extent, which means rewriting the whole file; a new one is appended as a single line. If writing
// fails an exception is thrown, and the change in memory stays.
void TRasterWnd::UpdateCatalogue(TRasterBase& Raster) {
  if (!group_.HasCatalogue()) return;
  // No separator is put between the two parts.
  const std::string file = rasterDir_ + rastercat::kCatalogueName;
  TRealRect r = Raster.GetObszar();
  const TExtent extent = MakeExtent(r.Left, r.Top, r.Right, r.Bottom);
  std::vector<TRasterConfig>& entries = group_.MutableCatalogue();
  const std::string key = rastercat::CataloguePathKey(Raster.FileName);
  // Paths are compared by their catalogue keys, so the entry is not found by its literal spelling.
  const auto found = std::find_if(entries.begin(), entries.end(), [&key](const TRasterConfig& Entry) {
    return rastercat::CataloguePathKey(Entry.Path) == key;
  });
  std::uint32_t code = 0;
  bool written = false;
  if (found != entries.end()) {
    found->Extent = extent;
    std::vector<rastercat::TCatalogueLine> lines;
    lines.reserve(entries.size());
    for (const TRasterConfig& e : entries)
      lines.push_back({e.Extent.MinX, e.Extent.MinY, e.Extent.MaxX, e.Extent.MaxY, e.Path});
    written = rastercat::RewriteCatalogueFile(file, lines, code);
  } else {
    entries.push_back({extent, UpperCase(Raster.FileName)});
    const TRasterConfig& e = entries.back();
    written = rastercat::AppendCatalogueLine(
        file, {e.Extent.MinX, e.Extent.MinY, e.Extent.MaxX, e.Extent.MaxY, e.Path}, code);
  }
  if (!written) throw EInOutError("Błąd zapisu pliku " + file + ": " + ErrorText(code), static_cast<int>(code));
}

// --- Keys and closing -----------------------------------------------------------------

void TRasterWnd::FormKeyDown(std::uint16_t& Key, TShiftState Shift) {
  if ((Shift & ssCtrl) == 0 || Key < '1' || Key > '9') return;
  // The order fixes the shortcuts: Ctrl+1 is Add, Ctrl+4 is Delete and Ctrl+9 is View.
  TSpeedButton* const buttons[] = {Add, AddByMouse, AddByWnd, Delete, Visible, ShowRaster, Color, Info, View};
  TSpeedButton* b = buttons[Key - '1'];
  // The key counts as used even when its button is disabled, so it does not go on to the grid.
  Key = 0;
  if (b->Enabled()) b->Click();
}

void TRasterWnd::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  if (MapChanged) Redraw();
  // Set after the inherited handling, so it overrides any choice made there: closing hides the
  // window and does not destroy it. The Closed hook comes last, when the map is already up to
  // date.
  Action = TCloseAction::Hide;
  if (hooks_.Closed) hooks_.Closed();
}
