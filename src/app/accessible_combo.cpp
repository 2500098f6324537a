/*
 * Replaces Qt's accessible interface for combo boxes with one that reports the box's own name
 * apart from its current choice. Once the factory is installed, Qt calls it when an object is
 * first queried, and it wraps each combo box in an adapter. The adapter keeps no copy of the box's
 * state: names, values, flags and children are read from the live widget on each call.
 */
#include "app/accessible_combo.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace tidewell {

namespace {

class NamedComboBox : public QAccessibleWidget {
  public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: {
                // A box named "Target band" showing "20m" gives that name here and "20m" as its
                // value; without a name of its own, "20m" serves as both.
                const QString own = box()->accessibleName();
                return own.isEmpty() ? current() : own;
            }
            case QAccessible::Value:
                return current();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view()->isVisible();
        state.editable = box()->isEditable();
        return state;
    }

    // The open list, where the choices are read one by one, and the field of a box that
    // takes typing.
    int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && childCount() == 2) {
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        }
        return nullptr;
    }
    // Must mirror child(): list 0, edit field 1, and -1 for null or a stranger. Comparing the
    // underlying objects makes the answer independent of which interface instance is passed.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == box()->view()) return 0;
        if (childCount() == 2 && child->object() == box()->lineEdit()) return 1;
        return -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // Both actions toggle the list, so pressing an open box closes it.
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (box()->view()->isVisible()) {
                box()->hidePopup();
            } else {
                box()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    // The cast holds because the constructor accepts only a QComboBox.
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString current() const {
        if (box()->isEditable() && box()->lineEdit()) return box()->lineEdit()->text();
        return box()->currentText();
    }
};

// Null for other objects lets Qt try its remaining factories; a new interface passes to Qt's
// cache, which deletes it.
QAccessibleInterface* combo_box_factory(const QString& /*class_name*/, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    return box ? new NamedComboBox(box) : nullptr;
}

}  // namespace

void install_combo_box_names() {
    static const bool installed = [] {
        QAccessible::installFactory(combo_box_factory);
        return true;
    }();
    (void)installed;
}

}  // namespace tidewell
