// Plug-in layer nodes over a fake plug-in layer: the objects of the save
// records its searches answer, the node's state in the tree and the panel,
// its drawing on the view's canvas through the table of drawing calls, its
// searches, and a group of such layers.
#include "layers/tree/externallayer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "drawing/canvascfg.h"
#include "drawing/font_fixture.h"
#include "drawing/strokefont.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/fraction.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/point.h"
#include "objects/saverecord.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/libraries/symbollib.h"
#include "objects/kinds/texts.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/paint/gdiimage.h"
#include "common/scratch_folder.h"

namespace {

using platform::TBitmap;

// A plug-in's layer as a plug-in written in C++ makes it: the interface
// handed out leads back to the object. Counts its references and what it was
// asked.
struct FakePluginLayer {
  // The interface first, so that the plug-in finds itself from it.
  struct Handle {
    IExternalWarstwa Interface;
    FakePluginLayer* Owner;
  };
  // The handle stores this object's address, so a fake has to stay where it was built: in a copy,
  // Owner would still lead to the original and every count would land there. Tests therefore
  // declare fakes in place and pass only Interface() around.
  Handle handle{{&kTable}, this};
  IExternalWarstwa* Interface() { return &handle.Interface; }

  // Release only lowers this number and deletes nothing, because the test's scope owns the fake.
  // The count can thus still be read after a node is gone, but the fake must outlive each node
  // that holds its interface.
  std::uint32_t Refs = 1;  // the plug-in's own
  TvRealRect Extent{0, 0, 10, 10};
  std::uint32_t Colour = 0x0000FF;
  int Prepares = 0;
  int Draws = 0;
  int Searches = 0;
  std::function<void(const TvCanvasOutput&)> OnPrepare;
  std::function<void(const TvCanvasOutput&)> OnDraw;
  // The answer of both searches: a record, or none.
  bool Answers = false;
  std::array<unsigned char, TV_SAVE_RECORD_SIZE> Record{};
  TvSearchData Asked{};
  double AskedTolerance = 0;

  // The cast works because Interface is the first member of a plain struct and so shares its
  // address with the Handle. It is valid only for pointers obtained from Interface(); the table
  // functions all find their object this way.
  static FakePluginLayer& Of(IExternalWarstwa* Self) { return *reinterpret_cast<Handle*>(Self)->Owner; }

  // Follows the COM convention for an unsupported interface: the out pointer is set to null, the
  // error code is returned and no reference is added.
  static std::int32_t QueryInterface(IExternalWarstwa*, const void*, void** Object) {
    if (Object != nullptr) *Object = nullptr;
    return TV_E_NOINTERFACE;
  }
  static std::uint32_t AddRef(IExternalWarstwa* Self) { return ++Of(Self).Refs; }
  static std::uint32_t Release(IExternalWarstwa* Self) { return --Of(Self).Refs; }
  static void GetExtent(IExternalWarstwa* Self, TvRealRect* Extent) { *Extent = Of(Self).Extent; }
  static void PrepareCanvas(IExternalWarstwa* Self, const TvCanvasOutput* Canvas) {
    FakePluginLayer& f = Of(Self);
    ++f.Prepares;
    if (f.OnPrepare) f.OnPrepare(*Canvas);
  }
  static void Draw(IExternalWarstwa* Self, const TvCanvasOutput* Canvas) {
    FakePluginLayer& f = Of(Self);
    ++f.Draws;
    if (f.OnDraw) f.OnDraw(*Canvas);
  }
  // Both search slots of the table lead here, so Searches counts object searches and point
  // searches together. The question is stored before the answer is chosen, which lets a test
  // inspect it even when the answer is none. With 0 the caller's buffer is left untouched; with 1
  // it receives the full TV_SAVE_RECORD_SIZE bytes, so it must be at least that large.
  static std::int32_t Search(IExternalWarstwa* Self, TvRealPoint, double Tolerance, const TvSearchData* Data,
                             unsigned char* Record) {
    FakePluginLayer& f = Of(Self);
    ++f.Searches;
    f.Asked = *Data;
    f.AskedTolerance = Tolerance;
    if (!f.Answers) return 0;
    std::copy(f.Record.begin(), f.Record.end(), Record);
    return 1;
  }
  static std::uint32_t GetColor(IExternalWarstwa* Self) { return Of(Self).Colour; }

