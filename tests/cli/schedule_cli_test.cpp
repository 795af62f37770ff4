// karvela-cli sample, schedule and verify as a user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "store/data_file.h"
#include "store/database.h"
#include "support/temp_home.h"

namespace karvela {
namespace {

struct Ran {
    int status;
    std::string out;
};

Ran cli(const std::string& args) {
    const std::string command = std::string(KARVELA_CLI_PATH) + " " + args + " 2>/dev/null";
    Ran r{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string storedTimetable(const std::string& path) {
    EXPECT_TRUE(store::uncrypMDB(path));
    std::string rows;
    {
        auto db = store::Database::open(path);
        EXPECT_TRUE(db);
        auto st = (*db)->prepare(
            "SELECT theday || ',' || thejie || ',' || theban || ',' || thetea || ',' || theke || ',' || ifnull(ishalf, 0)"
            " FROM kechenbd ORDER BY theban, theday, thejie, ishalf");
        while (st.next()) rows += st.text(0) + ";";
    }
    EXPECT_TRUE(store::encrypMDB(path));
    return rows;
}

TEST(CliSchedule, SampleScheduleVerify) {
    test::TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(cli("sample " + file + " --size small --seed 3").status, 0);
    EXPECT_EQ(cli("sample " + file + " --size small").status, 2) << "an existing file is never overwritten";

    const Ran run = cli("schedule " + file + " --seed 5 --stop-time-ms -1 --json");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* field : {"\"seed\":5", "\"end\":\"completed\"", "\"total\":100", "\"placed\":100",
                              "\"violations\":0", "\"first_phase_ms\":", "\"total_ms\":", "\"moves\":", "\"accepted\":"})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << " in " << run.out;
    EXPECT_EQ(run.out.find("\"reached_zero_ms\":null"), std::string::npos);
    const std::string first = storedTimetable(file);
    EXPECT_FALSE(first.empty());

    const Ran verified = cli("verify " + file);
    EXPECT_EQ(verified.status, 0) << verified.out;

    // The same seed stores the same timetable.
    ASSERT_EQ(cli("schedule " + file + " --seed 5 --stop-time-ms -1").status, 0);
    EXPECT_EQ(storedTimetable(file), first);
    ASSERT_EQ(cli("schedule " + file + " --seed 5 --stop-time-ms -1 --algo 2021 --strength 2").status, 0);
    EXPECT_EQ(cli("verify " + file).status, 0);

    // A clash written by hand is found.
    ASSERT_TRUE(store::uncrypMDB(file));
    {
        auto db = store::Database::open(file);
        ASSERT_TRUE(db);
        (*db)->exec("INSERT INTO kechenbd(theday, thejie, theban, thetea, theke, teshu)"
                    " SELECT theday, thejie, 2, thetea, theke, 0 FROM kechenbd WHERE theban=1 AND ishalf IS NULL"
                    " AND thetea IN (SELECT teaid FROM renkebd WHERE banid=2) LIMIT 1");
    }
    ASSERT_TRUE(store::encrypMDB(file));
    const Ran broken = cli("verify " + file + " --json");
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("\"ok\":false"), std::string::npos) << broken.out;
}

TEST(CliSchedule, BadArgumentsAreRefused) {
    test::TempHome home;
    const std::string file = home.path("s.kvx");
    ASSERT_EQ(cli("sample " + file + " --size small").status, 0);
    for (const char* args : {"--strength 7", "--algo 2030", "--seed -3", "--classes 1,x", "--stop-time-ms soon"})
        EXPECT_EQ(cli("schedule " + file + " " + args).status, 2) << args;
    EXPECT_EQ(cli("sample " + home.path("t.kvx") + " --size huge").status, 2);
    EXPECT_EQ(cli("schedule " + home.path("missing.kvx")).status, 2);
}

}  // namespace
}  // namespace karvela
