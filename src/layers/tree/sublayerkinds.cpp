// The line and text kinds of sublayers: their header parameters, the class a
// stored record becomes, the canvas preparation, the defaults of new objects,
// the header dialogs and the print masking of lines by texts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeindex>
#include <utility>

#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "layers/dialogs/sublayerdlg.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/kinds/circle.h"
#include "objects/clipbounds.h"
#include "objects/kinds/fraction.h"
#include "objects/grobj.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/linear.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/point.h"
#include "objects/saverecord.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"

using namespace platform;

namespace {

// --- Class tests: is an object of a class given by a prototype, or of a
// descendant of it? The layer objects' classes are listed; a class not listed
// is matched exactly.

template <class T>
bool IsA(const TEGraphObj& Obj) {
  // The pointer form of dynamic_cast answers null for an object of another class instead of
  // throwing, so this is a plain yes or no; objects of classes derived from T pass too.
  return dynamic_cast<const T*>(&Obj) != nullptr;
}

using TClassTest = bool (*)(const TEGraphObj&);

// A prototype's class is known only at run time, while dynamic_cast needs its class at compile
// time; each row joins the two. A new class whose descendants are to match as well needs a row of
// its own here.
const std::vector<std::pair<std::type_index, TClassTest>>& ClassTests() {
  // Built once, at the first call, and kept until the program ends, so the reference handed out
  // stays valid.
  static const std::vector<std::pair<std::type_index, TClassTest>> tests = {
      {typeid(TLinTextObj), &IsA<TLinTextObj>},
      {typeid(TLiniowyObj), &IsA<TLiniowyObj>},
      {typeid(TNELinia), &IsA<TNELinia>},
      {typeid(TLinia), &IsA<TLinia>},
      {typeid(TDefSpecLinia), &IsA<TDefSpecLinia>},
      {typeid(TLiniaSpecjalna), &IsA<TLiniaSpecjalna>},
      {typeid(TOkragImp), &IsA<TOkragImp>},
      {typeid(TNEOkrag), &IsA<TNEOkrag>},
      {typeid(TOkrag), &IsA<TOkrag>},
      {typeid(TDefSpecOkrag), &IsA<TDefSpecOkrag>},
      {typeid(TOkragSpecjalny), &IsA<TOkragSpecjalny>},
      {typeid(TNELuk), &IsA<TNELuk>},
      {typeid(TLuk), &IsA<TLuk>},
      {typeid(TDefSpecLuk), &IsA<TDefSpecLuk>},
      {typeid(TLukSpecjalny), &IsA<TLukSpecjalny>},
      {typeid(TPunkt), &IsA<TPunkt>},
      {typeid(TNapis), &IsA<TNapis>},
      {typeid(TNapisT), &IsA<TNapisT>},
      {typeid(TWysNapis), &IsA<TWysNapis>},
      {typeid(TWysKatNapis), &IsA<TWysKatNapis>},
      {typeid(TWysKatOdnNapis), &IsA<TWysKatOdnNapis>},
      {typeid(TWysKatOdnNapisW), &IsA<TWysKatOdnNapisW>},
      {typeid(TLicznikMianownik), &IsA<TLicznikMianownik>},
      {typeid(TGrSymbol), &IsA<TGrSymbol>},
      {typeid(TWysKatSymbol), &IsA<TWysKatSymbol>},
  };
  return tests;
}

// True when Obj is of Prototype's class or of a class derived from it.
bool IsOfClass(const TEGraphObj& Obj, const TEGraphObj& Prototype) {
  // typeid on a reference to a polymorphic object gives the class of the object itself, not
  // TEGraphObj, so the lookup goes by what Prototype really is.
  const std::type_index cls(typeid(Prototype));
  for (const auto& [index, test] : ClassTests())
    if (index == cls) return test(Obj);
  return cls == std::type_index(typeid(Obj));
}

// Bit N of V.
constexpr bool Bit(std::uint32_t V, int N) { return ((V >> N) & 1u) != 0; }

// The masked-sublayer record of a text header: the 11 bytes after the
// masked layer's name, kept in the four fields of the parameter block.
void UnpackMasked(const TWarstwaHeader& H, std::uint8_t& Count, std::uint8_t (&Numbers)[10]) {
  // The bytes are taken out with shifts, lowest first, so the result does not depend on the
  // machine's byte order. Param38 = 0x00070302 gives 2, 3, 7, 0: a count of 2 and the numbers 3
  // and 7. Param42 gives the next four bytes, Param46 two and Param48 the last.
  std::uint8_t b[11];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(H.Param38 >> (8 * i));
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(H.Param42 >> (8 * i));
  b[8] = static_cast<std::uint8_t>(H.Param46);
  b[9] = static_cast<std::uint8_t>(H.Param46 >> 8);
  b[10] = H.Param48;
  Count = b[0];
  std::memcpy(Numbers, b + 1, 10);
}

// The exact reverse of UnpackMasked; the two must keep the same byte order. A count of 2 with the
// numbers 3 and 7 gives Param38 = 0x00070302.
void PackMasked(std::uint8_t Count, const std::uint8_t (&Numbers)[10], TWarstwaHeader& H) {
  std::uint8_t b[11];
  b[0] = Count;
  std::memcpy(b + 1, Numbers, 10);
  // The loops below only OR bits in, so without this clearing the bits of the header's former list
  // would stay mixed into the new one.
  H.Param38 = 0;
  H.Param42 = 0;
  for (int i = 0; i < 4; ++i) H.Param38 |= static_cast<std::uint32_t>(b[i]) << (8 * i);
  for (int i = 0; i < 4; ++i) H.Param42 |= static_cast<std::uint32_t>(b[4 + i]) << (8 * i);
  H.Param46 = static_cast<std::uint16_t>(b[8] | (b[9] << 8));
  H.Param48 = b[10];
}

// The first Max UTF-8 characters of S.
std::string CutChars(const std::string& S, std::size_t Max) {
  // Counts characters by their first bytes: UTF-8 continuation bytes have the form 10xxxxxx and
  // are passed over. The cut falls on the first byte of the character after the last one allowed,
  // so no character is split. With Max = 2, an "a", a two-byte letter and a "b" are cut at byte 3,
  // before the "b".
  std::size_t chars = 0;
  for (std::size_t i = 0; i < S.size(); ++i) {
    if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80) {
      if (chars == Max) return S.substr(0, i);
      ++chars;
    }
  }
  // Reached when S has no more than Max characters; it then goes back whole.
  return S;
}

