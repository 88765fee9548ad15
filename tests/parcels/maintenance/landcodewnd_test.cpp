// The contour codes of a main base: "Kody_U.ini" written so that the
// group's reader gets every class back (the empty class alone as ",", a
// leading and a last empty class), empty values left out on reading, the
// replacement of "/" between quotes (a blank when left empty), a failed
// write leaving the old file, the window's editing of codes and classes, its
// keyboard, and the command on the example set re-reading the group's codes.
#include "parcels/maintenance/landcodewnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cadastre/group/landcodes.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/scratch_folder.h"
#include "foundation/storage/fileopener.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

namespace landcodewnd_test {

using namespace platform;

// Text (UTF-8, "\n" line ends) as the program's ini files hold it: code
// page 1250 with CR LF.
std::string Stored(const std::string& Text) {
  std::string crlf;
  for (char c : Text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return Utf8ToCp1250(crlf);
}

class LandCodeFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir / kLandCodesFile; }
  // The codes the group takes from the file.
  std::vector<std::string> GroupCodes(char32_t* Slash = nullptr) const {
    TLandCodes codes;
    EXPECT_TRUE(ReadLandCodes(dir.Path(), codes));
    if (Slash != nullptr) *Slash = codes.SlashReplacement;
    return codes.Codes;
  }
  TLandCodeTable Read() const {
    TLandCodeTable table;
    std::string error;
    EXPECT_TRUE(ReadLandCodeTable(FileOpener(), Path(), table, error)) << error;
    return table;
  }
  bool Write(const TLandCodeTable& Table, std::string* Error = nullptr) const {
    std::string error;
    const bool written = WriteLandCodeTable(FileOpener(), Path(), Table, error);
    if (Error != nullptr) *Error = error;
    return written;
  }

  ScratchFolder dir;
};

