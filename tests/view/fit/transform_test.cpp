// The transformation of coordinates as the user sets it: the coefficient
// evaluation window over point pairs (the fit, an inactive pair, sources on
// one line), the pair dialog with its key filter and checks, the dialog
// "Transformacja" (the last values, the key filter, the checks, the folder's
// final separator, the scale, "Oblicz" and Cancel) and the point-pair file
// (its number form, writing and reading back, hostile text).
#include "ui/viewer.h"
#include "view/fit/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "controls/edits/kbedit.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "view/tools/krzyzconf.h"

namespace {

using namespace platform;

class TransformTest : public ::testing::Test {
 protected:
  TransformTest() {
    EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch / "tolvika.ini"));
    KrzyzConf().Decimals = 3;
    ResetLastValues();
  }
  ~TransformTest() override {
    ResetLastValues();
    FreeGlobalnaKonfiguracja();
  }
  static void ResetLastValues() {
    LastTransform() = TAffineMatrix{};
    LastTargetDir().clear();
    LastPairsDir().clear();
  }

  static void Type(TEdit& Edit, const std::string& Text) {
    Edit.SetFocus();
    Edit.SelectAll();
    Edit.SendText(Text);
  }
  static void AddPair(TTransformEvalWsp& W, const std::string& Name, double X, double Y, double SX, double SY) {
    W.Points().push_back(std::make_unique<TRPointFit>(Name, X, Y, SX, SY));
  }
  static std::string Text(const TTransformEvalWsp& W, double V) { return RealToStr(V, W.Decimals()); }
  static std::string MeanText(const TTransformEvalWsp& W, double V) { return "Średni błąd: " + Text(W, V) + " m"; }

  // The message boxes shown so far, as caption and text.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const TShownModal& m : responder.Shown())
      if (m.kind == TModalKind::MessageBox) out.push_back(m.caption + ": " + m.text);
    return out;
  }

  ScratchFolder scratch;
  TScriptedResponder responder{[](const std::string& m) { ADD_FAILURE() << m; }};
};

TAffineMatrix Marked() {
  TAffineMatrix m;
  m.a = 11, m.b = 12, m.c = 13, m.d = 14, m.e = 15, m.f = 16, m.s = 17;
  return m;
}

// --- The evaluation window ----------------------------------------------------

// Empty, the window cannot accept; three pairs whose targets are their
// sources shifted by (100, 200) give that shift, every residual 0, the mean
// error 0 and " OK "; the rows show both positions and the titles are the
// seven of the pairs.
TEST_F(TransformTest, ThreeShiftedPairsGiveTheShift) {
  auto w = MakeForm<TTransformEvalWsp>();
  EXPECT_EQ(w->Caption(), "TransformEvalWsp");
  EXPECT_EQ(w->HelpContext(), 414);
  EXPECT_EQ(w->BitBtn1->Caption(), " OK ");
  EXPECT_FALSE(w->AddPoints->Visible());
  EXPECT_EQ(w->SaveToDisk->Hint(), "Zapisz punkty do pliku");
  EXPECT_EQ(w->SaveD->DefaultExt(), "txt");
  EXPECT_EQ(w->SaveD->Filter(), "Pliki tekstowe (*.txt)|*.txt|Wszystkie pliki (*.*)|*.*");
  ASSERT_EQ(w->Viewer->ColCount(), 7);
  EXPECT_EQ(w->Viewer->Rows(0), (std::vector<std::string>{"Opis", "Wsp. X", "Wsp. Y", "Pierwotne X",
                                                          "Pierwotne Y", "Wybr.", "Delta L"}));
  EXPECT_EQ(w->Viewer->ColWidths(3), 100);
  EXPECT_FALSE(w->BitBtn1->Enabled());
  EXPECT_EQ(w->ErrorPanel->Caption(), "");

  AddPair(*w, "P1", 5500100, 4400200, 5500000, 4400000);
  AddPair(*w, "P2", 5500110, 4400200, 5500010, 4400000);
  EXPECT_FALSE(w->BitBtn1->Enabled());
  AddPair(*w, "P3", 5500103, 4400207, 5500003, 4400007);
  w->ShowPoints();
  EXPECT_TRUE(w->BitBtn1->Enabled());
  EXPECT_EQ(w->ErrorPanel->Caption(), MeanText(*w, 0));
  EXPECT_EQ(w->Viewer->Rows(3), (std::vector<std::string>{"P3", Text(*w, 5500103), Text(*w, 4400207),
                                                          Text(*w, 5500003), Text(*w, 4400007), "Tak",
                                                          Text(*w, 0)}));
  TAffineMatrix rec = Marked();
  ASSERT_TRUE(w->ComputeAffine(rec));
  EXPECT_NEAR(rec.a, 1, 1e-12);
  EXPECT_NEAR(rec.b, 0, 1e-12);
  EXPECT_NEAR(rec.c, 100, 1e-5);
  EXPECT_NEAR(rec.d, 0, 1e-12);
  EXPECT_NEAR(rec.e, 1, 1e-12);
  EXPECT_NEAR(rec.f, 200, 1e-5);
  EXPECT_EQ(rec.s, 17);
}

