// The raster manager's small dialogs offscreen: "Informacja o rastrze",
// "Odnalezione rastry", "Konwersja do formatu rastra" and "Tworzenie rastra
// opisowego": what they show, what they refuse, their keys and tab order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/scratch_folder.h"
#include "common/form_focus.h"
#include "controls/edits/numedit.h"
#include "foundation/text/datetime.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/common/tiledkind.h"
#include "rasters/fit/terrain.h"
#include "rasters/layers/raster.h"
#include "rasters/tiled/monoraster.h"
#include "rasters/tiled/rasterreader.h"
#include "rasters/windows/rasterconvert.h"
#include "rasters/windows/rasterdescriptivewnd.h"
#include "rasters/windows/rasterinfownd.h"
#include "rasters/windows/selrasterwnd.h"
#include "view/core/tvview.h"
#include "view/markers/markers.h"

namespace rasterdialogs_test {
namespace {

using namespace platform;

// The tests queue their answers on the responder before the call that opens a modal window, and
// the answers are taken in the order queued. Whatever the responder reports goes through the
// callback and becomes a test failure. gtest builds a fresh fixture for each test, so Shown()
// starts empty, but within one test it grows from case to case.
struct RasterDialogsTest : ::testing::Test {
  TScriptedResponder responder{[](const std::string& f) { ADD_FAILURE() << f; }};
};

// ---- "Informacja o rastrze" ----

TEST(RasterInfoNames, TablesAndTexts) {
  // The table starts at kind -1, so kind k is entry k + 1: kind 3 reads entry 4, "precyzyjne". The
  // empty strings at both ends stand for -1 and 7, the first numbers outside the known range 0 to
  // 6, which must give no text. Kind 0 does have a name, "brak".
  const std::vector<std::string> kinds = {"",           "brak",      "narożniki sekcji",
                                          "dowolne punkty", "precyzyjne", "afiniczne",
                                          "ortofotograficzne", "ortofotograficzne uproszczone", ""};
  for (int kind = -1; kind <= 7; ++kind) EXPECT_EQ(FitKindName(kind), kinds[kind + 1]) << kind;
  // Shifted by one in the same way: code 2 reads entry 3, "z odbitki, skaner stołowy". Code 0
  // gives no text here, unlike fit kind 0, so the first two entries are both empty.
  const std::vector<std::string> acquisitions = {"",
                                                 "",
                                                 "z pierworysu",
                                                 "z odbitki, skaner stołowy",
                                                 "z odbitki, skaner bębnowy",
                                                 "z innego, skaner stołowy",
                                                 "z innego, skaner bębnowy",
                                                 ""};
  for (int code = -1; code <= 6; ++code) EXPECT_EQ(AcquisitionName(code), acquisitions[code + 1]) << code;

  // The sign decides first: even -0.001, which rounding to two decimals would turn into a zero,
  // counts as unknown. Zero itself is a known, exact accuracy. The rest is rounded to two
  // decimals, so 0.005 gives "0.01" and 123.456 gives "123.46".
  const struct {
    double Value;
    const char* Text;
  } accuracies[] = {{-1, "nieokreslona"}, {-0.001, "nieokreslona"}, {0, "0.00"},
                    {0.005, "0.01"},      {1.234, "1.23"},          {123.456, "123.46"}};
  for (const auto& a : accuracies) EXPECT_EQ(AccuracyText(a.Value), a.Text) << a.Value;

  // A depth other than 1, 8 or 24 falls back to the bare format name, as 4 does here.
  const struct {
    int Bits;
    const char* Text;
  } formats[] = {{1, "TVN (2 kolory)"}, {8, "TVN (256 kolorów)"}, {24, "TVN (16M kolorów)"}, {4, "TVN"}};
  for (const auto& f : formats) EXPECT_EQ(TiledFormatName(f.Bits), f.Text) << f.Bits;
}

TEST_F(RasterDialogsTest, TheInformationOfAnOldRaster) {
  TModRaster raster("/mapy/arkusz.tvr", 0, nullptr);
  // The pixel buffer has to match the size given with it: RowBytes(16) bytes for a row of 16
  // pixels, times 8 rows.
  raster.SetImage(16, 8, std::vector<std::uint8_t>(tvr::RowBytes(16) * 8, 0));
  // A reference to the raster's own header, not a copy. The fields changed further down therefore
  // reach the second window made from the same raster.
  tvr::TTvrHeader& h = raster.Header();
  // A designation of 13 characters with a Polish letter, then the rest.
  h.Title = "7.125.30.01ż Opis arkusza";
  h.Remarks = "Uwagi";
  h.Resolution = 400;
  h.Acquisition = 2;
  h.FitKind = 3;
  // The month and the day go in without leading zeros; the window shows them padded, "98.05.03".
  h.Date = tvr::TextToDateWord("98.5.3");
  h.MeanError = -1;
  auto w = MakeForm<TRasterInfoWnd>(raster);
  EXPECT_EQ(w->Caption(), "Informacja o rastrze");
  EXPECT_EQ(w->Fmt->Caption(), "TVR");
  // The title is cut after 13 characters, not 13 bytes. The letter "ż" takes two bytes in UTF-8,
  // so a cut by bytes would end right after it and push the blank to the front of Title2. The
  // blank that ends the designation stays in Title1.
  EXPECT_EQ(w->Title1->Caption(), "7.125.30.01ż ");
  EXPECT_EQ(w->Title2->Caption(), "Opis arkusza");
  EXPECT_EQ(w->FileName->Caption(), "/mapy/arkusz.tvr");
  EXPECT_EQ(w->Date->Caption(), "98.05.03");
  EXPECT_EQ(w->DPI->Caption(), "400");
  EXPECT_EQ(w->From->Caption(), "z odbitki, skaner stołowy");
  EXPECT_EQ(w->Wpas->Caption(), "precyzyjne");
  EXPECT_EQ(w->Accuracy->Caption(), "nieokreslona");
  EXPECT_EQ(w->Description->Caption(), "Uwagi");
  std::vector<std::string> captions;
  // The labels are looked up by component name, and the cast to a reference throws when a
  // component is not a TLabel. The order of the names must match the order of the expected
  // captions below.
  for (const char* name : {"FmtLabel", "Title1Label", "FileNameLabel", "DateLabel", "DPILabel", "FromLabel",
                           "WpasLabel", "AccuracyLabel", "DescriptionLabel"})
    captions.push_back(dynamic_cast<TLabel&>(*w->FindComponent(name)).Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Format pliku:", "Tytuł:", "Nazwa pliku:", "Data skaningu:", "DPI:",
                                                "Pozyskanie:", "Wpasowanie:", "Dokładność [m]:", "Opis:"}));

