/*
 * Builds the application's style sheet as text from the colour constants and the two chosen fonts,
 * then sets it over the Fusion base. The sheet is made once per apply call; after that a widget
 * changes its look through its property, which the selectors test, and not through new rules. The
 * font choices are kept for the life of the process, so the first request needs the application
 * object to exist already.
 */
#include "app/style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace tidewell {

namespace {

// Returns the first wanted name that is installed, so the list runs from best to worst. With only
// Noto Sans and DejaVu Sans present, the UI list gives "Noto Sans". The match ignores case and
// returns the spelling of the list. The fallback is not checked against the installed families.
QString first_installed(const QStringList& wanted, const QString& fallback) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : wanted) {
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return fallback;
}

// Each .arg fills the lowest-numbered marker left, in all its places, so the calls must stay in
// marker order: name goes into every %1, then points into %2, and so on to hover in %6.
QString button_rule(const char* name, int points, const char* bg, const char* hover,
                    int padding, const char* pressed = nullptr) {
    QString rule = QStringLiteral(
                       "QPushButton[variant=\"%1\"] { font: bold %2pt \"%3\"; color: white; "
                       "background: %4; padding: %5px; border: 1px solid #2a3f60; "
                       "border-radius: 2px; }\n"
                       "QPushButton[variant=\"%1\"]:hover { background: %6; }\n"
                       "QPushButton[variant=\"%1\"]:disabled { background: #9aa7b8; color: #e8edf3; }\n")
                       .arg(name)
                       .arg(points)
                       .arg(ui_font_family())
                       .arg(bg)
                       .arg(padding)
                       .arg(hover);
    // Comes after the hover rule because a pressed button is usually hovered too, and of equally
    // specific rules the later one wins. Without a pressed colour the hover colour stays during a
    // click.
    if (pressed) {
        rule += QStringLiteral("QPushButton[variant=\"%1\"]:pressed { background: %2; }\n")
                    .arg(name)
                    .arg(pressed);
    }
    return rule;
}

}  // namespace

QString ui_font_family() {
    // A static local: the font list is searched on the first call only, so fonts installed later
    // are not noticed.
    static const QString family =
        first_installed({"Segoe UI", "Open Sans", "Noto Sans", "DejaVu Sans"}, "Sans Serif");
    return family;
}

QString mono_font_family() {
    static const QString family = first_installed(
        {"Consolas", "Inconsolata", "Noto Sans Mono", "DejaVu Sans Mono"}, "Monospace");
    return family;
}

QString tidewell_style_sheet() {
    const QString ui = ui_font_family();
    QString css;
    css += QStringLiteral("QMainWindow { background: %1; }\n").arg(colors::WINDOW_BG);
    css += QStringLiteral("QScrollArea#mainScroll, QWidget#mainCanvas, QWidget[canvas=\"true\"] "
                          "{ background: %1; border: none; }\n")
               .arg(colors::CANVAS_BG);
    css += QStringLiteral(
               "QGroupBox { background: %1; border: 2px groove #9fb0c8; margin-top: 14px; "
               "padding: 10px; }\n"
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; "
               "left: 8px; padding: 1px 4px; color: %2; background: %3; font: bold 10pt \"%4\"; }\n")
               .arg(colors::PANEL_BG, colors::SECTION_TITLE, colors::CANVAS_BG, ui);
    css += QStringLiteral("QGroupBox { font: bold 10pt \"%1\"; color: %2; }\n")
               .arg(ui, colors::SECTION_TITLE);
    css += QStringLiteral("QFrame#plainFrame { background: %1; }\n").arg(colors::PANEL_BG);
    css += QStringLiteral("QLabel { font: bold 10pt \"%1\"; color: %2; background: %3; }\n")
               .arg(ui, colors::LABEL_TEXT, colors::PANEL_BG);
    // Sets only font and text colour; the background still comes from the plain QLabel rule above.
    css += QStringLiteral("QLabel[variant=\"Small\"] { font: 9pt \"%1\"; color: %2; }\n")
               .arg(ui, colors::LABEL_TEXT);
    css += QStringLiteral("QLabel[variant=\"Title\"] { font: bold 13pt \"%1\"; color: %2; }\n")
               .arg(ui, colors::TITLE_TEXT);
    // After the variants, so a greyed read-out (a level the radio refuses in its mode)
    // looks greyed whatever its variant.
    css += QStringLiteral("QLabel:disabled, QLabel[variant=\"Small\"]:disabled, "
                          "QLabel[variant=\"Title\"]:disabled { color: %1; }\n")
               .arg(colors::DISABLED_TEXT);
    css += QStringLiteral("QCheckBox, QComboBox, QSpinBox, QLineEdit { font: 10pt \"%1\"; color: %2; }\n")
               .arg(ui, colors::LABEL_TEXT);
    css += QStringLiteral("QCheckBox { background: %1; }\n").arg(colors::PANEL_BG);
    css += button_rule("Big", 10, "#4a6fa5", "#3a5f95", 6, "#2d4f85");
    css += button_rule("Danger", 11, "#c62828", "#d32f2f", 8);
    css += button_rule("On", 11, "#1b7a34", "#237a3c", 8);
    css += button_rule("Off", 11, "#b71c1c", "#c62828", 8);
    css += button_rule("Connect", 11, "#1b7a34", "#237a3c", 8);
    css += button_rule("SetDefault", 10, "#1b7a34", "#237a3c", 6);
    css += button_rule("DspOn", 10, "#1b7a34", "#237a3c", 5);
    css += button_rule("DspOff", 10, "#b71c1c", "#c62828", 5);
    css += QStringLiteral(
               "QPlainTextEdit#logText { color: %1; background: %2; font: 9pt \"%3\"; "
               "selection-background-color: #3d5a80; }\n")
               .arg(colors::LOG_TEXT, colors::LOG_BG, mono_font_family());
    return css;
}

void apply_tidewell_style(QApplication& app) {
    // The application takes ownership of the created style object.
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setStyleSheet(tidewell_style_sheet());
}

// A null variant is stored as an empty name, so the widget falls back to the rules without a
// variant.
void set_variant(QWidget* widget, const char* variant) {
    widget->setProperty("variant", QString::fromLatin1(variant ? variant : ""));
    // Qt does not re-evaluate property selectors when a dynamic property changes; without unpolish
    // and polish the old look would stay.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace tidewell
