/*
 * Walks level 1 from the top, counts the ink of each 4 x 4 block and codes each finished band as
 * one level-2 row. Rows are decoded by the header's table but coded by Encoder, so both must stand
 * for the same table or level 2 cannot be read back. The header takes the new position, state and
 * degree only after the last row is coded.
 */
#include "rasters/formats/tvrgeneralize.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "foundation/errors.h"
#include "rasters/formats/tvrimport.h"

namespace tvr {

void GeneralizeLevels(TTvrFile& File, const TRunEncoder& Encoder, int Degree,
                      const std::function<void(std::uint32_t Row)>& Progress) {
  if (File.Levels.empty()) throw EInternalError("TVR: brak poziomu 1");
  constexpr std::size_t kStep = std::size_t{256} << 10;
  Degree = std::clamp(Degree, 1, 15);
  TTvrHeader& header = File.Header;
  File.Levels.resize(1);
  const TTvrLevel& one = File.Levels[0];
  const std::uint32_t w1 = one.Width, h1 = one.Height;
  const std::size_t bytes1 = RowBytes(w1);
  TTvrLevel two;
  two.Width = std::max<std::uint32_t>(1, w1 / 4);
  two.Height = std::max<std::uint32_t>(1, h1 / 4);
  two.Encoding = 1;
  // Level 2's record follows level 1's data; 64 bits keep the sum whole for the limit test below.
  // With h1 = 4 and 100 data bytes: 475 + 19 + 20 + 100 = 614.
  const std::uint64_t pos = std::uint64_t{header.LevelPos[0] ? header.LevelPos[0] : kHeaderSize} +
                            kLevelRecordSize + 4 * (std::uint64_t{h1} + 1) + one.Data.size();
  two.TablePos = static_cast<std::uint32_t>(pos + kLevelRecordSize);
  two.DataPos = static_cast<std::uint32_t>(pos + kLevelRecordSize + 4 * (std::uint64_t{two.Height} + 1));
  two.Offsets.reserve(std::size_t{two.Height} + 1);
  two.Offsets.push_back(0);
  two.Data.reserve(kStep);
  const std::size_t bytes2 = RowBytes(two.Width);
  std::vector<std::uint8_t> row(bytes1), out(bytes2);
  std::vector<std::uint8_t> counts(2 * bytes1);
  for (std::uint32_t r = 0; r < h1; ++r) {
    if (Progress && r % 100 == 0) Progress(r);
    // With h1 = 10 level 2 has two rows, so the walk ends at r = 8.
    if (r / 4 >= two.Height) break;
    if (r % 4 == 0) std::fill(counts.begin(), counts.end(), std::uint8_t{0});
    if (DecodeRow(one.CodedRow(r), header.Codes, header.Escape, row) != static_cast<std::int64_t>(bytes1))
      throw EInternalError("TVR: wiersz uszkodzony");
    for (std::size_t i = 0; i < bytes1; ++i) {
      // The high half holds the left four pixels, so counter k belongs to level-2 column k.
      counts[2 * i] = static_cast<std::uint8_t>(counts[2 * i] + std::popcount(unsigned(row[i] >> 4)));
      counts[2 * i + 1] = static_cast<std::uint8_t>(counts[2 * i + 1] + std::popcount(unsigned(row[i] & 0x0F)));
    }
    // The last row closes a band early only when the raster has fewer than four rows.
    if (r % 4 != 3 && r + 1 != h1) continue;
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    for (std::uint32_t k = 0; k < two.Width; ++k)
      if (counts[k] >= Degree) out[k >> 3] |= static_cast<std::uint8_t>(0x80u >> (k & 7));
    ReserveInSteps(two.Data, 2 * bytes2, kStep);
    EncodeRow(Encoder, out, two.Data);
    two.Offsets.push_back(static_cast<std::uint32_t>(two.Data.size()));
  }
  two.Data.shrink_to_fit();
  if (pos > 0xFFFFFFFFu) throw EInOutError("Raster za duży do zapisania");
  header.LevelPos[1] = static_cast<std::uint32_t>(pos);
  File.Levels.push_back(std::move(two));
  header.LevelCount = 2;
  header.State = 3;
  header.Generalization = static_cast<std::uint8_t>(Degree);
}

}  // namespace tvr
