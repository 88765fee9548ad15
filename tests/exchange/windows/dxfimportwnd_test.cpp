// The DXF import window and its layer assignment table, driven offscreen
// over the test view (catalogue K: line layer L with sublayers 0 and 1,
// text layer T; here also catalogue K2 with a text layer L): the window's
// controls, the messages of the "Twórz" buttons, one reading of the DXF
// file per file name, the transcription tables started from their files,
// the two rows of a DXF layer with lines and texts filling each other, "-"
// keeping a layer out, the tree writing layers into the table, a bad
// sublayer number or a failed write, the description saved and loaded
// again, the DXF file's dialog, and the descriptors built at OK from the
// temporary assignment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/layer_view.h"
#include "controls/edits/kbedit.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/windows/descrlayerwnd.h"
#include "exchange/windows/dxfimportwnd.h"
#include "exchange/windows/remembered.h"
#include "exchange/windows/symboltranswnd.h"
#include "foundation/containers/sortedlist.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/forms/dialogs.h"

namespace dxfimportwnd_test {

using namespace platform;

std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Text;
}

// An entity: its type and group pairs, group codes right-aligned as the
// program's export writes them.
std::string Entity(const std::string& Type, const std::vector<std::pair<int, std::string>>& Groups) {
  std::string text = "  0\r\n" + Type + "\r\n";
  for (const auto& [code, value] : Groups) {
    std::string c = std::to_string(code);
    text += std::string(c.size() < 3 ? 3 - c.size() : 0, ' ') + c + "\r\n" + value + "\r\n";
  }
  return text;
}

std::string Dxf(const std::string& Entities) {
  return "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n" + Entities + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

// DXF layer KAM holds a line, a text, a block and an attribute; layer L a
// line of line type KRESKI and one of line type BYLAYER.
std::string Sample() {
  return Dxf(Entity("LINE", {{8, "KAM"}, {10, "1.0"}, {20, "2.0"}, {11, "3.0"}, {21, "4.0"}}) +
             Entity("TEXT", {{8, "KAM"}, {1, "napis"}, {10, "1.0"}, {20, "2.0"}, {40, "1.0"}}) +
             Entity("INSERT", {{8, "KAM"}, {2, "drzewo"}, {10, "1.0"}, {20, "2.0"}}) +
             Entity("ATTRIB", {{8, "KAM"}, {2, "NR"}, {1, "12"}}) +
             Entity("LINE", {{8, "l"}, {6, "KRESKI"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}) +
             Entity("LINE", {{8, "L"}, {6, "BYLAYER"}, {10, "0"}, {20, "0"}, {11, "2"}, {21, "2"}}) +
             Entity("CIRCLE", {{8, "L"}, {6, "kreski"}, {10, "0"}, {20, "0"}, {40, "2"}}));
}

class DxfImportWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetExchangeChoices();
    // A second catalogue with a text layer of the line layer's name.
    auto k2 = std::make_unique<TKatalogWarstw>(nullptr, "K2", nullptr, "", "", v.view->GetCanvas());
    second = k2.get();
    v.view->Root()->AddChild(std::move(k2));
    TMainWarstwaHeader header;
    header.Kind = 0;
    auto l = std::make_unique<TWarstwa>(nullptr, nullptr, header, "L", v.view->GetCanvas());
    textL = l.get();
    second->AddChild(std::move(l));
    dxf = env.scratch / "rysunek.dxf";
    WriteFile(dxf, Sample());
  }
  void TearDown() override {
    ForgetExchangeChoices();
    ReleaseSymbolManager();
  }

  std::unique_ptr<TLayerDXFImportWnd> Window(bool CheckBoth = true) {
    auto w = MakeForm<TLayerDXFImportWnd>(*v.view, symbols, lineTypes);
    w->PrimaryFile->SetText(dxf);
    w->List->SetChecked(0, true);
    if (CheckBoth) w->List->SetChecked(1, true);
    return w;
  }

  static std::vector<std::string> Texts(const TScriptedResponder& Responder) {
    std::vector<std::string> texts;
    for (const TShownModal& s : Responder.Shown()) texts.push_back(s.text);
    return texts;
  }
  static std::vector<std::string> Entries(const TStrSOList& Table) {
    std::vector<std::string> list;
    for (std::int32_t i = 0; i < Table.Count(); ++i) {
      const auto* e = static_cast<const TTransEntry*>(Table.Items(i));
      list.push_back(e->Key + "=" + e->Value + "/" + std::to_string(e->Count));
    }
    return list;
  }
  static std::vector<std::string> Rows(TDescrLayerWnd& W) {
    std::vector<std::string> rows;
    for (int r = 1; r < W.Viewer->RowCount(); ++r) {
      std::string row;
      for (const std::string& cell : W.Viewer->Rows(r)) row += cell + "|";
      rows.push_back(row);
    }
    return rows;
  }
  static std::vector<std::string> Described(const TLayerDXFImportWnd& W) {
    std::vector<std::string> list;
    for (TDXFEIDescr* d : W.DescriptorList())
      list.push_back(d->Name + ">" + d->DxfName + ":" + std::to_string(d->Sublayer));
    return list;
  }

  LayerViewEnvironment env;
  TestLayerView v;
  TKatalogWarstw* second = nullptr;
  TWarstwa* textL = nullptr;
  std::string dxf;
  TStrSOList symbols{100};
  TStrSOList lineTypes{100};
};

