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

  // "http://127.0.0.1:PORT/?token=TOKEN" (without the token after --no-token); empty when the
  // server did not start.
  const std::string& url() const { return fUrl; }
  const std::string& token() const { return fToken; }
  int port() const { return fPort; }
  pid_t pid() const { return fPid; }
  // What the server printed before its URL line (or before ending).
  const std::string& output() const { return fOutput; }

 private:
  pid_t fPid = -1;
  int fPort = 0;
  std::string fUrl, fToken, fOutput;
};

#endif
