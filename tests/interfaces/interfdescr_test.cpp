// The two interface sections of the settings file: reading with the fields'
// defaults, writing back, and a restart in between.
#include "interfaces/interfdescr.h"

#include <gtest/gtest.h>

#include <string>

#include "common/scratch_folder.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"

namespace {

// A settings file holding text (UTF-8 here, code page 1250 on disk).
std::string PutIni(const ScratchFolder& folder, const std::string& text) {
  return folder.Put("tolvika.ini", platform::Utf8ToCp1250(text));
}

// One row of the table: Value is the text after "1=" in the settings file, and the other members
// are what the descriptor must hold once that text is read.
struct QueryCase {
  const char* Value;
  std::int32_t ItemKind;
  const char* Name;
  const char* Program;
  // Falls back to 1 when the field is missing or is no number, as with "x" in "1,A,a,x,y".
  std::int32_t Option;
  // A missing field or one that is no number gives true. A number is cut to its low byte first:
  // 256 is 0x100, whose low byte is 0, so it gives false, while 3 gives true.
  bool Wait;
  const char* FontName;
  std::int32_t FontSize;
  std::int32_t FontCharset;
  const char* LayerName;
  // For kind 3 a missing or empty number gives -1, because 0 is not the mark for "all sublayers"
  // there. For other kinds it stays 0, whatever the line holds.
  std::int32_t SublayerNo;
};

TEST(InterfaceSections, QueryLinesTakeTheDefaultsOfMissingAndBadFields) {
  // The fields fall back one by one, not as a group: in "2,Punkty,pkt,4,1,,duży,0" the empty font
  // becomes Courier New and "duży" becomes size 10, but the charset 0 is a valid number and is
  // kept instead of turning into 238.
  const QueryCase cases[] = {
      // Only item kind, name and program.
      {"1,Ewidencja,/opt/ew/ew", 1, "Ewidencja", "/opt/ew/ew", 1, true, "Courier New", 10, 238, "", 0},
      // An empty font field, a font size that is no number.
      {"2,Punkty,pkt,4,1,,duży,0", 2, "Punkty", "pkt", 4, true, "Courier New", 10, 0, "", 0},
      // Wait is true when the low byte of the number is not zero.
      {"1,A,a,1,256", 1, "A", "a", 1, false, "Courier New", 10, 238, "", 0},
      {"1,A,a,1,0", 1, "A", "a", 1, false, "Courier New", 10, 238, "", 0},
      {"1,A,a,1,3", 1, "A", "a", 1, true, "Courier New", 10, 238, "", 0},
      {"1,A,a,x,y", 1, "A", "a", 1, true, "Courier New", 10, 238, "", 0},
      // Blanks are kept in the texts.
      {"1, Z odstępem ,prog", 1, " Z odstępem ", "prog", 1, true, "Courier New", 10, 238, "", 0},
      // A kind that is no number is 0; layer fields are read for kind 3 only.
      {"x,Zła,z,1,1,Arial,12,0,Drogi,4", 0, "Zła", "z", 1, true, "Arial", 12, 0, "", 0},
      {"1,Działki,d,1,1,Arial,12,0,Drogi,4", 1, "Działki", "d", 1, true, "Arial", 12, 0, "", 0},
      {"3,Teksty,t,2,0,Arial,9,238,Drogi,4", 3, "Teksty", "t", 2, false, "Arial", 9, 238, "Drogi", 4},
      // Kind 3 without a sublayer number: every layer below the node.
      {"3,Teksty,t,2,0,Arial,9,238,Drogi", 3, "Teksty", "t", 2, false, "Arial", 9, 238, "Drogi", -1},
      {"3,Teksty,t,2,0,Arial,9,238,Drogi,", 3, "Teksty", "t", 2, false, "Arial", 9, 238, "Drogi", -1},
      {"3,Teksty,t", 3, "Teksty", "t", 1, true, "Courier New", 10, 238, "", -1},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.Value);
    // A new folder for each row, so that a row never reads the settings file of the row before it.
    ScratchFolder folder;
    platform::TIniFile ini(PutIni(folder, std::string("[Interfejsy pytające]\r\n1=") + c.Value + "\r\n"));
    TInterfaceQList query;
    TInterfaceList other;
    ReadInterfaceSections(ini, query, other);
    ASSERT_EQ(query.size(), 1u);
    // The file has no section for the other interfaces, and a missing section must read as an
    // empty list.
    EXPECT_TRUE(other.empty());
    const TInterfaceQDescr& d = *query[0];
    EXPECT_EQ(d.ItemKind, c.ItemKind);
    EXPECT_EQ(d.Name, c.Name);
    EXPECT_EQ(d.Program, c.Program);
    EXPECT_EQ(d.Option, c.Option);
    EXPECT_EQ(d.Wait, c.Wait);
    EXPECT_EQ(d.FontName, c.FontName);
    EXPECT_EQ(d.FontSize, c.FontSize);
    EXPECT_EQ(d.FontCharset, c.FontCharset);
    EXPECT_EQ(d.LayerName, c.LayerName);
    EXPECT_EQ(d.SublayerNo, c.SublayerNo);
    // The first number of a query line goes to ItemKind. Kind, the field the other interfaces use,
    // must stay 0 even for a line that starts with 3.
    EXPECT_EQ(d.Kind, 0);
  }
}

