// Sound through the services module, which plays it with the toolkit's
// multimedia module: wave files with a sound effect object on the GUI
// thread, tones written as 16-bit mono samples to an audio sink on the
// calling thread.
#include "platform/gui/desktop/sound.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <QCoreApplication>

#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/services/services.h"
#include "platform/services/tone.h"

// The sound output itself is in the services module (platform/services/
// services.h), loaded the first time a sound is asked for.
namespace platform {
namespace {

std::atomic<int> gTones{0};
std::atomic<int> gWaves{0};

// The module's table; nullptr without the module: then nothing plays, as
// without an audio device, and the reason is written to the error output
// once.
const services::TServices* Output() {
  std::string error;
  const services::TServices* table = services::LoadServices(error);
  if (table == nullptr) {
    static std::once_flag told;
    std::call_once(told, [&error] { std::fprintf(stderr, "%s\n", error.c_str()); });
  }
  return table;
}

// "RIFF", the length, "WAVE".
bool StartsAsWave(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream file(path, std::ios::binary);
  char head[12];
  if (!file.read(head, sizeof head)) return false;
  return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

// GUI thread.
void StartWave(const std::string& path) {
  if (const services::TServices* out = Output()) out->StartWave(path);
}

}  // namespace

bool PlayWaveFileAsync(const std::string& path) {
  ++gWaves;
  if (!StartsAsWave(path)) return false;
  if (QCoreApplication::instance() == nullptr) return true;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::string file = error ? path : absolute.string();
  if (IsGuiThread()) StartWave(file);
  else QueueCall([file] { StartWave(file); });
  return true;
}

void PlayTone(std::uint32_t frequency, std::uint32_t duration) {
  ++gTones;
  if (duration == 0 || QCoreApplication::instance() == nullptr) return;
  if (const services::TServices* out = Output()) out->PlayTone(frequency, duration);
}

bool HaveAudioOutput() {
  if (QCoreApplication::instance() == nullptr) return false;
  const services::TServices* out = Output();
  return out != nullptr && out->HaveAudioOutput();
}

int ToneRequests() { return gTones.load(); }
int WaveRequests() { return gWaves.load(); }

std::vector<std::int16_t> ToneSamples(std::uint32_t frequency, std::uint32_t duration,
                                      std::uint32_t sampleRate) {
  if (sampleRate == 0) return {};
  const std::uint64_t total = std::uint64_t{sampleRate} * duration / 1000;
  std::vector<std::int16_t> samples(total, 0);
  if (services::SilentTone(frequency, sampleRate)) return samples;
  for (std::uint64_t i = 0; i < total; ++i) samples[i] = services::ToneSample(i, total, frequency, sampleRate);
  return samples;
}

}  // namespace platform