TEST_F(DxfImportWndTest, TheWindowAsItOpens) {
  auto w = MakeForm<TLayerDXFImportWnd>(*v.view, symbols, lineTypes);
  EXPECT_EQ(w->Caption(), "Import warstw z formatu DXF");
  EXPECT_EQ(w->HelpContext(), 4034);
  EXPECT_EQ(w->ListLabel->Caption(), "&Import do katalogów:");
  EXPECT_EQ(w->List->Items().Count(), 2);
  EXPECT_EQ(w->PrimaryFileName(), "");
  EXPECT_EQ(w->ScaleValue(), 1000);
  EXPECT_EQ(w->CreateBtnLay->Caption(), "Twórz");
  EXPECT_EQ(w->CreateBtnSym->Caption(), "Twórz");
  EXPECT_EQ(w->CreateBtnLin->Caption(), "Twórz");
  EXPECT_FALSE(w->EliminateSymbols());
  EXPECT_TRUE(w->ImportJustification());
  EXPECT_FALSE(w->SkipExisting());
  EXPECT_TRUE(w->ImportAttributes());
  EXPECT_FALSE(w->ExportSymbolsDefinitions());
  EXPECT_FALSE(w->ExportLinesDefinitions());
  for (TControl* hidden : {static_cast<TControl*>(w->FromArea), static_cast<TControl*>(w->ExportFile),
                           static_cast<TControl*>(w->Button2), static_cast<TControl*>(w->ExportSymbol),
                           static_cast<TControl*>(w->ExportLine), static_cast<TControl*>(w->EliminationLine),
                           static_cast<TControl*>(w->ExportSymbolsDef), static_cast<TControl*>(w->ExportLinesDef)})
    EXPECT_FALSE(hidden->Visible()) << hidden->Name();
  for (TControl* open : {static_cast<TControl*>(w->SymFile), static_cast<TControl*>(w->SymOE),
                         static_cast<TControl*>(w->LineFile), static_cast<TControl*>(w->LineOE),
                         static_cast<TControl*>(w->EliminationSymbol)})
    EXPECT_TRUE(open->Enabled()) << open->Name();
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  // "Uaktualnij" only with "Nie dodawaj".
  EXPECT_FALSE(w->OverwriteElem->Enabled());
  w->OverwriteElem->SetChecked(true);
  EXPECT_FALSE(w->UpdateExisting());
  w->CheckElem->SetChecked(true);
  EXPECT_TRUE(w->OverwriteElem->Enabled());
  EXPECT_TRUE(w->SkipExisting());
  EXPECT_TRUE(w->UpdateExisting());
  // A field showing the temporary settings has nothing to open.
  w->SymFile->SetText("<ustawienia tymczasowe>");
  EXPECT_FALSE(w->SymOE->Enabled());
  w->SymFile->SetText("plik.txt");
  EXPECT_TRUE(w->SymOE->Enabled());
}

