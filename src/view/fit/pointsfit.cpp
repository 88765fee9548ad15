/*
 * Collects the control points of a fit in a modal table and recomputes the fit whenever the list
 * changes. The handlers that add, remove, edit, switch or load points end in ShowPoints, which
 * refills the grid, checks whether a fit can be tried and then calls the descendant's Evaluate.
 * The window works on the creator's list through a reference, so changes reach that list at once,
 * whatever button closes the window. A descendant has to call Start when it is fully built,
 * because the refill runs through virtual methods.
 */
#include "view/fit/pointsfit.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "foundation/text/tokenizer.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/files/textfile.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/controls/stringgrid.h"
#include "ui/viewer.h"
#include "view/core/viewhost.h"

using namespace platform;

namespace {

constexpr char kCaption[] = "Wpasowanie proste (wiele punktów)";
constexpr char kRemoveQuestion[] = "Usunąć dotychczasowe punkty ?";
constexpr char kCannotOpen[] = "Nie można otworzyć pliku";
constexpr char kBadValue[] = "Nieprawidłowa wartość";
constexpr char kOpenTitle[] = "Podaj nazwę pliku z punktami do wpasowania";
constexpr char kYes[] = "Tak";
constexpr char kNo[] = "Nie";
// The fit kind whose points have heights.
constexpr std::uint8_t kKindWithHeights = 2;
// Raises the least number of points from 3 to 4 in MinPoints.
constexpr std::uint8_t kKindFourPoints = 3;
constexpr std::int32_t kMaxDecimals = 15;

// The table: the column of each value and the designed widths.
constexpr int kColName = 0;
constexpr int kColX = 1;
constexpr int kColY = 2;
constexpr int kColActive = 3;
constexpr int kColPointed = 4;
constexpr int kColResidual = 5;
// The number of entries also sets the grid's column count in the constructor, so a new column
// needs a width here as well as a title and a cell in FillRow.
constexpr int kColumnWidths[] = {125, 122, 113, 52, 48, 54};

const char* YesNo(bool Value) { return Value ? kYes : kNo; }

// At most this many tokens of a line matter (description, X, Y, Z and
// whether there are more).
constexpr std::size_t kTokensUsed = 5;

}  // namespace

TPointFit::TPointFit(std::string Name, double X, double Y, double Z) : Name(std::move(Name)), X(X), Y(Y), Z(Z) {}

// Returned by reference: AddFromDiskClick both reads the folder and assigns the new one through
// it.
std::string& LastFitPointsFolder() {
  static std::string folder;
  return folder;
}

std::int32_t FitPointDecimals() {
  // A setting outside the range is pulled to its nearest end: 20 gives 15, -1 gives 0.
  return std::clamp<std::int32_t>(ViewServices().CoordinateDecimals(), 0, kMaxDecimals);
}

