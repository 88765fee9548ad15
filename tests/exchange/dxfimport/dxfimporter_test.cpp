// The DXF import over scratch layer files: both passes with the counts and
// extents per descriptor and kind, the entities dropped for layers without
// a descriptor or sublayers that do not exist, skipping and updating
// existing elements, a stale header count, the early stops (no file, no
// ENTITIES, a binary file, a missing transcription file) and a failing
// write of the temporary store, each leaving the layers and the temporary
// folder as they were; the round trip through the export; and the files
// an independent DXF writer (ezdxf, R12 and R2000) makes of the entities
// the import reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/command_output.h"
#include "common/dxf_readers.h"
#include "common/file_bytes.h"
#include "common/layer_classes.h"
#include "common/scratch_folder.h"
#include "common/square_font.h"
#include "exchange/dxf/dxfreader.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/dxfexport/dxfexporter.h"
#include "exchange/dxfimport/dxfimporter.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/multilayer/multilayer_fixture.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "exchange/text/elemhash.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerformat.h"
#include "layers/store/warstwafile.h"
#include "layers/tree/sublayer.h"
#include "objects/defbytes.h"
#include "objects/layerobjects.h"
#include "objects/libraries/libcfg.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace dxfimporter_test {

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

std::string File(const std::string& Entities) {
  return Lines({"  0", "SECTION", "  2", "HEADER", "  0", "ENDSEC", "  0", "SECTION", "  2", "ENTITIES"}) + Entities +
         Lines({"  0", "ENDSEC", "  0", "EOF"});
}

// The temporary files of the import left in the temporary folder.
std::vector<std::string> TempFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(platform::TempFolder(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("tv_i") && n.ends_with(".tmp")) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TDXFEIDescr Descr(const std::string& DxfName, TWarstwa* Lines, TWarstwa* Texts, std::int32_t Sublayer = -1) {
  TDXFEIDescr d;
  d.Name = DxfName;
  d.DxfName = DxfName;
  d.LineLayer = Lines;
  d.TextLayer = Texts;
  d.Sublayer = Sublayer;
  return d;
}

class DxfImportTest : public ::testing::Test {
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
    drogi_ = Descr("DROGI", &db_->Drogi(), nullptr);
    opisy_ = Descr("OPISY", nullptr, &db_->Opisy());
    tempsBefore_ = TempFiles();
  }
  void TearDown() override {
    platform::DisarmFault();
    db_.reset();
    FontManager().SetFolder("");
    UnregisterLayerObjectClasses();
    FreeGlobalnaKonfiguracja();
  }

  TDxfImportSettings Settings(const std::string& Name = "in.dxf") {
    TDxfImportSettings s;
    s.DxfFile = folder_ / Name;
    s.Scale = 1000;
    return s;
  }
  bool Run(std::vector<TDXFEIDescr*> D, const TDxfImportSettings& S) {
    TDXFLayerImporter imp(std::move(D), S, symbols_, lineTypes_, ui_);
    const bool ok = imp.Import();
    EXPECT_FALSE(ui_.open);
    EXPECT_EQ(TempFiles(), tempsBefore_);
    read_ = imp.Read();
    return ok;
  }

  ScratchFolder folder_;
  std::unique_ptr<TScratchDatabase> db_;
  TDXFEIDescr drogi_;
  TDXFEIDescr opisy_;
  TStrSOList symbols_{100};
  TStrSOList lineTypes_{100};
  RecordingUi ui_;
  std::vector<std::string> tempsBefore_;
  std::int64_t read_ = 0;
};

