/*
 * Moves settings between an INI file and a TConfig, driven by one table whose rows tie a section
 * and key to a member; the member's type selects the conversion and the row's rule limits the
 * value. ReadConfigRows and WriteConfigRows walk that table, and reading resolves line and symbol
 * names through the TConfigLibraries given. The print layouts work alike through the Keys
 * templates, which list key and field pairs once for both directions. Both writers hand each key
 * to a TWriteSteps and call Finish after the last one. User menu entries are only read, from a
 * section the caller names.
 */
#include "shell/config/config.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "foundation/containers/objlist.h"
#include "foundation/settings/settings.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textsplit.h"
#include "foundation/text/textutil.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"

// The same four numbers as the text kFourFactors below; a change to one has to be repeated in the
// other for the two defaults to agree.
const TFourReals kDefaultNumberFactors{0.5f, 1.0f, 2.0f, 5.0f};

// Section i belongs to the layout at index i of the array given to ReadPrintLayouts and
// WritePrintLayouts, so the order here is fixed by the order of the layouts there. The texts are
// part of the file format: with one letter changed, the reader would no longer find sections
// already written.
const std::array<const char*, 5> kPrintLayoutSections{
    "Konfiguracja wydruku dla interfejsu pytajacego",
    "Konfiguracja wydruku dla rezerwacji punktów",
    "Konfiguracja wydruku dla współrzędnych punktów",
    "Konfiguracja wydruku dla pól działek",
    "Konfiguracja wydruku działek puktów i czołówek",
};

