// ROOT::RException: what the RNTuple API throws, as ROOT's does.
#ifndef ROOT_RError
#define ROOT_RError

#include <stdexcept>
#include <string>

namespace ROOT {

class RException : public std::runtime_error {
 public:
  explicit RException(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace ROOT

#endif
