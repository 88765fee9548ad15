// The generator library: the definition file read field by field into the
// five kinds of drawing generators beside the six built-in ones, bad files
// and bad generators refused with one message while the rest stays usable,
// the program-wide library retired by a changed file name, and the lookup
// that the activity menu's presets use.
#include "objtools/generators/genlibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/defwrite.h"
#include "common/dynamic_type.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "objects/kinds/genelements.h"
#include "objects/libraries/libcfg.h"
#include "platform/gui/controls/controls_strings.h"
#include "platform/files/faultinject.h"
#include "platform/files/paths.h"
#include "platform/files/system.h"
#include "common/scratch_folder.h"
#include "ui/activityrecord.h"
#include "view/core/presets.h"
#include "view/core/viewwalkers.h"

namespace {

using defwrite::Element;
using defwrite::GeneratorHeader;

// The names stand in sorted order, because the tests compare this list directly with the order in
// which a library holds its generators. A new built-in generator has to be put in at its sorted
// place.
const std::vector<std::string> kBuiltIns = {"SCHODY", "SKARPA_N", "SKARPA_P", "SKARPA_U", "TARAS1", "TARAS2"};

// The record count written to the file comes from the size of Headers, so count and headers agree.
// Elements is one string of finished records shared by all headers. Tests of damaged files cut or
// patch the returned bytes, or pass another Magic.
std::string GenFile(const std::vector<std::string>& Headers, const std::string& Elements,
                    std::uint16_t Magic = defwrite::kGeneratorMagic) {
  std::string headers;
  for (const std::string& h : Headers) headers += h;
  return defwrite::DefinitionFile(Magic, Headers.size(), headers, Elements);
}

// A generator of Type named Name over elements First..First+Count-1: origin
// (1, 1), base end (1, 6) (length 5), width point (2.5, 1) (width 1.5).
std::string Header(const std::string& Name, std::uint8_t Type, std::int32_t First = 1, std::int32_t Count = 1) {
  // First counts from 1, so First 1 with Count 2 takes the first two records of the element table.
  // Nothing is checked here, which lets tests write ranges outside the table.
  return GeneratorHeader(Name, First, Count, Type, {1, 1}, {1, 6}, {2.5, 1});
}

// Collects the messages of the library instead of showing them, so a test can check both their
// text and their number. Load builds a separate library owned by the test, while UseSettings
// prepares the program-wide one that GeneratorManager() returns.
class GeneratorLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures the fixture, so TearDown has to take it out before the fixture is
    // destroyed.
    SetLibraryErrorBox([this](const std::string& Message) { messages.push_back(Message); });
  }
  void TearDown() override {
    // The program-wide library goes first, while the settings still exist, because a live one
    // holds a subscription on SymbolLineManagerCfg(). Releasing it also makes the next test build
    // its own library from its own file.
    ReleaseGeneratorManager();
    SetLibraryErrorBox(nullptr);
    SetGeneratorLookup({});
    FreeGlobalnaKonfiguracja();
  }
  // The file name is the same for each call, so a later load replaces the earlier file. The
  // expected messages that end with the path rely on this name.
  std::unique_ptr<TGeneratorManager> Load(const std::string& Bytes) {
    return TGeneratorManager::CreateFromFile(folder.Put("k1g.gen", Bytes));
  }
  static std::vector<std::string> Names(const TGeneratorManager& Lib) {
    std::vector<std::string> names;
    for (const auto& e : Lib.Generators) names.push_back(e.Name);
    return names;
  }
  // The ini file is written before the settings object is made from it. GeneratorFile may be a
  // full path or a bare file name.
  void UseSettings(const std::string& GeneratorFile) {
    folder.Put("tolvika.ini", "[Files]\r\nGeneratory=" + GeneratorFile + "\r\n");
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(folder / "tolvika.ini"));
  }

  ScratchFolder folder;
  std::vector<std::string> messages;
};

