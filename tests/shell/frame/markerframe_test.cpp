// The frame's rectangle, polygon and numbered point markers: their looks on
// the "Markery" buttons, their settings read at creation and written when the frame
// goes, the views' markers made from them, the document window's marker
// menus and the pop-ups the buttons open while a window is active.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/settings/settings.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/app/messages.h"
#include "shell/frame/mainformimp.h"
#include "shell/document/mdichild.h"
#include "view/markers/markers.h"
#include "view/snap/latch.h"
#include "view/markers/pointmarkers.h"
#include "view/core/tvview.h"

namespace {

using namespace platform;

// Runs a real main frame on a profile in a scratch folder and checks how its marker looks, their
// buttons and the document windows' view markers are tied together. Settings go in through the ini
// file before MakeFrame and come out when DropFrame destroys the frame, so tests that check
// written values reopen the file after that. Windows need the frame first, as NewWindow makes them
// against it. Switching between windows is played by calling MDIActivated directly.
class MarkerFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    ini = scratch / "tolvika.ini";
  }
  // Windows go before the frame they were made against. The configuration is freed last, because
  // the frame writes its marker settings while it is being destroyed.
  void TearDown() override {
    window.reset();
    second.reset();
    DropFrame();
    PumpPostedMessages();
    FreeGlobalnaKonfiguracja();
  }
  void MakeFrame() {
    // The configuration must be in place before the frame is created: the marker colours and
    // pictures are read from it at creation, and this is where the scratch profile is named.
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(ini));
    frame = MakeForm<TMainFormImp>();
    frame->FormCreate();
    // Every right is granted, so a disabled button or menu item in these tests is never down to a
    // missing right.
    frame->HasRight = [](std::uint16_t, std::uint32_t) { return true; };
    Application().SetMainForm(frame.get());
    frame->Show();
    Application().ProcessMessages();
  }
  // Does nothing without a frame, so a test may call it to force the settings out and TearDown can
  // call it again. The application's plain pointer to the form is cleared before the form is
  // destroyed.
  void DropFrame() {
    if (!frame) return;
    Application().SetMainForm(nullptr);
    frame.reset();
  }
  std::unique_ptr<TMDIChild> NewWindow() {
    auto made = MakeForm<TMDIChild>(*frame);
    made->Show();
    Application().ProcessMessages();
    return made;
  }

  static std::vector<std::string> Captions(TMenuItem& Menu) {
    std::vector<std::string> captions;
    for (int i = 0; i < Menu.Count(); ++i) captions.push_back(Menu.Items(i)->Caption());
    return captions;
  }

  // Declared first and so destroyed last: the folder outlives the frame and windows below it.
  ScratchFolder scratch;
  std::string ini;
  std::unique_ptr<TMainFormImp> frame;
  std::unique_ptr<TMDIChild> window;
  std::unique_ptr<TMDIChild> second;
};

TEST_F(MarkerFrameTest, TheLooksSitOnTheirButtonsWithTheirDefaultColours) {
  MakeFrame();
  ASSERT_TRUE(frame->RectMarker);
  ASSERT_TRUE(frame->PolygonMarker);
  EXPECT_EQ(frame->RectMarker->Button, frame->MarkRect);
  EXPECT_EQ(frame->PolygonMarker->Button, frame->PolygonMarkerSB);
  EXPECT_EQ(frame->RectMarker->Color, 0x00FFFFu);
  EXPECT_EQ(frame->PolygonMarker->Color, 0x008000u);
  EXPECT_NE(frame->MarkRect->Glyph(), nullptr);
  EXPECT_NE(frame->PolygonMarkerSB->Glyph(), nullptr);
  // The buttons follow the documents.
  frame->UpdateControls();
  // No document window is open yet, so there is nothing to mark on.
  EXPECT_FALSE(frame->MarkRect->Enabled());
  window = NewWindow();
  frame->UpdateControls();
  EXPECT_TRUE(frame->MarkRect->Enabled());
  EXPECT_TRUE(frame->PolygonMarkerSB->Enabled());
}

TEST_F(MarkerFrameTest, TheColoursAreReadAtCreationAndWrittenWhenTheFrameGoes) {
  {
    TIniFile file(ini);
    file.WriteInteger("Markers", "Rect Color", 0x0000FF);
    // The file has to be on disk before MakeFrame opens the same path. Only the rectangle's key is
    // written, which leaves the polygon to show its default.
    file.UpdateFile();
  }
  MakeFrame();
  EXPECT_EQ(frame->RectMarker->Color, 0x0000FFu);
  EXPECT_EQ(frame->PolygonMarker->Color, 0x008000u) << "no key: the default";
  frame->PolygonMarker->Color = 0xFF0000;
  // Dropped here rather than in TearDown, so that the written values can still be checked.
  DropFrame();
  TIniFile file(ini);
  // The fallback of -1 is no colour used here, so a key that was not written cannot pass for a
  // written one.
  EXPECT_EQ(file.ReadInteger("Markers", "Rect Color", -1), 0x0000FF);
  EXPECT_EQ(file.ReadInteger("Markers", "Polygon color", -1), 0xFF0000);
}

