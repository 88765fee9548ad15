/*
 * Checks that settings survive the trip from a TConfig into the controls and back. The fixture
 * builds the pages on a host form; a test loads a record, often changes a control as a user would,
 * saves, and compares. Loading does not alter the record, and saving writes into whichever record
 * the test passes, so saving into a fresh one shows what the controls themselves hold. Where input
 * is refused, a message box comes up, and the test has to script its answer beforehand.
 */
#include "shell/config/configshow.h"

#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/config_pages.h"
#include "common/fail.h"
#include "controls/edits/kbedit.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/trackbar.h"
#include "shell/config/configdialog.h"

// The general display, raster, objects and sheet-grid pages and the main
// settings' controls on the dialog's own pages: what a record gives the
// controls and what the controls give back.

namespace {

using namespace platform;

// The host is a base class and so is built before the member pages, whose constructor needs its
// kit and form. GoogleTest makes a new fixture for each test, so no control state carries over.
struct ConfigShowTest : ::testing::Test, ConfigPageHost {
  TConfigShowPages pages{kit, *form};

  // The names of three different line styles of the library.
  std::vector<std::string> LineNames() {
    std::vector<std::string> names = pages.GridPrimaryLineType.List->Items().ToVector();
    // A short library fails the test here but does not stop it. The resize then pads with empty
    // names, so indexing the first three stays within bounds.
    EXPECT_GE(names.size(), 3u);
    names.resize(3);
    return names;
  }

