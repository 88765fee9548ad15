// The view's point entry, the polygon marker's outline written as lines,
// the elements the plug-in containers hand over, and the pending operation:
// points keeping their height on a 3D sublayer, the outline in one undo
// step, refusals that add nothing, an outline whose sublayer fails midway
// leaving nothing behind, and the kind checks of the hand-over.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/layer_classes.h"
#include "common/scratch_folder.h"
#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/point.h"
#include "objects/saverecord.h"
#include "objects/libraries/styledcanvas.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latch.h"
#include "view/snap/latchdialog.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"

namespace {

class Operation : public TDeferredOperation {
public:
  void Run() override {}
};

class FakeDocument : public TViewDocumentI {
public:
  void PostDeferred(std::unique_ptr<TDeferredOperation> Op) override { posted.push_back(std::move(Op)); }
  std::vector<std::unique_ptr<TDeferredOperation>> posted;
};

class SurveyServices : public TViewServicesI {
public:
  std::uint32_t ActiveSurveyDocument() override { return 42; }
};

// A line sublayer outside any layer whose additions fail from the
// (FailAt + 1)-th on, as a full disk would make them fail.
class FailingLines : public TPodwarstwaLiniowa {
public:
  FailingLines(TRealCanvas* Canvas, int FailAt) : TPodwarstwaLiniowa(nullptr, nullptr, 0, Canvas), failAt_(FailAt) {}
  void AddObject(TEGraphObj* Obj) override {
    if (added_ == failAt_) throw EInOutError("Błąd zapisu", 28);
    TPodwarstwaLiniowa::AddObject(Obj);
    ++added_;
  }

private:
  int failAt_;
  int added_ = 0;
};

// A view of 200 x 100 pixels, one unit a pixel, with the line layer "LINIE"
// and the text layer "OPISY" (their sublayers 0 active) in the catalogue
// "Katalog"; the survey document 42; every modal window answered by the
// responder.
class PointCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch_ / "tolvika.ini"));
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = 200;
    cfg.RozmiarY = 100;
    RegisterLayerObjectClasses();
    SetLibraryErrorBox([](const std::string&) {});
    SetKrzyzErrorDisplay([this](const std::string& Text) { toolErrors_.push_back(Text); });
    KrzyzConf().Signal = false;
    KrzyzConf().SnapType = 0;
    SetViewServices(&services_);
    view_ = std::make_unique<TTvView>(&document_);
    view_->State |= TTvView::kExternalPointer;
    TWindowDim& d = *view_->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = 100;
    d.Y2 = 200;
    d.SetDeviceSize(200, 100);
    auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Katalog", nullptr, "", "", view_->GetCanvas());
    TKatalogWarstw* cat = catalogue.get();
    view_->Root()->AddChild(std::move(catalogue));
    lines_ = static_cast<TPodwarstwaLiniowa*>(AddLayer(*cat, "LINIE", 1)->Sublayer(0));
    texts_ = static_cast<TPodwarstwaTextowa*>(AddLayer(*cat, "OPISY", 0)->Sublayer(0));
    for (TPodwarstwa* s : {static_cast<TPodwarstwa*>(lines_), static_cast<TPodwarstwa*>(texts_)}) {
      s->MarkLoaded();
      s->SetVisible(true);
      s->SetFlag(kNodeDrawn);
    }
    view_->SetActivePodwarstwa(lines_);
    view_->SetActivePodwarstwa(texts_);
  }

  void TearDown() override {
    if (view_) view_->ResetKrzyz();
    for (const std::string& e : toolErrors_) ADD_FAILURE() << e;
    view_.reset();
    platform::PumpPostedMessages();
    responder_.reset();
    SetViewServices(nullptr);
    SetKrzyzErrorDisplay(nullptr);
    ReleaseLineManager();
    SetLibraryErrorBox(nullptr);
    UnregisterLayerObjectClasses();
    FreeGlobalnaKonfiguracja();
  }

  TWarstwa* AddLayer(TKatalogWarstw& Catalogue, const std::string& Name, std::uint32_t Kind) {
    TMainWarstwaHeader header;
    header.Kind = Kind;
    auto layer = std::make_unique<TWarstwa>(nullptr, nullptr, header, Name, view_->GetCanvas());
    layer->SetVisible(true);
    TWarstwa* p = layer.get();
    Catalogue.AddChild(std::move(layer));
    return p;
  }

  static int Count(TPodwarstwa* Sublayer) {
    return Sublayer->Objects() != nullptr ? Sublayer->Objects()->Count() : 0;
  }
  std::int32_t UndoCount() { return view_->GetUndoManager()->Count(); }
  static TRealPointsList Points(std::initializer_list<TRealPoint> List) {
    TRealPointsList points;
    for (const TRealPoint& p : List) points.Add(p);
    return points;
  }

  ScratchFolder scratch_;
  std::unique_ptr<platform::TScriptedResponder> responder_ =
      std::make_unique<platform::TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
  std::vector<std::string> toolErrors_;
  FakeDocument document_;
  SurveyServices services_;
  std::unique_ptr<TTvView> view_;
  TPodwarstwaLiniowa* lines_ = nullptr;
  TPodwarstwaTextowa* texts_ = nullptr;
};

