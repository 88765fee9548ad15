/*
 * Codes a one-bit raster as run-length rows, in a full-size level and reduced ones, and moves it
 * between memory and a byte source or sink. For saving, BuildLevels makes the reduced level, picks
 * one run code for both and encodes the rows; WriteTvrFile then has LayOut fix the offsets before
 * it emits header and levels. For reading, ReadTvrFile decodes the header and hands each level to
 * ReadLevel, which keeps the coded bytes after decoding every row once as a check. The code table
 * and escape byte in the header are shared by all levels, so a level can't be decoded without its
 * header.
 */
#include "rasters/formats/tvrformat.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "foundation/storage/real48.h"
#include "foundation/text/polishletters.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "rasters/formats/replacefile.h"

namespace tvr {
namespace {

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters; the packed header has fields at odd offsets, such as the length at 3.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A string[Max] at p, Mazovia bytes, as UTF-8 in code page 1250's letters.
std::string GetText(const std::uint8_t* p, std::size_t Max) {
  // The length byte is clamped to the field, so a damaged one can't pull in the fields that
  // follow.
  const std::size_t n = std::min<std::size_t>(p[0], Max);
  const std::string bytes(reinterpret_cast<const char*>(p + 1), n);
  // The bytes first pass through the code page 1250 conversion, although they are Mazovia, and the
  // letters are exchanged afterwards. PutText undoes the two steps in reverse order.
  return RecodePolishLetters(platform::Cp1250ToUtf8(bytes), pcMazovia, pcCp1250);
}
void PutText(std::uint8_t* p, const std::string& Text, std::size_t Max) {
  std::string bytes = platform::Utf8ToCp1250(RecodePolishLetters(Text, pcCp1250, pcMazovia));
  // Cut after the conversion, where a character is one byte, so the cut can't split a UTF-8
  // sequence. The rest of the field isn't written and stays zero from EncodeHeader's cleared area.
  if (bytes.size() > Max) bytes.resize(Max);
  p[0] = static_cast<std::uint8_t>(bytes.size());
  std::memcpy(p + 1, bytes.data(), bytes.size());
}

// Reads exactly Count bytes at Offset; false when fewer came.
bool ReadExact(tvn::TByteSource& Source, std::uint64_t Offset, void* Buffer, std::size_t Count, bool& IoError) {
  // An empty read succeeds without asking the source, which a level with no coded bytes relies on.
  if (Count == 0) return true;
  const std::int64_t n = Source.ReadAt(Offset, Buffer, Count);
  // Set on a read error and left alone otherwise, so callers start it at false and use it to tell
  // CannotRead from BadStructure.
  if (n < 0) IoError = true;
  return n >= 0 && static_cast<std::size_t>(n) == Count;
}

// Fills one level and checks it. Each size is compared with the source before memory is allocated
// for it, so a damaged count is refused rather than allocated.
TTvrFault ReadLevel(tvn::TByteSource& Source, const TTvrHeader& Header, int Index, TTvrLevel& Level) {
  const std::uint64_t size = Source.Size();
  // Held in 64 bits so that adding a size to a position near 4 GB doesn't wrap past the comparison
  // with the file size.
  const std::uint64_t pos = Header.LevelPos[static_cast<std::size_t>(Index)];
  bool io = false;
  std::uint8_t rec[kLevelRecordSize];
  // A position inside the header or past the end fails before any read, so io is still false and
  // the result is BadStructure.
  if (pos < kHeaderSize || pos + kLevelRecordSize > size || !ReadExact(Source, pos, rec, sizeof rec, io))
    return io ? TTvrFault::CannotRead : TTvrFault::BadStructure;
  if (Get16(rec) != kLevelRecordSize) return TTvrFault::BadStructure;
  Level.Width = Get32(rec + 2);
  Level.Height = Get32(rec + 6);
  Level.Encoding = rec[10];
  Level.TablePos = Get32(rec + 11);
  Level.DataPos = Get32(rec + 15);
  if (Level.Width == 0 || Level.Width > kMaxWidth || Level.Height == 0 || Level.Height > kMaxHeight)
    return TTvrFault::BadStructure;
  // Only level 0 has to match the header; the size of a reduced level is merely held to the limits
  // above.
  if (Index == 0 && (Level.Width != Header.Width || Level.Height != Header.Height)) return TTvrFault::BadStructure;
  // One entry per row plus a closing one: a level of 3 rows has 4 entries, 16 bytes.
  const std::uint64_t tableBytes = 4 * (std::uint64_t{Level.Height} + 1);
  if (Level.TablePos + tableBytes > size) return TTvrFault::BadStructure;
  std::vector<std::uint8_t> table(tableBytes);
  if (!ReadExact(Source, Level.TablePos, table.data(), table.size(), io))
    return io ? TTvrFault::CannotRead : TTvrFault::BadStructure;
  Level.Offsets.resize(std::size_t{Level.Height} + 1);
  for (std::size_t i = 0; i < Level.Offsets.size(); ++i) {
    Level.Offsets[i] = Get32(table.data() + 4 * i);
    // Starting at 0 and never decreasing, with the last entry as the data length, keeps each row's
    // span inside Data. Offsets 0, 5, 5, 9 give rows of 5, 0 and 4 coded bytes, the middle one
    // blank.
    if (i == 0 ? Level.Offsets[0] != 0 : Level.Offsets[i] < Level.Offsets[i - 1]) return TTvrFault::BadStructure;
  }
  const std::uint64_t dataBytes = Level.Offsets.back();
  if (Level.DataPos + dataBytes > size) return TTvrFault::BadStructure;
  Level.Data.resize(dataBytes);
  if (!ReadExact(Source, Level.DataPos, Level.Data.data(), Level.Data.size(), io))
    return io ? TTvrFault::CannotRead : TTvrFault::BadStructure;
  // Every row decodes to exactly the level's row length; a row without
  // coded bytes is a blank row (the import leaves such rows for the rows a
  // graphic file did not deliver).
  const std::size_t rowBytes = RowBytes(Level.Width);
  // One scratch row is reused for the whole level; its contents are dropped, as only the decoded
  // length matters here.
  std::vector<std::uint8_t> row(rowBytes);
  for (std::uint32_t r = 0; r < Level.Height; ++r)
    if (DecodeRow(Level.CodedRow(r), Header.Codes, Header.Escape, row) != static_cast<std::int64_t>(rowBytes))
      return TTvrFault::BadStructure;
  return TTvrFault::None;
}

}  // namespace

// Accepts any length: missing bytes read as zero and bytes past the header size are ignored. The
// offsets must stay in step with EncodeHeader.
TTvrHeader DecodeHeader(std::span<const std::uint8_t> Bytes) {
  std::array<std::uint8_t, kHeaderSize> a{};
  std::memcpy(a.data(), Bytes.data(), std::min(Bytes.size(), a.size()));
  const std::uint8_t* p = a.data();
  TTvrHeader h;
  h.Magic = {static_cast<char>(p[0]), static_cast<char>(p[1])};
  h.Version = p[2];
  h.HeaderLength = Get16(p + 3);
  h.State = p[5];
  // The order of the pointers is the order in the file, six bytes each from offset 6 to 53, and
  // must equal that of the array in EncodeHeader.
  double* reals[8] = {&h.FrameY1, &h.FrameX1, &h.FrameY2, &h.FrameX2, &h.PlaceY1, &h.PlaceX1, &h.PlaceY2, &h.PlaceX2};
  for (int i = 0; i < 8; ++i) *reals[i] = Real48ToDouble(p + 6 + 6 * i);
  h.Escape = p[54];
  std::memcpy(h.Codes.data(), p + 55, 256);
  h.Width = Get32(p + 311);
  h.Height = Get32(p + 315);
  h.Resolution = Get16(p + 319);
  h.Acquisition = p[321];
  h.FitKind = p[322];
  h.Date = Get16(p + 323);
  h.LevelCount = p[325];
  for (int i = 0; i < kMaxLevels; ++i) h.LevelPos[static_cast<std::size_t>(i)] = Get32(p + 326 + 4 * i);
  h.Title = GetText(p + 346, kTitleLength);
  h.Remarks = GetText(p + 397, kRemarksLength);
  h.MeanError = Real48ToDouble(p + 468);
  h.Generalization = p[474];
  return h;
}

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const TTvrHeader& h) {
  std::array<std::uint8_t, kHeaderSize> a{};
  std::uint8_t* p = a.data();
  p[0] = static_cast<std::uint8_t>(h.Magic[0]);
  p[1] = static_cast<std::uint8_t>(h.Magic[1]);
  p[2] = h.Version;
  Put16(p + 3, h.HeaderLength);
  p[5] = h.State;
  const double reals[8] = {h.FrameY1, h.FrameX1, h.FrameY2, h.FrameX2, h.PlaceY1, h.PlaceX1, h.PlaceY2, h.PlaceX2};
  // Six bytes can't hold every double, so coordinates may come back slightly rounded after a save
  // and a read.
  for (int i = 0; i < 8; ++i) WriteReal48(p + 6 + 6 * i, reals[i]);
  p[54] = h.Escape;
  std::memcpy(p + 55, h.Codes.data(), 256);
  Put32(p + 311, h.Width);
  Put32(p + 315, h.Height);
  Put16(p + 319, h.Resolution);
  p[321] = h.Acquisition;
  p[322] = h.FitKind;
  Put16(p + 323, h.Date);
  p[325] = h.LevelCount;
  for (int i = 0; i < kMaxLevels; ++i) Put32(p + 326 + 4 * i, h.LevelPos[static_cast<std::size_t>(i)]);
  PutText(p + 346, h.Title, kTitleLength);
  PutText(p + 397, h.Remarks, kRemarksLength);
  WriteReal48(p + 468, h.MeanError);
  p[474] = h.Generalization;
  return a;
}