  // Fills the controls of all five groups from one record, so that a field wired to a control of
  // another group shows up as well.
  void LoadAll(const TConfig& C) {
    pages.LoadRaster(C);
    pages.LoadObjects(C);
    pages.LoadShowGeneral(C);
    pages.LoadGrid(C);
    pages.LoadMisc(C);
  }
  // The counterpart of LoadAll. A field that no page writes keeps the value it already had in C.
  void SaveAll(TConfig& C) {
    pages.SaveRaster(C);
    pages.SaveObjects(C);
    pages.SaveShowGeneral(C);
    pages.SaveGrid(C);
    pages.SaveMisc(C);
  }
};

// Every value these pages show differs from its default and from every
// other value of its kind.
TConfig DistinctRecord(const std::vector<std::string>& Lines) {
  TConfig c;
  c.Decimals = 4;
  // Has to be ten to the power of Decimals, here 10^4, because saving derives the factor from the
  // decimals. Any other value would not come back.
  c.DecimalFactor = 10000;
  // Has to be a zone the field accepts; 6, for example, is refused.
  c.Zone = 3;
  c.Degrees = false;
  c.RasterColour = 0x010203;
  c.FastRasters = false;
  c.PointRasterPrint = true;
  // The fraction would expose a control that rounds to whole numbers.
  c.RasterCacheSize = 7.5;
  c.MaxMonoRaster = 111;
  c.Max256Raster = 222;
  c.Max16MRaster = 333;
  c.JpegQuality = 37;
  c.JpegPriority = 1;
  c.JpegSmoothing = false;
  c.ChangedObjectColour = 0x040506;
  c.RecolourChangedObjects = true;
  c.GridPrimaryColour = 0x070809;
  c.GridSecondaryColour = 0x0A0B0C;
  c.GridCrossColour = 0x0D0E0F;
  c.GridCodeColour = 0x101112;
  // These must be names the library knows, since an unknown one comes back as style one.
  c.GridPrimaryLine.Name = Lines[0];
  c.GridSecondaryLine.Name = Lines[1];
  c.GridCrossLine.Name = Lines[2];
  // Flags have only two values and cannot all differ from one another: a swap of the primary and
  // cross flags would pass unnoticed here. EveryFlagComesBackAlone covers that case.
  c.GridPrimaryThick = true;
  c.GridSecondaryThick = false;
  c.GridCrossThick = true;
  c.GridCodeItalic = true;
  c.GridCodeHeight = 12.345;
  c.GridCodeJustification = 3;
  c.GridPrimaryVisible = true;
  c.GridSecondaryVisible = false;
  c.GridCrossVisible = true;
  c.GridCodeVisible = false;
  c.TemplateLayerFolder = "/dane/wzorce";
  c.ConfirmClose = true;
  return c;
}

TEST_F(ConfigShowTest, EveryControlGivesBackItsOwnField) {
  const TConfig in = DistinctRecord(LineNames());
  LoadAll(in);
  // Starts with the defaults, so a field that is never saved differs from the input and fails its
  // comparison.
  TConfig out;
  SaveAll(out);
  EXPECT_EQ(out.Decimals, in.Decimals);
  EXPECT_EQ(out.DecimalFactor, in.DecimalFactor);
  EXPECT_EQ(out.Zone, in.Zone);
  EXPECT_EQ(out.Degrees, in.Degrees);
  EXPECT_EQ(out.RasterColour, in.RasterColour);
  EXPECT_EQ(out.FastRasters, in.FastRasters);
  EXPECT_EQ(out.PointRasterPrint, in.PointRasterPrint);
  EXPECT_DOUBLE_EQ(out.RasterCacheSize, in.RasterCacheSize);
  EXPECT_EQ(out.MaxMonoRaster, in.MaxMonoRaster);
  EXPECT_EQ(out.Max256Raster, in.Max256Raster);
  EXPECT_EQ(out.Max16MRaster, in.Max16MRaster);
  EXPECT_EQ(out.JpegQuality, in.JpegQuality);
  EXPECT_EQ(out.JpegPriority, in.JpegPriority);
  EXPECT_EQ(out.JpegSmoothing, in.JpegSmoothing);
  EXPECT_EQ(out.ChangedObjectColour, in.ChangedObjectColour);
  EXPECT_EQ(out.RecolourChangedObjects, in.RecolourChangedObjects);
  EXPECT_EQ(out.GridPrimaryColour, in.GridPrimaryColour);
  EXPECT_EQ(out.GridSecondaryColour, in.GridSecondaryColour);
  EXPECT_EQ(out.GridCrossColour, in.GridCrossColour);
  EXPECT_EQ(out.GridCodeColour, in.GridCodeColour);
  EXPECT_EQ(out.GridPrimaryLine.Name, in.GridPrimaryLine.Name);
  EXPECT_EQ(out.GridSecondaryLine.Name, in.GridSecondaryLine.Name);
  EXPECT_EQ(out.GridCrossLine.Name, in.GridCrossLine.Name);
  // The input record set only the name; saving must also resolve it to the library's line style.
  EXPECT_NE(out.GridCrossLine.Line, nullptr);
  EXPECT_EQ(out.GridPrimaryThick, in.GridPrimaryThick);
  EXPECT_EQ(out.GridSecondaryThick, in.GridSecondaryThick);
  EXPECT_EQ(out.GridCrossThick, in.GridCrossThick);
  EXPECT_EQ(out.GridCodeItalic, in.GridCodeItalic);
  EXPECT_DOUBLE_EQ(out.GridCodeHeight, in.GridCodeHeight);
  EXPECT_EQ(out.GridCodeJustification, in.GridCodeJustification);
  EXPECT_EQ(out.GridPrimaryVisible, in.GridPrimaryVisible);
  EXPECT_EQ(out.GridSecondaryVisible, in.GridSecondaryVisible);
  EXPECT_EQ(out.GridCrossVisible, in.GridCrossVisible);
  EXPECT_EQ(out.GridCodeVisible, in.GridCodeVisible);
  EXPECT_EQ(out.TemplateLayerFolder, in.TemplateLayerFolder);
  EXPECT_EQ(out.ConfirmClose, in.ConfirmClose);
}

// Each flag set alone comes back alone: no check box is bound to another
// flag.
TEST_F(ConfigShowTest, EveryFlagComesBackAlone) {
  const TConfigFlags flags{
      {"Degrees", &TConfig::Degrees},
      {"FastRasters", &TConfig::FastRasters},
      {"PointRasterPrint", &TConfig::PointRasterPrint},
      {"JpegSmoothing", &TConfig::JpegSmoothing},
      {"RecolourChangedObjects", &TConfig::RecolourChangedObjects},
      {"GridPrimaryThick", &TConfig::GridPrimaryThick},
      {"GridSecondaryThick", &TConfig::GridSecondaryThick},
      {"GridCrossThick", &TConfig::GridCrossThick},
      {"GridCodeItalic", &TConfig::GridCodeItalic},
      {"GridPrimaryVisible", &TConfig::GridPrimaryVisible},
      {"GridSecondaryVisible", &TConfig::GridSecondaryVisible},
      {"GridCrossVisible", &TConfig::GridCrossVisible},
      {"GridCodeVisible", &TConfig::GridCodeVisible},
      {"ConfirmClose", &TConfig::ConfirmClose},
  };
  // Both callbacks run over all the pages, so a box bound to a flag shown on another page is
  // caught too.
  ExpectEveryFlagComesBackAlone(
      flags, [this](const TConfig& C) { LoadAll(C); }, [this](TConfig& C) { SaveAll(C); });
}

TEST_F(ConfigShowTest, AngleUnitFollowsTheChosenItem) {
  TConfig c;
  c.Degrees = true;
  pages.LoadShowGeneral(c);
  EXPECT_TRUE(pages.DegreesChosen());
  pages.ShowGeneralAngle->UserSelect(1);  // "grady"
  // The answer comes from the control's present choice, before anything is saved to the record.
  EXPECT_FALSE(pages.DegreesChosen());
  pages.SaveShowGeneral(c);
  EXPECT_FALSE(c.Degrees);
}

TEST_F(ConfigShowTest, DecimalsAcceptZeroToSixAndStoringSetsTheFactor) {
  TConfig c;
  pages.LoadShowGeneral(c);
  TScriptedResponder responder(Fail);
  for (const char* refused : {"7", "8"}) {
    // Queued before SetText because the refusal box comes up while the text is being set. The
    // field then shows "2" again, the value loaded from the default record.
    responder.AnswerMessageBox(IDOK);
    pages.ShowGeneralDecimals->SetText(refused);
    EXPECT_EQ(pages.ShowGeneralDecimals->Text(), "2") << refused;
  }
  struct Case {
    const char* Text;
    std::uint8_t Decimals;
    std::int32_t Factor;
  };
  // Both ends of the accepted range and a value between them; the factor is ten to the power of
  // the decimals, so 3 gives 1000.
  for (const Case& k : {Case{"0", 0, 1}, Case{"3", 3, 1000}, Case{"6", 6, 1000000}}) {
    pages.ShowGeneralDecimals->SetText(k.Text);
    pages.SaveShowGeneral(c);
    EXPECT_EQ(c.Decimals, k.Decimals) << k.Text;
    EXPECT_EQ(c.DecimalFactor, k.Factor) << k.Text;
  }
  // A stored value start-up did not mend yet shows as the most it keeps.
  c.Decimals = 8;
  // No box answer is queued for this load: the 8 is lowered to 6 without asking, and saving writes
  // 6 with its matching factor.
  pages.LoadShowGeneral(c);
  pages.SaveShowGeneral(c);
  EXPECT_EQ(c.Decimals, 6);
  EXPECT_EQ(c.DecimalFactor, 1000000);
}

TEST_F(ConfigShowTest, ZoneAboveFiveIsRefused) {
  TConfig c;
  pages.LoadShowGeneral(c);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  pages.ShowGeneralZone->SetText("6");
  pages.SaveShowGeneral(c);
  // The refused 6 never reaches the record; the field keeps the default zone 1, and that is what
  // gets saved.
  EXPECT_EQ(c.Zone, 1);
}

TEST_F(ConfigShowTest, ScaleListsWithoutSheetDivisionAreEmptyAndKeepTheStoredScales) {
  TConfig c;
  c.Zone = 0;
  c.GridPrimaryScale = 750;
  c.GridSecondaryScale = 5000;
  pages.LoadGrid(c);
  EXPECT_EQ(pages.GridPrimaryScale->Items().Count(), 0);
  EXPECT_EQ(pages.GridSecondaryScale->Items().Count(), 0);
  EXPECT_EQ(pages.GridPrimaryScale->ItemIndex(), -1);
  // With nothing selected, saving leaves the target's scales alone. A fresh record therefore keeps
  // its defaults instead of taking over 750 and 5000, and the loaded record keeps its own.
  TConfig out;
  pages.SaveGrid(out);
  EXPECT_DOUBLE_EQ(out.GridPrimaryScale, TConfig{}.GridPrimaryScale);
  EXPECT_DOUBLE_EQ(out.GridSecondaryScale, TConfig{}.GridSecondaryScale);
  pages.SaveGrid(c);
  EXPECT_DOUBLE_EQ(c.GridPrimaryScale, 750);
  EXPECT_DOUBLE_EQ(c.GridSecondaryScale, 5000);
}

// Without the program around the pages the record's zone gives the state
// grid's eight scales; the stored scale is selected and a chosen one saved.
TEST_F(ConfigShowTest, ScaleListsOfAZoneOfferTheEightSheetScales) {
  TConfig c;
  c.Zone = 1;
  c.GridPrimaryScale = 2000;
  c.GridSecondaryScale = 750;
  pages.LoadGrid(c);
  const std::vector<std::string> eight = {"500", "1000", "2000", "5000", "10000", "25000", "50000", "100000"};
  EXPECT_EQ(pages.GridPrimaryScale->Items().ToVector(), eight);
  EXPECT_EQ(pages.GridSecondaryScale->Items().ToVector(), eight);
  // 2000 is the third entry, hence index 2. The 750 of the second list is not on offer, so nothing
  // is selected there.
  EXPECT_EQ(pages.GridPrimaryScale->ItemIndex(), 2);
  EXPECT_EQ(pages.GridSecondaryScale->ItemIndex(), -1);
  // Index 7 is the last entry, "100000", which saving turns back into a number.
  pages.GridSecondaryScale->SetItemIndex(7);
  pages.SaveGrid(c);
  EXPECT_DOUBLE_EQ(c.GridPrimaryScale, 2000);
  EXPECT_DOUBLE_EQ(c.GridSecondaryScale, 100000);
}

TEST_F(ConfigShowTest, GridLineStyleNotInTheLibraryBecomesStyleOne) {
  const TLine* first = ProgramLibraries().LineByNumber(1);
  // Stops the test at once, because the pointer is dereferenced below to get the expected name.
  ASSERT_NE(first, nullptr);
  TConfig c;
  c.GridCrossLine.Name = "nie ma takiej linii";
  c.GridPrimaryLine.Name = "GDE";  // the parcel lines' fallback is no step here
  pages.LoadGrid(c);
  pages.SaveGrid(c);
  // The fallback replaces both the pointer and the name, so the unknown name does not stay in the
  // record.
  EXPECT_EQ(c.GridCrossLine.Line, first);
  EXPECT_EQ(c.GridCrossLine.Name, ProgramLibraries().LineName(*first));
  // A library may well hold a style of this name, and then no fallback is due; the check applies
  // only when it does not.
  if (ProgramLibraries().LineByName("GDE") == nullptr) {
    EXPECT_EQ(c.GridPrimaryLine.Line, first);
  }
}

TEST_F(ConfigShowTest, RasterQualityIsATrackBarOfOneToHundredWithTicksOfTen) {
  TTrackBar& bar = *pages.RasterJPEGCompressionQuality;
  EXPECT_EQ(bar.Min(), 1);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Frequency(), 10);
  TConfig c;
  pages.LoadRaster(c);
  // 64 lies between two ticks: the ticks only mark the scale, and the value is not rounded to
  // them.
  bar.UserMove(64);
  pages.SaveRaster(c);
  EXPECT_EQ(c.JpegQuality, 64);
}

