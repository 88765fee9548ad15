// The raster window "Rastry" of a cadastral view on the example set: made
// by the view's "Raster" command, its grid and command masks, adding rasters
// by file, by a point and by an area picked on the map (the window hidden
// meanwhile and shown again however the picking ends), the redraw only on
// "Odśwież" or closing, and saving with the catalogue "rastry.cnf" kept up
// to date, a failed write leaving the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cadastre/view/example_window.h"
#include "common/file_bytes.h"
#include "foundation/errors.h"
#include "foundation/geometry/extent.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/paths.h"
#include "platform/gui/app/responder.h"
#include "controls/edits/numedit.h"
#include "controls/toolbars/mymenu.h"
#include "platform/gui/controls/controls_std.h"
#include "rasters/common/tiledfiles.h"
#include "rasters/common/tiledkind.h"
#include "rasters/formats/rastercatalogue.h"
#include "rasters/install.h"
#include "rasters/layers/raster.h"
#include "rasters/layers/rasters.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/windows/rasterconvert.h"
#include "rasters/windows/rasterdescriptivewnd.h"
#include "rasters/windows/rasterwnd.h"
#include "rasters/windows/selrasterwnd.h"
#include "view/core/viewwalkers.h"
#include "view/tools/hinttools.h"
#include "view/tools/krzyz.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterwndtest {

using platform::TScriptedResponder;

// The bytes of the file the set's name Path stands for.
std::string ReadFileBytes(const std::string& Path) {
  // The name is resolved before reading, while WriteFileBytes below takes its path as it stands.
  // The string is built from a range, so zero bytes in a file are kept.
  const Bytes b = ReadBytes(platform::ResolvePath(Path));
  return std::string(b.begin(), b.end());
}
void WriteFileBytes(const std::string& Path, const std::string& Text) {
  WriteBytes(Path, Bytes(Text.begin(), Text.end()));
}

// OpenWindow fills document_, view_ and group_, and the tests work through them. A test that opens
// its own set must fill them itself, and one that closes its document must set document_ back to
// null, because TearDown closes whatever is still there.
class RasterWndTest : public TExampleFrame {
protected:
  void SetUp() override {
    SetUpFrame(false);
    InstallRasters();
  }
  void TearDown() override {
    if (document_ != nullptr) {
      // Changed rasters are let go without the question.
      TScriptedResponder responder([](const std::string&) {});
      // Up to four questions get a Yes. The callback above drops the responder's reports, so a
      // test that leaves fewer changed rasters does not fail here.
      for (int i = 0; i < 4; ++i) responder.AnswerMessageBox(platform::IDYES);
      Close(document_);
    }
    TearDownFrame();
    // The last folder is kept outside the fixture and would otherwise carry over into the next
    // test.
    LastRasterFolder().clear();
  }

  // The example set open, its raster window shown.
  TRasterWnd& OpenWindow() {
    // The checks here are EXPECT, since a gtest ASSERT can only stand in a function returning void
    // and this one returns a reference.
    document_ = OpenExample();
    EXPECT_NE(document_, nullptr);
    view_ = &ViewOf(*document_);
    view_->ShowRasterWnd();
    TRasterWnd* window = RasterWindowOf(*view_);
    EXPECT_NE(window, nullptr);
    group_ = GroupOf(*view_);
    return *window;
  }

  // Only the direct children of the root are searched. The result is null when the group's name is
  // not among them or the layer found is of another class.
  static TRasters* GroupOf(TNTvView& View) {
    TGrupaWarstw* root = View.Root();
    for (int i = 0; root != nullptr && i < root->GetCount(); ++i)
      if (root->GetItem(i)->Name == kRasterGroupName) return dynamic_cast<TRasters*>(root->GetItem(i));
    return nullptr;
  }

  // The catalogue entry whose path ends with Name (upper case).
  const TRasterConfig& Entry(const std::string& Name) const {
    // The comparison is exact, so Name has to be in upper case like the catalogue's paths. The
    // result refers into the group's own list; the tests copy the extent or use the path at once.
    // When nothing matches, the failure is recorded and the first entry returned, which needs a
    // catalogue that is not empty.
    for (const TRasterConfig& e : group_->Catalogue())
      if (e.Path.ends_with(Name)) return e;
    ADD_FAILURE() << Name;
    return group_->Catalogue().front();
  }

  // The two parts are joined without a separator, so the folder has to end with one.
  std::string CatalogueFile() const { return group_->RasterFolder() + rastercat::kCatalogueName; }

  // A point and a rectangle picked with the view's current tool.
  void PickPoint(double X, double Y) {
    // An ASSERT in a helper leaves only the helper; the calling test goes on. The move comes
    // before the click, as with a real mouse.
    ASSERT_NE(view_->Krzyz(), nullptr);
    view_->Krzyz()->HandleMove(TRealPoint{X, Y});
    view_->Krzyz()->HandleClick(TRealPoint{X, Y});
  }
  void PickRect(double X1, double Y1, double X2, double Y2) {
    ASSERT_NE(view_->Krzyz(), nullptr);
    view_->Krzyz()->HandleMove(TRealPoint{X1, Y1});
    view_->Krzyz()->HandleClick(TRealPoint{X1, Y1});
    // The second corner ends the picking. The tool is asked from the view again for every step
    // instead of being held in a pointer.
    view_->Krzyz()->HandleMove(TRealPoint{X2, Y2});
    view_->Krzyz()->HandleClick(TRealPoint{X2, Y2});
  }

