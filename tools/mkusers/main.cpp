// mkusers FILE USER...: writes a users file holding the users given, each as
// LOGIN:PASSWORD[:ID[:RIGHTS[:ACCOUNT[:ACCOUNTPASSWORD]]]] (ID 1, 2, ... in
// order when left out or empty; RIGHTS a mask in decimal or 0x hexadecimal,
// every right when left out or empty; ACCOUNT the bound local account and
// ACCOUNTPASSWORD its password, stored sealed with the user's PASSWORD; a
// password holds no colon), so that
// tests and the X check can start the program with logon. Texts are taken
// as UTF-8. Exit code 0 when the file was written, 1 when a user was
// refused or the file could not be written (the reason on standard error),
// 2 for wrong use.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "foundation/users/users.h"

namespace {

// The fields of one LOGIN:PASSWORD[:ID[:RIGHTS]] argument.
std::vector<std::string> Fields(const std::string& Arg) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type colon = Arg.find(':', start);
    fields.push_back(Arg.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) return fields;
    start = colon + 1;
  }
}

// A whole number in decimal or 0x hexadecimal up to Max; false otherwise.
bool Number(const std::string& Text, unsigned long long Max, unsigned long long& Value) {
  if (Text.empty() || Text.find_first_not_of("0123456789abcdefABCDEFxX") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const bool hex = Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
  Value = std::strtoull(Text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  return errno == 0 && end != nullptr && *end == '\0' && Value <= Max;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "użycie: mkusers PLIK NAZWA:HASŁO[:NUMER[:PRAWA[:KONTO[:HASŁO_KONTA]]]]...\n");
    return 2;
  }
  TUsersFileEditor editor;
  editor.New();
  try {
    for (int i = 2; i < argc; ++i) {
      const std::vector<std::string> f = Fields(argv[i]);
      if (f.size() < 2 || f.size() > 6 || f[0].empty()) {
        std::fprintf(stderr, "mkusers: zły opis użytkownika: %s\n", argv[i]);
        return 2;
      }
      unsigned long long id = static_cast<unsigned long long>(i - 1);
      unsigned long long rights = 0xFFFFFFFFull;
      if ((f.size() > 2 && !f[2].empty() && !Number(f[2], 0xFFFF, id)) ||
          (f.size() > 3 && !f[3].empty() && !Number(f[3], 0xFFFFFFFFull, rights))) {
        std::fprintf(stderr, "mkusers: zły numer lub maska praw: %s\n", argv[i]);
        return 2;
      }
      const auto no = static_cast<std::uint16_t>(id);
      editor.AddUser(no, f[0], f[0]);
      editor.SetPassword(no, f[1]);
      editor.SetRights(no, static_cast<std::uint32_t>(rights));
      if (f.size() > 4) editor.SetAccount(no, f[4]);
      if (f.size() > 5) editor.SetAccountPassword(no, f[1], f[5]);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mkusers: %s\n", error.what());
    return 1;
  }
  const int result = editor.Save(argv[1]);
  if (result != kUsersOk) {
    std::fprintf(stderr, "mkusers: %s: %s\n", argv[1], UsersFileErrorText(result).c_str());
    return 1;
  }
  std::printf("mkusers: użytkowników: %zu w %s\n", editor.Users().size(), argv[1]);
  return 0;
}