struct MessageCase {
  const char* name;
  const char* file;  // "%d": the sample; "%m": a missing file; other: the content
  bool catalogue;
  int button;  // 0 symbols, 1 line types, 2 layers
  std::string text;
  unsigned icon;
};

TEST_F(DxfImportWndTest, TheCreateButtonsSayWhatIsMissing) {
  const std::string missing = env.scratch / "brak.dxf";
  const std::string bare = env.scratch / "pusty.dxf";
  const MessageCase cases[] = {
      {"no file", "", true, 0, "Nie wybrano pliku do importu", MB_ICONERROR},
      {"no such file", "%m", true, 1, "Nie można otworzyć pliku: " + missing, MB_ICONERROR},
      {"no ENTITIES", "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC\r\n", true, 2,
       "Błędna struktura pliku DXF: " + bare, MB_ICONERROR},
      {"no catalogue", "%d", false, 2, "Nie wybrano żadnych katalogów warstw", MB_ICONINFORMATION},
      {"no symbols", "lines", true, 0, "Nie znaleziono żadnych symboli", MB_ICONINFORMATION},
      {"no line types", "texts", true, 1, "Nie znaleziono żadnych typów linii", MB_ICONINFORMATION},
      {"no entities", "points", true, 2, "Nie znaleziono żadnych elementów tekstowych ani liniowych",
       MB_ICONINFORMATION},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kind = c.file;
    auto w = MakeForm<TLayerDXFImportWnd>(*v.view, symbols, lineTypes);
    if (c.catalogue) w->List->SetChecked(0, true);
    if (kind == "%d") {
      w->PrimaryFile->SetText(dxf);
    } else if (kind == "%m") {
      w->PrimaryFile->SetText(missing);
    } else if (!kind.empty()) {
      std::string content = kind;
      if (kind == "lines") content = Dxf(Entity("LINE", {{8, "A"}}));
      if (kind == "texts") content = Dxf(Entity("TEXT", {{8, "A"}, {1, "x"}}));
      if (kind == "points") content = Dxf(Entity("POINT", {{8, "A"}}) + Entity("MTEXT", {{8, "B"}}));
      WriteFile(bare, content);
      w->PrimaryFile->SetText(bare);
    }
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    TButton* buttons[] = {w->CreateBtnSym, w->CreateBtnLin, w->CreateBtnLay};
    buttons[c.button]->Click();
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, c.text);
    EXPECT_EQ(responder.Shown()[0].flags & 0xF0u, c.icon);
    EXPECT_EQ(responder.Pending(), 0);
  }
}

