// The documentation-centre library of the survey-document tests, loaded as
// "halmera.so" from a folder of its own. It answers from a list: the file
// "halmera.lst" in the directory it is told (the interface-data
// directory), one known document a line as "<kind> <designation>" or one
// known KERG number as "K <prefix> <nr> <year> <lp>" (code page 1250, the
// designation with its blanks). Every call is written as a line to
// "halmera.log" in the same directory ("pokaz_oper 1 ZM 5", "sprawdz_oper
// 2 X", "pokaz_kerg ABC 12 2001 3", ...), so that a test reads what the
// program showed and asked.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string TextOf(const unsigned char* Short) {
  if (Short == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(Short + 1), Short[0]);
}

std::string InDir(const std::string& Dir, const char* Name) {
  std::string path = Dir;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + Name;
}

void Log(const std::string& Dir, const std::string& Line) {
  std::ofstream out(InDir(Dir, "halmera.log"), std::ios::app | std::ios::binary);
  out << Line << '\n';
}

bool Listed(const std::string& Dir, const std::string& Entry) {
  std::ifstream in(InDir(Dir, "halmera.lst"), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == Entry) return true;
  }
  return false;
}

std::string OperEntry(std::int32_t Kind, const unsigned char* Designation) {
  return std::to_string(Kind) + ' ' + TextOf(Designation);
}

std::string KergEntry(const unsigned char* Sek, std::int16_t Nr, std::int16_t Year, std::int16_t Lp) {
  return TextOf(Sek) + ' ' + std::to_string(Nr) + ' ' + std::to_string(Year) + ' ' + std::to_string(Lp);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void pokaz_oper(const unsigned char* Dir, std::int32_t Kind,
                                                       const unsigned char* Designation) {
  Log(TextOf(Dir), "pokaz_oper " + OperEntry(Kind, Designation));
}

__attribute__((visibility("default"))) std::int32_t sprawdz_oper(const unsigned char* Dir, std::int32_t Kind,
                                                                 const unsigned char* Designation) {
  const std::string dir = TextOf(Dir);
  Log(dir, "sprawdz_oper " + OperEntry(Kind, Designation));
  return Listed(dir, OperEntry(Kind, Designation)) ? 1 : 0;
}

__attribute__((visibility("default"))) void pokaz_kerg(const unsigned char* Dir, const unsigned char* Sek,
                                                       std::int16_t Nr, std::int16_t Year, std::int16_t Lp) {
  Log(TextOf(Dir), "pokaz_kerg " + KergEntry(Sek, Nr, Year, Lp));
}

__attribute__((visibility("default"))) std::int32_t sprawdz_kerg(const unsigned char* Dir, const unsigned char* Sek,
                                                                 std::int16_t Nr, std::int16_t Year,
                                                                 std::int16_t Lp) {
  const std::string dir = TextOf(Dir);
  Log(dir, "sprawdz_kerg " + KergEntry(Sek, Nr, Year, Lp));
  return Listed(dir, "K " + KergEntry(Sek, Nr, Year, Lp)) ? 1 : 0;
}

}  // extern "C"
