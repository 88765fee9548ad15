/*
 * Builds the point and parcel information windows control by control and formats the texts in
 * them. A TRows cursor runs down each column, and where it ends decides the place of the buttons
 * and the client height, so controls are made from top to bottom and the height is set last. The
 * full windows run PlaceRows, their own left rows, HistoryRows, a list of related records and
 * EndRows in that order, while the short ones lay out a single column and hand over to a full
 * window in Button1Click. The short parcel window also touches state outside itself: the sum in
 * LotAreaSum, shared by successive windows, and the outline that DrawOutline puts on the map and
 * FormClose removes.
 */
#include "parcels/windows/infownd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "drawing/pen.h"
#include "drawing/realcanvas.h"
#include "foundation/containers/objlist.h"
#include "foundation/text/datetime.h"
#include "foundation/users/users.h"
#include "layers/tree/layernode.h"
#include "parcels/editor/editview.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/config/config.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace infownd {

constexpr char kPointShortCaption[] = "Podstawowe informacje o punkcie";
constexpr char kLotShortCaption[] = "Podstawowe informacje o działce";
constexpr char kPointCaption[] = "Informacja o punkcie";
constexpr char kLotCaption[] = "Informacja o działce";
constexpr int kPointHelp = 326;
constexpr int kLotHelp = 335;
// The sublayer kind flag of the connections (256 shifted by kind 4).
constexpr std::uint32_t kConnectionsMask = 0x1000;
// The highlight colour the outline is drawn in.
constexpr int kOutlineHighlight = 3;

// Sizes are in client units of the form. With these values a column is 180 + 4 + 160 = 344 wide,
// so a short window is 344 + 16 = 360 wide.
constexpr int kMargin = 8;
constexpr int kRowHeight = 20;
constexpr int kLabelWidth = 180;
constexpr int kValueWidth = 160;
// One column of rows: caption, gap, value.
constexpr int kColumnWidth = kLabelWidth + 4 + kValueWidth;
// The short windows have one column, the full ones two.
constexpr int kShortWidth = kColumnWidth + 2 * kMargin;
// Two columns and three margins: 688 + 24 = 712.
constexpr int kFullWidth = 2 * kColumnWidth + 3 * kMargin;
// The left edge of the second column, 16 + 344 = 360; a margin separates it from the first column,
// which ends at 352.
constexpr int kRightColumn = 2 * kMargin + kColumnWidth;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 25;
constexpr int kListHeight = 100;

// Rows of caption and value laid out top down in a column of a form; the
// controls are made in screen order, so the Tab order follows the screen.
class TRows {
 public:
  // Keeps a reference to the form, so the cursor must not outlive it; the constructors here use it
  // as a local.
  TRows(TForm& Form, int Left) : form_(Form), left_(Left) {}

  // A caption label alone across the column (a heading, or a row whose
  // values sit beside it).
  TLabel* Caption(const std::string& Name, const std::string& Text, int Indent = 0) {
    TLabel* label = form_.Create<TLabel>(&form_, Name);
    // The indent moves the left edge and shrinks the width by the same amount, so the right edge
    // stays at the column's end. The cursor does not move: the caller calls Next when the row is
    // complete.
    label->SetBounds(left_ + Indent, top_, kColumnWidth - Indent, 16);
    label->SetCaption(Text);
    return label;
  }
  // A value label beside the caption of the current row.
  TLabel* Value(const std::string& Name, const std::string& Text) {
    // Leaves the cursor on the row as well, so a caption and its value may be made in either order
    // before Next.
    TLabel* value = form_.Create<TLabel>(&form_, Name);
    value->SetBounds(ValueLeft(), top_, kValueWidth, 16);
    value->SetCaption(Text);
    return value;
  }
  // A row of caption and value; the value label is answered.
  TLabel* Row(const std::string& Name, const std::string& Text, const std::string& Value, int Indent = 0) {
    // The caption takes the value's name with "Txt" added, which keeps the two component names on
    // the form apart.
    TLabel* caption = Caption(Name + "Txt", Text, Indent);
    // Caption made the label as wide as the column; it is cut here so that it ends at the value.
    // Indented by 16 it is 164 wide and still ends 180 from the column's left edge.
    caption->SetWidth(kLabelWidth - Indent);
    TLabel* value = this->Value(Name, Value);
    Next();
    return value;
  }
  // The row count scales the step: Next(2) moves down 40, enough to clear a button 25 high.
  void Next(int Rows = 1) { top_ += Rows * kRowHeight; }
  int Left() const { return left_; }
  int ValueLeft() const { return left_ + kLabelWidth + 4; }
  int Top() const { return top_; }
  // For content whose height is not a whole number of rows, such as a list box.
  void SetTop(int Top) { top_ = Top; }

