#include "parcels/text_exchange/importlocks.h"

#include "cadbase/database.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/operats/operatservice.h"

bool TImportLocks::Take(std::int32_t& Error) {
  Error = 0;
  if (base_.LockManager) {
    if (!base_.LockManager->EnterGuard()) {
      Error = base_.LockManager->Error() != 0 ? base_.LockManager->Error() : kLockErrFile;
      return false;
    }
    guard_ = true;
  }
  base_.LockFiles(true);
  files_ = true;
  if (documents_ != nullptr) {
    // A document base this workstation may only read is searched only (a
    // document it lacks cannot be added): a read sequence.
    docsWrite_ = !documents_->ReadOnly;
    documents_->LockFiles(docsWrite_);
    docs_ = true;
  }
  return true;
}

bool TImportLocks::Release() {
  bool ok = true;
  if (docs_) {
    docs_ = false;
    ok = documents_->UnlockFiles(docsWrite_) && ok;
  }
  if (files_) {
    files_ = false;
    ok = base_.UnlockFiles(true) && ok;
  }
  if (guard_) {
    guard_ = false;
    ok = base_.LockManager->LeaveGuard() && ok;
  }
  return ok;
}
