/*
 * Runs the loader and saver of the set list against small files in a scratch folder and compares
 * the results as plain text. A test puts a file there or builds nodes by hand, loads it into a
 * view that owns the node data, and flattens the nodes below the root into indented lines. Saving
 * takes the root and a path, after which the file is compared in full or read into a second view
 * and flattened again. The failure tests change the tree first, so that a save which slipped
 * through would show in the file. Two last tests work on the nodes alone: which names go into
 * comma lists, and how siblings are sorted.
 */
#include "shell/database/baseconfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/inifile.h"
#include "platform/gui/controls/controls_grids.h"
#include "common/unprivileged_child.h"

// The database sets of "baza.ini" read into the node tree and written back
// from it: what each key becomes, the sibling order, the renumbering on
// saving, and a failed save leaving the old file as it was.

namespace {

namespace fs = std::filesystem;
using platform::TTreeNode;
using platform::TTreeView;
using Lines = std::vector<std::string>;

// Differs from the zones 3 and 5 written in the test files, so a zone of 2 in a dump can only be
// the fallback handed to the loader.
constexpr std::int32_t kDefaultZone = 2;

// The separator depends on the text so far being non-empty, not on the position: {"a", "b"} gives
// "a;b", but {"", "b"} gives "b", so empty leading items leave no trace.
std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

// A node as "text <fields>", its fields by its class.
std::string Describe(const TTreeNode& node) {
  // A null pointer fails each cast below, so a node without data comes out as its bare text.
  const TDataNode* data = NodeData(&node);
  const std::string star = "*";
  // The star stands before the folder just as the file marks special access:
  // "Dzialki=*C:\Dz,,ID7," shows as "<*C:\Dz||ID7|>". Empty fields keep their bars, so a value
  // read into the wrong field changes the line.
  if (const auto* lots = dynamic_cast<const TLotsData*>(data))
    return node.Text() + " <" + (lots->Special ? star : "") + lots->Dir + "|" + lots->InterfDir + "|" +
           lots->InterfId + "|" + lots->SubstLayer + ">";
  // The masks are joined in the order they are held, so the dump also checks their order:
  // "<d3|ID|C:\Obj|a*.war;b*.war>".
  if (const auto* layers = dynamic_cast<const TLayersData*>(data))
    return node.Text() + " <" + (layers->Special ? star : "") + layers->Dir + "|" + layers->BaseId + "|" +
           layers->ObjInterfDir + "|" + Join(layers->Templates, ";") + ">";
  if (const auto* remote = dynamic_cast<const TRemoteData*>(data)) return node.Text() + " <" + remote->Value + ">";
  if (const auto* operat = dynamic_cast<const TOperatData*>(data)) return node.Text() + " <" + operat->Value + ">";
  if (const auto* local = dynamic_cast<const TLocalData*>(data)) return node.Text() + " <" + local->Value + ">";
  // The zone is held as a number, so "$5" in the file, hexadecimal, shows as 5 and is saved as 5.
  if (const auto* zone = dynamic_cast<const TZoneData*>(data))
    return node.Text() + " <" + std::to_string(zone->Zone) + ">";
  // Reached by nodes with none of the classes above, such as the sets and the group nodes.
  return node.Text();
}

// The tree below the root, two spaces a level, with each node's class
// checked against where it stands.
void Dump(const TTreeNode& parent, int level, Lines& out) {
  // A node's line comes before those of its children, and siblings follow in tree order, so
  // comparing the lists checks nesting and order together.
  for (TTreeNode* child = parent.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    out.push_back(std::string(static_cast<std::size_t>(level) * 2, ' ') + Describe(*child));
    Dump(*child, level + 1, out);
  }
}

// Starts with the root's children at level 0; the root itself is not in the list, and its text has
// to be checked apart.
Lines Dump(const TTreeNode& root) {
  Lines out;
  Dump(root, 0, out);
  return out;
}

// A view owning its nodes' data, as the window's tree does.
struct Tree {
  TTreeView view;
  // Ownership is set up before any node is loaded, so the data of every node added later belongs
  // to the view.
  Tree() { OwnNodeData(view); }
  // The ini object lives only for this call, while the returned root belongs to the view and must
  // not be used after the Tree is gone.
  TTreeNode* Load(const std::string& path) {
    platform::TIniFile ini(path);
    return LoadBaseConfig(ini, view, kDefaultZone);
  }
};

class BaseConfigTest : public ::testing::Test {
 protected:
  // The file holds code page 1250; the tests write and read UTF-8.
  void Put(const std::string& text) { dir_.Put("baza.ini", platform::Utf8ToCp1250(text)); }
  // Reads the file from disk each time, so it shows what a save really left there, line ends
  // included.
  std::string Saved() const { return platform::Cp1250ToUtf8(ScratchFolder::Get(path_)); }
  // Directory iteration has no fixed order; comparing the result directly works here because a
  // single entry is expected.
  Lines Entries() const {
    Lines names;
    for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
    return names;
  }
  // Must be declared before the path below, whose initialiser uses it: members are initialised in
  // the order of declaration.
  ScratchFolder dir_;
  std::string path_ = dir_ / "baza.ini";
};

TEST_F(BaseConfigTest, ReadsEveryKeyAndWritesTheSetsBackRenumbered) {
  // Each case gives the file, the expected dump and the exact file after saving. Catalogues show
  // the renumbering: Kat2, Kat10 and Kat1 without names are shown by their keys and sorted as
  // text, Kat1, Kat10, Kat2. Saving numbers them in that order, so d10 moves from Kat10 to Kat2
  // and d2 from Kat2 to Kat3, and the old names are kept in the "Nazwa" keys. With Kat100 and Kat1
  // the one-digit numbers are read, no two-digit one is found and the search ends, so Kat100 is
  // missing from the tree and from the saved file.
  const struct Case {
    const char* name;
    const char* file;
    Lines tree;
    const char* saved;
  } cases[] = {
      {"an empty value shows the key and is written with it", "[baza]\r\nA=\r\n", {"A"}, "[baza]\r\nA=A\r\n"},
      {"two sets described alike get the second identifier with a digit",
       "[baza]\r\nM1=Mapa\r\nM2=Mapa\r\n[M1]\r\nOperaty=o1\r\n[M2]\r\nOperaty=o2\r\n",
       {"Mapa", "  Inne", "    Operaty <o1>", "Mapa", "  Inne", "    Operaty <o2>"},
       "[baza]\r\nMapa=Mapa\r\nMapa0=Mapa\r\n\r\n[Mapa]\r\nOperaty=o1\r\n\r\n[Mapa0]\r\nOperaty=o2\r\n"},
      {"catalogues shown by name and renumbered in that order with their names",
       "[baza]\r\nB=\r\n[B]\r\nKat2=d2\r\nKat10=d10\r\nKat1=d1\r\nKat1Wzr1=*.war\r\n",
       {"B", "  Warstwy", "    Kat1 <d1|||*.war>", "    Kat10 <d10|||>", "    Kat2 <d2|||>"},
       "[baza]\r\nB=B\r\n\r\n[B]\r\nKat1=d1\r\nKat1Nazwa=Kat1\r\nKat1Wzr1=*.war\r\nKat2=d10\r\nKat2Nazwa=Kat10\r\n"
       "Kat3=d2\r\nKat3Nazwa=Kat2\r\n"},
      {"a number length without a catalogue ends the catalogues",
       "[baza]\r\nB=\r\n[B]\r\nKat100=d100\r\nKat1=d1\r\nkat1nazwa=Domy\r\n",
       {"B", "  Warstwy", "    Domy <d1|||>"},
       "[baza]\r\nB=B\r\n\r\n[B]\r\nKat1=d1\r\nKat1Nazwa=Domy\r\n"},
      {"masks of any numbers are read in order and saved from 1",
       "[baza]\r\nB=\r\n[B]\r\nKat3Wzr5=b*.war\r\nKat3=d3\r\nKat3Wzr1=a*.war\r\nKat3IdBazy=ID\r\n"
       "Kat3ObjInterfKonf=C:\\Obj\r\nKat3Nazwa=Drogi\r\n",
       {"B", "  Warstwy", "    Drogi <d3|ID|C:\\Obj|a*.war;b*.war>"},
       "[baza]\r\nB=B\r\n\r\n[B]\r\nKat1=d3\r\nKat1Nazwa=Drogi\r\nKat1IdBazy=ID\r\nKat1ObjInterfKonf=C:\\Obj\r\n"
       "Kat1Wzr1=a*.war\r\nKat1Wzr2=b*.war\r\n"},
      {"the special access mark is read off and written back",
       "[baza]\r\nB=\r\n[B]\r\nDzialki=*C:\\Dz,,ID7,\r\nKat1=*D:\\W\r\nDodatkowe dzialki4=*E:\\X,F:\\I,Stara,S,WAR\r\n",
       {"B", "  Główna baza <*C:\\Dz||ID7|>", "  Dodatkowe działki", "    Stara <*E:\\X|F:\\I|S|WAR>",
        "  Warstwy", "    Kat1 <*D:\\W|||>"},
       "[baza]\r\nB=B\r\n\r\n[B]\r\nDzialki=*C:\\Dz,,ID7,\r\nDodatkowe dzialki1=*E:\\X,F:\\I,Stara,S,WAR\r\n"
       "Kat1=*D:\\W\r\nKat1Nazwa=Kat1\r\n"},
      {"a section of only a zone", "[baza]\r\nB=\r\n[B]\r\nStrefa odwzorowawcza=3\r\n",
       {"B", "  Inne", "    Strefa odwzorowawcza <3>"},
       "[baza]\r\nB=B\r\n\r\n[B]\r\nStrefa odwzorowawcza=3\r\n"},
      {"a zone that is no number reads as the main settings' zone",
       "[baza]\r\nB=\r\n[B]\r\nStrefa odwzorowawcza=x\r\n", {"B", "  Inne", "    Strefa odwzorowawcza <2>"},
       "[baza]\r\nB=B\r\n\r\n[B]\r\nStrefa odwzorowawcza=2\r\n"},
      {"an empty batch identifier is still an entry", "[baza]\r\nB=\r\n[B]\r\nSterowanie=\r\n",
       {"B", "  Inne", "    Sterowanie <>"}, "[baza]\r\nB=B\r\n\r\n[B]\r\nSterowanie=\r\n"},
      {"an empty main base is none", "[baza]\r\nB=\r\n[B]\r\nDzialki=\r\nRastry=R\r\n",
       {"B", "  Inne", "    Rastry <R>"}, "[baza]\r\nB=B\r\n\r\n[B]\r\nRastry=R\r\n"},
      {"a section that is no set is erased, as are lines outside sections and unknown keys",
       "; uwaga\r\n[Inny]\r\nx=1\r\n[baza]\r\nA=Opis A\r\n[A]\r\nObcy=2\r\n",
       {"Opis A"}, "[baza]\r\nOpis A=Opis A\r\n"},
      {"every kind of key, letter case aside, fields missing or beyond the last",
       "[baza]\r\nPELNA=Pełna\r\n[PELNA]\r\nsterowanie=S1\r\nUklad lokalny=L.def\r\nRastry=R\r\n"
       "Kartoteka z danymi dla interfejsow=K\r\nIdentyfikator bazy dla interfejsow=I\r\nOperaty=O\r\n"
       "Strefa odwzorowawcza=$5\r\nSzrafury2=*C:\\S2\r\nSZRAFURY1=C:\\S1,Lasy,nadmiar\r\n"
       "Kontury klasyfikacyjne=K:\\1,,Gleby\r\nDodatkowe dzialkiX=X:\\,,Ąb,i\r\nDodatkowe dzialki1=Y:\\,,ab\r\n"
       "DZIALKI=G:\\,GI\r\n",
       {"Pełna", "  Główna baza <G:\\|GI||>", "  Dodatkowe działki", "    ab <Y:\\|||>", "    Ąb <X:\\||i|>",
        "  Kontury klasyfikacyjne", "    Gleby <K:\\1|||>", "  Szrafury", "     <*C:\\S2>", "    Lasy <C:\\S1>",
        "  Inne", "    Identyfikator bazy dla interfejsów <I>", "    Kartoteka z danymi dla interfejsów <K>",
        "    Operaty <O>", "    Rastry <R>", "    Sterowanie <S1>", "    Strefa odwzorowawcza <5>",
        "    Układ lokalny <L.def>"},
       "[baza]\r\nPełna=Pełna\r\n\r\n[Pełna]\r\nDzialki=G:\\,GI,,\r\nDodatkowe dzialki1=Y:\\,,ab,,\r\n"
       "Dodatkowe dzialki2=X:\\,,Ąb,i,\r\nKontury klasyfikacyjne1=K:\\1,,Gleby,,\r\nSzrafury1=*C:\\S2,\r\n"
       "Szrafury2=C:\\S1,Lasy\r\nIdentyfikator bazy dla interfejsow=I\r\nKartoteka z danymi dla interfejsow=K\r\n"
       "Operaty=O\r\nRastry=R\r\nSterowanie=S1\r\nStrefa odwzorowawcza=5\r\nUklad lokalny=L.def\r\n"},
      {"sets in Polish order of their descriptions, letter case aside",
       "[baza]\r\nZ=żuk\r\nA=Zebra\r\nC=ćma\r\nD=cma\r\n", {"cma", "ćma", "Zebra", "żuk"},
       "[baza]\r\ncma=cma\r\nćma=ćma\r\nZebra=Zebra\r\nżuk=żuk\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.file);
    // A new view for each case, so no nodes of the case before can reach the dump or the count of
    // top nodes.
    Tree first;
    TTreeNode* root = first.Load(path_);
    // Stops the test here, since the lines below dereference the root.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Text(), "TOLVIKA");
    EXPECT_TRUE(root->Expanded());
    EXPECT_EQ(first.view.TopCount(), 1);
    EXPECT_EQ(Dump(*root), c.tree);

    ASSERT_TRUE(SaveBaseConfig(*root, path_));
    // Compared as a whole, which also fixes the order of the keys, the blank line before each
    // set's section and the trailing commas of empty fields.
    EXPECT_EQ(Saved(), c.saved);
    Tree again;
    // The identifiers may have changed on saving, as M1 and M2 became Mapa and Mapa0, but they are
    // not part of the tree, so the dump must be the same.
    EXPECT_EQ(Dump(*again.Load(path_)), c.tree) << "read, saved and read again";
  }
}

// A set described as the list's own section would have had its keys
// written among the sets; a description holding "=" or "]" could not be a
// key or a section name, and one such set failed the whole save.
TEST_F(BaseConfigTest, SetNamesThatCannotBeIdentifiersAreWrittenUnderOthers) {
  // The identifier is made from the description with "_" for each character that cannot stand
  // there: "a=b]" becomes "a_b_". "Baza" clashes with the section "baza" when letter case is
  // ignored and gets a digit, as a duplicate would. The value after the equals sign keeps the
  // description unchanged.
  const struct Case {
    const char* name;
    const char* description;
    const char* saved;
  } cases[] = {
      {"the list's own section name", "Baza", "[baza]\r\nBaza0=Baza\r\n\r\n[Baza0]\r\nOperaty=O\r\n"},
      {"an equals sign and a bracket", "a=b]", "[baza]\r\na_b_=a=b]\r\n\r\n[a_b_]\r\nOperaty=O\r\n"},
      {"a comment mark first", ";x", "[baza]\r\n_x=;x\r\n\r\n[_x]\r\nOperaty=O\r\n"},
      {"a section mark first", "[x", "[baza]\r\n_x=[x\r\n\r\n[_x]\r\nOperaty=O\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    // Built by hand from the root down, since each node needs its parent to exist; a null parent
    // makes a top node.
    TTreeNode* root = AddDataNode(tree.view, nullptr, TRootData::Caption, std::make_unique<TRootData>());
    TTreeNode* set = AddDataNode(tree.view, root, c.description, std::make_unique<TBaseData>());
    TTreeNode* other = AddDataNode(tree.view, set, TOtherGroupData::Caption, std::make_unique<TOtherGroupData>());
    auto operat = std::make_unique<TOperatData>();
    // Set before the pointer is moved into the tree, after which this variable is empty.
    operat->Value = "O";
    AddDataNode(tree.view, other, TOperatData::Caption, std::move(operat));
    ASSERT_TRUE(SaveBaseConfig(*root, path_));
    EXPECT_EQ(Saved(), c.saved);
    Tree again;
    // The description comes back from the value, not from the altered identifier.
    EXPECT_EQ(Dump(*again.Load(path_)), (Lines{c.description, "  Inne", "    Operaty <O>"}));
  }
}

// The masks were read in the text order of their keys, so a catalogue with
// ten masks or more had them in another order after every save.
TEST_F(BaseConfigTest, MasksPastTheNinthKeepTheirOrder) {
  std::string file = "[baza]\r\nB=\r\n[B]\r\nKat1=d\r\n";
  Lines masks;
  // Twelve masks are enough to tell the orders apart: as text the keys would run Wzr1, Wzr10,
  // Wzr11, Wzr12, Wzr2.
  for (int m = 1; m <= 12; ++m) {
    masks.push_back("m" + std::to_string(m));
    file += "Kat1Wzr" + std::to_string(m) + "=m" + std::to_string(m) + "\r\n";
  }
  Put(file);
  Tree first;
  TTreeNode* root = first.Load(path_);
  // The catalogue has no "Nazwa" key, so it is shown as Kat1.
  const Lines tree{"B", "  Warstwy", "    Kat1 <d|||" + Join(masks, ";") + ">"};
  EXPECT_EQ(Dump(*root), tree);
  ASSERT_TRUE(SaveBaseConfig(*root, path_));
  Tree again;
  EXPECT_EQ(Dump(*again.Load(path_)), tree);
}

// A missing file is not an error for the loader, and a save with nothing to write succeeds without
// creating an empty file.
TEST_F(BaseConfigTest, NoFileGivesOnlyTheRootAndASaveWithoutSetsMakesNone) {
  Tree tree;
  TTreeNode* root = tree.Load(path_);
  EXPECT_EQ(root->Text(), "TOLVIKA");
  EXPECT_TRUE(Dump(*root).empty());
  EXPECT_TRUE(SaveBaseConfig(*root, path_));
  EXPECT_FALSE(fs::exists(path_));
}

// Saving erased the file first and wrote it set by set, so a failure midway
// left it without the sets not yet written; the ini object then wrote its
// waiting changes once more when it went.
TEST_F(BaseConfigTest, FailedSaveLeavesTheOldFileAsItWas) {
  // The identifier A differs from the description, so even a save of the unchanged tree would
  // alter this text, writing "Stara=Stara".
  const std::string old = "[baza]\r\nA=Stara\r\n[A]\r\nOperaty=O\r\n";
  const struct Case {
    const char* name;
    std::optional<platform::FaultOp> fault;  // the file operation made to fail
    // Changes the file on disk just before the save; left empty when the case needs nothing there.
    std::function<void(const std::string& path)> arm;
    std::function<void(TTreeNode& root)> change;
  } cases[] = {
      {"the write refused", platform::FaultOp::Write, {}, {}},
      {"the flush refused", platform::FaultOp::Flush, {}, {}},
      {"the rename refused", platform::FaultOp::Rename, {}, {}},
      {"a read-only file", std::nullopt, [](const std::string& path) { ::chmod(path.c_str(), 0444); }, {}},
      {"a value the file cannot hold, after a set already written", std::nullopt, {},
       [](TTreeNode& root) {
         // Item 1 is "Zeta", the second set, whose first child is the "Inne" group and that one's
         // first child the node cast here; the unchecked cast relies on the nodes being added in
         // that way below. The line break in the value cannot be kept in one line of an ini file.
         TTreeNode* other = root.Item(1)->GetFirstChild();
         static_cast<TOperatData*>(NodeData(other->GetFirstChild()))->Value = "wiersz\ndrugi";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(old);
    ::chmod(path_.c_str(), 0644);
    // Loaded before the fault or the file mode is applied, so that only the save can meet them.
    Tree tree;
    TTreeNode* root = tree.Load(path_);
    // Two sets, the one that fails second.
    TTreeNode* set = AddDataNode(tree.view, root, "Zeta", std::make_unique<TBaseData>());
    TTreeNode* other = AddDataNode(tree.view, set, TOtherGroupData::Caption, std::make_unique<TOtherGroupData>());
    AddDataNode(tree.view, other, TOperatData::Caption, std::make_unique<TOperatData>());
    // Renames the set read from the file, so the new content differs from the old in its first set
    // too.
    root->GetFirstChild()->SetText("Nowa");
    if (c.change) c.change(*root);
    if (c.arm) c.arm(path_);
    if (c.fault) {
      platform::FaultPlan plan;
      plan.Op = *c.fault;
      // Limited to this block, so the checks after it read the file and the folder outside the
      // fault's scope.
      platform::FaultScope scope(plan);
      EXPECT_FALSE(SaveBaseConfig(*root, path_));
      // Shows that the planned operation was really reached; without it a save failing earlier for
      // another reason would pass.
      EXPECT_TRUE(platform::FaultStruck());
    } else {
      EXPECT_FALSE(SaveBaseConfig(*root, path_));
    }
    EXPECT_EQ(Saved(), old);
    // A temporary file left behind would appear as a second entry.
    EXPECT_EQ(Entries(), (Lines{"baza.ini"})) << "no temporary file left";
  }
}

// Folder permissions bind only an unprivileged user: the save runs as one.
TEST_F(BaseConfigTest, FailedSaveInAReadOnlyFolderLeavesTheOldFile) {
  // The file is made writable for everyone and the folder for no one, so the refusal comes from
  // the folder's permissions and not from the file's.
  const std::string old = "[baza]\r\nA=Stara\r\n";
  Put(old);
  ::chmod(path_.c_str(), 0666);
  Tree tree;
  TTreeNode* root = tree.Load(path_);
  root->GetFirstChild()->SetText("Nowa");
  ::chmod(dir_.Path().c_str(), 0555);
  // The lambda turns a successful save into 1, so the expected 0 means that the save reported
  // failure.
  EXPECT_EQ(RunUnprivileged([&] { return SaveBaseConfig(*root, path_) ? 1 : 0; }), 0)
      << "1: the save did not fail";
  ::chmod(dir_.Path().c_str(), 0755);
  EXPECT_EQ(Saved(), old);
  EXPECT_EQ(Entries(), (Lines{"baza.ini"}));
  // Once the folder may be written, the same tree saves.
  EXPECT_TRUE(SaveBaseConfig(*root, path_));
  // The failed attempt left the tree usable: the renamed set is written under its new description.
  EXPECT_EQ(Saved(), "[baza]\r\nNowa=Nowa\r\n");
}

// The file holds one node of each sort. Additional and contour bases carry their name as the third
// field, "d,,E", and hatched areas as the second, "s,S"; the main base has no name in its key, and
// a catalogue's name has a key of its own.
TEST_F(BaseConfigTest, NamesWrittenIntoCommaListsAreTheBasesAndHatchedAreas) {
  Put("[baza]\r\nB=\r\n[B]\r\nDzialki=d\r\nDodatkowe dzialki1=d,,E\r\nKontury klasyfikacyjne1=d,,K\r\n"
      "Kat1=k\r\nSzrafury1=s,S\r\nOperaty=o\r\n");
  Tree tree;
  TTreeNode* root = tree.Load(path_);
  Lines listed;
  // Goes through the whole tree from the root, parents before children, so the root, the set and
  // the groups are asked as well and must answer no.
  for (TTreeNode* node = root; node != nullptr; node = node->GetNext())
    if (NameIsListField(*node)) listed.push_back(node->Text());
  EXPECT_EQ(listed, (Lines{"E", "K", "S"}));
}

// The groups are added out of their final order and "B" before "a", so that an unsorted tree could
// not pass.
TEST_F(BaseConfigTest, SiblingsStandByTheirOrderThenByTextLetterCaseAside) {
  Tree tree;
  TTreeNode* set = AddDataNode(tree.view, nullptr, "B", std::make_unique<TBaseData>());
  AddDataNode(tree.view, set, TOtherGroupData::Caption, std::make_unique<TOtherGroupData>());
  AddDataNode(tree.view, set, TLayersGroupData::Caption, std::make_unique<TLayersGroupData>());
  AddDataNode(tree.view, set, TLotsData::Caption, std::make_unique<TLotsData>());
  AddDataNode(tree.view, set, TFilledAreasGroupData::Caption, std::make_unique<TFilledAreasGroupData>());
  AddDataNode(tree.view, set, TLandsGroupData::Caption, std::make_unique<TLandsGroupData>());
  AddDataNode(tree.view, set, TExtraLotsGroupData::Caption, std::make_unique<TExtraLotsGroupData>());
  AddDataNode(tree.view, nullptr, "a", std::make_unique<TBaseData>());
  AddDataNode(tree.view, nullptr, "Ą", std::make_unique<TBaseData>());
  SortDataTree(tree.view);
  Lines top;
  for (int i = 0; i < tree.view.TopCount(); ++i) top.push_back(tree.view.TopItems(i)->Text());
  // A comparison of bytes would give "B", "a", "Ą"; the expected order needs letter case ignored
  // and Polish letters placed beside their plain ones.
  EXPECT_EQ(top, (Lines{"a", "Ą", "B"}));
  // Text alone would put "Dodatkowe działki" first and "Warstwy" last, so this order can only come
  // from the node classes.
  EXPECT_EQ(Dump(*set), (Lines{"Główna baza <|||>", "Dodatkowe działki", "Kontury klasyfikacyjne", "Warstwy",
                               "Szrafury", "Inne"}));
  // A node compared with itself must be equal, as a sort needs a consistent comparison.
  EXPECT_EQ(TreeCompare(*tree.view.TopItems(0), *tree.view.TopItems(0)), 0);
}

}  // namespace
