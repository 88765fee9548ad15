#include "rasters/formats/tilecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>

#include "foundation/errors.h"

namespace tvn {

namespace {

const char* const kCompressError = "Błąd podczas kompresji";
const char* const kDecompressError = "Błąd podczas dekompresji";

[[noreturn]] void CompressFailed() { throw ETvError(kCompressError); }
[[noreturn]] void DecompressFailed() { throw ETvError(kDecompressError); }

// --- JPEG -------------------------------------------------------------------
//
// The library reports errors through a callback that must not return: it
// jumps back to the call that began the work. The functions that set the
// jump point hold nothing with a destructor, and what they change after it
// lives in memory given to them.

// A stream of more scans than this is refused: a tile needs one (a
// progressive one about ten), and each scan costs a pass over the tile.
constexpr int kMaxScans = 64;

struct TJpegErrors {
  jpeg_error_mgr Mgr;  // first: the library's error pointer is this record's
  std::jmp_buf Jump;
  int Warnings;
};

extern "C" void JpegErrorExit(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<TJpegErrors*>(cinfo->err);
  std::longjmp(errors->Jump, 1);
}

extern "C" void JpegEmitMessage(j_common_ptr cinfo, int level) {
  // Level -1 is a warning: damaged data the library would paper over.
  if (level < 0) ++reinterpret_cast<TJpegErrors*>(cinfo->err)->Warnings;
}

extern "C" void JpegOutputMessage(j_common_ptr) {}

extern "C" void JpegProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    JpegErrorExit(cinfo);
}

void InitErrors(TJpegErrors& errors) {
  jpeg_std_error(&errors.Mgr);
  errors.Mgr.error_exit = JpegErrorExit;
  errors.Mgr.emit_message = JpegEmitMessage;
  errors.Mgr.output_message = JpegOutputMessage;
  errors.Warnings = 0;
}

struct TJpegJob {
  const std::uint8_t* Pixels;
  std::uint32_t Side;
  int Components;
  TJpegSettings Settings;
};

// Compresses into a buffer the library allocates (*Out, freed by the
// caller whatever the result).
bool RunJpegCompress(const TJpegJob& job, unsigned char** out, unsigned long* outSize) {
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  TJpegErrors errors;
  InitErrors(errors);
  cinfo.err = &errors.Mgr;
  if (setjmp(errors.Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = job.Side;
  cinfo.image_height = job.Side;
  cinfo.input_components = job.Components;
  cinfo.in_color_space = job.Components == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job.Settings.Quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = std::size_t{job.Side} * job.Components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(job.Pixels + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return errors.Warnings == 0;
}

bool RunJpegDecompress(const TJpegJob& job, const std::uint8_t* source, std::size_t length, std::uint8_t* dest) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  TJpegErrors errors;
  InitErrors(errors);
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof progress);
  progress.progress_monitor = JpegProgress;
  cinfo.err = &errors.Mgr;
  if (setjmp(errors.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, source, static_cast<unsigned long>(length));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width != job.Side ||
      cinfo.image_height != job.Side) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = job.Components == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
  cinfo.dct_method = job.Settings.Priority == 0 ? JDCT_ISLOW : JDCT_IFAST;
  cinfo.do_fancy_upsampling = job.Settings.Smoothing ? TRUE : FALSE;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != job.Side || cinfo.output_height != job.Side ||
      cinfo.output_components != job.Components) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const std::size_t stride = std::size_t{job.Side} * job.Components;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = dest + cinfo.output_scanline * stride;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
  }
  const bool whole = cinfo.output_scanline == cinfo.output_height;
  if (whole) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return whole && errors.Warnings == 0;
}

// The components of a tile the JPEG coder can code: 3 or 1; 0 for any other.
int JpegComponents(const TTileShape& shape) {
  const std::size_t pixels = std::size_t{shape.Side} * shape.Side;
  if (shape.Side == 0) return 0;
  if (shape.TileBytes == 3 * pixels) return 3;
  if (shape.TileBytes == pixels) return 1;
  return 0;
}

std::uint32_t Pack(const TJpegSettings& s) {
  return std::uint32_t{s.Quality} | (std::uint32_t{s.Priority} << 8) | (std::uint32_t{s.Smoothing} << 16);
}

}  // namespace

TJpegSettings UnpackJpegSettings(std::uint32_t v) {
  TJpegSettings s;
  s.Quality = static_cast<std::uint8_t>(v);
  s.Priority = static_cast<std::uint8_t>(v >> 8);
  s.Smoothing = ((v >> 16) & 0xFF) != 0;
  return s;
}

// --- zlib -------------------------------------------------------------------

std::size_t TZipCoder::Bound(const TTileShape& Shape) const { return compressBound(static_cast<uLong>(Shape.TileBytes)); }

std::size_t TZipCoder::Compress(const TTileShape& Shape, const std::uint8_t* Source, std::uint8_t* Dest,
                                std::size_t Capacity) const {
  uLongf length = static_cast<uLongf>(Capacity);
  if (compress2(Dest, &length, Source, static_cast<uLong>(Shape.TileBytes), Z_DEFAULT_COMPRESSION) != Z_OK)
    CompressFailed();
  return length;
}

void TZipCoder::Decompress(const TTileShape& Shape, const std::uint8_t* Source, std::size_t Length,
                           std::uint8_t* Dest) const {
  uLongf length = static_cast<uLongf>(Shape.TileBytes);
  if (uncompress(Dest, &length, Source, static_cast<uLong>(Length)) != Z_OK || length != Shape.TileBytes)
    DecompressFailed();
}

// --- JPEG -------------------------------------------------------------------

TJpegCoder::TJpegCoder() : packed_(Pack(TJpegSettings{})) {}

void TJpegCoder::SetSettings(const TJpegSettings& Settings) { packed_.store(Pack(Settings), std::memory_order_relaxed); }

TJpegSettings TJpegCoder::Settings() const { return UnpackJpegSettings(packed_.load(std::memory_order_relaxed)); }

std::size_t TJpegCoder::Bound(const TTileShape& Shape) const {
  // The worst case of a baseline stream: two bytes a sample for the
  // coefficients of the brightness plane, four more for the colour planes
  // coded at full size, and the headers and tables.
  const std::size_t pixels = std::size_t{Shape.Side} * Shape.Side;
  return pixels * (JpegComponents(Shape) == 1 ? 2 : 6) + 2048;
}

std::size_t TJpegCoder::Compress(const TTileShape& Shape, const std::uint8_t* Source, std::uint8_t* Dest,
                                 std::size_t Capacity) const {
  const TJpegJob job{Source, Shape.Side, JpegComponents(Shape), Settings()};
  if (job.Components == 0) CompressFailed();
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const bool ok = RunJpegCompress(job, &out, &outSize);
  const bool fits = ok && outSize <= Capacity;
  if (fits) std::memcpy(Dest, out, outSize);
  std::free(out);
  if (!fits) CompressFailed();
  return outSize;
}

void TJpegCoder::Decompress(const TTileShape& Shape, const std::uint8_t* Source, std::size_t Length,
                            std::uint8_t* Dest) const {
  const TJpegJob job{nullptr, Shape.Side, JpegComponents(Shape), Settings()};
  if (job.Components == 0 || Length == 0) DecompressFailed();
  if (!RunJpegDecompress(job, Source, Length, Dest)) DecompressFailed();
}

const TTileCoder* TTileCoders::ForCompression(std::uint8_t Compression) const {
  switch (Compression) {
    case 1:
    case 10: return &zip_;
    case 2: return &jpeg_;
    default: return nullptr;
  }
}

}  // namespace tvn
