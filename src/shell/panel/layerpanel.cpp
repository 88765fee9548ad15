/*
 * Runs the layer explorer: a tree of layer nodes on the left, property pages and command buttons
 * on the right. Selecting an item makes ShowSelected fill the controls from its node; a user's
 * change to a control goes the other way, as a walker that is applied to the ticked nodes or, with
 * none ticked, to the selected one. Changed nodes report through NodeChanged, which queues a
 * redraw at once or holds it until FlushRedraw or Gone. The flag updating_ keeps the filling of
 * controls from being taken for a user's change. Gone has to run before the panel is destroyed, as
 * it ends the subscription and saves the carried settings.
 */
#include "shell/panel/layerpanel.h"

#include <string>

#include "controls/linepreview.h"
#include "controls/toolbars/toolbarbutton.h"
#include "controls/toolbars/toolpictures.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "foundation/text/datetime.h"
#include "layers/tree/externallayer.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/walkers.h"
#include "objects/libraries/linestylelib.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/keys.h"
#include "shell/startup/pictures.h"
#include "view/tools/hinttools.h"
#include "view/tools/krzyz.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

using namespace platform;

namespace {

constexpr int kHelpPanel = 41;
constexpr int kHelpVisible = 412;
constexpr int kHelpPages = 413;
constexpr int kHelpButtons = 414;

// Whether a node and every node below it is visible.
bool PanelAllVisible(const TWarstwaOgolna& Node) {
  // A hidden node ends the search at once. A visible group with no children counts as visible
  // throughout, and null children are passed over.
  if (!Node.IsVisible()) return false;
  if (const auto* group = dynamic_cast<const TGrupaWarstw*>(&Node))
    for (int i = 0; i < group->GetCount(); ++i)
      if (const TWarstwaOgolna* child = group->GetItem(i); child != nullptr && !PanelAllVisible(*child)) return false;
  return true;
}

// The visibility walker: in ticked mode an unticked node passes the walk on
// to its children; the node reached is shown or hidden, and hiding the active
// layer is asked first.
class TWidocznaUpdate : public TUpdateWarstwa {
 public:
  // View and Panel may be null; both are tested before use. Ticked mode is handed to the base as
  // 1, a single node as 0.
  TWidocznaUpdate(bool Visible, bool OnlySelected, TTvView* View, TLayerPanelI* Panel)
      : TUpdateWarstwa(OnlySelected ? 1 : 0), visible_(Visible), view_(View), panel_(Panel) {}

  void Update(TWarstwaOgolna& Node) override {
    // Only an unticked node passes the walk on from here. A ticked group is handled as one node,
    // and this walker does not go on to its children.
    if (Flag != 0 && !Node.GetStateBit0()) {
      Node.Walk(*this);
      return;
    }
    // Only hiding asks; showing a layer goes straight on to SetVisible.
    if (!visible_ && Node.IsActive()) {
      if (MessageBox("Ukryć aktywną warstwę?", "Potwierdź", MB_YESNO | MB_ICONQUESTION) != IDYES) {
        // After a refusal the node stays visible but still loses its tick when UsuwajSelekcje is
        // set, just as a node that was changed does.
        if (Node.GetStateBit0() && WarContCfg().UsuwajSelekcje) Node.NodeState.SetTicked(false);
        return;
      }
      // Released before it is hidden, so that the view does not keep a hidden layer as its active
      // one.
      if (view_ != nullptr) view_->ReleaseActiveWarstwa(&Node);
    }
    Node.SetVisible(visible_);
    // The second argument lets NodeChanged queue the node by itself. A node that has just been
    // hidden passes false, which leaves a redraw of the whole view pending instead.
    if (panel_ != nullptr) panel_->NodeChanged(&Node, Node.IsVisible());
    if (Node.GetStateBit0() && WarContCfg().UsuwajSelekcje) Node.NodeState.SetTicked(false);
  }

 private:
  bool visible_;
  TTvView* view_;
  TLayerPanelI* panel_;
};

// Every control is owned by the panel itself, whatever it lies on.
TTabSheet* MakePage(TComponent& Owner, TPageControl* Pages, const char* Name, const char* Caption) {
  auto* page = Owner.Create<TTabSheet>(Pages, Name);
  page->SetParent(Pages);
  page->SetCaption(Caption);
  return page;
}

// Makes a control of type T and lays it on Parent. Left and Top count from the parent's corner, so
// a control on a page or a sample panel has small offsets.
template <class T>
T* Place(TComponent& Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
  auto* c = Owner.Create<T>(Parent, Name);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

// A null Hint leaves hint display switched off; a sample lying on another panel is made this way.
TPanel* SamplePanel(TComponent& Owner, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                    int Height, const char* Hint) {
  auto* p = Place<TPanel>(Owner, Parent, Name, Left, Top, Width, Height);
  p->SetCaption("");
  p->SetBevelOuter(TBevelCut::Lowered);
  if (Hint != nullptr) {
    p->SetHint(Hint);
    p->SetShowHint(true);
  }
  return p;
}

// The time is taken at the first call and stays the same afterwards. That call comes from the
// first panel built without a carried date.
std::uint32_t ProgramStart() {
  static const std::uint32_t start = [] {
    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    return now;
  }();
  return start;
}

}  // namespace

// The record is a function-local static and so outlives the panels: Gone writes it and the next
// constructor reads it.
TLayerPanelCarry& LayerPanelCarry() {
  static TLayerPanelCarry carry;
  return carry;
}

// --- TViewBackground -------------------------------------------------------------

std::uint32_t TViewBackground::KolorTla() const { return TvViewCfgKolorTla(); }

namespace {

// Binds one callback to a token. The configuration's handler refers to this object by address, so
// the object has to stay in place until the handler is removed. An empty callback is ignored.
struct TBackgroundSubscription {
  int Token;
  std::function<void()> Changed;
  void Run(TParametryConf*) {
    if (Changed) Changed();
  }
};

// Held through unique_ptr because the vector may move its elements as it grows: the pointers move,
// but the objects and their addresses stay.
std::vector<std::unique_ptr<TBackgroundSubscription>>& Subscriptions() {
  static std::vector<std::unique_ptr<TBackgroundSubscription>> list;
  return list;
}

}  // namespace

// Tokens start at 1 and rise, so a negative number can stand for no subscription, as it does in
// the panel's cfgToken_.
int TViewBackground::Subscribe(std::function<void()> Changed) {
  static int next = 1;
  auto sub = std::make_unique<TBackgroundSubscription>(TBackgroundSubscription{next++, std::move(Changed)});
  // The address taken here stays valid after the next line, since moving the unique_ptr does not
  // move the object it owns.
  TvViewCfg().AddChangeHandler(TConfNotify(sub.get(), &TBackgroundSubscription::Run));
  Subscriptions().push_back(std::move(sub));
  return Subscriptions().back()->Token;
}

// Finds the subscription by its token; an unknown token changes nothing.
void TViewBackground::Unsubscribe(int Token) {
  auto& list = Subscriptions();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->Token != Token) continue;
    // The handler is named by the same object and member as when it was added. It has to be
    // removed before the erase, which destroys the object it points to.
    TvViewCfg().RemoveChangeHandler(TConfNotify(it->get(), &TBackgroundSubscription::Run));
    list.erase(it);
    return;
  }
}

// --- Pages by kind mask ----------------------------------------------------------

