// ROOT::Internal::RValueReader<T>: reads a field's value into a C++ object of type T, for the
// types RNTuple stores: arithmetic types and std::byte, std::string, std::vector, std::set,
// std::map, std::array, std::optional, std::unique_ptr, std::pair, std::tuple, std::variant,
// std::bitset (and enums and std::atomic wrappers of them). Accepts() checks that the field holds what T is.
#ifndef ROOT_RValueReader
#define ROOT_RValueReader

#include <array>
#include <bitset>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ROOT/RFieldHandle.hxx"

namespace ROOT::Internal {

// Turns a field's stored parts into C++ objects, with one specialization per family of types
// picked at compile time. Composite readers call the readers of their element types, so a
// std::vector<std::pair<int, float>> is checked and read by recursion down the subfields. Accepts
// must have returned true before Read is called, since Read relies on the field's shape without
// checking it again. ReadRange and ReadVariant tell where items lie, and those indices become the
// `at` of the subfield's reader. This primary template catches types without a specialization: it
// refuses every field, and its Read leaves the output alone.
template <typename T, typename = void>
struct RValueReader {
  // Composite readers combine the flags of their element types, so one unsupported type deep
  // inside makes the whole type unsupported.
  static constexpr bool kSupported = false;
  static bool Accepts(const RFieldHandle&) { return false; }
  static void Read(const RFieldHandle&, RNTupleLocalIndex, T&) {}
};

// The kind of field an arithmetic T reads.
template <typename T>
constexpr RFieldHandle::EKind KindOf() {
  using K = RFieldHandle::EKind;
  // The order matters. bool and char are types of their own and would otherwise be taken for 8-bit
  // integers, and std::is_signed_v is true for float and double too. The remaining integers go by
  // size and sign, so long and long long give the same kind when both have 8 bytes.
  if constexpr (std::is_same_v<T, bool>) return K::kBool;
  else if constexpr (std::is_same_v<T, char>) return K::kChar;
  else if constexpr (std::is_same_v<T, std::byte>) return K::kByte;
  else if constexpr (std::is_same_v<T, float>) return K::kFloat;
  else if constexpr (std::is_same_v<T, double>) return K::kDouble;
  else if constexpr (std::is_signed_v<T>)
    return sizeof(T) == 1 ? K::kInt8 : sizeof(T) == 2 ? K::kInt16 : sizeof(T) == 4 ? K::kInt32 : K::kInt64;
  else
    return sizeof(T) == 1 ? K::kUInt8 : sizeof(T) == 2 ? K::kUInt16 : sizeof(T) == 4 ? K::kUInt32 : K::kUInt64;
}

// Arithmetic types, std::byte and enums (an enum field wraps its integer).
template <typename T>
struct RValueReader<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_same_v<T, std::byte> || std::is_enum_v<T>>> {
  // Value picks a trait and V then asks it for ::type. Only the chosen trait is evaluated, so
  // std::underlying_type is never asked about a type that is not an enum.
  static constexpr bool kSupported = true;
  using Value = std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>;
  using V = typename Value::type;
  // Steps through wrapper fields, however many are nested, to the field that holds the number.
  // Accepts and Read both start here, so they look at the same leaf.
  static RFieldHandle Leaf(RFieldHandle h) {
    while (h.GetKind() == RFieldHandle::EKind::kWrapper) h = h.GetSubfield(0);
    return h;
  }
  static bool Accepts(const RFieldHandle& h) {
    RFieldHandle l = Leaf(h);
    // A cardinality field holds a count, so an integer of any width may read it, but not bool or a
    // floating-point type.
    if (l.GetKind() == RFieldHandle::EKind::kCardinality) return std::is_integral_v<V> && !std::is_same_v<V, bool>;
    // Elsewhere the kind must match exactly, with no widening: a kInt32 field is refused for a
    // 64-bit integer or a double.
    return l.GetKind() == KindOf<V>();
  }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, T& out) {
    RFieldHandle l = Leaf(h);
    V v;
    if (l.GetKind() == RFieldHandle::EKind::kCardinality) {
      RNTupleLocalIndex first;
      std::uint64_t n = 0;
      // The count is the size of the range; where the items start is not needed here.
      l.ReadRange(at, first, n);
      v = static_cast<V>(n);
    } else if constexpr (std::is_same_v<V, bool>) {
      v = l.ReadUnsigned(at) != 0;
    } else if constexpr (std::is_same_v<V, std::byte>) {
      v = static_cast<std::byte>(l.ReadUnsigned(at));
    } else if constexpr (std::is_floating_point_v<V>) {
      // ReadReal returns double for both floating-point kinds, so a float is narrowed back here.
      v = static_cast<V>(l.ReadReal(at));
    } else if constexpr (std::is_signed_v<V>) {
      v = static_cast<V>(l.ReadSigned(at));
    } else {
      v = static_cast<V>(l.ReadUnsigned(at));
    }
    // For an enum this turns the underlying integer back into T, with no check that it names an
    // enumerator.
    out = static_cast<T>(v);
  }
};

