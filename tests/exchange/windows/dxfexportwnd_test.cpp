// The DXF export window driven offscreen over the test view (catalogue K:
// line layer L, text layer T): its defaults, the definition boxes greying
// the options of their kind, and the DXF layer descriptors built at OK from
// a description file, from the temporary description lines or from the
// checked catalogues, with the messages that keep the window open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/fail.h"
#include "common/layer_view.h"
#include "controls/edits/kbedit.h"
#include "controls/edits/numedit.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/windows/dxfexportwnd.h"
#include "exchange/windows/remembered.h"
#include "exchange/windows/runcontext.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

namespace dxfexportwnd_test {

using namespace platform;

// The windows remember choices between runs, so they are forgotten before each test, to start from
// the defaults, and again after it, to leave nothing for other tests. The view v is declared after
// env, so it is built after env and destroyed before it.
class DxfExportWndTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetExchangeChoices(); }
  void TearDown() override { ForgetExchangeChoices(); }

  LayerViewEnvironment env;
  TestLayerView v;
};

// Both definition boxes start checked, which is why both groups of options start greyed. Two
// clicks on the symbols box and one on the lines box therefore end with the symbol definitions on
// and the line definitions off.
TEST_F(DxfExportWndTest, DefaultsAndTheDefinitionBoxes) {
  auto w = MakeForm<TLayerDXFExportWnd>(*v.view);
  EXPECT_EQ(w->Caption(), "Eksport warstw do formatu DXF");
  EXPECT_EQ(w->HelpContext(), 4024);
  ASSERT_EQ(w->List->Items().Count(), 1);
  EXPECT_EQ(w->List->Items()[0], "K");
  EXPECT_EQ(w->ExportFileName(), "Warstwy.DXF");
  EXPECT_EQ(w->PrimaryFileName(), "dane.DXF");
  EXPECT_EQ(w->ScaleValue(), 1000);
  EXPECT_TRUE(w->ExportSymbols());
  EXPECT_FALSE(w->EliminateSymbols());
  EXPECT_TRUE(w->ExportLines());
  EXPECT_TRUE(w->EliminateLines());
  EXPECT_TRUE(w->ExportSymbolsDefinitions());
  EXPECT_TRUE(w->ExportLinesDefinitions());
  EXPECT_EQ(w->Area(), nullptr);
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});

  // Gives the enabled states in the order of the controls passed, so one comparison with four
  // equal values covers a whole group and a failure shows which control differs.
  auto enabled = [](std::initializer_list<TControl*> Controls) {
    std::vector<bool> list;
    for (TControl* c : Controls) list.push_back(c->Enabled());
    return list;
  };
  const std::vector<bool> off(4, false);
  const std::vector<bool> on(4, true);
  auto symbols = [&] { return enabled({w->ExportSymbol, w->EliminationSymbol, w->SymFile, w->SymOE}); };
  auto lines = [&] { return enabled({w->ExportLine, w->EliminationLine, w->LineFile, w->LineOE}); };
  EXPECT_EQ(symbols(), off);
  EXPECT_EQ(lines(), off);
  w->ExportSymbolsDef->Click();
  EXPECT_EQ(symbols(), on);
  EXPECT_EQ(lines(), off);
  w->ExportLinesDef->Click();
  EXPECT_EQ(lines(), on);
  w->ExportSymbolsDef->Click();
  EXPECT_EQ(symbols(), off);
  EXPECT_EQ(lines(), on);
  EXPECT_TRUE(w->ExportSymbolsDefinitions());
  EXPECT_FALSE(w->ExportLinesDefinitions());

  // The scale is read from the edit's current text, so typing is enough and no OK is needed first.
  w->Scale->SetText("500");
  EXPECT_EQ(w->ScaleValue(), 500);
}

struct DescrCase {
  const char* name;
  const char* content;  // null: no such file; "<tmp>": the temporary lines
  std::vector<std::string> temporary;
  // Answers to the message boxes, queued in the order in which the boxes appear.
  std::vector<int> answers;
  std::vector<std::string> texts;  // "%f" stands for the file's name
  // True expects mrOk; false expects mrNone, which means the window stays open.
  bool closes;
  std::vector<std::string> described;  // "name>dxf name", in order
};

