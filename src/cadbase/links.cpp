/*
 * Keeps the list of parcel links held by a point record, either in the record's own slots or as a
 * chain of nodes in the link file. LinkCount alone tells which form holds: above MaxInlineLinks,
 * Links[0] is the offset of the newest node instead of a parcel. Adding and removing change the
 * caller's copy of the record only after the file steps they need have succeeded.
 */
#include "cadbase/links.h"

#include <array>
#include <limits>

namespace {

constexpr std::uint16_t kMostLinks = std::numeric_limits<std::uint16_t>::max();

}  // namespace

TLinkResult AddPointLink(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile) {
  const std::uint16_t count = Point.LinkCount;
  // One more would wrap the 16-bit count from 65535 to 0 and lose the whole chain.
  if (count == kMostLinks) return TLinkResult::WriteFailed;
  if (count < MaxInlineLinks) {
    Point.Links[count] = Lot;
    Point.LinkCount = static_cast<std::uint16_t>(count + 1);
    return TLinkResult::Done;
  }
  std::uint32_t head = 0;
  if (count == MaxInlineLinks) {
    // The chain starts with the oldest link, so that it reads newest first.
    std::uint32_t next = LinkChainEnd;
    for (std::uint16_t i = 0; i < MaxInlineLinks; ++i) {
      std::uint32_t at = 0;
      if (!AppendLinkNode(LinkFile, TLinkNode{Point.Links[i], next}, at)) return TLinkResult::WriteFailed;
      next = at;
    }
    // Here next is the node of the last inline link, so the new node becomes the head.
    if (!AppendLinkNode(LinkFile, TLinkNode{Lot, next}, head)) return TLinkResult::WriteFailed;
  } else {
    if (!AppendLinkNode(LinkFile, TLinkNode{Lot, Point.Links[0]}, head)) return TLinkResult::WriteFailed;
  }
  Point.Links[0] = head;
  Point.LinkCount = static_cast<std::uint16_t>(count + 1);
  return TLinkResult::Done;
}

TLinkResult RemovePointLink(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile,
                            std::vector<TLinkChainItem>* Rewritten) {
  const std::uint16_t count = Point.LinkCount;
  if (count <= MaxInlineLinks) {
    for (std::uint16_t i = 0; i < count; ++i) {
      if (Point.Links[i] != Lot) continue;
      // Closes the gap in order: removing B from A, B, C gives A, C, 0 with a count of 2.
      for (std::uint16_t k = i; k + 1 < count; ++k) Point.Links[k] = Point.Links[k + 1];
      Point.Links[count - 1] = 0;
      Point.LinkCount = static_cast<std::uint16_t>(count - 1);
      return TLinkResult::Done;
    }
    return TLinkResult::NotFound;
  }
  // The whole chain is walked first: a damaged one changes nothing.
  std::vector<TLinkChainItem> chain;
  if (!ReadLinkChain(LinkFile, Point.Links[0], count, chain)) return TLinkResult::Unreadable;
  std::size_t found = chain.size();
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (chain[i].Node.Lot == Lot) {
      found = i;
      break;
    }
  }
  if (found == chain.size()) return TLinkResult::NotFound;

  // With five links, removing the second newest of e, d, c, b, a leaves slots a, b, c, e.
  if (count == MaxInlineLinks + 1) {
    // Back inline: the walk gives the newest first, so the slots fill from
    // the last down and the oldest link ends in slot 0.
    std::array<std::uint32_t, MaxInlineLinks> slots{};
    std::size_t slot = MaxInlineLinks;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (i == found) continue;
      slots[--slot] = chain[i].Node.Lot;
    }
    Point.Links = slots;
    Point.LinkCount = MaxInlineLinks;
    return TLinkResult::Done;
  }
  if (found == 0) {
    // Dropping the newest link needs no file write, as only the record names the head.
    Point.Links[0] = chain[0].Node.Next;
  } else {
    const TLinkChainItem& before = chain[found - 1];
    TLinkNode skip = before.Node;
    skip.Next = chain[found].Node.Next;
    if (!WriteLinkNode(LinkFile, before.Offset, skip)) return TLinkResult::WriteFailed;
    // The chain item still holds the node as read, since only the copy was changed.
    if (Rewritten) Rewritten->push_back(before);
  }
  Point.LinkCount = static_cast<std::uint16_t>(count - 1);
  return TLinkResult::Done;
}

bool CountPointLinks(const TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile,
                     std::uint32_t& Count) {
  // A failed read also leaves 0 here, so only the return value tells it from no links.
  Count = 0;
  std::vector<std::uint32_t> lots;
  if (!ReadPointLinks(Point, LinkFile, lots)) return false;
  for (std::uint32_t l : lots)
    if (l == Lot) ++Count;
  return true;
}
