// The unity window ("Zmiany w bazie") answered in a test: its details
// opened, the parcel and point numbers it lists kept, then closed with OK.
//
// GUI thread only; the responder and the two lists belong to the caller and
// must outlive the answer.
#pragma once

#include <string>
#include <vector>

#include "parcels/windows/unitywnd.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"

inline void AnswerUnityWindow(platform::TScriptedResponder& Responder, std::vector<std::string>& Lots,
                              std::vector<std::string>& Points) {
  Responder.AnswerForm(
      [&Lots, &Points](platform::TForm& f) {
        auto& w = dynamic_cast<TUnityWindow&>(f);
        w.Details->Click();
        Lots = w.LList->Items().ToVector();
        Points = w.PList->Items().ToVector();
        w.BitBtn1->Click();
      },
      kUnityWindowCaption);
}
