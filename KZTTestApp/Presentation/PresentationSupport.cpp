/*
 * Raises the exception that stops an unsupported initWithCoder:, so control never returns to the
 * caller.
 */
#include "PresentationSupport.h"

#include "Foundation/NSError.h"

namespace presentation {

void initWithCoderNotImplemented() {
    NSException::raise(NSInternalInconsistencyException, "init(coder:) has not been implemented");
    __builtin_unreachable();
}

}  // namespace presentation
