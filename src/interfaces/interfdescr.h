// Descriptors of the outside interfaces: the configured query interfaces
// (section "Interfejsy pytające"), the configured interfaces of the selection
// window, return and search interfaces (section "Interfejsy dla okna wyboru,
// zwrotne i szukające"), with the reader and writer of both sections. The
// interface libraries of the plug-in folder are in interfindescr.h.
//
// GUI thread only. The main form's lists own the descriptors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class TIniFile;
}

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

// A list that owns its descriptors; a copy of the list holds copies of
// them (Clone), so two settings records never share a descriptor.
template <class T>
class TDescrList : public std::vector<std::unique_ptr<T>> {
 public:
  TDescrList() = default;
  TDescrList(TDescrList&&) noexcept = default;
  TDescrList& operator=(TDescrList&&) noexcept = default;
  ~TDescrList() = default;
  TDescrList(const TDescrList& Source) : std::vector<std::unique_ptr<T>>() { CopyFrom(Source); }
  TDescrList& operator=(const TDescrList& Source) {
    if (this != &Source) {
      TDescrList copy(Source);
      *this = std::move(copy);
    }
    return *this;
  }

 private:
  void CopyFrom(const TDescrList& Source) {
    this->reserve(Source.size());
    for (const auto& item : Source) {
      if (item == nullptr) {
        this->push_back(nullptr);
        continue;
      }
      std::unique_ptr<TInterfaceDescr> clone = item->Clone();
      this->push_back(std::unique_ptr<T>(static_cast<T*>(clone.release())));
    }
  }
};

using TInterfaceQList = TDescrList<TInterfaceQDescr>;
using TInterfaceList = TDescrList<TInterfaceDescr>;

// Section names in the profile's "tolvika.ini".
inline constexpr const char* kQueryInterfacesSection = "Interfejsy pytające";
inline constexpr const char* kOtherInterfacesSection =
    "Interfejsy dla okna wyboru, zwrotne i szukające";

// Reads both sections into the lists, replacing what they held: every key in
// file order is one interface (the key itself means nothing), its value cut
// at commas into at least 10 fields (query) or 5 (other); a key with an
// empty value is skipped.
void ReadInterfaceSections(const platform::TIniFile& Ini, TInterfaceQList& Query,
                           TInterfaceList& Other);
// Erases both sections and writes them again, query interfaces first, under
// the keys "1" … "N" in list order: a query interface as item kind, name,
// program, option, wait (0 or 1), font name, size and character set, and for
// item kind 3 also layer name and sublayer number; another interface as kind
// flags, name, program and the two flags (0 or 1). A text holding a line
// break cannot be stored: EIniFileError is thrown before anything changes.
void WriteInterfaceSections(platform::TIniFile& Ini, const TInterfaceQList& Query,
                            const TInterfaceList& Other);

// The ini line of one descriptor, as WriteInterfaceSections writes it.
std::string InterfaceQLine(const TInterfaceQDescr& Descr);
std::string InterfaceLine(const TInterfaceDescr& Descr);
