// The studio's web server (cpp-httplib): hands every request to StudioApi and streams the
// viewport as a multipart JPEG stream (multipart/x-mixed-replace, one part per frame with the
// frame's statistics in an X-Stats header).
//
// Slow and idle clients cannot keep others out: each connection is served by a worker of a pool
// larger than any browser opens, a request's head and body must arrive within a few seconds
// (however slowly they trickle) and its head within 64 KiB, and an idle connection is closed
// after two seconds.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "studio/studio_api.h"

namespace apestudio {

struct ServerLimits {
  std::chrono::milliseconds RequestTime{5000};  // to receive a request's head and body
  std::chrono::milliseconds IdleTime{2000};     // between requests on one connection
  std::chrono::milliseconds WriteTime{5000};    // for each write of an answer to go out
  std::size_t Workers = 128;                    // connections served at once
  std::size_t MaximumHeadBytes = 64 << 10;      // request line and headers
  std::size_t RequestsPerConnection = 100;
};

class StudioServer {
 public:
  // Streams open at once; more are refused so that requests always find a worker.
  static constexpr int kMaximumStreams = 3;

  StudioServer(StudioEngine& engine, StudioApi& api, const ServerLimits& limits = {});
  ~StudioServer();

  // Binds to host:port (port 0: any free one); the port, or -1 with *error.
  int Bind(const std::string& host, int port, std::string* error);
  // Serves until Stop (from another thread).
  void Serve();
  void Stop();

 private:
  class Server;

  StudioEngine& engine_;
  StudioApi& api_;
  std::unique_ptr<Server> server_;
  std::atomic<int> streams_{0};
};

}  // namespace apestudio
