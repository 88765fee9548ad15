/*
 * Small pointer records are stored by value in one array, with count_ marking the used part and
 * capacity_ its size. Single adds and inserts pass through GrowIfFull, which relies on the virtual
 * Grow. Sorted lists route Add to AddSorted, which orders items by the virtual KeyOf and Compare;
 * the parameter list at the end packs a float into the pointer key for this.
 */
#include "foundation/containers/pairlist.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/containers/itemarray.h"
#include "foundation/containers/sortedsearch.h"
#include "foundation/errors.h"

template <class TItem>
void TPointerItemList<TItem>::CheckIndex(std::int32_t Index, std::int32_t Limit) const {
  CheckItemIndex(Index, Limit);
}

template <class TItem>
void TPointerItemList<TItem>::SetCapacity(std::int32_t N) {
  ResizeItemArray(items_, count_, capacity_, N);
}

template <class TItem>
TItem TPointerItemList<TItem>::GetItem(std::int32_t Index) const {
  CheckIndex(Index, count_ - 1);
  return items_[Index];
}

template <class TItem>
void TPointerItemList<TItem>::PutItem(std::int32_t Index, const TItem& Item) {
  CheckIndex(Index, count_ - 1);
  items_[Index] = Item;
}

template <class TItem>
void TPointerItemList<TItem>::Grow() {
  SetCapacity(GrownCapacity(capacity_, GrowStep));
}

template <class TItem>
int TPointerItemList<TItem>::Compare(void*, void*) const {
  throw ENotImplemented(std::string(ClassName()) + ".Compare");
}

template <class TItem>
void TPointerItemList<TItem>::GrowIfFull() {
  if (count_ < capacity_) return;
  Grow();
  // Grow can be overridden; without this check a Grow that adds no room would let the caller write
  // past the array.
  if (count_ >= capacity_) throw EInternalError(std::string(ClassName()) + ".Grow: lista nie urosła");
}

template <class TItem>
std::int32_t TPointerItemList<TItem>::Add(const TItem& Item) {
  GrowIfFull();
  items_[count_] = Item;
  return count_++;
}

template <class TItem>
void TPointerItemList<TItem>::Insert(std::int32_t Index, const TItem& Item) {
  CheckIndex(Index, count_);
  GrowIfFull();
  // The ranges overlap, so the copy runs from the last item down: with Index 1 and 3 items, item 2
  // goes to 3, then 1 to 2.
  std::copy_backward(items_.get() + Index, items_.get() + count_, items_.get() + count_ + 1);
  items_[Index] = Item;
  ++count_;
}

template <class TItem>
void TPointerItemList<TItem>::InsertRange(std::int32_t Index, const TItem* Items, std::int32_t N) {
  CheckIndex(Index, count_);
  if (N < 0) throw EListError::IndexOutOfBounds(N);
  if (N == 0) return;
  // The sum is taken in 64 bits, so that it cannot overflow before the limit is tested.
  const std::int64_t needed = static_cast<std::int64_t>(count_) + N;
  if (needed > std::numeric_limits<std::int32_t>::max())
    throw EInternalError(std::string(ClassName()) + ".InsertRange: lista przekroczyłaby największy rozmiar");
  if (needed > capacity_) {
    const std::int32_t grown = GrownCapacity(capacity_, GrowStep);
    // With 8 items, capacity 8 and no GrowStep, the rule gives 12: adding 2 items takes 12, adding
    // 10 takes 18.
    SetCapacity(std::max(static_cast<std::int32_t>(needed), grown));
  }
  std::copy_backward(items_.get() + Index, items_.get() + count_, items_.get() + count_ + N);
  std::copy_n(Items, N, items_.get() + Index);
  count_ += N;
}

