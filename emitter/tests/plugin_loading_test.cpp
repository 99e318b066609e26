// The emitter as a plug-in library: found by its GUID file name, entry points unmangled.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "host/host_context.h"
#include "host/plugin_loader.h"
#include "host/type_guids.h"

namespace {

// The library is named after the emitter's GUID text plus ".so", inside the loader's default
// plug-in folder.
std::string EmitterLibraryPath() {
  return PluginLoader::DefaultPluginFolder() + "/" + kAdvancedParticleEmitterGuidText + ".so";
}

TEST(EmitterPlugin, ExportsUnmangledEntryPointsAndAStableTypeRecord) {
  // RTLD_NOW binds every symbol at open, so an unresolved one fails here and dlerror says which;
  // RTLD_LOCAL keeps the library's symbols out of the global scope.
  void* library = dlopen(EmitterLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // Looking up the bare names succeeds only if the entry points are exported without C++ name
  // mangling.
  auto get_type = reinterpret_cast<GetTypeFunction>(dlsym(library, "GetType"));
  auto init_dll = reinterpret_cast<InitDllFunction>(dlsym(library, "InitDLL"));
  ASSERT_NE(get_type, nullptr);
  ASSERT_NE(init_dll, nullptr);

  // GetType must hand out the same record on every call, with its bytes unchanged between calls.
  ChannelType* first = get_type();
  ChannelType snapshot = *first;
  ChannelType* second = get_type();
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::memcmp(&snapshot, second, sizeof(ChannelType)), 0);

  EXPECT_STREQ(first->TypeName, "AdvancedParticleEmitter");
  EXPECT_EQ(first->TypeGuid, kAdvancedParticleEmitterGuid);
  EXPECT_EQ(first->BaseTypeGuid, kObjectDataGuid);
  EXPECT_EQ(first->TypeWord, 1u);
  // A default-built ChannelType gives the expected contents of both reserved fields, compared over
  // eight bytes each.
  ChannelType fresh;
  EXPECT_EQ(std::memcmp(first->Reserved112, fresh.Reserved112, 8), 0);
  EXPECT_EQ(std::memcmp(first->Reserved124, fresh.Reserved124, 8), 0);
  dlclose(library);
}

TEST(EmitterPlugin, LoaderLoadsItWithItsDependenciesAndCreatesEmitters) {
  Qen_HostContext context;
  Qen_HostContext::ScopedCurrent current(&context);
  PluginLoader loader;
  std::string error;
  ASSERT_TRUE(loader.LoadType(kAdvancedParticleEmitterGuid, &error)) << error;
  // Its declared channel types came with it.
  for (GUID type : {kAttractorGuid, kEnvelopeStorageGuid, kSmokeSettingsGuid,
                    kMultiCollisionManagerGuid, kDeviceChannelGuid})
    EXPECT_NE(loader.GetTypeRecord(type), nullptr) << FormatGuid(type);

  // The created channel belongs to the caller, hence the delete below.
  Qen_Channel* emitter = loader.CreateChannel(kAdvancedParticleEmitterGuid, &error);
  ASSERT_NE(emitter, nullptr) << error;
  EXPECT_EQ(emitter->GetChannelName(), "AdvancedParticleEmitter");
  EXPECT_EQ(emitter->GetChildCreationCount(), 54);
  EXPECT_EQ(emitter->GetChannelType().TypeGuid, kAdvancedParticleEmitterGuid);
  delete emitter;

  // Creating by type name must work as well as creating by GUID.
  Qen_Channel* by_name = loader.CreateChannelByName("AdvancedParticleEmitter", &error);
  ASSERT_NE(by_name, nullptr) << error;
  delete by_name;
}

}  // namespace
