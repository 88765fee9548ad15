/*
 * Holds the dialogues for a single point: the search for a number, the list of its removed
 * versions, the window that edits or adds it, and the loop that stores a new one. TEditPoint does
 * not write to the base: its Check tests the fields, fills the caller's record and leaves the
 * entry in a process-wide memory. AddPointDialog or the browser then passes that record to the
 * points service and opens a fresh window when it is refused. The next adding window starts from
 * the memory, in which a ";" typed in a field has marked how many leading characters to offer
 * again.
 */
#include "cadastre/windows/pointwnd.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "controls/edits/combodesc.h"
#include "controls/edits/numedit.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "foundation/users/users.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/viewer.h"

using namespace platform;

namespace pointwnd {
namespace {

constexpr unsigned kStopBox = MB_OK | MB_ICONERROR;
constexpr int kMaxDecimals = 6;
// The history grid's columns, designed at 120 pixels per inch.
constexpr int kHistoryWidths[] = {144, 119, 112, 55, 41};

// Characters (not bytes) of a UTF-8 text.
int CharCount(const std::string& Text) {
  // Steps by the byte length of each character: "łąka" has 6 bytes and counts as 4.
  int count = 0;
  for (std::size_t i = 0; i < Text.size(); i += Utf8CharLength(Text, i)) ++count;
  return count;
}

// The first Count characters of Text (none for a negative Count).
std::string FirstChars(const std::string& Text, int Count) {
  // Cuts on a character boundary, so a Polish letter is not split. Three characters of "12-34"
  // give "12-"; a Count beyond the end gives the whole text.
  std::size_t at = 0;
  for (int i = 0; i < Count && at < Text.size(); ++i) at += Utf8CharLength(Text, at);
  return Text.substr(0, at);
}

// Removes the first ";" of Text; the number of characters before it, or -1
// when there is none.
int TakePrefixMark(std::string& Text) {
  // "12-;34" becomes "12-34" and gives 3; ";34" becomes "34" and gives 0. So 0 is a real answer,
  // an empty prefix, and differs from -1.
  const std::size_t at = Text.find(';');
  if (at == std::string::npos) return -1;
  Text.erase(at, 1);
  return CharCount(Text.substr(0, at));
}

// A pasted token as a real, a "," counting as the decimal point.
bool PastedReal(std::string Token, double& Value) {
  // Token is taken by value, so the caller's text keeps its comma. "12,5" is read as 12.5.
  std::replace(Token.begin(), Token.end(), ',', '.');
  return TryStrToReal(Token, Value);
}

// Null for any other class tells FillFeatureChoices to add no entry for the code.
const char* ClassSuffix(std::uint8_t Class) {
  switch (Class) {
    case 1: return " - Osnowa klasy I";
    case 2: return " - Osnowa klasy II";
    case 3: return " - Osnowa klasy III";
    case 4: return " - Osnowa pomiarowa";
    default: return nullptr;
  }
}

}  // namespace
}  // namespace pointwnd


void ShowDiskWriteFailed() { MessageBox(kDiskWriteFailedText, kErrorBoxCaption, pointwnd::kStopBox); }

void ShowNumberReserved(const TReservationService& Reservations) {
  // Called after a reservation test has refused a number. It tells a number that could not be
  // checked from one that is taken: both are refused, with different messages.
  if (Reservations.CannotCheck()) {
    MessageBox(kReservationCheckFailedText, kReservationCaption, pointwnd::kStopBox);
  } else {
    MessageBox(TEditPoint::kReserved, kErrorBoxCaption, pointwnd::kStopBox);
  }
}

TPointSerialMemory& PointSerialMemory() {
  // One object for the process, so the entry of one window is there for the next, even when
  // another dialogue opened in between.
  static TPointSerialMemory memory;
  return memory;
}

// --- TPointNameWnd ------------------------------------------------------------

