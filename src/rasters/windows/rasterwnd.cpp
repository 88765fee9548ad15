#include "rasters/windows/rasterwnd.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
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
#include "rasters/tiled/rastercreate.h"
#include "rasters/tiled/truecolorraster.h"
#include "rasters/windows/rasterconvert.h"
#include "rasters/windows/rasterdescriptivewnd.h"
#include "rasters/windows/rasterinfownd.h"
#include "rasters/windows/selrasterwnd.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterwnd {

constexpr char kYes[] = "tak";
constexpr char kNo[] = "nie";
constexpr int kColumnWidths[] = {140, 80, 90, 50, 70};
// The window's width at 96 pixels per inch.
constexpr int kDesignedWidth = 450;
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
  TForm& Window;
  ~TShowAtEnd() { Window.Show(); }
};

// Takes the window out of the top layer while a command runs and puts it
// back when the command ends, however it ends: the dialogs, questions and
// progress windows the command opens are ordinary windows, which would
// otherwise lie under this one.
struct TBelowDialogs {
  explicit TBelowDialogs(TForm& Form) : Window(Form), TopMost(Form.TopMost()) { Form.SetTopMost(false); }
  ~TBelowDialogs() { Window.SetTopMost(TopMost); }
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

std::string& LastRasterFolder() {
  static std::string folder;
  return folder;
}

void TRasterGrid::GetCellLook(int Col, int Row, bool Selected, bool Focused, TGridCellLook& Look) {
  TStringGrid::GetCellLook(Col, Row, Selected, Focused, Look);
  std::uint32_t colour = 0;
  if (Col == TRasterWnd::kColColour && Row >= FixedRows() && RowColour && RowColour(Row, colour)) {
    Look.HasBrush = true;
    Look.Brush = static_cast<TColor>(colour);
    Look.Text.clear();
  }
}

TRasterWnd::TRasterWnd(TRasters& Group, std::string RasterDir, TRasterWndHooks Hooks)
    : group_(Group), rasterDir_(std::move(RasterDir)), hooks_(std::move(Hooks)) {
  SetCaption(kRasterWndCaption);
  SetHelpContext(kHelpContext);
  SetFormStyle(TFormStyle::StayOnTop);
  SetPosition(TPosition::ScreenCenter);
  SetKeyPreview(true);
  CloseOnEscape(*this);
  SetClientWidth(rasterwnd::kDesignedWidth * ScreenPixelsPerInch() / 96);
  SetClientHeight(240);

  Panel = Create<TPanel>(this, "Panel");
  Panel->SetAlign(TAlign::Top);
  Panel->SetHeight(kButtonRowHeight + 2);
  Panel->SetCaption("");
  int left = 2;
  int top = 2;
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
  OpenEdit->SetGroupIndex(1);
  OpenEdit->SetAllowAllUp(true);
  HelpBtn = button("HelpBtn", "?", "Wyświetl pomoc");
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
    if (Handler != nullptr) b->OnClick = [this, Tag, Handler](TComponent&) { (this->*Handler)(Tag); };
    return b;
  };
  RotateMenu = menu("RotateMenu");
  item(RotateMenu, "Rotate90", 1, "Obrót o 90 stopni", &TRasterWnd::RotateBtnClick);
  item(RotateMenu, "Rotate180", 2, "Obrót o 180 stopni", &TRasterWnd::RotateBtnClick);
  item(RotateMenu, "Rotate270", 3, "Obrót o 270 stopni", &TRasterWnd::RotateBtnClick);
  item(RotateMenu, "Mirror", 4, "Odbicie lustrzane", &TRasterWnd::RotateBtnClick);
  // The fit menu: its buttons follow the command mask; the fits come
  // with the map commands.
  FitMenu = menu("FitMenu");
  AfiFitBtn = item(FitMenu, "AfiFitBtn", 1, "Wpasowanie afiniczne", nullptr);
  MoveFitBtn = item(FitMenu, "MoveFitBtn", 4, "Przesunięcie rastra", nullptr);
  ColorMenu = menu("ColorMenu");
  item(ColorMenu, "Brightness", 0, "Jasność", &TRasterWnd::EffectsBtnClick);
  item(ColorMenu, "Contrast", 1, "Kontrast", &TRasterWnd::EffectsBtnClick);
  item(ColorMenu, "Gamma", 2, "Korekcja gamma", &TRasterWnd::EffectsBtnClick);
  item(ColorMenu, "RestoreColors", 3, "Przywróć pierwotne kolory", &TRasterWnd::EffectsBtnClick);

