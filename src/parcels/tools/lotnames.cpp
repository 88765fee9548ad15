/*
 * Runs the toolbar actions that add, move, delete and clear extra parcel and contour numbers,
 * which are held only in memory. The Start methods give the view a picking tool whose callbacks
 * return here with the clicked point. An insertion searches BaseList, a move or deletion searches
 * EditedGroups, and a remembered group is checked against the view's current bases before it is
 * read. A move passes the placement through held_, so it has one owner at a time: its group's list
 * or the tool object. Lists change under the group's lock, and drawing follows outside it.
 * Callbacks test a weak pointer to alive_, because the view's tool can outlast this object.
 */
#include "parcels/tools/lotnames.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/services/lotmodel.h"
#include "controls/toolbars/toolbarbutton.h"
#include "drawing/realcanvas.h"
#include "foundation/containers/list.h"
#include "foundation/containers/objlist.h"
#include "objects/libraries/styledcanvas.h"
#include "parcels/editor/editview.h"
#include "parcels/tools/lotnumtools.h"
#include "parcels/windows/textpalette.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dragframe.h"
#include "shell/config/config.h"
#include "shell/document/nmdichild.h"
#include "view/tools/pointtools.h"
#include "view/tools/texttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotnames {

using namespace platform;

constexpr char kAddPrompt[] =
    "Wskaż numer lub punkt należący do działki lub konturu w miejscu gdzie ma zostać wstawiony dodatkowy numer";
// Two sentences split by a bar: the first asks for the number to pick up, the second for its new
// place.
constexpr char kMovePrompt[] =
    "Wskaż numer lub punkt wewnętrzny działki (konturu), którą chcesz modyfikować|Wskaż nowe miejsce położenia "
    "chwyconego numeru działki, konturu lub punktu wewnętrznego działki (konturu)";
constexpr char kDeletePrompt[] = "Wskaż numer działki lub konturu, który chcesz usunąć";
constexpr char kSelectCaption[] = "Wybierz bazy do wyszukiwań";

// Wide enough for the caption in the window manager's title.
constexpr int kWidth = 340;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 25;
constexpr int kListHeight = 160;

// AddNumberAt and FindNumber both ask this, so a group whose own numbers are hidden takes no new
// number and gives none up.
bool NumbersShown(const TLotsDB& Group) { return Group.Option(TLotsDBI::kLotNumbers); }

}  // namespace lotnames

// Built afresh from the view at each call, which is why HasGroup can use it to test an old
// pointer. Entries without a group are left out, so no Group in the result is null.
std::vector<TNamedBase> ViewBases(TNTvView& View) {
  std::vector<TNamedBase> bases;
  if (TLotsDB* main = View.MainGroup()) bases.push_back({main, main->Name});
  for (const TExtraLotsDB& extra : View.ExtraBases())
    if (extra.Group != nullptr) bases.push_back({extra.Group, extra.Name});
  for (const TExtraLotsDB& contour : View.ContourBases())
    if (contour.Group != nullptr) bases.push_back({contour.Group, contour.Name});
  return bases;
}

// --- The choice of bases --------------------------------------------------------------------------

TSelectBaseWnd::TSelectBaseWnd(TNTvView& View, std::optional<std::vector<TLotsDB*>>& BaseList)
    : bases_(ViewBases(View)), baseList_(BaseList) {
  using namespace lotnames;
  SetName("SelectBaseWnd");
  SetCaption(kSelectCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);
  // Filled before the ticks are set below, so the first use opens with each line ticked.
  if (!baseList_) {
    baseList_.emplace();
    for (const TNamedBase& base : bases_) baseList_->push_back(base.Group);
  }
  List = Create<TListBox>(this, "List");
  List->SetBounds(kMargin, kMargin, kWidth - 2 * kMargin, kListHeight);
  List->SetCheckable(true);
  // Lines go in following bases_, so a line's index is also the index of its base. FormClose
  // depends on this when it reads the ticks.
  for (const TNamedBase& base : bases_) {
    const int at = List->Items().Add(base.Name);
    const bool chosen = std::find(baseList_->begin(), baseList_->end(), base.Group) != baseList_->end();
    List->SetChecked(at, chosen);
  }
  // A view without bases gives an empty list, which has no line to select.
  if (List->Items().Count() > 0) List->SetItemIndex(0);
  // The buttons start at 8 + 160 + 10 = 178, and the client height set below comes to 178 + 25 + 8
  // = 211.
  const int top = kMargin + kListHeight + 10;
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(kMargin, top, kButtonWidth, kButtonHeight);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetCaption("Anuluj");
  // The left edge is 340 - 8 - 85 = 247, so the button ends at 332, level with the right edge of
  // the list.
  BitBtn2->SetBounds(kWidth - kMargin - kButtonWidth, top, kButtonWidth, kButtonHeight);
  SetClientHeight(top + kButtonHeight + kMargin);
  SetActiveControl(List);
  OnClose = [this](TComponent&, TCloseAction&) { FormClose(); };
}