// A point joins the list only after its numbers have converted, so when StrToReal throws, the
// half-filled point is destroyed and the points of earlier lines remain.
void ReadFitPointLines(std::istream& F, std::uint8_t Kind, TPointFitList& Points) {
  const std::string bytes{std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
  std::vector<std::string> tokens;
  for (std::string_view raw : SplitLines(bytes)) {
    TTokenizer tokenizer;
    // The conversion comes before the split, so names are stored in UTF-8 like the other texts of
    // the window.
    tokenizer.InitEx(Cp1250ToUtf8(raw));
    tokens.clear();
    // Only the count beyond the fourth token matters: the rest of a long
    // line is not split.
    std::string token;
    while (tokens.size() < kTokensUsed && tokenizer.NextToken(token)) tokens.push_back(token);
    if (tokens.size() < 2) continue;

    auto point = std::make_unique<TPointFit>(std::string(), 0.0, 0.0, 0.0);
    double first = 0;
    if (tokens.size() == 2) {
      // Two tokens are coordinates whatever the kind: "100 200" gives X 100, Y 200 and an empty
      // name.
      point->X = StrToReal(tokens[0]);
      point->Y = StrToReal(tokens[1]);
    } else if (Kind != kKindWithHeights) {
      // Without heights the first of three or more tokens is the name even when it is a number:
      // "12 100 200 5" gives name "12", X 100, Y 200, and the 5 is ignored.
      point->Name = tokens[0];
      point->X = StrToReal(tokens[1]);
      point->Y = StrToReal(tokens[2]);
    } else if (tokens.size() == 3 && TryStrToReal(tokens[0], first)) {
      // With heights three tokens are ambiguous, and the first one decides: "100 200 5" is X, Y,
      // Z, while "A 100 200" goes to the branch below. The test has already converted the first
      // token, so its value is reused.
      point->X = first;
      point->Y = StrToReal(tokens[1]);
      point->Z = StrToReal(tokens[2]);
    } else {
      point->Name = tokens[0];
      point->X = StrToReal(tokens[1]);
      point->Y = StrToReal(tokens[2]);
      if (tokens.size() >= 4) point->Z = StrToReal(tokens[3]);
    }
    Points.push_back(std::move(point));
  }
}

// --- TPointsFitWndBase ---------------------------------------------------------

TPointsFitWndBase::TPointsFitWndBase(TComponent* Owner, TPointFitList& Points, std::uint8_t Kind)
    : points_(Points), kind_(Kind), decimals_(FitPointDecimals()) {
  // Only the controls are built here. Titles and rows wait for Start, because virtual calls made
  // now would not reach the descendant's overrides.
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(560);
  SetClientHeight(318);

  Viewer = Create<TViewer>(this, "Viewer");
  Viewer->SetBounds(8, 8, 544, 222);
  Viewer->SetColCount(static_cast<int>(std::size(kColumnWidths)));
  // Row 0 holds the titles, so point i of the list stands in row i + 1; SelectedPoint and
  // DeletePointClick undo that offset.
  Viewer->SetRowCount(2);
  Viewer->SetFixedRows(1);
  // The widths are laid out for this screen: the first focus keeps them.
  Viewer->PixelsPerInch = ScreenPixelsPerInch();
  for (int c = 0; c < static_cast<int>(std::size(kColumnWidths)); ++c) Viewer->SetColWidths(c, kColumnWidths[c]);

  Panel1 = Create<TPanel>(this, "Panel1");
  Panel1->SetBounds(8, 236, 544, 36);
  Panel1->SetCaption("");
  // Buttons stand 30 pixels apart: index 5 starts at 4 + 150 = 154 and ends at 182, which leaves
  // 36 pixels before the error panel at 218.
  auto speedButton = [this](const char* Name, const char* Glyph, const char* Hint, int Index) {
    auto* b = Create<TSpeedButton>(Panel1, Name);
    b->SetBounds(4 + Index * 30, 4, 28, 28);
    b->SetCaption(Glyph);
    b->SetHint(Hint);
    b->SetShowHint(true);
    return b;
  };
  AddPoint = speedButton("AddPoint", "+", "Dodaj punkt", 0);
  AddPoints = speedButton("AddPoints", "+W", "Dodaj punkty przez wskazanie", 1);
  DeletePoint = speedButton("DeletePoint", "−", "Usuń punkt", 2);
  EditPoint = speedButton("EditPoint", "E", "Edytuj punkt", 3);
  AddFromDisk = speedButton("AddFromDisk", "P", "Odczytaj punkty z pliku", 4);
  EnablePoint = speedButton("EnablePoint", "T/N", "Wybranie punktu do analizy", 5);
  AddPoint->OnClick = [this](TComponent&) { AddPointClick(); };
  AddPoints->OnClick = [this](TComponent&) { AddPointsClick(); };
  DeletePoint->OnClick = [this](TComponent&) { DeletePointClick(); };
  EditPoint->OnClick = [this](TComponent&) { EditPointClick(); };
  AddFromDisk->OnClick = [this](TComponent&) { AddFromDiskClick(); };
  EnablePoint->OnClick = [this](TComponent&) { EnablePointClick(); };

  // Room for one more button (a descendant's) before the error panel.
  ErrorPanel = Create<TPanel>(Panel1, "ErrorPanel");
  ErrorPanel->SetBounds(218, 4, 322, 28);
  ErrorPanel->SetBevelOuter(TBevelCut::Lowered);
  ErrorPanel->SetCaption("");

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetCaption("Wskaż punkty");
  BitBtn1->SetBounds(8, 282, 120, 27);
  // Nothing in this class enables the button directly; ShowPoints does it through the descendant's
  // EnableAccept.
  BitBtn1->SetEnabled(false);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetCaption("Anuluj");
  BitBtn2->SetBounds(220, 282, 120, 27);
  BitBtn4 = Create<TBitBtn>(this, "BitBtn4");
  BitBtn4->SetKind(TBitBtnKind::Help);
  BitBtn4->SetCaption("Pomoc");
  BitBtn4->SetBounds(432, 282, 120, 27);

  OpenDialog = Create<TOpenDialog>(nullptr, "OpenDialog");
  OpenDialog->SetTitle(kOpenTitle);
  OpenDialog->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);

  SetActiveControl(Viewer);
}

