// Drawing one large sublayer on several threads at once. The view's image is
// cut into horizontal bands; each band has a canvas of its own over its rows
// (platform::TBitmapRows) with the view canvas's mapping, settings and
// drawing parameters, so an object drawn in a band lands where it would
// drawn through the view's canvas, and what falls outside the band's rows is
// cut away. (The toolkit places a few pixels of a line by the lines it draws
// with it, so a lone pixel may fall otherwise.) A band per thread: each scan
// of the objects costs every band a pass over the whole query, so more bands
// than threads would cost more than they balance. A band draws, in list order, the objects
// whose grid cells meet its rows.
//
// Threads: made, used and freed by the one thread that draws on the view's
// canvas (the redraw thread). Run hands the bands to helper threads, started
// at the first Run and joined by the destructor, and draws bands itself until
// none is left; it returns when every band is done. The jobs only read what
// they draw (objects, the mapping, the settings and the libraries); each
// draws on its own band's canvas. The bitmap, the view's canvas and its
// mapping must outlive the object, and the bitmap keeps its size meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "objects/libraries/styledcanvas.h"

namespace platform {
class TBitmap;
class TBitmapRows;
}  // namespace platform

class TBandDrawing {
 public:
  // Threads drawing threads at most (the caller's included), a band each;
  // bands are made only where the image is tall enough to share.
  TBandDrawing(platform::TBitmap& Image, TDefRealCanvas& Main, int Threads);
  ~TBandDrawing();
  TBandDrawing(const TBandDrawing&) = delete;
  TBandDrawing& operator=(const TBandDrawing&) = delete;

  // Pixels beyond a band's rows within which an object still counts as
  // meeting them: the widest pen, the end marks and the dots of short
  // segments reach that far from the figure.
  static constexpr int kMarginPixels = 32;

  // Whether the view's mapping allows bands now: more than one thread, an
  // image of at least two bands, a view that is not turned.
  bool Usable() const;
  int Count() const { return static_cast<int>(bands_.size()); }

  // The fewest objects a sublayer's query must offer for its drawing to be
  // shared: below it one thread draws them sooner than the bands are
  // prepared. Tests lower it to share small scenes.
  int MinObjects() const { return minObjects_; }
  void SetMinObjects(int N) { minObjects_ = N; }

  // Gives every band's canvas the view canvas's drawing parameters and pen
  // colours, then hands it to Prepare (the sublayer's preparation). On the
  // calling thread, before Run.
  void Prepare(const std::function<void(TRealCanvas&)>& Prepare);

  // The world X range (vertical, low to high) band K's rows show, widened by
  // kMarginPixels each way.
  double WorldLow(int K) const { return bands_[static_cast<std::size_t>(K)].low; }
  double WorldHigh(int K) const { return bands_[static_cast<std::size_t>(K)].high; }

  // Job(K, canvas of band K) for every band, on the helpers and the calling
  // thread. The first error a job raised, in band order, is raised here once
  // every band has ended.
  void Run(const std::function<void(int, TDefRealCanvas&)>& Job);

 private:
  struct TBand {
    int top = 0;
    int height = 0;
    double low = 0.0;
    double high = 0.0;
    std::unique_ptr<platform::TBitmapRows> rows;
    std::unique_ptr<TDefRealCanvas> canvas;
    std::exception_ptr error;
  };

  void Layout();
  void StartHelpers();
  void Helper();
  // Draws bands of the running job until none is left to take.
  void TakeBands();

  platform::TBitmap& image_;
  TDefRealCanvas& main_;
  int threads_;
  int minObjects_ = 16384;
  std::vector<TBand> bands_;

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::uint64_t round_ = 0;       // counts the runs; a helper waits for the next
  int next_ = 0;                  // the next band to take in this run
  int running_ = 0;               // bands taken and not ended in this run
  bool quit_ = false;
  const std::function<void(int, TDefRealCanvas&)>* job_ = nullptr;
  std::vector<std::thread> helpers_;
};
