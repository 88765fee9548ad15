// The icons of the menu editor: the icon-choice window ("Dołącz ikonę") with
// its rows drawn by the icons, the import from a file and its failures, and
// the four icon operations on a popup's or an item's icon field.
#include "layerui/menuiconwnd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/bmp_image.h"
#include "common/scratch_folder.h"
#include "controls/ownerdrawlist.h"
#include "layerui/menuicons.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/imagefile.h"
#include "ui/usermenu.h"

namespace {

using platform::TColor;
using platform::TForm;

// A BMP file image of w x h pixels, 24 bits: background everywhere, dot at
// the pixel (1, 1) from the top.
std::string Bmp(int w, int h, TColor background, TColor dot) {
  // The platform's colours are 0xBBGGRR; the file's pixels 0xRRGGBB.
  auto rgb = [](TColor c) { return ((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255); };
  return BmpBytes(MakeBmpOf(w, h, [&](int x, int y) { return rgb(x == 1 && y == 1 ? dot : background); }));
}

class MenuIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    menu.Folder = folder.Path() + "/";
    form = platform::MakeForm<TForm>();
    edit = form->Create<platform::TEdit>(form.get(), "Edit");
    auto popup = std::make_unique<TAVMenuPopup>("P", false);
    popup->Items.push_back(menu.CreateItem("I", nullptr, nullptr, nullptr));
    menu.Popups.push_back(std::move(popup));
  }
  TMenuBitmap** PopupSlot() { return &menu.Popups[0]->Icon; }
  TMenuBitmap** ItemSlot() { return &menu.Popups[0]->Items[0]->Icon; }
  // The messages shown so far, as "caption|text".
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : responder.Shown()) {
      if (shown.kind != platform::TModalKind::MessageBox) continue;
      EXPECT_EQ(shown.flags & platform::MB_ICONERROR, platform::MB_ICONERROR);
      texts.push_back(shown.caption + "|" + shown.text);
    }
    return texts;
  }

  platform::TScriptedResponder responder{[](const std::string& m) { ADD_FAILURE() << m; }};
  ScratchFolder folder;
  ScratchFolder elsewhere;
  TVMenu menu;
  std::unique_ptr<TForm> form;
  platform::TEdit* edit = nullptr;
};

TEST_F(MenuIconsTest, EmptyListRefusesOkAndAnImportedFileClosesAtOnce) {
  const std::string file = folder.Put("nowa.bmp", Bmp(3, 2, platform::clWhite, platform::clRed));
  auto wnd = platform::MakeForm<TImportMenuBitmapWnd>(nullptr, menu);
  EXPECT_EQ(wnd->Caption(), "Dołącz ikonę");
  EXPECT_EQ(wnd->InBitmaps->Count(), 0);
  EXPECT_EQ(wnd->InBitmaps->ItemIndex(), -1);
  EXPECT_EQ(wnd->InBitmaps->Style(), TListDrawStyle::Variable);
  responder.AnswerForm([](TForm& f) { f.Get<platform::TBitBtn>("OKBtn").Click(); });
  responder.AnswerMessageBox(platform::IDOK);
  responder.AnswerForm([](TForm& f) { f.Get<platform::TButton>("NewBtn").Click(); });
  responder.AnswerDialog([&](platform::TCommonDialog& d) {
    auto& open = dynamic_cast<platform::TOpenDialog&>(d);
    EXPECT_EQ(open.Title(), "Podaj nazwę pliku z bitmapą dla wybranej pozycji");
    EXPECT_EQ(open.Filter(), "Bitmapy (*.bmp)|*.bmp|Wszystkie pliki (*.*)|*.*");
    EXPECT_EQ(open.InitialDir(), menu.Folder);
    EXPECT_NE(open.Options() & platform::ofFileMustExist, 0u);
    open.SetFileName(file);
    return true;
  });
  EXPECT_EQ(wnd->ShowModal(), platform::mrOk);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"|Nie wybrano żadnej ikony"}));
  ASSERT_EQ(menu.InBitmaps.size(), 1u);
  EXPECT_EQ(wnd->ChosenBitmap(), menu.InBitmaps[0].get());
  EXPECT_EQ(menu.InBitmaps[0]->Name(), "");
  EXPECT_EQ(menu.InBitmaps[0]->Bitmap()->Width(), 3);
  // Anuluj closes a window without icons.
  auto other = platform::MakeForm<TImportMenuBitmapWnd>(nullptr, menu);
  EXPECT_EQ(other->InBitmaps->ItemIndex(), 0);
  other->InBitmaps->SetItemIndex(-1);
  responder.AnswerForm([](TForm& f) { f.Get<platform::TBitBtn>("CancelBtn").Click(); });
  EXPECT_EQ(other->ShowModal(), platform::mrCancel);
}

