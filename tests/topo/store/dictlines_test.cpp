// The dictionary lines of an objects database: one table of lines per file,
// and the readers' errors over files on disk.
#include "topo/store/dictlines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// A description record from its interesting fields.
TRecDescrC Descr(std::string Code, std::uint16_t Flags, std::string Description, std::string BaseType,
                 std::uint8_t Volume = 0, std::uint8_t Rights = 0, std::uint8_t FieldType = 0,
                 std::array<std::string, 3> Names = {}) {
  // Fields left out stay zero or empty, which is also what a line that stops early gives: "ABC",8
  // yields flags 8, no description and the base type "~".
  TRecDescrC r;
  r.Code = std::move(Code);
  r.KindFlags = Flags;
  r.Description = std::move(Description);
  r.BaseType = std::move(BaseType);
  r.VolumeKind = Volume;
  r.Rights = Rights;
  r.FieldType = FieldType;
  r.ValueNames = std::move(Names);
  return r;
}

// A line of exactly Length code-page characters: a description padded with
// Pad (a one-byte character in the code page, possibly two in UTF-8).
std::string LineOfLength(std::size_t Length, const std::string& Pad) {
  // The head is 9 characters and the closing quote one more, so Length 255 gets 245 pads. With "ż"
  // that is 500 bytes of UTF-8 but still 255 characters. Pad must not be empty, or the loop would
  // not end, and a Length under 10 still gives 10 characters.
  const std::string head = "\"ABC\",1,\"";
  std::string line = head;
  while (platform::Cp1250Length(line) + 1 < Length) line += Pad;
  return line + "\"";
}

TEST(DescriptionLine, TableOfLines) {
  // A code is upper-cased and cut to 11 characters, a base type becomes "~" and its first three
  // letters in upper case. A missing field takes its default, but a field that is present and
  // malformed refuses the whole line. Text behind the twelfth field is not checked, so even an
  // open quote there passes.
  struct Case {
    const char* Name;
    std::string Line;
    bool Ok;
    // An empty expected Code means that only the acceptance of the line is compared, as in the
    // rows about length.
    TRecDescrC Expected;
  } cases[] = {
      {"plain area code", R"("ABC",3,"Budynek","",0,0,0,1,0,"","","")", true, Descr("ABC", 3, "Budynek", "~", 0, 1)},
      {"base type upper-cased", R"("abc",3,"Budynek","xy",0,0,0,1,0,"","","")", true,
       Descr("ABC", 3, "Budynek", "~XY", 0, 1)},
      {"base type of five letters", R"("ABC",3,"B","abcde",0,0,0,1,0,"","","")", true, Descr("ABC", 3, "B", "~ABC", 0, 1)},
      {"fewer than twelve fields", R"("ABC",8)", true, Descr("ABC", 8, "", "~")},
      {"code of 14 characters", R"("abcdefghijklmn",0)", true, Descr("ABCDEFGHIJK", 0, "", "~")},
      {"Polish code cut in code-page bytes", R"("żółwiowatyąę",0)", true, Descr("ŻÓŁWIOWATYĄ", 0, "", "~")},
      {"quotes kept in a field", R"("ABC",1,"opis ""x"", y")", true, Descr("ABC", 1, R"(opis ""x"", y)", "~")},
      {"runs of separators", "\"ABC\" ,, 2 ,\t\"d\"", true, Descr("ABC", 2, "d", "~")},
      {"every field", R"("KUB",2,"Kubatura","bud",0,0,1,16,3,"wys","szer","dł")", true,
       Descr("KUB", 2, "Kubatura", "~BUD", 1, 16, 3, {"wys", "szer", "dł"})},
      {"fields after the twelfth", R"("A",0,"","",0,0,0,1,0,"","","",x,"y)", true, Descr("A", 0, "", "~", 0, 1)},
      {"code without quotes", R"(ABC,3)", false, {}},
      {"number that is no number", R"("ABC",x)", false, {}},
      {"byte over 255", R"("ABC",256)", false, {}},
      {"negative byte", R"("ABC",-1)", false, {}},
      {"text field half quoted", R"("ABC",1,"opis)", false, {}},
      {"line ending inside quotes", R"("ABC",1,"a b)", false, {}},
      {"quoted number", R"("ABC","3")", false, {}},
      {"255 characters", LineOfLength(255, "x"), true, {}},
      {"255 characters of Polish letters", LineOfLength(255, "ż"), true, {}},
      {"256 characters", LineOfLength(256, "x"), false, {}},
  };
  for (const Case& c : cases) {
    TRecDescrC rec;
    // The old code must be replaced by the parser; a record left as it was would fail the
    // comparison.
    rec.Code = "stale";
    EXPECT_EQ(ParseDescriptionLine(c.Line, rec), c.Ok) << c.Name;
    if (c.Ok && !c.Expected.Code.empty()) EXPECT_EQ(rec, c.Expected) << c.Name;
  }
  // The longest line's description is cut to its field.
  TRecDescrC rec;
  ASSERT_TRUE(ParseDescriptionLine(LineOfLength(255, "ż"), rec));
  // The line offers 245 letters of two UTF-8 bytes each. The width counts code-page characters, so
  // a cut made by bytes would leave the description too short.
  EXPECT_EQ(platform::Cp1250Length(rec.Description), kDescriptionWidth);
}

