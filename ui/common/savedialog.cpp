#include "savedialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace estlab {

namespace {
SaveFileNameHandler& handler() {
    static SaveFileNameHandler h;
    return h;
}
}  // namespace

void SetSaveFileNameHandler(SaveFileNameHandler h) { handler() = std::move(h); }

QString AskSaveFileName(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters) {
    if (handler()) return handler()(parent, caption, proposed, filters);
    // The dialog speaks Russian like the rest of the program, for as long as
    // it is open: the program's own message boxes keep their texts.
    QTranslator russian;
    const bool translated =
        russian.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(&russian);
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, proposed, filters);
    if (translated) QCoreApplication::removeTranslator(&russian);
    return chosen;
}

}  // namespace estlab
