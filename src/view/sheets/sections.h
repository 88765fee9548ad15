// The sheet sections of a map document: which sheet holds a point at a
// scale and what it is called, where the sheet of a name lies, which scales
// exist, where a scale's sheet division starts and how large its sheets are,
// and how far apart its grid crosses stand. Answered from a local system
// read from its definition file, else from the state grid of a coordinate
// zone (sheet designations), else from a list of named areas.
//
// GUI thread; a redraw thread may read the answers while nothing reloads
// the file (a view stops its redraw before it reloads, see
// TTvView::ReloadSheetSections). The answers take no lock and show no
// message; only loading reports, in a message box (GUI thread). An object
// owns its sheets and scales, and its named areas only when it was made with
// a copy of them.
//
// The local-system definition file (code page 1250, lines end in LF, CR LF
// or CR; docs/formats.md): "1:" and the base scale; the base sheet's height
// (along X) and width (along Y); division chains ("/5/2", then a prefix
// line and for each factor n a grid of n lines of n names, northern row
// first, then the next prefix line, the last one a suffix); a line "/"; then
// one line per base sheet: name, X, Y of its south-west corner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadbase/files/identlist.h"
#include "foundation/geometry/extent.h"

// One named sheet position: a base sheet's south-west corner in the world,
// or a division sheet's offset from its base sheet's corner (its Name then
// the part that follows the base sheet's name).
struct TSect {
  std::string Name;  // UTF-8
  double X = 0;
  double Y = 0;
};

// One division scale of a local system.
struct TScale {
  double Scale = 0;   // denominator
  double Height = 0;  // along X
  double Width = 0;   // along Y
  std::vector<TSect> Sheets;
};

// Where a scale's sheet division starts and how large its sheets are.
struct TSheetGrid {
  double X0 = 0;
  double Y0 = 0;
  double Height = 0;
  double Width = 0;
};

// A definition file bigger than this is refused as an error.
inline constexpr std::int64_t kMaxLocalSectionsFileSize = 16 * 1024 * 1024;
// At most this many division sheets over all divisions, and names of at most
// this many characters: more is an error in the file.
inline constexpr std::int64_t kMaxLocalDivisionSheets = 100000;
inline constexpr std::size_t kMaxLocalSheetName = 255;

// The local system of a definition file.
class TLocalSections {
public:
  // With a file name the file is read at once (LoadFromFile).
  explicit TLocalSections(std::string FileName);
  virtual ~TLocalSections();
  TLocalSections(const TLocalSections&) = delete;
  TLocalSections& operator=(const TLocalSections&) = delete;

  // Rereads the definition file; true when it was read completely. A file
  // that cannot be opened or holds an error is reported in a message box
  // and leaves the object not loaded (empty). Only for an object with a
  // file name: without one, false and no message.
  bool LoadFromFile();
  // The same from the bytes of such a file, without a message: false, not
  // loaded, when they hold an error.
  bool LoadFromText(std::string_view Bytes);
  bool Loaded() const { return loaded_; }
  const std::string& FileName() const { return fileName_; }

  // The answers of the local system; while nothing is loaded they know no
  // sheet and no scale (false, 0, an empty list).
  virtual bool GetSectionName(double X, double Y, double Scale, std::string& Name) const;
  virtual bool GetSectionExtent(std::string_view Name, TExtent& Extent) const;
  virtual double NormalizeScale(double Scale) const;
  virtual void ListScales(std::vector<std::string>& Strings) const;
  virtual double GetScaleAt(std::int32_t Index) const;
  virtual bool GetSheetGrid(double Scale, TSheetGrid& Grid) const;
  virtual bool GetCrossSizes(double Scale, double& Spacing, double& Arm) const;

protected:
  std::string fileName_;
  bool loaded_ = false;
  double baseScale_ = 0;
  double baseHeight_ = 0;
  double baseWidth_ = 0;
  std::vector<TSect> baseSheets_;
  std::vector<TScale> scales_;
  const TScale* defaultScale_ = nullptr;
};

// A document's sheet sections: the local system when its file was read,
// else the state grid of Zone (1 to 5), else the named areas.
class TSections : public TLocalSections {
public:
  // Zone outside 0 to 5 is taken as 0 (no zone). NamedAreas is not owned
  // and outlives the object; null: none.
  TSections(std::string FileName, std::int32_t Zone, const TIdentList* NamedAreas);
  // The same with the object's own copy of the areas.
  TSections(std::string FileName, std::int32_t Zone, const std::vector<TIdent>& NamedAreas);
  ~TSections() override;

  std::int32_t Zone() const { return zone_; }

  bool GetSectionName(double X, double Y, double Scale, std::string& Name) const override;
  bool GetSectionExtent(std::string_view Name, TExtent& Extent) const override;
  double NormalizeScale(double Scale) const override;
  void ListScales(std::vector<std::string>& Strings) const override;
  double GetScaleAt(std::int32_t Index) const override;
  bool GetSheetGrid(double Scale, TSheetGrid& Grid) const override;
  bool GetCrossSizes(double Scale, double& Spacing, double& Arm) const override;

private:
  std::int32_t zone_ = 0;
  const TIdentList* namedAreas_ = nullptr;
  std::unique_ptr<TIdentList> ownAreas_;
};