TEST(LayerLabelLine, TableOfLines) {
  // The copy has no bounds check, so Numbers must fit the record's label array; the longest list
  // passed here has fifty. Count follows from the list, so the two cannot disagree.
  auto labels = [](std::uint16_t Layer, std::uint8_t Sublayer, std::vector<std::uint8_t> Numbers) {
    TRecCodeC r;
    r.Code = "ABC";
    r.Layer = Layer;
    r.Sublayer = Sublayer;
    r.Count = static_cast<std::uint8_t>(Numbers.size());
    std::copy(Numbers.begin(), Numbers.end(), r.Labels.begin());
    return r;
  };
  // The line gets 51 labels and the expected list only the first 50. At 153 characters it stays
  // well below the length that is refused, so the row tests the number of labels alone.
  std::string many = "\"ABC\",1,2";
  std::vector<std::uint8_t> fifty;
  for (int i = 1; i <= 51; ++i) {
    many += "," + std::to_string(i);
    if (i <= 50) fifty.push_back(static_cast<std::uint8_t>(i));
  }
  // The layer wraps instead of being refused: 65541 is 65536 + 5 and reads as 5. A label of 300
  // does refuse the line. In the last row 247 commas after 9 characters make exactly 256.
  struct Case {
    const char* Name;
    std::string Line;
    bool Ok;
    TRecCodeC Expected;
  } cases[] = {
      {"three labels fields", R"("abc",5,2,1,3)", true, labels(5, 2, {1, 3})},
      {"code and layer only", R"("ABC",5)", true, labels(5, 0, {})},
      {"layer's low 16 bits", R"("ABC",65541,1)", true, labels(5, 1, {})},
      {"fifty labels, the 51st ignored", many, true, labels(1, 2, fifty)},
      {"code alone", R"("ABC")", false, {}},
      {"label over 255", R"("ABC",5,2,300)", false, {}},
      {"layer no number", R"("ABC",L5)", false, {}},
      {"256 characters", "\"ABC\",1,2" + std::string(247, ','), false, {}},
  };
  for (const Case& c : cases) {
    TRecCodeC rec;
    EXPECT_EQ(ParseLayerLabelLine(c.Line, rec), c.Ok) << c.Name;
    if (c.Ok) EXPECT_EQ(rec, c.Expected) << c.Name;
  }
}

TEST(LabelCodeLine, TableOfLines) {
  auto label = [](std::uint8_t Number, std::string Code, std::string Descr, std::uint16_t Priority, std::uint8_t Type) {
    return TRecCodeAttrC{"ABC", Number, std::move(Code), std::move(Descr), Priority, Type};
  };
  // Three fields are the least a line may have. Description, priority and type may be absent and
  // then read empty or 0, but a priority that is present and no number refuses the line. The label
  // code is upper-cased, the description keeps its case.
  struct Case {
    const char* Name;
    std::string Line;
    bool Ok;
    TRecCodeAttrC Expected;
  } cases[] = {
      {"every field", R"("abc",2,"wys","Wysokość",3,1)", true, label(2, "WYS", "Wysokość", 3, 1)},
      {"three fields", R"("ABC",1,"ą")", true, label(1, "Ą", "", 0, 0)},
      {"label code cut to three", R"("ABC",1,"abcd","d")", true, label(1, "ABC", "d", 0, 0)},
      {"fields after the sixth", R"("ABC",1,"X","d",5,4,x,"y)", true, label(1, "X", "d", 5, 4)},
      {"two fields", R"("ABC",1)", false, {}},
      {"label code unquoted", R"("ABC",1,X)", false, {}},
      {"priority no number", R"("ABC",1,"X","d",p)", false, {}},
  };
  for (const Case& c : cases) {
    TRecCodeAttrC rec;
    EXPECT_EQ(ParseLabelCodeLine(c.Line, rec), c.Ok) << c.Name;
    if (c.Ok) EXPECT_EQ(rec, c.Expected) << c.Name;
  }
}

