#include "view/sheets/sections.h"

#include <algorithm>
#include <cmath>

#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "foundation/text/tokenizer.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/forms/dialogs.h"
#include "view/sheets/godlo.h"
#include "view/core/tvview.h"

namespace {

const char* const kCannotOpenText = "Nie można otworzyć pliku z definicją układu lokalnego";
const char* const kFileErrorText = "Błąd w pliku z definicjią układu lokalnego";

// A division factor above this can never be met by a file within the size
// limit (it needs its square of names).
constexpr std::int64_t kMaxFactor = 4096;
// Grid crosses: spacing and arm length per unit of the scale denominator.
constexpr double kCrossSpacingPerScale = 0.1;
constexpr double kCrossArmPerScale = 0.005;
// The state grid has crosses only at this scale and finer.
constexpr double kMaxCrossScale = 10000;
// The state grid's answer for a scale it does not have: 1:500.
constexpr std::int32_t kDefaultGodloScale = 0;

// The lines of the file's text (NextLine).
class TLineReader {
public:
  explicit TLineReader(std::string_view Text) : rest_(Text) {}

  bool Next(std::string_view& Line) { return NextLine(rest_, Line); }

  // The next line that holds more than blanks and tabs.
  bool NextNonBlank(std::string_view& Line) {
    while (Next(Line))
      if (Line.find_first_not_of(" \t") != std::string_view::npos) return true;
    return false;
  }

private:
  std::string_view rest_;
};

bool Positive(double X) { return std::isfinite(X) && X > 0; }

bool NameFits(const std::string& Name) { return platform::Cp1250Length(Name) <= kMaxLocalSheetName; }

// A prefix or suffix line: cut before its first "&" (a comment), trimmed,
// each "_" a blank.
std::string Affix(std::string_view Line) {
  Line = Line.substr(0, Line.find('&'));
  while (!Line.empty() && static_cast<unsigned char>(Line.front()) <= ' ') Line.remove_prefix(1);
  while (!Line.empty() && static_cast<unsigned char>(Line.back()) <= ' ') Line.remove_suffix(1);
  std::string affix(Line);
  std::replace(affix.begin(), affix.end(), '_', ' ');
  return affix;
}

// The factors of a chain token "/5/2": runs of decimal digits between the
// "/"s, up to the first part that is not one. Empty when the first is not.
bool ChainFactors(std::string_view Token, std::vector<std::int64_t>& Factors) {
  Factors.clear();
  Token.remove_prefix(1);
  for (;;) {
    const std::size_t slash = Token.find('/');
    const std::string_view part = Token.substr(0, slash);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) break;
    // A factor beyond the limit (or too long to convert) is an error.
    if (part.size() > 4) return false;
    std::int64_t n = 0;
    for (char c : part) n = n * 10 + (c - '0');
    if (n == 0 || n > kMaxFactor) return false;
    Factors.push_back(n);
    if (slash == std::string_view::npos) break;
    Token.remove_prefix(slash + 1);
  }
  return !Factors.empty();
}

// What a definition file gives, built aside so that an error leaves nothing
// half read.
struct TDefinition {
  double BaseScale = 0;
  double BaseHeight = 0;
  double BaseWidth = 0;
  std::vector<TSect> BaseSheets;
  std::vector<TScale> Scales;
  std::int64_t DivisionSheets = 0;
};

// The first token of a line in the word mode (plus Extra as a token start).
bool FirstWord(std::string_view Line, std::string& Token, char Extra = '\0') {
  TTokenizer tokens;
  tokens.Init(Line);
  if (Extra != '\0') tokens.TokenChars.set(static_cast<unsigned char>(Extra));
  return tokens.NextToken(Token);
}

bool FirstReal(TLineReader& Lines, double& X) {
  std::string_view line;
  std::string token;
  return Lines.NextNonBlank(line) && FirstWord(line, token) && TryStrToReal(token, X) && Positive(X);
}

