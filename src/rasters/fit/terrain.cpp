#include "rasters/fit/terrain.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/fileopener.h"
#include "foundation/storage/headerreader.h"
#include "foundation/text/numtext.h"
#include "interfaces/plugins.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/sharedlib.h"

namespace terrain {
namespace {

// DOS-era text files may end with Ctrl-Z; what follows it is not text.
constexpr char kEndOfText = 0x1A;
// A library that never says "no more" stops being read here; each triangle
// costs about a hundred bytes.
constexpr std::size_t kMaxLibraryTriangles = 10'000'000;
constexpr char kTooManyTriangles[] = "Zbyt wiele trójkątów z biblioteki warstwic";
// The grid's maxima are raised by this much, so that the points on the
// greatest Y and X of the vertices fall inside the last cells.
constexpr double kGridMargin = 0.01;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The data lines of a terrain description file: the lines after the first
// one that begins with "**", each without its leading blanks, empty lines
// left out. The views point into Text.
std::vector<std::string_view> DataLines(std::string_view Text) {
  std::vector<std::string_view> lines;
  bool data = false;
  std::size_t pos = 0;
  while (pos < Text.size()) {
    std::size_t end = Text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(pos, end - pos);
    pos = end + 1;
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty()) continue;
    if (data) {
      lines.push_back(line);
    } else if (line.substr(0, 2) == "**") {
      data = true;
    }
  }
  return lines;
}

// The file's bytes up to an end-of-text mark. Raises kTerrainCannotOpen.
std::string ReadTerrainFile(std::string_view FileName) {
  const std::string fileName(FileName);
  platform::File file;
  if (!file.Open(fileName, platform::FileAccess::Read, platform::FileShare::DenyNone)) {
    throw Exception(kTerrainCannotOpen);
  }
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) throw EWindowsIOError::FromLastError("Błąd odczytu pliku: " + fileName);
  bytes.resize(std::min(bytes.find(kEndOfText), bytes.size()));
  return bytes;
}

// The numbers of a line, read from its start up to its first token that is
// not a number or until Max were read.
std::size_t LineNumbers(std::string_view Line, double* Values, std::size_t Max) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (count < Max) {
    while (pos < Line.size() && IsBlank(Line[pos])) ++pos;
    if (pos >= Line.size()) break;
    std::size_t end = pos;
    while (end < Line.size() && !IsBlank(Line[end])) ++end;
    if (!TryStrToReal(Line.substr(pos, end - pos), Values[count])) break;
    ++count;
    pos = end;
  }
  return count;
}

// The N numbers a data line must hold; raises kTerrainBadLine with the line.
template <std::size_t N>
std::array<double, N> RequiredNumbers(std::string_view Line) {
  std::array<double, N> values{};
  if (LineNumbers(Line, values.data(), N) < N) {
    throw Exception(std::string(kTerrainBadLine) + platform::Cp1250ToUtf8(Line));
  }
  return values;
}

double HeaderReal(const TTextHeaderReader& Header, std::string_view Key) {
  double value = 0;
  Header.GetReal(Key, value);
  return value;
}

// The cell of an offset along one axis of the triangle grid, clamped to the
// grid; a value that is no number counts as the first cell.
int ClampedCell(double Offset, double Cell) {
  const double k = Cell > 0 ? Offset / Cell : 0.0;
  if (!(k >= 0)) return 0;
  if (!(k < TOrtoTriangle::kGridSide)) return TOrtoTriangle::kGridSide - 1;
  return static_cast<int>(k);
}

// The cell of an offset, or -1 when it lies outside the grid.
int CellOrNone(double Offset, double Cell) {
  if (!(Cell > 0)) return -1;
  const double k = Offset / Cell;
  if (!(k >= 0 && k < TOrtoTriangle::kGridSide)) return -1;
  return static_cast<int>(k);
}

bool Finite(const TTerrainVertex& V) { return std::isfinite(V.Y) && std::isfinite(V.X) && std::isfinite(V.Z); }

}  // namespace
}  // namespace terrain

// TOrtoSquare

double TOrtoSquare::GetZ(double Y, double X) {
  const auto it = std::find_if(Rects_.begin(), Rects_.end(),
                               [&](const TRectZ& R) { return ExtentContainsPoint(R.Extent, Y, X); });
  if (it == Rects_.end()) return DefaultZ_;
  std::rotate(Rects_.begin(), it, it + 1);
  return Rects_.front().Z;
}

