#include "CanvasDisplay.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "RJsroot.h"
#include "TCanvas.h"
#include "TError.h"

namespace fs = std::filesystem;

namespace rootlite {

namespace {

const char* kWhere = "TCanvas::Draw";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A file:// URL of an absolute path, every byte but unreserved ones and '/' escaped.
std::string FileUrl(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// pad.mjs as a classic script's functions: the same text, its exports plain declarations.
std::string PadCode() {
  const std::string dir = RJsroot::Dir();
  if (dir.empty()) return "";
  return std::regex_replace(ReadAll(dir + "/pad.mjs"), std::regex("^export ", std::regex::multiline), "");
}

// The page's part: JSROOT loaded once per page (without the notebook's AMD loader seeing
// its bundle), then the canvas made from its description and drawn over the picture.
const char* kLoader = R"JS(
(function () {
  var el = document.getElementById(@ID@);
  if (!el) return;
  function jsroot() {
    if (window.JSROOT && window.JSROOT.draw) return Promise.resolve(window.JSROOT);
    if (window.__rootliteJsroot) return window.__rootliteJsroot;
    var src = @FILE_URL@;
    if (location.protocol !== 'file:') {
      var base = (document.body && document.body.getAttribute('data-base-url')) || '/';
      var config = document.getElementById('jupyter-config-data');
      try { if (config) base = JSON.parse(config.textContent).baseUrl || base; } catch (e) {}
      src = base.replace(/\/?$/, '/') + 'kernelspecs/rootlite/jsroot.min.js';
    }
    window.__rootliteJsroot = new Promise(function (ok, fail) {
      var amd = window.define;
      window.define = undefined;
      var s = document.createElement('script');
      s.src = src;
      s.onload = function () {
        window.define = amd;
        if (window.JSROOT && window.JSROOT.draw) ok(window.JSROOT); else fail(new Error('no JSROOT in ' + src));
      };
      s.onerror = function () { window.define = amd; fail(new Error('cannot load ' + src)); };
      document.head.appendChild(s);
    });
    return window.__rootliteJsroot;
  }
  var job = @JOB@;
  var bytes = @BYTES@;
  jsroot().then(function (JSROOT) {
    @PAD_CODE@
    var raw = atob(bytes), buf = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; ++i) buf[i] = raw.charCodeAt(i);
    return JSROOT.openFile(buf.buffer).then(function (file) {
      makeStyler(JSROOT)(job.style);
      return makeCanvas(JSROOT, job.canvas, objectReader(file), job.canvas.name, job.specials);
    }).then(function (canvas) {
      el.innerHTML = '';
      return JSROOT.draw(el, canvas, '');
    }).then(function () { el.setAttribute('data-rootlite-live', '1'); });
  }).catch(function (e) { console.warn('rootlite: the drawing stays a picture: ' + e.message); });
})();
)JS";

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

nlohmann::json CanvasDisplay::Make(const TCanvas& canvas, bool live) {
  char tmpl[] = "/tmp/rootlite-kernel-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    ::SysError(kWhere, "cannot create a temporary folder");
    return nullptr;
  }
  const std::string dir = tmpl, svgPath = dir + "/canvas.svg";
  bool drawn = RJsroot::Save({{&canvas, svgPath}}, kWhere, false);
  std::string svg = drawn ? ReadAll(svgPath) : "";
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!drawn) return nullptr;

  nlohmann::json data;
  data["text/plain"] = std::string("<TCanvas ") + canvas.GetName() + ">";
  data["image/svg+xml"] = svg;
  if (!live) return data;
  std::string desc, objects;
  const std::string pad = PadCode(), jsrootDir = RJsroot::JsrootDir();
  if (pad.empty() || jsrootDir.empty() || !RJsroot::Describe(&canvas, desc, objects, kWhere)) return data;
  static std::atomic<unsigned> sequence{0};
  const std::string id = "rootlite-" + std::to_string(::getpid()) + "-" + std::to_string(++sequence);
  std::string script = kLoader;
  script = Replace(script, "@ID@", RJsroot::Quote(id, true));
  script = Replace(script, "@FILE_URL@", RJsroot::Quote(FileUrl(jsrootDir + "/build/jsroot.min.js"), true));
  // the user's texts (in the description) come last, so that no placeholder is looked for in them
  script = Replace(script, "@PAD_CODE@", pad);
  script = Replace(script, "@BYTES@", RJsroot::Quote(Base64(objects), true));
  script = Replace(script, "@JOB@", desc);
  // nothing in the script may end its element early
  for (size_t at = 0; (at = script.find("</", at)) != std::string::npos; at += 3) script.replace(at, 2, "<\\/");
  auto* c = &canvas;
  data["text/html"] = "<div id=\"" + id + "\" class=\"rootlite-canvas\" style=\"width:" + std::to_string(c->GetWw()) +
                      "px;height:" + std::to_string(c->GetWh()) + "px\">" + svg + "</div>\n<script>" + script +
                      "</script>\n";
  return data;
}

}  // namespace rootlite