// A justification of 1 to 9, any other value taken as 7.
std::uint8_t ValidJustification(std::uint8_t J) { return J >= 1 && J <= 9 ? J : 7; }

// The layers of the catalogue above a text sublayer, for the masking lists of
// its header dialog: the line layers by name, and the sublayers of each.
class TCatalogueLineLayers : public TLayerListI {
 public:
  explicit TCatalogueLineLayers(TGrupaWarstw& Catalogue) : catalogue_(Catalogue) {}

  std::vector<std::string> LayerNames() const override {
    std::vector<std::pair<std::string, TWarstwaOgolna*>> list;
    catalogue_.ListChildren(kMaskLine, list);
    std::vector<std::string> names;
    for (auto& [name, node] : list) names.push_back(name);
    return names;
  }

  // Looks the layer up by name anew at each call and takes the first match. The result is empty
  // when no line layer has that name or when the node found is no group.
  std::vector<TSublayerEntry> Sublayers(const std::string& Layer) const override {
    std::vector<TSublayerEntry> result;
    std::vector<std::pair<std::string, TWarstwaOgolna*>> list;
    catalogue_.ListChildren(kMaskLine, list);
    for (auto& [name, node] : list) {
      if (name != Layer) continue;
      auto* layer = dynamic_cast<TGrupaWarstw*>(node);
      if (layer == nullptr) break;
      for (int i = 0; i < layer->GetCount(); ++i) {
        TWarstwaOgolna* sub = layer->GetItem(i);
        // All children of the layer are offered, without a filter by kind. The number goes out as
        // one byte, the width in which the header keeps the masked sublayers.
        result.push_back(TSublayerEntry{static_cast<std::uint8_t>(sub->GetNumber()), sub->Name});
      }
      break;
    }
    return result;
  }

 private:
  // Not owned: the catalogue must outlive this object, which EditHeader makes as a local for the
  // time of the dialog.
  TGrupaWarstw& catalogue_;
};

}  // namespace

// ===================== Line sublayers =====================

TPodwarstwaLiniowa::TPodwarstwaLiniowa(TLayerStore* AStore, TWarstwaFile* Handle, int ANumber,
                                       TRealCanvas* AViewCanvas)
    : TPodwarstwa(AStore, Handle, ANumber, AViewCanvas) {}

std::uint8_t TPodwarstwaLiniowa::PenStyleOf(std::uint16_t StyleNumber) {
  switch (StyleNumber) {
    case 2:
      return 2;
    case 3:
      return 3;
    case 4:
      return 1;
    default:
      return 0;
  }
}

// The result of the second lookup goes out as it is, so a caller must allow for null when the
// library has no style 1 either; PrepareCanvas, ShowInfo and EditHeader test LineStyle before
// using it.
const TLine* TPodwarstwaLiniowa::StyleOf(std::uint16_t StyleNumber) {
  if (const TLine* style = LineManager().GetLine(StyleNumber)) return style;
  return LineManager().GetLine(1);
}

std::unique_ptr<TPodwarstwaLiniowa> TPodwarstwaLiniowa::CreateFromHeader(TWarstwaHeader& Header, TLayerStore* AStore,
                                                                         TWarstwaFile* Handle, int ANumber,
                                                                         TRealCanvas* AViewCanvas) {
  auto s = std::make_unique<TPodwarstwaLiniowa>(AStore, Handle, ANumber, AViewCanvas);
  // The common properties come first, then those of the line kind. The object is already held by a
  // unique_ptr, so it is freed if reading the header throws.
  s->InitFromHeader(Header);
  s->ScreenWidth = Header.ScreenWidth;
  s->PenStyle = PenStyleOf(Header.StyleNumber);
  s->LineStyle = StyleOf(Header.StyleNumber);
  // Kept apart from LineStyle, which SetLineType may change for display; RestoreOriginal goes back
  // to this one.
  s->HeaderLineStyle = s->LineStyle;
  s->Multiplier = Header.StyleMultiplier;
  s->ThinWidth = Header.Width1;
  s->ThickWidth = Header.Width2;
  // Bits 16 and 17 of Type hold a number from 0 to 3, and any value but 0 makes the sublayer 3D:
  // Type = 0x00020000 gives 2, so the flag is set.
  s->SetFlag(kNode3D, ((Header.Type >> 16) & 3u) != 0);
  return s;
}

