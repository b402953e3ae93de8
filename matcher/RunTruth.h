// truth.txt of a generated run: what beamjoin-mkrun generated and a join must find.
// One "key value" per line: seed, triggers, tracks, trigger_tracks, offset, jitter,
// drift, dead_channels (a list of channels, possibly empty).
#pragma once

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace beamjoin {

struct RunTruth {
  std::map<std::string, std::string> values;

  bool Has(const std::string& key) const { return values.count(key) > 0; }
  // The value of key, "" when absent.
  std::string Get(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
};

// Reads path into truth. False with error naming the file and the line when it cannot
// be read or a line is not "key value" (a key alone is a key with an empty value).
inline bool ReadRunTruth(const std::string& path, RunTruth& truth, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  truth.values.clear();
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t key = line.find_first_not_of(" \t");
    if (key == std::string::npos) continue;
    const size_t keyEnd = line.find_first_of(" \t", key);
    const std::string k = line.substr(key, keyEnd == std::string::npos ? std::string::npos : keyEnd - key);
    bool plain = true;
    for (char c : k) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!plain) {
      error = path + ":" + std::to_string(number) + ": not a \"key value\" line: " + line;
      return false;
    }
    const size_t value = keyEnd == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", keyEnd);
    truth.values[k] = value == std::string::npos ? std::string() : line.substr(value);
  }
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  return true;
}

}  // namespace beamjoin
