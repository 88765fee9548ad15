// How the editor and an outside interface program talk: two text files in
// the temporary folder (a query the editor writes, an answer the program
// writes), the program's command line, and one-line records on local
// endpoints in place of window messages (docs/interfaces.md says it all for
// the programs' authors).
//
// Files are code page 1250, one record a line, lines ended by CR LF. Their
// names are "tv_q" or "tv_a", a number from 0 to 9999 and the exchange's
// extension (".n", ".nz", ".no", ".ip"); each file is created exclusively,
// so two exchanges, or two editors sharing the temporary folder, never draw
// the same name.
//
// Records: "1104 <program endpoint> <pid>" (a program announces itself),
// "1105 <run window endpoint> <query path>" (a new query for a running
// program; the path runs to the end of the line), "1106 0 0" (the answer is
// complete), "1107 0 0" (the editor closes), "1108 0 0" (the editor's context
// changed).
//
// Free functions; any thread (they touch only the files named).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t kMsgInterfaceStarted = 1104;
inline constexpr std::uint32_t kMsgInterfaceQuery = 1105;
inline constexpr std::uint32_t kMsgInterfaceAnswered = 1106;
inline constexpr std::uint32_t kMsgInterfaceClosing = 1107;
inline constexpr std::uint32_t kMsgInterfaceChanged = 1108;

// The environment variable with the show state of a started program:
// kShowNormal or kShowMinimized. (The endpoint of the window waiting for it
// is in platform::kEndpointVariable.)
inline constexpr const char* kShowVariable = "TOLVIKA_SHOW";
inline constexpr const char* kShowNormal = "normal";
inline constexpr const char* kShowMinimized = "minimized";

// The answer file's place in a query that expects none.
inline constexpr const char* kNoAnswerFile = "nul";
// The data line of an empty value.
inline constexpr const char* kEmptyDataLine = "xxx";
// A line beginning with it ends a section.
inline constexpr std::string_view kSectionEnd = "**";

inline constexpr const char* kQueryPrefix = "tv_q";
inline constexpr const char* kAnswerPrefix = "tv_a";

inline constexpr const char* kCannotCreateExchangeText = "Nie można utworzyć pliku - zapytania lub odpowiedzi";
inline constexpr const char* kCannotStartProgramText = "Nie można uruchomić programu interfejsu";
inline constexpr const char* kSelectionAnswerErrorText = "Błąd w pliku odpowiedzi lub jego brak";

// Creates a new empty file named Prefix, a number from 0 to
// 10^(8 - length of Prefix) - 1 (no leading zeros) and Ext in the
// temporary folder (created when missing), exclusively: a name taken by any
// file is drawn again. Its absolute path in Name; false when no file could
// be made, or when its path has letters code page 1250 cannot hold (the
// program could not be told it).
bool CreateExchangeFile(std::string_view Prefix, std::string_view Ext, std::string& Name);

// The query and answer file of one exchange, both created empty with the
// same extension and independent numbers. False when either cannot be
// made: the one made is deleted, both names are cleared.
struct TExchangeFiles {
  std::string Query;
  std::string Answer;
};
bool CreateExchangeFiles(std::string_view Ext, TExchangeFiles& Files);

// Deletes the file at Path; a file already gone is no error, and neither is
// any other failure (nothing can be done about it).
void EraseExchangeFile(const std::string& Path);

// --- The query frame ---
// Header lines of the writers: a picking query ("<kind> 0 50 <option>",
// kind 1 parcels, 2 points, 3 layer texts), a search ("0 0"), the selection
// window ("0"), an object hand-over without an answer ("0 3 0").
std::string PickingQueryHeader(int ItemKind, int Option);
inline constexpr const char* kSearchQueryHeader = "0 0";
inline constexpr const char* kSelectionQueryHeader = "0";
inline constexpr const char* kHandOverQueryHeader = "0 3 0";

// A folder as a data line: kEmptyDataLine when empty, else the folder with a
// separator at its end.
std::string DataLine(std::string_view Folder);

// The frame's lines: the header, the answer file (kNoAnswerFile when none),
// the data lines and the closing "**"; the writer appends its items.
std::vector<std::string> QueryFrame(std::string_view Header, std::string_view AnswerFile,
                                    const std::vector<std::string>& DataLines);

// The bytes of Lines (UTF-8) as an exchange file holds them: code page
// 1250, each line ended by CR LF.
std::string ExchangeFileBytes(const std::vector<std::string>& Lines);
// Writes Lines so into the existing file Path, replacing what it held;
// false when it cannot be opened, written or closed.
bool WriteExchangeFile(const std::string& Path, const std::vector<std::string>& Lines);

// --- The program's start ---
// The arguments after the program's own path: the query file (one argument,
// blanks and all) and the database identifier, left out when empty.
std::vector<std::string> ProgramArguments(const std::string& QueryFile, const std::string& DatabaseId);

// --- Records ---
std::string QueryRecord(const std::string& RunEndpoint, const std::string& QueryFile);
// A record without values: "<Message> 0 0".
std::string NoticeRecord(std::uint32_t Message);
// Reads back a record of QueryRecord: the endpoint (no blank in it) and the
// path to the end of the line. False for any other line.
bool ParseQueryRecord(std::string_view Line, std::string& RunEndpoint, std::string& QueryFile);

// --- Answers read here ---
// The selection window's answer: its second line, the path of a list file
// (code page 1250, turned into UTF-8). False when the file is missing, cannot
// be read, has no second line, or a line of its first two is longer than
// kMaxAnswerLine.
inline constexpr std::size_t kMaxAnswerLine = 4096;
bool ReadSelectionAnswer(const std::string& Path, std::string& ListFile);
// The same from the file's bytes.
bool ParseSelectionAnswer(std::string_view Bytes, std::string& ListFile);
