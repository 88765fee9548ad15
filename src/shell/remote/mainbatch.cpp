// Batch control at the main form: while it runs, the watched files are
// looked up every 500 ms, and a file whose time or size changed (and then
// stayed so for one more poll) is read and its records shown: each record
// brings up the map window of the database set it names, loads its parcels
// and points into the view's parcels group and fits the window to them;
// the map windows of the sets the file did not name close at the end.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "foundation/text/datetime.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/desktop.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/remote/batchfile.h"
#include "shell/document/cadastral.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

constexpr const char* kBatchCaption = "Sterowanie wsadowe";
constexpr const char* kMoreMessages = "Pokazywać dalsze komunikaty o błędach ?";

// A file being run: the poll does not start another one from inside it
// (a window it opens may pump the message loop without being modal).
bool runningFile = false;

struct TSeen {
  bool Found = false;
  TPackedDateTime Time = 0;
  std::int64_t Size = 0;
};

TSeen LookUp(const std::string& Path) {
  TSeen seen;
  const std::int64_t modified = FileModificationTime(Path);
  if (modified < 0) return seen;
  const std::int64_t size = FileSizeByName(Path);
  if (size < 0) return seen;
  seen.Found = true;
  FileDateToPacked(seen.Time, ToLocalTime(modified));
  seen.Size = size;
  return seen;
}

// The entry's file as it is now becomes what the poll compares with.
void RecordStamp(TRemoteControl& Entry) {
  const TSeen seen = LookUp(Entry.Path);
  Entry.Pending = false;
  if (!seen.Found) return;
  Entry.Time = seen.Time;
  Entry.Size = seen.Size;
}

// The base identifiers a file has used, compared without regard to case.
class TUsedBases {
 public:
  void Add(const std::string& BaseId) {
    if (!Has(BaseId)) ids_.push_back(BaseId);
  }
  bool Has(const std::string& BaseId) const {
    return std::any_of(ids_.begin(), ids_.end(), [&](const std::string& id) { return SameText(id, BaseId); });
  }

 private:
  std::vector<std::string> ids_;
};

TMDIChild* WindowShowing(const std::vector<TMDIChild*>& Windows, const std::string& BaseId) {
  for (TMDIChild* window : Windows)
    if (window->View().Baza() == BaseId) return window;
  return nullptr;
}

void RunRemoteFile(TMainForm& Form, const std::string& Path);

}  // namespace

void TMainForm::StartUpBatchControl() {
  if (RemoteControl->Enabled() && Settings.Config.DefaultBatchControl) RemoteControlClick();
}

void TMainForm::RemoteControlClick() {
  RemoteControl->SetChecked(!RemoteControl->Checked());
  const bool running = RemoteControl->Checked();
  RemoteTimer->SetEnabled(running);
  // The files already there run only once they change.
  if (running)
    for (const auto& entry : Settings.RemoteControls) RecordStamp(*entry);
}

void TMainForm::LoadRemoteControls(const std::vector<std::string>& List) {
  ::LoadRemoteControls(Settings.RemoteControls, List);
  if (BatchControlRunning())
    for (const auto& entry : Settings.RemoteControls) RecordStamp(*entry);
}

void TMainForm::RemoteTimerTimer() {
  // Nothing while a modal window is open (the main window is disabled),
  // nor from inside a file being run.
  if (!Enabled() || Application().ModalLevel() > 0 || runningFile) return;
  // The paths first: running a file may replace the entries.
  std::vector<std::string> toRun;
  for (const auto& entry : Settings.RemoteControls) {
    const TSeen seen = LookUp(entry->Path);
    if (!seen.Found || (seen.Time == entry->Time && seen.Size == entry->Size)) {
      entry->Pending = false;
      continue;
    }
    // A change runs once it held still for one poll.
    if (!entry->Pending || entry->PendingTime != seen.Time || entry->PendingSize != seen.Size) {
      entry->Pending = true;
      entry->PendingTime = seen.Time;
      entry->PendingSize = seen.Size;
      continue;
    }
    entry->Pending = false;
    entry->Time = seen.Time;
    entry->Size = seen.Size;
    toRun.push_back(entry->Path);
  }
  for (const std::string& path : toRun) {
    if (Settings.Config.ActivateProgram) RestoreRaiseActivate(*this);
    runningFile = true;
    try {
      RunRemoteFile(*this, path);
    } catch (...) {
      runningFile = false;
      Application().HandleException(std::current_exception());
      continue;
    }
    runningFile = false;
  }
}