  static bool Shown(TRasterWnd& W) { return static_cast<platform::TForm&>(W).Visible(); }

  // Null means there is no document for TearDown to close.
  TNMDIChild* document_ = nullptr;
  TNTvView* view_ = nullptr;
  TRasters* group_ = nullptr;
};

TEST_F(RasterWndTest, TheRasterButtonOpensOneWindowWithAnEmptyRowAndCommandsThatDoNothing) {
  TRasterWnd& w = OpenWindow();
  ASSERT_NE(group_, nullptr);
  EXPECT_EQ(w.Caption(), "Rastry");
  EXPECT_TRUE(Shown(w));
  view_->ShowRasterWnd();
  // A second command finds the window already open and makes no other.
  EXPECT_EQ(RasterWindowOf(*view_), &w);
  EXPECT_EQ(w.Viewer->Rows(0),
            (std::vector<std::string>{"Tytuł", "Widoczność", "Wyświetlanie", "Kolor", "Edytowany"}));
  // Row 0 holds the headings, and one blank row stays below it even without rasters. The number of
  // rows therefore does not tell the number of rasters.
  ASSERT_EQ(w.Viewer->RowCount(), 2);
  EXPECT_EQ(w.Viewer->Rows(1), (std::vector<std::string>{"", "", "", "", ""}));
  EXPECT_TRUE(w.AddByMouse->Enabled());
  EXPECT_TRUE(w.AddByWnd->Enabled());
  EXPECT_EQ(w.Add->Hint(), "Dodaj nowy raster poprzez podanie nazwy pliku");
  EXPECT_EQ(w.DrawBtn->Hint(), "Rysowanie na rastrze");
  // "OpenEdit" shows the second row of buttons and hides it again.
  const int height = w.Panel->Height();
  w.OpenEdit->Click();
  EXPECT_TRUE(w.OpenEdit->Down());
  // Opened, the panel reaches at least the bottom edge of Save. Closed again, it ends at or above
  // the button's top, so the second row of buttons lies outside it.
  EXPECT_GE(w.Panel->Height(), w.Save->Top() + w.Save->Height());
  w.OpenEdit->Click();
  EXPECT_FALSE(w.OpenEdit->Down());
  EXPECT_EQ(w.Panel->Height(), height);
  EXPECT_LE(w.Panel->Height(), w.Save->Top());

  // No raster: no window, no question, no change, no redraw.
  const std::string before = ReadFileBytes(CatalogueFile());
  // Counted after the window has opened, so that a redraw made by opening is not blamed on the
  // commands below.
  const int redraws = view_->FullRedraws();
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  // The handlers are called directly through member pointers, past the buttons and their enabled
  // state. Each must find out by itself that no raster is selected and return before it asks or
  // changes anything.
  for (auto click : {&TRasterWnd::DeleteClick, &TRasterWnd::VisibleClick, &TRasterWnd::ShowRasterClick,
                     &TRasterWnd::ColorClick, &TRasterWnd::InfoClick, &TRasterWnd::ViewClick,
                     &TRasterWnd::SaveClick, &TRasterWnd::ChangeDescrClick, &TRasterWnd::GenerClick,
                     &TRasterWnd::RotateClick, &TRasterWnd::SavePictureClick, &TRasterWnd::FitClick,
                     &TRasterWnd::AfiFitBtnClick, &TRasterWnd::MoveFitBtnClick, &TRasterWnd::OrtoFitClick,
                     &TRasterWnd::CutBtnClick, &TRasterWnd::DrawBtnClick})
    (w.*click)();
  // The tags cover the ones used with a raster further down: 0 to 3 for the effects, 1 and 4 for
  // the rotations.
  for (int tag = 0; tag <= 4; ++tag) {
    w.EffectsBtnClick(tag);
    w.RotateBtnClick(tag);
  }
  // These are the keys that act on the selected raster, such as 4 for removing and 5 for
  // visibility. Ctrl+2 and Ctrl+3 start a picking, which needs no raster, and are left out.
  for (const char key : {'4', '5', '6', '7', '8', '9'})
    w.Viewer->SendKey(static_cast<std::uint16_t>(key), platform::ssCtrl);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_FALSE(w.MapChanged);
  EXPECT_EQ(view_->FullRedraws(), redraws);
  EXPECT_EQ(ReadFileBytes(CatalogueFile()), before);
  EXPECT_EQ(group_->GetCount(), 0);
  EXPECT_TRUE(Shown(w));

  // Closed by Escape, the window is forgotten; the next command makes
  // another.
  w.Viewer->SendKey(platform::VK_ESCAPE);
  // The closing is completed through messages, so the queues are run before the view is asked for
  // its window.
  platform::Application().ProcessMessages();
  platform::PumpPostedMessages();
  EXPECT_EQ(RasterWindowOf(*view_), nullptr);
  view_->ShowRasterWnd();
  EXPECT_NE(RasterWindowOf(*view_), nullptr);
}

