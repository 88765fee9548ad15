// The hatched-areas manager window on a group layer built from fill files
// in a scratch folder: the rows, the sources, the buttons and their Ctrl
// keys, closing, drawing on top, opening fill files and removing sets, and
// the set made in the window that counts as unsaved.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "drawing/dim_fixture.h"
#include "drawing/realcanvas.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "fills/windows/fillwnd.h"
#include "foundation/errors.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "ui/viewer.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace fillwndtest {

using platform::TForm;

// The bytes of a fill file titled Title with one solid square of side 10 at
// (X, Y) in Colour.
std::string FillFileBytes(const std::string& Title, double X = 10, double Y = 20, std::uint32_t Colour = 0xFF) {
  TFillFileWriter w;
  const std::vector<TFillPaletteEntry> palette{{Colour, "kolor"}};
  const std::vector<std::int32_t> styles{1};
  w.Begin(Title, TExtent{X, X + 10, Y, Y + 10}, palette, styles);
  const std::vector<TFillPoint> ring{{Y, X}, {Y + 10, X}, {Y + 10, X + 10}, {Y, X + 10}, {Y, X}};
  w.AddPolygon(0, 0, TPolygonExtent{Y, Y + 10, X, X + 10}, ring, "p");
  return w.TakeBytes();
}

TFilledAreasGroup& GroupAt(TGrupaWarstw& O, int I) { return dynamic_cast<TFilledAreasGroup&>(*O.GetItem(I)); }
TFilledArea& SetAt(TGrupaWarstw& G, int I) { return dynamic_cast<TFilledArea&>(*G.GetItem(I)); }

// Public: the cases of the key table reach into the fixture.
class FillWndTest : public ::testing::Test {
 public:
  void TearDown() override {
    objects_.RefillWindow = nullptr;
    window_.reset();
    platform::PumpPostedMessages();
    LastFillSourceIndex() = 0;
  }

  // Writes a file of the scratch folder, making its folder.
  std::string Put(const std::string& Name, const std::string& Bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir_ / Name).parent_path());
    return dir_.Put(Name, Bytes);
  }
  // Directory groups from "Szrafury" lines (key=value) of a set's section.
  void Build(const std::vector<std::string>& Lines) {
    std::string text = "[Zestaw]\r\n";
    for (const std::string& l : Lines) text += l + "\r\n";
    const platform::TIniFile ini(dir_.Put("baza.ini", text));
    objects_.LoadFillFiles(ini, "Zestaw");
  }
  // One directory "grupa" with the files A (red) and B (blue), both loaded
  // unless told otherwise.
  TFilledAreasGroup& BuildTwo(bool Load = true) {
    Put("grupa/a.tvs", FillFileBytes("A", 10, 20, 0x0000FF));
    Put("grupa/b.tvs", FillFileBytes("B", 15, 25, 0xFF0000));
    Build({"Szrafury1=" + dir_.Path() + "/grupa,Grupa"});
    TFilledAreasGroup& group = GroupAt(objects_, 0);
    if (Load)
      for (int i = 0; i < group.GetCount(); ++i) SetAt(group, i).Load(nullptr, nullptr);
    return group;
  }
  // The window, shown, as the view's part makes it.
  TFillWnd& Open() {
    TFillWndHooks hooks;
    hooks.Redraw = [this] { ++redraws_; };
    hooks.UpdateLayersControl = [this] { ++layerUpdates_; };
    hooks.FreeLayersControl = [this] { ++layerFrees_; };
    hooks.Closed = [this] { ++closed_; };
    window_ = platform::MakeForm<TFillWnd>(objects_, std::move(hooks));
    objects_.RefillWindow = [this] { window_->GroupChanged(); };
    window_->Show();
    platform::Application().ProcessMessages();
    return *window_;
  }
  std::string Cell(int Col, int Row) const { return window_->Viewer->Cells(Col, Row); }
  // The titles of the rows.
  std::vector<std::string> Titles() const {
    std::vector<std::string> r;
    for (const TFilledArea* s : window_->Rows()) r.push_back(s->Title);
    return r;
  }
  // The input window "Nowa szrafura" confirmed with Title.
  void AnswerTitle(const std::string& Title) {
    responder_.AnswerForm(
        [Title](TForm& Form) {
          Form.Get<platform::TEdit>("Value").SetText(Title);
          Form.SetModalResult(platform::mrOk);
        },
        "Nowa szrafura");
  }
  // A new empty set titled Title made through Add.
  TFilledArea& MakeEmpty(const std::string& Title) {
    window_->Interfaces->SetItemIndex(1);
    AnswerTitle(Title);
    window_->Add->Click();
    TFilledArea* set = window_->Selected();
    EXPECT_NE(set, nullptr);
    return *set;
  }
  std::string Shown(std::size_t I) const {
    return I < responder_.Shown().size() ? responder_.Shown()[I].text : std::string("(nic)");
  }

  platform::TScriptedResponder responder_{[](const std::string& f) { ADD_FAILURE() << f; }};
  ScratchFolder dir_;
  TFilledObjects objects_;
  std::unique_ptr<TFillWnd> window_;
  int redraws_ = 0, layerUpdates_ = 0, layerFrees_ = 0, closed_ = 0;
};

