// "Pobieranie współrzędnych": the window of the cadastral view's
// get-coordinates command. It opens once for every place the user points
// at (single-point mode) or once for the members of the active block (list
// mode) and records their coordinates under point numbers: written to a
// text file, placed on a text sublayer as number texts (one undo step), or
// copied to the clipboard. It proposes the number after the last one used,
// so that the user can number one point after another.
//
// List mode: a symbol gives one item at its first point, a text one item at
// its insertion point named with its text, a line or an arc two items
// without names at its ends; the items are ordered by X and Y, named ones
// first where they coincide, and of coinciding items only the first stays.
// Unnamed items get the numbers from "Numer:" on when the window closes.
//
// Closing with "Ok" or "Lista" refuses (the window stays open with
// everything entered) without a file name when the file is wanted, without
// a chosen text sublayer or a number when the texts are wanted, and when
// the file cannot be opened or written. The file is code page 1250, lines
// ending in CR LF: "nowego" writes it anew, "istniejącego" appends. "Lista"
// then shows the file in the text editor. The end button and Escape close
// with the result No, which ends the caller's picking tool.
//
// What the user chose last stays for the next window (GetCoordState), for
// the program run; a remembered text sublayer that the view's tree no
// longer holds is forgotten when a window opens over that view.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls,
// its save dialog and its items. The view, its layer nodes and the parcels
// groups searched are the caller's and outlive the window; the tree gives
// the nodes back to the view when the window goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/object.h"
#include "foundation/geometry/realgeom.h"
#include "layerui/treeform.h"

class TEGraphObj;
class TFloatEdit;
class TJustyfikacja;
class TLotsDB;
class TOpenEditButton;
class TPodwarstwaTextowa;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TPanel;
class TRadioGroup;
class TSaveDialog;
}  // namespace platform

// One coordinate item of list mode.
class TCoord : public TObject {
 public:
  TCoord(std::string AName, double AX, double AY) : Name(std::move(AName)), X(AX), Y(AY), NoName(Name.empty()) {}

  std::string Name;
  double X = 0;
  double Y = 0;
  // The item had no name when it was made (it stays so once numbered).
  bool NoName = true;
};

// The choices carried from one window to the next. GUI thread only.
struct TGetCoordState {
  std::string LastNumber;
  std::string LastDescr;
  std::string LastCoordFile = "wsp.txt";
  bool LastSaveToFile = false;
  bool LastSaveOnLayer = false;
  double LastDX = 0;
  double LastDY = 0;
  std::uint8_t LastJustification = 7;
  double LastTextHeight = 2.0;
  bool LastUnderline = false;
  // The chosen text sublayer (none: not chosen). Compared with the nodes of
  // a view's tree before it is used; never owned.
  TPodwarstwaTextowa* LastTextSub = nullptr;
  // The folder the save dialog opens in.
  std::string LastCoordDir;
};
// The program's state (tests put it back with a fresh record).
TGetCoordState& GetCoordState();

class TGetCoordWnd : public TWarstwyTreeForm {
 public:
  static constexpr char kCaption[] = "Pobieranie współrzędnych";
  static constexpr int kHelpContext = 4042;
  static constexpr char kNoFileName[] = "Nie podano nazwy pliku";
  static constexpr char kNoTextSub[] = "Nie wybrano podwarstwy tekstowej";
  static constexpr char kNoNumber[] = "Nie podano numeru";
  static constexpr char kCannotOpen[] = "Nie można otworzyć pliku";
  static constexpr char kCannotWrite[] = "Nie można zapisać pliku";
  static constexpr char kNotFound[] = "Punktu nie znaleziono";
  static constexpr char kAddUndoName[] = "Dodanie numeru";
  static constexpr char kAddGroupUndoName[] = "Dodawanie numerów";
  // OpenFileMode's items.
  static constexpr int kNewFile = 0;
  static constexpr int kExistingFile = 1;

