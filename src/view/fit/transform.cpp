/*
 * Lets the user type the six coefficients of an affine transformation, or compute them from point
 * pairs, and choose the target folder. TTransformD opens TTransformEvalWsp, which gathers the
 * pairs, refits them through FitAffine as the list changes and hands the matrix back through
 * ComputeAffine. TTransformEditPoint edits one pair. PointPairsText and ReadPointPairs write and
 * read the pairs and must agree on the order: target X, Y, source X, Y, description. Accepted
 * coefficients and the folders are kept in program-wide values, from which the next dialogs start.
 */
#include "view/fit/transform.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "controls/edits/kbedit.h"
#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/textfile.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/viewer.h"
#include "view/fit/affinefit.h"
#include "view/tools/krzyzconf.h"

using namespace platform;

namespace {

constexpr char kErrorCaption[] = "Błąd";
// Begins with a blank because RefuseEdit puts the letter of the field directly before it.
constexpr char kNotReal[] = " nie jest liczbą rzeczywistą";
// Characters of a token shown in a message at most.
constexpr std::size_t kShownToken = 40;

// Val of the run-time library: the whole text a finite real ("." as the
// decimal point, an exponent allowed). Values too small for full precision
// (subnormal) are refused too: written with 15 digits they would not read
// back.
bool ValReal(const std::string& Text, double& Value) {
  // Value is assigned only on success, so a refused text leaves the caller's variable as it was.
  // Zero needs its own test because isnormal is false for it: "0" passes, "1e-310" does not.
  double v = 0.0;
  if (!TryStrToReal(Text, v) || !std::isfinite(v) || (v != 0.0 && !std::isnormal(v))) return false;
  Value = v;
  return true;
}

bool IsDigit(char32_t Key) { return Key >= U'0' && Key <= U'9'; }

// The coefficient edits: "," is typed as "."; Backspace, the signs, the
// point and the digits pass, every other key is dropped.
void CoefKeyPress(TComponent&, char32_t& Key) {
  // The comma is replaced before the filter, which would otherwise drop it. The letter E does not
  // pass, so an exponent cannot be typed here although ValReal accepts one.
  if (Key == U',') Key = U'.';
  if (!IsDigit(Key) && Key != 8 && Key != U'+' && Key != U'-' && Key != U'.') Key = 0;
}

// XX and PX of the pair dialog: as the coefficients, without "+".
void CoordKeyPress(TComponent&, char32_t& Key) {
  if (Key == U',') Key = U'.';
  if (!IsDigit(Key) && Key != 8 && Key != U'-' && Key != U'.') Key = 0;
}

TEdit* PlaceEdit(TForm& Form, TWinControl* Parent, const char* Name, int Left, int Top, int Width) {
  auto* edit = Form.Create<TEdit>(Parent, Name);
  edit->SetBounds(Left, Top, Width, 21);
  return edit;
}

TLabel* PlaceLabel(TForm& Form, TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top,
                   int Width, TWinControl* Focus = nullptr) {
  auto* label = Form.Create<TLabel>(Parent, Name);
  label->SetBounds(Left, Top, Width, 16);
  label->SetCaption(Caption);
  if (Focus != nullptr) label->SetFocusControl(Focus);
  return label;
}

// OK, "Anuluj" and "&Pomoc" side by side from Left.
void PlaceButtons(TForm& Form, int Left, int Top, TButton*& Ok, TButton*& Cancel, TBitBtn*& Help) {
  Ok = Form.Create<TButton>(&Form, "OKBtn");
  Ok->SetBounds(Left, Top, 75, 25);
  Ok->SetCaption("OK");
  Ok->SetDefault(true);
  // The button asks for mrOk by itself; a click handler that refuses the input has to set the
  // form's result back to mrNone.
  Ok->SetModalResult(mrOk);
  Cancel = Form.Create<TButton>(&Form, "CancelBtn");
  Cancel->SetBounds(Left + 85, Top, 75, 25);
  Cancel->SetCaption("Anuluj");
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  Help = Form.Create<TBitBtn>(&Form, "HelpBtn");
  Help->SetKind(TBitBtnKind::Help);
  Help->SetCaption("&Pomoc");
  Help->SetBounds(Left + 170, Top, 75, 25);
}

// Says that the edit's value is no real number and puts the focus there;
// the form stays open.
void RefuseEdit(TForm& Form, TEdit& Edit, const std::string& Letter) {
  // Takes back the mrOk of the OK button, so the modal form does not close with the bad value.
  Form.SetModalResult(mrNone);
  MessageBox(Letter + kNotReal, kErrorCaption, MB_OK | MB_ICONERROR);
  Form.SetActiveControl(&Edit);
  Edit.SetFocus();
}

bool IsSeparator(char C) { return C == '/' || C == '\\'; }

// --- Reading the point-pair file ---------------------------------------------

// A text of the file, read as the run-time library's Read does: blanks,
// tabs and line ends before a number skipped, the number up to the next of
// them.
class TPairReader {
 public:
  // The reader keeps only a view, so the text passed in must outlive it; ReadPointPairs holds it
  // in a local string.
  explicit TPairReader(std::string_view Text) : text_(Text) {
    // A Ctrl+Z ends a text file.
    const std::size_t end = text_.find('\x1a');
    if (end != std::string_view::npos) text_ = text_.substr(0, end);
  }