  Viewer = Create<TRasterGrid>(this, "Viewer");
  Viewer->SetAlign(TAlign::Client);
  Viewer->SetColCount(static_cast<int>(std::size(rasterwnd::kColumnWidths)));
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
  Viewer->RowColour = [this](int Row, std::uint32_t& Colour) {
    TRasterBase* raster = Row >= 1 && Row <= group_.GetCount() ? group_.GetRaster(Row - 1) : nullptr;
    if (raster == nullptr || !rasterwnd::IsTwoColour(*raster)) return false;
    Colour = raster->GetColor();
    return true;
  };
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
  AfiFitBtn->OnClick = [this](TComponent&) { AfiFitBtnClick(); };
  MoveFitBtn->OnClick = [this](TComponent&) { MoveFitBtnClick(); };
  OrtoFit->OnClick = [this](TComponent&) { OrtoFitClick(); };
  CutBtn->OnClick = [this](TComponent&) { CutBtnClick(); };
  DrawBtn->OnClick = [this](TComponent&) { DrawBtnClick(); };
  OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnResize = [this](TComponent&) { Viewer->Invalidate(); };

  // The catalogue commands need the catalogue.
  AddByMouse->SetEnabled(group_.HasCatalogue());
  AddByWnd->SetEnabled(group_.HasCatalogue());
  FillGrid();
  ApplyCommandMask(Viewer->Row());
  SetActiveControl(Viewer);
}

TRasterWnd::~TRasterWnd() {
  *self_ = nullptr;
  if (MapChanged) Redraw();
}

// --- The grid ----------------------------------------------------------------------

void TRasterWnd::FillGrid() {
  const int count = group_.GetCount();
  const int row = Viewer->Row();
  Viewer->SetRowCount(std::max(2, count + 1));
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
  Viewer->SetCells(kColColour, Row, rasterwnd::ColourText(Raster));
  Viewer->SetCells(kColEdited, Row, rasterwnd::YesNo(Raster.Changed));
}

void TRasterWnd::ShowRow(int Row) {
  if (TRasterBase* raster = Row >= 1 ? group_.GetRaster(Row - 1) : nullptr) CellText(Row, *raster);
}

TRasterBase* TRasterWnd::Selected() const {
  const int row = Viewer->Row();
  if (row < 1 || row > group_.GetCount()) return nullptr;
  return group_.GetRaster(row - 1);
}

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
  if (&Raster == Target) {
    if (hooks_.ResetTool) hooks_.ResetTool();
    Target = nullptr;
  }
  return true;
}

// --- Helpers -----------------------------------------------------------------------

std::uint32_t TRasterWnd::DefaultColour() const {
  return hooks_.DefaultColour ? hooks_.DefaultColour() : 0x404040;
}

void TRasterWnd::Redraw() {
  if (hooks_.Redraw) hooks_.Redraw();
  MapChanged = false;
}

void TRasterWnd::UpdateLayers() {
  if (hooks_.UpdateLayersControl) hooks_.UpdateLayersControl();
}

void TRasterWnd::StopRedraw() {
  if (hooks_.StopRedraw) hooks_.StopRedraw();
}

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
  if (!group_.LoadRasterFile(FileName, DefaultColour(), index)) return;
  FillGrid();
  Viewer->SetRow(index + 1);
  if (hooks_.QueueGroupDraw) hooks_.QueueGroupDraw();
  ApplyCommandMask(index + 1);
}

void TRasterWnd::AddClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TOpenDialog dialog;
  dialog.SetTitle(rasterwnd::kAddTitle);
  dialog.SetFilter(rasterwnd::kAddFilter);
  dialog.SetOptions(ofPathMustExist | ofFileMustExist);
  dialog.SetInitialDir(ResolvePath(LastRasterFolder().empty() ? rasterDir_ : LastRasterFolder()));
  if (!dialog.Execute()) return;
  const std::string name = dialog.FileName();
  AddRasterFile(name);
  LastRasterFolder() = ExtractFileDir(name);
}

template <class TPicked>
void TRasterWnd::PickOnMap(const TPickStarter<TPicked>& Start, const char* Prompt,
                           void (TRasterWnd::*Take)(const TPicked&)) {
  if (!group_.HasCatalogue() || !Start) return;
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
  if (!started) Show();
}

