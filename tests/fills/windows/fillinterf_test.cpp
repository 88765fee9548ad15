// Outside hatching interfaces started from the manager window of the
// example set's view with the tests' interface program: the entry listed
// from the configuration, the query it reads, its command line, the answer
// becoming a new set, the busy flag while it runs, the files erased after
// the run, and the starts refused (a second one while busy, a parcel
// interface without a parcel base); parcel answers over the example base and
// object answers over its objects databases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "common/fail.h"
#include "controls/toolbars/toolbarbutton.h"
#include "fills/install.h"
#include "fills/layers/filledarea.h"
#include "cadbase/database.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "fills/sources/fillanswer.h"
#include "fills/sources/fillanswerview.h"
#include "foundation/geometry/polygon.h"
#include "foundation/geometry/realgeom.h"
#include "fills/windows/fillwnd.h"
#include "interfaces/interfdescr.h"
#include "layers/tree/layertree.h"
#include "interfaces/run_fixture.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "topo/database/objectdb.h"
#include "topo/install.h"
#include "topo/manager/objects.h"
#include "topo/store/objrecords.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace fillinterf_test {

using namespace platform;

class FillInterfaces : public TExampleFrame, public runfixture::TRunEnvironment {
 protected:
  void SetUp() override {
    SetUpFrame(true);
    InstallFills();
    SetUpRun();
    // Blanks in the temporary folder and in the program's path: the
    // command line quotes them.
    const std::string run = scratch / "run z odstępem";
    std::filesystem::create_directory(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    Keep("XDG_RUNTIME_DIR", run);
    temp_ = run + "/tolvika";
    const std::string folder = scratch / "program z odstępem";
    std::filesystem::create_directory(folder);
    program_ = folder + "/fake";
    std::filesystem::create_symlink(HELPER_FAKEINTERF, program_);
    copy_ = scratch / "query.copy";
    Keep("FAKEINTERF_QUERY_COPY", copy_);
    Keep("FAKEINTERF_MODE", "search");
    answer_ = scratch / "answer.txt";
    Keep("FAKEINTERF_SEARCH_ANSWER", answer_);
  }
  void TearDown() override {
    // The sets made are dropped without the question of unsaved changes.
    for (TFillWnd* w : managers_)
      for (TFilledArea* set : w->Rows()) set->Modified = false;
    // The frame first: its view would draw meanwhile.
    TearDownFrame();
    TearDownRun();
    LastFillSourceIndex() = 0;
  }

  // The manager of the set Name's view ("Przyklad": the example set) with
  // one return interface configured, chosen in its source list.
  TFillWnd& Manager(const std::string& Name, bool ChooseBase = false) {
    TNMDIChild* document = Name == "Przyklad" ? OpenExample() : Open(Name);
    EXPECT_NE(document, nullptr);
    TNTvView& view = ViewOf(*document);
    auto descr = std::make_unique<TInterfaceDescr>();
    descr->Kind = TInterfaceDescr::kReturn;
    descr->Name = "Szrafura testowa";
    descr->Program = program_;
    descr->ChooseParcelBase = ChooseBase;
    view.Settings().OtherInterfaceList.push_back(std::move(descr));
    view.ShowFillWnd();
    TFillWnd* window = FillWindowOf(view);
    EXPECT_NE(window, nullptr);
    window->AddGroupRows();
    const int index = window->Interfaces->Items().IndexOf("Szrafura testowa");
    EXPECT_GE(index, 0);
    window->Interfaces->SetItemIndex(index);
    view_ = &view;
    managers_.push_back(window);
    return *window;
  }
  // The answer the program writes (UTF-8, written in code page 1250).
  void Answer(const std::string& Text) {
    std::ofstream out(answer_, std::ios::binary);
    out << Utf8ToCp1250(Text);
  }
  // The files left in the temporary folder.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(temp_, error))
      if (e.path().filename().string().starts_with("tv_")) names.push_back(e.path().filename().string());
    return names;
  }

  std::string temp_, program_, copy_, answer_;
  TNTvView* view_ = nullptr;
  std::vector<TFillWnd*> managers_;
};

