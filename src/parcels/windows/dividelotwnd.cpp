/*
 * Runs the modal window that designs one dividing line through a parcel and hands it to the editor
 * on a yes. Pointing on the map happens between two modal showings: StartPointing ends the showing
 * with mrNo, a tool of the view takes over, and its pick or its finish queues Resume, which calls
 * Run again. The base line is the view's overlay, so it has to be set before a parcel can be
 * pointed at. The pick then goes through FindLotToDivide and DivideLot to a division by area or
 * width, which leaves the line in first_ and second_ for Confirm.
 */
#include "parcels/windows/dividelotwnd.h"

#include <algorithm>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/services/lotsservice.h"
#include "controls/edits/numedit.h"
#include "foundation/errors.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/text/numtext.h"
#include "layers/tree/layernode.h"
#include "layers/tree/searches.h"
#include "objects/kinds/layerline.h"
#include "parcels/editor/etobject.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "view/markers/search.h"
#include "view/measure/closedarea.h"
#include "view/measure/measure.h"
#include "view/snap/baseline.h"
#include "view/snap/baselinedlg.h"
#include "view/snap/latch.h"
#include "view/tools/pointtools.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace dividelotwnd {

constexpr int kWidth = 300;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 130;
constexpr int kButtonHeight = 25;

// The decimals the division computes with: those of the document, kept
// where 10^d is an exact integer.
constexpr int kMaxDecimals = 6;

// The layers whose lines may give the base line: among them the
// connections of the parcels groups.
constexpr std::uint32_t kBaseLinePickMask = 0x1002;
// The connections sublayer of the parcels groups (the edit set's
// connections while editing).
constexpr std::uint32_t kConnectionsMask = 0x1000;

constexpr char kNoDirection[] = "Nie wskazano linii bazowej, ustalającej kierunek podziału działki";
constexpr char kNotPositive[] = "Podano ujemną lub zerową wartość";
constexpr char kLotPrompt[] = "Wskaż działkę do podziału";
constexpr char kBaseLinePrompt[] = "Wskaż linię bazową";
constexpr char kBaseLineEntry[] = "Wprowadź linię bazową";
constexpr char kNoLot[] = "Nie znaleziono działki zablokowanej do edycji we wskazanym miejscu";
constexpr char kNotClosed[] = "Wskazany obszar nie stanowi zamkniętej powierzchni";
// This text and kWidthTooLarge end with an open parenthesis: the callers append the limit and then
// kCannotProceed, which closes it, as in "(1200.00). Podział...".
constexpr char kAreaTooLarge[] = "Podana powierzchnia jest większa od wskazanej (";
constexpr char kWidthTooLarge[] =
    "Podana szerokość jest większa lub równa od szerokości wskazanej działki w podanym kierunku(";
constexpr char kCannotProceed[] = "). Podział nie może zostać przeprowadzony";
constexpr char kCannotDivide[] = "Nie można dzielić tej działki w podanym kierunku";
constexpr char kDividedArea[] = "Podzielona powierzchnia: ";
constexpr char kAccept[] = "Akceptujesz podział ?";

// Only shows the text and throws nothing, so each caller has to return by itself after a refusal.
void Stop(const std::string& Text) { MessageBox(Text, "", MB_OK | MB_ICONERROR); }

// The window Open made (the application's forms own it).
TDivideLotWnd*& Opened() {
  // Handed out by reference, so one function both reads and sets the pointer: Open sets it, LetGo
  // and the destructor clear it.
  static TDivideLotWnd* window = nullptr;
  return window;
}

// The window freed once the events in progress have returned; no longer
// the open one.
void LetGo(TDivideLotWnd* Window) {
  // Cleared before the release, so that Open can make a new window while this one still waits to
  // be freed. The comparison keeps the entry of another window intact.
  if (Opened() == Window) Opened() = nullptr;
  Window->Release();
}

// Shows Window modally until it is hidden for a pointing ("No") or closed
// for good; then the window is let go.
void Run(TDivideLotWnd* Window) {
  const TModalResult result = Window->ShowModal();
  // StartPointing sets mrNo: the window stays alive and registered, and Resume calls Run once
  // more. With other results Closed has to come before LetGo, as it still works on the window's
  // members and the view.
  if (result == mrNo) return;
  Window->Closed();
  LetGo(Window);
}

}  // namespace dividelotwnd

