// The raster group "Rastry" of a cadastral view: the layer-tree node whose
// children are the rasters drawn under the vector map, with the raster
// catalogue "rastry.cnf" of the database set's raster folder. It loads raster
// files by name (old ".TVR" sheets through the old-raster loader, tiled
// ".TVN" files through its one tiled-raster reader) and every catalogue
// raster inside a window, builds the catalogue by scanning a folder tree,
// draws its rasters, asks about changed rasters before they go, and finds the
// value of a descriptive raster under the cursor.
//
// Threads: the group is made, changed and freed on the GUI thread; the
// view's redraw thread only draws it (Draw), under the group's shared child
// lock.
//
// Ownership: the group owns its rasters (children), its catalogue and its
// reader; every tiled raster is freed before the reader. The settings record
// and the hooks belong to the view that made the group and outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/extent.h"
#include "foundation/geometry/realgeom.h"
#include "layers/tree/layernode.h"
#include "rasters/formats/rastercatalogue.h"
#include "rasters/layers/rasterbase.h"

struct TConfig;
class TRasterReader;

// A raster holding values (a height, a depth ...) besides its colours: the
// group asks it for the value under the cursor. GUI thread.
class TDescriptiveValueI {
public:
  virtual ~TDescriptiveValueI() = default;
  // The value at the world point; false where the raster holds none.
  virtual bool ValueAt(const TRealPoint& Point, float& Value) = 0;
};

// Hands the packed JPEG defaults (InitJpeg: the settings of the document
// window that became active) to the reader of every raster group alive.
// GUI thread.
void SetJpegDefaultsOfGroups(std::uint32_t Packed);

// One catalogue entry: the raster's extent and its full path, upper-cased.
struct TRasterConfig {
  TExtent Extent;
  std::string Path;
};

// What the group asks of its view. Empty functions do nothing.
struct TRasterGroupHooks {
  // The view forgets Node as its active layer (Node is about to go).
  std::function<void(TWarstwaOgolna& Node)> ForgetActive;
  // The raster window's list is refilled (when the view has that window).
  std::function<void()> RefillWindow;
  // The raster window lets go of Raster (the target of its running
  // command) before the group removes it.
  std::function<bool(TRasterBase& Raster)> ForgetRaster;
  // The main window's status lamp: 0 off, 1 green, 2 red. Redraw thread:
  // the hook only posts to the GUI thread.
  std::function<void(std::uint8_t State)> Lamp;
};

class TRasters : public TGrupaWarstw, public TRasterGroupI {
public:
  // The group of RasterFolder (made to end with a separator); reads its
  // catalogue. Settings: the view's record (null: the defaults).
  TRasters(std::string RasterFolder, const TConfig* Settings, TRasterGroupHooks Hooks = {});
  ~TRasters() override;

  // --- The catalogue ---
  // (Re)reads "rastry.cnf"; without the file the group has no catalogue.
  void LoadCatalogue();
  bool HasCatalogue() const { return hasCatalogue_; }
  const std::vector<TRasterConfig>& Catalogue() const { return catalogue_; }
  // The entries in memory, for the raster window that keeps them up to
  // date when it saves a raster.
  std::vector<TRasterConfig>& MutableCatalogue() { return catalogue_; }
  const std::string& RasterFolder() const { return folder_; }
  // Asks a root folder ("Wybierz katalog, będący początkiem przeszukiwań
  // rastrów") and scans it (ScanCatalogue); false when cancelled or failed.
  bool CreateCatalogue();
  // Appends to "rastry.cnf" (made when missing) a line for every ".TVR" and
  // ".TVN" file under Root (any case, subfolders depth first) not listed yet
  // (compared without regard to case) whose header reads. False after the
  // message "Nie można utworzyć pliku: " / "Nie można otworzyć pliku: " +
  // the catalogue's path. The catalogue in memory is not re-read.
  bool ScanCatalogue(const std::string& Root);
  // The header summary of a raster file (see rastercatalogue.h).
  static bool ReadRasterExtent(const std::string& Path, rastercat::TRasterSummary& Summary);

  // --- Rasters ---
  // Opens the file (".TVN" through the reader, else as an old raster)
  // and adds the raster; false (Index unchanged) when it cannot be opened.
  bool LoadRasterFile(const std::string& Path, std::uint32_t Colour, int& Index);
  // Names the raster after its GetName and adds it; its index.
  int AddRaster(std::unique_ptr<TRasterBase> Raster);
  TRasterBase* GetRaster(int Index) const;
  // Whether Raster may go: asks when it is changed.
  bool MayRemoveRaster(TRasterBase& Raster);
  // Takes Raster out and frees it; the view forgets it, the window's list
  // is refilled.
  void DeleteRaster(TRasterBase& Raster);
  void SetMarker(const TRealPoint& Point, bool Shown);
  // The marker's point and whether the group draws it.
  const TRealPoint& MarkerPoint() const { return marker_; }
  bool MarkerShown() const { return markerShown_; }
  // The close question: "W rastrach dokonano zmian, które nie zostały
  // zapisane. Kontynuować ?" once, when any raster is changed; anything but
  // yes clears CanClose.
  void CanClose(bool& CanClose);
  // The value of the first descriptive raster whose extent holds Point
  // (lower bounds in, upper out), and that value less Reference, with
  // Decimals decimals; both empty when there is none or it holds no value.
  void DescriptiveValueAt(const TRealPoint& Point, double Reference, int Decimals, std::string& Value,
                          std::string& Difference);
  // The JPEG settings of the rasters' coder from the settings record.
  void ApplySettings();
  TRasterReader& Reader() { return *reader_; }
  // The graphic-file library's readable formats for two-colour and colour
  // rasters, asked once when the group is made (at most 1,001 characters;
  // empty without the library or the entry), for the conversion windows.
  const std::string& GraphFormats() const { return graphFormats_; }
  const std::string& ColorGraphFormats() const { return colorGraphFormats_; }

  // --- TRasterGroupI ---
  void RemoveRaster(TRasterBase& Raster) override;

  // --- The layer node ---
  bool IsVisible() const override;
  bool IsLoaded() const override;
  bool IsShown() const override;
  std::uint32_t GetColor() const override;
  void Draw(TRealCanvas& Canvas) override;
  int GetImageIndex() const override;
  std::uint32_t GetTypeMask() override;
  void Unload() override;
  // Loads every catalogue raster overlapping Window (touching is not
  // enough); asks first when more than nine.
  void LoadInWindow(const TRealRect& Window, TCancel* Cancel) override;
  std::string GetSortName() const override;
  void FillWindowList() override;

private:
  const TConfig& Config() const;
  void SetLamp(std::uint8_t State) const;

  std::string folder_;
  const TConfig* settings_;
  TRasterGroupHooks hooks_;
  std::unique_ptr<TRasterReader> reader_;
  bool hasCatalogue_ = false;
  std::vector<TRasterConfig> catalogue_;
  TRealPoint marker_{};
  bool markerShown_ = false;
  std::string graphFormats_;
  std::string colorGraphFormats_;
};
