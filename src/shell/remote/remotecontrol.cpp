/*
 * Moves the batch-control lists between ini sections and memory. Only the path of a watched file
 * is stored, so a list read back starts without recorded times or pending changes. Database
 * identifiers are resolved once into pairs, which a lookup then scans in list order.
 */
#include "shell/remote/remotecontrol.h"

#include <memory>
#include <string>
#include <utility>

#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "shell/config/config.h"

namespace {
constexpr const char* kBatchIdKey = "Sterowanie";
}  // namespace

TRemoteControls ReadRemoteControls(const platform::TIniFile& Ini) {
  TRemoteControls entries;
  for (const std::string& key : Ini.ReadSection(kBatchSection)) {
    std::int32_t number = 0;
    if (!TryStrToInt(key, number)) continue;
    std::string path = Ini.ReadString(kBatchSection, key, "");
    if (path.empty()) continue;
    entries.push_back(std::make_unique<TRemoteControl>(std::move(path)));
  }
  return entries;
}

void WriteRemoteControls(platform::TIniFile& Ini, const TRemoteControls& Entries) {
  // Erasing first removes leftovers: going from five entries to three would otherwise leave keys
  // "3" and "4" to be read back as live paths.
  Ini.EraseSection(kBatchSection);
  for (std::size_t i = 0; i < Entries.size(); ++i)
    Ini.WriteString(kBatchSection, std::to_string(i), Entries[i]->Path);
}

void LoadRemoteControls(TRemoteControls& Entries, const std::vector<std::string>& List) {
  Entries.clear();
  for (const std::string& path : List) Entries.push_back(std::make_unique<TRemoteControl>(path));
}

TDBIds ReadDBIds(const platform::TIniFile& BaseIni) {
  TDBIds ids;
  for (const std::string& key : BaseIni.ReadSection(kBazaSection)) {
    std::string id = BaseIni.ReadString(key, kBatchIdKey, "");
    if (id.empty()) id = BaseIni.ReadString(kBazaSection, key, "");
    if (id.empty()) id = key;
    ids.push_back(std::make_unique<TDBId>(key, std::move(id)));
  }
  return ids;
}

const TDBId* FindDBId(const TDBIds& Ids, std::string_view BatchId) {
  // Converted once here, while each candidate is converted in the loop; the entry returned stays
  // owned by Ids.
  const std::string wanted = platform::UpperCase(BatchId);
  for (const auto& id : Ids)
    if (platform::UpperCase(id->BatchId) == wanted) return id.get();
  return nullptr;
}