  // Unset date, no acquisition, exact fit; a long title keeps 100
  // characters after the designation.
  h.Date = 0;
  h.Acquisition = 0;
  h.MeanError = 0;
  // Three letters and ten blanks fill the 13 characters of the designation exactly. Of the 120
  // characters after it 100 are shown and the last 20 are dropped.
  h.Title = "ABC" + std::string(10, ' ') + std::string(120, 'x');
  // A new window is made for the changed header. The first one was filled from the old values, and
  // assigning to w lets it go.
  w = MakeForm<TRasterInfoWnd>(raster);
  EXPECT_EQ(w->Date->Caption(), "");
  EXPECT_EQ(w->From->Caption(), "");
  EXPECT_EQ(w->Accuracy->Caption(), "0.00");
  EXPECT_EQ(w->Title1->Caption(), "ABC" + std::string(10, ' '));
  EXPECT_EQ(w->Title2->Caption(), std::string(100, 'x'));

  // Shown modally, Enter and Escape both close it.
  for (const int key : {VK_RETURN, VK_ESCAPE}) {
    // The answer must be queued before ShowRasterInfoWnd, which returns only when the window has
    // closed. The key goes to the focused control, as a user's would, and is captured by value
    // because the callback runs later than this line.
    responder.AnswerForm([key](TForm& f) { f.ActiveControl()->SendKey(key); }, kRasterInfoCaption);
    ShowRasterInfoWnd(raster);
  }
  // One entry for each key. The two windows made with MakeForm above were not shown modally and so
  // are not counted.
  EXPECT_EQ(responder.Shown().size(), 2u);
}

