// The Auto Layout engine: the simplex solver on its own, then items, attributes and the
// constraints that the toolkit implies (intrinsic sizes, autoresizing masks, guides, fitting).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Foundation/NSLog.h"
#include "support/TestNames.h"
#include "UIKit/Layout/LayoutEngine.h"

using namespace layout;

namespace {

// ---------------------------------------------------------------------------------------------
// Solver

TEST(LayoutSolver, EqualitiesAndInequalities) {
    Solver s;
    Variable x = s.createVariable("x"), y = s.createVariable("y");
    ASSERT_TRUE(s.addConstraint(x == 10).valid());
    ASSERT_TRUE(s.addConstraint(y >= x * 2 + 5).valid());
    // The solver keeps each constraint as an expression compared with zero, so this wish reads as
    // y at 250. It can't reach 0, because the required inequality needs y to be at least 2 * 10 +
    // 5 = 25. An optional constraint that can't be met still counts: the solver makes its error as
    // small as it can.
    ASSERT_TRUE(s.addConstraint((y == 0) | 250).valid());  // pulls y down onto its bound
    EXPECT_DOUBLE_EQ(s.value(x), 10);
    EXPECT_DOUBLE_EQ(s.value(y), 25);
}

// Priorities are levels compared from the top, not weights that are summed. As weights, twenty
// constraints at 750 would come to 15000 against 751 and pull x to 0. As levels, the single one at
// 751 is satisfied first and the rest only get what is left.
TEST(LayoutSolver, HigherPriorityDominatesAnyNumberOfLowerOnes) {
    Solver s;
    Variable x = s.createVariable("x");
    s.addConstraint((x == 100) | 751);
    for (int i = 0; i < 20; ++i) s.addConstraint((x == 0) | 750);
    EXPECT_DOUBLE_EQ(s.value(x), 100);
    // An optional constraint above both still wins; a required bound beats all of them.
    s.addConstraint((x <= 60) | 999);
    // The level at 999 is met exactly by any x up to 60. Within that range the one at 751 still
    // pulls towards 100, so x stops at 60 rather than at some smaller value.
    EXPECT_DOUBLE_EQ(s.value(x), 60);
    s.addConstraint(x >= 80);
    // The required bound leaves x at 80 or more, so the cap at 999 must be violated by at least
    // 20. Its error is minimised before the 751 level is looked at, which is why x sits at 80 and
    // doesn't go on to 100.
    EXPECT_DOUBLE_EQ(s.value(x), 80);
}

TEST(LayoutSolver, UnsatisfiableRequiredConstraintIsReportedWithItsConflicts) {
    Solver s;
    Variable x = s.createVariable("x"), y = s.createVariable("y");
    // Together a and b force x to be at least 10: y is at least 0 and x at least y + 10. Neither
    // alone rules out x <= 5, so a correct explanation has to name both.
    ConstraintId a = s.addConstraint(x >= y + 10);
    ConstraintId b = s.addConstraint(y >= 0);
    ConstraintId unrelated = s.addConstraint((x == 3) | 500);
    SolverResult r;
    ConstraintId c = s.addConstraint(x <= 5, &r);
    EXPECT_FALSE(c.valid());
    EXPECT_EQ(r.status, SolverStatus::Unsatisfiable);
    EXPECT_NE(std::find(r.conflicts.begin(), r.conflicts.end(), a), r.conflicts.end());
    EXPECT_NE(std::find(r.conflicts.begin(), r.conflicts.end(), b), r.conflicts.end());
    // An optional constraint can always give way, so it can't be a cause of the conflict and must
    // not be blamed for it.
    EXPECT_EQ(std::find(r.conflicts.begin(), r.conflicts.end(), unrelated), r.conflicts.end());
    // The tableau is as before.
    EXPECT_EQ(s.constraintCount(), 3u);
    // The wish for 3 pulls x down to the least value that a and b permit, with y on its own bound
    // at 0. A refused add that left something behind in the tableau would show up in these two
    // values or in the count of three.
    EXPECT_DOUBLE_EQ(s.value(x), 10);
    EXPECT_DOUBLE_EQ(s.value(y), 0);

    // Equalities: a contradiction, and a redundant equality that is accepted.
    Variable z = s.createVariable("z");
    ASSERT_TRUE(s.addConstraint(z == x + 1).valid());
    // This is the same equation as the one before, written differently, with z at 11 and x at 10.
    // It adds no information but still gets a valid id, so the caller can remove it later like any
    // other.
    EXPECT_TRUE(s.addConstraint(z - x == 1).valid());
    EXPECT_FALSE(s.addConstraint(z - x == 2, &r).valid());
    EXPECT_EQ(r.status, SolverStatus::Unsatisfiable);
    // An expression without variables compares a plain constant, here 0 with 5. No assignment can
    // make it true, so it is refused just like a contradiction between variables.
    EXPECT_FALSE(s.addConstraint(Expression(0.0) == 5, &r).valid());
}

TEST(LayoutSolver, RemovingAndReAddingConstraints) {
    Solver s;
    Variable x = s.createVariable("x");
    ConstraintId req = s.addConstraint(x == 10);
    // The wish for 20 loses to the required 10 but stays in the solver. That is why removing the
    // required one further down moves x to 20 without anything being added again.
    ConstraintId weak = s.addConstraint((x == 20) | 250);
    EXPECT_DOUBLE_EQ(s.value(x), 10);
    EXPECT_EQ(s.removeConstraint(req), SolverStatus::Ok);
    EXPECT_FALSE(s.hasConstraint(req));
    // A second removal through the same id must be reported and change nothing. Otherwise a caller
    // with a stale id could take out whatever has since moved into that slot.
    EXPECT_EQ(s.removeConstraint(req), SolverStatus::UnknownConstraint);
    EXPECT_DOUBLE_EQ(s.value(x), 20);
    ConstraintId again = s.addConstraint(x == 30);
    EXPECT_FALSE(again == req);  // a reused slot has a new generation
    EXPECT_DOUBLE_EQ(s.value(x), 30);
    EXPECT_EQ(s.removeConstraint(weak), SolverStatus::Ok);
    EXPECT_EQ(s.removeConstraint(again), SolverStatus::Ok);
    EXPECT_EQ(s.constraintCount(), 0u);
    // Checking the rows as well as the count shows that removal also takes out the tableau rows a
    // constraint brought in. Rows left behind would slow down every later solve and could still
    // restrict x.
    EXPECT_EQ(s.rowCount(), 0u);
}

TEST(LayoutSolver, SetConstantResolvesAndKeepsTheOldValueOnConflict) {
    Solver s;
    Variable x = s.createVariable("x"), y = s.createVariable("y");
    ConstraintId fix = s.addConstraint(x == 10);
    s.addConstraint(y == x + 5);
    ConstraintId cap = s.addConstraint(y <= 100);
    // The constant set here is the one inside the expression compared with zero, so its sign is
    // the opposite of the value wanted. x == 10 is held as x - 10 == 0, and -50 therefore moves x
    // to 50 and y to 55.
    EXPECT_EQ(s.setConstant(fix, -50), SolverStatus::Ok);  // x - 50 == 0
    EXPECT_DOUBLE_EQ(s.value(x), 50);
    EXPECT_DOUBLE_EQ(s.value(y), 55);
    SolverResult r;
    // With x at 200, y would have to be 205, above the cap of 100. The change is refused as a
    // whole: the stored spec keeps -50 and both values stay where they were, so no caller sees a
    // half applied change.
    EXPECT_EQ(s.setConstant(fix, -200, &r), SolverStatus::Unsatisfiable);
    EXPECT_NE(std::find(r.conflicts.begin(), r.conflicts.end(), cap), r.conflicts.end());
    EXPECT_DOUBLE_EQ(s.spec(fix)->expression.constant, -50);
    EXPECT_DOUBLE_EQ(s.value(x), 50);
    EXPECT_DOUBLE_EQ(s.value(y), 55);
    // The cap itself can move, and an optional constraint gives way to it.
    s.addConstraint((y == 500) | 300);
    // x is fixed at 50 and y is tied to it, so the wish for 500 has no freedom to use. It is kept
    // with an error of 445 and doesn't disturb the required equalities.
    EXPECT_DOUBLE_EQ(s.value(y), 55);
    EXPECT_EQ(s.setConstant(fix, -10), SolverStatus::Ok);
    EXPECT_DOUBLE_EQ(s.value(y), 15);
}

TEST(LayoutSolver, SetPriorityMovesBetweenLevelsAndToRequired) {
    Solver s;
    Variable x = s.createVariable("x");
    ConstraintId a = s.addConstraint((x == 10) | 250);
    s.addConstraint((x == 20) | 500);
    EXPECT_DOUBLE_EQ(s.value(x), 20);
    // Raising a from 250 to 750 lifts it over the constraint at 500, so the winner changes from 20
    // to 10 without either constraint being removed or added again.
    EXPECT_EQ(s.setPriority(a, 750), SolverStatus::Ok);
    EXPECT_DOUBLE_EQ(s.value(x), 10);
    EXPECT_EQ(s.setPriority(a, 1000), SolverStatus::Ok);
    SolverResult r;
    EXPECT_FALSE(s.addConstraint(x == 30, &r).valid());
    // Only a is named. The other constraint at 500 also disagrees with x == 30, but being optional
    // it has no part in making the system unsatisfiable.
    ASSERT_EQ(r.conflicts.size(), 1u);
    EXPECT_EQ(r.conflicts[0], a);
    EXPECT_EQ(s.setPriority(a, 1), SolverStatus::Ok);
    EXPECT_DOUBLE_EQ(s.value(x), 20);
    ConstraintId hard = s.addConstraint(x == 30);
    EXPECT_DOUBLE_EQ(s.value(x), 30);
    // Making a required would demand both 10 and 30 for x. The refusal leaves a in place at its
    // old priority of 1, so both ids remain usable afterwards.
    EXPECT_EQ(s.setPriority(a, 1000, &r), SolverStatus::Unsatisfiable);
    EXPECT_DOUBLE_EQ(s.spec(a)->priority, 1);
    EXPECT_TRUE(s.hasConstraint(a));
    EXPECT_TRUE(s.hasConstraint(hard));
    EXPECT_EQ(s.setPriority(a, 0), SolverStatus::BadPriority);
    // NaN needs its own check because every ordered comparison with it is false, so a range test
    // written as two rejections would let it through.
    EXPECT_EQ(s.setPriority(a, NAN), SolverStatus::BadPriority);
}

// Tie weights decide between answers equally good at every priority, and nothing else: a priority
// still beats any weight, and a constraint that leaves takes its weight with it.
TEST(LayoutSolver, TieWeightsDecideOnlyBetweenEquallyGoodAnswers) {
    for (bool xHeavier : {true, false}) {
        SCOPED_TRACE(xHeavier ? "x heavier" : "y heavier");
        Solver s;
        Variable x = s.createVariable("x"), y = s.createVariable("y");
        // The sum is fixed at 100, so the two wishes for zero have a total error of 100 however it
        // is shared, and priority alone can't choose. With x weighted 2 and y weighted 1 the
        // weighted error is 2x + y = 100 + x, which is smallest at x = 0.
        s.addConstraint(x + y == 100);
        ConstraintSpec wantX = (x == 0) | 250, wantY = (y == 0) | 250;
        wantX.tieWeight = xHeavier ? 2 : 1;
        wantY.tieWeight = xHeavier ? 1 : 2;
        ConstraintId a = s.addConstraint(wantX);
        ConstraintId b = s.addConstraint(wantY);
        EXPECT_DOUBLE_EQ(s.value(x), xHeavier ? 0 : 100);
        EXPECT_DOUBLE_EQ(s.value(y), xHeavier ? 100 : 0);
        // Moved to a higher priority, the lighter one wins outright.
        ConstraintId lighter = xHeavier ? b : a;
        // One step up in priority is enough to beat the double weight, since weights are only
        // consulted among answers whose errors are equal at every level.
        EXPECT_EQ(s.setPriority(lighter, 251), SolverStatus::Ok);
        EXPECT_DOUBLE_EQ(s.value(xHeavier ? y : x), 0);
        EXPECT_EQ(s.setPriority(lighter, 250), SolverStatus::Ok);
        EXPECT_DOUBLE_EQ(s.value(xHeavier ? x : y), 0) << "the weights decide again";
        // The heavier constraint's weight has to leave along with it. If it stayed in the
        // objective, the variable it favoured would be held at 0 and the remaining wish couldn't
        // be met.
        EXPECT_EQ(s.removeConstraint(xHeavier ? a : b), SolverStatus::Ok);
        EXPECT_DOUBLE_EQ(s.value(xHeavier ? y : x), 0) << "the heavier gone, the other holds";
        EXPECT_EQ(s.verify(), "");
    }
    Solver s;
    Variable x = s.createVariable("x");
    // A negative weight would reward error, and NaN or infinity would spoil every comparison in
    // the objective. They are refused before anything is added, with the same status as a priority
    // out of range.
    for (double bad : {-1.0, double(NAN), double(INFINITY)}) {
        ConstraintSpec spec = (x == 0) | 250;
        spec.tieWeight = bad;
        SolverResult r;
        EXPECT_FALSE(s.addConstraint(spec, &r).valid()) << bad;
        EXPECT_EQ(r.status, SolverStatus::BadPriority) << bad;
    }
}

TEST(LayoutSolver, EditVariables) {
    Solver s;
    Variable x = s.createVariable("x"), y = s.createVariable("y");
    s.addConstraint(y == x * 2);
    s.addConstraint(x <= 30);
    // An edit has to be optional. A required one would turn each suggestion beyond the bound on x
    // into a conflict instead of a value held at the limit.
    EXPECT_EQ(s.addEditVariable(x, 1000), SolverStatus::BadPriority);
    ASSERT_EQ(s.addEditVariable(x, 999), SolverStatus::Ok);
    EXPECT_TRUE(s.hasEditVariable(x));
    EXPECT_EQ(s.addEditVariable(x, 500), SolverStatus::DuplicateEditVariable);
    EXPECT_EQ(s.suggestValue(y, 1), SolverStatus::UnknownEditVariable);
    // The suggestions go past the bound and then come back. 42 is clamped to 30, with y at 60, and
    // -7 must then be followed exactly, with y at -14: no lower bound applies, and being clamped
    // once leaves no trace.
    for (double v : {12.0, 25.0, 42.0, -7.0}) {
        ASSERT_EQ(s.suggestValue(x, v), SolverStatus::Ok);
        EXPECT_DOUBLE_EQ(s.value(x), std::min(v, 30.0)) << v;
        EXPECT_DOUBLE_EQ(s.value(y), 2 * std::min(v, 30.0)) << v;
    }
    EXPECT_EQ(s.removeEditVariable(x), SolverStatus::Ok);
    EXPECT_EQ(s.removeEditVariable(x), SolverStatus::UnknownEditVariable);
    EXPECT_FALSE(s.hasEditVariable(x));
}

TEST(LayoutSolver, VariablesAndUpdates) {
    Solver s;
    Variable x = s.createVariable("x"), y = s.createVariable("y");
    ConstraintId c = s.addConstraint(x == 4);
    // Releasing x while a constraint still uses it would leave that constraint pointing at a
    // variable that is gone, so it is refused until c has been removed.
    EXPECT_EQ(s.releaseVariable(x), SolverStatus::VariableInUse);
    std::map<uint32_t, double> seen;
    s.updateVariables([&](Variable v, double value) { seen[v.id] = value; });
    EXPECT_EQ(seen.size(), 2u);  // first call reports everything
    seen.clear();
    // Only y changes here, from its earlier value to 9, while x stays at 4. A later call passes on
    // just the values that differ from those reported last, so a second entry would mean an
    // unchanged variable was reported.
    s.addConstraint(y == 9);
    s.updateVariables([&](Variable v, double value) { seen[v.id] = value; });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_DOUBLE_EQ(seen[y.id], 9);
    s.removeConstraint(c);
    EXPECT_EQ(s.releaseVariable(x), SolverStatus::Ok);
    EXPECT_FALSE(s.hasVariable(x));
    SolverResult r;
    // The handle for x still exists in the caller after its release. Using it must yield an error
    // rather than bring the variable back or refer to another one.
    EXPECT_FALSE(s.addConstraint(x == 1, &r).valid());
    EXPECT_EQ(r.status, SolverStatus::UnknownVariable);
    EXPECT_FALSE(s.addConstraint((y == 1) | 0, &r).valid());
    EXPECT_EQ(r.status, SolverStatus::BadPriority);
}

// Random incremental work against a fresh solve of the same constraints: required constraints
// must hold after every step and the optimum (errors per priority level) must match.
struct RandomConstraint {
    // The test's own copy of what the solver should hold. It is changed only after the solver has
    // accepted a change, so it can be used to rebuild the same system from nothing.
    ConstraintSpec spec;
    ConstraintId id;
};

// Computes the errors from the specs and the values alone, without asking the solver about its own
// objective, so a wrong objective can't hide itself. `values` runs parallel to `vars`, and each
// term's variable must be in `vars`, because the index found is used unchecked.
std::vector<double> levelErrors(const Solver& s, const std::vector<RandomConstraint>& cs,
                                const std::vector<Variable>& vars, const std::vector<double>& values) {
    std::map<double, double, std::greater<>> errors;
    for (const auto& c : cs) {
        double v = c.spec.expression.constant;
        for (const Term& t : c.spec.expression.terms) {
            size_t i = std::find_if(vars.begin(), vars.end(), [&](Variable x) { return x.id == t.variable.id; }) - vars.begin();
            v += t.coefficient * values[i];
        }
        // v is the value of the whole expression, to be compared with zero. For an expression x -
        // 10 at x = 7, v is -3: that is an error of 3 for Equal and for GreaterThanOrEqual, and 0
        // for LessThanOrEqual.
        double violation = c.spec.relation == Relation::Equal ? std::fabs(v)
                           : c.spec.relation == Relation::GreaterThanOrEqual ? std::max(0.0, -v)
                                                                             : std::max(0.0, v);
        if (c.spec.priority >= 1000) {
            EXPECT_LT(violation, 1e-6) << "required constraint violated";
        } else {
            errors[c.spec.priority] += violation;
        }
    }
    std::vector<double> out;
    // Indexing the map creates a zero for a level without constraints, so the result has three
    // entries in falling order every time and two results can be compared by position. The levels
    // must match the optional ones the random test uses; any other would be dropped without
    // notice.
    for (double p : {900.0, 500.0, 100.0}) out.push_back(errors[p]);
    return out;
}

struct SeedCase {
    const char* what;
    unsigned seed;
};

class LayoutSolverRandom : public ::testing::TestWithParam<SeedCase> {};

// Checks the solver against itself. After hundreds of additions, removals and changes its optimum
// has to equal that of a new solver given only the constraints that survived, so any error that
// builds up through incremental pivots becomes visible.
TEST_P(LayoutSolverRandom, IncrementalWorkMatchesAFreshSolve) {
    // The fixed seed makes a failing run repeatable with the same compiler and library. Another
    // standard library may draw differently, since the distributions' algorithms and the order in
    // which the operands below are evaluated aren't fixed by the language.
    std::mt19937 rng(GetParam().seed);
    Solver s;
    std::vector<Variable> vars;
    for (int i = 0; i < 12; ++i) vars.push_back(s.createVariable("v" + std::to_string(i)));
    // Bounds keep every variable finite so that optima are comparable.
    for (Variable v : vars) {
        s.addConstraint(v >= -1000);
        s.addConstraint(v <= 1000);
        // The weakest level draws otherwise undecided variables to 0. Neither this wish nor the
        // two bounds go into `live`, so the random steps can't remove or change them; the fresh
        // solver gets its own set.
        s.addConstraint((v == 0) | 1);
    }
    std::vector<RandomConstraint> live;
    std::uniform_int_distribution<int> pick(0, 11), coef(-3, 3), cst(-50, 50), op(0, 9);
    const double priorities[] = {1000, 900, 500, 100};
    const int kCheckEvery = 5;
    for (int step = 0; step < 400; ++step) {
        // Draws 0 to 5 add a constraint, 6 and 7 remove one, 8 changes a constant and 9 a
        // priority. Additions outnumber removals so that the system grows, and an empty list
        // forces an addition because the other operations need something to pick from.
        int what = op(rng);
        if (what < 6 || live.empty()) {
            ConstraintSpec spec;
            // Both picks may be the same variable and a coefficient may be 0, so terms can cancel
            // out entirely. A case such as 0 == 5 is wanted here: it is refused when required and
            // carries a constant error when optional.
            spec.expression = Expression(vars[pick(rng)]) * coef(rng) + Expression(vars[pick(rng)]) * coef(rng) +
                              cst(rng);
            // The cast relies on the enumerators of Relation having the values -1, 0 and 1.
            // Renumbering them would produce relations that don't exist.
            spec.relation = static_cast<Relation>(std::uniform_int_distribution<int>(-1, 1)(rng));
            spec.priority = priorities[std::uniform_int_distribution<int>(0, 3)(rng)];
            SolverResult r;
            ConstraintId id = s.addConstraint(spec, &r);
            // An iteration limit means the solver gave up, not that it found an answer, so it
            // fails the run at once. The only acceptable reason for refusing one of these
            // constraints is that it really contradicts the required ones.
            ASSERT_NE(r.status, SolverStatus::IterationLimit);
            if (id.valid()) live.push_back({spec, id});
            else ASSERT_EQ(r.status, SolverStatus::Unsatisfiable);
        } else if (what < 8) {
            size_t i = std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng);
            ASSERT_EQ(s.removeConstraint(live[i].id), SolverStatus::Ok);
            live.erase(live.begin() + static_cast<long>(i));
        } else if (what == 9) {
            size_t i = std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng);
            double p = priorities[std::uniform_int_distribution<int>(0, 3)(rng)];
            SolverStatus st = s.setPriority(live[i].id, p);
            ASSERT_TRUE(st == SolverStatus::Ok || st == SolverStatus::Unsatisfiable) << toString(st);
            // After a refusal the solver still holds the old priority, so the copy must keep it as
            // well. Updating it regardless would make the fresh solver below answer a different
            // problem.
            if (st == SolverStatus::Ok) live[i].spec.priority = p;
        } else {
            size_t i = std::uniform_int_distribution<size_t>(0, live.size() - 1)(rng);
            double c = cst(rng);
            SolverStatus st = s.setConstant(live[i].id, c);
            ASSERT_TRUE(st == SolverStatus::Ok || st == SolverStatus::Unsatisfiable) << toString(st);
            // setConstant replaces the constant within the expression, which is the same field
            // that levelErrors starts from, so the number is stored without a change of sign.
            if (st == SolverStatus::Ok) live[i].spec.expression.constant = c;
        }
        ASSERT_EQ(s.verify(), "") << "step " << step << " op " << what;
        std::vector<double> values;
        for (Variable v : vars) values.push_back(s.value(v));
        // This call matters at every step, not just when a comparison follows, because levelErrors
        // also checks that each required constraint in `live` holds for the current values.
        std::vector<double> incremental = levelErrors(s, live, vars, values);

