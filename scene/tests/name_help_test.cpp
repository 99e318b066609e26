// Name help: what an unknown link, channel or type name is taken to mean (the loader's messages
// that carry it are in scene_errors_test.cpp).
#include <gtest/gtest.h>

#include "scene/name_suggestions.h"

namespace scenetest {
namespace {

TEST(NameSuggestions, NearSpellingThenSharedWords) {
  // clang-format off
  const std::vector<std::string> links = {
      "Births Per Second", "Sliding Size Offset Envelope", "Size Envelope", "Attached Size Offset Envelope",
      "Lifespan_Min", "Lifespan_Max", "Mulitplicative Size Offset Max (a multiplier between 1 and this is generated)"};
  // clang-format on
  const std::vector<std::string> types = {"Texture", "AdvancedParticleEmitter", "EnvelopeStorage"};
  const struct {
    const char* Wanted;
    const std::vector<std::string>& Candidates;
    const char* Expected;  // empty: no suggestion
  } cases[] = {
      {"Size Offset Max", links, links[6].c_str()},
      {"Lifespan Minimum", links, "Lifespan_Min"},
      {"Size", links, "Size Envelope"},
      {"Gravity", links, ""},
      {"", links, ""},
      {"Envelope", types, "EnvelopeStorage"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(apescene::SuggestName(c.Wanted, c.Candidates), c.Expected) << c.Wanted;
}

}  // namespace
}  // namespace scenetest
