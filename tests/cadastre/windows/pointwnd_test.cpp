// The point windows: serial entry and its remembered prefixes, "Ustal
// numer" against the index and the reservations, the checks on closing
// (number, coordinates, the feature's range, existing and reserved
// numbers) with the record left alone on every refusal and on Escape, the
// number position kept or moved, the clipboard, the feature list from the
// base's files, the coordinates of a user without the right to change them,
// the history window, and the keyboard.
#include "cadastre/windows/pointwnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "controls/edits/combodesc.h"
#include "controls/edits/numedit.h"
#include "foundation/containers/objlist.h"
#include "foundation/text/datetime.h"
#include "foundation/users/users.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/viewer.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace pointwnd_test {

using namespace platform;

// Reservations held in a set of point keys; a number is available when it is
// neither reserved nor in Punkty.idx.
class SetReservations : public TReservationService {
 public:
  explicit SetReservations(TDataBase& Base) : base_(Base) {}
  void OpenFiles(bool) override {}
  bool IsOpen() const override { return true; }
  bool IsReservedForOther(const std::string& Key, bool) override { return Reserved.count(Key) > 0; }
  bool IsNumberAvailable(const std::string& Key) override {
    return Reserved.count(Key) == 0 && TPointsService(base_).FindPoint(Key) < 0;
  }
  std::set<std::string> Reserved;

 private:
  TDataBase& base_;
};

class PointWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    PointSerialMemory() = TPointSerialMemory{};
    base = MakeSmallBase(dir.Path(), 7);
    ASSERT_EQ(base->Error, 0);
    service = std::make_unique<TPointsService>(*base);
  }
  void TearDown() override { PointSerialMemory() = TPointSerialMemory{}; }

  std::string Key(const std::string& Number) const {
    std::string key;
    EXPECT_TRUE(FormatNumberFieldEx(Number, base->PointFormat, key)) << Number;
    return key;
  }
  SetReservations& Reserve(std::vector<std::string> Numbers) {
    auto made = std::make_unique<SetReservations>(*base);
    for (const auto& n : Numbers) made->Reserved.insert(Key(n));
    SetReservations& kept = *made;
    base->Reservations = std::move(made);
    return kept;
  }
  std::unique_ptr<TEditPoint> Window(TPointRecord& Rec, bool Edit, bool Serial, TEditPointOptions Options = {}) {
    return MakeForm<TEditPoint>(Rec, *service, Edit, Serial, Options);
  }
  // The window shown with Fill run on it, then OK pressed; the result.
  TModalResult OkWith(TEditPoint& W, const std::function<void(TEditPoint&)>& Fill) {
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TEditPoint&>(form);
      Fill(d);
      d.OkBtn->Click();
    });
    return W.ShowModal();
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TPointsService> service;
};

// "12-;345" typed as a number (and "54;67000.5" as X) is stored without the
// mark, and the next serial window shows the text before it, the whole
// remembered text coming back with Right arrow. The feature, the boxes and
// Y come back as they were.
TEST_F(PointWndTest, SerialEntryRemembersTheMarkedPrefixes) {
  TPointRecord first;
  auto w = Window(first, false, true);
  EXPECT_EQ(w->Caption(), "Dodawanie punktu");
  EXPECT_TRUE(w->AddNext->Visible());
  EXPECT_EQ(w->PointNumber->Text(), "");
  EXPECT_EQ(OkWith(*w,
                   [](TEditPoint& d) {
                     d.PointNumber->SetFocus();
                     d.PointNumber->SendText("12-;345");
                     d.Wpx->SetFocus();
                     d.Wpx->SendText("54;67000,5");
                     d.Wpy->SetText("4637000");
                     d.Feature->SetText("7");
                     d.Stabilization->SetChecked(true);
                     d.AddNext->SetChecked(true);
                   }),
            mrOk);
  w.reset();
  EXPECT_EQ(first.Number, "12-345");
  EXPECT_DOUBLE_EQ(first.X, 5467000.5);
  EXPECT_DOUBLE_EQ(first.Y, 4637000);
  EXPECT_EQ(first.Feature, 7);
  EXPECT_EQ(first.Stabilised, 1);
  EXPECT_EQ(PointSerialMemory().NumberPrefix, 3);
  EXPECT_EQ(PointSerialMemory().XPrefix, 2);
  EXPECT_EQ(PointSerialMemory().YPrefix, -1);

  TPointRecord second;
  auto next = Window(second, false, true);
  EXPECT_EQ(next->PointNumber->Text(), "12-");
  EXPECT_EQ(next->Wpx->Text(), "54");
  EXPECT_EQ(next->Wpy->Text(), "");
  EXPECT_EQ(next->Feature->Text(), "7");
  EXPECT_TRUE(next->Stabilization->Checked());
  EXPECT_TRUE(next->AddNext->Checked());
  next->PointNumber->SetFocus();
  next->PointNumber->SendKey(VK_RIGHT);
  EXPECT_EQ(next->PointNumber->Text(), "12-3");

  // Adding without serial entry shows the record's coordinates, no serial
  // box, and the remembered number's prefix.
  TPointRecord single;
  single.X = 1.5;
  auto alone = Window(single, false, false);
  EXPECT_FALSE(alone->AddNext->Visible());
  EXPECT_EQ(alone->Wpx->Text(), "1.50");
  EXPECT_EQ(alone->PointNumber->Text(), "12-");
}

