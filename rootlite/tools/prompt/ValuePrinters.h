// The C++ source that the interpreter compiles the first time it prints an
// object: rootlite_print::Text(value) is a value as ROOT's prompt shows it.
// Containers as { 1, 2, 3 }, maps as { "a" => 1 }, pairs and tuples as
// { a, b }, strings quoted, TString as "abc"[3], TObjects as
// "Name: h Title: t", numbers as the prompt prints them; anything else by
// address (@0x...).
#ifndef ROOTLITE_VALUEPRINTERS_H
#define ROOTLITE_VALUEPRINTERS_H

namespace rootlite {

inline const char* ValuePrintersSource() {
  return R"cxx(
#include <cstdio>
#include <string>
#include <string_view>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>
namespace rootlite_print {
inline std::string Quoted(std::string_view s, char q) {
  std::string out(1, q);
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == q || c == '\\') { out += '\\'; out += c; }
    else if (static_cast<unsigned char>(c) < 32 || c == 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", static_cast<unsigned char>(c));
      out += b;
    } else out += c;
  }
  return out + q;
}
inline std::string Address(const void* p) {
  if (!p) return "nullptr";
  char b[32];
  std::snprintf(b, sizeof b, "%p", p);
  return b;
}
template <class T> struct IsPair : std::false_type {};
template <class A, class B> struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T> struct IsTuple : std::false_type {};
template <class... A> struct IsTuple<std::tuple<A...>> : std::true_type {};
template <class T> std::string Text(const T& v);
template <class T> std::string Number(T v) {
  char b[64];
  if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
  else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>)
    return Quoted(std::string_view(reinterpret_cast<const char*>(&v), 1), '\'');
  else if constexpr (std::is_same_v<T, float>) std::snprintf(b, sizeof b, "%#.6gf", v);
  else if constexpr (std::is_same_v<T, double>) std::snprintf(b, sizeof b, "%#.8g", v);
  else if constexpr (std::is_same_v<T, long double>) std::snprintf(b, sizeof b, "%#.8LgL", v);
  else if constexpr (std::is_signed_v<T>) std::snprintf(b, sizeof b, "%lld", static_cast<long long>(v));
  else std::snprintf(b, sizeof b, "%llu", static_cast<unsigned long long>(v));
  return b;
}
template <class R> std::string Elements(const R& range, bool mapped) {
  auto it = std::begin(range), end = std::end(range);
  if (it == end) return "{}";
  std::string out = "{ ";
  for (bool first = true; it != end; ++it, first = false) {
    if (!first) out += ", ";
    if constexpr (requires { it->first; it->second; }) {
      if (mapped) {
        out += Text(it->first) + " => " + Text(it->second);
        continue;
      }
    }
    out += Text(*it);
  }
  return out + " }";
}
template <class T> std::string Text(const T& v) {
  if constexpr (std::is_arithmetic_v<T>) {
    return Number(v);
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<long long>(v));
  } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
    if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>)
      if (v) return Quoted(v, '"');
    return Address(reinterpret_cast<const void*>(v));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view> && requires { v.size(); }) {
    return Quoted(std::string_view(v), '"');
  } else if constexpr (std::is_base_of_v<TObject, T>) {
    return std::string("Name: ") + v.GetName() + " Title: " + v.GetTitle();
  } else if constexpr (requires { { v.Data() } -> std::convertible_to<const char*>; v.Length(); }) {
    return Quoted(v.Data(), '"') + "[" + std::to_string(v.Length()) + "]";
  } else if constexpr (IsPair<T>::value) {
    return "{ " + Text(v.first) + ", " + Text(v.second) + " }";
  } else if constexpr (IsTuple<T>::value) {
    std::string out = "{ ";
    bool first = true;
    std::apply([&](const auto&... e) { ((out += (first ? "" : ", ") + Text(e), first = false), ...); }, v);
    return out + " }";
  } else if constexpr (requires { std::begin(v); std::end(v); }) {
    return Elements(v, requires { typename T::mapped_type; });
  } else {
    return "@" + Address(&v);
  }
}
template <class T> void Store(std::string* out, const T& v) { *out = Text(v); }
}
)cxx";
}

}  // namespace rootlite

#endif