bool PanelPageShown(TPanelPage Page, std::uint32_t Mask) {
  // A page that covers several bits is shown when at least one of them is set: 0x2C00 is 0x2000,
  // 0x800 and 0x400 together, so a mask of 0x800 is enough for the Texts page.
  switch (Page) {
    case TPanelPage::Text: return (Mask & 0x1) != 0;
    case TPanelPage::Linie: return (Mask & 0x2) != 0;
    case TPanelPage::Connections: return (Mask & 0x1000) != 0;
    case TPanelPage::Points: return (Mask & 0x300) != 0;
    case TPanelPage::Texts: return (Mask & 0x2C00) != 0;
    // Hidden when the ticked bit is set, because its captions are filled from the one selected
    // node and would not describe a group of ticked ones.
    case TPanelPage::Info: return (Mask & 0x18) != 0 && (Mask & kTickedBit) == 0;
    case TPanelPage::Grid: return (Mask & 0xC000) != 0;
    case TPanelPage::Names: return (Mask & 0x10000) != 0;
    case TPanelPage::Raster: return (Mask & 0x20000) != 0;
    case TPanelPage::FilledArea: return (Mask & 0x40000) != 0;
    // Count is the number of pages and not a page, so it falls through to false.
    case TPanelPage::Count: break;
  }
  return false;
}

// --- TWarstwyControl -------------------------------------------------------------

TWarstwyControl::TWarstwyControl() {
  SetCaption("Eksplorator");
  SetHelpContext(kHelpPanel);
  SetPosition(TPosition::ScreenCenter);
  SetBorderStyle(TFormBorderStyle::Sizeable);
  SetClientWidth(580);
  SetClientHeight(403);
  // Has to come before the carried settings are applied, as those go straight into the check box
  // and the archive button.
  BuildControls();

  const TLayerPanelCarry& carry = LayerPanelCarry();
  ImmRedraw->SetChecked(carry.ImmRedraw);
  stateOnDate_ = carry.StateOnDate;
  // A carried date of 0 means that none was kept yet.
  date_ = carry.Date != 0 ? carry.Date : ProgramStart();
  if (stateOnDate_) ArchiwumSB->SetDown(true);
  // The callback holds this panel's address, so Gone must unsubscribe before the panel is
  // destroyed.
  if (LayerTreeHost().Background != nullptr)
    cfgToken_ = LayerTreeHost().Background->Subscribe([this] { PaintSamples(); });
  // The subscription reports later changes only, so the samples get the present background here.
  PaintSamples();
  // A mask of 0 hides the pages until a node is selected or ticked.
  ApplyPages(0);
}

// Covers a panel that is destroyed without having gone through DoClose; after a normal close the
// call returns at once.
TWarstwyControl::~TWarstwyControl() { Gone(); }

void TWarstwyControl::Gone() {
  // Both DoClose and the destructor come here. The flag is set before any other work, so a call
  // made from inside OnGone also returns at once.
  if (gone_) return;
  gone_ = true;
  if (cfgToken_ >= 0 && LayerTreeHost().Background != nullptr) LayerTreeHost().Background->Unsubscribe(cfgToken_);
  cfgToken_ = -1;
  TLayerPanelCarry& carry = LayerPanelCarry();
  // Read from the check box here, as its clicks are not copied to the carried record when they
  // happen.
  carry.ImmRedraw = ImmRedraw->Checked();
  carry.StateOnDate = stateOnDate_;
  carry.Date = date_;
  // A view that is itself being destroyed is left alone. Otherwise it takes the selected node as
  // its active layer, and a redraw still held back is started now, since no later flush will come
  // from this panel.
  if (view_ != nullptr && !view_->Destroying()) {
    view_->SetActiveWarstwa(SelectedNode());
    if (redrawPending_) view_->StartRedraw();
  }
  view_ = nullptr;
  // Another panel may have been registered meanwhile, so the entry is cleared only when it still
  // names this one.
  if (LayerTreeHost().Panel == this) LayerTreeHost().Panel = nullptr;
  if (OnGone) {
    // Moved to a local first, so the callback runs once and stays alive even if it changes the
    // panel's OnGone.
    auto gone = std::move(OnGone);
    gone();
  }
}

void TWarstwyControl::BuildControls() {
  // The tree on the left, the rest on the right.
  Panel3->SetBounds(4, 4, 250, 30);
  WarstwyTree->SetBounds(4, 36, 250, 363);
  WarstwyTree->SetShowHint(true);
  WarstwyTree->OnChange = [this](TComponent&, TTreeNode*) { ShowSelected(); };
  WarstwyTree->OnCollapsing = [](TComponent&, TTreeNode* Item, bool& Allow) {
    TWarstwaOgolna* node = NodeOf(Item);
    // Only a group that has an Owner may be collapsed, so a group with none stays open.
    Allow = node != nullptr && node->IsGroup() && node->Owner != nullptr;
  };
  WarstwyTree->OnMouseMove = [this](TComponent&, TShiftState, int X, int Y) {
    std::string hint = HintFor(WarstwyTree->GetNodeAt(X, Y));
    // Mouse moves arrive in great numbers, so the hint is set only when its text differs.
    if (hint != WarstwyTree->Hint()) WarstwyTree->SetHint(hint);
  };
  WarstwyTree->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != TMouseButton::Right) return;
    if (TTreeNode* item = WarstwyTree->GetNodeAt(X, Y)) {
      // Selected before it is ticked, so the selection and the pages that TickItem updates belong
      // to the item under the mouse.
      WarstwyTree->SetSelected(item);
      TickItem(item);
    }
  };
  WarstwyTree->OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState Shift) {
    // Only Insert without a modifier counts. Setting Key to 0 marks the key as handled.
    if (Key == VK_INSERT && Shift == 0) {
      TickSelectedAndMove();
      Key = 0;
    }
  };
  WarstwyTree->OnDragOver = [](TComponent&, TTreeNode* Dragged, TTreeNode* Target, bool& Accept) {
    // DropNode repeats the same test, so what is accepted while dragging and what is carried out
    // follow one rule.
    Accept = CanDrop(Dragged, Target);
  };
  WarstwyTree->OnDragDrop = [this](TComponent&, TTreeNode* Dragged, TTreeNode* Target) {
    DropNode(Dragged, Target);
  };

  WWidoczna = Place<TCheckBox>(*this, this, "WWidoczna", 262, 8, 100, 17);
  WWidoczna->SetCaption("&Widoczna");
  WWidoczna->SetHelpContext(kHelpVisible);
  WWidoczna->OnClick = [this](TComponent&) { WWidocznaClick(); };
  ImmRedraw = Place<TCheckBox>(*this, this, "ImmRedraw", 262, 28, 160, 17);
  ImmRedraw->SetCaption("&Przerysuj natychmiast");
  // Switching the box on starts a redraw that was held back. Switching it off does nothing,
  // because FlushRedraw asks for a checked box.
  ImmRedraw->OnClick = [this](TComponent&) { FlushRedraw(); };
  WarstwaKolor = SamplePanel(*this, this, "WarstwaKolor", 470, 8, 20, 20, nullptr);
  WarstwaKolor->OnMouseDown = [this](TComponent&, TMouseButton, TShiftState, int, int) {
    std::uint32_t colour = 0;
    // Kind mask 0 means the colour of the node itself, not that of one kind of content. A
    // cancelled dialog changes nothing.
    if (PickColour(StartColour(WarstwaKolor->Color()), colour)) ApplyColour(colour, 0);
  };
  KolorL = Place<TLabel>(*this, this, "KolorL", 496, 10, 40, 16);
  KolorL->SetCaption("Kolor");

  BuildPages();
  BuildButtons();

  BitBtn1 = Place<TBitBtn>(*this, this, "BitBtn1", 496, 372, 80, 27);
  BitBtn1->SetCaption("&Zamknij");
  BitBtn1->SetCancel(true);
  BitBtn1->OnClick = [this](TComponent&) {
    // While the pick tool waits, its callbacks still point at this panel, so the window is only
    // hidden.
    if (pickTool_) SetVisible(false);
    else Close();
  };
  ColorDialog = Create<TColorDialog>(this, "ColorDialog");
  ColorDialog->SetFullOpen(true);
  PrintWarstwyparamsD = Create<TSaveDialog>(this, "PrintWarstwyparamsD");
  PrintWarstwyparamsD->SetFileName("lista.txt");
  PrintWarstwyparamsD->SetDefaultExt("txt");
  SetActiveControl(WarstwyTree);
}

