// libFuzzer target, built once per harness: APE_FUZZ_TARGET names it. An input with a fault
// aborts with the fault.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/hostile_host.h"
#include "fuzz/scene_input.h"
#include "fuzz/studio_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view target = APE_FUZZ_TARGET;
  const std::string fault = target == "emitter_host" ? apefuzz::RunHostScript(data, size)
                            : target == "scene_loader"
                                ? apefuzz::RunSceneInput(data, size, APE_SCENE_DIR).Fault
                                : apefuzz::RunStudioRequests(data, size, APE_SCENE_DIR).Fault;
  if (fault.empty()) return 0;
  std::fprintf(stderr, "%s: %s\n", APE_FUZZ_TARGET, fault.c_str());
  std::abort();
}
