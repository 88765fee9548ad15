// The objects configuration files: each of the five loaded, shown in a grid,
// formatted and written back unchanged; what each shows for an empty file;
// the lines of one code among others; the source editor cancelled and
// confirmed; a file that cannot be written.
#include "topo/store/objconfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/edits/kbedit.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class ObjectConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    grid_.SetColCount(10);
    grid_.SetRowCount(2);
  }
  std::string Dir() const { return folder_.Path() + "/"; }
  void Put(const std::string& Name, const std::vector<std::string>& Lines) {
    std::string bytes;
    for (const std::string& line : Lines) bytes += platform::Utf8ToCp1250(line) + "\r\n";
    folder_.Put(Name, bytes);
  }
  // The grid's data rows, Columns cells each.
  Rows GridRows(int Columns) const {
    Rows rows;
    for (int r = 1; r < grid_.RowCount(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < Columns; ++c) rows.back().push_back(grid_.Cells(c, r));
    }
    return rows;
  }
  // Loads the file, shows it and writes it again: the file must come back
  // byte for byte.
  void RoundTrip(TObjectConfig& Config, const std::string& Path, const std::string& Code = "") {
    const std::string before = ScratchFolder::Get(Path);
    Config.Load();
    Config.ParseLines(grid_, Code);
    EXPECT_FALSE(Config.Parsing);
    Config.Lines.clear();
    Config.Save(&grid_, Code);
    EXPECT_EQ(ScratchFolder::Get(Path), before);
  }

  ScratchFolder folder_;
  platform::TStringGrid grid_;
};

TEST_F(ObjectConfigFiles, DescriptionsRoundTrip) {
  Put("OPISY.TXT", {R"("BUD",3,"Budynek","bud",0,0,1,16,3,"wys","szer","dł")",
                    R"("ŁĄKA",2,"Łąka","",0,0,0,1,0,"","","")"});
  TDescrConfig config(Dir(), "OPISY.TXT");
  RoundTrip(config, Dir() + "OPISY.TXT");
  EXPECT_EQ(GridRows(10), (Rows{{"BUD", "3", "Budynek", "bud", "powierzchnia*pole1", "16", "trzy liczby", "wys", "szer", "dł"},
                                {"ŁĄKA", "2", "Łąka", "", "brak", "1", "brak", "", "", ""}}));
}

TEST_F(ObjectConfigFiles, InterfacesRoundTripInTheirOwnDirectory) {
  std::filesystem::create_directory(folder_ / "interf");
  const std::string path = folder_ / "interf/PLIKI.TXT";
  {
    std::string bytes = platform::Utf8ToCp1250(R"("ABC","/opt/zapytanie",0,0,1,0,Courier New,10,238)") + "\r\n" +
                        platform::Utf8ToCp1250(R"("~bud","/opt/lib.so",6,0,0,1,Arial,12,204)") + "\r\n";
    folder_.Put("interf/PLIKI.TXT", bytes);
  }
  TInterfConfig config(Dir(), folder_ / "interf", "PLIKI.TXT");
  EXPECT_EQ(config.Path(), path);
  RoundTrip(config, path);
  EXPECT_EQ(GridRows(6), (Rows{{"ABC", "/opt/zapytanie", "0 - pytający 1", "tak", "nie", "Courier New,10,238"},
                               {"~bud", "/opt/lib.so", "6 - informacyjny", "nie", "tak", "Arial,12,204"}}));
}

TEST_F(ObjectConfigFiles, LayersRoundTrip) {
  Put("baza.cnf", {"1 L  DROGI gminne", "12 T  OPISY"});
  TLayersConfig config(Dir(), "baza.cnf");
  RoundTrip(config, Dir() + "baza.cnf");
  EXPECT_EQ(GridRows(2), (Rows{{"1", "L  DROGI gminne"}, {"12", "T  OPISY"}}));
  // A line as other programs write it is shown with the token upper-cased
  // and two blanks; a line lacking a part is left out.
  config.Lines = {"7 l roads", "8", "x L A", "9 T"};
  config.ParseLines(grid_, "");
  EXPECT_EQ(GridRows(2), (Rows{{"7", "L  roads"}}));
  EXPECT_EQ(config.LayerTexts(), (std::vector<std::pair<std::string, std::int32_t>>{{"L  roads", 7}}));
}

