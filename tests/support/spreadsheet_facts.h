// What an independent reader (openpyxl, Debian's python3-openpyxl) finds in a
// written .xlsx file, as a set of one-line facts such as "S0!A1 bold" or
// "S0 paper 9" (see openpyxl_facts.py for every kind of fact). Tests of
// anything that writes spreadsheets check the facts they asked for.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace karvela::test {

struct SpreadsheetFacts {
    // nullopt when no Python with openpyxl is installed; `why` then says so, and
    // the test skips with that message (never passes silently).
    std::optional<std::set<std::string>> facts;
    std::string why;
    // Non-empty when openpyxl could not read the file: its error output.
    std::string failure;

    bool has(const std::string& fact) const { return facts && facts->count(fact) > 0; }
    // Every fact that begins with `prefix`, one per line (for failure messages).
    std::string startingWith(const std::string& prefix) const;
};

SpreadsheetFacts readSpreadsheetFacts(const std::string& xlsxPath);

}  // namespace karvela::test

// Skips the current test when the independent reader is missing, and fails it
// when that reader cannot open the file.
#define KARVELA_REQUIRE_FACTS(f)                    \
    do {                                            \
        if (!(f).facts) GTEST_SKIP() << (f).why;    \
        ASSERT_EQ((f).failure, "") << "openpyxl";   \
    } while (0)