TEST_F(RasterWndTest, EachKindShowsItsRowAndDisablesTheButtonsOfItsMask) {
  TRasterWnd& w = OpenWindow();
  std::filesystem::create_directory("inne");
  WriteFileBytes("inne/paleta.tvn", tiledtest::ToString(tiledtest::PatternFile(40, 30, 16)));
  struct {
    const char* File;
    const char* Colour;  // the colour cell's text
    bool Painted;        // the cell painted in the raster's colour
    // A set bit switches its button off. 0x039D is 0x200 + 0x100 + 0x80 + 0x10 + 0x08 + 0x04 +
    // 0x01, so for teren.tvn only Color, AfiFitBtn and MoveFitBtn stay enabled. 0x03E0 switches
    // off the five buttons from AfiFitBtn to DrawBtn.
    std::uint16_t Mask;
  } cases[] = {
      {"rastry/arkusz.tvr", "", true, 0x03E0},   {"rastry/orto.tvn", "16M", false, 0x0001},
      {"rastry/teren.tvn", "256", false, 0x039D}, {"inne/paleta.tvn", "256", false, 0x0001},
      {nullptr, "", true, 0x0001},  // a two-colour tiled raster
  };
  const std::pair<platform::TSpeedButton*, std::uint16_t> buttons[] = {
      {w.ShowRaster, 0x0001}, {w.Color, 0x0002}, {w.Rotate, 0x0004}, {w.SavePicture, 0x0008},
      {w.Fit, 0x0010},        {w.AfiFitBtn, 0x0020}, {w.MoveFitBtn, 0x0040}, {w.OrtoFit, 0x0080},
      {w.CutBtn, 0x0100},     {w.DrawBtn, 0x0200}};
  // The group keeps its own order: a raster's row is its index + 1.
  const auto rowOf = [this](const TRasterBase* Raster) {
    for (int i = 0; i < group_->GetCount(); ++i)
      if (group_->GetRaster(i) == Raster) return i + 1;
    // Row 0 is the heading, so a raster missing from the group cannot be mistaken for one with a
    // row of its own.
    return 0;
  };
  int count = 0;
  // Two rasters with different masks are remembered for the switch between rows at the end.
  TRasterBase* sheet = nullptr;
  TRasterBase* terrain = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File != nullptr ? c.File : "mono");
    TRasterBase* raster = nullptr;
    if (c.File != nullptr) {
      w.AddRasterFile(c.File);
      ASSERT_EQ(group_->GetCount(), ++count);
      // Adding a file selects its row, so the new raster is found through the selection wherever
      // the group has put it.
      raster = group_->GetRaster(w.Viewer->Row() - 1);
      EXPECT_TRUE(platform::UpperCase(raster->FileName).ends_with(platform::UpperCase(c.File)));
    } else {
      auto made = std::make_unique<TMonoRaster>("mono.tvn", 0x0000FFu, SmallHeader(1, 32, 32), group_->Reader());
      // The plain pointer is taken before the group becomes the owner, as the unique_ptr is empty
      // after the move.
      raster = made.get();
      group_->AddRaster(std::move(made));
      ASSERT_EQ(group_->GetCount(), ++count);
      // The raster went straight into the group, past the window, so the grid has to be filled by
      // hand.
      w.FillGrid();
      // Another row is selected first, so that the second call is a real change of row even if the
      // cursor already stood there. For row 1 the detour goes through row 2, for the others
      // through row 1.
      w.Viewer->UserSelectCell(0, rowOf(raster) == 1 ? 2 : 1);
      w.Viewer->UserSelectCell(0, rowOf(raster));
    }
    // In the table above each of these two masks belongs to one file only, so it serves to
    // recognise the raster.
    if (c.Mask == 0x03E0) sheet = raster;
    if (c.Mask == 0x039D) terrain = raster;
    const int row = rowOf(raster);
    EXPECT_EQ(w.Viewer->Row(), row);
    EXPECT_EQ(w.Viewer->Rows(row), (std::vector<std::string>{raster->GetName(), "tak", "szybkie", c.Colour, "nie"}));
    EXPECT_EQ(w.Viewer->CellLook(TRasterWnd::kColColour, row).HasBrush, c.Painted);
    if (c.Painted) {
      EXPECT_EQ(w.Viewer->CellLook(TRasterWnd::kColColour, row).Brush,
                static_cast<platform::TColor>(raster->GetColor()));
    }
    for (const auto& [button, bit] : buttons)
      EXPECT_EQ(button->Enabled(), (c.Mask & bit) == 0) << button->Name();
  }
  // Selecting a row applies its raster's mask.
  w.Viewer->UserSelectCell(0, rowOf(terrain));
  // Rotate's bit 0x0004 is set in the terrain's mask and clear in the sheet's, so the button has
  // to change with the row. CutBtn's bit 0x0100 is set in both.
  EXPECT_FALSE(w.Rotate->Enabled());
  w.Viewer->UserSelectCell(0, rowOf(sheet));
  EXPECT_TRUE(w.Rotate->Enabled());
  EXPECT_FALSE(w.CutBtn->Enabled());
}