void TSelectBaseWnd::FormClose() {
  if (ModalResult() != platform::mrOk) return;
  // The list is rebuilt from the ticks alone. OK with nothing ticked leaves it made but empty,
  // which is not the same as not made: EnsureBaseList will not refill it, and insertions then find
  // no parcel.
  baseList_->clear();
  // The smaller count keeps both the line index and the index into bases_ in range.
  const int count = std::min<int>(List->Items().Count(), static_cast<int>(bases_.size()));
  for (int i = 0; i < count; ++i)
    if (List->Checked(i)) baseList_->push_back(bases_[static_cast<std::size_t>(i)].Group);
}

// --- The tool object ------------------------------------------------------------------------------

TLNTObject::TLNTObject(TNTvView& View) : view_(View) {
  // Here the button follows the view's flag; in ButtonToggled the flag follows the button.
  if (TCadastralToolsI* tools = view_.ActiveTools())
    if (TToolbarButton* show = tools->LotNameButton(5)) show->SetDown(view_.InsertedNumbersShown());
  UpdateButtons();
}

TLNTObject::~TLNTObject() {
  // The group is still alive at this point, so the number can go home. Its old index is clamped
  // because the list may have shrunk meanwhile: index 5 in a list of 3 becomes 3, the end.
  if (held_ && HeldGroup != nullptr) {
    TObjList& list = HeldGroup->InsertedNumbers();
    std::unique_lock lock(HeldGroup->Lock());
    list.Insert(std::clamp<std::int32_t>(HeldIndex, 0, list.Count()), held_.release());
  }
}

void TLNTObject::UpdateButtons() {
  TCadastralToolsI* tools = view_.ActiveTools();
  if (tools == nullptr) return;
  // A button the toolbar does not have counts as one that is up.
  auto down = [](const TToolbarButton* b) { return b != nullptr && b->Down(); };
  // Either number display is enough, but the view must show inserted numbers as well. With both
  // displays up, the three buttons go off whatever the view's flag says.
  const bool on = (down(tools->LotButton(2)) || down(tools->LandButton(2))) && view_.InsertedNumbersShown();
  for (int i = 1; i <= 3; ++i)
    if (TToolbarButton* b = tools->LotNameButton(i)) b->SetEnabled(on);
}

// Compares addresses and reads nothing through Group, so a pointer kept from an earlier click can
// be tested here before it is used.
bool TLNTObject::HasGroup(const TLotsDB* Group) {
  if (Group == nullptr) return false;
  for (const TNamedBase& base : ViewBases(view_))
    if (base.Group == Group) return true;
  return false;
}

void TLNTObject::EnsureBaseList() {
  // A list made earlier is kept as it is, even when it is empty.
  if (BaseList) return;
  BaseList.emplace();
  for (const TNamedBase& base : ViewBases(view_)) {
    BaseList->push_back(base.Group);
    EditedGroups.push_back(base.Group);
  }
}

// --- Drawing --------------------------------------------------------------------------------------

std::uint32_t TLNTObject::ColourOf(const TLotsDB& Group, const TMLotP& N) const {
  return Group.Colours().GetColor(N.Colour);
}

// Painting a number again in this colour is how PickNumber and DeleteNumberAt rub it out without
// waiting for a redraw.
std::uint32_t TLNTObject::Background(TLotsDB& Group) const { return MakeEditView(Group)->BackgroundColour(); }

