/*
 * Builds five pages of print settings and copies their values between the controls and a TConfig
 * record. The constructor gets the page panels from the kit, fills them with rows and keeps the
 * control pointers; afterwards the Load methods put a record into the controls and the Save
 * methods read it back, page by page. Three pages share one layout, so one builder and one pair of
 * copying templates serve them, each steered by a table of TConfig members. The "Automat." boxes
 * find the edit they grey through an array indexed by the box's tag.
 */
#include "shell/config/configprint.h"

#include <cstdint>

#include "shell/config/configdialog.h"
#include "shell/config/configpagerows.h"

using namespace platform;
using namespace configrows;

namespace {

// Where the colour panels and thickness edits of the print pages stand, and
// the "Automat." boxes beside the edits.
constexpr int kPrintField = 230;
// The edits span 230 to 300, so the boxes at kAutoX stand 10 clear of them; widening the edits
// means moving kAutoX too.
constexpr int kThickWidth = 70;
constexpr int kAutoX = 310;

// The fields one parcel print page edits, in the order of its controls.
struct TLotsPrintFields {
  // Pointers to members, not addresses: an entry names a place in the record, and C.*F.Member
  // picks it out of whichever record is passed in.
  std::uint32_t TConfig::*ConnectionColour;
  std::uint32_t TConfig::*NumberColour;
  std::uint32_t TConfig::*PointColour;
  std::uint32_t TConfig::*PointNumberColour;
  float TConfig::*ConnectionWidth;
  float TConfig::*NumberWidth;
  bool TConfig::*AutoNumberWidth;
  float TConfig::*PointWidth;
  float TConfig::*PointNumberWidth;
  bool TConfig::*AutoPointNumberWidth;
};

// Matched to the struct by position only. The four colours share one type, as do the four widths
// and the two flags, so a swapped pair still compiles and crosses two settings.
constexpr TLotsPrintFields kLotFields{
    &TConfig::PrintConnectionColour, &TConfig::PrintParcelNumberColour, &TConfig::PrintPointColour,
    &TConfig::PrintPointNumberColour, &TConfig::PrintConnectionWidth,    &TConfig::PrintParcelNumberWidth,
    &TConfig::AutoParcelNumberWidth, &TConfig::PrintPointWidth,          &TConfig::PrintPointNumberWidth,
    &TConfig::AutoPointNumberWidth};

// PrintContourPointColour (the points) is what the settings file keeps under
// "Kolor numerów punktów dla konturów klasyfikacyjnych przy wydruku", and the
// number colour under the points key; likewise for extra bases.
constexpr TLotsPrintFields kLandFields{
    &TConfig::PrintContourConnectionColour, &TConfig::PrintContourNumberColour,
    &TConfig::PrintContourPointColour,      &TConfig::PrintContourPointNumberColour,
    &TConfig::PrintContourConnectionWidth,  &TConfig::PrintContourNumberWidth,
    &TConfig::AutoContourNumberWidth,       &TConfig::PrintContourPointWidth,
    &TConfig::PrintContourPointNumberWidth, &TConfig::AutoContourPointNumberWidth};

// Same positional order as the struct; the templates pair these entries with the controls by role.
constexpr TLotsPrintFields kExtraFields{
    &TConfig::PrintExtraConnectionColour, &TConfig::PrintExtraParcelNumberColour,
    &TConfig::PrintExtraPointColour,      &TConfig::PrintExtraPointNumberColour,
    &TConfig::PrintExtraConnectionWidth,  &TConfig::PrintExtraParcelNumberWidth,
    &TConfig::AutoExtraParcelNumberWidth, &TConfig::PrintExtraPointWidth,
    &TConfig::PrintExtraPointNumberWidth, &TConfig::AutoExtraPointNumberWidth};

// A template because the control struct is a private nested type of TConfigPrintPages: code out
// here can't write its name but can have it deduced from the argument. The control pointers are
// used unchecked, so the page must have been built first.
template <class Controls>
void LoadLotsPrint(const Controls& K, const TLotsPrintFields& F, const TConfig& C) {
  // The dot binds tighter than .*, so this reads C.*(F.ConnectionColour): first the table entry,
  // then the record's field it points to.
  TConfigPageKit::SetColorOf(*K.ConnectionColor, C.*F.ConnectionColour);
  TConfigPageKit::SetColorOf(*K.NumberColor, C.*F.NumberColour);
  TConfigPageKit::SetColorOf(*K.PointColor, C.*F.PointColour);
  TConfigPageKit::SetColorOf(*K.PointNumberColor, C.*F.PointNumberColour);
  K.ConnectionThick->SetValue(C.*F.ConnectionWidth);
  K.NumberThick->SetValue(C.*F.NumberWidth);
  K.NumberAutoThick->SetChecked(C.*F.AutoNumberWidth);
  K.PointThick->SetValue(C.*F.PointWidth);
  K.PointNumberThick->SetValue(C.*F.PointNumberWidth);
  K.PointNumberAutoThick->SetChecked(C.*F.AutoPointNumberWidth);
}

// Mirror of LoadLotsPrint: a field added to one needs its line in the other. Only the ten members
// in the table are written; the rest of C stays as it was.
template <class Controls>
void SaveLotsPrint(const Controls& K, const TLotsPrintFields& F, TConfig& C) {
  C.*F.ConnectionColour = TConfigPageKit::ColorOf(*K.ConnectionColor);
  C.*F.NumberColour = TConfigPageKit::ColorOf(*K.NumberColor);
  C.*F.PointColour = TConfigPageKit::ColorOf(*K.PointColor);
  C.*F.PointNumberColour = TConfigPageKit::ColorOf(*K.PointNumberColor);
  C.*F.ConnectionWidth = SingleOf(*K.ConnectionThick);
  C.*F.NumberWidth = SingleOf(*K.NumberThick);
  C.*F.AutoNumberWidth = K.NumberAutoThick->Checked();
  C.*F.PointWidth = SingleOf(*K.PointThick);
  C.*F.PointNumberWidth = SingleOf(*K.PointNumberThick);
  C.*F.AutoPointNumberWidth = K.PointNumberAutoThick->Checked();
}

}  // namespace