// One chain: its prefix line, then per factor its grid of names and the
// next prefix line; the last one read is the suffix of the last level.
bool ReadChain(TLineReader& Lines, const std::vector<std::int64_t>& Factors, TDefinition& D) {
  std::string_view line;
  if (!Lines.Next(line)) return false;
  std::string prefix = Affix(line);
  double scale = D.BaseScale;
  double height = D.BaseHeight;
  double width = D.BaseWidth;
  const std::vector<TSect>* previous = nullptr;
  for (const std::int64_t n : Factors) {
    TScale level;
    level.Scale = scale / static_cast<double>(n);
    level.Height = height / static_cast<double>(n);
    level.Width = width / static_cast<double>(n);
    if (!Positive(level.Scale) || !Positive(level.Height) || !Positive(level.Width)) return false;
    const std::int64_t parents = previous != nullptr ? static_cast<std::int64_t>(previous->size()) : 1;
    const std::int64_t count = parents * n * n;
    if (count > kMaxLocalDivisionSheets - D.DivisionSheets) return false;
    D.DivisionSheets += count;

    // The grid: the k-th name lies in row n - 1 - k div n (rows counted from
    // the south) and column k mod n.
    std::vector<TSect> grid;
    grid.reserve(static_cast<std::size_t>(n * n));
    for (std::int64_t row = n - 1; row >= 0; --row) {
      if (!Lines.Next(line)) return false;
      TTokenizer tokens;
      tokens.InitEx(line);
      for (std::int64_t column = 0; column < n; ++column) {
        TSect sheet;
        if (!tokens.NextToken(sheet.Name)) return false;
        sheet.Name.insert(0, prefix);
        if (!NameFits(sheet.Name)) return false;
        sheet.X = static_cast<double>(row) * level.Height;
        sheet.Y = static_cast<double>(column) * level.Width;
        grid.push_back(std::move(sheet));
      }
    }
    if (previous == nullptr) {
      level.Sheets = std::move(grid);
    } else {
      level.Sheets.reserve(static_cast<std::size_t>(count));
      for (const TSect& parent : *previous)
        for (const TSect& part : grid)
          level.Sheets.push_back(TSect{parent.Name + part.Name, parent.X + part.X, parent.Y + part.Y});
    }
    for (const TSect& sheet : level.Sheets)
      if (!NameFits(sheet.Name)) return false;

    if (!Lines.Next(line)) return false;
    prefix = Affix(line);
    scale = level.Scale;
    height = level.Height;
    width = level.Width;
    D.Scales.push_back(std::move(level));
    previous = &D.Scales.back().Sheets;
  }
  // The last prefix line read is the suffix of the last level's names.
  if (!prefix.empty()) {
    for (TSect& sheet : D.Scales.back().Sheets) {
      sheet.Name += prefix;
      if (!NameFits(sheet.Name)) return false;
    }
  }
  return true;
}

bool ReadDefinition(std::string_view Text, TDefinition& D) {
  TLineReader lines(Text);
  std::string_view line;
  std::string token;
  // The base scale "1:5000", the base sheet's height and width.
  if (!lines.NextNonBlank(line) || !FirstWord(line, token)) return false;
  if (token.size() < 2 || token.compare(0, 2, "1:") != 0) return false;
  if (!TryStrToReal(std::string_view(token).substr(2), D.BaseScale) || !Positive(D.BaseScale)) return false;
  if (!FirstReal(lines, D.BaseHeight) || !FirstReal(lines, D.BaseWidth)) return false;

  // The division chains up to the line "/" (or the end after a chain).
  std::vector<std::int64_t> factors;
  bool chained = false;
  for (;;) {
    if (!lines.NextNonBlank(line)) {
      if (!chained) return false;
      break;
    }
    if (!FirstWord(line, token, '/') || token.front() != '/') return false;
    if (token == "/") break;
    if (!ChainFactors(token, factors) || !ReadChain(lines, factors, D)) return false;
    chained = true;
  }

  // The base sheets: name, X, Y.
  while (lines.NextNonBlank(line)) {
    TTokenizer tokens;
    tokens.InitEx(line);
    TSect sheet;
    if (!tokens.NextToken(sheet.Name) || !NameFits(sheet.Name)) return false;
    if (!tokens.NextReal(sheet.X) || !tokens.NextReal(sheet.Y)) return false;
    // Its far edges as well: a sheet ends within the numbers.
    if (!std::isfinite(sheet.X + D.BaseHeight) || !std::isfinite(sheet.Y + D.BaseWidth)) return false;
    D.BaseSheets.push_back(std::move(sheet));
  }
  if (D.BaseSheets.empty()) return false;

  // Longest names first, so that of two base names where one begins the
  // other the longer is found; the finest division first.
  std::stable_sort(D.BaseSheets.begin(), D.BaseSheets.end(), [](const TSect& A, const TSect& B) {
    return platform::Cp1250Length(A.Name) > platform::Cp1250Length(B.Name);
  });
  std::stable_sort(D.Scales.begin(), D.Scales.end(),
                   [](const TScale& A, const TScale& B) { return A.Scale < B.Scale; });
  return true;
}

