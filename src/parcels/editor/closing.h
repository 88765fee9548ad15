// Closing the parcel editor's edit set: the ring of every locked and new
// parcel traced from its inner point through the live edited connections
// (states 2, 3, 4, 5 and 8) and checked, every edited connection checked to
// lie on a ring (or to be a border shared with a parcel outside the edit
// set). The first error is said in a stop box and marked on the map; the
// edit set, its states and the base are never changed here.
//
// Threads: GUI thread only (the group's loaded lists are read; the redraw
// thread only reads them too). The caller owns TCloseData and TEndTable;
// both hold indices only, never pointers into the group's lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TETObject;

// The working data of one closing (dropped when it ends).
struct TCloseData {
  std::vector<std::int32_t> Connections;  // the closing list: indices in the group's connection list (state 2,3,4,5,8, list order)
  std::vector<std::int32_t> Lots;         // the closing parcels: indices in the group's parcel list (state 1 or 2, list order)
  std::vector<std::int32_t> Usage;        // per closing-list entry: -1 unused, k used by closing parcel k, -2 used twice
  std::vector<std::int32_t> RingPoints;   // all rings one after another, each repeating its first point at its end
  std::vector<std::int32_t> RingStarts;   // one offset per closing parcel
  std::int32_t RingLength(std::size_t K) const;
};

// Traces and validates every closing parcel of Editor (errors said and marked); true when all closed.
bool TraceEditedLots(TETObject& Editor, TCloseData& Data);

// The working data dropped (the vectors emptied and their memory given back).
void FreeCloseData(TCloseData& Data);

// The first error a closing met.
struct TCloseError {
  // The codes: no error, no memory for the working data, a dead end, a
  // connection needed a third time or two numbers in one ring, overlapping
  // (or zero-length) connections, no connection above the inner point, a
  // connection no ring used, the angle sum, two points at one place.
  static constexpr int kNone = 0;
  static constexpr int kNoMemory = 1;
  static constexpr int kDeadEnd = 3;
  static constexpr int kTwoNumbers = 4;
  static constexpr int kOverlap = 6;
  static constexpr int kNotClosed = 7;
  static constexpr int kFree = 8;
  static constexpr int kAngleSum = 11;
  static constexpr int kTwoPoints = 12;

  int Code = kNone;
  std::string Message;
  // The places to mark, X and Y one after another.
  std::vector<double> Marked;
};

// The steps of TraceEditedLots without a word to the user: the closing list
// and parcels of Editor collected into Data, every ring traced, every
// unused connection checked. False with the first error in Error (Data is
// then left as the error found it). Step, when given, is called with k
// before closing parcel k is traced. Without EndTable the connection ends
// are found by a pass over the closing list, as when the table cannot be
// had (for measuring what the table saves).
bool TraceLots(const TETObject& Editor, TCloseData& Data, TCloseError& Error,
               const std::function<void(std::int32_t)>& Step = nullptr, bool EndTable = true);

// Error said: its places added to the current marker set of the group's map
// view (when it has one) and the set redrawn, then the message in a stop
// box captioned "Błąd".
void ShowCloseError(TETObject& Editor, const TCloseError& Error);

// The end-point table: closing-list indices in open addressing, keyed by
// the coordinates of connection ends; every connection is entered at each
// of its two ends. Empty Slots (the table could not be had) makes a lookup
// a pass over the whole closing list.
struct TEndTable {
  std::vector<std::int32_t> Slots;  // closing-list indices, -1 empty
};

// The slots for Count closing-list entries: Count * 40 / 100 (rounded) +
// 2 * Count + 50.
std::size_t EndTableSize(std::size_t Count);

// The table of the closing list's connection ends (Ends: X1, Y1, X2, Y2 of
// closing-list entry i at 4i .. 4i+3).
void EndTableBuild(TEndTable& Table, const std::vector<double>& Ends);

// Found: every closing-list entry one of whose ends lies exactly at
// (X, Y), in probe order (in list order without a table), each once.
void EndTableProbe(const TEndTable& Table, const std::vector<double>& Ends, double X, double Y,
                   std::vector<std::int32_t>& Found);

// The ends of the closing list's connections as EndTableBuild takes them,
// and the point indices of those ends (2i, 2i+1), from the group's lists.
void LoadConnectionEnds(const TETObject& Editor, const TCloseData& Data, std::vector<double>& Ends,
                        std::vector<std::int32_t>& EndPoints);
