#include "objects/libraries/banddraw.h"

#include <algorithm>

#include "drawing/windowdim.h"
#include "platform/paint/gdiimage.h"

namespace {

// A band shorter than this is not worth a thread: its objects would mostly
// reach into the next band as well.
constexpr int kMinBandRows = 64;

// A band's buffer of points: a fifth of a whole view's, as a band draws a
// part of the view's segments; a flush of it still carries hundreds.
constexpr std::int32_t kBandBufferPoints = 1024;

}  // namespace

TBandDrawing::TBandDrawing(platform::TBitmap& Image, TDefRealCanvas& Main, int Threads)
    : image_(Image), main_(Main), threads_(std::max(Threads, 1)) {
  Layout();
}

TBandDrawing::~TBandDrawing() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void TBandDrawing::Layout() {
  const int rows = image_.Height();
  int count = std::min(threads_, rows / kMinBandRows);
  if (threads_ < 2 || count < 2) return;
  bands_.resize(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    TBand& band = bands_[static_cast<std::size_t>(k)];
    band.top = static_cast<int>(static_cast<long long>(rows) * k / count);
    band.height = static_cast<int>(static_cast<long long>(rows) * (k + 1) / count) - band.top;
  }
}

bool TBandDrawing::Usable() const {
  const TWindowDim* dims = main_.Dims();
  return bands_.size() >= 2 && dims != nullptr && !dims->Rotated() && dims->ScaleX > 0.0 &&
         image_.Height() >= dims->Height;
}

void TBandDrawing::Prepare(const std::function<void(TRealCanvas&)>& Prepare) {
  const TWindowDim& dims = *main_.Dims();
  for (TBand& band : bands_) {
    if (!band.canvas) {
      band.rows = std::make_unique<platform::TBitmapRows>(image_, band.top, band.height);
      band.canvas =
          std::make_unique<TDefRealCanvas>(&band.rows->Canvas(), main_.Cfg(), main_.Dims(), kBandBufferPoints);
    }
    // Device y = Height - (X - X1) * ScaleX: the world X of the rows about
    // the band, the margin included.
    const double below = band.top + band.height + kMarginPixels;
    const double above = band.top - kMarginPixels;
    band.low = dims.X1 + (dims.Height - below) / dims.ScaleX;
    band.high = dims.X1 + (dims.Height - above) / dims.ScaleX;

    TDefRealCanvas& canvas = *band.canvas;
    canvas.Assign(main_);
    canvas.ScaleAnchors = main_.ScaleAnchors;
    canvas.Pen->SpecialColor = main_.Pen->SpecialColor;
    canvas.State = main_.State;
    canvas.SetAbort(false);
    canvas.ClearLines();
    Prepare(canvas);
  }
}

void TBandDrawing::StartHelpers() {
  const int wanted = std::min(threads_, Count()) - 1;
  while (static_cast<int>(helpers_.size()) < wanted) helpers_.emplace_back([this] { Helper(); });
}

void TBandDrawing::Helper() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [&] { return quit_ || round_ != seen; });
      if (quit_) return;
      seen = round_;
    }
    TakeBands();
  }
}

void TBandDrawing::TakeBands() {
  for (;;) {
    int k = 0;
    const std::function<void(int, TDefRealCanvas&)>* job = nullptr;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (job_ == nullptr || next_ >= Count()) return;
      k = next_++;
      ++running_;
      job = job_;
    }
    TBand& band = bands_[static_cast<std::size_t>(k)];
    try {
      (*job)(k, *band.canvas);
      band.canvas->FlushLines();
    } catch (...) {
      band.error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      --running_;
      if (running_ == 0 && next_ >= Count()) done_.notify_all();
    }
  }
}

void TBandDrawing::Run(const std::function<void(int, TDefRealCanvas&)>& Job) {
  StartHelpers();
  for (TBand& band : bands_) band.error = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    job_ = &Job;
    next_ = 0;
    running_ = 0;
    ++round_;
  }
  wake_.notify_all();
  TakeBands();
  {
    std::unique_lock<std::mutex> guard(lock_);
    done_.wait(guard, [&] { return running_ == 0 && next_ >= Count(); });
    // A helper woken late finds no job and no band.
    job_ = nullptr;
  }
  for (TBand& band : bands_)
    if (band.error) std::rethrow_exception(band.error);
}
