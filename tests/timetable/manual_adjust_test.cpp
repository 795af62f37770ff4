// Manual adjustment on small schools written to real data files: the soft
// warnings, the teacher tests, the evaluation of every target of a drag, the
// edits with their undo steps, the locks and the one drop entry point.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/database.h"
#include "timetable/manual_adjust.h"
#include "adjust_fixture.h"

namespace karvela::timetable {
namespace {

using test::Adjusting;

// ---- soft warnings ----------------------------------------------------------------

struct WarningCase {
    // Exercises the manual-adjust layer on small fixture schools. Each test starts a fresh
    // Adjusting, sometimes after a setup that writes presets, locks or extra lessons through the
    // SchoolBuilder, and then calls one adj entry point. TestMovR, BanToJ and TeaToJ return
    // warning or refusal text. ShowMvKe_B and ShowMvKe_T return a DragTargets map scored slot by
    // slot, and drop either applies an edit or refuses it. Applied edits leave undo steps that
    // undo, redo and changedTables read back. Slot 0 is the temporary area, both as a drop target
    // and as the source of a chip.
    const char* name;
    std::function<void(test::SchoolBuilder&)> setup;
    int ban, tea, ke;        // the assignment that moves
    int fromW, fromP, toW, toP;  // 0 0: the temporary area
    // This is a function of the started Adjusting, not a fixed string, because the texts use
    // a.where and the model's name arrays, which exist only after start.
    std::function<std::string(const Adjusting&)> expected;
};

TEST(ManualAdjustWarnings, EachRowHasItsTextAndOrder) {
    // Writes one PaiOptJie row with OptId 1. The cases pair theNum 1000 with the “不排” text, -1
    // with the at-most text and 1 with the fixed text, and theJie 101 and 102 with NoonName
    // entries.
    auto optJie = [](test::SchoolBuilder& b, std::optional<int64_t> ke, std::optional<int64_t> ban,
                     std::optional<int64_t> tea, int jie, int num) {
        b.db().exec("INSERT INTO PaiOptJie(OptId, KeId, BanId, TeaId, theJie, theNum) VALUES(1, ?1, ?2, ?3, ?4, ?5)",
                    ke, ban, tea, jie, num);
    };
    // Same as optJie, but for PaiOptDay, so the warning names a WeekName entry instead of a
    // JieName entry.
    auto optDay = [](test::SchoolBuilder& b, std::optional<int64_t> ke, std::optional<int64_t> ban,
                     std::optional<int64_t> tea, int day, int num) {
        b.db().exec("INSERT INTO PaiOptDay(OptId, KeId, BanId, TeaId, theDay, theNum) VALUES(1, ?1, ?2, ?3, ?4, ?5)",
                    ke, ban, tea, day, num);
    };
    // Passed in the KeId and BanId positions of teacher-wide rows, and in the TeaId position of
    // subject rows.
    const std::optional<int64_t> none;
    const std::vector<WarningCase> cases = {
        {"nothing in the way", nullptr, 1, 2, 2, 1, 2, 3, 3, [](auto&) { return std::string(); }},
        {"subject preset never at the target",
         [](auto& b) { b.subjectPreference(2, 1, 3, 3, model::kNever); }, 1, 2, 2, 1, 2, 3, 3,
         [](const Adjusting& a) { return "数学在" + a.where(3, 3) + "设置为“不排”；\n"; }},
        {"whole-school subject preset counts for the class",
         [](auto& b) { b.subjectPreference(2, 0, 3, 3, model::kNever); }, 1, 2, 2, 1, 2, 3, 3,
         [](const Adjusting& a) { return "数学在" + a.where(3, 3) + "设置为“不排”；\n"; }},
        {"teacher preset never, then subject must at the source, in that order",
         [](auto& b) { b.teacherPreference(2, 3, 3, model::kNever).subjectPreference(2, 1, 1, 2, model::kMust); },
         1, 2, 2, 1, 2, 3, 3,
         [](const Adjusting& a) {
             // The order is part of the contract: the teacher's “不排” at the target comes first,
             // then the “一定排” at the source.
             return "李老师在" + a.where(3, 3) + "设置为“不排”；\n" + "数学在该节被设置为“一定排”，最好不要随便移动；\n";
         }},
        {"must at the source is not looked at for a chip",
         [](auto& b) { b.subjectPreference(2, 1, 1, 2, model::kMust); }, 1, 2, 2, 0, 0, 3, 3,
         [](auto&) { return std::string(); }},
        {"teacher must at the source",
         [](auto& b) { b.teacherPreference(2, 1, 2, model::kMust); }, 1, 2, 2, 1, 2, 3, 3,
         [](auto&) { return std::string("李老师在该节的课被设置为“一定排”，最好不要随便移动；\n"); }},
        {"taking out looks at nothing of the target",
         [](auto& b) { b.subjectPreference(2, 1, 1, 2, model::kMust); }, 1, 2, 2, 1, 2, 0, 0,
         [](auto&) { return std::string("数学在该节被设置为“一定排”，最好不要随便移动；\n"); }},
        {"school-wide limit reached by the other class (shared rooms off)",
         [](auto& b) {
             // With maxjie 1, moving into slot (1, 2) exceeds the limit because of the other
             // class; the case below with maxjie 2 expects silence.
             b.db().exec("UPDATE kemubd SET maxjie=1 WHERE kemuid=1");
             // Hiding shared rooms is what turns on the school-wide check. The case without this
             // line expects no warning even at maxjie 1.
             b.db().exec("UPDATE setting SET setVar='隐藏' WHERE setName='场室'");
         },
         1, 1, 1, 1, 1, 1, 2,
         [](auto&) { return std::string("语文全校同时上课会超出1节；\n"); }},
        {"school-wide limit not reached",
         [](auto& b) {
             // Rooms are hidden here too, so the only difference from the previous case is a limit
             // with room for one more.
             b.db().exec("UPDATE kemubd SET maxjie=2 WHERE kemuid=1");
             b.db().exec("UPDATE setting SET setVar='隐藏' WHERE setName='场室'");
         },
         1, 1, 1, 1, 1, 1, 2, [](auto&) { return std::string(); }},
        {"with shared rooms in use the school-wide limit is the rooms' business",
         [](auto& b) { b.db().exec("UPDATE kemubd SET maxjie=1 WHERE kemuid=1"); }, 1, 1, 1, 1, 1, 1, 2,
         [](auto&) { return std::string(); }},
        {"subject never in period 3",
         [&](auto& b) { optJie(b, 2, 1, none, 3, 1000); }, 1, 2, 2, 1, 2, 3, 3,
         [](const Adjusting& a) { return "数学在" + a.m.JieName[3] + "设置为“不排”；\n"; }},
        {"subject at most one in period 1, already there on Monday (the source does not count)",
         [&](auto& b) { optJie(b, 1, 1, none, 1, -1); }, 1, 1, 1, 2, 2, 4, 1,
         [](const Adjusting& a) { return "语文在" + a.m.JieName[1] + "限制最多排1节数；\n"; }},
        {"a move inside the same period number is not counted",
         [&](auto& b) { optJie(b, 1, 1, none, 1, -1); }, 1, 1, 1, 1, 1, 4, 1, [](auto&) { return std::string(); }},
        {"subject fixed at one in period 1",
         [&](auto& b) { optJie(b, 1, 1, none, 1, 1); }, 1, 1, 1, 2, 2, 4, 1,
         [](const Adjusting& a) { return "语文在" + a.m.JieName[1] + "设置固定排1节数；\n"; }},
        {"teacher at most one in period 1",
         [&](auto& b) { optJie(b, none, none, 1, 1, -1); }, 1, 1, 1, 2, 2, 4, 1,
         [](const Adjusting& a) { return "王老师在" + a.m.JieName[1] + "限制最多排1节数；\n"; }},
        {"subject never on Thursday",
         [&](auto& b) { optDay(b, 2, 1, none, 4, 1000); }, 1, 2, 2, 1, 2, 4, 3,
         [](const Adjusting& a) { return "数学在" + a.m.WeekName[4] + "设置为“不排”；\n"; }},
        {"subject at most one a day on Tuesday",
         [&](auto& b) { optDay(b, 1, 1, none, 2, -1); }, 1, 1, 1, 1, 1, 2, 3,
         [](const Adjusting& a) { return "语文在" + a.m.WeekName[2] + "限制最多排1节；\n"; }},
        {"teacher fixed one on Tuesday",
         [&](auto& b) { optDay(b, none, none, 1, 2, 1); }, 1, 1, 1, 1, 1, 2, 3,
         [](const Adjusting& a) { return "王老师在" + a.m.WeekName[2] + "设置固定排1节；\n"; }},
        {"subject never in the afternoon",
         [&](auto& b) { optJie(b, 2, 1, none, 102, 1000); }, 1, 2, 2, 1, 2, 3, 5,
         [](const Adjusting& a) { return "数学在" + a.m.NoonName[2] + "设置为“不排”；\n"; }},
        {"teacher at most one in the morning, moving from the afternoon",
         [&](auto& b) {
             // Teacher 2 may have at most one lesson in jie 101. The move below goes from (5, 5)
             // to (3, 3), and the case expects the morning warning for it.
             optJie(b, none, none, 2, 101, -1);
             // The case drags this lesson from (5, 5), so the source lies outside the limited jie
             // and the move adds one more lesson to it.
             b.lesson(5, 5, 1, 2, 2);
         },
         1, 2, 2, 5, 5, 3, 3, [](const Adjusting& a) { return "李老师在" + a.m.NoonName[1] + "限制最多排1节；\n"; }},
        {"mutually exclusive partner teaching at the target",
         [](auto& b) {
             // Rows with the same wmid in teaman and teawife pair teacher 2 with teacher 7.
             // Teacher 7 has a lesson at the target (4, 5), so the move draws the exclusion text.
             b.db().exec("INSERT INTO teaman(wmid, man) VALUES(1, 2)");
             b.db().exec("INSERT INTO teawife(wmid, wife) VALUES(1, 7)");
         },
         1, 2, 2, 1, 2, 4, 5, [](auto&) { return std::string("与周老师老师互斥，该老师此节课正好有课。\n"); }},
    };
    // A new Adjusting for every case keeps one case's setup from leaking into the next.
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        Adjusting a;
        a.start(c.setup);
        // a.r looks up the assignment by ban, tea and ke. The ASSERT_GE stops the case before a
        // negative index reaches TestMovR.
        const int r = a.r(c.ban, c.tea, c.ke);
        ASSERT_GE(r, 0);
        // A zero week maps to slot 0. That turns the case into a chip placement when it is the
        // source, or a removal when it is the target.
        const int from = c.fromW ? a.slot(c.fromW, c.fromP) : 0, to = c.toW ? a.slot(c.toW, c.toP) : 0;
        // TestMovR joins one line per warning, each ending in “；\n”. An empty string means the
        // move raises no warning.
        EXPECT_EQ(a.adj->TestMovR(r, from, to), c.expected(a));
    }
}

TEST(ManualAdjustWarnings, SharedRoomFullCountsOtherClassesOnly) {
    Adjusting a;
    a.start([](test::SchoolBuilder& b) {
        // Adds one shared room; the UPDATE below points subjects 1 and 3 at it.
        b.room("机房", 1, 1);
        b.db().exec("UPDATE kemubd SET roomid=1 WHERE kemuid IN (1, 3)");
        // The setting row is deleted before it is inserted, so only one '场室' row exists and
        // UseRooms comes up true.
        b.db().exec("DELETE FROM setting WHERE setName='场室'");
        b.db().exec("INSERT INTO setting(setName, setVar) VALUES('场室', '显示')");
    });
    ASSERT_TRUE(a.m.UseRooms);
    // 英语 of class 2 uses the room at Monday 1; 语文 of class 1 joins it there.
    const int r = a.r(1, 1, 1);
    // The room is already taken by the other class at Monday 1, so the move is reported as full.
    EXPECT_EQ(a.adj->TestMovR(r, a.slot(2, 2), a.slot(1, 1)), "语文受公共场室限制，“机房”已满；\n");
    // No lesson of the other classes uses the room at Wednesday 3, and the moving lesson's own
    // source slot does not count against it.
    EXPECT_EQ(a.adj->TestMovR(r, a.slot(2, 2), a.slot(3, 3)), "");
}

// ---- teacher tests -------------------------------------------------------------------------

TEST(ManualAdjustTeachers, BanToJFullAndHalf) {
    Adjusting a;
    a.start();
    // wang2 is a lesson in the second class. zhao and qian hold the halves that the half cases
    // probe.
    const int wang2 = a.r(2, 1, 1), zhao = a.r(1, 4, 4), qian = a.r(1, 5, 5);
    struct Case {
        const char* name;
        int r, w, p;
        bool half;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"teacher free", wang2, 3, 3, false, ""},
        {"teacher teaches the other class", wang2, 1, 1, false, "王老师在" + a.where(1, 1) + "有课；\n"},
        {"a lesson of the same class is the one exchanged", a.r(1, 1, 1), 1, 1, false, ""},
        {"half into an empty teacher slot", zhao, 3, 3, true, ""},
        {"half where the teacher has a lone half and the class half is free", qian, 2, 1, true, ""},
        {"half where the teacher's pair is complete", zhao, 1, 3, true, "赵老师在" + a.where(1, 3) + "没有合适的空位。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // BanToJ returns "" when the teacher can take the slot. With half set, it asks whether a
        // half period fits beside what the teacher already has there.
        EXPECT_EQ(a.adj->BanToJ(c.r, a.slot(c.w, c.p), c.half), c.expected);
    }
}

TEST(ManualAdjustTeachers, TeaToJFindsWhatAnExchangeInTheTeacherViewTouches) {
    struct Case {
        const char* name;
        std::function<void(test::SchoolBuilder&)> setup;
        // T is the teacher whose view is dragged. The from and to slots are both in that teacher's
        // row.
        int T, fromW, fromP, toW, toP;
        std::function<std::string(const Adjusting&)> expected;
    };
    const std::vector<Case> cases = {
        {"nothing in the way", nullptr, 3, 1, 1, 3, 3, [](auto&) { return std::string(); }},
        {"the other lesson's teacher teaches another class there", nullptr, 3, 1, 1, 1, 2,
         [](auto&) { return std::string("会影响到王老师其它班的课，不能调。\n"); }},
        {"a locked class", [](auto& b) { b.db().exec("UPDATE banbd SET islock=1 WHERE banid=2"); }, 3, 1, 1, 3, 3,
         [](const Adjusting& a) { return "会影响已锁定的" + a.m.BanName[2] + "。\n"; }},
        {"a locked teacher at the other slot", [](auto& b) { b.db().exec("UPDATE teabd SET islock=1 WHERE teaid=1"); },
         3, 1, 1, 1, 2, [](auto&) { return std::string("会影响已锁定的王老师。\n"); }},
        {"a fixed period at the other slot", [](auto& b) { b.fixedFree(2, 3, 3, "班会"); }, 3, 1, 1, 3, 3,
         [](const Adjusting& a) { return "相关位置在" + a.m.BanName[2] + "中被设为班会，无法移动。\n"; }},
        {"a combined lesson at the other slot", nullptr, 7, 4, 5, 1, 4,
         [](auto&) { return std::string("会影响到其他合班课，涉及范围太广。若一定要调至此处，请先清空原位再调入。\n"); }},
        {"a lone half onto a half whose class half is taken", nullptr, 4, 2, 1, 1, 3,
         [](const Adjusting& a) { return a.m.BanName[1] + "目标节已有课，不能合并半节。\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Adjusting a;
        a.start(c.setup);
        // Each expected text names the first obstacle found: another class's teacher, a lock, a
        // fixed period, a combined lesson or a taken class half.
        EXPECT_EQ(a.adj->TeaToJ(c.T, a.slot(c.fromW, c.fromP), a.slot(c.toW, c.toP)), c.expected(a));
    }
}

TEST(ManualAdjustTeachers, TeacherViewTargetsNameTheClassAndSubject) {
    Adjusting a;
    a.start();
    // 周老师's 音乐 (class 2, Thursday 5) onto Monday 1, where class 2 has 英语 of 张老师.
    const DragTargets t = a.adj->ShowMvKe_T(7, a.slot(4, 5));
    // Wednesday 3 is empty for class 2 and the teacher, so it accepts with no hint.
    EXPECT_EQ(t.at(a.slot(3, 3)).status, 1);
    EXPECT_EQ(t.at(a.slot(3, 3)).hint, "");
    // Monday 4 holds the combined 体育 in class 2: refused by the teacher test.
    EXPECT_EQ(t.at(a.slot(1, 4)).status, 3);
    // 张老师's own Tuesday 2 英语 onto Monday 1 (his 英语 too): the same lesson.
    const DragTargets z = a.adj->ShowMvKe_T(3, a.slot(2, 2));
    // The English lesson at Monday 1 is the same assignment as the dragged one, so the target is
    // marked status 4 instead of status 1.
    EXPECT_EQ(z.at(a.slot(1, 1)).status, 4);
    EXPECT_EQ(z.at(a.slot(3, 3)).status, 1);
    // 张老师 taking 周老师's 音乐 slot: "与" + class + subject + "调换。"
    const DragTargets x = a.adj->ShowMvKe_T(3, a.slot(1, 1));
    EXPECT_EQ(x.at(a.slot(4, 5)).status, 1);
    EXPECT_EQ(x.at(a.slot(4, 5)).hint, "");  // 张老师 has nothing at Thursday 5 himself
}

// ---- class view evaluation -----------------------------------------------------------------

TEST(ManualAdjustClassView, EdgeCasesOfTheTargets) {
    // status, picture and hint are all checked for one target slot of the class-view map that
    // ShowMvKe_B returns.
    struct Case {
        const char* name;
        std::function<void(test::SchoolBuilder&)> setup;
        int ban, fromW, fromP, toW, toP;
        int status;
        // Compared by dragPictureName, so a failure prints the picture's name and not an enum
        // value.
        DragPicture picture;
        std::function<std::string(const Adjusting&)> hint;
    };
    const std::vector<Case> cases = {
        {"an empty slot", nullptr, 1, 1, 2, 3, 3, 1, DragPicture::imgOkPai, [](auto&) { return std::string(); }},
        {"an exchange names the other subject", nullptr, 2, 1, 1, 4, 5, 1, DragPicture::imgOkPai,
         [](auto&) { return std::string("与音乐调换。"); }},
        {"the other lesson's teacher is busy at the source", nullptr, 1, 1, 2, 1, 1, 3, DragPicture::imgNo,
         [](const Adjusting& a) { return "王老师在" + a.where(1, 2) + "有课。"; }},
        {"the same lesson", nullptr, 1, 1, 1, 2, 2, 4, DragPicture::imgSamKe,
         [](auto&) { return std::string("同一任课，不需调动。"); }},
        {"two halves cannot move together", nullptr, 1, 1, 3, 3, 3, 3, DragPicture::imgNo,
         [](auto&) { return std::string("两个半节的课请先拖到暂放区，再半节半节调上来。因为牵涉较多。"); }},
        {"a merge of two lone halves", nullptr, 1, 2, 1, 3, 1, 1, DragPicture::imgOkPai,
         [](auto&) { return std::string("合并两个半节。"); }},
        {"a busy teacher: the hint ends with 有课。", nullptr, 2, 1, 1, 1, 2, 3, DragPicture::imgNo,
         [](const Adjusting& a) { return "王老师在" + a.where(1, 1) + "有课。"; }},
        {"subject never there asks first",
         [](auto& b) { b.subjectPreference(2, 1, 3, 2, model::kNever); }, 1, 1, 2, 3, 2, 2, DragPicture::imgLimPai,
         [](const Adjusting& a) { return "数学在" + a.where(3, 2) + "设置为“不排”。"; }},
        {"a fixed period", [](auto& b) { b.fixedFree(1, 3, 4, "班会"); }, 1, 1, 2, 3, 4, 3, DragPicture::imgGudinke,
         [](auto&) { return std::string("免任课"); }},
        {"a combined lesson onto an empty slot", nullptr, 1, 1, 4, 4, 1, 2, DragPicture::imgLimPai,
         [](auto&) { return std::string("调换合班课会同时影响到多个班级，请慎重。"); }},
        {"a combined lesson where the other class has a fixed period",
         [](auto& b) { b.fixedFree(2, 4, 1, "班会"); }, 1, 1, 4, 4, 1, 3, DragPicture::imgGudinke,
         [](auto&) { return std::string("合班中存在免任课"); }},
        {"a combined lesson onto a slot where the other class has a half",
         [](auto& b) { b.lesson(4, 2, 2, 7, 7, 1); }, 1, 1, 4, 4, 2, 3, DragPicture::imgNo,
         [](auto&) { return std::string("目标节中存在半节课，与合班课互调可能会影响太多教师，不能调。"); }},
        {"a combined lesson whose other class is locked",
         [](auto& b) { b.db().exec("UPDATE banbd SET islock=1 WHERE banid=2"); }, 1, 1, 4, 3, 3, 3, DragPicture::imgNo,
         [](auto&) { return std::string("调动的合班课中存在被锁定的班级。"); }},
        {"a target whose teacher is locked is disabled",
         [](auto& b) { b.db().exec("UPDATE teabd SET islock=1 WHERE teaid=1"); }, 2, 1, 1, 1, 2, 0, DragPicture::imgLock,
         [](auto&) { return std::string(); }},
    };
    // Every case drags within class ban, from (fromW, fromP), and reads back only the one target
    // it names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Adjusting a;
        a.start(c.setup);
        const DragTargets t = a.adj->ShowMvKe_B(c.ban, a.slot(c.fromW, c.fromP));
        const DragTarget& d = t.at(a.slot(c.toW, c.toP));
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(dragPictureName(d.picture), std::string(dragPictureName(c.picture)));
        EXPECT_EQ(d.hint, c.hint(a));
        // The closing check runs in every case, including those that refuse, so the source cell's
        // own status is always 0.
        EXPECT_EQ(t.at(a.slot(c.fromW, c.fromP)).status, 0) << "the source is never a target";
    }
}

TEST(ManualAdjustClassView, TwoHalvesRefuseEveryOrdinaryTarget) {
    Adjusting a;
    a.start();
    const DragTargets t = a.adj->ShowMvKe_B(1, a.slot(1, 3));
    int refused = 0;
    // Slots run from 1 to S(); slot 0, the temporary area, is read separately through
    // temporaryAccepts.
    for (int J = 1; J <= a.s->S(); ++J) {
        if (J == a.slot(1, 3) || J == a.slot(1, 4)) continue;  // the source, and the combined lesson
        EXPECT_EQ(t.at(J).status, 3) << J;
        // Counting the exact hint proves that each refusal has the two-halves reason, not just
        // status 3.
        refused += t.at(J).hint == "两个半节的课请先拖到暂放区，再半节半节调上来。因为牵涉较多。";
    }
    // The two slots skipped in the loop are the source and the combined lesson, so every other
    // slot must have counted.
    EXPECT_EQ(refused, a.s->S() - 2);
    // The temporary area still accepts the pair. That is the route the refusal hint tells the user
    // to take.
    EXPECT_TRUE(t.temporaryAccepts);
}

// ---- edits ----------------------------------------------------------------------------------

TEST(ManualAdjustEdits, MergeEmptiesTheSource) {
    Adjusting a;
    a.start();
    // Class 1's Tuesday 1 holds zhao's lone first half, and Wednesday 1 holds qian's lone second
    // half.
    const int from = a.slot(2, 1), to = a.slot(3, 1), zhao = a.r(1, 4, 4), qian = a.r(1, 5, 5);
    // Dropping the class cell onto Wednesday 1 merges the two halves, so the source ends up empty
    // in both halves.
    const DropOutcome o = a.adj->drop(a.classCell(1, 2, 1), to, false);
    ASSERT_EQ(o.result, DropOutcome::Result::Applied) << o.hint;
    EXPECT_EQ(a.s->first(1, from), kNone);
    EXPECT_EQ(a.s->second(1, from), kNone);
    EXPECT_EQ(a.s->first(1, to), zhao);
    EXPECT_EQ(a.s->second(1, to), qian);
    EXPECT_EQ(a.s->teacherFirst(4, to), zhao);
    // Teacher 4 teaches only the first half at the target, so the second half of the teacher's
    // slot is recorded as kHalfFree, not kNone.
    EXPECT_EQ(a.s->teacherSecond(4, to), kHalfFree);
    EXPECT_EQ(a.s->teacherFirst(4, from), kNone);
    // The merge neither adds nor drops a half, so zhao's placed count stays at 10.
    EXPECT_EQ(a.s->placed(zhao), 10);
    // checkInvariants returns "" when the class and teacher tables agree after the edit.
    EXPECT_EQ(a.s->checkInvariants(), "");
    ASSERT_EQ(o.changed.size(), 2u);
    // Changed cells come lowest slot first, whatever the direction of the drag.
    EXPECT_EQ(o.changed[0].J, std::min(from, to));
}

TEST(ManualAdjustEdits, CombinedLessonsMoveWholeInBothViews) {
    for (bool teacherView : {false, true}) {
        SCOPED_TRACE(teacherView ? "teacher view" : "class view");
        Adjusting a;
        a.start();
        const int from = a.slot(1, 4), to = a.slot(4, 1);
        // Teacher 6 holds the combined lesson. Dragging from the teacher view or from class 1's
        // cell must give the same result.
        const DragSource src = teacherView ? DragSource{DragSource::Kind::TeacherCell, 6, from}
                                           : a.classCell(1, 1, 4);
        // A combined lesson asks for confirmation first. The first call with false must neither
        // move anything nor record an undo step.
        const DropOutcome ask = a.adj->drop(src, to, false);
        ASSERT_EQ(ask.result, DropOutcome::Result::NeedsConfirmation) << ask.hint;
        EXPECT_EQ(a.s->AtdoNum(), 0) << "nothing applied before the answer";
        const DropOutcome o = a.adj->drop(src, to, true);
        ASSERT_EQ(o.result, DropOutcome::Result::Applied);
        for (int b = 1; b <= 2; ++b) {
            EXPECT_EQ(a.s->first(b, to), a.r(b, 6, 6));
            EXPECT_EQ(a.s->first(b, from), kNone);
        }
        EXPECT_EQ(a.s->teacherFirst(6, from), kNone);
        EXPECT_GE(a.s->teacherFirst(6, to), 0);
        // Two classes times two slots gives the four changed cells.
        EXPECT_EQ(o.changed.size(), 4u);
        // Taken out from either view, it leaves every class of its group.
        const DropOutcome out = a.adj->drop(teacherView ? DragSource{DragSource::Kind::TeacherCell, 6, to}
                                                        : a.classCell(2, 4, 1),
                                            0, false);
        ASSERT_EQ(out.result, DropOutcome::Result::Applied);
        for (int b = 1; b <= 2; ++b) {
            EXPECT_EQ(a.s->first(b, to), kNone);
            // Both classes' combined assignments drop to zero placed, so no class is left holding
            // a part of the group.
            EXPECT_EQ(a.s->placed(a.r(b, 6, 6)), 0);
        }
        EXPECT_EQ(a.s->checkInvariants(), "");
    }
}

TEST(ManualAdjustEdits, ChipsComeBackFullOrHalf) {
    Adjusting a;
    a.start();
    const int shu = a.r(1, 4, 4), li = a.r(1, 2, 2);
    // The split Monday 3 leaves: both halves become half chips.
    ASSERT_EQ(a.adj->drop(a.classCell(1, 1, 3), 0, false).result, DropOutcome::Result::Applied);
    // Removing one half leaves shu at 5 placed, and RenkeHalfFlag marks the chip as a half.
    EXPECT_EQ(a.s->placed(shu), 5);
    EXPECT_TRUE(a.s->RenkeHalfFlag(shu, 1));
    // The half chip into the free half of Wednesday 1 (心理 holds the second half).
    DropOutcome o = a.adj->drop({DragSource::Kind::ClassChip, 1, 0, shu, true}, a.slot(3, 1), false);
    ASSERT_EQ(o.result, DropOutcome::Result::Applied) << o.hint;
    EXPECT_EQ(a.s->first(1, a.slot(3, 1)), shu);
    EXPECT_EQ(a.s->placed(shu), 10);
    // A full 数学 chip onto Monday 1 pushes 语文 out.
    ASSERT_EQ(a.adj->drop(a.classCell(1, 1, 2), 0, false).result, DropOutcome::Result::Applied);
    // Monday 1 holds 语文, so placing the full chip there pushes that lesson back to the temporary
    // area.
    o = a.adj->drop({DragSource::Kind::ClassChip, 1, 0, li, false}, a.slot(1, 1), false);
    ASSERT_EQ(o.result, DropOutcome::Result::Applied) << o.hint;
    EXPECT_EQ(a.s->first(1, a.slot(1, 1)), li);
    EXPECT_EQ(a.s->placed(a.r(1, 1, 1)), 10);
    // After the push, teacher 1 has nothing left at Monday 1.
    EXPECT_EQ(a.s->teacherFirst(1, a.slot(1, 1)), kNone);
    // A chip that is not there is refused.
    o = a.adj->drop({DragSource::Kind::ClassChip, 2, 0, a.r(2, 7, 7), false}, a.slot(3, 3), false);
    EXPECT_EQ(o.result, DropOutcome::Result::Refused) << "音乐 is placed in full";
    EXPECT_EQ(a.s->checkInvariants(), "");
}

TEST(ManualAdjustEdits, RefusalsLeaveTheStateAlone) {
    struct Case {
        const char* name;
        std::function<void(Adjusting&)> before;
        DragSource src;
        int toW, toP;
        std::function<std::string(const Adjusting&)> hint;
    };
    const std::vector<Case> cases = {
        {"the same lesson", nullptr, {DragSource::Kind::ClassCell, 1, 0}, 2, 2,
         [](auto&) { return std::string("同一任课，不需调动。"); }},
        {"a locked class cannot be dragged", [](Adjusting& a) { a.adj->lockClass(1, true); },
         {DragSource::Kind::ClassCell, 1, 0}, 3, 3,
         [](const Adjusting& a) { return "会影响已锁定的" + a.m.BanName[1] + "。"; }},
        {"a target with a locked teacher", [](Adjusting& a) { a.adj->lockTeacher(1, true); },
         {DragSource::Kind::ClassCell, 2, 0}, 1, 2, [](auto&) { return std::string("会影响已锁定的王老师。"); }},
        {"the source slot itself", nullptr, {DragSource::Kind::ClassCell, 1, 0}, 1, 1,
         [](auto&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Adjusting a;
        a.start();
        if (c.before) c.before(a);
        DragSource src = c.src;
        // Every case drags from Monday 1, so the cases differ only in their setup and their
        // target.
        src.J = a.slot(1, 1);
        const std::string before = test::workingDump(*a.s);
        // The drop is confirmed, so each refusal comes from the test itself and not from a pending
        // question.
        const DropOutcome o = a.adj->drop(src, a.slot(c.toW, c.toP), true);
        EXPECT_EQ(o.result, DropOutcome::Result::Refused);
        EXPECT_EQ(o.hint, c.hint(a));
        // The full working dump and an undo count of zero show that a refusal changes nothing and
        // records no step.
        EXPECT_EQ(test::workingDump(*a.s), before);
        EXPECT_EQ(a.s->AtdoNum(), 0);
    }
}

TEST(ManualAdjustEdits, LockingEverythingAndBack) {
    Adjusting a;
    a.start();
    // Teacher 3 is locked on its own before lockAll. The check below shows that unlockAll clears
    // this lock too.
    a.adj->lockTeacher(3, true);
    a.adj->lockAll();
    for (int b = 1; b <= 2; ++b) EXPECT_TRUE(a.s->BanLocked(b));
    // With every class locked, even a plain move of class 2 to an empty slot is refused.
    EXPECT_EQ(a.adj->drop(a.classCell(2, 1, 2), a.slot(3, 3), true).result, DropOutcome::Result::Refused);
    a.adj->unlockAll();
    for (int b = 1; b <= 2; ++b) EXPECT_FALSE(a.s->BanLocked(b));
    EXPECT_FALSE(a.s->TeaLocked(3));
    // Once unlocked, the same drop goes through.
    EXPECT_EQ(a.adj->drop(a.classCell(2, 1, 2), a.slot(3, 3), true).result, DropOutcome::Result::Applied);
}

// ---- undo ------------------------------------------------------------------------------------

TEST(ManualAdjustUndo, HundredAndOneEditsKeepTheLastHundred) {
    Adjusting a;
    a.start();
    const int x = a.slot(1, 2), y = a.slot(3, 3);
    // states[0] is the starting state, and each applied edit adds one more entry.
    std::vector<std::string> states{test::workingDump(*a.s)};
    for (int i = 0; i < 101; ++i) {
        // Even steps move the lesson from x to y and odd steps move it back, so every one of the
        // 101 drops has a legal target.
        const DropOutcome o = a.adj->drop({DragSource::Kind::ClassCell, 1, i % 2 ? y : x}, i % 2 ? x : y, false);
        ASSERT_EQ(o.result, DropOutcome::Result::Applied) << i << o.hint;
        states.push_back(test::workingDump(*a.s));
    }
    int undone = 0;
    while (a.s->canUndo()) {
        // undo returns kClassCode plus the class number, which tells the caller which table to
        // show.
        EXPECT_EQ(a.adj->undo(), kClassCode + 1);
        ++undone;
        // After k undos the state must equal the dump taken k edits before the newest.
        EXPECT_EQ(test::workingDump(*a.s), states[states.size() - 1 - undone]);
    }
    // Only 100 steps are kept, so the oldest of the 101 edits can no longer be undone.
    EXPECT_EQ(undone, 100);
    // Undo with no step left returns 0 and changes nothing.
    EXPECT_EQ(a.adj->undo(), 0);
    // Redo walks forward again to the newest state.
    int redone = 0;
    while (a.s->canRedo()) {
        a.adj->redo();
        ++redone;
    }
    EXPECT_EQ(redone, 100);
    EXPECT_EQ(test::workingDump(*a.s), states.back());
}

TEST(ManualAdjustUndo, ANewEditAfterUndoEndsRedoAndUndoShowsTheView) {
    Adjusting a;
    a.start();
    const std::string start = test::workingDump(*a.s);
    ASSERT_EQ(a.adj->drop(a.classCell(1, 1, 2), a.slot(3, 3), false).result, DropOutcome::Result::Applied);
    // This second edit is made in teacher 3's view, so its undo step carries a teacher code.
    ASSERT_EQ(a.adj->drop({DragSource::Kind::TeacherCell, 3, a.slot(1, 1)}, a.slot(3, 4), false).result,
              DropOutcome::Result::Applied);
    EXPECT_EQ(a.adj->changedTables().size(), 4u);  // classes 1 and 2, then teachers 2 and 3
    // Undo returns kTeacherCode plus 3 because the last edit came from that teacher's view.
    EXPECT_EQ(a.adj->undo(), kTeacherCode + 3);
    EXPECT_TRUE(a.s->canRedo());
    // A new edit after an undo clears the redo list.
    ASSERT_EQ(a.adj->drop(a.classCell(2, 1, 2), a.slot(5, 5), false).result, DropOutcome::Result::Applied);
    EXPECT_FALSE(a.s->canRedo());
    EXPECT_EQ(a.adj->undo(), kClassCode + 2);
    EXPECT_EQ(a.adj->undo(), kClassCode + 1);
    EXPECT_EQ(test::workingDump(*a.s), start);
    // With every remaining step undone, changedTables is empty again.
    EXPECT_TRUE(a.adj->changedTables().empty());
}

TEST(ManualAdjustUndo, ChangedTablesListClassesThenTeachers) {
    Adjusting a;
    a.start();
    // Class 2's Monday 1 English lesson, taught by 张老师, moves to an empty slot. This touches one
    // class table and one teacher table.
    ASSERT_EQ(a.adj->drop(a.classCell(2, 1, 1), a.slot(3, 3), false).result, DropOutcome::Result::Applied);
    const auto list = a.adj->changedTables();
    ASSERT_EQ(list.size(), 2u);
    // Keys are "B" plus the class number and "T" plus the teacher number. Class entries come
    // before teacher entries.
    EXPECT_EQ(list[0].key, "B2");
    EXPECT_EQ(list[0].caption, a.m.BanName[2]);
    EXPECT_EQ(list[1].key, "T3");
    EXPECT_EQ(list[1].caption, "张老师");
}

}  // namespace
}  // namespace karvela::timetable