namespace {

// Section names as they stand in the file. Rows of one section need not be neighbours in the
// table: rows 88 to 93 return to kDzialki after the two kHalmera rows.
constexpr const char* kRoznosci = "Różności";
constexpr const char* kDzialki = "Działki";
constexpr const char* kSiatka = "Siatka kwadratów";
constexpr const char* kRastry = "Rastry";
constexpr const char* kHalmera = "Halmera";
constexpr const char* kBatch = kBatchSection;

// The name of the parcel rows' fallback style and the number both kinds of
// line rows fall back to.
constexpr const char* kParcelFallbackLine = "GDE";
constexpr std::uint16_t kFallbackLineNumber = 1;

// Row 9 is written from the angle unit given.
constexpr int kDegreesRow = 9;

constexpr const char* kFourFactors = "0.500,1.000,2.000,5.000";
// The parts are name, size, charset, bold and italic, in the order in which FontToText writes
// them: size 10, charset 238, bold 0, italic 0.
constexpr const char* kDefaultFont = "Courier New,10,238,0,0";

using R = TRowRule;
using C = TConfig;

// Each row gives its number, section, key, member, default text, decimals and rule. Rows stand in
// number order without gaps, so row n is at index n - 1, and WriteConfigRows relies on this for
// the first three. Default texts pass through the same parsers as texts from the file, so the
// colour "404040" is hexadecimal. The decimals count only for double and float members. Changing
// the type of a member in TConfig changes how its key is read and written.
std::vector<TConfigRow> MakeRows() {
  return {
      {1, kRoznosci, "Standard polskich liter w DXF", &C::DxfLetters, "0", 0, R::DxfLetters},
      {2, kRoznosci, "Katalog ze wzorcowymi warstwami", &C::TemplateLayerFolder, "", 0, R::None},
      {3, kRoznosci, "Potwierdzenie zamknięcia okna", &C::ConfirmClose, "0", 0, R::None},
      {4, kRoznosci, "Domyślne sterowanie wsadowe", &C::DefaultBatchControl, "0", 0, R::None},
      {5, kRoznosci, "Punktowy wydruk rastra", &C::PointRasterPrint, "0", 0, R::None},
      {6, kDzialki, "Długość tablicy mieszającej", &C::HashTableLength, "0", 0, R::None},
      {7, kDzialki, "Ilość cyfr po przecinku", &C::Decimals, "2", 0, R::Decimals},
      {8, kDzialki, "Strefa odwzorowawcza", &C::Zone, "1", 0, R::Zone},
      {9, kDzialki, "Stopnie", &C::Degrees, "1", 0, R::None},
      {10, kDzialki, "Wysokość fontu dla numerów działek", &C::ParcelNumberHeight, "2.5", 6, R::None},
      {11, kDzialki, "Wysokość fontu dla numerów punktów", &C::PointNumberHeight, "2", 6, R::None},
      {12, kDzialki, "Wyświetlanie szybkie rastrów", &C::FastRasters, "1", 0, R::None},
      {13, kDzialki, "Kolor rastrów", &C::RasterColour, "404040", 0, R::None},
      {14, kDzialki, "Kolor połączeń", &C::ConnectionColour, "0", 0, R::None},
      {15, kDzialki, "Kolor edytowanych połączeń", &C::EditedConnectionColour, "ff00", 0, R::None},
      {16, kDzialki, "Kolor granicznych połączeń", &C::BoundaryConnectionColour, "ff", 0, R::None},
      {17, kDzialki, "Kolor numerów działek", &C::ParcelNumberColour, "0", 0, R::None},
      {18, kDzialki, "Kolor numerów punktów", &C::PointNumberColour, "0", 0, R::None},
      {19, kDzialki, "Kolor numerów punktów w obszarze edytowanych działek",
       &C::EditedPointNumberColour, "ff00", 0, R::None},
      {20, kDzialki, "Kolor numerów działek edytowanych", &C::EditedParcelNumberColour, "ff00", 0,
       R::None},
      {21, kDzialki, "Kolor numerów działek nowo dodanych", &C::NewParcelNumberColour, "ff0000", 0,
       R::None},
      {22, kDzialki, "Kolor nowo dodanych połączeń", &C::NewConnectionColour, "ff0000", 0, R::None},
      {23, kDzialki, "Kolor obwodnicy w analizie przylegania", &C::AdjacencyOutlineColour, "ff", 0,
       R::None},
      {24, kDzialki, "Kolor punktów", &C::PointColour, "0", 0, R::None},
      {25, kDzialki, "Kolor punktów w obszarze edytowanych działek", &C::EditedPointColour, "ff00",
       0, R::None},
      {26, kDzialki,
       "Kolor punktów z jednym połączeniem lub bez nich w obszarze edytowanych działek",
       &C::LonePointColour, "ff0000", 0, R::None},
      {27, kDzialki, "Wielkość punktów w obszarze edytowanych działek", &C::EditedPointSize, "2", 0,
       R::None},
      {28, kDzialki, "Wielkość punktów", &C::PointSize, "1", 0, R::None},
      {29, kDzialki, "Promień kół dla punktów stabilizowanych", &C::StabilisedRadii,
       "0.5,0.4,0.4,0.3", 3, R::None},
      {30, kDzialki, "Promień kół dla przesłaniania końców połączeń", &C::MaskRadii,
       "0.5,0.5,0.5,0.5", 3, R::None},
      {31, kDzialki, "Promień kół dla punktów osnowy klasy I", &C::ControlRadius1, "3.5", 6, R::None},
      {32, kDzialki, "Promień kół dla punktów osnowy klasy II", &C::ControlRadius2, "2.5", 6,
       R::None},
      {33, kDzialki, "Promień kół dla punktów osnowy klasy III", &C::ControlRadius3, "1.5", 6,
       R::None},
      {34, kDzialki, "Promień kół dla punktów osnowy klasy pomiarowej", &C::ControlRadiusSurvey,
       "0.8", 6, R::None},
      {35, kDzialki, "Podkreślenie nazw punktów osnowy", &C::UnderlineControlNames, "1", 0, R::None},
      {36, kDzialki, "Zezwolenie na zmianę justyfikacji", &C::AllowJustificationChange, "0", 0,
       R::None},
      {37, kDzialki, "Domyślna justyfikacja", &C::DefaultJustification, "7", 0, R::Justification},
      {38, kDzialki, "Wysokość symboli osnowy", &C::ControlSymbolHeight, "1", 6, R::None},
      {39, kDzialki, "Współczynnik skalowania linii", &C::LineScale, "1", 6, R::None},
      {40, kDzialki, "Rodzaj linii dla działek", &C::ParcelLine, "GDE", 0, R::ParcelLine},
      {41, kDzialki, "Rodzaj linii dla konturów klasyfikacyjnych", &C::ContourLine, "GUZ", 0,
       R::ParcelLine},
      {42, kDzialki, "Rodzaj linii dla działek z dodatkowych baz", &C::ExtraParcelLine, "GDE", 0,
       R::ParcelLine},
      {43, kDzialki, "Kolor połączeń dla konturów klasyfikacyjnych", &C::ContourConnectionColour,
       "ff00", 0, R::None},
      {44, kDzialki, "Kolor numerów konturów klasyfikacyjnych", &C::ContourNumberColour, "ff00", 0,
       R::None},
      {45, kDzialki, "Kolor numerów punktów dla konturów klasyfikacyjnych", &C::ContourPointColour,
       "ff00", 0, R::None},
      {46, kDzialki, "Kolor punktów dla konturów klasyfikacyjnych", &C::ContourPointNumberColour,
       "ff00", 0, R::None},
      {47, kDzialki, "Kolor połączeń dla działek z dodatkowych baz", &C::ExtraConnectionColour, "0",
       0, R::None},
      {48, kDzialki, "Kolor numerów działek dla działek z dodatkowych baz",
       &C::ExtraParcelNumberColour, "0", 0, R::None},
      {49, kDzialki, "Kolor numerów punktów dla działek z dodatkowych baz", &C::ExtraPointColour,
       "0", 0, R::None},
      {50, kDzialki, "Kolor punktów dla działek z dodatkowych baz", &C::ExtraPointNumberColour, "0",
       0, R::None},
      {51, kDzialki, "Szrafurowanie tylko wybranych działek", &C::HatchChosenOnly, "1", 0, R::None},
      {52, kDzialki, "Pochylenie tekstów", &C::ItalicNumbers, "0", 0, R::None},
      {53, kDzialki, "Zmieniać kolor obiektów nowo dodanych lub zmienionych",
       &C::RecolourChangedObjects, "0", 0, R::None},
      {54, kDzialki, "Kolor obiektów nowo dodanych lub zmienionych", &C::ChangedObjectColour, "ff00",
       0, R::None},
      {55, kDzialki, "Filtrowanie odpowiedzi interfejsów zwrotnych dla obiektów",
       &C::FilterObjectAnswers, "0", 0, R::None},
      {56, kBatch, "Pokazuj działki sąsiednie", &C::ShowNeighbours, "1", 0, R::None},
      {57, kBatch, "Aktywacja TOLVIKY", &C::ActivateProgram, "1", 0, R::None},
      {58, kBatch, "Zaznaczaj wybrane działki", &C::MarkChosen, "0", 0, R::None},
      {59, kBatch, "Usuwaj zawartość mapy", &C::ClearMap, "0", 0, R::None},
      {60, kSiatka, "Kolor siatki podstawowej", &C::GridPrimaryColour, "0", 0, R::None},
      {61, kSiatka, "Kolor siatki dodatkowej", &C::GridSecondaryColour, "0", 0, R::None},
      {62, kSiatka, "Kolor krzyży", &C::GridCrossColour, "0", 0, R::None},
      {63, kSiatka, "Kolor godeł", &C::GridCodeColour, "0", 0, R::None},
      {64, kSiatka, "Rodzaj linii dla siatki podstawowej", &C::GridPrimaryLine, "1", 0, R::GridLine},
      {65, kSiatka, "Rodzaj linii dla siatki dodatkowej", &C::GridSecondaryLine, "1", 0, R::GridLine},
      {66, kSiatka, "Rodzaj linii dla krzyży", &C::GridCrossLine, "1", 0, R::GridLine},
      {67, kSiatka, "Wyświetlanie pogrubionej siatki podstawowej", &C::GridPrimaryThick, "0", 0,
       R::None},
      {68, kSiatka, "Wyświetlanie pogrubionej siatki dodatkowej", &C::GridSecondaryThick, "1", 0,
       R::None},
      {69, kSiatka, "Wyświetlanie pogrubionych krzyży", &C::GridCrossThick, "0", 0, R::None},
      {70, kSiatka, "Pochylenie godeł", &C::GridCodeItalic, "0", 0, R::None},
      {71, kSiatka, "Wysokość godeł", &C::GridCodeHeight, "10", 2, R::None},
      {72, kSiatka, "Justyfikacja godeł", &C::GridCodeJustification, "7", 0, R::Justification},
      {73, kSiatka, "Skala podstawowa", &C::GridPrimaryScale, "500", 2, R::None},
      {74, kSiatka, "Skala dodatkowa", &C::GridSecondaryScale, "2000", 2, R::None},
      {75, kSiatka, "Domyślna widoczność siatki podstawowej", &C::GridPrimaryVisible, "0", 0,
       R::None},
      {76, kSiatka, "Domyślna widoczność siatki dodatkowej", &C::GridSecondaryVisible, "0", 0,
       R::None},
      {77, kSiatka, "Domyślna widoczność krzyży", &C::GridCrossVisible, "0", 0, R::None},
      {78, kSiatka, "Domyślna widoczność godeł", &C::GridCodeVisible, "0", 0, R::None},
      {79, kRastry, "Wielkość cache'u", &C::RasterCacheSize, "5", 1, R::None},
      {80, kRastry, "Max rozmiar danych rastrów monochromatycznych", &C::MaxMonoRaster, "0", 0,
       R::None},
      {81, kRastry, "Max rozmiar danych rastrów 256 kolorów", &C::Max256Raster, "0", 0, R::None},
      {82, kRastry, "Max rozmiar danych rastrów 16M kolorów", &C::Max16MRaster, "0", 0, R::None},
      {83, kRastry, "Jakość kompresji rastrów 16M kolorów", &C::JpegQuality, "80", 0, R::None},
      {84, kRastry, "Priorytet dekompresji rastrów 16M kolorów", &C::JpegPriority, "0", 0, R::None},
      {85, kRastry, "Wygładzanie rastrów 16M kolorów", &C::JpegSmoothing, "1", 0, R::None},
      {86, kHalmera, "Kontrola KERGu", &C::KergCheck, "0", 0, R::None},
      {87, kHalmera, "Kontrola operatu", &C::OperatCheck, "0", 0, R::None},
      {88, kDzialki, "Symbol punktu przy zrzucie na warstwy", &C::PointSymbol, "GRO", 0, R::None},
      {89, kDzialki, "Symbol punktu stabilizowanego przy zrzucie na warstwy", &C::StabilisedSymbol,
       "GRT", 0, R::None},
      {90, kDzialki, "Symbol punktu osnowy klasy I przy zrzucie na warstwy", &C::Control1Symbol,
       "OSN1", 0, R::None},
      {91, kDzialki, "Symbol punktu osnowy klasy II przy zrzucie na warstwy", &C::Control2Symbol,
       "OSN2", 0, R::None},
      {92, kDzialki, "Symbol punktu osnowy klasy III przy zrzucie na warstwy", &C::Control3Symbol,
       "OSN3", 0, R::None},
      {93, kDzialki, "Symbol punktu osnowy pomiarowej przy zrzucie na warstwy",
       &C::ControlSurveySymbol, "OSNP", 0, R::None},
      {94, kSiatka, "Kolor siatki podstawowej dla wydruku", &C::PrintGridPrimaryColour, "0", 0,
       R::None},
      {95, kSiatka, "Kolor siatki dodatkowej dla wydruku", &C::PrintGridSecondaryColour, "0", 0,
       R::None},
      {96, kSiatka, "Kolor krzyży dla wydruku", &C::PrintGridCrossColour, "0", 0, R::None},
      {97, kSiatka, "Kolor godeł dla wydruku", &C::PrintGridCodeColour, "0", 0, R::None},
      {98, kSiatka, "Grubość siatki podstawowej przy wydruku", &C::PrintGridPrimaryWidth, "0", 2,
       R::None},
      {99, kSiatka, "Grubość siatki dodatkowej przy wydruku", &C::PrintGridSecondaryWidth, "0.5", 2,
       R::None},
      {100, kSiatka, "Grubość krzyży przy wydruku", &C::PrintGridCrossWidth, "0", 2, R::None},
      {101, kSiatka, "Grubość numerów godeł przy wydruku", &C::PrintGridCodeWidth, "0", 2, R::None},
      {102, kDzialki, "Kolor połączeń przy wydruku", &C::PrintConnectionColour, "0", 0, R::None},
      {103, kDzialki, "Kolor numerów działek przy wydruku", &C::PrintParcelNumberColour, "0", 0,
       R::None},
      {104, kDzialki, "Kolor numerów punktów przy wydruku", &C::PrintPointNumberColour, "0", 0, R::None},
      {105, kDzialki, "Kolor punktów przy wydruku", &C::PrintPointColour, "0", 0, R::None},
      {106, kDzialki, "Kolor połączeń dla konturów klasyfikacyjnych przy wydruku",
       &C::PrintContourConnectionColour, "ff00", 0, R::None},
      {107, kDzialki, "Kolor numerów konturów klasyfikacyjnych przy wydruku",
       &C::PrintContourNumberColour, "ff00", 0, R::None},
      {108, kDzialki, "Kolor numerów punktów dla konturów klasyfikacyjnych przy wydruku",
       &C::PrintContourPointColour, "ff00", 0, R::None},
      {109, kDzialki, "Kolor punktów dla konturów klasyfikacyjnych przy wydruku",
       &C::PrintContourPointNumberColour, "ff00", 0, R::None},
      {110, kDzialki, "Kolor połączeń dla działek z dodatkowych baz przy wydruku",
       &C::PrintExtraConnectionColour, "0", 0, R::None},
      {111, kDzialki, "Kolor numerów działek dla działek z dodatkowych baz przy wydruku",
       &C::PrintExtraParcelNumberColour, "0", 0, R::None},
      {112, kDzialki, "Kolor numerów punktów dla działek z dodatkowych baz przy wydruku",
       &C::PrintExtraPointColour, "0", 0, R::None},
      {113, kDzialki, "Kolor punktów dla działek z dodatkowych baz przy wydruku",
       &C::PrintExtraPointNumberColour, "0", 0, R::None},
      {114, kDzialki, "Grubość połączeń przy wydruku", &C::PrintConnectionWidth, "0", 2, R::None},
      {115, kDzialki, "Grubość numerów działek przy wydruku", &C::PrintParcelNumberWidth, "0", 2,
       R::None},
      {116, kDzialki, "Grubość punktów przy wydruku", &C::PrintPointWidth, "0.1", 2, R::None},
      {117, kDzialki, "Grubość numerów punktów przy wydruku", &C::PrintPointNumberWidth, "0", 2,
       R::None},
      {118, kDzialki, "Grubość połączeń dla konturów klasyfikacyjnych przy wydruku",
       &C::PrintContourConnectionWidth, "0", 2, R::None},
      {119, kDzialki, "Grubość numerów konturów klasyfikacyjnych przy wydruku",
       &C::PrintContourNumberWidth, "0", 2, R::None},
      {120, kDzialki, "Grubość punktów dla konturów klasyfikacyjnych przy wydruku",
       &C::PrintContourPointWidth, "0.1", 2, R::None},
      {121, kDzialki, "Grubość numerów punktów dla konturów klasyfikacyjnych przy wydruku",
       &C::PrintContourPointNumberWidth, "0", 2, R::None},
      {122, kDzialki, "Grubość połączeń dla działek z dodatkowych baz przy wydruku",
       &C::PrintExtraConnectionWidth, "0", 2, R::None},
      {123, kDzialki, "Grubość numerów działek dla działek z dodatkowych baz przy wydruku",
       &C::PrintExtraParcelNumberWidth, "0", 2, R::None},
      {124, kDzialki, "Grubość punktów dla działek z dodatkowych baz przy wydruku",
       &C::PrintExtraPointWidth, "0.1", 2, R::None},
      {125, kDzialki, "Grubość numerów punktów dla działek z dodatkowych baz przy wydruku",
       &C::PrintExtraPointNumberWidth, "0", 2, R::None},
      {126, kDzialki, "Dociąganie połączeń do punktów granicznych", &C::SnapToBoundaryPoints, "0", 0,
       R::None},
      {127, kDzialki, "Automatyczne dobieranie grubości numerów działek przy wydruku",
       &C::AutoParcelNumberWidth, "0", 0, R::None},
      {128, kDzialki, "Automatyczne dobieranie grubości numerów punktów przy wydruku",
       &C::AutoPointNumberWidth, "0", 0, R::None},
      {129, kDzialki, "Automatyczne dobieranie grubości numerów konturów klasyfikacyjnych przy wydruku",
       &C::AutoContourNumberWidth, "0", 0, R::None},
      {130, kDzialki,
       "Automatyczne dobieranie grubości numerów punktów konturów klasyfikacyjnych przy wydruku",
       &C::AutoContourPointNumberWidth, "0", 0, R::None},
      {131, kDzialki,
       "Automatyczne dobieranie grubości numerów działek z dodatkowych baz przy wydruku",
       &C::AutoExtraParcelNumberWidth, "0", 0, R::None},
      {132, kDzialki,
       "Automatyczne dobieranie grubości numerów punktów z dodatkowych baz przy wydruku",
       &C::AutoExtraPointNumberWidth, "0", 0, R::None},
      {133, kDzialki, "Warunek wyświetlania numerów działek", &C::ParcelNumberCondition, "0.000", 3,
       R::None},
      {134, kDzialki, "Warunek wyświetlania numerów punktów", &C::PointNumberCondition, "0.000", 3,
       R::None},
      {135, kDzialki, "Warunek wyświetlania punktów", &C::PointCondition, "0.000", 3, R::None},
      {136, kDzialki, "Warunek wyświetlania połączeń", &C::ConnectionCondition, "0.000", 3, R::None},
      {137, kDzialki, "Warunek wyświetlania numerów działek dla konturów klasyfikacyjnych",
       &C::ContourNumberCondition, "0.000", 3, R::None},
      {138, kDzialki, "Warunek wyświetlania numerów punktów dla konturów klasyfikacyjnych",
       &C::ContourPointNumberCondition, "0.000", 3, R::None},
      {139, kDzialki, "Warunek wyświetlania punktów dla konturów klasyfikacyjnych",
       &C::ContourPointCondition, "0.000", 3, R::None},
      {140, kDzialki, "Warunek wyświetlania połączeń dla konturów klasyfikacyjnych",
       &C::ContourConnectionCondition, "0.000", 3, R::None},
      {141, kDzialki, "Współczynniki dla numerów działek", &C::ParcelNumberFactors, kFourFactors, 3,
       R::None},
      {142, kDzialki, "Współczynniki dla numerów punktów", &C::PointNumberFactors, kFourFactors, 3,
       R::None},
      {143, kDzialki, "Współczynniki dla numerów działek dla konturów klasyfikacyjnych",
       &C::ContourNumberFactors, kFourFactors, 3, R::None},
      {144, kDzialki, "Współczynniki dla numerów punktów dla konturów klasyfikacyjnych",
       &C::ContourPointNumberFactors, kFourFactors, 3, R::None},
      {145, kDzialki, "Drukuj do pliku", &C::PrintToFile, "0", 0, R::None},
      {146, kDzialki, "Nazwa pliku", &C::PrintFileName, "", 0, R::None},
      {147, kDzialki, "Numeruj strony", &C::NumberPages, "1", 0, R::None},
      {148, kDzialki, "Tekst przed numerem strony", &C::PageNumberText, "Strona", 0, R::None},
      {149, kDzialki, "Lewy margines", &C::LeftMargin, "0", 0, R::None},
      {150, kDzialki, "Czcionka", &C::Font, kDefaultFont, 0, R::None},
  };
}

// The real a row's default text stands for.
double DefaultReal(const TConfigRow& Row) { return TextToRealDef(Row.DefaultText, 0); }

// Stores the library's own name of the line and not the text that was looked up, so a fallback
// line carries its real name, and WriteRow later writes that one. A null Line leaves Name as
// constructed.
TLineRef MakeLineRef(const TLine* Line, const TConfigLibraries& Libraries) {
  TLineRef ref;
  ref.Line = Line;
  if (Line != nullptr) ref.Name = Libraries.LineName(*Line);
  return ref;
}

// Tries the name first, then for ParcelLine rows the line GDE, then line number 1. A GridLine row
// with an unknown name goes straight to number 1. The default "1" of the grid rows is also looked
// up as a name first. When every lookup fails, the reference holds a null Line.
TLineRef ReadLine(const std::string& Name, TRowRule Rule, const TConfigLibraries& Libraries) {
  const TLine* line = Libraries.LineByName(Name);
  if (line == nullptr && Rule == TRowRule::ParcelLine)
    line = Libraries.LineByName(kParcelFallbackLine);
  // Also reached by a ParcelLine row when the library has no line named GDE.
  if (line == nullptr) line = Libraries.LineByNumber(kFallbackLineNumber);
  return MakeLineRef(line, Libraries);
}

// Reads one row: fetches the text, visits the member pointer so that the member's static type
// chooses the parser, and then applies the row's rule. A numeric rule is tested only in the
// branches of certain types: DxfLetters for int32, Decimals and Zone for uint8, Justification for
// int32 and int8. On a member of another type such a rule would have no effect.
void ReadRow(const platform::TIniFile& Ini, const TConfigRow& Row, TConfig& Config,
             const TConfigLibraries& Libraries) {
  // The default text stands in for an absent key. A key that is present but holds unusable text is
  // dealt with later, by the parsers that take a default.
  const std::string text = Ini.ReadString(Row.Section, Row.Key, Row.DefaultText);
  // Worked out for each row but used only by the integer and bool branches; for a default such as
  // "GDE" it is 0 and goes unused.
  const std::int32_t intDefault = TextToIntDef(Row.DefaultText, 0);
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(Config.*member)>;
        T& value = Config.*member;
        if constexpr (std::is_same_v<T, std::int32_t>) {
          value = TextToIntDef(text, intDefault);
          // A number outside 0 to 2 becomes 0 and is not moved to the nearest limit: 3 gives 0,
          // not 2.
          if (Row.Rule == TRowRule::DxfLetters && (value < 0 || value > 2)) value = 0;
          // The accepted range is 1 to 9; anything else becomes 7, which is also the default text
          // of both Justification rows.
          if (Row.Rule == TRowRule::Justification && (value < 1 || value > 9)) value = 7;
        } else if constexpr (std::is_same_v<T, std::uint8_t>) {
          // The low byte is taken before a rule is tested, so the rule sees the wrapped number: in
          // the Decimals row 258 becomes 2 and is accepted, while -1 becomes 255 and is then
          // lowered to 6.
          value = static_cast<std::uint8_t>(TextToIntDef(text, intDefault) & 0xff);
          // The limit of 6 also bounds DecimalFactor below to 1000000.
          if (Row.Rule == TRowRule::Decimals && value >= 7) value = 6;
          // Zones 0 to 5 are kept. A larger number becomes 0, whereas an absent key or a text that
          // is no integer gives the row's default of 1.
          if (Row.Rule == TRowRule::Zone && value >= 6) value = 0;
        } else if constexpr (std::is_same_v<T, std::int8_t>) {
          // The low byte is reinterpreted as signed: 255 becomes -1 and 200 becomes -56. Under the
          // Justification rule both are below 1 and end as 7.
          value = static_cast<std::int8_t>(static_cast<std::uint8_t>(TextToIntDef(text, intDefault) & 0xff));
          if (Row.Rule == TRowRule::Justification && (value < 1 || value > 9)) value = 7;
        } else if constexpr (std::is_same_v<T, bool>) {
          // Every nonzero integer counts as true. A text that is no integer takes the row's
          // default, so it reads as true in a row whose default is "1".
          value = TextToIntDef(text, intDefault) != 0;
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
          // TextToColour takes no default, so the row's default colour comes in only through
          // ReadString, when the key is absent.
          value = TextToColour(text);
        } else if constexpr (std::is_same_v<T, double>) {
          value = TextToRealDef(text, DefaultReal(Row));
        } else if constexpr (std::is_same_v<T, float>) {
          // Besides unreadable text, a number too large for a float also takes the row's default
          // here.
          value = TextToSingleDef(text, static_cast<float>(DefaultReal(Row)));
        } else if constexpr (std::is_same_v<T, TLineRef>) {
          value = ReadLine(text, Row.Rule, Libraries);
        } else if constexpr (std::is_same_v<T, TSymbolRef>) {
          // Reset first, so that a name the library does not know leaves a fresh reference and not
          // the symbol of an earlier read.
          value = TSymbolRef{};
          if (const TSymbol* symbol = Libraries.SymbolByName(text)) {
            value.Symbol = symbol;
            // As with lines, the name kept is the one the library gives, not the text from the
            // file.
            value.Name = Libraries.SymbolName(*symbol);
          }
        } else if constexpr (std::is_same_v<T, TFourReals>) {
          // The inner call parses the row's default text, and its four numbers are the fallbacks
          // of the outer one. With kFourFactors as default, "0.7,x,3,4" reads as 0.7, 1, 3, 4.
          value = ParseFourReals(text, ParseFourReals(Row.DefaultText, TFourReals{}));
        } else if constexpr (std::is_same_v<T, std::string>) {
          value = text;
        } else {
          // The last branch accepts TFontSpec alone, so a new member type in the table stops the
          // build here until it has a branch of its own.
          static_assert(std::is_same_v<T, TFontSpec>);
          value = TextToFont(text);
        }
      },
      Row.Member);
  // DecimalFactor has no row of its own; it is 10 to the power Decimals, so Decimals 2 takes it
  // from 1 over 10 to 100. It is worked out as soon as Decimals has been read, and code that
  // changes Decimals elsewhere has to work it out again.
  if (Row.Rule == TRowRule::Decimals) {
    Config.DecimalFactor = 1;
    for (int i = 0; i < Config.Decimals; ++i) Config.DecimalFactor *= 10;
  }
}