 private:
  TForm& form_;
  int left_;
  int top_ = kMargin;
};

// Only the width is fixed here. The height depends on how many rows follow, so each window sets it
// after its last row.
void SetUpForm(TForm& Form, const char* Name, const char* Caption, int Width) {
  Form.SetName(Name);
  Form.SetCaption(Caption);
  Form.SetBorderStyle(TFormBorderStyle::Dialog);
  Form.SetBorderIcons(biSystemMenu);
  Form.SetPosition(TPosition::ScreenCenter);
  Form.SetClientWidth(Width);
}

// OK: Enter and Escape press it (the windows have nothing to cancel).
TBitBtn* OkButton(TForm& Form, int Left, int Top) {
  TBitBtn* ok = Form.Create<TBitBtn>(&Form, "BitBtn1");
  ok->SetKind(TBitBtnKind::OK);
  ok->SetBounds(Left, Top, kButtonWidth, kButtonHeight);
  ok->SetDefault(true);
  ok->SetCancel(true);
  return ok;
}

// The context number is the help topic of the window; the caller passes kPointHelp or kLotHelp.
TBitBtn* HelpButton(TForm& Form, int Left, int Top, int Context) {
  TBitBtn* help = Form.Create<TBitBtn>(&Form, "BitBtn3");
  help->SetKind(TBitBtnKind::Help);
  help->SetCaption("&Pomoc");
  help->SetHelpContext(Context);
  help->SetBounds(Left, Top, kButtonWidth, kButtonHeight);
  return help;
}

std::string UserText(std::uint16_t Id) { return UserManager().GetUserName(Id); }

// The history rows of a full window; the deletion row hidden when the
// record was never deleted.
struct THistory {
  // Pointers to labels the form owns, gathered so that the caller can copy them into its public
  // members.
  TLabel *CreatedTxt, *CreatedBy, *CreatedAt, *ModifiedTxt, *ModifiedBy, *ModifiedAt, *DeletedTxt, *DeletedBy,
      *DeletedAt;
};
// Works for any record type with the CreatedBy/Created, ModifiedBy/Modified and
// ArchivedBy/Archived pairs; here it is used with points and parcels.
template <class TRecord>
THistory HistoryRows(TForm& Form, TRows& Rows, const TRecord& R, const char* Created, const char* Modified,
                     const char* Deleted) {
  THistory h{};
  // Each event takes two rows: the caption with the user's name, then the time under the name. The
  // three events thus move the cursor down 6 * 20 = 120.
  auto row = [&](const char* Name, const char* Text, std::uint16_t User, TPackedDateTime At, TLabel*& Txt,
                 TLabel*& By, TLabel*& When) {
    Txt = Rows.Caption(std::string(Name) + "Txt", Text);
    Txt->SetWidth(kLabelWidth);
    By = Rows.Value(std::string(Name) + "By", UserText(User));
    Rows.Next();
    When = Rows.Value(std::string(Name) + "At", InfoDateTimeText(At));
    Rows.Next();
  };
  row("Created", Created, R.CreatedBy, R.Created, h.CreatedTxt, h.CreatedBy, h.CreatedAt);
  row("Modified", Modified, R.ModifiedBy, R.Modified, h.ModifiedTxt, h.ModifiedBy, h.ModifiedAt);
  row("Deleted", Deleted, R.ArchivedBy, R.Archived, h.DeletedTxt, h.DeletedBy, h.DeletedAt);
  // The labels are made first and hidden afterwards, so the pointers are never null and the rows
  // below keep their places whether or not the record was deleted.
  if (IsPackedDateTimeEmpty(R.Archived)) {
    h.DeletedTxt->SetVisible(false);
    h.DeletedBy->SetVisible(false);
    h.DeletedAt->SetVisible(false);
  }
  return h;
}

