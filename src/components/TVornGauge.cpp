/*
 * Draws a value between a minimum and a maximum as a bar, pie, needle or text only, with an
 * optional percentage on top. Each setter repaints only when its value changes, and setProgress
 * only when the whole percentage changes, so most updates cost no paint. paintEvent counts every
 * paint it performs.
 */
#include "components/TVornGauge.h"

#include <QPainter>

#include <climits>
#include <cmath>
#include <numbers>

namespace nct::gui {

namespace {
QString outOfRange(int low, int high)
{
    return QStringLiteral("Value must be between %1 and %2").arg(low).arg(high);
}
} // namespace

TVornGauge::TVornGauge(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(sizeHint());
}

void TVornGauge::setKind(TVornGaugeKind kind)
{
    if (kind != m_kind) {
        m_kind = kind;
        update();
    }
}

bool TVornGauge::setMinValue(int value, QString *error)
{
    if (value > m_max) {
        if (error)
            *error = outOfRange(-INT_MAX, m_max);
        return false;
    }
    if (value != m_min) {
        m_min = value;
        // Raising the minimum pulls the progress up with it, just as lowering the maximum pulls it
        // down below, so the progress stays inside the range.
        m_progress = std::max(m_progress, m_min);
        update();
    }
    return true;
}

bool TVornGauge::setMaxValue(int value, QString *error)
{
    if (value < m_min) {
        if (error)
            *error = outOfRange(m_min, INT_MAX);
        return false;
    }
    if (value != m_max) {
        m_max = value;
        m_progress = std::min(m_progress, m_max);
        update();
    }
    return true;
}

int TVornGauge::percentDone() const
{
    // Widened to 64 bits so that a range such as -INT_MAX..INT_MAX cannot overflow. Equal bounds
    // give a range of 0, and therefore 0 percent.
    const qint64 range = qint64(m_max) - m_min;
    if (range <= 0)
        return 0;
    // For a range of 0..200 with progress 75, this gives 75 × 100 / 200 = 37.
    return int((qint64(m_progress) - m_min) * 100 / range);
}

void TVornGauge::setProgress(int value)
{
    const int clipped = std::clamp(value, m_min, m_max);
    if (clipped == m_progress)
        return;
    const int before = percentDone();
    m_progress = clipped;
    // For a range of 0..1000, progress 500 and progress 505 both give 50%, so changing one to the
    // other does not repaint.
    if (percentDone() != before)
        update();
}

void TVornGauge::setShowText(bool on)
{
    if (on != m_showText) {
        m_showText = on;
        update();
    }
}

void TVornGauge::setBorder(bool single)
{
    if (single != m_border) {
        m_border = single;
        update();
    }
}

void TVornGauge::setForeColor(quint32 bgr)
{
    if (bgr != m_fore) {
        m_fore = bgr;
        update();
    }
}

void TVornGauge::setBackColor(quint32 bgr)
{
    if (bgr != m_back) {
        m_back = bgr;
        update();
    }
}

void TVornGauge::paintEvent(QPaintEvent *)
{
    ++m_paints;
    QPainter p(this);
    QRect inner = rect();
    if (m_border) {
        p.fillRect(inner, Qt::black);
        // The border is a one-pixel black frame, and everything else is drawn inside it.
        inner.adjust(1, 1, -1, -1);
    }
    const QColor back = colorOfValue(m_back), fore = colorOfValue(m_fore);
    p.fillRect(inner, back);
    const int percent = percentDone();
    switch (m_kind) {
    case TVornGaugeKind::gkText:
        break;
    case TVornGaugeKind::gkHorizontalBar: {
        // Uses integer arithmetic, so a 40-pixel-wide bar at 37% is 14 pixels wide.
        const int width = inner.width() * percent / 100;
        p.fillRect(QRect(inner.left(), inner.top(), width, inner.height()), fore);
        break;
    }
    case TVornGaugeKind::gkVerticalBar: {
        const int height = inner.height() * percent / 100;
        // The bar grows upward from the bottom edge. bottom() is the last row inside the
        // rectangle, hence the +1.
        p.fillRect(QRect(inner.left(), inner.bottom() + 1 - height, inner.width(), height), fore);
        break;
    }
    case TVornGaugeKind::gkPie: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(fore);
        // Qt measures angles in sixteenths of a degree. The pie starts at 12 o'clock (90°) and
        // sweeps clockwise (a negative span); 25% spans -1440.
        p.drawPie(inner.adjusted(0, 0, -1, -1), 90 * 16, -percent * 360 * 16 / 100);
        break;
    }
    case TVornGaugeKind::gkNeedle: {
        p.setRenderHint(QPainter::Antialiasing);
        // The pivot is at the bottom centre. 0% points left (angle π) and 100% points right (angle
        // 0). The radius fits both half the width and the full height.
        const QPointF centre(inner.center().x(), inner.bottom());
        const double radius = std::min(inner.width() / 2.0, double(inner.height()));
        const double angle = std::numbers::pi * (1.0 - percent / 100.0);
        p.setPen(QPen(fore, 2));
        p.drawLine(centre, centre + QPointF(radius * std::cos(angle), -radius * std::sin(angle)));
        break;
    }
    }
    if (m_showText) {
        // White combined by exclusive or stays readable on both the bar and the back.
        QFont font = p.font();
        // Without antialiasing each text pixel is either drawn or not, so exclusive or never meets
        // blended edge pixels.
        font.setStyleStrategy(QFont::NoAntialias);
        p.setFont(font);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(Qt::white);
        p.drawText(inner, Qt::AlignCenter, percentText());
    }
}

} // namespace nct::gui
