#include "cadastre/group/basetransform.h"

#include <string>
#include <vector>

#include "cadbase/database.h"
#include "foundation/errors.h"
#include "foundation/users/users.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/dialogs.h"

bool BaseUserMayExport(const TDataBase& Base) { return UserManager().UserHasRight(Base.ClientId, kRightExportLots); }

bool TransformBase(TDataBase& Base, const TAffineMatrix& Transform, std::string TargetDir, TCancel& Cancel,
                   bool MayExport) {
  if (!MayExport) {
    platform::MessageBox(kNoExportRight, "", platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  // An empty name would become the root folder.
  if (TargetDir.empty()) throw EInternalError("TransformBase");
  if (TargetDir.back() != '/' && TargetDir.back() != '\\') TargetDir += '/';

  Base.ConvertBase(Transform, TargetDir, Cancel);

  // Each copy is written under a temporary name and renamed, so one that
  // fails leaves the target's earlier file (or none), never half a file.
  std::vector<std::string> failed;
  for (const char* name : kBaseSideFiles) {
    const std::string source = platform::JoinPath(Base.Directory, name);
    if (!platform::FileExists(source)) continue;
    if (!platform::CopyFileByName(source, platform::JoinPath(TargetDir, name), true)) failed.emplace_back(name);
  }
  if (failed.empty()) return true;
  std::string text = kSideFilesNotCopied;
  for (std::size_t i = 0; i < failed.size(); ++i) {
    if (i != 0) text += ", ";
    text += failed[i];
  }
  platform::MessageBox(text, "Błąd", platform::MB_OK | platform::MB_ICONERROR);
  return false;
}
