// The database sets of a profile ("baza.ini") as a tree of data nodes: one
// root, one node per set, under a set its main parcel base, the groups of
// extra parcel bases, contour bases, layer catalogues and hatched areas, and
// the group of single settings ("Inne"). The database-configuration window
// shows the tree, edits it and writes it back; this file reads the file into
// a tree and writes a tree into the file.
//
// Every tree node made here carries one data object (TDataNode) as its
// data; the object belongs to the node and is freed with it once the view
// owns the data (OwnNodeData).
//
// GUI thread only: the tree is a view's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/gui/controls/controls_grids.h"

namespace platform {
class TIniFile;
class TPanel;
}  // namespace platform

// The data of one tree node.
class TDataNode {
 public:
  TDataNode() = default;
  TDataNode(bool ReadOnlyName_, std::int32_t Order_) : ReadOnlyName(ReadOnlyName_), Order(Order_) {}
  virtual ~TDataNode() = default;
  TDataNode(const TDataNode&) = delete;
  TDataNode& operator=(const TDataNode&) = delete;

  // The node's text cannot be edited in the tree.
  bool ReadOnlyName = false;
  // The window's panel shown while the node is selected (set by the window).
  platform::TPanel* Panel = nullptr;
  // Sort key among siblings; 0 sorts by the text.
  std::int32_t Order = 0;

  // Copy the node's values into the controls of Panel, and back. Nothing
  // for nodes without values of their own.
  virtual void DataToPanel() {}
  virtual void PanelToData() {}
};

class TRootData : public TDataNode {
 public:
  static constexpr const char* Caption = "TOLVIKA";
  TRootData() : TDataNode(true, 0) {}
};

class TBaseData : public TDataNode {
 public:
  TBaseData() : TDataNode(false, 0) {}
};

class TGroupData : public TDataNode {
 public:
  explicit TGroupData(std::int32_t Order_) : TDataNode(true, Order_) {}
};

class TExtraLotsGroupData : public TGroupData {
 public:
  static constexpr const char* Caption = "Dodatkowe działki";
  TExtraLotsGroupData() : TGroupData(2) {}
};

class TLandsGroupData : public TGroupData {
 public:
  static constexpr const char* Caption = "Kontury klasyfikacyjne";
  TLandsGroupData() : TGroupData(3) {}
};

class TLayersGroupData : public TGroupData {
 public:
  static constexpr const char* Caption = "Warstwy";
  TLayersGroupData() : TGroupData(5) {}
};

class TFilledAreasGroupData : public TGroupData {
 public:
  static constexpr const char* Caption = "Szrafury";
  TFilledAreasGroupData() : TGroupData(6) {}
};

class TOtherGroupData : public TGroupData {
 public:
  static constexpr const char* Caption = "Inne";
  TOtherGroupData() : TGroupData(7) {}
};

// A parcel base: the set's main one ("Główna baza").
class TLotsData : public TDataNode {
 public:
  static constexpr const char* Caption = "Główna baza";
  TLotsData() : TDataNode(true, 1) {}
  std::string Dir;
  bool Special = false;  // opened under the account bound to the program user
  std::string InterfDir;
  std::string InterfId;
  std::string SubstLayer;
  void DataToPanel() override;
  void PanelToData() override;

 protected:
  TLotsData(bool ReadOnlyName_, std::int32_t Order_) : TDataNode(ReadOnlyName_, Order_) {}
};

// An extra parcel base or a contour base, named by its node's text.
class TExtraLotsData : public TLotsData {
 public:
  TExtraLotsData() : TLotsData(false, 0) {}
};

// A layer catalogue, named by its node's text.
class TLayersData : public TDataNode {
 public:
  TLayersData() : TDataNode(false, 0) {}
  std::string Dir;
  bool Special = false;
  std::vector<std::string> Templates;  // the file-name masks, in order
  std::string BaseId;
  std::string ObjInterfDir;
  void DataToPanel() override;
  void PanelToData() override;
};