TEST_F(GeneratorLibraryTest, LoadsEveryKindBesideTheBuiltInOnes) {
  // The headers share four element records: PLOT takes 1 and 2, BRAMA 3, MUR 4, SLUP 1 again, and
  // ZNAK 2 to 4. A record may therefore belong to several generators.
  const auto lib = Load(GenFile(
      {
          Header("plot", kGenTypeStretched, 1, 2),
          Header("Brama", kGenType2P, 3, 1),
          Header("MUR", kGenType3P, 4, 1),
          Header("slup", kGenType1P, 1, 1),
          Header("ZNAK", kGenType2PNS, 2, 3),
          Header("NIC", 0, 1, 1),
          Header("OBCY", 6, 1, 1),
      },
      Element(1, 1, 1, 6, 0, kElemLine) + Element(2, 1, 2, 6, 0.5, kElemArc) + Element(1.5, 3, 0, 0, 0.25, kElemCircle) +
          Element(1, 1, 2.5, 1, 0, kElemLine)));
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(messages.empty()) << messages.front();

  std::vector<std::string> expected = kBuiltIns;
  // The names are expected in capitals although the headers spell some of them in small letters,
  // and the sort mixes them with the built-in ones, as SLUP falls between SKARPA_U and TARAS1.
  for (const char* n : {"PLOT", "BRAMA", "MUR", "SLUP", "ZNAK"}) expected.push_back(n);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(*lib), expected);  // types 0 and 6 make none

  struct Kind {
    const char* name;
    const std::type_info& type;
    std::int32_t elements;
  };
  for (const Kind& k : {Kind{"plot", typeid(TGenerator), 2}, Kind{"brama", typeid(TGenerator2P), 1},
                        Kind{"Mur", typeid(TGenerator3P), 1}, Kind{"SLUP", typeid(TGenerator1P), 1},
                        Kind{"znak", typeid(TGenerator2PNS), 3}}) {
    SCOPED_TRACE(k.name);
    TGeneratorImp* g = lib->FindByName(k.name);
    ASSERT_NE(g, nullptr);
    // typeid compares the exact class, where a dynamic_cast would also accept a derived one. The
    // lookup names are in mixed case to show that case does not matter.
    EXPECT_EQ(typeid(*g), k.type);
    EXPECT_EQ(g->Count(), k.elements);
  }
  // Scales from the base length 5 and the width 1.5.
  auto* mur = dynamic_cast<TGenerator3P*>(lib->FindByName("MUR"));
  EXPECT_DOUBLE_EQ(mur->Scale, 0.2);
  EXPECT_DOUBLE_EQ(mur->Scale3, 1 / 1.5);
  // Elements of the generated kinds, relative to the origin (1, 1).
  TGeneratorImp* znak = lib->FindByName("ZNAK");
  // ZNAK starts at record 2, so its element 0 is the arc, followed by the circle and the line.
  EXPECT_EQ(DynamicType(znak->Element(0)), typeid(TGLuk));
  EXPECT_EQ(DynamicType(znak->Element(1)), typeid(TGOkrag));
  EXPECT_EQ(DynamicType(znak->Element(2)), typeid(TGLinia));
  const auto* line = dynamic_cast<const TGLinia*>(lib->FindByName("PLOT")->Element(0));
  EXPECT_EQ(line->Point1(), (TPointRec{0, 0, 0}));
  // The origin is subtracted from both ends: (1, 6) less (1, 1) gives (0, 5). The circle's centre
  // (1.5, 3) becomes (0.5, 2) in the same way.
  EXPECT_EQ(line->Point2(), (TPointRec{0, 5, 0}));
  const auto* circle = dynamic_cast<const TGOkrag*>(znak->Element(1));
  EXPECT_EQ(circle->Centre, (TPointRec{0.5, 2, 0}));

  platform::TStrings strings;
  lib->FillStrings(strings);
  ASSERT_EQ(strings.Count(), static_cast<int>(expected.size()));
  EXPECT_EQ(strings.ToVector(), expected);
  // The object beside each name is the library's own generator and not a copy, so the list must
  // not be used after the library is gone.
  EXPECT_EQ(strings.Objects(0), static_cast<void*>(lib->FindByName(expected[0])));
}

