// The tiled raster's generalization (the pyramid of levels and its partial
// rebuilding after an edit), its saving as a tiled raster file and its
// export into a graphic file with the control file beside it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/textfile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/formats/danfile.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/replacefile.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/layers/rasters.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/rasterreader.h"

namespace {

// The smallest side of a level a generalization makes.
constexpr std::uint32_t kMinLevelSide = 16;

// Reduces four neighbouring tiles of one level into one tile of the next:
// the work area holds the four decoded tiles (north-west, north-east,
// south-west, south-east), a missing one zero.
class TTileReducer {
 public:
  // Throws when the tile size is zero or the compression has no coder, which lets Coder()
  // dereference without a test. TGeneralizationRun builds the reducer first, so this happens
  // before its window opens.
  explicit TTileReducer(TNewRaster& Raster)
      : raster_(Raster),
        side_(Raster.TileSide()),
        raw_(Raster.TilePrefixLength() + Raster.TileByteSize()),
        work_(4 * raw_),
        out_(raw_) {
    if (Raster.TileByteSize() == 0 || Raster.Reader().Coders().ForCompression(Raster.Header.Compression) == nullptr)
      throw ETvError("Błąd podczas kompresji");
  }

  const tvn::TTileCoder& Coder() const { return *raster_.Reader().Coders().ForCompression(raster_.Header.Compression); }

  // The tile (Column, Row) of the level after Source, built from its four
  // source tiles and appended to Level.
  void Append(const TRasColorPlanHeaderC& Source, std::uint32_t Column, std::uint32_t Row, std::int32_t N,
              tvn::TLevelBuilder& Level) {
    // The work area is used again for each tile, so it is zeroed first; a place beyond the right
    // or bottom edge of Source then stays zero. For Column 3 and Row 1 the places 0 to 3 are the
    // tiles (6, 2), (7, 2), (6, 3) and (7, 3).
    std::fill(work_.begin(), work_.end(), 0);
    const std::uint32_t x = 2 * Column, y = 2 * Row;
    for (std::uint32_t place = 0; place < 4; ++place) {
      const std::uint32_t tx = x + place % 2, ty = y + place / 2;
      if (tx >= Source.TilesAcross || ty >= Source.TilesDown) continue;
      const std::span<const std::uint8_t> bytes = Source.TileBytes(std::size_t{ty} * Source.TilesAcross + tx);
      raster_.DecompressTile(std::span<std::uint8_t>(work_.data() + place * raw_, raw_), raw_, bytes, side_);
    }
    raster_.GeneralizeTile(out_, work_, N);
    Level.AppendTile(tvn::TTileShape{side_, raw_}, out_.data());
  }

 private:
  TNewRaster& raster_;
  std::uint32_t side_;
  // Must stay declared before work_ and out_, whose sizes the constructor takes from it.
  std::size_t raw_;
  std::vector<std::uint8_t> work_;
  std::vector<std::uint8_t> out_;
};

// Ends the kind's generalization however the work ends.
class TGeneralizationScope {
 public:
  explicit TGeneralizationScope(TNewRaster& Raster) : raster_(Raster) {}
  ~TGeneralizationScope() { raster_.EndGeneralization(); }
  TGeneralizationScope(const TGeneralizationScope&) = delete;
  TGeneralizationScope& operator=(const TGeneralizationScope&) = delete;

 private:
  TNewRaster& raster_;
};

std::unique_ptr<TProgressWnd> OpenProgress(const std::string& Caption, std::int32_t Maximum) {
  auto wnd = platform::MakeForm<TProgressWnd>(Caption, Maximum);
  wnd->Show();
  return wnd;
}

void MoveProgress(TProgressWnd& Wnd, std::uint64_t Position) {
  if (Wnd.Bar != nullptr) Wnd.Bar->SetPosition(static_cast<std::int32_t>(std::min<std::uint64_t>(Position, INT32_MAX)));
}

std::int32_t ProgressMaximum(std::uint64_t Count) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(Count, INT32_MAX));
}

