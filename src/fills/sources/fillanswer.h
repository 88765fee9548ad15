// The answer of an outside hatching interface read into a new hatched-area
// set (TAnswerReader). The answer file (code page 1250) holds in line 1 two
// integers, the second the answer kind (1 parcels of the base chosen at the
// start, 2 parcels of another base named by line 2, 3 polygons by their
// coordinates, 4 topographic objects of the interface's objects database
// with line 2 their default code); header lines up to "**" ("NAZWA" the
// title, "PALETA<slot>=R,G,B[|description]" a colour slot, "FILTR=<name>"
// the record filter); then records: a line of integers (colour slot, style,
// an optional third that replaces the colour slot) and the kind's rest.
//
// Everything an answer names is outside input: every colour slot, style and
// point count is checked before it reaches the set (a "PALETA" slot below 0
// is ignored like one that is no number, a record whose colour slot lies
// outside 0..1000 or whose style is below 0 is skipped, a point count below
// 0 or beyond the lines left is a structure error); styles above 31 keep the
// set's own mapping (TFilledArea::SetStyleSlot).
//
// The reader is plain code over the set: the bases, the filters, the objects
// database and the messages are the environment's (TAnswerEnvI), which the
// manager window implements over its view and the tests fake.
//
// GUI thread only (the environment's services are). The reader does not own
// the environment, the bases it hands out are borrowed for one reading; the
// set made is handed to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fills/store/fillfile.h"

class TFilledArea;

// The messages of the reading.
inline constexpr char kAnswerCannotOpenText[] = "Nie można otworzyć zbioru odpowiedzi";
inline constexpr char kAnswerStructureText[] = "Błąd w strukturze pliku odpowiedzi";
inline constexpr char kAnswerPaletteIndexText[] = "Indeks palety kolorów przekroczył maksymalną wartość";
inline constexpr char kAnswerUnknownKindText[] = "Nieznany typ odpowiedzi programu interfejsu";
inline constexpr char kAnswerNothingFilledText[] = "Nie zaszrafurowano żadnego obszaru";
inline constexpr char kAnswerNoLotsBaseText[] =
    "Baza działek nie została otwarta i nie można szrafurować działek z aktualnej bazy";
inline constexpr char kAnswerBaseFormatText[] = "Nieodpowiedni format plików bazy";
inline constexpr char kAnswerBaseFormatCaption[] = "Błąd podczas próby szrafury działek z zewnętrznej bazy";
inline constexpr char kAnswerBaseOpenText[] = "Błąd przy otwieraniu zewnętrznej bazy działek";
inline constexpr char kAnswerBaseOpenCaption[] = "Błąd podczas próby szrafury działek";
inline constexpr char kAnswerObjectsClosedText[] = "Bazy obiektów zostały zamknięte";
inline constexpr char kAnswerNotListedText[] = "Lista interfejsów uległa zmianie";
inline constexpr char kAnswerNotObjectText[] =
    "Interfejs zwraca plik odpowiedzi do szrafury obiektów, podczas gdy nie jest przypisany do bazy obiektowej";
inline constexpr char kAnswerErrorCaption[] = "Błąd";

// The answer kinds.
inline constexpr std::int32_t kAnswerCurrentLots = 1;
inline constexpr std::int32_t kAnswerExternalLots = 2;
inline constexpr std::int32_t kAnswerPolygons = 3;
inline constexpr std::int32_t kAnswerObjects = 4;

// The base's error codes of files of a wrong format.
inline bool IsBaseFormatError(std::int32_t Code) { return Code == 1003 || Code == 1004 || Code == 10009; }

// An opened record filter; freeing it closes it.
class TAnswerFilterI {
 public:
  virtual ~TAnswerFilterI() = default;
};