namespace {

void RemoteShowLots(TMainForm& Form, const TBatchRecord& Record, TUsedBases& Used);

// Reads the file at Path and shows its records.
void RunRemoteFile(TMainForm& Form, const std::string& Path) {
  std::string bytes;
  switch (ReadBatchFile(Path, bytes)) {
    case TBatchRead::Ok:
      break;
    case TBatchRead::CannotOpen:
      Application().MessageBox("Nie można otworzyć pliku: " + Path, kBatchCaption, MB_OK | MB_ICONERROR);
      return;
    case TBatchRead::TooLarge:
      Application().MessageBox("Plik sterowania wsadowego jest za duży: " + Path, kBatchCaption,
                               MB_OK | MB_ICONERROR);
      return;
  }
  const std::vector<TBatchRecord> records = ParseBatchFile(bytes, Form.Settings.DBIds);
  TUsedBases used;
  for (const TBatchRecord& record : records)
    if (record.Id != nullptr) RemoteShowLots(Form, record, used);
  // The windows of the sets the file did not name close, each after its
  // close query.
  for (TMDIChild* window : Form.Documents())
    if (!used.Has(window->View().Baza())) window->Close();
}

// Brings up the set of Record in a map window and shows the record's
// parcels and points there.
void RemoteShowLots(TMainForm& Form, const TBatchRecord& Record, TUsedBases& Used) {
  const TConfig& config = Form.Settings.Config;
  const std::string& baseId = Record.Id->BaseId;
  const std::vector<TMDIChild*> windows = Form.Documents();
  TMDIChild* window = WindowShowing(windows, baseId);
  if (window != nullptr) {
    Used.Add(baseId);
    window->Show();
    TTvView& view = window->View();
    if (config.ClearMap) {
      view.WaitForRedraw(true);
      if (view.Root() != nullptr) view.Root()->Unload();
    } else if (TLotsDBI* lots = CadastralOf(&view).LotsDB()) {
      view.WaitForRedraw(true);
      lots->UnloadGroup();
    }
  } else {
    // The first window whose set the file has not named takes the set;
    // without one a new window is made.
    TMDIChild* reuse = nullptr;
    for (TMDIChild* candidate : windows)
      if (!Used.Has(candidate->View().Baza())) {
        reuse = candidate;
        break;
      }
    if (reuse != nullptr) reuse->Show();
    if (!Form.OpenDatabaseSet(baseId, reuse)) return;  // told; the record's lines are only read
    Used.Add(baseId);
    window = WindowShowing(Form.Documents(), baseId);
    if (window == nullptr) return;
  }
  window->Show();
  TTvView& view = window->View();
  TLotsDBI* lots = CadastralOf(&view).LotsDB();
  if (lots == nullptr) return;  // without a parcels group the lines are only read

  bool mark = false;
  if (config.MarkChosen) {
    lots->ClearMarkers();
    mark = true;
  }
  TBatchExtent extent;
  bool showMessages = true;
  for (const TBatchLine& line : Record.Lines) {
    std::string message;
    const TLotsDBI::TBatchLoad load = lots->LoadBatchLine(line, config.ShowNeighbours, mark, extent, message);
    if (load == TLotsDBI::TBatchLoad::Failed) {
      Application().MessageBox(message, "Błąd", MB_OK | MB_ICONERROR);
      break;
    }
    if (load == TLotsDBI::TBatchLoad::NotFound && showMessages) {
      const int answer =
          Application().MessageBox(message + "\n" + kMoreMessages, "Błąd", MB_YESNOCANCEL | MB_ICONERROR);
      if (answer == IDNO) showMessages = false;
      if (answer == IDCANCEL) break;  // the line fails; the rest of the record is dropped
    }
  }
  if (mark) lots->RefreshMarkers();

  const TRealRect target = BatchWindow(extent, lots->LoadedExtent());
  if (view.SetWindow(target))
    window->CenterScrollBars();
  else
    view.StartRedraw();
  lots->ShowSelection();
  lots->ExtendOwnerExtent();
}

}  // namespace
