// The writer of the user-menu files: the passes that make a model readable by
// the one-pass reader, the text written (as whole expected files), random
// models written and read back, and the saving that never leaves a damaged
// file behind.
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/bmp_image.h"
#include "common/scratch_folder.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/paint/imagefile.h"
#include "ui/menuwriter.h"

namespace {

// The text with every "\n" as CR LF.
std::string Crlf(std::string_view text) {
  // The input must use bare "\n": a text that already has CR LF would come out with two CRs before
  // each LF.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The popup is owned through a unique_ptr, so the returned reference stays good while Popups grows
// or is reordered. It must not be used once RemoveUnusedSubMenus has dropped that popup.
TAVMenuPopup& AddPopup(TAVMenu& menu, std::string name, bool submenu = false) {
  menu.Popups.push_back(std::make_unique<TAVMenuPopup>(std::move(name), submenu));
  return *menu.Popups.back();
}

// CreateItem lets the menu choose the item class, which is why callers can cast the result to
// TVMenuItem or TAMenuItem according to the menu they built. Only the name of the next item is set
// here; the NextItem pointer is checked after Prepare has run.
TAVMenuItemBase& AddItem(TAVMenu& menu, TAVMenuPopup& popup, std::string name,
                         TAVMenuPopup* submenu = nullptr, std::string next = "") {
  popup.Items.push_back(menu.CreateItem(std::move(name), submenu, nullptr, nullptr));
  popup.Items.back()->NextItemName = std::move(next);
  return *popup.Items.back();
}

// Meant for items of a TVMenu that open no submenu: the reference cast throws std::bad_cast for an
// item of another class, and Actions is not there to push to on an item that opens a submenu.
void AddAction(TAVMenuItemBase& item, std::uint8_t action, std::uint8_t kind, std::string path) {
  dynamic_cast<TVMenuItem&>(item).Actions->push_back(
      std::make_unique<TVItem>(action, kind, path, true));
}

// An empty or already taken id is allowed, since AssignIconIds replaces it during Prepare.
TInBitmap& AddIcon(TAVMenu& menu, std::string id, std::vector<std::uint8_t> data) {
  menu.InBitmaps.push_back(std::make_unique<TInBitmap>(std::move(id), nullptr, std::move(data)));
  return *menu.InBitmaps.back();
}

// The passes in order with a fixed seed.
void Prepare(TAVMenu& menu, std::uint32_t seed = 1) {
  // The order counts. A next item is valid only if it stands earlier in the final order and its
  // popup is still there, so ClearInvalidNextItems comes after the reordering and the removal.
  // Saving takes the menu as const, so a test has to call this itself before it writes; the fixed
  // seed makes the drawn identifiers repeatable.
  std::mt19937 rng(seed);
  OrderSubMenusFirst(menu);
  RemoveUnusedSubMenus(menu);
  AssignSubMenuIds(menu, rng);
  ClearInvalidNextItems(menu);
  AssignIconIds(menu, rng);
}

// The settings lines for margin 2 and no button widths. They follow the first line, which is "1"
// for a TVMenu and "2" for a TAMenu; tests with other settings spell the lines out.
const std::string kHeader = "Margines=2\nRozmiar H=-1\nRozmiar V=-1\n";

// GoogleTest builds a new fixture object for each test, so no test sees the files of another one
// in its folder.
class MenuWriter : public ::testing::Test {
 protected:
  // Saves the menu and reads it back in edit mode.
  template <class Menu>
  std::unique_ptr<Menu> RoundTrip(const TAVMenu& menu, std::int32_t margin = 2, std::int32_t sizeH = -1,
                                  std::int32_t sizeV = -1) {
    // Menu must be the class of the menu written. The menu is saved as it stands, without the
    // passes, and a file the reader refuses shows up in ErrorCode, so callers check that before
    // they look into the model.
    const std::string file = folder / "menu.mnu";
    SaveMenuFile(menu, file, margin, sizeH, sizeV);
    auto back = std::make_unique<Menu>();
    back->LoadFromFile(file, true);
    return back;
  }
  ScratchFolder folder;
};

// With no popups and no icons, only the kind and the three settings are left. A width of 30 that
// is not applied and an applied width of 0 both end up as -1 in the file.
TEST_F(MenuWriter, EmptyActivityMenuIsFourLines) {
  TAMenu menu;
  PrepareMenuForSave(menu);
  EXPECT_EQ(MenuFileText(menu, 2, EffectiveButtonWidth(false, 30), EffectiveButtonWidth(true, 0)),
            Crlf("2\n" + kHeader));
  // A width is kept only when it is both applied and above zero; each other combination gives -1.
  struct {
    bool apply;
    std::int32_t value, expected;
  } widths[] = {{true, 30, 30}, {false, 30, -1}, {true, 0, -1}, {true, -5, -1}, {false, -5, -1}};
  for (const auto& w : widths) EXPECT_EQ(EffectiveButtonWidth(w.apply, w.value), w.expected) << w.value;
}

// Being opened by some item is not enough to be kept. "Dalej" is opened only from "Luźne", which
// nothing opens, so both go, while "Wspólne" stays because the ordinary popup "Główne" opens it.
TEST_F(MenuWriter, UnusedSubmenusAndTheirChainsAreNotWritten) {
  TVMenu menu;
  TAVMenuPopup& further = AddPopup(menu, "Dalej", true);
  AddAction(AddItem(menu, further, "Tam"), vaShow, vkLine, "a");
  TAVMenuPopup& loose = AddPopup(menu, "Luźne", true);
  AddItem(menu, loose, "Idź", &further);
  TAVMenuPopup& shared = AddPopup(menu, "Wspólne", true);
  AddAction(AddItem(menu, shared, "Pokaż"), vaShow, vkLine, "Drogi");
  TAVMenuPopup& main = AddPopup(menu, "Główne");
  AddItem(menu, main, "Więcej", &shared);
  AddAction(AddItem(menu, main, "Ukryj", nullptr, "tam"), vaHide, vkText, "\\Kat\\Opisy");
  Prepare(menu);
  // Checked before the text, because two of the four popups must be gone from the model itself and
  // not just be skipped by the writer.
  ASSERT_EQ(menu.Popups.size(), 2u);
  // A popup line holds the name, "podmenu" for a submenu, and the icon. An item line holds the
  // name, the icon, the submenu and the next item, so "Więcej,,Wspólne," has no icon and no next
  // item.
  EXPECT_EQ(MenuFileText(menu, 2, -1, -1), Crlf("1\n" + kHeader +
                                                "****\nWspólne,podmenu,\n"
                                                "**\nPokaż,,,\nW L *\\Drogi\n"
                                                "****\nGłówne,,\n"
                                                "**\nWięcej,,Wspólne,\n"
                                                "**\nUkryj,,,\nN T \\Kat\\Opisy\n"));
  // The next item into the dropped submenu went with it.
  EXPECT_EQ(main.Items[1]->NextItem, nullptr);
}

// Identifiers M0 to M989 are taken, so a three-digit number can only be one of 990 to 999. The two
// submenus without a name need one, and so does "pOD", because it equals the earlier "Pod" when
// the case of A to Z is ignored; the first of such a pair keeps its name.
TEST_F(MenuWriter, NewSubmenusGetDistinctFreeIdentifiers) {
  TVMenu menu;
  // All but ten numbers taken (in any case of the letter).
  for (int n = 0; n < 990; ++n) AddPopup(menu, (n % 2 ? "m" : "M") + std::to_string(n));
  TAVMenuPopup& first = AddPopup(menu, "", true);
  TAVMenuPopup& second = AddPopup(menu, "", true);
  TAVMenuPopup& same = AddPopup(menu, "Pod", true);
  TAVMenuPopup& twin = AddPopup(menu, "pOD", true);
  TAVMenuPopup& main = AddPopup(menu, "Główne");
  for (TAVMenuPopup* sub : {&first, &second, &same, &twin}) AddItem(menu, main, "do", sub);
  Prepare(menu, 7);
  std::set<std::string> names;
  // Four characters that begin with "M9" and a number of at least 990 pin each name to the ten
  // free ones, whichever the random generator draws.
  for (TAVMenuPopup* p : {&first, &second, &twin}) {
    ASSERT_EQ(p->Name.size(), 4u) << p->Name;
    EXPECT_EQ(p->Name.substr(0, 2), "M9") << p->Name;
    EXPECT_GE(std::stoi(p->Name.substr(1)), 990);
    names.insert(p->Name);
  }
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(same.Name, "Pod");
  auto back = RoundTrip<TVMenu>(menu);
  ASSERT_EQ(back->ErrorCode, 0) << MenuErrorText(*back);
  const auto& items = back->Popups.back()->Items;
  ASSERT_EQ(items.size(), 4u);
  // The submenus already stood before their user, so the passes leave them at places 990 to 993,
  // behind the 990 plain popups and in the order in which the items open them.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(items[i]->Submenu, back->Popups[990 + i].get());
}

// With M0 to M999 all used, drawing at random could never end, so numbering has to go on at 1000.
// Icons have the larger range, I0 to I9999, and go on at I10000.
TEST_F(MenuWriter, AFullIdentifierRangeGoesOnBeyondIt) {
  TVMenu menu;
  for (int n = 0; n < 1000; ++n) AddPopup(menu, "M" + std::to_string(n));
  TAVMenuPopup& sub = AddPopup(menu, "", true);
  AddItem(menu, AddPopup(menu, "Główne"), "do", &sub);
  // A popup that is not a submenu gets an identifier too when its name is empty. It stands after
  // the submenu and so receives the next number, M1001.
  AddPopup(menu, "");
  for (int n = 0; n < 10000; ++n) AddIcon(menu, "i" + std::to_string(n), {1});
  TInBitmap& icon = AddIcon(menu, "", {1});
  // Equals the taken "i17" apart from the case of the letter, so it is renamed as well, after the
  // icon without an id.
  TInBitmap& twin = AddIcon(menu, "I17", {1});
  Prepare(menu);
  EXPECT_EQ(sub.Name, "M1000");
  EXPECT_EQ(menu.Popups.back()->Name, "M1001");
  EXPECT_EQ(icon.Name(), "I10000");
  EXPECT_EQ(twin.Name(), "I10001");
}

// Of the six items in "P" only B and E keep their next item, since an item can refer only to one
// that the reader has already passed. The search is not limited to the item's own popup: E finds
// "X" in the submenu written before.
TEST_F(MenuWriter, NextItemsOnlyToOrdinaryItemsBeforeThem) {
  TVMenu menu;
  TAVMenuPopup& sub = AddPopup(menu, "S", true);
  AddItem(menu, sub, "X");
  TAVMenuPopup& p = AddPopup(menu, "P");
  AddItem(menu, p, "A", nullptr, "B");             // a later item
  AddItem(menu, p, "B", nullptr, "a");             // an earlier one, other case
  AddItem(menu, p, "Otwórz", &sub, "A");           // opens a submenu: no next item
  AddItem(menu, p, "D", nullptr, "Otwórz");        // an item that opens a submenu
  AddItem(menu, p, "E", nullptr, "x");             // an item of the submenu before
  AddItem(menu, p, "F", nullptr, "F");             // itself
  Prepare(menu);
  // A reference is written in the spelling of the item that makes it: B keeps "a" although its
  // target is named "A".
  EXPECT_EQ(MenuFileText(menu, 2, -1, -1),
            Crlf("1\n" + kHeader +
                 "****\nS,podmenu,\n**\nX,,,\n"
                 "****\nP,,\n**\nA,,,\n**\nB,,,a\n**\nOtwórz,,S,\n**\nD,,,\n**\nE,,,x\n**\nF,,,\n"));
  EXPECT_EQ(p.Items[1]->NextItem, p.Items[0].get());
  EXPECT_EQ(p.Items[4]->NextItem, sub.Items[0].get());
  EXPECT_EQ(p.Items[5]->NextItem, nullptr);
  auto back = RoundTrip<TVMenu>(menu);
  EXPECT_EQ(back->ErrorCode, 0) << MenuErrorText(*back);
}

// Icons held in the menu are written as blocks ahead of the popups and referred to as "*" and the
// identifier. Icons from outside files have no block and are referred to by the plain file name.
TEST_F(MenuWriter, IconsWrittenOnceAndReferencedByIdentifierOrFileName) {
  TVMenu menu;
  // One byte more than the 25 that fit on a line, so the last value, 0x19, has to start a second
  // line.
  std::vector<std::uint8_t> bytes(26);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  TInBitmap& shared = AddIcon(menu, "Wspólna", bytes);
  // Used by nothing and without data, yet it is still written, with one empty line between its two
  // markers.
  AddIcon(menu, "pusta", {});
  menu.OutBitmaps.push_back(std::make_unique<TOutBitmap>("znak.bmp", nullptr));
  TAVMenuPopup& p = AddPopup(menu, "P");
  p.Icon = &shared;
  AddItem(menu, p, "X").Icon = &shared;
  AddItem(menu, p, "Y").Icon = &shared;
  AddItem(menu, p, "Z").Icon = menu.OutBitmaps[0].get();
  // A file name with a "," cannot be a field: no icon rather than a file
  // the reader refuses.
  menu.OutBitmaps.push_back(std::make_unique<TOutBitmap>("a,b.bmp", nullptr));
  AddItem(menu, p, "W").Icon = menu.OutBitmaps[1].get();
  Prepare(menu);
  EXPECT_EQ(MenuFileText(menu, 3, 40, -1),
            Crlf("1\nMargines=3\nRozmiar H=40\nRozmiar V=-1\n"
                 "Ikona=Wspólna\n"
                 "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 \n"
                 "19 \n"
                 "Ikona_Koniec\n"
                 "Ikona=pusta\n\nIkona_Koniec\n"
                 "****\nP,,*Wspólna\n**\nX,*Wspólna,,\n**\nY,*Wspólna,,\n**\nZ,znak.bmp,,\n"
                 "**\nW,,,\n"));
}

TEST_F(MenuWriter, ActivityItemsCarryLayerAndTypeAndTheirParametersInIndexOrder) {
  TAMenu menu;
  TAVMenuPopup& p = AddPopup(menu, "Rysuj");
  auto& some = dynamic_cast<TAMenuItem&>(AddItem(menu, p, "Linia"));
  // Given decides which parameters are written. The two bits are set out of index order on
  // purpose, and the file still has SKALA before KATALOG. The layer and the type, which are
  // missing here, are added at the end as an empty WARSTWA and TYP=1.
  some.Given = ActivityBit(apKatalog) | ActivityBit(apSkala);
  some.Record.Skala = 1.5f;
  some.Record.Katalog = "Kat 1";
  AddItem(menu, p, "-");
  AddItem(menu, p, "|");
  auto& all = dynamic_cast<TAMenuItem&>(AddItem(menu, p, "Pod_kreślnik"));
  // One bit for each parameter, so each field of the record set below must appear in the file.
  all.Given = (1u << kActivityParamCount) - 1;
  TActivityRecord& r = all.Record;
  r.Typ = 2;
  r.Warstwa = "OPISY";
  r.Podwarstwa = -3;
  r.TypLinii = 65535;
  r.Grubosc = 2;
  r.NazwaLinii = "KRESKA";
  r.Skala = 0.25f;
  r.Wysokosc = 2.5f;
  r.Kat = -30;
  r.Podkreslenie = true;
  r.Odnosnik = false;
  r.Justyfikacja = 5;
  r.Tekst = "Ala, ma kota";
  r.Wstaw = true;
  r.Symbol = "DRZEWO";
  r.Generator = "Gen a";
  r.Odstep = 0.125f;
  r.Katalog = "Kat 2";
  Prepare(menu);
  EXPECT_EQ(MenuFileText(menu, 2, -1, -1),
            Crlf("2\n" + kHeader +
                 "****\nRysuj,,\n"
                 "**\nLinia,,,\nSKALA=1.500000\nKATALOG=Kat 1\nWARSTWA=\nTYP=1\n"
                 "**\n-,,,\n**\n|,,,\n"
                 "**\nPod_kreślnik,,,\nTYP=2\nWARSTWA=OPISY\nPODWARSTWA=-3\nTYP LINII=65535\n"
                 "GRUBOSC=2\nNAZWA LINII=KRESKA\nSKALA=0.250000\nWYSOKOSC=2.500000\n"
                 "KAT=-30.000000\nPODKRESLENIE=T\nODNOSNIK=N\nJUSTYFIKACJA=5\nTEKST=Ala, ma kota\n"
                 "WSTAW=T\nSYMBOL=DRZEWO\nGENERATOR=Gen a\nODSTEP=0.125000\nKATALOG=Kat 2\n"));
  auto back = RoundTrip<TAMenu>(menu);
  ASSERT_EQ(back->ErrorCode, 0) << MenuErrorText(*back);
  // The "_" in the file is read as a blank, so this name differs from the one written although the
  // record is the same.
  EXPECT_EQ(back->Popups[0]->Items[3]->Name, "Pod kreślnik");
  EXPECT_EQ(dynamic_cast<TAMenuItem&>(*back->Popups[0]->Items[3]).Record, r);
}

// Only three of the six actions leave a line. The number at the end of "Drogi 3" becomes a path
// level of its own, "\Drogi\3", while the text of a vaKeys action is written as it is and without
// a letter for the layer kind.
TEST_F(MenuWriter, VisibilityActionsAndTheOnesTheReaderWouldRefuse) {
  TVMenu menu;
  TAVMenuItemBase& item = AddItem(menu, AddPopup(menu, "P"), "Pokaż");
  AddAction(item, vaShow, vkLine, "Drogi 3");
  AddAction(item, vaKeys, vkAll, "^F1 abc");
  AddAction(item, vaShowRedraw, vkMainBase, "x");
  AddAction(item, vaLoadWhole, vkAll, "  ");  // nothing to act on
  AddAction(item, 9, vkLine, "a");            // no letter for the action
  AddAction(item, vaHide, 12, "a");           // nor for the layer kind
  Prepare(menu);
  EXPECT_EQ(MenuFileText(menu, 2, -1, -1),
            Crlf("1\n" + kHeader +
                 "****\nP,,\n**\nPokaż,,,\nW L *\\Drogi\\3\nM ^F1 abc\nV D Główna baza\\x\n"));
  auto back = RoundTrip<TVMenu>(menu);
  EXPECT_EQ(back->ErrorCode, 0) << MenuErrorText(*back);
}

// "Główne" opens A, A opens B and B opens A again. The one-pass reader needs B before A before
// "Główne", which works only if the link from B back to A is cut. "SubC" is opened by nothing but
// itself, so it counts as unused and is dropped.
TEST_F(MenuWriter, SubmenusMoveBeforeTheirUsersAndCirclesAreCut) {
  TVMenu menu;
  TAVMenuPopup& main = AddPopup(menu, "Główne");
  TAVMenuPopup& a = AddPopup(menu, "SubA", true);
  TAVMenuPopup& b = AddPopup(menu, "SubB", true);
  TAVMenuPopup& c = AddPopup(menu, "SubC", true);
  AddItem(menu, main, "Do A", &a);
  AddItem(menu, a, "Do B", &b);
  TAVMenuItemBase& back = AddItem(menu, b, "Do A", &a);
  AddItem(menu, c, "Sam", &c);
  Prepare(menu);
  EXPECT_EQ(MenuFileText(menu, 2, -1, -1),
            Crlf("1\n" + kHeader +
                 "****\nSubB,podmenu,\n**\nDo A,,,\n"
                 "****\nSubA,podmenu,\n**\nDo B,,SubB,\n"
                 "****\nGłówne,,\n**\nDo A,,SubA,\n"));
  // The item whose link was cut is an ordinary one, ready for actions.
  EXPECT_NE(dynamic_cast<TVMenuItem&>(back).Actions, nullptr);
  auto read = RoundTrip<TVMenu>(menu);
  EXPECT_EQ(read->ErrorCode, 0) << MenuErrorText(*read);
}

// Only A to Z are compared without regard to case. "Łąki a" therefore meets "Łąki A", while "łąki
// A" and "ŁĄKI A" differ from it in Polish letters and are cleared, because a reference the reader
// cannot find would be an error.
TEST_F(MenuWriter, NextItemsDifferingInThePolishLettersCaseAreCleared) {
  TVMenu menu;
  TAVMenuPopup& p = AddPopup(menu, "P");
  AddItem(menu, p, "Łąki A");
  AddItem(menu, p, "B", nullptr, "Łąki a");  // case of A to Z only: found
  AddItem(menu, p, "C", nullptr, "łąki A");  // the reader would not find it
  AddItem(menu, p, "D", nullptr, "ŁĄKI A");
  Prepare(menu);
  EXPECT_EQ(p.Items[1]->NextItemName, "Łąki a");
  EXPECT_EQ(p.Items[2]->NextItemName, "");
  EXPECT_EQ(p.Items[3]->NextItemName, "");
  auto back = RoundTrip<TVMenu>(menu);
  ASSERT_EQ(back->ErrorCode, 0) << MenuErrorText(*back);
  EXPECT_EQ(back->Popups[0]->Items[1]->NextItem, back->Popups[0]->Items[0].get());
}

// A comma separates the fields of a line, so one inside a name has to change wherever the name is
// used: in the popup, in the submenu field and in the next item field. Otherwise the references
// would no longer match.
TEST_F(MenuWriter, CommasInNamesAreWrittenAsSemicolons) {
  TVMenu menu;
  TAVMenuPopup& sub = AddPopup(menu, "a,b", true);
  AddItem(menu, sub, "c,d ");
  TAVMenuPopup& p = AddPopup(menu, " Lewe,");
  AddItem(menu, p, "x,y", &sub);
  AddItem(menu, p, "e", nullptr, "C,D ");
  Prepare(menu);
  // Blanks at the edge of a line become "_", which the reader turns back into a blank: the one in
  // front of "Lewe" and the one that ends "C;D". The blank in "c;d " is followed by commas, so it
  // needs no such help.
  EXPECT_EQ(MenuFileText(menu, 2, -1, -1),
            Crlf("1\n" + kHeader +
                 "****\na;b,podmenu,\n**\nc;d ,,,\n"
                 "****\n_Lewe;,,\n**\nx;y,,a;b,\n**\ne,,,C;D_\n"));
  auto back = RoundTrip<TVMenu>(menu);
  ASSERT_EQ(back->ErrorCode, 0) << MenuErrorText(*back);
  EXPECT_EQ(back->Popups[1]->Name, " Lewe;");
  EXPECT_EQ(back->Popups[1]->Items[0]->Submenu, back->Popups[0].get());
  EXPECT_EQ(back->Popups[1]->Items[1]->NextItem, back->Popups[0]->Items[0].get());
}

TEST_F(MenuWriter, FileIsInCodePage1250WithCrLf) {
  TVMenu menu;
  AddAction(AddItem(menu, AddPopup(menu, "Łódź ąę"), "Żółw"), vaShow, vkLine, "Ścieżka");
  Prepare(menu);
  const std::string file = folder / "menu.mnu";
  SaveMenuFile(menu, file, 2, -1, -1);
  const std::string bytes = ScratchFolder::Get(file);
  EXPECT_EQ(bytes, platform::Utf8ToCp1250(MenuFileText(menu, 2, -1, -1)));
  // The literal is split after \xF3 because the "d" that follows is a hexadecimal digit and would
  // otherwise be read as part of the escape.
  EXPECT_NE(bytes.find("\xA3\xF3" "d\x9F \xB9\xEA,,\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("\xC5\x81"), std::string::npos);  // no UTF-8
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << i;
    }
  }
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

// The new file takes the place of the old one by a rename, so the permissions have to be carried
// over explicitly. The folder listing shows that no temporary file stays behind.
TEST_F(MenuWriter, SavingReplacesTheFileAndKeepsItsPermissions) {
  const std::string file = folder.Put("menu.mnu", "stare");
  std::filesystem::permissions(file, std::filesystem::perms(0640));
  TVMenu menu;
  SaveMenuFile(menu, file, 5, -1, -1);
  EXPECT_EQ(ScratchFolder::Get(file), Crlf("1\nMargines=5\nRozmiar H=-1\nRozmiar V=-1\n"));
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"menu.mnu"});
  // Through a link: the file it points to is replaced, the link stays.
  const std::string link = folder / "wspólne.mnu";
  // Renaming onto the link's own path would replace the link with a plain file, so the save has to
  // find the target first.
  std::filesystem::create_symlink(file, link);
  SaveMenuFile(menu, link, 6, -1, -1);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ScratchFolder::Get(file), Crlf("1\nMargines=6\nRozmiar H=-1\nRozmiar V=-1\n"));
}

