#include "JsonSubset.h"

#include <gtest/gtest.h>

namespace testing_rl {

void JsonSubsetDiffs(const nlohmann::json& want, const nlohmann::json& got, const std::string& where,
                     std::vector<std::string>& diffs, size_t limit) {
  if (diffs.size() >= limit) return;
  auto fail = [&](const std::string& why) {
    diffs.push_back(where + ": " + why + "\n  expected: " + want.dump().substr(0, 300) +
                    "\n  got:      " + got.dump().substr(0, 300));
  };
  if (want.is_object()) {
    if (!got.is_object()) return fail("not an object");
    for (auto& [k, v] : want.items()) {
      if (!got.contains(k)) {
        fail("missing field " + k);
        if (diffs.size() >= limit) return;
        continue;
      }
      JsonSubsetDiffs(v, got[k], where + "." + k, diffs, limit);
    }
  } else if (want.is_array()) {
    if (!got.is_array() || got.size() != want.size()) return fail("list differs in length");
    for (size_t i = 0; i < want.size(); ++i)
      JsonSubsetDiffs(want[i], got[i], where + "[" + std::to_string(i) + "]", diffs, limit);
  } else if (want.is_number()) {
    if (!got.is_number() || want.get<double>() != got.get<double>()) fail("number differs");
  } else if (want != got) {
    fail("value differs");
  }
}

void ExpectJsonSubset(const nlohmann::json& want, const nlohmann::json& got, const std::string& where) {
  std::vector<std::string> diffs;
  JsonSubsetDiffs(want, got, where, diffs);
  for (const auto& d : diffs) ADD_FAILURE() << d;
}

}  // namespace testing_rl
