// The test plug-ins of the plug-in folder tests: one source built as one
// shared object per variant (PLUGIN_<variant> defined), each exporting the
// entry points its variant names. Texts are code page 1250 bytes.
//
// When TOLVIKA_TEST_PLUGIN_LOG names a file, the library appends a line to it
// when it is loaded ("load <variant>"), unloaded ("unload <variant>") and
// when an entry point is called ("open <variant> <base>", "action <variant>
// <id>|<directory>|<count>|<item>|..."), so that a test sees what ran.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#if defined(PLUGIN_query1)
const char kVariant[] = "query1";
const char kName[] = "Dzia\xB3ki z ewidencji";  // "Działki z ewidencji"
const std::int32_t kClass = 1, kKind = 1;
#define HAS_INFO 1
#define HAS_QUERY 1
#elif defined(PLUGIN_other2)
const char kVariant[] = "other2";
const char kName[] = "Inny interfejs";
const std::int32_t kClass = 2, kKind = 2;
#define HAS_INFO 1
#define HAS_QUERY 1
#elif defined(PLUGIN_noaction)
const char kVariant[] = "noaction";
const char kName[] = "Bez akcji";
const std::int32_t kClass = 1, kKind = 1;
#define HAS_INFO 1
#define HAS_OPEN_ONLY 1
#elif defined(PLUGIN_noinfo)
const char kVariant[] = "noinfo";
#define HAS_QUERY 1
#elif defined(PLUGIN_filter)
const char kVariant[] = "filter";
const char kName[] = "Filtr i interfejs";
const std::int32_t kClass = 1, kKind = 1;
#define HAS_INFO 1
#define HAS_QUERY 1
#define HAS_FILTER 1
#elif defined(PLUGIN_same1)
const char kVariant[] = "same1";
const char kName[] = "Wsp\xF3lna nazwa";  // "Wspólna nazwa"
const std::int32_t kClass = 1, kKind = 1;
#define HAS_INFO 1
#define HAS_QUERY 1
#elif defined(PLUGIN_same2)
const char kVariant[] = "same2";
const char kName[] = "Wsp\xF3lna nazwa";
const std::int32_t kClass = 1, kKind = 2;
#define HAS_INFO 1
#define HAS_QUERY 1
#elif defined(PLUGIN_longname)
// A name filling the whole buffer without a zero byte.
const char kVariant[] = "longname";
const std::int32_t kClass = 1, kKind = 3;
#define HAS_INFO 1
#define HAS_QUERY 1
#define LONG_NAME 1
#elif defined(PLUGIN_objiface)
const char kVariant[] = "objiface";
const char kName[] = "Obiekty";
const std::int32_t kClass = 1, kKind = 5;
#define HAS_OBJ 1
#elif defined(PLUGIN_objnoaction)
// An object-interface library lacking ObjInterfAction.
const char kVariant[] = "objnoaction";
const char kName[] = "Obiekty bez akcji";
const std::int32_t kClass = 1, kKind = 5;
#define HAS_OBJ 1
#define NO_OBJ_ACTION 1
#else
#error "no PLUGIN_<variant> defined"
#endif

void Log(const char* text, const char* more = "") {
  const char* path = std::getenv("TOLVIKA_TEST_PLUGIN_LOG");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* f = std::fopen(path, "ab")) {
    std::fprintf(f, "%s %s%s\n", text, kVariant, more);
    std::fclose(f);
  }
}

struct LoadMark {
  LoadMark() { Log("load"); }
  ~LoadMark() { Log("unload"); }
} gLoadMark;

#if defined(HAS_INFO) || defined(HAS_OBJ)
// Answers of the info entry point; a later call answers the kind plus 10,
// so that a test sees a refresh.
std::int32_t gInfoCalls = 0;

void Info(char* Name, std::int32_t* InterfaceClass, std::int32_t* ItemKind) {
#if defined(LONG_NAME)
  std::memset(Name, 'n', 1025);
#else
  std::strcpy(Name, kName);
#endif
  *InterfaceClass = kClass;
  *ItemKind = kKind + (gInfoCalls++ > 0 ? 10 : 0);
}
#endif

}  // namespace

