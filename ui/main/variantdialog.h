// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog of "Задания" → "Вариант…": asks for the number of the variant
// the teacher gave, which starts the experiment anew from that variant.

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace estlab {

class VariantDialog : public QDialog {
    Q_OBJECT

public:
    // `current`: the variant the bench runs now, offered again.
    explicit VariantDialog(std::optional<int> current, QWidget* parent = nullptr);

    // The number typed, when it is a variant; else nothing.
    std::optional<int> variant() const;

    QLineEdit* numberField() const { return number_; }
    QPushButton* startButton() const { return start_; }

private:
    QLineEdit* number_ = nullptr;
    QPushButton* start_ = nullptr;
};

// Shows the dialog and waits: the variant chosen, or nothing when the
// student cancels.
std::optional<int> AskVariant(QWidget* parent, std::optional<int> current);

// While a handler is installed, AskVariant calls it instead of opening the
// dialog, so that tests can answer in place of a person.
using VariantHandler = std::function<std::optional<int>(QWidget* parent, std::optional<int> current)>;
void SetVariantHandler(VariantHandler handler);

}  // namespace estlab