TEST_F(DxfImportTest, TwoPassesIntoTheAssignedLayers) {
  WriteFile(folder_ / "in.dxf",
            File(Lines({"  0", "LINE", "  8", "drogi", " 10", "200", " 20", "100", " 11", "220", " 21", "110"}) +
                 Lines({"  0", "CIRCLE", "  8", "DROGI", " 10", "60", " 20", "50", " 40", "5"}) +
                 Lines({"  0", "LINE", "  8", "RZEKI", " 10", "1", " 20", "1"}) +        // no descriptor
                 Lines({"  0", "TEXT", "  8", "DROGI", " 10", "1", " 20", "1", "  1", "x"}) +  // no text layer
                 Lines({"  0", "TEXT", "  8", "OPISY", " 10", "20", " 20", "10", " 40", "2", "  1", "Ab"}) +
                 Lines({"  0", "LINE", "  8", "WYSOKIE", " 10", "1", " 20", "1"})));  // sublayer 7 missing
  TDXFEIDescr high = Descr("WYSOKIE", &db_->Drogi(), nullptr, 7);
  TDxfImportSettings s = Settings();
  s.ActiveDocument = 42;
  ASSERT_TRUE(Run({&drogi_, &opisy_, &high}, s));
  EXPECT_TRUE(ui_.errors.empty());
  EXPECT_EQ(read_, 3);
  EXPECT_EQ(drogi_.LineCount, 2);
  EXPECT_EQ(drogi_.TextCount, 0);
  EXPECT_EQ(opisy_.TextCount, 1);
  EXPECT_EQ(high.LineCount, 0);
  // Both ends of the line, the circle's centre only.
  EXPECT_EQ(drogi_.LineExtent.MinX, 50);
  EXPECT_EQ(drogi_.LineExtent.MaxX, 110);
  EXPECT_EQ(drogi_.LineExtent.MinY, 60);
  EXPECT_EQ(drogi_.LineExtent.MaxY, 220);
  EXPECT_EQ(ui_.maximum, 3);
  EXPECT_EQ(ui_.caption, "Import: WYSOKIE");
  const auto lines = db_->Live(db_->Drogi());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].GetPoint1(), (TPointRec{100, 200, 0}));
  EXPECT_EQ(lines[0].GetIdentifier(), 42u);
  EXPECT_EQ(lines[1].GetLineKind(), kLineKindCircle);
  const auto texts = db_->Live(db_->Opisy());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].GetText(), "Ab");
  EXPECT_EQ(texts[0].GetAnchor().X, 10);
}

TEST_F(DxfImportTest, EarlyStopsWriteNothing) {
  WriteFile(folder_ / "none.dxf", Lines({"  0", "SECTION", "  2", "HEADER", "  0", "ENDSEC", "  0", "EOF"}));
  WriteFile(folder_ / "binary.dxf", std::string("AB Binary DXF\r\n\x1a\0\0\x02\0ENTITIES\0\0LINE", 32));
  WriteFile(folder_ / "in.dxf", File(Lines({"  0", "LINE", "  8", "DROGI", " 10", "1", " 20", "1"})));
  // A line too long for a DXF file after an entity that would be taken.
  WriteFile(folder_ / "long.dxf", File(Lines({"  0", "LINE", "  8", "DROGI", " 10", "1", " 20", "1", "  0", "TEXT",
                                              "  1", std::string(70000, 'x')})));
  const struct {
    std::string file, symbols, message;
  } cases[] = {
      {"brak.dxf", "", "Nie można otworzyć pliku: " + folder_ / "brak.dxf"},
      {"none.dxf", "", "Błędna struktura pliku DXF: " + folder_ / "none.dxf"},
      {"binary.dxf", "", "Błędna struktura pliku DXF: " + folder_ / "binary.dxf"},
      {"long.dxf", "", "Zbyt długa linia w pliku: " + folder_ / "long.dxf"},
      // Shown by the transcription loader in its own box.
      {"in.dxf", folder_ / "brak.sym", ""},
  };
  for (const auto& c : cases) {
    ui_.errors.clear();
    TDxfImportSettings s = Settings(c.file);
    s.SymbolTransFile = c.symbols;
    EXPECT_FALSE(Run({&drogi_, &opisy_}, s)) << c.file;
    EXPECT_EQ(ui_.errors, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_TRUE(db_->Live(db_->Drogi()).empty());
  }
}

TEST_F(DxfImportTest, FailingWriteOfTheTemporaryStore) {
  std::string entities;
  for (int i = 0; i < 2000; ++i)
    entities += Lines({"  0", "LINE", "  8", "DROGI", " 10", std::to_string(i), " 20", "1", " 11", "5", " 21", "5"});
  WriteFile(folder_ / "in.dxf", File(entities));
  for (std::uint32_t n : {1u, 3u}) {
    ui_.errors.clear();
    platform::FaultScope fault({platform::FaultOp::Write, n, false, "tv_i"});
    EXPECT_FALSE(Run({&drogi_}, Settings()));
    EXPECT_TRUE(platform::FaultStruck());
    EXPECT_EQ(ui_.errors, std::vector<std::string>{"Błąd podczas zapisu do plików tymczasowych"});
    EXPECT_TRUE(db_->Live(db_->Drogi()).empty());
  }
  // Without the fault the same file is read in full, in order.
  ASSERT_TRUE(Run({&drogi_}, Settings()));
  const auto lines = db_->Live(db_->Drogi());
  ASSERT_EQ(lines.size(), 2000u);
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i].GetPoint1().Y, static_cast<double>(i));
}

