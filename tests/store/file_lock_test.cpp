// The open-file guard: which locks exclude which, the bounded wait, and a lock
// that follows its file across the rename of a compaction.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "store/data_file.h"
#include "store/file_lock.h"
#include "support/school_builder.h"
#include "support/temp_home.h"

namespace karvela::store {
namespace {

using namespace std::chrono_literals;
using Kind = DataFileLock::Kind;
using test::TempHome;

struct LockCase {
    Kind held;
    Kind wanted;
    bool granted;
};

// gtest finds this PrintTo by argument-dependent lookup and uses it to print a failing parameter,
// so a report reads "exclusive held, shared wanted" instead of raw bytes.
void PrintTo(const LockCase& c, std::ostream* os) {
    auto name = [](Kind k) { return k == Kind::Shared ? "shared" : "exclusive"; };
    *os << name(c.held) << " held, " << name(c.wanted) << " wanted";
}

class DataFileLockTable : public ::testing::TestWithParam<LockCase> {};

// The first lock is taken with no wait, and the second is given a 100 ms bound, so the three
// refused rows fail after that bound instead of blocking. A refusal must leave the second lock not
// held and carry kDataFileInUse as its message.
TEST_P(DataFileLockTable, SecondHolderIsGrantedOnlyWhenBothShare) {
    const LockCase c = GetParam();
    TempHome home;
    const std::string f = home.path("x.kvx");
    ASSERT_TRUE(createFreshDataFile(f));
    DataFileLock first, second;
    ASSERT_TRUE(first.acquire(f, c.held));
    Status st = second.acquire(f, c.wanted, 100ms);
    EXPECT_EQ(st.isOk(), c.granted);
    EXPECT_EQ(second.held(), c.granted);
    if (!c.granted) {
        EXPECT_EQ(st.message(), kDataFileInUse);
        // Once the first holder lets go the file is free again.
        first.release();
        // With a wait of 0 ms, success here shows the refusal came only from the first holder, not
        // from anything left behind by the failed attempt.
        EXPECT_TRUE(second.acquire(f, c.wanted, 0ms));
    }
}

// Only the shared-with-shared row is granted. The name generator builds names such as
// "ExclusiveHeldSharedWanted" from letters alone, because gtest test names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, DataFileLockTable,
                         ::testing::Values(LockCase{Kind::Shared, Kind::Shared, true},
                                           LockCase{Kind::Shared, Kind::Exclusive, false},
                                           LockCase{Kind::Exclusive, Kind::Shared, false},
                                           LockCase{Kind::Exclusive, Kind::Exclusive, false}),
                         [](const auto& info) {
                             const LockCase& c = info.param;
                             return std::string(c.held == Kind::Shared ? "Shared" : "Exclusive") + "Held" +
                                    (c.wanted == Kind::Shared ? "Shared" : "Exclusive") + "Wanted";
                         });

TEST(DataFileLock, WaitsForAHolderThatLetsGoWithinTheWait) {
    TempHome home;
    const std::string f = home.path("x.kvx");
    ASSERT_TRUE(createFreshDataFile(f));
    DataFileLock holder;
    ASSERT_TRUE(holder.acquire(f, Kind::Exclusive));
    // The holder is released from another thread after 200 ms. The 5 s bound is far longer, so the
    // acquire must succeed by waiting rather than by an immediate grant.
    std::thread letGo([&] {
        std::this_thread::sleep_for(200ms);
        holder.release();
    });
    DataFileLock waiter;
    Status st = waiter.acquire(f, Kind::Exclusive, 5s);
    // The join comes before the check because destroying a std::thread that can still be joined
    // calls std::terminate.
    letGo.join();
    EXPECT_TRUE(st) << st.message();
}

TEST(DataFileLock, MissingFileIsRefusedWithTheSystemError) {
    TempHome home;
    DataFileLock lock;
    Status st = lock.acquire(home.path("missing.kvx"), Kind::Shared);
    ASSERT_FALSE(st);
    // The message has to differ from kDataFileInUse, so a caller can tell a busy file from one it
    // cannot open.
    EXPECT_NE(st.message(), kDataFileInUse);
    EXPECT_FALSE(lock.held());
}

TEST(DataFileLock, CompactionMovesTheLockToTheNewFile) {
    TempHome home;
    test::SchoolBuilder b(home.path("s.kvx"));
    b.standardSchool();
    const std::string f = b.finish();
    ASSERT_TRUE(uncrypMDB(f));
    // The inode is read before compaction. A different inode afterwards proves the path now names
    // a new file, so the lock has to follow it there.
    const ino_t before = [&] {
        struct stat st {};
        ::stat(f.c_str(), &st);
        return st.st_ino;
    }();
    DataFileLock lock;
    ASSERT_TRUE(lock.acquire(f, Kind::Exclusive));
    ASSERT_TRUE(compactKvx(f, lock));
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    ASSERT_NE(st.st_ino, before) << "the file was not replaced";
    EXPECT_TRUE(lock.guards(f));
    EXPECT_EQ(lock.path(), f);
    DataFileLock other;
    // With a 0 ms wait, the shared lock is refused at once, so the exclusive lock really holds the
    // replacement file and not only its old inode.
    EXPECT_EQ(other.acquire(f, Kind::Shared, 0ms).message(), kDataFileInUse);
    lock.release();
    EXPECT_TRUE(other.acquire(f, Kind::Shared, 0ms));
}

}  // namespace
}  // namespace karvela::store
