#include "studio/studio_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

namespace apestudio {
namespace {

using Clock = std::chrono::steady_clock;

// Whether `socket` becomes ready for `events` within `wait` (none when zero or less).
bool Ready(int socket, short events, std::chrono::milliseconds wait) {
  pollfd watched{socket, events, 0};
  const int waited = poll(&watched, 1, static_cast<int>(std::max<long long>(wait.count(), 0)));
  return waited > 0 && (watched.revents & events) != 0;
}

// A connection's socket as httplib reads and writes it, with the studio's limits: each request's
// head and body must arrive by a deadline and its head within a size, however slowly it comes.
class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(int socket, const ServerLimits& limits) : socket_(socket), limits_(limits) {}

  // A new request begins: its deadline and head budget start afresh.
  void StartRequest() {
    deadline_ = Clock::now() + limits_.RequestTime;
    head_bytes_ = 0;
    in_head_ = true;
    last_ = 0;
  }

  bool is_readable() const override { return start_ < end_ || Ready(socket_, POLLIN, Remaining()); }
  bool is_writable() const override {
    pollfd watched{socket_, POLLOUT, 0};
    return poll(&watched, 1, static_cast<int>(limits_.WriteTime.count())) > 0 &&
           (watched.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
  }

  ssize_t read(char* data, size_t size) override {
    if (start_ == end_) {
      if (!Ready(socket_, POLLIN, Remaining())) return -1;
      const ssize_t got = recv(socket_, buffer_, sizeof buffer_, 0);
      if (got <= 0) return -1;
      start_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    const std::size_t given = std::min(size, end_ - start_);
    std::copy_n(buffer_ + start_, given, data);
    start_ += given;
    if (in_head_) {
      for (std::size_t i = 0; i < given && in_head_; ++i) {
        // The head ends at an empty line: "\r\n\r\n" (or bare "\n\n").
        last_ = (last_ << 8) | static_cast<unsigned char>(data[i]);
        in_head_ = (last_ & 0xFFFFFFFFu) != 0x0D0A0D0Au && (last_ & 0xFFFFu) != 0x0A0Au;
      }
      head_bytes_ += given;
      if (in_head_ && head_bytes_ > limits_.MaximumHeadBytes) return -1;
    }
    return static_cast<ssize_t>(given);
  }

  ssize_t write(const char* data, size_t size) override {
    if (!is_writable()) return -1;
    return send(socket_, data, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Address(getsockname, ip, port);
  }
  socket_t socket() const override { return socket_; }

 private:
  std::chrono::milliseconds Remaining() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  }
  void Address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char text[INET6_ADDRSTRLEN] = "";
    port = 0;
    if (get(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    if (address.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
      inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
      port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
      inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
      port = ntohs(v6->sin6_port);
    }
    ip = text;
  }

  int socket_;
  const ServerLimits& limits_;
  Clock::time_point deadline_;
  std::size_t head_bytes_ = 0;
  bool in_head_ = true;
  std::uint32_t last_ = 0;
  char buffer_[4096];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

constexpr char kBoundary[] = "apestudioframe";
// How long a stream waits for a frame before it checks whether its reader is still there.
constexpr std::chrono::milliseconds kStreamPoll{500};

HttpRequest Convert(const httplib::Request& request) {
  HttpRequest converted;
  converted.Method = request.method;
  converted.Path = request.path;
  for (const auto& [key, value] : request.params) converted.Query.emplace(key, value);
  converted.Host = request.get_header_value("Host");
  converted.Origin = request.get_header_value("Origin");
  converted.TokenHeader = request.get_header_value("X-Studio-Token");
  converted.Body = request.body;
  return converted;
}

}  // namespace

// httplib's server with each connection served through a GuardedStream.
class StudioServer::Server : public httplib::Server {
 public:
  explicit Server(const ServerLimits& limits) : limits_(limits) {
    new_task_queue = [this] { return new httplib::ThreadPool(limits_.Workers); };
  }

  // httplib listens with a queue of 5 connections: a burst of others would make the page's own
  // connection wait for the system to try again, a second or more later.
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  bool process_and_close_socket(socket_t socket) override {
    // Answers and frames go out as soon as they are written: with Nagle's algorithm the last
    // small segment of one waits for the reader's delayed acknowledgement, up to 40 ms.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    GuardedStream stream(socket, limits_);
    bool ok = false;
    for (std::size_t served = 0; served < limits_.RequestsPerConnection; ++served) {
      if (svr_sock_ == INVALID_SOCKET || !Ready(socket, POLLIN, limits_.IdleTime)) break;
      stream.StartRequest();
      bool closed = false;
      ok = process_request(stream, served + 1 == limits_.RequestsPerConnection, closed, nullptr);
      if (!ok || closed) break;
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
    return ok;
  }

  ServerLimits limits_;
};

StudioServer::StudioServer(StudioEngine& engine, StudioApi& api, const ServerLimits& limits)
    : engine_(engine), api_(api), server_(std::make_unique<Server>(limits)) {
  server_->set_payload_max_length(StudioApi::kMaximumBodyBytes);
  const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    const HttpResponse answer = api_.Handle(Convert(request));
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Content-Security-Policy",
                        "default-src 'self'; img-src 'self' blob:; style-src 'self'");
    if (!answer.FrameStream) {
      response.status = answer.Status;
      response.set_content(answer.Body, answer.ContentType.c_str());
      return;
    }
    if (streams_.fetch_add(1) >= kMaximumStreams) {
      streams_.fetch_sub(1);
      response.status = 503;
      response.set_content("{\"ok\":false,\"error\":\"too many streams are open\"}",
                           "application/json");
      return;
    }
    auto serial = std::make_shared<std::uint64_t>(0);
    response.set_chunked_content_provider(
        std::string("multipart/x-mixed-replace; boundary=") + kBoundary,
        [this, serial](std::size_t, httplib::DataSink& sink) {
          if (!sink.is_writable()) return false;
          PublishedFrame frame;
          if (!engine_.WaitFrame(*serial, kStreamPoll, &frame)) return sink.is_writable();
          *serial = frame.Serial;
          // One write: the page shows a frame once its closing line is there, and a small last
          // write of its own could wait for the reader's delayed acknowledgement.
          std::string part =
              std::string("--") + kBoundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: " +
              std::to_string(frame.Jpeg.size()) + "\r\nX-Stats: " + frame.Stats + "\r\n\r\n";
          part.append(frame.Jpeg);
          part.append("\r\n");
          return sink.write(part.data(), part.size());
        },
        [this](bool) { streams_.fetch_sub(1); });
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
}

StudioServer::~StudioServer() = default;

int StudioServer::Bind(const std::string& host, int port, std::string* error) {
  const int bound = port == 0 ? server_->bind_to_any_port(host.c_str())
                              : (server_->bind_to_port(host.c_str(), port) ? port : -1);
  if (bound < 0) *error = "cannot listen on " + host + ":" + std::to_string(port);
  if (bound >= 0) server_->WidenBacklog();
  return bound;
}

void StudioServer::Serve() {
  server_->listen_after_bind();
}

void StudioServer::Stop() {
  server_->stop();
}

}  // namespace apestudio
