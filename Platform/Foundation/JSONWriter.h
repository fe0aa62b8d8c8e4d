// JSONWriter: JSON text written straight into a string, member by member, exactly as
// NSJSONSerialization writes the same values without options (compact, members in the order given,
// "/" escaped, numbers in their shortest form). For documents that are only ever serialised: their
// values go to the text as they are read, with no tree of objects made and freed on the way.
//
//     std::string text;
//     JSONWriter json(text);
//     json.beginObject();
//     json.key("version");
//     json.integer(2);
//     json.endObject();  // text == {"version":2}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "objc/NSObject.h"

class OBJC_EXPORT JSONWriter {
public:
    explicit JSONWriter(std::string& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the open object.
    void key(std::string_view name);
    void string(std::string_view text);
    void integer(long long value);
    void unsignedInteger(unsigned long long value);
    void boolean(bool value);
    // A finite number, in its shortest form (as a double NSNumber is written).
    void number(double value);
    // Any value NSJSONSerialization writes (dictionaries, arrays, strings, numbers, NSNull). False for
    // one it refuses (a NaN, a key that is not a string, another class): `failure()` says why, and
    // the text is then not JSON.
    bool value(id object);
    // Text that is already one JSON value.
    void raw(std::string_view json);
    // A member name made beforehand: `head` then `tail` together are the quoted, escaped name and its
    // colon (as `quoted(a + b) + ":"` with `head` = the quote and a's escaped text, `tail` = b's escaped
    // text, the closing quote and the colon). A string's escaped text is the escaped texts of its parts
    // one after the other, so a name's parts can be escaped once and put together many times.
    void rawKey(std::string_view head, std::string_view tail);
    // Members made beforehand ("name":value pairs separated by commas) written into the open object.
    void rawMembers(std::string_view members);
    // A string's JSON text as string() writes it, quotes included.
    static std::string quoted(std::string_view text);
    // The escaped text of a string without its quotes.
    static std::string escaped(std::string_view text);

    const std::string& failure() const { return failure_; }
    std::string& text() { return out_; }

private:
    void separate();

    std::string& out_;
    std::vector<bool> first_;  // per open container: no member written yet
    bool afterKey_ = false;
    std::string failure_;
};
