/*
 * Builds the window that saves loaded hatched-area sets to a new file, with a button row and a set
 * listing that stand as free functions. The constructor lays out the controls from top to bottom,
 * prepares the save dialog and fills the list from the group layer. Closing with OK runs Save
 * through OnCloseQuery, and its answer decides whether the window goes. The folder of a successful
 * save is kept in one static string, which the next window reads.
 */
#include "fills/windows/savefilledarea.h"

#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "foundation/errors.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace savefilledarea {

constexpr int kMargin = 8;
constexpr int kWidth = 320;

constexpr char kSaveTitle[] = "Podaj nazwę nowego pliku ze szrafurą";

}  // namespace savefilledarea

std::string& FillSaveFolder() {
  static std::string folder;
  return folder;
}

void AddFillDialogButtons(TForm& Form, int Top, int Width, TBitBtn*& Ok, TBitBtn*& Cancel, TBitBtn*& Help) {
  constexpr int kButtonWidth = 90;
  constexpr int kButtonHeight = 25;
  constexpr int kGap = 8;
  auto button = [&](const char* Name, const char* Caption, int Index) {
    auto* b = Form.Create<TBitBtn>(&Form, Name);
    // The three buttons are placed from the right edge, each followed by a gap: with Width 320
    // they start at 26, 124 and 222, and the last ends at 312.
    b->SetBounds(Width - (3 - Index) * (kButtonWidth + kGap), Top, kButtonWidth, kButtonHeight);
    b->SetCaption(Caption);
    return b;
  };
  Ok = button("OkBtn", "OK", 0);
  Ok->SetModalResult(mrOk);
  Ok->SetDefault(true);
  Cancel = button("CancelBtn", "Anuluj", 1);
  Cancel->SetModalResult(mrCancel);
  Cancel->SetCancel(true);
  Help = button("HelpBtn", "Pomoc", 2);
  Help->SetKind(TBitBtnKind::Help);
  Help->SetCaption("Pomoc");
  Form.SetClientWidth(Width);
  Form.SetClientHeight(Top + kButtonHeight + kGap);
}

// Loose sets are held back and appended at the end, so children A (loose), a group of B and C,
// then D (loose) come out as B, C, A, D. Sets is added to, not cleared, and groups are searched
// one level deep.
void ListFillSets(TFilledObjects& Group, bool Loaded, std::vector<TFilledArea*>& Sets) {
  std::vector<TFilledArea*> loose;
  for (int i = 0; i < Group.GetCount(); ++i) {
    TWarstwaOgolna* child = Group.GetItem(i);
    if (auto* group = dynamic_cast<TFilledAreasGroup*>(child)) {
      for (int k = 0; k < group->GetCount(); ++k)
        if (auto* set = dynamic_cast<TFilledArea*>(group->GetItem(k)); set != nullptr && set->Loaded == Loaded)
          Sets.push_back(set);
    } else if (auto* set = dynamic_cast<TFilledArea*>(child); set != nullptr && set->Loaded == Loaded) {
      loose.push_back(set);
    }
  }
  Sets.insert(Sets.end(), loose.begin(), loose.end());
}