void TLNTObject::Draw(TLotsDB& Group, const TMLotP& N, std::uint32_t Colour) {
  // The canvas object below works on this adapter, so the adapter is declared first and destroyed
  // last.
  std::unique_ptr<TEditViewI> view = MakeEditView(Group);
  const TEditCanvas drawing(*view);
  TRealCanvas* canvas = drawing.Canvas();
  if (canvas == nullptr) return;
  const TConfig& s = Group.Settings();
  // The byte is read as signed because its sign carries the leader: PlaceNumber stores the
  // alignment negated when there is one. A stored 254 reads as -2 and also switches the underline
  // on in the call below.
  const auto justification = static_cast<std::int8_t>(N.Justification);
  const TScaleAnchors& factors = Group.Kind() == kLotsContours ? s.ContourNumberFactors : s.ParcelNumberFactors;
  // Right and Bottom are the leader's end, Left and Top the place of the text; the two points are
  // equal for a number placed without a leader.
  TNTvView::PaintLotNumber(*canvas, Group, false, N.Position.Right, N.Position.Bottom, N.Position.Left,
                           N.Position.Top, N.Number, Colour, s.ParcelNumberHeight, justification,
                           justification < 0 ? 1 : 0, Group.Italic(kItalicLotNumbers) ? 1 : 0, factors);
}

// --- Inserting ------------------------------------------------------------------------------------

void TLNTObject::StartAddNumber(TToolbarButton& Button) {
  if (!Button.Down()) {
    view_.ResetKrzyz();
    return;
  }
  // AddNumberAt finds nothing without a base list, so the list has to exist before the first
  // click.
  EnsureBaseList();
  TWskKoloPunktKrzyz* tool = view_.StartWskKoloPunktKrzyz(
      0,
      [this, alive = std::weak_ptr<int>(alive_)](TKrzyz* Sender) {
        if (alive.expired()) return false;
        auto& pick = static_cast<TWskKoloPunktKrzyz&>(*Sender);
        // The pick holds map coordinates, but the popup needs a screen position, so the cursor is
        // read at the click.
        const platform::TGdiPoint screen = platform::CursorPos();
        AddNumberAt(TRealPoint{pick.X, pick.Y}, pick.GetCelownikSize(), screen.X, screen.Y);
        return false;
      },
      lotnames::kAddPrompt);
  tool->Button = &Button;
}

int TLNTObject::AddNumberAt(const TRealPoint& P, const TRealPoint& Step, int ScreenX, int ScreenY) {
  // Emptied first, so that a click which finds nothing leaves no candidates or menu lines from the
  // click before.
  Candidates.clear();
  AddPosition = P;
  TNMDIChild* window = dynamic_cast<TNMDIChild*>(&view_.Document());
  platform::TPopupMenu* popup = window != nullptr ? window->NamesPopup : nullptr;
  if (popup != nullptr) popup->Items().Clear();
  if (!BaseList) return 0;
  struct TFound {
    TLotsDB* Group;
    std::int32_t Index;
    std::string Number;
  };
  std::vector<TFound> found;
  for (TLotsDB* group : *BaseList) {
    // HasGroup must come first: BaseList may still name a group the view has dropped, and
    // NumbersShown reads through the pointer.
    if (!HasGroup(group) || !lotnames::NumbersShown(*group)) continue;
    TLotRecord record;
    TMLot* lot = nullptr;
    if (!group->LotAtPosition(P, Step, record, lot) || lot == nullptr) continue;
    // The index is remembered rather than the pointer, so that a later menu choice can look the
    // parcel up again. A parcel outside the loaded list is skipped.
    const std::int32_t index = group->LoadedLots()->IndexOf(lot);
    if (index < 0) continue;
    found.push_back({group, index, lot->Number});
    Candidates.push_back(group);
  }
  if (found.size() == 1) {
    InsertNumber(*found[0].Group, *found[0].Group->LoadedLots()->ItemAs<TMLot>(found[0].Index));
  } else if (found.size() > 1 && popup != nullptr) {
    std::weak_ptr<int> alive = alive_;
    for (const TFound& f : found) {
      platform::TMenuItem* item = popup->Items().Add(f.Number);
      // Copied into the menu item, since another click may have changed AddPosition before the
      // user chooses.
      const TRealPoint at = P;
      item->OnClick = [this, alive, f, at](platform::TComponent&) {
        // The choice comes later: the object, the group and the parcel must
        // still be what they were.
        if (alive.expired() || !HasGroup(f.Group)) return;
        const TObjList* lots = f.Group->LoadedLots();
        if (lots == nullptr || f.Index >= lots->Count()) return;
        const TMLot& lot = *lots->ItemAs<TMLot>(f.Index);
        // After a reload the same index can hold another parcel. If 12/3 was offered and 12/4 is
        // there now, nothing is inserted.
        if (lot.Number != f.Number) return;
        AddPosition = at;
        InsertNumber(*f.Group, lot);
      };
    }
    popup->Popup(ScreenX, ScreenY);
  }
  // Counts the parcels found, not the numbers inserted: with several found and no popup to offer
  // them in, none is inserted.
  return static_cast<int>(found.size());
}