// What a generalization holds while it runs: the reducer, the progress
// window "Generalizacja", the kind's generalization (ended with the run)
// and the thresholds of the levels.
struct TGeneralizationRun {
  // The members are built in the order of their declaration and destroyed in reverse. A reducer
  // that throws does so before the scope exists, so EndGeneralization is not called then; in a
  // normal run it is called while the progress window still exists.
  explicit TGeneralizationRun(TNewRaster& Raster)
      : Raster(Raster),
        Reducer(Raster),
        Progress(OpenProgress("Generalizacja", 0)),
        Scope(Raster),
        Thresholds(Raster.Header.Generalization) {}
  // The next level's threshold, handed to the kind.
  std::int32_t BeginLevel() {
    // To be called once for each level, from level 1 up, because the threshold depends on the
    // remainder left by the earlier calls. Generalize and RegeneralizeRegion both start at level
    // 1, so with the same factor a level gets the same threshold from either.
    const std::int32_t n = Thresholds.Next();
    Raster.PrepareGeneralization(n);
    return n;
  }

  TNewRaster& Raster;
  TTileReducer Reducer;
  std::unique_ptr<TProgressWnd> Progress;
  TGeneralizationScope Scope;
  TLevelThresholds Thresholds;
};

// Reads every level of Raster into memory and closes its file.
void HoldEveryLevel(TNewRaster& Raster) {
  // Reading goes before closing, as levels not yet in memory come from that file.
  for (std::size_t l = 0; l < Raster.Levels.size(); ++l)
    Raster.Reader().LoadLevel(Raster, static_cast<std::int32_t>(l));
  Raster.File.Close();
}

// A level made by a builder, in memory.
std::unique_ptr<TRasColorPlanHeaderC> ResidentLevel(tvn::TTvnLevel Built, std::uint32_t Side,
                                                    std::uint32_t TableOffset = 0, std::uint32_t DataOffset = 0) {
  // Table and data are moved out of Built, not copied. The offsets are places in a file: 0 for a
  // new level until SaveToFile sets them, the former ones for a level that RegeneralizeRegion
  // replaces.
  tvn::TLevelRecord record;
  record.Width = Built.Width;
  record.Height = Built.Height;
  record.TableOffset = TableOffset;
  record.DataOffset = DataOffset;
  auto level = std::make_unique<TRasColorPlanHeaderC>(record, std::move(Built.Table), Side);
  level->Data = std::move(Built.Data);
  level->Loaded = true;
  return level;
}

void StopMessage(const std::string& Text, const std::string& Caption = "") {
  platform::MessageBox(Text, Caption, platform::MB_OK | platform::MB_ICONERROR);
}

// The name part before its first dot.
std::string BeforeFirstDot(const std::string& Name) { return Name.substr(0, Name.find('.')); }

}  // namespace

std::string& LastTiledSaveFolder() {
  static std::string folder;
  return folder;
}

std::string& LastTiledExportFolder() {
  static std::string folder;
  return folder;
}

std::int32_t TLevelThresholds::Next() {
  // Single precision throughout, so that the fractions carried from level
  // to level are those of the stored factor.
  const float c = factor_;
  // A factor above 1 counts by its excess over 1, any other by its whole value, each times four.
  // Only the whole part is handed out and the rest is carried on. From a sum of 0, the factor
  // 0.375 gives 1.5, so 1 with 0.5 left, and then 2.0, so 2 with nothing left; 1.375 gives the
  // same thresholds.
  sum_ = c > 1.0f ? sum_ + (c - 1.0f) * 4.0f : sum_ + c * 4.0f;
  const std::int32_t n = static_cast<std::int32_t>(std::trunc(sum_));
  sum_ = sum_ - static_cast<float>(n);
  return n;
}

// --- Generalization ---

