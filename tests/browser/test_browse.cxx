// rootlite-browse's server: the page, JSROOT and the given files (whole and by byte
// ranges) are served on 127.0.0.1; nothing else is, however the path is spelled.
// --html writes one self-contained page; bad command lines and files are refused.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "RJsroot.h"
#include "ServerProcess.h"
#include "TFile.h"
#include "TH1F.h"
#include "Testing.h"

namespace fs = std::filesystem;

namespace {

#define SKIP_WITHOUT_JSROOT()                                                                    \
  do {                                                                                            \
    if (rootlite::RJsroot::JsrootDir().empty()) GTEST_SKIP() << "jsroot not set up (npm): not tested"; \
  } while (0)

// A small ROOT file with one histogram.
void WriteHistFile(const std::string& path, const char* name) {
  TFile f(path.c_str(), "recreate");
  TH1F h(name, "a histogram", 10, 0, 10);
  h.Fill(3);
  h.Write();
}

TEST(Browse, ServesTheGivenFilesAndNothingElse) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-serve");
  fs::create_directories(dir / "data");
  WriteHistFile(dir / "data/shown.root", "h");
  WriteHistFile(dir / "data/not shown.root", "g");  // beside a served file, but not given
  WriteHistFile(dir / "data/with space.root", "s");
  testing_rl::WriteFile(dir / "secret.txt", "secret\n");
  ServerProcess server({dir / "data/shown.root", dir / "data/with space.root"});
  ASSERT_FALSE(server.url().empty()) << server.output();

  httplib::Client cli("127.0.0.1", server.port());
  cli.set_default_headers({{"Authorization", "token " + server.token()}});
  cli.set_url_encode(false);  // the paths below go out exactly as written
  cli.set_connection_timeout(5);
  cli.set_read_timeout(10);

  const std::string shown = testing_rl::ReadFile(dir / "data/shown.root");
  struct Case {
    std::string path;
    int status;
    std::string bodyStart;  // checked when not empty
  } cases[] = {
      {"/", 200, "<!DOCTYPE html>"},
      {"/index.html", 200, "<!DOCTYPE html>"},
      {"/jsroot/build/jsroot.min.js", 200, "// https://root.cern/js/ v7.11.2"},
      {"/files/0/shown.root", 200, shown.substr(0, 64)},
      {"/files/0/shown.root?stamp=123", 200, "root"},
      {"/files/1/with%20space.root", 200, "root"},
      // not given, or not under its own number and name
      {"/files/1/shown.root", 404, ""},
      {"/files/2/shown.root", 404, ""},
      {"/files/0/not%20shown.root", 404, ""},
      {"/files/00000000000000000000/shown.root", 404, ""},
      {"/files/0/", 404, ""},
      {"/files/", 404, ""},
      {"/data/shown.root", 404, ""},
      // outside, plain and encoded
      {"/files/0/../../secret.txt", 404, ""},
      {"/files/0/..%2f..%2fsecret.txt", 404, ""},
      {"/files/0/%2e%2e/%2e%2e/secret.txt", 404, ""},
      {"/files/0/%252e%252e%252fsecret.txt", 404, ""},
      {"/jsroot/../../../../../../etc/passwd", 404, ""},
      {"/jsroot/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd", 404, ""},
      {"/jsroot/..%2f..%2f..%2f..%2f..%2f..%2fetc%2fpasswd", 404, ""},
      {"/jsroot/build/../../../../../../../../etc/passwd", 404, ""},
      {"/%2e%2e/%2e%2e/etc/passwd", 404, ""},
      {"/etc/passwd", 404, ""},
      {"/secret.txt", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = cli.Get(c.path.c_str());
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    if (!c.bodyStart.empty()) {
      EXPECT_EQ(res->body.substr(0, c.bodyStart.size()), c.bodyStart);
    }
    EXPECT_EQ(res->body.find("secret"), std::string::npos);
    EXPECT_EQ(res->body.find("root:x:0"), std::string::npos);
  }
  {
    auto res = cli.Get("/files/0/shown.root");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, shown);
  }
  // JSROOT reads files by byte ranges, several in one request
  struct Range {
    std::string header;
    int status;
    std::string body;  // single range: the bytes; several: each part's bytes appear
    std::vector<std::string> parts;
  } ranges[] = {
      {"bytes=0-3", 206, "root", {}},
      {"bytes=4-7", 206, shown.substr(4, 4), {}},
      {"bytes=0-3,100-131", 206, "", {"root", shown.substr(100, 32)}},
      {"bytes=-4", 206, shown.substr(shown.size() - 4), {}},
      {"bytes=" + std::to_string(shown.size() - 2) + "-", 206, shown.substr(shown.size() - 2), {}},
      // past the end: clamped, or refused when it starts there
      {"bytes=" + std::to_string(shown.size() - 3) + "-" + std::to_string(shown.size() + 20), 206,
       shown.substr(shown.size() - 3), {}},
      {"bytes=" + std::to_string(shown.size() + 10) + "-" + std::to_string(shown.size() + 20), 416, "", {}},
      {"bytes=0-3," + std::to_string(shown.size()) + "-", 416, "", {}},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.header);
    auto res = cli.Get("/files/0/shown.root", httplib::Headers{{"Range", r.header}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, r.status);
    if (!r.body.empty()) {
      EXPECT_EQ(res->body, r.body);
    }
    for (const std::string& part : r.parts) EXPECT_NE(res->body.find(part), std::string::npos);
    if (!r.parts.empty()) {
      EXPECT_NE(res->get_header_value("Content-Type").find("multipart/byteranges"), std::string::npos);
    }
    if (r.status == 416) {
      EXPECT_EQ(res->get_header_value("Content-Range"), "bytes */" + std::to_string(shown.size()));
    }
  }
  auto head = cli.Head("/files/0/shown.root");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(shown.size()));

  // the page names the files by their served paths
  auto page = cli.Get("/");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("files/0/shown.root"), std::string::npos);
  EXPECT_NE(page->body.find("files/1/with%20space.root"), std::string::npos);
  EXPECT_EQ(page->body.find("not shown"), std::string::npos);
}

