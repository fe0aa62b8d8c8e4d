// Predicates: conditions evaluated against objects through key-value coding.
//
// NSExpression: a constant value, a key path read from the evaluated object (valueForKeyPath:), or
// the evaluated object itself ("SELF").
//
// NSComparisonPredicate: a left and a right expression, a modifier (direct; any and all compare each
// element of a left-hand collection), an operator and options. Operators: <, <=, >, >=, ==, !=,
// BEGINSWITH, ENDSWITH, CONTAINS, IN. Numbers compare by value (2007 == 2007.0), strings by their
// characters, under the options case-insensitive ([c]: Unicode case folding) and
// diacritic-insensitive ([d]: decomposed, combining marks dropped); values of different kinds are
// never equal and never ordered. CONTAINS of strings is true when the right string occurs in the
// left one (an empty right string is not found, as the platform answers), of a collection when an
// element equals the right value; IN is CONTAINS with the sides swapped. A nil left value satisfies
// only == nil and != of a non-nil value.
//
// NSCompoundPredicate: AND (true for no subpredicates), OR (false for none) and NOT (of the first);
// evaluation stops at the first subpredicate that decides.
//
// predicateWithFormat:argumentArray: parses the platform's format language: comparisons
// "keyPath OP value" (== or =, !=, <>, <, <=, =<, >, >=, =>, CONTAINS, BEGINSWITH, ENDSWITH, IN, each
// with [c], [d] or [cd]), AND/&&, OR/||, NOT/!, parentheses, TRUEPREDICATE, FALSEPREDICATE; values are
// key paths (SELF, SELF.a.b, a.b), numbers, quoted strings, YES/NO/TRUE/FALSE, NIL/NULL, and the
// arguments in order: %@ (an object), %K (a key path), %d %i %ld %lld %u %lu %f %lf (numbers, given as
// NSNumber). A format that does not parse, or that uses more arguments than are given, raises
// NSInvalidArgumentException ("Unable to parse the format string ...").
//
// NSArray's filteredArrayUsingPredicate: keeps the elements for which the predicate is true, in order.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "Foundation/NSArray.h"
#include "Foundation/NSString.h"
#include "Foundation/NSValue.h"

enum NSExpressionType : unsigned long {
    NSConstantValueExpressionType = 0,
    NSEvaluatedObjectExpressionType = 1,
    NSKeyPathExpressionType = 3,
};

enum NSPredicateOperatorType : unsigned long {
    NSLessThanPredicateOperatorType = 0,
    NSLessThanOrEqualToPredicateOperatorType = 1,
    NSGreaterThanPredicateOperatorType = 2,
    NSGreaterThanOrEqualToPredicateOperatorType = 3,
    NSEqualToPredicateOperatorType = 4,
    NSNotEqualToPredicateOperatorType = 5,
    NSBeginsWithPredicateOperatorType = 8,
    NSEndsWithPredicateOperatorType = 9,
    NSInPredicateOperatorType = 10,
    NSContainsPredicateOperatorType = 99,
};

enum NSComparisonPredicateModifier : unsigned long {
    NSDirectPredicateModifier = 0,
    NSAllPredicateModifier = 1,
    NSAnyPredicateModifier = 2,
};

enum NSComparisonPredicateOptions : unsigned long {
    NSCaseInsensitivePredicateOption = 1,
    NSDiacriticInsensitivePredicateOption = 2,
};

enum NSCompoundPredicateType : unsigned long {
    NSNotPredicateType = 0,
    NSAndPredicateType = 1,
    NSOrPredicateType = 2,
};

class OBJC_EXPORT NSExpression : public NSObject {
    OBJC_CLASS(NSExpression, NSObject)
public:
    struct sel : NSObject::sel {
        // Class methods.
        static inline const objc::Sel<Ref<NSExpression>(id)> expressionForConstantValue{"expressionForConstantValue:"};
        static inline const objc::Sel<Ref<NSExpression>(NSString*)> expressionForKeyPath{"expressionForKeyPath:"};
        static inline const objc::Sel<Ref<NSExpression>()> expressionForEvaluatedObject{"expressionForEvaluatedObject"};
        static inline const objc::Sel<unsigned long()> expressionType{"expressionType"};
        static inline const objc::Sel<Ref<NSObject>()> constantValue{"constantValue"};
        static inline const objc::Sel<Ref<NSString>()> keyPath{"keyPath"};
        static inline const objc::Sel<Ref<NSObject>(id, id)> expressionValueWithObject_context{"expressionValueWithObject:context:"};
    };
    static Ref<NSExpression> expressionForConstantValue(const Ref<objc_object>& value);
    static Ref<NSExpression> expressionForKeyPath(const Ref<NSString>& keyPath);
    static Ref<NSExpression> expressionForEvaluatedObject();
    unsigned long expressionType() { return objc::send(this, sel::expressionType); }
    Ref<NSObject> expressionValueWithObject(id object) { return objc::send(this, sel::expressionValueWithObject_context, object, nil); }

private:
    unsigned long type_ = NSConstantValueExpressionType;
    Ref<NSObject> constant_;
    Ref<NSString> keyPath_;
};