void TLNTObject::InsertNumber(TLotsDB& Group, const TMLot& Lot) {
  auto number = std::make_unique<TMLotP>(Lot, AddPosition.X, AddPosition.Y);
  // Stays valid after the move below, because moving the pointer hands over ownership and leaves
  // the object where it is.
  const TMLotP& n = *number;
  {
    std::unique_lock lock(Group.Lock());
    Group.InsertedNumbers().Add(std::move(number));
  }
  // Drawn once the lock is released, as Draw waits for a running redraw to end.
  Draw(Group, n, ColourOf(Group, n));
}

// --- Searching, moving and deleting ---------------------------------------------------------------

bool TLNTObject::FindNumber(const TRealPoint& P, const TRealPoint& Step, TLotsDB*& Group, std::int32_t& Index,
                            bool& Inner) {
  // Starts near the largest double so that any real distance is smaller. The same variable goes
  // through the calls for the different groups, and a later success replaces an earlier answer.
  double best = 1.7e308;
  Group = nullptr;
  Index = -1;
  Inner = false;
  for (TLotsDB* group : EditedGroups) {
    if (!HasGroup(group) || !lotnames::NumbersShown(*group)) continue;
    std::int32_t index = -1;
    bool inner = false;
    if (!FindInsertedNumberAt(*group, LotLabelCanvas(*group), P, Step, best, index, inner)) continue;
    Group = group;
    Index = index;
    Inner = inner;
  }
  return Group != nullptr;
}

void TLNTObject::StartMoveNumber(TToolbarButton& Button) {
  if (!Button.Down()) {
    view_.ResetKrzyz();
    return;
  }
  const TConfig& s = view_.Settings();
  const std::uint16_t font = view_.GetCanvas() != nullptr ? view_.GetCanvas()->FontNumber : 0;
  TMoveNapisKrzyz* tool = view_.StartMoveNapisKrzyz(
      0, static_cast<float>(s.ParcelNumberHeight), font, s.ParcelNumberFactors,
      [this, alive = std::weak_ptr<int>(alive_)](TKrzyz* Sender) {
        return !alive.expired() && PlaceNumber(static_cast<TWskNapisKrzyzImpl&>(*Sender));
      },
      [this, alive = std::weak_ptr<int>(alive_)](TMoveNapisKrzyz*, const TRealPoint& Point, const TRealPoint& SightSize, TGetNapisRes& Result) {
        if (!alive.expired()) PickNumber(Point, SightSize, Result);
      },
      [this, alive = std::weak_ptr<int>(alive_)](TKrzyz*, std::int32_t Result) {
        // The view may end its tool after this object is gone.
        if (alive.expired()) return;
        RestoreHeld(Result);
        // The hook belongs to this tool; left in place it would go on answering right clicks after
        // the tool has ended.
        view_.OnToolPopup = nullptr;
      },
      lotnames::kMovePrompt);
  // A step back returns the number but, unlike the finish above, keeps the right-click hook for
  // the next pick.
  tool->OnBackspace = [this, alive = std::weak_ptr<int>(alive_)](TKrzyz*, std::int32_t Result) {
    if (!alive.expired()) RestoreHeld(Result);
  };
  tool->Button = &Button;
  // Freed without its finish: the right click is the view's again, the held
  // number goes back into its list and comes back with the next redraw.
  tool->Data = std::make_unique<TToolSettlement>(alive_, [this] {
    view_.OnToolPopup = nullptr;
    // No name lock is held while a number is.
    if (!held_ || HeldGroup == nullptr) return true;
    TLotsDB& group = PutHeldBack();
    group.View().QueueRedraw(&group);
    return true;
  });
  HeldIndex = -1;
  // The right click: the leader window on a held number, else the tool ends
  // (nothing of the handler is touched after either).
  view_.OnToolPopup = [this, alive = std::weak_ptr<int>(alive_)](int, int, TKrzyz* Tool) {
    if (alive.expired()) return;
    if (held_)
      MoveRightClick(Tool);
    else
      view_.ResetKrzyz();
  };
}

