// The answer file of a search interface program, read for the cadastral
// view's interface search. The file is code page 1250 with lines ended by
// CR LF or LF:
//
//   line 1        two integers separated by blanks; the second is the
//                 answer type (the first is the program's own, not used)
//   line 2        only for types 2, 12 and 14: the directory of another
//                 parcel base
//   then          any lines up to and including the first one beginning
//                 with "**"
//   then          the items up to the end: for types 1 and 2 two lines a
//                 parcel, of which the second is its number; for 11 and 12
//                 one line a parcel; for 13 and 14 one line a point
//
// The file is the program's and treated as hostile: at most
// kMaxSearchAnswerBytes are read, a line longer than kMaxSearchAnswerLine
// or a header that is not as above makes the answer malformed, and an
// unknown type is read no further than its first line.
//
// Free functions, any thread (they touch only the file named).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kMaxSearchAnswerBytes = 8u << 20;
inline constexpr std::size_t kMaxSearchAnswerLine = 4096;

struct TSearchAnswer {
  // The answer type of line 1.
  std::int32_t Type = 0;
  // The other base's directory (types 2, 12 and 14), UTF-8.
  std::string ExternalDir;
  // The numbers of the items in file order, UTF-8; empty lines are left out.
  std::vector<std::string> Items;
};

// Whether Type is one of the six the view knows (1, 2, 11, 12, 13, 14).
bool KnownSearchAnswerType(std::int32_t Type);
// Whether the items of Type name points (13, 14) and whether they lie in
// another base (2, 12, 14).
bool SearchAnswerOfPoints(std::int32_t Type);
bool SearchAnswerOfExternalBase(std::int32_t Type);

// Reads an answer from the file's bytes. False for a malformed answer
// (Answer then holds what was read so far). A known type needs its "**"
// line; an unknown type is true with only Type set.
bool ParseSearchAnswer(std::string_view Bytes, TSearchAnswer& Answer);

enum class TSearchAnswerRead { Read, CannotOpen, Malformed };
// The same from the file at Path (a file above kMaxSearchAnswerBytes is
// malformed).
TSearchAnswerRead ReadSearchAnswerFile(const std::string& Path, TSearchAnswer& Answer);
