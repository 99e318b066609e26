/*
 * Turns one HttpRequest into one HttpResponse without touching sockets. Handle takes the token
 * from the X-Studio-Token header, else from the query's "token", asks the RequestGuard about it,
 * checks the body's size, and passes the request to Route. Route serves the page's files and the
 * GET queries, or checks and parses a POST body and hands it to Post, which reads the fields it
 * needs before doing anything. Every read or change of the engine goes through engine_.Call, so it
 * runs on the engine's thread. Refusals and failures come back as JSON {"ok": false, "error":
 * ...}.
 */
#include "studio/studio_api.h"

#include <cmath>

#include "studio/edit_rules.h"
#include "studio/scene_document.h"
#include "studio/web_assets.h"

namespace apestudio {
namespace {

using apescene::Json;

// The last field is false: the server sends this Body rather than streaming frames.
HttpResponse JsonResponse(int status, const Json& body) {
  return {status, "application/json", JsonText(body), false};
}

HttpResponse Error(int status, const std::string& message) {
  return JsonResponse(status, {{"ok", false}, {"error", message}});
}

// How deeply the text's arrays and objects nest (strings skipped); stops counting past `limit`.
int NestingDepth(const std::string& text, int limit) {
  // Scans the raw text before any parsing, so a deeply nested body never reaches the parser.
  // Example: [[1],{"a":"[["}] gives 2, because the brackets inside the string are skipped.
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      // The character after a backslash is passed over, so an escaped quote does not end the
      // string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Stops early: past the limit the result only shows that it is over, e.g. 65 for a limit of
      // 64.
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// A finite 3-vector within the studio's range.
bool ReadVector(const Json& value, D3DXVECTOR3* vector) {
  // Writes *vector only when all three parts pass. NaN, infinities and any number larger in size
  // than kMaximumMagnitude are refused before they are narrowed to float.
  if (!value.is_array() || value.size() != 3) return false;
  float parts[3];
  for (int i = 0; i < 3; ++i) {
    if (!value[i].is_number()) return false;
    const double number = value[i].get<double>();
    if (!std::isfinite(number) || std::fabs(number) > kMaximumMagnitude) return false;
    parts[i] = static_cast<float>(number);
  }
  *vector = D3DXVECTOR3(parts[0], parts[1], parts[2]);
  return true;
}

// Null both for a body that is not an object and for a missing key. The pointer refers into `body`
// and is valid only while `body` lives.
const Json* Member(const Json& body, const char* key) {
  if (!body.is_object()) return nullptr;
  const auto found = body.find(key);
  return found == body.end() ? nullptr : &*found;
}

// A member that must be a string when given: false when it is given as something else.
bool OptionalString(const Json& body, const char* key, std::string* value) {
  // An absent member leaves *value as the caller set it, so callers preset their defaults (e.g.
  // camera "scene").
  const Json* member = Member(body, key);
  if (member == nullptr) return true;
  if (!member->is_string()) return false;
  *value = member->get<std::string>();
  return true;
}

// A yes/no member, no when absent: false when it is given as something else.
bool OptionalFlag(const Json& body, const char* key, bool* value) {
  const Json* member = Member(body, key);
  if (member == nullptr) return true;
  if (!member->is_boolean()) return false;
  *value = member->get<bool>();
  return true;
}

// "[json.exception.parse_error.101] parse error at ..." without its bracketed tag.
std::string WithoutTag(const std::string& text) {
  // Drops the tag only when the text starts with '[' and holds "] ". Any other text comes back
  // whole.
  const std::size_t tag_end = text.find("] ");
  return text.compare(0, 1, "[") == 0 && tag_end != std::string::npos ? text.substr(tag_end + 2)
                                                                      : text;
}

std::string WithToken(std::string_view page, const std::string& token) {
  // Replaces each {{TOKEN}} in the page with the guard's token.
  std::string text(page);
  const std::string mark = "{{TOKEN}}";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
    text.replace(at, mark.size(), token);
  return text;
}

}  // namespace

StudioApi::StudioApi(StudioEngine& engine, const RequestGuard& guard, std::string chart_js)
    : engine_(engine), guard_(guard), chart_js_(std::move(chart_js)) {}

HttpResponse StudioApi::Handle(const HttpRequest& request) {
  try {
    const auto query_token = request.Query.find("token");
    const std::string token = !request.TokenHeader.empty()         ? request.TokenHeader
                              : query_token != request.Query.end() ? query_token->second
                                                                   : "";
    // The guard runs before the size check, so a refused request gets 403 whatever its size.
    if (const std::string refusal = guard_.Refusal(token, request.Host, request.Origin);
        !refusal.empty())
      return Error(403, refusal);
    if (request.Body.size() > kMaximumBodyBytes) return Error(413, "the request is too large");
    return Route(request);
  } catch (const std::bad_alloc&) {
    return Error(500, "the studio ran out of memory for this request; it was not made");
  } catch (const std::exception& e) {
    return Error(500, "the studio failed: " + WithoutTag(e.what()));
  }
}

HttpResponse StudioApi::Route(const HttpRequest& request) {
  const std::string& path = request.Path;
  if (request.Method == "GET") {
    if (path == "/" || path == "/index.html")
      return {200, "text/html; charset=utf-8", WithToken(IndexHtml(), guard_.Token()), false};
    if (path == "/studio.js")
      return {200, "text/javascript; charset=utf-8", std::string(StudioJs()), false};
    if (path == "/studio.css")
      return {200, "text/css; charset=utf-8", std::string(StudioCss()), false};
    if (path == "/chart.js") {
      if (chart_js_.empty()) return Error(404, "the charting library is not installed");
      return {200, "text/javascript; charset=utf-8", chart_js_, false};
    }
    // No body here: FrameStream tells the server to stream the frames itself.
    if (path == "/api/stream") return {200, "", "", true};
    Json body;
    if (path == "/api/state") {
      // Call waits for the work to finish, so `body`, captured by reference, is filled before it
      // is sent.
      engine_.Call([&] { body = engine_.State(); });
    } else if (path == "/api/inspector") {
      engine_.Call([&] { body = engine_.Inspector(); });
    } else if (path == "/api/scenes") {
      engine_.Call([&] { body = engine_.Scenes(); });
    } else if (path == "/api/templates") {
      engine_.Call([&] { body = engine_.Templates(); });
    } else if (path == "/api/textures") {
      engine_.Call([&] { body = engine_.Textures(); });
    } else if (path == "/api/texture") {
      const auto name = request.Query.find("name");
      if (name == request.Query.end()) return Error(400, "expected ?name=a picture's name");
      std::string png, error;
      bool made = false;
      engine_.Call([&] { made = engine_.TexturePreview(name->second, &png, &error); });
      if (!made) return Error(422, error);
      return {200, "image/png", std::move(png), false};
    } else if (path == "/api/overlays") {
      engine_.Call([&] { body = engine_.Overlays(); });
    } else if (path == "/api/document") {
      engine_.Call([&] { body = engine_.Document(); });
    } else if (path == "/api/export") {
      engine_.Call([&] { body = engine_.ExportProgress(); });
    } else if (path == "/api/frame") {
      PublishedFrame frame;
      // Asks for a frame with a serial above 0 without waiting. Until a frame has been published
      // the answer is 503.
      if (!engine_.WaitFrame(0, std::chrono::milliseconds(0), &frame))
        return Error(503, "no frame yet");
      return {200, "image/jpeg", frame.Jpeg, false};
    } else {
      return Error(404, "no such page");
    }
    return JsonResponse(200, body);
  }
  if (request.Method != "POST") return Error(405, "only GET and POST are answered");
  // The depth is checked on the raw text, before Json::parse, against the same limit it is counted
  // to.
  if (NestingDepth(request.Body, kMaximumBodyDepth) > kMaximumBodyDepth)
    return Error(400, "the request's JSON nests too deeply");
  Json body;
  try {
    // An empty body counts as {}, so requests with no fields (undo, redo, step...) need no body.
    body = request.Body.empty() ? Json::object() : Json::parse(request.Body);
  } catch (const Json::parse_error& e) {
    return Error(400, "the request is not valid JSON (at byte " + std::to_string(e.byte) + ")");
  } catch (const Json::exception& e) {
    return Error(400, "the request is not valid JSON: " + WithoutTag(e.what()));
  }
  // A body that parses as an array or a scalar is refused here, so Post only ever sees an object.
  if (!body.is_object()) return Error(400, "the request's body must be a JSON object");
  return Post(path, body);
}

HttpResponse StudioApi::Post(const std::string& path, const Json& body) {
  Outcome outcome;
  Json extra = Json::object();
  // Each request's work and the State read that follows it share one Call, so extra["state"]
  // already shows the change.
  const auto run = [&](const std::function<Outcome()>& work) {
    engine_.Call([&] {
      outcome = work();
      extra["state"] = engine_.State();
    });
  };
  if (path == "/api/edit") {
    const Json* edit_path = Member(body, "path");
    const Json* value = Member(body, "value");
    if (edit_path == nullptr || value == nullptr)
      return Error(400, "an edit needs \"path\" and \"value\"");
    run([&] { return engine_.Edit(*edit_path, *value); });
    // The edited path is echoed back, so the page knows which field the answer is about.
    extra["path"] = *edit_path;
  } else if (path == "/api/edits") {
    const Json* edits = Member(body, "edits");
    if (edits == nullptr || !edits->is_array())
      return Error(400, "expected {\"edits\": [{\"path\": [...], \"value\": ...}, ...]}");
    run([&] { return engine_.Edits(*edits); });
  } else if (path == "/api/rename") {
    const Json* from = Member(body, "from");
    const Json* to = Member(body, "to");
    if (from == nullptr || to == nullptr || !from->is_string() || !to->is_string())
      return Error(400, "expected {\"from\": a channel's name, \"to\": its new name}");
    std::size_t rewritten = 0;
    run([&] {
      return engine_.RenameChannel(from->get<std::string>(), to->get<std::string>(), &rewritten);
    });
    extra["links"] = rewritten;
  } else if (path == "/api/undo") {
    run([&] { return engine_.Undo(); });
  } else if (path == "/api/redo") {
    run([&] { return engine_.Redo(); });
  } else if (path == "/api/play") {
    const Json* playing = Member(body, "playing");
    if (playing == nullptr || !playing->is_boolean())
      return Error(400, "expected {\"playing\": true or false}");
    run([&] {
      engine_.SetPlaying(playing->get<bool>());
      return Outcome{};
    });
  } else if (path == "/api/step") {
    run([&] { return engine_.Step(); });
  } else if (path == "/api/restart") {
    run([&] { return engine_.Restart(); });
  } else if (path == "/api/seek") {
    const Json* frame = Member(body, "frame");
    // The range is checked on the value read as a double before get<int>, so an integer too large
    // for int is refused rather than narrowed. Allowed values run from 1 to kMaximumFrames.
    if (frame == nullptr || !frame->is_number_integer() || frame->get<double>() < 1 ||
        frame->get<double>() > kMaximumFrames)
      return Error(400, "expected {\"frame\": a whole number from 1}");
    run([&] { return engine_.Seek(frame->get<int>()); });
  } else if (path == "/api/view") {
    const Json* reset = Member(body, "reset");
    // A true "reset" wins over everything else: "eye" and "target" are then not read.
    if (reset != nullptr && reset->is_boolean() && reset->get<bool>()) {
      run([&] { return engine_.ResetView(); });
    } else {
      D3DXVECTOR3 eye, target;
      const Json* eye_json = Member(body, "eye");
      const Json* target_json = Member(body, "target");
      if (eye_json == nullptr || target_json == nullptr || !ReadVector(*eye_json, &eye) ||
          !ReadVector(*target_json, &target))
        return Error(400, "expected {\"eye\": [x, y, z], \"target\": [x, y, z]} of finite numbers");
      const D3DXVECTOR3 sight = target - eye;
      // The view needs a direction: an eye within 1e-4 of the target is refused. Example: eye
      // [0,0,0] and target [0,0,0.00005] give a length of 0.00005, which is refused.
      if (!(D3DXVec3Length(&sight) > 1e-4f)) return Error(400, "the eye lies on the target");
      run([&] { return engine_.SetView(eye, target); });
    }
  } else if (path == "/api/save") {
    std::string name;
    bool overwrite = false;
    if (!OptionalString(body, "name", &name) || !OptionalFlag(body, "overwrite", &overwrite))
      return Error(400, "expected {\"name\": a file name, \"overwrite\": true or false}");
    run([&] { return engine_.Save(name, overwrite); });
  } else if (path == "/api/open") {
    std::string name;
    bool discard = false;
    if (!OptionalString(body, "name", &name) || !OptionalFlag(body, "discard", &discard))
      return Error(400, "expected {\"name\": a file name, \"discard\": true or false}");
    run([&] { return engine_.OpenFile(name, discard); });
  } else if (path == "/api/export") {
    // Only "camera" is checked against its allowed values here; "video" goes on to StartExport as
    // given.
    std::string folder, camera = "scene", video = "none";
    if (!OptionalString(body, "folder", &folder) || !OptionalString(body, "camera", &camera) ||
        !OptionalString(body, "video", &video) || (camera != "scene" && camera != "view"))
      return Error(400,
                   "expected {\"folder\": a folder name, \"camera\": \"scene\" or \"view\", "
                   "\"video\": \"none\", \"mp4\" or \"webm\"}");
    run([&] { return engine_.StartExport(folder, camera == "view", video); });
  } else if (path == "/api/camera") {
    const Json* from_view = Member(body, "fromView");
    // "fromView" must be exactly true; false, or any other value, is refused.
    if (from_view == nullptr || *from_view != true)
      return Error(400, "expected {\"fromView\": true}");
    run([&] { return engine_.CameraFromView(); });
  } else if (path == "/api/new") {
    std::string name;
    bool discard = false;
    if (!OptionalString(body, "template", &name) || !OptionalFlag(body, "discard", &discard))
      return Error(400, "expected {\"template\": a template's name, \"discard\": true or false}");
    run([&] { return engine_.NewScene(name, discard); });
  } else {
    return Error(404, "no such request");
  }
  // "error" is written only on refusal and "message" only on success, so the page reads
  // Outcome.Message under one key or the other.
  extra["ok"] = outcome.Ok;
  if (!outcome.Ok) extra["error"] = outcome.Message;
  if (outcome.Ok && !outcome.Message.empty()) extra["message"] = outcome.Message;
  if (outcome.Queued) extra["queued"] = true;
  if (!outcome.Confirm.empty()) extra["confirm"] = outcome.Confirm;
  if (!outcome.Suggestion.empty()) extra["suggestion"] = outcome.Suggestion;
  // A refusal the user may overrule, or that suggests another way, is a conflict, not a fault.
  const bool conflict = !outcome.Confirm.empty() || !outcome.Suggestion.empty();
  // 200 when the request was made (queued edits too). 409 when the refusal can be confirmed or
  // comes with a suggestion, e.g. a save that asks for "overwrite". 422 for any other refusal.
  return JsonResponse(outcome.Ok ? 200 : conflict ? 409 : 422, extra);
}

}  // namespace apestudio
