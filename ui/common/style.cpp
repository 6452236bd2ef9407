#include "style.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

namespace estlab {

void ApplyProgramStyle(QApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QFont font = app.font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(7.0);
    app.setFont(font);
}

}  // namespace estlab
