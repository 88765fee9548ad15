// The multi-layer file between scratch databases: what each export type
// writes, the modification protocol end to end (export "do modyfikacji",
// import stamped by the pseudo-user 65534, edits under another user, export
// "modyfikujący", import archiving the removed and adding the new, or
// showing them for review), the errors and warnings of the import's
// pre-pass, the user given back after a failure, and the removed elements
// the import cannot archive (warnings; they stay).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "exchange/multilayer/eidescr.h"
#include "exchange/multilayer/multiexporter.h"
#include "exchange/multilayer/multiimporter.h"
#include "exchange/multilayer/multilayer_fixture.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "foundation/errors.h"
#include "foundation/geometry/clip.h"
#include "layers/store/layerquery.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace multilayer_test {

using multilayer_fixture::Linear;
using multilayer_fixture::ReadFile;
using multilayer_fixture::Text;
using multilayer_fixture::TScratchDatabase;
using multilayer_fixture::WriteFile;

// Runs the multi-layer exporter and importer against scratch databases and checks both the text
// they exchange and the records left in the layer files. Descriptions come from Describe, and an
// export returns its file's bytes as a string, so one test can feed the output of one database
// straight into another. An import's outcome is copied into a plain struct, which outlives the
// importer and the scripted responder. A running file counter keeps the inputs, outputs and
// reports of one test apart, and the shared recording UI must not be left open after a run.
struct ImportOutcome {
  bool result = true;
  int errors = 0;
  int warnings = 0;
  std::int64_t added = 0;
  std::int64_t archived = 0;
  std::string report;  // empty when the report file was deleted
  // The message boxes raised during the import, with their text, caption and flags; empty when the
  // import asked nothing.
  std::vector<platform::TShownModal> shown;
};

class MultiLayerTest : public ::testing::Test {
 protected:
  // Runs before every test of the fixture, so a default lock wait set elsewhere in the same
  // process does not carry over.
  void SetUp() override { SetDefaultLayerLockWait(nullptr); }

  // The description is built over raw pointers into Db's layer tree, so Db has to outlive it; the
  // tests declare the database first for that reason. The check of the result is not fatal: after
  // a failure the test goes on with whatever Create returned.
  std::unique_ptr<TEIDescr> Describe(TScratchDatabase& Db, const std::string& Line) {
    int result = -1;
    auto d = TEIDescr::Create(Line, Db.Catalogues(), result, true);
    EXPECT_EQ(result, kDescrFound) << Line;
    return d;
  }

  // Goes through a real file and returns its bytes unconverted, line ends included. An exception
  // from the exporter passes straight to the caller, and the check of the UI is then skipped.
  std::string Export(const std::vector<TEIDescr*>& D, int Type, std::uint32_t Date = 0) {
    const std::string path = scratch_ / ("eksport" + std::to_string(++files_) + ".txt");
    // The null pointer stands where an area would go, so exports made here are not limited to one;
    // AreaDocumentsAndAFailedWrite builds its own exporter to pass an area.
    TMultiLayerExporter exporter(D, nullptr, false, path, 2, Type, Date, &docs_, ui_);
    exporter.Export();
    EXPECT_FALSE(ui_.open);
    return ReadFile(path);
  }

