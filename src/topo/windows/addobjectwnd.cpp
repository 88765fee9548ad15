/*
 * Provides the picker used to add or modify an object and a list for choosing one of several
 * sub-objects with a live preview on the map. The first extends the object picker with a check box
 * whose value is kept for the program run. The second reads the selected candidate into the
 * manager's sub-element list under a preview colour. Before another candidate is shown, and on
 * closing or destruction, it removes those entries and repaints their elements. The index shown_
 * ties the painted preview to its candidate.
 */
#include "topo/windows/addobjectwnd.h"

#include <algorithm>
#include <utility>

#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace addobjectwnd {

constexpr std::size_t kCodeColumn = 12;
constexpr std::size_t kRowLength = 36;

}  // namespace addobjectwnd

// Returns a reference to a single static, so FormCloseQuery stores the new value by assigning to
// the call.
bool& LastModifyDescr() {
  static bool last = false;
  return last;
}

// --- TAddObjectWnd -------------------------------------------------------------------------

TAddObjectWnd::TAddObjectWnd(TObjects& Objects) : TActiveObjectWnd(Objects, true, false, false) {
  SetCaption(kAddObjectCaption);
  // The check box row adds 26: the height goes from 170 to 196 and the buttons from 138 to 164.
  SetClientHeight(196);
  ModifyDescr = Create<TCheckBox>(this, "ModifyDescr");
  ModifyDescr->SetBounds(8, 134, 312, 20);
  ModifyDescr->SetCaption("&Modyfikacja części opisowej obiektu");
  ModifyDescr->SetChecked(LastModifyDescr());
  // A hidden box still holds its checked state, so an OK with the box hidden writes back the value
  // it was given here.
  ModifyDescr->SetVisible(false);
  for (TButton* button : std::initializer_list<TButton*>{OkBtn, CancelBtn, HelpBtn}) button->SetTop(164);
}

bool TAddObjectWnd::FormCloseQuery() {
  // A refused close returns before the remembered value is touched.
  if (!TActiveObjectWnd::FormCloseQuery()) return false;
  LastModifyDescr() = ModifyDescr->Checked();
  return true;
}

// --- TAddSubObjectWnd ----------------------------------------------------------------------

std::string SubObjectRowText(const TObjectRecord& Record) {
  // Code "DR" with identifier "15" gives "DR 15". A code of 12 or more characters uses up the
  // whole column, and the blank is cut off with the rest.
  const std::string code = TruncateCp1250(Record.Code + " ", addobjectwnd::kCodeColumn);
  return TruncateCp1250(code + Record.Identifier, addobjectwnd::kRowLength);
}

