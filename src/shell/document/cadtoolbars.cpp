/*
 * Builds the cadastral toolbars of the main frame from static tables and turns button presses into
 * calls on the active document. A button is identified by its numeric tag: the constructor files
 * it under that tag, and a press goes through ButtonClick, which first updates the extra parcel
 * bases and then hands the tag to RunCommand for the main base, the view or the window. Enabled
 * and pressed states flow the other way, set by UpdateSpeedButtons and UpdateCadastralControls
 * from what the active document offers. Toolbar visibility is collected first with RecordToolbar
 * and applied in one pass by ArrangeToolbars. The query interface list has its own small cycle of
 * filling, choosing, hints and enabling.
 */
#include "shell/document/cadtoolbars.h"

#include <algorithm>
#include <utility>

#include "controls/toolbars/dock.h"
#include "controls/toolbars/imageglyph.h"
#include "controls/toolbars/toolpictures.h"
#include "interfaces/processes.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/desktop/localendpoint.h"
#include "platform/paint/gdiimage.h"
#include "shell/config/configwnd.h"
#include "shell/frame/mainformimp.h"
#include "shell/startup/pictures.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

using K = TCadButtonKind;

// The two bounds size the tag table: 504 - 100 + 1 = 405 slots, with tag 504 in slot 404. A
// definition with a tag outside the bounds would be written past the table, so widen them before
// adding one.
constexpr int kFirstTag = 100;
constexpr int kLastTag = 504;

// An entry gives the toolbar, its control name, caption, dock row and buttons; a button gives its
// control name, tag, kind, group and hint. The tag is the real key: the constructor's field
// assignments, the index accessors and the switch in RunCommand repeat these numbers, so a tag
// changed here must change there too.
const std::vector<TCadToolbarDef>& Defs() {
  // Built on the first call and kept for the rest of the run, so references into the table stay
  // valid.
  static const std::vector<TCadToolbarDef> defs{
      {TCadToolbar::Object,
       "ObjectToolbar",
       "Operacje na obiektach",
       1,
       {
           {"OpenObjects", 261, K::Toggle, 1, "Otwórz lub zamknij bazy obiektów"},
           {"ActiveObject", 262, K::Toggle, 2, "Uaktywnij obiekt przez wskazanie"},
           {"InfoObject", 263, K::Push, 0, "Informacja o aktywnym obiekcie"},
           {"NextObject", 264, K::Push, 0, "Pokaż następny obiekt"},
           {"PrevObject", 265, K::Push, 0, "Pokaż poprzedni obiekt"},
           {"DeepSubObject", 266, K::Push, 0, "Zmień poziom widoczności podobiektów"},
           {"DeactiveObject", 267, K::Push, 0, "Usuń aktywność obiektu"},
           {"ActiveObjectByNumber", 268, K::Push, 0, "Uaktywnij obiekt "},
           {"MarkObject", 269, K::Push, 0, "Zaznaczanie obiektów"},
           {"IntMarkObject", 270, K::Push, 0, "Zaznaczanie obiektów poprzez program interfejsu"},
           {"ActiveAreaObject", 271, K::Toggle, 3, "Uaktywnij obiekt powierzchniowy przez wskazanie"},
           {"AncestorObject", 272, K::Push, 0, "Uaktywnij przodka aktywnego obiektu"},
           {"EditObject", 273, K::Toggle, 4, "Edycja obiektów"},
           {"DeleteObject", 274, K::Push, 0, "Usunięcie aktywnego obiektu"},
           {"AddObject", 275, K::Toggle, 5, "Dodawanie obiektów"},
           {"CanRunInterface", 276, K::Toggle, 6,
            "Zezwolenie na uruchamianie programu interfejsu po aktywacji obiektu"},
           {"SelectObject", 277, K::Push, 0,
            "Wybór obiektów dla interfejsu (Prawy przycisk myszy - zmiana sposobu wybierania)"},
       }},
      {TCadToolbar::Lot,
       "LotToolbar",
       "Operacje na działkach",
       2,
       {
           {"ShowConnections", 201, K::Toggle, 1, "Pokazuj połączenia"},
           {"ShowLotName", 202, K::Toggle, 2, "Pokazuj numery działek"},
           {"WholeLotName", 203, K::Choice, 5, "Pokazuj całe numery działek"},
           {"LotNumber", 204, K::Choice, 5, "Pokazuj tylko właściwe numery działek"},
           {"CutLotNumber", 205, K::Choice, 5, "Obetnij początek numeru działki według podanego wzorca"},
           {"InfoLot", 206, K::Toggle, 3, "Informacja o wskazanej działce"},
           {"MoveLotName", 207, K::Toggle, 6,
            "Przesuń numer działki, dodaj odnośnik, zmień sposób justyfikacji"},
           {"LandLotName", 208, K::Choice, 5, "Pokazuj tylko oznaczenie konturu"},
       }},
      {TCadToolbar::Inter,
       "InterToolbar",
       "Interfejsy pytające",
       2,
       {
           {"Inter", 401, K::Toggle, 7,
            "Wybierz działki dla programu interfejsu (Prawy przycisk myszy - zmiana sposobu zaznaczania)"},
           {"InterFinish", 402, K::Toggle, 8, "Uruchom programu interfejsu dla wybranych działek"},
       }},
      {TCadToolbar::Point,
       "PointToolbar",
       "Operacje na punktach",
       3,
       {
           {"ShowPoint", 101, K::Toggle, 1, "Wyświetl punkty"},
           {"ShowStabPoint", 102, K::Toggle, 3, "Wyświetl punkty stabilizowane"},
           {"ShowPointName", 103, K::Toggle, 2, "Wyświetl numery punktów"},
           {"ShowOsnowaName", 104, K::Toggle, 4, "Wyświetl numery punktów osnowy"},
           {"WholePointName", 105, K::Choice, 6, "Pokazuj całe numery punktów"},
           {"PointNumber", 106, K::Choice, 6, "Pokazuj tylko właściwe numery punktów "},
           {"CutPointNumber", 107, K::Choice, 6, "Obetnij początek numeru punktu według podanego wzorca"},
           {"InfoPoint", 108, K::Toggle, 5, "Informacja o wskazanym punkcie"},
           {"PointEdit", 109, K::Toggle, 5, "Modyfikacja parametrów wskazanego punktu"},
           {"AddPoint", 110, K::Toggle, 8, "Dodaj nowy punkt we wskazanym miejscu"},
           {"MovePointName", 111, K::Toggle, 5,
            "Przesuń numer punktu, dodaj odnośnik, zmień sposób justyfikacji"},
           {"PointEditWsp", 112, K::Toggle, 5, "Modyfikacja współrzędnych wskazanego punktu"},
       }},
      {TCadToolbar::Land,
       "LandToolbar",
       "Operacje na konturach",
       4,
       {
           {"ShowLandConnections", 251, K::Toggle, 1, "Pokazuj połączenia konturów klasyfikacyjnych"},
           {"ShowLandLotName", 252, K::Toggle, 2, "Pokazuj numery konturów klasyfikacyjnych"},
           {"ShowLandPoint", 253, K::Toggle, 3, "Pokazuj punkty konturów klasyfikacyjnych"},
           {"ShowLandPointName", 254, K::Toggle, 4, "Pokazuj numery punktów konturów klasyfikacyjnych"},
           {"WholeLandLotName", 255, K::Choice, 5, "Pokazuj całe numery konturów klasyfikacyjnych"},
           {"CutLandLotNumber", 256, K::Choice, 5, "Pokazuj tylko właściwe numery konturów klasyfikacyjnych"},
           {"LandLandLotName", 257, K::Choice, 5, "Pokazuj tylko oznaczenie konturów klasyfikacyjnych"},
           {"InfoLand", 258, K::Toggle, 6, "Informacja o wskazanym konturze klasyfikacyjnym"},
       }},
      {TCadToolbar::ActiveOperat, "ActiveOperatToolbar", "Aktywny operat", 4, {}},
      {TCadToolbar::DscrRaster,
       "DscrRasterToolbar",
       "Wartość opisowa rastra",
       4,
       {
           {"DscrRasterShowValues", 410, K::Toggle, 1, "Pokazuj wartości na rastrze opisowym"},
       }},
      {TCadToolbar::EditLot,
       "EditLotToolbar",
       "Edycja połączeń",
       5,
       {
           {"SelAll", 301, K::Push, 0, "Blokuj do edycji wszystkie wybrane działki"},
           {"SelRect", 302, K::Push, 0, "Blokuj do edycji działki w obrębie prostokąta"},
           {"UnSel", 303, K::Push, 0, "Odblokuj wszystkie zablokowane działki"},
           {"CloseEdit", 304, K::Push, 0, "Zamykanie działek"},
           {"AddLotName", 305, K::Push, 0, "Dodaj numer działki"},
           {"DelLotName", 306, K::Toggle, 1, "Usuń numer działki"},
           {"MoveEditLotName", 307, K::Toggle, 1,
            "Przesuń numer działki, dodaj odnośnik, zmień sposób justyfikacji"},
           {"AddByNumbers", 308, K::Push, 0, "Dodaj połączenia poprzez podanie numerów dwóch punktów"},
           {"DeleteByNumbers", 309, K::Push, 0, "Usuń połączenia poprzez podanie numerów dwóch punktów"},
           {"AddByMouse", 310, K::Toggle, 1, "Dodaj połączenie poprzez wskazanie dwóch punktów"},
           {"DeleteByMouse", 311, K::Toggle, 1, "Usuń połączenie poprzez wskazanie kursorem myszy"},
           {"AddChainByMouse", 312, K::Toggle, 1, "Dodaj połączenie poprzez wskazanie kolejnych punktów"},
           {"OpenEdit", 313, K::Toggle, 9, "Rozpoczęcie lub zakończenie edycji działek bez zapisu zmian"},
           {"CheckArea", 314, K::Toggle, 8, "Sprawdzanie powierzchni edytowanej działki"},
           {"ModifyConnection", 315, K::Toggle, 1, "Modyfikuj istniejące połączenie"},
           {"UndoDelete", 316, K::Push, 0, "Przywróć ostatnio usunięte połączenie"},
           {"SelByWindow", 317, K::Push, 0, "Blokuj do edycji działki wybrane przez okno wyboru"},
           {"SelByMouse", 318, K::Toggle, 1, "Blokuj do edycji wskazane działki"},
           {"DivideConnection", 319, K::Toggle, 1, "Podziel połączenie"},
           {"DivideLot", 320, K::Push, 0, "Projektowanie podziału działki"},
           {"ReplaceLotName", 321, K::Toggle, 1, "Generacja numerów działki po podziale"},
       }},
      {TCadToolbar::LotNames,
       "LotNamesToolbar",
       "Wydruk numerów działek i konturów",
       6,
       {
           {"AddLotNameP", 341, K::Toggle, 1, "Wstaw numer działki lub konturu"},
           {"MoveLotNameP", 342, K::Toggle, 1, "Przesuń wstawiony numer działki lub konturu"},
           {"DelLotNameP", 343, K::Toggle, 1, "Usuń wstawiony numer działki lub konturu"},
           {"DelAllLotNamesP", 344, K::Push, 0, "Usuń wszystkie wstawione numery działek lub konturów"},
           {"ShowLotNamesP", 345, K::Toggle, 2, "Pokaż lub ukryj wstawione numery działek lub konturów"},
           {"SelectBase", 346, K::Push, 0, "Wybór baz działek i konturów"},
       }},
  };
  return defs;
}

