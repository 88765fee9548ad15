// The samples of the sound signal's tone, shared by the sound functions
// (platform/gui/desktop/sound.h) and the services module that plays them.
// Pure functions, any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace platform::services {

inline constexpr std::uint32_t kSilentUpTo = 18;

// Frequencies of 18 Hz or less and those from half the sample rate up are
// silence.
inline bool SilentTone(std::uint32_t frequency, std::uint32_t sampleRate) {
  return frequency <= kSilentUpTo || frequency >= sampleRate / 2;
}

// Sample i of a tone of total samples: half the full scale, faded in and
// out over 5 ms.
inline std::int16_t ToneSample(std::uint64_t i, std::uint64_t total, std::uint32_t frequency,
                               std::uint32_t sampleRate) {
  // The phase in whole turns, reduced before multiplying so that no tone
  // is long enough to overflow it.
  const std::uint64_t turn = (frequency % sampleRate) * (i % sampleRate) % sampleRate;
  const double phase = 2.0 * std::numbers::pi * static_cast<double>(turn) / sampleRate;
  const std::uint64_t fade = std::max<std::uint64_t>(1, std::min<std::uint64_t>(sampleRate / 200, total / 2));
  const std::uint64_t edge = std::min(i, total - 1 - i);
  const double gain = edge >= fade ? 1.0 : static_cast<double>(edge) / fade;
  return static_cast<std::int16_t>(std::lround(16383.0 * gain * std::sin(phase)));
}

}  // namespace platform::services