// The survey-document row of a full window: the document's designation
// when the service is set and the record reads; otherwise the row and its
// two buttons hidden.
struct TOperatRow {
  TLabel* Txt;
  TLabel* Value;
  TButton* More;
  TButton* Activate;
};
// Record belongs to the caller and is filled by the read. The window keeps it as a member because
// the "Więcej" button passes it on later, long after this function has returned.
TOperatRow OperatRow(TForm& Form, TRows& Rows, TOperatService* Operats, std::uint32_t Number, TOperatRec& Record) {
  TOperatRow r{};
  r.Txt = Rows.Caption("OperatTxt", "Podstawa zmian:");
  r.Txt->SetWidth(kLabelWidth);
  r.Value = Rows.Value("OperatLab", "");
  Rows.Next();
  r.More = Form.Create<TButton>(&Form, "OperatBtn");
  r.More->SetCaption("&Więcej");
  r.More->SetBounds(Rows.ValueLeft(), Rows.Top(), 76, kButtonHeight);
  r.Activate = Form.Create<TButton>(&Form, "ActivateBtn");
  r.Activate->SetCaption("&Uaktywnij");
  r.Activate->SetBounds(Rows.ValueLeft() + 84, Rows.Top(), 76, kButtonHeight);
  // Two rows for the buttons, since 25 does not fit in one row of 20. The space stays taken even
  // when the document row is hidden.
  Rows.Next(2);
  // The order of the tests matters: the service is checked before it is called, and a number above
  // 0x7FFFFFFF is refused before the cast, which would otherwise turn it into a negative document
  // number.
  const bool shown = Operats != nullptr && Number <= 0x7FFFFFFFu &&
                     Operats->ReadOperat(static_cast<std::int32_t>(Number), Record);
  if (shown) {
    r.Value->SetCaption(Record.Base);
  } else {
    for (TControl* c : {static_cast<TControl*>(r.Txt), static_cast<TControl*>(r.Value),
                        static_cast<TControl*>(r.More), static_cast<TControl*>(r.Activate)})
      c->SetVisible(false);
  }
  return r;
}

// A list with its caption ("&..." focuses it), the first item selected.
TListBox* ListRows(TForm& Form, TRows& Rows, const char* Name, const char* Text, TLabel*& Caption) {
  // The list is returned empty. The caller fills it and then calls SelectFirst, which needs the
  // items to be there.
  Caption = Rows.Caption(std::string(Name) + "Txt", Text);
  Rows.Next();
  TListBox* list = Form.Create<TListBox>(&Form, Name);
  list->SetBounds(Rows.Left(), Rows.Top(), kColumnWidth, kListHeight);
  Caption->SetFocusControl(list);
  // The list is followed by a margin, so the cursor moves 108 below the list's top, off the
  // 20-unit row grid.
  Rows.SetTop(Rows.Top() + kListHeight + kMargin);
  return list;
}

// An empty list is left without a selection.
void SelectFirst(TListBox& List) {
  if (List.Items().Count() > 0) List.SetItemIndex(0);
}

}  // namespace infownd

// --- Texts ------------------------------------------------------------------

std::string InfoRealText(double Value, int Decimals) {
  // Clamping keeps the precision handed to snprintf within 0 to 6, whatever the settings hold.
  const int d = std::clamp(Decimals, 0, 6);
  char buffer[64];
  // The value is rounded here, which is how a minus sign can be left on a zero: -0.004 with two
  // decimals gives "-0.00" and comes out as "0.00", while -0.01 keeps its sign.
  std::snprintf(buffer, sizeof buffer, "%.*f", d, Value);
  std::string text = buffer;
  // "-0.00" is written as the zero it is.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string JustificationText(std::int8_t Justification) {
  static constexpr const char* kTexts[] = {"lewy, dół",   "środkowy, dół",    "prawy, dół",
                                           "lewy, środek", "środkowy, środek", "prawy, środek",
                                           "lewa, góra",   "środkowa, góra",   "prawa, góra"};
  // The sign only tells whether there is a leader (see LeaderText), so it is dropped here: 5 and
  // -5 both give "środkowy, środek". Widening to int first lets -128 become 128, which the range
  // test then rejects.
  const int v = std::abs(static_cast<int>(Justification));
  if (v < 1 || v > 9) return {};
  return kTexts[v - 1];
}

std::string LeaderText(std::int8_t Justification) { return Justification > 0 ? "Brak" : "Obecny"; }

