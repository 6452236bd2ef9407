// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fixture that opens the main window on the offscreen platform and records
// every message the program shows instead of opening a modal box.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/main/mainwindow.h"
#include "ui/common/messages.h"
#include "ui/common/savedialog.h"
#include "ui/main/report.h"
#include "ui/main/variantdialog.h"
#include "core/state.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace estlab {

// A fixed message shown with its reason under it, as its two parts; any
// other text whole, with no reason.
inline std::pair<QString, QString> SplitReason(const QString& text) {
    for (int m = 0; m <= static_cast<int>(Message::CannotPlace); ++m) {
        const std::string_view fixed = MessageText(static_cast<Message>(m));
        const QString first = QString::fromUtf8(fixed.data(), static_cast<qsizetype>(fixed.size())) + QLatin1Char('\n');
        if (text.startsWith(first)) return {first.chopped(1), text.mid(first.size())};
    }
    return {text, {}};
}

struct Shown {
    QString text;    // the fixed message: the first line of what was shown
    bool busy;       // the busy pointer was up while the message was shown
    QString reason;  // what is wrong, shown under it; empty when nothing is
};

// Largest |sample − TrueMean| over the generated signal.
inline float peakAroundMean(const ExperimentState& s) {
    float peak = 0;
    for (int i = 0; i < SignalLength; ++i) peak = std::max(peak, std::fabs(s.SignalBuffer[i] - s.TrueMean));
    return peak;
}

inline bool allZero(const ExperimentState& s) {
    for (int i = 0; i < SignalLength; ++i) {
        if (s.SignalBuffer[i] != 0) return false;
    }
    return true;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageHandler([this](QWidget*, const QString& text) {
            const QCursor* cursor = QApplication::overrideCursor();
            const auto [fixed, reason] = SplitReason(text);
            shown.push_back({fixed, cursor && cursor->shape() == Qt::WaitCursor, reason});
        });
        // The dialogs a person answers are cancelled: the variant, the file
        // name of a saved report, the print dialog.
        SetVariantHandler([](QWidget*, std::optional<int>) { return std::optional<int>(); });
        SetSaveFileNameHandler([](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
        SetPrintDialogHandler([](QWidget*, QPrinter&) { return false; });
        state = std::make_unique<ExperimentState>();
    }

    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMessageHandler(nullptr);
        SetVariantHandler(nullptr);
        SetSaveFileNameHandler(nullptr);
        SetPrintDialogHandler(nullptr);
    }

    void open(const std::filesystem::path& dir = ESTLAB_DATA_DIR, std::uint64_t seed = 20240611) {
        window = std::make_unique<MainWindow>(*state, StartupOptions{seed, dir});
        window->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    const MainControls& ui() const { return window->controls(); }

    QStringList texts() const {
        QStringList out;
        for (const Shown& s : shown) out << s.text;
        return out;
    }

    // Chooses an item of a list with the mouse, through its drop-down list.
    void choose(QComboBox* box, int index) {
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_FALSE(view->isVisible());
    }

    // Sets the averager's texts as a choice from the lists would.
    void setTexts(const QString& n, const QString& m, const QString& step = QStringLiteral("1"),
                  const QString& beta = QStringLiteral("0,8")) {
        ui().nList->setEditText(n);
        ui().mList->setEditText(m);
        ui().stepList->setEditText(step);
        ui().betaList->setEditText(beta);
    }

    void expectNormalPointer() const { EXPECT_EQ(QApplication::overrideCursor(), nullptr); }

    std::unique_ptr<ExperimentState> state;
    std::unique_ptr<MainWindow> window;
    std::vector<Shown> shown;
};

}  // namespace estlab
