/*
 * Moves the three definition file names and the catalogue switch between the ini section, the
 * settings dialog and the global configuration. Changes from the dialog reach the libraries
 * through NotifyChanged, after which they ask again for the group and turn its names into paths
 * with LibraryFilePath.
 */
#include "objects/libraries/libcfg.h"

#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/files/system.h"

namespace {

constexpr char kSection[] = "Files";
constexpr char kKeyLineDefs[] = "LineDefs";
constexpr char kKeySymbolDefs[] = "SymbolDefs";
constexpr char kKeyGeneratorFile[] = "Generatory";
constexpr char kKeyFromBases[] = "Z baz";

}  // namespace

// Clone goes through this constructor, so a field missing from the list would silently fall back
// to its default in each clone.
TSymbolLineManagerCfg::TSymbolLineManagerCfg(const TSymbolLineManagerCfg& Source)
    : TParametryConf(Source),
      LineDefs(Source.LineDefs),
      SymbolDefs(Source.SymbolDefs),
      GeneratorFile(Source.GeneratorFile),
      FromBases(Source.FromBases) {}

std::unique_ptr<TParametryConf> TSymbolLineManagerCfg::Clone() const {
  return std::make_unique<TSymbolLineManagerCfg>(*this);
}

void TSymbolLineManagerCfg::Read(const platform::TIniFile& Ini) {
  LineDefs = Ini.ReadString(kSection, kKeyLineDefs, kDefaultLineDefs);
  SymbolDefs = Ini.ReadString(kSection, kKeySymbolDefs, kDefaultSymbolDefs);
  GeneratorFile = Ini.ReadString(kSection, kKeyGeneratorFile, kDefaultGeneratorFile);
  FromBases = Ini.ReadBool(kSection, kKeyFromBases, true);
}

void TSymbolLineManagerCfg::Write(platform::TIniFile& Ini) const {
  Ini.WriteString(kSection, kKeyLineDefs, LineDefs);
  Ini.WriteString(kSection, kKeySymbolDefs, SymbolDefs);
  Ini.WriteString(kSection, kKeyGeneratorFile, GeneratorFile);
  Ini.WriteBool(kSection, kKeyFromBases, FromBases);
}

void TSymbolLineManagerCfg::ToDialog(TConfigDialogBase& Dialog) const {
  auto* page = dynamic_cast<TLibraryPageI*>(&Dialog);
  if (!page) return;
  page->SetLineDefsText(LineDefs);
  page->SetSymbolDefsText(SymbolDefs);
  page->SetGeneratorFileText(GeneratorFile);
  page->SetLocalEnabledChecked(FromBases);
}

void TSymbolLineManagerCfg::FromDialog(TConfigDialogBase& Dialog) {
  auto* page = dynamic_cast<TLibraryPageI*>(&Dialog);
  if (!page) return;
  std::string lineDefs = page->LineDefsText();
  std::string symbolDefs = page->SymbolDefsText();
  std::string generatorFile = page->GeneratorFileText();
  // Stored before the comparison below, so a change of the switch survives the early return.
  FromBases = page->LocalEnabledChecked();
  if (lineDefs == LineDefs && symbolDefs == SymbolDefs && generatorFile == GeneratorFile) return;
  LineDefs = std::move(lineDefs);
  SymbolDefs = std::move(symbolDefs);
  GeneratorFile = std::move(generatorFile);
  // Comes after all three assignments, because a subscriber may read the names back during the
  // call.
  NotifyChanged();
}

TSymbolLineManagerCfg& SymbolLineManagerCfg() {
  TGlobalnaKonfiguracja& global = GlobalnaKonfiguracja();
  // Looking first keeps later calls from building a second group; GetGroup receives ownership of
  // the new one.
  if (auto* group = global.FindGroup<TSymbolLineManagerCfg>()) return *group;
  return *global.GetGroup(std::make_unique<TSymbolLineManagerCfg>());
}

std::string LibraryFilePath(const std::string& Name) {
  // Separators are normalised just for this test: "defs/a.lin" comes back as written, while
  // "nk1l.lin" is joined to the program folder.
  if (!platform::ExtractFileDir(platform::NormalizeSeparators(Name)).empty()) return Name;
  return platform::JoinPath(platform::ProgramFolder(), Name);
}