// "Twórz" reads the file once; another file name forgets what was read,
// the tables and the temporary settings, and the next "Twórz" reads again.
// The symbol table counts INSERT names and attribute tags, the line types
// the named types of linear entities, letter case aside.
TEST_F(DxfImportWndTest, TheFileIsReadOncePerName) {
  auto w = Window();
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& form) {
        auto& editor = dynamic_cast<TSymbolTransWnd&>(form);
        EXPECT_EQ(editor.Viewer->Rows(1), (std::vector<std::string>{"DRZEWO", "1", ""}));
        editor.Viewer->UserEditCell(TSymbolTransWnd::kProgramColumn, 1, "SOSNA");
        editor.OkButton->Click();
      },
      "Transkrypcja symboli");
  w->CreateBtnSym->Click();
  EXPECT_TRUE(w->Scanned());
  EXPECT_EQ(Entries(symbols), (std::vector<std::string>{"DRZEWO=SOSNA/1", "NR=/1"}));
  EXPECT_EQ(Entries(lineTypes), (std::vector<std::string>{"KRESKI=/2"}));
  EXPECT_EQ(w->SymFileName(), "<ustawienia tymczasowe>");
  EXPECT_FALSE(w->SymOE->Enabled());

  // The file changes on disk: the table stays what was read.
  WriteFile(dxf, Dxf(Entity("INSERT", {{8, "KAM"}, {2, "INNY"}})));
  responder.AnswerForm(
      [](TForm& form) {
        auto& editor = dynamic_cast<TSymbolTransWnd&>(form);
        EXPECT_EQ(editor.Caption(), "Transkrypcja linii");
        EXPECT_EQ(editor.Viewer->Rows(1), (std::vector<std::string>{"KRESKI", "2", ""}));
        editor.CancelButton->Click();
      },
      "Transkrypcja linii");
  w->CreateBtnLin->Click();
  EXPECT_EQ(w->LineFileName(), "");
  EXPECT_EQ(Entries(symbols), (std::vector<std::string>{"DRZEWO=SOSNA/1", "NR=/1"}));

  // Another name: all forgotten.
  w->DescrFile->SetText("<ustawienia tymczasowe>");
  w->LineFile->SetText("linie.txt");
  w->PrimaryFile->SetText(dxf + " ");
  w->PrimaryFile->SetText(dxf);
  EXPECT_FALSE(w->Scanned());
  EXPECT_EQ(symbols.Count(), 0);
  EXPECT_EQ(lineTypes.Count(), 0);
  EXPECT_TRUE(w->LinearLayers().empty());
  EXPECT_EQ(w->SymFileName(), "");
  EXPECT_EQ(w->DescrFile->Text(), "");
  EXPECT_EQ(w->LineFileName(), "linie.txt");
  EXPECT_TRUE(w->SymOE->Enabled());
  responder.AnswerCancel();
  w->CreateBtnSym->Click();
  EXPECT_EQ(Entries(symbols), (std::vector<std::string>{"INNY=/1"}));
  EXPECT_EQ(responder.Pending(), 0);
}

// A transcription file named in its field starts the table (lines with
// fewer than two tokens passed over); the editor saves the table to it.
// Attribute tags count only with "Import tekstów z atrybutów".
TEST_F(DxfImportWndTest, ATranscriptionFileStartsTheTableAndTakesItBack) {
  const std::string file = env.scratch / "symbole.txt";
  WriteFile(file, "SOSNA drzewo\r\nSAMOTNY\r\nDAB INNY\r\n");
  auto w = Window();
  w->CanImportAttrib->SetChecked(false);
  w->SymFile->SetText(file);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([](TForm& form) {
    auto& editor = dynamic_cast<TSymbolTransWnd&>(form);
    editor.Viewer->UserEditCell(TSymbolTransWnd::kProgramColumn, 1, "BUK");
    editor.OkButton->Click();
  });
  w->CreateBtnSym->Click();
  EXPECT_EQ(Entries(symbols), (std::vector<std::string>{"DRZEWO=BUK/1"}));
  EXPECT_EQ(ReadAll(file), "BUK DRZEWO\r\n");
  EXPECT_EQ(w->SymFileName(), file);
  EXPECT_EQ(w->TextLayers().at("KAM").Count, 2);
  // A file that cannot be opened leaves the names empty.
  w->SymFile->SetText(env.scratch / "brak.txt");
  responder.AnswerForm([](TForm& form) {
    EXPECT_EQ(dynamic_cast<TSymbolTransWnd&>(form).Viewer->Cells(TSymbolTransWnd::kProgramColumn, 1), "");
    form.SetModalResult(mrCancel);
  });
  w->CreateBtnSym->Click();
  EXPECT_EQ(responder.Pending(), 0);
}

