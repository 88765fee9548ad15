/*
 * Answers two lookups: a glyph number to embedded PNG bytes, and a button name to a picture
 * reference. The glyph side joins externally defined byte arrays and their sizes into a constant
 * table that ModeGlyphPicture scans. The button side keeps pairs of strings in a table built on
 * first use, which ButtonPictureRef scans and other code can walk as a whole. The two sides share
 * no data. Neither reports an unknown key as an error: the glyph lookup gives an empty result and
 * the button lookup a null pointer.
 */
#include "shell/startup/pictures.h"

// These declarations must stay at global scope. Inside the unnamed namespace below they would name
// different variables, local to this source, and the link would fail. The word extern matters too:
// a const variable at namespace scope is otherwise private to its source and would need an
// initializer here. A new glyph takes three matching additions: its array, its size, and a row in
// kGlyphs, without which ModeGlyphPicture never finds it.
extern const unsigned char tolvika_glyph16_png[];
// The arrays are declared without a bound, so sizeof cannot be applied to them here. Each
// therefore comes with a size variable, and the two must be kept paired by number: a size taken
// from a larger picture would let a reader run past the end of the smaller one.
extern const std::size_t tolvika_glyph16_png_size;
extern const unsigned char tolvika_glyph17_png[];
extern const std::size_t tolvika_glyph17_png_size;
extern const unsigned char tolvika_glyph32_png[];
extern const std::size_t tolvika_glyph32_png_size;
extern const unsigned char tolvika_glyph33_png[];
extern const std::size_t tolvika_glyph33_png_size;
extern const unsigned char tolvika_glyph34_png[];
extern const std::size_t tolvika_glyph34_png_size;
extern const unsigned char tolvika_glyph48_png[];
extern const std::size_t tolvika_glyph48_png_size;
extern const unsigned char tolvika_glyph49_png[];
extern const std::size_t tolvika_glyph49_png_size;
extern const unsigned char tolvika_glyph50_png[];
extern const std::size_t tolvika_glyph50_png_size;
extern const unsigned char tolvika_glyph51_png[];
extern const std::size_t tolvika_glyph51_png_size;
extern const unsigned char tolvika_glyph52_png[];
extern const std::size_t tolvika_glyph52_png_size;
extern const unsigned char tolvika_glyph53_png[];
extern const std::size_t tolvika_glyph53_png_size;
extern const unsigned char tolvika_glyph54_png[];
extern const std::size_t tolvika_glyph54_png_size;
extern const unsigned char tolvika_glyph80_png[];
extern const std::size_t tolvika_glyph80_png_size;
extern const unsigned char tolvika_glyph81_png[];
extern const std::size_t tolvika_glyph81_png_size;
extern const unsigned char tolvika_glyph82_png[];
extern const std::size_t tolvika_glyph82_png_size;
extern const unsigned char tolvika_glyph83_png[];
extern const std::size_t tolvika_glyph83_png_size;
extern const unsigned char tolvika_glyph84_png[];
extern const std::size_t tolvika_glyph84_png_size;
extern const unsigned char tolvika_glyph112_png[];
extern const std::size_t tolvika_glyph112_png_size;
extern const unsigned char tolvika_glyph113_png[];
extern const std::size_t tolvika_glyph113_png_size;
extern const unsigned char tolvika_glyph128_png[];
extern const std::size_t tolvika_glyph128_png_size;
extern const unsigned char tolvika_glyph129_png[];
extern const std::size_t tolvika_glyph129_png_size;
extern const unsigned char tolvika_glyph144_png[];
extern const std::size_t tolvika_glyph144_png_size;
extern const unsigned char tolvika_glyph145_png[];
extern const std::size_t tolvika_glyph145_png_size;
extern const unsigned char tolvika_glyph160_png[];
extern const std::size_t tolvika_glyph160_png_size;
extern const unsigned char tolvika_glyph161_png[];
extern const std::size_t tolvika_glyph161_png_size;