TEST_F(DxfExportWndTest, DescriptorsAreBuiltAtOk) {
  const std::string file = env.scratch / "opis.txt";
  // In the second case the "l" finds layer L whatever its letter case, and dx_linie becomes
  // DX_LINIE. The blank line is passed over, the "t" without a second word takes its own name T as
  // the DXF name, and the "-" line gives no descriptor. A bad line or IDCANCEL leaves the list
  // empty even when a good line came first. IDNO only silences later messages: INNA is skipped
  // without a question and L is still described.
  const DescrCase cases[] = {
      {"no such file", nullptr, {}, {IDOK}, {"Nie można otworzyć pliku z opisem warstw"}, false, {}},
      {"lines of the file", "l dx_linie 1\r\n\r\n  t\r\n- OBCA\r\n", {}, {}, {}, true, {"L>DX_LINIE", "T>T"}},
      {"a bad line", "L\r\n#!\r\nT\r\n", {}, {IDOK}, {"Błąd w pliku: %f\r\nLinia: #!"}, false, {}},
      {"missing layers, no more questions", "BRAK\r\nINNA\r\nL\r\n", {}, {IDNO},
       {"Nie znaleziono warstwy: BRAK\r\nPokazywać dalsze komunikaty o błędach ?"}, true, {"L>L"}},
      {"missing layers, asked each time", "BRAK\r\nINNA\r\n", {}, {IDYES, IDYES},
       {"Nie znaleziono warstwy: BRAK\r\nPokazywać dalsze komunikaty o błędach ?",
        "Nie znaleziono warstwy: INNA\r\nPokazywać dalsze komunikaty o błędach ?"},
       true, {}},
      {"cancelled", "BRAK\r\nL\r\n", {}, {IDCANCEL},
       {"Nie znaleziono warstwy: BRAK\r\nPokazywać dalsze komunikaty o błędach ?"}, false, {}},
      {"temporary lines", "<tmp>", {"L WARSTWA_L", "", "T"}, {}, {}, true, {"L>WARSTWA_L", "T>T"}},
      {"a bad temporary line", "<tmp>", {"L", "%%"}, {IDOK}, {"Błąd w opisie warstw.\r\nLinia: %%"}, false, {}},
      {"the checked catalogues", "", {}, {}, {}, true, {"L>L", "T>T"}},
  };
  for (const DescrCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A file left by the case before would otherwise be there for the case that needs it missing.
    // Removing a file that does not exist is no error here.
    std::filesystem::remove(file);
    auto w = MakeForm<TLayerDXFExportWnd>(*v.view);
    // The case without any description depends on this check: its L and T come from the catalogue.
    w->List->SetChecked(0, true);
    // A std::string must not be built from a null pointer. The "-" equals neither "<tmp>" nor an
    // empty text, so the null case reaches the last branch, which names the file without writing
    // it.
    const std::string content = c.content != nullptr ? c.content : "-";
    if (content == "<tmp>") {
      // This exact text in the field makes the window take TemporaryLines instead of opening a
      // file.
      w->DescrFile->SetText("<ustawienia tymczasowe>");
      w->TemporaryLines = c.temporary;
    } else if (content.empty()) {
      w->DescrFile->SetText("");
    } else {
      if (c.content != nullptr) {
        // Binary mode keeps the CR LF pairs exactly as the case gives them. The stream closes at
        // the end of this block, so the content is on disk before OK reads it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
      }
      w->DescrFile->SetText(file);
    }
    TScriptedResponder responder(Fail);
    // The answers must be queued before the click, because the boxes are shown while Click is
    // still running.
    for (int a : c.answers) responder.AnswerMessageBox(a);
    w->OkButton->Click();
    EXPECT_EQ(w->ModalResult(), c.closes ? mrOk : mrNone);
    std::vector<std::string> texts;
    for (const TShownModal& s : responder.Shown()) texts.push_back(s.text);
    std::vector<std::string> expected;
    for (std::string t : c.texts) {
      // Only the first "%f" is replaced, which is enough as no case text holds more than one.
      if (const auto at = t.find("%f"); at != std::string::npos) t.replace(at, 2, file);
      expected.push_back(t);
    }
    EXPECT_EQ(texts, expected);
    std::vector<std::string> described;
    for (TDXFEIDescr* d : w->DescriptorList()) {
      described.push_back(d->Name + ">" + d->DxfName);
      if (d->Name == "L") {
        // Compares the layer object itself, so a descriptor with the right name but bound to
        // another layer fails.
        EXPECT_EQ(d->LineLayer, v.lines);
      }
      if (d->Name == "T") {
        EXPECT_EQ(d->TextLayer, v.texts);
      }
    }
    EXPECT_EQ(described, c.described);
  }
}

// The third word of a description line is the sublayer number: "L LINIE 1" gives Sublayer 1.
// TextLayer stays null because the view has no text layer named L.
TEST_F(DxfExportWndTest, TheSublayerOfALineIsKept) {
  const std::string file = env.scratch / "opis.txt";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "L LINIE 1\r\n";
  }
  auto w = MakeForm<TLayerDXFExportWnd>(*v.view);
  w->List->SetChecked(0, true);
  w->DescrFile->SetText(file);
  TScriptedResponder responder(Fail);
  w->OkButton->Click();
  ASSERT_EQ(w->Descriptors().size(), 1u);
  EXPECT_EQ(w->Descriptors()[0]->Sublayer, 1);
  EXPECT_EQ(w->Descriptors()[0]->TextLayer, nullptr);
}

}  // namespace dxfexportwnd_test