TEST_F(MenuIconsTest, FilesThatGiveNoIconAreReportedAndAddNothing) {
  const std::string text = folder.Put("tekst.bmp", "to nie jest bitmapa");
  const std::string empty = folder.Put("pusty.bmp", "");
  const std::string missing = folder / "brak.bmp";
  // A picture of another kind: the menu file keeps BMP images only, so it
  // would not be read back.
  const std::string png = folder / "obraz.png";
  platform::TBitmap picture(4, 4);
  ASSERT_TRUE(platform::SaveBitmapToFile(picture, png));
  auto wnd = platform::MakeForm<TImportMenuBitmapWnd>(nullptr, menu);
  for (const std::string& file : {missing, text, empty, png}) {
    responder.AnswerFileName(file);
    responder.AnswerMessageBox(platform::IDOK);
    wnd->NewBtn->Click();
    EXPECT_EQ(wnd->ModalResult(), platform::mrNone);
  }
  EXPECT_EQ(Messages(), (std::vector<std::string>{"|Błąd podczas dołączania ikony",
                                                  "|Niepoprawny plik z obrazem: " + text,
                                                  "|Niepoprawny plik z obrazem: " + empty,
                                                  "|Niepoprawny plik z obrazem: " + png}));
  EXPECT_TRUE(menu.InBitmaps.empty());
  EXPECT_EQ(wnd->InBitmaps->Count(), 0);
}

TEST_F(MenuIconsTest, RowsTakeTheIconHeightsAndDrawTheTopLeftColourTransparent) {
  ASSERT_NE(menu.ImportBitmap(folder.Put("a.bmp", Bmp(6, 10, platform::clWhite, platform::clRed))), nullptr);
  ASSERT_NE(menu.ImportBitmap(folder.Put("b.bmp", Bmp(4, 20, platform::clBlue, platform::clWhite))), nullptr);
  auto wnd = platform::MakeForm<TImportMenuBitmapWnd>(nullptr, menu);
  TOwnerDrawList& list = *wnd->InBitmaps;
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemIndex(), 0);
  EXPECT_EQ(list.RowHeight(0), 10);
  EXPECT_EQ(list.RowHeight(1), 20);
  EXPECT_EQ(list.ItemRect(1).Top, 10);
  list.SetItemIndex(1);
  list.SetColor(platform::clLime);
  list.PaintNow();
  const TColor back = platform::clLime;
  // Row 0: white is the top-left colour, so it shows the list; the red dot
  // stays; beside the icon the row is the list's colour.
  EXPECT_EQ(list.PixelAt(0, 0), back);
  EXPECT_EQ(list.PixelAt(3, 5), back);
  EXPECT_EQ(list.PixelAt(1, 1), platform::clRed);
  EXPECT_EQ(list.PixelAt(20, 5), back);
  // Row 1 (selected): blue is transparent there, white is not.
  EXPECT_NE(list.PixelAt(0, 10), platform::clBlue);
  EXPECT_EQ(list.PixelAt(0, 10), list.PixelAt(20, 15));
  EXPECT_EQ(list.PixelAt(1, 11), platform::clWhite);
}

// Stretched to another size (the icon column of a submenu row), the
// transparent colour stays exactly where the icon had it.
TEST(MenuIconDrawing, StretchedIconKeepsItsTransparentPixels) {
  platform::TBitmap icon(2, 2, platform::clWhite);
  icon.Canvas().SetPixel(1, 1, platform::clRed);
  platform::TBitmap target(8, 8, platform::clLime);
  DrawMenuIconTransparent(target.Canvas(), icon, {2, 2, 6, 6});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool red = x >= 4 && x < 6 && y >= 4 && y < 6;
      EXPECT_EQ(target.Pixel(x, y), red ? platform::clRed : platform::clLime) << x << "," << y;
    }
  }
  DrawBitmapTransparent(target.Canvas(), icon, {0, 0, 2, 2}, platform::clRed);
  EXPECT_EQ(target.Pixel(0, 0), platform::clWhite);
  EXPECT_EQ(target.Pixel(1, 1), platform::clLime);
}

