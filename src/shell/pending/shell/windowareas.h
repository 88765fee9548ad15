// Stand-in: the named map areas of "okno.inf".
#pragma once
#include <string>
#include <vector>
struct TIdent {
  std::string Name;
};
std::vector<TIdent> ReadWindowAreas(const std::string& Path);
