#include "exchange/dxfimport/dxfimporter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>

#include "exchange/dxf/dxfentities.h"
#include "exchange/dxf/dxfreader.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/dxfexport/dxfrecords.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "exchange/text/elemhash.h"
#include "layers/store/layerapi.h"
#include "layers/store/warstwafile.h"
#include "layers/tree/layernode.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"

// The temporary store of the first pass: the records in reading order in
// one file, and per key (descriptor position and kind) the chain of their
// numbers in blocks of the other file. A key holds one block in memory, so
// the store's memory does not grow with the file; each block is written
// once, knowing the number of the next block of its key.
//
//   records file: record n (122 bytes, ObjectSaveRecord) at n * 122
//   chains file:  block b at b * 1024, little-endian:
//     0   4   next block of the same key (int32), -1 at the end
//     4   4   entries (uint32), at most 254
//     8   4n  record numbers (uint32), in reading order
// Invariants: every record number is below the records written; each key's
// chain visits a block at most once (the reader also stops after as many
// blocks as were made).
class TDXFLayerImporter::TStore {
 public:
  static constexpr std::size_t kRecSize = ObjectSaveRecord::kSize;
  static constexpr std::size_t kBlockItems = 254;
  static constexpr std::size_t kBlockSize = 8 + 4 * kBlockItems;
  static constexpr std::size_t kBufferRecords = 512;

  ~TStore() { Remove(); }

  // False (nothing left) when a file cannot be made.
  bool Create() {
    const std::string Folder = platform::TempFolder();
    if (platform::MakeTempFile(Folder, "tv_i", indexPath_) == 0) {
      indexPath_.clear();
      return false;
    }
    if (platform::MakeTempFile(Folder, "tv_i", dataPath_) == 0) {
      dataPath_.clear();
      Remove();
      return false;
    }
    if (!index_.Open(indexPath_, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive) ||
        !data_.Open(dataPath_, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive)) {
      Remove();
      return false;
    }
    return true;
  }

  const std::string& DataPath() const { return dataPath_; }
  const std::string& IndexPath() const { return indexPath_; }

  void Add(std::size_t Key, const ObjectSaveRecord& Rec) {
    // Record numbers are 32-bit: a file of more elements cannot be held.
    if (records_ == UINT32_MAX || blocks_ == INT32_MAX) throw EImportError(kDxfTempWriteError);
    if (Key >= keys_.size()) keys_.resize(Key + 1);
    TKey& K = keys_[Key];
    if (K.Current < 0) K.First = K.Current = blocks_++;
    K.Items.push_back(records_);
    if (K.Items.size() == kBlockItems) {
      const std::int32_t Next = blocks_++;
      WriteBlock(K.Current, Next, K.Items);
      K.Items.clear();
      K.Current = Next;
    }
    buffer_.insert(buffer_.end(), Rec.Bytes().begin(), Rec.Bytes().end());
    ++records_;
    if (buffer_.size() >= kBufferRecords * kRecSize) Flush();
  }

  // Everything written; the store is then read.
  void Finish() {
    Flush();
    for (TKey& K : keys_) {
      if (K.Current < 0) continue;
      WriteBlock(K.Current, -1, K.Items);
      K.Items.clear();
      K.Items.shrink_to_fit();
    }
  }

  // Calls Take for each record of Key in reading order.
  template <class F>
  void ForEach(std::size_t Key, F&& Take) {
    if (Key >= keys_.size()) return;
    std::int32_t Block = keys_[Key].First;
    std::uint8_t B[kBlockSize];
    ObjectSaveRecord Rec;
    // Every block is visited at most once.
    for (std::int32_t Seen = 0; Block >= 0 && Seen < blocks_; ++Seen) {
      Read(index_, indexPath_, static_cast<std::uint64_t>(Block) * kBlockSize, B, kBlockSize);
      std::int32_t Next = 0;
      std::uint32_t Count = 0;
      std::memcpy(&Next, B, 4);
      std::memcpy(&Count, B + 4, 4);
      Count = std::min<std::uint32_t>(Count, kBlockItems);
      for (std::uint32_t I = 0; I < Count; ++I) {
        std::uint32_t N = 0;
        std::memcpy(&N, B + 8 + 4 * I, 4);
        if (N >= records_) continue;
        ReadRecord(N, Rec);
        Take(Rec);
      }
      Block = Next;
    }
  }