TEST_F(DxfImportTest, ExistingElementsSkippedOrUpdated) {
  ObjectSaveRecord old = Linear(0, 100, 200, 110, 220);
  old.SetStyleNumber(21);
  db_->Add(db_->Drogi(), old);
  WriteFile(folder_ / "in.dxf",
            File(Lines({"  0", "LINE", "  8", "DROGI", "  6", "KRES", " 10", "200", " 20", "100", " 11", "220", " 21",
                        "110"}) +
                 Lines({"  0", "LINE", "  8", "DROGI", " 10", "1", " 20", "2", " 11", "3", " 21", "4"})));
  const struct {
    bool skip, update;
    std::size_t count;
    int firstStyle;
  } cases[] = {{false, false, 3, 21}, {true, false, 2, 21}, {true, true, 2, 20}};
  for (const auto& c : cases) {
    db_.reset();
    std::filesystem::remove_all(folder_ / "db");
    std::filesystem::create_directories(folder_ / "db");
    db_ = std::make_unique<TScratchDatabase>(folder_ / "db", 3);
    drogi_ = Descr("DROGI", &db_->Drogi(), nullptr);
    db_->Add(db_->Drogi(), old);
    TDxfImportSettings s = Settings();
    s.SkipExisting = c.skip;
    s.UpdateExisting = c.update;
    ASSERT_TRUE(Run({&drogi_}, s));
    const auto lines = db_->Live(db_->Drogi());
    ASSERT_EQ(lines.size(), c.count) << c.skip << c.update;
    EXPECT_EQ(lines[0].GetStyleNumber(), c.firstStyle) << c.skip << c.update;
  }
}

TEST_F(DxfImportTest, StaleHeaderCountStopsTheImport) {
  for (int i = 0; i < 150; ++i) db_->Add(db_->Drogi(), Linear(0, i, 0, i, 1));
  // The header's live count of sublayer 0 patched to 0 in the file.
  Bytes b = ReadBytes(db_->Drogi().FileHandle->Path());
  const auto at = static_cast<std::size_t>(layerfmt::SlotOffset(0) + layerfmt::kCountersOffset);
  for (int i = 0; i < 4; ++i) b[at + i] = 0;
  WriteBytes(db_->Drogi().FileHandle->Path(), b);
  WriteFile(folder_ / "in.dxf", File(Lines({"  0", "LINE", "  8", "DROGI", " 10", "0", " 20", "0", " 11", "5", " 21", "200"})));
  TDxfImportSettings s = Settings();
  s.SkipExisting = true;
  try {
    Run({&drogi_}, s);
    ADD_FAILURE() << "no exception";
  } catch (const EHashTableOverflow& e) {
    EXPECT_STREQ(e.what(), "Błąd importu - proszę zaindeksować warstwy");
  }
  EXPECT_EQ(TempFiles(), tempsBefore_);
  EXPECT_EQ(db_->Live(db_->Drogi()).size(), 150u);
}

// A text record of OPISY.
ObjectSaveRecord TextRecord(double X, double Y, const std::string& Text, std::uint8_t Kind, std::uint8_t Flags,
                            float Angle = 0.0f) {
  ObjectSaveRecord r;
  r.SetKindByte(Kind);
  r.SetAnchor(TRealPoint{X, Y});
  r.SetText(Text);
  r.SetHeight(Kind == kTextKindSymbol ? 1.0f : 2.0f);
  r.SetAngle(Angle);
  r.SetTextFlags(Flags);
  return r;
}