TEST_F(MarkerFrameTest, AStartThatEndedAtOnceWritesNoColours) {
  MakeFrame();
  // With the flag off the frame's end skips the save, and the key stays absent from the profile.
  frame->WriteMarkerSettings = false;
  DropFrame();
  TIniFile file(ini);
  EXPECT_FALSE(file.ValueExists("Markers", "Rect Color"));
}

// A profile that cannot be written: the failure reaches the caller (the
// program shows it with its other settings), and a write that succeeds is
// not repeated when the frame goes.
TEST_F(MarkerFrameTest, AColourWriteThatFailsIsRaised) {
  MakeFrame();
  frame->RectMarker->Color = 0x0000FF;
  // The plain file has to go first, or the folder of the same name could not be created.
  std::filesystem::remove(ini);
  std::filesystem::create_directories(ini);  // a folder: no file can be written there
  EXPECT_THROW(frame->SaveMarkerSettings(), std::exception);
  EXPECT_TRUE(frame->WriteMarkerSettings) << "not written: still to do";
  std::filesystem::remove(ini);
  frame->SaveMarkerSettings();
  EXPECT_FALSE(frame->WriteMarkerSettings);
  // Removing the file makes a second write visible: if the frame saved again when destroyed, the
  // file would be back.
  std::filesystem::remove(ini);
  DropFrame();
  EXPECT_FALSE(std::filesystem::exists(ini)) << "written once, not again at the frame's end";
}

TEST_F(MarkerFrameTest, TheActiveWindowsViewMarkersAndPopUpsTakeTheButtons) {
  MakeFrame();
  window = NewWindow();
  second = NewWindow();
  ASSERT_NE(window->View().RectMarker(), nullptr);
  ASSERT_NE(window->View().PolygonMarker(), nullptr);
  // The view's marker points at the frame's own look rather than at a copy, so a colour changed in
  // the frame is the one the view's marker refers to.
  EXPECT_EQ(window->View().RectMarker()->Marker, frame->RectMarker.get());

  // The first argument is the window being left, null when there was none, and the second is the
  // one becoming active.
  window->MDIActivated(nullptr, window.get());
  EXPECT_EQ(frame->RectMarker->Popup, window->RectMarkerPopUp);
  EXPECT_EQ(frame->PolygonMarker->Popup, window->PolygonMarkerPopup);
  EXPECT_EQ(frame->RectMarker->Current, window->View().RectMarker());
  EXPECT_EQ(frame->PolygonMarker->Current, window->View().PolygonMarker());

  second->MDIActivated(window.get(), second.get());
  EXPECT_EQ(frame->RectMarker->Popup, second->RectMarkerPopUp);
  EXPECT_EQ(frame->RectMarker->Current, second->View().RectMarker());
  // The window going takes its menus off the buttons.
  second.reset();
  // The pointers are cleared, not handed back to the first window, although that one is still
  // open. It would have to be activated again to take the buttons.
  EXPECT_EQ(frame->RectMarker->Popup, nullptr);
  EXPECT_EQ(frame->RectMarker->Current, nullptr);
}

TEST_F(MarkerFrameTest, TheMarkerMenusAndPopUpsCarryTheCommands) {
  MakeFrame();
  window = NewWindow();
  const std::vector<std::string> rect = {"Wy&gląd", "&Pokaż okno", "W&skaż", "Szukaj &obszaru", "&Ustal obszar"};
  const std::vector<std::string> polygon = {"Wy&gląd",           "&Pokaż okno",        "W&skaż",       "&Modyfikuj",
                                            "&Zamknięty obszar", "Zapisz na &warstwę", "P&owierzchnia"};
  EXPECT_EQ(Captions(*window->Markery), (std::vector<std::string>{"Marker &1", "Marker &2", "Marker &3", "Marker &4",
                                                                  "&Prostokąt", "&Wielokąt"}));
  EXPECT_TRUE(window->Markery->Enabled());
  EXPECT_EQ(Captions(*window->ProstokatMenu), rect);
  EXPECT_EQ(Captions(*window->WielokatMenu), polygon);
  EXPECT_EQ(Captions(window->RectMarkerPopUp->Items()), rect);
  EXPECT_EQ(Captions(window->PolygonMarkerPopup->Items()), polygon);

  // "W&skaż" of each starts its drawing tool on the window's view.
  window->ProstokatMenu->Items(2)->Click();
  EXPECT_NE(dynamic_cast<TLWskRectKrzyz*>(window->View().Krzyz()), nullptr);
  // The polygon tool is started from the pop-up, the rectangle's from the main menu, so both
  // routes are exercised. It takes the place of the rectangle tool on the same view.
  window->PolygonMarkerPopup->Items().Items(2)->Click();
  EXPECT_NE(dynamic_cast<TCreatePolygonKrzyz*>(window->View().Krzyz()), nullptr);
  window->View().ResetKrzyz();
}

