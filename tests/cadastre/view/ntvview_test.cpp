// The cadastral view inside the program's main form and its document
// windows (offscreen): what an attach opens of a set's "baza.ini" section
// (the main parcels base, the extra and contour bases, the zone, the
// interface keys) and what it tells the user when a base fails; the parcel
// menus; the new-base command over a failed base; the auto-start entries of
// the visibility menus; the parts of the registry and the close questions;
// the slots of the bases' lock files; an attach cancelled while the set's
// layers load; and the example set opened, its parcels drawn and their
// areas reduced for the set's zone.
#include "cadastre/view/ntvview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/dialogs/newlots.h"
#include "cadastre/dialogs/selectbase.h"
#include "cadastre/load/selwindow.h"
#include "cadbase/loading/dataservice.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadbase/database.h"
#include "cadbase/scalecorrection.h"
#include "cadbase/small_base.h"
#include "cadbase/services/lotmodel.h"
#include "common/cadastral_fake.h"
#include "common/env_value.h"
#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "interfaces/processes.h"
#include "layers/store/layerformat.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "shell/config/configwnd.h"
#include "shell/document/mdichild.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace ntvview_test {

using namespace platform;
namespace fs = std::filesystem;

using TEntries = TExampleFrame::TEntries;

constexpr char kOpenCaption[] = "Błąd przy otwieraniu bazy działek";

// The size of a base's lock file with Slots slots.
std::uint64_t LockFileSize(int Slots) { return kLockHeaderSize + Slots * (kLockSlotHeaderSize + kLockSlotDataSize); }

