// The commands "&Lista obiektów" and "&Przeniesienie do obiektów" of the
// document window's menu "&Obiekty" on the example set: the list written
// with the window's columns, a code no object has leaving an empty file
// without a word, a file that cannot be made said, and the databases opened
// for the command only; the transfer window with its fields, and an area
// file of the building extraction becoming area objects of "Ewidencja".
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/view/example_window.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "controls/toolbars/toolbarbutton.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/areaobjects.h"
#include "topo/database/objectdb.h"
#include "topo/install.h"
#include "topo/manager/objects.h"
#include "topo/windows/activeobjwnd.h"
#include "topo/windows/makeareaobjwnd.h"
#include "topo/windows/objectlistwnd.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace listcmds_test {

using namespace platform;

// Drives two commands of the document window through their menu items: one writes objects to a
// text file, the other turns a text file of element numbers into area objects. A test first queues
// its answers with the scripted responder, then clicks the item; the click returns once the
// windows have been answered, and the test checks what was shown, the files on disk and the
// manager's state. The order matters, since a window shown without a queued answer fails the test.
// The state of the databases is checked too: a command closes them if it opened them and leaves
// them open if they were open before.
constexpr unsigned kStopBox = MB_OK | MB_ICONERROR;

// The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
// closed before a command reads it. Binary mode keeps the CR LF ends exactly as given.
void PutFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

class ListCommandsTest : public TExampleFrame {
 protected:
  void SetUp() override {
    // These choices are shared state that outlives a test, so they are reset here and again in
    // TearDown; otherwise a file picked in one test could reach the next.
    PickerChoices() = TPickerChoices{};
    SetUpFrame(true);
    InstallTopoObjects();
    window = OpenExample();
    ASSERT_NE(window, nullptr);
    objects = dynamic_cast<TObjects*>(&ViewOf(*window).Objects());
    ASSERT_NE(objects, nullptr);
    // Made only after the set is open, so the counts of Shown() start with the windows of the
    // test's own command.
    responder = std::make_unique<TScriptedResponder>(Fail);
  }
  void TearDown() override {
    // Dropped by hand before the frame: as a member it would otherwise live on until the fixture
    // itself is destroyed, after TearDownFrame.
    responder.reset();
    TearDownFrame();
    PickerChoices() = TPickerChoices{};
  }

  TMenuItem& MenuItem(const std::string& Name) {
    TMenuItem* item = window->Item(Name);
    EXPECT_NE(item, nullptr) << Name;
    return *item;
  }

  // "Lista obiektów" answered with a database name, a code and a file.
  void AnswerList(const std::string& Name, const std::string& Code, const std::string& File) {
    // The lambda runs later, when the menu click shows the window and AnswerList has already
    // returned. It therefore captures by value; references to the parameters could dangle by then.
    responder->AnswerForm(
        [=](TForm& f) {
          auto& w = dynamic_cast<TObjectListWnd&>(f);
          w.Names->SetText(Name);
          w.NamesChange();
          w.Codes->SetText(Code);
          w.Types->SetText("");
          w.ID->SetText("");
          w.FileName->SetText(File);
          w.OkBtn->Click();
        },
        kObjectListCaption);
  }

  std::unique_ptr<TScriptedResponder> responder;
  TNMDIChild* window = nullptr;
  TObjects* objects = nullptr;
};

// The code is typed in small letters and still finds STAW. The expected line is STAW with 8
// spaces, then 1 with 24 spaces, then CR LF: 12 + 25 + 2 = 39 bytes.
TEST_F(ListCommandsTest, TheListWritesALinePerObjectWithTheChosenColumns) {
  const std::string file = std::filesystem::absolute("lista.txt");
  AnswerList("Sytuacja", "staw", file);
  MenuItem("ObjectsList").Click();
  EXPECT_EQ(responder->Pending(), 0);
  EXPECT_EQ(responder->Shown().size(), 1u) << "the window alone";
  // "Kod obiektu" and "ID", checked at first: 12 and 25 characters.
  EXPECT_EQ(ScratchFolder::Get(file), "STAW        1                        \r\n");
  EXPECT_FALSE(objects->Opened) << "closed again as before the command";
}

