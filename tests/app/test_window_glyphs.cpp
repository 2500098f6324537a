// Every character the window shows can be drawn in the font it is shown in, directly or
// through the fonts Qt falls back to; none comes out as the empty box of a missing glyph.
// Checked on the connected window idle and again with a scan paused (the scanner's buttons
// change their texts), the log filled and the DSP panel built.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QToolTip>
#include <map>
#include <set>
#include <string>

#include "app_fixture.h"

namespace tidewell::testing {
namespace {

// Whether some font Qt would use for `font` has a glyph for `c`.
bool drawable(char32_t c, const QFont& font) {
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph != 0) return true;
    }
    return false;
}

// The texts a widget shows, each in the font it is drawn with.
void add_texts(QWidget* w, std::vector<std::pair<QString, QFont>>& out) {
    w->ensurePolished();
    const QFont font = w->font();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) out.push_back({button->text(), font});
    if (auto* label = qobject_cast<QLabel*>(w)) out.push_back({label->text(), font});
    if (auto* box = qobject_cast<QGroupBox*>(w)) out.push_back({box->title(), font});
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        out.push_back({edit->text(), font});
        out.push_back({edit->placeholderText(), font});
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i) out.push_back({combo->itemText(i), font});
    }
    if (auto* list = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < list->count(); ++i) out.push_back({list->item(i)->text(), font});
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) out.push_back({text->toPlainText(), font});
    if (!w->toolTip().isEmpty()) out.push_back({w->toolTip(), QToolTip::font()});
}

TEST(WindowGlyphs, EveryTextTheWindowShowsHasItsGlyphs) {
    AppHarness h;
    h.start_and_settle();
    ASSERT_TRUE(h.app().cat().is_connected());
    ASSERT_TRUE(h.wait_initial_readouts());
    std::vector<std::pair<QString, QFont>> texts;
    const auto gather = [&] {
        add_texts(&h.app(), texts);
        for (QWidget* w : h.app().findChildren<QWidget*>()) add_texts(w, texts);
    };
    gather();  // idle: the scanner's buttons as they first show
    h.click("scanStartButton");
    ASSERT_TRUE(h.wait_logged_prefix("Scanner started: "));
    h.click("scanPauseButton");
    ASSERT_TRUE(h.pump_until([&] {
        const auto lines = h.screen_lines();
        return !lines.empty() && lines.back().find("Scanner") != std::string::npos;
    }));

    gather();  // paused: their other texts
    h.click("scanStopButton");

    // Each character once per font, and for the report the first text that holds it.
    std::map<QString, std::map<char32_t, QString>> by_font;
    std::map<QString, QFont> fonts;
    for (const auto& [text, font] : texts) {
        fonts.emplace(font.key(), font);
        for (const char32_t c : text.toUcs4()) {
            if (c < 0x20 || QChar::isSpace(c)) continue;
            by_font[font.key()].emplace(c, text);
        }
    }
    ASSERT_GT(by_font.size(), 1u);
    for (const auto& [key, chars] : by_font) {
        for (const auto& [c, text] : chars) {
            EXPECT_TRUE(drawable(c, fonts.at(key)))
                << "U+" << std::hex << static_cast<unsigned>(c) << " in \"" << text.toStdString()
                << "\" (" << fonts.at(key).family().toStdString() << ")";
        }
    }
}

}  // namespace
}  // namespace tidewell::testing
