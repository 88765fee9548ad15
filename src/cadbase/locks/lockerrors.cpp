/*
 * Builds the Polish texts for failed lock service calls and shows them in stop boxes. Each Say
 * function takes its text from the matching ErrorText function, which joins a fixed opening with
 * the code through WithCode, so a box and its text agree.
 */
#include "cadbase/locks/lockerrors.h"

#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lockerrors {
namespace {

constexpr char kLockFailed[] = "Nie udało się założyć blokady w bazie";
constexpr char kUnlockFailed[] = "Nie udało się zwolnić blokad w bazie";
constexpr char kErrorCaption[] = "Błąd";

std::string WithCode(const char* Text, std::int32_t Error) {
  std::string text = Text;
  // With 5 the text ends in "nr 5)"; a negative code is added too, as only 0 is left out.
  if (Error != 0) text += " (błąd usługi blokad nr " + std::to_string(Error) + ")";
  return text;
}

}  // namespace
}  // namespace lockerrors

std::string LockServiceErrorText(std::int32_t Error) { return lockerrors::WithCode(lockerrors::kLockFailed, Error); }

void SayLockServiceError(std::int32_t Error) {
  platform::MessageBox(LockServiceErrorText(Error), lockerrors::kErrorCaption, platform::MB_OK | platform::MB_ICONERROR);
}

std::string UnlockServiceErrorText(std::int32_t Error) {
  return lockerrors::WithCode(lockerrors::kUnlockFailed, Error);
}

void SayUnlockServiceError(std::int32_t Error) {
  platform::MessageBox(UnlockServiceErrorText(Error), lockerrors::kErrorCaption,
                       platform::MB_OK | platform::MB_ICONERROR);
}
