// The keystroke texts of user-menu key actions and of the digitizer's button
// settings, parsed as SendKeys parses them (ParseKeys), without sending a
// key. Oracles: a text holding a NUL parses as the text before it; every key
// pressed is released again, and no key is released that is not down; the
// Shift, Ctrl and Alt held by "+", "^", "%" and groups are all up at the end,
// also after a stop; false only for an empty text or a stop at a brace group
// without "}", the stop being the last failure; no brace group types more
// than the largest repeat count; failures carry one of the parser's texts.
//
// Input: the keystroke text.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/threads/keysend.h"
#include "fuzz_common.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/controls/controls.h"

namespace {

bool KnownFailure(const std::string& Message) {
  return Message == kNoClose || Message == kInvalidKeyName || Message == kInvalidCharKey;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<TKeyStroke> strokes;
  const bool ok = ParseKeys(text, strokes);

  const std::string_view before = text.substr(0, text.find('\0'));
  if (before.size() != text.size()) {
    std::vector<TKeyStroke> cut;
    fuzz::Check(ParseKeys(before, cut) == ok && cut == strokes, "the text after a NUL changed the keys");
  }
  if (before.empty()) fuzz::Check(!ok && strokes.empty(), "an empty text parsed");

  // Keys down, by virtual key; a key goes down at most once at a time in
  // this parser except through repeats, which release it in between.
  std::array<int, 256> down{};
  bool stopped = false;
  std::size_t keyEvents = 0;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const TKeyStroke& s = strokes[i];
    switch (s.Kind) {
      case TKeyStroke::TKind::Failure:
        fuzz::Check(KnownFailure(s.Message), "an unknown failure text: " + s.Message);
        if (s.Message == kNoClose) {
          fuzz::Check(!stopped, "two stops");
          stopped = true;
        }
        break;
      case TKeyStroke::TKind::NumLock:
        fuzz::Check(!stopped, "a key after the stop");
        break;
      case TKeyStroke::TKind::Key: {
        const bool up = (s.Flags & platform::KEYEVENTF_KEYUP) != 0;
        // After the stop only the held modifiers are released.
        fuzz::Check(!stopped || (up && (s.Vk == platform::VK_SHIFT || s.Vk == platform::VK_CONTROL || s.Vk == platform::VK_MENU)),
                    "a key pressed after the stop");
        ++keyEvents;
        if (up) {
          fuzz::Check(down[s.Vk] > 0, "a key released that is not down: " + std::to_string(s.Vk));
          --down[s.Vk];
        } else {
          ++down[s.Vk];
          fuzz::Check(down[s.Vk] <= 2, "a key pressed again without a release: " + std::to_string(s.Vk));
        }
        break;
      }
    }
  }
  for (int vk = 0; vk < 256; ++vk)
    fuzz::Check(down[static_cast<std::size_t>(vk)] == 0, "a key left down: " + std::to_string(vk));
  fuzz::Check(ok == (!before.empty() && !stopped), "the result does not match the stop");
  // Each character of the text makes a key with at most three modifiers
  // around it, a brace group at most 1000 of them.
  fuzz::Check(keyEvents <= (before.size() + 1) * 2008, "too many key events for the text");
  return 0;
}
