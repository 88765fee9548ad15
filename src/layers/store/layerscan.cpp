// The scans of a layer file: the rectangle scan (cell-guided), the live scan
// (occupied runs), the query scan (every slot) and the statistics count.
#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/storage/bytes.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerfile.h"
#include "layers/store/layerquery.h"
#include "layers/store/layerstats.h"

using namespace layerfmt;

namespace {
// The look-ahead window of the cell-guided reads: a gap of fewer than this
// many non-candidates between two candidates is read through rather than
// skipped.
constexpr std::int64_t kLookAhead = 16;
// The bits of a record's state word that the format never sets (it holds
// the kind in bits 0-4 and the state in bits 30-31): a slot with any of them
// is damaged, not a record.
constexpr std::uint32_t kRecStrayBits = 0x3FFFFFE0u;
// A packet read whole is read in pieces of about this many bytes: a scan's
// buffer stays small enough for the heap to serve it again from memory it
// already holds, where a packet's 4096 slots would take fresh pages (and a
// page fault each) for every scan and every run of a load.
constexpr std::int64_t kWholeReadBytes = 64 * 1024;
}  // namespace

void TNewTextLinWarstwaFile::StartCursor(TScanCursor& c, std::int64_t first, std::int64_t end) const {
  c.buffer.resize(static_cast<std::size_t>(WholeReadSlots() * recSize_));
  c.bufIndex = c.bufCount = 0;
  c.bufFirst = 1;
  c.nextPacket = first;
  c.endPacket = end;
  c.packetOpen = false;
  c.packetWhole = false;
  c.fileSize = file_.Size();
  c.damaged = 0;
  c.endedEarly = false;
}

void TNewTextLinWarstwaFile::StartScan(Scan kind) {
  // A scan reads what the bulk-add scope holds from the file.
  WriteHeld();
  scan_ = kind;
  StartCursor(scanAt_, 0, std::numeric_limits<std::int64_t>::max());
  damagedRecords_ = 0;
}

void TNewTextLinWarstwaFile::EndScan() {
  // The operations that begin with EndScan read or change what the held
  // bytes follow: those are written first.
  WriteHeld();
  StopScan();
}

void TNewTextLinWarstwaFile::StopScan() {
  scan_ = Scan::None;
  query_ = nullptr;
  scanAt_.packetOpen = false;
  scanAt_.bufIndex = scanAt_.bufCount = 0;
  std::vector<std::uint8_t>().swap(scanAt_.buffer);
  scanAt_.candidate.clear();
}

void TNewTextLinWarstwaFile::DecodeRecord(const std::uint8_t* f, ObjectSaveRecord& rec) const {
  DecodeInto(f, rec.BytesToDecode().data());
}

bool TNewTextLinWarstwaFile::RectMissesPacket(const PacketHeader& p) const {
  // An overlap of zero width or height is no miss: the exact point test
  // decides, as it does when the index is not in use. A coordinate lies in
  // the extent when 0 <= v - o <= d with the difference taken as the cells
  // take it: o + d itself may round below the far edge of the points, and a
  // rectangle on that edge then looked as if it missed the packet.
  auto misses = [](double low, double high, double o, double d) {
    return !(high - o >= 0.0) || !(low - o <= d);
  };
  return misses(rect_.X1, rect_.X2, p.x0, p.dx) || misses(rect_.Y1, rect_.Y2, p.y0, p.dy);
}

std::int64_t TNewTextLinWarstwaFile::WholeReadSlots() const {
  return std::clamp<std::int64_t>(kWholeReadBytes / std::max<std::int64_t>(recSize_, 1), 1, kRecordsPerPacket);
}

