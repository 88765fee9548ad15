/*
 * Fills eight settings pages with controls for parcels, points and contours, and copies the values
 * between a TConfig record and those controls. The constructor creates the panels first and the
 * controls on them next, which leaves the pointers used by the load and save methods set. Every
 * page has one loader and one saver that handle the same fields. In between, the controls hold the
 * only edited copy, so a record changes only when a saver is called with it. The justification
 * picker is the one control here that depends on another, through LotsGeneralAlignPermClick.
 */
#include "shell/config/configlots.h"

#include "shell/config/configdialog.h"
#include "shell/config/configpagerows.h"

using namespace platform;
using namespace configrows;

// All panels must exist before the first Build call, since each of those dereferences its own
// panel. The kit and the dialog are kept as references and have to outlive the pages.
TConfigLotsPages::TConfigLotsPages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  LotsGeneral = kit_.Page("LotsGeneral");
  LotsLot = kit_.Page("LotsLot");
  LotsPoint = kit_.Page("LotsPoint");
  LotsOsnowa = kit_.Page("LotsOsnowa");
  LotsEdit = kit_.Page("LotsEdit");
  LotsLandL = kit_.Page("LotsLandL");
  LotsLandP = kit_.Page("LotsLandP");
  LotsExtra = kit_.Page("LotsExtra");
  BuildGeneral();
  BuildLot();
  BuildPoint();
  BuildOsnowa();
  BuildEdit();
  BuildLandL();
  BuildLandP();
  BuildExtra();
}

// --- "Ustawienia ogólne" ---

void TConfigLotsPages::BuildGeneral() {
  TPanel& p = *LotsGeneral;
  LotsGeneralAlignPerm = kit_.Check(p, "LotsGeneralAlignPerm", "&Zezwolenie na zmianę justyfikacji", kLeft, 12);
  LotsGeneralAlignPerm->OnClick = [this](TComponent&) { LotsGeneralAlignPermClick(); };
  LotsGeneralAlign = kit_.Owner().Create<TJustyfikacja>(&p, "LotsGeneralAlign");
  LotsGeneralAlign->SetBounds(kField - 60, 44, 100, 50);
  // Only a ticked permission lets the code be changed.
  LotsGeneralAlign->SetEnabled(false);
  Caption(kit_, p, "LotsGeneralAlignL", "&Domyślna justyfikacja:", kLeft, 48, kField - 66, LotsGeneralAlign);
  // Across these pages a real row built with 6 is read back through RealOf and one built with 3
  // through SingleOf; a new row needs the matching reader in its saver.
  LotsGeneralRatio = RealRow(kit_, p, "LotsGeneralRatio", "&Współczynnik skalowania linii:", 110, 6);
  LotsGeneralItalic = kit_.Check(p, "LotsGeneralItalic", "&Pochylenie numerów działek i punktów", kLeft, 144);
}

// Taking the permission away discards the code: with 3 picked, unticking puts 7 into the picker,
// and ticking again leaves 7, because the first branch only enables it.
void TConfigLotsPages::LotsGeneralAlignPermClick() {
  if (LotsGeneralAlignPerm->Checked()) {
    LotsGeneralAlign->SetEnabled(true);
  } else {
    LotsGeneralAlign->SetJustyfikacja(7);
    LotsGeneralAlign->SetEnabled(false);
  }
}

void TConfigLotsPages::LoadLotsGeneral(const TConfig& C) {
  // The permission first: its click may reset the picker, which must then
  // show the stored code.
  LotsGeneralAlignPerm->SetChecked(C.AllowJustificationChange);
  // With the permission off and 3 stored, the handler may have put 7 into the picker; setting the
  // code after the tick brings back 3. In the opposite order 7 could be shown and then saved.
  LotsGeneralAlign->SetJustyfikacja(C.DefaultJustification);  // outside 1..9 shows 7
  LotsGeneralRatio->SetValue(C.LineScale);
  LotsGeneralItalic->SetChecked(C.ItalicNumbers);
}

