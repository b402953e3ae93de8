// rootlite-browse for its user alone: the Host header and the token checked on every request,
// files served from the descriptors opened at start, limits on request headers, byte ranges and
// connections, a read timeout that frees the server from slow clients, a listen backlog of 128,
// JSROOT sent as stored with cache headers, and --open. On loopback only, bounded in time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "RJsroot.h"
#include "ServerProcess.h"
#include "TFile.h"
#include "TH1F.h"
#include "TTree.h"
#include "Testing.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

#define SKIP_WITHOUT_JSROOT()                                                                    \
  do {                                                                                            \
    if (rootlite::RJsroot::JsrootDir().empty()) GTEST_SKIP() << "jsroot not set up (npm): not tested"; \
  } while (0)

void WriteHistFile(const std::string& path, const char* name, double fill) {
  TFile f(path.c_str(), "recreate");
  TH1F h(name, "a histogram", 10, 0, 10);
  h.Fill(fill);
  h.Write();
}

// A file of about `mb` MB (a tree of incompressible values, stored uncompressed).
void WriteBigFile(const std::string& path, int mb) {
  TFile f(path.c_str(), "recreate", "", 0);
  auto* t = new TTree("t", "big");
  Double_t x = 0;
  t->Branch("x", &x, "x/D");
  uint64_t s = 1;
  for (int i = 0; i < mb * 131072; ++i) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    x = static_cast<double>(s >> 11);
    t->Fill();
  }
  t->Write();
}

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& s) {
  for (size_t at = 0; at < s.size();) {
    ssize_t n = send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// What arrives on fd until the server closes it or `seconds` pass.
std::string ReadAll(int fd, double seconds) {
  std::string out;
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// One request as written (it should say "Connection: close"); the whole answer.
std::string Raw(int port, const std::string& request, double seconds = 10) {
  int fd = Connect(port);
  if (fd < 0) return "";
  SendAll(fd, request);
  std::string r = ReadAll(fd, seconds);
  close(fd);
  return r;
}

int Status(const std::string& response) {
  return response.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(response.c_str() + 9) : -1;
}

std::string Body(const std::string& response) {
  size_t at = response.find("\r\n\r\n");
  return at == std::string::npos ? "" : response.substr(at + 4);
}

std::string Get(int port, const std::string& path, const std::string& headers) {
  return Raw(port, "GET " + path + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n");
}

long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

TEST(BrowseGuard, HostHeaderAndToken) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-guard");
  WriteHistFile(dir / "a.root", "h", 3);
  ServerProcess server({dir / "a.root"});
  ASSERT_FALSE(server.token().empty()) << server.output();
  ASSERT_EQ(server.token().size(), 32u);
  EXPECT_NE(server.url().find("/?token=" + server.token()), std::string::npos) << server.url();
  const int port = server.port();
  const std::string P = std::to_string(port), T = server.token(), good = "Host: 127.0.0.1:" + P + "\r\n";
  const std::string auth = "Authorization: token " + T + "\r\n";
  struct Case {
    std::string path, headers;
    int status;
  } cases[] = {
      {"/", good + auth, 200},
      {"/", "Host: localhost:" + P + "\r\n" + auth, 200},
      {"/", "Host: LocalHost:" + P + "\r\n" + auth, 200},
      {"/", "Host: [::1]:" + P + "\r\n" + auth, 200},
      // another name (DNS rebinding), port or spelling
      {"/", "Host: evil.example:" + P + "\r\n" + auth, 403},
      {"/", "Host: 127.0.0.1.evil.example:" + P + "\r\n" + auth, 403},
      {"/", "Host: 127.0.0.1:" + std::to_string(port + 1) + "\r\n" + auth, 403},
      {"/", "Host: 127.0.0.1\r\n" + auth, 403},
      {"/", "Host: localhost:" + P + "0\r\n" + auth, 403},
      {"/", auth, 403},  // no Host
      {"/", good + "Host: evil.example\r\n" + auth, 403},
      // the token: in the URL, the page's cookie or an Authorization header, on every request
      {"/?token=" + T, good, 200},
      {"/", good, 403},
      // the token with its last digit changed (to another digit: a random token may end in 0)
      {"/?token=" + T.substr(0, 31) + (T.back() == '0' ? "1" : "0"), good, 403},
      {"/?token=", good, 403},
      {"/", good + "Cookie: rootlite-browse-" + P + "=" + T + "\r\n", 200},
      {"/", good + "Cookie: other=1; rootlite-browse-" + P + "=" + T + "\r\n", 200},
      {"/", good + "Cookie: rootlite-browse-" + std::to_string(port + 1) + "=" + T + "\r\n", 403},
      {"/", good + "Cookie: rootlite-browse-" + P + "=" + T + "x\r\n", 403},
      {"/", good + "Authorization: token " + T + "x\r\n", 403},
      {"/files/0/a.root", good, 403},
      {"/files/0/a.root", good + auth, 200},
      {"/jsroot/build/jsroot.min.js", good, 403},
      {"/jsroot/build/jsroot.min.js?token=" + T, good, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " with " + c.headers);
    std::string r = Get(port, c.path, c.headers);
    EXPECT_EQ(Status(r), c.status) << r.substr(0, 300);
    if (c.status == 403) EXPECT_EQ(Body(r).find("rootlite-browser"), std::string::npos);
  }
  // the token in the URL sets the cookie that the page's own requests then carry
  std::string r = Get(port, "/?token=" + T, good);
  EXPECT_NE(r.find("Set-Cookie: rootlite-browse-" + P + "=" + T + "; Path=/; HttpOnly; SameSite=Strict"),
            std::string::npos)
      << r.substr(0, 400);

  // --no-token: no token, the Host still checked
  ServerProcess open({"--no-token", dir / "a.root"});
  ASSERT_FALSE(open.url().empty()) << open.output();
  EXPECT_TRUE(open.token().empty()) << open.url();
  const std::string OP = std::to_string(open.port());
  EXPECT_EQ(Status(Get(open.port(), "/", "Host: 127.0.0.1:" + OP + "\r\n")), 200);
  EXPECT_EQ(Status(Get(open.port(), "/files/0/a.root", "Host: localhost:" + OP + "\r\n")), 200);
  EXPECT_EQ(Status(Get(open.port(), "/", "Host: evil.example:" + OP + "\r\n")), 403);
}

// Each file is read from the descriptor opened at start: a file renamed over the path later,
// or a link turned elsewhere, is not what is served.
TEST(BrowseGuard, ServesTheFilesOpenedAtStart) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-guard");
  WriteHistFile(dir / "a.root", "h", 3);
  WriteHistFile(dir / "target.root", "t", 4);
  WriteHistFile(dir / "secret.root", "secret", 5);
  fs::create_symlink("target.root", dir / "link.root");
  const std::string a = testing_rl::ReadFile(dir / "a.root"), target = testing_rl::ReadFile(dir / "target.root");
  ServerProcess server({dir / "a.root", dir / "link.root"});
  ASSERT_FALSE(server.url().empty()) << server.output();
  httplib::Client cli("127.0.0.1", server.port());
  cli.set_default_headers({{"Authorization", "token " + server.token()}});
  cli.set_read_timeout(10);
  fs::copy_file(dir / "secret.root", dir / "new.root");
  fs::rename(dir / "new.root", dir / "a.root");
  fs::remove(dir / "link.root");
  fs::create_symlink("secret.root", dir / "link.root");
  fs::remove(dir / "target.root");
  fs::copy_file(dir / "secret.root", dir / "target.root");
  auto r0 = cli.Get("/files/0/a.root");
  ASSERT_TRUE(r0);
  EXPECT_EQ(r0->status, 200);
  EXPECT_EQ(r0->body, a);
  auto r1 = cli.Get("/files/1/target.root");  // the link, by the name of what it pointed to
  ASSERT_TRUE(r1);
  EXPECT_EQ(r1->status, 200);
  EXPECT_EQ(r1->body, target);
  auto part = cli.Get("/files/0/a.root", httplib::Headers{{"Range", "bytes=0-3,100-131"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_NE(part->body.find(a.substr(100, 32)), std::string::npos);
}

// One request with 2,000,000 header fields, 14 of them at once: each refused (431) once past
// the limit, the server's memory stays small, and it goes on serving. A head too large in
// bytes is refused too.
TEST(BrowseGuard, HeaderFloodIsRefused) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-guard");
  WriteHistFile(dir / "a.root", "h", 3);
  ServerProcess server({dir / "a.root"});
  ASSERT_FALSE(server.url().empty()) << server.output();
  const int port = server.port();
  const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nAuthorization: token " + server.token() + "\r\n";
  std::string chunk;
  for (int i = 0; i < 4096; ++i) chunk += "X-Flood: 1234567\r\n";  // 18 bytes a field
  constexpr long kFields = 2000000;
  std::atomic<int> refused{0};
  std::atomic<long> sentMax{0};
  std::vector<std::thread> floods;
  for (int c = 0; c < 14; ++c)
    floods.emplace_back([&] {
      int fd = Connect(port);
      if (fd < 0) return;
      std::string got;
      long sent = 0;
      bool ok = SendAll(fd, head);
      for (; ok && sent < kFields; sent += 4096) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) break;  // the answer came
        ok = SendAll(fd, chunk);
      }
      got = ReadAll(fd, 10);
      if (Status(got) == 431) ++refused;
      long prev = sentMax;
      while (sent > prev && !sentMax.compare_exchange_weak(prev, sent)) {
      }
      close(fd);
    });
  for (auto& t : floods) t.join();
  EXPECT_EQ(refused, 14);
  EXPECT_LT(sentMax, kFields) << "the server read every field";
  const long rss = RssKb(server.pid());
  EXPECT_GT(rss, 0);
  EXPECT_LT(rss, 150 * 1024) << rss << " kB";
  // a head of a few fields, too large in bytes
  std::string big = head;
  for (int i = 0; i < 6; ++i) big += "X-Big: " + std::string(7000, 'a') + "\r\n";
  EXPECT_EQ(Status(Raw(port, big + "\r\n")), 431);
  // and the server goes on
  EXPECT_EQ(Status(Raw(port, head + "Connection: close\r\n\r\n")), 200);
}

// 14 slow clients, each holding a connection with half a request, do not keep others waiting,
// and the read timeout ends them (408). One client holds at most 24 connections.
TEST(BrowseGuard, SlowClientsAndConnectionsPerClient) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-guard");
  WriteHistFile(dir / "a.root", "h", 3);
  ServerProcess server({"--read-timeout", "5", dir / "a.root"});
  ASSERT_FALSE(server.url().empty()) << server.output();
  const int port = server.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string full = "GET /?token=" + server.token() + " HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
  std::vector<int> slow;
  for (int i = 0; i < 14; ++i) {
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "GET / HTTP/1.1\r\n" + host));  // and nothing more
    slow.push_back(fd);
  }
  usleep(200000);
  // served before the slow ones' time is up (5 s): none of them has its answer yet
  EXPECT_EQ(Status(Raw(port, full, 20)), 200) << "a slow client kept another waiting";
  for (int fd : slow) {
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "a slow client was answered before another client was served";
  }
  for (int fd : slow) {
    std::string r = ReadAll(fd, 8);
    EXPECT_EQ(Status(r), 408) << r.substr(0, 200);
    close(fd);
  }
  // connections from one address: beyond 24 at once, refused (503) at once; the others wait for
  // their requests (5 s)
  usleep(300000);  // the server is done with the slow ones
  // (in the order of the answers, whatever the machine's speed: every refusal comes before the
  // first of the others is closed by the timeout)
  std::vector<int> many;
  for (int i = 0; i < 30; ++i) many.push_back(Connect(port));
  int refused = 0, timedOut = 0, other = 0, refusedLate = 0;
  std::vector<bool> answered(many.size(), false);
  for (const auto until = Clock::now() + std::chrono::seconds(30); refused + timedOut + other < 30 && Clock::now() < until;) {
    for (size_t i = 0; i < many.size(); ++i) {
      pollfd p{many[i], POLLIN, 0};
      if (many[i] < 0 || answered[i] || poll(&p, 1, 0) <= 0) continue;
      answered[i] = true;
      const std::string r = ReadAll(many[i], 10);
      if (Status(r) == 503) {
        ++refused;
        if (timedOut > 0) ++refusedLate;
      } else {
        (r.empty() ? timedOut : other)++;  // closed, silently, when no request came
      }
    }
    usleep(20000);
  }
  EXPECT_EQ(refused, 6);
  EXPECT_EQ(refusedLate, 0) << "a connection over the limit waited for the others' timeout";
  EXPECT_EQ(timedOut, 24);
  EXPECT_EQ(other, 0);
  for (int fd : many)
    if (fd >= 0) close(fd);
  usleep(300000);
  EXPECT_EQ(Status(Raw(port, full)), 200);
}

