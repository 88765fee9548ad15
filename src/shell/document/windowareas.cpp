/*
 * Turns the text of an area list into named extents. ReadWindowAreas loads the whole file,
 * converts it from code page 1250 to UTF-8 and hands it to ParseWindowAreas, which drops a bad
 * line and goes on with the next.
 */
#include "shell/document/windowareas.h"

#include <cmath>
#include <string_view>

#include "foundation/text/textutil.h"
#include "foundation/text/tokenizer.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

std::vector<TIdent> ParseWindowAreas(const std::string& Text) {
  std::vector<TIdent> areas;
  std::string_view rest = Text;
  std::string_view line;
  // A CR never belongs to a name: it ends a line.
  while (NextLine(rest, line)) {
    TTokenizer tokens;
    tokens.InitEx(line);
    TIdent area;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!tokens.NextToken(area.Name) || !tokens.NextReal(x1) || !tokens.NextReal(y1) ||
        !tokens.NextReal(x2) || !tokens.NextReal(y2))
      continue;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
      continue;
    area.Extent = MakeExtent(x1, y1, x2, y2);
    // The corners may come in either order: 10 20 5 8 ends as minimum 5, 8 and maximum 10, 20.
    NormalizeExtent(area.Extent);
    areas.push_back(std::move(area));
  }
  return areas;
}

std::vector<TIdent> ReadWindowAreas(const std::string& Path) {
  platform::File file;
  if (!file.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyNone)) return {};
  const std::int64_t size = file.Size();
  if (size < 0 || size > kMaxWindowAreasFileSize) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // A short read gives no areas at all rather than a list cut off somewhere.
  if (size > 0 && file.ReadAt(0, bytes.data(), bytes.size()) != size) return {};
  file.Close();
  return ParseWindowAreas(platform::Cp1250ToUtf8(bytes));
}
