#include "cadbase/files/links.h"

#include <array>
#include <limits>

namespace {

constexpr std::uint16_t kMostLinks = std::numeric_limits<std::uint16_t>::max();

}  // namespace

TLinkResult AddPointLink(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile) {
  const std::uint16_t count = Point.LinkCount;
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
    if (!AppendLinkNode(LinkFile, TLinkNode{Lot, next}, head)) return TLinkResult::WriteFailed;
  } else {
    // A damaged chain is not extended: a link added to it could never be
    // read, nor the parcel's links taken out again.
    std::vector<TLinkChainItem> chain;
    if (!ReadLinkChain(LinkFile, Point.Links[0], count, chain)) return TLinkResult::Unreadable;
    if (!AppendLinkNode(LinkFile, TLinkNode{Lot, Point.Links[0]}, head)) return TLinkResult::WriteFailed;
  }
  Point.Links[0] = head;
  Point.LinkCount = static_cast<std::uint16_t>(count + 1);
  return TLinkResult::Done;
}

namespace {

// Removes up to Limit links to parcel Lot from Point, the newest first in a
// chain, the first slots first inline: what is kept keeps its order. At most
// four kept links go inline, the oldest in slot 0; more stay a chain.
TLinkResult RemoveLinks(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile, std::uint32_t Limit) {
  const std::uint16_t count = Point.LinkCount;
  std::uint32_t removed = 0;
  const auto goes = [&](std::uint32_t Link) {
    if (Link != Lot || removed >= Limit) return false;
    ++removed;
    return true;
  };
  if (count <= MaxInlineLinks) {
    std::array<std::uint32_t, MaxInlineLinks> slots{};
    std::uint16_t kept = 0;
    for (std::uint16_t i = 0; i < count; ++i)
      if (!goes(Point.Links[i])) slots[kept++] = Point.Links[i];
    if (removed == 0) return TLinkResult::NotFound;
    Point.Links = slots;
    Point.LinkCount = kept;
    return TLinkResult::Done;
  }
  // The whole chain is walked first: a damaged one changes nothing.
  std::vector<TLinkChainItem> chain;
  if (!ReadLinkChain(LinkFile, Point.Links[0], count, chain)) return TLinkResult::Unreadable;
  std::vector<std::size_t> kept;
  std::size_t last = 0;  // the last node removed
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (goes(chain[i].Node.Lot)) {
      last = i;
    } else {
      kept.push_back(i);
    }
  }
  if (removed == 0) return TLinkResult::NotFound;
  if (kept.size() <= MaxInlineLinks) {
    // Back inline: the walk gives the newest first, so the slots fill from
    // the last kept down and the oldest link ends in slot 0.
    std::array<std::uint32_t, MaxInlineLinks> slots{};
    for (std::size_t k = 0; k < kept.size(); ++k) slots[kept.size() - 1 - k] = chain[kept[k]].Node.Lot;
    Point.Links = slots;
    Point.LinkCount = static_cast<std::uint16_t>(kept.size());
    return TLinkResult::Done;
  }
  // No node the stored record names is rewritten, so that a workstation
  // killed before the caller writes the point record leaves the old chain
  // whole: the nodes after the last one removed stay as they are, the kept
  // ones before it are appended anew, newest last, each pointing at the
  // next kept one, and the head moves to the copy of the first.
  std::uint32_t next = last + 1 < chain.size() ? chain[last + 1].Offset : LinkChainEnd;
  for (std::size_t k = kept.size(); k-- > 0;) {
    if (kept[k] > last) continue;
    std::uint32_t at = 0;
    if (!AppendLinkNode(LinkFile, TLinkNode{chain[kept[k]].Node.Lot, next}, at)) return TLinkResult::WriteFailed;
    next = at;
  }
  Point.Links[0] = next;
  Point.LinkCount = static_cast<std::uint16_t>(kept.size());
  return TLinkResult::Done;
}

}  // namespace

TLinkResult RemovePointLink(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile) {
  return RemoveLinks(Point, Lot, LinkFile, 1);
}

TLinkResult RemoveAllPointLinks(TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile) {
  return RemoveLinks(Point, Lot, LinkFile, kMostLinks);
}

bool CountPointLinks(const TPointRecord& Point, std::uint32_t Lot, platform::File& LinkFile,
                     std::uint32_t& Count) {
  Count = 0;
  std::vector<std::uint32_t> lots;
  if (!ReadPointLinks(Point, LinkFile, lots)) return false;
  for (std::uint32_t l : lots)
    if (l == Lot) ++Count;
  return true;
}
