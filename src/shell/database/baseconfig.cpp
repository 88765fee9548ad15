#include "shell/database/baseconfig.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string_view>
#include <utility>

#include "platform/files/codepage.h"
#include "platform/files/collate.h"
#include "platform/files/inifile.h"

using platform::TIniFile;
using platform::TTreeNode;
using platform::TTreeView;

namespace {

// The section that lists the sets; no set may be written under its name.
constexpr std::string_view kSetsSection = "baza";

constexpr std::string_view kMainLotsKey = "Dzialki";
constexpr std::string_view kExtraLotsKey = "Dodatkowe dzialki";
constexpr std::string_view kContoursKey = "Kontury klasyfikacyjne";
constexpr std::string_view kCatalogueKey = "Kat";
constexpr std::string_view kFilledAreasKey = "Szrafury";
constexpr std::string_view kOperatKey = "Operaty";
constexpr std::string_view kRemoteKey = "Sterowanie";
constexpr std::string_view kIdInterfKey = "Identyfikator bazy dla interfejsow";
constexpr std::string_view kInterfDirKey = "Kartoteka z danymi dla interfejsow";
constexpr std::string_view kRastersKey = "Rastry";
constexpr std::string_view kLocalKey = "Uklad lokalny";
constexpr std::string_view kZoneKey = "Strefa odwzorowawcza";

// Parts of a catalogue's keys after "Kat" and its number.
constexpr std::string_view kCatalogueName = "Nazwa";
constexpr std::string_view kCatalogueBaseId = "IdBazy";
constexpr std::string_view kCatalogueObjInterf = "ObjInterfKonf";
constexpr std::string_view kCatalogueMask = "Wzr";

// The mark of the special access mode before a directory.
constexpr char kSpecialMark = '*';

// Fields of the comma lists.
constexpr std::size_t kMainLotsFields = 4;   // dir, interface dir, interface id, substitute layer
constexpr std::size_t kExtraLotsFields = 5;  // dir, interface dir, name, interface id, substitute layer
constexpr std::size_t kFilledAreasFields = 2;  // dir, name

using TEntries = std::vector<std::pair<std::string, std::string>>;

std::string_view Trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The name as the ini file matches it: code-page bytes, upper-cased.
std::string Folded(std::string_view name) {
  std::string folded = platform::Utf8ToCp1250(Trim(name));
  for (char& c : folded) c = static_cast<char>(platform::UpperCp1250(static_cast<unsigned char>(c)));
  return folded;
}

bool BeginsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::SameText(text.substr(0, prefix.size()), prefix);
}

// Characters (not bytes) of a UTF-8 text.
std::size_t CharCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int CompareWithoutCase(std::string_view a, std::string_view b) {
  return platform::CompareLocaleText(platform::UpperCase(a), platform::UpperCase(b));
}

// The order in which a set's keys are read: without regard to case in
// Polish order, except that numbers within the keys compare by value, so
// that "Kat1Wzr10" comes after "Kat1Wzr9" and masks, bases and hatched
// areas numbered past nine read back in the order they were written.
int CompareKeys(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t aEnd = i;
      while (aEnd < a.size() && IsDigit(a[aEnd])) ++aEnd;
      std::size_t bEnd = j;
      while (bEnd < b.size() && IsDigit(b[bEnd])) ++bEnd;
      while (i + 1 < aEnd && a[i] == '0') ++i;
      while (j + 1 < bEnd && b[j] == '0') ++j;
      if (aEnd - i != bEnd - j) return aEnd - i < bEnd - j ? -1 : 1;
      const int digits = a.substr(i, aEnd - i).compare(b.substr(j, bEnd - j));
      if (digits != 0) return digits;
      i = aEnd;
      j = bEnd;
      continue;
    }
    if (IsDigit(a[i]) || IsDigit(b[j])) return CompareWithoutCase(a.substr(i), b.substr(j));
    std::size_t aEnd = i;
    while (aEnd < a.size() && !IsDigit(a[aEnd])) ++aEnd;
    std::size_t bEnd = j;
    while (bEnd < b.size() && !IsDigit(b[bEnd])) ++bEnd;
    const int text = CompareWithoutCase(a.substr(i, aEnd - i), b.substr(j, bEnd - j));
    if (text != 0) return text;
    i = aEnd;
    j = bEnd;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // The same numbers written differently ("Kat01", "Kat1").
  return CompareWithoutCase(a, b);
}

