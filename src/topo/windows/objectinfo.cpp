/*
 * Builds two modal windows about one object: its record with computed measures, and the label
 * totals of its elements. The main window's constructor reads the values and lays the rows out top
 * down through a running position, so the order of the row calls is the order on screen. The
 * length is summed from the elements' catalogue values, while area and volume come from the
 * database. Label totals are worked out only when their button is pressed, from the same element
 * list, which the window keeps by reference and which must therefore outlive it.
 */
#include "topo/windows/objectinfo.h"

#include <algorithm>

#include "foundation/users/users.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "parcels/windows/infownd.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/objectdb.h"
#include "topo/exchanges.h"
#include "topo/manager/objects.h"
#include "topo/windows/attrrows.h"
#include "view/core/viewhost.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace objectinfo {

constexpr char kCaption[] = "Informacja o obiekcie";
constexpr char kLabelsCaption[] = "Etykiety elementów obiektu";
constexpr int kHelpContext = 514;
// Stands in the area and volume rows until a computation succeeds, so a failed one still leaves a
// readable row.
constexpr char kUnknownMeasure[] = "nieznana";

constexpr int kMargin = 8;
constexpr int kRowHeight = 20;
constexpr int kCaptionWidth = 150;
constexpr int kValueWidth = 230;
constexpr int kValueLeft = kMargin + kCaptionWidth + 4;
// 8 + 150 + 4 puts the values at 162, and 230 + 8 more makes the window 400 wide. The button row
// is derived from this width, so a change here moves the buttons too.
constexpr int kWidth = kValueLeft + kValueWidth + kMargin;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;
// The panels' gap above their first row.
constexpr int kPanelGap = 8;

// Rows of caption and value, top down; a hidden row takes no room, so the
// window shrinks by it.
class TRows {
 public:
  explicit TRows(TForm& Form) : form_(Form) {}

  // One call makes two labels, Name + "Txt" for the caption and Name for the value, and returns
  // the value. A caller that needs the caption as well passes CaptionLabel. The position moves
  // down 20 per call, so a row that is not asked for leaves no hole.
  TLabel* Row(const std::string& Name, const std::string& Caption, const std::string& Value,
              TLabel** CaptionLabel = nullptr) {
    TLabel* caption = form_.Create<TLabel>(&form_, Name + "Txt");
    caption->SetBounds(kMargin, top_, kCaptionWidth, 16);
    caption->SetCaption(Caption);
    if (CaptionLabel != nullptr) *CaptionLabel = caption;
    TLabel* value = form_.Create<TLabel>(&form_, Name);
    value->SetBounds(kValueLeft, top_, kValueWidth, 16);
    value->SetCaption(Value);
    top_ += kRowHeight;
    return value;
  }
  // A label across the window.
  TLabel* Line(const std::string& Name, const std::string& Text) {
    TLabel* label = form_.Create<TLabel>(&form_, Name);
    label->SetBounds(kMargin, top_, kWidth - 2 * kMargin, 16);
    label->SetCaption(Text);
    top_ += kRowHeight;
    return label;
  }
  void Gap() { top_ += kPanelGap; }
  // Where the next row would start; the buttons are placed here once the last row is made.
  int Top() const { return top_; }

 private:
  TForm& form_;
  int top_ = kMargin;
};

}  // namespace objectinfo

// --- Texts ------------------------------------------------------------------

std::string ObjectSourceText(std::uint8_t Source) {
  // The source byte is the index into this table, so the order of the texts must not change.
  static const char* const kTexts[] = {"nieznany",
                                       "pomiar bezpośredni",
                                       "digitalizacja ze zdjęcia",
                                       "digitalizacja z pierworysu",
                                       "digitalizacja z odbitek",
                                       "wskazanie branżowe"};
  if (Source < std::size(kTexts)) return kTexts[Source];
  // Any other value: the single character of code 48 plus the value (a
  // byte, so past 255 it wraps), "7" for 7.
  const char c = static_cast<char>(static_cast<std::uint8_t>(48 + Source));
  // The byte is taken as a Windows-1250 character, because codes above 127 are not valid UTF-8 by
  // themselves: source 137 gives 185, which is "ą".
  return Cp1250ToUtf8(std::string_view(&c, 1));
}