// Half-open: the south and west edges belong to the sheet.
bool SheetHolds(double X0, double Y0, double Height, double Width, double X, double Y) {
  return X >= X0 && X < X0 + Height && Y >= Y0 && Y < Y0 + Width;
}

bool StartsWith(std::string_view Text, std::string_view Prefix) {
  return Text.size() >= Prefix.size() && Text.compare(0, Prefix.size(), Prefix) == 0;
}

void CrossSizes(double Scale, double& Spacing, double& Arm) {
  Spacing = kCrossSpacingPerScale * Scale;
  Arm = kCrossArmPerScale * Scale;
}

}  // namespace

// --- The local system ---

TLocalSections::TLocalSections(std::string FileName) : fileName_(std::move(FileName)) {
  if (!fileName_.empty()) LoadFromFile();
}

TLocalSections::~TLocalSections() = default;

bool TLocalSections::LoadFromFile() {
  if (fileName_.empty()) return false;
  baseSheets_.clear();
  scales_.clear();
  defaultScale_ = nullptr;
  loaded_ = false;

  platform::File file;
  std::string bytes;
  bool read = file.Open(fileName_, platform::FileAccess::Read, platform::FileShare::DenyNone);
  const std::int64_t size = read ? file.Size() : -1;
  read = read && size >= 0;
  if (read && size <= kMaxLocalSectionsFileSize) {
    bytes.resize(static_cast<std::size_t>(size));
    read = size == 0 || file.ReadAt(0, bytes.data(), bytes.size()) == size;
  }
  file.Close();
  if (!read) {
    platform::MessageBox(kCannotOpenText, "", platform::MB_ICONERROR);
    return false;
  }
  if (size > kMaxLocalSectionsFileSize || !LoadFromText(bytes)) {
    platform::MessageBox(kFileErrorText, "", platform::MB_ICONERROR);
    return false;
  }
  return true;
}

bool TLocalSections::LoadFromText(std::string_view Bytes) {
  baseSheets_.clear();
  scales_.clear();
  defaultScale_ = nullptr;
  loaded_ = false;
  if (static_cast<std::int64_t>(Bytes.size()) > kMaxLocalSectionsFileSize) return false;
  TDefinition definition;
  if (!ReadDefinition(platform::Cp1250ToUtf8(Bytes), definition)) return false;
  baseScale_ = definition.BaseScale;
  baseHeight_ = definition.BaseHeight;
  baseWidth_ = definition.BaseWidth;
  baseSheets_ = std::move(definition.BaseSheets);
  scales_ = std::move(definition.Scales);
  defaultScale_ = scales_.empty() ? nullptr : &scales_.front();
  loaded_ = true;
  return true;
}

