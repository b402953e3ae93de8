/*
 * Collects the JSON of directories and single keys, plus error texts, in one Impl, and prints them
 * as a single document. The add calls append to the same lists in call order, and Write leaves
 * them unchanged.
 */
#include "RJsonDump.h"

#include <nlohmann/json.hpp>

#include <ostream>

#include "dump/JsonDump.h"
#include "dump/TypeDecode.h"

namespace rootlite {

struct RJsonDump::Impl {
  dump::Options options;
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  std::vector<std::string> errors;
};

RJsonDump::RJsonDump(const JsonDumpOptions& options) : fImpl(std::make_unique<Impl>()) {
  fImpl->options.entries = options.entries;
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
RJsonDump::~RJsonDump() = default;

bool RJsonDump::AddDirectory(TDirectoryFile* dir) {
  return dump::DumpDirectory(dir, "", fImpl->options, fImpl->objects, fImpl->errors, dump::DescribeHistogram);
}

bool RJsonDump::AddKey(TKey* key, TDirectory* dir, const std::string& path) {
  return dump::DumpObject(key, dir, path, fImpl->options, fImpl->objects, fImpl->errors, dump::DescribeHistogram);
}

void RJsonDump::AddError(const std::string& message) { fImpl->errors.push_back(dump::Text(message)); }

const std::vector<std::string>& RJsonDump::Errors() const { return fImpl->errors; }

void RJsonDump::Write(std::ostream& out) const {
  nlohmann::ordered_json doc = {{"objects", fImpl->objects}};
  if (!fImpl->errors.empty()) doc["errors"] = fImpl->errors;
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  out << doc.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

}  // namespace rootlite
