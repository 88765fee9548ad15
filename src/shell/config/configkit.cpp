/*
 * Creates the controls, page panels and shared dialogs that settings pages are assembled from, and
 * carries values between them and the settings. Each factory makes a component of the owner, sets
 * its bounds and, where clicks or changes matter, wires a handler. A colour lives in its panel and
 * a line style in its combo box text, but a font is held in fonts_, since the caption shows only
 * part of it. Handlers on colour and font panels call back into the kit, so it must stay alive as
 * long as they can be clicked.
 */
#include "shell/config/configkit.h"

#include <algorithm>
#include <utility>

#include "foundation/errors.h"
#include "objects/libraries/linestylelib.h"

using namespace platform;

namespace {

const char* const kFontCaption = "Wybrana czcionka";
constexpr std::array<const char*, 4> kScaleSuffixes{"500", "1000", "2000", "5000"};

// The label's font for a settings font: size in points, bold and italic.
TLabelFont LabelFontOf(const TFontSpec& Font) {
  TLabelFont font;
  font.Name = Font.Name;
  // A size of zero or less is passed as 0: 12 stays 12, -12 becomes 0. The character set is not
  // carried over, so the caption cannot show a change of it.
  font.Size = Font.Size > 0 ? Font.Size : 0;
  font.Bold = Font.Bold != 0;
  font.Italic = Font.Italic != 0;
  return font;
}

}  // namespace

TConfigPageKit::TConfigPageKit(TComponent& Owner, TWinControl& Parent) : owner_(Owner), parent_(Parent) {
  colorDialog_ = owner_.Create<TColorDialog>(nullptr, "ColorDialog2");
  colorDialog_->SetFullOpen(true);
  fontDialog_ = owner_.Create<TFontDialog>(nullptr, "FontDialog");
  saveDialog_ = owner_.Create<TSaveDialog>(nullptr, "SaveDialog");
  saveDialog_->SetTitle("Podaj nazwę pliku");
  folderDialog_ = owner_.Create<TFolderDialog>(nullptr, "DirDialog");
  folderDialog_->SetTitle("Wskaż katalog");
}

// Pages made here all cover the same rectangle, so they start hidden and the caller has to show
// one at a time.
TPanel* TConfigPageKit::Page(const std::string& Name) const {
  auto* page = owner_.Create<TPanel>(&parent_, Name);
  page->SetBevelOuter(TBevelCut::None);
  page->SetBounds(0, 0, kPageWidth, kPageHeight);
  page->Hide();
  return page;
}

TLabel* TConfigPageKit::Label(TWinControl& Page, const std::string& Name, const std::string& Caption, int X,
                              int Y, TWinControl* Focus) const {
  auto* label = owner_.Create<TLabel>(&Page, Name);
  label->SetCaption(Caption);
  // Wide enough for the caption in the dialog font: about 7 pixels a
  // character (UTF-8 continuation bytes do not count).
  int characters = 0;
  // A continuation byte has 10 as its top bits, so the mask gives 0x80 and it is not counted.
  // "Wskaż" has six bytes but counts 5, which makes the label 7 * 5 + 8 = 43 pixels wide.
  for (unsigned char c : Caption) characters += (c & 0xC0) != 0x80 ? 1 : 0;
  label->SetBounds(X, Y, 7 * characters + 8, 16);
  if (Focus != nullptr) label->SetFocusControl(Focus);
  return label;
}

TCheckBox* TConfigPageKit::Check(TWinControl& Page, const std::string& Name, const std::string& Caption, int X,
                                 int Y, int W) const {
  auto* box = owner_.Create<TCheckBox>(&Page, Name);
  box->SetCaption(Caption);
  box->SetBounds(X, Y, W, 20);
  return box;
}

TEdit* TConfigPageKit::Edit(TWinControl& Page, const std::string& Name, int X, int Y, int W) const {
  auto* edit = owner_.Create<TEdit>(&Page, Name);
  edit->SetBounds(X, Y, W, 21);
  return edit;
}

TPanel* TConfigPageKit::ColorPanel(TWinControl& Page, const std::string& Name, int X, int Y, int W, int H) const {
  auto* panel = owner_.Create<TPanel>(&Page, Name);
  panel->SetBevelOuter(TBevelCut::Lowered);
  panel->SetCaption("");
  panel->SetBounds(X, Y, W, H);
  // Tab reaches the panel and the space bar opens the dialog.
  panel->SetTabStop(true);
  panel->OnClick = [this, panel](TComponent&) { ColorPanelClick(*panel); };
  return panel;
}

void TConfigPageKit::ColorPanelClick(TPanel& Panel) const {
  colorDialog_->SetColor(Panel.Color());
  if (colorDialog_->Execute()) Panel.SetColor(colorDialog_->Color());
}

TConfigPageKit::TLineChooser TConfigPageKit::LineChooser(TWinControl& Page, const std::string& ListName,
                                                         const std::string& PreviewName, int X, int Y,
                                                         int W) const {
  TLineChooser chooser;
  chooser.List = owner_.Create<TComboBox>(&Page, ListName);
  chooser.List->SetBounds(X, Y, W, 24);
  LineManager().FillStrings(chooser.List->Items());
  chooser.Preview = owner_.Create<TSpecialLine>(&Page, PreviewName);
  // The preview takes what is left of the page after an 8-pixel gap on either side: with X = 100
  // and W = 160 it starts at 268 and is 401 - 268 - 8 = 125 wide. The floor of 40 wins over the
  // page edge when the list reaches far right.
  chooser.Preview->SetBounds(X + W + 8, Y, std::max(40, kPageWidth - (X + W + 8) - 8), 24);
  // The handler copies the two pointers, because chooser is a local that is gone once it has been
  // returned.
  TComboBox* list = chooser.List;
  TSpecialLine* preview = chooser.Preview;
  // Every change of the text shows the style it names.
  list->OnChange = [list, preview](TComponent&) { preview->SetNazwa(list->Text()); };
  return chooser;
}

