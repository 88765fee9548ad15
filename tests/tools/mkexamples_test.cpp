// The example set builder (tools/mkexamples), run as a program into scratch
// folders: the set opens through the layer-file interface as the program's
// "baza.ini" describes it, every live record of every layer reads back into
// an object of its class with its symbol and line style found in the set's
// libraries, the definition files load through the engine's own loaders as
// "tolvika.ini" names them, the parcel and contour bases open and are whole
// (indexes, rings, links) and follow the map's layers, the survey-document
// base opens through the program's service under the set's key with
// documents of every kind, and every record of the set names one of them,
// the cadastral bases can be added alone to a set built without them (into
// the set's own survey-document base when it has one), the example
// visibility menu loads the set's parcel base when the set is opened, the
// objects databases of the catalogues "Ewidencja" and "Sytuacja" open
// through the objects store with objects made of their catalogue's
// elements (and can be added alone to a set built without one or both),
// and the output is the same on every run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/database.h"
#include "cadbase/services/keywalk.h"
#include "cadbase/files/links.h"
#include "cadbase/files/numbers.h"
#include "cadbase/operats/operatfiles.h"
#include "cadbase/operats/operatservice.h"
#include "drawing/strokefont.h"
#include "fills/store/fillfile.h"
#include "foundation/text/datetime.h"
#include "foundation/settings/settings.h"
#include "layers/store/dberrors.h"
#include "layers/store/bazai.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfiles.h"
#include "objects/grobj.h"
#include "objects/layerobjects.h"
#include "objects/libraries/libcfg.h"
#include "objects/kinds/linear.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/libraries/symbollib.h"
#include "objects/kinds/fraction.h"
#include "objects/kinds/point.h"
#include "objects/kinds/texts.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "ui/usermenu.h"
#include "topo/store/dictlines.h"
#include "topo/store/objectstore.h"
#include "common/scratch_folder.h"
#include "rasters/formats/danfile.h"
#include "rasters/formats/rastercatalogue.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/formats/tvrformat.h"
#include "rasters/formats/valuetile.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "foundation/storage/headerreader.h"
#include "common/layer_classes.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
  int exitCode = -1;  // -1: did not end normally
  std::string errors;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs mkexamples [OPTION] FOLDER; its standard error is kept, and its
// standard output in Output when given.
TRun RunBuilder(const std::string& folder, const std::string& errors, const std::string& option = "",
                const std::string& output = "/dev/null") {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) ::_exit(126);
    ::dup2(fd, 2);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) ::dup2(out, 1);
    if (option.empty())
      ::execl(TOLVIKA_MKEXAMPLES, TOLVIKA_MKEXAMPLES, folder.c_str(), static_cast<char*>(nullptr));
    else
      ::execl(TOLVIKA_MKEXAMPLES, TOLVIKA_MKEXAMPLES, option.c_str(), folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  TRun run;
  if (pid < 0) return run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.errors = ReadAll(errors);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.errors = ReadAll(errors);
  return run;
}

// Every file under folder with its bytes, by relative path.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadAll(e.path());
  return files;
}

// The current folder changed for a scope, as the program runs inside the set.
class InFolder {
public:
  explicit InFolder(const std::string& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(saved_); }

private:
  fs::path saved_;
};

// A survey-document service whose every message fails the test.
TOperatHooks QuietOperatHooks() {
  TOperatHooks hooks;
  hooks.MessageBox = [](const std::string& text, const std::string&, unsigned) {
    ADD_FAILURE() << text;
    return 1;
  };
  return hooks;
}

// The documents of the survey-document base in Dir, by number, read
// through the program's service from a copy (so that opening it leaves the
// set's bytes alone).
std::map<std::int32_t, TOperatRec> ReadDocuments(const fs::path& dir) {
  ScratchFolder copy;
  fs::copy(dir, copy.Path(), fs::copy_options::recursive);
  TOperatService service(QuietOperatHooks());
  service.Open(copy.Path());
  std::map<std::int32_t, TOperatRec> documents;
  EXPECT_TRUE(service.Opened) << dir;
  for (std::int32_t n = 1; service.Opened && n < service.RecordCount(); ++n) {
    TOperatRec r;
    EXPECT_TRUE(service.ReadOperat(n, r)) << n;
    documents[n] = r;
  }
  return documents;
}

// Makes a survey-document base in Dir holding the documents of the
// reference texts, in that order (numbers 1, 2, ...).
void MakeDocuments(const fs::path& dir, const std::vector<std::string>& refs) {
  TOperatService service(QuietOperatHooks());
  service.Open(dir.string());
  ASSERT_TRUE(service.Opened);
  std::int32_t expected = 0;
  for (const std::string& ref : refs) EXPECT_EQ(service.FindOrAddOperatByRef(ref), ++expected) << ref;
}

// One set built for the whole suite, in "set" of a scratch folder that also
// holds a settings file of the user's before the build.
class ExampleSet : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = new ScratchFolder;
    fs::create_directories(*folder_ / "set");
    folder_->Put("set/tolvika.ini", "[Wyswietlanie]\r\nKroj=2\r\n[Files]\r\nGeneratory=k1g.gen\r\n");
    run_ = new TRun(RunBuilder(*folder_ / "set", *folder_ / "errors.txt", "", *folder_ / "output.txt"));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete folder_;
  }
  void SetUp() override {
    ASSERT_EQ(run_->exitCode, 0) << run_->errors;
    SetDefaultLayerLockWait(nullptr);
  }
  static std::string Set() { return *folder_ / "set"; }

  static ScratchFolder* folder_;
  static TRun* run_;
};
ScratchFolder* ExampleSet::folder_ = nullptr;
TRun* ExampleSet::run_ = nullptr;

// The libraries and settings of the program bound to the set's settings
// file, as the program sets them up on that profile; released afterwards.
class ProgramLibraries {
public:
  ProgramLibraries() {
    SetLibraryErrorBox([this](const std::string& text) { Errors.push_back(text); });
    SetSettingsMessageBox([this](const std::string& text, const std::string&) { Errors.push_back(text); });
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    FontManager().SetFolder(fs::current_path().string());
    RegisterLayerObjectClasses();
  }
  ~ProgramLibraries() {
    UnregisterLayerObjectClasses();
    FontManager().SetFolder("");
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    SetSettingsMessageBox(nullptr);
    SetLibraryErrorBox(nullptr);
  }
  std::vector<std::string> Errors;
};

TEST_F(ExampleSet, SettingsNameTheSetsLibrariesAndKeepTheUsersOtherKeys) {
  platform::TIniFile ini(Set() + "/tolvika.ini");
  EXPECT_EQ(ini.ReadString("Files", "SymbolDefs", ""), ".\\nk1.sym");
  EXPECT_EQ(ini.ReadString("Files", "LineDefs", ""), ".\\nk1l.lin");
  EXPECT_EQ(ini.ReadString("Files", "Generatory", ""), "k1g.gen");
  EXPECT_EQ(ini.ReadInteger("Wyswietlanie", "Kroj", 0), 2);
  EXPECT_FALSE(fs::exists(Set() + "/.mkexamples.tmp"));
}

TEST_F(ExampleSet, DefinitionFilesLoadThroughTheEnginesLoaders) {
  InFolder in(Set());
  ProgramLibraries libs;
  // The names as the program's settings group reads them.
  EXPECT_EQ(SymbolDefsFileName(), ".\\nk1.sym");
  EXPECT_EQ(LineDefsFileName(), ".\\nk1l.lin");
  const TSymbolManager& symbols = SymbolManager();
  for (const char* name : {"DRZEWO", "DRZEWO_IGL", "SLUP", "HYDRANT", "STUDNIA", "PKT_OSN", "KAPLICZKA", "GRO",
                           "GRT", "OSN1", "OSN2", "OSN3", "OSNP"})
    EXPECT_NE(symbols.FindByName(name), nullptr) << name;
  EXPECT_EQ(symbols.Symbols.size(), 13u);
  // The point symbols of the dump to layers: the first two round.
  EXPECT_EQ(symbols.FindByName("GRO")->BoundsKind, TSymbolBoundsKind::Round);
  EXPECT_EQ(symbols.FindByName("GRT")->BoundsKind, TSymbolBoundsKind::Round);
  const TLineManager& styles = LineManager();
  for (std::uint16_t n = 20; n <= 25; ++n) EXPECT_NE(styles.GetLine(n), nullptr) << n;
  EXPECT_NE(styles.GetLine(21)->Variant500, nullptr);
  // Both stroke fonts, and a glyph for every letter the map's texts use.
  for (bool second : {false, true}) {
    const TStrokeFontChoice font{0, second};
    EXPECT_NO_THROW(FontManager().EnsureFont(font));
    EXPECT_GT(FontManager().TextExtent(font, "Żółć 123/4").X, 0);
  }
  const TStrokeFont litt(0, "litt.ch1");
  for (unsigned char c : platform::Utf8ToCp1250("AZaz09.,-/()ĄĆĘŁŃÓŚŹŻąćęłńóśźż"))
    EXPECT_GT(litt.GetChar(c).PartCount, 0) << static_cast<int>(c);
  EXPECT_TRUE(libs.Errors.empty()) << libs.Errors.front();
}

