#pragma once
// The coverage window GistoGR: the histogram of the mean estimates with one
// confidence interval per realization.

#include <QWidget>

namespace estlab {

class MainWindow;

class GistoGR : public QWidget {
    Q_OBJECT

public:
    // Loading the window keeps it on top, at its own place; it has no title
    // until a display choice gives it one.
    explicit GistoGR(MainWindow& main);

signals:
    // The window is closing and will be deleted.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindow& main_;
};

}  // namespace estlab
