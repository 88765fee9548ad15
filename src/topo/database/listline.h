// The line the object list writes for one object: the columns chosen in the
// list window ("Kod obiektu", "Typ bazy", "ID", "Pozyskanie", "Data
// utworzenia", "Data modyfikacji", "Typ obiektu", "Powierzchnia",
// "Kubatura", "Parametr 1" to "Parametr 3", with or without "Nazwy
// parametrów"), each in its fixed width, in that order.
//
// Widths count characters (of code page 1250, the file's); texts are UTF-8
// in memory. Numbers are written with Decimals (0 to 6; others are clamped)
// and a point.
//
// Plain values and a function without state: any thread may call it.
#pragma once

#include <cstdint>
#include <string>

struct TObjectRecord;
struct TRecDescrC;
class TTextFile;

// The columns checked in the list window.
struct TObjectListColumns {
  bool Code = false;        // "Kod obiektu"
  bool BaseType = false;    // "Typ bazy"
  bool Identifier = false;  // "ID"
  bool Source = false;      // "Pozyskanie"
  bool Created = false;     // "Data utworzenia"
  bool Modified = false;    // "Data modyfikacji"
  bool ObjectType = false;  // "Typ obiektu"
  bool Area = false;        // "Powierzchnia"
  bool Volume = false;      // "Kubatura"
  bool Param1 = false;      // "Parametr 1"
  bool Param2 = false;      // "Parametr 2"
  bool Param3 = false;      // "Parametr 3"
  bool ParamNames = false;  // "Nazwy parametrów"
};

// What the area and volume columns of an area object show: whether its area
// could be computed, the area, and the volume when its volume kind is 1 to 3.
struct TObjectListMeasures {
  bool AreaKnown = false;
  double Area = 0;
  bool VolumeKnown = false;
  double Volume = 0;
};

// The line of Record without its line break:
//   code, blanks up to 12 | base type without its "~", blanks up to 5 |
//   identifier, blanks up to 25 | data source and a blank | creation date
//   ("YYYY.MM.DD") and 11 blanks | modification date and 11 blanks | object
//   type and a blank | area, 16 wide, and a blank | volume likewise |
//   parameters 1 to 3, each its name and value and a blank.
// Area and volume: for an area object (type 3) with AreaKnown the numbers
// (16 blanks for the volume when not VolumeKnown), without it 16 "*"; 16
// blanks for any other type. The parameter names are those of Description
// (null: none), each with ":" and cut to 13, when ParamNames is checked and
// the identifier is not empty; otherwise empty. Parameter 1 is value 1 (12
// wide) for field types 1 to 5 or the text (17 at most) for type 6;
// parameter 2 value 2 for types 2 to 4 or the text (11 at most) for type 5;
// parameter 3 value 3 for type 3 or the text (5 at most) for type 4; nothing
// for the other field types.
std::string ObjectListLine(const TObjectRecord& Record, const TObjectListColumns& Columns,
                           const TRecDescrC* Description, const TObjectListMeasures& Measures, int Decimals);

// What the object list hands to each object of its selection: the columns,
// the decimals and the open output file (not owned; the list's caller opens
// and closes it).
struct TObjectListContext {
  TObjectListColumns Columns;
  int Decimals = 2;
  TTextFile* File = nullptr;
};
