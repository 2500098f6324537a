// A label sized once for the widest of the texts it will ever show. Its size never changes with
// its text, so a new reading repaints the label without asking the window for a new
// layout, and the widgets beside it stay put. It refits itself when its font or style
// changes.
#pragma once

#include <QLabel>
#include <QStringList>

namespace tidewell {

class SteadyLabel : public QLabel {
  public:
    SteadyLabel(const QStringList& texts, QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void _fit();

    QStringList _texts;
};

}  // namespace tidewell
