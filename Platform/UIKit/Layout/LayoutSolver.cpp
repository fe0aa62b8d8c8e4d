// The simplex tableau behind Auto Layout. See LayoutSolver.h for the contract.
//
// Representation
// - Every variable of the caller, every slack, error and dummy is a symbol (a small integer). A
//   row `b = c + sum(a_i * s_i)` expresses a basic symbol b in parametric symbols s_i; a
//   parametric symbol has the value 0, so a basic one has the value of its row's constant.
// - Rows keep their terms sorted by symbol, so that combining two rows is a linear merge.
// - For every symbol a column lists the basic symbols whose rows may contain it. Columns are
//   updated lazily: an entry is added when a row gains the symbol and dropped when a scan finds
//   that the row no longer holds it. Each symbol counts the entries that may have gone stale (a
//   row dropped the symbol or left the tableau), and a column is only scanned for stale entries
//   when enough of it may be stale: in a dense tableau most columns only ever grow, and scanning
//   them (a binary search in a long row per entry) used to cost more than the arithmetic.
// - The objective is one row per optional priority level, highest first; a reduced cost is
//   negative when its first non-zero level is negative (a lexicographic order). The tie level,
//   below every priority, holds the errors of the constraints with tie weights.
//
// Invariants
// - Restricted basic symbols (slacks, errors) have non-negative constants (the tableau is
//   feasible) after every public operation.
// - A restricted row never holds a parametric caller variable, so the objective never does: only
//   slacks and errors ever enter the basis during optimisation; dummies never do.
#include "UIKit/Layout/LayoutSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <unordered_map>