void TLNTObject::PickNumber(const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label) {
  Label = TGetNapisRes{};
  // One number at a time: the reset of held_ below would free a number already held.
  if (held_) return;
  TLotsDB* group = nullptr;
  std::int32_t index = -1;
  bool inner = false;
  if (!FindNumber(P, Step, group, index, inner)) {
    HeldIndex = -1;
    return;
  }
  TObjList& list = group->InsertedNumbers();
  {
    // Held, the number is out of its list: no redraw shows it.
    std::unique_lock lock(group->Lock());
    held_.reset(list.ItemAs<TMLotP>(index));
    // The list owns its items, so the base class's Delete is called to drop the entry without
    // freeing it. The list's own Delete, as used in DeleteNumberAt, would free the number that
    // held_ now owns.
    list.TList::Delete(index);
  }
  HeldIndex = index;
  HeldGroup = group;
  heldInner_ = inner;
  const TMLotP& n = *held_;
  FillLotLabel(*group, n.Number, n.Position.Right, n.Position.Bottom, n.Position.Left, n.Position.Top,
               static_cast<std::int8_t>(n.Justification), inner, Label);
  // Taking the number out of the list does not change the screen, so it is rubbed out here.
  Draw(*group, n, Background(*group));
}

bool TLNTObject::PlaceNumber(TWskNapisKrzyzImpl& Tool) {
  if (!held_ || HeldGroup == nullptr) return false;
  TLotsDB& group = *HeldGroup;
  // Still valid after the release below, since the list then owns the same object.
  TMLotP& n = *held_;
  const bool leader = Tool.GetLeader();
  const auto justification = static_cast<std::int8_t>(Tool.Justification());
  // For text at (10, 20), a leader ending at (5, 8) and alignment 2, this stores Left 10, Top 20,
  // Right 5, Bottom 8 and a justification byte of 254. Without the leader, Right and Bottom become
  // 10 and 20 and the byte is 2.
  n.Position.Left = Tool.X;
  n.Position.Top = Tool.Y;
  n.Position.Right = leader ? Tool.TargetX : Tool.X;
  n.Position.Bottom = leader ? Tool.TargetY : Tool.Y;
  n.Justification = static_cast<std::uint8_t>(leader ? -justification : justification);
  {
    TObjList& list = group.InsertedNumbers();
    std::unique_lock lock(group.Lock());
    list.Insert(std::clamp<std::int32_t>(HeldIndex, 0, list.Count()), held_.release());
  }
  HeldIndex = -1;
  HeldGroup = nullptr;
  Draw(group, n, ColourOf(group, n));
  return false;
}

void TLNTObject::RestoreHeld(std::int32_t Result) {
  // A finish after a successful placing finds held_ empty and changes nothing.
  if (Result != 1 || !held_ || HeldGroup == nullptr) return;
  // Taken before PutHeldBack empties held_; the object itself lives on in the list.
  TMLotP& n = *held_;
  TLotsDB& group = PutHeldBack();
  Draw(group, n, ColourOf(group, n));
}

