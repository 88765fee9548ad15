// The desktop's opener: a web address opened in the user's browser and a
// "mailto:" address in the user's mail program, as the desktop's own
// opener (xdg-open) chooses them; and a program window brought to the user.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

namespace platform {

class TForm;

// Hands address to the desktop's opener. An address without a scheme
// ("www.varnox.example") is taken as a web address. False when the opener
// could not be started or refused the address; it does not wait for the
// program it starts.
bool OpenDocument(const std::string& address);

// Takes every OpenDocument request in place of the desktop's opener (for
// tests); an empty function puts the desktop's opener back.
using TDocumentOpener = std::function<bool(const std::string& address)>;
void SetDocumentOpener(TDocumentOpener opener);

// Brings a shown top-level window to the user: restored when minimised
// (maximised again when it was before), raised above the other windows and
// made the active one. The desktop may refuse to hand it the focus.
void RestoreRaiseActivate(TForm& form);

}  // namespace platform