TEST_F(RasterDialogsTest, TheInformationOfATiledRaster) {
  TRasterReader reader;
  // Quality plays the part that MeanError has in the old format: -1 is unknown, 0.5 shows as
  // "0.50" and 0 as "0.00". The bit depth alone changes the format text.
  const struct {
    std::uint8_t Bits;
    double Quality;
    const char* Format;
    const char* Accuracy;
    bool Dated;
    const char* Date;
  } cases[] = {{1, -1, "TVN (2 kolory)", "nieokreslona", true, "2003.05.07"},
               {8, 0.5, "TVN (256 kolorów)", "0.50", true, "2003.05.07"},
               {24, 0, "TVN (16M kolorów)", "0.00", false, ""}};
  for (const auto& c : cases) {
    // The header is built in memory with the depth, 40 and 20; the captions checked below come
    // from it and from the name passed to the raster.
    tvn::TTvnHeader h = SmallHeader(c.Bits, 40, 20);
    h.Quality = c.Quality;
    h.FitKind = 5;
    h.Acquisition = 5;
    h.Resolution = 300;
    h.Remarks = "orto";
    TPackedDateTime date = 0;
    PackDateTime(date, TDateTimeRec{2003, 5, 7, 0, 0, 0});
    // The packed date keeps the full year, so it shows as "2003.05.07", while the old format's
    // date has a two-digit year. Zero means that no date is set.
    h.Date = c.Dated ? date : 0;
    TMonoRaster raster("b.tvn", 0, h, reader);
    auto w = MakeForm<TRasterInfoWnd>(raster);
    EXPECT_EQ(w->Fmt->Caption(), c.Format);
    EXPECT_EQ(w->Accuracy->Caption(), c.Accuracy);
    // The title is the one SmallHeader gives. Its 6 characters fit into the 13 of the designation,
    // so nothing is left for Title2.
    EXPECT_EQ(w->Title1->Caption(), "arkusz");
    EXPECT_EQ(w->Title2->Caption(), "");
    EXPECT_EQ(w->Date->Caption(), c.Date) << "a raster without a date shows none";
    EXPECT_EQ(w->DPI->Caption(), "300");
    EXPECT_EQ(w->From->Caption(), "z innego, skaner bębnowy");
    EXPECT_EQ(w->Wpas->Caption(), "ortofotograficzne");
    EXPECT_EQ(w->FileName->Caption(), "b.tvn");
    EXPECT_EQ(w->Description->Caption(), "orto");
  }
}

// ---- "Odnalezione rastry" ----

TEST_F(RasterDialogsTest, TheSelectionWindow) {
  auto w = MakeForm<TSelRasterWnd>();
  EXPECT_EQ(w->Caption(), "Odnalezione rastry");
  EXPECT_EQ(w->ListLabel->Caption(), "&Wybierz raster:");
  EXPECT_EQ(w->CancelBtn->Caption(), "Anuluj");
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "List");
  // The focus starts on the list, so the third Tab must come back to it; that proves the ring
  // closes without a hidden stop.
  EXPECT_EQ(TabThrough(*w, 3), (std::vector<std::string>{"OkBtn", "CancelBtn", "List"}));

  const std::vector<std::string> names = {"a.tvr", "b.tvn", "c.tvn"};
  // The preselected item, OK, Cancel and Escape.
  struct {
    std::int32_t Start;
    int Select;  // -2: leave, else the item clicked
    bool Ok;
    bool Answer;
    std::int32_t After;
  } cases[] = {{1, -2, true, true, 1}, {0, 2, true, true, 2}, {2, 0, false, false, 2}, {7, -2, true, false, 7}};
  // Traced: start 1 untouched and OK gives 1; start 0 with a click on item 2 gives 2; start 2 with
  // a click on item 0 and Escape keeps 2, as a refused choice must not reach the caller. Start 7
  // is past the three names, so nothing is selected, Enter answers false and the caller's 7 stays.
  for (const auto& c : cases) {
    // A value that no case expects. If the callback did not run, the comparison of shown below
    // would fail instead of passing by chance.
    int shown = -5;
    responder.AnswerForm(
        [&](TForm& f) {
          auto& s = dynamic_cast<TSelRasterWnd&>(f);
          EXPECT_EQ(s.List->Items().ToVector(), names);
          shown = s.List->ItemIndex();
          if (c.Select >= 0) s.List->UserSelect(c.Select);
          s.ActiveControl()->SendKey(c.Ok ? VK_RETURN : VK_ESCAPE);
        },
        kSelRasterCaption);
    // The index goes in as the item to preselect and comes out as the one chosen. It is a copy, so
    // the table keeps its start value for the later checks.
    std::int32_t index = c.Start;
    EXPECT_EQ(RunSelRasterWnd(names, index), c.Answer) << c.Start;
    EXPECT_EQ(shown, c.Start < 3 ? c.Start : -1);
    EXPECT_EQ(index, c.After);
  }

  // A double click closes with OK only with an item selected.
  responder.AnswerForm(
      [](TForm& f) {
        auto& s = dynamic_cast<TSelRasterWnd&>(f);
        // A point below the three short rows, so the click hits no item. ModalResult is read
        // inside the callback, while the window is still open, because that is the place where a
        // wrong close would show.
        s.List->DblClickAt(10, 150);
        EXPECT_EQ(s.ModalResult(), mrNone) << "no item selected";
        // On the first row: it is selected and taken.
        s.List->DblClickAt(10, 5);
        EXPECT_EQ(s.ModalResult(), mrOk);
      },
      kSelRasterCaption);
  // With -1 nothing is preselected, which the first double click needs: an item already selected
  // would let it close the window.
  std::int32_t index = -1;
  EXPECT_TRUE(RunSelRasterWnd(names, index));
  EXPECT_EQ(index, 0);
}