        // Building a second solver costs far more than one incremental step, so it is done at
        // steps 4, 9, 14 and so on up to 399, which gives 80 comparisons in each run.
        if (step % kCheckEvery == kCheckEvery - 1) {
            Solver fresh;
            std::vector<Variable> fv;
            for (int i = 0; i < 12; ++i) fv.push_back(fresh.createVariable());
            // Variables belong to the solver that made them, so the terms have to be rewritten for
            // the fresh one. The position in `vars` is the link: the variable at index i there
            // corresponds to fv[i].
            auto remap = [&](ConstraintSpec spec) {
                for (Term& t : spec.expression.terms) {
                    size_t i = std::find_if(vars.begin(), vars.end(), [&](Variable x) { return x.id == t.variable.id; }) -
                               vars.begin();
                    t.variable = fv[i];
                }
                return spec;
            };
            for (Variable v : fv) {
                fresh.addConstraint(v >= -1000);
                fresh.addConstraint(v <= 1000);
                fresh.addConstraint((v == 0) | 1);
            }
            // The incremental solver holds all of these at once, so a new solver must be able to
            // accept them all in one go. A refusal would mean that contradictory required
            // constraints had been let in earlier.
            for (const auto& c : live) ASSERT_TRUE(fresh.addConstraint(remap(c.spec)).valid()) << "step " << step;
            std::vector<double> fvalues;
            for (Variable v : fv) fvalues.push_back(fresh.value(v));
            std::vector<RandomConstraint> remapped;
            // The ids are left empty because levelErrors reads only the specs.
            for (const auto& c : live) remapped.push_back({remap(c.spec), {}});
            std::vector<double> best = levelErrors(fresh, remapped, fv, fvalues);
            // Lexicographic equality of the optimum, level by level.
            for (size_t i = 0; i < values.size(); ++i) {
                EXPECT_GE(values[i], -1000 - 1e-6);
                EXPECT_LE(values[i], 1000 + 1e-6);
            }
            // The values themselves aren't compared with the fresh ones, since several points may
            // share the same optimum. Only the error of each level has to agree, starting with the
            // highest.
            for (size_t l = 0; l < best.size(); ++l) {
                ASSERT_NEAR(incremental[l], best[l], 1e-6) << "level " << l << " step " << step << " op " << what;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LayoutSolverRandom,
                         ::testing::Values(SeedCase{"seed 12345", 12345u}, SeedCase{"seed 7", 7u},
                                           SeedCase{"seed 2024", 2024u}, SeedCase{"seed 99991", 99991u},
                                           SeedCase{"seed 1", 1u}, SeedCase{"seed 42", 42u},
                                           SeedCase{"seed 271828", 271828u}, SeedCase{"seed 314159", 314159u},
                                           SeedCase{"seed 8675309", 8675309u}, SeedCase{"seed 65537", 65537u}),
                         test_support::NameFromWhat());

// ---------------------------------------------------------------------------------------------
// Layout engine

struct EngineFixture : ::testing::Test {
    // Every test gets a fresh engine with a root of 320 by 480, and conflict messages are
    // collected in `logged` instead of going to the system log. Tests use that list both to
    // inspect a message and to prove that nothing was reported.
    LayoutEngine e;
    ItemId root;
    std::vector<std::string> logged;

    void SetUp() override {
        e.setLogHandler([this](const std::string& m) { logged.push_back(m); });
        root = e.addItem("root");
        // The root has no parent, so an empty id is passed. With no flexible parts its position
        // and size are all fixed, which gives everything pinned to it a definite place.
        e.setAutoresizingFrame(root, {}, Rect{0, 0, 320, 480}, AutoresizingNone, Size{320, 480});
    }

    // Reads as a.aa rel multiplier * b.ba + constant. Coordinates grow to the right and downwards,
    // so an inset from a trailing or bottom edge takes a negative constant when the inner item
    // comes first.
    LayoutConstraintId pin(ItemId a, Attribute aa, ItemId b, Attribute ba, double constant = 0,
                           Relation rel = Relation::Equal, double multiplier = 1, double p = 1000) {
        return e.addConstraint(LayoutConstraint{a, aa, rel, b, ba, multiplier, constant, p});
    }
    // With an empty second item and NotAnAttribute the right side is just the constant, so the
    // multiplier of 1 has nothing to act on.
    LayoutConstraintId fix(ItemId a, Attribute aa, double constant, Relation rel = Relation::Equal, double p = 1000) {
        return e.addConstraint(LayoutConstraint{a, aa, rel, {}, Attribute::NotAnAttribute, 1, constant, p});
    }
    // Setting the frame again replaces the previous one, so the root can be resized repeatedly
    // without its old size conflicting with the new.
    void resizeRoot(double w, double h) {
        e.setAutoresizingFrame(root, {}, Rect{0, 0, w, h}, AutoresizingNone, Size{w, h});
    }
};

void expectFrame(const Rect& f, const Rect& want, const std::string& what) {
    EXPECT_NEAR(f.x, want.x, 1e-6) << what;
    EXPECT_NEAR(f.y, want.y, 1e-6) << what;
    EXPECT_NEAR(f.width, want.width, 1e-6) << what;
    EXPECT_NEAR(f.height, want.height, 1e-6) << what;
}

// Two items stacked 5 points apart between the root's edges (inset 10 at the sides, 5 at the top and
// bottom), neither with a height constraint; `upperFirst` makes the upper item first, and `sizesFirst`
// gives the intrinsic sizes before the constraints (else after). Answers upper, lower.
std::vector<ItemId> stacked(LayoutEngine& e, ItemId root, Size upperSize, Size lowerSize, bool upperFirst, bool sizesFirst) {
    ItemId upper, lower;
    // The order of creation is what the callers want to vary: when content sizes of equal priority
    // can't all be kept, the item made first wins the tie.
    if (upperFirst) upper = e.addItem("upper"), lower = e.addItem("lower");
    else lower = e.addItem("lower"), upper = e.addItem("upper");
    auto sizes = [&] {
        e.setIntrinsicContentSize(upper, upperSize);
        e.setIntrinsicContentSize(lower, lowerSize);
    };
    auto pin = [&](ItemId a, Attribute aa, ItemId b, Attribute ba, double constant) {
        e.addConstraint(LayoutConstraint{a, aa, Relation::Equal, b, ba, 1, constant, priority::Required});
    };
    if (sizesFirst) sizes();
    for (ItemId v : {upper, lower}) {
        pin(v, Attribute::Leading, root, Attribute::Leading, 10);
        pin(v, Attribute::Trailing, root, Attribute::Trailing, -10);
    }
    pin(upper, Attribute::Top, root, Attribute::Top, 5);
    pin(lower, Attribute::Top, upper, Attribute::Bottom, 5);
    // The three vertical gaps of 5 leave the two heights a fixed sum of the root's height less 15.
    // At 480 that is 465, which gives 200 + 265, 300 + 165 or, with the lower item made first, 365
    // + 100.
    pin(lower, Attribute::Bottom, root, Attribute::Bottom, -5);
    if (!sizesFirst) sizes();
    return {upper, lower};
}

struct LayoutCase {
    const char* what;
    // Builds items under the fixture's 320x480 root; returns the items to check.
    std::function<std::vector<ItemId>(EngineFixture&)> build;
    // One frame for each item that `build` returns, in the same order and in the coordinates of
    // the root, not of a parent.
    std::vector<Rect> expected;
};

using A = Attribute;
using R = Relation;

const std::vector<LayoutCase>& layoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"edges pinned with insets",
         [](EngineFixture& f) {
             // The two side insets leave 320 - 20 - 20 = 280 for the width, which no constraint
             // states directly.
             ItemId v = f.e.addItem("v");
             f.pin(v, A::Leading, f.root, A::Leading, 20);
             f.pin(v, A::Trailing, f.root, A::Trailing, -20);
             f.pin(v, A::Top, f.root, A::Top, 10);
             f.fix(v, A::Height, 44);
             return std::vector<ItemId>{v};
         },
         {{20, 10, 280, 44}}},
        {"centred in the superview",
         [](EngineFixture& f) {
             ItemId v = f.e.addItem("v");
             f.fix(v, A::Width, 100);
             f.fix(v, A::Height, 50);
             // The centre of the root is at 160, 240. Half the width of 100 puts x at 110, and the
             // offset of -10 with half the height of 50 puts y at 240 - 10 - 25 = 205.
             f.pin(v, A::CenterX, f.root, A::CenterX);
             f.pin(v, A::CenterY, f.root, A::CenterY, -10);
             return std::vector<ItemId>{v};
         },
         {{110, 205, 100, 50}}},
        {"multipliers of the superview's size",
         [](EngineFixture& f) {
             ItemId v = f.e.addItem("v");
             f.pin(v, A::Width, f.root, A::Width, 0, R::Equal, 0.5);
             // The multiplier applies before the constant: 480 * 0.2 + 4 = 100. The position then
             // follows from the right and bottom edges, 320 - 160 and 480 - 100.
             f.pin(v, A::Height, f.root, A::Height, 4, R::Equal, 0.2);
             f.pin(v, A::Right, f.root, A::Right);
             f.pin(v, A::Bottom, f.root, A::Bottom);
             return std::vector<ItemId>{v};
         },
         {{160, 380, 160, 100}}},
        {"aspect ratio",
         [](EngineFixture& f) {
             ItemId v = f.e.addItem("v");
             f.pin(v, A::Left, f.root, A::Left);
             f.pin(v, A::Top, f.root, A::Top);
             f.pin(v, A::Width, f.root, A::Width, -20);
             // A constraint may relate two attributes of the same item. The width is 320 - 20 =
             // 300, and 300 * 9 / 16 gives a height of 168.75, which also shows that frames aren't
             // rounded to whole points.
             f.pin(v, A::Height, v, A::Width, 0, R::Equal, 9.0 / 16.0);
             return std::vector<ItemId>{v};
         },
         {{0, 0, 300, 168.75}}},
        {"inequality beats an optional wish",
         [](EngineFixture& f) {
             ItemId v = f.e.addItem("v");
             f.pin(v, A::Left, f.root, A::Left);
             f.pin(v, A::Top, f.root, A::Top);
             // The wish for 100 falls short of the required minimum of 150, and the wish for 999
             // is above the maximum of 400. Each one ends on the bound, the allowed value nearest
             // to it.
             f.fix(v, A::Width, 150, R::GreaterThanOrEqual);
             f.fix(v, A::Width, 100, R::Equal, 750);
             f.fix(v, A::Height, 400, R::LessThanOrEqual);
             f.fix(v, A::Height, 999, R::Equal, 250);
             return std::vector<ItemId>{v};
         },
         {{0, 0, 150, 400}}},
        {"a lower priority gives way, however many",
         [](EngineFixture& f) {
             ItemId v = f.e.addItem("v");
             f.pin(v, A::Left, f.root, A::Left);
             f.pin(v, A::Top, f.root, A::Top);
             f.fix(v, A::Width, 100, R::Equal, 251);
             // The five wishes at 250 disagree among themselves as well as with the 251. The
             // height at 50 holds although its priority is lower still, since nothing competes
             // with it.
             for (int i = 0; i < 5; ++i) f.fix(v, A::Width, 200 + i, R::Equal, 250);
             f.fix(v, A::Height, 10, R::Equal, 50);
             return std::vector<ItemId>{v};
         },
         {{0, 0, 100, 10}}},
        {"hugging: the lower priority stretches",
         [](EngineFixture& f) {
             ItemId a = f.e.addItem("a"), b = f.e.addItem("b");
             f.e.setIntrinsicContentSize(a, {100, 20});
             f.e.setIntrinsicContentSize(b, {50, 20});
             // The row has 320 - 8 = 312 points for contents of 100 and 50, so one of them must
             // grow by 162. Raising a to 251 leaves b with the weaker hugging, and b becomes 212
             // wide.
             f.e.setContentHuggingPriority(a, Axis::Horizontal, 251);
             f.pin(a, A::Leading, f.root, A::Leading);
             f.pin(b, A::Leading, a, A::Trailing, 8);
             f.pin(b, A::Trailing, f.root, A::Trailing);
             f.pin(a, A::Top, f.root, A::Top);
             f.pin(b, A::FirstBaseline, a, A::FirstBaseline);
             return std::vector<ItemId>{a, b};
         },
         {{0, 0, 100, 20}, {108, 0, 212, 20}}},
        {"compression resistance: the lower priority shrinks",
         [](EngineFixture& f) {
             ItemId a = f.e.addItem("a"), b = f.e.addItem("b");
             f.e.setIntrinsicContentSize(a, {200, 20});
             f.e.setIntrinsicContentSize(b, {200, 30});
             // Here the contents want 200 each but only 312 points are available, so 88 have to
             // go. The raised resistance keeps a at 200 and b is squeezed to 112.
             f.e.setContentCompressionResistancePriority(a, Axis::Horizontal, 751);
             f.pin(a, A::Leading, f.root, A::Leading);
             f.pin(b, A::Leading, a, A::Trailing, 8);
             f.pin(b, A::Trailing, f.root, A::Trailing);
             f.pin(a, A::Top, f.root, A::Top);
             f.pin(b, A::Top, f.root, A::Top);
             return std::vector<ItemId>{a, b};
         },
         {{0, 0, 200, 20}, {208, 0, 112, 30}}},
        // Content sizes of one priority that cannot all be kept: the item made first keeps its own.
        {"stacked with room to spare the upper keeps its intrinsic height",
         [](EngineFixture& f) { return stacked(f.e, f.root, {300, 200}, {300, 100}, true, true); },
         {{10, 5, 300, 200}, {10, 210, 300, 265}}},
        {"stacked with too little room the upper keeps its intrinsic height",
         [](EngineFixture& f) { return stacked(f.e, f.root, {400, 300}, {300, 300}, true, false); },
         {{10, 5, 300, 300}, {10, 310, 300, 165}}},
        {"stacked and made lower first the lower keeps its own",
         [](EngineFixture& f) { return stacked(f.e, f.root, {300, 200}, {300, 100}, false, true); },
         {{10, 5, 300, 365}, {10, 375, 300, 100}}},
        {"side by side the leading keeps its intrinsic width",
         [](EngineFixture& f) {
             ItemId a = f.e.addItem("a"), b = f.e.addItem("b");
             f.pin(a, A::Leading, f.root, A::Leading);
             f.pin(b, A::Leading, a, A::Trailing, 8);
             f.pin(b, A::Trailing, f.root, A::Trailing);
             f.pin(a, A::Top, f.root, A::Top);
             f.pin(b, A::Top, f.root, A::Top);
             // Neither priority is raised, so both widths are wanted equally and a wins only
             // because it was made first. The outcome equals the hugging case above, 100 and 320 -
             // 8 - 100 = 212.
             f.e.setIntrinsicContentSize(a, {100, 20});
             f.e.setIntrinsicContentSize(b, {50, 20});
             return std::vector<ItemId>{a, b};
         },
         {{0, 0, 100, 20}, {108, 0, 212, 20}}},
        {"a chain of equal widths with spacing",
         [](EngineFixture& f) {
             std::vector<ItemId> v;
             for (int i = 0; i < 5; ++i) {
                 v.push_back(f.e.addItem("c" + std::to_string(i)));
                 f.pin(v[i], A::Top, f.root, A::Top, 20);
                 f.pin(v[i], A::Height, v[i], A::Width);
                 if (i == 0) f.pin(v[i], A::Leading, f.root, A::Leading);
                 else {
                     f.pin(v[i], A::Leading, v[i - 1], A::Trailing, 10);
                     f.pin(v[i], A::Width, v[0], A::Width);
                 }
             }
             // This last edge determines every width: five equal widths and four gaps of 10 fill
             // 320, so each is (320 - 40) / 5 = 56 and the items start 66 points apart.
             f.pin(v[4], A::Trailing, f.root, A::Trailing);
             return v;
         },
         {{0, 20, 56, 56}, {66, 20, 56, 56}, {132, 20, 56, 56}, {198, 20, 56, 56}, {264, 20, 56, 56}}},
        {"baselines with offsets",
         [](EngineFixture& f) {
             ItemId big = f.e.addItem("big"), small = f.e.addItem("small");
             f.e.setIntrinsicContentSize(big, {80, 40});
             f.e.setIntrinsicContentSize(small, {40, 16});
             f.e.setBaselineOffsets(big, 30, 10);
             f.e.setBaselineOffsets(small, 12, 4);
             f.pin(big, A::Top, f.root, A::Top, 100);
             f.pin(big, A::Left, f.root, A::Left);
             f.pin(small, A::Left, big, A::Right);
             // The baseline of the big item lies 30 below its top, at 130. The small one has its
             // baseline 12 below its own top, so that top must be at 118 for the two to line up.
             f.pin(small, A::FirstBaseline, big, A::FirstBaseline);
             return std::vector<ItemId>{big, small};
         },
         {{0, 100, 80, 40}, {80, 118, 40, 16}}},
        {"margins and a safe-area guide",
         [](EngineFixture& f) {
             f.e.setLayoutMargins(f.root, Insets{8, 16, 8, 16});
             // Insets are given as top, left, bottom, right. The guide therefore runs from y = 44
             // to 480 - 34 = 446, a height of 402, and keeps the full width. It counts as an item,
             // so it can be pinned to and its frame can be checked.
             ItemId safe = f.e.addGuide(f.root, Insets{44, 0, 34, 0}, "safeArea");
             ItemId v = f.e.addItem("v");
             f.pin(v, A::Leading, f.root, A::LeadingMargin);
             f.pin(v, A::Trailing, f.root, A::TrailingMargin);
             f.pin(v, A::Top, safe, A::Top);
             f.pin(v, A::Bottom, safe, A::Bottom);
             ItemId c = f.e.addItem("c");
             f.fix(c, A::Width, 10);
             f.fix(c, A::Height, 10);
             f.pin(c, A::CenterXWithinMargins, f.root, A::CenterXWithinMargins);
             // The bottom margin of the root is at 480 - 8 = 472, so the 10 point high item starts
             // at 462. Equal side margins keep the centre at 160, which puts x at 155.
             f.pin(c, A::BottomMargin, f.root, A::BottomMargin);  // c has zero margins of its own
             return std::vector<ItemId>{v, safe, c};
         },
         {{16, 44, 288, 402}, {0, 44, 320, 402}, {155, 462, 10, 10}}},
    };
    return cases;
}

// EngineFixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class LayoutCases : public EngineFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutCases, SolvesToTheExpectedFrames) {
    const LayoutCase& c = GetParam();
    std::vector<ItemId> items = c.build(*this);
    e.layout();
    // This has to stop the test rather than just note a failure, because the loop indexes
    // `expected` by the position of the item.
    ASSERT_EQ(items.size(), c.expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_FALSE(e.constraintsOf(items[i]).empty());
        expectFrame(e.frame(items[i]), c.expected[i], std::string(c.what) + " item " + std::to_string(i));
    }
    // A frame can come out right even though a constraint was dropped to get there, so the log
    // must be empty too. The streamed front() is evaluated only if the check fails, when there is
    // an entry to read.
    EXPECT_TRUE(logged.empty()) << logged.front();
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutCases, ::testing::ValuesIn(layoutCases()), test_support::NameFromWhat());

// The tie between two stacked items goes the same way whatever came first (the sizes or the edges)
// and however often the room changes: the upper keeps its intrinsic height, stretched or squeezed.
TEST(LayoutEngineTies, StackedContentSizesTieTheSameWayAsTheRoomChanges) {
    for (bool sizesFirst : {true, false}) {
        SCOPED_TRACE(sizesFirst ? "sizes first" : "edges first");
        LayoutEngine e;
        ItemId root = e.addItem("root");
        // The stack is built before the root has a frame, so the first height in the loop is also
        // the first time there is a definite amount of room.
        std::vector<ItemId> v = stacked(e, root, {400, 300}, {300, 300}, true, sizesFirst);
        // The contents want 600 in total, while 465, 315 and 685 points are available in turn. The
        // list returns to 480 to show that the result depends on the room alone and not on the
        // heights tried before.
        for (double height : {480.0, 330.0, 700.0, 480.0}) {
            e.setAutoresizingFrame(root, {}, Rect{0, 0, 320, height}, AutoresizingNone, Size{320, height});
            e.layout();
            EXPECT_DOUBLE_EQ(e.frame(v[0]).height, 300) << height;
            EXPECT_DOUBLE_EQ(e.frame(v[1]).height, height - 315) << height;
        }
    }
}

