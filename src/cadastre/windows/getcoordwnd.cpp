/*
 * The window takes a point's number, coordinates and description and, on closing, writes them as a
 * line of a file, as a text on a chosen text sublayer, or both. Given a list of map objects it
 * does the same for all the places gathered from them, numbering the unnamed ones. The constructor
 * fills the fields from the state GetCoordState keeps between windows. The work is done in
 * FormClose, in a fixed order: check, number, write the file, add the texts, store the state; a
 * failed check or file write stops it and keeps the window open.
 */
#include "cadastre/windows/getcoordwnd.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "cadastre/dialogs/lotstolayers.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/services/lotmodel.h"
#include "controls/edits/kbedit.h"
#include "controls/edits/numedit.h"
#include "controls/justifypicker.h"
#include "foundation/text/numtext.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/kinds/circle.h"
#include "objects/kinds/linear.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/forms/dialogs.h"
#include "view/core/tvview.h"

using namespace platform;

namespace getcoordwnd {
namespace {

constexpr int kMaxDecimals = 6;
constexpr int kDesignWidth = 420;
// Leaves room under the panels for the buttons, which start at 350 and end at 375.
constexpr int kClientHeight = 384;
// The column and the tree part above the row of buttons.
constexpr int kPanelsHeight = 342;
// At 424 the tree lies outside the narrow window's client width of 420.
constexpr int kTreeLeft = kDesignWidth + 4;
constexpr int kTreeWidth = 250;
constexpr int kLayerPanelWidth = 180;
// What the widened window adds besides the tree and the layer panel.
constexpr int kWidthMargin = 25;
constexpr unsigned kStopBox = MB_OK | MB_ICONERROR;

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// The text sublayer Wanted among the nodes under Node (groups walked
// recursively); none when it is not there.
TPodwarstwaTextowa* FindTextSub(TWarstwaOgolna& Node, const TPodwarstwaTextowa* Wanted) {
  // Wanted is compared as an address and nothing is read through it; the pointer returned comes
  // from the tree itself. A remembered sublayer that has left the tree is therefore simply not
  // found.
  if (&Node == Wanted) return dynamic_cast<TPodwarstwaTextowa*>(&Node);
  auto* group = dynamic_cast<TGrupaWarstw*>(&Node);
  if (group == nullptr) return nullptr;
  for (int i = 0; i < group->GetCount(); ++i)
    if (TWarstwaOgolna* child = group->GetItem(i))
      if (TPodwarstwaTextowa* found = FindTextSub(*child, Wanted)) return found;
  return nullptr;
}

// Appends Bytes to File at its end (Append) or writes them as its whole
// content; false when the write fails.
bool WriteBytes(File& Out, const std::string& Bytes, bool Append) {
  // A whole-content write starts at 0 and does not shorten the file, so it relies on the caller
  // having opened it emptied.
  const std::int64_t at = Append ? Out.Size() : 0;
  // A negative size must not reach the unsigned cast below, where it would become a huge offset.
  if (at < 0) return false;
  // A write of fewer bytes than asked for counts as failed too.
  return Out.WriteAt(static_cast<std::uint64_t>(at), Bytes.data(), Bytes.size()) ==
         static_cast<std::int64_t>(Bytes.size());
}

}  // namespace
}  // namespace getcoordwnd

using namespace getcoordwnd;

// One object for the whole program, made at the first call, so that its values outlive each window
// and the next one starts from them.
TGetCoordState& GetCoordState() {
  static TGetCoordState state;
  return state;
}

