/*
 * Resolves one description line into a descriptor by searching the catalogues for layers of its
 * name, binding at most one line layer and one text layer. Parsing comes first, then the scan of
 * the catalogues in the order given; the user is asked only when a sublayer or the whole layer is
 * not found. Status tells the caller how to go on, while Quiet is carried from call to call and
 * silences those questions.
 */
#include "exchange/dxflayers/dxfeidescr.h"

#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"

namespace {

constexpr char kMoreMessages[] = "\r\nPokazywać dalsze komunikaty o błędach ?";

}  // namespace

bool IsDxfLineLayer(TWarstwa& Layer) { return (Layer.GetTypeMask() & kMaskLine) != 0; }

std::unique_ptr<TDXFEIDescr> ReadDXFLayersDescr(std::string_view Line, const std::vector<TKatalogWarstw*>& Catalogues,
                                                int& Status, int& Quiet) {
  // Set ahead of parsing, so the early return for a line that cannot be parsed already carries it.
  Status = kDxfDescrBadLine;
  TDxfDescrLine parsed;
  if (!ParseDxfDescrLine(Line, parsed)) return nullptr;
  if (parsed.Ignored) {
    Status = kDxfDescrSkip;
    return nullptr;
  }
  auto d = std::make_unique<TDXFEIDescr>();
  d->Name = parsed.Name;
  d->DxfName = parsed.DxfName;
  d->Sublayer = parsed.Sublayer;

  // The catalogue each kind's layer was taken from with an acceptable
  // sublayer number; a layer stored although it lacks the sublayer may
  // still be replaced by one of a later catalogue.
  TKatalogWarstw* lineFrom = nullptr;
  TKatalogWarstw* textFrom = nullptr;
  for (TKatalogWarstw* catalogue : Catalogues) {
    if (catalogue == nullptr) continue;
    for (int i = 0; i < catalogue->GetCount(); ++i) {
      auto* layer = dynamic_cast<TWarstwa*>(catalogue->GetItem(i));
      if (layer == nullptr || platform::UpperCase(layer->Name) != d->Name) continue;
      const bool line = IsDxfLineLayer(*layer);
      // Both references follow the layer's kind, so the line layer and the text layer are settled
      // independently and may come from different catalogues.
      TWarstwa*& slot = line ? d->LineLayer : d->TextLayer;
      TKatalogWarstw*& from = line ? lineFrom : textFrom;
      if (from != nullptr) {
        // A second match within the same catalogue is dropped without a message.
        if (from != catalogue)
          platform::MessageBox("Warstwa: " + d->Name + " znajduje się w dwóch katalogach: " + catalogue->Name + " i " +
                                   from->Name,
                               "", platform::MB_ICONERROR);
        continue;
      }
      slot = layer;
      // Sublayer 3 needs a layer with at least four sublayers; -1 passes for any layer.
      if (d->Sublayer >= 0 && d->Sublayer >= layer->GetCount()) {
        if (Quiet == 0 &&
            platform::MessageBox("Podwarstwa: " + d->Name + "(" + std::to_string(d->Sublayer) + ") nie istnieje." +
                                     kMoreMessages,
                                 "", platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDNO)
          Quiet = kDxfDescrSkipQuiet;
      } else {
        from = catalogue;
      }
    }
  }
  if (d->LineLayer != nullptr || d->TextLayer != nullptr) {
    Status = kDxfDescrFound;
    return d;
  }
  if (Quiet != 0) {
    Status = kDxfDescrSkipQuiet;
    return nullptr;
  }
  const int answer = platform::MessageBox("Nie znaleziono warstwy: " + d->Name + kMoreMessages, "",
                                          platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
  // Quiet stays unchanged here: a No silences later lines only if the caller carries it over from
  // Status.
  Status = answer == platform::IDYES ? kDxfDescrSkip : answer == platform::IDNO ? kDxfDescrSkipQuiet : kDxfDescrStop;
  return nullptr;
}
