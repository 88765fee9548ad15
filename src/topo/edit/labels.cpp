/*
 * Settles which label number an element takes when it joins an object, narrowing the choices step
 * by step. ChooseElementLabel drives the rest: it finds the label record, returns early when that
 * record leaves no choice, then reads the loaded element's class and text, gathers the dictionary
 * labels the record permits and turns them into rows. The helpers only read what they are given
 * and keep no state between calls. A row's position leads back to its number, so the window and
 * the choice must list the rows in the same order.
 */
#include "topo/edit/labels.h"

#include <algorithm>

#include "controls/ownerdrawlist.h"
#include "foundation/text/numtext.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb.h"
#include "topo/windows/attrwnd.h"

namespace {

// Widths of a row of the label window, in characters.
constexpr std::size_t kLabelCodeColumn = 4;
// Counts the code column too: code "AB" with its TAB takes 3, leaving 31 for the description.
constexpr std::size_t kLabelRowWidth = 34;

}  // namespace

bool FindLayerLabels(const TObjectDatabase& Database, std::string_view Code, std::uint16_t Layer,
                     std::uint8_t Sublayer, const TRecCodeC*& Record) {
  Record = nullptr;
  bool any = false;
  for (const TRecCodeC& r : Database.ElementLabels) {
    if (r.Code != Code) continue;
    any = true;
    if (r.Layer == Layer && r.Sublayer == Sublayer) {
      // Points into Database.ElementLabels, so it holds only while that list is left unchanged.
      Record = &r;
      break;
    }
  }
  return any;
}

std::vector<TRecCodeAttrC> ListLabelCodes(const TObjectDatabase& Database, std::string_view Code,
                                          const TRecCodeC& Record) {
  std::vector<TRecCodeAttrC> list;
  const auto first = Record.Labels.begin();
  // Count comes from the record, so it is capped to keep the search inside the Labels array.
  const auto last = first + std::min<std::size_t>(Record.Count, kLayerLabelCount);
  // A permitted number without a dictionary entry for this code drops out here, so the result can
  // be shorter than Count or empty.
  for (const TRecCodeAttrC& a : Database.Labels)
    if (a.Code == Code && std::find(first, last, a.Number) != last) list.push_back(a);
  return list;
}

bool LabelTypeOffered(TElementClass Class, std::string_view Text, std::uint8_t LabelType) {
  switch (Class) {
    case TElementClass::Symbol:
      return LabelType >= 3 && LabelType <= 5;
    case TElementClass::Text: {
      if (LabelType == 0) return true;
      double real = 0;
      std::int32_t integer = 0;
      // Only whether the text parses matters; the parsed value is dropped.
      if (LabelType == 1) return TryStrToReal(Text, real);
      return LabelType == 2 && TryStrToInt(Text, integer);
    }
    case TElementClass::Line:
      return LabelType == 1 || LabelType == 2 || LabelType == 5;
    case TElementClass::Other:
      break;
  }
  return false;
}

TLabelChoice LabelChoiceItems(bool ByCode, const std::vector<TRecCodeAttrC>& Candidates, const TRecCodeC& Record,
                              TElementClass Class, std::string_view Text) {
  TLabelChoice choice;
  if (ByCode) {
    choice.Caption += kLabelChoiceByCodeText;
    for (const TRecCodeAttrC& a : Candidates) {
      if (!LabelTypeOffered(Class, Text, a.LabelType)) continue;
      // Code "ABC" keeps its TAB, while "ABCD" fills all 4 characters and loses it.
      const std::string row = platform::TruncateCp1250(a.LabelCode + "\t", kLabelCodeColumn) + a.Description;
      choice.Items.emplace_back(platform::TruncateCp1250(row, kLabelRowWidth), a.Number);
    }
  } else {
    for (std::size_t i = 0; i < std::min<std::size_t>(Record.Count, kLayerLabelCount); ++i)
      choice.Items.emplace_back(std::to_string(Record.Labels[i]), Record.Labels[i]);
  }
  return choice;
}

bool ChooseElementLabel(TObjectDatabase& Database, const std::string& Code, std::int32_t Layer,
                        std::uint8_t& Label, bool Ask, std::uint32_t Identifier, std::uint8_t Sublayer,
                        const TLabelNeighbours& Neighbours) {
  Label = 0;
  const TRecCodeC* record = nullptr;
  // The range test must precede the cast: layer 65541 would otherwise wrap to 5 and take that
  // layer's labels.
  if (Layer < 0 || Layer > 0xFFFF ||
      !FindLayerLabels(Database, Code, static_cast<std::uint16_t>(Layer), Sublayer, record) || record == nullptr ||
      record->Count == 0)
    return true;
  // A single permitted number is taken without a look at the element, so it succeeds even when the
  // element is not loaded or its class would not suit.
  if (record->Count == 1) {
    Label = record->Labels[0];
    return true;
  }
  TElementClass elementClass = TElementClass::Other;
  std::string text;
  {
    // Class and text are copied out because the hit lasts only to the end of this block.
    TSearchHit hit;
    TSearchHitGuard guard(hit);
    Database.Catalogue().FindByRecordNumber(Layer, Identifier, hit);
    if (hit.Object == nullptr || hit.Sublayer == nullptr) return false;
    elementClass = ElementClassOf(*hit.Object);
    if (elementClass == TElementClass::Symbol || elementClass == TElementClass::Text) text = hit.Object->GetText();
  }
  const std::vector<TRecCodeAttrC> candidates = ListLabelCodes(Database, Code, *record);
  // A match by name settles the label even when Ask is set. Type 3 is left out here and can only
  // be chosen as a row.
  if (elementClass == TElementClass::Symbol)
    for (const TRecCodeAttrC& a : candidates)
      if ((a.LabelType == 4 || a.LabelType == 5) && platform::SameText(a.LabelCode, text)) {
        Label = a.Number;
        return true;
      }
  // The whole dictionary decides the mode, not the candidates: if it has entries but none suits,
  // the list stays empty and the bare numbers are not offered instead.
  const TLabelChoice choice = LabelChoiceItems(!Database.Labels.empty(), candidates, *record, elementClass, text);
  int chosen = choice.Items.empty() ? -1 : 0;
  if (Ask) {
    auto window = platform::MakeForm<TAttrWnd>();
    window->Lab->SetCaption(choice.Caption);
    for (const auto& item : choice.Items) window->List->Add(item.first, nullptr);
    // The element stands out while asked about; shown normally again, and
    // the edited object marked again, however the window ends.
    struct TMarkScope {
      TObjectDatabase& Database;
      std::int32_t Layer;
      std::uint32_t Identifier;
      const TLabelNeighbours& Neighbours;
      ~TMarkScope() {
        Database.MarkElement(kColourModeNormal, Layer, Identifier, false);
        if (Neighbours.HighlightEditedObject) Neighbours.HighlightEditedObject();
      }
    };
    Database.MarkElement(kColourModeHighlight3, Layer, Identifier, false);
    int result = platform::mrCancel;
    {
      const TMarkScope scope{Database, Layer, Identifier, Neighbours};
      result = window->ShowModal();
    }
    // Read while the window still exists; it is freed at the end of this block.
    chosen = result == platform::mrOk ? window->List->ItemIndex() : -1;
  }
  if (chosen < 0 || chosen >= static_cast<int>(choice.Items.size())) return false;
  Label = choice.Items[static_cast<std::size_t>(chosen)].second;
  return true;
}
