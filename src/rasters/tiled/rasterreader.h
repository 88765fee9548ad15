// The raster reader: opens tiled raster files (rasters/formats/tvnformat.h)
// as rasters of their kind, holds their small levels in memory within the
// kind's budget, and serves their decoded tiles through the tile cache
// (tilecache.h). One reader belongs to each raster group, which makes it,
// hands it the budgets of its settings and passes it to every tiled raster
// it loads.
//
// Kinds: the reader makes rasters through a process-wide table of kind
// makers, one per kind of the file format; a kind's library registers its
// maker (RegisterRasterKind) before files of that kind are opened. A file of
// a kind nobody registered is refused like a file of an unknown depth.
//
// Threads: the redraw thread fetches tiles (ReadRun, GetTile) while the GUI
// thread opens rasters, loads levels, forgets rasters and reads edit tiles;
// one lock guards the run buffer, the cache, the recency list, the edit list,
// the budgets and every level's whole data and the rasters' open files as
// the reader reads them. Open runs its file work outside the lock (the
// raster is not yet known to anyone), except where it loads levels. The
// tiles handed out are shared (TTileRef) and stay valid in the caller's hand
// whatever the cache does meanwhile.
//
// Ownership: the reader owns its run buffer (unless it is a loaded level's
// data, which the raster owns), the cache, the edit tiles and the tile
// coders; a raster returned by Open belongs to the caller, and must be freed
// before the reader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/tiled/tilecache.h"

struct TConfig;
class TNewRaster;
class TRasColorPlanHeaderC;
class TRasterReader;
class TDescriptivePalettes;

// The budgets of the settings' section "Rastry": the whole-level budgets of
// the kinds in kilobytes (0: no limit) and the tile cache in megabytes.
struct TRasterBudgets {
  // "Max rozmiar danych rastrów monochromatycznych"
  std::int32_t MaxMonoRaster = 0;
  // "Max rozmiar danych rastrów 256 kolorów" (256-colour and descriptive)
  std::int32_t Max256Raster = 0;
  // "Max rozmiar danych rastrów 16M kolorów"
  std::int32_t Max16MRaster = 0;
  // "Wielkość cache'u"
  double RasterCacheSize = 5;
  friend bool operator==(const TRasterBudgets&, const TRasterBudgets&) = default;
};
// The budgets of a settings record.
TRasterBudgets BudgetsOf(const TConfig& Settings);

// Makes the raster of one kind for a file being opened: FileName, the colour
// of the group, the header read, the reader.
using TRasterKindMaker = std::function<std::unique_ptr<TNewRaster>(
    const std::string& FileName, std::uint32_t Colour, const tvn::TTvnHeader& Header, TRasterReader& Reader)>;
// Registers (or, with an empty maker, withdraws) the maker of Kind for every
// reader of the process. Any thread; a kind's library calls it once at start.
void RegisterRasterKind(tvn::TRasterKind Kind, TRasterKindMaker Maker);
// Whether a maker of Kind is registered.
bool IsRasterKindRegistered(tvn::TRasterKind Kind);
// The registered maker of Kind (empty: none).
TRasterKindMaker RasterKindMaker(tvn::TRasterKind Kind);

class TRasterReader {
public:
  // Settings: the record handed on to the rasters made (null: defaults);
  // the budgets start as its own.
  explicit TRasterReader(const TConfig* Settings = nullptr);
  ~TRasterReader();
  TRasterReader(const TRasterReader&) = delete;
  TRasterReader& operator=(const TRasterReader&) = delete;

  // The new raster of the file, or null after a message box (stop icon,
  // empty caption) naming the file: "Nie można odczytać pliku: ", "Błędna
  // struktura pliku: ", "Nieznany typ kompresji rastra: ", "Nieodpowiednia
  // ilość kolorów rastra: ", or "Brak pamięci na dane rastra: " when a level
  // to hold in memory cannot be had. A failure of the kind's block reading
  // is raised (ETvError). Whatever fails, no raster and no open file remain
  // and the cursor is put back. GUI thread.
  std::unique_ptr<TNewRaster> Open(const std::string& FileName, std::uint32_t Colour);

  // Makes the compressed bytes of tiles First to First + Count - 1 of the
  // level available in the run buffer, unless they are all cached or in the
  // run already; a level in memory becomes the run whole. EInternalError for
  // a range outside the level, EInOutError "Nie można odczytać pliku: " when
  // the file cannot be read, EOutOfMemory "Brak pamięci" when the buffer
  // cannot be had. Redraw thread.
  void ReadRun(TNewRaster& Raster, std::int32_t Level, std::int32_t First, std::int32_t Count);
  // Reads the level whole into memory when it is not; false when Level is
  // not a level of the raster. EInOutError when the file cannot be read,
  // EOutOfMemory "Brak pamięci" when the data cannot be had. GUI thread.
  bool LoadLevel(TNewRaster& Raster, std::int32_t Level);
  // Drops every cached tile, edit tile and the run of the raster (after any
  // change of its tiles, and when it is freed). Tiles already handed out
  // stay valid with their holders. GUI thread.
  void ForgetRaster(const TNewRaster& Raster);

