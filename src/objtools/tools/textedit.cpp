/*
 * Moves and turns existing texts, fractions and symbols by their handles, and replaces the wording
 * of the first two. While the stage is below 2 the tool hovers: CheckTemplate finds the handle
 * under the pointer and picks the cursor from it. From stage 2 on that handle stays fixed, and
 * UpdateTemplate applies the current entry to the template according to it. Clicks, keys and
 * entered points go to the Edit methods the text and symbol tools share. The text tool also
 * listens to its canvas for configuration changes between Attach and Detach.
 */
#include "objtools/tools/textedit.h"

#include <numbers>
#include <utility>

#include "drawing/drawparams.h"
#include "foundation/errors.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/settings/settings.h"
#include "objects/activepoints.h"
#include "objects/kinds/fraction.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "view/core/tvview.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Cursors of the handles (the program's own cursors); -1 while dragging.
constexpr std::int16_t kTextCursorMove = 1;
constexpr std::int16_t kCursorTurn = 2;
constexpr std::int16_t kCursorNoHandle = 3;
constexpr std::int16_t kCursorReference = 4;
constexpr std::int16_t kCursorDragging = -1;

// Handles of a text: inside the box and the four corners move it, the
// midpoints of the short edges turn it, the last one is the reference point.
constexpr int kTextLastMove = 5;
// The order of these numbers matters: CheckTemplate tests upper bounds only, so 1 to 5 move, 6 and
// 7 turn, and whatever is left counts as the reference point.
constexpr int kTextTurnAway = 6;  // the start edge: turned away from the pointer
constexpr int kTextTurn = 7;
constexpr int kTextReference = 8;
// Of a symbol: inside and the first two side midpoints move it, the other
// two turn it.
constexpr int kSymbolLastMove = 3;
constexpr int kSymbolTurnAway = 4;
constexpr int kSymbolTurn = 5;
// Inside the box: the pointer jumps to the anchor.
constexpr int kHandleInside = 1;

// The handle under the current entry; 0 without handles.
int HandleUnderPointer(const TEditGraphObjKrzyz& Tool) {
  const TEGraphObj* t = Tool.Template();
  if (t == nullptr || Tool.Handles == nullptr) return 0;
  const TLatchEntry& e = Tool.CurrentEntry();
  // The result is compared directly with the handle constants above, so they must follow the
  // numbering of the object's active points.
  return t->HitActivePoint(TRealPoint{e.X, e.Y}, *Tool.Handles, Tool.Params.get());
}

// The angle of the direction Anchor -> P; turned half round for the handle
// at the start of the object, so that it points away from the pointer.
float HandleAngle(const TRealPoint& Anchor, const TRealPoint& P, bool AwayFromPointer) {
  double a = static_cast<double>(ClockwiseAngle(P.X - Anchor.X, P.Y - Anchor.Y));
  if (AwayFromPointer) {
    // Half a turn may pass the full circle, so one turn is taken off again: 1.5 pi becomes 2.5 pi
    // and ends as 0.5 pi, while 0.5 pi becomes 1.5 pi and stays.
    a += kPi;
    if (a > 2.0 * kPi) a -= 2.0 * kPi;
  }
  return static_cast<float>(a);
}

std::string EditHint(const TNewGraphObjKrzyz& Tool, const char* Object, const char* Part) {
  std::string hint = std::string("Modyfikacja ") + Object + ", " + Part;
  // The snap mode matters once a drag is running, so it is left out of the hint while hovering.
  if (Tool.Stage >= 2) hint += ". " + Tool.GetLatchModeName();
  return hint;
}

}  // namespace

// --- TEditText ---------------------------------------------------------------

TEditText::TEditText(std::uint32_t Status, TKrzyzPointEvent OnPoint)
    : TEditNewText(Status, nullptr, nullptr, std::move(OnPoint)) {
  // Set after the base constructor has run, replacing the stages of a tool that draws new texts.
  // Both values are below 2, so neither counts as a drag.
  RestartStage = 1;
  Stage = 0;
}

// Covers a tool destroyed while still attached; otherwise the canvas would keep a handler pointing
// at a dead object.
TEditText::~TEditText() {
  if (cfgCanvas_ != nullptr) cfgCanvas_->RemoveCfgHandler(TConfNotify(this, &TEditText::CfgChanged));
}

void TEditText::SetTemplate(TEGraphObj* Object) { EditSetTemplate(Object); }

