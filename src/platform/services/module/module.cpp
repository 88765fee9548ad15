// The services module (platform/services/services.h): the sound output
// through the toolkit's multimedia library, the print server's client
// library and the metafile converters, loaded by the platform library when
// one of them is first asked for. Threads as given in services.h.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <cups/cups.h>
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services/services.h"
#include "platform/services/tone.h"

namespace platform::services {
namespace {

using Clock = std::chrono::steady_clock;

const THost* gHost = nullptr;  // set once by the entry point, before any other call

// The default audio output, looked for on the GUI thread (the toolkit's
// device list and its sound server connection belong there) and followed
// there as devices come and go.
struct Output {
  std::mutex mutex;
  std::condition_variable found;
  bool known = false;
  bool queued = false;
  QAudioDevice device;  // null: no output
};

Output& TheOutput() {
  static auto* output = new Output;  // lives to process end
  return *output;
}

void SetOutput(const QAudioDevice& device) {
  Output& o = TheOutput();
  {
    std::lock_guard lock(o.mutex);
    o.device = device;
    o.known = true;
  }
  o.found.notify_all();
}

// GUI thread.
void LookForOutput() {
  static QMediaDevices* devices = nullptr;  // lives with the application
  if (devices != nullptr) return;
  devices = new QMediaDevices(QCoreApplication::instance());
  QObject::connect(devices, &QMediaDevices::audioOutputsChanged,
                   [] { SetOutput(QMediaDevices::defaultAudioOutput()); });
  SetOutput(QMediaDevices::defaultAudioOutput());
}

// Any thread; null without an output (or without an answer from the GUI
// thread within a second).
QAudioDevice DefaultOutput() {
  if (QCoreApplication::instance() == nullptr) return {};
  if (gHost->IsGuiThread()) LookForOutput();
  Output& o = TheOutput();
  std::unique_lock lock(o.mutex);
  if (!o.known) {
    if (!o.queued) {
      o.queued = true;
      lock.unlock();
      gHost->QueueCall(LookForOutput);
      lock.lock();
    }
    o.found.wait_for(lock, std::chrono::seconds(1), [&] { return o.known; });
  }
  return o.device;
}

bool HaveAudioOutput() { return !DefaultOutput().isNull(); }

// GUI thread. The effect frees itself once it has played or failed.
void StartWave(const std::string& path) {
  const QAudioDevice device = DefaultOutput();
  if (device.isNull()) return;
  auto* effect = new QSoundEffect(device, QCoreApplication::instance());
  auto finish = [effect] {
    const bool failed = effect->status() == QSoundEffect::Error;
    const bool played = effect->status() == QSoundEffect::Ready && !effect->isPlaying();
    if (failed || played) effect->deleteLater();
  };
  QObject::connect(effect, &QSoundEffect::statusChanged, effect, finish);
  QObject::connect(effect, &QSoundEffect::playingChanged, effect, finish);
  effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  effect->play();
}

// The format of the tone: 16-bit mono at the device's own rate where it
// takes that, else at 44.1 kHz; an invalid format when it takes neither.
QAudioFormat ToneFormat(const QAudioDevice& device) {
  QAudioFormat format;
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  for (int rate : {device.preferredFormat().sampleRate(), 44100}) {
    if (rate <= 0) continue;
    format.setSampleRate(rate);
    if (device.isFormatSupported(format)) return format;
  }
  return {};
}

void PlayTone(std::uint32_t frequency, std::uint32_t duration) {
  const QAudioDevice device = DefaultOutput();
  if (device.isNull()) return;
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::milliseconds(duration);
  const QAudioFormat format = ToneFormat(device);
  const auto rate = static_cast<std::uint32_t>(format.sampleRate());
  if (!format.isValid() || SilentTone(frequency, rate)) {
    std::this_thread::sleep_until(end);
    return;
  }
  // The sink's timers need an event dispatcher on this thread; the loop is
  // never run, so nothing else is delivered here.
  QEventLoop dispatcher;
  QAudioSink sink(device, format);
  QIODevice* out = sink.start();
  if (out == nullptr || sink.error() != QAudio::NoError) return;
  const std::uint64_t total = std::uint64_t{rate} * duration / 1000;
  // A sink that stops taking samples is given up a second after the tone
  // should have ended.
  const Clock::time_point giveUp = end + std::chrono::seconds(1);
  std::vector<std::int16_t> chunk(std::max<std::uint32_t>(1, rate / 50));
  std::uint64_t written = 0;
  while (written < total && Clock::now() < giveUp) {
    const auto room = static_cast<std::uint64_t>(std::max<qint64>(0, sink.bytesFree())) / 2;
    const std::uint64_t count = std::min<std::uint64_t>({room, chunk.size(), total - written});
    if (count == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    for (std::uint64_t k = 0; k < count; ++k) chunk[k] = ToneSample(written + k, total, frequency, rate);
    const qint64 taken = out->write(reinterpret_cast<const char*>(chunk.data()),
                                    static_cast<qint64>(count * sizeof(std::int16_t)));
    if (taken < 0 || sink.error() == QAudio::FatalError) break;
    written += static_cast<std::uint64_t>(taken) / 2;
  }
  std::this_thread::sleep_until(end);
  sink.stop();
}

bool QueueAcceptsJobs(const std::string& name, std::string& why) {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  cups_dest_t* dest = cupsGetDest(name.c_str(), nullptr, count, dests);
  bool accepts = true;
  if (dest != nullptr) {
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (accepting != nullptr && std::string_view(accepting) == "false") {
      accepts = false;
      const char* message = cupsGetOption("printer-state-message", dest->num_options, dest->options);
      if (message != nullptr) why = message;
    }
  }
  cupsFreeDests(count, dests);
  return accepts;
}

// The client library keeps the last answer per thread; the toolkit's print
// support shares the one library of the process.
bool LastRequestRefused(std::string& why) {
  if (cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) return false;
  const char* text = cupsLastErrorString();
  why = text != nullptr ? text : "";
  return true;
}

std::string EmfToSvg(std::string_view bytes) {
  std::string copy(bytes);
  char nameSpace[] = "";
  generatorOptions options{};
  options.nameSpace = nameSpace;
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  char* out = nullptr;
  size_t outLength = 0;
  const int ok = emf2svg(copy.data(), copy.size(), &out, &outLength, &options);
  std::string svg;
  if (ok != 0 && out != nullptr) svg.assign(out, outLength);
  std::free(out);
  return svg;
}

std::string WmfToSvg(std::string_view bytes) {
  std::string copy(bytes);
  wmfAPI* api = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api != nullptr) wmf_api_destroy(api);
    return {};
  }
  std::string svg;
  wmf_svg_t* data = WMF_SVG_GetData(api);
  wmfD_Rect box{};
  if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(copy.data()), static_cast<long>(copy.size())) ==
      wmf_E_None) {
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_scan(api, 0, &box) == wmf_E_None &&
        wmf_display_size(api, &width, &height, 96.0, 96.0) == wmf_E_None && width > 0 && height > 0) {
      data->bbox = box;
      data->width = width;
      data->height = height;
      data->out = wmf_stream_create(api, nullptr);
      if (data->out != nullptr) {
        const bool played = wmf_play(api, 0, &box) == wmf_E_None;
        char* out = nullptr;
        unsigned long length = 0;
        wmf_stream_destroy(api, data->out, &out, &length);
        data->out = nullptr;
        if (played && out != nullptr) svg.assign(out, length);
      }
    }
    wmf_mem_close(api);
  }
  wmf_api_destroy(api);
  return svg;
}

const TServices kServices{kServicesVersion, &HaveAudioOutput, &StartWave,  &PlayTone,
                          &QueueAcceptsJobs, &LastRequestRefused, &EmfToSvg, &WmfToSvg};

}  // namespace
}  // namespace platform::services

extern "C" __attribute__((visibility("default"))) const platform::services::TServices* tolvika_services(
    const platform::services::THost* host) {
  if (host == nullptr) return nullptr;
  platform::services::gHost = host;
  return &platform::services::kServices;
}
