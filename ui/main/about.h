// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about window: what the bench is, its version and who made it.

#include <QWidget>

class QLabel;
class QPushButton;

namespace estlab {

class About : public QWidget {
    Q_OBJECT

public:
    explicit About(QWidget* parent = nullptr);

    QPushButton* okButton() const { return ok_; }

private:
    QPushButton* ok_ = nullptr;
};

}  // namespace estlab
