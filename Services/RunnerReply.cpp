/*
 * Sorts a parsed reply into usable results and problem lines. judgeReply branches on the payload's
 * shape: an object goes straight to judgeEntry, a list goes entry by entry under the label
 * entryName builds, and any other shape ends as one problem line. Both lists are only appended to,
 * so they keep the reply's order. The results are pointers into the payload, not copies, so the
 * payload must outlive the verdict and stay unchanged while they are read.
 */
#include "Services/RunnerReply_internal.h"

namespace vantora::services::runner {

namespace {

// What a JSON value is, in words.
std::string shapeOf(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean (" + shortText(value) + ")";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number (" + shortText(value) + ")";
        case json::value_t::string: return "a text (" + shortText(value) + ")";
        case json::value_t::array: return value.empty() ? "an empty list" : "a list of " + std::to_string(value.size());
        case json::value_t::object:
            // The wording for a filled object holds only because judgeEntry gets here after both
            // lookups have failed.
            return value.empty() ? "an empty object" : "an object with neither \"result\" nor \"error\" (" + shortText(value) + ")";
        default: return "an unknown value";
    }
}

// The text of an error member: its "message" when it has one, else the member itself; escaped and
// cut to a printed line.
std::string errorText(const json& error) {
    const json* message = memberOf(error, "message");
    if (message && message->is_string()) return shown(message->get_ref<const std::string&>(), kLongestPrintedLine);
    return shortText(error);
}

// One object entry: a result, an error or neither. `who` names it ("the reply", "entry 2 of 3 ...").
void judgeEntry(const json& entry, const std::string& who, ReplyVerdict& verdict) {
    // The error is tested first, so an entry holding both members counts as a problem and its
    // result is never stored.
    const json* error = memberOf(entry, "error");
    const json* result = memberOf(entry, "result");
    if (error) verdict.problems.push_back(who + " is an error: " + errorText(*error));
    else if (result && result->is_null()) verdict.problems.push_back(who + " is a null result");
    else if (result) verdict.results.push_back({who, result});
    else verdict.problems.push_back(who + " is not a result or an error: it is " + shapeOf(entry));
}

// "entry 2 of 3 (iPhone SE, portrait)": an entry of a per-device reply, with the device it names.
std::string entryName(const json& entry, size_t index, size_t count) {
    std::string name = "entry " + std::to_string(index + 1) + " of " + std::to_string(count);
    std::string device;
    for (const char* key : {"deviceInfo", "orientation"}) {
        const json* value = memberOf(entry, key);
        // A missing or null member leaves no stray comma: with only an orientation the label reads
        // "entry 1 of 2 (portrait)".
        if (!value || value->is_null()) continue;
        if (!device.empty()) device += ", ";
        device += value->is_string() ? shown(value->get_ref<const std::string&>(), 80) : shortText(*value, 80);
    }
    return device.empty() ? name : name + " (" + device + ")";
}

}  // namespace

ReplyVerdict judgeReply(const json& payload) {
    ReplyVerdict verdict;
    if (payload.is_object()) {
        judgeEntry(payload, "the reply", verdict);
    } else if (payload.is_array()) {
        // The loop below adds nothing for an empty list; without this line the verdict would fail
        // with no reason given.
        if (payload.empty()) verdict.problems.push_back("the reply is an empty list: no device's screenshot is in it");
        for (size_t i = 0; i < payload.size(); ++i) {
            const json& entry = payload[i];
            // The label is built before the entry's shape is known, so memberOf also gets entries
            // that are not objects.
            std::string who = entryName(entry, i, payload.size());
            if (entry.is_object()) judgeEntry(entry, who, verdict);
            else verdict.problems.push_back(who + " is not a result or an error: it is " + shapeOf(entry));
        }
    } else if (payload.is_null()) {
        verdict.problems.push_back("the reply has no payload (null)");
    } else {
        verdict.problems.push_back("the reply is not a result or an error: it is " + shapeOf(payload));
    }
    return verdict;
}

bool replyIsAResult(const std::string& payloadJSON) {
    // With exceptions off, malformed text gives a discarded value instead of a throw. The
    // verdict's pointers die with this local payload, so only the yes or no leaves.
    json payload = json::parse(payloadJSON, nullptr, false);
    return !payload.is_discarded() && judgeReply(payload).ok();
}

}  // namespace vantora::services::runner