// Each step of the save is made to fail in turn: writing, flushing and the final rename. In each
// case the old file must be intact to the byte.
TEST_F(MenuWriter, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const std::string old = "1\r\nMargines=7\r\n****\r\nStare,,\r\n";
  TVMenu menu;
  AddItem(menu, AddPopup(menu, "Nowe"), "A");
  for (platform::FaultOp op : {platform::FaultOp::Write, platform::FaultOp::Flush, platform::FaultOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    // Must come before the fault is set up, or writing the old file could itself be struck.
    const std::string file = folder.Put("menu.mnu", old);
    platform::FaultPlan plan;
    plan.Op = op;
    plan.PathContains = folder.Path();
    platform::FaultScope fault(plan);
    try {
      SaveMenuFile(menu, file, 2, -1, -1);
      ADD_FAILURE() << "no error";
    } catch (const ETvError& e) {
      // A position of 0 means that the message begins with this text; the cause after it is left
      // open because it depends on the system.
      EXPECT_EQ(std::string(e.what()).rfind("Błąd zapisu pliku " + file + ": ", 0), 0u) << e.what();
    }
    // Without this check a save that never came to the chosen step would go unnoticed.
    EXPECT_TRUE(platform::FaultStruck());
    EXPECT_EQ(ScratchFolder::Get(file), old);
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"menu.mnu"});
  }
}