void BuildNumberSearch(TForm& Form, const char* Caption, const char* Prompt, const std::string& Name, TLabel*& Label,
                       TEdit*& Edit, TButton*& Ok, TButton*& Cancel, std::function<bool(const std::string&)> IsNumber,
                       const char* BadFormat, bool EveryClosing) {
  Form.SetCaption(Caption);
  Form.SetBorderStyle(TFormBorderStyle::Dialog);
  Form.SetPosition(TPosition::ScreenCenter);
  Form.SetClientWidth(260);
  Form.SetClientHeight(96);
  Label = Form.Create<TLabel>(&Form, Name + "Label");
  Label->SetBounds(8, 10, 244, 16);
  Label->SetCaption(Prompt);
  Edit = Form.Create<TEdit>(&Form, Name);
  Edit->SetBounds(8, 28, 244, 22);
  Label->SetFocusControl(Edit);
  Ok = Form.Create<TButton>(&Form, "OkBtn");
  Ok->SetBounds(46, 62, 75, 25);
  Ok->SetCaption("OK");
  Ok->SetDefault(true);
  Ok->SetModalResult(mrOk);
  Cancel = Form.Create<TButton>(&Form, "CancelBtn");
  Cancel->SetBounds(139, 62, 75, 25);
  Cancel->SetCaption("Anuluj");
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  // The handler refers to Form and Edit, which is sound because the form itself holds the handler
  // and owns the edit.
  Form.OnCloseQuery = [&Form, Edit, IsNumber = std::move(IsNumber), BadFormat, EveryClosing](TComponent&,
                                                                                               bool& CanClose) {
    // With EveryClosing false, only OK is tested and a cancelled window closes with any text in
    // it. With true, a cancel goes through the test as well.
    if (!EveryClosing && Form.ModalResult() != mrOk) return;
    if (IsNumber(Edit->Text())) return;
    MessageBox(BadFormat, kErrorBoxCaption, pointwnd::kStopBox);
    Edit->SetFocus();
    // CanClose is written only to refuse; an accepted text leaves it as it came.
    CanClose = false;
  };
  Form.SetActiveControl(Edit);
}

TPointNameWnd::TPointNameWnd(const TNumberFormat& Format) : format_(Format) {
  BuildNumberSearch(
      *this, kCaption, "Podaj &numer punktu:", "Point", PointLabel, Point, OkBtn, CancelBtn,
      [this](const std::string& Text) {
        // The key is thrown away: it matters here only whether the text makes one. The caller
        // reads the text from Point and looks it up itself.
        std::string key;
        return FormatNumberFieldEx(Text, format_, key);
      },
      kBadFormat, false);
}

// --- TPointHistoryWnd ---------------------------------------------------------

