// Fakes for the tests of the point and parcel exports: a sink that records
// the messages and the progress window, and the example set's base with its
// active records (also for the parcel import's round trip).
// Single-threaded, like the tests; each object owns what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/example_set_copy.h"
#include "common/scratch_folder.h"
#include "mkexamples/exampleset.h"
#include "parcels/text_exchange/pointexport.h"
#include "platform/gui/app/application.h"

namespace export_fakes {

// Text right-aligned in Width (code-page bytes).
inline std::string Pad(const std::string& Text, std::size_t Width) {
  return Text.size() >= Width ? Text : std::string(Width - Text.size(), ' ') + Text;
}

struct TShownMessage {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
};

// Records what the export shows; the progress window's life as "show
// <caption> <max>", "pos <n>", "hide".
class TRecordingUi : public TExportUi {
 public:
  void Message(const std::string& Text, const std::string& Caption, unsigned Flags) override {
    Messages.push_back({Text, Caption, Flags});
  }
  void ProgressShow(const std::string& Caption, std::int32_t Maximum) override {
    Progress.push_back("show " + Caption + " " + std::to_string(Maximum));
  }
  void ProgressPosition(std::int32_t Position) override { Progress.push_back("pos " + std::to_string(Position)); }
  void ProgressHide() override { Progress.push_back("hide"); }

  std::vector<TShownMessage> Messages;
  std::vector<std::string> Progress;
};

// The example set built in a scratch folder, its parcels base and its
// survey-document base opened (the test checks Base->Error and
// Operats.Opened).
struct TExampleBase {
  TExampleBase() {
    platform::EnsureApplication();
    CopyExampleSet(Set.Path());
    Base = std::make_unique<TDataBase>(Set / "dzialki", 7, true, true, false, kDefaultLotNumberFormat,
                                       kDefaultPointNumberFormat);
    Operats.Open(Set / "operaty");
  }
  ScratchFolder Set;
  std::unique_ptr<TDataBase> Base;
  TOperatService Operats;
};

// The active records Read (record number, record) gives from record 1 on
// until it fails, with their record numbers, in record order.
template <class TRecord, class TRead>
void ActiveRecords(TRead Read, std::vector<std::int32_t>& RecNos, std::vector<TRecord>& Stored) {
  TRecord r;
  for (std::int32_t recNo = 1; recNo < 100000 && Read(recNo, r); ++recNo) {
    if (r.Archive != RecordActive) continue;
    RecNos.push_back(recNo);
    Stored.push_back(r);
  }
}

inline void ActiveLots(TLotsService& Lots, std::vector<std::int32_t>& RecNos, std::vector<TLotRecord>& Stored) {
  ActiveRecords([&Lots](std::int32_t RecNo, TLotRecord& L) { return Lots.ReadLot(RecNo, L); }, RecNos, Stored);
}

inline void ActivePoints(TPointsService& Points, std::vector<std::int32_t>& RecNos,
                         std::vector<TPointRecord>& Stored) {
  ActiveRecords([&Points](std::int32_t RecNo, TPointRecord& P) { return Points.ReadPoint(RecNo, P); }, RecNos,
                Stored);
}

}  // namespace export_fakes