TEST_F(RasterWndTest, VisibilityAndDisplayModeRedrawOnlyOnRefreshOrClosing) {
  TRasterWnd& w = OpenWindow();
  w.AddRasterFile("rastry/arkusz.tvr");
  TRasterBase& raster = *group_->GetRaster(0);
  // Adding the raster may have redrawn the view, so the counting starts after it.
  const int redraws = view_->FullRedraws();
  w.Viewer->SendKey('5', platform::ssCtrl);
  EXPECT_FALSE(raster.IsVisible());
  EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColVisible, 1), "nie");
  w.ShowRasterClick();
  EXPECT_FALSE(raster.FastDisplay);
  EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColDisplay, 1), "precyzyjne");
  EXPECT_TRUE(w.MapChanged);
  // The commands only set MapChanged; drawing waits for RefreshClick, which draws once for both
  // changes and clears the flag.
  EXPECT_EQ(view_->FullRedraws(), redraws);
  w.RefreshClick();
  EXPECT_EQ(view_->FullRedraws(), redraws + 1);
  EXPECT_FALSE(w.MapChanged);
  // This change is left undrawn on purpose: closing the window below has to draw it, which makes
  // the second redraw.
  w.Viewer->SendKey('5', platform::ssCtrl);
  EXPECT_TRUE(raster.IsVisible());
  EXPECT_EQ(view_->FullRedraws(), redraws + 1);

  // A command's window lies above this one, which stays on top again after.
  EXPECT_TRUE(w.TopMost());
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  responder.AnswerForm(
      [&w](platform::TForm& Form) {
        EXPECT_FALSE(w.TopMost());
        Form.SetModalResult(platform::mrOk);
      },
      "Informacja o rastrze");
  w.Viewer->SendKey('8', platform::ssCtrl);
  // No answer is left over, so the information window did open and the check inside its callback
  // has run.
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_TRUE(w.TopMost());

  w.Close();
  EXPECT_EQ(view_->FullRedraws(), redraws + 2);
  // The closed window has to be gone before the next command, which must make a new one.
  platform::PumpPostedMessages();

  // A window with a change still to draw goes with its document.
  view_->ShowRasterWnd();
  ASSERT_NE(RasterWindowOf(*view_), nullptr);
  RasterWindowOf(*view_)->VisibleClick();
  // The flag is still set when the document closes, so the window goes away with a redraw pending.
  EXPECT_TRUE(RasterWindowOf(*view_)->MapChanged);
  Close(document_);
  // The document is closed already; without this TearDown would close it a second time.
  document_ = nullptr;
}

TEST_F(RasterWndTest, PickingAPointAddsTheCatalogueRasterThereAndShowsTheWindowAgain) {
  TRasterWnd& w = OpenWindow();
  const TExtent ortho = Entry("ORTO.TVN").Extent;
  const TExtent sheet = Entry("ARKUSZ.TVR").Extent;
  const TExtent terrain = Entry("TEREN.TVN").Extent;
  // A corner of the orthophoto that no other raster covers.
  TRealPoint corner{ortho.MaxX, ortho.MaxY};
  // These guard the test data: with only one raster at the corner no selection window opens. If
  // one did, the responder would have no answer for it.
  ASSERT_FALSE(ExtentContainsPoint(sheet, corner.X, corner.Y));
  ASSERT_FALSE(ExtentContainsPoint(terrain, corner.X, corner.Y));

  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  // On the border: covered.
  w.AddByMouseClick();
  EXPECT_FALSE(Shown(w));
  PickPoint(corner.X, corner.Y);
  EXPECT_TRUE(Shown(w));
  ASSERT_EQ(group_->GetCount(), 1);
  // Of the three rasters in the catalogue only the orthophoto shows "16M", so this cell tells
  // which one was loaded.
  EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColColour, 1), "16M");

  // Outside every extent: the message, nothing loaded.
  responder.AnswerMessageBox(platform::IDOK);
  w.Viewer->SendKey('2', platform::ssCtrl);
  EXPECT_FALSE(Shown(w));
  // Ten units past the orthophoto's far corner in both directions, where the catalogue has no
  // raster.
  PickPoint(ortho.MaxX + 10, ortho.MaxY + 10);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Dla tego punktu nie jest określony żaden raster");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags & platform::MB_ICONINFORMATION, platform::MB_ICONINFORMATION);
  EXPECT_EQ(group_->GetCount(), 1);
  EXPECT_TRUE(Shown(w));

  // The tool ended without a point: the window comes back all the same.
  w.AddByMouseClick();
  EXPECT_FALSE(Shown(w));
  // Resetting ends the tool before any click, so the window must be shown again by the end of the
  // tool and not by a picked point.
  view_->ResetKrzyz();
  EXPECT_TRUE(Shown(w));

  // An area: every catalogue raster overlapping it, the window back.
  w.Viewer->SendKey('3', platform::ssCtrl);
  EXPECT_FALSE(Shown(w));
  // The rectangle is one unit wide and lies wholly inside the sheet, near its lowest corner.
  // Overlapping is enough; a raster need not fit into the area. The group grows from one raster to
  // three.
  PickRect(sheet.MinX + 1, sheet.MinY + 1, sheet.MinX + 2, sheet.MinY + 2);
  EXPECT_TRUE(Shown(w));
  EXPECT_EQ(group_->GetCount(), 3);
  w.AddByWndClick();
  view_->ResetKrzyz();
  EXPECT_TRUE(Shown(w));
}

