// Reading the toolkit's private members without trusting that they exist.
//
// The list encoders read private keys of the toolkit ("_separatorInset", "tableView", "cellStyle",
// "_layoutAttributes", "sectionHeader", "table", "visibleHeaderViews", ...). A key that the running
// toolkit does not answer would raise an undefined-key exception inside the dump and take the
// application down; these helpers answer nil instead. Private methods the load hooks replace are
// looked up the same way: a missing one is skipped with a log line.
#pragma once

#include "Foundation/NSString.h"

// The object's value for the key, or nil when the object is nil or does not answer the key.
OBJC_EXPORT Ref<NSObject> KZTGuardedValueForKey(id object, NSString* key);

// Whether instances of the class answer the selector named `name`; logs "[Vantora] <what>: the toolkit
// has no <name>, not hooked" when they do not.
OBJC_EXPORT bool KZTToolkitAnswers(Class cls, const char* name, const char* what);
