#include "cadastre/operats/operatwnd.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/operats/halmera.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "controls/edits/kbedit.h"
#include "controls/smallwnd.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

// The survey-document windows on a base of a scratch folder: the window's
// controls and its settling of the active document, the kinds, a base that
// can only be read, adding and editing documents with the checks of the
// documentation-centre library, the export window, another workstation
// holding a document, and failed writes.

namespace operatwnd_tests {

using namespace platform;

const char kNone[] = "<brak aktywnego operatu>";

class OperatPeer : public PeerProcess {
 public:
  OperatPeer() : PeerProcess(HELPER_OPERATPEER) {}
};

class OperatWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    TOperatHooks hooks;
    hooks.ActiveCaption = [this](const std::string& Caption) { panel = Caption; };
    hooks.MessageBox = [this](const std::string& Text, const std::string&, unsigned) {
      serviceMessages.push_back(Text);
      return 1;
    };
    service = std::make_unique<TOperatService>(hooks);
    service->Open(dir / "operaty");
    ASSERT_TRUE(service->Opened);
  }

  // Adds a document; its number.
  std::int32_t Add(int Kind, const std::string& Base, const std::string& Descr = {},
                   const std::string& Remark = {}) {
    TOperatRec record;
    record.Kind = static_cast<std::uint8_t>(Kind);
    record.Base = Base;
    record.Descr = Descr;
    record.Remark = Remark;
    std::int32_t number = 0;
    EXPECT_EQ(service->AddDocument(record, number), TOperatService::TOperatWrite::Done) << Base;
    return number;
  }

  TOperatWndContext Context(int CheckMode = 0, bool WithLibrary = true) const {
    return TOperatWndContext{dir.Path(), CheckMode, WithLibrary ? TEST_HALMERA_DIR : dir / "nolibrary"};
  }

  std::unique_ptr<TOperatWnd> Window(int CheckMode = 0, bool WithLibrary = true) {
    return MakeForm<TOperatWnd>(*service, Context(CheckMode, WithLibrary));
  }

  // The designations in the grid's data rows, up to the first empty one.
  static std::vector<std::string> Rows(const TOperatWnd& W) {
    std::vector<std::string> rows;
    for (int r = 1; r < W.Browser->RowCount() && !W.Browser->Cells(0, r).empty(); ++r)
      rows.push_back(W.Browser->Cells(0, r));
    return rows;
  }

  // Selects the data row showing Base.
  static void SelectRow(TOperatWnd& W, const std::string& Base) {
    for (int r = 1; r < W.Browser->RowCount(); ++r)
      if (W.Browser->Cells(0, r) == Base) {
        W.Browser->SetRow(r);
        return;
      }
    ADD_FAILURE() << "no row " << Base;
  }

  // An edit-window answer: the three texts typed, then OK.
  static std::function<void(TForm&)> Type(std::string Base, std::string Descr = {}, std::string Remark = {},
                                          bool KeepOthers = false) {
    return [=](TForm& F) {
      auto& w = dynamic_cast<TEditOperatWnd&>(F);
      w.Base->SetText(Base);
      if (!KeepOthers) {
        w.Descr->SetText(Descr);
        w.Remark->SetText(Remark);
      }
      w.OkBtn->Click();
    };
  }

  std::vector<std::string> LibraryCalls() const {
    std::vector<std::string> lines;
    std::ifstream in(dir / "halmera.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void KnownToLibrary(const std::string& Lines) const { dir.Put("halmera.lst", Lines); }

  ScratchFolder dir;
  std::unique_ptr<TOperatService> service;
  std::string panel;
  std::vector<std::string> serviceMessages;
};

// The window as it opens: captions, the kinds, the grid's columns and rows,
// the buttons, the navigator of a writable base, and the focus on the grid.
TEST_F(OperatWndTest, WindowOpensOnTheFirstKindWithItsControls) {
  Add(1, "ZM 5 2001", "Pomiar", "Uwaga pierwsza");
  Add(1, "A-1");
  auto w = Window();
  EXPECT_EQ(w->Caption(), "Operaty");
  EXPECT_EQ(w->HelpContext(), 65);
  EXPECT_EQ(w->ActiveOperatLabel->Caption(), "Aktywny operat:");
  EXPECT_EQ(w->OperatList->Style(), TComboBoxStyle::DropDownList);
  EXPECT_EQ(w->OperatList->Items().ToVector(),
            (std::vector<std::string>{"Operaty ewidencyjne", "Operaty przejściowe", "Operaty bazowe", "Szkice polowe",
                                      "Inne dokumenty"}));
  EXPECT_EQ(w->OperatList->ItemIndex(), 0);
  EXPECT_EQ(w->Browser->ColCount(), 2);
  EXPECT_EQ(w->Browser->RowCount(), 11);
  EXPECT_EQ(w->Browser->ColWidths(0), 190);
  EXPECT_EQ(w->Browser->ColWidths(1), 329);
  EXPECT_EQ(w->Browser->Cells(0, 0), "Podstawa zmian");
  EXPECT_EQ(w->Browser->Cells(1, 0), "Opis");
  EXPECT_EQ(Rows(*w), (std::vector<std::string>{"A-1", "ZM 5 2001"}));
  EXPECT_EQ(w->Browser->Cells(1, 2), "Pomiar");
  EXPECT_EQ(w->RemarkLabel->Caption(), "Uwagi:");
  SelectRow(*w, "ZM 5 2001");
  w->Manager()->EnsureFilledSelection();
  for (auto [button, caption] : std::vector<std::pair<TButton*, const char*>>{{w->CloseBtn, "Zamknij"},
                                                                               {w->HelpBtn, "Pomoc"},
                                                                               {w->ActiveBtn, "Uaktywnij"},
                                                                               {w->DeactiveBtn, "Deaktywuj"},
                                                                               {w->InfoBtn, "Info"},
                                                                               {w->ExportBtn, "Eksport"}})
    EXPECT_EQ(button->Caption(), caption);
  EXPECT_TRUE(w->CloseBtn->Cancel());
  for (const char* name : {"First", "PageUp", "LineUp", "LineDown", "PageDown", "Last", "Search", "Refresh", "Insert",
                           "Edit"})
    EXPECT_NE(w->NavigatorButton(name), nullptr) << name;
  EXPECT_EQ(Focused(*w), "Browser");
}

// Whatever the active document was when the window opens, one that does
// not read leaves none: the label, the main window's panel and the
// service's Active all say so; a readable one stays.
TEST_F(OperatWndTest, OpeningSettlesTheActiveDocument) {
  const std::int32_t doc = Add(2, "P 12/3");
  struct Case {
    const char* name;
    std::int32_t active;
    std::int32_t expected;
    const char* label;
  } cases[] = {
      {"not chosen yet", -1, 0, kNone},
      {"none", 0, 0, kNone},
      {"past the file", 999, 0, kNone},
      {"readable", doc, doc, "P 12/3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->Active = c.active;
    panel = "?";
    auto w = Window();
    EXPECT_EQ(service->Active, c.expected);
    EXPECT_EQ(w->ActiveOperat->Caption(), c.label);
    EXPECT_EQ(panel, c.label);
  }
}

// The kind list shows one kind at a time; a kind without documents an
// empty grid; the remarks follow the selected row.
TEST_F(OperatWndTest, KindListShowsOnlyThatKind) {
  Add(1, "E1", "", "Uwagi E1");
  Add(4, "S1", "", "Uwagi S1");
  Add(4, "S2");
  Add(5, "I1");
  auto w = Window();
  EXPECT_EQ(w->Remark->Caption(), "Uwagi E1");
  struct Case {
    int item;
    std::vector<std::string> rows;
  } cases[] = {{3, {"S1", "S2"}}, {1, {}}, {4, {"I1"}}, {0, {"E1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    w->OperatList->UserSelect(c.item);
    EXPECT_EQ(w->Manager()->Kind(), c.item + 1);
    EXPECT_EQ(Rows(*w), c.rows);
  }
  w->OperatList->UserSelect(3);
  EXPECT_EQ(w->Remark->Caption(), "Uwagi S1");
  w->Browser->SendKey(VK_DOWN);
  EXPECT_EQ(w->Remark->Caption(), "");
}

// Paging through more documents than rows, by the navigator and by keys;
// the last page ends with the kind's last document.
TEST_F(OperatWndTest, PagingStaysInsideTheKind) {
  for (int i = 0; i < 25; ++i) Add(3, "B" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  Add(4, "ZZ");
  Add(2, "AA");
  auto w = Window();
  w->OperatList->UserSelect(2);
  EXPECT_EQ(Rows(*w).front(), "B00");
  w->NavigatorButton("Last")->Click();
  EXPECT_EQ(Rows(*w).back(), "B24");
  EXPECT_EQ(Rows(*w).size(), 10u);
  w->NavigatorButton("First")->Click();
  EXPECT_EQ(Rows(*w).front(), "B00");
  for (int i = 0; i < 10; ++i) w->NavigatorButton("LineDown")->Click();
  EXPECT_EQ(Rows(*w).front(), "B01");
  EXPECT_EQ(Rows(*w).back(), "B10");
  w->Browser->SendKey(VK_NEXT, ssCtrl);
  EXPECT_EQ(Rows(*w).back(), "B24");
  w->Browser->SendKey(VK_PRIOR, ssCtrl);
  EXPECT_EQ(Rows(*w).front(), "B00");
}

// A base that can only be read: no insert or edit buttons, Insert and Enter
// do nothing; activating and deactivating still work.
TEST_F(OperatWndTest, ReadOnlyBaseHasNoInsertOrEdit) {
  const std::int32_t doc = Add(1, "R1");
  service->ReadOnly = true;
  TScriptedResponder responder(Fail);
  auto w = Window();
  EXPECT_EQ(w->NavigatorButton("Insert"), nullptr);
  EXPECT_EQ(w->NavigatorButton("Edit"), nullptr);
  EXPECT_NE(w->NavigatorButton("Search"), nullptr);
  w->Browser->SendKey(VK_INSERT);
  w->Browser->SendKey(VK_RETURN);
  EXPECT_TRUE(responder.Shown().empty());
  w->ActiveBtn->Click();
  EXPECT_EQ(service->Active, doc);
  EXPECT_EQ(w->ActiveOperat->Caption(), "R1");
  EXPECT_EQ(panel, "R1");
  w->DeactiveBtn->Click();
  EXPECT_EQ(service->Active, 0);
  EXPECT_EQ(w->ActiveOperat->Caption(), kNone);
  EXPECT_EQ(panel, kNone);
}

// Insert adds a document of the kind shown under the kind's caption, with
// its texts cut to 25, 40 and 65 characters without a word; the same kind
// and designation again is refused; an empty designation keeps the window.
TEST_F(OperatWndTest, InsertAddsTheDocumentCutToItsFields) {
  auto w = Window();
  w->OperatList->UserSelect(1);
  const std::string longBase(30, 'b'), longRemark(70, 'r');
  std::string longDescr;
  for (int i = 0; i < 50; ++i) longDescr += "ś";
  TScriptedResponder responder(Fail);
  responder.AnswerForm(Type(""), "Dodawanie operatu przejściowego");
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm(Type(longBase, longDescr, longRemark));
  w->Browser->SendKey(VK_INSERT);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Nie podano podstawy zmian");
  EXPECT_EQ(responder.Shown()[1].caption, "");
  const std::int32_t doc = service->FindOperatByRef("2#" + longBase.substr(0, 25));
  ASSERT_GT(doc, 0);
  TOperatRec record;
  ASSERT_TRUE(service->ReadOperat(doc, record));
  EXPECT_EQ(record.Base, longBase.substr(0, 25));
  std::string fortyDescr;
  for (int i = 0; i < 40; ++i) fortyDescr += "ś";
  EXPECT_EQ(record.Descr, fortyDescr);
  EXPECT_EQ(record.Remark, longRemark.substr(0, 65));
  EXPECT_EQ(Rows(*w), std::vector<std::string>{longBase.substr(0, 25)});

  responder.AnswerForm(Type(longBase.substr(0, 25), "inny"));
  responder.AnswerMessageBox(IDOK);
  w->Browser->SendKey(VK_INSERT);
  EXPECT_EQ(responder.Shown().back().text, "Taki operat już istnieje");
  EXPECT_EQ(service->RecordCount(), 2);
}

// Renaming the active document changes the window's label and the main
// window's panel at once; renaming another touches neither; a designation
// kept as it was writes the other texts and keeps the document's key.
TEST_F(OperatWndTest, EditingFollowsTheActiveDocument) {
  const std::int32_t active = Add(1, "A1", "d");
  const std::int32_t other = Add(1, "B1", "d");
  service->Active = active;
  auto w = Window();
  TScriptedResponder responder(Fail);

  SelectRow(*w, "A1");
  responder.AnswerForm(Type("A2", "", "", true), "Modyfikacja operatu ewidencyjnego");
  panel.clear();
  w->Browser->SendKey(VK_RETURN);
  EXPECT_EQ(w->ActiveOperat->Caption(), "A2");
  EXPECT_EQ(panel, "A2");
  EXPECT_EQ(service->FindOperatByRef("1#A2"), active);
  EXPECT_EQ(service->FindOperatByRef("1#A1"), -1);

  SelectRow(*w, "B1");
  responder.AnswerForm(Type("B2", "", "", true));
  panel = "untouched";
  w->Browser->SendKey(VK_RETURN);
  EXPECT_EQ(w->ActiveOperat->Caption(), "A2");
  EXPECT_EQ(panel, "untouched");
  EXPECT_EQ(service->FindOperatByRef("1#B2"), other);

  SelectRow(*w, "B2");
  responder.AnswerForm(Type("B2", "nowy opis", "nowe uwagi"));
  w->Browser->SendKey(VK_RETURN);
  EXPECT_EQ(service->FindOperatByRef("1#B2"), other);
  TOperatRec record;
  ASSERT_TRUE(service->ReadOperat(other, record));
  EXPECT_EQ(record.Descr, "nowy opis");
  EXPECT_EQ(record.Remark, "nowe uwagi");
  EXPECT_EQ(Rows(*w), std::vector<std::string>{"B2"});

  SelectRow(*w, "B2");
  responder.AnswerForm(Type("A2", "", "", true));
  responder.AnswerMessageBox(IDOK);
  w->Browser->SendKey(VK_RETURN);
  EXPECT_EQ(responder.Shown().back().text, "Taki operat już istnieje");
  EXPECT_EQ(service->FindOperatByRef("1#B2"), other);
}

// The checks of a new designation on OK, by the mode of the document
// window: the library answers from its list; without it, the two-line
// question; strict mode keeps the window until a known designation.
TEST_F(OperatWndTest, DesignationCheckByMode) {
  KnownToLibrary("1 ZNANY\n");
  const std::string notFoundQuestion =
      "Nie znaleziono podanego operatu w programie Halmera\r\nZaakceptować podany operat ?";
  const std::string noLibraryQuestion =
      "Nie znaleziono właściwej biblioteki: halmera.dll\r\nZaakceptować podany operat ?";
  struct Step {
    std::string base;
    std::string message;  // empty: none
    unsigned flags;
    int answer;
  };
  struct Case {
    const char* name;
    int mode;
    bool library;
    std::vector<Step> steps;  // the last one closes the window
    std::string stored;
  } cases[] = {
      {"mode 0 asks nothing", 0, true, {{"OBCY", "", 0, 0}}, "OBCY"},
      {"mode 1, known", 1, true, {{"ZNANY", "", 0, 0}}, "ZNANY"},
      {"mode 1, unknown, no then yes", 1, true,
       {{"OBCY", notFoundQuestion, MB_YESNO | MB_ICONQUESTION, IDNO},
        {"OBCY", notFoundQuestion, MB_YESNO | MB_ICONQUESTION, IDYES}},
       "OBCY"},
      {"mode 2, unknown until known", 2, true,
       {{"OBCY", "Nie znaleziono podanego operatu w programie Halmera", MB_OK | MB_ICONERROR, IDOK},
        {"ZNANY", "", 0, 0}},
       "ZNANY"},
      {"mode 1 without the library", 1, false,
       {{"OBCY", noLibraryQuestion, MB_YESNO | MB_ICONQUESTION, IDNO},
        {"OBCY", noLibraryQuestion, MB_YESNO | MB_ICONQUESTION, IDYES}},
       "OBCY"},
      {"mode 2 without the library", 2, false,
       {{"OBCY", noLibraryQuestion, MB_YESNO | MB_ICONQUESTION, IDYES}}, "OBCY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "halmera.log");
    TOperatRec record;
    record.Kind = 1;
    std::unique_ptr<THalmeraLibrary> library = c.library ? THalmeraLibrary::Load(TEST_HALMERA_DIR) : nullptr;
    if (c.library) {
      ASSERT_NE(library, nullptr);
    }
    auto w = MakeForm<TEditOperatWnd>(record, library.get(), Context(c.mode));
    TScriptedResponder responder(Fail);
    std::size_t messages = 0;
    for (const Step& s : c.steps) {
      responder.AnswerForm(Type(s.base));
      if (!s.message.empty()) {
        responder.AnswerMessageBox(s.answer);
        ++messages;
      }
    }
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_EQ(record.Base, c.stored);
    std::vector<std::string> shown;
    for (const TShownModal& m : responder.Shown())
      if (m.kind == TModalKind::MessageBox) {
        shown.push_back(m.text);
        EXPECT_EQ(m.caption, "");
      }
    std::vector<std::string> expected;
    for (const Step& s : c.steps)
      if (!s.message.empty()) expected.push_back(s.message);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown.size(), messages);
    const std::size_t checks = c.mode != 0 && c.library ? c.steps.size() : 0;
    EXPECT_EQ(LibraryCalls().size(), checks);
    if (checks > 0) {
      EXPECT_EQ(LibraryCalls().front(), "sprawdz_oper 1 " + c.steps.front().base);
    }
  }
}

// The window's Info asks the library to show the selected document with
// the directory, kind and designation; without the library it is disabled.
TEST_F(OperatWndTest, InfoShowsTheSelectedDocumentThroughTheLibrary) {
  Add(3, "B-17/96");
  {
    auto w = Window(0, false);
    EXPECT_FALSE(w->InfoBtn->Enabled());
    EXPECT_EQ(w->Module(), nullptr);
  }
  auto w = Window();
  ASSERT_TRUE(w->InfoBtn->Enabled());
  w->OperatList->UserSelect(2);
  w->InfoBtn->Click();
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"pokaz_oper 3 B-17/96"});
}

// The information window: its texts, activating its document, and the
// library's show; the service's ShowOperatInfo reaches it through its hook.
TEST_F(OperatWndTest, InformationWindowShowsAndActivatesItsDocument) {
  const std::int32_t doc = Add(4, "SZ 1", "Szkic", "Uwagi do szkicu");
  TOperatRec record;
  ASSERT_TRUE(service->ReadOperat(doc, record));
  auto w = MakeForm<TOperatInfoWnd>(doc, record, *service, Context());
  EXPECT_EQ(w->Caption(), "Informacje o operacie");
  EXPECT_EQ(w->Base->Caption(), "SZ 1");
  EXPECT_EQ(w->Descr->Caption(), "Szkic");
  EXPECT_EQ(w->Remark->Caption(), "Uwagi do szkicu");
  EXPECT_TRUE(w->Remark->WordWrap());
  EXPECT_EQ(w->OperatType->Caption(), "Szkice polowe");
  EXPECT_EQ(w->ActivateBtn->Caption(), "Uaktywnij operat");
  EXPECT_EQ(w->InfoBtn->Caption(), "Info o operacie");
  w->ActivateBtn->Click();
  EXPECT_EQ(service->Active, doc);
  EXPECT_EQ(panel, "SZ 1");
  w->InfoBtn->Click();
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{"pokaz_oper 4 SZ 1"});
}

// The export window: every kind ticked and "Operaty.txt" at first; OK
// without a file name keeps it open with its message; the export writes
// the kinds ticked, and the next window opens in the folder used.
TEST_F(OperatWndTest, ExportWindowNeedsAFileName) {
  Add(1, "E1", "opis");
  Add(3, "B1");
  LastOperatExportDir().clear();
  auto w = Window();
  const std::string file = dir / "lista.txt";
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& F) {
        auto& e = dynamic_cast<TExportOperatWnd&>(F);
        EXPECT_EQ(e.FileName->Text(), "Operaty.txt");
        for (TCheckBox* item : e.List) EXPECT_TRUE(item->Checked());
        EXPECT_EQ(e.SaveDialog->Title(), "Podaj nazwę pliku do eksportu");
        e.FileName->SetText("");
        e.OkBtn->Click();
      },
      "Eksport operatów");
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([file](TForm& F) {
    auto& e = dynamic_cast<TExportOperatWnd&>(F);
    e.FileName->SetText(file);
    e.SaveDialog->SetFileName(file);
    e.List[0]->SetChecked(false);
    e.OkBtn->Click();
  });
  w->ExportBtn->Click();
  ASSERT_GE(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Nie podano nazwy pliku do eksportu");
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "****\r\nOperaty bazowe\r\n**\r\n" + std::string(21, ' ') + "\"B1\" \"\" \"\"\r\n");
  EXPECT_EQ(LastOperatExportDir(), dir.Path());
  auto next = MakeForm<TExportOperatWnd>();
  EXPECT_EQ(next->SaveDialog->InitialDir(), dir.Path());
}