TEST_F(RasterWndTest, WithoutACatalogueTheCatalogueButtonsAreOffAndSavingWritesNoCatalogue) {
  const std::string folder = scratch_ / "bez";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file("rastry/arkusz.tvr", folder + "/arkusz.tvr");
  // The set's raster folder holds the sheet alone, with no "rastry.cnf" beside it.
  WriteSet("Bez", {{"Rastry", folder}});
  document_ = Open("Bez");
  ASSERT_NE(document_, nullptr);
  view_ = &ViewOf(*document_);
  view_->ShowRasterWnd();
  // OpenWindow would open the example set, so the fixture's pointers are filled here by hand, and
  // TearDown then closes this document.
  TRasterWnd& w = *RasterWindowOf(*view_);
  group_ = GroupOf(*view_);
  EXPECT_FALSE(group_->HasCatalogue());
  EXPECT_FALSE(w.AddByMouse->Enabled());
  EXPECT_FALSE(w.AddByWnd->Enabled());
  // The handler is called although its button is off, and it has to return before it hides the
  // window, as no tool would ever bring it back.
  w.AddByMouseClick();
  EXPECT_TRUE(Shown(w));

  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  responder.AnswerFileName(folder + "/arkusz.tvr");
  w.AddClick();
  ASSERT_EQ(group_->GetCount(), 1);
  // The folder of the chosen file is remembered without a separator at its end.
  EXPECT_EQ(LastRasterFolder(), folder);
  // A raster marked as changed is saved without the question whether to save it at all, so only
  // the file name needs an answer.
  group_->GetRaster(0)->Changed = true;
  responder.AnswerFileName(folder + "/kopia.tvr");
  w.SaveClick();
  EXPECT_TRUE(std::filesystem::exists(folder + "/kopia.tvr"));
  // An iterator equal to a default one would mean an empty folder.
  EXPECT_EQ(std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator(), false);
  EXPECT_FALSE(std::filesystem::exists(folder + "/rastry.cnf"));
  // Saving clears the mark of change, and the grid follows.
  EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColEdited, 1), "nie");
}

TEST_F(RasterWndTest, SavingRewritesTheListedLineInOrderOrAppendsANewOne) {
  TRasterWnd& w = OpenWindow();
  // The lines are read in a lambda so that the vector can be const. Its size is asserted
  // afterwards, because an ASSERT cannot stand in a lambda that returns a value.
  const std::vector<rastercat::TCatalogueLine> before = [&] {
    std::vector<rastercat::TCatalogueLine> lines;
    EXPECT_TRUE(rastercat::ReadCatalogueFile(CatalogueFile(), lines));
    return lines;
  }();
  ASSERT_EQ(before.size(), 3u);
  // Opened in upper case, listed in lower case with '\'.
  w.AddRasterFile("RASTRY/ARKUSZ.TVR");
  ASSERT_EQ(group_->GetCount(), 1);
  // Writing to the header directly moves the sheet but does not set Changed. The new rectangle
  // must reach the catalogue, yet SaveClick still takes the raster as unchanged and asks first.
  auto& sheet = dynamic_cast<TModRaster&>(*group_->GetRaster(0));
  sheet.Header().PlaceY1 -= 50;
  sheet.Header().PlaceX2 += 25;

  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  // Unchanged: asked first; No saves nothing.
  responder.AnswerMessageBox(platform::IDNO);
  w.SaveClick();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "W rastrze nie dokonano żadnych zmian. Na pewno chcesz go zapisać ?");
  responder.AnswerMessageBox(platform::IDYES);
  // The answers are queued in the order of the questions: first the confirmation, then the file
  // name. The sheet's own name is given, so its listed line is rewritten.
  responder.AnswerFileName(sheet.FileName);
  w.SaveClick();
  std::vector<rastercat::TCatalogueLine> after;
  ASSERT_TRUE(rastercat::ReadCatalogueFile(CatalogueFile(), after));
  ASSERT_EQ(after.size(), 3u);
  const TRealRect r = sheet.GetObszar();
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    // A rewrite puts the paths of all lines in upper case but keeps their order; apart from the
    // sheet's, the coordinates stay as they were.
    EXPECT_EQ(after[i].Path, platform::UpperCase(before[i].Path));
    if (after[i].Path.ends_with("ARKUSZ.TVR")) {
      // The two are compared as formatted text, because numbers read back from the file need not
      // equal the raster's own to the last digit.
      EXPECT_EQ(rastercat::FormatCatalogueLine(after[i]),
                rastercat::FormatCatalogueLine({r.Left, r.Top, r.Right, r.Bottom, after[i].Path}));
    } else {
      EXPECT_EQ(after[i], (rastercat::TCatalogueLine{before[i].X1, before[i].Y1, before[i].X2, before[i].Y2,
                                                     after[i].Path}));
    }
  }
  EXPECT_EQ(group_->Catalogue().size(), 3u);

  // A new name: one line appended, with the full path upper-cased.
  const std::string bytes = ReadFileBytes(CatalogueFile());
  // This name is not in the catalogue, so saving takes the other way and appends.
  const std::string copy = group_->RasterFolder() + "kopia.tvr";
  responder.AnswerMessageBox(platform::IDYES);
  responder.AnswerFileName(copy);
  w.SaveClick();
  const std::string appended = ReadFileBytes(CatalogueFile());
  // The old contents must come back byte for byte as the beginning of the file: appending leaves
  // the existing lines untouched. What follows is exactly one line with its line end.
  ASSERT_TRUE(appended.starts_with(bytes));
  EXPECT_EQ(appended.substr(bytes.size()),
            rastercat::FormatCatalogueLine({r.Left, r.Top, r.Right, r.Bottom, platform::UpperCase(copy)}) + "\r\n");
  // The list in memory gains the same entry, so the new raster can be found without reading the
  // file again.
  ASSERT_EQ(group_->Catalogue().size(), 4u);
  EXPECT_EQ(group_->Catalogue().back().Path, platform::UpperCase(copy));
}

