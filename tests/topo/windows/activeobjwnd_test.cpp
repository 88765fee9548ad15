// The object picker windows over two small objects databases, "BAZA1"
// (codes BUD and GAR of the base type XY) and "Baza2" (BUD and DROGA):
// a code of both listed once and refused until a database is named, a
// typed name taking the listed spelling, the choice remembered, the active
// object shown, the only database chosen at once, and the interface
// selection refused without an interface.
#include "topo/windows/activeobjwnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "interfaces/interfindescr.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"
#include "topo/store/dictlines.h"
#include "topo/store/objectstore.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace activeobjwnd_test {

using platform::TScriptedResponder;

class PickerTest : public ::testing::Test {
 protected:
  PickerTest() {
    platform::EnsureApplication();
    PickerChoices() = {};
    objects = std::make_unique<TObjects>(1);
  }
  ~PickerTest() override {
    // The databases refer to the catalogues.
    objects.reset();
  }

  // A catalogue Name in a folder of its own with the dictionary Lines, its
  // objects database made and opened for the manager.
  TObjectDatabase& AddDatabase(const std::string& Name, const std::string& Lines) {
    auto& dir = directories.emplace_back(std::make_unique<std::string>(scratch.Path() + "/" + Name + "/"));
    std::filesystem::create_directories(*dir);
    scratch.Put(Name + "/OPISY.TXT", Lines);
    auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, Name, dir.get(), "", "", nullptr);
    TKatalogWarstw& cat = *catalogue;
    root.AddChild(std::move(catalogue));
    {
      TObjectStore builder(*dir, Name, false,
                           TObjectStoreNeighbours{[](const std::string&, const std::string&, unsigned) {
                                                    return platform::IDYES;
                                                  },
                                                  {}});
      EXPECT_EQ(builder.Open(), 0);
      EXPECT_TRUE(builder.Close());
    }
    auto database = std::make_unique<TObjectDatabase>(*objects, cat, false);
    EXPECT_EQ(database->ErrorWord(), 0);
    objects->Databases.push_back(std::move(database));
    return *objects->Databases.back();
  }
  void AddBoth() {
    AddDatabase("BAZA1",
                "\"BUD\",2,\"Budynek\",\"XY\",0,0,0,1,0,\"\",\"\",\"\"\r\n"
                "\"GAR\",2,\"Garaż\",\"XY\",0,0,0,1,0,\"\",\"\",\"\"\r\n");
    AddDatabase("Baza2",
                "\"BUD\",2,\"Budynek\",\"XY\",0,0,0,1,0,\"\",\"\",\"\"\r\n"
                "\"DROGA\",8,\"Droga\",\"\",0,0,0,1,0,\"\",\"\",\"\"\r\n");
  }

  static std::vector<std::string> Items(platform::TComboBox& Box) {
    std::vector<std::string> items;
    for (int i = 0; i < Box.Items().Count(); ++i) items.push_back(Box.Items()[i]);
    return items;
  }

  ScratchFolder scratch;
  std::vector<std::unique_ptr<std::string>> directories;
  TBazaWarstw root{"Widok"};
  std::unique_ptr<TObjects> objects;
  TScriptedResponder responder{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// BUD of both databases is listed once; OK with it and no database named
// is refused with the ambiguity message and the window stays; naming a
// database makes OK take it.
TEST_F(PickerTest, CodeOfTwoDatabasesIsRefusedUntilADatabaseIsNamed) {
  AddBoth();
  auto window = platform::MakeForm<TActiveObjectWnd>(*objects, true, false, false);
  EXPECT_EQ(Items(*window->Codes), (std::vector<std::string>{"BUD", "DROGA", "GAR"}));
  EXPECT_EQ(Items(*window->Types), (std::vector<std::string>{"XY"}));
  EXPECT_EQ(window->AmbiguousCodes(), (std::vector<std::string>{"BUD"}));
  responder.AnswerForm([](platform::TForm& Form) {
    auto& w = dynamic_cast<TActiveObjectWnd&>(Form);
    w.Codes->SetText("bud");
    Form.SetModalResult(platform::mrOk);
  });
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerForm([](platform::TForm& Form) {
    auto& w = dynamic_cast<TActiveObjectWnd&>(Form);
    w.Names->SetText("Baza2");
    w.NamesChange();
    Form.SetModalResult(platform::mrOk);
  });
  EXPECT_EQ(window->ShowModal(), platform::mrOk);
  // The form once, then its message; the form goes on after it.
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, kAmbiguousCodeText);
  EXPECT_EQ(responder.Shown()[1].caption, "");
  EXPECT_TRUE(responder.Shown()[1].flags & platform::MB_ICONERROR);
  // A window that allows ambiguous codes takes it at once.
  auto allowing = platform::MakeForm<TActiveObjectWnd>(*objects, true, true, false);
  allowing->Names->SetText("");
  allowing->NamesChange();
  allowing->Codes->SetText("BUD");
  EXPECT_TRUE(allowing->FormCloseQuery());
}

