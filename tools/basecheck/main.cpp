// tolvika-check: the consistency check of one parcel base, nothing repaired.
//
//   tolvika-check FOLDER
//
// Opens the parcel base whose files (Dzialki.dat and the others) lie in
// FOLDER and runs the base check the program runs from its maintenance
// window without a repair: with the base taken for exclusive use, every
// finding becomes a line of a report, written into a temporary folder
// that is removed at the end. The report's lines are printed, one a line,
// in UTF-8. Exit code: 0 the check found nothing, 1 it reported findings,
// 2 a wrong command line or a base that cannot be opened or checked (said
// on the error stream). The base must not be open elsewhere: the check
// needs it alone, as the program's own check does.
//
// One thread. The program owns the base it opens and the temporary folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cadbase/database.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"

namespace {

int Usage() {
  std::fprintf(stderr, "Użycie: tolvika-check FOLDER_BAZY_DZIAŁEK\n");
  return 2;
}

// The client number the check opens the base with: none of an editing
// workstation's (the check takes no slot in the lock file).
constexpr std::uint16_t kCheckClient = 65000;

// The lines of the report at Path, converted from code page 1250; false
// when it cannot be read.
bool ReadReport(const std::filesystem::path& Path, std::vector<std::string>& Lines) {
  std::FILE* f = std::fopen(Path.c_str(), "rb");
  if (f == nullptr) return false;
  std::string bytes;
  char buffer[8192];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool read = std::ferror(f) == 0;
  std::fclose(f);
  if (!read) return false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line = std::string_view(bytes).substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Lines.push_back(platform::Cp1250ToUtf8(line));
    at = end + 1;
  }
  return true;
}

int Check(const std::string& Folder, const std::filesystem::path& Report) {
  std::error_code error;
  if (!std::filesystem::is_directory(Folder, error) ||
      !std::filesystem::exists(std::filesystem::path(Folder) / LotsDataFileName, error)) {
    std::fprintf(stderr, "Folder %s nie zawiera bazy działek (brak pliku %s)\n", Folder.c_str(), LotsDataFileName);
    return 2;
  }
  // The base's messages (a base taken by another workstation, a report
  // that cannot be written) go to the error stream; any of them means the
  // check was not done.
  std::vector<std::string> messages;
  TDataBaseNeighbours neighbours;
  neighbours.MessageBox = [&messages](const std::string& Text, const std::string& Caption, unsigned) {
    messages.push_back(Caption.empty() ? Text : Caption + ": " + Text);
    return platform::IDOK;
  };
  TDataBase base(Folder, kCheckClient, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat,
                 std::move(neighbours));
  if (base.Error != 0) {
    std::fprintf(stderr, "Nie można otworzyć bazy działek w folderze %s (błąd %d)\n", Folder.c_str(),
                 static_cast<int>(base.Error));
    return 2;
  }
  const bool sound = base.ControlAndRepair(false, false, true, Report.string(), false);
  for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
  if (!messages.empty()) return 2;
  std::vector<std::string> lines;
  if (!ReadReport(Report, lines)) {
    std::fprintf(stderr, "Nie można odczytać raportu z kontroli %s\n", Report.c_str());
    return 2;
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return sound && lines.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') return Usage();
  // The check's progress window is never shown on a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::EnsureApplication();

  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "tolvika-check-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "Nie można utworzyć folderu tymczasowego na raport z kontroli\n");
    return 2;
  }
  const std::filesystem::path folder = pattern;
  const int code = Check(argv[1], folder / "kontrola.rap");
  std::filesystem::remove_all(folder, error);
  std::fflush(stdout);
  std::fflush(stderr);
  return code;
}
