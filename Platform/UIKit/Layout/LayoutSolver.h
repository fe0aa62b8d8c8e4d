// The constraint solver under Auto Layout: an incremental simplex solver in the Cassowary manner.
//
// The solver keeps a tableau of linear equations over the layout variables and the auxiliary
// symbols it adds (slacks for inequalities, error pairs for optional constraints, dummies that
// mark required equalities). Every operation (adding or removing a constraint, changing a
// constant or a priority, suggesting a value for an edit variable) leaves the tableau optimal, so
// the values are always current after the call returns.
//
// Priorities follow the toolkit's semantics: 1000 is required (a hard constraint); 1 to 999 are
// optional. Optional constraints are minimised lexicographically, one objective level per distinct
// priority: satisfying a higher priority always beats any number of lower ones. Constraints of
// the same priority trade off by the size of their errors (in points). Where that leaves several
// answers equally good, a last level below every priority decides: there each optional constraint
// with a tie weight costs its error times that weight (the others cost nothing), so of the
// constraints that cannot all hold the heavier keep theirs.
//
// Nothing here throws to the caller: every operation answers a SolverStatus, and a required
// constraint that cannot be satisfied yields Unsatisfiable together with the constraints that
// conflict with it. The pivoting rules are Bland's (smallest symbol first) with an iteration cap
// as a last guard, so a degenerate tableau can neither cycle nor loop forever.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace layout {

inline constexpr double kPriorityRequired = 1000.0;

// A variable of the solver: a handle made by Solver::createVariable. Index 0 is never used.
struct Variable {
    uint32_t id = 0;
    bool valid() const { return id != 0; }
    // No operator==: `x == y` builds a constraint (see below); compare ids instead.
};

struct Term {
    Variable variable;
    double coefficient = 1.0;
};

// A linear expression: sum of coefficient * variable, plus a constant.
class Expression {
public:
    Expression() = default;
    Expression(double constant) : constant(constant) {}  // NOLINT: implicit on purpose
    Expression(Variable v) : terms{{v, 1.0}} {}          // NOLINT
    Expression(Term t) : terms{t} {}                      // NOLINT

    Expression& operator+=(const Expression& other);
    Expression& operator-=(const Expression& other);
    Expression& operator*=(double factor);

    std::vector<Term> terms;
    double constant = 0.0;
};

Expression operator+(Expression a, const Expression& b);
Expression operator-(Expression a, const Expression& b);
Expression operator-(Expression a);
Expression operator*(Expression a, double k);
Expression operator*(double k, Expression a);
Expression operator/(Expression a, double k);

enum class Relation : int8_t { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

// `expression relation 0` at a priority. An optional constraint's tie weight (0: none; a finite
// positive number) is what its error costs in the level that breaks ties (see above).
struct ConstraintSpec {
    Expression expression;
    Relation relation = Relation::Equal;
    double priority = kPriorityRequired;
    double tieWeight = 0.0;
};

// lhs relation rhs, as `lhs - rhs relation 0`; priority defaults to required.
ConstraintSpec operator==(const Expression& lhs, const Expression& rhs);
ConstraintSpec operator<=(const Expression& lhs, const Expression& rhs);
ConstraintSpec operator>=(const Expression& lhs, const Expression& rhs);
// spec | priority, e.g. `(x == 10) | 250`.
ConstraintSpec operator|(ConstraintSpec spec, double priority);

// A constraint installed in a solver. Handles of removed constraints stay invalid: a slot reused
// later has a new generation.
struct ConstraintId {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    bool operator==(const ConstraintId&) const = default;
};

enum class SolverStatus {
    Ok,
    Unsatisfiable,         // a required constraint cannot be satisfied with the others
    UnknownConstraint,     // a handle that is not (or no longer) installed
    UnknownVariable,       // a handle that this solver did not make, or released
    VariableInUse,         // releasing a variable that constraints still use
    DuplicateEditVariable,
    UnknownEditVariable,
    BadPriority,           // outside 1..1000, not a number, or required where only optional is allowed;
                           // or a tie weight that is negative or not a finite number
    IterationLimit,        // the pivoting cap was reached (a numerical fault); the tableau is left feasible
};

const char* toString(SolverStatus status);

// The outcome of an operation that can fail on a required constraint.
struct SolverResult {
    SolverStatus status = SolverStatus::Ok;
    // For Unsatisfiable: the installed required constraints that take part in the conflict (the
    // failing constraint itself is not among them when it was being added).
    std::vector<ConstraintId> conflicts;
    bool ok() const { return status == SolverStatus::Ok; }
};

class Solver {
public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Variables.
    Variable createVariable(std::string_view name = {});
    // Frees a variable that no installed constraint uses.
    SolverStatus releaseVariable(Variable v);
    bool hasVariable(Variable v) const;
    std::string name(Variable v) const;
    // The value in the current optimal solution (0 for a variable that nothing constrains).
    double value(Variable v) const;

    // Constraints. `tag` is the caller's own mark, readable with tag(); the toolkit keeps its
    // constraint's index there.
    ConstraintId addConstraint(const ConstraintSpec& spec, SolverResult* result = nullptr, uint64_t tag = 0);
    SolverStatus removeConstraint(ConstraintId id);
    bool hasConstraint(ConstraintId id) const;
    uint64_t tag(ConstraintId id) const;
    // The constraint as installed (the expression's constant reflects setConstant).
    const ConstraintSpec* spec(ConstraintId id) const;
    // Changes the expression's constant in place: the fast path for re-solving after one value
    // changed. On Unsatisfiable the constraint keeps its previous constant.
    SolverStatus setConstant(ConstraintId id, double constant, SolverResult* result = nullptr);
    // Changes the priority, between optional levels or to and from required. On Unsatisfiable
    // (made required while in conflict) the constraint keeps its previous priority.
    SolverStatus setPriority(ConstraintId id, double priority, SolverResult* result = nullptr);

    // Edit variables: an optional `v == value` constraint whose value moves cheaply.
    SolverStatus addEditVariable(Variable v, double priority);
    SolverStatus removeEditVariable(Variable v);
    bool hasEditVariable(Variable v) const;
    SolverStatus suggestValue(Variable v, double value);

    // Reports every variable whose value changed since the previous call (all used ones on the
    // first call), then remembers the current values.
    void updateVariables(const std::function<void(Variable, double)>& changed);

    // Removes every constraint and edit variable; variables stay valid.
    void reset();

    size_t constraintCount() const;
    size_t rowCount() const;
    // Checks the tableau's invariants (no basic symbol used as a parameter, feasibility, sorted
    // rows, complete column index); answers what is wrong, or an empty string.
    std::string verify() const;
    // A readable dump of the tableau, for debugging.
    std::string dump() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace layout
