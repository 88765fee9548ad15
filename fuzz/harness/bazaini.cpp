// The database sets of "baza.ini" read into the node tree as the
// database-configuration window reads them (shell/database/baseconfig.h). Reading
// leaves the file alone and gives a tree of the designed shape: sets under
// the root, at most one element of each kind under a set, only their own
// kinds under the groups, every sibling in the sibling order. The tree is
// then saved into a fresh file and read again: the same tree comes back
// (blanks at the end of a field aside: the file keeps none at the end of a
// value; an empty group of catalogues aside: it writes no key), and saving
// that tree writes the same bytes.
//
// Input: the ini file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "fuzz_common.h"
#include "platform/files/inifile.h"
#include "platform/gui/controls/controls_grids.h"
#include "shell/database/baseconfig.h"

namespace {

using platform::TTreeNode;

// The main settings' zone, which a zone that is no number reads as.
constexpr std::int32_t kDefaultZone = 2;

// Past 999 catalogues in a set the renumbered keys reach the lengths of
// the mask keys ("Kat1Wzr1" has five characters after "Kat"), which the
// reader's passes by length then take for catalogues: the round trip holds
// below that.
constexpr int kRoundTripCatalogues = 1000;

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

std::string Describe(const TTreeNode& node) {
  const TDataNode* data = NodeData(&node);
  std::string text = std::string(typeid(*data).name()) + ":" + TrimRight(node.Text());
  auto field = [&text](const std::string& value) { text += "|" + TrimRight(value); };
  if (const auto* lots = dynamic_cast<const TLotsData*>(data)) {
    field(lots->Special ? "*" : "");
    field(lots->Dir);
    field(lots->InterfDir);
    field(lots->InterfId);
    field(lots->SubstLayer);
  } else if (const auto* layers = dynamic_cast<const TLayersData*>(data)) {
    field(layers->Special ? "*" : "");
    field(layers->Dir);
    field(layers->BaseId);
    field(layers->ObjInterfDir);
    for (const std::string& mask : layers->Templates) field(mask);
  } else if (const auto* remote = dynamic_cast<const TRemoteData*>(data)) {
    field(remote->Value);
  } else if (const auto* operat = dynamic_cast<const TOperatData*>(data)) {
    field(operat->Value);
  } else if (const auto* local = dynamic_cast<const TLocalData*>(data)) {
    field(local->Value);
  } else if (const auto* zone = dynamic_cast<const TZoneData*>(data)) {
    field(std::to_string(zone->Zone));
  }
  return text;
}

template <class T>
bool Is(const TTreeNode& node) {
  const TDataNode* data = NodeData(&node);
  return data != nullptr && typeid(*data) == typeid(T);
}

void Dump(const TTreeNode& parent, int level, std::vector<std::string>& out) {
  for (TTreeNode* child = parent.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (Is<TLayersGroupData>(*child) && child->Count() == 0) continue;
    out.push_back(std::to_string(level) + " " + Describe(*child));
    Dump(*child, level + 1, out);
  }
}


// Children of Parent in sibling order, each of one of the kinds Allowed
// says, at most one of each kind when Single, none with children of their
// own unless Below checks them.
void CheckChildren(const TTreeNode& parent, bool (*allowed)(const TTreeNode&), bool single,
                   void (*below)(const TTreeNode&)) {
  std::vector<const std::type_info*> kinds;
  TTreeNode* previous = nullptr;
  for (TTreeNode* child = parent.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    fuzz::Check(NodeData(child) != nullptr, "a node without data: " + child->Text());
    fuzz::Check(allowed(*child), "a node of a kind out of place under " + parent.Text() + ": " + child->Text());
    const TDataNode* data = NodeData(child);
    const std::type_info* kind = &typeid(*data);
    if (single) {
      for (const std::type_info* seen : kinds) fuzz::Check(*seen != *kind, "a second " + child->Text());
      kinds.push_back(kind);
    }
    if (previous != nullptr)
      fuzz::Check(TreeCompare(*previous, *child) <= 0, "siblings out of order: " + previous->Text() + ", " +
                                                           child->Text());
    previous = child;
    if (below != nullptr) below(*child);
    else fuzz::Check(child->Count() == 0, "children under " + child->Text());
  }
}

void CheckSet(const TTreeNode& set) {
  CheckChildren(
      set,
      [](const TTreeNode& n) {
        return Is<TLotsData>(n) || Is<TExtraLotsGroupData>(n) || Is<TLandsGroupData>(n) ||
               Is<TLayersGroupData>(n) || Is<TFilledAreasGroupData>(n) || Is<TOtherGroupData>(n);
      },
      true, [](const TTreeNode& n) {
        if (Is<TLotsData>(n)) {
          fuzz::Check(n.Count() == 0, "children under the main base");
        } else if (Is<TExtraLotsGroupData>(n) || Is<TLandsGroupData>(n)) {
          CheckChildren(n, [](const TTreeNode& c) { return Is<TExtraLotsData>(c); }, false, nullptr);
        } else if (Is<TLayersGroupData>(n)) {
          CheckChildren(n, [](const TTreeNode& c) { return Is<TLayersData>(c); }, false, nullptr);
        } else if (Is<TFilledAreasGroupData>(n)) {
          CheckChildren(n, [](const TTreeNode& c) { return Is<TFilledAreasData>(c); }, false, nullptr);
        } else {
          CheckChildren(
              n,
              [](const TTreeNode& c) {
                return Is<TOperatData>(c) || Is<TRemoteData>(c) || Is<TIdInterfData>(c) || Is<TInterfDirData>(c) ||
                       Is<TRastersData>(c) || Is<TLocalData>(c) || Is<TZoneData>(c);
              },
              true, nullptr);
        }
      });
}

bool RoundTripHolds(const TTreeNode& root) {
  for (TTreeNode* set = root.GetFirstChild(); set != nullptr; set = set->GetNextSibling())
    if (TTreeNode* layers = FindDataChild<TLayersGroupData>(set); layers != nullptr &&
                                                                   layers->Count() >= kRoundTripCatalogues)
      return false;
  return true;
}

struct Loaded {
  platform::TTreeView view;
  TTreeNode* root = nullptr;
  explicit Loaded(const std::string& path) {
    OwnNodeData(view);
    const platform::TIniFile ini(path);
    root = LoadBaseConfig(ini, view, kDefaultZone);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("baza.ini", data, size);
  Loaded first(path);
  fuzz::Check(fuzz::ReadFile(path) == std::vector<std::uint8_t>(data, data + size), "reading changed the file");
  fuzz::Check(first.root != nullptr && first.view.TopCount() == 1 && Is<TRootData>(*first.root) &&
                  first.root->Text() == TRootData::Caption && first.root->Expanded(),
              "no single expanded root");
  CheckChildren(*first.root, [](const TTreeNode& n) { return Is<TBaseData>(n); }, false, CheckSet);

  const std::string again = fuzz::PathOf("again.ini");
  const std::string twice = fuzz::PathOf("twice.ini");
  fuzz::RemoveFile("again.ini");
  fuzz::RemoveFile("twice.ini");
  fuzz::Check(SaveBaseConfig(*first.root, again), "a tree read cannot be saved");
  if (!RoundTripHolds(*first.root)) return 0;

  Loaded second(again);
  std::vector<std::string> before;
  std::vector<std::string> after;
  Dump(*first.root, 0, before);
  Dump(*second.root, 0, after);
  for (std::size_t i = 0; i < before.size() || i < after.size(); ++i) {
    const std::string b = i < before.size() ? before[i] : "(none)";
    const std::string a = i < after.size() ? after[i] : "(none)";
    fuzz::Check(a == b, "the saved tree reads back otherwise: " + b + " -> " + a);
  }
  fuzz::Check(SaveBaseConfig(*second.root, twice), "a tree read back cannot be saved");
  fuzz::Check(fuzz::ReadFile(again) == fuzz::ReadFile(twice), "saving the tree read back writes other bytes");
  return 0;
}