TEST_F(EngineFixture, UnsatisfiableRequiredConstraintIsBrokenAndLogged) {
    ItemId v = e.addItem("v");
    pin(v, A::Left, root, A::Left);
    LayoutConstraintId top = pin(v, A::Top, root, A::Top);
    fix(v, A::Height, 10);
    LayoutConstraintId w100 = fix(v, A::Width, 100);
    // Of two conflicting required constraints the one added later is given up. It stays registered
    // and is only marked broken, so its id remains valid and it can be enforced later.
    LayoutConstraintId w200 = fix(v, A::Width, 200);
    EXPECT_TRUE(e.hasConstraint(w200));
    EXPECT_TRUE(e.isBroken(w200));
    EXPECT_FALSE(e.isBroken(w100));
    EXPECT_DOUBLE_EQ(e.frame(v).width, 100);
    // One conflict produces one message. It names the broken constraint and lists those it clashes
    // with, but leaves out constraints such as `top` that play no part.
    ASSERT_EQ(logged.size(), 1u);
    const std::string& m = logged[0];
    EXPECT_NE(m.find("Unable to simultaneously satisfy constraints."), std::string::npos);
    EXPECT_NE(m.find("Will attempt to recover by breaking constraint \n" + e.describe(w200)), std::string::npos);
    EXPECT_NE(m.find("\"" + e.describe(w100) + "\""), std::string::npos);  // the conflicting one is listed
    EXPECT_NE(m.find("UIViewAlertForUnsatisfiableConstraints"), std::string::npos);
    EXPECT_EQ(m.find(e.describe(top)), std::string::npos);  // not part of the conflict

    // Moving the broken one's constant retries it; still in conflict, it stays broken.
    e.setConstant(w200, 150);
    EXPECT_TRUE(e.isBroken(w200));
    EXPECT_EQ(logged.size(), 2u);
    // Once the other one is gone it can be enforced.
    e.removeConstraint(w100);
    // Removing w100 doesn't itself bring w200 back; this call does, and it returns how many
    // constraints could be enforced again.
    EXPECT_EQ(e.retryBrokenConstraints(), 1u);
    EXPECT_FALSE(e.isBroken(w200));
    EXPECT_DOUBLE_EQ(e.frame(v).width, 150);
}