  // Imports Text; Answers are given to the questions in their order.
  ImportOutcome Import(const std::vector<TEIDescr*>& D, const std::string& Text, int Type,
                       std::vector<int> Answers = {}, bool Skip = false, bool View = false) {
    // The counter is raised here and only read on the next line, so the input and its report share
    // a number: from 0 the pair is import1.txt and WarImp1. Swapping the two lines would break the
    // pairing.
    const std::string in = scratch_ / ("import" + std::to_string(++files_) + ".txt");
    const std::string report = scratch_ / ("WarImp" + std::to_string(files_));
    WriteFile(in, Text);
    // Whatever the responder reports through this callback becomes a test failure, so a mismatch
    // between the script and the import does not pass unnoticed.
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    // The answers must be queued before Import runs, because the questions come up while it is
    // running.
    for (int a : Answers) responder.AnswerMessageBox(a);
    // The last flag leaves documents out of the import; the test with documents passes true there
    // and builds the importer itself.
    TMultiLayerImporter importer(D, in, report, Skip, false, 3, 100, Type, View, nullptr, &docs_, false, ui_);
    ImportOutcome o;
    // If this throws, no outcome is returned at all; UserIsGivenBackWhenTheImportFails relies on
    // the exception coming through.
    o.result = importer.Import();
    o.errors = importer.ErrorCount();
    o.warnings = importer.WarningCount();
    o.added = importer.Added();
    o.archived = importer.Archived();
    // The report is written in code page 1250, while the expected texts in the tests are UTF-8. A
    // deleted report cannot be opened, and ReadFile then gives an empty string.
    o.report = platform::Cp1250ToUtf8(ReadFile(report));
    o.shown = responder.Shown();
    EXPECT_FALSE(ui_.open);
    return o;
  }

  // The live records' first points, sorted, as "x,y" texts.
  static std::vector<std::string> Points(TScratchDatabase& Db, TWarstwa& L) {
    std::vector<std::string> list;
    // Coordinates are cut to whole numbers and the sublayer follows a slash: a line from (1, 2) in
    // sublayer 0 becomes "1,2/0". Points that differ only after the decimal point would look the
    // same here.
    for (const ObjectSaveRecord& r : Db.Live(L))
      list.push_back(std::to_string(static_cast<int>(r.GetDouble(kRecP1X))) + "," +
                     std::to_string(static_cast<int>(r.GetDouble(kRecP1Y))) + "/" + std::to_string(r.GetSublayer()));
    // Sorting makes two databases comparable even when their files hold the records in a different
    // order. The order is that of text, so "100,100/0" comes before "50,50/0".
    std::sort(list.begin(), list.end());
    return list;
  }

  // Splits only at CR LF and drops the line ends. Empty lines are kept, so indexes and counts
  // match the file's own lines.
  static std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < Text.size()) {
      const std::size_t end = Text.find("\r\n", from);
      // A tail without a line end is dropped: "a\r\nb" gives only "a". An exporter that forgot its
      // last line end would therefore show up as a missing line.
      if (end == std::string::npos) break;
      lines.push_back(Text.substr(from, end - from));
      from = end + 2;
    }
    return lines;
  }

  // Declared first and so destroyed last among the members; the databases are locals of the test
  // bodies and are gone before it.
  ScratchFolder scratch_;
  RecordingUi ui_;
  // Links document identifiers in records with their text references; AreaDocumentsAndAFailedWrite
  // uses its entry for identifier 5.
  TableOperats docs_;
  // Starts at 0 for every test, since the framework builds a new fixture object each time.
  // PrePassTable also numbers its database folders with it.
  int files_ = 0;
};

