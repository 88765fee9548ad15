/*
 * Carries a save through a temporary file: it is named and created, takes over the target's
 * sharing, is filled by the caller's writer, flushed, closed and renamed. A failing step leaves
 * through one of two lambdas: discard while the temporary file is open, fail when there is none
 * yet or it has already been closed. System error codes are taken before the clean-up calls, which
 * could overwrite them.
 */
#include "rasters/formats/replacefile.h"

#include <utility>

#include "foundation/errors.h"
#include "foundation/text/filenames.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace tvn {

bool WriteReplacing(const std::string& Path, std::string_view Prefix,
                    const std::function<void(TByteSink& Sink)>& Write, TReplaceFailure& Failure) {
  using TStep = TReplaceFailure::TStep;
  Failure = TReplaceFailure{};
  const auto fail = [&](TStep Step, std::string Message, std::uint32_t Code) {
    Failure.Step = Step;
    Failure.Message = std::move(Message);
    Failure.ErrorCode = Code;
    return false;
  };
  // A bare file name has no folder part; "." then stands for the current folder.
  const std::string folder = platform::ExtractFileDir(Path);
  std::string temp;
  try {
    temp = MakeTempFileName(platform::JoinPath(folder.empty() ? std::string(".") : folder, Prefix), ".tmp");
  } catch (const Exception&) {
    return fail(TStep::Create, "Nie można utworzyć pliku z rastrem", platform::LastError());
  }
  platform::File file;
  if (!file.Open(temp, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
                 platform::FileCreation::CreateNew))
    return fail(TStep::Create, "Nie można utworzyć pliku z rastrem", platform::LastError());
  const auto discard = [&](TStep Step, std::string Message, std::uint32_t Code) {
    file.Close();
    platform::DeleteFile(temp);
    return fail(Step, std::move(Message), Code);
  };
  const auto systemText = [](std::uint32_t Code) { return platform::ErrorText(Code); };
  // The new file is shared as the one it replaces.
  platform::File model;
  // A target that cannot be opened, such as one that does not exist yet, has no sharing to copy
  // and is passed over.
  if (model.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyNone) && !file.MatchSharing(model)) {
    const std::uint32_t code = platform::LastError();
    return discard(TStep::Finish, "Nie można utworzyć pliku z rastrem: " + systemText(code), code);
  }
  // Released before the rename, so that this function holds no handle on the file being replaced.
  model.Close();
  try {
    TFileSink sink(file);
    Write(sink);
  } catch (const EInOutError& e) {
    return discard(TStep::Write, e.Message(), static_cast<std::uint32_t>(e.ErrorCode));
  } catch (const Exception& e) {
    return discard(TStep::Write, e.Message(), 0);
  }
  if (!file.Flush()) {
    const std::uint32_t code = platform::LastError();
    return discard(TStep::Finish, "Błąd podczas tworzenia pliku z rastrem: " + systemText(code), code);
  }
  // A close can still report a failed write, so it is checked before the rename.
  if (!file.Close()) {
    const std::uint32_t code = platform::LastError();
    platform::DeleteFile(temp);
    return fail(TStep::Finish, "Błąd podczas tworzenia pliku z rastrem: " + systemText(code), code);
  }
  if (!platform::RenameFile(temp, Path)) {
    const std::uint32_t code = platform::LastError();
    platform::DeleteFile(temp);
    return fail(TStep::Finish, "Nie można utworzyć pliku z rastrem: " + systemText(code), code);
  }
  return true;
}

}  // namespace tvn