int TNewTextLinWarstwaFile::Refill(Reader reader, TScanCursor& c) {
  if (!SlotsKnown()) return -1;  // no record address is known yet
  // Count slots read at At into the buffer, the first of them record First:
  // the records read, 0 when the file ends there, -1 on a read error.
  const auto readSlots = [&](std::int64_t At, std::int64_t Count, std::int64_t First) {
    // A run of candidates may be longer than a piece of a whole packet.
    if (c.buffer.size() < static_cast<std::size_t>(Count * recSize_))
      c.buffer.resize(static_cast<std::size_t>(Count * recSize_));
    const std::int64_t got = file_.ReadAt(static_cast<std::uint64_t>(At), c.buffer.data(),
                                          static_cast<std::size_t>(Count * recSize_));
    if (got < 0) return -1;
    c.bufFirst = First;
    c.bufIndex = 0;
    c.bufCount = got / recSize_;
    if (c.bufCount == 0) {
      c.endedEarly = true;
      return 0;
    }
    return static_cast<int>(c.bufCount);
  };
  const std::int64_t P = PacketSize(recSize_);
  const std::int64_t base = DataStart(slots_);
  for (;;) {
    if (!c.packetOpen) {
      if (c.nextPacket >= c.endPacket) return 0;
      const std::int64_t start = base + c.nextPacket * P;
      if (c.fileSize < 0) return -1;
      if (start >= c.fileSize) {
        c.endedEarly = true;
        return 0;
      }
      c.packetIndex = c.nextPacket;
      ++c.nextPacket;
      c.packetWhole = false;
      bool whole = true;
      if (reader != Reader::Plain && indexInUse_) {
        PacketHeader p;
        if (!ReadPacketHeader(file_, start, p)) return -1;
        if ((p.flags & kPacketCells) != 0) {
          bool passOver = (p.flags & kPacketNoLive) != 0;
          if (reader == Reader::Cells && !passOver)
            passOver = RectMissesPacket(p) && (p.flags & kPacketOutside) == 0;
          if (passOver) {
            if (!p.Full()) {
              c.endedEarly = true;
              return 0;
            }
            continue;
          }
          if (reader == Reader::Cells || (p.flags & kPacketZeroCell) != 0) {
            whole = false;
            c.packetUsed = p.Used();
            std::vector<std::uint8_t> cells(static_cast<std::size_t>(c.packetUsed * 4));
            if (!cells.empty() &&
                file_.ReadAt(static_cast<std::uint64_t>(start + kPacketHeaderSlot), cells.data(),
                             cells.size()) != static_cast<std::int64_t>(cells.size()))
              return -1;
            if (reader == Reader::Cells) SetQueryCells(rect_, p);
            c.candidate.assign(static_cast<std::size_t>(c.packetUsed), 0);
            for (std::int64_t i = 0; i < c.packetUsed; ++i) {
              const std::uint32_t e = GetU32(&cells[static_cast<std::size_t>(i * 4)]);
              c.candidate[static_cast<std::size_t>(i)] =
                  e != 0 && (reader == Reader::Occupied || EntryInQuery(e));
            }
            c.slot = 0;
            c.packetOpen = true;
          }
        }
      }
      if (whole) {
        c.packetWhole = true;
        c.slot = 0;
        c.packetOpen = true;
      }
    }
    if (c.packetWhole) {
      // The packet's slots in pieces, as one read of them all would give
      // them: a piece the file ends in is the packet's last.
      if (c.slot >= kRecordsPerPacket) {
        c.packetOpen = false;
        continue;
      }
      const std::int64_t first = c.slot;
      const std::int64_t count = std::min(WholeReadSlots(), kRecordsPerPacket - first);
      c.slot += count;
      const bool ended = c.endedEarly;
      const int got = readSlots(base + c.packetIndex * P + kPacketOverhead + first * recSize_, count,
                                c.packetIndex * kRecordsPerPacket + first + 1);
      if (got < count) c.packetOpen = false;
      // The file ends at a piece's end: the packet's end, as one read
      // would have met it.
      if (got == 0 && first > 0) {
        c.endedEarly = ended;
        continue;
      }
      return got;
    }
    // A packet with cells, read through a look-ahead window over the next
    // 16 slots (fewer at the end of the used slots): the slots before the
    // window's first candidate are passed over while further slots remain to
    // shift in; the run then goes on while a candidate lies in the window,
    // so a gap of fewer than 16 non-candidates is read through; once the
    // packet's slots are used up, the slots still in the window join the
    // run. Records read through are tested exactly like the candidates.
    if (c.slot >= c.packetUsed) {
      // Only a full packet has a packet after it.
      if (c.packetUsed < kRecordsPerPacket) {
        c.endedEarly = true;
        return 0;
      }
      c.packetOpen = false;
      continue;
    }
    auto cand = [&](std::int64_t i) { return c.candidate[static_cast<std::size_t>(i)] != 0; };
    auto remain = [&] { return c.slot + kLookAhead < c.packetUsed; };
    auto windowHolds = [&] {
      const std::int64_t end = std::min(c.slot + kLookAhead, c.packetUsed);
      for (std::int64_t i = c.slot; i < end; ++i)
        if (cand(i)) return true;
      return false;
    };
    while (remain() && !cand(c.slot)) ++c.slot;
    if (!windowHolds()) {
      c.slot = c.packetUsed;
      continue;
    }
    const std::int64_t first = c.slot;
    while (remain() && windowHolds()) ++c.slot;
    if (!remain()) c.slot = c.packetUsed;
    return readSlots(base + c.packetIndex * P + kPacketOverhead + first * recSize_, c.slot - first,
                     c.packetIndex * kRecordsPerPacket + first + 1);
  }
}

void TNewTextLinWarstwaFile::DecodeNumbered(const std::uint8_t* f, std::int64_t n,
                                            ObjectSaveRecord& rec) const {
  auto& s = rec.BytesToDecode();
  DecodeInto(f, s.data());
  PutU32(&s[kRecIndex], static_cast<std::uint32_t>(n));
}