TEST_F(ConfigShowTest, TemplateFolderButtonChoosesAFolderWithoutAnEditor) {
  ASSERT_NE(pages.OpenEditButton1, nullptr);
  EXPECT_EQ(pages.OpenEditButton1->EditLine(), pages.EmptyLayerDir);
  EXPECT_TRUE(pages.OpenEditButton1->NoEdit());
  EXPECT_TRUE(pages.OpenEditButton1->SelectDirectory());
  ASSERT_NE(pages.OpenEditButton1->OpenDialog(), nullptr);
  EXPECT_EQ(pages.OpenEditButton1->OpenDialog()->Title(), "Wskaż katalog");
  // These controls belong to the pages object but sit on panels of the dialog form, so their
  // parents are the form's members.
  EXPECT_EQ(pages.EmptyLayerDir->Parent(), form->OgolneP);
  EXPECT_EQ(pages.MiscExitConfirm->Parent(), form->OknoP);
  EXPECT_EQ(pages.ObjectsNew->Parent(), form->Obiekty);
}

TEST_F(ConfigShowTest, ShortcutsAreDistinctOnEachPage) {
  // Shortcuts need to differ only within a page, as the window shows one page at a time. Comparing
  // with an empty list makes a failure print the clashes found.
  for (TWinControl* page : std::vector<TWinControl*>{pages.ShowGeneral, pages.ShowRaster, pages.Grid, form->Obiekty,
                                                     form->OgolneP, form->OknoP})
    EXPECT_EQ(ControlAcceleratorClashes(*page), std::vector<std::string>{}) << page->Name();
}

}  // namespace