// The counterpart of ReadRow, with the same choice by member type; each text form written here has
// to be one that the matching branch there can parse. Rules are not applied on writing, so a value
// set out of range in memory goes to the file as it is and is corrected at the next read.
void WriteRow(platform::TIniFile& Ini, const TConfigRow& Row, const TConfig& Config) {
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(Config.*member)>;
        // Config is const here, so the type above is stripped of const as well as of the
        // reference; otherwise none of the type tests below would match.
        const T& value = Config.*member;
        if constexpr (std::is_same_v<T, std::int32_t>) {
          Ini.WriteString(Row.Section, Row.Key, std::to_string(value));
        } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int8_t>) {
          Ini.WriteString(Row.Section, Row.Key, std::to_string(static_cast<int>(value)));
        } else if constexpr (std::is_same_v<T, bool>) {
          Ini.WriteString(Row.Section, Row.Key, value ? "1" : "0");
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
          Ini.WriteString(Row.Section, Row.Key, ColourToText(value));
        } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
          // The row's decimals set the precision in the file only; the member keeps its full
          // value. A float is widened first so that both types share one conversion.
          Ini.WriteString(Row.Section, Row.Key, RealToStr(static_cast<double>(value), Row.Decimals));
        } else if constexpr (std::is_same_v<T, TLineRef> || std::is_same_v<T, TSymbolRef>) {
          // An empty reference writes nothing and leaves the key alone. The name of a symbol that
          // the library did not know at reading is therefore not overwritten with an empty text.
          if (!value.Empty()) Ini.WriteString(Row.Section, Row.Key, value.Name);
        } else if constexpr (std::is_same_v<T, TFourReals>) {
          // The row's decimals are not used here, since FourRealsToText fixes its own number of
          // places.
          Ini.WriteString(Row.Section, Row.Key, FourRealsToText(value));
        } else if constexpr (std::is_same_v<T, std::string>) {
          Ini.WriteString(Row.Section, Row.Key, value);
        } else {
          static_assert(std::is_same_v<T, TFontSpec>);
          Ini.WriteString(Row.Section, Row.Key, FontToText(value));
        }
      },
      Row.Member);
}

