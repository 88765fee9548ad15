// A fake interface program for the tests of the editor's side: started like
// any interface program (query file, database identifier, the environment),
// built only on the library of interface programs (interfkit.h). What it
// does comes from the environment the editor passes on:
//
//   FAKEINTERF_MODE      "answer" (default): read the query, write the
//                        answer, exit 0;
//                        "resident": announce itself (1104), answer the start
//                        query and report 1106, then answer every 1105 on its
//                        endpoint with 1106 to the run window it names; exit
//                        0 on 1107 (or after a minute without records);
//                        "silent": never answer, sleep until killed (a
//                        minute at most);
//                        "noreport": announce itself, write the answer, exit
//                        0 without 1106;
//                        "exit3": write the answer, exit 3;
//                        "select": a selection window's answer: line 1 "0",
//                        line 2 the path of a list file made beside the
//                        answer file, holding the query's item lines (or
//                        FAKEINTERF_SELECT_LIST's);
//                        "frame": a frame program's answer: line 1 the
//                        query's first line (its token), line 2
//                        FAKEINTERF_TEMPLATE (empty when unset);
//                        "framewrong": the same with the token plus one
//                        (65535 gives 0);
//                        "search": a search interface's answer: the bytes
//                        of the file FAKEINTERF_SEARCH_ANSWER as they are;
//                        "numbering": a numbering program's answer: those
//                        bytes written over the query file itself.
//   FAKEINTERF_LOG       a file that gets one line per event, flushed at
//                        once: "start <pid> <query path> <database id or ->",
//                        "query <path>" for each 1105, "1107", "1108".
//   FAKEINTERF_DELAY_MS  a wait before writing each answer.
//   FAKEINTERF_TEMPLATE  the template path a frame program answers (UTF-8).
//   FAKEINTERF_SELECT_LIST  the lines of the list file of mode "select",
//                        separated by "|", in place of the query's item lines
//                        (a selection window's query has none).
//   FAKEINTERF_SEARCH_ANSWER  the prepared answer of mode "search".
//   FAKEINTERF_QUERY_COPY  a file that gets the query's bytes as read, before
//                        the answer is written (the editor deletes the query
//                        once answered).
//   FAKEINTERF_ANSWER_COPY  a file that gets a copy of each answer written
//                        (the editor deletes the answer once read).
//
// The answer of the other modes (code page 1250, CR LF): "0 0 40 10", "**",
// "1 Odpowiedz", the query's item lines (after its "**" line, up to another
// "**" line), "**".
// An answer path "nul" writes nothing.
//
// Exit status: 0 done, 3 in mode "exit3", 1 a query that cannot be read or
// an answer that cannot be written, 2 a wrong start.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "interfkit.h"

namespace {

constexpr int kSendMs = 2000;
constexpr int kIdleMs = 60000;
constexpr std::size_t kMaxQueryBytes = 1 << 20;

std::string Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value == nullptr ? std::string() : std::string(value);
}

void Log(const std::string& Line) {
  const std::string path = Env("FAKEINTERF_LOG");
  if (path.empty()) return;
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", Line.c_str());
  std::fclose(file);
}