void TConfigLotsPages::SaveLotsGeneral(TConfig& C) {
  C.AllowJustificationChange = LotsGeneralAlignPerm->Checked();
  // The picker's code is stored even when the permission is off, so after an untick the record
  // gets 7. Codes 1 to 9 fit easily in the 8 bits they are narrowed to.
  C.DefaultJustification = static_cast<std::int8_t>(LotsGeneralAlign->Justyfikacja());
  C.LineScale = RealOf(*LotsGeneralRatio);
  C.ItalicNumbers = LotsGeneralItalic->Checked();
}

// --- "Działki" ---

void TConfigLotsPages::BuildLot() {
  // Rows stand 28 pixels apart from 10 to 206. A row inserted between them moves each later Y by
  // 28, and whatever is added has to end above kPageHeight, 346. The letters after "&" differ
  // within the page (P, N, B, W, D, O, S, R, E), and a new caption needs one not yet taken, or two
  // rows would share an accelerator.
  TPanel& p = *LotsLot;
  LotsLotConnection = ColourRow(kit_, p, "LotsLotConnection", "Kolor &połączeń:", 10);
  LotsLotNumber = ColourRow(kit_, p, "LotsLotNumber", "Kolor &numerów działek:", 38);
  LotsLotAnalyse = ColourRow(kit_, p, "LotsLotAnalyse", "Kolor &błędnej obwodnicy w analizie przylegania:", 66);
  LotsLotFontH = RealRow(kit_, p, "LotsLotFontH", "&Wysokość czcionki dla numerów dzialek:", 94, 6);
  LotsLotShow = RealRow(kit_, p, "LotsLotShow", "Warunek wyświetlania numerów &działek:", 122, 3);
  LotsLotConnectionShow = RealRow(kit_, p, "LotsLotConnectionShow", "Warunek wyświetlania p&ołączeń:", 150, 3);
  LotsLotFill = kit_.Check(p, "LotsLotFill", "&Szrafurowanie tylko wybranych działek", kLeft, 178);
  LotsLotLine = CaptionedLine(kit_, p, "LotsLotLineList", "LotsLotLine", "&Rodzaj lini dla połączeń:", 206);
  // The caption names the scales in the order of the four edits, which is also the order of the
  // record's array; it is what tells the user which edit belongs to which scale.
  LotsLotRatio = CaptionedScaleRow(kit_, p, "LotsLotRatio",
                                   "Prz&eskalowanie numerów działek (500, 1000, 2000, 5000):", 240, 3);
}

void TConfigLotsPages::LoadLotsLot(const TConfig& C) {
  TConfigPageKit::SetColorOf(*LotsLotConnection, C.ConnectionColour);
  TConfigPageKit::SetColorOf(*LotsLotNumber, C.ParcelNumberColour);
  TConfigPageKit::SetColorOf(*LotsLotAnalyse, C.AdjacencyOutlineColour);
  LotsLotFontH->SetValue(C.ParcelNumberHeight);
  LotsLotShow->SetValue(C.ParcelNumberCondition);
  LotsLotConnectionShow->SetValue(C.ConnectionCondition);
  LotsLotFill->SetChecked(C.HatchChosenOnly);
  TConfigPageKit::LoadLine(LotsLotLine, C.ParcelLine);
  TConfigPageKit::LoadRow(LotsLotRatio, C.ParcelNumberFactors);
}

void TConfigLotsPages::SaveLotsLot(TConfig& C) {
  C.ConnectionColour = TConfigPageKit::ColorOf(*LotsLotConnection);
  C.ParcelNumberColour = TConfigPageKit::ColorOf(*LotsLotNumber);
  C.AdjacencyOutlineColour = TConfigPageKit::ColorOf(*LotsLotAnalyse);
  C.ParcelNumberHeight = RealOf(*LotsLotFontH);
  C.ParcelNumberCondition = SingleOf(*LotsLotShow);
  C.ConnectionCondition = SingleOf(*LotsLotConnectionShow);
  C.HatchChosenOnly = LotsLotFill->Checked();
  // Text that names no style is not stored as typed: SaveLine puts in a fallback style, so the
  // record can come back with another name than the user entered.
  C.ParcelLine = TConfigPageKit::SaveLine(LotsLotLine);
  C.ParcelNumberFactors = TConfigPageKit::SaveRow(LotsLotRatio);
}

