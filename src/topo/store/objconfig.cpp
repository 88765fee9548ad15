/*
 * Turns configuration text files into grid rows and back, for five line layouts. Load fills Lines,
 * ParseLines shows them in the grid, and Save with a grid runs FormatLines to rebuild them before
 * it replaces the file. Two layouts show the lines of one object code at a time and keep those of
 * other codes when formatting. One of these two stores numbers but shows texts, which it looks up
 * in the Lines of two other configurations, so those must be loaded before it parses or formats.
 */
#include "topo/store/objconfig.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/filenames.h"
#include "foundation/text/textsplit.h"
#include "foundation/text/textutil.h"
#include "controls/edits/kbedit.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"
#include "topo/store/dictlines.h"

namespace {

constexpr char kConfigCannotCreate[] = "Nie można utworzyć pliku: ";

// The number of a field, Default when it is not one.
std::int32_t ConfigNumber(std::string_view Field, std::int32_t Default) {
  // Failure is told by the flag and not by the value, so a stored 0 stays 0 and only unreadable
  // text gives Default.
  bool error = false;
  const std::int32_t value = ConfigFieldToInt(TrimBlanks(Field), error);
  return error ? Default : value;
}

template <std::size_t N>
std::string PickText(const std::array<const char*, N>& List, std::int32_t Index) {
  // An index outside the list gives an empty text: of the 4 volume kinds, 2 gives
  // "powierzchnia*pole2", while 4 and -1 give "". Callers pass -1 as the default for an unreadable
  // field to end up here.
  return Index >= 0 && static_cast<std::size_t>(Index) < N ? List[static_cast<std::size_t>(Index)] : "";
}

template <std::size_t N>
std::int32_t PickIndex(const std::array<const char*, N>& List, std::string_view Text) {
  // The comparison is exact, letter case included. Text not in the list gives -1, which goes into
  // the file as it is and is shown as an empty cell when read back.
  for (std::size_t i = 0; i < N; ++i)
    if (Text == List[i]) return static_cast<std::int32_t>(i);
  return -1;
}

std::string ConfigQuoted(std::string_view Text) { return "\"" + std::string(Text) + "\""; }

bool IsBlankConfigLine(std::string_view Line) { return TrimBlanks(Line).empty(); }

// Whether a line's first field names Code (ASCII letter case ignored).
bool IsLineOf(std::string_view Line, std::string_view Code) {
  // A blank line belongs to no code, so ReplaceCodeLines keeps it.
  if (IsBlankConfigLine(Line)) return false;
  return platform::SameText(SplitConfigLine(Line, 1)[0], Code);
}

// A "baza.cnf" line as number, token and rest; false when one is missing.
bool SplitLayerLine(std::string_view Line, std::int32_t& Number, std::string& Token, std::string& Rest) {
  std::string_view s = TrimBlanks(Line);
  // Cuts the next word off the front of s and leaves the trimmed remainder there. "12 abc Opis
  // warstwy" gives "12", then "abc", and "Opis warstwy" stays as the rest. Without a blank the
  // search answers npos, and min turns that into the whole length.
  auto word = [&s]() {
    const std::size_t end = std::min(s.find_first_of(" \t"), s.size());
    std::string_view w = s.substr(0, end);
    s = TrimBlanks(s.substr(end));
    return w;
  };
  bool error = false;
  Number = ConfigFieldToInt(word(), error);
  Token = word();
  Rest = s;
  // The outputs are filled even when the answer is false, so a caller must test it before using
  // them.
  return !error && !Token.empty() && !Rest.empty();
}

// ParseLines and LayerTexts of TLayersConfig both build the text here, which lets TLAttrConfig
// find a layer by exact comparison with what the user was shown.
std::string ShownLayerText(std::string_view Token, std::string_view Rest) {
  return platform::UpperCase(Token) + "  " + std::string(Rest);
}

// Removes the lines of Code and puts Made in their place at the beginning.
void ReplaceCodeLines(std::vector<std::string>& Lines, std::string_view Code, std::vector<std::string> Made) {
  // Lines of other codes keep their order. With Made empty this simply deletes the lines of Code.
  std::erase_if(Lines, [&](const std::string& line) { return IsLineOf(line, Code); });
  Lines.insert(Lines.begin(), std::make_move_iterator(Made.begin()), std::make_move_iterator(Made.end()));
}

// Row count 2 means the titles and one data row; of that row only column 0 is looked at.
bool OnlyEmptyConfigRow(platform::TStringGrid& Grid) { return Grid.RowCount() == 2 && Grid.Cells(0, 1).empty(); }

// Adds no quotes of its own: the caller quotes text fields first, so that a comma inside one does
// not split it on reading.
std::string JoinConfigFields(const std::vector<std::string>& Fields) {
  std::string line;
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    if (i > 0) line += ',';
    line += Fields[i];
  }
  return line;
}