namespace layout {

// ---------------------------------------------------------------------------------------------
// Expressions

Expression& Expression::operator+=(const Expression& other) {
    terms.insert(terms.end(), other.terms.begin(), other.terms.end());
    constant += other.constant;
    return *this;
}

Expression& Expression::operator-=(const Expression& other) {
    for (const Term& t : other.terms) terms.push_back({t.variable, -t.coefficient});
    constant -= other.constant;
    return *this;
}

Expression& Expression::operator*=(double factor) {
    for (Term& t : terms) t.coefficient *= factor;
    constant *= factor;
    return *this;
}

Expression operator+(Expression a, const Expression& b) { return a += b; }
Expression operator-(Expression a, const Expression& b) { return a -= b; }
Expression operator-(Expression a) { return a *= -1.0; }
Expression operator*(Expression a, double k) { return a *= k; }
Expression operator*(double k, Expression a) { return a *= k; }
Expression operator/(Expression a, double k) { return a *= 1.0 / k; }

static ConstraintSpec makeSpec(const Expression& lhs, const Expression& rhs, Relation relation) {
    ConstraintSpec spec;
    spec.expression = lhs - rhs;
    spec.relation = relation;
    return spec;
}

ConstraintSpec operator==(const Expression& lhs, const Expression& rhs) { return makeSpec(lhs, rhs, Relation::Equal); }
ConstraintSpec operator<=(const Expression& lhs, const Expression& rhs) {
    return makeSpec(lhs, rhs, Relation::LessThanOrEqual);
}
ConstraintSpec operator>=(const Expression& lhs, const Expression& rhs) {
    return makeSpec(lhs, rhs, Relation::GreaterThanOrEqual);
}
ConstraintSpec operator|(ConstraintSpec spec, double priority) {
    spec.priority = priority;
    return spec;
}

const char* toString(SolverStatus status) {
    switch (status) {
        case SolverStatus::Ok: return "ok";
        case SolverStatus::Unsatisfiable: return "unsatisfiable constraint";
        case SolverStatus::UnknownConstraint: return "unknown constraint";
        case SolverStatus::UnknownVariable: return "unknown variable";
        case SolverStatus::VariableInUse: return "variable in use";
        case SolverStatus::DuplicateEditVariable: return "duplicate edit variable";
        case SolverStatus::UnknownEditVariable: return "unknown edit variable";
        case SolverStatus::BadPriority: return "bad priority";
        case SolverStatus::IterationLimit: return "iteration limit reached";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------------
// Tableau

namespace {

using Sym = uint32_t;
constexpr Sym kNoSym = 0;
constexpr Sym kObjective = ~0u;  // `basic` argument for the regular objective's rows
constexpr double kEps = 1e-8;         // coefficients and constants below this are zero
constexpr uint32_t kNoOwner = ~0u;
constexpr double kTieLevel = 0.0;     // the objective level that breaks ties: below every priority

inline bool nearZero(double v) { return std::fabs(v) < kEps; }

enum class Kind : uint8_t { Free, External, Slack, Error, Dummy, Artificial };

struct SymInfo {
    Kind kind = Kind::Free;
    uint32_t owner = kNoOwner;  // constraint slot for slacks, errors and dummies
};

struct Cell {
    Sym sym;
    double coef;
};

struct Row {
    double constant = 0.0;
    std::vector<Cell> cells;  // sorted by sym, no zero coefficients

    double coefficient(Sym s) const {
        auto it = std::lower_bound(cells.begin(), cells.end(), s, [](const Cell& c, Sym v) { return c.sym < v; });
        return (it != cells.end() && it->sym == s) ? it->coef : 0.0;
    }
    bool contains(Sym s) const { return coefficient(s) != 0.0; }
};

}  // namespace

struct Solver::Impl {
    struct Level {
        double priority;
        Row objective;
        uint32_t users = 0;
    };

    struct Record {
        uint32_t generation = 0;  // 0 while the slot is free
        bool live = false;
        ConstraintSpec spec;
        uint64_t tag = 0;
        Sym marker = kNoSym;
        Sym other = kNoSym;
        double markerSign = 0.0;  // coefficient of the marker in the original row
        double otherSign = 0.0;
    };

    struct VarInfo {
        std::string name;
        bool live = false;
        uint32_t uses = 0;  // installed constraints that mention it
        double reported = 0.0;
        bool everReported = false;
        ConstraintId edit;  // edit constraint, if any
    };

    std::vector<SymInfo> syms{SymInfo{}};
    std::vector<std::unique_ptr<Row>> rows = std::vector<std::unique_ptr<Row>>(1);
    std::vector<std::vector<Sym>> cols{{}};
    std::vector<uint32_t> colLimit{32};
    std::vector<uint32_t> staleCount{0};  // column entries of the symbol that may be stale
    std::vector<uint32_t> stamps{0};
    uint32_t stampPass = 0;
    std::vector<Sym> freeSyms;

    std::vector<Level> levels;  // highest priority first
    Row* artificial = nullptr;  // the phase-one objective while a constraint is being added

    std::vector<Record> records{Record{}};  // slot 0 unused
    std::vector<uint32_t> freeSlots;
    size_t liveConstraints = 0;
    uint32_t generationCounter = 0;

    std::vector<VarInfo> vars{VarInfo{}};  // indexed by symbol of kind External
    std::vector<Sym> infeasible;

    std::vector<Cell> scratch;
    std::vector<Sym> gained;
    // Bland's rule needs the smallest symbol whose reduced cost is lexicographically negative.
    // Scanning the objective for it after every change would cost its whole length; instead every
    // symbol whose objective coefficient changes is pushed here (a min-heap) and checked when it
    // reaches the top. Entries that no longer qualify are dropped there.
    std::vector<Sym> candidates;

    // ----- symbols ---------------------------------------------------------------------------

    Sym newSym(Kind kind, uint32_t owner) {
        Sym s;
        if (!freeSyms.empty()) {
            s = freeSyms.back();
            freeSyms.pop_back();
        } else {
            s = static_cast<Sym>(syms.size());
            syms.emplace_back();
            rows.emplace_back();
            cols.emplace_back();
            colLimit.push_back(32);
            staleCount.push_back(0);
            stamps.push_back(0);
        }
        syms[s] = SymInfo{kind, owner};
        return s;
    }

    void releaseSym(Sym s) {
        purgeSym(s);
        syms[s] = SymInfo{};
        freeSyms.push_back(s);
    }

    bool restricted(Sym s) const { return syms[s].kind != Kind::External; }
    bool pivotable(Sym s) const { return syms[s].kind == Kind::Slack || syms[s].kind == Kind::Error; }

    // ----- row arithmetic --------------------------------------------------------------------

    // Marks row `basic` as holding `s` in the column index (no-op for rows outside the tableau).
    void noteColumn(Sym s, Sym basic) {
        if (basic == kNoSym || basic == kObjective) return;
        auto& col = cols[s];
        col.push_back(basic);
        if (col.size() <= colLimit[s]) return;
        // Scanning pays only when a fair share of the column may be stale; otherwise the column
        // just grows (every entry then is live or counted, so its size stays within a small
        // multiple of the rows that hold s).
        if (4 * static_cast<size_t>(staleCount[s]) >= col.size())
            compactColumn(s);
        else
            colLimit[s] = static_cast<uint32_t>(2 * col.size() + 32);
    }

    // Every column entry of a row that leaves the tableau (or is about to be reinstalled under
    // another basic symbol) goes stale.
    void retireRow(const Row& row) {
        for (const Cell& c : row.cells) ++staleCount[c.sym];
    }

    // Drops stale and duplicate entries from a column (linear: duplicates are found by stamping
    // each basic symbol with the pass number). The next compaction waits until the column has
    // doubled, so that pushes stay amortised constant.
    void compactColumn(Sym s) {
        auto& col = cols[s];
        if (++stampPass == 0) {
            std::fill(stamps.begin(), stamps.end(), 0);
            stampPass = 1;
        }
        size_t write = 0;
        for (Sym b : col) {
            if (stamps[b] == stampPass || !rows[b] || !rows[b]->contains(s)) continue;
            stamps[b] = stampPass;
            col[write++] = b;
        }
        col.resize(write);
        colLimit[s] = static_cast<uint32_t>(2 * write + 32);
        staleCount[s] = 0;
    }

    void addCell(Row& row, Sym basic, Sym s, double coef) {
        auto it = std::lower_bound(row.cells.begin(), row.cells.end(), s, [](const Cell& c, Sym v) { return c.sym < v; });
        if (it != row.cells.end() && it->sym == s) {
            it->coef += coef;
            if (nearZero(it->coef)) {
                if (basic != kNoSym && basic != kObjective) ++staleCount[s];
                row.cells.erase(it);
            }
        } else if (!nearZero(coef)) {
            row.cells.insert(it, Cell{s, coef});
            noteColumn(s, basic);
        }
    }

    // row += k * other
    void addRow(Row& row, Sym basic, const Row& other, double k) {
        row.constant += k * other.constant;
        if (other.cells.empty()) return;
        scratch.clear();
        scratch.reserve(row.cells.size() + other.cells.size());
        auto a = row.cells.begin(), ae = row.cells.end();
        auto b = other.cells.begin(), be = other.cells.end();
        while (a != ae || b != be) {
            if (b == be || (a != ae && a->sym < b->sym)) {
                scratch.push_back(*a++);
            } else if (a == ae || b->sym < a->sym) {
                double c = k * b->coef;
                if (!nearZero(c)) {
                    scratch.push_back(Cell{b->sym, c});
                    if (basic != kNoSym) gained.push_back(b->sym);
                }
                ++b;
            } else {
                double c = a->coef + k * b->coef;
                if (!nearZero(c))
                    scratch.push_back(Cell{a->sym, c});
                else if (basic != kNoSym && basic != kObjective)
                    ++staleCount[a->sym];
                ++a;
                ++b;
            }
        }
        // Copied rather than swapped: the row's buffer stays sized to the row (a swap would hand
        // it scratch's capacity, up to both inputs' size) and scratch keeps its own for reuse.
        row.cells.assign(scratch.begin(), scratch.end());
        // Noted only now: a column compaction checks that the row really holds the symbol.
        if (basic == kObjective) {
            // Every coefficient it changed may have changed sign: see `candidates`.
            gained.clear();
            for (const Cell& c : other.cells) touch(c.sym);
            return;
        }
        for (Sym s : gained) noteColumn(s, basic);
        gained.clear();
    }

    // Replaces s in row by its expression `other`. Returns whether the row held s.
    bool substitute(Row& row, Sym basic, Sym s, const Row& other) {
        auto it = std::lower_bound(row.cells.begin(), row.cells.end(), s, [](const Cell& c, Sym v) { return c.sym < v; });
        if (it == row.cells.end() || it->sym != s) return false;
        double k = it->coef;
        row.cells.erase(it);
        addRow(row, basic, other, k);
        return true;
    }

    // Replaces s everywhere (rows, objectives) by `other`, which is s's new row.
    void substituteEverywhere(Sym s, const Row& other) {
        // Duplicates are harmless here: a row substituted once no longer holds s.
        std::vector<Sym> col;
        col.swap(cols[s]);
        colLimit[s] = 32;
        staleCount[s] = 0;
        for (Sym b : col) {
            Row* row = rows[b].get();
            if (!row || b == s) continue;
            if (substitute(*row, b, s, other) && restricted(b) && row->constant < -kEps) infeasible.push_back(b);
        }
        for (Level& level : levels) substitute(level.objective, kObjective, s, other);
        if (artificial) substitute(*artificial, kNoSym, s, other);
    }

    void installRow(Sym basic, std::unique_ptr<Row> row) {
        rows[basic] = std::move(row);  // first: a column compaction checks the row
        for (const Cell& c : rows[basic]->cells) noteColumn(c.sym, basic);
    }

    // Rewrites `0 = row` (row not in the tableau) as `subject = ...`.
    static void solveFor(Row& row, Sym subject) {
        auto it = std::lower_bound(row.cells.begin(), row.cells.end(), subject,
                                   [](const Cell& c, Sym v) { return c.sym < v; });
        double k = -1.0 / it->coef;
        row.cells.erase(it);
        row.constant *= k;
        for (Cell& c : row.cells) c.coef *= k;
    }

    // Makes `entering` basic in place of `leaving`.
    void pivot(Sym entering, Sym leaving) {
        std::unique_ptr<Row> row = std::move(rows[leaving]);
        retireRow(*row);
        // leaving = c + ... + a*entering  =>  0 = c + ... + a*entering - leaving
        addCell(*row, kNoSym, leaving, -1.0);
        solveFor(*row, entering);
        substituteEverywhere(entering, *row);
        installRow(entering, std::move(row));
    }

    // ----- objective -------------------------------------------------------------------------

    Level& levelFor(double priority) {
        auto it = std::find_if(levels.begin(), levels.end(), [&](const Level& l) { return l.priority <= priority; });
        if (it != levels.end() && it->priority == priority) return *it;
        return *levels.insert(it, Level{priority, Row{}, 0});
    }

    Level* findLevel(double priority) {
        for (Level& l : levels)
            if (l.priority == priority) return &l;
        return nullptr;
    }

    // objective += k * s, with s substituted when basic.
    void addToObjective(Row& objective, Sym s, double k) {
        if (const Row* r = rows[s].get())
            addRow(objective, kObjective, *r, k);
        else {
            addCell(objective, kObjective, s, k);
            touch(s);
        }
    }

    // ----- optimisation ----------------------------------------------------------------------

    size_t iterationCap() const { return 50000 + 50 * rows.size(); }

    bool lexNegative(Sym s) const {
        for (const Level& l : levels) {
            double c = l.objective.coefficient(s);
            if (c < -kEps) return true;
            if (c > kEps) return false;
        }
        return false;
    }

    void touch(Sym s) {
        if (!pivotable(s) || rows[s] || !lexNegative(s)) return;
        candidates.push_back(s);
        std::push_heap(candidates.begin(), candidates.end(), std::greater<Sym>());
    }

    // All symbols of the objective, after a change that is not a row operation (a level gone).
    void touchAll() {
        for (const Level& l : levels)
            for (const Cell& c : l.objective.cells) touch(c.sym);
    }

    Sym regularEntering() {
        while (!candidates.empty()) {
            Sym s = candidates.front();
            if (pivotable(s) && !rows[s] && lexNegative(s)) return s;
            std::pop_heap(candidates.begin(), candidates.end(), std::greater<Sym>());
            candidates.pop_back();
        }
        return kNoSym;
    }

    // Primal simplex over the given objective rows (highest first). Bland's rule.
    SolverStatus optimize(const std::vector<Row*>& objs, bool regular = false) {
        for (size_t iteration = 0;; ++iteration) {
            if (iteration > iterationCap()) return SolverStatus::IterationLimit;
            Sym entering = regular ? regularEntering() : kNoSym;
            for (size_t l = 0; !regular && l < objs.size(); ++l) {
                for (const Cell& c : objs[l]->cells) {
                    if (entering != kNoSym && c.sym >= entering) break;
                    if (c.coef >= -kEps || !pivotable(c.sym)) continue;
                    bool higherZero = true;
                    for (size_t h = 0; h < l && higherZero; ++h) higherZero = nearZero(objs[h]->coefficient(c.sym));
                    if (higherZero) {
                        entering = c.sym;
                        break;
                    }
                }
            }
            if (entering == kNoSym) return SolverStatus::Ok;

            Sym leaving = kNoSym;
            double best = std::numeric_limits<double>::infinity();
            for (Sym b : cols[entering]) {  // stale entries read 0; duplicates do not matter
                if (!restricted(b) || !rows[b]) continue;
                double a = rows[b]->coefficient(entering);
                if (a >= -kEps) continue;
                double ratio = rows[b]->constant / -a;
                if (ratio < best - kEps || (ratio <= best + kEps && b < leaving)) {
                    if (ratio < best) best = ratio;
                    leaving = b;
                }
            }
            if (leaving == kNoSym) return SolverStatus::IterationLimit;  // unbounded: cannot happen
            pivot(entering, leaving);
        }
    }

    std::vector<Row*> regularObjectives() {
        std::vector<Row*> objs;
        objs.reserve(levels.size());
        for (Level& l : levels) objs.push_back(&l.objective);
        return objs;
    }

    SolverStatus optimizeRegular() { return optimize(regularObjectives(), true); }

    // Dual simplex: restores feasibility after constants changed, keeping optimality. On
    // failure `failedRow` is the basic symbol of a row that cannot be made non-negative.
    SolverStatus dualOptimize(Sym* failedRow) {
        std::vector<Row*> objs = regularObjectives();
        for (size_t iteration = 0;; ++iteration) {
            if (iteration > iterationCap()) return SolverStatus::IterationLimit;
            Sym leaving = kNoSym;
            size_t write = 0;
            for (Sym b : infeasible) {
                if (!rows[b] || rows[b]->constant >= -kEps) continue;
                infeasible[write++] = b;
                if (leaving == kNoSym || b < leaving) leaving = b;
            }
            infeasible.resize(write);
            if (leaving == kNoSym) return SolverStatus::Ok;

            const Row& row = *rows[leaving];
            Sym entering = kNoSym;
            double enteringCoef = 0.0;
            for (const Cell& c : row.cells) {
                if (c.coef <= kEps || !pivotable(c.sym)) continue;
                if (entering == kNoSym || ratioLess(objs, c.sym, c.coef, entering, enteringCoef)) {
                    entering = c.sym;
                    enteringCoef = c.coef;
                }
            }
            if (entering == kNoSym) {
                if (failedRow) *failedRow = leaving;
                return SolverStatus::Unsatisfiable;  // the list stays: the caller repairs
            }
            pivot(entering, leaving);
        }
    }

    // Lexicographic comparison of reduced cost / coefficient (ties keep the smaller symbol,
    // which is the current one since cells are scanned in order).
    static bool ratioLess(const std::vector<Row*>& objs, Sym s, double a, Sym t, double b) {
        for (const Row* o : objs) {
            double rs = o->coefficient(s) / a;
            double rt = o->coefficient(t) / b;
            if (rs < rt - kEps) return true;
            if (rs > rt + kEps) return false;
        }
        return false;
    }

    // ----- constraints -----------------------------------------------------------------------

    Record* record(ConstraintId id) {
        if (id.slot == 0 || id.slot >= records.size()) return nullptr;
        Record& r = records[id.slot];
        return (r.live && r.generation == id.generation) ? &r : nullptr;
    }
    const Record* record(ConstraintId id) const { return const_cast<Impl*>(this)->record(id); }

    bool isVariable(Variable v) const {
        return v.id != 0 && v.id < syms.size() && syms[v.id].kind == Kind::External && vars[v.id].live;
    }

    static bool isRequired(double priority) { return priority >= kPriorityRequired; }

    // Builds the tableau row of a constraint, creating its marker symbols and objective terms.
    std::unique_ptr<Row> createRow(Record& rec, uint32_t slot) {
        auto row = std::make_unique<Row>();
        const ConstraintSpec& spec = rec.spec;
        row->constant = spec.expression.constant;
        for (const Term& t : spec.expression.terms) {
            Sym s = t.variable.id;
            if (nearZero(t.coefficient)) continue;
            if (const Row* basic = rows[s].get())
                addRow(*row, kNoSym, *basic, t.coefficient);
            else
                addCell(*row, kNoSym, s, t.coefficient);
        }
        bool required = isRequired(spec.priority);
        if (spec.relation != Relation::Equal) {
            double sign = spec.relation == Relation::GreaterThanOrEqual ? -1.0 : 1.0;
            rec.marker = newSym(Kind::Slack, slot);
            rec.markerSign = sign;
            addCell(*row, kNoSym, rec.marker, sign);
            if (!required) {
                rec.other = newSym(Kind::Error, slot);
                rec.otherSign = -sign;
                addCell(*row, kNoSym, rec.other, -sign);
                Level& level = levelFor(spec.priority);
                ++level.users;
                addToObjective(level.objective, rec.other, 1.0);
                if (spec.tieWeight > 0.0) {
                    Level& tie = levelFor(kTieLevel);
                    ++tie.users;
                    addToObjective(tie.objective, rec.other, spec.tieWeight);
                }
            }
        } else if (required) {
            rec.marker = newSym(Kind::Dummy, slot);
            rec.markerSign = 1.0;
            addCell(*row, kNoSym, rec.marker, 1.0);
        } else {
            rec.marker = newSym(Kind::Error, slot);
            rec.other = newSym(Kind::Error, slot);
            rec.markerSign = -1.0;
            rec.otherSign = 1.0;
            addCell(*row, kNoSym, rec.marker, -1.0);
            addCell(*row, kNoSym, rec.other, 1.0);
            Level& level = levelFor(spec.priority);
            ++level.users;
            addToObjective(level.objective, rec.marker, 1.0);
            addToObjective(level.objective, rec.other, 1.0);
            if (spec.tieWeight > 0.0) {
                Level& tie = levelFor(kTieLevel);
                ++tie.users;
                addToObjective(tie.objective, rec.marker, spec.tieWeight);
                addToObjective(tie.objective, rec.other, spec.tieWeight);
            }
        }
        if (row->constant < 0.0) {
            row->constant = -row->constant;
            for (Cell& c : row->cells) c.coef = -c.coef;
        }
        return row;
    }

    Sym chooseSubject(const Row& row, const Record& rec) const {
        for (const Cell& c : row.cells)
            if (syms[c.sym].kind == Kind::External) return c.sym;
        if (pivotable(rec.marker) && row.coefficient(rec.marker) < 0.0) return rec.marker;
        if (rec.other != kNoSym && row.coefficient(rec.other) < 0.0) return rec.other;
        return kNoSym;
    }

    bool allDummies(const Row& row) const {
        for (const Cell& c : row.cells)
            if (syms[c.sym].kind != Kind::Dummy) return false;
        return true;
    }

    // The required constraints whose symbols appear in a row, for conflict reports.
    void collectConflicts(const Row& row, Sym basic, uint32_t exclude, std::vector<ConstraintId>& out) const {
        auto add = [&](Sym s) {
            uint32_t owner = syms[s].owner;
            if (owner == kNoOwner || owner == exclude) return;
            const Record& r = records[owner];
            if (!r.live || !isRequired(r.spec.priority)) return;
            ConstraintId id{owner, r.generation};
            if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
        };
        if (basic != kNoSym) add(basic);
        for (const Cell& c : row.cells) add(c.sym);
    }

    // Adds a row without a usable subject through a phase-one artificial variable. Returns
    // false when the row cannot be satisfied; conflicts are filled in then.
    bool addWithArtificial(std::unique_ptr<Row> row, uint32_t slot, std::vector<ConstraintId>& conflicts,
                           SolverStatus& status) {
        Sym art = newSym(Kind::Artificial, kNoOwner);
        Row objective = *row;
        installRow(art, std::move(row));
        artificial = &objective;
        std::vector<Row*> objs{&objective};
        status = optimize(objs);
        bool success = status == SolverStatus::Ok && nearZero(objective.constant);
        artificial = nullptr;

        if (rows[art]) {
            std::unique_ptr<Row> artRow = std::move(rows[art]);
            if (!success || artRow->cells.empty()) retireRow(*artRow);
            if (!success) {
                collectConflicts(*artRow, kNoSym, slot, conflicts);
            } else if (!artRow->cells.empty()) {
                Sym entering = kNoSym;
                for (const Cell& c : artRow->cells)
                    if (pivotable(c.sym)) {
                        entering = c.sym;
                        break;
                    }
                if (entering == kNoSym) {
                    const Record& rec = records[slot];
                    entering = artRow->contains(rec.marker) ? rec.marker : artRow->cells.front().sym;
                }
                rows[art] = std::move(artRow);
                pivot(entering, art);
            }
        }
        releaseSym(art);  // removes its column from every row and objective
        return success;
    }

    // Removes every trace of s from rows and objectives (after it is known to be meaningless).
    void purgeSym(Sym s) {
        if (rows[s]) {
            retireRow(*rows[s]);
            rows[s].reset();
        }
        std::vector<Sym> col;
        col.swap(cols[s]);
        colLimit[s] = 32;
        staleCount[s] = 0;
        for (Sym b : col) {
            if (!rows[b]) continue;
            auto& cells = rows[b]->cells;
            auto it = std::lower_bound(cells.begin(), cells.end(), s, [](const Cell& c, Sym v) { return c.sym < v; });
            if (it != cells.end() && it->sym == s) cells.erase(it);
        }
        for (Level& l : levels) {
            auto& cells = l.objective.cells;
            auto it = std::lower_bound(cells.begin(), cells.end(), s, [](const Cell& c, Sym v) { return c.sym < v; });
            if (it != cells.end() && it->sym == s) cells.erase(it);
        }
    }

    uint32_t allocSlot() {
        uint32_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else {
            slot = static_cast<uint32_t>(records.size());
            records.emplace_back();
        }
        return slot;
    }

    void freeSlot(uint32_t slot) {
        records[slot] = Record{};
        freeSlots.push_back(slot);
    }

    // Installs the constraint in `slot` (spec, tag set). On failure the slot's symbols are gone.
    SolverStatus install(uint32_t slot, SolverResult* result) {
        Record& rec = records[slot];
        std::unique_ptr<Row> row = createRow(rec, slot);
        Sym subject = chooseSubject(*row, rec);
        SolverStatus status = SolverStatus::Ok;
        std::vector<ConstraintId> conflicts;
        bool ok = true;
        if (subject == kNoSym && allDummies(*row)) {
            if (nearZero(row->constant)) {
                subject = rec.marker;  // redundant with the other required equalities
            } else {
                collectConflicts(*row, kNoSym, slot, conflicts);
                ok = false;
                status = SolverStatus::Unsatisfiable;
            }
        }
        if (ok && subject != kNoSym) {
            solveFor(*row, subject);
            substituteEverywhere(subject, *row);
            installRow(subject, std::move(row));
        } else if (ok) {
            ok = addWithArtificial(std::move(row), slot, conflicts, status);
            if (!ok && status == SolverStatus::Ok) status = SolverStatus::Unsatisfiable;
        }
        if (!ok) {
            // Nothing of the constraint is left in the tableau but its symbols' columns.
            if (rec.marker != kNoSym) releaseSym(rec.marker);
            if (rec.other != kNoSym) releaseSym(rec.other);
            rec.marker = rec.other = kNoSym;
            if (result) {
                result->status = status;
                result->conflicts = std::move(conflicts);
            }
            optimizeRegular();
            return status;
        }
        rec.live = true;
        for (const Term& t : rec.spec.expression.terms) ++vars[t.variable.id].uses;
        ++liveConstraints;
        SolverStatus s = optimizeRegular();
        if (result) result->status = s;
        return s;
    }

    // The objective terms of an optional constraint's errors (k = +1 to add, -1 to remove).
    void errorEffects(const Record& rec, double k) {
        auto effects = [&](Level* level, double weight) {
            if (!level) return;
            if (syms[rec.marker].kind == Kind::Error) addToObjective(level->objective, rec.marker, k * weight);
            if (rec.other != kNoSym) addToObjective(level->objective, rec.other, k * weight);
        };
        effects(findLevel(rec.spec.priority), 1.0);
        if (rec.spec.tieWeight > 0.0) effects(findLevel(kTieLevel), rec.spec.tieWeight);
    }

    void dropLevelUser(double priority) {
        for (auto it = levels.begin(); it != levels.end(); ++it) {
            if (it->priority != priority) continue;
            if (--it->users == 0) {
                levels.erase(it);
                touchAll();
            }
            return;
        }
    }

    // Takes the constraint out of the tableau (its slot stays allocated).
    void uninstall(uint32_t slot) {
        Record& rec = records[slot];
        bool required = isRequired(rec.spec.priority);
        if (!required) errorEffects(rec, -1.0);
        Sym m = rec.marker;
        if (!rows[m]) {
            Sym leaving = markerLeavingRow(m);
            if (leaving == kNoSym && rec.other != kNoSym && rows[rec.other]) {
                m = rec.other;  // the row that holds the constraint is the other error's
            } else if (leaving != kNoSym) {
                pivot(m, leaving);
            }
        }
        if (rows[m]) retireRow(*rows[m]);
        rows[m].reset();
        releaseSym(rec.marker);
        if (rec.other != kNoSym) releaseSym(rec.other);
        if (!required) dropLevelUser(rec.spec.priority);
        if (!required && rec.spec.tieWeight > 0.0) dropLevelUser(kTieLevel);
        for (const Term& t : rec.spec.expression.terms) --vars[t.variable.id].uses;
        rec.marker = rec.other = kNoSym;
        rec.live = false;
        --liveConstraints;
    }

    // The row through which a parametric marker enters the basis before its row is dropped,
    // chosen so that the other rows stay feasible.
    Sym markerLeavingRow(Sym m) {
        compactColumn(m);
        Sym first = kNoSym, second = kNoSym, third = kNoSym;
        double r1 = std::numeric_limits<double>::infinity(), r2 = r1;
        for (Sym b : cols[m]) {
            const Row& row = *rows[b];
            double a = row.coefficient(m);
            if (!restricted(b)) {
                if (third == kNoSym || b < third) third = b;
            } else if (a < 0.0) {
                double r = -row.constant / a;
                if (r < r1 || (r == r1 && b < first)) r1 = r, first = b;
            } else {
                double r = row.constant / a;
                if (r < r2 || (r == r2 && b < second)) r2 = r, second = b;
            }
        }
        return first != kNoSym ? first : second != kNoSym ? second : third;
    }

    // Shifts a constraint's constant by delta in the tableau (see setConstant). Returns false,
    // changing nothing, when the shift would contradict a redundant required equality: the
    // constraint's own (its dummy marker is basic) or another one, whose dummy is basic in a row
    // that holds this constraint's marker (the dummy must stay 0). `contradicted` gets the basic
    // symbol of that row.
    bool shiftConstant(const Record& rec, double delta, Sym* contradicted = nullptr) {
        auto bump = [&](Sym b, double d) {
            Row& row = *rows[b];
            row.constant += d;
            if (restricted(b) && row.constant < -kEps) infeasible.push_back(b);
        };
        // The row `0 = c + delta + ... + mu*m` is the old row read at m + delta/mu: the new
        // system is the old one with m replaced by (m + delta/mu), and the tableau follows by the
        // same substitution. Either error of an optional constraint can play the part of m.
        if (rows[rec.marker]) {
            if (syms[rec.marker].kind == Kind::Dummy) {
                if (contradicted) *contradicted = rec.marker;
                return nearZero(delta);
            }
            bump(rec.marker, -delta / rec.markerSign);
            return true;
        }
        if (rec.other != kNoSym && rows[rec.other]) {
            bump(rec.other, -delta / rec.otherSign);
            return true;
        }
        double d = delta / rec.markerSign;
        compactColumn(rec.marker);
        for (Sym b : cols[rec.marker])
            if (syms[b].kind == Kind::Dummy && !nearZero(rows[b]->coefficient(rec.marker) * d)) {
                if (contradicted) *contradicted = b;
                return false;
            }
        for (Sym b : cols[rec.marker]) bump(b, rows[b]->coefficient(rec.marker) * d);
        for (Level& l : levels) l.objective.constant += l.objective.coefficient(rec.marker) * d;
        return true;
    }

    void collectInfeasibleRows() {
        for (Sym b = 1; b < rows.size(); ++b)
            if (rows[b] && restricted(b) && rows[b]->constant < -kEps) infeasible.push_back(b);
    }

    double valueOf(Sym s) const {
        const Row* r = rows[s].get();
        if (!r) return 0.0;
        double v = r->constant;
        return v;
    }
};

// ---------------------------------------------------------------------------------------------
// Public face

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;

Variable Solver::createVariable(std::string_view name) {
    Sym s = impl_->newSym(Kind::External, kNoOwner);
    if (impl_->vars.size() <= s) impl_->vars.resize(s + 1);
    auto& info = impl_->vars[s];
    info = Impl::VarInfo{};
    info.name = std::string(name);
    info.live = true;
    return Variable{s};
}

SolverStatus Solver::releaseVariable(Variable v) {
    if (!impl_->isVariable(v)) return SolverStatus::UnknownVariable;
    if (impl_->vars[v.id].edit.valid()) removeEditVariable(v);
    if (impl_->vars[v.id].uses != 0) return SolverStatus::VariableInUse;
    impl_->vars[v.id] = Impl::VarInfo{};
    impl_->releaseSym(v.id);
    return SolverStatus::Ok;
}

bool Solver::hasVariable(Variable v) const { return impl_->isVariable(v); }

std::string Solver::name(Variable v) const {
    if (!impl_->isVariable(v)) return {};
    const auto& n = impl_->vars[v.id].name;
    return n.empty() ? "v" + std::to_string(v.id) : n;
}

double Solver::value(Variable v) const {
    if (!impl_->isVariable(v)) return 0.0;
    return impl_->valueOf(v.id);
}

ConstraintId Solver::addConstraint(const ConstraintSpec& spec, SolverResult* result, uint64_t tag) {
    if (result) *result = SolverResult{};
    auto fail = [&](SolverStatus s) {
        if (result) result->status = s;
        return ConstraintId{};
    };
    if (!(spec.priority >= 1.0 && spec.priority <= kPriorityRequired)) return fail(SolverStatus::BadPriority);
    if (!(spec.tieWeight >= 0.0 && std::isfinite(spec.tieWeight))) return fail(SolverStatus::BadPriority);
    for (const Term& t : spec.expression.terms)
        if (!impl_->isVariable(t.variable)) return fail(SolverStatus::UnknownVariable);
    if (!std::isfinite(spec.expression.constant)) return fail(SolverStatus::Unsatisfiable);

    uint32_t slot = impl_->allocSlot();
    auto& rec = impl_->records[slot];
    rec.generation = ++impl_->generationCounter;
    if (rec.generation == 0) rec.generation = ++impl_->generationCounter;
    rec.spec = spec;
    rec.tag = tag;
    SolverStatus status = impl_->install(slot, result);
    if (!impl_->records[slot].live) {
        impl_->freeSlot(slot);
        if (result) result->status = status == SolverStatus::Ok ? SolverStatus::Unsatisfiable : status;
        return ConstraintId{};
    }
    return ConstraintId{slot, impl_->records[slot].generation};
}

SolverStatus Solver::removeConstraint(ConstraintId id) {
    Impl::Record* rec = impl_->record(id);
    if (!rec) return SolverStatus::UnknownConstraint;
    impl_->uninstall(id.slot);
    impl_->freeSlot(id.slot);
    return impl_->optimizeRegular();
}

bool Solver::hasConstraint(ConstraintId id) const { return impl_->record(id) != nullptr; }

uint64_t Solver::tag(ConstraintId id) const {
    const Impl::Record* rec = impl_->record(id);
    return rec ? rec->tag : 0;
}

const ConstraintSpec* Solver::spec(ConstraintId id) const {
    const Impl::Record* rec = impl_->record(id);
    return rec ? &rec->spec : nullptr;
}

SolverStatus Solver::setConstant(ConstraintId id, double constant, SolverResult* result) {
    if (result) *result = SolverResult{};
    Impl::Record* rec = impl_->record(id);
    if (!rec) return SolverStatus::UnknownConstraint;
    double old = rec->spec.expression.constant;
    double delta = constant - old;
    if (delta == 0.0) return SolverStatus::Ok;
    auto report = [&](SolverStatus s, std::vector<ConstraintId> conflicts) {
        if (result) {
            result->status = s;
            result->conflicts = std::move(conflicts);
        }
        return s;
    };
    if (!std::isfinite(constant)) return report(SolverStatus::Unsatisfiable, {});
    Sym contradicted = kNoSym;
    if (!impl_->shiftConstant(*rec, delta, &contradicted)) {
        std::vector<ConstraintId> conflicts;
        if (contradicted != kNoSym && impl_->rows[contradicted])
            impl_->collectConflicts(*impl_->rows[contradicted], contradicted == rec->marker ? kNoSym : contradicted, id.slot,
                                    conflicts);
        return report(SolverStatus::Unsatisfiable, std::move(conflicts));
    }
    rec->spec.expression.constant = constant;
    Sym failed = kNoSym;
    SolverStatus s = impl_->dualOptimize(&failed);
    if (s == SolverStatus::Ok) return SolverStatus::Ok;
    std::vector<ConstraintId> conflicts;
    if (failed != kNoSym && impl_->rows[failed]) impl_->collectConflicts(*impl_->rows[failed], failed, id.slot, conflicts);
    // Put the previous constant back; the original system is feasible, so this succeeds.
    impl_->shiftConstant(*rec, -delta);
    rec->spec.expression.constant = old;
    impl_->collectInfeasibleRows();
    impl_->dualOptimize(nullptr);
    impl_->optimizeRegular();
    return report(s, std::move(conflicts));
}

SolverStatus Solver::setPriority(ConstraintId id, double priority, SolverResult* result) {
    if (result) *result = SolverResult{};
    Impl::Record* rec = impl_->record(id);
    if (!rec) return SolverStatus::UnknownConstraint;
    if (!(priority >= 1.0 && priority <= kPriorityRequired)) {
        if (result) result->status = SolverStatus::BadPriority;
        return SolverStatus::BadPriority;
    }
    double old = rec->spec.priority;
    if (old == priority) return SolverStatus::Ok;
    if (!Impl::isRequired(old) && !Impl::isRequired(priority)) {
        // Move the error terms from one objective level to the other.
        impl_->errorEffects(*rec, -1.0);
        impl_->dropLevelUser(old);
        rec->spec.priority = priority;
        ++impl_->levelFor(priority).users;
        impl_->errorEffects(*rec, 1.0);
        SolverStatus s = impl_->optimizeRegular();
        if (result) result->status = s;
        return s;
    }
    // Between required and optional the row's shape changes: reinstall in the same slot.
    impl_->uninstall(id.slot);
    rec->spec.priority = priority;
    SolverStatus s = impl_->install(id.slot, result);
    if (!rec->live) {
        rec->spec.priority = old;
        impl_->install(id.slot, nullptr);
    }
    return s;
}

SolverStatus Solver::addEditVariable(Variable v, double priority) {
    if (!impl_->isVariable(v)) return SolverStatus::UnknownVariable;
    if (impl_->vars[v.id].edit.valid()) return SolverStatus::DuplicateEditVariable;
    if (!(priority >= 1.0 && priority < kPriorityRequired)) return SolverStatus::BadPriority;
    ConstraintSpec spec = (Expression(v) == value(v)) | priority;
    SolverResult r;
    ConstraintId id = addConstraint(spec, &r);
    if (!id.valid()) return r.status;
    impl_->vars[v.id].edit = id;
    return SolverStatus::Ok;
}

SolverStatus Solver::removeEditVariable(Variable v) {
    if (!impl_->isVariable(v)) return SolverStatus::UnknownVariable;
    ConstraintId id = impl_->vars[v.id].edit;
    if (!id.valid()) return SolverStatus::UnknownEditVariable;
    impl_->vars[v.id].edit = ConstraintId{};
    return removeConstraint(id);
}

bool Solver::hasEditVariable(Variable v) const { return impl_->isVariable(v) && impl_->vars[v.id].edit.valid(); }

SolverStatus Solver::suggestValue(Variable v, double value) {
    if (!impl_->isVariable(v)) return SolverStatus::UnknownVariable;
    ConstraintId id = impl_->vars[v.id].edit;
    if (!id.valid()) return SolverStatus::UnknownEditVariable;
    // The edit constraint reads `v - value == 0`.
    return setConstant(id, -value);
}

void Solver::updateVariables(const std::function<void(Variable, double)>& changed) {
    for (Sym s = 1; s < impl_->vars.size(); ++s) {
        auto& info = impl_->vars[s];
        if (!info.live) continue;
        double v = impl_->valueOf(s);
        if (info.everReported && v == info.reported) continue;
        info.everReported = true;
        info.reported = v;
        if (changed) changed(Variable{s}, v);
    }
}

void Solver::reset() {
    for (uint32_t slot = 1; slot < impl_->records.size(); ++slot) {
        auto& rec = impl_->records[slot];
        if (!rec.live) continue;
        impl_->uninstall(slot);
        impl_->freeSlot(slot);
    }
    for (auto& v : impl_->vars) v.edit = ConstraintId{};
    impl_->levels.clear();
    impl_->candidates.clear();
    impl_->infeasible.clear();
}

size_t Solver::constraintCount() const { return impl_->liveConstraints; }

size_t Solver::rowCount() const {
    size_t n = 0;
    for (const auto& r : impl_->rows) n += r ? 1 : 0;
    return n;
}

std::string Solver::verify() const {
    const Impl& t = *impl_;
    std::ostringstream why;
    auto checkRow = [&](const Row& row, Sym basic, const char* what) {
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const Cell& c = row.cells[i];
            if (i > 0 && row.cells[i - 1].sym >= c.sym) why << what << " " << basic << ": cells out of order\n";
            if (nearZero(c.coef)) why << what << " " << basic << ": zero coefficient\n";
            if (t.rows[c.sym]) why << what << " " << basic << ": basic symbol " << c.sym << " used as parameter\n";
            if (t.syms[c.sym].kind == Kind::Free) why << what << " " << basic << ": freed symbol " << c.sym << "\n";
            if (basic != kNoSym && std::find(t.cols[c.sym].begin(), t.cols[c.sym].end(), basic) == t.cols[c.sym].end())
                why << what << " " << basic << ": missing from column of " << c.sym << "\n";
        }
    };
    for (Sym b = 1; b < t.rows.size(); ++b) {
        if (!t.rows[b]) continue;
        checkRow(*t.rows[b], b, "row");
        if (t.restricted(b) && t.rows[b]->constant < -kEps) why << "row " << b << ": infeasible\n";
    }
    for (const auto& level : t.levels) checkRow(level.objective, kNoSym, "objective");
    return why.str();
}

std::string Solver::dump() const {
    std::ostringstream out;
    auto symName = [&](Sym s) {
        static const char* kinds[] = {"?", "v", "s", "e", "d", "a"};
        std::string n = kinds[static_cast<int>(impl_->syms[s].kind)] + std::to_string(s);
        if (impl_->syms[s].kind == Kind::External && !impl_->vars[s].name.empty()) n = impl_->vars[s].name;
        return n;
    };
    auto rowText = [&](const Row& r) {
        std::ostringstream o;
        o << r.constant;
        for (const Cell& c : r.cells) o << (c.coef < 0 ? " - " : " + ") << std::fabs(c.coef) << "*" << symName(c.sym);
        return o.str();
    };
    for (const auto& level : impl_->levels) out << "objective@" << level.priority << ": " << rowText(level.objective) << "\n";
    for (Sym s = 1; s < impl_->rows.size(); ++s)
        if (impl_->rows[s]) out << symName(s) << " = " << rowText(*impl_->rows[s]) << "\n";
    return out.str();
}

}  // namespace layout