// Builds the text from up to three parts. Code 12 with class 2 and the name "abc" gives "12
// (Osnowa klasy II, abc)"; without the class "12  (abc)"; with neither just "12".
std::string FeatureText(std::uint8_t Feature, const TFeatureNames* Names, const TControlClasses* Classes) {
  std::string text = std::to_string(Feature);
  // Must come before the lookups below: both tables are indexed by the code, and a code from
  // kFeatureCount up has no entry.
  if (Feature >= kFeatureCount) return text;
  std::string cls;
  if (Classes != nullptr) {
    // The class texts open a bracket that is closed at the end, after the name if there is one. A
    // class outside 1 to 4 leaves the text empty, as if no table had been given.
    switch ((*Classes)[Feature].Class) {
      case 1: cls = "  (Osnowa klasy I"; break;
      case 2: cls = "  (Osnowa klasy II"; break;
      case 3: cls = "  (Osnowa klasy III"; break;
      case 4: cls = "  (Osnowa pomiarowa"; break;
      default: break;
    }
  }
  const std::string name = Names != nullptr ? (*Names)[Feature] : std::string();
  text += cls;
  if (!name.empty())
    text += (cls.empty() ? "  (" : ", ") + name + ")";
  else if (!cls.empty())
    text += ")";
  return text;
}

std::string InfoDateTimeText(TPackedDateTime Value) { return PackedDateTimeToStr(Value, true); }

// The areas are compared unrounded, so two values that differ only beyond the shown decimals still
// give both: 10.001 and 10.002 with two decimals read "10.00 (10.00)".
std::string AreaText(bool Ok, double Area, double Corrected, int Decimals) {
  if (!Ok) return " ";
  std::string text = InfoRealText(Area, Decimals);
  if (Corrected != Area) text += " (" + InfoRealText(Corrected, Decimals) + ")";
  return text;
}

TLotAreaSum& LotAreaSum() {
  // Made on the first call and kept until the program ends, so callers share one object and change
  // it through the reference.
  static TLotAreaSum sum;
  return sum;
}

TInfoWindowContext InfoContextOf(TLotsDB& Group) {
  TInfoWindowContext c;
  c.BaseName = Group.Kind() == kLotsMain || Group.Kind() == kLotsMainWithCodes ? kMainBaseName : Group.Name;
  // The cast gives null for a view of another kind; Operats then keeps its null default, and
  // OperatRow hides the document row.
  if (auto* view = dynamic_cast<TNTvView*>(&Group.View())) c.Operats = &view->OperatService();
  c.Decimals = Group.Settings().Decimals;
  return c;
}

// --- The full windows ----------------------------------------------------------

TRecordInfo::TRecordInfo(std::uint32_t Document, const TInfoWindowContext& Context)
    : context_(Context), operats_(Context.Operats), operatNumber_(Document) {}

// The template is defined here and not in the header because its two uses, for points and for
// parcels, are both in this file. It takes ten rows, and the caller goes on with the same cursor.
template <class TRecord>
void TRecordInfo::PlaceRows(infownd::TRows& Rows, const TRecord& R, const TTexts& Texts) {
  using namespace infownd;
  const int d = context_.Decimals;
  BaseLab = Rows.Row("BaseLab", "Baza:", context_.BaseName);
  NumberLab = Rows.Row("NumberLab", Texts.Number, R.Number);
  Rows.Caption("CoordTxt", Texts.Place);
  Rows.Next();
  XLab = Rows.Row("XLab", "X:", InfoRealText(R.X, d), 16);
  YLab = Rows.Row("YLab", "Y:", InfoRealText(R.Y, d), 16);
  Rows.Caption("NumTxt", Texts.NumberPlace);
  Rows.Next();
  NumXLab = Rows.Row("NumXLab", "X:", InfoRealText(R.NumberX, d), 16);
  NumYLab = Rows.Row("NumYLab", "Y:", InfoRealText(R.NumberY, d), 16);
  LeaderLab = Rows.Row("LeaderLab", "Odnośnik:", LeaderText(R.Justification));
  JustLab = Rows.Row("JustLab", "Justyfikacja:", JustificationText(R.Justification));
}

template <class TRecord>
void TRecordInfo::HistoryRows(infownd::TRows& Right, const TRecord& R, const TTexts& Texts) {
  using namespace infownd;
  // The qualified name is needed: inside the class the plain name finds this member, which hides
  // the free function despite the using directive.
  const THistory h = infownd::HistoryRows(*this, Right, R, Texts.Created, Texts.Modified, Texts.Deleted);
  CreatedTxt = h.CreatedTxt, CreatedBy = h.CreatedBy, CreatedAt = h.CreatedAt;
  ModifiedTxt = h.ModifiedTxt, ModifiedBy = h.ModifiedBy, ModifiedAt = h.ModifiedAt;
  DeletedTxt = h.DeletedTxt, DeletedBy = h.DeletedBy, DeletedAt = h.DeletedAt;
  // The record is read into the member, not a local, so that OperatBtnClick can still show it when
  // the button is pressed.
  const TOperatRow o = OperatRow(*this, Right, operats_, operatNumber_, operatRecord_);
  OperatTxt = o.Txt, OperatLab = o.Value, OperatBtn = o.More, ActivateBtn = o.Activate;
  // The handlers capture the window, which also owns the buttons, so they do not outlast it.
  OperatBtn->OnClick = [this](TComponent&) { OperatBtnClick(); };
  ActivateBtn->OnClick = [this](TComponent&) { ActivateBtnClick(); };
}

