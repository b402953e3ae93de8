// Functions of the standard headers that code typed at the prompt may call but
// that neither clang's interpreter nor the precompiled headers' library emit:
// inline functions forced inline (always_inline), whose bodies the
// interpreter takes to be compiled with the precompiled headers. They are
// exported from the prompt (--export-dynamic-symbol) for the JIT to find.
#include <exception>

// std::__terminate(), the libstdc++ call of std::terminate() in noexcept
// paths (std::thread's destructor, ...).
[[noreturn]] void RootliteStdTerminate() noexcept __asm__("_ZSt11__terminatev");
void RootliteStdTerminate() noexcept { std::terminate(); }

// libstdc++'s reference counts (std::shared_ptr, std::string's COW-free paths, locale):
// __gnu_cxx::__atomic_add_dispatch and __exchange_and_add_dispatch, always atomic here.
void RootliteAtomicAdd(int* mem, int val) __asm__("_ZN9__gnu_cxx21__atomic_add_dispatchEPii");
void RootliteAtomicAdd(int* mem, int val) { __atomic_fetch_add(mem, val, __ATOMIC_ACQ_REL); }
int RootliteExchangeAndAdd(int* mem, int val) __asm__("_ZN9__gnu_cxx27__exchange_and_add_dispatchEPii");
int RootliteExchangeAndAdd(int* mem, int val) { return __atomic_fetch_add(mem, val, __ATOMIC_ACQ_REL); }