namespace {

// Decodes Coded into Out; Prefix: stops once Out is full (a run cut at its
// end), else a row longer than Out is refused (-1).
template <bool Prefix>
std::int64_t Decode(std::span<const std::uint8_t> Coded, const std::array<std::uint8_t, 256>& Codes,
                    std::uint8_t Escape, std::span<std::uint8_t> Out) {
  // A row without coded bytes counts as a full row of zeros, so it passes ReadLevel's length
  // check.
  if (Coded.empty()) {
    std::fill(Out.begin(), Out.end(), std::uint8_t{0});
    return static_cast<std::int64_t>(Out.size());
  }
  std::size_t n = 0;
  const std::size_t cap = Out.size();
  std::uint8_t* out = Out.data();
  const std::uint8_t* in = Coded.data();
  const std::size_t size = Coded.size();
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = in[i];
    // The table gives each coded byte its meaning: 0 is a literal or the escape, 1 to 200 a run of
    // that many 0x00 bytes, 201 to 255 a run of t - 200 bytes of 0xFF. So t = 90 gives ninety
    // zeros and t = 203 three 0xFF.
    const std::uint8_t t = Codes[b];
    if (t == 0) {
      std::uint8_t v = b;
      if (b == Escape) {
        // The byte after an escape is taken as it stands, without a look in the table. An escape
        // at the very end has nothing to follow it, and the row is refused in both modes.
        if (++i == size) return -1;
        v = in[i];
      }
      if (n == cap) return Prefix ? static_cast<std::int64_t>(n) : -1;
      out[n++] = v;
    } else {
      std::size_t count = t <= 200 ? t : t - 200u;
      // n never passes cap, so the subtraction can't wrap.
      if (count > cap - n) {
        if (!Prefix) return -1;
        count = cap - n;
      }
      const std::uint8_t fill = t <= 200 ? 0x00 : 0xFF;
      for (std::size_t k = 0; k < count; ++k) out[n + k] = fill;
      n += count;
      if (Prefix && n == cap) return static_cast<std::int64_t>(n);
    }
  }
  // May be less than the size of Out when the coded bytes run out early; the rest of Out is then
  // untouched, and the caller has to compare the count.
  return static_cast<std::int64_t>(n);
}

}  // namespace

