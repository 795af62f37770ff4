// Linked into every window test: a scripted prompter's test faults (a question
// without a scripted answer) fail the running QtTest function.
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "support/scripted_prompter.h"

namespace {

const bool installed = [] {
    karvela::test::ScriptedPrompter::setFailureReporter([](const std::string& what) {
        if (QTest::currentTestFunction()) {
            QTest::qFail(what.c_str(), __FILE__, __LINE__);
        } else {
            // Outside a test function there is nothing to fail but the run.
            std::fprintf(stderr, "%s\n", what.c_str());
            std::abort();
        }
    });
    return true;
}();

}  // namespace