class OBJC_EXPORT NSPredicate : public NSObject {
    OBJC_CLASS(NSPredicate, NSObject)
public:
    struct sel : NSObject::sel {
        // Class methods.
        static inline const objc::Sel<Ref<NSPredicate>(NSString*, NSArray*)> predicateWithFormat_argumentArray{
            "predicateWithFormat:argumentArray:"};
        static inline const objc::Sel<Ref<NSPredicate>(bool)> predicateWithValue{"predicateWithValue:"};
        static inline const objc::Sel<bool(id)> evaluateWithObject{"evaluateWithObject:"};
        static inline const objc::Sel<Ref<NSString>()> predicateFormat{"predicateFormat"};
    };
    static Ref<NSPredicate> predicateWithFormat(NSString* format, NSArray* arguments);
    // The arguments boxed: integers and floating-point numbers as NSNumber, objects as they are.
    template <class... A>
    static Ref<NSPredicate> predicateWithFormat(std::string_view format, const A&... args) {
        Ref<NSMutableArray> list = NSMutableArray::array();
        (list->addObject(box(args)), ...);
        Ref<NSString> text = NSStr(format);
        return predicateWithFormat(text, list);
    }
    static Ref<NSPredicate> predicateWithValue(bool value);
    bool evaluateWithObject(id object) { return objc::send(this, sel::evaluateWithObject, object); }
    Ref<NSString> predicateFormat() { return objc::send(this, sel::predicateFormat); }

private:
    template <class T>
    static Ref<objc_object> box(const T& v) {
        if constexpr (std::is_same_v<T, bool>) return NSBool(v);
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) return NSInt(static_cast<long>(v));
        else if constexpr (std::is_integral_v<T>) return NSUInt(static_cast<unsigned long>(v));
        else if constexpr (std::is_floating_point_v<T>) return NSDouble(static_cast<double>(v));
        else if constexpr (std::is_convertible_v<T, std::string_view>) return NSStr(std::string_view(v));
        else return Ref<objc_object>(v);
    }
    bool value_ = true;  // a predicate of a fixed value
};

class OBJC_EXPORT NSComparisonPredicate : public NSPredicate {
    OBJC_CLASS(NSComparisonPredicate, NSPredicate)
public:
    struct sel : NSPredicate::sel {
        // Class method.
        static inline const objc::Sel<Ref<NSComparisonPredicate>(NSExpression*, NSExpression*, unsigned long, unsigned long,
                                                                 unsigned long)>
            predicateWithLeftExpression_rightExpression_modifier_type_options{
                "predicateWithLeftExpression:rightExpression:modifier:type:options:"};
        static inline const objc::Sel<Ref<NSExpression>()> leftExpression{"leftExpression"};
        static inline const objc::Sel<Ref<NSExpression>()> rightExpression{"rightExpression"};
        static inline const objc::Sel<unsigned long()> predicateOperatorType{"predicateOperatorType"};
        static inline const objc::Sel<unsigned long()> comparisonPredicateModifier{"comparisonPredicateModifier"};
        static inline const objc::Sel<unsigned long()> options{"options"};
    };
    static Ref<NSComparisonPredicate> predicate(const Ref<NSExpression>& left, const Ref<NSExpression>& right,
                                                unsigned long modifier, unsigned long type, unsigned long options);

private:
    Ref<NSExpression> left_, right_;
    unsigned long modifier_ = NSDirectPredicateModifier, type_ = NSEqualToPredicateOperatorType, options_ = 0;
};

class OBJC_EXPORT NSCompoundPredicate : public NSPredicate {
    OBJC_CLASS(NSCompoundPredicate, NSPredicate)
public:
    struct sel : NSPredicate::sel {
        static inline const objc::Sel<Ref<NSCompoundPredicate>(unsigned long, NSArray*)> initWithType_subpredicates{
            "initWithType:subpredicates:"};
        // Class methods.
        static inline const objc::Sel<Ref<NSCompoundPredicate>(NSArray*)> andPredicateWithSubpredicates{
            "andPredicateWithSubpredicates:"};
        static inline const objc::Sel<Ref<NSCompoundPredicate>(NSArray*)> orPredicateWithSubpredicates{
            "orPredicateWithSubpredicates:"};
        static inline const objc::Sel<Ref<NSCompoundPredicate>(NSPredicate*)> notPredicateWithSubpredicate{
            "notPredicateWithSubpredicate:"};
        static inline const objc::Sel<unsigned long()> compoundPredicateType{"compoundPredicateType"};
        static inline const objc::Sel<Ref<NSArray>()> subpredicates{"subpredicates"};
    };
    static Ref<NSCompoundPredicate> andPredicate(const Ref<NSArray>& subpredicates);
    static Ref<NSCompoundPredicate> orPredicate(const Ref<NSArray>& subpredicates);
    static Ref<NSCompoundPredicate> notPredicate(const Ref<NSPredicate>& subpredicate);

private:
    unsigned long type_ = NSAndPredicateType;
    Ref<NSArray> subpredicates_;
};

// NSArray's filtering (a category).
struct NSArray_NSPredicate {
    struct sel {
        static inline const objc::Sel<Ref<NSArray>(NSPredicate*)> filteredArrayUsingPredicate{"filteredArrayUsingPredicate:"};
    };
    struct Impl;
};
inline Ref<NSArray> filteredArrayUsingPredicate(NSArray* array, NSPredicate* predicate) {
    return objc::send(array, NSArray_NSPredicate::sel::filteredArrayUsingPredicate, predicate);
}

namespace foundation {
// Text compared under predicate options: Unicode case folding and/or diacritics removed (NFD, the
// combining marks dropped). Shared with the string searches that take the same options.
OBJC_EXPORT std::u16string foldedForComparison(std::string_view utf8, bool caseInsensitive, bool diacriticInsensitive);
}  // namespace foundation