// Without a loaded set: one blank row, the two fixed sources, and the
// commands on a selected set do nothing (no window, no question, no
// redraw, the window stays open).
TEST_F(FillWndTest, AnEmptyListGivesOneBlankRowAndTheSetCommandsDoNothing) {
  BuildTwo(false);
  TFillWnd& w = Open();
  EXPECT_EQ(w.Caption(), "Szrafury");
  EXPECT_EQ(w.Viewer->RowCount(), 2);
  EXPECT_EQ(Cell(0, 0), "Tytuł");
  EXPECT_EQ(Cell(1, 0), "Widoczność");
  EXPECT_EQ(Cell(2, 0), "Edytowana");
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Cell(c, 1), "") << c;
  EXPECT_EQ(w.Selected(), nullptr);
  ASSERT_EQ(w.Interfaces->Items().Count(), 2);
  EXPECT_EQ(w.Interfaces->Items()[0], "[Szrafury]");
  EXPECT_EQ(w.Interfaces->Items()[1], "[Pusta szrafura]");
  EXPECT_EQ(w.Interfaces->ItemIndex(), 0);

  for (platform::TSpeedButton* b : {w.Remove, w.Visible, w.Color, w.Style, w.Legend, w.EditBtn, w.ToTop, w.Save}) {
    b->Click();
    EXPECT_TRUE(static_cast<TForm&>(w).Visible()) << b->Name();
  }
  for (char key = '2'; key <= '7'; ++key) {
    std::uint16_t k = static_cast<std::uint16_t>(key);
    w.FormKeyDown(k, platform::ssCtrl | platform::ssShift);
  }
  EXPECT_TRUE(responder_.Shown().empty());
  EXPECT_FALSE(w.NeedsRedraw());
  EXPECT_EQ(redraws_ + layerUpdates_ + layerFrees_ + closed_, 0);
  EXPECT_TRUE(objects_.Legends.empty());
}

// The source chosen last is chosen again in the next window of the run;
// one beyond the list gives the first entry.
TEST_F(FillWndTest, TheRememberedSourceIndexBeyondTheListSelectsTheFirst) {
  LastFillSourceIndex() = 1;
  Open();
  EXPECT_EQ(window_->Interfaces->ItemIndex(), 1);
  window_->AddGroupRows();
  EXPECT_EQ(window_->Interfaces->ItemIndex(), 1);
  LastFillSourceIndex() = 2;
  window_->AddGroupRows();
  EXPECT_EQ(window_->Interfaces->ItemIndex(), 0);
  window_->Interfaces->SetItemIndex(1);
  window_->Close();
  EXPECT_EQ(LastFillSourceIndex(), 1);
  EXPECT_EQ(closed_, 1);
}