namespace {

// Links a glyph number to its bytes. Size holds the address of the size variable rather than its
// value, because the value is not visible to the compiler in this source. With addresses alone the
// whole table is constant-initialized and is ready before any dynamic initialization runs.
// ModeGlyphPicture dereferences Size without a test, so a row must never carry a null pointer
// there.
struct TGlyphEntry {
  int Number;
  const unsigned char* Data;
  const std::size_t* Size;
};

// The numbers come in short runs that start at multiples of 16, such as 16 to 17, 32 to 34 and 48
// to 54, with gaps between them. That is why the table is searched by Number instead of being
// indexed by it. Row order does not affect the result as long as no number appears twice; with a
// duplicate, the earlier row would win. The array has no written bound, so an added row is picked
// up by the search loop without further changes.
const TGlyphEntry kGlyphs[] = {
    {16, tolvika_glyph16_png, &tolvika_glyph16_png_size},
    {17, tolvika_glyph17_png, &tolvika_glyph17_png_size},
    {32, tolvika_glyph32_png, &tolvika_glyph32_png_size},
    {33, tolvika_glyph33_png, &tolvika_glyph33_png_size},
    {34, tolvika_glyph34_png, &tolvika_glyph34_png_size},
    {48, tolvika_glyph48_png, &tolvika_glyph48_png_size},
    {49, tolvika_glyph49_png, &tolvika_glyph49_png_size},
    {50, tolvika_glyph50_png, &tolvika_glyph50_png_size},
    {51, tolvika_glyph51_png, &tolvika_glyph51_png_size},
    {52, tolvika_glyph52_png, &tolvika_glyph52_png_size},
    {53, tolvika_glyph53_png, &tolvika_glyph53_png_size},
    {54, tolvika_glyph54_png, &tolvika_glyph54_png_size},
    {80, tolvika_glyph80_png, &tolvika_glyph80_png_size},
    {81, tolvika_glyph81_png, &tolvika_glyph81_png_size},
    {82, tolvika_glyph82_png, &tolvika_glyph82_png_size},
    {83, tolvika_glyph83_png, &tolvika_glyph83_png_size},
    {84, tolvika_glyph84_png, &tolvika_glyph84_png_size},
    {112, tolvika_glyph112_png, &tolvika_glyph112_png_size},
    {113, tolvika_glyph113_png, &tolvika_glyph113_png_size},
    {128, tolvika_glyph128_png, &tolvika_glyph128_png_size},
    {129, tolvika_glyph129_png, &tolvika_glyph129_png_size},
    {144, tolvika_glyph144_png, &tolvika_glyph144_png_size},
    {145, tolvika_glyph145_png, &tolvika_glyph145_png_size},
    {160, tolvika_glyph160_png, &tolvika_glyph160_png_size},
    {161, tolvika_glyph161_png, &tolvika_glyph161_png_size}};

}  // namespace

// Scans the rows from the top and reads the size through its pointer only for the row that
// matches. For 33 it passes 16, 17 and 32 and returns the fourth row's bytes. With 25 rows a
// linear search is cheap enough that no index is kept.
TPictureBytes ModeGlyphPicture(int Number) {
  for (const TGlyphEntry& entry : kGlyphs)
    if (entry.Number == Number) return {entry.Data, *entry.Size};
  // Reached for a number in one of the gaps, for example 35: all rows are compared and a
  // value-initialized result is returned, so callers must be prepared for a picture without data.
  return {};
}