TPointHistoryWnd::TPointHistoryWnd(const TObjList& Versions, int Decimals) {
  // Clamped again here, because the constructor can be called with any number of decimals: 8
  // becomes 6, -2 becomes 0.
  const int decimals = std::clamp(Decimals, 0, pointwnd::kMaxDecimals);
  SetCaption(kCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(496);
  SetClientHeight(282);

  // The rows are pointers into Versions, not copies, so the list must outlive the window and
  // whatever Selected returned.
  for (std::int32_t i = 0; i < Versions.Count(); ++i)
    if (const auto* version = Versions.ItemAs<TPointGClass>(i)) rows_.push_back(version);
  // Newest removal first; versions removed at the same moment keep their
  // order in the file.
  std::stable_sort(rows_.begin(), rows_.end(), [](const TPointGClass* A, const TPointGClass* B) {
    return A->Rec.Archived > B->Rec.Archived;
  });

  Viewer = Create<TViewer>(this, "Viewer");
  Viewer->SetBounds(8, 8, 480, 228);
  Viewer->SetColCount(static_cast<int>(std::size(pointwnd::kHistoryWidths)));
  Viewer->SetFixedCols(0);
  // Never fewer than two rows, because the title row is fixed and the selection needs a row below
  // it. An empty history shows one blank row.
  Viewer->SetRowCount(std::max<int>(2, static_cast<int>(rows_.size()) + 1));
  Viewer->SetFixedRows(1);
  Viewer->SetOptions(Viewer->Options() | goRowSelect);
  for (int c = 0; c < static_cast<int>(std::size(pointwnd::kHistoryWidths)); ++c)
    Viewer->SetColWidths(c, pointwnd::kHistoryWidths[c]);
  // X, Y and the feature to the right, the stabilisation centred.
  Viewer->RightText = (1u << 1) | (1u << 2) | (1u << 3);
  Viewer->CenterText = 1u << 4;
  const char* titles[] = {"Data usunięcia", "Współrzędna X", "Współrzędna Y", "Cecha", "Stab."};
  for (int c = 0; c < 5; ++c) Viewer->SetCells(c, 0, titles[c]);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const TPointRecord& rec = rows_[r]->Rec;
    const int row = static_cast<int>(r) + 1;
    Viewer->SetCells(0, row, PackedDateTimeToStr(rec.Archived, true));
    Viewer->SetCells(1, row, RealToStr(rec.X, decimals));
    Viewer->SetCells(2, row, RealToStr(rec.Y, decimals));
    Viewer->SetCells(3, row, std::to_string(rec.Feature));
    Viewer->SetCells(4, row, rec.Stabilised != 0 ? "Tak" : "Nie");
  }
  // Selects the first data row, which after the sort is the version removed last.
  Viewer->SetRow(1);

  GetBtn = Create<TButton>(this, "GetBtn");
  GetBtn->SetBounds(8, 248, 200, 25);
  GetBtn->SetCaption("&Pobierz parametry punktu");
  GetBtn->SetModalResult(mrOk);
  // Without versions the selected row is the blank one, so there is nothing to take.
  GetBtn->SetEnabled(!rows_.empty());
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetBounds(413, 248, 75, 25);
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  SetActiveControl(Viewer);
}

const TPointGClass* TPointHistoryWnd::Selected() const {
  // Row 1 is version 0 because of the title row. In an empty history the blank row also gives
  // index 0, which the size test turns into null.
  const int index = Viewer->Row() - 1;
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(index)];
}

// --- TEditPoint ---------------------------------------------------------------