// These buttons have no toolbar of their own; the constructor puts them on the frame's main
// toolbar. Their tags share one number range with the other table and must not collide with it.
const std::vector<TCadButtonDef>& MainDefs() {
  static const std::vector<TCadButtonDef> defs{
      {"SelectLot", 501, K::Push, 0, "Wybierz działki"},
      {"Raster", 502, K::Push, 0, "Raster"},
      {"FilledArea", 503, K::Push, 0, "Szrafura"},
      {"GetCoordBtn", 504, K::Toggle, 1,
       "Pobieranie współrzędnych (Prawy przycisk - zmiana sposobu pobierania)"},
  };
  return defs;
}

// The caption of a cadastral button: the initials of its name (shown where
// the button has no picture).
std::string ShortCaption(const char* Name) {
  // Collects at most three capitals: "ShowLotName" gives "SLN", "Raster" gives "R", and
  // "ActiveObjectByNumber" stops at "AOB".
  std::string caption;
  for (const char* p = Name; *p != '\0' && caption.size() < 3; ++p)
    if (*p >= 'A' && *p <= 'Z') caption += *p;
  // A name without capitals falls back to its first character, so the button still has a caption.
  return caption.empty() ? std::string(1, Name[0]) : caption;
}

// The pictures of SelObjectImList by mode; the first is the button's own.
constexpr const char* kSelObjectPictures[] = {"cad-select-object", "sel-object-active", "sel-object-area",
                                              "sel-object-rect-marker", "sel-object-any-marker"};

// One image of the picking modes: a frame, a dot, or a dot with neighbours.
void AddModeImage(TImageList& List, int Mode) {
  // White is both the background and the mask colour passed to AddMasked, so whatever is not drawn
  // in ink becomes transparent.
  TBitmap image(16, 16, clWhite);
  TCanvas& canvas = image.Canvas();
  const TColor ink = 0x00800000;
  // The frame runs from pixel 2 to pixel 13 on both axes, which leaves a margin of two pixels on
  // every side of the 16-pixel image.
  if (Mode == 2) {
    for (int i = 2; i < 14; ++i) {
      canvas.SetPixel(i, 2, ink);
      canvas.SetPixel(i, 13, ink);
      canvas.SetPixel(2, i, ink);
      canvas.SetPixel(13, i, ink);
    }
  } else {
    // Modes 0 and 1 share the central dot; mode 1 adds a smaller square in two opposite corners.
    canvas.FillRect({6, 6, 10, 10}, TBrush{ink});
    if (Mode == 1) {
      canvas.FillRect({1, 1, 4, 4}, TBrush{ink});
      canvas.FillRect({12, 12, 15, 15}, TBrush{ink});
    }
  }
  // The image is appended, so its index in the list equals the mode only when the modes are added
  // in ascending order from 0, as the constructor does.
  List.AddMasked(image, clWhite);
}

}  // namespace

const std::vector<TCadToolbarDef>& CadToolbarDefs() { return Defs(); }
const std::vector<TCadButtonDef>& MainToolbarCadButtons() { return MainDefs(); }

