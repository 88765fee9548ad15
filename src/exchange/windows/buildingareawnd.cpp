/*
 * Lets the user pick a line sublayer and a text sublayer from the layer tree, an exclusion
 * character and two file names, then hands these to the building extractor. The constructor lays
 * out the controls and wires the buttons; the two choose buttons store raw pointers to the
 * selected nodes, and OK checks that both are set and takes the exclusion character. BuildingAreas
 * reads the window after it has closed, so the window and the layer nodes must still exist then.
 */
#include "exchange/windows/buildingareawnd.h"

#include <algorithm>
#include <memory>

#include "exchange/extract/buildingareas.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/windows/layerexportwnd.h"
#include "exchange/windows/runcontext.h"
#include "exchange/windows/windowparts.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace buildingwnd {

constexpr int kTreeBottom = 300;
constexpr int kLeftWidth = 276;
constexpr int kRight = 8;
constexpr int kRightWidth = 300;
// The right edge shared by the OK and Cancel buttons: 276 + 8 + 300 = 584, which is also where the
// right column's controls end.
constexpr int kButtonsRight = kLeftWidth + kRight + kRightWidth;
constexpr int kFlatSize = 23;

}  // namespace buildingwnd

using exchangewindows::ChooseFile;
using exchangewindows::LabelFor;