ObjectSaveRecord Styled(ObjectSaveRecord r, std::uint16_t Style) {
  r.SetStyleNumber(Style);
  return r;
}

TEST_F(DxfImportTest, RoundTripThroughTheExport) {
  // Elements exported by the program and imported into empty layers of
  // the same names come back: coordinates within the rounding, texts,
  // symbols, styles by their line-type names.
  const std::vector<ObjectSaveRecord> lines = {
      Styled(Linear(0, 100, 200, 110, 220), 20), Styled(Linear(1, 0, 10, 10, 0, 10), 21),
      Styled(Linear(1, 0, 10, 10, 0, -10), 20), Styled(Linear(2, 50, 60, 0, 0, 5), 21)};
  const std::vector<ObjectSaveRecord> texts = {
      TextRecord(10, 20, "Ab", kTextKindText, 0x11), TextRecord(15, 25, "środek", kTextKindText, 5, 0.5f),
      TextRecord(16, 26, "prawy górny", kTextKindText, 9), TextRecord(30, 40, "KRZ", kTextKindSymbol, 0, 1.0f)};
  for (const auto& r : lines) db_->Add(db_->Drogi(), r);
  for (const auto& r : texts) db_->Add(db_->Opisy(), r);
  for (int i = 0; i < db_->Opisy().GetCount(); ++i)
    if (auto* t = dynamic_cast<TPodwarstwaTextowa*>(db_->Opisy().Sublayer(i))) t->TextFlags |= 1;  // free
  WriteFile(folder_ / "wzor.dxf", Lines({"  0", "SECTION", "  2", "HEADER", "  0", "ENDSEC", "  0", "SECTION", "  2",
                                         "ENTITIES", "  0", "ENDSEC", "  0", "EOF"}));
  TDxfExportSettings e;
  e.OutputFile = folder_ / "in.dxf";
  e.PrimaryFile = folder_ / "wzor.dxf";
  e.ExportSymbols = true;
  e.ExportLineTypes = true;
  {
    TDXFLayerExporter exporter({&drogi_, &opisy_}, nullptr, e, ui_);
    exporter.Export();
  }
  ASSERT_TRUE(ui_.errors.empty());

  std::filesystem::create_directories(folder_ / "db2");
  TScratchDatabase db2(folder_ / "db2", 3);
  for (int i = 0; i < db2.Opisy().GetCount(); ++i)
    if (auto* t = dynamic_cast<TPodwarstwaTextowa*>(db2.Opisy().Sublayer(i))) t->TextFlags |= 1;
  TDXFEIDescr d2 = Descr("DROGI", &db2.Drogi(), nullptr);
  TDXFEIDescr o2 = Descr("OPISY", nullptr, &db2.Opisy());
  ASSERT_TRUE(Run({&d2, &o2}, Settings()));
  EXPECT_TRUE(ui_.errors.empty());

  const auto gotLines = db2.Live(db2.Drogi());
  ASSERT_EQ(gotLines.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ObjectSaveRecord &a = lines[i], &b = gotLines[i];
    EXPECT_EQ(b.GetLineKind(), a.GetLineKind()) << i;
    EXPECT_NEAR(b.GetPoint1().X, a.GetPoint1().X, 0.01) << i;
    EXPECT_NEAR(b.GetPoint1().Y, a.GetPoint1().Y, 0.01) << i;
    if (a.GetLineKind() != kLineKindCircle) {
      EXPECT_NEAR(b.GetPoint2().X, a.GetPoint2().X, 0.01) << i;
      EXPECT_NEAR(b.GetPoint2().Y, a.GetPoint2().Y, 0.01) << i;
    }
    EXPECT_NEAR(b.GetRadius(), a.GetRadius(), 0.01) << i;
    EXPECT_EQ(b.GetStyleNumber(), a.GetStyleNumber()) << i;
  }
  const auto gotTexts = db2.Live(db2.Opisy());
  ASSERT_EQ(gotTexts.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const ObjectSaveRecord &a = texts[i], &b = gotTexts[i];
    EXPECT_EQ(b.GetKindByte(), a.GetKindByte()) << i;
    EXPECT_EQ(b.GetText(), a.GetText()) << i;
    EXPECT_NEAR(b.GetAnchor().X, a.GetAnchor().X, 0.01) << i;
    EXPECT_NEAR(b.GetAnchor().Y, a.GetAnchor().Y, 0.01) << i;
    EXPECT_NEAR(b.GetAngle(), a.GetAngle(), 1e-5) << i;
    if (a.GetKindByte() != kTextKindSymbol) {
      EXPECT_EQ(b.GetTextFlags(), a.GetTextFlags()) << i;
      EXPECT_EQ(b.GetHeight(), a.GetHeight()) << i;
    }
  }
}

