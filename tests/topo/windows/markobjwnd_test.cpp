// The marking windows over two small objects databases, "Sytuacja" (BUD 1
// and 2, GAR 3 on the lines 1 to 3) and "Druga" (BUD 1 on line 11): the
// objects of every database or of the named one marked, their own colours
// given back, the filter list by the user's right, the object filter
// opened, refused and closed however the window closes, the statistics
// message, and the marking by an interface program (the interface tests'
// fake program) with its header switches, its filter, a faulty body and
// the window's lifetime around the run.
#include "topo/windows/markobjwnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/filters/filterdescr.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/text/numtext.h"
#include "foundation/users/users.h"
#include "interfaces/plugins.h"
#include "interfaces/run_fixture.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/panel/layfiltr.h"
#include "topo/database/objectdb_fixture.h"
#include "view/core/viewhost.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace markobjwnd_test {

using platform::TScriptedResponder;
using runfixture::PumpUntil;

constexpr std::uint16_t kUser = 4712;
const std::string kFakeProgram = HELPER_FAKEINTERF;
const std::string kObjectFilter = "Filtr obiektów testowy";

// A user of the program's user manager with Rights, gone with the scope.
class ScopedUser {
 public:
  explicit ScopedUser(std::uint32_t Rights) {
    TUserC::Record r{};
    r[kUserIdOffset] = kUser & 0xFF;
    r[kUserIdOffset + 1] = kUser >> 8;
    for (int i = 0; i < 4; ++i) r[kUserRightsOffset + i] = static_cast<std::uint8_t>(Rights >> (8 * i));
    user_ = new TUserC(r);
    UserManager().Add(user_);
  }
  ~ScopedUser() { UserManager().Remove(user_); }
  ScopedUser(const ScopedUser&) = delete;
  ScopedUser& operator=(const ScopedUser&) = delete;

 private:
  TUserC* user_;
};

class RunEnv : public runfixture::TRunEnvironment {
 public:
  void Start() { SetUpRun(); }
  void Stop() { TearDownRun(); }
  using TRunEnvironment::Keep;
  runfixture::TFakeHost& Host() { return host; }
  std::string Path(const std::string& Name) { return scratch / Name; }
};

std::uint32_t Rgb(const TEGraphObj* Object) { return Object->ColourWord & kColourRgb; }

class MarkObjectTest : public ObjectDbTest {
 protected:
  void SetUp() override {
    run.Start();
    MarkingChoices() = {};
    PickerChoices() = {};
    for (std::uint32_t id = 1; id <= 3; ++id) first[id] = Line(id);
    AddParts(AddObject("BUD", "~XY", "1"), ElementList, {Element(1)});
    AddParts(AddObject("BUD", "~XY", "2"), ElementList, {Element(2)});
    AddParts(AddObject("GAR", "~XY", "3"), ElementList, {Element(3)});
    Open();
    AddSecond();
    objects->Opened = true;
    plugins = LoadPluginLibraries(TEST_FILTER_PLUGIN_DIR);
    InstallFilterDescrs(plugins.FilterDlls);
    filter = FiltersOfKind(TOLVIKA_FILTER_OBJECTS).empty() ? nullptr : FiltersOfKind(TOLVIKA_FILTER_OBJECTS)[0];
    ASSERT_NE(filter, nullptr);
    Control("FilterTestReset");
    for (auto* line : {first[1], first[2], first[3], second}) line->SetKolor(0x00AA00);
  }
  void TearDown() override {
    platform::FreeApplicationForms();
    run.Stop();
    ReleaseFilterDescrs();
    plugins = {};
    objects.reset();
  }