// A name typed in another letter case takes the listed spelling and the
// lists become that database's; a name not listed leaves them.
TEST_F(PickerTest, TypedNameTakesTheListedSpellingAndRefillsTheLists) {
  AddBoth();
  auto window = platform::MakeForm<TActiveObjectWnd>(*objects, true, false, false);
  window->Names->SetText("baza1");
  window->NamesChange();
  EXPECT_EQ(window->Names->Text(), "BAZA1");
  EXPECT_EQ(Items(*window->Codes), (std::vector<std::string>{"BUD", "GAR"}));
  EXPECT_TRUE(window->AmbiguousCodes().empty());
  EXPECT_EQ(window->ListedDatabase("BAZA1"), objects->Databases[0].get());
  EXPECT_EQ(window->ListedDatabase("baza1"), nullptr);
  window->Names->SetText("Inna");
  window->NamesChange();
  EXPECT_EQ(Items(*window->Codes), (std::vector<std::string>{"BUD", "GAR"}));
}

// OK remembers the name, code and type for the next window that shows no
// active object; the active object's own choice shows otherwise: its base
// type when it has one, else its code, and its identifier.
TEST_F(PickerTest, LastChoiceAndActiveObjectFillTheWindow) {
  AddBoth();
  {
    auto window = platform::MakeForm<TActiveObjectWnd>(*objects, true, false, true);
    EXPECT_EQ(window->Codes->Text(), "");
    window->Names->SetText("BAZA1");
    window->Codes->SetText("GAR");
    window->Types->SetText("XY");
    EXPECT_TRUE(window->FormCloseQuery());
  }
  {
    auto window = platform::MakeForm<TActiveObjectWnd>(*objects, true, false, true);
    EXPECT_EQ(window->Names->Text(), "BAZA1");
    EXPECT_EQ(window->Codes->Text(), "GAR");
    EXPECT_EQ(window->Types->Text(), "XY");
    EXPECT_EQ(window->ID->Text(), "");
  }
  struct Row {
    const char* Code;
    const char* BaseType;
    const char* ShownCode;
    const char* ShownType;
  };
  for (const Row& r : {Row{"BUD", "~XY", "", "XY"}, Row{"DROGA", "~", "DROGA", ""}}) {
    objects->CurrentDatabase = objects->Databases[1].get();
    objects->ActiveObject = 1;
    objects->ActiveRecord.Code = r.Code;
    objects->ActiveRecord.BaseType = r.BaseType;
    objects->ActiveRecord.Identifier = "12A";
    auto window = platform::MakeForm<TActiveObjectWnd>(*objects, false, false, true);
    EXPECT_EQ(window->Names->Text(), "Baza2") << r.Code;
    EXPECT_EQ(window->Codes->Text(), r.ShownCode) << r.Code;
    EXPECT_EQ(window->Types->Text(), r.ShownType) << r.Code;
    EXPECT_EQ(window->ID->Text(), "12A") << r.Code;
    // Without the lists asked for, they stay empty.
    EXPECT_TRUE(Items(*window->Codes).empty()) << r.Code;
  }
  objects->ActiveObject = -1;
  objects->CurrentDatabase = nullptr;
}