// Parsing set for the lifetime of the guard.
struct TConfigParsingFlag {
  // The destructor clears the flag even when parsing throws. It sets false rather than the former
  // value, so guards on one flag must not be nested.
  explicit TConfigParsingFlag(bool& Flag) : flag(Flag) { flag = true; }
  ~TConfigParsingFlag() { flag = false; }
  bool& flag;
};

}  // namespace

// Callers index the fields up to MinCount - 1 without a check and rely on the padding for short
// lines.
std::vector<std::string> SplitConfigLine(std::string_view Line, std::int32_t MinCount) {
  std::vector<std::string> fields;
  SplitToStrings(Line, fields, '"', MinCount);
  return fields;
}

TObjectConfig::TObjectConfig(std::string Directory, std::string FileName)
    : Directory_(std::move(Directory)), FileName_(std::move(FileName)) {}

std::string TObjectConfig::Path() const { return Directory_ + FileName_; }

void TObjectConfig::LoadFrom(const std::string& FilePath) {
  Lines.clear();
  TTextFile file(FilePath);
  try {
    FileOpener().ResetText(file);
    std::string line;
    while (file.ReadLn(line)) Lines.push_back(line);
    file.Close();
  } catch (const EInOutError&) {
    // Lines read before the failure are dropped too, so a file read halfway is never shown as if
    // it were complete.
    Lines.clear();
  }
  while (!Lines.empty() && IsBlankConfigLine(Lines.back())) Lines.pop_back();
}

void TObjectConfig::Load() { LoadFrom(Path()); }

// Without a grid the Lines are written as they stand. The whole content is built in memory before
// the file is replaced.
void TObjectConfig::Save(platform::TStringGrid* Grid, std::string_view Code) {
  if (Grid != nullptr) FormatLines(*Grid, Code);
  std::string bytes;
  for (const std::string& line : Lines) bytes += platform::Utf8ToCp1250(line) + "\r\n";
  const std::string path = Path();
  if (!FileOpener().ReplaceFile(path, bytes, "tv_"))
    throw ETvError(kConfigCannotCreate + StripAccountMark(path));
}

// Works on a temporary copy: the file at Path() changes only with a later Save.
bool TObjectConfig::EditSourceFile(platform::TStringGrid& Grid, std::string_view Code) {
  std::string temp;
  if (!CreateTempFile("tv_", ".tmp", temp)) throw ETvError(std::string(kConfigCannotCreate) + "tv_*.tmp");
  // Declared before anything that can throw or return, so each way out deletes the file. The
  // editor is created later and is therefore destroyed first.
  struct TRemove {
    const std::string& name;
    ~TRemove() { FileOpener().DeleteFile(name); }
  } remove{temp};
  // This rebuilds Lines from the grid even if the editor is then cancelled; the grid itself stays
  // untouched in that case.
  FormatLines(Grid, Code);
  std::string bytes;
  for (const std::string& line : Lines) bytes += platform::Utf8ToCp1250(line) + "\r\n";
  if (!FileOpener().ReplaceFile(temp, bytes, "tv_")) throw ETvError(kConfigCannotCreate + temp);
  auto editor = TkbeditForm::EditFile(temp, true, 0);
  if (editor->ShowModal() != platform::mrOk) return false;
  ResetGrid(Grid);
  LoadFrom(temp);
  ParseLines(Grid, Code);
  return true;
}

