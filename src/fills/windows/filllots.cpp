/*
 * Runs the dialogs that hatch a set from the lot databases of a map view and turns their choices
 * into a fill. AddDatabaseSources offers the sources the view has, each tagged with a code, and
 * FillSetFromDatabase takes such a code and starts the matching dialog. The dialogs share
 * TFillDialogPart for filter, title, colour and style; TFillExtraLots adds the choice of base
 * above it. After mrOk, FillBases reads the part, wraps the bases and the filter, and hands them
 * to FillLotsBases, so the dialog has to live until the fill returns. Colour and filter index pass
 * to the next dialog through FillDialogMemory.
 */
#include "fills/windows/filllots.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "cadastre/filters/filterdescr.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/styles.h"
#include "fills/sources/fillbyfilter.h"
#include "fills/sources/fillbylots.h"
#include "fills/windows/fillobjects.h"
#include "fills/windows/filterlotswnd.h"
#include "fills/windows/styledialog.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/controls_strings.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// One instance for the whole program run, handed out by reference: dialogs read it when they are
// built and write it when they are destroyed.
TFillDialogMemory& FillDialogMemory() {
  static TFillDialogMemory memory;
  return memory;
}

// The items' object slot carries the source code cast to a pointer, not an object: it must be cast
// back to an integer and never dereferenced. A null View adds nothing.
void AddDatabaseSources(TStrings& Items, TNTvView* View) {
  if (View == nullptr) return;
  if (View->MainGroup() != nullptr) Items.Add(kFillSourceLots, reinterpret_cast<void*>(kFillSourceLotsCode));
  if (!View->ExtraBases().empty())
    Items.Add(kFillSourceExtraLots, reinterpret_cast<void*>(kFillSourceExtraLotsCode));
  if (!View->ContourBases().empty())
    Items.Add(kFillSourceContours, reinterpret_cast<void*>(kFillSourceContoursCode));
  if (View->Objects().DatabasesOpen())
    Items.Add(kFillSourceObjects, reinterpret_cast<void*>(kFillSourceObjectsCode));
}

// --- The shared part of the dialogs -----------------------------------------------

TFillDialogPart::TFillDialogPart(TForm& Form, int Top, std::uint32_t FilterKind, int RememberedFilter, bool Allowed,
                                 bool Buttons)
    : listed_(ListedFilters(FilterKind, Allowed)) {
  // Heights count from Top, so the same block starts at 12 in the plain lots dialog and at 76 in
  // the extra lots one, below the choice of base.
  FiltersLabel = Form.Create<TLabel>(&Form, "FiltersLabel");
  FiltersLabel->SetBounds(12, Top + 4, 64, 16);
  FiltersLabel->SetCaption("&Filtry:");
  Filters = Form.Create<TComboBox>(&Form, "Filters");
  Filters->SetStyle(TComboBoxStyle::DropDownList);
  Filters->SetBounds(84, Top, 284, 21);
  FiltersLabel->SetFocusControl(Filters);

  TitleLabel = Form.Create<TLabel>(&Form, "TitleLabel");
  TitleLabel->SetBounds(12, Top + 36, 64, 16);
  TitleLabel->SetCaption("T&ytuł:");
  Title = Form.Create<TEdit>(&Form, "Title");
  Title->SetBounds(84, Top + 32, 284, 21);
  TitleLabel->SetFocusControl(Title);

  ColorPanel = Form.Create<TPanel>(&Form, "ColorPanel");
  ColorPanel->SetBevelOuter(TBevelCut::Lowered);
  ColorPanel->SetCaption("");
  ColorPanel->SetBounds(84, Top + 64, 56, 25);
  ChangeColor = Form.Create<TButton>(&Form, "ChangeColor");
  ChangeColor->SetCaption("Zmień ko&lor");
  ChangeColor->SetBounds(148, Top + 64, 110, 25);

  StylePanel = Form.Create<TPanel>(&Form, "StylePanel");
  StylePanel->SetBevelOuter(TBevelCut::Lowered);
  StylePanel->SetCaption("");
  StylePanel->SetBounds(84, Top + 96, 56, 25);
  StyleSample = Form.Create<TStyleView>(StylePanel, "StyleSample");
  StyleSample->SetAlign(TAlign::Client);
  // The style begins at 1 in each new dialog, while the colour below comes from the memory.
  StyleSample->SetStyle(1);
  ChangeStyle = Form.Create<TButton>(&Form, "ChangeStyle");
  ChangeStyle->SetCaption("Zmień &styl");
  ChangeStyle->SetBounds(148, Top + 96, 110, 25);

  if (Buttons) {
    BitBtn1 = Form.Create<TBitBtn>(&Form, "BitBtn1");
    BitBtn1->SetKind(TBitBtnKind::OK);
    BitBtn1->SetBounds(60, Top + 132, 80, 27);
    BitBtn2 = Form.Create<TBitBtn>(&Form, "BitBtn2");
    BitBtn2->SetKind(TBitBtnKind::Cancel);
    BitBtn2->SetBounds(150, Top + 132, 80, 27);
    BitBtn3 = Form.Create<TBitBtn>(&Form, "BitBtn3");
    BitBtn3->SetKind(TBitBtnKind::Help);
    BitBtn3->SetCaption("&Pomoc");
    BitBtn3->SetBounds(240, Top + 132, 80, 27);
  }
  ColorDialog = Form.Create<TColorDialog>(&Form, "ColorDialog");
  ColorDialog->SetFullOpen(true);

  // The handlers keep this part's address, so the part must not be copied or moved to another
  // place while the form can still call them.
  ChangeColor->OnClick = [this](TComponent&) { ChangeColorClick(); };
  ChangeStyle->OnClick = [this](TComponent&) { ChangeStyleClick(); };

  ColorPanel->SetColor(FillDialogMemory().Colour);
  // The entry for no filter takes index 0, which puts listed_[k] at item k + 1. With three filters
  // there are four items, and a remembered index of 5 falls back to 0.
  Filters->Items().Add(kNoFilterText);
  for (TFilterDescr* filter : listed_) Filters->Items().Add(filter->Description());
  // The list may be shorter than the last time (another user's rights).
  Filters->SetItemIndex(RememberedFilter >= 0 && RememberedFilter < Filters->Items().Count() ? RememberedFilter
                                                                                               : 0);
}