TEST_F(RasterWndTest, AFailedCatalogueWriteKeepsTheOldFileAndReportsTheError) {
  TRasterWnd& w = OpenWindow();
  w.AddRasterFile("rastry/arkusz.tvr");
  TRasterBase& sheet = *group_->GetRaster(0);
  const std::string before = ReadFileBytes(CatalogueFile());
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });

  struct {
    const char* Name;
    platform::FaultOp Op;
    // The sheet's own name is listed and leads to a rewrite, which can fail while writing or while
    // the new file replaces the old one. "nowy.tvr" is not listed, so the third case fails while
    // appending.
    std::string File;  // saved under
  } cases[] = {{"rewrite", platform::FaultOp::Write, sheet.FileName},
               {"rewrite's replacement", platform::FaultOp::Rename, sheet.FileName},
               {"append", platform::FaultOp::Write, group_->RasterFolder() + "nowy.tvr"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The raster itself is saved in every pass, which clears the mark. Without setting it again
    // the next pass would meet the question about an unchanged raster, for which no answer is
    // queued.
    sheet.Changed = true;
    responder.AnswerFileName(c.File);
    {
      // The raster is written first; the catalogue's write fails.
      platform::FaultScope fault({.Op = c.Op, .Nth = 1, .PathContains = "cnf"});
      // The fault hits the first such operation on a path containing "cnf", so the raster's own
      // file is written normally and only the catalogue fails.
      EXPECT_THROW(w.SaveClick(), EInOutError);
    }
    EXPECT_EQ(ReadFileBytes(CatalogueFile()), before);
    // The raster had reached its file before the error, so it no longer counts as changed even
    // though SaveClick threw.
    EXPECT_FALSE(sheet.Changed);
    EXPECT_TRUE(std::filesystem::exists(platform::ResolvePath(c.File)));
  }
  // Nothing of the temporary file is left.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(platform::ResolvePath(group_->RasterFolder())))
    files += e.path().filename().string().find("cnf") != std::string::npos ? 1 : 0;
  // The catalogue itself is the one file counted; a second name with "cnf" would be a leftover of
  // the failed writes.
  EXPECT_EQ(files, 1);
}

TEST_F(RasterWndTest, SeveralCatalogueRastersAtAPointAreChosenInTheSelectionWindow) {
  TRasterWnd& w = OpenWindow();
  const TExtent sheet = Entry("ARKUSZ.TVR").Extent;
  const double x = (sheet.MinX + sheet.MaxX) / 2, y = (sheet.MinY + sheet.MaxY) / 2;
  // With the terrain away from the sheet's centre, just two rasters cover the point: the sheet and
  // the orthophoto.
  ASSERT_FALSE(ExtentContainsPoint(Entry("TEREN.TVN").Extent, x, y));
  std::vector<std::string> titles;
  // The expected titles are read from the files named in the catalogue, in the order in which the
  // window has to list them.
  for (const char* name : {"ARKUSZ.TVR", "ORTO.TVN"}) {
    rastercat::TRasterSummary summary;
    ASSERT_TRUE(TRasters::ReadRasterExtent(Entry(name).Path, summary));
    titles.push_back(summary.Title);
  }

  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  // Cancel loads nothing; the window comes back.
  responder.AnswerForm(
      [&titles](platform::TForm& Form) {
        auto& list = dynamic_cast<TSelRasterWnd&>(Form);
        EXPECT_EQ(list.List->Items().Count(), 2);
        // The extra limit of 2 keeps the index inside titles if the list is longer, since the
        // count check above does not stop the callback.
        for (int i = 0; i < list.List->Items().Count() && i < 2; ++i)
          EXPECT_EQ(list.List->Items()[i], titles[static_cast<std::size_t>(i)]);
        // The first line is selected beforehand, so OK without a choice takes the first raster.
        EXPECT_EQ(list.List->ItemIndex(), 0);
        Form.SetModalResult(platform::mrCancel);
      },
      "Odnalezione rastry");
  w.AddByMouseClick();
  PickPoint(x, y);
  EXPECT_EQ(group_->GetCount(), 0);
  EXPECT_TRUE(Shown(w));
  // The second line chosen: the orthophoto.
  responder.AnswerForm(
      [](platform::TForm& Form) {
        // The lines count from 0, so 1 is the orthophoto; its "16M" in the grid confirms the
        // choice below.
        dynamic_cast<TSelRasterWnd&>(Form).List->SetItemIndex(1);
        Form.SetModalResult(platform::mrOk);
      },
      "Odnalezione rastry");
  w.AddByMouseClick();
  PickPoint(x, y);
  ASSERT_EQ(group_->GetCount(), 1);
  EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColColour, 1), "16M");
  EXPECT_TRUE(Shown(w));
}