TAddSubObjectWnd::TAddSubObjectWnd(TObjectDatabase& Database, std::vector<TRecObjC> Candidates, bool AddMode)
    : database_(Database),
      candidates_(std::move(Candidates)),
      previewColour_(AddMode ? kColourModeHighlight2 : kColourModeHighlight3) {
  SetName("AddSubObjectWnd");
  SetCaption(kAddSubObjectCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(296);
  SetClientHeight(234);

  ListBox = Create<TListBox>(this, "ListBox");
  ListBox->SetBounds(8, 8, 280, 182);
  // Rows are added in the order of candidates_, so a row's index is also the candidate's index.
  // Sorting the list or changing the vector later would break ShowCandidate and ChosenObject.
  for (const TRecObjC& candidate : candidates_) ListBox->Items().Add(SubObjectRowText(candidate.Record));
  ListBox->OnClick = [this](TComponent&) { ListBoxClick(); };
  ListBox->OnDblClick = [this](TComponent&) { ListBoxDblClick(); };

  OkBtn = Create<TBitBtn>(this, "OkBtn");
  OkBtn->SetKind(TBitBtnKind::OK);
  OkBtn->SetBounds(64, 200, 80, 27);
  OkBtn->SetDefault(true);
  CancelBtn = Create<TBitBtn>(this, "CancelBtn");
  CancelBtn->SetKind(TBitBtnKind::Cancel);
  CancelBtn->SetBounds(152, 200, 80, 27);
  OnClose = [this](TComponent&, TCloseAction&) { FormClose(); };
  SetActiveControl(ListBox);

  if (!candidates_.empty()) {
    // The first candidate is shown by a direct call, so the preview does not depend on a click
    // event.
    ListBox->SetItemIndex(0);
    ShowCandidate();
  }
}

TAddSubObjectWnd::~TAddSubObjectWnd() {
  // A window closed without its close handler (an answer that ends the
  // modal loop at once, an exception) leaves nothing painted either.
  HidePreview();
}

void TAddSubObjectWnd::HidePreview() {
  // Makes repeated calls harmless: after the close handler has run, the destructor finds -1 and
  // does nothing.
  if (shown_ < 0) return;
  const std::int32_t number = candidates_[static_cast<std::size_t>(shown_)].ObjectNumber;
  shown_ = -1;
  TObjects& objects = database_.Owner();
  std::vector<std::pair<std::int32_t, std::uint32_t>> previewed;
  // Both the number and the preview colour must match, so entries of the same sub-object held in
  // another colour stay. Layer and identifier are copied out because erasing an entry frees it.
  std::erase_if(objects.SubElements, [&](const std::unique_ptr<TSubElement>& e) {
    if (e->SubObject != number || e->ColourMode != previewColour_) return false;
    previewed.emplace_back(e->Layer, e->Identifier);
    return true;
  });
  for (const auto& element : previewed) {
    const std::int32_t layer = element.first;
    const std::uint32_t identifier = element.second;
    std::uint32_t colour = kColourModeNormal;
    const auto other = std::find_if(objects.SubElements.begin(), objects.SubElements.end(), [&](const auto& e) {
      return e->Layer == layer && e->Identifier == identifier;
    });
    // Decided after the erase, so a preview entry cannot be taken for another entry of the
    // element. A remaining entry's colour wins, then highlight 1 for a part of the shown object
    // that is not a sub-object, then normal.
    if (other != objects.SubElements.end()) {
      colour = (*other)->ColourMode;
    } else if (std::any_of(objects.ShownParts.begin(), objects.ShownParts.end(), [&](const auto& p) {
                 return !p->IsSubObject() && p->Layer == layer && p->Identifier == identifier;
               })) {
      colour = kColourModeHighlight1;
    }
    database_.MarkElement(colour, layer, identifier, false);
  }
}

void TAddSubObjectWnd::ShowCandidate() {
  // Must run while shown_ still names the old candidate, since its number finds the entries to
  // remove. If no row is chosen, the map is left without a preview.
  HidePreview();
  const int index = ListBox->ItemIndex();
  if (index < 0 || index >= static_cast<int>(candidates_.size())) return;
  // Set before the read, so if ReadObject throws partway, a later HidePreview can still remove
  // what was added.
  shown_ = index;
  const std::int32_t number = candidates_[static_cast<std::size_t>(index)].ObjectNumber;
  // Read below no top: the elements join the sub-element list under the
  // candidate's number with the preview colour as their tag.
  database_.ReadObject(number, previewColour_, number, 0, false);
}

void TAddSubObjectWnd::ListBoxClick() {
  // A click on the row already shown would otherwise remove the same preview and read it again.
  if (ListBox->ItemIndex() != shown_) ShowCandidate();
}

void TAddSubObjectWnd::ListBoxDblClick() {
  if (ListBox->ItemIndex() >= 0) SetModalResult(mrOk);
}

void TAddSubObjectWnd::FormClose() { HidePreview(); }

std::int32_t TAddSubObjectWnd::ChosenObject() const {
  // Uses the list's row and not shown_, because closing has already reset shown_ to -1 by the time
  // the caller asks.
  const int index = ListBox->ItemIndex();
  if (index < 0 || index >= static_cast<int>(candidates_.size())) return -1;
  return candidates_[static_cast<std::size_t>(index)].ObjectNumber;
}
