/*
 * Parses predicate format strings into trees of predicate and expression objects, evaluates those
 * trees against objects, and prints them back as text. The recursive-descent Parser consumes the
 * text and its arguments left to right and builds nodes through the public factories. Evaluation
 * goes the other way: compound nodes ask their children, comparison nodes obtain a value from each
 * expression and hand both to compareOne, which relies on compareValues and on folded strings.
 * Array filtering is a loop over the same evaluation message.
 */
#include "Foundation/NSPredicate.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSObject+Foundation.h"

namespace foundation {

// Turns UTF-8 into UTF-16 that can be compared unit by unit, with malformed input replaced by
// U+FFFD. Accents are removed before case is folded: with both options "É" decomposes to E plus
// U+0301, loses the mark and ends as "e". If a normalising or folding step fails, the text goes on
// without that step.
std::u16string foldedForComparison(std::string_view utf8, bool caseInsensitive, bool diacriticInsensitive) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
    std::u16string text(static_cast<size_t>(length), u'\0');
    // The measuring call reports a buffer overflow by design, and ICU functions do nothing when
    // handed a failed code, so the code is reset before each filling call.
    err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(text.data(), length, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) return {};
    if (diacriticInsensitive) {
        err = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
        if (U_SUCCESS(err)) {
            int32_t n = unorm2_normalize(nfd, text.data(), length, nullptr, 0, &err);
            std::u16string decomposed(static_cast<size_t>(n), u'\0');
            err = U_ZERO_ERROR;
            unorm2_normalize(nfd, text.data(), length, decomposed.data(), n, &err);
            if (U_SUCCESS(err)) {
                std::u16string kept;
                kept.reserve(decomposed.size());
                // Walks whole code points; start remembers where each began so that both halves of
                // a surrogate pair are copied or dropped together.
                for (int32_t i = 0; i < n;) {
                    UChar32 c;
                    int32_t start = i;
                    U16_NEXT(decomposed.data(), i, n, c);
                    // Only non-spacing marks go. Spacing and enclosing marks belong to other
                    // categories and stay in the text.
                    if (u_charType(c) != U_NON_SPACING_MARK) kept.append(decomposed, static_cast<size_t>(start), static_cast<size_t>(i - start));
                }
                text = std::move(kept);
            }
        }
    }
    if (caseInsensitive) {
        err = U_ZERO_ERROR;
        // Folding can change the length, for instance "ß" becomes "ss", so the result is measured
        // first and the input size can't be reused.
        int32_t n = u_strFoldCase(nullptr, 0, text.data(), static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &err);
        std::u16string folded(static_cast<size_t>(n), u'\0');
        err = U_ZERO_ERROR;
        u_strFoldCase(folded.data(), n, text.data(), static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &err);
        if (U_SUCCESS(err)) text = std::move(folded);
    }
    return text;
}

}  // namespace foundation

