// JPEG input through libjpeg: grey files as 8-bit greys, colour (YCbCr or
// RGB) as blue, green, red; four-channel files are refused. The decoder's
// errors arrive by a long jump into small functions that hold no object with
// a destructor; its messages are swallowed. A progressive file needs its
// whole coefficient image: the decoder may take at most 256 MiB, and a
// larger one is refused. Rows come in order: an earlier row starts the
// decoder again.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// After the standard headers: it takes size_t and FILE from them.
#include <jpeglib.h>

#include "rasters/graphfiles/graphcodec.h"

namespace graphfiles {

namespace {

struct TJpegState {
  jpeg_decompress_struct Info{};
  jpeg_error_mgr Errors{};
  std::jmp_buf Jump{};
  std::FILE* File = nullptr;
  bool Created = false;
};

[[noreturn]] void JpegFail(j_common_ptr Common) {
  // The state is reached through the client pointer.
  auto* state = static_cast<TJpegState*>(Common->client_data);
  std::longjmp(state->Jump, 1);
}
void JpegQuietOutput(j_common_ptr) {}
void JpegQuietEmit(j_common_ptr, int) {}

// Reads the header and starts decoding. No destructor in this frame.
bool JpegStart(TJpegState* S) {
  S->Info.err = jpeg_std_error(&S->Errors);
  S->Errors.error_exit = JpegFail;
  S->Errors.output_message = JpegQuietOutput;
  S->Errors.emit_message = JpegQuietEmit;
  S->Info.client_data = S;  // kept by the creation
  if (setjmp(S->Jump)) return false;
  jpeg_create_decompress(&S->Info);
  S->Created = true;
  S->Info.mem->max_memory_to_use = 256L << 20;
  jpeg_stdio_src(&S->Info, S->File);
  if (jpeg_read_header(&S->Info, TRUE) != JPEG_HEADER_OK) return false;
  const J_COLOR_SPACE space = S->Info.jpeg_color_space;
  if (S->Info.num_components == 1 && space == JCS_GRAYSCALE) {
    S->Info.out_color_space = JCS_GRAYSCALE;
  } else if (S->Info.num_components == 3 && (space == JCS_YCbCr || space == JCS_RGB)) {
    S->Info.out_color_space = JCS_EXT_BGR;
  } else {
    return false;
  }
  if (S->Info.image_width < 1 || S->Info.image_height < 1 ||
      S->Info.image_width > static_cast<JDIMENSION>(kMaxGraphSide) ||
      S->Info.image_height > static_cast<JDIMENSION>(kMaxGraphSide)) {
    return false;
  }
  jpeg_start_decompress(&S->Info);
  return true;
}

bool JpegReadOne(TJpegState* S, JSAMPROW Row) {
  if (setjmp(S->Jump)) return false;
  return jpeg_read_scanlines(&S->Info, &Row, 1) == 1;
}

class TJpegSource final : public TRowSource {
 public:
  ~TJpegSource() override {
    Stop();
    if (state_.File != nullptr) std::fclose(state_.File);
  }

  bool Open(const std::string& Path) {
    state_.File = std::fopen(Path.c_str(), "rb");
    if (state_.File == nullptr || !Start()) return false;
    const jpeg_decompress_struct& d = state_.Info;
    info_.Width = static_cast<std::int32_t>(d.output_width);
    info_.Height = static_cast<std::int32_t>(d.output_height);
    info_.TopDown = true;
    if (d.out_color_space == JCS_GRAYSCALE) {
      info_.BitsPerPixel = 8;
      info_.ColorCount = 256;
      for (std::uint32_t i = 0; i < 256; ++i) info_.Palette[i] = i * 0x010101u;
    } else {
      info_.BitsPerPixel = 24;
    }
    if (static_cast<std::uint64_t>(d.output_width) * static_cast<std::uint64_t>(d.output_components) !=
        ColorLineBytes(info_.BitsPerPixel, info_.Width)) {
      return false;
    }
    width_ = d.output_width;
    height_ = d.output_height;
    raw_.resize(ColorLineBytes(info_.BitsPerPixel, info_.Width));
    return true;
  }

  bool ReadRow(std::int32_t Row, std::span<std::uint8_t> Out) override {
    const std::size_t n = ColorLineBytes(info_.BitsPerPixel, info_.Width);
    if (Row < 0 || Row >= info_.Height || Out.size() < n) return false;
    if (Row < next_ || !state_.Created) {
      Stop();
      if (std::fseek(state_.File, 0, SEEK_SET) != 0 || !Start() || state_.Info.output_width != width_ ||
          state_.Info.output_height != height_) {
        Stop();
        return false;
      }
    }
    while (next_ <= Row) {
      if (!JpegReadOne(&state_, raw_.data())) {
        Stop();
        return false;
      }
      ++next_;
    }
    std::copy(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(n), Out.begin());
    return true;
  }

 private:
  bool Start() {
    next_ = 0;
    if (!JpegStart(&state_)) {
      Stop();
      return false;
    }
    return true;
  }

  void Stop() {
    if (state_.Created) jpeg_destroy_decompress(&state_.Info);
    state_.Created = false;
    state_.Info = {};
  }

  TJpegState state_;
  JDIMENSION width_ = 0, height_ = 0;
  std::int32_t next_ = 0;
  std::vector<std::uint8_t> raw_;
};

}  // namespace

std::unique_ptr<TRowSource> OpenJpegSource(const std::string& Path) {
  auto source = std::make_unique<TJpegSource>();
  if (!source->Open(Path)) return nullptr;
  return source;
}

}  // namespace graphfiles
