// The server over real sockets: slow, idle and oversized clients are cut off, and the page's
// requests are answered while they dawdle.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "studio/studio_server.h"
#include "studio/tests/studio_fixture.h"

namespace apestudio {
namespace {

constexpr char kToken[] = "feedfacefeedfacefeedfacefeedface";

class StudioServerTest : public studiotest::StudioTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Open("null"));
    engine_->Start();
    limits_.RequestTime = std::chrono::milliseconds(300);
    api_ = std::make_unique<StudioApi>(*engine_, guard_, "");
    server_ = std::make_unique<StudioServer>(*engine_, *api_, limits_);
    std::string error;
    port_ = server_->Bind("127.0.0.1", 0, &error);
    ASSERT_GT(port_, 0) << error;
    guard_.SetPort(port_);
    serving_ = std::thread([this] { server_->Serve(); });
  }
  void TearDown() override {
    for (const int socket : sockets_) close(socket);
    if (server_ != nullptr) server_->Stop();
    if (serving_.joinable()) serving_.join();
    engine_->Stop();
  }

  int Connect() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    sockets_.push_back(socket);
    return socket;
  }
  static bool Send(int socket, const std::string& text) {
    return send(socket, text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
  }
  // Whether the server closes the connection (or answers and closes) within `wait`.
  static bool ClosedWithin(int socket, std::chrono::milliseconds wait) {
    pollfd watched{socket, POLLIN, 0};
    char buffer[4096];
    while (poll(&watched, 1, static_cast<int>(wait.count())) > 0)
      if (recv(socket, buffer, sizeof buffer, 0) <= 0) return true;
    return false;
  }
  // The page's own request: its answer's status line, waiting at most `wait` for it.
  std::string PageRequest(std::chrono::milliseconds wait) {
    const int socket = Connect();
    Send(socket, "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                     "\r\nX-Studio-Token: " + kToken + "\r\nConnection: close\r\n\r\n");
    std::string answer;
    pollfd watched{socket, POLLIN, 0};
    char buffer[4096];
    for (ssize_t got = 1; got > 0 && poll(&watched, 1, static_cast<int>(wait.count())) > 0;)
      if ((got = recv(socket, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, got);
    return answer.substr(0, answer.find('\r'));
  }

  ServerLimits limits_;
  RequestGuard guard_{kToken, {"127.0.0.1"}, 0};
  std::unique_ptr<StudioApi> api_;
  std::unique_ptr<StudioServer> server_;
  std::thread serving_;
  int port_ = 0;
  std::vector<int> sockets_;
};

TEST_F(StudioServerTest, DawdlingClientsAreCutOffAndThePageIsAnswered) {
  // Sixty-four connections that send half a request line and then nothing.
  for (int i = 0; i < 64; ++i) Send(Connect(), "GET /api/st");
  EXPECT_EQ(PageRequest(std::chrono::seconds(4)), "HTTP/1.1 200 OK");

  // A byte at a time, each well within the wait for the next: cut off at the request's deadline.
  const int trickle = Connect();
  bool cut = false;
  for (int i = 0; i < 200 && !cut; ++i)
    cut = !Send(trickle, "G") || ClosedWithin(trickle, std::chrono::milliseconds(20));
  EXPECT_TRUE(cut) << "a trickling request was served for 4 s";

  // A head without end, sent as fast as it goes: cut off at its limit.
  const int flood = Connect();
  std::string lines = "GET / HTTP/1.1\r\n";
  while (lines.size() < (1 << 16)) lines += "X-Filler: " + std::string(100, 'x') + "\r\n";
  bool refused = false;
  for (int i = 0; i < 64 && !refused; ++i) refused = !Send(flood, lines);
  EXPECT_TRUE(refused || ClosedWithin(flood, std::chrono::seconds(4))) << "a 4 MiB head was read";
}

}  // namespace
}  // namespace apestudio