// The independent writer's script: LINE, POLYLINE (2D closed with a bulge,
// 3D open), ARC, CIRCLE, TEXT aligned top right, INSERT of a block with an
// attribute, SOLID and 3DFACE on two named layers, in the version asked.
const char* EzdxfWriter() {
  return R"PY(
import sys, ezdxf
out, version = sys.argv[1], sys.argv[2]
doc = ezdxf.new(version, setup=True)
doc.layers.new("DROGI")
doc.layers.new("OPISY")
blk = doc.blocks.new("KRZ")
blk.add_line((-1, 0), (1, 0))
blk.add_attdef("NR", (0, 0))
msp = doc.modelspace()
msp.add_line((200, 100), (220, 110), dxfattribs={"layer": "DROGI", "linetype": "DASHED"})
msp.add_circle((60, 50), 5, dxfattribs={"layer": "DROGI"})
msp.add_arc((0, 0), 10, 0, 90, dxfattribs={"layer": "DROGI"})
pl = msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs={"layer": "DROGI"})
pl.vertices[0].dxf.bulge = 1.0
pl.close(True)
msp.add_polyline3d([(0, 0, 1), (5, 5, 2), (10, 0, 3)], dxfattribs={"layer": "DROGI"})
msp.add_solid([(0, 0), (10, 0), (0, 10), (10, 10)], dxfattribs={"layer": "DROGI"})
msp.add_3dface([(0, 0, 0), (10, 0, 0), (10, 10, 0), (10, 10, 0)], dxfattribs={"layer": "DROGI", "invisible": 2})
msp.add_text("Ab", dxfattribs={"layer": "OPISY", "height": 2.0, "insert": (20, 10), "halign": 2, "valign": 3,
                               "align_point": (20, 10), "rotation": 90})
ref = msp.add_blockref("KRZ", (40, 30), dxfattribs={"layer": "OPISY"})
ref.add_attrib("NR", "12", (41, 31))
doc.saveas(out)
)PY";
}

