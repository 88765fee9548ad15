// The message a load error of the loading service is shown with: its text,
// caption and icon by the service's error code. The selection window and
// the parcels group both show load errors with it.
//
// Pure function; any thread.
#pragma once

#include <cstdint>
#include <string>

struct TLoadErrorMessage {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;  // the message box's buttons and icon
};

// LastMessage: what the service named with the code (the parcel of a ring
// error, shown after the colon).
TLoadErrorMessage LoadErrorMessage(std::int32_t Code, const std::string& LastMessage);
