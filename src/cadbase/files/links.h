// The links from a point to the parcels it belongs to: adding one and
// removing one. A point keeps up to four links inline in its record; the
// fifth moves them into a chain of PunktDz.dat nodes, read from the newest
// link to the oldest, and the count falling back to four brings them inline
// again. These two functions are the only code that changes links; the
// parcels service uses them for every parcel it writes or archives, and a
// repair of a base reuses them, so they work on a copy of a point record
// and the base's link file, never on a service.
//
// None writes the point record: the caller writes the copy back (or drops
// it). They only append nodes to PunktDz.dat, which nothing names until the
// copy is written, and never rewrite a node the stored record names: a
// workstation killed before the record is written leaves the point with its
// old links whole.
//
// Damaged data (a chain leaving the file, ending early, looping, a count
// beyond the chain) fails the call with the copy unchanged and nothing
// written. Plain functions without state; the caller's thread, inside the
// base's write transaction.
#pragma once

#include <cstdint>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "platform/files/files.h"

enum class TLinkResult {
  Done,         // the copy changed as asked
  NotFound,     // no link to the parcel (removal only); nothing changed
  Unreadable,   // the chain is damaged or could not be read; nothing changed
  WriteFailed,  // a write of the link file failed (or the count is full)
};

// Adds a link to parcel Lot to Point:
//   - fewer than four links: inline slot LinkCount := Lot;
//   - four: at E, the end of PunktDz.dat, nodes for the inline links 0, 1, 2,
//     3 in this order (the first ending the chain, each later one pointing at
//     the one before), then the node of Lot pointing at E + 24; the head
//     (Links[0]) := E + 32; Links[1..3] keep what they held;
//   - more: a node of Lot pointing at the old head is appended and becomes
//     the head.
// The link count grows by one. WriteFailed (Point unchanged; nodes appended
// before the failure stay in the file, named by nothing) when an append
// fails or the count is already 65,535; Unreadable (Point unchanged,
// nothing written) when a chain of more than four links cannot be walked
// whole: a link added to it could never be read.
TLinkResult AddPointLink(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile);

// Removes one link to parcel Lot from Point:
//   - at most four links: the first inline slot of Lot goes, the later ones
//     move down and the freed last slot becomes 0;
//   - five: the five nodes are walked from the head; the first node of Lot
//     drops out and the four others go inline, the oldest in slot 0, in the
//     order in which they were added;
//   - more: the first node of Lot (from the head) drops out: the nodes after
//     it stay as they are, the nodes before it are appended anew, the copy
//     of the one just before it pointing past it, and the head moves to the
//     copy of the first (at the head, the head just moves to its next node).
// The link count falls by one. Nodes that drop out stay in the file.
TLinkResult RemovePointLink(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile);

// Removes every link to parcel Lot from Point in one walk of its chain, as
// RemovePointLink would one at a time: at most four left go inline, the
// oldest in slot 0; more stay a chain, the nodes before the last one removed
// appended anew. NotFound when no link names Lot.
TLinkResult RemoveAllPointLinks(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile);

// How many links of Point name parcel Lot; false when the chain cannot be
// walked whole.
bool CountPointLinks(const TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile,
                     std::uint32_t& Count);