// The program-wide libraries.
class TProgramLibraries final : public TConfigLibraries {
 public:
  // Nothing is cached in this class: each lookup asks the global manager, so the result depends on
  // what the manager holds at that moment. The line and symbol libraries have to be filled before
  // ReadConfigRows runs, or names end in the fallbacks.
  const TLine* LineByName(std::string_view Name) const override {
    return LineManager().GetLineByName(Name);
  }
  const TLine* LineByNumber(std::uint16_t Number) const override {
    return LineManager().GetLine(Number);
  }
  std::string LineName(const TLine& Line) const override { return Line.Name; }
  const TSymbol* SymbolByName(std::string_view Name) const override {
    return SymbolManager().FindByName(Name);
  }
  std::string SymbolName(const TSymbol& Symbol) const override {
    return SymbolManager().GetSymbolName(&Symbol);
  }
};

// The key/value helpers of the print layouts.
bool ReadFlag(const platform::TIniFile& Ini, const char* Section, const char* Key, bool Default) {
  // The default is used twice: as text for an absent key, and as a number for a text that is no
  // integer. Any nonzero integer reads as true.
  return TextToIntDef(Ini.ReadString(Section, Key, Default ? "1" : "0"), Default ? 1 : 0) != 0;
}
// Here too the default covers both an absent key and a text that is no integer.
std::int32_t ReadInt(const platform::TIniFile& Ini, const char* Section, const char* Key, std::int32_t Default) {
  return TextToIntDef(Ini.ReadString(Section, Key, std::to_string(Default)), Default);
}
void WriteFlag(platform::TIniFile& Ini, const char* Section, const char* Key, bool Value) {
  Ini.WriteString(Section, Key, Value ? "1" : "0");
}
void WriteInt(platform::TIniFile& Ini, const char* Section, const char* Key, std::int32_t Value) {
  Ini.WriteString(Section, Key, std::to_string(Value));
}

