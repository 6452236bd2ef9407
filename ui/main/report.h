// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one-page lab report of the menu "Печать": what the student ran, every
// read-out of the bench, the pictures of the open result windows and a
// blank block for the name, the group and the conclusions. It never shows
// the hidden true mean.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "ui/results/chartmenu.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace estlab {

struct LabReport {
    QString program;               // "estlab 3.2.0"
    QDateTime made;                // when the report was asked for
    std::optional<int> variant;    // none: "без варианта"
    QList<NamedValue> parameters;  // as the exports name them, with β's factor
    QList<NamedValue> readouts;    // caption and value as the bench shows them
    std::vector<Picture> pictures; // of the open result windows, in order
};

// Draws the report on A4 pages of `device`, the first picture on the first
// page and each further picture on a page of its own; returns the number of
// pages drawn.
int PaintReport(QPagedPaintDevice& device, const LabReport& report);

// The report as a PDF document.
QByteArray ReportPdf(const LabReport& report);

// Asks for a file name in the documents folder (".pdf" added when the name
// has no ending) and writes the report there. A file that cannot be written
// gets a message. Returns the path written, or an empty text.
QString SaveReportPdf(QWidget* parent, const LabReport& report);

// Asks for a printer in the system's print dialog and prints the report
// there; returns whether it was printed.
bool PrintReport(QWidget* parent, const LabReport& report);

// While a handler is installed, PrintReport hands it the printer set up for
// the report in place of the print dialog; the handler answers whether to
// print.
using PrintDialogHandler = std::function<bool(QWidget* parent, QPrinter& printer)>;
void SetPrintDialogHandler(PrintDialogHandler handler);

}  // namespace estlab
