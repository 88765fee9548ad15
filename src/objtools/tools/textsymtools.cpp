/*
 * Turns entered points and typed values into the state of one template object, a text, a fraction
 * or a symbol. The pointer side runs through UpdateTemplate, which picks by Stage which property
 * the current point drives; the parameter side runs through setters that alter the template inside
 * Change. Both share template_, Angled and CompleteCount, so a switch that adds or removes a point
 * must also correct the count. Typing can swap the template for an object of another class, after
 * which earlier pointers to it are dead.
 */
#include "objtools/tools/textsymtools.h"

#include <utility>

#include "drawing/pen.h"
#include "foundation/geometry/realgeom.h"
#include "layers/tree/layernode.h"
#include "objects/kinds/fraction.h"
#include "objects/kinds/symbol.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/symbollib.h"
#include "objects/kinds/texts.h"

// --- The bar as control character ---------------------------------------------

std::size_t FindSingleBar(const std::string& S) {
  // Pairs are taken from the left, so an odd run ends in a single bar: "a||b|c" gives 4 and "|||"
  // gives 2. The bar found never has another bar right after it, which SetText relies on when it
  // cuts there.
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '|') continue;
    if (i + 1 < S.size() && S[i + 1] == '|') {
      ++i;  // a pair stands for one bar
      continue;
    }
    return i;
  }
  return std::string::npos;
}

std::string UnescapeBars(const std::string& S) {
  std::string out;
  out.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i)
    if (S[i] != '|' || (i + 1 < S.size() && S[i + 1] == '|')) out.push_back(S[i]);
  return out;
}

std::string EscapeBars(const std::string& S) {
  std::string out;
  out.reserve(S.size());
  // Doubling leaves only runs of even length, so FindSingleBar finds nothing in escaped text and a
  // bar added between two parts can act as the separator.
  for (char c : S) {
    out.push_back(c);
    if (c == '|') out.push_back('|');
  }
  return out;
}

std::string FirstCharacters(const std::string& S, std::size_t Count) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80) {
      // The cut falls where character Count + 1 begins, so a multi-byte character is never split:
      // "aéb" with Count 2 is cut at byte 3 and gives "aé".
      if (n == Count) return S.substr(0, i);
      ++n;
    }
  }
  return S;
}

namespace {

// The angle of the direction From -> To as the texts keep it.
float DirectionAngle(const TLatchEntry& From, const TLatchEntry& To) {
  return static_cast<float>(ClockwiseAngle(To.X - From.X, To.Y - From.Y));
}

TRealPoint XYOf(const TLatchEntry& E) { return TRealPoint{E.X, E.Y}; }

}  // namespace

// --- TEditNewTextSymbol ------------------------------------------------------

TEditNewTextSymbol::TEditNewTextSymbol(std::uint32_t Status, TEGraphObj* Template, TWarstwaOgolna* Sublayer,
                                       TKrzyzPointEvent OnPoint)
    : TEditGraphObjKrzyz(Status, Template, Sublayer, std::move(OnPoint)) {
  // Both derived constructors replace this count. Stage 2 is the one in which UpdateTemplate puts
  // the anchor at the current point, before anything is clicked.
  CompleteCount = 3;
  RestartStage = 2;
  Stage = 2;
  // A text or symbol is placed where it is pointed: the snap mode chosen
  // for lines does not follow into this tool, nor the other way round.
  OwnSnapMode = true;
}

void TEditNewTextSymbol::SetAngled(bool On) {
  // The count is changed by a step, not computed, so a repeated call with the same value must stop
  // here or the count would drift.
  if (!AngleAllowed || On == Angled) return;
  CompleteCount += On ? 1 : -1;
  Angled = On;
}

void TEditNewTextSymbol::SetAngleAllowed(bool On) {
  // This has to come before AngleAllowed is cleared: SetAngled ignores calls while angles are not
  // allowed, and the extra point would stay in the count.
  if (!On) SetAngled(false);
  AngleAllowed = On;
}

// --- TEditNewText --------------------------------------------------------------

TEditNewText::TEditNewText(std::uint32_t Status, TEGraphObj* Template, TWarstwaOgolna* Sublayer,
                           TKrzyzPointEvent OnPoint)
    : TEditNewTextSymbol(Status, Template, Sublayer, std::move(OnPoint)) {
  // The base constructor cannot reach this class's SetTemplate, so the count for the first
  // template is set here.
  UpdatePointCount();
}

// A fraction passes this cast too, as its class derives from the plain text's. The result must be
// fetched again after ReplaceTemplate.
TWysKatOdnNapisW* TEditNewText::TextTemplate() const { return dynamic_cast<TWysKatOdnNapisW*>(template_); }

std::unique_ptr<TLatchDialog> TEditNewText::CreateDialog() { return MakeNapisD(); }

