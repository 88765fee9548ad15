// The fit-point window over a window with a trivial fit, its point dialog,
// and the fit-point file.
#include "view/fit/pointsfit.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "ui/viewer.h"
#include "view/core/viewhost.h"

namespace {

using namespace platform;

// The active document's decimals as the program gives them.
class DecimalServices : public TViewServicesI {
 public:
  // Read afresh at each call, so a test can set Decimals after the fixture has registered this
  // object and the next query sees the new value.
  std::int32_t CoordinateDecimals() override { return Decimals; }
  std::int32_t Decimals = 3;
};

// A window whose fit gives every active point the residual of its place in
// the list (0.5, 1, 1.5 ...) and the mean error Mean, or the degenerate
// answer.
class TrivialFitWnd : public TPointsFitWndBase {
 public:
  // Start runs in this constructor's body, not the base's: only by then do virtual calls reach the
  // Evaluate and EnableAccept below, and Mean, Degenerate and Evaluations have their initial
  // values.
  TrivialFitWnd(TPointFitList& Points, std::uint8_t Kind) : TPointsFitWndBase(nullptr, Points, Kind) { Start(); }
  using TPointsFitWndBase::MinPoints;

  double Mean = 0.25;
  bool Degenerate = false;
  int Evaluations = 0;

 protected:
  // Counts each call first, so Evaluations tells whether the window tried to fit at all, whatever
  // the answer was. The running residual grows for inactive points too, which ties a value to the
  // place in the list: with the second of four points inactive, the fourth still gets 4 * 0.5 = 2.
  double Evaluate() override {
    ++Evaluations;
    // Leaves before any residual is written, so a degenerate answer keeps the points' earlier
    // residuals.
    if (Degenerate) return kFitDegenerate;
    float residual = 0;
    for (auto& point : Points()) {
      residual += 0.5f;
      if (point->Active) point->Residual = residual;
    }
    return Mean;
  }
  void EnableAccept(bool Enabled) override { BitBtn1->SetEnabled(Enabled); }
};

// Active is left as the constructor sets it. The tests count on that being true, because only
// active points take part in a fit.
std::unique_ptr<TPointFit> Pointed(const char* Name, double X, double Y) {
  auto p = std::make_unique<TPointFit>(Name, X, Y, 0.0);
  p->Pointed = true;
  return p;
}

class PointsFitTest : public ::testing::Test {
 protected:
  // The services are registered by address, so they must be in place before a test builds a window
  // or asks for decimals. The destructor body unregisters them before the member itself is
  // destroyed.
  PointsFitTest() { SetViewServices(&services_); }
  ~PointsFitTest() override { SetViewServices(nullptr); }

  // Three is the smallest number that fits with kind 1, so making any one of them inactive or not
  // pointed takes the fit away.
  void ThreePointed() {
    points_.push_back(Pointed("A", 10, 20));
    points_.push_back(Pointed("B", 30.5, 20));
    points_.push_back(Pointed("C", 10, 45.25));
  }
  // The window works on points_ itself, not on a copy. Tests may change the list directly, but the
  // grid and the fit follow only after ShowPoints.
  std::unique_ptr<TrivialFitWnd> Window(std::uint8_t Kind = 1) {
    return MakeForm<TrivialFitWnd>(points_, Kind);
  }
  // Row 0 holds the headings, so the point points_[i] is shown in row i + 1.
  static std::vector<std::string> Row(TrivialFitWnd& W, int R) { return W.Viewer->Rows(R); }

