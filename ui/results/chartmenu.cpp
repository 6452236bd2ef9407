// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/chartmenu.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgGenerator>


#include "ui/common/messages.h"
#include "core/csv.h"
#include "core/numtext.h"
#include "core/runparameters.h"
#include "core/session.h"
#include "ui/common/savedialog.h"
#include "ui/results/resulthost.h"

namespace estlab {

namespace {

// Turns a Picture or CSV text into bytes in memory, then puts the result on disk or the clipboard.
// SavePicture and SaveCsv share one path: ask for a name, settle its ending, encode, and pass the
// bytes to WriteWholeFile, which also reports a failed write. The descriptive lines of an export
// take another: ExperimentParameters gathers rows from the host, ExperimentNotes puts the general
// lines before them, and CsvPreamble turns the list into text.
const QString kPictureFormatMessage = QStringLiteral(
    "Изображение сохраняется в формате PNG или SVG: имя файла должно оканчиваться на .png или .svg.");

// Both texts go into one arg() call, so a "%2" inside the path is not mistaken for the place of
// the reason.
QString cannotWriteMessage(const QString& path, SaveFailure failure) {
    return QStringLiteral("Не удалось сохранить файл\n%1\n%2")
        .arg(QDir::toNativeSeparators(path), SaveFailureReason(failure));
}

QString qtext(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

namespace {

// The size comes from the raster itself, so on a scaled display the PNG can have more pixels than
// picture.size: 400 by 250 at ratio 2 gives 800 by 500.
QByteArray pngOf(const Picture& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.raster().save(&buffer, "PNG");
    return bytes;
}

}  // namespace

bool WriteWholeFile(QWidget* parent, const QString& path, const QByteArray& bytes) {
    // The view borrows the bytes without copying; its explicit length keeps the zero bytes of a
    // PNG from ending the data early.
    const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const auto failure = SaveFileWhole(path, data)) {
        ShowMessage(parent, cannotWriteMessage(path, *failure));
        return false;
    }
    return true;
}

QList<NamedValue> NamedValues(const std::vector<NamedText>& rows) {
    QList<NamedValue> values;
    for (const NamedText& row : rows) values.append({qtext(row.name), qtext(row.value)});
    return values;
}

QList<NamedValue> ExperimentParameters(ResultHost& host, DisplayCode shown, WithConfidenceFactor factor) {
    const ShownRuns runs{host.state().TaskMode, host.signalRun(), host.averagingRun(), host.studyCurves(),
                         host.state().MultiCurve == 1};
    return NamedValues(ExperimentParameterRows(runs, shown, factor));
}

QStringList ExperimentNotes(ResultHost& host, const QString& title, DisplayCode shown) {
    // Four general lines come first even when the title is empty, so the parameters start at the
    // fifth.
    QStringList notes;
    notes << QStringLiteral("Программа: %1").arg(qtext(ProgramAndVersion()))
          << QStringLiteral("Дата: %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")))
          << QStringLiteral("Вариант: %1").arg(qtext(VariantText(host.variant())))
          << QStringLiteral("Окно: %1").arg(title.trimmed());
    for (const NamedValue& p : ExperimentParameters(host, shown, WithConfidenceFactor::Yes)) {
        notes << p.name + QStringLiteral(": ") + p.value;
    }
    return notes;
}

QString CsvPreamble(const QStringList& notes) {
    std::vector<std::string> lines;
    for (const QString& note : notes) lines.push_back(note.toStdString());
    // The vector of std::string selects the core overload; passing a QStringList here would make
    // this function call itself.
    return QString::fromStdString(CsvPreamble(lines));
}

QByteArray CsvBytes(const QString& text) {
    // The mark lets spreadsheets recognise UTF-8, which the Cyrillic text needs. The text passed
    // in must not carry one already.
    return QByteArray(CsvByteOrderMark.data(), static_cast<qsizetype>(CsvByteOrderMark.size())) + text.toUtf8();
}

QByteArray SvgOf(const Picture& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(picture.size);
    svg.setViewBox(QRect(QPoint(0, 0), picture.size));
    svg.setTitle(picture.title.trimmed());
    svg.setDescription(qtext(ProgramAndVersion()));
    QPainter painter(&svg);
    picture.paint(painter);
    // The generator completes the document when painting ends, so the bytes must not be read
    // before this.
    painter.end();
    // The generator gives the size in millimetres, which viewers turn back
    // into pixels at differing resolutions; plain numbers are pixels in all.
    const qsizetype header = bytes.indexOf("viewBox");
    // Only the part before the first viewBox is edited, which leaves width and height attributes
    // of drawn shapes alone. If it isn't found, the index is -1 and the document stays as
    // generated.
    if (header > 0) {
        QString head = QString::fromUtf8(bytes.left(header));
        static const QRegularExpression size(QStringLiteral("width=\"[^\"]*\" height=\"[^\"]*\""));
        // A 400 by 250 picture gets width="400" height="250", matching its viewBox, so one unit is
        // one pixel.
        head.replace(size, QStringLiteral("width=\"%1\" height=\"%2\"").arg(picture.size.width()).arg(picture.size.height()));
        bytes = head.toUtf8() + bytes.mid(header);
    }
    return bytes;
}

void CopyPicture(const Picture& picture) { QGuiApplication::clipboard()->setImage(picture.raster()); }

QString StartFolder(bool pictures) {
    const QString folder = QStandardPaths::writableLocation(pictures ? QStandardPaths::PicturesLocation
                                                                     : QStandardPaths::DocumentsLocation);
    // The system may name a standard folder that does not exist, or none at all.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString SavePicture(QWidget* parent, const Picture& picture, const QString& defaultName) {
    const QString chosen =
        AskSaveFileName(parent, QStringLiteral("Сохранить изображение"), StartFolder(true) + QLatin1Char('/') + defaultName,
                        QStringLiteral("Рисунок PNG (*.png);;Рисунок SVG (*.svg)"));
    // A cancelled dialog returns the same empty text as a failed save, but shows no message.
    if (chosen.isEmpty()) return {};
    QString path = chosen;
    // Only what follows the last dot counts, in any case: "A.PNG" is accepted, while "plot.v2" has
    // the ending "v2" and is refused below.
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) {
        path += QStringLiteral(".png");
        suffix = QStringLiteral("png");
    }
    if (suffix != QStringLiteral("png") && suffix != QStringLiteral("svg")) {
        ShowMessage(parent, kPictureFormatMessage);
        return {};
    }
    const QByteArray bytes = suffix == QStringLiteral("svg") ? SvgOf(picture) : pngOf(picture);
    return WriteWholeFile(parent, path, bytes) ? path : QString();
}

QString SaveCsv(QWidget* parent, const QString& csv, const QString& defaultName) {
    const QString chosen =
        AskSaveFileName(parent, QStringLiteral("Экспорт данных"), StartFolder(false) + QLatin1Char('/') + defaultName,
                        QStringLiteral("Данные CSV (*.csv);;Все файлы (*)"));
    if (chosen.isEmpty()) return {};
    QString path = chosen;
    // Unlike pictures, any ending is kept: "run" becomes "run.csv", but "run.txt" stays and still
    // receives CSV text.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    return WriteWholeFile(parent, path, CsvBytes(csv)) ? path : QString();
}

}  // namespace estlab