// A fourth pair off the shift spreads an error over all four; switched off,
// the coefficients are those of the three others again, their residuals 0,
// while its own residual column keeps the value of the fit it was last in.
TEST_F(TransformTest, AnInactiveFourthPairKeepsItsResidualAndLeavesTheFit) {
  auto w = MakeForm<TTransformEvalWsp>();
  AddPair(*w, "P1", 100, 200, 0, 0);
  AddPair(*w, "P2", 110, 200, 10, 0);
  AddPair(*w, "P3", 103, 207, 3, 7);
  AddPair(*w, "P4", 150.3, 259.6, 50, 60);
  w->ShowPoints();
  const std::string spread = w->Viewer->Cells(6, 4);
  EXPECT_NE(spread, Text(*w, 0));
  EXPECT_NE(w->ErrorPanel->Caption(), MeanText(*w, 0));
  const float residual = w->Points()[3]->Residual;
  EXPECT_GT(residual, 0.0f);

  w->Viewer->SetRow(4);
  w->EnablePointClick();
  EXPECT_FALSE(w->Points()[3]->Active);
  EXPECT_EQ(w->Viewer->Cells(5, 4), "Nie");
  EXPECT_EQ(w->Viewer->Cells(6, 4), spread);
  EXPECT_EQ(w->Points()[3]->Residual, residual);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(w->Viewer->Cells(6, row), Text(*w, 0)) << row;
  EXPECT_EQ(w->ErrorPanel->Caption(), MeanText(*w, 0));
  TAffineMatrix rec;
  ASSERT_TRUE(w->ComputeAffine(rec));
  EXPECT_NEAR(rec.a, 1, 1e-12);
  EXPECT_NEAR(rec.c, 100, 1e-9);
  EXPECT_NEAR(rec.e, 1, 1e-12);
  EXPECT_NEAR(rec.f, 200, 1e-9);
}

// Sources on one line or coinciding: no fit and no internal error; " OK "
// stays disabled, the window says why, and the record is left as it was.
TEST_F(TransformTest, PairsOnOneLineGiveNoFit) {
  for (bool coincide : {false, true}) {
    SCOPED_TRACE(coincide);
    auto w = MakeForm<TTransformEvalWsp>();
    for (int i = 0; i < 4; ++i) {
      const double s = coincide ? 5 : i;
      AddPair(*w, "P" + std::to_string(i), 100 + i, 200 - i, s, 2 * s);
    }
    w->ShowPoints();
    EXPECT_FALSE(w->BitBtn1->Enabled());
    EXPECT_EQ(w->ErrorPanel->Caption(), kFitDegenerateText);
    TAffineMatrix rec = Marked();
    EXPECT_FALSE(w->ComputeAffine(rec));
    EXPECT_EQ(rec.a, 11);
    EXPECT_EQ(rec.f, 16);
  }
}

// --- The pair dialog ----------------------------------------------------------