// Each pair holds a button name and a picture reference. A reference starting with "theme:" names
// an icon of the theme, as "ZoomOut" does with "theme:zoom-out-symbolic"; one without the prefix
// names a drawn picture, as "ZoomRect" does with "zoom-area". The group headings are only for the
// reader: the lookup sees one flat list, so a name has to be unique across all groups. The
// function-local static is built on the first call, which makes the table usable even from another
// source's static initialization.
const std::vector<std::pair<const char*, const char*>>& ButtonPictureTable() {
  // The common actions come from the icon theme; the system's own tools are
  // drawn (src/controls/pictures).
  static const std::vector<std::pair<const char*, const char*>> table{
      // "Skala"
      {"ZoomOut", "theme:zoom-out-symbolic"},
      {"ZoomIn", "theme:zoom-in-symbolic"},
      {"ZoomRect", "zoom-area"},
      {"ZoomAll", "theme:zoom-fit-best-symbolic"},
      {"ZoomMove", "pan"},
      {"ZoomPrev", "theme:go-previous-symbolic"},
      {"Redraw", "theme:view-refresh-symbolic"},
      // "Narzędzia" and its cadastral buttons
      {"WarstwyControlSB", "layer-explorer"},
      {"LocalCfgSB", "theme:preferences-system-symbolic"},
      {"SelectLot", "select-parcels"},
      {"Raster", "raster"},
      {"FilledArea", "hatch"},
      {"GetCoordBtn", "get-coordinates"},
      // "Pomiary"
      {"LengthPom", "measure-length"},
      {"DistPom", "measure-distance"},
      // "Operacje na warstwach"
      {"UndoSB", "theme:edit-undo-symbolic"},
      {"RedoSB", "theme:edit-redo-symbolic"},
      {"InfoSB", "theme:dialog-information-symbolic"},
      {"AddLineB", "line"},
      {"AddLineSB", "polyline"},
      {"Circle", "circle"},
      {"GeneratorSB", "generator"},
      {"Newtext", "text"},
      {"NewSymbol", "symbol"},
      {"ModifyParams", "modify-params"},
      {"MoveObj", "move-to-layer"},
      {"SetOperatSB", "operat"},
      {"DelSB", "theme:edit-delete-symbolic"},
      {"DelRectSB", "delete-area"},
      {"ActFlag", "active-layer-only"},
      // "Operacje blokowe"
      {"AddBlockSB", "block-add"},
      {"DelBlockSB", "block-remove"},
      {"NewBlockSB", "block-new"},
      {"BlockDelSB", "block-unmark"},
      {"BlockOriginSB", "block-origin"},
      {"ConnectSB", "connect"},
      // "Digitizer"
      {"DigitizerSB", "theme:input-tablet-symbolic"},
      {"DigitCalibrSB", "digitizer-calibrate"},
      // The layer panel
      {"SpeedButton2", "load-all"},
      {"SpeedButton3", "load-extent"},
      {"SpeedButton4", "load-picked"},
      {"SpeedButton1", "unload"},
      {"SpeedButton5", "theme:document-revert-symbolic"},
      {"DelSelections", "theme:edit-clear-symbolic"},
      {"SaveSB", "theme:document-save-symbolic"},
      {"SpeedButton6", "save-all"},
      {"ReIndex", "reindex"},
      {"ArchiwumSB", "theme:x-office-calendar-symbolic"},
      {"SpeedButton10", "archive-delete"},
      {"SpeedButton8", "stats-loaded"},
      {"SpeedButton9", "stats-all"},
      {"SpeedButton11", "theme:view-sort-ascending-symbolic"},
      {"SpeedButton7", "theme:help-browser-symbolic"},
      {"SpeedButton12", "mark-elements"},
      {"SpeedButton13", "unmark-elements"},
      {"SpeedButton14", "theme:edit-clear-all-symbolic"},
      {"SpeedButton15", "theme:view-list-symbolic"},
      {"TransformSB", "transform"},
      {"SetAct", "set-active"},
      {"FindWarstwa", "theme:edit-find-symbolic"},
      // The cadastral toolbars ("Inter" shows the picture of its picking
      // mode instead)
      // "Operacje na obiektach"
      {"OpenObjects", "cad-open-objects"},
      {"ActiveObject", "cad-active-object"},
      {"InfoObject", "cad-info-object"},
      {"NextObject", "cad-next-object"},
      {"PrevObject", "cad-prev-object"},
      {"DeepSubObject", "cad-deep-sub-object"},
      {"DeactiveObject", "cad-deactive-object"},
      {"ActiveObjectByNumber", "cad-active-object-number"},
      {"MarkObject", "cad-mark-object"},
      {"IntMarkObject", "cad-int-mark-object"},
      {"ActiveAreaObject", "cad-active-area-object"},
      {"AncestorObject", "cad-ancestor-object"},
      {"EditObject", "cad-edit-object"},
      {"DeleteObject", "cad-delete-object"},
      {"AddObject", "cad-add-object"},
      {"CanRunInterface", "cad-can-run-interface"},
      {"SelectObject", "cad-select-object"},
      // "Operacje na działkach"
      {"ShowConnections", "cad-show-connections"},
      {"ShowLotName", "cad-show-lot-name"},
      {"WholeLotName", "cad-whole-lot-name"},
      {"LotNumber", "cad-lot-number"},
      {"CutLotNumber", "cad-cut-lot-number"},
      {"InfoLot", "cad-info-lot"},
      {"MoveLotName", "cad-move-lot-name"},
      {"LandLotName", "cad-land-lot-name"},
      // "Interfejsy pytające"
      {"InterFinish", "cad-inter-finish"},
      // "Operacje na punktach"
      {"ShowPoint", "cad-show-point"},
      {"ShowStabPoint", "cad-show-stab-point"},
      {"ShowPointName", "cad-show-point-name"},
      {"ShowOsnowaName", "cad-show-osnowa-name"},
      {"WholePointName", "cad-whole-point-name"},
      {"PointNumber", "cad-point-number"},
      {"CutPointNumber", "cad-cut-point-number"},
      {"InfoPoint", "cad-info-point"},
      {"PointEdit", "cad-point-edit"},
      {"AddPoint", "cad-add-point"},
      {"MovePointName", "cad-move-point-name"},
      {"PointEditWsp", "cad-point-edit-wsp"},
      // "Operacje na konturach"
      {"ShowLandConnections", "cad-show-land-connections"},
      {"ShowLandLotName", "cad-show-land-lot-name"},
      {"ShowLandPoint", "cad-show-land-point"},
      {"ShowLandPointName", "cad-show-land-point-name"},
      {"WholeLandLotName", "cad-whole-land-lot-name"},
      {"CutLandLotNumber", "cad-cut-land-lot-number"},
      {"LandLandLotName", "cad-land-land-lot-name"},
      {"InfoLand", "cad-info-land"},
      // "Wartość opisowa rastra"
      {"DscrRasterShowValues", "cad-raster-values"},
      // "Edycja połączeń"
      {"SelAll", "cad-sel-all"},
      {"SelRect", "cad-sel-rect"},
      {"UnSel", "cad-unsel"},
      {"CloseEdit", "cad-close-edit"},
      {"AddLotName", "cad-add-lot-name"},
      {"DelLotName", "cad-del-lot-name"},
      {"MoveEditLotName", "cad-move-edit-lot-name"},
      {"AddByNumbers", "cad-add-by-numbers"},
      {"DeleteByNumbers", "cad-delete-by-numbers"},
      {"AddByMouse", "cad-add-by-mouse"},
      {"DeleteByMouse", "cad-delete-by-mouse"},
      {"AddChainByMouse", "cad-add-chain-by-mouse"},
      {"OpenEdit", "cad-open-edit"},
      {"CheckArea", "cad-check-area"},
      {"ModifyConnection", "cad-modify-connection"},
      {"UndoDelete", "cad-undo-delete"},
      {"SelByWindow", "cad-sel-by-window"},
      {"SelByMouse", "cad-sel-by-mouse"},
      {"DivideConnection", "cad-divide-connection"},
      {"DivideLot", "cad-divide-lot"},
      {"ReplaceLotName", "cad-replace-lot-name"},
      // "Wydruk numerów działek i konturów"
      {"AddLotNameP", "cad-add-lot-name-p"},
      {"MoveLotNameP", "cad-move-lot-name-p"},
      {"DelLotNameP", "cad-del-lot-name-p"},
      {"DelAllLotNamesP", "cad-del-all-lot-names-p"},
      {"ShowLotNamesP", "cad-show-lot-names-p"},
      {"SelectBase", "cad-select-base"},
  };
  // Returning a reference to the static avoids copying the vector on each call. The strings are
  // literals, so the pointers in the pairs stay valid for the whole run.
  return table;
}

// Compares the whole name, with case: Name is a string view, so the comparison is of characters
// and not of pointers, and Name need not be null-terminated. "InfoLot" finds "cad-info-lot", while
// "infolot" finds nothing. Changing a name in the table therefore breaks lookups under the old
// one. The result points to a literal and must not be freed.
const char* ButtonPictureRef(std::string_view Name) {
  for (const auto& [name, ref] : ButtonPictureTable())
    if (Name == name) return ref;
  // Null means that the table has no picture for the button. "Inter" ends here, since
  // "InterFinish" is a different name, so callers must test the result before using it as a
  // string.
  return nullptr;
}