namespace {

using foundation::foldedForComparison;

[[noreturn]] void parseFailure(const std::string& format, const std::string& why) {
    NSException::raise(NSInvalidArgumentException, "Unable to parse the format string \"%s\": %s", format, why);
}

// Comparison of two values under the predicate's options --------------------------------------------

enum class Order { Less, Same, Greater, Unordered };

// Orders two values, giving Unordered when they have no order, which makes ==, < and > all fail
// while != holds. Two nils are Same, but a nil and an object are Unordered. Numbers compare by
// value and strings by their folded form; other pairs, including a number with a string, can only
// be Same or Unordered.
Order compareValues(NSObject* a, NSObject* b, unsigned long options) {
    if (!a || !b) return a == b ? Order::Same : Order::Unordered;
    auto* na = objc::dyn<NSNumber>(a);
    auto* nb = objc::dyn<NSNumber>(b);
    if (na && nb) {
        NSComparisonResult r = na->compare(nb);
        return r == NSOrderedAscending ? Order::Less : r == NSOrderedDescending ? Order::Greater : Order::Same;
    }
    auto* sa = objc::dyn<NSString>(a);
    auto* sb = objc::dyn<NSString>(b);
    if (sa && sb) {
        std::u16string x = foldedForComparison(sa->utf8(), options & NSCaseInsensitivePredicateOption,
                                               options & NSDiacriticInsensitivePredicateOption);
        std::u16string y = foldedForComparison(sb->utf8(), options & NSCaseInsensitivePredicateOption,
                                               options & NSDiacriticInsensitivePredicateOption);
        // This compares UTF-16 code units, not the order of a locale: without the case option "B"
        // (0x42) sorts before "a" (0x61), with it "b" sorts after "a".
        int c = x.compare(y);
        return c < 0 ? Order::Less : c > 0 ? Order::Greater : Order::Same;
    }
    return a->isEqual(Ref<objc_object>(b)) ? Order::Same : Order::Unordered;
}

// Whether a collection's elements include the value (NSArray; any other object is compared whole).
bool collectionHolds(NSObject* collection, NSObject* value, unsigned long options) {
    if (auto* array = objc::dyn<NSArray>(collection)) {
        // Elements go through compareValues, so the options reach inside the array: with [cd] the
        // value "É" is found in an array holding "e".
        for (id e : array->items())
            if (compareValues(static_cast<NSObject*>(e), value, options) == Order::Same) return true;
        return false;
    }
    return false;
}

// Looks for right inside left, or at one of its ends, after folding both the same way. The order
// of the arguments matters, as left is the text being searched.
bool stringRelation(NSString* left, NSString* right, unsigned long type, unsigned long options) {
    bool ci = options & NSCaseInsensitivePredicateOption, di = options & NSDiacriticInsensitivePredicateOption;
    std::u16string l = foldedForComparison(left->utf8(), ci, di);
    std::u16string r = foldedForComparison(right->utf8(), ci, di);
    // The test follows folding, so text made only of non-spacing marks also counts as empty under
    // the diacritic option.
    if (r.empty()) return false;  // the platform finds no empty string
    switch (type) {
        case NSBeginsWithPredicateOperatorType: return l.starts_with(r);
        case NSEndsWithPredicateOperatorType: return l.ends_with(r);
        default: return l.find(r) != std::u16string::npos;
    }
}

// Applies one operator to two evaluated values; operands of the wrong kind give false instead of
// raising. Equality and ordering accept nil, so nil == nil and nil <= nil hold, whereas the text
// and membership operators answer false when either side is nil.
bool compareOne(NSObject* left, NSObject* right, unsigned long type, unsigned long options) {
    switch (type) {
        case NSEqualToPredicateOperatorType: return compareValues(left, right, options) == Order::Same;
        // Defined as the negation of Same, so values that can't be ordered, such as nil and 5,
        // count as different.
        case NSNotEqualToPredicateOperatorType: return compareValues(left, right, options) != Order::Same;
        case NSLessThanPredicateOperatorType: return compareValues(left, right, options) == Order::Less;
        case NSLessThanOrEqualToPredicateOperatorType: {
            Order o = compareValues(left, right, options);
            return o == Order::Less || o == Order::Same;
        }
        case NSGreaterThanPredicateOperatorType: return compareValues(left, right, options) == Order::Greater;
        case NSGreaterThanOrEqualToPredicateOperatorType: {
            Order o = compareValues(left, right, options);
            return o == Order::Greater || o == Order::Same;
        }
        case NSBeginsWithPredicateOperatorType:
        case NSEndsWithPredicateOperatorType:
        case NSContainsPredicateOperatorType: {
            if (!left || !right) return false;
            // CONTAINS means membership for an array and substring search for a string. BEGINSWITH
            // and ENDSWITH have no array form and fall through to the string test, which an array
            // fails.
            if (type == NSContainsPredicateOperatorType && objc::dyn<NSArray>(left)) return collectionHolds(left, right, options);
            auto* l = objc::dyn<NSString>(left);
            auto* r = objc::dyn<NSString>(right);
            return l && r && stringRelation(l, r, type, options);
        }
        case NSInPredicateOperatorType:
            if (!left || !right) return false;
            if (objc::dyn<NSArray>(right)) return collectionHolds(right, left, options);
            // IN is CONTAINS with the sides exchanged: "ell" IN "hello" searches "hello" for
            // "ell", hence the swapped arguments.
            if (auto* l = objc::dyn<NSString>(left))
                if (auto* r = objc::dyn<NSString>(right)) return stringRelation(r, l, NSContainsPredicateOperatorType, options);
            return false;
        default: return false;
    }
}

// The spellings match what parseComparison accepts. Where the parser knows two, as with <= and =<,
// one fixed form is printed.
const char* operatorText(unsigned long type) {
    switch (type) {
        case NSLessThanPredicateOperatorType: return "<";
        case NSLessThanOrEqualToPredicateOperatorType: return "<=";
        case NSGreaterThanPredicateOperatorType: return ">";
        case NSGreaterThanOrEqualToPredicateOperatorType: return ">=";
        case NSEqualToPredicateOperatorType: return "==";
        case NSNotEqualToPredicateOperatorType: return "!=";
        case NSBeginsWithPredicateOperatorType: return "BEGINSWITH";
        case NSEndsWithPredicateOperatorType: return "ENDSWITH";
        case NSInPredicateOperatorType: return "IN";
        default: return "CONTAINS";
    }
}

// The format language ----------------------------------------------------------------------------------

struct Parser {
    // Held by reference, so the string has to outlive the parser.
    const std::string& text;
    NSArray* args;
    // pos is a byte offset into text, and nextArg is the index of the next unused argument. Both
    // only grow as specifiers and tokens are consumed, so arguments match specifiers in reading
    // order.
    size_t pos = 0, nextArg = 0;