// Tells ButtonClick which presses make the button the view's current tool button. The test works
// on tags alone, so a renumbered or new tool must be entered here as well.
bool IsRememberedToolTag(int Tag) {
  if (Tag >= 108 && Tag <= 112) return true;
  if (Tag >= 305 && Tag <= 312) return true;
  if (Tag >= 341 && Tag <= 343) return true;
  // Single tags that lie outside the three continuous ranges above.
  switch (Tag) {
    case 206:
    case 207:
    case 258:
    case 263:
    case 264:
    case 275:
    case 315:
    case 504:
      return true;
    default:
      return false;
  }
}

// Fills both hints for the kinds 1 to 3 and returns true. For another kind, such as the 0 that
// stands for no choice, it returns false and leaves both strings as they were.
bool InterfaceHints(int Kind, std::string& InterHint, std::string& InterFinishHint) {
  switch (Kind) {
    case 1:
      InterHint = "Wybierz działki dla programu interfejsu";
      InterFinishHint = "Uruchom programu interfejsu dla wybranych działek";
      return true;
    case 2:
      InterHint = "Wybierz punkty dla programu interfejsu";
      InterFinishHint = "Uruchom programu interfejsu dla wybranych punktów";
      return true;
    case 3:
      InterHint = "Wybierz teksty dla programu interfejsu";
      InterFinishHint = "Uruchom programu interfejsu dla wybranych tekstów";
      return true;
    default:
      return false;
  }
}

// The steps build on one another: picture lists, toolbars with their buttons, the named fields
// looked up by tag, then the extra controls and handlers that use those fields. The frame is kept
// by reference and must outlive this object.
TCadToolbars::TCadToolbars(TMainFormImp& Frame)
    : frame_(Frame), byTag_(static_cast<std::size_t>(kLastTag - kFirstTag + 1), nullptr) {
  interfQImList_ = std::make_unique<TImageList>(16, 16);
  // The order gives the image indexes 0, 1 and 2 that SetInterGlyph expects.
  for (int mode = 0; mode < 3; ++mode) AddModeImage(*interfQImList_, mode);
  selObjectImList_ = std::make_unique<TImageList>(kButtonPictureSize, kButtonPictureSize);
  // The list index follows the order of kSelObjectPictures, so reordering that array changes the
  // meaning of the index given to SetSelObjectGlyph.
  for (const char* picture : kSelObjectPictures) {
    const std::string svg = PictureSvg(picture);
    selObjectImList_->AddSvg({TSvgLayer{svg, 0, 0, kButtonPictureSize, kButtonPictureSize, 1.0}});
  }

  for (const TCadToolbarDef& def : Defs()) {
    auto* bar = Frame.Create<TToolbar>(nullptr, def.Name);
    bar->SetCaption(def.Caption);
    // Hidden first, then docked: a hidden toolbar takes no room in the dock
    // and leaves the rows of the shown ones as they are.
    bar->SetVisible(false);
    bar->SetDockedTo(Frame.DockTop);
    bar->SetDefaultDock(Frame.DockTop);
    // The row is the initial one; ArrangeToolbars later sorts by the row the toolbar reports at
    // that time, not by this table.
    bar->SetDockRow(def.Row);
    // This handler captures the frame and the toolbar but not this object, which is why the
    // destructor can leave it in place.
    bar->OnClose = [&Frame, bar](TComponent&) { Frame.ToolbarClose(*bar); };
    // Stores the toolbar in its named field. A new enumerator needs a case here and in CadToolbar,
    // otherwise its field is never set by this loop.
    switch (def.Which) {
      case TCadToolbar::Object: ObjectToolbar = bar; break;
      case TCadToolbar::Lot: LotToolbar = bar; break;
      case TCadToolbar::Inter: InterToolbar = bar; break;
      case TCadToolbar::Point: PointToolbar = bar; break;
      case TCadToolbar::Land: LandToolbar = bar; break;
      case TCadToolbar::ActiveOperat: ActiveOperatToolbar = bar; break;
      case TCadToolbar::DscrRaster: DscrRasterToolbar = bar; break;
      case TCadToolbar::EditLot: EditLotToolbar = bar; break;
      case TCadToolbar::LotNames: LotNamesToolbar = bar; break;
    }
    for (const TCadButtonDef& button : def.Buttons) MakeCadButton(bar, button);
  }
  // These land on the frame's existing toolbar, so the frame must have created it before
  // constructing this object.
  for (const TCadButtonDef& button : MainDefs()) MakeCadButton(Frame.Toolbar, button);

  // The lookup yields nullptr for a tag that no table defines. Many of the fields below are used
  // later without a null check, so each tag listed here must have its entry in the tables.
  auto at = [this](int Tag) { return CadButtonByTag(Tag); };
  ShowPoint = at(101), ShowStabPoint = at(102), ShowPointName = at(103), ShowOsnowaName = at(104);
  WholePointName = at(105), PointNumber = at(106), CutPointNumber = at(107), InfoPoint = at(108);
  PointEdit = at(109), AddPoint = at(110), MovePointName = at(111), PointEditWsp = at(112);
  ShowConnections = at(201), ShowLotName = at(202), WholeLotName = at(203), LotNumber = at(204);
  CutLotNumber = at(205), InfoLot = at(206), MoveLotName = at(207), LandLotName = at(208);
  ShowLandConnections = at(251), ShowLandLotName = at(252), ShowLandPoint = at(253);
  ShowLandPointName = at(254), WholeLandLotName = at(255), CutLandLotNumber = at(256);
  LandLandLotName = at(257), InfoLand = at(258);
  OpenObjects = at(261), ActiveObject = at(262), InfoObject = at(263), NextObject = at(264);
  PrevObject = at(265), DeepSubObject = at(266), DeactiveObject = at(267), ActiveObjectByNumber = at(268);
  MarkObject = at(269), IntMarkObject = at(270), ActiveAreaObject = at(271), AncestorObject = at(272);
  EditObject = at(273), DeleteObject = at(274), AddObject = at(275), CanRunInterface = at(276);
  SelectObject = at(277);
  SelAll = at(301), SelRect = at(302), UnSel = at(303), CloseEdit = at(304), AddLotName = at(305);
  DelLotName = at(306), MoveEditLotName = at(307), AddByNumbers = at(308), DeleteByNumbers = at(309);
  AddByMouse = at(310), DeleteByMouse = at(311), AddChainByMouse = at(312), OpenEdit = at(313);
  CheckArea = at(314), ModifyConnection = at(315), UndoDelete = at(316), SelByWindow = at(317);
  SelByMouse = at(318), DivideConnection = at(319), DivideLot = at(320), ReplaceLotName = at(321);
  AddLotNameP = at(341), MoveLotNameP = at(342), DelLotNameP = at(343), DelAllLotNamesP = at(344);
  ShowLotNamesP = at(345), SelectBase = at(346);
  // The two interface buttons and the raster value switch come from different toolbars but have
  // neighbouring tags in the 400 range.
  Inter = at(401), InterFinish = at(402), DscrRasterShowValues = at(410);
  SelectLot = at(501), Raster = at(502), FilledArea = at(503), GetCoordBtn = at(504);

  // The "whole numbers" choices start down.
  for (TToolbarButton* b : {WholePointName, WholeLotName, WholeLandLotName}) b->SetDown(true);

  // The interface list stands after the two buttons; the survey-document
  // panel and the raster value edit alone on theirs.
  Interfaces = Frame.Create<TComboBox>(InterToolbar, "Interfaces");
  Interfaces->SetWidth(160);
  // The handlers set from here on capture this object, so a new one must also be cleared in the
  // destructor.
  Interfaces->OnChange = [this](TComponent&) { InterfacesChange(); };
  // The two events work as a pair: the first saves the chosen index and the second puts it back
  // once the toolbar has been recreated.
  InterToolbar->OnRecreating = [this](TComponent&) { InterToolbarRecreating(); };
  InterToolbar->OnRecreated = [this](TComponent&) { InterToolbarRecreated(); };
  ActiveOperat = Frame.Create<TPanel>(ActiveOperatToolbar, "ActiveOperat");
  ActiveOperat->SetWidth(220);
  ActiveOperat->SetHeight(22);
  ActiveOperat->SetBevelOuter(TBevelCut::Lowered);
  // Placeholder text meaning that no survey document is active; it stands until
  // SetActiveOperatCaption replaces it.
  ActiveOperat->SetCaption("<brak aktywnego operatu>");
  // A panel is not a tagged button, so its click bypasses ButtonClick and RunCommand and goes
  // straight to its own method.
  ActiveOperat->OnClick = [this](TComponent&) { ActiveOperatClick(); };
  // The value under the cursor, the reference height and the difference.
  DscrRasterValue = Frame.Create<TPanel>(DscrRasterToolbar, "DscrRasterValue");
  DscrRasterValue->SetWidth(70);
  DscrRasterValue->SetHeight(22);
  DscrRasterValue->SetBevelOuter(TBevelCut::Lowered);
  DscrRasterValue->SetCaption("");
  DscrRasterValueDiffEdit = Frame.Create<TEdit>(DscrRasterToolbar, "DscrRasterValueDiffEdit");
  DscrRasterValueDiffEdit->SetWidth(60);
  // The reference height can be typed only while the raster value button is down; RunCommand and
  // UpdateSpeedButtons switch the field accordingly.
  DscrRasterValueDiffEdit->SetEnabled(false);
  DscrRasterValueDiff = Frame.Create<TPanel>(DscrRasterToolbar, "DscrRasterValueDiff");
  DscrRasterValueDiff->SetWidth(70);
  DscrRasterValueDiff->SetHeight(22);
  DscrRasterValueDiff->SetBevelOuter(TBevelCut::Lowered);
  DscrRasterValueDiff->SetCaption("");

  // Their right button opens their own menus, not the docks' one.
  for (TToolbarButton* b : {Inter, SelectObject, GetCoordBtn}) b->SetOwnsRightButton(true);
  // The coordinates arrive relative to the button; the method called converts them to screen
  // coordinates before it opens a menu.
  Inter->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
    InterMouseDown(Button, X, Y);
  };
  SelectObject->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
    SelectObjectMouseDown(Button, X, Y);
  };
  GetCoordBtn->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
    GetCoordBtnMouseDown(Button, X, Y);
  };
  // Needs both the Inter field and the picture list, hence its place at the end. It starts the
  // button in picking mode 0.
  SetInterGlyph(0);
}

