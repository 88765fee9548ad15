// The editor's automation object: the answers to the two questions outside
// programs ask over the session bus (platform/gui/desktop/automation.h), whether a
// parcel exists in a database set known to batch control and what its area
// is, taken from the parcels bases of the document window that shows the
// set (opened in a new window when none does).
//
// Every caller gets its own TInfo, which remembers the last batch
// identifier it asked for; TInfoFactory keeps them by the caller's bus name
// and lets one go when its caller leaves the bus.
//
// GUI thread only, one call at a time. The factory owns its TInfo objects;
// the main form outlives the factory.
#pragma once

#include <map>
#include <string>

#include "foundation/errors.h"
#include "platform/gui/desktop/automation.h"

class TLotsDBI;
class TMainForm;

// A refusal: the editor is not ready for the question or cannot answer it
// for that set. Its text reaches the caller as the refusal's message.
class EServerDisabled : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr char kNotLoggedOn[] = "TOLVIKA niedostępna spowodu nie zalogowania się użytkownika";
inline constexpr char kModalWindowOpen[] = "TOLVIKA niedostępna spowodu wyświetlanego modalnego okienka dialogowego";
inline constexpr char kBatchControlOff[] =
    "TOLVIKA niedostępna spowodu nie uruchomienia sterowania wsadowego (menu: Baza/Sterowanie wsadowe)";
inline constexpr char kUnknownBatchId[] = "Nieznany identyfikator bazy dla sterowania wsadowego";

// One caller's object.
class TInfo {
 public:
  explicit TInfo(TMainForm& Form) : form_(Form) {}
  // The answers; a refusal raises EServerDisabled, a failure of a lookup
  // whatever the lookup raised.
  platform::TLotExists LotExists(const std::string& BaseId, const std::string& LotName, bool OnlyMain);
  // Area and AreaP are 0 unless the parcel was found and its record read.
  platform::TLotExists LotArea(const std::string& BaseId, const std::string& LotName, bool OnlyMain, double& Area,
                               double& AreaP);
  // The last batch identifier asked for, as the caller wrote it.
  const std::string& LastBaseId() const { return lastBaseId_; }

 private:
  // The readiness tests, the set brought up, the parcel looked up; Found
  // is the base that has it (null when none has).
  platform::TLotExists Find(const std::string& BaseId, const std::string& LotName, bool OnlyMain,
                            TLotsDBI*& Found);
  TMainForm& form_;
  std::string lastBaseId_;
};

// The service the bus server calls: one TInfo per caller.
class TInfoFactory final : public platform::TAutomationService {
 public:
  explicit TInfoFactory(TMainForm& Form) : form_(Form) {}
  platform::TAutomationReply LotExists(const std::string& Caller, const std::string& BaseId,
                                       const std::string& LotName, bool OnlyMain) override;
  platform::TAutomationReply LotArea(const std::string& Caller, const std::string& BaseId,
                                     const std::string& LotName, bool OnlyMain, double Area, double AreaP) override;
  // The caller's object goes; while its own call is answered (a nested
  // event loop), once that answer is done.
  void CallerGone(const std::string& Caller) override;
  // The caller's object (made on its first call); for tests.
  TInfo& InfoOf(const std::string& Caller);
  std::size_t CallerCount() const { return infos_.size(); }

 private:
  // Answers Question with Caller's object, turning errors into the reply.
  template <typename F>
  platform::TAutomationReply AnswerFor(const std::string& Caller, F&& Question);
  TMainForm& form_;
  std::map<std::string, TInfo> infos_;
  std::string answering_;
  bool answeringGone_ = false;
};

// A parcel number as the bases take it: at most its first 255 characters.
std::string ShortLotName(const std::string& LotName);