// Undoes the shift by one: item 1 gives listed_[0]. Item 0 and an empty selection (-1) both give
// null, meaning no filter.
TFilterDescr* TFillDialogPart::SelectedFilter() const {
  const int index = Filters->ItemIndex();
  if (index < 1 || index > static_cast<int>(listed_.size())) return nullptr;
  return listed_[static_cast<std::size_t>(index - 1)];
}

// The panel's own colour is the stored choice; there is no separate field to keep in step with it.
std::uint32_t TFillDialogPart::Colour() const { return ColorPanel->Color(); }

std::int32_t TFillDialogPart::Style() const { return StyleSample->Style(); }

std::string TFillDialogPart::TitleText() const { return Title->Text(); }

void TFillDialogPart::ChangeColorClick() {
  ColorDialog->SetColor(ColorPanel->Color());
  if (ColorDialog->Execute()) ColorPanel->SetColor(ColorDialog->Color());
}

// The present style is passed in as the starting choice, and the sample changes only when a style
// comes back.
void TFillDialogPart::ChangeStyleClick() {
  if (const std::optional<std::int32_t> style = ChooseFillStyle(StyleSample->Style())) StyleSample->SetStyle(*style);
}

// --- "Szrafura działek" -------------------------------------------------------------

TFillLots::TFillLots(bool Allowed) : TFillLots(Allowed, 12) {}

