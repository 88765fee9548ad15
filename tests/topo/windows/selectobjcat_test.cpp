// The choice of a layer catalogue for the objects configuration: the
// catalogues among the root's own children that hold text or line layers,
// chosen with the keyboard or by a double click.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/fail.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "topo/windows/activeobjwnd.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace selectobjcat_test {

using namespace platform;

class SelectObjCatTest : public ::testing::Test {
 protected:
  SelectObjCatTest() {
    EnsureApplication();
    // In the root's order (by name): "Linie" and "Opisy" hold layers of the
    // two kinds and are listed; "Pusty" holds none, "Grupa" is no
    // catalogue and "Wewnętrzny" is not the root's own child.
    linie = AddCatalogue(root, "Linie", 1);
    opisy = AddCatalogue(root, "Opisy", 0);
    AddCatalogue(root, "Pusty", -1);
    auto group = std::make_unique<TGrupaWarstw>("Grupa");
    AddLayer(*group, 1);
    AddCatalogue(*group, "Wewnętrzny", 1);
    root.AddChild(std::move(group));
  }
  // A catalogue Name under Parent with one layer of Kind (-1: none).
  TKatalogWarstw* AddCatalogue(TGrupaWarstw& Parent, const std::string& Name, int Kind) {
    auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, Name, &directory, "", "", nullptr);
    if (Kind >= 0) AddLayer(*catalogue, Kind);
    TKatalogWarstw* made = catalogue.get();
    Parent.AddChild(std::move(catalogue));
    return made;
  }
  static void AddLayer(TGrupaWarstw& Parent, int Kind) {
    TMainWarstwaHeader header;
    header.Kind = static_cast<std::uint8_t>(Kind);
    Parent.AddChild(std::make_unique<TWarstwa>(nullptr, nullptr, header, Kind == 0 ? "T" : "L", nullptr));
  }
  static std::vector<std::string> Items(TListBox& List) {
    std::vector<std::string> items;
    for (int i = 0; i < List.Items().Count(); ++i) items.push_back(List.Items()[i]);
    return items;
  }

  std::string directory = "/nonexistent/";
  TBazaWarstw root{"Widok"};
  TKatalogWarstw* linie = nullptr;
  TKatalogWarstw* opisy = nullptr;
};

TEST_F(SelectObjCatTest, ListsTheRootsCataloguesOfTextOrLineLayers) {
  auto window = MakeForm<TSelectObjCatWnd>(&root);
  EXPECT_EQ(window->Caption(), "Konfiguracja obiektów");
  EXPECT_EQ(window->ListLabel->Caption(), "&Wybierz katalog warstw:");
  EXPECT_EQ(window->CancelBtn->Caption(), "Anuluj");
  EXPECT_EQ(Items(*window->List), (std::vector<std::string>{"Linie", "Opisy"}));
  EXPECT_EQ(window->List->Items().Objects(0), linie);
  EXPECT_EQ(window->List->Items().Objects(1), opisy);
  EXPECT_EQ(window->Catalogue(), nullptr);
  // Without a map view open there is nothing to list.
  EXPECT_EQ(MakeForm<TSelectObjCatWnd>()->List->Items().Count(), 0);
}

// Shown modally: Tab goes from the list to OK and "Anuluj" and back; Enter
// takes the item chosen with the arrow keys, Escape closes without one.
TEST_F(SelectObjCatTest, KeyboardChoosesAndCloses) {
  struct Case {
    std::uint16_t Key;
    int Result;
  };
  for (const Case& c : {Case{VK_RETURN, mrOk}, Case{VK_ESCAPE, mrCancel}}) {
    auto window = MakeForm<TSelectObjCatWnd>(&root);
    TScriptedResponder responder(Fail);
    std::vector<std::string> order;
    responder.AnswerForm(
        [&](TForm& Form) {
          auto& w = dynamic_cast<TSelectObjCatWnd&>(Form);
          for (int i = 0; i < 4; ++i) {
            order.push_back(w.ActiveControl() != nullptr ? w.ActiveControl()->Name() : "");
            w.ActiveControl()->SendKey(VK_TAB);
          }
          w.List->SendKey(VK_DOWN);
          w.List->SendKey(VK_DOWN);
          w.List->SendKey(c.Key);
        },
        "Konfiguracja obiektów");
    EXPECT_EQ(window->ShowModal(), c.Result) << c.Key;
    EXPECT_EQ(order, (std::vector<std::string>{"List", "OkBtn", "CancelBtn", "List"}));
    EXPECT_EQ(window->Catalogue(), opisy) << c.Key;
  }
}

// A double click on an item closes with that item; one below the items
// chooses nothing and the window stays.
TEST_F(SelectObjCatTest, DoubleClickOnAnItemClosesWithOk) {
  auto window = MakeForm<TSelectObjCatWnd>(&root);
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& Form) {
        auto& w = dynamic_cast<TSelectObjCatWnd&>(Form);
        w.List->DblClickAt(5, w.List->ClientHeight() - 3);
        EXPECT_EQ(w.ModalResult(), mrNone);
        w.List->DblClickAt(5, 3);
      },
      "Konfiguracja obiektów");
  EXPECT_EQ(window->ShowModal(), mrOk);
  EXPECT_EQ(window->Catalogue(), linie);
}

}  // namespace selectobjcat_test