template <>
struct RValueReader<std::string> {
  static constexpr bool kSupported = true;
  static bool Accepts(const RFieldHandle& h) { return h.GetKind() == RFieldHandle::EKind::kString; }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::string& out) { h.ReadString(at, out); }
};

template <typename U, typename A>
struct RValueReader<std::vector<U, A>> {
  static constexpr bool kSupported = RValueReader<U>::kSupported;
  static bool Accepts(const RFieldHandle& h) {
    // The kind and the number of subfields are tested first, so GetSubfield(0) is asked only of a
    // collection with one item field.
    return h.GetKind() == RFieldHandle::EKind::kCollection && h.GetNSubfields() == 1 &&
           RValueReader<U>::Accepts(h.GetSubfield(0));
  }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::vector<U, A>& out) {
    RNTupleLocalIndex first;
    std::uint64_t n = 0;
    // The range is read before `out` is touched, so if this throws the old contents remain. A
    // throw further down leaves a partly filled vector.
    h.ReadRange(at, first, n);
    RFieldHandle item = h.GetSubfield(0);
    out.resize(static_cast<std::size_t>(n));
    // Items are consecutive in the cluster of `first`: with first index 40 and n = 3 they are 40,
    // 41 and 42. Each of these is in turn the `at` for the item's own reader, which is how nested
    // vectors work.
    for (std::size_t i = 0; i < out.size(); ++i) {
      // A local U is needed because std::vector<bool> yields proxies, which can't bind to the U&
      // that Read takes.
      U v{};
      RValueReader<U>::Read(item, first + i, v);
      out[i] = std::move(v);
    }
  }
};

// std::set<U> and std::map<K, V> (a collection of std::pair<K, V>): their items in stored order.
template <typename U, typename C, typename A>
struct RValueReader<std::set<U, C, A>> {
  static constexpr bool kSupported = RValueReader<U>::kSupported;
  static bool Accepts(const RFieldHandle& h) {
    return h.GetKind() == RFieldHandle::EKind::kCollection && h.GetNSubfields() == 1 &&
           RValueReader<U>::Accepts(h.GetSubfield(0));
  }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::set<U, C, A>& out) {
    RNTupleLocalIndex first;
    std::uint64_t n = 0;
    h.ReadRange(at, first, n);
    // Unlike the vector, which overwrites by position, inserting would keep the previous value's
    // items without this clear.
    out.clear();
    for (std::uint64_t i = 0; i < n; ++i) {
      U v{};
      RValueReader<U>::Read(h.GetSubfield(0), first + i, v);
      // Items that the set's comparator treats as equal collapse into one, so out.size() can be
      // less than n.
      out.insert(std::move(v));
    }
  }
};