TEST(InterfaceLine, TableOfLines) {
  // No line is refused here: a field that is empty or no number falls back to its default, which
  // is -1 for the type. The code is upper-cased except for types 1 and 5. Splitting ignores
  // quotes, so in "C:\prog,x.exe" the rest of the path becomes the type field and reads -1, while
  // the 0 moves to the fourth field, which this table does not compare.
  struct Case {
    const char* Name;
    std::string Line;
    std::string Code, Program;
    std::int32_t Type;
    int FullId, Modal;
    std::string Font;
    std::int32_t Size, Charset;
  } cases[] = {
      {"defaults", R"("abc","prog",0)", "ABC", "prog", 0, 1, 1, "Courier New", 10, 238},
      {"program path cut at its comma", R"("abc","C:\prog,x.exe",0)", "ABC", "C:\\prog", -1, 1, 1, "Courier New", 10,
       238},
      {"marking code keeps its case", R"("abc","p",1)", "abc", "p", 1, 1, 1, "Courier New", 10, 238},
      {"hatching code keeps its case", R"("~bud","p",5)", "~bud", "p", 5, 1, 1, "Courier New", 10, 238},
      {"every field", R"("~abc","p.so",3,0,0,0,"Arial",12,204)", "~ABC", "p.so", 3, 0, 0, "Arial", 12, 204},
      {"no numbers", R"("a","p",x,0,y,z,,s,c)", "A", "p", -1, 1, 1, "Courier New", 10, 238},
      {"unquoted fields", "b,p q,4,,0,1,Times,8,0", "B", "p q", 4, 0, 1, "Times", 8, 0},
  };
  for (const Case& c : cases) {
    TInterfaceODescr e;
    ParseInterfaceFields(SplitInterfaceLine(c.Line), e);
    EXPECT_EQ(e.Code, c.Code) << c.Name;
    EXPECT_EQ(e.Program, c.Program) << c.Name;
    EXPECT_EQ(e.Type, c.Type) << c.Name;
    EXPECT_EQ(e.FullId, c.FullId) << c.Name;
    EXPECT_EQ(e.Modal, c.Modal) << c.Name;
    EXPECT_EQ(e.FontName, c.Font) << c.Name;
    EXPECT_EQ(e.FontSize, c.Size) << c.Name;
    EXPECT_EQ(e.Charset, c.Charset) << c.Name;
    // Parsing leaves the library unset; ReadInterfaceFile attaches it later to lines of type 6.
    EXPECT_EQ(e.Dll, nullptr) << c.Name;
  }
  // A short line is filled up to nine fields, the number the "every field" row uses, while a
  // longer one keeps its extra fields.
  EXPECT_EQ(SplitInterfaceLine("a").size(), 9u);
  EXPECT_EQ(SplitInterfaceLine("1,2,3,4,5,6,7,8,9,10").size(), 10u);
}

// The dictionary files on disk, with the messages a reader shows.
class DictionaryFiles : public ::testing::Test {
 protected:
  // The slash at the end is needed because the file name is appended directly.
  std::string Dir() const { return folder_.Path() + "/"; }
  void Put(const std::string& Name, const std::string& Utf8) { folder_.Put(Name, platform::Utf8ToCp1250(Utf8)); }
  // The caption and flags are checked inside the hook, so a test only has to compare the texts.
  // The hook keeps a pointer to the fixture and must not outlive it.
  TBaseMessageBox Hook() {
    return [this](const std::string& Text, const std::string& Caption, unsigned Flags) {
      messages_.push_back(Text);
      EXPECT_EQ(Caption, "");
      EXPECT_EQ(Flags, platform::MB_OK | platform::MB_ICONERROR);
      return platform::IDOK;
    };
  }
  ScratchFolder folder_;
  std::vector<std::string> messages_;
};

