// Stub until the JPEG codec lands.
#include "rasters/graphfiles/graphcodec.h"

namespace graphfiles {

std::unique_ptr<TRowSource> OpenJpegSource(const std::string&) { return nullptr; }

}  // namespace graphfiles