bool TNewRaster::Generalize(float Param) {
  // The question comes before any change, so a refusal leaves the levels as they were. The
  // thresholds are read later from Header.Generalization, not from Param.
  if (!AskGeneralizationParams(Param)) return false;
  BeginChange();
  if (Levels.empty()) return true;
  while (Levels.size() > 1) Levels.pop_back();
  // Every level is in memory from here on.
  HoldEveryLevel(*this);

  TGeneralizationRun run(*this);
  const std::uint32_t side = Header.TileSide;
  for (;;) {
    const TRasColorPlanHeaderC& source = *Levels.back();
    const std::int32_t n = run.BeginLevel();
    // Odd sizes round up so that the last column or row is not lost: 1001 gives 501. The pyramid
    // ends before either side falls below the least one: 100 by 40 gets a level of 50 by 20, and
    // the next, 25 by 10, is not made.
    const std::uint32_t width = source.Width / 2 + source.Width % 2;
    const std::uint32_t height = source.Height / 2 + source.Height % 2;
    if (width < kMinLevelSide || height < kMinLevelSide) break;
    tvn::TLevelBuilder level(width, height, side, Header.BitsPerPixel, run.Reducer.Coder());
    const std::uint64_t sourceTiles = std::uint64_t{source.TilesAcross} * source.TilesDown;
    run.Progress->Reset("Generalizacja planu: " + std::to_string(Levels.size()), ProgressMaximum(sourceTiles / 2));
    // Steps of two visit each block of four source tiles once, row by row, in the order the new
    // tiles are appended. An odd last column or row still opens a block, so 5 tiles across give 3.
    for (std::uint32_t ty = 0; ty < source.TilesDown; ty += 2)
      for (std::uint32_t tx = 0; tx < source.TilesAcross; tx += 2) {
        MoveProgress(*run.Progress, (std::uint64_t{ty} * source.TilesAcross + tx) / 2);
        run.Reducer.Append(source, tx / 2, ty / 2, n, level);
      }
    Levels.push_back(ResidentLevel(level.Finish(), side));
  }
  return true;
}

// The bounds are inclusive tile indices of level 0. From level 1 up, only the tiles above that
// region are built anew; the number of levels and their sizes stay, unlike in Generalize.
void TNewRaster::RegeneralizeRegion(std::int32_t FirstColumn, std::int32_t FirstRow, std::int32_t LastColumn,
                                    std::int32_t LastRow) {
  BeginChange();
  if (Levels.empty()) return;
  HoldEveryLevel(*this);

  TGeneralizationRun run(*this);
  const std::uint32_t side = Header.TileSide;
  std::int64_t x0 = std::max(FirstColumn, 0), y0 = std::max(FirstRow, 0);
  std::int64_t x1 = LastColumn, y1 = LastRow;
  for (std::size_t l = 1; l < Levels.size(); ++l) {
    // In the second round and later this is the level just rebuilt, so the edit climbs one level
    // at a time and the levels must be taken in rising order.
    const TRasColorPlanHeaderC& source = *Levels[l - 1];
    const TRasColorPlanHeaderC& old = *Levels[l];
    const std::int32_t n = run.BeginLevel();
    run.Progress->Reset("Generalizacja planu: " + std::to_string(l),
                        ProgressMaximum(std::uint64_t{old.TilesAcross} * old.TilesDown));
    // One tile covers two by two tiles of the level below, so halving the bounds gives the tiles
    // touched: columns 5 to 8 become 2 to 4, then 1 to 2.
    x0 /= 2;
    y0 /= 2;
    x1 /= 2;
    y1 /= 2;
    tvn::TLevelBuilder level(old.Width, old.Height, side, Header.BitsPerPixel, run.Reducer.Coder());
    for (std::uint32_t ty = 0; ty < old.TilesDown; ++ty)
      for (std::uint32_t tx = 0; tx < old.TilesAcross; ++tx) {
        const std::size_t index = std::size_t{ty} * old.TilesAcross + tx;
        MoveProgress(*run.Progress, index);
        if (tx >= x0 && tx <= x1 && ty >= y0 && ty <= y1) {
          run.Reducer.Append(source, tx, ty, n, level);
        } else {
          const std::span<const std::uint8_t> bytes = old.TileBytes(index);
          // An untouched tile goes over in its compressed form, without being decoded and coded
          // again, so its pixels cannot change.
          level.AppendCompressed(bytes.data(), bytes.size());
        }
      }
    // The offsets are read from old before the assignment destroys that level; nothing may use old
    // after this.
    Levels[l] = ResidentLevel(level.Finish(), side, old.TableOffset, old.DataOffset);
  }
}