// Texts and symbol names are found too, but only values of the kind Number enter the sum. An empty
// list gives 0.
double PartsLineLength(const std::vector<std::unique_ptr<TRecShowC>>& Parts, TWarstwaOgolna& Catalogue) {
  double sum = 0;
  for (const auto& p : Parts) {
    if (p->IsSubObject()) continue;
    TObjectValueResult value;
    Catalogue.GetObjectValue(p->Layer, p->Identifier, value);
    if (value.Found && value.Value.Kind == TObjectValueKind::Number) sum += value.Value.Number;
  }
  return sum;
}

// Numbers and symbols are folded into one running row per label code and kind, while each text
// gets a row of its own, even when two texts are equal. Two elements of an undefined label 7 with
// the values 2.5 and 3 give one Sum row "7" with 5.5 and the priority 65535.
std::vector<TPrefLabel> SumElementLabels(const std::vector<std::unique_ptr<TRecShowC>>& Parts,
                                         const std::string& Code, const std::vector<TRecCodeAttrC>& Labels,
                                         TWarstwaOgolna& Catalogue) {
  std::vector<TPrefLabel> rows;
  // The running total of Kind for a label code, made when it is new.
  auto total = [&rows](const std::string& LabelCode, TPrefLabelKind Kind, std::int32_t Priority) -> TPrefLabel& {
    // The kind is compared as well as the text, so a code that has both numbers and symbols gets a
    // Sum row and a separate Count row. A row that already exists keeps the priority it was made
    // with.
    for (TPrefLabel& r : rows)
      if (r.Kind == Kind && r.Text == LabelCode) return r;
    rows.push_back(TPrefLabel{LabelCode, Kind, 0, 0, Priority});
    // The reference holds only until the next row is added, since push_back may move the rows; the
    // callers below use it at once.
    return rows.back();
  };
  for (const auto& p : Parts) {
    if (p->IsSubObject() || p->Label == 0) continue;
    TObjectValueResult value;
    Catalogue.GetObjectValue(p->Layer, p->Identifier, value);
    if (!value.Found) continue;
    // Number and last priority are the defaults, which stay when the search below finds no
    // definition.
    std::string labelCode = std::to_string(p->Label);
    std::int32_t priority = kUndefinedLabelPriority;
    // The first definition that matches both code and number wins; later duplicates are not looked
    // at.
    for (const TRecCodeAttrC& d : Labels) {
      if (d.Code != Code || d.Number != p->Label) continue;
      labelCode = d.LabelCode;
      priority = d.Priority;
      break;
    }
    switch (value.Value.Kind) {
      case TObjectValueKind::Number: total(labelCode, TPrefLabelKind::Sum, priority).Sum += value.Value.Number; break;
      case TObjectValueKind::Text:
        rows.push_back(TPrefLabel{labelCode + ": " + value.Value.Text, TPrefLabelKind::Text, 0, 0, priority});
        break;
      case TObjectValueKind::SymbolName: ++total(labelCode, TPrefLabelKind::Count, priority).Count; break;
    }
  }
  // The sort must be stable: rows of equal priority, such as those of undefined labels, keep the
  // order in which the elements brought them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TPrefLabel& a, const TPrefLabel& b) { return a.Priority < b.Priority; });
  return rows;
}

std::string PrefLabelLine(const TPrefLabel& Label, int Decimals) {
  switch (Label.Kind) {
    case TPrefLabelKind::Sum: return Label.Text + ": " + InfoRealText(Label.Sum, Decimals);
    case TPrefLabelKind::Text: return Label.Text;
    case TPrefLabelKind::Count: return Label.Text + ": " + std::to_string(Label.Count);
  }
  // Reached only by a kind outside the three enumerators; the switch has no default branch.
  return Label.Text;
}