  // "Druga": its own folder, line layer 1 holding line 11, BUD 1 on it.
  void AddSecond() {
    secondDir = scratch.Path() + "/druga/";
    std::filesystem::create_directories(secondDir);
    scratch.Put("druga/OPISY.TXT", "\"BUD\",2,\"Budynek\",\"XY\",0,0,0,1,0,\"\",\"\",\"\"\r\n");
    auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Druga", &secondDir, "", "", nullptr);
    secondCat = catalogue.get();
    root.AddChild(std::move(catalogue));
    TMainWarstwaHeader header;
    header.Kind = 1;
    auto layer = std::make_unique<TWarstwa>(nullptr, nullptr, header, "L", nullptr);
    layer->LayerNumber = kLineLayer;
    second = new TLinia({11, 0}, {11, 10});
    second->SetIndexUnchanged(11);
    layer->Sublayer(0)->AddObject(second);
    secondCat->AddChild(std::move(layer));
    {
      TObjectStore store(secondDir, "Druga", false,
                         TObjectStoreNeighbours{[](const std::string&, const std::string&, unsigned) {
                                                  return platform::IDYES;
                                                },
                                                {}});
      ASSERT_EQ(store.Open(), 0);
      TObjectRecord r;
      r.Code = "BUD";
      r.BaseType = "~XY";
      r.Identifier = "1";
      r.ObjectType = ObjectComplex;
      std::int32_t n = 0;
      ASSERT_TRUE(store.AddObject(r, n));
      ASSERT_TRUE(store.AddElements(n, ElementList, std::vector<TElementEntry>{Element(11)}));
      ASSERT_TRUE(store.Close());
    }
    auto database = std::make_unique<TObjectDatabase>(*objects, *secondCat, true);
    ASSERT_EQ(database->ErrorWord(), 0);
    objects->Databases.push_back(std::move(database));
  }

  template <typename... A>
  void Control(const char* Entry, A... Args) {
    auto* f = reinterpret_cast<void (*)(A...)>(filter->Library().Library().Symbol(Entry));
    ASSERT_NE(f, nullptr) << Entry;
    f(Args...);
  }
  std::string Calls() {
    auto* f = reinterpret_cast<const char* (*)()>(filter->Library().Library().Symbol("FilterTestCalls"));
    return f != nullptr ? f() : "?";
  }

  // The colours of lines 1, 2, 3 and 11.
  std::vector<std::uint32_t> Colours() {
    return {Rgb(first[1]), Rgb(first[2]), Rgb(first[3]), Rgb(second)};
  }

  RunEnv run;
  std::string secondDir;
  TKatalogWarstw* secondCat = nullptr;
  TEGraphObj* first[4] = {};
  TEGraphObj* second = nullptr;
  TPluginLibraries plugins;
  TFilterDescr* filter = nullptr;
  TToolbarButton button;
};

constexpr std::uint32_t kOld = 0x00AA00;
constexpr std::uint32_t kRed = 0x0000FF;

TEST_F(MarkObjectTest, OkMarksTheObjectsOfTheNamedDatabaseOrOfEvery) {
  const struct {
    const char* name;
    const char* code;
    const char* id;
    std::vector<std::uint32_t> colours;
  } cases[] = {
      {"", "BUD", "", {kRed, kRed, kOld, kRed}},  // no name: every database
      {"Druga", "BUD", "", {kOld, kOld, kOld, kRed}},
      {"Sytuacja", "BUD", "2", {kOld, kRed, kOld, kOld}},
      {"Sytuacja", "", "", {kRed, kRed, kRed, kOld}},  // no code: all of them
      {"Nieznana", "BUD", "", {kOld, kOld, kOld, kOld}},
  };
  for (const auto& c : cases) {
    for (auto* line : {first[1], first[2], first[3], second}) line->SetKolor(kOld);
    MarkingChoices().Colour = kRed;
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm(
        [&](platform::TForm& Form) {
          auto& w = dynamic_cast<TMarkObjectWnd&>(Form);
          EXPECT_EQ(w.Colour(), kRed);
          w.Names->SetText(c.name);
          w.Codes->SetText(c.code);
          w.ID->SetText(c.id);
          w.SetModalResult(platform::mrOk);
        },
        kMarkObjectCaption);
    objects->ShowMarkObjectWnd(button);
    EXPECT_EQ(Colours(), c.colours) << c.name << " " << c.code;
    // No statistics were asked for: no message.
    EXPECT_EQ(responder.Shown().size(), 1u) << c.name;
  }
  // The window opens with the name chosen last; crosses at the first
  // elements of the marked objects.
  auto window = platform::MakeForm<TMarkObjectWnd>(*objects);
  EXPECT_EQ(window->Names->Text(), "Nieznana");
  window->Names->SetText("");
  window->Codes->SetText("GAR");
  window->Crosses->SetChecked(true);
  window->MarkObjectClick();
  EXPECT_EQ(view.Markers.size(), 1u);
}