// The entries of "Inne".
class TOtherData : public TDataNode {
 public:
  TOtherData() : TDataNode(true, 0) {}

 protected:
  TOtherData(bool ReadOnlyName_, std::int32_t Order_) : TDataNode(ReadOnlyName_, Order_) {}
};

// "Sterowanie": the set's batch identifier.
class TRemoteData : public TOtherData {
 public:
  static constexpr const char* Caption = "Sterowanie";
  std::string Value;
  void DataToPanel() override;
  void PanelToData() override;
};

class TIdInterfData : public TRemoteData {
 public:
  static constexpr const char* Caption = "Identyfikator bazy dla interfejsów";
};

// "Operaty": a directory.
class TOperatData : public TOtherData {
 public:
  static constexpr const char* Caption = "Operaty";
  TOperatData() = default;
  std::string Value;
  void DataToPanel() override;
  void PanelToData() override;

 protected:
  TOperatData(bool ReadOnlyName_, std::int32_t Order_) : TOtherData(ReadOnlyName_, Order_) {}
};

class TInterfDirData : public TOperatData {
 public:
  static constexpr const char* Caption = "Kartoteka z danymi dla interfejsów";
};

class TRastersData : public TOperatData {
 public:
  static constexpr const char* Caption = "Rastry";
};

// A hatched-areas directory (Value), named by its node's text.
class TFilledAreasData : public TOperatData {
 public:
  TFilledAreasData() : TOperatData(false, 0) {}
};

class TLocalData : public TOtherData {
 public:
  static constexpr const char* Caption = "Układ lokalny";
  std::string Value;  // the local-system definition file
  void DataToPanel() override;
  void PanelToData() override;
};

class TZoneData : public TOtherData {
 public:
  static constexpr const char* Caption = "Strefa odwzorowawcza";
  std::int32_t Zone = 0;
  void DataToPanel() override;
  void PanelToData() override;
};

// The data of Node (nullptr for none).
TDataNode* NodeData(const platform::TTreeNode* Node);
// Makes the view free every node's data object with its node.
void OwnNodeData(platform::TTreeView& Tree);
// A new last child of Parent (the top level for nullptr) carrying Data.
platform::TTreeNode* AddDataNode(platform::TTreeView& Tree, platform::TTreeNode* Parent, std::string Text,
                                 std::unique_ptr<TDataNode> Data);
// The first child of Parent whose data is a T (exactly, or derived when
// Exact is false), or nullptr.
template <class T>
platform::TTreeNode* FindDataChild(const platform::TTreeNode* Parent, bool Exact = true) {
  if (Parent == nullptr) return nullptr;
  for (platform::TTreeNode* child = Parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    TDataNode* data = NodeData(child);
    if (data == nullptr) continue;
    if (Exact ? typeid(*data) == typeid(T) : dynamic_cast<T*>(data) != nullptr) return child;
  }
  return nullptr;
}

// The sibling order: by A's Order when it is not 0 (A's minus B's), else
// the texts without regard to case in Polish order.
int TreeCompare(platform::TTreeNode& A, platform::TTreeNode& B);
// Sorts the children of every node of the tree (the whole tree) by TreeCompare.
void SortDataTree(platform::TTreeView& Tree);

// Reads the file into an empty tree: the root "TOLVIKA" with a node per set
// and its elements, sorted and with the root expanded. DefaultZone is the
// zone a non-numeric "Strefa odwzorowawcza" reads as. Returns the root.
// Never fails on content.
platform::TTreeNode* LoadBaseConfig(const platform::TIniFile& Ini, platform::TTreeView& Tree,
                                    std::int32_t DefaultZone);

// Writes the sets under Root into FileName as the whole new content of the
// file, put in place in one step; a failure leaves the old file as it was.
// False when the file could not be written.
bool SaveBaseConfig(const platform::TTreeNode& Root, const std::string& FileName);

// Whether a node of this kind is written into a comma list by its name
// (extra parcel and contour bases, hatched areas), so its name may not
// hold a comma.
bool NameIsListField(const platform::TTreeNode& Node);