TEST_F(MultiLayerTest, ExportTypesWriteTheirHeaderCodesAndPrefixes) {
  TScratchDatabase owner(scratch_ / "wlasciciel", 7);
  owner.Add(owner.Drogi(), Linear(0, 1, 2, 3, 4, 0, 0));
  owner.Add(owner.Drogi(), Linear(1, 10, 10, 20, 20, 5, 1));
  owner.Add(owner.Drogi(), Linear(0, 50, 50, 60, 60, 0, 2));  // sublayer 2, not exported below
  owner.Add(owner.Opisy(), Text(5, 6, "Ala"));
  // The second pair renames and renumbers for the file: the layer is written as D2, its sublayer 0
  // as 4 and its sublayer 1 as 0. Sublayer 2 is not listed and stays out.
  auto drogi = Describe(owner, "l DROGI (0,1) D2 (4,0)");
  auto opisy = Describe(owner, "t OPISY");

  const std::vector<std::string> basic = Lines(Export({drogi.get(), opisy.get()}, kExchangeBasic));
  // The eight lines are the opening "****", then for D2 a layer line, two elements and "**", and
  // for OPISY a layer line, one text and "**". The count also proves that the element of sublayer
  // 2 is absent.
  ASSERT_EQ(basic.size(), 8u);
  EXPECT_EQ(basic[0], "****");
  EXPECT_EQ(basic[1], "D2 23");
  EXPECT_EQ(basic[2],
            "4   20              1.00              2.00              3.00              4.00       0  0.0000 _");
  EXPECT_EQ(basic[3].substr(0, 7), "0   21 ");  // the arc of sublayer 1 as number 0
  EXPECT_EQ(basic[4], "**");
  EXPECT_EQ(basic[5], "OPISY 121");
  EXPECT_EQ(basic[6].substr(0, 7), "0 5.00 ");
  EXPECT_EQ(basic[7], "**");

  const std::vector<std::string> forModify = Lines(Export({drogi.get()}, kExchangeForModify));
  ASSERT_GE(forModify.size(), 2u);
  EXPECT_EQ(forModify[0], "mtTypExportu=1");
  EXPECT_EQ(forModify[1], "****");

  // Nothing was imported for modification: a modifying export takes every
  // current element changed by a user other than 65534, as "1 ".
  const std::vector<std::string> modifying = Lines(Export({drogi.get()}, kExchangeModifying));
  // Type line, "****", layer line, two elements and "**". The element prefix is now two numbers,
  // the mark 1 and then the file's sublayer number 4.
  ASSERT_EQ(modifying.size(), 6u);
  EXPECT_EQ(modifying[0], "mtTypExportu=2");
  EXPECT_EQ(modifying[2], "D2 151");
  EXPECT_EQ(modifying[3].substr(0, 4), "1 4 ");

  // The state on a date: nothing before the elements were made, all of
  // them at the end of time; no type line.
  EXPECT_EQ(Export({drogi.get()}, kExchangeOnDate, 1), "****\r\nD2 23\r\n**\r\n");
  // Five lines are "****", the layer line, both elements and "**"; a type line would make it six.
  EXPECT_EQ(Lines(Export({drogi.get()}, kExchangeOnDate, 0xFFFFFFFFu)).size(), 5u);

  // Only the three-dimensional sublayer: code 22, lines with Z.
  auto z = Describe(owner, "l DROGI (2)");
  const std::vector<std::string> threeD = Lines(Export({z.get()}, kExchangeBasic));
  ASSERT_EQ(threeD.size(), 4u);
  EXPECT_EQ(threeD[1], "DROGI 22");
  EXPECT_EQ(threeD[2].substr(0, 8), "2   20  ");
}