// A flag is true only for the text "1" itself: " 1", "01" and "2" all read as false, unlike the
// Wait field of the query lines, which is taken as a number. A kind that is no number gives 0 and
// a missing program gives an empty text.
TEST(InterfaceSections, OtherLinesTakeFlagsOnlyFromAnExactOne) {
  struct Case {
    const char* Value;
    std::int32_t Kind;
    const char* Name;
    const char* Program;
    bool Filter;
    bool Choose;
  } cases[] = {
      {"3,Kopia,/opt/kopia,0,0", 3, "Kopia", "/opt/kopia", false, false},
      {"6,Szukaj,s,1,1", 6, "Szukaj", "s", true, true},
      {"6,Szukaj,s, 1,2", 6, "Szukaj", "s", false, false},
      {"6,Szukaj,s,01,1 ", 6, "Szukaj", "s", false, true},  // the file trims the line's end
      {"siedem,Zwrot", 0, "Zwrot", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    ScratchFolder folder;
    // The key is 7 on purpose: a line is found whatever its key, not by counting up from 1.
    platform::TIniFile ini(PutIni(
        folder, std::string("[Interfejsy dla okna wyboru, zwrotne i szukające]\r\n7=") + c.Value + "\r\n"));
    TInterfaceQList query;
    TInterfaceList other;
    ReadInterfaceSections(ini, query, other);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_TRUE(query.empty());
    EXPECT_EQ(other[0]->Kind, c.Kind);
    EXPECT_EQ(other[0]->Name, c.Name);
    EXPECT_EQ(other[0]->Program, c.Program);
    EXPECT_EQ(other[0]->FilterParcelAnswers, c.Filter);
    EXPECT_EQ(other[0]->ChooseParcelBase, c.Choose);
  }
}

// Covers a read followed by a write on the same file. Lines whose value is empty or only blanks
// ("a=", "x=   ") give no descriptor, and the write numbers the remaining ones from 1.
TEST(InterfaceSections, EmptyValuesAreSkippedAndKeysAreRewrittenInListOrder) {
  ScratchFolder folder;
  const std::string path = PutIni(folder,
                                  "[Interfejsy pytające]\r\n"
                                  "7=1,Pierwszy,p1\r\n"
                                  "a=\r\n"
                                  "3=2,Drugi,p2,5,0,Arial,8,0\r\n"
                                  "[Inne]\r\nklucz=zostaje\r\n"
                                  "[Interfejsy dla okna wyboru, zwrotne i szukające]\r\n"
                                  "x=   \r\n"
                                  "9=4,Szukający,sz,0,1\r\n");
  TInterfaceQList query;
  TInterfaceList other;
  {
    // The block ends the life of the settings object before the file is compared below.
    platform::TIniFile ini(path);
    query.push_back(std::make_unique<TInterfaceQDescr>());  // replaced by the read
    ReadInterfaceSections(ini, query, other);
    ASSERT_EQ(query.size(), 2u);
    ASSERT_EQ(other.size(), 1u);
    // The list follows the order of the lines, not of the key numbers: key 7 stands above key 3 in
    // the file, so its entry comes first and is written back as key 1.
    EXPECT_EQ(query[0]->Name, "Pierwszy");
    EXPECT_EQ(query[1]->Name, "Drugi");
    WriteInterfaceSections(ini, query, other);
    ini.UpdateFile();
  }
  // Both sections are erased and added anew, which puts them behind [Inne], whose own line must
  // survive. Defaults are written out in full: "1,Pierwszy,p1" comes back with option 1, wait 1
  // and the font fields. Kinds 1 and 2 end at the charset, with no layer fields.
  EXPECT_EQ(platform::Cp1250ToUtf8(ScratchFolder::Get(path)),
            "[Inne]\r\nklucz=zostaje\r\n\r\n"
            "[Interfejsy pytające]\r\n"
            "1=1,Pierwszy,p1,1,1,Courier New,10,238\r\n"
            "2=2,Drugi,p2,5,0,Arial,8,0\r\n\r\n"
            "[Interfejsy dla okna wyboru, zwrotne i szukające]\r\n"
            "1=4,Szukający,sz,0,1\r\n");
}

TEST(InterfaceSections, EveryFieldSurvivesARestart) {
  ScratchFolder folder;
  // The file does not exist yet; the write below has to create it.
  const std::string path = folder / "tolvika.ini";
  TInterfaceQList query;
  TInterfaceList other;
  // Nearly all values here differ from the defaults, so a field lost on the way would come back as
  // its default and fail the comparison.
  auto kind3 = std::make_unique<TInterfaceQDescr>();
  kind3->ItemKind = 3;
  kind3->Name = "Opisy ulic";
  kind3->Program = "/opt/ulice/ulice";
  kind3->Option = 7;
  kind3->Wait = false;
  kind3->FontName = "Liberation Mono";
  kind3->FontSize = 11;
  kind3->FontCharset = 0;
  kind3->LayerName = "Ulice\\Nazwy";
  kind3->SublayerNo = 2;
  query.push_back(std::move(kind3));
  // ItemKind is left alone and is written as 1, the default of a new descriptor. The empty program
  // still takes its place between two commas, or the fields after it would shift.
  auto kind1 = std::make_unique<TInterfaceQDescr>();
  kind1->Name = "Działki";
  kind1->LayerName = "nie zapisywana";  // only kind 3 writes its layer
  kind1->SublayerNo = 5;
  query.push_back(std::move(kind1));
  auto search = std::make_unique<TInterfaceDescr>();
  // The kinds are bits that can be joined; these two together are stored as 6.
  search->Kind = TInterfaceDescr::kReturn | TInterfaceDescr::kSearch;
  search->Name = "Zwrotny";
  search->Program = "zw";
  search->ChooseParcelBase = true;
  other.push_back(std::move(search));
  {
    platform::TIniFile ini(path);
    WriteInterfaceSections(ini, query, other);
    ini.UpdateFile();
  }
  // A second settings object stands for the restart: it knows only what UpdateFile() put on disk.
  platform::TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Interfejsy pytające", "1", ""),
            "3,Opisy ulic,/opt/ulice/ulice,7,0,Liberation Mono,11,0,Ulice\\Nazwy,2");
  EXPECT_EQ(ini.ReadString("Interfejsy pytające", "2", ""), "1,Działki,,1,1,Courier New,10,238");
  TInterfaceQList query2;
  TInterfaceList other2;
  ReadInterfaceSections(ini, query2, other2);
  ASSERT_EQ(query2.size(), 2u);
  ASSERT_EQ(other2.size(), 1u);
  const TInterfaceQDescr& a = *query2[0];
  EXPECT_EQ(a.ItemKind, 3);
  EXPECT_EQ(a.Name, "Opisy ulic");
  EXPECT_EQ(a.Program, "/opt/ulice/ulice");
  EXPECT_EQ(a.Option, 7);
  EXPECT_FALSE(a.Wait);
  EXPECT_EQ(a.FontName, "Liberation Mono");
  EXPECT_EQ(a.FontSize, 11);
  EXPECT_EQ(a.FontCharset, 0);
  EXPECT_EQ(a.LayerName, "Ulice\\Nazwy");
  EXPECT_EQ(a.SublayerNo, 2);
  // The layer set on this descriptor was not written, so it reads back as empty with sublayer 0.
  EXPECT_EQ(query2[1]->LayerName, "");
  EXPECT_EQ(query2[1]->SublayerNo, 0);
  EXPECT_EQ(other2[0]->Kind, 6);
  EXPECT_FALSE(other2[0]->FilterParcelAnswers);
  EXPECT_TRUE(other2[0]->ChooseParcelBase);
}