// --- "Punkty" ---

void TConfigLotsPages::BuildPoint() {
  // A scale row takes more height than the others: the one at 122 is followed by 172, a step of 50
  // where the single rows use 28.
  TPanel& p = *LotsPoint;
  LotsPointPoint = ColourRow(kit_, p, "LotsPointPoint", "Kolor &punktów:", 10);
  LotsPointNumber = ColourRow(kit_, p, "LotsPointNumber", "Kolor &numerów punktów:", 38);
  LotsPointFont = RealRow(kit_, p, "LotsPointFont", "&Wysokość czcionki dla numerów punktów:", 66, 6);
  LotsPointSize = IntRow(kit_, p, "LotsPointSize", "W&ielkość punktów:", 94, 2);
  LotsPointRadius = CaptionedScaleRow(kit_, p, "LotsPointRadius",
                                      "P&romień kół dla punktów stabilizowanych (500, 1000, 2000, 5000):", 122, 3);
  LotsPointShowNumber = RealRow(kit_, p, "LotsPointShowNumber", "Warunek wyświetlania n&umerów punktów:", 172, 3);
  LotsPointShow = RealRow(kit_, p, "LotsPointShow", "W&arunek wyświetlania punktów:", 200, 3);
  LotsPointRatio = CaptionedScaleRow(kit_, p, "LotsPointRatio",
                                     "Prz&eskalowanie numerów punktów (500, 1000, 2000, 5000):", 230, 3);
}

void TConfigLotsPages::LoadLotsPoint(const TConfig& C) {
  TConfigPageKit::SetColorOf(*LotsPointPoint, C.PointColour);
  TConfigPageKit::SetColorOf(*LotsPointNumber, C.PointNumberColour);
  LotsPointFont->SetValue(C.PointNumberHeight);
  LotsPointSize->SetValue(C.PointSize);
  TConfigPageKit::LoadRow(LotsPointRadius, C.StabilisedRadii);
  // Two conditions with similar names meet here: LotsPointShowNumber belongs to the numbers and
  // LotsPointShow to the points themselves.
  LotsPointShowNumber->SetValue(C.PointNumberCondition);
  LotsPointShow->SetValue(C.PointCondition);
  TConfigPageKit::LoadRow(LotsPointRatio, C.PointNumberFactors);
}

void TConfigLotsPages::SaveLotsPoint(TConfig& C) {
  C.PointColour = TConfigPageKit::ColorOf(*LotsPointPoint);
  C.PointNumberColour = TConfigPageKit::ColorOf(*LotsPointNumber);
  C.PointNumberHeight = RealOf(*LotsPointFont);
  C.PointSize = IntOf(*LotsPointSize);
  C.StabilisedRadii = TConfigPageKit::SaveRow(LotsPointRadius);
  C.PointNumberCondition = SingleOf(*LotsPointShowNumber);
  C.PointCondition = SingleOf(*LotsPointShow);
  C.PointNumberFactors = TConfigPageKit::SaveRow(LotsPointRatio);
}

// --- "Osnowa" ---

void TConfigLotsPages::BuildOsnowa() {
  TPanel& p = *LotsOsnowa;
  // Four captions are nearly the same text, so the accelerator is put on a different word each
  // time: I, K, O and P. D and M complete the page.
  LotsOsnowaI = RealRow(kit_, p, "LotsOsnowaI", "Promień kół dla punktów osnowy klasy &I:", 10, 6);
  LotsOsnowaII = RealRow(kit_, p, "LotsOsnowaII", "Promień kół dla punktów osnowy &klasy II:", 38, 6);
  LotsOsnowaIII = RealRow(kit_, p, "LotsOsnowaIII", "Promień kół dla punktów &osnowy klasy III:", 66, 6);
  // The fourth radius is not for a class IV: its caption and ControlRadiusSurvey both speak of
  // survey control points.
  LotsOsnowaIV = RealRow(kit_, p, "LotsOsnowaIV", "Promień kół dla punktów osnowy &pomiarowej:", 94, 6);
  LotsOsnowaUnderline = kit_.Check(p, "LotsOsnowaUnderline", "Po&dkreślenie numerów punktów osnowy", kLeft, 122);
  // Captioned as a multiplier for the height of the control symbols, so the number is a factor,
  // although the record calls it ControlSymbolHeight.
  LotsOsnowaH = RealRow(kit_, p, "LotsOsnowaH", "&Mnożnik wysokości symboli osnowy:", 150, 6);
}