TEST_F(RasterWndTest, RotationsMarkTheRasterAndForgetThePickedPixels) {
  TRasterWnd& w = OpenWindow();
  w.AddRasterFile("rastry/arkusz.tvr");
  TRasterBase& sheet = *group_->GetRaster(0);
  // The panel opens at its button.
  w.RotateClick();
  // The menu gets a host form when it opens. It is closed again because the rotations below are
  // called by tag, without a click in the panel.
  ASSERT_NE(w.RotateMenu->HostForm(), nullptr);
  w.RotateMenu->CloseMenu();
  for (const int tag : {1, 4}) {
    SCOPED_TRACE(tag);
    sheet.Changed = false;
    // The count and the pointed flag are given values first, so that the reset can be seen. The
    // fit point itself stays in the list and keeps its place; only its picked pixel is forgotten,
    // because the rotation has moved the pixels under it.
    w.PickedCorners = 5;
    w.FitPoints.clear();
    w.FitPoints.push_back(std::make_unique<TPointFit>("1", 10, 20, 0));
    w.FitPoints.back()->Pointed = true;
    w.RotateBtnClick(tag);
    EXPECT_TRUE(sheet.Changed);
    EXPECT_EQ(w.PickedCorners, 0);
    EXPECT_FALSE(w.FitPoints.back()->Pointed);
    EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColEdited, 1), "tak");
    EXPECT_TRUE(w.MapChanged);
  }
}

TEST_F(RasterWndTest, TheEffectsOfATrueColourRasterHideTheWindowUntilTheyEnd) {
  TRasterWnd& w = OpenWindow();
  w.AddRasterFile("rastry/orto.tvn");
  TRasterBase& ortho = *group_->GetRaster(0);
  // The fake is not handed to the window; it answers in place of the real effect windows for as
  // long as it lives.
  TFakeRasterForms forms;
  w.ColorClick();
  ASSERT_NE(w.ColorMenu->HostForm(), nullptr);
  w.ColorMenu->CloseMenu();
  // Tags 0 to 2 open an effect window, and its answer decides whether the raster counts as
  // changed. Tag 3 opens none and changes the raster at once, so its Answer of false plays no
  // part.
  struct {
    int Tag;
    bool Answer;
    bool Changed;
  } cases[] = {{1, true, true}, {2, false, false}, {0, true, true}, {3, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tag);
    ortho.Changed = false;
    // The grid is filled again after the mark is cleared, so that a "tak" left from the pass
    // before cannot pass for a new one.
    w.FillGrid();
    forms.Answer = c.Answer;
    forms.EffectKinds.clear();
    w.EffectsBtnClick(c.Tag);
    EXPECT_EQ(forms.EffectKinds, c.Tag < 3 ? std::vector<std::int32_t>{c.Tag} : std::vector<std::int32_t>{});
    EXPECT_EQ(ortho.Changed, c.Changed);
    EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColEdited, 1), c.Changed ? "tak" : "nie");
    EXPECT_TRUE(Shown(w));
  }
}

// The descriptive description window answered OK.
class TDescribingForms : public TFakeRasterForms {
public:
  // The palettes and the raster are accepted as they are; the other forms keep the answers of the
  // base class.
  bool DescriptiveDescription(TDescriptivePalettes&, TDescriptiveRaster&) override { return true; }
};

TEST_F(RasterWndTest, ADescriptiveRasterFromATerrainFile) {
  TRasterWnd& w = OpenWindow();
  TDescribingForms forms;
  // What counts is the line above "**": the first file has no "Typ", the second a type that is
  // refused, the third one that is accepted.
  WriteFileBytes("bez_typu.ofd", "x=1\r\n**\r\n0 0 10 10 5\r\n");
  WriteFileBytes("zly_typ.ofd", "Typ=9\r\n**\r\n0 0 10 10 5\r\n");
  WriteFileBytes("teren3.ofd", "Typ=3\r\n**\r\n0 0 20 20 105\r\n");
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  // File is copied into the inner callback, because that runs later, when the window opens and
  // this lambda has already returned.
  const auto answer = [&responder](const std::string& File) {
    responder.AnswerForm(
        [File](platform::TForm& Form) {
          auto& d = dynamic_cast<TRasterDescriptiveWnd&>(Form);
          d.FileZ->SetChecked(true);
          d.LandFile->SetText(File);
          d.RX1->SetValue(0);
          d.RY1->SetValue(0);
          d.RX2->SetValue(20);
          d.RY2->SetValue(20);
          Form.SetModalResult(platform::mrOk);
        },
        "Tworzenie rastra opisowego");
  };
  answer("");
  responder.AnswerMessageBox(platform::IDOK);
  w.CreateDescrRasterClick();
  // The responder lists forms as well as messages, so the creation window is entry 0 and the
  // message entry 1.
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Nie podano nazwy pliku z opisem terenu");
  for (const auto& [file, error] : {std::pair{"bez_typu.ofd", "Nie określono typu pliku z opisem terenu"},
                                    std::pair{"zly_typ.ofd", "Podano błędny typ pliku z opisem terenu"}}) {
    answer(file);
    // The text of the error is checked too, so the call stands in a try block. The line after it
    // is reached only when nothing was thrown.
    try {
      w.CreateDescrRasterClick();
      ADD_FAILURE() << file;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), error);
    }
  }
  // The three refused attempts have added no raster and left no redraw to do.
  EXPECT_EQ(group_->GetCount(), 0);
  EXPECT_FALSE(w.MapChanged);

  answer("teren3.ofd");
  w.CreateDescrRasterClick();
  ASSERT_EQ(group_->GetCount(), 1);
  EXPECT_EQ(w.Viewer->Row(), 1);
  EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColColour, 1), "256");
  // "256" alone would also fit a palette raster, which keeps Rotate enabled. The button being off
  // tells that the new raster is treated like "teren.tvn".
  EXPECT_FALSE(w.Rotate->Enabled());
  EXPECT_TRUE(w.MapChanged);
}

