// The record lines that reach the local endpoint (platform/gui/desktop/localendpoint.h),
// the interface program's announcement read from them
// (interfaces/processes.h) and the query record an interface program reads
// (interfaces/protocol.h): a line read is written back to the same record,
// its values are never empty and carry no control character, an
// announcement names an absolute endpoint and a positive process number, and
// a query record written back reads the same.
//
// Input: the line.
#include <cstdint>
#include <string>

#include "fuzz_common.h"
#include "platform/gui/desktop/localendpoint.h"
#include "interfaces/processes.h"
#include "interfaces/protocol.h"

namespace {

bool HasControl(const std::string& Text) {
  for (char c : Text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  platform::TEndpointRecord record;
  if (platform::ParseEndpointRecord(line, record)) {
    fuzz::Check(!record.First.empty() && !record.Second.empty(), "an empty value");
    fuzz::Check(!HasControl(record.First) && !HasControl(record.Second), "a control character in a value");
    fuzz::Check(record.Second.find(' ') == std::string::npos, "a blank in the second value");
    platform::TEndpointRecord again;
    fuzz::Check(platform::ParseEndpointRecord(platform::FormatEndpointRecord(record), again),
                "a record written back is not read");
    fuzz::Check(again.Message == record.Message && again.First == record.First && again.Second == record.Second,
                "a record written back reads differently");
  }
  std::string endpoint;
  std::int64_t pid = 0;
  if (ParseInterfaceStarted(line, endpoint, pid)) {
    fuzz::Check(!endpoint.empty() && endpoint.front() == '/', "an endpoint that is not absolute");
    fuzz::Check(pid >= 1 && pid <= 2147483647, "a process number out of range");
  }
  std::string query;
  if (ParseQueryRecord(line, endpoint, query)) {
    fuzz::Check(!endpoint.empty() && !query.empty() && endpoint.find(' ') == std::string::npos,
                "a query record with an empty value or a blank in its endpoint");
    std::string endpointAgain, queryAgain;
    fuzz::Check(ParseQueryRecord(QueryRecord(endpoint, query), endpointAgain, queryAgain) &&
                    endpointAgain == endpoint && queryAgain == query,
                "a query record written back reads differently");
  }
  return 0;
}
