#include "platform/services/services.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"

namespace {

using namespace platform::services;

// The module of this build is found (beside the program or in the build
// tree) and answers every entry point.
TEST(ServicesModule, LoadsWithEveryEntryPoint) {
  std::string error;
  const TServices* services = LoadServices(error);
  ASSERT_NE(services, nullptr) << error;
  EXPECT_EQ(services->version, kServicesVersion);
  for (const void* entry :
       {reinterpret_cast<const void*>(services->HaveAudioOutput), reinterpret_cast<const void*>(services->StartWave),
        reinterpret_cast<const void*>(services->PlayTone), reinterpret_cast<const void*>(services->QueueAcceptsJobs),
        reinterpret_cast<const void*>(services->LastRequestRefused),
        reinterpret_cast<const void*>(services->EmfToSvg), reinterpret_cast<const void*>(services->WmfToSvg)})
    EXPECT_NE(entry, nullptr);
  // Nothing to convert is no drawing, and no crash.
  EXPECT_TRUE(services->EmfToSvg("").empty());
  EXPECT_TRUE(services->WmfToSvg("").empty());
}

// A folder without the module, or with a file of its name that is no
// library: no table, and a Polish message naming the module; a later folder
// that holds it still serves.
TEST(ServicesModule, MissingModuleIsNamedInTheError) {
  ScratchFolder empty;
  ScratchFolder broken;
  std::ofstream(broken / kServicesFileName) << "to nie jest biblioteka";
  struct Case {
    std::vector<std::string> folders;
  };
  for (const Case& c : {Case{{}}, Case{{empty.Path()}}, Case{{broken.Path()}}, Case{{empty.Path(), broken.Path()}}}) {
    std::string error;
    EXPECT_EQ(LoadServicesFrom(c.folders, error), nullptr);
    EXPECT_NE(error.find("Brak modułu programu \"libtolvika-services.so\""), std::string::npos) << error;
  }
  std::string error;
  const TServices* found = LoadServices(error);
  ASSERT_NE(found, nullptr) << error;
  EXPECT_EQ(LoadServicesFrom({empty.Path(), TOLVIKA_TEST_SERVICES_DIR}, error), found);
}

}  // namespace
