// The database chooser "Wybór bazy": a small modal dialog that lists the
// database sets of the profile's "baza.ini" by their descriptions, sorted
// alphabetically, and hands back the identifier of the chosen set and
// whether it is to go into a new window ("Nowe okno"). It opens nothing
// itself.
//
// GUI thread only. Whoever makes the dialog owns it; the dialog owns its
// controls and the identifier behind every item of its list. The layer store
// is only read while the dialog is made.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBevel;
class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TLabel;
}  // namespace platform
class TLayerStore;

// The identifier of one database set (its key in section "baza") behind
// one item of the chooser's list; the shown text is kept only in the list.
class TIdBazyObj {
public:
  explicit TIdBazyObj(std::string Id) : Id(std::move(Id)) {}
  const std::string Id;
};

class TChBaseDlg : public platform::TForm {
public:
  static constexpr int kHelpContext = 15;

  // Lists the sets Store's file names: each under its description, or
  // under its identifier when the description is empty. Nothing is
  // selected; the list has the focus.
  explicit TChBaseDlg(TLayerStore& Store);
  ~TChBaseDlg() override;

  // Selects the first item (in list order) whose identifier is exactly Id
  // (letter case counts); none matching leaves the selection as it is.
  void SelectBaseId(const std::string& Id);
  // The identifier of the selected item; empty when none is selected.
  void GetBaseId(std::string& Id) const;
  std::string BaseId() const;
  // "Nowe okno" was checked (read after the dialog closed).
  bool NewWindow() const;

  platform::TBevel* Bevel1 = nullptr;
  platform::TLabel* Label1 = nullptr;
  platform::TComboBox* Baza = nullptr;
  platform::TCheckBox* NewWindowCB = nullptr;
  platform::TButton* OKBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;

private:
  // "OK" without a selection keeps the dialog open.
  void OKBtnClick();

  std::vector<std::unique_ptr<TIdBazyObj>> ids_;
};
