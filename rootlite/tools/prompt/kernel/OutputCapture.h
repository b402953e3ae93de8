// rootlite::OutputCapture: the process's standard output and error (C stdio, iostreams,
// and what started programs inherit) go into pipes, which the kernel reads and sends to
// the notebook as its "stdout" and "stderr" streams. Only the kernel's own thread reads
// them, so that messages to the notebook leave from one thread.
#ifndef ROOTLITE_KERNEL_OUTPUTCAPTURE_H
#define ROOTLITE_KERNEL_OUTPUTCAPTURE_H

#include <functional>
#include <string>

namespace rootlite {

class OutputCapture {
 public:
  using Sink = std::function<void(const char* stream, const std::string& text)>;

  OutputCapture() = default;
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  ~OutputCapture();

  // Puts pipes on descriptors 1 and 2, stdout line-buffered. False with *error set.
  bool Start(std::string* error);
  // Waits until something was written or `wakeFd` (>= 0) became readable, at most
  // `timeoutMs` (-1: no limit), and hands what was written to `sink`. True when `wakeFd`
  // is readable.
  bool Poll(int timeoutMs, int wakeFd, const Sink& sink);
  // Hands everything written so far to `sink`, without waiting.
  void Drain(const Sink& sink);
  // Writes to the standard error the process had before: the kernel's log.
  void Log(const std::string& text) const;

 private:
  bool ReadFrom(int fd, const char* stream, const Sink& sink);
  int fOut = -1, fErr = -1;  // read ends
  int fOriginalErr = -1;
  std::string fPendingOut, fPendingErr;  // an incomplete UTF-8 sequence at a read's end
};

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD, as the protocol's
// JSON requires.
std::string ValidUtf8(const std::string& text);

}  // namespace rootlite

#endif
