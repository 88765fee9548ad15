#include "shell/database/dbchooser.h"

#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "platform/gui/controls/controls_std.h"

using namespace platform;

TChBaseDlg::TChBaseDlg(TLayerStore& Store) {
  SetCaption("Wybór bazy");
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(384);
  SetClientHeight(142);

  // The framed part at the left, the buttons in a column at the right, each
  // button on the row of the control before it, so that Tab goes in
  // reading order: the list, "OK", "&Nowe okno", "Anuluj", "&Pomoc".
  Bevel1 = Create<TBevel>(this, "Bevel1");
  Bevel1->SetBounds(8, 8, 281, 126);
  Bevel1->SetShape(TBevelShape::Frame);
  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetBounds(20, 20, 257, 16);
  Label1->SetCaption("Identyfikator Bazy:");
  Baza = Create<TComboBox>(this, "Baza");
  Baza->SetStyle(TComboBoxStyle::DropDownList);
  Baza->SetSorted(true);
  Baza->SetBounds(20, 40, 257, 21);
  Label1->SetFocusControl(Baza);
  NewWindowCB = Create<TCheckBox>(this, "NewWindowCB");
  NewWindowCB->SetBounds(20, 76, 257, 17);
  NewWindowCB->SetCaption("&Nowe okno");

  OKBtn = Create<TButton>(this, "OKBtn");
  OKBtn->SetBounds(300, 38, 75, 25);
  OKBtn->SetCaption("OK");
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  OKBtn->OnClick = [this](TComponent&) { OKBtnClick(); };
  CancelBtn = Create<TButton>(this, "CancelBtn");
  CancelBtn->SetBounds(300, 72, 75, 25);
  CancelBtn->SetCaption("Anuluj");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::Help);
  BitBtn1->SetCaption("&Pomoc");
  BitBtn1->SetBounds(300, 106, 75, 25);

  // The listing runs to its end, so that the store is left without one.
  TBazaDat dat;
  for (int rc = DBInt::InitBases(Store, dat); rc == kDBOk; rc = DBInt::ReloadBases(Store, dat)) {
    ids_.push_back(std::make_unique<TIdBazyObj>(dat.Name));
    Baza->Items().Add(dat.Caption, ids_.back().get());
  }
  Baza->SetItemIndex(-1);
  SetActiveControl(Baza);
}

TChBaseDlg::~TChBaseDlg() = default;

void TChBaseDlg::SelectBaseId(const std::string& Id) {
  TStrings& items = Baza->Items();
  for (int i = 0; i < items.Count(); ++i) {
    if (static_cast<const TIdBazyObj*>(items.Objects(i))->Id == Id) {
      Baza->SetItemIndex(i);
      return;
    }
  }
}

void TChBaseDlg::GetBaseId(std::string& Id) const { Id = BaseId(); }

std::string TChBaseDlg::BaseId() const {
  const int index = Baza->ItemIndex();
  if (index < 0 || index >= Baza->Items().Count()) return {};
  return static_cast<const TIdBazyObj*>(Baza->Items().Objects(index))->Id;
}

bool TChBaseDlg::NewWindow() const { return NewWindowCB->Checked(); }

void TChBaseDlg::OKBtnClick() {
  if (Baza->ItemIndex() < 0) SetModalResult(mrNone);
}