TPointsFitWndBase::~TPointsFitWndBase() = default;

// Reaches the pure virtual EnableAccept through ShowPoints, so it must not run from this class's
// own constructor.
void TPointsFitWndBase::Start() {
  SetTitles();
  ShowPoints();
}

void TPointsFitWndBase::SetTitles() {
  static const char* const titles[] = {"Opis", "Wsp. X", "Wsp. Y", "Wybr.", "Wskaz.", "Delta L"};
  // The check against ColCount keeps the loop inside the grid if a descendant has set fewer
  // columns.
  for (int c = 0; c < static_cast<int>(std::size(titles)) && c < Viewer->ColCount(); ++c)
    Viewer->SetCells(c, 0, titles[c]);
}

std::int32_t TPointsFitWndBase::MinPoints() const { return kind_ == kKindFourPoints ? 4 : 3; }

// The residual-only form lets ShowPoints update one column after the fit and leave the cells it
// has just filled alone.
void TPointsFitWndBase::FillRow(std::int32_t Row, const TPointFit& Point, bool ResidualOnly) {
  if (ResidualOnly) {
    Viewer->SetCells(kColResidual, Row, RealToStr(Point.Residual, decimals_));
    return;
  }
  Viewer->SetCells(kColName, Row, Point.Name);
  Viewer->SetCells(kColX, Row, RealToStr(Point.X, decimals_));
  Viewer->SetCells(kColY, Row, RealToStr(Point.Y, decimals_));
  Viewer->SetCells(kColActive, Row, YesNo(Point.Active));
  Viewer->SetCells(kColPointed, Row, YesNo(Point.Pointed));
  // Shows 0 until a fit succeeds, since Point.Residual may still hold the value of an earlier fit.
  Viewer->SetCells(kColResidual, Row, "0");
}

// Acceptance is withdrawn first and given back only at the end, so each early return leaves the
// button disabled. The residual column then still shows the zeros written by FillRow.
void TPointsFitWndBase::ShowPoints() {
  const auto count = static_cast<std::int32_t>(points_.size());
  if (count == 0) {
    // The grid keeps one data row for an empty list; its cells are blanked because they may still
    // show a deleted point.
    Viewer->SetRowCount(2);
    for (int c = 0; c < Viewer->ColCount(); ++c) Viewer->SetCells(c, 1, "");
  } else {
    Viewer->SetRowCount(count + 1);
    for (std::int32_t i = 0; i < count; ++i) FillRow(i + 1, *points_[static_cast<std::size_t>(i)], false);
  }
  EnableAccept(false);
  ErrorPanel->SetCaption("");

  const std::int32_t least = MinPoints();
  if (least > count) return;
  std::int32_t active = 0;
  for (const auto& point : points_) {
    if (!point->Active) continue;
    // One active point without its second position stops the fit, while inactive points are passed
    // over. With a minimum of 3, four points of which one is inactive and not pointed still
    // qualify.
    if (!point->Pointed) return;
    ++active;
  }
  if (active < least) return;

  // The button is enabled only once the fit has been computed: a fit that
  // fails or cannot be made leaves it disabled.
  const double mean = Evaluate();
  // The exact comparison works because Evaluate returns this constant itself, not a computed
  // number.
  if (mean == kFitDegenerate) {
    ErrorPanel->SetCaption(kFitDegenerateText);
    return;
  }
  EnableAccept(true);
  // Another negative mean still counts as a successful fit; there is just no error to show.
  if (mean >= 0) ErrorPanel->SetCaption("Średni błąd: " + RealToStr(mean, decimals_) + " m");
  for (std::int32_t i = 0; i < count; ++i) FillRow(i + 1, *points_[static_cast<std::size_t>(i)], true);
}