// A new pair typed in: "," becomes "." and letters are dropped in the X
// edits, the Y edits take anything; OK checks XX, YY, PX, PY in this order,
// says which is no real number and keeps the dialog open with the focus
// there. The pair added is active and pointed.
TEST_F(TransformTest, APairIsTypedAndCheckedInItsDialog) {
  auto w = MakeForm<TTransformEvalWsp>();
  responder.AnswerForm(
      [](TForm& F) {
        auto& d = dynamic_cast<TTransformEditPoint&>(F);
        EXPECT_EQ(d.HelpContext(), 414);
        EXPECT_EQ(d.XX->Text(), KrzyzConf().FormatCoord(0));
        Type(*d.Descr, "Słup 7");
        Type(*d.XX, "12,5x");
        EXPECT_EQ(d.XX->Text(), "12.5");
        Type(*d.YY, "abc");
        EXPECT_EQ(d.YY->Text(), "abc");
        Type(*d.PX, "-");
        Type(*d.PY, "4");
        d.OKBtn->Click();
        EXPECT_EQ(d.ActiveControl(), d.YY);
      },
      "Transformacja");
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([](TForm& F) {
    auto& d = dynamic_cast<TTransformEditPoint&>(F);
    Type(*d.YY, "7.75");
    d.OKBtn->Click();
    EXPECT_EQ(d.ActiveControl(), d.PX);
  });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([](TForm& F) {
    auto& d = dynamic_cast<TTransformEditPoint&>(F);
    Type(*d.PX, "-3,25");
    d.OKBtn->Click();
  });
  w->AddPointClick();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Błąd: Y nie jest liczbą rzeczywistą",
                                                  "Błąd: X nie jest liczbą rzeczywistą"}));
  ASSERT_EQ(w->Points().size(), 1u);
  auto* pair = dynamic_cast<TRPointFit*>(w->Points()[0].get());
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->Name, "Słup 7");
  EXPECT_EQ(pair->X, 12.5);
  EXPECT_EQ(pair->Y, 7.75);
  EXPECT_EQ(pair->SourceX, -3.25);
  EXPECT_EQ(pair->SourceY, 4);
  EXPECT_TRUE(pair->Active);
  EXPECT_TRUE(pair->Pointed);

  // Editing it and cancelling leaves it as it was.
  responder.AnswerForm([](TForm& F) {
    auto& d = dynamic_cast<TTransformEditPoint&>(F);
    Type(*d.XX, "99");
    d.CancelBtn->Click();
  });
  w->Viewer->SetRow(1);
  w->EditPointClick();
  EXPECT_EQ(pair->X, 12.5);
}

// --- The dialog "Transformacja" -----------------------------------------------

// It shows the last accepted record (fixed text without trailing zeros) and
// folder; Tab walks the coefficients row by row; the coefficient edits turn
// "," into "." and drop letters.
TEST_F(TransformTest, TheDialogShowsTheLastValuesAndFiltersKeys) {
  LastTransform().a = 0.25;
  LastTransform().c = 1234567.5;
  LastTargetDir() = "/dane/wynik/";
  auto d = MakeForm<TTransformD>();
  EXPECT_EQ(d->Caption(), "Transformacja");
  EXPECT_EQ(d->HelpContext(), 414);
  std::vector<std::string> shown;
  for (TEdit* e : {d->AE, d->DE, d->GE, d->BE, d->EE, d->HE}) shown.push_back(e->Text());
  EXPECT_EQ(shown, (std::vector<std::string>{"0.25", "0", "1234567.5", "0", "1", "0"}));
  EXPECT_EQ(d->GetTargetDir(), "/dane/wynik/");
  EXPECT_EQ(d->DirDialog->Title(), "Wybierz katalog");
  EXPECT_TRUE(d->DirBtn->SelectDirectory());
  responder.AnswerForm([](TForm& F) {
    auto& t = dynamic_cast<TTransformD&>(F);
    // Tab walks the coefficients row by row, then "Oblicz" and the folder.
    t.AE->SetFocus();
    for (TWinControl* next : std::initializer_list<TWinControl*>{t.AE, t.DE, t.GE, t.BE, t.EE, t.HE, t.BitBtn4,
                                                                 t.DirE}) {
      EXPECT_TRUE(next->Focused()) << next->Name();
      t.FocusNextControl();
    }
    Type(*t.AE, "1,5e+x-");
    EXPECT_EQ(t.AE->Text(), "1.5+-");
    t.CancelBtn->Click();
  });
  EXPECT_EQ(d->ShowModal(), mrCancel);
}