void TWarstwyControl::BuildPages() {
  Pages = Place<TPageControl>(*this, this, "Pages", 262, 50, 314, 200);
  Pages->SetHelpContext(kHelpPages);
  ShLinie = MakePage(*this, Pages, "ShLinie", "Liniowa");
  ShText = MakePage(*this, Pages, "ShText", "Tekstowa");
  JnConnections = MakePage(*this, Pages, "JnConnections", "Połączenia");
  JnPoints = MakePage(*this, Pages, "JnPoints", "Punkty");
  JnTexts = MakePage(*this, Pages, "JnTexts", "Opisy");
  Info = MakePage(*this, Pages, "Info", "Info");
  grdGrid = MakePage(*this, Pages, "grdGrid", "Sekcje/Krzyże");
  grdNames = MakePage(*this, Pages, "grdNames", "Godła");
  Raster = MakePage(*this, Pages, "Raster", "Raster");
  FilledArea = MakePage(*this, Pages, "FilledArea", "Szrafura");

  // Makes the click handler for a colour sample. The same handler is given to the panel and to the
  // control lying on it, so a click on either works. Cancelling the colour dialog leaves sample
  // and nodes as they were.
  auto colourOf = [this](TPanel* Sample, std::uint32_t Kind, const std::function<void(std::uint32_t)>& Show) {
    return [this, Sample, Kind, Show](TComponent&) {
      std::uint32_t colour = 0;
      if (!PickColour(StartColour(Sample->Color()), colour)) return;
      // The sample is painted first because ApplyColour ends by filling the controls from the
      // selected node again, and what the node reports should have the last word.
      Show(colour);
      ApplyColour(colour, Kind);
    };
  };
  auto makeLine = [this](TPanel* Host, const char* Name) {
    auto* line = Create<TSpecialLine>(Host, Name);
    line->SetParent(Host);
    // Leaves a margin of 3 on each side: a 200 by 30 panel gets a line control of 194 by 24.
    line->SetBounds(3, 3, Host->Width() - 6, Host->Height() - 6);
    line->SetRealWidth(17.0);
    line->SetRealHeight(3.2);
    line->SetKolor(255);
    line->SetNumer(1);
    return line;
  };
  auto styleCombo = [this](TWinControl* Page, const char* Name, int Top) {
    auto* combo = Place<TComboBox>(*this, Page, Name, 8, Top, 200, 21);
    combo->SetSorted(true);
    // The list entries have to carry the line definitions as their objects, because LineTypeChange
    // reads a TLine back by index.
    LineManager().FillStrings(combo->Items());
    combo->OnChange = [this, combo](TComponent&) { LineTypeChange(*combo); };
    return combo;
  };

  // "Liniowa"
  WTypLiniP = SamplePanel(*this, ShLinie, "WTypLiniP", 8, 8, 200, 30, "Kliknij aby zmienić kolor lini");
  WTypLini = makeLine(WTypLiniP, "WTypLini");
  // The kind mask given to colourOf is the one PanelPageShown tests for the same page, 2 here. The
  // two have to be changed together.
  auto lineColour = colourOf(WTypLiniP, 2, [this](std::uint32_t C) { WTypLini->SetKolor(C); });
  WTypLiniP->OnClick = lineColour;
  WTypLini->OnClick = lineColour;
  WTypLiniNazwa = styleCombo(ShLinie, "WTypLiniNazwa", 44);
  auto* grubosc = Place<TGroupBox>(*this, ShLinie, "GruboscL", 8, 72, 200, 92);
  grubosc->SetCaption("Grubość");
  WWidthC = Place<TRadioButton>(*this, grubosc, "WWidthC", 8, 18, 150, 17);
  WWidthC->SetCaption("&Cienka");
  WWidthC->SetChecked(true);
  WWidthD = Place<TRadioButton>(*this, grubosc, "WWidthD", 8, 40, 150, 17);
  WWidthD->SetCaption("&Domyślna");
  WWidthD->SetHint("Zgodnie z ustawieniem warstwy");
  WWidthD->SetShowHint(true);
  WWidthG = Place<TRadioButton>(*this, grubosc, "WWidthG", 8, 62, 150, 17);
  WWidthG->SetCaption("&Gruba");
  // Attached after the first SetChecked, so that building the page cannot start a walker. The
  // numbers match WidthMode in ShowInfoRecord: 1 thin, 0 the layer's own setting, 2 thick.
  WWidthC->OnClick = [this](TComponent&) { WidthClick(1); };
  WWidthD->OnClick = [this](TComponent&) { WidthClick(0); };
  WWidthG->OnClick = [this](TComponent&) { WidthClick(2); };

  // "Tekstowa"
  WTypTextuP = SamplePanel(*this, ShText, "WTypTextuP", 8, 8, 200, 30, "Kliknij aby zmienić kolor tekstu");
  WTypTextu = Place<TLabel>(*this, WTypTextuP, "WTypTextu", 8, 6, 150, 18);
  WTypTextu->SetCaption("Text");
  WTypTextu->SetFont(TLabelFont{"", 0, false, false, 0xFF0000});
  auto textColour = colourOf(WTypTextuP, 1, [this](std::uint32_t C) {
    // The whole font is read and only its colour replaced, so the slant of the sample is kept.
    TLabelFont f = WTypTextu->Font();
    f.Color = C;
    WTypTextu->SetFont(f);
  });
  WTypTextuP->OnClick = textColour;
  WTypTextu->OnClick = textColour;
  WTextItalic = Place<TCheckBox>(*this, ShText, "WTextItalic", 8, 48, 150, 17);
  WTextItalic->SetCaption("Po&chylony");
  WTextItalic->OnClick = [this](TComponent&) { ItalicClick(*WTypTextu, WTextItalic->Checked(), false); };

  // "Połączenia"
  JnTypLiniP = SamplePanel(*this, JnConnections, "JnTypLiniP", 8, 8, 200, 30, "Kliknij aby zmienić kolor połączeń");
  JnTypLini = makeLine(JnTypLiniP, "JnTypLini");
  auto jnColour = colourOf(JnTypLiniP, 0x1000, [this](std::uint32_t C) { JnTypLini->SetKolor(C); });
  JnTypLiniP->OnClick = jnColour;
  JnTypLini->OnClick = jnColour;
  JnTypLiniNazwa = styleCombo(JnConnections, "JnTypLiniNazwa", 44);
  auto* jnGrubosc = Place<TGroupBox>(*this, JnConnections, "JnGrubosc", 8, 72, 200, 70);
  jnGrubosc->SetCaption("Grubość");
  JnWidthC = Place<TRadioButton>(*this, jnGrubosc, "JnWidthC", 8, 18, 150, 17);
  JnWidthC->SetCaption("&Cienka");
  JnWidthC->SetChecked(true);
  JnWidthG = Place<TRadioButton>(*this, jnGrubosc, "JnWidthG", 8, 40, 150, 17);
  JnWidthG->SetCaption("&Gruba");
  JnWidthC->OnClick = [this](TComponent&) { LotsThickClick(false); };
  JnWidthG->OnClick = [this](TComponent&) { LotsThickClick(true); };

  // "Punkty"
  Panel4 = SamplePanel(*this, JnPoints, "Panel4", 8, 8, 60, 30, "Kliknij aby zmienić kolor punktów");
  JnTypPunktu = SamplePanel(*this, Panel4, "JnTypPunktu", 20, 6, 18, 18, nullptr);
  // One click covers both bits of 0x300, the same pair that makes the page appear.
  auto pointColour = colourOf(JnTypPunktu, 0x300, [this](std::uint32_t C) { JnTypPunktu->SetColor(C); });
  Panel4->OnClick = pointColour;
  JnTypPunktu->OnClick = pointColour;

  // "Opisy"
  Panel2 = SamplePanel(*this, JnTexts, "Panel2", 8, 8, 200, 30, nullptr);
  JnTypTextu = Place<TLabel>(*this, Panel2, "JnTypTextu", 8, 6, 150, 18);
  JnTypTextu->SetCaption("Text");
  auto descColour = colourOf(Panel2, 0x2C00, [this](std::uint32_t C) {
    TLabelFont f = JnTypTextu->Font();
    f.Color = C;
    JnTypTextu->SetFont(f);
  });
  Panel2->OnClick = descColour;
  JnTypTextu->OnClick = descColour;
  JnTextItalic = Place<TCheckBox>(*this, JnTexts, "JnTextItalic", 8, 48, 150, 17);
  JnTextItalic->SetCaption("Po&chylony");
  JnTextItalic->OnClick = [this](TComponent&) { ItalicClick(*JnTypTextu, JnTextItalic->Checked(), false); };

  // "Info"
  auto* fullL = Place<TLabel>(*this, Info, "FullNameL", 8, 8, 80, 16);
  fullL->SetCaption("Pełna nazwa:");
  FullName = Place<TLabel>(*this, Info, "FullName", 92, 8, 210, 16);
  I1c = Place<TLabel>(*this, Info, "I1c", 8, 32, 180, 16);
  I1v = Place<TLabel>(*this, Info, "I1v", 192, 32, 110, 16);
  I2c = Place<TLabel>(*this, Info, "I2c", 8, 52, 180, 16);
  I2v = Place<TLabel>(*this, Info, "I2v", 192, 52, 110, 16);
  I3c = Place<TLabel>(*this, Info, "I3c", 8, 72, 180, 16);
  I3v = Place<TLabel>(*this, Info, "I3v", 192, 72, 110, 16);
  for (TLabel* l : {FullName, I1c, I1v, I2c, I2v, I3c, I3v}) l->SetCaption("");
  WEditL = Place<TButton>(*this, Info, "WEditL", 8, 100, 80, 25);
  WEditL->SetCaption("&Edycja");
  WEditL->OnClick = [this](TComponent&) { WEditLClick(); };

  // "Sekcje/Krzyże"
  grdLineP = SamplePanel(*this, grdGrid, "grdLineP", 8, 8, 200, 30, "Kliknij aby zmienić kolor połączeń");
  grdLine = makeLine(grdLineP, "grdLine");
  grdLine->SetKolor(0);
  grdLine->SetLineWidth(1);
  auto grdColour = colourOf(grdLineP, 0xC000, [this](std::uint32_t C) { grdLine->SetKolor(C); });
  grdLineP->OnClick = grdColour;
  grdLine->OnClick = grdColour;
  grdLineName = styleCombo(grdGrid, "grdLineName", 44);
  grdLineName->SetText("0");
  auto* grdGrubosc = Place<TGroupBox>(*this, grdGrid, "grdGrubosc", 8, 72, 150, 70);
  grdGrubosc->SetCaption("Grubość");
  grdLineC = Place<TRadioButton>(*this, grdGrubosc, "grdLineC", 8, 18, 120, 17);
  grdLineC->SetCaption("&Cienka");
  grdLineC->SetChecked(true);
  grdLineG = Place<TRadioButton>(*this, grdGrubosc, "grdLineG", 8, 40, 120, 17);
  grdLineG->SetCaption("&Gruba");
  auto grdWidth = [this](bool Thick) {
    // Set ahead of the updating_ test in LotsThickClick, so this sample follows the buttons even
    // while the controls are being filled from a node.
    grdLine->SetLineWidth(Thick ? 3 : 1);
    LotsThickClick(Thick);
  };
  grdLineC->OnClick = [grdWidth](TComponent&) { grdWidth(false); };
  grdLineG->OnClick = [grdWidth](TComponent&) { grdWidth(true); };
  auto* scaleL = Place<TLabel>(*this, grdGrid, "grdScaleL", 170, 92, 20, 16);
  scaleL->SetCaption("1:");
  grdScale = Place<TComboBox>(*this, grdGrid, "grdScale", 190, 88, 100, 21);
  // Free text cannot be typed, so the handler can pass on the position in the list instead of the
  // scale's text.
  grdScale->SetStyle(TComboBoxStyle::DropDownList);
  grdScale->OnChange = [this](TComponent&) { GridScaleChange(grdScale->ItemIndex()); };

  // "Godła"
  grdNameP = SamplePanel(*this, grdNames, "grdNameP", 8, 8, 200, 30, nullptr);
  grdName = Place<TLabel>(*this, grdNameP, "grdName", 8, 6, 150, 18);
  grdName->SetCaption("Text");
  auto nameColour = colourOf(grdNameP, 0x10000, [this](std::uint32_t C) {
    TLabelFont f = grdName->Font();
    f.Color = C;
    grdName->SetFont(f);
  });
  grdNameP->OnClick = nameColour;
  grdName->OnClick = nameColour;
  grdNameItalic = Place<TCheckBox>(*this, grdNames, "grdNameItalic", 8, 48, 150, 17);
  grdNameItalic->SetCaption("Po&chylony");
  // The last argument is true, unlike on the other two text pages, so this sample also takes its
  // slant while ShowInfoRecord sets the box.
  grdNameItalic->OnClick = [this](TComponent&) { ItalicClick(*grdName, grdNameItalic->Checked(), true); };
  auto* godloL = Place<TLabel>(*this, grdNames, "grdGodloScaleL", 8, 76, 20, 16);
  godloL->SetCaption("1:");
  grdGodloScale = Place<TComboBox>(*this, grdNames, "grdGodloScale", 28, 72, 100, 21);
  grdGodloScale->SetStyle(TComboBoxStyle::DropDownList);
  grdGodloScale->OnChange = [this](TComponent&) { GridScaleChange(grdGodloScale->ItemIndex()); };

  // "Raster"
  RasterColorP = SamplePanel(*this, Raster, "RasterColorP", 8, 8, 60, 30, "Kliknij aby zmienić kolor punktów");
  RasterColor = SamplePanel(*this, RasterColorP, "RasterColor", 20, 6, 18, 18, nullptr);
  auto rasterColour = colourOf(RasterColor, 0x20000, [this](std::uint32_t C) { RasterColor->SetColor(C); });
  RasterColorP->OnClick = rasterColour;
  RasterColor->OnClick = rasterColour;
}

