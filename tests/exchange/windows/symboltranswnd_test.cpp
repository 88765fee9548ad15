// The transcription table editor of the DXF import, driven offscreen: the
// grid as it opens, the names the program lacks in red, only the program's
// column selectable, names written from the list (the layer's default line
// type as "0"), and OK saving the table as a transcription file (an empty
// program name as a blank), not saving for the temporary table, and staying
// open when the file cannot be created or written.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/scratch_folder.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/windows/symboltranswnd.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/forms/dialogs.h"

namespace symboltranswnd_test {

using namespace platform;

std::string ReadAll(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The import's table: DXF names as keys, counts of occurrences.
void Fill(TStrSOList& Table) {
  Table.Add(std::make_unique<TSymbolTrans>("BLOK", "", 7));
  Table.Add(std::make_unique<TSymbolTrans>("drzewo", "drzewo", 2));
  Table.Add(std::make_unique<TSymbolTrans>("KRZAK", "", 1));
  Table.Sort();
}

TEST(SymbolTransWnd, GridNamesAndColours) {
  TStrSOList table;
  Fill(table);
  auto w = MakeForm<TSymbolTransWnd>(table, "");
  w->ShowNames({"Drzewo", "krzak", "SŁUP"}, false);
  EXPECT_EQ(w->Caption(), "Transkrypcja symboli");
  EXPECT_EQ(w->Lab->Caption(), "&Symbole TOLVIKY:");
  EXPECT_EQ(w->AllList->Hint(), "Podwójne kliknięcie powoduje przepisanie nazwy do tabeli");
  EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
  TStringGrid& g = *w->Viewer;
  EXPECT_EQ(g.Rows(0), (std::vector<std::string>{"DXF", "Ilość", "TOLVIKA"}));
  EXPECT_EQ(g.Rows(1), (std::vector<std::string>{"BLOK", "7", ""}));
  EXPECT_EQ(g.Rows(2), (std::vector<std::string>{"DRZEWO", "2", "DRZEWO"}));
  EXPECT_EQ(g.Rows(3), (std::vector<std::string>{"KRZAK", "1", ""}));
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.Row(), 1);
  // Names the list lacks are red; letter case does not count.
  const struct {
    int row;
    TColor colour;
  } colours[] = {{1, clRed}, {2, clBlack}, {3, clBlack}};
  for (const auto& c : colours) {
    const TGridCellLook look = g.CellLook(0, c.row);
    EXPECT_TRUE(look.HasFont) << c.row;
    EXPECT_EQ(look.Font.Color, c.colour) << c.row;
  }
  // Only the program's column can be chosen.
  g.UserSelectCell(0, 3);
  g.UserSelectCell(1, 3);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.Row(), 1);
  g.UserSelectCell(2, 3);
  EXPECT_EQ(g.Row(), 3);

  // A name chosen in the list goes into the current cell.
  w->AllList->SetItemIndex(w->AllList->Items().IndexOf("SŁUP"));
  w->SelectBtn->Click();
  EXPECT_EQ(g.Cells(2, 3), "SŁUP");
  w->AllList->SetItemIndex(w->AllList->Items().IndexOf("krzak"));
  ASSERT_TRUE(w->AllList->OnDblClick);
  w->AllList->OnDblClick(*w->AllList);
  EXPECT_EQ(g.Cells(2, 3), "krzak");
}

TEST(SymbolTransWnd, LineTypesWriteTheLayerDefaultAsZero) {
  TStrSOList table;
  table.Add(std::make_unique<TLineTrans>("KRESKA", "", 3));
  auto w = MakeForm<TSymbolTransWnd>(table, "");
  w->ShowNames({"ciągła"}, true);
  EXPECT_EQ(w->Caption(), "Transkrypcja linii");
  EXPECT_EQ(w->Lab->Caption(), "&Typy linii TOLVIKY:");
  EXPECT_GE(w->AllList->Items().IndexOf("0 - Domyślny dla warstwy"), 0);
  EXPECT_EQ(w->Viewer->CellLook(0, 1).Font.Color, clRed);
  w->AllList->SetItemIndex(w->AllList->Items().IndexOf("0 - Domyślny dla warstwy"));
  w->SelectBtn->Click();
  EXPECT_EQ(w->Viewer->Cells(2, 1), "0");
}

TEST(SymbolTransWnd, OkSavesTheTable) {
  ScratchFolder scratch;
  const std::string path = scratch / "symbole.txt";
  TStrSOList table;
  Fill(table);
  auto w = MakeForm<TSymbolTransWnd>(table, path);
  // Typed as the user typed it; the empty one stays empty.
  ASSERT_TRUE(w->Viewer->UserEditCell(2, 3, "Krzak_1"));
  w->OkButton->Click();
  EXPECT_EQ(w->ModalResult(), mrOk);
  EXPECT_EQ(static_cast<TTransEntry*>(table.Items(2))->Value, "Krzak_1");
  EXPECT_EQ(ReadAll(path), " BLOK\r\nDRZEWO DRZEWO\r\nKrzak_1 KRZAK\r\n");

  // The file reads back as the import's table.
  TStrSOList back;
  ASSERT_TRUE(TSymbolTrans::LoadFile(back, path, TTransUse::Import));
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(FindTrans(back, "KRZAK")->Value, "KRZAK_1");
  // The blank line start is skipped: " BLOK" reads as the name BLOK alone.
  EXPECT_EQ(FindTrans(back, "BLOK")->Value, "BLOK");
}

TEST(SymbolTransWnd, TemporaryTablesAreNotSaved) {
  ScratchFolder scratch;
  for (const char* name : {"", "<ustawienia tymczasowe>"}) {
    TStrSOList table;
    Fill(table);
    auto w = MakeForm<TSymbolTransWnd>(table, name);
    ASSERT_TRUE(w->Viewer->UserEditCell(2, 1, "B"));
    w->OkButton->Click();
    EXPECT_EQ(w->ModalResult(), mrOk);
    EXPECT_EQ(static_cast<TTransEntry*>(table.Items(0))->Value, "B");
  }
}

TEST(SymbolTransWnd, AFileThatCannotBeWrittenKeepsTheWindowOpen) {
  ScratchFolder scratch;
  const std::string missing = scratch / "brak/symbole.txt";
  const std::string path = scratch / "symbole.txt";
  TStrSOList table;
  Fill(table);
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(IDOK);
  responder.AnswerMessageBox(IDOK);
  {
    auto w = MakeForm<TSymbolTransWnd>(table, missing);
    w->OkButton->Click();
    EXPECT_EQ(w->ModalResult(), mrNone);
  }
  {
    auto w = MakeForm<TSymbolTransWnd>(table, path);
    FaultScope fault({FaultOp::Write, 1, true, "symbole.txt"});
    w->OkButton->Click();
    EXPECT_EQ(w->ModalResult(), mrNone);
  }
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[0].text, "Nie można utworzyć pliku: " + missing);
  EXPECT_EQ(responder.Shown()[1].text.rfind("Błąd zapisu pliku: " + path, 0), 0u) << responder.Shown()[1].text;
  for (const auto& shown : responder.Shown()) EXPECT_EQ(shown.flags & MB_ICONERROR, MB_ICONERROR);
}

}  // namespace symboltranswnd_test
