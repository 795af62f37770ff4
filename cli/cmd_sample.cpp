// karvela-cli sample: writes a sample school into a new data file.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/json.h"
#include "sample/sample_school.h"
#include "store/file_ops.h"

namespace karvela::cli {
namespace {

// The seed range shown in the message is built from kMaxSeed, so it stays in step with the check
// in runSample.
int usage(const std::string& why = {}) {
    return usageError("usage: karvela-cli sample FILE --size small|medium|large [--tight] [--seed 0-" +
                          std::to_string(kMaxSeed) + "] [--json]",
                      why);
}

int runSample(const Args& args) {
    if (Status st = args.checkOptions({"--size", "--seed"}, {"--json", "--tight"}); !st) return usage(st.message());
    const auto files = args.positional({"--size", "--seed"});
    const auto sizeText = args.value("--size");
    // A missing --size and an unrecognised one both give a nullopt size, which prints plain usage
    // with no reason.
    const auto size = sizeText ? sample::parseSampleSize(*sizeText) : std::nullopt;
    if (files.size() != 1 || !size) return usage();
    // With no --seed, seed 1 is used, so runs without it produce the same school each time.
    uint64_t seed = 1;
    if (auto s = args.value("--seed")) {
        auto n = parseNumber("--seed", *s, 0, kMaxSeed);
        if (!n) return usage(n.message());
        seed = static_cast<uint64_t>(*n);
    }
    const std::string path = absolutePath(files[0]);
    // Leftover temporary files in the target directory are removed before the new file is created.
    store::removeStaleTemporaryFiles(store::directoryOf(path));
    const bool tight = args.has("--tight");
    auto made = sample::createSampleSchool(path, *size, seed, tight ? sample::SampleKind::Tight : sample::SampleKind::Ordinary);
    if (!made) {
        std::fprintf(stderr, "%s\n", made.message().c_str());
        return kExitBadInput;
    }
    const sample::SampleSchool& s = *made;
    // The summary always goes to stderr, so with --json, stdout carries only the JSON object.
    std::fprintf(stderr, "created %s: %d grades, %d classes, %d subjects, %d teachers, %d assignments, %d combined groups\n",
                 path.c_str(), s.grades, s.classes, s.subjects, s.teachers, s.assignments, s.combinedGroups);
    if (args.has("--json")) {
        JsonObject out;
        out.add("file", path)
            .add("seed", static_cast<int64_t>(seed))
            .add("grades", s.grades)
            .add("classes", s.classes)
            .add("subjects", s.subjects)
            .add("teachers", s.teachers)
            .add("assignments", s.assignments)
            .add("combined_groups", s.combinedGroups)
            .add("weekly_periods", static_cast<double>(s.weeklyTenths) / 10.0)
            .add("witness_lessons", static_cast<int64_t>(s.witness.size()))
            .add("dropped_lessons", s.droppedLessons)
            .add("tight", tight)
            .add("class_cells", s.classCells)
            .add("filled_cells", s.filledCells)
            .add("teacher_slots", s.teacherSlots)
            .add("teacher_never_slots", s.teacherNeverSlots);
        std::printf("%s\n", out.str().c_str());
    }
    return kExitOk;
}

// Registered at static initialisation under the name "sample", with runSample as its handler.
CommandRegistration sampleCommand({"sample", "sample FILE --size small|medium|large [--tight] [--seed N] [--json]",
                                   "write a feasible sample school into a new data file", runSample});

}  // namespace
}  // namespace karvela::cli
