// The cadastral view's searches: the parcels group marking loaded parcels,
// points and control points by number or class; the search interface's
// answer file read as hostile; and, in the program's main form (offscreen),
// the parcel, point and control-point searches of the markers' menus, the
// typed area, the sheet pick, and the search interface run end to end with
// the tests' interface program answering prepared answers: what each answer
// type marks or says, an answer after another attach or after the view went
// dropped, no base open, and no exchange file left behind.
#include "cadastre/view/ntvview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/dialogs/searchlp.h"
#include "cadastre/dialogs/selectbase.h"
#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/searchanswer.h"
#include "cadbase/database.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/small_base.h"
#include "common/env_value.h"
#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "foundation/geometry/extent.h"
#include "foundation/settings/settings.h"
#include "interfaces/interfdescr.h"
#include "interfaces/protocol.h"
#include "interfaces/run_fixture.h"
#include "interfaces/runwnd.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/config/configwnd.h"
#include "shell/document/coordinatewnd.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"
#include "view/markers/markers.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace searches_test {

using namespace platform;
namespace fs = std::filesystem;

// A view marker that keeps what a search puts into it.
class TRecordingMarker : public TViewMarkerI {
 public:
  void AddPoint(double X, double Y) override { Points.push_back(TRealPoint{X, Y}); }
  void SetExtent(double X1, double Y1, double X2, double Y2) override {
    Extent = TExtent{X1, X2, Y1, Y2};
    ExtentSet = true;
  }
  void SetCaption(const std::string& Text) override { Caption = Text; }
  void ZoomToExtent() override { ++Zooms; }

  std::vector<TRealPoint> Points;
  TExtent Extent{};
  bool ExtentSet = false;
  std::string Caption;
  int Zooms = 0;
};

// --- The group marking by number and class ------------------------------------------------------

// A parcel and a point by number: the loaded parcel at its parcel point with
// its extent, the loaded point at its place; a parcel the editor deleted
// (state 3) or a number not loaded marks nothing and leaves the extent.
TEST(SearchesGroupMarks, LoadedParcelsAndPointsByNumber) {
  TLotsScene scene;
  scene.LoadAll();
  ASSERT_NE(scene.Lot("2-2"), nullptr);
  TRecordingMarker marker;
  TExtent extent;
  ClearExtent(extent);
  EXPECT_TRUE(scene.Group->MarkLot(marker, "2-2", extent));
  ASSERT_EQ(marker.Points.size(), 1u);
  EXPECT_EQ(marker.Points[0].X, scene.Lot("2-2")->X);
  EXPECT_EQ(extent, scene.Lot("2-2")->Extent);
  EXPECT_EQ(extent, MakeExtent(10, 0, 20, 10));

  const TExtent kept = extent;
  EXPECT_FALSE(scene.Group->MarkLot(marker, "2-9", extent)) << "no number text layer to fall back to";
  scene.Lot("2-3")->State = 3;
  EXPECT_FALSE(scene.Group->MarkLot(marker, "2-3", extent));
  EXPECT_EQ(extent, kept);
  EXPECT_EQ(marker.Points.size(), 1u);

  EXPECT_TRUE(scene.Group->MarkPoint(marker, "1-9"));
  ASSERT_EQ(marker.Points.size(), 2u);
  EXPECT_EQ(marker.Points[1].X, 50);
  EXPECT_EQ(marker.Points[1].Y, 50);
  EXPECT_FALSE(scene.Group->MarkPoint(marker, "1-99"));
  EXPECT_EQ(marker.Points.size(), 2u);
}

// Control points by class through the base's table: only the classes
// switched on; a base without "osnowy.cnf" has no table and marks nothing,
// whatever the points' features.
TEST(SearchesGroupMarks, ControlPointsOfTheChosenClassesOnlyWithATable) {
  TLotsScene scene;
  scene.LoadAll();
  // Features 5, 6 and 7: classes II, survey and I.
  scene.Point("1-1")->Feature = 5;
  scene.Point("1-2")->Feature = 6;
  scene.Point("1-3")->Feature = 7;
  TRecordingMarker none;
  ASSERT_FALSE(scene.Group->Base().ControlClasses);
  EXPECT_FALSE(scene.Group->MarkControlPoints(none, true, true, true, true));
  EXPECT_TRUE(none.Points.empty());

  scene.Dir.Put("osnowy.cnf", "; klasy\r\n5 2 A\r\n6 4 B\r\n7 1 C\r\n");
  scene.Group->Base().ReadControlClasses();
  ASSERT_TRUE(scene.Group->Base().ControlClasses);
  TRecordingMarker marker;
  EXPECT_TRUE(scene.Group->MarkControlPoints(marker, false, true, false, true));
  ASSERT_EQ(marker.Points.size(), 2u);
  EXPECT_EQ(marker.Points[0].X, 0);   // 1-1, class II
  EXPECT_EQ(marker.Points[1].X, 10);  // 1-2, survey class
  EXPECT_EQ(marker.Points[1].Y, 0);
  TRecordingMarker third;
  EXPECT_FALSE(scene.Group->MarkControlPoints(third, false, false, true, false)) << "no class III point";
  EXPECT_TRUE(third.Points.empty());
}

