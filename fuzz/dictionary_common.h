// What the harnesses of the objects dictionaries share: one dictionary file
// read from the scratch folder as an objects database reads it, with the
// oracles every reader must keep: the answer is 0 or the bad-line word, a
// bad line is said exactly once and leaves no entries, an accepted file
// says nothing, there are no more entries than lines, and a second reading
// gives the same. One thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "topo/store/dictlines.h"

namespace fuzz {

// Whether Text is upper case and within Width code-page bytes.
inline bool UpperWithin(const std::string& Text, std::size_t Width) {
  return platform::Cp1250Length(Text) <= Width && platform::UpperCase(Text) == Text;
}

// Reads the input as Name with Read (one of the Read...File routines) and
// checks the common oracles; the entries.
template <typename Rec, typename Reader>
std::vector<Rec> ReadDictionaryInput(const char* Name, const std::uint8_t* data, std::size_t size, Reader Read) {
  PutFile(Name, data, size);
  int messages = 0;
  const TBaseMessageBox hook = [&](const std::string& Text, const std::string& Caption, unsigned) {
    ++messages;
    Check(Text == "Błąd w pliku: " + PathOf(Name) && Caption.empty(), "another message: " + Text);
    return 1;
  };
  std::vector<Rec> list;
  const std::uint32_t word = Read(Scratch() + "/", list, hook);
  Check(word == 0 || word == kDictErrorBadLine, "error word " + std::to_string(word));
  Check(messages == (word == 0 ? 0 : 1), "a message for an accepted file, or none for a bad one");
  if (word != 0) Check(list.empty(), "entries kept of a bad file");
  const auto lines = static_cast<std::size_t>(std::count(data, data + size, '\n') +
                                              std::count(data, data + size, '\r') + 1);
  Check(list.size() <= lines, "more entries than lines");
  std::vector<Rec> again;
  Check(Read(Scratch() + "/", again, hook) == word && again == list, "a second reading differs");
  return list;
}

}  // namespace fuzz
