// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the lab manual's HTML page, with its pictures, into one PDF file:
// A4 pages, laid out by the toolkit's text document, with a number at the
// foot of each. A heading starts a new page rather than end one, and so does
// a picture rather than leave its caption (the paragraph after it) for the
// next page. No display is needed.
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
#include <QTextCursor>
#include <QTextFragment>
#include <QTextLayout>
#include <QTextImageFormat>
#include <QUrl>

#include <iostream>

namespace {

// The top and bottom of a block's first and last line in the document,
// where the page breaks are.
struct BlockLines {
    qreal firstTop, firstBottom, lastBottom;
};

BlockLines linesOf(const QTextDocument& doc, const QTextBlock& b) {
    const QPointF origin = doc.documentLayout()->blockBoundingRect(b).topLeft();
    const QTextLayout* layout = b.layout();
    if (layout->lineCount() == 0) return {origin.y(), origin.y(), origin.y()};
    const QTextLine first = layout->lineAt(0);
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    return {origin.y() + first.y(), origin.y() + first.y() + first.height(), origin.y() + last.y() + last.height()};
}

bool holdsPicture(const QTextBlock& b) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) return true;
    }
    return false;
}

// Moves to the next page every heading whose page would end before the
// line after it, and every picture whose caption would go over to the next
// page; the whole group of a heading and a picture goes together. Repeated
// until nothing moves, since every move pushes what follows down.
void keepGroupsTogether(QTextDocument& doc, qreal pageHeight) {
    auto pageOf = [pageHeight](qreal y) { return static_cast<int>(y / pageHeight); };
    for (int round = 0; round < 100; ++round) {
        // A change lays out only part of the document at once: the whole
        // is laid out anew before its lines are measured.
        doc.markContentsDirty(0, doc.characterCount());
        bool moved = false;
        for (QTextBlock b = doc.begin(); b.isValid() && !moved; b = b.next()) {
            const bool heading = b.blockFormat().headingLevel() > 0;
            const bool picture = holdsPicture(b);
            const QTextBlock next = b.next();
            if ((!heading && !picture) || !next.isValid()) continue;
            if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
            const BlockLines here = linesOf(doc, b);
            const BlockLines after = linesOf(doc, next);
            // A heading needs the first line after it on its page, a picture
            // the whole of its caption.
            const qreal needed = picture ? after.lastBottom : after.firstBottom;
            if (pageOf(here.firstTop) == pageOf(needed - 1)) continue;
            // A heading or a picture just before it goes along.
            QTextBlock start = b;
            for (QTextBlock before = b.previous(); before.isValid(); before = before.previous()) {
                if (before.blockFormat().headingLevel() == 0 || pageOf(linesOf(doc, before).firstTop) != pageOf(here.firstTop)) break;
                start = before;
            }
            if (start == doc.begin()) continue;
            QTextCursor cursor(start);
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.mergeBlockFormat(format);
            moved = true;
        }
        if (!moved) return;
    }
}

}  // namespace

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
    keepGroupsTogether(doc, textArea.height());

    QPainter painter(&pdf);
    // The screenshots' small text stays sharp: no lossy compression.
    painter.setRenderHint(QPainter::LosslessImageRendering);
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