void TConfigLotsPages::LoadLotsOsnowa(const TConfig& C) {
  LotsOsnowaI->SetValue(C.ControlRadius1);
  LotsOsnowaII->SetValue(C.ControlRadius2);
  LotsOsnowaIII->SetValue(C.ControlRadius3);
  LotsOsnowaIV->SetValue(C.ControlRadiusSurvey);
  LotsOsnowaUnderline->SetChecked(C.UnderlineControlNames);
  LotsOsnowaH->SetValue(C.ControlSymbolHeight);
}

void TConfigLotsPages::SaveLotsOsnowa(TConfig& C) {
  C.ControlRadius1 = RealOf(*LotsOsnowaI);
  C.ControlRadius2 = RealOf(*LotsOsnowaII);
  C.ControlRadius3 = RealOf(*LotsOsnowaIII);
  C.ControlRadiusSurvey = RealOf(*LotsOsnowaIV);
  C.UnderlineControlNames = LotsOsnowaUnderline->Checked();
  C.ControlSymbolHeight = RealOf(*LotsOsnowaH);
}

// --- "Edycja" ---

void TConfigLotsPages::BuildEdit() {
  // Nine rows stand 30 pixels apart here, not 28, with the last at 10 + 8 * 30 = 250. Two more, at
  // 280 and 310, would still fit: a 21-pixel control at 310 ends at 331, within the page's 346.
  TPanel& p = *LotsEdit;
  LotsEditConnection = ColourRow(kit_, p, "LotsEditConnection", "Kolor &edytowanych połączeń:", 10);
  LotsEditBorder = ColourRow(kit_, p, "LotsEditBorder", "Kolor &granicznych połączeń:", 40);
  LotsEditPoint = ColourRow(kit_, p, "LotsEditPoint", "Kolor &punktów w obszarze edytowanym:", 70);
  LotsEditSinglePoint =
      ColourRow(kit_, p, "LotsEditSinglePoint", "Kolor punktów z &jednym połączeniem lub bez nich:", 100);
  LotsEditLot = ColourRow(kit_, p, "LotsEditLot", "Kolor numerów edytowanych &działek:", 130);
  LotsEditPointNumber =
      ColourRow(kit_, p, "LotsEditPointNumber", "Kolor numerów punktów w &obszarze edytowanym:", 160);
  LotsEditAddedLot = ColourRow(kit_, p, "LotsEditAddedLot", "Kolor numerów działek &nowo dodanych:", 190);
  LotsEditAddedConnection = ColourRow(kit_, p, "LotsEditAddedConnection", "Kolor połączeń nowo dod&anych:", 220);
  LotsEditPointSize = IntRow(kit_, p, "LotsEditPointSize", "&Wielkość punktów w obszarze edytowanym:", 250, 2);
}

void TConfigLotsPages::LoadLotsEdit(const TConfig& C) {
  TConfigPageKit::SetColorOf(*LotsEditConnection, C.EditedConnectionColour);
  TConfigPageKit::SetColorOf(*LotsEditBorder, C.BoundaryConnectionColour);
  TConfigPageKit::SetColorOf(*LotsEditPoint, C.EditedPointColour);
  // One colour serves points with a single connection and points with none, as the caption says;
  // LonePointColour covers both.
  TConfigPageKit::SetColorOf(*LotsEditSinglePoint, C.LonePointColour);
  TConfigPageKit::SetColorOf(*LotsEditLot, C.EditedParcelNumberColour);
  TConfigPageKit::SetColorOf(*LotsEditPointNumber, C.EditedPointNumberColour);
  TConfigPageKit::SetColorOf(*LotsEditAddedLot, C.NewParcelNumberColour);
  TConfigPageKit::SetColorOf(*LotsEditAddedConnection, C.NewConnectionColour);
  LotsEditPointSize->SetValue(C.EditedPointSize);
}