TEditPoint::TEditPoint(TPointRecord& Rec, TPointsService& Service, bool EditMode, bool Serial,
                       const TEditPointOptions& Options)
    : rec_(Rec),
      service_(Service),
      decimals_(std::clamp(Options.Decimals, 0, pointwnd::kMaxDecimals)) {
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(344);
  SetClientHeight(330);

  auto label = [this](const char* Name, const char* Caption, int Left, int Top, int Width) {
    TLabel* made = Create<TLabel>(this, Name);
    made->SetBounds(Left, Top, Width, 16);
    made->SetCaption(Caption);
    return made;
  };
  auto prevEdit = [this](const char* Name, int Left, int Top, int Width) {
    TPrevEdit* made = Create<TPrevEdit>(this, Name);
    made->SetBounds(Left, Top, Width, 23);
    return made;
  };
  auto check = [this](const char* Name, const char* Caption, int Top) {
    TCheckBox* made = Create<TCheckBox>(this, Name);
    made->SetBounds(8, Top, 328, 20);
    made->SetCaption(Caption);
    return made;
  };
  auto button = [this](const char* Name, const char* Caption, int Left, int Top, int Width) {
    TButton* made = Create<TButton>(this, Name);
    made->SetBounds(Left, Top, Width, 25);
    made->SetCaption(Caption);
    return made;
  };

  // Tab order: the number and its button, the coordinates, the feature, the
  // boxes, the history, the buttons of the window.
  PointNumberLabel = label("PointNumberLabel", "&Numer punktu", 8, 8, 200);
  PointNumber = prevEdit("PointNumber", 8, 26, 200);
  PointNumberLabel->SetFocusControl(PointNumber);
  GenerateName = button("GenerateName", "&Ustal numer", 216, 25, 120);
  GenerateName->OnClick = [this](TComponent&) { GenerateNameClick(); };

  CoordLabel = label("CoordLabel", "Współrzędne punktu:", 8, 58, 200);
  WpxLabel = label("WpxLabel", "&X", 8, 82, 16);
  Wpx = prevEdit("Wpx", 28, 78, 150);
  WpxLabel->SetFocusControl(Wpx);
  WpyLabel = label("WpyLabel", "&Y", 8, 110, 16);
  Wpy = prevEdit("Wpy", 28, 106, 150);
  WpyLabel->SetFocusControl(Wpy);
  // A "," typed in a coordinate is a decimal point.
  for (TPrevEdit* edit : {Wpx, Wpy})
    edit->OnKeyPress = [](TComponent&, char32_t& Key) {
      if (Key == U',') Key = U'.';
    };
  CopyBtn = Create<TSpeedButton>(this, "CopyBtn");
  CopyBtn->SetBounds(188, 78, 70, 25);
  CopyBtn->SetCaption("Kopiuj");
  CopyBtn->SetHint("Kopiuj współrzędne do schowka");
  CopyBtn->SetShowHint(true);
  CopyBtn->OnClick = [this](TComponent&) { CopyBtnClick(); };
  PasteBtn = Create<TSpeedButton>(this, "PasteBtn");
  PasteBtn->SetBounds(188, 106, 70, 25);
  PasteBtn->SetCaption("Wklej");
  PasteBtn->SetHint("Wklej współrzędne ze schowka");
  PasteBtn->SetShowHint(true);
  PasteBtn->OnClick = [this](TComponent&) { PasteBtnClick(); };

  FeatureLabel = label("FeatureLabel", "&Cecha", 8, 142, 60);
  Feature = Create<TMyComboBox>(this, "Feature");
  Feature->SetBounds(72, 138, 186, 23);
  Feature->Width2 = 260;
  FeatureLabel->SetFocusControl(Feature);

  Stabilization = check("Stabilization", "&Stabilizacja", 170);
  Operat = check("Operat", "Przypisz aktywny &operat", 194);
  AddNext = check("AddNext", "Seryjne &dodawanie punktów", 218);
  ShowHistoryBtn = button("ShowHistoryBtn", "Pokaż &historię punktu", 8, 248, 200);
  ShowHistoryBtn->OnClick = [this](TComponent&) { ShowHistoryBtnClick(); };

  OkBtn = button("OkBtn", "OK", 8, 296, 100);
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  CancelBtn = button("CancelBtn", "Anuluj", 122, 296, 100);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetCaption("&Pomoc");
  HelpBtn->SetBounds(236, 296, 100, 25);

  // The justification a new record gets.
  justification_ = rec_.Justification;
  if (justification_ == 0) justification_ = Options.AllowJustificationChange ? Options.DefaultJustification : 7;

  TPointSerialMemory& memory = PointSerialMemory();
  // Outside serial entry the fields show the record's own coordinates, and the same texts become
  // the previous values.
  if (EditMode || !Serial) {
    AddNext->SetVisible(false);
    Wpx->SetText(RealToStr(rec_.X, decimals_));
    Wpy->SetText(RealToStr(rec_.Y, decimals_));
    Wpx->PrevText = Wpx->Text();
    Wpy->PrevText = Wpy->Text();
  } else {
    // In serial entry the whole previous text is kept as PrevText, while the field starts with the
    // marked prefix: with "5432.10" remembered and a prefix of 2, it starts as "54".
    Wpx->PrevText = memory.X;
    Wpy->PrevText = memory.Y;
    Wpx->SetText(pointwnd::FirstChars(memory.X, memory.XPrefix));
    Wpy->SetText(pointwnd::FirstChars(memory.Y, memory.YPrefix));
  }
  if (EditMode) {
    PointNumber->SetText(rec_.Number);
    PointNumber->PrevText = rec_.Number;
    Stabilization->SetChecked(rec_.Stabilised != 0);
    Feature->SetText(std::to_string(rec_.Feature));
  } else {
    // This applies to every adding window, serial or not: the number comes from the memory and not
    // from the caller's record.
    PointNumber->SetText(pointwnd::FirstChars(memory.Number, memory.NumberPrefix));
    PointNumber->PrevText = memory.Number;
    Stabilization->SetChecked(memory.Stabilization);
    AddNext->SetChecked(memory.AddNext);
    Feature->SetText(memory.Feature);
  }
  // Comes after the feature text is set, because filling the list restores the text it finds in
  // the field.
  FillFeatures();

  // The right is asked for an existing point only; a new point may be given coordinates without
  // it. The read-only fields also stop the history window from handing its values over.
  if (EditMode && !UserManager().UserHasRight(service_.Base.ClientId, kRightPointCoordinates)) {
    Wpx->SetReadOnly(true);
    Wpy->SetReadOnly(true);
    PasteBtn->SetEnabled(false);
  }
  // In an edit the user decides whether to stamp the point, and the box starts clear. For a new
  // point the box merely shows that a document is active, since AddPointDialog passes the document
  // whatever its state.
  if (EditMode) {
    Operat->SetChecked(false);
    Operat->SetEnabled(Options.OperatActive);
  } else {
    Operat->SetChecked(Options.OperatActive);
    Operat->SetEnabled(false);
  }

  // Kept apart from the record, which Check overwrites, to tell later whether the number or the
  // position was changed.
  initialNumber_ = rec_.Number;
  initialX_ = rec_.X;
  initialY_ = rec_.Y;
  // The record's own coordinates are shown only when it is not serial entry.
  coordsShown_ = EditMode || !Serial;
  // Taken after the fields are filled, because Check compares these texts: a stored 100.1234 shown
  // as 100.12 counts as untouched while the field still reads 100.12.
  initialXText_ = Wpx->Text();
  initialYText_ = Wpy->Text();

  OnDialogKey = [this](TComponent&, std::uint16_t& Key, TShiftState) { FormDialogKey(Key); };
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // Runs for OK alone, so a cancel needs no valid fields and leaves both the record and the
    // serial memory as they were.
    if (ModalResult() == mrOk && !Check()) CanClose = false;
  };
  SetActiveControl(PointNumber);
}