  // Closes and deletes both files.
  void Remove() noexcept {
    if (index_.IsOpen()) index_.Close();
    if (data_.IsOpen()) data_.Close();
    if (!indexPath_.empty()) platform::DeleteFile(indexPath_);
    if (!dataPath_.empty()) platform::DeleteFile(dataPath_);
    indexPath_.clear();
    dataPath_.clear();
  }

 private:
  struct TKey {
    std::int32_t First = -1;
    std::int32_t Current = -1;
    std::vector<std::uint32_t> Items;
  };

  static void Write(platform::File& F, std::uint64_t Offset, const void* Bytes, std::size_t Size) {
    if (F.WriteAt(Offset, Bytes, Size) != static_cast<std::int64_t>(Size)) throw EImportError(kDxfTempWriteError);
  }

  static void Read(platform::File& F, const std::string& Path, std::uint64_t Offset, void* Bytes, std::size_t Size) {
    if (F.ReadAt(Offset, Bytes, Size) != static_cast<std::int64_t>(Size))
      throw EInOutError(std::string(kDxfReadError) + Path, static_cast<int>(platform::LastError()));
  }

  void WriteBlock(std::int32_t Block, std::int32_t Next, const std::vector<std::uint32_t>& Items) {
    std::uint8_t B[kBlockSize] = {};
    const std::uint32_t Count = static_cast<std::uint32_t>(Items.size());
    std::memcpy(B, &Next, 4);
    std::memcpy(B + 4, &Count, 4);
    if (Count > 0) std::memcpy(B + 8, Items.data(), 4 * Items.size());
    Write(index_, static_cast<std::uint64_t>(Block) * kBlockSize, B, kBlockSize);
  }

  void Flush() {
    if (buffer_.empty()) return;
    Write(data_, written_ * kRecSize, buffer_.data(), buffer_.size());
    written_ += buffer_.size() / kRecSize;
    buffer_.clear();
  }

  // Through a window of records: the records of one key mostly lie close
  // together and in order.
  void ReadRecord(std::uint32_t N, ObjectSaveRecord& Rec) {
    if (N < windowFirst_ || N >= windowFirst_ + windowCount_) {
      windowFirst_ = N;
      windowCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBufferRecords, records_ - N));
      window_.resize(static_cast<std::size_t>(windowCount_) * kRecSize);
      Read(data_, dataPath_, static_cast<std::uint64_t>(N) * kRecSize, window_.data(), window_.size());
    }
    auto& Bytes = Rec.BytesToDecode();
    std::memcpy(Bytes.data(), window_.data() + static_cast<std::size_t>(N - windowFirst_) * kRecSize, kRecSize);
  }

  platform::File index_;
  platform::File data_;
  std::string indexPath_;
  std::string dataPath_;
  std::vector<TKey> keys_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t written_ = 0;
  std::uint32_t records_ = 0;
  std::int32_t blocks_ = 0;
  std::vector<std::uint8_t> window_;
  std::uint32_t windowFirst_ = 0;
  std::uint32_t windowCount_ = 0;
};

namespace {

// The first pass's sink: the descriptor of a DXF layer, and the records
// into the store with the descriptor's count and extent.
class TImportSink : public TDxfElementSink {
 public:
  TImportSink(const std::vector<TDXFEIDescr*>& Descriptors, std::function<void(std::size_t, const ObjectSaveRecord&)> Add)
      : descriptors_(Descriptors), add_(std::move(Add)) {}

  bool Target(std::string_view Layer, bool Linear, TDxfTarget& T) override {
    TCached& C = cache_[Linear ? 0 : 1];
    if (C.Valid && C.Layer == Layer) {
      T = C.Target;
      return C.Found;
    }
    C.Valid = true;
    C.Layer = std::string(Layer);
    C.Found = Find(Layer, Linear, C.Target);
    T = C.Target;
    return C.Found;
  }

  void Store(const TDxfTarget& T, bool Linear, const ObjectSaveRecord& Rec) override {
    TDXFEIDescr& D = *descriptors_[static_cast<std::size_t>(T.Descriptor)];
    add_(static_cast<std::size_t>(T.Descriptor) * 2 + (Linear ? 0 : 1), Rec);
    const int Kind = Rec.GetKindByte() & kLineKindMask;
    if (Linear) {
      ++D.LineCount;
      D.LineExtent.Add(Rec.GetDouble(kRecP1X), Rec.GetDouble(kRecP1Y));
      if (Kind != kLineKindCircle) D.LineExtent.Add(Rec.GetDouble(kRecP2X), Rec.GetDouble(kRecP2Y));
    } else {
      ++D.TextCount;
      D.TextExtent.Add(Rec.GetDouble(kRecAnchorX), Rec.GetDouble(kRecAnchorY));
    }
  }

