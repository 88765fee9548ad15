/*
 * Converts a layer file of the old format into a new file of the current one, record by record and
 * in the same order. The constructor checks the source and creates the destination; Run then
 * writes the file header, the sublayer slots and the records, and Finish fills in the totals known
 * only at the end. Output passes through Write into a memory buffer, while Patch changes bytes
 * already written, whether they are still buffered or on disk. A conversion that stops before
 * Finish completes leaves no destination file, because the destructor deletes it.
 */
#include "layers/store/layerconv.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/storage/bytes.h"
#include "foundation/text/datetime.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/numtext.h"
#include "layers/store/layerformat.h"
#include "layers/store/oldformat.h"

using namespace oldfmt;

namespace {

constexpr std::size_t kFlushAt = 64 * 1024;
constexpr float kMaxWidth = 1000.0f;

// Progress positions are 32-bit, so sizes and offsets beyond 2147483647 stay at that value instead
// of wrapping to negative.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(v, std::numeric_limits<std::int32_t>::max()));
}

// Stores bytes as string[n] at p; true when they were cut.
bool PutString(std::uint8_t* p, std::size_t n, std::string_view bytes) {
  // Only the length byte and len bytes are written; the rest of the field keeps its content, so
  // callers pass zeroed buffers. With n = 25, a text of 30 bytes stores length 25 and answers
  // true.
  const std::size_t len = std::min(n, bytes.size());
  p[0] = static_cast<std::uint8_t>(len);
  std::memcpy(p + 1, bytes.data(), len);
  return bytes.size() > n;
}

// Widths above what the current format accepts are kept at its limit.
float Width(const std::uint8_t* real) { return std::min(ToSingle(Real(real)), kMaxWidth); }

}  // namespace

// Every check on the source comes before the destination is created, so a refused source leaves
// nothing behind. This order matters: a constructor that throws does not run the destructor, which
// is what would delete the file.
TKonwersjaWarstwy::TKonwersjaWarstwy(const std::string& source, const std::string& destination,
                                     IConversionProgress& progress)
    : progress_(progress), sourcePath_(source), destPath_(destination) {
  progress_.CheckCanceled();
  source_ = FileOpener().FileOpen(source, fmOpenRead | fmShareDenyNone);
  if (!source_.IsOpen()) throw EWindowsIOError("Brak pliku:" + source);
  sourceSize_ = source_.Size();
  std::size_t slash = source.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  Header h;
  if (ReadHeader(source_, 0, name, h) != 0) throw EWarstwaFormat(kBadLayerFormat);
  highest_ = StoredHighest(h);
  // Slots are numbered from 0, so the highest must stay below kSlots; live_ is indexed by sublayer
  // and relies on this.
  if (highest_ >= kSlots)
    throw EWarstwaFormat(std::string(kBadLayerFormat) + ": numer podwarstwy " +
                         std::to_string(highest_) + " poza dziesięcioma podwarstwami");
  slot0_.assign(h.begin(), h.end());
  text_ = h[kHKind] != kOldKindLine;
  oldSize_ = text_ ? kTextRecordSize : kLineRecordSize;
  newSize_ = text_ ? layerfmt::kTextRecordSize : layerfmt::kLineRecordSize;
  // A piece of a record at the end (a copy or a save cut short) is no
  // record: the whole ones before it are converted and the run reports it.
  const std::int64_t records = (sourceSize_ - kDataStart) / oldSize_;
  // Two whole records followed by 10 stray bytes give TornRecord 3 and TornBytes 10; Run subtracts
  // TornBytes to find where reading ends.
  if ((sourceSize_ - kDataStart) % oldSize_ != 0) {
    result_.TornRecord = records + 1;
    result_.TornBytes = (sourceSize_ - kDataStart) % oldSize_;
  }
  // Rounded up, since a partly filled last packet still carries its full overhead. The resulting
  // size is checked before any output exists.
  const std::int64_t packets = (records + layerfmt::kRecordsPerPacket - 1) / layerfmt::kRecordsPerPacket;
  if (layerfmt::DataStart(kSlots) + packets * layerfmt::kPacketOverhead + records * newSize_ >
      layerfmt::kMaxFileSize)
    throw EWarstwaFormat(std::string(kBadLayerFormat) + ": warstwa za duża do konwersji");
  // CreateNew refuses an existing file, and created_ is set only after success, so the destructor
  // cannot delete a file this object did not create.
  if (!dest_.Open(destination, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                  platform::FileCreation::CreateNew))
    throw EWindowsIOError("Nie można utworzyć pliku " + destination, platform::LastError());
  created_ = true;
}