// Two cases: the folder does not exist, and the file itself is read-only. The second needs a check
// of its own, because a rename asks for rights to the folder and not to the file it replaces.
TEST_F(MenuWriter, AFileThatCannotBeCreatedIsNamedInTheError) {
  TVMenu menu;
  const std::string readOnly = folder.Put("tylko.mnu", "stare");
  std::filesystem::permissions(readOnly, std::filesystem::perms(0444));
  for (const std::string& file : {folder / "brak/menu.mnu", readOnly}) {
    try {
      SaveMenuFile(menu, file, 2, -1, -1);
      ADD_FAILURE() << file;
    } catch (const ETvError& e) {
      EXPECT_EQ(std::string(e.what()), "Nie można utworzyć pliku: " + file);
    }
  }
  EXPECT_EQ(ScratchFolder::Get(readOnly), "stare");
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"tylko.mnu"});
}

// The file holds the bytes of the picture as they were imported, so a format the reader does not
// take has to be refused at import. The refused PNG must not leave an entry in InBitmaps either.
TEST_F(MenuWriter, OnlyBmpPicturesAreImportedSoTheFileReadsBack) {
  TVMenu menu;
  const auto bmp = MakeBmp(2, 2, 0, 128, 255);
  const std::string bmpFile = folder.Put("ikona.bmp", std::string(bmp.begin(), bmp.end()));
  TMenuBitmap* icon = menu.ImportBitmap(bmpFile);
  ASSERT_NE(icon, nullptr);
  // The same picture as PNG: a picture, but not what the file can carry.
  const std::string pngFile = folder / "ikona.png";
  ASSERT_TRUE(platform::SaveBitmapToFile(*icon->Bitmap(), pngFile));
  EXPECT_THROW(menu.ImportBitmap(pngFile), ETvError);
  ASSERT_EQ(menu.InBitmaps.size(), 1u);
  AddItem(menu, AddPopup(menu, "P"), "A").Icon = icon;
  Prepare(menu);
  auto back = RoundTrip<TVMenu>(menu);
  ASSERT_EQ(back->ErrorCode, 0) << MenuErrorText(*back);
  ASSERT_EQ(back->InBitmaps.size(), 1u);
  EXPECT_EQ(back->InBitmaps[0]->Data(), bmp);
  EXPECT_EQ(back->Popups[0]->Items[0]->Icon, back->InBitmaps[0].get());
}