TDivideLotWnd::TDivideLotWnd(TETObject& Editor) : editor_(Editor) {
  using namespace dividelotwnd;
  SetName("DivideLotWnd");
  SetCaption(kDivideLotCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);

  // A document with 2 decimals gives precision_ = 100; one with 8 is capped at 6 and gives
  // 1000000, which fits the 32-bit field.
  decimals_ = std::min(static_cast<int>(editor_.Group().Settings().Decimals), kMaxDecimals);
  precision_ = 1;
  for (int i = 0; i < decimals_; ++i) precision_ *= 10;

  // Two equal columns with a margin between them: inner is 300 - 16 = 284, half is (284 - 8) / 2 =
  // 138.
  const int inner = kWidth - 2 * kMargin;
  const int half = (inner - kMargin) / 2;
  DivType = Create<TRadioGroup>(this, "DivType");
  DivType->SetCaption("Podział &względem");
  DivType->SetBounds(kMargin, kMargin, half, 64);
  DivType->Items().Add("pola powierzchni");
  DivType->Items().Add("szerokości");
  // The order of the items is fixed: DivTypeClick and DivideLot take index 1 as the division by
  // width and anything else as the one by area.
  DivType->SetItemIndex(0);
  DivType->OnClick = [this](TComponent&) { DivTypeClick(); };
  Units = Create<TRadioGroup>(this, "Units");
  Units->SetCaption("&Jednostki");
  Units->SetBounds(kMargin + half + kMargin, kMargin, half, 64);
  Units->Items().Add("m2");
  Units->Items().Add("%");
  // Index 0 is the absolute unit in both kinds of division, index 1 the percentage. Together with
  // the 50 put into Area the window starts out halving the parcel.
  Units->SetItemIndex(1);
  Units->OnClick = [this](TComponent&) { UnitsClick(); };

  int top = kMargin + 64 + kMargin;
  Area = Create<TFloatEdit>(this, "Area");
  Area->SetPrecision(2);
  Area->SetValue(50);
  Area->SetBounds(kMargin, top, half, 21);
  UnitLab = Create<TLabel>(this, "UnitLab");
  UnitLab->SetBounds(kMargin + half + kMargin, top + 3, half, 16);
  UnitLab->SetFocusControl(Area);
  top += 21 + 12;

  ShowBaseLineBtn = Create<TButton>(this, "ShowBaseLineBtn");
  ShowBaseLineBtn->SetCaption("Wskaż &kierunek");
  ShowBaseLineBtn->SetBounds(kMargin, top, kButtonWidth, kButtonHeight);
  ShowBaseLineBtn->OnClick = [this](TComponent&) { ShowBaseLineBtnClick(); };
  // Enter points the parcel: the window's main work once the direction is
  // set.
  ShowLotBtn = Create<TButton>(this, "ShowLotBtn");
  ShowLotBtn->SetCaption("Wskaż &działkę");
  ShowLotBtn->SetBounds(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight);
  ShowLotBtn->SetDefault(true);
  ShowLotBtn->OnClick = [this](TComponent&) { ShowLotBtnClick(); };
  top += kButtonHeight + 8;
  CancelBtn = Create<TBitBtn>(this, "CancelBtn");
  CancelBtn->SetCaption("&Zamknij");
  // Run takes mrCancel as a close for good; mrNo must stay reserved for pointing.
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetCancel(true);
  CancelBtn->SetBounds(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight);
  SetClientHeight(top + kButtonHeight + kMargin);
  SetActiveControl(Area);
  // The unit was chosen before its handler was attached and before UnitLab existed, so the label
  // gets its first text here.
  UnitsClick();

  // Closed only hides the overlay, so a base line left by an earlier window can serve this one
  // without a new pointing.
  if (TNTvView* view = MapView()) view->SetOverlayVisible(true);
}

TDivideLotWnd::~TDivideLotWnd() {
  // Covers a window destroyed by its owner rather than through LetGo: a stale pointer would make
  // Open return at its first check from then on.
  if (dividelotwnd::Opened() == this) dividelotwnd::Opened() = nullptr;
}

