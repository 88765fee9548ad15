// The scripted responder of the tests (declared in platform/gui/app/responder.h),
// linked into every test program and into no other: the program itself has
// only the pointer to the current responder, which nothing sets there.
#include "platform/gui/app/responder.h"

#include <cstdio>
#include <cstdlib>

#include "platform/gui/app/application.h"

namespace platform {
namespace {

// Decides by kind alone whether the front answer may serve the window being shown. Two answer
// kinds can share one window kind: Form and FormLoop both fit a form, Dialog and FileName both fit
// a common dialog.
bool Fits(TScriptedResponder::TAnswer::Kind answer, TModalKind kind) {
  using K = TScriptedResponder::TAnswer::Kind;
  switch (answer) {
    case K::Cancel: return true;
    case K::MessageBox: return kind == TModalKind::MessageBox;
    case K::InputBox: return kind == TModalKind::InputBox;
    case K::Form:
    case K::FormLoop: return kind == TModalKind::Form;
    case K::Dialog:
    case K::FileName: return kind == TModalKind::Dialog;
    case K::MenuLoop: return kind == TModalKind::Menu;
  }
  return false;
}

}  // namespace

// previous_ takes the old current_ before the body replaces it, so responders can nest; they must
// be destroyed in reverse order, or current_ would be left pointing at a dead one.
TScriptedResponder::TScriptedResponder(TReporter reporter)
    : reporter_(std::move(reporter)), previous_(current_) {
  EnsureApplication();
  current_ = this;
}

TScriptedResponder::~TScriptedResponder() {
  // Restored before the leftover check, so the outer responder is already current while the
  // reporter runs.
  current_ = previous_;
  if (!answers_.empty())
    Report("Niewykorzystane odpowiedzi dla okien modalnych: " + std::to_string(answers_.size()));
}

void TScriptedResponder::AnswerMessageBox(int result) {
  answers_.push_back(TAnswer{TAnswer::Kind::MessageBox, result, {}, {}, {}, {}});
}

void TScriptedResponder::AnswerInputBox(std::optional<std::string> text) {
  answers_.push_back(TAnswer{TAnswer::Kind::InputBox, 0, std::move(text), {}, {}, {}});
}

void TScriptedResponder::AnswerForm(int modalResult) {
  answers_.push_back(TAnswer{TAnswer::Kind::Form, modalResult, {}, {}, {}, {}});
}

// The caption is compared in Take; an empty one turns that check off.
void TScriptedResponder::AnswerForm(std::function<void(TForm&)> fill, std::string expectedCaption) {
  answers_.push_back(
      TAnswer{TAnswer::Kind::Form, 0, {}, std::move(fill), {}, std::move(expectedCaption)});
}

// The timeout travels in the int field that holds the result for other kinds, so it must not
// exceed 2147483647 ms.
void TScriptedResponder::AnswerFormByLoop(std::uint32_t timeoutMs) {
  answers_.push_back(TAnswer{TAnswer::Kind::FormLoop, static_cast<int>(timeoutMs), {}, {}, {}, {}});
}

void TScriptedResponder::AnswerDialog(std::function<bool(TCommonDialog&)> fn) {
  answers_.push_back(TAnswer{TAnswer::Kind::Dialog, 0, {}, {}, std::move(fn), {}});
}

void TScriptedResponder::AnswerFileName(std::string path) {
  answers_.push_back(TAnswer{TAnswer::Kind::FileName, 0, std::move(path), {}, {}, {}});
}

void TScriptedResponder::AnswerMenuByLoop(std::uint32_t timeoutMs) {
  answers_.push_back(TAnswer{TAnswer::Kind::MenuLoop, static_cast<int>(timeoutMs), {}, {}, {}, {}});
}

void TScriptedResponder::AnswerCancel() {
  answers_.push_back(TAnswer{TAnswer::Kind::Cancel, 0, {}, {}, {}, {}});
}

// Answers are used strictly in the order they were queued. With a message box answer and then a
// form answer queued, showing a form first reports a mismatch and removes neither; if nothing else
// is shown, the destructor reports 2 unused.
std::optional<TScriptedResponder::TAnswer> TScriptedResponder::Take(TModalKind kind,
                                                                    const std::string& caption,
                                                                    const std::string& text) {
  if (answers_.empty()) {
    Report(std::string("Nieoczekiwane ") + ModalKindName(kind) + ": \"" + caption + "\"" +
           (text.empty() ? std::string() : " (" + text + ")"));
    return std::nullopt;
  }
  if (!Fits(answers_.front().kind, kind)) {
    Report(std::string("Odpowiedź innego rodzaju dla: ") + ModalKindName(kind) + " \"" + caption + "\"");
    return std::nullopt;
  }
  // Moved out first, because erase destroys the front element.
  TAnswer answer = std::move(answers_.front());
  answers_.erase(answers_.begin());
  // Unlike a wrong kind, a wrong caption is only reported: the answer is still used up and
  // returned.
  if (!answer.expectedCaption.empty() && answer.expectedCaption != caption)
    Report("Oczekiwano okna \"" + answer.expectedCaption + "\", pokazano \"" + caption + "\"");
  return answer;
}

// Returns only when a reporter is set, and the callers then carry on; without one the process
// aborts.
void TScriptedResponder::Report(const std::string& failure) {
  if (reporter_) {
    reporter_(failure);
    return;
  }
  std::fprintf(stderr, "%s\n", failure.c_str());
  std::abort();
}

}  // namespace platform
