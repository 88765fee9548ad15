/*
 * Edits the description of a descriptive raster in a modal window. The constructor builds the
 * controls in two columns, fills them from the raster's header and kind block, and sets the
 * handlers. Until the window closes, edits live only in the controls; the OnClose handler then
 * calls FormClose to write them back, if the answer was OK. The folder of the last palette file
 * picked is shared by all windows of the run and is kept even after Cancel.
 */
#include "rasters/windows/descriptivedescrwnd.h"

#include <string>

#include "controls/dialogbuttons.h"
#include "foundation/text/datetime.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/tiled/descriptiveraster.h"
#include "rasters/windows/rasdescrwnd.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace descriptivedescrwnd {

constexpr int kValueLeft = 180;
constexpr int kWidth = 480;

// Returned by reference, so the close handler can assign to it and LastPaletteDirectory sees the
// new folder at once.
std::string& LastDirectory() {
  static std::string folder;
  return folder;
}

// The label sits 3 pixels below Top so that its text lines up with a 22-pixel edit placed at the
// same Top. It ends at 176, 4 pixels before the value column.
TLabel* MakeCaption(TWinControl& Parent, const char* Name, const char* Text, int Top) {
  auto* label = Parent.Create<TLabel>(&Parent, Name);
  label->SetBounds(8, Top + 3, kValueLeft - 12, 16);
  label->SetCaption(Text);
  return label;
}

TLabel* Value(TWinControl& Parent, const char* Name, int Top) {
  auto* label = Parent.Create<TLabel>(&Parent, Name);
  label->SetBounds(kValueLeft, Top + 3, kWidth - kValueLeft - 8, 16);
  return label;
}

// Callers pass the length of the matching tvn field, so the limit of the control follows the
// format's constant.
TEdit* MakeEdit(TWinControl& Parent, const char* Name, int Left, int Top, int Width, std::size_t MaxLength) {
  auto* edit = Parent.Create<TEdit>(&Parent, Name);
  edit->SetBounds(Left, Top, Width, 22);
  edit->SetMaxLength(static_cast<int>(MaxLength));
  return edit;
}

}  // namespace descriptivedescrwnd

const std::string& LastPaletteDirectory() { return descriptivedescrwnd::LastDirectory(); }

