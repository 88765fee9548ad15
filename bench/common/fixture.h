// The one built fixture of a benchmark process: the map views, trees and
// settings a benchmark case builds once and shares with the cases after it.
//
// Such fixtures own process-wide state (the global settings, the line-style
// manager, the application's posted messages), so two of them must never
// live at once, and none may outlive main(): a function-local static would
// be destroyed after the application and after another fixture freed the
// settings it still uses. Fixture<T>() therefore keeps at most one fixture:
// asking for another type frees the one before first, and RunBenchmarks
// (benchmain.h) frees the last one when the run ends.
//
// Benchmark thread only.
#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>

namespace benchmain {

struct THeldFixture {
  std::type_index Type = typeid(void);
  std::shared_ptr<void> Object;
};

inline THeldFixture& HeldFixture() {
  static THeldFixture held;
  return held;
}

// Frees the fixture held (none: nothing happens).
inline void ReleaseFixture() {
  THeldFixture& held = HeldFixture();
  held.Object.reset();
  held.Type = typeid(void);
}

// The fixture of type T, built on first use (or when another type's was
// held, after freeing that one).
template <class T>
T& Fixture() {
  THeldFixture& held = HeldFixture();
  if (held.Type != typeid(T)) {
    ReleaseFixture();
    held.Object = std::make_shared<T>();
    held.Type = typeid(T);
  }
  return *static_cast<T*>(held.Object.get());
}

}  // namespace benchmain
