// The objects configuration windows of one layer catalogue. The main window
// TObjConfigWnd shows the object codes ("OPISY.TXT") in an editable grid
// with their kind flags as a radio group and check boxes, and opens four
// grid windows on the other files: the interfaces ("PLIKI.TXT"), the layers
// objects are built from ("baza.cnf"), the labels of one code
// ("KODATR.TXT") and the labels of one code's elements per layer and
// sublayer ("KODPOCZ.TXT").
//
// No file changes until the main window closes with OK: a sub-window closed
// with OK stores its grid into its configuration's lines, closed otherwise
// gives them back as they were when it opened; the main window closed with
// OK writes the five files in the order "OPISY.TXT", "PLIKI.TXT",
// "baza.cnf", "KODATR.TXT", "KODPOCZ.TXT", and a file that cannot be
// written is said ("Nie można utworzyć pliku: " and its path) and keeps the
// window open (the files before it stay written). Closing without OK after
// a change asks whether to drop the changes.
//
// GUI thread only. Whoever makes a window owns it (MakeForm); a window owns
// its controls. The main window owns its five configurations and refers
// to the catalogue, which must outlive it; a sub-window refers to the
// configuration it was given, which must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

class TDataGrid;
class TKatalogWarstw;
class TObjectConfig;
class TDescrConfig;
class TInterfConfig;
class TLayersConfig;
class TAttrConfig;
class TLAttrConfig;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TLabel;
class TListBox;
class TRadioGroup;
}  // namespace platform

inline constexpr char kObjConfigCaption[] = "Konfiguracja obiektów w katalogu ";
inline constexpr char kObjConfigInterfCaption[] = "Konfiguracja interfejsów dla obiektów";
inline constexpr char kObjConfigLayersCaption[] = "Konfiguracja warstw";
inline constexpr char kObjConfigAttrCaption[] = "Konfiguracja etykiet";
inline constexpr char kObjConfigLAttrCaption[] = "Konfiguracja etykiet dla elementów";
inline constexpr char kObjConfigLoseChangesText[] =
    "W konfiguracji obiektów dokonano zmian. Kontynuacja spowoduje utratę wprowadzonych zmian. Kontynuować ?";
inline constexpr char kObjConfigTooManyLabelsText[] = "Nie można dodać więcej etykiet";
inline constexpr char kObjConfigNoCodeText[] = "Wybrany wiersz nie ma kodu obiektu";

// The columns of the main window's grid.
enum TObjConfigColumn : int {
  kCfgCode = 0,
  kCfgKind = 1,
  kCfgDescription = 2,
  kCfgBaseType = 3,
  kCfgVolume = 4,
  kCfgRights = 5,
  kCfgFieldType = 6,
  kCfgName1 = 7,
  kCfgName2 = 8,
  kCfgName3 = 9,
};

// The kind flags of an object code.
inline constexpr std::uint32_t kKindUpperId = 0x01;
inline constexpr std::uint32_t kKindArea = 0x02;
inline constexpr std::uint32_t kKindNeedsId = 0x04;
inline constexpr std::uint32_t kKindPolyline = 0x08;
inline constexpr std::uint32_t kKindGraph = 0x10;
inline constexpr std::uint32_t kKindSublayers = 0x20;

// The smallest number from Start upward, within First to Last (wrapping to
// First after Last), that no data row of Grid holds in column Col; Start
// itself when every number is taken.
std::int32_t NextFreeNumber(const TDataGrid& Grid, int Col, std::int32_t Start, std::int32_t First,
                            std::int32_t Last);

// What the five windows share: the grid, the row buttons, "Edytuj plik
// źródłowy", OK, "Anuluj" and "Pomoc", the modified switch and the
// question on closing without OK.
class TObjConfigGridWnd : public platform::TForm {
 public:
  TDataGrid* Grid = nullptr;
  platform::TButton* AddBtn = nullptr;
  platform::TButton* DeleteBtn = nullptr;
  platform::TButton* EditBtn = nullptr;  // "Edytuj plik źródłowy"
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

  bool Modified = false;

  // The user chose cell (Col, Row); the base does nothing.
  virtual void GridSelectCell(int Col, int Row, bool& CanSelect);
  // The user finished changing a cell: modified (unless the configuration
  // is filling the grid).
  virtual void GridUserChanged();
  // Around a row insertion (also an appended row): the base remembers the
  // current row and copies it into the new one.
  virtual void GridBeforeInsert();
  virtual void GridAfterInsert(int Row);
  // A row appended, the current row deleted; modified.
  void AddClick();
  void DeleteClick();
  // The grid in the text editor; an edit saved there is taken and the
  // window is modified.
  void EditBtnClick();
  // Closing without OK after a change asks first; false keeps the window.
  virtual bool FormCloseQuery();

 protected:
  // Config: the configuration the grid shows; Code: the object code it
  // shows the lines of (empty: the whole file).
  TObjConfigGridWnd(TObjectConfig& Config, std::string Code, const std::string& Caption, int HelpContext);
  // The grid with Titles (row 0), the buttons below it at Top.
  void BuildGrid(int Left, int Top, int Width, int Height, const std::vector<std::string>& Titles,
                 const std::vector<int>& Widths);
  void BuildButtons(int Top, const char* AddCaption, const char* DeleteCaption);
  // The configuration's lines into the grid.
  void FillGrid();
  bool Busy() const;

