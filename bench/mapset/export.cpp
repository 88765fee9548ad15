// The map set's objects as CSV with WKT geometry (see export.h).
#include "export.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "layers/tree/layernode.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/circle.h"
#include "objects/kinds/linear.h"
#include "objects/kinds/texts.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct TFileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// Mode "w" empties a file left from an earlier export. A failed open throws, so the exporter never
// holds a null stream.
TFile Create(const std::filesystem::path& Path, const char* Header) {
  TFile f(std::fopen(Path.c_str(), "w"));
  if (!f) throw EInternalError("bench_mapset: cannot write " + Path.string());
  std::fprintf(f.get(), "%s\n", Header);
  return f;
}

// A point as "east north" (the map's Y, then X), exact to the double.
void Put(std::FILE* F, const TRealPoint& P) { std::fprintf(F, "%.17g %.17g", P.Y, P.X); }

// Walk visits the tree depth first and hands each sublayer object to Write, which picks the file
// by the object's class. Finish must come last, because the destructor closes the files without
// reporting a failed write.
class TExporter {
 public:
  explicit TExporter(const std::filesystem::path& Folder)
      : segments_(Create(Folder / "segments.csv", "id,wkt")),
        arcs_(Create(Folder / "arcs.csv", "id,wkt")),
        labels_(Create(Folder / "labels.csv", "id,wkt,txt,height,angle")) {}

  // A sublayer ends the descent, and one with a null object list adds no rows. A node that is
  // neither sublayer nor group is passed over.
  void Walk(TWarstwaOgolna& Node) {
    if (auto* sub = dynamic_cast<TPodwarstwa*>(&Node)) {
      if (const TGrObjList* list = sub->Objects())
        for (int i = 0; i < list->Count(); ++i) Write(*list->Get(i));
      return;
    }
    if (auto* group = dynamic_cast<TGrupaWarstw*>(&Node))
      for (int i = 0; i < group->GetCount(); ++i) Walk(*group->GetItem(i));
  }

  // The prints in Write go unchecked. A stream's error flag stays set once raised, so testing it
  // here, after flushing the buffered rest, also catches earlier failures.
  void Finish() {
    for (TFile* f : {&segments_, &arcs_, &labels_})
      if (std::fflush(f->get()) != 0 || std::ferror(f->get()) != 0)
        throw EInternalError("bench_mapset: export not written whole");
  }

  // Raised before each row is printed, so it serves as the row's id, from 1 in each file, and ends
  // as the row count.
  TExportCounts Counts;

 private:
  // An object of none of the three kinds writes nothing and uses up no id. The WKT is quoted
  // because its commas would otherwise split the CSV field.
  void Write(const TEGraphObj& Obj) {
    if (const auto* arc = dynamic_cast<const TNELuk*>(&Obj)) {
      // The arc's own polygon (as the program walks it) gives a point of the
      // arc between its ends; three points on the circle define the arc.
      TRealPointsList path;
      TRealPoint far;
      arc->AppendPathPoints(arc->P1, path, far);
      std::fprintf(arcs_.get(), "%lld,\"CIRCULARSTRING(", ++Counts.Arcs);
      Put(arcs_.get(), arc->P1);
      std::fputs(",", arcs_.get());
      // Integer division picks the middle entry: of 9 points, index 4.
      Put(arcs_.get(), path.GetPoint(path.Count() / 2));
      std::fputs(",", arcs_.get());
      Put(arcs_.get(), arc->P2);
      std::fputs(")\"\n", arcs_.get());
    } else if (const auto* line = dynamic_cast<const TNELinia*>(&Obj)) {
      std::fprintf(segments_.get(), "%lld,\"LINESTRING(", ++Counts.Segments);
      Put(segments_.get(), line->P1);
      std::fputs(",", segments_.get());
      Put(segments_.get(), line->P2);
      std::fputs(")\"\n", segments_.get());
    } else if (const auto* text = dynamic_cast<const TNapis*>(&Obj)) {
      // A text lacking either class still gets a full row, with 0 for the missing height or angle.
      const auto* sized = dynamic_cast<const TWysNapis*>(&Obj);
      const auto* turned = dynamic_cast<const TWysKatNapis*>(&Obj);
      std::fprintf(labels_.get(), "%lld,\"POINT(", ++Counts.Labels);
      Put(labels_.get(), text->Position);
      std::string txt;
      for (const char c : text->Text) {
        // A quote inside a quoted CSV field is doubled: a"b is written as a""b.
        if (c == '"') txt += '"';
        txt += c;
      }
      std::fprintf(labels_.get(), ")\",\"%s\",%.9g,%.9g\n", txt.c_str(),
                   sized != nullptr ? static_cast<double>(sized->Height) : 0.0,
                   turned != nullptr ? static_cast<double>(turned->Angle) * 180.0 / kPi : 0.0);
    }
  }

  TFile segments_;
  TFile arcs_;
  TFile labels_;
};

}  // namespace

TExportCounts ExportMapSet(TWarstwaOgolna& Root, const std::string& Folder) {
  // fopen creates no folders, so this has to precede the exporter.
  std::filesystem::create_directories(Folder);
  TExporter e(Folder);
  e.Walk(Root);
  e.Finish();
  return e.Counts;
}