void TWarstwyControl::BuildButtons() {
  ButtonPanel = Place<TPanel>(*this, this, "ButtonPanel", 262, 256, 314, 110);
  ButtonPanel->SetCaption("");
  ButtonPanel->SetHelpContext(kHelpButtons);
  int x = 4, y = 4;
  // Places the buttons from left to right; x and y are captured by reference and carry the next
  // free cell from call to call. The order of the calls below is therefore the order on screen.
  auto button = [this, &x, &y](const char* Name, const char* Caption, const char* Hint,
                               std::function<void()> Run) {
    auto* b = Place<TSpeedButton>(*this, ButtonPanel, Name, x, y, 24, 24);
    b->SetCaption(Caption);
    // The letter is set beforehand and serves where no picture is known for the name.
    if (const char* picture = ButtonPictureRef(Name)) SetButtonPicture(*b, picture);
    b->SetFlat(true);
    b->SetHint(Hint);
    b->SetShowHint(true);
    b->OnClick = [Run = std::move(Run)](TComponent&) { Run(); };
    x += 26;
    // A cell is 26 wide, so the twelfth button stands at 4 + 11 * 26 = 290 and ends at 314, the
    // panel's width. After it x is 316 and a new row starts at 4, 30.
    if (x > 290) {
      x = 4;
      y += 26;
    }
    return b;
  };
  SpeedButton2 = button("SpeedButton2", "C", "Odczytaj całość", [this] { LoadAllClick(); });
  SpeedButton3 = button("SpeedButton3", "P", "Odczytaj według pierwotnego", [this] { LoadExtentClick(); });
  SpeedButton4 = button("SpeedButton4", "W", "Odczytaj według wskazanego", [this] { LoadPickedClick(); });
  SpeedButton1 = button("SpeedButton1", "U", "Wyrzuć z pamięci", [this] { UnloadClick(); });
  SpeedButton5 = button("SpeedButton5", "R", "Przywróć wartości początkowe", [this] { RestoreOriginalClick(); });
  DelSelections = button("DelSelections", "X", "Usuń zaznaczenie", [this] { DelSelectionsClick(); });
  SaveSB = button("SaveSB", "Z", "Zachowaj", [this] { SaveClick(); });
  SpeedButton6 = button("SpeedButton6", "A", "Zachowaj wszystkie warstwy", [this] { SaveAllClick(); });
  ReIndex = button("ReIndex", "I", "Indeksowanie", [this] { ReIndexClick(); });
  ArchiwumSB = button("ArchiwumSB", "D", "Stan na dzień", [this] { ArchiwumClick(); });
  // A group index other than 0 makes the button stay down when clicked, and AllowAllUp lets a
  // second click raise it, so a single button works as a switch.
  ArchiwumSB->SetGroupIndex(7);
  ArchiwumSB->SetAllowAllUp(true);
  SpeedButton10 = button("SpeedButton10", "H", "Usuń z archiwum", [this] { DeleteArchiveClick(); });
  SpeedButton8 = button("SpeedButton8", "S", "Statystyka elementów odczytanych", [this] { StatLoadedClick(); });
  SpeedButton9 = button("SpeedButton9", "T", "Statystyka wszystkich elementów", [this] { StatAllClick(); });
  SpeedButton11 = button("SpeedButton11", "K", "Przywróć domyślną kolejność", [this] { DefaultOrderClick(); });
  SpeedButton7 = button("SpeedButton7", "?", "Pomoc", [this] { HelpClick(); });
  SpeedButton12 = button("SpeedButton12", "F", "Zaznacz elementy na warstwach", [this] { MarkElementsClick(); });
  SpeedButton13 = button("SpeedButton13", "N", "Usuń zaznaczenie na warstwach", [this] { UnmarkElementsClick(); });
  SpeedButton14 = button("SpeedButton14", "0", "Usuń zawartość warstw", [this] { ClearLayersClick(); });
  SpeedButton15 = button("SpeedButton15", "L", "Lista warstw", [this] { ListLayersClick(); });
  TransformSB = button("TransformSB", "M", "Transformacja współrzędnych", [this] { TransformClick(); });
  SetAct = button("SetAct", "!", "Ustaw aktywną", [this] { SetActClick(); });
  // These wait for a fitting node or a tick: ShowSelected and ShowInfoRecord enable the first two,
  // UpdateTickedControls the third.
  for (TSpeedButton* b : {TransformSB, SetAct, DelSelections}) b->SetEnabled(false);
  FindWarstwa = Create<TToolbarButton>(ButtonPanel, "FindWarstwa");
  FindWarstwa->SetParent(ButtonPanel);
  // Takes the cell left free by the 21 buttons above: nine of them are in the second row, so x is
  // 4 + 9 * 26 = 238 and y is 30.
  FindWarstwa->SetBounds(x, y, 24, 24);
  FindWarstwa->SetCaption("?W");
  if (const char* picture = ButtonPictureRef("FindWarstwa")) SetButtonPicture(*FindWarstwa, picture);
  FindWarstwa->SetFlat(true);
  FindWarstwa->SetHint("Ustal warstwę");
  FindWarstwa->SetShowHint(true);
  FindWarstwa->OnClick = [this](TComponent&) { FindWarstwaClick(FindWarstwa); };
  FindWarstwa->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int, int) {
    // The right button ticks the picked layer where a plain click selects it. The view is tested
    // here because StartPickTool uses it without a test.
    if (Button != TMouseButton::Right || view_ == nullptr) return;
    StartPickTool(&TWarstwyControl::TickPickedLayer);
  };
}

