/*
 * Builds the data the benchmark cases share and removes it at the end. The constructor makes one
 * scratch folder per medium, formats the point file in memory, fills a base in the memory folder,
 * then writes the empty bases and point files and copies the full base to the disk. Each step runs
 * only while `why` is empty, so the first failure is the one kept for the cases to test.
 */
#include "text_exchange/data.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <numeric>

namespace textbench {

namespace {

// Every point in the order of j, then every parcel in the order of i, in
// one write transaction: point j becomes record j + 1, parcel i record i + 1
// (checked after).
std::string Fill(const std::string& Dir, const cadbench::TBaseData& d) {
  auto base = std::make_unique<TDataBase>(Dir, kClient, true, true, false, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  if (base->Error != 0) return "base does not open, error " + std::to_string(base->Error);
  const std::string why =
      benchfill::AddAll(*base, d, PointRecord, LotRecord, [&d](TPointsService& points, TLotsService& lots) {
        // Spot checks: the first two, the middle and the last point. With 500,000 points these are
        // records 1, 2, 250001 and 500000, so a shift anywhere before the end shows up in the last
        // one.
        for (const int j : {0, 1, d.Points / 2, d.Points - 1}) {
          TPointRecord p;
          if (!points.ReadPoint(j + 1, p) || p.Number != d.PointNumbers[static_cast<std::size_t>(j)])
            return "point " + d.PointNumbers[static_cast<std::size_t>(j)] + " is not record " + std::to_string(j + 1);
        }
        for (const int i : {0, d.Lots / 2, d.Lots - 1}) {
          TLotRecord l;
          if (!lots.ReadLot(i + 1, l) || l.Number != d.LotNumbers[static_cast<std::size_t>(i)])
            return "parcel " + d.LotNumbers[static_cast<std::size_t>(i)] + " is not record " + std::to_string(i + 1);
        }
        return std::string();
      });
  if (!why.empty()) return why;
  if (base->LotCount() != d.Lots || base->PointCount() != d.Points)
    return "base holds " + std::to_string(base->LotCount()) + " parcels and " + std::to_string(base->PointCount()) +
           " points";
  // Closed here rather than at scope end, so that an error raised by closing can still be
  // returned, and so that the files are complete before the constructor copies the folder.
  base.reset();
  if (DBErrorCode != 0) return "close failed, error " + std::to_string(DBErrorCode);
  return "";
}

// Indexes 0 .. Keys.size() - 1 in the order of their keys.
std::vector<int> KeyOrder(const std::vector<std::string>& Keys) {
  std::vector<int> order(Keys.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts indexes and leaves Keys untouched: keys "b", "a", "c" give 1, 0, 2. Equal keys would
  // come out in no fixed order.
  std::sort(order.begin(), order.end(), [&Keys](int a, int b) {
    return Keys[static_cast<std::size_t>(a)] < Keys[static_cast<std::size_t>(b)];
  });
  return order;
}

bool WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still turns the result false.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

TExchangeData::TExchangeData() : d(cadbench::BaseData(kLots)) {
  const auto start = std::chrono::steady_clock::now();
  memory.Root = benchfill::MakeScratch("/dev/shm", "tolvika_bench_text_exchange_");
  disk.Root = benchfill::MakeScratch(DiskRoot(), "tolvika_bench_text_exchange_");
  if (memory.Root.empty() || disk.Root.empty()) {
    why = "scratch folders not made";
    return;
  }
  const std::vector<int> pointOrder = KeyOrder(d.PointKeys);
  // Index to record number, relying on the numbering Fill checks: point 0 is record 1.
  for (const int j : pointOrder) pointRecNos.push_back(j + 1);
  for (const int i : KeyOrder(d.LotKeys)) lotRecNos.push_back(i + 1);
  // The point file, in the order an export of every point writes it.
  lines.reserve(pointOrder.size());
  const TPointLineFields fields = ExportedFields();
  for (const int j : pointOrder) {
    std::string line;
    if (!FormatPointLine(PointRecord(d, j), fields, kDecimals, nullptr, line)) {
      why = "point " + d.PointNumbers[static_cast<std::size_t>(j)] + " makes no line";
      return;
    }
    // Grows in step with `lines`, so entry k of `lines`, the k-th line of the file and
    // pointRecNos[k] all mean the same point.
    fileBytes += EncodeExchangeLine(line);
    lines.push_back(std::move(line));
  }
  why = benchfill::MakeEmpty(memory.Dir("base"), kClient);
  if (why.empty()) why = Fill(memory.Dir("base"), d);
  for (const TMediumFolder* f : {&memory, &disk}) {
    if (why.empty()) why = benchfill::MakeEmpty(f->Dir("empty"), kClient);
    if (why.empty() && !WriteFile(f->File("points.txt"), fileBytes)) why = "point file not written";
  }
  if (why.empty()) {
    std::error_code ec;
    // A copy of the closed base keeps its record numbers, so one pointRecNos and one lotRecNos
    // serve both media.
    std::filesystem::copy(memory.Root / "base", disk.Root / "base", std::filesystem::copy_options::recursive, ec);
    if (ec) why = "base not copied to the disk: " + ec.message();
  }
  buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!why.empty()) std::fprintf(stderr, "text exchange data: %s\n", why.c_str());
  else std::fprintf(stderr, "text exchange data built in %.1f s\n", buildSeconds);
}

TExchangeData::~TExchangeData() {
  std::error_code ec;
  // A root is empty when its folder could not be made. The error code overload keeps a failed
  // removal from throwing out of the destructor.
  if (!memory.Root.empty()) std::filesystem::remove_all(memory.Root, ec);
  if (!disk.Root.empty()) std::filesystem::remove_all(disk.Root, ec);
}

}  // namespace textbench