// The output is closed before deletion because it is held open exclusively.
TKonwersjaWarstwy::~TKonwersjaWarstwy() {
  source_.Close();
  if (!created_) return;
  dest_.Close();
  // Half a layer is no layer: what was written goes.
  if (!finished_) platform::DeleteFile(destPath_);
}

void TKonwersjaWarstwy::RaiseWrite() {
  // The error code is fetched first, before building the message can run other calls that change
  // it.
  const std::uint32_t code = platform::LastError();
  throw EInOutError("Błąd zapisu pliku " + destPath_ + " (" + platform::ErrorText(code) + ")",
                    static_cast<int>(code));
}

// Keeps pos_ at the offset where the next block will go, counting buffered bytes; FreeRecord and
// ConvertRecord take their offsets from it. A flush happens only after a whole block is appended,
// so no block is split between disk and buffer.
void TKonwersjaWarstwy::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  pending_.insert(pending_.end(), p, p + size);
  pos_ += static_cast<std::int64_t>(size);
  if (pending_.size() >= kFlushAt) Flush();
}

// The range must lie inside one block already passed to Write. Since blocks are flushed whole,
// comparing the start offset alone decides between buffer and disk.
void TKonwersjaWarstwy::Patch(std::int64_t offset, const void* data, std::size_t size) {
  if (offset >= pendingAt_) {
    std::memcpy(&pending_[static_cast<std::size_t>(offset - pendingAt_)], data, size);
    return;
  }
  if (dest_.WriteAt(static_cast<std::uint64_t>(offset), data, size) != static_cast<std::int64_t>(size))
    RaiseWrite();
}

void TKonwersjaWarstwy::Flush() {
  if (!pending_.empty() &&
      dest_.WriteAt(static_cast<std::uint64_t>(pendingAt_), pending_.data(), pending_.size()) !=
          static_cast<std::int64_t>(pending_.size()))
    RaiseWrite();
  // pendingAt_ is the file offset of the first buffered byte, so it advances by exactly what was
  // written, before the buffer is emptied.
  pendingAt_ += static_cast<std::int64_t>(pending_.size());
  pending_.clear();
}

// Runs once per object, as the counters, the buffer and the closed output carry over. The order of
// the Write calls is the file layout: header, kSlots slots, then packets of records.
TConversionResult TKonwersjaWarstwy::Run() {
  using namespace layerfmt;
  // Taken once, so all converted records carry the same time stamp.
  NowPackedDateTime(stamp_);
  progress_.SetMax(Clamp32(sourceSize_));
  progress_.SetPosition(0);

  std::uint8_t header[kHeaderSize] = {};
  std::memcpy(header, kMagic, 4);
  PutU16(header + 4, kMagicWord);
  std::uint8_t* d = header + kDescriptorOffset;
  PutU16(d + kDescLength, static_cast<std::uint16_t>(kDescriptorSize));
  PutU32(d + kDescKind, text_ ? kKindText : kKindLine);
  PutString(d + kDescText, 79, MazoviaToCp1250(StoredString(&slot0_[kHDescription], 80)));
  d[kDescHighest] = static_cast<std::uint8_t>(highest_);
  d[kDescSlots] = kSlots;
  d[kDescReserved] = 2;
  // The packet, record and free counts are still zero here; Finish patches them in.
  Write(header, sizeof header);

  const std::size_t slash = sourcePath_.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? sourcePath_ : sourcePath_.substr(slash + 1);
  WriteSlot(slot0_.data());
  for (int i = 1; i < kSlots; ++i) {
    // Unused slots are written as zeros, not skipped, because the records must start after all
    // kSlots slots.
    if (i > highest_) {
      const std::uint8_t zero[layerfmt::kSlotSize] = {};
      Write(zero, sizeof zero);
      continue;
    }
    Header h;
    // A slot that cannot be read gets the defaults of a header record.
    if (ReadHeader(source_, i, name, h) != 0) h = DefaultHeader();
    WriteSlot(h.data());
  }

  // The largest multiple of the old record size within 65535 bytes, so that no record straddles
  // two reads; a size of 100 would give 65500.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>((65535 / oldSize_) * oldSize_));
  std::int64_t at = kDataStart;
  const std::int64_t end = sourceSize_ - result_.TornBytes;  // the end of the whole records
  while (at < end) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(buffer.size()), end - at));
    if (source_.ReadAt(static_cast<std::uint64_t>(at), buffer.data(), want) != static_cast<std::int64_t>(want)) {
      const std::uint32_t code = platform::LastError();
      throw EInOutError("Błąd odczytu pliku " + sourcePath_ + " (" + platform::ErrorText(code) + ")",
                        static_cast<int>(code));
    }
    for (std::size_t off = 0; off + static_cast<std::size_t>(oldSize_) <= want;
         off += static_cast<std::size_t>(oldSize_)) {
      progress_.SetPosition(Clamp32(at + static_cast<std::int64_t>(off)));
      ConvertRecord(&buffer[off]);
    }
    at += static_cast<std::int64_t>(want);
  }
  Finish();
  return result_;
}