// "Ustal numer": the first running number from the typed one (from 1 after a
// "-") whose key is neither in the index nor reserved, in compact form; the
// refusals.
TEST_F(PointWndTest, SetNumberFindsTheFirstFreeNumber) {
  PutSmallPoint(*base, "12-1", 0, 0);
  PutSmallPoint(*base, "12-2", 0, 0);
  PutSmallPoint(*base, "12-5", 0, 0);
  PutSmallPoint(*base, "3-999999", 0, 0);
  const struct {
    const char* typed;
    std::vector<std::string> reserved;
    const char* shown;    // the number afterwards
    const char* message;  // the box, if any
    const char* caption;
    unsigned flags;
  } cases[] = {
      {"12-", {}, "12-3", nullptr, "", 0},
      {"12-", {"12-3"}, "12-4", nullptr, "", 0},
      {"12-;", {}, "12-3", nullptr, "", 0},
      {"12-5", {}, "12-6", nullptr, "", 0},
      {"12-6", {}, "12-6", nullptr, "", 0},
      {"12-0", {}, "12-3", nullptr, "", 0},
      {"7.12-", {}, "7.12-1", nullptr, "", 0},
      {"", {}, "", "Podaj najpierw numer obrębu lub numer punktu", "", MB_OK},
      {"1.2.3", {}, "1.2.3", "Nieprawidłowy format punktu", "Błąd", MB_OK | MB_ICONERROR},
      {"3-999999", {}, "3-999999", "Generowany numer punktu przekroczył górny zakres", "Błąd",
       MB_OK | MB_ICONERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Reserve(c.reserved);
    TPointRecord rec;
    auto w = Window(rec, false, true);
    w->PointNumber->SetText(c.typed);
    TScriptedResponder responder(Fail);
    if (c.message != nullptr) responder.AnswerMessageBox(IDOK);
    w->GenerateName->Click();
    EXPECT_EQ(w->PointNumber->Text(), c.shown);
    if (c.message != nullptr) {
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, c.message);
      EXPECT_EQ(responder.Shown()[0].caption, c.caption);
      EXPECT_EQ(responder.Shown()[0].flags, c.flags);
    }
  }
}

