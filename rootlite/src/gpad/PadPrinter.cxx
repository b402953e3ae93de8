#include "gpad/PadPrinter.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include "RJsroot.h"
#include "TError.h"
#include "TCanvas.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TPad.h"
#include "gpad/Primitive.h"

namespace fs = std::filesystem;

namespace rootlite {
namespace {

// A PDF being printed page by page: each page is drawn into a file of its own when
// printed (the pad may change before the next one) and the pages are joined at the end.
struct Document {
  std::string folder;  // the pages
  std::vector<std::string> pages;
};

bool Finish(const std::string& name, Document& d, const char* where);

// The documents open in this process; those still open at its end are finished then.
class OpenDocuments {
 public:
  std::map<std::string, Document> docs;
  ~OpenDocuments() {
    for (auto& [name, d] : docs) {
      ::Warning("TPad::Print", "%s was not closed with Print(\"%s]\"): closed at exit", name.c_str(), name.c_str());
      Finish(name, d, "TPad::Print");
    }
  }
};

OpenDocuments& Documents() {
  static OpenDocuments d;
  return d;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  if (!folder.empty()) fs::remove_all(folder, ec);
}

bool Open(const std::string& name, const char* where) {
  auto& docs = Documents().docs;
  if (docs.count(name)) {
    ::Error(where, "%s is already open: close it with Print(\"%s]\") first", name.c_str(), name.c_str());
    return false;
  }
  std::error_code ec;
  std::string tmpl = (fs::temp_directory_path(ec) / "rootlite-pages-XXXXXX").string();
  if (ec) tmpl = "/tmp/rootlite-pages-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    ::SysError(where, "cannot create a temporary folder for the pages of %s", name.c_str());
    return false;
  }
  docs[name].folder = tmpl;
  return true;
}

bool AddPage(const TPad* pad, const std::string& name, Document& d, const char* where) {
  char page[32];
  std::snprintf(page, sizeof page, "/page%04zu.pdf", d.pages.size() + 1);
  std::string file = d.folder + page;
  if (!RJsroot::Save({{pad, file}}, where, false)) return false;  // reported
  d.pages.push_back(file);
  ::Info(where, "Current canvas added to pdf file %s", name.c_str());
  return true;
}

// Joins the pages into `name` (through a file beside it, renamed into place: a file
// that was there is replaced only by a whole new one).
bool Finish(const std::string& name, Document& d, const char* where) {
  bool ok = false;
  if (d.pages.empty()) {
    ::Error(where, "nothing was printed into %s between Print(\"%s[\") and Print(\"%s]\"): it is not written",
            name.c_str(), name.c_str(), name.c_str());
  } else {
    std::string partial = name + ".part";
    bool joined = d.pages.size() == 1 ? [&] {
      std::error_code ec;
      fs::copy_file(d.pages[0], partial, fs::copy_options::overwrite_existing, ec);
      if (ec) ::Error(where, "cannot write %s: %s", name.c_str(), ec.message().c_str());
      return !ec;
    }()
                                        : RJsroot::JoinPdf(d.pages, partial, where);
    std::error_code ec;
    if (joined) fs::rename(partial, name, ec);
    if (joined && ec) ::Error(where, "cannot write %s: %s", name.c_str(), ec.message().c_str());
    if (!joined || ec) fs::remove(partial, ec);
    ok = joined && !ec;
    if (ok) ::Info(where, "pdf file %s has been created with %zu pages", name.c_str(), d.pages.size());
  }
  RemoveFolder(d.folder);
  return ok;
}

bool Close(const std::string& name, const char* where) {
  auto& docs = Documents().docs;
  auto it = docs.find(name);
  if (it == docs.end()) {
    ::Error(where, "%s is not open: open it with Print(\"%s[\")", name.c_str(), name.c_str());
    return false;
  }
  Document d = std::move(it->second);
  docs.erase(it);
  return Finish(name, d, where);
}

// Writes `name` through a file beside it, renamed into place once whole: a file that was
// there is replaced only by a complete new one.
template <typename WriteTo>
bool WriteBeside(const std::string& name, const char* where, WriteTo write) {
  const std::string partial = name + ".part";
  bool ok = write(partial);
  std::error_code ec;
  if (ok) {
    fs::rename(partial, name, ec);
    if (ec) ::Error(where, "cannot write %s: %s", name.c_str(), ec.message().c_str());
  }
  if (!ok || ec) fs::remove(partial, ec);
  return ok && !ec;
}

// The pad as a TCanvas (or TPad) key named after it, as ROOT's SaveAs("x.root").
bool SaveRoot(const TPad* pad, const std::string& name, const char* where) {
  bool ok = WriteBeside(name, where, [&](const std::string& partial) {
    TDirectory::TContext keep(nullptr);
    TFile f(partial.c_str(), "recreate");
    if (!f.IsOpen()) return false;  // TFile reported it
    f.SetRecordedName(name.c_str());
    bool written = f.WriteTObject(pad, pad->GetName()) > 0;
    f.Close();
    return written && !f.TestBit(TFile::kWriteError);
  });
  if (ok) ::Info(where, "ROOT file %s has been created", name.c_str());
  return ok;
}

// A macro that makes the canvas again: `rootlite -b -q name.C` (or ROOT) runs it.
bool SaveMacro(const TPad* pad, const std::string& name, const char* where) {
  std::string fn;
  for (char c : fs::path(name).stem().string()) fn += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (fn.empty() || std::isdigit(static_cast<unsigned char>(fn[0]))) fn = "macro_" + fn;
  std::string var;
  for (char c : std::string(pad->GetName())) var += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (var.empty() || std::isdigit(static_cast<unsigned char>(var[0]))) var = "c_" + var;
  auto* canvas = dynamic_cast<const TCanvas*>(pad->GetCanvas());
  const int ww = static_cast<int>((canvas ? canvas->GetWw() : 700) * pad->GetAbsWNDC() + 0.5);
  const int wh = static_cast<int>((canvas ? canvas->GetWh() : 500) * pad->GetAbsHNDC() + 0.5);
  bool ok = WriteBeside(name, where, [&](const std::string& partial) {
    std::ofstream out(partial);
    if (!out) {
      ::SysError(where, "cannot write %s", name.c_str());
      return false;
    }
    out << "#ifdef __CLING__\n#pragma cling optimize(0)\n#endif\nvoid " << fn << "()\n{\n";
    out << "//=========Macro generated from canvas: " << pad->GetName() << "/" << pad->GetTitle() << "\n";
    out << "   TCanvas *" << var << " = new TCanvas(" << CxxQuote(pad->GetName()) << "," << CxxQuote(pad->GetTitle())
        << ",10,10," << ww << "," << wh << ");\n";
    std::ostringstream body;
    pad->SavePadPrimitives(body, var);
    out << body.str();
    out << "   " << var << "->Modified();\n   " << var << "->cd();\n}\n";
    out.close();
    if (!out) {
      ::SysError(where, "cannot write %s", name.c_str());
      return false;
    }
    return true;
  });
  if (ok) ::Info(where, "C++ Macro file: %s has been generated", name.c_str());
  return ok;
}

}  // namespace