void TConfigPageKit::LoadLine(const TLineChooser& Chooser, const TLineRef& Line) {
  Chooser.List->SetText(Line.Name);
  Chooser.Preview->SetNazwa(Line.Name);
}

TLineRef TConfigPageKit::SaveLine(const TLineChooser& Chooser) {
  const TConfigLibraries& libraries = ProgramLibraries();
  const TLine* line = libraries.LineByName(Chooser.List->Text());
  if (line == nullptr) line = libraries.LineByName("GDE");
  if (line == nullptr) line = libraries.LineByNumber(1);
  TLineRef ref;
  ref.Line = line;
  // Taking the name from the style found keeps name and pointer in step after a fallback. If no
  // lookup succeeds, Line is null and Name keeps its default.
  if (line != nullptr) ref.Name = libraries.LineName(*line);
  return ref;
}

TPanel* TConfigPageKit::FontPanel(TWinControl& Page, const std::string& Name, int X, int Y, int W, int H) {
  auto* panel = owner_.Create<TPanel>(&Page, Name);
  panel->SetBevelOuter(TBevelCut::Lowered);
  panel->SetCaption("");
  panel->SetBounds(X, Y, W, H);
  panel->SetTabStop(true);
  auto* caption = owner_.Create<TLabel>(panel, Name + "L");
  caption->SetCaption(kFontCaption);
  caption->SetAlignment(TAlignment::Center);
  caption->SetBounds(2, 2, W - 4, H - 4);
  // A click on the caption is a click on the panel.
  caption->OnClick = [this, panel](TComponent&) { FontPanelClick(*panel); };
  panel->OnClick = [this, panel](TComponent&) { FontPanelClick(*panel); };
  // The entry must exist before LoadFont runs, which throws for a panel it does not find.
  fonts_[panel] = {TFontSpec{}, caption};
  LoadFont(*panel, TFontSpec{});
  return panel;
}

void TConfigPageKit::LoadFont(TPanel& Panel, const TFontSpec& Font) {
  auto it = fonts_.find(&Panel);
  if (it == fonts_.end()) throw Exception("TConfigPageKit.LoadFont: no font panel");
  it->second.first = Font;
  it->second.second->SetFont(LabelFontOf(Font));
}

// Answers from the stored copy, not from the caption, so the character set and a size shown as 0
// come back unaltered.
TFontSpec TConfigPageKit::SaveFont(const TPanel& Panel) const {
  auto it = fonts_.find(&Panel);
  if (it == fonts_.end()) throw Exception("TConfigPageKit.SaveFont: no font panel");
  return it->second.first;
}

void TConfigPageKit::FontPanelClick(TPanel& Panel) {
  // Editing a copy of the stored font keeps any field the dialog does not cover.
  TFontSpec font = SaveFont(Panel);
  TFontChoice& choice = fontDialog_->Font();
  // Clears what an earlier panel left in the shared dialog before the fields are preset.
  choice = TFontChoice{};
  choice.name = font.Name;
  choice.size = font.Size;
  choice.bold = font.Bold != 0;
  choice.italic = font.Italic != 0;
  choice.charset = font.Charset;
  if (!fontDialog_->Execute()) return;
  font.Name = choice.name;
  font.Size = choice.size;
  font.Bold = choice.bold ? 1 : 0;
  font.Italic = choice.italic ? 1 : 0;
  font.Charset = choice.charset;
  LoadFont(Panel, font);
}

TFloatEdit* TConfigPageKit::RealEdit(TWinControl& Page, const std::string& Name, int X, int Y, int Decimals,
                                     int W) const {
  auto* edit = owner_.Create<TFloatEdit>(&Page, Name);
  edit->SetPrecision(Decimals);
  edit->SetBounds(X, Y, W, 21);
  return edit;
}

TIntegerEdit* TConfigPageKit::IntEdit(TWinControl& Page, const std::string& Name, int X, int Y, int Digits,
                                      int W) const {
  auto* edit = owner_.Create<TIntegerEdit>(&Page, Name);
  edit->SetMaxLength(Digits);
  edit->SetBounds(X, Y, W, 21);
  return edit;
}

TConfigPageKit::TScaleRow TConfigPageKit::ScaleRow(TWinControl& Page, const std::string& Prefix, int X, int Y,
                                                   int Decimals, int W) const {
  // Edits start W + 6 apart: with X = 12 and W = 70 they stand at 12, 88, 164 and 240. Slot i
  // takes suffix i, so slot 0 is the 1:500 value in LoadRow and SaveRow too.
  TScaleRow row{};
  for (std::size_t i = 0; i < row.size(); ++i)
    row[i] = RealEdit(Page, Prefix + kScaleSuffixes[i], X + static_cast<int>(i) * (W + 6), Y, Decimals, W);
  return row;
}

void TConfigPageKit::LoadRow(const TScaleRow& Row, const TFourReals& Values) {
  for (std::size_t i = 0; i < Row.size(); ++i) Row[i]->SetValue(Values[i]);
}

TFourReals TConfigPageKit::SaveRow(const TScaleRow& Row) {
  TFourReals values{};
  for (std::size_t i = 0; i < Row.size(); ++i) values[i] = static_cast<float>(Row[i]->Value());
  return values;
}
