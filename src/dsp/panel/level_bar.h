// One level bar of the DSP panel: a 14-pixel strip with a filled bar from the left edge.
#pragma once

#include <QColor>
#include <QWidget>

namespace tidewell {

class LevelBar : public QWidget {
  public:
    static constexpr int HEIGHT = 14;
    LevelBar(const QColor& start_colour, QWidget* parent);

    // Width is the strip's width times min(value, 1), whole pixels; red above 0.9.
    void show_level(double value);
    void reset();
    int bar_width() const { return _bar_width; }
    QColor bar_colour() const { return _colour; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int _bar_width = 0;
    QColor _colour;
};

}  // namespace tidewell
