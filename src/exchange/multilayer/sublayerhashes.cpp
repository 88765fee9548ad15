/*
 * Indexes the records already stored in a layer, so that an import can tell which of its lines
 * repeat them. Each sublayer with lines to come gets its own hash, bounded by its header and the
 * file size. One walk over the records near the given extent then fills all the hashes together.
 */
#include "exchange/multilayer/sublayerhashes.h"

#include <algorithm>

#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/warstwafile.h"
#include "objects/saverecord.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"

void BuildSublayerHashes(TLayerStore& Store, TWarstwaFile* Layer, const TExtent& Extent,
                         const std::vector<std::int64_t>& Lines, std::int32_t RoundingMultiplier, bool Linear,
                         TSublayerHashes& Hashes) {
  for (auto& H : Hashes) H.reset();
  // A damaged header cannot ask for more slots than the file has records.
  // The file's name as the catalogue lists it may differ in case and
  // separators from the name on disk.
  const std::int64_t FileSize = platform::FileSizeByName(platform::ResolvePath(Layer->Path()));
  const std::int64_t InFile = FileSize < 0 ? 0 : FileSize / std::max<std::int64_t>(Layer->RecordSize(), 1);
  std::array<std::int64_t, 256> Limit{};
  bool Any = false;
  for (std::size_t S = 0; S < Lines.size() && S < Hashes.size(); ++S) {
    if (Lines[S] <= 0) continue;
    TWarstwaHeader H;
    Store.ReadPodwarstwaHeader(Layer, static_cast<int>(S), H);
    // With 5000 live in the header but room for 300 records in the file, the limit is 400; 50
    // lines to come then give a hash of 450.
    Limit[S] = std::min<std::int64_t>(std::max<std::int64_t>(H.Live, 0), InFile) + 100;
    Hashes[S] = std::make_unique<TElemHash>(Lines[S] + Limit[S], RoundingMultiplier, Linear);
    Any = true;
  }
  if (!Any) return;
  ObjectSaveRecord Rec;
  const TLayerRect Rect{Extent.MinX - 1.0, Extent.MinY - 1.0, Extent.MaxX + 1.0, Extent.MaxY + 1.0};
  for (int Rc = DBInt::SeekFirst(Store, Layer, Rect, Rec); Rc == kDBOk; Rc = DBInt::ReadNext(Store, Layer, Rec)) {
    TElemHash* Hash = Hashes[Rec.GetSublayer()].get();
    if (Hash == nullptr) continue;
    Hash->Insert(Rec);
    // Checking after the insert is enough: a hash has room for at least one line beyond its limit.
    if (static_cast<std::int64_t>(Hash->Count()) > Limit[Rec.GetSublayer()])
      throw EHashTableOverflow(kHashOverflowMessage);
  }
}