// One layout's keys in their order, for reading and writing alike: Io is
// called with (key, field) pairs.
template <class Io>
void Keys(TInterPrnConfig& L, Io&& io) {
  // One line here makes a field both read and written, and the field's type decides the conversion
  // in the callers. A field without a line keeps its default on reading and never reaches the
  // file.
  io("Tytuł", L.Title);
  io("Całość", L.Whole);
  io("Numeruj strony", L.NumberPages);
  io("Tekst przed numerem strony", L.PageNumberText);
  io("Informacje na oddzielnych stronach", L.SeparatePages);
  io("Informacje oddzielaj pustą linią", L.SeparateByEmptyLine);
  io("Informacje oddzielaj linią", L.SeparateByLine);
  io("Lewy margines", L.LeftMargin);
  io("Nie dziel jednej informacji na dwie strony", L.KeepTogether);
}
// One overload stands for each layout type; the callers reach the right one through std::visit,
// which hands over the layout with its static type. A new layout type needs an overload too, or
// the visits do not compile.
template <class Io>
void Keys(TResPrnConfig& L, Io&& io) {
  io("Tytuł", L.Title);
  io("Numeruj strony", L.NumberPages);
  io("Tekst przed numerem strony", L.PageNumberText);
  io("Lewy margines", L.LeftMargin);
  io("Ilość kolumn", L.Columns);
  io("Czcionka", L.Font);
}
// Key texts such as "Tytuł" and "Obcinanie numerów" recur in several layouts without clashing,
// because each layout has a section to itself.
template <class Io>
void Keys(TCoordPrnConfig& L, Io&& io) {
  io("Tytuł", L.Title);
  io("Obcinanie numerów", L.CutNumbers);
  io("Współrzędne", L.Coordinates);
  io("Stabilizacja", L.Stabilisation);
  io("Cecha", L.Feature);
  io("Operat", L.Operat);
}
template <class Io>
void Keys(TAreaPrnConfig& L, Io&& io) {
  io("Tytuł", L.Title);
  io("Obcinanie numerów", L.CutNumbers);
  io("Suma", L.Sum);
  io("Operat", L.Operat);
}
// This layout has two operat fields, one for points and one for parcels, each under its own key,
// where the coordinate and area layouts have a single "Operat".
template <class Io>
void Keys(TLPPrnConfig& L, Io&& io) {
  io("Tytuł", L.Title);
  io("Obcinanie numerów", L.CutNumbers);
  io("Współrzędne", L.Coordinates);
  io("Stabilizacja", L.Stabilisation);
  io("Cecha", L.Feature);
  io("Operat dla punktów", L.PointOperat);
  io("Czołówki", L.Headings);
  io("Operat dla działek", L.ParcelOperat);
  io("Działki na oddzielnej stronie", L.ParcelsOnSeparatePage);
  io("Działki oddzielaj linią", L.SeparateByLine);
  io("Działki oddzielaj pustą linią", L.SeparateByEmptyLine);
  io("Nie dziel jednej działki na dwie strony", L.KeepTogether);
}

}  // namespace