void TEditText::Attach() {
  EditAttach();
  TDefRealCanvas* canvas = MapView() != nullptr ? MapView()->GetCanvas() : Canvas;
  // The canvas is remembered so that the handler is later removed from the one it was added to,
  // even if the view has another by then. The null test keeps a repeated Attach from registering
  // twice.
  if (canvas != nullptr && cfgCanvas_ == nullptr) {
    canvas->AddCfgHandler(TConfNotify(this, &TEditText::CfgChanged));
    cfgCanvas_ = canvas;
  }
}

void TEditText::Detach() {
  if (cfgCanvas_ != nullptr) {
    cfgCanvas_->RemoveCfgHandler(TConfNotify(this, &TEditText::CfgChanged));
    // Cleared so that neither a second Detach nor the destructor removes the handler again.
    cfgCanvas_ = nullptr;
  }
  EditDetach();
}

void TEditText::CfgChanged(TParametryConf*) { UpdateHandles(); }

bool TEditText::AddPoint(const TLatchEntry& Entry) { return EditAddPoint(Entry); }

std::int32_t TEditText::Backspace() { return EditBackspace(); }

bool TEditText::Click(const TRealPoint& Point) { return EditClick(Point); }

std::int32_t TEditText::RightClick(TRealPoint& Point, const TPoint& ScreenPoint) {
  return EditRightClick(Point, ScreenPoint);
}

std::int32_t TEditText::KeyDown(std::int32_t Key) { return EditKeyDown(Key); }

std::string TEditText::GetHint() {
  const char* part = "";
  if (Handle >= kHandleInside && Handle <= kTextLastMove)
    part = "Położenie";
  else if (Handle == kTextTurnAway || Handle == kTextTurn)
    part = "Obrót";
  else if (Handle == kTextReference)
    part = "Odnośnik";
  return EditHint(*this, "tekstu", part);
}

bool TEditText::CheckTemplate() {
  // During a drag the handle must not be looked up again, or passing over another one would turn a
  // move into a rotation halfway.
  if (Stage >= 2) {
    Cursor = kCursorDragging;
    return true;
  }
  Handle = HandleUnderPointer(*this);
  if (Handle == 0)
    Cursor = kCursorNoHandle;
  else if (Handle <= kTextLastMove)
    Cursor = kTextCursorMove;
  else if (Handle <= kTextTurn)
    Cursor = kCursorTurn;
  else
    Cursor = kCursorReference;
  // False means the pointer is on no handle; Handle is then 0 and matches no branch of
  // UpdateTemplate.
  return Handle != 0;
}

void TEditText::UpdateTemplate() {
  // Hovering, the template is the object in the sublayer: only the working
  // copy of a drag changes.
  if (Stage < 2) return;
  TWysKatOdnNapisW* t = TextTemplate();
  if (t == nullptr) return;
  const TLatchEntry& e = CurrentEntry();
  const TRealPoint p{e.X, e.Y};
  if (Handle >= kHandleInside && Handle <= kTextLastMove) {
    // The reference point stays where it is on the map.
    t->RefOffset.X += static_cast<float>(t->Position.X - p.X);
    t->RefOffset.Y += static_cast<float>(t->Position.Y - p.Y);
    // Must follow the two offset lines, which need the old position. Moving X from 100 to 103 with
    // an offset of 5 leaves an offset of 2, so the reference point stays at 105.
    t->Position = p;
  } else if (Handle == kTextTurnAway || Handle == kTextTurn) {
    // Where an angle is not allowed, dragging a turning handle changes nothing.
    if (AngleAllowed) t->Angle = HandleAngle(t->Position, p, Handle == kTextTurnAway);
  } else if (Handle == kTextReference) {
    t->SetRefPoint(p);
  }
}

void TEditText::GetHandlePoint(TRealPoint& P) {
  const TWysKatOdnNapisW* t = TextTemplate();
  if (Handle == kHandleInside && t != nullptr)
    P = t->Position;
  else
    TEditNewText::GetHandlePoint(P);
}

void TEditText::SetText(const std::string& Text) {
  // Without a text template the call does nothing.
  if (TWysKatOdnNapisW* t = TextTemplate()) Change([&] { t->Text = UnescapeBars(Text); });
}

// --- TEditLicznikMianownik -----------------------------------------------------

