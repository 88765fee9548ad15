// The main settings: the record TConfig (the cadastral display, printing,
// sheet grid, rasters, batch control and the documentation-centre program,
// with the two lists of configured interfaces), the five print layouts of
// text reports, the batch-control entries and the database batch
// identifiers, as the main form reads them from the profile's "tolvika.ini"
// (and "baza.ini") at start and writes them back at exit.
//
// Every single value is one row of ConfigRows(): section, key, type, default
// text and the rule that mends a value out of range. A value that does not
// read as its type takes the row's default; nothing is reported. The rows
// are listed in docs/settings.md.
//
// GUI thread only. TMainSettings owns everything in it (the interface
// descriptors, the batch entries, the identifiers); the line-style and
// symbol references point into the program-wide libraries, which outlive
// them (a retired library is kept by its successor).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "interfaces/interfdescr.h"
#include "interfaces/interprnconfig.h"
#include "shell/remote/remotecontrol.h"

class TLine;
class TSymbol;

// Four reals, one per map scale 1:500, 1:1000, 1:2000 and 1:5000.
using TFourReals = std::array<float, 4>;

// The default rescaling factors of numbers (rows 141 to 144), shared by
// every reader that needs them.
extern const TFourReals kDefaultNumberFactors;

// A line style of the library; empty (null) when none was found.
struct TLineRef {
  const TLine* Line = nullptr;
  std::string Name;  // the style's own name, written back
  bool Empty() const { return Line == nullptr; }
};

// A symbol of the library; empty (null) when none was found.
struct TSymbolRef {
  const TSymbol* Symbol = nullptr;
  std::string Name;  // the symbol's name in its library, written back
  bool Empty() const { return Symbol == nullptr; }
};

