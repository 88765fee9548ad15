/*
 * Writes chosen map layers into a new DXF file that starts as a copy of a template drawing. When
 * line or symbol definitions are wanted, they are first merged into a temporary copy, which then
 * takes the template's place behind the same pointer. That merge must precede the entities,
 * because it registers in the entity writer the block names that decide which symbols get an
 * INSERT. Each descriptor's records then stream from the layer store through that writer into the
 * output. Once the output exists, every exit runs one clean-up step, whose flag decides whether
 * the file stays.
 */
#include "exchange/dxfexport/dxfexporter.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "exchange/dxf/dxfreader.h"
#include "exchange/dxf/dxftemplate.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/dxfexport/dxfrecords.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "foundation/errors.h"
#include "foundation/geometry/clip.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/controls/controls_strings.h"
#include "view/core/viewcfg.h"

namespace {

class TOutFileSink : public TDxfSink {
 public:
  explicit TOutFileSink(TExchangeOutFile& Out) : out_(Out) {}
  void PutLine(std::string_view Line) override { out_.WriteLine(Line); }

 private:
  TExchangeOutFile& out_;
};

// The exported layer's sublayer that gives a LAYER entry its colour.
TPodwarstwa* ColourSublayer(const TDXFEIDescr& D) {
  TWarstwa* L = D.LineLayer != nullptr ? D.LineLayer : D.TextLayer;
  if (L == nullptr) return nullptr;
  const int Count = L->GetCount();
  // A sublayer number below zero or past the end falls back to the first: with 3 sublayers, 5 and
  // -1 both give index 0. With an empty layer the index is not used.
  const int Index = D.Sublayer >= 0 && D.Sublayer < Count ? D.Sublayer : 0;
  return Count > 0 ? L->Sublayer(Index) : nullptr;
}

}  // namespace

TDXFLayerExporter::TDXFLayerExporter(std::vector<TDXFEIDescr*> Descriptors, const TClip* Area,
                                     const TDxfExportSettings& Settings, TExchangeUi& Ui)
    : descriptors_(std::move(Descriptors)), area_(Area), settings_(Settings), ui_(Ui) {
  settings_.Decimals = std::clamp(settings_.Decimals, 0, 6);
}

