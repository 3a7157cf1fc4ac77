/*
 * Lets a spin box accept either decimal separator by rewriting the typed text before the base
 * class checks and converts it.
 */
#include "TKivoSpinEditf.h"

#include <cmath>

TKivoSpinEditf::TKivoSpinEditf(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    // valueChanged then waits until editing ends instead of firing for each keystroke.
    setKeyboardTracking(false);
}

int TKivoSpinEditf::IntValue() const
{
    return int(std::nearbyint(value()));
}

QString TKivoSpinEditf::Normalised(const QString& text) const
{
    const QString decimal = locale().decimalPoint();
    QString out = text;
    // Only a single separator is ever a decimal point; group separators stay as typed.
    const QChar other = decimal == QLatin1String(",") ? QLatin1Char('.') : QLatin1Char(',');
    // With a "," locale "1.5" becomes "1,5", while "1.234,5" and "1.234.567" stay as typed.
    if (out.count(other) == 1 && !out.contains(decimal))
        out.replace(other, decimal);
    return out;
}

double TKivoSpinEditf::valueFromText(const QString& text) const
{
    return QDoubleSpinBox::valueFromText(Normalised(text));
}

QValidator::State TKivoSpinEditf::validate(QString& text, int& pos) const
{
    QString normalised = Normalised(text);
    return QDoubleSpinBox::validate(normalised, pos);
}
