// The DXF export over whole files: a template and layers written by the
// tests, the output compared with the expected file (extents, LAYER entries
// in the seven colours with the count raised by the appended ones, the
// entities of lines, circles, texts and symbols, a long template line copied
// whole); line types and blocks merged from the program's libraries (also
// into a template without an LTYPE table), block LINEs with Z, INSERTs of
// blocks and transcriptions; the export limited to an area; and every early
// stop (no ENTITIES, a missing transcription file, an LTYPE count that is no
// integer, a failing layer file, a failing write) leaving neither the output
// file nor the temporary copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/dxf_readers.h"
#include "common/layer_classes.h"
#include "common/scratch_folder.h"
#include "common/square_font.h"
#include "exchange/dxf/dxfwriter.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/text/sublayertext.h"
#include "exchange/dxfexport/dxfexporter.h"
#include "exchange/dxfexport/dxfrecords.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/multilayer/multilayer_fixture.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "foundation/errors.h"
#include "foundation/geometry/clip.h"
#include "foundation/geometry/polygon.h"
#include "foundation/settings/settings.h"
#include "layers/tree/sublayer.h"
#include "objects/defbytes.h"
#include "objects/layerobjects.h"
#include "objects/libraries/libcfg.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace dxfexporter_test {

using multilayer_fixture::Linear;
using multilayer_fixture::ReadFile;
using multilayer_fixture::TScratchDatabase;
using multilayer_fixture::WriteFile;

std::string Lines(std::initializer_list<std::string> L) {
  std::string S;
  for (const std::string& Line : L) {
    S += Line;
    S += "\r\n";
  }
  return S;
}

const std::string kLongValue = "C:\\Projekty\\" + std::string(68, 'k');  // 80 characters

std::string Header() {
  return Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$PROJECTNAME", "  1", kLongValue, "  9", "$EXTMIN", " 10",
                "0.0", " 20", "0.0", "  9", "$EXTMAX", " 10", "100.0", " 20", "100.0", "  0", "ENDSEC"});
}
std::string HeaderWith(const std::string& Min, const std::string& Max) {
  return Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$PROJECTNAME", "  1", kLongValue, "  9", "$EXTMIN", " 10",
                Min, " 20", Min, "  9", "$EXTMAX", " 10", Max, " 20", Max, "  0", "ENDSEC"});
}
std::string LtypeTable(const std::string& Count = "     1") {
  return Lines({"  0", "TABLE", "  2", "LTYPE", " 70", Count, "  0", "LTYPE", "  2", "CONTINUOUS", " 70", "    64",
                "  3", "Solid line", " 72", "    65", " 73", "     0", " 40", "0.0", "  0", "ENDTAB"});
}
std::string LayerTableHead(const std::string& Count) {
  return Lines({"  0", "TABLE", "  2", "LAYER", " 70", Count, "  0", "LAYER", "  2", "0", " 70", "     0", " 62",
                "     7", "  6", "CONTINUOUS", "  0", "LAYER", "  2", "RZEKI", " 70", "     0", " 62", "     5", "  6",
                "CONTINUOUS"});
}
std::string Template(bool WithLtype = true, bool WithEntities = true, const std::string& LtypeCount = "     1") {
  std::string T = Header() + Lines({"  0", "SECTION", "  2", "TABLES"}) + (WithLtype ? LtypeTable(LtypeCount) : "") +
                  LayerTableHead("     2") + Lines({"  0", "ENDTAB", "  0", "ENDSEC"}) +
                  Lines({"  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC"});
  if (WithEntities) T += Lines({"  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"});
  return T;
}
std::string LayerEntry(const std::string& Name, const std::string& Colour) {
  return Lines({"  0", "LAYER", "  2", Name, " 70", "     0", " 62", Colour, "  6", "CONTINUOUS"});
}

ObjectSaveRecord TextRecord(double X, double Y, const std::string& Text, std::uint8_t Kind, std::uint8_t Flags,
                            std::uint8_t Sublayer = 0) {
  ObjectSaveRecord r;
  r.SetKindByte(Kind);
  r.SetSublayer(Sublayer);
  r.SetAnchor(TRealPoint{X, Y});
  r.SetText(Text);
  r.SetHeight(2.0f);
  r.SetAngle(0.0f);
  r.SetTextFlags(Flags);
  return r;
}

// The temporary copies of the merge left in the temporary folder.
std::vector<std::string> TempCopies() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(platform::TempFolder(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("dxf") && n.ends_with(".tmp")) names.push_back(n);
  }
  return names;
}