void TKonwersjaWarstwy::WriteSlot(const std::uint8_t* o) {
  using namespace layerfmt;
  std::uint8_t s[layerfmt::kSlotSize] = {};
  const std::uint32_t kind = text_ ? kKindText : kKindLine;
  // The old one-byte settings are packed into one flag word. In a text layer, text bits 3 with
  // kHTextA 1 and kHTextB 0 add 0xC0000 and 0x10000.
  std::uint32_t flags = kind | (static_cast<std::uint32_t>(o[kHShown]) << 2) |
                        (static_cast<std::uint32_t>(o[kHByte335]) << 3);
  const double sizeMultiplier = Real(&o[kHSizeMultiplier]);
  if (text_) {
    flags |= (static_cast<std::uint32_t>(o[kHTextBits] & 3) << 18) |
             (static_cast<std::uint32_t>(o[kHTextA]) << 16) | (static_cast<std::uint32_t>(o[kHTextB]) << 17);
    if (sizeMultiplier != 0) flags |= 0x100000;
  } else {
    flags |= (static_cast<std::uint32_t>(o[kHByte354] & 3) << 16) |
             (static_cast<std::uint32_t>(o[kHByte353]) << 18);
  }
  PutU16(s + kSubLength, static_cast<std::uint16_t>(kSublayerHeaderSize));
  PutU32(s + kSubType, flags);
  PutString(s + kSubShortName, 13, MazoviaToCp1250(StoredString(&o[kHShortName], 10)));
  PutString(s + kSubFullName, 79, MazoviaToCp1250(StoredString(&o[kHDescription], 80)));
  PutU32(s + kSubColour, StdColor(GetU16(&o[kHColour])));
  PutF64(s + kSubThreshold, Real(&o[kHThreshold]));
  PutF32(s + kSubWidth, Width(&o[kHLineWidth]));
  std::uint8_t* b = s + kParamBlockOffset;
  if (text_) {
    PutU16(b, static_cast<std::uint16_t>(kTextBlockSize));
    b[2] = o[kHJustification];
    // An old multiplier of 0 is stored as 1.0 with flag 0x100000 left clear, so the flag tells an
    // unset multiplier from a real 1.0.
    PutF32(b + 4, sizeMultiplier == 0 ? 1.0f : ToSingle(sizeMultiplier));
    PutF32(b + 8, 0.5f);
    PutF32(b + 12, 1.0f);
    PutF32(b + 16, 2.0f);
    PutF32(b + 20, 5.0f);
  } else {
    PutU16(b, static_cast<std::uint16_t>(kLineBlockSize));
    // Style numbers move up by one: old style 0 becomes 1.
    PutU16(b + 2, static_cast<std::uint16_t>(GetU16(&o[kHStyle]) + 1));
    PutF32(b + 4, Width(&o[kHWidth1]));
    PutF32(b + 8, Width(&o[kHWidth2]));
    b[12] = o[kHScreenWidth];
    PutF32(b + 13, 1.0f);
  }
  Write(s, sizeof s);
}

