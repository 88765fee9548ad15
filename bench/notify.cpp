// The notifications of an undo of a 10,000-object block: 10,000 posts of
// code 4 (undo state) and then 10,000 of code 3 (layer contents) to the main
// frame, with a document of 200 layers whose answers walk its layers; timed
// from the first post until the queue is empty. Target: under 20 ms.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/benchmain.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "shell/frame/mainformimp.h"

namespace {

// A document whose every answer looks at each of its layers, as a real
// one's layer walk would.
struct TLayeredDocument : TFrameDocumentI {
  std::vector<std::uint32_t> Layers = std::vector<std::uint32_t>(200, 0);
  bool HasLayers() override { return !Layers.empty(); }
  std::uint32_t ActiveWarstwyQuery() override {
    std::uint32_t mask = 0;
    for (std::uint32_t flags : Layers) mask |= flags;
    return mask | 3;
  }
};

class TBenchFrame : public TMainFormImp {
public:
  TFrameDocumentI* ActiveDocument() const override { return document; }
  int DocumentCount() const override { return 1; }
  TFrameDocumentI* document = nullptr;
};

void BM_UndoOfALargeBlock(benchmark::State& state) {
  platform::EnsureApplication();
  auto frame = platform::MakeForm<TBenchFrame>();
  TLayeredDocument document;
  frame->document = &document;
  frame->HasRight = [](std::uint16_t, std::uint32_t) { return true; };
  const platform::HWND wnd = frame->Handle();
  std::uint64_t refreshes = 0;
  for (auto _ : state) {
    const std::uint64_t before = frame->RefreshCount();
    for (int i = 0; i < 10000; ++i) platform::PostMessage(wnd, kMsgRefreshTools, kRefreshUndo);
    for (int i = 0; i < 10000; ++i) platform::PostMessage(wnd, kMsgRefreshTools, kRefreshContents);
    while (platform::PumpPostedMessages() > 0) {
    }
    refreshes = frame->RefreshCount() - before;
  }
  state.counters["refreshes"] = static_cast<double>(refreshes);
}
BENCHMARK(BM_UndoOfALargeBlock)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchmain::RunBenchmarks(argc, argv); }