std::int64_t DecodeRow(std::span<const std::uint8_t> Coded, const std::array<std::uint8_t, 256>& Codes,
                       std::uint8_t Escape, std::span<std::uint8_t> Out) {
  return Decode<false>(Coded, Codes, Escape, Out);
}

// For callers that want only the left part of a row: coded bytes after the point where Out is full
// are not checked.
std::int64_t DecodeRowPrefix(std::span<const std::uint8_t> Coded, const std::array<std::uint8_t, 256>& Codes,
                             std::uint8_t Escape, std::span<std::uint8_t> Out) {
  return Decode<true>(Coded, Codes, Escape, Out);
}

// Turns the decoding table round, from run length to byte. If two bytes carry the same run length,
// the higher byte is kept.
TRunEncoder MakeEncoder(const std::array<std::uint8_t, 256>& Codes, std::uint8_t Escape) {
  TRunEncoder e;
  e.Codes = Codes;
  e.Escape = Escape;
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t t = Codes[static_cast<std::size_t>(b)];
    if (t >= 1 && t <= 200) {
      e.ZeroCode[t] = static_cast<std::uint8_t>(b);
      ++e.MaxZeroRun;
    } else if (t > 200) {
      e.OnesCode[t - 200u] = static_cast<std::uint8_t>(b);
      ++e.MaxOnesRun;
    }
  }
  return e;
}