// A start writes the four query lines, runs the program with the query and
// the base's identifier (the document's identifier when it has none),
// refuses a second start while it runs, and reads the answer into a new set
// shown at once; the run's end clears the busy flag and erases both files.
TEST_F(FillInterfaces, AnAnswerBecomesANewSetAndTheRunLeavesNothing) {
  TFillWnd& w = Manager("Przyklad");
  Answer("0 3\r\nNAZWA=Z interfejsu\r\n**\r\n20 2\r\n4\r\n100 200\r\n100 300\r\n150 300\r\n150 200\r\n");
  host.DefaultId = "ZESTAW";
  const int beeps = BeepCount();
  w.AddClick();
  EXPECT_TRUE(w.Busy);
  // A second start while the first runs: the signal sound, nothing started.
  w.AddClick();
  EXPECT_EQ(BeepCount(), beeps + 1);
  EXPECT_EQ(host.List.Count(), 1u);
  const std::string answerFile = w.AnswerFileName();
  ASSERT_TRUE(runfixture::PumpUntil([&] { return !w.Busy; }));

  ASSERT_EQ(host.List.Count(), 1u);
  const std::vector<std::string> query = [&] {
    std::vector<std::string> lines;
    std::istringstream in(Cp1250ToUtf8(runfixture::FileText(copy_)));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }();
  ASSERT_EQ(query.size(), 4u);
  EXPECT_EQ(query[0], "0 0");
  EXPECT_EQ(query[1], answerFile);
  EXPECT_TRUE(answerFile.starts_with(temp_ + "/tv_a") && answerFile.ends_with(".nz")) << answerFile;
  ASSERT_NE(view_->MainGroup(), nullptr);
  EXPECT_EQ(query[2], view_->MainGroup()->InterfaceDirectory());
  EXPECT_EQ(query[3], "**");
  const std::string id = view_->MainGroup()->InterfaceId();
  EXPECT_EQ(host.List.Record(0).Arguments, id.empty() ? "ZESTAW" : id);
  // The program got the query's path whole, blanks and all.
  const std::vector<std::string> log = LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find(" " + temp_ + "/tv_q"), std::string::npos) << log[0];

  const TFilledArea* set = w.Selected();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Title, "Z interfejsu");
  ASSERT_EQ(set->Polygons.size(), 1u);
  EXPECT_EQ(set->Polygons[0]->Points[1], (TFillPoint{300, 100}));
  EXPECT_TRUE(set->Loaded);
  EXPECT_TRUE(TempFiles().empty()) << TempFiles()[0];
}

// A parcel interface that takes the view's main base is refused, before any
// file is made, when the view has none; an answer the program never wrote
// says "Nie można otworzyć zbioru odpowiedzi" and clears the busy flag.
TEST_F(FillInterfaces, StartsRefusedAndFailedRunsLeaveNothing) {
  WriteSet("BezDzialek", {});
  {
    TFillWnd& w = Manager("BezDzialek");
    ASSERT_EQ(view_->MainGroup(), nullptr);
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    w.AddClick();
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, kAnswerNoLotsBaseText);
    EXPECT_FALSE(w.Busy);
    EXPECT_EQ(host.List.Count(), 0u);
    EXPECT_TRUE(TempFiles().empty());
  }
  {
    TFillWnd& w = Manager("Przyklad");
    Keep("FAKEINTERF_MODE", "exit3");
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    const std::size_t rows = w.Rows().size();
    w.AddClick();
    ASSERT_TRUE(runfixture::PumpUntil([&] { return !w.Busy; }));
    // The fake's own answer is no hatching answer: line 1 "0 0 40 10" has
    // kind 0.
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, kAnswerUnknownKindText);
    EXPECT_EQ(w.Rows().size(), rows);
    EXPECT_TRUE(TempFiles().empty());
  }
}