TEST_F(EngineFixture, ChangesThatBecomeUnsatisfiableBreakTheChangedConstraint) {
    ItemId v = e.addItem("v");
    pin(v, A::Left, root, A::Left);
    pin(v, A::Top, root, A::Top);
    fix(v, A::Height, 10);
    LayoutConstraintId atLeast = fix(v, A::Width, 50, R::GreaterThanOrEqual);
    LayoutConstraintId atMost = fix(v, A::Width, 100, R::LessThanOrEqual);
    fix(v, A::Width, 75, R::Equal, 500);
    // The call returns true although the new constant can't be enforced, so isBroken has to be
    // asked for the outcome. A minimum of 150 contradicts the maximum of 100, and it is the
    // constraint being changed that yields, not the one already in force.
    EXPECT_TRUE(e.setConstant(atLeast, 150));
    EXPECT_TRUE(e.isBroken(atLeast));
    EXPECT_FALSE(e.isBroken(atMost));
    // With the minimum out of action, only the maximum of 100 limits the width, and the wish for
    // 75 fits under it exactly.
    EXPECT_DOUBLE_EQ(e.frame(v).width, 75);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(e.describe(atMost)), std::string::npos);

    // An optional constraint made required while in conflict is broken too.
    LayoutConstraintId wish = fix(v, A::Width, 300, R::Equal, 250);
    // As a wish, 300 merely lost to the one at 500. Once required it contradicts the maximum of
    // 100, so it breaks and is logged.
    e.setPriority(wish, 1000);
    EXPECT_TRUE(e.isBroken(wish));
    EXPECT_EQ(logged.size(), 2u);
    // Lowering the priority is enough to recover: as an optional constraint it is in force again,
    // but it still ranks below the wish at 500, so the width stays at 75.
    e.setPriority(wish, 250);
    EXPECT_FALSE(e.isBroken(wish));
    EXPECT_DOUBLE_EQ(e.frame(v).width, 75);
}