// The body runs before the members are destroyed, so the tag table can still be walked here. The
// controls themselves must still exist at this point.
TCadToolbars::~TCadToolbars() {
  // The frame frees the controls after this part is gone: nothing they
  // still fire may reach it.
  for (TToolbarButton* b : byTag_)
    if (b != nullptr) {
      // The tag table has gaps between the number ranges, which is why empty slots are skipped.
      // Clearing both handlers drops the lambdas that hold this object's pointer.
      b->OnClick = nullptr;
      b->OnMouseDown = nullptr;
    }
  Interfaces->OnChange = nullptr;
  InterToolbar->OnRecreating = nullptr;
  InterToolbar->OnRecreated = nullptr;
  ActiveOperat->OnClick = nullptr;
}

// Creates one button on the given toolbar, wires its click to ButtonClick and files it in the tag
// table. The button's name serves three purposes: control name, source of the caption and key of
// the picture.
TToolbarButton* TCadToolbars::MakeCadButton(TToolbar* Bar, const TCadButtonDef& Def) {
  auto* button = frame_.Create<TToolbarButton>(Bar, Def.Name);
  // The caption is set for every button, so one without a picture still shows its initials.
  button->SetCaption(ShortCaption(Def.Name));
  if (const char* picture = ButtonPictureRef(Def.Name)) SetButtonPicture(*button, picture);
  button->SetHint(Def.Hint);
  button->SetShowHint(true);
  button->SetTag(Def.Tag);
  // Push buttons get no group and so hold no pressed state. Toggles may be released again, while a
  // Choice group does not allow all its buttons up, as with the number forms 203, 204, 205 and 208
  // in group 5.
  if (Def.Kind != K::Push) {
    button->SetGroupIndex(Def.Group);
    button->SetAllowAllUp(Def.Kind == K::Toggle);
  }
  // Buttons start disabled; UpdateSpeedButtons, UpdateCadastralControls and the document's own
  // tools enable them when there is something to act on.
  button->SetEnabled(false);
  button->OnClick = [this, button](TComponent&) { ButtonClick(*button); };
  // Tags must be unique across both tables. A second button with the same tag would take over the
  // slot, and the destructor would then no longer reach the first one to clear its handlers.
  byTag_[static_cast<std::size_t>(Def.Tag - kFirstTag)] = button;
  return button;
}

// Returns nullptr both for a tag outside the table and for a gap inside it: tag 150 falls in slot
// 50, which no definition fills.
TToolbarButton* TCadToolbars::CadButtonByTag(int Tag) const {
  if (Tag < kFirstTag || Tag > kLastTag) return nullptr;
  return byTag_[static_cast<std::size_t>(Tag - kFirstTag)];
}

// --- Groups ---

TToolbarButton* TCadToolbars::PointButton(int Index) const {
  // The index counts from 1, so index 12 gives tag 112, the last point button.
  return Index >= 1 && Index <= 12 ? CadButtonByTag(100 + Index) : nullptr;
}

// Indexes 1 to 8 map to tags 201 to 208, while 9 and 10 stand for the two interface buttons, whose
// tags 401 and 402 do not follow on.
TToolbarButton* TCadToolbars::LotButton(int Index) const {
  if (Index >= 1 && Index <= 8) return CadButtonByTag(200 + Index);
  if (Index == 9) return Inter;
  if (Index == 10) return InterFinish;
  return nullptr;
}

TToolbarButton* TCadToolbars::LotEditButton(int Index) const {
  // Index 13 is the edit-without-saving switch, which no window keeps.
  if (Index < 1 || Index > 21 || Index == 13) return nullptr;
  // Index 14 gives tag 314; the numbering keeps the hole at 13 instead of closing it, so index and
  // tag stay in step.
  return CadButtonByTag(300 + Index);
}

TToolbarButton* TCadToolbars::LandButton(int Index) const {
  // Index 8 gives tag 258, the contour information button, although RunCommand handles it among
  // the parcel tools.
  return Index >= 1 && Index <= 8 ? CadButtonByTag(250 + Index) : nullptr;
}

