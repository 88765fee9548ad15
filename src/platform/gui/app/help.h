// Help requests: one entry point for every request of a help topic (a help
// file and a context number), and the F1 key, which asks for the topic of
// the focused control or, when it has none, of the first of its parents
// that has one.
//
// Linux has no viewer for the program's help file, so a request shows
// nothing; a handler installed by tests sees each request instead.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

namespace platform {

class TControl;

// The program's help file (set once at start-up); empty until set.
const std::string& HelpFile();
void SetHelpFile(std::string file);

// Shows topic Context of HelpFile: nothing on Linux (the handler, when one
// is installed, gets the request).
void ShowHelp(const std::string& HelpFile, int Context);

// The help topic that applies to control: its own HelpContext, else the
// first non-zero one of its parents up to its window; 0 when none has one.
int HelpContextOf(const TControl& control);

// What F1 in control does: ShowHelp of the program's help file with
// HelpContextOf(control), when that is not 0. True when a topic was asked.
bool HelpForControl(const TControl& control);

// Receives every help request in place of the (empty) viewer, for tests;
// an empty function removes it.
using THelpHandler = std::function<void(const std::string& HelpFile, int Context)>;
void SetHelpHandler(THelpHandler handler);

}  // namespace platform
