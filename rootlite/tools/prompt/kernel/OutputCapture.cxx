/*
 * Puts pipes in place of descriptors 1 and 2 and turns the bytes read back into valid UTF-8 text
 * for a sink. Start comes first; Poll then waits for output and passes it on, and Drain flushes
 * the stdio and iostream buffers and empties both pipes. Both read through ReadFrom, which keeps a
 * sequence cut at the end of a read in its stream's pending buffer until the next read completes
 * it or Drain gives it up.
 */
#include "OutputCapture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace rootlite {

namespace {

// The length of the UTF-8 sequence that starts at s[i] (1 for a byte that starts none).
size_t SequenceLength(const std::string& s, size_t i, bool* valid) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length: 0xe2 >> 4 is 0xe, so 3. A continuation byte
  // such as 0x82 matches no case and gets 0, hence invalid.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  *valid = n > 0 && i + n <= s.size();
  if (!*valid) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) {
      *valid = false;
      return 1;
    }
  // overlong forms, surrogates and values past U+10FFFF
  const auto c1 = static_cast<unsigned char>(s[i + (n > 1 ? 1 : 0)]);
  // For example c0 80 (overlong), ed a0 80 (a surrogate) and f4 90 80 80 (U+110000) have
  // well-formed bits but are refused here.
  if ((n == 2 && c < 0xc2) || (n == 3 && c == 0xe0 && c1 < 0xa0) || (n == 3 && c == 0xed && c1 >= 0xa0) ||
      (n == 4 && c == 0xf0 && c1 < 0x90) || (n == 4 && (c > 0xf4 || (c == 0xf4 && c1 >= 0x90)))) {
    *valid = false;
    return 1;
  }
  return n;
}

// Where a sequence cut by the end of `s` begins (s.size() when none is cut).
size_t CutSequence(const std::string& s) {
  // Three bytes back suffice, since a cut sequence of at most four bytes lacks at least one. For
  // 61 e2 82 the loop skips 82, finds e2 with n = 3 > back = 2, and returns 1.
  for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto c = static_cast<unsigned char>(s[s.size() - back]);
    if ((c & 0xc0) == 0x80) continue;  // a continuation byte: look further back
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 1;
    return n > back ? s.size() - back : s.size();
  }
  return s.size();
}

void MakePipe(int target, int* readEnd, std::string* error) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return;
  }
  ::fcntl(p[0], F_SETFL, O_NONBLOCK);
  ::fcntl(p[1], F_SETPIPE_SZ, 1 << 20);  // room for a burst while the kernel sends
  // The duplicate does not inherit O_CLOEXEC, so started programs write into the pipe too, while
  // the pipe's own two descriptors close on exec.
  if (::dup2(p[1], target) < 0) {
    *error = std::string("cannot redirect a standard stream: ") + std::strerror(errno);
    ::close(p[0]);
    ::close(p[1]);
    return;
  }
  ::close(p[1]);
  *readEnd = p[0];
}

}  // namespace

std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool valid = false;
    size_t n = SequenceLength(text, i, &valid);
    if (valid) out.append(text, i, n);
    else out += "\xef\xbf\xbd";
    // An invalid byte advances by one only, so a valid character right after it is still kept.
    i += n;
  }
  return out;
}

OutputCapture::~OutputCapture() {
  if (fOut >= 0) ::close(fOut);
  if (fErr >= 0) ::close(fErr);
  if (fOriginalErr >= 0) ::close(fOriginalErr);
}

bool OutputCapture::Start(std::string* error) {
  std::fflush(stdout);
  std::fflush(stderr);
  // Must precede MakePipe, which replaces descriptor 2; the minimum of 3 keeps the copy off the
  // standard descriptors.
  fOriginalErr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  error->clear();
  MakePipe(STDOUT_FILENO, &fOut, error);
  if (error->empty()) MakePipe(STDERR_FILENO, &fErr, error);
  if (!error->empty()) return false;
  // C stdio would fully buffer a stdout that is a pipe, and lines would arrive late.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  std::ios::sync_with_stdio(true);
  return true;
}

void OutputCapture::Log(const std::string& text) const {
  if (fOriginalErr >= 0 && ::write(fOriginalErr, text.data(), text.size()) < 0) {
  }
}

bool OutputCapture::ReadFrom(int fd, const char* stream, const Sink& sink) {
  std::string& pending = fd == fOut ? fPendingOut : fPendingErr;
  char buf[65536];
  bool any = false;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      pending.append(buf, static_cast<size_t>(n));
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: all read; 0 cannot happen while descriptor 1 or 2 is open
  }
  if (!any || pending.empty()) return any;
  size_t cut = CutSequence(pending);
  std::string text = pending.substr(0, cut);
  pending.erase(0, cut);
  if (!text.empty()) sink(stream, ValidUtf8(text));
  return any;
}

bool OutputCapture::Poll(int timeoutMs, int wakeFd, const Sink& sink) {
  pollfd fds[3] = {{fOut, POLLIN, 0}, {fErr, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  int n = ::poll(fds, wakeFd >= 0 ? 3 : 2, timeoutMs);
  if (n <= 0) return false;
  if (fds[0].revents) ReadFrom(fOut, "stdout", sink);
  if (fds[1].revents) ReadFrom(fErr, "stderr", sink);
  return wakeFd >= 0 && (fds[2].revents & POLLIN);
}

void OutputCapture::Drain(const Sink& sink) {
  // Text still in the buffers has to enter the pipes before the reads below, or it would be
  // missed.
  std::fflush(stdout);
  std::cout.flush();
  std::cerr.flush();
  ReadFrom(fOut, "stdout", sink);
  ReadFrom(fErr, "stderr", sink);
  // what is left is a sequence cut short for good
  if (!fPendingOut.empty()) sink("stdout", ValidUtf8(fPendingOut));
  if (!fPendingErr.empty()) sink("stderr", ValidUtf8(fPendingErr));
  fPendingOut.clear();
  fPendingErr.clear();
}

}  // namespace rootlite
