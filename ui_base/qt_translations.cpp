/*
 * Looks for Qt's Chinese catalogue first in Qt's translations folder, then beside the executable,
 * and installs the first one that loads. A static QPointer remembers it, so later calls return its
 * file without loading again.
 */
#include "ui_base/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace karvela::ui_base {

namespace {
const char* const kCatalogue = "qtbase_zh_CN";
}  // namespace

QString installQtTranslations() {
    static QPointer<QTranslator> installed;
    if (installed) return installed->filePath();
    auto* app = QCoreApplication::instance();
    if (!app) return {};
    const QString folders[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + "/translations"};
    for (const QString& folder : folders) {
        // Each attempt's translator is parented to the application and deleted when it fails, so
        // only the installed one stays alive.
        auto* translator = new QTranslator(app);
        if (translator->load(kCatalogue, folder) && QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return translator->filePath();
        }
        delete translator;
    }
    return {};
}

}  // namespace karvela::ui_base