bool TLocalSections::GetSectionName(double X, double Y, double Scale, std::string& Name) const {
  Name.clear();
  if (!loaded_) return false;
  const TScale* division = nullptr;
  if (Scale == 0) {
    division = defaultScale_;
  } else if (Scale != baseScale_) {
    for (const TScale& scale : scales_)
      if (scale.Scale == Scale) {
        division = &scale;
        break;
      }
    if (division == nullptr) return false;
  }
  for (const TSect& base : baseSheets_) {
    if (division == nullptr) {
      if (SheetHolds(base.X, base.Y, baseHeight_, baseWidth_, X, Y)) {
        Name = base.Name;
        return true;
      }
      continue;
    }
    for (const TSect& sheet : division->Sheets)
      if (SheetHolds(base.X + sheet.X, base.Y + sheet.Y, division->Height, division->Width, X, Y)) {
        Name = base.Name + sheet.Name;
        return true;
      }
  }
  return false;
}

bool TLocalSections::GetSectionExtent(std::string_view Name, TExtent& Extent) const {
  if (!loaded_) return false;
  const std::string wanted = platform::UpperCase(Name);
  const TSect* base = nullptr;
  std::size_t baseLength = 0;
  for (const TSect& sheet : baseSheets_) {
    const std::string upper = platform::UpperCase(sheet.Name);
    if (StartsWith(wanted, upper)) {
      base = &sheet;
      baseLength = upper.size();
      break;
    }
  }
  if (base == nullptr) return false;
  const std::string_view rest = std::string_view(wanted).substr(baseLength);
  if (rest.empty()) {
    Extent = TExtent{base->X, base->X + baseHeight_, base->Y, base->Y + baseWidth_};
    return true;
  }
  for (const TScale& scale : scales_)
    for (const TSect& sheet : scale.Sheets)
      if (platform::UpperCase(sheet.Name) == rest) {
        const double x = base->X + sheet.X;
        const double y = base->Y + sheet.Y;
        Extent = TExtent{x, x + scale.Height, y, y + scale.Width};
        return true;
      }
  return false;
}

double TLocalSections::NormalizeScale(double Scale) const {
  if (!loaded_) return 0;
  for (const TScale& scale : scales_)
    if (scale.Scale == Scale) return Scale;
  return baseScale_;
}

void TLocalSections::ListScales(std::vector<std::string>& Strings) const {
  Strings.clear();
  if (!loaded_) return;
  for (const TScale& scale : scales_) Strings.push_back(RealToStr(scale.Scale, 0));
  Strings.push_back(RealToStr(baseScale_, 0));
}

double TLocalSections::GetScaleAt(std::int32_t Index) const {
  if (!loaded_) return 0;
  if (Index >= 0 && static_cast<std::size_t>(Index) < scales_.size())
    return scales_[static_cast<std::size_t>(Index)].Scale;
  return baseScale_;
}

bool TLocalSections::GetSheetGrid(double Scale, TSheetGrid& Grid) const {
  if (!loaded_ || baseSheets_.empty()) return false;
  double height = baseHeight_;
  double width = baseWidth_;
  if (Scale != baseScale_) {
    const auto it = std::find_if(scales_.begin(), scales_.end(), [Scale](const TScale& S) { return S.Scale == Scale; });
    if (it == scales_.end()) return false;
    height = it->Height;
    width = it->Width;
  }
  Grid = TSheetGrid{baseSheets_.front().X, baseSheets_.front().Y, height, width};
  return true;
}

bool TLocalSections::GetCrossSizes(double Scale, double& Spacing, double& Arm) const {
  if (!loaded_) return false;
  CrossSizes(Scale, Spacing, Arm);
  return true;
}

// --- The sections of a document ---

namespace {

std::int32_t KnownZone(std::int32_t Zone) { return Zone >= 0 && Zone <= kGodloZoneCount ? Zone : 0; }

const TGodloScale& GodloScaleOr500(double Scale) {
  const std::int32_t index = GodloScaleIndex(Scale);
  return kGodloScales[static_cast<std::size_t>(index >= 0 ? index : kDefaultGodloScale)];
}

}  // namespace

TSections::TSections(std::string FileName, std::int32_t Zone, const TIdentList* NamedAreas)
    : TLocalSections(std::move(FileName)), zone_(KnownZone(Zone)), namedAreas_(NamedAreas) {}

