// The floating-point spin edit of the editor frames. It shows its value in the user's locale
// and takes typed numbers with either "." or "," as the decimal separator, as the program's
// files and readers do.
#pragma once

#include <QDoubleSpinBox>

class TKivoSpinEditf : public QDoubleSpinBox {
public:
    explicit TKivoSpinEditf(QWidget* parent = nullptr);

    // The value rounded to the nearest integer, halves to even (for integer fields).
    int IntValue() const;

protected:
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;

private:
    // The typed text with the other separator turned into the locale's.
    QString Normalised(const QString& text) const;
};
