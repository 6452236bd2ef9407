#pragma once
// The chart window GrForm: one chart of the display chosen on the main
// window, floating over the main window's screen area.

#include <QWidget>

namespace estlab {

class MainWindow;

class GrForm : public QWidget {
    Q_OBJECT

public:
    // Loading the window keeps it on top and lays it over FRM1Pic.
    explicit GrForm(MainWindow& main);

signals:
    // The window is closing and will be deleted.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MainWindow& main_;
};

}  // namespace estlab
