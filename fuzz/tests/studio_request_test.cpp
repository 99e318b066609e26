// The studio request harness's own judgement: requests from strangers and refused edits are
// answered soundly and not taken, heavy requests are skipped, and a script makes at most 16.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/studio_request.h"

namespace {

apefuzz::StudioOutcome RunScript(const std::string& script) {
  return apefuzz::RunStudioRequests(reinterpret_cast<const std::uint8_t*>(script.data()),
                                    script.size(), APE_SCENE_DIR);
}

TEST(StudioRequests, CountsWhatWasMadeAndTaken) {
  struct Case {
    const char* Script;
    int Requests;
    int Accepted;
  };
  const Case cases[] = {
      {"GET /api/state\nPOST /api/step {}\n", 2, 2},
      {"!GET /api/state\n@GET /api/state\n~GET /api/state\n", 3, 0},
      {"POST /api/edit {\"path\": [\"channels\", \"sparks\", \"links\", \"Lifespan_Max\"], "
       "\"value\": \"lots\"}\n",
       1, 0},
      // Skipped: long re-simulation, a huge pool, the stream, lines without a path.
      {"POST /api/seek {\"frame\": 5000}\n"
       "POST /api/edit {\"path\": [\"channels\", \"sparks\", \"links\", \"ParticleCount\"], "
       "\"value\": 900000}\n"
       "POST /api/edit {\"path\": [\"duration\"], \"value\": 9}\n"
       "GET /api/stream\nnonsense\n",
       0, 0},
  };
  for (const Case& c : cases) {
    const apefuzz::StudioOutcome outcome = RunScript(c.Script);
    EXPECT_EQ(outcome.Fault, "") << c.Script;
    EXPECT_EQ(outcome.Requests, c.Requests) << c.Script;
    EXPECT_EQ(outcome.Accepted, c.Accepted) << c.Script;
  }
  std::string many;
  for (int i = 0; i < 40; ++i) many += "GET /api/state\n";
  EXPECT_EQ(RunScript(many).Requests, 16);
}

}  // namespace
