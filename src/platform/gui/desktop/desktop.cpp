/*
 * Opens addresses through a replaceable opener or QDesktopServices, and brings a form's window to
 * the front.
 */
#include "platform/gui/desktop/desktop.h"

#include <utility>

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_impl.h"
#include "platform/gui/forms/forms.h"

namespace platform {

namespace {

// An empty function means that no replacement is set. Being a local static, it is built on first
// use.
TDocumentOpener& Opener() {
  static TDocumentOpener opener;
  return opener;
}

}  // namespace

bool OpenDocument(const std::string& address) {
  // Asked before EnsureApplication, so a replacement opener runs without an application object
  // being made here.
  if (Opener()) return Opener()(address);
  EnsureApplication();
  const QUrl url = QUrl::fromUserInput(ToQ(address));
  if (!url.isValid() || url.isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

void SetDocumentOpener(TDocumentOpener opener) { Opener() = std::move(opener); }

void RestoreRaiseActivate(TForm& form) {
  QWidget* w = form.Impl().widget.data();
  if (w == nullptr) return;
  w = w->window();
  // Only the minimised flag is cleared; a maximised flag beside it survives.
  if (w->windowState() & Qt::WindowMinimized) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  if (!IsHeadless()) w->raise();
  w->activateWindow();
}

}  // namespace platform