  DecimalServices services_;
  TPointFitList points_;
  // Whatever the responder reports through this callback becomes a test failure, so each expected
  // dialog needs its answer queued before the click that opens it.
  TScriptedResponder responder_{[](const std::string& f) { ADD_FAILURE() << f; }};
};

TEST_F(PointsFitTest, AnEmptyListShowsOneEmptyRowAndNoFit) {
  auto w = Window();
  EXPECT_EQ(w->Caption(), "Wpasowanie proste (wiele punktów)");
  // The heading row plus one blank row: the grid keeps a data row even with no points.
  EXPECT_EQ(w->Viewer->RowCount(), 2);
  EXPECT_EQ(Row(*w, 0), (std::vector<std::string>{"Opis", "Wsp. X", "Wsp. Y", "Wybr.", "Wskaz.", "Delta L"}));
  EXPECT_EQ(Row(*w, 1), std::vector<std::string>(6));
  EXPECT_EQ(w->ErrorPanel->Caption(), "");
  EXPECT_FALSE(w->BitBtn1->Enabled());
  EXPECT_EQ(w->BitBtn1->Caption(), "Wskaż punkty");
  EXPECT_EQ(w->Evaluations, 0);
  // Nothing to delete, edit or switch.
  w->DeletePointClick();
  w->EditPointClick();
  w->EnablePointClick();
  EXPECT_TRUE(points_.empty());
  EXPECT_TRUE(responder_.Shown().empty());
}

TEST_F(PointsFitTest, ThreePointedPointsFitAndDeactivatingOneRemovesTheMeanError) {
  ThreePointed();
  auto w = Window();
  EXPECT_EQ(w->Decimals(), 3);
  EXPECT_EQ(w->Evaluations, 1);
  EXPECT_TRUE(w->BitBtn1->Enabled());
  EXPECT_EQ(w->ErrorPanel->Caption(), "Średni błąd: 0.250 m");
  // B is second in the list, so its residual is 2 * 0.5 = 1, shown with the three decimals from
  // the services.
  EXPECT_EQ(Row(*w, 2), (std::vector<std::string>{"B", "30.500", "20.000", "Tak", "Tak", "1.000"}));

  // The arguments are column, then row. Row 2 is points_[1], the point that the click then
  // switches off.
  w->Viewer->UserSelectCell(0, 2);
  w->EnablePointClick();
  EXPECT_FALSE(points_[1]->Active);
  EXPECT_EQ(w->Viewer->Cells(3, 2), "Nie");
  EXPECT_EQ(w->ErrorPanel->Caption(), "");
  EXPECT_FALSE(w->BitBtn1->Enabled());
  // Two active points are below the minimum, so the window clears the mean error and the button
  // without calling Evaluate again.
  EXPECT_EQ(w->Evaluations, 1);

  // A fourth active point fits again; the inactive one shows the residual it
  // kept from its last fit.
  points_.push_back(Pointed("D", 1, 2));
  w->ShowPoints();
  EXPECT_TRUE(w->BitBtn1->Enabled());
  EXPECT_EQ(w->Viewer->Cells(5, 2), "1.000");
  // D is fourth in the list and gets 4 * 0.5 = 2, although only three points are active.
  EXPECT_EQ(w->Viewer->Cells(5, 4), "2.000");

  // A negative mean error is none to show, but the fit stands.
  w->Mean = -1;
  w->ShowPoints();
  EXPECT_TRUE(w->BitBtn1->Enabled());
  EXPECT_EQ(w->ErrorPanel->Caption(), "");
}

TEST_F(PointsFitTest, NoFitUntilEveryActivePointIsPointedAndEnoughAreThere) {
  struct Case {
    const char* Name;
    std::uint8_t Kind;
    int Points;
    int NotPointed;  // index of a point not pointed, or -1
    int Inactive;    // index of an inactive point, or -1
    bool Fits;
  };
  // Kinds 0, 1 and 4 fit with three points, while kind 3 needs four. Only active points are
  // counted and checked for the pointed mark: in the fourth case point 2 is both inactive and not
  // pointed, and the other three are enough.
  const std::vector<Case> cases = {
      {"three of kind 1", 1, 3, -1, -1, true},
      {"two of kind 1", 1, 2, -1, -1, false},
      {"one not pointed", 1, 3, 1, -1, false},
      {"an inactive one need not be pointed", 1, 4, 2, 2, true},
      {"three of kind 3 are too few", 3, 3, -1, -1, false},
      {"four of kind 3", 3, 4, -1, -1, true},
      {"three of kind 0", 0, 3, -1, -1, true},
      {"three of kind 4", 4, 3, -1, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    points_.clear();
    for (int i = 0; i < c.Points; ++i) points_.push_back(Pointed("P", i, i * i));
    if (c.NotPointed >= 0) points_[static_cast<std::size_t>(c.NotPointed)]->Pointed = false;
    if (c.Inactive >= 0) points_[static_cast<std::size_t>(c.Inactive)]->Active = false;
    auto w = Window(c.Kind);
    // The count shows that Evaluate is not even called when the conditions fail. The button alone
    // could not tell that from a fit that was tried and refused.
    EXPECT_EQ(w->Evaluations, c.Fits ? 1 : 0);
    EXPECT_EQ(w->BitBtn1->Enabled(), c.Fits);
  }
}

TEST_F(PointsFitTest, ADegenerateFitDisablesAcceptingAndSaysWhyWithoutAMessageBox) {
  ThreePointed();
  auto w = Window();
  // Set after the window has already fitted once, so the next ShowPoints has to take back an
  // enabled button, and the one after it has to restore it.
  w->Degenerate = true;
  w->ShowPoints();
  EXPECT_FALSE(w->BitBtn1->Enabled());
  EXPECT_EQ(w->ErrorPanel->Caption(), kFitDegenerateText);
  EXPECT_TRUE(responder_.Shown().empty());
  w->Degenerate = false;
  w->ShowPoints();
  EXPECT_TRUE(w->BitBtn1->Enabled());
}

TEST_F(PointsFitTest, FileLinesByKind) {
  struct Case {
    std::uint8_t Kind;
    std::string Line;
    bool Read;
    std::string Name;
    double X, Y, Z;
  };
  // The number of fields decides whether a line starts with a name. For kind 1, two fields are X
  // and Y, and with three the first is the name even if it is a number: "100 200 3.5" gives name
  // 100, X 200, Y 3.5. Kind 2 also takes Z, so the same line gives three coordinates, while "P1
  // 100 200" gives a name and no Z. Kind 3 leaves Z at 0. Lines with too few fields are skipped
  // without an error, and text after the last needed field is ignored.
  const std::vector<Case> cases = {
      {1, "12.5 7.25", true, "", 12.5, 7.25, 0},
      {1, "P1 12.5 7.25 more", true, "P1", 12.5, 7.25, 0},
      {1, "P1\t12.5   7.25", true, "P1", 12.5, 7.25, 0},
      {1, "100 200 3.5", true, "100", 200, 3.5, 0},
      {1, "12.5", false, "", 0, 0, 0},
      {1, "   ", false, "", 0, 0, 0},
      {2, "100 200 3.5", true, "", 100, 200, 3.5},
      {2, "P1 100 200", true, "P1", 100, 200, 0},
      {2, "P1 100 200 3.5 more", true, "P1", 100, 200, 3.5},
      {2, "-1e2 +2.5", true, "", -100, 2.5, 0},
      {3, "P1 100 200 3.5", true, "P1", 100, 200, 0},
      {1, platform::Utf8ToCp1250("Łąka 1 2\r"), true, "Łąka", 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.Kind) << ": " << c.Line);
    TPointFitList points;
    std::istringstream in(c.Line + "\n");
    ReadFitPointLines(in, c.Kind, points);
    // The assertion ends the test on a wrong count, so points[0] below is not reached with an
    // empty list.
    ASSERT_EQ(points.size(), c.Read ? 1u : 0u);
    if (!c.Read) continue;
    const TPointFit& p = *points[0];
    EXPECT_EQ(p.Name, c.Name);
    EXPECT_DOUBLE_EQ(p.X, c.X);
    EXPECT_DOUBLE_EQ(p.Y, c.Y);
    EXPECT_DOUBLE_EQ(p.Z, c.Z);
    EXPECT_TRUE(p.Active);
    EXPECT_FALSE(p.Pointed);
  }
}

TEST_F(PointsFitTest, ABadNumberStopsReadingAndKeepsTheLinesBefore) {
  TPointFitList points;
  points.push_back(Pointed("old", 0, 0));
  // The blank line is skipped and the carriage return after B's line does no harm. C's decimal
  // comma stops the reading, so D is never reached and the list holds old, A and B.
  std::istringstream in("A 1 2\n\nB 3 4\r\nC 1,5 6\nD 7 8\n");
  try {
    ReadFitPointLines(in, 1, points);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Błąd konwersji: 1,5");
  }
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[2]->Name, "B");
  // A number too large for a double is no number either.
  std::istringstream huge("E 1e999 1\n");
  // The largest double is about 1.8e308, so 1e999 overflows. The line adds no point, not even a
  // partly filled one.
  EXPECT_THROW(ReadFitPointLines(huge, 1, points), EConvertError);
  EXPECT_EQ(points.size(), 3u);
}

