// Parcel blocks: the parcels of a base as a parcel text file, the exchange
// format of parcels with other systems. TLotBlockReader reads one block after
// another (ReadParcel, the reader of the parcel import); AppendLotBlock writes
// one block (the parcel export).
//
// File: code page 1250, lines ended by CR LF, blocks one after another. The
// reader skips blanks, tabs and line ends before every line it reads, so
// blank lines and leading blanks may stand anywhere; a byte 26 ends the file.
//
// Block as written:
//   number line      the parcel number right-aligned in 26 characters
//                    (in the old contour notation when numbers are converted)
//   parcel line      the ticked fields, in this order:
//                      inner point X, Y   fixed-point, d decimals, each in 18
//                                         (always written)
//                      LNCoordinates      number position X, Y, the same way
//                      LReference         " T" leader (justification < 0),
//                                         else " N"
//                      LAlign             |justification| right-aligned in 3
//                      LOperat            a blank and the document reference
//   ring count line  the ring entries in decimal; the first boundary point
//                    counts twice, at the start and at the end
//   point lines      one per ring entry (pointlines.h), the first and the
//                    last identical
//   empty line       only when at least one point field is ticked
// Longer texts than their width are written whole; a field of the parcel
// line that fills or exceeds its width is preceded by one blank, so that it
// does not run into the field before it.
//
// Number line as read: trimmed of blanks and tabs at both ends, it must fit
// the base's parcel number format; it is stored cut to 25 characters,
// without the blanks and tabs the cut leaves at its end, so that a number
// read is one the writer can give back.
//
// Parcel line as read: "X Y" (short form: number position = inner point,
// justification 7) or "X Y numberX numberY leader justification [document]"
// (full form: justification 1..9, stored negated for a leader beginning with
// T, t, Y or y). With documents read the document is required and the short
// form refused. Fields after the last one read are ignored. Reals must
// convert completely and be finite. A parcel line or a point line whose
// coordinate lies outside the range the base's check takes
// (CoordinateInRange) is a bad block reported with 11021 and the line,
// before any document it names is looked up.
//
// Ring count as read: an integer of 4 .. 65535 (the record keeps it in 16
// bits) and no more than the rest of the file can hold, each entry being a
// line of at least one character; a larger count is a bad block, so that
// no damaged count makes the reader allocate for it.
//
// Threads: a reader or a writer call is used by one thread at a time; the
// interfaces it is given must be usable from that thread (the base services
// behind them are GUI-thread only). The reader keeps references to its bytes
// and interfaces, which the caller owns and keeps alive while it reads.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "parcels/text_exchange/pointlines.h"

class TOldLandsNumbersConvert;

// Messages of the parcel import's report that the block reader gives, with
// the text each takes.
inline constexpr std::int32_t kLotMsgBadStructure = 11001;     // the line
inline constexpr std::int32_t kLotMsgTooFewPoints = 11002;     // the parcel number
inline constexpr std::int32_t kLotMsgRingNotClosed = 11004;    // the parcel number
inline constexpr std::int32_t kLotMsgAngleSum = 11005;         // the parcel number
inline constexpr std::int32_t kLotMsgUnexpectedEnd = 11009;    // empty
inline constexpr std::int32_t kLotMsgBadDenominator = 11020;   // the number line
inline constexpr std::int32_t kLotMsgOutOfRange = 11021;       // the line

// Where the reader reports (the import's report file).
class TLotImportReport {
 public:
  virtual ~TLotImportReport() = default;
  virtual void ReportError(std::int32_t Id, std::string_view Text) = 0;
};

// The land-contour check of the base's group: false refuses Number; true may
// rewrite its contour code as the group's list writes it.
using TLotLandCodeCheck = std::function<bool(std::string& Number)>;

// One boundary point of the parcel being read.
struct TRingEntry {
  std::string Number;  // UTF-8, at most 19 code-page characters
  double X = 0;
  double Y = 0;
  double NumberX = 0;
  double NumberY = 0;
  std::uint8_t Feature = 0;
  std::int8_t Justification = 0;
  std::uint8_t Stabilised = 0;  // 1 stabilised
  std::uint32_t Document = 0;

  friend bool operator==(const TRingEntry&, const TRingEntry&) = default;
};

