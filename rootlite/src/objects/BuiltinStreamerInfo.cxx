#include <array>
#include <functional>
#include <set>

#include "objects/StreamerInfo.h"

namespace rootlite {

namespace {

StreamerElement E(ElementKind kind, const char* name, const char* title, int32_t type, int32_t size,
                  int32_t arrayLength, int32_t arrayDim, std::array<int32_t, 5> maxIndex, const char* typeName,
                  int32_t baseVersion, int32_t countVersion, const char* countName, const char* countClass,
                  int32_t stlType, int32_t ctype) {
  StreamerElement e;
  e.kind = kind;
  e.name = name;
  e.title = title;
  e.type = type;
  e.size = size;
  e.arrayLength = arrayLength;
  e.arrayDim = arrayDim;
  for (int i = 0; i < 5; ++i) e.maxIndex[i] = maxIndex[i];
  e.typeName = typeName;
  e.baseVersion = baseVersion;
  e.countVersion = countVersion;
  e.countName = countName;
  e.countClass = countClass;
  e.stlType = stlType;
  e.ctype = ctype;
  return e;
}

struct Entry {
  const char* name;
  int32_t version;
  uint32_t checksum;
  std::vector<StreamerElement> elements;
};

// Never destroyed: files still open at exit are written by a static destructor that
// may run after this table's would.
const std::map<std::string, StreamerInfo>& Table() {
  static const std::map<std::string, StreamerInfo>& table = *new std::map<std::string, StreamerInfo>([] {
    const Entry entries[] = {
#include "objects/BuiltinStreamerInfoTable.inc"
    };
    std::map<std::string, StreamerInfo> t;
    for (const auto& en : entries) {
      StreamerInfo info;
      info.name = en.name;
      info.classVersion = en.version;
      info.checksum = en.checksum;
      info.elements = en.elements;
      t.emplace(info.name, std::move(info));
    }
    return t;
  }());
  return table;
}

// Class names a description refers to: bases and embedded or pointed-to classes.
std::vector<std::string> Dependencies(const StreamerInfo& info) {
  std::vector<std::string> deps;
  for (const auto& e : info.elements) {
    switch (e.kind) {
      case ElementKind::kBase:
        deps.push_back(e.name);
        break;
      case ElementKind::kObject:
      case ElementKind::kObjectAny:
      case ElementKind::kObjectPointer:
      case ElementKind::kObjectAnyPointer: {
        std::string t = e.typeName;
        while (!t.empty() && t.back() == '*') t.pop_back();
        deps.push_back(t);
        break;
      }
      case ElementKind::kString:
        deps.push_back("TString");
        break;
      default:
        break;
    }
  }
  return deps;
}

}  // namespace

std::vector<std::string> BuiltinStreamerInfoNames() {
  std::vector<std::string> v;
  for (auto& e : Table()) v.push_back(e.first);
  return v;
}

const StreamerInfo* BuiltinStreamerInfo(const std::string& className) {
  auto it = Table().find(className);
  return it == Table().end() ? nullptr : &it->second;
}

std::vector<const StreamerInfo*> StreamerInfoClosure(const std::vector<std::string>& names,
                                                     const ExtraInfos& extra) {
  std::vector<const StreamerInfo*> out;
  std::set<std::pair<std::string, int>> seen;
  auto add = [&](const StreamerInfo* info) {
    return seen.insert({info->name, info->classVersion}).second;
  };
  // a class referred to by name: the built-in description, else any copied one
  std::function<void(const std::string&)> visitName;
  std::function<void(const StreamerInfo*)> visit = [&](const StreamerInfo* info) {
    if (!add(info)) return;
    for (const auto& d : Dependencies(*info)) visitName(d);
    out.push_back(info);
  };
  visitName = [&](const std::string& n) {
    if (const StreamerInfo* b = BuiltinStreamerInfo(n)) return visit(b);
    for (const auto& [key, info] : extra)
      if (key.first == n) return visit(&info);
  };
  for (const auto& n : names) visitName(n);
  for (const auto& [key, info] : extra) visit(&info);
  return out;
}

}  // namespace rootlite
