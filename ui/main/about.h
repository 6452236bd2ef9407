// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about window: what the bench is, its version and who made it.

#include <QWidget>

#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace estlab {

class About : public QWidget {
    Q_OBJECT

public:
    // `variant`: the lab's variant the bench runs, shown in the window.
    explicit About(std::optional<int> variant = std::nullopt, QWidget* parent = nullptr);

    QPushButton* okButton() const { return ok_; }

protected:
    // Esc closes the window, as it would a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* ok_ = nullptr;
};

}  // namespace estlab
