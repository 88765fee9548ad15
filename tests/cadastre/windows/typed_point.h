// Adding a point through the point dialog with a typed number, for the
// tests of the windows that refuse numbers: the dialog gets the number at
// (10, 20) and OK, the refusal shown then is answered OK, and the dialog
// shown again is cancelled.
//
// Test thread (the GUI thread) only; nothing here owns the service or the
// responder it is given.
#pragma once

#include <string>

#include "cadastre/windows/pointwnd.h"
#include "cadbase/files/basefiles.h"
#include "controls/edits/numedit.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

// AddPointDialog's answer for Number on Service, scripted on Responder (which
// keeps what was shown).
inline bool AddTypedPoint(TPointsService& Service, const std::string& Number, platform::TScriptedResponder& Responder) {
  Responder.AnswerForm([Number](platform::TForm& form) {
    auto& d = dynamic_cast<TEditPoint&>(form);
    d.PointNumber->SetText(Number);
    d.Wpx->SetText("10");
    d.Wpy->SetText("20");
    d.OkBtn->Click();
  });
  Responder.AnswerMessageBox(platform::IDOK);
  Responder.AnswerCancel();
  TPointRecord rec;
  bool addNext = false;
  return AddPointDialog(rec, false, false, Service, TEditPointOptions{}, 0, -1, addNext);
}