void TDXFLayerExporter::Export() {
  written_ = 0;
  // Held by pointer because the merged copy may replace it later. A template that does not open
  // ends the export before the output file is touched.
  auto Primary = std::make_unique<TDxfInputFile>(settings_.PrimaryFile);
  if (!Primary->Open()) {
    ui_.Error(kCannotOpenFile + settings_.PrimaryFile);
    return;
  }
  TExchangeOutFile Out(settings_.OutputFile);
  if (!Out.Create()) {
    ui_.Error(kCannotCreateFile + settings_.OutputFile);
    Primary->Close();
    return;
  }
  std::string TempPath;
  bool Finished = false;
  // Captures by reference, so it acts on the state at the moment of the exit: the reader Primary
  // holds by then, and a temporary file only if TempPath is set. The reader is closed first
  // because it may be reading that very file.
  const auto CleanUp = [&]() noexcept {
    Primary->Close();
    if (!TempPath.empty()) platform::DeleteFile(TempPath);
    if (!Finished) {
      // A partial file must not pass for a finished export.
      Out.Abandon();
      platform::DeleteFile(Out.Path());
    }
  };
  try {
    TOutFileSink Sink(Out);
    // The layer entries, one per DXF layer, coloured by its first descriptor.
    std::vector<TRdxf> Layers;
    for (const TDXFEIDescr* D : descriptors_) {
      const std::string Name = platform::Utf8ToCp1250(D->DxfName);
      if (std::any_of(Layers.begin(), Layers.end(), [&](const TRdxf& L) { return L.Name == Name; })) continue;
      const TPodwarstwa* S = ColourSublayer(*D);
      // Colour holds an RGB value here, 0 when there is no sublayer; it becomes a DXF colour
      // number just before the template is copied.
      Layers.push_back(TRdxf{Name, static_cast<std::int32_t>(S != nullptr ? ColorToRGB(S->Colour) : 0), true});
    }

    TStrSOList Symbols(100);
    TStrSOList LineTypes(100);
    // A transcription table is loaded only for the kind whose definitions are not exported;
    // otherwise it stays empty and the writer does not consult it.
    if (!settings_.SymbolDefinitions && !TSymbolTrans::LoadFile(Symbols, settings_.SymbolTransFile)) {
      CleanUp();
      return;
    }
    if (!settings_.LineDefinitions && !TLineTrans::LoadFile(LineTypes, settings_.LineTransFile)) {
      CleanUp();
      return;
    }

    TDxfRecordOptions Options;
    Options.Decimals = settings_.Decimals;
    Options.Scale = settings_.Scale;
    Options.Letters = settings_.Letters;
    Options.ExportSymbols = settings_.ExportSymbols;
    Options.EliminateSymbols = settings_.EliminateSymbols;
    Options.ExportLineTypes = settings_.ExportLineTypes;
    Options.EliminateLineTypes = settings_.EliminateLineTypes;
    Options.SymbolDefinitions = settings_.SymbolDefinitions;
    Options.LineDefinitions = settings_.LineDefinitions;
    TDxfRecordWriter Writer(Sink, Options, Symbols, LineTypes);

    // The definitions merged into a temporary copy of the template.
    if (settings_.SymbolDefinitions || settings_.LineDefinitions) {
      if (platform::MakeTempFile(platform::TempFolder(), "dxf", TempPath) == 0) {
        TempPath.clear();
        ui_.Error(kDxfMergeError);
        CleanUp();
        return;
      }
      TExchangeOutFile Temp(TempPath);
      if (!Temp.Create()) {
        ui_.Error(kDxfMergeError);
        CleanUp();
        return;
      }
      TOutFileSink TempSink(Temp);
      TLineManager& Styles = LineManager();
      platform::TStrings StyleList;
      Styles.FillStrings(StyleList);
      TDxfMergeDefinitions Defs;
      Defs.LineTypes = settings_.LineDefinitions;
      Defs.Blocks = settings_.SymbolDefinitions;
      // The styles the template's LTYPE table lacks (names compared
      // without regard to case): counted before the table, written at its
      // end.
      const auto Missing = [&StyleList](const std::vector<std::string>& Existing) {
        // Both sides are upper-cased in UTF-8, so a template's DASHED hides a library style named
        // Dashed.
        std::set<std::string> Seen;
        for (const std::string& E : Existing) Seen.insert(platform::UpperCase(platform::Cp1250ToUtf8(E)));
        std::vector<const TLine*> List;
        for (int I = 0; I < StyleList.Count(); ++I) {
          const auto* Style = static_cast<const TLine*>(StyleList.Objects(I));
          if (Style != nullptr && Seen.count(platform::UpperCase(Style->Name)) == 0) List.push_back(Style);
        }
        return List;
      };
      Defs.CountLineTypes = [&](const std::vector<std::string>& Existing) {
        return static_cast<std::int64_t>(Missing(Existing).size());
      };
      Defs.WriteLineTypes = [&](TDxfWriter& W, const std::vector<std::string>& Existing) {
        for (const TLine* Style : Missing(Existing)) {
          // Used when the style gives no DXF pattern for this scale: a dash of 1 and a gap of 1,
          // since a negative length is a gap in an LTYPE entry.
          std::vector<float> Pattern{1.0f, -1.0f};
          if (std::optional<std::vector<float>> P = Style->GetDXFPattern(settings_.Scale)) Pattern = std::move(*P);
          W.LineTypeEntry(platform::Utf8ToCp1250(Style->Name), Pattern);
        }
      };
      // The symbols' elements go to the temporary file through a writer of
      // their own; the export's writer keeps the block names for its
      // INSERTs.
      TDxfRecordWriter BlockWriter(TempSink, Options, Symbols, LineTypes);
      Defs.WriteBlocks = [&](TDxfWriter& W, const std::vector<std::string>& Existing) {
        // The template's own blocks come first: a library symbol of the same name is then skipped
        // below, and INSERTs use the template's definition.
        for (const std::string& E : Existing) Writer.AddBlockName(platform::Cp1250ToUtf8(E));
        platform::TStrings SymbolList;
        SymbolManager().FillStrings(SymbolList);
        // Block LINEs carry their Z; the flag stays set until the first line
        // layer.
        Writer.ThreeD = true;
        BlockWriter.ThreeD = true;
        for (int I = 0; I < SymbolList.Count(); ++I) {
          const std::string& Name = SymbolList.Strings(I);
          const auto* Symbol = static_cast<const TSymbol*>(SymbolList.Objects(I));
          if (Symbol == nullptr || Writer.HasBlock(Name)) continue;
          // Registered at once, so a second library symbol whose name differs only in case adds no
          // duplicate block.
          Writer.AddBlockName(Name);
          W.BlockBegin(platform::Utf8ToCp1250(Name));
          const std::unique_ptr<TObjList> Elements = Symbol->GetScaledElements(settings_.Scale);
          // A symbol without elements still becomes an empty block, so an INSERT of it has a
          // definition. Elements of other classes are left out.
          for (std::int32_t K = 0; Elements && K < Elements->Count(); ++K)
            if (const auto* E = dynamic_cast<const TExportSymbolObj*>(Elements->Items(K)))
              BlockWriter.WriteLinear(E->Rec, nullptr);
          W.BlockEnd();
        }
      };
      MergeDxfDefinitions(*Primary, TempSink, Defs);
      Temp.Close();
      Primary->Close();
      Primary = std::make_unique<TDxfInputFile>(TempPath);
      if (!Primary->Open()) {
        ui_.Error(kDxfMergeError);
        CleanUp();
        return;
      }
    }

    // The template copied with the extents and the layer entries.
    for (TRdxf& L : Layers) L.Colour = NearestDxfColour(static_cast<std::uint32_t>(L.Colour));
    TDxfExtents Extents;
    if (area_ != nullptr) {
      const TRealRect B = area_->GetBounds();
      // X comes from the rectangle's Top and Bottom and Y from Left and Right, widened by 1 on
      // each side: Top 300, Bottom 100, Left 20, Right 50 give X 99 to 301 and Y 19 to 51. Without
      // an area the extents keep their defaults.
      Extents.MinX = std::min(B.Top, B.Bottom) - 1;
      Extents.MinY = std::min(B.Left, B.Right) - 1;
      Extents.MaxX = std::max(B.Top, B.Bottom) + 1;
      Extents.MaxY = std::max(B.Left, B.Right) + 1;
    }
    MarkDxfTemplateLayers(*Primary, Layers);
    Primary->Rewind();
    if (!CopyDxfTemplate(*Primary, Sink, Extents, settings_.Decimals, Layers)) {
      ui_.Error(kDxfNoEntities + settings_.PrimaryFile);
      CleanUp();
      return;
    }

    // The entities, layer by layer.
    {
      TProgressSession Progress(ui_, "", 0);
      for (const TDXFEIDescr* D : descriptors_) {
        ui_.ProgressStart("Eksport: " + D->Name, 0);
        Writer.SetLayer(D->DxfName);
        for (TWarstwa* L : {D->LineLayer, D->TextLayer}) {
          if (L == nullptr) continue;
          const bool Linear = L == D->LineLayer;
          if (Linear) {
            // The 3D flag needs at least one sublayer and each of them 3D; one flat or absent
            // sublayer turns it off for the whole layer.
            bool All = L->GetCount() > 0;
            for (int I = 0; I < L->GetCount(); ++I)
              if (TPodwarstwa* S = L->Sublayer(I); S == nullptr || !S->Is3D()) All = false;
            Writer.ThreeD = All;
          }
          L->Save();
          TLayerStore& Store = *L->Store;
          TLayerSession Session(Store, L->FileHandle);
          Session.Open(true);
          ObjectSaveRecord Rec;
          int Rc = 0;
          if (area_ != nullptr) {
            const TRealRect B = area_->GetBounds();
            // The rectangle only narrows the search; AcceptsRecord tests each record found against
            // the area itself. Here Left and Right come first, unlike in the extents.
            const TLayerRect R{std::min(B.Left, B.Right), std::min(B.Top, B.Bottom), std::max(B.Left, B.Right),
                               std::max(B.Top, B.Bottom)};
            Rc = DBInt::SeekFirst(Store, L->FileHandle, R, Rec);
          } else {
            Rc = DBInt::ReadCurrent(Store, L->FileHandle, Rec);
          }
          const std::uint32_t Mask = Linear ? kMaskLine : kMaskText;
          while (Rc == kDBOk) {
            // A negative Sublayer takes records of all sublayers.
            if ((D->Sublayer < 0 || Rec.GetSublayer() == D->Sublayer) &&
                (area_ == nullptr || area_->AcceptsRecord(Rec, Mask))) {
              if (Linear)
                Writer.WriteLinear(Rec, L);
              else
                Writer.WriteText(Rec, *L);
              // Counts accepted records, whether one gives several entities or none, and moves the
              // progress at 100, 200 and so on.
              if (++written_ % 100 == 0) ui_.ProgressPosition(written_);
            }
            // The reader fills only the fields of a record's kind.
            Rec.Clear();
            // Each scan goes on with the call that matches its start: SeekFirst with ReadNext,
            // ReadCurrent with ReadRecord.
            Rc = area_ != nullptr ? DBInt::ReadNext(Store, L->FileHandle, Rec)
                                  : DBInt::ReadRecord(Store, L->FileHandle, Rec);
          }
          Session.Close();
        }
      }
    }
    TDxfWriter End(Sink);
    End.Group(0, "ENDSEC");
    End.Group(0, "EOF");
    Out.Close();
    // Set only after Close has returned, so an exception from the last writes still deletes the
    // output.
    Finished = true;
  } catch (...) {
    CleanUp();
    throw;
  }
  CleanUp();
}