TBuildingAreaWnd::TBuildingAreaWnd(TTvView& View, bool Outlines) : outlines_(Outlines) {
  using namespace buildingwnd;
  SetCaption(Outlines ? kOutlinesCaption : kAreasCaption);
  SetHelpContext(Outlines ? kOutlinesHelp : kAreasHelp);
  SetPosition(TPosition::ScreenCenter);
  SetBorderStyle(TFormBorderStyle::Dialog);
  LeftPanel = Create<TPanel>(this, "LeftPanel");
  LeftPanel->SetBevelOuter(TBevelCut::None);
  LeftPanel->SetCaption("");
  LeftPanel->SetBounds(0, 0, kLeftWidth, kTreeBottom);
  // Panel3 and WarstwyTree are not created here but come with the tree form; they are moved into
  // LeftPanel, so their bounds count from its corner.
  Panel3->SetParent(LeftPanel);
  Panel3->SetBounds(8, 8, kLeftWidth - 16, 28);
  WarstwyTree->SetParent(LeftPanel);
  WarstwyTree->SetBounds(8, 38, kLeftWidth - 16, kTreeBottom - 38);
  WarstwyTree->SetShowStateImages(false);
  RightPanel = Create<TPanel>(this, "RightPanel");
  RightPanel->SetBevelOuter(TBevelCut::None);
  RightPanel->SetCaption("");
  RightPanel->SetBounds(kLeftWidth, 0, kRightWidth + 16, kTreeBottom);

  // A chosen sublayer's panel with its flat choose button at its right.
  const auto sublayerRow = [this](const char* Label, const char* LabelName, const char* PanelName,
                                  const char* ButtonName, const char* Hint, int Top, TLabel*& LabelOut,
                                  TPanel*& PanelOut, TSpeedButton*& ButtonOut) {
    // No control is passed for the label to focus, because its button cannot take the focus;
    // OnKeyDown below handles the label's key instead. The file rows pass their edit here and need
    // no such handling.
    LabelOut = LabelFor(*this, *RightPanel, LabelName, Label, kRight, Top, kRightWidth, nullptr);
    PanelOut = Create<TPanel>(RightPanel, PanelName);
    PanelOut->SetBounds(kRight, Top + 18, kRightWidth - kFlatSize - 6, 21);
    PanelOut->SetBevelOuter(TBevelCut::Lowered);
    PanelOut->SetAlignment(TAlignment::LeftJustify);
    PanelOut->SetCaption("");
    ButtonOut = Create<TSpeedButton>(RightPanel, ButtonName);
    ButtonOut->SetBounds(kRight + kRightWidth - kFlatSize, Top + 17, kFlatSize, kFlatSize);
    ButtonOut->SetCaption(">");
    ButtonOut->SetFlat(true);
    ButtonOut->SetHint(Hint);
    ButtonOut->SetShowHint(true);
  };
  sublayerRow("Podwarstwa &linii:", "LineLayerLabel", "LineLayerName", "LineLayerBtn", "Wybierz podwarstwę liniową", 8,
              LineLayerLabel, LineLayerName, LineLayerBtn);
  LineLayerBtn->OnClick = [this](TComponent&) { LineLayerBtnClick(); };
  sublayerRow("Podwarstwa &tekstów:", "TextLayerLabel", "TextLayerName", "TextLayerBtn", "Wybierz podwarstwę tekstową",
              56, TextLayerLabel, TextLayerName, TextLayerBtn);
  TextLayerBtn->OnClick = [this](TComponent&) { TextLayerBtnClick(); };

  // The edit is made before its label, since LabelFor takes the control the label belongs to.
  // fileRow keeps the same order.
  OutSign = Create<TEdit>(RightPanel, "OutSign");
  OutSignLabel = LabelFor(*this, *RightPanel, "OutSignLabel", "&Znak wyłączający:", kRight, 110, kRightWidth, OutSign);
  OutSign->SetBounds(kRight, 128, 40, 21);
  OutSign->SetMaxLength(1);
  OutSign->SetText(kDefaultExclusion);

  // A file edit with its "Zmień" button.
  const auto fileRow = [this](const char* Label, const char* LabelName, const char* EditName, const char* ButtonName,
                              const char* Text, int Top, TLabel*& LabelOut, TEdit*& EditOut, TButton*& ButtonOut) {
    EditOut = Create<TEdit>(RightPanel, EditName);
    LabelOut = LabelFor(*this, *RightPanel, LabelName, Label, kRight, Top, kRightWidth, EditOut);
    EditOut->SetBounds(kRight, Top + 18, kRightWidth - 86, 21);
    EditOut->SetText(Text);
    ButtonOut = Create<TButton>(RightPanel, ButtonName);
    ButtonOut->SetBounds(kRight + kRightWidth - 80, Top + 16, 80, 25);
    ButtonOut->SetCaption("Zmień");
  };
  fileRow("Plik &wynikowy:", "OutFileLabel", "OutFile", "OutFileBtn", Outlines ? kOutlinesFile : kAreasFile, 162,
          OutFileLabel, OutFile, OutFileBtn);
  OutFileBtn->OnClick = [this](TComponent&) { OutFileBtnClick(); };
  fileRow("Plik z &błędami:", "ErrorFileLabel", "ErrorFile", "ErrorFileBtn", kErrorsFile, 214, ErrorFileLabel,
          ErrorFile, ErrorFileBtn);
  ErrorFileBtn->OnClick = [this](TComponent&) { ErrorFileBtnClick(); };

  const int top = kTreeBottom + 6;
  HelpButton = Create<TBitBtn>(this, "HelpButton");
  HelpButton->SetKind(TBitBtnKind::Help);
  HelpButton->SetCaption("&Pomoc");
  HelpButton->SetBounds(8, top, 90, 25);
  OkButton = Create<TButton>(this, "OkButton");
  OkButton->SetBounds(kButtonsRight - 196, top, 95, 25);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  // The button carries mrOk, so a click would close the window; FormClose runs on the same click
  // and puts the result back to mrNone when a sublayer is missing.
  OkButton->OnClick = [this](TComponent&) { FormClose(); };
  CancelButton = Create<TButton>(this, "CancelButton");
  CancelButton->SetBounds(kButtonsRight - 95, top, 95, 25);
  CancelButton->SetCaption("Anuluj");
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  SetClientWidth(kButtonsRight + 8);
  SetClientHeight(top + 33);

  // The flat buttons take no focus: the keys of their labels, Alt+L and
  // Alt+T, press them from wherever the focus is.
  SetKeyPreview(true);
  OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState Shift) {
    // Alt must be the one modifier held. On Windows AltGr arrives as Ctrl+Alt, so typing "ł" with
    // AltGr+L into an edit does not choose a sublayer.
    if ((Shift & (ssAlt | ssCtrl | ssShift)) != ssAlt) return;
    if (Key == 'L') {
      LineLayerBtnClick();
      // A zeroed key counts as handled, so the keystroke goes no further to the focused control.
      Key = 0;
    } else if (Key == 'T') {
      TextLayerBtnClick();
      Key = 0;
    }
  };

  FillTree(View, false);
  SetActiveControl(WarstwyTree);
}

TBuildingAreaWnd::~TBuildingAreaWnd() = default;