  // True when only blanks and line ends remain.
  bool SeekEof() {
    // Moves past the blanks it tests, so empty lines at the end of the file do not start another
    // pair.
    SkipBlanks();
    return pos_ >= text_.size();
  }

  // Line ends count as blanks here, so the four numbers of a pair may be spread over several
  // lines.
  double Number() {
    SkipBlanks();
    // Taken after the blanks are skipped, so the message names the line on which the number
    // stands, or the line where the text ended.
    const std::size_t line = line_;
    if (pos_ >= text_.size())
      throw EInOutError("Brak liczby na końcu pliku punktów (wiersz " + std::to_string(line) + ")", kBadNumber);
    const std::size_t start = pos_;
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > ' ') ++pos_;
    const std::string token(text_.substr(start, pos_ - start));
    double value = 0.0;
    if (!ValReal(token, value)) {
      // The token is cut while still in code page 1250, where a character is one byte; cutting
      // UTF-8 could split a letter.
      std::string shown = Cp1250ToUtf8(token.substr(0, kShownToken));
      if (token.size() > kShownToken) shown += "…";
      throw EInOutError("Błędna liczba w pliku punktów (wiersz " + std::to_string(line) + "): " + shown,
                        kBadNumber);
    }
    return value;
  }

  // The rest of the line without its leading blanks; reading goes on at the
  // next line.
  std::string RestOfLine() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    // Line ends were not skipped above, so a pair without a description gets an empty name instead
    // of the text of the next line.
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    const std::string_view rest = text_.substr(start, pos_ - start);
    // CR LF, a lone CR and a lone LF each end the line, but only LF advances the line count, as in
    // SkipBlanks; CR LF is therefore counted once.
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') {
      ++pos_;
      ++line_;
    }
    return Cp1250ToUtf8(rest);
  }

 private:
  // The run-time library's code of a number in an invalid format.
  static constexpr int kBadNumber = 106;

  void SkipBlanks() {
    // The cast matters where char is signed: a code page 1250 letter above 127 would be negative
    // and pass for a blank.
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }

  std::string_view text_;
  // Next byte to read; each step forward is guarded, so it never passes the end of text_.
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

// The active pairs of a list for the fit, and where each came from.
void ActivePairs(const TPointFitList& Points, std::vector<TAffinePair>& Pairs, std::vector<TPointFit*>& From) {
  // The two lists grow in step: From[i] is the point behind Pairs[i], which lets Evaluate return
  // each residual to its point even when inactive points lie between.
  for (const auto& p : Points) {
    if (!p->Active) continue;
    const auto* pair = dynamic_cast<const TRPointFit*>(p.get());
    // Source coordinates come first and the target second. A point that is no TRPointFit counts as
    // having its source at 0, 0.
    Pairs.push_back(TAffinePair{pair != nullptr ? pair->SourceX : 0.0, pair != nullptr ? pair->SourceY : 0.0, p->X,
                                p->Y});
    From.push_back(p.get());
  }
}

}  // namespace

