// The "&" accelerators of captions, and the clashes among the controls of
// one page or the items of one menu, for tests that check a window can be
// driven from the keyboard.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/files/codepage.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"

// The accelerator of a caption ("&Zapisz": "z", "Ś&ł": "ł"), in lower case;
// empty without one ("&&" is a plain ampersand).
inline std::string Accelerator(const std::string& Caption) {
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    std::size_t length = 1;
    while (i + 1 + length < Caption.size() && (static_cast<unsigned char>(Caption[i + 1 + length]) & 0xC0) == 0x80)
      ++length;
    return platform::LowerCase(Caption.substr(i + 1, length));
  }
  return {};
}

namespace accelerators_detail {
inline void CollectControls(const platform::TWinControl& Parent, std::map<std::string, std::string>& Taken,
                            std::vector<std::string>& Clashes, const std::string& Page) {
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    const platform::TControl& control = *Parent.Controls(i);
    // A label's letter works only when it has a control to focus.
    const auto* label = dynamic_cast<const platform::TLabel*>(&control);
    const std::string key = label != nullptr && label->FocusControl() == nullptr ? std::string() : Accelerator(control.Caption());
    if (!key.empty()) {
      auto [at, fresh] = Taken.emplace(key, control.Caption());
      if (!fresh) Clashes.push_back(Page + ": " + at->second + " / " + control.Caption());
    }
    if (const auto* inner = dynamic_cast<const platform::TWinControl*>(&control))
      CollectControls(*inner, Taken, Clashes, Page);
  }
}
}  // namespace accelerators_detail

// The captions on Page and in its boxes that share an accelerator, as
// "page: first / second".
inline std::vector<std::string> ControlAcceleratorClashes(const platform::TWinControl& Page) {
  std::map<std::string, std::string> taken;
  std::vector<std::string> clashes;
  accelerators_detail::CollectControls(Page, taken, clashes, Page.Name());
  return clashes;
}

// The clashes within one menu and its submenus: two visible items that
// share an accelerator, as "path: first / second".
inline std::vector<std::string> AcceleratorClashes(const std::vector<platform::TMenuItem*>& Items,
                                                   const std::string& Path) {
  std::vector<std::string> clashes;
  std::map<std::string, std::string> taken;
  for (platform::TMenuItem* item : Items) {
    if (!item->Visible()) continue;
    const std::string key = Accelerator(item->Caption());
    if (!key.empty()) {
      auto [at, fresh] = taken.emplace(key, item->Caption());
      if (!fresh) clashes.push_back(Path + ": " + at->second + " / " + item->Caption());
    }
    if (item->Count() > 0) {
      std::vector<platform::TMenuItem*> inner;
      for (int i = 0; i < item->Count(); ++i) inner.push_back(item->Items(i));
      std::vector<std::string> more = AcceleratorClashes(inner, Path + " > " + item->Caption());
      clashes.insert(clashes.end(), more.begin(), more.end());
    }
  }
  return clashes;
}

// The visible items of a menu and its submenus that have no accelerator
// (separators left out), as "path: caption", so that every item can be
// reached from the keyboard.
inline std::vector<std::string> MissingAccelerators(const std::vector<platform::TMenuItem*>& Items,
                                                    const std::string& Path) {
  std::vector<std::string> missing;
  for (platform::TMenuItem* item : Items) {
    if (!item->Visible() || item->Caption() == "-") continue;
    if (Accelerator(item->Caption()).empty()) missing.push_back(Path + ": " + item->Caption());
    if (item->Count() > 0) {
      std::vector<platform::TMenuItem*> inner;
      for (int i = 0; i < item->Count(); ++i) inner.push_back(item->Items(i));
      std::vector<std::string> more = MissingAccelerators(inner, Path + " > " + item->Caption());
      missing.insert(missing.end(), more.begin(), more.end());
    }
  }
  return missing;
}
