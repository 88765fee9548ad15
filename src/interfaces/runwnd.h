// The editor's side of one exchange with an outside interface program: the
// small window "Interfejs" with its one button "Przerwij" that starts the
// program with the query file (or hands the query to a resident instance of
// the same program and database identifier by 1105), waits while the user
// may abort, and then lets the answer be read (ProcessAnswer).
//
// While it waits the window listens on an endpoint of its own, which the
// program learns from its environment (or from 1105): 1106 there ends the
// wait, 1104 there records the program's endpoint as the main window's
// endpoint does. Every 500 ms it asks the program's process whether it
// ended, which ends the wait too; an abort requested by "Przerwij" is
// carried out at the next poll, by killing the program's process group, if
// the program still runs. A program that already ended is not aborted: its
// answer is read.
//
// A window is made by CreateRunWnd and started at once by RunProgram; it
// frees itself when the exchange ends (failed start, no wait, abort or
// answer read), and remembers its place in the active document window.
//
// GUI thread only. The owner given to CreateRunWnd owns the window; the
// window shares its program's process with the process list of the host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TLocalEndpoint;
class TProcess;
class TTimer;
}  // namespace platform
class TInterfaceQDescr;
class TProcesses;

// What the run windows need of the editor around them (the shell implements
// it over the main window and its document windows; tests use a fake).
class TInterfaceHostI {
 public:
  virtual ~TInterfaceHostI() = default;
  // The list of programs the editor started.
  virtual TProcesses& Processes() = 0;
  // The main window's endpoint; empty when it has none.
  virtual std::string MainEndpoint() = 0;
  // The active document's interface identifier, the default database
  // identifier of a run; empty without a document or identifier.
  virtual std::string DefaultDatabaseId() = 0;
  // Where the active document window puts run windows (the corner of a run
  // window's client area, screen coordinates): its remembered place, or its
  // own client area's top left corner while none was closed over it. False
  // without an active document window.
  virtual bool RunWindowPlace(int& Left, int& Top) = 0;
  // Stores the place of a run window that closes (its client area's
  // corner) into the active document window.
  virtual void RememberRunWindowPlace(int Left, int Top) = 0;
};

// The host of the program's run windows; null until the shell sets one (a
// run then fails as a program that cannot be started).
TInterfaceHostI* InterfaceHost();
void SetInterfaceHost(TInterfaceHostI* Host);

// The run window's poll of its program.
inline constexpr std::uint32_t kRunPollMs = 500;

class TInterfaceRunWnd : public platform::TForm {
 public:
  // The window for one exchange: the files are made and the query written
  // already. InterfaceName is not used by the window. Wait: the window shows,
  // polls and reads the answer; without it the window never shows and the
  // answer is not read. Minimised: the program starts minimised.
  TInterfaceRunWnd(const std::string& QueryFile, const std::string& AnswerFile, const std::string& InterfaceName,
                   const std::string& Program, const std::string& DatabaseId, bool Wait, bool Minimised);
  ~TInterfaceRunWnd() override;

  // Starts the exchange: the window shows (unless modal) when it waits; a
  // resident instance of the program with the same identifier gets the
  // query, or the program is started. Modal and waiting, the call returns
  // when the exchange has ended. The window may be freed before the call
  // returns (no wait, a failed start): the caller must not touch it after.
  void RunProgram();
  // Deletes the chosen files; errors are ignored.
  void EraseFiles(bool Query, bool Answer);

  // Whether the query file is deleted when the answer arrives (true).
  bool DeleteQueryFile = true;
  // Printing's frame programs run their exchange modally.
  bool ModalRun = false;

  // The button "Przerwij".
  platform::TBitBtn* AbortBtn = nullptr;

  const std::string& QueryFile() const { return queryFile_; }
  const std::string& AnswerFile() const { return answerFile_; }
  const std::string& Program() const { return program_; }
  const std::string& DatabaseId() const { return databaseId_; }
  bool Waits() const { return wait_; }
  bool AbortRequested() const { return abort_; }
  // The endpoint the window listens on while it waits ("" when it has none).
  std::string Endpoint() const;
  const std::shared_ptr<platform::TProcess>& Process() const { return process_; }

  // One poll (the timer's); public for the tests' sake, as is the 1106
  // handler and the endpoint's lines.
  void TimerTimer();
  void AnswerComplete();
  void EndpointLine(const std::string& Line);

 protected:
  // Reads the answer; called once when it is complete. An EAbort thrown
  // here is silent; any other error is shown; the window closes either way.
  virtual void ProcessAnswer() = 0;
  void DoClose(platform::TCloseAction& Action) override;
  // A close asked of the window while the exchange runs (the window
  // manager's close) asks for the abort instead.
  bool CloseQuery() override;

 private:
  void AbortBtnClick();
  // Deletes the query file (when set to), hides, reads the answer, closes.
  void Finish();
  void StartProgram(const std::string& Arguments);
  bool Listen();
  void End();