// --- random models written and read back ---

class ModelGenerator {
 public:
  // The same seed gives the same models only with the same standard library, since the result of
  // uniform_int_distribution is not fixed by the standard.
  explicit ModelGenerator(std::uint32_t seed) : rng_(seed) {}

  // Both ends are included, so Chance(30) is true for 0 to 29 out of 0 to 99.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Int(0, 99) < percent; }

  // Names with Polish letters, "_", ",", blanks anywhere, or empty.
  std::string Name() {
    // Strings and not characters, because the Polish letters take two bytes each in UTF-8.
    static const char* const fragments[] = {"a", "B", "z", "Ł", "ą", "ó", "ź", "_", " ", ",", "x", "Q", "9", "-", "ż"};
    const int n = Int(0, 6);
    std::string s;
    for (int i = 0; i < n; ++i) s += fragments[Int(0, static_cast<int>(std::size(fragments)) - 1)];
    if (Chance(5)) s = Chance(50) ? "-" : "|";
    // Names that meet (the reader ignores the case of A to Z).
    if (Chance(10)) s = Chance(50) ? "Pod" : "pOD";
    return s;
  }
  // A value with no blank at either end (the reader drops the ones at the
  // end and the ones in front of a path), not empty.
  std::string Value() {
    std::string s;
    // Name may give nothing or only blanks, so it is drawn again until something is left after the
    // trimming.
    while (s.empty()) {
      s = Name();
      while (!s.empty() && s.back() == ' ') s.pop_back();
      while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    }
    return s;
  }
  // Multiples of 1/8 from -1000 to 1000 are exact in a float and need at most three decimals, so
  // they survive being written with six and can be compared for equality.
  float Real() { return static_cast<float>(Int(-8000, 8000)) / 8.0f; }