// Raster is kept by reference and written to on closing, so it has to outlive the window.
TDescriptiveDescrWnd::TDescriptiveDescrWnd(TDescriptiveRaster& Raster) : raster_(Raster) {
  using namespace descriptivedescrwnd;
  SetCaption(kDescriptiveDescrCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(kWidth);
  SetClientHeight(254);

  MakeCaption(*this, "FmtLabel", "Format pliku:", 8);
  Fmt = Value(*this, "Fmt", 8);
  MakeCaption(*this, "PicWidthLabel", "Szerokość obrazu:", 30);
  PicWidth = Value(*this, "PicWidth", 30);
  MakeCaption(*this, "PicHeightLabel", "Wysokość obrazu:", 52);
  PicHeight = Value(*this, "PicHeight", 52);
  // The edit is created before its caption, because the caption needs it as the target of its
  // access key.
  Title1 = MakeEdit(*this, "Title1", kValueLeft, 76, 110, tvn::kDesignationLength);
  MakeCaption(*this, "TitleLabel", "&Tytuł:", 76)->SetFocusControl(Title1);
  // The description may take what the designation leaves of the name: 50 - 13 = 37 characters. The
  // field starts 6 pixels after the designation and ends at 472, in line with the fields below.
  Title2 = MakeEdit(*this, "Title2", kValueLeft + 116, 76, kWidth - kValueLeft - 124,
                    tvn::kNameLength - tvn::kDesignationLength);
  Descr = MakeEdit(*this, "Descr", kValueLeft, 104, kWidth - kValueLeft - 8, tvn::kRemarksLength);
  MakeCaption(*this, "DescrLabel", "&Opis:", 104)->SetFocusControl(Descr);
  MakeCaption(*this, "DateLabel", "Data utworzenia:", 132);
  Date = Value(*this, "Date", 132);
  // Narrower than the description field to make room for the browse button: it ends at 436 and the
  // button begins at 442.
  PaletteFile = MakeEdit(*this, "PaletteFile", kValueLeft, 156, kWidth - kValueLeft - 44, tvn::kPaletteFileLength);
  MakeCaption(*this, "PaletteFileLabel", "Plik z paletą &kolorów:", 156)->SetFocusControl(PaletteFile);
  Browse = Create<TButton>(this, "Browse");
  Browse->SetBounds(kWidth - 38, 155, 30, 24);
  Browse->SetCaption("...");
  Browse->SetHint("Podaj plik z opisem palety kolorów");
  Browse->SetShowHint(true);
  DefaultPalette = MakeEdit(*this, "DefaultPalette", kValueLeft, 184, 200, tvn::kPaletteNameLength);
  MakeCaption(*this, "DefaultPaletteLabel", "&Domyślna paleta:", 184)->SetFocusControl(DefaultPalette);

  OkBtn = MakeOkButton(*this, kWidth - 296, 221, 88);
  CancelBtn = MakeCancelButton(*this, kWidth - 200, 221, 88);
  HelpBtn = MakeHelpButton(*this, kWidth - 104, 221, 88);

  const tvn::TTvnHeader& h = Raster.Header;
  Fmt->SetCaption("TVN opisowy");
  PicWidth->SetCaption(std::to_string(h.Width));
  PicHeight->SetCaption(std::to_string(h.Height));
  // The header holds the title as one string; it is split here for the two fields and joined again
  // in FormClose.
  const TRasterTitleParts title = SplitRasterTitle(h.Name);
  Title1->SetText(title.Designation);
  Title2->SetText(title.Description);
  Descr->SetText(h.Remarks);
  Date->SetCaption(PackedDateToStr(h.Date));
  PaletteFile->SetText(Raster.Block.PaletteFile);
  DefaultPalette->SetText(Raster.Block.PaletteName);

  Browse->OnClick = [this](TComponent&) { BrowseClick(); };
  // Runs however the window is closed, so the result is tested here before anything is written to
  // the raster.
  OnClose = [this](TComponent&, TCloseAction&) {
    // The folder of a file chosen is kept whatever the answer.
    if (!chosen_.empty()) LastDirectory() = ExtractFileDir(chosen_);
    if (ModalResult() == mrOk) FormClose();
  };
  SetActiveControl(Title1);
}

void TDescriptiveDescrWnd::BrowseClick() {
  TOpenDialog dialog;
  dialog.SetFilter("Opis kolorów (*.rcd)|*.rcd|Wszystkie pliki (*.*)|*.*");
  dialog.SetTitle("Podaj plik z opisem palety kolorów");
  dialog.SetOptions(ofHideReadOnly | ofPathMustExist);
  dialog.SetInitialDir(descriptivedescrwnd::LastDirectory());
  // Cancelling the file dialog keeps both the text in the field and an earlier choice.
  if (!dialog.Execute()) return;
  // Remembered apart from the field, which may still be edited by hand. The text of the field is
  // what goes into the raster; chosen_ only decides the folder for the next dialog, so a typed
  // path does not move it.
  chosen_ = dialog.FileName();
  PaletteFile->SetText(chosen_);
}

// Each text is cut to its field length here as well, whatever the controls let through. The title
// goes through JoinRasterTitle instead, which restores the fixed place of the description within
// the name.
void TDescriptiveDescrWnd::FormClose() {
  tvn::TTvnHeader& h = raster_.Header;
  h.Name = JoinRasterTitle(Title1->Text(), Title2->Text());
  h.Remarks = TruncateCp1250(Descr->Text(), tvn::kRemarksLength);
  raster_.Block.PaletteFile = TruncateCp1250(PaletteFile->Text(), tvn::kPaletteFileLength);
  raster_.Block.PaletteName = TruncateCp1250(DefaultPalette->Text(), tvn::kPaletteNameLength);
}

bool RunDescriptiveDescrWnd(TDescriptivePalettes& Palettes, TDescriptiveRaster& Raster) {
  (void)Palettes;
  // The temporary form lives to the end of this expression, so its controls and handlers are still
  // there while ShowModal runs, and it is destroyed before the caller gets the answer.
  return MakeForm<TDescriptiveDescrWnd>(Raster)->ShowModal() == mrOk;
}