void TOrtoSquare::AddRect(double Y1, double X1, double Y2, double X2, double Z) {
  TRectZ& rect = Rects_.emplace_back(Y1, X1, Y2, X2, Z);
  NormalizeExtent(rect.Extent);
}

void TOrtoSquare::Finish() {
  if (Rects_.empty()) throw Exception(kTerrainNoSquares);
  double sum = 0;
  for (const TRectZ& rect : Rects_) sum += rect.Z;
  DefaultZ_ = sum / static_cast<double>(Rects_.size());
}

TOrtoSquare1::TOrtoSquare1(const TTextHeaderReader& Header, std::string_view FileName) {
  const double x = terrain::HeaderReal(Header, "x");
  const double y = terrain::HeaderReal(Header, "y");
  const double dx = terrain::HeaderReal(Header, "dx");
  const double dy = terrain::HeaderReal(Header, "dy");
  const std::string text = terrain::ReadTerrainFile(FileName);
  const std::vector<std::string_view> lines = terrain::DataLines(text);
  // The last line is the southernmost row; each cell starts where the one
  // before it ended, so neighbours share their border exactly.
  double x1 = x;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const double x2 = x1 + dx;
    double y1 = y;
    std::size_t pos = 0;
    while (true) {
      while (pos < line->size() && terrain::IsBlank((*line)[pos])) ++pos;
      std::size_t end = pos;
      while (end < line->size() && !terrain::IsBlank((*line)[end])) ++end;
      double z = 0;
      if (end == pos || !TryStrToReal(line->substr(pos, end - pos), z)) break;
      const double y2 = y1 + dy;
      AddRect(y1, x1, y2, x2, z);
      y1 = y2;
      pos = end;
    }
    x1 = x2;
  }
  Finish();
}

TOrtoSquare2::TOrtoSquare2(const TTextHeaderReader& Header, std::string_view FileName) {
  const double dx = terrain::HeaderReal(Header, "dx");
  const double dy = terrain::HeaderReal(Header, "dy");
  const std::string text = terrain::ReadTerrainFile(FileName);
  for (const std::string_view line : terrain::DataLines(text)) {
    const auto [x, y, z] = terrain::RequiredNumbers<3>(line);
    AddRect(y - dy / 2, x - dx / 2, y + dy / 2, x + dx / 2, z);
  }
  Finish();
}

TOrtoSquare3::TOrtoSquare3(std::string_view FileName) {
  const std::string text = terrain::ReadTerrainFile(FileName);
  for (const std::string_view line : terrain::DataLines(text)) {
    const auto [x1, y1, x2, y2, z] = terrain::RequiredNumbers<5>(line);
    AddRect(y1, x1, y2, x2, z);
  }
  Finish();
}

// TSurfaceC

TSurfaceC::TSurfaceC(const TPlaneEquation& Plane, const TTerrainVertex& V1, const TTerrainVertex& V2,
                     const TTerrainVertex& V3)
    : Plane_(Plane), V_{V1, V2, V3} {
  if (V_[0].X > V_[1].X) std::swap(V_[0], V_[1]);
  if (V_[1].X > V_[2].X) std::swap(V_[1], V_[2]);
  if (V_[0].X > V_[1].X) std::swap(V_[0], V_[1]);
}

bool TSurfaceC::Inside(double Y, double X, bool Fresh, TInsideMemo& Memo) const {
  // A point further east on the row of the last success, short of the
  // crossing found then, lies between the same two edges.
  if (!Fresh && X == Memo.X && Y >= Memo.Y && Y < Memo.Crossing) return true;
  int count = 0;
  double crossing = Memo.Crossing;
  const auto edge = [&](const TTerrainVertex& A, const TTerrainVertex& B) {
    const TTerrainVertex& lo = A.X <= B.X ? A : B;
    const TTerrainVertex& hi = A.X <= B.X ? B : A;
    if (!(X >= lo.X && X < hi.X)) return;
    const double c = lo.Y + (X - lo.X) * (hi.Y - lo.Y) / (hi.X - lo.X);
    if (c > Y) {
      ++count;
      crossing = c;
    }
  };
  edge(V_[0], V_[1]);
  edge(V_[1], V_[2]);
  if (count < 2) edge(V_[2], V_[0]);
  if (count % 2 == 1) {
    Memo.X = X;
    Memo.Y = Y;
    Memo.Crossing = crossing;
    return true;
  }
  Memo.Crossing = TInsideMemo::kNoCrossing;
  return false;
}

