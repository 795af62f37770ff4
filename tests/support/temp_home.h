// TempHome: a fresh temporary folder set as KARVELA_HOME for one test, removed
// afterwards; plus small file helpers for checking files byte for byte.
#pragma once

#include <string>

namespace karvela::test {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
    std::string previousHome_;
    bool hadHome_ = false;
};

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);

}  // namespace karvela::test
