// The tests of the parcel operations run with them installed in the parcels
// groups, as the program installs them at start.
#include <gtest/gtest.h>

#include "parcels/install.h"

namespace parcels_installed {

class TInstalled : public ::testing::Environment {
 public:
  void SetUp() override { InstallParcelOperations(); }
};

const ::testing::Environment* const kInstalled = ::testing::AddGlobalTestEnvironment(new TInstalled);

}  // namespace parcels_installed