bool PadPrinter::Print(const TPad* pad, const std::string& filename, const char* option, const char* where) {
  std::string name = filename;
  char mark = 0;
  if (!name.empty() && std::string("[]()").find(name.back()) != std::string::npos) {
    mark = name.back();
    name.pop_back();
  }
  // a type named by the option ("pdf", "png", "svg") for a name without an extension
  std::string ext = Lower(fs::path(name).extension().string());
  std::string opt = Lower(option ? option : "");
  if (ext.empty())
    for (const char* type : {"pdf", "png", "svg", "root"})
      if (opt == type) {
        name += std::string(".") + type;
        ext = std::string(".") + type;
      }
  if (mark) {
    if (ext != ".pdf") {
      ::Error(where, "cannot print %s: only PDF files have several pages (use a .pdf name)", filename.c_str());
      return false;
    }
    switch (mark) {
      case '[':
        return Open(name, where);
      case '(':
        return Open(name, where) && AddPage(pad, name, Documents().docs[name], where);
      case ')': {
        auto it = Documents().docs.find(name);
        if (it != Documents().docs.end() && !AddPage(pad, name, it->second, where)) return false;
        return Close(name, where);
      }
      default:
        return Close(name, where);
    }
  }
  auto& docs = Documents().docs;
  auto it = docs.find(name);
  if (it != docs.end()) return AddPage(pad, name, it->second, where);
  if (ext == ".root") return SaveRoot(pad, name, where);
  if (ext == ".c" || ext == ".cxx" || ext == ".cpp" || ext == ".cc") return SaveMacro(pad, name, where);
  return RJsroot::Save({{pad, name}}, where);
}

}  // namespace rootlite
