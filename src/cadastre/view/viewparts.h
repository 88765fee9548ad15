// The parts of a cadastral view that folders above the cadastral library
// make: the topographic-objects manager, the raster group with its window
// and the hatched-areas group with its window. Each folder fills its slot of
// the one program-wide registry at start-up; a cadastral view asks the
// objects slot when it is made and the raster and hatched-areas slots at
// every attach of a database set, in that order. An empty slot leaves the
// view's do-nothing behaviour for that part (the shell's stand-ins).
//
// GUI thread only. The registry holds copies of the factories; a part made
// by a factory belongs to the view that asked for it, which frees the parts
// of an attach in the reverse order of their making before the next attach
// frees the layer tree, and before the view itself goes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "foundation/geometry/realgeom.h"

class TNTvView;
class TObjectsI;
namespace platform {
class TIniFile;
}

// One part made at an attach. The part adds its layer group to the view
// itself (TTvView::AddWarstwa) when it is made; the tree owns that group.
class TViewPart {
 public:
  virtual ~TViewPart() = default;
  // The close question of the document window: may clear CanClose after
  // asking the user (unsaved changes).
  virtual void CanClose(bool& CanClose) {}
  // The part's modeless window, made on first use.
  virtual void ShowWindow() {}
  // Re-applies the program settings after the settings dialog.
  virtual void ApplySettings() {}
  // The raster part: picking fit points or corners in its window; the
  // descriptive value at a map point shown (the pointer moved).
  virtual bool Picking() const { return false; }
  virtual void ShowValueAt(const TRealPoint& Point) {}
};

// What an attach gives the factories: the configuration file "baza.ini",
// the set's name (its section) and the set's raster directory (ends with a
// separator).
struct TViewPartContext {
  const platform::TIniFile& Ini;
  std::string SetName;
  std::string RasterDir;
};

using TViewPartFactory = std::function<std::unique_ptr<TViewPart>(TNTvView& View, const TViewPartContext& Context)>;
using TObjectsFactory = std::function<std::unique_ptr<TObjectsI>(TNTvView& View)>;

struct TViewPartFactories {
  TObjectsFactory Objects;
  TViewPartFactory Rasters;
  TViewPartFactory Fills;
};

// The program-wide registry (empty slots until a folder fills one).
TViewPartFactories& ViewPartFactories();
