// The locks the point and parcel imports hold from the start of their check
// to the end of their writing: the lock manager's guard, then the base's
// write transaction over its four files, then (documents imported, document
// base open) the survey documents' write sequence, or a read sequence for a
// document base this workstation may only read. The documents come last, as
// everywhere the guard comes first and the base's transaction second: a
// workstation that holds the documents never waits for the guard.
//
// Each is released once, in reverse order, by Release or by the destructor
// (after an exception), and every release's result is kept: the end of the
// write transaction writes what it kept back, so its failure is the
// import's too.
//
// GUI thread only, as the base. The base and the document service are the
// caller's and must outlive the object.
#pragma once

#include <cstdint>

class TDataBase;
class TOperatService;

class TImportLocks {
 public:
  // Documents: null when no survey documents are imported.
  TImportLocks(TDataBase& Base, TOperatService* Documents) : base_(Base), documents_(Documents) {}
  ~TImportLocks() { Release(); }
  TImportLocks(const TImportLocks&) = delete;
  TImportLocks& operator=(const TImportLocks&) = delete;

  // Takes the three in order; false (Error the lock manager's code) when
  // the guard cannot be taken, nothing held then.
  bool Take(std::int32_t& Error);
  bool Held() const { return guard_ || files_ || docs_; }
  // Releases what is held; false when any release reported a failure.
  // Later calls answer true.
  bool Release();

 private:
  TDataBase& base_;
  TOperatService* documents_;
  bool guard_ = false;
  bool files_ = false;
  bool docs_ = false;
  bool docsWrite_ = true;
};