TEST_F(ObjectConfigFiles, LabelsOfOneCodeAmongOthers) {
  Put("KODATR.TXT", {R"("INNY",1,"X","x",0,0)", R"("BUD",1,"WYS","Wysokość",2,1)", R"("BUD",2,"NR","Numer",0,3)"});
  TAttrConfig config(Dir(), "KODATR.TXT");
  config.Load();
  config.ParseLines(grid_, "bud");
  EXPECT_EQ(GridRows(5), (Rows{{"1", "WYS", "Wysokość", "2", "liczba rzeczywista"}, {"2", "NR", "Numer", "0", "symbol"}}));
  // Written back: the code's lines first, the other code's kept.
  config.Save(&grid_, "bud");
  EXPECT_EQ(config.Lines, (std::vector<std::string>{R"("BUD",1,"WYS","Wysokość",2,1)", R"("BUD",2,"NR","Numer",0,3)",
                                                     R"("INNY",1,"X","x",0,0)"}));
  // A code without lines shows one default row; one empty row writes none.
  config.ParseLines(grid_, "nowy");
  EXPECT_EQ(GridRows(5), (Rows{{"1", "", "", "0", "dowolny tekst"}}));
  grid_.SetCells(0, 1, "");
  config.FormatLines(grid_, "BUD");
  EXPECT_EQ(config.Lines, (std::vector<std::string>{R"("INNY",1,"X","x",0,0)"}));
}

// A code with Polish letters, given in lower case, names the lines written
// upper-cased: saving replaces them rather than writing them a second time.
TEST_F(ObjectConfigFiles, ACodeWithPolishLettersInLowerCaseReplacesItsLines) {
  Put("KODATR.TXT", {R"("ŁĄKA",1,"WYS","Wysokość",2,1)", R"("INNY",1,"X","x",0,0)"});
  TAttrConfig config(Dir(), "KODATR.TXT");
  config.Load();
  config.ParseLines(grid_, "łąka");
  EXPECT_EQ(GridRows(5), (Rows{{"1", "WYS", "Wysokość", "2", "liczba rzeczywista"}}));
  config.Save(&grid_, "łąka");
  EXPECT_EQ(config.Lines, (std::vector<std::string>{R"("ŁĄKA",1,"WYS","Wysokość",2,1)", R"("INNY",1,"X","x",0,0)"}));
}

TEST_F(ObjectConfigFiles, ElementLabelsTranslateLayersAndLabelCodes) {
  Put("baza.cnf", {"1 L  DROGI", "5 L  BUDYNKI"});
  Put("KODATR.TXT", {R"("BUD",1,"WYS","w",0,0)", R"("BUD",3,"NR","n",0,0)", R"("INNY",2,"ZZ","z",0,0)"});
  Put("KODPOCZ.TXT", {R"("INNY",1,0,2)", R"("BUD",5,2,1,3,2)", R"("BUD",1,0)"});
  TLayersConfig layers(Dir(), "baza.cnf");
  TAttrConfig attr(Dir(), "KODATR.TXT");
  TLAttrConfig config(Dir(), attr, layers, "KODPOCZ.TXT");
  layers.Load();
  attr.Load();
  config.Load();
  config.ParseLines(grid_, "Bud");
  // Label 2 is another code's: left out.
  EXPECT_EQ(GridRows(3), (Rows{{"L  BUDYNKI", "2", "WYS,NR"}, {"L  DROGI", "0", ""}}));
  // Written back: the same lines of the code, rows of unknown layers and
  // unknown label codes left out.
  grid_.SetRowCount(4);
  grid_.SetCells(0, 3, "L  NIEMA");
  grid_.SetCells(2, 1, "WYS, XX,NR");
  config.Save(&grid_, "Bud");
  EXPECT_EQ(config.Lines, (std::vector<std::string>{R"("BUD",5,2,1,3)", R"("BUD",1,0)", R"("INNY",1,0,2)"}));
  // No line of the code: one row with sublayer 0.
  config.ParseLines(grid_, "NOWY");
  EXPECT_EQ(GridRows(3), (Rows{{"", "0", ""}}));
}