// A null Members gives the single-point window; a list, even an empty one, gives list mode.
// Decimals outside 0 to 6 are brought to the nearer end, 9 becoming 6.
TGetCoordWnd::TGetCoordWnd(TTvView& View, int Decimals, std::vector<const TLotsDB*> SearchGroups,
                           const TRealPoint& Point, const std::vector<TEGraphObj*>* Members)
    : view_(View), searchGroups_(std::move(SearchGroups)), decimals_(std::clamp(Decimals, 0, kMaxDecimals)) {
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kDesignWidth);
  SetClientHeight(kClientHeight);

  // The column and the tree part on panels of their own, so that Tab goes
  // down the column, then through the tree part, then along the buttons.
  LeftPanel = Create<TPanel>(this, "LeftPanel");
  LeftPanel->SetBevelOuter(TBevelCut::None);
  LeftPanel->SetCaption("");
  LeftPanel->SetBounds(0, 0, kDesignWidth, kPanelsHeight);
  auto label = [this](const char* Name, const char* Caption, int Left, int Top, int Width) {
    TLabel* made = Create<TLabel>(LeftPanel, Name);
    made->SetBounds(Left, Top, Width, 16);
    made->SetCaption(Caption);
    return made;
  };
  // Uses decimals_, which the initialiser list has already set; WriteFile formats the list's
  // coordinates with the same number of places.
  auto floatEdit = [this](const char* Name, int Left, int Top, int Width) {
    TFloatEdit* made = Create<TFloatEdit>(LeftPanel, Name);
    made->SetBounds(Left, Top, Width, 23);
    made->SetPrecision(decimals_);
    return made;
  };
  auto button = [this](TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
    TButton* made = Create<TButton>(Parent, Name);
    made->SetBounds(Left, Top, Width, 25);
    made->SetCaption(Caption);
    return made;
  };

  NumberLabel = label("NumberLabel", "&Numer:", 8, 12, 80);
  Number = Create<TEdit>(LeftPanel, "Number");
  Number->SetBounds(92, 8, 180, 23);
  NumberLabel->SetFocusControl(Number);
  SearchBtn = button(LeftPanel, "SearchBtn", "&Szukaj", 280, 7, 132);
  SearchBtn->OnClick = [this](TComponent&) { SearchBtnClick(); };

  XLabel = label("XLabel", "&X:", 8, 42, 80);
  X = floatEdit("X", 92, 38, 120);
  XLabel->SetFocusControl(X);
  YLabel = label("YLabel", "&Y:", 8, 70, 80);
  Y = floatEdit("Y", 92, 66, 120);
  YLabel->SetFocusControl(Y);
  CoordToClipboard = button(LeftPanel, "CoordToClipboard", "Współrzędne do s&chowka", 220, 65, 192);
  CoordToClipboard->OnClick = [this](TComponent&) { CoordToClipboardClick(); };

  DescrLabel = label("DescrLabel", "&Opis:", 8, 100, 80);
  Descr = Create<TEdit>(LeftPanel, "Descr");
  Descr->SetBounds(92, 96, 320, 23);
  DescrLabel->SetFocusControl(Descr);

  Save = Create<TCheckBox>(LeftPanel, "Save");
  Save->SetBounds(8, 128, 250, 20);
  Save->SetCaption("&Zapis do pliku");
  OpenFileMode = Create<TRadioGroup>(LeftPanel, "OpenFileMode");
  OpenFileMode->SetBounds(8, 150, 404, 40);
  OpenFileMode->SetCaption("");
  OpenFileMode->SetColumns(2);
  OpenFileMode->Items().Add("nowego");
  OpenFileMode->Items().Add("istniejącego");
  // Set afresh for every window: the file mode is not among the values StoreState keeps.
  OpenFileMode->SetItemIndex(kExistingFile);
  FileNameLabel = label("FileNameLabel", "Nazwa pl&iku:", 8, 202, 80);
  FileName = Create<TEdit>(LeftPanel, "FileName");
  FileName->SetBounds(92, 198, 232, 23);
  FileNameLabel->SetFocusControl(FileName);
  SaveDialog = Create<TSaveDialog>(this, "SaveDialog");
  SaveDialog->SetTitle("Podaj nazwę pliku do zapisu współrzędnych");
  SaveDialog->SetOptions(ofHideReadOnly | ofPathMustExist);
  // The destructor stores the dialog's directory back under the same name.
  SaveDialog->SetInitialDir(GetCoordState().LastCoordDir);
  FileButton = Create<TOpenEditButton>(LeftPanel, "FileButton");
  FileButton->SetBounds(332, 197, 80, 25);
  FileButton->SetEditLine(FileName);
  FileButton->SetOpenDialog(SaveDialog);
  FileButton->SetNoEdit(true);

  SaveOnLayer = Create<TCheckBox>(LeftPanel, "SaveOnLayer");
  SaveOnLayer->SetBounds(8, 232, 300, 20);
  SaveOnLayer->SetCaption("Zapis na &warstwę tekstową");
  ShiftLabel = label("ShiftLabel", "Dodatkowe prz&esunięcie tekstów:", 8, 260, 200);
  DX = floatEdit("DX", 212, 256, 96);
  DY = floatEdit("DY", 316, 256, 96);
  ShiftLabel->SetFocusControl(DX);
  TextAlignLabel = label("TextAlignLabel", "&Justyfikacja:", 8, 290, 80);
  TextAlign = Create<TJustyfikacja>(LeftPanel, "TextAlign");
  TextAlign->SetBounds(92, 286, 100, 50);
  TextAlignLabel->SetFocusControl(TextAlign);
  TextHeightLabel = label("TextHeightLabel", "Wysokość &tekstów:", 212, 290, 100);
  TextHeight = floatEdit("TextHeight", 316, 286, 96);
  TextHeightLabel->SetFocusControl(TextHeight);
  TextUnderline = Create<TCheckBox>(LeftPanel, "TextUnderline");
  TextUnderline->SetBounds(212, 316, 200, 20);
  TextUnderline->SetCaption("Po&dkreślenie");

  OkBtn = button(this, "OkBtn", "Ok", 8, 350, 80);
  OkBtn->SetDefault(true);
  // The modal result is what FormClose goes by: mrOk and mrYes carry out the work, mrYes also
  // opens the written file, and mrNo leaves without checking or writing.
  OkBtn->SetModalResult(mrOk);
  ViewBtn = button(this, "ViewBtn", "&Lista", 96, 350, 80);
  ViewBtn->SetModalResult(mrYes);
  EndBtn = Create<TBitBtn>(this, "EndBtn");
  EndBtn->SetBounds(184, 350, 80, 25);
  EndBtn->SetCaption("&Koniec");
  EndBtn->SetModalResult(mrNo);
  EndBtn->SetCancel(true);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetCaption("&Pomoc");
  HelpBtn->SetBounds(332, 350, 80, 25);

  // The tree and the layer panel lie beyond the design width: they show
  // while "Zapis na warstwę tekstową" is ticked.
  TreePanel = Create<TPanel>(this, "TreePanel");
  TreePanel->SetBevelOuter(TBevelCut::None);
  TreePanel->SetCaption("");
  TreePanel->SetBounds(kTreeLeft, 0, kTreeWidth, kPanelsHeight);
  // The tree and its panel are moved into TreePanel so that they are shown and hidden together
  // with it.
  Panel3->SetParent(TreePanel);
  Panel3->SetBounds(0, 8, kTreeWidth, 28);
  WarstwyTree->SetParent(TreePanel);
  WarstwyTree->SetBounds(0, 38, kTreeWidth, kPanelsHeight - 38);
  WarstwyTree->SetShowStateImages(false);
  LayerPanel = Create<TPanel>(this, "LayerPanel");
  LayerPanel->SetBevelOuter(TBevelCut::None);
  LayerPanel->SetCaption("");
  LayerPanel->SetBounds(kTreeLeft + kTreeWidth + 8, 8, kLayerPanelWidth, 80);
  SelectLayer = Create<TButton>(LayerPanel, "SelectLayer");
  SelectLayer->SetBounds(0, 0, kLayerPanelWidth, 25);
  SelectLayer->SetCaption("Wy&bierz");
  SelectLayer->SetHint("Wybierz podwarstwę tekstową");
  SelectLayer->SetShowHint(true);
  SelectLayer->OnClick = [this](TComponent&) { SelectLayerClick(); };
  LayerNameLabel = Create<TLabel>(LayerPanel, "LayerNameLabel");
  LayerNameLabel->SetBounds(0, 34, kLayerPanelWidth, 16);
  LayerNameLabel->SetCaption("Wybrana podwarstwa tekstowa:");
  LayerName = Create<TPanel>(LayerPanel, "LayerName");
  LayerName->SetBounds(0, 52, kLayerPanelWidth, 22);
  LayerName->SetBevelOuter(TBevelCut::Lowered);
  LayerName->SetAlignment(TAlignment::LeftJustify);
  LayerName->SetCaption("");
  TreePanel->SetVisible(false);
  LayerPanel->SetVisible(false);

  // The handlers are attached before the remembered ticks are set below, so that setting them
  // already enables the fields and widens the window.
  Save->OnClick = [this](TComponent&) { SaveClick(); };
  SaveOnLayer->OnClick = [this](TComponent&) { SaveOnLayerClick(); };
  OnClose = [this](TComponent&, TCloseAction& Action) { FormClose(Action); };

  // The view's layers, and the sublayer chosen before when they hold it.
  FillTree(View, false);
  // Must come before the window can be accepted, since Check and AddTexts rely on the remembered
  // sublayer belonging to this view.
  FindLastTextSub();
  // Measured while the window is still narrow; SaveOnLayerClick returns to this width when the box
  // is unticked. It must be known before the remembered tick is set.
  designWidth_ = ClientWidth();

  X->SetValue(Point.X);
  Y->SetValue(Point.Y);
  const TGetCoordState& state = GetCoordState();
  // Offers the number after the last one used: "12" stored gives "13" here.
  Number->SetText(NextNumber(state.LastNumber));
  Descr->SetText(state.LastDescr);
  FileName->SetText(state.LastCoordFile);
  DX->SetValue(state.LastDX);
  DY->SetValue(state.LastDY);
  TextAlign->SetJustyfikacja(state.LastJustification);
  TextHeight->SetValue(state.LastTextHeight);
  TextUnderline->SetChecked(state.LastUnderline);
  Save->SetChecked(state.LastSaveToFile);
  // A box whose state does not change fires nothing: the enabling is
  // applied here either way; the width follows a change of SaveOnLayer.
  SaveClick();
  SaveOnLayer->SetChecked(state.LastSaveOnLayer);

  // In list mode the coordinates come from the items, so the fields for a single point and the
  // buttons that work on them are switched off.
  if (Members != nullptr) {
    listMode_ = true;
    for (TWinControl* control : {static_cast<TWinControl*>(X), static_cast<TWinControl*>(Y),
                                 static_cast<TWinControl*>(SearchBtn), static_cast<TWinControl*>(CoordToClipboard)})
      control->SetEnabled(false);
    BuildItems(*Members);
  }
  SetActiveControl(Number);
}