void TDivideLotWnd::Open(TETObject& Editor) {
  // One window at a time: a window hidden for a pointing comes back when
  // that pointing ends.
  if (dividelotwnd::Opened() != nullptr) return;
  TDivideLotWnd* window = ApplicationForms().InsertComponent(MakeForm<TDivideLotWnd>(Editor));
  dividelotwnd::Opened() = window;
  // Returns also when the window merely hides for a pointing, so the end of Open does not mean
  // that the division is finished.
  dividelotwnd::Run(window);
}

TDivideLotWnd* TDivideLotWnd::Current() { return dividelotwnd::Opened(); }

void TDivideLotWnd::Closed() {
  srcPolygon_.clear();
  workPolygon_.clear();
  // With no resume pending QueueResume returns at once, so a tool that finishes after this brings
  // nothing back.
  resumed_.reset();
  if (TNTvView* view = MapView()) view->SetOverlayVisible(false);
}

// --- Controls --------------------------------------------------------------------------------------

void TDivideLotWnd::DivTypeClick() {
  // Only the first item depends on the kind of division; the percentage stays where it is.
  const std::string unit = DivType->ItemIndex() == 1 ? "m" : "m2";
  if (Units->Items().Count() > 0 && Units->Items()[0] != unit) {
    // Rebuilding the items clears the choice: it is put back.
    const int chosen = Units->ItemIndex();
    Units->Items().SetString(0, unit);
    Units->SetItemIndex(chosen);
  }
  UnitsClick();
}

void TDivideLotWnd::UnitsClick() {
  const int chosen = Units->ItemIndex();
  // With nothing chosen the index is -1: the label is emptied instead of an item being read out of
  // range.
  UnitLab->SetCaption(chosen >= 0 && chosen < Units->Items().Count() ? Units->Items()[chosen] : std::string());
}

// Rounds the entry as typed, before any percentage is applied. With 0 decimals precision_ is 1, so
// an entry of 0.3 becomes 0 and ShowLotBtnClick refuses it.
double TDivideLotWnd::Wanted() const { return RoundToPrecision(Area->Value(), precision_); }

TNTvView* TDivideLotWnd::MapView() const { return dynamic_cast<TNTvView*>(&editor_.Group().View()); }

bool TDivideLotWnd::BaseLinePoints(double& X1, double& Y1, double& X2, double& Y2) const {
  TNTvView* view = MapView();
  // A hidden overlay counts as no base line, and so does an overlay painter of another class. The
  // four outputs are written only on success.
  if (view == nullptr || !view->OverlayVisible()) return false;
  const auto* line = dynamic_cast<const TBaseLine*>(view->OverlayPainter());
  if (line == nullptr) return false;
  X1 = line->X1;
  Y1 = line->Y1;
  X2 = line->X2;
  Y2 = line->Y2;
  return true;
}

// --- Pointing --------------------------------------------------------------------------------------

void TDivideLotWnd::QueueResume(bool ShowBaseLine) {
  // Null means that no pointing is pending, true that its resume is queued already. The first
  // caller therefore also decides ShowBaseLine: after a pick that passed false, the finish with
  // true has no effect.
  if (!resumed_ || *resumed_) return;
  *resumed_ = true;
  // Queued rather than called, because the tool is still inside its own handler and Resume would
  // block there in ShowModal. The window may go before the call runs, hence the second lock of
  // Self.
  QueueCall([self = Self(), ShowBaseLine] {
    if (std::shared_ptr<TDivideLotWnd*> window = self.lock()) (*window)->Resume(ShowBaseLine);
  });
}

std::function<void(TKrzyz*, std::int32_t)> TDivideLotWnd::EndOfPointing(TTvView* View) {
  return [self = Self(), View](TKrzyz*, std::int32_t) {
    std::shared_ptr<TDivideLotWnd*> alive = self.lock();
    if (!alive) return;
    TDivideLotWnd& w = **alive;
    // While the view lives on, a finish without a pick brings the window back; after a pick has
    // queued the resume this does nothing.
    if (!View->Destroying()) {
      w.QueueResume(true);
      return;
    }
    // The editor goes with the document: the window is not shown again.
    if (!w.resumed_ || *w.resumed_) return;
    *w.resumed_ = true;
    // Goes to LetGo without Closed, which would reach for the view that is being destroyed. A
    // window visible again by then is left to its own Run.
    QueueCall([self] {
      std::shared_ptr<TDivideLotWnd*> window = self.lock();
      if (window && !(*window)->Visible()) dividelotwnd::LetGo(*window);
    });
  };
}

