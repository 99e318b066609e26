/*
 * Builds the shared test fixture and scene-text helpers: TestHost keeps a memory device behind a
 * DX8 device channel and mutes the context's message sinks, Load hands text to apescene::LoadScene
 * under the name "test.json", the With* helpers wrap JSON fragments into whole scenes, and
 * TempFolder makes a unique temporary folder and deletes it with the object.
 */
#include "scene/tests/scene_test_host.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace scenetest {

TestHost::TestHost() : Device(MemoryDevice::Create()) {
  DeviceChannel = std::make_unique<Tev_DX8_DeviceChannel>(Device);
  Context.DebugMessages.SetSink([](const char*) {});
  Context.OverloadMessages.SetSink([](const char*) {});
}

TestHost::~TestHost() {
  // The channel was built on Device, so it is destroyed before the device is released.
  DeviceChannel.reset();
  Device->Release();
}

std::unique_ptr<apescene::Scene> TestHost::Load(const std::string& text, std::string* error,
                                                const std::string& base_directory) {
  apescene::SceneSource source;
  source.Text = text;
  // Every error message starts with this name, which the error tests expect.
  source.DisplayName = "test.json";
  source.BaseDirectory = base_directory;
  return apescene::LoadScene(source, Loader, error);
}

std::string WithChannel(const std::string& definition) {
  return "{\"channels\": {\"thing\": " + definition + "}}";
}

std::string WithEmitterLinks(const std::string& links, const std::string& extra_channels) {
  // Extra channels go before "fx", joined by ", "; an empty string adds nothing, e.g.
  // WithEmitterLinks("{}") gives {"channels": {"fx": {"type": "AdvancedParticleEmitter", "links":
  // {}}}}.
  return "{\"channels\": {" + (extra_channels.empty() ? "" : extra_channels + ", ") +
         "\"fx\": {\"type\": \"AdvancedParticleEmitter\", \"links\": " + links + "}}}";
}

TempFolder::TempFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, hence the writable path_.data().
  path_ = (std::filesystem::temp_directory_path() / "ape-scene-test-XXXXXX").string();
  if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace scenetest