// --- The answer file -----------------------------------------------------------------------------

// The answer as the program writes it, and what breaks it: two lines a
// parcel for types 1 and 2 (the second the number, an odd last line
// dropped), the other base's directory only for 2, 12 and 14, the program's
// lines up to "**" skipped, code page 1250 recoded, LF or CR LF; an unknown
// type read no further; a header that is not two integers, a missing "**"
// or an overlong line malformed.
TEST(SearchesAnswerFile, TypesItemsAndMalformedAnswers) {
  const std::string longLine(kMaxSearchAnswerLine + 1, '1');
  const struct {
    const char* name;
    std::string bytes;
    bool ok;
    std::int32_t type;
    std::string dir;
    std::vector<std::string> items;
  } cases[] = {
      {"two lines a parcel", "0 1\r\n**\r\n5\r\n7\r\n", true, 1, "", {"7"}},
      {"an odd last line", "0 1\r\nopis\r\n**\r\na\r\n7\r\nb\r\n", true, 1, "", {"7"}},
      {"one line a parcel, LF", "9 11\n**\n12/3\n\n0012-106\n", true, 11, "", {"12/3", "0012-106"}},
      {"another base", "0 12\r\n/bazy/\xb3\xb9ka\r\n**\r\n1\r\n", true, 12, "/bazy/łąka", {"1"}},
      {"points", "0 13\r\n**\r\n1-1\r\n", true, 13, "", {"1-1"}},
      {"points of another base", "0  14 reszta\r\n/b\r\nx\r\n**\r\n1-1\r\n", true, 14, "/b", {"1-1"}},
      {"an unknown type", "0 5\r\nzzz", true, 5, "", {}},
      {"empty", "", false, 0, "", {}},
      {"one integer", "0\r\n**\r\n", false, 0, "", {}},
      {"not a number", "0 x1\r\n**\r\n", false, 0, "", {}},
      {"beyond 32 bits", "0 99999999999\r\n**\r\n", false, 0, "", {}},
      {"no **", "0 11\r\n12\r\n", false, 11, "", {}},
      {"no directory", "0 12", false, 12, "", {}},
      {"an overlong item", "0 11\r\n**\r\n" + longLine + "\r\n", false, 11, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSearchAnswer answer;
    EXPECT_EQ(ParseSearchAnswer(c.bytes, answer), c.ok);
    EXPECT_EQ(answer.Type, c.type);
    if (!c.ok) continue;
    EXPECT_EQ(answer.ExternalDir, c.dir);
    EXPECT_EQ(answer.Items, c.items);
  }
}

// The file: missing cannot be opened; one byte past the bound is malformed
// without reading it whole into the answer.
TEST(SearchesAnswerFile, MissingAndOversizedFiles) {
  ScratchFolder scratch;
  TSearchAnswer answer;
  EXPECT_EQ(ReadSearchAnswerFile(scratch / "brak.nz", answer), TSearchAnswerRead::CannotOpen);
  const std::string head = "0 13\r\n**\r\n";
  std::string bytes = head;
  while (bytes.size() <= kMaxSearchAnswerBytes) bytes += "1-1\r\n";
  EXPECT_EQ(ReadSearchAnswerFile(scratch.Put("duzy.nz", bytes), answer), TSearchAnswerRead::Malformed);
  EXPECT_EQ(ReadSearchAnswerFile(scratch.Put("maly.nz", head + "1-1\r\n"), answer), TSearchAnswerRead::Read);
  EXPECT_EQ(answer.Items, std::vector<std::string>{"1-1"});
}

// --- The view in the program -------------------------------------------------------------------

// The message boxes among the windows shown.
std::vector<TShownModal> Boxes(const TModalResponder& Responder) {
  std::vector<TShownModal> boxes;
  for (const TShownModal& shown : Responder.Shown())
    if (shown.kind == TModalKind::MessageBox) boxes.push_back(shown);
  return boxes;
}

// A small parcels base in Dir, closed again: the points of two squares of
// side 10 from (X0, Y0) eastwards, parcel "5" the western square and "7"
// the eastern one; points "1-1" to "1-6".
void MakeSquaresBase(const std::string& Dir, double X0, double Y0) {
  fs::create_directories(Dir);
  auto base = MakeSmallBase(Dir, 3, false);
  ASSERT_EQ(base->Error, 0) << Dir;
  const auto a = static_cast<std::uint32_t>(PutSmallPoint(*base, "1-1", X0, Y0));
  const auto b = static_cast<std::uint32_t>(PutSmallPoint(*base, "1-2", X0 + 10, Y0));
  const auto c = static_cast<std::uint32_t>(PutSmallPoint(*base, "1-3", X0 + 10, Y0 + 10));
  const auto d = static_cast<std::uint32_t>(PutSmallPoint(*base, "1-4", X0, Y0 + 10));
  const auto e = static_cast<std::uint32_t>(PutSmallPoint(*base, "1-5", X0 + 20, Y0));
  const auto f = static_cast<std::uint32_t>(PutSmallPoint(*base, "1-6", X0 + 20, Y0 + 10));
  PutSmallLot(*base, "5", {a, b, c, d, a});
  PutSmallLot(*base, "7", {b, e, f, c, b});
}

using TEntries = TExampleFrame::TEntries;

class CadastralSearchTest : public TExampleFrame, public runfixture::TRunEnvironment {
 protected:
  void SetUp() override {
    // The frame's own part only (markers, view services), without the
    // program's profile and users.
    SetUpFrame(true);
    // The run windows' host of the tests, over the main form's.
    SetUpRun();
    Keep("FAKEINTERF_MODE", "search");
    Keep("FAKEINTERF_SEARCH_ANSWER", prepared_);
  }
  void TearDown() override {
    TearDownRun();
    TearDownFrame();
  }

  // Set Name opened, with one search interface.
  TNMDIChild* Open(const std::string& Name, TNMDIChild* Into = nullptr) {
    TNMDIChild* window = TExampleFrame::Open(Name, Into);
    if (window != nullptr) {
      // One search interface, asking for no base.
      auto descr = std::make_unique<TInterfaceDescr>();
      descr->Kind = TInterfaceDescr::kSearch;
      descr->Name = "Szukacz";
      descr->Program = HELPER_FAKEINTERF;
      window->WindowConfig.OtherInterfaceList.clear();
      window->WindowConfig.OtherInterfaceList.push_back(std::move(descr));
    }
    return window;
  }

  // The exchange files in the temporary folder.
  static std::vector<std::string> ExchangeFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TempFolder())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(kQueryPrefix) || name.starts_with(kAnswerPrefix)) names.push_back(name);
    }
    return names;
  }

  // The search interface run on View into Marker with the program answering
  // Answer (written as it stands); returns once the exchange is over (no
  // exchange file left, the run window gone).
  void RunSearch(TScriptedResponder& Responder, TNTvView& View, TViewMarkerI& Marker, const std::string& Answer,
                 int MessageBoxes = 0, const std::function<void()>& Meanwhile = {}) {
    scratch.Put("prepared.nz", Answer);
    Responder.AnswerForm(
        [](TForm& form) {
          auto& choice = dynamic_cast<TSelDBWnd&>(form);
          ASSERT_EQ(choice.List->Items().Count(), 1);
          choice.List->SetItemIndex(0);
          form.SetModalResult(mrOk);
        },
        TSelDBWnd::kInterfaceCaption);
    for (int i = 0; i < MessageBoxes; ++i) Responder.AnswerMessageBox(IDOK);
    View.SearchByInterface(Marker);
    if (Meanwhile) Meanwhile();
    EXPECT_TRUE(runfixture::PumpUntil([&] { return ExchangeFiles().empty() && RunWindows() == 0; }))
        << ExchangeFiles().size() << " exchange files, " << RunWindows() << " run windows";
  }

  static int RunWindows() {
    int count = 0;
    TComponent& forms = ApplicationForms();
    for (int i = 0; i < forms.ComponentCount(); ++i)
      if (dynamic_cast<TInterfaceRunWnd*>(forms.Components(i)) != nullptr) ++count;
    return count;
  }

  std::string prepared_ = scratch / "prepared.nz";
};