extern "C" {

#if defined(HAS_INFO)
void GetInterfInfo(char* Name, std::int32_t* InterfaceClass, std::int32_t* ItemKind) {
  Info(Name, InterfaceClass, ItemKind);
}
#endif

#if defined(HAS_QUERY) || defined(HAS_OPEN_ONLY)
// Logs the base name. Refuses the base "odmowa", and any base while
// TOLVIKA_TEST_PLUGIN_REFUSE is set; answers the text of
// TOLVIKA_TEST_PLUGIN_FILTER when it is set; for the base "pe\xB3ny" fills
// all 1025 bytes without a zero; otherwise answers the filter
// "x\Warstwa ż\7" with the base name after a blank.
std::int32_t OpenInterf(const char* DatabaseName, char* Buffer) {
  char line[1100];
  std::snprintf(line, sizeof line, " %s", DatabaseName);
  Log("open", line);
  if (std::strcmp(DatabaseName, "odmowa") == 0) return 0;
  if (const char* refuse = std::getenv("TOLVIKA_TEST_PLUGIN_REFUSE"); refuse != nullptr && *refuse != '\0') return 0;
  if (const char* filter = std::getenv("TOLVIKA_TEST_PLUGIN_FILTER")) {
    std::snprintf(Buffer, 1025, "%s", filter);
    return 1;
  }
  if (std::strcmp(DatabaseName, "pe\xB3ny") == 0) {
    std::memset(Buffer, 'f', 1025);
    return 1;
  }
  std::snprintf(Buffer, 1025, "x\\Warstwa \xBF\\7 %s", DatabaseName);
  return 1;
}
#endif

#if defined(HAS_QUERY)
// Logs its arguments, then writes into every item (the copies are its own).
void InterfAction(const char* DatabaseId, const char* DataDirectory, std::int32_t Count, char** Items) {
  char line[4096];
  int n = std::snprintf(line, sizeof line, " %s|%s|%d", DatabaseId, DataDirectory, Count);
  for (std::int32_t i = 0; i < Count && n > 0 && n < static_cast<int>(sizeof line); ++i)
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "|%s", Items[i]);
  if (Items[Count] != nullptr) Log("action", " unterminated");
  Log("action", line);
  for (std::int32_t i = 0; i < Count; ++i)
    if (Items[i][0] != '\0') Items[i][0] = '#';
}
#endif

#if defined(HAS_FILTER)
void GetFilterInfo(char* Description, std::int32_t* Kind, std::int32_t* FieldMask) {
  Log("filterinfo");
  std::strcpy(Description, "Filtr");
  *Kind = 0x400;
  *FieldMask = 0;
}
#endif

#if defined(HAS_OBJ)
void ObjGetInterfInfo(char* Name, std::int32_t* InterfaceClass, std::int32_t* ItemKind) {
  Info(Name, InterfaceClass, ItemKind);
}

// Logs its arguments; refuses the base "odmowa", and any base while
// TOLVIKA_TEST_PLUGIN_REFUSE is set.
std::int32_t ObjOpenInterf(const char* DatabaseName, const char* Text, const char* Directory) {
  char line[1024];
  std::snprintf(line, sizeof line, " %s|%s|%s", DatabaseName, Text, Directory);
  Log("objopen", line);
  if (const char* refuse = std::getenv("TOLVIKA_TEST_PLUGIN_REFUSE"); refuse != nullptr && *refuse != '\0') return 0;
  return std::strcmp(DatabaseName, "odmowa") != 0;
}

#if !defined(NO_OBJ_ACTION)
void ObjInterfAction(const char* Record, std::int32_t ItemKind, std::int32_t Reserved, void* Work) {
  char line[1024];
  std::snprintf(line, sizeof line, " %s|%d|%d", Record, ItemKind, Reserved);
  Log("objaction", line);
  if (Work != nullptr) ++*static_cast<std::int32_t*>(Work);
}
#endif

void ObjActionFinished() { Log("objfinished"); }
#endif

}  // extern "C"
