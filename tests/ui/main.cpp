// SPDX-License-Identifier: GPL-3.0-or-later
// Window tests run inside one QApplication: on the offscreen platform unless
// the desktop they run on names another.

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ui/common/style.h"

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    }
    // Test discovery runs without a display and needs no application.
    std::unique_ptr<QApplication> app;
    // The benches keep their journals in a data folder of this run's own,
    // never the user's.
    QTemporaryDir data;
    if (!listing) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
        app = std::make_unique<QApplication>(argc, argv);
        estlab::ApplyProgramStyle(*app);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