// The mode is stored without a range check. It overrides the width only for display: ScreenWidth
// keeps the header's value, and mode 0 goes back to it.
bool TPodwarstwaLiniowa::SetWidthMode(std::uint8_t Mode) {
  const bool changed = WidthMode != Mode;
  WidthMode = Mode;
  return changed;
}

// PrepareCommon saves no state, so saving is left to the last line here; anything set on the
// canvas after that would not belong to the saved state.
void TPodwarstwaLiniowa::PrepareCanvas(TRealCanvas& Canvas) {
  PrepareCommon(Canvas);
  Canvas.Pen->SetStyle(PenStyle);
  // A header width of 0 is the thin line of the header dialog.
  const int width = WidthMode == 1 ? 1 : WidthMode == 2 ? 3 : std::max<int>(ScreenWidth, 1);
  // Mode 1 gives 1 and mode 2 gives 3 whatever the header says. Otherwise the header's width
  // counts, raised to at least 1: 0 becomes 1, 4 stays 4.
  Canvas.Pen->SetWidth(width);
  // Without a style the current one is cleared explicitly; otherwise the canvas would go on with
  // whatever style was set on it before.
  if (LineStyle != nullptr)
    Canvas.SetStyleSource(LineStyle);
  else
    Canvas.CurrentLineStyle = nullptr;
  Canvas.LineStyleFactor = Multiplier;
  // Takes no argument and so works from the canvas's own state: the style and its factor have to
  // be set before this call.
  Canvas.ApplyCurrentStylePen();
  Canvas.SetPrintPenWidths({LineThickness, ThinWidth, ThickWidth});
  // On a printer the width is chosen by its place in the list just handed over, where 0 is
  // LineThickness, instead of the screen width set above. The list must therefore be set first.
  if (Canvas.IsPrinting()) Canvas.Pen->SetWidthByIndex(0);
  Canvas.SaveCanvasState();
}

platform::TTreeNode* TPodwarstwaLiniowa::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  return AddTreeNodeWithImage(Items, Parent, 2);
}

void TPodwarstwaLiniowa::ShowInfo(TLayerInfo& Panel) {
  // The common part is filled in first; the lines below add what only the line page shows.
  TPodwarstwa::ShowInfo(Panel);
  Panel.Page = TLayerInfo::TPage::Lines;
  Panel.SampleStyle = LineStyle;
  Panel.SampleColour = Colour;
  // The same choice as in PrepareCanvas, except that a header width of 0 is passed on as 0 and not
  // raised to 1.
  Panel.SampleWidth = WidthMode == 0 ? ScreenWidth : WidthMode == 1 ? 1 : 3;
  Panel.StyleName = LineStyle != nullptr ? LineStyle->Name : std::string();
  Panel.WidthMode = WidthMode;
  Panel.EditEnabled = !IsReadOnly();
}

// Four images from 5 to 8: 2 is added when loaded and 1 when visible, so a hidden, unloaded
// sublayer has 5 and a visible, loaded one 8. Text sublayers use 1 to 4, so the two ranges do not
// meet.
int TPodwarstwaLiniowa::GetImageIndex() const { return 5 + 2 * (IsLoaded() ? 1 : 0) + (IsVisible() ? 1 : 0); }

std::uint32_t TPodwarstwaLiniowa::GetTypeMask() { return kMaskLine | kMaskSublayer; }

bool TPodwarstwaLiniowa::RestoreOriginal() {
  // Called first and unconditionally, since it also resets the common properties. The || in the
  // next statement can skip only comparisons, never a reset.
  bool changed = TPodwarstwa::RestoreOriginal();
  // The comparison has to come before the two assignments, which would make it false in every
  // case.
  changed = changed || WidthMode != 0 || LineStyle != HeaderLineStyle;
  WidthMode = 0;
  LineStyle = HeaderLineStyle;
  return changed;
}

// Styles are compared by address and the pointer is kept, not the style, so the style must live on
// while this sublayer uses it. HeaderLineStyle stays as it was, which lets RestoreOriginal undo
// the change.
bool TPodwarstwaLiniowa::SetLineType(const TLine* Style) {
  const bool changed = LineStyle != Style;
  LineStyle = Style;
  return changed;
}

std::unique_ptr<TEGraphObj> TPodwarstwaLiniowa::CreateObjectFromRecord(const ObjectSaveRecord& Rec) {
  return CreateLineObjectFromRecord(Rec);
}