TPointFit* TPointsFitWndBase::SelectedPoint() {
  // The title row gives -1, and the blank row of an empty list gives 0, which is not below the
  // size 0; both end in null.
  const int index = Viewer->Row() - 1;
  if (index < 0 || index >= static_cast<int>(points_.size())) return nullptr;
  return points_[static_cast<std::size_t>(index)].get();
}

std::unique_ptr<TPointFit> TPointsFitWndBase::NewPoint() {
  return std::make_unique<TPointFit>(std::string(), 0.0, 0.0, 0.0);
}

bool TPointsFitWndBase::ExecPointDialog(TPointFit& Point) {
  // The dialog holds a reference to Point and writes to it only on an accepted OK, so a cancelled
  // dialog needs no undoing here.
  auto dialog = MakeForm<TAddFitPoint>(this, Point, kind_);
  return dialog->ShowModal() == mrOk;
}

void TPointsFitWndBase::ReadPointsFile(std::istream& F) { ReadFitPointLines(F, kind_, points_); }

void TPointsFitWndBase::AddPointClick() {
  // The new point stays outside the list until the dialog is accepted; on cancel it is destroyed
  // on return.
  std::unique_ptr<TPointFit> point = NewPoint();
  if (!ExecPointDialog(*point)) return;
  points_.push_back(std::move(point));
  ShowPoints();
  // The new point was appended, so it is in the last row: three points make RowCount 4 and select
  // row 3.
  Viewer->UserSelectCell(0, Viewer->RowCount() - 1);
}

void TPointsFitWndBase::DeletePointClick() {
  if (points_.empty()) return;
  const int index = Viewer->Row() - 1;
  if (index < 0 || index >= static_cast<int>(points_.size())) return;
  // Erasing destroys the point, so a pointer obtained earlier from SelectedPoint must not be used
  // afterwards.
  points_.erase(points_.begin() + index);
  ShowPoints();
}

void TPointsFitWndBase::EditPointClick() {
  TPointFit* point = SelectedPoint();
  if (point != nullptr && ExecPointDialog(*point)) ShowPoints();
}

void TPointsFitWndBase::EnablePointClick() {
  TPointFit* point = SelectedPoint();
  if (point == nullptr) return;
  point->Active = !point->Active;
  ShowPoints();
}

// Adds nothing itself: it closes the window with a result that the caller can tell from OK and
// Cancel.
void TPointsFitWndBase::AddPointsClick() { SetModalResult(kMrAddPoints); }

void TPointsFitWndBase::AddFromDiskClick() {
  if (!points_.empty()) {
    const int answer = MessageBox(kRemoveQuestion, "", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // "No" keeps the points, and those of the file are appended after them. The list may thus be
    // cleared before a file is chosen, so ShowPoints has to run even when the file dialog is
    // cancelled.
    if (answer == IDYES) points_.clear();
  }
  auto readFile = [this] {
    OpenDialog->SetInitialDir(LastFitPointsFolder());
    if (!OpenDialog->Execute()) return;
    const std::string path = ResolvePath(OpenDialog->FileName());
    // The folder is remembered before the file is opened, so it stays even if opening or reading
    // fails.
    LastFitPointsFolder() = ExtractFileDir(path);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      MessageBox(kCannotOpen, "", MB_OK | MB_ICONERROR);
      return;
    }
    ReadPointsFile(file);
  };
  try {
    readFile();
  } catch (...) {
    // Points read before the bad number are already in the list, so the table is refreshed before
    // the error travels on.
    ShowPoints();
    throw;
  }
  ShowPoints();
}

