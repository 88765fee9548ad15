// The messages of a call to the lock service of a parcel base (its name
// locks and its guard) that failed with an error of the service itself, as
// against a name another workstation holds (the lock window tells those).
// Every caller that locks or gives back names says such a failure through
// these, so that the box always names the service's code; a slot without
// room for the names (10006) callers tell with their own "Zbyt dużo ... do
// zablokowania".
//
// The texts are free functions of the code; the Say... functions show a stop
// box and so run on the GUI thread only. Nothing is owned.
#pragma once

#include <cstdint>
#include <string>

// "Nie udało się założyć blokady w bazie (błąd usługi blokad nr Error)";
// without the bracket for 0 (refused without a code).
std::string LockServiceErrorText(std::int32_t Error);
// That text in a stop box captioned "Błąd".
void SayLockServiceError(std::int32_t Error);

// "Nie udało się zwolnić blokad w bazie (błąd usługi blokad nr Error)";
// without the bracket for 0.
std::string UnlockServiceErrorText(std::int32_t Error);
// That text in a stop box captioned "Błąd".
void SayUnlockServiceError(std::int32_t Error);
