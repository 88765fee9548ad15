/*
 * Walks the catalogues listed in an ini section and checks which layers come out, in which order
 * and with which data. The fixture creates real layer files in scratch catalogues, writes baza.ini
 * to point at them, and Walk drives FirstHeader and NextHeader to the end, collecting names.
 * Result codes carry the control flow: kDBOk for an entry, kDBEnd when the walk finishes,
 * kDBNothing when no walk is running and kDBNoCatalogue when the section has no first catalogue.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "layer_fixture.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerenum.h"

namespace {

class LayerEnumTest : public LayerTest {
protected:
  // A catalogue folder under the scratch folder; its path ends in '/'.
  std::string Catalogue(const std::string& name) {
    std::filesystem::create_directories(PathOf(name));
    return PathOf(name) + "/";
  }
  // Returns void because ASSERT_NE can only be used in a void function; a failure leaves this
  // helper but not the calling test.
  void Line(const std::string& dir, const std::string& file, const std::string& description = "") {
    TMainWarstwaHeader h;
    h.Kind = 1;
    h.Slots = 12;
    h.Description = description;
    ASSERT_NE(TNewLinWarstwaFile::CreateNew(&base_, dir, h, file), nullptr);
  }
  void Text(const std::string& dir, const std::string& file) {
    TMainWarstwaHeader h;
    h.Kind = 0;
    h.Slots = 10;
    ASSERT_NE(TNewTextWarstwaFile::CreateNew(&base_, dir, h, file), nullptr);
  }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Every call rewrites the same baza.ini, so a test needing a second set-up finishes walking the
  // first TBaza before building the next.
  std::string Ini(const std::string& text) {
    WriteText(PathOf("baza.ini"), text);
    return PathOf("baza.ini");
  }
  // Every entry of the section: the layer name, or "<catalogue display
  // name>" for an empty catalogue's entry.
  static std::vector<std::string> Walk(TBaza& baza, const std::string& section,
                                       std::vector<TAllWarstwaHeader>* entries = nullptr) {
    std::vector<std::string> names;
    TAllWarstwaHeader e;
    int r = baza.FirstHeader(e, section);
    // The guard stops a walk that never ends: after 100 entries r is still kDBOk and the kDBEnd
    // check below fails.
    for (int guard = 0; r == kDBOk && guard < 100; ++guard) {
      names.push_back(e.File != nullptr ? e.Name : "<" + e.CatalogueName + ">");
      if (entries) entries->push_back(e);
      r = baza.NextHeader(e);
    }
    EXPECT_EQ(r, kDBEnd);
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(LayerEnumTest, EmptyCatalogueGivesOneEntryBeforeTheNextCatalogue) {
  const std::string a = Catalogue("a"), b = Catalogue("b");
  Line(b, "DROGI---.--l", "Drogi gminne");
  Text(b, "OPISY---.--t");
  WriteText(b + "baza.cnf", "12 L DROGI\n3 T OPISY\n");
  // Kat1 has a display name but no layers, Kat2 has layers but no display name, so one walk covers
  // both the placeholder entry and the fallback to the key name.
  TBaza baza(1, Ini("[Zestaw]\nKat1=" + a + "\nKat1Nazwa=Pusty\nKat2=" + b +
                    "\nKat2IdBazy=B7\nKat2ObjInterfKonf=obj.cfg\n"));
  std::vector<TAllWarstwaHeader> entries;
  EXPECT_EQ(Walk(baza, "Zestaw", &entries), (Names{"<Pusty>", "DROGI", "OPISY"}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(*entries[0].Directory, a);
  EXPECT_EQ(*entries[1].Directory, b);
  EXPECT_EQ(entries[1].Directory, entries[2].Directory);  // one shared text
  EXPECT_TRUE(baza.HasCatalogue(entries[1].Directory));
  EXPECT_FALSE(baza.HasCatalogue(&b));                    // by reference only
  EXPECT_EQ(entries[1].Kind, 1);
  EXPECT_EQ(entries[1].Slots, 12);
  EXPECT_EQ(entries[1].Description, "Drogi gminne");
  EXPECT_EQ(entries[1].LayerNumber, 12);
  EXPECT_EQ(entries[1].CatalogueName, "Kat2");            // no display name given
  EXPECT_EQ(entries[1].BaseId, "B7");
  EXPECT_EQ(entries[1].ObjInterfKonf, "obj.cfg");
  EXPECT_EQ(entries[2].Kind, 0);
  EXPECT_EQ(entries[2].LayerNumber, 3);
  EXPECT_EQ(entries[2].File->Kind(), 0);
  // The empty catalogue's entry has no file object, so three entries leave two files.
  EXPECT_EQ(baza.Files().size(), 2u);
  EXPECT_EQ(baza.GetLayerNumber(entries[1].Directory, "LDROGI"), 12);
}

TEST_F(LayerEnumTest, EmptyLastCatalogueEndsTheWalk) {
  const std::string a = Catalogue("a"), b = Catalogue("b");
  Line(a, "DROGI---.--l");
  TBaza baza(1, Ini("[S]\nKat1=" + a + "\nKat2=" + b + "\n"));
  EXPECT_EQ(Walk(baza, "S"), (Names{"DROGI", "<Kat2>"}));
  TAllWarstwaHeader e;
  // The end was already reported once as kDBEnd; asking again gives a different code.
  EXPECT_EQ(baza.NextHeader(e), kDBNothing);  // the walk is over
}

TEST_F(LayerEnumTest, MasksInOrderAndAFileMatchedTwiceListedTwice) {
  const std::string a = Catalogue("a");
  Line(a, "ABC-----.--l");
  Line(a, "XYZ-----.--l");
  Text(a, "ABD-----.--t");
  // The directory without its separator gets one; masks ignore letter case.
  TBaza baza(1, Ini("[S]\nKat1=" + a.substr(0, a.size() - 1) +
                    "\nKat1Wzr1=x*.*\nKat1Wzr2=ab?-----.--L\n"));
  // Results follow mask order, not name order: x*.* finds XYZ first, then ab?-----.--L finds ABC.
  // ABD fits the name part of the second mask but ends in .--t.
  EXPECT_EQ(Walk(baza, "S"), (Names{"XYZ", "ABC"}));
  // ABC* lists ABC, then *.--l lists ABC again and XYZ. Were Wzr4 reached, XYZ would come out
  // twice.
  TBaza twice(1, Ini("[S]\nKat1=" + a + "\nKat1Wzr1=ABC*\nKat1Wzr2=*.--l\nKat1Wzr4=XYZ*\n"));
  // Masks are consecutive: Wzr4 is not reached without Wzr3.
  EXPECT_EQ(Walk(twice, "S"), (Names{"ABC", "ABC", "XYZ"}));
}

TEST_F(LayerEnumTest, OtherNamesAndUnreadableFilesArePassedOver) {
  const std::string a = Catalogue("a");
  Line(a, "DROGI---.--l");
  Line(a, "ZLA-----.--l");
  // A valid layer file by content, so only its ending keeps it out of the walk.
  std::filesystem::copy_file(a + "DROGI---.--l", a + "ROADS---.--x");
  // A damaged magic goes to the reader of the previous format, which has
  // nothing to read here: the file is passed over.
  Bytes bytes = ReadBytes(a + "ZLA-----.--l");
  bytes[1] = 'X';
  WriteBytes(a + "ZLA-----.--l", bytes);
  // Two bytes are fewer than the four-byte magic; the next file is empty, and the folder after it
  // merely bears a layer file's name.
  WriteText(a + "KROTKI--.--t", "TV");
  WriteText(a + "PUSTY---.--l", "");
  std::filesystem::create_directories(a + "KATALOG.--l");
  TBaza baza(1, Ini("[S]\nKat1=" + a + "\n"));
  EXPECT_EQ(Walk(baza, "S"), (Names{"DROGI"}));
}

TEST_F(LayerEnumTest, SectionWithoutFirstCatalogueAndCatalogueWithoutValue) {
  const std::string a = Catalogue("a");
  TBaza baza(1, Ini("[S]\nKat2=" + a + "\n[T]\nKat1=" + a + "\nKat2=\n"));
  TAllWarstwaHeader e;
  EXPECT_EQ(baza.FirstHeader(e, "S"), kDBNoCatalogue);
  EXPECT_EQ(baza.FirstHeader(e, "brak"), kDBNoCatalogue);
  // A FirstHeader that failed leaves no walk behind to continue.
  EXPECT_EQ(baza.NextHeader(e), kDBNothing);
  try {
    // Kat1 is usable but empty, yet the error for the valueless Kat2 already comes out of
    // FirstHeader, and its text names the offending key.
    baza.FirstHeader(e, "T");
    ADD_FAILURE() << "no exception";
  } catch (const EDBError& err) {
    EXPECT_EQ(err.Message(), "Błędna pozycja w pliku '" + PathOf("baza.ini") + "': Kat2");
  }
}

TEST_F(LayerEnumTest, NewWalkDropsTheRunningOneAndKeepsEarlierObjects) {
  const std::string a = Catalogue("a");
  Line(a, "A-------.--l");
  Line(a, "B-------.--l");
  TBaza baza(1, Ini("[S]\nKat1=" + a + "\n"));
  TAllWarstwaHeader first;
  ASSERT_EQ(baza.FirstHeader(first, "S"), kDBOk);
  // Walk calls FirstHeader again while the first walk still has B ahead of it; the new walk starts
  // over at A.
  EXPECT_EQ(Walk(baza, "S"), (Names{"A", "B"}));
  // The object of the dropped walk is still usable.
  std::uint8_t mode = kOpenRead;
  EXPECT_EQ(first.File->Open(mode), kDBOk);
  EXPECT_EQ(first.File->Close(), kDBOk);
  // The new walk has its own directory text, so the pointer from the dropped walk is no longer
  // recognised, even though the path is the same.
  EXPECT_FALSE(baza.HasCatalogue(first.Directory));
  baza.RemoveFile(baza.Files().front());
  // Only the second walk's A and B were in the list. Had the dropped walk's object stayed there
  // too, two would remain after the removal.
  EXPECT_EQ(baza.Files().size(), 1u);
}

}  // namespace
