/*
 * Reads line and text layers of the old format by scanning the file from kDataStart in large
 * buffered blocks. SeekFirst or ReadCurrent picks the kind of read and rewinds, ReadNext or
 * ReadRecord continues it, and both take live records from NextStored. The shared base holds the
 * file, the buffer and the position, while the line and text classes supply Decode, InRect and the
 * statistics for their own byte layout. An object runs one scan at a time, so starting another, or
 * calling Statystyka, drops the one in progress.
 */
#include "layers/store/oldlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/datetime.h"
#include "foundation/text/numtext.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerstats.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"

using namespace oldfmt;

namespace {

// The buffer of the sequential reads holds whole records, at most 65535 bytes.
std::int64_t BufferRecords(std::int64_t recordSize) { return 65535 / recordSize; }

// The system error code is taken first, because the calls that build the message could change it.
[[noreturn]] void RaiseRead(const std::string& path) {
  const std::uint32_t code = platform::LastError();
  throw EInOutError("Błąd odczytu pliku " + path + " (" + platform::ErrorText(code) + ")",
                    static_cast<int>(code));
}


std::string Utf8Of(std::string_view cp1250) { return platform::Cp1250ToUtf8(cp1250); }

}  // namespace

TTextLinWarstwaFile::TTextLinWarstwaFile(std::string directory, std::string fileName,
                                         std::int64_t recordSize, std::uint32_t recordCount)
    : TWarstwaFile(std::move(directory), std::move(fileName), recordSize),
      recordCount_(recordCount) {}

TTextLinWarstwaFile::~TTextLinWarstwaFile() = default;

// The mode is also an output: a caller that asked for kOpenWriteIfPossible finds kOpenRead in it
// afterwards, even when the file was already open. A repeated open leaves a running read where it
// was.
int TTextLinWarstwaFile::Open(std::uint8_t& mode) {
  if (mode == kOpenWrite) return kDBAccess;
  if (mode == kOpenWriteIfPossible) mode = kOpenRead;
  if (open_) return kDBOk;
  file_ = FileOpener().FileOpen(Path(), fmOpenRead | fmShareDenyWrite);
  if (!file_.IsOpen())
    return platform::LastError() == platform::kErrorSharingViolation ? kDBAccess : kDBNothing;
  open_ = true;
  readOnly_ = true;
  return kDBOk;
}

int TTextLinWarstwaFile::Close() {
  if (!open_) return kDBNothing;
  EndRead();
  file_.Close();
  open_ = false;
  readOnly_ = false;
  return kDBOk;
}

void TTextLinWarstwaFile::RequireOpen() const {
  if (!open_) throw ENotOpen();
}

std::uint8_t TTextLinWarstwaFile::Sublayer(std::uint8_t stored) const {
  return stored > kSlots ? 0 : stored;
}

// With index and count both 0 the buffer looks used up, so the next NextStored call fills it from
// kDataStart.
void TTextLinWarstwaFile::StartRead(Read kind) {
  read_ = kind;
  fillPos_ = kDataStart;
  bufFirst_ = 0;
  bufIndex_ = 0;
  bufCount_ = 0;
}

void TTextLinWarstwaFile::EndRead() {
  read_ = Read::None;
  buffer_.clear();
  buffer_.shrink_to_fit();
  bufIndex_ = bufCount_ = 0;
}

// The pointer leads into buffer_ and holds only until the next call that refills or frees it.
// Numbers start at 1 and count deleted records too, so they match the positions ReadRecordAt uses.
// With 50-byte records a full buffer holds 1310, and the first record of the second fill gets 1310
// + 1 = 1311.
const std::uint8_t* TTextLinWarstwaFile::NextStored(std::int64_t& number) {
  for (;;) {
    if (bufIndex_ >= bufCount_) {
      // Moves on by whole records only, using the old bufCount_ before the read replaces it. A
      // 20-byte piece left at the end of a file of 50-byte records is thus read again alone, gives
      // 20 / 50 = 0 records and ends the scan.
      const std::int64_t next = fillPos_ + bufCount_ * recSize_;
      bufFirst_ += bufCount_;
      fillPos_ = next;
      if (buffer_.empty()) buffer_.resize(static_cast<std::size_t>(BufferRecords(recSize_) * recSize_));
      const std::int64_t got = file_.ReadAt(static_cast<std::uint64_t>(next), buffer_.data(), buffer_.size());
      if (got < 0) {
        EndRead();
        RaiseRead(Path());
      }
      bufCount_ = got / recSize_;
      bufIndex_ = 0;
      // The end also closes the read, so kDBEnd is answered once and a further call gets
      // kDBNothing.
      if (bufCount_ == 0) {
        EndRead();
        return nullptr;
      }
    }
    const std::uint8_t* r = &buffer_[static_cast<std::size_t>(bufIndex_ * recSize_)];
    ++bufIndex_;
    if (r[0] != 0) continue;  // deleted
    number = bufFirst_ + bufIndex_;
    return r;
  }
}

