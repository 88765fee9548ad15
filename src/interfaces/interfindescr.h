// Interface libraries: query interfaces implemented as shared objects of the
// plug-in folder and called in process instead of through query and answer
// files (TInterfInDescr), and the interface libraries of the topographic
// objects database (TObjInterfInDescr, loaded by that database).
//
// The entry points are C functions; texts cross them as zero-terminated
// code page 1250 buffers (docs/plugins.md gives their declarations).
//
// GUI thread only. A descriptor owns its library and unloads it when it is
// destroyed; the main form's list owns the query-interface descriptors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TSharedLibrary;
}

// Sizes of the text buffers handed to the entry points: the name buffer of
// the info entry point, and the filter buffer of OpenInterf (1024 bytes of
// text followed by a zero byte).
inline constexpr std::size_t kInterfNameBufferSize = 1025;
inline constexpr std::size_t kInterfFilterBufferSize = 1025;

// The entry points (C functions; the calling convention is the platform's
// one C convention).
using TGetInterfInfoProc = void(char* Name, std::int32_t* InterfaceClass, std::int32_t* ItemKind);
using TOpenInterfProc = std::int32_t(const char* DatabaseName, char* Buffer);
using TInterfActionProc = void(const char* DatabaseId, const char* DataDirectory, std::int32_t Count,
                               char** Items);
using TObjOpenInterfProc = std::int32_t(const char* DatabaseName, const char* Text,
                                        const char* Directory);
using TObjInterfActionProc = void(const char* Record, std::int32_t ItemKind, std::int32_t Reserved,
                                  void* Work);
using TObjActionFinishedProc = void();

// A query interface in a library of the plug-in folder.
class TInterfInDescr {
 public:
  // Interface class of a query interface offered in the interface list.
  static constexpr std::int32_t kQueryInterfaceClass = 1;

  // Takes the loaded library: asks GetInterfInfo (when exported) for the
  // name and the two numbers, and looks up OpenInterf and InterfAction. Ok
  // is true only when all three entry points exist; a descriptor that is not
  // ok is to be destroyed, which unloads its library.
  TInterfInDescr(std::unique_ptr<platform::TSharedLibrary> Library, bool& Ok);
  virtual ~TInterfInDescr();
  TInterfInDescr(const TInterfInDescr&) = delete;
  TInterfInDescr& operator=(const TInterfInDescr&) = delete;

  // Asks the info entry point again, renews the name and the two numbers and
  // answers the item kind (unchanged without an info entry point).
  std::int32_t Refresh();

  // OpenInterf with the database set name: false refuses the query. Filter
  // receives the text the library left in the buffer (for item kind 3 the
  // text filter of the picking).
  bool CallOpenInterf(std::string_view DatabaseName, std::string& Filter) const;
  // InterfAction with every picked item, each copied into a text of its own
  // for the call only. Throws ETvError when there are more items than the
  // entry point can count.
  void CallInterfAction(std::string_view DatabaseId, std::string_view DataDirectory,
                        const std::vector<std::string>& Items) const;

  std::string Name;                // the text the library put into the name buffer
  std::int32_t InterfaceClass = 0;  // 1: offered in the interface list
  std::int32_t ItemKind = 0;        // 1 parcels, 2 points, 3 texts of layers

 protected:
  // The library with the info entry point of that name, asked at once.
  TInterfInDescr(std::unique_ptr<platform::TSharedLibrary> Library, const char* InfoEntry);

  std::unique_ptr<platform::TSharedLibrary> Library_;

 private:
  TGetInterfInfoProc* GetInterfInfo_ = nullptr;
  TOpenInterfProc* OpenInterf_ = nullptr;
  TInterfActionProc* InterfAction_ = nullptr;
};

// An interface library of the topographic objects database: the info entry
// point is ObjGetInterfInfo, and ObjOpenInterf, ObjInterfAction and
// ObjActionFinished take the place of the two query entry points (the
// inherited CallOpenInterf and CallInterfAction answer false and do nothing).
class TObjInterfInDescr : public TInterfInDescr {
 public:
  // Loads the library at FileName; when it loads, asks ObjGetInterfInfo and
  // looks up the other three. Ok is true only when the library loaded and all
  // four entry points exist.
  TObjInterfInDescr(std::string_view FileName, bool& Ok);

  // Whether the library loaded (a descriptor whose library did not load has
  // an empty name and both numbers 0).
  bool Loaded() const { return Library_ != nullptr; }

  // ObjOpenInterf with the database set name, a text and a directory given by
  // the objects database; false refuses (also without the entry point).
  bool CallObjOpenInterf(std::string_view DatabaseName, std::string_view Text,
                         std::string_view Directory) const;
  // ObjInterfAction with one object's tagged record text, the item kind, 0
  // and the caller's work record.
  void CallObjInterfAction(std::string_view Record, void* Work) const;
  // ObjActionFinished after the last object.
  void CallObjActionFinished() const;

 private:
  TObjOpenInterfProc* ObjOpenInterf_ = nullptr;
  TObjInterfActionProc* ObjInterfAction_ = nullptr;
  TObjActionFinishedProc* ObjActionFinished_ = nullptr;
};