void TRecordInfo::EndRows(const infownd::TRows& Left, const infownd::TRows& Right) {
  using namespace infownd;
  // Either column can be the longer one. In the point window the left ends at 248 and the right at
  // 316; in the parcel window the extent and area rows take the left to 328, past the right's 316.
  const int bottom = std::max(Left.Top(), Right.Top());
  BitBtn1 = OkButton(*this, (kFullWidth - kButtonWidth) / 2, bottom);
  // Button height and margin are added under the rows, which gives 316 + 25 + 8 = 349 for a point
  // and 361 for a parcel.
  SetClientHeight(bottom + kButtonHeight + kMargin);
  SetActiveControl(BitBtn1);
}

// The button is visible only when OperatRow has read the document, so on a click the number fits
// the cast and the record is filled. The null test covers a direct call of this public method.
void TRecordInfo::OperatBtnClick() {
  if (operats_ != nullptr) operats_->ShowOperatInfo(static_cast<std::int32_t>(operatNumber_), &operatRecord_);
}

void TRecordInfo::ActivateBtnClick() {
  if (operats_ != nullptr) operats_->SetActiveOperat(static_cast<std::int32_t>(operatNumber_));
}

TPointInfo::TPointInfo(const TPointRecord& Point, TPointsService& Points, const TInfoWindowContext& Context)
    : TRecordInfo(Point.Document, Context) {
  using namespace infownd;
  SetUpForm(*this, "PointInfo", kPointCaption, kFullWidth);
  const TTexts texts{"Numer punktu:",   "Współrzędne punktu:",  "Położenie numeru punktu:",
                     "Punkt utworzył:", "Punkt zmodyfikował:", "Punkt usunął:"};
  // The record on the left; history, document and related parcels on the
  // right.
  TRows rows(*this, kMargin);
  // Two independent cursors, both starting at the top margin; EndRows compares them at the end.
  TRows right(*this, kRightColumn);
  PlaceRows(rows, Point, texts);
  StabLab = rows.Row("StabLab", "Stabilizacja:", Point.Stabilised != 0 ? "Tak" : "Nie");
  FeatureLab = rows.Row("FeatureLab", "Cecha:",
                        FeatureText(Point.Feature, &Points.Base.FeatureNames, Points.Base.ControlClasses.get()));
  // Has to run before the list is made, since both use the right cursor and the list goes below
  // the document row.
  HistoryRows(right, Point, texts);

  Lots = ListRows(*this, right, "Lots", "&Działki do których należy punkt:", LotsTxt);
  // Only the parcel numbers go into the list box; the objects read here serve no further than this
  // constructor.
  TObjList lots;
  Points.ReadPointLots(Point, lots);
  for (std::int32_t i = 0; i < lots.Count(); ++i) Lots->Items().Add(lots.ItemAs<TLotClass>(i)->Rec.Number);
  SelectFirst(*Lots);
  EndRows(rows, right);
}

TLotInfo::TLotInfo(const TLotRecord& Lot, TLotsService& Lots, const TInfoWindowContext& Context)
    : TRecordInfo(Lot.Document, Context) {
  using namespace infownd;
  SetUpForm(*this, "LotInfo", kLotCaption, kFullWidth);
  const int d = Context.Decimals;
  const TTexts texts{"Numer działki:",    "Współrzędne numeru wewnętrznego działki:", "Położenie numeru działki:",
                     "Działkę utworzył:", "Działkę zmodyfikował:",                    "Działkę usunął:"};
  // The record on the left; history, document and the ring's points on the
  // right.
  TRows rows(*this, kMargin);
  TRows right(*this, kRightColumn);
  PlaceRows(rows, Lot, texts);
  rows.Caption("ExtentTxt", "Prostokąt opisany na działce:");
  rows.Next();
  MinXLab = rows.Row("MinXLab", "X min:", InfoRealText(Lot.Extent.MinX, d), 16);
  MaxXLab = rows.Row("MaxXLab", "X max:", InfoRealText(Lot.Extent.MaxX, d), 16);
  MinYLab = rows.Row("MinYLab", "Y min:", InfoRealText(Lot.Extent.MinY, d), 16);
  MaxYLab = rows.Row("MaxYLab", "Y max:", InfoRealText(Lot.Extent.MaxY, d), 16);
  double area = 0;
  double corrected = 0;
  // The flag, not the values, tells whether there is an area: on failure AreaText shows a blank
  // and ignores both numbers.
  const bool ok = Lots.LotArea(Lot, area, corrected);
  AreaLab = rows.Row("AreaLab", "Powierzchnia:", AreaText(ok, area, corrected, d));
  HistoryRows(right, Lot, texts);

  Points = ListRows(*this, right, "Points", "&Punkty należące do działki:", PointsTxt);
  // A parcel with four corners yields five numbers, of which four are listed. The loop's bound i +
  // 1 < Count also holds for an empty list, where it adds nothing.
  TStrList numbers;
  // An unreadable ring lists nothing; the last entry repeats the first.
  if (Lots.ReadLotRing(Lot, kRingNumbers, numbers))
    for (std::int32_t i = 0; i + 1 < numbers.Count(); ++i) Points->Items().Add(numbers.Get(i));
  SelectFirst(*Points);
  EndRows(rows, right);
}

