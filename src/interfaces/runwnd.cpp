/*
 * Carries one exchange from launch to cleanup. RunProgram posts the query to a program already
 * running or starts a new one; a window that waits is then woken by its timer or by a record on
 * its endpoint. Both lead to Finish, which lets the subclass read the answer in ProcessAnswer,
 * while an abort skips that step; End closes the window in each case. The flag ended_ ties these
 * paths together: once it is set, late polls and records do nothing and a close is allowed. The
 * subclasses differ in the flags they pass up and in what they do with the answer.
 */
#include "interfaces/runwnd.h"

#include <exception>

#include "foundation/errors.h"
#include "interfaces/answerwnd.h"
#include "interfaces/interfdescr.h"
#include "interfaces/processes.h"
#include "interfaces/protocol.h"
#include "platform/files/process.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/desktop/localendpoint.h"
#include "platform/gui/app/messages.h"

using namespace platform;

namespace {

// Not owned: nothing here deletes it, and it may be null, so code that uses it checks first or
// relies on an earlier check.
TInterfaceHostI* gHost = nullptr;
// Numbers the run windows' endpoints within the process.
unsigned gEndpointSerial = 0;

// Wide enough for the caption "Interfejs" beside the frame's buttons.
constexpr int kButtonWidth = 168;
constexpr int kButtonHeight = 32;

}  // namespace

TInterfaceHostI* InterfaceHost() { return gHost; }

void SetInterfaceHost(TInterfaceHostI* Host) { gHost = Host; }

TInterfaceRunWnd::TInterfaceRunWnd(const std::string& QueryFile, const std::string& AnswerFile,
                                   const std::string& /*InterfaceName*/, const std::string& Program,
                                   const std::string& DatabaseId, bool Wait, bool Minimised)
    : queryFile_(QueryFile),
      answerFile_(AnswerFile),
      program_(Program),
      databaseId_(DatabaseId),
      wait_(Wait),
      minimised_(Minimised) {
  SetName("InterfaceRunWnd");
  SetCaption("Interfejs");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(0);
  AbortBtn = Create<TBitBtn>(this, "AbortBtn");
  // The abort kind gives the caption and lets Enter and Escape press it;
  // the button only asks for the abort, it does not end a modal run.
  AbortBtn->SetKind(TBitBtnKind::Abort);
  AbortBtn->SetModalResult(mrNone);
  AbortBtn->SetDefault(true);
  AbortBtn->SetBounds(0, 0, kButtonWidth, kButtonHeight);
  AbortBtn->OnClick = [this](TComponent&) { AbortBtnClick(); };
  SetClientWidth(kButtonWidth);
  SetClientHeight(kButtonHeight);

  int left = 0, top = 0;
  if (gHost != nullptr && gHost->RunWindowPlace(left, top)) {
    SetPosition(TPosition::Designed);
    SetLeft(left);
    SetTop(top);
  } else {
    SetPosition(TPosition::MainFormCenter);
  }

  // The timer is made disabled: a poll has nothing to ask until RunProgram has a process.
  timer_ = std::make_unique<TTimer>();
  timer_->SetEnabled(false);
  timer_->SetInterval(kRunPollMs);
  timer_->OnTimer = [this] { TimerTimer(); };
}

TInterfaceRunWnd::~TInterfaceRunWnd() {
  // Timer and endpoint go first because their callbacks hold this window's pointer and must not
  // fire while the rest is taken down.
  timer_.reset();
  endpoint_.reset();
  // The client area's corner, which is what SetLeft and SetTop place (the
  // frame's corner would move each window by its frame).
  if (gHost != nullptr) {
    const TGdiPoint corner = ClientToScreen(*this, 0, 0);
    gHost->RememberRunWindowPlace(corner.X, corner.Y);
  }
}

std::string TInterfaceRunWnd::Endpoint() const {
  // An endpoint that no longer listens counts as none, so callers need to test only for an empty
  // string.
  return endpoint_ != nullptr && endpoint_->Listening() ? endpoint_->Path() : std::string();
}

