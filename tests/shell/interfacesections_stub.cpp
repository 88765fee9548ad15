// Stand-ins for the two interface-section functions of the interfaces
// library, for a build whose library does not define them yet: weak, so
// the library's own definitions win wherever they exist. They read and
// write nothing; the interface sections have their own tests there.
#include "interfaces/interfdescr.h"

__attribute__((weak)) void ReadInterfaceSections(const TIniFile& Ini, TInterfaceQList& Query,
                                                 TInterfaceList& Other) {
  Query.clear();
  Other.clear();
}

__attribute__((weak)) void WriteInterfaceSections(TIniFile& Ini, const TInterfaceQList& Query,
                                                  const TInterfaceList& Other) {}