 private:
  struct TCached {
    bool Valid = false;
    bool Found = false;
    std::string Layer;
    TDxfTarget Target;
  };

  bool Find(std::string_view Layer, bool Linear, TDxfTarget& T) const {
    for (std::size_t I = 0; I < descriptors_.size(); ++I) {
      const TDXFEIDescr& D = *descriptors_[I];
      TWarstwa* L = Linear ? D.LineLayer : D.TextLayer;
      if (L == nullptr || D.DxfName != Layer) continue;
      const int Number = std::max(D.Sublayer, 0);
      TPodwarstwa* S = DxfSublayerOf(*L, Number);
      if (S == nullptr) return false;
      T = TDxfTarget{};
      T.Descriptor = static_cast<std::int32_t>(I);
      T.Sublayer = Number;
      if (const auto* Text = dynamic_cast<const TPodwarstwaTextowa*>(S)) {
        T.TextHeight = Text->Height;
        T.FreeJustification = !Text->IsJustificationFixed();
        T.Justification = Text->Justification;
      }
      return true;
    }
    return false;
  }

  const std::vector<TDXFEIDescr*>& descriptors_;
  std::function<void(std::size_t, const ObjectSaveRecord&)> add_;
  TCached cache_[2];
};

}  // namespace

TDXFLayerImporter::TDXFLayerImporter(std::vector<TDXFEIDescr*> Descriptors, const TDxfImportSettings& Settings,
                                     TStrSOList& Symbols, TStrSOList& LineTypes, TExchangeUi& Ui)
    : TSubLayerImporter(TExchangeTarget{}, Settings.DxfFile, "*", Settings.SkipExisting, Settings.UpdateExisting,
                        Settings.ActiveDocument, Settings.RoundingMultiplier, Ui),
      descriptors_(std::move(Descriptors)),
      settings_(Settings),
      symbols_(Symbols),
      lineTypes_(LineTypes) {
  std::erase(descriptors_, nullptr);
}

TDXFLayerImporter::~TDXFLayerImporter() = default;

bool TDXFLayerImporter::Import() {
  read_ = 0;
  written_ = 0;
  added_ = 0;
  for (TDXFEIDescr* D : descriptors_) {
    D->LineCount = D->TextCount = 0;
    D->LineExtent.Clear();
    D->TextExtent.Clear();
  }
  TDxfInputFile File(settings_.DxfFile);
  if (!File.Open()) {
    ui_.Error(kDxfCannotOpenFile + settings_.DxfFile);
    return false;
  }
  TDxfEntityReader Reader(File);
  try {
    if (!Reader.FindEntities()) {
      ui_.Error(kDxfBadStructure + settings_.DxfFile);
      return false;
    }
  } catch (EInOutError& E) {
    ui_.Error(E.Message());
    return false;
  }
  if (settings_.SymbolTransFile != kDxfTemporarySettings &&
      !TSymbolTrans::LoadFile(symbols_, settings_.SymbolTransFile, TTransUse::Import))
    return false;
  if (settings_.LineTransFile != kDxfTemporarySettings &&
      !TLineTrans::LoadFile(lineTypes_, settings_.LineTransFile, TTransUse::Import))
    return false;
  store_ = std::make_unique<TStore>();
  if (!store_->Create()) {
    store_.reset();
    ui_.Error(kDxfTempCreateError);
    return false;
  }
  // The hourglass while both passes run; the previous cursor after them.
  std::optional<platform::THourGlassScope> HourGlass;
  HourGlass.emplace();
  const auto Done = [&HourGlass] { HourGlass.reset(); };
  try {
    TDxfImportOptions Options;
    Options.Scale = settings_.Scale;
    Options.Letters = settings_.Letters;
    Options.ImportJustification = settings_.ImportJustification;
    Options.ImportAttributes = settings_.ImportAttributes;
    Options.EliminateSymbols = settings_.EliminateSymbols;
    Options.ActiveDocument = settings_.ActiveDocument;
    Options.Symbols = &symbols_;
    Options.LineTypes = &lineTypes_;
    Options.StyleByName = [](std::string_view Name) {
      const TLine* L = LineManager().GetLineByName(Name);
      return L != nullptr ? static_cast<int>(L->Number) : 0;
    };
    TImportSink Sink(descriptors_, [this](std::size_t Key, const ObjectSaveRecord& Rec) {
      store_->Add(Key, Rec);
      ++read_;
    });
    TDxfEntityBuilder Builder(Options, Sink);
    Builder.ReadEntities(Reader);
    store_->Finish();
  } catch (EImportError& E) {
    store_.reset();
    File.Close();
    Done();
    ui_.Error(E.Message());
    return false;
  } catch (EInOutError& E) {
    // A damaged or unreadable DXF file (an overlong line, a failed read).
    store_.reset();
    File.Close();
    Done();
    ui_.Error(E.Message());
    return false;
  } catch (...) {
    store_.reset();
    File.Close();
    throw;
  }
  File.Close();
  // Errors of the layer files reach the caller once the store is gone.
  try {
    SecondPass();
  } catch (...) {
    store_.reset();
    throw;
  }
  store_.reset();
  return true;
}