void TObjectConfig::ResetGrid(platform::TStringGrid& Grid) {
  Grid.SetRowCount(2);
  for (int c = 0; c < Grid.ColCount(); ++c) Grid.SetCells(c, 1, "");
}

void TObjectConfig::SetRow(platform::TStringGrid& Grid, int Row, const std::vector<std::string>& Cells) {
  // Only grows the grid; each ParseLines sets the final row count itself once it knows how many
  // rows it filled.
  if (Grid.RowCount() <= Row) Grid.SetRowCount(Row + 1);
  // Columns beyond Cells are emptied, so nothing of an earlier row content remains, and a short
  // list is enough for the default rows.
  for (int c = 0; c < Grid.ColCount(); ++c)
    Grid.SetCells(c, Row, static_cast<std::size_t>(c) < Cells.size() ? Cells[static_cast<std::size_t>(c)] : "");
}

// --- OPISY.TXT ---------------------------------------------------------------

void TDescrConfig::ParseLines(platform::TStringGrid& Grid, std::string_view) {
  TConfigParsingFlag parsing(Parsing);
  int row = 0;
  for (const std::string& line : Lines) {
    if (IsBlankConfigLine(line)) continue;
    const std::vector<std::string> f = SplitConfigLine(line, 12);
    SetRow(Grid, ++row,
           {f[0], std::to_string(ConfigNumber(f[1], 0)), f[2], f[3], PickText(kVolumeKindTexts, ConfigNumber(f[6], -1)),
            std::to_string(ConfigNumber(f[7], 0)), PickText(kFieldTypeTexts, ConfigNumber(f[8], -1)), f[9], f[10], f[11]});
  }
  // With no lines the grid still gets one data row to fill in, holding the defaults; "brak" is
  // index 0 in both pick lists.
  if (row == 0) SetRow(Grid, ++row, {"", "0", "", "", "brak", "1", "brak"});
  // Cuts off rows left from a longer content shown before; the 1 added is the title row.
  Grid.SetRowCount(row + 1);
}

void TDescrConfig::FormatLines(platform::TStringGrid& Grid, std::string_view) {
  Lines.clear();
  for (int r = 1; r < Grid.RowCount(); ++r) {
    auto c = [&](int col) { return Grid.Cells(col, r); };
    // Fields 4 and 5 have no grid column and are written as 0, so columns 4 to 6 go to fields 6 to
    // 8. A volume kind of "powierzchnia*pole2" is stored as 2.
    Lines.push_back(JoinConfigFields({ConfigQuoted(c(0)), c(1), ConfigQuoted(c(2)), ConfigQuoted(c(3)), "0", "0",
                                std::to_string(PickIndex(kVolumeKindTexts, c(4))), c(5),
                                std::to_string(PickIndex(kFieldTypeTexts, c(6))), ConfigQuoted(c(7)), ConfigQuoted(c(8)),
                                ConfigQuoted(c(9))}));
  }
}

// --- PLIKI.TXT ---------------------------------------------------------------

TInterfConfig::TInterfConfig(std::string Directory, std::string ObjectsConfig, std::string FileName)
    : TObjectConfig(std::move(Directory), std::move(FileName)), objectsConfig_(std::move(ObjectsConfig)) {}

// Load and Save ask for the path through this override, so both use the interface directory.
std::string TInterfConfig::Path() const { return InterfaceDirectory(Directory_, objectsConfig_) + FileName_; }

void TInterfConfig::ParseLines(platform::TStringGrid& Grid, std::string_view) {
  TConfigParsingFlag parsing(Parsing);
  int row = 0;
  for (const std::string& line : Lines) {
    if (IsBlankConfigLine(line)) continue;
    const std::vector<std::string> f = SplitConfigLine(line, 9);
    // Fields 4 and 5 read as "tak" for any number but 0, and also when unreadable, as the default
    // is 1. Fields 6 to 8 share one cell: Arial, 10 and 238 show as "Arial,10,238".
    SetRow(Grid, ++row,
           {f[0], f[1], PickText(kInterfaceTypeTexts, ConfigNumber(f[2], -1)), ConfigNumber(f[4], 1) != 0 ? "tak" : "nie",
            ConfigNumber(f[5], 1) != 0 ? "tak" : "nie", f[6] + "," + f[7] + "," + f[8]});
  }
  if (row == 0) SetRow(Grid, ++row, {"", "", kInterfaceTypeTexts[0], "tak", "tak"});
  Grid.SetRowCount(row + 1);
}

