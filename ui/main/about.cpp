// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/about.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "core/abouttext.h"
#include "ui/common/style.h"

namespace estlab {

namespace {

// The parent owns the label and deletes it. `place` is already in pixels, relative to the parent;
// longer text wraps inside that width and the label does not grow to fit it.
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

}  // namespace

About::About(std::optional<int> variant, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          // Above the result windows, which stay on top.
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QString::fromUtf8(AboutTitle));
    // Closing deletes the object, so it must be created with new, and a plain pointer to it is
    // stale after close().
    setAttribute(Qt::WA_DeleteOnClose);
    // At 96 DPI and no enlargement a pixel is 15 twips, so the window is 315 by 231 pixels. The
    // scale is read here once; a later change does not resize an open window.
    setGeometry(twipRect(1710, 1920, 4725, 3465));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 192, 192));
    setPalette(p);

    label(this, "Label1", QString::fromUtf8(AboutLabText), twipRect(240, 240, 4215, 495));
    label(this, "Label2", QString::fromUtf8(AboutVersionText), twipRect(1680, 840, 1095, 495));
    label(this, "Label3", QString::fromUtf8(AboutPerformersText), twipRect(1440, 1680, 1815, 855));

    // The licence, in the free space under the performers.
    label(this, "LabelLicence", QString::fromUtf8(AboutLicenceText), twipRect(240, 2550, 4215, 285));

    // The variant the bench runs, in the free space left of the performers.
    label(this, "LabelVariant", QString::fromStdString(AboutVariantText(variant)), twipRect(240, 1680, 1140, 855));

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // Not twipRect, which would scale the thickness too: the line stays one pixel high. It runs
    // from 120 to 4680 twips, so its width is 4560, or 304 pixels at 15 twips each.
    line->setGeometry(QRect(twips(120), twips(1440), twips(4680 - 120), 1));

    ok_ = new QPushButton(QString::fromUtf8(AboutOkText), this);
    ok_->setObjectName(QStringLiteral("Command1"));
    ok_->setGeometry(twipRect(1560, 2880, 1335, 375));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);
}

void About::keyPressEvent(QKeyEvent* event) {
    // The focused button passes on an Esc it has no use for, so the key arrives here. With a
    // modifier held, it goes to the base class like other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace estlab
