// PlanStore: invigilation plans in the data file (JianKao_List and the seven
// tables hanging off it by cascading keys): the list, loading and saving one
// plan (LoadJianKaoData, SaveJianKaoDate), rename, clone and delete.
//
// Every write is one transaction: a save replaces the plan's rows under its id
// (delete through the cascade, then write) and a failure leaves the old plan
// whole. Values read from a file are bounded: needs above 3 are 3, rooms,
// grades, subjects and teachers outside the plan's ranges are ignored.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "invigilation/invigilation_plan.h"

namespace karvela::store {
class Database;
}
namespace karvela::model {
struct SchoolModel;
}

namespace karvela::invigilation {

struct PlanListRow {
    int id = 0;
    std::string name;
    std::string created;  // "YYYY-MM-DD", as stored
    std::string changed;
};

class PlanStore {
public:
    explicit PlanStore(store::Database& db) : db_(db) {}

    // The plans by creation date (then id).
    std::vector<PlanListRow> list();
    // Smallest positive id not in use.
    int freeId();
    // Plan `id` sized for the model's grades, subjects and teachers; id 0 gives
    // a new empty plan. Refused when the id names no plan.
    Result<InvigilationPlan> load(const model::SchoolModel& m, int id);
    // Stores the plan as one transaction. A new plan (id < 1) takes `newName`
    // (refused with nothing written when empty) and the smallest free id, which
    // goes into plan.id. `todayDay` is the date written as the change date (and
    // the creation date of a new plan).
    Status save(InvigilationPlan& plan, const std::string& newName, int todayDay);
    // Renames a plan; the change date stays. Refused for an empty name or an unknown id.
    Status rename(int id, const std::string& name);
    // Copies plan `id` to the smallest free id (presets dropped, ispai kept),
    // named old name + " 副本", created today. Returns the new id.
    Result<int> clone(int id, int todayDay);
    // Removes the plan and, through the cascade, all its rows.
    Status remove(int id);
    // The id of a plan given by its id or its name ("3" or "期中考试").
    Result<int> find(const std::string& idOrName);

private:
    bool exists(int id);
    store::Database& db_;
};

}  // namespace karvela::invigilation