// Entry takes Point's number, positions, feature, justification,
// stabilisation and survey document; SetRingPoint gives them back to Point
// (its other fields left as they are).
void SetRingEntry(TRingEntry& Entry, const TPointRecord& Point);
void SetRingPoint(TPointRecord& Point, const TRingEntry& Entry);

// What ReadParcel met. The worst of CheckFailed and BadBlock counts.
enum class TReadParcelResult {
  End,          // only blanks were left before the end of the file
  Read,         // the block was read and passed its checks
  CheckFailed,  // read, but the ring is not closed or its angle sum is off
                // (reported; reading may go on)
  BadBlock,     // the block cannot be read (reported; reading must stop)
};

struct TLotBlockReadOptions {
  // The base's parcel number format, under which a number line must fit.
  TNumberFormat LotNumberFormat = kDefaultLotNumberFormat;
  // Empty: the base has no land-contour codes.
  TLotLandCodeCheck CheckLandCode;
  // When given, every number line is converted from the old notation first.
  const TOldLandsNumbersConvert* OldNumbers = nullptr;
  // How point lines are read: resolution, default feature and
  // stabilisation, and the survey-document service when documents are
  // imported (Documents; then parcel lines name their document too). The
  // reader always allows existing points and adds missing documents.
  TPointLineOptions PointLines;
};

class TLotBlockReader {
 public:
  // Bytes: the whole parcel text file as stored.
  TLotBlockReader(std::string_view Bytes, TPointLookup& Points, TLotImportReport& Report,
                  TLotBlockReadOptions Options);

  // TLotsImporter.ReadParcel: reads the next block into Lot (which starts
  // afresh) and its ring into Ring(). Every problem is reported before the
  // result says so. After BadBlock the position in the file is undefined.
  TReadParcelResult ReadParcel(TLotRecord& Lot);

  // The ring of the block last read (Lot.RingCount entries, closing repeat
  // included); valid until the next ReadParcel.
  std::span<const TRingEntry> Ring() const;

 private:
  enum class TLine { Read, End };
  void SkipBlanks();
  // The next line after the blanks, without its line end (code-page bytes).
  TLine NextLine(std::string& Bytes);
  TReadParcelResult ReadParcelLine(const std::string& Bytes, TLotRecord& Lot);
  bool RingCountFits(std::int32_t Count);

  std::string_view bytes_;
  std::size_t pos_ = 0;
  TPointLookup& points_;
  TLotImportReport& report_;
  TLotBlockReadOptions options_;
  // Grown to the largest ring met, never shrunk.
  std::vector<TRingEntry> ring_;
  std::size_t ringCount_ = 0;
};

// The angle-sum test of a ring of N entries, the closing repeat included:
// S is the sum of the angles at its N-1 distinct vertices (AngleBetween);
// the ring passes when S, or S measured from the other side, is within pi/3
// of the angle sum of a simple polygon of N-1 vertices.
bool RingAngleSumPasses(double S, std::size_t N);

// The parcel fields to write; the names are those of the export's boxes.
// The format for the old DOS version writes none of them.
struct TLotBlockFields {
  bool LNCoordinates = true;
  bool LReference = true;
  bool LAlign = true;
  bool LOperat = true;
};

struct TLotBlockWriteOptions {
  TLotBlockFields LotFields;
  TPointLineFields PointFields;
  // "Ilość cyfr po przecinku" as stored (PointLineDecimals applies).
  int Decimals = 2;
  // The document references; "_" for every parcel and point without it.
  TOperatRefs* Documents = nullptr;
  // When given, numbers are written in the old contour notation.
  const TOldLandsNumbersConvert* OldNumbers = nullptr;
};

// Whether any point field is ticked: only then are point lines and the
// closing empty line written.
bool WritesPointLines(const TPointLineFields& Fields);

// Appends the block of Lot to Out as stored (code page 1250, CR LF). Ring:
// the full records of the ring's points in ring order, closing repeat
// included; with point lines written it must hold exactly Lot.RingCount
// entries, so that the count line and the point lines agree. False, Out
// unchanged, when they do not, when Lot.RingCount is below 4, or when a
// coordinate to write is not finite: such a block could not be read back.
bool AppendLotBlock(std::string& Out, const TLotRecord& Lot, std::span<const TPointRecord> Ring,
                    const TLotBlockWriteOptions& Options);