TSaveFilledArea::TSaveFilledArea(TFilledObjects& Group) : group_(Group) {
  using namespace savefilledarea;
  SetName("SaveFilledArea");
  SetCaption(kSaveFilledAreaCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kFillDialogsHelp);

  const int inner = kWidth - 2 * kMargin;
  int top = kMargin;
  FilledNameLabel = Create<TLabel>(this, "FilledNameLabel");
  FilledNameLabel->SetCaption("Nazwa szrafury:");
  FilledNameLabel->SetBounds(kMargin, top, inner, 16);
  FilledName = Create<TEdit>(this, "FilledName");
  FilledName->SetBounds(kMargin, top + 18, inner, 21);
  FilledNameLabel->SetFocusControl(FilledName);
  top += 18 + 21 + kMargin;
  FilledListLabel = Create<TLabel>(this, "FilledListLabel");
  FilledListLabel->SetCaption("Wybierz szrafury do zapisania:");
  FilledListLabel->SetBounds(kMargin, top, inner, 16);
  FilledList = Create<TListBox>(this, "FilledList");
  FilledList->SetMultiSelect(true);
  FilledList->SetBounds(kMargin, top + 18, inner, 180);
  FilledListLabel->SetFocusControl(FilledList);
  top += 18 + 180 + kMargin;
  PaletteUnification = Create<TCheckBox>(this, "PaletteUnification");
  PaletteUnification->SetCaption("Unifikacja palet kolorów");
  PaletteUnification->SetChecked(true);
  PaletteUnification->SetBounds(kMargin, top, inner, 18);
  top += 18 + 2 * kMargin;
  // This call also fixes the client size. With the heights above, top is 295 here, so the client
  // height becomes 295 + 25 + 8 = 328.
  AddFillDialogButtons(*this, top, kWidth, OkBtn, CancelBtn, HelpBtn);

  SaveDialog = Create<TSaveDialog>(nullptr, "SaveDialog");
  SaveDialog->SetDefaultExt("tvs");
  SaveDialog->SetFilter(kFillFileFilter);
  SaveDialog->SetTitle(kSaveTitle);
  SaveDialog->SetOptions(ofOverwritePrompt | ofHideReadOnly);
  // A copy, not a reference: the folder worked out below is only a starting point, and the
  // remembered one stays empty until a save succeeds.
  std::string folder = FillSaveFolder();
  if (folder.empty()) {
    // The first save of the run goes to the first fill directory, made
    // when it is missing.
    for (int i = 0; i < Group.GetCount() && folder.empty(); ++i)
      if (auto* group = dynamic_cast<TFilledAreasGroup*>(Group.GetItem(i))) folder = group->Directory;
    // With no directory found the folder stays empty and nothing is made. Otherwise it is created
    // now, even if the user later cancels.
    if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
  }
  SaveDialog->SetInitialDir(folder);

  ListFillSets(Group, true, Sets);
  // Item i of the list stands for Sets[i], which Save relies on. Sorting or filtering the list
  // alone would save the wrong sets.
  for (TFilledArea* set : Sets) FilledList->Items().Add(set->Title);

  // Save runs only for OK; other ways of closing leave CanClose as it came. A false from Save
  // keeps the window open with the entries intact, so the user can correct them and try again.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = Save();
  };
  SetActiveControl(FilledName);
}

bool TSaveFilledArea::Save() {
  std::vector<TFilledArea*> chosen;
  for (int i = 0; i < FilledList->Items().Count() && i < static_cast<int>(Sets.size()); ++i)
    if (FilledList->Selected(i)) chosen.push_back(Sets[static_cast<std::size_t>(i)]);
  if (chosen.empty()) {
    MessageBox(kNoSetsChosen, "", MB_OK | MB_ICONERROR);
    return false;
  }
  // The typed title doubles as the proposed file name; the user may change the name in the dialog,
  // while the title written to the file stays as typed.
  SaveDialog->SetFileName(FilledName->Text());
  if (!SaveDialog->Execute()) return true;
  const std::string name = SaveDialog->FileName();
  try {
    // A false result keeps the window open without a message from here; an Exception is shown
    // first and then does the same.
    if (!group_.SaveToFile(chosen, name, FilledName->Text(), PaletteUnification->Checked(), false)) return false;
  } catch (const Exception& e) {
    MessageBox(e.what(), "", MB_OK | MB_ICONERROR);
    return false;
  }
  // Reached only after a successful write, so a failed or cancelled save does not change where the
  // next one starts.
  FillSaveFolder() = ExtractFileDir(name);
  return true;
}

void TSaveFilledArea::DoClose(TCloseAction& Action) { TForm::DoClose(Action); }