// --- Point entry ---------------------------------------------------------------

TEST_F(PointCommandsTest, EnteredPointsGoToTheLineSublayerWithTheirHeight) {
  struct Case {
    const char* name;
    bool threeD;
  };
  const Case cases[] = {{"3D sublayer", true}, {"2D sublayer", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.threeD)
      lines_->SetFlag(kNode3D);
    else
      lines_->ClearFlag(kNode3D);
    const int before = Count(lines_);
    const std::int32_t undoBefore = UndoCount();
    view_->CmdEnterPoint();
    auto* tool = dynamic_cast<TLWskPunktKrzyz*>(view_->Krzyz());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Hint(), "Wprowadź punkt");
    EXPECT_EQ(tool->Status, 0u);
    // The three-coordinate entry only for a 3D sublayer.
    EXPECT_EQ((tool->Options & TLatchKrzyz::kDialog3d) != 0, c.threeD);
    EXPECT_EQ(dynamic_cast<TLatchDialog3d*>(tool->CreateDialog().get()) != nullptr, c.threeD);

    const TRealPoint at[] = {{30, 40}, {60, 150}};
    const float heights[] = {12.5f, 7.25f};
    for (int i = 0; i < 2; ++i) {
      tool->HandleMove(at[i]);
      // The height the snapping window or a snapped 3D object gives.
      tool->CurrentEntry().Z = heights[i];
      EXPECT_FALSE(tool->HandleClick(at[i])) << "the tool stays for the next point";
    }
    EXPECT_EQ(view_->Krzyz(), tool);
    ASSERT_EQ(Count(lines_), before + 2);
    ASSERT_EQ(UndoCount(), undoBefore + 2);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      auto* point = dynamic_cast<TPunkt*>(lines_->GetObjectAt(before + i));
      ASSERT_NE(point, nullptr);
      EXPECT_EQ(point->GetStartPoint(), at[i]);
      EXPECT_FLOAT_EQ(point->Position.Z, heights[i]);
      EXPECT_EQ(point->GetIdent(), 42u);
      auto* op = dynamic_cast<TUndoOperation*>(view_->GetUndoManager()->Operation(undoBefore + i));
      ASSERT_NE(op, nullptr);
      EXPECT_EQ(op->GetName(), "Dodanie");
      EXPECT_EQ(op->Kind, kUndoAdd);
      EXPECT_EQ(op->NewObject(), point);
      EXPECT_EQ(op->Sublayer(), lines_);
    }
    view_->ResetKrzyz();
  }
  // Undo takes the last point out again.
  const int stored = Count(lines_);
  view_->GetUndoManager()->Undo(1);
  EXPECT_EQ(Count(lines_), stored - 1);
}

