// Failed writes into the new files of a rewrite of a parcel base (repair,
// archive removal), one run for each write in turn.
#pragma once

#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "platform/files/faultinject.h"

// Runs a rewrite once for every write into its new files ("tlk....tmp" in
// the base folder), the n-th of them failing, from the third on (the first
// two are the headers of the new record files, written before anything is
// read), until a run meets no failed write. Run(Plan) arms Plan where the
// writes are to be counted from and answers the run's result; Failed(Result)
// checks what a run that met the failure left. Answers how many did.
inline std::uint32_t FailEachWriteOfNewFiles(const std::function<bool(const platform::FaultPlan&)>& Run,
                                             const std::function<void(bool)>& Failed) {
  std::uint32_t struck = 0;
  for (std::uint32_t nth = 3;; ++nth) {
    SCOPED_TRACE(nth);
    platform::FaultPlan plan;
    plan.Op = platform::FaultOp::Write;
    plan.PathContains = "tlk";
    plan.Nth = nth;
    const bool result = Run(plan);
    const bool hit = platform::FaultStruck();
    platform::DisarmFault();
    if (!hit) return struck;
    ++struck;
    Failed(result);
  }
}