TToolbarButton* TCadToolbars::ObjectButton(int Index) const {
  // Index 17 gives tag 277, the last of the object buttons.
  return Index >= 1 && Index <= 17 ? CadButtonByTag(260 + Index) : nullptr;
}

// Index 4 matches tag 504 of the main toolbar; the other three buttons there are plain push
// buttons, and their indexes return nullptr.
TToolbarButton* TCadToolbars::CoordButton(int Index) const { return Index == 4 ? GetCoordBtn : nullptr; }

TToolbarButton* TCadToolbars::LotNameButton(int Index) const {
  // Indexes 1 to 6 all have a button, which lets EnableParcelButtons use the result without a null
  // check.
  return Index >= 1 && Index <= 6 ? CadButtonByTag(340 + Index) : nullptr;
}

void TCadToolbars::SetDscrRasterEditEnabled(bool Enabled) { DscrRasterValueDiffEdit->SetEnabled(Enabled); }

// The text is returned exactly as typed, with no check that it is a number; parsing is left to the
// caller.
std::string TCadToolbars::DscrRasterReferenceText() const { return DscrRasterValueDiffEdit->Text(); }

// Both texts are shown as given, so the caller does the formatting and the subtraction. Empty
// strings blank the panels.
void TCadToolbars::ShowDscrRasterValues(const std::string& Value, const std::string& Difference) {
  DscrRasterValue->SetCaption(Value);
  DscrRasterValueDiff->SetCaption(Difference);
}

TToolbar* TCadToolbars::CadToolbar(TCadToolbar Which) const {
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a new toolbar missing here. The return below covers values outside the enumeration.
  switch (Which) {
    case TCadToolbar::Object: return ObjectToolbar;
    case TCadToolbar::Lot: return LotToolbar;
    case TCadToolbar::Inter: return InterToolbar;
    case TCadToolbar::Point: return PointToolbar;
    case TCadToolbar::Land: return LandToolbar;
    case TCadToolbar::ActiveOperat: return ActiveOperatToolbar;
    case TCadToolbar::DscrRaster: return DscrRasterToolbar;
    case TCadToolbar::EditLot: return EditLotToolbar;
    case TCadToolbar::LotNames: return LotNamesToolbar;
  }
  return nullptr;
}

void TCadToolbars::SetActiveOperatCaption(const std::string& Caption) { ActiveOperat->SetCaption(Caption); }

// --- The active document ---

TTvView* TCadToolbars::ActiveView() const {
  TFrameDocumentI* document = frame_.ActiveDocument();
  // With no active document the result is nullptr, so callers test it before use.
  return document != nullptr ? document->DocumentView() : nullptr;
}

TCadastralWindowI* TCadToolbars::ActiveCadastralWindow() const {
  return CadastralWindowOf(frame_.ActiveMDIChild());
}

// Returns a reference in every case, so callers need no null test on the view itself. Its LotsDB()
// can still be null and has to be checked separately.
TCadastralViewI& TCadToolbars::ActiveCadastral() const {
  // The active cadastral window comes first; other documents are reached through their view, and
  // without a document the null view stands in.
  if (TCadastralWindowI* window = ActiveCadastralWindow()) return window->Cadastral();
  if (frame_.ActiveDocument() == nullptr) return NullCadastralView();
  return CadastralOf(ActiveView());
}

bool TCadToolbars::HasActiveDocument() const { return frame_.ActiveDocument() != nullptr; }

// --- Dispatch ---

void TCadToolbars::ButtonClick(TToolbarButton& Button) {
  // The buttons are enabled only with a document; one pressed in code
  // without a document does nothing.
  if (!HasActiveDocument()) return;
  // The tag and the pressed state are read once, before any command runs, because a command
  // receives the button and may change its state.
  const int tag = static_cast<int>(Button.Tag());
  const bool down = Button.Down();
  TCadastralViewI& view = ActiveCadastral();

  // 1. The view's current tool button.
  if (IsRememberedToolTag(tag))
    if (TTvView* tv = ActiveView()) tv->ToolButton = &Button;

  // 2. The display settings reach every extra base first.
  static constexpr int kOptionOfTag[] = {0, 1, 2, 3};
  // The tag is turned into an array index by subtracting 101, so tag 103 reads entry 2. The range
  // test above the lookup keeps the index within the four entries.
  if (tag >= 101 && tag <= 104) {
    for (TLotsDBI* base : view.ExtraLots()) {
      base->SetOption(kOptionOfTag[tag - 101], down);
      base->Redraw();
    }
  } else if (tag == 201 || tag == 202) {
    // Tag 201 switches the connections and 202 the parcel numbers of the extra bases. The main
    // base is not touched here; RunCommand handles it afterwards.
    for (TLotsDBI* base : view.ExtraLots()) {
      base->SetOption(tag == 201 ? TLotsDBI::kConnections : TLotsDBI::kLotNumbers, down);
      base->Redraw();
    }
  } else if (tag == 105 || tag == 106) {
    // The two forms of point number, whole and proper part, are handed to the extra bases as a
    // form rather than as an on or off option.
    for (TLotsDBI* base : view.ExtraLots())
      base->SetPointNumberForm(tag == 105 ? TLotsDBI::kWhole : TLotsDBI::kProperPart);
  } else if (tag == 203 || tag == 204) {
    for (TLotsDBI* base : view.ExtraLots())
      base->SetLotNumberForm(tag == 203 ? TLotsDBI::kWhole : TLotsDBI::kProperPart);
  } else if (tag == 401 && InterFinish->Down()) {
    if (TTvView* tv = ActiveView()) tv->ResetKrzyz();
  }

  // 3. The command.
  RunCommand(Button, view);

  // 4. The window's twin menu items follow the buttons.
  if (tag < 300)
    if (TCadastralWindowI* window = ActiveCadastralWindow()) window->SyncMenuEnabled();
}

