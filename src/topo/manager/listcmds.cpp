// The objects manager's commands of the menu "&Obiekty" that work on many
// objects at once: the object list written to a text file and the area
// objects made from the building extraction's file. Each opens the
// databases for its run and closes them again when they were closed
// before. GUI thread only.
#include <string>

#include "foundation/storage/fileopener.h"
#include "foundation/errors.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/areaobjects.h"
#include "topo/database/listline.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"
#include "topo/store/objectstore.h"
#include "topo/windows/listcolumns.h"
#include "topo/windows/makeareaobjwnd.h"
#include "topo/windows/objectlistwnd.h"
#include "view/core/viewhost.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace listcmds {
namespace {

constexpr unsigned kListStop = platform::MB_OK | platform::MB_ICONERROR;
constexpr char kCannotCreatePrefix[] = "Nie można utworzyć pliku: ";

// The databases opened for one command and closed again at its end, however
// it ends, when they were closed before it.
class TDatabasesForCommand {
 public:
  explicit TDatabasesForCommand(TObjects& Objects) : objects_(Objects), wasOpen_(Objects.Opened) {
    objects_.OpenDatabase();
  }
  ~TDatabasesForCommand() {
    if (!wasOpen_) objects_.CloseDatabases(false);
  }
  TDatabasesForCommand(const TDatabasesForCommand&) = delete;
  TDatabasesForCommand& operator=(const TDatabasesForCommand&) = delete;

 private:
  TObjects& objects_;
  bool wasOpen_;
};

// The hourglass for the time of the list; the cursor before it again after.
class TListHourGlass {
 public:
  TListHourGlass() : before_(platform::Application().ScreenCursor()) {
    platform::Application().SetScreenCursor(platform::crHourGlass);
  }
  ~TListHourGlass() { platform::Application().SetScreenCursor(before_); }
  TListHourGlass(const TListHourGlass&) = delete;
  TListHourGlass& operator=(const TListHourGlass&) = delete;

 private:
  int before_;
};

}  // namespace
}  // namespace listcmds

using namespace listcmds;

void TObjects::ListObjectsToFile() {
  TDatabasesForCommand open(*this);
  auto window = platform::MakeForm<TObjectListWnd>(*this);
  if (window->ShowModal() != platform::mrOk) return;

  TTextFile file(window->FileName->Text());
  try {
    FileOpener().RewriteText(file);
  } catch (const EInOutError&) {
    platform::MessageBox(kCannotCreatePrefix + file.Name, "", kListStop);
    return;
  }
  TListHourGlass hourGlass;
  // Without a name, the database whose codes hold the code; with one, the
  // database of that name. None: the file stays empty, without a word.
  const std::string name = window->Names->Text();
  const std::string code = platform::UpperCase(window->Codes->Text());
  TObjectDatabase* database = nullptr;
  for (const auto& candidate : Databases) {
    if (name.empty()) {
      for (const TRecDescrC& description : candidate->Descriptions)
        if (description.Code == code) database = candidate.get();
    } else if (platform::SameText(candidate->Catalogue().Name, name)) {
      database = candidate.get();
    }
    if (database != nullptr) break;
  }
  // A failed write or lock is said once the file is closed; the lines
  // before it stay.
  std::string error;
  if (database != nullptr) {
    TObjectListContext context;
    context.Columns = ListColumnsOf(*window);
    context.Decimals = ViewServices().CoordinateDecimals();
    context.File = &file;
    if (!database->WriteObjectList(code, platform::UpperCase(window->Types->Text()), window->ID->Text(), context,
                                   error) &&
        error.empty())
      error = ObjMsgStructure;
  }
  try {
    file.Close();
  } catch (const EInOutError& e) {
    if (error.empty()) error = e.Message();
  }
  if (!error.empty()) platform::MessageBox(error, "", kListStop);
}

void TObjects::MakeAreaObjects() {
  TDatabasesForCommand open(*this);
  auto window = platform::MakeForm<TMakeAreaObjWnd>();
  if (window->ShowModal() != platform::mrOk) return;
  TransferAreaFile(*this, window->FileName->Text(), platform::UpperCase(window->OutlineCode->Text()),
                   platform::UpperCase(window->BuildingCode->Text()), window->DataSource());
}
