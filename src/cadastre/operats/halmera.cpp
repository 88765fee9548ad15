/*
 * Binds the four optional entry points of a shared library at run time and wraps each in a call
 * that takes UTF-8 text. Load finds and opens the library, the constructor looks the entry points
 * up once, and the calls then test only the stored pointer. Each call builds its length-prefixed
 * texts on its own stack, so the pointers it passes are good only until the library returns.
 */
#include "cadastre/operats/halmera.h"

#include <algorithm>
#include <array>
#include <utility>

#include "interfaces/plugins.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/sharedlib.h"

namespace halmera {
namespace {

// A text as a length byte and at most Room code page 1250 characters, in a
// buffer of 256 bytes (the rest zero).
std::array<unsigned char, 256> ShortText(const std::string& Utf8, std::size_t Room) {
  // Room must not exceed 255: one byte holds the length, and only 255 bytes follow it in the
  // buffer.
  std::array<unsigned char, 256> buffer{};
  std::string text = platform::Utf8ToCp1250(Utf8);
  // Cut after the conversion, where a character is one byte; cutting the UTF-8 text could split a
  // letter. With Room 4, "ABCDE" becomes the length byte 4 and "ABCD".
  if (text.size() > Room) text.resize(Room);
  buffer[0] = static_cast<unsigned char>(text.size());
  std::copy(text.begin(), text.end(), buffer.begin() + 1);
  return buffer;
}

constexpr std::size_t kDirRoom = 255;
constexpr std::size_t kDesignationRoom = 25;
constexpr std::size_t kSekRoom = 4;

}  // namespace
}  // namespace halmera

std::unique_ptr<THalmeraLibrary> THalmeraLibrary::Load(const std::string& Folder) {
  const std::string folder = Folder.empty() ? PluginFolder() : Folder;
  if (folder.empty()) return nullptr;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += kHalmeraFileName;
  if (!platform::FileExists(path)) return nullptr;
  std::unique_ptr<platform::TSharedLibrary> library = platform::TSharedLibrary::Load(path);
  if (!library) return nullptr;
  // The constructor is private and out of reach of std::make_unique, hence the plain new.
  return std::unique_ptr<THalmeraLibrary>(new THalmeraLibrary(std::move(library)));
}

THalmeraLibrary::THalmeraLibrary(std::unique_ptr<platform::TSharedLibrary> Library) : library_(std::move(Library)) {
  // The pointers found here lead into the loaded library, so they hold only as long as library_
  // does.
  showOperat_ = library_->Entry<TOperFn>("pokaz_oper");
  checkOperat_ = library_->Entry<TOperCheckFn>("sprawdz_oper");
  showKerg_ = library_->Entry<TKergFn>("pokaz_kerg");
  checkKerg_ = library_->Entry<TKergCheckFn>("sprawdz_kerg");
}

// Defined here because the header only declares TSharedLibrary, and deleting it needs the full
// type.
THalmeraLibrary::~THalmeraLibrary() = default;

void THalmeraLibrary::ShowOperat(const std::string& Dir, int Kind, const std::string& Designation) const {
  if (showOperat_ == nullptr) return;
  const auto dir = halmera::ShortText(Dir, halmera::kDirRoom);
  const auto base = halmera::ShortText(Designation, halmera::kDesignationRoom);
  showOperat_(dir.data(), Kind, base.data());
}

bool THalmeraLibrary::CheckOperat(const std::string& Dir, int Kind, const std::string& Designation) const {
  if (checkOperat_ == nullptr) return false;
  const auto dir = halmera::ShortText(Dir, halmera::kDirRoom);
  const auto base = halmera::ShortText(Designation, halmera::kDesignationRoom);
  return checkOperat_(dir.data(), Kind, base.data()) != 0;
}

void THalmeraLibrary::ShowKerg(const std::string& Dir, const std::string& Sek, int Nr, int Year, int Lp) const {
  if (showKerg_ == nullptr) return;
  const auto dir = halmera::ShortText(Dir, halmera::kDirRoom);
  const auto sek = halmera::ShortText(Sek, halmera::kSekRoom);
  // The numbers cross as 16-bit signed values, so callers must stay within -32768 to 32767.
  showKerg_(dir.data(), sek.data(), static_cast<std::int16_t>(Nr), static_cast<std::int16_t>(Year),
            static_cast<std::int16_t>(Lp));
}

bool THalmeraLibrary::CheckKerg(const std::string& Dir, const std::string& Sek, int Nr, int Year, int Lp) const {
  if (checkKerg_ == nullptr) return false;
  const auto dir = halmera::ShortText(Dir, halmera::kDirRoom);
  const auto sek = halmera::ShortText(Sek, halmera::kSekRoom);
  return checkKerg_(dir.data(), sek.data(), static_cast<std::int16_t>(Nr), static_cast<std::int16_t>(Year),
                    static_cast<std::int16_t>(Lp)) != 0;
}