void FillFeatureChoices(TMyComboBox& Combo, const TDataBase& Base) {
  // Adding items selects none, but the toolkit may touch the field: keep it.
  const std::string text = Combo.Text();
  // Control classes come before the named features, and a code with both gets two entries. The
  // value of each entry is the bare code, because Check reads the field as an integer.
  if (Base.ControlClasses)
    for (std::size_t code = 0; code < kFeatureCount; ++code)
      if (const char* suffix = pointwnd::ClassSuffix((*Base.ControlClasses)[code].Class))
        Combo.AddItemValue(std::to_string(code), std::to_string(code) + suffix);
  for (std::size_t code = 0; code < kFeatureCount; ++code)
    if (!Base.FeatureNames[code].empty())
      Combo.AddItemValue(std::to_string(code), std::to_string(code) + " - " + Base.FeatureNames[code]);
  // No entry stays selected: the text put back next decides, and it may be a code that is not in
  // the list.
  Combo.SetItemIndex(-1);
  Combo.SetText(text);
}

void TEditPoint::FillFeatures() { FillFeatureChoices(*Feature, service_.Base); }

void TEditPoint::FormDialogKey(std::uint16_t& Key) {
  if (Key != VK_RETURN) return;
  TWinControl* active = ActiveControl();
  // Only the fields and boxes pass Enter on: a button keeps its own Enter,
  // and so does the feature list while it is dropped down.
  const TWinControl* fields[] = {PointNumber, Wpx, Wpy, Feature, Stabilization, Operat, AddNext};
  if (std::find(std::begin(fields), std::end(fields), active) == std::end(fields)) return;
  // The key is consumed, otherwise the Enter that moves on would also press the default OK button.
  Key = 0;
  // Enter on the stabilisation box accepts the window, so a run of points can be typed without
  // passing the boxes below it.
  if (active == Stabilization)
    OkBtn->Click();
  else
    FocusNextControl();
}

void TEditPoint::Refuse(const char* Text, TWinControl* Control) {
  MessageBox(Text, kErrorBoxCaption, pointwnd::kStopBox);
  Control->SetFocus();
}