// OK reads a, d, b, e, c, f in this order: the first that is no real number
// is named and focused, nothing is stored; without a folder "Podaj katalog".
// Accepted, the scale is (a + e) / 2 and a folder without a final separator
// gets one.
TEST_F(TransformTest, OkChecksTheCoefficientsAndTheFolder) {
  const struct {
    const char* name;
    std::vector<std::string> coefs;  // a b c d e f
    std::string dir;
    std::string message;
    std::string focus;
    std::string stored;
    double scale;
  } cases[] = {
      {"scale 2", {"2", "0", "100", "0", "2", "-50"}, "/dane/wynik", "", "", "/dane/wynik/", 2},
      {"identity", {"1", "0", "0", "0", "1", "0"}, "/dane/wynik/", "", "", "/dane/wynik/", 1},
      {"backslash", {"1", "0", "0", "0", "1", "0"}, "C:\\wynik\\", "", "", "C:\\wynik\\", 1},
      {"exponent", {"1.5e0", "-2E-1", "+3", "0", "0.5", "0"}, "/w", "", "", "/w/", 1},
      {"d before b", {"1", "1.2.3", "0", "-", "1", "0"}, "/w", "Błąd: d nie jest liczbą rzeczywistą", "BE", "", 0},
      {"b", {"1", "+-", "0", "0", "1", "0"}, "/w", "Błąd: b nie jest liczbą rzeczywistą", "DE", "", 0},
      {"empty f", {"1", "0", "0", "0", "1", ""}, "/w", "Błąd: f nie jest liczbą rzeczywistą", "HE", "", 0},
      {"no folder", {"1", "0", "0", "0", "1", "0"}, "", "Błąd: Podaj katalog", "DirE", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLastValues();
    LastTargetDir() = "/poprzedni/";
    const bool refused = !c.message.empty();
    auto d = MakeForm<TTransformD>();
    responder.AnswerForm([&](TForm& F) {
      auto& t = dynamic_cast<TTransformD&>(F);
      TEdit* edits[6] = {t.AE, t.DE, t.GE, t.BE, t.EE, t.HE};
      for (int i = 0; i < 6; ++i) {
        edits[i]->SetText(c.coefs[static_cast<std::size_t>(i)]);
      }
      t.DirE->SetText(c.dir);
      t.OKBtn->Click();
      if (refused) {
        ASSERT_NE(t.ActiveControl(), nullptr);
        EXPECT_EQ(t.ActiveControl()->Name(), c.focus);
        EXPECT_EQ(t.ModalResult(), mrNone);
      }
    });
    if (refused) {
      responder.AnswerMessageBox(IDOK);
      responder.AnswerForm([](TForm& F) { dynamic_cast<TTransformD&>(F).CancelBtn->Click(); });
    }
    const int before = static_cast<int>(Messages().size());
    const int result = d->ShowModal();
    const std::vector<std::string> messages = Messages();
    if (refused) {
      EXPECT_EQ(result, mrCancel);
      ASSERT_EQ(static_cast<int>(messages.size()), before + 1);
      EXPECT_EQ(messages.back(), c.message);
      EXPECT_EQ(LastTargetDir(), "/poprzedni/");
      EXPECT_EQ(LastTransform().a, 1);
      EXPECT_EQ(LastTransform().s, 1);
      continue;
    }
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(static_cast<int>(messages.size()), before);
    EXPECT_EQ(d->GetTargetDir(), c.stored);
    EXPECT_EQ(LastTargetDir(), c.stored);
    double values[6];
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(TryStrToReal(c.coefs[static_cast<std::size_t>(i)], values[i]));
    const TAffineMatrix& m = LastTransform();
    EXPECT_EQ((std::vector<double>{m.a, m.b, m.c, m.d, m.e, m.f}),
              (std::vector<double>(values, values + 6)));
    EXPECT_EQ(m.s, c.scale);
    EXPECT_EQ(d->Coefs().s, c.scale);
  }
}

// "Oblicz" fits the coefficients to pairs typed into the evaluation window
// and shows them (a = e = 2 gives scale 2 on OK); a window cancelled
// changes nothing; Cancel of the dialog after "Oblicz" leaves the last
// record and folder as they were, and a later "Oblicz" starts with no pairs.
TEST_F(TransformTest, ObliczFillsTheCoefficientsAndCancelKeepsTheLastValues) {
  LastTargetDir() = "/stare/";
  auto fitScaleTwo = [](TForm& F) {
    auto& w = dynamic_cast<TTransformEvalWsp&>(F);
    EXPECT_TRUE(w.Points().empty());
    for (TRealPoint s : {TRealPoint{0, 0}, TRealPoint{10, 0}, TRealPoint{0, 10}, TRealPoint{7, 3}})
      AddPair(w, "", 2 * s.X + 10, 2 * s.Y + 20, s.X, s.Y);
    w.ShowPoints();
    ASSERT_TRUE(w.BitBtn1->Enabled());
    w.BitBtn1->Click();
  };
  std::vector<std::string> fitted;
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    auto d = MakeForm<TTransformD>();
    responder.AnswerForm([&](TForm& F) {
      auto& t = dynamic_cast<TTransformD&>(F);
      t.DirE->SetText("/nowe");
      t.BitBtn4->Click();
      fitted.clear();
      for (TEdit* e : {t.AE, t.DE, t.GE, t.BE, t.EE, t.HE}) fitted.push_back(e->Text());
      t.BitBtn4->Click();  // cancelled: the coefficients stay
      (accept ? t.OKBtn : t.CancelBtn)->Click();
    });
    responder.AnswerForm(fitScaleTwo, "TransformEvalWsp");
    responder.AnswerCancel();
    d->ShowModal();
    EXPECT_EQ(fitted, (std::vector<std::string>{"2", "0", "10", "0", "2", "20"}));
    if (!accept) {
      EXPECT_EQ(LastTargetDir(), "/stare/");
      EXPECT_EQ(LastTransform().a, 1);
      EXPECT_EQ(LastTransform().c, 0);
      EXPECT_EQ(LastTransform().s, 1);
    } else {
      EXPECT_EQ(LastTargetDir(), "/nowe/");
      EXPECT_NEAR(LastTransform().a, 2, 1e-12);
      EXPECT_NEAR(LastTransform().f, 20, 1e-12);
      EXPECT_NEAR(LastTransform().s, 2, 1e-12);
    }
  }
  EXPECT_EQ(responder.Pending(), 0);
}