// The example fonts have a lower case of their own: every small letter,
// Polish ones too, has a shape other than its capital's (they used to be
// the capitals shrunk, so a map showed "ul. Polna" in small capitals), and
// some reach below the base line.
// The raster folder: its key, the two rasters read by their formats' readers
// and the catalogue listing them with their headers' extents.
TEST_F(ExampleSet, RasterFolderHoldsTheSheetTheOrthophotoAndTheirCatalogue) {
  const fs::path set(Set());
  platform::TIniFile baza((set / "baza.ini").string());
  EXPECT_EQ(baza.ReadString("Przyklad", "Rastry", ""), "rastry\\");
  std::vector<rastercat::TCatalogueLine> lines;
  ASSERT_TRUE(rastercat::ReadCatalogueFile((set / "rastry" / "rastry.cnf").string(), lines));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Path, "rastry\\arkusz.tvr");
  EXPECT_EQ(lines[1].Path, "rastry\\orto.tvn");
  EXPECT_EQ(lines[2].Path, "rastry\\teren.tvn");
  for (const auto& line : lines) {
    rastercat::TRasterSummary summary;
    ASSERT_TRUE(rastercat::ReadRasterSummary((set / "rastry" / line.Path.substr(7)).string(), summary));
    EXPECT_EQ(line.X1, summary.RealX1);
    EXPECT_EQ(line.Y2, summary.RealY2);
    EXPECT_LT(line.X1, line.X2);
    EXPECT_LT(line.Y1, line.Y2);
  }
  tvr::TTvrFile sheet;
  ASSERT_EQ(tvr::ReadTvrFile((set / "rastry" / "arkusz.tvr").string(), sheet), tvr::TTvrFault::None);
  EXPECT_EQ(sheet.Header.Width, 720u);
  EXPECT_EQ(sheet.Levels.size(), 2u);
  std::ifstream in(set / "rastry" / "orto.tvn", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  tvn::TMemorySource source(data);
  tvn::TTvnFile ortho;
  ASSERT_EQ(tvn::ReadTvnFile(source, ortho), tvn::TTvnFault::None);
  EXPECT_EQ(ortho.Header.BitsPerPixel, 24);
  EXPECT_EQ(ortho.Levels.size(), 2u);
}

// The terrain heights: a descriptive file naming its palette file beside it,
// whose tiles give back the sloping heights within the value resolution,
// nothing in the pond, and the palette "Wysokosci" of three intervals.
TEST_F(ExampleSet, RasterFolderHoldsADescriptiveTerrainWithItsPalette) {
  const fs::path folder = fs::path(Set()) / "rastry";
  std::ifstream in(folder / "teren.tvn", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  tvn::TMemorySource source(data);
  tvn::TTvnFile terrain;
  ASSERT_EQ(tvn::ReadTvnFile(source, terrain), tvn::TTvnFault::None);
  EXPECT_EQ(tvn::KindOf(terrain.Header.BitsPerPixel, terrain.Header.Compression), tvn::TRasterKind::Descriptive);
  ASSERT_EQ(terrain.Levels.size(), 2u);
  const auto* block = std::get_if<tvn::TDescriptiveBlock>(&terrain.Block);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->PaletteFile, "teren.rcd");
  EXPECT_EQ(block->PaletteName, "Wysokosci");
  EXPECT_LT(block->Smallest, 110.0);
  EXPECT_GT(block->Largest, 130.0);
  // Level 0, tiles of 32: (row, column) of the 64 x 64 cells and the height
  // at the cell's centre (u northwards from X 470, v eastwards from Y 300).
  tvn::TTvnLevel& level = terrain.Levels[0];
  const std::size_t side = terrain.Header.TileSide;
  std::vector<double> values(side * side);
  const auto at = [&](std::uint32_t Row, std::uint32_t Column) {
    const std::size_t index = (Row / side) * 2 + Column / side;
    const std::span<const std::uint8_t> packed = tvn::TileSpan(level, index);
    const tvn::TTileShape shape{static_cast<std::uint32_t>(side), tvn::kValuePrefixSize + side * side};
    std::vector<std::uint8_t> tile(shape.TileBytes);
    tvn::TTileCoders coders;
    coders.ForCompression(tvn::kCompressValues)->Decompress(shape, packed.data(), packed.size(), tile.data());
    tvn::TValueTilePrefix prefix;
    EXPECT_TRUE(tvn::DecodeValueTile(tile, tvn::kValuePrefixSize, block->ValueResolution, prefix, values));
    return values[(Row % side) * side + Column % side];
  };
  for (const auto& [row, column] : {std::pair{0u, 0u}, {5u, 60u}, {63u, 63u}, {40u, 10u}}) {
    const double u = (64 - row - 0.5) * 2, v = (column + 0.5) * 2;
    EXPECT_NEAR(at(row, column), 100 + 0.3 * v + 0.05 * u, 0.2) << row << " " << column;
  }
  EXPECT_EQ(at(44, 32), tvn::kNoValue);  // the pond at u 40, v 64

  platform::TIniFile palettes((folder / "teren.rcd").string());
  EXPECT_EQ(palettes.ReadString("Wysokosci", "Paleta0", ""), ",110,FF0000,FF0000,1");
  EXPECT_EQ(palettes.ReadString("Wysokosci", "Paleta1", ""), "110,130,00C000,00FFFF,1");
  EXPECT_EQ(palettes.ReadString("Wysokosci", "Paleta2", ""), "130,,0000FF,0000FF,1");
}

// The scan waiting for its import: a two-colour PNG file that the graphic-file
// library reads, and a control file that the old raster's reader takes,
// placing it over the upper-right quarter of the map.
TEST_F(ExampleSet, RasterFolderHoldsAScanWithItsControlFile) {
  const fs::path folder = fs::path(Set()) / "rastry";
  const auto library = graphfiles::MakeGraphFilesLibrary();
  std::int32_t w = 0, h = 0;
  std::uint8_t order = 0;
  ASSERT_TRUE(library->OpenGraphFile((folder / "skan.png").string(), false, w, h, order));
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 480);
  std::vector<std::uint8_t> row(90);
  ASSERT_TRUE(library->GetLine(1, row));
  EXPECT_EQ(row, std::vector<std::uint8_t>(90, 0xFF));  // the frame
  ASSERT_TRUE(library->GetLine(240, row));
  EXPECT_EQ(row[0], 0xF0);  // the frame's left edge, then paper
  library->CloseGraphFile();

  std::ifstream in(folder / "skan.dan", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tvr::TDanRecord record;
  std::string message;
  ASSERT_TRUE(tvr::ParseDanText(text, record, message)) << message;
  EXPECT_EQ(record.Designation, "0012.02      ");  // written as stored, blanks too
  EXPECT_EQ(record.FitKind, 1);
  EXPECT_EQ(record.PlaceX2 - record.PlaceX1, 360.0);
  EXPECT_EQ(record.PlaceY2 - record.PlaceY1, 240.0);
}

// The terrain description for a new descriptive raster: the header of a
// type 1 grid, then after the "**" line 16 rows of 16 heights of 8 m cells
// south of the descriptive raster with its slope, the northernmost row
// first (each cell's height at its centre).
TEST_F(ExampleSet, RasterFolderHoldsATerrainDescription) {
  const fs::path file = fs::path(Set()) / "rastry" / "teren.ofd";
  const TTextHeaderReader header(file.string());
  std::int32_t type = 0;
  double x = 0, y = 0, dx = 0, dy = 0;
  ASSERT_TRUE(header.GetInt("Typ", type));
  ASSERT_TRUE(header.GetReal("x", x) && header.GetReal("y", y) && header.GetReal("dx", dx) && header.GetReal("dy", dy));
  EXPECT_EQ(type, 1);
  EXPECT_EQ(x, 5601200.0 + 100);
  EXPECT_EQ(y, 5823500.0 + 300);
  EXPECT_EQ(dx, 8.0);
  EXPECT_EQ(dy, 8.0);
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line) && line.rfind("**", 0) != 0) {
  }
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::istringstream numbers(line);
    std::vector<double> row;
    for (double z; numbers >> z;) row.push_back(z);
    if (!row.empty()) rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 16u);
  for (int j = 0; j < 16; ++j) {
    ASSERT_EQ(rows[15 - j].size(), 16u) << j;
    for (int k : {0, 7, 15})
      EXPECT_NEAR(rows[15 - j][k], 100 + 0.3 * (k + 0.5) * dy + 0.05 * (j + 0.5) * dx, 0.005) << j << " " << k;
  }
}

TEST_F(ExampleSet, StrokeFontsHaveLowerCaseOfTheirOwn) {
  InFolder in(Set());
  for (const char* file : {"litt.ch1", "font.ch1"}) {
    SCOPED_TRACE(file);
    const TStrokeFont font(0, file);
    const std::string upper = platform::Utf8ToCp1250("ABCDEFGHIJKLMNOPQRSTUVWXYZĄĆĘŁŃÓŚŹŻ");
    const std::string lower = platform::Utf8ToCp1250("abcdefghijklmnopqrstuvwxyząćęłńóśźż");
    ASSERT_EQ(upper.size(), lower.size());
    int descenders = 0;
    for (std::size_t i = 0; i < upper.size(); ++i) {
      const TStrokeChar& big = font.GetChar(static_cast<unsigned char>(upper[i]));
      const TStrokeChar& small = font.GetChar(static_cast<unsigned char>(lower[i]));
      EXPECT_GT(small.PartCount, 0) << i;
      EXPECT_NE(small.Points, big.Points) << "the small letter " << i << " is its capital";
      int lowest = 0;
      for (std::size_t k = 1; k < small.Points.size(); k += 2) lowest = std::max<int>(lowest, small.Points[k]);
      if (lowest > 10) ++descenders;
    }
    EXPECT_GE(descenders, 5);  // g j p q y, and the ogoneks
  }
}

