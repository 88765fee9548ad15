// DXF layer descriptors from the lines of a DXF layers-description file,
// against the scratch database of the multi-layer tests (catalogue "kat":
// line layer DROGI of three sublayers, text layer OPISY of two; "kat2" a
// second DROGI): the layers bound, the statuses, the questions asked and
// what the answers do to the quiet state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/multilayer/multilayer_fixture.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace dxfeidescr_test {

using multilayer_fixture::TScratchDatabase;

constexpr char kMore[] = "\r\nPokazywać dalsze komunikaty o błędach ?";

struct DescrCase {
  const char* line;
  int quietBefore;
  int answer;              // the answer to the question asked, 0: none asked
  const char* question;    // the question's text (without kMore)
  int status;
  int quietAfter;
  const char* lineLayer;   // "" none
  const char* textLayer;
  const char* dxfName;
  int sublayer;
};

TEST(DxfLayersDescr, LinesAgainstTheCatalogue) {
  ScratchFolder scratch;
  TScratchDatabase db(scratch.Path(), 7);
  const DescrCase cases[] = {
      // A single name: the layer of that name, all sublayers.
      {"drogi", 0, 0, "", kDxfDescrFound, 0, "DROGI", "", "DROGI", -1},
      {"Opisy napisy 1", 0, 0, "", kDxfDescrFound, 0, "", "OPISY", "NAPISY", 1},
      {"DROGI ulice x", 0, 0, "", kDxfDescrFound, 0, "DROGI", "", "ULICE", -1},
      // "-" lines and lines without a token.
      {"- WARSTWA_DXF", 0, 0, "", kDxfDescrSkip, 0, "", "", "", 0},
      {"", 0, 0, "", kDxfDescrBadLine, 0, "", "", "", 0},
      {"#!.", 0, 0, "", kDxfDescrBadLine, 0, "", "", "", 0},
      // A layer not found: the question and its three answers, or quiet.
      {"brak", 0, platform::IDYES, "Nie znaleziono warstwy: BRAK", kDxfDescrSkip, 0, "", "", "", 0},
      {"brak", 0, platform::IDNO, "Nie znaleziono warstwy: BRAK", kDxfDescrSkipQuiet, 0, "", "", "", 0},
      {"brak", 0, platform::IDCANCEL, "Nie znaleziono warstwy: BRAK", kDxfDescrStop, 0, "", "", "", 0},
      {"brak", 4, 0, "", kDxfDescrSkipQuiet, 4, "", "", "", 0},
      // A sublayer the layer lacks: bound all the same; No makes it quiet.
      {"drogi D 3", 0, platform::IDYES, "Podwarstwa: DROGI(3) nie istnieje.", kDxfDescrFound, 0, "DROGI", "", "D", 3},
      {"drogi D 3", 0, platform::IDNO, "Podwarstwa: DROGI(3) nie istnieje.", kDxfDescrFound, 4, "DROGI", "", "D", 3},
      {"drogi D 3", 4, 0, "", kDxfDescrFound, 4, "DROGI", "", "D", 3},
      {"drogi D 2", 0, 0, "", kDxfDescrFound, 0, "DROGI", "", "D", 2},
  };
  for (const DescrCase& c : cases) {
    SCOPED_TRACE(c.line + std::string(" quiet ") + std::to_string(c.quietBefore));
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    if (c.answer != 0) responder.AnswerMessageBox(c.answer);
    int status = -1;
    int quiet = c.quietBefore;
    auto d = ReadDXFLayersDescr(c.line, db.Catalogues(), status, quiet);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(quiet, c.quietAfter);
    if (c.answer != 0) {
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, c.question + std::string(kMore));
      EXPECT_EQ(responder.Shown()[0].flags & platform::MB_ICONQUESTION, platform::MB_ICONQUESTION);
    } else {
      EXPECT_TRUE(responder.Shown().empty());
    }
    ASSERT_EQ(d != nullptr, c.status == kDxfDescrFound);
    if (d == nullptr) continue;
    EXPECT_EQ(d->LineLayer != nullptr ? d->LineLayer->Name : "", c.lineLayer);
    EXPECT_EQ(d->TextLayer != nullptr ? d->TextLayer->Name : "", c.textLayer);
    EXPECT_EQ(d->DxfName, c.dxfName);
    EXPECT_EQ(d->Sublayer, c.sublayer);
    EXPECT_TRUE(d->TextExtent.Empty());
    EXPECT_TRUE(d->LineExtent.Empty());
    EXPECT_EQ(d->TextCount + d->LineCount, 0);
  }
}

TEST(DxfLayersDescr, LayerInTwoCataloguesKeepsTheFirst) {
  ScratchFolder scratch;
  TScratchDatabase db(scratch.Path(), 7, true);
  const std::vector<TKatalogWarstw*> cats = db.Catalogues();
  ASSERT_EQ(cats.size(), 2u);
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDOK);
  int status = -1;
  int quiet = 0;
  auto d = ReadDXFLayersDescr("drogi", cats, status, quiet);
  EXPECT_EQ(status, kDxfDescrFound);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->LineLayer, &db.Layer("DROGI", 0));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text,
            "Warstwa: DROGI znajduje się w dwóch katalogach: " + cats[1]->Name + " i " + cats[0]->Name);
  EXPECT_EQ(responder.Shown()[0].flags & platform::MB_ICONERROR, platform::MB_ICONERROR);

  // A layer lacking the sublayer does not count as taken: the next
  // catalogue's layer of the name replaces it, after a question for each.
  platform::TScriptedResponder second([](const std::string& m) { ADD_FAILURE() << m; });
  second.AnswerMessageBox(platform::IDYES);
  second.AnswerMessageBox(platform::IDYES);
  d = ReadDXFLayersDescr("drogi D 3", cats, status, quiet);
  EXPECT_EQ(status, kDxfDescrFound);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->LineLayer, &db.Layer("DROGI", 1));
  EXPECT_EQ(second.Shown().size(), 2u);
}

}  // namespace dxfeidescr_test
