// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the lab manual's HTML page, with its pictures, into one PDF file:
// A4 pages, laid out by the toolkit's text document, with a number at the
// foot of each. No display is needed.
//
// Usage: manual_pdf MANUAL/index.html OUTPUT.pdf

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <iostream>

int main(int argc, char* argv[]) {
    // The document is only laid out and printed: no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: manual_pdf MANUAL/index.html OUTPUT.pdf\n";
        return 64;
    }
    const QString pagePath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[2]);
    QFile page(pagePath);
    if (!page.open(QIODevice::ReadOnly)) {
        std::cerr << "manual_pdf: cannot read " << pagePath.toStdString() << "\n";
        return 1;
    }

    QPdfWriter pdf(outPath);
    pdf.setCreator(QStringLiteral("estlab"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Portrait);
    pdf.setPageMargins(QMarginsF(20, 15, 20, 15), QPageLayout::Millimeter);
    pdf.setResolution(300);

    QTextDocument doc;
    // Laid out for the PDF's resolution: the text in points, the pictures
    // at the size the page gives them on a 96-dpi screen.
    doc.documentLayout()->setPaintDevice(&pdf);
    doc.setHtml(QString::fromUtf8(page.readAll()));
    pdf.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));

    // Every picture is read from beside the page, as the manual's window
    // reads it; a missing one is an error, not an empty place.
    const QDir pageDir = QFileInfo(pagePath).absoluteDir();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QString name = f.toImageFormat().name();
            const QImage image(pageDir.absoluteFilePath(name));
            if (image.isNull()) {
                std::cerr << "manual_pdf: cannot read the picture " << name.toStdString() << "\n";
                return 1;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        }
    }
    doc.markContentsDirty(0, doc.characterCount());

    // The page body, with room for the page number at its foot.
    const QRectF body = pdf.pageLayout().paintRectPixels(pdf.resolution());
    const qreal footer = pdf.resolution() * 0.4;  // 0.4 inch
    const QSizeF textArea(body.width(), body.height() - footer);
    doc.setPageSize(textArea);

    QPainter painter(&pdf);
    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0) pdf.newPage();
        painter.save();
        painter.translate(0, -i * textArea.height());
        doc.drawContents(&painter, QRectF(QPointF(0, i * textArea.height()), textArea));
        painter.restore();
        painter.drawText(QRectF(0, textArea.height(), textArea.width(), footer), Qt::AlignCenter, QString::number(i + 1));
    }
    painter.end();
    if (!QFileInfo(outPath).isFile() || QFileInfo(outPath).size() == 0) {
        std::cerr << "manual_pdf: nothing was written to " << outPath.toStdString() << "\n";
        return 1;
    }
    return 0;
}