void TDivideLotWnd::Resume(bool ShowBaseLine) {
  // Shown already (opened again meanwhile): nothing to bring back.
  if (Visible()) return;
  if (ShowBaseLine)
    if (TNTvView* view = MapView()) view->SetOverlayVisible(true);
  // Blocks until the window hides or closes again, which is why the overlay is restored first.
  dividelotwnd::Run(this);
}

void TDivideLotWnd::StartPointing() {
  // A fresh resume for this pointing: the tool's pick and its finish share
  // it, so the window comes back once.
  resumed_ = std::make_shared<bool>(false);
  SetModalResult(mrNo);
}

// Base line and amount are checked before the window hides, so the user is not sent to the map in
// vain.
void TDivideLotWnd::ShowLotBtnClick() {
  using namespace dividelotwnd;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!BaseLinePoints(x1, y1, x2, y2)) {
    Stop(kNoDirection);
    return;
  }
  // Written as a negated comparison, so that a value that is not a number is refused as well.
  if (!(Wanted() > 0)) {
    Stop(kNotPositive);
    return;
  }
  // Not null here: BaseLinePoints has just succeeded on this same view.
  TNTvView* view = MapView();
  StartPointing();
  TWskPunktKrzyz* tool = view->StartWskPunktKrzyz(
      0,
      [self = Self()](TKrzyz* Sender) {
        std::shared_ptr<TDivideLotWnd*> window = self.lock();
        // With the window gone the point counts as taken; false would leave the tool waiting for
        // another.
        if (!window) return true;
        const auto& pick = static_cast<const TWskPunktKrzyz&>(*Sender);
        return (*window)->FindLotToDivide(pick.X, pick.Y);
      },
      kLotPrompt);
  if (tool != nullptr) tool->OnFinish = EndOfPointing(view);
}

