// Helpers for the engine tests: a school written with SchoolBuilder (or a
// generated sample), its model loaded through the real loader chain and its
// problem assembled from the real data file; and small tools to write lessons
// into a placement state by hand.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/problem.h"
#include "model/school_loader.h"
#include "model/school_model.h"
#include "store/data_file.h"
#include "store/database.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::test {

// An open data file with its loaded model.
struct LoadedSchool {
    std::unique_ptr<store::Database> db;
    model::SchoolModel model;

    engine::Problem problem(const std::vector<int>& classes = {}) {
        auto p = engine::assembleProblem(*db, model, classes);
        if (!p) throw std::runtime_error(p.message());
        return std::move(*p);
    }
    void reload() { model::actLoadTeaDataExecute(*db, model); }
};

// Opens a closed, signed data file for the engine (as a session would).
inline LoadedSchool openSchool(const std::string& path) {
    LoadedSchool s;
    if (Status st = store::uncrypMDB(path); !st) throw std::runtime_error(st.message());
    auto db = store::Database::open(path);
    if (!db) throw std::runtime_error(db.message());
    s.db = std::move(*db);
    s.reload();
    return s;
}

// Loads the model straight from a builder's open connection.
inline model::SchoolModel loadModel(SchoolBuilder& b) {
    model::SchoolModel m;
    model::actLoadTeaDataExecute(b.db(), m);
    return m;
}

inline engine::Problem problemOf(SchoolBuilder& b, const model::SchoolModel& m, const std::vector<int>& classes = {}) {
    auto p = engine::assembleProblem(b.db(), m, classes);
    if (!p) throw std::runtime_error(p.message());
    return std::move(*p);
}

// The assignment of (class, teacher, subject); fails the test when there is none.
inline int assignmentOf(const engine::Problem& p, int b, int t, int k) {
    const int r = p.BTKtoRenkeid(b, t, k);
    EXPECT_GE(r, 0) << "no assignment for class " << b << ", teacher " << t << ", subject " << k;
    return r;
}

// Writes lessons into a state: a full lesson, or a half in the first or second position.
inline void putFull(const engine::Problem& p, engine::PlacementState& s, int r, int J) {
    const int c = p.cellOf(p.RenkeBan[r], J);
    s.rAtCell[c] = r;
    s.r2AtCell[c] = engine::kEmpty;
}
inline void putHalf(const engine::Problem& p, engine::PlacementState& s, int r, int J, int position) {
    const int c = p.cellOf(p.RenkeBan[r], J);
    if (position == 1)
        engine::putFirstHalf(s.rAtCell.data(), s.r2AtCell.data(), c, r);
    else
        engine::putSecondHalf(s.rAtCell.data(), s.r2AtCell.data(), c, r);
}

// Every lesson of the state as (class, slot, assignment, position 0 full / 1 / 2).
struct PlacedLesson {
    int b, J, r, position;
    bool operator==(const PlacedLesson&) const = default;
};
inline std::vector<PlacedLesson> lessonsOf(const engine::Problem& p, const engine::PlacementState& s) {
    std::vector<PlacedLesson> out;
    for (int c = 1; c <= p.NCells; ++c) {
        const int b = p.classOfCell(c), J = p.CellToJ[c];
        if (s.rAtCell[c] >= 0) out.push_back({b, J, s.rAtCell[c], s.r2AtCell[c] == engine::kEmpty ? 0 : 1});
        if (s.r2AtCell[c] >= 0) out.push_back({b, J, s.r2AtCell[c], 2});
    }
    return out;
}

// The stored timetable as sorted text rows, for comparing files.
inline std::vector<std::string> storedRows(store::Database& db, const std::string& where = "") {
    std::vector<std::string> rows;
    auto st = db.prepare("SELECT theday, thejie, theban, thetea, theke, ifnull(ishalf, 0) FROM kechenbd " + where +
                         " ORDER BY theban, theday, thejie, ifnull(ishalf, 0)");
    while (st.next()) {
        std::string row;
        for (int i = 0; i < 6; ++i) row += std::to_string(st.integer(i)) + (i < 5 ? "," : "");
        rows.push_back(row);
    }
    return rows;
}

}  // namespace karvela::test