TEST_F(ExampleSet, OpensThroughTheLayerInterfaceAndEveryRecordReadsBack) {
  InFolder in(Set());
  ProgramLibraries libs;
  const TSymbolManager& symbols = SymbolManager();
  const TStrokeFont litt(0, "litt.ch1");

  TLayerStore store("baza.ini");
  TBazaDat dat;
  ASSERT_EQ(DBInt::InitBases(store, dat), kDBOk);
  EXPECT_EQ(dat.Name, "Przyklad");
  EXPECT_EQ(dat.Caption, "Obręb 0012 Nowa Wieś (przykład)");
  EXPECT_EQ(DBInt::ReloadBases(store, dat), kDBEnd);
  TBaza* baza = DBInt::OpenBase(store, 0, "Przyklad");

  struct Layer {
    TWarstwaFile* File;
    std::string Name, Catalogue;
    int Kind, Number;
  };
  std::vector<Layer> layers;
  TAllWarstwaHeader e;
  for (int r = DBInt::GetWarstwyList(store, e, baza); r == kDBOk; r = DBInt::GetWzorceList(store, e, baza)) {
    ASSERT_NE(e.File, nullptr) << "an empty catalogue " << e.CatalogueName;
    layers.push_back({e.File, e.Name, e.CatalogueName, e.Kind, e.LayerNumber});
    std::string symbolFile;
    store.OpenSymbols(e.Directory, symbolFile);
    EXPECT_EQ(symbolFile, ".\\nk1.sym");
  }
  // Catalogue 1 in the folder's order, catalogue 2 by its masks: line
  // layers, then text layers; the numbers from each "baza.cnf".
  std::map<std::string, std::pair<std::string, int>> byName;
  for (const Layer& l : layers) byName[l.Name] = {l.Catalogue, l.Number};
  const std::map<std::string, std::pair<std::string, int>> expected = {
      {"DZIALKI", {"Ewidencja", 1}}, {"BUDYNKI", {"Ewidencja", 2}}, {"PUNKTY", {"Ewidencja", 3}},
      {"NUMERY", {"Ewidencja", 4}},  {"DROGI", {"Sytuacja", 11}},   {"SYTUACJA", {"Sytuacja", 12}},
      {"UZBROJ", {"Sytuacja", 13}},  {"OPISY", {"Sytuacja", 14}},     {"GRANICE", {"Sytuacja", 15}}};
  EXPECT_EQ(byName, expected);
  ASSERT_EQ(layers.size(), 9u);

  // The layer of the previous format reads through the same interface; it
  // is left to the conversion window, so the checks below are of the
  // current format's layers.
  const auto old = std::find_if(layers.begin(), layers.end(), [](const Layer& l) { return l.Name == "GRANICE"; });
  ASSERT_NE(old, layers.end());
  ASSERT_EQ(dynamic_cast<TNewTextLinWarstwaFile*>(old->File), nullptr);
  {
    ASSERT_EQ(DBInt::OpenWarstwa(store, old->File, true), kDBOk);
    ObjectSaveRecord rec;
    int oldLive = 0;
    for (int r = DBInt::ReadCurrent(store, old->File, rec); r == kDBOk; r = DBInt::ReadRecord(store, old->File, rec))
      ++oldLive;
    EXPECT_EQ(oldLive, 73);
    EXPECT_EQ(DBInt::CloseWarstwa(store, old->File), kDBOk);
    // An old file keeps no index: the rebuild does nothing and raises nothing.
    EXPECT_NO_THROW(DBInt::UpdateIndex(store, old->File, nullptr));
  }
  layers.erase(old);
  EXPECT_EQ(layers.back().Name, "OPISY");

  TPackedDateTime surveyDate = 0;
  PackDateTime(surveyDate, TDateTimeRec{2019, 5, 14, 9, 30, 0});
  // Every record is written under a document of the set's base.
  const std::map<std::int32_t, TOperatRec> documents = ReadDocuments("operaty");
  std::set<std::uint32_t> identifiers;
  std::map<TRecordClass, int> classes;
  std::size_t live = 0, archived = 0;
  for (const Layer& l : layers) {
    SCOPED_TRACE(l.Name);
    ASSERT_EQ(DBInt::OpenWarstwa(store, l.File, true), kDBOk);
    TMainWarstwaHeader h;
    store.ReadWarstwaHeader(l.File, h);
    EXPECT_FALSE(h.Description.empty());
    std::vector<int> expectedLive(h.Highest + 1);
    std::vector<float> newTextHeight(h.Highest + 1);
    for (int i = 0; i <= h.Highest; ++i) {
      TWarstwaHeader s;
      store.ReadPodwarstwaHeader(l.File, i, s);
      EXPECT_FALSE(s.ShortName.empty());
      if (l.Kind == 1) {
        EXPECT_NE(LineManager().GetLine(s.StyleNumber), nullptr) << s.StyleNumber;
      }
      expectedLive[i] = s.Live;
      newTextHeight[i] = s.SizeMultiplier;
      archived += static_cast<std::size_t>(s.Archived);
    }
    std::vector<int> seen(h.Highest + 1);
    ObjectSaveRecord rec;
    int count = 0;
    TTextSublayerState state;
    std::vector<std::uint32_t> numbers;
    // How many texts of each height every sublayer holds.
    std::vector<std::map<float, int>> heights(h.Highest + 1);
    for (int r = DBInt::ReadCurrent(store, l.File, rec); r == kDBOk; r = DBInt::ReadRecord(store, l.File, rec)) {
      ++count;
      numbers.push_back(rec.GetIndex());
      identifiers.insert(rec.GetIdentifier() & 0x7FFFFFFFu);
      ASSERT_LE(rec.GetSublayer(), h.Highest);
      ++seen[rec.GetSublayer()];
      EXPECT_FALSE(rec.IsArchived());
      const TRealPoint p = l.Kind == 1 ? XY(rec.GetPoint1()) : rec.GetAnchor();
      EXPECT_TRUE(p.X >= 5601200 && p.X <= 5601920 && p.Y >= 5823500 && p.Y <= 5823980) << p.X << " " << p.Y;
      const TRecordClass c = l.Kind == 1 ? ChooseLineRecordClass(rec) : ChooseTextRecordClass(rec, state);
      ++classes[c];
      const std::unique_ptr<TEGraphObj> obj = CreateObjectFromRecord(c, rec);
      ASSERT_NE(obj, nullptr) << static_cast<int>(rec.GetKindByte());
      if (auto* text = dynamic_cast<TWysNapis*>(obj.get())) ++heights[rec.GetSublayer()][text->Height];
      auto* linear = dynamic_cast<TLiniowyObj*>(obj.get());
      TSpecStyle* style = linear != nullptr ? linear->GetSpecParams() : nullptr;
      if (auto* sym = dynamic_cast<TGrSymbol*>(obj.get())) {
        EXPECT_NE(sym->Symbol, nullptr) << sym->Text;
      } else if (style != nullptr && rec.GetStyleNumber() != 0) {
        EXPECT_NE(style->LineDef, nullptr) << rec.GetStyleNumber();
      } else if (l.Kind == 0) {
        for (unsigned char ch : platform::Utf8ToCp1250(rec.GetText())) {
          if (ch != ' ' && ch != 0) {
            EXPECT_GT(litt.GetChar(ch).PartCount, 0) << rec.GetText();
          }
        }
      }
    }
    EXPECT_EQ(seen, expectedLive);
    // A first new text of a text sublayer takes the sublayer's height: the
    // height most of its texts have, so that it reads like them on the map.
    for (int i = 0; l.Kind == 0 && i <= h.Highest; ++i) {
      if (heights[i].empty()) continue;  // symbols only
      const auto common = std::max_element(heights[i].begin(), heights[i].end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
      EXPECT_EQ(newTextHeight[i], common->first) << "sublayer " << i;
    }
    // The survey's user and date, the same whenever the set is built.
    for (std::uint32_t n : numbers) {
      TUserIDs ids;
      store.GetUserIDs(l.File, n, ids);
      EXPECT_EQ(ids.Creator, 1);
      EXPECT_EQ(ids.Created, surveyDate);
    }
    // The rectangle scan over the whole sheet finds the same records.
    int inSheet = 0;
    for (int r = DBInt::SeekFirst(store, l.File, TLayerRect{5601100, 5823400, 5602000, 5824100}, rec); r == kDBOk;
         r = DBInt::ReadNext(store, l.File, rec))
      ++inSheet;
    EXPECT_EQ(inSheet, count);
    live += static_cast<std::size_t>(count);
    EXPECT_EQ(DBInt::CloseWarstwa(store, l.File), kDBOk);
  }
  // Some thousands of objects of every kind, and the history of an update.
  EXPECT_GT(live, 5000u);
  EXPECT_GT(archived, 0u);
  for (TRecordClass c : {TRecordClass::Punkt, TRecordClass::DefSpecLinia, TRecordClass::LiniaSpecjalna,
                         TRecordClass::DefSpecLuk, TRecordClass::LukSpecjalny, TRecordClass::DefSpecOkrag,
                         TRecordClass::OkragSpecjalny, TRecordClass::WysKatNapis, TRecordClass::WysKatOdnNapis,
                         TRecordClass::LicznikMianownik, TRecordClass::WysKatSymbol})
    EXPECT_GT(classes[c], 0) << RecordClassName(c);
  EXPECT_EQ(DBInt::CloseBase(store, baza), kDBOk);
  EXPECT_FALSE(identifiers.empty());
  for (std::uint32_t id : identifiers)
    EXPECT_EQ(documents.count(static_cast<std::int32_t>(id)), 1u) << "the layers name no document " << id;
  EXPECT_TRUE(libs.Errors.empty()) << libs.Errors.front();
  (void)symbols;
}

// A second build gives the same bytes; a build into a folder that holds a
// set already is refused and changes nothing.
TEST_F(ExampleSet, SameBytesOnEveryRunAndNoSecondSetOverAFirst) {
  ScratchFolder other;
  fs::copy_file(*folder_ / "set/tolvika.ini", other / "tolvika.ini");
  const auto before = Snapshot(Set());
  ASSERT_EQ(RunBuilder(other.Path(), other / "errors.txt").exitCode, 0);
  fs::remove(other / "errors.txt");
  EXPECT_TRUE(Snapshot(other.Path()) == before);

  const TRun again = RunBuilder(Set(), *folder_ / "again.txt");
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.errors.find("already exists"), std::string::npos) << again.errors;
  EXPECT_TRUE(Snapshot(Set()) == before);
}

// The counts of one base in the builder's summary line.
struct TBaseCounts {
  std::size_t Lots = 0, ArchivedLots = 0, Points = 0, ArchivedPoints = 0;
  friend bool operator==(const TBaseCounts&, const TBaseCounts&) = default;
};

// The parcel base's and the contour base's counts, from the summary line the
// builder prints; false when there is none.
bool ParseBaseCounts(const std::string& output, TBaseCounts& parcels, TBaseCounts& contours) {
  const std::size_t at = output.find("parcel base dzialki:");
  if (at == std::string::npos) return false;
  return std::sscanf(output.c_str() + at,
                     "parcel base dzialki: %zu active and %zu archived parcels, %zu active and %zu archived "
                     "points; contour base kontury: %zu contours, %zu points",
                     &parcels.Lots, &parcels.ArchivedLots, &parcels.Points, &parcels.ArchivedPoints,
                     &contours.Lots, &contours.Points) == 6;
}