// --- The point-pair file ------------------------------------------------------

// The run-time library's default real form: 23 characters, a blank or a
// minus, 15 significant digits, a four-digit exponent.
TEST_F(TransformTest, NumbersAreWrittenInTheTwentyThreeCharacterForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.5, " 1.50000000000000E+0000"},
      {-1234567.891, "-1.23456789100000E+0006"},
      {0.0, " 0.00000000000000E+0000"},
      {1e-300, " 1.00000000000000E-0300"},
      {5500000.123456789, " 5.50000012345679E+0006"},
      {-9.999999999999999e299, "-1.00000000000000E+0300"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PairNumberText(c.value), c.text);
    EXPECT_EQ(PairNumberText(c.value).size(), 23u);
  }
}

// "Zapisz punkty do pliku" writes every pair, active or not, in list order
// where the save dialog says (which becomes the folder of the next save);
// a new window reads them back: the same coordinates to 15 significant
// digits and descriptions, all active and pointed.
TEST_F(TransformTest, PairsWrittenAndReadBackAreTheSame) {
  const std::string file = scratch / "pary.txt";
  auto w = MakeForm<TTransformEvalWsp>();
  AddPair(*w, "P1", 1.5, -2, 0, 1e-300);
  AddPair(*w, "Słup 7 przy drodze", 5500123.456789012, 4400987.654321098, -0.000123456789012345, 1e10 / 3);
  AddPair(*w, "", -7, 8, 9, -10);
  w->Points()[1]->Active = false;
  w->ShowPoints();
  LastPairsDir() = "/gdzies";
  responder.AnswerDialog([&](TCommonDialog& D) {
    auto& save = dynamic_cast<TSaveDialog&>(D);
    EXPECT_EQ(save.InitialDir(), "/gdzies");
    save.SetFileName(file);
    return true;
  });
  w->SaveToDiskClick();
  EXPECT_EQ(LastPairsDir(), scratch.Path());
  std::ifstream in(file, std::ios::binary);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, " 1.50000000000000E+0000 -2.00000000000000E+0000  0.00000000000000E+0000 "
                   " 1.00000000000000E-0300 P1\r");
  std::string second;
  std::getline(in, second);
  EXPECT_NE(second.find(Utf8ToCp1250("Słup 7 przy drodze")), std::string::npos);

  auto r = MakeForm<TTransformEvalWsp>();
  responder.AnswerFileName(file);
  r->AddFromDiskClick();
  ASSERT_EQ(r->Points().size(), w->Points().size());
  for (std::size_t i = 0; i < w->Points().size(); ++i) {
    SCOPED_TRACE(i);
    const auto& a = dynamic_cast<const TRPointFit&>(*w->Points()[i]);
    const auto* b = dynamic_cast<const TRPointFit*>(r->Points()[i].get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Name, a.Name);
    const double pa[4] = {a.X, a.Y, a.SourceX, a.SourceY};
    const double pb[4] = {b->X, b->Y, b->SourceX, b->SourceY};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(pb[k], pa[k], std::fabs(pa[k]) * 1e-14) << k;
    EXPECT_TRUE(b->Active);
    EXPECT_TRUE(b->Pointed);
  }
}

