// What the keyboard reaches of a fill dialog: the Alt letters of its visible
// controls, which must be one per control.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/controls/controls.h"
#include "platform/gui/forms/forms.h"

namespace fillkeys {

// The Alt letters of the visible controls of Parent and below (lower case).
inline void AltLetters(platform::TWinControl& Parent, std::vector<char>& Letters) {
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    platform::TControl* c = Parent.Controls(i);
    if (!c->Visible()) continue;
    const std::string& caption = c->Caption();
    const std::size_t amp = caption.find('&');
    if (amp != std::string::npos && amp + 1 < caption.size())
      Letters.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(caption[amp + 1]))));
    if (auto* w = dynamic_cast<platform::TWinControl*>(c)) AltLetters(*w, Letters);
  }
}

inline void ExpectDistinctLetters(platform::TForm& Form) {
  std::vector<char> letters;
  AltLetters(Form, letters);
  const std::set<char> distinct(letters.begin(), letters.end());
  EXPECT_EQ(distinct.size(), letters.size()) << Form.Caption() << ": " << std::string(letters.begin(), letters.end());
}

}  // namespace fillkeys