// The survey-document counts of the builder's summary line: the example
// documents the base holds and how many the run added ({0, 0}: none).
std::pair<std::size_t, std::size_t> DocumentCounts(const std::string& output) {
  const std::size_t at = output.find("survey-document base:");
  std::pair<std::size_t, std::size_t> counts{0, 0};
  if (at != std::string::npos)
    std::sscanf(output.c_str() + at, "survey-document base: %zu example documents, %zu of them added", &counts.first,
                &counts.second);
  return counts;
}

// Every record of an open base, read inside one read transaction (record
// number n at n - 1).
struct TBaseRecords {
  std::vector<TPointRecord> Points;
  std::vector<TLotRecord> Lots;
};

TBaseRecords ReadRecords(TDataBase& base) {
  TBaseRecords r;
  base.LockFiles(false);
  for (std::int32_t n = 1; n < FileLen(base.Points); ++n) {
    TPointRecord p;
    EXPECT_TRUE(ReadPointRecord(base.Points, n, p)) << n;
    r.Points.push_back(p);
  }
  for (std::int32_t n = 1; n < FileLen(base.Lots); ++n) {
    TLotRecord l;
    EXPECT_TRUE(ReadLotRecord(base.Lots, n, l)) << n;
    r.Lots.push_back(l);
  }
  EXPECT_TRUE(base.UnlockFiles(false));
  return r;
}

// The items of an index, record number to key, walked from the first.
std::map<std::int32_t, std::string> IndexItems(TDataBase& base, TIndexFile& index) {
  std::map<std::int32_t, std::string> items;
  base.LockFiles(false);
  index.PathDepth = 0;
  std::string key;
  std::int32_t recNo = 0;
  for (NextKey(index, recNo, key); KeyFound(); NextKey(index, recNo, key))
    EXPECT_TRUE(items.emplace(recNo, key).second) << "two keys of record " << recNo;
  EXPECT_EQ(DBErrorCode, DBErrNone);
  EXPECT_TRUE(base.UnlockFiles(false));
  return items;
}

// A base of the set, copied into a scratch folder so that opening it leaves
// the set's bytes alone, and opened as a reader opens it.
class CopiedBase {
public:
  explicit CopiedBase(const fs::path& dir) {
    fs::copy(dir, copy_.Path(), fs::copy_options::recursive);
    Base = std::make_unique<TDataBase>(copy_.Path(), 99, false, true, false, kDefaultLotNumberFormat,
                                       kDefaultPointNumberFormat);
  }
  std::unique_ptr<TDataBase> Base;

private:
  ScratchFolder copy_;
};

// The live objects of one layer of the set (the current folder), with
// their sublayers.
std::vector<std::pair<int, std::unique_ptr<TEGraphObj>>> LayerObjects(const std::string& name) {
  std::vector<std::pair<int, std::unique_ptr<TEGraphObj>>> objects;
  TLayerStore store("baza.ini");
  TBazaDat dat;
  EXPECT_EQ(DBInt::InitBases(store, dat), kDBOk);
  TBaza* baza = DBInt::OpenBase(store, 0, "Przyklad");
  TAllWarstwaHeader e;
  for (int r = DBInt::GetWarstwyList(store, e, baza); r == kDBOk; r = DBInt::GetWzorceList(store, e, baza)) {
    if (e.Name != name) continue;
    EXPECT_EQ(DBInt::OpenWarstwa(store, e.File, true), kDBOk);
    ObjectSaveRecord rec;
    TTextSublayerState state;
    for (int k = DBInt::ReadCurrent(store, e.File, rec); k == kDBOk; k = DBInt::ReadRecord(store, e.File, rec)) {
      const TRecordClass c = e.Kind == 1 ? ChooseLineRecordClass(rec) : ChooseTextRecordClass(rec, state);
      objects.emplace_back(rec.GetSublayer(), CreateObjectFromRecord(c, rec));
    }
    EXPECT_EQ(DBInt::CloseWarstwa(store, e.File), kDBOk);
  }
  EXPECT_EQ(DBInt::CloseBase(store, baza), kDBOk);
  return objects;
}

// Coordinates as centimetres, for comparing places.
std::pair<long, long> Cm(double x, double y) { return {std::lround(x * 100), std::lround(y * 100)}; }

TPackedDateTime Packed(int year, int month, int day, int hour, int minute) {
  TPackedDateTime d = 0;
  PackDateTime(d, TDateTimeRec{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                               static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(hour),
                               static_cast<std::uint16_t>(minute), 0});
  return d;
}

// Both bases open; their counts are the summary's; each index holds exactly
// the active records under their numbers' keys; every active ring is closed,
// its corners are active points each linking to it once, and every link of
// an active point names an active parcel whose ring holds the point.
TEST_F(ExampleSet, CadastralBasesOpenWithTheSummarysCountsAndAreWhole) {
  TBaseCounts parcels, contours;
  ASSERT_TRUE(ParseBaseCounts(ReadAll(*folder_ / "output.txt"), parcels, contours)) << ReadAll(*folder_ / "output.txt");
  EXPECT_GT(parcels.Lots, 50u);
  EXPECT_EQ(parcels.ArchivedLots, 1u);
  EXPECT_GT(parcels.ArchivedPoints, 0u);
  EXPECT_GT(contours.Lots, 0u);
  for (const auto& [dir, expected] : {std::pair{"dzialki", parcels}, std::pair{"kontury", contours}}) {
    SCOPED_TRACE(dir);
    CopiedBase copied(fs::path(Set()) / dir);
    TDataBase& base = *copied.Base;
    ASSERT_EQ(base.Error, 0);
    const TBaseRecords r = ReadRecords(base);
    TBaseCounts counts;
    std::map<std::int32_t, std::string> pointKeys, lotKeys;
    for (std::size_t i = 0; i < r.Points.size(); ++i) {
      const TPointRecord& p = r.Points[i];
      if (p.Archive == RecordArchived) {
        ++counts.ArchivedPoints;
        EXPECT_EQ(p.LinkCount, 0) << p.Number;
        continue;
      }
      ++counts.Points;
      ASSERT_TRUE(FormatNumberField(p.Number, base.PointFormat, pointKeys[static_cast<std::int32_t>(i + 1)]));
    }
    for (std::size_t i = 0; i < r.Lots.size(); ++i) {
      const TLotRecord& l = r.Lots[i];
      if (l.Archive == RecordArchived) {
        ++counts.ArchivedLots;
        continue;
      }
      ++counts.Lots;
      ASSERT_TRUE(FormatNumberField(l.Number, base.LotFormat, lotKeys[static_cast<std::int32_t>(i + 1)]));
    }
    TBaseCounts want = expected;
    if (std::string(dir) == "kontury") want.ArchivedLots = want.ArchivedPoints = 0;
    EXPECT_EQ(counts, want);
    EXPECT_EQ(static_cast<std::size_t>(base.PointCount()), counts.Points);
    EXPECT_EQ(static_cast<std::size_t>(base.LotCount()), counts.Lots);
    EXPECT_EQ(IndexItems(base, base.PointIndex), pointKeys);
    EXPECT_EQ(IndexItems(base, base.LotIndex), lotKeys);

    std::map<std::uint32_t, std::set<std::uint32_t>> ringsOf;  // point -> active parcels holding it
    for (const auto& [lotNo, key] : lotKeys) {
      const TLotRecord& l = r.Lots[static_cast<std::size_t>(lotNo - 1)];
      SCOPED_TRACE(l.Number);
      std::vector<std::uint32_t> ring;
      ASSERT_EQ(ReadRing(base.RingFile, l.RingOffset, l.RingCount, ring), TRingResult::Ok);
      ASSERT_GE(ring.size(), 4u);
      const std::set<std::uint32_t> corners(ring.begin(), ring.end() - 1);
      EXPECT_EQ(corners.size(), ring.size() - 1) << "a corner met twice";
      for (std::uint32_t p : corners) {
        ASSERT_TRUE(p >= 1 && p <= r.Points.size()) << p;
        const TPointRecord& point = r.Points[p - 1];
        EXPECT_EQ(point.Archive, RecordActive) << point.Number;
        std::uint32_t links = 0;
        EXPECT_TRUE(CountPointLinks(point, static_cast<std::uint32_t>(lotNo), base.LinkFile, links));
        EXPECT_EQ(links, 1u) << point.Number;
        ringsOf[p].insert(static_cast<std::uint32_t>(lotNo));
      }
    }
    for (const auto& [pointNo, key] : pointKeys) {
      const TPointRecord& p = r.Points[static_cast<std::size_t>(pointNo - 1)];
      std::vector<std::uint32_t> lots;
      EXPECT_TRUE(ReadPointLinks(p, base.LinkFile, lots)) << p.Number;
      EXPECT_EQ(std::set<std::uint32_t>(lots.begin(), lots.end()), ringsOf[static_cast<std::uint32_t>(pointNo)])
          << p.Number;
    }
  }
}

// The parcel base is the map's: its boundary points stand where layer PUNKTY
// draws them and carry the numbers NUMERY writes beside them, its parcels
// carry the numbers NUMERY writes in the strips (the fraction "N/3" of the
// update included, its "0012-N" archived in 2023); the moved points keep
// their earlier versions; the stamps are the survey's and the update's;
// the control points' features have classes whose symbols the set's
// library holds; the contour base's code table is examples/kody_u.wzr.
// The parcel numbers written as fractions carry their bar: the underline
// of the numerator.
TEST_F(ExampleSet, ParcelFractionsAreDrawnWithABar) {
  InFolder in(Set());
  ProgramLibraries libs;
  int fractions = 0;
  for (const auto& [sub, obj] : LayerObjects("NUMERY")) {
    const auto* fraction = dynamic_cast<const TLicznikMianownik*>(obj.get());
    if (fraction == nullptr) continue;
    ++fractions;
    EXPECT_TRUE(fraction->IsUnderline()) << fraction->Text << "/" << fraction->Denominator;
  }
  EXPECT_GT(fractions, 0);
}