// Sends the tag to its command, range by range. Point, parcel and connection editing commands need
// a main base and quietly do nothing without one; contour display, objects and placed numbers go
// through the view and do not.
void TCadToolbars::RunCommand(TToolbarButton& Button, TCadastralViewI& View) {
  const int tag = static_cast<int>(Button.Tag());
  const bool down = Button.Down();
  TLotsDBI* main = View.LotsDB();
  // Can be null when the active child is not a cadastral window, so the commands that belong to
  // the window test it first.
  TCadastralWindowI* window = ActiveCadastralWindow();

  if (tag >= 101 && tag <= 112) {
    if (main == nullptr) return;
    // The button itself is passed on, so the tool can read its state or change it.
    TPTObjectI& p = main->Points();
    switch (tag) {
      case 101: p.TogglePoints(Button); break;
      case 102: p.ToggleStabilisedPoints(Button); break;
      case 103: p.TogglePointNumbers(Button); break;
      case 104: p.ToggleControlPointNumbers(Button); break;
      case 105: p.ShowWholePointNumbers(Button); break;
      case 106: p.ShowProperPointNumbers(Button); break;
      case 107: p.CutPointNumbers(Button); break;
      case 108: p.StartPointInfo(Button); break;
      case 109: p.StartEditPoint(Button); break;
      case 110: p.StartAddPoint(Button); break;
      case 111: p.StartMovePointNumber(Button); break;
      case 112: p.StartEditPointCoords(Button); break;
      default: break;
    }
    return;
  }
  // The contour information button, 258, belongs to the contour toolbar but is served by the
  // parcel tools of the main base. It must be caught here, as the contour switch below stops at
  // 257.
  if ((tag >= 201 && tag <= 208) || tag == 258) {
    if (main == nullptr) return;
    TLTObjectI& l = main->Lots();
    switch (tag) {
      case 201: l.ToggleConnections(Button); break;
      case 202: l.ToggleLotNumbers(Button); break;
      case 203: l.ShowWholeLotNumbers(Button); break;
      case 204: l.ShowProperLotNumbers(Button); break;
      case 205: l.CutLotNumbers(Button); break;
      case 206: l.StartLotInfo(Button); break;
      case 207: l.StartMoveLotNumber(Button); break;
      case 208: l.ShowContourDesignations(Button); break;
      case 258: l.StartContourInfo(Button); break;
      default: break;
    }
    return;
  }
  // Tags 251 to 254 are toggles and pass their pressed state with the option. Tags 255 to 257 are
  // choices of one form, so the form alone is passed.
  switch (tag) {
    case 251: View.UpdateLotTools(down, TLotsDBI::kConnections); return;
    case 252: View.UpdateLotTools(down, TLotsDBI::kLotNumbers); return;
    case 253: View.UpdateLotTools(down, TLotsDBI::kPoints); return;
    case 254: View.UpdateLotTools(down, TLotsDBI::kPointNumbers); return;
    case 255: View.SetContoursVisible(TLotsDBI::kWhole); return;
    case 256: View.SetContoursVisible(TLotsDBI::kProperPart); return;
    case 257: View.SetContoursVisible(TLotsDBI::kDesignation); return;
    // Any other tag falls through to the range tests below.
    default: break;
  }
  if (tag >= 261 && tag <= 277) {
    // The object tools belong to the view, so they work for a document without a parcel base.
    TObjectsI& o = View.Objects();
    switch (tag) {
      case 261:
        // The databases are opened or closed first, so that the refresh after it sees the new
        // state. The refresh is an optional hook and is skipped when nobody has set it.
        o.OpenDatabases(Button);
        // The hatched-areas manager offers "(Obiekty)" only while the
        // databases are open.
        if (ConfigFileServices().RefreshHatchedAreas) ConfigFileServices().RefreshHatchedAreas(View);
        break;
      case 262: o.PickActiveObject(Button); break;
      case 263: o.ShowActiveObjectInfo(Button); break;
      case 264: o.NextHistoryObject(Button); break;
      case 265: o.PrevHistoryObject(Button); break;
      case 266: o.AskSubObjectLevel(Button); break;
      case 267: o.DeactivateObject(Button); break;
      case 268: o.FindObjectDialog(Button); break;
      case 269: o.ShowMarkObjectWnd(Button); break;
      case 270: o.ShowIntMarkObjectWnd(Button); break;
      case 271: o.PickAreaObjectInside(Button); break;
      case 272: o.ActivateParent(Button); break;
      case 273: o.EditObjectButton(Button); break;
      case 274: o.DeleteActiveObject(Button); break;
      case 275: o.AddObjectButton(Button); break;
      case 276: o.CanRunInterfaceClick(Button); break;
      case 277: o.RunInterfaceSelection(Button); break;
      default: break;
    }
    return;
  }
  if (tag >= 301 && tag <= 321) {
    if (main == nullptr) return;
    // Switching the editing mode is the base's own task, not its editor's, so it is settled before
    // the editor is fetched. That is why 313 is absent from the switch below.
    if (tag == 313) {
      main->ToggleEditWithoutSaving(Button);
      return;
    }
    TETObjectI& e = main->Editor();
    switch (tag) {
      case 301: e.LockSelectedLots(Button); break;
      case 302: e.StartLockLotsByRect(Button); break;
      case 303: e.ReleaseLocks(Button); break;
      case 304: e.CloseLots(Button); break;
      case 305: e.StartAddLot(Button); break;
      case 306: e.StartDeleteLot(Button); break;
      case 307: e.StartMoveLotNumber(Button); break;
      case 308: e.AddConnectionsByNumbers(Button); break;
      case 309: e.DeleteConnectionsByNumbers(Button); break;
      case 310: e.StartAddConnection(Button); break;
      case 311: e.StartDeleteConnection(Button); break;
      case 312: e.StartAddConnectionChain(Button); break;
      case 314: e.StartCheckArea(Button); break;
      case 315: e.StartModifyConnection(Button); break;
      case 316: e.RemoveConnection(Button); break;
      case 317: e.LockLotsInSelectionWindow(Button); break;
      case 318: e.StartLockLot(Button); break;
      case 319: e.StartSplitConnection(Button); break;
      case 320: e.ShowDivideLotWnd(Button); break;
      case 321: e.StartReplaceLot(Button); break;
      default: break;
    }
    return;
  }
  if (tag >= 341 && tag <= 346) {
    // Placed numbers are kept by the view, so there is no test for a main base here.
    TLNTObjectI& n = View.LotNumbers();
    switch (tag) {
      case 341: n.StartAddNumber(Button); break;
      case 342: n.StartMoveNumber(Button); break;
      case 343: n.StartDeleteNumber(Button); break;
      case 344: n.ClearLists(Button); break;
      case 345: n.ButtonToggled(Button); break;
      case 346: n.SelectBase(Button); break;
      default: break;
    }
    return;
  }
  // The remaining tags have no common range. Those that act on the window do nothing if the active
  // child is not a cadastral one.
  switch (tag) {
    case 401:
      if (window != nullptr) window->InterButtonClick();
      return;
    case 402:
      if (window != nullptr) window->InterFinishClick();
      return;
    case 410:
      // The view reads the button itself when it shows raster values.
      DscrRasterValueDiffEdit->SetEnabled(down);
      return;
    case 501:
      if (window != nullptr) window->SelectionClick();
      return;
    case 502:
      if (window != nullptr) window->DrawRasterClick();
      return;
    case 503:
      if (window != nullptr) window->FilledAreaClick();
      return;
    // The coordinate tool goes to the view instead of the window, so it does not depend on a
    // cadastral window being active.
    case 504: View.GetCoordinateTool(Button); return;
    default: return;
  }
}

// --- Tool states ---

