#include "ServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

extern char** environ;

ServerProcess::ServerProcess(const std::vector<std::string>& args, int timeLimitSeconds) {
  int out[2];
  if (pipe(out) != 0) return;
  std::vector<std::string> all = {ROOTLITE_BROWSE_BIN, "--timeout", std::to_string(timeLimitSeconds)};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, out[1], 2);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  if (posix_spawn(&fPid, argv[0], &fa, nullptr, argv.data(), environ) != 0) fPid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(out[1]);
  // the URL line, within 20 s
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::regex urlLine("(http://127\\.0\\.0\\.1:([0-9]+)/(\\?token=([0-9a-f]+))?)");
  while (fPid > 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[512];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    fOutput.append(buf, static_cast<size_t>(n));
    // whole lines only: a read may end inside the URL line, after an earlier line
    const size_t lines = fOutput.rfind('\n');
    if (lines == std::string::npos) continue;
    const std::string complete = fOutput.substr(0, lines);
    std::smatch m;
    if (std::regex_search(complete, m, urlLine)) {
      fUrl = m[1];
      fPort = std::stoi(m[2]);
      fToken = m[4];
      break;
    }
  }
  close(out[0]);  // later output (none is expected) goes nowhere
}

ServerProcess::~ServerProcess() {
  if (fPid <= 0) return;
  kill(fPid, SIGTERM);
  int status = 0;
  waitpid(fPid, &status, 0);
}