TEST_F(ListCommandsTest, ACodeWithoutObjectsLeavesAnEmptyFileWithoutAWord) {
  // Open before the command: they stay open.
  frame->ObjectButton(kOpenObjectsButton)->SetDown(true);
  // The button's state is set before the click is passed on, as a user's press would leave it;
  // down means open, up means close.
  frame->ButtonClick(*frame->ObjectButton(kOpenObjectsButton));
  ASSERT_TRUE(objects->Opened);
  const std::string file = std::filesystem::absolute("pusta.txt");
  AnswerList("Sytuacja", "BRAKKODU", file);
  MenuItem("ObjectsList").Click();
  EXPECT_EQ(responder->Pending(), 0);
  EXPECT_EQ(responder->Shown().size(), 1u);
  // Existence is checked apart from the content: the file is to be made even when there is no line
  // to put in it.
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(ScratchFolder::Get(file), "");
  EXPECT_TRUE(objects->Opened);
}

TEST_F(ListCommandsTest, AFileThatCannotBeMadeIsSaid) {
  // The folder "brak" does not exist, so the file cannot be created, and the command does not make
  // the folder either.
  const std::string file = std::filesystem::absolute("brak/lista.txt");
  AnswerList("", "STAW", file);
  responder->AnswerMessageBox(IDOK);
  MenuItem("ObjectsList").Click();
  EXPECT_EQ(responder->Pending(), 0);
  // Entry 0 is the list window and entry 1 the message box. The assertion stops the test before
  // entry 1 is read from a shorter list.
  ASSERT_EQ(responder->Shown().size(), 2u);
  EXPECT_EQ(responder->Shown()[1].text, "Nie można utworzyć pliku: " + file);
  EXPECT_EQ(responder->Shown()[1].caption, "");
  EXPECT_EQ(responder->Shown()[1].flags, kStopBox);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(objects->Opened);
}

TEST_F(ListCommandsTest, TheTransferWindowOffersTheFileTheCodesAndTheSources) {
  auto w = MakeForm<TMakeAreaObjWnd>();
  EXPECT_EQ(w->Caption(), "Przeniesienie do obiektów");
  EXPECT_EQ(w->FileName->Text(), "Obj.txt");
  EXPECT_EQ(w->OutlineCode->Text(), "");
  EXPECT_EQ(w->BuildingCode->Text(), "");
  EXPECT_EQ(w->Source->Items().ToVector(),
            (std::vector<std::string>{"nieznany", "pomiar bezpośredni", "digitalizacja ze zdjęcia lotniczego",
                                      "digitalizacja z pierworysu", "digitalizacja z odbitek",
                                      "ze wskazań branżowych"}));
  // DataSource() is the index in the list above: 0 for "nieznany" at first, 5 for the last of the
  // six entries once it is chosen below.
  EXPECT_EQ(w->DataSource(), 0);
  EXPECT_EQ(w->Source->Style(), TComboBoxStyle::DropDownList);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});

  // "Zmień" starts in the folder chosen last time, with the edit's name.
  MakeAreaObjFolder().clear();
  // The "?" is a start value no dialog gives, so the empty folder expected below proves that the
  // callback ran and read it.
  std::string start = "?", name, title;
  unsigned options = 0;
  responder->AnswerDialog([&](TCommonDialog& d) {
    auto& open = dynamic_cast<TOpenDialog&>(d);
    start = open.InitialDir();
    name = open.FileName();
    title = open.Title();
    options = open.Options();
    open.SetFileName("/dane/wydzielenia/Obj2.txt");
    return true;
  });
  w->Browse->Click();
  EXPECT_EQ(start, "");
  EXPECT_EQ(name, "Obj.txt");
  EXPECT_EQ(title, "Podaj nazwę pliku wejściowego");
  EXPECT_EQ(options, ofHideReadOnly | ofPathMustExist | ofFileMustExist);
  EXPECT_EQ(w->FileName->Text(), "/dane/wydzielenia/Obj2.txt");
  // Returning false plays a cancelled dialog. The folder it starts in comes from the file accepted
  // before: "/dane/wydzielenia/Obj2.txt" without its name.
  responder->AnswerDialog([&](TCommonDialog& d) {
    start = dynamic_cast<TOpenDialog&>(d).InitialDir();
    return false;
  });
  w->Browse->Click();
  EXPECT_EQ(start, "/dane/wydzielenia");
  EXPECT_EQ(w->FileName->Text(), "/dane/wydzielenia/Obj2.txt") << "a cancelled dialog leaves the name";
  w->Source->SetItemIndex(5);
  EXPECT_EQ(w->DataSource(), 5);
  // The remembered folder outlives the window, so it is emptied for the tests that follow.
  MakeAreaObjFolder().clear();
}

