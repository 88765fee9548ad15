// The modal window "Konfiguracja baz": the database sets of the profile's
// "baza.ini" as a tree (baseconfig.h) on the left, and beside it the panel of
// the selected node, on which its values are edited. The user adds, renames
// (in place, in the tree) and removes sets and their elements, starts the
// creator of a new set, and on "Ok" the file is written anew from the tree.
//
// The values on a panel reach their node when another node is selected, when
// a node is removed and when the window is closed with "Ok". "Ok" keeps the
// window open, with everything typed, when a set has no name or when the file
// cannot be written; closing in any other way asks first when anything was
// changed, and writes nothing.
//
// A name that the file keeps in a comma list (extra parcel bases, contour
// bases, hatched areas) cannot take a comma: the rename is refused with a
// message and the old name stays.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls,
// its tree and through the tree every node's data object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/forms/forms.h"
#include "shell/database/creatorwnd.h"

namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TFolderDialog;
class TLabel;
class TListBox;
class TOpenDialog;
class TPanel;
class TTreeNode;
}  // namespace platform
class THETreeView;
class TIntegerEdit;
class TOpenEditButton;
class TDataNode;

// The folders the window's folder and file choices start in when their edit
// is empty: remembered for the whole run, never saved.
struct TIniConfFolders {
  std::string Layer;          // "Wybierz katalog z warstwami"
  std::string Lots;           // "Katalog z działkami"
  std::string InterfaceData;  // "Katalog z danymi dla interfejsów"
  std::string General;        // "Wybierz katalog"
  std::string ConfigFile;     // "Podaj nazwę pliku konfiguracyjnego"
};
TIniConfFolders& IniConfFolders();

class TIniConfigurationWnd : public platform::TForm {
 public:
  static constexpr int kHelpContext = 27;
  static constexpr const char* kNewBase = "Nowa baza";
  static constexpr const char* kNewElement = "Nowy element";
  static constexpr const char* kIdentifier = "Identyfikator";

  // Reads FileName (a missing file gives only the root) into the tree.
  // DefaultZone is the main settings' projection zone: a zone entry added
  // here starts with it, and a zone that is no number reads as it.
  // Nothing is selected and no panel shows.
  TIniConfigurationWnd(platform::TComponent* AOwner, const std::string& FileName, std::int32_t DefaultZone);
  ~TIniConfigurationWnd() override;

  const std::string& FileName() const { return fileName_; }
  // The configuration was changed in the window.
  bool Modified() const { return FModified; }
  // The file was written ("Ok" closed the window).
  bool Saved() const { return saved_; }
  // The root node "TOLVIKA".
  platform::TTreeNode* Root() const { return root_; }
  // The data whose panel shows, or nullptr.
  TDataNode* Current() const { return FCurrent; }

  // What the creator needs of the program (the caller fills it in; without
  // a base factory the creator's two base groups are disabled).
  TCreatorServices CreatorServices;

  // The buttons' work.
  void AddNewBaseClick();
  void CreatorClick();
  void AddNewInBaseClick();
  void RemoveBaseClick();
  void AddToGroupClick();
  void RemoveGroupClick();
  void AddToOtherGroupClick();
  void RemoveNodeClick();
  void LayerAddWzrClick();
  void LayerDelWzrClick();
  // A "Zmień" button: its folder dialog into Edit.
  void FolderClick(platform::TEdit& Edit, platform::TFolderDialog& Dialog, std::string& Remembered);

  THETreeView* Tree = nullptr;

  platform::TPanel* RootPanel = nullptr;
  platform::TButton* AddNewBase = nullptr;
  platform::TButton* Creator = nullptr;

  platform::TPanel* BasePanel = nullptr;
  platform::TComboBox* BaseElems = nullptr;
  platform::TButton* AddNewInBase = nullptr;
  platform::TButton* RemoveBase = nullptr;

  platform::TPanel* GroupPanel = nullptr;
  platform::TButton* AddToGroup = nullptr;
  platform::TButton* RemoveGroup = nullptr;

