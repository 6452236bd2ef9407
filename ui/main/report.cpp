// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/report.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>

#include "core/reportcontent.h"
#include "core/session.h"
#include "ui/common/messages.h"
#include "ui/common/savedialog.h"

namespace estlab {

namespace {

// The handler lives in a function-local static and is handed out by reference, so
// SetPrintDialogHandler writes the same object that PrintReport reads. It starts as an empty
// std::function, which tests false and means the real print dialog.
PrintDialogHandler& printDialogHandler() {
    static PrintDialogHandler h;
    return h;
}

const QString kReportHeading = QString::fromUtf8(ReportHeading);
const QString kLabTitle = QString::fromUtf8(ReportLabTitle);

// Shared by the PDF writer and the printer, so both lay the report out alike. The margins are
// left, top, right, bottom: of A4's 210 x 297 mm they leave 180 x 273 mm to draw on.
QPageLayout reportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12),
                       QPageLayout::Millimeter);
}

// A value written as the program writes numbers ("-1,234E+05", "—").
bool isNumber(const QString& value) {
    // The pattern tests which characters occur, not their order: "-1,234E+05" and "—" pass, while
    // a space, a letter other than E or an empty value makes the value plain text for table().
    static const QRegularExpression number(QStringLiteral("^[-+0-9,E]+$|^—$"));
    return number.match(value).hasMatch();
}

// Draws on one page after another. Places and sizes are given in
// millimetres of the page's printable area and turned into the device's
// pixels here, so fonts keep their sizes in points on any resolution.
class ReportPen {
public:
    // At 300 dpi a millimetre is 300 / 25.4, about 11.8 pixels. page_ is computed from perMm_, so
    // perMm_ must stay declared before it. The resolution is read once here and has to be final by
    // then.
    ReportPen(QPainter& painter, QPagedPaintDevice& device)
        : p_(painter), device_(device), perMm_(device.logicalDpiX() / 25.4),
          page_(0, 0, device.width() / perMm_, device.height() / perMm_) {}

    const QRectF& page() const { return page_; }

    void newPage() { device_.newPage(); }

    // Text in `box`, wrapped to its width between words (or anywhere, with
    // Qt::TextWrapAnywhere); returns the height it took.
    double text(const QRectF& box, const QString& text, double points, bool bold = false,
                Qt::Alignment align = Qt::AlignLeft, int wrap = Qt::TextWordWrap) {
        // The font has to be set before boundingRect, which measures with the painter's current
        // font. The pen is reset as well, since line() may have left it grey.
        setFont(points, bold);
        p_.setPen(Qt::black);
        const int flags = static_cast<int>(align) | Qt::AlignTop | wrap;
        const QRectF used = p_.boundingRect(px(box), flags, text);
        p_.drawText(px(box), flags, text);
        return used.height() / perMm_;
    }

    // The width `text` takes in millimetres.
    double width(const QString& text, double points, bool bold = false) {
        // Measures in the font that text() would use for the same arguments; the painter keeps
        // that font afterwards.
        setFont(points, bold);
        return p_.fontMetrics().horizontalAdvance(text) / perMm_;
    }

    // A number on one line in `box`, whole: in a smaller font when it is
    // too wide, broken anywhere only when even that does not fit.
    double number(const QRectF& box, const QString& value, double points) {
        // From the table's 9.5 points the size falls in steps of 0.5, at most six of them, down to
        // 6.5. Widths are measured in bold because the number is drawn in bold.
        const double smallest = 6.5;
        while (points > smallest && width(value, points, true) > box.width()) points -= 0.5;
        return text(box, value, points, true, Qt::AlignLeft, Qt::TextWrapAnywhere);
    }

    void line(QPointF from, QPointF to, double widthMm, QColor colour = Qt::black) {
        // Pen widths are in device pixels here, so the width is scaled like the coordinates: 0.2
        // mm is about 2.4 pixels at 300 dpi.
        p_.setPen(QPen(colour, widthMm * perMm_));
        p_.drawLine(from * perMm_, to * perMm_);
    }