// Takes the selected node when it is a line sublayer. With another kind of node, or none, the cast
// gives null and the earlier choice stays together with its caption, so the pointer and the shown
// name keep agreeing.
void TBuildingAreaWnd::LineLayerBtnClick() {
  auto* sublayer = dynamic_cast<TPodwarstwaLiniowa*>(NodeOf(WarstwyTree->Selected()));
  if (sublayer == nullptr) return;
  lineSublayer_ = sublayer;
  LineLayerName->SetCaption(TLayerExportWnd::SublayerCaption(*sublayer));
}

// The counterpart of LineLayerBtnClick for text sublayers; the two choices are independent and can
// be made in either order.
void TBuildingAreaWnd::TextLayerBtnClick() {
  auto* sublayer = dynamic_cast<TPodwarstwaTextowa*>(NodeOf(WarstwyTree->Selected()));
  if (sublayer == nullptr) return;
  textSublayer_ = sublayer;
  TextLayerName->SetCaption(TLayerExportWnd::SublayerCaption(*sublayer));
}

void TBuildingAreaWnd::OutFileBtnClick() {
  TSaveDialog dialog;
  dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | ofPathMustExist);
  // ErrorFileBtnClick passes the same folder key, BuildingFile, so a folder picked in one dialog
  // is where the other opens.
  ChooseFile(dialog, kOutFileDialog, *OutFile, TExchangeFolder::BuildingFile);
}

void TBuildingAreaWnd::ErrorFileBtnClick() {
  TSaveDialog dialog;
  dialog.SetOptions(ofHideReadOnly | ofOverwritePrompt | ofPathMustExist);
  ChooseFile(dialog, kErrorFileDialog, *ErrorFile, TExchangeFolder::BuildingFile);
}

// Runs on the OK click. A refusal leaves exclusion_ as it was; on success the character is copied
// out of the edit, while the file names are still read from their edits when asked for.
void TBuildingAreaWnd::FormClose() {
  if (lineSublayer_ == nullptr || textSublayer_ == nullptr) {
    MessageBox(kNoSublayers, "", MB_ICONERROR);
    SetModalResult(mrNone);
    return;
  }
  // The first character of the edit (one UTF-8 sequence), none when empty.
  const std::string sign = OutSign->Text();
  std::size_t length = 0;
  if (!sign.empty()) {
    // The first byte counts as one, then continuation bytes (10xxxxxx) are added. "#" gives length
    // 1; "ż", bytes C5 BC, gives 2, because BC & C0 is 80. Cutting after one byte would leave a
    // broken character.
    length = 1;
    while (length < sign.size() && (static_cast<unsigned char>(sign[length]) & 0xC0u) == 0x80u) ++length;
  }
  exclusion_ = sign.substr(0, length);
}

std::string TBuildingAreaWnd::OutFileName() const { return OutFile->Text(); }

std::string TBuildingAreaWnd::ErrorFileName() const { return ErrorFile->Text(); }

bool BuildingAreas(const TBuildingAreaWnd& Window, const TExchangeRunContext& Context) {
  TPodwarstwaLiniowa* lines = Window.LineSublayer();
  TPodwarstwaTextowa* texts = Window.TextSublayer();
  // Without both sublayers there is nothing to extract; the result is true because false stands
  // for a text that failed.
  if (lines == nullptr || texts == nullptr) return true;
  // ownUi is declared here so that an interface placed in it by ExchangeUiOf lives until the
  // extractor, which gets a reference to it, has finished.
  std::unique_ptr<TExchangeUi> ownUi;
  TExchangeUi& ui = ExchangeUiOf(Context, ownUi);
  // "catalogue\layer" of the line sublayer.
  std::string title;
  // Owner leads from the sublayer to its layer and from there to the catalogue. Catalogue "A" and
  // layer "B" give "A\B"; when the layer's owner is no catalogue the title is "\B", and without a
  // layer it stays empty.
  if (lines->Owner != nullptr) {
    if (const auto* catalogue = dynamic_cast<const TKatalogWarstw*>(lines->Owner->Owner)) title = catalogue->Name;
    title += "\\" + lines->Owner->Name;
  }
  TAreaBuildingExtractor extractor(ui);
  // The text sublayer's target goes first and the line sublayer's second, the reverse of the order
  // in the window.
  return extractor.Execute(ExchangeTargetOf(*texts), ExchangeTargetOf(*lines), title, Window.Outlines(),
                           ExchangeDecimals(Context.Decimals), Window.ErrorFileName(), Window.OutFileName(),
                           Window.Exclusion());
}