void TKonwersjaWarstwy::ConvertRecord(const std::uint8_t* r) {
  using namespace layerfmt;
  progress_.CheckCanceled();
  ++result_.Records;
  // A packet header goes out just before the first record of each packet. It is marked full in
  // advance; Finish corrects the last one if it ends partly filled.
  if (++inPacket_ > kRecordsPerPacket) {
    ++packets_;
    packetAt_ = pos_;
    std::vector<std::uint8_t> head(static_cast<std::size_t>(kPacketOverhead), 0);
    PutU16(head.data(), static_cast<std::uint16_t>(kPacketHeaderSize));
    PutU32(head.data() + 4, kPacketFull);
    Write(head.data(), head.size());
    inPacket_ = 1;
  }
  std::vector<std::uint8_t> f(static_cast<std::size_t>(newSize_), 0);
  // A deleted record still gets a full-size place in the output and counts in Records, so the
  // records after it keep their ordinal numbers.
  if (r[0] != 0) {
    FreeRecord(f.data());
  } else {
    if (text_) TextRecord(r, f.data());
    else LineRecord(r, f.data());
    // Counted from the converted record, whose sublayer has already been brought into range.
    ++live_[f[kRecSublayerByte]];
  }
  Write(f.data(), f.size());
}

// Byte 43 packs three values: kind in bits 0 to 2, a flag in bit 3 and a number in bits 4 to 7.
// For example 0xF8 is kind 0, flag set, number 15.
void TKonwersjaWarstwy::LineRecord(const std::uint8_t* r, std::uint8_t* f) {
  const std::uint8_t kindByte = r[43];
  const int kind = kindByte & 7;
  const int nibble = kindByte >> 4;
  PutU32(f, static_cast<std::uint32_t>(kind) | ((kindByte & 8) ? 0x10u : 0u) | layerfmt::kRecInUse);
  PutU16(f + 4, kConverterUser);
  PutU16(f + 6, kConverterUser);
  PutU32(f + 8, stamp_);
  PutU32(f + 12, stamp_);
  // A sublayer number above the highest in the header has no slot, so the record goes to sublayer
  // 0.
  f[16] = r[44] > highest_ ? 0 : r[44];
  PutU16(f + 18, static_cast<std::uint16_t>(nibble));
  PutU16(f + 72, 1000);
  // Here the bytes from r + 25 hold two 16-bit words that replace the number and the default 1000;
  // for kinds 1 and 2 the same bytes hold a real.
  if (kind == 0 && nibble == 15) {
    PutU16(f + 18, GetU16(r + 27));
    PutU16(f + 72, GetU16(r + 25));
  }
  PutF64(f + 24, Real(r + 1));
  PutF64(f + 32, Real(r + 7));
  PutF32(f + 40, ToSingle(Real(r + 31)));
  if (kind == 0 || kind == 1) {
    PutF64(f + 44, Real(r + 13));
    PutF64(f + 52, Real(r + 19));
    PutF32(f + 60, ToSingle(Real(r + 37)));
  }
  if (kind == 1 || kind == 2) PutF64(f + 64, Real(r + 25));
}

void TKonwersjaWarstwy::TextRecord(const std::uint8_t* r, std::uint8_t* f) {
  const double x = Real(r + 1), y = Real(r + 7);
  const std::string text = StoredString(r + 26, kTextMax);
  std::uint32_t kind = 0;
  // The reference-point flag wins over the symbol mark, so a flagged text that starts with the
  // mark is still kind 1.
  if (r[25] & kRefPointFlag) kind = 1;
  else if (!text.empty() && static_cast<std::uint8_t>(text[0]) == kSymbolMark) kind = 4;
  PutU32(f, kind | layerfmt::kRecInUse);
  PutU16(f + 4, kConverterUser);
  PutU16(f + 6, kConverterUser);
  PutU32(f + 8, stamp_);
  PutU32(f + 12, stamp_);
  f[16] = r[57] > highest_ ? 0 : r[57];
  PutF32(f + 21, ToSingle(Real(r + 13)));
  const float angle = ToSingle(Real(r + 19));
  switch (kind) {
    case 0:
      PutString(f + 25, 34, MazoviaToCp1250(text));
      PutF64(f + 60, x);
      PutF64(f + 68, y);
      PutF32(f + 76, angle);
      f[80] = r[25];
      break;
    case 1:
      if (PutString(f + 25, kRefTextMax, MazoviaToCp1250(text))) ++result_.CutTexts;
      PutF64(f + 44, x);
      PutF64(f + 52, y);
      PutF32(f + 60, angle);
      f[64] = r[25];
      // Subtracted in double and narrowed afterwards: 5000000.25 - 5000000 keeps its 0.25, whereas
      // a single near five million has steps of 0.5.
      PutF32(f + 65, ToSingle(Real(r + 51) - x));
      PutF32(f + 69, ToSingle(Real(r + 45) - y));
      break;
    default:
      // The leading mark is dropped, as kind 4 already says it is a symbol, and the rest is copied
      // without code page conversion.
      if (PutString(f + 25, 25, text.substr(1))) ++result_.CutTexts;
      PutF64(f + 51, x);
      PutF64(f + 59, y);
      PutF32(f + 67, angle);
      break;
  }
}