bool TDivideLotWnd::FindLotToDivide(double X, double Y) {
  using namespace dividelotwnd;
  // Whatever happens below, the window comes back once the pick returns.
  struct TResumeAtEnd {
    TDivideLotWnd& Window;
    // Being a destructor, it serves each return below, and it queues the resume only after the
    // question in Confirm has been answered.
    ~TResumeAtEnd() { Window.QueueResume(false); }
  } resume{*this};
  TNTvView* view = MapView();
  if (view == nullptr) return true;
  std::unique_ptr<TPolygon> polygon = view->FindClosedArea(TRealPoint{X, Y}, kConnectionsMask, false, kLotPrompt);
  if (!polygon) {
    Stop(kNoLot);
    return true;
  }
  std::vector<TDivSegment> boundary;
  // An area that is not closed leaves the boundary empty, so ClosedBoundary decides for both cases
  // with one message.
  if (polygon->Status == TPolygon::kClosed) {
    boundary.reserve(polygon->Elements.size());
    for (std::int32_t i = 0; i < polygon->GetCount(); ++i) {
      const TElementEnds ends = polygon->GetElementEnds(i);
      boundary.push_back(TDivSegment{ends.First.X, ends.First.Y, ends.Far.X, ends.Far.Y});
    }
  }
  // The ends of the elements are copied by now; the polygon need not be held through the message
  // boxes and the question that may follow.
  polygon.reset();
  if (!ClosedBoundary(boundary)) {
    Stop(kNotClosed);
    return true;
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Read again instead of being passed on from ShowLotBtnClick: the overlay belongs to the view
  // and may have changed while the user was pointing.
  if (!BaseLinePoints(x1, y1, x2, y2)) {
    Stop(kNoDirection);
    return true;
  }
  DivideLot(boundary, x1, y1, x2, y2);
  return true;
}

void TDivideLotWnd::DivideLot(const std::vector<TDivSegment>& Boundary, double BaseX1, double BaseY1,
                              double BaseX2, double BaseY2) {
  using namespace dividelotwnd;
  // The area and width computations get workPolygon_; srcPolygon_ keeps the boundary as picked,
  // for CutPolygon.
  srcPolygon_ = Boundary;
  workPolygon_ = Boundary;
  std::string question;
  try {
    if (DivType->ItemIndex() == 1) {
      question = DivideByWidth(BaseX1, BaseY1, BaseX2, BaseY2);
    } else {
      const double total = PieceArea(workPolygon_, editor_.Group().LotsService().Zone, precision_);
      // A percentage is taken of the whole area: 25 on a parcel of 1200 m2 gives 25 * 1200 * 0.01
      // = 300.
      const double target = Units->ItemIndex() == 0 ? Area->Value() : Area->Value() * total * 0.01;
      const double wanted = RoundToPrecision(target, precision_);
      // An area equal to the whole is refused too, since nothing would be left on the other side
      // of the line.
      if (!(wanted < total)) {
        Stop(kAreaTooLarge + RealToStr(total, decimals_) + kCannotProceed);
        return;
      }
      question = DivideByArea(wanted, BaseX1, BaseY1, BaseX2, BaseY2);
    }
  } catch (const EDivLotError&) {
    // The geometry's own error gets a fixed text, while the handler below passes on the message it
    // caught. Both return before Confirm, as first_ and second_ may not hold a usable line.
    Stop(kCannotDivide);
    return;
  } catch (const Exception& e) {
    // A base line of no length gives no direction: said, nothing divided.
    Stop(e.Message());
    return;
  }
  // An empty question means that DivideByWidth has already told the user of its refusal.
  if (!question.empty()) Confirm(question);
}

std::string TDivideLotWnd::DivideByArea(double Target, double BaseX1, double BaseY1, double BaseX2,
                                        double BaseY2) {
  using namespace dividelotwnd;
  // Fills lines_, first_ and second_, which Confirm reads. The question quotes the returned area,
  // not Target, as the two can differ once the line is rounded.
  const double area = DivideLotByArea(workPolygon_, BaseX1, BaseY1, BaseX2, BaseY2, Target,
                                      editor_.Group().LotsService().Zone, precision_, lines_, first_, second_);
  return kDividedArea + RealToStr(area, decimals_) + "\r\n" + kAccept;
}

std::string TDivideLotWnd::DivideByWidth(double BaseX1, double BaseY1, double BaseX2, double BaseY2) {
  using namespace dividelotwnd;
  // The steps depend on each other through lines_: the extreme lines give the whole width,
  // PlaceAtWidth sets Div from the width wanted, and CutPolygon turns Div into the two ends on the
  // boundary.
  FindExtremeLines(workPolygon_, BaseX1, BaseY1, BaseX2, BaseY2, lines_);
  const double whole = LotWidth(lines_);
  // 40 % of a parcel 25 m wide gives 40 * 25 * 0.01 = 10 m.
  const double wanted =
      RoundToPrecision(Units->ItemIndex() == 0 ? Area->Value() : Area->Value() * whole * 0.01, precision_);
  if (!(wanted < whole)) {
    Stop(kWidthTooLarge + RealToStr(whole, decimals_) + kCannotProceed);
    return {};
  }
  PlaceAtWidth(lines_, wanted);
  CutPolygon(srcPolygon_, lines_.Div, precision_, first_, second_);
  return kAccept;
}

void TDivideLotWnd::Confirm(const std::string& Question) {
  TNTvView* view = MapView();
  // The view owns the figure through PaintItems; this pointer serves only to find it again.
  // Without a view the question is asked with no line shown.
  TDlugoscLine* shown = nullptr;
  if (view != nullptr) {
    auto line = std::make_unique<TDlugoscLine>(TRealPoint{first_.X, first_.Y}, TRealPoint{second_.X, second_.Y});
    shown = line.get();
    view->PaintItems.push_back(std::move(line));
    view->InvalidateAll();
  }
  const bool accepted = MessageBox(Question, "", MB_YESNO | MB_ICONQUESTION) == IDYES;
  if (view != nullptr) {
    // Found by address, not taken as the last item, since others may have been added while the box
    // was open.
    std::erase_if(view->PaintItems, [shown](const std::unique_ptr<TPaintItem>& Item) { return Item.get() == shown; });
    view->InvalidateAll();
  }
  // Runs after the temporary figure is gone, and a no leaves the edit set untouched.
  if (accepted) editor_.ApplyDivisionLine(first_, second_);
}

// --- The base line -----------------------------------------------------------------------------------

void TDivideLotWnd::ShowBaseLineBtnClick() {
  using namespace dividelotwnd;
  TNTvView* view = MapView();
  std::unique_ptr<TBaseLineD> dialog = MakeForm<TBaseLineD>();
  dialog->ShowLength(view);
  const int result = dialog->ShowModal();
  dialog.reset();
  // The dialog opens even without a view, but its results can only be carried out on one.
  if (view == nullptr) return;
  if (result == kBaseLineDPick) {
    StartPointing();
    TWskKoloKrzyz* tool = view->StartWskKoloKrzyz(
        0,
        [self = Self()](TKrzyz* Sender) {
          std::shared_ptr<TDivideLotWnd*> window = self.lock();
          if (!window) return true;
          const auto& pick = static_cast<const TWskKoloKrzyz&>(*Sender);
          const TRealPoint step = pick.GetCelownikSize();
          return (*window)->PickBaseLine(pick.X, pick.Y, step.X, step.Y);
        },
        kBaseLinePrompt);
    if (tool != nullptr) tool->OnFinish = EndOfPointing(view);
    return;
  }
  if (result == kBaseLineDEnter) {
    StartPointing();
    auto tool = std::make_unique<TLWskLineKrzyzI>(
        view->Status(),
        [self = Self()](TKrzyz* Sender) {
          std::shared_ptr<TDivideLotWnd*> window = self.lock();
          if (!window) return true;
          TRealPoint p1;
          TRealPoint p2;
          static_cast<TLatchKrzyz*>(Sender)->GetFirstSegment(p1, p2);
          // One point twice gives no direction: the tool waits for another.
          if (SameRealPoint(p1, p2)) return false;
          (*window)->SetBaseLine(p1.X, p1.Y, p2.X, p2.Y);
          (*window)->QueueResume(true);
          return true;
        },
        kBaseLineEntry);
    // Has to be set before the tool is moved into the view, as the local pointer is empty
    // afterwards.
    tool->OnFinish = EndOfPointing(view);
    view->SetKrzyz(std::move(tool));
    return;
  }
  // Needs no pointing, so the window simply stays open. Any other result leaves the base line as
  // it was.
  if (result == kBaseLineDDelete) view->SetPaintInPaint(nullptr);
}

// Takes the ends of a line found near (X, Y) as the base line. False keeps the tool running for
// another point, and the resume is queued only once a line has been accepted.
bool TDivideLotWnd::PickBaseLine(double X, double Y, double StepX, double StepY) {
  TNTvView* view = MapView();
  if (view == nullptr) return false;
  TSearchHit hit;
  TSearchHitGuard guard(hit);
  TSearch& search = view->Search();
  // The search object belongs to the view and may carry settings of an earlier search, so it is
  // reset before its fields are filled.
  search.Reset();
  search.SearchKind = TSearch::kClassSubset;
  search.TypeMask = dividelotwnd::kBaseLinePickMask;
  search.ObjectClass = ObjectClass<TLinia>();
  search.Run(TRealPoint{X, Y}, TRealPoint{StepX, StepY}, hit);
  if (hit.Sublayer == nullptr || hit.Object == nullptr) return false;
  const TRealPoint p1 = hit.Object->GetStartPoint();
  const TRealPoint p2 = hit.Object->GetEndPoint();
  // A line of no length gives no direction: the tool waits for another.
  if (SameRealPoint(p1, p2)) return false;
  SetBaseLine(p1.X, p1.Y, p2.X, p2.Y);
  QueueResume(false);
  return true;
}

void TDivideLotWnd::SetBaseLine(double X1, double Y1, double X2, double Y2) {
  // The view takes over the line and keeps it after this window is gone; BaseLinePoints reads it
  // back from there.
  if (TNTvView* view = MapView())
    view->SetPaintInPaint(std::make_unique<TBaseLine>(TRealPoint{X1, Y1}, TRealPoint{X2, Y2}));
}