// The display and number-form buttons of the point, parcel and contour
// toolbars. The cursor-tool buttons go off: only the base's point and
// parcel tools switch them on (UpdateSpeedButtons), by their own rule; the
// contour-designation form is decided there too.
void TCadToolbars::EnableParcelButtons(bool Value, bool Closing, bool HasContours) {
  // Closing overrides Value: while a document closes, everything governed by this flag goes off
  // even if a base is still there.
  const bool e = Value && !Closing;
  for (TToolbarButton* b : {ShowPoint, ShowPointName, ShowStabPoint, ShowOsnowaName, WholePointName, PointNumber,
                            CutPointNumber, ShowConnections, ShowLotName, WholeLotName, LotNumber, CutLotNumber})
    b->SetEnabled(e);
  // The contour buttons need contour bases besides the main base, so a document with parcels alone
  // keeps them off.
  for (TToolbarButton* b : {ShowLandPoint, ShowLandPointName, ShowLandConnections, ShowLandLotName,
                            WholeLandLotName, CutLandLotNumber, LandLandLotName})
    b->SetEnabled(e && HasContours);
  for (TToolbarButton* b : {InfoPoint, PointEdit, PointEditWsp, MovePointName, AddPoint, InfoLot, MoveLotName,
                            InfoLand})
    b->SetEnabled(false);
  // This form is only ever switched off here; UpdateSpeedButtons enables it afterwards when the
  // main base is of the kind with codes.
  if (!e) LandLotName->SetEnabled(false);
  // The loop meets index 13, for which LotEditButton returns nullptr, so the editing switch is
  // left out and set on its own below.
  for (int i = 1; i <= 21; ++i)
    if (TToolbarButton* b = LotEditButton(i)) b->SetEnabled(false);
  // The switch of parcel editing comes with a main base; the rest of its
  // toolbar follows the switch (the base's editor enables it).
  OpenEdit->SetEnabled(e);
  // Without a usable base the switch must not stay down, or it would show an edit that belongs to
  // another document.
  if (!e) OpenEdit->ForceDown(false);
  // The placed-number tools (AddLotNameP, MoveLotNameP, DelLotNameP) start
  // off: the view's parcel-number tool enables them by its rule when the
  // parcel tools refresh their buttons; clearing, showing and the base
  // choice come with the base.
  for (int i = 1; i <= 6; ++i) LotNameButton(i)->SetEnabled(e && i > 3);
}

// Brings the buttons in line with the active document, from scratch on each call. Closing means
// that the document is on its way out, so its tools are switched off although it can still be
// reached.
void TCadToolbars::UpdateSpeedButtons(bool Closing) {
  // Without a document there is no view to ask, so the buttons are switched off directly and the
  // rest is skipped.
  if (!HasActiveDocument()) {
    EnableParcelButtons(false, Closing, false);
    for (TToolbarButton* b : {OpenObjects, Inter, InterFinish, DscrRasterShowValues}) b->SetEnabled(false);
    DscrRasterValueDiffEdit->SetEnabled(false);
    return;
  }
  TCadastralViewI& view = ActiveCadastral();
  TLotsDBI* main = view.LotsDB();
  // Contour bases are counted apart from the main base, and their presence decides the state of
  // the contour buttons.
  const bool contours = !view.ContourLots().empty();
  if (main != nullptr) {
    // Has to come before the tools' own UpdateButtons calls, because it switches the cursor-tool
    // buttons off and would undo what they enable.
    EnableParcelButtons(true, Closing, contours);
    // From here the display buttons take a fixed starting state: points, stabilised points and
    // connections shown, point and parcel numbers hidden, and whole numbers as the chosen form.
    ShowPoint->ForceDown(true);
    ShowStabPoint->ForceDown(true);
    ShowPointName->ForceDown(false);
    ShowOsnowaName->ForceDown(false);
    WholePointName->ForceDown(true);
    ShowLotName->ForceDown(false);
    ShowConnections->ForceDown(true);
    WholeLotName->ForceDown(true);
    // The contour buttons start down only if there are contours to show; otherwise they are
    // released as well as disabled.
    ShowLandConnections->ForceDown(contours);
    ShowLandPoint->ForceDown(contours);
    WholeLandLotName->ForceDown(contours);
    ShowLandLotName->ForceDown(false);
    ShowLandPointName->ForceDown(false);
    // Contour designations are offered only for a main base of the kind with codes, which
    // completes the switching off done in EnableParcelButtons.
    LandLotName->SetEnabled(main->Kind() == TLotsDBI::kMainBaseWithCodes && !Closing);
    // Tool button enabling: the base's point and parcel tools alone decide
    // their cursor-tool buttons, the contour information's included (a
    // tool the program lacks keeps its button off).
    if (!Closing) {
      // The tools enable their buttons on top of the all-off state left by EnableParcelButtons.
      main->Points().UpdateButtons();
      main->Lots().UpdateButtons();
      // The edit toolbar shows this document's edit: the switch as its
      // editing stands, the rest enabled by its editor while it is on.
      OpenEdit->ForceDown(main->EditingOn());
      // With editing off, the edit buttons simply stay disabled as EnableParcelButtons left them.
      if (main->EditingOn()) main->Editor().EnableEditButtons(true);
    }
  } else {
    // Passing false switches off the contour buttons too, whatever the value of contours, because
    // both conditions are required there.
    EnableParcelButtons(false, Closing, contours);
  }
  // Object databases can be opened for a document without a parcel base, so this depends on
  // Closing alone.
  OpenObjects->SetEnabled(!Closing);
  EnableInterfaceButtons(Closing);
  DscrRasterShowValues->SetEnabled(!Closing);
  // The field follows the switch beside it, which may still be down from earlier, so its state is
  // read here instead of assumed.
  DscrRasterValueDiffEdit->SetEnabled(DscrRasterShowValues->Down() && !Closing);
  // Done last, since the menu items copy the button states that were settled above.
  if (TCadastralWindowI* window = ActiveCadastralWindow()) window->SyncMenuEnabled();
}

// Notes that a toolbar is to be shown or hidden without doing it yet; nothing changes on screen
// until ArrangeToolbars runs. A toolbar stands in one list at most: recorded for showing and then
// for hiding, it is just hidden.
void TCadToolbars::RecordToolbar(TToolbar& Bar, bool Checked) {
  std::vector<TToolbar*>& list = Checked ? toShow_ : toHide_;
  std::vector<TToolbar*>& other = Checked ? toHide_ : toShow_;
  // The latest wish for a toolbar counts.
  other.erase(std::remove(other.begin(), other.end(), &Bar), other.end());
  // A repeated wish adds no second entry, so the toolbar is handled once and keeps its first place
  // in the list.
  if (std::find(list.begin(), list.end(), &Bar) == list.end()) list.push_back(&Bar);
}

void TCadToolbars::ArrangeToolbars() {
  // Compares the rows as they are now, before any visibility changes; both lists are sorted before
  // the first toolbar is shown or hidden.
  auto byRow = [](const TToolbar* a, const TToolbar* b) { return a->DockRow() < b->DockRow(); };
  // The lists are taken over into locals first, so a wish recorded while the toolbars change goes
  // into the fresh lists and cannot disturb the loops below.
  std::vector<TToolbar*> show = std::move(toShow_);
  std::vector<TToolbar*> hide = std::move(toHide_);
  // A vector that has been moved from is valid but its content is not specified, so it is emptied
  // explicitly.
  toShow_.clear();
  toHide_.clear();
  // Stable sorting keeps toolbars of the same row in the order they were recorded, which matters
  // for the parcel and interface toolbars, both defined for row 2.
  std::stable_sort(show.begin(), show.end(), byRow);
  std::stable_sort(hide.begin(), hide.end(), byRow);
  // Lowest row first when showing, highest first when hiding: the dock
  // renumbers its rows as toolbars come and go, and this order keeps each
  // toolbar in its row's place among the others.
  for (TToolbar* bar : show) bar->SetVisible(true);
  // Walking the ascending list backwards gives the falling order: rows 1, 2 and 4 are hidden as 4,
  // 2, 1.
  for (auto it = hide.rbegin(); it != hide.rend(); ++it) (*it)->SetVisible(false);
}

