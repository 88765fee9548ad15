// The menu lists of the settings file (shell/config/configmenus.h): both named file
// lists read as the menu pages read them. Every name and file read is free
// of commas, there are no more entries than keys, writing a list back never
// fails, the section then holds the keys 1 … N, reading it again gives the
// same names, and a second writing gives the same names and files.
//
// Input: the ini file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "platform/files/inifile.h"
#include "shell/config/configmenus.h"
#include "shell/frame/mainform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("tolvika.ini", data, size);
  for (const char* section : {kVisibilityMenus, kActivityMenus}) {
    std::vector<std::string> names, files;
    ReadNamedFileList(path, section, names, files);
    fuzz::Check(names.size() == files.size(), "names and files of different counts");
    fuzz::Check(names.size() <= platform::TIniFile(path).ReadSection(section).size(), "more entries than keys");
    for (std::size_t i = 0; i < names.size(); ++i)
      fuzz::Check(names[i].find(',') == std::string::npos && files[i].find(',') == std::string::npos,
                  "a comma kept in a name or file");
    std::string error;
    fuzz::Check(WriteNamedFileList(path, section, names, files, error), "the list not written: " + error);
    const std::vector<std::string> keys = platform::TIniFile(path).ReadSection(section);
    fuzz::Check(keys.size() == names.size(), "written keys not one per entry");
    for (std::size_t i = 0; i < keys.size(); ++i)
      fuzz::Check(keys[i] == std::to_string(i + 1), "written keys not numbered 1 to N");
    std::vector<std::string> names2, files2;
    ReadNamedFileList(path, section, names2, files2);
    // A file name's trailing blanks end the stored value, which the settings
    // file trims: the names come back, the second writing is the last word.
    fuzz::Check(names2 == names && files2.size() == files.size(), "the names read back differ");
    fuzz::Check(WriteNamedFileList(path, section, names2, files2, error), "the list not written again: " + error);
    std::vector<std::string> names3, files3;
    ReadNamedFileList(path, section, names3, files3);
    fuzz::Check(names3 == names2 && files3 == files2, "the list read back differs");
  }
  return 0;
}