// "Usunąć dotychczasowe punkty ?" before a file is read into a list that has
// points: Yes replaces them, No appends, Cancel reads nothing.
TEST_F(PointsFitTest, ReadingAFileAsksWhetherToRemoveThePoints) {
  ScratchFolder folder;
  const std::string file = folder.Put("punkty.txt", "N1 1 2\nN2 3 4\n");
  struct Case {
    int Answer;
    std::vector<std::string> Names;
  };
  for (const Case& c : {Case{IDYES, {"N1", "N2"}}, Case{IDNO, {"A", "B", "C", "N1", "N2"}}, Case{IDCANCEL, {"A", "B", "C"}}}) {
    SCOPED_TRACE(c.Answer);
    points_.clear();
    ThreePointed();
    auto w = Window();
    // The folder outlives a window, so it is emptied in each pass. Otherwise the check below could
    // succeed on the value left by the pass before.
    LastFitPointsFolder().clear();
    TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
    responder.AnswerMessageBox(c.Answer);
    // After Cancel no file dialog may open, so no file name is queued for it.
    if (c.Answer != IDCANCEL) responder.AnswerFileName(file);
    w->AddFromDiskClick();
    ASSERT_GE(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Usunąć dotychczasowe punkty ?");
    EXPECT_EQ(responder.Shown()[0].caption, "");
    EXPECT_EQ(responder.Shown()[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    std::vector<std::string> names;
    for (const auto& p : points_) names.push_back(p->Name);
    EXPECT_EQ(names, c.Names);
    // One row for each point plus the headings. The last row must show the last name, which proves
    // the grid was refreshed after reading.
    EXPECT_EQ(w->Viewer->RowCount(), static_cast<int>(c.Names.size()) + 1);
    EXPECT_EQ(w->Viewer->Cells(0, w->Viewer->RowCount() - 1), c.Names.back());
    if (c.Answer != IDCANCEL) {
      // The file dialog is recorded after the question, hence index 1.
      EXPECT_EQ(responder.Shown()[1].caption, "Podaj nazwę pliku z punktami do wpasowania");
      EXPECT_EQ(LastFitPointsFolder(), folder.Path());
    } else {
      EXPECT_EQ(responder.Shown().size(), 1u);
    }
  }

  // An empty list asks nothing.
  points_.clear();
  auto w = Window();
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
  responder.AnswerFileName(file);
  w->AddFromDiskClick();
  EXPECT_EQ(points_.size(), 2u);
}

TEST_F(PointsFitTest, AFileThatCannotBeOpenedOrHoldsABadNumber) {
  ScratchFolder folder;
  // Built over an empty list, and the first block leaves it empty, so neither block meets the
  // question about removing points.
  auto w = Window();
  {
    TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
    responder.AnswerFileName(folder / "brak.txt");
    responder.AnswerMessageBox(IDOK);
    w->AddFromDiskClick();
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, "Nie można otworzyć pliku");
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags & MB_ICONERROR, MB_ICONERROR);
    EXPECT_TRUE(points_.empty());
  }
  {
    TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
    responder.AnswerFileName(folder.Put("zle.txt", "A 1 2\nB x 3\nC 4 5\n"));
    // The error leaves the click handler, yet the grid has to be brought up to date on the way
    // out. Reading stops at B, so C is not added.
    EXPECT_THROW(w->AddFromDiskClick(), EConvertError);
    // The point read before the bad line stays and shows.
    ASSERT_EQ(points_.size(), 1u);
    EXPECT_EQ(w->Viewer->Cells(0, 1), "A");
  }
}

TEST_F(PointsFitTest, EditingAPointClearsItsPointedMarkAndTheFit) {
  ThreePointed();
  auto w = Window();
  ASSERT_TRUE(w->BitBtn1->Enabled());
  w->Viewer->UserSelectCell(0, 1);
  // The answer is queued first because the click does not return until the dialog is closed. The
  // dialog shows coordinates with the program's decimals and hides Z for kind 1.
  responder_.AnswerForm(
      [](TForm& f) {
        EXPECT_EQ(f.Get<TEdit>("XX").Text(), "10.000");
        EXPECT_FALSE(f.Get<TEdit>("ZZ").Visible());
        f.Get<TEdit>("Descr").SetText("A2");
        f.Get<TEdit>("XX").SetText("11.5");
        f.Get<TBitBtn>("BitBtn1").Click();
      },
      "Dodawanie punktów");
  w->EditPointClick();
  EXPECT_EQ(points_[0]->Name, "A2");
  EXPECT_DOUBLE_EQ(points_[0]->X, 11.5);
  // An edited point has to be pointed again, and as it is still active, the fit is lost until
  // then.
  EXPECT_FALSE(points_[0]->Pointed);
  EXPECT_EQ(w->Viewer->Cells(4, 1), "Nie");
  EXPECT_FALSE(w->BitBtn1->Enabled());
  EXPECT_EQ(w->ErrorPanel->Caption(), "");

  // Cancel changes nothing.
  points_[0]->Pointed = true;
  responder_.AnswerCancel();
  w->EditPointClick();
  EXPECT_TRUE(points_[0]->Pointed);
}

TEST_F(PointsFitTest, AValueThatIsNoNumberKeepsThePointDialogOpen) {
  TPointFit point("P", 1, 2, 3);
  point.Pointed = true;
  // Two form answers serve one dialog: the first enters a decimal comma in ZZ and is refused with
  // a message box, the second finds the same dialog still open, with the focus on the failing
  // field.
  responder_.AnswerForm([](TForm& f) {
    EXPECT_EQ(f.Get<TEdit>("ZZ").Text(), "3.000");
    EXPECT_TRUE(f.Get<TEdit>("ZZ").Visible());
    f.Get<TEdit>("XX").SetText("5");
    f.Get<TEdit>("YY").SetText("6");
    f.Get<TEdit>("ZZ").SetText("7,5");
    f.Get<TBitBtn>("BitBtn1").Click();
  });
  responder_.AnswerMessageBox(IDOK);
  responder_.AnswerForm([](TForm& f) {
    EXPECT_EQ(f.ActiveControl(), &f.Get<TEdit>("ZZ"));
    f.Get<TEdit>("ZZ").SetText("7.5");
    f.Get<TBitBtn>("BitBtn1").Click();
  });
  auto dialog = MakeForm<TAddFitPoint>(nullptr, point, 2);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // The dialog is recorded once although it was answered twice; the second entry is the message
  // box.
  ASSERT_EQ(responder_.Shown().size(), 2u);
  EXPECT_EQ(responder_.Shown()[1].text, "Nieprawidłowa wartość");
  EXPECT_EQ(responder_.Shown()[1].caption, "");
  EXPECT_EQ(responder_.Shown()[1].flags & MB_ICONERROR, MB_ICONERROR);
  // Stored only once all converted.
  EXPECT_DOUBLE_EQ(point.X, 5);
  EXPECT_DOUBLE_EQ(point.Z, 7.5);
  EXPECT_FALSE(point.Pointed);

  // A bad value and then Cancel leaves the point as it was.
  TPointFit other("Q", 1, 2, 0);
  other.Pointed = true;
  responder_.AnswerForm([](TForm& f) {
    f.Get<TEdit>("YY").SetText("y");
    f.Get<TBitBtn>("BitBtn1").Click();
  });
  responder_.AnswerMessageBox(IDOK);
  responder_.AnswerCancel();
  auto second = MakeForm<TAddFitPoint>(nullptr, other, 1);
  EXPECT_EQ(second->ShowModal(), mrCancel);
  EXPECT_DOUBLE_EQ(other.Y, 2);
  EXPECT_TRUE(other.Pointed);
}

TEST_F(PointsFitTest, AddDeleteAndAddPointsButtons) {
  auto w = Window();
  responder_.AnswerForm([](TForm& f) {
    f.Get<TEdit>("Descr").SetText("N");
    f.Get<TEdit>("XX").SetText("1");
    f.Get<TEdit>("YY").SetText("2");
    f.Get<TBitBtn>("BitBtn1").Click();
  });
  w->AddPointClick();
  ASSERT_EQ(points_.size(), 1u);
  EXPECT_EQ(points_[0]->Name, "N");
  // A new point counts towards the fit at once but is not pointed, so it blocks the fit until it
  // is.
  EXPECT_TRUE(points_[0]->Active);
  EXPECT_FALSE(points_[0]->Pointed);
  responder_.AnswerCancel();
  w->AddPointClick();
  EXPECT_EQ(points_.size(), 1u);

  ThreePointed();
  w->ShowPoints();
  // The list is now N, A, B, C, so row 3 is B. Deleting it moves C to index 2 and leaves three
  // points plus the headings, four rows.
  w->Viewer->UserSelectCell(0, 3);
  w->DeletePointClick();
  ASSERT_EQ(points_.size(), 3u);
  EXPECT_EQ(points_[2]->Name, "C");
  EXPECT_EQ(w->Viewer->RowCount(), 4);

  w->AddPointsClick();
  EXPECT_EQ(w->ModalResult(), TPointsFitWndBase::kMrAddPoints);
}

TEST_F(PointsFitTest, DecimalsComeFromTheProgramWithinBounds) {
  // Values are held between 0 and 15: -4 becomes 0 and 99 becomes 15.
  for (auto [given, used] : std::vector<std::pair<int, int>>{{3, 3}, {0, 0}, {-4, 0}, {99, 15}}) {
    services_.Decimals = given;
    EXPECT_EQ(FitPointDecimals(), used);
  }
  services_.Decimals = 1;
  // 2.75 is exact in binary and lies midway between 2.7 and 2.8. Rounding half up and rounding
  // half to even both give 2.8, so the expected text does not depend on which is used.
  points_.push_back(Pointed("A", 2.75, 3));
  auto w = Window();
  EXPECT_EQ(w->Viewer->Cells(1, 1), "2.8");
}

}  // namespace
