// What the tests of the configuration window's page sets share: a dialog
// with a page area and the page kit over it, the field-by-field check of a
// round trip, and the check that each flag comes back alone.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/forms/forms.h"
#include "shell/config/config.h"
#include "shell/config/configdialog.h"
#include "shell/config/configkit.h"

// The dialog the page sets lie on, its page area and the kit; declared
// before a page set that takes the kit.
struct ConfigPageHost {
  std::unique_ptr<TConfigDialogI> form = platform::MakeForm<TConfigDialogI>();
  platform::TPanel* area = form->Create<platform::TPanel>(form.get(), "MainPanel");
  TConfigPageKit kit{*form, *area};
};

// A field saved from the pages equals the loaded one, and the loaded one is
// a test value (not the default), so a field the saver forgets shows.
#define EXPECT_CONFIG_FIELD(saved, loaded, defaults, field)               \
  do {                                                                     \
    EXPECT_EQ((saved).field, (loaded).field) << #field;                    \
    EXPECT_NE((loaded).field, (defaults).field) << #field " is no test value"; \
  } while (false)

using TConfigFlags = std::vector<std::pair<const char*, bool TConfig::*>>;

// Each flag set alone, loaded and saved, comes back alone: no check box is
// bound to another flag.
template <class Load, class Save>
void ExpectEveryFlagComesBackAlone(const TConfigFlags& Flags, Load LoadAll, Save SaveAll) {
  TConfig none;
  for (const auto& flag : Flags) none.*flag.second = false;
  for (const auto& set : Flags) {
    TConfig in = none;
    in.*set.second = true;
    LoadAll(in);
    TConfig out = none;
    SaveAll(out);
    for (const auto& flag : Flags)
      EXPECT_EQ(out.*flag.second, flag.second == set.second) << set.first << " set, " << flag.first << " read";
  }
}