void TInterfConfig::FormatLines(platform::TStringGrid& Grid, std::string_view) {
  Lines.clear();
  for (int r = 1; r < Grid.RowCount(); ++r) {
    auto flag = [&](int col) { return Grid.Cells(col, r) == "tak" ? "1" : "0"; };
    // The font cell is written without quotes on purpose: its own commas make it fields 6 to 8
    // again. Field 3 has no column and is written as 0.
    Lines.push_back(JoinConfigFields({ConfigQuoted(Grid.Cells(0, r)), ConfigQuoted(Grid.Cells(1, r)),
                                std::to_string(PickIndex(kInterfaceTypeTexts, Grid.Cells(2, r))), "0", flag(3),
                                flag(4), Grid.Cells(5, r)}));
  }
}

// --- baza.cnf ----------------------------------------------------------------

void TLayersConfig::ParseLines(platform::TStringGrid& Grid, std::string_view) {
  TConfigParsingFlag parsing(Parsing);
  int row = 0;
  for (const std::string& line : Lines) {
    std::int32_t number = 0;
    std::string token, rest;
    // A line without a number, token or description takes no grid row, as the row counter rises
    // only for lines shown.
    if (!SplitLayerLine(line, number, token, rest)) continue;
    SetRow(Grid, ++row, {std::to_string(number), ShownLayerText(token, rest)});
  }
  if (row == 0) SetRow(Grid, ++row, {"1"});
  Grid.SetRowCount(row + 1);
}

void TLayersConfig::FormatLines(platform::TStringGrid& Grid, std::string_view) {
  Lines.clear();
  if (OnlyEmptyConfigRow(Grid)) return;
  for (int r = 1; r < Grid.RowCount(); ++r) Lines.push_back(Grid.Cells(0, r) + " " + Grid.Cells(1, r));
}

// Reads Lines and not the grid, so changes made in a grid appear here only after FormatLines.
std::vector<std::pair<std::string, std::int32_t>> TLayersConfig::LayerTexts() const {
  std::vector<std::pair<std::string, std::int32_t>> texts;
  for (const std::string& line : Lines) {
    std::int32_t number = 0;
    std::string token, rest;
    if (SplitLayerLine(line, number, token, rest)) texts.emplace_back(ShownLayerText(token, rest), number);
  }
  return texts;
}

// --- KODATR.TXT --------------------------------------------------------------

void TAttrConfig::ParseLines(platform::TStringGrid& Grid, std::string_view Code) {
  TConfigParsingFlag parsing(Parsing);
  int row = 0;
  for (const std::string& line : Lines) {
    if (!IsLineOf(line, Code)) continue;
    const std::vector<std::string> f = SplitConfigLine(line, 6);
    SetRow(Grid, ++row, {std::to_string(ConfigNumber(f[1], 1)), f[2], f[3], std::to_string(ConfigNumber(f[4], 0)),
                         PickText(kLabelTypeTexts, ConfigNumber(f[5], -1))});
  }
  if (row == 0) SetRow(Grid, ++row, {"1", "", "", "0", kLabelTypeTexts[0]});
  Grid.SetRowCount(row + 1);
}

void TAttrConfig::FormatLines(platform::TStringGrid& Grid, std::string_view Code) {
  std::vector<std::string> made;
  // A single row with an empty label number leaves made empty, and the replacement below then
  // removes the code's lines.
  if (!OnlyEmptyConfigRow(Grid)) {
    // The code is written in upper case, yet old lines in any letter case are replaced, because
    // IsLineOf ignores case.
    const std::string code = ConfigQuoted(platform::UpperCase(Code));
    for (int r = 1; r < Grid.RowCount(); ++r)
      made.push_back(JoinConfigFields({code, Grid.Cells(0, r), ConfigQuoted(Grid.Cells(1, r)), ConfigQuoted(Grid.Cells(2, r)),
                                 Grid.Cells(3, r), std::to_string(PickIndex(kLabelTypeTexts, Grid.Cells(4, r)))}));
  }
  ReplaceCodeLines(Lines, Code, std::move(made));
}