bool TInterfaceRunWnd::Listen() {
  const std::string main = gHost != nullptr ? gHost->MainEndpoint() : std::string();
  if (main.empty()) return false;
  auto endpoint = std::make_unique<TLocalEndpoint>();
  std::string error;
  // The serial makes the name unique within the process: with the main endpoint "e" the first
  // window listens on "e-1", the second on "e-2". It advances even when listening fails, so a name
  // is not tried twice.
  if (!endpoint->Listen(main + "-" + std::to_string(++gEndpointSerial), error)) return false;
  endpoint->OnLine = [this](const std::string& Line) { EndpointLine(Line); };
  endpoint_ = std::move(endpoint);
  return true;
}

void TInterfaceRunWnd::EndpointLine(const std::string& Line) {
  // The process list sees the line first and a line it takes goes no further. Of the rest only a
  // well-formed 1106 record has an effect; other lines are dropped.
  if (gHost != nullptr && gHost->Processes().TakeAnnouncement(Line)) return;
  TEndpointRecord record;
  if (ParseEndpointRecord(Line, record) && record.Message == kMsgInterfaceAnswered) AnswerComplete();
}

void TInterfaceRunWnd::RunProgram() {
  // Listening comes before the program is found or started, because both ways tell the program
  // this endpoint. A failure is not fatal: Endpoint() is then empty and the timer still notices
  // the program's end.
  if (wait_) Listen();
  if (wait_ && !ModalRun) Show();

  std::string arguments = databaseId_;
  // An identifier given to the constructor wins; the host's default only fills an empty one. The
  // result is also half of the key by which a running program is looked up.
  if (arguments.empty() && gHost != nullptr) arguments = gHost->DefaultDatabaseId();

  TInterfaceProcess* running = gHost != nullptr ? gHost->Processes().FindRunning(program_, arguments) : nullptr;
  if (running != nullptr) {
    // From here the resident program is polled like one started by this window, and an abort kills
    // its process group too.
    process_ = running->Process;
    // The program learns where to report from the record. A window that
    // could not listen names the main window's endpoint, so that the
    // program still takes the query; only the program's end then ends the
    // wait (or the abort).
    const std::string own = Endpoint();
    // The host cannot be null here, since running came from its list. A window that does not wait
    // has no endpoint, so it names the main one as well.
    PostEndpointLine(running->Window, QueryRecord(own.empty() ? gHost->MainEndpoint() : own, queryFile_));
  } else {
    StartProgram(arguments);
    // StartProgram has already cleaned up and called End, so the window may be on its way out and
    // must not be used further.
    if (process_ == nullptr) return;
  }

  if (!wait_) {
    // The program reads the query when it likes and answers nobody.
    EraseFiles(false, true);
    End();
    return;
  }
  // Must be on before ShowModal: the modal loop ends only when End sets a modal result, and the
  // timer is what brings a silent program's end, or an abort, to End.
  timer_->SetEnabled(true);
  if (ModalRun) {
    ShowModal();
    // The End reached inside the modal loop only set the modal result. This second call finds the
    // window no longer modal and goes on to Close, which frees it.
    End();
  }
}

void TInterfaceRunWnd::StartProgram(const std::string& Arguments) {
  // A waiting window names its own endpoint for the report; one that does not wait names the main
  // window's.
  const std::string waiting = wait_ ? Endpoint() : (gHost != nullptr ? gHost->MainEndpoint() : std::string());
  std::vector<TProcess::TVariable> variables{
      {kEndpointVariable, waiting},
      {kShowVariable, minimised_ ? kShowMinimized : kShowNormal},
  };
  std::string error;
  if (gHost != nullptr) process_ = TProcess::Start(program_, ProgramArguments(queryFile_, Arguments), variables, error);
  // A missing host ends here too, because process_ was then never set.
  if (process_ == nullptr) {
    EraseFiles(true, true);
    End();
    MessageBox(kCannotStartProgramText, program_, MB_ICONERROR);
    return;
  }
  // The host needs no check: process_ is set only when there is one. The entry lets a later run
  // with the same program and identifier find this process.
  gHost->Processes().Add(program_, Arguments, process_);
}