namespace {

bool IsCode(const TRunEncoder& E, std::uint8_t B) { return E.Codes[B] != 0 || B == E.Escape; }

// A byte that has a run code, or is the escape itself, costs two bytes as a literal; without the
// prefix Decode would take it for a run or an escape.
void EmitLiteral(const TRunEncoder& E, std::uint8_t B, std::vector<std::uint8_t>& Out) {
  if (IsCode(E, B)) Out.push_back(E.Escape);
  Out.push_back(B);
}

// The longest run of at most Want that has a code (a run of one is the byte
// itself); 1 when none is longer.
std::size_t CodedRun(const TRunEncoder& E, bool Ones, std::size_t Want) {
  const std::size_t limit = std::min<std::size_t>(Want, static_cast<std::size_t>(Ones ? E.MaxOnesRun : E.MaxZeroRun));
  const std::uint8_t base = Ones ? 200 : 0;
  // Looks the candidate up again in Codes, because an entry for a length without a code is no
  // proof of one. For ones and t = 5 the byte found must have the table value 205. Going down from
  // the limit steps over gaps in the lengths.
  for (std::size_t t = limit; t >= 2; --t)
    if (E.Codes[(Ones ? E.OnesCode : E.ZeroCode)[t]] == base + t) return t;
  return 1;
}

}  // namespace

// Appends to Out and returns the number of bytes added, so the rows of a level can follow one
// another in a single vector.
std::size_t EncodeRow(const TRunEncoder& E, std::span<const std::uint8_t> Row, std::vector<std::uint8_t>& Out) {
  const std::size_t start = Out.size();
  std::size_t i = 0;
  while (i < Row.size()) {
    const std::uint8_t b = Row[i];
    if (b == 0x00 || b == 0xFF) {
      std::size_t run = 1;
      while (i + run < Row.size() && Row[i + run] == b) ++run;
      const bool ones = b == 0xFF;
      const std::size_t t = CodedRun(E, ones, run);
      if (t == 1) {
        // A lone byte: a run-of-one code when the table has one, else itself.
        const std::uint8_t one = (ones ? E.OnesCode : E.ZeroCode)[1];
        if (E.Codes[one] == (ones ? 201 : 1))
          Out.push_back(one);
        else
          EmitLiteral(E, b, Out);
      } else {
        Out.push_back((ones ? E.OnesCode : E.ZeroCode)[t]);
      }
      // Moves on only by the part that was coded; what is left of a longer run is measured and
      // coded again in the next pass.
      i += t;
    } else {
      EmitLiteral(E, b, Out);
      ++i;
    }
  }
  return Out.size() - start;
}

