/*
 * Builds the windows in which the user picks a sublayer, and optionally an area, for a text
 * export, and runs the exporters from the finished choice. The shared constructor lays out the
 * tree and the common choices, a derived window adds its own controls below them, and PlaceButtons
 * closes the layout, so it comes last. SelectLayerClick stores the chosen sublayer if Accepts lets
 * it through, and OkClick refuses to close without one. ExportSublayer and ExportTextsWithParcels
 * then read the window's getters and start the matching exporter.
 */
#include "exchange/windows/layerexportwnd.h"

#include <memory>

#include "cadastre/view/ntvview.h"
#include "exchange/lots/lotrings.h"
#include "exchange/lots/textlotsexporter.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/exporter.h"
#include "exchange/windows/runcontext.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace exportwnd {

// The layout: the tree on the left, the choices on the right, the buttons
// under both.
constexpr int kExportLeftWidth = 276;
// The right column's controls lie on a panel of their own, so that Tab goes
// through the tree first and then down the column.
constexpr int kExportRight = 8;
constexpr int kExportRightWidth = 300;
constexpr int kExportTreeBottom = 346;
// The right edge of the buttons on the form.
constexpr int kExportButtonsRight = kExportLeftWidth + kExportRight + kExportRightWidth;

}  // namespace exportwnd

using exportwnd::kExportButtonsRight;
using exportwnd::kExportLeftWidth;
using exportwnd::kExportRight;
using exportwnd::kExportRightWidth;
using exportwnd::kExportTreeBottom;

// For the plain window, which adds nothing and can place its buttons at once. Derived windows call
// the other constructor and place the buttons themselves. The DOS option is offered only with the
// Current form.
TLayerExportWnd::TLayerExportWnd(TTvView& View, TTextExchangeForm Form)
    : TLayerExportWnd(View, Form,
                      TTexts{kCaption, "Eksportowana podwarstwa:", "&Wybierz podwarstwę",
                             Form == TTextExchangeForm::NumbersOnly ? kHelpNumbersOnly : kHelpCurrent},
                      Form == TTextExchangeForm::Current) {
  PlaceButtons();
}

TLayerExportWnd::TLayerExportWnd(TTvView& View, TTextExchangeForm Form, const TTexts& Texts, bool DosOption)
    : form_(Form), dosOption_(DosOption), area_(&View) {
  SetCaption(Texts.Caption);
  SetHelpContext(Texts.HelpContext);
  SetPosition(TPosition::ScreenCenter);
  SetBorderStyle(TFormBorderStyle::Dialog);
  LeftPanel = Create<TPanel>(this, "LeftPanel");
  LeftPanel->SetBevelOuter(TBevelCut::None);
  LeftPanel->SetCaption("");
  LeftPanel->SetBounds(0, 0, kExportLeftWidth, kExportTreeBottom);
  // Panel3 and WarstwyTree come from the base form. They are moved to the panel before their
  // bounds are set, because bounds count from the parent's corner.
  Panel3->SetParent(LeftPanel);
  Panel3->SetBounds(8, 8, kExportLeftWidth - 16, 28);
  WarstwyTree->SetParent(LeftPanel);
  WarstwyTree->SetBounds(8, 38, kExportLeftWidth - 16, kExportTreeBottom - 38);
  RightPanel = Create<TPanel>(this, "RightPanel");
  RightPanel->SetBevelOuter(TBevelCut::None);
  RightPanel->SetCaption("");
  RightPanel->SetBounds(kExportLeftWidth, 0, kExportRightWidth + 16, kExportTreeBottom);
  WarstwyTree->SetShowStateImages(false);

  LayerLabel = Create<TLabel>(RightPanel, "LayerLabel");
  LayerLabel->SetBounds(kExportRight, 8, kExportRightWidth, 16);
  LayerLabel->SetCaption(Texts.LayerLabel);
  LayerName = Create<TPanel>(RightPanel, "LayerName");
  LayerName->SetBounds(kExportRight, 26, kExportRightWidth, 21);
  LayerName->SetBevelOuter(TBevelCut::Lowered);
  LayerName->SetAlignment(TAlignment::LeftJustify);
  LayerName->SetCaption("");
  SelectLayer = Create<TButton>(RightPanel, "SelectLayer");
  SelectLayer->SetBounds(kExportRight, 52, kExportRightWidth, 25);
  SelectLayer->SetCaption(Texts.SelectCaption);
  SelectLayer->OnClick = [this](TComponent&) { SelectLayerClick(); };
  FromArea = Create<TCheckBox>(RightPanel, "FromArea");
  FromArea->SetBounds(kExportRight, 88, kExportRightWidth, 20);
  FromArea->SetCaption("&Eksport z podanego obszaru");
  FromArea->OnClick = [this](TComponent&) { FromAreaClick(); };
  OldFormat = Create<TCheckBox>(RightPanel, "OldFormat");
  OldFormat->SetBounds(kExportRight, 112, kExportRightWidth, 20);
  OldFormat->SetCaption("&Format zgodny z Tolviką w wersji DOS-owej");
  // Hidden rather than left out, so OldFormat is never null and the rows below keep their places
  // in every variant.
  OldFormat->SetVisible(dosOption_);
  // The first free height in the right column: the last box ends at 112 + 20 = 132, and 8 more are
  // left as a gap. Derived windows start from here.
  nextTop_ = 140;

  FillTree(View, false);
  SetActiveControl(WarstwyTree);
}