// Range: bytes=0-,0-,... x100 sends the file once; more ranges apart than the limit, the whole
// file; what is sent never exceeds the file.
TEST(BrowseGuard, RangeFloodSendsTheFileOnce) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-guard");
  WriteBigFile(dir / "big.root", 1);
  const std::string big = testing_rl::ReadFile(dir / "big.root");
  ASSERT_GT(big.size(), 1000000u);
  ServerProcess server({dir / "big.root"});
  ASSERT_FALSE(server.url().empty()) << server.output();
  httplib::Client cli("127.0.0.1", server.port());
  cli.set_default_headers({{"Authorization", "token " + server.token()}});
  cli.set_read_timeout(20);
  auto ranges = [](int n, const std::function<std::string(int)>& one) {
    std::string s = "bytes=";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + one(i);
    return s;
  };
  auto r = cli.Get("/files/0/big.root", httplib::Headers{{"Range", ranges(100, [](int) { return "0-"; })}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 206);
  EXPECT_EQ(r->body.size(), big.size());
  EXPECT_EQ(r->body, big);
  r = cli.Get("/files/0/big.root", httplib::Headers{{"Range", ranges(100, [](int i) { return std::to_string(i) + "-"; })}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 206);
  EXPECT_EQ(r->body, big);
  // 150 apart: 150 parts; 300 apart: over the limit, the whole file
  r = cli.Get("/files/0/big.root",
              httplib::Headers{{"Range", ranges(150, [](int i) { return std::to_string(1000 * i) + "-" + std::to_string(1000 * i + 9); })}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 206);
  EXPECT_LT(r->body.size(), 150u * 200);
  EXPECT_NE(r->body.find(big.substr(149000, 10)), std::string::npos);
  r = cli.Get("/files/0/big.root",
              httplib::Headers{{"Range", ranges(300, [](int i) { return std::to_string(1000 * i) + "-" + std::to_string(1000 * i + 9); })}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, big);
}

// JSROOT as stored (no compression, whatever the client accepts), with ETag and Cache-Control;
// a request naming the ETag gets 304.
TEST(BrowseGuard, JsrootSentAsStoredWithCacheHeaders) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-guard");
  WriteHistFile(dir / "a.root", "h", 3);
  ServerProcess server({dir / "a.root"});
  ASSERT_FALSE(server.url().empty()) << server.output();
  httplib::Client cli("127.0.0.1", server.port());
  cli.set_default_headers({{"Authorization", "token " + server.token()}});
  cli.set_read_timeout(10);
  const std::string bundle = testing_rl::ReadFile(rootlite::RJsroot::JsrootDir() + "/build/jsroot.min.js");
  auto r = cli.Get("/jsroot/build/jsroot.min.js", httplib::Headers{{"Accept-Encoding", "br, gzip, deflate"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_FALSE(r->has_header("Content-Encoding"));
  EXPECT_EQ(r->body, bundle);
  EXPECT_NE(r->get_header_value("Content-Type").find("javascript"), std::string::npos);
  EXPECT_NE(r->get_header_value("Cache-Control").find("max-age="), std::string::npos);
  const std::string etag = r->get_header_value("ETag");
  ASSERT_FALSE(etag.empty());
  auto again = cli.Get("/jsroot/build/jsroot.min.js", httplib::Headers{{"If-None-Match", etag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  auto page = cli.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  for (const char* p : {"/jsroot/../../etc/passwd", "/jsroot/build/../../../../etc/passwd", "/jsroot/", "/jsroot/build"}) {
    auto bad = cli.Get(p);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 404) << p;
  }
}

// The listen backlog is 128 (ss shows it as the listening socket's Send-Q).
TEST(BrowseGuard, ListenBacklog) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-guard");
  WriteHistFile(dir / "a.root", "h", 3);
  ServerProcess server({dir / "a.root"});
  ASSERT_FALSE(server.url().empty()) << server.output();
  std::string ss;
  if (testing_rl::RunCommand("ss -ltnH 'sport = :" + std::to_string(server.port()) + "' 2>/dev/null", &ss) != 0 ||
      ss.empty())
    GTEST_SKIP() << "ss (iproute2) not found";
  // State Recv-Q Send-Q Local Peer
  char state[32] = "";
  long recvq = -1, sendq = -1;
  ASSERT_EQ(std::sscanf(ss.c_str(), "%31s %ld %ld", state, &recvq, &sendq), 3) << ss;
  EXPECT_EQ(sendq, 128) << ss;
}

// --open starts the desktop's browser (xdg-open) on the URL with its token.
TEST(BrowseGuard, OpenStartsTheBrowser) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-guard");
  WriteHistFile(dir / "a.root", "h", 3);
  fs::create_directory(dir / "bin");
  testing_rl::WriteFile(dir / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + (dir / "opened.txt") + "'\n");
  fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (dir / "bin:" + path).c_str(), 1);
  ServerProcess server({"--open", dir / "a.root"});
  setenv("PATH", path.c_str(), 1);
  ASSERT_FALSE(server.url().empty()) << server.output();
  std::string opened;
  for (int i = 0; i < 100 && opened.empty(); ++i) {
    usleep(50000);
    opened = testing_rl::ReadFile(dir / "opened.txt");
  }
  EXPECT_EQ(opened, server.url() + "\n");
}
