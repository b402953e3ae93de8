#include "objects/ObjectIO.h"

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <unordered_map>


namespace rootlite {

namespace {
std::unordered_map<std::string, Creator>& Registry() {
  static std::unordered_map<std::string, Creator> r;
  return r;
}
// Readers share the registry; a module being loaded registers its classes.
std::shared_mutex& RegistryMutex() {
  static std::shared_mutex m;
  return m;
}

struct ClassLibrary {
  const char* className;
  const char* module;
};
constexpr ClassLibrary kClassLibraries[] = {
#include "ClassLibraries.inc"
};

Creator FindCreator(const std::string& className) {
  std::shared_lock lock(RegistryMutex());
  auto it = Registry().find(className);
  return it == Registry().end() ? nullptr : it->second;
}

std::mutex& LoadingMutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& Tried() {
  static std::set<std::string> t;
  return t;
}
std::unordered_map<std::string, std::string>& Failures() {
  static std::unordered_map<std::string, std::string> f;
  return f;
}

// The folder holding this library (the modules are installed side by side).
std::string ModuleFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&FindCreator), &info) || !info.dli_fname) return "";
  std::string path = info.dli_fname;
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}
WriteHook gWriteHook = nullptr;

// Map values for objects we skipped: references to them read as null.
void* const kSkipped = reinterpret_cast<void*>(static_cast<uintptr_t>(-1));
}  // namespace

RL_CLASS_IMPL(TUnknownObject, TObject, 0)

void RegisterClass(const char* name, Creator create) {
  std::unique_lock lock(RegistryMutex());
  Registry()[name] = create;
}

const char* ClassModule(const std::string& className) {
  for (const auto& c : kClassLibraries)
    if (className == c.className) return c.module;
  return nullptr;
}

bool AutoloadClass(const std::string& className) {
  const char* module = ClassModule(className);
  if (!module) return false;
  std::lock_guard lock(LoadingMutex());
  if (!Tried().insert(module).second) return FindCreator(className) != nullptr;
  std::string file = std::string("librootlite-") + module + ".so." ROOTLITE_SOVERSION;
  // beside this library first, then wherever the loader finds it
  std::string beside = ModuleFolder() + file;
  void* h = dlopen(beside.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!h) h = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!h) {
    const char* why = dlerror();
    Failures()[module] = why ? why : file + ": not found";
    return false;
  }
  return FindCreator(className) != nullptr;
}

std::string AutoloadFailure(const std::string& className) {
  const char* module = ClassModule(className);
  if (!module) return "";
  std::lock_guard lock(LoadingMutex());
  auto it = Failures().find(module);
  return it == Failures().end() ? "" : it->second;
}

TObject* CreateObject(const std::string& className) {
  Creator c = FindCreator(className);
  if (!c && AutoloadClass(className)) c = FindCreator(className);
  return c ? c() : nullptr;
}

bool IsRegisteredClass(const std::string& className) {
  return FindCreator(className) != nullptr || AutoloadClass(className);
}

const ClassInfo* FindClassInfo(const char* name) {
  std::unique_ptr<TObject> probe(name ? CreateObject(name) : nullptr);
  return probe ? &probe->GetClassInfo() : nullptr;
}

void SetWriteHook(WriteHook hook) { gWriteHook = hook; }
WriteHook GetWriteHook() { return gWriteHook; }

void MapTopObject(RBuffer& b, TObject* obj) {
  b.ObjectMap()[1] = obj;
  b.Claim(obj);
}
void MapTopObject(WBuffer& b, const TObject* obj) { b.ObjectMap()[obj] = 1; }

