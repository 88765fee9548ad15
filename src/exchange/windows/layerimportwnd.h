// The windows of the imports into one sublayer, over the layer tree of the
// active document: "Import warstw" (TLayerImportWnd, both text forms),
// "Import tekstów lub symboli" (TImportTextWnd) and "Import pikiet"
// (TImportPikietWnd: a text sublayer for the heights, one for the
// symbols, either or both). A choose button takes the sublayer selected
// in the tree when it is of the kind it needs (other nodes are ignored).
// OK without a chosen sublayer is refused with "Nie wybrano warstwy" and
// the window stays; so is OK with a number field that holds no number.
//
// "Uaktualnij istniejące elementy" is enabled only while "Nie dodawaj
// elementów już istniejących" is checked; "Importuj operaty" only while
// the document's survey-document base is open.
//
// Each window only collects and checks the choices; the functions below run
// the import from a window closed with OK and answer what the importer's
// Import answered (false: errors were found and written to the report).
// Their importers' errors reach the caller.
//
// GUI thread only. Whoever makes a window owns it and keeps it until the
// import has run. The window owns its controls; the view and its layer
// nodes are the caller's and outlive it.
#pragma once

#include <cstdint>
#include <string>

#include "exchange/windows/layerexportwnd.h"
#include "exchange/windows/remembered.h"
#include "layerui/treeform.h"

class TFloatEdit;
class TJustyfikacja;
class TPodwarstwa;
class TPodwarstwaTextowa;
struct TExchangeRunContext;
namespace platform {
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
}  // namespace platform

// The shared part of the import windows: the sublayer choice, the import
// file, the two "existing elements" boxes and the buttons.
class TImportWndBase : public TWarstwyTreeForm {
 public:
  static constexpr char kNoLayer[] = "Nie wybrano warstwy";
  static constexpr char kImportFileDialog[] = "Podaj nazwę importowanego pliku";

  ~TImportWndBase() override;

  TPodwarstwa* Sublayer() const { return sublayer_; }
  std::string ImportFileName() const;
  // "Nie dodawaj elementów już istniejących".
  bool SkipExisting() const;
  // "Uaktualnij istniejące elementy" (only with SkipExisting).
  bool UpdateExisting() const;

  // "Wybierz podwarstwę": the selected node when Accepts takes it.
  void SelectLayerClick();
  // "Zmień" beside the import file: the open dialog.
  void ImpBtnClick();
  void CheckElemClick();
  // OK: closes only when Check agrees.
  void OkClick();

  // The tree's column and the choices' column.
  platform::TPanel* LeftPanel = nullptr;
  platform::TPanel* RightPanel = nullptr;
  platform::TLabel* LayerLabel = nullptr;
  platform::TPanel* LayerName = nullptr;
  platform::TButton* SelectLayer = nullptr;
  platform::TLabel* ImportFileLabel = nullptr;
  platform::TEdit* ImportFile = nullptr;
  platform::TButton* ImpBtn = nullptr;
  platform::TCheckBox* CheckElem = nullptr;
  platform::TCheckBox* OverwriteElem = nullptr;
  platform::TBitBtn* HelpButton = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

 protected:
  // Builds the tree and the sublayer choice at the top of the right column;
  // the most derived window adds the rest in screen order (AddImportFile,
  // its own controls, AddExistingBoxes, PlaceButtons), so that Tab follows
  // the screen.
  TImportWndBase(TTvView& View, const char* Caption, int HelpContext, const char* LayerCaption,
                 const char* SelectCaption, TExchangeFolder ImportFolder);
  void AddImportFile();
  void AddExistingBoxes();
  void PlaceButtons();
  // The right column's next free row.
  int NextTop() const { return nextTop_; }
  void SetNextTop(int Top) { nextTop_ = Top; }
  // The right column: its controls' left edge and width on RightPanel.
  static constexpr int kRight = 8;
  static constexpr int kRightWidth = 300;
  // The sublayers SelectLayer takes.
  virtual bool Accepts(const TPodwarstwa& Sublayer) const = 0;
  // The checks at OK: true lets the window close (a refusal was shown).
  virtual bool Check();
  // A sublayer was chosen (LayerName shows it).
  void SetSublayer(TPodwarstwa* Sublayer);

 private:
  TPodwarstwa* sublayer_ = nullptr;
  TExchangeFolder importFolder_;
  int nextTop_ = 0;
};

class TLayerImportWnd : public TImportWndBase {
 public:
  static constexpr char kCaption[] = "Import warstw";
  static constexpr char kReportDialog[] = "Podaj nazwę pliku do zapisania raportu";
  static constexpr char kDefaultReport[] = "WarImp";
  static constexpr int kHelpNumbersOnly = 4031;
  static constexpr int kHelpCurrent = 4032;