    // A titled table of names and values, the names taking `nameShare` of
    // the width; returns its height.
    double table(const QRectF& box, const QString& title, const QList<NamedValue>& rows, double nameShare) {
        const QColor rule(150, 150, 150);
        double y = box.top() + text(box, title, 11, true) + 1.5;
        const double nameWidth = box.width() * nameShare;
        line({box.left(), y}, {box.right(), y}, 0.2, rule);
        for (const NamedValue& row : rows) {
            // The 30 mm is just room to wrap in; the row's real height comes from what text() and
            // number() return. In an 87 mm column with a share of 0.62, the name gets 51.9 mm and
            // the value 32.1 mm.
            const QRectF name(box.left() + 1, y + 1, nameWidth - 2, 30);
            const QRectF value(box.left() + nameWidth, y + 1, box.width() - nameWidth - 1, 30);
            // A number stays whole on one line; words (the task, the
            // kind, a curve's sizes) wrap between them at the table's size.
            const double height = isNumber(row.value) ? number(value, row.value, 9.5)
                                                      : text(value, row.value, 9.5, true);
            // The name is drawn inside this expression, not merely measured. The taller of the two
            // cells sets the row's height, with 1 mm above and 1 mm below.
            y += std::max(text(name, row.name, 9.5), height) + 2;
            line({box.left(), y}, {box.right(), y}, 0.2, rule);
        }
        return y - box.top();
    }

    // A result window's picture under its title, as large as `box` allows
    // with its proportions kept.
    void picture(const QRectF& box, const Picture& picture) {
        const QString title = picture.title.trimmed().isEmpty() ? QString::fromUtf8(ReportUntitledWindow)
                                                                : QString::fromUtf8(ReportWindowCaption) + picture.title.trimmed();
        const double top = box.top() + text(box, title, 10, true) + 2;
        const QRectF room = px(QRectF(box.left(), top, box.width(), box.bottom() - top));
        // With no size or no room left the title stands alone; this also keeps the divisions below
        // from dividing by zero.
        if (picture.size.isEmpty() || room.height() <= 0) return;
        // The tighter direction decides. A picture of 800 x 600 in a room of 2000 x 1200 pixels
        // gets min(2.5, 2) = 2, becomes 1600 x 1200 and is centred with 200 pixels on each side.
        const double scale = std::min(room.width() / picture.size.width(), room.height() / picture.size.height());
        const QSizeF size = QSizeF(picture.size) * scale;
        const QRectF place(room.left() + (room.width() - size.width()) / 2, room.top(), size.width(), size.height());
        // The clip is set before the transform because `place` is in device pixels, and the
        // translation comes before the scaling so that the offset is not scaled too. Restoring
        // before the frame is drawn keeps its line at 0.3 mm and unclipped.
        p_.save();
        p_.setClipRect(place);
        p_.translate(place.topLeft());
        p_.scale(scale, scale);
        picture.paint(p_);
        p_.restore();
        p_.setPen(QPen(Qt::black, 0.3 * perMm_));
        // Without this, drawRect could fill the frame and cover the picture.
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(place);
    }

    // The lines the student fills in by hand.
    void studentBlock(const QRectF& box) {
        const double y = box.top();
        auto field = [&](double left, double right, const QString& caption) {
            text(QRectF(left, y, right - left, 8), caption, 10);
            // The line starts 2 mm after the caption, whatever its length, and runs to the field's
            // right end.
            line({left + width(caption, 10) + 2, y + 5}, {right, y + 5}, 0.25);
        };
        const double split = box.left() + box.width() * 0.68;
        field(box.left(), split - 4, QString::fromUtf8(ReportStudentCaption));
        field(split, box.right(), QString::fromUtf8(ReportGroupCaption));
        text(QRectF(box.left(), y + 10, box.width(), 8), QString::fromUtf8(ReportConclusionsCaption), 10, true);
        for (double rule = y + 24; rule <= box.bottom(); rule += 8) {
            line({box.left(), rule}, {box.right(), rule}, 0.2, QColor(120, 120, 120));
        }
    }

private:
    QRectF px(const QRectF& mm) const {
        return QRectF(mm.left() * perMm_, mm.top() * perMm_, mm.width() * perMm_, mm.height() * perMm_);
    }

    void setFont(double points, bool bold) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(points);
        font.setBold(bold);
        p_.setFont(font);
    }

    // Both are borrowed and must outlive the pen.
    QPainter& p_;
    QPagedPaintDevice& device_;
    double perMm_;
    QRectF page_;
};

QString reportFileName(const LabReport& report) {
    return report.variant ? QStringLiteral("отчёт-вариант-%1.pdf").arg(*report.variant) : QStringLiteral("отчёт.pdf");
}

}  // namespace