void TInterfaceRunWnd::EraseFiles(bool Query, bool Answer) {
  if (Query) EraseExchangeFile(queryFile_);
  if (Answer) EraseExchangeFile(answerFile_);
}

void TInterfaceRunWnd::TimerTimer() {
  // Covers a tick that comes after the exchange has ended or before a process is known.
  if (ended_ || process_ == nullptr) return;
  // The process is asked before the abort flag, so a program that ended by itself goes to Finish
  // even without a 1106 record. ProcessAnswer can therefore meet an answer file the program never
  // wrote.
  if (!process_->Ended()) {
    if (abort_) {
      process_->KillGroup();
      EraseFiles(true, true);
      End();
    }
    return;
  }
  Finish();
}

void TInterfaceRunWnd::AnswerComplete() {
  // The process may well be running still: a resident program reports each answer by 1106 and
  // stays.
  if (ended_ || process_ == nullptr) return;
  Finish();
}

// Only sets the flag; TimerTimer acts on it, up to kRunPollMs later. A 1106 arriving in between
// still finishes the exchange normally, as AnswerComplete does not look at the flag.
void TInterfaceRunWnd::AbortBtnClick() { abort_ = true; }

void TInterfaceRunWnd::Finish() {
  timer_->SetEnabled(false);
  // The endpoint closes at once: a second 1106 or the program's end must not
  // finish the exchange twice. (It may be this endpoint's line that got us
  // here: it is closed, not destroyed, until the window goes.)
  ended_ = true;
  if (endpoint_ != nullptr) endpoint_->Close();
  if (DeleteQueryFile) EraseFiles(true, false);
  // Hidden before the answer is read, so that windows opened by ProcessAnswer do not share the
  // screen with this one. A modal window is left to its loop.
  if (!Modal()) SetVisible(false);
  // Nothing may escape from here, or End would be skipped and the window would stay, hidden, with
  // its timer off.
  try {
    ProcessAnswer();
  } catch (const EAbort&) {
    // Silent.
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
  End();
}

void TInterfaceRunWnd::End() {
  // Must be set before Close: CloseQuery refuses, and asks for an abort, as long as it is false.
  ended_ = true;
  timer_->SetEnabled(false);
  if (endpoint_ != nullptr) endpoint_->Close();
  if (Modal()) {
    // RunProgram frees the window once ShowModal has returned.
    SetModalResult(mrOk);
    return;
  }
  Close();
}

bool TInterfaceRunWnd::CloseQuery() {
  if (!ended_) {
    abort_ = true;
    return false;
  }
  return TForm::CloseQuery();
}

void TInterfaceRunWnd::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Set after the base call, so that whatever action the base chose is replaced and closing
  // destroys the window.
  Action = TCloseAction::Free;
}

TBusyRunWnd::TBusyRunWnd(const std::string& QueryFile, const std::string& AnswerFile, const std::string& Program,
                         const std::string& DatabaseId, bool Minimised, bool* Busy)
    : TInterfaceRunWnd(QueryFile, AnswerFile, "", Program, DatabaseId, true, Minimised), busy_(Busy) {}

TBusyRunWnd::~TBusyRunWnd() {
  // Tied to destruction, so the flag is cleared after an abort or a failed start as well as after
  // an answer. Null means the caller has no flag.
  if (busy_ != nullptr) *busy_ = false;
}

// DatabaseId comes before Program here but after it in the base constructor. Both are strings, so
// a swap would compile unnoticed.
TInterfaceQObj2RunWnd::TInterfaceQObj2RunWnd(const std::string& QueryFile, const std::string& AnswerFile,
                                             const std::string& DatabaseId, const std::string& Program, bool Wait)
    : TInterfaceRunWnd(QueryFile, AnswerFile, "", Program, DatabaseId, Wait, false) {}