// A comma list cut into Count fields: missing ones empty, extra ones left out.
std::vector<std::string> SplitFields(std::string_view value, std::size_t count) {
  std::vector<std::string> fields(count);
  std::size_t start = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) {
      fields[k] = std::string(value.substr(start));
      break;
    }
    fields[k] = std::string(value.substr(start, comma - start));
    start = comma + 1;
  }
  return fields;
}

// A directory field with the special access mark taken off.
void ReadDirectory(std::string_view field, std::string& dir, bool& special) {
  special = !field.empty() && field.front() == kSpecialMark;
  dir = std::string(special ? field.substr(1) : field);
}

std::string WrittenDirectory(const std::string& dir, bool special) {
  return special ? std::string(1, kSpecialMark) + dir : dir;
}

// The keys of one set's section, sorted for reading, with a lookup by name.
class TSetKeys {
 public:
  TSetKeys(const TIniFile& ini, const std::string& section) : entries_(ini.ReadSectionKeyValues(section)) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return CompareKeys(a.first, b.first) < 0; });
    for (const auto& [key, value] : entries_) values_.emplace(Folded(key), &value);
  }
  const TEntries& Entries() const { return entries_; }
  const std::string* Find(std::string_view key) const {
    const auto found = values_.find(Folded(key));
    return found != values_.end() ? found->second : nullptr;
  }
  std::string Value(std::string_view key) const {
    const std::string* value = Find(key);
    return value != nullptr ? *value : std::string();
  }

 private:
  TEntries entries_;
  std::map<std::string, const std::string*> values_;
};

class TReader {
 public:
  TReader(TTreeView& tree, std::int32_t defaultZone) : tree_(tree), defaultZone_(defaultZone) {}

  void ReadBase(TTreeNode* set, const TIniFile& ini, const std::string& identifier) {
    const TSetKeys keys(ini, identifier);
    ReadLayers(set, keys);
    ReadMainLots(set, keys);
    ReadExtraLots<TExtraLotsGroupData>(set, keys, kExtraLotsKey);
    ReadExtraLots<TLandsGroupData>(set, keys, kContoursKey);
    ReadFilledAreas(set, keys);
    ReadOther(set, keys, ini, identifier);
  }

 private:
  template <class T>
  TTreeNode* Add(TTreeNode* parent, std::string text) {
    return AddDataNode(tree_, parent, std::move(text), std::make_unique<T>());
  }

  // The catalogues are read in passes by the length of the text after "Kat":
  // Kat1 to Kat9 first, then Kat10 to Kat99, ...; a length without a
  // catalogue ends the reading, which keeps Kat1Nazwa and the like from
  // being taken for catalogues. Every pass but the last reads a catalogue,
  // so there are at most as many passes as keys.
  void ReadLayers(TTreeNode* set, const TSetKeys& keys) {
    TTreeNode* group = nullptr;
    for (std::size_t pass = 1;; ++pass) {
      bool found = false;
      for (const auto& [key, value] : keys.Entries()) {
        if (!BeginsWithText(key, kCatalogueKey)) continue;
        if (group == nullptr) group = Add<TLayersGroupData>(set, TLayersGroupData::Caption);
        const std::string suffix = key.substr(kCatalogueKey.size());
        if (CharCount(suffix) != pass) continue;
        found = true;
        const std::string prefix = std::string(kCatalogueKey) + suffix;
        auto data = std::make_unique<TLayersData>();
        ReadDirectory(value, data->Dir, data->Special);
        data->BaseId = keys.Value(prefix + std::string(kCatalogueBaseId));
        data->ObjInterfDir = keys.Value(prefix + std::string(kCatalogueObjInterf));
        const std::string masks = prefix + std::string(kCatalogueMask);
        for (const auto& [maskKey, mask] : keys.Entries())
          if (BeginsWithText(maskKey, masks)) data->Templates.push_back(mask);
        std::string name = keys.Value(prefix + std::string(kCatalogueName));
        AddDataNode(tree_, group, name.empty() ? key : std::move(name), std::move(data));
      }
      if (!found) break;
    }
  }

