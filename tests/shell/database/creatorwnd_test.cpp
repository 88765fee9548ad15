#include "shell/database/creatorwnd.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/database.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/edits/kbedit.h"
#include "controls/edits/numedit.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/inifile.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"
#include "shell/database/baseconfig.h"

// The creator of a new database set: the form (widths kept at their sum,
// names and folders following the set's, the default boxes' warning, what
// "OK" refuses, the keyboard), and what it makes: the nodes of the tree,
// the base files through the factory with their code tables, and the
// catalogue folder with the template layers.

namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr char kWarning[] =
    "Zmiana formatu numerów działek, konturów i punktów powinna być dokonywana tylko w wyjątkowych "
    "sytuacjach. Powoduje ona niezgodność formatu danych ze starszymi wersjami TOLVIKY.\n"
    "Poszczególne liczby oznaczają maksymalną ilość znaków w odpowiednich składowych numeru.";

constexpr const char* kBaseFiles[] = {"Dzialki.dat", "Polaczen.dat", "Punkty.dat", "PunktDz.dat"};

// A base factory that records what it was asked and makes the four base
// files, or fails with a reason.
class FakeBases : public TLotsBaseFactory {
 public:
  struct TCall {
    std::string Dir;
    bool Contours = false;
    TNumberFormat LotFormat{};
    TNumberFormat PointFormat{};
  };
  std::vector<TCall> calls;
  bool fails = false;

  bool Create(const std::string& Dir, bool Contours, const TNumberFormat& LotFormat,
              const TNumberFormat& PointFormat, std::string& Error) override {
    calls.push_back({Dir, Contours, LotFormat, PointFormat});
    if (fails) {
      Error = "Brak miejsca na dysku";
      return false;
    }
    for (const char* name : kBaseFiles) std::ofstream(Dir + "/" + name, std::ios::binary) << "nowa";
    return true;
  }
};

std::vector<std::string> Texts(const TScriptedResponder& Responder) {
  std::vector<std::string> texts;
  for (const TShownModal& shown : Responder.Shown())
    if (shown.kind == TModalKind::MessageBox) texts.push_back(shown.text);
  return texts;
}

std::vector<int> Widths(const std::array<TIntegerEdit*, 4>& Edits) {
  std::vector<int> widths;
  for (TIntegerEdit* edit : Edits) widths.push_back(edit->Value());
  return widths;
}

std::string FocusedField(const TForm& Form) {
  TWinControl* active = Form.ActiveControl();
  if (active == nullptr) return {};
  // The pickers' buttons share their name: told apart by their picker.
  if (active->Name() == "ChangeBtn" && active->Parent() != nullptr) return active->Parent()->Name();
  return active->Name();
}

// The tree under Node, one line per node: its depth, text and, for bases
// and catalogues, their folder.
void Dump(const TTreeNode* Node, int Depth, std::vector<std::string>& Lines) {
  std::string line = std::string(static_cast<std::size_t>(Depth) * 2, ' ') + Node->Text();
  if (const auto* lots = dynamic_cast<const TLotsData*>(NodeData(Node))) line += " -> " + lots->Dir;
  if (const auto* layers = dynamic_cast<const TLayersData*>(NodeData(Node))) line += " -> " + layers->Dir;
  Lines.push_back(line);
  for (TTreeNode* child = Node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    Dump(child, Depth + 1, Lines);
}

class CreatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TCreatorWnd::SetRememberedFolder({});
    host_ = MakeForm<TForm>();
    tree_ = host_->Create<TTreeView>(host_.get(), "Tree");
    OwnNodeData(*tree_);
    root_ = AddDataNode(*tree_, nullptr, TRootData::Caption, std::make_unique<TRootData>());
    fs::create_directories(program_ / "Warstwy");
    program_.Put("kody_u.wzr", "[Kontury klasyfikacyjne]\r\nR=I,II\r\n");
    program_.Put("cechy.wzr", "1 Kamień\r\n");
    program_.Put("Warstwy/DZIALKI", "wzór działek");
    program_.Put("Warstwy/baza.cnf", "numery");
    services_.Bases = &bases_;
    services_.ProgramFolder = program_.Path();
  }
  void TearDown() override {
    DisarmFault();
    TCreatorWnd::SetRememberedFolder({});
  }

  // Answers the creator: Setup fills it, then "OK".
  void Answer(TScriptedResponder& Responder, std::function<void(TCreatorWnd&)> Setup) {
    Responder.AnswerForm(
        [Setup](TForm& form) {
          auto& creator = dynamic_cast<TCreatorWnd&>(form);
          Setup(creator);
          creator.BitBtn1->Click();
        },
        "Kreator nowej bazy");
  }
  // The set "Abc" in the data folder of the test, every part ticked.
  void Named(TCreatorWnd& Creator) {
    Creator.BaseName->SendText("Abc");
    Creator.Dir->SetText(data_.Path());
  }
  std::vector<std::string> Tree() const {
    std::vector<std::string> lines;
    Dump(root_, 0, lines);
    return lines;
  }

  ScratchFolder program_;
  ScratchFolder data_;
  FakeBases bases_;
  TCreatorServices services_;
  std::unique_ptr<TForm> host_;
  TTreeView* tree_ = nullptr;
  TTreeNode* root_ = nullptr;
};

