// The rootlite prompt in a real terminal (a pty): Ctrl-C interrupts a running
// loop and drops a half-typed line, and the history is kept across sessions.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Testing.h"

namespace {

class Terminal {
 public:
  Terminal(const std::string& dir) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("HOME", dir.c_str(), 1);
      setenv("TERM", "xterm", 1);
      execl(ROOTLITE_PROMPT, ROOTLITE_PROMPT, "-l", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  bool Started() const { return pid_ > 0; }
  void Type(const std::string& keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), ssize_t(keys.size())); }
  // Reads until `text` has appeared `times` times since the start; false after 30 s.
  bool WaitFor(const std::string& text, int times = 1) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Count(text) < times) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return Count(text) >= times;
      seen_.append(buf, n);
    }
    return true;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (size_t at = seen_.find(text); at != std::string::npos; at = seen_.find(text, at + text.size())) ++n;
    return n;
  }
  int Wait() {
    int status = 0;
    // drain the terminal so the prompt never blocks on its output
    while (waitpid(pid_, &status, WNOHANG) == 0) WaitFor("\x01never\x01") || true;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Seen() const { return seen_; }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string seen_;
};

}  // namespace

TEST(PromptTerminal, CtrlCInterruptsALoopAndHistoryIsKept) {
  testing_rl::ScratchDir dir("prompt-pty");
  {
    Terminal t(dir.path());
    ASSERT_TRUE(t.Started());
    ASSERT_TRUE(t.WaitFor("root [0] ")) << t.Seen();
    t.Type("int a = 42;\n");
    ASSERT_TRUE(t.WaitFor("root [1] ")) << t.Seen();
    t.Type("a\n");
    ASSERT_TRUE(t.WaitFor("(int) 42")) << t.Seen();
    ASSERT_TRUE(t.WaitFor("root [2] ")) << t.Seen();
    t.Type("volatile long spins = 0; while (true) spins = spins + 1;\n");
    usleep(500 * 1000);
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("*** Break *** keyboard interrupt")) << t.Seen();
    ASSERT_TRUE(t.WaitFor("root [3] ")) << t.Seen();
    // a half-typed line is dropped by Ctrl-C
    t.Type("not C++ at all");
    ASSERT_TRUE(t.WaitFor("not C++ at all")) << t.Seen();
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("root [3] ", 2)) << t.Seen();
    t.Type("spins > 0\n");
    ASSERT_TRUE(t.WaitFor("(bool) true")) << t.Seen();
    // three entries back: "a" (after it came the loop and the comparison)
    t.Type("\x1b[A\x1b[A\x1b[A\n");
    ASSERT_TRUE(t.WaitFor("(int) 42", 2)) << t.Seen();
    t.Type(".q\n");
    EXPECT_EQ(t.Wait(), 0) << t.Seen();
    EXPECT_EQ(t.Seen().find("unknown type name"), std::string::npos) << "the dropped line was run:\n" << t.Seen();
  }
  std::string history = testing_rl::ReadFile(dir / ".rootlite_history");
  EXPECT_NE(history.find("int a = 42;"), std::string::npos) << history;
  EXPECT_NE(history.find("while (true) spins = spins + 1;"), std::string::npos) << history;
  EXPECT_EQ(history.find("not C++ at all"), std::string::npos) << history;

  // a new session starts with the history of the last one: .q, a, spins > 0,
  // the loop, a, int a = 42;
  Terminal again(dir.path());
  ASSERT_TRUE(again.WaitFor("root [0] ")) << again.Seen();
  again.Type("\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\x1b[A\n");
  ASSERT_TRUE(again.WaitFor("root [1] ")) << again.Seen();
  again.Type("a\n");
  EXPECT_TRUE(again.WaitFor("(int) 42")) << "history did not bring back 'int a = 42;':\n" << again.Seen();
  again.Type(".q\n");
  EXPECT_EQ(again.Wait(), 0);
}

// Tab completes from clang's code completion: globals, members after '.' and
// '->', class members after '::'; file names after a command.
TEST(PromptTerminal, TabCompletes) {
  testing_rl::ScratchDir dir("prompt-pty");
  testing_rl::WriteFile(dir / "completable_macro.C", "int completable_macro() { return 8; }\n");
  Terminal t(dir.path());
  ASSERT_TRUE(t.Started());
  ASSERT_TRUE(t.WaitFor("root [0] ")) << t.Seen();
  t.Type("int myVariable = 5;\n");
  ASSERT_TRUE(t.WaitFor("root [1] ")) << t.Seen();
  t.Type("myVar\t");
  ASSERT_TRUE(t.WaitFor("myVariable")) << t.Seen();
  t.Type("\n");
  ASSERT_TRUE(t.WaitFor("(int) 5")) << t.Seen();
  t.Type("TNamed nn(\"a\", \"the title\"); TNamed* pn = &nn;\n");
  ASSERT_TRUE(t.WaitFor("root [3] ")) << t.Seen();
  t.Type("nn.GetTi\t");
  ASSERT_TRUE(t.WaitFor("nn.GetTitle")) << t.Seen();
  t.Type("()\n");
  ASSERT_TRUE(t.WaitFor("(const char *) \"the title\"")) << t.Seen();
  t.Type("pn->GetNa\t");
  ASSERT_TRUE(t.WaitFor("pn->GetName")) << t.Seen();
  t.Type("()\n");
  ASSERT_TRUE(t.WaitFor("(const char *) \"a\"")) << t.Seen();
  // the call compiles only when Tab completed TFile::Open
  t.Type("TFile::Op\t");
  usleep(500 * 1000);
  t.Type("(\"nothere.root\") == nullptr\n");
  ASSERT_TRUE(t.WaitFor("(bool) true")) << t.Seen();
  t.Type(".x completable_m\t");
  ASSERT_TRUE(t.WaitFor("completable_macro.C")) << t.Seen();
  t.Type("\n");
  ASSERT_TRUE(t.WaitFor("(int) 8")) << t.Seen();
  t.Type(".q\n");
  EXPECT_EQ(t.Wait(), 0) << t.Seen();
}