    void skipSpace() {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    }
    bool atEnd() {
        skipSpace();
        return pos >= text.size();
    }
    // A keyword (case-insensitive, not followed by a name character) or a symbol.
    bool accept(std::string_view word) {
        skipSpace();
        // skipSpace leaves pos at or before the end, so the unsigned subtraction can't wrap.
        if (text.size() - pos < word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(text[pos + i])) != std::toupper(static_cast<unsigned char>(word[i])))
                return false;
        // The boundary test is for words only: IN is not taken from "INDEX", while "<" is still
        // accepted in "a<5". A failed match has skipped no more than leading space, so callers can
        // try one alternative after another.
        bool alpha = std::isalpha(static_cast<unsigned char>(word[0]));
        if (alpha && pos + word.size() < text.size()) {
            char next = text[pos + word.size()];
            if (std::isalnum(static_cast<unsigned char>(next)) || next == '_') return false;
        }
        pos += word.size();
        return true;
    }
    [[noreturn]] void fail(const std::string& why) { parseFailure(text, why + " at offset " + std::to_string(pos)); }

    Ref<objc_object> takeArgument() {
        // A nil argument array counts as having no arguments, so a format without specifiers
        // parses without one.
        if (!args || nextArg >= args->count()) fail("more format arguments than were given");
        return args->items()[nextArg++];
    }