// ---- "Konwersja do formatu rastra" ----

TEST(RasterConvertFilter, FromExtensions) {
  // The list is split at commas, blanks around an extension are dropped and empty parts skipped.
  // The first entry joins the masks with ";", then each extension gets an entry of its own, so
  // even "jpg" alone appears twice. A list without extensions must give an empty filter, not a
  // heading with no masks.
  const struct {
    const char* Extensions;
    const char* Filter;
  } cases[] = {{"bmp,tif", "Pliki graficzne|*.bmp;*.tif|bmp|*.bmp|tif|*.tif"},
               {"jpg", "Pliki graficzne|*.jpg|jpg|*.jpg"},
               {" bmp , ,tif,", "Pliki graficzne|*.bmp;*.tif|bmp|*.bmp|tif|*.tif"},
               {"", ""},
               {" , ", ""}};
  for (const auto& c : cases) EXPECT_EQ(GraphicFilesFilter(c.Extensions), c.Filter) << c.Extensions;
}

TEST_F(RasterDialogsTest, TheConversionWindowsLookAndKeys) {
  // The first list holds the extensions for the new kind, the second those for the old one. With
  // both given, the choice of kind is open.
  auto w = MakeForm<TRasterConvert>("bmp,tif", "bmp");
  EXPECT_EQ(w->Caption(), "Konwersja do formatu rastra");
  EXPECT_EQ(w->HelpContext(), 632);
  EXPECT_EQ(w->InFileLabel->Caption(), "Plik &wejściowy:");
  EXPECT_EQ(w->InFileView->Caption(), "Prze&glądaj...");
  EXPECT_EQ(w->Inversion->Caption(), "&Inwersja barw");
  EXPECT_EQ(w->FromFile->Caption(), "Wpasowanie &na podstawie pliku");
  EXPECT_EQ(w->ReductionLabel->Caption(), "&Dodatkowa redukcja rozdzielczości o:");
  EXPECT_EQ(w->Reduction->Text(), "0");
  EXPECT_EQ(w->PercentLabel->Caption(), "%");
  EXPECT_EQ(w->RasterType->Caption(), "Rodzaj rastra");
  EXPECT_EQ(w->RasterType->Columns(), 2);
  EXPECT_EQ(w->RasterType->Items().ToVector(),
            (std::vector<std::string>{"w n&owym formacie (TVN)", "w &starym formacie (TVR)"}));
  EXPECT_EQ(w->Force256->Caption(), "Konwertuj raster 16M kolorów na &256 kolorów");
  EXPECT_EQ(w->Force16M->Caption(), "Konwertuj raster 256 kolorów na &16M kolorów");
  EXPECT_EQ(w->OpenDialog->Title(), "Podaj nazwę pliku do konwersji");
  // Each caption above marks its own letter or digit with "&": w, g, i, n, d, o, s, 2 and 1.
  // Whoever changes a caption must keep them distinct, or Alt with that key would no longer name
  // one control.
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "InFile");
  // The two radio buttons of the kind are stops of their own.
  EXPECT_EQ(TabThrough(*w, 12),
            (std::vector<std::string>{"InFileView", "Inversion", "FromFile", "Reduction", "RasterType", "RasterType",
                                      "Force256", "Force16M", "OkBtn", "CancelBtn", "HelpBtn", "InFile"}));
}