// Links deleted records into a chain by file offset, and must run before the record is written,
// while pos_ is still its offset. Offset 0 belongs to the file header, so 0 can mean no free
// record, and a next field left 0 ends the chain.
void TKonwersjaWarstwy::FreeRecord(std::uint8_t* f) {
  ++result_.Deleted;
  const std::int64_t p = pos_;
  if (firstFree_ == 0) {
    firstFree_ = lastFree_ = runStart_ = p;
  } else {
    // A gap, from a live record or a packet header, ends a run of adjacent free records. With
    // 100-byte records free at 1000, 1100, 1200 and then 1500, the record at 1000 receives count 3
    // and last offset 1200.
    if (p != lastFree_ + newSize_) {
      if (lastFree_ > runStart_) {
        std::uint8_t run[8];
        PutU32(run, static_cast<std::uint32_t>((lastFree_ - runStart_) / newSize_ + 1));
        PutU32(run + 4, static_cast<std::uint32_t>(lastFree_));
        Patch(runStart_ + 4, run, sizeof run);
      }
      runStart_ = p;
    }
    std::uint8_t next[4];
    PutU32(next, static_cast<std::uint32_t>(p));
    Patch(lastFree_, next, sizeof next);
    lastFree_ = p;
  }
  PutU32(f + 4, 1);
}

void TKonwersjaWarstwy::Finish() {
  using namespace layerfmt;
  progress_.CheckCanceled();
  std::uint8_t d[kDescriptorSize];
  // The descriptor may still be in the buffer, so it has to reach the disk before it is read back;
  // the patches that follow then go straight to the file.
  Flush();
  if (dest_.ReadAt(kDescriptorOffset, d, sizeof d) != static_cast<std::int64_t>(sizeof d)) RaiseWrite();
  PutU16(d + kDescPackets, static_cast<std::uint16_t>(packets_));
  PutU32(d + kDescFreeHead, static_cast<std::uint32_t>(firstFree_));
  PutU32(d + kDescAdded, static_cast<std::uint32_t>(result_.Records));
  PutU32(d + kDescFreeCount, static_cast<std::uint32_t>(result_.Deleted));
  Patch(kDescriptorOffset, d, sizeof d);
  for (int i = 0; i <= highest_; ++i) {
    std::uint8_t live[4];
    PutI32(live, live_[i]);
    Patch(SlotOffset(i) + kSubLive, live, sizeof live);
  }
  // A partly filled last packet gets its record count, and 0 replaces the full mark.
  if (packets_ > 0 && inPacket_ < kRecordsPerPacket) {
    std::uint8_t head[8];
    PutU16(head, static_cast<std::uint16_t>(kPacketHeaderSize));
    PutU16(head + 2, static_cast<std::uint16_t>(inPacket_));
    PutU32(head + 4, 0);
    Patch(packetAt_, head, sizeof head);
  }
  if (!dest_.Flush()) RaiseWrite();
  if (!dest_.Close()) RaiseWrite();
  // Set only after flush and close both succeed; until then the destructor treats the output as
  // incomplete.
  finished_ = true;
}

TConversionResult ConvertLayerFile(const std::string& source, const std::string& destination,
                                   IConversionProgress& progress) {
  // If Run throws, unwinding destroys the converter, which removes the partial output before the
  // caller sees the exception.
  TKonwersjaWarstwy converter(source, destination, progress);
  return converter.Run();
}
