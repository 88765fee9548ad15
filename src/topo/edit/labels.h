// The label number an element gets when it joins an object: from the code's
// element-label records ("KODPOCZ.TXT") for the element's layer and
// sublayer, from a symbol's name, or asked in "Kody atrybutów" (TAttrWnd)
// among the code's labels ("KODATR.TXT") that suit the element's class.
//
// GUI thread only (layer tree, window, view). Nothing here owns the
// database, its dictionaries or the elements; the window is made and freed
// within ChooseElementLabel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "topo/edit/elementclass.h"
#include "topo/store/dictlines.h"

class TObjectDatabase;

inline constexpr char kLabelChoiceText[] = "Wybierz nr atrybutu";
inline constexpr char kLabelChoiceByCodeText[] = " na podstawie kodu atrybutu";

// True when Code has any element-label record; Record is then the first
// record of Code, Layer and Sublayer in dictionary order, or null.
bool FindLayerLabels(const TObjectDatabase& Database, std::string_view Code, std::uint16_t Layer,
                     std::uint8_t Sublayer, const TRecCodeC*& Record);
// The label records of Code whose numbers Record permits, in dictionary
// order.
std::vector<TRecCodeAttrC> ListLabelCodes(const TObjectDatabase& Database, std::string_view Code,
                                          const TRecCodeC& Record);

// Whether an element of Class (with Text, for a text) may carry a label of
// LabelType: a symbol 3, 4, 5; a text 0, and 1 when Text reads as a real, 2
// when it reads as an integer; a line 1, 2, 5; anything else none.
bool LabelTypeOffered(TElementClass Class, std::string_view Text, std::uint8_t LabelType);

// What the label window offers: its text label and its rows (text, the
// label number it carries).
struct TLabelChoice {
  std::string Caption = kLabelChoiceText;
  std::vector<std::pair<std::string, std::uint8_t>> Items;
};
// With a label dictionary (ByCode): the caption gains " na podstawie kodu
// atrybutu" and there is a row per candidate whose type Class is offered,
// the label code and a TAB cut to 4 characters, then the description, the
// whole cut to 34 characters. Without: a row per permitted number of Record,
// its decimal text.
TLabelChoice LabelChoiceItems(bool ByCode, const std::vector<TRecCodeAttrC>& Candidates, const TRecCodeC& Record,
                              TElementClass Class, std::string_view Text);

struct TLabelNeighbours {
  // Marks the edited object again after the window closed; empty: nothing.
  std::function<void()> HighlightEditedObject;
};

// The label number of element (Layer, Identifier) on Sublayer joining an
// object of Code. True with Label := 0 when the code has no element-label
// record for the layer and sublayer or it permits none, with the one number
// it permits, with the number of a type-4 or type-5 candidate whose label
// code is a symbol's name in any letter case, or with the row chosen in the
// label window. Ask: the element is highlighted (highlight 3) while the
// window is shown modally; else the first row is taken. False when the
// element is not loaded, the window is cancelled or has no row chosen (an
// empty list included); Label is then 0.
bool ChooseElementLabel(TObjectDatabase& Database, const std::string& Code, std::int32_t Layer,
                        std::uint8_t& Label, bool Ask, std::uint32_t Identifier, std::uint8_t Sublayer,
                        const TLabelNeighbours& Neighbours = {});