// --- TAddFitPoint --------------------------------------------------------------

TAddFitPoint::TAddFitPoint(TComponent* Owner, TPointFit& Point, std::uint8_t Kind) : point_(Point), kind_(Kind) {
  SetCaption("Dodawanie punktów");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(300);
  SetClientHeight(180);

  Descr = Create<TEdit>(this, "Descr");
  Descr->SetBounds(100, 8, 192, 21);
  DescrLab = Create<TLabel>(this, "DescrLab");
  DescrLab->SetBounds(8, 11, 90, 16);
  DescrLab->SetCaption("Opis punktu:");
  DescrLab->SetFocusControl(Descr);

  GroupBox1 = Create<TGroupBox>(this, "GroupBox1");
  GroupBox1->SetBounds(8, 38, 284, 98);
  GroupBox1->SetCaption("Współrzędne punktu");
  auto coordinate = [this](const char* EditName, const char* LabelName, const char* Caption, int Top,
                           TLabel*& Label) {
    auto* edit = Create<TEdit>(GroupBox1, EditName);
    edit->SetBounds(40, Top, 150, 21);
    Label = Create<TLabel>(GroupBox1, LabelName);
    Label->SetBounds(12, Top + 3, 24, 16);
    Label->SetCaption(Caption);
    Label->SetFocusControl(edit);
    return edit;
  };
  XX = coordinate("XX", "XXLab", "X:", 20, XXLab);
  YY = coordinate("YY", "YYLab", "Y:", 46, YYLab);
  ZZ = coordinate("ZZ", "ZZLab", "Z:", 72, ZZLab);

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(60, 146, 80, 27);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetCaption("Anuluj");
  BitBtn2->SetBounds(160, 146, 80, 27);

  // The edits hold the coordinates written with this many decimals, and it is the text of the
  // edits that FormClose converts and stores.
  const std::int32_t decimals = FitPointDecimals();
  Descr->SetText(Point.Name);
  XX->SetText(RealToStr(Point.X, decimals));
  YY->SetText(RealToStr(Point.Y, decimals));
  const bool heights = Kind == kKindWithHeights;
  ZZ->SetVisible(heights);
  ZZLab->SetVisible(heights);
  if (heights) ZZ->SetText(RealToStr(Point.Z, decimals));

  OnClose = [this](TComponent&, TCloseAction& Action) { FormClose(Action); };
  SetActiveControl(Descr);
}

// Converts all the edits first and writes to the point afterwards, so a bad Y cannot leave a new X
// with an old Y.
void TAddFitPoint::FormClose(TCloseAction& Action) {
  if (ModalResult() != mrOk) return;
  std::vector<TEdit*> edits{XX, YY};
  if (kind_ == kKindWithHeights) edits.push_back(ZZ);
  std::vector<double> values;
  for (TEdit* edit : edits) {
    double value = 0;
    if (!TryStrToReal(edit->Text(), value)) {
      MessageBox(kBadValue, "", MB_OK | MB_ICONERROR);
      edit->SelectAll();
      SetActiveControl(edit);
      Action = TCloseAction::None;
      return;
    }
    values.push_back(value);
  }
  point_.Name = Descr->Text();
  point_.X = values[0];
  point_.Y = values[1];
  // The third value exists only because ZZ was added under the same condition above; the two tests
  // must stay alike.
  if (kind_ == kKindWithHeights) point_.Z = values[2];
  // The indicated position belonged to the old coordinates. The mark is cleared even if only the
  // name changed, and an active point then blocks the fit until it is pointed again.
  point_.Pointed = false;
}