// A change of one width makes the last of the other three take the
// difference; one that cannot drops to 1 and the one before it is tried.
TEST_F(CreatorTest, WidthsKeepTheirSum) {
  struct Case {
    const char* name;
    int row;       // 0 F11-F14, 1 F21-F24, 2 F31-F34, 3 F41-F44
    int changed;   // which of the four
    const char* typed;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {"first parcel width 6", 0, 0, "6", {6, 2, 6, 8}},
      {"first parcel width 19", 0, 0, "19", {19, 1, 1, 1}},
      {"first parcel width 1", 0, 0, "1", {1, 2, 6, 13}},
      {"second point width 7", 1, 1, "7", {4, 7, 4, 1}},
      {"last point width 5", 1, 3, "5", {4, 4, 3, 5}},
      {"contour parcel width 6", 2, 0, "6", {6, 2, 6, 8}},
      {"contour point width 13", 3, 1, "13", {1, 13, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    auto creator = MakeForm<TCreatorWnd>(true);
    TCheckBox* boxes[] = {creator->DefLFormat, creator->DefPFormat, creator->DefLLFormat, creator->DefLPFormat};
    const std::array<std::array<TIntegerEdit*, 4>, 4> rows{{{creator->F11, creator->F12, creator->F13, creator->F14},
                                                            {creator->F21, creator->F22, creator->F23, creator->F24},
                                                            {creator->F31, creator->F32, creator->F33, creator->F34},
                                                            {creator->F41, creator->F42, creator->F43, creator->F44}}};
    boxes[c.row]->Click();
    TIntegerEdit* edit = rows[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.changed)];
    ASSERT_TRUE(edit->Enabled());
    edit->SetFocus();
    edit->SelectAll();
    edit->SendText(c.typed);
    EXPECT_EQ(Widths(rows[static_cast<std::size_t>(c.row)]), c.widths);
    const TNumberFormat formats[] = {creator->LotsLotFormat(), creator->LotsPointFormat(),
                                     creator->LandLotFormat(), creator->LandPointFormat()};
    const TNumberFormat& format = formats[c.row];
    EXPECT_EQ(std::vector<int>(format.begin(), format.end()), c.widths);
    EXPECT_EQ(Texts(responder), std::vector<std::string>{kWarning}) << "no refusal of the edits";
  }
}

// Clearing a default box warns and lets its four widths be changed;
// ticking it again puts the default back and locks them. Unticking a part
// locks all of its controls.
TEST_F(CreatorTest, DefaultBoxesAndPartsEnableTheirControls) {
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  auto creator = MakeForm<TCreatorWnd>(true);
  EXPECT_FALSE(creator->F11->Enabled());
  creator->DefLFormat->Click();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].caption, "Ostrzeżenie");
  EXPECT_EQ(responder.Shown()[0].text, kWarning);
  EXPECT_EQ(responder.Shown()[0].flags, MB_OK | MB_ICONINFORMATION);
  for (TIntegerEdit* edit : {creator->F11, creator->F12, creator->F13, creator->F14}) EXPECT_TRUE(edit->Enabled());
  for (TIntegerEdit* edit : {creator->F21, creator->F31, creator->F41}) EXPECT_FALSE(edit->Enabled());
  creator->F11->SetText("6");
  creator->DefLFormat->Click();
  EXPECT_EQ(Widths({creator->F11, creator->F12, creator->F13, creator->F14}), (std::vector<int>{4, 2, 6, 10}));
  EXPECT_FALSE(creator->F11->Enabled());
  EXPECT_EQ(responder.Shown().size(), 1u) << "ticking it again says nothing";

  responder.AnswerMessageBox(IDOK);
  creator->DefLPFormat->Click();
  EXPECT_TRUE(creator->F41->Enabled());
  creator->LandCreate->Click();
  for (TWinControl* c : std::initializer_list<TWinControl*>{creator->LandBaseName, creator->LandDir, creator->LandOE,
                                                            creator->DefLLFormat, creator->DefLPFormat, creator->F41})
    EXPECT_FALSE(c->Enabled()) << c->Name();
  creator->LandCreate->Click();
  EXPECT_TRUE(creator->F41->Enabled()) << "the cleared default box still holds";
  creator->LayerCreate->Click();
  for (TWinControl* c : std::initializer_list<TWinControl*>{creator->LayerBaseName, creator->LayerDir,
                                                            creator->LayerOE, creator->LayerCopy})
    EXPECT_FALSE(c->Enabled()) << c->Name();
  EXPECT_TRUE(creator->LotsDir->Enabled());
}