// One modification file, made by the contractor, is read four times: as the wrong type, properly,
// a second time, and for review. The order matters: the wrong read must leave the owner's layers
// untouched for the proper one, and the repeat needs the old elements to be archived already.
TEST_F(MultiLayerTest, ModificationProtocolEndToEnd) {
  TScratchDatabase owner(scratch_ / "wlasciciel", 7);
  TScratchDatabase contractor(scratch_ / "wykonawca", 9);
  owner.Add(owner.Drogi(), Linear(0, 100, 100, 110, 100, 0, 0));
  owner.Add(owner.Drogi(), Linear(0, 200, 200, 210, 200, 0, 0));
  owner.Add(owner.Drogi(), Linear(2, 300, 300, 0, 0, 4, 1));
  owner.Add(owner.Opisy(), Text(400, 400, "Ala", 0));
  auto ownerDrogi = Describe(owner, "l DROGI (0,1)");
  auto ownerOpisy = Describe(owner, "t OPISY");
  const std::string forModify = Export({ownerDrogi.get(), ownerOpisy.get()}, kExchangeForModify);

  // The contractor's import into empty layers: everything stamped 65534.
  auto drogi = Describe(contractor, "l DROGI (0,1)");
  auto opisy = Describe(contractor, "t OPISY");
  ImportOutcome in = Import({drogi.get(), opisy.get()}, forModify, kExchangeForModify);
  EXPECT_TRUE(in.result);
  EXPECT_EQ(in.added, 4);
  EXPECT_TRUE(in.shown.empty());
  EXPECT_TRUE(in.report.empty());
  // The contractor's own user has to be back by now. Edits stamped 65534 would look like untouched
  // imports, and the modifying export below would not pick them up.
  EXPECT_EQ(contractor.Base().UserNumber(), 9);
  for (TWarstwa* layer : {&contractor.Drogi(), &contractor.Opisy()})
    for (const ObjectSaveRecord& r : contractor.Live(*layer)) {
      const TUserIDs ids = contractor.UsersOf(*layer, r.GetIndex());
      EXPECT_EQ(ids.Creator, kModificationUser);
      EXPECT_EQ(ids.Modifier, kModificationUser);
    }
  EXPECT_EQ(Points(contractor, contractor.Drogi()), Points(owner, owner.Drogi()));

  // Untouched layers: only their layer and end lines.
  EXPECT_EQ(Export({drogi.get(), opisy.get()}, kExchangeModifying),
            "mtTypExportu=2\r\n****\r\nDROGI 151\r\n**\r\nOPISY 249\r\n**\r\n");

  // The contractor's edits under user 9: one line added, one moved, one
  // removed; the text stays.
  const std::vector<ObjectSaveRecord> live = contractor.Live(contractor.Drogi());
  // Record numbers are looked up by the first X instead of being assumed from the order of import.
  // Comparing doubles exactly works because whole numbers survive the file's decimal text
  // unchanged.
  std::int64_t moved = 0, removed = 0;
  for (const ObjectSaveRecord& r : live) {
    if (r.GetDouble(kRecP1X) == 100) moved = r.GetIndex();
    if (r.GetDouble(kRecP1X) == 200) removed = r.GetIndex();
  }
  contractor.Add(contractor.Drogi(), Linear(0, 500, 500, 510, 500, 0, 1));
  // The record is overwritten in place, not archived by hand, so the exporter has to find the
  // earlier version itself; it is one of the two "0 0 " lines counted below.
  contractor.Rewrite(contractor.Drogi(), moved, Linear(0, 150, 100, 160, 100, 0, 0));
  contractor.Archive(contractor.Drogi(), removed);

  const std::string modifying = Export({drogi.get(), opisy.get()}, kExchangeModifying);
  const std::vector<std::string> lines = Lines(modifying);
  // The first number of an element line is the mark, the second its sublayer. Both old elements
  // lie in sublayer 0, so "0 0 " catches them; the new ones lie in sublayers 0 and 1, so only
  // their mark is compared. Layer, type and end lines begin with other characters.
  int marked0 = 0, marked1 = 0;
  for (const std::string& l : lines) {
    if (l.starts_with("0 0 ")) ++marked0;
    if (l.starts_with("1 ")) ++marked1;
  }
  EXPECT_EQ(marked0, 2);  // the old version of the moved line, the removed line
  EXPECT_EQ(marked1, 2);  // the new version, the added line
  EXPECT_EQ(lines[lines.size() - 2], "OPISY 249");

  // Read as a basic import it is refused.
  ImportOutcome wrong = Import({ownerDrogi.get(), ownerOpisy.get()}, modifying, kExchangeBasic, {platform::IDNO});
  // The result does not mean that the import succeeded: it is true here despite the error, after
  // No to showing the report, and false further down after Yes.
  EXPECT_TRUE(wrong.result);
  EXPECT_EQ(wrong.errors, 1);
  EXPECT_EQ(wrong.added, 0);
  EXPECT_EQ(wrong.report, "Wskazany plik nie może być zaimportowany dla podanego rodzaju importu\r\n");
  ASSERT_EQ(wrong.shown.size(), 1u);
  EXPECT_EQ(wrong.shown[0].text, kAskReportAfterErrors);
  EXPECT_EQ(wrong.shown[0].caption, kAskReportAfterErrorsCaption);

  // The owner's modifying import: the old versions archived, the new added.
  ImportOutcome back = Import({ownerDrogi.get(), ownerOpisy.get()}, modifying, kExchangeModifying);
  EXPECT_TRUE(back.result);
  EXPECT_EQ(back.errors, 0);
  EXPECT_EQ(back.warnings, 0);
  EXPECT_EQ(back.archived, 2);
  EXPECT_EQ(back.added, 2);
  EXPECT_TRUE(back.report.empty());
  // The owner began with first points 100, 200 and 300 and now holds 150, 300 and 500: two
  // archived, two added, the circle untouched.
  EXPECT_EQ(Points(owner, owner.Drogi()), Points(contractor, contractor.Drogi()));
  // Both the moved and the removed line belonged to sublayer 0, so its header counts the two
  // archived elements.
  EXPECT_EQ(owner.Header(owner.Drogi(), 0).Archived, 2);

  // The same file again: the removed elements are gone already; the import
  // goes on, tells it in the report and asks whether to show it.
  ImportOutcome again =
      Import({ownerDrogi.get(), ownerOpisy.get()}, modifying, kExchangeModifying, {platform::IDYES});
  EXPECT_FALSE(again.result);
  EXPECT_EQ(again.errors, 0);
  EXPECT_EQ(again.warnings, 2);
  EXPECT_EQ(again.archived, 0);
  const std::vector<std::string> warnings = Lines(again.report);
  ASSERT_EQ(warnings.size(), 2u);
  // Only the beginning is compared, because the warning goes on with the rest of the element's
  // line from the file.
  EXPECT_TRUE(warnings[0].starts_with("Usuwany element nie został znaleziony w warstwie DROGI i pozostaje w niej, "
                                      "linia: 0 0 "))
      << warnings[0];
  ASSERT_EQ(again.shown.size(), 1u);
  EXPECT_EQ(again.shown[0].text, kAskReportAfterWarnings);
  EXPECT_EQ(again.shown[0].caption, kAskReportAfterWarningsCaption);

  // For review, into empty layers: everything added, the removed lines in
  // line style 10.
  TScratchDatabase review(scratch_ / "przeglad", 7);
  auto reviewDrogi = Describe(review, "l DROGI (0,1)");
  // With the last argument true the removed elements are stored too, instead of being searched for
  // in the layer; this lets the import run on an empty database.
  ImportOutcome shown = Import({reviewDrogi.get()}, modifying, kExchangeModifying, {platform::IDNO}, false, true);
  // Two lines marked 0 and two marked 1, all stored as live records.
  EXPECT_EQ(shown.added, 4);
  EXPECT_EQ(shown.warnings, 1);  // OPISY is not described
  int style10 = 0;
  for (const ObjectSaveRecord& r : review.Live(review.Drogi())) style10 += r.GetStyleNumber() == 10 ? 1 : 0;
  EXPECT_EQ(style10, 2);
}

