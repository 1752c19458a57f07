#pragma once
// Colours as the settings store them: a Windows colour value 0x00BBGGRR (16744576 is a
// light blue). The one place that converts between that and QColor.

#include <QColor>

namespace nct::gui {

inline QColor colorOfValue(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline quint32 valueOfColor(const QColor &color)
{
    return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
}

} // namespace nct::gui