// A font as the settings keep it: name, size, character set, bold, italic.
struct TFontSpec {
  std::string Name = "Courier New";
  std::int32_t Size = 10;
  std::int32_t Charset = 238;
  std::int32_t Bold = 0;
  std::int32_t Italic = 0;
  friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

// The main settings record. Fields in the record's own order; the row
// numbers of ConfigRows() are given where they are not plain.
struct TConfig {
  std::int32_t HashTableLength = 0;
  std::uint8_t Decimals = 2;          // kept within 0..6
  std::int32_t DecimalFactor = 100;   // 10 to the power of Decimals
  std::uint8_t Zone = 1;              // projection zone, 0..5
  bool Degrees = true;                // angles in degrees, else grads
  double ParcelNumberHeight = 2.5;
  double PointNumberHeight = 2;
  bool FastRasters = true;
  std::uint32_t RasterColour = 0x404040;
  std::uint32_t ConnectionColour = 0;
  std::uint32_t EditedConnectionColour = 0xff00;
  std::uint32_t BoundaryConnectionColour = 0xff;
  std::uint32_t ParcelNumberColour = 0;
  std::uint32_t PointColour = 0;
  std::uint32_t PointNumberColour = 0;
  std::uint32_t EditedPointNumberColour = 0xff00;
  std::uint32_t EditedPointColour = 0xff00;
  std::uint32_t LonePointColour = 0xff0000;
  std::uint32_t EditedParcelNumberColour = 0xff00;
  std::uint32_t NewParcelNumberColour = 0xff0000;
  std::uint32_t NewConnectionColour = 0xff0000;
  std::uint32_t AdjacencyOutlineColour = 0xff;
  std::int32_t EditedPointSize = 2;
  std::int32_t PointSize = 1;
  TFourReals StabilisedRadii{0.5f, 0.4f, 0.4f, 0.3f};
  TFourReals MaskRadii{0.5f, 0.5f, 0.5f, 0.5f};
  double ControlRadius1 = 3.5;
  double ControlRadius2 = 2.5;
  double ControlRadius3 = 1.5;
  double ControlRadiusSurvey = 0.8;
  bool UnderlineControlNames = true;
  bool AllowJustificationChange = false;
  std::int8_t DefaultJustification = 7;  // 1..9
  double ControlSymbolHeight = 1;
  double LineScale = 1;
  TLineRef ParcelLine;
  TLineRef ContourLine;
  TLineRef ExtraParcelLine;
  std::uint32_t ContourConnectionColour = 0xff00;
  std::uint32_t ContourNumberColour = 0xff00;
  // The points of contours are kept under the key of their numbers and the
  // other way round (rows 45 and 46; likewise rows 49 and 50).
  std::uint32_t ContourPointColour = 0xff00;
  std::uint32_t ContourPointNumberColour = 0xff00;
  std::uint32_t ExtraConnectionColour = 0;
  std::uint32_t ExtraParcelNumberColour = 0;
  std::uint32_t ExtraPointColour = 0;
  std::uint32_t ExtraPointNumberColour = 0;
  bool HatchChosenOnly = true;
  bool RecolourChangedObjects = false;
  std::uint32_t ChangedObjectColour = 0xff00;
  bool ItalicNumbers = false;
  bool ShowNeighbours = true;      // batch control
  bool ActivateProgram = true;     // batch control
  bool MarkChosen = false;         // batch control
  bool ClearMap = false;           // batch control
  std::int32_t DxfLetters = 0;     // 0..2
  bool FilterObjectAnswers = false;
  std::uint32_t GridPrimaryColour = 0;
  std::uint32_t GridSecondaryColour = 0;
  std::uint32_t GridCrossColour = 0;
  std::uint32_t GridCodeColour = 0;
  TLineRef GridPrimaryLine;
  TLineRef GridSecondaryLine;
  TLineRef GridCrossLine;
  bool GridPrimaryThick = false;
  bool GridSecondaryThick = true;
  bool GridCrossThick = false;
  bool GridCodeItalic = false;
  double GridCodeHeight = 10;
  std::int32_t GridCodeJustification = 7;  // 1..9
  double GridPrimaryScale = 500;
  double GridSecondaryScale = 2000;
  bool GridPrimaryVisible = false;
  bool GridSecondaryVisible = false;
  bool GridCrossVisible = false;
  bool GridCodeVisible = false;
  std::string TemplateLayerFolder;
  bool ConfirmClose = false;
  bool PointRasterPrint = false;
  double RasterCacheSize = 5;
  std::int32_t MaxMonoRaster = 0;
  std::int32_t Max256Raster = 0;
  std::int32_t Max16MRaster = 0;
  std::int32_t JpegQuality = 80;
  std::uint8_t JpegPriority = 0;
  bool JpegSmoothing = true;
  bool DefaultBatchControl = false;
  std::int32_t KergCheck = 0;
  std::int32_t OperatCheck = 0;
  TSymbolRef PointSymbol;
  TSymbolRef StabilisedSymbol;
  TSymbolRef Control1Symbol;
  TSymbolRef Control2Symbol;
  TSymbolRef Control3Symbol;
  TSymbolRef ControlSurveySymbol;
  std::uint32_t PrintGridPrimaryColour = 0;
  std::uint32_t PrintGridSecondaryColour = 0;
  std::uint32_t PrintGridCrossColour = 0;
  std::uint32_t PrintGridCodeColour = 0;
  float PrintGridPrimaryWidth = 0;
  float PrintGridSecondaryWidth = 0.5f;
  float PrintGridCrossWidth = 0;
  float PrintGridCodeWidth = 0;
  std::uint32_t PrintConnectionColour = 0;
  std::uint32_t PrintParcelNumberColour = 0;
  std::uint32_t PrintPointColour = 0;
  std::uint32_t PrintPointNumberColour = 0;
  std::uint32_t PrintContourConnectionColour = 0xff00;
  std::uint32_t PrintContourNumberColour = 0xff00;
  // As rows 45 and 46: points under the point-numbers key and the other way
  // round, for contours and for extra bases.
  std::uint32_t PrintContourPointColour = 0xff00;
  std::uint32_t PrintContourPointNumberColour = 0xff00;
  std::uint32_t PrintExtraConnectionColour = 0;
  std::uint32_t PrintExtraParcelNumberColour = 0;
  std::uint32_t PrintExtraPointColour = 0;
  std::uint32_t PrintExtraPointNumberColour = 0;
  float PrintConnectionWidth = 0;
  float PrintParcelNumberWidth = 0;
  float PrintPointWidth = 0.1f;
  float PrintPointNumberWidth = 0;
  float PrintContourConnectionWidth = 0;
  float PrintContourNumberWidth = 0;
  float PrintContourPointWidth = 0.1f;
  float PrintContourPointNumberWidth = 0;
  float PrintExtraConnectionWidth = 0;
  float PrintExtraParcelNumberWidth = 0;
  float PrintExtraPointWidth = 0.1f;
  float PrintExtraPointNumberWidth = 0;
  bool SnapToBoundaryPoints = false;
  bool AutoParcelNumberWidth = false;
  bool AutoPointNumberWidth = false;
  bool AutoContourNumberWidth = false;
  bool AutoContourPointNumberWidth = false;
  bool AutoExtraParcelNumberWidth = false;
  bool AutoExtraPointNumberWidth = false;
  float ParcelNumberCondition = 0;
  float PointNumberCondition = 0;
  float PointCondition = 0;
  float ConnectionCondition = 0;
  float ContourNumberCondition = 0;
  float ContourPointNumberCondition = 0;
  float ContourPointCondition = 0;
  float ContourConnectionCondition = 0;
  TFourReals ParcelNumberFactors = kDefaultNumberFactors;
  TFourReals PointNumberFactors = kDefaultNumberFactors;
  TFourReals ContourNumberFactors = kDefaultNumberFactors;
  TFourReals ContourPointNumberFactors = kDefaultNumberFactors;
  bool PrintToFile = false;
  std::string PrintFileName;
  bool NumberPages = true;
  std::string PageNumberText = "Strona";
  std::int32_t LeftMargin = 0;
  TFontSpec Font;
  TInterfaceQList QueryInterfaceList;
  TInterfaceList OtherInterfaceList;
};

// The rule that mends a value of a row after it was read.
enum class TRowRule : std::uint8_t {
  None,
  DxfLetters,     // outside 0..2 becomes 0
  Decimals,       // 7 or more becomes 6 (and sets the decimal factor)
  Zone,           // 6 or more becomes 0
  Justification,  // outside 1..9 becomes 7
  ParcelLine,     // a style not found: "GDE", then the style number 1
  GridLine,       // a style not found: the style number 1
};

// Where a row's value lives in TConfig; the member's type is the row's type
// (int32 int, uint8 byte, int8 sbyte, bool, uint32 colour, double f64,
// float f32).
using TConfigMember =
    std::variant<std::int32_t TConfig::*, std::uint8_t TConfig::*, std::int8_t TConfig::*,
                 bool TConfig::*, std::uint32_t TConfig::*, double TConfig::*, float TConfig::*,
                 TLineRef TConfig::*, TSymbolRef TConfig::*, TFourReals TConfig::*,
                 std::string TConfig::*, TFontSpec TConfig::*>;

struct TConfigRow {
  int No;                    // row number: the order of reading
  const char* Section;
  const char* Key;
  TConfigMember Member;
  const char* DefaultText;   // the value a missing key reads as
  int Decimals;              // of a real: digits written after the point
  TRowRule Rule;
};

// The 150 rows in reading order.
const std::vector<TConfigRow>& ConfigRows();

// Sections of "tolvika.ini" and "baza.ini" the main settings use.
inline constexpr const char* kBatchSection = "Sterowanie wsadowe";
inline constexpr const char* kBazaSection = "baza";

// The print layouts of text reports (TInterPrnConfig, of the answers of
// query interfaces, lives with the answer windows).
struct TResPrnConfig {  // point reservations
  std::string Title = "Rezerwacja punktów";
  bool NumberPages = true;
  std::string PageNumberText = "Strona";
  std::int32_t LeftMargin = 0;
  std::int32_t Columns = 3;
  TFontSpec Font;
};
struct TCoordPrnConfig {  // point coordinates
  std::string Title = "Wykaz współrzędnych punktów granicznych";
  bool CutNumbers = false;
  bool Coordinates = true;
  bool Stabilisation = true;
  bool Feature = true;
  bool Operat = true;
};
struct TAreaPrnConfig {  // parcel areas
  std::string Title = "Wykaz pól działek";
  bool CutNumbers = false;
  bool Sum = true;
  bool Operat = false;
};
struct TLPPrnConfig {  // parcels, points and headings
  std::string Title = "Wykaz działek";
  bool CutNumbers = false;
  bool Coordinates = true;
  bool Stabilisation = true;
  bool Feature = true;
  bool PointOperat = true;
  bool Headings = true;
  bool ParcelOperat = true;
  bool ParcelsOnSeparatePage = false;
  bool SeparateByLine = false;
  bool SeparateByEmptyLine = true;
  bool KeepTogether = false;
};
using TPrintLayout =
    std::variant<TInterPrnConfig, TResPrnConfig, TCoordPrnConfig, TAreaPrnConfig, TLPPrnConfig>;

// Section names of the five layouts, in their order.
extern const std::array<const char*, 5> kPrintLayoutSections;

// Everything the main form reads at start and writes at exit.
struct TMainSettings {
  TConfig Config;
  // In the order TInterPrnConfig, TResPrnConfig, TCoordPrnConfig,
  // TAreaPrnConfig, TLPPrnConfig.
  std::array<TPrintLayout, 5> Layouts{TInterPrnConfig{}, TResPrnConfig{}, TCoordPrnConfig{},
                                      TAreaPrnConfig{}, TLPPrnConfig{}};
  std::vector<std::unique_ptr<TRemoteControl>> RemoteControls;
  std::vector<std::unique_ptr<TDBId>> DBIds;