// The refusals on closing: each a box under "Błąd" with the stop icon, the
// focus on the control at fault, the window open and the record untouched;
// Escape then leaves the record as it was. The feature must be 0 to 99.
TEST_F(PointWndTest, RefusalsKeepTheWindowOpenAndTheRecordUntouched) {
  PutSmallPoint(*base, "1-1", 0, 0);
  const struct {
    const char* name;
    const char* number;
    const char* x;
    const char* feature;
    const char* message;
    const char* focus;
  } cases[] = {
      {"empty number", "", "1", "0", "Nieprawidłowy format punktu", "PointNumber"},
      {"bad number", "1.2.3", "1", "0", "Nieprawidłowy format punktu", "PointNumber"},
      {"bad X", "1-2", "1,5x", "0", "Niepoprawna liczba", "Wpx"},
      {"empty X", "1-2", "", "0", "Niepoprawna liczba", "Wpx"},
      {"feature 100", "1-2", "1", "100", "Niepoprawna liczba", "Feature"},
      {"feature 250", "1-2", "1", "250", "Niepoprawna liczba", "Feature"},
      {"feature -1", "1-2", "1", "-1", "Niepoprawna liczba", "Feature"},
      {"feature text", "1-2", "1", "abc", "Niepoprawna liczba", "Feature"},
      {"existing number", "1-1", "1", "0", "Punkt o takim numerze już istnieje", "PointNumber"},
      {"reserved number", "1-3", "1", "0", "Punkt o takim numerze jest zarezerwowany", "PointNumber"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reserve({"1-3"});
    PointSerialMemory() = TPointSerialMemory{};
    TPointRecord rec;
    rec.Number = "stary";
    const TPointRecord before = rec;
    auto w = Window(rec, false, true);
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TEditPoint&>(form);
      d.PointNumber->SetText(c.number);
      d.Wpx->SetText(c.x);
      d.Wpy->SetText("2");
      d.Feature->SetText(c.feature);
      d.OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    std::string focus;
    responder.AnswerForm([&](TForm& form) {
      focus = Focused(form);
      form.ActiveControl()->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, c.message);
    EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(focus, c.focus);
    EXPECT_TRUE(rec == before);
    EXPECT_EQ(PointSerialMemory().Number, "");
  }
  // 99 is the last feature code taken.
  TPointRecord rec;
  auto w = Window(rec, false, true);
  EXPECT_EQ(OkWith(*w,
                   [](TEditPoint& d) {
                     d.PointNumber->SetText("1-4");
                     d.Wpx->SetText("1");
                     d.Wpy->SetText("2");
                     d.Feature->SetText("99");
                   }),
            mrOk);
  EXPECT_EQ(rec.Feature, 99);
}

// Editing: the point's own number passes unchanged although it is in the
// index; a feature change keeps the number's position and its reference
// line, and the coordinates keep every stored decimal; a move of X by 0.001
// puts the number on the point and drops the reference line.
TEST_F(PointWndTest, TheNumberPositionFollowsOnlyAMovedPoint) {
  PutSmallPoint(*base, "1-1", 100.12345, 200);
  const struct {
    const char* name;
    const char* x;
    const char* feature;
    double recX, numberX, numberY;
    std::int8_t justification;
  } cases[] = {
      {"feature only", nullptr, "12", 100.12345, 90, 210, -3},
      {"X by 0.001", "100.124", "0", 100.124, 100.124, 200, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPointRecord rec;
    rec.Number = "1-1";
    rec.X = 100.12345;
    rec.Y = 200;
    rec.NumberX = 90;
    rec.NumberY = 210;
    rec.Justification = -3;
    auto w = Window(rec, true, false, TEditPointOptions{3, false, 7, false});
    EXPECT_EQ(w->Wpx->Text(), "100.123");
    EXPECT_EQ(w->PointNumber->Text(), "1-1");
    EXPECT_EQ(OkWith(*w,
                     [&](TEditPoint& d) {
                       if (c.x != nullptr) d.Wpx->SetText(c.x);
                       d.Feature->SetText(c.feature);
                     }),
              mrOk);
    EXPECT_EQ(rec.Number, "1-1");
    EXPECT_DOUBLE_EQ(rec.X, c.recX);
    EXPECT_DOUBLE_EQ(rec.NumberX, c.numberX);
    EXPECT_DOUBLE_EQ(rec.NumberY, c.numberY);
    EXPECT_EQ(rec.Justification, c.justification);
  }
}

// A new record's justification: the setting's default when it may be
// changed, else 7; a record that has one keeps it.
TEST_F(PointWndTest, ANewRecordTakesTheJustificationOfTheSettings) {
  const struct {
    bool allow;
    std::int8_t start, expected;
  } cases[] = {{true, 0, 4}, {false, 0, 7}, {true, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allow);
    TPointRecord rec;
    rec.Justification = c.start;
    auto w = Window(rec, false, false, TEditPointOptions{2, c.allow, 4, false});
    EXPECT_EQ(OkWith(*w, [](TEditPoint& d) { d.PointNumber->SetText("2-1"); }), mrOk);
    EXPECT_EQ(rec.Justification, c.expected);
  }
}

// "Wklej": two numbers (a "," as the point) fill X and Y; one number goes
// to the coordinate that has the focus and nowhere else; a first token that
// is no number changes nothing. "Kopiuj" gives "X Y". A "," typed in a
// coordinate becomes ".".
TEST_F(PointWndTest, TheClipboardFillsTheCoordinates) {
  const struct {
    const char* clip;
    const char* focus;
    const char* x;
    const char* y;
  } cases[] = {
      {"5467000,5 4637000", "Feature", "5467000.50", "4637000.00"},
      {"  1\t2  3", "Feature", "1.00", "2.00"},
      {"12,5", "Wpy", "9.00", "12.50"},
      {"12,5", "Wpx", "12.50", "8.00"},
      {"12,5", "Feature", "9.00", "8.00"},
      {"12,5 abc", "Wpx", "12.50", "8.00"},
      {"abc 5", "Wpx", "9.00", "8.00"},
      {"", "Wpx", "9.00", "8.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    TPointRecord rec;
    rec.X = 9;
    rec.Y = 8;
    auto w = Window(rec, true, false);
    SetClipboardText(c.clip);
    TScriptedResponder responder(Fail);
    std::string x, y;
    responder.AnswerForm([&](TForm& form) {
      auto& d = dynamic_cast<TEditPoint&>(form);
      d.Find<TWinControl>(c.focus)->SetFocus();
      d.PasteBtn->Click();
      x = d.Wpx->Text();
      y = d.Wpy->Text();
      d.CancelBtn->Click();
    });
    w->ShowModal();
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  TPointRecord rec;
  rec.X = 1.25;
  rec.Y = -3;
  auto w = Window(rec, true, false);
  w->CopyBtn->Click();
  EXPECT_EQ(ClipboardText(), "1.25 -3.00");
  w->Wpx->SetText("");
  w->Wpx->SetFocus();
  w->Wpx->SendText("7,5");
  EXPECT_EQ(w->Wpx->Text(), "7.5");
}

// The feature list: the control-network classes of osnowy.cnf first, then
// the names of cechy.cnf, each item the code with its description; none
// selected and the field showing the record's code.
TEST_F(PointWndTest, TheFeatureListComesFromTheBaseFiles) {
  dir.Put("osnowy.cnf", "; klasy\n3 1\n7 4\n9 2\n11 3\n12 0\n");
  dir.Put("cechy.cnf", Utf8ToCp1250("; cechy\n5 Słup graniczny\n7 Pal\n"));
  base->ReadControlClasses();
  base->ReadFeatures();
  TPointRecord rec;
  rec.Number = "1-1";
  rec.Feature = 7;
  auto w = Window(rec, true, false);
  std::vector<std::string> rows;
  for (int i = 0; i < w->Feature->Items().Count(); ++i)
    rows.push_back(w->Feature->Items()[i] + "|" + w->Feature->RowText(i));
  EXPECT_EQ(rows, (std::vector<std::string>{"3|3 - Osnowa klasy I", "7|7 - Osnowa pomiarowa", "9|9 - Osnowa klasy II",
                                            "11|11 - Osnowa klasy III", "5|5 - Słup graniczny", "7|7 - Pal"}));
  EXPECT_EQ(w->Feature->Text(), "7");
}

// Coordinates while editing are read-only, and the paste button disabled,
// for a user without the right to change them; adding is always open. The
// survey-document box: ticked and fixed while adding with an active
// document, free while editing with one.
TEST_F(PointWndTest, RightsAndTheSurveyDocumentBox) {
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(7, "czytelnik", "Czytelnik");
  editor.AddUser(8, "geodeta", "Geodeta");
  editor.SetRights(8, kRightPointCoordinates);
  ASSERT_EQ(editor.Save(dir / "users.dat"), kUsersOk);
  // Loading appends: the list holds only these two users, and none again
  // afterwards (every id passes then).
  UserManager().Clear();
  ASSERT_EQ(UserManager().Load(dir / "users.dat"), kUsersOk);
  const struct {
    std::uint16_t user;
    bool edit, active;
    bool readOnly, operatChecked, operatEnabled;
  } cases[] = {
      {7, true, false, true, false, false},  {7, true, true, true, false, true},
      {8, true, true, false, false, true},   {7, false, true, false, true, false},
      {7, false, false, false, false, false}, {99, true, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.user) + (c.edit ? " edit" : " add") + (c.active ? " active" : ""));
    base->ClientId = c.user;
    TPointRecord rec;
    rec.Number = "1-1";
    auto w = Window(rec, c.edit, false, TEditPointOptions{2, false, 7, c.active});
    EXPECT_EQ(w->Wpx->ReadOnly(), c.readOnly);
    EXPECT_EQ(w->Wpy->ReadOnly(), c.readOnly);
    EXPECT_EQ(w->PasteBtn->Enabled(), !c.readOnly);
    EXPECT_EQ(w->Operat->Checked(), c.operatChecked);
    EXPECT_EQ(w->Operat->Enabled(), c.operatEnabled);
  }
  base->ClientId = 7;
  UserManager().Clear();
  UserManager().Loaded = false;
}

// The history window: the versions newest first, one row each with the
// removal time, X and Y with the decimals, the feature and "Tak"/"Nie".
TEST_F(PointWndTest, TheHistoryWindowListsTheNewestFirst) {
  auto version = [](int Day, double X, std::uint8_t Feature, bool Stabilised) {
    TPointRecord rec;
    rec.X = X;
    rec.Y = X + 1;
    rec.Feature = Feature;
    rec.Stabilised = Stabilised ? 1 : 0;
    TDateTimeRec when{2024, 3, static_cast<std::uint16_t>(Day), 10, 20, 30};
    PackDateTime(rec.Archived, when);
    return new TPointGClass(rec, Day);
  };
  TObjList versions;
  versions.Add(version(5, 1, 3, true));
  versions.Add(version(9, 2, 4, false));
  versions.Add(version(1, 3, 5, true));
  auto w = MakeForm<TPointHistoryWnd>(versions, 3);
  EXPECT_EQ(w->Caption(), "Historia punktu:");
  std::vector<std::string> rows;
  for (int r = 0; r < w->Viewer->RowCount(); ++r) {
    std::string row;
    for (int c = 0; c < w->Viewer->ColCount(); ++c) row += (c ? "|" : "") + w->Viewer->Cells(c, r);
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Data usunięcia|Współrzędna X|Współrzędna Y|Cecha|Stab.",
                                            "2024.03.09  10.20.30|2.000|3.000|4|Nie",
                                            "2024.03.05  10.20.30|1.000|2.000|3|Tak",
                                            "2024.03.01  10.20.30|3.000|4.000|5|Tak"}));
  std::vector<int> widths;
  for (int c = 0; c < w->Viewer->ColCount(); ++c) widths.push_back(w->Viewer->ColWidths(c));
  EXPECT_EQ(widths, (std::vector<int>{144, 119, 112, 55, 41}));
  EXPECT_EQ(w->Viewer->ColumnAlignment(0), TGridCellLook::TAlign::Left);
  EXPECT_EQ(w->Viewer->ColumnAlignment(1), TGridCellLook::TAlign::Right);
  EXPECT_EQ(w->Viewer->ColumnAlignment(3), TGridCellLook::TAlign::Right);
  EXPECT_EQ(w->Viewer->ColumnAlignment(4), TGridCellLook::TAlign::Center);
  ASSERT_NE(w->Selected(), nullptr);
  EXPECT_EQ(w->Selected()->RecNo, 9);
}

// "Pokaż historię punktu" over the base: the archived version of the number
// taken back into the window ("Pobierz parametry punktu"), which a user who
// may not change the coordinates cannot do; what it says without a number,
// with a bad one, with none archived and when Punkty.dat cannot be read.
TEST_F(PointWndTest, TheHistoryButtonTakesAnArchivedVersion) {
  PutSmallPoint(*base, "1-1", 10, 20, 3);
  TPointGClass stored;
  ASSERT_TRUE(service->FindPointEx("1-1", stored, true));
  TPointRecord moved = stored.Rec;
  moved.X = 11;
  moved.Feature = 4;
  ASSERT_EQ(service->ModifyPoint(moved, stored.Rec, false, nullptr, -1, -1), kPointWritten);
  TPointGClass now;
  ASSERT_TRUE(service->FindPointEx("1-1", now, true));

  TPointRecord rec = now.Rec;
  auto w = Window(rec, true, false);
  EXPECT_EQ(w->Wpx->Text(), "11.00");
  {
    TScriptedResponder responder(Fail);
    std::string caption;
    bool enabled = false;
    responder.AnswerForm([&](TForm& form) {
      auto& h = dynamic_cast<TPointHistoryWnd&>(form);
      caption = h.Caption();
      enabled = h.GetBtn->Enabled();
      h.GetBtn->Click();
    });
    w->ShowHistoryBtn->Click();
    EXPECT_EQ(caption, "Historia punktu: 1-1");
    EXPECT_TRUE(enabled);
    EXPECT_EQ(w->Wpx->Text(), "10.00");
    EXPECT_EQ(w->Wpy->Text(), "20.00");
    EXPECT_EQ(w->Feature->Text(), "3");
  }
  {
    w->Wpx->SetReadOnly(true);
    TScriptedResponder responder(Fail);
    bool enabled = true;
    responder.AnswerForm([&](TForm& form) {
      enabled = dynamic_cast<TPointHistoryWnd&>(form).GetBtn->Enabled();
      form.SetModalResult(mrCancel);
    });
    w->ShowHistoryBtn->Click();
    EXPECT_FALSE(enabled);
  }
  const struct {
    const char* number;
    bool failRead;
    const char* message;
    const char* caption;
    unsigned flags;
  } cases[] = {
      {"", false, "Nie podano numeru punktu", "", MB_OK | MB_ICONERROR},
      {"1.2.3", false, "Nieprawidłowy format punktu", "Błąd", MB_OK | MB_ICONERROR},
      {"1-2", false, "Punkt nie występuje w archiwum", "", MB_OK | MB_ICONINFORMATION},
      {"1-1", true, "Błąd podczas odczytu punktów", "", MB_OK | MB_ICONERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    w->PointNumber->SetText(c.number);
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    {
      std::unique_ptr<FaultScope> fault;
      if (c.failRead) fault = std::make_unique<FaultScope>(FaultPlan{FaultOp::Read, 1, true, "Punkty.dat"});
      w->ShowHistoryBtn->Click();
    }
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, c.message);
    EXPECT_EQ(responder.Shown()[0].caption, c.caption);
    EXPECT_EQ(responder.Shown()[0].flags, c.flags);
  }
}

// Shown modally: the number has the focus; Tab goes down the window (the
// survey-document box, fixed while adding, is passed over); Enter
// moves on from an edit and closes with OK from "Stabilizacja"; "Pomoc"
// asks for topic 3221; every "&" letter is its own.
TEST_F(PointWndTest, TheKeyboardGoesDownTheWindowAndConfirms) {
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  TPointRecord rec;
  auto w = Window(rec, false, true);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  TScriptedResponder responder(Fail);
  std::string start;
  std::vector<std::string> order, byEnter;
  responder.AnswerForm([&](TForm& form) {
    auto& d = dynamic_cast<TEditPoint&>(form);
    start = Focused(d);
    order = TabThrough(d, 12);
    d.HelpBtn->SetFocus();
    d.HelpBtn->SendKey(VK_SPACE);
    d.PointNumber->SetFocus();
    d.PointNumber->SendText("5-1");
    d.PointNumber->SendKey(VK_RETURN);
    byEnter.push_back(Focused(d));
    d.GenerateName->SetFocus();
    d.Wpx->SetFocus();
    d.Wpx->SendText("1");
    d.Wpx->SendKey(VK_RETURN);
    byEnter.push_back(Focused(d));
    d.Wpy->SendText("2");
    d.Wpy->SendKey(VK_RETURN);
    byEnter.push_back(Focused(d));
    d.Feature->SendKey(VK_RETURN);
    byEnter.push_back(Focused(d));
    d.Stabilization->SendKey(VK_RETURN);
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(start, "PointNumber");
  EXPECT_EQ(order, (std::vector<std::string>{"GenerateName", "Wpx", "Wpy", "Feature", "Stabilization", "AddNext",
                                             "ShowHistoryBtn", "OkBtn", "CancelBtn", "HelpBtn", "PointNumber",
                                             "GenerateName"}));
  EXPECT_EQ(byEnter, (std::vector<std::string>{"GenerateName", "Wpy", "Feature", "Stabilization"}));
  EXPECT_EQ(topics, std::vector<int>{3221});
  EXPECT_EQ(rec.Number, "5-1");
  EXPECT_DOUBLE_EQ(rec.X, 1);
  EXPECT_DOUBLE_EQ(rec.Y, 2);
  SetHelpHandler(nullptr);
}

// "Szukaj punktu": OK with a number that makes no key says so and stays;
// "Anuluj" closes whatever the text.
TEST_F(PointWndTest, ThePointNameWindowChecksOnlyOk) {
  auto w = MakeForm<TPointNameWnd>(base->PointFormat);
  EXPECT_EQ(w->Caption(), "Szukaj punktu");
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TPointNameWnd&>(form);
    d.Point->SetText("1.2.3");
    d.OkBtn->Click();
  });
  responder.AnswerMessageBox(IDOK);
  std::string focus;
  responder.AnswerForm([&](TForm& form) {
    focus = Focused(form);
    dynamic_cast<TPointNameWnd&>(form).CancelBtn->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Zły format numeru punktu");
  EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
  EXPECT_EQ(focus, "Point");

  auto good = MakeForm<TPointNameWnd>(base->PointFormat);
  TScriptedResponder again(Fail);
  again.AnswerForm([](TForm& form) {
    auto& d = dynamic_cast<TPointNameWnd&>(form);
    d.Point->SetFocus();
    d.Point->SendText("12-5");
    d.Point->SendKey(VK_RETURN);
  });
  EXPECT_EQ(good->ShowModal(), mrOk);
  EXPECT_EQ(good->Point->Text(), "12-5");
}

// The adding dialogue: a point stored with the survey document and the
// serial box's answer; a number another workstation holds (the lock
// window's box) and a write that fails (the base put back by the service)
// are told and the window comes again, where the user may retry or cancel.
TEST_F(PointWndTest, TheAddingDialogueTellsRefusalsAndFailedWrites) {
  const struct {
    const char* name;
    bool lockedElsewhere;
    bool failWrite;
    bool retry;  // the window that comes again is confirmed, else cancelled
    const char* message;
    const char* caption;
    unsigned flags;
    bool added;
  } cases[] = {
      {"stored", false, false, false, nullptr, "", 0, true},
      {"held elsewhere", true, false, false, "Punkt o takim numerze został wcześniej zablokowany\n1-2", "Blokada",
       MB_OK | MB_ICONWARNING, false},
      {"failed write, cancelled", false, true, false, "Nieudana operacja dyskowa", "Błąd", MB_OK | MB_ICONERROR,
       false},
      {"failed write, tried again", false, true, true, "Nieudana operacja dyskowa", "Błąd", MB_OK | MB_ICONERROR,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    base = MakeSmallBase(folder.Path(), 7);
    service = std::make_unique<TPointsService>(*base);
    std::unique_ptr<TDataBase> other;
    if (c.lockedElsewhere) {
      other = MakeSmallBase(folder.Path(), 8);
      TObjList conflicts;
      ASSERT_TRUE(TPointsService(*other).LockPointName("1-2", conflicts, nullptr));
    }
    TScriptedResponder responder(Fail);
    auto fill = [](TForm& form) {
      auto& d = dynamic_cast<TEditPoint&>(form);
      d.PointNumber->SetText("1-2");
      d.Wpx->SetText("10");
      d.Wpy->SetText("20");
      d.AddNext->SetChecked(true);
      d.OkBtn->Click();
    };
    responder.AnswerForm(fill);
    if (c.message != nullptr) {
      responder.AnswerMessageBox(IDOK);
      if (c.retry)
        responder.AnswerForm(fill);
      else
        responder.AnswerCancel();
    }
    TPointRecord rec;
    bool addNext = false;
    bool added = false;
    {
      std::unique_ptr<FaultScope> fault;
      if (c.failWrite) fault = std::make_unique<FaultScope>(FaultPlan{FaultOp::Write, 1, false, "Punkty.dat"});
      added = AddPointDialog(rec, true, false, *service, TEditPointOptions{}, 4, -1, addNext);
    }
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(addNext, c.added);
    if (c.message != nullptr) {
      ASSERT_GE(responder.Shown().size(), 2u);
      EXPECT_EQ(responder.Shown()[1].text, c.message);
      EXPECT_EQ(responder.Shown()[1].caption, c.caption);
      EXPECT_EQ(responder.Shown()[1].flags, c.flags);
    } else {
      EXPECT_EQ(responder.Shown().size(), 1u);
    }
    TPointGClass found;
    EXPECT_EQ(service->FindPointEx("1-2", found, true), c.added);
    if (c.added) {
      EXPECT_EQ(found.Rec.Document, 4u);
      EXPECT_DOUBLE_EQ(found.Rec.X, 10);
      EXPECT_EQ(rec.Document, 4u);
    }
    EXPECT_EQ(base->PointCount(), c.added ? 1 : 0);
    other.reset();
    service.reset();
    base.reset();
  }
}

}  // namespace pointwnd_test
