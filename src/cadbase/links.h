// The links from a point to the parcels it belongs to: adding one and
// removing one. A point keeps up to four links inline in its record; the
// fifth moves them into a chain of PunktDz.dat nodes, read from the newest
// link to the oldest, and the count falling back to four brings them inline
// again. These two functions are the only code that changes links; the
// parcels service uses them for every parcel it writes or archives, and a
// repair of a base reuses them, so they work on a copy of a point record
// and the base's link file, never on a service.
//
// Neither writes the point record: the caller writes the copy back (or
// drops it). What they write to PunktDz.dat: appended nodes (which nothing
// names until the copy is written) and, when a link is taken out of the
// middle of a chain, the node before it rewritten in place; such rewrites
// are reported so that a caller can put them back.
//
// Damaged data (a chain leaving the file, ending early, looping, a count
// beyond the chain) fails the call with the copy unchanged and nothing
// written. Plain functions without state; the caller's thread, inside the
// base's write transaction.
#pragma once

#include <cstdint>
#include <vector>

#include "cadbase/basefiles.h"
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
//   - more: the first node of Lot (from the head) is unlinked: the head moves
//     to its next node, or the node before it is rewritten in place to skip
//     it (its old content is appended to Rewritten when given).
// The link count falls by one. Unlinked nodes stay in the file.
TLinkResult RemovePointLink(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile,
                            std::vector<TLinkChainItem>* Rewritten = nullptr);

// Removes every link to parcel Lot from Point in one walk of its chain, as
// RemovePointLink would one at a time: at most four left go inline, the
// oldest in slot 0; more stay a chain from the first node kept, each kept
// node whose next node goes rewritten in place to skip to the next kept one
// (its old content appended to Rewritten when given). NotFound when no link
// names Lot.
TLinkResult RemoveAllPointLinks(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile,
                                std::vector<TLinkChainItem>* Rewritten = nullptr);

// How many links of Point name parcel Lot; false when the chain cannot be
// walked whole.
bool CountPointLinks(const TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile,
                     std::uint32_t& Count);
