// The HTTP interface as the server hands it requests: who is let in, what bodies are taken, and
// what each answer holds.
#include <gmock/gmock.h>

#include "studio/studio_api.h"
#include "studio/tests/studio_fixture.h"

namespace apestudio {
namespace {

using apescene::Json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The token that guard_ is built with and that Request sends in its header; the access cases also
// try copies one character shorter, one character longer and differing only in the last character.
constexpr char kToken[] = "feedfacefeedfacefeedfacefeedface";
// Every request's Host; its port matches the 4567 given to guard_, so the same address with 4568
// is refused.
constexpr char kHost[] = "127.0.0.1:4567";

class StudioApiTest : public studiotest::StudioTest {
 protected:
  void SetUp() override {
    // The engine must be open before *engine_ is handed to StudioApi; a failed ASSERT in SetUp
    // ends the test before any request is made.
    ASSERT_TRUE(Open("null"));
    api_ = std::make_unique<StudioApi>(*engine_, guard_, "/* chart */");
  }

  // A request as the page sends it.
  HttpRequest Request(const std::string& method, const std::string& path,
                      const std::string& body = "") {
    // Fields in order: method, path, query, Host, Origin, token header, body. An empty Origin is a
    // request without one, which the access cases answer with 200.
    return {method, path, {}, kHost, "", kToken, body};
  }

  // Json::parse throws on a body that is not JSON, so this is used only on answers expected to be
  // JSON, never on the frame's JPEG.
  Json JsonOf(const HttpResponse& response) { return Json::parse(response.Body); }