// Parcel answers over the example base, read with the view's environment:
// before any parcel is loaded nothing is filled; loaded, a number padded
// to 30 characters is found by its first 25, its ring and number made a
// polygon; a number outside the base skipped; another base by its
// directory, and one that cannot be opened; an object answer without open
// objects databases; a named filter not listed
// opens the filter window, whose "Bez filtru" fills without one.
TEST_F(FillInterfaces, ParcelAnswersReadTheExampleBase) {
  TNMDIChild* document = OpenExample();
  ASSERT_NE(document, nullptr);
  TNTvView& view = ViewOf(*document);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  const auto read = [&](const std::string& Text) {
    TViewAnswerEnv env(view, group, [](const std::string&) { return nullptr; });
    const std::string bytes = Utf8ToCp1250(Text);
    return TAnswerReader(bytes, env).Read("Odpowiedź", false);
  };
  TScriptedResponder responder(Fail);
  view.Settings().HatchChosenOnly = true;
  if (group->LoadedLots() == nullptr || group->LoadedLots()->Count() == 0) {
    responder.AnswerMessageBox(IDOK);
    EXPECT_EQ(read("0 1\r\n**\r\n3 1\r\n0012-106\r\n"), nullptr);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, kAnswerNothingFilledText);
  }
  group->LoadAreaPicked(RealRect(-1e9, -1e9, 1e9, 1e9));
  ASSERT_NE(group->LoadedLots(), nullptr);
  ASSERT_GT(group->LoadedLots()->Count(), 0);
  const std::string number = group->LotsService().ReadLotNumber(group->LoadedLots()->ItemAs<TMLot>(0)->RecNo);
  ASSERT_FALSE(number.empty());
  std::string padded = number;
  padded.resize(25, ' ');
  padded += "ZZZZZ";
  auto set = read("0 1\r\n**\r\n3 1\r\n" + padded + "\r\n4 1\r\nBRAK-999\r\n");
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Polygons.size(), 1u);
  EXPECT_EQ(set->Polygons[0]->Description, number);
  EXPECT_GE(set->Polygons[0]->Count(), 4);
  TLotClass lot;
  ASSERT_TRUE(group->LotsService().FindLotEx(number, lot, true));
  EXPECT_EQ(set->Polygons[0]->Extent.MinX, lot.Rec.Extent.MinX);
  EXPECT_EQ(set->Polygons[0]->Extent.MinY, lot.Rec.Extent.MinY);

  // Another base: the example's own by its directory; a folder with no base.
  set = read("0 2\r\n" + group->Base().Directory + "\r\n**\r\n3 1\r\n" + number + "\r\n");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Polygons.size(), 1u);
  responder.AnswerMessageBox(IDOK);
  EXPECT_EQ(read("0 2\r\n" + (scratch / "brak") + "\r\n**\r\n3 1\r\n" + number + "\r\n"), nullptr);
  ASSERT_FALSE(responder.Shown().empty());
  EXPECT_EQ(responder.Shown().back().text, kAnswerBaseOpenText);
  EXPECT_EQ(responder.Shown().back().caption, kAnswerBaseOpenCaption);

  // An object answer while the objects databases are closed.
  responder.AnswerMessageBox(IDOK);
  EXPECT_EQ(read("0 4\r\nBUDYNEK\r\n**\r\n3 1\r\n1\r\n"), nullptr);
  EXPECT_EQ(responder.Shown().back().text, kAnswerObjectsClosedText);

  // A filter not listed: the window, "Bez filtru".
  responder.AnswerForm(
      [](TForm& Form) {
        Form.Get<TComboBox>("Filters").SetItemIndex(0);
        Form.SetModalResult(mrOk);
      },
      "Filtrowanie działek");
  set = read("0 1\r\nFILTR=Nie ma takiego\r\n**\r\n3 1\r\n" + number + "\r\n");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Polygons.size(), 1u);
}