TEST_F(DictionaryFiles, DescriptionsReadInCodePageWithBlankLinesSkipped) {
  // The blanks before "BUD" are skipped, and a line of blanks counts as empty, not as a bad line.
  // The Polish letters must survive the way from the code page back to UTF-8 and the upper-casing
  // of the code.
  Put(kDescriptionsFile, "\"łąka\",2,\"Łąka\",\"\"\r\n\r\n   \"BUD\",3,\"Budynek\",\"bud\"\r\n  \r\n");
  std::vector<TRecDescrC> list;
  EXPECT_EQ(ReadDescriptionFile(Dir(), list, Hook()), 0u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], Descr("ŁĄKA", 2, "Łąka", "~"));
  EXPECT_EQ(list[1], Descr("BUD", 3, "Budynek", "~BUD"));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DictionaryFiles, MissingAndBadFiles) {
  // The lists start with an entry each, so that finding them empty proves the readers clear them
  // even when there is no file.
  std::vector<TRecDescrC> descr{Descr("OLD", 0, "", "~")};
  std::vector<TRecCodeC> layer(1);
  std::vector<TRecCodeAttrC> attr(1);
  // Missing: descriptions refused without a message, the others empty.
  EXPECT_EQ(ReadDescriptionFile(Dir(), descr, Hook()), kDictErrorNoDescriptions);
  EXPECT_EQ(ReadLayerLabelFile(Dir(), layer, Hook()), 0u);
  EXPECT_EQ(ReadLabelCodeFile(Dir(), attr, Hook()), 0u);
  EXPECT_TRUE(descr.empty() && layer.empty() && attr.empty());
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(ReadInterfaceLines(Dir() + kInterfacesFile).empty());

  // A bad line in each: the message names the file, the error word is 12099.
  Put(kDescriptionsFile, "\"A\",1\r\n\"B\",x\r\n");
  // Each file starts with a good line, so the empty lists at the end show that one bad line
  // discards what was read before it. Here "B" lacks its layer.
  Put(kLayerLabelsFile, "\"A\",1\r\n\"B\"\r\n");
  // The second line has six valid fields and fails by length alone: 18 characters and 240 commas
  // make 258.
  Put(kLabelCodesFile, "\"A\",1,\"X\"\r\n\"B\",1,\"X\",\"d\",1,0," + std::string(240, ',') + "\r\n");
  EXPECT_EQ(ReadDescriptionFile(Dir(), descr, Hook()), kDictErrorBadLine);
  EXPECT_EQ(ReadLayerLabelFile(Dir(), layer, Hook()), kDictErrorBadLine);
  EXPECT_EQ(ReadLabelCodeFile(Dir(), attr, Hook()), kDictErrorBadLine);
  // The messages are never cleared, so this also shows one message per bad file, in the order of
  // the calls.
  EXPECT_EQ(messages_, (std::vector<std::string>{"Błąd w pliku: " + Dir() + kDescriptionsFile,
                                                  "Błąd w pliku: " + Dir() + kLayerLabelsFile,
                                                  "Błąd w pliku: " + Dir() + kLabelCodesFile}));
  EXPECT_TRUE(descr.empty() && layer.empty() && attr.empty());
}

TEST_F(DictionaryFiles, InterfaceDirectoryAndLines) {
  // An empty setting falls back to the database's own directory; a given one gets a closing slash
  // only when it has none.
  EXPECT_EQ(InterfaceDirectory("/kat/", ""), "/kat/");
  EXPECT_EQ(InterfaceDirectory("/kat/", "/interf"), "/interf/");
  EXPECT_EQ(InterfaceDirectory("/kat/", "/interf/"), "/interf/");
  Put(kInterfacesFile, "\"A\",\"p\",0\r\n\r\n  \"B\",\"q\",1\r\n");
  // Lines come back without leading blanks and without the empty ones, but with their quotes,
  // since splitting into fields is a separate step.
  EXPECT_EQ(ReadInterfaceLines(Dir() + kInterfacesFile),
            (std::vector<std::string>{"\"A\",\"p\",0", "\"B\",\"q\",1"}));
}

}  // namespace