namespace dxfexportwnd_test {

// Keeps the exporter's error texts so that the test can require none, and ignores the progress
// calls.
class RecordingUi : public TExchangeUi {
 public:
  void Error(const std::string& Text) override { errors.push_back(Text); }
  void ProgressStart(const std::string&, std::int64_t) override {}
  void ProgressPosition(std::int64_t) override {}
  void ProgressEnd() noexcept override {}
  std::vector<std::string> errors;
};

// The run hands the window's files and the context's decimals to the
// exporter: no layer chosen gives the template with its extents written at
// those decimals, up to ENTITIES and the ends of section and file.
TEST_F(DxfExportWndTest, TheRunExportsWithTheWindowsChoices) {
  const std::string primary = env.scratch / "szablon.dxf";
  {
    std::ofstream out(primary, std::ios::binary | std::ios::trunc);
    // The extents hold one decimal, "0.0", while the runs ask for 0 and 3, so a value copied
    // unchanged from the template fails in both.
    out << "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$EXTMIN\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n  0\r\nENDSEC\r\n"
           "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  }
  for (const int decimals : {0, 3}) {
    SCOPED_TRACE(decimals);
    // Each run has its own output file, so the second cannot pass on the result of the first.
    const std::string output = env.scratch / ("wynik" + std::to_string(decimals) + ".dxf");
    auto w = MakeForm<TLayerDXFExportWnd>(*v.view);
    w->ExportFile->SetText(output);
    w->PrimaryFile->SetText(primary);
    TScriptedResponder responder(Fail);
    w->OkButton->Click();
    ASSERT_EQ(w->ModalResult(), mrOk);
    RecordingUi ui;
    TExchangeRunContext context;
    context.Decimals = decimals;
    context.DxfLetters = 1;
    // The context holds only a pointer, so ui is declared before it and outlives it.
    context.Ui = &ui;
    ExportLayersToDxf(*w, context);
    EXPECT_TRUE(ui.errors.empty());
    std::ifstream in(output, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string end = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    // Without this check a shorter text would make the unsigned subtraction below wrap round.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    const std::size_t at = text.find("$EXTMIN\r\n 10\r\n");
    ASSERT_NE(at, std::string::npos) << text;
    // The 14 is the length of the text searched for: 7 for $EXTMIN, 3 for " 10" and 2 for each of
    // the two line ends. The value runs from there to the next CR LF.
    const std::string value = text.substr(at + 14, text.find("\r\n", at + 14) - at - 14);
    const std::size_t point = value.find('.');
    // Counts the digits after the point: "0.000" has size 5 and its point at 1, so 5 - 1 - 1 = 3.
    // A value without a point counts as 0 decimals.
    EXPECT_EQ(point == std::string::npos ? 0 : value.size() - point - 1, static_cast<std::size_t>(decimals)) << value;
  }
}

}  // namespace dxfexportwnd_test

namespace dxfexportwnd_test {

// Without a description file each layer name is described once: a line
// layer L in a second checked catalogue is reported with the first
// catalogue's kept, and L is not described (and exported) a second time.
TEST_F(DxfExportWndTest, ALayerInTwoCataloguesIsDescribedOnce) {
  auto k2 = std::make_unique<TKatalogWarstw>(nullptr, "K2", nullptr, "", "", v.view->GetCanvas());
  // The plain pointer is taken before the move, since k2 is empty once the root owns the
  // catalogue. The catalogue is added before the window is made, so that its list shows both.
  TKatalogWarstw* second = k2.get();
  v.view->Root()->AddChild(std::move(k2));
  TMainWarstwaHeader header;
  header.Kind = 1;
  second->AddChild(std::make_unique<TWarstwa>(nullptr, nullptr, header, "L", v.view->GetCanvas()));

  auto w = MakeForm<TLayerDXFExportWnd>(*v.view);
  ASSERT_EQ(w->List->Items().Count(), 2);
  w->List->SetChecked(0, true);
  w->List->SetChecked(1, true);
  TScriptedResponder responder(Fail);
  // A single answer is queued: the duplicate is reported once, and after it OK still closes the
  // window.
  responder.AnswerMessageBox(IDOK);
  w->OkButton->Click();
  EXPECT_EQ(w->ModalResult(), mrOk);
  ASSERT_EQ(responder.Shown().size(), 1u);
  // The message names the catalogue where the duplicate was met first, then the one whose layer is
  // kept.
  EXPECT_EQ(responder.Shown()[0].text, "Warstwa: L znajduje się w dwóch katalogach: K2 i K");
  std::vector<std::string> described;
  for (TDXFEIDescr* d : w->DescriptorList()) described.push_back(d->Name);
  EXPECT_EQ(described, (std::vector<std::string>{"L", "T"}));
  EXPECT_EQ(w->Descriptors()[0]->LineLayer, v.lines);
}

}  // namespace dxfexportwnd_test
