// The program's services module: the parts of the platform layer that need
// large libraries a start does not (the sound output and its decoders, the
// print server's client library, the metafile converters). They live in a
// shared library of the program's own, "libtolvika-services.so", installed
// beside the program and loaded the first time one of them is asked for, so
// that starting the program maps none of those libraries.
//
// TServices is the module's table of entry points; the module and the
// platform library are built together from this header (TServicesVersion
// tells a stale module apart). LoadServices finds the module beside the
// program (the build tree's folder, where the test programs and benchmarks
// run from, after it) and loads it once; later calls answer the same table.
//
// Any thread: the load happens once (the first caller loads, the others
// wait). The entry points' own thread rules are given with each; the module
// stays loaded until the process ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::services {

inline constexpr int kServicesVersion = 1;
// The module's file name, in the program's folder.
inline constexpr const char* kServicesFileName = "libtolvika-services.so";
// The module's one exported C entry point, answering its table.
inline constexpr const char* kServicesEntry = "tolvika_services";

// What the module takes from the platform library (it keeps no state of the
// platform's own).
struct THost {
  bool (*IsGuiThread)();
  void (*QueueCall)(std::function<void()> fn);
};

struct TServices {
  int version;
  // Sound (platform/gui/desktop/sound.h; the application exists). Any thread:
  // whether an audio output is there; the output is looked for on the GUI
  // thread the first time.
  bool (*HaveAudioOutput)();
  // GUI thread: starts playing the wave file at the absolute path, quietly
  // nothing without an output.
  void (*StartWave)(const std::string& path);
  // Any thread but the GUI thread's own event loop: plays the tone to its end.
  void (*PlayTone)(std::uint32_t frequency, std::uint32_t duration);
  // Print server (platform/paint/gdiprint.cpp). Any thread: the queue's own
  // word on taking jobs, true when the server does not say (why: its
  // message); whether the calling thread's last request to the server was
  // refused (why: the server's reason).
  bool (*QueueAcceptsJobs)(const std::string& queue, std::string& why);
  bool (*LastRequestRefused)(std::string& why);
  // Metafiles (platform/paint/picture.cpp). Any thread: the SVG drawing of
  // an enhanced metafile and of a placeable metafile, empty when the
  // converter fails.
  std::string (*EmfToSvg)(std::string_view bytes);
  std::string (*WmfToSvg)(std::string_view bytes);
};

using TServicesEntry = const TServices*(const THost* host);

// The module's table, loaded on the first call; nullptr when the module is
// missing or does not load, with a Polish message naming it and the reason
// in error.
const TServices* LoadServices(std::string& error);
// The same from the first of folders that holds a module that loads, each
// call loading again (the tests; the loader keeps a library it loaded).
const TServices* LoadServicesFrom(const std::vector<std::string>& folders, std::string& error);

}  // namespace platform::services