TFillLots::TFillLots(bool Allowed, int Top)
    : Part(*this, Top, TOLVIKA_FILL_LOTS, FillDialogMemory().LotsFilter, Allowed) {
  SetCaption(kFillLotsCaption);
  SetHelpContext(kFillLotsHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(380);
  SetClientHeight(Top + TFillDialogPart::kHeight + 8);
  SetActiveControl(Part.Filters);
}

// Runs however the dialog ended, so a cancelled one is remembered too, and also for
// TFillExtraLots, which thereby shares the filter index with the plain lots dialog. An empty
// selection of -1 is kept as 0.
TFillLots::~TFillLots() {
  FillDialogMemory().Colour = Part.Colour();
  FillDialogMemory().LotsFilter = std::max(Part.Filters->ItemIndex(), 0);
}

// --- "Szrafura dodatkowych działek" ---------------------------------------------------

TFillExtraLots::TFillExtraLots(bool Allowed, const std::vector<TExtraLotsDB>& Bases, bool Contours)
    : TFillLots(Allowed, 76) {
  if (Contours) SetCaption(kFillContoursCaption);
  else SetCaption(kFillExtraLotsCaption);
  FillAll = Create<TCheckBox>(this, "FillAll");
  FillAll->SetCaption("&Dotyczy wszystkich baz");
  FillAll->SetBounds(12, 12, 356, 17);
  FillAll->SetChecked(true);
  // The box is ticked exactly while no base is selected. It is disabled in that state because
  // unticking it would leave no base to fill from.
  FillAll->SetEnabled(false);
  List = Create<TComboBox>(this, "List");
  List->SetStyle(TComboBoxStyle::DropDownList);
  List->SetBounds(12, 40, 356, 21);
  // The base's Group goes into the object slot, where SelectedBase finds it again.
  for (const TExtraLotsDB& base : Bases) List->Items().Add(base.Name, base.Group);
  List->SetItemIndex(-1);
  // The handlers are attached after the starting state is set, so setting it cannot run ListChange
  // and untick the box.
  FillAll->OnClick = [this](TComponent&) { FillAllClick(); };
  List->OnChange = [this](TComponent&) { ListChange(); };
  SetActiveControl(List);
}

// Acts only when the box gets ticked, then drops the selected base and locks the box again. The
// early return also keeps the selection if the SetChecked(false) in ListChange raises this
// handler.
void TFillExtraLots::FillAllClick() {
  if (!FillAll->Checked()) return;
  FillAll->SetEnabled(false);
  List->SetItemIndex(-1);
}

// Picking a base replaces the choice of all bases and unlocks the box as the way back to it.
void TFillExtraLots::ListChange() {
  FillAll->SetEnabled(true);
  FillAll->SetChecked(false);
}

// Null when nothing is selected, or when the selected base was listed with a null Group; the
// caller must test for it.
TLotsDB* TFillExtraLots::SelectedBase() const {
  const int index = List->ItemIndex();
  if (index < 0) return nullptr;
  return static_cast<TLotsDB*>(List->Items().Objects(index));
}

// --- The fills ------------------------------------------------------------------------

namespace filllots {

// The user names of the texts: the descriptor's (the program's user list).
std::function<std::string(std::uint16_t)> UserNames(TFilterDescr* Descr) {
  // Without a descriptor the result is an empty std::function, which must be tested before it is
  // called.
  if (Descr == nullptr) return {};
  return Descr->Services.UserName;
}

// The bases of a dialog's fill in order: one, or all of them.
bool FillBases(const std::vector<TLotsDB*>& Bases, TFillDialogPart& Part, TFilledArea& Set) {
  // An empty title keeps the one the set already has. The title is set ahead of the fill, whatever
  // the fill then returns.
  if (!Part.TitleText().empty()) Set.SetTitle(Part.TitleText());
  TFilterDescr* descr = Part.SelectedFilter();
  // Declared before the scope that closes the filter: locals are destroyed in reverse order, so
  // the plugin is still there when it is closed.
  std::optional<TPluginFillFilter> plugin;
  if (descr != nullptr) plugin.emplace(*descr);
  TFillFilterI* filter = plugin ? &*plugin : nullptr;
  // Closed last, after the cursor is back, on every way out.
  TFillFilterScope closing(filter);
  THourGlassScope hourglass;
  // The source objects live here until the fill returns, while sources holds bare pointers to them
  // in the order of Bases. They are on the heap, so growth of the vector does not move them. Bases
  // must hold no null, as each one is dereferenced.
  std::vector<std::unique_ptr<TLotsDBFillSource>> owned;
  std::vector<TLotsFillSourceI*> sources;
  for (TLotsDB* base : Bases) {
    owned.push_back(std::make_unique<TLotsDBFillSource>(*base, UserNames(descr)));
    sources.push_back(owned.back().get());
  }
  return FillLotsBases(sources, filter, Part.Style(), Part.Colour(), Set);
}

bool FillLotsFromDialog(TNTvView& View, TFilledArea& Set) {
  TLotsDB* base = View.MainGroup();
  // A view without a main group ends here, before a dialog is shown.
  if (base == nullptr) return false;
  auto dialog = MakeForm<TFillLots>(FilterPluginsAllowed());
  if (dialog->ShowModal() != mrOk) return false;
  return FillBases({base}, dialog->Part, Set);
}

bool FillExtraLotsFromDialog(const std::vector<TExtraLotsDB>& Bases, bool Contours, TFilledArea& Set) {
  auto dialog = MakeForm<TFillExtraLots>(FilterPluginsAllowed(), Bases, Contours);
  if (dialog->ShowModal() != mrOk) return false;
  std::vector<TLotsDB*> chosen;
  if (dialog->FillAll->Checked()) {
    // Bases with no Group are left out, which keeps nulls from reaching FillBases.
    for (const TExtraLotsDB& base : Bases)
      if (base.Group != nullptr) chosen.push_back(base.Group);
  } else if (TLotsDB* base = dialog->SelectedBase()) {
    chosen.push_back(base);
  }
  return FillBases(chosen, dialog->Part, Set);
}

}  // namespace filllots

// Code is the value AddDatabaseSources put in the item's object slot. Extra lots and contours
// share one dialog and differ in the list of bases and the caption. An unknown code gives false
// and leaves the set alone.
bool FillSetFromDatabase(std::intptr_t Code, TNTvView& View, TFilledArea& Set) {
  switch (Code) {
    case kFillSourceLotsCode: return filllots::FillLotsFromDialog(View, Set);
    case kFillSourceExtraLotsCode: return filllots::FillExtraLotsFromDialog(View.ExtraBases(), false, Set);
    case kFillSourceContoursCode: return filllots::FillExtraLotsFromDialog(View.ContourBases(), true, Set);
    case kFillSourceObjectsCode: return FillObjectsFromDialog(View, Set);
    default: return false;
  }
}