// The table is built at the first call and is constant from then on, so pointers to its rows stay
// valid; WriteConfigRows collects such pointers.
const std::vector<TConfigRow>& ConfigRows() {
  static const std::vector<TConfigRow> rows = MakeRows();
  return rows;
}

// The object has no data of its own, so one shared instance serves all callers. ReadConfigRows
// takes the libraries as an argument and does not call this itself, which lets a caller pass other
// ones.
const TConfigLibraries& ProgramLibraries() {
  static const TProgramLibraries libraries;
  return libraries;
}

// Blanks and tabs are cut from the end only; what stands in front is left to TryStrToInt. Whenever
// that conversion fails, Default is returned and n is ignored.
std::int32_t TextToIntDef(std::string_view Text, std::int32_t Default) {
  std::int32_t n = 0;
  std::string_view t = Text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return TryStrToInt(t, n) ? n : Default;
}

// The text is hexadecimal without a prefix: "ff00" is 65280. Unlike the other parsers here, it has
// no default to fall back on.
std::uint32_t TextToColour(std::string_view Text) { return HexToInt(Text); }

std::string ColourToText(std::uint32_t Colour) {
  char buffer[16];
  // Pads to at least six upper-case digits, so a colour read from "ff" is written as 0000FF. A
  // value above FFFFFF takes up to eight digits, which the buffer holds together with the closing
  // zero.
  std::snprintf(buffer, sizeof buffer, "%06X", static_cast<unsigned>(Colour));
  return buffer;
}