// --- TPointShortInfo ------------------------------------------------------------

TPointShortInfo::TPointShortInfo(const TPointRecord& Point, TPointsService& Points, const TInfoWindowContext& Context)
    : point_(Point), points_(Points), context_(Context) {
  using namespace infownd;
  SetUpForm(*this, "PointShortInfo", kPointShortCaption, kShortWidth);
  const int d = Context.Decimals;
  TRows rows(*this, kMargin);
  BaseLab = rows.Row("BaseLab", "Baza:", Context.BaseName);
  NumberLab = rows.Row("NumberLab", "Numer punktu:", Point.Number);
  rows.Caption("CoordTxt", "Współrzędne punktu:");
  rows.Next();
  XLab = rows.Row("XLab", "X:", InfoRealText(Point.X, d), 16);
  YLab = rows.Row("YLab", "Y:", InfoRealText(Point.Y, d), 16);
  StabLab = rows.Row("StabLab", "Stabilizacja:", Point.Stabilised != 0 ? "Tak" : "Nie");
  FeatureLab = rows.Row("FeatureLab", "Cecha:",
                        FeatureText(Point.Feature, &Points.Base.FeatureNames, Points.Base.ControlClasses.get()));
  rows.Next();
  // The space left by three buttons is split into four gaps: (360 - 330) / 4 gives 7 in whole
  // numbers, so the buttons start at 7, 124 and 241.
  const int gap = (kShortWidth - 3 * kButtonWidth) / 4;
  BitBtn1 = OkButton(*this, gap, rows.Top());
  Button1 = Create<TButton>(this, "Button1");
  Button1->SetCaption("&Więcej informacji");
  Button1->SetBounds(2 * gap + kButtonWidth, rows.Top(), kButtonWidth, kButtonHeight);
  Button1->OnClick = [this](TComponent&) { Button1Click(); };
  BitBtn3 = HelpButton(*this, 3 * gap + 2 * kButtonWidth, rows.Top(), kPointHelp);
  SetClientHeight(rows.Top() + kButtonHeight + kMargin);
  SetActiveControl(BitBtn1);
}

void TPointShortInfo::Button1Click() {
  // Set before the full window opens, so that this window is already due to end with OK when the
  // call below returns.
  SetModalResult(mrOk);
  SetVisible(false);
  auto full = MakeForm<TPointInfo>(point_, points_, context_);
  // A plain pointer to a window owned by the local variable. It is cleared as soon as the modal
  // call returns, before that owner frees the window.
  full_ = full.get();
  full->ShowModal();
  full_ = nullptr;
}

// --- TLotShortInfo --------------------------------------------------------------