  static const IExternalWarstwaVtbl kTable;
};

// The entries are matched to the table by position, so their order is part of the binary interface
// and must follow the declaration of IExternalWarstwaVtbl. Search stands twice because the table
// has separate slots for the two kinds of search.
const IExternalWarstwaVtbl FakePluginLayer::kTable{&QueryInterface, &AddRef, &Release, &GetExtent, &PrepareCanvas,
                                             &Draw,           &Search, &Search,  &GetColor};

// The program's libraries for one test: the built-in line styles (no style
// file, its box kept quiet) and a one-glyph stroke font.
struct TestLibraries {
  // The quiet error box has to be in place before LineManager() is called, as that call is where
  // the lack of a style file could be reported. Both font files get the same font, whose only
  // glyph is an upright stroke for the letter I; that is why the drawing tests write "II".
  TestLibraries() {
    SetLibraryErrorBox([](const std::string&) {});
    FontSpec f;
    f.First = 'I';
    f.Glyphs = {{8, {{{4, 0}, {4, 10}}}}};
    folder.Put("litt.ch1", FontBytes(f));
    folder.Put("font.ch1", FontBytes(f));
    FontManager().SetFolder(folder.Path());
    LineManager();
  }
  // The body runs before the members are destroyed, so the font manager lets go of the folder
  // while the scratch folder still exists. The error box is restored only after both managers are
  // released, which keeps them quiet to the end.
  ~TestLibraries() {
    FontManager().SetFolder("");
    ReleaseSymbolManager();
    ReleaseLineManager();
    SetLibraryErrorBox(nullptr);
    FreeGlobalnaKonfiguracja();
  }
  ScratchFolder folder;
};

// A view canvas over a 200 x 200 bitmap on world (0, 0) - (100, 100), that
// counts the saves of the layer's state.
class TCountingCanvas : public TDefRealCanvas {
 public:
  using TDefRealCanvas::TDefRealCanvas;
  int Saves = 0;
  std::uint8_t ModeAtSave = 0;
  std::uint32_t ColourAtSave = 0;
  // The pen is read before the base class is called, so the recorded mode and colour are those in
  // force when the save was requested.
  void SaveCanvasState() override {
    ++Saves;
    ModeAtSave = Pen->Mode();
    ColourAtSave = Pen->Color();
    TDefRealCanvas::SaveCanvasState();
  }
};

// The canvas is built from the bitmap, the configuration and the dimensions, so it must stay
// declared after them; members are constructed in order of declaration and destroyed in reverse.
// World X points up and world Y to the right at two pixels per unit: world (10, 90) falls on
// column 2 * 90 = 180 and row 200 - 2 * 10 = 180.
struct ViewCanvas {
  ViewCanvas() {
    dims.SetWorldRect(TRealRect{0, 0, 100, 100});
    dims.SetDeviceSize(200, 200);
    konf.GetGroup(std::make_unique<TCanvasCfg>());
  }
  TWindowDim dims;
  TKonfiguracja konf;
  TBitmap bitmap{200, 200};
  TCountingCanvas canvas{&bitmap.Canvas(), konf, &dims};

  // Colour within two pixels of (X, Y).
  bool ColourNear(int X, int Y, std::uint32_t Colour) {
    // Checks a 5 x 5 square, which absorbs the rounding of curves to whole pixels. The mask drops
    // the top byte, so only the three colour bytes are compared.
    for (int y = Y - 2; y <= Y + 2; ++y)
      for (int x = X - 2; x <= X + 2; ++x)
        if ((bitmap.Pixel(x, y) & 0xFFFFFF) == Colour) return true;
    return false;
  }
  int PixelsOf(std::uint32_t Colour) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if ((bitmap.Pixel(x, y) & 0xFFFFFF) == Colour) ++n;
    return n;
  }
};

// A plug-in record: layer kind, kind byte, two points, style word.
ObjectSaveRecord LineRecord(std::uint8_t Layer, std::uint8_t Kind, TRealPoint A, TRealPoint B,
                            std::uint16_t Style = 0, double Radius = 0) {
  ObjectSaveRecord r;
  r.SetByte(kPluginRecLayerKind, Layer);
  r.SetKindByte(Kind);
  r.SetDouble(kRecP1X, A.X);
  r.SetDouble(kRecP1Y, A.Y);
  r.SetDouble(kRecP2X, B.X);
  r.SetDouble(kRecP2Y, B.Y);
  r.SetDouble(kRecRadius, Radius);
  r.SetStyleNumber(Style);
  return r;
}

ObjectSaveRecord TextRecord(std::uint8_t Kind, float Height, float Angle, std::uint8_t Flags,
                            const std::string& Text = "II") {
  ObjectSaveRecord r;
  r.SetByte(kPluginRecLayerKind, kPluginLayerText);
  r.SetKindByte(Kind);
  r.SetAnchor(TRealPoint{50, 50});
  r.SetText(Text);
  r.SetHeight(Height);
  r.SetAngle(Angle);
  r.SetTextFlags(Flags);
  return r;
}

std::unique_ptr<TEGraphObj> FromRecord(const ObjectSaveRecord& Rec) {
  // Hands over the bare bytes, the same form in which a plug-in's answer arrives, so the tests go
  // through the decoding and not through the record class.
  return TExternalWarstwa::ObjectFromRecord(Rec.Bytes().data());
}