// New objects take after the last one added: a clone when it fits the prototype's class, otherwise
// a fresh object that inherits at most its style parameters.
std::unique_ptr<TEGraphObj> TPodwarstwaLiniowa::CreateNewObject(const TEGraphObj& Prototype) {
  // A point as the last object counts like no last object: the prototype makes a fresh one, even
  // when the prototype is a point too.
  if (LastAdded == nullptr || IsA<TPunkt>(*LastAdded)) return Prototype.CreateNew();
  // A last object of a class derived from the prototype's also fits, so the clone may be of a more
  // special class than the prototype.
  if (IsOfClass(*LastAdded, Prototype)) return LastAdded->Clone();
  std::unique_ptr<TEGraphObj> obj = Prototype.CreateNew();
  auto* last = dynamic_cast<TLiniowyObj*>(LastAdded);
  auto* made = dynamic_cast<TLiniowyObj*>(obj.get());
  // The class has changed but both objects are linear: the style parameters are copied by value so
  // that the new object goes on in the style of the last one. If either side has none, the new
  // object keeps its own defaults.
  if (last != nullptr && made != nullptr) {
    const TSpecStyle* from = last->GetSpecParams();
    TSpecStyle* to = made->GetSpecParams();
    if (from != nullptr && to != nullptr) *to = *from;
  }
  return obj;
}

void TPodwarstwaLiniowa::ConfigureNewObjectTool(TNewObjectToolI& Tool) { Tool.SetZOption(Is3D()); }

// Reads the stored header, shows it in the dialog, and then carries the answers both into the
// header and into the fields of this sublayer before writing the header back. The return value
// tells the caller what to refresh; a read-only sublayer answers 0 and shows nothing.
int TPodwarstwaLiniowa::EditHeader(int Mode) {
  if (IsReadOnly()) return 0;
  TWarstwaHeader header;
  // The dialog starts from the file and not from the fields, because LineStyle may at the moment
  // hold a display choice made by SetLineType.
  ReadHeader(header);
  TChangeLiniowaPodwarstwaHeader dialog(LayerTreeHost().Background);
  EditHeaderCommon(dialog, header);
  dialog.SetLineType(header.StyleNumber);
  dialog.SetScreenWidth(header.ScreenWidth);
  dialog.SetJakZ(static_cast<int>((header.Type >> 16) & 3u));
  dialog.SetMnoznik(header.StyleMultiplier);
  if (Mode == 1) dialog.Cancel->SetEnabled(false);
  dialog.SetGruboscCienka(header.Width1);
  dialog.SetGruboscGruba(header.Width2);
  const int action = HeaderDialogAction(dialog.ShowModal());
  // The low four bits are the result for the caller and bit 0x10 says that nothing is to be
  // written: an action of 0x12 returns 2 at once and leaves header and fields alone.
  int result = action & 0x0F;
  if ((action & 0x10) != 0) return result;

  result = ReadHeaderDialog(dialog, header);
  const std::int32_t number = dialog.GetSpecialLineNumber();
  header.StyleNumber = static_cast<std::uint16_t>(number);
  const std::uint8_t width = static_cast<std::uint8_t>(dialog.GetScreenWidth());
  header.ScreenWidth = width;
  const std::uint32_t z = static_cast<std::uint32_t>(dialog.GetJakZ()) & 3u;
  // Only bits 16 and 17 are replaced, the rest of Type is kept: with z = 1, 0x00330005 becomes
  // 0x00310005.
  header.Type = (header.Type & ~(3u << 16)) | (z << 16);
  SetFlag(kNode3D, z != 0);
  // Compares with the old fields, so it must stay above the assignments that follow. A new header
  // width shows only in mode 0, since modes 1 and 2 draw with fixed widths.
  if ((WidthMode == 0 && width != ScreenWidth) ||
      (LineStyle != nullptr && LineStyle->Number != header.StyleNumber))
    result = kRedrawAll;
  ScreenWidth = width;
  LineStyle = StyleOf(header.StyleNumber);
  // The dialog's choice becomes the header's style as well, so a later RestoreOriginal returns to
  // it and not to the style before the dialog.
  HeaderLineStyle = LineStyle;
  // The pen pattern follows the new number as it does when the header is read.
  PenStyle = PenStyleOf(header.StyleNumber);
  header.StyleMultiplier = dialog.Mnoznik();
  header.Width1 = dialog.GruboscCienka();
  header.Width2 = dialog.GruboscGruba();
  Multiplier = header.StyleMultiplier;
  ThinWidth = header.Width1;
  ThickWidth = header.Width2;
  WriteHeader(header);
  return result;
}

// ===================== Text sublayers =====================

TPodwarstwaTextowa::TPodwarstwaTextowa(TLayerStore* AStore, TWarstwaFile* Handle, int ANumber,
                                       TRealCanvas* AViewCanvas)
    : TPodwarstwa(AStore, Handle, ANumber, AViewCanvas) {}

