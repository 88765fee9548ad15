/*
 * Visits the layer tree with small walker objects that carry out menu commands, ask about saving,
 * keep the layer order in the registry and collect texts, and fills and applies line and text
 * presets. A walker is started on the root, and its Update or Check decides for a node whether to
 * act, to pass over it or to go down with Node.Walk. Its fields therefore hold the state shared by
 * the nested calls and must be put back before the siblings are visited. RaiseAbortUpdate ends a
 * walk early by exception.
 */
#include "view/core/viewwalkers.h"

#include <algorithm>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "controls/smallwnd.h"
#include "foundation/geometry/clip.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/libraries/symbollib.h"
#include "objects/kinds/texts.h"
#include "platform/files/codepage.h"
#include "platform/files/registry.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"
#include "view/core/tvview.h"

namespace {

// Sets a flag for a scope and gives back the old value afterwards, also
// when the walk ends with an exception.
class TFlagScope {
 public:
  TFlagScope(bool& Flag, bool Value) : flag_(Flag), old_(Flag) { Flag = Value; }
  ~TFlagScope() { flag_ = old_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// Empty parts are kept and there is at least one part: "*\A\B" gives "*", "A", "B", and a trailing
// backslash adds an empty last part.
std::vector<std::string> SplitPattern(const std::string& Pattern) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t cut = Pattern.find('\\', start);
    parts.push_back(Pattern.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
  return parts;
}

std::unique_ptr<platform::TRegistry> OpenRegistry(const std::string& File) {
  return File.empty() ? std::make_unique<platform::TRegistry>() : std::make_unique<platform::TRegistry>(File);
}

}  // namespace

void TViewTreeActions::QueueRedraw(TWarstwaOgolna* Node) { View.QueueRedraw(Node); }
void TViewTreeActions::SetActivePodwarstwa(TWarstwaOgolna* Node) { View.SetActivePodwarstwa(Node); }

// An unknown kind gives 0, which shares no bit with a node's mask, so a TVMenuAction made with it
// acts on nothing. Kinds 3, 4 and 5 share one mask.
std::uint32_t MenuKindMask(int Kind) {
  switch (Kind) {
    case 0:
      return 0xFFF03;
    case 1:
      return kMaskLine;
    case 2:
      return kMaskText;
    case 3:
    case 4:
    case 5:
      return 0x3F00;
    case 6:
      return 0x40000;
    case 7:
      return 0x20000;
    case 8:
      return 0x1C000;
    default:
      return 0;
  }
}

// Comparison stops at the first '*', and whatever follows it in Component is ignored: "AB*"
// accepts "ABCD". A '?' stands for one character. Case matters, and the caller converts only the
// node's name, so patterns must come in upper case.
bool MatchPathComponent(std::string_view Component, std::string_view Ident) {
  const std::size_t star = Component.find('*');
  std::size_t n = star == std::string_view::npos ? Component.size() : star;
  n = std::min(n, Ident.size());
  // n was cut to the shorter length, so without this test "AB" would accept "ABC".
  if (star == std::string_view::npos && Component.size() != Ident.size()) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (Component[i] != '?' && Component[i] != Ident[i]) return false;
  return true;
}

// --- Menu actions ---

TVMenuAction::TVMenuAction(std::uint32_t TypeMask, const std::string& Path, bool FullRedraw, TTreeActionViewI* View,
                           TCancel* Cancel)
    : TUpdateWarstwa(0), TypeMask(TypeMask), View(View), FullRedraw(FullRedraw), Cancel(Cancel) {
  // The leading "*" accepts any name at the first level visited. Both "A\B" and "\A\B" become
  // "*\A\B", which gives three components and a Depth of 2.
  Pattern = !Path.empty() && Path.front() == '\\' ? "*" + Path : "*\\" + Path;
  components_ = SplitPattern(Pattern);
  Depth = static_cast<int>(components_.size()) - 1;
}

bool TVMenuAction::Cancelled() const { return Cancel != nullptr && Cancel->Canceled(); }

// The raster group counts as a target although it is a group, so an action is applied to it as a
// whole and not to its children.
bool TVMenuAction::IsTarget(TWarstwaOgolna& Node) { return !Node.IsGroup() || Node.Name == kRasterGroupName; }

// A matched group is walked while Matched is still true, so Update sends its descendants back here
// without comparing names, and the action reaches the targets below. Once FullRedraw is set, no
// more single nodes are queued.
void TVMenuAction::HandleMatched(TWarstwaOgolna& Node) {
  if (!IsTarget(Node)) {
    Node.Walk(*this);
    return;
  }
  switch (Apply(Node)) {
    case kMenuRedrawNode:
      if (!FullRedraw && View != nullptr) View->QueueRedraw(&Node);
      break;
    case kMenuRedrawAll:
      FullRedraw = true;
      break;
    default:
      break;
  }
}

// Level is the index of the component that this depth of the tree must match. With "*\A\B" the
// first node raises it from 0 to 1, A to 2 and B to 3, which is past Depth, so B is matched. The
// type mask is tested on groups too, so a whole branch without the wanted types is skipped.
void TVMenuAction::Update(TWarstwaOgolna& Node) {
  if (Cancelled()) return;
  if ((Node.GetTypeMask() & TypeMask) == 0) return;
  if (Matched) {
    HandleMatched(Node);
    return;
  }
  if (Level > Depth || !MatchPathComponent(components_[Level], platform::UpperCase(Node.GetIdent()))) return;
  ++Level;
  Matched = Level > Depth;
  if (Matched) {
    HandleMatched(Node);
    // Without this reset the following siblings would be handled whatever their names.
    Matched = false;
  } else {
    Node.Walk(*this);
  }
  // Siblings are compared with the same component as this node.
  --Level;
}

int TVMCheckFlag::Apply(TWarstwaOgolna& Node) {
  if (Check(Node)) {
    // Found is set first because the raise ends the walk at the first hit.
    Found = true;
    RaiseAbortUpdate();
  }
  return 0;
}

bool TVMCheckBrudna::Check(TWarstwaOgolna& Node) {
  auto* sublayer = dynamic_cast<TPodwarstwa*>(&Node);
  return sublayer != nullptr && sublayer->IsChanged();
}

int TVMSave::Apply(TWarstwaOgolna& Node) {
  if (dynamic_cast<TPodwarstwa*>(&Node) != nullptr) Node.Save();
  return kMenuNothing;
}

int TVMAUsun::Apply(TWarstwaOgolna& Node) {
  // An empty node must not cause a full redraw.
  if (Node.IsEmpty()) return kMenuNothing;
  Node.Unload();
  return kMenuRedrawAll;
}

int TVMALoadAll::Apply(TWarstwaOgolna& Node) {
  // Update looks at Cancel only between nodes, so it is handed on for use during the load itself.
  Node.Load(nullptr, Cancel);
  return kMenuRedrawNode;
}

int TVMALoadRect::Apply(TWarstwaOgolna& Node) {
  Node.LoadInWindow(Rect, Cancel);
  return kMenuRedrawNode;
}

int TVMAVisible::Apply(TWarstwaOgolna& Node) {
  const bool was = Node.IsVisible();
  Node.SetVisible(Visible);
  // Comes before the test for a change, so an active node loses its active state even if it was
  // hidden already.
  if (!Visible && Node.IsActive() && View != nullptr) View->SetActivePodwarstwa(nullptr);
  if (was == Visible) return kMenuNothing;
  return Visible ? kMenuRedrawNode : kMenuRedrawAll;
}

int TFindWarstwaPath::Apply(TWarstwaOgolna& Node) {
  FoundNode = &Node;
  RaiseAbortUpdate();
}

// --- Activity-menu finder ---

TFindSetActWarstwa::TFindSetActWarstwa(std::uint32_t TypeMask, const std::string& CatalogueName,
                                       const std::string& LayerName, int Number, TTreeActionViewI* View)
    : TUpdateWarstwa(0),
      TypeMask(TypeMask),
      LayerName(platform::UpperCase(LayerName)),
      CatalogueName(platform::UpperCase(CatalogueName)),
      Number(Number),
      View(View) {}

// The search narrows in three stages: the catalogue by name, the layer by name, then the node by
// number. The innermost stage is tested first. A node without the wanted type bits is still
// walked, with the stage unchanged.
void TFindSetActWarstwa::Update(TWarstwaOgolna& Node) {
  if ((Node.GetTypeMask() & TypeMask) == 0) {
    Node.Walk(*this);
    return;
  }
  if (InLayer) {
    if (Node.GetNumber() == Number) {
      if (View != nullptr) View->SetActivePodwarstwa(&Node);
      Number = -1;
      RaiseAbortUpdate();
    }
    return;
  }
  if (InCatalogue) {
    if (platform::UpperCase(Node.Name) == LayerName) {
      // The flag is raised only for a real layer and falls back when its walk ends, so a later
      // sibling is not taken for a part of this layer.
      TFlagScope in(InLayer, dynamic_cast<TWarstwa*>(&Node) != nullptr);
      Node.Walk(*this);
    } else {
      Node.Walk(*this);
    }
    return;
  }
  if (platform::UpperCase(Node.Name) == CatalogueName) {
    TFlagScope in(InCatalogue, dynamic_cast<TKatalogWarstw*>(&Node) != nullptr);
    Node.Walk(*this);
  } else {
    Node.Walk(*this);
  }
}

// --- Save question ---

void TQuerySave::WalkSublayers(TWarstwaOgolna& Layer) {
  // The abort raised on finding a changed sublayer is caught here, so it ends the walk of this
  // layer alone and the outer walk goes on.
  try {
    Layer.Walk(*this);
  } catch (const EAbortUpdate&) {
  }
}

// Mode is 0 outside a layer, 1 while looking for a changed sublayer, 3 once one is found and 2
// while saving. A changed layer answered with yes goes 0, 1, 3, 2, 0; an unchanged one goes 0, 1,
// 0 and is not asked about.
void TQuerySave::Update(TWarstwaOgolna& Node) {
  auto* sublayer = dynamic_cast<TPodwarstwa*>(&Node);
  if (Mode != 0 && sublayer != nullptr) {
    if (Mode == 1 && sublayer->IsChanged()) {
      Mode = 3;
      RaiseAbortUpdate();
    }
    if (Mode == 2 && sublayer->IsChanged()) sublayer->Save();
    return;
  }
  auto* layer = dynamic_cast<TWarstwa*>(&Node);
  if (layer == nullptr) {
    Node.Walk(*this);
    return;
  }
  // No search is needed first, since mode 2 tests each sublayer for changes itself.
  if (YesToAll) {
    Mode = 2;
    WalkSublayers(*layer);
    Mode = 0;
    return;
  }
  Mode = 1;
  WalkSublayers(*layer);
  if (Mode == 3) {
    auto query = platform::MakeForm<TYesNoAll>();
    query->SetMessage("Warstwa " + layer->Name + " została zmieniona. Zachować?");
    const int answer = query->ShowModal();
    // Must be read before the form is freed, which happens before saving starts.
    const bool all = query->GetAll();
    query.reset();
    if (answer == platform::mrYes) {
      YesToAll = all;
      Mode = 2;
      WalkSublayers(*layer);
    } else if (answer == platform::mrNo) {
      // No to all ends the whole walk, because this raise is outside WalkSublayers. Cancelled
      // stays false, which tells it apart from the branch below.
      if (all) {
        Mode = 0;
        RaiseAbortUpdate();
      }
    } else {
      // Any answer other than yes or no, such as closing the form, counts as cancelling.
      Cancelled = true;
      Mode = 0;
      RaiseAbortUpdate();
    }
  }
  Mode = 0;
}

// --- Layer order in the registry ---

std::string LayerOrderKeyName(const TWarstwaOgolna& Node) {
  // The prefix keeps layers of the same name but different kind apart: a layer "A" of kind 1 is
  // stored as "l-A", of another kind as "t-A".
  if (auto* layer = dynamic_cast<const TWarstwa*>(&Node)) return (layer->Kind == 1 ? "l-" : "t-") + Node.Name;
  return Node.Name;
}

TSaveWarstwyOrder::TSaveWarstwyOrder(const std::string& RegistryFile)
    : TUpdateWarstwa(0), registry_(OpenRegistry(RegistryFile)) {
  platform::TRegistry& reg = *registry_;
  // If the path cannot be opened or created in one go, it is built up level by level, and the
  // constructor throws if that fails too.
  if (reg.OpenKey(kLayerOrderKey, true)) return;
  if (reg.OpenKey("\\Software\\Varnox\\", true) && reg.OpenKey("Tolvika Demo\\", true) &&
      reg.OpenKey("Porządek warstw", true))
    return;
  throw platform::ERegistryException(std::string("Nie można utworzyć klucza rejestru ") + kLayerOrderKey);
}

TSaveWarstwyOrder::~TSaveWarstwyOrder() = default;

void TSaveWarstwyOrder::Update(TWarstwaOgolna& Node) {
  platform::TRegistry& reg = *registry_;
  // The leading backslash makes the path absolute, so reopening it leads back to the parent's key.
  const std::string back = std::string(1, '\\').append(reg.CurrentPath());
  // A group above the layers gets a key even without an order of its own, because its children's
  // keys lie under it. Other nodes are written only when they have an order.
  const bool inner = Node.IsGroup() && dynamic_cast<TWarstwa*>(&Node) == nullptr;
  if ((inner || Node.OrderKey != kOrderNone) && reg.OpenSubKey(LayerOrderKeyName(Node), true)) {
    reg.WriteInteger(kLayerOrderValue, Node.OrderKey);
    if (inner) Node.Walk(*this);
  }
  // If the parent's key were not reopened, the next sibling would be stored under this node.
  if (!reg.OpenKey(back, false))
    throw platform::ERegistryException("Klucz rejestru " + back + " zniknął podczas zapisu");
}

TLoadWarstwyOrder::TLoadWarstwyOrder(const std::string& RegistryFile)
    : TUpdateWarstwa(0), registry_(OpenRegistry(RegistryFile)) {
  // Opened without creating; when it is missing, the first Update ends the walk and the tree keeps
  // its order.
  NoKey = !registry_->OpenKey(kLayerOrderKey, false);
}

TLoadWarstwyOrder::~TLoadWarstwyOrder() = default;

void TLoadWarstwyOrder::Update(TWarstwaOgolna& Node) {
  if (NoKey) RaiseAbortUpdate();
  auto* group = dynamic_cast<TGrupaWarstw*>(&Node);
  if (group == nullptr) return;
  platform::TRegistry& reg = *registry_;
  const std::string back = std::string(1, '\\').append(reg.CurrentPath());
  // A node with no stored key keeps its order, and nothing below it is read.
  if (!reg.OpenSubKey(LayerOrderKeyName(Node), false)) return;
  // A value of another type (a hand-edited registry) leaves the node's key.
  if (reg.ValueExists(kLayerOrderValue)) {
    try {
      Node.OrderKey = reg.ReadInteger(kLayerOrderValue);
    } catch (const platform::ERegistryException&) {
    }
  }
  // The walk comes first, so that the children's stored order keys are in place when SortChildren
  // runs. Layers are not entered.
  if (dynamic_cast<TWarstwa*>(&Node) == nullptr) {
    Node.Walk(*this);
    group->SortChildren();
  }
  reg.OpenKey(back, false);
}

// --- Texts in a clip ---

TSearchTextInClip::TSearchTextInClip(const TClip* Clip, std::vector<std::string>* Texts)
    : TDoSearch(TRealPoint{}, TRealPoint{}), Clip(Clip), Texts(Texts) {}

void TSearchTextInClip::Search(TWarstwaOgolna& Node, TSearchHit& Hit) {
  if ((Node.GetTypeMask() & kMaskText) == 0) {
    Hit.Sublayer = nullptr;
    return;
  }
  Node.SearchMatching(*this, Hit);
}

// Returning false for each object keeps the search going, so the result is the list in Texts and
// not a hit. Only the text's Position is tested, not the area its letters cover.
bool TSearchTextInClip::Accept(TEGraphObj* Obj) {
  auto* text = dynamic_cast<TNapis*>(Obj);
  if (text != nullptr && Clip != nullptr && Texts != nullptr && Clip->ContainsPoint(text->Position))
    Texts->push_back(text->Text);
  return false;
}

bool IsNumberedNode(const TWarstwaOgolna& Node) {
  return dynamic_cast<const TWarstwa*>(&Node) != nullptr || dynamic_cast<const TPodwarstwa*>(&Node) != nullptr;
}

// The range opens at the node named CatalogueName, or at the first node checked when that is
// empty, and closes after its search. The opening node's own number is not tested. A negative
// LayerNumber lets all layers through.
bool TRangeSearchTextInClip::Check(TWarstwaOgolna& Node) {
  if (!InRange && (CatalogueName.empty() || Node.Name == CatalogueName)) {
    TFlagScope in(InRange, true);
    return TSearchTextInClip::Check(Node);
  }
  if (InRange) {
    // The layer's own number: a layer answers GetNumber with no number. The
    // groups between the named node and its layers are walked through.
    if (LayerNumber >= 0 && IsNumberedNode(Node) && Node.GetLayerNumber() != LayerNumber) return false;
    return TSearchTextInClip::Check(Node);
  }
  // The named node may lie deeper, so groups outside the range are still searched.
  if (Node.IsGroup()) return TSearchTextInClip::Check(Node);
  return false;
}

// --- Search indexes ---

void TInvalidateIntIndexes::VisitLeaf(TWarstwaOgolna& Node) {
  if (auto* sublayer = dynamic_cast<TPodwarstwa*>(&Node)) sublayer->ResetSearchCache();
}

// --- Presets ---

namespace {

// Empty until SetGeneratorLookup is called; FillLinePresets then leaves Generator null. Being a
// local static, it is made on first use.
TGeneratorLookup& GeneratorLookup() {
  static TGeneratorLookup lookup;
  return lookup;
}

bool Given(std::uint32_t Flags, TActivityParam P) { return (Flags & ActivityBit(P)) != 0; }

// Records give angles in degrees and objects hold radians: 90 becomes about 1.5708.
constexpr double kDegree = std::numbers::pi / 180.0;

}  // namespace

void SetGeneratorLookup(TGeneratorLookup Lookup) { GeneratorLookup() = std::move(Lookup); }

// Scale, number and width are copied whatever Flags says; the stored Flags tell ApplyLinePresets
// which of them to use. A style name takes precedence over a number and also replaces LineNumber.
// An unknown name or number throws.
void FillLinePresets(TLinePresets& P, std::uint32_t Flags, const TActivityRecord& Item) {
  P.Flags = Flags;
  P.Scale = Item.Skala;
  P.LineNumber = Item.TypLinii;
  // Widths below 3 are kept, so 2 stays 2, while 3 and above become 0.
  P.Width = Item.Grubosc < 3 ? Item.Grubosc : 0;
  P.LineStyle = nullptr;
  P.Generator = nullptr;
  if (Given(Flags, apNazwaLinii)) {
    const TLine* style = LineManager().GetLineByName(Item.NazwaLinii);
    if (style == nullptr) throw EWarstwaError("Menu aktywności: Błędna nazwa linii specjalnej");
    P.LineStyle = style;
    P.LineNumber = style->Number;
  } else if (Given(Flags, apTypLinii) && Item.TypLinii != 0) {
    const TLine* style = LineManager().GetLine(Item.TypLinii);
    if (style == nullptr) throw EWarstwaError("Menu aktywności: Błędny numer linii specjalnej");
    P.LineStyle = style;
  }
  if (Given(Flags, apGenerator) && GeneratorLookup())
    P.Generator = GeneratorLookup()(Item.Generator, Given(Flags, apOdstep), Item.Odstep);
}

void ApplyLinePresets(const TLinePresets& P, TEGraphObj* Obj) {
  auto* line = dynamic_cast<TLiniowyObj*>(Obj);
  TSpecStyle* style = line != nullptr ? line->GetSpecParams() : nullptr;
  if (style == nullptr) return;
  // A given line type of 0 arrives with a null LineStyle and so clears the object's line
  // definition.
  if (Given(P.Flags, apTypLinii) || Given(P.Flags, apNazwaLinii)) style->LineDef = P.LineStyle;
  if (Given(P.Flags, apGrubosc)) style->Thickness = P.Width;
  if (Given(P.Flags, apSkala)) style->Multiplier = P.Scale;
}

void FillTextPresets(TTextPresets& P, std::uint32_t Flags, const TActivityRecord& Item) {
  P.Flags = Flags;
  P.Height = Item.Wysokosc;
  P.Angle = Item.Kat;
  P.Underline = Item.Podkreslenie ? 1 : 0;
  P.Leader = Item.Odnosnik ? 1 : 0;
  P.Justification = Item.Justyfikacja;
  if (Given(Flags, apSymbol)) {
    P.Symbol = SymbolManager().GetSymbolByName(Item.Symbol);
    // The symbol's name doubles as the text, which ApplyTextPresets sets together with the symbol.
    P.Text = Item.Symbol;
  } else {
    P.Text = Item.Tekst;
    P.Symbol = nullptr;
  }
}

// Symbols are dealt with first and take only height, angle and the symbol itself. Fields whose
// flag is not set keep the object's own values.
void ApplyTextPresets(const TTextPresets& P, TEGraphObj* Obj) {
  if (auto* symbol = dynamic_cast<TWysKatSymbol*>(Obj)) {
    if (Given(P.Flags, apWysokosc)) symbol->Height = P.Height;
    if (Given(P.Flags, apKat)) symbol->Angle = static_cast<float>(P.Angle * kDegree);
    if (Given(P.Flags, apSymbol)) {
      symbol->Text = P.Text;
      symbol->Symbol = const_cast<TSymbol*>(P.Symbol);
    }
    return;
  }
  auto* text = dynamic_cast<TNapis*>(Obj);
  if (text == nullptr) return;
  // Each field only on the classes that hold it.
  if (auto* high = dynamic_cast<TWysNapis*>(text)) {
    if (Given(P.Flags, apWysokosc)) high->Height = P.Height;
    if (Given(P.Flags, apPodkreslenie)) high->SetUnderline(P.Underline != 0);
    if (Given(P.Flags, apJustyfikacja)) high->SetJustyfikacja(P.Justification);
  }
  if (auto* angled = dynamic_cast<TWysKatNapis*>(text); angled != nullptr && Given(P.Flags, apKat))
    angled->Angle = static_cast<float>(P.Angle * kDegree);
  // NoReference has the opposite sense, so a Leader of 1 is stored as 0.
  if (auto* leader = dynamic_cast<TWysKatOdnNapisW*>(text); leader != nullptr && Given(P.Flags, apOdnosnik))
    leader->NoReference = P.Leader != 0 ? 0 : 1;
  if (Given(P.Flags, apTekst)) text->Text = P.Text;
}

// --- The external pointer's icon ---

bool UpdateExternalIcon(TExternalIcon& R, int Icon) {
  // True is returned only for a changed icon. The default cursor leaves the old hot spot in X and
  // Y.
  if (Icon == R.Icon) return false;
  R.Icon = Icon;
  if (Icon != platform::crDefault) {
    const platform::TCursorHotSpot hot = platform::CursorHotSpot(Icon);
    R.X = hot.x;
    R.Y = hot.y;
  }
  return true;
}

// --- The view's calls ---

void TTvView::SaveLayerOrder() {
  // The root of a view without a base is empty and unnamed: nothing to keep.
  if (!root_ || baseHandle_ == nullptr) return;
  // The walker's constructor creates the registry key, so the test for a base has to come before
  // it.
  TSaveWarstwyOrder(LayerOrderRegistry).Execute(*root_);
}

void TTvView::LoadLayerOrder() {
  if (!root_ || baseHandle_ == nullptr) return;
  TLoadWarstwyOrder(LayerOrderRegistry).Execute(*root_);
}

void TTvView::InvalidateLayerIndexes() {
  if (root_) TInvalidateIntIndexes(0xFFF03).Execute(*root_);
}