// Uses a plain engine instead of the fixture, because the fixture installs its own handler and
// would keep the message from reaching the system log.
TEST(LayoutEngineLog, DefaultHandlerWritesTheSystemLog) {
    LayoutEngine e;
    ItemId v = e.addItem("v");
    e.addConstraint(LayoutConstraint{v, A::Width, R::Equal, {}, A::NotAnAttribute, 1, 10, 1000});
    e.addConstraint(LayoutConstraint{v, A::Width, R::Equal, {}, A::NotAnAttribute, 1, 20, 1000});
    EXPECT_TRUE(objc::log::contains("Will attempt to recover by breaking constraint"));
}

TEST_F(EngineFixture, RemovingAndReAddingConstraintsAndItems) {
    ItemId v = e.addItem("v");
    LayoutConstraintId l = pin(v, A::Left, root, A::Left, 10);
    pin(v, A::Top, root, A::Top);
    LayoutConstraintId w = fix(v, A::Width, 10);
    fix(v, A::Height, 10);
    EXPECT_DOUBLE_EQ(e.frame(v).x, 10);
    EXPECT_TRUE(e.removeConstraint(l));
    EXPECT_FALSE(e.hasConstraint(l));
    EXPECT_FALSE(e.removeConstraint(l));
    // With the left edge free, the position comes from the right one: 320 - 10 less the width.
    // That gives 300 at a width of 10 and 260 once the width is 50.
    pin(v, A::Right, root, A::Right, -10);
    EXPECT_DOUBLE_EQ(e.frame(v).x, 300);
    ASSERT_NE(e.constraint(w), nullptr);
    EXPECT_EQ(e.constraint(w)->firstAttribute, A::Width);
    EXPECT_TRUE(e.setConstant(w, 50));
    EXPECT_DOUBLE_EQ(e.frame(v).x, 260);

    size_t before = e.constraintCount();
    ItemId tmp = e.addItem("tmp");
    e.setIntrinsicContentSize(tmp, {10, 10});
    pin(tmp, A::Left, v, A::Right);
    // The margins guide is an item belonging to tmp. Removing tmp has to take it along with the
    // content size constraints and the pin to v, which is why the count of items is checked as
    // well as that of constraints.
    e.marginsGuide(tmp);
    EXPECT_GT(e.constraintCount(), before);
    e.removeItem(tmp);
    EXPECT_FALSE(e.hasItem(tmp));
    EXPECT_EQ(e.constraintCount(), before);
    EXPECT_EQ(e.itemCount(), 2u);  // root and v
}