    // Lowest precedence level. Each operand is a whole AND chain, so a == 1 OR b == 2 AND c == 3
    // becomes a == 1 OR (b == 2 AND c == 3). Operands joined at one level share a single flat
    // compound node, and a lone operand is returned without a wrapper.
    Ref<NSPredicate> parseOr() {
        Ref<NSPredicate> left = parseAnd();
        std::vector<Ref<objc_object>> list{left};
        while (accept("OR") || accept("||")) list.emplace_back(parseAnd());
        if (list.size() == 1) return left;
        return NSCompoundPredicate::orPredicate(NSArray::arrayWithVector(list));
    }
    // Middle level, built like parseOr but with NOT terms as operands, which makes AND bind
    // tighter than OR.
    Ref<NSPredicate> parseAnd() {
        Ref<NSPredicate> left = parseNot();
        std::vector<Ref<objc_object>> list{left};
        while (accept("AND") || accept("&&")) list.emplace_back(parseNot());
        if (list.size() == 1) return left;
        return NSCompoundPredicate::andPredicate(NSArray::arrayWithVector(list));
    }
    // Binds tighter than AND: NOT a == 1 AND b == 2 negates only the first comparison. The
    // recursion allows repeated negation, and each NOT adds its own node.
    Ref<NSPredicate> parseNot() {
        skipSpace();
        // A bare "!" is told from "!=" by looking one character ahead; accept("!") alone would
        // also match the first character of "!=".
        if (accept("NOT") || (pos < text.size() && text[pos] == '!' && (pos + 1 >= text.size() || text[pos + 1] != '=') && accept("!")))
            return NSCompoundPredicate::notPredicate(parseNot());
        return parsePrimary();
    }
    // The two constant predicates are tried first, as parseComparison would otherwise read their
    // names as key paths. After an opening parenthesis parsing restarts at the OR level, so AND
    // and OR may appear inside in any mix.
    Ref<NSPredicate> parsePrimary() {
        if (accept("TRUEPREDICATE")) return NSPredicate::predicateWithValue(true);
        if (accept("FALSEPREDICATE")) return NSPredicate::predicateWithValue(false);
        size_t start = pos;
        if (accept("(")) {
            // A parenthesised predicate; an expression in parentheses is not part of the language.
            Ref<NSPredicate> inner = parseOr();
            if (!accept(")")) fail("a ')' is missing");
            return inner;
        }
        pos = start;
        return parseComparison();
    }
    Ref<NSPredicate> parseComparison() {
        Ref<NSExpression> left = parseExpression();
        unsigned long type = 0;
        skipSpace();
        // Longer symbols must be tried before their prefixes. If "<" came first, "a <= 5" would
        // leave "=" to be read as the right operand, and "<>" would never be recognised. "=<" and
        // "=>" come before "=" for the same reason.
        if (accept("<=") || accept("=<")) type = NSLessThanOrEqualToPredicateOperatorType;
        else if (accept(">=") || accept("=>")) type = NSGreaterThanOrEqualToPredicateOperatorType;
        else if (accept("==") || accept("=")) type = NSEqualToPredicateOperatorType;
        else if (accept("!=") || accept("<>")) type = NSNotEqualToPredicateOperatorType;
        else if (accept("<")) type = NSLessThanPredicateOperatorType;
        else if (accept(">")) type = NSGreaterThanPredicateOperatorType;
        else if (accept("CONTAINS")) type = NSContainsPredicateOperatorType;
        else if (accept("BEGINSWITH")) type = NSBeginsWithPredicateOperatorType;
        else if (accept("ENDSWITH")) type = NSEndsWithPredicateOperatorType;
        else if (accept("IN")) type = NSInPredicateOperatorType;
        else fail("a comparison operator is missing");
        unsigned long options = 0;
        // No space is skipped here, so the bracket must touch its operator: CONTAINS[c] is
        // accepted, but in CONTAINS [c] the bracket is taken for the right operand and raises.
        if (pos < text.size() && text[pos] == '[') {
            size_t close = text.find(']', pos);
            if (close == std::string::npos) fail("a ']' is missing");
            // Letters may come in either case and any order, so [cd] and [DC] set the same two
            // bits, and empty brackets set none. Anything else raises, a space or comma included.
            for (size_t i = pos + 1; i < close; ++i) {
                char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
                if (c == 'c') options |= NSCaseInsensitivePredicateOption;
                else if (c == 'd') options |= NSDiacriticInsensitivePredicateOption;
                else fail("unknown comparison option");
            }
            pos = close + 1;
        }
        Ref<NSExpression> right = parseExpression();
        // Parsed comparisons always carry the direct modifier; ANY and ALL come from callers that
        // build the predicate through its factory.
        return NSComparisonPredicate::predicate(left, right, NSDirectPredicateModifier, type, options);
    }
    // The first character picks the kind of operand, and the order of the tests matters: numbers
    // and literal words are tried before names, or YES and NIL would become key paths.
    Ref<NSExpression> parseExpression() {
        skipSpace();
        if (pos >= text.size()) fail("an expression is missing");
        char c = text[pos];
        if (c == '%') return parseSpecifier();
        if (c == '"' || c == '\'') {
            // The literal ends at the next quote of the same kind, so the other kind can appear
            // inside it, as in "it's".
            size_t close = text.find(c, pos + 1);
            if (close == std::string::npos) fail("a string is not closed");
            Ref<NSString> s = NSStr(std::string_view(text).substr(pos + 1, close - pos - 1));
            pos = close + 1;
            return NSExpression::expressionForConstantValue(s.get());
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') return parseNumber();
        if (accept("YES") || accept("TRUE")) return NSExpression::expressionForConstantValue(NSBool(true));
        if (accept("NO") || accept("FALSE")) return NSExpression::expressionForConstantValue(NSBool(false));
        if (accept("NIL") || accept("NULL")) return NSExpression::expressionForConstantValue(nil);
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#') {
            size_t start = pos;
            // Dots belong to the name, so "user.name" is one token and is resolved as a key path
            // during evaluation. "@" is allowed for key path operators such as "items.@count".
            while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_' ||
                                         text[pos] == '.' || text[pos] == '@' || text[pos] == '#'))
                ++pos;
            std::string path = text.substr(start, pos - start);
            // The "#" has already kept the word from matching a keyword, so "#yes" ends up as the
            // key path "yes". Only the leading one is removed.
            if (!path.empty() && path[0] == '#') path.erase(0, 1);  // an escaped reserved word
            return keyPathExpression(path);
        }
        fail("unexpected character");
    }
    // Shared by written names and %K arguments, so "SELF" has the same meaning in both. "self" in
    // any letter case is the object itself, "SELF.name" is shortened to "name", and "selfish"
    // stays an ordinary key because its fifth character is not a dot.
    static Ref<NSExpression> keyPathExpression(const std::string& path) {
        auto isSelf = [](std::string_view p) {
            return p.size() == 4 && std::toupper(static_cast<unsigned char>(p[0])) == 'S' &&
                   std::toupper(static_cast<unsigned char>(p[1])) == 'E' && std::toupper(static_cast<unsigned char>(p[2])) == 'L' &&
                   std::toupper(static_cast<unsigned char>(p[3])) == 'F';
        };
        if (isSelf(path)) return NSExpression::expressionForEvaluatedObject();
        // Requiring more than five characters leaves at least one after "SELF.", so the shortened
        // path can't be empty.
        if (path.size() > 5 && isSelf(std::string_view(path).substr(0, 4)) && path[4] == '.')
            return NSExpression::expressionForKeyPath(NSStr(path.substr(5)));
        return NSExpression::expressionForKeyPath(NSStr(path));
    }
    // Produces an integer where possible and a double otherwise: "42" becomes a long, "1.5" and
    // "1e3" become doubles. The scan is loose and collects any run of digits, dots and e's; the
    // conversions below decide whether it is a number.
    Ref<NSExpression> parseNumber() {
        size_t start = pos;
        if (text[pos] == '-' || text[pos] == '+') ++pos;
        bool fraction = false;
        while (pos < text.size() && (std::isdigit(static_cast<unsigned char>(text[pos])) || text[pos] == '.' || text[pos] == 'e' ||
                                     text[pos] == 'E')) {
            if (!std::isdigit(static_cast<unsigned char>(text[pos]))) fraction = true;
            ++pos;
        }
        std::string number = text.substr(start, pos - start);
        if (number.empty() || number == "-" || number == "+") fail("a number is malformed");
        if (!fraction) {
            long v = 0;
            // from_chars does not accept a leading plus, though it does accept a minus.
            const char* b = number.data() + (number[0] == '+' ? 1 : 0);
            auto r = std::from_chars(b, number.data() + number.size(), v);
            // A whole number too large for long fails here with a range error and goes on to
            // strtod, so it becomes a double and may lose precision.
            if (r.ec == std::errc() && r.ptr == number.data() + number.size())
                return NSExpression::expressionForConstantValue(NSInt(v));
        }
        char* end = nullptr;
        double d = std::strtod(number.c_str(), &end);
        // Text left over means the run was not one number: for "1.2.3" strtod stops after "1.2",
        // and the parser raises.
        if (end != number.c_str() + number.size()) fail("a number is malformed");
        return NSExpression::expressionForConstantValue(NSDouble(d));
    }
    // Replaces a specifier with its argument. %K turns a string into a key path, so its text names
    // a property, while %@ turns the same string into a constant to compare with.
    Ref<NSExpression> parseSpecifier() {
        ++pos;  // '%'
        size_t start = pos;
        while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos]))) ++pos;
        std::string spec = text.substr(start, pos - start);
        if (spec == "K") {
            Ref<objc_object> arg = takeArgument();
            auto* key = objc::dyn<NSString>(arg.get());
            if (!key) fail("%K needs a key path string");
            return keyPathExpression(key->utf8());
        }
        static const char* numeric[] = {"d", "i", "ld", "lld", "li", "u", "lu", "llu", "f", "lf", "g"};
        bool isNumber = false;
        for (const char* n : numeric) isNumber = isNumber || spec == n;
        if (spec != "@" && !isNumber) {
            if (spec.empty() && pos < text.size() && text[pos] == '@') {
                ++pos;
                spec = "@";
            } else {
                fail("unknown format specifier %" + spec);
            }
        }
        Ref<objc_object> arg = takeArgument();
        // The numeric specifiers differ only in spelling. The argument is checked to be a number
        // but not converted, so 1.5 passed for %d stays 1.5.
        if (isNumber && !objc::dyn<NSNumber>(arg.get())) fail("%" + spec + " needs a number argument");
        return NSExpression::expressionForConstantValue(arg.get());
    }
};

