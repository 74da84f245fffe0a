#include "Runtime/Graphics/CustomRenderTextureSort.h"

#include <cstddef>

#include "Runtime/Graphics/CustomRenderTexture.h"

namespace
{
// Every entry left waits for another entry left, so following the first of
// those from the first entry left runs into a cycle: the entry met twice is
// on it, and placing it first frees the rest of the cycle.
size_t FirstTextureOnACycle(const std::vector<std::vector<size_t>>& reads, const std::vector<bool>& placed)
{
    size_t current = 0;
    while (placed[current])
        ++current;
    std::vector<bool> seen(placed.size(), false);
    while (!seen[current])
    {
        seen[current] = true;
        for (size_t next : reads[current])
            if (!placed[next])
            {
                current = next;
                break;
            }
    }
    return current;
}
} // namespace

void SortCustomRenderTexturesByDependency(std::vector<CustomRenderTexture*>& textures)
{
    const size_t count = textures.size();
    if (count < 2)
        return;
    // For each entry the entries it still waits for, and who waits for it.
    std::vector<size_t> waitingFor(count, 0);
    std::vector<std::vector<size_t>> reads(count), readers(count);
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j)
            if (textures[i] != textures[j] && textures[i]->ReadsTexture(*textures[j]))
            {
                ++waitingFor[i];
                reads[i].push_back(j);
                readers[j].push_back(i);
            }

    std::vector<CustomRenderTexture*> sorted;
    sorted.reserve(count);
    std::vector<bool> placed(count, false);
    std::vector<size_t> layer;
    while (sorted.size() < count)
    {
        layer.clear();
        for (size_t i = 0; i < count; ++i)
            if (!placed[i] && waitingFor[i] == 0)
                layer.push_back(i);
        if (layer.empty())
            layer.push_back(FirstTextureOnACycle(reads, placed));
        for (size_t i : layer)
        {
            placed[i] = true;
            sorted.push_back(textures[i]);
        }
        for (size_t i : layer)
            for (size_t reader : readers[i])
                if (!placed[reader] && waitingFor[reader] > 0)
                    --waitingFor[reader];
    }
    textures.swap(sorted);
}