void TWarstwyControl::PaintSamples() {
  // White is used when the host supplies no background.
  std::uint32_t back = LayerTreeHost().Background != nullptr ? LayerTreeHost().Background->KolorTla() : 0xFFFFFF;
  // The samples differ in class, so the type of the list has to be spelled out. The two labels are
  // painted separately, as plain controls.
  for (TWinControl* c : std::initializer_list<TWinControl*>{Panel4, Panel2, JnTypLiniP, WTypTextuP, WTypLiniP})
    c->SetColor(back);
  for (TControl* c : std::initializer_list<TControl*>{JnTypTextu, WTypTextu}) c->SetColor(back);
}

// --- Views and the tree -----------------------------------------------------------

TWarstwaOgolna* TWarstwyControl::SelectedNode() const { return NodeOf(WarstwyTree->Selected()); }

void TWarstwyControl::SetView(TTvView* View) {
  // Setting the same view again changes nothing; RefreshTree is the way to rebuild its tree.
  if (View == view_) return;
  {
    // The lock covers the rebuilding only and ends with this block, before the pages are worked
    // out.
    TTreeView::TUpdateLock lock(*WarstwyTree);
    // The old view gets the selection as its active layer while the tree still has one; Clear
    // below would lose it.
    if (view_ != nullptr && !view_->Destroying()) view_->SetActiveWarstwa(SelectedNode());
    view_ = View;
    WarstwyTree->Clear();
    // With no view, a view being destroyed or a view without a root, the tree stays empty.
    if (view_ != nullptr && !view_->Destroying() && view_->Root() != nullptr) {
      view_->FillLayerTree(*WarstwyTree);
      // GetNext runs through children as well as siblings, so the images are set on the whole
      // tree.
      for (TTreeNode* n = WarstwyTree->GetFirstNode(); n != nullptr; n = n->GetNext()) UpdateImages(*n);
    }
  }
  // The ticks have to be read again from the new view, as the old mask described other nodes.
  RecomputeTickedMask();
  UpdateTickedControls();
}

void TWarstwyControl::RefreshTree() {
  {
    TTreeView::TUpdateLock lock(*WarstwyTree);
    // The selection is kept by the view as its active layer, since the next two lines take it out
    // of the tree.
    if (view_ != nullptr && view_->Root() != nullptr) view_->SetActiveWarstwa(SelectedNode());
    // If this brings ShowSelected into play, it finds no node and returns, and the clearing starts
    // without a selected item.
    WarstwyTree->SetSelected(nullptr);
    WarstwyTree->Clear();
    if (view_ != nullptr && view_->Root() != nullptr) {
      view_->FillLayerTree(*WarstwyTree);
      for (TTreeNode* n = WarstwyTree->GetFirstNode(); n != nullptr; n = n->GetNext()) UpdateImages(*n);
    }
  }
  RecomputeTickedMask();
  UpdateTickedControls();
}

void TWarstwyControl::UpdateControls() {
  RefreshImages();
  ShowSelected();
}

void TWarstwyControl::RecomputeTickedMask() {
  tickedMask_ = 0;
  if (view_ == nullptr || view_->Root() == nullptr) return;
  std::uint32_t mask = view_->Root()->GetTypeMaskEx();
  // The root's mask also has bits when nothing is ticked. Without the ticked bit they are dropped,
  // so a root mask of 0x3 alone gives 0.
  tickedMask_ = (mask & kTickedBit) != 0 ? mask : 0;
}

void TWarstwyControl::ClearTickedMask() {
  // Only the panel's mask is reset; the ticks of the nodes are not touched here.
  tickedMask_ = 0;
  UpdateTickedControls();
}