std::string ClassOf(const TEGraphObj* Obj) {
  if (Obj == nullptr) return "none";
  // Applied to a reference, typeid gives the exact class of the object. A dynamic_cast would also
  // accept derived classes and could not show that the plain class was chosen and not a more
  // special one.
  const TEGraphObj& o = *Obj;
  if (typeid(o) == typeid(TPunkt)) return "TPunkt";
  if (typeid(o) == typeid(TLinia)) return "TLinia";
  if (typeid(o) == typeid(TLiniaSpecjalna)) return "TLiniaSpecjalna";
  if (typeid(o) == typeid(TLuk)) return "TLuk";
  if (typeid(o) == typeid(TLukSpecjalny)) return "TLukSpecjalny";
  if (typeid(o) == typeid(TOkrag)) return "TOkrag";
  if (typeid(o) == typeid(TOkragSpecjalny)) return "TOkragSpecjalny";
  if (typeid(o) == typeid(TNapisT)) return "TNapisT";
  if (typeid(o) == typeid(TWysNapis)) return "TWysNapis";
  if (typeid(o) == typeid(TWysKatNapis)) return "TWysKatNapis";
  if (typeid(o) == typeid(TWysKatOdnNapis)) return "TWysKatOdnNapis";
  if (typeid(o) == typeid(TLicznikMianownik)) return "TLicznikMianownik";
  if (typeid(o) == typeid(TGrSymbol)) return "TGrSymbol";
  if (typeid(o) == typeid(TWysKatSymbol)) return "TWysKatSymbol";
  return typeid(o).name();
}

// Nodes are locals of the test bodies, so they are destroyed before the fixture's fake and can
// still release their reference on it. The libraries are declared first and therefore go last.
class ExternalLayerTest : public ::testing::Test {
 protected:
  TestLibraries libraries;
  FakePluginLayer fake;
};

// --- Objects of the save records ---

TEST_F(ExternalLayerTest, RecordsGiveTheObjectsOfTheirLayerKindAndKindByte) {
  const TRealPoint a{10, 20};
  const TRealPoint b{30, 40};
  struct Case {
    const char* what;
    ObjectSaveRecord rec;
    const char* expected;
  };
  const Case cases[] = {
      {"line layer, kind 0, equal points", LineRecord(kPluginLayerLine, 0, a, a), "TPunkt"},
      {"line layer, kind 0, style word 0", LineRecord(kPluginLayerLine, 0, a, b), "TLinia"},
      {"line layer, kind 0, a style word", LineRecord(kPluginLayerLine, 0, a, b, 3), "TLiniaSpecjalna"},
      {"line layer, kind 0, thickness bits", LineRecord(kPluginLayerLine, 0x08, a, b), "TLiniaSpecjalna"},
      {"line layer, kind 1", LineRecord(kPluginLayerLine, 1, a, b, 0, 20), "TLuk"},
      {"line layer, kind 1, a style word", LineRecord(kPluginLayerLine, 1, a, b, 3, 20), "TLukSpecjalny"},
      {"line layer, kind 2", LineRecord(kPluginLayerLine, 2, a, TRealPoint{}, 0, 5), "TOkrag"},
      {"line layer, kind 2, thick", LineRecord(kPluginLayerLine, 0x12, a, TRealPoint{}, 0, 5), "TOkragSpecjalny"},
      {"line layer, kind 3", LineRecord(kPluginLayerLine, 3, a, b), "TPunkt"},
      {"line layer, kind 4", LineRecord(kPluginLayerLine, 4, a, b), "none"},
      {"line layer, kind 7", LineRecord(kPluginLayerLine, 7, a, b), "none"},
      {"another layer kind reads as a line", LineRecord(0, 0, a, b), "TLinia"},
      {"text layer, kind 5", TextRecord(5, 0, 0, 0), "none"},
      {"text layer, kind 2, an angle", TextRecord(2, 0, 0.5f, 0), "TWysKatNapis"},
      {"text layer, kind 2, a height", TextRecord(2, 2, 0, 0), "TWysNapis"},
      {"text layer, kind 0, a justification", TextRecord(0, 0, 0, 3), "TWysNapis"},
      {"text layer, kind 2, only high flag bits", TextRecord(2, 0, 0, 0x50), "TNapisT"},
      {"text layer, kind 1", TextRecord(1, 2, 0.5f, 7), "TWysKatOdnNapis"},
      {"text layer, kind 3", TextRecord(3, 0, 0, 0), "TWysKatOdnNapis"},
      {"text layer, kind 4, a height", TextRecord(4, 2, 0, 0, "X"), "TWysKatSymbol"},
      {"text layer, kind 4, an angle", TextRecord(4, 0, 1, 0, "X"), "TWysKatSymbol"},
      {"text layer, kind 4", TextRecord(4, 0, 0, 0, "X"), "TGrSymbol"},
      {"text layer, kind 16", TextRecord(16, 2, 0, 0), "TLicznikMianownik"},
      {"text layer, kind 19", TextRecord(19, 2, 0, 0), "TLicznikMianownik"},
      {"text layer, kind 20", TextRecord(20, 2, 0, 0), "none"},
  };
  // In the line layer the low three bits of the kind byte choose the shape and higher bits ask for
  // the special class: 0x12 is 0x10 + 2, a thick circle, and 0x08 is shape 0 with thickness. The
  // text layer treats 16 to 19 as fractions and 20 as nothing. There, text flags of 3 count as a
  // justification, while 0x50, whose low four bits are zero, leaves a plain text.
  for (const Case& c : cases) EXPECT_EQ(ClassOf(FromRecord(c.rec).get()), c.expected) << c.what;

  // The object takes the record's values.
  const std::unique_ptr<TEGraphObj> line = FromRecord(LineRecord(kPluginLayerLine, 0, a, b));
  EXPECT_EQ(line->GetStartPoint().X, 10);
  EXPECT_EQ(line->GetEndPoint().Y, 40);
  EXPECT_TRUE(line->IsUnowned());
  const std::unique_ptr<TEGraphObj> text = FromRecord(TextRecord(2, 2, 0, 0, "Działka"));
  // The cast to a reference throws std::bad_cast if the object is not a text, so a wrong class
  // fails the test here instead of being read as one. The Polish letters check that the text
  // survives its trip through the record's bytes.
  EXPECT_EQ(dynamic_cast<TNapis&>(*text).Text, "Działka");
}

