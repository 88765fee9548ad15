/*
 * Drives the TKrzyz tool base through a scripted subclass, TProbe, and compares handler answers,
 * inverted pixels, status and hint texts, shown errors and callback counts with what each test
 * expects. An event enters through a fixture helper or a Handle method, goes to a nested tool if
 * there is one, and ends in a callback that may accept, refuse or throw. The tests share the
 * fixture's view and canvas and its Statuses and Errors logs, so several loops clear Errors or
 * deactivate the tool before the next case. A tool draws only between Activate and Deactivate or
 * Finish.
 */
#include "view/tools/krzyz.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbars/toolbarbutton.h"
#include "foundation/errors.h"
#include "objects/grobj.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_custom.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dragframe.h"
#include "view/tools/hinttools.h"
#include "view/tool_fixture.h"

namespace {

// A scripted tool: its cursor is a small cross at the pointer (At), its
// marker a box at Mark; every virtual operation answers what the test says
// and counts its calls.
class TProbe : public TKrzyz {
public:
  explicit TProbe(TKrzyzPointEvent OnPoint = {}) : TKrzyz(7, std::move(OnPoint)) {}

  void DrawCursor() override { Canvas->CrossMark(3, 3, At); }
  void DrawMarker() override { Canvas->RectMark(4, 4, Mark); }
  std::int32_t Move(const TRealPoint& Point) override {
    At = Point;
    ++Moves;
    return MoveResult;
  }
  bool Click(const TRealPoint& Point) override {
    ++Clicks;
    // Throws before HideAll is reached, so in the error tests the probe itself has not taken its
    // figures off; when they are gone afterwards, HandleClick's error path removed them.
    if (ClickThrows) ClickThrows();
    // A tool that takes a point takes its figures off first.
    if (ClickResult) HideAll();
    return ClickResult;
  }
  std::string GetHint() override { return HintText; }
  std::int32_t GetResult() override { return Result; }
  std::int32_t Backspace() override {
    // Stops at zero, so a probe left at its default of 0 reports nothing to take back on the first
    // Backspace, which is how the tests make a tool finish at once.
    if (Remaining > 0) --Remaining;
    return Remaining;
  }
  std::int32_t RightClick(TRealPoint& Point, const TPoint& ScreenPoint) override {
    ++RightClicks;
    return RightResult;
  }
  void Attach() override { ++Attaches; }
  void Detach() override { ++Detaches; }
  std::int32_t KeyDown(std::int32_t Key) override {
    Keys.push_back(Key);
    return KeyResult;
  }
  void GetPoint(TRealPoint& Point) override { Point = At; }

