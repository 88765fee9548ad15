/*
 * Builds the dialog that asks for an input file, two codes and a data source, and leaves the
 * transfer itself to its caller, which reads the fields after OK. The file can be typed or chosen
 * with the open dialog, whose folder is kept outside the window and so outlasts it. The data
 * source is a fixed list whose item positions are the values DataSource hands out.
 */
#include "topo/windows/makeareaobjwnd.h"

#include <initializer_list>

#include "controls/dialogbuttons.h"
#include "platform/files/paths.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace makeareaobjwnd {

constexpr int kFieldLeft = 140;
constexpr int kFieldWidth = 240;

// With kFieldLeft at 140 the label spans 8 to 136, ending 4 pixels short of the field; the 3
// pixels added to Top lower the caption beside the taller edit.
TLabel* MakeLabel(TForm& Form, const char* Name, const char* Caption, int Top) {
  auto* label = Form.Create<TLabel>(&Form, Name);
  label->SetBounds(8, Top + 3, kFieldLeft - 12, 16);
  label->SetCaption(Caption);
  return label;
}

}  // namespace makeareaobjwnd

// A function-local static returned by reference: BrowseClick reads and writes the folder through
// this one call, and the next window starts from it.
std::string& MakeAreaObjFolder() {
  static std::string folder;
  return folder;
}

TMakeAreaObjWnd::TMakeAreaObjWnd() {
  using namespace makeareaobjwnd;
  SetCaption(kMakeAreaObjCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kFieldLeft + kFieldWidth + 8);
  SetClientHeight(174);

  FileNameLabel = MakeLabel(*this, "FileNameLabel", "Plik &wejściowy:", 8);
  FileName = Create<TEdit>(this, "FileName");
  FileName->SetBounds(kFieldLeft, 8, kFieldWidth - 80, 22);
  FileName->SetText("Obj.txt");
  FileNameLabel->SetFocusControl(FileName);
  Browse = Create<TButton>(this, "Browse");
  Browse->SetBounds(kFieldLeft + kFieldWidth - 74, 7, 74, 25);
  Browse->SetCaption("&Zmień");
  Browse->OnClick = [this](TComponent&) { BrowseClick(); };

  OutlineCodeLabel = MakeLabel(*this, "OutlineCodeLabel", "Kod &obrysu:", 40);
  OutlineCode = Create<TEdit>(this, "OutlineCode");
  OutlineCode->SetBounds(kFieldLeft, 40, kFieldWidth, 22);
  OutlineCodeLabel->SetFocusControl(OutlineCode);
  BuildingCodeLabel = MakeLabel(*this, "BuildingCodeLabel", "Kod &budynku:", 72);
  BuildingCode = Create<TEdit>(this, "BuildingCode");
  BuildingCode->SetBounds(kFieldLeft, 72, kFieldWidth, 22);
  BuildingCodeLabel->SetFocusControl(BuildingCode);
  SourceLabel = MakeLabel(*this, "SourceLabel", "&Sposób pozyskania:", 104);
  Source = Create<TComboBox>(this, "Source");
  Source->SetBounds(kFieldLeft, 104, kFieldWidth, 22);
  Source->SetStyle(TComboBoxStyle::DropDownList);
  // An item's position is the number DataSource returns and the records store, so new items belong
  // at the end and the order must stay.
  for (const char* item : {"nieznany", "pomiar bezpośredni", "digitalizacja ze zdjęcia lotniczego",
                           "digitalizacja z pierworysu", "digitalizacja z odbitek", "ze wskazań branżowych"})
    Source->Items().Add(item);
  Source->SetItemIndex(0);
  SourceLabel->SetFocusControl(Source);

  OkBtn = MakeOkButton(*this, 86, 140, 90);
  CancelBtn = MakeCancelButton(*this, 184, 140, 90);
  HelpBtn = MakeHelpButton(*this, 282, 140, 90);

  OpenDialog = Create<TOpenDialog>(this, "OpenDialog");
  OpenDialog->SetTitle(kMakeAreaObjOpenTitle);
  OpenDialog->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);
  SetActiveControl(FileName);
}

void TMakeAreaObjWnd::BrowseClick() {
  OpenDialog->SetInitialDir(MakeAreaObjFolder());
  OpenDialog->SetFileName(FileName->Text());
  // Cancelling, or an empty name, changes neither the edit nor the remembered folder.
  if (!OpenDialog->Execute() || OpenDialog->FileName().empty()) return;
  FileName->SetText(OpenDialog->FileName());
  MakeAreaObjFolder() = ExtractFileDir(OpenDialog->FileName());
}

// An index outside 0 to 5, such as -1 for no choice, gives 0. A seventh item would need the bound
// raised too, or its index 6 would also come back as 0.
std::uint8_t TMakeAreaObjWnd::DataSource() const {
  const int index = Source->ItemIndex();
  return static_cast<std::uint8_t>(index >= 0 && index <= 5 ? index : 0);
}