// TOrtoTriangle

TOrtoTriangle::TOrtoTriangle(std::string_view FileName) {
  std::vector<std::array<TTerrainVertex, 3>> triangles;
  if (FileName.empty()) {
    std::array<TTerrainVertex, 3> triangle{};
    while (GetTrojkaty(triangle) >= 0) {
      if (triangles.size() >= terrain::kMaxLibraryTriangles) throw Exception(terrain::kTooManyTriangles);
      triangles.push_back(triangle);
    }
  } else {
    const std::string text = terrain::ReadTerrainFile(FileName);
    for (const std::string_view line : terrain::DataLines(text)) {
      const std::array<double, 9> v = terrain::RequiredNumbers<9>(line);
      triangles.push_back({TTerrainVertex{v[1], v[0], v[2]}, TTerrainVertex{v[4], v[3], v[5]},
                           TTerrainVertex{v[7], v[6], v[8]}});
    }
  }
  Build(triangles);
}

TOrtoTriangle::TOrtoTriangle(const std::vector<std::array<TTerrainVertex, 3>>& Triangles) { Build(Triangles); }

void TOrtoTriangle::Build(const std::vector<std::array<TTerrainVertex, 3>>& Triangles) {
  ClearExtent(Extent_);
  double sum = 0;
  for (const auto& t : Triangles) {
    if (!terrain::Finite(t[0]) || !terrain::Finite(t[1]) || !terrain::Finite(t[2])) continue;
    // The plane in the order Y, X, Z.
    TPlaneEquation plane;
    try {
      CalculateSurface(plane, {t[0].Y, t[0].X, t[0].Z}, {t[1].Y, t[1].X, t[1].Z}, {t[2].Y, t[2].X, t[2].Z});
    } catch (const EGeometryError&) {
      continue;
    }
    if (plane.C == 0 || !std::isfinite(plane.A) || !std::isfinite(plane.B) || !std::isfinite(plane.C)) continue;
    Triangles_.emplace_back(plane, t[0], t[1], t[2]);
    for (const TTerrainVertex& v : t) {
      sum += v.Z;
      ExtentAddPoint(Extent_, v.Y, v.X);
    }
  }
  if (Triangles_.empty()) throw Exception(kTerrainNoTriangles);
  DefaultZ_ = sum / (3.0 * static_cast<double>(Triangles_.size()));

  Extent_.MaxX += terrain::kGridMargin;
  Extent_.MaxY += terrain::kGridMargin;
  CellWidth_ = (Extent_.MaxX - Extent_.MinX) / kGridSide;
  CellHeight_ = (Extent_.MaxY - Extent_.MinY) / kGridSide;
  Buckets_.assign(static_cast<std::size_t>(kGridSide) * kGridSide, {});
  for (std::size_t i = 0; i < Triangles_.size(); ++i) {
    const TSurfaceC& t = Triangles_[i];
    double minY = t.Vertex(0).Y, maxY = minY;
    for (int k = 1; k < 3; ++k) {
      minY = std::min(minY, t.Vertex(k).Y);
      maxY = std::max(maxY, t.Vertex(k).Y);
    }
    const int col1 = terrain::ClampedCell(minY - Extent_.MinX, CellWidth_);
    const int col2 = terrain::ClampedCell(maxY - Extent_.MinX, CellWidth_);
    const int row1 = terrain::ClampedCell(t.Vertex(0).X - Extent_.MinY, CellHeight_);
    const int row2 = terrain::ClampedCell(t.Vertex(2).X - Extent_.MinY, CellHeight_);
    for (int row = row1; row <= row2; ++row) {
      for (int col = col1; col <= col2; ++col) {
        Buckets_[static_cast<std::size_t>(row * kGridSide + col)].push_back(static_cast<std::uint32_t>(i));
      }
    }
  }
}