// Without a parcels database the two base groups cannot be ticked.
TEST_F(CreatorTest, WithoutBaseFactoryTheBaseGroupsAreOff) {
  auto creator = MakeForm<TCreatorWnd>(false);
  for (TCheckBox* box : {creator->LotsCreate, creator->LandCreate}) {
    EXPECT_FALSE(box->Checked());
    EXPECT_FALSE(box->Enabled());
  }
  EXPECT_FALSE(creator->LotsDir->Enabled());
  EXPECT_FALSE(creator->LandBaseName->Enabled());
  EXPECT_TRUE(creator->LayerCreate->Checked());
  EXPECT_TRUE(creator->LayerDir->Enabled());
}

// The names follow the set's name and the folders its data folder until
// the user types into them or picks a folder for them.
TEST_F(CreatorTest, NamesAndFoldersFollowUntilTypedOver) {
  TScriptedResponder responder(Fail);
  auto creator = MakeForm<TCreatorWnd>(true);
  creator->BaseName->SendText("Abc");
  EXPECT_EQ(creator->LotsBaseName->Text(), "Abc");
  EXPECT_EQ(creator->LandBaseName->Text(), "Abc - kontury");
  EXPECT_EQ(creator->LayerBaseName->Text(), "Abc");
  creator->LandBaseName->SetFocus();
  creator->LandBaseName->SelectAll();
  creator->LandBaseName->SendText("Gleby");
  creator->BaseName->SendText("d");
  EXPECT_EQ(creator->LotsBaseName->Text(), "Abcd");
  EXPECT_EQ(creator->LandBaseName->Text(), "Gleby");
  EXPECT_EQ(creator->LayerBaseName->Text(), "Abcd");

  struct Case {
    const char* dir;
    const char* lots;
    const char* land;
    const char* layer;
  };
  const Case cases[] = {
      {"C:\\Dane", "C:\\Dane\\Dzialki", "C:\\Dane\\Kontury", "C:\\Dane\\Warstwy"},
      {"C:\\Dane\\", "C:\\Dane\\Dzialki", "C:\\Dane\\Kontury", "C:\\Dane\\Warstwy"},
      {"/srv/dane", "/srv/dane/Dzialki", "/srv/dane/Kontury", "/srv/dane/Warstwy"},
      {"", "Dzialki", "Kontury", "Warstwy"},
  };
  for (const Case& c : cases) {
    creator->Dir->SetText(c.dir);
    EXPECT_EQ(creator->LotsDir->Text(), c.lots) << c.dir;
    EXPECT_EQ(creator->LandDir->Text(), c.land) << c.dir;
    EXPECT_EQ(creator->LayerDir->Text(), c.layer) << c.dir;
  }

  // A folder picked for the data folder, then one picked for the layers.
  const std::string picked = data_ / "Dane";
  responder.AnswerDialog([&](TCommonDialog& dialog) {
    auto& open = dynamic_cast<TOpenDialog&>(dialog);
    EXPECT_EQ(open.Title(), "Wybierz katalog do przechowywania danych bazy");
    open.SetFileName(picked + "/*.*");
    return true;
  });
  creator->BaseOE->ChangeBtn->Click();
  EXPECT_EQ(creator->Dir->Text(), picked);
  EXPECT_EQ(creator->LotsDir->Text(), picked + "/Dzialki");
  responder.AnswerFileName(data_ / "Inne/*.*");
  creator->LayerOE->ChangeBtn->Click();
  EXPECT_EQ(creator->LayerDir->Text(), data_ / "Inne");
  creator->LotsDir->SendText("2");
  creator->Dir->SetText("D:\\Mapy");
  EXPECT_EQ(creator->LotsDir->Text(), picked + "/Dzialki2");
  EXPECT_EQ(creator->LandDir->Text(), "D:\\Mapy\\Kontury");
  EXPECT_EQ(creator->LayerDir->Text(), data_ / "Inne");

  // The next creator's dialog starts where this one's ended.
  creator.reset();
  EXPECT_EQ(MakeForm<TCreatorWnd>(true)->OpenDialog->InitialDir(), data_ / "Inne");
}

