// The second bases of the base intersection and the small interface through
// which the intersection reads area objects of a code.
//
// A second base is another parcels base in a directory (TLRekBaz) or the
// area objects of one code of a topographic objects database (TORekBaz).
// The window asking what to intersect makes the descriptors; the list the
// command builds owns them (TLotsDB::TCrossBaseList) until the intersection
// window has closed.
//
// The objects database lives above the parcel operations; the program
// installs its provider at start-up (SetCrossObjectsProvider). While none is
// installed there are no objects to choose and the window hides that choice.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "foundation/geometry/realgeom.h"

// Characters kept of the descriptors' texts.
inline constexpr std::size_t kCrossEmptyChars = 25;
inline constexpr std::size_t kCrossCodeChars = 11;
inline constexpr std::size_t kCrossTypeChars = 3;
inline constexpr std::size_t kCrossIdentChars = 24;

class TCrossObjectsDatabase;

// A second parcels base.
struct TLRekBaz : TLotsDB::TCrossBaseItem {
  double Marg = 0;     // search margin, metres ("Zakres poszukiwań [m]")
  std::string Empty;   // name of the uncovered parts, blanks as "_", at most 25 characters
  bool Decode = false; // carry only the part of each number after "/"
  std::string Path;    // directory of the base
};

// The area objects of one code.
struct TORekBaz : TLotsDB::TCrossBaseItem {
  double Marg = 0;
  std::string Empty;
  TCrossObjectsDatabase* Database = nullptr;  // the provider's, outlives the command
  std::string Code;     // upper case, at most 11 characters
  std::string ObjType;  // upper case, at most 3 characters
  std::string Ident;    // as typed, at most 24 characters
  std::uint8_t ExitKind = 0;  // what names an object: 0 its identifier, 1 to 3 its attribute 1 to 3
};

// Every blank of Text as "_", cut to kCrossEmptyChars characters.
std::string CrossEmptyName(const std::string& Text);

// One area object as the selection hands it over.
struct TCrossObject {
  std::string Ident;          // its identifier
  std::uint8_t Layout = 0;    // its attribute layout byte
  double Numeric[3] = {0, 0, 0};  // the numeric attributes 1 to 3
  std::string Text[3];        // the texts stored in the places of attributes 1 to 3
  // Its boundary as a closed ring (the first point repeated at the end), X
  // the northing; empty when it is no area object or has no boundary.
  std::vector<TRealPoint> Boundary;
};

// The name an object gets in the results by ExitKind (0 its identifier, 1
// to 3 its attribute 1 to 3 where its layout has that attribute): a numeric
// attribute as its integer text when whole, else in fixed point of width 12
// with Decimals decimals; otherwise the identifier.
std::string CrossObjectName(const TCrossObject& Object, int ExitKind, int Decimals);

// One objects database of the view's objects container.
class TCrossObjectsDatabase {
 public:
  virtual ~TCrossObjectsDatabase() = default;
  virtual std::string Name() const = 0;
  // The object codes it holds.
  virtual std::vector<std::string> Codes() const = 0;
  // The base types of its codes (without their leading "~"), each once.
  virtual std::vector<std::string> BaseTypes() const = 0;
  // Calls Found for every object of Code whose type matches the pattern
  // ObjType and whose identifier matches Ident; locks its own files
  // meanwhile. Found answers false to stop the selection.
  virtual void SelectObjects(const std::string& Code, const std::string& ObjType, const std::string& Ident,
                             const std::function<bool(const TCrossObject& Object)>& Found) = 0;
};

// The objects container of a document's view.
class TCrossObjects {
 public:
  virtual ~TCrossObjects() = default;
  virtual bool DatabasesOpen() const = 0;
  // Opens the databases (true when open afterwards) and closes them again.
  virtual bool OpenDatabases() = 0;
  virtual void CloseDatabases() = 0;
  virtual std::vector<TCrossObjectsDatabase*> Databases() const = 0;
};

// The objects container of Group's view, or null when it has none. Unset
// (the default): every group has none.
using TCrossObjectsProvider = std::function<TCrossObjects*(TLotsDB& Group)>;
void SetCrossObjectsProvider(TCrossObjectsProvider Provider);
TCrossObjects* CrossObjectsOf(TLotsDB& Group);