// Ctrl+1 to Ctrl+7 press Add, Remove, Save, Visible, Color, Style and
// Legend; Ctrl+Shift+3 writes the selected set over its own file.
TEST_F(FillWndTest, CtrlDigitsPressTheButtons) {
  struct TCase {
    char Digit;
    platform::TShiftState Shift;
    // Answers for the windows the key opens.
    std::function<void(FillWndTest&)> Answer;
    // What must hold afterwards; Set is the selected set before the key.
    std::function<void(FillWndTest&, TFilledArea& Set)> Check;
  };
  const std::string fileA = dir_.Path() + "/grupa/a.tvs";
  const TCase cases[] = {
      {'1', 0, [](FillWndTest& T) { T.AnswerTitle("Nowa"); },
       [](FillWndTest& T, TFilledArea&) { EXPECT_EQ(T.Titles(), (std::vector<std::string>{"A", "B", "Nowa"})); }},
      {'2', 0, {},
       [](FillWndTest& T, TFilledArea& Set) {
         EXPECT_FALSE(Set.Loaded);
         EXPECT_EQ(T.Titles(), (std::vector<std::string>{"B"}));
       }},
      {'3', 0,
       [](FillWndTest& T) {
         T.responder_.AnswerForm([](TForm& Form) { Form.SetModalResult(platform::mrCancel); }, "Zapisywanie szrafur");
       },
       {}},
      {'3', platform::ssShift, {},
       [fileA](FillWndTest& T, TFilledArea& Set) {
         EXPECT_TRUE(Set.Rewritten);
         EXPECT_FALSE(Set.Modified);
         // Written without unification: the set's own slots, its title.
         TFillFileContent content;
         const std::string bytes = ScratchFolder::Get(T.dir_ / "grupa/a.tvs");
         ReadFillFile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, content);
         EXPECT_EQ(content.Header.Title, "A");
         ASSERT_EQ(content.Palette.size(), 2u);
         EXPECT_EQ(content.Palette[1].Colour, 0x00FF00u);
       }},
      {'4', 0, {},
       [](FillWndTest& T, TFilledArea& Set) {
         EXPECT_FALSE(Set.Visible);
         EXPECT_EQ(T.Cell(1, 1), "nie");
         EXPECT_EQ(T.layerUpdates_, 1);
       }},
      {'5', 0,
       [](FillWndTest& T) {
         T.responder_.AnswerForm([](TForm& Form) { Form.SetModalResult(platform::mrOk); }, "Kolory szrafury A");
       },
       {}},
      {'6', 0,
       [](FillWndTest& T) {
         T.responder_.AnswerForm([](TForm& Form) { Form.SetModalResult(platform::mrOk); },
                                 "Style wypełniania szrafury");
       },
       {}},
      {'7', 0, {},
       [](FillWndTest& T, TFilledArea& Set) {
         ASSERT_EQ(T.objects_.Legends.size(), 1u);
         EXPECT_EQ(T.objects_.Legends[0]->Set, &Set);
         // The legend replaces the manager.
         EXPECT_EQ(T.closed_, 1);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("Ctrl+") + (c.Shift != 0 ? "Shift+" : "") + c.Digit);
    objects_.RefillWindow = nullptr;
    window_.reset();
    objects_.Legends.clear();
    while (objects_.GetCount() > 0) objects_.RemoveChild(objects_.GetItem(0));
    std::filesystem::remove_all(dir_ / "grupa");
    redraws_ = layerUpdates_ = layerFrees_ = closed_ = 0;
    TFilledAreasGroup& group = BuildTwo();
    // A's palette holds a second colour in slot 1 (saved in place it stays
    // slot 1: the slots are not unified).
    SetAt(group, 0).SetColor(1, 0x00FF00);
    Open();
    window_->Interfaces->SetItemIndex(1);
    TFilledArea& set = *window_->Selected();
    ASSERT_EQ(set.Title, "A");
    const std::size_t asked = responder_.Shown().size();
    if (c.Answer) c.Answer(*this);
    window_->Viewer->SendKey(static_cast<std::uint16_t>(c.Digit), platform::ssCtrl | c.Shift);
    platform::Application().ProcessMessages();
    if (c.Check) c.Check(*this, set);
    if ((c.Digit == '3' && c.Shift == 0) || c.Digit == '5' || c.Digit == '6') {
      EXPECT_EQ(responder_.Shown().size(), asked + 1) << "the window opened";
    }
  }
  objects_.Legends.clear();
}