// The layer table: KAM with lines and texts gives two rows, L one. A line
// layer name written into KAM's linear row fills the text row too when a
// text layer bears it; a name of only one kind, or "-", fills no row of
// the other kind except "-". Temporary settings at OK become descriptors,
// the "-" row kept out.
TEST_F(DxfImportWndTest, TheTwoRowsOfALayerFillEachOther) {
  auto w = Window();
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& form) {
        auto& t = dynamic_cast<TDescrLayerWnd&>(form);
        EXPECT_EQ(ControlAcceleratorClashes(t), std::vector<std::string>{});
        EXPECT_EQ(t.Viewer->Rows(0), (std::vector<std::string>{"DXF", "Typ warstwy", "Ilość", "TOLVIKA", "Podw."}));
        EXPECT_EQ(Rows(t), (std::vector<std::string>{"KAM|liniowa|1|-|0|", "KAM|tekstowa|3|-|0|",
                                                       "L|liniowa|3||0|"}));
        EXPECT_EQ(t.Viewer->Col(), TDescrLayerWnd::kLayerColumn);
        EXPECT_EQ(t.Viewer->Row(), 1);
        // Red: no layer of the row's kind bears the DXF name.
        EXPECT_EQ(t.Viewer->CellLook(0, 1).Font.Color, clRed);
        EXPECT_EQ(t.Viewer->CellLook(0, 3).Font.Color, clBlack);
        // Only the program's two columns.
        t.Viewer->UserSelectCell(1, 2);
        EXPECT_EQ(t.Viewer->Row(), 1);

        // T is a text layer only: the linear row keeps its cell.
        t.Viewer->SetRow(2);
        t.Viewer->UserEditCell(TDescrLayerWnd::kLayerColumn, 2, "t");
        t.Viewer->UserSelectCell(TDescrLayerWnd::kLayerColumn, 3);
        EXPECT_EQ(t.Viewer->Cells(TDescrLayerWnd::kLayerColumn, 1), "-");
        // L is both: typed into the linear row, it fills the text row.
        t.Viewer->UserSelectCell(TDescrLayerWnd::kLayerColumn, 1);
        t.Viewer->UserEditCell(TDescrLayerWnd::kLayerColumn, 1, " l ");
        t.Viewer->UserSelectCell(TDescrLayerWnd::kSublayerColumn, 1);
        EXPECT_EQ(t.Viewer->Cells(TDescrLayerWnd::kLayerColumn, 2), " l ");
        // "-" keeps DXF layer L out.
        t.Viewer->UserSelectCell(TDescrLayerWnd::kLayerColumn, 3);
        t.Viewer->UserEditCell(TDescrLayerWnd::kLayerColumn, 3, "-");
        t.OkButton->Click();
      },
      "Przypisywanie warstw");
  w->CreateBtnLay->Click();
  EXPECT_EQ(w->DescrFile->Text(), "<ustawienia tymczasowe>");
  EXPECT_FALSE(w->DescrOE->Enabled());
  EXPECT_EQ(w->LinearLayers().at("KAM").Layer, "l");
  EXPECT_EQ(w->TextLayers().at("KAM").Layer, "l");
  EXPECT_EQ(w->LinearLayers().at("L").Layer, "-");

  w->OkButton->Click();
  EXPECT_EQ(w->ModalResult(), mrOk);
  EXPECT_EQ(w->TemporaryLines, (std::vector<std::string>{"l KAM 0", "- L 0", "l KAM 0"}));
  EXPECT_EQ(Described(*w), (std::vector<std::string>{"L>KAM:0", "L>KAM:0"}));
  ASSERT_FALSE(w->Descriptors().empty());
  EXPECT_EQ(w->Descriptors()[0]->LineLayer, v.lines);
  EXPECT_EQ(w->Descriptors()[0]->TextLayer, textL);
  EXPECT_EQ(responder.Pending(), 0);
}

