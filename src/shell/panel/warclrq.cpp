/*
 * Asks for a last confirmation in a window whose controls are all made and placed in the
 * constructor. The caller fills the list through SetLayers, shows the window and, after OK, reads
 * BackupDir, which OkClick sets. Nothing here empties or copies a layer; that is left to the
 * caller.
 */
#include "shell/panel/warclrq.h"

#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

TClearWarstwaQ::TClearWarstwaQ() {
  SetCaption("Zerowanie warstw");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(392);
  SetClientHeight(300);

  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetBounds(8, 8, 376, 20);
  Label1->SetAlignment(TAlignment::Center);
  Label1->SetFont(TLabelFont{"", 12, true, false, 0x0000FF});
  Label1->SetCaption("Uwaga !!!");
  Label2 = Create<TLabel>(this, "Label2");
  Label2->SetBounds(8, 32, 376, 32);
  Label2->SetAlignment(TAlignment::Center);
  Label2->SetWordWrap(true);
  Label2->SetCaption("Następujące warstwy zostaną wyzerowane. Zostanie skasowana cała ich zawartość");
  WarstwyList = Create<TListBox>(this, "WarstwyList");
  WarstwyList->SetBounds(8, 68, 376, 140);
  Label3 = Create<TLabel>(this, "Label3");
  Label3->SetBounds(8, 216, 120, 16);
  Label3->SetCaption("Kontynować?");
  Backup = Create<TCheckBox>(this, "Backup");
  Backup->SetBounds(200, 216, 184, 17);
  Backup->SetCaption("&Tworzyć kopię");
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(104, 260, 80, 27);
  BitBtn1->OnClick = [this](TComponent&) { OkClick(); };
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetBounds(208, 260, 80, 27);
  Dir = Create<TSaveDialog>(this, "Dir");
  Dir->SetFileName("*.*");
  SetActiveControl(WarstwyList);
}

void TClearWarstwaQ::SetLayers(const std::vector<std::string>& Layers) {
  WarstwyList->Items().Clear();
  for (const std::string& layer : Layers) WarstwyList->Items().Add(layer);
}

void TClearWarstwaQ::OkClick() {
  // Cleared first, so a folder from an earlier OK does not survive an unchecked box or a cancelled
  // dialog.
  backupDir_.clear();
  if (!Backup->Checked()) return;
  Dir->SetFileName("*.*");
  if (!Dir->Execute()) {
    // Takes back the OK, so the user can pick again or uncheck the box.
    SetModalResult(mrNone);
    return;
  }
  const std::string& name = Dir->FileName();
  const auto slash = name.find_last_of('/');
  backupDir_ = slash == std::string::npos ? std::string(".") : name.substr(0, slash == 0 ? 1 : slash);
}