// Which kinds the two lists offer: the choice, whether it can change, the
// dialog's filter, and the forcing boxes of the new kind only.
TEST_F(RasterDialogsTest, TheConversionKindFollowsTheExtensionLists) {
  const std::string both = "Pliki graficzne|*.bmp;*.tif|bmp|*.bmp|tif|*.tif";
  const std::string old = "Pliki graficzne|*.bmp|bmp|*.bmp";
  const struct {
    const char* New;
    const char* Old;
    int Index;
    bool Enabled;
  } cases[] = {{"bmp,tif", "bmp", kConvertToNew, true},
               {"", "bmp", kConvertToOld, false},
               {"bmp,tif", "", kConvertToNew, false}};
  // With both lists the new kind is preselected and can be changed. With one list empty the other
  // kind is set and the radio group disabled, so the user cannot reach a kind that has no
  // extensions.
  for (const auto& c : cases) {
    auto w = MakeForm<TRasterConvert>(c.New, c.Old);
    EXPECT_EQ(w->RasterType->ItemIndex(), c.Index) << c.New << "/" << c.Old;
    EXPECT_EQ(w->RasterType->Enabled(), c.Enabled) << c.New << "/" << c.Old;
    EXPECT_EQ(w->OpenDialog->Filter(), c.Index == kConvertToNew ? both : old);
    EXPECT_EQ(w->Force256->Enabled(), c.Index == kConvertToNew);
    EXPECT_EQ(w->Force16M->Enabled(), c.Index == kConvertToNew);
  }

  // Switching to the old kind clears and disables the forcing; back to the
  // new one enables it, still clear.
  auto w = MakeForm<TRasterConvert>("bmp,tif", "bmp");
  w->Force256->SetChecked(true);
  w->Force16M->SetChecked(true);
  // UserSelect acts as the user's choice does, so the window's reaction to the change runs and
  // updates the filter and the boxes together.
  w->RasterType->UserSelect(kConvertToOld);
  EXPECT_EQ(w->OpenDialog->Filter(), old);
  for (TCheckBox* box : {w->Force256, w->Force16M}) {
    EXPECT_FALSE(box->Enabled()) << box->Name();
    EXPECT_FALSE(box->Checked()) << box->Name();
  }
  w->RasterType->UserSelect(kConvertToNew);
  EXPECT_EQ(w->OpenDialog->Filter(), both);
  for (TCheckBox* box : {w->Force256, w->Force16M}) {
    // Enabled but still clear: the ticks set before the switch must not come back on their own.
    EXPECT_TRUE(box->Enabled()) << box->Name();
    EXPECT_FALSE(box->Checked()) << box->Name();
  }
}