PointerHead ReadPointerHead(RBuffer& b) {
  PointerHead h;
  h.start = b.pos();
  uint32_t first = b.ReadU32();
  uint32_t tag = first;
  bool hasCount = (first & kByteCountMask) && first != kNewClassTag && !(first & kClassMask);
  if (hasCount) {
    uint32_t count = first & ~kByteCountMask;
    if (count < 4 || count > b.size() - h.start - 4)
      ThrowFormat("object at offset %zu declares %u bytes, but the record has %zu left", h.start, count,
                  b.size() - h.start - 4);
    h.end = h.start + 4 + count;
    tag = b.ReadU32();
  }
  if (!(tag & kClassMask)) {
    if (tag == 0) return h;
    h.kind = PointerHead::kReference;
    h.reference = tag;
    return h;
  }
  size_t tagPos = hasCount ? h.start + 4 : h.start;
  if (tag == kNewClassTag) {
    h.className = b.ReadCString(256);
    b.ClassMap()[static_cast<uint32_t>(tagPos + kMapOffset)] = h.className;
  } else {
    uint32_t ref = tag & ~kClassMask;
    auto it = b.ClassMap().find(ref);
    if (it == b.ClassMap().end())
      ThrowFormat("class reference %u at offset %zu points to no class read before", ref, h.start);
    h.className = it->second;
  }
  if (!hasCount)
    ThrowFormat("object of class %s at offset %zu has no byte count", h.className.c_str(), h.start);
  h.kind = PointerHead::kObject;
  return h;
}

ReadObjectResult ReadObjectAny(RBuffer& b) {
  ReadObjectResult res;
  PointerHead h = ReadPointerHead(b);
  if (h.kind == PointerHead::kNull) return res;
  if (h.kind == PointerHead::kReference) {
    auto it = b.ObjectMap().find(h.reference);
    if (it == b.ObjectMap().end())
      ThrowFormat("object reference %u at offset %zu points to no object read before", h.reference, h.start);
    if (it->second != kSkipped) res.object = static_cast<TObject*>(it->second);
    return res;
  }
  res.className = h.className;
  uint32_t key = h.mapKey();
  TObject* obj = CreateObject(res.className);
  if (!obj) {
    b.ObjectMap()[key] = kSkipped;
    res.bodyStart = b.pos();
    res.bodyEnd = h.end;
    b.SetPos(h.end);
    return res;
  }
  if (++b.Depth() > kMaxObjectDepth) {
    --b.Depth();
    delete obj;
    ThrowFormat("objects nested more than %d deep at offset %zu", kMaxObjectDepth, h.start);
  }
  b.ObjectMap()[key] = obj;
  try {
    obj->ReadStreamer(b);
    if (b.pos() > h.end)
      ThrowFormat("%s at offset %zu: read %zu bytes, but its byte count says %zu", res.className.c_str(),
                  h.start, b.pos() - h.start - 4, h.end - h.start - 4);
    b.SetPos(h.end);
  } catch (...) {
    --b.Depth();
    b.ObjectMap()[key] = kSkipped;
    delete obj;
    throw;
  }
  --b.Depth();
  res.object = obj;
  res.isNew = true;
  return res;
}

void WriteClassTag(WBuffer& b, const std::string& className) {
  auto it = b.ClassMap().find(className);
  if (it != b.ClassMap().end()) {
    b.WriteU32(it->second | kClassMask);
  } else {
    b.ClassMap()[className] = static_cast<uint32_t>(b.pos() + kMapOffset);
    b.WriteU32(kNewClassTag);
    b.WriteCString(className);
  }
}

void WriteObjectAny(WBuffer& b, const TObject* obj) {
  if (!obj) {
    b.WriteU32(0);
    return;
  }
  auto it = b.ObjectMap().find(obj);
  if (it != b.ObjectMap().end()) {
    b.WriteU32(it->second);
    return;
  }
  size_t cnt = b.pos();
  b.WriteU32(0);
  WriteClassTag(b, obj->ClassName());
  b.ObjectMap()[obj] = static_cast<uint32_t>(cnt + kMapOffset);
  obj->WriteStreamer(b);
  b.SetByteCount(cnt);
}

}  // namespace rootlite
