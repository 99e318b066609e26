// Tests that draw need an OpenGL context. Without one they fail, so that a machine that cannot
// draw never passes them silently; a developer who knows the machine has none sets
// APE_ALLOW_NO_GL=1 to skip them instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

// Ends the calling test (a void function): skipped when allowed, else failed, with `reason`.
#define APE_END_TEST_WITHOUT_GL(reason)                                                       \
  do {                                                                                        \
    const char* allow = std::getenv("APE_ALLOW_NO_GL");                                       \
    if (allow != nullptr && std::string_view(allow) == "1") GTEST_SKIP() << (reason);         \
    FAIL() << (reason) << " (APE_ALLOW_NO_GL=1 skips the tests that draw on such a machine)"; \
  } while (false)
