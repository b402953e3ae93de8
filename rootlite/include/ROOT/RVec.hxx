// ROOT::VecOps::RVec<T> (ROOT::RVec<T>): a contiguous vector with element-wise arithmetic,
// comparisons that give masks, masking (v[v > 0]) and ROOT's helpers (Sum, Mean, Max,
// Where, Take, Sort, Combinations, ...).
//
// An RVec either owns its elements or views memory it was given (RVec(ptr, n)), as
// RDataFrame's columns view a branch's memory: writing to a view writes that memory,
// growing it (push_back, resize) first copies the elements into memory of its own,
// and a copy of a view owns its elements.
#ifndef ROOT_RVEC
#define ROOT_RVEC

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace ROOT {
namespace VecOps {

// Stores elements in one contiguous block and builds value-returning operators, math functions,
// reductions, selections and index helpers on top of it. The four fields at the end of the class
// carry all state, and fOwns decides whether elements are destroyed and memory freed here or left
// alone. Growth goes through Grow, which turns a view into an owner, so appending code may write
// past the old end only after it. The free functions use the public interface: they take their
// inputs by const reference or by value, size a fresh RVec, fill it and return it. The compound
// assignments are the exception, changing their left operand in place, including memory it views.
template <typename T>
class RVec {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  RVec() noexcept = default;
  // Explicit, so that a plain number does not silently turn into an RVec of that many elements.
  explicit RVec(size_type n) { resize(n); }
  RVec(size_type n, const T& value) { resize(n, value); }
  RVec(std::initializer_list<T> init) { assign(init.begin(), init.end()); }
  // The iterator_category parameter removes this constructor for non-iterators: RVec<int>(3, 7)
  // has two ints, so it goes to the size and value constructor and gives {7, 7, 7}.
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  RVec(It first, It last) {
    assign(first, last);
  }
  // A view of n elements at p (not owned).
  RVec(pointer p, size_type n) noexcept : fBegin(p), fSize(n), fCapacity(0), fOwns(false) {}
  RVec(const std::vector<T>& v) { assign(v.begin(), v.end()); }
  RVec(const RVec& o) { assign(o.begin(), o.end()); }
  // Moving a view gives a view of the same memory, unlike copying one; the source is left empty
  // and can be filled again.
  RVec(RVec&& o) noexcept { Steal(o); }
  // Converts element by element, for instance RVec<int> to RVec<double>. The same type is excluded
  // so that copies stay with the copy constructor.
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U, T> && !std::is_same_v<U, T>>>
  RVec(const RVec<U>& o) {
    assign(o.begin(), o.end());
  }
  ~RVec() { Release(); }

  // Assigning to a view does not write through to the viewed memory: the view is replaced by an
  // owning copy. An owner with enough capacity reuses its block, so pointers to its start stay
  // valid in that case.
  RVec& operator=(const RVec& o) {
    if (this != &o) {
      if (!fOwns || fCapacity < o.size()) {
        // The copy is built before anything here changes, so an exception while copying leaves
        // this RVec as it was; the old contents go when `copy` is destroyed after the swap.
        RVec copy(o);
        swap(copy);
      } else {
        // The old elements must be destroyed first, because uninitialized_copy constructs into raw
        // memory and does not assign over live objects.
        clear();
        std::uninitialized_copy(o.begin(), o.end(), fBegin);
        fSize = o.size();
      }
    }
    return *this;
  }
  RVec& operator=(RVec&& o) noexcept {
    if (this != &o) {
      // Steal overwrites the fields without freeing, so the old block has to be released before
      // it.
      Release();
      Steal(o);
    }
    return *this;
  }
  RVec& operator=(std::initializer_list<T> init) {
    assign(init.begin(), init.end());
    return *this;
  }

  // The range is walked twice, once by std::distance and once by the loop, so it needs multi-pass
  // iterators. It must not point into this RVec, whose elements are destroyed before the copying
  // starts.
  template <typename It>
  void assign(It first, It last) {
    clear();
    const auto n = static_cast<size_type>(std::distance(first, last));
    // The loop below constructs without checking capacity, so the whole room must exist
    // beforehand. For a view, clear has already dropped the pointer, so this allocates whenever n
    // is not 0.
    reserve(n);
    for (; first != last; ++first) ::new (static_cast<void*>(fBegin + fSize++)) T(*first);
  }
  void assign(size_type n, const T& value) {
    clear();
    resize(n, value);
  }

  // rootlite: point this RVec at n elements at p (a view), dropping what it held.
  void Adopt(pointer p, size_type n) noexcept {
    // A non-owner has nothing to free and its fCapacity is already 0, so moving a view from one
    // block to the next costs just two stores.
    if (!fOwns) {
      fBegin = p;
      fSize = n;
      return;
    }
    // An owner frees its block here, so p must not point into it.
    Release();
    fBegin = p;
    fSize = n;
    fCapacity = 0;
    fOwns = false;
  }
  // Whether the elements are this RVec's own (false for a view of memory it was given).
  bool IsOwner() const noexcept { return fOwns || fBegin == nullptr; }

  size_type size() const noexcept { return fSize; }
  bool empty() const noexcept { return fSize == 0; }
  // A view reports its size as capacity, so it looks full: there is no room known to exist behind
  // the viewed elements.
  size_type capacity() const noexcept { return fOwns ? fCapacity : fSize; }
  size_type max_size() const noexcept { return static_cast<size_type>(-1) / sizeof(T); }
  pointer data() noexcept { return fBegin; }
  const_pointer data() const noexcept { return fBegin; }

  iterator begin() noexcept { return fBegin; }
  iterator end() noexcept { return fBegin + fSize; }
  const_iterator begin() const noexcept { return fBegin; }
  const_iterator end() const noexcept { return fBegin + fSize; }
  const_iterator cbegin() const noexcept { return fBegin; }
  const_iterator cend() const noexcept { return fBegin + fSize; }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

  // The index is not checked; at() is the variant that throws.
  reference operator[](size_type i) { return fBegin[i]; }
  const_reference operator[](size_type i) const { return fBegin[i]; }
  reference at(size_type i) {
    if (i >= fSize) throw std::out_of_range("RVec::at: index " + std::to_string(i) + " out of range");
    return fBegin[i];
  }
  // The non-const at reads the fields and changes nothing, so casting const away here just shares
  // the check and the message.
  const_reference at(size_type i) const { return const_cast<RVec*>(this)->at(i); }
  // The element i, or `fallback` when i is out of range.
  value_type at(size_type i, value_type fallback) const { return i < fSize ? fBegin[i] : fallback; }
  reference front() { return fBegin[0]; }
  const_reference front() const { return fBegin[0]; }
  // Needs a non-empty RVec, as fSize - 1 wraps around to a huge index when the size is 0.
  reference back() { return fBegin[fSize - 1]; }
  const_reference back() const { return fBegin[fSize - 1]; }

  // The elements where the mask is non-zero (the mask has this RVec's size).
  template <typename V, typename = std::enable_if_t<std::is_arithmetic_v<V>>>
  RVec operator[](const RVec<V>& mask) const {
    if (mask.size() != fSize)
      throw std::runtime_error("Cannot index RVecN of size " + std::to_string(fSize) +
                               " with condition vector of different size (" + std::to_string(mask.size()) + ").");
    // The result has its own elements, so writing to v[mask] does not reach v. Reserving the full
    // size covers the case where the whole mask is set, so push_back does not reallocate in the
    // loop. With v = {5, -1, 7}, v[v > 0] uses the mask {1, 0, 1} and gives {5, 7}.
    RVec out;
    out.reserve(fSize);
    for (size_type i = 0; i < fSize; ++i)
      if (mask[i]) out.push_back(fBegin[i]);
    return out;
  }

  // Does not shrink. A request that fits a view's size leaves it a view, while a larger one copies
  // the elements into owned memory, after which writes no longer reach the viewed block.
  void reserve(size_type n) {
    if (n == 0 || (fOwns ? n <= fCapacity : n <= fSize)) return;
    Grow(std::max(n, fSize));
  }
  // An owner keeps its block for reuse. A view forgets its pointer without touching the elements,
  // so what is added later cannot land in the viewed memory.
  void clear() noexcept {
    if (fOwns) std::destroy(fBegin, fBegin + fSize);
    else fBegin = nullptr;
    fSize = 0;
  }
  // New elements are value-initialized, so numbers start at 0 and RVec<int>(3) is {0, 0, 0}.
  // Making a view smaller just narrows it, and it stays a view.
  void resize(size_type n) {
    if (n < fSize) {
      Shrink(n);
      return;
    }
    reserve(n);
    // fSize advances after each construction, so if a constructor throws, the count still covers
    // exactly the elements that exist.
    for (; fSize < n; ++fSize) ::new (static_cast<void*>(fBegin + fSize)) T();
  }
  void resize(size_type n, const T& value) {
    if (n < fSize) {
      Shrink(n);
      return;
    }
    reserve(n);
    for (; fSize < n; ++fSize) ::new (static_cast<void*>(fBegin + fSize)) T(value);
  }
  void push_back(const T& v) {
    // A view takes this branch regardless of its size, because the memory behind its last element
    // is not its own to write.
    if (!fOwns || fSize == fCapacity) {
      T copy(v);  // v may live in this RVec
      Grow(NextCapacity());
      ::new (static_cast<void*>(fBegin + fSize)) T(std::move(copy));
    } else {
      ::new (static_cast<void*>(fBegin + fSize)) T(v);
    }
    ++fSize;
  }
  void push_back(T&& v) {
    if (!fOwns || fSize == fCapacity) {
      // v may refer to an element of this RVec, so its value is taken out before Grow frees the
      // old block.
      T moved(std::move(v));
      Grow(NextCapacity());
      ::new (static_cast<void*>(fBegin + fSize)) T(std::move(moved));
    } else {
      ::new (static_cast<void*>(fBegin + fSize)) T(std::move(v));
    }
    ++fSize;
  }
  template <typename... Args>
  reference emplace_back(Args&&... args) {
    // Builds a temporary and moves it in, rather than constructing in place, so T must be movable;
    // in return, arguments that refer to this RVec's elements are read before any reallocation.
    T v(std::forward<Args>(args)...);
    push_back(std::move(v));
    return back();
  }
  // Needs a non-empty RVec, since fSize - 1 would wrap around at size 0.
  void pop_back() { Shrink(fSize - 1); }
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    // Positions are turned into indices first, because MakeOwn may move the elements to a new
    // block and leave first and last pointing at the old one.
    const size_type i = static_cast<size_type>(first - fBegin), j = static_cast<size_type>(last - fBegin);
    // Erasing shifts elements, so a view is copied beforehand and the viewed memory keeps its
    // contents.
    MakeOwn();
    // Closes the gap by moving the tail down, then drops the leftover end. Erasing indices 1 and 2
    // of {0, 1, 2, 3, 4} has i = 1 and j = 3: 3 and 4 move to slots 1 and 2, and Shrink(3) leaves
    // {0, 3, 4}.
    std::move(fBegin + j, fBegin + fSize, fBegin + i);
    Shrink(fSize - (j - i));
    return fBegin + i;
  }
  iterator insert(const_iterator pos, const T& v) {
    // Kept as an index because push_back may reallocate and invalidate pos.
    const size_type i = static_cast<size_type>(pos - fBegin);
    push_back(v);
    // Brings the appended element to its place and shifts the others up by one: inserting x at
    // index 1 of {a, b, c} appends to {a, b, c, x}, then rotates to {a, x, b, c}. A view already
    // owns its elements by now, thanks to push_back.
    std::rotate(fBegin + i, fBegin + fSize - 1, fBegin + fSize);
    return fBegin + i;
  }
  template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
  iterator insert(const_iterator pos, It first, It last) {
    const size_type i = static_cast<size_type>(pos - fBegin), old = fSize;
    // The range may lie inside this RVec, so it is copied out before reserve can free the old
    // block. The copy also gives the count for single-pass iterators.
    std::vector<T> tmp(first, last);
    reserve(fSize + tmp.size());
    for (auto& e : tmp) push_back(std::move(e));
    // With nothing inserted, the middle equals the end and the rotation does nothing, so a view is
    // neither copied nor written.
    std::rotate(fBegin + i, fBegin + old, fBegin + fSize);
    return fBegin + i;
  }
  // Exchanges the fields alone, so pointers to elements stay valid but now belong to the other
  // RVec, and a view may change places with an owner.
  void swap(RVec& o) noexcept {
    std::swap(fBegin, o.fBegin);
    std::swap(fSize, o.fSize);
    std::swap(fCapacity, o.fCapacity);
    std::swap(fOwns, o.fOwns);
  }

  // Implicit, so an RVec can be passed where a std::vector is expected; each such conversion
  // copies the elements.
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<T, U>>>
  operator std::vector<U>() const {
    return std::vector<U>(begin(), end());
  }

 private:
  // Doubling keeps repeated push_back at amortized constant cost, and the floor of 8 avoids a
  // chain of tiny blocks: size 3 asks for 8, size 8 for 16.
  size_type NextCapacity() const { return fSize < 4 ? 8 : fSize * 2; }
  // Moves the contents to a new owned block with room for n elements; n must be at least fSize.
  // Pointers, references and iterators into the old block no longer refer to this RVec.
  void Grow(size_type n) {
    T* p = static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    // Elements of a view are copied, not moved, because moving would empty objects that belong to
    // someone else.
    if (fOwns) std::uninitialized_move(fBegin, fBegin + fSize, p);
    else std::uninitialized_copy(fBegin, fBegin + fSize, p);
    // Release resets fSize to 0, so the count is saved across it.
    const size_type size = fSize;
    Release();
    fBegin = p;
    fSize = size;
    fCapacity = n;
    fOwns = true;
  }
  // An empty view is left as it is: there are no elements to protect, and the next growth
  // allocates anyway.
  void MakeOwn() {
    if (!fOwns && fSize) Grow(fSize);
  }
  // Requires n <= fSize. Capacity is kept, and the elements cut off a view stay alive in their own
  // memory.
  void Shrink(size_type n) {
    if (fOwns) std::destroy(fBegin + n, fBegin + fSize);
    fSize = n;
  }
  // Leaves the same state as default construction. The aligned delete has to match the aligned new
  // in Grow.
  void Release() noexcept {
    if (fOwns) {
      std::destroy(fBegin, fBegin + fSize);
      ::operator delete(fBegin, std::align_val_t(alignof(T)));
    }
    fBegin = nullptr;
    fSize = 0;
    fCapacity = 0;
    fOwns = false;
  }
  // Overwrites the fields without freeing, so this RVec must hold no block of its own, being
  // either newly constructed or just released. Clearing o keeps the block from being freed twice.
  void Steal(RVec& o) noexcept {
    fBegin = o.fBegin;
    fSize = o.fSize;
    fCapacity = o.fCapacity;
    fOwns = o.fOwns;
    o.fBegin = nullptr;
    o.fSize = o.fCapacity = 0;
    o.fOwns = false;
  }

  T* fBegin = nullptr;
  size_type fSize = 0;
  // Number of elements the owned block has room for; those from fSize up are raw memory without
  // live objects. It is 0 for a view, which is why checks against it also look at fOwns.
  size_type fCapacity = 0;
  // When false, fBegin is null or points to memory that must outlive this RVec, as nothing here
  // keeps it alive.
  bool fOwns = false;
};

// Found by argument-dependent lookup, so an unqualified swap(a, b) exchanges fields instead of
// going through three moves.
template <typename T>
void swap(RVec<T>& a, RVec<T>& b) noexcept {
  a.swap(b);
}

namespace Internal {
template <typename T>
struct IsRVec : std::false_type {};
// Switches off the scalar operator overloads when the other operand is an RVec, so such pairs
// reach the overload that checks sizes; compound assignment uses it to choose between its two
// loops.
template <typename T>
struct IsRVec<RVec<T>> : std::true_type {};
// There is no broadcasting, so a one-element RVec does not stretch to match a longer one. The text
// in `op` goes into the message unchanged.
template <typename A, typename B>
void CheckSizes(const RVec<A>& a, const RVec<B>& b, const char* op) {
  if (a.size() != b.size())
    throw std::runtime_error(std::string("Cannot call operator ") + op + " on vectors of different sizes.");
}
}  // namespace Internal

// Element-wise arithmetic: RVec op RVec (same sizes), RVec op scalar, scalar op RVec.
#define RVEC_BINARY_OPERATOR(OP)                                                                    \
  template <typename T0, typename T1>                                                               \
  auto operator OP(const RVec<T0>& v, const T1& y)->std::enable_if_t<!Internal::IsRVec<T1>::value, \
                                                                     RVec<decltype(v[0] OP y)>> {   \
    RVec<decltype(v[0] OP y)> out(v.size());                                                        \
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i] OP y;                                  \
    return out;                                                                                     \
  }                                                                                                 \
  template <typename T0, typename T1>                                                               \
  auto operator OP(const T0& x, const RVec<T1>& v)->std::enable_if_t<!Internal::IsRVec<T0>::value, \
                                                                     RVec<decltype(x OP v[0])>> {   \
    RVec<decltype(x OP v[0])> out(v.size());                                                        \
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = x OP v[i];                                  \
    return out;                                                                                     \
  }                                                                                                 \
  template <typename T0, typename T1>                                                               \
  auto operator OP(const RVec<T0>& v0, const RVec<T1>& v1)->RVec<decltype(v0[0] OP v1[0])> {        \
    Internal::CheckSizes(v0, v1, #OP);                                                              \
    RVec<decltype(v0[0] OP v1[0])> out(v0.size());                                                  \
    for (std::size_t i = 0; i < v0.size(); ++i) out[i] = v0[i] OP v1[i];                            \
    return out;                                                                                     \
  }
// The element type of the result follows the usual C++ promotions: two RVec<short> add up to an
// RVec<int>, and RVec<int> times 0.5 gives RVec<double>. Dividing two integer RVecs truncates, so
// {7} / {2} is {3}. The bitwise operators and % drop out of overload resolution for floating-point
// elements.
RVEC_BINARY_OPERATOR(+)
RVEC_BINARY_OPERATOR(-)
RVEC_BINARY_OPERATOR(*)
RVEC_BINARY_OPERATOR(/)
RVEC_BINARY_OPERATOR(%)
RVEC_BINARY_OPERATOR(^)
RVEC_BINARY_OPERATOR(|)
RVEC_BINARY_OPERATOR(&)
#undef RVEC_BINARY_OPERATOR

// Comparisons and logical operators give masks (RVec<int> of 0 and 1).
#define RVEC_LOGICAL_OPERATOR(OP)                                                                          \
  template <typename T0, typename T1>                                                                      \
  auto operator OP(const RVec<T0>& v, const T1& y)->std::enable_if_t<!Internal::IsRVec<T1>::value, RVec<int>> { \
    RVec<int> out(v.size());                                                                               \
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i] OP y;                                         \
    return out;                                                                                            \
  }                                                                                                        \
  template <typename T0, typename T1>                                                                      \
  auto operator OP(const T0& x, const RVec<T1>& v)->std::enable_if_t<!Internal::IsRVec<T0>::value, RVec<int>> { \
    RVec<int> out(v.size());                                                                               \
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = x OP v[i];                                         \
    return out;                                                                                            \
  }                                                                                                        \
  template <typename T0, typename T1>                                                                      \
  RVec<int> operator OP(const RVec<T0>& v0, const RVec<T1>& v1) {                                          \
    Internal::CheckSizes(v0, v1, #OP);                                                                     \
    RVec<int> out(v0.size());                                                                              \
    for (std::size_t i = 0; i < v0.size(); ++i) out[i] = v0[i] OP v1[i];                                   \
    return out;                                                                                            \
  }
RVEC_LOGICAL_OPERATOR(<)
RVEC_LOGICAL_OPERATOR(>)
RVEC_LOGICAL_OPERATOR(==)
RVEC_LOGICAL_OPERATOR(!=)
RVEC_LOGICAL_OPERATOR(<=)
RVEC_LOGICAL_OPERATOR(>=)
RVEC_LOGICAL_OPERATOR(&&)
RVEC_LOGICAL_OPERATOR(||)
#undef RVEC_LOGICAL_OPERATOR

#define RVEC_ASSIGNMENT_OPERATOR(OP)                                        \
  template <typename T0, typename T1>                                       \
  RVec<T0>& operator OP(RVec<T0>& v, const T1& y) {                         \
    if constexpr (Internal::IsRVec<T1>::value) {                            \
      Internal::CheckSizes(v, y, #OP);                                      \
      for (std::size_t i = 0; i < v.size(); ++i) v[i] OP y[i];              \
    } else {                                                                \
      for (auto& e : v) e OP y;                                             \
    }                                                                       \
    return v;                                                               \
  }
RVEC_ASSIGNMENT_OPERATOR(+=)
RVEC_ASSIGNMENT_OPERATOR(-=)
RVEC_ASSIGNMENT_OPERATOR(*=)
RVEC_ASSIGNMENT_OPERATOR(/=)
RVEC_ASSIGNMENT_OPERATOR(%=)
RVEC_ASSIGNMENT_OPERATOR(^=)
RVEC_ASSIGNMENT_OPERATOR(|=)
RVEC_ASSIGNMENT_OPERATOR(&=)
#undef RVEC_ASSIGNMENT_OPERATOR

template <typename T>
RVec<T> operator+(const RVec<T>& v) {
  // Returns a copy that owns its elements, even if v is a view.
  return v;
}
template <typename T>
auto operator-(const RVec<T>& v) -> RVec<decltype(-v[0])> {
  // Small integer types are promoted, so negating an RVec<short> gives an RVec<int>, while
  // unsigned int stays unsigned and wraps.
  RVec<decltype(-v[0])> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = -v[i];
  return out;
}
template <typename T>
RVec<int> operator!(const RVec<T>& v) {
  RVec<int> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = !v[i];
  return out;
}
template <typename T>
auto operator~(const RVec<T>& v) -> RVec<decltype(~v[0])> {
  RVec<decltype(~v[0])> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = ~v[i];
  return out;
}

// Element-wise math functions of <cmath>.
#define RVEC_UNARY_FUNCTION(NAME)                                   \
  template <typename T>                                             \
  auto NAME(const RVec<T>& v)->RVec<decltype(std::NAME(v[0]))> {   \
    RVec<decltype(std::NAME(v[0]))> out(v.size());                  \
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = std::NAME(v[i]); \
    return out;                                                     \
  }
// The result type is that of the std function: sqrt of an RVec<int> gives RVec<double>, and sqrt
// of an RVec<float> stays float. Values outside a function's domain follow <cmath>, so sqrt of a
// negative number gives NaN and not an exception.
RVEC_UNARY_FUNCTION(abs)
RVEC_UNARY_FUNCTION(fabs)
RVEC_UNARY_FUNCTION(sqrt)
RVEC_UNARY_FUNCTION(cbrt)
RVEC_UNARY_FUNCTION(exp)
RVEC_UNARY_FUNCTION(exp2)
RVEC_UNARY_FUNCTION(log)
RVEC_UNARY_FUNCTION(log10)
RVEC_UNARY_FUNCTION(log2)
RVEC_UNARY_FUNCTION(sin)
RVEC_UNARY_FUNCTION(cos)
RVEC_UNARY_FUNCTION(tan)
RVEC_UNARY_FUNCTION(asin)
RVEC_UNARY_FUNCTION(acos)
RVEC_UNARY_FUNCTION(atan)
RVEC_UNARY_FUNCTION(sinh)
RVEC_UNARY_FUNCTION(cosh)
RVEC_UNARY_FUNCTION(tanh)
RVEC_UNARY_FUNCTION(floor)
RVEC_UNARY_FUNCTION(ceil)
RVEC_UNARY_FUNCTION(round)
RVEC_UNARY_FUNCTION(trunc)
#undef RVEC_UNARY_FUNCTION

template <typename T0, typename T1>
auto pow(const RVec<T0>& v, const T1& y) {
  // y is a single exponent shared by the elements. Two int arguments give double, following
  // std::pow.
  RVec<decltype(std::pow(v[0], std::declval<T1>()))> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = std::pow(v[i], y);
  return out;
}
template <typename T0, typename T1>
auto atan2(const RVec<T0>& y, const RVec<T1>& x) {
  Internal::CheckSizes(y, x, "atan2");
  RVec<decltype(std::atan2(y[0], x[0]))> out(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) out[i] = std::atan2(y[i], x[i]);
  return out;
}

// Reductions.
template <typename T, typename R = T>
R Sum(const RVec<T>& v, const R zero = R(0)) {
  // The running total has the type of `zero`, not a wider one: by default an RVec<int> is summed
  // in int, and passing 0. sums in double.
  return std::accumulate(v.begin(), v.end(), zero);
}
// Being a non-template, this wins for Sum(mask) on an RVec<bool> and counts the true elements; the
// template would add up in bool and stop at 1.
inline std::size_t Sum(const RVec<bool>& v, std::size_t zero = 0ul) {
  return std::accumulate(v.begin(), v.end(), zero);
}
template <typename T>
T Product(const RVec<T>& v, const T init = T(1)) {
  // Multiplies in T throughout, so integer products can overflow; an empty RVec gives init.
  return std::accumulate(v.begin(), v.end(), init, std::multiplies<T>());
}
template <typename T>
double Mean(const RVec<T>& v) {
  if (v.empty()) return 0.;
  // Starting from 0. makes the sum run in double, so {1, 2} gives 1.5 and large integer inputs do
  // not overflow an int total.
  return double(Sum(v, 0.)) / double(v.size());
}
template <typename T>
T Max(const RVec<T>& v) {
  if (v.empty()) throw std::runtime_error("Max of an empty RVec");
  return *std::max_element(v.begin(), v.end());
}
template <typename T>
T Min(const RVec<T>& v) {
  if (v.empty()) throw std::runtime_error("Min of an empty RVec");
  return *std::min_element(v.begin(), v.end());
}
// On ties the first position wins. An empty RVec gives 0, which is not a valid index there, so
// callers need to check for emptiness; ArgMin behaves the same way.
template <typename T>
std::size_t ArgMax(const RVec<T>& v) {
  return static_cast<std::size_t>(std::max_element(v.begin(), v.end()) - v.begin());
}
template <typename T>
std::size_t ArgMin(const RVec<T>& v) {
  return static_cast<std::size_t>(std::min_element(v.begin(), v.end()) - v.begin());
}
// The unbiased variance (n - 1 in the denominator), 0 for fewer than two elements.
template <typename T>
double Var(const RVec<T>& v) {
  const std::size_t n = v.size();
  if (n < 2) return 0.;
  // Takes two passes, the mean first and then the squared distances from it. For {1, 2, 3, 4} the
  // mean is 2.5, the squares add up to 5, and the result is 5 / 3.
  const double mean = Mean(v);
  double s = 0;
  for (const auto& e : v) s += (double(e) - mean) * (double(e) - mean);
  return s / double(n - 1);
}
template <typename T>
double StdDev(const RVec<T>& v) {
  return std::sqrt(Var(v));
}
// False for an empty RVec, whereas All is true for one.
template <typename T>
bool Any(const RVec<T>& v) {
  return std::any_of(v.begin(), v.end(), [](const T& e) { return bool(e); });
}
template <typename T>
bool All(const RVec<T>& v) {
  return std::all_of(v.begin(), v.end(), [](const T& e) { return bool(e); });
}

// Selections and orderings.
// The elements of a at the given indices.
template <typename T, typename I>
RVec<T> Take(const RVec<T>& v, const RVec<I>& indices) {
  // The result has the size and order of `indices`, and repeated indices repeat the element.
  // Indices are not checked, so they must lie in 0 to v.size() - 1.
  RVec<T> out(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) out[i] = v[static_cast<std::size_t>(indices[i])];
  return out;
}
// The first n elements (n > 0) or the last -n (n < 0).
template <typename T>
RVec<T> Take(const RVec<T>& v, long long n) {
  const std::size_t size = v.size();
  // Asking for more than there is gives the whole RVec. With five elements, n = -2 makes k = 2 and
  // returns the last two in their original order; n = 0 returns an empty RVec.
  const std::size_t k = std::min(static_cast<std::size_t>(n < 0 ? -n : n), size);
  return n >= 0 ? RVec<T>(v.begin(), v.begin() + k) : RVec<T>(v.end() - k, v.end());
}
// `indices` is taken by value because it is sorted here; the caller's order stays untouched.
template <typename T, typename I>
RVec<T> Drop(const RVec<T>& v, RVec<I> indices) {
  std::sort(indices.begin(), indices.end());
  RVec<T> out;
  out.reserve(v.size());
  // Walks v and the sorted indices together, with k skipping entries below i, which also passes
  // over duplicates. Indices {3, 1, 1} sort to {1, 1, 3}, so five elements keep positions 0, 2 and
  // 4. Indices beyond the end match nothing.
  for (std::size_t i = 0, k = 0; i < v.size(); ++i) {
    while (k < indices.size() && static_cast<std::size_t>(indices[k]) < i) ++k;
    if (k < indices.size() && static_cast<std::size_t>(indices[k]) == i) continue;
    out.push_back(v[i]);
  }
  return out;
}
template <typename T>
RVec<typename RVec<T>::size_type> Argsort(const RVec<T>& v) {
  RVec<typename RVec<T>::size_type> idx(v.size());
  std::iota(idx.begin(), idx.end(), 0);
  // Sorts positions by the values they refer to, leaving v unchanged: {3, 1, 2} gives {1, 2, 0},
  // and Take(v, Argsort(v)) is v in sorted order. Being stable, equal values keep their original
  // order.
  std::stable_sort(idx.begin(), idx.end(), [&v](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  return idx;
}
// c compares two elements, not two indices, and must be a strict ordering such as <; a comparison
// like <= breaks the requirements of std::stable_sort.
template <typename T, typename Compare>
RVec<typename RVec<T>::size_type> Argsort(const RVec<T>& v, Compare c) {
  RVec<typename RVec<T>::size_type> idx(v.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return c(v[a], v[b]); });
  return idx;
}
template <typename T>
RVec<T> Sort(const RVec<T>& v) {
  // Sorting happens in an owning copy, so a view's memory keeps its order.
  RVec<T> out(v);
  std::stable_sort(out.begin(), out.end());
  return out;
}
template <typename T, typename Compare>
RVec<T> Sort(const RVec<T>& v, Compare c) {
  RVec<T> out(v);
  std::stable_sort(out.begin(), out.end(), c);
  return out;
}
template <typename T>
RVec<T> Reverse(const RVec<T>& v) {
  return RVec<T>(v.rbegin(), v.rend());
}
template <typename T>
RVec<typename RVec<T>::size_type> Nonzero(const RVec<T>& v) {
  RVec<typename RVec<T>::size_type> out;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] != 0) out.push_back(i);
  return out;
}
template <typename T, typename U>
RVec<std::common_type_t<T, U>> Concatenate(const RVec<T>& a, const RVec<U>& b) {
  // Both inputs convert to their common type, so an RVec<int> followed by an RVec<double> gives an
  // RVec<double>.
  RVec<std::common_type_t<T, U>> out;
  out.reserve(a.size() + b.size());
  for (const auto& e : a) out.push_back(e);
  for (const auto& e : b) out.push_back(e);
  return out;
}
// c[i] ? a[i] : b[i], with a or b also a scalar.
template <typename M, typename T>
RVec<T> Where(const RVec<M>& c, const RVec<T>& a, const RVec<T>& b) {
  Internal::CheckSizes(c, a, "Where");
  Internal::CheckSizes(c, b, "Where");
  RVec<T> out(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) out[i] = c[i] ? a[i] : b[i];
  return out;
}
// std::type_identity_t keeps the scalar out of template deduction, so T comes from the RVec alone
// and Where(mask, floats, 0) compiles, with 0 converted to float.
template <typename M, typename T>
RVec<T> Where(const RVec<M>& c, const RVec<T>& a, std::type_identity_t<T> b) {
  Internal::CheckSizes(c, a, "Where");
  RVec<T> out(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) out[i] = c[i] ? a[i] : b;
  return out;
}
template <typename M, typename T>
RVec<T> Where(const RVec<M>& c, std::type_identity_t<T> a, const RVec<T>& b) {
  Internal::CheckSizes(c, b, "Where");
  RVec<T> out(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) out[i] = c[i] ? a : b[i];
  return out;
}
// Here T is deduced from both scalars, so they need the same type: 1 and 0. together do not
// compile.
template <typename M, typename T>
RVec<T> Where(const RVec<M>& c, T a, T b) {
  RVec<T> out(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) out[i] = c[i] ? a : b;
  return out;
}
template <typename T, typename F>
auto Map(const RVec<T>& v, F&& f) -> RVec<decltype(f(v[0]))> {
  // The results are assigned into default-constructed slots, so f must return a
  // default-constructible, assignable type and not void.
  RVec<decltype(f(v[0]))> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = f(v[i]);
  return out;
}
template <typename T, typename F>
RVec<T> Filter(const RVec<T>& v, F&& f) {
  RVec<T> out;
  for (const auto& e : v)
    if (f(e)) out.push_back(e);
  return out;
}

// Combinations: the indices of all pairs (one of a, one of b) as two RVecs, and the
// indices of the unique n-tuples of one RVec (in lexicographic order), as ROOT gives them.
template <typename T, typename U>
RVec<RVec<typename RVec<T>::size_type>> Combinations(const RVec<T>& a, const RVec<U>& b) {
  using size_type = typename RVec<T>::size_type;
  // The two results run in parallel, with b's index changing fastest: sizes 2 and 3 give {0, 0, 0,
  // 1, 1, 1} and {0, 1, 2, 0, 1, 2}. If either input is empty, both are empty.
  RVec<RVec<size_type>> r(2);
  r[0].reserve(a.size() * b.size());
  r[1].reserve(a.size() * b.size());
  for (size_type i = 0; i < a.size(); ++i)
    for (size_type j = 0; j < b.size(); ++j) {
      r[0].push_back(i);
      r[1].push_back(j);
    }
  return r;
}
template <typename T>
RVec<RVec<typename RVec<T>::size_type>> Combinations(const RVec<T>& v, const typename RVec<T>::size_type n) {
  using size_type = typename RVec<T>::size_type;
  const size_type s = v.size();
  if (n > s) throw std::runtime_error("Cannot make unique combinations of size " + std::to_string(n) +
                                      " from vector of size " + std::to_string(s) + ".");
  // The result is laid out by slot, not by tuple: r[k] holds the k-th index of each combination.
  // Three elements taken in pairs give {0, 0, 1} and {1, 2, 2}, and n = 0 gives an empty outer
  // RVec.
  RVec<RVec<size_type>> r(n);
  if (n == 0) return r;
  std::vector<size_type> idx(n);
  std::iota(idx.begin(), idx.end(), 0);
  while (true) {
    for (size_type k = 0; k < n; ++k) r[k].push_back(idx[k]);
    // Looks from the right for a slot that can still rise; slot i - 1 is at its limit at i - 1 + s
    // - n. With s = 4 and n = 2 the limits are 2 and 3, so from {0, 3} the search passes slot 1
    // and stops at slot 0.
    size_type i = n;
    while (i > 0 && idx[i - 1] == i - 1 + s - n) --i;
    // With each slot at its limit, the tuple just stored was the last one; for n == s that happens
    // after the first.
    if (i == 0) break;
    ++idx[i - 1];
    // The slots to the right restart at the smallest increasing values, which keeps the order
    // lexicographic and avoids repeats: {0, 3} becomes {1, 2}.
    for (size_type j = i; j < n; ++j) idx[j] = idx[j - 1] + 1;
  }
  return r;
}

template <typename T>
std::ostream& operator<<(std::ostream& os, const RVec<T>& v) {
  os << "{ ";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) os << ", ";
    // The character types print as numbers, since a stream would otherwise write them as raw
    // characters. Nested RVecs come back to this operator and print as nested braces.
    if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>)
      os << static_cast<int>(v[i]);
    else
      os << v[i];
  }
  return os << " }";
}

using RVecD = RVec<double>;
using RVecF = RVec<float>;
using RVecI = RVec<int>;
using RVecU = RVec<unsigned int>;
using RVecL = RVec<long int>;
using RVecLL = RVec<long long int>;
using RVecULL = RVec<unsigned long long int>;
using RVecB = RVec<bool>;
using RVecC = RVec<char>;

}  // namespace VecOps

// Makes the type available directly in ROOT; functions such as Sum or Take are still found
// unqualified, because argument-dependent lookup searches VecOps, where RVec is defined.
template <typename T>
using RVec = VecOps::RVec<T>;
using VecOps::RVecB;
using VecOps::RVecC;
using VecOps::RVecD;
using VecOps::RVecF;
using VecOps::RVecI;
using VecOps::RVecL;
using VecOps::RVecLL;
using VecOps::RVecU;
using VecOps::RVecULL;

}  // namespace ROOT

#endif
