// Loads channel plug-in libraries named after their type GUIDs and creates channels of any
// known type. Every failure answers false with a message naming the file or GUID; nothing a
// plug-in throws leaves the loader.
#include "host/plugin_loader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>

namespace {

// Dependency chains deeper than this are taken for a fault in the plug-ins' declarations.
constexpr int kMaximumDependencyDepth = 16;

// Writes the message only when a place for it was given, and always answers false so that failures
// can be returned in one line.
bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

std::string DlErrorText() {
  const char* text = dlerror();
  // dlerror gives null when no error was recorded since the last call, hence the fallback text.
  return text != nullptr ? text : "unknown error";
}

std::string TypeNameOf(const ChannelType& record) {
  // TypeName is a fixed array that may fill up without a terminator; strnlen stops at its size.
  return std::string(record.TypeName, strnlen(record.TypeName, sizeof(record.TypeName)));
}

// A declared runtime library is present when it is loaded already or can be loaded.
bool RuntimeLibraryPresent(const std::string& name, std::string* why) {
  // Clears any stale error so that DlErrorText reports this call's. RTLD_NOLOAD only finds a
  // library already loaded; failing that, it is loaded for the check alone.
  dlerror();
  void* handle = dlopen(name.c_str(), RTLD_NOLOAD | RTLD_LAZY);
  if (handle == nullptr) handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    *why = DlErrorText();
    return false;
  }
  // Either successful dlopen took a reference, which this drops.
  dlclose(handle);
  return true;
}

template <typename Function>
Function LookUp(void* library, const char* symbol) {
  return reinterpret_cast<Function>(dlsym(library, symbol));
}

}  // namespace

std::string PluginLoader::DefaultPluginFolder() {
  const char* folder = std::getenv("APE_PLUGIN_DIR");
  // An empty value counts as unset.
  if (folder != nullptr && folder[0] != '\0') return folder;
  // An installed host finds its plug-ins beside itself, wherever the tree was installed to.
  static const int kInThisLibrary = 0;
  // dladdr names the shared object holding this static's address, that is the file this code was
  // linked into.
  Dl_info info{};
  if (dladdr(&kInThisLibrary, &info) != 0 && info.dli_fname != nullptr) {
    const std::filesystem::path installed =
        (std::filesystem::path(info.dli_fname).parent_path() / APE_INSTALLED_PLUGIN_SUBDIR)
            .lexically_normal();
    std::error_code ignored;
    if (std::filesystem::is_directory(installed, ignored)) return installed.string();
  }
  return APE_DEFAULT_PLUGIN_DIR;
}

PluginLoader::PluginLoader(std::string folder) : folder_(std::move(folder)) {
  // Built-in types go in first and have no Library, so TruncateTypes never closes anything for
  // them, and CreateChannelByName meets them before any plug-in type of the same name.
  for (const BuiltInChannelType& built_in : BuiltInChannelTypes()) {
    LoadedType type;
    type.Record = built_in.Record;
    type.CreateBuiltIn = built_in.Create;
    types_.emplace_back(built_in.Record.TypeGuid, type);
  }
}

PluginLoader::~PluginLoader() {
  TruncateTypes(0);
}

bool PluginLoader::LoadType(GUID type, std::string* error) {
  // Whatever a throwing load had listed past this mark is dropped and unloaded.
  const std::size_t mark = types_.size();
  try {
    return LoadType(type, error, 0);
  } catch (const std::exception& exception) {
    TruncateTypes(mark);
    return Fail(error, "loading type " + FormatGuid(type) + " threw: " + exception.what());
  } catch (...) {
    TruncateTypes(mark);
    return Fail(error, "loading type " + FormatGuid(type) + " threw an unknown exception");
  }
}

bool PluginLoader::LoadType(GUID type, std::string* error, int depth) {
  // A type being loaded is already listed, so a cycle of dependencies ends here.
  if (Find(type) != nullptr) return true;
  // Depth is 0 for the requested type, so a chain fails when it reaches the 17th level of
  // dependencies below it.
  if (depth > kMaximumDependencyDepth)
    return Fail(error, "dependencies nest deeper than " + std::to_string(kMaximumDependencyDepth) +
                           " at type " + FormatGuid(type));
  return LoadPluginLibrary(type, error, depth);
}

