/*
 * Turns a tiled raster file into a raster object and hands out its tiles decoded. Open checks the
 * header, has the registered maker build the raster, reads its levels and loads the smallest ones.
 * Drawing then calls ReadRun to fetch the compressed bytes of neighbouring tiles in one read, and
 * GetTile to decode each of them into a least-recently-used cache; GetEditTile keeps a short list
 * of its own. The methods ending in Locked expect lock_ to be held already. The cache, recency
 * list and run hold plain pointers to rasters, so ForgetRaster must run before a raster is freed.
 */
#include "rasters/tiled/rasterreader.h"

#include <algorithm>
#include <map>
#include <new>
#include <utility>

#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/tiled/descrpalette.h"
#include "rasters/tiled/newraster.h"
#include "shell/config/config.h"

namespace {

// The kind makers of the process.
std::mutex gKindsLock;
// A static inside the function is built on first use, so a maker may be registered even while
// other static objects are still being initialised.
std::map<tvn::TRasterKind, TRasterKindMaker>& Kinds() {
  static std::map<tvn::TRasterKind, TRasterKindMaker> kinds;
  return kinds;
}

// Returns a copy, so the maker runs without gKindsLock and stays usable if its kind is withdrawn
// meanwhile.
TRasterKindMaker MakerOf(tvn::TRasterKind Kind) {
  std::lock_guard guard(gKindsLock);
  const auto it = Kinds().find(Kind);
  return it == Kinds().end() ? TRasterKindMaker() : it->second;
}

// Bytes a budget of that many kilobytes holds; 0 (no limit) is the largest
// signed 32-bit count.
std::int64_t WholeLevelBudget(std::int64_t Bytes) { return Bytes <= 0 ? 2147483647 : Bytes; }

std::string ReadFailure(const std::string& FileName) { return "Nie można odczytać pliku: " + FileName; }

}  // namespace

// The units are copied as they stand, and later changes to Settings do not reach a reader;
// SetBudgets does that.
TRasterBudgets BudgetsOf(const TConfig& Settings) {
  TRasterBudgets b;
  b.MaxMonoRaster = Settings.MaxMonoRaster;
  b.Max256Raster = Settings.Max256Raster;
  b.Max16MRaster = Settings.Max16MRaster;
  b.RasterCacheSize = Settings.RasterCacheSize;
  return b;
}

void RegisterRasterKind(tvn::TRasterKind Kind, TRasterKindMaker Maker) {
  std::lock_guard guard(gKindsLock);
  // Registering a kind again replaces its maker.
  if (Maker)
    Kinds()[Kind] = std::move(Maker);
  else
    Kinds().erase(Kind);
}

bool IsRasterKindRegistered(tvn::TRasterKind Kind) { return static_cast<bool>(MakerOf(Kind)); }

TRasterKindMaker RasterKindMaker(tvn::TRasterKind Kind) { return MakerOf(Kind); }

// The descriptive palettes get a reference to a reader still under construction; as the last
// member declared they are made after the others and destroyed before them.
TRasterReader::TRasterReader(const TConfig* Settings)
    : settings_(Settings),
      budgets_(Settings != nullptr ? BudgetsOf(*Settings) : TRasterBudgets{}),
      allocationLimit_(UINT64_MAX),
      descriptivePalettes_(std::make_unique<TDescriptivePalettes>(*this)) {}

// Defined here because the unique_ptr needs the complete TDescriptivePalettes, which the header
// only declares.
TRasterReader::~TRasterReader() = default;

TDescriptivePalettes& TRasterReader::DescriptivePalettes() { return *descriptivePalettes_; }

void TRasterReader::SetMessageShow(TMessageShow Show) { messageShow_ = std::move(Show); }

void TRasterReader::Show(const std::string& Text) const {
  if (messageShow_)
    messageShow_(Text);
  else
    platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR);
}

// --- Opening ---

