// How the maintenance commands of a parcel base (check and repair, putting
// new files in place) ask the user: a message box hook that tests answer.
// An empty hook shows the platform's message box.
//
// GUI thread only. The hook belongs to whoever gave it (the base keeps a
// copy).
#pragma once

#include <functional>
#include <string>

// Text, caption and the platform's MB_... flags; returns the ID... of the
// button pressed.
using TBaseMessageBox =
    std::function<int(const std::string& Text, const std::string& Caption, unsigned Flags)>;

// Shows a message through Hook, or through the platform when Hook is empty.
int ShowBaseMessage(const TBaseMessageBox& Hook, const std::string& Text, const std::string& Caption,
                    unsigned Flags);