// "OK" keeps the form open, with a message and the focus on the edit
// concerned, while a ticked part lacks its folder or a name is missing or
// holds a comma where the name is a field of a list.
TEST_F(CreatorTest, OkRefusesWhatIsMissing) {
  struct Case {
    const char* name;
    std::function<void(TCreatorWnd&)> setup;
    const char* message;  // nullptr: the form closes
    const char* focused;
  };
  const char* kNoFolder = "Nie została określona nazwa katalogu";
  const char* kNoName = "Nie została określona nazwa bazy";
  const char* kComma = "Nazwa bazy nie może zawierać przecinka";
  const Case cases[] = {
      {"parcel folder empty", [](TCreatorWnd& c) { c.LotsDir->SetText(""); }, kNoFolder, "LotsDir"},
      {"contour folder empty", [](TCreatorWnd& c) { c.LandDir->SetText(""); }, kNoFolder, "LandDir"},
      {"layer folder blank", [](TCreatorWnd& c) { c.LayerDir->SetText("  "); }, kNoFolder, "LayerDir"},
      {"folders before the name",
       [](TCreatorWnd& c) {
         c.BaseName->SetText("");
         c.LayerDir->SetText("");
       },
       kNoFolder, "LayerDir"},
      {"set name blank", [](TCreatorWnd& c) { c.BaseName->SetText("   "); }, kNoName, "BaseName"},
      {"contour name empty", [](TCreatorWnd& c) { c.LandBaseName->SetText(""); }, kNoName, "LandBaseName"},
      {"layer name empty", [](TCreatorWnd& c) { c.LayerBaseName->SetText(""); }, kNoName, "LayerBaseName"},
      {"comma in the contour name", [](TCreatorWnd& c) { c.LandBaseName->SetText("Gleby, stare"); }, kComma,
       "LandBaseName"},
      {"comma in the parcel name of the contour set", [](TCreatorWnd& c) { c.LotsBaseName->SetText("A,B"); },
       kComma, "LotsBaseName"},
      {"comma in the parcel name without contours",
       [](TCreatorWnd& c) {
         c.LotsBaseName->SetText("A,B");
         c.LandCreate->Click();
       },
       nullptr, ""},
      {"empty folders of unticked parts",
       [](TCreatorWnd& c) {
         c.LotsDir->SetText("");
         c.LandDir->SetText("");
         c.LotsCreate->Click();
         c.LandCreate->Click();
       },
       nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedResponder responder(Fail);
    auto creator = MakeForm<TCreatorWnd>(true);
    responder.AnswerForm([&](TForm&) {
      Named(*creator);
      c.setup(*creator);
      creator->BitBtn1->Click();
    });
    if (c.message == nullptr) {
      EXPECT_EQ(creator->ShowModal(), mrOk);
      EXPECT_TRUE(Texts(responder).empty());
      continue;
    }
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& form) {
      EXPECT_EQ(FocusedField(form), c.focused);
      creator->BitBtn2->Click();
    });
    EXPECT_EQ(creator->ShowModal(), mrCancel);
    EXPECT_EQ(Texts(responder), std::vector<std::string>{c.message});
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
  }
}