  void ReadMainLots(TTreeNode* set, const TSetKeys& keys) {
    const std::string value = keys.Value(kMainLotsKey);
    if (value.empty()) return;
    const std::vector<std::string> fields = SplitFields(value, kMainLotsFields);
    auto data = std::make_unique<TLotsData>();
    ReadDirectory(fields[0], data->Dir, data->Special);
    data->InterfDir = fields[1];
    data->InterfId = fields[2];
    data->SubstLayer = fields[3];
    AddDataNode(tree_, set, TLotsData::Caption, std::move(data));
  }

  // Every key that begins with KeyPrefix is one base, whatever its number.
  template <class TGroup>
  void ReadExtraLots(TTreeNode* set, const TSetKeys& keys, std::string_view keyPrefix) {
    TTreeNode* group = nullptr;
    for (const auto& [key, value] : keys.Entries()) {
      if (!BeginsWithText(key, keyPrefix)) continue;
      if (group == nullptr) group = Add<TGroup>(set, TGroup::Caption);
      const std::vector<std::string> fields = SplitFields(value, kExtraLotsFields);
      auto data = std::make_unique<TExtraLotsData>();
      ReadDirectory(fields[0], data->Dir, data->Special);
      data->InterfDir = fields[1];
      data->InterfId = fields[3];
      data->SubstLayer = fields[4];
      AddDataNode(tree_, group, fields[2], std::move(data));
    }
  }

  void ReadFilledAreas(TTreeNode* set, const TSetKeys& keys) {
    TTreeNode* group = nullptr;
    for (const auto& [key, value] : keys.Entries()) {
      if (!BeginsWithText(key, kFilledAreasKey)) continue;
      if (group == nullptr) group = Add<TFilledAreasGroupData>(set, TFilledAreasGroupData::Caption);
      const std::vector<std::string> fields = SplitFields(value, kFilledAreasFields);
      auto data = std::make_unique<TFilledAreasData>();
      data->Value = fields[0];
      AddDataNode(tree_, group, fields[1], std::move(data));
    }
  }

  template <class T>
  void AddValue(TTreeNode*& group, TTreeNode* set, const TSetKeys& keys, std::string_view key) {
    const std::string* value = keys.Find(key);
    if (value == nullptr) return;
    if (group == nullptr) group = Add<TOtherGroupData>(set, TOtherGroupData::Caption);
    auto data = std::make_unique<T>();
    data->Value = *value;
    AddDataNode(tree_, group, T::Caption, std::move(data));
  }

  // The zone is read as the ini file reads integers, with the main
  // setting's zone for anything else.
  void ReadOther(TTreeNode* set, const TSetKeys& keys, const TIniFile& ini, const std::string& section) {
    TTreeNode* group = nullptr;
    AddValue<TOperatData>(group, set, keys, kOperatKey);
    AddValue<TRemoteData>(group, set, keys, kRemoteKey);
    AddValue<TIdInterfData>(group, set, keys, kIdInterfKey);
    AddValue<TInterfDirData>(group, set, keys, kInterfDirKey);
    AddValue<TRastersData>(group, set, keys, kRastersKey);
    AddValue<TLocalData>(group, set, keys, kLocalKey);
    if (keys.Find(kZoneKey) != nullptr) {
      if (group == nullptr) group = Add<TOtherGroupData>(set, TOtherGroupData::Caption);
      auto data = std::make_unique<TZoneData>();
      data->Zone = ini.ReadInteger(section, kZoneKey, defaultZone_);
      AddDataNode(tree_, group, TZoneData::Caption, std::move(data));
    }
  }

  TTreeView& tree_;
  std::int32_t defaultZone_;
};

}  // namespace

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
  return Tree.AddChild(Parent, std::move(Text), Data.release());
}