  // The name of an existing item, its A to Z letters in random case, or a
  // random text.
  std::string NextName(const TAVMenu& menu) {
    // The pointers are good only until the items change; the chosen name is copied before that can
    // happen.
    std::vector<const std::string*> names;
    for (const auto& p : menu.Popups) {
      for (const auto& item : p->Items) names.push_back(&item->Name);
    }
    if (names.empty() || Chance(20)) return Name();
    std::string s = *names[static_cast<std::size_t>(Int(0, static_cast<int>(names.size()) - 1))];
    for (char& c : s) {
      // Flipping bit 0x20 changes the case of an ASCII letter. The bytes of the Polish letters lie
      // outside both ranges and are left alone.
      if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && Chance(50)) c ^= 0x20;
    }
    // The Polish letters too, which the reader tells apart by case.
    if (Chance(15)) s = platform::UpperCase(s);
    else if (Chance(15)) s = platform::LowerCase(s);
    return s;
  }

  std::unique_ptr<TAVMenu> Menu() {
    std::unique_ptr<TAVMenu> menu;
    if (Chance(50)) menu = std::make_unique<TVMenu>();
    else menu = std::make_unique<TAMenu>();
    // Chosen to cause trouble: no id (twice, so it comes up more often), one shaped like an
    // assigned identifier, a comma, a leading blank, and two that differ only in case.
    static const char* const ids[] = {"", "", "I5", "ikona", "a,b", " x", "Ikona"};
    const int icons = Int(0, 3);
    for (int i = 0; i < icons; ++i) {
      AddIcon(*menu, ids[Int(0, static_cast<int>(std::size(ids)) - 1)],
              MakeBmp(Int(1, 3), Int(1, 3), static_cast<std::uint8_t>(Int(0, 255)), 7, 9));
    }
    auto icon = [&]() -> TMenuBitmap* {
      if (menu->InBitmaps.empty() || Chance(50)) return nullptr;
      return menu->InBitmaps[static_cast<std::size_t>(Int(0, icons - 1))].get();
    };
    const int popups = Int(0, 6);
    // All popups are made before any item, so an item can open a submenu that stands later, or the
    // one it is in. This gives the passes wrong orders and circles to repair.
    std::vector<TAVMenuPopup*> submenus;
    for (int i = 0; i < popups; ++i) {
      TAVMenuPopup& popup = AddPopup(*menu, Name(), Chance(50));
      popup.Icon = icon();
      if (popup.IsSubmenu) submenus.push_back(&popup);
    }
    for (auto& popup : menu->Popups) {
      const int items = Int(0, 4);
      for (int i = 0; i < items; ++i) {
        TAVMenuPopup* submenu = nullptr;
        if (!submenus.empty() && Chance(40))
          submenu = submenus[static_cast<std::size_t>(Int(0, static_cast<int>(submenus.size()) - 1))];
        // NextName runs before the new item is added and sees only the items already there. Moving
        // the submenus later can still put such a target after its user, and repeated names are
        // possible, so the reference is not sure to survive.
        TAVMenuItemBase& item = AddItem(*menu, *popup, Name(), submenu, Chance(40) ? NextName(*menu) : "");
        item.Icon = icon();
        // Separators are written without parameters or actions, and an item with a submenu has no
        // list of actions to fill.
        if (submenu != nullptr || item.Name == "-" || item.Name == "|") continue;
        if (auto* a = dynamic_cast<TAMenuItem*>(&item)) Fill(*a);
        else Fill(dynamic_cast<TVMenuItem&>(item));
      }
    }
    return menu;
  }

 private:
  void Fill(TAMenuItem& item) {
    TActivityRecord& r = item.Record;
    for (int i = 0; i < kActivityParamCount; ++i) {
      if (Chance(50)) continue;
      const auto param = static_cast<TActivityParam>(i);
      item.Given |= ActivityBit(param);
      // The record is compared exactly after reading, so each case draws only values that the text
      // can carry back unchanged.
      switch (param) {
        case apTyp: r.Typ = static_cast<std::uint8_t>(Int(0, 255)); break;
        case apWarstwa: r.Warstwa = platform::UpperCase(Value()); break;
        case apPodwarstwa: r.Podwarstwa = Int(-100000, 100000); break;
        case apTypLinii: r.TypLinii = static_cast<std::uint16_t>(Int(0, 65535)); break;
        case apGrubosc: r.Grubosc = static_cast<std::uint8_t>(Int(0, 255)); break;
        case apNazwaLinii: r.NazwaLinii = platform::UpperCase(Value()); break;
        case apSkala: r.Skala = Real(); break;
        case apWysokosc: r.Wysokosc = Real(); break;
        case apKat: r.Kat = Real(); break;
        case apPodkreslenie: r.Podkreslenie = Chance(50); break;
        case apOdnosnik: r.Odnosnik = Chance(50); break;
        case apJustyfikacja: r.Justyfikacja = static_cast<std::uint8_t>(Int(0, 255)); break;
        case apTekst: r.Tekst = Value(); break;
        case apWstaw: r.Wstaw = Chance(50); break;
        case apSymbol: r.Symbol = platform::UpperCase(Value()); break;
        case apGenerator: r.Generator = Value(); break;
        case apOdstep: r.Odstep = Real(); break;
        case apKatalog: r.Katalog = Value(); break;
      }
    }
  }
  void Fill(TVMenuItem& item) {
    const int actions = Int(0, 3);
    for (int i = 0; i < actions; ++i) {
      // Actions 0 to 7 and kinds 0 to 8 all have a letter in the file. A code beyond these would
      // be left out, and the number of actions would no longer match.
      const auto action = static_cast<std::uint8_t>(Int(0, 7));
      const auto kind = static_cast<std::uint8_t>(Int(0, 8));
      std::string path = Value();
      if (Chance(30)) path = "\\" + path + "/" + Value();
      if (Chance(30)) path += " " + std::to_string(Int(0, 9));
      // A vaKeys line carries no letter for the layer kind, so any kind but vkAll would be lost on
      // the way.
      item.Actions->push_back(std::make_unique<TVItem>(action, action == vaKeys ? std::uint8_t{vkAll} : kind, path, true));
    }
  }

  std::mt19937 rng_;
};