TInterfaceQRunWnd::TInterfaceQRunWnd(const std::string& QueryFile, const std::string& AnswerFile,
                                     const std::string& DatabaseId, const TInterfaceQDescr& Descr)
    : TInterfaceRunWnd(QueryFile, AnswerFile, Descr.Name, Descr.Program, DatabaseId, Descr.Wait, Descr.Wait),
      fontName_(Descr.FontName),
      fontSize_(Descr.FontSize),
      fontCharSet_(Descr.FontCharset) {}

TInterfaceQRunWnd::TInterfaceQRunWnd(const std::string& QueryFile, const std::string& AnswerFile,
                                     const std::string& DatabaseId, const std::string& Program, bool Wait,
                                     const std::string& FontName, std::int32_t FontSize, std::int32_t FontCharSet)
    : TInterfaceRunWnd(QueryFile, AnswerFile, "", Program, DatabaseId, Wait, Wait),
      fontName_(FontName),
      fontSize_(FontSize),
      fontCharSet_(FontCharSet) {}

void TInterfaceQRunWnd::ProcessAnswer() {
  // A window without an owner falls back to the application's forms. The answer file is not
  // deleted here; its path is handed on.
  ShowInterfaceWnd(Owner() != nullptr ? *Owner() : ApplicationForms(), AnswerFile(), fontName_, fontSize_,
                   fontCharSet_);
}

TInterfaceQObjRunWnd::TInterfaceQObjRunWnd(const std::string& QueryFile, const std::string& AnswerFile,
                                           const std::string& DatabaseId, const std::string& Program, bool Wait,
                                           const std::string& FontName, std::int32_t FontSize,
                                           std::int32_t FontCharSet)
    : TInterfaceQRunWnd(QueryFile, AnswerFile, DatabaseId, Program, Wait, FontName, FontSize, FontCharSet) {}

TInterfaceSRunWnd::TInterfaceSRunWnd(const std::string& QueryFile, const std::string& AnswerFile,
                                     const std::string& DatabaseId, const std::string& Program,
                                     std::function<void(const std::string&)> OnList, bool* Busy)
    : TBusyRunWnd(QueryFile, AnswerFile, Program, DatabaseId, false, Busy), onList_(std::move(OnList)) {}

void TInterfaceSRunWnd::ProcessAnswer() {
  std::string list;
  if (!ReadSelectionAnswer(AnswerFile(), list)) {
    MessageBox(kSelectionAnswerErrorText, "", MB_ICONERROR);
    return;
  }
  // The answer file can go now, as list holds the path it named. The list file must last until
  // onList_ has returned.
  EraseFiles(false, true);
  if (onList_) onList_(list);
  EraseExchangeFile(list);
}

TInterfaceFRunWnd::TInterfaceFRunWnd(const std::string& QueryFile, const std::string& AnswerFile,
                                     const std::string& Name, const std::string& Program,
                                     const std::string& DatabaseId, std::function<void(const std::string&)> OnDone,
                                     bool* Busy)
    : TBusyRunWnd(QueryFile, AnswerFile, Program, DatabaseId, false, Busy), name_(Name), onDone_(std::move(OnDone)) {}

void TInterfaceFRunWnd::ProcessAnswer() {
  // Called before the deletion, so the answer file still exists while the callback runs.
  if (onDone_) onDone_(name_);
  EraseFiles(false, true);
}

TInterfaceObjRunWnd::TInterfaceObjRunWnd(const std::string& QueryFile, const std::string& AnswerFile,
                                         const std::string& Program, const std::string& DatabaseId, bool Minimised,
                                         std::function<void()> OnDone, bool* Busy)
    : TBusyRunWnd(QueryFile, AnswerFile, Program, DatabaseId, Minimised, Busy), onDone_(std::move(OnDone)) {}

void TInterfaceObjRunWnd::ProcessAnswer() {
  // The callback gets no arguments, so whoever supplies it must already know the answer file's
  // path; the file is there until it returns.
  if (onDone_) onDone_();
  EraseFiles(false, true);
}