std::unique_ptr<TPodwarstwaTextowa> TPodwarstwaTextowa::CreateFromHeader(TWarstwaHeader& Header, TLayerStore* AStore,
                                                                         TWarstwaFile* Handle, int ANumber,
                                                                         TRealCanvas* AViewCanvas) {
  auto s = std::make_unique<TPodwarstwaTextowa>(AStore, Handle, ANumber, AViewCanvas);
  s->InitFromHeader(Header);
  s->Height = Header.SizeMultiplier;
  // The low four bits of the byte are the justification and bit 0x10 is the mark that it is free:
  // 0x15 is justification 5, free. A stored 0 or a value above 9 becomes 7.
  s->Justification = ValidJustification(Header.Justification & 0x0F);
  const std::uint32_t t = Header.Type;
  // Gathers bits scattered over the header into the order of TextFlags: Type bits 16, 17, 20 and
  // 21 become 8, 4, 2 and 16. Type = 0x00110000 with justification byte 0x05 gives 8 + 2 = 10:
  // italic, constant height, fixed justification.
  s->TextFlags = static_cast<std::uint8_t>(((Header.Justification & 0x10) != 0 ? 1 : 0) | (Bit(t, 20) ? 2 : 0) |
                                           (Bit(t, 17) ? 4 : 0) | (Bit(t, 16) ? 8 : 0) | (Bit(t, 21) ? 16 : 0));
  // The state that RestoreOriginal returns to after SetItalic has changed TextFlags.
  s->HeaderTextFlags = s->TextFlags;
  s->Multipliers = Header.Sizes;
  s->MaskedLayer = Header.TextParam;
  UnpackMasked(Header, s->MaskedCount, s->MaskedNumbers);
  return s;
}

void TPodwarstwaTextowa::CreateObjectList() {
  // The list is set up while nothing else can reach it; InstallObjectList then takes it over under
  // the list lock, so the redraw thread never meets a half-prepared list.
  auto list = std::make_unique<TTxtGrObjList>();
  list->SetCapacity(1024);
  list->SetDelta(16384);
  InstallObjectList(std::move(list));
}

// Sets the defaults that texts are drawn with. PrepareTextParams gives the same size,
// justification, slant, anchors and options to parameters used for measuring; a change here
// usually has to be made there too, or outlines would no longer fit the drawn texts.
void TPodwarstwaTextowa::PrepareCanvas(TRealCanvas& Canvas) {
  Canvas.SetDrawOption(doClearAll, false);
  PrepareCommon(Canvas);
  Canvas.Pen->SetStyle(0);
  Canvas.Pen->SetWidth(1);
  Canvas.SetSize(Height);
  Canvas.SetJustification(Justification);
  Canvas.SetItalic(IsItalic());
  Canvas.SetScaleAnchors(TScaleAnchors{Multipliers[0], Multipliers[1], Multipliers[2], Multipliers[3]});
  Canvas.SetPrintPenWidths({LineThickness, 0.0f, 0.0f});
  if (Canvas.IsPrinting()) Canvas.Pen->SetWidthByIndex(0);
  Canvas.SetTextPen((TextFlags & 16) != 0);
  Canvas.SetDrawOption(doSizeLocked, IsConstantHeight());
  // The option is the reverse of the flag: texts are held upright exactly when the sublayer does
  // not allow an angle (value 4 in TextFlags).
  Canvas.SetDrawOption(doUpright, (TextFlags & 4) == 0);
  Canvas.SetDrawOption(doJustificationLocked, IsJustificationFixed());
  // Comes last, so that the options set just above are part of the saved state as well.
  Canvas.SaveCanvasState();
}

// The counterpart of PrepareCanvas for parameters that need not be a canvas: pen, print widths and
// colours are left out, and a null Params is accepted and does nothing.
void TPodwarstwaTextowa::PrepareTextParams(TDrawParamsImp* Params) {
  if (Params == nullptr) return;
  Params->SetDrawOption(doClearAll, false);
  Params->SetSize(Height);
  Params->SetItalic(IsItalic());
  Params->SetJustification(Justification);
  Params->SetUnderline(false);
  // The scale anchors are reached through two unrelated ways, a field in one class and a setter in
  // the other. Parameters of any other class keep the anchors they have.
  if (auto* simple = dynamic_cast<TSimpleDrawParams*>(Params))
    simple->ScaleAnchors = TScaleAnchors{Multipliers[0], Multipliers[1], Multipliers[2], Multipliers[3]};
  else if (auto* canvas = dynamic_cast<TSimpleRealCanvas*>(Params))
    canvas->SetScaleAnchors(TScaleAnchors{Multipliers[0], Multipliers[1], Multipliers[2], Multipliers[3]});
  Params->SetDrawOption(doSizeLocked, IsConstantHeight());
  Params->SetDrawOption(doUpright, (TextFlags & 4) == 0);
  Params->SetDrawOption(doJustificationLocked, IsJustificationFixed());
  Params->SaveState();
}

platform::TTreeNode* TPodwarstwaTextowa::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  return AddTreeNodeWithImage(Items, Parent, 1);
}

void TPodwarstwaTextowa::ShowInfo(TLayerInfo& Panel) {
  TPodwarstwa::ShowInfo(Panel);
  Panel.Page = TLayerInfo::TPage::Texts;
  Panel.FontColour = Colour;
  Panel.Italic = IsItalic();
  Panel.EditEnabled = !IsReadOnly();
}