double TextToRealDef(std::string_view Text, double Default) {
  double x = 0;
  std::string_view t = Text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // Infinity and NaN count as unreadable, so the result is finite whenever Default is.
  if (!TryStrToReal(t, x) || !std::isfinite(x)) return Default;
  return x;
}

float TextToSingleDef(std::string_view Text, float Default) {
  const double x = TextToRealDef(Text, Default);
  // The check has to come before the cast, since converting a double beyond the float range is
  // undefined. A float ends at about 3.4e38, so 1e39 gives Default. A number too small for a float
  // is not caught here and simply loses precision or becomes 0.
  if (std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max())) return Default;
  return static_cast<float>(x);
}

TFourReals ParseFourReals(std::string_view Text, const TFourReals& Defaults) {
  TStrList pieces;
  SplitText(Text, pieces, 4, false);
  TFourReals values = Defaults;
  // Each position falls back by itself to the default at the same index, so one unreadable number
  // does not discard the other three.
  for (std::int32_t i = 0; i < 4; ++i) values[i] = TextToSingleDef(pieces.Get(i), Defaults[i]);
  return values;
}

std::string FourRealsToText(const TFourReals& Values) {
  std::string text;
  for (std::size_t i = 0; i < Values.size(); ++i) {
    // The comma goes before each number but the first, so none trails at the end and the text
    // splits back into four pieces. With three places each, this is the form of kFourFactors.
    if (i > 0) text += ',';
    text += RealToStr(static_cast<double>(Values[i]), 3);
  }
  return text;
}

// StrToFontSpec fills the fields in place; a field it does not set keeps the default of TFontSpec.
TFontSpec TextToFont(std::string_view Text) {
  TFontSpec font;
  StrToFontSpec(Text, font.Name, font.Size, font.Charset, font.Bold, font.Italic);
  return font;
}

// The order of the five parts has to stay that of the arguments in TextToFont. The name is written
// without quotes, and commas separate the parts, so a name must not contain a comma itself.
std::string FontToText(const TFontSpec& Font) {
  return Font.Name + "," + std::to_string(Font.Size) + "," + std::to_string(Font.Charset) + "," +
         std::to_string(Font.Bold) + "," + std::to_string(Font.Italic);
}