TEST_F(GeneratorLibraryTest, UnusableFileIsShownOnceAndLeavesTheBuiltInGenerators) {
  const std::string good = GenFile({Header("PLOT", kGenType2P)}, Element(0, 0, 0, 1, 0, kElemLine));
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    std::string message;
  };
  const std::string path = folder / "k1g.gen";
  // The damaged cases are cut or patched from a good file: 46 bytes end inside the first header,
  // two replaced bytes spoil the table offset, and 3 bytes do not even fill the 6 that precede the
  // headers.
  const Case cases[] = {
      {"Missing", "", "Brak pliku z generatorami:" + path},
      {"WrongMagic", GenFile({Header("PLOT", kGenType2P)}, Element(0, 0, 0, 1, 0, kElemLine), 0x2310),
       "Błędny plik definicji generatorów:" + path},
      {"HeadersBeyondTheEnd", good.substr(0, 6 + 40), "Błędny plik definicji generatorów:" + path},
      {"TableOffsetBeyondTheEnd", good.substr(0, 4) + std::string("\xFF\x7F", 2) + good.substr(6),
       "Błędny plik definicji generatorów:" + path},
      {"ShorterThanItsHeader", good.substr(0, 3), "Błędny plik definicji generatorów:" + path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    // The file of the previous case is removed, so that a case without bytes really finds none.
    std::remove(path.c_str());
    const auto lib = c.bytes.empty() ? TGeneratorManager::CreateFromFile(path) : Load(c.bytes);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_EQ(Names(*lib), kBuiltIns);
  }

  // The disk fails while the file is read.
  messages.clear();
  folder.Put("k1g.gen", good);
  std::unique_ptr<TGeneratorManager> lib;
  {
    // The file on disk is the good one, so the refusal can only come from the failed read. The
    // block ends the fault before the checks that follow.
    platform::FaultScope fault({platform::FaultOp::Read, 1, false, "k1g.gen"});
    lib = TGeneratorManager::CreateFromFile(path);
    EXPECT_TRUE(platform::FaultStruck());
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Błędny plik definicji generatorów:" + path);
  EXPECT_EQ(Names(*lib), kBuiltIns);
}

TEST_F(GeneratorLibraryTest, BadGeneratorIsSkippedNamedAndTheOthersKept) {
  const std::string table = Element(0, 0, 0, 1, 0, kElemLine) + Element(0, 0, 0, 2, 0, kElemLine);
  struct Case {
    const char* name;
    std::string header;
    std::string elements;
    const char* message;
  };
  // The length is measured along Y and the width along X. ZeroLength has its base end at (4, 1), 3
  // away from the origin but 1 - 1 = 0 in Y; ZeroWidth has its width point at (1, 3), which is 0
  // in X. In HugeFirst, First + Count exceeds a signed 32-bit integer, so a range check that added
  // them in 32 bits would overflow.
  const Case cases[] = {
      {"RangeBeyondTheTable", Header("ZLY", kGenType2P, 2, 2), table,
       "Błędny zakres elementów definicji generatora ZLY"},
      {"RangeBeforeTheTable", Header("ZLY", kGenType2P, 0, 1), table,
       "Błędny zakres elementów definicji generatora ZLY"},
      {"NegativeCount", Header("ZLY", kGenType2P, 1, -1), table, "Błędny zakres elementów definicji generatora ZLY"},
      {"HugeFirst", Header("ZLY", kGenType2P, 0x7FFFFFFF, 0x7FFF), table,
       "Błędny zakres elementów definicji generatora ZLY"},
      {"ZeroLength", GeneratorHeader("ZLY", 1, 1, kGenTypeStretched, {1, 1}, {4, 1}, {2, 1}), table,
       "Zerowa długość bazy definicji generatora ZLY"},
      {"ZeroLengthTwoPoint", GeneratorHeader("ZLY", 1, 1, kGenType2P, {1, 1}, {1, 1}, {2, 1}), table,
       "Zerowa długość bazy definicji generatora ZLY"},
      {"ZeroWidth", GeneratorHeader("ZLY", 1, 1, kGenType3P, {1, 1}, {1, 5}, {1, 3}), table,
       "Zerowa szerokość definicji generatora ZLY"},
      {"UnknownElementType", Header("ZLY", kGenType1P, 3, 1), table + Element(0, 0, 1, 1, 0, 8),
       "TGeneratorImp.LDInitObj: invalid type"},
      {"FarAwayElement", Header("ZLY", kGenType1P, 3, 1), table + Element(0, 0, 1e9, 1, 0, kElemLine),
       "Błędne współrzędne definicji generatora ZLY"},
      {"FarAwayOrigin", GeneratorHeader("ZLY", 1, 1, kGenType1P, {1e30, 1}, {1, 5}, {2, 1}), table,
       "Błędne współrzędne definicji generatora ZLY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    // The bad header stands between two good ones, so finding PO proves that the load goes on
    // after a refusal and still gives the next generator its own range.
    const auto lib = Load(GenFile({Header("PRZED", kGenType2P, 1, 1), c.header, Header("PO", kGenType2P, 2, 1)},
                                  c.elements));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_EQ(lib->FindByName("ZLY"), nullptr);
    ASSERT_NE(lib->FindByName("PRZED"), nullptr);
    ASSERT_NE(lib->FindByName("PO"), nullptr);
    EXPECT_EQ(lib->FindByName("PO")->Count(), 1);
    EXPECT_EQ(lib->Generators.size(), kBuiltIns.size() + 2);
  }
}

TEST_F(GeneratorLibraryTest, ProblemsOfOneLoadAreShownTogether) {
  std::vector<std::string> headers;
  // The range starts at element 5 of a table of two, so all twelve are refused. The first ten, Z0
  // to Z9, are named and the other 12 - 10 = 2 are only counted; the dropped second ZNAK is not
  // among them, or the count would be 3.
  for (int i = 0; i < 12; ++i) headers.push_back(Header("Z" + std::to_string(i), kGenType2P, 5, 1));
  headers.push_back(Header("ZNAK", kGenType2P, 1, 1));
  // The first generator of a name stays.
  headers.push_back(Header("ZNAK", kGenType2P, 1, 2));
  const auto lib = Load(GenFile(headers, Element(0, 0, 0, 1, 0, kElemLine) + Element(0, 0, 0, 1, 0, kElemLine)));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("generatora Z0\n"), std::string::npos);
  EXPECT_NE(messages[0].find("generatora Z9\n(i jeszcze 2)"), std::string::npos);
  // The first ZNAK has one element and the second two, so the count tells which of them stayed.
  EXPECT_EQ(lib->FindByName("ZNAK")->Count(), 1);
}

TEST_F(GeneratorLibraryTest, ElementsBeyondTheLoadBoundSkipTheirGenerators) {
  // Every header may name the same records again: the load stops making
  // elements at its bound, whatever the file's size.
  std::vector<std::string> headers;
  // Five generators ask for 150000 elements in total. Three fit with 90000, and a fourth would
  // make 120000, so the test holds for a bound from 90000 to just under 120000. A bound moved
  // outside that range needs new numbers here.
  const int each = 30000;
  for (int i = 0; i < 5; ++i) headers.push_back(Header("G" + std::to_string(i), kGenType1P, 1, each));
  std::string table;
  for (int i = 0; i < each; ++i) table += Element(0, 0, 0, 1, 0, kElemLine);
  const auto lib = Load(GenFile(headers, table));
  EXPECT_EQ(lib->Generators.size(), kBuiltIns.size() + 3);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("G3"), std::string::npos);
  EXPECT_NE(messages[0].find("G4"), std::string::npos);
}