void TEditNewText::UpdateTemplate() {
  TWysKatOdnNapisW* t = TextTemplate();
  if (t == nullptr) return;
  const TLatchEntry& current = CurrentEntry();
  if (Stage <= 2) {
    t->Position = XYOf(current);
    return;
  }
  // The second point is the direction when Angled is on, even if a reference point is still to
  // come; otherwise it is the reference point.
  if (Stage == 3) {
    TLatchEntry anchor;
    GetPrevEntry(anchor);
    t->Position = XYOf(anchor);
    if (Angled)
      t->Angle = DirectionAngle(anchor, current);
    else
      t->SetRefPoint(XYOf(current));
    return;
  }
  // Three points: the anchor two back, the direction point one back.
  const TLatchEntry& anchor = Entries[static_cast<std::size_t>(PointIndex >= 2 ? PointIndex - 2 : 0)];
  TLatchEntry previous;
  GetPrevEntry(previous);
  t->Position = XYOf(anchor);
  // The direction point is already entered, so the angle holds still while the pointer moves only
  // the reference point.
  if (Angled) t->Angle = DirectionAngle(anchor, previous);
  t->SetRefPoint(XYOf(current));
}

void TEditNewText::UpdatePointCount() {
  const TWysKatOdnNapisW* t = TextTemplate();
  // NoReference is a negative flag: 0 means the reference is on. With the reference and Angled
  // both on the count is 2 + 1 + 1 = 4, with neither it is 2.
  CompleteCount = 2 + (t != nullptr && t->NoReference == 0 ? 1 : 0) + (Angled ? 1 : 0);
}

void TEditNewText::SetTemplate(TEGraphObj* Object) {
  TEditNewTextSymbol::SetTemplate(Object);
  // The new template may differ from the last one in NoReference, so the old count cannot be kept.
  UpdatePointCount();
}

bool TEditNewText::CompleteObject() {
  const TWysKatOdnNapisW* t = TextTemplate();
  // In a fraction Text holds the numerator, so an empty numerator is refused here and an empty
  // denominator below.
  if (t == nullptr || t->Text.empty()) return false;
  if (const auto* f = dynamic_cast<const TLicznikMianownik*>(t); f != nullptr && f->Denominator.empty())
    return false;
  // What the layer file would cut is refused rather than stored cut.
  return t->FitsStoredLayout();
}

float TEditNewText::GetHeight() {
  const TWysKatOdnNapisW* t = TextTemplate();
  return t != nullptr ? t->Height : 0.0f;
}

void TEditNewText::SetHeight(float Height) {
  if (TWysKatOdnNapisW* t = TextTemplate()) Change([&] { t->Height = Height; });
}

float TEditNewText::GetAngle() {
  const TWysKatOdnNapisW* t = TextTemplate();
  return t != nullptr ? t->Angle : 0.0f;
}

void TEditNewText::SetAngle(float Angle) {
  if (TWysKatOdnNapisW* t = TextTemplate()) Change([&] { t->Angle = Angle; });
}

std::uint8_t TEditNewText::GetJustification() {
  const TWysKatOdnNapisW* t = TextTemplate();
  return t != nullptr ? t->GetJustyfikacja() : 7;
}

void TEditNewText::SetJustification(std::uint8_t Justification) {
  if (TWysKatOdnNapisW* t = TextTemplate()) Change([&] { t->SetJustyfikacja(Justification); });
}

bool TEditNewText::GetUnderline() {
  const TWysKatOdnNapisW* t = TextTemplate();
  return t != nullptr && t->IsUnderline();
}

void TEditNewText::SetUnderline(bool On) {
  if (TWysKatOdnNapisW* t = TextTemplate()) Change([&] { t->SetUnderline(On); });
}

bool TEditNewText::GetReference() {
  const TWysKatOdnNapisW* t = TextTemplate();
  return t != nullptr && t->NoReference == 0;
}

void TEditNewText::SetReference(bool On) {
  TWysKatOdnNapisW* t = TextTemplate();
  if (t == nullptr) return;
  Change([&] { t->NoReference = On ? 0 : 1; });
  // The count is read from NoReference, so it is refreshed only after the change.
  UpdatePointCount();
}

std::string TEditNewText::GetEditText() {
  const TWysKatOdnNapisW* t = TextTemplate();
  if (t == nullptr) return {};
  // The fraction must be tested first, since it is also a plain text. "a|b" over "c" becomes
  // "a||b|c", which SetText splits at index 4 into the same parts.
  if (const auto* f = dynamic_cast<const TLicznikMianownik*>(t))
    return EscapeBars(f->Text) + "|" + EscapeBars(f->Denominator);
  std::string text = t->IsOverline() ? std::string(1, '|') : std::string();
  return text.append(EscapeBars(t->Text));
}