// Strings are quoted to set them apart from key paths in printed predicates: the constant Bob
// prints as "Bob" and the key path as Bob. Other objects print their own description.
std::string valueFormat(NSObject* v) {
    if (!v) return "nil";
    if (auto* s = objc::dyn<NSString>(v)) {
        std::string out = "\"";
        for (char c : s->utf8()) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    Ref<NSString> d = v->description();
    return d ? d->utf8() : std::string();
}

}  // namespace

// NSExpression --------------------------------------------------------------------------------------

struct NSExpression::Impl {
    // The type decides which field counts: constants use constant_, key paths use keyPath_, and
    // the evaluated object leaves both null.
    static Ref<NSExpression> make(unsigned long type, NSObject* constant, NSString* keyPath) {
        Ref<NSExpression> fresh = NSExpression::alloc();
        Ref<NSExpression> e = objc::ref_cast<NSExpression>(objc::send(fresh, NSObject::sel::init));
        e->type_ = type;
        e->constant_ = constant;
        e->keyPath_ = keyPath;
        return e;
    }
    static Ref<NSExpression> expressionForConstantValue(id, id value) {
        return make(NSConstantValueExpressionType, static_cast<NSObject*>(value), nullptr);
    }
    static Ref<NSExpression> expressionForKeyPath(id, NSString* keyPath) {
        // Raising here means a key path expression made by this factory has a path, which
        // evaluation and description use without checking.
        if (!keyPath) NSException::raise(NSInvalidArgumentException, "expressionForKeyPath: needs a key path");
        return make(NSKeyPathExpressionType, nullptr, keyPath);
    }
    static Ref<NSExpression> expressionForEvaluatedObject(id) { return make(NSEvaluatedObjectExpressionType, nullptr, nullptr); }
    static unsigned long expressionType(NSExpression* self) { return self->type_; }
    static Ref<NSObject> constantValue(NSExpression* self) { return self->constant_; }
    static Ref<NSString> keyPath(NSExpression* self) { return self->keyPath_; }
    static Ref<NSObject> expressionValueWithObject_context(NSExpression* self, id object, id) {
        switch (self->type_) {
            case NSEvaluatedObjectExpressionType: return Ref<NSObject>(static_cast<NSObject*>(object));
            case NSKeyPathExpressionType:
                // A nil object yields nil instead of raising, and the comparison then applies its
                // rules for nil.
                return object ? static_cast<NSObject*>(object)->valueForKeyPath(self->keyPath_) : nullptr;
            default: return self->constant_;
        }
    }
    static Ref<NSString> description(NSExpression* self) {
        switch (self->type_) {
            case NSEvaluatedObjectExpressionType: return "SELF"_ns;
            case NSKeyPathExpressionType: return self->keyPath_;
            default: return NSStr(valueFormat(self->constant_.get()));
        }
    }
};

