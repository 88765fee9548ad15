/*
 * Keeps a group of raster layers: loads files as children, finds them by map window through a
 * catalogue file, draws them and removes them. The constructor registers the group, sets up the
 * reader that tiled rasters share and reads the catalogue; LoadInWindow compares its entries with
 * a window and passes the matches to LoadRasterFile. ScanCatalogue adds lines to the file on disk
 * only, so LoadCatalogue must run again before they are found. Draw and the visibility and colour
 * queries hold the child list's lock shared, the destructor holds it exclusively. The surrounding
 * program is reached through hooks, each of which may be unset.
 */
#include "rasters/layers/rasters.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <shared_mutex>

#include "drawing/pen.h"
#include "drawing/realcanvas.h"
#include "foundation/threads/cancel.h"
#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/layers/raster.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"
#include "shell/config/config.h"
#include "view/core/viewwalkers.h"

namespace {

// The folder last chosen as the root of a catalogue scan, for the program's
// run.
std::string& LastScanRoot() {
  static std::string root;
  return root;
}

// The raster groups alive, for the JPEG defaults. GUI thread.
std::vector<TRasters*>& LiveGroups() {
  static std::vector<TRasters*> groups;
  return groups;
}

const TConfig& DefaultConfig() {
  static const TConfig config;
  return config;
}

tvn::TJpegSettings JpegSettingsOf(const TConfig& C) {
  tvn::TJpegSettings s;
  // Clamped before it is narrowed to a byte: 300 becomes 100, where the bare cast would give 44.
  s.Quality = static_cast<std::uint8_t>(std::clamp(C.JpegQuality, 1, 100));
  s.Priority = C.JpegPriority;
  s.Smoothing = C.JpegSmoothing;
  return s;
}

// The catalogue scan of one folder: appends the lines of the raster files
// not listed yet (Listed holds the upper-cased paths listed) to Lines,
// depth first in the listing's order. Depth bounds a tree whose links loop.
void ScanFolder(const std::string& Folder, const std::vector<std::string>& Listed,
                std::vector<rastercat::TCatalogueLine>& Lines, int Depth) {
  constexpr int kMaxDepth = 64;
  if (Depth > kMaxDepth) return;
  std::vector<platform::FolderEntry> entries;
  // A folder that cannot be listed is passed over and the scan goes on with its siblings.
  if (!platform::ListFolder(Folder, "*.*", entries)) return;
  for (const platform::FolderEntry& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    // The name is joined on directly, so Folder must already end in a separator; the recursive
    // call adds one for the same reason.
    const std::string path = Folder + e.name;
    if (e.isDirectory) {
      ScanFolder(path + "/", Listed, Lines, Depth + 1);
      continue;
    }
    if (rastercat::RasterFileKindOf(e.name) == rastercat::TRasterFileKind::None) continue;
    // The binary search needs Listed sorted and upper-cased, as ScanCatalogue prepares it. Lines
    // found during this scan are not in it.
    if (std::binary_search(Listed.begin(), Listed.end(), platform::UpperCase(path))) continue;
    rastercat::TRasterSummary summary;
    // A file whose extent cannot be read gets no line, since the catalogue finds rasters by
    // extent.
    if (!TRasters::ReadRasterExtent(path, summary)) continue;
    Lines.push_back({summary.RealX1, summary.RealY1, summary.RealX2, summary.RealY2, path});
  }
}

// Folder with a separator at its end ("" stays "").
std::string WithSeparator(const std::string& Folder) {
  // An empty folder is left alone because a separator would turn it into the root folder.
  if (Folder.empty() || Folder.back() == '/' || Folder.back() == '\\') return Folder;
  return Folder + "/";
}

// Appends Bytes to the file; false when it cannot be opened or written.
bool AppendBytes(const std::string& File, const std::string& Bytes) {
  // Append mode also creates a missing file, so empty Bytes make an empty file; ScanCatalogue
  // relies on this.
  std::ofstream out(File, std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // Closing flushes the buffer, so a write error that appears only then is still seen by fail().
  out.close();
  return !out.fail();
}

}  // namespace

// Reaches the groups between their constructor and destructor, and like the list itself belongs to
// the GUI thread.
void SetJpegDefaultsOfGroups(std::uint32_t Packed) {
  for (TRasters* group : LiveGroups()) group->Reader().SetJpegDefaults(Packed);
}

// Settings is kept as a pointer, not copied, so it must outlive the group; null selects the
// default configuration. ApplySettings needs reader_, which the initializer list has made by then.
TRasters::TRasters(std::string RasterFolder, const TConfig* Settings, TRasterGroupHooks Hooks)
    : TGrupaWarstw(kRasterGroupName),
      folder_(WithSeparator(RasterFolder)),
      settings_(Settings),
      hooks_(std::move(Hooks)),
      reader_(std::make_unique<TRasterReader>(Settings)) {
  LiveGroups().push_back(this);
  // The format lists of the graphic-file library, kept for the conversion
  // windows; the library is released at once. Missing: silent.
  if (std::unique_ptr<graphfiles::TGraphLibrary> graphics = graphfiles::LoadGraphLibrary()) {
    constexpr std::size_t kMostFormatText = 1001;
    if (graphics->HasEntry(graphfiles::TGraphEntry::GetGraphInfo)) {
      graphFormats_ = graphics->GetGraphInfo().substr(0, kMostFormatText);
    }
    if (graphics->HasEntry(graphfiles::TGraphEntry::GetColorGraphInfo)) {
      colorGraphFormats_ = graphics->GetColorGraphInfo().substr(0, kMostFormatText);
    }
  }
  ApplySettings();
  LoadCatalogue();
}

TRasters::~TRasters() {
  // Unregistered first, so SetJpegDefaultsOfGroups cannot reach a group that is being taken apart.
  std::erase(LiveGroups(), this);
  // The tiled rasters go before their reader.
  std::unique_lock lock(childrenLock_);
  children_.clear();
}

const TConfig& TRasters::Config() const { return settings_ != nullptr ? *settings_ : DefaultConfig(); }

// Draw uses three states: 0 without children, 2 when drawing starts and 1 when a tiled raster was
// shown at full resolution.
void TRasters::SetLamp(std::uint8_t State) const {
  if (hooks_.Lamp) hooks_.Lamp(State);
}

// The reader's values are worked out from the configuration here, so this has to run again after
// the configuration changes.
void TRasters::ApplySettings() {
  reader_->Coders().Jpeg().SetSettings(JpegSettingsOf(Config()));
  reader_->SetBudgets(BudgetsOf(Config()));
}

// --- The catalogue ---

void TRasters::LoadCatalogue() {
  catalogue_.clear();
  std::vector<rastercat::TCatalogueLine> lines;
  // Without a readable catalogue the flag stays false and LoadInWindow returns at once, without a
  // message.
  hasCatalogue_ = rastercat::ReadCatalogueFile(folder_ + rastercat::kCatalogueName, lines);
  if (!hasCatalogue_) return;
  catalogue_.reserve(lines.size());
  for (const rastercat::TCatalogueLine& line : lines)
    catalogue_.push_back({MakeExtent(line.X1, line.Y1, line.X2, line.Y2), platform::UpperCase(line.Path)});
}

bool TRasters::CreateCatalogue() {
  platform::TOpenDialog dialog;
  dialog.SetTitle("Wybierz katalog, będący początkiem przeszukiwań rastrów");
  dialog.SetFileName("*.*");
  dialog.SetOptions(platform::ofPathMustExist);
  dialog.SetInitialDir(LastScanRoot());
  if (!dialog.Execute()) return false;
  // The dialog picks a file, but only its folder counts. It is remembered for the next scan; a
  // cancelled dialog leaves the earlier one.
  const std::string root = WithSeparator(platform::ExtractFileDir(dialog.FileName()));
  LastScanRoot() = root;
  return ScanCatalogue(root);
}

// Adds to the catalogue the raster files below Root that it does not list yet; existing lines are
// kept, as the file is only appended to.
bool TRasters::ScanCatalogue(const std::string& Root) {
  const std::string name = folder_ + rastercat::kCatalogueName;
  const std::string file = platform::ResolvePath(name);
  std::vector<rastercat::TCatalogueLine> existing;
  if (!rastercat::ReadCatalogueFile(name, existing)) {
    // Made empty, readable by the set's other users as the set's files.
    if (!platform::FileExists(file) && !AppendBytes(file, "")) {
      platform::MessageBox("Nie można utworzyć pliku: " + name, "", platform::MB_OK | platform::MB_ICONERROR);
      return false;
    }
  }
  std::vector<std::string> listed;
  listed.reserve(existing.size());
  for (const rastercat::TCatalogueLine& line : existing) listed.push_back(platform::UpperCase(line.Path));
  std::sort(listed.begin(), listed.end());

  std::vector<rastercat::TCatalogueLine> lines;
  {
    // The block ends the hourglass before a message box can appear.
    platform::THourGlassScope hourglass;
    ScanFolder(WithSeparator(Root), listed, lines, 0);
  }
  if (!AppendBytes(file, rastercat::CatalogueBytes(lines))) {
    platform::MessageBox("Nie można otworzyć pliku: " + name, "", platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  return true;
}

bool TRasters::ReadRasterExtent(const std::string& Path, rastercat::TRasterSummary& Summary) {
  return rastercat::ReadRasterSummary(Path, Summary);
}

// --- Rasters ---

bool TRasters::LoadRasterFile(const std::string& Path, std::uint32_t Colour, int& Index) {
  const std::string file = platform::ResolvePath(Path);
  std::unique_ptr<TRasterBase> raster;
  if (rastercat::RasterFileKindOf(Path) == rastercat::TRasterFileKind::Tiled) {
    raster = reader_->Open(file, Colour);
  } else {
    auto old = std::make_unique<TModRaster>(file, Colour, settings_);
    if (old->LoadFromFile()) raster = std::move(old);
  }
  if (raster == nullptr) return false;
  Index = AddRaster(std::move(raster));
  return true;
}

// Takes ownership and sets the name before the raster joins the list. The result is its index.
int TRasters::AddRaster(std::unique_ptr<TRasterBase> Raster) {
  Raster->Name = Raster->GetName();
  return AddChild(std::move(Raster));
}

// Null when the item is not a raster, so the loops over the children test for it.
TRasterBase* TRasters::GetRaster(int Index) const { return dynamic_cast<TRasterBase*>(GetItem(Index)); }

// Asks only about a raster with unsaved changes. DeleteRaster and RemoveRaster do not ask, so a
// caller that wants the question puts it first.
bool TRasters::MayRemoveRaster(TRasterBase& Raster) {
  if (Raster.Changed &&
      platform::MessageBox("Usuwany raster: " + Raster.GetName() + " nie został zapisany. Usunąć ?", "",
                           platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return false;
  return true;
}

void TRasters::DeleteRaster(TRasterBase& Raster) {
  // Both hooks run while the raster still exists, so its holders can let go before RemoveChild
  // frees it.
  if (hooks_.ForgetRaster) hooks_.ForgetRaster(Raster);
  if (hooks_.ForgetActive) hooks_.ForgetActive(Raster);
  RemoveChild(&Raster);  // freed here
  FillWindowList();
}

void TRasters::RemoveRaster(TRasterBase& Raster) {
  DeleteRaster(Raster);
  if (Owner != nullptr) Owner->RecalcExtent();
}

void TRasters::SetMarker(const TRealPoint& Point, bool Shown) {
  marker_ = Point;
  markerShown_ = Shown;
}

// One question covers the whole group: the first changed raster asks it and the loop ends.
// CanClose is only ever set to false, so a refusal given elsewhere stands.
void TRasters::CanClose(bool& CanClose) {
  for (int i = 0; i < GetCount(); ++i) {
    TRasterBase* raster = GetRaster(i);
    if (raster == nullptr || !raster->Changed) continue;
    if (platform::MessageBox("W rastrach dokonano zmian, które nie zostały zapisane. Kontynuować ?", "",
                             platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
      CanClose = false;
    return;
  }
}

void TRasters::DescriptiveValueAt(const TRealPoint& Point, double Reference, int Decimals, std::string& Value,
                                  std::string& Difference) {
  Value.clear();
  Difference.clear();
  for (int i = 0; i < GetCount(); ++i) {
    TRasterBase* raster = GetRaster(i);
    auto* descriptive = dynamic_cast<TDescriptiveValueI*>(raster);
    if (descriptive == nullptr) continue;
    const TRealRect r = raster->GetObszar();
    // Left and top edges belong to the raster, right and bottom do not. For rasters spanning 0 to
    // 100 and 100 to 200, X = 100 falls in the second alone.
    if (!(r.Left <= Point.X && Point.X < r.Right && r.Top <= Point.Y && Point.Y < r.Bottom)) continue;
    float v = 0;
    if (descriptive->ValueAt(Point, v)) {
      Value = RealToStr(v, Decimals);
      Difference = RealToStr(v - Reference, Decimals);
    }
    // The first descriptive raster containing the point decides, even when it has no value there;
    // both texts then stay empty.
    return;
  }
}

// --- The layer node ---

bool TRasters::IsVisible() const {
  std::shared_lock lock(childrenLock_);
  return std::any_of(children_.begin(), children_.end(), [](const auto& c) { return c->IsVisible(); });
}

bool TRasters::IsLoaded() const { return true; }
bool TRasters::IsShown() const { return true; }

std::uint32_t TRasters::GetColor() const {
  std::shared_lock lock(childrenLock_);
  return children_.empty() ? 0 : children_.front()->GetColor();
}

void TRasters::Draw(TRealCanvas& Canvas) {
  std::shared_lock lock(childrenLock_);
  if (children_.empty()) {
    SetLamp(0);
  } else {
    // Set before the children draw, because an old raster may turn the lamp green during its own
    // Draw and a later 2 would undo that.
    SetLamp(2);
    // Lines gathered so far go out before bit 7 changes. The bit's former value is put back after
    // the loop and also when a child throws.
    Canvas.FlushLines();
    const bool before = Canvas.GetStateBit7();
    Canvas.SetStateBit7(true);
    bool fullResolution = false;
    try {
      for (const auto& child : children_) {
        if (!child->IsVisible()) continue;
        child->Draw(Canvas);
        // A tiled raster shown at full resolution on screen tells so; an
        // old raster turns the lamp green itself.
        if (const auto* tiled = dynamic_cast<const TNewRaster*>(child.get()))
          fullResolution = fullResolution || tiled->FullResolution.load(std::memory_order_relaxed);
      }
    } catch (...) {
      Canvas.SetStateBit7(before);
      throw;
    }
    Canvas.SetStateBit7(before);
    if (fullResolution) SetLamp(1);
  }
  Canvas.FlushAndApplyPen();
  // Comes last so that the marker lies over the rasters; it is drawn even when the group is empty.
  if (markerShown_) {
    Canvas.Pen->SetWidth(1);
    Canvas.Pen->SetMode(0);
    Canvas.Pen->SetColor(0x0000FF);
    Canvas.CircleMark(40, marker_);
  }
}

int TRasters::GetImageIndex() const { return IsVisible() ? 19 : 20; }
std::uint32_t TRasters::GetTypeMask() { return kMaskRaster; }

void TRasters::Unload() {
  // Runs from the end because a removal shifts the indices after it. A raster the user chooses to
  // keep stays in the list, and the window list and extent are updated once, after the loop.
  for (int i = GetCount() - 1; i >= 0; --i) {
    TRasterBase* raster = GetRaster(i);
    if (raster == nullptr || !MayRemoveRaster(*raster)) continue;
    if (hooks_.ForgetRaster) hooks_.ForgetRaster(*raster);
    if (hooks_.ForgetActive) hooks_.ForgetActive(*raster);
    RemoveChild(raster);
  }
  FillWindowList();
  if (Owner != nullptr) Owner->RecalcExtent();
}

void TRasters::LoadInWindow(const TRealRect& Window, TCancel* Cancel) {
  if (!hasCatalogue_) return;
  TExtent window = MakeExtent(Window.Left, Window.Top, Window.Right, Window.Bottom);
  // The window's corners may come in either order; they are sorted before the overlap test.
  NormalizeExtent(window);
  // Holds pointers into catalogue_, so the catalogue must not be reloaded until the loading loop
  // is done.
  std::vector<const TRasterConfig*> inside;
  for (const TRasterConfig& entry : catalogue_) {
    TExtent e = entry.Extent;
    if (ExtentsOverlap(e, window)) inside.push_back(&entry);
  }
  if (inside.empty()) {
    // With a Cancel object an empty window ends silently; the message is for calls without one.
    if (Cancel == nullptr)
      platform::MessageBox("Dla podanego obszaru nie jest określony żaden raster", "",
                           platform::MB_OK | platform::MB_ICONINFORMATION);
    return;
  }
  // Nine rasters load without a question, ten ask first.
  if (inside.size() > 9 &&
      platform::MessageBox("W zaznaczonym obszarze znajduje się: " + std::to_string(inside.size()) +
                               " rastrów. Kontynuować odczytywanie rastrów ?",
                           "", platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return;
  for (const TRasterConfig* entry : inside) {
    if (Cancel != nullptr) Cancel->SetMessage("Raster: " + entry->Path);
    int index = 0;
    // The result is not used: a file that fails to load is skipped and the rest still load.
    LoadRasterFile(entry->Path, Config().RasterColour, index);
  }
  FillWindowList();
  if (Owner != nullptr) Owner->ExtendExtent(*this);
}

// Character 2 comes before all printable characters in byte order.
std::string TRasters::GetSortName() const { return std::string(1, '\x02'); }

void TRasters::FillWindowList() {
  if (hooks_.RefillWindow) hooks_.RefillWindow();
}