int TreeCompare(platform::TTreeNode& A, platform::TTreeNode& B) {
  const TDataNode* a = NodeData(&A);
  const TDataNode* b = NodeData(&B);
  const std::int32_t orderA = a != nullptr ? a->Order : 0;
  const std::int32_t orderB = b != nullptr ? b->Order : 0;
  if (orderA != 0) return orderA < orderB ? -1 : orderA > orderB ? 1 : 0;
  return CompareWithoutCase(A.Text(), B.Text());
}

void SortDataTree(platform::TTreeView& Tree) {
  TTreeView::TUpdateLock lock(Tree);
  Tree.SortChildren(nullptr, TreeCompare);
  for (TTreeNode* node = Tree.GetFirstNode(); node != nullptr; node = node->GetNext())
    if (node->Count() > 1) Tree.SortChildren(node, TreeCompare);
}

platform::TTreeNode* LoadBaseConfig(const platform::TIniFile& Ini, platform::TTreeView& Tree,
                                    std::int32_t DefaultZone) {
  TTreeView::TUpdateLock lock(Tree);
  TTreeNode* root = AddDataNode(Tree, nullptr, TRootData::Caption, std::make_unique<TRootData>());
  TReader reader(Tree, DefaultZone);
  for (const auto& [identifier, description] : Ini.ReadSectionKeyValues(kSetsSection)) {
    TTreeNode* set = AddDataNode(Tree, root, description.empty() ? identifier : description,
                                 std::make_unique<TBaseData>());
    reader.ReadBase(set, Ini, identifier);
  }
  SortDataTree(Tree);
  root->Expand();
  return root;
}

namespace {

// Writes the sets into the image of the file, which was emptied first.
class TWriter {
 public:
  explicit TWriter(TIniFile& ini) : ini_(ini) {}

  void SaveBase(const TTreeNode& set) {
    const std::string identifier = Identifier(set.Text());
    ini_.WriteString(kSetsSection, identifier, set.Text());
    for (TTreeNode* child = set.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      const TDataNode* data = NodeData(child);
      if (data == nullptr) continue;
      const std::type_info& kind = typeid(*data);
      if (kind == typeid(TLotsData)) {
        SaveMainLots(identifier, static_cast<const TLotsData&>(*data));
      } else if (kind == typeid(TExtraLotsGroupData)) {
        SaveExtraLots(identifier, *child, kExtraLotsKey);
      } else if (kind == typeid(TLandsGroupData)) {
        SaveExtraLots(identifier, *child, kContoursKey);
      } else if (kind == typeid(TLayersGroupData)) {
        SaveLayers(identifier, *child);
      } else if (kind == typeid(TFilledAreasGroupData)) {
        SaveFilledAreas(identifier, *child);
      } else if (kind == typeid(TOtherGroupData)) {
        SaveOther(identifier, *child);
      }
    }
  }

 private:
  // The set's identifier: its description, unless a set written before in
  // this saving took that key (then the first of the description with "0",
  // "1", ... appended that is free). The list's own section name is never
  // an identifier: the set's keys would land among the sets. Characters a
  // key or a section name cannot hold become "_"; the description keeps
  // them.
  std::string Identifier(std::string_view text) const {
    std::string base(Trim(text));
    for (char& c : base)
      if (c == '=' || c == ']' || c == '\r' || c == '\n') c = '_';
    if (!base.empty() && (base.front() == '[' || base.front() == ';')) base.front() = '_';
    // The sets written so far hold at most as many keys as were tried.
    for (long n = -1;; ++n) {
      std::string candidate = n < 0 ? base : base + std::to_string(n);
      if (!platform::SameText(candidate, kSetsSection) && ini_.ReadString(kSetsSection, candidate, "").empty())
        return candidate;
    }
  }

  void SaveMainLots(const std::string& section, const TLotsData& lots) {
    ini_.WriteString(section, kMainLotsKey,
                     WrittenDirectory(lots.Dir, lots.Special) + "," + lots.InterfDir + "," + lots.InterfId + "," +
                         lots.SubstLayer);
  }

  void SaveExtraLots(const std::string& section, const TTreeNode& group, std::string_view keyPrefix) {
    int number = 0;
    for (TTreeNode* child = group.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      const auto* lots = dynamic_cast<const TLotsData*>(NodeData(child));
      if (lots == nullptr) continue;
      ini_.WriteString(section, std::string(keyPrefix) + std::to_string(++number),
                       WrittenDirectory(lots->Dir, lots->Special) + "," + lots->InterfDir + "," + child->Text() +
                           "," + lots->InterfId + "," + lots->SubstLayer);
    }
  }