bool TWarstwyControl::PageShown(TPanelPage Page) const {
  // Indexed by the value of TPanelPage, so the order has to follow that enumeration, here and in
  // ApplyPages. TPanelPage::Count is not a valid argument.
  TTabSheet* pages[] = {ShLinie, ShText, JnConnections, JnPoints, JnTexts, Info, grdGrid, grdNames, Raster, FilledArea};
  return pages[static_cast<int>(Page)]->TabVisible();
}

void TWarstwyControl::ApplyPages(std::uint32_t Mask) {
  TTabSheet* pages[] = {ShLinie, ShText, JnConnections, JnPoints, JnTexts, Info, grdGrid, grdNames, Raster, FilledArea};
  TTabSheet* first = nullptr;
  for (int i = 0; i < static_cast<int>(TPanelPage::Count); ++i) {
    const bool shown = PanelPageShown(static_cast<TPanelPage>(i), Mask);
    pages[i]->SetTabVisible(shown);
    if (shown && first == nullptr) first = pages[i];
  }
  // The page the user is on stays in front as long as it is still shown. Otherwise the first shown
  // page comes forward, or none when Mask hides them all.
  TTabSheet* active = Pages->ActivePage();
  if (active == nullptr || !active->TabVisible()) Pages->SetActivePage(first);
}

void TWarstwyControl::UpdateTickedControls() {
  if (Ticked()) {
    // One click sets a single value for the ticked nodes, so a third, grayed state would have no
    // meaning.
    WWidoczna->SetAllowGrayed(false);
    ApplyPages(tickedMask_);
    DelSelections->SetEnabled(true);
  } else {
    TWarstwaOgolna* node = SelectedNode();
    // Without ticks the pages follow the selected node alone, and no selection hides them.
    ApplyPages(node != nullptr ? node->GetTypeMaskEx() : 0);
    DelSelections->SetEnabled(false);
  }
}

// Copies a node's record into the controls: first the common captions, then the one page the
// record names. It relies on updating_ being set by ShowSelected, as checking a button here may
// call that button's click handler.
void TWarstwyControl::ShowInfoRecord(const TLayerInfo& I) {
  FullName->SetCaption(I.FullName);
  I1c->SetCaption(I.I1c);
  I1v->SetCaption(I.I1v);
  I2c->SetCaption(I.I2c);
  I2v->SetCaption(I.I2v);
  WEditL->SetEnabled(I.EditEnabled);
  // This can only switch the button on; ShowSelected has switched it off just before for the node
  // now shown.
  if (I.TransformEnabled) TransformSB->SetEnabled(true);
  if (I.Page == TLayerInfo::TPage::Lines) {
    // A missing style leaves the line definition of the sample as it was.
    if (I.SampleStyle != nullptr) WTypLini->SetLineDef(I.SampleStyle);
    WTypLini->SetKolor(I.SampleColour);
    WTypLini->SetLineWidth(I.SampleWidth);
    WTypLiniNazwa->SetText(I.StyleName);
    WWidthD->SetChecked(I.WidthMode == 0);
    WWidthC->SetChecked(I.WidthMode == 1);
    WWidthG->SetChecked(I.WidthMode == 2);
  } else if (I.Page == TLayerInfo::TPage::Texts) {
    TLabelFont f = WTypTextu->Font();
    f.Color = I.FontColour;
    WTypTextu->SetFont(f);
    WTextItalic->SetChecked(I.Italic);
  } else if (I.Page == TLayerInfo::TPage::LotConnections) {
    JnTypLini->SetKolor(I.SampleColour);
    JnTypLini->SetNazwa(I.StyleName);
    JnTypLini->SetLineWidth(I.SampleWidth);
    JnTypLiniNazwa->SetText(I.StyleName);
    // This page has two buttons for three modes, so 0 and 1 both show as thin and only 2 as thick.
    JnWidthC->SetChecked(I.WidthMode != 2);
    JnWidthG->SetChecked(I.WidthMode == 2);
  } else if (I.Page == TLayerInfo::TPage::LotPoints) {
    JnTypPunktu->SetColor(I.SampleColour);
  } else if (I.Page == TLayerInfo::TPage::LotTexts) {
    TLabelFont f = JnTypTextu->Font();
    f.Color = I.FontColour;
    JnTypTextu->SetFont(f);
    JnTextItalic->SetChecked(I.Italic);
  } else if (I.Page == TLayerInfo::TPage::GridLines) {
    if (I.SampleStyle != nullptr) grdLine->SetLineDef(I.SampleStyle);
    grdLine->SetKolor(I.SampleColour);
    grdLine->SetLineWidth(I.SampleWidth);
    grdLineName->SetText(I.StyleName);
    grdLineC->SetChecked(I.WidthMode != 2);
    grdLineG->SetChecked(I.WidthMode == 2);
    ShowGridScales(*grdScale, I);
  } else if (I.Page == TLayerInfo::TPage::GridNames) {
    TLabelFont f = grdName->Font();
    f.Color = I.FontColour;
    grdName->SetFont(f);
    grdNameItalic->SetChecked(I.Italic);
    ShowGridScales(*grdGodloScale, I);
  } else if (I.Page == TLayerInfo::TPage::Raster) {
    RasterColor->SetColor(I.SampleColour);
    // Brought forward only if its tab is shown: in ticked mode the pages follow the ticked nodes,
    // and the selected raster may not be among their kinds.
    if (Raster->TabVisible()) Pages->SetActivePage(Raster);
  } else if (I.Page == TLayerInfo::TPage::FilledArea) {
    if (FilledArea->TabVisible()) Pages->SetActivePage(FilledArea);
  }
}

// The list is built afresh from the record, in its order, so that positions in the box are
// positions in I.Scales. A scale not found there gives -1, which leaves nothing chosen.
void TWarstwyControl::ShowGridScales(TComboBox& Box, const TLayerInfo& I) {
  Box.Items().Clear();
  for (const std::string& scale : I.Scales) Box.Items().Add(scale);
  Box.SetItemIndex(Box.Items().IndexOf(I.Scale));
}

void TWarstwyControl::ShowSelected() {
  TWarstwaOgolna* node = SelectedNode();
  // With nothing selected the controls keep what they last showed.
  if (node == nullptr) return;
  TTreeView::TUpdateLock lock(*WarstwyTree);
  // The handlers test this flag and return before they start a walker, so showing a node cannot
  // change it.
  updating_ = true;
  // Resets the flag when the function is left, by an exception too; a flag left set would make the
  // handlers ignore the user.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{updating_};
  // Decided before the state is set, because only a group outside ticked mode may show the grayed
  // state.
  WWidoczna->SetAllowGrayed(!Ticked() && node->IsGroup());
  // A visible group whose every node is visible too is checked; grayed is
  // left for one that shows only part of what it holds.
  visGrayed_ = node->IsGroup() && !Ticked() && node->IsVisible() && !PanelAllVisible(*node);
  // A visible group with one hidden child is grayed, a hidden group is unchecked. The result is
  // kept in visGrayed_, since after a click the box no longer tells what it showed before.
  if (visGrayed_) WWidoczna->SetState(TCheckBoxState::Grayed);
  else WWidoczna->SetChecked(node->IsVisible());
  WarstwaKolor->SetColor(node->GetColor());
  // A group cannot be made active, only a single layer that may be changed.
  SetAct->SetEnabled(!node->IsReadOnly() && !node->IsGroup());
  SaveSB->SetEnabled(!node->IsReadOnly());
  ReIndex->SetEnabled(!node->IsReadOnly());
  TransformSB->SetEnabled(false);
  for (TLabel* l : {I1c, I1v, I2c, I2v, I3c, I3v}) l->SetCaption("");
  // Has to come before ShowInfoRecord, which looks at the visible tabs to decide whether to bring
  // a page forward.
  ApplyPages(Ticked() ? tickedMask_ : node->GetTypeMaskEx());
  TLayerInfo info;
  node->ShowInfo(info);
  ShowInfoRecord(info);
}

