// The objects configuration family: one editable copy of one of the five
// files that describe a catalogue's objects ("OPISY.TXT", "PLIKI.TXT",
// "baza.cnf", "KODATR.TXT", "KODPOCZ.TXT"), loaded into lines, shown in a
// grid and written back. The grid's row 0 holds the titles, data rows begin
// at 1; pick-list columns show the texts below and the files hold their
// indexes.
//
// GUI thread only. A configuration owns its lines; it does not own the grid
// it is handed, nor (TLAttrConfig) the two configurations it translates
// through, which must outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TStringGrid;
}

// The pick lists of the configuration grids, by the number stored.
inline constexpr std::array<const char*, 4> kVolumeKindTexts = {
    "brak", "powierzchnia*pole1", "powierzchnia*pole2", "powierzchnia*pole3"};
inline constexpr std::array<const char*, 7> kFieldTypeTexts = {
    "brak", "jedna liczba", "dwie liczby", "trzy liczby", "dwie liczby i tekst (5 znaków)",
    "liczba i tekst (11 znaków)", "tekst (17 znaków)"};
inline constexpr std::array<const char*, 7> kInterfaceTypeTexts = {
    "0 - pytający 1", "1 - zaznaczający", "2 - modyfikujący", "3 - pytający 2",
    "4 - numerujący", "5 - szrafurujący", "6 - informacyjny"};
inline constexpr std::array<const char*, 6> kLabelTypeTexts = {
    "dowolny tekst", "liczba rzeczywista", "liczba całkowita", "symbol",
    "symbol o nazwie zgodnej z etykietą", "symbol zbudowany z elementów na warstwie"};

class TObjectConfig {
 public:
  // Directory: the catalogue directory with its trailing separator (it may
  // carry the file opener's account mark); FileName: the file in it.
  TObjectConfig(std::string Directory, std::string FileName);
  virtual ~TObjectConfig() = default;
  TObjectConfig(const TObjectConfig&) = delete;
  TObjectConfig& operator=(const TObjectConfig&) = delete;

  // The file's lines (blank trailing lines left out); none when the file
  // cannot be opened or read.
  virtual void Load();
  // With a grid, FormatLines first; then the file is replaced by the lines,
  // each followed by CR LF. ETvError "Nie można utworzyć pliku: " + path
  // when it cannot be written (the old file then stays as it was).
  virtual void Save(platform::TStringGrid* Grid, std::string_view Code);
  // Lines into the grid's data rows (Parsing set meanwhile), and the grid's
  // data rows into the lines. Code: the object code a TAttrConfig or
  // TLAttrConfig shows; the others ignore it.
  virtual void ParseLines(platform::TStringGrid& Grid, std::string_view Code) = 0;
  virtual void FormatLines(platform::TStringGrid& Grid, std::string_view Code) = 0;
  // The grid's lines in a temporary file ("tv_" ... ".tmp") opened in the
  // text editor; closed with OK, the edited file is loaded and parsed into
  // the grid (one data row first) and the answer is true. The temporary
  // file is deleted in every case.
  bool EditSourceFile(platform::TStringGrid& Grid, std::string_view Code);

  // The path of the file.
  virtual std::string Path() const;

  std::vector<std::string> Lines;
  // Set while ParseLines runs, so that the window ignores the grid's change events.
  bool Parsing = false;

 protected:
  // The lines of the file at Path.
  void LoadFrom(const std::string& Path);
  // Grid to one data row (row count 2) with its cells emptied.
  static void ResetGrid(platform::TStringGrid& Grid);
  // Sets the cells of data row Row (1-based), growing the grid as needed.
  static void SetRow(platform::TStringGrid& Grid, int Row, const std::vector<std::string>& Cells);

  std::string Directory_;
  std::string FileName_;
};

// "OPISY.TXT": c0 code, c1 kind flags, c2 description, c3 base type, c4
// volume kind (text), c5 rights, c6 field type (text), c7 to c9 value names.
class TDescrConfig : public TObjectConfig {
 public:
  using TObjectConfig::TObjectConfig;
  void ParseLines(platform::TStringGrid& Grid, std::string_view Code) override;
  void FormatLines(platform::TStringGrid& Grid, std::string_view Code) override;
};

// "PLIKI.TXT" in the objects interface directory: c0 code, c1 program, c2
// type (text), c3 full identifier ("tak"/"nie"), c4 modal, c5 font
// ("name,size,charset").
class TInterfConfig : public TObjectConfig {
 public:
  // ObjectsConfig: the catalogue's "ObjInterfKonf" (empty: the catalogue
  // directory holds the file).
  TInterfConfig(std::string Directory, std::string ObjectsConfig, std::string FileName);
  std::string Path() const override;
  void ParseLines(platform::TStringGrid& Grid, std::string_view Code) override;
  void FormatLines(platform::TStringGrid& Grid, std::string_view Code) override;

 private:
  std::string objectsConfig_;
};

// "baza.cnf": c0 layer number, c1 the upper-cased file-name token, two
// blanks and the description.
class TLayersConfig : public TObjectConfig {
 public:
  using TObjectConfig::TObjectConfig;
  void ParseLines(platform::TStringGrid& Grid, std::string_view Code) override;
  void FormatLines(platform::TStringGrid& Grid, std::string_view Code) override;
  // The shown layer texts of the lines with their numbers, in line order.
  std::vector<std::pair<std::string, std::int32_t>> LayerTexts() const;
};

// "KODATR.TXT", the lines of one code: c0 label number, c1 label code, c2
// description, c3 priority, c4 label type (text).
class TAttrConfig : public TObjectConfig {
 public:
  using TObjectConfig::TObjectConfig;
  void ParseLines(platform::TStringGrid& Grid, std::string_view Code) override;
  void FormatLines(platform::TStringGrid& Grid, std::string_view Code) override;
  // The label codes of Code's lines with their numbers, in line order.
  std::vector<std::pair<std::string, std::int32_t>> LabelCodes(std::string_view Code) const;
};

// "KODPOCZ.TXT", the lines of one code: c0 layer (its shown text in the
// layers configuration), c1 sublayer, c2 label codes joined by commas.
class TLAttrConfig : public TObjectConfig {
 public:
  TLAttrConfig(std::string Directory, TAttrConfig& Attr, TLayersConfig& Layers, std::string FileName);
  void ParseLines(platform::TStringGrid& Grid, std::string_view Code) override;
  void FormatLines(platform::TStringGrid& Grid, std::string_view Code) override;
  // The configurations it translates through.
  TAttrConfig& Attr() const { return attr_; }
  TLayersConfig& Layers() const { return layers_; }

 private:
  TAttrConfig& attr_;
  TLayersConfig& layers_;
};

// The fields of a configuration line, split at commas with double quotes
// protecting text (and removed), padded to MinCount.
std::vector<std::string> SplitConfigLine(std::string_view Line, std::int32_t MinCount);
