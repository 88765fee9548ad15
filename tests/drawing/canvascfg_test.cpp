/*
 * Checks the group of display settings along the paths its values take: constructor defaults,
 * reading from ini text, writing back, cloning, assigning, and the exchange with a settings
 * dialog. ReadFrom turns ini text into a filled group, while Confirm runs ToDialog, a change and
 * FromDialog on a fake page that keeps its controls in plain maps and fields. Listener counts the
 * notifications that such a round causes. The last test joins the parts: a dialog confirmed on the
 * global configuration must reach the copy of the group held by an open view.
 */
#include "drawing/canvascfg.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/dynamic_type.h"
#include "drawing/drawparams.h"
#include "foundation/settings/configdialogi.h"
#include "platform/files/inifile.h"
#include "common/scratch_folder.h"

namespace {

using P = TDisplayPageI;

// A settings dialog with the display page; Script plays the user.
class FakeDisplayDialog : public TConfigDialogBase, public TDisplayPageI {
public:
  // The script runs only from ExecuteModal. Tests that go through Confirm leave it empty and
  // change the fields directly.
  explicit FakeDisplayDialog(std::function<void(FakeDisplayDialog&)> script = {})
      : script_(std::move(script)) {}

  bool ExecuteModal() override {
    // Calling an empty std::function would throw, so a dialog without a script counts as confirmed
    // with nothing changed.
    if (script_) script_(*this);
    return true;
  }
  bool Checked(TDisplayCheck Box) const override {
    // A box that was never set reads as unchecked, so clearing the map unchecks the whole page.
    // The lookup uses find because operator[] would insert and cannot be called in a const method.
    auto it = checks.find(Box);
    return it != checks.end() && it->second;
  }
  void SetChecked(TDisplayCheck Box, bool Value) override { checks[Box] = Value; }
  std::string SkalaText() const override { return skala; }
  void SetSkalaText(const std::string& Text) override { skala = Text; }
  // at() throws for a number that was not set before, so colours have to be put on the page by
  // ToDialog before anything reads them back.
  std::uint32_t PanelColor(int N) const override { return colors.at(N); }
  void SetPanelColor(int N, std::uint32_t Color) override { colors[N] = Color; }
  float ThickLineCondition() const override { return condition; }
  void SetThickLineCondition(float Value) override { condition = Value; }
  void GetScreenDpm(double& X, double& Y) const override {
    X = dpmX;
    Y = dpmY;
  }
  void SetScreenDpm(double X, double Y) override {
    dpmX = X;
    dpmY = Y;
  }

  std::map<TDisplayCheck, bool> checks;
  std::string skala;
  // Keyed by the highlight colour's number, which starts at 1: key 3 holds what the group keeps in
  // HighlightColors[2].
  std::map<int, std::uint32_t> colors;
  float condition = 0.0f;
  double dpmX = 0.0;
  double dpmY = 0.0;

private:
  std::function<void(FakeDisplayDialog&)> script_;
};

// Counts the notifications of one group.
struct Listener {
  // Handlers are bound to the address of one Listener, so the tests remove them before that object
  // goes out of scope.
  void Changed(TParametryConf*) { ++changed; }
  void Changing(TParametryConf*) { ++changing; }
  int changed = 0;
  int changing = 0;
};

class CanvasCfgTest : public ::testing::Test {
protected:
  TCanvasCfg ReadFrom(const std::string& iniText) {
    // The file name is the same on each call, so tests that loop over cases rely on Put replacing
    // the earlier text.
    platform::TIniFile ini(folder.Put("tolvika.ini", iniText));
    TCanvasCfg cfg;
    cfg.Read(ini);
    return cfg;
  }
  // The group after ToDialog, the user's changes and FromDialog.
  void Confirm(TCanvasCfg& cfg, const std::function<void(FakeDisplayDialog&)>& change) {
    // ToDialog has to come first: it fills the page, and the change then alters only what the user
    // would touch. ExecuteModal is not involved here.
    FakeDisplayDialog dialog;
    cfg.ToDialog(dialog);
    change(dialog);
    cfg.FromDialog(dialog);
  }