std::unique_ptr<TNewRaster> TRasterReader::Open(const std::string& FileName, std::uint32_t Colour) {
  platform::File file = FileOpener().FileOpen(FileName, fmOpenRead | fmShareDenyWrite);
  if (!file.IsOpen()) {
    Show(ReadFailure(FileName));
    return nullptr;
  }
  tvn::TFileSource source(file);
  tvn::TTvnHeader header;
  if (const tvn::TTvnFault fault = tvn::ReadHeader(source, header); fault != tvn::TTvnFault::None) {
    // Closed before the message, so the file is not held open while a message box waits for the
    // user.
    file.Close();
    Show(tvn::TvnFaultMessage(fault, FileName));
    return nullptr;
  }
  // A kind no library registered is refused as a depth the reader does not
  // serve.
  const TRasterKindMaker maker = MakerOf(tvn::KindOf(header.BitsPerPixel, header.Compression));
  if (!maker) {
    file.Close();
    Show(tvn::TvnFaultMessage(tvn::TTvnFault::BadBitsPerPixel, FileName));
    return nullptr;
  }

  platform::THourGlassScope wait;
  std::unique_ptr<TNewRaster> raster = maker(FileName, Colour, header, *this);
  if (raster == nullptr) throw EInternalError("TRasterReader.Open: a kind maker made no raster");
  raster->File = std::move(file);
  // A new source is needed because the handle has just been moved out of file into the raster.
  tvn::TFileSource rasterSource(raster->File);
  // A failure of the kind's block propagates; the raster, its file with it,
  // goes with the unwinding.
  raster->ReadKindBlock(rasterSource);
  raster->UpdateTransparency();

  std::vector<tvn::TTvnLevel> levels;
  if (const tvn::TTvnFault fault = tvn::ReadLevels(rasterSource, raster->Header, levels);
      fault != tvn::TTvnFault::None) {
    // Freeing the raster closes its file too, again before the message is shown.
    raster.reset();
    Show(tvn::TvnFaultMessage(fault, FileName));
    return nullptr;
  }
  for (tvn::TTvnLevel& level : levels) {
    tvn::TLevelRecord record;
    record.Width = level.Width;
    record.Height = level.Height;
    record.TableOffset = level.TableOffset;
    record.DataOffset = level.DataOffset;
    raster->Levels.push_back(
        std::make_unique<TRasColorPlanHeaderC>(record, std::move(level.Table), raster->Header.TileSide));
  }

  // The smallest levels, from the last, as long as they fit the kind's
  // budget together.
  const std::int64_t budget = WholeLevelBudget(raster->CacheBudgetBytes());
  // first ends as the index of the largest level that still fits. With a budget of 100 and levels
  // of 400, 70 and 20 bytes, sum goes to 20, then 90; 490 would be too much, so first stays 1 and
  // levels 1 and 2 are loaded.
  std::size_t first = raster->Levels.size();
  std::int64_t sum = 0;
  while (first > 0 && sum + raster->Levels[first - 1]->DataLength <= budget) {
    sum += raster->Levels[first - 1]->DataLength;
    --first;
  }
  // The guard lives inside the try block, so lock_ is released before a handler frees the raster
  // and shows its message. std::mutex is not recursive, and freeing a raster may need the lock to
  // forget it.
  try {
    std::lock_guard guard(lock_);
    for (std::size_t i = first; i < raster->Levels.size(); ++i) LoadLevelLocked(*raster, *raster->Levels[i]);
  } catch (const EOutOfMemory&) {
    raster.reset();
    Show("Brak pamięci na dane rastra: " + FileName);
    return nullptr;
  } catch (const EInOutError&) {
    raster.reset();
    Show(ReadFailure(FileName));
    return nullptr;
  }
  // With all levels in memory nothing more is read from the file; otherwise it stays open for
  // ReadRun, LoadLevel and single tile reads.
  if (first == 0) raster->File.Close();
  return raster;
}

// --- Levels and runs ---

std::vector<std::uint8_t> TRasterReader::AllocateLocked(std::uint64_t Bytes) const {
  if (Bytes > allocationLimit_) throw EOutOfMemory("Brak pamięci");
  // A size beyond what a vector can hold raises length_error, not bad_alloc; both become
  // EOutOfMemory, so callers handle one error.
  try {
    return std::vector<std::uint8_t>(Bytes, 0);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Brak pamięci");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Brak pamięci");
  }
}

void TRasterReader::LoadLevelLocked(TNewRaster& Raster, TRasColorPlanHeaderC& Level) {
  if (Level.Loaded) return;
  // The bytes are read into a local buffer and moved into the level only when complete, so a
  // failed read leaves the level unloaded and the call can be repeated.
  std::vector<std::uint8_t> data = AllocateLocked(Level.DataLength);
  if (!data.empty()) {
    const std::int64_t got = Raster.File.ReadAt(Level.DataOffset, data.data(), data.size());
    ++tileReads_;
    // A short read counts as a failure just like an error.
    if (got < 0 || static_cast<std::uint64_t>(got) != data.size())
      throw EInOutError(ReadFailure(Raster.FileName), static_cast<int>(platform::LastError()));
  }
  Level.Data = std::move(data);
  Level.Loaded = true;
}

