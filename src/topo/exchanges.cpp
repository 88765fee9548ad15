/*
 * Runs outside programs that query, approve, number or mark objects, or are told about them. Each
 * exchange creates its files, writes the query lines, and hands the paths to a run window that
 * starts the program. WriteQuery erases the files when writing fails, so a refused exchange leaves
 * none behind. Answers come back through callbacks given to the window; these hold their own
 * copies of paths and handlers because they can run after the starting function has returned. The
 * approval is the exception that waits, since its caller needs the verdict at once.
 */
#include "topo/exchanges.h"

#include <filesystem>
#include <memory>

#include "interfaces/protocol.h"
#include "interfaces/runwnd.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "topo/database/objectdb.h"
#include "view/core/viewhost.h"

namespace {

void ShowStop(const std::string& Text, const std::string& Caption) {
  platform::MessageBox(Text, Caption, platform::MB_OK | platform::MB_ICONERROR);
}

// A folder as a program is told it: absolute, as it exists on disk, with a
// separator at its end (the set may name it relative to the program's
// folder, with either separator and in any letter case).
std::string ProgramFolder(const std::string& Folder) {
  std::error_code error;
  // Normalising also removes "." and ".." steps, so "/maps/old/../objects" becomes
  // "/maps/objects". If no absolute path can be made, the folder is passed on as given, with only
  // its separators unified.
  std::string path = std::filesystem::absolute(platform::ResolvePath(Folder), error).lexically_normal().string();
  if (error) path = platform::NormalizeSeparators(Folder);
  // Normalising keeps a separator already at the end, so one is added only when it is lacking; an
  // empty path stays empty.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// The decimals of the real numbers of the record blocks: the active map
// document's.
int BlockDecimals() { return ViewServices().CoordinateDecimals(); }

// Writes Lines into the exchange's query file; false, with both files
// erased, when that fails.
bool WriteQuery(const TExchangeFiles& Files, const std::vector<std::string>& Lines) {
  if (WriteExchangeFile(Files.Query, Lines)) return true;
  EraseExchangeFile(Files.Query);
  // Answer is empty in exchanges that create a query file alone.
  if (!Files.Answer.empty()) EraseExchangeFile(Files.Answer);
  return false;
}

}  // namespace

std::string CatalogueDirectory(TObjectDatabase& Database) { return ProgramFolder(Database.Store().ShownDirectory()); }

std::string ObjectInterfaceArgument(const TObjectDatabase& Database) {
  const std::string& folder = Database.Catalogue().ObjectsConfig;
  // Empty is returned as it is, because ProgramFolder could turn it into a real folder and the run
  // window would no longer see that none is set.
  return folder.empty() ? folder : ProgramFolder(folder);
}

void RunObjectQuery(TObjectDatabase& Database, const TObjectRecord& Record) {
  if (Record.Identifier.empty()) {
    ShowStop(kObjNoIdentifierText, "");
    return;
  }
  const std::int32_t index = Database.FindObjectInterface(kInterfaceQuery1, Record);
  if (index < 0) {
    ShowStop(kObjNoQueryInterfaceText, "");
    return;
  }
  // A reference is enough here: the entry is read only while the window is being set up, not after
  // the program has started.
  const TInterfaceODescr& entry = Database.Interfaces[static_cast<std::size_t>(index)];
  TExchangeFiles files;
  // The query is written only once both files exist, since the answer file's path is part of its
  // text.
  if (!CreateExchangeFiles(kObjectQueryExt, files) ||
      !WriteQuery(files, ObjectQueryLines(files.Answer, CatalogueDirectory(Database), Record, entry.FullId != 0))) {
    ShowStop(kCannotCreateExchangeText, kObjErrorCaption);
    return;
  }
  auto* run = CreateRunWnd<TInterfaceQObjRunWnd>(platform::ApplicationForms(), files.Query, files.Answer,
                                                 ObjectInterfaceArgument(Database), entry.Program, entry.Modal != 0,
                                                 entry.FontName, entry.FontSize, entry.Charset);
  run->RunProgram();
}

void NotifyObjectInterfaces(TObjectDatabase& Database, const TObjectRecord& Record, bool ShowError) {
  const std::vector<std::int32_t> indexes = Database.FindObjectInterfaces(Record);
  if (indexes.empty()) {
    if (ShowError) ShowStop(kObjNoInterfaceText, "");
    return;
  }
  // The text is the same for all the programs, so it is built once, while each program gets a
  // query file of its own.
  const std::vector<std::string> lines =
      NotificationQueryLines(CatalogueDirectory(Database), Record, BlockDecimals());
  for (const std::int32_t index : indexes) {
    // The entries may change while a program runs (a modal run pumps the
    // event loop): each is copied before its run.
    const TInterfaceODescr entry = Database.Interfaces[static_cast<std::size_t>(index)];
    TExchangeFiles files;
    // Only Query is created; Answer stays empty, and the run window is given an empty answer path.
    if (!CreateExchangeFile(kQueryPrefix, kNotificationQueryExt, files.Query) || !WriteQuery(files, lines)) {
      ShowStop(kObjCannotCreateQueryText, kObjErrorCaption);
      return;
    }
    auto* run = CreateRunWnd<TInterfaceQObj2RunWnd>(platform::ApplicationForms(), files.Query, "",
                                                    ObjectInterfaceArgument(Database), entry.Program,
                                                    entry.Modal != 0);
    run->RunProgram();
  }
}

bool RunApprovalQuery(TObjectDatabase& Database, const TInterfaceODescr& Interface, const TObjectRecord& Record,
                      const TObjectRecordBlock& Block, TApprovalOperation Operation) {
  // Copied because the caller's block is const and its Decimals must be replaced by the active
  // document's.
  TObjectRecordBlock block = Block;
  block.Decimals = BlockDecimals();
  TExchangeFiles files;
  if (!CreateExchangeFiles(kApprovalQueryExt, files) ||
      !WriteQuery(files, ApprovalQueryLines(files.Answer, CatalogueDirectory(Database), Record, block, Operation))) {
    ShowStop(kCannotCreateExchangeText, kObjErrorCaption);
    return false;
  }
  // The answer outlives the window, which may be freed after the call.
  auto approved = std::make_shared<bool>(false);
  // Captured by value with the shared flag, so the callback depends on no local of this function.
  const std::string answerPath = files.Answer;
  auto* run = CreateRunWnd<TInterfaceObjRunWnd>(
      platform::ApplicationForms(), files.Query, files.Answer, Interface.Program, ObjectInterfaceArgument(Database),
      false,
      [approved, answerPath] {
        std::string bytes;
        // An answer that cannot be read leaves the flag false, which refuses the change; so does a
        // run that ends without the callback being called.
        if (!ReadExchangeAnswerBytes(answerPath, bytes)) {
          ShowStop(kObjCannotOpenAnswerText, kObjErrorCaption);
          return;
        }
        *approved = ParseApprovalAnswer(bytes);
      },
      nullptr);
  // Must be set before RunProgram: the flag is read right after that call, so the call has to last
  // until the answer has been handled.
  run->ModalRun = true;
  run->RunProgram();
  return *approved;
}

bool RunNumberingQuery(TObjectDatabase& Database, const TInterfaceODescr& Interface, const TObjectRecord& Record,
                       bool NewObject, const std::string& Identifier, const std::optional<TRealPoint>& StartPoint,
                       std::function<void(const TNumberingAnswer&)> OnAnswer, bool* Running) {
  // Stays empty without a start point, so NumberingQueryLines can tell "no point" from a point at
  // (0, 0).
  std::optional<std::pair<double, double>> point;
  if (StartPoint) point.emplace(StartPoint->X, StartPoint->Y);
  // One file carries the query and the program's answer.
  TExchangeFiles files;
  if (!CreateExchangeFile(kQueryPrefix, kNumberingQueryExt, files.Query) ||
      !WriteQuery(files, NumberingQueryLines(NewObject, Record.Code, CatalogueDirectory(Database), Identifier, point,
                                             BlockDecimals()))) {
    ShowStop(kObjCannotCreateNumberingText, kObjErrorCaption);
    return false;
  }
  // Given to the window as both query and answer path, and copied into the callback, which reads
  // it after this function has returned.
  const std::string path = files.Query;
  *Running = true;
  auto* run = CreateRunWnd<TInterfaceObjRunWnd>(
      platform::ApplicationForms(), path, path, Interface.Program, ObjectInterfaceArgument(Database), true,
      [path, OnAnswer = std::move(OnAnswer)] {
        std::string bytes;
        if (!ReadExchangeAnswerBytes(path, bytes)) {
          ShowStop(kObjCannotOpenAnswerText, kObjErrorCaption);
          return;
        }
        TNumberingAnswer answer;
        // An answer that cannot be parsed ends here, so OnAnswer receives only parsed answers.
        if (!ParseNumberingAnswer(bytes, answer)) {
          ShowStop(kObjBadAnswerStructureText, kObjErrorCaption);
          return;
        }
        OnAnswer(answer);
      },
      Running);
  // The answer comes into the query file: the run window must not delete it
  // when the program is done; it erases it after reading.
  run->DeleteQueryFile = false;
  run->RunProgram();
  // True means that the exchange was started, not that an answer came; that is learnt only through
  // OnAnswer.
  return true;
}

bool RunMarkingQuery(TObjectDatabase& Database, const std::string& Program,
                     std::function<void(const std::string& AnswerPath)> OnAnswer) {
  TExchangeFiles files;
  if (!CreateExchangeFiles(kMarkingQueryExt, files) ||
      !WriteQuery(files, MarkingQueryLines(files.Answer, CatalogueDirectory(Database)))) {
    ShowStop(kCannotCreateExchangeText, kObjErrorCaption);
    return false;
  }
  // The callback passes this path on without opening the file, so reading it and reporting a
  // missing answer fall to OnAnswer.
  const std::string answerPath = files.Answer;
  auto* run = CreateRunWnd<TInterfaceObjRunWnd>(
      platform::ApplicationForms(), files.Query, files.Answer, Program, ObjectInterfaceArgument(Database), false,
      [answerPath, OnAnswer = std::move(OnAnswer)] { OnAnswer(answerPath); }, nullptr);
  run->RunProgram();
  return true;
}
