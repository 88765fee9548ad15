/*
 * Hangs TDataNode objects on tree nodes and deletes them through the tree's deletion event, so
 * OwnNodeData has to be called on a tree before its nodes are deleted.
 */
#include "shell/baseconfig.h"

#include "platform/files/inifile.h"

TDataNode* NodeData(const platform::TTreeNode* Node) {
  return Node != nullptr ? static_cast<TDataNode*>(Node->Data()) : nullptr;
}

void OwnNodeData(platform::TTreeView& Tree) {
  Tree.OnDeletion = [](platform::TTreeNode& node) {
    delete static_cast<TDataNode*>(node.Data());
    node.SetData(nullptr);
  };
}

platform::TTreeNode* AddDataNode(platform::TTreeView& Tree, platform::TTreeNode* Parent, std::string Text,
                                 std::unique_ptr<TDataNode> Data) {
  // The node takes over the raw pointer; from here on the handler set by OwnNodeData is what
  // deletes it.
  return Tree.AddChild(Parent, std::move(Text), Data.release());
}

int TreeCompare(platform::TTreeNode&, platform::TTreeNode&) { return 0; }

void SortDataTree(platform::TTreeView&) {}

platform::TTreeNode* LoadBaseConfig(const platform::TIniFile&, platform::TTreeView& Tree, std::int32_t) {
  return AddDataNode(Tree, nullptr, TRootData::Caption, std::make_unique<TRootData>());
}

bool SaveBaseConfig(const platform::TTreeNode&, const std::string&) { return false; }

bool NameIsListField(const platform::TTreeNode&) { return false; }
