// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace estlab {

// A read-out: a white label with a single border whose number is always
// shown whole. A long number (15 digits) first takes a somewhat smaller
// font, then the box grows to the right into the free edge of its panel,
// and only then does the font get smaller still. A short number puts the box
// back to its own width. A class of its own, so that the main layout's
// accessibility factory is asked for it before the toolkit's label is.
class ReadOutLabel : public QLabel {
    Q_OBJECT
public:
    ReadOutLabel(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont withSize(double points) const;
    // Frame and text margins across the box.
    double margins() const;

    int designWidth_ = 0;
};

}  // namespace estlab