TEST_F(MarkObjectTest, OwnColoursComeBackForTheChosenObjectsOrTheWholeCatalogue) {
  auto window = platform::MakeForm<TMarkObjectWnd>(*objects);
  window->Codes->SetText("BUD");
  window->ID->SetText("2");
  window->FirstColorClick();
  EXPECT_FALSE(first[1]->HasDefaultColor());
  EXPECT_TRUE(first[2]->HasDefaultColor());
  EXPECT_FALSE(first[3]->HasDefaultColor());
  EXPECT_FALSE(second->HasDefaultColor());
  // Not the statistics' business.
  EXPECT_FALSE(objects->StatisticsOn);

  window->Names->SetText("Druga");
  window->AllFirstColorClick();
  EXPECT_TRUE(second->HasDefaultColor());
  EXPECT_FALSE(first[1]->HasDefaultColor());
  window->Names->SetText("");
  window->AllFirstColorClick();
  EXPECT_TRUE(first[1]->HasDefaultColor());
  EXPECT_TRUE(first[3]->HasDefaultColor());

  // The swatch colour is the next window's.
  window->SetColour(0x123456);
  window.reset();
  EXPECT_EQ(MarkingChoices().Colour, 0x123456u);
}

TEST_F(MarkObjectTest, TheFilterListFollowsTheRight) {
  objects->UserNumber = kUser;
  {
    ScopedUser user(0x3);  // rights 1 and 2, not the filter plug-ins' right
    auto without = platform::MakeForm<TMarkObjectWnd>(*objects);
    ASSERT_EQ(without->Filters->Items().Count(), 1);
    EXPECT_EQ(without->Filters->Items()[0], kNoFilterText);
  }
  ScopedUser user(kRightFilterPlugins);
  auto with = platform::MakeForm<TMarkObjectWnd>(*objects);
  ASSERT_EQ(with->Filters->Items().Count(), 2);
  EXPECT_EQ(with->Filters->Items()[0], kNoFilterText);
  EXPECT_EQ(with->Filters->Items()[1], kObjectFilter);
  EXPECT_EQ(with->Filters->ItemIndex(), 0);
  EXPECT_EQ(with->OpenFilter(), nullptr);
}

TEST_F(MarkObjectTest, TheFilterIsOpenedRefusedAndClosedHoweverTheWindowCloses) {
  // A refusal chooses "Bez filtru" again.
  auto window = platform::MakeForm<TMarkObjectWnd>(*objects);
  Control("FilterTestSetOpen", 0);
  window->Filters->UserSelect(1);
  EXPECT_EQ(window->Filters->ItemIndex(), 0);
  EXPECT_EQ(window->OpenFilter(), nullptr);
  Control("FilterTestSetOpen", 1);
  window.reset();
  EXPECT_EQ(Calls(), "O");

  // "Zamknij" closes the open filter.
  Control("FilterTestReset");
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](platform::TForm& Form) {
      auto& w = dynamic_cast<TMarkObjectWnd&>(Form);
      w.Filters->UserSelect(1);
      EXPECT_EQ(w.OpenFilter(), filter);
      w.CancelBtn->Click();
    });
    objects->ShowMarkObjectWnd(button);
  }
  EXPECT_EQ(Calls(), "OIC");

  // "Ok" marks through the filter (it refuses object 2), then closes it.
  Control("FilterTestReset");
  Control("FilterTestSetOpenMask", 0x8u);
  Control("FilterTestRefuse", "[ID ]2|");
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](platform::TForm& Form) {
      auto& w = dynamic_cast<TMarkObjectWnd&>(Form);
      w.Names->SetText("Sytuacja");
      w.Codes->SetText("BUD");
      w.Filters->UserSelect(1);
      w.SetColour(kRed);
      w.OkBtn->Click();
    });
    objects->ShowMarkObjectWnd(button);
  }
  EXPECT_EQ(Colours(), (std::vector<std::uint32_t>{kRed, kOld, kOld, kOld}));
  EXPECT_EQ(Calls(), "OIPPC");
}