// --- TAttrInfoWnd -------------------------------------------------------------

TAttrInfoWnd::TAttrInfoWnd(const std::vector<TPrefLabel>& Labels, int Decimals) {
  using namespace objectinfo;
  SetName("AttrInfoWnd");
  SetCaption(kLabelsCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(300);
  SetClientHeight(260);
  List = Create<TListBox>(this, "List");
  List->SetBounds(kMargin, kMargin, 300 - 2 * kMargin, 210);
  for (const TPrefLabel& l : Labels) List->Items().Add(PrefLabelLine(l, Decimals));
  // Index 0 exists only in a list with rows, and an object without labelled elements gives none.
  if (List->Items().Count() > 0) List->SetItemIndex(0);
  // OK ends the window with Enter and with Escape: it has nothing to cancel.
  OkBtn = Create<TBitBtn>(this, "OkBtn");
  OkBtn->SetKind(TBitBtnKind::OK);
  OkBtn->SetBounds((300 - kButtonWidth) / 2, 226, kButtonWidth, kButtonHeight);
  OkBtn->SetDefault(true);
  OkBtn->SetCancel(true);
  SetActiveControl(OkBtn);
}

// --- TObjectInfoWnd -----------------------------------------------------------

TObjectInfoWnd::TObjectInfoWnd(TObjectDatabase& Database, const TObjectRecord& Record,
                               const TRecDescrC& Description, const std::vector<std::unique_ptr<TRecShowC>>& Parts)
    : database_(Database), record_(Record), parts_(Parts), decimals_(ViewServices().CoordinateDecimals()) {
  using namespace objectinfo;
  SetName("ObjectInfoWnd");
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);

  const int d = decimals_;
  TRows rows(*this);
  Code = rows.Row("Code", "Kod obiektu:", Record.Code);
  Name = rows.Line("Name", Description.Description);
  std::string baseType = Record.BaseType;
  // The leading "~" is dropped from the shown text only; the record the window keeps for its
  // buttons still has it.
  if (!baseType.empty() && baseType.front() == '~') baseType.erase(0, 1);
  DBType = rows.Row("DBType", "Typ bazy:", baseType);
  ID = rows.Row("ID", "ID:", Record.Identifier);
  ObjType = rows.Row("ObjType", "Typ obiektu:", ObjectTypeText(Record));
  User = rows.Row("User", "Ostatnio modyfikował:", UserManager().GetUserName(Record.User));
  CreateDate = rows.Row("CreateDate", "Data utworzenia:", ObjectDateToStr(Record.Created));
  ModificationDate = rows.Row("ModificationDate", "Data modyfikacji:", ObjectDateToStr(Record.Modified));
  From = rows.Row("From", "Pozyskanie:", ObjectSourceText(Record.Source));

  // The measures: the length always; the area of an area object, its volume
  // too when it has a volume kind.
  rows.Gap();
  Length = rows.Row("Length", "Długość linii [m]:", InfoRealText(PartsLineLength(Parts, Database.Catalogue()), d));
  const bool area = Record.ObjectType == ObjectArea;
  // A volume row needs an area object as well, because the volume is computed from the area found
  // below.
  const bool volume = area && Record.VolumeKind > 0;
  if (area) Area = rows.Row("Area", "Powierzchnia [m2]:", kUnknownMeasure, &AreaTxt);
  if (volume) Volume = rows.Row("Volume", "Kubatura [m3]:", kUnknownMeasure, &VolumeTxt);
  if (area) {
    double perimeter = 0;
    double a = 0;
    // The measures are taken from the manager's active object, not from Record, so the two must be
    // the same object. On failure both rows keep "nieznana".
    if (Database.ComputeAreaAndPerimeter(Database.Owner().ActiveObject, nullptr, perimeter, a)) {
      Area->SetCaption(InfoRealText(a, d));
      double v = 0;
      // The row depends on the record's volume kind, the value also on the description's. With a
      // kind in the record but none in the description the row is shown and stays "nieznana".
      if (volume && Description.VolumeKind > 0 && Database.ObjectVolume(record_, v, a))
        Volume->SetCaption(InfoRealText(v, d));
    }
  }

  // The attribute rows as the descriptive part's field type lays them out.
  const TAttributeRows attributes = AttributeRows(Description.FieldType, Description, Record, d);
  if (AnyAttributeRow(attributes)) rows.Gap();
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    if (!attributes[i].Visible) continue;
    // Names and slots follow the attribute's own index, not its place on screen: with the second
    // hidden, the third is still "Attr3" in Attr[2], and Attr[1] stays null. Both arrays have
    // three slots, so AttributeRows must not give more rows.
    const std::string n = std::to_string(i + 1);
    Attr[i] = rows.Row("Attr" + n, attributes[i].Caption, attributes[i].Value, &LabelAttr[i]);
    // Replaces the name "Attr1Txt" that Row gave the caption with "LabelAttr1".
    LabelAttr[i]->SetName("LabelAttr" + n);
  }

  // The buttons in Tab order as on screen; Enter and Escape press OK.
  rows.Gap();
  const int top = rows.Top();
  // Four buttons of 90 in 400 leave 40, shared as five gaps of 8, so they start at 8, 106, 204 and
  // 302.
  const int gap = (kWidth - 4 * kButtonWidth) / 5;
  auto button = [&](const char* Name, const char* Text, int Index) {
    TButton* b = Create<TButton>(this, Name);
    b->SetCaption(Text);
    b->SetBounds(gap + Index * (kButtonWidth + gap), top, kButtonWidth, kButtonHeight);
    return b;
  };
  Button1 = button("Button1", "Interfejs &1", 0);
  Button1->OnClick = [this](TComponent&) { Button1Click(); };
  Button2 = button("Button2", "Interfejs &2", 1);
  Button2->OnClick = [this](TComponent&) { Button2Click(); };
  Button3 = button("Button3", "&Etykiety", 2);
  Button3->OnClick = [this](TComponent&) { Button3Click(); };
  OkBtn = Create<TBitBtn>(this, "OkBtn");
  OkBtn->SetKind(TBitBtnKind::OK);
  OkBtn->SetBounds(gap + 3 * (kButtonWidth + gap), top, kButtonWidth, kButtonHeight);
  OkBtn->SetDefault(true);
  OkBtn->SetCancel(true);
  SetClientHeight(top + kButtonHeight + kMargin);
  SetActiveControl(OkBtn);
}

void TObjectInfoWnd::Button1Click() { RunObjectQuery(database_, record_); }

void TObjectInfoWnd::Button2Click() { NotifyObjectInterfaces(database_, record_, true); }

// The totals are computed anew at each press. Without any label definitions the message replaces
// the window; with definitions but no labelled elements the window opens with an empty list.
void TObjectInfoWnd::Button3Click() {
  if (database_.Labels.empty()) {
    MessageBox(kNoLabelsText, "", MB_OK | MB_ICONERROR);
    return;
  }
  const std::vector<TPrefLabel> labels =
      SumElementLabels(parts_, record_.Code, database_.Labels, database_.Catalogue());
  auto window = MakeForm<TAttrInfoWnd>(labels, decimals_);
  window->ShowModal();
}

// --- The manager's neighbour ---------------------------------------------------

void TObjectInfoWindow::Show(const std::vector<std::unique_ptr<TRecShowC>>& Parts, const TRecDescrC& Description,
                             const TObjectRecord& Record, TObjectDatabase& Database) {
  auto window = MakeForm<TObjectInfoWnd>(Database, Record, Description, Parts);
  // Returns only when the user closes the window, so the references it holds to Parts and Database
  // need to last no longer than this call.
  window->ShowModal();
}