// Gives the rarest byte values to the escape and the run codes, since a byte so used takes two
// bytes whenever it occurs as a literal.
void ChooseRunCode(std::span<const std::uint8_t> Rows, std::array<std::uint8_t, 256>& Codes, std::uint8_t& Escape) {
  std::array<std::uint64_t, 256> used{};
  for (const std::uint8_t b : Rows) ++used[b];
  std::array<std::uint8_t, 254> order{};
  // The candidates are 1 to 254; 0x00 and 0xFF stay out, so a lone one of them is written as a
  // single plain byte.
  std::iota(order.begin(), order.end(), std::uint8_t{1});
  // The stable sort leaves equally frequent bytes in ascending order, so the same rows always give
  // the same code.
  std::stable_sort(order.begin(), order.end(), [&](std::uint8_t a, std::uint8_t b) { return used[a] < used[b]; });
  Codes.fill(0);
  Escape = order[0];
  // The escape took order[0]; zero runs of 2 to 91 take order[1] to order[90], and runs of 0xFF of
  // 2 to 11 take order[91] to order[100]. For rows holding only 0x00 and 0xFF the escape is 1,
  // byte 2 means two zeros, byte 91 ninety-one zeros and byte 92 two 0xFF.
  for (int t = 2; t <= 91; ++t) Codes[order[static_cast<std::size_t>(t - 1)]] = static_cast<std::uint8_t>(t);
  for (int t = 2; t <= 11; ++t) Codes[order[static_cast<std::size_t>(t + 89)]] = static_cast<std::uint8_t>(200 + t);
}

std::string TvrFaultMessage(TTvrFault Fault, const std::string& FileName) {
  switch (Fault) {
    case TTvrFault::None: return {};
    case TTvrFault::CannotRead: return "Nie można odczytać pliku: " + FileName;
    case TTvrFault::BadStructure: return "Błędna struktura pliku: " + FileName;
    case TTvrFault::NotFitted: return "Nie dokonano wpasowania i generalizacji";
    case TTvrFault::NotGeneralized: return "Nie dokonano generalizacji";
    case TTvrFault::NoMemory: return "Brak pamięci";
  }
  // Reached only by a value outside the enumeration.
  return {};
}

TTvrFault ReadTvrFile(tvn::TByteSource& Source, TTvrFile& File) {
  // Clears what an earlier read left, so a refusal before the levels are read leaves no levels
  // behind.
  File = TTvrFile{};
  std::array<std::uint8_t, kHeaderSize> area{};
  bool io = false;
  // The first five bytes hold the magic, the version and the header length, which decides how much
  // more to read.
  if (!ReadExact(Source, 0, area.data(), 5, io)) return io ? TTvrFault::CannotRead : TTvrFault::BadStructure;
  if (!((area[0] == 'e' && area[1] == 'S') || (area[0] == 'T' && area[1] == 'V'))) return TTvrFault::BadStructure;
  // A longer header is read only up to the known size; a shorter one leaves its later fields zero.
  // With a length of 5 the level count is 0, and the file is refused below.
  const std::size_t length = std::min<std::size_t>(Get16(area.data() + 3), kHeaderSize);
  if (length > 5 && !ReadExact(Source, 0, area.data(), length, io))
    return io ? TTvrFault::CannotRead : TTvrFault::BadStructure;
  File.Header = DecodeHeader(area);
  const TTvrHeader& h = File.Header;
  // Both states return before any level is read, with the header already filled in for the caller.
  if (h.State == 1) return TTvrFault::NotFitted;
  if (h.State == 2) return TTvrFault::NotGeneralized;
  // Decode looks for a run before it tests for the escape, so an escape byte with a run code would
  // never act as an escape.
  if (h.LevelCount < 1 || h.LevelCount > kMaxLevels || h.Codes[h.Escape] != 0) return TTvrFault::BadStructure;
  try {
    File.Levels.resize(h.LevelCount);
    for (int i = 0; i < h.LevelCount; ++i) {
      const TTvrFault f = ReadLevel(Source, h, i, File.Levels[static_cast<std::size_t>(i)]);
      if (f != TTvrFault::None) {
        File.Levels.clear();
        return f;
      }
    }
  } catch (const std::bad_alloc&) {
    // Levels read before the failure are dropped too, so the caller doesn't get part of an image.
    File.Levels.clear();
    return TTvrFault::NoMemory;
  }
  return TTvrFault::None;
}