  // DocumentsOpen: the document's survey-document base is open ("Importuj
  // operaty" enabled). The numbers-only form hides "Importuj operaty".
  TLayerImportWnd(TTvView& View, TTextExchangeForm Form, bool DocumentsOpen);

  TTextExchangeForm Form() const { return form_; }
  std::string ReportFileName() const;
  // "Importuj operaty" (never in the numbers-only form).
  bool TakeDocuments() const;

  // "Zmień" beside the report file: the save dialog.
  void RapBtnClick();

  platform::TLabel* RaportFileLabel = nullptr;
  platform::TEdit* RaportFile = nullptr;
  platform::TButton* RapBtn = nullptr;
  platform::TCheckBox* ImpOperat = nullptr;

 protected:
  bool Accepts(const TPodwarstwa& Sublayer) const override;
  bool Check() override;

 private:
  TTextExchangeForm form_;
};

class TImportTextWnd : public TImportWndBase {
 public:
  static constexpr char kCaption[] = "Import tekstów lub symboli";
  static constexpr int kHelpContext = 4035;

  explicit TImportTextWnd(TTvView& View);

  TPodwarstwaTextowa* TextSublayer() const;
  // The keypad code of "Justyfikacja:".
  std::uint8_t Justification() const;
  // "Wysokość:" (0: the sublayer's height).
  double Height() const;
  bool Underline() const;
  // "Traktuj teksty jako nazwy symboli", "Importuj nieistniejące symbole".
  bool AsSymbols() const;
  bool AddMissingSymbols() const;

  void ImportSymbClick();

  platform::TLabel* TextAlignLabel = nullptr;
  TJustyfikacja* TextAlign = nullptr;
  platform::TLabel* TextHeightLabel = nullptr;
  TFloatEdit* TextHeight = nullptr;
  platform::TCheckBox* TextUnderline = nullptr;
  // Not made in the spot-height window (null there).
  platform::TCheckBox* ImportSymb = nullptr;
  platform::TCheckBox* ImportAllSymb = nullptr;

 protected:
  // For the spot heights: everything up to the text options; the caller
  // adds its own controls, the two boxes and the buttons.
  TImportTextWnd(TTvView& View, const char* Caption, int HelpContext, const char* HeightCaption);
  bool Accepts(const TPodwarstwa& Sublayer) const override;
  bool Check() override;
};

class TImportPikietWnd : public TImportTextWnd {
 public:
  static constexpr char kCaption[] = "Import pikiet";
  static constexpr int kHelpContext = 4036;
  static constexpr char kDefaultSymbol[] = "WSP";

  explicit TImportPikietWnd(TTvView& View);

  // The two sublayers; either may be none (not both).
  TPodwarstwaTextowa* SymbolSublayer() const { return symbolSublayer_; }
  // "Dodatkowe przesunięcie tekstów:" DX and DY.
  double ShiftX() const;
  double ShiftY() const;
  // "Nazwa symbolu:", "Wielkość symbolu:".
  std::string SymbolText() const;
  double SymbolSize() const;

  // "Wybierz podwarstwę z symbolami".
  void SelectSymbolLayerClick();

  platform::TLabel* SymbolLayerLabel = nullptr;
  platform::TPanel* SymbolLayerName = nullptr;
  platform::TButton* SelectSymbolLayer = nullptr;
  platform::TLabel* ShiftLabel = nullptr;
  platform::TLabel* DXLabel = nullptr;
  TFloatEdit* DX = nullptr;
  platform::TLabel* DYLabel = nullptr;
  TFloatEdit* DY = nullptr;
  platform::TLabel* SymbolNameLabel = nullptr;
  platform::TEdit* SymbolName = nullptr;
  platform::TLabel* SymbolHeightLabel = nullptr;
  TFloatEdit* SymbolHeight = nullptr;

 protected:
  bool Check() override;

 private:
  TPodwarstwaTextowa* symbolSublayer_ = nullptr;
};

// "Import z formatu tekstowego" (TSubLayerImporter) or "Import z formatu
// tekstowego 2" (TSubLayerImporter2, with "Importuj operaty" and the
// document service), as the window's form says: the chosen sublayer, the
// import and report files, the two boxes, the active document, the
// rounding multiplier. False: errors, in Window.ReportFileName().
bool ImportSublayer(const TLayerImportWnd& Window, const TExchangeRunContext& Context);
// "Import tekstów lub symboli" (TTextSubLayerImporter).
bool ImportTextsOrSymbols(const TImportTextWnd& Window, const TExchangeRunContext& Context);
// "Import pikiet" (TPikietySubLayerImporter): both sublayers (either may be
// none).
bool ImportSpotHeights(const TImportPikietWnd& Window, const TExchangeRunContext& Context);
