// SubjectWeights: the window "科目权重（只用于统计工作量）". One decimal weight per
// saved subject, stored as kemuqz = weight × 10 (rounded down); an empty kemuqz
// counts as weight 1. The workload statistics read it; nothing else does.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace karvela::store {
class Database;
}

namespace karvela::model {

struct SubjectWeight {
    int kemuid = 0;
    std::string name;
    std::string weight;  // as shown and typed: "1", "1.5"
};

class SubjectWeights {
public:
    // The saved subjects in id order with their weights. Throws store::DatabaseError.
    static std::vector<SubjectWeight> load(store::Database& db);

    // Weight text to tenths, rounded down; -1 when it is not a plain decimal number.
    static int toTenths(const std::string& weight);

    // Checks every weight first: a non-numeric one is refused with
    // "请将“权重”请录为数值（subject）" (a warning) and nothing is stored. Then stores
    // all of them in one transaction; a failure is refused as an error.
    static Status store(store::Database& db, const std::vector<SubjectWeight>& weights);
};

}  // namespace karvela::model