// A descriptor of one program layer exported into one DXF layer.
TDXFEIDescr Descr(const std::string& Name, const std::string& DxfName, TWarstwa* Lines, TWarstwa* Texts,
                  std::int32_t Sublayer = -1) {
  TDXFEIDescr d;
  d.Name = Name;
  d.DxfName = DxfName;
  d.LineLayer = Lines;
  d.TextLayer = Texts;
  d.Sublayer = Sublayer;
  return d;
}

class DxfExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultLayerLockWait(nullptr);
    RegisterLayerObjectClasses();
    PutSquareFont(folder_);
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(folder_ / "tolvika.ini"));
    SymbolLineManagerCfg().LineDefs = folder_.Put("program.lin", defbytes::DashAndSolidStyles());
    SymbolLineManagerCfg().SymbolDefs = folder_.Put("program.sym", defbytes::SymbolFile());
    std::filesystem::create_directories(folder_ / "db");
    db_ = std::make_unique<TScratchDatabase>(folder_ / "db", 3);
    drogi_ = Descr("DROGI", "DROGI", &db_->Drogi(), nullptr);
    opisy_ = Descr("OPISY", "OPISY", nullptr, &db_->Opisy());
    db_->Drogi().Sublayer(0)->Colour = 0x0000FF;  // red: 1
    db_->Opisy().Sublayer(0)->Colour = 0x808080;  // grey: dark cyan, 4
    for (int i = 0; i < db_->Opisy().GetCount(); ++i)
      if (auto* t = dynamic_cast<TPodwarstwaTextowa*>(db_->Opisy().Sublayer(i))) t->TextFlags |= 1;  // free
    WriteFile(folder_ / "dane.DXF", Template());
    tempsBefore_ = TempCopies();
  }
  void TearDown() override {
    platform::DisarmFault();
    db_.reset();
    FontManager().SetFolder("");
    UnregisterLayerObjectClasses();
    FreeGlobalnaKonfiguracja();
  }

  TDxfExportSettings Settings(const std::string& Template = "dane.DXF") {
    TDxfExportSettings s;
    s.OutputFile = folder_ / "wynik.dxf";
    s.PrimaryFile = folder_ / Template;
    s.ExportSymbols = true;
    s.ExportLineTypes = true;
    return s;
  }
  void FillLayers() {
    db_->Add(db_->Drogi(), Linear(0, 100, 200, 110, 220));
    db_->Add(db_->Drogi(), Linear(2, 50, 60, 0, 0, 5, 1));
    db_->Add(db_->Opisy(), TextRecord(10, 20, "Ab", kTextKindText, 0x11));
    db_->Add(db_->Opisy(), TextRecord(30, 40, "KRZ", kTextKindSymbol, 0));
  }
  std::string Run(const std::vector<TDXFEIDescr*>& D, const TDxfExportSettings& S, const TClip* Area = nullptr) {
    TDXFLayerExporter exporter(D, Area, S, ui_);
    exporter.Export();
    EXPECT_FALSE(ui_.open);
    written_ = exporter.Written();
    if (!platform::FileExists(S.OutputFile)) return "<brak>";
    const std::string out = ReadFile(S.OutputFile);
    // Every whole file is read back by the outside readers when the suite
    // ends (one run of ezdxf for all of them).
    if (out.ends_with("  0\r\nEOF\r\n")) {
      const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
      const std::string copy = platform::JoinPath(
          Whole().Folder, std::string(test->name()) + "-" + std::to_string(Whole().Files.size()) + ".dxf");
      WriteFile(copy, out);
      Whole().Files.push_back(copy);
    }
    return out;
  }
  // The whole files the suite's exports wrote, kept for the outside
  // readers until the suite ends.
  struct TWholeFiles {
    std::string Folder;
    std::vector<std::string> Files;
  };
  static TWholeFiles& Whole() {
    static TWholeFiles whole;
    return whole;
  }
  static void SetUpTestSuite() {
    std::string pattern = platform::JoinPath(platform::SharedTempFolder(), "tolvika-dxf-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Whole() = {pattern, {}};
  }
  // Every whole file: ezdxf's audit finds no error and reads its entities
  // on their layers (an INSERT of a block the drawing does not define is
  // dropped by the audit, as the drawing programs do), and GDAL reads one
  // feature of each entity (blocks not expanded) on the same layer.
  static void TearDownTestSuite() {
    const TWholeFiles whole = Whole();
    Whole() = {};
    if (!whole.Files.empty() && dxftest::ReadersPresent()) {
      const std::vector<std::string> summaries = dxftest::EzdxfSummaries(whole.Files);
      EXPECT_EQ(summaries.size(), whole.Files.size());
      for (std::size_t i = 0; i < whole.Files.size() && i < summaries.size(); ++i) {
        std::vector<std::string> blocks;
        const std::vector<dxftest::TEntity> entities = dxftest::Entities(ReadFile(whole.Files[i]), &blocks);
        std::vector<std::string> all, kept;
        for (const dxftest::TEntity& e : entities) {
          all.push_back(e.Layer);
          if (e.Kind != "INSERT" || std::find(blocks.begin(), blocks.end(), e.Block) != blocks.end())
            kept.push_back(e.Layer);
        }
        std::string expected = "0\t" + std::to_string(kept.size());
        for (const std::string& layer : kept) expected += "\t" + layer;
        EXPECT_EQ(summaries[i], expected) << whole.Files[i];
        EXPECT_EQ(dxftest::OgrFeatureLayers(whole.Files[i]), all) << whole.Files[i];
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(whole.Folder, ec);
  }

  void ExpectNothingLeft(const TDxfExportSettings& S) {
    EXPECT_FALSE(platform::FileExists(S.OutputFile));
    EXPECT_EQ(TempCopies(), tempsBefore_);
  }

  ScratchFolder folder_;
  std::unique_ptr<TScratchDatabase> db_;
  TDXFEIDescr drogi_;
  TDXFEIDescr opisy_;
  RecordingUi ui_;
  std::int64_t written_ = 0;
  std::vector<std::string> tempsBefore_;
};

TEST_F(DxfExportTest, WholeFileFromTheTemplateAndTheLayers) {
  FillLayers();
  TDxfExportSettings s = Settings();
  s.ExportLineTypes = false;  // the sublayers' style "1" named nowhere
  const std::string out = Run({&drogi_, &opisy_}, s);
  EXPECT_TRUE(ui_.errors.empty());
  const std::string expected =
      HeaderWith("-99999.00", "9999999.00") + Lines({"  0", "SECTION", "  2", "TABLES"}) + LtypeTable() +
      LayerTableHead("     4") + LayerEntry("DROGI", "     1") + LayerEntry("OPISY", "     4") +
      Lines({"  0", "ENDTAB", "  0", "ENDSEC"}) + Lines({"  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC"}) +
      Lines({"  0", "SECTION", "  2", "ENTITIES"}) +
      Lines({"  0", "LINE", "  8", "DROGI", " 10", "200.00", " 20", "100.00", " 11", "220.00", " 21", "110.00"}) +
      Lines({"  0", "CIRCLE", "  8", "DROGI", " 10", "60.00", " 20", "50.00", " 40", "5.000000"}) +
      Lines({"  0", "TEXT", "  8", "OPISY", " 10", "20.00", " 20", "10.00", " 40", "2.000000", "  1", "%%UAb", " 11",
             "20.00", " 21", "10.00", " 50", "0.0"}) +
      Lines({"  0", "INSERT", "  8", "OPISY", "  2", "KRZ", " 10", "40.00", " 20", "30.00", " 50", "0.0"}) +
      Lines({"  0", "ENDSEC", "  0", "EOF"});
  EXPECT_EQ(out, expected);
  EXPECT_EQ(written_, 4);
  EXPECT_EQ(TempCopies(), tempsBefore_);
}

TEST_F(DxfExportTest, LayerEntriesAreWrittenOncePerDxfLayer) {
  // DROGI goes to the template's RZEKI (not defined again), both layers to
  // WSPOLNA (one entry, coloured by the first); the count is raised by one.
  TDXFEIDescr toRzeki = Descr("DROGI", "RZEKI", &db_->Drogi(), nullptr);
  TDXFEIDescr first = Descr("DROGI", "WSPOLNA", &db_->Drogi(), nullptr);
  TDXFEIDescr second = Descr("OPISY", "WSPOLNA", nullptr, &db_->Opisy());
  const std::string out = Run({&toRzeki, &first, &second}, Settings());
  EXPECT_NE(out.find(LayerTableHead("     3") + LayerEntry("WSPOLNA", "     1") + Lines({"  0", "ENDTAB"})),
            std::string::npos)
      << out;

  // No descriptor: the template up to ENTITIES and the ends.
  const std::string empty = Run({}, Settings());
  EXPECT_EQ(empty, HeaderWith("-99999.00", "9999999.00") +
                       Template().substr(Header().size(), Template().find("  0\r\nENDSEC\r\n  0\r\nEOF") -
                                                              Header().size()) +
                       Lines({"  0", "ENDSEC", "  0", "EOF"}));
}

TEST_F(DxfExportTest, AreaLimitsTheElementsAndSetsTheExtents) {
  FillLayers();
  TRectClip area(40, 50, 120, 230);  // X 40..120, Y 50..230: the line and the circle
  TDxfExportSettings s = Settings();
  s.Decimals = 0;
  const std::string out = Run({&drogi_, &opisy_}, s, &area);
  EXPECT_NE(out.find(Lines({"$EXTMIN", " 10", "  49", " 20", "  39", "  9", "$EXTMAX", " 10", " 231", " 20", " 121"})),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("LINE"), std::string::npos);
  EXPECT_NE(out.find("CIRCLE"), std::string::npos);
  EXPECT_EQ(out.find("TEXT"), std::string::npos);
  EXPECT_EQ(out.find("INSERT"), std::string::npos);
  EXPECT_EQ(written_, 2);
}

TEST_F(DxfExportTest, PolygonAreaTakesLinesByEitherEnd) {
  FillLayers();
  db_->Add(db_->Drogi(), Linear(0, 190, 250, 10, 10));  // only its second end inside
  db_->Add(db_->Drogi(), Linear(2, 150, 200, 0, 0, 80));  // a circle reaching in, centre outside
  auto triangle = std::make_unique<TRealPolygon>();
  triangle->AddPoint(TRealPoint{0, 0});
  triangle->AddPoint(TRealPoint{200, 0});
  triangle->AddPoint(TRealPoint{0, 300});
  TPolygonClip area(std::move(triangle));
  TDxfExportSettings s = Settings();
  s.ExportLineTypes = false;
  const std::string out = Run({&drogi_, &opisy_}, s, &area);
  EXPECT_NE(out.find(Lines({"$EXTMIN", " 10", "-1.00", " 20", "-1.00", "  9", "$EXTMAX", " 10", "301.00", " 20",
                            "201.00"})),
            std::string::npos)
      << out;
  const std::string entities = out.substr(out.find("ENTITIES"));
  EXPECT_NE(entities.find(Lines({" 10", "250.00", " 20", "190.00", " 11", "10.00", " 21", "10.00"})),
            std::string::npos);
  EXPECT_EQ(entities.find("220.00"), std::string::npos);  // the line wholly outside
  EXPECT_EQ(entities.find("150.00"), std::string::npos);  // the circle outside
  EXPECT_NE(entities.find("CIRCLE"), std::string::npos);
  EXPECT_NE(entities.find("TEXT"), std::string::npos);
  EXPECT_NE(entities.find("INSERT"), std::string::npos);
  EXPECT_EQ(written_, 4);
}

TEST_F(DxfExportTest, DefinitionsMergedIntoTheTemplate) {
  FillLayers();
  db_->Add(db_->Opisy(), TextRecord(1, 2, "BRAK", kTextKindSymbol, 0));  // no block of that name
  ObjectSaveRecord styled = Linear(0, 1, 2, 3, 4);
  styled.SetStyleNumber(20);
  db_->Add(db_->Drogi(), styled);
  for (const bool withLtype : {true, false}) {
    SCOPED_TRACE(withLtype);
    WriteFile(folder_ / "dane.DXF", Template(withLtype));
    TDxfExportSettings s = Settings();
    s.SymbolDefinitions = true;
    s.LineDefinitions = true;
    const std::string out = Run({&drogi_, &opisy_}, s);
    EXPECT_TRUE(ui_.errors.empty());
    // Block KRZ at 1:1000 (size 5): its LINEs on layer 0 with Z.
    EXPECT_NE(out.find(Lines({"  0", "BLOCK", "  8", "0", "  2", "KRZ", " 70", "64", " 10", "0", " 20", "0", " 30", "0",
                              "  3", "KRZ", "  0", "LINE", "  8", "0", " 10"})),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(Lines({" 30", "0.0000", " 11"})), std::string::npos);
    EXPECT_NE(out.find(Lines({"  0", "ENDBLK", "  8", "0", "  0", "ENDSEC"})), std::string::npos);
    EXPECT_NE(out.find(Lines({"  0", "INSERT", "  8", "OPISY", "  2", "KRZ"})), std::string::npos);
    EXPECT_EQ(out.find("BRAK"), std::string::npos);
    if (withLtype) {
      // KRES: a dash of 5 in 10 mm, at 1:1000 in metres.
      EXPECT_NE(out.find(Lines({"  0", "LTYPE", "  2", "KRES", "  3", "KRES", " 70", "64", " 72", "65"})),
                std::string::npos)
          << out;
      EXPECT_NE(out.find(Lines({"  6", "KRES"})), std::string::npos);
      // The table's count tells its entries: the template's and those
      // appended.
      std::size_t entries = 0;
      for (std::size_t at = out.find("  0\r\nLTYPE\r\n"); at != std::string::npos;
           at = out.find("  0\r\nLTYPE\r\n", at + 1))
        ++entries;
      EXPECT_NE(out.find(Lines({"LTYPE", " 70", std::to_string(entries), "  0", "LTYPE", "  2", "CONTINUOUS"})),
                std::string::npos)
          << entries;
    } else {
      EXPECT_EQ(out.find("LTYPE"), std::string::npos);
    }
    EXPECT_TRUE(out.ends_with(Lines({"  0", "ENDSEC", "  0", "EOF"})));
    EXPECT_EQ(TempCopies(), tempsBefore_);
  }
}

// A referenced, underlined text and a fraction: texts without "%%U" and
// their reference and decoration lines as LINEs on the text's DXF layer
// with four decimals. The 3D flag set while the blocks were written stays
// for a text layer exported first (the lines carry Z) and is recomputed by
// a flat line layer before it (they do not).
TEST_F(DxfExportTest, CompositeTextsAndTheThreeDFlag) {
  ObjectSaveRecord referenced = TextRecord(10, 20, "AB", 3, 0x17);
  referenced.SetRefOffset(TSingleVector{5.0f, 5.0f});
  db_->Add(db_->Opisy(), referenced);
  ObjectSaveRecord fraction = TextRecord(50, 60, "", 0x12, 0x10);
  fraction.SetFraction("12", "345");
  db_->Add(db_->Opisy(), fraction);
  db_->Add(db_->Drogi(), Linear(0, 1, 2, 3, 4));
  TDxfExportSettings s = Settings();
  s.SymbolDefinitions = true;
  s.ExportLineTypes = false;
  s.Decimals = 1;
  const std::string textsOnly = Run({&opisy_}, s);
  const std::string entities = textsOnly.substr(textsOnly.find("ENTITIES"));
  EXPECT_NE(entities.find(Lines({"  1", "AB", " 11"})), std::string::npos) << entities;
  EXPECT_NE(entities.find(Lines({"  1", "12"})), std::string::npos);
  EXPECT_NE(entities.find(Lines({"  1", "345"})), std::string::npos);
  EXPECT_EQ(entities.find("%%U"), std::string::npos);
  // The reference line, the underline and the fraction bar.
  std::size_t lines = 0;
  for (std::size_t at = entities.find("LINE\r\n  8\r\nOPISY"); at != std::string::npos;
       at = entities.find("LINE\r\n  8\r\nOPISY", at + 1))
    ++lines;
  EXPECT_EQ(lines, 3u) << entities;
  EXPECT_NE(entities.find(Lines({" 30", "0.0000"})), std::string::npos) << entities;

  const std::string afterLines = Run({&drogi_, &opisy_}, s);
  const std::string entities2 = afterLines.substr(afterLines.find("ENTITIES"));
  EXPECT_NE(entities2.find("LINE\r\n  8\r\nOPISY"), std::string::npos);
  EXPECT_EQ(entities2.find(" 30\r\n"), std::string::npos) << entities2;

  // A line layer whose every sublayer is 3D writes Z with D decimals, and
  // its texts after it keep the flag.
  for (int i = 0; i < db_->Drogi().GetCount(); ++i) db_->Drogi().Sublayer(i)->SetFlag(kNode3D, true);
  s.SymbolDefinitions = false;
  const std::string threeD = Run({&drogi_, &opisy_}, s);
  const std::string entities3 = threeD.substr(threeD.find("ENTITIES"));
  EXPECT_NE(entities3.find(Lines({"  0", "LINE", "  8", "DROGI", " 10", "2.0", " 20", "1.0", " 30", "0.0", " 11",
                                  "4.0", " 21", "3.0", " 31", "0.0"})),
            std::string::npos)
      << entities3;
  EXPECT_NE(entities3.find(Lines({" 30", "0.0000"})), std::string::npos);
}

TEST_F(DxfExportTest, TranscriptionsNameBlocksAndLineTypes) {
  FillLayers();
  ObjectSaveRecord styled = Linear(0, 1, 2, 3, 4);
  styled.SetStyleNumber(20);
  db_->Add(db_->Drogi(), styled);
  db_->Add(db_->Opisy(), TextRecord(1, 2, "INNY", kTextKindSymbol, 0));
  const struct {
    bool eliminate;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      // The sublayers' style "1" is not in the table: written under its
      // own name unless eliminated.
      {false, {"DRZEWO", "INNY", "KRESKI", "  6\r\n1\r\n"}, {"  2\r\nKRZ\r\n"}},
      {true, {"DRZEWO", "KRESKI"}, {"INNY", "  6\r\n1\r\n"}},
  };
  for (const auto& c : cases) {
    TDxfExportSettings s = Settings();
    s.SymbolTransFile = folder_.Put("symbole.txt", "krz drzewo\r\n\r\n");
    s.LineTransFile = folder_.Put("linie.txt", "KRES KRESKI\r\n");
    s.EliminateSymbols = c.eliminate;
    s.EliminateLineTypes = c.eliminate;
    const std::string out = Run({&drogi_, &opisy_}, s);
    for (const std::string& p : c.present) EXPECT_NE(out.find(p), std::string::npos) << p;
    for (const std::string& a : c.absent) EXPECT_EQ(out.find(a), std::string::npos) << a;
  }
}

TEST_F(DxfExportTest, EarlyStopsLeaveNoOutputNorTemporaryCopy) {
  FillLayers();
  WriteFile(folder_ / "bez.DXF", Template(true, false));
  WriteFile(folder_ / "zlylicznik.DXF", Template(true, true, "  pięć"));
  {
    SCOPED_TRACE("no ENTITIES");
    TDxfExportSettings s = Settings("bez.DXF");
    s.SymbolDefinitions = true;
    s.LineDefinitions = true;
    Run({&drogi_, &opisy_}, s);
    EXPECT_EQ(ui_.errors, std::vector<std::string>{kDxfNoEntities + s.PrimaryFile});
    ExpectNothingLeft(s);
  }
  {
    SCOPED_TRACE("missing transcription file");
    ui_.errors.clear();
    TDxfExportSettings s = Settings();
    s.SymbolTransFile = folder_ / "brak.txt";
    // The loader shows its own stop box.
    Run({&drogi_, &opisy_}, s);
    EXPECT_TRUE(ui_.errors.empty());
    ExpectNothingLeft(s);
  }
  {
    SCOPED_TRACE("an LTYPE count that is no integer");
    TDxfExportSettings s = Settings("zlylicznik.DXF");
    s.LineDefinitions = true;
    TDXFLayerExporter exporter({&drogi_}, nullptr, s, ui_);
    EXPECT_THROW(exporter.Export(), EConvertError);
    EXPECT_FALSE(ui_.open);
    ExpectNothingLeft(s);
  }
  {
    SCOPED_TRACE("a layer file that fails");
    TDxfExportSettings s = Settings();
    s.SymbolDefinitions = true;
    TDXFLayerExporter exporter({&drogi_, &opisy_}, nullptr, s, ui_);
    platform::ArmFault(platform::FaultPlan{platform::FaultOp::Read, 1, true, "OPISY"});
    EXPECT_ANY_THROW(exporter.Export());
    platform::DisarmFault();
    EXPECT_FALSE(ui_.open);
    ExpectNothingLeft(s);
  }
  {
    SCOPED_TRACE("a write that fails");
    TDxfExportSettings s = Settings();
    TDXFLayerExporter exporter({&drogi_, &opisy_}, nullptr, s, ui_);
    platform::ArmFault(platform::FaultPlan{platform::FaultOp::Write, 1, true, "wynik.dxf"});
    EXPECT_THROW(exporter.Export(), EInOutError);
    platform::DisarmFault();
    ExpectNothingLeft(s);
  }
  {
    SCOPED_TRACE("the output named as the template");
    ui_.errors.clear();
    TDxfExportSettings s = Settings();
    s.OutputFile = s.PrimaryFile;
    Run({&drogi_}, s);
    EXPECT_EQ(ui_.errors, std::vector<std::string>{std::string("Nie można utworzyć pliku: ") + s.OutputFile});
    EXPECT_EQ(ReadFile(s.PrimaryFile), Template());
  }
  {
    SCOPED_TRACE("no template");
    ui_.errors.clear();
    TDxfExportSettings s = Settings("brak.DXF");
    Run({&drogi_}, s);
    EXPECT_EQ(ui_.errors, std::vector<std::string>{std::string("Nie można otworzyć pliku: ") + s.PrimaryFile});
    ExpectNothingLeft(s);
  }
}

// The names the record writer gives: line types from the record's style,
// the sublayer's style and the transcription, with and without the
// definitions, eliminated or not; block names likewise; texts escaped and
// recoded into the three letters standards.
TEST_F(DxfExportTest, RecordWriterNamesAndLetters) {
  TStrSOList symbols(100);
  TStrSOList lines(100);
  ASSERT_TRUE(TSymbolTrans::LoadFile(symbols, folder_.Put("s.txt", "krz drzewo\r\n")));
  ASSERT_TRUE(TLineTrans::LoadFile(lines, folder_.Put("l.txt", "KRES KRESKI\r\n")));
  ObjectSaveRecord kres = Linear(0, 1, 2, 3, 4);
  kres.SetStyleNumber(20);
  ObjectSaveRecord ciag = kres;
  ciag.SetStyleNumber(21);
  const ObjectSaveRecord plain = Linear(0, 1, 2, 3, 4);
  const struct {
    bool definitions, exportTypes, eliminate;
    const char* kres;
    const char* ciag;
    const char* sublayer;  // a record without a style on DROGI
  } lineCases[] = {
      {true, false, false, "KRES", "CIAG", "1"},
      {false, true, false, "KRESKI", "CIAG", "1"},
      {false, true, true, "KRESKI", "", ""},
      {false, false, false, "", "", ""},
  };
  TDxfStringSink sink;
  for (const auto& c : lineCases) {
    TDxfRecordOptions o;
    o.LineDefinitions = c.definitions;
    o.ExportLineTypes = c.exportTypes;
    o.EliminateLineTypes = c.eliminate;
    TDxfRecordWriter w(sink, o, symbols, lines);
    EXPECT_EQ(w.LineTypeOf(kres, &db_->Drogi()), c.kres);
    EXPECT_EQ(w.LineTypeOf(ciag, &db_->Drogi()), c.ciag);
    EXPECT_EQ(w.LineTypeOf(plain, &db_->Drogi()), c.sublayer);
    EXPECT_EQ(w.LineTypeOf(plain, nullptr), "");  // a block element without a style
  }

  const ObjectSaveRecord krz = TextRecord(0, 0, "KRZ", kTextKindSymbol, 0);
  const ObjectSaveRecord inny = TextRecord(0, 0, "INNY", kTextKindSymbol, 0);
  const struct {
    bool definitions, exportSymbols, eliminate;
    const char* krz;
    const char* inny;
  } blockCases[] = {
      {true, false, false, "KRZ", ""},  // only blocks of the output
      {false, true, false, "DRZEWO", "INNY"},
      {false, true, true, "DRZEWO", ""},
      {false, false, false, "", ""},
  };
  for (const auto& c : blockCases) {
    TDxfRecordOptions o;
    o.SymbolDefinitions = c.definitions;
    o.ExportSymbols = c.exportSymbols;
    o.EliminateSymbols = c.eliminate;
    TDxfRecordWriter w(sink, o, symbols, lines);
    w.AddBlockName("krz");
    EXPECT_EQ(w.BlockOf(krz), c.krz);
    EXPECT_EQ(w.BlockOf(inny), c.inny);
  }

  // "Łódź", a zero character and a "|": escaped, then in each standard.
  ObjectSaveRecord text;
  SetRecordTextBytes(text, std::string("\xA3\xF3" "d\x9F\0a|b", 8));
  EXPECT_EQ(TDxfRecordWriter::DxfTextOf(text, 4), std::string("\xA3\xF3" "d\x9F|a||b"));
  EXPECT_EQ(TDxfRecordWriter::DxfTextOf(text, 3), std::string("\x9D\xA2" "d\xAB|a||b"));
  EXPECT_EQ(TDxfRecordWriter::DxfTextOf(text, 1), "Lodz|a||b");
  SetRecordTextBytes(text, std::string(47, '|'));
  EXPECT_EQ(TDxfRecordWriter::DxfTextOf(text, 4), std::string(94, '|'));

  // A symbol's block name in the letters standard.
  TDxfRecordOptions o;
  o.ExportSymbols = true;
  o.Letters = 1;
  TDxfRecordWriter w(sink, o, symbols, lines);
  w.SetLayer("OPISY");
  sink.Text.clear();
  w.WriteText(TextRecord(1, 2, "ŻAGIEL", kTextKindSymbol, 0), db_->Opisy());
  EXPECT_NE(sink.Text.find(Lines({"  2", "ZAGIEL"})), std::string::npos) << sink.Text;

  // A block of the output's own definitions keeps the name its BLOCK has,
  // whatever the standard (a recoded name would name no block).
  o.SymbolDefinitions = true;
  TDxfRecordWriter own(sink, o, symbols, lines);
  own.SetLayer("OPISY");
  own.AddBlockName("ŻAGIEL");
  sink.Text.clear();
  own.WriteText(TextRecord(1, 2, "ŻAGIEL", kTextKindSymbol, 0), db_->Opisy());
  EXPECT_NE(sink.Text.find(Lines({"  2", "\xAF" "AGIEL"})), std::string::npos) << sink.Text;
}

// What two independent readers make of an export with the definitions
// merged: ezdxf's audit finds no error and gives the entities on their
// layers with the axes exchanged, the merged line type and block, and the
// Polish letters of a code page 1250 drawing; GDAL opens it with one
// feature per entity.
TEST_F(DxfExportTest, OutsideReadersAgree) {
  if (!dxftest::ReadersPresent()) GTEST_SKIP() << "ezdxf or GDAL missing (scripts/deps)";
  std::string withCodePage = Template();
  withCodePage.insert(Header().find("  9\r\n$EXTMIN"), Lines({"  9", "$DWGCODEPAGE", "  3", "ANSI_1250"}));
  WriteFile(folder_ / "dane.DXF", withCodePage);
  ObjectSaveRecord kres = Linear(0, 100, 200, 110, 220);
  kres.SetStyleNumber(20);
  db_->Add(db_->Drogi(), kres);
  db_->Add(db_->Drogi(), Linear(1, 0, 100, 100, 0, 100));
  db_->Add(db_->Drogi(), Linear(2, 50, 60, 0, 0, 5, 1));
  db_->Add(db_->Opisy(), TextRecord(10, 20, "Łąka", kTextKindText, 0x11));
  db_->Add(db_->Opisy(), TextRecord(30, 40, "KRZ", kTextKindSymbol, 0));
  for (const int letters : {4, 1}) {
    SCOPED_TRACE(letters);
    TDxfExportSettings s = Settings();
    s.SymbolDefinitions = true;
    s.LineDefinitions = true;
    s.Letters = letters;
    const std::string out = Run({&drogi_, &opisy_}, s);
    ASSERT_TRUE(ui_.errors.empty());
    const std::vector<std::string> ez = dxftest::EzdxfLines(s.OutputFile);
    ASSERT_FALSE(ez.empty());
    EXPECT_EQ(ez[0], "AUDIT\t0");
    const std::vector<std::string> lines = dxftest::Of(ez, "LINE");
    ASSERT_EQ(lines.size(), 1u);  // the underline is "%%U"
    EXPECT_EQ(lines[0], "LINE\tDROGI\t200.0000\t100.0000\t0.0000\t220.0000\t110.0000\t0.0000\tKRES");
    ASSERT_EQ(dxftest::Of(ez, "ARC").size(), 1u);
    EXPECT_EQ(dxftest::Of(ez, "ARC")[0].rfind("ARC\tDROGI\t-0.0000\t-0.0000\t100.0000\t0.0000\t90.0000\t", 0), 0u)
        << dxftest::Of(ez, "ARC")[0];
    // The sublayer's style "1", merged as a line type too.
    EXPECT_EQ(dxftest::Of(ez, "CIRCLE"), std::vector<std::string>{"CIRCLE\tDROGI\t60.0000\t50.0000\t5.0000\t1"});
    EXPECT_EQ(dxftest::Of(ez, "TEXT"),
              std::vector<std::string>{std::string("TEXT\tOPISY\t20.0000\t10.0000\t2.0000\t0.0000\t%%U") +
                                       (letters == 4 ? "Łąka" : "Laka")});
    EXPECT_EQ(dxftest::Of(ez, "INSERT"), std::vector<std::string>{"INSERT\tOPISY\tKRZ\t40.0000\t30.0000"});
    EXPECT_EQ(dxftest::Of(ez, "BLOCK"), std::vector<std::string>{"BLOCK\tKRZ\t3"});
    const std::vector<std::string> layers = dxftest::Of(ez, "LAYER");
    EXPECT_NE(std::find(layers.begin(), layers.end(), "LAYER\tDROGI\t1"), layers.end());
    EXPECT_NE(std::find(layers.begin(), layers.end(), "LAYER\tOPISY\t4"), layers.end());
    const std::vector<std::string> ltypes = dxftest::Of(ez, "LTYPE");
    EXPECT_NE(std::find(ltypes.begin(), ltypes.end(), "LTYPE\tKRES"), ltypes.end());
    EXPECT_EQ(dxftest::OgrFeatureCount(s.OutputFile), 5);
    // GDAL's CSV of the features: the line's ends, the text's point and
    // letters (its "%%U" read as underlining) and the insert's point with
    // the axes exchanged.
    std::string csv;
    for (const std::string& line : dxftest::OgrCsvLines(s.OutputFile)) csv += line + "\n";
    EXPECT_NE(csv.find("\"LINESTRING (200 100,220 110)\",DROGI,,,KRES,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(std::string("\"POINT (20 10)\",OPISY,,,,,") + (letters == 4 ? "Łąka" : "Laka") + ","),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\"POINT Z (40 30 0)\",OPISY,,,,,,KRZ,"), std::string::npos) << csv;
  }
}

}  // namespace dxfexporter_test