TSections::TSections(std::string FileName, std::int32_t Zone, const std::vector<TIdent>& NamedAreas)
    : TLocalSections(std::move(FileName)), zone_(KnownZone(Zone)), ownAreas_(std::make_unique<TIdentList>()) {
  for (const TIdent& area : NamedAreas) ownAreas_->Add(std::make_unique<TIdent>(area));
  namedAreas_ = ownAreas_.get();
}

TSections::~TSections() = default;

bool TSections::GetSectionName(double X, double Y, double Scale, std::string& Name) const {
  if (loaded_) return TLocalSections::GetSectionName(X, Y, Scale, Name);
  Name.clear();
  if (zone_ != 0) {
    const TGodloScale& scale = GodloScaleOr500(Scale);
    return RectToGodlo(zone_, scale.Height, X, Y, scale.Width, Name);
  }
  if (namedAreas_ != nullptr) Name = namedAreas_->NameAtPoint(X, Y);
  return true;
}

bool TSections::GetSectionExtent(std::string_view Name, TExtent& Extent) const {
  if (loaded_) return TLocalSections::GetSectionExtent(Name, Extent);
  if (zone_ != 0) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!GodloToRect(Name, x1, y1, x2, y2)) return false;
    Extent = TExtent{x1, x2, y1, y2};
    return true;
  }
  return namedAreas_ != nullptr && namedAreas_->FindExtent(Name, Extent);
}

double TSections::NormalizeScale(double Scale) const {
  if (loaded_) return TLocalSections::NormalizeScale(Scale);
  if (zone_ != 0) return GodloScaleOr500(Scale).Scale;
  return 0;
}

void TSections::ListScales(std::vector<std::string>& Strings) const {
  if (loaded_) return TLocalSections::ListScales(Strings);
  Strings.clear();
  if (zone_ == 0) return;
  for (const TGodloScale& scale : kGodloScales) Strings.push_back(std::to_string(scale.Scale));
}

double TSections::GetScaleAt(std::int32_t Index) const {
  if (loaded_) return TLocalSections::GetScaleAt(Index);
  if (zone_ == 0) return 0;
  if (Index >= 0 && Index < kGodloScaleCount) return kGodloScales[static_cast<std::size_t>(Index)].Scale;
  return kGodloScales[kDefaultGodloScale].Scale;
}

bool TSections::GetSheetGrid(double Scale, TSheetGrid& Grid) const {
  if (loaded_) return TLocalSections::GetSheetGrid(Scale, Grid);
  if (zone_ == 0) return false;
  const std::int32_t index = GodloScaleIndex(Scale);
  if (index < 0) return false;
  const TGodloZone& zone = kGodloZones[static_cast<std::size_t>(zone_ - 1)];
  const TGodloScale& scale = kGodloScales[static_cast<std::size_t>(index)];
  Grid = TSheetGrid{static_cast<double>(zone.X0), static_cast<double>(zone.Y0), static_cast<double>(scale.Height),
                    static_cast<double>(scale.Width)};
  return true;
}

bool TSections::GetCrossSizes(double Scale, double& Spacing, double& Arm) const {
  if (loaded_) return TLocalSections::GetCrossSizes(Scale, Spacing, Arm);
  // The state grid and the named areas alike: crosses up to 1:10 000.
  if (Scale > kMaxCrossScale) return false;
  CrossSizes(Scale, Spacing, Arm);
  return true;
}

// --- A view's sections ---

void TTvView::SetSheetSections(std::unique_ptr<TSections> Sections) {
  // A redraw may be reading the sections that go, or the pointer itself
  // (the sheet grid asks the view for its sections as it draws).
  WaitForRedraw(true);
  sheetSections_ = std::move(Sections);
}

bool TTvView::ReloadSheetSections() {
  if (!sheetSections_ || sheetSections_->FileName().empty()) return false;
  // The redraw thread reads the sections (the sheet grid's lines and
  // names): it stops, and is waited for, before the lists are rebuilt; the
  // picture it left unfinished is drawn again afterwards.
  const bool stopped = WaitForRedraw(true);
  const bool loaded = sheetSections_->LoadFromFile();
  if (stopped) StartRedraw();
  return loaded;
}