TEST_F(MenuIconsTest, AssignTakesAnIconFileFromTheMenuFolderOnly) {
  const std::string inFolder = folder.Put("ikona.bmp", Bmp(4, 4, platform::clWhite, platform::clRed));
  const std::string outside = elsewhere.Put("obca.bmp", Bmp(4, 4, platform::clWhite, platform::clRed));
  platform::TOpenDialog dialog;
  SetupMenuIconOpenDialog(dialog, menu.Folder);
  responder.AnswerFileName(inFolder);
  EXPECT_TRUE(MenuIconAssign(menu, PopupSlot(), *edit, dialog));
  EXPECT_EQ(edit->Text(), "ikona.bmp");
  ASSERT_EQ(menu.OutBitmaps.size(), 1u);
  EXPECT_EQ(*PopupSlot(), menu.OutBitmaps[0].get());
  // The same name (another case) again: the icon is shared, nothing changes.
  responder.AnswerFileName(folder / "IKONA.BMP");
  EXPECT_TRUE(MenuIconAssign(menu, ItemSlot(), *edit, dialog));
  responder.AnswerFileName(inFolder);
  EXPECT_FALSE(MenuIconAssign(menu, PopupSlot(), *edit, dialog));
  EXPECT_EQ(*ItemSlot(), *PopupSlot());
  EXPECT_EQ(menu.OutBitmaps.size(), 1u);
  // A file from another folder: the edit shows it, the item gets no icon,
  // and the old one stays for the popup still using it.
  responder.AnswerFileName(outside);
  EXPECT_TRUE(MenuIconAssign(menu, ItemSlot(), *edit, dialog));
  EXPECT_EQ(edit->Text(), "obca.bmp");
  EXPECT_EQ(*ItemSlot(), nullptr);
  EXPECT_EQ(menu.OutBitmaps.size(), 1u);
  // No item: only the edit; a cancelled dialog: nothing.
  responder.AnswerFileName(inFolder);
  EXPECT_FALSE(MenuIconAssign(menu, nullptr, *edit, dialog));
  EXPECT_EQ(edit->Text(), "ikona.bmp");
  responder.AnswerCancel();
  edit->SetText("x");
  EXPECT_FALSE(MenuIconAssign(menu, ItemSlot(), *edit, dialog));
  EXPECT_EQ(edit->Text(), "x");
  // A file of that name in the folder that holds no picture: reported, the
  // slot and the edit as they were.
  const std::string bad = folder.Put("zla.bmp", "nic");
  responder.AnswerFileName(bad);
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_FALSE(MenuIconAssign(menu, PopupSlot(), *edit, dialog));
  EXPECT_EQ(*PopupSlot(), menu.OutBitmaps[0].get());
  EXPECT_EQ(edit->Text(), "x");
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(MenuIconsTest, ImportChoosesAnImportedIconOnceAndRemoveReleasesIt) {
  TMenuBitmap* first = menu.ImportBitmap(folder.Put("a.bmp", Bmp(4, 4, platform::clWhite, platform::clRed)));
  TMenuBitmap* second = menu.ImportBitmap(folder.Put("b.bmp", Bmp(4, 8, platform::clWhite, platform::clRed)));
  ASSERT_NE(second, nullptr);
  auto choose = [&](int row) {
    responder.AnswerForm([row](TForm& f) {
      f.Get<TOwnerDrawList>("InBitmaps").SetItemIndex(row);
      f.Get<platform::TBitBtn>("OKBtn").Click();
    });
  };
  choose(0);
  EXPECT_TRUE(MenuIconImport(menu, PopupSlot(), *edit, form.get()));
  EXPECT_EQ(*PopupSlot(), first);
  EXPECT_EQ(edit->Text(), "<zaimportowana>");
  choose(0);  // the icon already there
  edit->SetText("");
  EXPECT_FALSE(MenuIconImport(menu, PopupSlot(), *edit, form.get()));
  EXPECT_EQ(edit->Text(), "");
  choose(0);
  EXPECT_TRUE(MenuIconImport(menu, ItemSlot(), *edit, form.get()));
  // Cancelled, or no item: nothing (no window without an item).
  responder.AnswerForm(platform::mrCancel);
  EXPECT_FALSE(MenuIconImport(menu, ItemSlot(), *edit, form.get()));
  EXPECT_FALSE(MenuIconImport(menu, nullptr, *edit, form.get()));
  // The popup takes the second icon: the first stays for the item.
  choose(1);
  EXPECT_TRUE(MenuIconImport(menu, PopupSlot(), *edit, form.get()));
  EXPECT_EQ(menu.InBitmaps.size(), 2u);
  // Removing the item's icon frees the first, its last user gone.
  edit->SetText("<zaimportowana>");
  EXPECT_TRUE(MenuIconRemove(menu, ItemSlot(), *edit));
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(*ItemSlot(), nullptr);
  ASSERT_EQ(menu.InBitmaps.size(), 1u);
  EXPECT_EQ(menu.InBitmaps[0].get(), second);
  EXPECT_FALSE(MenuIconRemove(menu, ItemSlot(), *edit));
  // No item: only the edit is emptied.
  edit->SetText("abc");
  EXPECT_FALSE(MenuIconRemove(menu, nullptr, *edit));
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(*PopupSlot(), second);
}

TEST_F(MenuIconsTest, ExportWritesTheKeptBytesAndReportsAFailedWrite) {
  const std::string bytes = Bmp(5, 3, platform::clWhite, platform::clRed);
  TMenuBitmap* icon = menu.ImportBitmap(folder.Put("a.bmp", bytes));
  ASSERT_NE(icon, nullptr);
  platform::TSaveDialog dialog;
  SetupMenuIconSaveDialog(dialog);
  EXPECT_EQ(dialog.Title(), "Podaj nazwę pliku do eksportu bitmapy");
  EXPECT_EQ(dialog.DefaultExt(), "bmp");
  EXPECT_NE(dialog.Options() & platform::ofOverwritePrompt, 0u);
  const std::string target = elsewhere.Put("wynik.bmp", "stara treść");
  responder.AnswerFileName(target);
  MenuIconExport(icon, dialog);
  EXPECT_EQ(ScratchFolder::Get(target), bytes);
  // A folder that does not exist: the message says so.
  responder.AnswerFileName(elsewhere / "brak/wynik.bmp");
  responder.AnswerMessageBox(platform::IDOK);
  MenuIconExport(icon, dialog);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("|Nie można zapisać pliku: " + (elsewhere / "brak/wynik.bmp"), 0), 0u)
      << Messages()[0];
  // An outside icon or none: no dialog at all.
  ASSERT_NE(menu.AddBitmap("a.bmp"), nullptr);
  MenuIconExport(menu.OutBitmaps[0].get(), dialog);
  MenuIconExport(nullptr, dialog);
  EXPECT_EQ(responder.Pending(), 0);
}