OBJC_IMPLEMENTATION(NSExpression) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(expressionForConstantValue),
        OBJC_CLASS_METHOD(expressionForKeyPath),
        OBJC_CLASS_METHOD(expressionForEvaluatedObject),
        OBJC_METHOD(expressionType),
        OBJC_METHOD(constantValue),
        OBJC_METHOD(keyPath),
        OBJC_METHOD(expressionValueWithObject_context),
        OBJC_METHOD(description),
    });
}

// Sent as a message to the class, so C++ callers and untyped calls through the selector run the
// same registered method. The other factory wrappers below work alike.
Ref<NSExpression> NSExpression::expressionForConstantValue(const Ref<objc_object>& value) {
    return objc::send(static_cast<id>(class_()), sel::expressionForConstantValue, value);
}
Ref<NSExpression> NSExpression::expressionForKeyPath(const Ref<NSString>& keyPath) {
    return objc::send(static_cast<id>(class_()), sel::expressionForKeyPath, keyPath);
}
Ref<NSExpression> NSExpression::expressionForEvaluatedObject() {
    return objc::send(static_cast<id>(class_()), sel::expressionForEvaluatedObject);
}

// NSPredicate ---------------------------------------------------------------------------------------

struct NSPredicate::Impl {
    // Parses the format into a finished tree. Syntax errors and missing arguments raise here, so a
    // returned predicate has no parsing left to do when it is evaluated.
    static Ref<NSPredicate> predicateWithFormat_argumentArray(id, NSString* format, NSArray* arguments) {
        if (!format) NSException::raise(NSInvalidArgumentException, "predicateWithFormat: needs a format string");
        const std::string& text = format->utf8();
        Parser p{text, arguments};
        if (p.atEnd()) parseFailure(text, "the format is empty");
        Ref<NSPredicate> predicate = p.parseOr();
        // parseOr stops at the first token it can't continue with. Without this check "a == 1 b ==
        // 2" would be accepted with its second half ignored.
        if (!p.atEnd()) p.fail("unexpected text after the predicate");
        return predicate;
    }
    static Ref<NSPredicate> predicateWithValue(id, bool value) {
        Ref<NSPredicate> fresh = NSPredicate::alloc();
        Ref<NSPredicate> p = objc::ref_cast<NSPredicate>(objc::send(fresh, NSObject::sel::init));
        p->value_ = value;
        return p;
    }
    // The base class is itself the constant predicate and ignores the object. The comparison and
    // compound classes register their own methods under the same selector.
    static bool evaluateWithObject(NSPredicate* self, id) { return self->value_; }
    static Ref<NSString> predicateFormat(NSPredicate* self) { return self->value_ ? "TRUEPREDICATE"_ns : "FALSEPREDICATE"_ns; }
    // Sending the message, not calling the function above, lets subclasses that replace only
    // predicateFormat get a matching description.
    static Ref<NSString> description(NSPredicate* self) { return objc::send(self, sel::predicateFormat); }
};

OBJC_IMPLEMENTATION(NSPredicate) {
    objc::methods(cls, {
        OBJC_CLASS_METHOD(predicateWithFormat_argumentArray),
        OBJC_CLASS_METHOD(predicateWithValue),
        OBJC_METHOD(evaluateWithObject),
        OBJC_METHOD(predicateFormat),
        OBJC_METHOD(description),
    });
}

Ref<NSPredicate> NSPredicate::predicateWithFormat(NSString* format, NSArray* arguments) {
    return objc::send(static_cast<id>(class_()), sel::predicateWithFormat_argumentArray, format, arguments);
}
Ref<NSPredicate> NSPredicate::predicateWithValue(bool value) {
    return objc::send(static_cast<id>(class_()), sel::predicateWithValue, value);
}

// NSComparisonPredicate -----------------------------------------------------------------------------

