// The marker text search with its dialog "Szukaj", and the exact lookup of a
// text by its string.
#include "view/markers/textsearch.h"

#include <memory>
#include <string>

#include "foundation/errors.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layernode.h"
#include "objects/grobj.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"

using namespace platform;

namespace {

constexpr std::uint32_t kCancelDelay = 2000;
constexpr char kCancelCaption[] = "Wyszukiwanie tekstu";
// How many texts the marker search offers between two polls of the cancel
// window (a poll reads the clock; a sublayer may hold many texts).
constexpr std::uint32_t kPollEvery = 256;

// Serves as both point and tolerance of the two searches below: their Accept methods decide by the
// text alone, so position plays no part.
const TRealPoint kNoPoint{0, 0};

}  // namespace

// --- TTextSearch ---------------------------------------------------------------

TTextSearch::TTextSearch(TTvView& View) : View(&View) {
  SetName("TextSearch");
  SetCaption("Szukaj");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(337);
  SetClientHeight(157);

  // Made in the order of the screen, which is the Tab order.
  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetBounds(8, 8, 230, 14);
  Label1->SetCaption("Katalog\\Warstwa\\Podwarstwa :");
  WarstwaPath = Create<TEdit>(this, "WarstwaPath");
  WarstwaPath->SetBounds(8, 24, 230, 21);
  WarstwaPath->SetReadOnly(true);
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetBounds(246, 22, 83, 25);
  BitBtn1->SetCaption("&Przeglądaj");
  BitBtn1->OnClick = [this](TComponent&) { BitBtn1Click(); };

  Label2 = Create<TLabel>(this, "Label2");
  Label2->SetBounds(8, 56, 230, 14);
  Label2->SetCaption("&Tekst");
  Text = Create<TEdit>(this, "Text");
  Text->SetBounds(8, 72, 230, 21);
  Label2->SetFocusControl(Text);
  SubSearch = Create<TCheckBox>(this, "SubSearch");
  SubSearch->SetBounds(8, 100, 230, 17);
  SubSearch->SetCaption("&Jako fragment");

  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::OK);
  BitBtn2->SetBounds(156, 126, 83, 25);
  BitBtn2->OnClick = [this](TComponent&) { BitBtn2Click(); };
  BitBtn3 = Create<TBitBtn>(this, "BitBtn3");
  BitBtn3->SetKind(TBitBtnKind::Cancel);
  BitBtn3->SetCaption("Anuluj");
  BitBtn3->SetBounds(246, 126, 83, 25);

  SetActiveControl(Text);
}

// Node and the path shown change together, and only after a node was really chosen; a browse that
// is given up leaves both as they were.
void TTextSearch::BitBtn1Click() {
  TWarstwaOgolna* chosen = Node;
  std::string path;
  if (!ViewServices().BrowseLayerNode(*View, chosen, path) || chosen == nullptr) return;
  Node = chosen;
  WarstwaPath->SetText(path);
}

// Refuses OK while the text is empty. In fragment mode an empty pattern is found in every string,
// so each non-empty text would be marked. Only emptiness is tested: a single space passes.
void TTextSearch::BitBtn2Click() {
  if (!Text->Text().empty()) return;
  // Nothing to look for: the dialog stays open.
  SetModalResult(mrNone);
  Text->SetFocus();
}

// --- TTextSearchS --------------------------------------------------------------

TTextSearchS::TTextSearchS(const std::string& Text, bool Fragment, TViewMarkerI* ViewMarker)
    : TSubSetSearch(kNoPoint, kNoPoint, kTextSearchMask),
      Pattern(platform::UpperCase(Text)),
      ViewMarker(ViewMarker),
      Fragment(Fragment) {}

void TTextSearchS::Search(TWarstwaOgolna& Node, TSearchHit& Hit) { Node.SearchFirst(*this, Hit); }

// Marks matches as a side effect and always answers false, so no text counts as the hit and the
// walk goes on to the next one. Both sides are upper-cased: "dr" as a fragment matches "Droga 5",
// but without Fragment only a text equal to "dr" in either case.
bool TTextSearchS::Accept(TEGraphObj* Obj) {
  // The counter is a member, so it runs on from one sublayer to the next: 255 offers pass without
  // a poll, the 256th resets it and polls. A cancel leaves here as ECanceled, which RunTextSearch
  // catches.
  if (Cancel != nullptr && ++offered_ >= kPollEvery) {
    offered_ = 0;
    Cancel->CheckCanceled();
  }
  const std::string text = platform::UpperCase(Obj->GetText());
  if (text.empty()) return false;
  if (text == Pattern || (Fragment && text.find(Pattern) != std::string::npos)) {
    const TRealPoint at = Obj->GetStartPoint();
    if (ViewMarker != nullptr) ViewMarker->AddPoint(at.X, at.Y);
  }
  return false;
}

// --- TTextSearchPattern --------------------------------------------------------

TTextSearchPattern::TTextSearchPattern(const std::string& Text)
    : TSubSetSearch(kNoPoint, kNoPoint, kTextSearchMask), Pattern(Text) {}

// Once there is a hit, every further node is turned away, which keeps the hit of the sublayer met
// first.
bool TTextSearchPattern::Check(TWarstwaOgolna& Node) {
  if (Found()) return false;
  return TSubSetSearch::Check(Node);
}

void TTextSearchPattern::Search(TWarstwaOgolna& Node, TSearchHit& Hit) { Node.SearchFirst(*this, Hit); }

// Compares exactly, without the upper-casing of the marker search; answering true makes the object
// the hit.
bool TTextSearchPattern::Accept(TEGraphObj* Obj) { return Obj->GetText() == Pattern; }

// --- The marker search ---------------------------------------------------------

void RunTextSearch(TTvView& View, TWarstwaOgolna* Node, TTextSearchS& Search) {
  // Without a Node the whole view is walked, otherwise only that branch. Errors other than a
  // cancel pass on to the caller.
  try {
    if (Node == nullptr)
      View.WalkWarstwy(Search);
    else
      Search.Check(*Node);
  } catch (const ECanceled&) {
    // The user stopped the search: the points found so far stay.
  }
}

// The marker is cleared only after OK, so leaving the dialog keeps its old points. True means the
// search was started, even if it matched nothing or was cancelled.
bool SearchTextIntoMarker(TTvView& View, TViewMarkerI& Marker) {
  const auto dialog = MakeForm<TTextSearch>(View);
  if (dialog->ShowModal() != mrOk) return false;
  Marker.Clear();
  TTextSearchS search(dialog->Text->Text(), dialog->SubSearch->Checked(), &Marker);
  TCancel cancel(kCancelDelay, kCancelCaption);
  search.Cancel = &cancel;
  RunTextSearch(View, dialog->Node, search);
  // The cancel window is a local destroyed before the search object, so the pointer to it is
  // dropped first.
  search.Cancel = nullptr;
  return true;
}