int PaintReport(QPagedPaintDevice& device, const LabReport& report) {
    QPainter painter;
    // Zero pages tells the caller that painting could not start on this device.
    if (!painter.begin(&device)) return 0;
    ReportPen pen(painter, device);
    const QRectF page = pen.page();

    // `y` runs down the page: each block adds the height it really took plus a gap, so a heading
    // that wraps pushes the rest down.
    double y = page.top();
    y += pen.text(QRectF(page.left(), y, page.width(), 20), kReportHeading, 15, true, Qt::AlignHCenter) + 1;
    y += pen.text(QRectF(page.left(), y, page.width(), 20), kLabTitle, 11, false, Qt::AlignHCenter) + 3;
    const QString gap = QStringLiteral("     ");
    const QString about = QString::fromUtf8(ReportDateCaption) +
                          report.made.toString(QStringLiteral("dd.MM.yyyy HH:mm")) + gap +
                          QString::fromUtf8(ReportVariantCaption) + QString::fromStdString(VariantText(report.variant)) +
                          gap + QString::fromUtf8(ReportProgramCaption) + report.program;
    y += pen.text(QRectF(page.left(), y, page.width(), 12), about, 9.5, false, Qt::AlignHCenter) + 5;

    const double column = (page.width() - 6) / 2;
    // Both calls draw as well as measure. The tables stand side by side, so the longer one decides
    // where the picture begins.
    const double tables =
        std::max(pen.table(QRectF(page.left(), y, column, 120), QString::fromUtf8(ReportParametersTitle), report.parameters,
                           0.62),
                 pen.table(QRectF(page.left() + column + 6, y, column, 120), QString::fromUtf8(ReportReadoutsTitle),
                           report.readouts, 0.52));
    y += tables + 5;

    // The student's block is fixed at the bottom and the picture takes what is left, so longer
    // tables shrink the picture. On a page 273 mm high with y = 100, it gets 273 - 46 - 4 - 100 =
    // 123 mm, its title included.
    const double studentHeight = 46;
    const QRectF pictureBox(page.left(), y, page.width(), page.bottom() - studentHeight - 4 - y);
    if (report.pictures.empty()) {
        pen.text(pictureBox, QString::fromUtf8(ReportNoWindowsText), 10);
    } else {
        pen.picture(pictureBox, report.pictures.front());
    }
    pen.studentBlock(QRectF(page.left(), page.bottom() - studentHeight, page.width(), studentHeight));

    int pages = 1;
    // Starts at the second picture, as the first is already on page one. With no picture or one,
    // the loop is skipped and the count stays 1.
    for (std::size_t i = 1; i < report.pictures.size(); ++i, ++pages) {
        pen.newPage();
        const double top = page.top() +
                           pen.text(page, kReportHeading + QString::fromUtf8(ReportContinuedCaption) +
                                              QString::fromStdString(VariantText(report.variant)),
                                    9.5) +
                           4;
        pen.picture(QRectF(page.left(), top, page.width(), page.height() * 0.6), report.pictures[i]);
    }
    painter.end();
    return pages;
}

QByteArray ReportPdf(const LabReport& report) {
    QByteArray bytes;
    {
        // The inner block destroys the writer and then the buffer before `bytes` is returned, so
        // nothing still writes into the array.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(reportPageLayout());
        // Must come before PaintReport, whose pen derives its scale from the device's resolution.
        writer.setResolution(300);
        writer.setTitle(kReportHeading);
        writer.setCreator(report.program);
        PaintReport(writer, report);
    }
    return bytes;
}

QString SaveReportPdf(QWidget* parent, const LabReport& report) {
    const QString chosen =
        AskSaveFileName(parent, QStringLiteral("Сохранить отчёт в PDF"),
                        StartFolder(false) + QLatin1Char('/') + reportFileName(report),
                        QStringLiteral("Документ PDF (*.pdf);;Все файлы (*)"));
    if (chosen.isEmpty()) return {};
    QString path = chosen;
    // "отчёт" becomes "отчёт.pdf", while a name with another ending, such as "отчёт.txt", is kept
    // as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    // Returns the path with any added ending, which may differ from the name chosen.
    return WriteWholeFile(parent, path, ReportPdf(report)) ? path : QString();
}

bool PrintReport(QWidget* parent, const LabReport& report) {
    QPrinter printer(QPrinter::HighResolution);
    // Set before the handler or the dialog gets the printer, so either one starts from the
    // report's layout.
    printer.setPageLayout(reportPageLayout());
    printer.setDocName(kReportHeading);
    printer.setCreator(report.program);
    if (printDialogHandler()) {
        // A refusal ends quietly, just like cancelling the dialog below.
        if (!printDialogHandler()(parent, printer)) return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
        KeepAboveResultWindows(dialog);
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    if (PaintReport(printer, report) == 0) {
        ShowMessage(parent, QStringLiteral("Не удалось напечатать отчёт: принтер недоступен."));
        return false;
    }
    return true;
}

// Installing an empty handler brings the print dialog back.
void SetPrintDialogHandler(PrintDialogHandler h) { printDialogHandler() = std::move(h); }

}  // namespace estlab