TEST_F(DxfImportTest, FilesOfAnIndependentWriter) {
  if (!dxftest::ReadersPresent()) GTEST_SKIP() << "ezdxf or GDAL missing (scripts/deps)";
  WriteFile(folder_ / "pisz.py", EzdxfWriter());
  for (const char* version : {"R12", "R2000"}) {
    SCOPED_TRACE(version);
    const std::string dxf = folder_ / (std::string("ez") + version + ".dxf");
    int rc = 0;
    testcmd::Run("/usr/bin/python3 " + testcmd::Quoted(folder_ / "pisz.py") + " " + testcmd::Quoted(dxf) + " " +
                     version + " 2>&1",
                 &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_GT(dxftest::OgrFeatureCount(dxf), 0);  // real DXF for GDAL too

    db_.reset();
    std::filesystem::remove_all(folder_ / "db");
    std::filesystem::create_directories(folder_ / "db");
    db_ = std::make_unique<TScratchDatabase>(folder_ / "db", 3);
    for (int i = 0; i < db_->Opisy().GetCount(); ++i)
      if (auto* t = dynamic_cast<TPodwarstwaTextowa*>(db_->Opisy().Sublayer(i))) t->TextFlags |= 1;
    drogi_ = Descr("DROGI", &db_->Drogi(), nullptr);
    opisy_ = Descr("OPISY", nullptr, &db_->Opisy());
    // The tables as the import window leaves them: DASHED is the style KRES.
    symbols_.Clear();
    lineTypes_.Clear();
    lineTypes_.Add(std::make_unique<TLineTrans>("DASHED", "KRES", 1).release());
    lineTypes_.Sort();
    TDxfImportSettings s = Settings();
    s.DxfFile = dxf;
    s.SymbolTransFile = kDxfTemporarySettings;
    s.LineTransFile = kDxfTemporarySettings;
    ASSERT_TRUE(Run({&drogi_, &opisy_}, s));
    EXPECT_TRUE(ui_.errors.empty());

    const auto L = db_->Live(db_->Drogi());
    ASSERT_EQ(L.size(), 15u);
    const auto near = [](const TPointRec& p, double x, double y, double z = 0) {
      return std::fabs(p.X - x) < 1e-6 && std::fabs(p.Y - y) < 1e-6 && std::fabs(p.Z - z) < 1e-6;
    };
    EXPECT_TRUE(near(L[0].GetPoint1(), 100, 200) && near(L[0].GetPoint2(), 110, 220));
    EXPECT_EQ(L[0].GetStyleNumber(), 20);
    EXPECT_EQ(L[1].GetLineKind(), kLineKindCircle);
    EXPECT_TRUE(near(L[1].GetPoint1(), 50, 60));
    EXPECT_EQ(L[1].GetRadius(), 5);
    EXPECT_EQ(L[2].GetLineKind(), kLineKindArc);
    EXPECT_TRUE(near(L[2].GetPoint1(), 0, 10) && near(L[2].GetPoint2(), 10, 0));
    EXPECT_NEAR(L[2].GetRadius(), 10, 1e-9);
    // The closed polyline: a half circle by its bulge, then two lines.
    EXPECT_EQ(L[3].GetLineKind(), kLineKindArc);
    EXPECT_TRUE(near(L[3].GetPoint1(), 0, 0) && near(L[3].GetPoint2(), 0, 10));
    EXPECT_NEAR(L[3].GetRadius(), 5, 1e-9);
    EXPECT_TRUE(near(L[4].GetPoint1(), 0, 10) && near(L[4].GetPoint2(), 10, 10));
    EXPECT_TRUE(near(L[5].GetPoint1(), 10, 10) && near(L[5].GetPoint2(), 0, 0));
    // The 3D polyline keeps its heights.
    EXPECT_TRUE(near(L[6].GetPoint1(), 0, 0, 1) && near(L[6].GetPoint2(), 5, 5, 2));
    EXPECT_TRUE(near(L[7].GetPoint1(), 5, 5, 2) && near(L[7].GetPoint2(), 0, 10, 3));
    // The SOLID outlined without crossing, the 3DFACE a triangle with edge 1 invisible.
    double perimeter = 0;
    for (std::size_t i = 8; i < 12; ++i)
      perimeter += std::hypot(L[i].GetPoint2().X - L[i].GetPoint1().X, L[i].GetPoint2().Y - L[i].GetPoint1().Y);
    EXPECT_NEAR(perimeter, 40, 1e-9);
    EXPECT_EQ(L[12].GetStyleNumber(), 0);
    EXPECT_EQ(L[13].GetStyleNumber(), 14);
    EXPECT_TRUE(near(L[14].GetPoint2(), 0, 0));

    const auto T = db_->Live(db_->Opisy());
    ASSERT_EQ(T.size(), 3u);
    EXPECT_EQ(T[0].GetText(), "Ab");
    EXPECT_EQ(T[0].GetTextFlags(), 9);  // top right
    EXPECT_NEAR(T[0].GetAnchor().X, 10, 1e-9);
    EXPECT_NEAR(T[0].GetAnchor().Y, 20, 1e-9);
    EXPECT_FLOAT_EQ(T[0].GetAngle(), static_cast<float>(1.5 * std::numbers::pi));
    EXPECT_EQ(T[1].GetKindByte(), kTextKindSymbol);
    EXPECT_EQ(T[1].GetText(), "KRZ");
    EXPECT_NEAR(T[1].GetAnchor().X, 30, 1e-9);
    EXPECT_EQ(T[2].GetText(), "12");  // the attribute
  }
}

}  // namespace dxfimporter_test
