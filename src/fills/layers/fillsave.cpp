#include "fills/layers/filledobjects.h"

#include "fills/layers/filledarea.h"

bool TFilledObjects::SaveToFile(std::span<TFilledArea* const>, const std::string&, std::string_view, bool, bool) {
  throw ENotImplemented("TFilledObjects.SaveToFile");
}