void TEditLicznikMianownik::SetText(const std::string& Text) {
  auto* f = dynamic_cast<TLicznikMianownik*>(template_);
  if (f == nullptr) return;
  // The separator is searched for before the bars are unescaped, since afterwards an escaped bar
  // could no longer be told from it.
  const std::size_t bar = FindSingleBar(Text);
  Change([&] {
    if (bar == std::string::npos) {
      // Without a separator the whole input goes to the denominator, and the old upper part is
      // cleared so that it does not linger. The limit of 255 characters applies to the input
      // before unescaping.
      f->Text.clear();
      f->Denominator = UnescapeBars(FirstCharacters(Text, 255));
    } else {
      f->Text = UnescapeBars(Text.substr(0, bar));
      f->Denominator = UnescapeBars(FirstCharacters(Text.substr(bar), 255));
    }
  });
}

// --- TEditSymbol -------------------------------------------------------------

TEditSymbol::TEditSymbol(std::uint32_t Status, TKrzyzPointEvent OnPoint)
    : TEditNewSymbol(Status, nullptr, nullptr, std::move(OnPoint)) {
  // As in the text tool, both stages lie below 2, so the symbol starts out hovering.
  RestartStage = 1;
  Stage = 0;
}

void TEditSymbol::SetTemplate(TEGraphObj* Object) { EditSetTemplate(Object); }

void TEditSymbol::Attach() { EditAttach(); }

void TEditSymbol::Detach() { EditDetach(); }

bool TEditSymbol::AddPoint(const TLatchEntry& Entry) { return EditAddPoint(Entry); }

std::int32_t TEditSymbol::Backspace() { return EditBackspace(); }

bool TEditSymbol::Click(const TRealPoint& Point) { return EditClick(Point); }

std::int32_t TEditSymbol::RightClick(TRealPoint& Point, const TPoint& ScreenPoint) {
  return EditRightClick(Point, ScreenPoint);
}

std::int32_t TEditSymbol::KeyDown(std::int32_t Key) { return EditKeyDown(Key); }

std::string TEditSymbol::GetHint() {
  const char* part = "";
  if (Handle >= kHandleInside && Handle <= kSymbolLastMove)
    part = "Położenie";
  else if (Handle == kSymbolTurnAway || Handle == kSymbolTurn)
    part = "Obrót";
  return EditHint(*this, "symbolu", part);
}

bool TEditSymbol::CheckTemplate() {
  // The handle chosen while hovering is kept until the drag ends, as for texts.
  if (Stage >= 2) {
    Cursor = kCursorDragging;
    return true;
  }
  Handle = HandleUnderPointer(*this);
  if (Handle == 0)
    Cursor = kCursorNoHandle;
  else if (Handle <= kSymbolLastMove)
    Cursor = kTextCursorMove;
  else
    Cursor = kCursorTurn;
  return Handle != 0;
}

void TEditSymbol::UpdateTemplate() {
  // While hovering the template is the stored symbol itself, so it must stay untouched.
  if (Stage < 2) return;
  TWysKatSymbol* s = SymbolTemplate();
  if (s == nullptr) return;
  const TLatchEntry& e = CurrentEntry();
  const TRealPoint p{e.X, e.Y};
  // Unlike a text, a symbol has no reference offset to correct here, so the position is simply
  // replaced.
  if (Handle >= kHandleInside && Handle <= kSymbolLastMove)
    s->Position = p;
  else if ((Handle == kSymbolTurnAway || Handle == kSymbolTurn) && AngleAllowed)
    s->Angle = HandleAngle(s->Position, p, Handle == kSymbolTurnAway);
}

void TEditSymbol::GetHandlePoint(TRealPoint& P) {
  const TWysKatSymbol* s = SymbolTemplate();
  if (Handle == kHandleInside && s != nullptr)
    P = s->Position;
  else
    TEditNewSymbol::GetHandlePoint(P);
}

// --- The factory's share -----------------------------------------------------

std::unique_ptr<TEditGraphObjKrzyz> MakeTextEditTool(TEditToolKind Kind, TKrzyzPointEvent OnPoint) {
  // OnPoint is moved into the one tool that is made, and the caller owns that tool. Any other kind
  // is a programming error and raises instead of returning null.
  switch (Kind) {
    case TEditToolKind::Text:
      return std::make_unique<TEditText>(0, std::move(OnPoint));
    case TEditToolKind::Fraction:
      return std::make_unique<TEditLicznikMianownik>(0, std::move(OnPoint));
    case TEditToolKind::Symbol:
      return std::make_unique<TEditSymbol>(0, std::move(OnPoint));
    default:
      throw EInternalError("MakeTextEditTool: not a text, fraction or symbol");
  }
}