// --- Program-wide values ------------------------------------------------------

TAffineMatrix& LastTransform() {
  // Read by the TTransformD constructor and replaced only by an accepted OKClick, so a cancelled
  // dialog leaves the last accepted matrix.
  static TAffineMatrix value;
  return value;
}

std::string& LastTargetDir() {
  static std::string value;
  return value;
}

std::string& LastPairsDir() {
  // Used for saving pairs; loading goes through the base class, which keeps its own folder in
  // LastFitPointsFolder.
  static std::string value;
  return value;
}

// --- Point pairs and their file ----------------------------------------------

TRPointFit::TRPointFit() { Pointed = true; }

// A pair has both positions from the start, so it is marked as pointed; otherwise ShowPoints would
// return before the fit.
TRPointFit::TRPointFit(std::string AName, double AX, double AY, double ASourceX, double ASourceY)
    : TPointFit(std::move(AName), AX, AY, 0.0), SourceX(ASourceX), SourceY(ASourceY) {
  Pointed = true;
}

// The result is 23 characters wide for finite values, infinities and NaN alike: a sign or blank,
// 16 characters of mantissa, then E, a sign and four exponent digits. 1234.5 becomes "
// 1.23450000000000E+0003".
std::string PairNumberText(double Value) {
  if (std::isnan(Value)) return std::string(20, ' ') + "Nan";
  if (std::isinf(Value)) return std::string(19, ' ') + (Value < 0 ? "-Inf" : "+Inf");
  char text[48];
  std::snprintf(text, sizeof text, "%.14E", Value);
  const std::string_view all(text);
  const std::size_t e = all.find('E');
  // signbit catches negative zero, which is not below 0 but is printed with a minus; without the
  // test it would get a blank as well and be one character too wide.
  std::string out = Value < 0 || std::signbit(Value) ? std::string() : std::string(" ");
  out += all.substr(0, e);
  // atoi reads the exponent with its sign, "+03" as 3 and "-05" as -5; it is then written anew,
  // since printf pads to two digits only.
  const int exponent = std::atoi(text + e + 1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
  out += tail;
  return out;
}

// Whether a pair is active and its residual are not written, so a pair that was switched off comes
// back active when read.
std::string PointPairsText(const TPointFitList& Pairs) {
  std::string text;
  for (const auto& p : Pairs) {
    const auto* pair = dynamic_cast<const TRPointFit*>(p.get());
    // Target first, then source, the order in which ReadPointPairs passes the numbers to the
    // TRPointFit constructor.
    for (double v : {p->X, p->Y, pair != nullptr ? pair->SourceX : 0.0, pair != nullptr ? pair->SourceY : 0.0}) {
      text += PairNumberText(v);
      text += ' ';
    }
    // A description is one line of the file, and no end of the text.
    std::string name = p->Name;
    for (char& c : name)
      if (c == '\r' || c == '\n' || c == '\x1a') c = ' ';
    text += Utf8ToCp1250(name);
    text += "\r\n";
  }
  return text;
}

void WritePointPairsFile(const std::string& Path, const TPointFitList& Pairs) {
  std::uint32_t code = 0;
  // The text is complete before the file is replaced. On failure code holds the system's error,
  // which goes into both the message and the exception's number.
  if (!ReplaceSharedFile(Path, PointPairsText(Pairs), ".pary", code))
    throw EInOutError("Nie można zapisać pliku " + Path + ": " + ErrorText(code), static_cast<int>(code));
}

void ReadPointPairs(std::istream& F, TPointFitList& Pairs) {
  // Must stay alive during the loop, because the reader only views it.
  const std::string text((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
  TPairReader reader(text);
  while (!reader.SeekEof()) {
    double values[4];
    // An error thrown here leaves the pairs of earlier lines in the list, and AddFromDiskClick
    // shows them before the error goes on.
    for (double& v : values) v = reader.Number();
    // Read after the four numbers and up to the line end, so a description may contain blanks,
    // unlike the one-token name of ReadFitPointLines.
    std::string name = reader.RestOfLine();
    Pairs.push_back(std::make_unique<TRPointFit>(std::move(name), values[0], values[1], values[2], values[3]));
  }
}

// --- TTransformEditPoint ------------------------------------------------------

TTransformEditPoint::TTransformEditPoint() {
  SetCaption("Transformacja");
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(356);
  SetClientHeight(206);

  Descr = PlaceEdit(*this, this, "Descr", 96, 12, 250);
  DescrL = PlaceLabel(*this, this, "DescrL", "Opis punktu:", 8, 16, 86, Descr);
  TargetG = Create<TGroupBox>(this, "TargetG");
  TargetG->SetBounds(8, 44, 166, 84);
  TargetG->SetCaption("Współrzędne po transformacji");
  XX = PlaceEdit(*this, TargetG, "XX", 32, 22, 126);
  PlaceLabel(*this, TargetG, "XXL", "X:", 10, 26, 20, XX);
  YY = PlaceEdit(*this, TargetG, "YY", 32, 52, 126);
  PlaceLabel(*this, TargetG, "YYL", "Y:", 10, 56, 20, YY);
  SourceG = Create<TGroupBox>(this, "SourceG");
  SourceG->SetBounds(182, 44, 166, 84);
  SourceG->SetCaption("Współrzędne pierwotne");
  PX = PlaceEdit(*this, SourceG, "PX", 32, 22, 126);
  PlaceLabel(*this, SourceG, "PXL", "X:", 10, 26, 20, PX);
  PY = PlaceEdit(*this, SourceG, "PY", 32, 52, 126);
  PlaceLabel(*this, SourceG, "PYL", "Y:", 10, 56, 20, PY);
  // Only the X edits filter their keys; the Y edits take any (OK checks
  // them all).
  XX->OnKeyPress = CoordKeyPress;
  PX->OnKeyPress = CoordKeyPress;
  PlaceButtons(*this, 60, 168, OKBtn, CancelBtn, HelpBtn);
  OKBtn->OnClick = [this](TComponent&) { OKClick(); };
  SetActiveControl(Descr);
}

void TTransformEditPoint::SetTarget(const TRealPoint& P) {
  // Keeps the point as given beside its formatted text; OKClick replaces it with what the edits
  // then contain.
  target_ = P;
  XX->SetText(KrzyzConf().FormatCoord(P.X));
  YY->SetText(KrzyzConf().FormatCoord(P.Y));
}

void TTransformEditPoint::SetSource(const TRealPoint& P) {
  source_ = P;
  PX->SetText(KrzyzConf().FormatCoord(P.X));
  PY->SetText(KrzyzConf().FormatCoord(P.Y));
}

// The four texts are checked before either point is changed, so a refusal leaves target_ and
// source_ as they were.
void TTransformEditPoint::OKClick() {
  double values[4] = {};
  TEdit* edits[4] = {XX, YY, PX, PY};
  for (int i = 0; i < 4; ++i) {
    if (!ValReal(edits[i]->Text(), values[i])) {
      // Even indices are X edits, odd ones Y: index 2 is PX and reports "X". The focus shows which
      // of the two groups is meant.
      RefuseEdit(*this, *edits[i], i % 2 == 0 ? "X" : "Y");
      return;
    }
  }
  target_ = TRealPoint{values[0], values[1]};
  source_ = TRealPoint{values[2], values[3]};
}

// --- TTransformEvalWsp --------------------------------------------------------

TTransformEvalWsp::TTransformEvalWsp(TComponent* Owner) : TPointsFitWndBase(Owner, OwnedPairs, 1) {
  // The base refers to OwnedPairs as its point list, so its handlers and the methods here work on
  // the same pairs. Kind 1 makes MinPoints ask for three.
  SetCaption("TransformEvalWsp");
  SetHelpContext(kHelpContext);
  // One column more than the base: both source coordinates are added and the pointed mark is
  // dropped. SetTitles and FillRow are overridden to match, and the residual moves to column 6.
  Viewer->SetColCount(7);
  const int widths[7] = {125, 114, 113, 100, 106, 47, 37};
  for (int c = 0; c < 7; ++c) Viewer->SetColWidths(c, widths[c]);
  BitBtn1->SetCaption(" OK ");
  // Pairs are typed or read from a file here; there is no pointing step to leave the window for.
  AddPoints->SetVisible(false);

  // "Zapisz punkty do pliku" after the last button shown.
  int right = 0, top = EnablePoint->Top(), size = EnablePoint->Height();
  for (TSpeedButton* b : {AddPoint, DeletePoint, EditPoint, AddFromDisk, EnablePoint})
    if (b->Visible() && b->Left() + b->Width() > right) right = b->Left() + b->Width();
  SaveToDisk = Create<TSpeedButton>(Panel1, "SaveToDisk");
  SaveToDisk->SetBounds(right + 2, top, EnablePoint->Width(), size);
  SaveToDisk->SetCaption("Z");
  SaveToDisk->SetHint("Zapisz punkty do pliku");
  SaveToDisk->SetShowHint(true);
  SaveToDisk->OnClick = [this](TComponent&) { SaveToDiskClick(); };
  ErrorPanel->SetAlign(TAlign::Right);

  SaveD = Create<TSaveDialog>(nullptr, "SaveD");
  SaveD->SetDefaultExt("txt");
  SaveD->SetFilter("Pliki tekstowe (*.txt)|*.txt|Wszystkie pliki (*.*)|*.*");
  // Comes last because it fills the seven columns through the overrides of this class.
  Start();
}

TTransformEvalWsp::~TTransformEvalWsp() = default;

// Fits the active pairs again instead of keeping the matrix of Evaluate; false means that no fit
// was possible and the caller should not use Rec.
bool TTransformEvalWsp::ComputeAffine(TAffineMatrix& Rec) const {
  std::vector<TAffinePair> pairs;
  std::vector<TPointFit*> from;
  ActivePairs(OwnedPairs, pairs, from);
  return FitAffine(pairs, Rec);
}

void TTransformEvalWsp::SaveToDiskClick() {
  SaveD->SetInitialDir(LastPairsDir());
  if (!SaveD->Execute()) return;
  const std::string path = SaveD->FileName();
  // Remembered before writing, so a failed save still starts the next dialog in this folder.
  LastPairsDir() = ExtractFileDir(path);
  WritePointPairsFile(path, OwnedPairs);
}

void TTransformEvalWsp::FillRow(std::int32_t Row, const TPointFit& Point, bool ResidualOnly) {
  const std::int32_t decimals = Decimals();
  if (ResidualOnly) {
    Viewer->SetCells(6, Row, RealToStr(Point.Residual, decimals));
    return;
  }
  const auto* pair = dynamic_cast<const TRPointFit*>(&Point);
  Viewer->SetCells(0, Row, Point.Name);
  Viewer->SetCells(1, Row, RealToStr(Point.X, decimals));
  Viewer->SetCells(2, Row, RealToStr(Point.Y, decimals));
  Viewer->SetCells(3, Row, RealToStr(pair != nullptr ? pair->SourceX : 0.0, decimals));
  Viewer->SetCells(4, Row, RealToStr(pair != nullptr ? pair->SourceY : 0.0, decimals));
  Viewer->SetCells(5, Row, Point.Active ? "Tak" : "Nie");
  Viewer->SetCells(6, Row, "0");
}

void TTransformEvalWsp::SetTitles() {
  const char* titles[7] = {"Opis", "Wsp. X", "Wsp. Y", "Pierwotne X", "Pierwotne Y", "Wybr.", "Delta L"};
  for (int c = 0; c < 7; ++c) Viewer->SetCells(c, 0, titles[c]);
}

// Called by ShowPoints once enough active pairs exist; the matrix is local, and only the residuals
// and the mean leave the method.
double TTransformEvalWsp::Evaluate() {
  std::vector<TAffinePair> pairs;
  std::vector<TPointFit*> from;
  ActivePairs(OwnedPairs, pairs, from);
  TAffineMatrix rec;
  // Returns before any residual is touched, so the pairs keep the values of their last successful
  // fit.
  if (!FitAffine(pairs, rec)) return kFitDegenerate;
  // One slot for each active pair, in the order of pairs and from.
  std::vector<float> residuals(pairs.size());
  const double mean = AffineResiduals(pairs, rec, residuals);
  // Inactive pairs keep the residual of the last fit they took part in.
  for (std::size_t i = 0; i < from.size(); ++i) from[i]->Residual = residuals[i];
  return mean;
}

void TTransformEvalWsp::EnableAccept(bool Enabled) { BitBtn1->SetEnabled(Enabled); }

// Has to create a TRPointFit, because ExecPointDialog refuses a point of another type.
std::unique_ptr<TPointFit> TTransformEvalWsp::NewPoint() { return std::make_unique<TRPointFit>(); }

bool TTransformEvalWsp::ExecPointDialog(TPointFit& Point) {
  auto* pair = dynamic_cast<TRPointFit*>(&Point);
  if (pair == nullptr) return false;
  auto dialog = MakeForm<TTransformEditPoint>();
  // X and Y of a pair are its position after the transformation; SourceX and SourceY are the
  // original one.
  dialog->SetTarget(TRealPoint{pair->X, pair->Y});
  dialog->SetSource(TRealPoint{pair->SourceX, pair->SourceY});
  dialog->Descr->SetText(pair->Name);
  // Nothing has been written to the pair yet, so cancelling keeps an edited pair unchanged and
  // lets AddPointClick discard a new one.
  if (dialog->ShowModal() != mrOk) return false;
  pair->SourceX = dialog->Source().X;
  pair->SourceY = dialog->Source().Y;
  pair->X = dialog->Target().X;
  pair->Y = dialog->Target().Y;
  // Pointed is left set, unlike in TAddFitPoint, since the dialog supplies both positions and the
  // pair stays complete.
  pair->Name = dialog->Descr->Text();
  return true;
}

// Replaces only the file format; the question about old points, the file dialog and the refresh
// after an error stay with AddFromDiskClick.
void TTransformEvalWsp::ReadPointsFile(std::istream& F) { ReadPointPairs(F, OwnedPairs); }

// --- TTransformD --------------------------------------------------------------

TTransformD::TTransformD() {
  SetCaption("Transformacja");
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(480);
  SetClientHeight(236);

  Label1 = PlaceLabel(*this, this, "Label1", "Współrzędne zostaną przekształcone według wzoru:", 8, 14, 300);
  Label2 = PlaceLabel(*this, this, "Label2", "X' = a·X + b·Y + c\nY' = d·X + e·Y + f", 316, 6, 150);
  Label2->SetHeight(34);
  Label3 = PlaceLabel(*this, this, "Label3", "Współczynniki:", 8, 46, 120);
  // Row by row: a, b, c, then d, e, f. On a panel of their own, so that
  // Tab walks all six before it reaches "Oblicz" beside the first row.
  CoefsP = Create<TPanel>(this, "CoefsP");
  CoefsP->SetBounds(0, 60, 380, 60);
  CoefsP->SetBevelOuter(TBevelCut::None);
  CoefsP->SetCaption("");
  struct Slot {
    // A reference to the member pointer, so the loop below stores each created edit in its own
    // member.
    TEdit*& edit;
    const char* name;
    const char* label;
    int column;
    int row;
  };
  // The member names do not follow the coefficient letters: DE holds b and BE holds d, GE holds c
  // and HE holds f. ShowCoefs and OKClick rely on the same assignment.
  const Slot slots[6] = {{AE, "AE", "a: ", 0, 0}, {DE, "DE", "b: ", 1, 0}, {GE, "GE", "c: ", 2, 0},
                         {BE, "BE", "d: ", 0, 1}, {EE, "EE", "e: ", 1, 1}, {HE, "HE", "f: ", 2, 1}};
  for (const Slot& s : slots) {
    // Column 2 starts at 28 + 236 = 264 and ends at 356, inside the panel's 380; row 1 starts at
    // 34 and ends at 55 of 60.
    const int left = 28 + 118 * s.column;
    const int top = 6 + 28 * s.row;
    s.edit = PlaceEdit(*this, CoefsP, s.name, left, top, 92);
    s.edit->OnKeyPress = CoefKeyPress;
    PlaceLabel(*this, CoefsP, (std::string(s.name) + "L").c_str(), s.label, left - 20, top + 3, 20, s.edit);
  }
  BitBtn4 = Create<TButton>(this, "BitBtn4");
  BitBtn4->SetBounds(388, 64, 84, 25);
  BitBtn4->SetCaption("Oblicz");
  BitBtn4->OnClick = [this](TComponent&) { ObliczClick(); };

  DirE = PlaceEdit(*this, this, "DirE", 8, 146, 370);
  Label4 = PlaceLabel(*this, this, "Label4", "Katalog w którym zostanie umieszczona przeliczona baza:", 8, 126, 400,
                      DirE);
  DirDialog = Create<TOpenDialog>(nullptr, "DirDialog");
  DirDialog->SetTitle("Wybierz katalog");
  DirBtn = Create<TOpenEditButton>(this, "DirBtn");
  DirBtn->SetBounds(388, 144, 84, 25);
  DirBtn->SetEditLine(DirE);
  DirBtn->SetOpenDialog(DirDialog);
  DirBtn->SetNoEdit(true);
  DirBtn->SetSelectDirectory(true);
  Warning = PlaceLabel(*this, this, "Warning", "Uwaga: Zawartość katalogu będzie nadpisana", 8, 174, 400);
  TLabelFont font;
  font.Color = clRed;
  Warning->SetFont(font);

  PlaceButtons(*this, 152, 202, OKBtn, CancelBtn, HelpBtn);
  OKBtn->OnClick = [this](TComponent&) { OKClick(); };

  // Starts from the matrix accepted last; it must be copied before ShowCoefs, which writes the
  // edits from coefs_.
  coefs_ = LastTransform();
  ShowCoefs();
  DirE->SetText(LastTargetDir());
  SetActiveControl(AE);
}

std::string TTransformD::GetTargetDir() const { return DirE->Text(); }

void TTransformD::ShowCoefs() {
  AE->SetText(FloatToText(coefs_.a));
  DE->SetText(FloatToText(coefs_.b));
  GE->SetText(FloatToText(coefs_.c));
  BE->SetText(FloatToText(coefs_.d));
  EE->SetText(FloatToText(coefs_.e));
  HE->SetText(FloatToText(coefs_.f));
}

// A computed matrix reaches coefs_ and the edits only; the program-wide value changes when this
// dialog is itself accepted with OK.
void TTransformD::ObliczClick() {
  auto window = MakeForm<TTransformEvalWsp>();
  if (window->ShowModal() != mrOk) return;
  if (window->ComputeAffine(coefs_)) ShowCoefs();
}

// Works on a copy and stores it at the end, so a bad coefficient or an empty folder leaves coefs_
// and the program-wide values unchanged.
void TTransformD::OKClick() {
  // Column by column, as the coefficients are read: a, d, b, e, c, f.
  struct Coef {
    TEdit* edit;
    const char* letter;
    // Refers to a field of the local matrix, so ValReal writes the converted number straight into
    // it.
    double& value;
  };
  TAffineMatrix read = coefs_;
  const Coef order[6] = {{AE, "a", read.a}, {BE, "d", read.d}, {DE, "b", read.b},
                         {EE, "e", read.e}, {GE, "c", read.c}, {HE, "f", read.f}};
  for (const Coef& c : order) {
    // Stops at the first bad text in the order above, which decides the letter in the message and
    // the edit that gets the focus.
    if (!ValReal(c.edit->Text(), c.value)) {
      RefuseEdit(*this, *c.edit, c.letter);
      return;
    }
  }
  std::string dir = DirE->Text();
  // Must come before the separator test, since back() on an empty string is undefined.
  if (dir.empty()) {
    SetModalResult(mrNone);
    MessageBox("Podaj katalog", kErrorCaption, MB_OK | MB_ICONERROR);
    SetActiveControl(DirE);
    DirE->SetFocus();
    return;
  }
  // The mean of the two diagonal coefficients: a = 2 and e = 4 give 3. It has no edit of its own,
  // so it is derived here from the values just read.
  read.s = (read.a + read.e) * 0.5;
  // The folder is stored with a separator at its end: "baza" becomes "baza/", while a name already
  // ending in either slash is kept as typed.
  if (!IsSeparator(dir.back())) {
    dir += '/';
    DirE->SetText(dir);
  }
  coefs_ = read;
  LastTransform() = coefs_;
  LastTargetDir() = dir;
}
