// A plug-in folder for one test: the test plug-ins (built from
// helpers/plugins/testplugin.cpp into TEST_PLUGIN_DIR) copied in under the
// names the test gives, and a log the plug-ins append to when they are
// loaded, unloaded and called.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"

class TestPluginFolder {
 public:
  TestPluginFolder() {
    std::filesystem::create_directory(Folder());
    ::setenv("TOLVIKA_TEST_PLUGIN_LOG", (scratch_ / "plugins.log").c_str(), 1);
  }
  ~TestPluginFolder() { ::unsetenv("TOLVIKA_TEST_PLUGIN_LOG"); }

  // The folder the libraries are loaded from.
  std::string Folder() const { return scratch_ / "plugins"; }
  // The built plug-in variant (query1, other2, ...).
  static std::string Built(const std::string& variant) {
    return std::string(TEST_PLUGIN_DIR) + "/" + variant + ".so";
  }
  // Copies a built variant into the folder as name; its path.
  std::string Add(const std::string& variant, const std::string& name) const {
    const std::string target = Folder() + "/" + name;
    std::error_code ec;
    std::filesystem::copy_file(Built(variant), target,
                               std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "copying " << variant << ": " << ec.message();
    return target;
  }
  std::string Add(const std::string& variant) const { return Add(variant, variant + ".so"); }
  // Writes bytes as a file of the folder.
  std::string Put(const std::string& name, const std::string& bytes) const {
    return scratch_.Put("plugins/" + name, bytes);
  }

  // The log's lines so far.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::istringstream in(ScratchFolder::Get(scratch_ / "plugins.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Whether the log holds this line.
  bool Logged(const std::string& line) const {
    for (const std::string& l : Log())
      if (l == line) return true;
    return false;
  }

 private:
  ScratchFolder scratch_;
};
