// Comparison of texts in the order of a language (Polish letters in their
// place in the alphabet: a ą b c ć ...), as the system's string comparison
// does for sorted views. Case-sensitive: texts that differ only in letter
// case are not equal, lower case first. GUI thread (the comparer is built
// once and kept).
#pragma once

#include <memory>
#include <string_view>

namespace platform {

// <0, 0, >0 in Polish order.
int CompareLocaleText(std::string_view a, std::string_view b);

// A text's place in the same order, made once and compared cheaply many
// times (sorting and sorted sets of many texts): Compare gives the order of
// CompareLocaleText for texts the collation tells apart, and 0 for texts it
// holds equal (which CompareLocaleText still orders by their characters).
// Owns its key; made and compared on the GUI thread.
class TLocaleKey {
 public:
  explicit TLocaleKey(std::string_view Text);
  ~TLocaleKey();
  TLocaleKey(TLocaleKey&&) noexcept;
  TLocaleKey& operator=(TLocaleKey&&) noexcept;
  TLocaleKey(const TLocaleKey&) = delete;
  TLocaleKey& operator=(const TLocaleKey&) = delete;

  int Compare(const TLocaleKey& Other) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace platform