// The tests run from the cheap ones on the text to those that ask the reservations and the base.
// The first failure is told, puts the focus on its field and ends the check with nothing written.
bool TEditPoint::Check() {
  std::string number = PointNumber->Text();
  std::string x = Wpx->Text();
  std::string y = Wpy->Text();
  // The marks come out before any test, because a ";" belongs neither to a number nor to a
  // coordinate. The lengths are stored at the end, when all has been accepted.
  const int numberPrefix = pointwnd::TakePrefixMark(number);
  const int xPrefix = pointwnd::TakePrefixMark(x);
  const int yPrefix = pointwnd::TakePrefixMark(y);

  const TNumberFormat& format = service_.Base.PointFormat;
  std::string key;
  // The key made here is used again below for the reservation and the search in the base.
  if (number.empty() || !FormatNumberFieldEx(number, format, key)) {
    Refuse(kBadFormat, PointNumber);
    return false;
  }
  // The record is filled only when every check has passed: a refused or
  // cancelled window leaves the caller's record as it was.
  TPointRecord made = rec_;
  // A coordinate whose text was not touched keeps its stored value, which
  // may have more decimals than the window shows.
  if (!(coordsShown_ && x == initialXText_) && !TryStrToReal(x, made.X)) {
    Refuse(kBadNumber, Wpx);
    return false;
  }
  // In serial entry coordsShown_ is false: the starting text is just a remembered prefix, so it is
  // parsed even when the user left it untouched.
  if (!(coordsShown_ && y == initialYText_) && !TryStrToReal(y, made.Y)) {
    Refuse(kBadNumber, Wpy);
    return false;
  }
  // A feature code indexes the tables of 100 features and classes.
  std::int32_t feature = 0;
  if (!TryStrToInt(Feature->Text(), feature) || feature < 0 || feature >= static_cast<std::int32_t>(kFeatureCount)) {
    Refuse(kBadNumber, Feature);
    return false;
  }
  // The range test above makes this narrowing lossless.
  made.Feature = static_cast<std::uint8_t>(feature);
  // A kept number is not looked up, since an edited point would find itself and be refused as
  // existing.
  if (number != initialNumber_) {
    TReservationService* reservations = service_.Base.Reservations.get();
    if (reservations != nullptr && reservations->IsReservedForOther(key, false)) {
      ShowNumberReserved(*reservations);
      PointNumber->SetFocus();
      return false;
    }
    if (service_.FindPoint(key) > 0) {
      Refuse(kExists, PointNumber);
      return false;
    }
  }
  made.Stabilised = Stabilization->Checked() ? 1 : 0;
  made.Number = TruncateCp1250(number, PointNumberLength);
  made.Justification = justification_;
  // An exact comparison works because untouched text left the stored values as they were. A moved
  // point takes NumberX and NumberY from its new position and loses the minus sign of its
  // justification: -3 becomes 3.
  if (made.X != initialX_ || made.Y != initialY_) {
    made.NumberX = made.X;
    made.NumberY = made.Y;
    made.Justification = static_cast<std::int8_t>(std::abs(made.Justification));
  }
  // The one write to the caller's record, so it gets either the whole accepted entry or nothing.
  rec_ = made;

  // Remembered when the window accepts the entry, before the caller stores the point, so a retry
  // after a refusal finds the same values here.
  TPointSerialMemory& memory = PointSerialMemory();
  memory.Number = made.Number;
  memory.X = x;
  memory.Y = y;
  memory.Feature = Feature->Text();
  memory.Stabilization = Stabilization->Checked();
  memory.AddNext = AddNext->Checked();
  // -1 means that no ";" was typed, and the prefix marked earlier stays in force for the following
  // points. A ";" at the very start gives 0 and so clears it.
  if (numberPrefix >= 0) memory.NumberPrefix = numberPrefix;
  if (xPrefix >= 0) memory.XPrefix = xPrefix;
  if (yPrefix >= 0) memory.YPrefix = yPrefix;
  return true;
}