// Reads HeldGroup without a test, so callers check it and held_ first. It draws nothing:
// RestoreHeld paints the number itself, and the tool's settlement queues a redraw.
TLotsDB& TLNTObject::PutHeldBack() {
  TLotsDB& group = *HeldGroup;
  {
    TObjList& list = group.InsertedNumbers();
    std::unique_lock lock(group.Lock());
    list.Insert(std::clamp<std::int32_t>(HeldIndex, 0, list.Count()), held_.release());
  }
  HeldIndex = -1;
  HeldGroup = nullptr;
  return group;
}

void TLNTObject::MoveRightClick(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TWskNapisKrzyzImpl*>(Tool);
  if (tool == nullptr || !held_) return;
  int result = platform::mrCancel;
  {
    TModLotWnd window(false, nullptr);
    window.SetOdnosnik(*tool);
    result = window.ShowModal();
  }
  if (result != platform::mrOk) view_.CancelKrzyz();
}

void TLNTObject::StartDeleteNumber(TToolbarButton& Button) {
  if (!Button.Down()) {
    view_.ResetKrzyz();
    return;
  }
  // No base list is made here, unlike for an insertion, because a deletion looks only through
  // EditedGroups.
  TWskKoloPunktKrzyz* tool = view_.StartWskKoloPunktKrzyz(
      0,
      [this, alive = std::weak_ptr<int>(alive_)](TKrzyz* Sender) {
        if (alive.expired()) return false;
        auto& pick = static_cast<TWskKoloPunktKrzyz&>(*Sender);
        DeleteNumberAt(TRealPoint{pick.X, pick.Y}, pick.GetCelownikSize());
        return false;
      },
      lotnames::kDeletePrompt);
  tool->Button = &Button;
}

bool TLNTObject::DeleteNumberAt(const TRealPoint& P, const TRealPoint& Step) {
  TLotsDB* group = nullptr;
  std::int32_t index = -1;
  bool inner = false;
  if (!FindNumber(P, Step, group, index, inner)) return false;
  // Rubbed out while the number still exists; after the deletion below there would be nothing left
  // to draw from.
  Draw(*group, *group->InsertedNumbers().ItemAs<TMLotP>(index), Background(*group));
  std::unique_lock lock(group->Lock());
  group->InsertedNumbers().Delete(index);
  return true;
}

// --- Clearing, showing, choosing ------------------------------------------------------------------

void TLNTObject::ClearLists(TToolbarButton&) {
  // A number held by the move tool goes with its list.
  if (held_ && std::find(EditedGroups.begin(), EditedGroups.end(), HeldGroup) != EditedGroups.end()) {
    // Freed, not put back: with held_ empty, the move tool's later callbacks have nothing to
    // return to the cleared list.
    held_.reset();
    HeldGroup = nullptr;
    HeldIndex = -1;
  }
  for (TLotsDB* group : EditedGroups) {
    if (!HasGroup(group)) continue;
    std::unique_lock lock(group->Lock());
    group->InsertedNumbers().Clear();
  }
  // The cleared numbers are not rubbed out one by one, so the view is drawn again.
  view_.StartRedraw();
}

void TLNTObject::ButtonToggled(TToolbarButton& Button) {
  // Set before UpdateButtons, which reads this flag from the view.
  view_.SetShowInsertedNumbers(Button.Down());
  UpdateButtons();
  view_.StartRedraw();
}

void TLNTObject::SelectBase(TToolbarButton&) {
  // The window writes into BaseList itself as it closes, so on OK the new choice is already there.
  TSelectBaseWnd window(view_, BaseList);
  if (window.ShowModal() != platform::mrOk || !BaseList) return;
  // The chosen bases are searched from now on; those searched before stay,
  // so that numbers inserted there can still be moved, deleted and cleared.
  for (TLotsDB* group : *BaseList)
    if (std::find(EditedGroups.begin(), EditedGroups.end(), group) == EditedGroups.end())
      EditedGroups.push_back(group);
}

std::unique_ptr<TLNTObjectI> MakeLotNumberTools(TNTvView& View) { return std::make_unique<TLNTObject>(View); }

void UpdateLotNumberButtons(TLotsViewI& View) {
  auto* view = dynamic_cast<TNTvView*>(&View);
  if (view == nullptr) return;
  if (auto* tools = dynamic_cast<TLNTObject*>(&view->LotNumbers())) tools->UpdateButtons();
}
