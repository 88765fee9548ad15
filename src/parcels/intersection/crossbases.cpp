#include "parcels/intersection/crossbases.h"

#include <utility>

#include "platform/files/codepage.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace crossbases {
namespace {

TCrossObjectsProvider& Provider() {
  static TCrossObjectsProvider provider;
  return provider;
}

}  // namespace
}  // namespace crossbases

std::string CrossEmptyName(const std::string& Text) {
  std::string name = Text;
  for (char& c : name)
    if (c == ' ') c = '_';
  // Cut on a character boundary: the name is stored in code page 1250, one
  // byte a character.
  return platform::TruncateCp1250(name, kCrossEmptyChars);
}

void SetCrossObjectsProvider(TCrossObjectsProvider Provider) { crossbases::Provider() = std::move(Provider); }

TCrossObjects* CrossObjectsOf(TLotsDB& Group) {
  const TCrossObjectsProvider& provider = crossbases::Provider();
  return provider ? provider(Group) : nullptr;
}