// --- Ticking ----------------------------------------------------------------------

void TWarstwyControl::TickItem(TTreeNode* Item) {
  TWarstwaOgolna* node = NodeOf(Item);
  if (Item == nullptr || node == nullptr) return;
  // The state images go in pairs, odd for unticked and the even one above it for ticked. So 3
  // becomes 4 and 4 becomes 3 again; an item with no state yet, such as 0, becomes 2.
  const int index = Item->StateIndex();
  if (index == 2 || index == 4 || index == 6 || index == 8) {
    Item->SetStateIndex(index - 1);
    // Counted anew from the root because another ticked node may share the kinds: with two ticked
    // line layers, unticking one must leave the line page.
    RecomputeTickedMask();
  } else {
    Item->SetStateIndex(index >= 1 && index <= 7 ? index + 1 : 2);
    // A tick can only add kinds, so no walk from the root is needed. The first tick replaces the
    // mask instead of adding to it.
    if (Ticked()) tickedMask_ |= node->GetTypeMaskEx();
    else tickedMask_ = node->GetTypeMaskEx();
  }
  UpdateTickedControls();
}

void TWarstwyControl::TickSelectedAndMove() {
  TTreeNode* item = WarstwyTree->Selected();
  if (item == nullptr) return;
  TickItem(item);
  // The next visible item: the first child of an expanded item, else the
  // next sibling of the item or of its nearest ancestor that has one.
  TTreeNode* next = nullptr;
  // The tick comes before the move, so holding the key down ticks one item after another.
  if (item->Expanded() && item->Count() > 0) next = item->GetFirstChild();
  for (TTreeNode* n = item; next == nullptr && n != nullptr; n = n->Parent()) next = n->GetNextSibling();
  // After the last item no successor is found and the selection stays where it is.
  if (next != nullptr) WarstwyTree->SetSelected(next);
}

// --- Property changes ---------------------------------------------------------------

void TWarstwyControl::NodeChanged(TWarstwaOgolna* Node, bool Queue) {
  // A node is queued by itself only while no full redraw is pending. Once one is, further changes
  // are left to it, since it covers them as well.
  if (!redrawPending_ && ImmRedraw->Checked() && Queue && view_ != nullptr) view_->QueueRedraw(Node);
  else redrawPending_ = true;
}

void TWarstwyControl::FlushRedraw() {
  // If the box is off or there is no view, the flag stays set and the redraw waits for a later
  // flush or for Gone.
  if (!redrawPending_ || !ImmRedraw->Checked() || view_ == nullptr) return;
  redrawPending_ = false;
  view_->StartRedraw();
}

// Takes ownership of the walker and runs it over the ticked nodes or on the selected one. Without
// a view nothing is changed.
void TWarstwyControl::RunWalker(std::unique_ptr<TUpdateWarstwaI> Walker) {
  if (!Walker || view_ == nullptr) return;
  // Asked before the walk and kept in a local, because the walker is destroyed before the answer
  // is used.
  const bool clearTicks = Walker->Continue();
  if (Ticked()) {
    view_->WalkWarstwy(*Walker);
  } else if (TWarstwaOgolna* node = SelectedNode()) {
    Walker->Execute(*node);
  }
  Walker.reset();
  // Comes after the whole walk, so many changed nodes end in one redraw.
  FlushRedraw();
  if (clearTicks && WarContCfg().UsuwajSelekcje) ClearTickedMask();
}

// Ticked nodes may differ in colour, so the dialog then opens with the colour picked last and not
// with the sample of the selected node.
std::uint32_t TWarstwyControl::StartColour(std::uint32_t Sample) const { return Ticked() ? lastColour_ : Sample; }

bool TWarstwyControl::PickColour(std::uint32_t Start, std::uint32_t& Colour) {
  ColorDialog->SetColor(Start);
  // On cancel neither Colour nor lastColour_ is written.
  if (!ColorDialog->Execute()) return false;
  Colour = ColorDialog->Color();
  lastColour_ = Colour;
  return true;
}

void TWarstwyControl::ApplyColour(std::uint32_t Colour, std::uint32_t KindMask) {
  // Without a kind mask the node's own colour is changed; with one, the colour of the kinds it
  // names.
  if (KindMask == 0) RunWalker(std::make_unique<TKolorUpdate>(Ticked(), Colour, this));
  else RunWalker(std::make_unique<TTypKolorUpdate>(Ticked(), Colour, KindMask, this));
  // Read back from the node, so the controls show what really took effect.
  ShowSelected();
}

void TWarstwyControl::LineTypeChange(TComboBox& Combo) {
  const std::string text = Combo.Text();
  if (text.empty()) return;
  // The combo that called decides which sample is drawn; one that is neither of the two named
  // belongs to the "Liniowa" page.
  TSpecialLine* sample = &Combo == JnTypLiniNazwa ? JnTypLini : &Combo == grdLineName ? grdLine : WTypLini;
  sample->SetNazwa(text);
  // The sample has followed by now, also while a node is being shown, but only a user's choice
  // goes on to the nodes.
  if (updating_) return;
  const int index = Combo.Items().IndexOf(text);
  // Typed text that names no listed style changes the sample at most, since there is no TLine to
  // hand on.
  if (index < 0) return;
  RunWalker(std::make_unique<TLineUpdate>(Ticked(), static_cast<const TLine*>(Combo.Items().Objects(index)), this));
}

void TWarstwyControl::WidthClick(std::uint8_t Width) {
  if (updating_) return;
  // Thin is drawn 1 wide and thick 3. Width 0 leaves the sample alone, as the layer's own setting
  // then decides.
  if (Width == 1) WTypLini->SetLineWidth(1);
  if (Width == 2) WTypLini->SetLineWidth(3);
  RunWalker(std::make_unique<TGruboscUpdate>(Ticked(), Width, this));
}

void TWarstwyControl::LotsThickClick(bool Thick) {
  // While a node is being shown, neither the sample nor the nodes are changed from here.
  if (updating_) return;
  JnTypLini->SetLineWidth(Thick ? 3 : 1);
  RunWalker(std::make_unique<TLotsThickUpdate>(Ticked(), Thick, this));
}

void TWarstwyControl::ItalicClick(TLabel& Sample, bool Italic, bool WhileUpdating) {
  // While the controls are being filled, only a caller that passes WhileUpdating gets its sample
  // slanted; no walker starts then in either case.
  if (!updating_ || WhileUpdating) {
    TLabelFont font = Sample.Font();
    font.Italic = Italic;
    Sample.SetFont(font);
  }
  if (updating_) return;
  RunWalker(std::make_unique<TItalicUpdate>(Ticked(), Italic, this));
}

void TWarstwyControl::GridScaleChange(int Index) {
  if (updating_) return;
  // The walker gets the position in the list and not the scale itself, so it counts on the order
  // in which ShowGridScales filled the box.
  RunWalker(std::make_unique<TGridScaleUpdate>(Ticked(), Index, this));
}

void TWarstwyControl::WWidocznaClick() {
  if (updating_ || view_ == nullptr) return;
  // A grayed box (a visible group) becomes checked, whichever state the
  // click left it in.
  if (visGrayed_ || WWidoczna->State() == TCheckBoxState::Grayed) {
    // Keeps SetChecked from entering this handler a second time.
    updating_ = true;
    WWidoczna->SetChecked(true);
    updating_ = false;
  }
  visGrayed_ = false;
  // Built here and not passed to RunWalker because this walker takes ticks off by itself, node by
  // node. The mask is therefore counted again below instead of being cleared.
  TWidocznaUpdate walker(WWidoczna->Checked(), Ticked(), view_, this);
  if (Ticked()) view_->WalkWarstwy(walker);
  else if (TWarstwaOgolna* node = SelectedNode()) walker.Execute(*node);
  FlushRedraw();
  if (Ticked() && WarContCfg().UsuwajSelekcje) RecomputeTickedMask();
  UpdateTickedControls();
  RefreshImages();
}

