// The window's look: one style sheet for the whole application. Named styles are chosen
// per widget with the dynamic property "variant" (Big, Danger, On, Off, Connect,
// SetDefault, DspOn, DspOff for buttons; Small, Title for labels).
#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace tidewell {

namespace colors {
inline constexpr const char* PANEL_BG = "#dce4ef";
inline constexpr const char* CANVAS_BG = "#c8d4e3";
inline constexpr const char* WINDOW_BG = "#d6dde8";
inline constexpr const char* LABEL_TEXT = "#1a2540";
inline constexpr const char* TITLE_TEXT = "#0d1b3e";
inline constexpr const char* SECTION_TITLE = "#1e3a6e";
inline constexpr const char* LOG_TEXT = "#c8daf0";
inline constexpr const char* LOG_BG = "#1e2d40";
// Text of a control that is not available (greyed).
inline constexpr const char* DISABLED_TEXT = "#8a97aa";
}  // namespace colors

// "Segoe UI" and "Consolas" where installed, else the nearest installed families.
QString ui_font_family();
QString mono_font_family();

// Fusion base style plus the style sheet, applied application-wide.
void apply_tidewell_style(QApplication& app);
QString tidewell_style_sheet();

// Gives a widget one of the named styles (or none with an empty name) and re-polishes it.
void set_variant(QWidget* widget, const char* variant);

}  // namespace tidewell
