// mkexamples FOLDER: builds the example database set (exampleset.h) in
// FOLDER and says what it wrote.
// mkexamples --add-cadastral FOLDER: adds only the parcel and contour bases
// and their keys to a set built without them, with the survey-document base
// (and its key) their records are written under, or into the set's own
// survey-document base when it has one.
// mkexamples --add-objects FOLDER: adds only the objects databases of the
// catalogues "Ewidencja" and "Sytuacja" and their dictionaries to a set
// built without one or both of them (a catalogue that has one keeps it).
// mkexamples --lines FILE: reads a line layer file with the program's own
// reader and prints one line per live record: the sublayer, the record's
// index and its two points ("1 17 5234.5 6120.25 5240 6120.25"), so that
// the screen checks can compare what the program stored.
// Exit code 0 on success, 1 when nothing could be built or read (the
// message on standard error), 2 for wrong use.
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "layers/store/bazai.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerfiles.h"
#include "mkexamples/exampleset.h"
#include "objects/saverecord.h"
#include "platform/files/paths.h"

namespace {

void PrintBases(const TExampleSetSummary& s, const char* folder) {
  std::printf("mkexamples: parcel base dzialki: %zu active and %zu archived parcels, %zu active and %zu archived "
              "points; contour base kontury: %zu contours, %zu points; survey-document base: %zu example "
              "documents, %zu of them added in %s\n",
              s.Parcels.Lots, s.Parcels.ArchivedLots, s.Parcels.Points, s.Parcels.ArchivedPoints, s.Contours.Lots,
              s.Contours.Points, s.Operats.Documents, s.Operats.Added, folder);
}

void PrintObjects(const TExampleSetSummary& s, const char* folder) {
  const std::pair<const char*, const TObjectsSummary*> catalogues[] = {{"Ewidencja", &s.RegistryObjects},
                                                                       {"Sytuacja", &s.Objects}};
  for (const auto& [name, objects] : catalogues) {
    if (objects->Kept)
      std::printf("mkexamples: objects database of catalogue %s kept as it was in %s\n", name, folder);
    else
      std::printf("mkexamples: objects database of catalogue %s: %zu objects, %zu element records in %s\n", name,
                  objects->Objects, objects->ElementRecords, folder);
  }
}

// The live records of the line layer file Path, as the header says.
int PrintLines(const std::string& Path) {
  TUserLayerBase base(0);
  TNewLinWarstwaFile file(&base, platform::FolderOfFile(Path), platform::ExtractFileName(Path));
  std::uint8_t mode = kOpenRead;
  if (const int r = file.Open(mode); r != kDBOk) {
    std::fprintf(stderr, "mkexamples: nie można otworzyć warstwy %s (błąd %d)\n", Path.c_str(), r);
    return 1;
  }
  ObjectSaveRecord rec;
  int r = file.ReadCurrent(rec);
  for (; r == kDBOk; r = file.ReadRecord(rec)) {
    if (rec.IsArchived()) continue;
    std::printf("%u %u %.17g %.17g %.17g %.17g\n", static_cast<unsigned>(rec.GetSublayer()),
                static_cast<unsigned>(rec.GetIndex()), rec.GetDouble(kRecP1X), rec.GetDouble(kRecP1Y),
                rec.GetDouble(kRecP2X), rec.GetDouble(kRecP2Y));
  }
  const int closed = file.Close();
  if (r != kDBEnd || closed != kDBOk) {
    std::fprintf(stderr, "mkexamples: błąd odczytu warstwy %s (błąd %d)\n", Path.c_str(), r != kDBEnd ? r : closed);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--lines") {
    try {
      return PrintLines(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "mkexamples: %s\n", e.what());
      return 1;
    }
  }
  const bool addOnly = argc == 3 && std::string(argv[1]) == "--add-cadastral";
  const bool addObjects = argc == 3 && std::string(argv[1]) == "--add-objects";
  if (argc != 2 && !addOnly && !addObjects) {
    std::fprintf(stderr, "usage: mkexamples [--add-cadastral | --add-objects] FOLDER | --lines FILE\n");
    return 2;
  }
  const char* folder = argv[argc - 1];
  try {
    if (addOnly) {
      PrintBases(AddCadastralBases(folder), folder);
      return 0;
    }
    if (addObjects) {
      PrintObjects(AddObjectsDatabase(folder), folder);
      return 0;
    }
    const TExampleSetSummary s = BuildExampleSet(folder);
    std::printf("mkexamples: %zu layers, %zu live and %zu archived records in %s\n", s.Layers, s.LiveRecords,
                s.ArchivedRecords, folder);
    PrintBases(s, folder);
    PrintObjects(s, folder);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkexamples: %s\n", e.what());
    return 1;
  }
}
