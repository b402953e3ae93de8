#include "TVirtualTreePlayer.h"

#include <dlfcn.h>

#include <string>

#include "TError.h"

namespace {
TVirtualTreePlayer::Maker& TheMaker() {
  static TVirtualTreePlayer::Maker maker = nullptr;
  return maker;
}

// Loads the player library by name (run path, LD_LIBRARY_PATH), else from the
// folder this library was loaded from; its loading installs the maker.
void LoadPlayer() {
  const char* lib = "librootlite-treeplayer.so";
  if (dlopen(lib, RTLD_NOW | RTLD_GLOBAL)) return;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadPlayer), &info) && info.dli_fname) {
    std::string self = info.dli_fname;
    size_t slash = self.rfind('/');
    if (slash != std::string::npos) dlopen((self.substr(0, slash + 1) + lib).c_str(), RTLD_NOW | RTLD_GLOBAL);
  }
}
}  // namespace

void TVirtualTreePlayer::SetMaker(Maker maker) { TheMaker() = maker; }

TVirtualTreePlayer* TVirtualTreePlayer::TreePlayer(TTree* tree) {
  if (!TheMaker()) LoadPlayer();
  if (!TheMaker()) {
    const char* why = dlerror();
    ::Error("TVirtualTreePlayer::TreePlayer", "no tree player: librootlite-treeplayer could not be loaded (%s)",
            why ? why : "it installs no player");
    return nullptr;
  }
  return TheMaker()(tree);
}