TLotShortInfo::TLotShortInfo(const TLotRecord& Lot, TLotsDB& Group, const TInfoWindowContext& Context,
                             TEditViewI* View)
    : lot_(Lot), group_(Group), context_(Context), view_(View) {
  using namespace infownd;
  // A view made here is owned by the window and lives as long as it does; a view passed in stays
  // the caller's. The rest of the class uses view_ in both cases.
  if (view_ == nullptr) {
    ownView_ = MakeEditView(Group);
    view_ = ownView_.get();
  }
  SetUpForm(*this, "LotShortInfo", kLotShortCaption, kShortWidth);
  const int d = Context.Decimals;
  TRows rows(*this, kMargin);
  BaseLab = rows.Row("BaseLab", "Baza:", Context.BaseName);
  NumberLab = rows.Row("NumberLab", "Numer działki:", Lot.Number);
  rows.Caption("CoordTxt", "Współrzędne numeru wewnętrznego działki:");
  rows.Next();
  XLab = rows.Row("XLab", "X:", InfoRealText(Lot.X, d), 16);
  YLab = rows.Row("YLab", "Y:", InfoRealText(Lot.Y, d), 16);
  areaOk_ = Group.LotsService().LotArea(Lot, area_, corrected_);
  // Zeroes, because SumClick adds these members without looking at areaOk_: a parcel without an
  // area then leaves the running sum as it is.
  if (!areaOk_) area_ = corrected_ = 0;
  AreaLab = rows.Row("AreaLab", "Powierzchnia:", AreaText(areaOk_, area_, corrected_, d));
  Sum = Create<TCheckBox>(this, "Sum");
  Sum->SetCaption("&Sumuj powierzchnie");
  Sum->SetBounds(kMargin, rows.Top(), kLabelWidth, 20);
  SumAreaLab = Create<TLabel>(this, "SumAreaLab");
  // Two units lower than the check box, which centres a label 16 high on a box 20 high.
  SumAreaLab->SetBounds(rows.ValueLeft(), rows.Top() + 2, kValueWidth, 16);
  SumAreaLab->SetVisible(false);
  rows.Next(2);
  const int gap = (kShortWidth - 3 * kButtonWidth) / 4;
  BitBtn1 = OkButton(*this, gap, rows.Top());
  Button1 = Create<TButton>(this, "Button1");
  Button1->SetCaption("&Więcej informacji");
  Button1->SetBounds(2 * gap + kButtonWidth, rows.Top(), kButtonWidth, kButtonHeight);
  Button1->OnClick = [this](TComponent&) { Button1Click(); };
  BitBtn3 = HelpButton(*this, 3 * gap + 2 * kButtonWidth, rows.Top(), kLotHelp);
  SetClientHeight(rows.Top() + kButtonHeight + kMargin);
  SetActiveControl(BitBtn1);

  // Closing is where the outline comes off the map, so the handler is attached before DrawOutline
  // runs below.
  OnClose = [this](TComponent&, TCloseAction&) { FormClose(); };

  // The ring with coordinates; an unreadable one leaves no outline.
  TObjList ring;
  if (Group.LotsService().ReadLotRing(Lot, kRingCoords, ring)) {
    ring_.reserve(static_cast<std::size_t>(ring.Count()));
    for (std::int32_t i = 0; i < ring.Count(); ++i) {
      // The coordinates are copied out, because the ring object is local while the outline may be
      // painted again for as long as the window is open.
      const auto& p = *ring.ItemAs<TPointGCoord>(i);
      ring_.push_back(TRealPoint{p.X, p.Y});
    }
  }
  // A sum running from an earlier window takes this parcel in at once.
  if (LotAreaSum().Plane != 0) {
    Sum->SetChecked(true);
    // Called directly because the click handler is not attached yet. The shown sum therefore
    // includes this parcel from the start.
    SumClick();
  }
  // Attached only after the box may have been checked above, so that setting it in code cannot run
  // SumClick a second time and count the parcel twice.
  Sum->OnClick = [this](TComponent&) { SumClick(); };
  // Comes last, since it paints from ring_, group_, context and view_, which must be ready by now.
  DrawOutline();
}

// Defined here because the header only declares TEditViewI and TEditOverlay, and destroying the
// unique_ptr members needs the complete types.
TLotShortInfo::~TLotShortInfo() = default;

void TLotShortInfo::DrawOutline() {
  // Fewer than two points make no segment. The outline flag then stays false, and FormClose has
  // nothing to undo.
  if (ring_.size() < 2) return;
  // Asked for even without a canvas: the outline counts as given to the view.
  outlineDrawn_ = true;
  // Over the map image: closing takes it off without drawing anything into
  // the image. Drawn into the image, only a redraw of the connections could
  // cover it, and that redraw paints them over whatever lies above them
  // (the precinct boundary) until the next full redraw.
  overlay_ = view_->ShowOverlay([this](TRealCanvas& Canvas) {
    // The pen and the style scale as they were: the overlay shares its
    // canvas with the view's other figures.
    Canvas.Pen->SaveState();
    const double scale = Canvas.LineStyleFactor;
    PaintOutline(Canvas);
    // Flushed while the outline's pen and scale still apply; the restoring steps below must come
    // after it.
    Canvas.FlushLines();
    Canvas.LineStyleFactor = scale;
    Canvas.Pen->RestoreState();
  });
  // A null overlay means the view offers no such surface, and the outline is drawn once, straight
  // onto its canvas. FormClose tests the same pointer to choose the matching way of taking it off.
  if (overlay_ != nullptr) return;
  const TEditCanvas drawing(*view_);
  if (TRealCanvas* canvas = drawing.Canvas()) PaintOutline(*canvas);
}