bool TRasterReader::LoadLevel(TNewRaster& Raster, std::int32_t Level) {
  std::lock_guard guard(lock_);
  if (Level < 0 || static_cast<std::size_t>(Level) >= Raster.Levels.size()) return false;
  // A level already in memory also answers true; read and memory failures are raised, not returned
  // as false.
  LoadLevelLocked(Raster, *Raster.Levels[static_cast<std::size_t>(Level)]);
  return true;
}

// Forgets the run whichever way it was held: owned bytes are dropped, while a loaded level's data
// was only pointed to and stays with its raster.
void TRasterReader::ReleaseRunLocked() {
  runRaster_ = nullptr;
  runLevel_ = runFirst_ = runCount_ = 0;
  runOwned_ = {};
  runData_ = nullptr;
  runLength_ = 0;
  runBase_ = 0;
}

void TRasterReader::ReadRun(TNewRaster& Raster, std::int32_t Level, std::int32_t First, std::int32_t Count) {
  std::lock_guard guard(lock_);
  if (Level < 0 || static_cast<std::size_t>(Level) >= Raster.Levels.size())
    throw EInternalError("TRasterReader.ReadRun: no level " + std::to_string(Level));
  const TRasColorPlanHeaderC& level = *Raster.Levels[static_cast<std::size_t>(Level)];
  // The sum is taken in 64 bits, since First + Count could overflow 32. An empty range is
  // accepted, even one starting just past the last tile.
  if (First < 0 || Count < 0 || std::int64_t{First} + Count > std::int64_t{level.TileCount()})
    throw EInternalError("TRasterReader.ReadRun: tiles outside the level");
  if (cache_.ContainsRun(&Raster, Level, First, Count)) return;
  // A run that covers the request is kept. With tiles 10 to 19 held, First 12 and Count 5 end at
  // 17, within 20; Count 9 would end at 21 and replace the run.
  if (runRaster_ == &Raster && runLevel_ == Level && First >= runFirst_ &&
      std::int64_t{First} + Count <= std::int64_t{runFirst_} + runCount_)
    return;
  // The old run goes before the new one is read, so if that raises there is no run, and GetTile
  // falls back to the level's data or the file.
  ReleaseRunLocked();
  if (level.Loaded) {
    runRaster_ = &Raster;
    runLevel_ = Level;
    runFirst_ = 0;
    runCount_ = static_cast<std::int32_t>(level.TileCount());
    // No bytes are copied: the run points into the raster's own data, so it must be released
    // before that data goes away.
    runData_ = level.Data.data();
    runLength_ = level.Data.size();
    runBase_ = 0;
    return;
  }
  // Tile i occupies Table[i] up to Table[i + 1], so the table has one entry more than there are
  // tiles. With entries 0, 40, 90, 150, First 1 and Count 2 give bytes 40 to 150: 110 bytes, with
  // runBase_ 40.
  const std::uint32_t start = level.Table[static_cast<std::size_t>(First)];
  const std::uint32_t end = level.Table[static_cast<std::size_t>(First) + static_cast<std::size_t>(Count)];
  std::vector<std::uint8_t> bytes = AllocateLocked(end - start);
  if (!bytes.empty()) {
    const std::int64_t got = Raster.File.ReadAt(std::uint64_t{level.DataOffset} + start, bytes.data(), bytes.size());
    ++tileReads_;
    if (got < 0 || static_cast<std::uint64_t>(got) != bytes.size())
      throw EInOutError(ReadFailure(Raster.FileName), static_cast<int>(platform::LastError()));
  }
  // The run is described only after a complete read, so a failure cannot leave fields that promise
  // missing bytes.
  runRaster_ = &Raster;
  runLevel_ = Level;
  runFirst_ = First;
  runCount_ = Count;
  runOwned_ = std::move(bytes);
  runData_ = runOwned_.data();
  runLength_ = runOwned_.size();
  runBase_ = start;
}

// --- Tiles ---