void TConfigLotsPages::SaveLotsEdit(TConfig& C) {
  C.EditedConnectionColour = TConfigPageKit::ColorOf(*LotsEditConnection);
  C.BoundaryConnectionColour = TConfigPageKit::ColorOf(*LotsEditBorder);
  C.EditedPointColour = TConfigPageKit::ColorOf(*LotsEditPoint);
  C.LonePointColour = TConfigPageKit::ColorOf(*LotsEditSinglePoint);
  C.EditedParcelNumberColour = TConfigPageKit::ColorOf(*LotsEditLot);
  C.EditedPointNumberColour = TConfigPageKit::ColorOf(*LotsEditPointNumber);
  C.NewParcelNumberColour = TConfigPageKit::ColorOf(*LotsEditAddedLot);
  C.NewConnectionColour = TConfigPageKit::ColorOf(*LotsEditAddedConnection);
  C.EditedPointSize = IntOf(*LotsEditPointSize);
}

// --- "Kontury - połączenia, numery" ---

void TConfigLotsPages::BuildLandL() {
  TPanel& p = *LotsLandL;
  LotsLandLConnection = ColourRow(kit_, p, "LotsLandLConnection", "Kolor &połączeń:", 10);
  LotsLandLNumber = ColourRow(kit_, p, "LotsLandLNumber", "Kolor &numerów konturów:", 38);
  LotsLandLShow = RealRow(kit_, p, "LotsLandLShow", "Warunek wyświetlania numerów &konturów:", 66, 3);
  LotsLandLShowConnection =
      RealRow(kit_, p, "LotsLandLShowConnection", "Warunek wyświetlania p&ołączeń:", 94, 3);
  LotsLandLLine = CaptionedLine(kit_, p, "LotsLandLLineList", "LotsLandLLine", "&Rodzaj lini dla połączeń:", 122);
  LotsLandLRatio = CaptionedScaleRow(kit_, p, "LotsLandLRatio",
                                     "Prz&eskalowanie numerów konturów (500, 1000, 2000, 5000):", 156, 3);
}

void TConfigLotsPages::LoadLotsLandL(const TConfig& C) {
  TConfigPageKit::SetColorOf(*LotsLandLConnection, C.ContourConnectionColour);
  TConfigPageKit::SetColorOf(*LotsLandLNumber, C.ContourNumberColour);
  LotsLandLShow->SetValue(C.ContourNumberCondition);
  LotsLandLShowConnection->SetValue(C.ContourConnectionCondition);
  TConfigPageKit::LoadLine(LotsLandLLine, C.ContourLine);
  TConfigPageKit::LoadRow(LotsLandLRatio, C.ContourNumberFactors);
}

void TConfigLotsPages::SaveLotsLandL(TConfig& C) {
  C.ContourConnectionColour = TConfigPageKit::ColorOf(*LotsLandLConnection);
  C.ContourNumberColour = TConfigPageKit::ColorOf(*LotsLandLNumber);
  C.ContourNumberCondition = SingleOf(*LotsLandLShow);
  C.ContourConnectionCondition = SingleOf(*LotsLandLShowConnection);
  // Uses the same lookup and fallbacks as ParcelLine but fills a field of its own, so contours and
  // parcels can have different styles.
  C.ContourLine = TConfigPageKit::SaveLine(LotsLandLLine);
  C.ContourNumberFactors = TConfigPageKit::SaveRow(LotsLandLRatio);
}

// --- "Kontury - punkty" ---

void TConfigLotsPages::BuildLandP() {
  TPanel& p = *LotsLandP;
  LotsLandPPoint = ColourRow(kit_, p, "LotsLandPPoint", "Kolor &punktów:", 10);
  LotsLandPNumber = ColourRow(kit_, p, "LotsLandPNumber", "Kolor &numerów punktów:", 38);
  LotsLandPShowNumber = RealRow(kit_, p, "LotsLandPShowNumber", "Warunek wyświetlania n&umerów punktów:", 66, 3);
  LotsLandPShow = RealRow(kit_, p, "LotsLandPShow", "W&arunek wyświetlania punktów:", 94, 3);
  LotsLandPRatio = CaptionedScaleRow(kit_, p, "LotsLandPRatio",
                                     "Prz&eskalowanie numerów punktów (500, 1000, 2000, 5000):", 124, 3);
}