TEST_F(MarkObjectTest, TheStatisticsMessage) {
  TMarkStatistics s;
  s.Objects = 2;
  s.Texts = 1;
  s.Symbols = 0;
  s.Lines = 3;
  s.Length = 20;
  s.CorrectedLength = 20.02;
  EXPECT_EQ(MarkStatisticsText(s, false, 2),
            "Ilość obiektów: 2\r\nIlość tekstów: 1\r\nIlość symboli: 0\r\nIlość linii:   3\r\nŁączna długość: 20.00");
  EXPECT_EQ(MarkStatisticsText(s, true, 3),
            "Ilość obiektów: 2\r\nIlość tekstów: 1\r\nIlość symboli: 0\r\nIlość linii:   3\r\nŁączna długość: 20.000"
            "\r\nŁączna długość z poprawką: 20.020");

  // Marked with "Statystyka": the counts of this marking alone; the view
  // has a correction (1000 parts per million), so the corrected line is
  // there.
  objects->Statistics.Objects = 99;
  auto window = platform::MakeForm<TMarkObjectWnd>(*objects);
  window->Codes->SetText("BUD");
  window->Statistic->SetChecked(true);
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  window->MarkObjectClick();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].caption, kStatisticsCaption);
  const int decimals = ViewServices().CoordinateDecimals();
  EXPECT_EQ(responder.Shown()[0].text,
            "Ilość obiektów: 3\r\nIlość tekstów: 0\r\nIlość symboli: 0\r\nIlość linii:   3\r\nŁączna długość: " +
                RealToStr(30, decimals) + "\r\nŁączna długość z poprawką: " + RealToStr(29.97, decimals));
  EXPECT_TRUE(objects->StatisticsOn);
  window.reset();
  EXPECT_FALSE(objects->StatisticsOn);
}

// --- Marking by an interface program -------------------------------------------------------

class IntMarkTest : public MarkObjectTest {
 protected:
  void SetUp() override {
    MarkObjectTest::SetUp();
    TInterfaceODescr entry;
    entry.Code = "Znacz";
    entry.Type = kInterfaceMarking;
    entry.Program = kFakeProgram;
    objects->Databases[0]->Interfaces.push_back(entry);
    // The catalogue names no interface folder: the document's identifier
    // goes to the program.
    run.Host().DefaultId = "ID7";
    run.Keep("FAKEINTERF_MODE", "search");
    answer = run.Path("answer");
    run.Keep("FAKEINTERF_SEARCH_ANSWER", answer);
  }

  void Answer(const std::vector<std::string>& Lines) {
    std::ofstream out(answer, std::ios::binary | std::ios::trunc);
    for (const std::string& line : Lines) out << platform::Utf8ToCp1250(line) << "\r\n";
  }

  // Opens the window as the toolbar does; Fill sets it before OK; Messages
  // message boxes are answered after it. Answers the window's own weak
  // handle.
  std::weak_ptr<bool> Start(const std::function<void(TIntMarkObjectWnd&)>& Fill, TScriptedResponder& Responder,
                            int Messages = 0) {
    std::weak_ptr<bool> alive;
    Responder.AnswerForm(
        [&](platform::TForm& Form) {
          auto& w = dynamic_cast<TIntMarkObjectWnd&>(Form);
          alive = w.Liveness();
          Fill(w);
          w.SetModalResult(platform::mrOk);
        },
        kIntMarkObjectCaption);
    for (int i = 0; i < Messages; ++i) Responder.AnswerMessageBox(platform::IDOK);
    objects->ShowIntMarkObjectWnd(button);
    return alive;
  }

  std::string answer;
};

