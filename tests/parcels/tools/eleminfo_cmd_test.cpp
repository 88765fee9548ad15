// The view's information command with the program's element-information
// maker: a view that is not a cadastral one gets the plain window with the
// survey document's designation written by the command, and a maker's own
// window is shown as the maker filled it (the command leaves row 6 alone).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/infownd.h"
#include "objtools/edit_fixture.h"
#include "parcels/tools/grobjinfooperat.h"
#include "view/tools/eleminfo.h"

namespace eleminfo_cmd_test {

class ElementInfoCommandTest : public EditMapTest {
 protected:
  void SetUp() override {
    EditMapTest::SetUp();
    saved_ = ElementInfoMaker();
  }
  void TearDown() override {
    SetElementInfoMaker(saved_);
    EditMapTest::TearDown();
  }
  // The rows of the window the next information pick shows, and its kind.
  std::vector<std::string> PickInfo(bool& WithOperat) {
    std::vector<std::string> rows;
    responder->AnswerForm([&](platform::TForm& Form) {
      auto& info = dynamic_cast<TGrObjInfo&>(Form);
      WithOperat = dynamic_cast<TGrObjInfoOperat*>(&info) != nullptr;
      for (int i = 0; i < info.Info().LineCount(); ++i) rows.push_back(info.Info().Line(i));
      Form.SetModalResult(platform::mrOk);
    });
    view->CmdInfo();
    Click(50, 100);
    view->ResetKrzyz();
    return rows;
  }

  TElementInfoMaker saved_;
};

TEST_F(ElementInfoCommandTest, PlainViewKeepsThePlainWindowAndAMakersWindowIsShown) {
  TLinia* line = AddLine(50, 20, 50, 180);
  line->SetIdent(5);

  // The program's maker: this view is no cadastral one.
  SetElementInfoMaker(MakeCadastralElementInfo);
  bool withOperat = true;
  std::vector<std::string> rows = PickInfo(withOperat);
  EXPECT_FALSE(withOperat);
  ASSERT_GT(rows.size(), 6u);
  EXPECT_EQ(rows[6], "Podstawa zmian:\t5");

  // A maker's window keeps the row it wrote.
  std::vector<std::uint32_t> asked;
  SetElementInfoMaker([&](TTvView&, std::uint32_t Ident) -> std::unique_ptr<TGrObjInfo> {
    asked.push_back(Ident);
    auto info = MakeElementInfoWithOperat(nullptr, Ident);
    info->SetValue(kElementInfoOperatRow, 1, "z okna widoku");
    return info;
  });
  rows = PickInfo(withOperat);
  EXPECT_TRUE(withOperat);
  EXPECT_EQ(asked, std::vector<std::uint32_t>{5});
  ASSERT_GT(rows.size(), 6u);
  EXPECT_EQ(rows[6], "Podstawa zmian:\tz okna widoku");
  EXPECT_NE(rows[3].find("LINIE"), std::string::npos);
}

}  // namespace eleminfo_cmd_test
