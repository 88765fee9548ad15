// The searches of the texts of a view's layer tree:
//
// - the marker text search: the dialog "Szukaj" asks for a text, whether it
//   may be a fragment, and optionally the catalogue, layer or sublayer to
//   search (chosen in the layer picker the program installs); every text
//   that matches, ignoring letter case (Polish letters included), gets a
//   point at its insertion point in one of the view's point markers;
// - the exact lookup (TTextSearchPattern): the first text, in the walk of
//   the tree, whose string equals a given one exactly (case and all).
//
// Both walk only the shown text sublayers (type mask 1) and offer their
// texts in list order.
//
// GUI thread only (the cancel window runs its own thread; the marker search
// polls it). The dialog owns its controls; its Node and View are not owned.
// A search does not own its marker; the exact lookup's hit follows the
// TDoSearch rules (the caller clears it).
#pragma once

#include <cstdint>
#include <string>

#include "layers/tree/searches.h"
#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TCheckBox;
class TEdit;
class TLabel;
}  // namespace platform
class TTvView;
class TViewMarkerI;
class TWarstwaOgolna;

// The type mask of the sublayers the text searches walk.
inline constexpr std::uint32_t kTextSearchMask = 1;

// "Szukaj": the text to find, whether it may be a part of a longer text,
// and the place to search (none: the whole tree). OK with an empty text
// keeps the dialog open with the focus on the text.
class TTextSearch : public platform::TForm {
 public:
  explicit TTextSearch(TTvView& View);

  platform::TEdit* WarstwaPath = nullptr;  // read-only: the chosen place
  platform::TLabel* Label1 = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // "Przeglądaj"
  platform::TCheckBox* SubSearch = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;  // OK
  platform::TBitBtn* BitBtn3 = nullptr;  // "Anuluj"
  platform::TEdit* Text = nullptr;
  platform::TLabel* Label2 = nullptr;

  // The chosen layer node (none: the whole tree) and the view whose layers
  // are offered; neither owned.
  TWarstwaOgolna* Node = nullptr;
  TTvView* View;

  // "Przeglądaj": the program's layer picker; a node chosen there becomes
  // Node and its path is shown. Cancelled: both stay.
  void BitBtn1Click();
  // OK: with an empty text the dialog stays open and the text is focused.
  void BitBtn2Click();
};

// Adds a point to ViewMarker at the insertion point of every text equal to
// Pattern, or containing it when Fragment is set, both upper-cased with
// the Polish letters. Never takes a hit, so every shown text sublayer is
// visited. With Cancel set, the user's cancel raises ECanceled; the points
// added until then stay.
class TTextSearchS : public TSubSetSearch {
 public:
  TTextSearchS(const std::string& Text, bool Fragment, TViewMarkerI* ViewMarker);

  std::string Pattern;       // upper-cased
  TViewMarkerI* ViewMarker;  // not owned
  bool Fragment;

  // The node's text walk: its texts one by one in list order.
  void Search(TWarstwaOgolna& Node, TSearchHit& Hit) override;
  // Marks Obj when its text matches; always false.
  bool Accept(TEGraphObj* Obj) override;

 private:
  std::uint32_t offered_ = 0;  // texts offered since the last poll
};

// The first text whose string equals Pattern exactly: within a sublayer the
// first in list order, over the tree the sublayer met first in the walk.
class TTextSearchPattern : public TSubSetSearch {
 public:
  explicit TTextSearchPattern(const std::string& Text);

  std::string Pattern;

  // Once a text is found the rest of the walk is skipped.
  bool Check(TWarstwaOgolna& Node) override;
  // The node's text walk, as TTextSearchS.
  void Search(TWarstwaOgolna& Node, TSearchHit& Hit) override;
  bool Accept(TEGraphObj* Obj) override;
};

// Runs Search over Node, or over View's whole tree when Node is none. A
// cancel (ECanceled) ends the walk quietly.
void RunTextSearch(TTvView& View, TWarstwaOgolna* Node, TTextSearchS& Search);

// "Szukaj": the user types a text and may choose a place in the tree. On
// OK, Marker is cleared and gets a point at every matching text; true (also
// when the user cancelled the search: the points found until then stay).
// Cancelled dialog: false, Marker as it was.
bool SearchTextIntoMarker(TTvView& View, TViewMarkerI& Marker);
