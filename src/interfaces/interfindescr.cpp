/*
 * Binds the C entry points of a loaded interface library to a descriptor and calls them with texts
 * converted from UTF-8 to code page 1250. Construction looks up the entry points and asks the info
 * one at once; Ok then tells the caller whether the set is complete. The entry pointers lead into
 * the library held in Library_, so they are usable only while the descriptor lives. A call whose
 * entry point is missing returns without doing anything.
 */
#include "interfaces/interfindescr.h"

#include <limits>

#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/files/sharedlib.h"

namespace {

// The code page 1250 form of a text as a zero-terminated string.
std::string CText(std::string_view Utf8) { return platform::Utf8ToCp1250(Utf8); }

// Asks an info entry point into the descriptor's three fields.
void AskInfo(TGetInterfInfoProc* Info, std::string& Name, std::int32_t& InterfaceClass,
             std::int32_t& ItemKind) {
  // The library writes into zeroed memory and locals, so the descriptor's fields change only after
  // the entry point has returned. A number it leaves unset becomes 0, not the previous value.
  std::vector<char> buffer(kInterfNameBufferSize, '\0');
  std::int32_t interfaceClass = 0;
  std::int32_t itemKind = 0;
  Info(buffer.data(), &interfaceClass, &itemKind);
  Name = platform::TextOfBuffer(buffer.data(), buffer.size());
  InterfaceClass = interfaceClass;
  ItemKind = itemKind;
}

}  // namespace

TInterfInDescr::TInterfInDescr(std::unique_ptr<platform::TSharedLibrary> Library,
                               const char* InfoEntry)
    : Library_(std::move(Library)) {
  // Without a library the entry pointers stay null and the fields keep their defaults, which the
  // later calls rely on.
  if (Library_ == nullptr) return;
  GetInterfInfo_ = Library_->Entry<TGetInterfInfoProc>(InfoEntry);
  if (GetInterfInfo_ != nullptr) AskInfo(GetInterfInfo_, Name, InterfaceClass, ItemKind);
}

TInterfInDescr::TInterfInDescr(std::unique_ptr<platform::TSharedLibrary> Library, bool& Ok)
    : TInterfInDescr(std::move(Library), "GetInterfInfo") {
  // Library has already been moved from by the delegated constructor, so only Library_ may be
  // asked here.
  if (Library_ != nullptr) {
    OpenInterf_ = Library_->Entry<TOpenInterfProc>("OpenInterf");
    InterfAction_ = Library_->Entry<TInterfActionProc>("InterfAction");
  }
  Ok = GetInterfInfo_ != nullptr && OpenInterf_ != nullptr && InterfAction_ != nullptr;
}

// Defined here because the header only forward-declares TSharedLibrary, and destroying Library_
// needs the complete type.
TInterfInDescr::~TInterfInDescr() = default;

std::int32_t TInterfInDescr::Refresh() {
  if (GetInterfInfo_ != nullptr) AskInfo(GetInterfInfo_, Name, InterfaceClass, ItemKind);
  return ItemKind;
}

bool TInterfInDescr::CallOpenInterf(std::string_view DatabaseName, std::string& Filter) const {
  Filter.clear();
  if (OpenInterf_ == nullptr) return false;
  const std::string name = CText(DatabaseName);
  // 1024 bytes for the library's text and a zero byte it cannot take away.
  std::vector<char> buffer(kInterfFilterBufferSize, '\0');
  const bool ok = OpenInterf_(name.c_str(), buffer.data()) != 0;
  // Ends the text even if the library filled all 1025 bytes.
  buffer.back() = '\0';
  // The text is passed on even when the library refuses, so the result and Filter have to be
  // looked at separately.
  Filter = platform::TextOfBuffer(buffer.data(), buffer.size());
  return ok;
}

void TInterfInDescr::CallInterfAction(std::string_view DatabaseId, std::string_view DataDirectory,
                                      const std::vector<std::string>& Items) const {
  if (InterfAction_ == nullptr) return;
  // Checked before anything is converted, because the count is narrowed to 32 bits in the call
  // below.
  if (Items.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw ETvError("Zbyt wiele elementów dla interfejsu " + Name);
  const std::string id = CText(DatabaseId);
  const std::string directory = CText(DataDirectory);
  // Copies of their own for the call: the library may write into them, and
  // must not keep them.
  std::vector<std::vector<char>> copies;
  copies.reserve(Items.size());
  std::vector<char*> pointers;
  pointers.reserve(Items.size() + 1);
  for (const std::string& item : Items) {
    const std::string text = CText(item);
    copies.emplace_back(text.begin(), text.end());
    // The zero byte must be added before data() is taken, since appending can move the characters.
    // An empty item becomes a buffer holding just this byte.
    copies.back().push_back('\0');
    pointers.push_back(copies.back().data());
  }
  // The array ends with a null pointer that Count leaves out: three items give four pointers and a
  // Count of 3.
  pointers.push_back(nullptr);
  InterfAction_(id.c_str(), directory.c_str(), static_cast<std::int32_t>(Items.size()), pointers.data());
}

TObjInterfInDescr::TObjInterfInDescr(std::string_view FileName, bool& Ok)
    : TInterfInDescr(platform::TSharedLibrary::Load(FileName), "ObjGetInterfInfo") {
  bool info = false;
  if (Library_ != nullptr) {
    // The base class keeps its info pointer private, so the symbol is looked up again just to
    // learn whether it exists.
    info = Library_->Symbol("ObjGetInterfInfo") != nullptr;
    ObjOpenInterf_ = Library_->Entry<TObjOpenInterfProc>("ObjOpenInterf");
    ObjInterfAction_ = Library_->Entry<TObjInterfActionProc>("ObjInterfAction");
    ObjActionFinished_ = Library_->Entry<TObjActionFinishedProc>("ObjActionFinished");
  }
  Ok = info && ObjOpenInterf_ != nullptr && ObjInterfAction_ != nullptr && ObjActionFinished_ != nullptr;
}

bool TObjInterfInDescr::CallObjOpenInterf(std::string_view DatabaseName, std::string_view Text,
                                          std::string_view Directory) const {
  if (ObjOpenInterf_ == nullptr) return false;
  const std::string name = CText(DatabaseName);
  const std::string text = CText(Text);
  const std::string directory = CText(Directory);
  return ObjOpenInterf_(name.c_str(), text.c_str(), directory.c_str()) != 0;
}

void TObjInterfInDescr::CallObjInterfAction(std::string_view Record, void* Work) const {
  if (ObjInterfAction_ == nullptr) return;
  const std::string record = CText(Record);
  // ItemKind is the value currently in the field, as construction or the last Refresh left it; the
  // library is not asked again here.
  ObjInterfAction_(record.c_str(), ItemKind, 0, Work);
}

void TObjInterfInDescr::CallObjActionFinished() const {
  if (ObjActionFinished_ != nullptr) ObjActionFinished_();
}