TEST(Browse, ListensOnLoopbackOnlyAndStopsByItself) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-loopback");
  WriteHistFile(dir / "a.root", "h");
  const auto start = std::chrono::steady_clock::now();
  {
    ServerProcess server({dir / "a.root"}, 2);
    ASSERT_FALSE(server.url().empty()) << server.output();
    EXPECT_NE(server.output().find("http://127.0.0.1:"), std::string::npos);
    // the port is bound to 127.0.0.1, not to every address: a second server on the same
    // port of 127.0.0.1 fails, and the listening socket's address is the loopback one
    std::string ss;
    testing_rl::RunCommand("ss -ltn 2>/dev/null || netstat -ltn 2>/dev/null", &ss);
    if (!ss.empty()) {
      EXPECT_NE(ss.find("127.0.0.1:" + std::to_string(server.port())), std::string::npos) << ss;
      EXPECT_EQ(ss.find("0.0.0.0:" + std::to_string(server.port())), std::string::npos) << ss;
    }
    std::string out, err;
    int rc = testing_rl::RunCommand(std::string("'") + ROOTLITE_BROWSE_BIN + "' --timeout 1 --port " +
                                        std::to_string(server.port()) + " '" + (dir / "a.root") + "'",
                                    &out, &err);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("cannot listen on 127.0.0.1:" + std::to_string(server.port())), std::string::npos) << err;
    // the time limit ends it: status 0, before the ServerProcess has to stop it
    sleep(3);
    httplib::Client cli("127.0.0.1", server.port());
    cli.set_connection_timeout(1);
    EXPECT_FALSE(cli.Get("/"));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST(Browse, HtmlPageHoldsJsrootAndTheFiles) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-html");
  WriteHistFile(dir / "a.root", "h");
  std::string out, err;
  int rc = testing_rl::RunCommand(std::string("'") + ROOTLITE_BROWSE_BIN + "' --html '" + (dir / "page.html") +
                                      "' '" + (dir / "a.root") + "'",
                                  &out, &err);
  ASSERT_EQ(rc, 0) << err;
  std::string page = testing_rl::ReadFile(dir / "page.html");
  EXPECT_NE(page.find("// https://root.cern/js/ v7.11.2"), std::string::npos);  // JSROOT inline
  EXPECT_EQ(page.find("src=\""), std::string::npos);                             // nothing loaded
  EXPECT_NE(page.find("id=\"rootlite-file-0\""), std::string::npos);
  EXPECT_NE(page.find("cm9vd"), std::string::npos);  // base64 of the file's "root" magic
  // "</script" inside the bundle would end its element early
  const size_t bundle = page.find("// https://root.cern/js/"), end = page.find("</script>", bundle);
  EXPECT_GT(end - bundle, 1000000u);
}

