// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the right-click menus of the result windows do with a picture and its
// data: copy the picture, save it as PNG or SVG, and export the data as a
// CSV file that describes the experiment it came from.
//
// The CSV files are those of core/csv.h (for spreadsheets in a Russian
// locale), with numbers in the program's general form.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "core/reportcontent.h"
#include "core/state.h"

class QPainter;
class QWidget;

namespace estlab {

class ResultHost;

// The texts of the menu items.
inline const QString kCopyPictureText = QStringLiteral("Копировать изображение");
inline const QString kSavePictureText = QStringLiteral("Сохранить изображение…");
inline const QString kExportDataText = QStringLiteral("Экспорт данных (CSV)…");
inline const QString kResetZoomText = QStringLiteral("Сбросить масштаб");
inline const QString kGridText = QStringLiteral("Сетка");
inline const QString kTheoryText = QStringLiteral("Теоретическая кривая");

// A picture of a result window, as pixels and as drawing commands.
struct Picture {
    QSize size;                             // pixels
    std::function<QImage()> raster;         // the picture as on screen
    std::function<void(QPainter&)> paint;   // draws it into a painter of `size`
    QString title;                          // the window's title
    DisplayCode display = ModeNone;         // the display it shows
};

// A parameter of the experiment as the program names it, with its value as
// written in the exports and the report.
struct NamedValue {
    QString name;
    QString value;
};

// The parameters of the run whose results the display `shown` draws, as
// ExperimentParameterRows (core/reportcontent.h) gives them for the runs
// `host` shows.
QList<NamedValue> ExperimentParameters(ResultHost& host, DisplayCode shown,
                                       WithConfidenceFactor factor = WithConfidenceFactor::No);

// The rows of core/reportcontent.h as the windows write them.
QList<NamedValue> NamedValues(const std::vector<NamedText>& rows);

// The lines that describe the experiment a window shows, without the '#':
// the program and its version, the date, the lab's variant (or "без
// варианта"), the window's title, then the parameters of `shown`, β's
// factor among them, as "name: value".
QStringList ExperimentNotes(ResultHost& host, const QString& title, DisplayCode shown);

// CsvPreamble of core/csv.h for texts of the windows. (The chart's file is
// the bench session's, ChartCsvOf of core/benchsession.h.)
QString CsvPreamble(const QStringList& notes);

// The CSV text begun with the byte-order mark, as bytes.
QByteArray CsvBytes(const QString& text);

// The picture as an SVG document of its size.
QByteArray SvgOf(const Picture& picture);

// The picture on the clipboard.
void CopyPicture(const Picture& picture);

// Asks for a file name in the pictures folder and writes the picture there,
// as SVG for a name ending in ".svg", as PNG for ".png" or no ending. Any
// other ending, or a file that cannot be written, gets a message and nothing
// is written. Returns the path written, or an empty text.
QString SavePicture(QWidget* parent, const Picture& picture, const QString& defaultName);

// Asks for a file name in the documents folder and writes the CSV text
// there (".csv" added when the name has no ending). A file that cannot be
// written gets a message. Returns the path written, or an empty text.
QString SaveCsv(QWidget* parent, const QString& csv, const QString& defaultName);

// Writes the whole file or nothing (through a temporary file); a failure is
// told to the user.
bool WriteWholeFile(QWidget* parent, const QString& path, const QByteArray& bytes);

// The folder a save dialog starts in: the standard one when it exists,
// otherwise the home folder.
QString StartFolder(bool pictures);

}  // namespace estlab