TEST_F(MenuIconsTest, WindowIsUsableFromTheKeyboard) {
  ASSERT_NE(menu.ImportBitmap(folder.Put("a.bmp", Bmp(4, 4, platform::clWhite, platform::clRed))), nullptr);
  auto wnd = platform::MakeForm<TImportMenuBitmapWnd>(nullptr, menu);
  EXPECT_EQ(wnd->InBitmapsLabel->Caption(), "&Spośród dołączonych wcześniej:");
  EXPECT_EQ(wnd->InBitmapsLabel->FocusControl(), wnd->InBitmaps);
  EXPECT_EQ(wnd->NewBtn->Caption(), "&Z pliku");
  EXPECT_TRUE(wnd->OKBtn->Default());
  EXPECT_TRUE(wnd->CancelBtn->Cancel());
  EXPECT_TRUE(wnd->InBitmaps->TabStop());
  EXPECT_EQ(ControlAcceleratorClashes(*wnd), std::vector<std::string>{});
  // Enter in the list is OK, Escape is Anuluj.
  responder.AnswerForm([](TForm& f) { f.Get<TOwnerDrawList>("InBitmaps").SendKey(platform::VK_RETURN); });
  EXPECT_EQ(wnd->ShowModal(), platform::mrOk);
  auto again = platform::MakeForm<TImportMenuBitmapWnd>(nullptr, menu);
  responder.AnswerForm([](TForm& f) { f.Get<TOwnerDrawList>("InBitmaps").SendKey(platform::VK_ESCAPE); });
  EXPECT_EQ(again->ShowModal(), platform::mrCancel);
}

}  // namespace
