// The batch-control file that another program drops at a watched path to
// make the editor show given parcels or points, read into its records.
//
// The file is text in code page 1250, lines ending at LF (a CR before the
// LF is dropped). It is a sequence of records:
//   1. the batch identifier line, naming a database set by its batch
//      identifier (TDBId::BatchId);
//   2. one line that is read and not used (empty allowed);
//   3. parcel or point lines: one or two tokens separated by blanks or
//      tabs; with two the first gives the kind and the second is the
//      number, a single token is the number and gives the kind itself; a
//      kind whose first letter is "P" or "p" means a surveyed point,
//      anything else a parcel (tokens after the second are not used);
//   4. the end line "**".
// Blanks, tabs and empty lines are skipped before an identifier line and
// before every parcel or point line, so the end line of a handled record may be
// indented. The identifier is compared after its trailing blanks, tabs and
// other control characters are cut off, in Polish upper case. A record with
// an unknown identifier is skipped up to and including the next line that
// is exactly "**" from its first character. The last "**" may be missing.
//
// The reader treats the bytes as hostile: every loop moves on by at least
// one byte, nothing is indexed past the end, and a file larger than
// kMaxBatchFileSize is refused before it is read.
//
// Free functions without state: any thread. The records point at entries
// of the identifier list they were read against; that list must outlive
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "shell/remote/remotecontrol.h"

// Larger files are refused (a batch file names a few parcels).
inline constexpr std::int64_t kMaxBatchFileSize = std::int64_t{16} << 20;

enum class TBatchItemKind { Parcel, Point };

// One parcel or point line of a handled record (UTF-8).
struct TBatchLine {
  std::string Text;  // the line, leading blanks and tabs skipped
  TBatchItemKind Kind = TBatchItemKind::Parcel;
  std::string Number;
  friend bool operator==(const TBatchLine&, const TBatchLine&) = default;
};

// One record. Id is null for an identifier no database set has; such a
// record has no lines.
struct TBatchRecord {
  std::string Identifier;  // as read, trailing blanks and control characters cut off
  const TDBId* Id = nullptr;
  std::vector<TBatchLine> Lines;
};

// Kind and number of one parcel or point line (Text: the line, leading blanks
// already skipped).
TBatchLine ParseBatchLine(std::string_view Text);

// The records of Bytes (the file's content in code page 1250), identifiers
// looked up in Ids.
std::vector<TBatchRecord> ParseBatchFile(std::string_view Bytes, const TDBIds& Ids);

enum class TBatchRead { Ok, CannotOpen, TooLarge };
// The whole file at Path into Bytes (the path resolved as every file name
// of the program is). CannotOpen when it cannot be opened or read through,
// TooLarge above kMaxBatchFileSize (nothing read then).
TBatchRead ReadBatchFile(const std::string& Path, std::string& Bytes);

// The points a record's loader took in: the two corners of each parcel
// number found written on the map.
struct TBatchExtent {
  int Points = 0;
  TRealRect Rect;
  void Include(double X, double Y);
};

// The window a shown record gets: with points taken in, their rectangle
// widened to the parcels group's extent when that is not empty; otherwise
// the group's extent. An empty result (Left >= Right or Top >= Bottom)
// whose Left is not 0 becomes the 100 by 100 square from (Left - 50,
// Top - 50) to (Left + 50, Bottom + 50); one whose Left is 0 is returned
// as it is.
TRealRect BatchWindow(const TBatchExtent& Texts, const TRealRect& GroupExtent);