struct NSComparisonPredicate::Impl {
    using CP = NSComparisonPredicate;
    static Ref<CP> predicateWithLeftExpression_rightExpression_modifier_type_options(id, NSExpression* left, NSExpression* right,
                                                                                     unsigned long modifier, unsigned long type,
                                                                                     unsigned long options) {
        // Evaluation and printing use both expressions without a check, so nil is refused at
        // creation. The operator type is stored as given, and compareOne answers false for one it
        // doesn't know.
        if (!left || !right) NSException::raise(NSInvalidArgumentException, "a comparison predicate needs two expressions");
        Ref<CP> fresh = CP::alloc();
        Ref<CP> p = objc::ref_cast<CP>(objc::send(fresh, NSObject::sel::init));
        p->left_ = left;
        p->right_ = right;
        p->modifier_ = modifier;
        p->type_ = type;
        p->options_ = options;
        return p;
    }
    static Ref<NSExpression> leftExpression(CP* self) { return self->left_; }
    static Ref<NSExpression> rightExpression(CP* self) { return self->right_; }
    static unsigned long predicateOperatorType(CP* self) { return self->type_; }
    static unsigned long comparisonPredicateModifier(CP* self) { return self->modifier_; }
    static unsigned long options(CP* self) { return self->options_; }
    // Both expressions are evaluated against the same object. The direct modifier compares the two
    // results once; ANY and ALL compare each element of the left array with the right value, and
    // give false if the left side is not an array.
    static bool evaluateWithObject(CP* self, id object) {
        Ref<NSObject> left = self->left_->expressionValueWithObject(object);
        Ref<NSObject> right = self->right_->expressionValueWithObject(object);
        if (self->modifier_ == NSDirectPredicateModifier) return compareOne(left.get(), right.get(), self->type_, self->options_);
        auto* list = objc::dyn<NSArray>(left.get());
        if (!list) return false;
        // One loop serves both modifiers by stopping at the first result that settles the answer:
        // a match for ANY, a mismatch for ALL. With {1, 5} > 3, ANY skips 1 and returns true at 5,
        // while ALL returns false at 1. An empty array gives false for ANY and true for ALL.
        bool any = self->modifier_ == NSAnyPredicateModifier;
        for (id e : list->items()) {
            bool r = compareOne(static_cast<NSObject*>(e), right.get(), self->type_, self->options_);
            if (r == any) return any;
        }
        return !any;
    }
    // Writes the options directly after the operator, where parseComparison looks for them, as in
    // name BEGINSWITH[cd] "bo". Other option bits are left out of the text.
    static Ref<NSString> predicateFormat(CP* self) {
        std::string options;
        if (self->options_ & (NSCaseInsensitivePredicateOption | NSDiacriticInsensitivePredicateOption)) {
            options = "[";
            if (self->options_ & NSCaseInsensitivePredicateOption) options += "c";
            if (self->options_ & NSDiacriticInsensitivePredicateOption) options += "d";
            options += "]";
        }
        std::string prefix = self->modifier_ == NSAnyPredicateModifier ? "ANY " : self->modifier_ == NSAllPredicateModifier ? "ALL " : "";
        return NSString::stringWithFormat("%s%@ %s%s %@", prefix, self->left_->description(), operatorText(self->type_), options,
                                          self->right_->description());
    }
};

OBJC_IMPLEMENTATION(NSComparisonPredicate) {
    using Impl = NSComparisonPredicate::Impl;
    // The last two entries name NSPredicate's selectors explicitly, so a message sent to a plain
    // NSPredicate reference reaches these versions.
    objc::methods(cls, {
        OBJC_CLASS_METHOD(predicateWithLeftExpression_rightExpression_modifier_type_options),
        OBJC_METHOD(leftExpression),
        OBJC_METHOD(rightExpression),
        OBJC_METHOD(predicateOperatorType),
        OBJC_METHOD(comparisonPredicateModifier),
        OBJC_METHOD(options),
        objc::method<&Impl::evaluateWithObject>(NSPredicate::sel::evaluateWithObject),
        objc::method<&Impl::predicateFormat>(NSPredicate::sel::predicateFormat),
    });
}

Ref<NSComparisonPredicate> NSComparisonPredicate::predicate(const Ref<NSExpression>& left, const Ref<NSExpression>& right,
                                                            unsigned long modifier, unsigned long type, unsigned long options) {
    return objc::send(static_cast<id>(class_()), sel::predicateWithLeftExpression_rightExpression_modifier_type_options, left, right,
                      modifier, type, options);
}

// NSCompoundPredicate -------------------------------------------------------------------------------

