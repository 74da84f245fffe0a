// Sorting parallel arrays by one of them: the order is found once as an
// index list, then every array is put in that order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

// indices[0..count) = the positions of keys in ascending key order; equal
// keys keep their order.
template<class Key>
void SortIndicesByKey(const Key* keys, int count, int32_t* indices)
{
    for (int i = 0; i < count; ++i)
        indices[i] = i;
    std::stable_sort(indices, indices + count, [keys](int32_t a, int32_t b) { return keys[a] < keys[b]; });
}

// data[i] = old data[indices[i]] for i in [0, count).
template<class T>
void PermuteByIndices(T* data, const int32_t* indices, int count)
{
    std::vector<T> copy(data, data + count);
    for (int i = 0; i < count; ++i)
        data[i] = copy[size_t(indices[i])];
}
