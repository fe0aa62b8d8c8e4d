#include "Collections/CollectionsSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace collections {

void assertionFailure(const char* message) {
    std::fprintf(stderr, "Assertion failed: %s\n", message);
    std::fflush(stderr);
#ifndef NDEBUG
    std::abort();
#endif
}

Ref<NSString> bareClassName(Class cls) {
    std::string_view name = objc::class_getName(cls);
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    return NSStr(name);
}

Ref<UICollectionViewCell> dequeueCell(UICollectionView* view, const Ref<NSString>& identifier, NSIndexPath* path) {
    return objc::send(view, UICollectionView::sel::dequeueReusableCellWithReuseIdentifier_forIndexPath, identifier, path);
}

Ref<UICollectionReusableView> dequeueSupplementary(UICollectionView* view, NSString* kind, const Ref<NSString>& identifier,
                                                   NSIndexPath* path) {
    return objc::send(view, UICollectionView::sel::dequeueReusableSupplementaryViewOfKind_withReuseIdentifier_forIndexPath, kind,
                      identifier, path);
}

}  // namespace collections