struct NSCompoundPredicate::Impl {
    using CP = NSCompoundPredicate;
    static Ref<CP> initWithType_subpredicates(CP* self, unsigned long type, NSArray* subpredicates) {
        Ref<NSObject> me = objc::sendSuper(self, CP::class_(), NSObject::sel::init);
        if (!me) return nullptr;
        self->type_ = type;
        // A nil list becomes an empty array, so evaluation and printing can read the items without
        // a null check.
        self->subpredicates_ = subpredicates ? NSArray::arrayWithArray(subpredicates) : NSArray::array();
        return objc::ref_cast<CP>(me);
    }
    static Ref<CP> make(unsigned long type, NSArray* list) { return CP::allocInit(sel::initWithType_subpredicates, type, list); }
    static Ref<CP> andPredicateWithSubpredicates(id, NSArray* list) { return make(NSAndPredicateType, list); }
    static Ref<CP> orPredicateWithSubpredicates(id, NSArray* list) { return make(NSOrPredicateType, list); }
    // A nil predicate gives an empty list, for which evaluateWithObject answers true.
    static Ref<CP> notPredicateWithSubpredicate(id, NSPredicate* p) {
        Ref<NSArray> list = p ? NSArray::of(p) : NSArray::array();
        return make(NSNotPredicateType, list.get());
    }
    static unsigned long compoundPredicateType(CP* self) { return self->type_; }
    static Ref<NSArray> subpredicates(CP* self) { return self->subpredicates_; }
    // Children are asked by message, so nested compounds, comparisons and constants each run their
    // own evaluation.
    static bool evaluateWithObject(CP* self, id object) {
        const auto& items = self->subpredicates_->items();
        if (self->type_ == NSNotPredicateType)
            return items.empty() ? true : !objc::send(items[0], NSPredicate::sel::evaluateWithObject, object);
        bool isAnd = self->type_ == NSAndPredicateType;
        // Stops at the first child that decides the result, so later ones may not be evaluated: a
        // false one settles AND, a true one settles OR. For OR over false and true, the first
        // equals isAnd and is passed over, the second differs and returns true. With no children
        // AND is true and OR is false.
        for (const Ref<objc_object>& p : items)
            if (objc::send(p, NSPredicate::sel::evaluateWithObject, object) != isAnd) return !isAnd;
        return isAnd;
    }
    static Ref<NSString> predicateFormat(CP* self) {
        const auto& items = self->subpredicates_->items();
        auto part = [](const Ref<objc_object>& p) {
            Ref<NSString> f = objc::send(p, NSPredicate::sel::predicateFormat);
            // Compound children are put in parentheses to keep the grouping: an OR inside an AND
            // prints as (a == 1 OR b == 2) AND c == 3. Without them the text would read as a
            // different predicate, since AND binds tighter.
            bool compound = objc::dyn<NSCompoundPredicate>(p.get()) != nullptr;
            return compound ? "(" + f->utf8() + ")" : f->utf8();
        };
        if (self->type_ == NSNotPredicateType) return NSStr("NOT " + (items.empty() ? std::string("TRUEPREDICATE") : part(items[0])));
        // An empty list prints as the constant it evaluates to.
        if (items.empty()) return self->type_ == NSAndPredicateType ? "TRUEPREDICATE"_ns : "FALSEPREDICATE"_ns;
        std::string out;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out += self->type_ == NSAndPredicateType ? " AND " : " OR ";
            out += part(items[i]);
        }
        return NSStr(out);
    }
};

OBJC_IMPLEMENTATION(NSCompoundPredicate) {
    using Impl = NSCompoundPredicate::Impl;
    objc::methods(cls, {
        OBJC_METHOD(initWithType_subpredicates),
        OBJC_CLASS_METHOD(andPredicateWithSubpredicates),
        OBJC_CLASS_METHOD(orPredicateWithSubpredicates),
        OBJC_CLASS_METHOD(notPredicateWithSubpredicate),
        OBJC_METHOD(compoundPredicateType),
        OBJC_METHOD(subpredicates),
        objc::method<&Impl::evaluateWithObject>(NSPredicate::sel::evaluateWithObject),
        objc::method<&Impl::predicateFormat>(NSPredicate::sel::predicateFormat),
    });
}

Ref<NSCompoundPredicate> NSCompoundPredicate::andPredicate(const Ref<NSArray>& subpredicates) {
    return objc::send(static_cast<id>(class_()), sel::andPredicateWithSubpredicates, subpredicates);
}
Ref<NSCompoundPredicate> NSCompoundPredicate::orPredicate(const Ref<NSArray>& subpredicates) {
    return objc::send(static_cast<id>(class_()), sel::orPredicateWithSubpredicates, subpredicates);
}
Ref<NSCompoundPredicate> NSCompoundPredicate::notPredicate(const Ref<NSPredicate>& subpredicate) {
    return objc::send(static_cast<id>(class_()), sel::notPredicateWithSubpredicate, subpredicate);
}

// NSArray (NSPredicate) -----------------------------------------------------------------------------

struct NSArray_NSPredicate::Impl {
    // Builds a new array of the elements the predicate accepts, in their original order, and
    // leaves the receiver unchanged. With no match the result is an empty array, not nil.
    static Ref<NSArray> filteredArrayUsingPredicate(NSArray* self, NSPredicate* predicate) {
        if (!predicate) NSException::raise(NSInvalidArgumentException, "filteredArrayUsingPredicate: needs a predicate");
        NSArray::Items kept;
        for (const Ref<objc_object>& e : self->items())
            if (predicate->evaluateWithObject(e.get())) kept.push_back(e);
        return NSArray::arrayWithVector(std::move(kept));
    }
};

// Adds the filter method to NSArray itself, so any array answers the selector.
OBJC_CATEGORY(NSArray, NSPredicate) {
    objc::methods(cls, {
        objc::method<&NSArray_NSPredicate::Impl::filteredArrayUsingPredicate>(NSArray_NSPredicate::sel::filteredArrayUsingPredicate),
    });
}
