// What an outside program prints, for tests that read the project's files
// back with independent tools (the PDF tools, the DXF readers). Test
// machinery; one thread.
#pragma once

#include <cstdio>
#include <string>

namespace testcmd {

// What a shell command printed on its standard output (its wait status in
// rc, -1 when it could not be started).
inline std::string Run(const std::string& command, int* rc = nullptr) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (rc != nullptr) *rc = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (rc != nullptr) *rc = status;
  return out;
}

// A path quoted for the shell (paths of the tests hold no quote).
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace testcmd