// Clearing drops everything at once: no id from before names an item, a guide or a constraint
// again, though new ones take the same places; the log handler and the describer stay.
TEST_F(EngineFixture, ClearingForgetsEverythingAndKeepsTheHandlers) {
    // This describer prints only the index, which lets the end of the test recognise a constraint
    // in the message and shows that the describer survived the clearing.
    e.setDescriber([](LayoutConstraintId id) { return "<c" + std::to_string(id.index) + ">"; });
    ItemId v = e.addItem("v");
    LayoutConstraintId width = fix(v, A::Width, 100);
    LayoutConstraintId broken = fix(v, A::Width, 200);
    ItemId guide = e.addGuide(v, Insets{1, 2, 3, 4});
    e.setIntrinsicContentSize(v, {30, 40});
    ASSERT_TRUE(e.isBroken(broken));
    ASSERT_EQ(logged.size(), 1u);
    // Asking for the margins guide here creates it, so there are four items before the clearing:
    // the root, v and two guides.
    std::vector<ItemId> oldItems{root, v, guide, e.marginsGuide(v)};
    std::vector<LayoutConstraintId> oldConstraints = e.constraintsOf(v);
    oldConstraints.push_back(width);
    // constraintsOf may already have listed these two; a repeated id does no harm, as the list is
    // only used to look each one up.
    oldConstraints.push_back(broken);

    e.clear();
    EXPECT_EQ(e.itemCount(), 0u);
    EXPECT_EQ(e.constraintCount(), 0u);
    EXPECT_EQ(e.brokenConstraintCount(), 0u);
    // As many new items and constraints as there were, in the same places.
    ItemId top = e.addItem("top");
    resizeRoot(0, 0);  // the old root's id: does nothing
    e.setAutoresizingFrame(top, {}, Rect{0, 0, 320, 480}, AutoresizingNone, Size{320, 480});
    std::vector<ItemId> made{top};
    // Five items are made where there were four, so the old indices get taken again. An old id
    // must still not equal a new one, or a caller holding it would silently act on somebody else's
    // item.
    for (int i = 0; i < 4; ++i) made.push_back(e.addItem());
    // Each item gets four optional sizes at priorities 100 to 103. They fill constraint slots
    // without ever being in conflict, so nothing is logged, and the required width of 70 further
    // down overrides them.
    for (ItemId n : made)
        for (int i = 0; i < 4; ++i) fix(n, i % 2 ? A::Width : A::Height, 10 * (i + 1), R::Equal, 100 + i);
    for (const ItemId& old : oldItems) {
        EXPECT_FALSE(e.hasItem(old)) << "item " << old.index;
        for (const ItemId& n : made) EXPECT_FALSE(old == n) << "item " << old.index;
    }
    for (const LayoutConstraintId& old : oldConstraints) {
        EXPECT_FALSE(e.hasConstraint(old)) << "constraint " << old.index;
        EXPECT_EQ(e.constraint(old), nullptr) << "constraint " << old.index;
    }

    // The new items lay out, and a conflict is told to the same handler in the same words.
    ItemId w = made[1];
    pin(w, A::Left, top, A::Left, 10);
    pin(w, A::Top, top, A::Top, 20);
    LayoutConstraintId fixed = fix(w, A::Width, 70);
    LayoutConstraintId again = fix(w, A::Width, 80);
    fix(w, A::Height, 5);
    e.layout();
    expectFrame(e.frame(w), Rect{10, 20, 70, 5}, "after clearing");
    EXPECT_TRUE(e.isBroken(again));
    // The list belongs to the test and isn't emptied by clear(), so the message from before is
    // still the first and this conflict adds the second.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[1].find("<c" + std::to_string(fixed.index) + ">"), std::string::npos);
    EXPECT_EQ(e.solver().verify(), "");
}

// Each translated constraint reads attribute = multiplier * container size + constant. On each
// axis the multiplier is the flexible part's share of all flexible parts, and the constant is
// chosen so that the current frame is reproduced at the current container size.
TEST(LayoutAutoresizing, TranslatedConstraintsPerMask) {
    struct Case {
        unsigned mask;
        std::vector<AutoresizingConstraint> want;  // left, width, top, height
    };
    const Rect frame{10, 20, 100, 50};
    const Size super{200, 100};  // right margin 90, bottom margin 30
    // In the case with both side margins flexible they are 10 and 90, so the left one takes 10 /
    // 100 = 0.1 of any change, and 0.1 * 200 - 10 gives back 10. With width and right margin
    // flexible the parts are 100 and 90, so the width takes 100 / 190.
    const std::vector<Case> cases = {
        {AutoresizingNone, {{A::Left, 0, 10}, {A::Width, 0, 100}, {A::Top, 0, 20}, {A::Height, 0, 50}}},
        {FlexibleWidth | FlexibleHeight,
         {{A::Left, 0, 10}, {A::Width, 1, -100}, {A::Top, 0, 20}, {A::Height, 1, -50}}},
        {FlexibleLeftMargin | FlexibleTopMargin,
         {{A::Left, 1, -190}, {A::Width, 0, 100}, {A::Top, 1, -80}, {A::Height, 0, 50}}},
        {FlexibleLeftMargin | FlexibleRightMargin,
         {{A::Left, 0.1, -10}, {A::Width, 0, 100}, {A::Top, 0, 20}, {A::Height, 0, 50}}},
        {FlexibleWidth | FlexibleRightMargin | FlexibleBottomMargin,
         {{A::Left, 0, 10}, {A::Width, 100.0 / 190, 100 - 100.0 / 190 * 200}, {A::Top, 0, 20}, {A::Height, 0, 50}}},
    };
    for (const Case& c : cases) {
        auto got = LayoutEngine::autoresizingConstraints(frame, c.mask, super);
        ASSERT_EQ(got.size(), 4u);
        // The position in the result is fixed as left, width, top, height, and the check of the
        // zero case below relies on it when it reads index 1 as the width.
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].attribute, c.want[i].attribute) << "mask " << c.mask;
            EXPECT_NEAR(got[i].multiplier, c.want[i].multiplier, 1e-12) << "mask " << c.mask << " #" << i;
            EXPECT_NEAR(got[i].constant, c.want[i].constant, 1e-9) << "mask " << c.mask << " #" << i;
        }
    }
    // Zero sizes share the change equally: a zero child in a zero container fills it.
    auto zero = LayoutEngine::autoresizingConstraints(Rect{}, FlexibleWidth | FlexibleHeight, Size{});
    // The share can't be worked out from sizes here, as it would be 0 / 0 and put NaN into the
    // solver. Width is the only flexible part of its axis, so it takes the entire change.
    EXPECT_DOUBLE_EQ(zero[1].multiplier, 1);
    EXPECT_DOUBLE_EQ(zero[1].constant, 0);
}

TEST_F(EngineFixture, AutoresizingFollowsTheSuperview) {
    ItemId container = e.addItem("container");
    e.setAutoresizingFrame(container, root, Rect{10, 40, 300, 400}, FlexibleWidth | FlexibleHeight, Size{320, 480});
    e.setParent(container, root);
    ItemId bar = e.addItem("bar");
    e.setParent(bar, container);
    // The height and the gap below the bar, 400 - 356 - 44 = 0, are fixed, so any change in the
    // container's height goes into the top margin and the bar stays at the bottom.
    e.setAutoresizingFrame(bar, container, Rect{0, 356, 300, 44}, FlexibleWidth | FlexibleTopMargin, Size{300, 400});
    ItemId centred = e.addItem("centred");
    e.setParent(centred, container);
    e.setAutoresizingFrame(centred, container, Rect{100, 0, 100, 10}, FlexibleLeftMargin | FlexibleRightMargin,
                           Size{300, 400});
    expectFrame(e.frameInParent(bar), {0, 356, 300, 44}, "bar before");
    expectFrame(e.frame(bar), {10, 396, 300, 44}, "bar in root space");

    // The root grows by 100 and 200, and the container passes both on. The bar's top moves from
    // 356 to 556, while the centred item splits the extra 100 between two margins of 100 each and
    // moves to x = 150.
    resizeRoot(420, 680);
    expectFrame(e.frame(container), {10, 40, 400, 600}, "container after");
    expectFrame(e.frameInParent(bar), {0, 556, 400, 44}, "bar after");
    expectFrame(e.frameInParent(centred), {150, 0, 100, 10}, "centred after");

    // A new frame set by the caller moves the view; clearing the mask frees it.
    e.setAutoresizingFrame(bar, container, Rect{0, 0, 400, 20}, FlexibleWidth, Size{400, 600});
    expectFrame(e.frameInParent(bar), {0, 0, 400, 20}, "bar moved");
    EXPECT_TRUE(e.hasAutoresizing(bar));
    // While the mask is active its four required constraints fix the bar completely, so explicit
    // required ones would conflict with them. They have to be cleared first, which the empty log
    // at the end confirms.
    e.clearAutoresizing(bar);
    EXPECT_FALSE(e.hasAutoresizing(bar));
    pin(bar, A::Top, container, A::Top, 5);
    pin(bar, A::Leading, container, A::Leading);
    fix(bar, A::Width, 7);
    fix(bar, A::Height, 7);
    expectFrame(e.frameInParent(bar), {0, 5, 7, 7}, "bar by constraints");
    EXPECT_TRUE(logged.empty());
}