// The panels come first, since the builders dereference them. Kit and Dialog are held by reference
// and must outlive this object.
TConfigPrintPages::TConfigPrintPages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  LotsPrintLot = kit_.Page("LotsPrintLot");
  LotsPrintLand = kit_.Page("LotsPrintLand");
  LotsPrintExtra = kit_.Page("LotsPrintExtra");
  PrintGrid = kit_.Page("PrintGrid");
  PrintGeneral = kit_.Page("PrintGeneral");

  // First tags 0, 2 and 4: a page uses two consecutive tags, so the three calls fill slots 0 to 5
  // of autoThickEdits_ without overlap. Another page of this kind would need a larger array.
  lot_ = BuildLotsPrint(*LotsPrintLot, "LotsPrintLot", "działek", 0);
  const TLotsPrintControls& lot = lot_;
  // These public pointers name the same controls as lot_, which is what the load and save
  // templates take.
  LotsPrintLotConnectionColor = lot.ConnectionColor;
  LotsPrintLotNumberColor = lot.NumberColor;
  LotsPrintLotPointColor = lot.PointColor;
  LotsPrintLotPointNumberColor = lot.PointNumberColor;
  LotsPrintLotConnectionThick = lot.ConnectionThick;
  LotsPrintLotNumberThick = lot.NumberThick;
  LotsPrintLotNumberAutoThick = lot.NumberAutoThick;
  LotsPrintLotPointThick = lot.PointThick;
  LotsPrintLotPointNumberThick = lot.PointNumberThick;
  LotsPrintLotPointNumberAutoThick = lot.PointNumberAutoThick;
  // Two settings that the other parcel print pages lack. They stand below the shared rows, the
  // last of which is at 196, and are loaded and saved outside the templates.
  LotsPrintConnectionExactly = kit_.Check(*LotsPrintLot, "LotsPrintConnectionExactly",
                                          "Do&ciąganie połączeń do punktów granicznych", kLeft, 226);
  LotsPrintShadowRadius = CaptionedScaleRow(kit_, *LotsPrintLot, "LotsPrintShadowRadius",
                                            "P&romień kół przesłaniających (500, 1000, 2000, 5000):", 254, 3);

  land_ = BuildLotsPrint(*LotsPrintLand, "LotsPrintLand", "konturów", 2);
  const TLotsPrintControls& land = land_;
  LotsPrintLandConnectionColor = land.ConnectionColor;
  LotsPrintLandNumberColor = land.NumberColor;
  LotsPrintLandPointColor = land.PointColor;
  LotsPrintLandPointNumberColor = land.PointNumberColor;
  LotsPrintLandConnectionThick = land.ConnectionThick;
  LotsPrintLandNumberThick = land.NumberThick;
  LotsPrintLandNumberAutoThick = land.NumberAutoThick;
  LotsPrintLandPointThick = land.PointThick;
  LotsPrintLandPointNumberThick = land.PointNumberThick;
  LotsPrintLandPointNumberAutoThick = land.PointNumberAutoThick;

  extra_ = BuildLotsPrint(*LotsPrintExtra, "LotsPrintExtra", "działek", 4);
  const TLotsPrintControls& extra = extra_;
  LotsPrintExtraConnectionColor = extra.ConnectionColor;
  LotsPrintExtraNumberColor = extra.NumberColor;
  LotsPrintExtraPointColor = extra.PointColor;
  LotsPrintExtraPointNumberColor = extra.PointNumberColor;
  LotsPrintExtraConnectionThick = extra.ConnectionThick;
  LotsPrintExtraNumberThick = extra.NumberThick;
  LotsPrintExtraNumberAutoThick = extra.NumberAutoThick;
  LotsPrintExtraPointThick = extra.PointThick;
  LotsPrintExtraPointNumberThick = extra.PointNumberThick;
  LotsPrintExtraPointNumberAutoThick = extra.PointNumberAutoThick;

  BuildGrid();
  BuildGeneral();
}