void TEditNewText::ReplaceTemplate(std::unique_ptr<TWysKatOdnNapisW> Made) {
  // SetTemplate overwrites template_, so the old pointer is kept here to be freed afterwards. The
  // tool must hold a template at this point, as it is read without a check.
  TEGraphObj* old = template_;
  Made->ColourWord = old->ColourWord;
  // SetTemplate takes the old template off the screen before it goes.
  SetTemplate(Made.release());
  FreeGraphObj(old);
}

void TEditNewText::SetText(const std::string& Text) {
  TWysKatOdnNapisW* t = TextTemplate();
  if (t == nullptr) return;
  const std::size_t bar = FindSingleBar(Text);
  // In "12|5" the bar is at 2 of 4 bytes and makes a fraction; in "ab|" it is the last byte and
  // the text stays plain. Only the first single bar counts, so "|a|b" becomes an overlined "ab".
  if (bar != std::string::npos && bar != 0 && bar + 1 != Text.size()) {
    if (dynamic_cast<TLicznikMianownik*>(t) == nullptr) ReplaceTemplate(t->ConvertToClass<TLicznikMianownik>());
    // An existing fraction is reused and a plain text has just been replaced, so the cast holds in
    // both cases. The pointer t may be freed by now.
    auto* f = static_cast<TLicznikMianownik*>(TextTemplate());
    Change([&] {
      f->Text = UnescapeBars(Text.substr(0, bar));
      // The bar goes in the unescaping: at most 254 characters after it.
      f->Denominator = UnescapeBars(FirstCharacters(Text.substr(bar), 255));
    });
    return;
  }
  if (dynamic_cast<TLicznikMianownik*>(t) != nullptr) ReplaceTemplate(t->ConvertToClass<TWysKatOdnNapisW>());
  // Fetched anew, because t points to a freed object if a fraction was just converted.
  TWysKatOdnNapisW* plain = TextTemplate();
  Change([&] {
    plain->Text = UnescapeBars(Text);
    // With no single bar the position is npos, not 0, so retyping without the leading bar also
    // takes the overline off.
    plain->SetOverline(bar == 0);
  });
}

// --- TEditNewSymbol ------------------------------------------------------------

TEditNewSymbol::TEditNewSymbol(std::uint32_t Status, TEGraphObj* Template, TWarstwaOgolna* Sublayer,
                               TKrzyzPointEvent OnPoint)
    : TEditNewTextSymbol(Status, Template, Sublayer, std::move(OnPoint)) {
  // Angled starts off, so this is the count without a direction; SetAngled later adds its one to
  // it.
  CompleteCount = 2;
}

TWysKatSymbol* TEditNewSymbol::SymbolTemplate() const { return dynamic_cast<TWysKatSymbol*>(template_); }

std::unique_ptr<TLatchDialog> TEditNewSymbol::CreateDialog() {
  if (Sublayer != nullptr) Sublayer->SelectSymbols();
  return MakeSymbolD();
}

void TEditNewSymbol::UpdateTemplate() {
  TWysKatSymbol* s = SymbolTemplate();
  if (s == nullptr) return;
  const TLatchEntry& current = CurrentEntry();
  if (Stage <= 2) {
    s->Position = XYOf(current);
    return;
  }
  TLatchEntry anchor;
  GetPrevEntry(anchor);
  // The anchor is set again from the entered point, because until the click the position followed
  // the pointer.
  s->Position = XYOf(anchor);
  if (Angled) s->Angle = DirectionAngle(anchor, current);
}

bool TEditNewSymbol::CompleteObject() {
  const TWysKatSymbol* s = SymbolTemplate();
  return s != nullptr && !s->Text.empty() && s->FitsStoredLayout();
}

float TEditNewSymbol::GetHeight() {
  const TWysKatSymbol* s = SymbolTemplate();
  return s != nullptr ? s->Height : 0.0f;
}

void TEditNewSymbol::SetHeight(float Height) {
  if (TWysKatSymbol* s = SymbolTemplate()) Change([&] { s->Height = Height; });
}

float TEditNewSymbol::GetAngle() {
  const TWysKatSymbol* s = SymbolTemplate();
  return s != nullptr ? s->Angle : 0.0f;
}

void TEditNewSymbol::SetAngle(float Angle) {
  if (TWysKatSymbol* s = SymbolTemplate()) Change([&] { s->Angle = Angle; });
}

std::string TEditNewSymbol::GetSymbolName() {
  const TWysKatSymbol* s = SymbolTemplate();
  return s != nullptr ? s->Text : std::string();
}

void TEditNewSymbol::SetSymbolName(const std::string& Name) {
  TWysKatSymbol* s = SymbolTemplate();
  if (s == nullptr) return;
  // Name and symbol change in one step while the figures are hidden, so the template is not shown
  // with the name of one symbol and the drawing of another.
  Change([&] {
    s->Text = Name;
    s->Symbol = SymbolManager().GetSymbolByName(Name);
  });
}