// The parcel in two groups, no base chosen: both marked, the zoom over
// both; a base chosen: only its parcel; not found: said. A point under the
// dialog's point caption.
TEST_F(CadastralSearchTest, ParcelAndPointSearchesOverTheGroups) {
  MakeSquaresBase(Dir("a"), 0, 0);
  MakeSquaresBase(Dir("b"), 1000, 500);
  WriteSet("Dwie", {{"Dzialki", Dir("a") + ",,A"}, {"Dodatkowe dzialki1", Dir("b") + ",,B,Druga"}});
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Dwie");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);
  ASSERT_EQ(view.ExtraBases().size(), 1u);
  view.MainGroup()->Load(nullptr, nullptr);
  view.ExtraBases()[0].Group->Load(nullptr, nullptr);

  const auto ask = [&](const std::string& Number, int Base, const char* Caption) {
    responder.AnswerForm(
        [=](TForm& form) {
          auto& dialog = dynamic_cast<TSearchLP&>(form);
          EXPECT_EQ(dialog.List->Items().Count(), 2);
          dialog.Name->SetText(Number);
          if (Base >= 0) {
            dialog.List->SetItemIndex(Base);
            if (dialog.List->OnChange) dialog.List->OnChange(*dialog.List);
          }
          form.SetModalResult(mrOk);
        },
        Caption);
  };
  TRecordingMarker both;
  ask("7", -1, TSearchLP::kCaption);
  view.SearchLot(both);
  ASSERT_EQ(both.Points.size(), 2u);
  EXPECT_EQ(both.Caption, "Działka: 7");
  ASSERT_TRUE(both.ExtentSet);
  EXPECT_EQ(both.Extent, MakeExtent(10, 0, 1020, 510));
  EXPECT_EQ(both.Zooms, 1);

  TRecordingMarker second;
  ask("7", 1, TSearchLP::kCaption);
  view.SearchLot(second);
  ASSERT_EQ(second.Points.size(), 1u);
  EXPECT_EQ(second.Extent, MakeExtent(1010, 500, 1020, 510));

  TRecordingMarker missing;
  ask("8", -1, TSearchLP::kCaption);
  responder.AnswerMessageBox(IDOK);
  view.SearchLot(missing);
  ASSERT_EQ(Boxes(responder).size(), 1u);
  EXPECT_EQ(Boxes(responder)[0].text, "Działki nie znaleziono");
  EXPECT_EQ(Boxes(responder)[0].caption, "");
  EXPECT_EQ(Boxes(responder)[0].flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_TRUE(missing.Points.empty());
  EXPECT_EQ(missing.Zooms, 0);

  TRecordingMarker point;
  ask("1-3", 0, TSearchLP::kPointCaption);
  view.SearchPoint(point);
  ASSERT_EQ(point.Points.size(), 1u);
  EXPECT_EQ(point.Points[0].X, 10);
  EXPECT_EQ(point.Points[0].Y, 10);
  EXPECT_EQ(point.Caption, "Punkt: 1-3");
  EXPECT_EQ(point.Zooms, 1);
  EXPECT_EQ(responder.Pending(), 0);
  Close(window);
}

// The example set's control points (one of each class): classes II and the
// survey class give their two points and the caption naming both; no class
// ticked marks nothing and says so.
TEST_F(CadastralSearchTest, ControlPointsOfTheExampleSet) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Przyklad");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);
  view.MainGroup()->Load(nullptr, nullptr);
  const auto ask = [&](bool C2, bool C4) {
    responder.AnswerForm(
        [=](TForm& form) {
          auto& dialog = dynamic_cast<TSearchOsnowa&>(form);
          dialog.Cat2->SetChecked(C2);
          dialog.Cat4->SetChecked(C4);
          form.SetModalResult(mrOk);
        },
        TSearchOsnowa::kCaption);
  };
  TRecordingMarker marker;
  ask(true, true);
  view.SearchControlPoints(marker);
  EXPECT_EQ(marker.Caption, "Punkty osnowy kategorii: II,pomiarowej");
  EXPECT_EQ(marker.Points.size(), 2u);
  EXPECT_EQ(marker.Zooms, 1);

  TRecordingMarker none;
  ask(false, false);
  responder.AnswerMessageBox(IDOK);
  view.SearchControlPoints(none);
  ASSERT_EQ(Boxes(responder).size(), 1u);
  EXPECT_EQ(Boxes(responder)[0].text, "Punktów osnowy nie znaleziono");
  EXPECT_EQ(Boxes(responder)[0].flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_TRUE(none.Points.empty());

  std::string list;
  TNTvView::JoinCategory(list, "I");
  TNTvView::JoinCategory(list, "III");
  EXPECT_EQ(list, "I,III");
  Close(window);
}

// The typed area: cancelled, all zeros; given, the rectangle and the
// rectangle marker named with the settings' decimals.
TEST_F(CadastralSearchTest, TypedAreaCancelledOrGiven) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Przyklad");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  responder.AnswerForm(mrCancel);
  TRealRect rect{1, 2, 3, 4};
  view.ZoomToTypedArea(rect);
  EXPECT_EQ(rect, TRealRect{});

  window->WindowConfig.Decimals = 1;
  responder.AnswerForm([](TForm& form) {
    auto& dialog = dynamic_cast<TCoordinateWnd&>(form);
    dialog.X1->SetText("10");
    dialog.Y1->SetText("20.26");
    dialog.X2->SetText("30");
    dialog.Y2->SetText("40");
    form.SetModalResult(mrOk);
  });
  view.ZoomToTypedArea(rect);
  EXPECT_EQ(rect, (TRealRect{10, 20.26, 30, 40}));
  ASSERT_NE(view.RectMarker(), nullptr);
  EXPECT_EQ(view.RectMarker()->Name, "Obszar - X1: 10.0  Y1: 20.3  X2: 30.0  Y2: 40.0");
  EXPECT_EQ(responder.Pending(), 0);
  Close(window);
}