// A file that cannot be made: an input/output error, nothing else changed.
TEST_F(TransformTest, AFileThatCannotBeWrittenIsAnError) {
  auto w = MakeForm<TTransformEvalWsp>();
  AddPair(*w, "P1", 1, 2, 3, 4);
  responder.AnswerFileName(scratch / "brak/pary.txt");
  EXPECT_THROW(w->SaveToDiskClick(), EInOutError);
  EXPECT_EQ(w->Points().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(scratch / "brak"));
}

// Reading: numbers free-format over blanks, tabs and line ends; the rest of
// the fourth number's line, without leading blanks, the description (code
// page 1250); a Ctrl+Z ends the text. A number that is not one, or missing
// at the end, is an error naming its line; the pairs before it stay.
TEST_F(TransformTest, ThePairFileIsReadFreeFormatAndBadTextIsRefused) {
  struct Pair {
    double x, y, sx, sy;
    std::string name;
  };
  const struct {
    const char* name;
    std::string text;
    std::vector<Pair> pairs;
    std::string error;
  } cases[] = {
      {"one line", "1 2 3 4 opis\r\n", {{1, 2, 3, 4, "opis"}}, ""},
      {"spanning lines",
       Utf8ToCp1250("1\t2\r\n3\r\n  4   dwa słowa \r\n5 6 7 8\n\n  \t\n"),
       {{1, 2, 3, 4, "dwa słowa "}, {5, 6, 7, 8, ""}},
       ""},
      {"empty", "", {}, ""},
      {"blanks only", "  \r\n\t\r\n", {}, ""},
      {"ctrl-z", "1 2 3 4 a\r\n\x1a" "5 6 7 8 b\r\n", {{1, 2, 3, 4, "a"}}, ""},
      {"exponents", "-1.5E+0003 2e-2 +3 0.5", {{-1500, 0.02, 3, 0.5, ""}}, ""},
      {"comma", "1,5 2 3 4\n", {}, "wiersz 1): 1,5"},
      {"letter in line 2", "1 2 3 4 a\n5 6 x 8 b\n", {{1, 2, 3, 4, "a"}}, "wiersz 2): x"},
      {"cut short", "1 2 3 4 a\n5 6\n", {{1, 2, 3, 4, "a"}}, "Brak liczby"},
      {"not finite", "1 2 3 1e999 a", {}, "1e999"},
      {"nan", "nan 2 3 4", {}, "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPointFitList pairs;
    std::istringstream in(c.text);
    if (c.error.empty()) {
      EXPECT_NO_THROW(ReadPointPairs(in, pairs));
    } else {
      try {
        ReadPointPairs(in, pairs);
        ADD_FAILURE() << "no error";
      } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
    }
    ASSERT_EQ(pairs.size(), c.pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto& p = dynamic_cast<const TRPointFit&>(*pairs[i]);
      EXPECT_EQ((std::vector<double>{p.X, p.Y, p.SourceX, p.SourceY, p.Z}),
                (std::vector<double>{c.pairs[i].x, c.pairs[i].y, c.pairs[i].sx, c.pairs[i].sy, 0}));
      EXPECT_EQ(p.Name, c.pairs[i].name);
      EXPECT_TRUE(p.Active && p.Pointed);
    }
  }
}

}  // namespace