// The tree writes the selected layer, or a sublayer's layer and number,
// into the current row when the kind fits; a catalogue not chosen for the
// import is refused.
TEST_F(DxfImportWndTest, TheTreeWritesLayersIntoTheTable) {
  auto w = Window(false);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    auto& t = dynamic_cast<TDescrLayerWnd&>(form);
    EXPECT_EQ(t.WarstwyTree->Hint(), TDescrLayerWnd::kTreeHint);
    t.Viewer->UserSelectCell(TDescrLayerWnd::kLayerColumn, 3);
    // A sublayer: its layer and number.
    t.WarstwyTree->SetSelected(v.line1->GetTreeNode());
    t.SelectBtn->Click();
    EXPECT_EQ(t.Viewer->Rows(3), (std::vector<std::string>{"L", "liniowa", "3", "L", "1"}));
    // A text layer does not fit a linear row.
    t.WarstwyTree->SetSelected(v.texts->GetTreeNode());
    t.SelectBtn->Click();
    EXPECT_EQ(t.Viewer->Cells(TDescrLayerWnd::kLayerColumn, 3), "L");
    // The text row of KAM takes T; the linear row does not (no line layer T).
    t.Viewer->UserSelectCell(TDescrLayerWnd::kLayerColumn, 2);
    t.SelectBtn->Click();
    EXPECT_EQ(t.Viewer->Cells(TDescrLayerWnd::kLayerColumn, 2), "T");
    EXPECT_EQ(t.Viewer->Cells(TDescrLayerWnd::kLayerColumn, 1), "-");
    // K2 is not chosen.
    responder.AnswerMessageBox(IDOK);
    t.WarstwyTree->SetSelected(textL->GetTreeNode());
    t.SelectBtn->Click();
    EXPECT_EQ(t.Viewer->Cells(TDescrLayerWnd::kLayerColumn, 2), "T");
    form.SetModalResult(mrCancel);
  });
  w->CreateBtnLay->Click();
  EXPECT_EQ(Texts(responder), (std::vector<std::string>{"", "Ten katalog warstw nie został zaznaczony do importu"}));
  // Cancelled: nothing taken, no temporary settings.
  EXPECT_EQ(w->LinearLayers().at("L").Layer, "");
  EXPECT_EQ(w->DescrFile->Text(), "");
}

// OK refuses a sublayer cell that is no number, naming the row, with the
// cell current; a description file that cannot be created keeps the
// window too.
TEST_F(DxfImportWndTest, ABadSublayerOrFileKeepsTheTableOpen) {
  auto w = Window();
  w->DescrFile->SetText(env.scratch / "brak/opis.txt");
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    auto& t = dynamic_cast<TDescrLayerWnd&>(form);
    for (const char* bad : {"x", "-1", ""}) {
      SCOPED_TRACE(bad);
      t.Viewer->UserEditCell(TDescrLayerWnd::kSublayerColumn, 3, bad);
      t.Viewer->UserSelectCell(TDescrLayerWnd::kLayerColumn, 1);
      responder.AnswerMessageBox(IDOK);
      t.OkButton->Click();
      EXPECT_EQ(t.ModalResult(), mrNone);
      EXPECT_EQ(t.Viewer->Row(), 3);
      EXPECT_EQ(t.Viewer->Col(), TDescrLayerWnd::kSublayerColumn);
    }
    t.Viewer->UserEditCell(TDescrLayerWnd::kSublayerColumn, 3, " 2 ");
    responder.AnswerMessageBox(IDOK);
    t.OkButton->Click();
    EXPECT_EQ(t.ModalResult(), mrNone);
    form.SetModalResult(mrCancel);
  });
  w->CreateBtnLay->Click();
  const std::string row = "Nie prawidłowy numer podwarstwy w wierszu: 3";
  EXPECT_EQ(Texts(responder), (std::vector<std::string>{"", row, row, row,
                                                          "Nie można utworzyć pliku: " + w->DescrFile->Text()}));
}

