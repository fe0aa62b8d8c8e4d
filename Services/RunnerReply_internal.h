// The verdict on a reply: which of its entries are results, and what is wrong with the others, one
// line each. replyIsAResult() (Runner.h) is its ok(); the run copies the package of each result.
#pragma once

#include <string>
#include <vector>

#include "Services/RunnerText_internal.h"

namespace vantora::services::runner {

// What a reply says, as the run reports it. A reply is a result when it is one object holding a
// "result" that is not null and no "error", or the list of entries of a per-device screenshot, not
// empty, whose every entry is such an object. Whatever else comes (an error, an entry that is one, a
// null result, an empty list, a list of lists, a text, a number, null) is named in `problems`, one
// line each.
struct ReplyVerdict {
    struct Result {
        std::string who;  // "the reply", "entry 2 of 3 (iPad)"
        const json* result;
    };
    std::vector<Result> results;  // the "result" member of each entry that is a result
    std::vector<std::string> problems;
    bool ok() const { return problems.empty() && !results.empty(); }
};

ReplyVerdict judgeReply(const json& payload);

}  // namespace vantora::services::runner