TEST_F(PointCommandsTest, PointEntryWithoutTheLineSublayerAddsNothing) {
  view_->ReleaseActiveWarstwa(lines_);
  ASSERT_EQ(view_->ActiveLine, nullptr);
  TKrzyz* idle = view_->Krzyz();
  try {
    view_->CmdEnterPoint();
    ADD_FAILURE() << "no error";
  } catch (const ETvError& e) {
    EXPECT_STREQ(e.what(), "Brak aktywnej warstwy");
  }
  EXPECT_EQ(view_->Krzyz(), idle) << "nothing installed";

  // Released while the tool runs: the tool's own box, and the point counts
  // as used.
  view_->SetActivePodwarstwa(lines_);
  view_->CmdEnterPoint();
  TKrzyz* tool = view_->Krzyz();
  ASSERT_NE(tool, nullptr);
  view_->ActiveLine = nullptr;
  responder_->AnswerMessageBox(platform::IDOK);
  tool->HandleMove(TRealPoint{30, 40});
  tool->HandleClick(TRealPoint{30, 40});
  ASSERT_EQ(responder_->Shown().size(), 1u);
  EXPECT_EQ(responder_->Shown()[0].caption, "Blad");
  EXPECT_EQ(responder_->Shown()[0].text, "Brak aktywnej warstwy");
  EXPECT_EQ(Count(lines_), 0);
  EXPECT_EQ(UndoCount(), 0);
}

// --- The marker's outline -----------------------------------------------------

TEST_F(PointCommandsTest, FourMarkerPointsBecomeFourLinesInOneUndoStep) {
  const TRealPoint corners[] = {{10, 20}, {10, 120}, {60, 120}, {60, 20}};
  const int queued = view_->QueuedRedraws();
  view_->CmdSaveMarkerToLayer(Points({corners[0], corners[1], corners[2], corners[3]}));
  ASSERT_EQ(Count(lines_), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto* line = dynamic_cast<TDefSpecLinia*>(lines_->GetObjectAt(i));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetStartPoint(), corners[i]);
    // The last line closes the outline back to the first point.
    EXPECT_EQ(line->GetEndPoint(), corners[(i + 1) % 4]);
    EXPECT_EQ(line->GetIdent(), 42u);
  }
  EXPECT_EQ(view_->QueuedRedraws(), queued + 1);
  ASSERT_EQ(UndoCount(), 1);
  auto* group = dynamic_cast<TBlockUndoOperation*>(view_->GetUndoManager()->Operation(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetName(), "Zapis markera na warstwę");
  EXPECT_EQ(group->Count(), 4);
  // One undo takes all four away, one redo brings them back.
  view_->GetUndoManager()->Undo(1);
  EXPECT_EQ(Count(lines_), 0);
  view_->GetUndoManager()->Redo(1);
  EXPECT_EQ(Count(lines_), 4);
}