void TEditPoint::GenerateNameClick() {
  std::string number = PointNumber->Text();
  // The mark is removed from the local copy to get a clean number; its position is not remembered
  // here.
  pointwnd::TakePrefixMark(number);
  if (number.empty()) {
    MessageBox(kNoPrecinct, "", MB_OK);
    return;
  }
  // A text ending in "-" has no running number yet: "12-" is tried as "12-1".
  if (number.back() == '-') number += "1";
  const TNumberFormat& format = service_.Base.PointFormat;
  std::string key;
  if (!FormatNumberFieldEx(number, format, key)) {
    Refuse(kBadFormat, PointNumber);
    return;
  }
  TReservationService* reservations = service_.Base.Reservations.get();
  const std::int32_t n = NumberPartToInt(key, format);
  // A positive running number is itself the first candidate. From 0 the search starts at 1.
  std::int32_t offset = n > 0 ? 0 : 1;
  try {
    // Ends at the first free key, or when the running number no longer
    // fits its field (the exception).
    for (;;) {
      // Each round builds the key from n + offset, with n unchanged: from 5, with 5 and 6 taken,
      // it tries 5, 6 and 7 and stops at 7.
      GeneratePointNumber(key, n + offset, format);
      // With a reservation service its answer alone decides; otherwise the number is free when the
      // base has no such point.
      const bool free =
          reservations != nullptr ? reservations->IsNumberAvailable(key) : service_.FindPoint(key) < 0;
      if (free) break;
      // A number whose reservation could not be checked stops the search:
      // stepping on would give away numbers that may be reserved.
      if (reservations != nullptr && reservations->CannotCheck()) {
        MessageBox(kReservationCheckFailedText, kReservationCaption, pointwnd::kStopBox);
        return;
      }
      ++offset;
    }
  } catch (const Exception& e) {
    MessageBox(e.Message(), kErrorBoxCaption, pointwnd::kStopBox);
    return;
  }
  // The search works on the key form; the field gets it back as ordinary number text.
  PointNumber->SetText(NormalizeNumberText(key));
}

// The space between the values is one of the separators PasteBtnClick splits on, so a copied pair
// can be pasted back.
void TEditPoint::CopyBtnClick() { SetClipboardText(Wpx->Text() + " " + Wpy->Text()); }

void TEditPoint::PasteBtnClick() {
  const std::string text = ClipboardText();
  std::vector<std::string> tokens;
  std::size_t at = 0;
  // At most two tokens are taken, split on spaces and tabs. From "5432,10 7412,55 120" the third
  // one is ignored.
  while (tokens.size() < 2) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string::npos) break;
    const std::size_t end = text.find_first_of(" \t", at);
    tokens.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
    if (end == std::string::npos) break;
  }
  double x = 0;
  // An unreadable first token ends the paste with both fields unchanged.
  if (tokens.empty() || !pointwnd::PastedReal(tokens[0], x)) return;
  double y = 0;
  // Both fields are set only when both tokens are numbers. "5432.1 m" counts as a single number
  // and goes on to the test below.
  if (tokens.size() > 1 && pointwnd::PastedReal(tokens[1], y)) {
    Wpx->SetText(RealToStr(x, decimals_));
    Wpy->SetText(RealToStr(y, decimals_));
    return;
  }
  // A single number goes into the coordinate that has the focus; with the focus elsewhere nothing
  // is pasted.
  if (ActiveControl() == Wpx)
    Wpx->SetText(RealToStr(x, decimals_));
  else if (ActiveControl() == Wpy)
    Wpy->SetText(RealToStr(x, decimals_));
}

