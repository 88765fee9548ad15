/*
 * Create turns one description line into a descriptor in steps: it parses the line, searches the
 * catalogues for a layer of the same name and kind, saves that layer, reads its header for the
 * sublayer count and builds Map from the line and that count. TargetOf then reads Map the other
 * way round, from a number in the file to the layer's sublayer.
 */
#include "exchange/multilayer/eidescr.h"

#include "exchange/sublayer/sessions.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// A descriptor's kinds 1 and 2 stand against a layer's 0 and 1; whatever is not kDescrTextLayer is
// matched as a line layer.
bool KindMatches(const TWarstwa& Layer, int Kind) {
  return Kind == kDescrTextLayer ? Layer.Kind == 0 : Layer.Kind == 1;
}

// The layer's sublayer count from its header; the file is opened for the
// read and closed on every path.
int ReadSublayerCount(TWarstwa& Layer) {
  TMainWarstwaHeader h;
  TLayerSession Session(*Layer.Store, Layer.FileHandle);
  Session.Open(true);
  Layer.Store->ReadWarstwaHeader(Layer.FileHandle, h);
  Session.Close();
  // Highest is the index of the last sublayer, so Highest 4 means 5 sublayers.
  return h.Highest + 1;
}

}  // namespace

std::unique_ptr<TEIDescr> TEIDescr::Create(std::string_view Line, const std::vector<TKatalogWarstw*>& Catalogues,
                                           int& Result, bool Quiet) {
  // Set first, so that a return after a failed parse or a failed map needs no result of its own.
  Result = kDescrBadLine;
  TLayerDescrLine parsed;
  if (!ParseLayerDescrLine(Line, parsed)) return nullptr;
  const std::string name = platform::UpperCase(parsed.Name);

  TWarstwa* found = nullptr;
  TKatalogWarstw* foundIn = nullptr;
  for (TKatalogWarstw* catalogue : Catalogues) {
    if (catalogue == nullptr) continue;
    for (int i = 0; i < catalogue->GetCount(); ++i) {
      auto* layer = dynamic_cast<TWarstwa*>(catalogue->GetItem(i));
      if (layer == nullptr || !KindMatches(*layer, parsed.Kind) || platform::UpperCase(layer->Name) != name)
        continue;
      // A second match in the same catalogue is passed over and the first one kept; a match in
      // another catalogue is ambiguous and ends the whole operation.
      if (found != nullptr && foundIn != catalogue) {
        platform::MessageBox("Warstwa: " + name + " znajduje się w dwóch katalogach: " + catalogue->Name + " i " +
                                 foundIn->Name,
                             "", platform::MB_ICONERROR);
        Result = kDescrStop;
        return nullptr;
      }
      if (found == nullptr) {
        found = layer;
        foundIn = catalogue;
      }
    }
  }
  if (found == nullptr) {
    if (Quiet) {
      Result = kDescrMissingQuiet;
      return nullptr;
    }
    const int answer = platform::MessageBox(
        "Nie znaleziono warstwy: " + name + "\r\nPokazywać dalsze komunikaty o błędach ?", "",
        platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    Result = answer == platform::IDYES ? kDescrMissing : answer == platform::IDNO ? kDescrMissingQuiet : kDescrStop;
    return nullptr;
  }

  found->Save();
  auto d = std::make_unique<TEIDescr>();
  d->Kind = parsed.Kind;
  d->Name = name;
  d->NameInFile = parsed.NameInFile.empty() ? name : platform::UpperCase(parsed.NameInFile);
  d->Layer = found;
  d->SublayerCount = ReadSublayerCount(*found);
  if (!LayerDescrMap(parsed, d->SublayerCount, d->Map) || !parsed.ListsValid)
    return nullptr;  // Result stays kDescrBadLine
  Result = kDescrFound;
  return d;
}

// A negative N is refused first, because -1 in Map marks a sublayer not exchanged and would match
// it: with Map {-1, 4, 4}, TargetOf(4) gives 1 and TargetOf(-1) gives -1.
int TEIDescr::TargetOf(std::int32_t N) const {
  if (N < 0) return -1;
  for (std::size_t s = 0; s < Map.size(); ++s)
    if (Map[s] == N) return static_cast<int>(s);
  return -1;
}
