// What the exporters and importers of the layer exchange show: stop boxes
// and one progress window at a time. The window part (TExchangeWindowUi)
// gives message boxes and the progress window of the controls; the tests
// record the calls.
//
// Threads: GUI thread. The caller owns the object and keeps it alive while
// an exporter or importer that uses it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TProgressWnd;

class TExchangeUi {
 public:
  virtual ~TExchangeUi() = default;
  // A box with the stop icon and an empty caption.
  virtual void Error(const std::string& Text) = 0;
  // The progress window: shown with its caption and maximum, moved, freed.
  // ProgressEnd is called on every path once ProgressStart was, and must
  // not throw.
  virtual void ProgressStart(const std::string& Caption, std::int64_t Maximum) = 0;
  virtual void ProgressPosition(std::int64_t Position) = 0;
  virtual void ProgressEnd() noexcept = 0;
};

// The windows of the program: platform message boxes and TProgressWnd.
class TExchangeWindowUi : public TExchangeUi {
 public:
  TExchangeWindowUi();
  ~TExchangeWindowUi() override;
  void Error(const std::string& Text) override;
  void ProgressStart(const std::string& Caption, std::int64_t Maximum) override;
  void ProgressPosition(std::int64_t Position) override;
  void ProgressEnd() noexcept override;

 private:
  std::unique_ptr<TProgressWnd> progress_;
};