TEST_F(ExternalLayerTest, DamagedRecordsGiveNoObject) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<std::pair<const char*, ObjectSaveRecord>> cases;
  cases.emplace_back("a point not a number", LineRecord(kPluginLayerLine, 0, {nan, 0}, {1, 1}));
  cases.emplace_back("an infinite second point", LineRecord(kPluginLayerLine, 0, {0, 0}, {1, inf}));
  // This value is finite, so a test for NaN and infinity alone would let it through; coordinates
  // must also lie within a range.
  cases.emplace_back("a coordinate beyond the Earth", LineRecord(kPluginLayerLine, 3, {1e9, 0}, {0, 0}));
  cases.emplace_back("an infinite radius", LineRecord(kPluginLayerLine, 2, {0, 0}, {0, 0}, 0, inf));
  ObjectSaveRecord height = LineRecord(kPluginLayerLine, 0, {0, 0}, {1, 1});
  height.SetSingle(kRecZ2, std::numeric_limits<float>::quiet_NaN());
  cases.emplace_back("a height not a number", height);
  ObjectSaveRecord longText = TextRecord(2, 2, 0, 0);
  // The first byte of the text field holds its length. It is overwritten directly to get 48, one
  // more than the longest allowed text, while the characters themselves stay as they were.
  longText.SetByte(kRecText, 48);
  cases.emplace_back("a text length above 47", longText);
  cases.emplace_back("an infinite text height", TextRecord(2, std::numeric_limits<float>::infinity(), 0, 0));
  cases.emplace_back("an angle not a number", TextRecord(2, 2, std::numeric_limits<float>::quiet_NaN(), 0));
  ObjectSaveRecord anchor = TextRecord(3, 2, 0, 0);
  anchor.SetDouble(kRecAnchorX, nan);
  cases.emplace_back("an anchor not a number", anchor);
  for (const auto& [what, rec] : cases) EXPECT_EQ(FromRecord(rec), nullptr) << what;
  // A missing record is treated like a damaged one: the answer is no object, not an exception.
  EXPECT_EQ(TExternalWarstwa::ObjectFromRecord(nullptr), nullptr);
}

// --- The node ---

TEST_F(ExternalLayerTest, TheNodeHoldsOneReferenceForItsLifeAndTakesThePluginsColourAndExtent) {
  fake.Extent = TvRealRect{30, 40, 10, 20};
  {
    TExternalWarstwa node(fake.Interface(), "Działki");
    // One reference is the plug-in's own and one is the node's. The block around the node ends its
    // life early, so that the count can be checked again after its destructor.
    EXPECT_EQ(fake.Refs, 2u);
    EXPECT_EQ(node.Interface(), fake.Interface());
    EXPECT_TRUE(node.HasInterface(fake.Interface()));
    EXPECT_FALSE(node.HasInterface(nullptr));
    EXPECT_EQ(node.GetColor(), 0x0000FFu);
    EXPECT_EQ(node.GetTypeMask(), 0x40u);
    // The plug-in's extent, its corners put in order.
    EXPECT_EQ(node.GetObszar(), (TRealRect{10, 20, 30, 40}));
    // One corner that is not a number makes the whole extent empty. As the same node gave a proper
    // rectangle a moment ago, this also shows that the extent is asked from the plug-in on each
    // call and not remembered.
    fake.Extent.Right = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(node.GetObszar(), TRealRect{});

    // The node already took this colour from the plug-in, so setting it again reports no change.
    // The next call sets a different one and reports true.
    EXPECT_FALSE(node.SetColor(0x0000FF));
    EXPECT_TRUE(node.SetColor(0x00FF00));
    EXPECT_EQ(node.GetColor(), 0x00FF00u);
  }
  EXPECT_EQ(fake.Refs, 1u);
  EXPECT_THROW(TExternalWarstwa(nullptr, "x"), EInternalError);
}

