#pragma once

#include <QtGlobal>

#include <array>
#include <cstring>
#include <vector>

namespace vk::data {

// Column places remembered by where the text of the name asked for lies: rules ask for the
// same few names, written as literals, on every row, and finding a name by its characters
// each time cost more than the row's own work. The name's bytes are kept and compared too:
// another text may come to the same address. Each name has four places from its own, so that
// two names of one place do not push each other out on every row. For one thread at a time.
class NameMemo {
public:
    static constexpr qsizetype kLongestName = 64;  // bytes; a longer name is not remembered

    // The place remembered for the name (`kind` tells apart texts of the same bytes in other
    // encodings), or find()'s, then remembered.
    template <class Find>
    int indexOf(const void* data, qsizetype bytes, int kind, Find&& find) const
    {
        if (!data || bytes > kLongestName)
            return find();
        if (m_places.empty())
            m_places.resize(kPlaces);
        const quint64 mixed = (quint64(quintptr(data)) + quint64(bytes)) * 0x9E3779B97F4A7C15ull;
        const size_t first = size_t(mixed >> 56);
        Place* free = nullptr;
        for (size_t probe = 0; probe < 4; ++probe) {
            Place& place = m_places[(first + probe) % kPlaces];
            if (place.data == data && place.bytes == bytes && place.kind == kind
                && std::memcmp(place.text.data(), data, size_t(bytes)) == 0)
                return place.index;
            if (!free && !place.data)
                free = &place;
        }
        Place& place = free ? *free : m_places[first % kPlaces];
        place.index = find();
        place.data = data;
        place.bytes = bytes;
        place.kind = kind;
        std::memcpy(place.text.data(), data, size_t(bytes));
        return place.index;
    }
    // The columns changed: nothing remembered holds.
    void clear() { m_places.clear(); }

private:
    static constexpr size_t kPlaces = 256;
    struct Place {
        const void* data = nullptr;
        qsizetype bytes = -1;
        int kind = -1;
        int index = -1;
        std::array<char, kLongestName> text;  // the name's bytes as asked
    };
    mutable std::vector<Place> m_places;  // made on first use
};

} // namespace vk::data