// The file is written by hand with the same place and size for both texts, so mark, sublayer and
// content are all that differ. No answers are queued, since neither errors nor warnings are
// expected.
TEST_F(MultiLayerTest, ReviewUnderlinesRemovedTexts) {
  TScratchDatabase db(scratch_ / "baza", 7);
  auto opisy = Describe(db, "t OPISY");
  const std::string file =
      "mtTypExportu=2\r\n****\r\nOPISY 249\r\n"
      "0 0 10.00 20.00 2.50 0.00    5 \"Stary\" _\r\n"
      "1 1 10.00 20.00 2.50 0.00    5 \"Nowy\" _\r\n**\r\n";
  ImportOutcome o = Import({opisy.get()}, file, kExchangeModifying, {}, false, true);
  EXPECT_EQ(o.errors, 0) << o.report;
  const std::vector<ObjectSaveRecord> live = db.Live(db.Opisy());
  ASSERT_EQ(live.size(), 2u);
  // Live keeps file order, so index 0 is the text marked 0. Its own flags 5 must survive beside
  // the added underline, and it must be a live record, not an archived one.
  EXPECT_EQ(live[0].GetTextFlags(), 5 | kTextFlagUnderline);
  EXPECT_EQ(live[0].GetFlags() & kRecArchived, 0);
  EXPECT_EQ(live[1].GetTextFlags(), 5);
  EXPECT_EQ(live[1].GetSublayer(), 1);
}