TEST_F(ExternalLayerTest, VisibilityShowsInTheImageAndReachesTheGroup) {
  TExternalGrupaWarstw group("Wtyczka");
  // A group starts loaded and visible, also without children.
  EXPECT_TRUE(group.HasFlag(kNodeLoaded));
  EXPECT_TRUE(group.IsVisible());
  EXPECT_TRUE(group.IsShown());
  EXPECT_EQ(group.GetImageIndex(), 27);

  auto owned = std::make_unique<TExternalWarstwa>(fake.Interface(), "a");
  // The plain pointer is taken before the move, since the unique_ptr is empty once the group owns
  // the node.
  TExternalWarstwa* node = owned.get();
  group.AddChild(std::move(owned));
  EXPECT_TRUE(node->IsVisible());
  EXPECT_TRUE(node->IsShown());
  EXPECT_EQ(node->GetImageIndex(), 25);
  EXPECT_EQ(group.GetTypeMask(), 0x40u);

  // A group with children takes its visibility from them: hiding the only child hides the group,
  // and showing the child brings the group back without any call on the group itself.
  node->SetVisible(false);
  EXPECT_FALSE(node->IsShown());
  EXPECT_EQ(node->GetImageIndex(), 26);
  EXPECT_FALSE(group.IsVisible());  // its only child is hidden
  EXPECT_FALSE(group.IsShown());
  node->SetVisible(true);
  EXPECT_TRUE(group.IsShown());
}

TEST_F(ExternalLayerTest, TheGroupFindsItsChildrenByInterface) {
  FakePluginLayer other;
  // All fakes share one function table, so this one can be told from the others only by the
  // address of its interface, which is what the lookup has to compare. Being declared before the
  // group, the fakes outlive the nodes that release them.
  FakePluginLayer stranger;
  TExternalGrupaWarstw group("Wtyczka");
  group.AddChild(std::make_unique<TExternalWarstwa>(fake.Interface(), "a"));
  group.AddChild(std::make_unique<TExternalWarstwa>(other.Interface(), "b"));
  ASSERT_NE(group.FindByInterface(other.Interface()), nullptr);
  EXPECT_EQ(group.FindByInterface(other.Interface())->Name, "b");
  EXPECT_EQ(group.FindByInterface(fake.Interface())->Name, "a");
  EXPECT_EQ(group.FindByInterface(stranger.Interface()), nullptr);
  EXPECT_EQ(group.FindByInterface(nullptr), nullptr);
}

TEST_F(ExternalLayerTest, TheLayerPanelShowsUnderscoresForAnEmptyName) {
  platform::TTreeView panel;
  // The plug-in's layer outlives the group whose node releases it.
  FakePluginLayer named;
  TExternalGrupaWarstw group("");
  group.AddChild(std::make_unique<TExternalWarstwa>(fake.Interface(), ""));
  group.AddChild(std::make_unique<TExternalWarstwa>(named.Interface(), "Punkty"));
  platform::TTreeNode* item = group.AddTreeNode(panel, nullptr);
  EXPECT_EQ(item->Text(), "___");
  ASSERT_EQ(item->Count(), 2);
  EXPECT_EQ(item->Item(0)->Text(), "___");
  EXPECT_EQ(item->Item(1)->Text(), "Punkty");
  EXPECT_EQ(item->Item(0)->ImageIndex(), 25);
  // The node is converted to its base class before the comparison, because a base part may have a
  // different address from the whole object and the tree item is expected to hold the base
  // pointer.
  EXPECT_EQ(item->Item(0)->Data(), static_cast<TWarstwaOgolna*>(group.FindByInterface(fake.Interface())));
  // The underscores exist only in the panel; the node's own name stays empty.
  EXPECT_EQ(group.FindByInterface(fake.Interface())->Name, "");
}

// --- Drawing ---