TEST_F(ObjectConfigFiles, EmptyFilesShowOneDefaultRow) {
  TDescrConfig descr(Dir(), "OPISY.TXT");
  descr.Load();
  EXPECT_TRUE(descr.Lines.empty());
  descr.ParseLines(grid_, "");
  EXPECT_EQ(GridRows(7), (Rows{{"", "0", "", "", "brak", "1", "brak"}}));
  TInterfConfig interf(Dir(), "", "PLIKI.TXT");
  EXPECT_EQ(interf.Path(), Dir() + "PLIKI.TXT");
  interf.Load();
  interf.ParseLines(grid_, "");
  EXPECT_EQ(GridRows(5), (Rows{{"", "", "0 - pytający 1", "tak", "tak"}}));
  TLayersConfig layers(Dir(), "baza.cnf");
  layers.ParseLines(grid_, "");
  EXPECT_EQ(GridRows(2), (Rows{{"1", ""}}));
  grid_.SetCells(0, 1, "");
  layers.Save(&grid_, "");
  EXPECT_EQ(ScratchFolder::Get(Dir() + "baza.cnf"), "");
}

TEST_F(ObjectConfigFiles, AFileThatCannotBeWrittenIsSaid) {
  TDescrConfig config(Dir() + "brak/", "OPISY.TXT");
  config.Lines = {"\"A\",0"};
  try {
    config.Save(nullptr, "");
    ADD_FAILURE() << "no error";
  } catch (const ETvError& e) {
    EXPECT_EQ(std::string(e.what()), "Nie można utworzyć pliku: " + Dir() + "brak/OPISY.TXT");
  }
}

TEST_F(ObjectConfigFiles, EditSourceFileCancelledLeavesTheGridAndNoTemporaryFile) {
  Put("OPISY.TXT", {R"("BUD",3,"Budynek","bud",0,0,1,16,3,"","","")", R"("A",0,"","",0,0,0,1,0,"","","")"});
  TDescrConfig config(Dir(), "OPISY.TXT");
  config.Load();
  config.ParseLines(grid_, "");
  const Rows shown = GridRows(10);
  std::string temp, edited;
  {
    platform::TScriptedResponder responder(Fail);
    responder.AnswerForm([&](platform::TForm& form) {
      temp = dynamic_cast<TkbeditForm&>(form).FileName();
      edited = ScratchFolder::Get(temp);
      form.SetModalResult(platform::mrCancel);
    });
    EXPECT_FALSE(config.EditSourceFile(grid_, ""));
  }
  EXPECT_EQ(std::filesystem::path(temp).filename().string().substr(0, 3), "tv_");
  EXPECT_EQ(std::filesystem::path(temp).extension(), ".tmp");
  EXPECT_EQ(edited, ScratchFolder::Get(Dir() + "OPISY.TXT"));
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_EQ(GridRows(10), shown);
}

TEST_F(ObjectConfigFiles, EditSourceFileConfirmedParsesTheEditedLines) {
  TAttrConfig config(Dir(), "KODATR.TXT");
  config.Lines = {R"("INNY",1,"X","x",0,0)"};
  config.ParseLines(grid_, "BUD");
  std::string temp;
  {
    platform::TScriptedResponder responder(Fail);
    responder.AnswerForm([&](platform::TForm& form) {
      temp = dynamic_cast<TkbeditForm&>(form).FileName();
      // The editor saved the file.
      std::ofstream(temp, std::ios::binary | std::ios::trunc)
          << platform::Utf8ToCp1250("\"bud\",4,\"ŁK\",\"ł\",1,5\r\n\"INNY\",1,\"X\",\"x\",0,0\r\n");
      form.SetModalResult(platform::mrOk);
    });
    EXPECT_TRUE(config.EditSourceFile(grid_, "BUD"));
  }
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_EQ(GridRows(5), (Rows{{"4", "ŁK", "ł", "1", "symbol zbudowany z elementów na warstwie"}}));
}

}  // namespace