// OK takes a reduction from 0 to 99 only; anything else is refused with
// the edit focused and its text selected, and Cancel still closes.
TEST_F(RasterDialogsTest, TheConversionChecksTheReductionOnOk) {
  // 99 and 100 stand on both sides of the upper limit, and -1 lies just below the lower one. The
  // empty text and "5x" are not numbers and are refused with the same message.
  const struct {
    const char* Text;
    bool Accepted;
  } cases[] = {{"0", true}, {"99", true}, {"100", false}, {"-1", false}, {"", false}, {"5x", false}};
  for (const auto& c : cases) {
    auto w = MakeForm<TRasterConvert>("bmp", "bmp");
    responder.AnswerForm(
        [&](TForm& f) {
          auto& r = dynamic_cast<TRasterConvert&>(f);
          r.Reduction->SetText(c.Text);
          r.OkBtn->Click();
        },
        kRasterConvertCaption);
    // A refused OK leaves the window in its modal loop, so two more answers are needed: one for
    // the message box and one that looks at the window again and cancels it. Without the last one
    // the window would have nothing to close it.
    if (!c.Accepted) {
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm(
          [&](TForm& f) {
            auto& r = dynamic_cast<TRasterConvert&>(f);
            EXPECT_EQ(Focused(r), "Reduction") << c.Text;
            EXPECT_EQ(r.Reduction->SelStart(), 0);
            // The whole text is selected: 3 characters for "100", none for the empty text. Typing
            // then replaces the refused value.
            EXPECT_EQ(r.Reduction->SelLength(), static_cast<int>(std::string(c.Text).size()));
            r.CancelBtn->Click();
          },
          kRasterConvertCaption);
    }
    // Shown() also holds the modals of the earlier cases, so this case counts from here.
    const std::size_t before = responder.Shown().size();
    EXPECT_EQ(w->ShowModal(), c.Accepted ? mrOk : mrCancel) << c.Text;
    if (!c.Accepted) {
      // Two entries, not three: the window was shown once, and its second answer belongs to the
      // same showing. This is an ASSERT because the next line indexes the entry. Entry before is
      // the window, before + 1 the message box.
      ASSERT_EQ(responder.Shown().size(), before + 2) << c.Text;
      const TShownModal& box = responder.Shown()[before + 1];
      EXPECT_EQ(box.kind, TModalKind::MessageBox);
      EXPECT_EQ(box.text, "Niepoprawna wartość");
      EXPECT_EQ(box.caption, "");
      EXPECT_EQ(box.flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    }
  }
}

// "Przeglądaj...": the kind's filter, the remembered folder, the chosen
// file into the edit; a cancelled dialog changes nothing.
TEST_F(RasterDialogsTest, TheConversionBrowsesFromTheRememberedFolder) {
  // The function returns a reference to a folder shared by the windows, so the test sets it
  // directly and clears it at the end; otherwise the path would leak into tests that run later in
  // the same process.
  RasterConvertFolder() = "/dane/skany";
  auto w = MakeForm<TRasterConvert>("bmp,tif", "bmp");
  // The kind is changed before browsing so that the dialog must receive the old kind's filter and
  // not the one the window started with.
  w->RasterType->UserSelect(kConvertToOld);
  responder.AnswerDialog([](TCommonDialog& d) {
    auto& open = dynamic_cast<TOpenDialog&>(d);
    EXPECT_EQ(open.InitialDir(), "/dane/skany");
    EXPECT_EQ(open.Filter(), "Pliki graficzne|*.bmp|bmp|*.bmp");
    open.SetFileName("/inne/mapa.bmp");
    return true;
  });
  w->InFileView->Click();
  EXPECT_EQ(w->InFile->Text(), "/inne/mapa.bmp");
  // The folder is remembered as soon as the file is chosen, with this window still open. The
  // descriptive raster's window below stores its folder later, when it goes.
  EXPECT_EQ(RasterConvertFolder(), "/inne");
  responder.AnswerCancel();
  w->InFileView->Click();
  // The cancelled dialog leaves both the text of the edit and the folder of the first choice.
  EXPECT_EQ(w->InFile->Text(), "/inne/mapa.bmp");
  EXPECT_EQ(RasterConvertFolder(), "/inne");
  // Another window starts there.
  auto next = MakeForm<TRasterConvert>("bmp", "");
  responder.AnswerDialog([](TCommonDialog& d) {
    EXPECT_EQ(dynamic_cast<TOpenDialog&>(d).InitialDir(), "/inne");
    return false;
  });
  next->InFileView->Click();
  RasterConvertFolder().clear();
}

// ---- "Tworzenie rastra opisowego" ----

TEST_F(RasterDialogsTest, TheDescriptiveWindowsLookAndKeys) {
  // The sources are, in order, the marking rectangle, the picture for its button and the result of
  // the library check. Here there is no rectangle, and the check of 1 makes the contour lines
  // available, which the tab order below relies on.
  auto w = MakeForm<TRasterDescriptiveWnd>(TRasterDescriptiveSources{nullptr, nullptr, 1});
  EXPECT_EQ(w->Caption(), "Tworzenie rastra opisowego");
  EXPECT_EQ(w->HelpContext(), 6321);
  EXPECT_EQ(w->PixelSizeLabel->Caption(), "&Wielkość kwadratu jednostkowego [m]:");
  EXPECT_EQ(w->PrecisionLabel->Caption(), "&Rozdzielczość wielkości opisującej");
  EXPECT_EQ(w->PixelSize->Text(), "1.00");
  EXPECT_EQ(w->Precision->Text(), "0.010000");
  EXPECT_EQ(w->Coords->Caption(), "Współrzędne rzeczywiste rastra (lewy dolny i prawy górny narożnik)");
  // Two decimals for the four coordinates. The precision edit above shows six, since its default
  // of 0.01 may be made much finer.
  for (TFloatEdit* e : {w->RX1, w->RY1, w->RX2, w->RY2}) EXPECT_EQ(e->Precision(), 2) << e->Name();
  EXPECT_EQ(w->RectMarkCoord->Hint(), "Pobierz współrzędne z prostokąta zaznaczającego");
  EXPECT_FALSE(w->RectMarkCoord->Enabled()) << "no marking rectangle";
  EXPECT_EQ(w->Terrain->Caption(), "Opis terenu");
  EXPECT_EQ(w->FileZ->Caption(), "&Opis wysokości z pliku:");
  EXPECT_EQ(w->ContourLineZ->Caption(), "Opis wysokości z ostatnio wy&generowanych warstwic");
  EXPECT_TRUE(w->FileZ->Checked());
  EXPECT_FALSE(w->ContourLineZ->Checked());
  EXPECT_EQ(w->OpenDialog->Title(), "Podaj nazwę pliku z opisem terenu");
  EXPECT_EQ(w->OpenDialog->Filter(), "Opisy terenu (*.ofd)|*.ofd|Wszystkie pliki (*.*)|*.*");
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  EXPECT_EQ(Focused(*w), "PixelSize");
  // The two terrain radio buttons are separate stops, with the file edit and its button between
  // them. The disabled RectMarkCoord is not a stop.
  EXPECT_EQ(TabThrough(*w, 13),
            (std::vector<std::string>{"Precision", "RX1", "RY1", "RX2", "RY2", "FileZ", "LandFile", "LandFileView",
                                      "ContourLineZ", "OkBtn", "CancelBtn", "HelpBtn", "PixelSize"}));
}

// The radio buttons enable the file and its button for FileZ only; the
// contour lines serve only when the library's check is positive.
TEST_F(RasterDialogsTest, TheTerrainChoice) {
  // Zero and negative answers both mean that the contour lines cannot be used; a positive one need
  // not be exactly 1, as 7 shows.
  const struct {
    std::int32_t Check;
    bool Contours;
  } checks[] = {{-1, false}, {0, false}, {1, true}, {7, true}};
  for (const auto& c : checks) {
    auto w = MakeForm<TRasterDescriptiveWnd>(TRasterDescriptiveSources{nullptr, nullptr, c.Check});
    EXPECT_EQ(w->ContourLineZ->Enabled(), c.Contours) << c.Check;
  }
  // The program's own check: no library answers 0, the test library 1.
  ScratchFolder empty;
  // The folder is a setting outside the window, and an empty one holds no library to find. A
  // window made without sources asks the program's own, so its radio button must follow this
  // setting.
  SetTriangulationFolderForTests(empty.Path());
  EXPECT_EQ(ProgramDescriptiveSources().TriangulationCheck, 0);
  EXPECT_FALSE(MakeForm<TRasterDescriptiveWnd>()->ContourLineZ->Enabled());
  SetTriangulationFolderForTests(TEST_TRIANGLES_DIR "/full");
  EXPECT_EQ(ProgramDescriptiveSources().TriangulationCheck, 1);
  EXPECT_TRUE(MakeForm<TRasterDescriptiveWnd>()->ContourLineZ->Enabled());
  // The setting outlives the windows above, so it is turned away from the test library again
  // before the test goes on.
  SetTriangulationFolderForTests(empty.Path());

  // The check is given directly here, so this part does not depend on the folder set above.
  auto w = MakeForm<TRasterDescriptiveWnd>(TRasterDescriptiveSources{nullptr, nullptr, 1});
  EXPECT_TRUE(w->LandFile->Enabled());
  EXPECT_TRUE(w->LandFileView->Enabled());
  w->ContourLineZ->Click();
  EXPECT_FALSE(w->FileZ->Checked());
  EXPECT_FALSE(w->LandFile->Enabled());
  EXPECT_FALSE(w->LandFileView->Enabled());
  w->FileZ->Click();
  EXPECT_TRUE(w->LandFile->Enabled());
  EXPECT_TRUE(w->LandFileView->Enabled());
}

// The terrain file's dialog starts in the remembered folder; the window
// remembers the folder of the file chosen when it goes.
TEST_F(RasterDialogsTest, TheTerrainFileFolderIsRemembered) {
  RasterDescriptiveFolder() = "/dane/teren";
  {
    auto w = MakeForm<TRasterDescriptiveWnd>(TRasterDescriptiveSources{});
    responder.AnswerDialog([](TCommonDialog& d) {
      EXPECT_EQ(dynamic_cast<TOpenDialog&>(d).InitialDir(), "/dane/teren");
      dynamic_cast<TOpenDialog&>(d).SetFileName("/pomiary/gora.ofd");
      return true;
    });
    w->LandFileView->Click();
    EXPECT_EQ(w->LandFile->Text(), "/pomiary/gora.ofd");
    EXPECT_EQ(RasterDescriptiveFolder(), "/dane/teren") << "only when the window goes";
  }
  EXPECT_EQ(RasterDescriptiveFolder(), "/pomiary");
  RasterDescriptiveFolder().clear();
}

// The marking rectangle's Left, Top, Right and Bottom go to X1, Y1, X2, Y2;
// an empty rectangle leaves the button off.
TEST_F(RasterDialogsTest, TheMarkingRectangleGivesTheCorners) {
  TTvView view;
  // The marker is built on the view, so the view is declared first and destroyed last.
  TViewRectMarker marker(nullptr, view);
  // A marker is present but its rectangle is still empty, which must count the same as no marker
  // at all.
  auto empty = MakeForm<TRasterDescriptiveWnd>(TRasterDescriptiveSources{&marker, nullptr, 0});
  EXPECT_FALSE(empty->RectMarkCoord->Enabled());
  marker.Rect = TRealRect{100.5, 200, 300, 400.25};
  TBitmap glyph(20, 20);
  auto w = MakeForm<TRasterDescriptiveWnd>(TRasterDescriptiveSources{&marker, &glyph, 0});
  EXPECT_TRUE(w->RectMarkCoord->Enabled());
  EXPECT_NE(w->RectMarkCoord->Glyph(), nullptr);
  w->RectMarkCoord->Click();
  std::vector<std::string> texts;
  // Read in the order X1, Y1, X2, Y2, so a swap of Top and Right would show as 300.00 in the
  // second place. The whole numbers gain two decimals, as the edits' precision demands.
  for (TFloatEdit* e : {w->RX1, w->RY1, w->RX2, w->RY2}) texts.push_back(e->Text());
  EXPECT_EQ(texts, (std::vector<std::string>{"100.50", "200.00", "300.00", "400.25"}));
}

// OK needs both values above 0; Anuluj, Escape and the close box leave the
// window whatever was typed (a zero once kept the user in the window).
TEST_F(RasterDialogsTest, TheDescriptiveWindowChecksItsValuesOnOkOnly) {
  // Each value is tried alone at zero and below while the other one is good, so a check that
  // looked at just one of the two would fail.
  const struct {
    const char* PixelSize;
    const char* Precision;
  } refused[] = {{"1", "0"}, {"0", "0.01"}, {"-2", "1"}, {"1", "-0.5"}};
  // The same three answers as for a refused reduction: OK, the message box, then Anuluj on the
  // window that stayed open.
  for (const auto& c : refused) {
    responder.AnswerForm(
        [&](TForm& f) {
          auto& d = dynamic_cast<TRasterDescriptiveWnd&>(f);
          d.PixelSize->SetText(c.PixelSize);
          d.Precision->SetText(c.Precision);
          d.OkBtn->Click();
        },
        kRasterDescriptiveCaption);
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([](TForm& f) { dynamic_cast<TRasterDescriptiveWnd&>(f).CancelBtn->Click(); },
                         kRasterDescriptiveCaption);
    const std::size_t before = responder.Shown().size();
    auto w = MakeForm<TRasterDescriptiveWnd>(TRasterDescriptiveSources{});
    EXPECT_EQ(w->ShowModal(), mrCancel) << c.PixelSize << " " << c.Precision;
    ASSERT_EQ(responder.Shown().size(), before + 2);
    const TShownModal& box = responder.Shown()[before + 1];
    EXPECT_EQ(box.text, "Wartość jednego z parametrów <= 0");
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
  }

  // Precision 0: every way of cancelling closes at once, with no message.
  const std::function<void(TRasterDescriptiveWnd&)> cancels[] = {
      [](TRasterDescriptiveWnd& d) { d.CancelBtn->Click(); },
      [](TRasterDescriptiveWnd& d) { d.ActiveControl()->SendKey(VK_ESCAPE); },
      [](TRasterDescriptiveWnd& d) { d.Close(); }};
  // The precision of 0 is one that OK refuses, so a close without a message box proves that
  // cancelling skips the check.
  for (const auto& cancel : cancels) {
    responder.AnswerForm(
        [&](TForm& f) {
          auto& d = dynamic_cast<TRasterDescriptiveWnd&>(f);
          d.Precision->SetText("0");
          cancel(d);
        },
        kRasterDescriptiveCaption);
    const std::size_t before = responder.Shown().size();
    auto w = MakeForm<TRasterDescriptiveWnd>(TRasterDescriptiveSources{});
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_EQ(responder.Shown().size(), before + 1) << "no message";
  }

  // Good values: Enter closes with OK, the values there to read.
  responder.AnswerForm(
      [](TForm& f) {
        auto& d = dynamic_cast<TRasterDescriptiveWnd&>(f);
        d.PixelSize->SetText("2.5");
        d.Precision->SetText("0.001");
        d.RX1->SetText("10");
        d.ActiveControl()->SendKey(VK_RETURN);
      },
      kRasterDescriptiveCaption);
  auto w = MakeForm<TRasterDescriptiveWnd>(TRasterDescriptiveSources{});
  EXPECT_EQ(w->ShowModal(), mrOk);
  // The values are read after the window has closed, which works because the test still owns it.
  // They are compared exactly: 0.001 must come back as typed, not rounded to the two decimals that
  // the pixel size shows.
  EXPECT_EQ(w->PixelSize->Value(), 2.5);
  EXPECT_EQ(w->Precision->Value(), 0.001);
  EXPECT_EQ(w->RX1->Value(), 10);
}

}  // namespace
}  // namespace rasterdialogs_test
