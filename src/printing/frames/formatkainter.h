// Frame programs: an outside program named in the print dialog's "Formatka"
// instead of a sheet-frame template. It is told the printout's size on
// paper, its world window, the designation and the scale in a query file,
// writes a template for this very printout and answers its name.
//
// The exchange runs through the run window of the interface programs
// (interfaces/runwnd.h), modally and waiting, with the window's endpoint.
//
// Query file ("FQ<number>.tmp" in the temporary folder; code page 1250,
// CR LF, "." as the decimal point):
//   1. the token, 0..65535 (the low 16 bits of the millisecond tick);
//   2. the answer file's full name ("FA<number>.tmp", made the same way);
//   3. the width, then the height on paper in mm, each right-aligned in 15
//      characters with 2 decimals;
//   4. X1, Y1, X2, Y2 of the world window in metres, each so, then one blank
//      and the designation as typed (it may be empty or hold blanks);
//   5. the scale denominator, no decimals, no padding ("500").
// Answer file (the program's): line 1 the token, line 2 the template's full
// name (empty: none).
//
// GUI thread only (the run window). ParseFrameAnswer is a pure function any
// thread may call.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "interfaces/runwnd.h"

// What a frame program is told.
struct TFrameQuery {
  double PaperWidth = 0;   // the area's width on paper, mm (MMSize.y)
  double PaperHeight = 0;  // its height on paper, mm (MMSize.x)
  TRealRect Area{};        // X1 = Left, Y1 = Top, X2 = Right, Y2 = Bottom: the world window
  std::string Designation; // "G", as typed
  double ScaleDivisor = 0; // denominator = divisor * 1000
};

inline constexpr const char* kFrameQueryPrefix = "FQ";
inline constexpr const char* kFrameAnswerPrefix = "FA";
inline constexpr const char* kFrameFileExt = ".tmp";
inline constexpr const char* kFrameCallErrorText = "Błąd wywołania interfejsu";
// The longest answer line read, without its line end.
inline constexpr std::size_t kMaxFrameAnswerLine = 4096;

// ".EXE" or ".BAT" at the end of the name, in any letter case; or a regular
// file the user may execute whose name does not end in ".for" (any case).
bool IsFrameProgram(const std::string& Path);

// The query file's lines (UTF-8; the file holds them in code page 1250).
std::vector<std::string> FrameQueryLines(int Token, const std::string& AnswerFile, const TFrameQuery& Query);

// How an answer reads.
enum class TFrameAnswer {
  Template,    // the token matches; Template holds line 2 ("" for none)
  NoAnswer,    // nothing written (an empty or missing file)
  WrongToken,  // line 1 is not the token (or no number, or too long)
  Malformed,   // line 2 too long or with control characters, or unreadable
};

// Reads an answer from its bytes: Template := line 2 in UTF-8 for
// TFrameAnswer::Template, "" otherwise. Looks at no more than the first two
// lines, each at most kMaxFrameAnswerLine bytes.
TFrameAnswer ParseFrameAnswer(std::string_view Bytes, int Token, std::string& Template);

// Reads the answer file at Path (its first two lines at most): Result := the
// template named, or "" when nothing was answered. The file is deleted when
// read (answered or empty). Raises ETolvikaError with Result cleared:
// "Błąd wywołania interfejsu" for a wrong token, "Błąd w pliku odpowiedzi lub
// jego brak" for a file that cannot be read or a malformed name; the file
// then stays on disk.
void ReadFrameAnswer(const std::string& Path, int Token, std::string& Result);

// The run window of one frame program's exchange: the base's window with
// the token and the caller's result, whose answer reader is ReadFrameAnswer.
// An error of the reader goes to Error when given (the caller raises it
// after the run), or is shown by the run window.
// Owned as every run window (CreateRunWnd); Result and Error belong to the
// caller and must outlive the window.
class TFormatkaInterface : public TInterfaceRunWnd {
 public:
  TFormatkaInterface(const std::string& QueryFile, const std::string& AnswerFile, const std::string& Program,
                     std::string& Result, int Token, std::exception_ptr* Error = nullptr);

  int Token() const { return token_; }

 protected:
  void ProcessAnswer() override;

 private:
  std::string& result_;
  int token_;
  std::exception_ptr* error_;
};

// Runs Program modally and waits: writes the query file, makes the answer
// file, starts the program by the run window (its arguments: the query file
// and the active document's database identifier) and returns when the run
// window has closed. Result := the template path it answered, or "" (no
// answer, an aborted run, a program that cannot start: the run window says
// so). Raises ETolvikaError with Result cleared: "Błąd wywołania interfejsu"
// for a wrong token (the answer file stays), "Błąd w pliku odpowiedzi lub
// jego brak" for an answer that cannot be read, "Nie można utworzyć pliku -
// zapytania lub odpowiedzi" when the files cannot be made or written.
void RunFrameProgram(const std::string& Program, const TFrameQuery& Query, std::string& Result);