int TPodwarstwaTextowa::GetImageIndex() const { return 1 + 2 * (IsLoaded() ? 1 : 0) + (IsVisible() ? 1 : 0); }

std::uint32_t TPodwarstwaTextowa::GetTypeMask() { return kMaskText | kMaskSublayer; }

bool TPodwarstwaTextowa::RestoreOriginal() {
  bool changed = TPodwarstwa::RestoreOriginal();
  changed = changed || TextFlags != HeaderTextFlags;
  // The comparison above must see the flags before this line resets them. The italic bit is the
  // one SetItalic can have changed.
  TextFlags = HeaderTextFlags;
  return changed;
}

bool TPodwarstwaTextowa::SetItalic(bool B) {
  // Touches only the value 8: flags of 10 become 2 when italic is turned off. HeaderTextFlags is
  // left alone, so the change is one of display until RestoreOriginal.
  const std::uint8_t flags = static_cast<std::uint8_t>(B ? TextFlags | 8 : TextFlags & ~8);
  const bool changed = flags != TextFlags;
  TextFlags = flags;
  return changed;
}

void TPodwarstwaTextowa::SearchFirst(TDoSearch& S, TSearchHit& Hit) {
  // Cleared before any return, so a caller can tell "nothing found" from a hit left over from an
  // earlier search.
  Hit.Sublayer = nullptr;
  if (!objects_ || !HasFlag(kNodeShown)) return;
  // Held for the whole loop, since both the count and the objects could change under it through an
  // edit.
  std::lock_guard<std::recursive_mutex> guard(objects_->Lock());
  // The list is ordered by record number, so the accepted object with the lowest number wins.
  for (int i = 0; i < objects_->Count(); ++i) {
    TEGraphObj* obj = objects_->Get(i);
    if (S.Accept(obj)) {
      FillHit(Hit, obj);
      return;
    }
  }
}

void TPodwarstwaTextowa::CollectTexts(std::vector<std::unique_ptr<TClipBounds>>& List, TDrawParamsImp* Params) {
  // Must come before the loop, because each outline is made with these parameters. It also runs
  // when no objects are loaded, so Params is prepared in either case.
  PrepareTextParams(Params);
  if (!objects_) return;
  std::lock_guard<std::recursive_mutex> guard(objects_->Lock());
  // Outlines are added to what List already holds. An object that gives no outline is passed over,
  // so the number of outlines may be smaller than the number of objects.
  for (int i = 0; i < objects_->Count(); ++i)
    if (std::unique_ptr<TClipBounds> outline = objects_->Get(i)->CreateOutline(Params)) List.push_back(std::move(outline));
}

// Turns the masking settings of the header into at most one clip, added to List. An empty layer
// name means no masking, "*" uses the outlines of all texts here, and any other name is looked up
// among the line layers of the same catalogue.
void TPodwarstwaTextowa::BuildClipTests(std::vector<std::unique_ptr<TClipBounds>>& List, TDrawParamsImp* Params) {
  if (MaskedLayer.empty()) return;
  TClipFactoryI* factory = LayerTreeHost().Clips;
  if (factory == nullptr) return;
  if (MaskedLayer == "*") {
    std::vector<std::unique_ptr<TClipBounds>> outlines;
    CollectTexts(outlines, Params);
    if (std::unique_ptr<TClipBounds> all = factory->MakeClipAll(*this, std::move(outlines))) List.push_back(std::move(all));
    return;
  }
  // The layer to be masked is a neighbour of this sublayer's own layer, so the way leads up
  // through the layer to its catalogue; without either there is nothing to search.
  TWarstwa* own = Layer();
  TGrupaWarstw* catalogue = own != nullptr ? own->Owner : nullptr;
  if (catalogue == nullptr) return;
  std::vector<std::pair<std::string, TWarstwaOgolna*>> layers;
  catalogue->ListChildren(kMaskLine, layers);
  for (auto& [name, node] : layers) {
    if (name != MaskedLayer) continue;
    auto* layer = dynamic_cast<TWarstwa*>(node);
    if (layer == nullptr) continue;
    // A count above 0 limits the clip to the listed sublayers; a count of 0 masks the whole layer.
    std::unique_ptr<TClipBounds> clip = MaskedCount > 0
                                            ? factory->MakeSublayerClip(*this, MaskedCount, MaskedNumbers, *layer)
                                            : factory->MakeLayerClip(*this, *layer);
    if (clip) List.push_back(std::move(clip));
    // The search ends at the first layer of that name, also when the factory made no clip for it.
    return;
  }
}

