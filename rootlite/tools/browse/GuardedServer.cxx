#include "GuardedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

std::string Address(const sockaddr_storage& a) {
  char buf[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
  else if (a.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, buf, sizeof buf);
  return buf;
}
int Port(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// The stream httplib reads requests from and writes responses to: buffered reads that watch the
// request head (its fields, its size, its time), writes bounded in time. Once a request is
// refused, reads fail and writes are dropped, so that only the refusal is sent.
class GuardedStream : public httplib::Stream {
 public:
  GuardedStream(socket_t sock, const ServerLimits& limits, const std::atomic<socket_t>& listening)
      : sock_(sock), limits_(limits), listening_(listening) {}

  // Waits, up to the idle time, for the first byte of the next request; false when none came or
  // the server stops. Then the request's head is timed and counted.
  bool NextRequest(double idleSeconds) {
    if (refused_) return false;
    if (begin_ == end_) {
      const auto until = Clock::now() + Seconds(idleSeconds);
      if (!Fill(until, false)) return false;
    }
    inHead_ = true;
    headBytes_ = 0;
    fields_ = -1;  // the request line is not a field
    lineLength_ = 0;
    headDeadline_ = Clock::now() + Seconds(limits_.headSeconds);
    return true;
  }
  bool Refused() const { return refused_; }

  // httplib asks before it reads: the wait a read would make (a head late past its time answered).
  bool is_readable() const override {
    if (refused_) return false;
    if (begin_ != end_) return true;
    auto* self = const_cast<GuardedStream*>(this);
    return self->Fill(inHead_ ? headDeadline_ : Clock::now() + Seconds(limits_.idleSeconds), inHead_);
  }
  bool is_writable() const override { return !refused_ && Wait(POLLOUT, Seconds(limits_.idleSeconds)); }

  ssize_t read(char* ptr, size_t size) override {
    if (refused_ || size == 0) return -1;
    if (begin_ == end_ && !Fill(inHead_ ? headDeadline_ : Clock::now() + Seconds(limits_.idleSeconds), inHead_))
      return -1;
    size_t n = std::min(size, end_ - begin_);
    if (inHead_) n = Watch(n);
    if (refused_) return -1;
    std::memcpy(ptr, buf_ + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (refused_) return static_cast<ssize_t>(size);  // httplib's own answer to a refused request
    return Send(ptr, size) ? static_cast<ssize_t>(size) : -1;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getpeername(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) ip = Address(a), port = Port(a);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len) == 0) ip = Address(a), port = Port(a);
  }
  socket_t socket() const override { return sock_; }

  // Answers with `status` and a one-line text, and refuses everything after.
  void Refuse(int status, const char* reason, const char* text) {
    if (refused_) return;
    std::string body = std::to_string(status) + " " + text + "\n";
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                    "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body;
    Send(r.data(), r.size());
    refused_ = true;
    // what the client still sends is read for a moment, so that it gets the answer rather
    // than a reset
    shutdown(sock_, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    for (size_t drained = 0; drained < (1u << 20) && Clock::now() < until;) {
      if (!Wait(POLLIN, until - Clock::now())) break;
      ssize_t n = recv(sock_, buf_, sizeof buf_, 0);
      if (n <= 0) break;
      drained += static_cast<size_t>(n);
    }
  }

 private:
  template <typename D>
  static Clock::duration Seconds(D s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }

  bool Stopping() const { return listening_ == INVALID_SOCKET; }

  // Polls for `events`, in short slices so that a stopping server is noticed.
  bool Wait(short events, Clock::duration d) const {
    const auto until = Clock::now() + d;
    for (;;) {
      if (Stopping()) return false;
      auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{sock_, events, 0};
      int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
  }

  // Reads more into the buffer by `until`; a head not received by then is answered 408.
  bool Fill(Clock::time_point until, bool head) {
    begin_ = end_ = 0;
    for (;;) {
      if (!Wait(POLLIN, until - Clock::now())) {
        if (head && !Stopping() && Clock::now() >= until) Refuse(408, "Request Timeout", "the request took too long");
        return false;
      }
      ssize_t n = recv(sock_, buf_, sizeof buf_, 0);
      if (n > 0) {
        end_ = static_cast<size_t>(n);
        return true;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) return false;
    }
  }

  // Counts the next n buffered bytes of the head (up to its end, the empty line); the bytes that
  // may be handed out.
  size_t Watch(size_t n) {
    for (size_t i = 0; i < n; ++i) {
      char c = buf_[begin_ + i];
      if (++headBytes_ > limits_.headerBytes) {
        Refuse(431, "Request Header Fields Too Large", "the request's header is too large");
        return 0;
      }
      if (c != '\n') {
        if (c != '\r') ++lineLength_;
        continue;
      }
      if (lineLength_ == 0) {  // the empty line: the head is complete
        inHead_ = false;
        return i + 1;
      }
      lineLength_ = 0;
      if (++fields_ > limits_.headerFields) {
        Refuse(431, "Request Header Fields Too Large", "too many header fields");
        return 0;
      }
    }
    return n;
  }

  bool Send(const char* p, size_t n) {
    while (n > 0) {
      if (!Wait(POLLOUT, Seconds(limits_.idleSeconds))) return false;
      ssize_t w = send(sock_, p, n, MSG_NOSIGNAL);
      if (w < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }

  socket_t sock_;
  const ServerLimits& limits_;
  const std::atomic<socket_t>& listening_;
  char buf_[16384];
  size_t begin_ = 0, end_ = 0;
  bool inHead_ = false, refused_ = false;
  size_t headBytes_ = 0, lineLength_ = 0;
  int fields_ = 0;
  Clock::time_point headDeadline_;
};

}  // namespace

GuardedServer::GuardedServer(const ServerLimits& limits) : limits_(limits) {
  const int workers = limits_.workers;
  new_task_queue = [workers] { return new httplib::ThreadPool(static_cast<size_t>(workers)); };
  // the port is this server's alone (httplib's default also sets SO_REUSEPORT, which would let a
  // second server share it); SO_REUSEADDR lets it be taken again right after a stop
  set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening_ = sock;
  });
  set_payload_max_length(0);  // no request here has a body
  set_keep_alive_max_count(limits_.requestsPerConnection);
}

int GuardedServer::Bind(const std::string& host, int port) {
  int bound = port;
  if (port == 0)
    bound = bind_to_any_port(host);
  else if (!bind_to_port(host, port))
    bound = -1;
  if (bound <= 0) return -1;
  // httplib listens with a backlog of 5; listening again sets the one wanted
  if (listening_ != INVALID_SOCKET && ::listen(listening_, limits_.backlog) != 0) return -1;
  return bound;
}

bool GuardedServer::Enter(const std::string& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  int& n = connections_[client];
  if (n >= limits_.connectionsPerClient) return false;
  ++n;
  return true;
}

void GuardedServer::Leave(const std::string& client) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (--connections_[client] <= 0) connections_.erase(client);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  // a response's head and body go out in separate writes: without this, the body of every
  // small response waits for the client's delayed acknowledgement (40 ms)
  int yes = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  GuardedStream strm(sock, limits_, svr_sock_);
  std::string client;
  int port = 0;
  strm.get_remote_ip_and_port(client, port);
  bool ok = true;
  if (!Enter(client)) {
    strm.Refuse(503, "Service Unavailable", "too many connections from this address");
    ok = false;
  } else {
    bool closed = false;
    for (size_t n = limits_.requestsPerConnection; n > 0 && !closed && strm.NextRequest(limits_.idleSeconds); --n) {
      if (!process_request(strm, n == 1, closed, nullptr) || strm.Refused()) break;
    }
    Leave(client);
  }
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return ok;
}