// Shift on Save counts only for a set with a file: a set without one goes
// through the save window. The hint tells of Shift over a file-backed set.
TEST_F(FillWndTest, ShiftClickOnSaveForASetWithoutAFileOpensTheSaveWindow) {
  BuildTwo();
  Open();
  window_->Save->MouseMoveTo(2, 2);
  window_->SaveMouseMove();
  EXPECT_EQ(window_->Save->Hint(), "Zapisz szrafury (Shift - Zapisz wybraną szrafurę)");
  MakeEmpty("Bez pliku");
  window_->SaveMouseMove();
  EXPECT_EQ(window_->Save->Hint(), "Zapisz szrafury");
  responder_.AnswerForm([](TForm& Form) { Form.SetModalResult(platform::mrCancel); }, "Zapisywanie szrafur");
  window_->Save->MouseDownAt(platform::TMouseButton::Left, 4, 4, platform::ssShift);
  window_->Save->MouseUpAt(platform::TMouseButton::Left, 4, 4, platform::ssShift);
  platform::Application().ProcessMessages();
  EXPECT_EQ(responder_.Shown().size(), 2u);
}

// While an interface program runs the window stays open; afterwards it
// closes, redrawing the map when a command asked for it.
TEST_F(FillWndTest, ClosingIsRefusedWhileBusy) {
  BuildTwo();
  TFillWnd& w = Open();
  w.VisibleClick();
  EXPECT_TRUE(w.NeedsRedraw());
  w.Busy = true;
  w.Close();
  platform::Application().ProcessMessages();
  EXPECT_TRUE(static_cast<TForm&>(w).Visible());
  EXPECT_EQ(closed_, 0);
  EXPECT_EQ(redraws_, 0);
  // The other commands stay available.
  w.VisibleClick();
  EXPECT_EQ(Cell(1, 1), "tak");
  // Escape in the list is the close box: refused too while busy.
  w.Viewer->SendKey(VK_ESCAPE);
  platform::Application().ProcessMessages();
  EXPECT_TRUE(static_cast<TForm&>(w).Visible());
  w.Busy = false;
  w.Viewer->SendKey(VK_ESCAPE);
  platform::Application().ProcessMessages();
  EXPECT_FALSE(static_cast<TForm&>(w).Visible());
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(redraws_, 1);
}

// ToTop: the set's directory group goes to the last place of the group
// layer and the set to the last place of its group; the rows keep their
// order, nothing is redrawn, and the next drawing paints the set over the
// others.
TEST_F(FillWndTest, ToTopMovesTheGroupAndThenTheSetToTheLastPlace) {
  BuildTwo();
  Put("druga/c.tvs", FillFileBytes("C", 12, 22, 0x00FF00));
  Build({"Szrafury2=" + dir_.Path() + "/druga,Zielona"});
  ASSERT_EQ(objects_.GetCount(), 2);
  TFilledArea& c = SetAt(GroupAt(objects_, 1), 0);
  c.Load(nullptr, nullptr);
  TFillWnd& w = Open();
  ASSERT_EQ(Titles(), (std::vector<std::string>{"A", "B", "C"}));

  // The overlap of the three squares (world 15..20, 25..30): C's green on
  // top, as its group is drawn last.
  platform::TBitmap bitmap(200, 100, platform::clWhite);
  TWindowDim dim = MakeDim(0, 0, 100, 200, 200, 100);
  TRealCanvas canvas(&bitmap.Canvas(), &dim, nullptr);
  auto overlap = [&] {
    objects_.Draw(canvas);
    return bitmap.Pixel(27, 82);
  };
  EXPECT_EQ(overlap(), static_cast<platform::TColor>(0x00FF00));

  w.Viewer->SetRow(1);
  w.ToTopClick();
  EXPECT_EQ(GroupAt(objects_, 1).Name, "Grupa");
  EXPECT_EQ(GroupAt(objects_, 1).GetItem(1), static_cast<TWarstwaOgolna*>(w.Rows()[0]));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(layerFrees_, 1);
  EXPECT_EQ(redraws_, 0);
  EXPECT_FALSE(w.NeedsRedraw());
  EXPECT_EQ(overlap(), static_cast<platform::TColor>(0x0000FF));

  // A loose set goes to the last place of the group layer.
  TFilledArea& loose = MakeEmpty("Luźna");
  w.SelectSet(&loose);
  w.ToTopClick();
  EXPECT_EQ(objects_.GetItem(objects_.GetCount() - 1), &loose);
}

