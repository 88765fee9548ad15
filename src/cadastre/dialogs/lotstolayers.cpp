/*
 * Builds the window in the constructor and then keeps three things in step: the sublayer pointers
 * the caller reads, the panels that show them, and the state of CutConnections. A choose button
 * passes its target number to ChooseClick, which takes the tree's selected node, checks its type
 * by dynamic_cast and stores pointer and caption together. Choosing the point-symbol sublayer and
 * SymbolsClick both end in UpdateCutConnections; other code that alters PointSymbolsSub or the six
 * settings while the dialog is open must call it too.
 */
#include "cadastre/dialogs/lotstolayers.h"

#include "cadastre/dialogs/pointsymbols.h"
#include "layers/tree/sublayer.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"

using namespace platform;

namespace {

constexpr int kRightWidth = 344;
// Leaves a margin of 8 on each side of the right column: 344 - 16 = 328.
constexpr int kRightInner = kRightWidth - 16;

}  // namespace

TLotsToLayersWnd::TLotsToLayersWnd(TTvView& View, TConfig& Settings, TConfig* MainSettings)
    : settings_(Settings), mainSettings_(MainSettings) {
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(276 + kRightWidth);
  SetClientHeight(456);

  // Two columns on panels of their own, so that Tab goes through the tree
  // first and then the right column top to bottom.
  LeftPanel = Create<TPanel>(this, "LeftPanel");
  LeftPanel->SetBevelOuter(TBevelCut::None);
  LeftPanel->SetCaption("");
  LeftPanel->SetBounds(0, 0, 276, 414);
  // Panel3 and WarstwyTree already exist in the base form; they are only moved here, so their
  // bounds count from LeftPanel's corner.
  Panel3->SetParent(LeftPanel);
  Panel3->SetBounds(8, 8, 260, 28);
  WarstwyTree->SetParent(LeftPanel);
  WarstwyTree->SetBounds(8, 38, 260, 368);
  WarstwyTree->SetShowStateImages(false);

  RightPanel = Create<TPanel>(this, "RightPanel");
  RightPanel->SetBevelOuter(TBevelCut::None);
  RightPanel->SetCaption("");
  RightPanel->SetBounds(276, 0, kRightWidth, 414);
  // Indexed by target number, so the rows must stay in the order kLotNumbers, kPointNumbers,
  // kConnections, kPointSymbols. A swapped row would make a button fill another target's sublayer.
  const struct {
    const char* Button;
    const char* Caption;
    const char* Panel;
    TButton** ButtonField;
    TPanel** PanelField;
  } targets[] = {
      {"LotsNumberButton", "Wybierz warstwę dla numerów &działek", "LotsNumberLayer", &LotsNumberButton,
       &LotsNumberLayer},
      {"PointsNumberButton", "Wybierz warstwę dla numerów p&unktów", "PointsNumberLayer", &PointsNumberButton,
       &PointsNumberLayer},
      {"ConnectionsButton", "Wybierz warstwę dla p&ołączeń", "ConnectionsLayer", &ConnectionsButton,
       &ConnectionsLayer},
      {"PointsButton", "Wybierz warstwę dla &symboli punktów", "PointsLayer", &PointsButton, &PointsLayer},
  };
  for (int target = kLotNumbers; target <= kPointSymbols; ++target) {
    const auto& t = targets[target];
    // Each target takes 54 pixels: the buttons start at 8, 62, 116 and 170, each panel 27 below
    // its button. The last panel ends at 170 + 27 + 21 = 218, just above the first check box at
    // 228.
    const int top = 8 + target * 54;
    TButton* button = *t.ButtonField = Create<TButton>(RightPanel, t.Button);
    button->SetBounds(8, top, kRightInner, 25);
    button->SetCaption(t.Caption);
    button->SetTag(target);
    // The target is captured by value because the handler runs long after this loop and its table
    // are gone.
    button->OnClick = [this, target](TComponent&) { ChooseClick(target); };
    TPanel* panel = *t.PanelField = Create<TPanel>(RightPanel, t.Panel);
    panel->SetBounds(8, top + 27, kRightInner, 21);
    panel->SetBevelOuter(TBevelCut::Lowered);
    panel->SetAlignment(TAlignment::LeftJustify);
    panel->SetCaption("");
  }

  auto check = [this](const char* Name, const char* Caption, int Top) {
    TCheckBox* box = Create<TCheckBox>(RightPanel, Name);
    box->SetBounds(8, Top, kRightInner, 20);
    box->SetCaption(Caption);
    return box;
  };
  // A check box whose caption is a label beside it, wrapped on two lines; a
  // click on the label toggles the box.
  auto labelled = [this](const char* Name, const char* Caption, int Top, TLabel*& Label) {
    TCheckBox* box = Create<TCheckBox>(RightPanel, Name);
    box->SetBounds(8, Top, 20, 20);
    box->SetCaption("");
    // Both boxes made this way start ticked, unlike those made by check, which sets no state.
    box->SetChecked(true);
    Label = Create<TLabel>(RightPanel, std::string(Name) + "Label");
    Label->SetBounds(28, Top + 2, kRightInner - 20, 32);
    Label->SetWordWrap(true);
    Label->SetCaption(Caption);
    Label->SetFocusControl(box);
    Label->OnClick = [box](TComponent&) { box->Click(); };
    return box;
  };
  CutLotNumbers = check("CutLotNumbers", "Obetnij num&er obrębu dla działek", 228);
  CutPointNumbers = check("CutPointNumbers", "Obetnij numer obrębu dla pu&nktów", 250);
  CutLandLotNumbers = check("CutLandLotNumbers", "Przenieś tylko &mianowniki numerów użytków", 272);
  MoveAllConnections = labelled("MoveAllConnections", "Przenieś &fikcyjne połączenia dla działek wewnętrznych", 294,
                                MoveAllConnectionsLabel);
  ChangePointsCoord = labelled("ChangePointsCoord",
                               "&Jako współrzędne numerów punktów traktuj współrzędne punktów", 330,
                               ChangePointsCoordLabel);
  CutConnections = check("CutConnections", "O&bcinanie połączeń", 366);
  // Matches what UpdateCutConnections would decide now: PointSymbolsSub is still null.
  CutConnections->SetEnabled(false);
  DefLineType = check("DefLineType", "&Typ linii domyślny dla warstwy", 388);

  SymbolsButton = Create<TButton>(this, "SymbolsButton");
  SymbolsButton->SetBounds(8, 422, 200, 25);
  SymbolsButton->SetCaption("&Konfiguracja symboli punktów");
  SymbolsButton->OnClick = [this](TComponent&) { SymbolsClick(); };
  HelpButton = Create<TBitBtn>(this, "HelpButton");
  HelpButton->SetKind(TBitBtnKind::Help);
  HelpButton->SetCaption("&Pomoc");
  HelpButton->SetBounds(284, 422, 100, 25);
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(410, 422, 95, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(517, 422, 95, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);

  FillTree(View, false);
  SetActiveControl(WarstwyTree);
}

std::string TLotsToLayersWnd::SublayerCaption(const TPodwarstwa& Sublayer) {
  const std::string layer = Sublayer.Owner != nullptr ? Sublayer.Owner->Name : std::string();
  return layer + " \\ " + Sublayer.Name;
}

void TLotsToLayersWnd::ChooseClick(int Target) {
  // With no usable node the casts below yield null, just as for a node of the wrong kind, and the
  // earlier choice and its caption stay.
  TWarstwaOgolna* node = NodeOf(WarstwyTree->Selected());
  // Handled before the others because this is the one target that needs a line sublayer; the text
  // cast below would reject it.
  if (Target == kConnections) {
    auto* lines = dynamic_cast<TPodwarstwaLiniowa*>(node);
    if (lines == nullptr) return;
    ConnectionsSub = lines;
    ConnectionsLayer->SetCaption(SublayerCaption(*lines));
    return;
  }
  auto* texts = dynamic_cast<TPodwarstwaTextowa*>(node);
  if (texts == nullptr) return;
  switch (Target) {
    case kLotNumbers:
      LotNumbersSub = texts;
      LotsNumberLayer->SetCaption(SublayerCaption(*texts));
      break;
    case kPointNumbers:
      PointNumbersSub = texts;
      PointsNumberLayer->SetCaption(SublayerCaption(*texts));
      break;
    case kPointSymbols:
      PointSymbolsSub = texts;
      PointsLayer->SetCaption(SublayerCaption(*texts));
      // Only this target bears on CutConnections, so the other cases need no update.
      UpdateCutConnections();
      break;
    default:
      break;
  }
}

void TLotsToLayersWnd::SymbolsClick() {
  auto dialog = MakeForm<TConfigPointsSymbolWnd>(settings_, mainSettings_);
  dialog->ShowModal();
  // The modal result is not needed: the dialog writes settings_ only on OK, and the check below
  // reads the settings themselves. After Cancel it simply reaches the same answer as before.
  dialog.reset();
  UpdateCutConnections();
}

void TLotsToLayersWnd::UpdateCutConnections() {
  const bool allowed = PointSymbolsSub != nullptr && AllPointSymbolsSet(settings_);
  CutConnections->SetEnabled(allowed);
  // Clears the tick so that a caller reading only Checked() never gets the flag without its
  // conditions. When the conditions hold again the box is enabled but stays unticked until the
  // user ticks it.
  if (!allowed) CutConnections->SetChecked(false);
}