  TRealPoint At;
  TRealPoint Mark{20, 20};
  std::int32_t MoveResult = 0;
  // The defaults describe a cooperative tool: a click is taken, moves answer 0, and right clicks
  // and keys are left to others. A test changes only the answer it is about.
  bool ClickResult = true;
  std::function<void()> ClickThrows;
  std::string HintText = "SONDA";
  std::int32_t Result = 0;
  std::int32_t Remaining = 0;
  std::int32_t RightResult = kRightDefault;
  std::int32_t KeyResult = kKeyNotHandled;
  int Moves = 0;
  int Clicks = 0;
  int RightClicks = 0;
  int Attaches = 0;
  int Detaches = 0;
  std::vector<std::int32_t> Keys;
};

// What the finish callback saw.
struct FinishLog {
  std::vector<std::int32_t> Results;
  // The returned callback keeps a pointer to this log, so the log has to outlive every call of it.
  // Declaring the log before the tool ensures that for tools on the stack.
  TKrzyzFinishEvent Event() {
    return [this](TKrzyz*, std::int32_t R) { Results.push_back(R); };
  }
};

enum class Raise { Nothing, Abort, Error };

// Nothing returns normally, so a case can install the same callback whether or not it is meant to
// throw. EAbort is the silent kind; the text of the Exception is what must show up after the error
// prefix.
void RaiseIt(Raise R) {
  if (R == Raise::Abort) throw EAbort();
  if (R == Raise::Error) throw Exception("zepsuty");
}

using KrzyzTest = ToolFixture;

TEST_F(KrzyzTest, ActivatingShowsTheFiguresAtThePointAfterClearingTheStatus) {
  TProbe probe;
  Activate(probe, TRealPoint{50, 100});

  // Asserted rather than expected because front() and back() below are undefined on an empty
  // vector. The listener gets the text with a space on each side: the empty text gives two spaces,
  // and "50.00 , 100.00" gives the padded form.
  ASSERT_GE(Statuses.size(), 2u);
  EXPECT_EQ(Statuses.front(), "  ");  // the no-point value has no text
  EXPECT_EQ(Statuses.back(), " 50.00 , 100.00 ");
  EXPECT_EQ(probe.Attaches, 1);
  EXPECT_EQ(view.Cursor(), platform::crCross);
  EXPECT_EQ(probe.Flags & (TKrzyz::kCursorShown | TKrzyz::kMarkerShown),
            TKrzyz::kCursorShown | TKrzyz::kMarkerShown);
  // Real X runs up the screen and real Y to the right, one unit per pixel: (50, 100) falls on
  // device (100, 50). X 52 is therefore two pixels above the point, inside the arm length of 3
  // that DrawCursor passes.
  EXPECT_TRUE(Inverted(52, 100));  // the cursor cross's upper arm
  // Mark is (20, 20) and DrawMarker passes 4 each way, so one corner lies at 20 + 4 = 24 on both
  // axes.
  EXPECT_TRUE(Inverted(24, 24));   // the marker box's corner
  EXPECT_EQ(probe.Dims, &dims);

  probe.Deactivate();
  EXPECT_EQ(Drawn(), 0);
  EXPECT_EQ(probe.Detaches, 1);
  EXPECT_EQ(probe.View, nullptr);
  EXPECT_EQ(probe.Canvas, nullptr);
}

TEST_F(KrzyzTest, StatusTextOfTheNoPointValueIsEmptyAndOfAnEqualPointIsNot) {
  TProbe probe;
  // The copy has the same coordinates as NoPoint() but is another object. Only the original gives
  // an empty text, so the no-point value is told apart by identity, not by its coordinates;
  // passing it on by value would turn it into an ordinary 0.00 , 0.00.
  const TRealPoint same = NoPoint();
  EXPECT_EQ(probe.GetStatusText(NoPoint()), "");
  EXPECT_EQ(probe.GetStatusText(same), "0.00 , 0.00");
  EXPECT_EQ(probe.GetStatusText(TRealPoint{12.5, -7}), "12.50 , -7.00");
  // With no decimals 12.4 is written as 12, and the decimal point goes too.
  KrzyzConf().Decimals = 0;
  EXPECT_EQ(probe.GetStatusText(TRealPoint{12.4, -7}), "12 , -7");

  SetKrzyzStatusProc({});
  probe.ShowStatus(TRealPoint{1, 1});  // nobody listens: nothing happens
  EXPECT_TRUE(Statuses.empty());
}

TEST_F(KrzyzTest, FiguresStayInStepWithTheScreenThroughMovesAndRepaints) {
  TProbe probe;
  Activate(probe, TRealPoint{50, 100});
  // The points jump back and forth, and 99 puts the cross at (99, 198), close to the edge of the
  // surface. The check after each step catches a figure that was drawn but not inverted back,
  // which a check at the end alone could miss.
  for (double x : {10.0, 30.0, 99.0, 60.0}) {
    Move(probe, x, 2 * x);
    ExpectBalanced(probe);
  }
  EXPECT_EQ(probe.At, (TRealPoint{60, 120}));

  // A repaint fills the surface with the map; the figures come back.
  const std::vector<std::uint32_t> shown = Pixels();
  // The view's repaint hook is the only thing that brings the figures back here, so comparing all
  // pixels with the earlier picture shows that RedrawFigures restores them exactly once; a second
  // inversion would erase them again.
  view.OnRepaint = [&] { probe.RedrawFigures(); };
  view.Invalidate();
  view.PaintNow();
  EXPECT_EQ(Pixels(), shown);
  EXPECT_EQ(probe.Flags & TKrzyz::kRepainting, 0);
  ExpectBalanced(probe);
}

TEST_F(KrzyzTest, ClickCompletesTheCommandByClickAndCallback) {
  struct Case {
    const char* Name;
    bool ClickResult;
    bool HasOnPoint;
    bool OnPointResult;
    bool Expected;
    int Calls;
  };
  // The columns are the tool's answer, whether a callback is set, its answer, the expected result
  // of the click and the expected number of callback calls. In the first row the callback would
  // accept, yet it is not called because the tool did not take the click.
  const Case cases[] = {
      {"click takes nothing", false, true, true, false, 0},
      {"no callback: the click completes", true, false, false, true, 0},
      {"no callback, click takes nothing", false, false, false, false, 0},
      {"callback accepts", true, true, true, true, 1},
      {"callback refuses", true, true, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int calls = 0;
    TProbe probe;
    if (c.HasOnPoint)
      probe.OnPoint = [&](TKrzyz* Sender) {
        EXPECT_EQ(Sender, &probe);
        // The tool counts as busy for the length of the callback, and the check after the click
        // makes sure this ends whether the callback accepted or refused.
        EXPECT_TRUE(probe.IsBusy());
        ++calls;
        return c.OnPointResult;
      };
    probe.ClickResult = c.ClickResult;
    Activate(probe, TRealPoint{50, 50});
    EXPECT_EQ(Click(probe, 40, 60), c.Expected);
    EXPECT_EQ(calls, c.Calls);
    EXPECT_FALSE(probe.IsBusy());
    // The flag records acceptance by a callback, not completion as such: in the row without a
    // callback the click completes with 0 calls and the flag stays clear.
    EXPECT_EQ((probe.Flags & TKrzyz::kAccepted) != 0, c.Calls > 0 && c.OnPointResult);
    if (!c.Expected) {
      // Refused or not taken: the figures are back where the pointer is.
      EXPECT_NE(probe.Flags & TKrzyz::kCursorShown, 0);
      // The click was at (40, 60), so X 42 lies on the upper arm of the cross at its new place.
      EXPECT_TRUE(Inverted(42, 60));
    }
    ExpectBalanced(probe);
    probe.Deactivate();
    EXPECT_EQ(Drawn(), 0);
    EXPECT_TRUE(Errors.empty());
  }
}

TEST_F(KrzyzTest, ErrorsInClickAndCallbackAreShownWithThePrefixAndAbortsAreSilent) {
  struct Case {
    const char* Name;
    Raise InClick;
    Raise InOnPoint;
    bool Expected;
    int Calls;
    bool Shown;
  };
  // An error counts as a success of the step it ended; an abort in the click
  // ends the click, one in the callback counts as accepted.
  const Case cases[] = {
      {"abort in click ends the click", Raise::Abort, Raise::Nothing, false, 0, false},
      {"error in click counts as a point taken", Raise::Error, Raise::Nothing, true, 1, true},
      {"abort in callback counts as accepted", Raise::Nothing, Raise::Abort, true, 1, false},
      {"error in callback counts as accepted", Raise::Nothing, Raise::Error, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Errors.clear();
    int calls = 0;
    // The call is counted before RaiseIt, so a callback that throws still shows as called, and the
    // return below it is reached only when nothing is thrown.
    TProbe probe([&](TKrzyz*) {
      ++calls;
      RaiseIt(c.InOnPoint);
      return true;
    });
    probe.ClickThrows = [&] { RaiseIt(c.InClick); };
    Activate(probe, TRealPoint{50, 50});
    // In the second case the click throws an Exception and the callback still runs once, so the
    // result is true. In the first, EAbort stops the click before the callback and the result is
    // false with no message.
    EXPECT_EQ(Click(probe, 40, 60), c.Expected);
    EXPECT_EQ(calls, c.Calls);
    if (c.Shown) {
      EXPECT_EQ(Errors, std::vector<std::string>{"Błąd w krzyżu: zepsuty"});
    } else {
      EXPECT_TRUE(Errors.empty());
    }
    if (c.Expected) {
      EXPECT_EQ(Drawn(), 0);  // the figures went before the message
      EXPECT_NE(probe.Flags & TKrzyz::kAccepted, 0);
    }
    EXPECT_FALSE(probe.IsBusy());
    ExpectBalanced(probe);
    probe.Deactivate();
    EXPECT_EQ(Drawn(), 0);
  }
}

TEST_F(KrzyzTest, FinishReportsOnceAndSucceedsUnlessTheResultIsNegative) {
  for (std::int32_t result : {1, 0, -1}) {
    SCOPED_TRACE(result);
    FinishLog log;
    TProbe probe;
    probe.OnFinish = log.Event();
    probe.Result = result;
    Activate(probe, TRealPoint{50, 50});

    EXPECT_EQ(probe.Finish(), result >= 0);
    // The second call must answer false even for results 1 and 0, and must not call OnFinish
    // again; the single entry in the log proves the latter.
    EXPECT_FALSE(probe.Finish());
    EXPECT_EQ(log.Results, std::vector<std::int32_t>{result});
    EXPECT_EQ(probe.View, nullptr);
    EXPECT_EQ(probe.Detaches, 1);
    EXPECT_EQ(Drawn(), 0);
  }
}

TEST_F(KrzyzTest, ErrorInTheFinishCallbackIsShownAndTheToolStillEnds) {
  for (Raise r : {Raise::Abort, Raise::Error}) {
    Errors.clear();
    TProbe probe;
    // A negative result alone would make Finish answer false, as the test before this one shows.
    // Here it answers true, so an exception from the callback, abort or error, outweighs the
    // tool's own result.
    probe.Result = -5;
    probe.OnFinish = [&](TKrzyz*, std::int32_t) { RaiseIt(r); };
    Activate(probe, TRealPoint{50, 50});
    EXPECT_TRUE(probe.Finish());
    EXPECT_EQ(Errors.size(), r == Raise::Error ? 1u : 0u);
    EXPECT_FALSE(probe.Finish());
    EXPECT_EQ(Drawn(), 0);
  }
}

TEST_F(KrzyzTest, BackspaceTakesBackInputUntilNoneIsLeftAndThenFinishes) {
  FinishLog log;
  std::vector<std::int32_t> remaining;
  TProbe probe;
  probe.Remaining = 2;
  probe.Result = 3;
  probe.OnFinish = log.Event();
  probe.OnBackspace = [&](TKrzyz*, std::int32_t N) { remaining.push_back(N); };
  Activate(probe, TRealPoint{50, 50});
  // The hint is emptied and the probe's text changed after activation, so the hint found below can
  // only have been set by HandleBackspace.
  view.SetHint("");
  probe.HintText = "COFNIĘTO";

  // Remaining goes from 2 to 1: the callback hears 1 and the tool stays. The next call brings it
  // to 0: the callback hears 0, and only then does the tool finish, reporting 3.
  EXPECT_FALSE(probe.HandleBackspace());
  EXPECT_EQ(view.Hint(), "COFNIĘTO");
  EXPECT_TRUE(log.Results.empty());
  EXPECT_TRUE(probe.HandleBackspace());
  EXPECT_EQ(remaining, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(log.Results, std::vector<std::int32_t>{3});
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(KrzyzTest, ErrorInTheBackspaceCallbackIsShownAndSwallowed) {
  FinishLog log;
  TProbe probe;
  probe.OnFinish = log.Event();
  probe.OnBackspace = [](TKrzyz*, std::int32_t) -> void { throw Exception("cofanie"); };
  Activate(probe, TRealPoint{50, 50});
  // Remaining is 0 from the start, so this call both runs the throwing callback and finishes the
  // tool. The exception must not keep the finish callback from being called.
  EXPECT_TRUE(probe.HandleBackspace());
  EXPECT_EQ(Errors, std::vector<std::string>{"Błąd w krzyżu: cofanie"});
  EXPECT_EQ(log.Results.size(), 1u);
}

TEST_F(KrzyzTest, EventsReachingAToolInItsCallbackAreRefusedAndChangeNothing) {
  TProbe* self = nullptr;
  std::vector<std::int32_t> answers;
  TProbe probe([&](TKrzyz*) {
    const std::vector<std::uint32_t> before = Pixels();
    const TRealPoint at = self->At;
    // Differs from the click at (40, 60), so an event that slipped through would change At or the
    // picture.
    TRealPoint p{70, 70};
    answers.push_back(self->HandleRightClick(p, TPoint{5, 5}));
    answers.push_back(self->HandleClick(p) ? 1 : 0);
    answers.push_back(self->HandleMove(p));
    answers.push_back(self->HandleKey(kVkReturn));
    EXPECT_EQ(self->At, at);
    EXPECT_EQ(Pixels(), before);
    return false;
  });
  // Set before the first click, since the callback uses self and runs only from a click.
  self = &probe;
  // The probe would claim the key if asked, so the kKeyNotHandled collected in the callback shows
  // that the key never reached it.
  probe.KeyResult = kKeyHandled;
  Activate(probe, TRealPoint{50, 50});
  Click(probe, 40, 60);
  EXPECT_EQ(answers, (std::vector<std::int32_t>{kRightNothing, 0, 0, kKeyNotHandled}));
  EXPECT_EQ(probe.Clicks, 1);
  EXPECT_EQ(probe.RightClicks, 0);
  EXPECT_TRUE(probe.Keys.empty());
  ExpectBalanced(probe);
}

TEST_F(KrzyzTest, RightClickAsksTheCallbackBeforeTheTool) {
  struct Case {
    const char* Name;
    bool HasCallback;
    std::int32_t Callback;
    std::int32_t Expected;
    int ToolCalls;
  };
  const Case cases[] = {
      {"no callback", false, 0, kRightBackspace, 1},
      {"callback 0 falls through", true, kRightBackspace, kRightBackspace, 1},
      {"callback 1 falls through", true, kRightDefault, kRightBackspace, 1},
      {"callback 2", true, kRightNothing, kRightNothing, 0},
      {"callback 3 ends the tool", true, kRightEnd, kRightEnd, 0},
      {"callback 4", true, kRightKeepMouse, kRightKeepMouse, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TProbe probe;
    // The tool's answer differs from its default, so the row whose callback returns kRightDefault
    // but expects kRightBackspace proves that the result came from the tool. The other answers end
    // the matter in the callback, with 0 tool calls.
    probe.RightResult = kRightBackspace;
    if (c.HasCallback) probe.OnRightClick = [&](TKrzyz*) { return c.Callback; };
    Activate(probe, TRealPoint{50, 50});
    EXPECT_EQ(RightClick(probe), c.Expected);
    EXPECT_EQ(probe.RightClicks, c.ToolCalls);
    if (c.Expected == kRightEnd) {
      EXPECT_EQ(Drawn(), 0);
    }
    ExpectBalanced(probe);
    probe.Deactivate();
  }
}

TEST_F(KrzyzTest, NestedToolEndingHandsItsPointBackAndLeavesNoFigureBehind) {
  struct Case {
    const char* Name;
    std::function<void(TProbe& Inner)> Prepare;
    std::function<void(KrzyzTest& T, TProbe& Outer)> End;
  };
  // Each End sends the event to the outer tool and checks the answer its caller gets. The inner
  // tool's ending is used up on the way: kRightEnd comes out as kRightNothing, kKeyHandledEnd as
  // kKeyHandled, and a finished Backspace or click as false, because the outer tool goes on.
  const Case cases[] = {
      {"right click 3", [](TProbe& I) { I.RightResult = kRightEnd; },
       [](KrzyzTest& T, TProbe& O) { EXPECT_EQ(T.RightClick(O), kRightNothing); }},
      {"key 2", [](TProbe& I) { I.KeyResult = kKeyHandledEnd; },
       [](KrzyzTest&, TProbe& O) { EXPECT_EQ(O.HandleKey(27), kKeyHandled); }},
      {"backspace with nothing to take back", [](TProbe&) {},
       [](KrzyzTest&, TProbe& O) { EXPECT_FALSE(O.HandleBackspace()); }},
      {"click", [](TProbe&) {},
       [](KrzyzTest& T, TProbe& O) { EXPECT_FALSE(T.ClickOnly(O, 30, 90)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TProbe outer;
    Activate(outer, TRealPoint{50, 50});
    auto inner = std::make_unique<TProbe>();
    // A plain pointer kept for the checks before the end; ownership moves to the outer tool, and
    // End makes that tool drop the inner one, so it must not be used afterwards.
    TProbe* in = inner.get();
    c.Prepare(*in);
    // Has to be set before StartNestedOnce, which starts the inner tool at the view's pointer
    // rather than at the outer tool's point (50, 50).
    view.Pointer = TRealPoint{60, 80};
    outer.StartNestedOnce(std::move(inner));
    EXPECT_EQ(in->Parent, &outer);
    EXPECT_EQ(in->At, (TRealPoint{60, 80}));  // started at the pointer
    EXPECT_EQ(outer.Flags & TKrzyz::kMarkerShown, 0);
    Move(outer, 30, 90);
    EXPECT_EQ(outer.At, (TRealPoint{50, 50}));  // the inner tool had the move
    ExpectBalanced(outer);

    c.End(*this, outer);
    EXPECT_EQ(outer.Nested, nullptr);
    EXPECT_EQ(outer.Flags & TKrzyz::kNestedHere, 0);
    EXPECT_EQ(outer.At, (TRealPoint{30, 90}));
    // The outer tool is detached while the inner one runs and attached again when it ends, hence
    // two attaches against one detach before the final Deactivate.
    EXPECT_EQ(outer.Detaches, 1);
    EXPECT_EQ(outer.Attaches, 2);
    ExpectBalanced(outer);
    outer.Deactivate();
    EXPECT_EQ(Drawn(), 0);
  }
}

TEST_F(KrzyzTest, NestedToolMovesItsParentOnlyWhenItSaysSo) {
  for (std::int32_t answer : {0, 1}) {
    TProbe outer;
    Activate(outer, TRealPoint{50, 50});
    auto inner = std::make_unique<TProbe>();
    // With 0 the outer tool stays at (50, 50); with 1 the same move takes it along to (10, 10).
    inner->MoveResult = answer;
    outer.StartNested(std::move(inner));
    Move(outer, 10, 10);
    EXPECT_EQ(outer.At, (answer == 1 ? TRealPoint{10, 10} : TRealPoint{50, 50}));
    ExpectBalanced(outer);
    outer.Deactivate();  // a freed tool draws nothing: its figures go first
    EXPECT_EQ(Drawn(), 0);
  }
}

TEST_F(KrzyzTest, ZoomInsideALineCommandHandsBackItsPointAndTheCommandGoesOn) {
  std::vector<TRealPoint> linePoints;
  TProbe line([&](TKrzyz* Sender) {
    linePoints.push_back(static_cast<TProbe*>(Sender)->At);
    return true;
  });
  line.HintText = "LINIA";
  line.Mark = TRealPoint{20, 20};  // the line's first point, already taken
  view.SetHint("bezczynny");
  Activate(line, TRealPoint{30, 30});
  EXPECT_EQ(view.Hint(), "bezczynny");  // the probe is no hint tool

  std::vector<TRealRect> zooms;
  auto zoom = std::make_unique<TZoomRect>(0, [&](TKrzyz* Sender) {
    zooms.push_back(static_cast<TZoomRect*>(Sender)->Rect());
    return true;
  });
  zoom->SetHint("POWIĘKSZENIE OKNA");
  view.Pointer = TRealPoint{40, 40};
  line.StartNestedOnce(std::move(zoom));
  EXPECT_EQ(view.Hint(), "POWIĘKSZENIE OKNA");
  ExpectBalanced(line);

  // The first corner of the zoom. The answer speaks for the line tool, which has received nothing
  // yet.
  EXPECT_FALSE(Click(line, 60, 100));
  ExpectBalanced(line);
  Move(line, 40, 60);
  ExpectBalanced(line);
  EXPECT_FALSE(Click(line, 40, 60));  // the zoom is done, the line is not
  ASSERT_EQ(zooms.size(), 1u);
  // The corners were clicked as (60, 100) and then (40, 60); the rectangle comes out ordered, with
  // the smaller X and Y first.
  EXPECT_EQ(zooms[0], (TRealRect{40, 60, 60, 100}));
  EXPECT_EQ(line.Nested, nullptr);
  EXPECT_EQ(view.Hint(), "bezczynny");
  // The line's figures are back at the zoom's point.
  EXPECT_EQ(line.At, (TRealPoint{40, 60}));
  EXPECT_EQ(line.Flags & (TKrzyz::kCursorShown | TKrzyz::kMarkerShown),
            TKrzyz::kCursorShown | TKrzyz::kMarkerShown);
  ExpectBalanced(line);

  EXPECT_TRUE(Click(line, 70, 150));
  // Exactly one point: the two zoom clicks did not reach the line's callback.
  EXPECT_EQ(linePoints, std::vector<TRealPoint>{(TRealPoint{70, 150})});
}

TEST_F(KrzyzTest, SecondZoomReplacesTheFirstInsteadOfNestingAThird) {
  TProbe line;
  Activate(line, TRealPoint{30, 30});
  FinishLog first;
  auto z1 = std::make_unique<TZoomRect>(0, TKrzyzPointEvent{});
  z1->OnFinish = first.Event();
  line.StartNestedOnce(std::move(z1));
  auto z2 = std::make_unique<TZoomMove>(0, TKrzyzPointEvent{});
  TKrzyz* second = z2.get();
  line.StartNestedOnce(std::move(z2));

  EXPECT_EQ(line.Nested.get(), second);
  EXPECT_EQ(second->Nested, nullptr);
  // The replaced zoom is not just dropped: it finishes, and its callback hears of it once.
  EXPECT_EQ(first.Results.size(), 1u);
  ExpectBalanced(line);

  // Under a tool nested by the command itself the zoom goes one level down.
  TProbe command;
  Activate(command, TRealPoint{30, 30});
  auto sub = std::make_unique<TProbe>();
  TKrzyz* subTool = sub.get();
  // Started with StartNested, so the tool counts as part of the command. StartNestedOnce then
  // leaves it in place and nests under it, and kNestedHere is set on the tool that holds the zoom.
  command.StartNested(std::move(sub));
  command.StartNestedOnce(std::make_unique<TZoomRect>(0, TKrzyzPointEvent{}));
  EXPECT_EQ(command.Nested.get(), subTool);
  ASSERT_NE(subTool->Nested, nullptr);
  EXPECT_NE(subTool->Flags & TKrzyz::kNestedHere, 0);
  EXPECT_EQ(command.Innermost(), subTool->Nested.get());
}

TEST_F(KrzyzTest, StatusAndButtonReachTheWholeChain) {
  TProbe outer;
  outer.StartNested(std::make_unique<TProbe>());
  // Neither tool has been activated; the status is passed down the chain regardless.
  outer.SetStatus(0x30);
  EXPECT_EQ(outer.Status, 0x30u);
  EXPECT_EQ(outer.Nested->Status, 0x30u);

  // Buttons of a group that may be all up, as tool buttons are.
  platform::TSpeedButton speed;
  speed.SetGroupIndex(1);
  speed.SetAllowAllUp(true);
  TToolbarButton toolbar;
  toolbar.SetGroupIndex(1);
  toolbar.SetAllowAllUp(true);
  for (platform::TComponent* button : {static_cast<platform::TComponent*>(&speed),
                                       static_cast<platform::TComponent*>(&toolbar)}) {
    // The loop holds the two button classes as plain components, so the state is read by trying
    // one cast and then the other; the second needs no check because only these two types occur.
    auto down = [&] {
      if (auto* s = dynamic_cast<platform::TSpeedButton*>(button)) return s->Down();
      return dynamic_cast<TToolbarButton*>(button)->Down();
    };
    TProbe tool;
    tool.SetButton(button);
    EXPECT_FALSE(down());  // not attached yet
    Activate(tool, TRealPoint{50, 50});
    EXPECT_TRUE(down());
    tool.Deactivate();
    EXPECT_FALSE(down());
    Activate(tool, TRealPoint{50, 50});
    // Letting go of the button while the tool is active leaves it pressed, and Deactivate no
    // longer touches it. Giving it back to the now inactive tool releases it, since SetButton
    // brings the button in line with the tool's state.
    tool.SetButton(nullptr);
    EXPECT_EQ(tool.Button, nullptr);
    tool.Deactivate();
    EXPECT_TRUE(down());  // no longer the tool's button
    tool.SetButton(button);
    EXPECT_FALSE(down());
  }
}

TEST_F(KrzyzTest, CrossAcrossTheWindowOrSmallAndTheSightFrame) {
  struct Probe : TKrzyz {
    using TKrzyz::TKrzyz;
    void DrawCursor() override { Frame ? DrawFrame(At) : DrawCross(At); }
    bool Frame = false;
    TRealPoint At{50, 100};
  };
  struct Case {
    const char* Name;
    bool Full;
    bool Frame;
    std::vector<TPoint> On;
    std::vector<TPoint> Off;
  };
  // The point falls on device (100, 50); the sight is 5 pixels each way.
  const Case cases[] = {
      {"full-window cross", true, false, {{1, 50}, {198, 50}, {100, 1}, {100, 98}}, {{93, 45}}},
      {"small cross", false, false, {{93, 50}, {106, 50}, {100, 43}, {100, 56}},
       {{92, 50}, {108, 50}, {1, 50}, {100, 42}}},
      {"sight frame", false, true, {{95, 45}, {105, 55}, {95, 55}}, {{100, 50}, {94, 44}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KrzyzConf().RysujKrzyz = c.Full;
    Probe tool(0, {});
    tool.Frame = c.Frame;
    tool.Activate(&view, canvas.get(), TRealPoint{50, 100});
    // The background is stored row by row, 200 pixels to a row, so (93, 45) is entry 45 * 200 + 93
    // = 9093.
    for (const TPoint& p : c.On)
      EXPECT_NE(view.PixelAt(p.X, p.Y), background[p.Y * 200 + p.X]) << p.X << "," << p.Y;
    for (const TPoint& p : c.Off)
      EXPECT_EQ(view.PixelAt(p.X, p.Y), background[p.Y * 200 + p.X]) << p.X << "," << p.Y;
    tool.Deactivate();
    EXPECT_EQ(Drawn(), 0);
  }
}

TEST_F(KrzyzTest, ToolOnAPlainControlTakesThePointerFromTheSystemCursor) {
  platform::TPaintBox box;
  box.SetBounds(0, 0, 200, 100);
  TProbe outer;
  outer.Activate(&box, canvas.get(), TRealPoint{50, 50});
  const platform::TGdiPoint screen = platform::ClientToScreen(box, 40, 30);
  platform::SetCursorPos(screen.X, screen.Y);
  // Without a pointer that really moves, the inner tool would start wherever the cursor happens to
  // be and the check would mean nothing.
  if (platform::CursorPos() != screen) GTEST_SKIP() << "the display does not move the pointer";
  auto inner = std::make_unique<TProbe>();
  TProbe* in = inner.get();
  outer.StartNested(std::move(inner));
  // Client (40, 30) maps to X = 100 - 30 = 70 and Y = 40.
  EXPECT_EQ(in->At, (TRealPoint{70, 40}));
  outer.Deactivate();
}

// A graphic object that counts its live instances.
class TCountedObj : public TEGraphObj {
public:
  TCountedObj() { ++Alive; }
  ~TCountedObj() override { --Alive; }
  // Shared by all instances for the whole run, so a count of 0 means that everything created
  // before has been freed.
  static inline int Alive = 0;
  std::unique_ptr<TEGraphObj> CreateNew() const override { return std::make_unique<TCountedObj>(); }
  void Draw(TRealCanvas&) const override {}
  void Transform(const TAffineMatrix&) override {}
  void Move(const TRealPoint&) override {}
  TRealRect GetBounds() const override { return {}; }
};

// Not a graphic object, so the test covers a tool's Data of both kinds.
class TCountedData : public TObject {
public:
  TCountedData() { ++Alive; }
  ~TCountedData() override { --Alive; }
  static inline int Alive = 0;
};

TEST_F(KrzyzTest, DataGoesWithTheToolUnlessAnOwnerHoldsIt) {
  {
    TProbe tool;
    tool.Data = std::make_unique<TCountedObj>();
    TProbe other;
    other.Data = std::make_unique<TCountedData>();
  }
  EXPECT_EQ(TCountedObj::Alive, 0);
  EXPECT_EQ(TCountedData::Alive, 0);

  auto* held = new TCountedObj;  // a sublayer's object the tool works on
  // The mark says that a list holds the object. The tool's Data still points at it, but the tool's
  // destruction leaves it alive.
  held->MarkInList();
  {
    TProbe tool;
    tool.Data.reset(held);
  }
  EXPECT_EQ(TCountedObj::Alive, 1);
  // The mark comes off before the object is freed, and held must not be used after that.
  TEGraphObj::UnmarkInList(held);
  FreeGraphObj(held);
  EXPECT_EQ(TCountedObj::Alive, 0);
}

TEST_F(KrzyzTest, ShowingTheInnerMarkerWaitsForAToolInItsCallback) {
  TProbe outer;
  Activate(outer, TRealPoint{50, 50});
  outer.StartNested(std::make_unique<TProbe>());
  TKrzyz* inner = outer.Nested.get();
  outer.HideMarkerInner();
  EXPECT_EQ(inner->Flags & TKrzyz::kMarkerShown, 0);
  // Set by hand to imitate a running callback of the outer tool. The flag sits on the outer tool,
  // yet it is the inner tool's marker that stays hidden until the flag is cleared and showing is
  // asked for again.
  outer.Flags |= TKrzyz::kInCallback;
  outer.ShowMarkerInner();
  EXPECT_EQ(inner->Flags & TKrzyz::kMarkerShown, 0);
  outer.Flags &= static_cast<std::uint8_t>(~TKrzyz::kInCallback);
  outer.ShowMarkerInner();
  EXPECT_NE(inner->Flags & TKrzyz::kMarkerShown, 0);
  ExpectBalanced(outer);
}

}  // namespace