TTileRef TRasterReader::DecodeLocked(TNewRaster& Raster, std::int32_t Level, std::int32_t Tile, bool FromRun,
                                     bool EditForm) {
  // Finds the compressed bytes in the run, the loaded level or the file, in that order, then
  // decompresses and converts them. It leaves the cache and the edit list alone; the callers store
  // the result.
  if (Level < 0 || static_cast<std::size_t>(Level) >= Raster.Levels.size())
    throw EInternalError("TRasterReader: no level " + std::to_string(Level));
  const TRasColorPlanHeaderC& level = *Raster.Levels[static_cast<std::size_t>(Level)];
  if (Tile < 0 || static_cast<std::uint32_t>(Tile) >= level.TileCount())
    throw EInternalError("TRasterReader: no tile " + std::to_string(Tile));
  const std::size_t plain = Raster.TileByteSize();
  if (plain == 0) throw EInternalError("TRasterReader: a raster of no tile size");
  const std::size_t tileBytes = Raster.TilePrefixLength() + plain;
  const std::size_t i = static_cast<std::size_t>(Tile);
  const std::uint32_t length = level.Table[i + 1] - level.Table[i];

  std::span<const std::uint8_t> source;
  std::vector<std::uint8_t> read;
  // The run serves only the tiles it holds; any other is read as without it.
  if (FromRun && runRaster_ == &Raster && runLevel_ == Level && Tile >= runFirst_ &&
      Tile < runFirst_ + runCount_) {
    // Table entries count from the level's data; the run starts at runBase_
    // of them (a hostile table need not begin at 0).
    const std::size_t offset = level.Table[i] - runBase_;
    // The comparison with runBase_ matters because the unsigned subtraction above wraps for a
    // smaller entry. In the ReadRun example tile 2 has offset 90 - 40 = 50 and length 60, which
    // just fits the 110 bytes.
    if (level.Table[i] < runBase_ || offset + length > runLength_)
      throw EInternalError("TRasterReader: a run shorter than its tiles");
    source = std::span<const std::uint8_t>(runData_ + offset, length);
  } else if (level.Loaded) {
    source = level.TileBytes(i);
  } else {
    read = AllocateLocked(length);
    if (length > 0) {
      const std::int64_t got = Raster.File.ReadAt(std::uint64_t{level.DataOffset} + level.Table[i], read.data(), length);
      ++tileReads_;
      if (got < 0 || static_cast<std::uint64_t>(got) != length)
        throw EInOutError(ReadFailure(Raster.FileName), static_cast<int>(platform::LastError()));
    }
    // source only views read, so read must live until DecompressTile is done.
    source = read;
  }

  // A 24-bit tile gets three bytes of room past its end, which the length passed to DecompressTile
  // leaves out.
  std::vector<std::uint8_t> tile = AllocateLocked(tileBytes + (Raster.Header.BitsPerPixel == 24 ? 3 : 0));
  Raster.DecompressTile(tile, tileBytes, source, Raster.Header.TileSide);
  return std::make_shared<const TTileData>(EditForm ? Raster.ToEditForm(std::move(tile))
                                                    : Raster.ToDisplayForm(std::move(tile)));
}

// lock_ is held from the lookup to the insertion, so two threads cannot decode and insert the same
// tile twice.
TTileRef TRasterReader::GetTile(TNewRaster& Raster, std::int32_t Level, std::int32_t Tile, bool FromRun) {
  std::lock_guard guard(lock_);
  if (TCacheElem* found = cache_.Find(&Raster, Level, Tile)) {
    const auto it = std::find(recency_.begin(), recency_.end(), found);
    // Moves the hit to the front and keeps the order of the rest: A, B, C with a hit on C becomes
    // C, A, B.
    if (it != recency_.begin() && it != recency_.end()) std::rotate(recency_.begin(), it, it + 1);
    return found->Data;
  }
  auto key = std::make_unique<TCacheElem>(&Raster, Level, Tile);
  // Decoding comes before any eviction, so a damaged tile raises with the cache unchanged.
  key->Data = DecodeLocked(Raster, Level, Tile, FromRun, false);
  TTileRef data = key->Data;
  const std::int64_t z = static_cast<std::int64_t>(Raster.TileByteSize());
  const std::int64_t budget = CacheBudgetOf(budgets_.RasterCacheSize);
  // Evicts from the least recently used end until the new tile fits. With a budget of 100 and
  // three tiles of 30 cached, a fourth would make 120; dropping one gives 60 + 30 = 90.
  while (z + cacheBytes_ > budget && !cache_.Empty() && !recency_.empty()) {
    TCacheElem* last = recency_.back();
    recency_.pop_back();
    // Each tile is charged by its own raster's size, read through last, so this must precede
    // Remove and the raster must still exist.
    cacheBytes_ -= static_cast<std::int64_t>(last->Raster->TileByteSize());
    cache_.Remove(last);
  }
  // A tile larger than the whole budget stays outside the cache: the
  // caller's reference is its only one.
  if (z + cacheBytes_ <= budget) {
    // The plain pointer is taken before key is moved from; recency_ needs it to find the element
    // later.
    TCacheElem* elem = key.get();
    cache_.Insert(std::move(key));
    cacheBytes_ += z;
    recency_.insert(recency_.begin(), elem);
  }
  return data;
}

