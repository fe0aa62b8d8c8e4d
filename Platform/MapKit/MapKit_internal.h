// MapKit's doors between its own files: the key that opens the members only MapKit may call.
#pragma once

namespace mapkit {
struct Key {
    explicit constexpr Key() = default;
};
inline constexpr Key key{};
}  // namespace mapkit
