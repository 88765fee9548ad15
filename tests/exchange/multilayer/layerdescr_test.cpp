// Layer descriptors from the lines of a layers-description file, against a
// scratch database whose catalogue "kat" holds the line layer DROGI (three
// sublayers) and the text layer OPISY: the layer found, its name in the
// file and the number of each sublayer there, and the results that tell the
// caller to go on or stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "exchange/multilayer/eidescr.h"
#include "exchange/multilayer/multilayer_fixture.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace layerdescr_test {

using multilayer_fixture::TScratchDatabase;

struct DescrCase {
  const char* line;
  int result;
  const char* layer;       // the layer found ("" none)
  const char* nameInFile;
  std::vector<int> map;
};

TEST(LayerDescrTest, LinesAgainstTheCatalogue) {
  ScratchFolder scratch;
  TScratchDatabase db(scratch.Path(), 7);
  const DescrCase cases[] = {
      {"l DROGI", kDescrFound, "DROGI", "DROGI", {0, 1, 2}},
      {"l drogi (0,2) D2 (1,2)", kDescrFound, "DROGI", "D2", {1, -1, 2}},
      {"l DROGI (0,2) D2", kDescrFound, "DROGI", "D2", {0, -1, 2}},
      {"l DROGI (0,2)", kDescrFound, "DROGI", "DROGI", {0, -1, 2}},
      // A blank after a comma: "(0," is the list, "2)" the name in the file.
      {"l DROGI (0, 2)", kDescrFound, "DROGI", "2)", {0, -1, -1}},
      // An output list shorter than the sublayer list.
      {"l DROGI (0,1) D2 (5)", kDescrFound, "DROGI", "D2", {5, 1, -1}},
      // Sublayers at or beyond the count are passed over.
      {"l DROGI (0,7,-1)", kDescrFound, "DROGI", "DROGI", {0, -1, -1}},
      // A third token without "(" is the name in the file; the rest is not read.
      {"\tL  DROGI  nowa (1)", kDescrFound, "DROGI", "NOWA", {0, 1, 2}},
      {"T opisy", kDescrFound, "OPISY", "OPISY", {0, 1}},
      {"l DROGI (0,x)", kDescrBadLine, "", "", {}},
      {"l DROGI (0) D2 (300)", kDescrBadLine, "", "", {}},
      {"", kDescrBadLine, "", "", {}},
      {"l", kDescrBadLine, "", "", {}},
      // The kind letter t does not find a line layer.
      {"t DROGI", kDescrMissingQuiet, "", "", {}},
      {"l OPISY", kDescrMissingQuiet, "", "", {}},
  };
  for (const DescrCase& c : cases) {
    SCOPED_TRACE(c.line);
    int result = -1;
    auto d = TEIDescr::Create(c.line, db.Catalogues(), result, true);
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(d != nullptr, c.result == kDescrFound);
    if (d == nullptr) continue;
    EXPECT_EQ(d->Layer->Name, c.layer);
    EXPECT_EQ(d->NameInFile, c.nameInFile);
    EXPECT_EQ(d->Map, c.map);
    EXPECT_EQ(d->SublayerCount, static_cast<int>(c.map.size()));
  }
}

TEST(LayerDescrTest, MissingLayerAsksWhetherToGoOn) {
  ScratchFolder scratch;
  TScratchDatabase db(scratch.Path(), 7);
  const struct {
    int answer;
    int result;
  } cases[] = {{platform::IDYES, kDescrMissing}, {platform::IDNO, kDescrMissingQuiet},
               {platform::IDCANCEL, kDescrStop}};
  for (const auto& c : cases) {
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(c.answer);
    int result = -1;
    EXPECT_EQ(TEIDescr::Create("l brak", db.Catalogues(), result, false), nullptr);
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Nie znaleziono warstwy: BRAK\r\nPokazywać dalsze komunikaty o błędach ?");
  }
}

TEST(LayerDescrTest, LayerInTwoCataloguesStops) {
  ScratchFolder scratch;
  TScratchDatabase db(scratch.Path(), 7, true);
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  int result = -1;
  EXPECT_EQ(TEIDescr::Create("l DROGI", db.Catalogues(), result, true), nullptr);
  EXPECT_EQ(result, kDescrStop);
  ASSERT_EQ(responder.Shown().size(), 1u);
  const std::vector<TKatalogWarstw*> cats = db.Catalogues();
  EXPECT_EQ(responder.Shown()[0].text,
            "Warstwa: DROGI znajduje się w dwóch katalogach: " + cats[1]->Name + " i " + cats[0]->Name);
  EXPECT_EQ(responder.Shown()[0].flags & platform::MB_ICONERROR, platform::MB_ICONERROR);
}

}  // namespace layerdescr_test
