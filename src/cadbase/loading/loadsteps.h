// Steps the three files of the loading service share: the check of a record
// number read from a file, the index key of a parcel or point number, the
// read transaction of a loader, the polling of a cancel window and the test
// after an index operation. Internal to the loading service; defined in
// dataservice.cpp.
//
// GUI thread only, as the service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cadbase/database.h"

class TCancel;

// Whether RecNo names a data record of File (1 .. FileLen - 1).
bool LoadRecordInFile(const TDataFile& File, std::int64_t RecNo);

// The index key of a parcel number (FormatNumberField with the base's parcel
// format) or of a point number (FormatNumberFieldEx with its point format);
// false when the text does not fit the format.
bool LoadNumberKey(const TDataBase& Base, bool IsLot, std::string_view Text, std::string& Key);

// After an index operation: an error of the engine (a damaged index) is a
// failed read (10008, unless a code is already set), which ends the walk as
// every load failure does. True when it failed.
bool LoadIndexFailed(std::int32_t& ErrorCode);

// A read transaction of the base for one loader's run: the data files, or
// with Indexes all four files. Released on every path; End reports a failed
// release and, once ended, answers true.
class TLoadReadScope {
public:
  TLoadReadScope(TDataBase& Base, bool Indexes);
  ~TLoadReadScope() { End(); }
  TLoadReadScope(const TLoadReadScope&) = delete;
  TLoadReadScope& operator=(const TLoadReadScope&) = delete;

  bool End();

private:
  TDataBase& base_;
  bool indexes_;
  bool open_ = true;
};

// Polls a cancel window (none: never cancelled) after each record taken: its
// flag every time, the window itself (which raises ECanceled once) every
// kStride records, the first time at once. The window's flag stays set for
// the callers.
class TLoadCancelPoll {
public:
  static constexpr std::int32_t kStride = 64;

  explicit TLoadCancelPoll(TCancel* Cancel) : cancel_(Cancel) {}
  bool Canceled();

private:
  TCancel* cancel_;
  std::int32_t count_ = 0;
};
