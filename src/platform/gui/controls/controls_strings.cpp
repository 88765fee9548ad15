/*
 * Keeps a list of texts, each with an untyped object pointer, and reports changes to one listener,
 * OnChangeInternal, through Notify. The items are altered first and Notify runs afterwards, so the
 * listener already sees the new content. An index of -1 goes with Cleared and Reset, which concern
 * the whole list. Object pointers are stored and handed back as they are; nothing here deletes
 * them.
 */
#include "platform/gui/controls/controls_strings.h"

#include <algorithm>
#include <stdexcept>

#include "platform/files/codepage.h"

namespace platform {

// Goes through Assign so that the target keeps its own sorted_ flag and listener and takes only
// the items.
TStrings& TStrings::operator=(const TStrings& other) {
  if (this != &other) Assign(other);
  return *this;
}

void TStrings::Check(int i) const {
  if (i < 0 || i >= Count())
    throw std::out_of_range("Indeks listy poza zakresem (" + std::to_string(i) + ")");
}

void TStrings::Notify(TChange change, int index) {
  if (OnChangeInternal) OnChangeInternal(change, index);
}

const std::string& TStrings::Strings(int i) const {
  Check(i);
  return items_[static_cast<size_t>(i)].text;
}

void TStrings::SetString(int i, std::string text) {
  Check(i);
  items_[static_cast<size_t>(i)].text = std::move(text);
  Notify(TChange::Changed, i);
}

void* TStrings::Objects(int i) const {
  Check(i);
  return items_[static_cast<size_t>(i)].object;
}

// Sends no notification, unlike SetString.
void TStrings::SetObject(int i, void* object) {
  Check(i);
  items_[static_cast<size_t>(i)].object = object;
}

int TStrings::Add(std::string text, void* object) {
  int at = Count();
  if (sorted_) {
    // upper_bound puts a new text after those that compare equal: adding "b" to "a", "b", "c"
    // gives index 2. The search relies on the items already being in CompareText order.
    auto it = std::upper_bound(items_.begin(), items_.end(), text,
                               [](const std::string& t, const Item& item) {
                                 return CompareText(t, item.text) < 0;
                               });
    at = static_cast<int>(it - items_.begin());
  }
  items_.insert(items_.begin() + at, Item{std::move(text), object});
  Notify(TChange::Inserted, at);
  return at;
}

void TStrings::Insert(int i, std::string text, void* object) {
  // Check would refuse i == Count(), which is valid here and appends.
  if (i < 0 || i > Count())
    throw std::out_of_range("Indeks listy poza zakresem (" + std::to_string(i) + ")");
  items_.insert(items_.begin() + i, Item{std::move(text), object});
  Notify(TChange::Inserted, i);
}

void TStrings::Delete(int i) {
  Check(i);
  items_.erase(items_.begin() + i);
  // The index is where the item stood; by now the next item, if there is one, has moved into it.
  Notify(TChange::Deleted, i);
}

void TStrings::Clear() {
  items_.clear();
  Notify(TChange::Cleared, -1);
}

void TStrings::Assign(const TStrings& other) {
  items_ = other.items_;
  if (sorted_) SetSorted(true);
  Notify(TChange::Reset, -1);
}

void TStrings::Assign(const std::vector<std::string>& texts) {
  items_.clear();
  for (const auto& t : texts) items_.push_back(Item{t, nullptr});
  if (sorted_) SetSorted(true);
  Notify(TChange::Reset, -1);
}

int TStrings::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<size_t>(i)].text, text)) return i;
  return -1;
}

int TStrings::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].object == object) return i;
  return -1;
}

std::string TStrings::Text() const {
  std::string out;
  for (const auto& item : items_) {
    out += item.text;
    out += "\r\n";
  }
  return out;
}

// Splits at '\n' and drops one '\r' before it, so "a\r\n\r\nb" gives "a", "" and "b". A final line
// end adds no empty item, which lets the output of Text() be read back as the same lines. Objects
// start null.
void TStrings::SetText(std::string_view text) {
  items_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    items_.push_back(Item{std::string(line), nullptr});
    start = end + 1;
  }
  if (sorted_) SetSorted(true);
  Notify(TChange::Reset, -1);
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& item : items_) out.push_back(item.text);
  return out;
}

// Turning sorting off leaves the present order and notifies nobody. The stable sort keeps equal
// texts in their earlier order.
void TStrings::SetSorted(bool sorted) {
  sorted_ = sorted;
  if (!sorted) return;
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    return CompareText(a.text, b.text) < 0;
  });
  Notify(TChange::Reset, -1);
}

}  // namespace platform
