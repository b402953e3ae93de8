// ServerProcess: a rootlite-browse server started for a test (always with a time
// limit, so that it ends by itself), its URL read from its first line of output.
// Stopped (SIGTERM, then reaped) when the object goes.
#ifndef ROOTLITE_TESTS_SERVERPROCESS_H
#define ROOTLITE_TESTS_SERVERPROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& args, int timeLimitSeconds = 60);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // "http://127.0.0.1:PORT/"; empty when the server did not start.
  const std::string& url() const { return fUrl; }
  int port() const { return fPort; }
  // What the server printed before its URL line (or before ending).
  const std::string& output() const { return fOutput; }

 private:
  pid_t fPid = -1;
  int fPort = 0;
  std::string fUrl, fOutput;
};

#endif