// --- Saving ---

bool TNewRaster::SaveAs() {
  platform::TSaveDialog dialog;
  dialog.SetOptions(platform::ofOverwritePrompt | platform::ofHideReadOnly | platform::ofPathMustExist);
  dialog.SetFileName(FileName);
  dialog.SetDefaultExt("tvn");
  dialog.SetFilter("Rastry (*.tvn)|*tvn|Wszystkie pliki (*.*)|*.*");
  dialog.SetTitle("Podaj nazwę pliku rastra");
  // Only a name without a folder needs a starting folder: the last one saved to, or the group's
  // raster folder while there is none yet.
  if (platform::ExtractFileDir(FileName).empty()) {
    std::string folder = LastTiledSaveFolder();
    if (const auto* group = dynamic_cast<const TRasters*>(Owner); folder.empty() && group != nullptr)
      folder = group->RasterFolder();
    dialog.SetInitialDir(folder);
  }
  if (!dialog.Execute() || dialog.FileName().empty()) return false;
  LastTiledSaveFolder() = platform::ExtractFileDir(dialog.FileName());
  return SaveToFile(dialog.FileName());
}

bool TNewRaster::SaveToFile(const std::string& Path) {
  // The file written may be the raster's own: every level is read into
  // memory and the file closed before anything is written.
  BeginChange();
  HoldEveryLevel(*this);

  platform::THourGlassScope hourglass;
  // The writer sets HeaderLength and LevelOffset in the raster's own header, so a failed write
  // needs this copy to undo them.
  const tvn::TTvnHeader before = Header;
  std::vector<tvn::TLevelRecord> written;
  tvn::TReplaceFailure failure;
  SavingPath = Path;
  const bool ok = tvn::WriteReplacing(
      Path, "Tvn",
      [&](tvn::TByteSink& Sink) {
        written.clear();
        Header.HeaderLength = tvn::kHeaderSize;
        const std::uint32_t block = KindBlockSize();
        // The levels follow the fixed header and the kind's block; without levels the offset is 0.
        // It is encoded before the block is written, so KindBlockSize must be exact, or the offset
        // would point to a wrong byte. The position test below stops the save in that case.
        Header.LevelOffset = Levels.empty() ? 0 : tvn::kHeaderSize + block;
        const auto head = tvn::EncodeHeader(Header);
        Sink.Write(head.data(), head.size());
        WriteKindBlock(Sink);
        if (Sink.Position() != std::uint64_t{tvn::kHeaderSize} + block)
          throw EInternalError(KindName() + ".WriteKindBlock: a block of another size than KindBlockSize");
        for (std::size_t l = 0; l < Levels.size(); ++l) {
          const TRasColorPlanHeaderC& level = *Levels[l];
          if (!level.IsLoaded() || level.Data.size() < level.DataLength)
            throw EInternalError("TNewRaster.SaveAs: a level not in memory");
          written.push_back(tvn::WriteLevel(Sink, 0, level.Width, level.Height, level.Table,
                                            std::span<const std::uint8_t>(level.Data.data(), level.DataLength),
                                            l + 1 == Levels.size()));
        }
      },
      failure);
  SavingPath.clear();
  if (!ok) {
    // The target, the raster's name and its changed flag stay as they were.
    Header = before;
    if (failure.Step == tvn::TReplaceFailure::TStep::Write)
      StopMessage("Błąd podczas tworzenia pliku z rastrem", std::to_string(failure.ErrorCode));
    else
      StopMessage(failure.Message);
    return false;
  }
  // The levels learn their places in the new file only now, after the whole write has succeeded.
  for (std::size_t l = 0; l < Levels.size() && l < written.size(); ++l) {
    Levels[l]->TableOffset = written[l].TableOffset;
    Levels[l]->DataOffset = written[l].DataOffset;
  }
  FileName = Path;
  KeepReportBeside(Path);
  Changed = false;
  return true;
}