TEST_F(ExternalLayerTest, DrawingCallsReachTheViewsCanvasInMapUnits) {
  ViewCanvas view;
  TExternalWarstwa node(fake.Interface(), "a");
  std::uint8_t modeAtPrepare = 0;
  std::uint32_t colourAtPrepare = 0;
  // Looks at the view's pen from inside the plug-in's prepare call. What it sees was set by the
  // node beforehand, so a plug-in that picks no colour starts with the layer's colour.
  fake.OnPrepare = [&](const TvCanvasOutput&) {
    modeAtPrepare = view.canvas.Pen->Mode();
    colourAtPrepare = view.canvas.Pen->Color();
  };
  TvCanvasOutput seen{};
  std::array<std::int32_t, 2> corner{};
  fake.OnDraw = [&](const TvCanvasOutput& Out) {
    seen = Out;
    // The far world corner (100, 100) must give column 200 and row 0, which fixes both the scale
    // of 2 and the upward direction of world X.
    Out.WorldToDevice(Out.Canvas, 100, 100, &corner[0], &corner[1]);
    Out.SetPen(Out.Canvas, 0x00FF00, 0, 0);
    Out.MoveTo(Out.Canvas, 10, 10);
    Out.LineTo(Out.Canvas, 10, 90);   // a horizontal line near the bottom
    Out.Arc(Out.Canvas, 50, 50, 20, 0, 7);  // a full circle
    Out.SetPen(Out.Canvas, 0xFF0000, 0, 0);
    Out.Arc(Out.Canvas, 50, 50, 30, 0, std::numbers::pi / 2);  // from up to the right
    Out.TextOut(Out.Canvas, 80, 20, 10, 0, "II");
    // A null text must be accepted and draw nothing.
    Out.TextOut(Out.Canvas, 80, 20, 10, 0, nullptr);
    // A quarter turn reads down the screen.
    Out.SetPen(Out.Canvas, 0x800080, 0, 0);
    Out.TextOut(Out.Canvas, 20, 80, 10, std::numbers::pi / 2, "II");
  };
  node.Draw(view.canvas);
  // Pending lines have to be on the bitmap before any pixel is read.
  view.canvas.FlushLines();

  EXPECT_EQ(fake.Prepares, 1);
  EXPECT_EQ(fake.Draws, 1);
  EXPECT_EQ(modeAtPrepare, 4);
  EXPECT_EQ(colourAtPrepare, 0x0000FFu);
  EXPECT_EQ(view.canvas.Saves, 1);
  EXPECT_EQ((TRealRect{seen.Window.Left, seen.Window.Top, seen.Window.Right, seen.Window.Bottom}),
            (TRealRect{0, 0, 100, 100}));
  EXPECT_DOUBLE_EQ(seen.Scale, 2.0);
  EXPECT_EQ(corner, (std::array<std::int32_t, 2>{200, 0}));
  // The green line runs along device row 180 from x 20 to 180.
  EXPECT_EQ(view.bitmap.Pixel(100, 180) & 0xFFFFFF, 0x00FF00u);
  // The line gives about 160 pixels. The circle has a radius of 20 units, so 40 pixels, and a
  // one-pixel outline of that size takes some 226, which leaves room above the 200 asked for. Its
  // end angle of 7 exceeds a full turn of about 6.28.
  EXPECT_GT(view.PixelsOf(0x00FF00), 160 + 200);  // the line and the circle
  // The blue quarter: up (world X) is where it starts, right (world Y) where
  // it ends; the lower half of the circle stays empty.
  EXPECT_TRUE(view.ColourNear(100, 40, 0xFF0000));
  EXPECT_TRUE(view.ColourNear(160, 100, 0xFF0000));
  // Middle of the quarter: the centre is device (100, 100) and the radius 30 units, or 60 pixels.
  // At 45 degrees both offsets are 60 * 0.707 = 42, giving column 142 and row 58.
  EXPECT_TRUE(view.ColourNear(142, 58, 0xFF0000));
  EXPECT_FALSE(view.ColourNear(100, 160, 0xFF0000));
  EXPECT_FALSE(view.ColourNear(40, 100, 0xFF0000));
  // The text at device (40, 40) lies above and right of its lower-left
  // corner, 20 pixels high.
  int textPixels = 0;
  for (int y = 15; y < 42; ++y)
    for (int x = 38; x < 90; ++x)
      if ((view.bitmap.Pixel(x, y) & 0xFFFFFF) == 0xFF0000) ++textPixels;
  EXPECT_GT(textPixels, 0);
  // The turned text from device (160, 160) runs down, its letters standing
  // to the right.
  int below = 0;
  // The conditional picks which counter is raised. Row 160, where the text is anchored, counts as
  // above, so not even the anchor row may hold a pixel.
  int above = 0;
  for (int y = 100; y < 200; ++y)
    for (int x = 150; x < 200; ++x)
      if ((view.bitmap.Pixel(x, y) & 0xFFFFFF) == 0x800080) ++(y > 160 ? below : above);
  EXPECT_GT(below, 0);
  EXPECT_EQ(above, 0);
  EXPECT_FALSE(view.ColourNear(150, 170, 0x800080));
}

TEST_F(ExternalLayerTest, AHiddenLayerIsNeitherDrawnNorSearched) {
  ViewCanvas view;
  TExternalWarstwa node(fake.Interface(), "a");
  fake.Answers = true;
  // This line runs straight through the searched point, so only the hidden state can keep it from
  // being found. The same record gives a hit once the node is visible again.
  const ObjectSaveRecord rec = LineRecord(kPluginLayerLine, 0, {50, 0}, {50, 100});
  std::copy(rec.Bytes().begin(), rec.Bytes().end(), fake.Record.begin());
  node.SetVisible(false);

  node.Draw(view.canvas);
  TDoSearch search(TRealPoint{50, 50}, TRealPoint{1, 1});
  search.Check(node);
  TSearchHit hit;
  node.Search(search, hit);
  node.SearchPoint(search, hit);
  // None of the counters can be negative, so a sum of zero means that the plug-in was not called
  // at all, not even to prepare the canvas.
  EXPECT_EQ(fake.Prepares + fake.Draws + fake.Searches, 0);
  EXPECT_FALSE(search.Found());
  EXPECT_EQ(hit.Sublayer, nullptr);

  node.SetVisible(true);
  node.Draw(view.canvas);
  search.Check(node);
  EXPECT_EQ(fake.Draws, 1);
  EXPECT_EQ(fake.Searches, 1);
  EXPECT_TRUE(search.Found());
  search.ClearResult();
}

