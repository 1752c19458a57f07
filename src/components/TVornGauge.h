#pragma once
// A plain gauge: a value in a range shown as a bar (or pie, needle, text) with its
// percentage. Colours are colour values as the settings store them (0x00BBGGRR).

#include "components/ColorValue.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace nct::gui {

enum class TVornGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

class TVornGauge : public QWidget {
    Q_OBJECT
public:
    explicit TVornGauge(QWidget *parent = nullptr);

    TVornGaugeKind kind() const { return m_kind; }
    void setKind(TVornGaugeKind kind);
    int minValue() const { return m_min; }
    int maxValue() const { return m_max; }
    // A minimum above the maximum (or a maximum below the minimum) is refused with
    // "Value must be between %d and %d" naming the values allowed; the range stays.
    bool setMinValue(int value, QString *error = nullptr);
    bool setMaxValue(int value, QString *error = nullptr);
    int progress() const { return m_progress; }
    // Clipped to the range; the gauge is painted again only when its percentage changes.
    void setProgress(int value);
    // (progress − min) × 100 ÷ (max − min), truncated; 0 for an empty range.
    int percentDone() const;
    // The text drawn: the percentage, "37%".
    QString percentText() const { return QString::number(percentDone()) + QLatin1Char('%'); }
    bool showText() const { return m_showText; }
    void setShowText(bool on);
    bool border() const { return m_border; }
    void setBorder(bool single);
    quint32 foreColor() const { return m_fore; }
    void setForeColor(quint32 bgr);
    quint32 backColor() const { return m_back; }
    void setBackColor(quint32 bgr);

    QSize sizeHint() const override { return {40, 50}; }

    // How often the gauge was painted (each paint is a wake-up of its own).
    int paintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TVornGaugeKind m_kind = TVornGaugeKind::gkHorizontalBar;
    int m_min = 0;
    int m_max = 100;
    int m_progress = 0;
    bool m_showText = true;
    bool m_border = true;
    quint32 m_fore = 0x000000;   // black
    quint32 m_back = 0xFFFFFF;   // white
    int m_paints = 0;
};

} // namespace nct::gui