template <typename K, typename V, typename C, typename A>
struct RValueReader<std::map<K, V, C, A>> {
  static constexpr bool kSupported = RValueReader<std::pair<K, V>>::kSupported;
  static bool Accepts(const RFieldHandle& h) {
    // The one item field must itself be a record of two members, key then value, as the pair
    // reader requires.
    return h.GetKind() == RFieldHandle::EKind::kCollection && h.GetNSubfields() == 1 &&
           RValueReader<std::pair<K, V>>::Accepts(h.GetSubfield(0));
  }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::map<K, V, C, A>& out) {
    RNTupleLocalIndex first;
    std::uint64_t n = 0;
    h.ReadRange(at, first, n);
    out.clear();
    for (std::uint64_t i = 0; i < n; ++i) {
      // The key is a plain K here, since the map's own value_type has a const key that Read could
      // not fill.
      std::pair<K, V> v{};
      RValueReader<std::pair<K, V>>::Read(h.GetSubfield(0), first + i, v);
      // insert keeps the entry already present, so among equal keys the first one stored wins.
      out.insert(std::move(v));
    }
  }
};

template <typename U, std::size_t N>
struct RValueReader<std::array<U, N>> {
  static constexpr bool kSupported = RValueReader<U>::kSupported;
  static bool Accepts(const RFieldHandle& h) {
    // The length must match exactly; an array field of 4 is not read into a std::array of 3.
    return h.GetKind() == RFieldHandle::EKind::kArray && h.GetRepetition() == N && RValueReader<U>::Accepts(h.GetSubfield(0));
  }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::array<U, N>& out) {
    RFieldHandle item = h.GetSubfield(0);
    // Every array has N items, so their place is computed and no range is read: with N = 3, array
    // 5 owns items 15, 16 and 17.
    RNTupleLocalIndex first(at.GetClusterId(), at.GetIndexInCluster() * N);
    // Elements are read in place, so whatever out[i] held before is passed to the element's
    // reader.
    for (std::size_t i = 0; i < N; ++i) RValueReader<U>::Read(item, first + i, out[i]);
  }
};

template <std::size_t N>
struct RValueReader<std::bitset<N>> {
  static constexpr bool kSupported = true;
  static bool Accepts(const RFieldHandle& h) { return h.GetKind() == RFieldHandle::EKind::kBitset && h.GetRepetition() == N; }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::bitset<N>& out) {
    // The same fixed stride as for std::array: with N = 12, bitset 2 starts at bit 24.
    RNTupleLocalIndex first(at.GetClusterId(), at.GetIndexInCluster() * N);
    // The bits come from the field itself, not from a subfield, and the first stored one becomes
    // bit 0.
    for (std::size_t i = 0; i < N; ++i) out.set(i, h.ReadBit(first + i));
  }
};

template <typename U>
struct RValueReader<std::optional<U>> {
  static constexpr bool kSupported = RValueReader<U>::kSupported;
  static bool Accepts(const RFieldHandle& h) {
    return h.GetKind() == RFieldHandle::EKind::kOptional && RValueReader<U>::Accepts(h.GetSubfield(0));
  }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::optional<U>& out) {
    RNTupleLocalIndex first;
    std::uint64_t n = 0;
    // An optional is stored like a collection that may be empty, so n tells whether there is a
    // value and `first` is used only if there is.
    h.ReadRange(at, first, n);
    if (n == 0) {
      out.reset();
      return;
    }
    // The value is built apart and then moved in, so if its read throws, `out` keeps what it had.
    U v{};
    RValueReader<U>::Read(h.GetSubfield(0), first, v);
    out = std::move(v);
  }
};

template <typename U>
struct RValueReader<std::unique_ptr<U>> {
  static constexpr bool kSupported = RValueReader<U>::kSupported;
  static bool Accepts(const RFieldHandle& h) {
    // The same field kind as std::optional, so either C++ type can read such a field.
    return h.GetKind() == RFieldHandle::EKind::kOptional && RValueReader<U>::Accepts(h.GetSubfield(0));
  }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::unique_ptr<U>& out) {
    RNTupleLocalIndex first;
    std::uint64_t n = 0;
    h.ReadRange(at, first, n);
    if (n == 0) {
      out.reset();
      return;
    }
    // An object already owned is reused and overwritten, so its address stays the same from one
    // value to the next until an empty one resets the pointer.
    if (!out) out = std::make_unique<U>();
    RValueReader<U>::Read(h.GetSubfield(0), first, *out);
  }
};