// Runs however the window was closed, so the directory is kept even after "Koniec", when
// StoreState has not run.
TGetCoordWnd::~TGetCoordWnd() { GetCoordState().LastCoordDir = SaveDialog->InitialDir(); }

// Counts up the run of digits at the end of Text and keeps what stands before it: "P19" gives
// "P20". The run is written back as a plain number, so "P007" gives "P8". A text that is empty or
// ends in another character comes back unchanged.
std::string TGetCoordWnd::NextNumber(const std::string& Text) {
  if (Text.empty() || !IsDigit(Text.back())) return Text;
  std::size_t start = Text.size();
  while (start > 0 && IsDigit(Text[start - 1])) --start;
  // The value of the digits, as a 32-bit signed integer: a run that does
  // not fit, or whose successor would not, leaves the text as it is.
  std::int64_t value = 0;
  for (std::size_t i = start; i < Text.size(); ++i) {
    value = value * 10 + (Text[i] - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the run is: before
    // each step it is at most 2147483647.
    if (value > std::numeric_limits<std::int32_t>::max()) return Text;
  }
  // 2147483647 itself fits but has no 32-bit successor.
  if (value == std::numeric_limits<std::int32_t>::max()) return Text;
  return Text.substr(0, start) + std::to_string(value + 1);
}

// Keeps the remembered sublayer if this view's tree holds it and forgets it otherwise, also when
// the view has no root. After that the user must choose one again before texts can be added.
void TGetCoordWnd::FindLastTextSub() {
  TGetCoordState& state = GetCoordState();
  if (state.LastTextSub == nullptr) return;
  TPodwarstwaTextowa* found = view_.Root() != nullptr ? FindTextSub(*view_.Root(), state.LastTextSub) : nullptr;
  if (found == nullptr) {
    state.LastTextSub = nullptr;
    return;
  }
  LayerName->SetCaption(TLotsToLayersWnd::SublayerCaption(*found));
}

// A symbol gives one unnamed item, a text one item named by its own content, a TNELinia or TNELuk
// one unnamed item for each end. Null members and objects of other classes give nothing. Lines
// that meet produce the same place twice, which the sort and the sweep below reduce to one.
void TGetCoordWnd::BuildItems(const std::vector<TEGraphObj*>& Members) {
  for (TEGraphObj* member : Members) {
    if (member == nullptr) continue;
    if (auto* symbol = dynamic_cast<TGrSymbol*>(member)) {
      const TRealPoint p = symbol->GetStartPoint();
      coords_.push_back(std::make_unique<TCoord>(std::string(), p.X, p.Y));
    } else if (auto* text = dynamic_cast<TNapis*>(member)) {
      coords_.push_back(std::make_unique<TCoord>(text->Text, text->Position.X, text->Position.Y));
    } else if (dynamic_cast<TNELinia*>(member) != nullptr || dynamic_cast<TNELuk*>(member) != nullptr) {
      const TRealPoint first = member->GetStartPoint();
      const TRealPoint last = member->GetEndPoint();
      coords_.push_back(std::make_unique<TCoord>(std::string(), first.X, first.Y));
      coords_.push_back(std::make_unique<TCoord>(std::string(), last.X, last.Y));
    }
  }
  // By X, then Y, a named item before unnamed ones at the same place, so
  // that every group of coinciding items is adjacent with its named one
  // first; of each group only that first item stays.
  std::stable_sort(coords_.begin(), coords_.end(), [](const auto& A, const auto& B) {
    // Coordinates are compared exactly, here and in the sweep, so places that differ in the last
    // bit stay separate items.
    if (A->X != B->X) return A->X < B->X;
    if (A->Y != B->Y) return A->Y < B->Y;
    // With equal places and both items named, or both unnamed, the stable sort keeps the members'
    // order, so the earlier one survives.
    return !A->Name.empty() && B->Name.empty();
  });
  // Goes from the end so that erasing does not move items still to be visited. Items "", "A", ""
  // at one place are sorted to "A", "", ""; i = 2 removes the last, i = 1 the middle one, and "A"
  // stays.
  for (std::size_t i = coords_.size(); i-- > 1;)
    if (coords_[i]->X == coords_[i - 1]->X && coords_[i]->Y == coords_[i - 1]->Y)
      coords_.erase(coords_.begin() + static_cast<std::ptrdiff_t>(i));
}

// The button "Lista" goes with the file fields, because what it shows after closing is the file
// just written.
void TGetCoordWnd::SaveClick() {
  const bool on = Save->Checked();
  OpenFileMode->SetEnabled(on);
  FileButton->SetEnabled(on);
  FileName->SetEnabled(on);
  ViewBtn->SetEnabled(on);
}

// The client width is set first, as the centring uses the outer width that results from it. A
// window wider than the screen starts at 0, which keeps its left edge visible.
void TGetCoordWnd::SetWidthCentred(int Width) {
  SetClientWidth(Width);
  SetLeft(std::max(0, (SystemMetric(TSystemMetric::ScreenWidth) - this->Width()) / 2));
}

void TGetCoordWnd::SaveOnLayerClick() {
  const bool on = SaveOnLayer->Checked();
  // Widening adds to the current client width, so it counts on starting from the narrow window:
  // 250 + 420 + 180 + 25 = 875, while the layer panel ends at 862.
  if (on)
    SetWidthCentred(WarstwyTree->Width() + ClientWidth() + LayerPanel->Width() + kWidthMargin);
  else
    SetWidthCentred(designWidth_);
  TreePanel->SetVisible(on);
  LayerPanel->SetVisible(on);
}

void TGetCoordWnd::SelectLayerClick() {
  auto* texts = dynamic_cast<TPodwarstwaTextowa*>(NodeOf(WarstwyTree->Selected()));
  // Without a text sublayer selected, the earlier choice stands.
  if (texts == nullptr) return;
  // Written to the shared state at once, so the choice holds for later windows even if this one is
  // left with "Koniec".
  GetCoordState().LastTextSub = texts;
  LayerName->SetCaption(TLotsToLayersWnd::SublayerCaption(*texts));
}

// Looks for a loaded point at exactly the coordinates in the fields and takes over its number. The
// groups are asked in their given order and the first with a match decides; null groups and those
// without loaded points are passed over.
void TGetCoordWnd::SearchBtnClick() {
  const double x = X->Value();
  const double y = Y->Value();
  for (const TLotsDB* group : searchGroups_) {
    const TObjList* points = group != nullptr ? group->LoadedPoints() : nullptr;
    if (points == nullptr) continue;
    // The loaded lists change only on this thread: read without the lock.
    const TMPointG* found = nullptr;
    for (std::int32_t i = 0; i < points->Count(); ++i) {
      const auto* point = points->ItemAs<TMPointG>(i);
      // The loop runs on after a match, so of several points at the same place the last in the
      // list is taken.
      if (point != nullptr && point->X == x && point->Y == y) found = point;
    }
    if (found == nullptr) continue;
    Number->SetText(found->Number);
    Number->SetFocus();
    Number->SelectAll();
    return;
  }
  MessageBox(kNotFound, "", kStopBox);
}

// Takes the texts as displayed, not the values, so the clipboard gets the same digits the user
// sees.
void TGetCoordWnd::CoordToClipboardClick() { SetClipboardText(X->Text() + " " + Y->Text()); }

// --- Closing ---------------------------------------------------------------------------

void TGetCoordWnd::FormClose(TCloseAction& Action) {
  // Any other result, such as that of "Koniec", lets the window close with nothing written, added
  // or stored.
  const TModalResult result = ModalResult();
  if (result != mrOk && result != mrYes) return;
  if (!Check()) {
    // Cancels the closing, so the user can correct the fields and try again.
    Action = TCloseAction::None;
    return;
  }
  // The single-point value; in list mode NumberItems replaces it with the last number it really
  // gave out, so it must come after this line.
  lastNumber_ = Number->Text();
  if (listMode_) NumberItems();
  // The file goes before the texts: if it cannot be written, the sublayer is still untouched and a
  // second try does not add the texts twice.
  if (Save->Checked() && !WriteFile()) {
    Action = TCloseAction::None;
    return;
  }
  if (SaveOnLayer->Checked()) AddTexts();
  // Reached only after the file and the texts are done, so a refused closing leaves the remembered
  // field values alone.
  StoreState();
  // Without the tick no file was written by this window, so there is nothing to show.
  if (result == mrYes && Save->Checked()) {
    auto editor = TkbeditForm::EditFile(FileName->Text(), true, kHelpContext);
    editor->ShowModal();
  }
}

bool TGetCoordWnd::Check() {
  if (Save->Checked() && FileName->Text().empty()) {
    MessageBox(kNoFileName, "", kStopBox);
    return false;
  }
  if (SaveOnLayer->Checked()) {
    // AddTexts uses this pointer without testing it, so a missing sublayer has to be stopped here.
    if (GetCoordState().LastTextSub == nullptr) {
      MessageBox(kNoTextSub, "", kStopBox);
      return false;
    }
    // A number is required only for the layer, where it is the text itself; a line of the file may
    // go without one.
    if (Number->Text().empty()) {
      MessageBox(kNoNumber, "", kStopBox);
      return false;
    }
  }
  return true;
}

// Gives the unnamed items successive numbers from the field and skips named ones without using up
// a number. With "5" in the field, items "", "A", "" become "5", "A", "6"; lastNumber_ is then "6"
// and the next window offers "7". A field that does not end in a digit gives every unnamed item
// the same name.
void TGetCoordWnd::NumberItems() {
  std::string n = Number->Text();
  for (const auto& item : coords_) {
    if (!item->Name.empty()) continue;
    lastNumber_ = n;
    item->Name = n;
    n = NextNumber(n);
  }
}

// The whole text is put together before the file is opened: one line per item in list mode,
// otherwise a single line with the coordinates as the fields show them.
bool TGetCoordWnd::WriteFile() {
  std::string text;
  if (listMode_) {
    for (const auto& item : coords_)
      text += item->Name + " " + RealToStr(item->X, decimals_) + " " + RealToStr(item->Y, decimals_) + " " +
              Descr->Text() + "\r\n";
  } else {
    text = Number->Text() + " " + X->Text() + " " + Y->Text() + " " + Descr->Text() + "\r\n";
  }
  const std::string path = FileName->Text();
  // Appending needs an existing file; if "istniejącego" is chosen and the file is missing, it is
  // created. In the other mode CreateAlways empties a file that is already there.
  const bool append = OpenFileMode->ItemIndex() == kExistingFile && FileExists(path);
  File out;
  if (!out.Open(path, FileAccess::Write, FileShare::DenyWrite,
                append ? FileCreation::OpenExisting : FileCreation::CreateAlways)) {
    MessageBox(kCannotOpen, "", kStopBox);
    return false;
  }
  const bool written = WriteBytes(out, Utf8ToCp1250(text), append);
  // Close stands first so that it is called even after a failed write; a failure of either gives
  // the same message.
  if (!out.Close() || !written) {
    MessageBox(kCannotWrite, "", kStopBox);
    return false;
  }
  return true;
}

// Runs after Check has made sure of a chosen sublayer. The window's fields are read once, so all
// the texts added share one shift, height, justification and underline.
void TGetCoordWnd::AddTexts() {
  TPodwarstwaTextowa& sub = *GetCoordState().LastTextSub;
  TUndoManager& undo = *view_.GetUndoManager();
  const double dx = DX->Value();
  const double dy = DY->Value();
  const double height = TextHeight->Value();
  const std::uint8_t justification = TextAlign->Justyfikacja();
  const bool underline = TextUnderline->Checked();
  // A text of the window's look at At; its addition is recorded by the
  // undo item made before the sublayer takes it, so that it is never lost.
  auto place = [&](const std::string& Text, double AtX, double AtY) {
    auto text = std::make_unique<TWysNapis>(TRealPoint{AtX + dx, AtY + dy}, Text, height, justification, underline);
    // Until release the unique_ptr still owns the object, so it is freed if making the undo item
    // throws. After that the object is reached through the item.
    auto item = std::make_unique<TUndoOperation>(kUndoAdd, nullptr, text.get(), &sub, kAddUndoName);
    text.release();
    sub.AddObject(item->NewObject());
    return item;
  };
  if (!listMode_) {
    undo.Add(place(Number->Text(), X->Value(), Y->Value()));
  } else {
    // The group is made only for a text that is really added, and goes to
    // the undo list on every way out, so the texts added so far can be
    // taken back.
    std::unique_ptr<TBlockUndoOperation> group;
    try {
      for (const auto& coord : coords_) {
        // An item still without a name would give an empty text. NumberItems fills in Name but
        // does not touch NoName, so the flag has the value it had before the numbering.
        if (coord->Name.empty() || !coord->NoName) continue;
        std::unique_ptr<TUndoOperation> item = place(coord->Name, coord->X, coord->Y);
        if (!group) group = std::make_unique<TBlockUndoOperation>(kAddGroupUndoName);
        group->Add(std::move(item));
      }
    } catch (...) {
      // The group may exist and still be empty if adding its first item threw; an empty one is not
      // put on the undo list.
      if (group && group->Count() > 0) undo.Add(std::move(group));
      throw;
    }
    // With no text added there is no group, and the undo list gets no empty step.
    if (group) undo.Add(std::move(group));
  }
  // One redraw request after all the texts, not one for each.
  view_.QueueRedraw(&sub);
}

// Stores lastNumber_ rather than the field, so that numbering goes on after the last item of a
// list. The chosen sublayer and the dialog's directory are not handled here: SelectLayerClick and
// the destructor store them.
void TGetCoordWnd::StoreState() {
  TGetCoordState& state = GetCoordState();
  state.LastNumber = lastNumber_;
  state.LastDescr = Descr->Text();
  state.LastCoordFile = FileName->Text();
  state.LastSaveToFile = Save->Checked();
  state.LastSaveOnLayer = SaveOnLayer->Checked();
  state.LastDX = DX->Value();
  state.LastDY = DY->Value();
  state.LastJustification = TextAlign->Justyfikacja();
  state.LastTextHeight = TextHeight->Value();
  state.LastUnderline = TextUnderline->Checked();
}