void TRasterWnd::AddByMouseClick() { PickOnMap(hooks_.PickPoint, rasterwnd::kPointPrompt, &TRasterWnd::AddByPoint); }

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
  if (!group_.HasCatalogue()) return;
  group_.LoadInWindow(Area, nullptr);
  if (hooks_.QueueGroupDraw) hooks_.QueueGroupDraw();
}

// --- Working on the selected raster ------------------------------------------------

void TRasterWnd::DeleteClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  if (!group_.MayRemoveRaster(*raster)) return;
  StopRedraw();
  group_.RemoveRaster(*raster);
  UpdateLayers();
  MapChanged = true;
  ApplyCommandMask(Viewer->Row());
}

void TRasterWnd::VisibleClick() {
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  raster->SetVisible(!raster->IsVisible());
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
  Viewer->Invalidate();
}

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
  Panel->SetHeight(OpenEdit->Down() ? 2 * kButtonRowHeight + 2 : kButtonRowHeight + 2);
}

void TRasterWnd::HelpBtnClick() { ShowHelp(HelpFile(), kHelpContext); }

void TRasterWnd::ChangeDescrClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  StopRedraw();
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
  if (raster == nullptr || !raster->Offers(rcRotate) || Tag < 1 || Tag > 4) return;
  StopRedraw();
  // The pixel positions picked for a fit no longer hold, whatever the
  // outcome.
  struct TAfter {
    TRasterWnd& Window;
    TRasterBase& Raster;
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

bool TRasterWnd::ChooseCatalogueRaster(const std::vector<const TRasterConfig*>& Entries, std::string& Path) {
  std::vector<std::string> names;
  std::vector<const TRasterConfig*> listed;
  for (const TRasterConfig* entry : Entries) {
    rastercat::TRasterSummary summary;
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
  explicit TTerrainValues(TOrtoLandDescr& Land) : land_(Land) {}
  double ValueAt(double Y, double X) override { return land_.GetZ(Y, X); }

private:
  TOrtoLandDescr& land_;
};

// The terrain description of the file Name by its header's "Typ".
std::unique_ptr<TOrtoLandDescr> ReadTerrainFile(const std::string& Name) {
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
  TExtent extent = MakeExtent(dialog->RX1->Value(), dialog->RY1->Value(), dialog->RX2->Value(), dialog->RY2->Value());
  NormalizeExtent(extent);
  rasterwnd::TTerrainValues values(*land);
  std::unique_ptr<TRasterBase> made = CreateDescriptiveRaster(
      group_.Reader(), values, extent, dialog->PixelSize->Value(), dialog->Precision->Value(), DefaultColour());
  land.reset();
  if (made == nullptr) return;
  AddNewRaster(std::move(made));
}
// --- End of the windows of the other dialogs ---

// The map commands come with the fits: the buttons follow the mask only.
void TRasterWnd::FitClick() {}
void TRasterWnd::AfiFitBtnClick() {}
void TRasterWnd::MoveFitBtnClick() {}
void TRasterWnd::OrtoFitClick() {}
void TRasterWnd::CutBtnClick() {}
void TRasterWnd::DrawBtnClick() {}

// --- Saving and the catalogue --------------------------------------------------------

void TRasterWnd::SaveClick() {
  const rasterwnd::TBelowDialogs below{*this};
  TRasterBase* raster = Selected();
  if (raster == nullptr) return;
  if (!raster->Changed && MessageBox(rasterwnd::kSaveUnchanged, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  StopRedraw();
  if (!raster->SaveAs()) return;
  ShowRow(Viewer->Row());
  UpdateCatalogue(*raster);
}

void TRasterWnd::UpdateCatalogue(TRasterBase& Raster) {
  if (!group_.HasCatalogue()) return;
  const std::string file = rasterDir_ + rastercat::kCatalogueName;
  TRealRect r = Raster.GetObszar();
  const TExtent extent = MakeExtent(r.Left, r.Top, r.Right, r.Bottom);
  std::vector<TRasterConfig>& entries = group_.MutableCatalogue();
  const std::string key = rastercat::CataloguePathKey(Raster.FileName);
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
  TSpeedButton* const buttons[] = {Add, AddByMouse, AddByWnd, Delete, Visible, ShowRaster, Color, Info, View};
  TSpeedButton* b = buttons[Key - '1'];
  Key = 0;
  if (b->Enabled()) b->Click();
}

void TRasterWnd::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  if (MapChanged) Redraw();
  Action = TCloseAction::Hide;
  if (hooks_.Closed) hooks_.Closed();
}