TEST(Browse, BadArgumentsAndFilesAreRefused) {
  testing_rl::ScratchDir dir("browse-errors");
  WriteHistFile(dir / "a.root", "h");
  testing_rl::WriteFile(dir / "text.root", "not a ROOT file, just text, long enough to have a header\n");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  struct Case {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"", 2, "give the ROOT files to show"},
      {"--port", 2, "--port needs a value"},
      {"--port 70000 a.root", 2, "--port needs an integer from 0 to 65535, not '70000'"},
      {"--port x a.root", 2, "not 'x'"},
      {"--timeout -1 a.root", 2, "--timeout needs a number from 0 to 1e+07, not '-1'"},
      {"--read-timeout 0 a.root", 2, "--read-timeout needs a number from 0.1 to 3600, not '0'"},
      {"--bogus a.root", 2, "unknown option --bogus"},
      {"missing.root", 1, "missing.root is not a file"},
      {".", 1, ". is a directory, not a regular file"},
      {"pipe", 1, "pipe is a FIFO, not a regular file"},
      {"text.root", 1, "text.root"},
      {"a.root text.root", 1, "text.root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    int rc = testing_rl::RunCommand("cd '" + dir.path() + "' && '" + ROOTLITE_BROWSE_BIN + "' --timeout 1 " + c.args,
                                    &out, &err);
    EXPECT_EQ(rc, c.status) << out << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(out.find("http://"), std::string::npos);
  }
}

// --html OUT never replaces a file it shows, nor a ROOT file, nor a FIFO or device: the
// shell's *.root in a folder with a.root and b.root makes a.root the page's name.
TEST(Browse, HtmlPageReplacesNoRootFile) {
  SKIP_WITHOUT_JSROOT();
  testing_rl::ScratchDir dir("browse-html-guard");
  WriteHistFile(dir / "a.root", "h");
  WriteHistFile(dir / "b.root", "h");
  fs::create_symlink("a.root", dir / "link.html");
  ASSERT_EQ(::mkfifo((dir / "pipe.html").c_str(), 0644), 0);
  const std::string a = testing_rl::ReadFile(dir / "a.root");
  struct Case {
    std::string args, message;
  } cases[] = {
      {"--html *.root", "a.root is a ROOT file, which this output would replace"},
      {"--html a.root a.root", "a.root is also one of the input files"},
      {"--html link.html a.root", "link.html is also one of the input files"},
      {"--html pipe.html a.root", "pipe.html exists and is a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    int rc = testing_rl::RunCommand("cd '" + dir.path() + "' && timeout 20 '" + ROOTLITE_BROWSE_BIN + "' " + c.args,
                                    &out, &err);
    EXPECT_EQ(rc, 1) << out << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1u) << err;
    EXPECT_TRUE(testing_rl::ReadFile(dir / "a.root") == a) << "a.root was changed";
  }
  // a page of its own name is written
  std::string out, err;
  EXPECT_EQ(testing_rl::RunCommand("cd '" + dir.path() + "' && '" + ROOTLITE_BROWSE_BIN + "' --html page.html *.root",
                                   &out, &err),
            0)
      << err;
  EXPECT_TRUE(fs::is_regular_file(dir / "page.html"));
}

}  // namespace
