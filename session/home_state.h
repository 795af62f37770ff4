// The home page's state: which basic data exist, and what the home page shows
// for it (enabled steps, visible clear buttons, the status line).
#pragma once

#include <array>
#include <string>

namespace karvela::session {

struct HomeState {
    bool HasClasses = false;
    bool HasDays = false;
    bool HasWeeklyPeriods = false;
    bool HasTeachers = false;
    bool HasAssignments = false;
    bool HasTimetable = false;
};

struct HomePageView {
    std::array<bool, 7> stepEnabled{};   // [1..6]
    std::array<bool, 7> clearVisible{};  // [1..6]; there is no clear 5
    bool notScheduledVisible = true;     // the "未排！" label
    std::string statusText;
};

// Enables the steps progressively: each needs the data of the ones before it.
HomePageView homePageView(const HomeState& s);

}  // namespace karvela::session