// One row of the table. A row with errors expects no stored points, since an error in the pre-pass
// keeps the whole file out; a row with only warnings may still store the rest.
struct PrePassCase {
  const char* name;
  const char* descr;
  int type;
  std::string file;
  int errors;
  int warnings;
  std::string report;  // the report's first line
  std::vector<std::string> points;  // DROGI's live records afterwards
};

TEST_F(MultiLayerTest, PrePassTable) {
  // The text starts at the element's code, so the rows put the leading numbers before it: "0 " for
  // a sublayer, "1 0 " for a mark and a sublayer. Code 13 has no sublayer number and takes the
  // text as it is. Its first point gives "1,2/0" when stored in sublayer 0.
  const std::string line = "    20              1.00              2.00              3.00              4.00";
  // In the row with "(1,0) D (5,5)" the sublayers 1 and 0 both answer to number 5 in the file. The
  // element is expected in sublayer 0 although 1 is listed first, so the number decides and not
  // the order in the description.
  const PrePassCase cases[] = {
      {"type line in capitals", "l DROGI", 2, "MTTYPEXPORTU=2\r\n****\r\nDROGI 151\r\n1 0 " + line + "\r\n**\r\n", 0,
       0, "", {"1,2/0"}},
      {"type line that does not convert", "l DROGI", 0, "mtTypExportu=x\r\n****\r\nDROGI 23\r\n0 " + line + "\r\n**\r\n",
       0, 0, "", {"1,2/0"}},
      {"code 150 in type 2 is 22 (lines with Z)", "l DROGI (2)", 2,
       "mtTypExportu=2\r\n****\r\nDROGI 150\r\n1 2    20 1.00 2.00 7.5 3.00 4.00 8.5\r\n**\r\n", 0, 0, "", {"1,2/2"}},
      {"old code 13 into sublayer 0", "l DROGI (1)", 0, "****\r\nDROGI 13\r\n" + line + "\r\n**\r\n", 0, 1,
       "Podwarstwa: DROGI(0) znajduje się w importowanym pliku, ale nie została zaimportowana", {}},
      {"old code 13 into sublayer 0, mapped", "l DROGI", 0, "****\r\nDROGI 13\r\n" + line + "\r\n**\r\n", 0, 0, "",
       {"1,2/0"}},
      {"kind bits 3", "l DROGI", 0, "****\r\nDROGI 23\r\n0    23 1 2 3 4\r\n**\r\n", 1, 0,
       "Niepoprawny typ elementu liniowego w linii: 0    23 1 2 3 4", {}},
      {"two sublayers mapped to one number: the lower takes it", "l DROGI (1,0) D (5,5)", 0,
       "****\r\nD 23\r\n5 " + line + "\r\n**\r\n", 0, 0, "", {"1,2/0"}},
      {"a layer code outside the list", "l DROGI", 0, "****\r\nDROGI 24\r\n0 " + line + "\r\n**\r\n", 1, 0,
       "Błędny sposób importu warstwy (dozwolony: 12, 13, 22, 23, 111, 121) w linii: DROGI 24", {}},
      {"a layer line without a code", "l DROGI", 0, "****\r\nDROGI\r\n0 " + line + "\r\n**\r\n", 1, 0,
       "Błędny format linii: DROGI", {}},
      {"an undescribed layer", "l DROGI", 0,
       "****\r\nINNA 23\r\n0 " + line + "\r\n**\r\nDROGI 23\r\n0 " + line + "\r\n**\r\n", 0, 1,
       "Warstwa: INNA znajduje się w importowanym pliku, ale nie została zaimportowana ponieważ nie została "
       "wymieniona w pliku z opisem warstw",
       {"1,2/0"}},
      {"a line without an archive mark", "l DROGI", 2, "mtTypExportu=2\r\n****\r\nDROGI 151\r\n\r\n. .\r\n**\r\n", 1,
       0, "Błędny format linii: . .", {}},
      {"a two-dimensional line into a sublayer demanding Z", "l DROGI (2)", 0,
       "****\r\nDROGI 23\r\n2 " + line + "\r\n**\r\n", 1, 0,
       "Dla importowanej podwarstwy wymagane są współrzędne XYZ. Linia: 2 " + line, {}},
  };
  // Each of the 150 lines is faulty, well past the limit, so the check has to stop early and not
  // merely reach the end of the file.
  std::string many = "****\r\nDROGI 23\r\n";
  for (int i = 0; i < 150; ++i) many += "0 x\r\n";
  many += "**\r\n";
  // The fixed rows are copied into a vector so that the row with the generated text can join them.
  std::vector<PrePassCase> all(std::begin(cases), std::end(cases));
  // More than 100 errors end the check: 101 lines and "Zbyt dużo błędów".
  all.push_back({"more than 100 errors", "l DROGI", 0, many, 102, 0, "Błędny format linii: 0 x", {}});
  for (const PrePassCase& c : all) {
    SCOPED_TRACE(c.name);
    // A fresh database for every row, so that the points compared are those of this row alone.
    // Import raises the same counter, so the folder numbers have gaps: baza1, then import2.txt,
    // then baza3.
    TScratchDatabase db(scratch_ / ("baza" + std::to_string(++files_)), 7);
    auto d = Describe(db, c.descr);
    std::vector<int> answers;
    // The question about the report comes only when there is an error or a warning, so a row
    // without either queues no answer.
    if (c.errors + c.warnings > 0) answers.push_back(platform::IDNO);
    ImportOutcome o = Import({d.get()}, c.file, c.type, answers);
    EXPECT_EQ(o.errors, c.errors);
    EXPECT_EQ(o.warnings, c.warnings);
    const std::vector<std::string> report = Lines(o.report);
    // A row without a report gives no lines, and taking the first element of an empty vector would
    // be undefined.
    EXPECT_EQ(report.empty() ? std::string() : report[0], c.report);
    EXPECT_EQ(Points(db, db.Drogi()), c.points);
    if (c.errors > 100) {
      ASSERT_EQ(report.size(), 102u);
      EXPECT_EQ(report.back(), "Zbyt dużo błędów");
    }
  }
}