int TNewTextLinWarstwaFile::NextInCursor(ObjectSaveRecord& rec, Scan kind, Reader reader, TScanCursor& c) {
  for (;;) {
    if (c.bufIndex >= c.bufCount) {
      const int got = Refill(reader, c);
      if (got <= 0) return got < 0 ? kDBNothing : kDBEnd;
    }
    const std::uint8_t* f = &c.buffer[static_cast<std::size_t>(c.bufIndex * recSize_)];
    const std::int64_t n = c.bufFirst + c.bufIndex;
    ++c.bufIndex;
    const std::uint32_t state = GetU32(f);
    if ((state & kRecInUse) == 0) continue;
    if ((state & kRecStrayBits) != 0) {
      ++c.damaged;
      continue;
    }
    if (kind == Scan::Query) {
      if (query_ && !query_->Accept(f, Kind())) continue;
      DecodeNumbered(f, n, rec);
      if (query_ && !query_->AcceptElement(rec, Kind())) continue;
      return kDBOk;
    }
    if (state & kRecArchivedBit) continue;
    if (kind == Scan::Rect && !PointInRect(f, rect_)) continue;
    DecodeNumbered(f, n, rec);
    return kDBOk;
  }
}

int TNewTextLinWarstwaFile::NextStored(ObjectSaveRecord& rec, Scan kind, Reader reader) {
  if (!open_ || scan_ != kind) return kDBNothing;
  const int rc = NextInCursor(rec, kind, reader, scanAt_);
  damagedRecords_ = scanAt_.damaged;
  if (rc != kDBOk) StopScan();
  return rc;
}

std::int64_t TNewTextLinWarstwaFile::StartLiveRuns() {
  EndScan();
  damagedRecords_ = 0;
  if (!open_ || !SlotsKnown()) return 0;
  const std::int64_t size = file_.Size();
  const std::int64_t base = DataStart(slots_);
  const std::int64_t P = PacketSize(recSize_);
  if (size <= base) return 0;
  return (size - base + P - 1) / P;
}

TNewTextLinWarstwaFile::TLiveRun::TLiveRun(TNewTextLinWarstwaFile& File, std::int64_t First, std::int64_t End)
    : file_(File) {
  file_.StartCursor(at_, First, End);
}

int TNewTextLinWarstwaFile::TLiveRun::Next(ObjectSaveRecord& rec) {
  if (failed_) return kDBNothing;
  const int rc = file_.NextInCursor(rec, Scan::Live, Reader::Occupied, at_);
  if (rc == kDBNothing) failed_ = true;
  return rc;
}

int TNewTextLinWarstwaFile::SeekFirst(const TLayerRect& rect, ObjectSaveRecord& rec) {
  if (!open_) return kDBNotOpen;
  StartScan(Scan::Rect);
  rect_ = rect;
  return ReadNext(rec);
}

int TNewTextLinWarstwaFile::ReadNext(ObjectSaveRecord& rec) {
  return NextStored(rec, Scan::Rect, Reader::Cells);
}

int TNewTextLinWarstwaFile::ReadCurrent(ObjectSaveRecord& rec) {
  if (!open_) return kDBNotOpen;
  StartScan(Scan::Live);
  return ReadRecord(rec);
}

int TNewTextLinWarstwaFile::ReadRecord(ObjectSaveRecord& rec) {
  return NextStored(rec, Scan::Live, Reader::Occupied);
}

int TNewTextLinWarstwaFile::SeekRecord(TWarQuery* query, ObjectSaveRecord& rec) {
  RequireOpen();
  StartScan(Scan::Query);
  query_ = query;
  return ReadRecordAtSeek(rec);
}

int TNewTextLinWarstwaFile::ReadRecordAtSeek(ObjectSaveRecord& rec) {
  return NextStored(rec, Scan::Query, Reader::Plain);
}

int TNewTextLinWarstwaFile::ReadRecordAt(std::int64_t n, ObjectSaveRecord& rec) {
  if (!open_) return kDBNothing;
  EndScan();
  std::vector<std::uint8_t> f(static_cast<std::size_t>(recSize_));
  ReadStored(n, f.data(), ShortReadMessage(), FreeSlotMessage());
  DecodeNumbered(f.data(), n, rec);
  return kDBOk;
}

void TNewTextLinWarstwaFile::Statystyka(TDBStatystykaList& list) {
  RequireOpen();
  const int highest = desc_[kDescHighest];
  list.Resize(highest + 1);
  StartScan(Scan::Live);
  try {
    for (;;) {
      if (scanAt_.bufIndex >= scanAt_.bufCount) {
        const int got = Refill(Reader::Occupied, scanAt_);
        if (got < 0) throw EDBError(kBadFileStructure);
        if (got == 0) break;
      }
      const std::uint8_t* f = &scanAt_.buffer[static_cast<std::size_t>(scanAt_.bufIndex * recSize_)];
      ++scanAt_.bufIndex;
      const std::uint32_t state = GetU32(f);
      if ((state & kRecInUse) == 0 || (state & kRecArchivedBit) != 0) continue;
      const int sub = f[kRecSublayerByte] > highest ? 0 : f[kRecSublayerByte];
      AddToStatistics(f, list.Item(sub));
    }
  } catch (...) {
    StopScan();
    throw;
  }
  StopScan();
}
