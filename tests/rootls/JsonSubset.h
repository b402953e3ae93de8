// Comparison of rootls/rootdump JSON documents: every field of the expected document must be in
// the actual one with the same value (numbers exactly); extra fields in the actual one are allowed.
#ifndef ROOTLITE_TESTS_JSONSUBSET_H
#define ROOTLITE_TESTS_JSONSUBSET_H

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace testing_rl {

// Appends one line per difference to `diffs` (at most `limit` lines in all); `where` names the
// position in the document ("file.objects[0].data.x").
void JsonSubsetDiffs(const nlohmann::json& want, const nlohmann::json& got, const std::string& where,
                     std::vector<std::string>& diffs, size_t limit = 20);

// The same, reporting every difference as a test failure.
void ExpectJsonSubset(const nlohmann::json& want, const nlohmann::json& got, const std::string& where);

}  // namespace testing_rl

#endif
