// Descriptors of the outside interfaces: the configured query interfaces
// (section "Interfejsy pytające"), the configured interfaces of the selection
// window, return and search interfaces (section "Interfejsy dla okna wyboru,
// zwrotne i szukające"), and the interface libraries loaded from the plug-in
// folder.
//
// GUI thread only. The main form's lists own the descriptors; a library
// descriptor owns its loaded library and unloads it when destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}
using platform::TIniFile;

// A configured interface for the selection window, a return interface or a
// search interface.
class TInterfaceDescr {
 public:
  // Kind flags.
  static constexpr std::int32_t kSelection = 1;  // "dla okna wyboru"
  static constexpr std::int32_t kReturn = 2;     // "zwrotny"
  static constexpr std::int32_t kSearch = 4;     // "szukający"

  // Every field zero or empty.
  TInterfaceDescr() = default;
  // From the fields of one line of its ini section (missing fields count as
  // empty, numbers that are not numbers take the defaults).
  explicit TInterfaceDescr(const std::vector<std::string>& Fields);
  virtual ~TInterfaceDescr() = default;
  virtual std::unique_ptr<TInterfaceDescr> Clone() const;

  std::int32_t Kind = 0;
  std::string Name;
  std::string Program;
  bool FilterParcelAnswers = false;  // "Filtrowanie odpowiedzi interfejsu zwrotnego dla działek"
  bool ChooseParcelBase = false;     // "Wybór bazy działek przed wywołaniem interfejsu"
};

// A configured query interface (the inherited kind flags are 0 and the two
// inherited flags unused).
class TInterfaceQDescr : public TInterfaceDescr {
 public:
  // The defaults: item kind 1, option 1, wait, "Courier New" at 10 points
  // with character set 238, no layer name, sublayer 0.
  TInterfaceQDescr();
  explicit TInterfaceQDescr(const std::vector<std::string>& Fields);
  std::unique_ptr<TInterfaceDescr> Clone() const override;

  std::int32_t ItemKind = 1;  // 1 parcels, 2 points, 3 texts of layers
  std::int32_t Option = 1;
  bool Wait = true;           // "Interfejs zwraca informacje do Tolviky"
  std::string FontName = "Courier New";
  std::int32_t FontSize = 10;
  std::int32_t FontCharset = 238;
  std::string LayerName;      // item kind 3 only
  std::int32_t SublayerNo = 0;
};

using TInterfaceQList = std::vector<std::unique_ptr<TInterfaceQDescr>>;
using TInterfaceList = std::vector<std::unique_ptr<TInterfaceDescr>>;

// Section names in the profile's "tolvika.ini".
inline constexpr const char* kQueryInterfacesSection = "Interfejsy pytające";
inline constexpr const char* kOtherInterfacesSection =
    "Interfejsy dla okna wyboru, zwrotne i szukające";

// Reads both sections (a key with an empty value is skipped) into the lists,
// replacing what they held.
void ReadInterfaceSections(const TIniFile& Ini, TInterfaceQList& Query, TInterfaceList& Other);
// Rewrites both sections: keys "1" … "N" in list order.
void WriteInterfaceSections(TIniFile& Ini, const TInterfaceQList& Query,
                            const TInterfaceList& Other);
