// mkexamples FOLDER: builds the example database set (exampleset.h) in
// FOLDER and says what it wrote.
// mkexamples --add-cadastral FOLDER: adds only the parcel and contour bases
// and their keys to a set built without them.
// Exit code 0 on success, 1 when nothing could be built (the message on
// standard error), 2 for wrong use.
#include <cstdio>
#include <exception>
#include <string>

#include "mkexamples/exampleset.h"

namespace {

void PrintBases(const TExampleSetSummary& s, const char* folder) {
  std::printf("mkexamples: parcel base dzialki: %zu active and %zu archived parcels, %zu active and %zu archived "
              "points; contour base kontury: %zu contours, %zu points in %s\n",
              s.Parcels.Lots, s.Parcels.ArchivedLots, s.Parcels.Points, s.Parcels.ArchivedPoints, s.Contours.Lots,
              s.Contours.Points, folder);
}

}  // namespace

int main(int argc, char** argv) {
  const bool addOnly = argc == 3 && std::string(argv[1]) == "--add-cadastral";
  if (argc != 2 && !addOnly) {
    std::fprintf(stderr, "usage: mkexamples [--add-cadastral] FOLDER\n");
    return 2;
  }
  const char* folder = argv[argc - 1];
  try {
    if (addOnly) {
      PrintBases(AddCadastralBases(folder), folder);
      return 0;
    }
    const TExampleSetSummary s = BuildExampleSet(folder);
    std::printf("mkexamples: %zu layers, %zu live and %zu archived records in %s\n", s.Layers, s.LiveRecords,
                s.ArchivedRecords, folder);
    PrintBases(s, folder);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkexamples: %s\n", e.what());
    return 1;
  }
}
