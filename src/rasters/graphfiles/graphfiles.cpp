#include "rasters/graphfiles/graphlibrary.h"

namespace graphfiles {

// Until the codecs are in, the library has no formats: every open fails.
std::unique_ptr<TGraphLibrary> MakeGraphFilesLibrary() { return std::make_unique<TGraphLibrary>(); }

}  // namespace graphfiles