TEST_F(GeneratorLibraryTest, ProgramLibraryIsRetiredByAChangedFileNameWhileAToolKeepsItsGenerator) {
  const std::string first = folder.Put("a.gen", GenFile({Header("PIERWSZY", kGenType2P)}, Element(0, 0, 0, 1, 0, kElemLine)));
  const std::string second = folder.Put("b.gen", GenFile({Header("DRUGI", kGenType2P)}, Element(0, 0, 0, 1, 0, kElemLine)));
  UseSettings(first);
  TGeneratorManager& lib = GeneratorManager();
  EXPECT_EQ(&GeneratorManager(), &lib);
  TGeneratorImp* held = lib.FindByName("pierwszy");  // what a running tool holds
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(SymbolLineManagerCfg().SubscriptionCount(), 1);

  SymbolLineManagerCfg().GeneratorFile = second;
  SymbolLineManagerCfg().NotifyChanged();
  // The retired library has given up its subscription, and the new one is not built until the next
  // call of GeneratorManager().
  EXPECT_EQ(SymbolLineManagerCfg().SubscriptionCount(), 0);
  TGeneratorManager& next = GeneratorManager();
  EXPECT_NE(&next, &lib);
  EXPECT_NE(next.FindByName("DRUGI"), nullptr);
  EXPECT_EQ(next.FindByName("PIERWSZY"), nullptr);
  // The new library keeps the old one alive through Previous. Without that link the pointer held
  // by a running tool would dangle after the change.
  EXPECT_EQ(next.Previous.get(), &lib);
  EXPECT_EQ(held->Name, "PIERWSZY");
  EXPECT_EQ(held->Count(), 1);
  EXPECT_EQ(SymbolLineManagerCfg().SubscriptionCount(), 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(GeneratorLibraryTest, ProgramLibraryWithABadFileIsBuiltOnceWithTheBuiltInOnes) {
  UseSettings(folder.Put("zly.gen", std::string("\x10\x23\0\0\6\0", 6)));
  TGeneratorManager& lib = GeneratorManager();
  EXPECT_EQ(Names(lib), kBuiltIns);
  EXPECT_EQ(&GeneratorManager(), &lib);
  // Two calls but one message: the library is kept even though its file was refused, so the second
  // call does not read the file again.
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(GeneratorLibraryTest, FileNameWithoutFolderIsInTheProgramFolder) {
  UseSettings("k1g.gen");
  EXPECT_EQ(GeneratorFileName(), platform::JoinPath(platform::ProgramFolder(), "k1g.gen"));
}

TEST_F(GeneratorLibraryTest, ActivityMenuFindsGeneratorsAndGivesThemTheirSpacing) {
  UseSettings(folder.Put("a.gen", GenFile({Header("PLOT", kGenType2P)}, Element(0, 0, 0, 1, 0, kElemLine))));
  // The presets find generators by name through this lookup, so it is registered before the first
  // FillLinePresets. TearDown clears it again.
  RegisterGeneratorLookup();
  const auto bit = [](TActivityParam P) { return ActivityBit(P); };
  TActivityRecord item;
  TLinePresets p;

  item.Generator = "schody";
  item.Odstep = 1.5f;
  // Only fields whose bit is set are taken from the item. The spacing is written into the
  // library's shared generator, so it outlasts this call; that is why the later 3.0 without its
  // bit leaves 1.5 in place.
  FillLinePresets(p, bit(apGenerator) | bit(apOdstep), item);
  auto* schody = dynamic_cast<TSchodyGenerator*>(p.Generator);
  ASSERT_NE(schody, nullptr);
  EXPECT_EQ(schody->Spacing, 1.5);

  // Without the spacing the generator keeps its own.
  item.Odstep = 3.0f;
  FillLinePresets(p, bit(apGenerator), item);
  EXPECT_EQ(schody->Spacing, 1.5);

  item.Generator = "plot";
  // The spacing bit is set for a generator that has no spacing; the generator is still found and
  // handed over.
  FillLinePresets(p, bit(apGenerator) | bit(apOdstep), item);
  EXPECT_EQ(p.Generator, GeneratorManager().FindByName("PLOT"));
  item.Generator = "brak";
  FillLinePresets(p, bit(apGenerator), item);
  // An unknown name clears the pointer left from PLOT, so presets do not carry over the generator
  // of the previous item.
  EXPECT_EQ(p.Generator, nullptr);
}

}  // namespace