// --- Export ---

void TNewRaster::ExportToGraphicFile() {
  using graphfiles::TGraphEntry;
  const std::unique_ptr<graphfiles::TGraphLibrary> library = graphfiles::LoadGraphLibrary();
  if (library == nullptr) {
    StopMessage("Nie znaleziono pliku: RasGraph.dll");
    return;
  }
  for (TGraphEntry entry : {TGraphEntry::GetWriteColorGraphInfo, TGraphEntry::OpenWriteColorGraphFile,
                            TGraphEntry::ColorWriteLine, TGraphEntry::CloseColorGraphFile})
    if (!library->HasEntry(entry)) {
      StopMessage("Błędny plik: RasGraph.dll");
      return;
    }
  // The writable formats as extensions, each its own filter entry.
  std::vector<std::string> extensions;
  const std::string formats = library->GetWriteColorGraphInfo();
  // Splits the list at its commas and skips empty parts: "BMP,,TIF" gives BMP and TIF, and so the
  // filter BMP|*.BMP|TIF|*.TIF. After the last part start passes the length, which ends the loop.
  for (std::size_t start = 0; start <= formats.size();) {
    const std::size_t comma = std::min(formats.find(',', start), formats.size());
    if (comma > start) extensions.push_back(formats.substr(start, comma - start));
    start = comma + 1;
  }
  std::string filter;
  for (const std::string& e : extensions) filter += (filter.empty() ? "" : "|") + e + "|*." + e;

  platform::TSaveDialog dialog;
  dialog.SetOptions(platform::ofHideReadOnly | platform::ofPathMustExist);
  dialog.SetFilter(filter);
  dialog.SetInitialDir(LastTiledExportFolder());
  dialog.SetFileName(BeforeFirstDot(platform::ExtractFileName(FileName)));
  dialog.SetTitle("Podaj nazwę pliku do którego eksportować raster");
  if (!dialog.Execute() || dialog.FileName().empty()) return;
  const std::string folder = platform::ExtractFileDir(dialog.FileName());
  LastTiledExportFolder() = folder;
  // The dialog counts filters from 1 and the list from 0; an index below 1 is taken as the first.
  // The chosen filter, not the typed ending, decides the format: map.v2.jpg with the filter TIF
  // becomes MAP.TIF.
  const std::size_t choice = static_cast<std::size_t>(std::max(dialog.FilterIndex(), 1) - 1);
  const std::string extension = choice < extensions.size() ? extensions[choice] : std::string();
  // The name in upper case; the folder as chosen (names of folders differ
  // in case only on case-sensitive file systems, where upper-casing them
  // would name another folder).
  const std::string target = platform::JoinPath(
      folder, platform::UpperCase(BeforeFirstDot(platform::ExtractFileName(dialog.FileName())) + "." + extension));

  const std::uint32_t bits = Header.BitsPerPixel;
  std::vector<std::uint32_t> palette;
  if (bits == 8)
    for (const tvn::TColorEntry& e : Palette.Entries) palette.push_back(e.DisplayColor);
  if (!library->OpenWriteColorGraphFile(target, bits, static_cast<std::int32_t>(Header.Width),
                                        static_cast<std::int32_t>(Header.Height), Header.Resolution, palette)) {
    StopMessage("Błąd podczas otwierania pliku: " + target);
    return;
  }
  // Once opened, the file is closed whatever happens.
  bool open = true;
  // Declared after library, so the file is closed before the library is released. Open is a
  // reference, so clearing the flag further down disarms the closer.
  struct TCloser {
    graphfiles::TGraphLibrary& Library;
    bool& Open;
    ~TCloser() {
      if (Open) Library.CloseColorGraphFile();
    }
  } closer{*library, open};

  if (Levels.empty() || !reader_->LoadLevel(*this, 0)) return;
  const TRasColorPlanHeaderC& level = *Levels.front();
  const std::uint32_t side = Header.TileSide;
  const std::size_t plain = TileByteSize();
  const std::size_t prefix = TilePrefixLength();
  // Whole tiles can make a band wider than the picture, so line holds just the bytes a row needs.
  // With 1 bit per pixel, a width of 1001 and tiles of 256, a tile row is 32 bytes, 4 tiles make
  // 128, and line is 1000 / 8 + 1 = 126.
  const std::size_t tileRow = plain / side;
  const std::size_t bandRow = tileRow * level.TilesAcross;
  const std::size_t line =
      bits == 1 ? (std::size_t{level.Width} - 1) / 8 + 1 : std::size_t{level.Width} * (bits == 24 ? 3 : 1);
  std::vector<std::uint8_t> tile(prefix + plain);
  std::vector<std::uint8_t> band(bandRow * side);
  const auto progress =
      OpenProgress("Eksport rastra", ProgressMaximum(std::uint64_t{level.TilesAcross} * level.TilesDown));
  for (std::uint32_t ty = 0; ty < level.TilesDown; ++ty) {
    for (std::uint32_t tx = 0; tx < level.TilesAcross; ++tx) {
      const std::size_t index = std::size_t{ty} * level.TilesAcross + tx;
      MoveProgress(*progress, index);
      DecompressTile(tile, tile.size(), level.TileBytes(index), side);
      // The prefix stands before the pixels and is left out. The colour tables are applied to this
      // decoded copy, so the raster's stored tiles do not change.
      const std::span<std::uint8_t> pixels(tile.data() + prefix, plain);
      ApplyColorTables(pixels);
      for (std::uint32_t r = 0; r < side; ++r)
        std::memcpy(band.data() + r * bandRow + tx * tileRow, pixels.data() + r * tileRow, tileRow);
    }
    for (std::uint32_t r = 0; r < side; ++r) {
      const std::uint64_t row = std::uint64_t{ty} * side + r;
      // The last band can reach below the picture: with a height of 600 and tiles of 256, the
      // third band starts at row 512 and its rows from 600 on are not written.
      if (row >= level.Height) break;
      if (!library->ColorWriteLine(static_cast<std::int32_t>(row),
                                   std::span<const std::uint8_t>(band.data() + r * bandRow, line))) {
        StopMessage("Błąd podczas zapisu eksportowanego pliku");
        return;
      }
    }
  }
  // Cleared before the call, so the closer does not close the file a second time and the outcome
  // can be tested here.
  open = false;
  if (!library->CloseColorGraphFile()) {
    // The file is not whole: no control file for it.
    StopMessage("Błąd podczas zapisu eksportowanego pliku");
    return;
  }
  if (platform::MessageBox("Utworzyć plik sterujący ?", "", platform::MB_YESNO | platform::MB_ICONQUESTION) ==
      platform::IDYES)
    WriteDanFile(target);
}

// --- Control file ---

bool TNewRaster::WriteDanFile(const std::string& ExportedName) {
  // Through a temporary file renamed over an older one, as the old raster's.
  std::uint32_t code = 0;
  // The text is made from the raster's current header. A failure is told to the user here, so
  // ExportToGraphicFile does not look at the result.
  if (platform::ReplaceSharedFile(tvn::DanFileName(ExportedName), tvn::NewDanText(Header), "Dan", code)) return true;
  StopMessage("Błąd podczas zapisu pliku sterującego");
  return false;
}