void SleepMs(long Ms) {
  timespec pause{Ms / 1000, (Ms % 1000) * 1000000L};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

bool ReadFile(const std::string& Path, std::string& Out) {
  std::FILE* file = std::fopen(Path.c_str(), "rb");
  if (file == nullptr) return false;
  Out.clear();
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0 && Out.size() < kMaxQueryBytes) Out.append(chunk, n);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool WriteFile(const std::string& Path, const std::string& Bytes) {
  std::FILE* file = std::fopen(Path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(Bytes.data(), 1, Bytes.size(), file) == Bytes.size();
  return std::fclose(file) == 0 && written;
}

// The item lines of a query: after its first "**" line from line 3 on, up
// to the next "**" line or the end.
std::vector<std::string> ItemLines(const std::string& Query) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < Query.size()) {
    std::size_t end = Query.find('\n', start);
    if (end == std::string::npos) end = Query.size();
    std::string line = Query.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  std::vector<std::string> items;
  bool inItems = false;
  for (std::size_t i = 2; i < lines.size(); i++) {
    const bool mark = lines[i].compare(0, 2, "**") == 0;
    if (inItems && mark) break;
    if (inItems) items.push_back(lines[i]);
    if (mark) inItems = true;
  }
  return items;
}

// Answers the query at QueryPath as Mode says. False when the query cannot
// be read or the answer cannot be written.
bool Answer(const std::string& QueryPath, const std::string& Mode) {
  char answerPath[IFK_MAX_LINE * 3 + 1];
  if (ifk_answer_path(QueryPath.c_str(), answerPath, sizeof answerPath) != IFK_OK) {
    std::fprintf(stderr, "fakeinterf: no answer path in %s\n", QueryPath.c_str());
    return false;
  }
  std::string query;
  if (!ReadFile(QueryPath, query)) {
    std::fprintf(stderr, "fakeinterf: cannot read %s\n", QueryPath.c_str());
    return false;
  }
  const std::string copy = Env("FAKEINTERF_QUERY_COPY");
  if (!copy.empty() && !WriteFile(copy, query)) {
    std::fprintf(stderr, "fakeinterf: cannot write %s\n", copy.c_str());
    return false;
  }
  const std::string delay = Env("FAKEINTERF_DELAY_MS");
  if (!delay.empty()) SleepMs(std::strtol(delay.c_str(), nullptr, 10));
  if (std::strcmp(answerPath, "nul") == 0) return true;
  const std::vector<std::string> items = ItemLines(query);
  std::string answer;
  if (Mode == "frame" || Mode == "framewrong") {
    const std::string first = query.substr(0, query.find_first_of("\r\n"));
    long token = std::strtol(first.c_str(), nullptr, 10);
    if (Mode == "framewrong") token = (token + 1) % 65536;
    const std::string name = Env("FAKEINTERF_TEMPLATE");
    char nameCp[IFK_MAX_LINE + 1];
    if (ifk_utf8_to_cp1250(name.data(), name.size(), nameCp, sizeof nameCp) != IFK_OK) {
      std::fprintf(stderr, "fakeinterf: cannot convert %s\n", name.c_str());
      return false;
    }
    answer = std::to_string(token) + "\r\n" + nameCp + "\r\n";
  } else if (Mode == "search" || Mode == "numbering") {
    const std::string prepared = Env("FAKEINTERF_SEARCH_ANSWER");
    if (!ReadFile(prepared, answer)) {
      std::fprintf(stderr, "fakeinterf: cannot read %s\n", prepared.c_str());
      return false;
    }
  } else if (Mode == "select") {
    const std::string listPath = std::string(answerPath) + ".lst";
    std::string list;
    const std::string given = Env("FAKEINTERF_SELECT_LIST");
    if (!given.empty()) {
      std::size_t start = 0;
      for (std::size_t bar; (bar = given.find('|', start)) != std::string::npos; start = bar + 1)
        list += given.substr(start, bar - start) + "\r\n";
      list += given.substr(start) + "\r\n";
    } else {
      for (const std::string& item : items) list += item + "\r\n";
    }
    char listCp[IFK_MAX_LINE + 1];
    if (!WriteFile(listPath, list) ||
        ifk_utf8_to_cp1250(listPath.data(), listPath.size(), listCp, sizeof listCp) != IFK_OK) {
      std::fprintf(stderr, "fakeinterf: cannot write %s\n", listPath.c_str());
      return false;
    }
    answer = "0\r\n" + std::string(listCp) + "\r\n";
  } else {
    answer = "0 0 40 10\r\n**\r\n1 Odpowiedz\r\n";
    for (const std::string& item : items) answer += item + "\r\n";
    answer += "**\r\n";
  }
  const std::string target = Mode == "numbering" ? QueryPath : std::string(answerPath);
  if (!WriteFile(target, answer)) {
    std::fprintf(stderr, "fakeinterf: cannot write %s\n", target.c_str());
    return false;
  }
  const std::string answerCopy = Env("FAKEINTERF_ANSWER_COPY");
  if (!answerCopy.empty() && !WriteFile(answerCopy, answer)) {
    std::fprintf(stderr, "fakeinterf: cannot write %s\n", answerCopy.c_str());
    return false;
  }
  return true;
}

// Announces the program at the start endpoint; false without one.
bool Announce(const ifk_start& Start, ifk_endpoint& Own) {
  if (Start.endpoint == nullptr || ifk_endpoint_open(&Own, "fakeinterf") != IFK_OK) return false;
  return ifk_announce(Start.endpoint, &Own, kSendMs) == IFK_OK;
}

int Resident(const ifk_start& Start) {
  ifk_endpoint own{-1, {}};
  if (!Announce(Start, own)) {
    ifk_endpoint_close(&own);
    return 2;
  }
  if (!Answer(Start.query_path, "resident")) {
    ifk_endpoint_close(&own);
    return 1;
  }
  ifk_report_done(Start.endpoint, kSendMs);
  ifk_record record;
  int status = 0;
  for (;;) {
    const int got = ifk_wait_record(&own, kIdleMs, &record);
    if (got == IFK_ETIMEOUT) break;
    if (got != IFK_OK) continue;  // a malformed line: not for us
    if (record.message == IFK_MSG_CLOSING) {
      Log("1107");
      break;
    }
    if (record.message == IFK_MSG_CONTEXT) {
      Log("1108");
      continue;
    }
    Log(std::string("query ") + record.query_path);
    if (!Answer(record.query_path, "resident")) status = 1;
    ifk_report_done(record.endpoint, kSendMs);
  }
  if (ifk_endpoint_close(&own) != IFK_OK) return 1;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  ifk_start start{};
  const bool started = ifk_read_start(argc, argv, &start) == IFK_OK;
  Log("start " + std::to_string(static_cast<long long>(::getpid())) + " " +
      (started ? start.query_path : "-") + " " +
      (started && start.database_id[0] != '\0' ? start.database_id : "-"));
  if (!started) return 2;
  const std::string mode = Env("FAKEINTERF_MODE").empty() ? "answer" : Env("FAKEINTERF_MODE");
  if (mode == "resident") return Resident(start);
  if (mode == "silent") {
    SleepMs(kIdleMs);
    return 0;
  }
  if (mode == "noreport") {
    ifk_endpoint own{-1, {}};
    const bool announced = Announce(start, own);
    const bool answered = Answer(start.query_path, mode);
    const bool closed = ifk_endpoint_close(&own) == IFK_OK;
    if (!announced) return 2;
    return answered && closed ? 0 : 1;
  }
  if (mode != "answer" && mode != "exit3" && mode != "select" && mode != "frame" && mode != "framewrong" &&
      mode != "search" && mode != "numbering") {
    std::fprintf(stderr, "fakeinterf: unknown mode %s\n", mode.c_str());
    return 2;
  }
  if (!Answer(start.query_path, mode)) return 1;
  return mode == "exit3" ? 3 : 0;
}