// --- "Wydruki - działki", "Wydruki - kontury", "Wydruki - dodatkowe działki" ---

TConfigPrintPages::TLotsPrintControls TConfigPrintPages::BuildLotsPrint(TPanel& Page, const std::string& Prefix,
                                                                        const std::string& NumberWord,
                                                                        int FirstTag) {
  TLotsPrintControls k{};
  k.ConnectionColor = ColourRow(kit_, Page, Prefix + "ConnectionColor", "Kolor &połączeń:", 10, kPrintField);
  k.NumberColor =
      ColourRow(kit_, Page, Prefix + "NumberColor", "Kolor &numerów " + NumberWord + ":", 36, kPrintField);
  k.PointColor = ColourRow(kit_, Page, Prefix + "PointColor", "Kolor punk&tów:", 62, kPrintField);
  k.PointNumberColor =
      ColourRow(kit_, Page, Prefix + "PointNumberColor", "Kolor num&erów punktów:", 88, kPrintField);
  k.ConnectionThick = RealRow(kit_, Page, Prefix + "ConnectionThick", "&Grubość połączeń [mm]:", 118, 2,
                              kPrintField, kThickWidth);
  // The ampersand stands before the inserted word, so its first letter becomes the access key: D
  // for "działek", K for "konturów". A new word must not start with a letter already used on the
  // page.
  k.NumberThick = RealRow(kit_, Page, Prefix + "NumberThick", "Grubość numerów &" + NumberWord + " [mm]:", 144, 2,
                          kPrintField, kThickWidth);
  k.NumberAutoThick = kit_.Check(Page, Prefix + "NumberAutoThick", "&Automat.", kAutoX, 144, 85);
  k.PointThick =
      RealRow(kit_, Page, Prefix + "PointThick", "Grubość p&unktów [mm]:", 170, 2, kPrintField, kThickWidth);
  k.PointNumberThick = RealRow(kit_, Page, Prefix + "PointNumberThick", "Grubość numerów punktó&w [mm]:", 196, 2,
                               kPrintField, kThickWidth);
  k.PointNumberAutoThick = kit_.Check(Page, Prefix + "PointNumberAutoThick", "Aut&omat.", kAutoX, 196, 85);

  // The order decides the tags: the number box gets FirstTag, the point number box the one after
  // it. For the contours page that is 2 and 3.
  const std::pair<TCheckBox*, TFloatEdit*> pairs[] = {{k.NumberAutoThick, k.NumberThick},
                                                      {k.PointNumberAutoThick, k.PointNumberThick}};
  int tag = FirstTag;
  for (const auto& [box, edit] : pairs) {
    box->SetTag(tag);
    // at() throws std::out_of_range for a tag past 5, so a wrong FirstTag stops construction
    // instead of writing outside the array.
    autoThickEdits_.at(static_cast<std::size_t>(tag)) = edit;
    // The init-capture copies the pointer out of the structured binding, which ends with the loop
    // pass. The handler also keeps this, so the page set must stay in place while its boxes can be
    // clicked.
    box->OnClick = [this, box = box](TComponent&) { AutoThickClick(*box); };
    ++tag;
  }
  return k;
}