TEST_F(MarkerFrameTest, ThePointMarkersSitOnMark1ToMark4WithTheirLooksAndMenu) {
  {
    TIniFile file(ini);
    // Keys count from zero: "Picture2" belongs to the third marker, the one on Mark3.
    file.WriteInteger("Markers", "Picture2", 2004);
    file.UpdateFile();
  }
  MakeFrame();
  ASSERT_TRUE(frame->PointMarkers);
  ASSERT_EQ(frame->PointMarkers->Markers.size(), 4u);
  TToolbarButton* const buttons[] = {frame->Mark1, frame->Mark2, frame->Mark3, frame->Mark4};
  const std::uint32_t colours[] = {0x0000FF, 0x008000, 0xFF0000, 0xFFFFFF};
  // The third entry is the picture from the profile; the other three are defaults.
  const std::int32_t pictures[] = {2000, 2001, 2004, 2003};
  for (int i = 0; i < 4; ++i) {
    const TMarker& marker = *frame->PointMarkers->Markers[static_cast<std::size_t>(i)];
    EXPECT_EQ(marker.Button, buttons[i]);
    EXPECT_EQ(marker.Color, colours[i]);
    EXPECT_EQ(marker.PictureId, pictures[i]) << "marker " << i;
    EXPECT_NE(buttons[i]->Glyph(), nullptr);
  }
  EXPECT_EQ(frame->PointMarkers->Popup, frame->MarkerPopUp);
  std::vector<std::intptr_t> tags;
  for (int i = 0; i < frame->MarkerPopUp->Items().Count(); ++i) tags.push_back(frame->MarkerPopUp->Items().Items(i)->Tag());
  // Tags are compared in item order, so moving an item in the pop-up breaks this as surely as
  // changing its tag.
  EXPECT_EQ(tags, (std::vector<std::intptr_t>{5, 7, 8, 3, 6, 12, 9, 10, 11, 13}));

  frame->UpdateControls();
  EXPECT_FALSE(frame->Mark4->Enabled());
  window = NewWindow();
  frame->UpdateControls();
  EXPECT_TRUE(frame->Mark1->Enabled());
  EXPECT_TRUE(frame->Mark4->Enabled());
  ASSERT_EQ(window->View().ViewMarkers.size(), 4u);

  // The window made active owns the buttons; the last marker's menu acts
  // on the view's fourth marker.
  window->MDIActivated(nullptr, window.get());
  // The cast to a reference throws if the view's marker is of another class, which ends the test
  // here.
  auto& fourth = dynamic_cast<TViewMarker&>(*window->View().ViewMarkers[3]);
  EXPECT_EQ(frame->PointMarkers->Markers[3]->Current, &fourth);
  TMenuItem& menu = *window->MarkerMenus[3];
  EXPECT_EQ(menu.Caption(), "Marker &4");
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Wy&gląd", "Pokaż &marker", "Pokaż &wszystkie markery", "&Usuń",
                                                      "W&skaż", "Szukaj &tekstu", "Szukaj &działki", "Szukaj &punktu",
                                                      "Szukaj &osnowy", "Szukaj poprzez &interfejs"}));
  EXPECT_EQ(menu.Items(2)->Hint(), "Zmienia powiększenie tak aby wszystkie markery były widoczne");
  menu.Items(4)->Click();  // "W&skaż"
  ASSERT_NE(dynamic_cast<TLWskPunktKrzyz*>(window->View().Krzyz()), nullptr);
  // Sets the marker directly in place of a mouse click. A marker that has a point holds its button
  // down, and deleting the point below releases it.
  fourth.PickPoint(TRealPoint{10, 10});
  EXPECT_TRUE(frame->Mark4->Down());
  window->View().ResetKrzyz();
  // Opening the menu enables its items as the marker allows.
  menu.OnPopup(menu);
  EXPECT_TRUE(menu.Items(3)->Enabled());
  menu.Items(3)->Click();  // "&Usuń"
  EXPECT_TRUE(fourth.IsEmpty());
  EXPECT_FALSE(frame->Mark4->Down());
  // The enabled states are worked out when the menu opens, so it is opened again after the
  // deletion. With the marker empty, both showing and deleting it are off.
  menu.OnPopup(menu);
  EXPECT_FALSE(menu.Items(3)->Enabled());
  EXPECT_FALSE(menu.Items(1)->Enabled());

  // Index 1 is the second marker, so its new look is expected under "Color1" and "Picture1".
  frame->PointMarkers->Markers[1]->SetLook(0x808080, 2003);
  window.reset();
  DropFrame();
  TIniFile file(ini);
  EXPECT_EQ(file.ReadInteger("Markers", "Color1", -1), 0x808080);
  EXPECT_EQ(file.ReadInteger("Markers", "Picture1", -1), 2003);
  EXPECT_EQ(file.ReadInteger("Markers", "Picture2", -1), 2004);
  // This marker's look was never touched, yet its default colour is written too.
  EXPECT_EQ(file.ReadInteger("Markers", "Color3", -1), 0xFFFFFF);
}

}  // namespace
