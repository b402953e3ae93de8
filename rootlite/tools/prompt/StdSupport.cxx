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
