// The documentation-centre library "halmera.so": an optional shared object
// of the outside documentation-centre program, taken only from the
// program's plug-in folder by its full path (never searched for along the
// library path). It can show a survey document (pokaz_oper) or a survey
// job's KERG number (pokaz_kerg), and say whether the centre knows one
// (sprawdz_oper, sprawdz_kerg). Its entry points use the C calling
// convention; texts cross them as a length byte followed by at most 255
// code page 1250 characters (256 bytes), the designation of a document as
// its stored field (a length byte and at most 25 characters):
//   void    pokaz_oper(const unsigned char* Dir, int32_t Kind, const unsigned char* Designation);
//   int32_t sprawdz_oper(const unsigned char* Dir, int32_t Kind, const unsigned char* Designation);
//   void    pokaz_kerg(const unsigned char* Dir, const unsigned char* Sek, int16_t Nr, int16_t Year, int16_t Lp);
//   int32_t sprawdz_kerg(const unsigned char* Dir, const unsigned char* Sek, int16_t Nr, int16_t Year, int16_t Lp);
// A non-zero answer of a check means "known". Dir is the interface-data
// directory of the base. A library lacking an entry point is used for the
// others; the callers treat a missing one as the program's missing library.
//
// GUI thread only. A THalmeraLibrary owns its loaded library and unloads it
// when destroyed; the windows that load one keep it for their lifetime.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class TSharedLibrary;
}

// The file name of the library in the plug-in folder.
inline constexpr char kHalmeraFileName[] = "halmera.so";

class THalmeraLibrary {
 public:
  // The library "halmera.so" of Folder (the plug-in folder when empty);
  // null when there is none or it does not load.
  static std::unique_ptr<THalmeraLibrary> Load(const std::string& Folder = {});
  ~THalmeraLibrary();
  THalmeraLibrary(const THalmeraLibrary&) = delete;
  THalmeraLibrary& operator=(const THalmeraLibrary&) = delete;

  // Whether the library exports the entry point.
  bool HasShowOperat() const { return showOperat_ != nullptr; }
  bool HasCheckOperat() const { return checkOperat_ != nullptr; }
  bool HasShowKerg() const { return showKerg_ != nullptr; }
  bool HasCheckKerg() const { return checkKerg_ != nullptr; }

  // The calls; texts in UTF-8 (cut to their room). Without the entry
  // point a show does nothing and a check answers false.
  void ShowOperat(const std::string& Dir, int Kind, const std::string& Designation) const;
  bool CheckOperat(const std::string& Dir, int Kind, const std::string& Designation) const;
  void ShowKerg(const std::string& Dir, const std::string& Sek, int Nr, int Year, int Lp) const;
  bool CheckKerg(const std::string& Dir, const std::string& Sek, int Nr, int Year, int Lp) const;

 private:
  using TOperFn = void(const unsigned char*, std::int32_t, const unsigned char*);
  using TOperCheckFn = std::int32_t(const unsigned char*, std::int32_t, const unsigned char*);
  using TKergFn = void(const unsigned char*, const unsigned char*, std::int16_t, std::int16_t, std::int16_t);
  using TKergCheckFn = std::int32_t(const unsigned char*, const unsigned char*, std::int16_t, std::int16_t,
                                    std::int16_t);

  explicit THalmeraLibrary(std::unique_ptr<platform::TSharedLibrary> Library);

  std::unique_ptr<platform::TSharedLibrary> library_;
  TOperFn* showOperat_ = nullptr;
  TOperCheckFn* checkOperat_ = nullptr;
  TKergFn* showKerg_ = nullptr;
  TKergCheckFn* checkKerg_ = nullptr;
};