  // The decoded tile in display form, from the cache or decoded (from the
  // run buffer when FromRun, else from the level's data or the file) and
  // cached when it fits the budget. ETvError "Błąd podczas dekompresji" for a
  // damaged tile (nothing cached). Redraw thread (GUI thread for level 0
  // reworking).
  TTileRef GetTile(TNewRaster& Raster, std::int32_t Level, std::int32_t Tile, bool FromRun);
  // The decoded tile in edit form, from the edit list or decoded into it.
  // GUI thread.
  TTileRef GetEditTile(TNewRaster& Raster, std::int32_t Level, std::int32_t Tile);

  // The budgets; the cache shrinks to a smaller one at the next fetch.
  void SetBudgets(const TRasterBudgets& Budgets);
  TRasterBudgets Budgets() const;
  // The tile cache's budget in bytes (CacheBudgetOf of the budgets).
  std::int64_t CacheBudget() const;
  // No allocation of level data or run bytes above Bytes is tried: it fails
  // as one the system refused (tests lower it; the default is no limit).
  void SetAllocationLimit(std::uint64_t Bytes);

  // Where the messages of Open go: by default a message box with the stop
  // icon and an empty caption; a harness without a screen takes them
  // itself. GUI thread.
  using TMessageShow = std::function<void(const std::string& Text)>;
  void SetMessageShow(TMessageShow Show);

  // The settings record handed to the rasters (null: the defaults).
  const TConfig* Settings() const { return settings_; }
  // The tile coders of the rasters of this reader (the raster group sets
  // the JPEG coder's settings).
  tvn::TTileCoders& Coders() { return coders_; }
  const tvn::TTileCoders& Coders() const { return coders_; }
  // Hands the packed JPEG defaults of InitJpeg (shell/document/cadastral.h:
  // quality, decompression priority, smoothing) to this reader's JPEG
  // coder. Any thread; a tile being coded keeps the settings it began with.
  void SetJpegDefaults(std::uint32_t Packed) { coders_.Jpeg().SetSettings(tvn::UnpackJpegSettings(Packed)); }

  // The descriptive palettes of this reader's rasters (descrpalette.h),
  // made with the reader and freed with it. GUI thread.
  TDescriptivePalettes& DescriptivePalettes();
  // The reader's lock, for the kinds whose display conversion reads state
  // the GUI thread changes (the descriptive palettes): hold it while
  // changing that state, never while calling the reader.
  std::mutex& KindLock() const { return lock_; }
  // Shows a kind's message as the messages of Open go. GUI thread.
  void ShowKindMessage(const std::string& Text) const { Show(Text); }

  // --- State, for the tests and the information windows ---
  // Bytes of the tiles in the cache (each raster's plain tile size).
  std::int64_t CacheBytes() const;
  std::size_t CachedTiles() const;
  std::size_t EditTiles() const;
  // Whether the tile is in the cache / the edit list.
  bool IsCached(const TNewRaster& Raster, std::int32_t Level, std::int32_t Tile) const;
  bool IsEditTile(const TNewRaster& Raster, std::int32_t Level, std::int32_t Tile) const;
  // The raster, level, first tile and count of the run (null raster: none).
  struct TRunState {
    const TNewRaster* Raster = nullptr;
    std::int32_t Level = 0;
    std::int32_t First = 0;
    std::int32_t Count = 0;
  };
  TRunState Run() const;
  // File reads of tile bytes done by ReadRun and the tile decoding so far.
  std::uint64_t TileReads() const;

private:
  // Under the lock.
  void ReleaseRunLocked();
  void LoadLevelLocked(TNewRaster& Raster, TRasColorPlanHeaderC& Level);
  std::vector<std::uint8_t> AllocateLocked(std::uint64_t Bytes) const;
  TTileRef DecodeLocked(TNewRaster& Raster, std::int32_t Level, std::int32_t Tile, bool FromRun, bool EditForm);
  void ForgetLocked(const TNewRaster& Raster);

  void Show(const std::string& Text) const;

  const TConfig* settings_;
  TMessageShow messageShow_;
  tvn::TTileCoders coders_;
  mutable std::mutex lock_;
  TRasterBudgets budgets_;
  std::uint64_t allocationLimit_;
  // The run: raster, level, first tile, count and its bytes (owned, or the
  // loaded level's data).
  const TNewRaster* runRaster_ = nullptr;
  std::int32_t runLevel_ = 0;
  std::int32_t runFirst_ = 0;
  std::int32_t runCount_ = 0;
  std::vector<std::uint8_t> runOwned_;
  const std::uint8_t* runData_ = nullptr;
  std::size_t runLength_ = 0;
  // The level data offset (a table entry's value) of the run's first byte.
  std::uint32_t runBase_ = 0;
  // The tile cache, the recency list (most recently used first) and the
  // bytes cached.
  std::int64_t cacheBytes_ = 0;
  std::vector<TCacheElem*> recency_;
  TCacheList cache_;
  // The edit tiles, most recently used first.
  std::vector<std::unique_ptr<TCacheElem>> editTiles_;
  std::uint64_t tileReads_ = 0;
  std::unique_ptr<TDescriptivePalettes> descriptivePalettes_;
};
