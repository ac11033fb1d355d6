/*
 * Maps an identifier or class id to a library file, loads that library once with dlopen, and
 * creates objects from the factories its entry registers. Library is the host handed to the entry:
 * it writes classes straight into the registry's table and keeps the teardown callbacks to run
 * when it is destroyed. RegisterServer must have named a class before it can be created; all keys
 * are lower-cased, so lookups ignore case.
 */
#include "platform/automation/component_registry.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <system_error>

#include "platform/automation/automation_error.h"

namespace platform::automation {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSource = "ComponentRegistry";

// Lower-cases byte by byte; the unsigned char cast keeps tolower defined for bytes above 127.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

// One loaded library: its handle, the name it was asked by, and what must
// run before it is unloaded.
class ComponentRegistry::Library final : public ComponentHost {
 public:
  Library(ComponentRegistry& registry, std::string file, void* handle)
      : registry_(registry), file_(std::move(file)), handle_(handle) {}
  // Teardowns run in the reverse of the order they were registered, before the handle is closed.
  ~Library() {
    for (auto it = unloads_.rbegin(); it != unloads_.rend(); ++it) (*it)();
    ::dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void RegisterClass(const ClassEntry& entry) override {
    // A class id registered again replaces the earlier entry.
    registry_.classes_[Lower(entry.classId)] = entry;
  }
  void AtUnload(void (*fn)(void*), void* context) override {
    unloads_.push_back([fn, context] { fn(context); });
  }
  const std::string& File() const { return file_; }
  void* Handle() const { return handle_; }

 private:
  ComponentRegistry& registry_;
  std::string file_;
  void* handle_;
  std::vector<std::function<void()>> unloads_;
};

// Empty when the program's path cannot be read, so Find then finds nothing.
std::vector<fs::path> ComponentRegistry::DefaultSearchFolders() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path folder = exe.parent_path();
  return {folder, folder.parent_path() / ORVANTA_INSTALL_LIBDIR};
}

ComponentRegistry::ComponentRegistry(std::vector<fs::path> searchFolders)
    : searchFolders_(std::move(searchFolders)) {}

// Class entries point into library code, so they go before any library's teardown runs.
ComponentRegistry::~ComponentRegistry() {
  classes_.clear();
  // Unloaded in reverse order of loading.
  while (!libraries_.empty()) libraries_.pop_back();
}

void ComponentRegistry::RegisterServer(std::string_view progId, std::string_view classId,
                                       std::string_view libraryFile) {
  serversByProgId_[Lower(progId)] = {std::string(classId), std::string(libraryFile)};
  libraryByClassId_[Lower(classId)] = std::string(libraryFile);
}

bool ComponentRegistry::IsLoaded(std::string_view libraryFile) const {
  return std::any_of(libraries_.begin(), libraries_.end(),
                     [libraryFile](const auto& lib) { return lib->File() == libraryFile; });
}

// The first folder holding a regular file of that name wins; a filesystem error counts as absent.
fs::path ComponentRegistry::Find(const std::string& libraryFile) const {
  for (const fs::path& folder : searchFolders_) {
    const fs::path candidate = folder / libraryFile;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

// Libraries are matched by the requested name, not the resolved path, so a second request returns
// the loaded one without a search.
ComponentRegistry::Library& ComponentRegistry::Load(const std::string& libraryFile) {
  for (auto& lib : libraries_) {
    if (lib->File() == libraryFile) return *lib;
  }
  const fs::path path = Find(libraryFile);
  if (path.empty()) {
    throw AutomationError(kModuleNotFound, kSource,
                          "Component library " + libraryFile + " not found");
  }
  // Never unmapped: events a library posted (socket notifications in the
  // event queue) may outlive the registry, and deleting them runs its code.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    throw AutomationError(kModuleNotFound, kSource,
                          "Cannot load " + path.string() + ": " + (why != nullptr ? why : ""));
  }
  auto entry = reinterpret_cast<OrvantaComponentEntryFn>(::dlsym(handle, kComponentEntryName));
  if (entry == nullptr) {
    ::dlclose(handle);
    throw AutomationError(kClassNotRegistered, kSource,
                          path.string() + " is not a component library");
  }
  // The Library exists before the entry runs because it is the host the entry registers through;
  // if the version check throws, the unique_ptr destroys it, running its teardowns and closing the
  // handle.
  auto library = std::make_unique<Library>(*this, libraryFile, handle);
  const int version = entry(kComponentApiVersion, library.get());
  if (version != kComponentApiVersion) {
    throw AutomationError(kClassNotRegistered, kSource,
                          path.string() + " speaks component version " + std::to_string(version) +
                              ", this program version " + std::to_string(kComponentApiVersion));
  }
  libraries_.push_back(std::move(library));
  return *libraries_.back();
}

// Tried first as an identifier, then as a class id. For example an identifier "My.Cam" registered
// with class id "CAM-1" and file "cam.so" loads cam.so, then looks up "cam-1" among the classes it
// registered.
Ref<IUnknown> ComponentRegistry::CreateInstance(std::string_view progIdOrClassId) {
  const std::string key = Lower(progIdOrClassId);
  std::string classId;
  std::string libraryFile;
  if (auto it = serversByProgId_.find(key); it != serversByProgId_.end()) {
    classId = Lower(it->second.classId);
    libraryFile = it->second.libraryFile;
  } else if (auto lib = libraryByClassId_.find(key); lib != libraryByClassId_.end()) {
    classId = key;
    libraryFile = lib->second;
  } else {
    throw AutomationError(kInvalidClassString, kSource,
                          "Unknown component " + std::string(progIdOrClassId));
  }
  Load(libraryFile);
  auto cls = classes_.find(classId);
  if (cls == classes_.end()) {
    throw AutomationError(kClassNotRegistered, kSource,
                          libraryFile + " does not serve " + std::string(progIdOrClassId));
  }
  // Adopt takes over the factory's single reference rather than adding one.
  return Ref<IUnknown>::Adopt(cls->second.create(cls->second.context));
}

Ref<IDispatch> ComponentRegistry::CreateObject(std::string_view progIdOrClassId) {
  Ref<IDispatch> object = QueryInterface<IDispatch>(CreateInstance(progIdOrClassId));
  // Null means the new object answered no to the dispatch query.
  if (!object) {
    throw AutomationError(kClassNotRegistered, kSource,
                          std::string(progIdOrClassId) + " has no dispatch interface");
  }
  return object;
}

}  // namespace platform::automation
