// RunOptions: what the user chose for one scheduling run, the constants that the
// strength implies, and the stored option rows of PaiOpt.
#pragma once

#include <cstdint>

namespace karvela::store {
class Database;
}

namespace karvela::engine {

struct RunOptions {
    int JdyzMode = 1;   // 1 same pace in a grade where possible, 2 even against other conditions
    int NoonMode = 1;   // 1 a teacher's day in one half-day, 2 spread over both, 3 no wish
    int LianMode = 1;   // 1 no wish, 2 a subject's lessons of a day apart, 3 together
    int LunchMode = 1;  // 1 no wish, 2 no teacher teaches both the last morning and first afternoon period
    int PaiStrength = 1;  // 0..3
    int PaiAlgo = 1;      // 1 the 2025 edition of the optimisation, 2 the 2021 edition
};

// The run constants of one strength (PaiStrength 0..3; values outside are clamped).
struct StrengthConstants {
    int MaxFails;      // 2021 edition
    int64_t StopTime;  // 2025 edition, milliseconds
    int StopGain;
    int StopRatio;
};
StrengthConstants strengthConstants(int PaiStrength);

// Reads the four mode rows of PaiOpt into `options` (strength and algorithm are
// left as they are). A missing row keeps the mode's first choice; a row with an
// unknown value selects the mode's last choice. Throws store::DatabaseError.
void readPaiOpt(store::Database& db, RunOptions& options);

// Rewrites PaiOpt with the four mode rows (PaiItm 2, 3, 4, 5). Runs inside the
// caller's transaction. Throws store::DatabaseError.
void writePaiOpt(store::Database& db, const RunOptions& options);

}  // namespace karvela::engine