// An empty title makes a set with an empty title and no polygons, listed at
// once as unsaved, without a redraw.
TEST_F(FillWndTest, AnEmptySetWithAnEmptyTitle) {
  TFillWnd& w = Open();
  TFilledArea& set = MakeEmpty("");
  EXPECT_EQ(set.Title, "");
  EXPECT_EQ(set.Name, "");
  EXPECT_TRUE(set.Polygons.empty());
  EXPECT_TRUE(set.Loaded);
  EXPECT_FALSE(set.HasFile);
  EXPECT_EQ(set.Owner, &objects_);
  EXPECT_EQ(w.Viewer->RowCount(), 2);
  EXPECT_EQ(Cell(0, 1), "");
  EXPECT_EQ(Cell(1, 1), "tak");
  EXPECT_EQ(Cell(2, 1), "tak");
  EXPECT_FALSE(w.NeedsRedraw());
  EXPECT_EQ(redraws_, 0);
  // Cancelled: nothing made.
  w.Interfaces->SetItemIndex(1);
  responder_.AnswerForm([](TForm& Form) { Form.SetModalResult(platform::mrCancel); }, "Nowa szrafura");
  w.AddClick();
  EXPECT_EQ(w.Rows().size(), 1u);
}

// A file outside the fill directories opened twice gives two loose sets of
// that file; a directory set chosen by its name (in another letter case)
// is loaded, and once loaded it is refused.
TEST_F(FillWndTest, OpeningFillFilesInsideAndOutsideTheDirectories) {
  BuildTwo(false);
  const std::string loose = Put("inne/luzna.tvs", FillFileBytes("Luźna", 40, 40));
  TFillWnd& w = Open();
  // Typed into the open window of "[Szrafury]" (Ctrl+1), then once more.
  responder_.AnswerForm(
      [loose](TForm& Form) {
        Form.Get<platform::TEdit>("FName").SetText(loose);
        Form.SetModalResult(platform::mrOk);
      },
      "Odczyt szrafury");
  w.Viewer->SendKey('1', platform::ssCtrl);
  w.LoadFillFile(loose);
  ASSERT_EQ(Titles(), (std::vector<std::string>{"Luźna", "Luźna"}));
  EXPECT_NE(w.Rows()[0], w.Rows()[1]);
  for (TFilledArea* s : w.Rows()) {
    EXPECT_EQ(s->Owner, &objects_);
    EXPECT_TRUE(s->HasFile);
    EXPECT_EQ(s->FileName, loose);
    EXPECT_EQ(s->Polygons.size(), 1u);
    EXPECT_FALSE(s->Modified);
  }
  EXPECT_EQ(Cell(2, 1), "nie");
  EXPECT_TRUE(w.NeedsRedraw());

  w.LoadFillFile(dir_.Path() + "/grupa/A.tvs");
  TFilledArea& a = SetAt(GroupAt(objects_, 0), 0);
  EXPECT_TRUE(a.Loaded);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "Luźna", "Luźna"}));
  EXPECT_EQ(responder_.Shown().size(), 1u) << "the open window only";
  responder_.AnswerMessageBox(platform::IDOK);
  w.LoadFillFile(a.FileName);
  EXPECT_EQ(Shown(1), "Wybrana szrafura jest już odczytana");
  EXPECT_EQ(w.Rows().size(), 3u);
}