int TOrtoTriangle::BucketOf(double Y, double X) const {
  if (!(Y >= Extent_.MinX && Y <= Extent_.MaxX && X > Extent_.MinY && X < Extent_.MaxY)) return -1;
  // Y on the raised maximum would be column 30, past the grid: such a point
  // lies outside every triangle.
  const int col = terrain::CellOrNone(Y - Extent_.MinX, CellWidth_);
  const int row = terrain::CellOrNone(X - Extent_.MinY, CellHeight_);
  if (col < 0 || row < 0) return -1;
  return row * kGridSide + col;
}

double TOrtoTriangle::GetZ(double Y, double X) {
  const int bucket = BucketOf(Y, X);
  const bool fresh = bucket != LastBucket_;
  LastBucket_ = bucket;
  if (bucket < 0) return DefaultZ_;
  std::vector<std::uint32_t>& list = Buckets_[static_cast<std::size_t>(bucket)];
  for (auto it = list.begin(); it != list.end(); ++it) {
    const TSurfaceC& t = Triangles_[*it];
    if (t.Inside(Y, X, fresh, Memo_)) {
      std::rotate(list.begin(), it, it + 1);
      return t.Z(Y, X);
    }
  }
  return DefaultZ_;
}

double TOrtoTriangle::GetZFull(double Y, double X) const {
  const int bucket = BucketOf(Y, X);
  if (bucket < 0) return DefaultZ_;
  TInsideMemo memo;
  for (const std::uint32_t i : Buckets_[static_cast<std::size_t>(bucket)]) {
    if (Triangles_[i].Inside(Y, X, true, memo)) return Triangles_[i].Z(Y, X);
  }
  return DefaultZ_;
}

// The triangulation library

namespace terrain {
namespace {

using TCheckFn = std::int32_t();
using TListFn = std::int32_t(void*);

struct TTriangulationLibrary {
  bool LookedUp = false;
  std::string Folder;  // empty: the plug-in folder
  std::unique_ptr<platform::TSharedLibrary> Library;
  TCheckFn* Check = nullptr;
  TListFn* List = nullptr;
};

// Unloaded when the program ends.
TTriangulationLibrary& TriangulationState() {
  static TTriangulationLibrary library;
  return library;
}

// Looked up on first use.
TTriangulationLibrary& Triangulation() {
  TTriangulationLibrary& library = TriangulationState();
  if (!library.LookedUp) {
    library.LookedUp = true;
    std::string path = library.Folder.empty() ? PluginFolder() : library.Folder;
    if (!path.empty()) {
      if (path.back() != '/') path += '/';
      path += kTriangulationFileName;
      if (platform::FileExists(path)) library.Library = platform::TSharedLibrary::Load(path);
    }
    if (library.Library) {
      library.Check = library.Library->Entry<TCheckFn>("getTrojkatyCheck");
      library.List = library.Library->Entry<TListFn>("getTrojkaty");
    }
  }
  return library;
}

}  // namespace
}  // namespace terrain

std::int32_t GetTrojkatyCheck() {
  terrain::TTriangulationLibrary& library = terrain::Triangulation();
  return library.Check != nullptr ? library.Check() : 0;
}

std::int32_t GetTrojkaty(std::array<TTerrainVertex, 3>& Triangle) {
  terrain::TTriangulationLibrary& library = terrain::Triangulation();
  if (library.List == nullptr) throw EInternalError("GetTrojkaty");
  std::array<unsigned char, kTrianglesRecordSize> record{};
  const std::int32_t result = library.List(record.data());
  if (result >= 0) Triangle = DecodeTrianglesRecord(record.data());
  return result;
}

std::array<TTerrainVertex, 3> DecodeTrianglesRecord(const unsigned char* Record) {
  std::array<TTerrainVertex, 3> triangle{};
  for (std::size_t i = 0; i < 3; ++i) {
    const unsigned char* p = Record + i * 20;
    triangle[i].X = GetF64(p);
    triangle[i].Y = GetF64(p + 8);
    triangle[i].Z = GetF32(p + 16);
  }
  return triangle;
}

void SetTriangulationFolderForTests(const std::string& Folder) {
  terrain::TTriangulationLibrary& library = terrain::TriangulationState();
  library.Check = nullptr;
  library.List = nullptr;
  library.Library.reset();
  library.Folder = Folder;
  library.LookedUp = false;
}