TEST_F(MultiLayerTest, NonEmptyLayerForModificationAsksFirst) {
  TScratchDatabase db(scratch_ / "baza", 9);
  db.Add(db.Drogi(), Linear(0, 1, 1, 2, 2));
  auto d = Describe(db, "l DROGI");
  const std::string file = "mtTypExportu=1\r\n****\r\nDROGI 23\r\n0     20 5 5 6 6\r\n**\r\n";
  // The refusal comes first because it must change nothing; the same file and database then serve
  // the accepted import.
  ImportOutcome no = Import({d.get()}, file, kExchangeForModify, {platform::IDNO});
  EXPECT_TRUE(no.result);
  EXPECT_EQ(no.added, 0);
  ASSERT_EQ(no.shown.size(), 1u);
  EXPECT_TRUE(no.shown[0].text.starts_with("Warstwa: DROGI nie jest pusta. W przypadku importu w celach modyfikacji"));
  // The second button is the default, so pressing Enter without reading refuses the import.
  EXPECT_EQ(no.shown[0].flags, platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
  EXPECT_EQ(db.Base().UserNumber(), 9);
  ImportOutcome yes = Import({d.get()}, file, kExchangeForModify, {platform::IDYES});
  // One element is added even though the layer already held one, and the database's own user is
  // back after this path as well as after the refusal.
  EXPECT_EQ(yes.added, 1);
  EXPECT_EQ(db.Base().UserNumber(), 9);
}

TEST_F(MultiLayerTest, UserIsGivenBackWhenTheImportFails) {
  TScratchDatabase db(scratch_ / "baza", 9);
  auto d = Describe(db, "l DROGI");
  std::string file = "mtTypExportu=1\r\n****\r\nDROGI 23\r\n";
  // Forty elements give the import enough to write that the fault strikes while the stamping user
  // is still changed.
  for (int i = 0; i < 40; ++i) file += "0     20 " + std::to_string(i) + " 5 6 6\r\n";
  file += "**\r\n";
  std::string message;
  {
    // The fault is limited to this block; the record added after it must be written normally.
    platform::FaultScope fault({platform::FaultOp::Write, 10, false, "DROGI"});
    try {
      Import({d.get()}, file, kExchangeForModify);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      message = e.Message();
    }
    // Shows that the exception came from the planned fault and not from some other error in the
    // file or the setup.
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_EQ(db.Base().UserNumber(), 9);
  EXPECT_NE(message.find("Import przerwany w linii"), std::string::npos) << message;
  // Asking the base for its user is not enough: a real record proves that the layer file can be
  // opened and written again and that the stamp is 9.
  const std::int64_t after = db.Add(db.Drogi(), Linear(0, 90, 90, 91, 91));
  EXPECT_EQ(db.UsersOf(db.Drogi(), after).Creator, 9);
}

// An area limits every type; the document of each element travels as its
// reference and comes back, added to the other base, when documents are
// taken; a failed write leaves no file.
TEST_F(MultiLayerTest, AreaDocumentsAndAFailedWrite) {
  TScratchDatabase owner(scratch_ / "wlasciciel", 7);
  ObjectSaveRecord inside = Linear(0, 10, 10, 20, 20);
  inside.SetIdentifier(5);  // "2#P_10"
  owner.Add(owner.Drogi(), inside);
  owner.Add(owner.Drogi(), Linear(0, 500, 500, 600, 600));
  auto d = Describe(owner, "l DROGI (0)");
  // The first line lies wholly inside this square and the second, from 500 to 600, wholly outside,
  // so one element is expected among the four lines.
  const TRectClip area(0, 0, 100, 100);
  const std::string path = scratch_ / "obszar.txt";
  TMultiLayerExporter(std::vector<TEIDescr*>{d.get()}, &area, false, path, 2, kExchangeBasic, 0, &docs_, ui_)
      .Export();
  const std::vector<std::string> lines = Lines(ReadFile(path));
  ASSERT_EQ(lines.size(), 4u);
  // The reference takes the place of the "_" that ends the line of an element without a document.
  EXPECT_TRUE(lines[2].ends_with(" 2#P_10")) << lines[2];

  TScratchDatabase other(scratch_ / "inna", 7);
  auto o = Describe(other, "l DROGI (0)");
  const std::string in = scratch_ / "z_operatami.txt";
  WriteFile(in, ReadFile(path));
  TableOperats otherDocs;
  // With the table emptied the reference is unknown to the other base, so the import has to add
  // the document instead of finding it.
  otherDocs.refs.clear();
  TMultiLayerImporter importer({o.get()}, in, scratch_ / "WarImp", false, false, 3, 100, kExchangeBasic, false, nullptr,
                               &otherDocs, true, ui_);
  EXPECT_TRUE(importer.Import());
  const std::vector<ObjectSaveRecord> live = other.Live(other.Drogi());
  ASSERT_EQ(live.size(), 1u);
  // Identifiers belong to one base: 5 in the owner's becomes 100 here, and only the reference text
  // is the same on both sides.
  EXPECT_EQ(live[0].GetIdentifier(), 100u);  // the other base's new document
  EXPECT_EQ(otherDocs.refs[100], "2#P_10");

  {
    // Set before the exporter is made, and aimed by name at this one output file.
    platform::FaultScope fault({platform::FaultOp::Write, 1, true, "nieudany"});
    const std::string failed = scratch_ / "nieudany.txt";
    TMultiLayerExporter exporter(std::vector<TEIDescr*>{d.get()}, nullptr, false, failed, 2, kExchangeBasic, 0, &docs_,
                                 ui_);
    EXPECT_THROW(exporter.Export(), Exception);
    EXPECT_FALSE(std::filesystem::exists(failed));
  }
  // The exporters and the importer of this test are built directly, without the helpers that check
  // this, so it is checked here, after the failed export too.
  EXPECT_FALSE(ui_.open);
}

}  // namespace multilayer_test