// A description saved from the table and loaded into the table of a new
// reading gives the same layers and numbers, "-" included; the file's
// lines name a layer only when it is of the row's kind.
TEST_F(DxfImportWndTest, ADescriptionSavedAndLoadedGivesTheSameAssignment) {
  const std::string file = env.scratch / "opis.txt";
  auto w = Window();
  w->DescrFile->SetText(file);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    auto& t = dynamic_cast<TDescrLayerWnd&>(form);
    t.Viewer->UserEditCell(TDescrLayerWnd::kLayerColumn, 1, "-");
    t.Viewer->UserSelectCell(TDescrLayerWnd::kLayerColumn, 2);
    EXPECT_EQ(t.Viewer->Cells(TDescrLayerWnd::kLayerColumn, 2), "-");
    t.Viewer->UserEditCell(TDescrLayerWnd::kLayerColumn, 2, "T");
    t.Viewer->UserSelectCell(TDescrLayerWnd::kLayerColumn, 3);
    EXPECT_EQ(t.Viewer->Cells(TDescrLayerWnd::kLayerColumn, 1), "-");
    t.Viewer->UserEditCell(TDescrLayerWnd::kLayerColumn, 3, "l");
    t.Viewer->UserSelectCell(TDescrLayerWnd::kSublayerColumn, 3);
    t.Viewer->UserEditCell(TDescrLayerWnd::kSublayerColumn, 3, "1");
    t.OkButton->Click();
  });
  w->CreateBtnLay->Click();
  // KAM's text row got "-" from the linear row and was then set to T.
  EXPECT_EQ(ReadAll(file), "- KAM 0\r\nT KAM 0\r\nl L 1\r\n");
  EXPECT_EQ(w->DescrFile->Text(), file);

  w->PrimaryFile->SetText("");
  w->PrimaryFile->SetText(dxf);
  ASSERT_FALSE(w->Scanned());
  std::vector<std::string> shown;
  responder.AnswerForm([&](TForm& form) {
    shown = Rows(dynamic_cast<TDescrLayerWnd&>(form));
    form.SetModalResult(mrCancel);
  });
  w->CreateBtnLay->Click();
  EXPECT_EQ(shown, (std::vector<std::string>{"KAM|liniowa|1|-|0|", "KAM|tekstowa|3|T|0|", "L|liniowa|3|L|1|"}));

  // Lines of the other kind's layer, short lines and bad numbers; "-"
  // takes only a role the file gave no layer.
  WriteFile(file, "- L\r\nT L 5\r\nSAM\r\nT KAM\r\nl KAM x\r\n");
  responder.AnswerForm([&](TForm& form) {
    shown = Rows(dynamic_cast<TDescrLayerWnd&>(form));
    form.SetModalResult(mrCancel);
  });
  w->CreateBtnLay->Click();
  EXPECT_EQ(shown, (std::vector<std::string>{"KAM|liniowa|1|L|0|", "KAM|tekstowa|3|T|0|", "L|liniowa|3|-|0|"}));
  EXPECT_EQ(responder.Pending(), 0);
}

// At creation a row without a layer takes its partner's only when that
// names a layer of its own kind: KAM's texts stay with the text layer KAM
// rather than follow the lines to the line layer L, which would drop them.
TEST_F(DxfImportWndTest, ARowKeepsItsOwnLayerWhenThePartnersDoesNotFit) {
  TMainWarstwaHeader header;
  header.Kind = 0;
  v.catalogue->AddChild(std::make_unique<TWarstwa>(nullptr, nullptr, header, "KAM", v.view->GetCanvas()));
  const std::string file = env.scratch / "opis.txt";
  WriteFile(file, "l KAM 0\r\n");
  auto w = Window(false);
  w->DescrFile->SetText(file);
  TScriptedResponder responder(Fail);
  std::vector<std::string> shown;
  responder.AnswerForm([&](TForm& form) {
    shown = Rows(dynamic_cast<TDescrLayerWnd&>(form));
    form.SetModalResult(mrCancel);
  });
  w->CreateBtnLay->Click();
  EXPECT_EQ(shown, (std::vector<std::string>{"KAM|liniowa|1|L|0|", "KAM|tekstowa|3||0|", "L|liniowa|3||0|"}));
}

