// SingleInstance: at most one running program per home folder. The lock file's
// name comes from a hash of the home folder and the word "kvpaike10".
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace karvela::app {

class SingleInstance {
public:
    explicit SingleInstance(const QString& homeDir);
    // True when this process now holds the lock (or already held it).
    bool tryAcquire();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace karvela::app