  // Built from the token, the host names let in and the port: "localhost:4567" with a matching
  // Origin passes, while another name or port gets 403.
  RequestGuard guard_{kToken, {"127.0.0.1", "localhost"}, 4567};
  std::unique_ptr<StudioApi> api_;
};

// The token, in the header or the address, and the Host and Origin must all name this studio.
TEST_F(StudioApiTest, OnlyRequestsOfThisStudioAreAnswered) {
  // other_token has the same length as kToken and differs only in its last character.
  const std::string token = kToken, other_token = "feedfacefeedfacefeedfacefeedfacX";
  struct Case {
    const char* What;
    std::string Header, Query, Host, Origin;
    // The status expected for both the GET and the POST made from each case.
    int Status;
  };
  // clang-format off
  const Case cases[] = {
      {"as the page sends them", token, "", kHost, "", 200},
      {"token in the address", "", token, kHost, "", 200},
      {"by name, from its own page", token, "", "localhost:4567", "http://localhost:4567", 200},
      {"no token", "", "", kHost, "", 403},
      {"wrong token", other_token, "", kHost, "", 403},
      {"wrong token in the address", "", other_token, kHost, "", 403},
      {"token cut short", token.substr(0, 31), "", kHost, "", 403},
      {"token with more", token + "0", "", kHost, "", 403},
      {"a name rebound to this machine", token, "", "attacker.example:4567", "", 403},
      {"another port", token, "", "127.0.0.1:4568", "", 403},
      {"no Host", token, "", "", "", 403},
      {"a page of another site", token, "", kHost, "http://attacker.example", 403},
      {"another port's page", token, "", kHost, "http://127.0.0.1:9000", 403},
      {"another scheme", token, "", kHost, "https://127.0.0.1:4567", 403},
      {"an opaque origin", token, "", kHost, "null", 403},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case is sent as a read of /api/state and as a change through /api/step, so the guard
    // must decide the same way for both methods.
    for (const std::string method : {"GET", "POST"}) {
      HttpRequest request{
          method, method == "GET" ? "/api/state" : "/api/step", {}, c.Host, c.Origin, c.Header,
          "{}"};
      // The token goes into the query only for the cases that carry it there; those cases leave
      // the header empty.
      if (!c.Query.empty()) request.Query["token"] = c.Query;
      const HttpResponse response = api_->Handle(request);
      EXPECT_EQ(response.Status, c.Status) << c.What << " " << method;
      // None of these paths is a stream, so no answer, let in or not, may start one.
      EXPECT_FALSE(response.FrameStream) << c.What << " " << method;
    }
  }
  // Here the Origin and the token header are both empty, so the stream path is asked for with no
  // token at all.
  EXPECT_FALSE(api_->Handle({"GET", "/api/stream", {}, kHost, "", "", ""}).FrameStream)
      << "a stream without the token";
}

TEST_F(StudioApiTest, BadBodiesAreRefusedWithAReason) {
  // A value nested 100 arrays deep, which must be refused with 400 before the edit reaches the
  // document.
  std::string deep =
      "{\"path\": [\"fps\"], \"value\": " + std::string(100, '[') + std::string(100, ']') + "}";
  // keys ends up with 1001 envelope keys (i from 0 to 1000), and channels with 257 channels (v0 to
  // v256), one more than the 256 that the engine test names as its channel limit.
  Json keys = Json::array(), channels = Json::object();
  for (int i = 0; i <= 1000; ++i) keys.push_back({i / 1000.0, 1});
  for (int i = 0; i <= 256; ++i) channels["v" + std::to_string(i)] = {{"type", "Value"}};
  const auto edit = [](const Json& path, const Json& value) {
    return Json{{"path", path}, {"value", value}}.dump();
  };
  // Edits on this path fail at the value check with 422: a fraction such as 2.5 and zero are both
  // refused.
  const Json count = {"channels", "sparks", "links", "ParticleCount"};
  struct Case {
    const char* What;
    std::string Method, Path, Body;
    // The cases split as follows: 400 for bodies of the wrong shape, 413 for bodies over
    // kMaximumBodyBytes, 422 for well-formed edits the engine refuses, 404 for unknown paths, 405
    // for another method.
    int Status;
  };
  // clang-format off
  const Case cases[] = {
      {"malformed JSON", "POST", "/api/edit", R"({"path": ["fps"], "value": )", 400},
      {"NaN is no JSON", "POST", "/api/edit", R"({"path": ["fps"], "value": NaN})", 400},
      {"a number beyond a double", "POST", "/api/edit", R"({"path": ["fps"], "value": 1e400})", 400},
      {"not an object", "POST", "/api/edit", "[1, 2]", 400},
      {"no value", "POST", "/api/edit", R"({"path": ["fps"]})", 400},
      {"nested too deeply", "POST", "/api/edit", deep, 400},
      {"too large", "POST", "/api/edit", std::string(StudioApi::kMaximumBodyBytes + 1, ' '), 413},
      {"a refused value", "POST", "/api/edit", R"({"path": ["fps"], "value": -1})", 422},
      {"a frame that is no number", "POST", "/api/seek", R"({"frame": "10"})", 400},
      {"a frame beyond any timeline", "POST", "/api/seek", R"({"frame": 1e12})", 400},
      {"a view with the eye on the target", "POST", "/api/view", R"({"eye": [1, 1, 1], "target": [1, 1, 1]})", 400},
      {"a view out of range", "POST", "/api/view", R"({"eye": [1e9, 1, 1], "target": [0, 0, 0]})", 400},
      {"playing as a number", "POST", "/api/play", R"({"playing": 1})", 400},
      {"an unknown request", "POST", "/api/explode", "{}", 404},
      {"an unknown page", "GET", "/etc/passwd", "", 404},
      {"another method", "PUT", "/api/edit", "{}", 405},
      {"a save name that is no string", "POST", "/api/save", R"({"name": 5})", 400},
      {"a discard that is no yes or no", "POST", "/api/open", R"({"name": "a.json", "discard": "yes"})", 400},
      {"a name part too long to back up", "POST", "/api/save", "{\"name\": \"" + std::string(201, 'a') + ".json\"}", 422},
      {"a frame a thousand seconds long", "POST", "/api/edit", edit({"fps"}, 0.001), 422},
      {"a camera without up", "POST", "/api/edit", edit({"camera", "up"}, {0, 0, 0}), 422},
      {"part of a particle", "POST", "/api/edit", edit(count, 2.5), 422},
      {"no particles", "POST", "/api/edit", edit(count, 0), 422},
      {"too many keys", "POST", "/api/edit", edit({"channels", "sparks", "links", "Size Envelope"}, keys), 422},
      {"too many channels", "POST", "/api/edit", edit({"channels"}, channels), 422},
      {"a camera without fromView", "POST", "/api/camera", "{}", 400},
      {"a template that is no name", "POST", "/api/new", R"({"template": 3})", 400},
      {"an export from nowhere", "POST", "/api/export", R"({"folder": "x", "camera": "side"})", 400},
      {"a picture without a name", "GET", "/api/texture", "", 400},
      {"edits that are no list", "POST", "/api/edits", R"({"edits": {"path": ["fps"], "value": 1}})", 400},
      {"a rename without the new name", "POST", "/api/rename", R"({"from": "nozzle", "to": 5})", 400},
      {"a rename to a name taken", "POST", "/api/rename", R"({"from": "nozzle", "to": "floor"})", 422},
      {"edits of which one is refused", "POST", "/api/edits", R"({"edits": [{"path": ["fps"], "value": 60}, {"path": ["fps", 1], "value": 1}]})", 422},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The document is taken before each request, so every refusal must leave it unchanged, with no
    // part of a list of edits left applied.
    const Json before = engine_->Document();
    const HttpResponse response = api_->Handle(Request(c.Method, c.Path, c.Body));
    EXPECT_EQ(response.Status, c.Status) << c.What << ": " << response.Body;
    // Every refusal, whatever its status, answers with JSON whose "ok" is false.
    EXPECT_EQ(JsonOf(response)["ok"], false) << c.What;
    // In the user's words: no library's exception tags.
    EXPECT_THAT(JsonOf(response)["error"].get<std::string>(),
                AllOf(Not(IsEmpty()), Not(HasSubstr("exception")), Not(HasSubstr("std::"))))
        << c.What;
    EXPECT_EQ(engine_->Document(), before) << c.What;
  }
}

// What the frame, edit, document and inspector answers hold (the page itself, its chart script and
// the stream are held by the end-to-end test).
TEST_F(StudioApiTest, AnswersCarryWhatThePageNeeds) {
  const HttpResponse frame = api_->Handle(Request("GET", "/api/frame"));
  ASSERT_EQ(frame.ContentType, "image/jpeg");
  // FF D8 is the JPEG start-of-image marker, so this holds only if the body is a real encoded
  // picture.
  EXPECT_EQ(frame.Body.substr(0, 2), "\xFF\xD8");

  const Json edit = JsonOf(api_->Handle(
      Request("POST", "/api/edit",
              R"({"path": ["channels", "sparks", "links", "Births Per Second"], "value": 123})")));
  EXPECT_EQ(edit["ok"], true);
  // The first edit made in this test, so the undo depth is 1.
  EXPECT_EQ(edit["state"]["undo"], 1);
  const Json document = JsonOf(api_->Handle(Request("GET", "/api/document")));
  EXPECT_EQ(document["channels"]["sparks"]["links"]["Births Per Second"], 123);

  const Json edits = JsonOf(api_->Handle(
      Request("POST", "/api/edits",
              R"({"edits": [{"path": ["fps"], "value": 24}, {"path": ["seed"], "value": 7}]})")));
  // Both edits of the list count as a single step: the undo depth goes from 1 to 2.
  EXPECT_EQ(std::make_tuple(edits["ok"], edits["state"]["undo"], edits["state"]["fps"]),
            std::make_tuple(true, 2, 24));
  EXPECT_EQ(edits["state"]["stats"]["emitters"][0]["channel"], "sparks");
  const Json rename =
      JsonOf(api_->Handle(Request("POST", "/api/rename", R"({"from": "nozzle", "to": "jet"})")));
  // The rename rewrote one link that named "nozzle" and added one more undo step, making 3.
  EXPECT_EQ(std::make_tuple(rename["ok"], rename["links"], rename["state"]["undo"]),
            std::make_tuple(true, 1, 3));
  const Json overlays = JsonOf(api_->Handle(Request("GET", "/api/overlays")));
  EXPECT_EQ(overlays["colliders"][0]["movePath"],
            Json::parse(R"(["channels", "ground", "colliders", 0, "point"])"));
  EXPECT_EQ(overlays["emitters"][0]["position"], Json::parse("[0, 0.25, 0]"));

  HttpRequest picture = Request("GET", "/api/texture");
  picture.Query["name"] = "spark";
  EXPECT_EQ(api_->Handle(picture).ContentType, "image/png");
  EXPECT_EQ(JsonOf(api_->Handle(Request("GET", "/api/templates")))["templates"][0]["name"],
            "empty");
  EXPECT_EQ(JsonOf(api_->Handle(Request("GET", "/api/scenes")))["current"], "fountain.json");
  // The document has unsaved edits from above, so a new scene only asks for a discard and is not
  // made.
  EXPECT_EQ(
      JsonOf(api_->Handle(Request("POST", "/api/new", R"({"template": "empty"})")))["confirm"],
      "discard");

  const Json inspector = JsonOf(api_->Handle(Request("GET", "/api/inspector")));
  // Points into inspector, which outlives the loop and the checks below.
  const Json* sparks = nullptr;
  for (const Json& channel : inspector["channels"])
    if (channel["name"] == "sparks") sparks = &channel;
  ASSERT_NE(sparks, nullptr);
  ASSERT_EQ((*sparks)["links"].size(), 54u);
  std::string kinds;  // of links 0, 1, 2, 6, 16, 18 and 53
  for (const int index : {0, 1, 2, 6, 16, 18, 53})
    kinds += (*sparks)["links"][index]["kind"].get<std::string>() + " ";
  // Kinds of the links at the listed indices, in that order, each followed by a space.
  EXPECT_EQ(kinds, "channel matrix yesno number vector envelope channel ");
  // Link 6 carries the 123 set by the first edit, so the inspector reads the edited document.
  EXPECT_EQ((*sparks)["links"][6]["value"], 123);
  // The choices are the current channel names, with "jet" in place of the renamed "nozzle".
  EXPECT_EQ((*sparks)["links"][0]["choices"], Json::array({"floor", "jet"}));
  EXPECT_TRUE((*sparks)["links"][53]["many"].get<bool>());
}

}  // namespace
}  // namespace apestudio