  ScratchFolder folder;
};

TEST_F(CanvasCfgTest, NewGroupsHoldTheFixedDefaults) {
  TNullCanvasCfg null;
  TCanvasCfg cfg;
  // The casts give both pointers one type, which a braced list in a range-for needs, so one set of
  // checks covers both classes.
  for (const TNullCanvasCfg* c : {static_cast<const TNullCanvasCfg*>(&null),
                                  static_cast<const TNullCanvasCfg*>(&cfg)}) {
    EXPECT_EQ(c->Kroj, 1);
    // These are the constructor's values, not those of an empty ini file: after Read, Skala is
    // 1000, FastDisplayCount 8 and WindowsThickLines false.
    EXPECT_EQ(c->Skala, 0);
    EXPECT_EQ(c->SkalaFlagi, 0);
    EXPECT_TRUE(c->WindowsThickLines);
    EXPECT_FALSE(c->DynamicThickLines);
    EXPECT_EQ(c->ThickLineCondition, 0.0f);
    EXPECT_EQ(c->DpmX, 0.0);
    EXPECT_EQ(c->FastDisplaySize, 8);
    EXPECT_EQ(c->FastDisplayCount, 1);
    EXPECT_TRUE(c->FastDisplay);
  }
}

TEST_F(CanvasCfgTest, NullGroupAnswersFixedScaleAndRedWhateverItsFields) {
  TNullCanvasCfg null;
  // A group that used this field would answer a scale of 5.0, since the scale is Skala / 1000.
  null.Skala = 5000;
  EXPECT_EQ(null.GetScale(), 1.0);
  // Runs from one below to one above the valid numbers 1 to 3, as the answer must not depend on
  // the number.
  for (int n = 0; n <= 4; ++n) EXPECT_EQ(null.GetHighlightColor(n), 0x0000FFu);
  auto clone = null.Clone();
  EXPECT_EQ(DynamicType(clone), typeid(TNullCanvasCfg));
  // The clone still carries the field, although GetScale ignores it.
  EXPECT_EQ(static_cast<TNullCanvasCfg&>(*clone).Skala, 5000);
}

TEST_F(CanvasCfgTest, MissingSectionGivesIniDefaults) {
  // The file holds only a foreign section, so each setting falls back to the default of its key.
  TCanvasCfg cfg = ReadFrom("[Inne]\nx=1\n");
  EXPECT_EQ(cfg.Kroj, 1);
  EXPECT_EQ(cfg.Skala, 1000);
  EXPECT_EQ(cfg.SkalaFlagi, 7);
  EXPECT_EQ(cfg.HighlightColors, (std::array<std::uint32_t, 3>{0x0000FF, 0x00FFFF, 0x800080}));
  EXPECT_FALSE(cfg.DynamicDisplay);
  EXPECT_TRUE(cfg.DynamicThickLines);
  EXPECT_EQ(cfg.ThickLineCondition, 1.0f);
  EXPECT_FALSE(cfg.WindowsThickLines);
  EXPECT_DOUBLE_EQ(cfg.DpmX, 2.9527559055);
  EXPECT_DOUBLE_EQ(cfg.DpmY, 2.9527559055);
  EXPECT_TRUE(cfg.FastDisplay);
  EXPECT_EQ(cfg.FastDisplaySize, 8);
  EXPECT_EQ(cfg.FastDisplayCount, 8);
  EXPECT_DOUBLE_EQ(cfg.GetScale(), 1.0);
}

TEST_F(CanvasCfgTest, ReadsStoredValuesAndLowBytes) {
  // The section name is in lower case here and capitalised in other tests; both must be found.
  TCanvasCfg cfg = ReadFrom(
      "[wyswietlanie]\n"
      "Kroj=258\n"
      "Skala=500\n"
      "Skala Flagi=261\n"
      "Wyrozniajacy kolor 1=00ff00\n"
      "Wyrozniajacy kolor 2=\n"
      "Dynamiczne wyswietlanie=256\n"
      "Dynamiczne wyswietlanie grubych linii=0\n"
      "Warunek wyswietlania grubych linii=2.5\n"
      "Grube linie Windows=1\n"
      "DPM X=4\n"
      "DPM Y=3.5\n"
      "Szybkie wyswietlanie=0\n"
      "Szybkie wyswietlanie - rozmiar=16\n"
      "Szybkie wyswietlanie - licznik=3\n");
  // 258 is 0x102, whose low byte is 2. The byte is taken before the range check, otherwise the
  // value would be refused and read as 1.
  EXPECT_EQ(cfg.Kroj, 2);
  EXPECT_EQ(cfg.Skala, 500);
  // 261 is 0x105, so the low byte leaves 5: flags 4 and 1 set, 2 clear.
  EXPECT_EQ(cfg.SkalaFlagi, 5);
  EXPECT_EQ(cfg.GetHighlightColor(1), 0x00FF00u);
  EXPECT_EQ(cfg.GetHighlightColor(2), 0x00FFFFu);  // empty value: the default
  EXPECT_FALSE(cfg.DynamicDisplay);                // 256 has a low byte of 0
  EXPECT_FALSE(cfg.DynamicThickLines);
  EXPECT_EQ(cfg.ThickLineCondition, 2.5f);
  EXPECT_TRUE(cfg.WindowsThickLines);
  EXPECT_EQ(cfg.DpmX, 4.0);
  EXPECT_EQ(cfg.DpmY, 3.5);
  EXPECT_FALSE(cfg.FastDisplay);
  EXPECT_EQ(cfg.FastDisplaySize, 16);
  EXPECT_EQ(cfg.FastDisplayCount, 3);
  EXPECT_DOUBLE_EQ(cfg.GetScale(), 0.5);
  // The stroke font follows Kroj: Second is true for 2 and false for 1.
  EXPECT_TRUE(TDrawParamsImp(&cfg).GetStrokeFont().Font().Second);
  TCanvasCfg other = ReadFrom("[Wyswietlanie]\nKroj=1\n");
  EXPECT_FALSE(TDrawParamsImp(&other).GetStrokeFont().Font().Second);
}

TEST_F(CanvasCfgTest, BadValuesGiveTheirFallbacks) {
  // One line goes into the file per case, so the columns it does not concern expect the defaults
  // of missing keys.
  struct Case {
    const char* line;
    float condition;
    double dpmX;
    std::int32_t skala;
  };
  const Case cases[] = {
      {"Warunek wyswietlania grubych linii=1,5", 10.0f, 2.9527559055, 1000},
      {"Warunek wyswietlania grubych linii=2.5x", 10.0f, 2.9527559055, 1000},
      {"Warunek wyswietlania grubych linii=", 10.0f, 2.9527559055, 1000},
      {"DPM X=abc", 1.0f, 2.9527559055, 1000},
      {"DPM X=3,2", 1.0f, 2.9527559055, 1000},
      {"Skala=12ab", 1.0f, 2.9527559055, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TCanvasCfg cfg = ReadFrom(std::string("[Wyswietlanie]\n") + c.line + "\n");
    // Text that is no number gives 10 here, unlike a missing key, which gives 1. For DPM X and
    // Skala both situations end in the same default.
    EXPECT_EQ(cfg.ThickLineCondition, c.condition);
    EXPECT_DOUBLE_EQ(cfg.DpmX, c.dpmX);
    EXPECT_EQ(cfg.Skala, c.skala);
  }
}

// A file edited by hand: a value outside its setting's range or choices
// reads as the key's default and is written back as that; the others stay
// as they stand.
TEST_F(CanvasCfgTest, OutOfRangeValuesReadAsTheDefaultAndAreWrittenBackSo) {
  struct Case {
    const char* line;
    const char* written;  // the line Write gives back
  };
  // The rows mark the limits: a resolution of 1000 is kept and 1000.5 is not; a condition of 0 is
  // kept, while a scale or resolution of 0 is not. A condition out of range becomes 1, not the 10
  // given for unreadable text.
  const Case cases[] = {
      {"Kroj=99", "Kroj=1"},
      {"Kroj=2", "Kroj=2"},
      {"Skala=0", "Skala=1000"},
      {"Skala=-500", "Skala=1000"},
      {"Skala=250", "Skala=250"},
      {"Skala Flagi=8", "Skala Flagi=7"},
      {"Skala Flagi=0", "Skala Flagi=0"},
      {"Wyrozniajacy kolor 2=1000000", "Wyrozniajacy kolor 2=00FFFF"},
      {"Warunek wyswietlania grubych linii=-2", "Warunek wyswietlania grubych linii=1"},
      {"Warunek wyswietlania grubych linii=1e300", "Warunek wyswietlania grubych linii=1"},
      {"Warunek wyswietlania grubych linii=0", "Warunek wyswietlania grubych linii=0"},
      {"DPM X=0", "DPM X=2.9527559055"},
      {"DPM Y=-1e300", "DPM Y=2.9527559055"},
      {"DPM Y=1e300", "DPM Y=2.9527559055"},
      {"DPM X=1000", "DPM X=1000"},
      {"DPM X=1000.5", "DPM X=2.9527559055"},
      {"Szybkie wyswietlanie - rozmiar=-3", "Szybkie wyswietlanie - rozmiar=-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TCanvasCfg cfg = ReadFrom(std::string("[Wyswietlanie]\n") + c.line + "\n");
    const std::string file = folder / "back.ini";
    {
      // The inner scope ends the ini object before the file is read, so the check does not depend
      // on when it puts its text on disk.
      platform::TIniFile ini(file);
      cfg.Write(ini);
    }
    // Line breaks on both sides force a match of the whole line; without the last one, "DPM
    // X=1000" would also be found in "DPM X=1000.5".
    EXPECT_NE(ScratchFolder::Get(file).find(std::string("\r\n") + c.written + "\r\n"), std::string::npos)
        << ScratchFolder::Get(file);
  }
}

TEST_F(CanvasCfgTest, WritesEveryKeyInOrderAndReadsItBack) {
  TCanvasCfg cfg;
  cfg.Kroj = 2;
  cfg.Skala = 2000;
  cfg.SkalaFlagi = 5;
  cfg.HighlightColors = {0x0000FF, 0x00FFFF, 0x800080};
  cfg.DynamicDisplay = true;
  cfg.DynamicThickLines = false;
  cfg.ThickLineCondition = 2.5f;
  cfg.WindowsThickLines = true;
  cfg.DpmX = 2.9527559055;
  cfg.DpmY = 4.0;
  cfg.FastDisplay = false;
  cfg.FastDisplaySize = 16;
  cfg.FastDisplayCount = 2;
  cfg.MarkTextOrigin = true;
  const std::string file = folder / "out.ini";
  {
    platform::TIniFile ini(file);
    cfg.Write(ini);
  }
  // Comparing the whole file fixes the order and spelling of the keys, the CRLF line ends, six
  // upper-case hex digits for colours, and numbers without needless decimals (4.0 as "4").
  EXPECT_EQ(ScratchFolder::Get(file),
            "[Wyswietlanie]\r\n"
            "Kroj=2\r\n"
            "Skala=2000\r\n"
            "Skala Flagi=5\r\n"
            "Wyrozniajacy kolor 1=0000FF\r\n"
            "Wyrozniajacy kolor 2=00FFFF\r\n"
            "Wyrozniajacy kolor 3=800080\r\n"
            "Dynamiczne wyswietlanie=1\r\n"
            "Dynamiczne wyswietlanie grubych linii=0\r\n"
            "Warunek wyswietlania grubych linii=2.5\r\n"
            "Grube linie Windows=1\r\n"
            "DPM X=2.9527559055\r\n"
            "DPM Y=4\r\n"
            "Szybkie wyswietlanie=0\r\n"
            "Szybkie wyswietlanie - rozmiar=16\r\n"
            "Szybkie wyswietlanie - licznik=2\r\n");
  platform::TIniFile ini(file);
  TCanvasCfg back;
  back.Read(ini);
  EXPECT_EQ(back.HighlightColors, cfg.HighlightColors);
  EXPECT_EQ(back.ThickLineCondition, 2.5f);
  // Exact equality holds only if enough digits were written to restore the same double.
  EXPECT_EQ(back.DpmX, cfg.DpmX);
  EXPECT_FALSE(back.MarkTextOrigin);  // not stored
}

TEST_F(CanvasCfgTest, CopiesAndClonesKeepEveryField) {
  TCanvasCfg cfg;
  // The values differ from the constructor's, so a field left out of the copy would show.
  cfg.Skala = 5000;
  cfg.HighlightColors = {1, 2, 3};
  cfg.MarkLineEnds = true;
  cfg.FastDisplayCount = 9;
  auto clone = cfg.Clone();
  // ASSERT stops the test on a wrong type, before the static_cast below relies on it.
  ASSERT_EQ(DynamicType(clone), typeid(TCanvasCfg));
  const auto& copy = static_cast<const TCanvasCfg&>(*clone);
  EXPECT_EQ(copy.Skala, 5000);
  EXPECT_EQ(copy.HighlightColors, cfg.HighlightColors);
  EXPECT_TRUE(copy.MarkLineEnds);
  EXPECT_EQ(copy.FastDisplayCount, 9);
}

TEST_F(CanvasCfgTest, HighlightColorOutsideOneToThreeDoesNotReadPastTheArray) {
  TCanvasCfg cfg;
  cfg.HighlightColors = {0x111111, 0x222222, 0x333333};
  // Numbers start at 1, so colour 3 is the last element, index 2.
  EXPECT_EQ(cfg.GetHighlightColor(3), 0x333333u);
  // A number outside 1 to 3 gives a fixed red, not the nearest stored colour, which would be
  // 0x111111 for 0.
  EXPECT_EQ(cfg.GetHighlightColor(0), 0x0000FFu);
  EXPECT_EQ(cfg.GetHighlightColor(4), 0x0000FFu);
  EXPECT_EQ(cfg.GetHighlightColor(-1), 0x0000FFu);
}

TEST_F(CanvasCfgTest, DialogShowsTheSettings) {
  TCanvasCfg cfg = ReadFrom("[Wyswietlanie]\nKroj=2\nSkala Flagi=2\n");
  cfg.Kroj = 5;  // no file gives it (it reads as 1), but the page copes
  FakeDisplayDialog dialog;
  cfg.ToDialog(dialog);
  EXPECT_FALSE(dialog.Checked(P::dcWTR));
  EXPECT_FALSE(dialog.Checked(P::dcWTW));
  EXPECT_FALSE(dialog.Checked(P::dcWTP));  // Kroj 5 has no button
  EXPECT_EQ(dialog.skala, "1000");
  // Skala Flagi=2 has only the line flag set, so of the three boxes just the middle one is
  // checked.
  EXPECT_FALSE(dialog.Checked(P::dcWsText));
  EXPECT_TRUE(dialog.Checked(P::dcWsLine));
  EXPECT_FALSE(dialog.Checked(P::dcWsSymbol));
  EXPECT_EQ(dialog.colors.at(3), 0x800080u);
  EXPECT_TRUE(dialog.Checked(P::dcDynWyswGL));
  // This box shows FastDisplay, which is on by default.
  EXPECT_TRUE(dialog.Checked(P::dcDrCFlagCB));
  EXPECT_EQ(dialog.condition, 1.0f);
  EXPECT_DOUBLE_EQ(dialog.dpmY, 2.9527559055);
}

TEST_F(CanvasCfgTest, DialogChangesNotifyOnlyWhenSomethingChanged) {
  struct Case {
    const char* name;
    std::function<void(FakeDisplayDialog&)> change;
    bool notifies;
  };
  // Each case starts from the ini defaults and changes one setting. The scale goes from 1000 to
  // 500, and the spaces around its text must not prevent the conversion.
  const Case cases[] = {
      {"nothing", [](FakeDisplayDialog&) {}, false},
      {"highlight colour", [](FakeDisplayDialog& d) { d.colors[2] = 0x123456; }, true},
      {"Windows thick lines", [](FakeDisplayDialog& d) { d.checks[P::dcWindowsThickLines] = true; },
       true},
      {"mark line ends", [](FakeDisplayDialog& d) { d.checks[P::dcMarkLineEnds] = true; }, true},
      {"scale", [](FakeDisplayDialog& d) { d.skala = " 500 "; }, true},
      {"text display", [](FakeDisplayDialog& d) {
         // The fake does not link the buttons of a choice, so the script must uncheck the old one
         // itself.
         d.checks[P::dcWTW] = false;
         d.checks[P::dcWTR] = true;
       }, true},
      {"resolution", [](FakeDisplayDialog& d) { d.dpmX = 3.0; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCanvasCfg cfg = ReadFrom("[Wyswietlanie]\n");
    Listener listener;
    cfg.AddChangeHandler(TConfNotify(&listener, &Listener::Changed),
                         TConfNotify(&listener, &Listener::Changing));
    Confirm(cfg, c.change);
    // Changing is sent on a confirmed dialog even if nothing differs; only Changed depends on a
    // real difference.
    EXPECT_EQ(listener.changing, 1);
    EXPECT_EQ(listener.changed, c.notifies ? 1 : 0);
    // The listener ends with this pass and before cfg does. A newly built TConfNotify with the
    // same object and method is enough to find the handler.
    cfg.RemoveChangeHandler(TConfNotify(&listener, &Listener::Changed));
  }
}

TEST_F(CanvasCfgTest, DialogValuesAreTakenBack) {
  TCanvasCfg cfg = ReadFrom("[Wyswietlanie]\n");
  Confirm(cfg, [](FakeDisplayDialog& d) {
    d.checks[P::dcWTW] = false;
    d.checks[P::dcWTP] = true;
    d.skala = "2000";
    d.checks[P::dcWsLine] = false;
    d.colors[1] = 0x00FF00;
    d.checks[P::dcDymWysw] = true;
    d.checks[P::dcMarkTextOrigin] = true;
    d.checks[P::dcDrCFlagCB] = false;
    d.condition = 4.0f;
    d.dpmY = 5.0;
  });
  EXPECT_EQ(cfg.Kroj, 2);
  EXPECT_EQ(cfg.Skala, 2000);
  // The default flags are 7; unchecking the line box takes away 2 and leaves 5.
  EXPECT_EQ(cfg.SkalaFlagi, sfTexts | sfSymbols);
  EXPECT_EQ(cfg.GetHighlightColor(1), 0x00FF00u);
  EXPECT_TRUE(cfg.DynamicDisplay);
  EXPECT_TRUE(cfg.MarkTextOrigin);
  EXPECT_FALSE(cfg.FastDisplay);
  EXPECT_EQ(cfg.ThickLineCondition, 4.0f);
  EXPECT_EQ(cfg.DpmY, 5.0);
  EXPECT_TRUE(TDrawParamsImp(&cfg).GetStrokeFont().Font().Second);
  // The page is filled again from cfg, so dcWTP is checked at first and the change moves the
  // choice back to dcWTW, Kroj 1.
  Confirm(cfg, [](FakeDisplayDialog& d) { d.checks[P::dcWTP] = false; d.checks[P::dcWTW] = true; });
  EXPECT_FALSE(TDrawParamsImp(&cfg).GetStrokeFont().Font().Second);
}

TEST_F(CanvasCfgTest, NoTextDisplayButtonCheckedKeepsKroj) {
  // 0 is not the default, so a fall back to 1 would be noticed.
  TCanvasCfg cfg = ReadFrom("[Wyswietlanie]\nKroj=0\n");
  Confirm(cfg, [](FakeDisplayDialog& d) { d.checks.clear(); });
  EXPECT_EQ(cfg.Kroj, 0);
}

TEST_F(CanvasCfgTest, UnconvertibleScaleTextKeepsTheScale) {
  // 500 is not the default either: resetting the scale to 1000 on unreadable text would fail the
  // test.
  TCanvasCfg cfg = ReadFrom("[Wyswietlanie]\nSkala=500\n");
  Listener listener;
  cfg.AddChangeHandler(TConfNotify(&listener, &Listener::Changed));
  Confirm(cfg, [](FakeDisplayDialog& d) { d.skala = "1:abc"; });
  EXPECT_EQ(cfg.Skala, 500);
  EXPECT_EQ(listener.changed, 0);
  cfg.RemoveChangeHandler(TConfNotify(&listener, &Listener::Changed));
}

TEST_F(CanvasCfgTest, AssignFromReportsShownChangesAndCopiesEverything) {
  TCanvasCfg global;
  TCanvasCfg local;
  global.FastDisplayCount = 5;  // copied, but not shown
  // Both groups start equal. The result tells whether a setting that affects the picture changed,
  // not whether anything was copied.
  EXPECT_FALSE(local.AssignFrom(&global));
  EXPECT_EQ(local.FastDisplayCount, 5);
  global.WindowsThickLines = false;
  EXPECT_TRUE(local.AssignFrom(&global));
  EXPECT_FALSE(local.WindowsThickLines);
  global.HighlightColors[2] = 7;
  EXPECT_TRUE(local.AssignFrom(&global));
  EXPECT_EQ(local.GetHighlightColor(3), 7u);
  // The values were taken over by the previous call, so repeating it finds no difference.
  EXPECT_FALSE(local.AssignFrom(&global));

  TNullCanvasCfg null;
  // The null group answers red for each colour number, and local ends up with that in all three
  // places.
  EXPECT_TRUE(local.AssignFrom(&null));
  EXPECT_EQ(local.HighlightColors, (std::array<std::uint32_t, 3>{0xFF, 0xFF, 0xFF}));
  TParametryConf other;
  // A group of an unrelated type has no display settings to give, so no change is reported.
  EXPECT_FALSE(local.AssignFrom(&other));
}

TEST_F(CanvasCfgTest, ThickLineSwitchInDialogReachesOpenViews) {
  const std::string file = folder.Put("tolvika.ini", "[Wyswietlanie]\nGrube linie Windows=0\n");
  TGlobalnaKonfiguracja global(file);
  // GetGroup takes over the group passed in and returns a plain pointer, which the test must not
  // delete.
  TCanvasCfg* shared = global.GetGroup(std::make_unique<TCanvasCfg>());
  TLokalnaKonfiguracja view(global);
  auto* copy = static_cast<TCanvasCfg*>(view.GetGroup(std::make_unique<TCanvasCfg>()));
  // If the view shared the global group, the checks after the dialog would prove nothing about
  // passing the change on.
  ASSERT_NE(copy, shared);
  EXPECT_FALSE(copy->WindowsThickLines);
  Listener canvas;
  copy->AddChangeHandler(TConfNotify(&canvas, &Listener::Changed));

  // ShowDialog gets a factory, and the script plays the user during ExecuteModal, whose true
  // result confirms the dialog.
  EXPECT_TRUE(global.ShowDialog([] {
    return std::make_unique<FakeDisplayDialog>(
        [](FakeDisplayDialog& d) { d.checks[P::dcWindowsThickLines] = true; });
  }));
  EXPECT_TRUE(shared->WindowsThickLines);
  EXPECT_TRUE(copy->WindowsThickLines);
  // One confirmed dialog must notify the view's listener once, not once per setting.
  EXPECT_EQ(canvas.changed, 1);
  copy->RemoveChangeHandler(TConfNotify(&canvas, &Listener::Changed));
}

}  // namespace
