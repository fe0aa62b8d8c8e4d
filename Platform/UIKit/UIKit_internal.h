// The toolkit's key: public members that take a `const uikit::Key&` are doors to a class's state for
// the toolkit's own files, which include this header; nothing outside the toolkit can make a key.
#pragma once

namespace uikit {

struct Key {
    explicit constexpr Key() = default;
};
inline constexpr Key key{};

}  // namespace uikit