TEST_F(ExampleSet, ParcelBaseFollowsTheMapAndKeepsItsHistory) {
  CopiedBase copied(fs::path(Set()) / "dzialki");
  TDataBase& base = *copied.Base;
  ASSERT_EQ(base.Error, 0);
  const TBaseRecords r = ReadRecords(base);

  InFolder in(Set());
  ProgramLibraries libs;
  // Layer texts and points by their places.
  std::map<std::pair<long, long>, std::string> lotNumbers, pointNumbers;
  std::set<std::pair<long, long>> drawnPoints;
  for (const auto& [sub, obj] : LayerObjects("NUMERY")) {
    ASSERT_NE(obj, nullptr);
    const auto* text = dynamic_cast<const TNapis*>(obj.get());
    ASSERT_NE(text, nullptr);
    const auto at = Cm(text->Position.X, text->Position.Y);
    if (const auto* fraction = dynamic_cast<const TLicznikMianownik*>(obj.get()))
      lotNumbers[at] = "0012-" + fraction->Text + "/" + fraction->Denominator;
    else if (sub == 0)
      lotNumbers[at] = "0012-" + text->Text;
    else if (sub == 1)
      pointNumbers[at] = "0012-" + text->Text;
  }
  for (const auto& [sub, obj] : LayerObjects("PUNKTY")) {
    const auto* point = dynamic_cast<const TPunkt*>(obj.get());
    if (sub == 0 && point != nullptr) drawnPoints.insert(Cm(point->Position.X, point->Position.Y));
  }

  const TPackedDateTime survey = Packed(2019, 5, 14, 9, 30), update = Packed(2023, 10, 3, 13, 15);
  std::map<std::pair<long, long>, std::string> baseLots, basePoints;
  std::set<std::pair<long, long>> basePlaces;
  std::map<std::string, const TPointRecord*> activePoints;
  std::vector<const TPointRecord*> archivedPoints, controlPoints;
  for (const TPointRecord& p : r.Points) {
    SCOPED_TRACE(p.Number);
    for (TPackedDateTime d : {p.Created, p.Modified, p.Changed}) EXPECT_TRUE(d == survey || d == update);
    EXPECT_TRUE(p.Created == survey && p.CreatedBy == 1);
    if (p.Archive == RecordArchived) {
      EXPECT_EQ(p.Archived, update);
      EXPECT_EQ(p.ArchivedBy, 2);
      archivedPoints.push_back(&p);
      continue;
    }
    EXPECT_EQ(p.Archived, 0u);
    activePoints[p.Number] = &p;
    if (base.ControlClasses && (*base.ControlClasses)[p.Feature].Class != 0) {
      controlPoints.push_back(&p);
      continue;
    }
    basePoints[Cm(p.NumberX, p.NumberY)] = p.Number;
    basePlaces.insert(Cm(p.X, p.Y));
  }
  EXPECT_EQ(basePoints, pointNumbers);
  EXPECT_EQ(basePlaces, drawnPoints);
  // Each moved point: its survey version archived, a few centimetres from
  // the active one, which keeps its creation and was changed in 2023.
  ASSERT_FALSE(archivedPoints.empty());
  for (const TPointRecord* old : archivedPoints) {
    ASSERT_EQ(activePoints.count(old->Number), 1u) << old->Number;
    const TPointRecord& now = *activePoints[old->Number];
    EXPECT_NE(Cm(old->X, old->Y), Cm(now.X, now.Y));
    EXPECT_LT(std::hypot(old->X - now.X, old->Y - now.Y), 0.1);
    EXPECT_EQ(now.Changed, update);
    EXPECT_EQ(now.ModifiedBy, 2);
    EXPECT_EQ(old->Modified, survey);
  }
  // Control points: no parcel's, each of a class whose symbol is in nk1.sym.
  std::unique_ptr<TControlClasses> classes;
  ReadControlClasses(base.Directory, [](std::string_view n) { return SymbolManager().FindByName(n); }, classes);
  ASSERT_NE(classes, nullptr);
  EXPECT_EQ(controlPoints.size(), 4u);
  std::set<int> classesSeen;
  for (const TPointRecord* p : controlPoints) {
    EXPECT_EQ(p->LinkCount, 0) << p->Number;
    EXPECT_NE((*classes)[p->Feature].Symbol, nullptr) << p->Number;
    EXPECT_FALSE(base.FeatureNames[p->Feature].empty()) << p->Number;
    classesSeen.insert((*classes)[p->Feature].Class);
  }
  EXPECT_EQ(classesSeen, (std::set<int>{1, 2, 3, 4}));
  std::size_t stabilised = 0;
  for (const auto& [number, p] : activePoints) {
    stabilised += p->Stabilised != 0;
    if (p->Feature != 0) {
      EXPECT_FALSE(base.FeatureNames[p->Feature].empty()) << number;
    }
  }
  EXPECT_GT(stabilised, controlPoints.size());

  std::string renumbered;
  const TLotRecord* predecessor = nullptr;
  for (const TLotRecord& l : r.Lots) {
    SCOPED_TRACE(l.Number);
    EXPECT_TRUE(l.Created == survey && l.CreatedBy == 1);
    if (l.Archive == RecordArchived) {
      predecessor = &l;
      continue;
    }
    baseLots[Cm(l.NumberX, l.NumberY)] = l.Number;
    if (l.Number.ends_with("/3")) {
      renumbered = l.Number;
      EXPECT_TRUE(l.Modified == update && l.ModifiedBy == 2 && l.Changed == update);
    } else {
      EXPECT_TRUE(l.Modified == survey && l.Changed == survey);
    }
  }
  EXPECT_EQ(baseLots, lotNumbers);
  ASSERT_NE(predecessor, nullptr);
  ASSERT_FALSE(renumbered.empty());
  EXPECT_EQ(predecessor->Number + "/3", renumbered);
  EXPECT_EQ(predecessor->Archived, update);
  EXPECT_EQ(predecessor->ArchivedBy, 2);

  const fs::path examples = fs::path(TEST_DATA_DIR).parent_path().parent_path().parent_path() / "examples";
  const std::string codes = ReadAll(examples / "kody_u.wzr");
  EXPECT_FALSE(codes.empty());
  EXPECT_EQ(ReadAll(fs::path(Set()) / "kontury" / "Kody_U.ini"), codes);
  platform::TIniFile baza("baza.ini");
  EXPECT_EQ(baza.ReadString("Przyklad", "Dzialki", ""), "dzialki\\,,EGIB-0012,Ewidencja\\NUMERY");
  EXPECT_EQ(baza.ReadString("Przyklad", "Kontury klasyfikacyjne1", ""), "kontury\\,,Kontury obrębu 0012,,");
  EXPECT_TRUE(libs.Errors.empty()) << libs.Errors.front();
}

// The set's fill directory: its key, and two fill files that read back
// whole, each polygon inside the sheet and inside the header's extent.
TEST_F(ExampleSet, FillDirectoryHoldsTwoFillFilesOnTheSheet) {
  const platform::TIniFile baza(Set() + "/baza.ini");
  EXPECT_EQ(baza.ReadString("Przyklad", "Szrafury1", ""), "szrafury\\,Szrafury obrębu 0012");
  const std::pair<const char*, const char*> files[] = {{"grunty.tvs", "Grunty rolne"}, {"zabudowa.tvs", "Zabudowa"}};
  for (const auto& [name, title] : files) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadAll(fs::path(Set()) / "szrafury" / name);
    TFillFileContent c;
    ASSERT_NO_THROW(ReadFillFile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, c));
    EXPECT_EQ(c.Header.Title, title);
    EXPECT_EQ(c.Polygons.size(), 2u);
    for (const TFillPolygonRecord& p : c.Polygons) {
      ASSERT_LT(p.PaletteIndex, c.Palette.size());
      ASSERT_LT(p.StyleIndex, c.Styles.size());
      for (const TFillPoint& q : p.Points) {
        EXPECT_TRUE(q.X >= c.Header.Extent.MinX && q.X <= c.Header.Extent.MaxX);
        EXPECT_TRUE(q.Y >= c.Header.Extent.MinY && q.Y <= c.Header.Extent.MaxY);
        EXPECT_TRUE(q.X > 5601200.0 && q.X < 5601200.0 + 720 && q.Y > 5823500.0 && q.Y < 5823500.0 + 480);
      }
    }
  }
}

// The survey-document base opens through the program's service under the
// set's key, read from the set's folder as the program reads it; its
// index holds every document under its kind and designation, each reference
// text finds its document, and every kind has a few documents with their
// descriptions.
TEST_F(ExampleSet, SurveyDocumentBaseOpensUnderTheSetsKeyWithDocumentsOfEveryKind) {
  const platform::TIniFile baza(Set() + "/baza.ini");
  const std::string key = baza.ReadString("Przyklad", "Operaty", "");
  EXPECT_EQ(key, "operaty\\");
  ScratchFolder copy;
  fs::copy(fs::path(Set()) / "operaty", copy / "operaty", fs::copy_options::recursive);
  InFolder in(copy.Path());
  TOperatService service(QuietOperatHooks());
  service.Open(key);
  ASSERT_TRUE(service.Opened);
  EXPECT_FALSE(service.ReadOnly);

  std::map<std::int32_t, std::string> keys;
  std::map<int, int> kinds;
  service.LockFiles(false);
  for (std::int32_t n = 1; n < service.RecordCount(); ++n) {
    TOperatRec r;
    ASSERT_TRUE(service.ReadOperat(n, r)) << n;
    SCOPED_TRACE(r.Base);
    EXPECT_EQ(r.Status, 0);
    ASSERT_TRUE(r.Kind >= OperatMinKind && r.Kind <= OperatMaxKind);
    ++kinds[r.Kind];
    EXPECT_FALSE(r.Base.empty());
    EXPECT_FALSE(r.Descr.empty());
    EXPECT_EQ(r.Base.find('_'), std::string::npos) << "a reference text would read it back as a blank";
    EXPECT_EQ(service.FindOperatByRef(FormatOperatRef(r)), n);
    keys[n] = MakeOperatKey(r.Kind, r.Base);
  }
  // The list of documents as the browser walks it: kind by kind.
  std::map<std::int32_t, std::string> indexed;
  std::vector<int> kindOrder;
  service.Index.PathDepth = 0;
  std::string k;
  std::int32_t recNo = 0;
  for (NextKey(service.Index, recNo, k); KeyFound(); NextKey(service.Index, recNo, k)) {
    EXPECT_TRUE(indexed.emplace(recNo, k).second) << "two keys of document " << recNo;
    if (kindOrder.empty() || kindOrder.back() != static_cast<unsigned char>(k[0]))
      kindOrder.push_back(static_cast<unsigned char>(k[0]));
  }
  EXPECT_TRUE(service.UnlockFiles(false));
  EXPECT_EQ(indexed, keys);
  EXPECT_EQ(kindOrder, (std::vector<int>{1, 2, 3, 4, 5}));
  for (int kind = OperatMinKind; kind <= OperatMaxKind; ++kind)
    EXPECT_GE(kinds[kind], 2) << OperatKindNames[static_cast<std::size_t>(kind - 1)];
}