// Writing empty lists removes the section headers along with the old lines. As the file held
// nothing else, no byte is left.
TEST(InterfaceSections, AnEmptyListLeavesNoSectionBehind) {
  ScratchFolder folder;
  const std::string path =
      PutIni(folder, "[Interfejsy pytające]\r\n1=1,Stary,s\r\n[Interfejsy dla okna wyboru, zwrotne i szukające]\r\n1=1,Stary,s\r\n");
  {
    platform::TIniFile ini(path);
    WriteInterfaceSections(ini, {}, {});
    ini.UpdateFile();
  }
  EXPECT_EQ(ScratchFolder::Get(path), "");
}

// A name with a line break cannot be stored; the sections stay as they were
// instead of being erased and written in part.
TEST(InterfaceSections, ALineBreakInANameChangesNothing) {
  ScratchFolder folder;
  const std::string before = "[Interfejsy pytające]\r\n1=1,Stary,s\r\n";
  const std::string path = PutIni(folder, before);
  // The good name is in the list that is written first and the bad one in the second list. A
  // writer that checked names only as it reached them would already have replaced the first
  // section before it threw.
  TInterfaceQList query;
  query.push_back(std::make_unique<TInterfaceQDescr>());
  query.back()->Name = "Dobry";
  TInterfaceList other;
  other.push_back(std::make_unique<TInterfaceDescr>());
  other.back()->Name = "Zły\nwiersz";
  {
    platform::TIniFile ini(path);
    EXPECT_THROW(WriteInterfaceSections(ini, query, other), platform::EIniFileError);
    // The sections held in memory must be untouched too, or a later UpdateFile() would save a
    // half-made change.
    EXPECT_FALSE(ini.Modified());
  }
  EXPECT_EQ(platform::Cp1250ToUtf8(ScratchFolder::Get(path)), before);
}

TEST(InterfaceSections, ClonesCopyEveryField) {
  // The constructor takes the fields in the order of a settings line. Kind 3 is used because only
  // then do the layer and sublayer appear in the line compared below.
  TInterfaceQDescr q({"3", "N", "P", "4", "0", "Arial", "9", "0", "W", "6"});
  std::unique_ptr<TInterfaceDescr> copy = q.Clone();
  // Clone() returns a pointer to the base type, so the cast shows that the copy is still a query
  // descriptor and was not cut down to the base fields.
  const auto* c = dynamic_cast<const TInterfaceQDescr*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(InterfaceQLine(*c), InterfaceQLine(q));
  // Comparing with the written-out text as well catches a field missing from both lines, which the
  // comparison of the two would let pass.
  EXPECT_EQ(InterfaceQLine(*c), "3,N,P,4,0,Arial,9,0,W,6");
  TInterfaceDescr o({"5", "N", "P", "1", "0"});
  EXPECT_EQ(InterfaceLine(*o.Clone()), "5,N,P,1,0");
}

}  // namespace
