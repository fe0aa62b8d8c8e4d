// Shared by the encoder tests: a property's value asked as the supplementary dumper asks it.
#pragma once

#include <gtest/gtest.h>

#include "Encoders/Protocol/KZTObjectProtocol.h"
#include "Foundation/NSDictionary.h"

namespace encoder_test {

// The value of a property, asked with the name object taken from the object's own class's list.
inline Ref<NSObject> value(id object, const char* property) {
    using PS = KZTObjectProtocol::sel;
    Class cls = objc::object_getClass(object);
    Ref<NSArray> list = objc::send(cls, PS::kzt_propertyDescriptions);
    for (auto* d : list->of<NSDictionary>()) {
        NSString* name = d->get<NSString>(KZTPropertyNameKey);
        if (name->isEqualToString(property)) return objc::send(cls, PS::kzt_valueForPropertyWithName_onObject, name, object);
    }
    ADD_FAILURE() << property << " is not in the list of " << objc::class_getName(cls);
    return nil;
}

}  // namespace encoder_test