void TDXFLayerImporter::SecondPass() {
  std::int64_t Total = 0;
  for (const TDXFEIDescr* D : descriptors_) Total += std::int64_t{D->LineCount} + D->TextCount;
  TProgressSession Progress(ui_, "", Total);
  for (std::size_t I = 0; I < descriptors_.size(); ++I) {
    ui_.ProgressStart("Import: " + descriptors_[I]->DxfName, Total);
    ImportKind(static_cast<std::int32_t>(I), true);
    ImportKind(static_cast<std::int32_t>(I), false);
  }
}

void TDXFLayerImporter::ImportKind(std::int32_t Position, bool Linear) {
  TDXFEIDescr& D = *descriptors_[static_cast<std::size_t>(Position)];
  TWarstwa* L = Linear ? D.LineLayer : D.TextLayer;
  const std::int32_t Count = Linear ? D.LineCount : D.TextCount;
  if (L == nullptr || Count == 0) return;
  // Changes the layer holds in memory go to its file first.
  L->Save();
  TLayerStore& Store = *L->Store;
  TLayerSession Session(Store, L->FileHandle);
  Session.Open(false);
  sublayer_ = TExchangeTarget{};
  sublayer_.Store = L->Store;
  sublayer_.Layer = L->FileHandle;
  sublayer_.Number = std::max(D.Sublayer, 0);
  sublayer_.Linear = Linear;
  hash_.reset();
  if (skipExisting_) {
    TWarstwaHeader Header;
    Store.ReadPodwarstwaHeader(L->FileHandle, sublayer_.Number, Header);
    // A damaged header cannot ask for more slots than the file has records.
    const std::int64_t FileSize = platform::FileSizeByName(platform::ResolvePath(L->FileHandle->Path()));
    const std::int64_t InFile = FileSize < 0 ? 0 : FileSize / std::max<std::int64_t>(L->FileHandle->RecordSize(), 1);
    const std::int64_t Existing = std::min<std::int64_t>(std::max<std::int64_t>(Header.Live, 0), InFile);
    const TDxfExtent& E = Linear ? D.LineExtent : D.TextExtent;
    minX_ = E.MinX;
    maxX_ = E.MaxX;
    minY_ = E.MinY;
    maxY_ = E.MaxY;
    elementLimit_ = Existing + 100;
    BuildHash(Existing + 100 + Count);
  }
  {
    TBulkAddScope Bulk(Store, L->FileHandle);
    try {
      store_->ForEach(static_cast<std::size_t>(Position) * 2 + (Linear ? 0 : 1), [&](ObjectSaveRecord& Rec) {
        if (++written_ % 100 == 0) ui_.ProgressPosition(written_);
        if (!skipExisting_) {
          Store.AddRecord(L->FileHandle, Rec);
          ++added_;
          return;
        }
        const std::int32_t Found = FindElem(Rec, kFindLookup);
        if (Found < 0) {
          Rec.SetIndex(static_cast<std::uint32_t>(Store.AddRecord(L->FileHandle, Rec)));
          ++added_;
          FindElem(Rec, kFindInsert);
        } else if (updateExisting_) {
          Rec.SetIndex(static_cast<std::uint32_t>(Found));
          Store.WriteRecord(L->FileHandle, Found, Rec);
        }
      });
      Bulk.End();
    } catch (...) {
      Bulk.Abandon();
      throw;
    }
  }
  hash_.reset();
  Session.Close();
}
