// Writing a raster file so that its target is replaced only by a whole file:
// the bytes go into a temporary file made in the target's folder (so that
// the last step is a rename within one file system), which is flushed,
// closed and then renamed over the target. Whatever fails, the target stays
// as it was and no temporary file is left behind. The old and the tiled
// raster files are saved this way.
//
// Any thread; the caller owns the target and the writer it passes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rasters/formats/tvnformat.h"

namespace tvn {

// Where a replacing write failed and why.
struct TReplaceFailure {
  enum class TStep : std::uint8_t {
    None,
    Create,  // no temporary file could be made in the folder
    Write,   // the writer raised (a write of the sink, an error of its own)
    Finish,  // matching the target's sharing, the flush, the close or the rename
  };
  TStep Step = TStep::None;
  // The text to show: "Nie można utworzyć pliku z rastrem" for Create, the
  // writer's message for Write, the step's text with the system's one for
  // Finish.
  std::string Message;
  // The platform error of the failing call (0 when none was given).
  std::uint32_t ErrorCode = 0;
};

// Writes Path through Write, which writes the whole file into the sink it
// is given, by way of a temporary file named Prefix, a number and ".tmp" in
// Path's folder; the new file is shared as the one it replaces. True when
// Path now holds the new file; false, Path unchanged, with Failure filled.
bool WriteReplacing(const std::string& Path, std::string_view Prefix,
                    const std::function<void(TByteSink& Sink)>& Write, TReplaceFailure& Failure);

}  // namespace tvn