// Edit tiles are limited by number, not bytes, and do not count in cacheBytes_; the run is not
// used for them.
TTileRef TRasterReader::GetEditTile(TNewRaster& Raster, std::int32_t Level, std::int32_t Tile) {
  std::lock_guard guard(lock_);
  for (auto it = editTiles_.begin(); it != editTiles_.end(); ++it) {
    if ((*it)->Raster == &Raster && (*it)->Level == Level && (*it)->Tile == Tile) {
      std::rotate(editTiles_.begin(), it, it + 1);
      return editTiles_.front()->Data;
    }
  }
  auto elem = std::make_unique<TCacheElem>(&Raster, Level, Tile);
  elem->Data = DecodeLocked(Raster, Level, Tile, false, true);
  // The oldest edit tile makes room only after the new one has been decoded; a caller still
  // holding it keeps its data.
  if (editTiles_.size() >= kMaxEditTiles) editTiles_.pop_back();
  editTiles_.insert(editTiles_.begin(), std::move(elem));
  return editTiles_.front()->Data;
}

void TRasterReader::ForgetLocked(const TNewRaster& Raster) {
  // recency_ is cleaned first because the test reads through its pointers, which Remove would
  // leave dangling.
  std::erase_if(recency_, [&](const TCacheElem* e) { return e->Raster == &Raster; });
  // The elements are gathered first, so the cache is not changed while its items are being walked.
  std::vector<const TCacheElem*> doomed;
  for (const auto& e : cache_.Items())
    if (e->Raster == &Raster) doomed.push_back(e.get());
  for (const TCacheElem* e : doomed) {
    // TileByteSize must still give the amount GetTile added for the tile, or cacheBytes_ drifts
    // from what is cached.
    cacheBytes_ -= static_cast<std::int64_t>(Raster.TileByteSize());
    cache_.Remove(e);
  }
  // This also drops a run that points into a loaded level's data.
  if (runRaster_ == &Raster) ReleaseRunLocked();
  std::erase_if(editTiles_, [&](const std::unique_ptr<TCacheElem>& e) { return e->Raster == &Raster; });
}

void TRasterReader::ForgetRaster(const TNewRaster& Raster) {
  std::lock_guard guard(lock_);
  ForgetLocked(Raster);
}

// --- Settings and state ---

void TRasterReader::SetBudgets(const TRasterBudgets& Budgets) {
  std::lock_guard guard(lock_);
  budgets_ = Budgets;
}

TRasterBudgets TRasterReader::Budgets() const {
  std::lock_guard guard(lock_);
  return budgets_;
}

// Budgets() takes lock_ itself, so locking here as well would deadlock.
std::int64_t TRasterReader::CacheBudget() const { return CacheBudgetOf(Budgets().RasterCacheSize); }

void TRasterReader::SetAllocationLimit(std::uint64_t Bytes) {
  std::lock_guard guard(lock_);
  allocationLimit_ = Bytes;
}

std::int64_t TRasterReader::CacheBytes() const {
  std::lock_guard guard(lock_);
  return cacheBytes_;
}

std::size_t TRasterReader::CachedTiles() const {
  std::lock_guard guard(lock_);
  return cache_.Count();
}

std::size_t TRasterReader::EditTiles() const {
  std::lock_guard guard(lock_);
  return editTiles_.size();
}

// Only looks: the recency order stays as it was, so asking does not protect a tile from eviction.
bool TRasterReader::IsCached(const TNewRaster& Raster, std::int32_t Level, std::int32_t Tile) const {
  std::lock_guard guard(lock_);
  return cache_.Find(&Raster, Level, Tile) != nullptr;
}

bool TRasterReader::IsEditTile(const TNewRaster& Raster, std::int32_t Level, std::int32_t Tile) const {
  std::lock_guard guard(lock_);
  return std::any_of(editTiles_.begin(), editTiles_.end(), [&](const std::unique_ptr<TCacheElem>& e) {
    return e->Raster == &Raster && e->Level == Level && e->Tile == Tile;
  });
}

TRasterReader::TRunState TRasterReader::Run() const {
  std::lock_guard guard(lock_);
  return TRunState{runRaster_, runLevel_, runFirst_, runCount_};
}

// Whole-level loads count too, and so do reads that failed; empty tiles cause no read.
std::uint64_t TRasterReader::TileReads() const {
  std::lock_guard guard(lock_);
  return tileReads_;
}