// A description file whose writing fails keeps the table open with the
// error; the window's DXF file chosen in its dialog forgets the reading.
TEST_F(DxfImportWndTest, AFailedWriteKeepsTheTableAndTheDialogTakesTheFile) {
  const std::string file = env.scratch / "opis.txt";
  auto w = Window();
  w->DescrFile->SetText(file);
  TScriptedResponder responder(Fail);
  responder.AnswerForm([&](TForm& form) {
    auto& t = dynamic_cast<TDescrLayerWnd&>(form);
    responder.AnswerMessageBox(IDOK);
    {
      FaultScope fault({FaultOp::Write, 1, true, "opis.txt"});
      t.OkButton->Click();
    }
    EXPECT_EQ(t.ModalResult(), mrNone);
    form.SetModalResult(mrCancel);
  });
  w->CreateBtnLay->Click();
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text.rfind("Błąd zapisu pliku: " + file, 0), 0u) << responder.Shown()[1].text;
  EXPECT_EQ(responder.Shown()[1].flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(w->DescrFile->Text(), file);
  ASSERT_TRUE(w->Scanned());

  const std::string other = env.scratch / "inny.dxf";
  WriteFile(other, Sample());
  responder.AnswerDialog([&](TCommonDialog& dialog) {
    auto& open = dynamic_cast<TOpenDialog&>(dialog);
    EXPECT_EQ(open.Title(), "Podaj nazwę importowanego pliku DXF");
    EXPECT_EQ(open.FileName(), dxf);
    open.SetFileName(other);
    return true;
  });
  w->PrimaryFileBtn->Click();
  EXPECT_EQ(w->PrimaryFileName(), other);
  EXPECT_FALSE(w->Scanned());
  EXPECT_TRUE(w->LinearLayers().empty());
  EXPECT_EQ(responder.Pending(), 0);
}

// OK of the import window needs a file and a catalogue.
TEST_F(DxfImportWndTest, OkNeedsAFileAndACatalogue) {
  auto w = MakeForm<TLayerDXFImportWnd>(*v.view, symbols, lineTypes);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  w->OkButton->Click();
  EXPECT_EQ(w->ModalResult(), mrNone);
  w->PrimaryFile->SetText(dxf);
  responder.AnswerMessageBox(IDOK);
  w->OkButton->Click();
  EXPECT_EQ(w->ModalResult(), mrNone);
  w->List->SetChecked(0, true);
  w->OkButton->Click();
  EXPECT_EQ(w->ModalResult(), mrOk);
  EXPECT_EQ(Described(*w), (std::vector<std::string>{"L>L:-1", "T>T:-1"}));
  EXPECT_EQ(Texts(responder),
            (std::vector<std::string>{"Nie wybrano pliku do importu", "Nie wybrano żadnych katalogów warstw"}));
}

// The assignment table from the keyboard: the grid has the focus, Tab goes
// to the tree, its button and the buttons, Enter from the tree confirms,
// Escape cancels.
TEST_F(DxfImportWndTest, TheTableFollowsTheKeyboard) {
  TDxfLayerList linear{{"KAM", {true, "", 0, 1}}};
  TDxfLayerList texts;
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "Enter" : "Escape");
    auto t = MakeForm<TDescrLayerWnd>(*v.view, std::vector<TKatalogWarstw*>{v.catalogue}, linear, texts, "");
    EXPECT_EQ(ControlAcceleratorClashes(*t), std::vector<std::string>{});
    TScriptedResponder responder(Fail);
    std::string start;
    std::vector<std::string> order;
    responder.AnswerForm([&](TForm& form) {
      start = Focused(form);
      order = TabThrough(form, 5);
      t->WarstwyTree->SetFocus();
      t->WarstwyTree->SendKey(ok ? VK_RETURN : VK_ESCAPE);
    });
    EXPECT_EQ(t->ShowModal(), ok ? mrOk : mrCancel);
    EXPECT_EQ(start, "Viewer");
    EXPECT_EQ(order, (std::vector<std::string>{"WarstwyTree", "SelectBtn", "OkButton", "CancelButton", "Viewer"}));
  }
}

}  // namespace dxfimportwnd_test
