#include "TArray.h"

#include "bytes/Buffer.h"

template <typename T>
void TArrayT<T>::ReadArrayBody(rootlite::RBuffer& b) {
  int32_t n = b.ReadI32();
  if (n < 0 || static_cast<size_t>(n) > b.remaining() / sizeof(T))
    rootlite::ThrowFormat("array at offset %zu declares %d elements, more than its record holds", b.pos() - 4, n);
  Set(n);
  b.ReadArray(fData.data(), n);
}

template <typename T>
void TArrayT<T>::WriteArrayBody(rootlite::WBuffer& b) const {
  b.WriteI32(fN);
  b.WriteArray(fData.data(), fData.size());
}

template class TArrayT<Char_t>;
template class TArrayT<Short_t>;
template class TArrayT<Int_t>;
template class TArrayT<Long64_t>;
template class TArrayT<Float_t>;
template class TArrayT<Double_t>;