  TObjectConfig& config_;
  std::string code_;

 private:
  std::vector<std::string> insertSource_;
};

// The sub-windows: each keeps the lines its configuration had when it
// opened, gives them back when closed without OK and stores its grid when
// closed with OK.
class TObjConfigSubWnd : public TObjConfigGridWnd {
 protected:
  TObjConfigSubWnd(TObjectConfig& Config, std::string Code, const std::string& Caption, int HelpContext);
  void DoClose(platform::TCloseAction& Action) override;

 private:
  std::vector<std::string> savedLines_;
};

class TObjConfigInterfWnd : public TObjConfigSubWnd {
 public:
  explicit TObjConfigInterfWnd(TInterfConfig& Config);

  // "Pełny id." and "Czcionka" editable only in a row of the kind
  // "0 - pytający 1".
  void GridSelectCell(int Col, int Row, bool& CanSelect) override;
  // A change of "Typ interfejsu" sets "Modalny" ("nie" for "3 - pytający
  // 2" or a kind not listed).
  void GridUserChanged() override;
  // The ellipsis: a program file, or the font of the row.
  void GridEditButtonClick();

  // The folder of the last program chosen (for the program run).
  static std::string& LastFolder();

 private:
  std::string chosenFolder_;
  void DoClose(platform::TCloseAction& Action) override;
};

class TObjConfigLayersWnd : public TObjConfigSubWnd {
 public:
  explicit TObjConfigLayersWnd(TLayersConfig& Config);
  void GridUserChanged() override;
  void GridAfterInsert(int Row) override;
  void GridBeforeInsert() override;
};

class TObjConfigAttrWnd : public TObjConfigSubWnd {
 public:
  TObjConfigAttrWnd(TAttrConfig& Config, const std::string& Code);
  void GridUserChanged() override;
  // Refused ("Nie można dodać więcej etykiet", EAbort) with 255 labels.
  void GridBeforeInsert() override;
  void GridAfterInsert(int Row) override;
};

class TObjConfigLAttrWnd : public TObjConfigSubWnd {
 public:
  TObjConfigLAttrWnd(TLAttrConfig& Config, const std::string& Code);

  platform::TLabel* AllLabel = nullptr;
  platform::TListBox* All = nullptr;  // "Dostępne etykiety:"
  platform::TButton* AddLabel = nullptr;  // ">"
  platform::TButton* DelLabel = nullptr;  // "<"
  platform::TLabel* SelectedLabel = nullptr;
  platform::TListBox* Selected = nullptr;  // "Wybrane etykiety:"

  // The two lists for the chosen row.
  void GridSelectCell(int Col, int Row, bool& CanSelect) override;
  void AddLabelClick();
  void DelLabelClick();

 private:
  void FillLabels(int Row);
  void MoveLabels(platform::TListBox& From, platform::TListBox& To);
  TLAttrConfig& lattr_;
};

class TObjConfigWnd : public TObjConfigGridWnd {
 public:
  // Loads the five configurations of the catalogue's directory.
  explicit TObjConfigWnd(TKatalogWarstw& Catalogue);
  ~TObjConfigWnd() override;

  platform::TRadioGroup* ObjectType = nullptr;  // "Typ obiektu"
  platform::TCheckBox* UpperId = nullptr;
  platform::TCheckBox* NeedsId = nullptr;
  platform::TCheckBox* Sublayers = nullptr;
  platform::TButton* InterfBtn = nullptr;
  platform::TButton* LayersBtn = nullptr;
  platform::TButton* AttrBtn = nullptr;
  platform::TButton* LAttrBtn = nullptr;

  // Which columns of Row are editable and the flag controls.
  void ShowRow(int Row);
  void GridSelectCell(int Col, int Row, bool& CanSelect) override;
  void GridUserChanged() override;
  // The radio group or a check box: the flags of the current row rebuilt.
  void ObjectTypeClick();
  void InterfBtnClick();
  void LayersBtnClick();
  void AttrBtnClick();
  void LAttrBtnClick();
  // Also writes the five files when closing with OK.
  bool FormCloseQuery() override;

  TDescrConfig& Descriptions() const { return *descr_; }
  TInterfConfig& Interfaces() const { return *interf_; }
  TLayersConfig& Layers() const { return *layers_; }
  TAttrConfig& Labels() const { return *attr_; }
  TLAttrConfig& ElementLabels() const { return *lattr_; }

 private:
  // Creates the five configurations before the base is made.
  struct TConfigs;
  TObjConfigWnd(TKatalogWarstw& Catalogue, std::unique_ptr<TConfigs> Configs);
  // The code of the current row; a message and false when it has none.
  bool CurrentCode(std::string& Code);

  TKatalogWarstw& catalogue_;
  std::unique_ptr<TDescrConfig> descr_;
  std::unique_ptr<TInterfConfig> interf_;
  std::unique_ptr<TLayersConfig> layers_;
  std::unique_ptr<TAttrConfig> attr_;
  std::unique_ptr<TLAttrConfig> lattr_;
};