// Files that are no fill files change nothing.
TEST_F(FillWndTest, AFileThatIsNoFillFileIsRefused) {
  const std::string text = dir_.Put("tekst.tvs", "To nie jest szrafura");
  const std::string missing = dir_.Path() + "/brak.tvs";
  const std::string tiny = dir_.Put("krotki.tvs", "TVS");
  TFillWnd& w = Open();
  responder_.AnswerMessageBox(platform::IDOK);
  responder_.AnswerMessageBox(platform::IDOK);
  w.LoadFillFile(text);
  w.LoadFillFile(missing);
  EXPECT_EQ(Shown(0), "Plik: " + text + " nie jest plikiem ze szrafurą");
  EXPECT_EQ(Shown(1), "Nie można otworzyć pliku: " + missing);
  EXPECT_THROW(w.LoadFillFile(tiny), EInOutError);
  EXPECT_EQ(objects_.GetCount(), 0);
  EXPECT_TRUE(w.Rows().empty());
  EXPECT_FALSE(w.NeedsRedraw());
}

// Remove unloads a set with a file: it leaves the rows, stays in its group
// and comes back by its file name.
TEST_F(FillWndTest, RemoveUnloadsAFileBackedSetThatLoadsAgain) {
  TFilledAreasGroup& group = BuildTwo();
  TFillWnd& w = Open();
  TFilledArea& a = SetAt(group, 0);
  w.RemoveClick();
  EXPECT_TRUE(responder_.Shown().empty()) << "an unchanged set goes without a question";
  EXPECT_FALSE(a.Loaded);
  EXPECT_EQ(group.GetCount(), 2);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(layerUpdates_, 1);
  EXPECT_TRUE(w.NeedsRedraw());
  // "[Szrafury]": the open window lists it among the sets not loaded.
  w.Interfaces->SetItemIndex(0);
  responder_.AnswerForm(
      [](TForm& Form) {
        auto& list = Form.Get<platform::TListBox>("FilledList");
        ASSERT_EQ(list.Items().Count(), 1);
        EXPECT_EQ(list.Items()[0], "A");
        list.SetItemIndex(0);
        list.Click();
        Form.SetModalResult(platform::mrOk);
      },
      "Odczyt szrafury");
  w.AddClick();
  EXPECT_TRUE(a.Loaded);
  EXPECT_EQ(a.Polygons.size(), 1u);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B"}));
}

// The set made in the window holds what nobody saved: "Edytowana" says so,
// Remove asks before it goes, and closing the document asks about it.
TEST_F(FillWndTest, ASetMadeHereIsUnsavedAndAskedAbout) {
  TFillWnd& w = Open();
  TFilledArea& set = MakeEmpty("Robocza");
  EXPECT_TRUE(set.Modified);
  EXPECT_EQ(Cell(2, 1), "tak");

  responder_.AnswerMessageBox(platform::IDNO);
  bool canClose = true;
  objects_.CanClose(canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(Shown(1), "W szrafurach dokonano zmian, które nie zostały zapisane. Kontynuować ?");

  responder_.AnswerMessageBox(platform::IDNO);
  w.RemoveClick();
  EXPECT_EQ(Shown(2), "Usuwana szrafura: Robocza nie została zapisana. Usunąć ?");
  ASSERT_EQ(w.Rows().size(), 1u);
  responder_.AnswerMessageBox(platform::IDYES);
  w.RemoveClick();
  EXPECT_TRUE(w.Rows().empty());
  EXPECT_EQ(objects_.GetCount(), 0);
}

}  // namespace fillwndtest