  // View: the map view whose layer tree is shown and which takes the
  // texts (its undo manager, its redraw). Decimals: the settings'
  // "Ilość cyfr po przecinku" (above 6 taken as 6). SearchGroups: the
  // parcels groups "Szukaj" looks in, in order (main, extra, contours).
  // Point: the pointed place; Members: the active block's members for list
  // mode, null for single-point mode.
  TGetCoordWnd(TTvView& View, int Decimals, std::vector<const TLotsDB*> SearchGroups, const TRealPoint& Point,
               const std::vector<TEGraphObj*>* Members);
  // Keeps the save dialog's folder for the next window.
  ~TGetCoordWnd() override;

  // The number that follows Text: an empty text stays empty, a text not
  // ending in a digit stays as it is, else its trailing digits are counted
  // up by one without their leading zeros ("P-009" gives "P-10"). A run of
  // digits beyond the 32-bit range, or one at its top, gives Text as it is.
  static std::string NextNumber(const std::string& Text);

  // The handlers.
  void SaveClick();
  void SaveOnLayerClick();
  void SelectLayerClick();
  void SearchBtnClick();
  void CoordToClipboardClick();

  bool ListMode() const { return listMode_; }
  const std::vector<std::unique_ptr<TCoord>>& Coords() const { return coords_; }
  int DesignWidth() const { return designWidth_; }

  platform::TPanel* LeftPanel = nullptr;
  platform::TLabel* NumberLabel = nullptr;
  platform::TEdit* Number = nullptr;
  platform::TButton* SearchBtn = nullptr;
  platform::TLabel* XLabel = nullptr;
  TFloatEdit* X = nullptr;
  platform::TLabel* YLabel = nullptr;
  TFloatEdit* Y = nullptr;
  platform::TButton* CoordToClipboard = nullptr;
  platform::TLabel* DescrLabel = nullptr;
  platform::TEdit* Descr = nullptr;
  platform::TCheckBox* Save = nullptr;
  platform::TRadioGroup* OpenFileMode = nullptr;
  platform::TLabel* FileNameLabel = nullptr;
  platform::TEdit* FileName = nullptr;
  TOpenEditButton* FileButton = nullptr;
  platform::TSaveDialog* SaveDialog = nullptr;
  platform::TCheckBox* SaveOnLayer = nullptr;
  platform::TLabel* ShiftLabel = nullptr;
  TFloatEdit* DX = nullptr;
  TFloatEdit* DY = nullptr;
  platform::TLabel* TextAlignLabel = nullptr;
  TJustyfikacja* TextAlign = nullptr;
  platform::TLabel* TextHeightLabel = nullptr;
  TFloatEdit* TextHeight = nullptr;
  platform::TCheckBox* TextUnderline = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* ViewBtn = nullptr;
  platform::TBitBtn* EndBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;
  platform::TPanel* TreePanel = nullptr;
  platform::TPanel* LayerPanel = nullptr;
  platform::TButton* SelectLayer = nullptr;
  platform::TLabel* LayerNameLabel = nullptr;
  platform::TPanel* LayerName = nullptr;

 private:
  void FormClose(platform::TCloseAction& Action);
  // Steps of closing with "Ok" or "Lista"; false when the window stays.
  bool Check();
  void NumberItems();
  bool WriteFile();
  void AddTexts();
  void StoreState();
  // The item list of list mode from the members.
  void BuildItems(const std::vector<TEGraphObj*>& Members);
  // The text sublayer remembered, when View's tree still holds it.
  void FindLastTextSub();
  // The window centred horizontally on the screen at Width.
  void SetWidthCentred(int Width);

  TTvView& view_;
  std::vector<const TLotsDB*> searchGroups_;
  int decimals_ = 2;
  bool listMode_ = false;
  std::vector<std::unique_ptr<TCoord>> coords_;
  int designWidth_ = 0;
  std::string lastNumber_;
};