// Sets the edit from the box's present state rather than flipping it, so repeated calls give the
// same result. Tag 3, for example, reaches the point number thickness of the contours page.
void TConfigPrintPages::AutoThickClick(TCheckBox& Box) {
  const std::intptr_t tag = Box.Tag();
  // Compared as signed numbers, so a negative tag is caught before the cast to size_t would turn
  // it into a huge index.
  if (tag < 0 || tag >= static_cast<std::intptr_t>(autoThickEdits_.size())) return;
  TFloatEdit* edit = autoThickEdits_[static_cast<std::size_t>(tag)];
  if (edit != nullptr) edit->SetEnabled(!Box.Checked());
}

void TConfigPrintPages::LoadLotsPrintLot(const TConfig& C) {
  LoadLotsPrint(lot_, kLotFields, C);
  LotsPrintConnectionExactly->SetChecked(C.SnapToBoundaryPoints);
  TConfigPageKit::LoadRow(LotsPrintShadowRadius, C.MaskRadii);
}

void TConfigPrintPages::SaveLotsPrintLot(TConfig& C) {
  SaveLotsPrint(lot_, kLotFields, C);
  C.SnapToBoundaryPoints = LotsPrintConnectionExactly->Checked();
  C.MaskRadii = TConfigPageKit::SaveRow(LotsPrintShadowRadius);
}

// Control set and table have to belong together. The template would accept land_ with another
// page's table just as readily and show the wrong settings.
void TConfigPrintPages::LoadLotsPrintLand(const TConfig& C) {
  LoadLotsPrint(land_, kLandFields, C);
}

void TConfigPrintPages::SaveLotsPrintLand(TConfig& C) {
  SaveLotsPrint(land_, kLandFields, C);
}

void TConfigPrintPages::LoadLotsPrintExtra(const TConfig& C) {
  LoadLotsPrint(extra_, kExtraFields, C);
}

// The three tables name different members, so the parcel print savers can run in any order on one
// record.
void TConfigPrintPages::SaveLotsPrintExtra(TConfig& C) {
  SaveLotsPrint(extra_, kExtraFields, C);
}

// --- "Podział sekcyjny - wydruki" ---

void TConfigPrintPages::BuildGrid() {
  TPanel& p = *PrintGrid;
  // Rows are 28 apart among the colours and among the thicknesses, with 30 between the two groups
  // (94 to 124).
  GridPrnPrimaryColor = ColourRow(kit_, p, "GridPrnPrimaryColor", "Kolor siatki &podstawowej:", 10, kPrintField);
  GridPrnSecondaryColor =
      ColourRow(kit_, p, "GridPrnSecondaryColor", "Kolor siatki &dodatkowej:", 38, kPrintField);
  GridPrnCrossColor = ColourRow(kit_, p, "GridPrnCrossColor", "Kolor &krzyży:", 66, kPrintField);
  GridPrnNameColor = ColourRow(kit_, p, "GridPrnNameColor", "Kolor &numerów sekcji:", 94, kPrintField);
  GridPrnPrimaryThick = RealRow(kit_, p, "GridPrnPrimaryThick", "&Grubość siatki podstawowej [mm]:", 124, 2,
                                kPrintField, kThickWidth);
  GridPrnSecondaryThick = RealRow(kit_, p, "GridPrnSecondaryThick", "Grubość siatki dod&atkowej [mm]:", 152, 2,
                                  kPrintField, kThickWidth);
  GridPrnCrossThick =
      RealRow(kit_, p, "GridPrnCrossThick", "Grubość k&rzyży [mm]:", 180, 2, kPrintField, kThickWidth);
  GridPrnNameThick =
      RealRow(kit_, p, "GridPrnNameThick", "Grubość numerów &sekcji [mm]:", 208, 2, kPrintField, kThickWidth);
}

// The controls called Name belong to the fields called Code: GridPrnNameColor shows
// PrintGridCodeColour, GridPrnNameThick shows PrintGridCodeWidth. SaveGridPrn keeps the same
// pairs.
void TConfigPrintPages::LoadGridPrn(const TConfig& C) {
  TConfigPageKit::SetColorOf(*GridPrnPrimaryColor, C.PrintGridPrimaryColour);
  TConfigPageKit::SetColorOf(*GridPrnSecondaryColor, C.PrintGridSecondaryColour);
  TConfigPageKit::SetColorOf(*GridPrnCrossColor, C.PrintGridCrossColour);
  TConfigPageKit::SetColorOf(*GridPrnNameColor, C.PrintGridCodeColour);
  GridPrnPrimaryThick->SetValue(C.PrintGridPrimaryWidth);
  GridPrnSecondaryThick->SetValue(C.PrintGridSecondaryWidth);
  GridPrnCrossThick->SetValue(C.PrintGridCrossWidth);
  GridPrnNameThick->SetValue(C.PrintGridCodeWidth);
}