// Every point and parcel of both bases, active or archived, is written
// under a document of the set's base: what the update of 2023 changed
// under a document of 2023, the rest under older ones; between them the
// records name documents of every kind.
TEST_F(ExampleSet, EveryCadastralRecordNamesADocumentOfTheSetsBase) {
  const std::map<std::int32_t, TOperatRec> documents = ReadDocuments(fs::path(Set()) / "operaty");
  ASSERT_FALSE(documents.empty());
  const TPackedDateTime update = Packed(2023, 10, 3, 13, 15);
  std::set<int> kinds;
  for (const char* dir : {"dzialki", "kontury"}) {
    SCOPED_TRACE(dir);
    CopiedBase copied(fs::path(Set()) / dir);
    ASSERT_EQ(copied.Base->Error, 0);
    const TBaseRecords r = ReadRecords(*copied.Base);
    // Number, document, active, date of the last change.
    std::vector<std::tuple<std::string, std::uint32_t, bool, TPackedDateTime>> records;
    for (const TPointRecord& p : r.Points)
      records.emplace_back(p.Number, p.Document, p.Archive == RecordActive, p.Changed);
    for (const TLotRecord& l : r.Lots)
      records.emplace_back(l.Number, l.Document, l.Archive == RecordActive, l.Changed);
    ASSERT_FALSE(records.empty());
    for (const auto& [number, document, active, changed] : records) {
      SCOPED_TRACE(number);
      const auto d = documents.find(static_cast<std::int32_t>(document));
      ASSERT_NE(d, documents.end()) << "no document " << document;
      kinds.insert(d->second.Kind);
      if (!active) continue;
      EXPECT_EQ(d->second.Base.find("2023") != std::string::npos, changed == update) << d->second.Base;
    }
  }
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5}));
}

// The example visibility menu reads without an error, and for the example
// set (its name in "baza.ini") its "AutoStart" item loads the main parcel
// base whole: the group the cadastral view names "Główna baza" and every
// layer in it. Other sets get nothing from it.
TEST_F(ExampleSet, ExampleVisibilityMenuLoadsTheSetsParcelBaseWhenTheSetOpens) {
  const fs::path menuFile =
      fs::path(TEST_DATA_DIR).parent_path().parent_path().parent_path() / "examples" / "Menu" / "widocz.mnu";
  TVMenu menu;
  menu.LoadFromFile(menuFile.string(), false);
  ASSERT_EQ(menu.ErrorCode, 0) << MenuErrorText(menu);
  const platform::TIniFile baza(Set() + "/baza.ini");
  const std::vector<std::string> sets = baza.ReadSection("baza");
  ASSERT_EQ(sets, (std::vector<std::string>{"Przyklad"}));
  auto* item = dynamic_cast<TVMenuItem*>(menu.GetAutoStartItem(sets[0]));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->NextItem, nullptr);
  ASSERT_NE(item->Actions, nullptr);
  ASSERT_EQ(item->Actions->size(), 1u);
  const TVItem& action = *item->Actions->front();
  EXPECT_EQ(action.Action, vaLoadWhole);
  EXPECT_EQ(action.LayerKind, vkMainBase);
  EXPECT_EQ(action.Path, platform::UpperCase("Główna baza") + "\\*");
  EXPECT_EQ(menu.GetAutoStartItem("Inny"), nullptr);
  // The menu's other buttons stay first.
  ASSERT_FALSE(menu.Popups.empty());
  EXPECT_TRUE(SameMenuName(menu.Popups.back()->Name, "AutoStart"));
}

// The adding of the cadastral bases alone: on the set without its bases
// (the survey-document base too) and their keys it gives back the whole
// set byte for byte and changes nothing else; a set that has them (or one
// of them, or their keys), a folder without a set, and one whose
// survey-document folder is a file, are refused with nothing changed.
TEST_F(ExampleSet, AddingTheCadastralBasesAloneToASetWithoutThem) {
  const auto full = Snapshot(Set());
  ScratchFolder scratch;
  const fs::path without = scratch / "without";
  fs::copy(Set(), without, fs::copy_options::recursive);
  fs::remove_all(without / "dzialki");
  fs::remove_all(without / "kontury");
  fs::remove_all(without / "operaty");
  {
    platform::TIniFile baza((without / "baza.ini").string());
    baza.DeleteKey("Przyklad", "Dzialki");
    baza.DeleteKey("Przyklad", "Kontury klasyfikacyjne1");
    baza.DeleteKey("Przyklad", "Operaty");
    baza.UpdateFile();
  }
  const auto before = Snapshot(without);
  ASSERT_EQ(before.count("tolvika.ini"), 1u);
  const TRun added = RunBuilder(without, scratch / "errors.txt", "--add-cadastral", scratch / "output.txt");
  ASSERT_EQ(added.exitCode, 0) << added.errors;
  const auto after = Snapshot(without);
  EXPECT_TRUE(after == full);
  for (const auto& [name, bytes] : before)
    if (name != "baza.ini") {
      EXPECT_TRUE(after.count(name) == 1 && after.at(name) == bytes) << name;
    }
  TBaseCounts parcels, contours, addedParcels, addedContours;
  ASSERT_TRUE(ParseBaseCounts(ReadAll(*folder_ / "output.txt"), parcels, contours));
  ASSERT_TRUE(ParseBaseCounts(ReadAll(scratch / "output.txt"), addedParcels, addedContours));
  EXPECT_EQ(addedParcels, parcels);
  EXPECT_EQ(addedContours, contours);
  EXPECT_EQ(DocumentCounts(ReadAll(*folder_ / "output.txt")), (std::pair<std::size_t, std::size_t>{12, 12}));
  EXPECT_EQ(DocumentCounts(ReadAll(scratch / "output.txt")), (std::pair<std::size_t, std::size_t>{12, 12}));

  // Refused: the complete set, a set whose base folder is gone but whose
  // key stays, one whose key is gone but whose folder stays, no set at all.
  const fs::path noFolder = scratch / "nofolder", noKey = scratch / "nokey", empty = scratch / "empty";
  fs::copy(Set(), noFolder, fs::copy_options::recursive);
  fs::remove_all(noFolder / "kontury");
  fs::copy(Set(), noKey, fs::copy_options::recursive);
  {
    platform::TIniFile baza((noKey / "baza.ini").string());
    baza.DeleteKey("Przyklad", "Dzialki");
    baza.DeleteKey("Przyklad", "Kontury klasyfikacyjne1");
    baza.UpdateFile();
  }
  fs::create_directories(empty);
  const fs::path operatsFile = scratch / "operatsfile";
  fs::copy(Set(), operatsFile, fs::copy_options::recursive);
  fs::remove_all(operatsFile / "dzialki");
  fs::remove_all(operatsFile / "kontury");
  fs::remove_all(operatsFile / "operaty");
  {
    platform::TIniFile baza((operatsFile / "baza.ini").string());
    baza.DeleteKey("Przyklad", "Dzialki");
    baza.DeleteKey("Przyklad", "Kontury klasyfikacyjne1");
    baza.UpdateFile();
  }
  std::ofstream(operatsFile / "operaty") << "nie katalog";
  const struct {
    fs::path Folder;
    const char* Message;
  } refused[] = {{without, "already names"}, {noFolder, "already names"}, {noKey, "already exists"},
                 {empty, "is missing"}, {operatsFile, "is no folder"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Folder.string());
    const auto unchanged = Snapshot(c.Folder);
    const TRun run = RunBuilder(c.Folder, scratch / "refused.txt", "--add-cadastral");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find(c.Message), std::string::npos) << run.errors;
    EXPECT_TRUE(Snapshot(c.Folder) == unchanged);
  }
  EXPECT_EQ(RunBuilder(empty, scratch / "usage.txt", "--add-everything").exitCode, 2);
}

// Every point and parcel of a base, in record order, as its number and the
// designation of the document it is written under ("0012-7: SZ 12/2019";
// "?" for a number the base lacks).
std::vector<std::string> RecordDesignations(const fs::path& base, const std::map<std::int32_t, TOperatRec>& documents) {
  CopiedBase copied(base);
  EXPECT_EQ(copied.Base->Error, 0);
  if (copied.Base->Error != 0) return {};
  const TBaseRecords r = ReadRecords(*copied.Base);
  std::vector<std::string> designations;
  auto add = [&](const std::string& number, std::uint32_t document) {
    const auto d = documents.find(static_cast<std::int32_t>(document));
    designations.push_back(number + ": " + (d != documents.end() ? d->second.Base : "?"));
  };
  for (const TPointRecord& p : r.Points) add(p.Number, p.Document);
  for (const TLotRecord& l : r.Lots) add(l.Number, l.Document);
  return designations;
}