// All three parts make two sets: the named one with its main base, its
// contour base and its catalogue, and the contour set with the contour
// folder as its main base and the parcel base as its extra one. The bases
// are made in their folders with their formats and code tables; the
// catalogue folder gets the template layers.
TEST_F(CreatorTest, ThreePartsMakeTwoSets) {
  TScriptedResponder responder(Fail);
  Answer(responder, [this](TCreatorWnd& c) {
    Named(c);
    c.DefLLFormat->Click();
    c.F31->SetText("6");
  });
  responder.AnswerMessageBox(IDOK);  // the warning
  AddDataNode(*tree_, root_, "Stara", std::make_unique<TBaseData>());
  ASSERT_TRUE(RunCreator(host_.get(), *tree_, root_, services_));

  const std::string lots = data_.Path() + "/Dzialki";
  const std::string land = data_.Path() + "/Kontury";
  const std::string layers = data_.Path() + "/Warstwy";
  EXPECT_EQ(Tree(), (std::vector<std::string>{
                        "TOLVIKA",
                        "  Stara",
                        "  Abc",
                        "    Główna baza -> " + lots,
                        "    Kontury klasyfikacyjne",
                        "      Abc - kontury -> " + land,
                        "    Warstwy",
                        "      Abc -> " + layers,
                        "  Abc - kontury",
                        "    Główna baza -> " + land,
                        "    Dodatkowe działki",
                        "      Abc -> " + lots,
                    }));
  ASSERT_NE(tree_->Selected(), nullptr);
  EXPECT_EQ(tree_->Selected(), root_->Item(1));
  const TTreeNode* set = root_->Item(1);
  EXPECT_NE(FindDataChild<TLotsData>(set), nullptr);
  EXPECT_NE(FindDataChild<TLandsGroupData>(set), nullptr);
  EXPECT_NE(FindDataChild<TLayersGroupData>(set), nullptr);
  EXPECT_NE(FindDataChild<TExtraLotsGroupData>(root_->Item(2)), nullptr);

  ASSERT_EQ(bases_.calls.size(), 2u);
  EXPECT_EQ(bases_.calls[0].Dir, lots);
  EXPECT_FALSE(bases_.calls[0].Contours);
  EXPECT_EQ(bases_.calls[0].LotFormat, kDefaultLotNumberFormat);
  EXPECT_EQ(bases_.calls[0].PointFormat, kDefaultPointNumberFormat);
  EXPECT_EQ(bases_.calls[1].Dir, land);
  EXPECT_TRUE(bases_.calls[1].Contours);
  EXPECT_EQ(bases_.calls[1].LotFormat, (TNumberFormat{6, 2, 6, 8}));
  EXPECT_EQ(bases_.calls[1].PointFormat, kDefaultPointNumberFormat);

  EXPECT_EQ(ScratchFolder::Get(lots + "/cechy.cnf"), "1 Kamień\r\n");
  EXPECT_FALSE(fs::exists(lots + "/Kody_U.ini"));
  EXPECT_EQ(ScratchFolder::Get(land + "/Kody_U.ini"), "[Kontury klasyfikacyjne]\r\nR=I,II\r\n");
  EXPECT_FALSE(fs::exists(land + "/cechy.cnf"));
  EXPECT_EQ(ScratchFolder::Get(layers + "/DZIALKI"), "wzór działek");
  EXPECT_EQ(ScratchFolder::Get(layers + "/baza.cnf"), "numery");
  EXPECT_EQ(Texts(responder), std::vector<std::string>{kWarning}) << "nothing else said";
}

// Without a base factory only the catalogue can be made: one set.
TEST_F(CreatorTest, WithoutBaseFactoryOnlyTheCatalogue) {
  services_.Bases = nullptr;
  TScriptedResponder responder(Fail);
  Answer(responder, [this](TCreatorWnd& c) { Named(c); });
  ASSERT_TRUE(RunCreator(host_.get(), *tree_, root_, services_));
  EXPECT_EQ(Tree(), (std::vector<std::string>{"TOLVIKA", "  Abc", "    Warstwy", "      Abc -> " + data_.Path() + "/Warstwy"}));
  EXPECT_FALSE(fs::exists(data_ / "Dzialki"));
  EXPECT_TRUE(fs::exists(data_ / "Warstwy/DZIALKI"));
}

// "Anuluj", or "OK" with no part ticked, changes nothing: no node, no
// folder, no base, no message.
TEST_F(CreatorTest, CancelOrNoPartChangesNothing) {
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "no part ticked");
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& c = dynamic_cast<TCreatorWnd&>(form);
      Named(c);
      if (cancel) {
        c.BitBtn2->Click();
        return;
      }
      c.LotsCreate->Click();
      c.LandCreate->Click();
      c.LayerCreate->Click();
      c.BitBtn1->Click();
    });
    EXPECT_FALSE(RunCreator(host_.get(), *tree_, root_, services_));
    EXPECT_EQ(Tree(), std::vector<std::string>{"TOLVIKA"});
    EXPECT_EQ(tree_->Selected(), nullptr);
    EXPECT_TRUE(fs::is_empty(data_.Path()));
    EXPECT_TRUE(bases_.calls.empty());
    EXPECT_TRUE(Texts(responder).empty());
  }
}