void TConfigPrintPages::SaveGridPrn(TConfig& C) {
  C.PrintGridPrimaryColour = TConfigPageKit::ColorOf(*GridPrnPrimaryColor);
  C.PrintGridSecondaryColour = TConfigPageKit::ColorOf(*GridPrnSecondaryColor);
  C.PrintGridCrossColour = TConfigPageKit::ColorOf(*GridPrnCrossColor);
  C.PrintGridCodeColour = TConfigPageKit::ColorOf(*GridPrnNameColor);
  C.PrintGridPrimaryWidth = SingleOf(*GridPrnPrimaryThick);
  C.PrintGridSecondaryWidth = SingleOf(*GridPrnSecondaryThick);
  C.PrintGridCrossWidth = SingleOf(*GridPrnCrossThick);
  C.PrintGridCodeWidth = SingleOf(*GridPrnNameThick);
}

// --- "Wydruki tekstowe" ---

void TConfigPrintPages::BuildGeneral() {
  TPanel& p = *PrintGeneral;
  PrintGeneralToFile = kit_.Check(p, "PrintGeneralToFile", "&Druk do pliku", kLeft, 10);
  // Made before its caption, because the caption is given this pointer and would otherwise receive
  // null. The page number text below follows the same order.
  PrintGeneralFileName = kit_.Edit(p, "PrintGeneralFileName", 100, 40, 210);
  Caption(kit_, p, "PrintGeneralFileNameL", "&Nazwa pliku:", kLeft, 43, 94, PrintGeneralFileName);
  ChangeFile = kit_.Owner().Create<TButton>(&p, "ChangeFile");
  ChangeFile->SetCaption("&Zmień");
  ChangeFile->SetBounds(318, 38, 75, 25);
  ChangeFile->OnClick = [this](TComponent&) { ChangeSaveBtnClick(); };
  PrintGeneralNumber = kit_.Check(p, "PrintGeneralNumber", "N&umerować strony", kLeft, 74);
  PrintGeneralNumberText = kit_.Edit(p, "PrintGeneralNumberText", 200, 104, 190);
  Caption(kit_, p, "PrintGeneralNumberTextL", "&Tekst przed numerem strony:", kLeft, 107, 194,
          PrintGeneralNumberText);
  PrintGeneralMarg = IntRow(kit_, p, "PrintGeneralMarg", "&Lewy margines:", 134, 3, 200);
  PrintGeneralFont = kit_.FontPanel(p, "PrintGeneralFont", kLeft, 170, 200, 48);
}

void TConfigPrintPages::ChangeSaveBtnClick() {
  TSaveDialog& dialog = kit_.SaveDialog();
  // The dialog belongs to the kit, so options and file name are set anew at each click.
  // ofPathMustExist asks for an existing folder; the file itself need not exist yet.
  dialog.SetOptions(ofHideReadOnly | ofPathMustExist);
  dialog.SetFileName(PrintGeneralFileName->Text());
  // Only the edit changes here; the record gets the name when SavePrintGeneral runs. Cancelling
  // leaves the text alone.
  if (dialog.Execute()) PrintGeneralFileName->SetText(dialog.FileName());
}

void TConfigPrintPages::LoadPrintGeneral(const TConfig& C) {
  PrintGeneralToFile->SetChecked(C.PrintToFile);
  PrintGeneralFileName->SetText(C.PrintFileName);
  PrintGeneralNumber->SetChecked(C.NumberPages);
  PrintGeneralNumberText->SetText(C.PageNumberText);
  PrintGeneralMarg->SetValue(C.LeftMargin);
  kit_.LoadFont(*PrintGeneralFont, C.Font);
}

void TConfigPrintPages::SavePrintGeneral(TConfig& C) {
  C.PrintToFile = PrintGeneralToFile->Checked();
  C.PrintFileName = PrintGeneralFileName->Text();
  C.NumberPages = PrintGeneralNumber->Checked();
  C.PageNumberText = PrintGeneralNumberText->Text();
  C.LeftMargin = IntOf(*PrintGeneralMarg);
  // Adjusted as a local copy, so C.Font receives the font in one assignment with its flags already
  // reduced to 1 or 0.
  TFontSpec font = kit_.SaveFont(*PrintGeneralFont);
  // Bold and italic are stored as 1 or 0 whatever flag value was read.
  font.Bold = font.Bold != 0 ? 1 : 0;
  font.Italic = font.Italic != 0 ? 1 : 0;
  C.Font = font;
}
