/*
 * Sizes a label by trying each candidate text in turn and fixing the largest extent found.
 */
#include "meters/steady_label.h"

#include <QEvent>

namespace tidewell {

SteadyLabel::SteadyLabel(const QStringList& texts, QWidget* parent)
    : QLabel(parent), _texts(texts) {
    _fit();
}

void SteadyLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) _fit();
}

void SteadyLabel::_fit() {
    const QString shown = text();
    QSize size(0, 0);
    for (const QString& candidate : _texts) {
        setText(candidate);
        // Width and height grow separately, so the result may match no single text; an empty list
        // gives 0 by 0.
        size = size.expandedTo(sizeHint());
    }
    setText(shown);
    setFixedSize(size);
}

}  // namespace tidewell
