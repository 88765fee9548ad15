// Path names. The system's data sets and settings name files the Windows way
// ('\' separators, any letter case), while they lie on a case-sensitive file
// system here. ResolvePath turns such a name into the path of the file that
// really exists; every file operation of the platform layer passes its names
// through it. All functions are pure or read the file system only; any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// '\' turned into '/'.
std::string NormalizeSeparators(std::string_view path);

// The path as it exists on disk: separators normalised, doubled separators
// and a trailing separator dropped; a component that does not exist as
// written is looked up case-insensitively (Polish letters included) in its
// folder, exact matches first. Components from the first one that does not
// exist in any case on are kept as written, so the result also names a file
// that is about to be created. Never fails.
std::string ResolvePath(std::string_view path);

// a + '/' + b, with one separator between them; b alone when it is absolute
// or a is empty.
std::string JoinPath(std::string_view a, std::string_view b);

// The last component ("C:\\x\\a.dat" -> "a.dat"), either separator accepted.
std::string ExtractFileName(std::string_view path);
// Everything before the last separator, without it ("a/b/c.dat" -> "a/b",
// "/c.dat" -> "/", "c.dat" -> "").
std::string ExtractFileDir(std::string_view path);
// The folder a file of that path lies in, for making a file beside it:
// "." when the path names no folder, "/" for a file of the root.
std::string FolderOfFile(std::string_view path);
// The extension of the last component with its dot ("a.b.dat" -> ".dat"),
// empty when there is none.
std::string ExtractFileExt(std::string_view path);

// The machine's shared folder for temporary files: TMPDIR when set and not
// empty, else /tmp. Every local user can make names there, so the program
// keeps no files of its own in it (see TempFolder); what is made there is a
// private folder, or a test's scratch folder.
std::string SharedTempFolder();

// The program's folder for temporary files (exchange files with the
// interface and frame programs, imports, computations), the person's own so
// that no other local user can read the files or use up their names:
// "tolvika" in XDG_RUNTIME_DIR when that is an absolute path of a folder
// (not a link) owned by the effective user with no group or other access,
// the subfolder made 0700 when missing and used only when it passes the same
// test; else a folder "tolvika-XXXXXX" made with mkdtemp (0700) in
// SharedTempFolder (made when missing), once per process, effective user and
// shared folder, its path absolute, and removed at program end (exit or
// quick_exit) when it is empty. Empty when neither can be had (the caller
// then makes no file). Any thread.
std::string TempFolder();

}  // namespace platform
