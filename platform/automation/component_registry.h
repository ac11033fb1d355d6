// The component registry: maps a programmatic identifier to a class id and
// the class id to the shared library that serves it. The library is looked
// for in the search folders (by default beside the program, then in the
// installed library folder), loaded with dlopen on the first creation, and
// registers its classes through its entry (component_host.h).
//
// An owned object: every object created through it must be released before
// it ends. Each library's teardown (AtUnload) runs when the registry ends,
// but its code stays mapped until the process ends, since events it posted
// may still wait in the event queue.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/component_host.h"
#include "platform/automation/dispatch.h"

namespace platform::automation {

class ComponentRegistry {
 public:
  // The folder of the running program, then ../<installed library folder>.
  static std::vector<std::filesystem::path> DefaultSearchFolders();

  explicit ComponentRegistry(
      std::vector<std::filesystem::path> searchFolders = DefaultSearchFolders());
  ~ComponentRegistry();
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  // Makes a class known: identifier and class id (compared without regard
  // to case) and the file name of its library.
  void RegisterServer(std::string_view progId, std::string_view classId,
                      std::string_view libraryFile);

  // By identifier or class id. Throws AutomationError: kInvalidClassString
  // for an unknown identifier, kModuleNotFound when the library cannot be
  // found or loaded, kClassNotRegistered when it has no entry, speaks
  // another version or does not serve the class; or what the class's
  // factory raises.
  Ref<IUnknown> CreateInstance(std::string_view progIdOrClassId);
  // The same, asking the new object for its dispatch interface.
  Ref<IDispatch> CreateObject(std::string_view progIdOrClassId);

  bool IsLoaded(std::string_view libraryFile) const;

 private:
  class Library;
  struct Server {
    std::string classId;
    std::string libraryFile;
  };

  Library& Load(const std::string& libraryFile);
  std::filesystem::path Find(const std::string& libraryFile) const;

  std::vector<std::filesystem::path> searchFolders_;
  std::map<std::string, Server> serversByProgId_;        // lower-case keys
  std::map<std::string, std::string> libraryByClassId_;  // lower-case keys
  std::map<std::string, ClassEntry> classes_;            // lower-case class id
  std::vector<std::unique_ptr<Library>> libraries_;      // in load order
};

}  // namespace platform::automation