  platform::TPanel* OtherGroupPanel = nullptr;
  platform::TComboBox* OtherList = nullptr;
  platform::TButton* AddToOtherGroup = nullptr;
  platform::TButton* RemoveOtherGroup = nullptr;

  platform::TPanel* LayerPanel = nullptr;
  platform::TEdit* LayerDir = nullptr;
  platform::TButton* LeyerBtn = nullptr;
  platform::TButton* RemoveLayersNode = nullptr;
  platform::TCheckBox* LayerNet = nullptr;
  platform::TEdit* LayerId = nullptr;
  platform::TListBox* LayerList = nullptr;
  platform::TEdit* LayerWzr = nullptr;
  platform::TButton* LayerAddWzr = nullptr;
  platform::TButton* LayerDelWzr = nullptr;
  platform::TEdit* LayerObjInterfCfg = nullptr;
  TOpenEditButton* LayerObjInterfBtn = nullptr;

  platform::TPanel* LotsPanel = nullptr;
  platform::TEdit* LotsDir = nullptr;
  platform::TButton* LotsBtn = nullptr;
  platform::TButton* RemoveLotsNode = nullptr;
  platform::TCheckBox* LotsNet = nullptr;
  platform::TEdit* LotsId = nullptr;
  platform::TEdit* LotsInterfDir = nullptr;
  platform::TButton* LotsInterfBtn = nullptr;
  platform::TEdit* LotsSubstLayer = nullptr;

  platform::TPanel* IdPanel = nullptr;
  platform::TEdit* OtherId = nullptr;
  platform::TButton* RemoveIdNode = nullptr;

  platform::TPanel* DirPanel = nullptr;
  platform::TEdit* OtherDir = nullptr;
  platform::TButton* OtherBtn = nullptr;
  platform::TButton* RemoveDirNode = nullptr;

  platform::TPanel* FileNamePanel = nullptr;
  platform::TEdit* ConfigFileName = nullptr;
  TOpenEditButton* ConfigFileBtn = nullptr;
  platform::TButton* Button1 = nullptr;

  platform::TPanel* ZonePanel = nullptr;
  TIntegerEdit* ZoneZone = nullptr;
  platform::TButton* RemoveZone = nullptr;

  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
  platform::TBitBtn* BitBtn3 = nullptr;

  platform::TFolderDialog* LayerDialog = nullptr;
  platform::TFolderDialog* LotsDialog = nullptr;
  platform::TFolderDialog* InterfDialog = nullptr;
  platform::TFolderDialog* DirDialog = nullptr;
  platform::TOpenDialog* ObjInterfDialog = nullptr;
  platform::TOpenDialog* ConfigFileDialog = nullptr;

 private:
  void BuildPanels();
  // The panel that shows Data.
  platform::TPanel* PanelOf(const TDataNode& Data) const;
  // Every node under Node (itself included) gets its panel and its
  // permission to be renamed in place from its data.
  void PrepareNodes(platform::TTreeNode* Node);
  // Adds a node under Parent, selects it and marks the change.
  platform::TTreeNode* AddNode(platform::TTreeNode* Parent, const std::string& Text,
                               std::unique_ptr<TDataNode> Data);
  void StartRename(platform::TTreeNode* Node);
  void FocusTree();

  void TreeChange(platform::TTreeNode* Node);
  void TreeEdited(platform::TTreeNode* Node, std::string& Text);
  void ConfigChange();
  void NetClick(platform::TCheckBox& Box);
  // Takes the shown panel's values into its node and hides the panel.
  void LeavePanel();
  void DeleteSelected();
  bool AskRemove(const std::string& Question);
  // "Ok": the values saved, every set named, the file written; false keeps
  // the window open.
  bool OkClose();
  void FormCloseQuery(bool& CanClose);

  std::string fileName_;
  std::int32_t defaultZone_ = 0;
  platform::TTreeNode* root_ = nullptr;
  TDataNode* FCurrent = nullptr;
  bool FUpdating = false;
  bool FModified = false;
  bool saved_ = false;
};
