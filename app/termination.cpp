#include "app/termination.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/main_window.h"

namespace karvela::app {

namespace {

int wakeFds[2] = {-1, -1};

extern "C" void onTerminate(int) {
    const char byte = 1;
    // Only async-signal-safe work here: one write to wake the event loop.
    [[maybe_unused]] const ssize_t n = ::write(wakeFds[0], &byte, 1);
}

}  // namespace

void closeOnTermination(MainWindow& window) {
    if (wakeFds[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0) return;
    auto* notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, &window);
    QPointer<MainWindow> target(&window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [notifier, target] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(wakeFds[1], &byte, 1);
        notifier->setEnabled(false);
        if (!target) return;
        target->closeWithoutQuestions();
        // Ends open dialogs' loops too, so nothing waits for an answer.
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace karvela::app