// The cadastral bases added to a set that has a survey-document base go
// into that base: its documents stay as they were, under their numbers (an
// example document it held already, texts and all), the example documents
// it lacks are added after them, and every record names the same document
// as in the set built whole, under the kept base's numbers. The key is
// written only when the set had none; a key naming another folder is
// followed there.
TEST_F(ExampleSet, AddingTheCadastralBasesKeepsTheSetsSurveyDocumentBase) {
  const std::map<std::int32_t, TOperatRec> fullDocuments = ReadDocuments(fs::path(Set()) / "operaty");
  std::map<std::string, std::vector<std::string>> fullDesignations;
  for (const char* dir : {"dzialki", "kontury"})
    fullDesignations[dir] = RecordDesignations(fs::path(Set()) / dir, fullDocuments);
  ASSERT_FALSE(fullDesignations["dzialki"].empty());

  const struct {
    const char* Name;
    const char* Key;     // the set's "Operaty" before; nullptr: none
    const char* Folder;  // where its base lies, from the set's folder
  } cases[] = {
      {"its base under its key", "operaty\\", "operaty"},
      {"its base without a key", nullptr, "operaty"},
      {"a key naming another folder", "Dokumenty\\Operaty\\", "Dokumenty/Operaty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchFolder scratch;
    const fs::path set = scratch / "set";
    fs::copy(Set(), set, fs::copy_options::recursive);
    for (const char* dir : {"dzialki", "kontury", "operaty"}) fs::remove_all(set / dir);
    {
      platform::TIniFile baza((set / "baza.ini").string());
      baza.DeleteKey("Przyklad", "Dzialki");
      baza.DeleteKey("Przyklad", "Kontury klasyfikacyjne1");
      if (c.Key == nullptr)
        baza.DeleteKey("Przyklad", "Operaty");
      else
        baza.WriteString("Przyklad", "Operaty", c.Key);
      baza.UpdateFile();
    }
    // A document of the user's, and one of the example's stored bare.
    const fs::path operats = set / c.Folder;
    MakeDocuments(operats, {"1#ZM_5_2001", "4#SZ_13/2019"});
    const std::map<std::int32_t, TOperatRec> before = ReadDocuments(operats);
    ASSERT_EQ(before.size(), 2u);

    const TRun added = RunBuilder(set, scratch / "errors.txt", "--add-cadastral", scratch / "output.txt");
    ASSERT_EQ(added.exitCode, 0) << added.errors;
    EXPECT_EQ(DocumentCounts(ReadAll(scratch / "output.txt")), (std::pair<std::size_t, std::size_t>{12, 11}));
    const std::map<std::int32_t, TOperatRec> after = ReadDocuments(operats);
    EXPECT_EQ(after.size(), 13u);
    for (const auto& [number, document] : before) {
      ASSERT_EQ(after.count(number), 1u);
      EXPECT_EQ(after.at(number), document) << number;
    }
    // The documents added are the example's, with their texts.
    std::map<std::string, TOperatRec> byDesignation;
    for (const auto& [number, document] : after) byDesignation[document.Base] = document;
    for (const auto& [number, document] : fullDocuments) {
      ASSERT_EQ(byDesignation.count(document.Base), 1u) << document.Base;
      if (document.Base != "SZ 13/2019") {
        EXPECT_EQ(byDesignation[document.Base], document);
      }
    }
    for (const char* dir : {"dzialki", "kontury"}) {
      const std::vector<std::string> got = RecordDesignations(set / dir, after);
      const std::vector<std::string>& want = fullDesignations[dir];
      EXPECT_EQ(got.size(), want.size()) << dir;
      const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
      EXPECT_TRUE(g == got.end() && w == want.end())
          << dir << ": " << (g != got.end() ? *g : "-") << " instead of " << (w != want.end() ? *w : "-");
    }

    const platform::TIniFile baza((set / "baza.ini").string());
    EXPECT_EQ(baza.ReadString("Przyklad", "Operaty", ""), c.Key != nullptr ? c.Key : "operaty\\");
    EXPECT_EQ(fs::exists(set / "operaty"), std::string(c.Folder) == "operaty");
    EXPECT_FALSE(fs::exists(set / ".mkexamples.tmp"));
  }
}

// --- The objects databases of "Ewidencja" and "Sytuacja" -------------------------

// An object's element entries in the order they are stored: the records its
// ELEMENTY.1 key finds, each chain followed through its next-record links.
// The kinds of the records read, in that order, go to Kinds.
std::vector<TElementEntry> ObjectEntries(TObjectStore& store, std::int32_t object, std::vector<int>& kinds) {
  std::vector<TElementEntry> entries;
  const std::string wanted = IndexKey(ObjectNumberKey(static_cast<std::uint32_t>(object)));
  std::string key = wanted;
  std::int32_t rec = 0;
  for (SearchKey(store.ElementIndex1, rec, key); DBOk && DBErrorCode == 0 && key == wanted;
       NextKey(store.ElementIndex1, rec, key)) {
    TObjectElementRecord r;
    if (!store.ReadElements(rec, r)) return {};
    // Records further on in a chain are reached through the chain.
    if (r.Kind == ElementChainNext || r.Kind == ElementOutlineNext) continue;
    for (int guard = 0; guard < 100; ++guard) {
      EXPECT_EQ(r.Owner, object);
      kinds.push_back(r.Kind);
      entries.insert(entries.end(), r.Entries.begin(), r.Entries.begin() + std::min<int>(r.Count, 8));
      if (r.Next == 0 || !store.ReadElements(r.Next, r)) break;
    }
  }
  return entries;
}

// Records of a line layer of the set by number.
class LineLayer {
public:
  LineLayer(const fs::path& dir, const char* name)
      : file_(&base_, dir.string() + "/", TLayerStore::MakeFileName(name, layerfmt::kKindLine)) {
    std::uint8_t mode = kOpenRead;
    EXPECT_EQ(file_.Open(mode), kDBOk) << name;
  }
  ~LineLayer() { file_.Close(); }
  ObjectSaveRecord At(std::uint32_t id) {
    ObjectSaveRecord rec;
    EXPECT_EQ(file_.ReadRecordAt(id, rec), kDBOk) << id;
    EXPECT_FALSE(rec.IsArchived()) << id;
    return rec;
  }

private:
  TUserLayerBase base_{0};
  TNewLinWarstwaFile file_;
};

bool SamePoint(const TPointRec& a, const TPointRec& b) { return a.X == b.X && a.Y == b.Y; }

// The objects store of catalogue Name in Dir opened, its dictionaries read
// into the lists as a database reads them; every message is a failure.
struct OpenedObjects {
  OpenedObjects(const std::string& Dir, const char* Name) : store(Dir, Name, false, Quiet()) {
    opened = store.Open([&] {
      return static_cast<std::int32_t>(ReadDescriptionFile(store.Directory(), codes, Quiet().MessageBox) |
                                       ReadLabelCodeFile(store.Directory(), labels, Quiet().MessageBox) |
                                       ReadLayerLabelFile(store.Directory(), elementLabels, Quiet().MessageBox));
    });
  }
  static const TObjectStoreNeighbours& Quiet() {
    static const TObjectStoreNeighbours quiet = [] {
      TObjectStoreNeighbours n;
      n.MessageBox = [](const std::string& text, const std::string&, unsigned) {
        ADD_FAILURE() << text;
        return 0;
      };
      return n;
    }();
    return quiet;
  }
  std::vector<TRecDescrC> codes;
  std::vector<TRecCodeAttrC> labels;
  std::vector<TRecCodeC> elementLabels;
  TObjectStore store;
  std::int32_t opened = -1;
};

TEST_F(ExampleSet, ObjectsDatabaseOfSytuacjaIsMadeOfTheCataloguesElements) {
  // Opened from a copy, so that the set's bytes stay as built.
  ScratchFolder copy;
  fs::copy(fs::path(Set()) / "mapa" / "sytuacja", copy.Path(), fs::copy_options::recursive);
  OpenedObjects opened(copy.Path(), "Sytuacja");
  ASSERT_EQ(opened.opened, 0);
  TObjectStore& store = opened.store;
  const std::vector<TRecDescrC>& codes = opened.codes;
  const std::vector<TRecCodeAttrC>& labels = opened.labels;
  const std::vector<TRecCodeC>& elementLabels = opened.elementLabels;
  std::vector<std::pair<std::string, std::string>> bases;
  for (const TRecDescrC& c : codes) bases.emplace_back(c.Code, c.BaseType);
  EXPECT_EQ(bases, (std::vector<std::pair<std::string, std::string>>{
                       {"STAW", "~WOD"}, {"ZBIORNIK", "~WOD"}, {"WODOCIAG", "~UZB"}, {"SIECWOD", "~UZB"}}));
  EXPECT_EQ(codes[0].KindFlags, kCodeArea | kCodeIdRequired);
  EXPECT_EQ(codes[3].KindFlags, 0);
  EXPECT_EQ(codes[2].ValueNames[0], "średnica");
  EXPECT_EQ(labels.size(), 4u);
  ASSERT_EQ(elementLabels.size(), 3u);
  EXPECT_EQ(elementLabels[1].Layer, 13);
  EXPECT_EQ(elementLabels[1].Count, 1);

  // The objects, found by base type and identifier as a workstation finds them.
  const struct {
    const char* Code;
    const char* BaseType;
    const char* Id;
    std::uint8_t Type;
    std::int32_t Parent;
  } objects[] = {{"STAW", "~WOD", "1", ObjectArea, 0},
                 {"ZBIORNIK", "~WOD", "2", ObjectArea, 0},
                 {"SIECWOD", "~UZB", "LIPOWA", ObjectComplex, 0},
                 {"WODOCIAG", "~UZB", "LIPOWA-1", ObjectPolyline, 3},
                 {"WODOCIAG", "~UZB", "LIPOWA-2", ObjectPolyline, 3}};
  ASSERT_EQ(FileLen(store.ObjectFile), 6);
  for (std::int32_t n = 1; n <= 5; ++n) {
    const auto& o = objects[n - 1];
    SCOPED_TRACE(o.Id);
    TObjectRecord r;
    ASSERT_TRUE(store.ReadObject(n, r));
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Code, o.Code);
    EXPECT_EQ(r.BaseType, o.BaseType);
    EXPECT_EQ(r.ObjectType, o.Type);
    EXPECT_EQ(r.Parent, o.Parent);
    EXPECT_EQ(ObjectDateToStr(r.Modified), "2023.10.03");
    std::string key = IndexKey(ObjectIdKey(o.Code, o.BaseType, o.Id));
    std::int32_t found = 0;
    FindKey(store.ObjectIndex2, found, key);
    EXPECT_TRUE(DBOk);
    EXPECT_EQ(found, n);
  }
  TObjectRecord pond;
  ASSERT_TRUE(store.ReadObject(1, pond));
  EXPECT_EQ(pond.Values[0], 1.5);

  LineLayer sytuacja(copy.Path(), "SYTUACJA");
  LineLayer uzbroj(copy.Path(), "UZBROJ");
  // The pond's outline: its four arcs in one closed chain.
  std::vector<int> kinds;
  const std::vector<TElementEntry> outline = ObjectEntries(store, 1, kinds);
  EXPECT_EQ(kinds, std::vector<int>{ElementOutlineFirst});
  ASSERT_EQ(outline.size(), 4u);
  for (std::size_t i = 0; i < outline.size(); ++i) {
    EXPECT_EQ(outline[i].Layer, 12);
    const ObjectSaveRecord arc = sytuacja.At(outline[i].Id);
    const ObjectSaveRecord next = sytuacja.At(outline[(i + 1) % outline.size()].Id);
    EXPECT_EQ(arc.GetLineKind(), kLineKindArc);
    EXPECT_EQ(arc.GetSublayer(), 2);
    EXPECT_TRUE(SamePoint(arc.GetPoint2(), next.GetPoint1())) << i;
  }
  kinds.clear();
  const std::vector<TElementEntry> reservoir = ObjectEntries(store, 2, kinds);
  ASSERT_EQ(reservoir.size(), 1u);
  EXPECT_EQ(sytuacja.At(reservoir[0].Id).GetLineKind(), kLineKindCircle);

  // Each run of the water main: a chain of five records of its 36 pipes,
  // end to end along the street.
  for (const std::int32_t run : {4, 5}) {
    SCOPED_TRACE(run);
    kinds.clear();
    const std::vector<TElementEntry> pipes = ObjectEntries(store, run, kinds);
    EXPECT_EQ(kinds, (std::vector<int>{ElementChainFirst, ElementChainNext, ElementChainNext, ElementChainNext,
                                       ElementChainNext}));
    ASSERT_EQ(pipes.size(), 36u);
    for (std::size_t i = 0; i < pipes.size(); ++i) {
      EXPECT_EQ(pipes[i].Layer, 13);
      EXPECT_EQ(pipes[i].Label, 1);
      const ObjectSaveRecord pipe = uzbroj.At(pipes[i].Id);
      EXPECT_EQ(pipe.GetSublayer(), 0);
      if (i + 1 < pipes.size()) {
        EXPECT_TRUE(SamePoint(pipe.GetPoint2(), uzbroj.At(pipes[i + 1].Id).GetPoint1())) << i;
      }
      // ELEMENTY.2 names the run as the element's owner.
      std::string key = IndexKey(ElementKey(13, pipes[i].Id));
      std::int32_t rec = 0;
      FindKey(store.ElementIndex2, rec, key);
      TObjectElementRecord owner;
      ASSERT_TRUE(DBOk && store.ReadElements(rec, owner));
      EXPECT_EQ(owner.Owner, run);
    }
  }
  // The network: both runs as sub-objects, then the manholes on the main.
  kinds.clear();
  const std::vector<TElementEntry> network = ObjectEntries(store, 3, kinds);
  EXPECT_EQ(kinds, (std::vector<int>{ElementList, ElementList, ElementList, ElementList}));
  ASSERT_EQ(network.size(), 26u);
  EXPECT_EQ(network[0], (TElementEntry{SubObjectLayer, 4, 0}));
  EXPECT_EQ(network[1], (TElementEntry{SubObjectLayer, 5, 0}));
  for (std::size_t i = 2; i < network.size(); ++i) {
    const ObjectSaveRecord manhole = uzbroj.At(network[i].Id);
    EXPECT_EQ(manhole.GetLineKind(), kLineKindCircle);
    EXPECT_EQ(manhole.GetSublayer(), 1);
  }
  const std::string summary = ReadAll(*folder_ / "output.txt");
  EXPECT_NE(summary.find("objects database of catalogue Sytuacja: 5 objects, 16 element records"), std::string::npos)
      << summary;
}