TEST_F(RasterWndTest, AGraphicFileConvertedIntoANewAndAnOldRaster) {
  TRasterWnd& w = OpenWindow();
  TFakeRasterForms forms;
  // Both hooks accept at once with the values they are given, so the conversion goes on without
  // those windows.
  forms.OnNew = [](std::int32_t&) { return true; };
  forms.OnColor = [](TColorGeneralizationState&) { return true; };
  TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  const auto answer = [&responder](int Kind) {
    responder.AnswerForm(
        [Kind](platform::TForm& Form) {
          auto& d = dynamic_cast<TRasterConvert&>(Form);
          d.InFile->SetText(platform::ResolvePath("rastry/skan.png"));
          d.FromFile->SetChecked(Kind == kConvertToOld);
          // The conversion kind serves directly as the index in the list of raster types.
          d.RasterType->SetItemIndex(Kind);
          Form.SetModalResult(platform::mrOk);
        },
        "Konwersja do formatu rastra");
  };
  // Cancel makes nothing.
  responder.AnswerCancel();
  w.CreateRasterClick();
  EXPECT_EQ(group_->GetCount(), 0);
  for (const int kind : {kConvertToNew, kConvertToOld}) {
    SCOPED_TRACE(kind);
    answer(kind);
    // The old raster asks its generalization level; both kinds their
    // description.
    if (kind == kConvertToOld) responder.AnswerForm(platform::mrOk);
    responder.AnswerForm(platform::mrOk);
    // The pass before left the flag set, so it is cleared to show that this conversion sets it.
    w.MapChanged = false;
    w.CreateRasterClick();
    // The new raster is the selected one, whatever row the group gives it.
    TRasterBase* made = w.Selected();
    ASSERT_NE(made, nullptr);
    if (kind == kConvertToNew)
      EXPECT_NE(dynamic_cast<TMonoRaster*>(made), nullptr);
    else
      EXPECT_NE(dynamic_cast<TModRaster*>(made), nullptr);
    EXPECT_TRUE(made->Changed);
    EXPECT_EQ(w.Viewer->Cells(TRasterWnd::kColEdited, w.Viewer->Row()), "tak");
    EXPECT_TRUE(w.MapChanged);
  }
  EXPECT_EQ(group_->GetCount(), 2);
}

TEST_F(RasterWndTest, RemovingTheTargetRasterEndsTheMapCommandOnIt) {
  TRasterWnd& w = OpenWindow();
  w.AddRasterFile("rastry/arkusz.tvr");
  w.AddRasterFile("rastry/orto.tvn");
  ASSERT_EQ(group_->GetCount(), 2);
  // Another raster goes: the command goes on.
  TRasterBase* target = group_->GetRaster(0);
  // The target and the tool are set by hand, as they would stand while a map command works on this
  // raster.
  w.Target = target;
  TKrzyz* tool = view_->StartRectKrzyz(0, [](TKrzyz*) { return false; }, "narzędzie");
  // The target has index 0 and so row 1; row 2 is the other raster, whichever file it came from.
  w.Viewer->UserSelectCell(0, 2);
  w.Viewer->SendKey('4', platform::ssCtrl);
  ASSERT_EQ(group_->GetCount(), 1);
  EXPECT_EQ(w.Target, target);
  // The same pointer shows that the tool was left running and not started anew.
  EXPECT_EQ(view_->Krzyz(), tool);
  EXPECT_TRUE(w.MapChanged);
  // The target goes: the view's tool is reset, the target forgotten, the
  // grid keeps one empty row.
  w.DeleteClick();
  // After the first removal the remaining row is selected, and its raster is the target, so this
  // second removal is the one that ends the command.
  EXPECT_EQ(group_->GetCount(), 0);
  EXPECT_EQ(w.Target, nullptr);
  // The tool is checked by its type and not for null, as the view may hold a different tool after
  // the reset.
  EXPECT_EQ(dynamic_cast<TRectKrzyz*>(view_->Krzyz()), nullptr);
  EXPECT_EQ(w.Viewer->Rows(1), (std::vector<std::string>{"", "", "", "", ""}));
}

}  // namespace rasterwndtest