// ContourPointColour is the colour contour points are drawn in; the
// settings file keeps it under "Kolor numerów punktów dla konturów
// klasyfikacyjnych" (and the number colour under the points key).
void TConfigLotsPages::LoadLotsLandP(const TConfig& C) {
  TConfigPageKit::SetColorOf(*LotsLandPPoint, C.ContourPointColour);
  TConfigPageKit::SetColorOf(*LotsLandPNumber, C.ContourPointNumberColour);
  LotsLandPShowNumber->SetValue(C.ContourPointNumberCondition);
  LotsLandPShow->SetValue(C.ContourPointCondition);
  TConfigPageKit::LoadRow(LotsLandPRatio, C.ContourPointNumberFactors);
}

void TConfigLotsPages::SaveLotsLandP(TConfig& C) {
  // The pairing has to mirror the loader exactly. If only one side were crossed, points red and
  // numbers blue would be stored as points blue and numbers red, and each further load and save
  // would swap them again.
  C.ContourPointColour = TConfigPageKit::ColorOf(*LotsLandPPoint);
  C.ContourPointNumberColour = TConfigPageKit::ColorOf(*LotsLandPNumber);
  C.ContourPointNumberCondition = SingleOf(*LotsLandPShowNumber);
  C.ContourPointCondition = SingleOf(*LotsLandPShow);
  C.ContourPointNumberFactors = TConfigPageKit::SaveRow(LotsLandPRatio);
}

// --- "Dodatkowe bazy działek" ---

void TConfigLotsPages::BuildExtra() {
  // Four colours and a line style make up this page, without conditions or scale factors. The last
  // colour's accelerator is the T in "punk&tów" because P and N are already taken by rows above.
  TPanel& p = *LotsExtra;
  LotsExtraConnection = ColourRow(kit_, p, "LotsExtraConnection", "Kolor &połączeń:", 10);
  LotsExtraLNumber = ColourRow(kit_, p, "LotsExtraLNumber", "Kolor numerów &działek:", 38);
  LotsExtraPNumber = ColourRow(kit_, p, "LotsExtraPNumber", "Kolor &numerów punktów:", 66);
  LotsExtraPoint = ColourRow(kit_, p, "LotsExtraPoint", "Kolor punk&tów:", 94);
  LotsExtraLine = CaptionedLine(kit_, p, "LotsExtraLineList", "LotsExtraLine", "&Rodzaj lini dla połączeń:", 122);
}

// As for contours, ExtraPointColour (the points) is kept under the key
// naming point numbers.
void TConfigLotsPages::LoadLotsExtra(const TConfig& C) {
  TConfigPageKit::SetColorOf(*LotsExtraConnection, C.ExtraConnectionColour);
  TConfigPageKit::SetColorOf(*LotsExtraLNumber, C.ExtraParcelNumberColour);
  // Numbers come before points on this page, while LotsPoint and LotsLandP list points first, so
  // match controls to fields by name rather than by position.
  TConfigPageKit::SetColorOf(*LotsExtraPNumber, C.ExtraPointNumberColour);
  TConfigPageKit::SetColorOf(*LotsExtraPoint, C.ExtraPointColour);
  TConfigPageKit::LoadLine(LotsExtraLine, C.ExtraParcelLine);
}

void TConfigLotsPages::SaveLotsExtra(TConfig& C) {
  C.ExtraConnectionColour = TConfigPageKit::ColorOf(*LotsExtraConnection);
  C.ExtraParcelNumberColour = TConfigPageKit::ColorOf(*LotsExtraLNumber);
  C.ExtraPointNumberColour = TConfigPageKit::ColorOf(*LotsExtraPNumber);
  C.ExtraPointColour = TConfigPageKit::ColorOf(*LotsExtraPoint);
  // If none of SaveLine's lookups succeeds, ExtraParcelLine gets a null Line, so code that uses
  // the record has to allow for that.
  C.ExtraParcelLine = TConfigPageKit::SaveLine(LotsExtraLine);
}