TTvrFault ReadTvrFile(const std::string& Path, TTvrFile& File) {
  platform::File file = FileOpener().FileOpen(Path, fmOpenRead | fmShareDenyWrite);
  if (!file.IsOpen()) return TTvrFault::CannotRead;
  // The source only borrows the file. All levels are loaded before the return, so nothing in File
  // depends on it afterwards.
  tvn::TFileSource source(file);
  return ReadTvrFile(source, File);
}

// Places each level's record, row table and data directly one after another behind the header, and
// stores the positions in the header and levels. Must run before the header is encoded, because
// the header carries the record positions.
void LayOut(TTvrFile& File) {
  TTvrHeader& h = File.Header;
  if (File.Levels.empty() || File.Levels.size() > static_cast<std::size_t>(kMaxLevels))
    throw EInternalError("TVR: liczba poziomów");
  h.HeaderLength = kHeaderSize;
  // The magic follows from the height alone, replacing whatever the header held; ReadTvrFile
  // accepts both forms.
  h.Magic = h.Height >= kTvMagicRows ? std::array<char, 2>{'T', 'V'} : std::array<char, 2>{'e', 'S'};
  h.LevelCount = static_cast<std::uint8_t>(File.Levels.size());
  h.LevelPos.fill(0);
  std::uint64_t pos = kHeaderSize;
  for (std::size_t i = 0; i < File.Levels.size(); ++i) {
    TTvrLevel& level = File.Levels[i];
    // The same conditions the reader depends on: one offset per row plus the closing one, which
    // equals the data length.
    if (level.Offsets.size() != std::size_t{level.Height} + 1 || level.Offsets.back() != level.Data.size())
      throw EInternalError("TVR: tablica wierszy");
    const std::uint64_t table = pos + kLevelRecordSize;
    const std::uint64_t data = table + 4 * std::uint64_t{level.Offsets.size()};
    const std::uint64_t next = data + level.Data.size();
    // Tested before the casts below; as pos, table and data are not above next, one test covers
    // all three.
    if (next > 0xFFFFFFFFu) throw EInOutError("Raster za duży do zapisania");
    h.LevelPos[i] = static_cast<std::uint32_t>(pos);
    level.TablePos = static_cast<std::uint32_t>(table);
    level.DataPos = static_cast<std::uint32_t>(data);
    pos = next;
  }
}

// Changes File through LayOut. LayOut throws before the first Write, so a bad table or an
// oversized raster puts nothing into the sink.
void WriteTvrFile(tvn::TByteSink& Sink, TTvrFile& File) {
  LayOut(File);
  const auto header = EncodeHeader(File.Header);
  Sink.Write(header.data(), header.size());
  for (const TTvrLevel& level : File.Levels) {
    std::uint8_t rec[kLevelRecordSize];
    Put16(rec, kLevelRecordSize);
    Put32(rec + 2, level.Width);
    Put32(rec + 6, level.Height);
    // Written as 1 whatever the level's Encoding field holds.
    rec[10] = 1;
    Put32(rec + 11, level.TablePos);
    Put32(rec + 15, level.DataPos);
    Sink.Write(rec, sizeof rec);
    std::vector<std::uint8_t> table(4 * level.Offsets.size());
    for (std::size_t i = 0; i < level.Offsets.size(); ++i) Put32(table.data() + 4 * i, level.Offsets[i]);
    Sink.Write(table.data(), table.size());
    Sink.Write(level.Data.data(), level.Data.size());
  }
}

// Error is set only on failure. The header and level positions in File may be changed in either
// case, as the writing runs LayOut on it.
bool SaveTvrFile(const std::string& Path, TTvrFile& File, std::string& Error) {
  tvn::TReplaceFailure failure;
  if (tvn::WriteReplacing(Path, "Tvr", [&](tvn::TByteSink& Sink) { WriteTvrFile(Sink, File); }, failure))
    return true;
  Error = failure.Message;
  return false;
}