// Every class list comes back from the file whole, for the window and for
// the group: the empty class alone, first, last and between others.
TEST_F(LandCodeFileTest, EveryClassListReadsBackAsWritten) {
  const struct {
    std::vector<std::string> Classes;
    std::string Value;
    std::vector<std::string> GroupCodes;
  } cases[] = {
      {{""}, ",", {"R"}},
      {{"I", "II"}, "I,II", {"RI", "RII"}},
      {{"", "I", "II"}, ",I,II", {"R", "RI", "RII"}},
      {{"I", ""}, "I,,", {"RI", "R"}},
      {{"I", "", "II"}, "I,,II", {"RI", "R", "RII"}},
      {{"IIIa"}, "IIIa", {"RIIIa"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(JoinLandClasses(c.Classes), c.Value);
    TLandCodeTable table;
    table.Codes = {{"R", c.Classes}};
    ASSERT_TRUE(Write(table));
    EXPECT_EQ(ScratchFolder::Get(Path()), Stored("[Ustawienia]\nZastąp /=\" \"\n\n[Kontury klasyfikacyjne]\nR=" +
                                                 c.Value + "\n"));
    EXPECT_EQ(Read(), table);
    EXPECT_EQ(GroupCodes(), c.GroupCodes);
  }
}

// Reading: empty values and codes without classes are left out, a class
// repeated in a value is taken once, the replacement as the group takes it.
TEST_F(LandCodeFileTest, ReadingLeavesOutEmptyValues) {
  dir.Put(kLandCodesFile, Stored("[Ustawienia]\nZastąp /=\"_\"\n[Kontury klasyfikacyjne]\nR=I,II,I\nLs=\nŁ=,\n"
                                 "Ps=V,\n"));
  const TLandCodeTable table = Read();
  EXPECT_EQ(table.Subst, U'_');
  EXPECT_EQ(table.Codes, (std::vector<TLandCodeEntry>{{"R", {"I", "II"}}, {"Ł", {""}}, {"Ps", {"V"}}}));

  for (const auto& [text, subst] : std::vector<std::pair<std::string, char32_t>>{
           {"Zastąp /=#", U'#'}, {"Zastąp /=\"ś\"", U'ś'}, {"Zastąp /=", U' '}, {"Inny=x", U' '}}) {
    SCOPED_TRACE(text);
    dir.Put(kLandCodesFile, Stored("[Ustawienia]\n" + text + "\n"));
    EXPECT_EQ(Read().Subst, subst);
  }
}

// The replacement is written between quotes; none (or a blank) is a blank
// between quotes, read back as a blank by both readers. Lines of other
// sections stay; the codes' section is written anew.
TEST_F(LandCodeFileTest, ReplacementBetweenQuotesAndOtherLinesKept) {
  dir.Put(kLandCodesFile, Stored("; kody\n[Ustawienia]\nZastąp /=_\nInny=1\n[Kontury klasyfikacyjne]\nR=I\nLs=VI\n"
                                 "[Inne]\nx=1\n"));
  for (const char32_t subst : {U' ', U'ż', U'"'}) {
    SCOPED_TRACE(static_cast<unsigned>(subst));
    TLandCodeTable table;
    table.Subst = subst;
    table.Codes = {{"Ls", {"V"}}, {"Ps", {}}, {"R", {"", "I"}}};
    ASSERT_TRUE(Write(table));
    const std::string written = "\"" + CodePointToUtf8(subst) + "\"";
    EXPECT_EQ(ScratchFolder::Get(Path()),
              Stored("; kody\n[Ustawienia]\nZastąp /=" + written + "\nInny=1\n[Inne]\nx=1\n"
                     "\n[Kontury klasyfikacyjne]\nLs=V\nR=,I\n"));
    char32_t groupSlash = 0;
    EXPECT_EQ(GroupCodes(&groupSlash), (std::vector<std::string>{"LsV", "R", "RI"}));
    EXPECT_EQ(groupSlash, subst);
    EXPECT_EQ(Read().Subst, subst);
  }
}

// A write that fails (the new file's write, its rename, a read-only file)
// leaves the old file as it was and no file beside it, and says why.
TEST_F(LandCodeFileTest, FailedWriteLeavesTheOldFile) {
  const std::string old = Stored("[Kontury klasyfikacyjne]\nR=I\n");
  TLandCodeTable table;
  table.Codes = {{"Ps", {"IV"}}};
  for (const FaultOp op : {FaultOp::Write, FaultOp::Flush, FaultOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    dir.Put(kLandCodesFile, old);
    std::string error;
    {
      FaultScope fault({op, 1, false, dir.Path()});
      EXPECT_FALSE(Write(table, &error));
      EXPECT_TRUE(FaultStruck());
    }
    EXPECT_NE(error.find("Błąd zapisu pliku"), std::string::npos) << error;
    EXPECT_EQ(ScratchFolder::Get(Path()), old);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{kLandCodesFile});
  }
  std::filesystem::permissions(Path(), std::filesystem::perms::owner_read);
  std::string error;
  EXPECT_FALSE(Write(table, &error));
  EXPECT_EQ(ScratchFolder::Get(Path()), old);
  std::filesystem::permissions(Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A code the file cannot hold as a key writes nothing.
  table.Codes = {{"R=1", {"I"}}};
  EXPECT_FALSE(Write(table, &error));
  EXPECT_EQ(ScratchFolder::Get(Path()), old);
}

TEST_F(LandCodeFileTest, MissingOrTooBigFileIsNotRead) {
  TLandCodeTable table;
  std::string error;
  EXPECT_FALSE(ReadLandCodeTable(FileOpener(), Path(), table, error));
  EXPECT_EQ(error, "Nie można odczytać pliku " + Path());
  std::filesystem::resize_file(dir.Put(kLandCodesFile, ""), kMaxLandCodesFileSize + 1);
  EXPECT_FALSE(ReadLandCodeTable(FileOpener(), Path(), table, error));
}

// --- The window --------------------------------------------------------------------------

class LandCodeWndTest : public LandCodeFileTest {
 protected:
  void SetUp() override {
    EnsureApplication();
    dir.Put(kLandCodesFile, Stored("[Ustawienia]\nZastąp /=\"_\"\n[Kontury klasyfikacyjne]\nR=I,II\nŁ=,\nLs=\n"));
  }
  std::unique_ptr<TLandCodeWnd> Window() {
    auto w = MakeForm<TLandCodeWnd>(Path());
    std::string error;
    EXPECT_TRUE(w->Load(error)) << error;
    return w;
  }
  static std::vector<std::string> Lines(TListBox& List) { return List.Items().ToVector(); }
  static void Pick(TListBox& List, const std::string& Text) { List.UserSelect(List.Items().IndexOf(Text)); }
};

TEST_F(LandCodeWndTest, ShowsTheCodesSortedAndTheClassesOfTheSelectedOne) {
  auto w = Window();
  EXPECT_EQ(w->Caption(), "Modyfikacja dopuszczalnych oznaczeń konturów klasyfikacyjnych");
  EXPECT_EQ(w->HelpContext(), 351);
  EXPECT_EQ(w->CodeListLabel->Caption(), "&Oznaczenia konturów:");
  EXPECT_EQ(w->ClassListLabel->Caption(), "&Klasy konturów:");
  EXPECT_EQ(w->SubstLabel->Caption(), "&Znak zastępujący '/' podczas wyświetlania oznaczeń konturów:");
  // Sorted as the stored files sort (code page 1250 order).
  EXPECT_EQ(Lines(*w->CodeList), (std::vector<std::string>{"R", "Ł"}));
  EXPECT_EQ(w->Subst->Text(), "_");
  EXPECT_TRUE(Lines(*w->ClassList).empty());
  Pick(*w->CodeList, "R");
  EXPECT_EQ(Lines(*w->ClassList), (std::vector<std::string>{"I", "II"}));
  Pick(*w->CodeList, "Ł");
  EXPECT_EQ(Lines(*w->ClassList), std::vector<std::string>{""});
}

// Codes: a new one (letter case aside) gets the empty class and becomes the
// selected line, an empty or known one adds nothing, one the file cannot
// hold is refused; classes: appended unless that exact text is there, the
// selected one removed; the OK writes what the window shows.
TEST_F(LandCodeWndTest, EditingCodesAndClassesAndWritingThemOnOk) {
  auto w = Window();
  TScriptedResponder responder(Fail);
  for (const char* code : {"Ps", "  ", "r", "ps"}) {
    w->Code->SetText(code);
    w->AddCode->Click();
  }
  EXPECT_EQ(Lines(*w->CodeList), (std::vector<std::string>{"Ps", "R", "Ł"}));
  EXPECT_EQ(w->CodeList->ItemIndex(), 0);
  EXPECT_EQ(Lines(*w->ClassList), std::vector<std::string>{""});
  for (const char* name : {"IV", "V", "IV", "iv", ""}) {
    w->ClassName->SetText(name);
    w->AddClass->Click();
  }
  EXPECT_EQ(Lines(*w->ClassList), (std::vector<std::string>{"", "IV", "V", "iv"}));
  w->ClassList->UserSelect(0);
  w->DelClass->Click();
  EXPECT_EQ(Lines(*w->ClassList), (std::vector<std::string>{"IV", "V", "iv"}));
  Pick(*w->CodeList, "R");
  w->ClassList->UserSelect(1);
  w->DelClass->Click();
  EXPECT_EQ(Lines(*w->ClassList), std::vector<std::string>{"I"});
  Pick(*w->CodeList, "Ł");
  w->DelCode->Click();
  EXPECT_EQ(Lines(*w->CodeList), (std::vector<std::string>{"Ps", "R"}));
  EXPECT_EQ(w->CodeList->ItemIndex(), -1);
  EXPECT_TRUE(Lines(*w->ClassList).empty());
  // Nothing selected: the class buttons do nothing.
  w->ClassName->SetText("VI");
  w->AddClass->Click();
  w->DelCode->Click();
  // A code left without classes is not written; one of the file's syntax
  // is refused.
  w->Code->SetText("Lz");
  w->AddCode->Click();
  w->ClassList->UserSelect(0);
  w->DelClass->Click();
  for (const char* bad : {"L,s", "L=s", "[L", ";L"}) {
    w->Code->SetText(bad);
    responder.AnswerMessageBox(IDOK);
    w->AddCode->Click();
  }
  Pick(*w->CodeList, "R");
  w->ClassName->SetText("I,II");
  responder.AnswerMessageBox(IDOK);
  w->AddClass->Click();
  EXPECT_EQ(Lines(*w->CodeList), (std::vector<std::string>{"Lz", "Ps", "R"}));
  EXPECT_EQ(Lines(*w->ClassList), std::vector<std::string>{"I"});
  ASSERT_EQ(responder.Shown().size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(responder.Shown()[i].text, kLandCodeBadCode);
  EXPECT_EQ(responder.Shown()[4].text, kLandCodeBadClass);
  EXPECT_EQ(responder.Shown()[4].flags, MB_OK | MB_ICONERROR);

  w->Subst->SetText("");
  responder.AnswerForm([](TForm& F) { dynamic_cast<TLandCodeWnd&>(F).OkBtn->Click(); });
  EXPECT_EQ(w->ShowModal(), mrOk);
  EXPECT_EQ(ScratchFolder::Get(Path()),
            Stored("[Ustawienia]\nZastąp /=\" \"\n\n[Kontury klasyfikacyjne]\nPs=IV,V,iv\nR=I\n"));
}

// "Anuluj" leaves the file; a write that fails is said, the window stays
// and the file is unchanged; the next OK writes it.
TEST_F(LandCodeWndTest, FailedWriteKeepsTheWindowAndTheOldFile) {
  const std::string old = ScratchFolder::Get(Path());
  auto w = Window();
  w->Code->SetText("Ps");
  w->AddCode->Click();
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& F) { dynamic_cast<TLandCodeWnd&>(F).CancelBtn->Click(); });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  EXPECT_EQ(ScratchFolder::Get(Path()), old);

  // The first write fails: said, the window stays, the file is as it was;
  // the second OK writes it.
  std::string between;
  responder.AnswerForm([](TForm& F) { dynamic_cast<TLandCodeWnd&>(F).OkBtn->Click(); });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerForm([&](TForm& F) {
    between = ScratchFolder::Get(Path());
    dynamic_cast<TLandCodeWnd&>(F).OkBtn->Click();
  });
  {
    FaultScope fault({FaultOp::Write, 1, false, dir.Path()});
    EXPECT_EQ(w->ShowModal(), mrOk);
    EXPECT_TRUE(FaultStruck());
  }
  EXPECT_EQ(between, old);
  ASSERT_EQ(responder.Shown().size(), 3u);
  EXPECT_EQ(responder.Shown()[2].kind, TModalKind::MessageBox);
  EXPECT_NE(responder.Shown()[2].text.find("Błąd zapisu pliku"), std::string::npos);
  EXPECT_EQ(responder.Shown()[2].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(ScratchFolder::Get(Path()),
            Stored("[Ustawienia]\nZastąp /=\"_\"\n\n[Kontury klasyfikacyjne]\nPs=,\nR=I,II\nŁ=,\n"));
}

// The focus on the code list; Tab down the codes' column, then the
// classes', then the replacement and the buttons; distinct accelerators;
// "Pomoc" asks for topic 351; Escape is "Anuluj".
TEST_F(LandCodeWndTest, Keyboard) {
  auto w = Window();
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& F) {
    first = Focused(F);
    tabs = TabThrough(F, 12);
    w->HelpBtn->SetFocus();
    w->HelpBtn->SendKey(VK_SPACE);
    w->Code->SetFocus();
    w->Code->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  SetHelpHandler(nullptr);
  EXPECT_EQ(first, "CodeList");
  EXPECT_EQ(tabs, (std::vector<std::string>{"Code", "AddCode", "DelCode", "ClassList", "ClassName", "AddClass",
                                            "DelClass", "Subst", "OkBtn", "CancelBtn", "HelpBtn", "CodeList"}));
  EXPECT_EQ(topics, std::vector<int>{351});
}

// --- The command on the example set --------------------------------------------------------

class LandCodeCommandTest : public TExampleFrame {
 protected:
  void SetUp() override { SetUpFrame(true); }
  void TearDown() override { TearDownFrame(); }
};

// The main base with "Kody_U.ini": the window on its file, and after OK the
// group checks contour numbers against the new codes; without the file the
// command shows nothing.
TEST_F(LandCodeCommandTest, OkWritesTheFileAndTheGroupReadsItAgain) {
  const std::string file = scratch_ / "set/dzialki/Kody_U.ini";
  std::filesystem::copy_file(scratch_ / "set/kontury/Kody_U.ini", file);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Kind(), kLotsMainWithCodes);
  const std::vector<std::string>& codes = group->LandCodes();
  EXPECT_EQ(std::find(codes.begin(), codes.end(), "ZzII"), codes.end());

  TScriptedResponder responder(Fail);
  std::string caption;
  responder.AnswerForm([&](TForm& F) {
    auto& w = dynamic_cast<TLandCodeWnd&>(F);
    caption = F.Caption();
    w.Code->SetText("Zz");
    w.AddCode->Click();
    w.ClassName->SetText("II");
    w.AddClass->Click();
    w.OkBtn->Click();
  });
  ModifyLandCodesCommand(view, *group);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(caption, TLandCodeWnd::kCaption);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "ZzII"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "Zz"), codes.end());
  std::string number = "0012-1/zzii";
  EXPECT_TRUE(group->CheckLandCode(number));

  // Gone from the folder: the command does nothing.
  std::filesystem::remove(file);
  ModifyLandCodesCommand(view, *group);
  EXPECT_EQ(responder.Shown().size(), 1u);
  Close(window);
}

}  // namespace landcodewnd_test