int TTextLinWarstwaFile::SeekFirst(const TLayerRect& rect, ObjectSaveRecord& rec) {
  if (!open_) return kDBNotOpen;
  StartRead(Read::Rect);
  rect_ = rect;
  return ReadNext(rec);
}

int TTextLinWarstwaFile::ReadNext(ObjectSaveRecord& rec) {
  if (!open_ || read_ != Read::Rect) return kDBNothing;
  std::int64_t n = 0;
  while (const std::uint8_t* r = NextStored(n)) {
    // The test works on the stored bytes, so records outside the rectangle are never decoded.
    if (!InRect(r, rect_)) continue;
    Decode(r, rec);
    // Set after Decode, which begins by clearing rec.
    rec.SetIndex(static_cast<std::uint32_t>(n));
    return kDBOk;
  }
  return kDBEnd;
}

int TTextLinWarstwaFile::ReadCurrent(ObjectSaveRecord& rec) {
  if (!open_) return kDBNotOpen;
  StartRead(Read::Plain);
  return ReadRecord(rec);
}

int TTextLinWarstwaFile::ReadRecord(ObjectSaveRecord& rec) {
  if (!open_ || read_ != Read::Plain) return kDBNothing;
  std::int64_t n = 0;
  const std::uint8_t* r = NextStored(n);
  if (r == nullptr) return kDBEnd;
  Decode(r, rec);
  rec.SetIndex(static_cast<std::uint32_t>(n));
  return kDBOk;
}

// Uses a buffer of its own, so a scan in progress keeps its place. The deleted mark is not tested:
// a deleted record is decoded like a live one.
int TTextLinWarstwaFile::ReadRecordAt(std::int64_t n, ObjectSaveRecord& rec) {
  if (!open_) return kDBNothing;
  const std::int64_t count = (file_.Size() - kDataStart) / recSize_;
  if (n < 1 || n > count)
    throw EInOutError("Błąd odczytu pliku " + Path() + " (rekord " + std::to_string(n) +
                      " poza końcem pliku)");
  std::vector<std::uint8_t> r(static_cast<std::size_t>(recSize_));
  if (file_.ReadAt(static_cast<std::uint64_t>(kDataStart + (n - 1) * recSize_), r.data(), r.size()) !=
      recSize_)
    RaiseRead(Path());
  Decode(r.data(), rec);
  rec.SetIndex(static_cast<std::uint32_t>(n));
  return kDBOk;
}

Header TTextLinWarstwaFile::SlotHeader(int i) {
  Header h;
  if (ReadHeader(file_, i, fileName_, h) != 0) throw EDBWarstwaError("Błąd podczas odczytu nagłówka");
  return h;
}

