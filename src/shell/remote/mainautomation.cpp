// The automation side of the main form: an automation start, and the
// answers of the automation object (automation.h).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/app/application.h"
#include "shell/remote/automation.h"
#include "shell/document/cadastral.h"
#include "shell/frame/mainform.h"
#include "shell/document/mdichild.h"
#include "shell/remote/remotecontrol.h"
#include "view/core/tvview.h"

using platform::TAutomationReply;
using platform::TAutomationStatus;
using platform::TLotExists;

void TMainForm::ApplyAutomationStart() {
  if (!AutomationStart) return;
  // The object asks for batch control; the item shows it on for good and
  // the poll stays off.
  RemoteControl->SetChecked(true);
  RemoteControl->SetEnabled(false);
  RemoteTimer->SetEnabled(false);
}

std::string ShortLotName(const std::string& LotName) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < LotName.size(); ++i) {
    // A byte that does not continue a UTF-8 sequence starts a character.
    if ((static_cast<unsigned char>(LotName[i]) & 0xC0) != 0x80 && ++characters > 255) return LotName.substr(0, i);
  }
  return LotName;
}

TLotExists TInfo::Find(const std::string& BaseId, const std::string& LotName, bool OnlyMain, TLotsDBI*& Found) {
  Found = nullptr;
  // 1. Ready for remote work.
  if (form_.LogonEnabled && form_.LoggedUserNo == 0) throw EServerDisabled(kNotLoggedOn);
  if (platform::Application().ModalLevel() > 0 || !form_.Enabled()) throw EServerDisabled(kModalWindowOpen);
  if (!form_.BatchControlRunning()) throw EServerDisabled(kBatchControlOff);
  // 2. The set: its window activated, or the set opened in a new one.
  const TDBId* id = FindDBId(form_.Settings.DBIds, BaseId);
  if (id == nullptr) throw EServerDisabled(kUnknownBatchId);
  const std::string setId = id->BaseId;  // the list may change while a set opens
  TMDIChild* document = nullptr;
  const std::vector<TMDIChild*> before = form_.Documents();
  for (TMDIChild* candidate : before)
    if (candidate->View().GetBaseName() == setId) {
      document = candidate;
      break;
    }
  if (document != nullptr) {
    document->Show();
  } else {
    if (!form_.OpenDatabaseSet(setId, nullptr)) throw EServerDisabled("Błąd podczas otwierania bazy: " + BaseId);
    for (TMDIChild* candidate : form_.Documents())
      if (std::find(before.begin(), before.end(), candidate) == before.end()) document = candidate;
    if (document == nullptr) throw EServerDisabled("Błąd podczas otwierania bazy: " + BaseId);
  }
  lastBaseId_ = BaseId;
  // 3. The set's parcels base.
  TCadastralViewI& view = CadastralOf(&document->View());
  TLotsDBI* main = view.LotsDB();
  if (main == nullptr) throw EServerDisabled("W bazie: " + lastBaseId_ + " nie ma bazy działek");
  // 4. The parcel: the main base first, then the extra bases in order.
  const std::string name = ShortLotName(LotName);
  if (main->FindLot(name)) {
    Found = main;
    return platform::exMainLot;
  }
  if (!OnlyMain)
    for (TLotsDBI* extra : view.ExtraLots())
      if (extra != nullptr && extra->FindLot(name)) {
        Found = extra;
        return platform::exExtraLot;
      }
  return platform::exLotNotExists;
}

TLotExists TInfo::LotExists(const std::string& BaseId, const std::string& LotName, bool OnlyMain) {
  TLotsDBI* found = nullptr;
  return Find(BaseId, LotName, OnlyMain, found);
}

TLotExists TInfo::LotArea(const std::string& BaseId, const std::string& LotName, bool OnlyMain, double& Area,
                          double& AreaP) {
  Area = 0;
  AreaP = 0;
  TLotsDBI* found = nullptr;
  const TLotExists value = Find(BaseId, LotName, OnlyMain, found);
  double area = 0;
  double reduced = 0;
  if (found != nullptr && found->LotArea(ShortLotName(LotName), area, reduced)) {
    Area = area;
    AreaP = reduced;
  }
  return value;
}

TInfo& TInfoFactory::InfoOf(const std::string& Caller) { return infos_.try_emplace(Caller, form_).first->second; }

namespace {

// Runs Question; a refusal becomes Refused, any other error Failed, both
// with the error's text.
template <typename F>
TAutomationReply Answer(F&& Question) {
  TAutomationReply reply;
  try {
    Question(reply);
  } catch (const EServerDisabled& refusal) {
    reply = {};
    reply.Status = TAutomationStatus::Refused;
    reply.Message = refusal.Message();
  } catch (const std::exception& error) {
    reply = {};
    reply.Status = TAutomationStatus::Failed;
    reply.Message = error.what();
  }
  return reply;
}

}  // namespace

void TInfoFactory::CallerGone(const std::string& Caller) {
  // The caller being answered keeps its object until the answer is done.
  if (Caller == answering_)
    answeringGone_ = true;
  else
    infos_.erase(Caller);
}

template <typename F>
TAutomationReply TInfoFactory::AnswerFor(const std::string& Caller, F&& Question) {
  answering_ = Caller;
  answeringGone_ = false;
  TAutomationReply reply = Answer([&](TAutomationReply& Reply) { Question(InfoOf(Caller), Reply); });
  if (answeringGone_) infos_.erase(Caller);
  answering_.clear();
  answeringGone_ = false;
  return reply;
}

TAutomationReply TInfoFactory::LotExists(const std::string& Caller, const std::string& BaseId,
                                         const std::string& LotName, bool OnlyMain) {
  return AnswerFor(Caller, [&](TInfo& Info, TAutomationReply& Reply) {
    Reply.Value = Info.LotExists(BaseId, LotName, OnlyMain);
  });
}

TAutomationReply TInfoFactory::LotArea(const std::string& Caller, const std::string& BaseId,
                                       const std::string& LotName, bool OnlyMain, double /*Area*/,
                                       double /*AreaP*/) {
  return AnswerFor(Caller, [&](TInfo& Info, TAutomationReply& Reply) {
    Reply.Value = Info.LotArea(BaseId, LotName, OnlyMain, Reply.Area, Reply.AreaP);
  });
}
