// The JSON description of a file's contents used by `rootls --json` (see docs/json-dump.md).
#ifndef ROOTLITE_DUMP_JSONDUMP_H
#define ROOTLITE_DUMP_JSONDUMP_H

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

class TDirectory;
class TDirectoryFile;
class TKey;
class TObject;
namespace rootlite {
class RBuffer;
class FileImpl;
}

namespace rootlite::dump {

struct Options {
  long long entries = -1;  // tree data for the first N entries only (-1: all)
};

// Adds class-specific fields of objects other than trees and directories.
using ObjectHook = std::function<void(TObject* obj, nlohmann::ordered_json& out)>;

// Appends the objects of `dir` (recursively) to `out`. Problems are appended to
// `errors`; the return value is false if there were any.
bool DumpDirectory(TDirectoryFile* dir, const std::string& prefix, const Options& opt, nlohmann::ordered_json& out,
                   std::vector<std::string>& errors, const ObjectHook& extra);
// One key (a directory is dumped with everything below it).
bool DumpObject(TKey* key, TDirectory* dir, const std::string& path, const Options& opt, nlohmann::ordered_json& out,
                std::vector<std::string>& errors, const ObjectHook& extra);

// An RNTuple (its anchor in `key`): "entries", "fields" (the schema), "anchor" and "data", with
// "data_errors" for the top-level fields that cannot be read (each also appended to `errors`).
// False if anything could not be read.
bool DescribeRNTuple(TKey* key, TDirectory* dir, const std::string& path, const Options& opt,
                     nlohmann::ordered_json& out, std::vector<std::string>& errors);
// Whether `cls` is the class of an RNTuple anchor (ROOT::RNTuple, or its pre-release name).
bool IsRNTupleClass(const std::string& cls);

// Histograms and functions.
void DescribeHistogram(TObject* obj, nlohmann::ordered_json& out);
// Whether the file's descriptions make class `cls` a histogram (TH1 among its bases).
bool InheritsFromTH1(rootlite::FileImpl& file, const std::string& cls, int depth = 0);
// The description DescribeHistogram gives, for a histogram of a class this library does not
// model (TH3*, TProfile3D, ...), from its members `f` as ObjectDecoder decodes them (with classes
// tagged). DescribeHistogramRecord decodes the key's record for it; false (with `why`) if it cannot.
void DescribeDecodedHistogram(const nlohmann::ordered_json& f, const std::string& cls, nlohmann::ordered_json& out);
bool DescribeHistogramRecord(TKey* key, rootlite::FileImpl& file, nlohmann::ordered_json& out, std::string& why);

// The simple members (numbers, strings, lists of them) of an object of class
// `cls`, bases included, decoded with the file's class descriptions from the
// buffer's position; parts that cannot be decoded are left out (see ObjectDecoder).
nlohmann::ordered_json DecodeFields(rootlite::RBuffer& b, rootlite::FileImpl& file, const std::string& cls);

}  // namespace rootlite::dump

#endif