  TInterPrnConfig& InterPrn() { return std::get<TInterPrnConfig>(Layouts[0]); }
  TResPrnConfig& ResPrn() { return std::get<TResPrnConfig>(Layouts[1]); }
  TCoordPrnConfig& CoordPrn() { return std::get<TCoordPrnConfig>(Layouts[2]); }
  TAreaPrnConfig& AreaPrn() { return std::get<TAreaPrnConfig>(Layouts[3]); }
  TLPPrnConfig& LPPrn() { return std::get<TLPPrnConfig>(Layouts[4]); }
};

// Where line styles and symbols are looked up while the settings are read.
class TConfigLibraries {
 public:
  virtual ~TConfigLibraries() = default;
  // Case-insensitive; null when absent.
  virtual const TLine* LineByName(std::string_view Name) const = 0;
  virtual const TLine* LineByNumber(std::uint16_t Number) const = 0;
  virtual std::string LineName(const TLine& Line) const = 0;
  virtual const TSymbol* SymbolByName(std::string_view Name) const = 0;
  virtual std::string SymbolName(const TSymbol& Symbol) const = 0;
};
// The program-wide line-style and symbol libraries (built on first use).
const TConfigLibraries& ProgramLibraries();

// The value rules by type, as the settings file holds them.
// Decimal integer (blanks around it allowed); anything else gives Default.
std::int32_t TextToIntDef(std::string_view Text, std::int32_t Default);
// Hexadecimal colour: a character that is no hex digit counts as 0, empty
// text is 0.
std::uint32_t TextToColour(std::string_view Text);
// Upper-case hexadecimal, at least six digits.
std::string ColourToText(std::uint32_t Colour);
// A finite number with a point as separator; anything else gives Default.
double TextToRealDef(std::string_view Text, double Default);
// The same, also giving Default for a number a 4-byte real cannot hold.
float TextToSingleDef(std::string_view Text, float Default);
// The 4f32 rule: at least four pieces cut at commas, a piece that is not a
// number takes the matching element of Defaults.
TFourReals ParseFourReals(std::string_view Text, const TFourReals& Defaults);
// The four values joined by commas, each with three decimals.
std::string FourRealsToText(const TFourReals& Values);
// The font rule: an empty name gives "Courier New", a number that is no
// integer 10, 238, 1 and 1 in turn.
TFontSpec TextToFont(std::string_view Text);
std::string FontToText(const TFontSpec& Font);

// Rows 1 to 150 of ConfigRows() into Config, each by its type's rule.
void ReadConfigRows(const platform::TIniFile& Ini, TConfig& Config, const TConfigLibraries& Libraries);
// Rows 2, 3, 1 and 4 to 150 (line-style and symbol rows only when their
// reference is set); row 9 as Degrees says.
void WriteConfigRows(platform::TIniFile& Ini, const TConfig& Config, bool Degrees);

void ReadPrintLayouts(const platform::TIniFile& Ini, std::array<TPrintLayout, 5>& Layouts);
void WritePrintLayouts(platform::TIniFile& Ini, const std::array<TPrintLayout, 5>& Layouts);

// Start-up: every row, both interface sections, the batch-control entries,
// the batch identifiers of the database sets of BaseIni ("baza.ini") and the
// five layouts, in that order. Reads only; nothing fails.
void ReadMainSettings(const platform::TIniFile& Ini, const platform::TIniFile& BaseIni, TMainSettings& S);
void ReadMainSettings(const platform::TIniFile& Ini, const platform::TIniFile& BaseIni, TMainSettings& S,
                      const TConfigLibraries& Libraries);

// Shut-down: section "Sterowanie wsadowe" erased and its entries written as
// "0", "1", …, every row, both interface sections, the five layouts. Row 9
// ("Stopnie") is the angle unit of the cursor settings (KrzyzConf(), which
// the settings window sets) in the two-argument form, Degrees in the other.
// Every step runs even when an earlier one failed (a value the file cannot
// hold), as shut-down must not stop; the result is false when any step
// failed. The file itself is written by the caller's UpdateFile (or the ini
// object's destructor), which is where a file that cannot be replaced
// shows.
bool WriteMainSettings(platform::TIniFile& Ini, const TMainSettings& S);
bool WriteMainSettings(platform::TIniFile& Ini, const TMainSettings& S, bool Degrees);

// A user-menu section ("Menu aktywności", "Menu widoczności"): key, name
// and file of each menu in key order, each without blanks around it; a key
// with an empty value or an empty file piece is left out. The key names the menu's toolbar ("AMenuToolbar"
// or "VMenuToolbar" followed by the key).
struct TUserMenuEntry {
  std::string Key;
  std::string Name;
  std::string File;
};
std::vector<TUserMenuEntry> ReadUserMenuEntries(const platform::TIniFile& Ini, std::string_view Section);