TEST_F(EngineFixture, FittingSizeOfAContentView) {
    // A self-sizing cell: a label inset by 8 inside a content view that keeps its translated frame.
    ItemId content = e.addItem("content");
    e.setAutoresizingFrame(content, root, Rect{0, 0, 320, 44}, AutoresizingNone, Size{320, 480});
    ItemId label = e.addItem("label");
    e.setIntrinsicContentSize(label, {100, 20});
    e.setContentHuggingPriority(label, Axis::Horizontal, 251);
    e.setContentHuggingPriority(label, Axis::Vertical, 251);
    pin(label, A::Leading, content, A::Leading, 8);
    pin(label, A::Top, content, A::Top, 8);
    pin(content, A::Trailing, label, A::Trailing, 8);
    pin(content, A::Bottom, label, A::Bottom, 8);

    // The content view's own frame of 320 by 44 must not count during the measurement, or it would
    // be the answer. The size comes from the label and its insets: 100 + 2 * 8 wide and 20 + 2 * 8
    // high.
    Size compressed = e.fittingSize(content, {0, 0});
    EXPECT_DOUBLE_EQ(compressed.width, 116);
    EXPECT_DOUBLE_EQ(compressed.height, 36);
    // The width is required to be 300, while the height aims for 0 at the low fitting priority.
    // The label's vertical content size outranks that, so the height stops at 36.
    Size atWidth = e.fittingSize(content, {300, 0}, priority::Required, priority::FittingSizeLevel);
    EXPECT_DOUBLE_EQ(atWidth.width, 300);
    EXPECT_DOUBLE_EQ(atWidth.height, 36);
    // Everything is back: the translated frame rules again (the label is compressed, optional).
    expectFrame(e.frame(content), {0, 0, 320, 44}, "content after fitting");
    // A fitting that left its temporary constraints in place, or failed to restore those of the
    // mask, would change this number.
    EXPECT_EQ(e.constraintsOf(content).size(), 8u);  // four of the mask, four to the label
}

TEST_F(EngineFixture, TwoPassMultiLineLabel) {
    // 240 points of text in 20-point lines: the height depends on the width layout gives.
    ItemId cell = e.addItem("cell");
    pin(cell, A::Leading, root, A::Leading);
    // At full priority this edge would hold the cell at the root's width, and the required fitting
    // width of 140 at the end of the test could not be met.
    pin(cell, A::Trailing, root, A::Trailing, 0, R::Equal, 1, 999);  // a fitting width may override it
    pin(cell, A::Top, root, A::Top);
    ItemId label = e.addItem("label");
    e.setIntrinsicContentSize(label, {240, 20});
    e.setContentHuggingPriority(label, Axis::Vertical, 251);
    int asked = 0;
    e.setHeightForWidth(label, [&](double w) {
        ++asked;
        // Width 80 gives 240 / 80 = 3 lines and 60 points. The small subtraction keeps a width
        // that falls just short of 80 through rounding from counting as a fourth line, and the
        // test for 0 avoids a division by zero before there is a width.
        return w <= 0 ? 0.0 : std::ceil(240.0 / w - 1e-9) * 20.0;
    });
    pin(label, A::Leading, cell, A::Leading, 10);
    pin(label, A::Trailing, cell, A::Trailing, -10);
    pin(label, A::Top, cell, A::Top, 10);
    pin(cell, A::Bottom, label, A::Bottom, 10);

    // The width has to be solved first: 100 less two insets of 10 is 80. Only then can the height
    // be measured and solved for in a second pass, which makes the label 60 and the cell 60 + 20 =
    // 80 high.
    resizeRoot(100, 480);  // 80 wide: 3 lines
    e.layout();
    expectFrame(e.frame(label), {10, 10, 80, 60}, "narrow");
    EXPECT_DOUBLE_EQ(e.frame(cell).height, 80);
    int afterFirst = asked;
    e.layout();
    EXPECT_EQ(asked, afterFirst);  // nothing changed: no new measurement

    resizeRoot(320, 480);  // 300 wide: one line
    e.layout();
    expectFrame(e.frame(label), {10, 10, 300, 20}, "wide");
    EXPECT_DOUBLE_EQ(e.frame(cell).height, 40);

    // Fitting at a required width runs the second pass too.
    Size fit = e.fittingSize(cell, {140, 0}, priority::Required, priority::FittingSizeLevel);
    EXPECT_DOUBLE_EQ(fit.width, 140);
    EXPECT_DOUBLE_EQ(fit.height, 20 + 40);
}

TEST_F(EngineFixture, ConstantChangesReSolveIncrementally) {
    std::vector<ItemId> row;
    std::vector<LayoutConstraintId> gaps;
    for (int i = 0; i < 10; ++i) {
        ItemId v = e.addItem();
        fix(v, A::Width, 20);
        fix(v, A::Height, 20);
        pin(v, A::Top, root, A::Top);
        // The gap is measured from row.back(), so it must be added before this item is pushed
        // below; afterwards it would relate the item to itself.
        if (i == 0) pin(v, A::Leading, root, A::Leading);
        else gaps.push_back(pin(v, A::Leading, row.back(), A::Trailing, 5));
        row.push_back(v);
    }
    EXPECT_DOUBLE_EQ(e.frame(row[9]).x, 9 * 25);
    LayoutConstraintId first = gaps[0];  // row[1].leading == row[0].trailing + 5
    e.setConstant(first, 55);
    // Only the first gap grows, from 5 to 55, but every item after it hangs on that chain, so the
    // last one moves by the same 50 points.
    EXPECT_DOUBLE_EQ(e.frame(row[9]).x, 9 * 25 + 50);
    e.setPriority(first, 500);
    fix(row[9], A::Trailing, 320, R::Equal, 600);
    // The edge at 600 beats the gap at 500, so the last item ends at 320 and starts at 300. The
    // required gaps carry that back to row[1] at 100, leaving a first gap of 80 instead of 55.
    EXPECT_DOUBLE_EQ(e.frame(row[9]).x, 300);
    EXPECT_DOUBLE_EQ(e.frame(row[1]).x, 300 - 8 * 25);
}

}  // namespace
// Two equal required constraints are redundant, not in conflict. Changing one of them afterwards
// contradicts the other: the changed one breaks (and is logged, naming the other), and the other
// keeps holding.
TEST_F(EngineFixture, AChangeAgainstARedundantEqualityBreaksTheChangedConstraint) {
    ItemId v = e.addItem("v");
    pin(v, A::Left, root, A::Left);
    pin(v, A::Top, root, A::Top);
    fix(v, A::Height, 10);
    LayoutConstraintId first = fix(v, A::Width, 200);
    LayoutConstraintId second = fix(v, A::Width, 200);
    EXPECT_FALSE(e.isBroken(second));
    EXPECT_TRUE(logged.empty());
    // Both orders are tried because the second equality was redundant when it was added and may be
    // held differently from the first. Whichever one is changed must be the one that breaks.
    for (LayoutConstraintId changed : {first, second}) {
        logged.clear();
        e.setConstant(changed, 100);
        LayoutConstraintId other = changed == first ? second : first;
        EXPECT_TRUE(e.isBroken(changed));
        EXPECT_FALSE(e.isBroken(other));
        EXPECT_EQ(e.frame(v).width, 200);
        // The frame could be right while the tableau has been left inconsistent by giving up a
        // redundant row, so the solver's own check is asked as well.
        EXPECT_EQ(e.solver().verify(), "");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("\"" + e.describe(other) + "\""), std::string::npos) << logged[0];
        // Going back to 200 also restores the starting state, with both in force, which the next
        // turn of the loop needs.
        e.setConstant(changed, 200);  // agrees again: enforced
        EXPECT_FALSE(e.isBroken(changed));
    }
}
