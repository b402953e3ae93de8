// GuardedServer: cpp-httplib's server with the limits a server on a shared machine needs, applied
// before httplib reads a request: the number and total size of a request's header fields, the
// time the whole request head may take, the connections one client may hold, and the listen
// backlog. A request over a limit is answered (431, 408, 503) and its connection closed.
#ifndef ROOTLITE_TOOLS_GUARDEDSERVER_H
#define ROOTLITE_TOOLS_GUARDEDSERVER_H

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>

#include "ServerLimits.h"


class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(const ServerLimits& limits);
  // Binds to host:port (0: a free port) with the listen backlog of the limits; the port, or -1.
  int Bind(const std::string& host, int port);

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Counts a connection of `client`; false when it already holds as many as allowed.
  bool Enter(const std::string& client);
  void Leave(const std::string& client);

  ServerLimits limits_;
  socket_t listening_ = INVALID_SOCKET;
  std::mutex mutex_;
  std::map<std::string, int> connections_;
};

#endif
