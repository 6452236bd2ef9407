// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/variantdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/session.h"
#include "ui/common/messages.h"

namespace estlab {

namespace {
// One shared object behind SetVariantHandler and AskVariant; while it is empty, the dialog is
// used.
VariantHandler& variantHandler() {
    static VariantHandler h;
    return h;
}
}  // namespace

VariantDialog::VariantDialog(std::optional<int> current, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VariantDialog"));
    setWindowTitle(QStringLiteral("Вариант задания"));
    // Asked from the bench while a result window may stand on top.
    KeepAboveResultWindows(*this);

    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(
        QStringLiteral("Номер варианта, выданный преподавателем (от %1 до %2):").arg(MinVariant).arg(MaxVariant), this);
    layout->addWidget(prompt);

    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("variantNumber"));
    // Only digits can be typed or pasted; the range is checked as the
    // command line checks it.
    number_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), number_));
    // Filled in before textChanged is connected, so check() is called once by hand below to set
    // the button's first state.
    if (current) number_->setText(QString::number(*current));
    // With the old number selected, typing replaces it at once.
    number_->selectAll();
    prompt->setBuddy(number_);
    layout->addWidget(number_);

    auto* warning = new QLabel(
        QStringLiteral("Опыт начнётся заново, как при запуске программы: новое скрытое истинное среднее и новый "
                       "сигнал. Полученные оценки и открытые графики будут сброшены."),
        this);
    warning->setObjectName(QStringLiteral("variantWarning"));
    warning->setWordWrap(true);
    layout->addWidget(warning);

    auto* buttons = new QDialogButtonBox(this);
    start_ = buttons->addButton(QStringLiteral("Начать"), QDialogButtonBox::AcceptRole);
    start_->setObjectName(QStringLiteral("variantStart"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The button follows variant() itself, so it is enabled exactly when the text parses as a
    // variant; an emptied or unusable number greys it out as it is typed.
    auto check = [this] { start_->setEnabled(variant().has_value()); };
    connect(number_, &QLineEdit::textChanged, this, check);
    check();
    // Keeps the prompt on one line, with 40 pixels to spare for the margins; the wrapped warning
    // adapts to that width.
    setMinimumWidth(fontMetrics().horizontalAdvance(prompt->text()) + 40);
}

// Parsed afresh from the field at each call; no result is stored, so the dialog must still exist
// when this is asked.
std::optional<int> VariantDialog::variant() const { return ParseVariant(number_->text().toStdString()); }

std::optional<int> AskVariant(QWidget* parent, std::optional<int> current) {
    // The handler's answer is passed on as it is, without a check of the range.
    if (variantHandler()) return variantHandler()(parent, current);
    VariantDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Read while the dialog is still alive, since the number exists nowhere but in its field.
    return dialog.variant();
}

// An empty handler makes AskVariant open the dialog again.
void SetVariantHandler(VariantHandler h) { variantHandler() = std::move(h); }

}  // namespace estlab