// The sheet pick: the tool asks for a sheet and leaves the rectangle zero;
// a point outside every sheet is said and taken; the designation's window
// cancelled is not taken; confirmed, the rectangle marker becomes the sheet.
TEST_F(CadastralSearchTest, SheetPickedCancelledOrOutsideEverySheet) {
  {
    TIniFile baza("baza.ini");
    baza.WriteString("Przyklad", "Strefa odwzorowawcza", "2");
    baza.UpdateFile();
  }
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Przyklad");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.SheetSections(), nullptr);
  TRealRect rect{1, 2, 3, 4};
  view.PickSection(rect);
  EXPECT_EQ(rect, TRealRect{});
  ASSERT_NE(dynamic_cast<TWskPunktKrzyz*>(view.Krzyz()), nullptr);
  EXPECT_EQ(view.Krzyz()->GetHint(), "Wskaż sekcje");

  TWskPunktKrzyz outside(0, nullptr);
  outside.X = -1e9;
  outside.Y = -1e9;
  responder.AnswerMessageBox(IDOK);
  EXPECT_TRUE(view.SectionPicked(&outside));
  ASSERT_EQ(Boxes(responder).size(), 1u);
  EXPECT_EQ(Boxes(responder)[0].text, "Błędne wskazanie");
  EXPECT_EQ(Boxes(responder)[0].flags, MB_OK | MB_ICONERROR);

  // A point inside the sheets of zone 2.
  ASSERT_EQ(view.Zone(), 2);
  TWskPunktKrzyz inside(0, nullptr);
  inside.X = 5900000;
  inside.Y = 4500000;
  std::string name;
  ASSERT_TRUE(view.SheetSections()->GetSectionName(inside.X, inside.Y, 0, name));
  ASSERT_FALSE(name.empty());
  responder.AnswerForm(mrCancel);
  EXPECT_FALSE(view.SectionPicked(&inside));

  responder.AnswerForm([&](TForm& form) {
    auto& input = dynamic_cast<TInputWnd&>(form);
    EXPECT_EQ(form.Caption(), "Ustal obszar");
    EXPECT_EQ(input.Value->Text(), name);
    form.SetModalResult(mrOk);
  });
  EXPECT_TRUE(view.SectionPicked(&inside));
  ASSERT_NE(view.RectMarker(), nullptr);
  EXPECT_EQ(view.RectMarker()->Name, "Sekcja: " + name);
  TExtent sheet;
  ASSERT_TRUE(view.SheetSections()->GetSectionExtent(name, sheet));
  EXPECT_EQ(view.RectMarker()->GetRect(), RealRect(sheet.MinX, sheet.MinY, sheet.MaxX, sheet.MaxY));

  responder.AnswerForm([](TForm& form) {
    dynamic_cast<TInputWnd&>(form).Value->SetText("XX-nieznane");
    form.SetModalResult(mrOk);
  });
  responder.AnswerMessageBox(IDOK);
  EXPECT_FALSE(view.SectionPicked(&inside));
  EXPECT_EQ(Boxes(responder).back().text, "Nieznany identyfikator obszaru");
  EXPECT_EQ(responder.Pending(), 0);
  Close(window);
}