void TPodwarstwaTextowa::ExportTexts(double Scale, const ObjectSaveRecord& Rec, std::array<ObjectSaveRecord, 4>& Out) {
  // Clearing all four first lets every later step fill only what applies, and covers the early
  // return for a record that is no text.
  for (ObjectSaveRecord& r : Out) r.Clear();
  std::unique_ptr<TDXFDrawParams> params;
  if (ViewCanvas != nullptr)
    params = std::make_unique<TDXFDrawParams>(static_cast<const TDrawParamsImp&>(*ViewCanvas));
  else
    params = std::make_unique<TDXFDrawParams>();
  // Converting a double outside the range of the integer type is undefined in C++, so the value is
  // limited first: 500.7 becomes 500, 3e9 becomes 2147483647, and infinity or NaN becomes 0.
  const double clamped = std::isfinite(Scale) ? std::clamp(Scale, -2147483648.0, 2147483647.0) : 0.0;
  params->ScaleCode = static_cast<std::int32_t>(clamped);
  std::unique_ptr<TEGraphObj> obj = CreateObjectFromRecord(Rec);
  if (!obj) return;
  TAuxLines parts;
  obj->GetAuxLines(params.get(), parts);
  // A first part exists only for a text that splits in two; other texts go on to the branches
  // below, which write the text itself.
  if (parts[0]) {
    parts[0]->SaveToRecord(Out[2]);
  } else if (const auto* text = dynamic_cast<const TWysNapis*>(obj.get())) {
    // The text alone, where it stands: no reference point, no decoration.
    const auto* angled = dynamic_cast<const TWysKatNapis*>(obj.get());
    // Builds a new text from position, wording, height, justification and angle, so that
    // decoration and reference point cannot slip into the export. A text without an angle of its
    // own gets 0.
    const TWysKatNapis plain(text->Position, text->Text, text->Height, text->GetJustyfikacja(), false,
                             angled != nullptr ? angled->Angle : 0.0f);
    plain.SaveToRecord(Out[2]);
  } else {
    obj->SaveToRecord(Out[2]);
    // Keeps the low four bits, the justification, and drops the decoration flags from 16 up: 0x13
    // becomes 3.
    Out[2].SetTextFlags(Out[2].GetTextFlags() & 0x0F);
  }
  // The order of the parts differs from that of Out: part 1 goes to Out[3], part 2 to Out[0] and
  // part 3 to Out[1].
  if (parts[1]) parts[1]->SaveToRecord(Out[3]);
  if (parts[2]) parts[2]->SaveToRecord(Out[0]);
  if (parts[3]) parts[3]->SaveToRecord(Out[1]);
}

std::unique_ptr<TEGraphObj> TPodwarstwaTextowa::CreateObjectFromRecord(const ObjectSaveRecord& Rec) {
  // The record alone does not decide the object: the sublayer's read-only state and its
  // justification go along with it.
  return CreateTextObjectFromRecord(Rec, TTextSublayerState{IsReadOnly(), Justification});
}

std::unique_ptr<TEGraphObj> TPodwarstwaTextowa::CreateNewObject(const TEGraphObj& Prototype) {
  std::unique_ptr<TEGraphObj> obj;
  // The first text of a sublayer has nothing to take after, so height and justification come from
  // the header, also when the sublayer leaves them free.
  if (LastAdded == nullptr) {
    obj = Prototype.CreateNew();
    if (auto* text = dynamic_cast<TWysNapis*>(obj.get())) {
      text->Height = static_cast<float>(Height);
      text->SetJustyfikacja(Justification);
    }
    return obj;
  }
  // A plain, high or angled text starts fresh; a symbol, a fraction or a
  // referenced text repeats the last one of its class.
  static const TWysKatNapis kAngledText;
  // The test runs the other way round from the next one: it asks whether an angled text is of the
  // prototype's class, which holds when the prototype is an angled text or one of its base
  // classes. Prototypes of classes derived from it fall through to the clone test.
  if (IsOfClass(kAngledText, Prototype))
    obj = Prototype.CreateNew();
  else if (IsOfClass(*LastAdded, Prototype))
    obj = LastAdded->Clone();
  else
    obj = Prototype.CreateNew();
  // From here on the sublayer's rules override what a clone or a prototype brought along. Symbols
  // need their own casts because they are not texts by class.
  if ((TextFlags & 4) == 0) {
    if (auto* t = dynamic_cast<TWysKatNapis*>(obj.get())) t->Angle = 0;
    if (auto* s = dynamic_cast<TWysKatSymbol*>(obj.get())) s->Angle = 0;
  }
  if (IsConstantHeight()) {
    if (auto* t = dynamic_cast<TWysNapis*>(obj.get())) t->Height = static_cast<float>(Height);
    if (auto* s = dynamic_cast<TWysKatSymbol*>(obj.get())) s->Height = static_cast<float>(Height);
  }
  if (IsJustificationFixed())
    if (auto* t = dynamic_cast<TWysNapis*>(obj.get())) t->SetJustyfikacja(Justification);
  return obj;
}

void TPodwarstwaTextowa::ConfigureNewObjectTool(TNewObjectToolI& Tool) {
  Tool.SetCounting((TextFlags & 4) != 0);
  Tool.SetPlaced(PlacedState);
  // Follows the rules of CreateNewObject: what the sublayer fixes there, the tool must not let the
  // user change.
  Tool.SetMayChangeHeight(!IsConstantHeight());
  Tool.SetMayChangeJustification(!IsJustificationFixed());
}

