/*
 * Creates a unique temporary folder with mkdtemp and points KARVELA_HOME at it for the object's
 * lifetime. On destruction it restores the earlier value or unsets the variable. The file helpers
 * read and write whole files in binary mode.
 */
#include "support/temp_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace karvela::test {

TempHome::TempHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "karvela-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so tmpl holds the created path afterwards.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    // Whether the variable existed is remembered, so the destructor can tell an unset variable
    // from an empty one.
    if (const char* old = std::getenv("KARVELA_HOME")) {
        hadHome_ = true;
        previousHome_ = old;
    }
    ::setenv("KARVELA_HOME", dir_.c_str(), 1);
}

TempHome::~TempHome() {
    std::error_code ec;
    // Owner permissions are added back on the folder first, in case a test made it read-only.
    // Errors go to ec so the destructor never throws.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
    if (hadHome_)
        ::setenv("KARVELA_HOME", previousHome_.c_str(), 1);
    else
        ::unsetenv("KARVELA_HOME");
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    // trunc drops any earlier content before the bytes are written.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace karvela::test