// With one open database the picker chooses it at once.
TEST_F(PickerTest, OnlyDatabaseIsChosenAtOnce) {
  AddDatabase("BAZA1", "\"BUD\",2,\"Budynek\",\"XY\",0,0,0,1,0,\"\",\"\",\"\"\r\n");
  auto window = platform::MakeForm<TActiveObjectWnd>(*objects, true, false, true);
  EXPECT_EQ(window->Names->Text(), "BAZA1");
  EXPECT_EQ(window->Names->ItemIndex(), 0);
}

// The interface selection without an interface to choose refuses OK and
// stays; the selection parameters are not touched.
TEST_F(PickerTest, SelectionWithoutAnInterfaceIsRefused) {
  AddBoth();
  TSelectionParams selection;
  auto window = platform::MakeForm<TSelectObjectWnd>(*objects, false, selection);
  EXPECT_EQ(window->Caption(), kSelectObjectCaption);
  EXPECT_EQ(window->Interfaces->Items().Count(), 0);
  responder.AnswerForm([](platform::TForm& Form) { Form.SetModalResult(platform::mrOk); });
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerForm(platform::mrCancel);
  EXPECT_EQ(window->ShowModal(), platform::mrCancel);
  // The form once, then its message; the form goes on after it.
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, kNoInterfaceText);
  EXPECT_FALSE(selection.Chosen);
}

// The interface lists of the manager, over entries of "PLIKI.TXT" given to
// the two databases: programs of kinds 0 and 5, and libraries of kind 6 of
// which "Ewid" is loaded by each database on its own.
class InterfaceListTest : public PickerTest {
 protected:
  InterfaceListTest() {
    AddBoth();
    TObjectDatabase& first = *objects->Databases[0];
    TObjectDatabase& second = *objects->Databases[1];
    first.Interfaces = {Entry("BUD", "zapyt1", kInterfaceQuery1), Entry("GAR", "kresk", kInterfaceHatching),
                        Library("BUD", "Ewid")};
    second.Interfaces = {Entry("DROGA", "zapyt2", kInterfaceQuery1), Entry("BUD", "znak", kInterfaceMarking),
                         Library("BUD", "Ewid"), Library("~XY", "Druga"), Library("DROGA", "Trzecia")};
  }
  static TInterfaceODescr Entry(const char* Code, const char* Program, std::int32_t Type) {
    TInterfaceODescr e;
    e.Code = Code;
    e.Program = Program;
    e.Type = Type;
    return e;
  }
  // A library entry with a descriptor of its own (not loaded) named Name.
  TInterfaceODescr Library(const char* Code, const char* Name) {
    bool ok = false;
    auto& dll = dlls.emplace_back(std::make_unique<TObjInterfInDescr>(scratch.Path() + "/brak.so", ok));
    dll->Name = Name;
    TInterfaceODescr e = Entry(Code, "", kInterfaceLibrary);
    e.Dll = dll.get();
    return e;
  }
  static std::vector<std::string> Codes(const TObjects::TInterfaceList& List) {
    std::vector<std::string> texts;
    for (const auto& [code, inter] : List) texts.push_back(code + "=" + inter.Program);
    return texts;
  }
  static std::vector<std::string> Names(const TObjects::TDllList& List) {
    std::vector<std::string> names;
    for (const auto& [name, dll] : List) names.push_back(name);
    return names;
  }
  std::vector<std::unique_ptr<TObjInterfInDescr>> dlls;
};