// std::pair and std::tuple: a record of _0, _1, ...
template <typename Tuple, std::size_t... I>
bool AcceptsMembers(const RFieldHandle& h, std::index_sequence<I...>) {
  // The count is compared before the fold, so each GetSubfield(I) is in range. Members are matched
  // by position and type; their names are not looked at.
  return h.GetKind() == RFieldHandle::EKind::kRecord && h.GetNSubfields() == sizeof...(I) &&
         (RValueReader<std::remove_cv_t<std::tuple_element_t<I, Tuple>>>::Accepts(h.GetSubfield(I)) && ...);
}
// All members are read at the same `at`, because a record has exactly one value of each member;
// only collections and arrays move to other indices. The comma fold reads them from first to last.
template <typename Tuple, std::size_t... I>
void ReadMembers(const RFieldHandle& h, RNTupleLocalIndex at, Tuple& out, std::index_sequence<I...>) {
  (RValueReader<std::remove_cv_t<std::tuple_element_t<I, Tuple>>>::Read(h.GetSubfield(I), at, std::get<I>(out)), ...);
}

template <typename A, typename B>
struct RValueReader<std::pair<A, B>> {
  static constexpr bool kSupported = RValueReader<A>::kSupported && RValueReader<B>::kSupported;
  static bool Accepts(const RFieldHandle& h) { return AcceptsMembers<std::pair<A, B>>(h, std::make_index_sequence<2>()); }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::pair<A, B>& out) {
    ReadMembers(h, at, out, std::make_index_sequence<2>());
  }
};

template <typename... Ts>
struct RValueReader<std::tuple<Ts...>> {
  static constexpr bool kSupported = (RValueReader<Ts>::kSupported && ...);
  static bool Accepts(const RFieldHandle& h) {
    // The index sequence gives each tuple element the subfield at its own position.
    return AcceptsMembers<std::tuple<Ts...>>(h, std::index_sequence_for<Ts...>());
  }
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, std::tuple<Ts...>& out) {
    ReadMembers(h, at, out, std::index_sequence_for<Ts...>());
  }
};

template <typename... Ts>
struct RValueReader<std::variant<Ts...>> {
  static constexpr bool kSupported = (RValueReader<Ts>::kSupported && ...);
  using Variant = std::variant<Ts...>;
  template <std::size_t... I>
  static bool AcceptsAll(const RFieldHandle& h, std::index_sequence<I...>) {
    return (RValueReader<std::variant_alternative_t<I, Variant>>::Accepts(h.GetSubfield(I)) && ...);
  }
  static bool Accepts(const RFieldHandle& h) {
    return h.GetKind() == RFieldHandle::EKind::kVariant && h.GetNSubfields() == sizeof...(Ts) &&
           AcceptsAll(h, std::index_sequence_for<Ts...>());
  }
  template <std::size_t I>
  static void ReadAlternative(const RFieldHandle& h, RNTupleLocalIndex item, Variant& out) {
    // The value is read before `out` changes, so a throw leaves the old alternative in place. Each
    // alternative must be default-constructible.
    std::variant_alternative_t<I, Variant> v{};
    RValueReader<std::variant_alternative_t<I, Variant>>::Read(h.GetSubfield(I), item, v);
    // emplace goes by index, not by type, so a variant that lists the same type twice still gets
    // the right alternative.
    out.template emplace<I>(std::move(v));
  }
  template <std::size_t... I>
  static void Dispatch(const RFieldHandle& h, std::uint32_t tag, RNTupleLocalIndex item, Variant& out,
                       std::index_sequence<I...>) {
    ((tag == I + 1 ? ReadAlternative<I>(h, item, out) : void()), ...);
  }
  // A variant that holds nothing (tag 0) is read as its first alternative, value-initialized.
  static void Read(const RFieldHandle& h, RNTupleLocalIndex at, Variant& out) {
    RNTupleLocalIndex item;
    // `item` is the value's index within the chosen alternative's subfield and generally differs
    // from `at`, so it is what Dispatch passes on.
    std::uint32_t tag = h.ReadVariant(at, item);
    if (tag == 0) out = Variant();
    else Dispatch(h, tag, item, out, std::index_sequence_for<Ts...>());
  }
};

}  // namespace ROOT::Internal

#endif