// Every branch of ReadRow assigns its member, so whatever those members held before is replaced.
// Members without a row are left as they were, apart from DecimalFactor, which follows the
// Decimals row.
void ReadConfigRows(const platform::TIniFile& Ini, TConfig& Config, const TConfigLibraries& Libraries) {
  for (const TConfigRow& row : ConfigRows()) ReadRow(Ini, row, Config, Libraries);
}

// Writes all rows, each as a step of its own. Config is not changed, not even where Degrees
// differs from it.
void WriteConfigRows(platform::TIniFile& Ini, const TConfig& Config, bool Degrees) {
  const std::vector<TConfigRow>& rows = ConfigRows();
  // Row 1 is written after rows 2 and 3.
  std::vector<const TConfigRow*> order{&rows[1], &rows[2], &rows[0]};
  // The first three indexes are already placed, so the rest follows in table order and the rows go
  // out as 2, 3, 1, 4, 5 and so on. The initial list takes three rows for granted.
  for (std::size_t i = 3; i < rows.size(); ++i) order.push_back(&rows[i]);
  TWriteSteps steps;
  for (const TConfigRow* row : order) {
    // The step captures the loop variable by reference, so it is valid only during this turn of
    // the loop and must not be kept for a later call.
    steps.Run([&] {
      // Config.Degrees is not consulted for this row, so it can differ from the file until the
      // settings are read again.
      if (row->No == kDegreesRow) {
        Ini.WriteString(row->Section, row->Key, Degrees ? "1" : "0");
      } else {
        WriteRow(Ini, *row, Config);
      }
    });
  }
  // Has to stay behind the loop, when every row has been handed over; an early return above would
  // skip it.
  steps.Finish();
}

// The alternative that each element holds on entry decides which layout is read, and it is not
// changed here. The caller therefore has to pass an array that already holds the layout types in
// the order of kPrintLayoutSections.
void ReadPrintLayouts(const platform::TIniFile& Ini, std::array<TPrintLayout, 5>& Layouts) {
  for (std::size_t i = 0; i < Layouts.size(); ++i) {
    const char* section = kPrintLayoutSections[i];
    std::visit(
        [&](auto& layout) {
          using L = std::remove_reference_t<decltype(layout)>;
          // The reset is needed because each field's current value is passed below as its own
          // default. Without it, an absent key would keep the value of an earlier read and not
          // return to the layout's default.
          layout = L{};
          Keys(layout, [&](const char* key, auto& field) {
            using T = std::remove_reference_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>) {
              field = ReadFlag(Ini, section, key, field);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
              field = ReadInt(Ini, section, key, field);
            } else if constexpr (std::is_same_v<T, std::string>) {
              field = Ini.ReadString(section, key, field);
            } else {
              static_assert(std::is_same_v<T, TFontSpec>);
              // ReadString takes its default as text, so the default font is turned into text
              // first and parsed back when the key is absent. Both cases then go through the same
              // parser.
              field = TextToFont(Ini.ReadString(section, key, FontToText(field)));
            }
          });
        },
        Layouts[i]);
  }
}

void WritePrintLayouts(platform::TIniFile& Ini, const std::array<TPrintLayout, 5>& Layouts) {
  // One object collects the steps of all five layouts, so it is created outside the loop.
  TWriteSteps steps;
  for (std::size_t i = 0; i < Layouts.size(); ++i) {
    const char* section = kPrintLayoutSections[i];
    // Keys() walks a layout it may change; the copy keeps Layouts untouched.
    TPrintLayout copy = Layouts[i];
    std::visit(
        [&](auto& layout) {
          Keys(layout, [&](const char* key, auto& field) {
            using T = std::remove_reference_t<decltype(field)>;
            // The step refers to a field inside the copy, which ends with this turn of the outer
            // loop; the step therefore has to run within it.
            steps.Run([&] {
              if constexpr (std::is_same_v<T, bool>) {
                WriteFlag(Ini, section, key, field);
              } else if constexpr (std::is_same_v<T, std::int32_t>) {
                // The text forms of these branches have to stay readable for the branches of the
                // same types in ReadPrintLayouts: flags as 1 or 0, numbers in decimal, fonts in
                // five parts.
                WriteInt(Ini, section, key, field);
              } else if constexpr (std::is_same_v<T, std::string>) {
                Ini.WriteString(section, key, field);
              } else {
                static_assert(std::is_same_v<T, TFontSpec>);
                Ini.WriteString(section, key, FontToText(field));
              }
            });
          });
        },
        copy);
  }
  // Called once, after the last key of the last layout, and not after each section.
  steps.Finish();
}

// Entries come in the order in which ReadSection lists the keys. Keys without a value or without a
// file are left out, so an entry's index need not be the position of its key in the section.
std::vector<TUserMenuEntry> ReadUserMenuEntries(const platform::TIniFile& Ini, std::string_view Section) {
  std::vector<TUserMenuEntry> entries;
  for (const std::string& key : Ini.ReadSection(Section)) {
    const std::string value = Ini.ReadString(Section, key, "");
    // An empty value has neither a name nor a file, so it is dropped before it is split.
    if (value.empty()) continue;
    TStrList pieces;
    SplitText(value, pieces, 2, false);
    // "Nazwa, plik.mnu" names the file "plik.mnu": blanks around a piece
    // belong to neither (the settings writer would drop a trailing one).
    const std::string file(TrimBlanks(pieces.Get(1)));
    // Only the file is required. An entry whose name is blank is kept with an empty name: ",
    // a.mnu" gives the file "a.mnu" and no name.
    if (file.empty()) continue;
    // The entry gets strings of its own, because the pieces are gone at the end of this turn. The
    // key is kept beside the name and file so that the caller can tell which setting the entry
    // came from.
    entries.push_back({key, std::string(TrimBlanks(pieces.Get(0))), file});
  }
  return entries;
}
