// What the presentation family's screens share.
#pragma once

namespace presentation {

// A screen that exists only in code cannot come from a storyboard or an archive: its initWithCoder:
// stops here, raising NSInternalInconsistencyException "init(coder:) has not been implemented".
[[noreturn]] void initWithCoderNotImplemented();

}  // namespace presentation