// The search interface end to end on the squares: the query names the
// group's interface directory and the program gets the group's identifier;
// "0 1", "**", 5, 7 looks only for 7; another base's parcels (type 12) are
// marked whether loaded or not; a directory without a base is said under
// its caption with no icon; points of type 13 with nothing loaded stop at
// once and say nothing was found; type 5 is unknown; garbage is a
// structure error. No exchange file is left after any of them.
TEST_F(CadastralSearchTest, AnswersOfTheSearchInterface) {
  MakeSquaresBase(Dir("a"), 0, 0);
  MakeSquaresBase(Dir("b"), 1000, 500);
  fs::create_directories(Dir("pusty"));
  WriteSet("Kwadraty", {{"Dzialki", Dir("a") + "," + Dir("interf") + ",ID-A"}});
  const std::string copy = scratch / "query.copy";
  Keep("FAKEINTERF_QUERY_COPY", copy);
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Kwadraty");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);

  // Nothing loaded: no table of loaded points, reading stops.
  TRecordingMarker points;
  RunSearch(responder, view, points, "0 13\r\n**\r\n1-1\r\n1-2\r\n", 1);
  ASSERT_EQ(Boxes(responder).size(), 1u);
  EXPECT_EQ(Boxes(responder)[0].text, "Żadnych punktów nie znaleziono");
  EXPECT_EQ(Boxes(responder)[0].caption, "");
  EXPECT_EQ(Boxes(responder)[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(points.Points.empty());
  const std::string query = runfixture::FileText(copy);
  const std::size_t second = query.find("\r\n") + 2;
  const std::string answerName = query.substr(second, query.find("\r\n", second) - second);
  EXPECT_EQ(query, "0 0\r\n" + answerName + "\r\n" + view.MainGroup()->InterfaceDirectory() + "\r\n**\r\n");
  EXPECT_TRUE(view.MainGroup()->InterfaceDirectory().starts_with(Dir("interf")));
  EXPECT_TRUE(fs::path(answerName).filename().string().starts_with("tv_a"));
  EXPECT_TRUE(answerName.ends_with(".nz"));
  bool started = false;
  for (const std::string& line : LogLines())
    started = started || (line.starts_with("start ") && line.ends_with(" ID-A"));
  EXPECT_TRUE(started) << "the program gets the group's identifier";

  view.MainGroup()->Load(nullptr, nullptr);
  TRecordingMarker seven;
  RunSearch(responder, view, seven, "0 1\r\n**\r\n5\r\n7\r\n");
  ASSERT_EQ(seven.Points.size(), 1u);
  EXPECT_EQ(seven.Caption, "Interfejs szukający");
  EXPECT_EQ(seven.Extent, MakeExtent(10, 0, 20, 10));
  EXPECT_EQ(seven.Zooms, 1);

  TRecordingMarker loadedPoints;
  RunSearch(responder, view, loadedPoints, "0 13\r\n**\r\n1-6\r\nbrak\r\n");
  ASSERT_EQ(loadedPoints.Points.size(), 1u);
  EXPECT_EQ(loadedPoints.Points[0].X, 20);
  EXPECT_EQ(loadedPoints.Points[0].Y, 10);

  TRecordingMarker external;
  RunSearch(responder, view, external, "0 12\r\n" + Utf8ToCp1250(Dir("b")) + "\r\n**\r\n5\r\n9\r\n7\r\n");
  EXPECT_EQ(external.Points.size(), 2u);
  EXPECT_EQ(external.Extent, MakeExtent(1000, 500, 1020, 510));

  const struct {
    const char* name;
    std::string answer;
    std::string text;
    const char* caption;
    unsigned flags;
  } said[] = {
      {"no base there", "0 12\r\n" + Dir("pusty") + "\r\n**\r\n5\r\n",
       "Błąd przy otwieraniu zewnętrznej bazy działek: nie można otworzyć pliku " + Dir("pusty") +
           "/Dzialki.dat: Nie znaleziono pliku",
       "Błąd podczas próby poszukiwania działek", MB_OK},
      {"points of no base", "0 14\r\n" + Dir("pusty") + "\r\n**\r\n1-1\r\n",
       "Błąd przy otwieraniu zewnętrznej bazy działek: nie można otworzyć pliku " + Dir("pusty") +
           "/Dzialki.dat: Nie znaleziono pliku",
       "Błąd podczas próby poszukiwania punktów", MB_OK},
      {"unknown type", "0 5\r\n**\r\n5\r\n", "Nieznany typ odpowiedzi programu interfejsu", "", MB_OK | MB_ICONERROR},
      {"garbage", "\x01\x02zzz", "Błąd w strukturze pliku odpowiedzi", "", MB_OK | MB_ICONERROR},
      {"nothing found", "0 11\r\n**\r\n9\r\n", "Żadnych działek nie znaleziono", "", MB_OK | MB_ICONERROR},
  };
  for (const auto& c : said) {
    SCOPED_TRACE(c.name);
    TRecordingMarker marker;
    const std::size_t before = Boxes(responder).size();
    RunSearch(responder, view, marker, c.answer, 1);
    EXPECT_TRUE(marker.Points.empty());
    const std::vector<TShownModal> boxes = Boxes(responder);
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text, c.text);
    EXPECT_EQ(boxes.back().caption, c.caption);
    EXPECT_EQ(boxes.back().flags, c.flags);
  }
  EXPECT_TRUE(fs::is_empty(Dir("pusty"))) << "no base is made where the answer points";
  EXPECT_EQ(responder.Pending(), 0);
  Close(window);
}

// The example set's parcel numbers are texts of layer NUMERY too (the
// plain strips' as their short numbers). Type 11 marks a loaded parcel from
// the base and a number the base does not hold at its text there; without
// a number layer that number is skipped. The group's own MarkLot falls back
// to the layer the same way once nothing is loaded.
TEST_F(CadastralSearchTest, NumberTextLayerOfTheExampleSet) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Przyklad");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->NumberTextLayer(), nullptr);
  group->Load(nullptr, nullptr);
  // A short number that stands on NUMERY: the strip of a loaded parcel.
  std::string shortNumber;
  TExtent parcel{};
  for (std::int32_t i = 0; i < group->LoadedLots()->Count() && shortNumber.empty(); ++i) {
    const TMLot& lot = *group->LoadedLots()->ItemAs<TMLot>(i);
    if (!lot.Number.starts_with("0012-") || lot.Number.find('/') != std::string::npos) continue;
    TSearchHit hit;
    TSearchHitGuard guard(hit);
    view.SearchTextPattern(lot.Number.substr(5), *group->NumberTextLayer(), hit);
    if (hit.Object == nullptr) continue;
    shortNumber = lot.Number.substr(5);
    parcel = lot.Extent;
  }
  ASSERT_FALSE(shortNumber.empty());
  const std::string full = "0012-" + shortNumber;

  TRecordingMarker marker;
  RunSearch(responder, view, marker, "0 11\r\n**\r\n" + full + "\r\n" + shortNumber + "\r\n0012-99999\r\n");
  ASSERT_EQ(marker.Points.size(), 2u);
  EXPECT_TRUE(ExtentContainsPoint(parcel, marker.Points[1].X, marker.Points[1].Y))
      << "the strip's number stands inside the parcel";
  EXPECT_EQ(marker.Caption, "Interfejs szukający");

  TRecordingMarker byGroup;
  TExtent extent;
  ClearExtent(extent);
  EXPECT_FALSE(group->MarkLot(byGroup, "0012-99999", extent));
  // No loaded parcel has the short number: its text on NUMERY.
  ASSERT_TRUE(group->MarkLot(byGroup, shortNumber, extent)) << "the number's text on NUMERY";
  ASSERT_EQ(byGroup.Points.size(), 1u);
  EXPECT_EQ(byGroup.Points[0].X, marker.Points[1].X);
  EXPECT_EQ(extent, MakeExtent(byGroup.Points[0].X, byGroup.Points[0].Y, byGroup.Points[0].X, byGroup.Points[0].Y));
  Close(window);

  // The same base without its number layer.
  WriteSet("BezNumerow", {{"Dzialki", "dzialki\\,,EGIB-0012"}});
  window = Open("BezNumerow");
  ASSERT_NE(window, nullptr);
  TNTvView& plain = ViewOf(*window);
  ASSERT_NE(plain.MainGroup(), nullptr);
  EXPECT_EQ(plain.MainGroup()->NumberTextLayer(), nullptr);
  plain.MainGroup()->Load(nullptr, nullptr);
  TRecordingMarker without;
  RunSearch(responder, plain, without, "0 11\r\n**\r\n" + full + "\r\n" + shortNumber + "\r\n");
  EXPECT_EQ(without.Points.size(), 1u);
  EXPECT_EQ(responder.Pending(), 0);
  Close(window);
}