// Takes packed rows, top row first, leftmost pixel in the highest bit, and replaces the levels of
// File. The record positions are not set here; LayOut does that when the file is written.
void BuildLevels(TTvrFile& File, std::uint32_t Width, std::uint32_t Height, std::span<const std::uint8_t> Rows) {
  const std::size_t rb = RowBytes(Width);
  if (Width == 0 || Height == 0 || Width > kMaxWidth || Height > kMaxHeight || Rows.size() < rb * Height)
    throw EInternalError("TVR: obraz");
  // Level 2: a pixel is ink when any pixel of its 4 x 4 block is.
  const std::uint32_t w2 = (Width + 3) / 4, h2 = (Height + 3) / 4;
  const std::size_t rb2 = RowBytes(w2);
  std::vector<std::uint8_t> reduced(rb2 * h2, 0);
  for (std::uint32_t y = 0; y < Height; ++y) {
    const std::uint8_t* src = Rows.data() + rb * y;
    std::uint8_t* dst = reduced.data() + rb2 * (y / 4);
    for (std::size_t byte = 0; byte < rb; ++byte) {
      // Blank bytes can add no ink and are skipped whole.
      if (src[byte] == 0) continue;
      for (int bit = 0; bit < 8; ++bit)
        if (src[byte] & (0x80 >> bit)) {
          // Byte 1, bit 2 is pixel 10, which falls into reduced pixel 2 and sets 0x20 in byte 0 of
          // the reduced row.
          const std::size_t x2 = (byte * 8 + static_cast<std::size_t>(bit)) / 4;
          dst[x2 / 8] |= static_cast<std::uint8_t>(0x80 >> (x2 % 8));
        }
    }
  }
  TTvrHeader& h = File.Header;
  // The header has room for one code table, so the bytes of both levels are counted together.
  std::vector<std::uint8_t> all(Rows.begin(), Rows.begin() + static_cast<std::ptrdiff_t>(rb * Height));
  all.insert(all.end(), reduced.begin(), reduced.end());
  ChooseRunCode(all, h.Codes, h.Escape);
  const TRunEncoder enc = MakeEncoder(h.Codes, h.Escape);
  const auto code = [&](std::uint32_t W, std::uint32_t H, const std::uint8_t* Src) {
    TTvrLevel level;
    level.Width = W;
    level.Height = H;
    level.Offsets.reserve(std::size_t{H} + 1);
    level.Offsets.push_back(0);
    const std::size_t n = RowBytes(W);
    for (std::uint32_t y = 0; y < H; ++y) {
      EncodeRow(enc, std::span<const std::uint8_t>(Src + n * y, n), level.Data);
      // The end of each row is the start of the next, so the last offset equals the data length,
      // as LayOut demands.
      level.Offsets.push_back(static_cast<std::uint32_t>(level.Data.size()));
    }
    return level;
  };
  File.Levels.clear();
  File.Levels.push_back(code(Width, Height, Rows.data()));
  File.Levels.push_back(code(w2, h2, reduced.data()));
  // ReadLevel refuses a file whose level 0 differs from these two fields.
  h.Width = Width;
  h.Height = Height;
  h.LevelCount = 2;
}

// The word holds the year in the top 7 bits, the month in 4 and the day in the low 5. 12399 is 24
// * 512 + 3 * 32 + 15 and gives "24.03.15".
std::string DateWordToText(std::uint16_t Date) {
  const auto two = [](unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return two(Date >> 9) + "." + two((Date >> 5) & 0x0F) + "." + two(Date & 0x1F);
}

std::uint16_t TextToDateWord(const std::string& Text) {
  unsigned parts[3] = {0, 0, 0};
  std::size_t i = 0;
  for (unsigned& part : parts) {
    std::size_t digits = 0;
    // At most nine digits are taken, so the number fits an unsigned of 32 bits.
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9' && digits < 9) {
      part = part * 10 + static_cast<unsigned>(Text[i] - '0');
      ++i;
      ++digits;
    }
    // A part without digits makes the whole result 0, so "24.03" gives 0.
    if (digits == 0) return 0;
    // Any character passes as the separator. After the last part i may lie beyond the end, which
    // the size test in the loop allows for.
    ++i;  // the separator
  }
  // A four-digit year keeps its last two digits, so "2024.3.15" gives 12399. The masks stop a
  // large month or day from spilling into the next field but don't check it: month 17 becomes 1.
  return static_cast<std::uint16_t>(((parts[0] % 100) << 9) | ((parts[1] & 0x0F) << 5) | (parts[2] & 0x1F));
}

}  // namespace tvr