  std::string queryFile_, answerFile_, program_, databaseId_;
  bool wait_ = false, minimised_ = false, abort_ = false, ended_ = false;
  std::shared_ptr<platform::TProcess> process_;
  std::unique_ptr<platform::TTimer> timer_;
  std::unique_ptr<platform::TLocalEndpoint> endpoint_;
};

// Makes a run window of class T owned by Owner (it frees itself when its
// exchange ends) and returns it; call RunProgram at once.
template <class T, class... A>
T* CreateRunWnd(platform::TComponent& Owner, A&&... Args) {
  return Owner.InsertComponent(platform::MakeForm<T>(std::forward<A>(Args)...));
}

// The caller's busy flag of the variants that have one: cleared when the
// window is freed. The caller keeps the flag for as long as the window exists.
class TBusyRunWnd : public TInterfaceRunWnd {
 public:
  TBusyRunWnd(const std::string& QueryFile, const std::string& AnswerFile, const std::string& Program,
              const std::string& DatabaseId, bool Minimised, bool* Busy);
  ~TBusyRunWnd() override;

 private:
  bool* busy_;
};

// An objects-database or hatched-area interface that is told, not asked: the
// window waits as the descriptor says, the program never starts minimised,
// the answer is not read.
class TInterfaceQObj2RunWnd : public TInterfaceRunWnd {
 public:
  TInterfaceQObj2RunWnd(const std::string& QueryFile, const std::string& AnswerFile,
                        const std::string& DatabaseId, const std::string& Program, bool Wait);

 protected:
  void ProcessAnswer() override {}
};

// A query interface's exchange (the query builders, the hatched-area fills):
// the answer is information, shown in a window "Informacja" owned by the run
// window's owner, in the interface's font. The program starts minimised
// exactly when the window waits for it.
class TInterfaceQRunWnd : public TInterfaceRunWnd {
 public:
  // Keeps the descriptor's program, wait flag and font.
  TInterfaceQRunWnd(const std::string& QueryFile, const std::string& AnswerFile, const std::string& DatabaseId,
                    const TInterfaceQDescr& Descr);
  TInterfaceQRunWnd(const std::string& QueryFile, const std::string& AnswerFile, const std::string& DatabaseId,
                    const std::string& Program, bool Wait, const std::string& FontName, std::int32_t FontSize,
                    std::int32_t FontCharSet);

  const std::string& FontName() const { return fontName_; }
  std::int32_t FontSize() const { return fontSize_; }
  std::int32_t FontCharSet() const { return fontCharSet_; }

 protected:
  void ProcessAnswer() override;

 private:
  std::string fontName_;
  std::int32_t fontSize_ = 0;
  std::int32_t fontCharSet_ = 0;
};

// An objects-database interface that is asked: as TInterfaceQRunWnd, from
// the values of the database's interface line.
class TInterfaceQObjRunWnd : public TInterfaceQRunWnd {
 public:
  TInterfaceQObjRunWnd(const std::string& QueryFile, const std::string& AnswerFile, const std::string& DatabaseId,
                       const std::string& Program, bool Wait, const std::string& FontName, std::int32_t FontSize,
                       std::int32_t FontCharSet);
};

// The selection window: the answer's second line names a list file, which
// OnList gets; the list file is deleted afterwards. A missing or unreadable
// answer says "Błąd w pliku odpowiedzi lub jego brak" and OnList is not
// called.
class TInterfaceSRunWnd : public TBusyRunWnd {
 public:
  TInterfaceSRunWnd(const std::string& QueryFile, const std::string& AnswerFile, const std::string& DatabaseId,
                    const std::string& Program, std::function<void(const std::string&)> OnList, bool* Busy);

 protected:
  void ProcessAnswer() override;

 private:
  std::function<void(const std::string&)> onList_;
};

// A sheet-frame program's exchange: OnDone gets the name given, then the
// answer file is deleted.
class TInterfaceFRunWnd : public TBusyRunWnd {
 public:
  TInterfaceFRunWnd(const std::string& QueryFile, const std::string& AnswerFile, const std::string& Name,
                    const std::string& Program, const std::string& DatabaseId,
                    std::function<void(const std::string&)> OnDone, bool* Busy);

 protected:
  void ProcessAnswer() override;

 private:
  std::string name_;
  std::function<void(const std::string&)> onDone_;
};

// An objects-database program's exchange: OnDone is called, then the answer
// file is deleted.
class TInterfaceObjRunWnd : public TBusyRunWnd {
 public:
  TInterfaceObjRunWnd(const std::string& QueryFile, const std::string& AnswerFile, const std::string& Program,
                      const std::string& DatabaseId, bool Minimised, std::function<void()> OnDone, bool* Busy);

 protected:
  void ProcessAnswer() override;

 private:
  std::function<void()> onDone_;
};