// Another workstation editing a document: the edit is refused with
// "Blokada" and nothing changes; once it lets go the edit goes through.
TEST_F(OperatWndTest, DocumentHeldByAnotherWorkstationCannotBeEdited) {
  const std::int32_t doc = Add(1, "W1");
  OperatPeer peer;
  ASSERT_EQ(peer.Ask("open " + (dir / "operaty") + " 0"), "ok 1 -");
  ASSERT_EQ(peer.Ask("lockrec " + std::to_string(doc)), "ok 1");
  auto w = Window();
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  w->Browser->SendKey(VK_RETURN);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie można teraz edytować tego operatu");
  EXPECT_EQ(responder.Shown()[0].caption, "Blokada");
  ASSERT_EQ(peer.Ask("unlockrec " + std::to_string(doc)), "ok");
  responder.AnswerForm(Type("W2"));
  w->Browser->SendKey(VK_RETURN);
  EXPECT_EQ(service->FindOperatByRef("1#W2"), doc);
  // The edit let go of the document again.
  EXPECT_EQ(peer.Ask("lockrec " + std::to_string(doc)), "ok 1");
}

// A write that fails while a document is added or changed: the message,
// and the base as it was (the old key finds the old texts; no new key, no
// new document).
TEST_F(OperatWndTest, FailedWritesLeaveTheBaseAsItWas) {
  struct Case {
    const char* name;
    const char* path;
    bool modify;
  } cases[] = {
      {"new record not written", "Operat.dat", false},
      {"new key not written", "Operat.idx", false},
      {"changed record not written", "Operat.dat", true},
      {"moved key not written", "Operat.idx", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string old = std::string("S") + std::to_string(&c - cases);
    const std::int32_t doc = Add(1, old, "stary");
    const std::int32_t count = service->RecordCount();
    auto w = Window();
    SelectRow(*w, old);
    TScriptedResponder responder(Fail);
    responder.AnswerForm(Type("NOWY", "nowy"));
    responder.AnswerMessageBox(IDOK);
    {
      FaultScope fault(FaultPlan{FaultOp::Write, 1, true, c.path});
      w->Browser->SendKey(c.modify ? VK_RETURN : VK_INSERT);
    }
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, "Błąd podczas zapisu na dysk");
    // What is on disk: reopened.
    service->Open(dir / "operaty");
    ASSERT_TRUE(service->Opened);
    EXPECT_EQ(service->FindOperatByRef("1#NOWY"), -1);
    EXPECT_EQ(service->FindOperatByRef("1#" + old), doc);
    TOperatRec record;
    ASSERT_TRUE(service->ReadOperat(doc, record));
    EXPECT_EQ(record.Base, old);
    EXPECT_EQ(record.Descr, "stary");
    if (!c.modify) {
      EXPECT_LE(service->RecordCount(), count + 1);
    }
  }
}