  void SaveLayers(const std::string& section, const TTreeNode& group) {
    int number = 0;
    for (TTreeNode* child = group.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      const auto* layers = dynamic_cast<const TLayersData*>(NodeData(child));
      if (layers == nullptr) continue;
      const std::string key = std::string(kCatalogueKey) + std::to_string(++number);
      ini_.WriteString(section, key, WrittenDirectory(layers->Dir, layers->Special));
      ini_.WriteString(section, key + std::string(kCatalogueName), child->Text());
      if (!layers->BaseId.empty()) ini_.WriteString(section, key + std::string(kCatalogueBaseId), layers->BaseId);
      if (!layers->ObjInterfDir.empty())
        ini_.WriteString(section, key + std::string(kCatalogueObjInterf), layers->ObjInterfDir);
      for (std::size_t m = 0; m < layers->Templates.size(); ++m)
        ini_.WriteString(section, key + std::string(kCatalogueMask) + std::to_string(m + 1), layers->Templates[m]);
    }
  }

  void SaveFilledAreas(const std::string& section, const TTreeNode& group) {
    int number = 0;
    for (TTreeNode* child = group.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      const auto* areas = dynamic_cast<const TFilledAreasData*>(NodeData(child));
      if (areas == nullptr) continue;
      ini_.WriteString(section, std::string(kFilledAreasKey) + std::to_string(++number),
                       areas->Value + "," + child->Text());
    }
  }

  void SaveOther(const std::string& section, const TTreeNode& group) {
    for (TTreeNode* child = group.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      const TDataNode* data = NodeData(child);
      if (data == nullptr) continue;
      const std::type_info& kind = typeid(*data);
      if (kind == typeid(TOperatData)) {
        ini_.WriteString(section, kOperatKey, static_cast<const TOperatData&>(*data).Value);
      } else if (kind == typeid(TRastersData)) {
        ini_.WriteString(section, kRastersKey, static_cast<const TRastersData&>(*data).Value);
      } else if (kind == typeid(TRemoteData)) {
        ini_.WriteString(section, kRemoteKey, static_cast<const TRemoteData&>(*data).Value);
      } else if (kind == typeid(TLocalData)) {
        ini_.WriteString(section, kLocalKey, static_cast<const TLocalData&>(*data).Value);
      } else if (kind == typeid(TIdInterfData)) {
        ini_.WriteString(section, kIdInterfKey, static_cast<const TIdInterfData&>(*data).Value);
      } else if (kind == typeid(TInterfDirData)) {
        ini_.WriteString(section, kInterfDirKey, static_cast<const TInterfDirData&>(*data).Value);
      } else if (kind == typeid(TZoneData)) {
        ini_.WriteInteger(section, kZoneKey, static_cast<const TZoneData&>(*data).Zone);
      }
    }
  }

  TIniFile& ini_;
};

}  // namespace

bool SaveBaseConfig(const platform::TTreeNode& Root, const std::string& FileName) {
  // The whole new content is built in the ini file's image and put in place
  // by one replacement: a failure anywhere leaves the old file as it was.
  TIniFile ini(FileName);
  try {
    ini.Clear();
    TWriter writer(ini);
    for (TTreeNode* set = Root.GetFirstChild(); set != nullptr; set = set->GetNextSibling())
      if (dynamic_cast<const TBaseData*>(NodeData(set)) != nullptr) writer.SaveBase(*set);
    ini.UpdateFile();
    return true;
  } catch (const platform::EIniFileError&) {
    // Nothing half-built may reach the file when the object goes.
    ini.DiscardChanges();
    return false;
  } catch (...) {
    ini.DiscardChanges();
    throw;
  }
}

bool NameIsListField(const platform::TTreeNode& Node) {
  const TDataNode* data = NodeData(&Node);
  return dynamic_cast<const TExtraLotsData*>(data) != nullptr ||
         dynamic_cast<const TFilledAreasData*>(data) != nullptr;
}
