// What the tests of the base maintenance commands share: users with and
// without the rights a rebuild of a parcels base needs, and the cases of
// the refusals that guard it (read-only base, each missing right, parcels
// loaded), each with the message it gives.
//
// Test thread only. The users are loaded into the program's user manager
// for the fixture's life and cleared after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "common/scratch_folder.h"
#include "foundation/users/users.h"
#include "parcels/maintenance/lotscontrol.h"

namespace maint_fixture {

// User ids: none of the two rights, only the right to modify the parcels
// base, both.
inline constexpr std::uint16_t kNoRights = 20;
inline constexpr std::uint16_t kModifyOnly = 21;
inline constexpr std::uint16_t kBothRights = 22;

class TRightsUsers {
 public:
  TRightsUsers() {
    TUsersFileEditor editor;
    editor.New();
    editor.AddUser(kNoRights, "czytelnik", "Czytelnik");
    editor.AddUser(kModifyOnly, "geodeta", "Geodeta");
    editor.AddUser(kBothRights, "kierownik", "Kierownik");
    editor.SetRights(kModifyOnly, kRightModifyParcelBase);
    editor.SetRights(kBothRights, kRightModifyParcelBase | kRightSpecialParcelBase);
    EXPECT_EQ(editor.Save(dir_ / "users.dat"), kUsersOk);
    UserManager().Clear();
    EXPECT_EQ(UserManager().Load(dir_ / "users.dat"), kUsersOk);
  }
  ~TRightsUsers() {
    UserManager().Clear();
    UserManager().Loaded = false;
  }
  TRightsUsers(const TRightsUsers&) = delete;
  TRightsUsers& operator=(const TRightsUsers&) = delete;

 private:
  ScratchFolder dir_;
};

// One refusal: the base opened read-only or not, the user, the group's
// parcels loaded or not, and the message with its caption ("" for the read
// only caption of the command at hand).
struct TRefusal {
  const char* What;
  bool ReadOnly;
  std::uint16_t User;
  bool Loaded;
  std::string Text;
  bool ReadOnlyCaption;
};

// The refusals in their order of checking (each case also fails the checks
// after it, so the first in order must be the one said); LoadedText: the
// command's text for loaded parcels.
inline std::vector<TRefusal> Refusals(const std::string& LoadedText) {
  return {
      {"read-only base", true, kNoRights, true, kBaseReadOnlyText, true},
      {"no right to modify", false, kNoRights, true, kNoModifyBaseRightText, false},
      {"no special right", false, kModifyOnly, true, kNoSpecialBaseRightText, false},
      {"parcels loaded", false, kBothRights, true, LoadedText, false},
  };
}

// Puts the scene's group and base into the state of Refusal.
inline void Apply(TLotsScene& Scene, const TRefusal& Refusal) {
  Scene.Group->Base().ReadOnly = Refusal.ReadOnly;
  Scene.Group->Base().ClientId = Refusal.User;
  if (Refusal.Loaded) {
    Scene.LoadAll();
  } else {
    Scene.Group->UnloadGroup();
  }
}

}  // namespace maint_fixture
