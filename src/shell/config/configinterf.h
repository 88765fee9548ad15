// The interface, batch-control and documentation-centre pages.
//
// The two interface pages edit working copies of the record's interface
// lists (QueryInterfaces, OtherInterfaces, in the order of their combo
// boxes, each item's object its copy); the descriptor shown is written back
// into its copy whenever another is shown and on closing (CommitEdits), and
// the record's lists are replaced by copies of the working lists only when
// the savers run (OK). A name typed in a rename window may not hold a comma:
// the settings file keeps an interface as comma-separated fields.
// The batch-control page edits the paths of the main form's batch-control
// entries, which its saver replaces.
//
// GUI thread only. The configuration window owns the page set, the page
// set its working copies; the kit's owner owns the controls.
#pragma once

#include <string>
#include <vector>

#include "shell/config/config.h"
#include "shell/config/configkit.h"

class TConfigDialogI;

class TConfigInterfacePages {
 public:
  TConfigInterfacePages(TConfigPageKit& Kit, TConfigDialogI& Dialog);

  void LoadShowRemote(const TConfig& C);
  void SaveShowRemote(TConfig& C);
  void LoadInterfaceQ(const TConfig& C);
  void SaveInterfaceQ(TConfig& C);
  void LoadInterfaces(const TConfig& C);
  void SaveInterfaces(TConfig& C);
  void LoadInterfHalmera(const TConfig& C);
  void SaveInterfHalmera(TConfig& C);
  // Commits the entry being edited into the working copies (on closing).
  void CommitEdits();

  // The page panels, on the kit's page area.
  platform::TPanel* ShowRemote = nullptr;
  platform::TPanel* InterfaceQ = nullptr;
  platform::TPanel* Interfaces = nullptr;
  platform::TPanel* InterfHalmera = nullptr;

  // The batch-control entries the page edits; null: the main form's (with
  // no main form, as in a window made on its own, the page starts empty and
  // its saver replaces nothing).
  TRemoteControls* RemoteControls = nullptr;

  // The working copies and the entries shown (null: none).
  TInterfaceQList QueryInterfaces;
  TInterfaceList OtherInterfaces;
  TInterfaceQDescr* CurrentQueryInterface = nullptr;
  TInterfaceDescr* CurrentOtherInterface = nullptr;

  // What the buttons and lists do.
  void InterfaceQListChange();
  void InterfaceQAddBtnClick();
  void InterfaceQRemoveBtnClick();
  void InterafceQChangeBtnClick();
  void InterfaceQTypeClick();
  void InterfacesListChange();
  void InterfacesAddBtnClick();
  void InterfacesRemoveBtnClick();
  void InterfacesChangeBtnClick();
  void ShowRemoteListChange();
  void ShowRemoteAddClick();
  void ShowRemoteRemoveClick();
  void ShowRemoteChangeClick();

  // InterfaceQ.
  platform::TComboBox* InterfaceQList = nullptr;
  platform::TButton* InterfaceQAddBtn = nullptr;
  platform::TButton* InterfaceQRemoveBtn = nullptr;
  platform::TButton* InterafceQChangeBtn = nullptr;
  platform::TEdit* INterfaceQPath = nullptr;
  platform::TButton* InterfaceQChangePathBtn = nullptr;
  platform::TRadioGroup* InterfaceQType = nullptr;
  TIntegerEdit* InterfaceQOption = nullptr;
  platform::TCheckBox* InterfaceQWait = nullptr;
  platform::TPanel* InterfaceQFont = nullptr;
  platform::TLabel* InterfaceQLayerL = nullptr;
  platform::TEdit* InterfaceQLayer = nullptr;
  platform::TLabel* InterfaceQSubLayerL = nullptr;
  TIntegerEdit* InterfaceQSubLayer = nullptr;
  // Interfaces.
  platform::TComboBox* InterfacesList = nullptr;
  platform::TButton* InterfacesAddBtn = nullptr;
  platform::TButton* InterfacesRemoveBtn = nullptr;
  platform::TButton* InterfacesChangeBtn = nullptr;
  platform::TEdit* InterfacesPath = nullptr;
  platform::TButton* InterfacesChangePathBtn = nullptr;
  platform::TCheckBox* InterfacesTypeSel = nullptr;
  platform::TCheckBox* InterfacesTypeFill = nullptr;
  platform::TCheckBox* InterfacesTypeSearch = nullptr;
  platform::TCheckBox* InterfacesFilterLot = nullptr;
  platform::TCheckBox* InterfacesSelectLots = nullptr;
  platform::TCheckBox* InterfacesFilterObject = nullptr;
  // ShowRemote.
  platform::TComboBox* ShowRemoteList = nullptr;
  platform::TButton* ShowRemoteAdd = nullptr;
  platform::TButton* ShowRemoteRemove = nullptr;
  platform::TButton* ShowRemoteChange = nullptr;
  platform::TCheckBox* ShowRemoteNeighbour = nullptr;
  platform::TCheckBox* ShowRemoteActive = nullptr;
  platform::TCheckBox* ShowRemoteMark = nullptr;
  platform::TCheckBox* ShowRemoteDeleteAll = nullptr;
  platform::TCheckBox* ShowRemoteDefaultRemote = nullptr;
  // InterfHalmera.
  platform::TRadioGroup* InterfHalmeraKerg = nullptr;
  platform::TRadioGroup* InterfHalmeraOperat = nullptr;

 private:
  void BuildInterfaceQ();
  void BuildInterfaces();
  void BuildShowRemote();
  void BuildInterfHalmera();
  // Enables the layer name, the sublayer and their labels.
  void EnableLayerControls(bool Enabled);
  // The rename window until a name without a comma or Cancel; true with
  // Name the new name.
  static bool AskInterfaceName(std::string& Name);
  // The file-open dialog for all files, preset to Name; true with Name the
  // chosen file after OK.
  bool AskFile(std::string& Name);
  // The open dialog on Edit's name; OK puts the chosen name into it.
  void ChoosePath(platform::TEdit& Edit);
  TRemoteControls* Entries() const;

  TConfigPageKit& kit_;
  TConfigDialogI& dialog_;
};