void TWarstwyControl::SetActClick() {
  TWarstwaOgolna* node = SelectedNode();
  if (node == nullptr || view_ == nullptr) return;
  // Works as a switch: an active node is released, another becomes the active one.
  if (node->IsActive()) view_->ReleaseActiveWarstwa(node);
  else view_->SetActivePodwarstwa(node);
  RefreshImages();
}

void TWarstwyControl::WEditLClick() {
  TWarstwaOgolna* node = SelectedNode();
  if (node == nullptr) return;
  const int answer = node->EditHeader(0);
  if (view_ != nullptr) {
    // Answer 2 redraws this node and 3 the whole view; another answer redraws nothing. The "redraw
    // at once" box is not asked here.
    if (answer == 2) view_->QueueRedraw(node);
    else if (answer == 3) view_->StartRedraw();
  }
  ShowSelected();
}

// --- Dragging -----------------------------------------------------------------------

bool TWarstwyControl::CanDrop(const TTreeNode* Dragged, const TTreeNode* Target) {
  if (Dragged == nullptr || Target == nullptr || Dragged == Target) return false;
  // Top items all have a null parent and would pass as siblings below, so they are refused first.
  if (Dragged->Parent() == nullptr) return false;
  // Dragging only changes the order within one group: the target is the dragged item's own parent
  // or one of its siblings.
  return Target == Dragged->Parent() || Target->Parent() == Dragged->Parent();
}

bool TWarstwyControl::DropNode(TTreeNode* Dragged, TTreeNode* Target) {
  if (!CanDrop(Dragged, Target)) return false;
  TWarstwaOgolna* node = NodeOf(Dragged);
  auto* group = node != nullptr ? dynamic_cast<TGrupaWarstw*>(node->Owner) : nullptr;
  // Tested before anything is moved, so the tree cannot be rearranged without its group.
  if (group == nullptr) return false;
  TTreeView::TUpdateLock lock(*WarstwyTree);
  int index = 0;
  if (Target == Dragged->Parent()) {
    // A drop on the parent sends the item to the end: with five children the index is 4.
    index = Dragged->Parent()->Count() - 1;
  } else {
    index = Target->Index();
    // Taking the item out shifts later siblings down by one. Dragging 1 onto 4 gives 3 and
    // dragging 4 onto 1 gives 1; both times the item lands just before the target.
    if (Dragged->Index() < index) --index;
  }
  // Item and layer move to the same index, which keeps the order of the tree equal to that of the
  // group.
  WarstwyTree->MoveNode(Dragged, index);
  group->MoveChild(node, index);
  return true;
}

std::string TWarstwyControl::HintFor(const TTreeNode* Item) {
  TWarstwaOgolna* node = NodeOf(Item);
  return node != nullptr ? node->GetCaption() : std::string();
}

// --- "Ustal warstwę" ----------------------------------------------------------------

void TWarstwyControl::StartPickTool(bool (TWarstwyControl::*OnPoint)(TKrzyz& Tool)) {
  // Set before the tool starts; from here on the window can be hidden but not closed, because the
  // tool's callbacks use this panel. The caller must have made sure that there is a view.
  pickTool_ = true;
  // The status line says what the click on the map is for.
  view_->StartPointKrzyz([this, OnPoint](TKrzyz* Tool) { return (this->*OnPoint)(*Tool); },
                         [this](TKrzyz*, std::int32_t) { PickEnded(); },
                         "Wskaż element, którego warstwa ma zostać pokazana w eksploratorze");
}

void TWarstwyControl::FindWarstwaClick(TToolbarButton* Button) {
  if (view_ == nullptr) return;
  StartPickTool(&TWarstwyControl::SelectPickedLayer);
  // The tool exists only after the call above, so its button is attached afterwards. Without a
  // given button the panel's own one is used.
  if (view_->Krzyz() != nullptr) view_->Krzyz()->SetButton(Button != nullptr ? Button : FindWarstwa);
}

void TWarstwyControl::SelectNodeItem(TWarstwaOgolna* Node) {
  // The user may have hidden the window while the tool was waiting.
  if (!Visible()) SetVisible(true);
  Repaint();
  // The node's item may be missing or belong to another tree, and such an item must not be
  // selected here.
  if (Node != nullptr && Node->GetTreeNode() != nullptr && &Node->GetTreeNode()->TreeView() == WarstwyTree)
    WarstwyTree->SetSelected(Node->GetTreeNode());
  RefreshImages();
}

namespace {

// The sublayer of the object at the tool's point, or none.
TWarstwaOgolna* PickedSublayer(TTvView& View, TKrzyz& Tool) {
  TSearch& search = View.Search();
  search.Reset();
  TSearchHit hit;
  TRealPoint tolerance{};
  // Only a hint tool has a sight size to search within; other tools search with zero tolerance.
  if (auto* pick = dynamic_cast<THintKrzyz*>(&Tool)) tolerance = pick->GetCelownikSize();
  search.Run(Tool.PointerPos(), tolerance, hit);
  TWarstwaOgolna* found = hit.Object != nullptr ? hit.Sublayer : nullptr;
  // A plug-in's object is found through the stand-in sublayer of its layer
  // node, which has no item in the tree: the node itself is picked.
  if (TExternalWarstwa* external = TExternalWarstwa::OfHitSublayer(hit.Sublayer)) found = external;
  // The sublayer has been copied to found by now, so the hit can be cleared.
  ClearSearchHit(hit);
  return found;
}

}  // namespace

bool TWarstwyControl::SelectPickedLayer(TKrzyz& Tool) {
  if (view_ == nullptr) return true;
  TWarstwaOgolna* found = PickedSublayer(*view_, Tool);
  // A miss leaves pickTool_ set, so the panel still counts as waiting and cannot be closed.
  if (found == nullptr) return false;
  SelectNodeItem(found);
  pickTool_ = false;
  return true;
}

// Does what SelectPickedLayer does and also ticks the node found.
bool TWarstwyControl::TickPickedLayer(TKrzyz& Tool) {
  if (view_ == nullptr) return true;
  TWarstwaOgolna* found = PickedSublayer(*view_, Tool);
  if (found == nullptr) return false;
  SelectNodeItem(found);
  // A picked layer can only gain a tick here. TickItem would take the tick off a layer that
  // already has one.
  if (TTreeNode* item = found->GetTreeNode(); item != nullptr && !found->GetStateBit0()) {
    // One step up from the odd, unticked image to its ticked partner, such as 3 to 4. The mask
    // then only needs the new kinds added.
    item->SetStateIndex(item->StateIndex() + 1);
    tickedMask_ |= found->GetTypeMaskEx();
    UpdateTickedControls();
  }
  pickTool_ = false;
  return true;
}

void TWarstwyControl::PickEnded() {
  if (Visible()) Repaint();
  // Also covers a tool that ended without finding a layer; otherwise the panel could not be closed
  // any more.
  pickTool_ = false;
}

// --- Closing ------------------------------------------------------------------------

bool TWarstwyControl::CloseQuery() {
  // Refused while the tool still holds callbacks into this panel.
  if (pickTool_) return false;
  return TTreeForm::CloseQuery();
}

void TWarstwyControl::DoClose(TCloseAction& Action) {
  // The base goes first because the action it chooses is replaced below.
  TTreeForm::DoClose(Action);
  if (pickTool_) {
    Action = TCloseAction::Hide;
    return;
  }
  Action = TCloseAction::Free;
  // Called now and not left to the destructor, so view and host let go of the panel at the close
  // itself, before it is freed.
  Gone();
}