TEST_F(IntMarkTest, TheProgramsAnswerMarksWithItsPaletteCrossesStatisticsAndFilter) {
  Control("FilterTestSetOpenMask", 0x8u);
  Control("FilterTestRefuse", "[ID ]2|");
  Answer({"0 4", "BUD", "PALETA20=255,0,0", "MARKERY=1", "STATYSTYKA=1", "FILTR = " + kObjectFilter, "**",
          "1 0 20", "1", "5 0", "2", "7 0 20", "GAR;3", "**"});
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  const std::weak_ptr<bool> alive = Start(
      [](TIntMarkObjectWnd& W) {
        // The only marking interface is chosen at once; the crosses and the
        // statistics are left to the answer.
        EXPECT_EQ(W.Codes->Text(), "Znacz");
        EXPECT_FALSE(W.Crosses->Checked());
      },
      responder, 1);
  ASSERT_TRUE(PumpUntil([&] { return alive.expired(); }));
  // Object 2 is refused by the filter; line 11 is another database's.
  EXPECT_EQ(Colours(), (std::vector<std::uint32_t>{kRed, kOld, kRed, kOld}));
  EXPECT_EQ(view.Markers.size(), 2u);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].caption, kStatisticsCaption);
  EXPECT_TRUE(responder.Shown()[1].text.starts_with("Ilość obiektów: 2\r\n")) << responder.Shown()[1].text;
  // Opened for the answer, closed after it.
  EXPECT_EQ(Calls(), "OIPPPC");
  EXPECT_EQ(MarkingChoices().Interface, "Znacz");
}

TEST_F(IntMarkTest, AFilterNotListedKeepsTheChoiceAndABodyErrorKeepsWhatWasMarked) {
  Answer({"0 4", "BUD", "FILTR=Nieznany", "**", "4 0", "1", "5 0"});
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  const std::weak_ptr<bool> alive = Start([](TIntMarkObjectWnd& W) { W.Filters->UserSelect(1); }, responder, 1);
  ASSERT_TRUE(PumpUntil([&] { return alive.expired(); }));
  EXPECT_EQ(Colours(), (std::vector<std::uint32_t>{StdColor(4), kOld, kOld, kOld}));
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Błąd w strukturze pliku odpowiedzi");
  EXPECT_EQ(responder.Shown()[1].caption, "");
  // The window's own filter marked and was closed at the end.
  EXPECT_EQ(Calls(), "OIPC");
}

TEST_F(IntMarkTest, TheWindowRefusesToCloseWhileTheProgramRunsAndGoesAfterAFaultyAnswer) {
  run.Keep("FAKEINTERF_DELAY_MS", "300");
  Answer({"0 3", "BUD", "**", "1 0", "1", "**"});
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  TIntMarkObjectWnd* window = nullptr;
  const std::weak_ptr<bool> alive = Start(
      [&](TIntMarkObjectWnd& W) {
        window = &W;
        W.Filters->UserSelect(1);
      },
      responder, 1);
  ASSERT_FALSE(alive.expired());
  EXPECT_TRUE(window->Running());
  EXPECT_FALSE(window->Visible());
  EXPECT_FALSE(window->CloseQuery());
  window->Close();
  EXPECT_FALSE(alive.expired());
  ASSERT_TRUE(PumpUntil([&] { return alive.expired(); }));
  EXPECT_EQ(Colours(), (std::vector<std::uint32_t>{kOld, kOld, kOld, kOld}));
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Niepoprawny nagłówek pliku odpowiedzi");
  EXPECT_EQ(Calls(), "OIC");
}

TEST_F(IntMarkTest, WithoutOkOrAListedInterfaceTheWindowGoesAtOnce) {
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  std::weak_ptr<bool> alive;
  responder.AnswerForm([&](platform::TForm& Form) {
    auto& w = dynamic_cast<TIntMarkObjectWnd&>(Form);
    alive = w.Liveness();
    w.Filters->UserSelect(1);
    w.CancelBtn->Click();
  });
  objects->ShowIntMarkObjectWnd(button);
  ASSERT_TRUE(PumpUntil([&] { return alive.expired(); }));
  EXPECT_EQ(Calls(), "OIC");

  // A typed name that no interface has: remembered, nothing runs.
  Start([](TIntMarkObjectWnd& W) { W.Codes->SetText("Inny"); }, responder);
  EXPECT_EQ(MarkingChoices().Interface, "Inny");
  // A database name that has no marking interface lists none.
  responder.AnswerForm([&](platform::TForm& Form) {
    auto& w = dynamic_cast<TIntMarkObjectWnd&>(Form);
    EXPECT_EQ(w.Codes->Items().Count(), 1);
    w.Names->SetText("Druga");
    w.NamesChange();
    EXPECT_EQ(w.Codes->Items().Count(), 0);
    w.CancelBtn->Click();
  });
  objects->ShowIntMarkObjectWnd(button);
  runfixture::PumpFor(50);
}

}  // namespace markobjwnd_test
