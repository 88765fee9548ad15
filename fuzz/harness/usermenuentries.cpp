// The user-menu lists of the settings file as start-up reads them into
// toolbars (ReadUserMenuEntries, sections "Menu aktywności" and "Menu
// widoczności"). Oracles: every entry names a key of the section and a menu
// file; the name and file hold no comma; the lists written as the
// configuration window writes them (WriteNamedFileList) read back as the same
// names and files, and the configuration window's reader (ReadNamedFileList)
// sees them too.
//
// Input: the ini file.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "platform/files/inifile.h"
#include "shell/config/config.h"
#include "shell/config/configmenus.h"
#include "shell/frame/mainform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("tolvika.ini", data, size);
  const std::string copy = fuzz::PathOf("copy.ini");
  fuzz::RemoveFile("copy.ini");
  for (const char* section : {kActivityMenus, kVisibilityMenus}) {
    std::vector<TUserMenuEntry> entries;
    {
      const platform::TIniFile ini(path);
      entries = ReadUserMenuEntries(ini, section);
      std::set<std::string> keys;
      for (const std::string& key : ini.ReadSection(section)) keys.insert(key);
      for (const TUserMenuEntry& entry : entries) {
        fuzz::Check(keys.count(entry.Key) == 1, "an entry of no key: " + entry.Key);
        fuzz::Check(!entry.File.empty(), "an entry without a menu file");
        fuzz::Check(entry.Name.find(',') == std::string::npos && entry.File.find(',') == std::string::npos,
                    "a name or file with a comma");
      }
    }
    std::vector<std::string> names, files;
    for (const TUserMenuEntry& entry : entries) {
      names.push_back(entry.Name);
      files.push_back(entry.File);
    }
    std::string error;
    fuzz::Check(WriteNamedFileList(copy, section, names, files, error), "the lists cannot be written: " + error);
    {
      const platform::TIniFile ini(copy);
      const std::vector<TUserMenuEntry> back = ReadUserMenuEntries(ini, section);
      fuzz::Check(back.size() == entries.size(), "the menu list does not read back as written");
      for (std::size_t i = 0; i < back.size(); ++i)
        fuzz::Check(back[i].Name == entries[i].Name && back[i].File == entries[i].File,
                    "menu " + std::to_string(i + 1) + " does not read back as written");
    }
    std::vector<std::string> pageNames, pageFiles;
    ReadNamedFileList(copy, section, pageNames, pageFiles);
    fuzz::Check(pageNames == names && pageFiles == files, "the configuration window reads other menus");
  }
  return 0;
}
