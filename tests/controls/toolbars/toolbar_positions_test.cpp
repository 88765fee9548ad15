/*
 * Checks that the layout of a form's toolbars survives a trip through an INI file, both in the
 * text that is written and in the places that come back. A toolbar's name becomes its section and
 * its dock's name the DockedTo value, with nil for a floating toolbar, so the names given when
 * docks and bars are made are what ties the file to the form. Tests make the docks first, because
 * bars are given dock pointers, then save, move things or write a file by hand, load, and compare.
 * The last test replaces the file with two callbacks.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "controls/toolbars/toolbarpos.h"
#include "platform/files/faultinject.h"
#include "platform/files/inifile.h"
#include "toolbar_fixture.h"

namespace {

using platform::TGdiRect;

class ToolbarPositions : public ToolbarForm {
 protected:
  void MakeFourDocks() {
    top = MakeDock("DockTop", TDockPosition::dpTop);
    bottom = MakeDock("DockBottom", TDockPosition::dpBottom);
    left = MakeDock("DockLeft", TDockPosition::dpLeft);
    right = MakeDock("DockRight", TDockPosition::dpRight);
  }
  // Opens the file anew on each call, so it sees what is on disk at that moment. The result holds
  // Key=Value lines in file order; tests rely on this when they index it, with 0 for Visible, 1
  // for DockedTo, 4 for FloatLeft and 5 for FloatTop.
  std::vector<std::string> Lines(const std::string& file, const std::string& section) {
    platform::TIniFile ini(file);
    return ini.ReadSectionValues(section);
  }
  ScratchFolder folder;
  // The four pointers stay null until MakeFourDocks runs, so a test that uses them must call it
  // first.
  TDock* top = nullptr;
  TDock* bottom = nullptr;
  TDock* left = nullptr;
  TDock* right = nullptr;
};

TEST_F(ToolbarPositions, SaveWritesTheKeysInOrderAndLoadRestoresThePlaces) {
  MakeFourDocks();
  TToolbar* a = MakeBar("Standard", top, "xx", 0, 0);
  TToolbar* b = MakeBar("Edycja", top, "xx", 1, 30);
  TToolbar* c = MakeBar("Warstwy", bottom, "x|x", 0, 0);
  TToolbar* d = MakeBar("Narzedzia", left, "xxx", 0, 5);
  TToolbar* e = MakeBar("Widok", right, "x", 0, 0);
  TToolbar* f = MakeBar("Pomiar", nullptr, "xx|xx");
  // 4 + 2 * 23 + 4 = 54, room for two buttons between the margins. The FloatRightX key must show
  // this number below.
  f->SetFloatRightX(4 + 2 * 23 + 4);
  f->ArrangeControls();
  TGdiRect window = f->GetTrueBoundsRect();
  // Only the corner moves; the measured size is kept, so the expected right and bottom edges can
  // be computed from window.
  f->SetTrueBounds(120, 140, window.Width(), window.Height());
  e->SetVisible(false);
  std::string file = folder / "tolvika.ini";
  SaveToolbarPositionsToIni(*form, file);

  // This toolbar has been docked from the start, so its five float keys are written as zeros
  // rather than left out.
  EXPECT_EQ(Lines(file, "Edycja"),
            (std::vector<std::string>{"Visible=1", "DockedTo=DockTop", "DockRow=1", "DockPos=30",
                                      "FloatLeft=0", "FloatTop=0", "FloatRight=0",
                                      "FloatBottom=0", "FloatRightX=0"}));
  EXPECT_EQ(Lines(file, "Widok")[0], "Visible=0");
  EXPECT_EQ(Lines(file, "Widok")[1], "DockedTo=DockRight");
  // The saved rectangle is not the window's. Its left and right edges lie one frame border inside
  // the window, so a border of 3 would give FloatLeft=123, while the top stays at the window's own
  // 140 and the bottom is reduced by both borders and the caption.
  int b3 = platform::TToolWindow::FrameBorder();
  int cap = platform::TToolWindow::CaptionHeight();
  EXPECT_EQ(Lines(file, "Pomiar"),
            (std::vector<std::string>{
                "Visible=1", "DockedTo=nil", "DockRow=0", "DockPos=0",
                "FloatLeft=" + std::to_string(120 + b3), "FloatTop=140",
                "FloatRight=" + std::to_string(120 + window.Width() - b3),
                "FloatBottom=" + std::to_string(140 + window.Height() - 2 * b3 - cap),
                "FloatRightX=54"}));

  // Everything moved elsewhere, then loaded back.
  a->SetDockedTo(bottom);
  b->SetDockedTo(nullptr);
  c->SetDockedTo(left);
  d->SetDockedTo(top);
  e->SetVisible(true);
  // Cleared before docking, so that the 54 expected after the load can only come from the file.
  f->SetFloatRightX(0);
  f->SetDockedTo(right);
  LoadToolbarPositionsFromIni(*form, file);
  EXPECT_EQ(a->DockedTo(), top);
  EXPECT_EQ(b->DockedTo(), top);
  EXPECT_EQ(b->DockRow(), 1);
  EXPECT_EQ(b->DockPos(), 30);
  EXPECT_EQ(c->DockedTo(), bottom);
  EXPECT_EQ(d->DockedTo(), left);
  EXPECT_EQ(d->DockPos(), 5);
  EXPECT_EQ(e->DockedTo(), right);
  EXPECT_FALSE(e->Visible());
  EXPECT_EQ(f->DockedTo(), nullptr);
  EXPECT_EQ(f->FloatRightX(), 54);
  // The whole window rectangle returns, so loading has to add back exactly the borders and caption
  // that saving took off.
  EXPECT_EQ(f->GetTrueBoundsRect(), (TGdiRect{120, 140, 120 + window.Width(), 140 + window.Height()}));
  // Saving again gives the same file.
  std::string again = folder / "again.ini";
  SaveToolbarPositionsToIni(*form, again);
  for (const char* s : {"Standard", "Edycja", "Warstwy", "Narzedzia", "Widok", "Pomiar"}) {
    EXPECT_EQ(Lines(file, s), Lines(again, s)) << s;
  }
}

TEST_F(ToolbarPositions, MissingSectionsUnknownDocksAndDamagedValuesAreIgnored) {
  MakeFourDocks();
  TDock* locked = MakeDock("DockLocked", TDockPosition::dpTop);
  // The dock exists and has a valid name, but a toolbar may not be loaded into it while dragging
  // is disallowed; C must therefore stay in the top dock, and its DockRow=2 is dropped too.
  locked->SetAllowDrag(false);
  TToolbar* a = MakeBar("A", top, "xx", 0, 0);
  TToolbar* b = MakeBar("B", top, "xx", 0, 100);
  TToolbar* c = MakeBar("C", top, "xx", 0, 200);
  TToolbar* d = MakeBar("D", bottom, "xx", 0, 0);
  TToolbar* e = MakeBar("E", bottom, "xx", 0, 100);
  MakeBar("F", bottom, "xx", 0, 200);
  // A has no DockedTo key, B names a dock that does not exist, C names the locked one, D and E
  // carry bad numbers, and F has no section at all.
  std::string file = folder.Put("tolvika.ini",
                                "[A]\r\nVisible=0\r\n"
                                "[B]\r\nVisible=1\r\nDockedTo=DockNieMa\r\nDockRow=3\r\n"
                                "[C]\r\nDockedTo=DockLocked\r\nDockRow=2\r\n"
                                "[D]\r\nDockedTo=DockBottom\r\nDockRow=abc\r\nDockPos=99999999999\r\n"
                                "[E]\r\nDockedTo=DockBottom\r\nDockRow=-2147483648\r\nDockPos=-5\r\n");
  LoadToolbarPositionsFromIni(*form, file);
  EXPECT_FALSE(a->Visible());
  EXPECT_EQ(a->DockedTo(), top);
  EXPECT_EQ(b->DockedTo(), top);
  EXPECT_EQ(b->DockPos(), 100);  // a gap left by A stays
  EXPECT_EQ(c->DockedTo(), top);
  EXPECT_EQ(c->DockRow(), 0);
  // Not a number: the current value; a position beyond 32 bits likewise.
  EXPECT_EQ(d->DockedTo(), bottom);
  EXPECT_EQ(d->DockRow(), 0);
  // The smallest 32-bit integer as a row must end up as row 0, and a negative position must not
  // remain negative.
  EXPECT_EQ(e->DockRow(), 0);
  EXPECT_GE(e->DockPos(), 0);
  // 26 is the height of a single row, so D, E and F still share row 0 after the damaged values.
  EXPECT_EQ(bottom->Height(), 26);
}

TEST_F(ToolbarPositions, RowsZeroAndFourComeBackAsZeroAndOne) {
  MakeFourDocks();
  TToolbar* a = MakeBar("A", top, "x");
  TToolbar* b = MakeBar("B", top, "x");
  // Plain line feeds are used here and CR LF pairs in the test above; loading accepts both.
  std::string file = folder.Put("tolvika.ini",
                                "[A]\nDockedTo=DockTop\nDockRow=0\nDockPos=0\n"
                                "[B]\nDockedTo=DockTop\nDockRow=4\nDockPos=0\n");
  LoadToolbarPositionsFromIni(*form, file);
  EXPECT_EQ(a->DockRow(), 0);
  // Empty rows are closed up: with nothing in rows 1 to 3, row 4 becomes row 1, and the dock is
  // two rows of 26 high, 52 in all.
  EXPECT_EQ(b->DockRow(), 1);
  EXPECT_EQ(top->Height(), 52);
}

TEST_F(ToolbarPositions, NilWithZeroRectangleFloatsAtTheWorkAreaCorner) {
  MakeFourDocks();
  TToolbar* a = MakeBar("A", top, "xx");
  std::string file = folder.Put("tolvika.ini",
                                "[A]\nDockedTo=nil\nFloatLeft=0\nFloatTop=0\nFloatRight=0\n"
                                "FloatBottom=0\nFloatRightX=0\n");
  LoadToolbarPositionsFromIni(*form, file);
  EXPECT_EQ(a->DockedTo(), nullptr);
  TGdiRect area = platform::ScreenWorkArea();
  TGdiRect r = a->GetTrueBoundsRect();
  EXPECT_EQ(r.Left, area.Left);
  EXPECT_EQ(r.Top, area.Top);
  // The width follows from the two 23-pixel buttons and the margins, 54, and not from the zero
  // width stored in the file.
  EXPECT_EQ(a->ClientWidth(), 4 + 46 + 4);
}

// Section names are written in code page 1250; a save the disk refuses
// raises and leaves the file as it was.
TEST_F(ToolbarPositions, PolishNamesInCodePage1250AndAFailedSaveChangesNothing) {
  MakeFourDocks();
  TToolbar* a = MakeBar("Narzędzia", top, "xx", 0, 0);
  std::string file = folder / "tolvika.ini";
  SaveToolbarPositionsToIni(*form, file);
  std::string before = ScratchFolder::Get(file);
  // \xEA is the single byte for ę in code page 1250. The literal is split after it because a hex
  // escape takes in every hex digit that follows, and the d of dzia is one.
  EXPECT_NE(before.find("[Narz\xEA" "dzia]"), std::string::npos);
  EXPECT_EQ(Lines(file, "Narzędzia")[1], "DockedTo=DockTop");
  // Makes the next save differ from the file, so that unchanged contents prove the failed save
  // wrote nothing.
  a->SetDockedTo(bottom);
  {
    // The fault lasts only for this block; the reading and loading after it need working files.
    platform::FaultScope fault({platform::FaultOp::Write, 1, true, {}});
    EXPECT_THROW(SaveToolbarPositionsToIni(*form, file), platform::EIniFileError);
  }
  EXPECT_EQ(ScratchFolder::Get(file), before);
  // Loading the old file puts the toolbar back.
  LoadToolbarPositionsFromIni(*form, file);
  EXPECT_EQ(a->DockedTo(), top);
}

// While the application is inactive a float window is hidden, never moved:
// the saved place is the real one.
TEST_F(ToolbarPositions, FloatingToolbarSavedWhileInactiveKeepsItsPlace) {
  MakeFourDocks();
  TToolbar* f = MakeBar("Pomiar", nullptr, "xx");
  TGdiRect window = f->GetTrueBoundsRect();
  f->SetTrueBounds(150, 160, window.Width(), window.Height());
  platform::TActivationWatch::Simulate(false);
  EXPECT_FALSE(f->FloatWindow()->Visible());
  std::string file = folder / "tolvika.ini";
  SaveToolbarPositionsToIni(*form, file);
  int b = platform::TToolWindow::FrameBorder();
  EXPECT_EQ(Lines(file, "Pomiar")[4], "FloatLeft=" + std::to_string(150 + b));
  EXPECT_EQ(Lines(file, "Pomiar")[5], "FloatTop=160");
}

TEST_F(ToolbarPositions, UnnamedToolbarOrDockIsRefused) {
  TDock* unnamed = MakeDock("", TDockPosition::dpTop);
  MakeBar("A", unnamed, "x");
  std::vector<std::string> written;
  // Both callbacks log every key they are given, so an empty list at the end shows that the names
  // are checked before the first key is written, not halfway through.
  auto writeInt = [&](std::string_view s, std::string_view k, std::int32_t) {
    written.push_back(std::string(s) + "." + std::string(k));
  };
  auto writeString = [&](std::string_view s, std::string_view k, std::string_view) {
    written.push_back(std::string(s) + "." + std::string(k));
  };
  // A plain try block instead of EXPECT_THROW, because the message is compared as well.
  try {
    CustomSaveToolbarPositions(*form, writeInt, writeString);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "DockTo's Name property not set");
  }
  EXPECT_TRUE(written.empty());
}

}  // namespace