void TTextLinWarstwaFile::ReadPodwarstwaHeader(TWarstwaHeader& h, int i) {
  RequireOpen();
  if (i < 0 || i >= kSlots) throw EDBWarstwaInvalidHIdx("Błędny numer podwarstwy");
  const Header o = SlotHeader(i);
  const bool line = Kind() == 1;
  h.Threshold = Real(&o[kHThreshold]);
  h.ShortName = Utf8Of(StoredString(&o[kHShortName], 10));
  h.FullName = Utf8Of(MazoviaToCp1250(StoredString(&o[kHDescription], 80)));
  h.Colour = StdColor(GetU16(&o[kHColour]));
  h.Live = static_cast<std::int32_t>(recordCount_);
  h.Archived = 0;
  // For a line layer bit 0 is set and the stored type starts at bit 4: type 3 on a shown sublayer
  // gives 0x31 | 4 = 0x35. A text layer starts from 0 and collects its flags in bits 16 and up.
  std::uint32_t type = line ? (static_cast<std::uint32_t>(o[kHType]) << 4) | 1u : 0u;
  if (o[kHShown] != 0) type |= 4;
  if (!line) {
    if (Real(&o[kHSizeMultiplier]) != 0) type |= 0x100000;
    if (o[kHTextA] != 0) type |= 0x10000;
    if (o[kHTextB] != 0) type |= 0x20000;
    type |= static_cast<std::uint32_t>(o[kHTextBits]) << 18;
  }
  h.Type = type;
  if (line) {
    h.StyleMultiplier = 1.0f;
    // Style numbers are one higher here than in the file: 0 becomes 1, and 65535 wraps to 0 in the
    // cast.
    h.StyleNumber = static_cast<std::uint16_t>(GetU16(&o[kHStyle]) + 1);
    h.ScreenWidth = o[kHScreenWidth];
    h.Width1 = ToSingle(Real(&o[kHWidth1]));
    h.Width2 = ToSingle(Real(&o[kHWidth2]));
  } else {
    const double m = Real(&o[kHSizeMultiplier]);
    // A stored 0 means no multiplier and becomes 1, so scaling by it changes nothing; bit 0x100000
    // of the type still tells the two cases apart.
    h.SizeMultiplier = m == 0 ? 1.0f : ToSingle(m);
    h.Justification = o[kHJustification];
    h.Sizes = {0.5f, 1.0f, 2.0f, 5.0f};
  }
}

void TTextLinWarstwaFile::ReadWarstwaHeader(TMainWarstwaHeader& h) {
  RequireOpen();
  const Header o = SlotHeader(0);
  // The kind comes from the file's own byte, not from Kind(); anything but kOldKindLine counts as
  // text.
  h.Kind = o[kHKind] == kOldKindLine ? 1 : 0;
  // The description and the highest sublayer as stored; only the full names
  // of the sublayer headers are recoded.
  h.Description = Utf8Of(StoredString(&o[kHDescription], 80));
  h.Highest = static_cast<std::uint8_t>(StoredHighest(o));
  h.Slots = kSlots;
  h.Reserved = o[kHLayerByte];
}

void TTextLinWarstwaFile::GetUserIDs(std::int64_t, TUserIDs& ids) {
  ids.Creator = 0;
  ids.Modifier = 0;
  ClearPackedDateTime(ids.Created);
  ClearPackedDateTime(ids.Modified);
}

void TTextLinWarstwaFile::UpdateIndex(ICancelCheck*) {}

void TTextLinWarstwaFile::Statystyka(TDBStatystykaList& list) {
  RequireOpen();
  ObjectSaveRecord rec;
  int rc = ReadCurrent(rec);
  // A layer without live records returns here and leaves the list as it was given.
  if (rc != kDBOk) return;
  // Sublayer() answers at most kSlots, so kSlots + 1 items cover every index used below.
  list.Resize(kSlots + 1);
  while (rc == kDBOk) {
    AddElementToStatistics(rec, list.Item(rec.GetSublayer()));
    rc = ReadRecord(rec);
  }
}

// ---- line files ----

void TLinWarstwaFile::Decode(const std::uint8_t* r, ObjectSaveRecord& rec) const {
  rec.Clear();
  const std::uint8_t kindByte = r[43];
  // The low three bits stay and bit 3 moves to bit 4, while the high nibble is the style. A byte
  // of 0x2A gives kind 0x12 and style 2.
  std::uint8_t kind = kindByte & 0x07;
  if (kindByte & 0x08) kind |= 0x10;
  rec.SetKindByte(kind);
  rec.SetSublayer(Sublayer(r[44]));
  rec.SetDouble(kRecP1X, Real(r + 1));
  rec.SetDouble(kRecP1Y, Real(r + 7));
  rec.SetDouble(kRecP2X, Real(r + 13));
  rec.SetDouble(kRecP2Y, Real(r + 19));
  const int nibble = kindByte >> 4;
  // The radius field is read for every kind (signed for arcs); with the
  // style nibble 15 its first four bytes are the style words as well.
  rec.SetRadius(Real(r + 25));
  if (nibble == 15) {
    rec.SetWord(kRecStyle, GetU16(r + 27));
    rec.SetWord(kRecMultiplier, GetU16(r + 25));
  } else {
    rec.SetWord(kRecStyle, static_cast<std::uint16_t>(nibble));
    rec.SetWord(kRecMultiplier, 1000);
  }
  rec.SetSingle(kRecZ1, ToSingle(Real(r + 31)));
  rec.SetSingle(kRecZ2, ToSingle(Real(r + 37)));
}

