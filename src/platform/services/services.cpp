/*
 * Finds the services module on disk, loads it and hands out its table of entry points.
 * LoadServices passes the folder list to LoadServicesFrom once, which tries the folders in order,
 * returns the first table of the right version and gathers a reason for each folder that fails. In
 * return the module gets kHost, its way to the GUI thread.
 */
#include "platform/services/services.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"

namespace platform::services {
namespace {

struct TLoaded {
  const TServices* table = nullptr;
  std::string error;
};

void QueueOnGui(std::function<void()> fn) { QueueCall(std::move(fn)); }

const THost kHost{&IsGuiThread, &QueueOnGui};

// The folders the module is looked for in: the program's, then the build
// tree's (the test programs and benchmarks run from folders below it).
std::vector<std::string> ModuleFolders() {
  std::vector<std::string> folders;
  if (std::string own = ProgramFolder(); !own.empty()) folders.push_back(std::move(own));
#ifdef TOLVIKA_SERVICES_BUILD_DIR
  // Left out when the program itself runs from the build folder, so that one file is not tried and
  // reported twice.
  if (folders.empty() || folders.front() != TOLVIKA_SERVICES_BUILD_DIR) folders.push_back(TOLVIKA_SERVICES_BUILD_DIR);
#endif
  return folders;
}

}  // namespace

const TServices* LoadServicesFrom(const std::vector<std::string>& folders, std::string& error) {
  std::string reasons;
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + kServicesFileName;
    ::dlerror();
    // Kept loaded to the end of the process: its entry points are handed out.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      reasons += (reasons.empty() ? "" : "; ") + std::string(why != nullptr ? why : path);
      continue;
    }
    auto* entry = reinterpret_cast<TServicesEntry*>(::dlsym(handle, kServicesEntry));
    // The module keeps this pointer, so kHost has to live as long as the process.
    const TServices* table = entry != nullptr ? entry(&kHost) : nullptr;
    // Compared before any function pointer is used, since a table of another version may be laid
    // out differently.
    if (table == nullptr || table->version != kServicesVersion) {
      ::dlclose(handle);
      reasons += (reasons.empty() ? "" : "; ") + path + ": moduł innej wersji programu";
      continue;
    }
    return table;
  }
  error = std::string("Brak modułu programu \"") + kServicesFileName +
          "\" obok programu (dźwięk, metapliki i zapytania do serwera wydruku są niedostępne): " +
          (reasons.empty() ? std::string("nie ma go w żadnym folderze") : reasons);
  return nullptr;
}

const TServices* LoadServices(std::string& error) {
  static std::once_flag once;
  static TLoaded* loaded = nullptr;  // lives to process end
  // A failure is kept as well: later calls repeat its message without searching again.
  std::call_once(once, [] {
    loaded = new TLoaded;
    loaded->table = LoadServicesFrom(ModuleFolders(), loaded->error);
  });
  if (loaded->table == nullptr) error = loaded->error;
  return loaded->table;
}

}  // namespace platform::services
