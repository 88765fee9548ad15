// The creator of a new database set ("Kreator nowej bazy"): the form that
// asks for the set's name and folder and for each of its three optional
// parts (a parcel base, a contour base, a layer catalogue), and the work done
// after it: the parts made on disk and the matching nodes added to the tree
// of the database-configuration window.
//
// GUI thread only. The form is owned by whoever makes it; RunCreator makes
// and frees its own. The services are the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {
class TComponent;
class TTreeNode;
class TTreeView;
}  // namespace platform

// A number format: the largest number of characters of each of the four
// components of a number (first "." second "-" third "/" fourth).
using TNumberFormat = std::array<std::uint8_t, 4>;
inline constexpr TNumberFormat kDefaultLotFormat{4, 2, 6, 10};   // sum 22
inline constexpr TNumberFormat kDefaultPointFormat{4, 4, 6, 2};  // sum 16

// Makes empty cadastral base files (parcels, points, their indexes and
// links) in a folder, the cadastral database's creation. Until the parcels
// and points database exists the program has none, and the creator's two
// base groups start unticked and disabled.
class TLotsBaseFactory {
 public:
  virtual ~TLotsBaseFactory() = default;
  // Creates the files in Dir (which exists) with the two formats; false
  // and the reason in Error on failure.
  virtual bool Create(const std::string& Dir, bool Contours, const TNumberFormat& LotFormat,
                      const TNumberFormat& PointFormat, std::string& Error) = 0;
};

// What the creator needs of the program.
struct TCreatorServices {
  TLotsBaseFactory* Bases = nullptr;  // none: the base groups are disabled
  std::string ProgramFolder;          // where "kody_u.wzr", "cechy.wzr" and "Warstwy" lie
  std::string TemplateLayerFolder;    // the setting; empty: "Warstwy" of ProgramFolder
};

// Shows the creator over Owner; when it closes with "OK" and a part is
// ticked, adds the new set(s) under Root of Tree (selecting the first), makes
// the parts on disk and returns true (the configuration changed). False,
// with nothing changed, otherwise.
bool RunCreator(platform::TComponent* Owner, platform::TTreeView& Tree, platform::TTreeNode* Root,
                const TCreatorServices& Services);