// The programs of a kind of one or all databases, each with its database;
// the kinds below 5 empty the list first, the later ones add to it, and
// closed databases leave it as it is.
TEST_F(InterfaceListTest, InterfaceProgramsOfAKind) {
  TObjects::TInterfaceList list{{"STARY", TInter{"stary", nullptr}}};
  objects->ForEachInterface(nullptr, list, kInterfaceQuery1);
  EXPECT_EQ(list.size(), 1u) << "closed databases list nothing";
  objects->Opened = true;
  objects->ForEachInterface(nullptr, list, kInterfaceQuery1);
  EXPECT_EQ(Codes(list), (std::vector<std::string>{"BUD=zapyt1", "DROGA=zapyt2"}));
  EXPECT_EQ(list[0].second.Database, objects->Databases[0].get());
  EXPECT_EQ(list[1].second.Database, objects->Databases[1].get());
  objects->ForEachInterface(objects->Databases[1].get(), list, kInterfaceMarking);
  EXPECT_EQ(Codes(list), (std::vector<std::string>{"BUD=znak"}));
  objects->ForEachInterface(nullptr, list, kInterfaceHatching);
  EXPECT_EQ(Codes(list), (std::vector<std::string>{"BUD=znak", "GAR=kresk"}));
  objects->Opened = false;
}

// The libraries bound to a code or to a base type, each name once even
// when two databases load it and when the list held it before; the list is
// never emptied.
TEST_F(InterfaceListTest, InterfaceLibrariesOnceByName) {
  struct Row {
    const char* Code;
    const char* Type;
    std::vector<std::string> All;
    std::vector<std::string> Second;
  };
  for (const Row& r : {Row{"", "", {"Ewid", "Druga", "Trzecia"}, {"Ewid", "Druga", "Trzecia"}},
                       Row{"bud", "", {"Ewid"}, {"Ewid"}},
                       Row{"BUD", "XY", {"Druga"}, {"Druga"}},
                       Row{"GAR", "", {}, {}}}) {
    TObjects::TDllList all;
    objects->ForEachDllInterface(nullptr, all, r.Code, r.Type, kInterfaceLibrary);
    EXPECT_EQ(Names(all), r.All) << r.Code << "/" << r.Type;
    TObjects::TDllList second;
    objects->ForEachDllInterface(objects->Databases[1].get(), second, r.Code, r.Type, kInterfaceLibrary);
    EXPECT_EQ(Names(second), r.Second) << r.Code << "/" << r.Type;
  }
  TObjects::TDllList list;
  objects->ForEachDllInterface(objects->Databases[0].get(), list, "BUD", "", kInterfaceLibrary);
  ASSERT_EQ(Names(list), (std::vector<std::string>{"Ewid"}));
  objects->ForEachDllInterface(objects->Databases[1].get(), list, "", "", kInterfaceLibrary);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Ewid", "Druga", "Trzecia"}));
  EXPECT_EQ(list[0].second, objects->Databases[0]->Interfaces[2].Dll) << "the first one stays";
  objects->ForEachDllInterface(nullptr, list, "", "", kInterfaceQuery1);
  EXPECT_EQ(list.size(), 3u) << "no library of kind 0";
}

// The interface selection lists the libraries of the chosen database, of
// all when none is chosen, none for a name not listed; the only one listed
// is selected.
TEST_F(InterfaceListTest, SelectionListsTheLibrariesOfTheChosenDatabase) {
  TSelectionParams selection;
  auto window = platform::MakeForm<TSelectObjectWnd>(*objects, false, selection);
  EXPECT_EQ(Items(*window->Interfaces), (std::vector<std::string>{"Druga", "Ewid", "Trzecia"}));
  EXPECT_EQ(window->Interfaces->ItemIndex(), -1);
  window->Names->SetText("BAZA1");
  window->NamesChange();
  EXPECT_EQ(Items(*window->Interfaces), (std::vector<std::string>{"Ewid"}));
  EXPECT_EQ(window->Interfaces->ItemIndex(), 0);
  window->Names->SetText("Inna");
  window->NamesChange();
  EXPECT_TRUE(Items(*window->Interfaces).empty());
}

}  // namespace activeobjwnd_test