// A folder that holds a base already: asked once whether to use it (Yes
// keeps every file and makes nothing); No asks about each file, and any
// answer but Yes to one of them leaves everything as it was. The nodes
// stand in every case.
TEST_F(CreatorTest, ExistingBaseFilesAreAskedAbout) {
  struct Case {
    const char* name;
    std::vector<const char*> present;
    std::vector<int> answers;
    std::size_t questions;
    bool made;
  };
  const Case cases[] = {
      {"all four, Yes", {"Dzialki.dat", "Polaczen.dat", "Punkty.dat", "PunktDz.dat"}, {IDYES}, 1, false},
      {"all four, No, then Yes and Cancel",
       {"Dzialki.dat", "Polaczen.dat", "Punkty.dat", "PunktDz.dat"},
       {IDNO, IDYES, IDCANCEL},
       3,
       false},
      {"all four, No, then No", {"Dzialki.dat", "Polaczen.dat", "Punkty.dat", "PunktDz.dat"}, {IDNO, IDNO}, 2, false},
      {"all four, No, then Yes to each",
       {"Dzialki.dat", "Polaczen.dat", "Punkty.dat", "PunktDz.dat"},
       {IDNO, IDYES, IDYES, IDYES, IDYES},
       5,
       true},
      {"one of them, Cancel", {"Punkty.dat"}, {IDCANCEL}, 1, false},
      {"one of them, Yes", {"punkty.DAT"}, {IDYES}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder data;
    bases_.calls.clear();
    fs::create_directories(data / "Dzialki");
    for (const char* file : c.present) data.Put(std::string("Dzialki/") + file, std::string("stary ") + file);
    TScriptedResponder responder(Fail);
    Answer(responder, [&](TCreatorWnd& creator) {
      creator.BaseName->SetText("Abc");
      creator.Dir->SetText(data.Path());
      creator.LandCreate->Click();
      creator.LayerCreate->Click();
    });
    for (int answer : c.answers) responder.AnswerMessageBox(answer);
    ASSERT_TRUE(RunCreator(host_.get(), *tree_, root_, services_));
    const std::string folder = data / "Dzialki";
    std::vector<std::string> expected;
    if (c.present.size() == 4) {
      expected.push_back("W katalogu " + folder +
                         "/ istnieje już baza działek. Utworzyć nową bazę na podstawie istniejących plików ?");
    }
    // Asked by the names of the base, whatever the letter case on disk.
    for (const char* file : kBaseFiles) {
      const bool present = std::any_of(c.present.begin(), c.present.end(),
                                       [file](const char* p) { return LowerCase(p) == LowerCase(file); });
      if (!present || expected.size() == c.questions) continue;
      expected.push_back("Plik " + folder + "/" + file +
                         " istnieje. Kontynuacja spowoduje utratę danych w nim zawartych. Kontynuować ?");
    }
    EXPECT_EQ(Texts(responder), expected);
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags, (c.present.size() == 4 ? MB_YESNO : MB_YESNOCANCEL) | MB_ICONQUESTION);
    EXPECT_EQ(bases_.calls.size(), c.made ? 1u : 0u);
    EXPECT_EQ(fs::exists(folder + "/cechy.cnf"), c.made);
    if (!c.made) {
      for (const char* file : c.present)
        EXPECT_EQ(ScratchFolder::Get(folder + "/" + file), std::string("stary ") + file) << file;
    }
    EXPECT_NE(FindDataChild<TLotsData>(root_->Item(root_->Count() - 1)), nullptr);
  }
}