template <class TItem>
void TPointerItemList<TItem>::Delete(std::int32_t Index) {
  CheckIndex(Index, count_ - 1);
  std::copy(items_.get() + Index + 1, items_.get() + count_, items_.get() + Index);
  --count_;
  // The vacated last slot is reset so that no stale pointers stay behind the count.
  items_[count_] = TItem{};
}

template <class TItem>
void TPointerItemList<TItem>::DeleteAndFree(std::int32_t Index) {
  // A copy is needed because Delete overwrites the slot, and FreeItem must run after the item has
  // left the list.
  const TItem item = GetItem(Index);
  Delete(Index);
  FreeItem(item);
}

template <class TItem>
void TPointerItemList<TItem>::Clear() {
  for (std::int32_t i = 0; i < count_; ++i) {
    const TItem item = items_[i];
    // The slot is emptied before FreeItem, since count_ still covers it until the loop ends.
    items_[i] = TItem{};
    FreeItem(item);
  }
  count_ = 0;
  items_.reset();
  capacity_ = 0;
}

template <class TItem>
std::int32_t TPointerItemList<TItem>::IndexOfFirst(void* P) const {
  for (std::int32_t i = 0; i < count_; ++i)
    if (items_[i].First == P) return i;
  return -1;
}

// The list must already be in key order. Items before lo have keys not above the new one, items
// after hi have greater keys. With keys 1, 2, 2, 3 and a new 2, the probes at 1, 2 and 3 end with
// lo at 3, behind both equal keys.
template <class TItem>
std::int32_t TPointerItemList<TItem>::AddSorted(const TItem& Item, bool AllowDuplicates) {
  void* const key = KeyOf(Item);
  std::int32_t lo = 0;
  std::int32_t hi = count_ - 1;
  bool found = false;
  while (lo <= hi) {
    const std::int32_t i = lo + (hi - lo) / 2;
    const int c = Compare(KeyOf(items_[i]), key);
    if (c > 0) {
      hi = i - 1;
    } else {
      lo = i + 1;
      // The search ends just behind the last equal key, which it must have probed, so no duplicate
      // is missed.
      if (c == 0) found = true;
    }
  }
  if (found && !AllowDuplicates) {
    FreeItem(Item);
    return -1;
  }
  // Insert, not Add: the sorted lists' Add calls this method and would recurse.
  Insert(lo, Item);
  return lo;
}

template <class TItem>
bool TPointerItemList<TItem>::Find(void* Key, std::int32_t& Index) const {
  return SearchFirstSorted(
      count_, [&](std::int32_t i) { return Compare(KeyOf(items_[i]), Key); }, Index);
}

// The member bodies are only in this source, so a list of another item type needs its own
// instantiation here.
template class TPointerItemList<TPointerPair>;
template class TPointerItemList<TPointerTriple>;

std::int32_t TThreePointerList::IndexOfPair(void* P, void* Q) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TPointerTriple t = GetItem(i);
    if (t.First == P && t.Second == Q) return i;
  }
  return -1;
}

// Only First is owned; Second is left alone, and a null First is harmless to delete.
void TObjectPointerList::FreeItem(const TPointerPair& Item) {
  delete static_cast<TObject*>(Item.First);
}

void TObjectPointerList::SetFirst(std::int32_t Index, TObject* Object) {
  TPointerPair p = GetItem(Index);
  p.First = Object;
  PutItem(Index, p);
}

std::int32_t TObjectPointerList::AddObject(TObject* Object) {
  return Add(TPointerPair{Object, nullptr});
}

// The float's bits travel in the pointer value, which is not an address: 1.0 becomes 0x3F800000.
void* TParamsL::ParamKey(float T) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(std::bit_cast<std::uint32_t>(T)));
}

float TParamsL::ParamOf(void* Key) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Key)));
}

int TParamsL::Compare(void* Key1, void* Key2) const {
  const float k1 = ParamOf(Key1);
  const float k2 = ParamOf(Key2);
  if (k1 < k2) return -1;
  if (k1 > k2) return 1;
  return 0;
}