bool TLinWarstwaFile::InRect(const std::uint8_t* r, const TLayerRect& rect) const {
  // One of the two stored points inside is enough; the line between them and the radius play no
  // part.
  return rect.Contains(Real(r + 1), Real(r + 7)) || rect.Contains(Real(r + 13), Real(r + 19));
}

void TLinWarstwaFile::AddElementToStatistics(const ObjectSaveRecord& rec, TDBStatystyka& item) const {
  // The mask drops the 0x10 bit that Decode may have set, leaving the plain shape.
  int kind = rec.GetKindByte() & 0x07;
  const double x1 = rec.GetDouble(kRecP1X), y1 = rec.GetDouble(kRecP1Y);
  const double x2 = rec.GetDouble(kRecP2X), y2 = rec.GetDouble(kRecP2Y);
  const double r = rec.GetRadius();
  double length = 0;
  switch (kind) {
    case 0:
      // A line whose ends coincide is counted as a point, with length 0.
      if (x1 == x2 && y1 == y2) kind = 3;
      else length = std::hypot(x2 - x1, y2 - y1);
      break;
    case 1: length = ArcLength(std::hypot(x2 - x1, y2 - y1), r); break;
    case 2: length = 2.0 * std::numbers::pi * r; break;
    default: break;
  }
  // Line kinds take bits 0 to 7 of the mask, and text kinds start at bit 8. A line from (0, 0) to
  // (3, 4) adds bit 1 with length 5.
  item.Add(1u << kind, 0, length);
}

// ---- text files ----

void TTxtWarstwaFile::Decode(const std::uint8_t* r, ObjectSaveRecord& rec) const {
  rec.Clear();
  const double x = Real(r + 1), y = Real(r + 7);
  rec.SetDouble(kRecAnchorX, x);
  rec.SetDouble(kRecAnchorY, y);
  rec.SetSingle(kRecHeight, ToSingle(Real(r + 13)));
  rec.SetSingle(kRecAngle, ToSingle(Real(r + 19)));
  rec.SetTextFlags(r[25]);
  std::string text = StoredString(r + 26, kTextMax);
  std::uint8_t kind = kTextKindText;
  if (r[25] & kRefPointFlag) {
    kind = kTextKindRefText;
    // The text as its length byte gives it: characters 19 on share their
    // bytes with the reference point.
    text = MazoviaToCp1250(text);
    // The difference is taken in double before narrowing: near 5500000 a single moves in steps of
    // 0.5, but an offset of 2.25 survives. The Y value is stored before X here, unlike the anchor.
    rec.SetSingle(kRecRefX, ToSingle(Real(r + 51) - x));
    rec.SetSingle(kRecRefY, ToSingle(Real(r + 45) - y));
  } else if (!text.empty() && static_cast<std::uint8_t>(text[0]) == kSymbolMark) {
    kind = kTextKindSymbol;
    // The mark is dropped and the rest kept byte for byte, since a symbol's text is not recoded.
    text = text.substr(1);
  } else {
    text = MazoviaToCp1250(text);
  }
  rec.SetKindByte(kind);
  // Cut before the length byte is written, so the length always agrees with the characters copied.
  text = text.substr(0, kRecTextMax);
  rec.SetByte(kRecText, static_cast<std::uint8_t>(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i)
    rec.SetByte(kRecText + 1 + i, static_cast<std::uint8_t>(text[i]));
  rec.SetSublayer(Sublayer(r[57]));
}

bool TTxtWarstwaFile::InRect(const std::uint8_t* r, const TLayerRect& rect) const {
  // The anchor alone decides, whatever the height, angle or length of the text.
  return rect.Contains(Real(r + 1), Real(r + 7));
}

void TTxtWarstwaFile::AddElementToStatistics(const ObjectSaveRecord& rec, TDBStatystyka& item) const {
  item.Add(1u << ((rec.GetKindByte() & 0x07) + 8), rec.GetTextFlags() & 0x0F, 0.0);
}