TLayerExportWnd::~TLayerExportWnd() = default;

// Creates the buttons rather than moving them, so it is called once per window, after the last
// control of the right column has claimed its height.
void TLayerExportWnd::PlaceButtons() {
  // The taller column decides. With nextTop_ at 140 the tree wins: 346 + 10 = 356, which gives a
  // client area of 592 by 389. A right column longer than 346 pushes the buttons down and
  // stretches both panels.
  const int top = std::max(kExportTreeBottom, nextTop_) + 10;
  LeftPanel->SetBounds(0, 0, kExportLeftWidth, top - 4);
  RightPanel->SetBounds(kExportLeftWidth, 0, kExportRightWidth + 16, top - 4);
  HelpButton = Create<TBitBtn>(this, "HelpButton");
  HelpButton->SetKind(TBitBtnKind::Help);
  HelpButton->SetCaption("&Pomoc");
  HelpButton->SetBounds(8, top, 90, 25);
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(kExportButtonsRight - 196, top, 95, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  // The button proposes mrOk by itself; OkClick only has to withdraw it when something is missing.
  OkButton->SetModalResult(mrOk);
  OkButton->OnClick = [this](TComponent&) { OkClick(); };
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(kExportButtonsRight - 95, top, 95, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetClientWidth(kExportButtonsRight + 8);
  SetClientHeight(top + 33);
}

std::string TLayerExportWnd::SublayerCaption(const TPodwarstwa& Sublayer) {
  const std::string layer = Sublayer.Owner != nullptr ? Sublayer.Owner->Name : std::string();
  return layer + " \\ " + Sublayer.Name;
}

// Line and text sublayers pass, other kinds do not. The derived windows narrow this to text
// sublayers, which their exports need.
bool TLayerExportWnd::Accepts(const TPodwarstwa& Sublayer) const {
  return dynamic_cast<const TPodwarstwaLiniowa*>(&Sublayer) != nullptr ||
         dynamic_cast<const TPodwarstwaTextowa*>(&Sublayer) != nullptr;
}

void TLayerExportWnd::SelectLayerClick() {
  // The selected node may be nothing, or something other than a sublayer; the cast turns both into
  // null.
  auto* sublayer = dynamic_cast<TPodwarstwa*>(NodeOf(WarstwyTree->Selected()));
  // An unsuitable node is ignored without a message, and the sublayer chosen before stays in force
  // together with its caption.
  if (sublayer == nullptr || !Accepts(*sublayer)) return;
  sublayer_ = sublayer;
  LayerName->SetCaption(SublayerCaption(*sublayer));
}

void TLayerExportWnd::FromAreaClick() { area_.BoxClicked(*FromArea); }

void TLayerExportWnd::OkClick() {
  if (sublayer_ != nullptr) return;
  // Cancels the OK result, so the window stays open after the message and the user can still
  // choose.
  SetModalResult(mrNone);
  MessageBox(kNoLayer, "", MB_ICONERROR);
}

const TClip* TLayerExportWnd::Area() const { return area_.AreaFor(*FromArea); }

// Where the option is not offered the answer is false whatever the hidden box holds.
bool TLayerExportWnd::DosCompatible() const { return dosOption_ && OldFormat->Checked(); }

// --- Spot heights ---

TExportPikietWnd::TExportPikietWnd(TTvView& View)
    : TLayerExportWnd(View, TTextExchangeForm::NumbersOnly,
                      TTexts{kCaption, "Eksportowana podwarstwa tekstowa:", "&Wybierz podwarstwę tekstową",
                             kHelpContext},
                      false) {
  PlaceButtons();
}

bool TExportPikietWnd::Accepts(const TPodwarstwa& Sublayer) const {
  return dynamic_cast<const TPodwarstwaTextowa*>(&Sublayer) != nullptr;
}

// Null while nothing has been chosen, since casting a null pointer gives null. After a choice the
// cast succeeds, because Accepts let only text sublayers through.
TPodwarstwaTextowa* TExportPikietWnd::TextSublayer() const { return dynamic_cast<TPodwarstwaTextowa*>(Sublayer()); }

// --- Texts with parcels ---

TExportTextAndLotWnd::TExportTextAndLotWnd(TTvView& View)
    : TLayerExportWnd(View, TTextExchangeForm::NumbersOnly,
                      TTexts{kCaption, "Eksportowana podwarstwa tekstowa:", "&Wybierz podwarstwę tekstową",
                             kHelpContext},
                      false) {
  // Continues under the common choices: the groups take 140 to 204 and 210 to 274.
  const int top = NextTop();
  SearchType = Create<TRadioGroup>(RightPanel, "SearchType");
  SearchType->SetBounds(kExportRight, top, kExportRightWidth, 64);
  SearchType->SetCaption("Szukaj na:");
  // The order of the items is tied to kSearchParcels and kSearchContours, which are compared with
  // the item index; the sort group below depends on kSortTexts and kSortNumbers in the same way.
  SearchType->Items().Add("&działkach");
  SearchType->Items().Add("&konturach klasyfikacyjnych");
  SearchType->SetItemIndex(kSearchParcels);
  SortType = Create<TRadioGroup>(RightPanel, "SortType");
  SortType->SetBounds(kExportRight, top + 70, kExportRightWidth, 64);
  SortType->SetCaption("Sortuj dane wyjściowe według");
  SortType->Items().Add("&tekstów");
  SortType->Items().Add("&numerów działek (konturów)");
  SortType->SetItemIndex(kSortTexts);
  // Reports the new end of the column, 140 + 134 = 274, before PlaceButtons reads it. That is
  // still above the tree's bottom, so the buttons stay where the other windows have them.
  SetNextTop(top + 134);
  PlaceButtons();
}

bool TExportTextAndLotWnd::Accepts(const TPodwarstwa& Sublayer) const {
  return dynamic_cast<const TPodwarstwaTextowa*>(&Sublayer) != nullptr;
}

TPodwarstwaTextowa* TExportTextAndLotWnd::TextSublayer() const {
  return dynamic_cast<TPodwarstwaTextowa*>(Sublayer());
}

// Any index but that of the contours, including -1 for no selection, falls back to parcels, so the
// exporter receives one of two known values. SortBy does the same with texts as its fallback.
int TExportTextAndLotWnd::SearchIn() const { return SearchType->ItemIndex() == kSearchContours ? kSearchContours : kSearchParcels; }

int TExportTextAndLotWnd::SortBy() const { return SortType->ItemIndex() == kSortNumbers ? kSortNumbers : kSortTexts; }

// --- What the commands run ---

void ExportSublayer(const TLayerExportWnd& Window, const std::string& FileName, const TExchangeRunContext& Context) {
  TPodwarstwa* sublayer = Window.Sublayer();
  // Without a chosen sublayer nothing is written and no message appears; OkClick has already
  // stopped that case in the window.
  if (sublayer == nullptr) return;
  // Declared ahead of the exporter, which keeps a reference's target alive until the exporter is
  // destroyed.
  std::unique_ptr<TExchangeUi> ownUi;
  TExchangeUi& ui = ExchangeUiOf(Context, ownUi);
  const TExchangeTarget target = ExchangeTargetOf(*sublayer);
  const int decimals = ExchangeDecimals(Context.Decimals);
  // Held by a pointer to the common type because the window's form decides the class at run time.
  // The numbers-only exporter takes neither the DOS choice nor the documents; both matter only to
  // the other one.
  std::unique_ptr<TSubLayerExporter> exporter;
  if (Window.Form() == TTextExchangeForm::NumbersOnly)
    exporter = std::make_unique<TSubLayerExporter>(target, Window.Area(), FileName, decimals, ui);
  else
    exporter = std::make_unique<TSubLayerExporter2>(target, Window.Area(), Window.DosCompatible(), FileName,
                                                    decimals, Context.Documents, ui);
  exporter->Export();
}

void ExportTextsWithParcels(const TExportTextAndLotWnd& Window, const std::string& FileName,
                            const TExchangeRunContext& Context) {
  TPodwarstwaTextowa* sublayer = Window.TextSublayer();
  if (sublayer == nullptr) return;
  std::unique_ptr<TExchangeUi> ownUi;
  // The view is cast by pointer, so a missing view or one of another kind arrives as null instead
  // of throwing. The exporter is declared after ownUi and thus goes first at the end.
  TTextSubLayerAndLotsExporter exporter(ExchangeTargetOf(*sublayer), Window.Area(), FileName, Window.SearchIn(),
                                        Window.SortBy(), dynamic_cast<TNTvView*>(Context.View),
                                        ExchangeUiOf(Context, ownUi));
  exporter.Export();
}
