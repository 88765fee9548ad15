// The answer of a frame program (printing/frames/formatkainter.h): read from its
// bytes and from a file holding them, the two readings agree, the file is
// deleted exactly when it was read (answered or empty) and kept with the
// error otherwise, and a template name read is one line of at most
// kMaxFrameAnswerLine bytes before its recoding, with no control character.
//
// Input: the token (u16, little-endian), then the answer file's bytes.
#include <cstdint>
#include <string>

#include "foundation/errors.h"
#include "fuzz_common.h"
#include "interfaces/protocol.h"
#include "platform/files/files.h"
#include "printing/frames/formatkainter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices choices(data, size);
  const int token = choices.Word();
  const std::string bytes(reinterpret_cast<const char*>(choices.Rest()), choices.RestSize());

  std::string name;
  const TFrameAnswer answer = ParseFrameAnswer(bytes, token, name);
  if (answer == TFrameAnswer::Template) {
    // Recoding to UTF-8 makes a byte at most three.
    fuzz::Check(name.size() <= 3 * kMaxFrameAnswerLine, "a template name longer than a line");
    for (const char c : name) {
      fuzz::Check(static_cast<unsigned char>(c) >= 0x20, "a control character in the template name");
    }
  } else {
    fuzz::Check(name.empty(), "a name given with a refused answer");
  }
  fuzz::Check((answer == TFrameAnswer::NoAnswer) == bytes.empty(), "no answer other than an empty file");

  const std::string path = fuzz::PutFile("FA1.tmp", bytes);
  std::string fromFile = "x";
  std::string error;
  try {
    ReadFrameAnswer(path, token, fromFile);
  } catch (const ETolvikaError& e) {
    error = e.Message();
  }
  const bool read = answer == TFrameAnswer::Template || answer == TFrameAnswer::NoAnswer;
  fuzz::Check(error.empty() == read, "the file and its bytes read differently");
  if (answer == TFrameAnswer::WrongToken) fuzz::Check(error == kFrameCallErrorText, "a wrong token not said so");
  if (answer == TFrameAnswer::Malformed) {
    fuzz::Check(error == kSelectionAnswerErrorText, "a malformed name not said so");
  }
  fuzz::Check(fromFile == (read ? name : std::string()), "the file and its bytes give different names");
  fuzz::Check(platform::FileExists(path) != read, "the file deleted when not read, or kept when read");
  return 0;
}
