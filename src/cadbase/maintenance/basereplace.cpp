#include "cadbase/maintenance/basereplace.h"

#include <cstdint>

#include "foundation/storage/fileopener.h"
#include "cadbase/files/basefiles.h"
#include "foundation/errors.h"
#include "foundation/text/filenames.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/dialogs.h"

namespace {

const char* const kTargets[] = {LotsDataFileName, PointsDataFileName, RingFileName, LinkFileName};
constexpr std::size_t kLotsSlot = 0;

// Copies Dzialki.dat through the exclusive handle (no other open of it is
// possible), or another file of the base, into a file that must not exist
// yet.
bool CopyHeldFile(platform::File& Held, const std::string& To) {
  const std::int64_t size = Held.Size();
  if (size < 0) return false;
  platform::File target = FileOpener().FileCreateNew(To, fmShareExclusive);
  if (!target.IsOpen()) return false;
  const bool copied = platform::CopyFileBlocks(Held, 0, target, 0, static_cast<std::uint64_t>(size));
  const bool flushed = copied && target.Flush();
  return target.Close() && flushed;
}

// Makes "Kopia<number>.tmp" in the base folder and copies the six files into
// it (an index that does not exist is nothing to copy); the folder's path
// in Folder, false when anything failed.
bool MakeBackup(const std::string& Directory, platform::File& HeldLots, std::string& Folder) {
  try {
    Folder = MakeTempFileName(Directory + "Kopia", ".tmp");
  } catch (const EInOutError&) {
    return false;
  }
  TFileOpener& opener = FileOpener();
  try {
    opener.MkDir(Folder);
  } catch (const EInOutError&) {
    return false;
  }
  if (!CopyHeldFile(HeldLots, platform::JoinPath(Folder, LotsDataFileName))) return false;
  for (const char* name : {PointsDataFileName, RingFileName, LinkFileName, LotsIndexFileName,
                           PointsIndexFileName}) {
    const std::string from = Directory + name;
    const bool index = std::string(name) == LotsIndexFileName || std::string(name) == PointsIndexFileName;
    if (index && !opener.FileExists(from)) continue;
    platform::File source = opener.FileOpen(from, fmOpenRead | fmShareDenyWrite);
    if (!source.IsOpen() || !CopyHeldFile(source, platform::JoinPath(Folder, name))) return false;
  }
  return true;
}

// Writes a new file's buffers to disk before it replaces an old one.
bool FlushFile(const std::string& Path) {
  platform::File file = FileOpener().FileOpen(Path, fmOpenReadWrite | fmShareDenyNone);
  if (!file.IsOpen()) return false;
  const bool flushed = file.Flush();
  return file.Close() && flushed;
}

bool DeleteIndex(const std::string& Path) {
  return !FileOpener().FileExists(Path) || FileOpener().DeleteFile(Path);
}

}  // namespace

void DeleteNewBaseFiles(const TNewBaseFiles& NewFiles) {
  for (const std::string& path : NewFiles)
    if (!path.empty() && FileOpener().FileExists(path)) FileOpener().DeleteFile(path);
}

TReplaceResult PutNewBaseFiles(const std::string& Directory, const TNewBaseFiles& NewFiles,
                               platform::File& HeldLots, const TReplaceOptions& Options) {
  if (Options.Backup) {
    std::string folder;
    if (MakeBackup(Directory, HeldLots, folder)) {
      // The folder as it lies on disk: the base's directory may be written
      // the Windows way ('\\', another letter case).
      ShowBaseMessage(Options.MessageBox, "Kopia zapasowa została zrobiona w katalogu: " + platform::ResolvePath(folder),
                      "",
                      platform::MB_OK | platform::MB_ICONINFORMATION);
    } else if (ShowBaseMessage(Options.MessageBox,
                               "Zrobienie kopi zapasowej nie powiodło się. Po naciśnieciu OK stare "
                               "dane zostaną usunięte.",
                               "", platform::MB_OKCANCEL | platform::MB_ICONERROR) != platform::IDOK) {
      DeleteNewBaseFiles(NewFiles);
      return TReplaceResult::Kept;
    }
  }

  // Nothing of the base is changed yet: a failure here keeps it whole.
  bool ready = true;
  for (const std::string& path : NewFiles) ready = ready && FlushFile(path);
  ready = ready && DeleteIndex(Directory + LotsIndexFileName) && DeleteIndex(Directory + PointsIndexFileName);
  if (!ready) {
    DeleteNewBaseFiles(NewFiles);
    ShowBaseMessage(Options.MessageBox, Options.FailureText, Options.FailureCaption,
                    platform::MB_OK | platform::MB_ICONERROR);
    return TReplaceResult::Kept;
  }

  // Dzialki.dat last: until it is renamed, every opening of the base stops
  // at the old one, which the caller holds.
  const std::size_t order[] = {1, 2, 3, kLotsSlot};
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t slot = order[k];
    const std::string target = Directory + kTargets[slot];
    if (Options.BeforeRename) Options.BeforeRename(NewFiles[slot], target);
    if (FileOpener().RenameFile(NewFiles[slot], target)) continue;
    std::string left;
    for (std::size_t j = k; j < 4; ++j) {
      left += left.empty() ? "" : ", ";
      left += NewFiles[order[j]] + " (" + kTargets[order[j]] + ")";
    }
    ShowBaseMessage(Options.MessageBox,
                    "Nie udało się zastąpić pliku " + std::string(kTargets[slot]) +
                        " nowym plikiem. Nowe pliki pozostały pod nazwami tymczasowymi: " + left,
                    Options.FailureCaption, platform::MB_OK | platform::MB_ICONERROR);
    return TReplaceResult::Failed;
  }
  return TReplaceResult::Replaced;
}
