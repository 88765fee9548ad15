// The transfer of the building-area extraction's area file ("Obj.txt") into
// area objects with their building parents: the whole run for a manager
// and a file (TransferAreaFile: the file's header line names the catalogue
// and the line layer), over TObjectDatabase::CreateObjectsFromFile
// (objectdb.h), which reads the rest of the file (topo/store/areafile.h).
//
// GUI thread only. Nothing is owned: the manager and its databases outlive
// the call.
#pragma once

#include <cstdint>
#include <string>

class TObjects;

// The messages of the transfer (stop icon, empty caption).
inline constexpr char kCreatingObjectsCaption[] = "Tworzenie obiektów: ";
inline constexpr char kNoCodeRightPrefix[] = "Użytkownik nie posiada praw modyfikacji obiektów o kodzie: ";
inline constexpr char kCannotOpenInputText[] = "Nie można otworzyć pliku wejściowego";
inline constexpr char kBadLayerLineText[] = "Błędne określenie nazwy warstwy w pliku wejściowego";
inline constexpr char kNoCataloguePrefix[] = "Katalog warstw: ";
inline constexpr char kNoCatalogueSuffix[] = " nie istnieje lub nie ma w nim bazy obiektów";
inline constexpr char kNoLineLayerPrefix[] = "Brak warstwy liniowej: ";
inline constexpr char kNoLineLayerSuffix[] = " lub warstwa nie została określona w pliku baza.cnf";

// How a transfer ended. Every refusal and failure was shown to the user.
enum class TAreaTransferEnd {
  Done,             // the file was read to its end ("-2" or the file's end)
  CannotOpen,       // the input file did not open
  BadHeader,        // its first line names no catalogue and layer
  NoDatabase,       // no open objects database of that catalogue
  NoLayer,          // the catalogue has no numbered line layer of that name
  Refused,          // a code without description or without the user's right
  Failed,           // the locks, a read or a write of the database failed
};

// What a transfer made.
struct TAreaTransferResult {
  TAreaTransferEnd End = TAreaTransferEnd::Done;
  std::int32_t Areas = 0;    // area objects written
  std::int32_t Parents = 0;  // parent objects written
};

// The transfer command's work after its dialog: opens Path, reads its
// header line (upper-cased: the catalogue name, a backslash, the layer
// name of at most 1000 characters), finds the open database of that
// catalogue (names compared in upper case) and its first line layer of
// that name with a layer number, and lets the database build the objects
// from the rest of the file with the codes (upper-cased here) and the data
// source (0 to 5). The databases must be open (OpenDatabase); the file is
// closed before the call returns.
TAreaTransferResult TransferAreaFile(TObjects& Objects, const std::string& Path, const std::string& OutlineCode,
                                     const std::string& BuildingCode, std::uint8_t DataSource);