// Handles the main toolbar's four buttons and the interface pair, which do not all depend on a
// parcel base.
void TCadToolbars::UpdateCadastralControls() {
  // Counts open documents, a weaker condition than having an active one, which the parcel
  // selection below asks for.
  const bool any = frame_.DocumentCount() > 0;
  TTvView* view = ActiveView();
  // The view is tested first, so the raster question is not asked without one. While a raster is
  // being picked, its button stays off.
  const bool picking = view != nullptr && CadastralOf(view).RasterPicking();
  Raster->SetEnabled(any && !picking);
  FilledArea->SetEnabled(any);
  GetCoordBtn->SetEnabled(any);
  // Selecting parcels needs a main base to select from, not merely a document.
  SelectLot->SetEnabled(HasActiveDocument() && ActiveCadastral().LotsDB() != nullptr);
  // The query interfaces serve every document, parcels base or not.
  EnableInterfaceButtons(false);
}

// --- Interfaces ---

void TCadToolbars::FillInterfacesCombo(const std::vector<std::unique_ptr<TInterfInDescr>>& Dlls,
                                       const TInterfaceQList& Queries) {
  TStrings& items = Interfaces->Items();
  // The list entries hold raw pointers into choices_, so the entries must go before the choices
  // they point to.
  items.Clear();
  choices_.clear();
  // Library interfaces come first and are filtered to the query class; the query definitions
  // follow them without such a filter. Null entries are skipped in both.
  for (const auto& dll : Dlls)
    if (dll != nullptr && dll->InterfaceClass == TInterfInDescr::kQueryInterfaceClass) {
      // The choice is held by a unique_ptr, so its address stays valid when the vector grows. It
      // merely points to the descriptor, so the caller's lists must live on while the combo box
      // uses them, or be followed by a refill.
      choices_.push_back(std::make_unique<TInterfaceChoice>(TInterfaceChoice{dll.get(), nullptr}));
      items.Add(dll->Name, choices_.back().get());
    }
  for (const auto& query : Queries)
    if (query != nullptr) {
      // The pair is filled the other way round from the library case: the first pointer is null
      // and the second names the query.
      choices_.push_back(std::make_unique<TInterfaceChoice>(TInterfaceChoice{nullptr, query.get()}));
      items.Add(query->Name, choices_.back().get());
    }
  // The first interface becomes the choice, and the hints and buttons are then refreshed for it.
  // An empty list has nothing to select.
  if (items.Count() > 0) Interfaces->SetItemIndex(0);
  UpdateInterfaceHints();
  EnableInterfaceButtons(false);
}

void TCadToolbars::UpdateInterfaceHints() {
  std::string interHint;
  std::string finishHint;
  // For an unknown kind the previous hints remain. The suffix is added to the picking button's
  // hint alone, as that is the one of the two with a right-button menu.
  if (InterfaceHints(ChosenInterfaceKind(), interHint, finishHint)) {
    Inter->SetHint(interHint + kInterHintSuffix);
    InterFinish->SetHint(finishHint);
  }
}

// Needs a document that is not closing and a chosen interface that reports itself runnable. No
// parcel base is required.
bool TCadToolbars::InterfaceButtonsUsable(bool Closing) const {
  if (Closing || !HasActiveDocument()) return false;
  const TInterfaceChoice* choice = ChosenInterface(*Interfaces);
  return choice != nullptr && choice->Runnable();
}

void TCadToolbars::EnableInterfaceButtons(bool Closing) {
  const bool usable = InterfaceButtonsUsable(Closing);
  // Both buttons share one condition, so picking can never be offered without the button that
  // finishes it.
  Inter->SetEnabled(usable);
  InterFinish->SetEnabled(usable);
}

int TCadToolbars::ChosenInterfaceKind() const {
  const TInterfaceChoice* choice = ChosenInterface(*Interfaces);
  // The 0 for no choice is a kind that InterfaceHints does not know, so the hints are then left
  // alone.
  return choice != nullptr ? choice->Kind() : 0;
}

void TCadToolbars::InterfacesChange() {
  // The view is reset only when one of the interface buttons is down, so changing the list does
  // not disturb another tool in use.
  if (Inter->Down() || InterFinish->Down())
    if (TTvView* view = ActiveView()) view->ResetKrzyz();
  UpdateInterfaceHints();
  EnableInterfaceButtons(false);
  // The window is told last, when the hints and buttons already match the new choice.
  if (TCadastralWindowI* window = ActiveCadastralWindow()) window->UpdateInterfaceTools(nullptr, false);
}

// Keeps the index, not the entry, so it fits as long as the list is not refilled in between.
void TCadToolbars::InterToolbarRecreating() { rememberedInterface_ = Interfaces->ItemIndex(); }

void TCadToolbars::InterToolbarRecreated() {
  // The list may have become shorter meanwhile; an index past its end is dropped and the current
  // choice is left as it is.
  if (rememberedInterface_ < Interfaces->Items().Count()) Interfaces->SetItemIndex(rememberedInterface_);
}

void TCadToolbars::SetInterGlyph(int Index) {
  // The picking mode's picture in place of the caption.
  if (SetGlyphFromImageList(*Inter, *interfQImList_, Index)) Inter->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
}

// The index is a position in kSelObjectPictures, where 0 is the button's usual picture. If the
// picture cannot be set, the display mode is not changed and the button does not turn blank.
void TCadToolbars::SetSelObjectGlyph(int Index) {
  if (SetGlyphFromImageList(*SelectObject, *selObjectImList_, Index))
    SelectObject->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
}

// --- Right-button pop-ups ---

TGdiPoint TCadToolbars::ScreenPoint(const TToolbarButton& Button, int X, int Y) const {
  return ClientToScreen(Button, X, Y);
}

// Opens the menu for the way of picking. Other mouse buttons are ignored here, as an ordinary
// press arrives through ButtonClick.
void TCadToolbars::InterMouseDown(TMouseButton Button, int X, int Y) {
  if (Button != TMouseButton::Right) return;
  TCadastralWindowI* window = ActiveCadastralWindow();
  // The menu belongs to the cadastral window, so this test also covers the case of no document.
  if (window == nullptr) return;
  const TGdiPoint p = ScreenPoint(*Inter, X, Y);
  // The menu is given screen coordinates, so it opens where the button was clicked.
  window->EnableInterfaceMenu(p.X, p.Y);
}

void TCadToolbars::SelectObjectMouseDown(TMouseButton Button, int X, int Y) {
  // The document is tested here because mouse events do not pass through the check in ButtonClick.
  if (Button != TMouseButton::Right || !HasActiveDocument()) return;
  const TGdiPoint p = ScreenPoint(*SelectObject, X, Y);
  ActiveCadastral().Objects().UpdateMenu(p.X, p.Y);
}

void TCadToolbars::GetCoordBtnMouseDown(TMouseButton Button, int X, int Y) {
  if (Button != TMouseButton::Right || !HasActiveDocument()) return;
  const TGdiPoint p = ScreenPoint(*GetCoordBtn, X, Y);
  // The right button leads to the view's choice of how coordinates are taken, while a normal press
  // starts the tool itself through tag 504.
  ActiveCadastral().AddPointToGetCoordWnd(p.X, p.Y);
}

void TCadToolbars::ActiveOperatClick() {
  // The panel is never disabled in this code, so a click can come without a document and must be
  // turned away here.
  if (!HasActiveDocument()) return;
  ActiveCadastral().Operats().ChooseOperat();
}