// A parcels base the answer's numbers are looked up in.
class TAnswerLotsI {
 public:
  virtual ~TAnswerLotsI() = default;
  // Whether any parcel of the base is loaded into the view.
  virtual bool AnyLoaded() = 0;
  // Whether the parcel Number (UTF-8, at most 25 characters) is loaded.
  virtual bool IsLoaded(const std::string& Number) = 0;
  // The parcel Number's boundary in the fill polygon's order (Y, X) and its
  // extent (min Y, max Y, min X, max X); false when it is not found, Filter
  // (when given) refuses it or its ring cannot be read.
  virtual bool ReadLot(const std::string& Number, TAnswerFilterI* Filter, std::vector<TFillPoint>& Ring,
                       TPolygonExtent& Extent) = 0;
};

// What the reading asks of the window around it.
class TAnswerEnvI {
 public:
  virtual ~TAnswerEnvI() = default;
  // A message box; Stop: with the stop icon.
  virtual void Say(const std::string& Text, const std::string& Caption, bool Stop) = 0;

  // The parcel base chosen at the start (null: none).
  virtual TAnswerLotsI* ChosenBase() = 0;
  // "Szrafurowanie tylko wybranych działek".
  virtual bool OnlyLoadedLots() = 0;
  // The parcel base in Directory opened for reading (null with Error set to
  // the base's error code when it cannot be).
  virtual std::unique_ptr<TAnswerLotsI> OpenBase(const std::string& Directory, std::int32_t& Error) = 0;

  // The record filter of parcels (Objects false) or objects: the one named
  // Name among the listed filters, else the one the user chooses. Chosen:
  // false when the choice was cancelled or the filter refused to open; true
  // with Filter null for "Bez filtru".
  virtual bool ChooseFilter(bool Objects, const std::string& Name, std::unique_ptr<TAnswerFilterI>& Filter) = 0;

  // Where the interface Name of an object answer stands.
  enum class TObjectInterface { Ready, DatabasesClosed, NotListed, NotObjectInterface };
  virtual TObjectInterface ObjectInterface(const std::string& Name) = 0;
  // "Filtrowanie odpowiedzi interfejsów zwrotnych dla obiektów".
  virtual bool FilterObjectAnswers() = 0;
  // The object Code and Identifier of the interface's database added to Set
  // (passing Filter when given) with the colour and the style slot; an
  // object not found adds nothing.
  virtual void FillObject(const std::string& Code, const std::string& Identifier, TAnswerFilterI* Filter,
                          std::int32_t ColourSlot, std::int32_t StyleSlot, TFilledArea& Set) = 0;
};

class TAnswerReader {
 public:
  // Bytes: the answer file's content (code page 1250).
  TAnswerReader(std::string_view Bytes, TAnswerEnvI& Env);
  ~TAnswerReader();

  // The set of the answer titled Name (UTF-8) until "NAZWA" says otherwise,
  // or null after the message (none for an empty answer, a failed record
  // reading or a cancelled filter). FilterLots: the parcel records pass the
  // record filter the user chooses.
  std::unique_ptr<TFilledArea> Read(const std::string& Name, bool FilterLots);

  // The record readers of the answer kinds, after the header; false drops
  // the set.
  bool FillCurrentBaseLots();
  bool FillExternalBaseLots();
  bool ReadLotRecords(TAnswerLotsI& Lots, bool External);
  bool ReadPolygonRecords();
  bool ReadObjectRecords(const std::string& Name);

 private:
  // The next line (false at the end of the file).
  bool NextLine(std::string_view& Line);
  // The next line, a structure error at the end of the file.
  std::string_view RequireLine();
  // Only blank lines are left.
  bool AtEnd() const;
  void ReadHeader();
  void ReadPalette(std::string_view Line);
  // The colour and the style of a record given to the set; false (the
  // record is skipped) when they lie outside the set's slots.
  bool UseColourAndStyle(std::int32_t Colour, std::int32_t Style);

  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
  TAnswerEnvI& env_;
  std::unique_ptr<TFilledArea> set_;
  std::int32_t kind_ = 0;
  std::string line2_;
  std::string filterName_;
  bool filterLots_ = false;
};