std::vector<std::pair<std::string, std::int32_t>> TAttrConfig::LabelCodes(std::string_view Code) const {
  std::vector<std::pair<std::string, std::int32_t>> codes;
  for (const std::string& line : Lines) {
    if (!IsLineOf(line, Code)) continue;
    const std::vector<std::string> f = SplitConfigLine(line, 3);
    codes.emplace_back(f[2], ConfigNumber(f[1], 1));
  }
  return codes;
}

// --- KODPOCZ.TXT -------------------------------------------------------------

TLAttrConfig::TLAttrConfig(std::string Directory, TAttrConfig& Attr, TLayersConfig& Layers, std::string FileName)
    : TObjectConfig(std::move(Directory), std::move(FileName)), attr_(Attr), layers_(Layers) {}

void TLAttrConfig::ParseLines(platform::TStringGrid& Grid, std::string_view Code) {
  TConfigParsingFlag parsing(Parsing);
  // Both lists are taken once per call from the Lines of the other configurations, as those stand
  // now.
  const auto layers = layers_.LayerTexts();
  const auto labels = attr_.LabelCodes(Code);
  int row = 0;
  for (const std::string& line : Lines) {
    if (!IsLineOf(line, Code)) continue;
    const std::vector<std::string> f = SplitConfigLine(line, 3);
    const std::int32_t layer = ConfigNumber(f[1], 0);
    std::string layerText;
    // The first layer with the number wins; an unknown number leaves the text empty.
    for (const auto& [text, number] : layers)
      if (number == layer) {
        layerText = text;
        break;
      }
    std::vector<std::string> codes;
    // Label numbers run from field 3 to the end of the line, however many there are. With labels
    // NR = 1 and OP = 2, a line ending in 1,2 shows "NR,OP"; unreadable or unknown numbers are
    // left out.
    for (std::size_t i = 3; i < f.size(); ++i) {
      bool error = false;
      const std::int32_t n = ConfigFieldToInt(TrimBlanks(f[i]), error);
      if (error) continue;
      for (const auto& [label, number] : labels)
        if (number == n) {
          codes.push_back(label);
          break;
        }
    }
    SetRow(Grid, ++row, {layerText, std::to_string(ConfigNumber(f[2], 0)), JoinConfigFields(codes)});
  }
  if (row == 0) SetRow(Grid, ++row, {"", "0"});
  Grid.SetRowCount(row + 1);
}

void TLAttrConfig::FormatLines(platform::TStringGrid& Grid, std::string_view Code) {
  const auto layers = layers_.LayerTexts();
  const auto labels = attr_.LabelCodes(Code);
  const std::string code = ConfigQuoted(platform::UpperCase(Code));
  std::vector<std::string> made;
  for (int r = 1; r < Grid.RowCount(); ++r) {
    const auto layer = std::find_if(layers.begin(), layers.end(),
                                    [&](const auto& entry) { return entry.first == Grid.Cells(0, r); });
    // A row whose layer text is not known gives no line. This also covers the default row, since a
    // layer text is never empty.
    if (layer == layers.end()) continue;
    std::vector<std::string> fields{code, std::to_string(layer->second), Grid.Cells(1, r)};
    for (const std::string& piece : SplitConfigLine(Grid.Cells(2, r), 0)) {
      // Names typed by hand may have blanks around them and differ in letter case; both are
      // ignored, and a name that matches no label is dropped.
      const std::string_view name = TrimBlanks(piece);
      const auto label = std::find_if(labels.begin(), labels.end(),
                                      [&](const auto& entry) { return platform::SameText(entry.first, name); });
      if (label != labels.end()) fields.push_back(std::to_string(label->second));
    }
    made.push_back(JoinConfigFields(fields));
  }
  ReplaceCodeLines(Lines, Code, std::move(made));
}