// The objects database of "Ewidencja": its own codes, none of "Sytuacja",
// and the first house as an area object whose outline is its four walls.
TEST_F(ExampleSet, ObjectsDatabaseOfEwidencjaHoldsTheFirstHouse) {
  ScratchFolder copy;
  fs::copy(fs::path(Set()) / "mapa" / "ewid", copy.Path(), fs::copy_options::recursive);
  OpenedObjects opened(copy.Path(), "Ewidencja");
  ASSERT_EQ(opened.opened, 0);
  TObjectStore& store = opened.store;
  const std::vector<TRecDescrC>& codes = opened.codes;
  const std::vector<TRecCodeAttrC>& labels = opened.labels;
  const std::vector<TRecCodeC>& elementLabels = opened.elementLabels;
  std::vector<TRecDescrC> sytuacjaCodes;
  ASSERT_EQ(codes.size(), 2u);
  for (const TRecDescrC& c : codes) {
    EXPECT_EQ(c.BaseType, "~BUD");
    EXPECT_EQ(c.KindFlags, kCodeArea | kCodeIdRequired);
  }
  EXPECT_EQ(codes[0].Code, "BUDYNEK");
  EXPECT_EQ(codes[0].Description, "Budynek mieszkalny");
  EXPECT_EQ(labels.size(), 2u);
  ASSERT_EQ(elementLabels.size(), 2u);
  EXPECT_EQ(elementLabels[0].Layer, 2);
  EXPECT_EQ(elementLabels[0].Sublayer, 0);
  // A code names one database of the set.
  ASSERT_EQ(ReadDescriptionFile((fs::path(Set()) / "mapa" / "sytuacja").string() + "/", sytuacjaCodes,
                                OpenedObjects::Quiet().MessageBox),
            0u);
  for (const TRecDescrC& c : codes)
    for (const TRecDescrC& other : sytuacjaCodes) EXPECT_NE(c.Code, other.Code);

  ASSERT_EQ(FileLen(store.ObjectFile), 2);
  TObjectRecord house;
  ASSERT_TRUE(store.ReadObject(1, house));
  EXPECT_EQ(house.Code, "BUDYNEK");
  EXPECT_EQ(house.ObjectType, ObjectArea);
  EXPECT_EQ(house.VolumeKind, 1);
  EXPECT_EQ(house.Values[0], 8);
  std::string key = IndexKey(ObjectIdKey("BUDYNEK", "~BUD", "1"));
  std::int32_t found = 0;
  FindKey(store.ObjectIndex2, found, key);
  EXPECT_TRUE(DBOk);
  EXPECT_EQ(found, 1);

  // Its outline: four walls of the houses' sublayer, one closed chain.
  LineLayer budynki(copy.Path(), "BUDYNKI");
  std::vector<int> kinds;
  const std::vector<TElementEntry> walls = ObjectEntries(store, 1, kinds);
  EXPECT_EQ(kinds, std::vector<int>{ElementOutlineFirst});
  ASSERT_EQ(walls.size(), 4u);
  for (std::size_t i = 0; i < walls.size(); ++i) {
    EXPECT_EQ(walls[i].Layer, 2);
    EXPECT_EQ(walls[i].Label, 1);
    const ObjectSaveRecord wall = budynki.At(walls[i].Id);
    EXPECT_EQ(wall.GetSublayer(), 0);
    EXPECT_EQ(wall.GetLineKind(), kLineKindLine);
    EXPECT_TRUE(SamePoint(wall.GetPoint2(), budynki.At(walls[(i + 1) % walls.size()].Id).GetPoint1())) << i;
  }
  const std::string summary = ReadAll(*folder_ / "output.txt");
  EXPECT_NE(summary.find("objects database of catalogue Ewidencja: 1 objects, 1 element records"), std::string::npos)
      << summary;
}

// "--add-objects" gives each catalogue without an objects database its
// own, the bytes of a new set, and keeps one that is there: a set without
// either, and an older set that has only "Sytuacja"'s.
TEST_F(ExampleSet, AddingTheObjectsDatabasesAloneToASetWithoutThem) {
  const auto full = Snapshot(Set());
  ScratchFolder scratch;
  const char* const files[] = {"OBIEKTY.DAN", "OBIEKTY.2", "OBIEKTY.3", "ELEMENTY.DAN", "ELEMENTY.1",
                               "ELEMENTY.2",  "OPISY.TXT", "KODATR.TXT", "KODPOCZ.TXT"};
  const struct {
    const char* Name;
    std::vector<const char*> Without;
    std::vector<const char*> Added, Kept;
  } cases[] = {
      {"neither", {"ewid", "sytuacja"}, {"Ewidencja: 1 objects, 1 element records", "Sytuacja: 5 objects, 16 element records"}, {}},
      {"older", {"ewid"}, {"Ewidencja: 1 objects, 1 element records"}, {"Sytuacja kept as it was"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path without = scratch / c.Name;
    fs::copy(Set(), without, fs::copy_options::recursive);
    for (const char* dir : c.Without)
      for (const char* name : files) ASSERT_TRUE(fs::remove(without / "mapa" / dir / name)) << dir << "/" << name;
    const fs::path output = scratch / (std::string(c.Name) + ".txt");
    const TRun added = RunBuilder(without, scratch / "errors.txt", "--add-objects", output);
    ASSERT_EQ(added.exitCode, 0) << added.errors;
    EXPECT_TRUE(Snapshot(without) == full);
    const std::string said = ReadAll(output);
    for (const char* text : c.Added) EXPECT_NE(said.find(text), std::string::npos) << said;
    for (const char* text : c.Kept) EXPECT_NE(said.find(text), std::string::npos) << said;
  }

  // Refused, nothing changed: the complete set, a set with only the
  // dictionaries of "Sytuacja" gone (kept, as "Ewidencja"'s), no set at
  // all.
  const fs::path partial = scratch / "partial", empty = scratch / "empty";
  fs::copy(Set(), partial, fs::copy_options::recursive);
  fs::remove(partial / "mapa" / "sytuacja" / "OPISY.TXT");
  fs::create_directories(empty);
  const struct {
    fs::path Folder;
    const char* Message;
  } refused[] = {{scratch / "neither", "already exists"}, {partial, "already exists"}, {empty, "is missing"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Folder.string());
    const auto unchanged = Snapshot(c.Folder);
    const TRun run = RunBuilder(c.Folder, scratch / "refused.txt", "--add-objects");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find(c.Message), std::string::npos) << run.errors;
    EXPECT_TRUE(Snapshot(c.Folder) == unchanged);
  }
}

}  // namespace