// Searching by designation within the kind.
TEST_F(OperatWndTest, SearchFindsTheDesignationOfTheKind) {
  for (int i = 0; i < 15; ++i) Add(1, "N" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  Add(2, "X");
  auto w = Window();
  TScriptedResponder responder(Fail);
  auto typed = [](std::string Text) {
    return [Text](TForm& F) {
      auto& input = dynamic_cast<TInputWnd&>(F);
      EXPECT_EQ(input.LabelText->Caption(), "Podaj szukany operat");
      input.Value->SetText(Text);
      input.OKBtn->Click();
    };
  };
  responder.AnswerForm(typed("N12"), "Szukaj operatu");
  w->NavigatorButton("Search")->Click();
  EXPECT_EQ(Rows(*w).front(), "N12");
  responder.AnswerForm(typed("X"), "Szukaj operatu");
  responder.AnswerMessageBox(IDOK);
  w->NavigatorButton("Search")->Click();
  EXPECT_EQ(responder.Shown().back().text, "Elementu nie znaleziono");
  EXPECT_EQ(responder.Shown().back().caption, "Błąd");
}

// The keyboard: the focus starts in the list of the window and on the
// designation of the edit window, Tab goes through the controls in their
// order, Escape closes without storing anything and Enter is OK.
TEST_F(OperatWndTest, KeyboardOrderEnterAndEscape) {
  Add(1, "K1", "d", "r");
  {
    auto w = Window();
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> visited;
    responder.AnswerForm([&](TForm& F) {
      first = Focused(F);
      visited = TabThrough(F, 8);
      F.ActiveControl()->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_EQ(first, "Browser");
    EXPECT_EQ(visited, (std::vector<std::string>{"CloseBtn", "HelpBtn", "ActiveBtn", "DeactiveBtn", "InfoBtn",
                                                 "ExportBtn", "OperatList", "Browser"}));
  }
  TOperatRec record;
  ASSERT_TRUE(service->ReadOperat(service->FindOperatByRef("1#K1"), record));
  {
    auto w = MakeForm<TEditOperatWnd>(record, nullptr, Context());
    EXPECT_EQ(w->Caption(), "Dodawanie operatu");
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> visited;
    responder.AnswerForm([&](TForm& F) {
      auto& e = dynamic_cast<TEditOperatWnd&>(F);
      EXPECT_EQ(e.Base->Text(), "K1");
      EXPECT_EQ(e.Descr->Text(), "d");
      EXPECT_EQ(e.Remark->Text(), "r");
      first = Focused(F);
      visited = TabThrough(F, 5);
      e.Base->SetText("zmieniony");
      e.Base->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_EQ(first, "Base");
    EXPECT_EQ(visited, (std::vector<std::string>{"Descr", "Remark", "OkBtn", "CancelBtn", "Base"}));
    EXPECT_EQ(record.Base, "K1");
  }
  {
    auto w = MakeForm<TEditOperatWnd>(record, nullptr, Context());
    TScriptedResponder responder(Fail);
    responder.AnswerForm([](TForm& F) {
      auto& e = dynamic_cast<TEditOperatWnd&>(F);
      e.Descr->SetFocus();
      e.Descr->SetText("przez Enter");
      e.Descr->SendKey(VK_RETURN);
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_EQ(record.Descr, "przez Enter");
  }
  {
    auto w = MakeForm<TExportOperatWnd>();
    TScriptedResponder responder(Fail);
    std::string first;
    responder.AnswerForm([&](TForm& F) {
      first = Focused(F);
      F.ActiveControl()->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    EXPECT_EQ(first, "List1");
  }
}

// The library is taken from the folder given, by its full path; a folder
// without it gives none.
TEST(HalmeraLibraryTest, LoadedOnlyFromItsFolder) {
  EnsureApplication();
  ScratchFolder empty;
  EXPECT_EQ(THalmeraLibrary::Load(empty.Path()), nullptr);
  auto library = THalmeraLibrary::Load(TEST_HALMERA_DIR);
  ASSERT_NE(library, nullptr);
  EXPECT_TRUE(library->HasShowOperat());
  EXPECT_TRUE(library->HasCheckOperat());
  EXPECT_TRUE(library->HasShowKerg());
  EXPECT_TRUE(library->HasCheckKerg());
  empty.Put("halmera.lst", "K  ABC 12 2001 3\n");
  EXPECT_TRUE(library->CheckKerg(empty.Path(), " ABC", 12, 2001, 3));
  EXPECT_FALSE(library->CheckKerg(empty.Path(), " ABC", 12, 2001, 4));
  library->ShowKerg(empty.Path(), " ABC", 12, 2001, 3);
  std::ifstream in(empty / "halmera.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"sprawdz_kerg  ABC 12 2001 3", "sprawdz_kerg  ABC 12 2001 4",
                                             "pokaz_kerg  ABC 12 2001 3"}));
}

}  // namespace operatwnd_tests
