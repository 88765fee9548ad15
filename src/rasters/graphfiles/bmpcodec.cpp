// BMP files through the platform's row-wise BMP reader and writer.
#include <algorithm>

#include "platform/paint/bmprows.h"
#include "rasters/graphfiles/graphcodec.h"

namespace graphfiles {

namespace {

// Adapts the platform reader to TRowSource. Open must succeed before rows are read, as it is what
// fills the inherited info_; a failed Open leaves info_ untouched.
class TBmpSource final : public TRowSource {
 public:
  bool Open(const std::string& Path) {
    if (!reader_.Open(Path)) return false;
    const platform::TBmpRowInfo& in = reader_.Info();
    info_.Width = in.Width;
    info_.Height = in.Height;
    info_.BitsPerPixel = in.BitsPerPixel;
    info_.TopDown = in.TopDown;
    info_.ColorCount = in.ColorCount;
    // Copies the reader's whole palette, whatever ColorCount says.
    std::copy(in.Palette.begin(), in.Palette.end(), info_.Palette);
    return true;
  }
  bool ReadRow(std::int32_t Row, std::span<std::uint8_t> Out) override { return reader_.ReadRow(Row, Out); }

 private:
  platform::TBmpRowReader reader_;
};

class TBmpSink final : public TRowSink {
 public:
  bool Open(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width, std::int32_t Height,
            std::int32_t Dpi, std::span<const std::uint32_t> Palette) {
    return writer_.Open(Path, BitsPerPixel, Width, Height, Dpi, Palette);
  }
  bool WriteRow(std::span<const std::uint8_t> Row) override { return writer_.WriteRow(Row); }
  bool Close() override { return writer_.Close(); }

 private:
  platform::TBmpRowWriter writer_;
};

}  // namespace

// Gives the caller an already opened source to own, or null when the reader refuses the file.
std::unique_ptr<TRowSource> OpenBmpSource(const std::string& Path) {
  auto source = std::make_unique<TBmpSource>();
  if (!source->Open(Path)) return nullptr;
  return source;
}

std::unique_ptr<TRowSink> CreateBmpSink(const std::string& Path, std::int32_t BitsPerPixel, std::int32_t Width,
                                        std::int32_t Height, std::int32_t Dpi, std::span<const std::uint32_t> Palette) {
  // Checked before a writer exists, so refused arguments never reach the file at Path.
  if (!SinkArgumentsValid(BitsPerPixel, Width, Height, Palette)) return nullptr;
  auto sink = std::make_unique<TBmpSink>();
  if (!sink->Open(Path, BitsPerPixel, Width, Height, Dpi, Palette)) {
    // The writer is closed even though it failed to open; the result is dropped because the null
    // returned next already reports the failure.
    sink->Close();
    return nullptr;
  }
  return sink;
}

}  // namespace graphfiles