// A name as the reader gives it back: "," written as ";", "_" read as a
// blank, only blanks read as empty.
std::string NameReadBack(std::string name) {
  // "a,_b" becomes "a; b". The "_" is changed before the test for blanks, so a name of nothing but
  // "_" ends up empty as well.
  for (char& c : name) {
    if (c == ',') c = ';';
    if (c == '_') c = ' ';
  }
  if (name.find_first_not_of(' ') == std::string::npos) name.clear();
  return name;
}

template <class T>
std::ptrdiff_t IndexOf(const std::vector<std::unique_ptr<T>>& list, const void* p) {
  // A null pointer, or one to an object outside the list, gives -1, so two missing references
  // compare as equal.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == p) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// Where an item stands: popup index * 1000 + item index, -1 for none.
std::ptrdiff_t ItemPlace(const TAVMenu& menu, const TAVMenuItemBase* item) {
  // Item 3 of popup 2 gives 2003. The places stay distinct while a popup has fewer than 1000
  // items, and the generator makes at most four.
  for (std::size_t p = 0; p < menu.Popups.size(); ++p) {
    const std::ptrdiff_t i = IndexOf(menu.Popups[p]->Items, item);
    if (i >= 0) return static_cast<std::ptrdiff_t>(p) * 1000 + i;
  }
  return -1;
}

// The two models share no objects, so references are compared by the place of their target and not
// by address. The written model must already have been through the passes. A failed ASSERT leaves
// only this function, and the caller has to look for it.
void ExpectSameModel(const TAVMenu& written, const TAVMenu& read) {
  ASSERT_EQ(read.InBitmaps.size(), written.InBitmaps.size());
  for (std::size_t i = 0; i < written.InBitmaps.size(); ++i) {
    EXPECT_EQ(read.InBitmaps[i]->Name(), written.InBitmaps[i]->Name());
    EXPECT_EQ(read.InBitmaps[i]->Data(), written.InBitmaps[i]->Data());
  }
  ASSERT_EQ(read.Popups.size(), written.Popups.size());
  for (std::size_t p = 0; p < written.Popups.size(); ++p) {
    const TAVMenuPopup& w = *written.Popups[p];
    const TAVMenuPopup& r = *read.Popups[p];
    SCOPED_TRACE("popup " + std::to_string(p) + " " + w.Name);
    EXPECT_EQ(r.Name, NameReadBack(w.Name));
    EXPECT_EQ(r.IsSubmenu, w.IsSubmenu);
    EXPECT_EQ(IndexOf(read.InBitmaps, r.Icon), IndexOf(written.InBitmaps, w.Icon));
    ASSERT_EQ(r.Items.size(), w.Items.size());
    for (std::size_t i = 0; i < w.Items.size(); ++i) {
      const TAVMenuItemBase& wi = *w.Items[i];
      const TAVMenuItemBase& ri = *r.Items[i];
      SCOPED_TRACE("item " + std::to_string(i) + " " + wi.Name);
      EXPECT_EQ(ri.Name, NameReadBack(wi.Name));
      EXPECT_EQ(IndexOf(read.InBitmaps, ri.Icon), IndexOf(written.InBitmaps, wi.Icon));
      EXPECT_EQ(IndexOf(read.Popups, ri.Submenu), IndexOf(written.Popups, wi.Submenu));
      EXPECT_EQ(ItemPlace(read, ri.NextItem), ItemPlace(written, wi.NextItem));
      // Items whose submenu link was cut by the passes count as ordinary here; the generator gave
      // them no parameters or actions, so they are expected back with the defaults.
      const bool ordinary = wi.Submenu == nullptr && wi.Name != "-" && wi.Name != "|";
      if (const auto* wa = dynamic_cast<const TAMenuItem*>(&wi)) {
        const auto& ra = dynamic_cast<const TAMenuItem&>(ri);
        std::uint32_t given = 0;
        TActivityRecord record;
        if (ordinary) {
          // The reader reports type, layer and sublayer as given even if the model did not have
          // them. An item without any parameters therefore comes back with these three bits set
          // and, from the TYP=1 that is written for it, with type 1.
          given = wa->Given | ActivityBit(apTyp) | ActivityBit(apWarstwa) | ActivityBit(apPodwarstwa);
          record = wa->Record;
          if (!(wa->Given & ActivityBit(apTyp))) record.Typ = 1;
        }
        EXPECT_EQ(ra.Given, given);
        EXPECT_TRUE(ra.Record == record);
      } else {
        const auto& wv = dynamic_cast<const TVMenuItem&>(wi);
        const auto& rv = dynamic_cast<const TVMenuItem&>(ri);
        // The list is missing exactly for items that open a submenu. A separator has one, but it
        // is empty.
        ASSERT_EQ(rv.Actions != nullptr, wi.Submenu == nullptr);
        if (!rv.Actions) continue;
        const std::size_t count = ordinary ? wv.Actions->size() : 0;
        ASSERT_EQ(rv.Actions->size(), count);
        for (std::size_t a = 0; a < count; ++a) {
          EXPECT_EQ((*rv.Actions)[a]->Action, (*wv.Actions)[a]->Action);
          EXPECT_EQ((*rv.Actions)[a]->LayerKind, (*wv.Actions)[a]->LayerKind);
          EXPECT_EQ((*rv.Actions)[a]->Path, (*wv.Actions)[a]->Path);
        }
      }
    }
  }
}

TEST_F(MenuWriter, RandomModelsReadBackAsWritten) {
  ModelGenerator gen(20261214);
  // One generator runs through all the rounds, so a round cannot be repeated on its own without
  // drawing the ones before it.
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto menu = gen.Menu();
    Prepare(*menu, static_cast<std::uint32_t>(round));
    const std::int32_t margin = gen.Int(-5, 100);
    const std::int32_t sizeH = EffectiveButtonWidth(gen.Chance(50), gen.Int(-5, 300));
    const std::int32_t sizeV = EffectiveButtonWidth(gen.Chance(50), gen.Int(-5, 300));
    std::unique_ptr<TAVMenu> back;
    // Kind 1 is the TVMenu; the file has to be read by the class that wrote it.
    if (menu->Kind == 1) back = RoundTrip<TVMenu>(*menu, margin, sizeH, sizeV);
    else back = RoundTrip<TAMenu>(*menu, margin, sizeH, sizeV);
    ASSERT_EQ(back->ErrorCode, 0) << MenuErrorText(*back) << "\n" << MenuFileText(*menu, margin, sizeH, sizeV);
    EXPECT_EQ(back->Margin, margin);
    EXPECT_EQ(back->SizeH, sizeH);
    EXPECT_EQ(back->SizeV, sizeV);
    ExpectSameModel(*menu, *back);
    // The ASSERTs inside ExpectSameModel do not end this test, so it asks for failures itself,
    // prints the text of the first bad model and stops.
    if (HasFatalFailure() || HasNonfatalFailure()) {
      ADD_FAILURE() << MenuFileText(*menu, margin, sizeH, sizeV);
      break;
    }
  }
}

}  // namespace
