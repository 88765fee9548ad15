// The numbering libraries of the save window's tests: one source built as
// one shared object per variant (NUMBERING_<variant> defined).
//
//   steps    asks for the lookups 1, 2, 3 and 4, then answers 7 (no lookup),
//            then 0 with the number "<typed>-<Found of each call>";
//   refuses  answers -1 at once;
//   endless  answers 3 for ever;
//   noentry  exports InitInterface only.
//
// When TOLVIKA_TEST_NUMBERING_LOG names a file, each call appends a line:
// "init <start>" and "fix <number>|<answer>|<found>|<step>".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Log(const std::string& Line) {
  const char* path = std::getenv("TOLVIKA_TEST_NUMBERING_LOG");
  if (path == nullptr) return;
  if (std::FILE* f = std::fopen(path, "ab")) {
    std::fprintf(f, "%s\n", Line.c_str());
    std::fclose(f);
  }
}

#if defined(NUMBERING_steps)
std::string typed;
std::string founds;
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) void InitInterface(const char* Start) {
  Log(std::string("init ") + Start);
}

#if !defined(NUMBERING_noentry)
extern "C" __attribute__((visibility("default"))) std::int32_t FixNumber(char* Number, const char* Answer,
                                                                       std::int32_t Found, std::int32_t Step) {
#if !defined(NUMBERING_endless)
  Log(std::string("fix ") + Number + "|" + Answer + "|" + std::to_string(Found) + "|" + std::to_string(Step));
#endif
#if defined(NUMBERING_steps)
  static const std::int32_t kAnswers[] = {1, 2, 3, 4, 7, 0};
  if (Step == 0) {
    typed = Number;
    founds.clear();
  }
  founds += std::to_string(Found);
  const std::int32_t result = kAnswers[Step < 5 ? Step : 5];
  if (result == 0) std::snprintf(Number, 1025, "%s-%s", typed.c_str(), founds.c_str());
  return result;
#elif defined(NUMBERING_refuses)
  (void)Number, (void)Answer, (void)Found, (void)Step;
  return -1;
#else
  (void)Number, (void)Answer, (void)Found, (void)Step;
  return 3;
#endif
}
#endif