// The walls of the house BUDYNEK 1 listed again as the outline of a new area
// object, as the building extraction would write them.
TEST_F(ListCommandsTest, TheTransferMakesTheAreaObjectsOfTheFile) {
  frame->ObjectButton(kOpenObjectsButton)->SetDown(true);
  frame->ButtonClick(*frame->ObjectButton(kOpenObjectsButton));
  TObjectDatabase* ewidencja = objects->Databases.front().get();
  ASSERT_EQ(ewidencja->Catalogue().Name, "Ewidencja");
  ASSERT_TRUE(ewidencja->FindAndShowObject("BUDYNEK", "", "1"));
  std::vector<TElementEntry> walls;
  ASSERT_TRUE(ewidencja->ReadObjectEntries(objects->ActiveObject, walls));
  ASSERT_EQ(walls.size(), 4u);
  // Only after the walls are read, because ReadObjectEntries above takes its object number from
  // ActiveObject, which this resets.
  objects->Deactivate();
  // The file names catalogue and layer, split by a backslash, then the new object's identifier,
  // one line per wall, and the closing -1 and -2: with four walls, eight lines. The names are in
  // small letters, yet they match "Ewidencja".
  std::string text = "ewidencja\\budynki\r\nG1\r\n";
  for (const TElementEntry& wall : walls) text += std::to_string(wall.Id) + "\r\n";
  text += "-1\r\n-2\r\n";
  const std::string file = std::filesystem::absolute("Obj.txt");
  PutFile(file, text);

  responder->AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TMakeAreaObjWnd&>(f);
        w.FileName->SetText(file);
        w.OutlineCode->SetText("budgosp");
        w.Source->SetItemIndex(3);
        w.OkBtn->Click();
      },
      kMakeAreaObjCaption);
  MenuItem("MakeAreaObjects").Click();
  EXPECT_EQ(responder->Pending(), 0);
  // The code comes from the window, typed as "budgosp", and the identifier G1 from the file's
  // second line.
  ASSERT_TRUE(ewidencja->FindAndShowObject("BUDGOSP", "", "G1"));
  TObjectRecord record;
  ASSERT_TRUE(objects->GetActiveObjectRecord(record));
  EXPECT_EQ(record.ObjectType, ObjectArea);
  // The index chosen in the window's source list is stored in the record unchanged.
  EXPECT_EQ(record.Source, 3);
  std::vector<TElementEntry> outline;
  ASSERT_TRUE(ewidencja->ReadObjectEntries(objects->ActiveObject, outline));
  EXPECT_EQ(outline.size(), 4u);
  EXPECT_TRUE(objects->Opened);
}

TEST_F(ListCommandsTest, ATransferRefusedOrCancelledMakesNothingAndClosesWhatItOpened) {
  // A header without a backslash.
  const std::string file = std::filesystem::absolute("Obj.txt");
  // Apart from the header, the lines have the form of the accepted file, so the refusal can only
  // concern the header.
  PutFile(file, "Ewidencja BUDYNKI\r\nG1\r\n1\r\n-1\r\n-2\r\n");
  responder->AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TMakeAreaObjWnd&>(f);
        w.FileName->SetText(file);
        w.OutlineCode->SetText("BUDGOSP");
        w.OkBtn->Click();
      },
      kMakeAreaObjCaption);
  responder->AnswerMessageBox(IDOK);
  MenuItem("MakeAreaObjects").Click();
  EXPECT_EQ(responder->Pending(), 0);
  ASSERT_EQ(responder->Shown().size(), 2u);
  EXPECT_EQ(responder->Shown()[1].text, kBadLayerLineText);
  EXPECT_FALSE(objects->Opened);

  responder->AnswerForm([](TForm& f) { dynamic_cast<TMakeAreaObjWnd&>(f).CancelBtn->Click(); }, kMakeAreaObjCaption);
  MenuItem("MakeAreaObjects").Click();
  EXPECT_EQ(responder->Pending(), 0);
  // Shown() keeps counting over both commands: window and message box from the first, then one
  // window. A cancelled transfer thus shows no message.
  EXPECT_EQ(responder->Shown().size(), 3u);
  EXPECT_FALSE(objects->Opened);
}

}  // namespace listcmds_test