TEST_F(ExternalLayerTest, ATableKeptOrUsedElsewhereDrawsNothing) {
  ViewCanvas view;
  TExternalWarstwa node(fake.Interface(), "a");
  TvCanvasOutput kept{};
  std::atomic<bool> otherThreadDone{false};
  fake.OnDraw = [&](const TvCanvasOutput& Out) {
    kept = Out;
    Out.SetPen(Out.Canvas, 0x00FF00, 0, 0);
    // Another thread of the plug-in is not served.
    std::thread other([&] {
      Out.MoveTo(Out.Canvas, 0, 0);
      Out.LineTo(Out.Canvas, 100, 100);
      // The starting value 7 tells a refused call that writes zeros from one that leaves the
      // variables alone. A served call would give (100, 100) for this point.
      std::int32_t x = 7, y = 7;
      Out.WorldToDevice(Out.Canvas, 50, 50, &x, &y);
      otherThreadDone = x == 0 && y == 0;
    });
    // Joining inside the callback keeps the other thread's calls within the time the table is in
    // use, so they are refused for their thread and not because the draw has ended.
    other.join();
  };
  node.Draw(view.canvas);
  // After its call the table draws nothing either.
  kept.MoveTo(kept.Canvas, 0, 0);
  kept.LineTo(kept.Canvas, 100, 100);
  view.canvas.FlushLines();
  EXPECT_TRUE(otherThreadDone);
  EXPECT_EQ(view.PixelsOf(0x00FF00), 0);
}

TEST_F(ExternalLayerTest, AnAbortEndsThePluginsDrawingCallsAndIsRaisedWhenItReturns) {
  ViewCanvas view;
  TExternalWarstwa node(fake.Interface(), "a");
  bool returned = false;
  fake.OnDraw = [&](const TvCanvasOutput& Out) {
    Out.SetPen(Out.Canvas, 0x00FF00, 0, 0);
    // The abort must not leave LineTo as an exception, since it would then pass through the
    // plug-in's own code. It is held back until the plug-in returns and only then raised from the
    // node's Draw, which the flag at the end of the callback confirms.
    view.canvas.SetAbort(true);  // a new redraw starts
    Out.MoveTo(Out.Canvas, 0, 0);
    Out.LineTo(Out.Canvas, 100, 100);  // the abort is noticed here
    // With the canvas flag cleared, the next LineTo could draw again if only that flag were
    // consulted. The call stays without effect because the abort already noticed is remembered.
    view.canvas.SetAbort(false);
    Out.LineTo(Out.Canvas, 0, 100);  // and nothing more is drawn
    returned = true;
  };
  EXPECT_THROW(node.Draw(view.canvas), EAbortDraw);
  EXPECT_TRUE(returned);
  view.canvas.FlushLines();
  EXPECT_EQ(view.PixelsOf(0x00FF00), 0);
}