bool PluginLoader::LoadPluginLibrary(GUID type, std::string* error, int depth) {
  const std::string guid_text = FormatGuid(type);
  const std::filesystem::path path = std::filesystem::path(folder_) / (guid_text + ".so");
  std::error_code ignored;
  // The folder is checked first so that the message says which of the two is missing.
  if (!std::filesystem::is_directory(folder_, ignored))
    return Fail(error, "plug-in folder " + folder_ + " not found (loading type " + guid_text + ")");
  if (!std::filesystem::exists(path, ignored))
    return Fail(error, "plug-in file " + path.string() + " not found for type " + guid_text);

  dlerror();
  // RTLD_NOW binds every symbol at load, so unresolved ones fail here, not at the first call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    return Fail(error, "cannot load plug-in " + path.string() + ": " + DlErrorText());
  // Until the type is listed, each failure must close the library itself.
  auto unload = [&](const std::string& message) {
    dlclose(library);
    return Fail(error, message);
  };

  dlerror();
  const auto get_type = LookUp<GetTypeFunction>(library, "GetType");
  if (get_type == nullptr)
    return unload("plug-in " + path.string() + " has no GetType: " + DlErrorText());
  dlerror();
  const auto init_dll = LookUp<InitDllFunction>(library, "InitDLL");
  if (init_dll == nullptr)
    return unload("plug-in " + path.string() + " has no InitDLL: " + DlErrorText());

  // Code of the plug-in runs from here on: what it throws is reported, never passed on.
  LoadedType loaded;
  try {
    const ChannelType* record = get_type();
    if (record == nullptr) return unload("GetType of plug-in " + path.string() + " gave no record");
    // The file name is the only link between file and type, so the record must declare the GUID
    // that was asked for; for example, a file renamed to another GUID is refused.
    if (!(record->TypeGuid == type))
      return unload("plug-in " + path.string() + " declares type " + FormatGuid(record->TypeGuid) +
                    ", not " + guid_text);
    loaded.Record = *record;
    // One probe channel tells what the type's channels need.
    std::unique_ptr<Qen_Channel> probe(init_dll());
    if (probe == nullptr)
      return unload("InitDLL of plug-in " + path.string() + " created no channel");
    probe->DoDependencyInit(&loaded.Dependencies);
  } catch (const std::exception& exception) {
    return unload("plug-in " + path.string() + " threw: " + exception.what());
  } catch (...) {
    return unload("plug-in " + path.string() + " threw an unknown exception");
  }
  loaded.Library = library;
  loaded.Create = init_dll;

  const std::size_t mark = types_.size();
  // Copied before the move, and not read through types_, because the recursive LoadType below may
  // grow types_ and move its elements.
  const Qen_List dependencies = loaded.Dependencies;
  types_.emplace_back(type, std::move(loaded));  // from here the list owns the library
  // Library entries are only checked for presence; type entries load in turn one level deeper. A
  // failure in either truncates to mark, unloading this plug-in and any types its dependencies
  // listed in this call.
  for (const Qen_Dependency& dependency : dependencies.Entries) {
    std::string why;
    if (dependency.DependencyKind == Qen_Dependency::Kind::Library) {
      if (!RuntimeLibraryPresent(dependency.LibraryName, &why)) {
        TruncateTypes(mark);
        return Fail(error, "runtime library " + dependency.LibraryName + " needed by plug-in " +
                               path.string() + " is missing: " + why);
      }
    } else if (!LoadType(dependency.TypeGuid, &why, depth + 1)) {
      TruncateTypes(mark);
      return Fail(error, "type " + FormatGuid(dependency.TypeGuid) + " needed by plug-in " +
                             path.string() + " cannot be loaded: " + why);
    }
  }
  return true;
}

Qen_Channel* PluginLoader::CreateChannel(GUID type, std::string* error) {
  // Built-in types are listed from construction, so LoadType finds them and answers true at once.
  if (!LoadType(type, error)) return nullptr;
  const LoadedType* loaded = Find(type);
  Qen_Channel* channel = nullptr;
  try {
    // Plug-in types have Create set; built-ins have only CreateBuiltIn.
    channel = loaded->Create != nullptr ? loaded->Create() : loaded->CreateBuiltIn();
  } catch (...) {
    channel = nullptr;
  }
  if (channel == nullptr)
    Fail(error, "creating a channel of type " + FormatGuid(type) + " (" +
                    TypeNameOf(loaded->Record) + ") failed");
  return channel;
}

Qen_Channel* PluginLoader::CreateChannelByName(const std::string& type_name, std::string* error) {
  // The first type with the name wins, in listing order.
  for (const auto& [guid, loaded] : types_)
    if (TypeNameOf(loaded.Record) == type_name) return CreateChannel(guid, error);
  Fail(error, "no loaded or built-in channel type is named \"" + type_name + "\"");
  return nullptr;
}

const ChannelType* PluginLoader::GetTypeRecord(GUID type) const {
  const LoadedType* loaded = Find(type);
  return loaded != nullptr ? &loaded->Record : nullptr;
}

const Qen_List* PluginLoader::GetDependencies(GUID type) const {
  const LoadedType* loaded = Find(type);
  return loaded != nullptr ? &loaded->Dependencies : nullptr;
}

PluginLoader::LoadedType* PluginLoader::Find(GUID type) {
  for (auto& [guid, loaded] : types_)
    if (guid == type) return &loaded;
  return nullptr;
}

const PluginLoader::LoadedType* PluginLoader::Find(GUID type) const {
  return const_cast<PluginLoader*>(this)->Find(type);
}

void PluginLoader::TruncateTypes(std::size_t count) {
  // Pops from the back, so types close in reverse order of listing: the dependencies a plug-in
  // brought in close before it.
  while (types_.size() > count) {
    if (types_.back().second.Library != nullptr) dlclose(types_.back().second.Library);
    types_.pop_back();
  }
}
