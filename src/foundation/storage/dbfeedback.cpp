/*
 * Connects the record engine's lock waits and hold errors to the screen. InstallDBFeedback
 * registers the cursor picture before it sets the hooks, so no wait can ask for a shape the screen
 * does not know yet. Both hooks return at once off the GUI thread, so waitDepth and cursorBefore
 * are touched by that thread alone and need no lock.
 */
#include "foundation/storage/dbfeedback.h"

#include <string>

#include "foundation/storage/recordfile.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// Lock waits do not nest in practice (one thread, one wait at a time), but a
// hold error box shown inside a wait must not lose the cursor to restore.
int waitDepth = 0;
int cursorBefore = platform::crDefault;

// Only the outermost pair of calls changes the screen: show, show, hide, hide takes waitDepth
// through 1, 2, 1, 0, saving the cursor at the first call and restoring it at the last. A hide
// without a show finds 0 and does nothing.
void ShowWaitCursor(bool Show) {
  if (!platform::IsGuiThread()) return;
  platform::TApplication& app = platform::Application();
  if (Show) {
    if (waitDepth++ == 0) {
      cursorBefore = app.ScreenCursor();
      app.SetScreenCursor(crDbLock);
    }
  } else if (waitDepth > 0 && --waitDepth == 0) {
    app.SetScreenCursor(cursorBefore);
  }
}

void ShowHoldErrorBox(const std::string& Text) {
  if (!platform::IsGuiThread()) return;
  platform::MessageBox(Text, "", platform::MB_OK);
}

}  // namespace

const platform::TCursorShape& DBLockCursorShape() {
  static const platform::TCursorShape shape{
      {
          "X                   ",
          "XX                  ",
          "X.X                 ",
          "X..X                ",
          "X...X               ",
          "X....X              ",
          "X.....X             ",
          "X......X            ",
          "X.......X           ",
          "X........X          ",
          "X.....XXXXX         ",
          "X..X..X             ",
          "X.X X..X   XXXX     ",
          "XX  X..X  X....X    ",
          "X    X..X X.XX.X    ",
          "     X..X X.X X.X   ",
          "      XX XXXXXXXXX  ",
          "         X.......X  ",
          "         X...X...X  ",
          "         X...X...X  ",
          "         X.......X  ",
          "         XXXXXXXXX  ",
      },
      0,
      0};
  return shape;
}

void InstallDBFeedback() {
  platform::RegisterCursor(crDbLock, DBLockCursorShape());
  DBWaitCursor = ShowWaitCursor;
  DBHoldErrorBox = ShowHoldErrorBox;
}