TEST_F(ExternalLayerTest, FreeingANodeWaitsForItsRunningDraw) {
  ViewCanvas view;
  auto node = std::make_unique<TExternalWarstwa>(fake.Interface(), "a");
  std::atomic<bool> inDraw{false};
  std::atomic<bool> release{false};
  std::atomic<bool> drawEnded{false};
  fake.OnDraw = [&](const TvCanvasOutput&) {
    inDraw = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  std::thread redraw([&] {
    node->Draw(view.canvas);
    drawEnded = true;
  });
  while (!inDraw) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::atomic<bool> freed{false};
  // Deletes through a plain pointer, leaving the unique_ptr unchanged while the redraw thread may
  // still use it. The unique_ptr must give up its pointer before the test ends, or the node would
  // be deleted twice.
  std::thread gui([&] {
    TExternalWarstwa* n = node.get();
    delete n;
    freed = true;
  });
  // Gives the delete time to reach its wait before the checks look for a node that has gone too
  // early.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(freed);
  EXPECT_EQ(fake.Refs, 2u);  // not released while the plug-in draws
  // Has to come before the joins: the draw waits for this flag and the delete waits for the draw,
  // so neither thread could finish without it.
  release = true;
  gui.join();
  redraw.join();
  node.release();  // freed by the thread above
  EXPECT_TRUE(drawEnded);
  EXPECT_TRUE(freed);
  EXPECT_EQ(fake.Refs, 1u);
}

// --- Searches ---

class ExternalSearchTest : public ExternalLayerTest {
 protected:
  // The answer stays in force for all later searches until the next call replaces the record, so a
  // test can change it between two searches on one node.
  void Answer(const ObjectSaveRecord& Rec) {
    fake.Answers = true;
    std::copy(Rec.Bytes().begin(), Rec.Bytes().end(), fake.Record.begin());
  }
  ViewCanvas view;
};

TEST_F(ExternalSearchTest, AnAnsweredObjectBecomesTheHitOfTheNodesSublayer) {
  TExternalGrupaWarstw group("Wtyczka");
  auto owned = std::make_unique<TExternalWarstwa>(fake.Interface(), "Granice");
  TExternalWarstwa* node = owned.get();
  group.AddChild(std::move(owned));
  // The line lies along world Y 52 and the search point has Y 50, hence the distance of 2. Of the
  // tolerance pair (3, 2) the plug-in receives the single value 3.
  Answer(LineRecord(kPluginLayerLine, 0, {0, 52}, {100, 52}));

  TDoSearch search(TRealPoint{50, 50}, TRealPoint{3, 2});
  // These parameters carry the view's scale, which is how the plug-in comes to be asked with a
  // scale of 2.
  search.DrawParams = view.canvas.CreateDrawParams();
  search.Check(group);
  ASSERT_TRUE(search.Found());
  EXPECT_EQ(ClassOf(search.Hit.Object), "TLinia");
  EXPECT_DOUBLE_EQ(search.Hit.Distance, 2.0);
  EXPECT_EQ(search.Hit.TypeMask, 0x40u);
  EXPECT_EQ(search.Hit.Sublayer, node->HitSublayer());
  EXPECT_EQ(TExternalWarstwa::OfHitSublayer(search.Hit.Sublayer), node);
  EXPECT_EQ(search.Hit.Sublayer->Name, "Granice");
  EXPECT_TRUE(search.Hit.Sublayer->IsReadOnly());
  // The sublayer stands for the node in a hit and does not contain the found object, so it knows
  // no index for it and refuses to take objects in.
  EXPECT_EQ(search.Hit.Sublayer->IndexOfObject(search.Hit.Object), -1);
  EXPECT_THROW(search.Hit.Sublayer->AddObject(nullptr), EInternalError);
  // What the plug-in was asked.
  EXPECT_EQ(fake.Asked.Point.X, 50);
  EXPECT_EQ(fake.Asked.Point.Y, 50);
  EXPECT_EQ(fake.AskedTolerance, 3);
  EXPECT_EQ(fake.Asked.Tolerance, 3);
  EXPECT_DOUBLE_EQ(fake.Asked.Scale, 2.0);
  search.ClearResult();
  EXPECT_EQ(TExternalWarstwa::OfHitSublayer(nullptr), nullptr);
}

TEST_F(ExternalSearchTest, RefusedOrUnmadeObjectsMakeNoHit) {
  TExternalWarstwa node(fake.Interface(), "a");
  // Layer kind 1 with kind 5: no object, no hit.
  Answer(TextRecord(5, 2, 0, 0));
  TDoSearch plain(TRealPoint{50, 50}, TRealPoint{1, 1});
  plain.Check(node);
  // The plug-in was asked and did answer; the hit is missing because its record could not be
  // turned into an object.
  EXPECT_EQ(fake.Searches, 1);
  EXPECT_FALSE(plain.Found());

  // The search refuses the class: the object goes at once.
  Answer(LineRecord(kPluginLayerLine, 0, {0, 50}, {100, 50}));
  // The mask lets every layer type through, so it is the class filter alone that turns the line
  // away.
  TTypSubSetSearch texts(TRealPoint{50, 50}, TRealPoint{1, 1}, 0xFFFFFFFF, ObjectClass<TNapis>());
  texts.Check(node);
  EXPECT_FALSE(texts.Found());

  // A list search keeps a copy of its own and makes no hit.
  TListSubSetSearch list(TRealPoint{50, 50}, TRealPoint{1, 1});
  list.Check(node);
  ASSERT_EQ(list.Found.size(), 1u);
  // The object is read after the search through the node has finished, so the list must hold
  // something that outlives that call.
  EXPECT_EQ(list.Found[0]->GetStartPoint().Y, 50);
  EXPECT_EQ(list.Hit.Sublayer, nullptr);
}

TEST_F(ExternalSearchTest, APointSearchTakesOnlyAnObjectWithAPointNearby) {
  TExternalWarstwa node(fake.Interface(), "a");
  // The plug-in names a line whose ends lie far from the point: no hit
  // (its distance would be -1 and outrank every real hit).
  Answer(LineRecord(kPluginLayerLine, 0, {0, 50}, {100, 50}));
  // The line passes through the searched point, yet its ends (0, 50) and (100, 50) are each 50
  // units away. A point search measures to the object's points, so the plug-in's word is not
  // enough and the node checks the answer itself.
  TPSearch far(TRealPoint{50, 50}, TRealPoint{1, 1});
  far.Check(node);
  EXPECT_EQ(fake.Searches, 1);
  EXPECT_FALSE(far.Found());

  // Now the start lies at X 50.5, half a unit from the searched point and within the tolerance of
  // 1, so the hit is kept with a distance of 0.5.
  Answer(LineRecord(kPluginLayerLine, 0, {50.5, 50}, {100, 50}));
  TPSearch near(TRealPoint{50, 50}, TRealPoint{1, 1});
  near.Check(node);
  ASSERT_TRUE(near.Found());
  EXPECT_DOUBLE_EQ(near.Hit.Distance, 0.5);
  near.ClearResult();
}

}  // namespace