// Object answers over the example's objects databases, through the
// manager: an interface line of type 5 in "Sytuacja"'s "PLIKI.TXT" is listed
// once the databases open and started with the catalogue's directory; its
// answer fills the named objects of that database only ("code;id", an
// identifier alone taking line 2's code), each polygon the object's
// outline, also once the databases were opened anew behind the list's back.
// The same answer read for the parcel interface, once the line is gone from
// the list and once the databases are closed says so and makes no set.
TEST_F(FillInterfaces, ObjectAnswersFillTheObjectsOfTheInterfacesDatabase) {
  InstallTopoObjects();
  // The configuration is written in code page 1250, as the program's path.
  const auto interfaces = [](const std::string& Lines) {
    std::ofstream("mapa/sytuacja/PLIKI.TXT", std::ios::binary) << Utf8ToCp1250(Lines);
  };
  interfaces("\"Szrafura wód\",\"" + program_ + "\",5\r\n");
  TFillWnd& w = Manager("Przyklad");
  auto* objects = dynamic_cast<TObjects*>(&view_->Objects());
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(w.Interfaces->Items().IndexOf("Szrafura wód"), -1) << "listed while the databases are closed";
  // The toolbar's button opening and closing the objects databases.
  TToolbarButton* databases = frame->ObjectButton(1);
  ASSERT_NE(databases, nullptr);
  const auto press = [&](bool Down) {
    databases->SetDown(Down);
    frame->ButtonClick(*databases);
  };
  press(true);
  ASSERT_EQ(objects->Databases.size(), 2u);
  TObjectDatabase* sytuacja = objects->Databases[1].get();
  ASSERT_EQ(sytuacja->Catalogue().Name, "Sytuacja");
  const int index = w.Interfaces->Items().IndexOf("Szrafura wód");
  ASSERT_GE(index, 0);
  w.Interfaces->SetItemIndex(index);

  // The reservoir by "code;id", the pond by its identifier and line 2's
  // code; an identifier not in the database and a house of "Ewidencja" add
  // nothing.
  const std::string answer =
      "0 4\r\nSTAW\r\nNAZWA=Wody\r\n**\r\n3 1\r\nZBIORNIK;2\r\n5 2\r\n 1\r\n6 1\r\nSTAW;9\r\n6 1\r\n"
      "BUDYNEK;1\r\n";
  Answer(answer);
  host.DefaultId = "ZESTAW";
  w.AddClick();
  ASSERT_TRUE(runfixture::PumpUntil([&] { return !w.Busy; }));
  ASSERT_EQ(host.List.Count(), 1u);
  std::istringstream query(Cp1250ToUtf8(runfixture::FileText(copy_)));
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(query, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  EXPECT_EQ(line, sytuacja->Catalogue().GetDirectory());
  const std::string id = sytuacja->Catalogue().DatabaseId;
  EXPECT_EQ(host.List.Record(0).Arguments, id.empty() ? "ZESTAW" : id);

  // An object's outline as the database gives it, in the set's order.
  const auto outline = [&](const std::string& Code, const std::string& Id) {
    std::vector<TFillPoint> points;
    EXPECT_TRUE(sytuacja->SelectObjects(Code, "", Id, false, false, [&](std::int32_t Number) {
      TObjectRecord record;
      TRealPointsList list;
      if (!sytuacja->GetObjectElements(Number, record, true, list)) return;
      for (std::int32_t i = 0; i < list.Count(); ++i) points.push_back({list.GetPoint(i).Y, list.GetPoint(i).X});
    }));
    return points;
  };
  const TFilledArea* set = w.Selected();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Title, "Wody");
  ASSERT_EQ(set->Polygons.size(), 2u);
  const struct {
    const char* code;
    const char* id;
    std::uint16_t colour, style;
  } filled[] = {{"ZBIORNIK", "2", 3, 1}, {"STAW", "1", 5, 2}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& polygon = *set->Polygons[i];
    const std::vector<TFillPoint> expected = outline(filled[i].code, filled[i].id);
    ASSERT_GE(expected.size(), 3u) << filled[i].code;
    EXPECT_EQ(polygon.Points, expected) << filled[i].code;
    EXPECT_EQ(polygon.ColourSlot, filled[i].colour);
    EXPECT_EQ(polygon.StyleSlot, filled[i].style);
    EXPECT_EQ(polygon.Description, std::string("~WOD\x01") + filled[i].id);
  }
  EXPECT_EQ(set->ColourSlots[5].Colour, std::int32_t(StdColor(5)));

  // The databases opened anew without the list being rebuilt, as the
  // objects configuration does: the listed entry's answer reads the
  // database open now, not the one freed.
  objects->CloseDatabases(false);
  sytuacja = nullptr;  // freed with the databases
  objects->OpenDatabase();
  ASSERT_EQ(objects->Databases.size(), 2u);
  Answer(answer);
  std::filesystem::copy_file(answer_, w.AnswerFileName());
  w.ReadAnswerFile("Szrafura wód");
  set = w.Selected();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Polygons.size(), 2u);

  // The answer again, read as that of another entry or after the list
  // changed.
  TScriptedResponder responder(Fail);
  const std::size_t rows = w.Rows().size();
  const auto refused = [&](const std::string& Name, const char* Text, const char* Scope) {
    SCOPED_TRACE(Scope);
    Answer(answer);
    std::filesystem::copy_file(answer_, w.AnswerFileName(), std::filesystem::copy_options::overwrite_existing);
    responder.AnswerMessageBox(IDOK);
    const std::size_t shown = responder.Shown().size();
    w.ReadAnswerFile(Name);
    ASSERT_EQ(responder.Shown().size(), shown + 1);
    EXPECT_EQ(responder.Shown().back().text, Text);
    EXPECT_EQ(responder.Shown().back().caption, kAnswerErrorCaption);
    EXPECT_EQ(w.Rows().size(), rows);
  };
  refused("Szrafura testowa", kAnswerNotObjectText, "the parcel interface");
  interfaces("");
  press(false);
  press(true);
  ASSERT_EQ(objects->Databases.size(), 2u);
  EXPECT_EQ(w.Interfaces->Items().IndexOf("Szrafura wód"), -1);
  refused("Szrafura wód", kAnswerNotListedText, "the line gone");
  press(false);
  ASSERT_FALSE(objects->DatabasesOpen());
  refused("Szrafura wód", kAnswerObjectsClosedText, "the databases closed");
}

}  // namespace fillinterf_test