// Used by both ways of drawing, and run again whenever the overlay asks for its figure, so it only
// reads the window's state and sets up the pen anew on each call.
void TLotShortInfo::PaintOutline(TRealCanvas& Canvas) const {
  Canvas.SetHighlightColor(infownd::kOutlineHighlight);
  Canvas.Pen->SetMode(platform::pmCopy);
  Canvas.Pen->SetWidth(group_.Thick() ? 3 : 1);
  Canvas.LineStyleFactor = group_.Settings().LineScale;
  // Joins neighbouring points, so five points give four segments. No closing segment is added: the
  // figure closes because the ring repeats its first point at the end.
  for (std::size_t i = 1; i < ring_.size(); ++i)
    Canvas.StyledLine(ring_[i - 1].X, ring_[i - 1].Y, ring_[i].X, ring_[i].Y, group_.LineStyle());
}

// Adds the parcel on each call made while the box is checked, so it must run once per tick. With
// 100 summed so far and a parcel of 50.5 the label reads "150.50" at two decimals.
void TLotShortInfo::SumClick() {
  TLotAreaSum& sum = LotAreaSum();
  if (Sum->Checked()) {
    sum.Plane += area_;
    sum.Corrected += corrected_;
    std::string text = InfoRealText(sum.Plane, context_.Decimals);
    if (sum.Corrected != sum.Plane) text += " (" + InfoRealText(sum.Corrected, context_.Decimals) + ")";
    SumAreaLab->SetCaption(text);
    SumAreaLab->SetVisible(true);
  } else {
    // Unticking drops the whole sum, not just this parcel's share. With the plane sum back at 0,
    // the next window opens with its box unticked.
    sum = TLotAreaSum{};
    SumAreaLab->SetVisible(false);
  }
}

void TLotShortInfo::FormClose() {
  // Does its work once, however often closing is reported, and not at all when no outline was put
  // up.
  if (closed_ || !outlineDrawn_) return;
  closed_ = true;
  if (overlay_ != nullptr) {
    // Freeing the overlay takes the outline off. The map image was never changed, so no layer
    // needs a redraw.
    overlay_.reset();
    return;
  }
  // The connections drawn again over the outline.
  for (int i = 0; i < group_.GetCount(); ++i) {
    TWarstwaOgolna* child = group_.GetItem(i);
    // Only children with the connections flag in their type mask are queued; empty places in the
    // group are skipped.
    if (child != nullptr && (child->GetTypeMask() & infownd::kConnectionsMask) != 0) group_.View().QueueRedraw(child);
  }
}

void TLotShortInfo::Button1Click() {
  // As in the point window, the result is set first and the window hidden while the full one
  // shows. Nothing here removes the outline; that is left to FormClose.
  SetModalResult(mrOk);
  SetVisible(false);
  auto full = MakeForm<TLotInfo>(lot_, group_.LotsService(), context_);
  full_ = full.get();
  full->ShowModal();
  full_ = nullptr;
}

// --- Opening ----------------------------------------------------------------------

void ShowPointShortInfo(const TPointRecord& Point, TPointsService& Points, const TInfoWindowContext& Context) {
  // The local variable owns the window, so it is freed once the modal call has returned, and with
  // it a full window opened from it has already gone.
  auto window = MakeForm<TPointShortInfo>(Point, Points, Context);
  window->ShowModal();
}

void ShowLotShortInfo(const TLotRecord& Lot, TLotsDB& Group, const TInfoWindowContext& Context, TEditViewI* View) {
  // A null view is passed on as it is; the window then makes one for the group itself.
  auto window = MakeForm<TLotShortInfo>(Lot, Group, Context, View);
  window->ShowModal();
}

void ShowPointInfo(const TPointRecord& Point, TPointsService& Points, const TInfoWindowContext& Context) {
  auto window = MakeForm<TPointInfo>(Point, Points, Context);
  window->ShowModal();
}

void ShowLotInfo(const TLotRecord& Lot, TLotsService& Lots, const TInfoWindowContext& Context) {
  auto window = MakeForm<TLotInfo>(Lot, Lots, Context);
  window->ShowModal();
}
