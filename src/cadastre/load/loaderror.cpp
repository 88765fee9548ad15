/*
 * Turns a load error code into a ready message box through one switch; only the ring error uses
 * the last message.
 */
#include "cadastre/load/loaderror.h"

#include "cadbase/loading/dataservice.h"
#include "platform/gui/forms/dialogs.h"

TLoadErrorMessage LoadErrorMessage(std::int32_t Code, const std::string& LastMessage) {
  constexpr char caption[] = "Błąd";
  const unsigned stop = platform::MB_OK | platform::MB_ICONERROR;
  switch (Code) {
    case kLoadErrTableFull: return {"Tablica połączeń została zapełniona", caption, stop};
    // The one case with neither the error caption nor the stop icon.
    case kLoadErrMemory: return {"Brak pamięci", "", platform::MB_OK};
    case kLoadErrDisk: return {"Nieudana operacja dyskowa", caption, stop};
    case kLoadErrRing: return {"Błąd podczas odczytu połączeń dla działki: " + LastMessage, caption, stop};
    case kLoadErrRecord:
      return {"Błąd podczas odczytu działek lub punktów, spowodowany prawdopodobnie częściowym zniszczeniem "
              "plików indeksowych lub plików z danymi",
              caption, stop};
    // An unlisted code keeps caption and icon but has an empty text.
    default: return {"", caption, stop};
  }
}
