#include "ui_base/busy.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <memory>

namespace karvela::ui_base {

bool runBusy(const std::function<bool()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool answer = false;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            answer = work();
        } catch (...) {
            // An exception must not end the program from a worker thread: the work failed.
            answer = false;
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // A worker that ends before the loop runs has queued its quit already; the
    // loop takes it at once.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    QApplication::restoreOverrideCursor();
    return answer;
}

}  // namespace karvela::ui_base