// No main base and an interface that asks for none: the view's interface
// directory and identifier go to the program (no crash), and a current-base
// answer says that no base is open.
TEST_F(CadastralSearchTest, NoMainBaseTakesTheViewsInterfaceKeys) {
  WriteSet("Bez", {{"Kartoteka z danymi dla interfejsow", Dir("interf")},
                   {"Identyfikator bazy dla interfejsow", "WIDOK"}});
  const std::string copy = scratch / "query.copy";
  Keep("FAKEINTERF_QUERY_COPY", copy);
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Bez");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_EQ(view.MainGroup(), nullptr);
  const struct {
    const char* answer;
    const char* text;
  } cases[] = {
      {"0 11\r\n**\r\n5\r\n", "Baza działek nie została otwarta i nie można wyszukać działek z aktualnej bazy"},
      {"0 13\r\n**\r\n1-1\r\n", "Baza działek nie została otwarta i nie można wyszukać punktów z aktualnej bazy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    TRecordingMarker marker;
    RunSearch(responder, view, marker, c.answer, 1);
    ASSERT_FALSE(Boxes(responder).empty());
    EXPECT_EQ(Boxes(responder).back().text, c.text);
    EXPECT_EQ(Boxes(responder).back().flags, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(marker.Points.empty());
  }
  const std::string query = runfixture::FileText(copy);
  EXPECT_TRUE(query.ends_with("\r\n" + Dir("interf") + "/\r\n**\r\n")) << query;
  EXPECT_TRUE(LogLines().size() >= 2 && LogLines()[0].ends_with(" WIDOK")) << LogLines()[0];
  EXPECT_EQ(responder.Pending(), 0);
  Close(window);
}

// Answers that must reach nothing: one that comes after the set was
// attached again (the old groups are gone), one that comes after the
// document window closed (the view is gone), and an exchange aborted with
// "Przerwij". None marks or says anything, and none leaves a file behind.
TEST_F(CadastralSearchTest, LateAndAbortedAnswersAreDroppedAndLeaveNoFiles) {
  MakeSquaresBase(Dir("a"), 0, 0);
  WriteSet("Kwadraty", {{"Dzialki", Dir("a") + ",,ID-A"}});
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Kwadraty");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  view.MainGroup()->Load(nullptr, nullptr);
  const std::string answer = "0 11\r\n**\r\n5\r\n7\r\n";

  // The program answers a second after the set was attached again.
  Keep("FAKEINTERF_DELAY_MS", "1000");
  const std::uint64_t attaches = view.Attaches();
  TRecordingMarker afterAttach;
  RunSearch(responder, view, afterAttach, answer, 0, [&] {
    EXPECT_FALSE(ExchangeFiles().empty());
    Open("Kwadraty", window);
    EXPECT_EQ(view.Attaches(), attaches + 1);
    ASSERT_NE(view.MainGroup(), nullptr);
    view.MainGroup()->Load(nullptr, nullptr);
  });
  EXPECT_TRUE(afterAttach.Points.empty());
  EXPECT_EQ(afterAttach.Zooms, 0);

  // The answer of the same attach is still read.
  TRecordingMarker sameAttach;
  RunSearch(responder, view, sameAttach, answer);
  EXPECT_EQ(sameAttach.Points.size(), 2u);

  // The document window closes while the program works.
  TRecordingMarker afterClose;
  RunSearch(responder, view, afterClose, answer, 0, [&] { Close(window); });
  EXPECT_TRUE(afterClose.Points.empty());
  EXPECT_TRUE(Boxes(responder).empty());

  // "Przerwij" on a program that never answers.
  window = Open("Kwadraty");
  ASSERT_NE(window, nullptr);
  Keep("FAKEINTERF_MODE", "silent");
  TRecordingMarker aborted;
  RunSearch(responder, ViewOf(*window), aborted, answer, 0, [&] {
    TComponent& forms = ApplicationForms();
    TInterfaceRunWnd* run = nullptr;
    for (int i = 0; i < forms.ComponentCount() && run == nullptr; ++i)
      run = dynamic_cast<TInterfaceRunWnd*>(forms.Components(i));
    ASSERT_NE(run, nullptr);
    run->AbortBtn->Click();
  });
  EXPECT_TRUE(aborted.Points.empty());
  EXPECT_TRUE(Boxes(responder).empty());
  EXPECT_EQ(responder.Pending(), 0);
  Close(window);
}

}  // namespace searches_test