// The size of Dir's "tolvika.loc" (-1: none).
std::int64_t LockFileOf(const std::string& Dir) {
  std::error_code ec;
  const auto size = fs::file_size(fs::path(Dir) / std::string(kLockFileName), ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

// A parcels base of two points and no parcels in Dir, closed again.
void MakeBase(const std::string& Dir) {
  fs::create_directories(Dir);
  auto base = MakeSmallBase(Dir, 3, false);
  ASSERT_EQ(base->Error, 0) << Dir;
  PutSmallPoint(*base, "1-1", 0, 0);
  PutSmallPoint(*base, "1-2", 10, 0);
}

// The bytes of the six base files of Dir, in the order the view looks for
// them ("" for a missing one).
std::vector<std::string> BaseBytes(const std::string& Dir) {
  std::vector<std::string> bytes;
  for (const char* name : TNTvView::kBaseFiles) bytes.push_back(ScratchFolder::Get((fs::path(Dir) / name).string()));
  return bytes;
}

// The message boxes among the windows shown.
std::vector<TShownModal> Boxes(const TModalResponder& Responder) {
  std::vector<TShownModal> boxes;
  for (const TShownModal& shown : Responder.Shown())
    if (shown.kind == TModalKind::MessageBox) boxes.push_back(shown);
  return boxes;
}

// The pixels of the 3 x 3 square around Point that are not Background.
int DrawnAround(TBitmap& Image, const TPoint& Point, std::uint32_t Background) {
  int drawn = 0;
  for (int y = Point.Y - 1; y <= Point.Y + 1; ++y)
    for (int x = Point.X - 1; x <= Point.X + 1; ++x)
      if (x >= 0 && y >= 0 && x < Image.Width() && y < Image.Height() && Image.Pixel(x, y) != Background) ++drawn;
  return drawn;
}

// A part of the registry that writes what happens to it into Log.
class TRecordingPart : public TViewPart {
 public:
  TRecordingPart(std::vector<std::string>& Log, std::string Name, const bool& Agrees)
      : log_(Log), name_(std::move(Name)), agrees_(Agrees) {}
  ~TRecordingPart() override { log_.push_back(name_ + " freed"); }
  void CanClose(bool& CanClose) override {
    log_.push_back(name_ + " asked");
    if (!agrees_) CanClose = false;
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
  const bool& agrees_;
};

// A process list that counts the change notices (1108) it posts.
struct TCountingProcesses : TProcesses {
  void NotifyAllChanged() override { ++Changes; }
  int Changes = 0;
};

class CadastralViewTest : public TExampleFrame {
 protected:
  void SetUp() override { SetUpFrame(false); }
  void TearDown() override { TearDownFrame(); }

  // The visibility menus of the main form: one file of Text.
  void LoadVisibilityMenu(const std::string& Text) {
    const std::string file = scratch_.Put("widocz.mnu", Text);
    TIniFile settings("tolvika.ini");
    settings.EraseSection(kVisibilityMenus);
    settings.WriteString(kVisibilityMenus, "1", "Widoczność," + file);
    settings.UpdateFile();
    frame->VMenus.clear();
    frame->LoadUserMenu(kVisibilityMenus, frame->VMenus);
    ASSERT_EQ(frame->VMenus.size(), 1u);
  }
};

// A set without a usable "Dzialki" entry shows its layers without parcels,
// silently: no group, the parcel menus off (the new-base command too, as no
// base failed), and its extra and contour entries are not opened.
TEST_F(CadastralViewTest, ASetWithoutAMainBaseHasNoParcelsAndOpensNoOtherBase) {
  MakeBase(Dir("dodatkowa"));
  MakeBase(Dir("kontury"));
  const struct {
    const char* name;
    TEntries main;
  } cases[] = {
      {"no Dzialki", {}},
      {"empty directory field", {{"Dzialki", "," + Dir("interfejsy") + ",ID,Ewidencja\\NUMERY"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEntries entries = c.main;
    entries.push_back({"Dodatkowe dzialki1", Dir("dodatkowa")});
    entries.push_back({"Kontury klasyfikacyjne1", Dir("kontury")});
    WriteSet("Bez", entries);
    TScriptedResponder responder(Fail);
    TNMDIChild* window = Open("Bez");
    ASSERT_NE(window, nullptr);
    TNTvView& view = ViewOf(*window);
    EXPECT_EQ(view.MainGroup(), nullptr);
    EXPECT_EQ(view.MainBase(), nullptr);
    EXPECT_EQ(view.LotsDB(), nullptr);
    EXPECT_FALSE(view.HasParcelsGroup());
    EXPECT_TRUE(view.ExtraBases().empty());
    EXPECT_TRUE(view.ContourBases().empty());
    EXPECT_EQ(view.ExtraNode(), nullptr);
    EXPECT_EQ(view.ContourNode(), nullptr);
    EXPECT_EQ(view.FailedBaseDirectory(), "");
    EXPECT_EQ(view.InterfaceDir(), "");
    for (const char* item : {"Selection", "ViewLots", "SelectionExtra", "SelectionLand", "NewLotsDB"})
      EXPECT_FALSE(window->Item(item)->Enabled()) << item;
    EXPECT_TRUE(responder.Shown().empty());
    // The view still has the set's layers and its grid.
    EXPECT_NE(view.Grid(), nullptr);
    EXPECT_TRUE(view.HasLayers());
    Close(window);
  }
}

// A main base of another record size: the format message under its
// caption, the directory kept for the new-base command (its menu item on),
// and that command then makes a new base in the directory: asked first
// whether to open the files that are there, then about each of the six,
// then the new-base dialog.
TEST_F(CadastralViewTest, AMainBaseOfAnotherFormatIsToldAndTheNewBaseCommandRemakesIt) {
  const std::string dir = Dir("glowna");
  MakeBase(dir);
  // The parcels file with the points file's records.
  fs::copy_file(fs::path(dir) / "Punkty.dat", fs::path(dir) / "Dzialki.dat", fs::copy_options::overwrite_existing);
  WriteSet("Zla", {{"Dzialki", dir + ",,EGIB"}, {"Dodatkowe dzialki1", Dir("dodatkowa")}});
  MakeBase(Dir("dodatkowa"));

  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  TNMDIChild* window = Open("Zla");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_EQ(Boxes(responder).size(), 1u);
  EXPECT_EQ(Boxes(responder)[0].text, "Nieodpowiedni format plików bazy");
  EXPECT_EQ(Boxes(responder)[0].caption, kOpenCaption);
  EXPECT_EQ(Boxes(responder)[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(view.MainGroup(), nullptr);
  EXPECT_EQ(view.MainBase(), nullptr);
  EXPECT_EQ(view.FailedBaseDirectory(), dir);
  EXPECT_TRUE(view.ExtraBases().empty()) << "extra bases only after the main one";
  EXPECT_FALSE(window->Item("Selection")->Enabled());
  EXPECT_TRUE(window->NewLotsDB->Enabled());
  const std::vector<std::string> broken = BaseBytes(dir);

  // "Nie" to opening the files, "Tak" to every one of them, the dialog
  // confirmed with the default formats.
  responder.AnswerMessageBox(IDNO);
  for (int i = 0; i < 6; ++i) responder.AnswerMessageBox(IDYES);
  responder.AnswerForm(mrOk);
  const int redraws = view.FullRedraws();
  window->NewLotsDB->Click();
  EXPECT_EQ(responder.Pending(), 0);
  const std::vector<TShownModal> boxes = Boxes(responder);
  ASSERT_EQ(boxes.size(), 8u);
  EXPECT_EQ(boxes[1].text, "W katalogu " + dir + "/ istnieje już baza działek. Utworzyć nową bazę na podstawie "
                                                  "istniejących plików ?");
  EXPECT_EQ(boxes[1].flags, MB_YESNO | MB_ICONQUESTION);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(boxes[2 + i].text, "Plik " + dir + "/" + TNTvView::kBaseFiles[i] +
                                     " istnieje. Kontynuacja spowoduje utratę danych w nim zawartych. Kontynuować ?");
    EXPECT_EQ(boxes[2 + i].caption, "");
    EXPECT_EQ(boxes[2 + i].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
  }
  ASSERT_NE(view.MainGroup(), nullptr);
  ASSERT_NE(view.MainBase(), nullptr);
  EXPECT_EQ(view.MainBase()->Error, 0);
  EXPECT_TRUE(SameFile(view.MainBase()->Directory, dir));
  EXPECT_EQ(view.MainBase()->LotCount(), 0) << "a new, empty base";
  EXPECT_NE(BaseBytes(dir)[1], broken[1]);
  EXPECT_EQ(view.ExtraBases().size(), 1u) << "the set's extra bases come with it";
  EXPECT_TRUE(window->Item("Selection")->Enabled());
  EXPECT_FALSE(window->NewLotsDB->Enabled());
  EXPECT_GT(view.FullRedraws(), redraws);
  EXPECT_EQ(LockFileOf(dir), static_cast<std::int64_t>(LockFileSize(1)));

  // With a main group the command does nothing.
  TLotsDB* group = view.MainGroup();
  EXPECT_FALSE(view.NewLotsDatabase());
  EXPECT_EQ(view.MainGroup(), group);
  EXPECT_EQ(Boxes(responder).size(), 8u);
  Close(window);
}

// The main base's other failures: its message, and the directory kept.
TEST_F(CadastralViewTest, MainBaseFailuresTellTheirMessage) {
  const std::string wrongHeader = Dir("naglowek");
  MakeBase(wrongHeader);
  {
    // A parcel number format of widths that do not add up.
    std::string bytes = ScratchFolder::Get((fs::path(wrongHeader) / "Dzialki.dat").string());
    ASSERT_GT(bytes.size(), 20u);
    const char header[] = {1, 22, 0, 0, 0};
    std::memcpy(bytes.data() + 16, header, sizeof header);
    std::ofstream(fs::path(wrongHeader) / "Dzialki.dat", std::ios::binary | std::ios::trunc) << bytes;
  }
  const struct {
    const char* name;
    std::string dir;
    std::string text;
    const char* caption;
  } cases[] = {
      {"format header", wrongHeader, "Nieodpowiedni dodatkowy nagłówek w plikach bazy", kOpenCaption},
      // The file that failed and why follow the message.
      {"no base there", Dir("brak"),
       "Błąd przy otwieraniu bazy działek: nie można otworzyć pliku " + Dir("brak") +
           "/Dzialki.dat: Nie znaleziono ścieżki",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSet("Zla", {{"Dzialki", c.dir}});
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    TNMDIChild* window = Open("Zla");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Boxes(responder).size(), 1u);
    EXPECT_EQ(Boxes(responder)[0].text, c.text);
    EXPECT_EQ(Boxes(responder)[0].caption, c.caption);
    EXPECT_EQ(ViewOf(*window).MainGroup(), nullptr);
    EXPECT_EQ(ViewOf(*window).FailedBaseDirectory(), c.dir);
    EXPECT_TRUE(window->NewLotsDB->Enabled());
    Close(window);
  }
}

// The new-base command over a failed base whose six files are all there:
// "Tak" opens them as they are (nothing asked, nothing written); "Nie" asks
// about each file, and any answer but "Tak" ends it all with nothing
// changed and no dialog.
TEST_F(CadastralViewTest, NewBaseCommandOverExistingFiles) {
  const std::string dir = Dir("glowna");
  MakeBase(dir);
  // The base fails to open while its folder is away for the attach, and is
  // sound again when the command runs.
  const std::string hidden = Dir("ukryta");
  WriteSet("Nowa", {{"Dzialki", dir}});

  struct Case {
    const char* name;
    std::vector<int> answers;  // to the question about each file, in order
  };
  const Case refusals[] = {
      {"Anuluj to the first file", {IDCANCEL}},
      {"Nie to the third file", {IDYES, IDYES, IDNO}},
      {"Anuluj to the last file", {IDYES, IDYES, IDYES, IDYES, IDYES, IDCANCEL}},
  };
  auto openFailed = [&](TScriptedResponder& Responder) {
    fs::rename(dir, hidden);
    Responder.AnswerMessageBox(IDOK);
    TNMDIChild* window = Open("Nowa");
    fs::rename(hidden, dir);
    return window;
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    TScriptedResponder responder(Fail);
    TNMDIChild* window = openFailed(responder);
    ASSERT_NE(window, nullptr);
    TNTvView& view = ViewOf(*window);
    ASSERT_EQ(view.FailedBaseDirectory(), dir);
    const std::vector<std::string> before = BaseBytes(dir);
    responder.AnswerMessageBox(IDNO);
    for (int answer : c.answers) responder.AnswerMessageBox(answer);
    EXPECT_FALSE(view.NewLotsDatabase());
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(Boxes(responder).size(), 2 + c.answers.size());
    EXPECT_EQ(view.MainGroup(), nullptr);
    EXPECT_EQ(BaseBytes(dir), before);
    EXPECT_EQ(LockFileOf(dir), -1);
    Close(window);
  }
  {
    SCOPED_TRACE("Tak: the files opened as they are");
    TScriptedResponder responder(Fail);
    TNMDIChild* window = openFailed(responder);
    ASSERT_NE(window, nullptr);
    TNTvView& view = ViewOf(*window);
    const std::vector<std::string> before = BaseBytes(dir);
    responder.AnswerMessageBox(IDYES);
    const int redraws = view.FullRedraws();
    window->NewLotsDB->Click();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(Boxes(responder).size(), 2u);
    ASSERT_NE(view.MainGroup(), nullptr);
    EXPECT_EQ(view.MainBase()->PointCount(), 2);
    EXPECT_EQ(BaseBytes(dir), before);
    EXPECT_TRUE(window->Item("Selection")->Enabled());
    EXPECT_GT(view.FullRedraws(), redraws) << "the view is drawn again with its new group";
    Close(window);
  }
}

// A new contour base where no base was: no question, the directory made,
// the dialog's contour kind; the code table comes from the program's
// folder, and where it is missing that is told and the base is made all
// the same.
TEST_F(CadastralViewTest, NewContourBaseCopiesTheCodeTableOrSaysItCouldNot) {
  const std::string dir = Dir("nowa/kontury");
  WriteSet("Nowa", {{"Dzialki", dir + ",,EGIB"}});
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  TNMDIChild* window = Open("Nowa");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_EQ(view.FailedBaseDirectory(), dir);

  // The program folder is the test program's: the table is there only when
  // someone put it there.
  const bool table = FileExists(JoinPath(ProgramFolder(), "kody_u.wzr"));
  responder.AnswerForm(
      [](TForm& Form) {
        auto& dialog = dynamic_cast<TNewLotsWnd&>(Form);
        dialog.BaseType->UserSelect(TNewLotsWnd::kContoursBase);
        dialog.OkButton->Click();
      },
      TNewLotsWnd::kCaption);
  if (!table) responder.AnswerMessageBox(IDOK);
  EXPECT_TRUE(view.NewLotsDatabase());
  EXPECT_EQ(responder.Pending(), 0);
  const std::vector<TShownModal> boxes = Boxes(responder);
  if (table) {
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(FileExists(dir + "/Kody_U.ini"));
  } else {
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Błąd podczas kopiowania pliku: kody_u.wzr");
    EXPECT_EQ(boxes[1].caption, "");
    EXPECT_EQ(boxes[1].flags, MB_OK | MB_ICONERROR);
  }
  ASSERT_NE(view.MainGroup(), nullptr);
  EXPECT_EQ(view.MainBase()->Error, 0);
  EXPECT_TRUE(SameFile(view.MainBase()->Directory, dir));
  for (const char* name : TNTvView::kBaseFiles) EXPECT_TRUE(FileExists(dir + "/" + name)) << name;
  Close(window);
}

// The extra and the contour entries are one procedure: in the set's order,
// the key's first letters in any case (the Polish spelling of the extra
// node's caption is no such key), an entry without a directory passed over,
// the failing bases told in one message, the others under one node, a bare
// directory its own caption and interface directory, and the menu items of
// the kind switched on.
TEST_F(CadastralViewTest, ExtraAndContourEntriesOpenInOrderUnderOneNode) {
  MakeBase(Dir("glowna"));
  MakeBase(Dir("zachod"));
  MakeBase(Dir("wschod"));
  MakeBase(Dir("polska"));
  const struct {
    const char* prefix;
    const char* upper;
    const char* other;  // a key that is no entry of the kind
    const char* node;
    const char* message;
    bool contours;
    std::vector<const char*> items;
  } kinds[] = {
      {"Dodatkowe dzialki", "DODATKOWE DZIALKI", "Dodatkowe działki", "Dodatkowe działki",
       "Błąd przy otwieraniu conajmniej jednej z dodatkowych baz działek", false,
       {"SelectionExtraByMouse", "SelectionExtra", "ReadExtraOsnowa"}},
      {"Kontury klasyfikacyjne", "KONTURY KLASYFIKACYJNE", "Kontur klasyfikacyjny", "Kontury klasyfikacyjne",
       "Błąd przy otwieraniu conajmniej jednej z baz konturów klasyfikacyjnych", true, {"SelectionLand"}},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.prefix);
    const std::string prefix = k.prefix;
    WriteSet("Zestaw", {{"Dzialki", Dir("glowna")},
                        {prefix + "2", Dir("zachod") + "," + Dir("interfejsy") + ",Zachód,EXT-Z,Ewidencja\\NUMERY"},
                        {prefix + "1", Dir("brak")},
                        {std::string(k.other) + "9", Dir("polska")},
                        {prefix + "5", "," + Dir("interfejsy") + ",Pusta"},
                        {std::string(k.upper) + "7", Dir("wschod")},
                        {prefix + "8", Dir("brak") + "2"}});
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    TNMDIChild* window = Open("Zestaw");
    ASSERT_NE(window, nullptr);
    TNTvView& view = ViewOf(*window);
    ASSERT_EQ(Boxes(responder).size(), 1u);
    // The first base that failed, and why, follow the message.
    EXPECT_EQ(Boxes(responder)[0].text, std::string(k.message) + ": nie można otworzyć pliku " + Dir("brak") +
                                            "/Dzialki.dat: Nie znaleziono ścieżki");
    EXPECT_EQ(Boxes(responder)[0].caption, "");
    EXPECT_EQ(Boxes(responder)[0].flags, MB_OK | MB_ICONERROR);

    ASSERT_NE(view.MainGroup(), nullptr);
    const std::vector<TExtraLotsDB>& list = k.contours ? view.ContourBases() : view.ExtraBases();
    EXPECT_TRUE((k.contours ? view.ExtraBases() : view.ContourBases()).empty());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "Zachód");
    EXPECT_EQ(list[1].Name, Dir("wschod"));
    TLotsDB* west = list[0].Group;
    TLotsDB* east = list[1].Group;
    EXPECT_EQ(west->Kind(), k.contours ? kLotsContours : kLotsExtra);
    EXPECT_EQ(west->Name, "Zachód");
    // The group ends its interface directory with a separator.
    EXPECT_EQ(west->InterfaceDirectory(), Dir("interfejsy") + "\\");
    EXPECT_EQ(west->InterfaceId(), "EXT-Z");
    EXPECT_EQ(west->TextLayerName(), "NUMERY");
    EXPECT_EQ(east->Name, Dir("wschod"));
    EXPECT_EQ(east->InterfaceDirectory(), Dir("wschod") + "\\");
    EXPECT_EQ(east->InterfaceId(), "");
    EXPECT_FALSE(east->HasTextLayer());
    // Both under the one node of the kind.
    TLotsGroup* node = k.contours ? view.ContourNode() : view.ExtraNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ((k.contours ? view.ExtraNode() : view.ContourNode()), nullptr);
    EXPECT_EQ(node->Name, k.node);
    EXPECT_EQ(node->GroupKind(), k.contours ? 1u : 0u);
    EXPECT_EQ(node->GetCount(), 2);
    EXPECT_EQ(west->Owner, node);
    EXPECT_EQ(east->Owner, node);
    EXPECT_EQ(node->Owner, view.Root());
    for (const char* item : k.items) EXPECT_TRUE(window->Item(item)->Enabled()) << item;
    const std::vector<TLotsDBI*> answered = k.contours ? view.ContourLots() : view.ExtraLots();
    EXPECT_EQ(answered, (std::vector<TLotsDBI*>{west, east}));
    Close(window);
  }
}

// "Strefa odwzorowawcza" of the set, or the settings' zone when missing;
// 0 is a zone like any other. The groups and the view's lengths take it.
TEST_F(CadastralViewTest, TheZoneOfTheSetOrOfTheSettings) {
  MakeBase(Dir("glowna"));
  frame->Settings.Config.Zone = 3;
  const struct {
    const char* name;
    std::optional<std::string> value;
    std::int32_t zone;
  } cases[] = {{"missing", std::nullopt, 3}, {"0", "0", 0}, {"5", "5", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEntries entries{{"Dzialki", Dir("glowna")}};
    if (c.value) entries.push_back({"Strefa odwzorowawcza", *c.value});
    WriteSet(std::string("Strefa") + c.name, entries);
    TNMDIChild* window = Open(std::string("Strefa") + c.name);
    ASSERT_NE(window, nullptr);
    TNTvView& view = ViewOf(*window);
    EXPECT_EQ(view.Zone(), c.zone);
    EXPECT_EQ(view.ProjectionZone(), c.zone);
    ASSERT_NE(view.MainGroup(), nullptr);
    EXPECT_EQ(view.MainGroup()->ProjectionZone(), c.zone);
    auto* correction = dynamic_cast<const TZoneScaleCorrection*>(view.DistanceParam);
    ASSERT_NE(correction, nullptr);
    EXPECT_EQ(correction->Zone, c.zone);
    Close(window);
  }
}

// The interface keys: the set's data directory with a separator added, or
// the main base's directory when the set names none (nothing without a
// main base); the document window takes the view's keys once the set is
// open.
TEST_F(CadastralViewTest, InterfaceKeysFollowTheView) {
  MakeBase(Dir("glowna"));
  const std::string base = Dir("glowna") + "/";
  const struct {
    const char* name;
    TEntries entries;
    std::string dir;
  } cases[] = {
      {"given", {{"Dzialki", Dir("glowna")}, {"Kartoteka z danymi dla interfejsow", "/dane/interfejsy"}},
       "/dane/interfejsy/"},
      {"missing", {{"Dzialki", Dir("glowna")}}, base},
      {"missing, no main base", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEntries entries = c.entries;
    entries.push_back({"Identyfikator bazy dla interfejsow", "EGiB 7"});
    WriteSet("Klucze", entries);
    TNMDIChild* window = Open("Klucze");
    ASSERT_NE(window, nullptr);
    TNTvView& view = ViewOf(*window);
    EXPECT_EQ(view.InterfaceDir(), c.dir);
    EXPECT_EQ(view.InterfaceBaseId(), "EGiB 7");
    EXPECT_EQ(window->InterfaceDataDir, view.InterfaceDir());
    EXPECT_EQ(window->InterfaceId, "EGiB 7");
    Close(window);
  }
}

// The auto-start entries of the visibility menus: the entry named as the
// set loads the main parcels base when the set opens; when a later
// "AutoStart" entry has neither the set's entry nor "Baza", nothing runs.
TEST_F(CadastralViewTest, AutoStartEntriesOfTheVisibilityMenus) {
  const struct {
    const char* name;
    const char* menu;
    bool loaded;
  } cases[] = {
      {"the set's entry", "1\n****\nAutoStart\n**\nPrzyklad\nC D *\n", true},
      {"a later AutoStart without it",
       "1\n****\nAutoStart\n**\nPrzyklad\nC D *\n****\nAutoStart\n**\nInna\nC D *\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadVisibilityMenu(c.menu);
    TScriptedResponder responder(Fail);
    TNMDIChild* window = Open("Przyklad");
    ASSERT_NE(window, nullptr);
    PumpPostedMessages();
    TNTvView& view = ViewOf(*window);
    ASSERT_NE(view.MainGroup(), nullptr);
    EXPECT_EQ(view.MainGroup()->IsLoaded(), c.loaded);
    EXPECT_EQ(view.MainGroup()->LoadedLots() != nullptr && view.MainGroup()->LoadedLots()->Count() > 0, c.loaded);
    EXPECT_TRUE(responder.Shown().empty());
    Close(window);
  }
}

// The registry's parts: the objects manager made with the view, the raster
// and hatched-area parts at every attach with the set's name and raster
// directory; the close question asks the rasters, then the hatched areas
// only when the rasters agreed; the next attach frees the parts in the
// reverse order of their making before it makes new ones.
TEST_F(CadastralViewTest, RegistryPartsAreMadeAskedAndFreedInOrder) {
  std::vector<std::string> log;
  bool rastersAgree = true;
  bool fillsAgree = true;
  TCadastralLog objectsLog;
  TObjectsI* objects = nullptr;
  ViewPartFactories().Objects = [&](TNTvView&) {
    log.push_back("objects made");
    auto made = std::make_unique<TFakeObjects>(objectsLog);
    objects = made.get();
    return std::unique_ptr<TObjectsI>(std::move(made));
  };
  ViewPartFactories().Rasters = [&](TNTvView&, const TViewPartContext& Context) {
    log.push_back("rasters made for " + Context.SetName + " in " + Context.RasterDir);
    return std::make_unique<TRecordingPart>(log, "rasters", rastersAgree);
  };
  ViewPartFactories().Fills = [&](TNTvView&, const TViewPartContext& Context) {
    log.push_back("fills made for " + Context.SetName);
    return std::make_unique<TRecordingPart>(log, "fills", fillsAgree);
  };
  WriteSet("Rastry", {{"Rastry", "/dane/rastry"}});
  WriteSet("Bez", {});
  TNMDIChild* window = Open("Przyklad");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  EXPECT_EQ(&view.Objects(), objects);
  EXPECT_EQ(log, (std::vector<std::string>{"objects made", "rasters made for Przyklad in rastry\\",
                                           "fills made for Przyklad"}));
  EXPECT_NE(view.RasterPart(), nullptr);
  EXPECT_NE(view.FillPart(), nullptr);

  const struct {
    const char* name;
    bool rasters, fills;
    std::vector<std::string> asked;
    bool closes;
  } questions[] = {
      {"both agree", true, true, {"rasters asked", "fills asked"}, true},
      {"the rasters refuse", false, true, {"rasters asked"}, false},
      {"the fills refuse", true, false, {"rasters asked", "fills asked"}, false},
  };
  for (const auto& q : questions) {
    SCOPED_TRACE(q.name);
    rastersAgree = q.rasters;
    fillsAgree = q.fills;
    log.clear();
    bool canClose = !q.closes;
    view.CanClose(canClose);
    EXPECT_EQ(canClose, q.closes);
    EXPECT_EQ(log, q.asked);
  }

  // The next set: the old parts go, the rasters' last, before the new ones
  // are made.
  rastersAgree = true;
  fillsAgree = true;
  log.clear();
  Open("Rastry", window);
  EXPECT_EQ(log, (std::vector<std::string>{"rasters asked", "fills asked", "fills freed", "rasters freed",
                                           "rasters made for Rastry in /dane/rastry/", "fills made for Rastry"}));
  EXPECT_EQ(&view.Objects(), objects) << "the objects manager lives with the view";
  // A set without a raster folder of its own takes the program's.
  log.clear();
  Open("Bez", window);
  EXPECT_EQ(log, (std::vector<std::string>{"rasters asked", "fills asked", "fills freed", "rasters freed",
                                           "rasters made for Bez in " + ProgramFolder() + "/", "fills made for Bez"}));
  log.clear();
  Close(window);
  EXPECT_EQ(log, (std::vector<std::string>{"rasters asked", "fills asked", "fills freed", "rasters freed"}));
}

// Every attach tells the running interface programs that the context
// changed (1108), also an attach to the window that is active already.
TEST_F(CadastralViewTest, AnAttachTellsTheInterfacePrograms) {
  auto counting = std::make_unique<TCountingProcesses>();
  TCountingProcesses* processes = counting.get();
  frame->Processes = std::move(counting);
  TNMDIChild* window = Open("Przyklad");
  ASSERT_NE(window, nullptr);
  const int before = processes->Changes;
  EXPECT_GE(before, 1);
  Open("Przyklad", window);
  EXPECT_EQ(processes->Changes, before + 1);
  Close(window);
}

// The main base holds a slot in its lock file while a view shows it: one
// per document window, given up when the window shows another set or
// closes (the file cut back to its header when none is left).
TEST_F(CadastralViewTest, EachViewOfABaseHoldsOneLockSlot) {
  MakeBase(Dir("a"));
  MakeBase(Dir("b"));
  ASSERT_EQ(LockFileOf(Dir("a")), -1);
  WriteSet("A", {{"Dzialki", Dir("a")}});
  WriteSet("B", {{"Dzialki", Dir("b")}});
  TNMDIChild* first = Open("A");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(LockFileOf(Dir("a")), static_cast<std::int64_t>(LockFileSize(1)));
  Open("B", first);
  EXPECT_EQ(LockFileOf(Dir("a")), static_cast<std::int64_t>(LockFileSize(0)));
  EXPECT_EQ(LockFileOf(Dir("b")), static_cast<std::int64_t>(LockFileSize(1)));
  TNMDIChild* second = Open("B");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(LockFileOf(Dir("b")), static_cast<std::int64_t>(LockFileSize(2)));
  Close(first);
  Close(second);
  EXPECT_EQ(LockFileOf(Dir("b")), static_cast<std::int64_t>(LockFileSize(0)));
}

// An attach cancelled while the set's layers load ("Anuluj" to a damaged
// layer) has freed the old set's groups with the old tree: the view keeps
// nothing of them, gives up the old base's lock slot and goes without
// touching them.
TEST_F(CadastralViewTest, AnAttachCancelledWhileLoadingLeavesNoGroupsBehind) {
  TNMDIChild* window = Open("Przyklad");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);
  const std::string parcels = NormalizeSeparators(view.MainBase()->Directory);
  ASSERT_EQ(LockFileOf(parcels), static_cast<std::int64_t>(LockFileSize(1)));

  // A set of the same catalogues, one of whose layer files is damaged (a
  // sublayer wider than allowed).
  WriteSet("Uszkodzony", {});
  std::string layer;
  for (const auto& entry : fs::recursive_directory_iterator("mapa"))
    if (entry.is_regular_file() && ScratchFolder::Get(entry.path().string()).starts_with("TV_1")) {
      layer = entry.path().string();
      break;
    }
  ASSERT_FALSE(layer.empty());
  std::string bytes = ScratchFolder::Get(layer);
  ASSERT_GT(bytes.size(), static_cast<std::size_t>(layerfmt::SlotOffset(1)));
  const float width = 5000.0f;
  std::memcpy(bytes.data() + layerfmt::SlotOffset(0) + layerfmt::kSubWidth, &width, sizeof width);
  std::ofstream(layer, std::ios::binary | std::ios::trunc) << bytes;

  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& Form) { dynamic_cast<TFixQuery&>(Form).CancelBtn->Click(); }, "Potwierdź");
  EXPECT_THROW(frame->OpenDatabaseSet("Uszkodzony", window), EAbort);
  EXPECT_EQ(responder.Pending(), 0);
  EXPECT_EQ(view.MainGroup(), nullptr);
  EXPECT_EQ(view.MainBase(), nullptr);
  EXPECT_EQ(view.LotsDB(), nullptr);
  EXPECT_FALSE(view.HasParcelsGroup());
  EXPECT_EQ(view.Grid(), nullptr);
  EXPECT_EQ(view.ExtraNode(), nullptr);
  EXPECT_EQ(view.ContourNode(), nullptr);
  EXPECT_EQ(LockFileOf(parcels), static_cast<std::int64_t>(LockFileSize(0)));
  Close(window);
}

// The example set end to end: its visibility menu loads the main parcels
// base when the set opens, the parcels are drawn along their connections
// (and are gone from the image once the group is unloaded), and a parcel's
// area is reduced for the set's zone.
TEST_F(CadastralViewTest, TheExampleSetOpensLoadsDrawsAndMeasuresItsParcels) {
  const std::string menus =
      (fs::path(TEST_DATA_DIR).parent_path().parent_path().parent_path() / "examples" / "Menu").string();
  {
    TIniFile settings("tolvika.ini");
    settings.WriteString(kVisibilityMenus, "1", "Przykład," + menus + "/widocz.mnu");
    settings.UpdateFile();
    frame->LoadUserMenu(kVisibilityMenus, frame->VMenus);
    ASSERT_EQ(frame->VMenus.size(), 1u);
    TIniFile baza("baza.ini");
    baza.WriteString("Przyklad", "Strefa odwzorowawcza", "2");
    baza.UpdateFile();
  }
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Przyklad");
  ASSERT_NE(window, nullptr);
  PumpPostedMessages();
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->IsLoaded()) << "the example menu's AutoStart entry loads the parcels";
  ASSERT_NE(group->LoadedConnections(), nullptr);
  ASSERT_GT(group->LoadedConnections()->Count(), 0);
  ASSERT_NE(view.ContourNode(), nullptr);
  EXPECT_EQ(view.ContourBases().size(), 1u);

  // Only the parcels drawn: the set's layers hidden.
  TBazaWarstw& root = *view.Root();
  for (int i = 0; i < root.GetCount(); ++i)
    if (dynamic_cast<TKatalogWarstw*>(root.GetItem(i)) != nullptr) root.GetItem(i)->SetVisibleAll(false);
  view.StartRedraw();
  view.WaitForRedraw(false);
  TBitmap& image = *view.BackBitmap();
  const std::uint32_t background = image.Pixel(0, 0);
  // The connections wholly inside the image, each as the pixels of its
  // middle half (the parcel line is dashed, and points lie at its ends).
  std::vector<std::vector<TPoint>> connections;
  {
    const TObjList& points = *group->LoadedPoints();
    const TObjList& loaded = *group->LoadedConnections();
    auto inside = [&](const TPoint& P) {
      return P.X > 2 && P.Y > 2 && P.X < image.Width() - 2 && P.Y < image.Height() - 2;
    };
    for (std::int32_t i = 0; i < loaded.Count(); ++i) {
      const TMConnection& c = *loaded.ItemAs<TMConnection>(i);
      const TMPointG& a = *points.ItemAs<TMPointG>(c.PointLo);
      const TMPointG& b = *points.ItemAs<TMPointG>(c.PointHi);
      std::vector<TPoint> samples;
      for (int step = 0; step <= 10; ++step) {
        const double t = 0.25 + 0.05 * step;
        samples.push_back(view.Dims()->WorldToDevicePt(TRealPoint{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t}));
      }
      if (inside(samples.front()) && inside(samples.back())) connections.push_back(std::move(samples));
    }
  }
  ASSERT_GE(connections.size(), 20u);
  auto drawnConnections = [&] {
    int drawn = 0;
    for (const std::vector<TPoint>& samples : connections) {
      int hits = 0;
      for (const TPoint& p : samples) hits += DrawnAround(image, p, background);
      if (hits > 0) ++drawn;
    }
    return drawn;
  };
  EXPECT_EQ(drawnConnections(), static_cast<int>(connections.size()));

  // A parcel's extent while the parcels are loaded.
  const std::string number = "0012-106";
  std::optional<TExtent> extent;
  for (std::int32_t i = 0; i < group->LoadedLots()->Count(); ++i)
    if (group->LoadedLots()->ItemAs<TMLot>(i)->Number == number) extent = group->LoadedLots()->ItemAs<TMLot>(i)->Extent;
  ASSERT_TRUE(extent.has_value());

  group->Unload();
  view.StartRedraw();
  view.WaitForRedraw(false);
  EXPECT_EQ(drawnConnections(), 0);

  // The automation's area of the parcel (from the base, loaded or not):
  // the plain area and the one reduced for zone 2 where the parcel lies.
  TLotsDBI* lots = view.LotsDB();
  ASSERT_EQ(lots, group);
  ASSERT_TRUE(lots->FindLot(number));
  double area = 0;
  double reduced = 0;
  ASSERT_TRUE(lots->LotArea(number, area, reduced));
  EXPECT_GT(area, 100.0);
  const double x = (extent->MinX + extent->MaxX) / 2;
  const double y = (extent->MinY + extent->MaxY) / 2;
  const double expected = CorrectArea(2, area, x, y);
  ASSERT_GT(std::fabs(expected - area), area * 1e-6) << "zone 2 changes areas here";
  // The service reduces at the mean of the parcel's corners, a little off
  // the extent's centre.
  EXPECT_NEAR(reduced, expected, std::fabs(expected - area) * 1e-3);
  EXPECT_EQ(responder.Shown().size(), 0u);
  Close(window);
}


// "W&ybór działek z dodatkowych baz": "Wybierz dodatkową bazę" lists the
// extra bases under their names; OK with one chosen runs the selection
// window of that group alone, and the map is redrawn. Cancelled, or OK
// with none chosen, no selection window shows and nothing is loaded.
TEST_F(CadastralViewTest, TheChosenExtraBaseLoadsThroughItsSelectionWindow) {
  MakeBase(Dir("glowna"));
  MakeBase(Dir("pusta"));
  // The example set's parcel base (the current folder is the set's).
  WriteSet("Zestaw", {{"Dzialki", Dir("glowna")},
                      {"Dodatkowe dzialki1", Dir("pusta") + ",,Pusta"},
                      {"Dodatkowe dzialki2", "dzialki\\,,Obręb 0012"}});
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Zestaw");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_EQ(view.ExtraBases().size(), 2u);
  ASSERT_NE(view.MainGroup(), nullptr);
  auto loaded = [](TLotsDB* Group) { return Group->LoadedLots() != nullptr ? Group->LoadedLots()->Count() : 0; };
  const struct {
    const char* name;
    TModalResult result;  // of the base choice
    int chosen;  // -1: no entry selected
  } cases[] = {{"cancelled", mrCancel, 1}, {"nothing chosen", mrOk, -1}, {"the second base", mrOk, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.WaitForRedraw(true);
    const int before = view.FullRedraws();
    std::vector<std::string> listed;
    responder.AnswerForm(
        [&](TForm& Form) {
          auto& choice = dynamic_cast<TSelDBWnd&>(Form);
          for (int i = 0; i < choice.List->Items().Count(); ++i) listed.push_back(choice.List->Items()[i]);
          if (c.chosen >= 0) choice.List->SetItemIndex(c.chosen);
          Form.SetModalResult(c.result);
        },
        TSelDBWnd::kCaption);
    const bool selects = c.result == mrOk && c.chosen >= 0;
    if (selects)
      responder.AnswerForm(
          [](TForm& Form) {
            auto& selection = dynamic_cast<TSelWindow&>(Form);
            selection.EditTxt->SetText("0012-106");
            selection.SelectButton->Click();
            selection.BitBtn1->Click();
          },
          TSelWindow::kCaption);
    view.SelectExtraLots();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(listed, (std::vector<std::string>{"Pusta", "Obręb 0012"}));
    EXPECT_EQ(loaded(view.ExtraBases()[1].Group) > 0, selects);
    EXPECT_EQ(loaded(view.ExtraBases()[0].Group), 0);
    EXPECT_EQ(loaded(view.MainGroup()), 0);
    EXPECT_EQ(view.FullRedraws() > before, selects);
  }
  view.WaitForRedraw(true);
  Close(window);
}

// The two exports and the small-angle check end by clearing the visual
// marking flag of the main group's loading service, redrawing the map when
// it was set; the imports leave it. The flag is cleared whatever the
// command did (here the exchange commands only note their run, and the
// check's window is not installed in this program, so it shows nothing).
TEST_F(CadastralViewTest, ExportsAndTheSmallAngleCheckClearTheVisualMarking) {
  std::vector<std::string> ran;
  auto record = [&](const char* Name) {
    return [&ran, Name](TNTvView&, TLotsDB&) { ran.push_back(Name); };
  };
  TNTvView::SetExchangeCommands({record("export points"), record("import points"), record("export lots"),
                                 record("import lots")});
  struct TRestore {
    ~TRestore() { TNTvView::SetExchangeCommands({}); }
  } restore;
  TScriptedResponder responder(Fail);
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);
  TDataBaseService& service = view.MainGroup()->Service();
  const struct {
    const char* name;
    void (TNTvView::*command)();
    bool clears;
  } commands[] = {{"export points", &TNTvView::ExportPoints, true},
                  {"export lots", &TNTvView::ExportLots, true},
                  {"small angles", &TNTvView::SmallAngles, true},
                  {"import points", &TNTvView::ImportPoints, false},
                  {"import lots", &TNTvView::ImportLots, false}};
  for (const auto& c : commands) {
    for (const bool used : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (used ? ", marking used" : ", no marking"));
      view.WaitForRedraw(true);
      ran.clear();
      service.VisualUsed = used;
      const int before = view.FullRedraws();
      (view.*c.command)();
      EXPECT_EQ(responder.Pending(), 0);
      if (c.command != &TNTvView::SmallAngles) {
        EXPECT_EQ(ran, std::vector<std::string>{c.name});
      }
      EXPECT_EQ(service.VisualUsed, used && !c.clears);
      EXPECT_EQ(view.FullRedraws() > before, used && c.clears);
    }
  }
  view.WaitForRedraw(true);
  Close(window);
}


// The view's redraw thread draws the parcels groups while the GUI thread
// attaches the set again (the old groups and bases freed, new ones made),
// restyles the groups and the grid after the settings, and loads and drops
// the parcels. Run under ThreadSanitizer by scripts/test.
using CadastralViewRedraw = CadastralViewTest;

TEST_F(CadastralViewRedraw, AttachAndSettingsWhileTheParcelsAreDrawn) {
  TScriptedResponder responder(Fail);
  TNMDIChild* window = Open("Przyklad");
  ASSERT_NE(window, nullptr);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    TNTvView& view = ViewOf(*window);
    TLotsDB* group = view.MainGroup();
    ASSERT_NE(group, nullptr);
    group->Load(nullptr, nullptr);
    view.StartRedraw();
    // Restyled while the redraw runs: the groups' colours and the grid's
    // record change under the view's rules.
    window->WindowConfig.ConnectionColour = 0x0000ff + static_cast<std::uint32_t>(round);
    window->WindowConfig.GridPrimaryVisible = round % 2 == 0;
    view.ApplySettingsToGroups();
    view.StartRedraw();
    group->Unload();
    view.StartRedraw();
    group->Load(nullptr, nullptr);
    view.StartRedraw();
    // The set attached again while that redraw may still run.
    ASSERT_EQ(Open("Przyklad", window), window);
    ASSERT_NE(ViewOf(*window).MainGroup(), nullptr);
  }
  ViewOf(*window).WaitForRedraw(false);
  Close(window);
}

}  // namespace ntvview_test