int TPodwarstwaTextowa::EditHeader(int Mode) {
  if (IsReadOnly()) return 0;
  TWarstwa* layer = Layer();
  TGrupaWarstw* catalogue = layer != nullptr ? layer->Owner : nullptr;
  // The masking lists of the dialog are filled from the catalogue, so the dialog cannot be built
  // without one.
  if (catalogue == nullptr) throw EInternalError("TPodwarstwaTextowa.EditHeader: Owner=nil");
  TWarstwaHeader header;
  ReadHeader(header);
  // Declared before the dialog, which keeps a pointer to it, and so destroyed after it.
  TCatalogueLineLayers layers(*catalogue);
  TChangeTextowaPodwarstwaHeader dialog(LayerTreeHost().Background, &layers);
  EditHeaderCommon(dialog, header);
  const std::uint32_t t = header.Type;
  dialog.SetJustyfikacja(ValidJustification(header.Justification & 0x0F));
  dialog.SetWysokosc(header.SizeMultiplier);
  dialog.SetItalic(Bit(t, 16));
  dialog.SetCzyKat(Bit(t, 17));
  dialog.HeightCantChange->SetChecked(Bit(t, 20));
  // The stored bit 0x10 means "free" while the box means "cannot change", hence the reversed test;
  // the reading after the dialog reverses it again.
  dialog.JustCantChange->SetChecked((header.Justification & 0x10) == 0);
  // Bits 18 and 19 live only in the header: this sublayer keeps no field for them, so they pass
  // from file to dialog and back.
  dialog.SetZatrzask(static_cast<int>((t >> 18) & 3u));
  const float sizes[4] = {header.Sizes[0], header.Sizes[1], header.Sizes[2], header.Sizes[3]};
  dialog.SetMnozniki(sizes);
  dialog.SetZasWarstwa(header.TextParam);
  TZasloniecieRecord masked;
  UnpackMasked(header, masked.Count, masked.Numbers);
  dialog.SetZasPodwarstwy(masked);
  if (Mode == 1) {
    dialog.Cancel->SetEnabled(false);
    dialog.MovePodwarstwaBtn->SetEnabled(false);
    dialog.BitBtn4->SetEnabled(false);
  }
  dialog.SetAutoWidth(Bit(t, 21));
  const int action = HeaderDialogAction(dialog.ShowModal());
  int result = action & 0x0F;
  if ((action & 0x10) != 0) return result;

  result = ReadHeaderDialog(dialog, header);
  const bool justFree = !dialog.JustCantChange->Checked();
  const std::uint8_t just = dialog.Justyfikacja();
  // Adds the free mark above the number: justification 5 that is free is stored as 21, or 0x15.
  header.Justification = static_cast<std::uint8_t>(just + (justFree ? 16 : 0));
  const float height = dialog.Wysokosc();
  header.SizeMultiplier = height;
  const float* mult = dialog.Mnozniki();
  for (int i = 0; i < 4; ++i) header.Sizes[static_cast<std::size_t>(i)] = mult[i];
  // The name is cut to 13 characters, and MaskedLayer then takes the cut form, so memory and file
  // hold the same name.
  header.TextParam = CutChars(dialog.GetZasWarstwa(), 13);
  MaskedLayer = header.TextParam;
  const TZasloniecieRecord& chosen = dialog.ZasloniecieRecord();
  // Limited to the size of the number list, so that a reader of MaskedNumbers going by this count
  // stays inside the array.
  MaskedCount = std::min<std::uint8_t>(chosen.Count, TZasloniecieRecord::kMax);
  std::memcpy(MaskedNumbers, chosen.Numbers, sizeof MaskedNumbers);
  PackMasked(MaskedCount, MaskedNumbers, header);
  const bool italic = dialog.GetItalic();
  const bool angled = dialog.GetCzyKat();
  const bool constant = dialog.HeightCantChange->Checked();
  const bool autoWidth = dialog.GetAutoWidth();
  const std::uint32_t latch = static_cast<std::uint32_t>(dialog.GetZatrzask()) & 3u;
  // Clears bits 16 to 21 together and sets them anew, leaving the others as read. Italic, a latch
  // of 2 and constant height give 0x10000 + 0x80000 + 0x100000 = 0x190000.
  header.Type = (header.Type & ~(0x3Fu << 16)) | (italic ? 1u << 16 : 0u) | (angled ? 1u << 17 : 0u) |
                (latch << 18) | (constant ? 1u << 20 : 0u) | (autoWidth ? 1u << 21 : 0u);
  // This test and the next compare the answers with the old fields, so both have to stay above the
  // assignments below.
  if (static_cast<double>(height) != Height || constant != IsConstantHeight()) ResetSearchCache();
  const bool changed = italic != IsItalic() || static_cast<double>(height) != Height ||
                       (just & 0x0F) != Justification || constant != IsConstantHeight();
  TextFlags = static_cast<std::uint8_t>((italic ? 8 : 0) | (constant ? 2 : 0) | (justFree ? 1 : 0) |
                                        (angled ? 4 : 0) | (autoWidth ? 16 : 0));
  // The accepted flags are now also the stored ones, so RestoreOriginal will return to them.
  HeaderTextFlags = TextFlags;
  Height = height;
  Justification = ValidJustification(just & 0x0F);
  Multipliers = {mult[0], mult[1], mult[2], mult[3]};
  if (changed) result = kRedrawAll;
  WriteHeader(header);
  return result;
}