void TEditPoint::ShowHistoryBtnClick() {
  std::string number = PointNumber->Text();
  pointwnd::TakePrefixMark(number);
  if (number.empty()) {
    MessageBox(kNoNumber, "", pointwnd::kStopBox);
    return;
  }
  std::string key;
  // The key is made only to test the format; the history is read with the number as typed, without
  // its mark.
  if (!FormatNumberFieldEx(number, service_.Base.PointFormat, key)) {
    Refuse(kBadFormat, PointNumber);
    return;
  }
  TObjList versions;
  bool read = false;
  {
    // The block frees the progress window as soon as the reading ends, so it does not stay on the
    // screen behind the messages or the history window.
    const auto progress = MakeForm<TProgressWnd>(kHistoryProgress, 0);
    progress->Bar->SetVisible(false);
    progress->Show();
    read = service_.ReadPointHistory(number, versions);
  }
  // A failed reading is told apart from a point without removed versions, which leaves the list
  // empty.
  if (!read) {
    MessageBox(kHistoryReadError, "", pointwnd::kStopBox);
    return;
  }
  if (versions.Count() == 0) {
    MessageBox(kNotInArchive, "", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // versions is declared before the window and so outlives it, as the window and Selected point
  // into that list.
  const auto window = MakeForm<TPointHistoryWnd>(versions, decimals_);
  window->SetCaption(std::string(TPointHistoryWnd::kCaption) + " " + number);
  // Taking a version would overwrite the coordinates, so it is refused when they are fixed by
  // AddPointDialog or read-only for the user. The button's own state is kept, because an empty
  // history has already disabled it.
  window->GetBtn->SetEnabled(window->GetBtn->Enabled() && Wpx->Enabled() && !Wpx->ReadOnly());
  if (window->ShowModal() != mrOk) return;
  const TPointGClass* chosen = window->Selected();
  if (chosen == nullptr) return;
  // Just the fields are filled: the record changes when the user presses OK and Check accepts
  // them. The number stays as it was.
  Wpx->SetText(RealToStr(chosen->Rec.X, decimals_));
  Wpy->SetText(RealToStr(chosen->Rec.Y, decimals_));
  Feature->SetText(std::to_string(chosen->Rec.Feature));
  Stabilization->SetChecked(chosen->Rec.Stabilised != 0);
}

// --- The adding dialogue --------------------------------------------------------

bool AddPointDialog(TPointRecord& Rec, bool Serial, bool FixedCoordinates, TPointsService& Service,
                    const TEditPointOptions& Options, std::uint32_t Document, std::int32_t Factor, bool& AddNext) {
  // Cleared first, so that a cancelled dialogue does not leave an old true to the caller.
  AddNext = false;
  TEditPointOptions options = Options;
  options.OperatActive = Document > 0;
  for (;;) {
    const auto window = MakeForm<TEditPoint>(Rec, Service, false, Serial, options);
    // The values stay visible but cannot be typed over or pasted over; the history button finds
    // the fields disabled too.
    if (FixedCoordinates) {
      window->Wpx->SetEnabled(false);
      window->Wpy->SetEnabled(false);
      window->PasteBtn->SetEnabled(false);
    }
    if (window->ShowModal() != mrOk) return false;
    std::string key;
    FormatNumberFieldEx(Rec.Number, Service.Base.PointFormat, key);
    TReservationService* reservations = Service.Base.Reservations.get();
    // Tested again because the window compares with the number it opened with. After a refusal
    // that is the refused number itself, which its Check would let through.
    if (reservations != nullptr && reservations->IsReservedForOther(key, false)) {
      ShowNumberReserved(*reservations);
      continue;
    }
    // The service stamps and rounds the record it is given: Rec takes it
    // only once it is stored.
    TPointRecord stored = Rec;
    TObjList conflicts;
    const int result = Service.AddPoint(stored, Document, true, &conflicts, Factor);
    if (result == kPointWritten) {
      // The caller gets the record as stored, with its rounding and stamps. The box is read here
      // while the window still exists, since each round has its own.
      Rec = stored;
      AddNext = window->AddNext->Checked();
      return true;
    }
    // Each of these refusals is told, and the loop then opens a new window on the entry left in
    // Rec.
    if (result == kPointNumberExists)
      MessageBox(TEditPoint::kExists, kErrorBoxCaption, pointwnd::kStopBox);
    else if (result == kPointNumberLocked)
      TLotsDB::ReportLocks(kPointNumberHeld, {Rec.Number}, conflicts);
    else if (result == kChangeWriteFailed)
      ShowDiskWriteFailed();
  }
}