// Template layers: a file the catalogue folder has already (in any letter
// case) is kept; the ones that cannot be copied are named in one message
// after the copying, and a template folder that cannot be read is said.
TEST_F(CreatorTest, TemplateLayersCopiedWithoutReplacingAndFailuresNamed) {
  ScratchFolder templates;
  fs::create_directories(templates / "pod");
  templates.Put("DROGI", "wzór dróg");
  templates.Put("BUDYNKI", "wzór budynków");
  templates.Put("RZEKI", "wzór rzek");
  services_.TemplateLayerFolder = templates.Path();
  fs::create_directories(data_ / "Warstwy");
  data_.Put("Warstwy/drogi", "moje drogi");
  TScriptedResponder responder(Fail);
  auto layersOnly = [this](TCreatorWnd& c) {
    Named(c);
    c.LotsCreate->Click();
    c.LandCreate->Click();
  };
  Answer(responder, layersOnly);
  responder.AnswerMessageBox(IDOK);
  {
    FaultScope fault(FaultPlan{FaultOp::Read, 1, true, "RZEKI"});
    ASSERT_TRUE(RunCreator(host_.get(), *tree_, root_, services_));
  }
  EXPECT_EQ(ScratchFolder::Get(data_ / "Warstwy/drogi"), "moje drogi");
  EXPECT_EQ(ScratchFolder::Get(data_ / "Warstwy/BUDYNKI"), "wzór budynków");
  EXPECT_FALSE(fs::exists(data_ / "Warstwy/RZEKI"));
  EXPECT_FALSE(fs::exists(data_ / "Warstwy/pod"));
  ASSERT_EQ(Texts(responder).size(), 1u);
  EXPECT_EQ(Texts(responder)[0].rfind("Nie skopiowano warstw wzorcowych:\nRZEKI\n", 0), 0u) << Texts(responder)[0];
  EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);

  // No template folder: the catalogue folder is made, and the missing
  // templates are said.
  services_.TemplateLayerFolder = templates / "brak";
  ScratchFolder other;
  Answer(responder, [&](TCreatorWnd& c) {
    layersOnly(c);
    c.LayerDir->SetText(other / "a/b/Warstwy");
  });
  responder.AnswerMessageBox(IDOK);
  ASSERT_TRUE(RunCreator(host_.get(), *tree_, root_, services_));
  EXPECT_TRUE(fs::is_directory(other / "a/b/Warstwy"));
  ASSERT_EQ(Texts(responder).size(), 2u);
  EXPECT_EQ(Texts(responder)[1].rfind("Nie skopiowano warstw wzorcowych: nie można odczytać katalogu " +
                                          templates / "brak",
                                      0),
            0u)
      << Texts(responder)[1];

  // "Kopiować warstwy wzorcowe" cleared: the folder only.
  Answer(responder, [&](TCreatorWnd& c) {
    layersOnly(c);
    c.LayerDir->SetText(other / "bez");
    c.LayerCopy->Click();
  });
  ASSERT_TRUE(RunCreator(host_.get(), *tree_, root_, services_));
  EXPECT_TRUE(fs::is_directory(other / "bez"));
  EXPECT_TRUE(fs::is_empty(other / "bez"));
  EXPECT_EQ(Texts(responder).size(), 2u);
}

// What goes wrong on disk is told, and the other parts are made all the
// same: a base the factory cannot make, a missing code table of a contour
// base (a missing feature list is not told), a folder that cannot be made.
TEST_F(CreatorTest, DiskFailuresAreToldAndTheOtherPartsGoOn) {
  fs::remove(program_ / "kody_u.wzr");
  fs::remove(program_ / "cechy.wzr");
  bases_.fails = true;
  const std::string file = data_.Put("plik", "to nie katalog");
  TScriptedResponder responder(Fail);
  Answer(responder, [&](TCreatorWnd& c) {
    Named(c);
    c.LayerDir->SetText(file + "/Warstwy");
  });
  for (int i = 0; i < 4; ++i) responder.AnswerMessageBox(IDOK);
  ASSERT_TRUE(RunCreator(host_.get(), *tree_, root_, services_));
  ASSERT_EQ(bases_.calls.size(), 2u);
  const std::vector<std::string> texts = Texts(responder);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Baza działek nie została utworzona\nBrak miejsca na dysku");
  EXPECT_EQ(responder.Shown()[1].caption, "Błąd przy otwieraniu bazy działek");
  EXPECT_EQ(texts[1], "Błąd podczas kopiowania pliku: kody_u.wzr");
  EXPECT_EQ(responder.Shown()[2].caption, "");
  EXPECT_EQ(texts[2], "Baza konturów nie została utworzona\nBrak miejsca na dysku");
  EXPECT_EQ(responder.Shown()[3].caption, "Błąd przy otwieraniu bazy konturów");
  EXPECT_EQ(texts[3].rfind("Nie można utworzyć katalogu " + file + "/Warstwy\n", 0), 0u) << texts[3];
  for (std::size_t i = 1; i < responder.Shown().size(); ++i)
    EXPECT_EQ(responder.Shown()[i].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(Tree().size(), 11u) << "every node stands";

  // A base folder that cannot be made: told, and no base is asked for.
  bases_.calls.clear();
  bases_.fails = false;
  Answer(responder, [&](TCreatorWnd& c) {
    Named(c);
    c.LotsDir->SetText(file + "/Dzialki");
    c.LandCreate->Click();
    c.LayerCreate->Click();
  });
  responder.AnswerMessageBox(IDOK);
  ASSERT_TRUE(RunCreator(host_.get(), *tree_, root_, services_));
  EXPECT_TRUE(bases_.calls.empty());
  EXPECT_EQ(Texts(responder).back().rfind("Nie można utworzyć katalogu " + file + "/Dzialki\n", 0), 0u);
}

// From the keyboard: Tab goes through the enabled controls as they stand
// on the screen, the letters are distinct, Enter is "OK" and Escape
// "Anuluj".
TEST_F(CreatorTest, Keyboard) {
  TScriptedResponder responder(Fail);
  auto creator = MakeForm<TCreatorWnd>(true);
  EXPECT_TRUE(ControlAcceleratorClashes(*creator).empty());
  responder.AnswerForm([&](TForm& form) {
    EXPECT_EQ(FocusedField(form), "BaseName");
    std::vector<std::string> visited;
    for (int i = 0; i < 20; ++i) {
      form.ActiveControl()->SendKey(VK_TAB);
      visited.push_back(FocusedField(form));
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"Dir", "BaseOE", "LotsCreate", "LotsBaseName", "LotsDir", "LotsOE",
                                                 "DefLFormat", "DefPFormat", "LandCreate", "LandBaseName", "LandDir",
                                                 "LandOE", "DefLLFormat", "DefLPFormat", "LayerCreate", "LayerCopy",
                                                 "LayerBaseName", "LayerDir", "LayerOE", "BitBtn1"}));
    creator->BaseName->SetFocus();
    creator->BaseName->SendText("Abc");
    creator->Dir->SetText(data_.Path());
    creator->BaseName->SendKey(VK_RETURN);
  });
  EXPECT_EQ(creator->ShowModal(), mrOk);
  responder.AnswerForm([&](TForm&) { creator->Dir->SendKey(VK_ESCAPE); });
  EXPECT_EQ(creator->ShowModal(), mrCancel);
}