TEST_F(PointCommandsTest, MarkerOutlineIsRefusedWithoutSublayerOrEnoughPoints) {
  struct Case {
    const char* name;
    bool sublayer;
    int points;
    const char* error;
  };
  const Case cases[] = {
      {"no active line sublayer", false, 4, "Brak warstwy aktywnej"},
      {"no points", true, 0, "Obrys markera musi mieć co najmniej 3 punkty"},
      {"one point", true, 1, "Obrys markera musi mieć co najmniej 3 punkty"},
      {"two points", true, 2, "Obrys markera musi mieć co najmniej 3 punkty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sublayer)
      view_->SetActivePodwarstwa(lines_);
    else
      view_->ReleaseActiveWarstwa(lines_);
    TRealPointsList points;
    for (int i = 0; i < c.points; ++i) points.Add(TRealPoint{10.0 + i, 20.0 * i});
    try {
      view_->CmdSaveMarkerToLayer(points);
      ADD_FAILURE() << "no error";
    } catch (const ETvError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(Count(lines_), 0);
    EXPECT_EQ(UndoCount(), 0);
  }
}

TEST_F(PointCommandsTest, MarkerOutlineFailingMidwayLeavesNothingBehind) {
  // The sublayer takes two lines and fails at the third and at the closing
  // line.
  for (int failAt : {2, 3}) {
    SCOPED_TRACE(failAt);
    FailingLines failing(view_->GetCanvas(), failAt);
    view_->ActiveLine = &failing;
    EXPECT_THROW(view_->CmdSaveMarkerToLayer(Points({{10, 20}, {10, 120}, {60, 120}, {60, 20}})), EInOutError);
    view_->ActiveLine = nullptr;
    // The lines added before the failure were taken out again; the group
    // went without reaching the undo manager (and freed its lines: the
    // sanitizer would tell a leak).
    EXPECT_EQ(Count(&failing), 0);
    EXPECT_EQ(UndoCount(), 0);
  }
}

// --- Hand-over of save records ------------------------------------------------

TEST_F(PointCommandsTest, AddToWarstwaChecksTheSublayerAndItsKind) {
  ObjectSaveRecord line;
  TDefSpecLinia(TRealPoint{1, 2}, TRealPoint{3, 4}).SaveToRecord(line);
  line.SetByte(kRecSublayer, 2);
  ObjectSaveRecord text;
  text.SetByte(kRecSublayer, 1);

  struct Case {
    const char* name;
    bool activeText;
    TPodwarstwa* given;
    const ObjectSaveRecord* record;
    const char* error;
  };
  const Case cases[] = {
      {"text record without an active text sublayer", false, nullptr, &text,
       "TTvView.AddToWarstwa: Brak warstwy aktywnej"},
      {"line record given a text sublayer", true, texts_, &line, "TTvView.AddToWarstwa: Zły typ"},
      {"text record given a line sublayer", true, lines_, &text, "TTvView.AddToWarstwa: Zły typ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.activeText)
      view_->SetActivePodwarstwa(texts_);
    else
      view_->ReleaseActiveWarstwa(texts_);
    try {
      view_->AddToWarstwa(c.given, *c.record);
      ADD_FAILURE() << "no error";
    } catch (const EInternalError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(Count(lines_), 0);
    EXPECT_EQ(Count(texts_), 0);
  }

  // A line record without a sublayer goes to the active line sublayer as a
  // new element, with no undo.
  view_->AddToWarstwa(nullptr, line);
  ASSERT_EQ(Count(lines_), 1);
  TEGraphObj* added = lines_->GetObjectAt(0);
  EXPECT_EQ(added->GetStartPoint(), (TRealPoint{1, 2}));
  EXPECT_EQ(added->GetEndPoint(), (TRealPoint{3, 4}));
  EXPECT_EQ(added->GetIndex(), 0u);
  EXPECT_TRUE(lines_->HasFlag(kNodeChanged));
  EXPECT_EQ(UndoCount(), 0);
}

// --- The pending operation ------------------------------------------------------

TEST_F(PointCommandsTest, PendingOperationIsPostedOnceAndCleared) {
  view_->PostPendingOperation();
  EXPECT_TRUE(document_.posted.empty());
  auto pending = std::make_unique<Operation>();
  Operation* op = pending.get();
  view_->PendingOperation = std::move(pending);
  view_->PostPendingOperation();
  ASSERT_EQ(document_.posted.size(), 1u);
  EXPECT_EQ(document_.posted[0].get(), op);
  EXPECT_EQ(view_->PendingOperation, nullptr);
  view_->PostPendingOperation();
  EXPECT_EQ(document_.posted.size(), 1u);
}

}  // namespace
