/*
 * Hands a printout's measurements to an outside program and takes back the name of a sheet-frame
 * template, through a query file and an answer file. RunFrameProgram creates both files, writes
 * the query and runs a modal window; the window's ProcessAnswer then calls ReadFrameAnswer, which
 * leaves the judging of the bytes to ParseFrameAnswer. A token written into the query and expected
 * back on the answer's first line ties the two together. The result string and the stored
 * exception belong to the caller and are written through the window.
 */
#include "printing/frames/formatkainter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>

#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textutil.h"
#include "interfaces/protocol.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"

namespace {

constexpr std::size_t kNumberWidth = 15;

bool EndsWithNoCase(std::string_view Name, std::string_view Suffix) {
  if (Name.size() < Suffix.size()) return false;
  return std::equal(Suffix.begin(), Suffix.end(), Name.end() - static_cast<std::ptrdiff_t>(Suffix.size()),
                    [](char a, char b) {
                      return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
                    });
}

// X with 2 decimals, right-aligned in 15 characters (a longer number stays
// whole).
std::string Field(double X) {
  std::string text = RealToStr(X, 2);
  // 297 becomes "297.00", six characters, so nine blanks go in front.
  if (text.size() < kNumberWidth) text.insert(0, kNumberWidth - text.size(), ' ');
  return text;
}

[[noreturn]] void RaiseCannotCreate(const std::string& Query, const std::string& Answer) {
  EraseExchangeFile(Query);
  EraseExchangeFile(Answer);
  throw ETolvikaError(kCannotCreateExchangeText);
}

}  // namespace

bool IsFrameProgram(const std::string& Path) {
  // These two endings decide by name alone; the file need not exist.
  if (EndsWithNoCase(Path, ".EXE") || EndsWithNoCase(Path, ".BAT")) return true;
  // Tested before the file's mode, so a template that happens to carry the execute bit is still
  // not run.
  if (EndsWithNoCase(Path, ".FOR")) return false;
  struct stat st;
  return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

std::vector<std::string> FrameQueryLines(int Token, const std::string& AnswerFile, const TFrameQuery& Query) {
  // The numbers have no separator of their own: four fields of 15 fill 60 characters, the blank is
  // the 61st and the designation starts at the 62nd. A divisor of 0.5 gives the scale line "500".
  return {
      std::to_string(Token),
      AnswerFile,
      Field(Query.PaperWidth) + Field(Query.PaperHeight),
      Field(Query.Area.Left) + Field(Query.Area.Top) + Field(Query.Area.Right) + Field(Query.Area.Bottom) + " " +
          Query.Designation,
      RealToStr(Query.ScaleDivisor * 1000, 0),
  };
}

TFrameAnswer ParseFrameAnswer(std::string_view Bytes, int Token, std::string& Template) {
  Template.clear();
  if (Bytes.empty()) return TFrameAnswer::NoAnswer;
  std::string_view line;
  NextLine(Bytes, line);
  std::int32_t token = 0;
  // The token as a number of its own line, blanks around it allowed.
  if (line.size() > kMaxFrameAnswerLine || !TryStrToInt(TrimBlanks(line), token) || token != Token) {
    return TFrameAnswer::WrongToken;
  }
  // A token with no second line is a valid answer that names no template.
  if (!NextLine(Bytes, line)) return TFrameAnswer::Template;
  // The cast matters: where char is signed, code page 1250 letters from 0x80 up would be negative
  // and count as control characters.
  if (line.size() > kMaxFrameAnswerLine ||
      std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return TFrameAnswer::Malformed;
  }
  Template = platform::Cp1250ToUtf8(line);
  return TFrameAnswer::Template;
}

void ReadFrameAnswer(const std::string& Path, int Token, std::string& Result) {
  Result.clear();
  struct stat st;
  // lstat does not follow links, so a dangling link is not mistaken for a missing answer.
  if (::lstat(Path.c_str(), &st) != 0 && errno == ENOENT) return;  // nothing was answered
  // Only a regular file is opened: a pipe put in its place would block.
  if (!platform::FileExists(Path)) throw ETolvikaError(kSelectionAnswerErrorText);
  // Two lines at most kMaxFrameAnswerLine long with their ends: whatever
  // follows is not read.
  std::string bytes(2 * (kMaxFrameAnswerLine + 2), '\0');
  platform::File file;
  if (!file.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyNone)) {
    throw ETolvikaError(kSelectionAnswerErrorText);
  }
  const std::int64_t read = file.ReadAt(0, bytes.data(), bytes.size());
  file.Close();
  if (read < 0) throw ETolvikaError(kSelectionAnswerErrorText);
  // Cut to what was read, or the zero filling would be parsed as text; an empty file thus gives
  // NoAnswer.
  bytes.resize(static_cast<std::size_t>(read));
  std::string name;
  switch (ParseFrameAnswer(bytes, Token, name)) {
    case TFrameAnswer::WrongToken:
      throw ETolvikaError(kFrameCallErrorText);
    case TFrameAnswer::Malformed:
      throw ETolvikaError(kSelectionAnswerErrorText);
    case TFrameAnswer::NoAnswer:
    case TFrameAnswer::Template:
      break;
  }
  // Reached only for an accepted or empty answer, since the throwing cases leave before it.
  EraseExchangeFile(Path);
  Result = std::move(name);
}

TFormatkaInterface::TFormatkaInterface(const std::string& QueryFile, const std::string& AnswerFile,
                                       const std::string& Program, std::string& Result, int Token,
                                       std::exception_ptr* Error)
    : TInterfaceRunWnd(QueryFile, AnswerFile, "", Program, "", true, false),
      result_(Result),
      token_(Token),
      error_(Error) {
  ModalRun = true;
}

void TFormatkaInterface::ProcessAnswer() {
  if (error_ == nullptr) {
    ReadFrameAnswer(AnswerFile(), token_, result_);
    return;
  }
  // The exception is kept for RunFrameProgram to rethrow once the window has closed; other
  // exception types pass through.
  try {
    ReadFrameAnswer(AnswerFile(), token_, result_);
  } catch (const ETolvikaError&) {
    *error_ = std::current_exception();
  }
}

void RunFrameProgram(const std::string& Program, const TFrameQuery& Query, std::string& Result) {
  Result.clear();
  std::string query, answer;
  if (!CreateExchangeFile(kFrameQueryPrefix, kFrameFileExt, query)) RaiseCannotCreate(query, answer);
  // Made before the query is written, because the query's second line carries this file's name.
  if (!CreateExchangeFile(kFrameAnswerPrefix, kFrameFileExt, answer)) RaiseCannotCreate(query, answer);
  // The mask keeps the low 16 bits: a tick of 70000 gives 4464.
  const int token = static_cast<int>(platform::TickCount() & 0xFFFFu);
  if (!WriteExchangeFile(query, FrameQueryLines(token, answer, Query))) RaiseCannotCreate(query, answer);

  std::exception_ptr error;
  auto* window =
      CreateRunWnd<TFormatkaInterface>(platform::ApplicationForms(), query, answer, Program, Result, token, &error);
  // Modal and waiting: the call returns when the run window has closed.
  window->RunProgram();
  if (error) {
    Result.clear();
    std::rethrow_exception(error);
  }
}