// The code tables installed beside the program are what a new base reads:
// land-use codes with their soil classes, and numbered point features.
TEST(CreatorCodeTablesTest, InstalledTablesAreReadable) {
  const std::string tests = TEST_DATA_DIR;
  const std::string examples = tests.substr(0, tests.rfind("/tests/")) + "/examples";
  TIniFile codes(examples + "/kody_u.wzr");
  const std::vector<std::string> keys = codes.ReadSection("Kontury klasyfikacyjne");
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys[0], "R");
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Ł"), keys.end()) << "read in code page 1250";
  for (const std::string& key : keys) EXPECT_FALSE(codes.ReadString("Kontury klasyfikacyjne", key, "").empty()) << key;
  const std::string features = ScratchFolder::Get(examples + "/cechy.wzr");
  ASSERT_FALSE(features.empty());
  EXPECT_NE(features.find("\r\n1 Kamie\xf1"), std::string::npos) << "numbered names in code page 1250";
}

// The program's factory makes a real base: the six files, which open again
// with the formats the creator chose; a file it cannot make is a failure
// with the base's code, and the creator's services of the program use it.
TEST(ProgramBaseFactoryTest, MakesABaseThatOpensWithItsFormats) {
  ScratchFolder data;
  const TNumberFormat lotFormat = MakeNumberFormat(5, 2, 5, 10);
  std::string error;
  ASSERT_TRUE(ProgramBaseFactory().Create(data.Path(), false, lotFormat, kDefaultPointNumberFormat, error)) << error;
  for (const char* name : {"Dzialki.dat", "Dzialki.idx", "Punkty.dat", "Punkty.idx", "Polaczen.dat", "PunktDz.dat"})
    EXPECT_TRUE(fs::exists(data / name)) << name;
  {
    const TDataBase base(data.Path(), 0, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    ASSERT_EQ(base.Error, 0);
    EXPECT_EQ(base.LotFormat, lotFormat);
    EXPECT_EQ(base.PointFormat, kDefaultPointNumberFormat);
    EXPECT_EQ(base.LotCount(), 0);
    EXPECT_EQ(base.PointCount(), 0);
  }

  ScratchFolder blocked;
  fs::create_directories(blocked / "Polaczen.dat");
  error.clear();
  EXPECT_FALSE(ProgramBaseFactory().Create(blocked.Path(), true, kDefaultLotNumberFormat, kDefaultPointNumberFormat,
                                           error));
  // The code first, then the file that could not be made and why.
  EXPECT_EQ(error.rfind("Kod błędu: 10002\n", 0), 0u) << error;
  EXPECT_NE(error.find(blocked / "Polaczen.dat"), std::string::npos) << error;

  EXPECT_EQ(CreatorServicesOfProgram().Bases, &ProgramBaseFactory());
}

}  // namespace
