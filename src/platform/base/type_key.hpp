// A distinct address per C++ type, for small tables keyed by type (the
// runtime's services, its component indexes) that compare one pointer per
// entry instead of type names.
#pragma once

namespace Loomwork::Platform {

template <class T>
inline constexpr char TYPE_KEY = 0;

template <class T>
constexpr const void* TypeKey() {
    return &TYPE_KEY<T>;
}

}  // namespace Loomwork::Platform
